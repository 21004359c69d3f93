-- Kivo's game logic. It runs with the game object's table as its environment:
-- the native methods, the input and physics tables and the saved tables are
-- its globals, and so is everything it defines here. The native side calls
-- updateValues once, createStartUpAssets once, update every frame,
-- removeBlocks after every physics step, and the callbacks below.

-- The interpreter's own globals (pairs, math, string, table...) stay visible.
_G.setmetatable(this, { __index = _G })

PIXELS_PER_UNIT = 20
-- Where a shot starts, world units; the sling stands on the ground below it.
SLING_X = 5
SLING_Y = -4.1
-- The farthest the ball is pulled back, screen pixels, and the speed of a
-- full pull, world units per second.
MAX_DRAG = 130
LAUNCH_SPEED = 34
-- How far from the waiting ball a finger may come down to take it.
GRAB_RADIUS = 80
-- The screen line of the ground in a level, screen pixels from the top.
GROUND_LINE = 576
-- Mixer tracks: effects, music, rolling (the native side's), interface, jingles.
TRACK_FX = 0
TRACK_MUSIC = 1
TRACK_UI = 3
TRACK_JINGLE = 4
-- Texts of the game are in this set; a set that is never loaded draws its
-- ids as they are, which is how numbers and names are drawn.
TEXTS = "TEXTS_BASIC"
HINTS = "TEXTS_HINTS"
RAW = "RAW"
TITLE_FONT = "title"
HUD_FONT = "hud"
GEM_BONUS_PER_SHOT = 2000
BREAKER_COUNT = 20
LOAD_TIMEOUT = 15
-- A gem this many world units below where it began has been knocked off.
GEM_DROP = 1
-- Below this speed (world units per second) and this spin (radians per
-- second) a body counts as at rest.
REST_SPEED = 3
REST_SPIN = 0.1
-- The centre of the pause button of a level, top right on the screen.
PAUSE_X = 964
PAUSE_Y = 50
-- How long a level's hint shows, seconds, unless the first shot comes sooner.
HINT_SECONDS = 6
-- The least time between two collision sounds, seconds: a pile that comes
-- down makes many contacts in a step, and sounds that all start together add
-- up past full scale.
HIT_SOUND_GAP = 0.08
-- How long the news of an award won stays, seconds, and the band of the
-- screen it shows in: below the pages' titles, above the result's and the
-- pause page's panels, so that it covers no heading.
TOAST_SECONDS = 3
TOAST_TOP = 76
TOAST_BOTTOM = 116
-- How long the news page may take to come before the game says it cannot.
NEWS_SECONDS = 10
-- A pop-up's panel, pixels: its least height (a short text's), its least
-- distance from the screen's edges, its margins around the title and the
-- text, and the width of both; a title that needs more lines than
-- POPUP_TITLE_LINES is cut.
POPUP_MIN_HEIGHT = 340
POPUP_SCREEN_MARGIN = 20
POPUP_ABOVE_TITLE = 20
POPUP_TITLE_TO_TEXT = 30
POPUP_TEXT_TO_BUTTONS = 20
POPUP_TEXT_WIDTH = 560
POPUP_TITLE_LINES = 2
POPUP_BELOW_BUTTONS = 18
-- The awards in the order of their page; the edition's achievements table
-- gives each key's identifier and the texts AWARD_<key> their names.
AWARDS = { "firstShot", "firstGem", "threeStars", "breaker", "daily" }

------------------------------------------------------------------------------
-- Start-up

DEFAULT_LANGUAGE = "en_EN"

-- The value under key of a saved table (settings, highscores,
-- levelStarTable), if it is of the kind: the saves come from the user's
-- folder, and a value of another kind, or a number that is none (NaN),
-- counts as absent.
function saved(t, key, kind)
  local v = t[key]
  if type(v) == kind and v == v then return v end
  return nil
end

-- A saved setting the game cannot use goes back to its default (nil: none
-- saved), with a line on standard error; one not saved yet just takes it.
function settingBack(key, why, default)
  if settings[key] ~= nil then
    io.stderr:write("Saved setting " .. key .. " = " .. tostring(settings[key]) .. " " .. why .. ": " ..
                    tostring(default) .. " is used\n")
  end
  settings[key] = default
end

function settingOfKind(key, kind, default)
  if saved(settings, key, kind) == nil then settingBack(key, "is no " .. kind, default) end
end

-- Called once the game logic has run; the saved tables are loaded already.
function updateValues()
  math.randomseed(1)
  if type(settings) ~= "table" then settings = {} end
  if type(highscores) ~= "table" then highscores = {} end
  if type(levelStarTable) ~= "table" then levelStarTable = {} end
  settingOfKind("audioEnabled", "boolean", true)
  settingOfKind("musicOn", "boolean", true)
  settingOfKind("language", "string", DEFAULT_LANGUAGE)
  settingOfKind("playtime", "number", 0)
  settingOfKind("broken", "number", 0)
  settingOfKind("volume", "number", nil)
  if settings.volume and not (settings.volume >= 0 and settings.volume <= 1) then
    settingBack("volume", "is outside 0 to 1", nil)
  end
  settingOfKind("levelServer", "string", nil)
  settingOfKind("uid", "string", nil)
  objects.world = {}
  objects.joints = {}
  zoomLevel = 1
  enableMenuParticles = false
  scoreTable = { blocks = { score = 0 } }
  state = { screen = "menu", t = 0, frames = 0, started = false }
  input = { x = 0, y = 0, startX = 0, startY = 0, down = false, pressed = false, released = false }
  popup = nil
  toast = nil
  menu = { t = 0, nextStar = 0 }
  setEditing(false)
end

-- The sheets, composite sets, fonts, texts and sounds every screen needs.
function createStartUpAssets()
  -- Every file name below is relative to the data folder.
  res.setPath(dataPath)
  res.createSpriteSheet("images/game.dat")
  res.createSpriteSheet("images/ui.dat")
  res.createSpriteSheet("images/menu.dat")
  res.createSpriteSheet("images/rock.dat")
  res.createSpriteSheet("images/meadow.dat")
  -- Composite sprites resolve their parts among the sheets loaded before them.
  res.createCompoSpriteSet("images/hud.dat")
  res.createBitmapFont("fonts/hud.dat")
  res.createBitmapFont("fonts/" .. TITLE_FONT .. ".dat")
  -- The platform's own font, for texts the pixel font cannot show; on this
  -- system there is none and the pixel font serves.
  res.createSystemFont("system")
  res.useFont(HUD_FONT)
  res.createTextGroupSet("localization/" .. TEXTS .. ".dat")

  res.createAudioOutput(2, 16, 22050)
  res.createAudioInput(1, 16, 22050)
  for _, name in ipairs({ "hit_wood", "hit_stone", "hit_ice", "hit_soft", "break", "launch", "stretch", "click",
                          "star", "win", "lose", "gem_pop" }) do
    res.createAudio("audio/" .. name .. ".wav", name, false)
  end
  for _, name in ipairs({ "wood_rolling", "rock_rolling", "light_rolling", "snowball_rolling" }) do
    res.createAudio("audio/" .. name .. ".wav", name, false)
  end
  res.createAudio("audio/menu_theme.mp3", "menu_theme")
  res.createAudio("audio/level_theme.mp3", "level_theme", true)
end

-- What the first frame does that start-up could not: the saved language and
-- volumes, and the menu.
function startGame()
  if settings.language ~= res.getLocale() and not pcall(setLanguage, settings.language) then
    settingBack("language", "has no texts", DEFAULT_LANGUAGE)
    setLanguage(DEFAULT_LANGUAGE)
  end
  res.setTrackVolume(settings.musicOn and 1 or 0, TRACK_MUSIC)
  goMenu()
end

------------------------------------------------------------------------------
-- Small helpers

function clamp(v, lo, hi)
  if v < lo then return lo end
  if v > hi then return hi end
  return v
end

