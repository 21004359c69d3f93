-- Sprites drawn as game scripts draw them: dot and colon calls, anchor words
-- and sizes, a sprite named by a number, composite sprites.
res.setPath(DATA)
res.createSpriteSheet("images/ui.dat")
res.createCompoSpriteSet("images/compo.dat", false)

res.drawSprite("button", 10, 20)
res:drawSprite("button", 10, 20)
res.drawSprite("button", 10, 20, "TOP")
res.drawSprite("button", 10, 20, "TOP", "LEFT", 64)
res.drawSprite("button", 10, 20, "BOTTOM", "RIGHT", 64, 8)
res:drawSprite("button", 10, 20, "BOTTOM", "RIGHT", 64, 8)
res.drawSprite("42", 1, 2)
res.drawCompoSprite("ok", 50, 30)
res:drawCompoSprite("ok", 50, 30, "TOP", "LEFT", 1, 1)
res.drawSprite("none", 1, 2)
