-- First steps: a plank on two posts with a gem on it, a welded pair of boxes,
-- a wheel, and a stone box with a gem on a rock ledge. When the plank breaks,
-- the gem on it follows a second later (a destroy link).
theme = "meadow"
physicsToWorld = 20
counts = { shots = { "kivoNormal", "kivoNormal", "kivoNormal" } }
kivoCameraData = { x = -40, y = -640, scale = 0.9 }
castleCameraData = { x = 180, y = -640, scale = 0.9 }
doNotWaitForMovingObjects = false
themeSprites = {
  { name = "sun", sprite = "SUN", x = 820, y = -430, scaleX = 1, scaleY = 1, angle = 0, layer = 0 },
  { name = "cloud1", sprite = "CLOUD", x = 200, y = -380, scaleX = 1, scaleY = 1, angle = 0, layer = 1 },
  { name = "cloud2", sprite = "CLOUD", x = 650, y = -300, scaleX = 0.7, scaleY = 0.7, angle = 0, layer = 1 },
}
world = {
  ground = { name = "ground", definition = "ground", x = 60, y = 5, angle = 0 },
  post1 = { name = "post1", definition = "woodPost", x = 28, y = -2, angle = 0 },
  post2 = { name = "post2", definition = "woodPost", x = 32, y = -2, angle = 0 },
  plank1 = { name = "plank1", definition = "woodPlank", x = 30, y = -4.4, angle = 0 },
  gem1 = { name = "gem1", definition = "gem", x = 30, y = -5.55, angle = 0 },
  box1 = { name = "box1", definition = "woodBox", x = 37, y = -1, angle = 0 },
  box2 = { name = "box2", definition = "woodBox", x = 37, y = -3, angle = 0 },
  roof1 = { name = "roof1", definition = "woodTriangle", x = 37, y = -5, angle = 0 },
  wheel1 = { name = "wheel1", definition = "wheel", x = 22, y = -1, angle = 0 },
  ledge1 = { name = "ledge1", definition = "ledge", x = 46, y = -1, angle = 0 },
  stone1 = { name = "stone1", definition = "stoneBox", x = 46, y = -3, angle = 0 },
  gem2 = { name = "gem2", definition = "gem", x = 46, y = -4.75, angle = 0 },
}
joints = {
  weld1 = { type = 2, name = "weld1", end1 = "box1", end2 = "box2", x1 = 0, y1 = -1, x2 = 0, y2 = 1 },
  link1 = { type = 5, name = "link1", end1 = "plank1", end2 = "gem1", x1 = 0, y1 = 0, x2 = 0, y2 = 0,
            destroyTimer = 1.0 },
}
