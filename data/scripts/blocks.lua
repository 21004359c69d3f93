-- Block definitions, damage factors and themes: the table blockTable, read
-- again at every level load. Sizes are world units (20 pixels each).

-- Each object of a level names one of these in its "definition".
definitions = {
  woodBox = { shape = "box", sprite = "WOOD_BOX", cracked = "WOOD_BOX_CRACKED", width = 2, height = 2,
              density = 1, friction = 0.7, restitution = 0.1, material = "wood", strength = 14, defence = 1,
              score = 300, z = 1 },
  woodPlank = { shape = "box", sprite = "WOOD_PLANK", cracked = "WOOD_PLANK_CRACKED", width = 6, height = 0.8,
                density = 1, friction = 0.7, restitution = 0.1, material = "wood", strength = 10, defence = 1,
                score = 200, z = 1 },
  woodPost = { shape = "box", sprite = "WOOD_POST", width = 0.8, height = 4, density = 1, friction = 0.7,
               restitution = 0.1, material = "wood", strength = 10, defence = 1, score = 200, z = 1 },
  stoneBox = { shape = "box", sprite = "STONE_BOX", cracked = "STONE_BOX_CRACKED", width = 2, height = 2,
               density = 2.5, friction = 0.8, restitution = 0.05, material = "stone", strength = 40, defence = 3,
               score = 600, z = 1 },
  stoneSlab = { shape = "box", sprite = "STONE_SLAB", width = 8, height = 1, density = 2.5, friction = 0.8,
                restitution = 0.05, material = "stone", strength = 50, defence = 3, score = 800, z = 1 },
  iceBox = { shape = "box", sprite = "ICE_BOX", cracked = "ICE_BOX_CRACKED", width = 2, height = 2, density = 0.8,
             friction = 0.1, restitution = 0.2, material = "ice", strength = 6, defence = 0.5, score = 250, z = 1 },
  icePlank = { shape = "box", sprite = "ICE_PLANK", width = 6, height = 0.8, density = 0.8, friction = 0.1,
               restitution = 0.2, material = "ice", strength = 5, defence = 0.5, score = 150, z = 1 },
  woodTriangle = { shape = "polygon", sprite = "WOOD_TRIANGLE", width = 3, height = 2,
                   vertices = { { -1.5, 1 }, { 0, -1 }, { 1.5, 1 } }, density = 1, friction = 0.7,
                   restitution = 0.1, material = "wood", strength = 12, defence = 1, score = 300, z = 1 },
  stoneWedge = { shape = "polygon", sprite = "STONE_WEDGE", width = 4, height = 2,
                 vertices = { { -2, 1 }, { 2, -1 }, { 2, 1 } }, density = 0, friction = 0.8, restitution = 0,
                 material = "immovable", z = 0 },
  wheel = { shape = "circle", sprite = "WHEEL", radius = 1, density = 1, friction = 0.9, restitution = 0.2,
            material = "wood", rolls = "wood", strength = 16, defence = 1, score = 300, z = 1 },
  boulder = { shape = "circle", sprite = "BOULDER", radius = 1.5, density = 3, friction = 0.9, restitution = 0.05,
              material = "stone", rolls = "rock", strength = 80, defence = 4, score = 1000, z = 1 },
  snowball = { shape = "circle", sprite = "SNOWBALL", radius = 0.8, density = 0.4, friction = 0.3,
               restitution = 0.1, material = "ice", rolls = "snow", strength = 4, defence = 0.2, score = 100, z = 1 },
  gem = { shape = "box", sprite = "GEM", width = 1.5, height = 1.5, density = 0.5, friction = 0.6,
          restitution = 0.2, material = "gem", strength = 2, defence = 0.2, score = 5000, target = true, z = 2 },
  ledge = { shape = "box", sprite = "LEDGE", width = 10, height = 2, density = 0, friction = 0.9, restitution = 0,
            material = "immovable", mask = "rock", z = 0 },
  ground = { shape = "box", sprite = "", width = 400, height = 10, density = 0, friction = 0.9, restitution = 0,
             material = "immovable", z = 0 },
  millPost = { shape = "box", sprite = "MILL_POST", width = 0.6, height = 6, density = 0, friction = 0.5,
               restitution = 0, material = "immovable", z = 0 },
  hook = { shape = "box", sprite = "HOOK", width = 0.8, height = 0.8, density = 0, friction = 0.5, restitution = 0,
           material = "immovable", z = 6 },
  spinner = { shape = "box", sprite = "SPINNER", width = 5, height = 0.6, density = 0, friction = 0.5,
              restitution = 0.3, material = "immovable", z = 0, spins = 1.5 },
  knot = { shape = "circle", sprite = "HOOK", radius = 0.4, density = 0.5, friction = 0.5, restitution = 0,
           material = "wood", strength = 1, defence = 0, score = 100, z = 6 },
  -- The projectiles: made when they are shot, never written in a level.
  kivoNormal = { shape = "circle", sprite = "KIVO_BALL", radius = 0.7, density = 4, friction = 0.6,
                 restitution = 0.3, material = "kivo", rolls = "light", z = 3, damageFactors = "normal",
                 launch = "impulse" },
  kivoHeavy = { shape = "circle", sprite = "KIVO_HEAVY", radius = 0.9, density = 8, friction = 0.6,
                restitution = 0.1, material = "kivo", rolls = "rock", z = 3, damageFactors = "heavy",
                launch = "velocity", legacy = true, maxTranslation = 3 },
}

-- How hard each projectile hits each material, and how much of its speed it
-- keeps when it breaks through.
damageFactors = {
  normal = { damageMultiplier = { wood = 1, stone = 0.5, ice = 2, gem = 1.5 },
             velocityMultiplier = { wood = 0.8, stone = 0.4, ice = 0.9, gem = 1 } },
  heavy = { damageMultiplier = { wood = 1.2, stone = 1.5, ice = 1, gem = 2 },
            velocityMultiplier = { wood = 0.9, stone = 0.7, ice = 1, gem = 1 } },
}

-- Layers: { name, sprite, parallax, scale, tiled, position }.
themes = {
  meadow = {
    color = { r = 135, g = 206, b = 250 },
    groundColor = { r = 104, g = 159, b = 56 },
    bgLayers = { { "far", "HILLS_FAR", 0.2, 1.5, true, 4 }, { "tree", "TREE", 0.35, 1, false, 900 },
                 { "near", "HILLS_NEAR", 0.5, 1.2 } },
    fgLayers = { { "grass", "GRASS", 1, 1 } },
  },
  dusk = {
    color = { r = 250, g = 170, b = 120 },
    groundColor = { r = 85, g = 110, b = 50 },
    bgLayers = { { "far", "HILLS_FAR", 0.1, 2 }, { "near", "HILLS_NEAR", 0.4, 1.4 } },
    fgLayers = { { "grass", "GRASS", 1, 1 } },
  },
  winter = {
    color = { r = 176, g = 196, b = 222 },
    groundColor = { r = 223, g = 232, b = 238 },
    bgLayers = { { "far", "SNOW_HILLS_FAR", 0.2, 1.5 }, { "pines", "PINE", 0.3, 1, false, 700 },
                 { "near", "SNOW_HILLS_NEAR", 0.5, 1.2 } },
    fgLayers = { { "snow", "SNOW_GROUND", 1, 1 } },
  },
}
