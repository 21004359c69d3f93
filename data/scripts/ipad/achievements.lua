-- The full edition's awards, read into the game table: the game service's
-- catalogue, each award's key to its identifier, and the titles the service
-- shows by identifier. The game names them with its own texts AWARD_<key>.
achievements = {
  firstShot = "kivo.firstshot",
  firstGem = "kivo.firstgem",
  threeStars = "kivo.threestars",
  breaker = "kivo.breaker",
  daily = "kivo.daily",
  titles = {
    ["kivo.firstshot"] = "First shot",
    ["kivo.firstgem"] = "Gem hunter",
    ["kivo.threestars"] = "Three stars",
    ["kivo.breaker"] = "Twenty blocks broken",
    ["kivo.daily"] = "Level of the day",
  },
}
