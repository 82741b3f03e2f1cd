-- cbinary over a 64-byte buffer registered by the test (BUF, BUF_SIZE); the test filled
-- bytes 0..15 with FF FF FF FF, 01 00 00 00, 00 00 80 3F, 00 00 00 00 00 00 F0 3F... see below.
local B = cbinary
local names = {"ReadInt32", "ReadUInt32", "ReadInt16", "ReadUInt16", "ReadInt64", "ReadUInt64", "ReadByte",
               "ReadSByte", "ReadDouble", "ReadSingle", "ReadString", "WriteString", "AddPtr"}
for _, n in ipairs(names) do
    eq(type(B[n]), "function", "cbinary." .. n)
end

local reads = {
    {"ReadUInt32 FF", B.ReadUInt32, 0, 4294967295},
    {"ReadInt32 FF", B.ReadInt32, 0, -1},
    {"ReadSByte FF", B.ReadSByte, 0, -1},
    {"ReadByte FF", B.ReadByte, 0, 255},
    {"ReadInt16", B.ReadInt16, 0, -1},
    {"ReadUInt16", B.ReadUInt16, 0, 65535},
    {"ReadInt32 one", B.ReadInt32, 4, 1},
    {"ReadSingle", B.ReadSingle, 8, 1.0},
    {"ReadDouble", B.ReadDouble, 16, 1.0},
    {"ReadInt64", B.ReadInt64, 0, bytes(255, 255, 255, 255, 1, 0, 0, 0)},
    {"ReadUInt64", B.ReadUInt64, 0, bytes(255, 255, 255, 255, 1, 0, 0, 0)},
    {"last byte", B.ReadByte, BUF_SIZE - 1, 0x5A},
    {"non-number offset reads 0", B.ReadByte, "x", 255},
}
for _, c in ipairs(reads) do
    eq(c[2](BUF, c[3]), c[4], c[1])
end

-- AddPtr moves inside the buffer; offsets relative to it may be negative.
local p = B.AddPtr(BUF, 4)
eq(B.ReadInt32(p, 0), 1, "AddPtr read")
eq(B.ReadUInt32(p, -4), 4294967295, "negative offset inside")

-- WriteString: units and a terminator must fit the capacity.
eq(B.WriteString(BUF, 24, "abc", 3), false, "abc in 3 units")
eq(B.ReadUInt16(BUF, 24), 0xEEEE, "nothing written")
eq(B.WriteString(BUF, 24, "abc", 4), true, "abc in 4 units")
eq(B.ReadUInt16(BUF, 24), 97, "a"); eq(B.ReadUInt16(BUF, 28), 99, "c"); eq(B.ReadUInt16(BUF, 30), 0, "terminator")
eq(B.ReadUInt16(BUF, 32), 0xEEEE, "after terminator untouched")
eq(B.ReadString(BUF, 24), "abc", "ReadString")
local astral = "\240\159\152\128" -- U+1F600, two units
eq(B.WriteString(BUF, 24, astral .. "\195\169", 4), true, "astral and e-acute")
eq(B.ReadUInt16(BUF, 24), 0xD83D, "high surrogate"); eq(B.ReadUInt16(BUF, 26), 0xDE00, "low surrogate")
eq(B.ReadUInt16(BUF, 28), 0xE9, "e-acute unit")
eq(B.ReadString(BUF, 24), astral .. "\195\169", "round trip")
eq(B.ReadString(nil, 0), "", "null address")
-- A four-byte form of a code point below 10000 (hexadecimal) is one unit, not a pair.
eq(B.WriteString(BUF, 24, "\240\144\128\128" .. "\240\128\129\129", 4), true, "four-byte forms")
eq(B.ReadUInt16(BUF, 24), 0xD800, "U+10000 high"); eq(B.ReadUInt16(BUF, 26), 0xDC00, "U+10000 low")
eq(B.ReadUInt16(BUF, 28), 0x41, "overlong A"); eq(B.ReadUInt16(BUF, 30), 0, "terminator after overlong")

-- Nothing outside the buffer is reachable.
local outside = {
    {"read past end", function() B.ReadInt32(BUF, BUF_SIZE - 3) end},
    {"read before start", function() B.ReadByte(BUF, -1) end},
    {"double past end", function() B.ReadDouble(BUF, BUF_SIZE - 7) end},
    {"huge offset", function() B.ReadByte(BUF, 2147483647) end},
    {"AddPtr out", function() B.AddPtr(BUF, BUF_SIZE + 1) end},
    {"write past end", function() B.WriteString(BUF, BUF_SIZE - 4, "abc", 10) end},
}
for _, c in ipairs(outside) do
    raises(c[2], "outside the buffer", c[1])
end
-- The end of a buffer is a valid AddPtr result but no longer inside it.
raises(function() B.ReadByte(B.AddPtr(BUF, BUF_SIZE), 0) end, "not a known buffer", "read at the end pointer")
raises(function() B.ReadInt32(UNKNOWN, 0) end, "not a known buffer", "unregistered pointer")
raises(function() B.ReadInt32(pb.new_iostring(), 0) end, "not a known buffer", "full userdata of another module")
raises(function() B.ReadString(UNKNOWN, 0) end, "not a known buffer", "ReadString of unregistered pointer")
