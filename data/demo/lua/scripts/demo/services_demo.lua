-- The services demo: the client configuration read by the game's XML reader (with the arena's
-- markers placed and numbered from it), a team voice room joined on the platform's voice kit
-- (its result arrives a few updates later), and a screenshot of frame 200 written as a JPG
-- file to the capture folder.
local Ticker = require "demo.ticker"

local M = {}

local kCaptureFrame = 200
local kCaptureName = "demo_shot"
local kTeamRoom = "demo-team"

-- Pooled effects: five spawns at effect level 10 at the start, five at level 4 two seconds later
-- (frames counted from the start), each played for the prefab's own lifetime (a second). The
-- spark is a prefab whose script logs as each copy starts; its level switch counts it in
-- budget category 1, whose limit at the high tier is cut to 3 here: the fourth and fifth
-- copies show only what level 0 shows. At level 4 nothing is counted.
local kEffect = "models/demo_spark"
-- A prefab of the built-in resources that carries a script: copied once at the start.
local kProbe = "prefabs/DemoProbe"
local kEffectSpawns = 5
local kHighTierSparkLimit = 3
local kEffectLevels = {[0] = 10, [60] = 4}
local kEffectReports = {[20] = 10, [61] = 4}
local sinceStart = -1

local hosted = false
local captured = false
local voice = false
local effects = {}

-- The voice library's credential mask (0x5A), applied byte by byte (Lua 5.1 has no bit operators).
local kVoiceMask = 0x5A
local function scrambleVoiceText(text)
  local out = {}
  for i = 1, #text do
    local a, b, x, bit = string.byte(text, i), kVoiceMask, 0, 1
    for _ = 1, 8 do
      if a % 2 ~= b % 2 then x = x + bit end
      a, b, bit = math.floor(a / 2), math.floor(b / 2), bit * 2
    end
    out[i] = string.char(x)
  end
  return table.concat(out)
end

local function spawnEffects(level)
  EffectPoolManager.set_effectLevel(level)
  local manager = EffectPoolManager.get_Instance()
  -- Stopped instances go back to the pool and come out again: the list holds this round's.
  effects = {}
  local spawned = 0
  for _ = 1, kEffectSpawns do
    local effect = manager:Spawn(kEffect, 0)
    if effect ~= nil then
      effect:Play(-1)
      spawned = spawned + 1
      effects[#effects + 1] = effect
    end
  end
  printlog(string.format("services demo: effects level %d, tier %d, spawned %d", level,
    EffectPoolManager.get_budgetTier(), spawned))
end

local function reportEffects(level)
  local playing = 0
  for _, effect in ipairs(effects) do
    if effect:get_playing() then
      playing = playing + 1
    end
  end
  local row = EffectPoolManager.get_budgetTier()
  -- Tier -1 counts nothing and has no row of its own.
  local count, limit = 0, 0
  if row >= 0 then
    count, limit = EffectPoolManager.GetBudgetCount(row, 0), EffectPoolManager.GetBudgetLimit(row, 0)
  end
  printlog(string.format("services demo: effects level %d playing %d, budget row %d category 1: %d of %d", level,
    playing, row, count, limit))
end

function M.Start()
  -- A host without the game library's members (a bare GameMain in tests) answers with an error.
  local ok, value = pcall(GameLib.GetConfigValue)
  if not ok then
    printlog("services demo: no client configuration in this host")
    return
  end
  hosted = true
  printlog("services demo: client config value " .. tostring(value))
  if SceneMarkers ~= nil then
    local names, err = SceneMarkers.LoadArena()
    printlog("services demo: arena markers " .. tostring(names or err))
  end
  if EffectPoolManager ~= nil then
    EffectPoolManager.SetBudgetLimit(1, 0, kHighTierSparkLimit)
    spawnEffects(kEffectLevels[0])
    sinceStart = 0
  end
  local probe = Resources.Load(kProbe)
  if probe ~= nil then
    local copy = Object.Instantiate(probe)
    printlog("services demo: prefab " .. kProbe .. " copied as " .. tostring(copy and copy:get_name()))
  else
    printlog("services demo: no prefab " .. kProbe)
  end
  if VoiceLib == nil then
    printlog("services demo: no voice library in this host")
    return
  end
  -- Through the scripts' voice library: the credentials travel scrambled with its mask.
  VoiceLib.SetJoinHandler(function(code, room, member)
    printlog(string.format("services demo: voice join %d %s member %d", code, room, member))
  end)
  local init = VoiceLib.Init("demo-player", scrambleVoiceText("demo-app"), scrambleVoiceText(""))
  local join = VoiceLib.JoinTeamRoom(kTeamRoom)
  printlog(string.format("services demo: voice init %d, join %s %d", init, kTeamRoom, join))
  voice = true
end

function M.Update(dt)
  if not hosted then
    return
  end
  if EffectPoolManager ~= nil and sinceStart >= 0 then
    sinceStart = sinceStart + 1
    local frame = sinceStart
    if kEffectLevels[frame] ~= nil and frame > 0 then
      spawnEffects(kEffectLevels[frame])
    end
    if kEffectReports[frame] ~= nil then
      reportEffects(kEffectReports[frame])
    end
  end
  if voice then
    VoiceLib.Poll()
  end
  if not captured and Ticker.frames >= kCaptureFrame then
    captured = true
    GameLib.CaptureScreenToFile(kCaptureName, function(ok, path)
      printlog(string.format("services demo: capture %s %s", tostring(ok), tostring(path)))
    end)
  end
end

return M
