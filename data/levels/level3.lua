-- Cold feet: ice towers, a stone fortress, snowballs and a boulder, and a
-- stone box hanging from a spring, in the snow.
theme = "winter"
physicsToWorld = 20
counts = { shots = { "kivoNormal", "kivoHeavy", "kivoHeavy", "kivoNormal" } }
kivoCameraData = { x = -40, y = -640, scale = 0.9 }
castleCameraData = { x = 240, y = -640, scale = 0.9 }
doNotWaitForMovingObjects = false
weather = { effect = "snow", rate = 6 }
themeSprites = {
  { name = "moon", sprite = "MOON", x = 760, y = -460, scaleX = 1, scaleY = 1, angle = 0, layer = 0 },
  { name = "cloud1", sprite = "CLOUD_GREY", x = 380, y = -400, scaleX = 1, scaleY = 1, angle = 0, layer = 1 },
}
world = {
  ground = { name = "ground", definition = "ground", x = 60, y = 5, angle = 0 },
  ice1 = { name = "ice1", definition = "iceBox", x = 28, y = -1, angle = 0 },
  ice2 = { name = "ice2", definition = "iceBox", x = 28, y = -3, angle = 0 },
  ice3 = { name = "ice3", definition = "iceBox", x = 33, y = -1, angle = 0 },
  ice4 = { name = "ice4", definition = "iceBox", x = 33, y = -3, angle = 0 },
  icePlank1 = { name = "icePlank1", definition = "icePlank", x = 30.5, y = -4.4, angle = 0 },
  gem1 = { name = "gem1", definition = "gem", x = 30.5, y = -5.55, angle = 0 },
  snow1 = { name = "snow1", definition = "snowball", x = 37, y = -0.8, angle = 0 },
  hook1 = { name = "hook1", definition = "hook", x = 39, y = -13, angle = 0 },
  hanging = { name = "hanging", definition = "stoneBox", x = 39, y = -9, angle = 0 },
  stone1 = { name = "stone1", definition = "stoneBox", x = 43, y = -1, angle = 0 },
  stone2 = { name = "stone2", definition = "stoneBox", x = 49, y = -1, angle = 0 },
  slab1 = { name = "slab1", definition = "stoneSlab", x = 46, y = -2.5, angle = 0 },
  gem2 = { name = "gem2", definition = "gem", x = 46, y = -3.75, angle = 0 },
  boulder1 = { name = "boulder1", definition = "boulder", x = 54, y = -1.5, angle = 0 },
}
joints = {
  spring1 = { type = 1, name = "spring1", end1 = "hook1", end2 = "hanging", coordType = 2, x1 = 0, y1 = 0,
              x2 = 0, y2 = -1, frequency = 1.5, dampingRatio = 0.2 },
}
