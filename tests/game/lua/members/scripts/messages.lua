-- The binary message fast path with payloads written by fixtures.py, and the message
-- statistics report.
local dir = Test.Dir()
local function payload(name) return (assert(read_file(dir .. "/" .. name .. ".bin"), name)) end
local function dispatch(name) GameLib.DispatchBinaryMessage(Test.Protocol(900, payload(name))) end

local calls = {}
local function record(name) return function(...) calls[#calls + 1] = {name, {...}} end end
OnBinaryMessage = function(t, reader, z)
  calls[#calls + 1] = {"generic", {t, reader, z}}
  GenericReader = reader
end
for _, t in ipairs({26, 27, 36, 86, 91, 117}) do _G["OnBinaryMessage" .. t] = record(tostring(t)) end

local function last() return calls[#calls] end
local function args() return table.concat(last()[2], ",") end

run_cases({
  {"type 26", function()
    dispatch("m26_k")
    expect_eq(last()[1], "26", "handler")
    expect_eq(args(), "0,-7,1.5,-2.25,3,1,20,99,30", "k comes eighth, h ninth")
    dispatch("m26_nok")
    expect_eq(args(), "0,7,0.5,0.25,0,2,20,0,30", "k is 0 without bit 0")
  end},
  {"types 27 and 91", function()
    dispatch("m27")
    expect_eq(args(), "0,123456,65535,2", "27")
    dispatch("m91")
    expect_eq(args(), "0,-1,1,2,3", "91")
  end},
  {"type 36 keeps the list table", function()
    dispatch("m36_3")
    local a = last()[2]
    expect_eq(a[3], 6, "count 2n")
    expect_eq(table.concat(a[4], ","), "1,-2,3,-4,5,-6", "list")
    local list = a[4]
    dispatch("m36_1")
    a = last()[2]
    expect_eq(a[3], 2, "count 2")
    expect(a[4] == list, "the same table")
    expect_eq(table.concat(a[4], ","), "10,11,3,-4,5,-6", "older entries stay")
    dispatch("m36_neg")
    expect_eq(last()[2][3], -2, "a negative n reads nothing")
    expect_error(function() dispatch("m36_big") end, "end of the stream", "count bounded by the payload")
  end},
  {"type 86", function()
    dispatch("m86_all")
    local t = last()[2][2]
    each({
      {"i1", 11}, {"w1", 12}, {"b1", 13}, {"flags", 0x4F}, {"count", 3}, {"hasVec1", true},
      {"vec1X", 1}, {"vec1Y", 2}, {"vec1Z", 3}, {"hasW2", true}, {"w2", 77}, {"bit3", true},
      {"hasVec2", true}, {"vec2X", 4}, {"vec2Y", 5}, {"vec2Z", 6}, {"i2", -9},
    }, function(row) expect_eq(t[row[1]], row[2], row[1]) end)
    expect_eq(table.concat(t.list, ","), "100,-200,300", "list")
    dispatch("m86_none")
    local u = last()[2][2]
    expect(u == t, "the same table")
    each({
      {"i1", 21}, {"count", 0}, {"hasVec1", false}, {"hasW2", false}, {"w2", 0}, {"bit3", false},
      {"hasVec2", false}, {"i2", 0}, {"vec1X", 1}, {"vec2Z", 6},
    }, function(row) expect_eq(u[row[1]], row[2], row[1]) end)
    expect_eq(table.concat(u.list, ","), "100,-200,300", "list untouched")
    expect_error(function() dispatch("m86_big") end, "end of the stream", "count bounded by the payload")
  end},
  {"type 117", function()
    dispatch("m117_all")
    local t = last()[2][2]
    each({
      {"i1", 1}, {"i2", -2}, {"f1", 0.5}, {"bit15", true}, {"bit19", false}, {"hasVec", true},
      {"vecX", 7}, {"vecY", 8}, {"vecZ", 9}, {"hasW", true}, {"w", 4242}, {"hasBytes", true},
      {"b1", 1}, {"b2", 2}, {"w2", 515}, {"b3", 3}, {"bit22", true}, {"bit10", true}, {"bit12", false},
      {"bit13", false},
    }, function(row) expect_eq(t[row[1]], row[2], row[1]) end)
    dispatch("m117_vec")
    each({
      {"hasVec", true}, {"vecX", 1}, {"hasW", false}, {"w", 4242}, {"hasBytes", false}, {"b1", 0},
      {"w2", 0}, {"bit12", true}, {"bit13", true}, {"bit22", false},
    }, function(row) expect_eq(t[row[1]], row[2], row[1]) end)
    dispatch("m117_none")
    expect_eq(t.hasVec, false, "no vector")
    expect_eq(t.f1, 2.5, "f1")
  end},
  {"type 31 calls no Lua global and syncs the clock", function()
    local n = #calls
    GameLib.DispatchBinaryMessage(Test.Protocol(900, payload("m31"), false, 1234))
    expect_eq(#calls, n, "no handler")
    local _, seconds, received = Test.ClockOffset()
    expect_eq(seconds, 1700000000, "server seconds")
    expect_eq(received, 1234, "receive stamp")
  end},
  {"generic handler and routing", function()
    dispatch("m500")
    expect_eq(last()[1], "generic", "unknown type")
    expect_eq(last()[2][1], 500, "type")
    expect_eq(last()[2][3], 0, "third argument")
    expect_eq(GenericReader:ReadInt32(), 42, "reader after the type")
    Test.Route(27)
    dispatch("m27")
    expect_eq(last()[1], "generic", "a routed type goes to the generic handler")
    expect_eq(last()[2][1], 27, "routed type")
  end},
  {"the protocol is released; errors", function()
    local p = Test.Protocol(900, payload("m91"))
    GameLib.DispatchBinaryMessage(p)
    expect_error(function() GameLib.DispatchBinaryMessage(p) end, "not a live object", "released")
    expect_error(function() GameLib.DispatchBinaryMessage(Test.Protocol(900, payload("m26_short"))) end,
                 "end of the stream", "short payload")
    expect_error(function() GameLib.DispatchBinaryMessage(Test.Protocol(900, "\1", true)) end, nil,
                 "octets longer than the payload")
    expect_error(function() GameLib.DispatchBinaryMessage(Test.NewObject("x")) end, "not a protocol", "wrong class")
    local saved = OnBinaryMessage91
    OnBinaryMessage91 = function() error("handler fails") end
    dispatch("m91")
    OnBinaryMessage91 = nil
    dispatch("m91")
    OnBinaryMessage91 = saved
  end},
  {"statistics", function()
    local path = GameLib.GetDataRoot() .. "/message_statistics.txt"
    write_file(path, string.rep("stale line\n", 50))
    GameLib.SetMessageStatistics(true)
    dispatch("m27")
    dispatch("m27")
    dispatch("m91")
    GameLib.SetMessageStatistics(false)
    local text = read_file(path)
    expect(not string.find(text, "stale", 1, true), "the report replaced the old file")
    expect(string.find(text, "^27, 2, ") ~= nil, "two of type 27 first: " .. text)
    expect(string.find(text, "\n91, 1, ") ~= nil, "one of type 91")
    dispatch("m27")
    GameLib.SetMessageStatistics(false)
    expect(string.find(read_file(path), "^27, 2, ") ~= nil, "counting stopped")
  end},
})
