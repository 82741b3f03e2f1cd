-- The data layer's classes from Lua: tables loaded from files the script writes, every kind
-- of field read and written (texts, numbers, flags, lists, vectors), 64-bit values, the
-- server clock and countdowns, and the notification library.
local dir = Test.Dir()

local function write_data(name, text)
  write_file(dir .. "/" .. name, text)
end

write_data("table.xml", [[<table><records>
<r id="1"><name value="Sword"/><key value="100"/><hex1 value="0x1F"/><flag1 value="True"/><pair><p a="3" b="4"/></pair></r>
<r id="2"><name value="Shield"/><key value="100"/></r>
<r id="1"><name value="Again"/></r>
</records><groups><g name="weapons"><e id="1" flag="True"/><e id="7"/></g></groups></table>]])
write_data("sequences.xml", [[<sequences><s id="1" kind="4" name="intro">
<step id="10" time="1.5" label="go" la1="1" la2="2" la3="3" la4="4"/><step id="11" time="0.5" label="x"/>
<window kind="7" extraKind="2" start="1" end="0"/></s></sequences>]])
write_data("sequences_extra.xml", [[<sequences><s id="2" kind="1"><extra x2="7" x3="8" f1="1"/></s></sequences>]])
write_data("placements.xml", [[<placements><p id="3" name="gate" ox="1" oy="2" oz="3" flagA="true"/></placements>]])
write_data("step_groups.xml", [[<groups><g id="8"><step id="80" slot="5" e="6" f="7"/></g></groups>]])

local function objects()
  collectgarbage("collect")
  return LogLib.ObjectCount()
end

