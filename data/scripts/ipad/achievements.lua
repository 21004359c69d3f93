-- The full edition's awards, read into the game table: each award's key to
-- its identifier, and the game service's catalogue: each identifier with the
-- game's text that names it (AWARD_<key>), in the order of the awards page.
achievements = {
  firstShot = "kivo.firstshot",
  firstGem = "kivo.firstgem",
  threeStars = "kivo.threestars",
  breaker = "kivo.breaker",
  daily = "kivo.daily",
  titles = {
    { "kivo.firstshot", "AWARD_firstShot" },
    { "kivo.firstgem", "AWARD_firstGem" },
    { "kivo.threestars", "AWARD_threeStars" },
    { "kivo.breaker", "AWARD_breaker" },
    { "kivo.daily", "AWARD_daily" },
  },
}
