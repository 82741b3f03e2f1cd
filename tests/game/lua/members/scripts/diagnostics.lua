-- Diagnostics, profiler and process members (the process members end a child process
-- in the C++ test).
local root = GameLib.GetDataRoot()

run_cases({
  {"counters", function()
    each({"GetFirstTimerCount", "GetSecondTimerCount", "GetHandleCount", "GetCachedObjectCount"}, function(name)
      expect_eq(type(GameLib[name]()), "number", name)
    end)
    expect_eq(GameLib.GetReservedCountA(), 0, "A")
    expect_eq(GameLib.GetReservedCountB(), 0, "B")
    expect_eq(GameLib.GetHandleTableSize(), GameLib.GetHandleCount(), "same count")
    local before = GameLib.GetHandleTableSize()
    local o = Test.NewObject("h")
    expect_eq(GameLib.GetHandleTableSize(), before + 1, "one more handle")
    GameLib.ReleaseHandle(o)
    expect_eq(GameLib.GetHandleTableSize(), before, "released")
    expect(GameLib.GetUsedHeapSize() > 0, "heap")
  end},
  {"profiler switches", function()
    GameLib.SetProfilerCallbacks({onUpdate = function() end})
    GameLib.StartLuaProfiler(true, 7000)
    expect_eq(Test.Get("profilerPort"), 7000, "port stored")
    GameLib.StartLuaProfiler(true)
    expect_eq(Test.Get("profilerPort"), 7000, "stored port used again")
    GameLib.StopLuaProfiler()
    GameLib.SetLuaProfilerLocalMode(true)
    GameLib.SetProfilerSessionName("session", 3)
    GameLib.TrimDrawCallPool(0)
  end},
  {"handle reports", function()
    local keep = {Test.NewObject("a"), Test.NewObject("b"), Test.Texture(true)}
    GameLib.DumpHandlesByType()
    local text = read_file(root .. "/lua_handles_by_type.txt")
    local first = string.match(text, "^Lua handles: (%d+)\n")
    expect_eq(tonumber(first), GameLib.GetHandleTableSize(), "title with the entry count")
    local order = {}
    for name, count in string.gmatch(text, "\n([%w_]+): (%d+)") do order[#order + 1] = tonumber(count) end
    for i = 2, #order do expect(order[i - 1] >= order[i], "larger counts first") end
    expect(string.find(text, "\nGameObjectStandIn: %d+") ~= nil, "class lines")
    GameLib.DumpHandlesByKey()
    expect_eq(read_file(root .. "/lua_handles_by_key.txt"), "Lua handles: 0\n", "empty second table")
    keep = nil
  end},
  {"ProtectedCall", function()
    local ran = false
    local ok, text = GameLib.ProtectedCall(function() ran = true end)
    expect_eq(ok, true, "ok")
    expect_eq(text, "ok", "fixed text")
    expect(ran, "ran")
    local reached = false
    ok, text = GameLib.ProtectedCall(function() reached = true error("it broke") end)
    expect(reached, "ran up to its error")
    expect_eq(ok, false, "a Lua error inside is a failure")
    expect(tostring(text):find("it broke", 1, true), "the error's text: " .. tostring(text))
    expect_eq(select("#", GameLib.ProtectedCall(nil)), 0, "nil gives nothing")
  end},
  {"SendCustomEvent records one JSON line per event", function()
    local path = Test.Dir() .. "/events.jsonl"
    expect_error(function() GameLib.SendCustomEvent("only name") end, "needs an event name", "one argument")
    expect_error(function() GameLib.SendCustomEvent("e", "x") end, "needs an event name", "not a table")
    expect_error(function() GameLib.SendCustomEvent("e", {[true] = 1}) end, "field names", "boolean key")
    GameLib.SendCustomEvent("level_up", {level = 12, hero = "A \"quoted\" name"})
    GameLib.SendCustomEvent("empty", {})
    local lines = {}
    for line in string.gmatch(read_file(path), "([^\n]*)\n") do lines[#lines + 1] = line end
    expect_eq(#lines, 2, "two lines")
    expect(string.find(lines[1], '"event":"level_up"', 1, true) ~= nil, "name")
    expect(string.find(lines[1], '"level":"12"', 1, true) ~= nil, "number value as text")
    expect(string.find(lines[1], '"hero":"A \\"quoted\\" name"', 1, true) ~= nil, "escaped")
    expect_eq(lines[2], '{"event":"empty","fields":{}}', "empty fields")
    local check = io.popen("/usr/bin/python3 -c 'import json,sys; [json.loads(l) for l in open(sys.argv[1])]; print(\"ok\")' '" .. path .. "'")
    expect_eq(check:read("*l"), "ok", "valid JSON lines")
    check:close()
  end},
})
