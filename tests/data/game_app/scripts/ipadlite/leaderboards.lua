highscore = "kivo.lite.highscore"
