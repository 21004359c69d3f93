-- The lift: a stone slab with a gem on it rising slowly on a slider to its
-- top, where it stays (it stops gently enough for the gem to stay whole), a
-- boulder on a rope of two joints through a knot (shoot the knot), and a box
-- hanging in the air until it is hit.
theme = "meadow"
physicsToWorld = 20
counts = { shots = { "kivoNormal", "kivoNormal", "kivoHeavy", "kivoNormal" } }
kivoCameraData = { x = -40, y = -640, scale = 0.9 }
castleCameraData = { x = 260, y = -640, scale = 0.9 }
doNotWaitForMovingObjects = false
themeSprites = {
  { name = "sun", sprite = "SUN", x = 200, y = -460, scaleX = 0.8, scaleY = 0.8, angle = 0, layer = 0 },
  { name = "cloud1", sprite = "CLOUD", x = 500, y = -350, scaleX = 1, scaleY = 1, angle = 0, layer = 1 },
  { name = "cloud2", sprite = "CLOUD", x = 1550, y = -420, scaleX = 0.6, scaleY = 0.6, angle = 0, layer = 2 },
}
world = {
  ground = { name = "ground", definition = "ground", x = 60, y = 5, angle = 0 },
  liftBase = { name = "liftBase", definition = "hook", x = 28, y = -0.6, angle = 0 },
  lift = { name = "lift", definition = "stoneSlab", x = 28, y = -1.5, angle = 0 },
  gem1 = { name = "gem1", definition = "gem", x = 28, y = -2.75, angle = 0 },
  ropeHook = { name = "ropeHook", definition = "hook", x = 40, y = -15, angle = 0 },
  knot = { name = "knot", definition = "knot", x = 40, y = -11, angle = 0, drawnWithKivos = true },
  rock1 = { name = "rock1", definition = "boulder", x = 40, y = -8.5, angle = 0 },
  box1 = { name = "box1", definition = "woodBox", x = 40, y = -1, angle = 0 },
  box2 = { name = "box2", definition = "woodBox", x = 40, y = -3, angle = 0 },
  gem2 = { name = "gem2", definition = "gem", x = 40, y = -4.75, angle = 0 },
  shelf = { name = "shelf", definition = "woodBox", x = 50, y = -8, angle = 0, holdUntilHit = true },
  gem3 = { name = "gem3", definition = "gem", x = 50, y = -0.75, angle = 0 },
}
joints = {
  slider = { type = 4, name = "slider", end1 = "liftBase", end2 = "lift", x1 = 0, y1 = 0, x2 = 0, y2 = 0,
             worldAxisX = 0, worldAxisY = -1, limit = true, lowerLimit = 0, upperLimit = 6, motor = true,
             motorSpeed = 1.5, maxTorque = 30000, backAndForth = false },
  rope1 = { type = 1, name = "rope1", end1 = "ropeHook", end2 = "knot", coordType = 1, x1 = 40, y1 = -15,
            x2 = 40, y2 = -11, frequency = 0, dampingRatio = 0 },
  rope2 = { type = 1, name = "rope2", end1 = "knot", end2 = "rock1", coordType = 2, x1 = 0, y1 = 0, x2 = 0,
            y2 = -1.5, frequency = 0, dampingRatio = 0 },
}
