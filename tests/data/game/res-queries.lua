-- Sizes, pivots and parts of sprites by name.
res.setPath(DATA)
res.createSpriteSheet("images/ui.dat")
res.createCompoSpriteSet("images/compo.dat")

bounds = {res.getSpriteBounds("button")}
colonBounds = {res:getSpriteBounds("button")}
extraBounds = {res:getSpriteBounds("button", "ignored")}
pivot = {res.getSpritePivot("arrow")}
compoBounds = {res.getCompoSpriteBounds("house")}
noneBounds = {res.getSpriteBounds("none")}
parts = res.getCompoSpriteData("ok")
plainParts = res.getCompoSpriteData("button")
unknownParts = res.getCompoSpriteData("none")
