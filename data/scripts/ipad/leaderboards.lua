-- The full edition's leaderboards: the table leaderboards, each key to its
-- identifier, and the titles the game service shows by identifier. The game
-- service reloads the total-score boards after every post.
totalScore = "kivo.total"
totalScoreEpisode1 = "kivo.level1"
totalScoreEpisode2 = "kivo.level2"
totalScoreEpisode3 = "kivo.level3"
totalScoreEpisode4 = "kivo.level4"
daily = "kivo.daily"
titles = {
  ["kivo.total"] = "Total score",
  ["kivo.level1"] = "First steps",
  ["kivo.level2"] = "The windmill",
  ["kivo.level3"] = "Cold feet",
  ["kivo.level4"] = "The lift",
  ["kivo.daily"] = "Level of the day",
}
