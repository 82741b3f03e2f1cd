-- The World level's sound demo: GameLib.PlaySound plays the "models/chime" bundle in the group
-- "ui", which lets one sound play at a time. Each chime that plays to its end starts the next
-- (a chime every 1.5 s, its length); once, 1 s after the start, an alert chime of a more
-- important priority arrives while the first plays: that one fades out over a second and ends
-- with false, the alert plays to its end and the chimes go on.
local M = {}

local clipName = "models/chime"
local group = "ui"
local usual = 128 -- the engine's default audio priority; a smaller number is more important
local alertPriority = 0
local alertAt = 1.0 -- seconds after the start, while the first chime plays
local volume = 0.25

local played = 0
-- The chime's clip, loaded and kept before the first play: a load still in flight would start
-- the first chime on whatever frame the loader delivers, and the runs would mix it differently.
local preloaded = nil

local function play(priority, label)
  local sound = GameLib.PlaySound(clipName, group, priority)
  if sound == nil then
    printlog("sound demo: " .. label .. " refused")
    return
  end
  played = played + 1
  sound:set_Volume(volume)
  sound:Play(0, false, function(completed)
    printlog("sound demo: chime ended " .. tostring(completed))
    if completed then
      -- Started from a timer, not from inside the sound's own end.
      GameLib.AddTimer(0, false, function() play(usual, "chime") end)
    end
  end)
  printlog(string.format("sound demo: %s %d at %.2f s", label, played, Time.get_time()))
end

function M.Start()
  preloaded = GameLib.LoadAssetNow(clipName, false)
  GameLib.SetSoundGroupMaxCount(group, 1)
  play(usual, "chime")
  GameLib.AddTimer(alertAt, false, function() play(alertPriority, "alert") end)
  printlog("sound demo: started")
end

return M
