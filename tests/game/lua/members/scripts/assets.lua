-- Asset loading members: argument forms, the loader's flags, the callback exactly once,
-- and the simulated delay of 50 % to 100 % of simulatedLoadDelay.
local function collect()
  local got = {}
  return got, function(asset) got[#got + 1] = asset == nil and "nil" or GameLib.IsSameObject(asset, asset) end
end

run_cases({
  {"IsSameObject", function()
    local a = Test.NewObject("a")
    local b = Test.NewObject("b")
    each({
      {nil, nil, true}, {1, 1, false}, {"x", "x", false}, {true, true, false},
      {a, a, true}, {a, b, false},
    }, function(row) expect_eq(GameLib.IsSameObject(row[1], row[2]), row[3], "same") end)
    expect_error(function() GameLib.IsSameObject({}, 1) end, "cannot pass", "a table is no managed value")
  end},
  {"DebugTrace and size setting do nothing", function()
    GameLib.DebugTrace(3, "text")
    GameLib.DebugTrace()
    GameLib.SetBundleSizeSetting(1024)
    GameLib.SetBundleQueueTimeBudget(0.25)
  end},
  {"simulated delay settings", function()
    GameLib.SetSimulatedLoadDelay(0.5, true)
    local d, f = GameLib.GetSimulatedLoadDelay()
    expect_eq(d, 0.5, "delay")
    expect_eq(f, true, "force")
    GameLib.SetSimulatedLoadDelay(0, nil)
    d, f = GameLib.GetSimulatedLoadDelay()
    expect_eq(d, 0, "delay off")
    expect_eq(f, false, "force off")
  end},
  {"LoadAsset argument checks", function()
    expect_error(function() GameLib.LoadAsset(nil, function() end) end, "argument 1", "name")
    expect_error(function() GameLib.LoadAsset({}, function() end) end, "argument 1", "table name")
    expect_error(function() GameLib.LoadAsset("a", 5) end, "argument 2", "callback")
    expect_eq(#Test.Loader(), 0, "nothing loaded after a refused call")
  end},
  {"LoadAsset flags", function()
    Test.Loader("sync")
    GameLib.SetDefaultReadSync(false)
    GameLib.SetDefaultCreateImmediate(false)
    each({
      -- args 3..5, expected static, readSync, createImmediate
      {{}, false, false, false},
      {{1}, false, false, false},                 -- a number is not a boolean
      {{false, nil, true}, true, false, true},
      {{true, true, false}, false, true, false},
      {{false, 0, "x"}, true, false, false},
    }, function(row)
      local got, cb = collect()
      GameLib.LoadAsset("ui/panel", cb, row[1][1], row[1][2], row[1][3])
      local log = Test.Loader()
      expect_eq(#log, 1, "one load")
      expect_eq(log[1].static, row[2], "static")
      expect_eq(log[1].readSync, row[3], "readSync")
      expect_eq(log[1].createImmediate, row[4], "createImmediate")
      expect_eq(#got, 1, "called back once")
      expect_eq(got[1], true, "with the asset")
    end)
    GameLib.SetDefaultReadSync(true)
    GameLib.SetDefaultCreateImmediate(1)
    local got, cb = collect()
    GameLib.LoadAsset(5, cb, true, nil, nil)
    local log = Test.Loader()
    expect_eq(log[1].name, "5", "a number name loads as text")
    expect_eq(log[1].readSync, true, "default read-sync")
    expect_eq(log[1].createImmediate, true, "default create-immediate")
    GameLib.SetDefaultReadSync(false)
    GameLib.SetDefaultCreateImmediate(false)
  end},
  {"a null load calls back nil once", function()
    Test.Loader("null")
    local got, cb = collect()
    GameLib.LoadAsset("none", cb)
    Test.Frames(2)
    expect_eq(#got, 1, "once")
    expect_eq(got[1], "nil", "nil")
    Test.Loader("sync")
  end},
  {"a callback error is logged, not raised", function()
    GameLib.LoadAsset("x", function() error("boom in callback") end)
    Test.Loader()
  end},
  {"delay: a cached asset arrives during the call unless forced", function()
    Test.Loader("sync")
    GameLib.SetSimulatedLoadDelay(2, false)
    local got, cb = collect()
    GameLib.LoadAsset("cached", cb)
    expect_eq(#got, 1, "during the call")
    GameLib.SetSimulatedLoadDelay(2, true)
    got, cb = collect()
    local start = Test.HostTime()
    GameLib.LoadAsset("cached", cb)
    expect_eq(#got, 0, "not during the call")
    local arrived
    for i = 1, 90 do
      Test.Frames(1, 0.05)
      if #got > 0 and not arrived then arrived = Test.HostTime() - start end
    end
    expect_eq(#got, 1, "exactly once")
    expect(arrived and arrived >= 1.0 - 0.051 and arrived < 2.0 + 0.051, "within [1, 2) s: " .. tostring(arrived))
    GameLib.SetSimulatedLoadDelay(0, false)
    Test.Loader()
  end},
  {"delay: a later delivery is delayed by [0.5, 1) of the delay", function()
    Test.Loader("later")
    GameLib.SetSimulatedLoadDelay(1, false)
    local times = {}
    for i = 1, 8 do
      local start
      GameLib.LoadAsset("late" .. i, function(asset) times[#times + 1] = Test.HostTime() - start end)
      Test.Frames(1, 0.01)
      start = Test.HostTime()
      Test.Deliver()
      for k = 1, 120 do Test.Frames(1, 0.01) end
    end
    expect_eq(#times, 8, "every load called back")
    for _, t in ipairs(times) do expect(t >= 0.5 - 0.011 and t < 1.0 + 0.011, "delay " .. t) end
    GameLib.SetSimulatedLoadDelay(0, false)
    Test.Loader("sync")
    Test.Loader()
  end},
  {"LoadAssetNow", function()
    expect_error(function() GameLib.LoadAssetNow(nil) end, "argument 1", "name")
    local asset = GameLib.LoadAssetNow("a")
    expect(asset ~= nil, "asset")
    local log = Test.Loader()
    expect_eq(log[1].name, "a+unload", "only a name unloads after")
    GameLib.LoadAssetNow("a", false)
    expect_eq(Test.Loader()[1].name, "a", "false keeps the bundle")
    GameLib.LoadAssetNow("a", true)
    expect_eq(Test.Loader()[1].name, "a+unload", "true unloads")
    expect_eq(GameLib.LoadAssetNow("missing", false), nil, "missing is nil")
    Test.Loader()
  end},
  {"loader switches", function()
    GameLib.LogLoadedBundles()
    GameLib.UnloadAllAssets()
    GameLib.SetPackageReaderLowPriority(true)
    GameLib.SetPackageReaderLowPriority(false)
  end},
})
