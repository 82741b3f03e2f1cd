-- Clock, cooldown and system members; vector maths and the ground probe.
local function v(x, y, z) return {x = x, y = y, z = z} end

run_cases({
  {"server time and wall clock", function()
    Test.SetClock(1700000000500)
    local offset = Test.ClockOffset()
    expect_eq(GameLib.GetServerTime(), math.floor(1700000000 + offset), "offset plus UTC seconds")
    expect_eq(GameLib.GetTimeMillis(), 1700000000500, "milliseconds")
    Test.SetClock(nil)
    local ms = GameLib.GetTimeMillis()
    expect(ms > 1.6e12, "real clock")
    expect_eq(type(GameLib.GetTickCount()), "number", "tick count")
  end},
  {"movement report switches", function()
    each({{257, 1}, {255, 255}, {-1, 255}, {2, 2}}, function(row)
      GameLib.SetMoveReportFlag(row[1])
      expect_eq(Test.Get("moveFlag"), row[2], "flag of " .. row[1])
    end)
    Test.SetMoveTimer(0.4)
    GameLib.ResetMoveReportTimer()
    expect_eq(Test.Get("moveTimer"), 0, "timer")
  end},
  {"cooldowns", function()
    local r, t = GameLib.GetCooldown(4242)
    expect_eq(r, 0, "unset remaining")
    expect_eq(t, 0, "unset total")
    each({
      {{7, 5000, 3000}, 3, 3},
      {{7, -10, 3000}, 0, 3},
      {{8, 1250, 2000}, 1.25, 2},
    }, function(row)
      GameLib.SetCooldown(unpack(row[1]))
      local rem, tot = GameLib.GetCooldown(row[1][1])
      expect_near(rem, row[2], 1e-6, "remaining")
      expect_near(tot, row[3], 1e-6, "total")
    end)
    GameLib.StartCooldown(7, 1500)
    r, t = GameLib.GetCooldown(7)
    expect_eq(r, 1.5, "start remaining")
    expect_eq(t, 1.5, "start total")
    Test.Frames(5, 0.1)
    r = GameLib.GetCooldown(7)
    expect_near(r, 1.0, 1e-4, "ticked down")
    Test.Frames(20, 0.1)
    r = GameLib.GetCooldown(7)
    expect_eq(r, 0, "clamped at 0")
  end},
  {"memory, disk and collection", function()
    GameLib.CollectGarbage()
    expect(GameLib.GetManagedMemory() > 0, "managed memory")
    expect(GameLib.GetFreeDiskSpace() >= 0, "free disk")
    expect(GameLib.GetFreeDiskSpace("ignored") >= 0, "argument ignored")
  end},
  {"NewGuid", function()
    local seen = {}
    for i = 1, 20 do
      local g = GameLib.NewGuid()
      expect_eq(#g, 36, "length")
      expect(string.find(g, "^%x%x%x%x%x%x%x%x%-%x%x%x%x%-%x%x%x%x%-%x%x%x%x%-%x%x%x%x%x%x%x%x%x%x%x%x$") ~= nil,
             "form " .. g)
      expect_eq(g, string.lower(g), "lower case")
      for _, p in ipairs({9, 14, 19, 24}) do expect_eq(string.sub(g, p, p), "-", "hyphen at " .. p) end
      expect(not seen[g], "unique")
      seen[g] = true
    end
  end},
  {"MakeDeviceNumber", function()
    for i = 1, 20 do
      local n = GameLib.MakeDeviceNumber()
      expect(n >= 0 and n <= 2147483647 and n == math.floor(n), "non-negative integer " .. n)
    end
  end},
  {"distances, lerp and angle", function()
    expect_eq(GameLib.DistanceXZ(v(0, 5, 0), v(3, -7, 4)), 5, "xz")
    expect_eq(GameLib.Distance(v(0, 0, 0), v(2, 3, 6)), 7, "3d")
    expect_eq(GameLib.Distance({}, {x = 3, z = 4}), 5, "missing fields read as 0")
    each({
      {2, v(10, 20, 30)}, {-1, v(0, 0, 0)}, {0.5, v(5, 10, 15)},
    }, function(row)
      local r = GameLib.LerpVector(v(0, 0, 0), v(10, 20, 30), row[1])
      expect_near(r.x, row[2].x, 1e-5, "x")
      expect_near(r.y, row[2].y, 1e-5, "y")
      expect_near(r.z, row[2].z, 1e-5, "z")
    end)
    expect_near(GameLib.Angle(v(1, 0, 0), v(0, 0, 1)), 90, 1e-4, "right angle")
    expect_near(GameLib.Angle(v(1, 0, 0), v(-1, 0, 0)), 180, 1e-4, "opposite")
    expect_eq(GameLib.Angle(v(0, 0, 0), v(1, 0, 0)), 90, "zero vector")
    expect_eq(GameLib.Angle(v(1, 0, 0), {}), 90, "missing fields: zero vector")
    -- No argument check of their own: what cannot be indexed raises Lua's indexing error.
    each({
      {function() return GameLib.Distance(5, v(0, 0, 0)) end, "attempt to index a number value"},
      {function() return GameLib.DistanceXZ(v(0, 0, 0), true) end, "attempt to index a boolean value"},
      {function() return GameLib.LerpVector(v(0, 0, 0), nil, 0.5) end, "attempt to index a nil value"},
      {function() return GameLib.Angle(v(1, 0, 0)) end, "attempt to index a nil value"},
    }, function(row)
      expect_error(row[1], row[2], row[2])
      local ok, err = pcall(row[1])
      expect(not string.find(tostring(err), "position table", 1, true), "no position-table check: " .. tostring(err))
    end)
    expect_eq(GameLib.Distance("text", v(3, 0, 4)), 5, "an indexable string reads as zeros")
  end},
  {"ground probe", function()
    GameLib.SetGroundLayerMask(0x300)
    expect_eq(GameLib.GetGroundLayerMask(), 0x300, "mask")
    expect_eq(GameLib.GetGroundHeight(v(0, -60, 0)), 0, "below the probe")
    expect_eq(GameLib.GetGroundHeight({}), 0, "no ground yet")
    expect_error(function() GameLib.GetGroundHeight(3) end, "argument 1", "not a table")
    for i = 1, 3 do
      local a = {v(0, 0, 0), v(1, 0, 1), v(0, 0, 0)}
      a[i] = "x"
      expect_error(function() GameLib.IsArcWalkable(a[1], a[2], a[3]) end, "argument " .. i, "arc " .. i)
    end
    expect_eq(GameLib.IsArcWalkable(v(5, 0, 0), v(0, 0, 5), v(0, 0, 0)), true, "no walk map: walkable")
    local ok, x, z = GameLib.WalkLine(v(2, 0, 3), v(2, 0, 3))
    expect_eq(ok, true, "from = to")
    expect_eq(x, 2, "x of from")
    expect_eq(z, 3, "z of from")
    ok, x, z = GameLib.WalkLine(v(0, 0, 0), v(10, 0, 0))
    expect_eq(ok, true, "straight")
    expect_near(x, 9.5, 1e-5, "last step before to")
    expect_error(function() GameLib.WalkLine(v(0, 0, 0)) end, "argument 2", "walk to")
  end},
})
