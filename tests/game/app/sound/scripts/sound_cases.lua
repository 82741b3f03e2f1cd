-- SoundManager cases: each entry is {name, function}; a failing check raises with its text.
-- Time starts at 100 s and frame 1 in every case, with a new manager.
local function check(condition, text)
  if not condition then error(text, 2) end
end
local function near(a, b, text)
  check(math.abs(a - b) < 1e-4, text .. ": " .. tostring(a) .. " is not " .. tostring(b))
end
local function manager() return SoundManager.get_Instance() end
local now = 100
local function later(seconds)
  now = now + seconds
  Test.SetTime(now)
end
local function fresh() now = 100 end

-- A sound of the clip in the group, loaded with the given length and started.
local function started(m, clip, group, priority, seconds, ended)
  local sound = m:Play(clip, group, priority)
  check(sound ~= nil, "a sound of " .. clip)
  Test.Deliver(clip, seconds or 2)
  sound:Play(0, false, ended)
  return sound
end

return {
  {"a full group refuses an equal priority and evicts for a more important one", function()
    fresh()
    local m = manager()
    local endedWith
    local first = started(m, "a", "ui", 128, 2, function(done) endedWith = done end)
    check(Test.SourcePlaying(first), "the first plays")
    later(0.3)
    check(m:Play("b", "ui", 128) == nil, "same priority: refused")
    later(0.3)
    local second = m:Play("b", "ui", 10)
    check(second ~= nil, "a smaller number is more important")
    check(not first:get_IsPlaying(), "the first is evicted")
    Test.Step(0.5)
    near(first:get_CurrentVolume(), 0.5, "it fades over one second")
    check(endedWith == nil, "not ended while fading")
    Test.Step(0.6)
    check(endedWith == false, "the evicted sound ends with false")
    check(Test.Name(first) == "PooledSound", "and goes back to the pool")
  end},
  {"two plays of a clip within 0.2 s: the second is refused", function()
    fresh()
    local m = manager()
    m:SetGroupMaxCount("fx", 10)
    check(m:Play("tick", "fx", 1) ~= nil, "first")
    later(0.1)
    check(m:Play("tick", "fx", 1) == nil, "0.1 s later")
    later(0.15)
    check(m:Play("tick", "fx", 1) ~= nil, "0.25 s after the first")
  end},
  {"a sixth simultaneous instance of one clip is refused", function()
    fresh()
    local m = manager()
    m:SetGroupMaxCount("fx", 10)
    for i = 1, 5 do
      check(m:Play("step", "fx", 1) ~= nil, "instance " .. i)
      later(0.3)
    end
    check(m:Play("step", "fx", 1) == nil, "the sixth")
  end},
  {"a sound played while its clip loads starts when the load completes", function()
    fresh()
    local m = manager()
    local sound = m:Play("slow", "ui", 1)
    check(sound ~= nil, "an instance while loading")
    sound:Play(0, false, nil)
    check(not Test.SourcePlaying(sound), "nothing to play yet")
    check(Test.Loads() == 1, "one load")
    Test.Deliver("slow", 1)
    check(Test.SourcePlaying(sound), "started by the load")
    check(Test.Ends(sound), "its end is scheduled")
    check(Test.Name(sound) == "slow", "named after its clip")
  end},
  {"a failed load refuses later plays until the clip is unloaded", function()
    fresh()
    local m = manager()
    m:SetGroupMaxCount("ui", 5)
    local waiting = m:Play("missing", "ui", 1)
    Test.Deliver("missing", nil)
    later(0.3)
    check(m:Play("missing", "ui", 1) == nil, "no clip: refused")
    waiting:Play(0, false, nil)
    check(waiting:get_IsPlaying(), "the queued one stays attached")
    local clips = Test.ClipCount()
    m:Unload("missing")
    check(Test.ClipCount() == clips - 1, "unloaded")
    later(0.3)
    check(m:Play("missing", "ui", 1) ~= nil, "a fresh entry loads again")
    check(Test.Loads() == 1, "a new load")
  end},
  {"Stop(0) ends at once with false; Stop when not playing does nothing", function()
    fresh()
    local m = manager()
    local calls, endedWith = 0, nil
    local sound = started(m, "chime", "ui", 1, 1.5, function(done) calls = calls + 1 endedWith = done end)
    sound:Stop(0)
    check(calls == 1 and endedWith == false, "ended with false")
    check(not Test.SourcePlaying(sound), "the source stopped")
    sound:Stop(0)
    check(calls == 1, "a second stop does nothing")
  end},
  {"a sound that plays to its end hears true and is recycled", function()
    fresh()
    local m = manager()
    local endedWith
    local sound = started(m, "chime", "ui", 1, 1.5, function(done) endedWith = done end)
    check(Test.Ends(sound), "the end call waits for the clip's length")
    Test.Complete(sound)
    check(endedWith == true, "completed")
    check(Test.PoolCount() == 1, "back in the pool")
  end},
  {"fades: in over the given seconds, out by Stop", function()
    fresh()
    local m = manager()
    local sound = m:Play("pad", "music", 1)
    Test.Deliver("pad", 4)
    sound:Play(2, false, nil)
    near(Test.SourceVolume(sound), 0, "starts silent")
    Test.Step(1)
    near(Test.SourceVolume(sound), 0.5, "half way")
    Test.Step(2)
    near(Test.SourceVolume(sound), 1, "full")
    local endedWith
    sound:Play(0, false, function(done) endedWith = done end)
    sound:Stop(0.5)
    Test.Step(0.25)
    near(Test.SourceVolume(sound), 0.5, "fading out")
    Test.Step(0.3)
    check(endedWith == false, "faded out")
  end},
  {"a looping sound refuses an end function with an error and plays", function()
    fresh()
    local m = manager()
    local sound = m:Play("loop", "music", 1)
    Test.Deliver("loop", 1)
    sound:Play(0, true, function() end)
    check(sound:get_IsPlaying() and Test.SourcePlaying(sound), "it plays")
    check(not Test.Ends(sound), "no end is scheduled")
    sound:Stop(0)
  end},
  {"group muting: later sounds only, or every sound at once", function()
    fresh()
    local m = manager()
    m:SetGroupMaxCount("ui", 5)
    local first = started(m, "a", "ui", 1, 2)
    m:SetGroupMuted("ui", true, false)
    check(m:IsGroupMuted("ui"), "muted")
    near(Test.SourceVolume(first), 1, "a current sound keeps playing")
    later(0.3)
    local second = started(m, "b", "ui", 1, 2)
    near(Test.SourceVolume(second), 0, "a later one is muted")
    m:SetGroupMuted("ui", true, true)
    near(Test.SourceVolume(first), 0, "apply now: silent at once")
    check(first:get_Muted(), "it takes the flag")
  end},
  {"pool upkeep: capacity 0 is ignored, 12 idle objects become 10", function()
    fresh()
    local m = manager()
    m:set_PoolCapacity(0)
    check(m:get_PoolCapacity() == 10, "unchanged")
    m:SetGroupMaxCount("fx", 20)
    local sounds = {}
    for i = 1, 12 do
      sounds[i] = m:Play("clip" .. i, "fx", 1)
      check(sounds[i] ~= nil, "sound " .. i)
    end
    for i = 1, 12 do m:Recycle(sounds[i]) end
    check(Test.PoolCount() == 12, "twelve idle")
    local pending = Test.PendingCalls()
    Test.SetFrame(61)
    Test.Maintain()
    check(Test.PendingCalls() == pending, "maintenance runs on frames that are multiples of 60")
    Test.SetFrame(120)
    Test.Maintain()
    check(Test.PendingCalls() == pending + 2, "the first two idle objects are destroyed")
  end},
  {"maintenance forgets one idle clip entry per pass after 10 s", function()
    fresh()
    local m = manager()
    local sound = started(m, "once", "ui", 1, 1)
    Test.Complete(sound)
    local clips = Test.ClipCount()
    later(5)
    Test.SetFrame(60)
    Test.Maintain()
    check(Test.ClipCount() == clips, "5 s idle: kept")
    later(6)
    Test.Maintain()
    check(Test.ClipCount() == clips - 1, "11 s idle: removed")
  end},
}
