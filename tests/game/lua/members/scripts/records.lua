-- Protocol record files: written by the scripts and WriteRecordProtocol, read back by
-- the Python reader and by playback; the dump of a file from the Python writer.
local root = GameLib.GetDataRoot()
local dir = Test.Dir()
local record = root .. "/protocol_record.bin"
local report = root .. "/protocol_record.txt"

local function python_read(path)
  local p = io.popen("/usr/bin/python3 '" .. Test.scripts .. "/fixtures.py' read '" .. path .. "'")
  local text = p:read("*a")
  p:close()
  return assert(loadstring("return " .. text))()
end

local function copy(from, to) write_file(to, read_file(from)) end

run_cases({
  {"without an open file nothing is written or read", function()
    GameLib.CloseRecordWriter()
    GameLib.CloseRecordReader()
    GameLib.WriteRecordProtocol(Test.Protocol(1, "x", true))
    expect_eq(select("#", GameLib.ReadRecordProtocol()), 0, "no results")
    GameLib.FlushRecordFile()
  end},
  {"write, then read with Python and play back", function()
    local w = GameLib.CreateRecordFile()
    w:WriteInt32(1)
    for i = 1, 7 do w:WriteSingle(i / 2) end
    w:WriteInt32(1)
    GameLib.WriteRecordProtocol(Test.Protocol(502, "\255\1\2", true))
    w:WriteSingle(0.25)
    w:WriteInt32(1)
    GameLib.WriteRecordProtocol(Test.Protocol(77, "", true))
    w:WriteSingle(0.5)
    w:WriteInt32(2)
    w:WriteSingle(1.0)
    w:WriteInt32(0)
    GameLib.FlushRecordFile()
    GameLib.CloseRecordWriter()
    local r = python_read(record)
    expect_eq(r.header, 1, "header")
    expect_eq(#r.records, 4, "records")
    expect_eq(r.records[1].type, 502, "type")
    expect_eq(r.records[1].hex, "ff0102", "payload bytes")
    expect_eq(r.records[2].hex, "", "empty payload")
    expect_eq(r.records[3].tag, 2, "frame mark")
    expect_eq(r.rest, 0, "nothing after the end")

    local reader = GameLib.OpenRecordFile()
    expect_eq(reader:ReadInt32(), 1, "header first")
    for i = 1, 7 do reader:ReadSingle() end
    expect_eq(reader:ReadInt32(), 1, "tag")
    local p, t = GameLib.ReadRecordProtocol()
    expect_eq(t, 502, "type back")
    local payload = GameLib.GetProtocolPayload(p)
    expect_eq(payload:get_size(), 3, "payload size")
    expect_eq(payload:ReadByte(), 255, "payload byte")
    expect_eq(reader:ReadSingle(), 0.25, "time")
    reader:ReadInt32()
    local q, u = GameLib.ReadRecordProtocol()
    expect_eq(u, 77, "empty payload type")
    expect_eq(GameLib.GetProtocolPayload(q):get_size(), 0, "empty payload")
    GameLib.CloseRecordReader()
  end},
  {"opening one direction leaves the other open", function()
    GameLib.CreateRecordFile()
    local w = GameLib.CreateRecordFile()
    w:WriteInt32(7)
    -- The reader cannot share the file the writer holds; the writer stays set.
    expect_error(function() GameLib.OpenRecordFile() end, "in use", "open while writing")
    GameLib.WriteRecordProtocol(Test.Protocol(502, "\1", true))
    GameLib.CloseRecordReader()
    GameLib.WriteRecordProtocol(Test.Protocol(77, "", true))
    GameLib.CloseRecordWriter()

    GameLib.OpenRecordFile()
    local reader = GameLib.OpenRecordFile()
    expect_eq(reader:get_Length(), 4 + 9 + 8, "the second create wrote the file, both protocols in it")
    expect_error(function() GameLib.CreateRecordFile() end, "in use", "create while reading")
    GameLib.WriteRecordProtocol(Test.Protocol(1, "x", true))
    GameLib.CloseRecordWriter()
    expect_eq(reader:ReadInt32(), 7, "the file was not truncated")
    local _, a = GameLib.ReadRecordProtocol()
    local _, b = GameLib.ReadRecordProtocol()
    expect_eq(a .. " " .. b, "502 77", "the reader stays set")
    GameLib.CloseRecordReader()
    GameLib.CreateRecordFile()
    GameLib.CloseRecordWriter()
  end},
  {"dump of the Python file", function()
    copy(dir .. "/record_fixture.bin", record)
    write_file(report, string.rep("old report line\n", 100))
    GameLib.DumpRecordFile()
    local lines = {}
    for line in string.gmatch(read_file(report), "([^\n]*)\n") do lines[#lines + 1] = line end
    expect_eq(table.concat(lines, "|"),
      "frame 0 at 500 ms|protocol 502 value -300 at 1 ms|protocol 34 message 12345 at -1 ms|" ..
      "protocol 77 at 2000 ms|frame 1 at 1250 ms", "report lines")
  end},
  {"a file whose end record is not last is still reported", function()
    write_file(record, read_file(dir .. "/record_fixture.bin") .. "\0\0\0\0")
    os.remove(report)
    GameLib.DumpRecordFile()
    expect(read_file(report) ~= nil, "report written")
  end},
  {"missing and truncated files are Lua errors", function()
    os.remove(record)
    os.remove(report)
    expect_error(function() GameLib.DumpRecordFile() end, "Could not find", "missing dump")
    expect_error(function() GameLib.OpenRecordFile() end, "Could not find", "missing open")
    local full = read_file(dir .. "/record_fixture.bin")
    each({
      {string.sub(full, 1, 20), "header cut"},
      {string.sub(full, 1, #full - 4), "no end record"},
      {string.sub(full, 1, 45), "payload cut"},
    }, function(row)
      write_file(record, row[1])
      expect_error(function() GameLib.DumpRecordFile() end, "end of", row[2])
    end)
    expect_eq(read_file(report), nil, "no report of a bad file")
    -- a record length larger than the bytes left
    local bad = string.sub(full, 1, 32) .. "\1\0\0\0" .. "\246\1\0\0" .. "\255\255\0\0" .. "xy"
    write_file(record, bad)
    local reader = GameLib.OpenRecordFile()
    reader:ReadInt32()
    for i = 1, 7 do reader:ReadSingle() end
    reader:ReadInt32()
    expect_error(function() GameLib.ReadRecordProtocol() end, "past the end", "length beyond the file")
    GameLib.CloseRecordReader()
  end},
  {"session members", function()
    expect_eq(GameLib.GetKeptTextA(), nil, "nothing kept")
    expect_eq(GameLib.GetKeptTextB(), nil, "nothing kept (B)")
    expect_eq(GameLib.GetClientText(), "", "empty client text")
    Test.Set("clientText", "hello")
    expect_eq(GameLib.GetClientText(), "hello", "client text")
    GameLib.CloseNetSession()
  end},
})