function sortedKeys(t)
  local keys = {}
  for k, v in pairs(t) do
    if type(v) == "table" then keys[#keys + 1] = k end
  end
  table.sort(keys)
  return keys
end

function text(id)
  return res.getString(TEXTS, id)
end

function levelServer()
  local server = saved(settings, "levelServer", "string")
  if server and server ~= "" then return server end
  return defaultLevelServer
end

-- Back to drawing in screen pixels, unscaled and unturned.
function screenSpace()
  setRenderState(0, 0, 1, 1, 0, 0, 0)
end

-- A sprite turned by angle about its own pivot: the render state's pivot is
-- relative to the corner of what is drawn, not a point of the screen.
function drawTurned(sprite, x, y, angle)
  local px, py = res.getSpritePivot(sprite)
  setRenderState(0, 0, 1, 1, angle, px, py)
  res.drawSprite(sprite, x, y)
  screenSpace()
end

-- A composite sprite turned by angle about the middle of its bounds: each
-- part turns about that point, given relative to the part's own corner.
function drawTurnedCompo(name, x, y, angle)
  local left, top, right, bottom = res.getCompoSpriteBounds(name)
  local cx, cy = x + (left + right) / 2, y + (top + bottom) / 2
  for _, part in ipairs(res.getCompoSpriteData(name)) do
    local px, py = res.getSpritePivot(part[1])
    local partX, partY = x + part[2], y + part[3]
    setRenderState(0, 0, 1, 1, angle, cx - (partX - px), cy - (partY - py))
    res.drawSprite(part[1], partX, partY)
  end
  screenSpace()
end

-- The next frame is cleared with the theme's sky, so that a new screen does
-- not show the last one's for a frame. The colour is kept as sky.
function useThemeColour(theme)
  sky = blockTable.themes[theme].color
  setBGColor(sky.r, sky.g, sky.b)
end

-- A text of the set at (x, y), scaled; the anchor words as for res.drawString.
function drawText(set, id, x, y, scale, vertical, horizontal)
  scale = scale or 1
  setRenderState(0, 0, scale, scale, 0, 0, 0)
  res.drawString(set, id, math.floor(x / scale), math.floor(y / scale), vertical or "TOP", horizontal or "LEFT")
  screenSpace()
end

function drawLabel(id, x, y, scale, vertical, horizontal)
  drawText(TEXTS, id, x, y, scale, vertical, horizontal)
end

function drawRaw(s, x, y, scale, vertical, horizontal)
  drawText(RAW, tostring(s), x, y, scale, vertical, horizontal)
end

-- The height of one line of the current font, pixels.
function lineHeight()
  return res.getFontMaxAscending() + res.getFontMaxDescending() + res.getFontLeading()
end

-- A text broken into lines no wider than width, drawn from (x, y) down.
function drawClipped(set, id, x, y, width, scale)
  clipText(set, id, width / scale)
  local step = lineHeight() * scale
  for i, line in ipairs(clippedText.lines) do
    drawRaw(line, x, y + (i - 1) * step, scale)
  end
  return #clippedText.lines * step
end

-- The first line of a raw text narrower than width pixels of the current
-- font, and a mark where more would follow.
function cutText(s, width)
  clipText(RAW, s, width - res.getStringWidth("..."))
  return (clippedText.lines[1] or "") .. "..."
end

-- A raw text as it fits width pixels drawn at the scale: whole, or cut with
-- a mark.
function fittedText(s, width, scale)
  s = tostring(s)
  if res.getStringWidth(s) * scale <= width then return s end
  return cutText(s, width / scale)
end

-- The height that drawClipped draws the text in: its lines but the last
-- one's leading.
function clippedHeight(set, id, width, scale)
  clipText(set, id, width / scale)
  return (#clippedText.lines * lineHeight() - res.getFontLeading()) * scale
end

-- The textured backdrop of the menu's pages, with the page's title.
function backdrop(titleId)
  setBGColor(30, 70, 50)
  drawTexturedRect("MENU_TILE", 0, 0, screenWidth, screenHeight, false)
  drawLabel(titleId, screenWidth / 2, 36, 3, "TOP", "HCENTER")
end

function panel(x0, y0, x1, y1, alpha)
  drawRect(0.05, 0.1, 0.15, alpha or 0.75, x0, y0, x1, y1, false)
end

function playSound(key, volume, track)
  if not settings.audioEnabled then return -1 end
  return res.playAudio(key, volume or 1, false, track or TRACK_FX)
end

function playMusic(key)
  if state.music == key and res.isAudioPlaying(key) then return end
  if state.music then res.stopAudio(state.music) end
  state.music = key
  res.playAudio(key, 0.6, true, TRACK_MUSIC)
end

function setLanguage(code)
  res.loadLocale(TEXTS, code)
  res.useLocale(code)
  settings.language = code
end

function saveSettings()
  saveLuaFile("settings.lua", "settings", true)
end

------------------------------------------------------------------------------
-- Input: the first finger (or the mouse) as one pointer, and buttons that act
-- when a press that began on them ends on them.

function readInput()
  input.pressed = keyPressed.LBUTTON == true
  input.released = keyReleased.LBUTTON == true
  input.down = keyHold.LBUTTON == true
  local first
  for id, t in pairs(touches) do
    local n = tonumber(id) or 0
    if not first or n < first then
      first = n
      input.x, input.y = t.x, t.y
    end
  end
  if not first and type(cursor.x) == "number" then
    input.x, input.y = cursor.x, cursor.y
  end
  if input.pressed then
    input.startX, input.startY = input.x, input.y
  end
end

function inside(x, y, x0, y0, x1, y1)
  return x >= x0 and x < x1 and y >= y0 and y < y1
end

-- A rectangle that was clicked this frame.
function clicked(x0, y0, x1, y1)
  return input.released and inside(input.startX, input.startY, x0, y0, x1, y1) and
      inside(input.x, input.y, x0, y0, x1, y1)
end

-- A wide button centred on (x, y) with a text; true on the frame it is clicked.
function button(label, x, y, raw)
  local w, h = res.getSpriteBounds("BUTTON")
  local x0, y0 = x - w / 2, y - h / 2
  local held = input.down and inside(input.startX, input.startY, x0, y0, x0 + w, y0 + h)
  res.drawSprite(held and "BUTTON_DOWN" or "BUTTON", x, y)
  local size = res.getFontHeight() * 2
  if raw then
    drawRaw(label, x, y - size / 2 + 2, 2, "TOP", "HCENTER")
  else
    drawLabel(label, x, y - size / 2 + 2, 2, "TOP", "HCENTER")
  end
  if clicked(x0, y0, x0 + w, y0 + h) then
    playSound("click", 0.7, TRACK_UI)
    return true
  end
  return false
end

-- The rectangle of a round button centred on (x, y).
function iconButtonRect(x, y)
  local w, h = res.getSpriteBounds("BUTTON_SMALL")
  local px, py = res.getSpritePivot("BUTTON_SMALL")
  return x - px, y - py, x - px + w, y - py + h
end

-- A round button centred on (x, y) with an icon. Its label (a text id)
-- shows above it while it is held, or always on the side given ("BELOW",
-- "LEFT"), where an icon alone would not say what the button does.
function iconButton(icon, x, y, label, side)
  local x0, y0, x1, y1 = iconButtonRect(x, y)
  res.drawSprite("BUTTON_SMALL", x, y)
  res.drawSprite(icon, x, y)
  if label then
    local held = input.down and inside(input.startX, input.startY, x0, y0, x1, y1)
    if side == "BELOW" then
      drawLabel(label, x, y1 + 6, 2, "TOP", "HCENTER")
    elseif side == "LEFT" then
      drawLabel(label, x0 - 12, y, 2, "VCENTER", "RIGHT")
    elseif held then
      -- Above the button, or below it where the screen ends above.
      local tw = res.getStringWidth(text(label)) * 2
      local top = y0 >= 48 and y0 - 40 or y1 + 8
      panel(x - tw / 2 - 8, top, x + tw / 2 + 8, top + 32, 1)
      drawLabel(label, x, top + 6, 2, "TOP", "HCENTER")
    end
  end
  if clicked(x0, y0, x1, y1) then
    playSound("click", 0.7, TRACK_UI)
    return true
  end
  return false
end

------------------------------------------------------------------------------
-- Pop-ups: the alerts the system could not show, awards won, messages.

-- With confirm, a question: confirm runs on its button (labelled by the text
-- id confirmLabel), and Back closes it. onClose runs however it goes.
function showPopup(title, message, confirm, confirmLabel, onClose)
  popup = { title = title, text = message, confirm = confirm, confirmLabel = confirmLabel, onClose = onClose }
end

function closePopup()
  local closed = popup
  popup = nil
  if closed and closed.onClose then closed.onClose() end
end

function confirmQuit()
  showPopup(text("QUIT_TITLE"), text("QUIT_TEXT"), requestExit, "MENU_QUIT")
end

-- The native side's fallback when the system alert could not be shown.
function showSystemPopup(title, message)
  showPopup(title, message)
end

-- A pop-up's title as it fits the panel: one line at the title's scale, or
-- else the lines of the text's scale, the last one shown cut with a mark
-- where more would follow. Returns the lines and their scale.
function popupTitle(title)
  clipText(RAW, title, POPUP_TEXT_WIDTH / 3)
  if #clippedText.lines <= 1 then return { title }, 3 end
  clipText(RAW, title, POPUP_TEXT_WIDTH / 2)
  local lines = clippedText.lines
  if #lines <= POPUP_TITLE_LINES then return lines, 2 end
  local shown = {}
  for i = 1, POPUP_TITLE_LINES - 1 do shown[i] = lines[i] end
  shown[POPUP_TITLE_LINES] = cutText(lines[POPUP_TITLE_LINES], POPUP_TEXT_WIDTH / 2)
  return shown, 2
end

-- The pop-up's panel, centred, holds its title, its text and its buttons:
-- it grows with the title's lines and the text, and a text taller than the
-- screen leaves room for is cut, its last line shown as a mark. The buttons'
-- row is kept as popup.buttonY.
function drawPopup()
  local W, H = screenWidth, screenHeight
  local _, buttonHeight = res.getSpriteBounds("BUTTON")
  local titleLines, titleScale = popupTitle(popup.title)
  local titleStep = lineHeight() * titleScale
  local aboveText = POPUP_ABOVE_TITLE + #titleLines * titleStep - res.getFontLeading() * titleScale +
      POPUP_TITLE_TO_TEXT
  local scale, leading = 2, res.getFontLeading() * 2
  local step = lineHeight() * scale
  clipText(RAW, popup.text, POPUP_TEXT_WIDTH / scale)
  local lines = clippedText.lines
  local around = aboveText + POPUP_TEXT_TO_BUTTONS + buttonHeight + POPUP_BELOW_BUTTONS
  local fits = math.floor((H - 2 * POPUP_SCREEN_MARGIN - around + leading) / step)
  local shown = math.min(#lines, fits)
  local height = math.max(around + shown * step - leading, POPUP_MIN_HEIGHT)
  local top = math.floor((H - height) / 2)
  local buttonY = top + height - POPUP_BELOW_BUTTONS - buttonHeight / 2
  popup.buttonY = buttonY
  drawRect(0, 0, 0, 0.5, 0, 0, W, H, false)
  panel(W / 2 - 320, top, W / 2 + 320, top + height, 1)
  for i, line in ipairs(titleLines) do
    drawRaw(line, W / 2, top + POPUP_ABOVE_TITLE + (i - 1) * titleStep, titleScale, "TOP", "HCENTER")
  end
  for i = 1, shown do
    local line = (i == shown and shown < #lines) and "..." or lines[i]
    drawRaw(line, W / 2 - POPUP_TEXT_WIDTH / 2, top + aboveText + (i - 1) * step, scale)
  end
  if not popup.confirm then
    if button("OK", W / 2, buttonY) then closePopup() end
    return
  end
  local confirm = popup.confirm
  if button(popup.confirmLabel, W / 2 - 150, buttonY) then
    closePopup()
    confirm()
  elseif button("BACK", W / 2 + 150, buttonY) then
    closePopup()
  end
end

------------------------------------------------------------------------------
-- Screens. Each screen's function draws it and answers its input every frame.

screens = {}

function setScreen(name)
  state.screen = name
  state.t = 0
end

function goMenu()
  setScreen("menu")
  setPhysicsEnabled(false)
  setGameOn(false)
  clearParticlesNative()
  enableMenuParticles = true
  setWorldScale(1)
  setTheme("meadow")
  useThemeColour("meadow")
  -- The menu's stars stay few; a level load puts back the level's limits.
  particles.setSoftLimit(20, 0.5)
  particles.setHardLimit(40)
  -- From a level its music and its jingle end; short sounds play out, the
  -- click of the button that led here among them.
  res.stopAudio("win")
  res.stopAudio("lose")
  playMusic("menu_theme")
  enableiAds()
  requestAd()
end

function screens.menu(dt)
  local W, H = screenWidth, screenHeight
  menu.t = menu.t + dt
  -- The meadow drifts by behind the menu, each layer at its own pace.
  setTopLeft(200 + 200 * math.sin(menu.t * 0.15), -560)
  for i = 0, 3 do
    drawLayer(i)
  end
  drawTexturedRect("MENU_TILE", 0, H - 96, W, H, false)

  menu.nextStar = menu.nextStar - dt
  if menu.nextStar <= 0 then
    menu.nextStar = 0.25
    particles.addParticles("menuStars", 1, W / 2 + math.random(-300, 300), 260, 200, 40, 0, false, false)
  end
  screenSpace()
  drawParticlesNative()

  -- The badge rocks gently about its own centre.
  local left, top, right, bottom = res.getCompoSpriteBounds("TITLE_BADGE")
  drawTurnedCompo("TITLE_BADGE", W / 2 - 250, 40 - top, 0.08 * math.sin(menu.t * 1.5))
  panel(W / 2 - 180, 44, W / 2 + 300, 60 + (bottom - top), 0.5)
  res.useFont(TITLE_FONT)
  drawLabel("TITLE", W / 2 + 60, 60, 1, "TOP", "HCENTER")
  res.useFont(HUD_FONT)
  drawLabel("SUBTITLE", W / 2 + 60, 60 + (bottom - top) - 20, 2, "TOP", "HCENTER")

  local y = 300
  if button("MENU_PLAY", W / 2, y) then setScreen("levels") end
  if button("MENU_DAILY", W / 2, y + 80) then startLevel(dailyLevel) end
  if button("MENU_NEWS", W / 2, y + 160) then openNews() end
  if button("MENU_SETTINGS", W / 2, y + 240) then setScreen("settings") end

  local iy = H - 48
  if iconButton("ICON_TROPHY", 80, iy, "MENU_SCORES") then openScores() end
  if iconButton("ICON_MEDAL", 160, iy, "MENU_AWARDS") then openAwards() end
  if iconButton("ICON_GLOBE", 240, iy, "MENU_WEB") then
    if not res.openURL("http://kivo.example.com/") then
      showPopup(text("MENU_WEB"), "http://kivo.example.com/")
    end
  end
  if iconButton("ICON_FILM", 320, iy, "MENU_VIDEO") then playVideo("video/intro.webm") end
  if iconButton("ICON_BACK", W - 80, iy, "MENU_QUIT") then confirmQuit() end

  if gameCenterEnabled == true and type(gameCenter) == "table" then
    drawLabel("SIGNED_IN", 400, iy - 10, 2)
    local alias = string.gsub(tostring(gameCenter.localPlayerAlias), "[^%w%s%.%-_]", "?")
    local x = 400 + res.getStringWidth(text("SIGNED_IN")) * 2 + 12
    -- Up to the quit button.
    local quitLeft = iconButtonRect(W - 80, iy)
    drawRaw(fittedText(alias, quitLeft - 12 - x, 2), x, iy - 10, 2)
  end
end

function screens.levels(dt)
  local W, H = screenWidth, screenHeight
  backdrop("SELECT_LEVEL")
  -- The tiles scroll in from the right in their own clipped box.
  local slide = math.max(0, 1 - state.t * 3) * 600
  res.setClipRect(64, 120, W - 128, 440)
  for i, level in ipairs(levelList) do
    if checkForLuaFile(levelPath .. "/" .. level.id .. ".lua") then
      local x = 180 + (i - 1) * 220 + slide
      local y = 300
      res.drawSprite("LEVEL_TILE", x, y)
      drawRaw(i, x, y, 4, "VCENTER", "HCENTER")
      local stars = saved(levelStarTable, level.id, "number") or 0
      if stars == 3 then
        res.drawCompoSprite("STARS_3", x, y + 90)
      else
        drawStars(stars, x, y + 90)
      end
      drawLabel(level.title, x, y - 110, 2, "TOP", "HCENTER")
      local best = saved(highscores, level.id, "number")
      if best then
        drawRaw(best, x, y + 130, 2, "TOP", "HCENTER")
      end
      if clicked(x - 48, y - 48, x + 48, y + 48) then
        playSound("click", 0.7, TRACK_UI)
        startLevel(level)
      end
    end
  end
  res.setClipRect(-10000, -10000, 20000, 20000)
  if button("BACK", W / 2, H - 90) then goMenu() end
end

-- Stars laid out like the parts of the composite STARS_3, lit up to count.
function drawStars(count, x, y)
  for i, part in ipairs(res.getCompoSpriteData("STARS_3")) do
    res.drawSprite(i <= count and "STAR_ON" or "STAR_OFF", x + part[2], y + part[3])
  end
end

function screens.settings(dt)
  local W, H = screenWidth, screenHeight
  backdrop("MENU_SETTINGS")
  local y = 200
  if button(settings.audioEnabled and "SOUND_ON" or "SOUND_OFF", W / 2, y) then
    settings.audioEnabled = not settings.audioEnabled
    if settings.audioEnabled then
      res.startAudioOutput()
      res.startAudioInput()
      state.music = nil
      playMusic("menu_theme")
    else
      res.stopAudioInput()
      res.stopAudioOutput()
    end
  end
  if button(res.getTrackVolume(TRACK_MUSIC) > 0 and "MUSIC_ON" or "MUSIC_OFF", W / 2, y + 80) then
    settings.musicOn = res.getTrackVolume(TRACK_MUSIC) == 0
    res.setTrackVolume(settings.musicOn and 1 or 0, TRACK_MUSIC)
  end
  if button("LANGUAGE", W / 2, y + 160) then
    setLanguage(res.getLocale() == "en_EN" and "de_DE" or "en_EN")
  end
  drawLabel("VOLUME", W / 2, y + 230, 2, "TOP", "HCENTER")
  local volume = saved(settings, "volume", "number") or 1
  if iconButton("ICON_VOLUME_DOWN", W / 2 - 200, y + 280, "LABEL_QUIETER") then volume = clamp(volume - 0.1, 0, 1) end
  drawRaw(math.floor(volume * 10 + 0.5) * 10 .. "%", W / 2, y + 270, 3, "TOP", "HCENTER")
  if iconButton("ICON_VOLUME_UP", W / 2 + 200, y + 280, "LABEL_LOUDER") then volume = clamp(volume + 0.1, 0, 1) end
  if volume ~= settings.volume then
    settings.volume = volume
    res.setMasterVolume(volume)
  end
  local minutes = math.floor(settings.playtime / 60)
  drawLabel("PLAYTIME", 80, H - 160, 2)
  drawRaw(minutes .. " min", 80 + res.getStringWidth(text("PLAYTIME")) * 2 + 16, H - 160, 2)
  if button("BACK", W / 2, H - 90) then
    saveSettings()
    goMenu()
  end
end

------------------------------------------------------------------------------
-- The news page, over the game; its own text when the page cannot be shown.

-- The native side sets tolvuNewsURLIsLoaded to false as a load starts and
-- once more when it fails; cleared here, false means the load failed.
function openNews()
  setScreen("news")
  createTolvuNews(112, 110, 800, 500)
  loadTolvuNewsContent(levelServer() .. (newsPath[res.getLocale()] or newsPath.en_EN))
  tolvuNewsURLIsLoaded = nil
  tolvuNewsLinkNotOpened = nil
  showTolvuNews()
  state.newsOffline = false
end

function closeNews()
  hideTolvuNews()
  destroyTolvuNews()
  goMenu()
end

function screens.news(dt)
  local W, H = screenWidth, screenHeight
  backdrop("MENU_NEWS")
  if (tolvuNewsURLIsLoaded == false or tolvuNewsURLIsLoaded ~= true and state.t > NEWS_SECONDS) and
      not state.newsOffline then
    -- No news page: the view comes down and the game says so itself.
    state.newsOffline = true
    hideTolvuNews()
  end
  -- A link that no browser opened: its address, as the website button shows
  -- it (a mail link's as an e-mail address), with the page out of the way
  -- meanwhile.
  if type(tolvuNewsLinkNotOpened) == "string" then
    local address = tolvuNewsLinkNotOpened
    tolvuNewsLinkNotOpened = nil
    hideTolvuNews()
    local mail = string.match(address, "^[Mm][Aa][Ii][Ll][Tt][Oo]:(.*)")
    showPopup(text(mail and "EMAIL" or "MENU_WEB"), mail or address, nil, nil, function()
      if state.screen == "news" and not state.newsOffline then showTolvuNews() end
    end)
  end
  if state.newsOffline then
    panel(112, 110, 912, 610, 1)
    drawClipped(TEXTS, "NEWS_OFFLINE", 140, 140, 740, 2)
  elseif tolvuNewsURLIsLoaded ~= true then
    drawLabel("NEWS_WAIT", W / 2, H / 2, 2, "VCENTER", "HCENTER")
  end
  if button("RELOAD", W / 2 - 170, H - 80) then
    state.t = 0
    if state.newsOffline then
      state.newsOffline = false
      showTolvuNews()
    end
    reloadTolvuNewsContent()
    tolvuNewsURLIsLoaded = nil
  end
  if button("CLOSE", W / 2 + 170, H - 80) then closeNews() end
end

------------------------------------------------------------------------------
-- The game service: scores and awards.

function totalBoard()
  return isLiteVersion and leaderboards.liteTotalScore or leaderboards.totalScore
end

function levelBoard(id)
  for i, level in ipairs(levelList) do
    if level.id == id then
      return leaderboards[(isLiteVersion and "liteTotalScoreEpisode" or "totalScoreEpisode") .. i]
    end
  end
  return leaderboards[id]
end

function openScores()
  setScreen("scores")
  state.loading = false
  if gameCenterEnabled ~= true then
    initGameCenter()
    return
  end
  refreshScores()
end

function refreshScores()
  if type(gameCenter) ~= "table" then return end
  gameCenter.safeToRefresh = true
  state.loading = true
  getLeaderboardScoresForRange(totalBoard(), 1, 5)
  getLeaderboardScoresForPlayers()
end

-- The levels whose best scores count, the level of the day last, in the
-- order of the game service's listing.
function scoredLevels()
  local levels = {}
  for _, level in ipairs(levelList) do levels[#levels + 1] = level end
  levels[#levels + 1] = dailyLevel
  return levels
end

-- What the total-score board gets: the sum of the levels' best scores.
function totalOfBests()
  local total = 0
  for _, level in ipairs(scoredLevels()) do total = total + (saved(highscores, level.id, "number") or 0) end
  return total
end

-- A leaderboard takes one post per sign-in; a new best is always worth one.
function postScore(board, score)
  if type(board) ~= "string" then return end
  local boards = type(gameCenter) == "table" and gameCenter.leaderboards
  if type(boards) == "table" and type(boards[board]) == "table" then
    boards[board].posted = false
  end
  postHighscore(board, score, false)
end

-- The name of a leaderboard entry's player: the local player by alias.
function playerName(entry)
  if entry.playerID == gameCenter.localPlayerID then return gameCenter.localPlayerAlias end
  if type(entry.alias) == "string" and entry.alias ~= "" then return entry.alias end
  return entry.playerID
end

function screens.scores(dt)
  local W, H = screenWidth, screenHeight
  backdrop("SCORES_TITLE")
  local y = 120
  for _, level in ipairs(scoredLevels()) do
    drawLabel(level.title, 120, y, 2)
    drawRaw(saved(highscores, level.id, "number") or 0, 620, y, 2, "TOP", "RIGHT")
    y = y + 36
  end
  drawLabel("TOTAL_SCORE", 120, y, 2)
  drawRaw(totalOfBests(), 620, y, 2, "TOP", "RIGHT")
  y = y + 56
  local board = type(gameCenter) == "table" and gameCenter.leaderboards[totalBoard()]
  if type(board) == "table" and type(board[1]) == "table" then
    drawLabel("RANKING", 120, y, 2)
    y = y + 36
    for rank = 1, 5 do
      local entry = board[rank]
      if type(entry) == "table" then
        -- The name up to the score.
        local place = rank .. ". "
        local nameLeft = 120 + res.getStringWidth(place) * 2
        local scoreLeft = 620 - res.getStringWidth(tostring(entry.score)) * 2
        drawRaw(place .. fittedText(playerName(entry), scoreLeft - 16 - nameLeft, 2), 120, y, 2)
        drawRaw(entry.score, 620, y, 2, "TOP", "RIGHT")
        y = y + 32
      end
    end
    if type(board.localRank) == "number" and board.localRank > 0 then
      drawLabel("RANK", 120, y + 10, 2)
      drawRaw(board.localRank, 300, y + 10, 2)
    end
  elseif type(board) == "table" then
    -- The service answers a listing of nobody with nothing at all.
    drawLabel("NO_SCORES", 120, y, 2)
  elseif state.loading or gameCenterEnabled ~= true then
    drawLabel(gameCenterEnabled == true and "LOADING" or "NOT_SIGNED_IN", 120, y, 2)
  end
  if button("MENU_SCORES", W / 2 - 170, H - 80) then showLeaderboards() end
  if button("BACK", W / 2 + 170, H - 80) then goMenu() end
  -- Signing in again, as another player perhaps.
  if iconButton("ICON_GLOBE", W - 80, 60, "LABEL_SIGN_IN", "LEFT") then
    state.loading = true
    initGameCenter()
  end
end

function openAwards()
  setScreen("awards")
  if gameCenterEnabled ~= true then initGameCenter() end
end

function screens.awards(dt)
  local W, H = screenWidth, screenHeight
  backdrop("AWARDS_TITLE")
  local y = 130
  for _, key in ipairs(AWARDS) do
    local award = type(gameCenter) == "table" and gameCenter.achievements[achievements[key]]
    local done = type(award) == "table" and award.completed == true
    res.drawSprite(done and "STAR_ON" or "STAR_OFF", 140, y + 12)
    drawLabel("AWARD_" .. key, 180, y, 2)
    y = y + 56
  end
  if button("MENU_AWARDS", W / 2 - 170, H - 80) then showAchievements() end
  if button("BACK", W / 2 + 170, H - 80) then goMenu() end
end

function unlock(key)
  if type(achievements[key]) == "string" then
    unlockAchievement(achievements[key], "")
  end
end

-- The game service's callbacks.
function enableGameCenter()
  logFlurryEvent("Game service signed in")
  if state.screen == "scores" then refreshScores() end
end

function disableGameCenter()
  state.loading = false
end

function hideLoadingInitGameCenter()
  state.loading = false
end

function hideLoadingLeaderboards()
  state.loading = false
end

function hideLoadingAchievements()
  state.loading = false
end

function setIndicatorPositions()
  state.loading = false
end

-- An award won shows for a while at the top, over whatever is played.
function showAchievementPopUp()
  local id = gameCenter.achievements.showPopUpID
  for _, key in ipairs(AWARDS) do
    if achievements[key] == id then
      toast = { text = text("ACHIEVEMENT") .. " " .. text("AWARD_" .. key), t = TOAST_SECONDS }
      playSound("star", 1, TRACK_JINGLE)
    end
  end
end

function drawToast(dt)
  toast.t = toast.t - dt
  if toast.t <= 0 then
    toast = nil
    return
  end
  local w = res.getStringWidth(toast.text) * 2 + 40
  panel(screenWidth / 2 - w / 2, TOAST_TOP, screenWidth / 2 + w / 2, TOAST_BOTTOM, 1)
  drawRaw(toast.text, screenWidth / 2, (TOAST_TOP + TOAST_BOTTOM) / 2, 2, "VCENTER", "HCENTER")
end

------------------------------------------------------------------------------
-- Levels: loading, building, playing and ending.

function startLevel(entry)
  play = { id = entry.id, title = entry.title, phase = "loading" }
  setScreen("loading")
  setBGColor(20, 40, 30)
  levelURLbase = levelServer() .. "/level?"
  loadLevelFile(levelPath .. "/" .. entry.id, entry.id)
end

function screens.loading(dt)
  local W, H = screenWidth, screenHeight
  drawLabel("LOADING", W / 2, H / 2, 3, "VCENTER", "HCENTER")
  local s = getLoadStatus()
  if s.status == 1 or s.status == 2 or s.status == 3 then
    if s.status == 3 and s.uid ~= "" then
      settings.uid = s.uid
    end
    -- A text that fails to load would leave the last level in loadedObjects.
    loadedObjects = nil
    loadLevel(play.id)
    local built, fault = pcall(buildLevel, loadedObjects)
    if built then
      beginLevel()
    else
      refuseLevel(fault)
    end
  elseif s.status == -1 and s.error ~= 0 then
    -- The server answered that it has no level to give now.
    levelFailed(text("DAILY_FAILED_TITLE"), text("DAILY_NONE"))
  elseif s.status == -1 and s.url ~= "" then
    -- The server answered with the level's address: what came could not be read.
    levelFailed(text("DAILY_FAILED_TITLE"), text("DAILY_UNREADABLE"))
  elseif s.status == -1 or state.t > LOAD_TIMEOUT then
    levelFailed(text("DAILY_FAILED_TITLE"), text("DAILY_FAILED"))
  end
end

-- Back at the menu with a message: the level could not be had or played.
function levelFailed(title, message)
  logFlurryEventWithParam("Level load failed", "level", play.id)
  showAlertBox(title, message)
  goMenu()
end

-- A level the game cannot play, found while it is built or played, is
-- refused: what was built of it goes, and the player is back at the menu.
function refuseLevel(fault)
  -- The fault may name a part of the level by a key holding NUL bytes.
  print("Level " .. play.id .. " refused: " .. string.gsub(tostring(fault), "%z", "\\0"))
  loadLevel(play.id)
  objects.world = {}
  objects.joints = {}
  objects.themeSprites = {}
  state.paused = false
  hideAdvertisement()
  releaseLevelAssets()
  levelFailed(text("LEVEL_REFUSED_TITLE"), text("LEVEL_REFUSED"))
end

-- The largest magnitude a number keeps when it crosses to the native side.
local FLOAT_MAX = 3.4028234663852886e38

-- The most shots a level may give; the game's own levels give 3 to 5.
local MAX_SHOTS = 100

local function isNumber(v)
  return type(v) == "number" and v == v and v >= -FLOAT_MAX and v <= FLOAT_MAX
end

-- Raises the error of a level whose part is not what the game reads there.
local function expect(ok, part, kind)
  if not ok then
    error("the level's " .. part .. " is not " .. kind, 0)
  end
end

local function expectNumbers(t, part, keys)
  for _, key in ipairs(keys) do
    expect(isNumber(t[key]), part .. "." .. key, "a number")
  end
end

-- A level comes from outside, the level server among others: every part of
-- it that the game reads, building the level or playing it, is checked
-- before any of it is used.
function checkLevel(level)
  expect(type(level) == "table", "text", "a level")
  expect(type(level.theme) == "string" and type(blockTable.themes[level.theme]) == "table", "theme", "a theme")
  expect(isNumber(level.physicsToWorld) and level.physicsToWorld > 0, "physicsToWorld", "a positive number")
  for _, part in ipairs({ "kivoCameraData", "castleCameraData" }) do
    local camera = level[part]
    expect(type(camera) == "table", part, "a table")
    expectNumbers(camera, part, { "x", "y", "scale" })
    expect(camera.scale > 0, part .. ".scale", "a positive number")
  end
  local counts = level.counts
  expect(type(counts) == "table" and type(counts.shots) == "table", "counts.shots", "a list of shots")
  expect(#counts.shots <= MAX_SHOTS, "counts.shots", "a list of at most " .. MAX_SHOTS .. " shots")
  for i = 1, #counts.shots do
    local def = blockTable.definitions[counts.shots[i]]
    expect(type(def) == "table" and def.material == "kivo", "counts.shots[" .. i .. "]", "a projectile")
  end
  local weather = level.weather
  if type(weather) == "table" then
    expect(type(weather.effect) == "string" and type(particleTable.particles[weather.effect]) == "table",
           "weather.effect", "a particle effect")
    expect(isNumber(weather.rate), "weather.rate", "a number")
  end
  expect(level.themeSprites == nil or type(level.themeSprites) == "table", "themeSprites", "a list")
  for i, s in ipairs(level.themeSprites or {}) do
    local part = "themeSprites[" .. i .. "]"
    expect(type(s) == "table" and type(s.name) == "string" and type(s.sprite) == "string", part, "a theme sprite")
    expectNumbers(s, part, { "x", "y", "scaleX", "scaleY", "angle", "layer" })
  end
  expect(type(level.world) == "table", "world", "a table")
  for name, entry in pairs(level.world) do
    expect(type(name) == "string", "world", "keyed by names")
    local part = "world." .. name
    expect(type(entry) == "table" and type(entry.definition) == "string", part, "a block")
    expectNumbers(entry, part, { "x", "y", "angle" })
    expect(entry.strength == nil or isNumber(entry.strength), part .. ".strength", "a number")
  end
  expect(level.joints == nil or type(level.joints) == "table", "joints", "a table")
  for name, j in pairs(level.joints or {}) do
    expect(type(name) == "string", "joints", "keyed by names")
    expect(type(j) == "table" and type(j.end1) == "string" and type(j.end2) == "string", "joints." .. name,
           "a joint")
  end
  expect(level.events == nil or type(level.events) == "table", "events", "a list")
  for i, e in ipairs(level.events or {}) do
    local part = "events[" .. i .. "]"
    expect(type(e) == "table" and isNumber(e.shot), part, "an event")
    expect(e.destroyJoint == nil or type(e.destroyJoint) == "string", part .. ".destroyJoint", "a joint's name")
    expect(e.jointParameters == nil or type(e.jointParameters) == "table" and type(e.jointParameters.name) == "string",
           part .. ".jointParameters", "joint parameters")
  end
end

-- Sheets, composite sets and texts that only a level uses.
function loadLevelAssets(theme)
  res.releaseFont(TITLE_FONT)
  if theme == "winter" then
    res.createSpriteSheet("images/winter.dat")
    res.createCompoSpriteSet("images/winterdecor.dat")
  end
  res.createTextGroupSet("localization/" .. HINTS .. ".dat")
  res.loadLocale(HINTS, res.getLocale())
end

function releaseLevelAssets()
  res.releaseTextGroupSet(HINTS)
  res.releaseCompoSpriteSet("images/winterdecor.dat")
  res.releaseSpriteSheet("winter")
  res.createBitmapFont("fonts/" .. TITLE_FONT .. ".dat")
end

-- Builds the world of a level from its table as the level text made it.
-- A level the game cannot play raises an error, with its world as far as it
-- was built: the shape is checked before anything is made, and the native
-- methods refuse what they cannot build.
function buildLevel(level)
  print("Building level " .. play.id)
  checkLevel(level)
  loadLevelAssets(level.theme)
  objects.world = {}
  objects.joints = {}
  objects.theme = level.theme
  objects.kivoCameraData = level.kivoCameraData
  objects.castleCameraData = level.castleCameraData
  objects.levelWeather = level.weather
  objects.physicsToWorld = level.physicsToWorld
  objects.counts = level.counts
  objects.doNotWaitForMovingObjects = level.doNotWaitForMovingObjects == true
  objects.themeSprites = level.themeSprites or {}
  setTheme(level.theme)
  useThemeColour(level.theme)
  for _, s in ipairs(objects.themeSprites) do
    createThemeSprite(s.name, s.sprite, s.x, s.y, s.scaleX, s.scaleY, s.angle, s.layer)
  end

  play.gems = 0
  play.held = {}
  play.jointed = {}
  for _, name in ipairs(sortedKeys(level.joints or {})) do
    local j = level.joints[name]
    play.jointed[j.end1] = true
    play.jointed[j.end2] = true
  end
  for _, name in ipairs(sortedKeys(level.world)) do
    createBlock(name, level.world[name])
  end
  for _, name in ipairs(sortedKeys(level.joints or {})) do
    createLevelJoint(level.joints[name])
  end
  -- The bodies that motors drive never rest.
  play.machinery = {}
  for _, j in pairs(objects.joints) do
    if type(j) == "table" and j.motor == true then
      play.machinery[j.end1] = true
      play.machinery[j.end2] = true
    end
  end
  play.events = level.events or {}
end

-- Play starts on the level just built.
function beginLevel()
  enableMenuParticles = false
  clearParticlesNative()
  setLevelLimits(-10, 0, 90, 0)
  setPhysicsSimulationScale(objects.physicsToWorld / PIXELS_PER_UNIT)
  setPhysicsEnabled(true)
  setGameOn(true)
  scoreTable = { blocks = { score = 0 }, kivo = 0, bonus = 0 }
  play.shots = objects.counts.shots
  play.shot = 0
  play.phase = "intro"
  play.t = 0
  play.time = 0
  play.weatherT = 0
  play.hits = 0
  play.cam = { x = objects.castleCameraData.x, y = objects.castleCameraData.y,
               scale = objects.castleCameraData.scale }
  zoomLevel = 1
  play.scale = 0
  setScreen("play")
  res.stopAllAudio()
  state.music = nil
  playMusic("level_theme")
  disableiAds()
  requestVideoAd()
  logFlurryEventWithParam("Level started", "level", play.id)
end

-- The strength below which a block shows its cracked look, by name: none for
-- blocks without one and for those that show it already. removeBlocks reads
-- this one entry instead of the block's definition for every block that moves.
local crackBelow = {}

function createBlock(name, entry)
  local def = blockTable.definitions[entry.definition]
  if not def then
    print("Unknown block definition " .. tostring(entry.definition))
    return
  end
  local z = def.z or 1
  if def.shape == "box" then
    createBox(name, def.sprite, entry.x, entry.y, def.width, def.height, def.density, def.friction,
              def.restitution, true, false, z)
  elseif def.shape == "polygon" then
    clearVertices()
    for _, v in ipairs(def.vertices) do
      addVertex(v[1], v[2])
    end
    createPolygon(name, def.sprite, entry.x, entry.y, def.width, def.height, def.density, def.friction,
                  def.restitution, true, false, z)
  else
    createCircle(name, def.sprite, entry.x, entry.y, def.radius, def.density, def.friction, def.restitution,
                 false, z)
  end
  local w = objects.world[name]
  w.definition = entry.definition
  w.material = def.material
  if def.strength then
    w.strength = type(entry.strength) == "number" and entry.strength or def.strength
    w.defence = def.defence or 0
  end
  crackBelow[name] = def.cracked and def.strength and def.strength / 2 or nil
  if entry.angle ~= 0 then setRotation(name, entry.angle) end
  if def.rolls then setMaterial(name, def.rolls) end
  if def.mask then setTexture(name, def.mask) end
  if def.target then
    w.target = true
    w.startY = entry.y
    play.gems = play.gems + 1
  end
  if entry.drawnWithKivos then setObjectParameter(name, 1, 1) end
  if entry.holdUntilHit then
    -- Held in the air as a static body until a shot touches it.
    setObjectParameter(name, 2, 0)
    w.holdUntilHit = true
    play.held[#play.held + 1] = name
  elseif def.density > 0 and not play.jointed[name] then
    -- Towers rest until something hits them.
    setSleeping(name, true)
  end
end

function createLevelJoint(j)
  local t = {}
  for k, v in pairs(j) do t[k] = v end
  if j.type == 1 and j.coordType == 1 then
    -- World anchors come after four unused places.
    createJoint(t, 0, 0, 0, 0, j.x1, j.y1, j.x2, j.y2)
  else
    createJoint(t)
  end
end

function totalScore()
  return scoreTable.blocks.score + scoreTable.kivo + scoreTable.bonus
end

function addScore(points)
  scoreTable.bonus = scoreTable.bonus + points
end

-- Screen point of a world point (world units) under the current camera.
function toScreen(x, y)
  local ws = play.scale
  return ws * (x * PIXELS_PER_UNIT - play.cam.x), ws * (y * PIXELS_PER_UNIT - play.cam.y)
end

function moveCamera(dt)
  local kivoCam, castle = objects.kivoCameraData, objects.castleCameraData
  local target = kivoCam.x
  if play.phase == "intro" then
    target = castle.x
    if play.t > 1 then target = kivoCam.x end
  elseif play.flying and objects.world[play.flying] then
    target = clamp(objects.world[play.flying].x * PIXELS_PER_UNIT - 350, kivoCam.x, castle.x)
  elseif play.phase == "settle" or play.phase == "result" then
    target = play.cam.x
  end
  play.cam.x = play.cam.x + (target - play.cam.x) * math.min(1, dt * 3)
  zoomLevel = clamp(zoomLevel, 0.7, 1.4)
  local ws = kivoCam.scale * zoomLevel
  if ws ~= play.scale then
    setWorldScale(ws)
    play.scale = ws
  end
  play.cam.y = -GROUND_LINE / ws
  setTopLeft(play.cam.x, play.cam.y)
end

-- Clouds drift right and come back from the left.
function driftThemeSprites(dt)
  for _, s in ipairs(objects.themeSprites) do
    if s.sprite == "CLOUD" or s.sprite == "CLOUD_GREY" then
      s.x = s.x + dt * 25
      if s.x > 1600 then
        removeThemeSprite(s.name, s.layer)
        s.x = -200
        createThemeSprite(s.name, s.sprite, s.x, s.y, s.scaleX, s.scaleY, s.angle, s.layer)
      else
        modifyThemeSprite(s.name, s.x, s.y, s.scaleX, s.scaleY, s.angle, s.layer)
      end
    end
  end
end

-- Moving parts of a level: spinning bars, motors that turn back at their
-- limits, and the weather.
function animateLevel(dt)
  for name, w in pairs(objects.world) do
    local def = type(w) == "table" and blockTable.definitions[w.definition]
    if def and def.spins then
      setRotation(name, play.time * def.spins)
      if not w.baseY then w.baseY = w.y end
      setPosition(name, w.x, w.baseY + math.sin(play.time) * 1.5)
    end
  end
  for name, j in pairs(objects.joints) do
    if type(j) == "table" and j.backAndForth == true then
      checkJointLimits(name)
    end
  end
  local weather = objects.levelWeather
  if type(weather) == "table" then
    play.weatherT = play.weatherT - dt
    if play.weatherT <= 0 then
      play.weatherT = 0.5
      local w = screenWidth / play.scale
      particles.addParticles(weather.effect, weather.rate, play.cam.x + w / 2, play.cam.y - 40, w * 1.2, 60, 0,
                             false, true)
    end
  end
end

-- Level events, run when a shot is loaded: { shot, destroyJoint | jointParameters }.
function runEvents()
  for _, e in ipairs(play.events) do
    if e.shot == play.shot then
      if e.destroyJoint then destroyJoint(e.destroyJoint) end
      if e.jointParameters then setJointParameters(e.jointParameters) end
    end
  end
end

function nextShot()
  play.shot = play.shot + 1
  play.flying = nil
  if play.shot > #play.shots then
    finishLevel(false)
    return
  end
  runEvents()
  play.phase = "aim"
  play.dragging = false
end

-- The sling's fork in screen pixels.
function slingPoint()
  return toScreen(SLING_X, SLING_Y)
end

function launch(dx, dy)
  local kind = play.shots[play.shot]
  local def = blockTable.definitions[kind]
  local name = "kivo" .. play.shot
  local length = math.sqrt(dx * dx + dy * dy)
  local pull = math.min(length, MAX_DRAG) / MAX_DRAG
  local vx, vy = -dx / length * LAUNCH_SPEED * pull, -dy / length * LAUNCH_SPEED * pull
  createCircle(name, def.sprite, SLING_X, SLING_Y, def.radius, def.density, def.friction, def.restitution, true,
               def.z)
  local w = objects.world[name]
  w.definition = kind
  w.material = def.material
  w.damageFactors = def.damageFactors
  if def.legacy then w.useLegacyCollisionPath = true end
  setMaterial(name, def.rolls)
  if def.maxTranslation then setMaxTranslation(def.maxTranslation) end
  if def.launch == "impulse" then
    applyImpulse(name, vx * w.mass, vy * w.mass, SLING_X, SLING_Y)
  else
    setVelocity(name, vx, vy)
  end
  setAngularVelocity(name, vx * 0.3)
  startNewTrajectory()
  play.flying = name
  play.flightTime = 0
  play.trail = 0
  play.sub = 1
  play.boost = 0
  play.puffed = false
  play.phase = "flight"
  playSound("launch")
  unlock("firstShot")
  logFlurryEvent("Shot")
end

function aim()
  local sx, sy = slingPoint()
  if input.pressed and (input.x - sx) ^ 2 + (input.y - sy) ^ 2 < GRAB_RADIUS ^ 2 then
    play.dragging = true
    play.stretch = -1
  end
  if not play.dragging then
    return sx, sy
  end
  local dx, dy = input.x - sx, input.y - sy
  local length = math.sqrt(dx * dx + dy * dy)
  if length > MAX_DRAG then
    dx, dy = dx / length * MAX_DRAG, dy / length * MAX_DRAG
  end
  if length > 20 and not res.isAudioPlaying(play.stretch) then
    play.stretch = playSound("stretch", 0.4)
  end
  if input.released then
    play.dragging = false
    if length > 15 then
      launch(dx, dy)
      return sx, sy
    end
  end
  return sx + dx, sy + dy
end

-- A tap while the ball flies pushes it on for a moment; its path goes on as
-- a sub-trajectory of its own.
function steerFlight(dt)
  local name = play.flying
  local w = objects.world[name]
  play.flightTime = play.flightTime + dt
  -- A press on the pause button pauses; it does not push the ball.
  local onPause = inside(input.x, input.y, iconButtonRect(PAUSE_X, PAUSE_Y))
  if input.pressed and not onPause and play.boost == 0 and play.sub == 1 then
    play.boost = 6
    play.sub = 2
    local def = blockTable.definitions[w.definition]
    local tx, ty = getWorldPoint(name, 0, -def.radius)
    addPuffToTrajectory(1, tx * PIXELS_PER_UNIT, ty * PIXELS_PER_UNIT)
  end
  if play.boost > 0 then
    play.boost = play.boost - 1
    local speed = math.sqrt(w.xVel * w.xVel + w.yVel * w.yVel)
    if speed > 0 then
      applyForce(name, w.xVel / speed * 40 * w.mass, w.yVel / speed * 40 * w.mass, w.x, w.y)
    end
  end
  play.trail = play.trail + 1
  if play.trail % 3 == 0 then
    addToTrajectory(play.sub, w.x * PIXELS_PER_UNIT, w.y * PIXELS_PER_UNIT)
  end
  local stopped = not worldMoving(dt) and play.flightTime > 1.5
  if w.frozen == true or stopped or play.flightTime > 10 then
    play.phase = "settle"
    play.t = 0
  end
end

-- Whether a body other than the level's machinery (bodies that motors drive
-- and the spinning bars, which never rest) has moved or turned faster than
-- at rest since the last call. A ball rolling slowly away holds nothing up:
-- round bodies count by their speed only.
function worldMoving(dt)
  local moving = false
  for name, w in pairs(objects.world) do
    local def = type(w) == "table" and blockTable.definitions[w.definition]
    if def and def.density > 0 and not play.machinery[name] then
      local angle = getAngle(name)
      if w.lastX and (math.abs(w.x - w.lastX) + math.abs(w.y - w.lastY) > REST_SPEED * dt or
                      (def.shape ~= "circle" and math.abs(angle - w.lastAngle) > REST_SPIN * dt)) then
        moving = true
      end
      w.lastX, w.lastY, w.lastAngle = w.x, w.y, angle
    end
  end
  return moving
end

-- After a shot: wait for the world to come to rest, then take the ball away.
-- A level that does not wait for the world still waits after its last shot,
-- so that a gem on its way down is not counted as held.
function settle(dt)
  local wait = not objects.doNotWaitForMovingObjects or play.shot >= #play.shots
  local waiting = worldMoving(dt) and wait
  if play.t > 0.8 and (not waiting or play.t > 8) then
    if play.flying and objects.world[play.flying] then
      removeObject(play.flying)
      objects.world[play.flying] = nil
    end
    setMaxTranslation(2)
    if play.gems == 0 then
      finishLevel(true)
    else
      nextShot()
    end
  end
end

-- Springs and ropes (distance joints) as lines between their anchors: the
-- native side mirrors their world anchors, except for joints anchored in the
-- bodies' own coordinates, whose ends are turned into the world here.
function drawJointLines()
  screenSpace()
  for _, name in ipairs(sortedKeys(objects.joints)) do
    local j = objects.joints[name]
    if j.type == 1 then
      local x1, y1, x2, y2 = j.x1, j.y1, j.x2, j.y2
      if j.coordType == 2 then
        x1, y1 = getWorldPoint(j.end1, j.x1, j.y1)
        x2, y2 = getWorldPoint(j.end2, j.x2, j.y2)
      end
      local sx1, sy1 = toScreen(x1, y1)
      local sx2, sy2 = toScreen(x2, y2)
      drawLine2D(sx1, sy1, sx2, sy2, 3, 70, 50, 30, 255)
    end
  end
  -- A block held in the air until hit hangs on a rope from above the screen.
  for _, name in ipairs(play.held) do
    local w = objects.world[name]
    if w and w.holdUntilHit then
      local def = blockTable.definitions[w.definition]
      local sx, sy = toScreen(w.x, w.y - (def.radius or def.height / 2))
      drawLine2D(sx, 0, sx, sy, 3, 70, 50, 30, 255)
    end
  end
end

function drawWorld()
  drawBackgroundNative()
  drawGameNative()
  drawJointLines()
  -- The sling stands in the world, in front of the objects behind it.
  setRenderState(-play.cam.x, -play.cam.y, play.scale, play.scale, 0, 0, 0)
  res.drawCompoSprite("SLINGSHOT", SLING_X * PIXELS_PER_UNIT, 0)
  drawForegroundNative()
  drawSome("hud")
end

function drawBall(x, y)
  local def = blockTable.definitions[play.shots[play.shot]]
  setRenderState(0, 0, play.scale, play.scale, 0, 0, 0)
  res.drawSprite(def.sprite, x / play.scale, y / play.scale)
  screenSpace()
end

function drawHud()
  local W = screenWidth
  screenSpace()
  -- A level ends as soon as its last gem is gone, the world perhaps still
  -- moving: what breaks after that is not counted in the result, nor here.
  local score = tostring(play.phase == "result" and play.result.score or totalScore())
  panel(16, 12, 56 + (res.getStringWidth(score) + res.getFontTracking()) * 3 + 120, 64, 0.5)
  drawLabel("SCORE", 28, 20, 2)
  drawRaw(score, 140, 18, 3)
  local best = saved(highscores, play.id, "number")
  if best then
    drawLabel("BEST", 28, 70, 2)
    drawRaw(best, 140, 70, 2)
  end
  -- The shots still to come, the current one turning with its flight; the
  -- result counts only those left.
  local first = math.max(play.shot, 1)
  if play.phase == "result" then first = play.shot + 1 end
  -- Slots more than 100 pixels past the screen's edge show nothing.
  for i = first, math.min(#play.shots, first + math.ceil((200 + 100) / 36)) do
    local def = blockTable.definitions[play.shots[i]]
    local x = W - 200 + (i - first) * 36
    local angle = 0
    if i == play.shot and play.flying and objects.world[play.flying] then
      angle = getAngle(play.flying)
    end
    drawTurned(def.sprite, x, 110, angle)
  end
  -- The hint goes at the first shot and does not come back. Its panel
  -- grows upwards with its lines, whose number the language decides; while
  -- the level is paused it waits with it, as three lines would meet the
  -- pause page's panel.
  if play.time < HINT_SECONDS and play.shot <= 1 and (play.phase == "intro" or play.phase == "aim") and
      not state.paused then
    local id = "HINT_" .. play.id
    local top = 738 - clippedHeight(HINTS, id, W - 440, 2)
    panel(200, top - 12, W - 200, 750, 0.6)
    drawClipped(HINTS, id, 220, top, W - 440, 2)
  end
end

function screens.play(dt)
  -- Paused or inactive, the level stands still with its world: the shot's
  -- timers, the camera and the moving parts wait, so that a shot goes on
  -- after the pause as it would have gone without it.
  local live = worldStepped
  if live then
    play.t = play.t + dt
    play.time = play.time + dt
    if play.phase == "intro" and play.t > 2 then
      nextShot()
    end
    moveCamera(dt)
    driftThemeSprites(dt)
    animateLevel(dt)
  end
  drawWorld()

  if play.phase == "aim" then
    local sx, sy = slingPoint()
    local bx, by = sx, sy
    if live then bx, by = aim() end
    screenSpace()
    if play.dragging then
      drawLine2D(sx - 14 * play.scale, sy, bx, by, 5, 80, 40, 20, 255)
      drawLine2D(sx + 14 * play.scale, sy, bx, by, 5, 80, 40, 20, 255)
    end
    drawBall(bx, by)
  elseif live and play.phase == "flight" then
    steerFlight(dt)
  elseif live and play.phase == "settle" then
    settle(dt)
  end
  -- A gem that goes after its shot has ended ends the level all the same.
  if live and play.phase == "aim" and play.gems == 0 and play.shot > 1 then
    finishLevel(true)
  end
  drawHud()

  if play.phase == "result" then
    drawResult()
  elseif state.paused then
    drawPause()
  elseif iconButton("ICON_PAUSE", PAUSE_X, PAUSE_Y, "LABEL_PAUSE") then
    pause()
  end
end

-- A level's values reach native methods all through play (launching,
-- animating, events, the HUD): one that a native method refuses refuses the
-- level, as building does.
local playUnprotected = screens.play
function screens.play(dt)
  local played, fault = pcall(playUnprotected, dt)
  if not played then
    refuseLevel(fault)
  end
end

function pause()
  state.paused = true
  play.dragging = false
  setPhysicsEnabled(false)
end

function resume()
  state.paused = false
  setPhysicsEnabled(true)
end

function leaveLevel()
  state.paused = false
  hideAdvertisement()
  setMaxTranslation(2)
  releaseLevelAssets()
  goMenu()
end

function drawPause()
  local W, H = screenWidth, screenHeight
  drawRect(0, 0, 0, 0.4, 0, 0, W, H, false)
  -- Wide enough for the longest label below an icon ("Level speichern").
  panel(W / 2 - 250, 140, W / 2 + 250, 620, 1)
  drawLabel("PAUSED", W / 2, 160, 4, "TOP", "HCENTER")
  if button("RESUME", W / 2, 280) then resume() end
  if button("RETRY", W / 2, 360) then
    resume()
    releaseLevelAssets()
    startLevel(play)
  end
  if button("MENU", W / 2, 440) then leaveLevel() end
  -- The level as it stands now, for editing: a plain text beside the levels.
  if iconButton("ICON_NEWS", W / 2 - 140, 540, "LABEL_SAVE_LEVEL", "BELOW") then
    setEditing(true)
    local saved = "levels/edited_" .. play.id
    local ok, err = pcall(saveLevel, saved)
    setEditing(false)
    printGlobals()
    if ok then
      -- The whole path, for the player to find the file (dataPath ends in "/").
      showPopup(text("EDITOR_SAVED"), dataPath .. saved .. ".lua")
    else
      -- The data folder's own path would fill the box: the name below it says enough.
      local message = tostring(err)
      local at = string.find(message, dataPath, 1, true)
      if at then message = string.sub(message, 1, at - 1) .. string.sub(message, at + #dataPath) end
      showPopup(text("EDITOR_FAILED"), message)
    end
  end
  if iconButton(settings.audioEnabled and "ICON_SOUND" or "ICON_SOUND_OFF", W / 2 + 140, 540, "LABEL_SOUND", "BELOW") then
    settings.audioEnabled = not settings.audioEnabled
    if settings.audioEnabled then res.startAudioOutput() else res.stopAudioOutput() end
  end
end

function finishLevel(cleared)
  -- A shot loaded but not fired is one left.
  if play.phase == "aim" then play.shot = play.shot - 1 end
  play.phase = "result"
  play.flying = nil
  local shotsLeft = #play.shots - play.shot
  if cleared then
    addScore(shotsLeft * GEM_BONUS_PER_SHOT)
  end
  local score = totalScore()
  local stars = 0
  local limits = starTable[play.id]
  if cleared and type(limits) == "table" then
    for i, limit in ipairs(limits) do
      if score >= limit then stars = i end
    end
  end
  -- Only a cleared level sets a best score.
  local best = saved(highscores, play.id, "number")
  play.result = { cleared = cleared, score = score, stars = stars, newBest = cleared and (not best or score > best) }
  if play.result.newBest then
    highscores[play.id] = score
    if not checkDirectory("saves") then createDirectory("saves") end
    saveLuaFile("highscores.lua", "highscores", true)
    postScore(levelBoard(play.id), score)
    postScore(totalBoard(), totalOfBests())
  end
  if stars > (saved(levelStarTable, play.id, "number") or 0) then
    levelStarTable[play.id] = stars
    saveLuaFile("levelStarLimits.lua", "levelStarTable", true)
  end
  saveSettings()

  if cleared and stars == 3 then unlock("threeStars") end
  if cleared and play.id == dailyLevel.id then unlock("daily") end
  resultParams = { level = play.id, score = tostring(score), cleared = cleared and "yes" or "no" }
  logFlurryEventWithParams("Level finished", "resultParams")

  res.stopAudio("level_theme")
  state.music = nil
  playSound(cleared and "win" or "lose", 1, TRACK_JINGLE)
  if cleared then
    local cx = play.cam.x + screenWidth / play.scale / 2
    particles.addParticles("confetti", 60, cx, play.cam.y + 200, 600, 200, 0, true, false)
  else
    showVideoAdvertisement()
  end
  showAdvertisement()
  play.t = 0
end

function drawResult()
  local W, H = screenWidth, screenHeight
  local r = play.result
  drawRect(0, 0, 0, 0.35, 0, 0, W, H, false)
  panel(W / 2 - 300, 120, W / 2 + 300, 640, 1)
  drawLabel(r.cleared and "CLEARED" or "FAILED", W / 2, 150, 3, "TOP", "HCENTER")
  drawStars(r.stars, W / 2, 270)
  drawLabel("SCORE", W / 2, 330, 2, "TOP", "HCENTER")
  drawRaw(r.score, W / 2, 360, 4, "TOP", "HCENTER")
  if r.newBest then
    drawLabel("NEW_BEST", W / 2, 420, 2, "TOP", "HCENTER")
  end
  if button("MENU", W / 2, 490) then leaveLevel() end
  local nextLevel
  for i, level in ipairs(levelList) do
    if r.cleared and level.id == play.id then nextLevel = levelList[i + 1] end
  end
  -- Retry beside Next, or alone in the middle.
  if button("RETRY", nextLevel and W / 2 - 150 or W / 2, 570) then
    hideAdvertisement()
    if not r.cleared then requestAndShowVideo() end
    releaseLevelAssets()
    startLevel(play)
  end
  if nextLevel and button("NEXT", W / 2 + 150, 570) then
    hideAdvertisement()
    releaseLevelAssets()
    startLevel(nextLevel)
  end
end

------------------------------------------------------------------------------
-- Physics callbacks: they run inside the physics step, so they only change
-- strengths, scores and flags; bodies change in removeBlocks.

function hitSound(material)
  if material == "stone" then return "hit_stone" end
  if material == "ice" or material == "gem" then return "hit_ice" end
  return "hit_wood"
end

function playHit(key, volume)
  if play.lastHit and play.time - play.lastHit < HIT_SOUND_GAP then return end
  play.lastHit = play.time
  playSound(key, volume)
end

-- Whether a shot has let a held block go since removeBlocks last ran: it
-- looks for released blocks only then.
local releasing = false

function kivoCollision(kivo, other, impact, damage)
  local k, o = objects.world[kivo], objects.world[other]
  if impact > 0.5 then
    playHit(hitSound(o.material), clamp(impact / 15, 0.2, 1))
  end
  if damage > 0 then
    scoreTable.kivo = scoreTable.kivo + damage * 10
  end
  play.hits = play.hits + 1
  -- Sparks fly off the side of the block that was hit.
  local lx, ly = getLocalPoint(other, k.x, k.y)
  local angle = math.atan2(ly, lx)
  particles.addParticles("sparks", clamp(impact, 2, 10), k.x * PIXELS_PER_UNIT, k.y * PIXELS_PER_UNIT, 10, 10, angle,
                         false, false)
  if not play.puffed and kivo == play.flying then
    play.puffed = true
    addPuffToTrajectory(play.sub, k.x * PIXELS_PER_UNIT, k.y * PIXELS_PER_UNIT)
  end
  if o.holdUntilHit then
    o.release = true
    releasing = true
  end
end

function blockCollision(a, b, impact, damaged)
  if impact < 2 then return end
  local wa, wb = objects.world[a], objects.world[b]
  playHit("hit_soft", clamp(impact / 20, 0.1, 0.8))
  local x = (wa.x + wb.x) / 2 * PIXELS_PER_UNIT
  local y = math.min(wa.y, wb.y) * PIXELS_PER_UNIT
  particles.addParticles("dust", 2, x, y, 20, 10, 0, false, false)
end

local chips = { wood = "woodChips", stone = "stoneChips", ice = "iceShards", gem = "gemPop" }

-- Blocks dropped in the last step, looked at again in the next one: one that
-- was hit hard enough shows its cracks once it falls.
local released, anyReleased = {}, false
-- The interpreter's own, kept here: a global name is looked for in the game
-- table before the interpreter's.
local next = next

-- After every physics step: blocks out of strength or out of the level go,
-- and so do gems knocked off their towers whole; damaged blocks show cracks,
-- held blocks that were hit drop. Only the blocks that may have changed are
-- looked at: the native side names, as the keys of changed, those that met
-- another, were moved or were written since the last step. It runs after
-- every step for every moving block, so it allocates nothing and calls
-- nothing but its iterator unless a block goes, drops or cracks, and reads
-- of a block only what can tell that it does.
function removeBlocks(changed)
  if anyReleased then
    for name in next, released do changed[name] = true end
    released, anyReleased = {}, false
  end
  local world = objects.world
  local dead
  for name in next, changed do
    local w = world[name]
    if w and w.material ~= "kivo" then
      local strength = w.strength
      if (strength and strength <= 0) or w.frozen or (w.target and w.y > w.startY + GEM_DROP) then
        dead = dead or {}
        dead[#dead + 1] = name
      elseif releasing and w.release then
        w.release = nil
        w.holdUntilHit = nil
        setObjectParameter(name, 2, 1)
        setSleeping(name, false)
        released[name], anyReleased = true, true
      elseif strength then
        local below = crackBelow[name]
        if below and strength < below then
          crackBelow[name] = nil
          setSprite(name, blockTable.definitions[w.definition].cracked)
        end
      end
    end
  end
  -- Every block a shot let go met it in the step, so it was named above.
  releasing = false
  if dead then
    table.sort(dead)
    for i = 1, #dead do
      destroyBlock(dead[i])
    end
  end
end

function destroyBlock(name)
  local w = objects.world[name]
  local def = blockTable.definitions[w.definition]
  local x, y = w.x * PIXELS_PER_UNIT, w.y * PIXELS_PER_UNIT
  removeObject(name)
  objects.world[name] = nil
  if w.frozen ~= true then
    particles.addParticles(chips[w.material] or "dust", 8, x, y, def.width and def.width * 10 or 20, 10, 0, false,
                           false)
    playSound(w.target and "gem_pop" or "break", 0.9)
  end
  addScore(def.score or 0)
  if w.target then
    play.gems = play.gems - 1
    unlock("firstGem")
  end
  settings.broken = settings.broken + 1
  if settings.broken == BREAKER_COUNT then unlock("breaker") end
end

------------------------------------------------------------------------------
-- The application's life.

function gamePaused()
  if state.screen == "play" and play.phase ~= "result" and not state.paused then
    pause()
  end
end

function gameResumed()
  if state.music and not res.isAudioPlaying(state.music) then
    local music = state.music
    state.music = nil
    playMusic(music)
  end
end

-- Called as the game ends, just before the settings are saved.
function calculatePlaytime()
  settings.playtime = math.floor(settings.playtime)
end

function handleKeys()
  if keyPressed.KEY_MENU == true then
    goToTaskSwitcherLua()
  end
  if keyPressed.KEY_BACK == true then
    if popup then
      closePopup()
    elseif state.screen == "play" then
      if play.phase == "result" then leaveLevel() elseif state.paused then resume() else pause() end
    elseif state.screen == "news" then
      closeNews()
    elseif state.screen == "menu" then
      confirmQuit()
    elseif state.screen ~= "loading" then
      goMenu()
    end
  end
end

function update(dt)
  state.frames = state.frames + 1
  state.t = state.t + dt
  settings.playtime = settings.playtime + dt
  if not state.started then
    state.started = true
    startGame()
    -- This frame was cleared before the menu chose its sky.
    drawRect(sky.r / 255, sky.g / 255, sky.b / 255, 1, 0, 0, screenWidth, screenHeight, false)
  end
  -- The world stepped before this call; a key below pauses or resumes it
  -- from the next frame on.
  worldStepped = isPhysicsEnabled()
  readInput()
  handleKeys()
  -- A pop-up takes the pointer: what lies under it sees no press.
  local pointer = input.released
  if popup then input.released = false end
  screens[state.screen](dt)
  screenSpace()
  if toast then drawToast(dt) end
  if popup then
    input.released = pointer
    drawPopup()
  end
end
