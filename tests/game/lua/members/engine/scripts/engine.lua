-- The engine group: terrain, positions, fonts, value behaviours, the timed asset cache, the
-- centre message and pinch notification.
run_rows({
  {"no active terrain: nothing happens", function()
    expect_eq(select("#", GameLib.SetTerrainPixelError(5)), 0, "no results")
  end},
  {"an object's position; an unregistered object or another class is an error", function()
    local o = Test.Object("placed")
    local x, y, z = GameLib.GetObjectPosition(o)
    expect_eq(x + y + z, 0, "at the origin")
    expect_error(function() GameLib.GetObjectPosition(io.stdout) end, "not a live object", "unregistered")
    expect_error(function() GameLib.GetObjectPosition(Test.Bytes("x")) end, "must be a GameObject", "another class")
    expect_error(function() GameLib.RequestFontCharacters(o, "abc", 16, 0) end, "must be a Font", "not a font")
  end},
  {"value behaviours: a new one each call", function()
    local o = Test.Object("values")
    GameLib.AddValueBehaviourA(o, 0.25)
    GameLib.AddValueBehaviourA(o, 0.5)
    GameLib.AddValueBehaviourB(o, 1)
    expect_eq(Test.Components(o, "ValueBehaviourA"), 2, "two A")
    expect_eq(Test.FirstValueA(o), 0.25, "the first value")
  end},
  {"(0.2, 0.4, 0.6) adds a quad value with 1.0 as the fourth", function()
    local o = Test.Object("quad")
    GameLib.SetQuadValue(o, 0.2, 0.4, 0.6)
    local a, b, c, d = GameLib.GetQuadValue(o)
    expect_near(a, 0.2, 1e-6, "a")
    expect_near(b, 0.4, 1e-6, "b")
    expect_near(c, 0.6, 1e-6, "c")
    expect_eq(d, 1.0, "d")
    GameLib.SetQuadValueIfPresent(o, 1, 0.75, 0.5, 0.25)
    expect_eq(select(4, GameLib.GetQuadValue(o)), 0.25, "set when present")
    expect_eq(Test.Components(o, "QuadValueBehaviour"), 1, "still one")
  end},
  {"no quad behaviour: logged, nothing", function()
    local o = Test.Object("plain")
    local before = Test.ConsoleCount("has no QuadValueBehaviour")
    expect_eq(select("#", GameLib.GetQuadValue(o)), 0, "no results")
    GameLib.SetQuadValueIfPresent(o, 1, 2, 3)
    expect_eq(Test.ConsoleCount("has no QuadValueBehaviour"), before + 2, "two errors logged")
    expect_eq(Test.Components(o, "QuadValueBehaviour"), 0, "none added")
  end},
  {"the asset cache: unknown key false, limits, keep time", function()
    GameLib.ClearCachedAssets()
    expect_eq(GameLib.RemoveCachedAsset("never stored"), false, "unknown key")
    expect_eq(GameLib.GetCachedAssetCount(), 0, "empty")
    GameLib.SetCachedAssetLimit(0 / 0)
    GameLib.SetCachedAssetKeepTime(30)
    expect_error(function() GameLib.CacheAsset("k", Test.Bytes("x")) end, "not a live object", "not an engine object")
    GameLib.ExpireCachedAssets()
    GameLib.SetCachedAssetLimit(20)
  end},
  {"centre message: a then b appended gives ab", function()
    GameLib.SetCenterMessage("a", false)
    GameLib.SetCenterMessage("b", true)
    expect_eq(Test.Center(), "ab", "appended")
    GameLib.SetCenterMessage("c", false)
    expect_eq(Test.Center(), "c", "replaced")
  end},
  {"pinch on twice: two calls a step; one after one off; closer fingers: false, negative", function()
    local calls = {}
    OnCameraPinch = function(apart, change) calls[#calls + 1] = {apart, change} end
    local cam = Test.Camera()
    GameLib.SetPinchNotify(cam, true)
    GameLib.SetPinchNotify(cam, true)
    Test.Pinch(cam, 0.5)
    expect_eq(#calls, 2, "two handlers")
    expect_eq(calls[1][1], true, "apart")
    GameLib.SetPinchNotify(cam, false)
    calls = {}
    expect(Test.Pinch(cam, -0.25) == false, "the flag follows the last call")
    expect_eq(#calls, 1, "one handler left")
    expect_eq(calls[1][1], false, "closer")
    expect_eq(calls[1][2], -0.25, "negative change")
    OnCameraPinch = function() error("handler fails") end
    Test.Pinch(cam, 0.1) -- logged, not raised
    OnCameraPinch = nil
    Test.Pinch(cam, 0.1)
    GameLib.SetPinchNotify(cam, false)
    expect_error(function() GameLib.SetPinchNotify(Test.Object("o"), true) end, "must be a UICamera")
  end},
})
