-- A stand-in for the game's logic until the game brings its own: it starts
-- the sound, counts its launches and frames and keeps the play time in the
-- saved settings.

enableMenuParticles = false
zoomLevel = 1

function updateValues()
    frames = 0
    startedAt = _G.os.time()
end

function createStartUpAssets()
    _G.res.createAudioOutput(2, 16, 44100)
    settings.launches = (settings.launches or 0) + 1
end

function update(dt, realDt)
    frames = frames + 1
end

function removeBlocks()
end

function gameResumed()
end

function gamePaused()
end

function calculatePlaytime()
    settings.playTime = (settings.playTime or 0) + _G.os.difftime(_G.os.time(), startedAt)
end

-- The game service signs the player in at start-up and reports back here.
function enableGameCenter()
end

function disableGameCenter()
end

function hideLoadingInitGameCenter()
end

function hideLoadingLeaderboards()
end

function hideLoadingAchievements()
end

function showAchievementPopUp()
end

function setIndicatorPositions()
end
