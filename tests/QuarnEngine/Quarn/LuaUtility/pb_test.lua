-- The pb module's primitives.
local names = {"varint_encoder", "signed_varint_encoder", "varint_size", "signed_varint_size", "read_tag",
               "struct_pack", "struct_unpack", "number_to_int64", "uint64_to_string", "int64_to_string",
               "varint_decoder", "signed_varint_decoder", "zig_zag_decode32", "zig_zag_encode32",
               "zig_zag_decode64", "zig_zag_encode64", "new_iostring"}
for _, n in ipairs(names) do
    eq(type(pb[n]), "function", "pb." .. n)
end
ok(debug.getregistry()["protobuf.IOString"] ~= nil, "IOString metatable in the registry")

local function encode(kind, value)
    local w, get = collector()
    pb.varint_encoder(w, kind, value)
    return get()
end

local u64 = LuaUInt64
local encodings = {
    {5, 300, bytes(0xAC, 0x02)},
    {5, 0, bytes(0)},
    {5, 127, bytes(0x7F)},
    {5, -1, bytes(255, 255, 255, 255, 255, 255, 255, 255, 255, 1)},
    {5, 2^32, bytes(0x80, 0x80, 0x80, 0x80, 0x10)},
    {4, u64.Make(0, 300), bytes(0xAC, 0x02)},
    {2, u64.FromString("18446744073709551615"), bytes(255, 255, 255, 255, 255, 255, 255, 255, 255, 1)},
    {5, 1e30, bytes(255, 255, 255, 255, 255, 255, 255, 255, 255, 1)},
}
for i, c in ipairs(encodings) do
    eq(encode(c[1], c[2]), c[3], "varint_encoder case " .. i)
end
local w, get = collector()
pb.signed_varint_encoder(w, 5, 300)
eq(get(), bytes(0xAC, 0x02), "signed_varint_encoder")

local sizes = {
    {127, 1}, {128, 2}, {2^14 - 1, 2}, {2^14, 3}, {2^48, 7}, {2^49, 8}, {2^56, 9}, {2^63, 10}, {-1, 10},
    {u64.Make(0, 1), 1}, {u64.FromString("18446744073709551615"), 10},
}
for _, c in ipairs(sizes) do
    eq(pb.varint_size(c[1]), c[2], "varint_size " .. hex(c[1]))
end
eq(pb.signed_varint_size(-1), 10, "signed size -1")
eq(pb.signed_varint_size(1), 1, "signed size 1")
eq(pb.signed_varint_size(LuaInt64.FromDouble(-5)), 10, "signed size of 8-byte -5")

-- Decoding.
local v, pos = pb.varint_decoder(bytes(0xAC, 0x02), 0, 5)
eq(v, 300, "decode 300"); eq(pos, 2, "pos after 300")
v, pos = pb.varint_decoder(bytes(0xAC, 0x02), 0, 4)
eq(v, u64.Make(0, 300), "decode 300 as 8 bytes"); eq(pos, 2, "pos")
v, pos = pb.signed_varint_decoder(bytes(9, 0xAC, 0x02), 1, 5)
eq(v, 300, "decode at offset"); eq(pos, 3, "pos at offset")
v = pb.varint_decoder(bytes(255, 255, 255, 255, 255, 255, 255, 255, 255, 1), 0, 5)
eq(v, -1, "all ones as number")
local tag, after = pb.read_tag(bytes(0x08, 0x96, 0x01), 0)
eq(tag, bytes(0x08), "read_tag"); eq(after, 1, "read_tag pos")
tag, after = pb.read_tag(bytes(0x08, 0x96, 0x01), 1)
eq(tag, bytes(0x96, 0x01), "read_tag two bytes"); eq(after, 3, "read_tag pos 2")

local bad = {
    {function() pb.varint_decoder(bytes(0x80), 0, 5) end, "error data"},
    {function() pb.read_tag(bytes(0x08, 0x96), 1) end, "error data"},
    {function() pb.varint_decoder(bytes(0x01), 1, 5) end, "error data"},
    {function() pb.varint_decoder(string.rep("\255", 11) .. "\1", 0, 5) end, "error data"},
    {function() pb.varint_decoder(bytes(1), -1, 5) end, "Out of range"},
    {function() pb.varint_encoder(function() end, 2, 5) end, "8 bytes string expected, got len 1"},
    {function() pb.uint64_to_string("abc") end, "bad argument #1 to check64BitStringValue (8 bytes string expected, got len 3)"},
    {function() pb.struct_pack(function() end, string.byte("x"), 1) end, "Unknown, format"},
    {function() pb.struct_unpack(string.byte("x"), "12345678", 0) end, "Unknown, format"},
    {function() pb.struct_unpack(string.byte("I"), "123", 0) end, "Out of range"},
    {function() pb.struct_unpack(string.byte("d"), "12345678", 1) end, "Out of range"},
    {function() pb.struct_unpack(string.byte("i"), "1234", -1) end, "Out of range"},
    {function() pb.zig_zag_encode32("x") end, "bad argument #1"},
}
for i, c in ipairs(bad) do
    raises(c[1], c[2], "error case " .. i)
