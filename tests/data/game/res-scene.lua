-- One frame as a game script makes it: a packed sheet, font, texts and a
-- sound loaded through "res", then drawn and played.
res.setPath(DATA)
res.createSpriteSheet("images/ui.dat")
res.createBitmapFont("fonts/small.dat")
res.useFont("small")
res.createTextGroupSet("localization/TEXTS.dat")
res.loadLocale("TEXTS", "en_EN")
res.createAudioOutput(2, 16, 22050)
res.startAudioOutput()
res.createAudio("sounds/tone.wav", "tone", false)
tone = res.playAudio("tone")

res.drawSprite("button", 10, 10, "TOP", "LEFT")
res.drawSprite("42", 50, 10, "TOP", "LEFT", 20, 20)
res.drawString("TEXTS", "TITLE", 80, 40)
