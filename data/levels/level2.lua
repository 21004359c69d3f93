-- The windmill: sails turning on a post (a hinge with a motor), a gate that
-- swings back and forth between its limits, a spinning bar, and a stone tower.
-- The mill turns faster from the second shot on; the gate's hinge gives way
-- before the third.
theme = "dusk"
physicsToWorld = 20
counts = { shots = { "kivoNormal", "kivoNormal", "kivoHeavy", "kivoNormal" } }
kivoCameraData = { x = -40, y = -640, scale = 0.9 }
castleCameraData = { x = 260, y = -640, scale = 0.9 }
doNotWaitForMovingObjects = false
themeSprites = {
  { name = "cloud1", sprite = "CLOUD", x = 300, y = -420, scaleX = 1.2, scaleY = 0.8, angle = 0, layer = 1 },
}
world = {
  ground = { name = "ground", definition = "ground", x = 60, y = 5, angle = 0 },
  millPost = { name = "millPost", definition = "millPost", x = 24, y = -3, angle = 0 },
  sail = { name = "sail", definition = "woodPlank", x = 24, y = -6, angle = 0 },
  gateHook = { name = "gateHook", definition = "hook", x = 33, y = -9, angle = 0 },
  gate = { name = "gate", definition = "woodPost", x = 33, y = -7, angle = 0 },
  spinner = { name = "spinner", definition = "spinner", x = 38, y = -10, angle = 0 },
  stone1 = { name = "stone1", definition = "stoneBox", x = 43, y = -1, angle = 0 },
  stone2 = { name = "stone2", definition = "stoneBox", x = 49, y = -1, angle = 0 },
  slab1 = { name = "slab1", definition = "woodPlank", x = 46, y = -2.4, angle = 0 },
  gem1 = { name = "gem1", definition = "gem", x = 46, y = -3.55, angle = 0 },
  roof1 = { name = "roof1", definition = "woodTriangle", x = 46, y = -5.3, angle = 0 },
  box1 = { name = "box1", definition = "woodBox", x = 54, y = -1, angle = 0 },
  gem2 = { name = "gem2", definition = "gem", x = 54, y = -2.75, angle = 0 },
  wedge1 = { name = "wedge1", definition = "stoneWedge", x = 58, y = -1, angle = 0 },
}
events = {
  { shot = 2, jointParameters = { name = "mill", motorSpeed = 2.5, maxTorque = 6000 } },
  { shot = 3, destroyJoint = "swing" },
}
joints = {
  mill = { type = 3, name = "mill", end1 = "millPost", end2 = "sail", x1 = 0, y1 = -3, x2 = 0, y2 = 0,
           motor = true, motorSpeed = 1.2, maxTorque = 4000 },
  swing = { type = 3, name = "swing", end1 = "gateHook", end2 = "gate", x1 = 0, y1 = 0, x2 = 0, y2 = 0,
            limit = true, lowerLimit = -0.7, upperLimit = 0.7, motor = true, motorSpeed = 1.5, maxTorque = 800,
            backAndForth = true },
}
