-- Version, file, configuration and encoding members; digests and Base64 are checked
-- against md5sum and base64.
local root = GameLib.GetDataRoot()
local dir = Test.Dir()

local function shell(cmd)
  local p = io.popen(cmd)
  local out = p:read("*a")
  p:close()
  return out
end

local function md5sum_of(text)
  local path = dir .. "/md5_input"
  write_file(path, text)
  return string.match(shell("md5sum '" .. path .. "'"), "^(%x+)")
end

local function base64_of(text)
  local path = dir .. "/b64_input"
  write_file(path, text)
  return (string.gsub(shell("base64 -w0 '" .. path .. "'"), "%s", ""))
end

run_cases({
  {"versions", function()
    local v = GameLib.GetLocalVersion()
    expect_eq(table.concat(v, ","), "-1,0,0", "unreadable local version")
    Test.Set("patcher", 3, 1, 4)
    expect_eq(table.concat(GameLib.GetLocalVersion(), ","), "3,1,4", "local version")
    expect_eq(GameLib.GetLocalPreviewText(), "", "local preview")
    expect_eq(GameLib.GetServerPreviewText(), "", "server preview")
    expect_eq(GameLib.GetCombinedOption(), true, "skipPatch makes the combined option")
  end},
  {"Md5Hex against md5sum", function()
    each({"", "abc", "The quick brown fox", "\0\1\2\255", string.rep("x", 1000)}, function(text)
      expect_eq(GameLib.Md5Hex(text), md5sum_of(text), "digest of " .. #text .. " bytes")
    end)
    expect_eq(GameLib.Md5Hex(12), md5sum_of("12"), "a number hashes its text")
    expect_eq(GameLib.Md5Hex(nil), nil, "nil")
    expect_eq(GameLib.Md5Hex({}), nil, "table")
  end},
  {"Base64 against base64", function()
    each({"", "f", "fo", "foo", "foob", "fooba", "foobar", "h\195\169llo \226\130\172"}, function(text)
      local encoded = GameLib.EncodeBase64(text)
      expect_eq(encoded, base64_of(text), "encode " .. text)
      expect_eq(GameLib.DecodeBase64(encoded), text, "round trip " .. text)
    end)
    expect_eq(GameLib.DecodeBase64("Zm9v\nYmFy"), "foobar", "white space skipped")
    each({"Zm9", "Zm9v!A==", "Z===", "=Zm9", "Zm9vYg=a"}, function(bad)
      expect_error(function() GameLib.DecodeBase64(bad) end, "not valid Base64", bad)
    end)
    expect_eq(GameLib.DecodeBase64("/w=="), "\239\191\189", "invalid UTF-8 becomes U+FFFD")
    expect_eq(select("#", GameLib.BufferToBase64("not userdata")), 0, "no result for a non-userdata")
    expect_error(function() GameLib.BufferToBase64(Test.NewObject("x")) end, "byte array", "wrong class")
    local handle = ByteArrayHandle and ByteArrayHandle.New and ByteArrayHandle.New(GameLib.EncodeBase64("x"))
    if handle then expect_eq(GameLib.BufferToBase64(handle), base64_of(GameLib.EncodeBase64("x")), "handle") end
  end},
  {"files and folders", function()
    expect_error(function() GameLib.ReadDataFile(5) end, "argument 1", "not a path")
    expect_eq(GameLib.ReadDataFile("no/such/file.bin"), nil, "missing file")
    expect_eq(GameLib.ConvertGifToPng(dir .. "/missing.gif"), 1, "failed conversion")
    -- One black pixel: the patcher's converter writes its PNG beside it.
    local gif = io.open(dir .. "/dot.gif", "wb")
    gif:write("GIF89a\1\0\1\0\128\0\0\0\0\0\255\255\255,\0\0\0\0\1\0\1\0\0\2\2\68\1\0;")
    gif:close()
    expect_eq(GameLib.ConvertGifToPng(dir .. "/dot.gif"), 0, "converted")
    local png = io.open(dir .. "/dot.gif.png", "rb")
    expect_eq(png and png:read(4), "\137PNG", "the PNG beside the GIF")
    if png then png:close() end
    GameLib.CreateFolder(root .. "/made/deep")
    expect(os.execute("test -d '" .. root .. "/made/deep'") == 0, "created")
    expect_error(function() GameLib.CreateFolder("/tmp/not-ours") end, "outside the game's folders", "confined")
    expect_eq(GameLib.HasDataFolder(), os.execute("test -d '" .. root .. "/config'") == 0, "data folder")
    expect(string.find(GameLib.GetLaunchConfigText(), '"skip_patch": true', 1, true) ~= nil, "launch configuration")
    local address = GameLib.GetLocalAddress()
    expect(address == "" or string.find(address, "^%d+%.%d+%.%d+%.%d+$") ~= nil, "an IPv4 text: " .. address)
    expect_eq(GameLib.CountLoadedTextures(), 0, "no loader entries")
  end},
  {"client configuration", function()
    os.execute("mkdir -p '" .. root .. "/config'")
    write_file(root .. "/config/client.xml", '<client section="east" value="v-9"/>')
    write_file(root .. "/config/client_sections.xml",
      '<sections><west><server host="w"/></west><east><server host="a" port="1"/>' ..
      '<server host="b" port="2"/><flag/><entity a="&amp;&lt;"/></east></sections>')
    Test.Set("configReset")
    expect_eq(GameLib.GetConfigValue(), "v-9", "root value")
    local s = GameLib.GetConfigSection()
    expect_eq(s.server.host, "b", "a later child replaces the earlier")
    expect_eq(s.server.port, "2", "texts")
    expect_eq(next(s.flag), nil, "a child without attributes is an empty table")
    expect_eq(s.entity.a, "&<", "entities decoded")
    expect_eq(s.west, nil, "other sections are not read")
    write_file(root .. "/config/client.xml", '<client section="north"/>')
    Test.Set("configReset")
    expect_eq(GameLib.GetConfigSection(), nil, "no such section")
    expect_eq(GameLib.GetConfigValue(), "", "absent attribute")
    write_file(root .. "/config/client.xml", '<client section=')
    Test.Set("configReset")
    expect_eq(GameLib.GetConfigSection(), nil, "unparsable file")
  end},
})
