-- Timer, time, sleep-request, protocol and capture members.
run_cases({
  {"timer ids grow by one across all sets", function()
    local o = Test.NewObject("timed", true)
    local f = function() end
    local a = GameLib.AddTimer(10, false, f)
    local b = GameLib.AddLateTimer(10, false, f)
    local c = GameLib.AddObjectTimer(o, 10, false, f)
    local d = GameLib.AddTimer(10, true, f, 1)
    expect_eq(b, a + 1, "late")
    expect_eq(c, a + 2, "object")
    expect_eq(d, a + 3, "again")
    for _, id in ipairs({a, b, d}) do GameLib.CancelTimer(id) end
    GameLib.CancelObjectTimer(o, c)
  end},
  {"due timers call with their argument", function()
    local seen = {}
    local o = Test.NewObject("timed", true)
    GameLib.AddTimer(0.05, false, function(arg) seen[#seen + 1] = "frame:" .. tostring(arg) end, "A")
    GameLib.AddLateTimer(0.05, false, function(arg) seen[#seen + 1] = "late:" .. tostring(arg) end)
    GameLib.AddObjectTimer(o, 0.05, false, function(arg) seen[#seen + 1] = "object:" .. tostring(arg) end, nil)
    Test.Frames(3, 0.05)
    table.sort(seen)
    expect_eq(table.concat(seen, " "), "frame:A late:nil object:nil", "calls")
  end},
  {"cancel and reset reach the late set", function()
    local count = 0
    local id = GameLib.AddLateTimer(0.1, true, function() count = count + 1 end)
    GameLib.CancelTimer(id)
    Test.Frames(5, 0.1)
    expect_eq(count, 0, "cancelled in the late set")
    local hits = 0
    local r = GameLib.AddLateTimer(0.3, false, function() hits = hits + 1 end)
    Test.Frames(2, 0.1)
    GameLib.ResetTimer(r)
    Test.Frames(2, 0.1)
    expect_eq(hits, 0, "re-armed from now")
    Test.Frames(3, 0.1)
    expect_eq(hits, 1, "fired after the new interval")
  end},
  {"object timers: cancel, reset and errors", function()
    local o = Test.NewObject("ot", true)
    local hits = 0
    local id = GameLib.AddObjectTimer(o, 0.1, true, function() hits = hits + 1 end)
    Test.Frames(3, 0.1)
    expect(hits >= 2, "repeats: " .. hits)
    GameLib.CancelObjectTimer(o, id)
    local before = hits
    Test.Frames(3, 0.1)
    expect_eq(hits, before, "cancelled")
    GameLib.ResetObjectTimer(o, 12345)
    local plain = Test.NewObject("Plain Name", false)
    expect_error(function() GameLib.AddObjectTimer(plain, 1, false, function() end) end, "Plain Name", "no agent")
    expect_error(function() GameLib.AddObjectTimer({}, 1, false, function() end) end, "no object for userdata", "not userdata")
    expect_error(function() GameLib.CancelObjectTimer(plain, 1) end, "not a live object", "cancel without agent")
  end},
  {"a nil callback is a Lua error, not a crash", function()
    local count = GameLib.GetScheduledTimerCount()
    expect_error(function() GameLib.AddTimer(1, false, nil) end, "Lua function", "frame set")
    expect_error(function() GameLib.AddLateTimer(1, false) end, "Lua function", "late set")
    local o = Test.NewObject("nc", true)
    expect_error(function() GameLib.AddObjectTimer(o, 1, false, nil, 5) end, "Lua function", "object set")
    expect_eq(GameLib.GetScheduledTimerCount(), count, "nothing scheduled")
  end},
  {"timer report", function()
    local id = GameLib.AddTimer(50, false, function() end)
    expect(type(GameLib.GetTimerReport()) == "string", "a text")
    GameLib.CancelTimer(id)
  end},
  {"GetStampPair", function()
    Test.SetClock(1000000)
    each({
      {-1000001, 4294967295},
      {0, 1000000},
      {-1000000, 0},
      {2147483647, 2147483647},        -- clamped at the top
      {-5000000000, 2147483648},       -- clamped at the bottom: -2^31 read unsigned
      {0 / 0, 0},
    }, function(row)
      local a, b = GameLib.GetStampPair(row[1])
      expect_eq(a, row[2], "first of " .. tostring(row[1]))
      expect(b >= 0 and b <= 65535, "second in 16 bits")
    end)
    Test.SetClock(946684800000 + 70000)
    local _, b = GameLib.GetStampPair(0)
    expect_eq(b, 70000 % 65536, "low 16 bits since the second reference")
    Test.SetClock(nil)
  end},
  {"server clock offset and time-zone bias", function()
    Test.SetClock(5000)
    expect_eq(GameLib.SetServerClockOffset(12000), 7000, "offset")
    expect_eq(Test.Get("clockOffsetMs"), 7000, "stored")
    Test.SetClock(nil)
    GameLib.SetTimeZoneBias(-480)
    local _, _, _, bias = Test.ClockOffset()
    expect_eq(bias, -480, "bias")
  end},
  {"GetLocalDateTime", function()
    each({
      {"CST-8", 0, {1970, 1, 1, 4, 8, 0, 0}},
      {"UTC0", 0, {1970, 1, 1, 4, 0, 0, 0}},
      {"EST5", 0, {1969, 12, 31, 3, 19, 0, 0}},
      {"UTC0", 951782400, {2000, 2, 29, 2, 0, 0, 0}},
      {"CST-8", 1.9, {1970, 1, 1, 4, 8, 0, 1}},
    }, function(row)
      Test.Set("tz", row[1])
      local got = {GameLib.GetLocalDateTime(row[2])}
      expect_eq(table.concat(got, ","), table.concat(row[3], ","), row[1])
    end)
    local now = {GameLib.GetLocalDateTime()}
    expect_eq(#now, 7, "now has 7 values")
    expect_error(function() GameLib.GetLocalDateTime(1e300) end, "out of range", "huge")
  end},
  {"sleep requests", function()
    local a = GameLib.AddSleepRequest()
    local b = GameLib.AddSleepRequest()
    expect(a ~= b, "distinct ids")
    GameLib.SetSleepRequest(a, 2, -1)
    GameLib.RemoveSleepRequest(a)
    GameLib.RemoveSleepRequest(b)
  end},
  {"GetProtocolPayload", function()
    local p = Test.Protocol(500, "\1\2\3")
    local payload = GameLib.GetProtocolPayload(p)
    expect(payload ~= nil, "payload")
    expect_error(function() GameLib.GetProtocolPayload(Test.NewObject("x")) end, "not a protocol", "wrong class")
    expect_error(function() GameLib.GetProtocolPayload(3) end, "not a live object", "not userdata")
  end},
  {"CaptureScreenToFile", function()
    expect_error(function() GameLib.CaptureScreenToFile("shot", 5) end, "argument 2", "number callback")
    local result
    local cb = function(ok, path) result = {ok, path} end
    local returned = GameLib.CaptureScreenToFile("shot", cb)
    expect_eq(returned, cb, "returns the callback")
    expect(result ~= nil, "called back once")
    expect_eq(result[1], false, "no capture component installed")
    expect(string.find(result[2], "shot.png", 1, true) ~= nil, "path from the name")
  end},
})
