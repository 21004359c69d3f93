-- The lite edition's leaderboards: the table leaderboards, each key to its
-- identifier, and the titles the game service shows by identifier. The game
-- service reloads the five total-score boards after every post.
liteTotalScore = "kivo.lite.total"
liteTotalScoreEpisode1 = "kivo.lite.level1"
liteTotalScoreEpisode2 = "kivo.lite.level2"
liteTotalScoreEpisode3 = "kivo.lite.level3"
liteTotalScoreEpisode4 = "kivo.lite.level4"
daily = "kivo.lite.daily"
titles = {
  ["kivo.lite.total"] = "Total score",
  ["kivo.lite.level1"] = "First steps",
  ["kivo.lite.level2"] = "The windmill",
  ["kivo.lite.level3"] = "Cold feet",
  ["kivo.lite.level4"] = "The lift",
  ["kivo.lite.daily"] = "Level of the day",
}
