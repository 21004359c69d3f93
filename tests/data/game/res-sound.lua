-- Sound as game scripts play it.
res.setPath(DATA)
trackBefore = res.getTrackVolume(2)
res.setTrackVolume(0.5, 2)
res.createAudioOutput(2, 16, 22050)
res.startAudioOutput()
res.createAudio("sounds/short.wav", "short", false)
res.createAudio("sounds/long.wav", "long")

first = res.playAudio("short")
looping = {}
for track = 1, 3 do
    looping[track] = res.playAudio("long", 0.5, true, track)
end
res.setTrackVolume(0.25, 3.7)
trackVolume = res.getTrackVolume(3)
byId = res.isAudioPlaying(looping[3] + 0.9)
byNextId = res.isAudioPlaying(looping[3] + 1)
byKey = res.isAudioPlaying("long")
byNil = res.isAudioPlaying(nil)
missing = res.playAudio("nothing")
