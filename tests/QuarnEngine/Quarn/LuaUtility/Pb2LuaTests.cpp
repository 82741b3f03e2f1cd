// Pb2Lua: the configuration schema and data files written here (records encoded by
// protoc), read into Lua tables.
#include <cstdio>

#include "tests/QuarnEngine/Quarn/LuaUtility/LuaTestUtil.h"

using namespace luatest;

namespace
{
std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Pb2LuaTest : public LuaModuleTest
{
public:
    // protoc's encoding of one text-format message of the test schema.
    std::vector<unsigned char> Encode(const std::string& type, const std::string& text)
    {
        std::string in = Path("msg.txt");
        std::string out = Path("msg.bin");
        std::ofstream(in) << text;
        std::string cmd = "protoc --proto_path=" + SourceDir() + "/tests/QuarnEngine/Quarn/LuaUtility --encode=" + type +
                          " config_common.proto < " + in + " > " + out;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ReadAll(out);
    }

    // Records of a data file: u32 (not read), u32 length, the message.
    void WriteData(const std::string& type, const std::vector<std::string>& texts, const std::vector<unsigned char>& tail = {})
    {
        Bytes b;
        for (const std::string& t : texts)
        {
            std::vector<unsigned char> m = Encode(type, t);
            b.U32(0xC0FFEE).U32(static_cast<uint32_t>(m.size())).Add(m);
        }
        b.Add(tail);
        WriteFile("Configs/configuration/" + type, b.data);
    }
};
}

TEST_F(Pb2LuaTest, ConfigurationMessagesBecomeTables)
{
    // Before the schema exists every call answers an empty table, and the schema is
    // looked for again on the next call.
    ASSERT_EQ(luaL_dostring(L, "local t = Pb2Lua.Pb2LuaByMsgnameAndIndex('ItemConf', 1) assert(next(t) == nil) "
                               "t = Pb2Lua.Pb2LuaByMsgname('ItemConf') assert(next(t) == nil)"),
              0)
        << lua_tostring(L, -1);
    EXPECT_NE(Console().find("proto file Configs/configuration/config_common.proto not exist or it's empty!"),
              std::string::npos);

    WriteFile("Configs/configuration/config_common.proto",
              ReadAll(SourceDir() + "/tests/QuarnEngine/Quarn/LuaUtility/config_common.proto"));
    WriteData("ItemConf",
              {"index: 1 version: 1 u32: 4000000000 i64: 4294967301 u64: 18446744073709551615 name: \"first\" "
               "blob: \"x\\000y\" color: GREEN colors: [RED, BLUE] sub { a: 7 s: \"in\" } subs { a: 1 } subs { a: 2 } "
               "nums: [1, 2, 3] d: 2.5 f: 0.25 flag: true s32: -5 fx: 4000000000 sf64: -2",
               "index: 2 version: 1 name: \"second\"",
               "index: 5 version: 1 name: \"fifth\"",
               "index: 2 version: 2 name: \"second again\""});
    WriteData("NoVersion", {"index: 1 x: 5"});
    WriteData("Node", {"index: 1 version: 1 next { index: 2 }"});
    // A record whose length runs past the end of the file ends the reading.
    Bytes damaged;
    damaged.U32(0).U32(1000).U32(1);
    WriteData("Missing", {}, damaged.data);
    std::remove(Path("Configs/configuration/Missing").c_str());

    EXPECT_EQ(RunScript("pb2lua_test.lua"), "") << Console();
    EXPECT_NE(Console().find("parse file Configs/configuration/config_common.proto succeed!"), std::string::npos);
    EXPECT_NE(Console().find("{[msg name: ItemConf] [index: 1]}"), std::string::npos);
    EXPECT_NE(Console().find("pb binary file Configs/configuration/Missing not exist or it's empty!"), std::string::npos);

    // A type loads once, also when its file was missing.
    WriteData("Missing", {"index: 1 version: 1"});
    ASSERT_EQ(luaL_dostring(L, "assert(next(Pb2Lua.Pb2LuaByMsgnameAndIndex('Missing', 1)) == nil)"), 0)
        << lua_tostring(L, -1);
}
