-- vantreldata and vantrelskill over the files written by the test.
local D, S, B = vantreldata, vantrelskill, cbinary

eq(D.get_vantrel_version("data/vantrel.data"), 7, "version of the file")
eq(D.get_vantrel_version("data/missing.data"), -1, "version of a missing file")
eq(D.load_data("data/vantrel.data", 6), false, "wrong version")
eq(D.get_first_data(0), false, "wrong version leaves an empty store")
eq(D.load_data("data/vantrel.data", 7), true, "load")

local function walk(mod, table_no)
    local ids = {}
    local found, id, dtype = mod.get_first_data(table_no)
    while found do
        ids[#ids + 1] = id .. ":" .. dtype
        found, id, dtype = mod.get_next_data(table_no)
    end
    table.sort(ids)
    return table.concat(ids, " ")
end
eq(walk(D, 0), "1:5 2:5 3:5 9:5", "table 0 entries")
eq(walk(D, 1), "", "empty section")
eq(walk(D, 2), "500:33", "talk record in table 2")
eq(walk(D, 3), "77:7 78:7", "table 3")
eq(D.get_next_data(4), false, "never started walk")

-- Records: raw, zlib, duplicate (later wins), short inflate, oversize.
local function rec_byte(id, tbl, off)
    local p, t = D.get_data_ptr(id, tbl)
    if not p then return nil end
    return B.ReadByte(p, off), t
end
local records = {
    {"raw copy", 1, 0, 0, 1, 5},
    {"raw second group", 1, 0, 7, 1, 5},
    {"raw later byte", 1, 0, 8, 2, 5},
    {"zlib inflated", 2, 0, 8, 3, 5},
    {"zlib end", 2, 0, 39, 7, 5},
    {"duplicate later wins", 3, 0, 0, 4, 5},
    {"inflates short, rest zero", 9, 0, 39, 0, 5},
}
for _, c in ipairs(records) do
    local v, t = rec_byte(c[2], c[3], c[4])
    eq(v, c[5], c[1])
    eq(t, c[6], c[1] .. " type")
end
-- A second fetch answers the same expanded record.
local p1 = D.get_data_ptr(2, 0)
eq(D.get_data_ptr(2, 0), p1, "expanded once")
raises(function() B.ReadByte(p1, 40) end, "outside the buffer", "record is 40 bytes")
eq(D.get_data_ptr(77, 3) ~= nil, true, "record stored raw at its size")
eq(D.get_data_ptr(78, 3), nil, "stored larger than its type")
eq(D.get_data_ptr(78, 3), nil, "and again")
eq(D.get_data_ptr(4, 0), nil, "absent identifier")
eq(D.get_data_type(77, 3), 7, "data type")
eq(D.get_data_type(12345, 3), 0, "data type of absent")
eq(D.get_data_ptr(1, 99), nil, "table out of range")

-- The talk record: an in-memory structure with id_talk after the 128-byte block.
local tp, tt = D.get_data_ptr(500, 2)
eq(tt, 33, "talk type")
eq(B.ReadUInt32(tp, 128), 500, "id_talk")
eq(B.ReadInt32(tp, 132), 1, "num_window")
eq(B.ReadByte(tp, 0), 0x11, "head block")

D.release_data()
eq(D.get_first_data(0), false, "released")
raises(function() B.ReadByte(p1, 0) end, "not a known buffer", "released records are unreachable")
eq(D.load_data("data/empty.data", 7), true, "end marker first")
for t = 0, 15 do eq(D.get_first_data(t), false, "empty table " .. t) end

-- Skill records: LZ blocks and a chunk stream.
eq(S.load_data("data/skill.data", 3), true, "skill load")
eq(walk(S, 0), "5:10 6:10", "skill table 0")
local sp = S.get_data_ptr(5, 0)
eq(B.ReadByte(sp, 0), 5, "skill block byte 0")
eq(B.ReadByte(sp, 62), 5 + 8, "skill block byte 62")
eq(S.get_data_ptr(6, 0), nil, "block shorter than the type size")
local bp, bt = S.get_data_ptr(8, 1)
eq(bt, 11, "chunked type")
eq(B.ReadByte(bp, 14999), 14999 % 13, "chunked byte 14999")
eq(B.ReadByte(bp, 13), 0, "chunked byte 13")
-- Identifier 0 reads as the end of a skill table's walk.
-- (identifier 0 sits in bucket 0, so it is the first entry of table 2).
eq(S.get_first_data(2), false, "identifier 0 first")
eq(S.load_data("data/zerofirst.data", 3), true, "zero-first load")
eq(S.get_first_data(0), false, "first entry 0 reads as empty")
eq(S.get_next_data(0), false, "and stays there")
S.release_data()
