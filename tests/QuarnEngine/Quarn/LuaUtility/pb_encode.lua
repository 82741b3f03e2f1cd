-- Encodes a wiretest.Sample with the pb primitives, as the game's Lua encoder does.
local w, get = collector()
local function tag(field, wire) pb.varint_encoder(w, 5, field * 8 + wire) end
local function lenbytes(s) pb.varint_encoder(w, 5, #s); w(s) end

tag(1, 0); pb.varint_encoder(w, 5, 300)
tag(2, 0); pb.varint_encoder(w, 5, pb.zig_zag_encode32(-5))
tag(3, 0); pb.varint_encoder(w, 4, LuaInt64.Make(256, 0))
tag(4, 5); pb.struct_pack(w, string.byte("I"), 42)
tag(5, 1); pb.struct_pack(w, string.byte("d"), 2.5)
tag(6, 2); lenbytes("a\0b")
tag(7, 0); pb.varint_encoder(w, 4, pb.zig_zag_encode64(LuaInt64.FromDouble(-3000000000)))
tag(8, 1); pb.struct_pack(w, string.byte("Q"), LuaUInt64.FromString("18446744073709551615"))
tag(9, 5); pb.struct_pack(w, string.byte("f"), 0.5)
tag(10, 0); pb.varint_encoder(w, 2, LuaUInt64.FromString("18446744073709551615"))
ENCODED = get()

-- The same bytes through an IOString.
local io = pb.new_iostring()
io:write(ENCODED)
eq(tostring(io), ENCODED, "IOString holds the message")
