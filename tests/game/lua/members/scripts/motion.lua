-- Motion, behaviour and scene members: checks in order, one status per motion (1 on
-- arrival, 0 when stopped or replaced, none when the object goes away).
local function pos(x, y, z) return {x = x, y = y, z = z} end

local function recorder()
  local calls = {}
  return calls, function(status) calls[#calls + 1] = status end
end

run_cases({
  {"argument checks raise their own message and start nothing", function()
    local o = Test.NewObject("mover", true)
    each({
      {"MoveTo", {1, pos(1, 0, 0), 1}, "argument 1"},
      {"MoveTo", {o, 5, 1}, "argument 2"},
      {"MoveTo", {o, pos(1, 0, 0), "fast"}, "argument 3"},
      {"MoveTo", {o, pos(1, 0, 0), 1, 7}, "argument 4"},
      {"MoveToWithFlag", {o, pos(1, 0, 0), 1, 1}, "argument 4"},
      {"MoveToWithFlag", {o, pos(1, 0, 0), 1, true, {}}, "argument 5"},
      {"MoveTimed", {o, pos(1, 0, 0), nil}, "argument 3"},
      {"StartTurn", {o, 90, nil}, "argument 3"},
      {"StartOrbit", {o, pos(0, 0, 0), 3}, "argument 3"},
      {"SetOrbitSpeed", {o, "x"}, "argument 2"},
      {"RetargetTimedMove", {o}, "argument 2"},
      {"StopMotion", {o, nil}, "argument 2"},
    }, function(row)
      expect_error(function() GameLib[row[1]](unpack(row[2], 1, 5)) end, row[3], row[1])
    end)
    local _, _, running = Test.AgentInfo(o)
    expect_eq(running, 0, "nothing started")
  end},
  {"object errors", function()
    local plain = Test.NewObject("no agent", false)
    expect_error(function() GameLib.MoveTo(plain, pos(1, 0, 0), 1) end, "not a live object", "no agent")
    local gone = Test.NewObject("gone", true)
    GameLib.ReleaseHandle(gone)
    expect_error(function() GameLib.MoveTo(gone, pos(1, 0, 0), 1) end, "not a live object", "released")
    local ok, err = pcall(GameLib.StopMotion, gone, 0)
    expect(not ok and string.find(err, "stack traceback", 1, true) ~= nil, "the object error carries a traceback")
  end},
  {"a move arrives once with 1", function()
    local o = Test.NewObject("m", true)
    local calls, cb = recorder()
    GameLib.MoveTo(o, pos(3, 0, 4), 10, cb)
    Test.Frames(10, 0.1)
    local x, y, z = Test.Position(o)
    expect_near(x, 3, 1e-4, "x")
    expect_near(z, 4, 1e-4, "z")
    expect_eq(#calls, 1, "one call")
    expect_eq(calls[1], 1, "completed")
  end},
  {"each straight move kind runs and arrives", function()
    each({
      {"MoveTo", {pos(2, 0, 0), 4}},
      {"MoveOnGround", {pos(2, 0, 0), 4}},
      {"MoveTimed", {pos(2, 0, 0), 0.5}},
    }, function(row)
      local o = Test.NewObject("k", true)
      local calls, cb = recorder()
      local a = row[2]
      GameLib[row[1]](o, a[1], a[2], cb)
      Test.Frames(12, 0.1)
      expect_near((Test.Position(o)), 2, 1e-4, "arrived")
      expect_eq(table.concat(calls, ","), "1", "status")
    end)
  end},
  {"a walk stops on the ground where its last step leaves it", function()
    local o = Test.NewObject("w", true)
    local calls, cb = recorder()
    GameLib.MoveToWithFlag(o, pos(2, 0, 0), 4, true, cb)
    Test.Frames(12, 0.1)
    local x = Test.Position(o)
    expect(x > 1.5 and x <= 2, "within one step of the target: " .. x)
    expect_eq(table.concat(calls, ","), "1", "status")
  end},
  {"a second motion of a kind replaces the first with 0", function()
    local o = Test.NewObject("r", true)
    local first, cb1 = recorder()
    local second, cb2 = recorder()
    GameLib.MoveTo(o, pos(100, 0, 0), 1, cb1)
    GameLib.MoveTo(o, pos(0.1, 0, 0), 1, cb2)
    expect_eq(table.concat(first, ","), "0", "first hears 0 at once")
    Test.Frames(5, 0.1)
    expect_eq(table.concat(first, ","), "0", "first only once")
    expect_eq(table.concat(second, ","), "1", "second arrives")
  end},
  {"three arguments start without a callback", function()
    local o = Test.NewObject("n", true)
    GameLib.MoveTo(o, pos(0.1, 0, 0), 1)
    local _, _, running = Test.AgentInfo(o)
    expect_eq(running, 1, "kind 0 runs")
  end},
  {"StopMotion and RetargetTimedMove", function()
    local o = Test.NewObject("s", true)
    expect_eq(GameLib.RetargetTimedMove(o, pos(1, 0, 1)), 1, "no timed move")
    local calls, cb = recorder()
    GameLib.MoveTimed(o, pos(10, 0, 0), 1, cb)
    Test.Frames(5, 0.1)
    expect_eq(GameLib.RetargetTimedMove(o, pos(0, 0, 10)), 0, "retargeted")
    Test.Frames(6, 0.1)
    local x, _, z = Test.Position(o)
    expect_near(z, 10, 1e-3, "new target reached in the remaining time")
    expect_eq(table.concat(calls, ","), "1", "completed once")
    local stopped, cb2 = recorder()
    GameLib.StartTurn(o, 720, false, cb2)
    GameLib.StopMotion(o, 5)
    GameLib.StopMotion(o, 5)
    GameLib.StopMotion(o, 99)
    expect_eq(table.concat(stopped, ","), "0", "stopped with 0 once")
  end},
  {"turn and orbit", function()
    local o = Test.NewObject("t", true)
    local calls, cb = recorder()
    GameLib.MoveFlat(o, pos(1, 0, 0), 90, cb)
    Test.Frames(12, 0.1)
    expect_near((Test.AgentInfo(o)), 1, 1e-3, "turned to face +x")
    expect_eq(table.concat(calls, ","), "1", "turn completes")
    Test.SetPosition(o, 1, 0, 0)
    local orbit, cb2 = recorder()
    GameLib.StartOrbit(o, pos(0, 0, 1), pos(0, 0, 0), 0.5, cb2)
    Test.Frames(6, 0.1)
    local x, _, z = Test.Position(o)
    expect_near(x * x + z * z, 1, 1e-3, "on the circle")
    expect(z > 0.1 and z < 0.9, "on its way towards +z: " .. z)
    GameLib.SetOrbitSpeed(o, 0)
    Test.Frames(3, 0.1)
    local x2, _, z2 = Test.Position(o)
    expect_near(z2, z, 1e-3, "speed 0 holds")
    expect_near(x2, x, 1e-3, "speed 0 holds x")
    GameLib.StopMotion(o, 6)
    expect_eq(table.concat(orbit, ","), "0", "orbit stopped")
  end},
  {"destroying the object releases the callback without a call", function()
    local o = Test.NewObject("d", true)
    local calls, cb = recorder()
    GameLib.MoveTo(o, pos(50, 0, 0), 1, cb)
    Test.Destroy(o)
    Test.Frames(3, 0.1)
    expect_eq(#calls, 0, "no call")
  end},
  {"AttachLuaBehaviour", function()
    local o = Test.NewObject("b", false)
    local t = {}
    GameLib.AttachLuaBehaviour(t, o, true)
    GameLib.AttachLuaBehaviour(t, o, false, 1)
    local list = Test.Behaviours(o)
    expect_eq(#list, 2, "two behaviours")
    expect_eq(list[1].table, t, "table")
    expect_eq(list[1].first, true, "first flag")
    expect_eq(list[1].second, false, "second flag absent")
    expect_eq(list[2].second, true, "second flag from a number")
    expect_error(function() GameLib.AttachLuaBehaviour({}, 5, true) end, "not a live object", "object")
  end},
  {"SnapToGround and watch regions", function()
    local o = Test.NewObject("g", true)
    expect_error(function() GameLib.SnapToGround(5, pos(0, 0, 0)) end, "argument 1", "userdata")
    expect_error(function() GameLib.SnapToGround(o, 5) end, "argument 2", "table")
    GameLib.SnapToGround(o, pos(3, 17, 4))
    local x, y, z = Test.Position(o)
    expect_eq(x, 3, "x")
    expect_eq(y, 0, "no ground cast yet: 0")
    expect_eq(z, 4, "z")
    local _, regions = Test.AgentInfo(o)
    expect_eq(regions, -1, "no list before use")
    GameLib.AddWatchRegion(o, 1, 0, 0, 10, 10)
    GameLib.AddWatchRegion(o, 2, 5, 5, 1, 1)
    _, regions = Test.AgentInfo(o)
    expect_eq(regions, 2, "two regions")
    GameLib.ClearWatchRegions(o)
    _, regions = Test.AgentInfo(o)
    expect_eq(regions, -1, "list dropped")
  end},
  {"EntityLib: nameplates, the sync offset, the update flag and the camera", function()
    local o = Test.NewObject("p", true)
    EntityLib.SetNameplate(o, "Guard", "Lv 3", 3, 0, pos(0, 2, 0), false, false)
    EntityLib.ResetMoveSyncOffset()
    expect_eq(EntityLib.UpdateDataReady(), false, "no update data in the test's folders")
    local r, yaw, pitch = EntityLib.CameraGetSpherical()
    expect(r > 0, "the camera's distance")
    expect_error(function() EntityLib.CameraSetSpherical("far", 0, 0) end, "argument 1", "number")
    expect_error(function() EntityLib.SetNameplate(5) end, "argument 1", "object")
    -- The view camera: none at start, set to an object and read back, cleared by nil.
    expect_eq(EntityLib.CameraGetViewCamera(), nil, "no view camera at start")
    local camera = Test.NewObject("view", true)
    EntityLib.CameraSetViewCamera(camera)
    expect(GameLib.IsSameObject(EntityLib.CameraGetViewCamera(), camera), "the view camera read back")
    expect_error(function() EntityLib.CameraSetViewCamera("main") end, "argument 1", "object or nil")
    expect(GameLib.IsSameObject(EntityLib.CameraGetViewCamera(), camera), "a refused argument keeps it")
    EntityLib.CameraSetViewCamera(nil)
    expect_eq(EntityLib.CameraGetViewCamera(), nil, "nil clears it")
  end},
  {"SetLightmaps", function()
    local far, near, other = Test.Texture(true), Test.Texture(true), Test.Texture(false)
    GameLib.SetLightmaps({far, near, far, far, other, near})
    local maps = Test.Lightmaps()
    expect_eq(#maps, 2, "the non-2D pair is skipped")
    expect(GameLib.IsSameObject(maps[1].far, far), "far")
    expect(GameLib.IsSameObject(maps[1].near, near), "near")
    expect_eq(maps[2].near, nil, "near left empty when it is far")
    expect_error(function() GameLib.SetLightmaps({far, near, far}) end, "not a live object", "odd length")
    expect_eq(#Test.Lightmaps(), 2, "nothing set by the failed call")
    expect_error(function() GameLib.SetLightmaps(5) end, "argument 1", "not a table")
    GameLib.SetLightmaps(nil)
    expect_eq(#Test.Lightmaps(), 0, "nil clears")
  end},
})
