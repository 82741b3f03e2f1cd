-- Decodes protoc's encoding of a wiretest.Sample with the pb primitives.
local s = ENCODED
local pos = 0
local got = {}
while pos < #s do
    local key
    key, pos = pb.varint_decoder(s, pos, 5)
    local field, wire = math.floor(key / 8), key % 8
    if wire == 0 then
        local kind = (field == 3 or field == 7 or field == 10) and 4 or 5
        got[field], pos = pb.varint_decoder(s, pos, kind)
    elseif wire == 1 then
        local fmt = field == 5 and "d" or "Q"
        got[field] = pb.struct_unpack(string.byte(fmt), s, pos)
        pos = pos + 8
    elseif wire == 5 then
        local fmt = field == 9 and "f" or "I"
        got[field] = pb.struct_unpack(string.byte(fmt), s, pos)
        pos = pos + 4
    elseif wire == 2 then
        local n
        n, pos = pb.varint_decoder(s, pos, 5)
        got[field] = s:sub(pos + 1, pos + n)
        pos = pos + n
    else
        error("unexpected wire type " .. wire)
    end
end
local want = {
    {1, 300},
    {2, -5, function(v) return pb.zig_zag_decode32(v) end},
    {3, "1099511627776", function(v) return LuaInt64.ToString(v) end},
    {4, 42},
    {5, 2.5},
    {6, "hello"},
    {7, "-3000000000", function(v) return LuaInt64.ToString(pb.zig_zag_decode64(v)) end},
    {8, "18446744073709551615", function(v) return pb.uint64_to_string(v) end},
    {9, 0.5},
    {10, "18446744073709551615", function(v) return pb.uint64_to_string(v) end},
}
for _, c in ipairs(want) do
    local v = got[c[1]]
    if c[3] then v = c[3](v) end
    eq(v, c[2], "field " .. c[1])
end
