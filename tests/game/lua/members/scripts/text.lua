-- UTF-16 members: little-endian bytes without a byte-order mark, raw bytes both ways
-- (zero bytes included), replacement of what cannot be decoded, and a Lua error for a
-- value that has no bytes.
local function hex(s)
  return (string.gsub(s, ".", function(c) return string.format("%02x", string.byte(c)) end))
end

run_cases({
  {"three ASCII letters are six bytes and come back", function()
    local bytes = GameLib.EncodeUtf16("abc")
    expect_eq(#bytes, 6, "six bytes")
    expect_eq(hex(bytes), "610062006300", "each letter then a zero byte")
    expect_eq(GameLib.DecodeUtf16(bytes), "abc", "the text back")
  end},
  {"texts beyond ASCII, embedded zeros and the empty text", function()
    local rows = {
      {"", ""},
      {"\195\169t\195\169", "e9007400e900"},          -- été
      {"\226\130\172", "ac20"},                       -- the euro sign
      {"\240\159\152\128", "3dd800de"},               -- a surrogate pair
      {"a\0b", "610000006200"},
      {"\255", "fdff"},                               -- invalid UTF-8 becomes U+FFFD
    }
    for _, row in ipairs(rows) do
      local bytes = GameLib.EncodeUtf16(row[1])
      expect_eq(hex(bytes), row[2], "encode " .. hex(row[1]))
      if row[1] ~= "\255" then
        expect_eq(GameLib.DecodeUtf16(bytes), row[1], "round trip " .. hex(row[1]))
      end
    end
  end},
  {"what cannot be decoded becomes U+FFFD", function()
    expect_eq(GameLib.DecodeUtf16("a\0b"), "a\239\191\189", "a dangling final byte")
    expect_eq(GameLib.DecodeUtf16("\0\216a\0"), "\239\191\189a", "a lone high surrogate")
    expect_eq(GameLib.DecodeUtf16("\0\220"), "\239\191\189", "a lone low surrogate")
    expect_eq(GameLib.DecodeUtf16(12), "\227\136\177", "a number reads as its text's bytes (U+3231)")
  end},
  {"a value without bytes raises a Lua error", function()
    for _, v in ipairs({{}, true, print}) do
      expect_error(function() GameLib.DecodeUtf16(v) end, "DecodeUtf16: the argument must be a string", type(v))
      expect_error(function() GameLib.EncodeUtf16(v) end, "EncodeUtf16: the argument must be a string", type(v))
    end
    expect_error(function() GameLib.DecodeUtf16() end, "DecodeUtf16", "nothing")
  end},
})