run_cases({
  {"configuration table", function()
    local t = ConfigTable.New()
    expect_eq(t:Init(), true, "init")
    expect_eq(t:RecordCount(), 2, "duplicate dropped")
    local r = t:GetRecord(1)
    each({
      {"name", "Sword", "Renamed"}, {"key", 100, 5}, {"hex1", 31, 7}, {"flag1", true, false}, {"pairA", 3, 9},
      {"pairB", 4, -1}, {"int8", 0, 64}, {"flag5", false, true},
    }, function(row)
      expect_eq(r[row[1]], row[2], row[1])
      r[row[1]] = row[3]
      expect_eq(t:GetRecord(1)[row[1]], row[3], row[1] .. " written")
    end)
    expect_eq(t:FindByKey(100).id, 2, "the earliest with the key once the first changed")
    expect_eq(t:GetRecord(99), nil, "missing")
    local groups = t:get_Groups()
    expect_eq(#groups, 1, "groups")
    expect_eq(groups[1].name, "weapons", "group name")
    local entries = groups[1].entries
    expect_eq(#entries, 2, "entries")
    expect_eq(entries[1].key, 100, "key copied")
    expect_eq(entries[2].key, 0, "no record")
    t:set_Selection(3)
    expect_eq(t:get_Selection(), 3, "selection")
    t:Load()
    expect_eq(#t:get_Groups(), 1, "a second load does not append the groups")
  end},
  {"sequence tables with lists and vectors", function()
    local s = SequenceTables.New()
    expect_eq(s:LoadAll(), true, "load")
    local e = s:GetSequence(1)
    expect_eq(e.name, "intro", "name")
    expect_eq(#e.steps, 2, "steps list")
    expect_eq(e.steps[1].id, 10, "first step")
    expect_eq(#e.labels, 1, "one-character labels left out")
    e.labels = {"a", "bb"}
    expect_eq(s:GetSequence(1).labels[2], "bb", "list written")
    local step = s:GetStep(10)
    expect_eq(step.listA[4], 4, "int list")
    step.listA = {9, 8, 7, 6}
    expect_eq(s:GetStep(10).listA[1], 9, "int list written")
    expect_near(e:TotalStepTime(), 2.0, 1e-6, "total")
    expect_eq(e:GetStepAt(-1), nil, "index -1")
    expect_eq(e:FindWindow(true, 100).value, 7, "open-ended window")
    expect_eq(e:HasWindow(-1, 0), true, "any window")
    local p = s:GetPlacement(3)
    expect_eq(p.offset.z, 3, "vector")
    p.offset = {x = 4, y = 5, z = 6}
    expect_eq(s:GetPlacement(3).offset.y, 5, "vector written")
    expect_eq(p.option, -1, "no option")
    expect_eq(s:GetGroup(0), nil, "id 0")
    expect_eq(s:GetGroupStep(80).listA[1], 5, "group step")
    expect_near(s:GetSequence(2).paramA, 7, 1e-6, "extra settings")
    expect_error(function() s.GetSequence(nil, 1) end, nil, "no receiver")
  end},
  {"objects come back to the store", function()
    local before = objects()
    for _ = 1, 20 do
      local t = ConfigTable.New()
      t:Init()
      local _ = t:GetRecord(1).name
    end
    expect(objects() <= before + 2, "the store does not keep the temporaries")
  end},
  {"bad data raises into Lua", function()
    write_data("table.xml", [[<table><records><r id="1"><key value="12x"/></r></records></table>]])
    expect_error(function() ConfigTable.New():Load() end, "12x", "malformed number")
    write_data("table.xml", [[<table><records><r id="1">]])
    expect_error(function() ConfigTable.New():Load() end, nil, "truncated file")
  end},
  {"64-bit values", function()
    each({
      {LongBytes.ToText(LongBytes.FromParts(1, -1)), "8589934591"},
      {LongBytes.ToText(LongBytes.Parse("12x")), "0"},
      {LongBytes.ToText(LongBytes.Parse("-5")), "-5"},
      {ULongBytes.ToText(ULongBytes.Parse("-5")), "0"},
      {LongBytes.ToText(LongBytes.FromDouble(-2.9)), "-2"},
      {ULongBytes.ToDouble(ULongBytes.FromParts(-1, -1)), 1.8446744073709552e19},
      {LongBytes.ToText(LongBytes.Or(LongBytes.FromParts(1, 0), LongBytes.FromParts(0, -1))), "8589934591"},
      {LongBytes.ToLong(ULongBytes.FromLong(42)), 42},
      {LongBytes.ToLong("\1\0\0\0\0\0\0\0"), 1},
    }, function(row) expect_eq(row[1], row[2], "value") end)
    expect_error(function() LongBytes.ToLong("short") end, "8 bytes", "a short array")
    expect_error(function() LongBytes.ToLong(nil) end, nil, "no array")
  end},
  {"server clock and countdowns", function()
    Test.SetClock(1700000000750)
    TimeUtil.Synchronise(1000, 0)
    expect_eq(TimeUtil.ServerNow(), 1000, "synchronised")
    expect_eq(TimeUtil.ServerNowFromSync(), 1000, "from the synchronisation")
    Test.SetClock(nil)
    TimeUtil.SetTimeZoneBias(-480)
    expect_eq(TimeUtil.GetTimeZoneBias(), -480, "bias")
    TimeUtil.SetCountdown(7, 12, 10)
    local remaining, total = TimeUtil.GetCountdown(7)
    expect_eq(remaining, 10, "clamped")
    expect_eq(total, 10, "total")
    TimeUtil.SetCountdown(7, -3, 10)
    expect_eq(TimeUtil.GetCountdown(7), 0, "negative")
    TimeUtil.SetCountdown(8, 0.25, 1)
    expect_eq(TimeUtil.TickCountdowns(0.5), true, "tick")
    expect_eq(TimeUtil.GetCountdown(8), 0, "stays at 0")
    expect_eq(TimeUtil.GetCountdown(4040), nil, "unknown")
  end},
  {"notification library", function()
    expect_eq(NotifyLib.Schedule('{"content":"c","date":1,"hour":9,"min":30}'), 0, "scheduled")
    expect_eq(NotifyLib.Schedule(nil), 0, "no request")
    expect_eq(NotifyLib.Schedule(7), 0, "a number is sent as its text")
    expect_eq(NotifyLib.Clear(), 0, "cleared")
  end},
  {"device report", function()
    local report = DeviceInfo.Describe()
    local _, lines = string.gsub(report, "\n", "\n")
    expect_eq(lines, 13, "lines without a script part")
    expect_eq(type(DeviceInfo.GetLocalIPv4()), "string", "address text")
  end},
})
