-- Object cache members over the test's cache: two results from every take, oldest first,
-- each object under its own class, arguments that change nothing or fail.
local function none(a, b)
  return a == nil and b == nil
end

run_cases({
  {"a key never stored gives nil, nil", function()
    expect(none(GameLib.TakeCachedObject("never")), "two nils")
    expect_eq(select("#", GameLib.TakeCachedObject("never")), 2, "two results")
  end},
  {"put and take with an extra object; the counts follow", function()
    local a, extra = Test.NewObject("a"), Test.NewObject("extra")
    GameLib.PutCachedObject("k", a, extra)
    expect_eq(GameLib.CountCachedObjects(), 1, "one cached")
    expect_eq(GameLib.GetCachedObjectCount(), 1, "the profiler's counter")
    local got, second = GameLib.TakeCachedObject("k")
    expect(GameLib.IsSameObject(got, a), "the object back")
    expect(GameLib.IsSameObject(second, extra), "the extra back")
    expect_eq(GameLib.CountCachedObjects(), 0, "none cached")
    expect_eq(GameLib.GetCachedObjectCount(), 0, "the profiler's counter again")
    expect(none(GameLib.TakeCachedObject("k")), "the key is gone")
  end},
  {"the extra object comes back under its own class", function()
    -- A pushed object takes the global table of its class name as its metatable.
    local names, saved = {"GameObjectStandIn", "Texture2D"}, {}
    for _, name in ipairs(names) do
      saved[name] = rawget(_G, name)
      rawset(_G, name, saved[name] or {})
    end
    local a, texture = Test.NewObject("a"), Test.Texture(true)
    expect(getmetatable(a) ~= nil and getmetatable(texture) ~= nil, "both classes have tables")
    GameLib.PutCachedObject("mixed", a, texture)
    local got, second = GameLib.TakeCachedObject("mixed")
    expect(getmetatable(got) == getmetatable(a), "the object keeps its class")
    expect(GameLib.IsSameObject(second, texture), "the extra back")
    expect(getmetatable(second) == getmetatable(texture), "the extra under its own class")
    expect(getmetatable(second) ~= getmetatable(a), "not the first object's")
    for _, name in ipairs(names) do rawset(_G, name, saved[name]) end
  end},
  {"oldest first", function()
    local a, b = Test.NewObject("first"), Test.NewObject("second")
    GameLib.PutCachedObject("k", a)
    GameLib.PutCachedObject("k", b, nil)
    local x, xe = GameLib.TakeCachedObject("k")
    expect(GameLib.IsSameObject(x, a) and xe == nil, "first one, no extra")
    expect(GameLib.IsSameObject(GameLib.TakeCachedObject("k"), b), "then the second")
  end},
  {"arguments that change nothing or fail", function()
    local before = GameLib.CountCachedObjects()
    expect_eq(select("#", GameLib.PutCachedObject("k", 5)), 0, "a number gives no result")
    expect_eq(GameLib.CountCachedObjects(), before, "and changes nothing")
    local ok, err = pcall(GameLib.PutCachedObject, "k", io.stdout)
    expect(not ok and string.find(tostring(err), "not a live object", 1, true) ~= nil, "userdata not in the store")
    ok, err = pcall(GameLib.PutCachedObject, "k", Test.NewObject("o"), io.stdout)
    expect(not ok, "an extra not in the store")
    ok, err = pcall(GameLib.PutCachedObject, "k", Test.Texture(true))
    expect(not ok and string.find(tostring(err), "not a live object", 1, true) ~= nil, "not an engine object")
    expect_eq(GameLib.CountCachedObjects(), before, "nothing stored")
  end},
  {"trim, clear, capacity and expiry reach the cache", function()
    GameLib.SetCacheCapacity(7)
    GameLib.SetCacheExpiry(2.5)
    expect_eq(Test.Get("cacheCapacity"), 7, "capacity")
    expect_eq(Test.Get("cacheExpiry"), 2.5, "expiry")
    GameLib.PutCachedObject("t", Test.NewObject("t"))
    expect_eq(GameLib.TrimCachedObjects(3), 1, "trimmed")
    GameLib.PutCachedObject("t", Test.NewObject("t"))
    GameLib.ClearCachedObjects()
    expect_eq(GameLib.CountCachedObjects(), 0, "cleared")
  end},
})