end

-- Fixed-width packing.
local function pack(fmt, value)
    local w, get = collector()
    pb.struct_pack(w, type(fmt) == "number" and fmt or string.byte(fmt), value)
    return get()
end
local packs = {
    {"I", -1, bytes(0, 0, 0, 0)},
    {"I", 4294967295, bytes(255, 255, 255, 255)},
    {"I", 1e12, bytes(255, 255, 255, 255)},
    {"i", -1, bytes(255, 255, 255, 255)},
    {"i", 3e9, bytes(255, 255, 255, 0x7F)},
    {"f", 1.0, bytes(0, 0, 0x80, 0x3F)},
    {"d", 1.0, bytes(0, 0, 0, 0, 0, 0, 0xF0, 0x3F)},
    {"Q", u64.Make(1, 2), bytes(2, 0, 0, 0, 1, 0, 0, 0)},
    {"q", u64.Make(1, 2), bytes(2, 0, 0, 0, 1, 0, 0, 0)},
}
for _, c in ipairs(packs) do
    eq(pack(c[1], c[2]), c[3], "struct_pack " .. c[1] .. " " .. tostring(c[2]))
end
-- The format's low 8 bits select it.
eq(pack(256 + string.byte("i"), -1), bytes(255, 255, 255, 255), "format low bits")
local unpacks = {
    {"I", bytes(255, 255, 255, 255), 4294967295},
    {"i", bytes(255, 255, 255, 255), -1},
    {"f", bytes(0, 0, 0x80, 0x3F), 1.0},
    {"d", bytes(0, 0, 0, 0, 0, 0, 0xF0, 0x3F), 1.0},
    {"Q", bytes(2, 0, 0, 0, 1, 0, 0, 0), u64.Make(1, 2)},
}
for _, c in ipairs(unpacks) do
    eq(pb.struct_unpack(string.byte(c[1]), "xx" .. c[2], 2), c[3], "struct_unpack " .. c[1])
end

-- Zigzag.
local zz = {{-1, 1}, {1, 2}, {0, 0}, {-2147483648, -1}, {2147483647, -2}}
for _, c in ipairs(zz) do
    eq(pb.zig_zag_encode32(c[1]), c[2], "zig_zag_encode32 " .. c[1])
    eq(pb.zig_zag_decode32(c[2]), c[1], "zig_zag_decode32 " .. c[2])
end
eq(pb.zig_zag_decode32(3), -2, "decode32 of 3")
eq(pb.zig_zag_encode64(LuaInt64.FromDouble(-1)), u64.Make(0, 1), "encode64 -1")
eq(pb.zig_zag_encode64(LuaInt64.FromDouble(1)), u64.Make(0, 2), "encode64 1")
eq(LuaInt64.ToString(pb.zig_zag_decode64(u64.Make(0, 3))), "-2", "decode64 3")
eq(pb.zig_zag_encode64(LuaInt64.FromString("-9223372036854775808")), u64.FromString("18446744073709551615"), "encode64 min")

eq(pb.number_to_int64(1), bytes(0, 0, 0, 0, 0, 0, 0xF0, 0x3F), "number_to_int64 is IEEE bits")
eq(pb.uint64_to_string(u64.FromString("18446744073709551615")), "18446744073709551615", "uint64_to_string")
eq(pb.int64_to_string(u64.FromString("18446744073709551615")), "-1", "int64_to_string")
eq(pb.int64_to_string("ignored", LuaInt64.FromDouble(-7)), "-7", "reads the last argument")

-- IOString.
local io = pb.new_iostring()
eq(#io, 0, "new is empty")
eq(tostring(io), "", "new tostring")
io:write("ab\0cd")
eq(#io, 5, "length with a zero byte")
eq(tostring(io), "ab\0cd", "tostring keeps the zero byte")
eq(io:sub(1, 5), "ab\0cd", "sub whole")
eq(io:sub(2, 3), "b\0", "sub middle")
raises(function() io:sub(0, 1) end, "Out of range", "sub begin 0")
raises(function() io:sub(3, 2) end, "Out of range", "sub end before begin")
raises(function() io:sub(1, 6) end, "Out of range", "sub past end")
io:clear()
eq(#io, 0, "clear")
io:write(string.rep("x", 65535))
eq(#io, 65535, "65535 bytes fit")
raises(function() io:write("y") end, "Out of range", "one more byte")
eq(#io, 65535, "failed write leaves it")
io:clear()
io:write("y")
eq(tostring(io), "y", "room again after clear")
raises(function() pb.new_iostring().write(5, "x") end, "bad argument #1", "write on a non-IOString")
