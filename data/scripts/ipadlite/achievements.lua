-- The lite edition's awards, read into the game table: the game service's
-- catalogue, each award's key to its identifier, and the titles the service
-- shows by identifier. The game names them with its own texts AWARD_<key>.
achievements = {
  firstShot = "kivo.lite.firstshot",
  firstGem = "kivo.lite.firstgem",
  threeStars = "kivo.lite.threestars",
  breaker = "kivo.lite.breaker",
  daily = "kivo.lite.daily",
  titles = {
    ["kivo.lite.firstshot"] = "First shot",
    ["kivo.lite.firstgem"] = "Gem hunter",
    ["kivo.lite.threestars"] = "Three stars",
    ["kivo.lite.breaker"] = "Twenty blocks broken",
    ["kivo.lite.daily"] = "Level of the day",
  },
}
