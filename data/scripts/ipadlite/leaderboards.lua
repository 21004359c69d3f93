-- The lite edition's leaderboards: the table leaderboards, each key to its
-- identifier. The game service reloads the five total-score boards after every post.
liteTotalScore = "kivo.lite.total"
liteTotalScoreEpisode1 = "kivo.lite.level1"
liteTotalScoreEpisode2 = "kivo.lite.level2"
liteTotalScoreEpisode3 = "kivo.lite.level3"
liteTotalScoreEpisode4 = "kivo.lite.level4"
daily = "kivo.lite.daily"
-- The game service's catalogue: each identifier with the game's text that
-- names it, in the order of the scores page (the levels, the level of the
-- day, the total).
titles = {
  { "kivo.lite.level1", "LEVEL_1" },
  { "kivo.lite.level2", "LEVEL_2" },
  { "kivo.lite.level3", "LEVEL_3" },
  { "kivo.lite.level4", "LEVEL_4" },
  { "kivo.lite.daily", "LEVEL_DAILY" },
  { "kivo.lite.total", "TOTAL_SCORE" },
}
