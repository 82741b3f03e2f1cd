-- LuaInt64 and LuaUInt64: 8-byte little-endian values.
local I, U = LuaInt64, LuaUInt64
local FF8 = bytes(255, 255, 255, 255, 255, 255, 255, 255)

-- Functions in registration order, same names in both modules.
local names = {"Make", "FromString", "And", "Or", "Xor", "LShift", "RShift", "FromDouble", "ToDouble",
               "ToString", "ToHexString", "GetHighAndLow"}
for _, n in ipairs(names) do
    eq(type(I[n]), "function", "LuaInt64." .. n)
    eq(type(U[n]), "function", "LuaUInt64." .. n)
end

local cases = {
    {"Make(-1,-1)", function() return I.Make(-1, -1) end, FF8},
    {"Make(1,0)", function() return I.Make(1, 0) end, bytes(0, 0, 0, 0, 1, 0, 0, 0)},
    {"U.Make(1,0)", function() return U.Make(1, 0) end, bytes(0, 0, 0, 0, 1, 0, 0, 0)},
    {"I.ToString(-1)", function() return I.ToString(FF8) end, "-1"},
    {"U.ToString(-1)", function() return U.ToString(FF8) end, "18446744073709551615"},
    {"I.ToHex", function() return I.ToHexString(FF8) end, "0xffffffffffffffff"},
    {"U.ToHex", function() return U.ToHexString(FF8) end, "0xffffffffffffffff"},
    {"ToHex(4294967296)", function() return I.ToHexString(I.Make(1, 0)) end, "0x100000000"},
    {"ToString(2^32)", function() return U.ToString(U.Make(1, 0)) end, "4294967296"},
    {"I.RShift(-8,1)", function() return I.ToString(I.RShift(I.FromDouble(-8), 1)) end, "-4"},
    {"U.RShift(-8,1)", function() return U.RShift(I.FromDouble(-8), 1) end, bytes(0xFC, 255, 255, 255, 255, 255, 255, 0x7F)},
    {"LShift 64", function() return I.LShift(I.Make(0, 5), 64) end, I.Make(0, 5)},
    {"LShift 65", function() return I.LShift(I.Make(0, 5), 65) end, I.Make(0, 10)},
    {"LShift 32", function() return U.LShift(U.Make(0, 1), 32) end, U.Make(1, 0)},
    {"LShift -1 counts 0", function() return U.LShift(U.Make(0, 3), -1) end, U.Make(0, 3)},
    {"And", function() return I.And(I.Make(0, 12), I.Make(0, 10)) end, I.Make(0, 8)},
    {"Or", function() return U.Or(U.Make(0, 12), U.Make(0, 10)) end, U.Make(0, 14)},
    {"Xor", function() return I.Xor(I.Make(0, 12), I.Make(0, 10)) end, I.Make(0, 6)},
    {"FromString blanks", function() return I.ToString(I.FromString("  42xyz")) end, "42"},
    {"FromString no digits", function() return I.FromString("abc") end, I.Make(0, 0)},
    {"FromString negative", function() return I.ToString(I.FromString("-9000000000")) end, "-9000000000"},
    {"FromString overflow", function() return I.ToString(I.FromString("99999999999999999999")) end, "9223372036854775807"},
    {"U.FromString max", function() return U.FromString("18446744073709551615") end, FF8},
    {"U.FromDouble(-3)", function() return U.FromDouble(-3) end, U.Make(0, 0)},
    {"I.FromDouble(1e30)", function() return I.ToString(I.FromDouble(1e30)) end, "9223372036854775807"},
    {"I.FromDouble(-1e30)", function() return I.ToString(I.FromDouble(-1e30)) end, "-9223372036854775808"},
    {"I.FromDouble(nan)", function() return I.FromDouble(0/0) end, I.Make(0, 0)},
    {"I.FromDouble(-2.9)", function() return I.ToString(I.FromDouble(-2.9)) end, "-2"},
    {"U.FromDouble(1e30)", function() return U.FromDouble(1e30) end, FF8},
    {"I.ToDouble", function() return I.ToDouble(I.FromDouble(-123456789012)) end, -123456789012},
    {"U.ToDouble", function() return U.ToDouble(FF8) end, 18446744073709551615},
}
for _, c in ipairs(cases) do
    eq(c[2](), c[3], c[1])
end

-- GetHighAndLow: signed halves in LuaInt64, unsigned numbers in LuaUInt64.
local v = bytes(255, 255, 255, 255, 1, 0, 0, 0)
local h, l = I.GetHighAndLow(v)
eq(h, 1, "I high"); eq(l, -1, "I low")
h, l = U.GetHighAndLow(v)
eq(h, 1, "U high"); eq(l, 4294967295, "U low")
h, l = I.GetHighAndLow(FF8)
eq(h, -1, "I high of -1"); eq(l, -1, "I low of -1")

-- A value made by one module reads in the other.
eq(U.ToString(I.FromDouble(-1)), "18446744073709551615", "cross-module bits")

-- Length and type errors.
local errors = {
    {function() I.ToString("1234567") end, "bad int64 string length (8 expected, got 7)"},
    {function() I.ToString(5) end, "bad int64 string length (8 expected, got 1)"},
    {function() U.And("123456789", FF8) end, "bad uint64 string length (8 expected, got 9)"},
    {function() U.RShift(FF8, "x") end, "bad argument #2"},
    {function() I.Make("a", 1) end, "bad argument #1"},
    {function() I.ToString({}) end, "bad argument #1"},
}
for i, c in ipairs(errors) do
    raises(c[1], c[2], "error case " .. i)
end
