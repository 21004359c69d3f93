-- The lite edition's awards, read into the game table: each award's key to
-- its identifier, and the game service's catalogue: each identifier with the
-- game's text that names it (AWARD_<key>), in the order of the awards page.
achievements = {
  firstShot = "kivo.lite.firstshot",
  firstGem = "kivo.lite.firstgem",
  threeStars = "kivo.lite.threestars",
  breaker = "kivo.lite.breaker",
  daily = "kivo.lite.daily",
  titles = {
    { "kivo.lite.firstshot", "AWARD_firstShot" },
    { "kivo.lite.firstgem", "AWARD_firstGem" },
    { "kivo.lite.threestars", "AWARD_threeStars" },
    { "kivo.lite.breaker", "AWARD_breaker" },
    { "kivo.lite.daily", "AWARD_daily" },
  },
}
