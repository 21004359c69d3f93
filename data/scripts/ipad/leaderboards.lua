-- The full edition's leaderboards: the table leaderboards, each key to its
-- identifier. The game service reloads the total-score boards after every post.
totalScore = "kivo.total"
totalScoreEpisode1 = "kivo.level1"
totalScoreEpisode2 = "kivo.level2"
totalScoreEpisode3 = "kivo.level3"
totalScoreEpisode4 = "kivo.level4"
daily = "kivo.daily"
-- The game service's catalogue: each identifier with the game's text that
-- names it, in the order of the scores page (the levels, the level of the
-- day, the total).
titles = {
  { "kivo.level1", "LEVEL_1" },
  { "kivo.level2", "LEVEL_2" },
  { "kivo.level3", "LEVEL_3" },
  { "kivo.level4", "LEVEL_4" },
  { "kivo.daily", "LEVEL_DAILY" },
  { "kivo.total", "TOTAL_SCORE" },
}
