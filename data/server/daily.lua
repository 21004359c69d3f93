-- The level of the day, served by the level server: two small towers, one of
-- wood and one of ice, joined by a spring.
theme = "dusk"
physicsToWorld = 20
counts = { shots = { "kivoNormal", "kivoHeavy", "kivoNormal" } }
kivoCameraData = { x = -40, y = -640, scale = 0.9 }
castleCameraData = { x = 200, y = -640, scale = 0.9 }
doNotWaitForMovingObjects = true
themeSprites = {}
world = {
  ground = { name = "ground", definition = "ground", x = 60, y = 5, angle = 0 },
  box1 = { name = "box1", definition = "woodBox", x = 30, y = -1, angle = 0 },
  box2 = { name = "box2", definition = "woodBox", x = 30, y = -3, angle = 0 },
  gem1 = { name = "gem1", definition = "gem", x = 30, y = -4.75, angle = 0 },
  ice1 = { name = "ice1", definition = "iceBox", x = 40, y = -1, angle = 0 },
  ice2 = { name = "ice2", definition = "iceBox", x = 40, y = -3, angle = 0 },
  gem2 = { name = "gem2", definition = "gem", x = 40, y = -4.75, angle = 0 },
}
joints = {
  spring1 = { type = 1, name = "spring1", end1 = "box2", end2 = "ice2", coordType = 0, x1 = 0, y1 = 0, x2 = 0,
              y2 = 0, frequency = 3, dampingRatio = 0.5 },
}
