-- The levels in order, read into the game table. A level's file is the level
-- folder's id + ".lua"; the level of the day comes from the level server.
levelList = {
  { id = "level1", title = "LEVEL_1" },
  { id = "level2", title = "LEVEL_2" },
  { id = "level3", title = "LEVEL_3" },
  { id = "level4", title = "LEVEL_4" },
}
dailyLevel = { id = "daily", title = "LEVEL_DAILY" }

-- Where the level server and the news page are, unless the settings say
-- otherwise (settings.levelServer): tools/levelserver.py serves both.
defaultLevelServer = "http://127.0.0.1:8480"
-- The news page in the player's language.
newsPath = { en_EN = "/news.html", de_DE = "/news_de.html" }
