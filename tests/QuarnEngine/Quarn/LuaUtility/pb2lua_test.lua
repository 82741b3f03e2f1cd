-- Pb2Lua tables; unsigned 32-bit fields come as their bits read signed, 64-bit fields as
-- their low 32 bits read signed, strings and bytes with their full length.
local P = Pb2Lua
local m = P.Pb2LuaByMsgnameAndIndex("ItemConf", 1)
local fields = {
    {"index", 1}, {"version", 1}, {"u32", -294967296}, {"name", "first"}, {"blob", "x\0y"}, {"color", "GREEN"},
    {"d", 2.5}, {"f", 0.25}, {"flag", true}, {"s32", -5}, {"fx", -294967296},
}
for _, c in ipairs(fields) do
    eq(m[c[1]], c[2], "field " .. c[1])
end
eq(m.i64, 5, "int64 2^32 + 5: its low 32 bits")
eq(m.u64, -1, "uint64 2^64 - 1: its low 32 bits read signed")
eq(m.sf64, -2, "sfixed64 -2")
eq(#m.colors, 2, "repeated enum count")
eq(m.colors[1], "RED", "repeated enum 1"); eq(m.colors[2], "BLUE", "repeated enum 2")
eq(m.sub.a, 7, "sub.a"); eq(m.sub.s, "in", "sub.s")
eq(#m.subs, 2, "repeated message count"); eq(m.subs[2].a, 2, "subs[2].a")
eq(table.concat(m.nums, ","), "1,2,3", "repeated scalar")
eq(m.unset.a, 0, "unset message converts its default"); eq(m.unset.s, "", "default string")

-- Unset scalars give their defaults.
local two = P.Pb2LuaByMsgnameAndIndex("ItemConf", 2)
eq(two.name, "second again", "a later index replaces the earlier")
eq(two.version, 2, "later version")
eq(two.u32, 0, "default number"); eq(two.flag, false, "default bool"); eq(two.color, "RED", "default enum")
eq(#two.nums, 0, "empty repeated")
eq(two.i64, 0, "default int64")

eq(next(P.Pb2LuaByMsgnameAndIndex("ItemConf", 3)), nil, "absent index")
eq(next(P.Pb2LuaByMsgnameAndIndex("NoSuchType", 1)), nil, "absent type")
eq(next(P.Pb2LuaByMsgnameAndIndex("NoVersion", 1)), nil, "type without version loads nothing")
eq(next(P.Pb2LuaByMsgnameAndIndex("Missing", 1)), nil, "missing data file")

-- Indexes 1, 2 and 5: three entries, the third empty.
local all = P.Pb2LuaByMsgname("ItemConf")
eq(#all, 3, "array of the message count")
eq(all[1].name, "first", "entry 1"); eq(all[2].name, "second again", "entry 2")
eq(next(all[3]), nil, "entry 3 empty")

-- A type that contains itself converts to a bounded depth.
local node = P.Pb2LuaByMsgnameAndIndex("Node", 1)
eq(node.next.index, 2, "nested message")
local depth = 0
while node.next do node = node.next; depth = depth + 1 end
ok(depth > 2 and depth < 64, "self-containing type stops")

raises(function() P.Pb2LuaByMsgnameAndIndex({}, 1) end, "bad argument #1", "type name")
raises(function() P.Pb2LuaByMsgnameAndIndex("ItemConf", "x") end, "bad argument #2", "index")
