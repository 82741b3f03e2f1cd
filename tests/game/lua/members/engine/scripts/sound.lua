-- Sound members over the game's SoundManager: a played sound comes back as its bound class,
-- the mute reaches the group's current sounds unless told to only record it, the limit
-- refuses a further sound of equal priority, and each argument check has its own message.
local function muted(sound) return sound:get_Muted() end
-- A clip of its own per play: the manager spaces plays of one clip 0.2 s apart.
local clips = 0
local function clip()
  clips = clips + 1
  return "members_clip" .. clips
end

run_cases({
  {"a played sound is a bound SoundInstance of its group", function()
    local sound = GameLib.PlaySound(clip(), "members_ui", 3.9)
    expect(sound ~= nil, "a sound")
    expect_eq(sound:get_Group(), "members_ui", "its group")
    expect(not muted(sound), "not muted")
  end},
  {"two arguments mute the group's current sounds; false as the third only records it", function()
    local now = GameLib.PlaySound(clip(), "members_now", 1)
    GameLib.SetSoundGroupMuted("members_now", true)
    expect(GameLib.IsSoundGroupMuted("members_now"), "the group is muted")
    expect(muted(now), "the current sound with it")
    local later = GameLib.PlaySound(clip(), "members_later", 1)
    GameLib.SetSoundGroupMuted("members_later", true, false)
    expect(GameLib.IsSoundGroupMuted("members_later"), "recorded")
    expect(not muted(later), "the current sound keeps playing")
    expect(muted(GameLib.PlaySound(clip(), "members_later", 1)), "the next sound starts muted")
    GameLib.SetSoundGroupMuted("members_now", false)
    expect(not GameLib.IsSoundGroupMuted("members_now"), "unmuted")
    expect(not muted(now), "and the sound too")
  end},
  {"a group of one refuses a second sound of equal priority", function()
    GameLib.SetSoundGroupMaxCount("members_one", 1.7)
    local first = GameLib.PlaySound(clip(), "members_one", 5)
    expect(first ~= nil, "the first sound")
    first:set_IsPlaying(true)
    expect(GameLib.PlaySound(clip(), "members_one", 5) == nil, "the second is refused")
  end},
  {"argument checks, one message each", function()
    local rows = {
      {function() GameLib.PlaySound(1, "g", 1) end, "clip name must be a string"},
      {function() GameLib.PlaySound("c", nil, 1) end, "group name must be a string"},
      {function() GameLib.PlaySound("c", "g", "1") end, "priority must be a number"},
      {function() GameLib.IsSoundGroupMuted({}) end, "IsSoundGroupMuted: the group name"},
      {function() GameLib.SetSoundGroupMuted(nil, true) end, "SetSoundGroupMuted: the group name"},
      {function() GameLib.SetSoundGroupMuted("g", 1) end, "muted flag must be a boolean"},
      {function() GameLib.SetSoundGroupMaxCount(false, 1) end, "SetSoundGroupMaxCount: the group name"},
      {function() GameLib.SetSoundGroupMaxCount("g", "2") end, "count must be a number"},
    }
    for i, row in ipairs(rows) do
      expect_error(row[1], row[2], "row " .. i)
    end
  end},
})
