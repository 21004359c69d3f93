-- The full edition's awards, read into the game table.
achievementList = {
  { key = "firstShot", id = "kivo.firstshot", title = "First shot" },
  { key = "firstGem", id = "kivo.firstgem", title = "Gem hunter" },
  { key = "threeStars", id = "kivo.threestars", title = "Three stars" },
  { key = "breaker", id = "kivo.breaker", title = "Twenty blocks broken" },
  { key = "daily", id = "kivo.daily", title = "Level of the day" },
}
