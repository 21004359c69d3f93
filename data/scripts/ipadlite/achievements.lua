-- The lite edition's awards, read into the game table.
achievementList = {
  { key = "firstShot", id = "kivo.lite.firstshot", title = "First shot" },
  { key = "firstGem", id = "kivo.lite.firstgem", title = "Gem hunter" },
  { key = "threeStars", id = "kivo.lite.threestars", title = "Three stars" },
  { key = "breaker", id = "kivo.lite.breaker", title = "Twenty blocks broken" },
  { key = "daily", id = "kivo.lite.daily", title = "Level of the day" },
}
