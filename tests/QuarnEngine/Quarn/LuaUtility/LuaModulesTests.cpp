// Lua test scripts run against the 64-bit, binary and protobuf wire modules.
#include <cstdio>
#include <cstring>

#include "QuarnEngine/Quarn/LuaUtility/LuaBinary.h"
#include "tests/QuarnEngine/Quarn/LuaUtility/LuaTestUtil.h"

using namespace luatest;

namespace
{
std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string ProtoDir()
{
    return SourceDir() + "/tests/QuarnEngine/Quarn/LuaUtility";
}
}

TEST_F(LuaModuleTest, Int64Modules)
{
    EXPECT_EQ(RunScript("int64_test.lua"), "");
}

TEST_F(LuaModuleTest, BinaryModuleReadsAndWritesInsideRegisteredBuffers)
{
    unsigned char buf[64];
    std::memset(buf, 0xEE, sizeof(buf));
    const unsigned char head[8] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    std::memcpy(buf, head, 8);
    float one = 1.0f;
    std::memcpy(buf + 8, &one, 4);
    std::memset(buf + 12, 0, 4);
    double dOne = 1.0;
    std::memcpy(buf + 16, &dOne, 8);
    buf[63] = 0x5A;
    unsigned char other[16] = {};
    LuaBinary_RegisterRegion(buf, sizeof(buf));
    lua_pushlightuserdata(L, buf);
    lua_setglobal(L, "BUF");
    lua_pushinteger(L, sizeof(buf));
    lua_setglobal(L, "BUF_SIZE");
    lua_pushlightuserdata(L, other);
    lua_setglobal(L, "UNKNOWN");
    EXPECT_EQ(RunScript("cbinary_test.lua"), "");
    LuaBinary_UnregisterRegion(buf);
    // Unregistered memory is no longer reachable.
    EXPECT_NE(RunScript("cbinary_test.lua").find("not a known buffer"), std::string::npos);
}

TEST_F(LuaModuleTest, ProtobufWirePrimitives)
{
    EXPECT_EQ(RunScript("pb_test.lua"), "");
}

// The Lua encoder's bytes, read back by protoc against the schema and raw.
TEST_F(LuaModuleTest, ProtobufEncodingReadsBackWithProtoc)
{
    ASSERT_EQ(RunScript("pb_encode.lua"), "");
    lua_getglobal(L, "ENCODED");
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    ASSERT_NE(s, nullptr);
    WriteFile("encoded.bin", std::vector<unsigned char>(s, s + len));
    lua_pop(L, 1);
    std::string decoded = RunCommand("protoc --proto_path=" + ProtoDir() + " --decode=wiretest.Sample wire_test.proto < " +
                                     Path("encoded.bin") + " 2>&1");
    EXPECT_EQ(decoded, "id: 300\n"
                       "delta: -5\n"
                       "big: 1099511627776\n"
                       "f32: 42\n"
                       "d: 2.5\n"
                       "name: \"a\\000b\"\n"
                       "neg: -3000000000\n"
                       "f64: 18446744073709551615\n"
                       "fl: 0.5\n"
                       "huge: 18446744073709551615\n");
    std::string raw = RunCommand("protoc --decode_raw < " + Path("encoded.bin") + " 2>&1");
    EXPECT_NE(raw.find("1: 300\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("2: 9\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("3: 1099511627776\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("7: 5999999999\n"), std::string::npos) << raw;
}

// protoc's encoding of a text message, decoded by the Lua decoder.
TEST_F(LuaModuleTest, ProtobufDecodingOfProtocOutput)
{
    std::string text = "id: 300 delta: -5 big: 1099511627776 f32: 42 d: 2.5 name: \"hello\" neg: -3000000000 "
                       "f64: 18446744073709551615 fl: 0.5 huge: 18446744073709551615";
    WriteFile("sample.txt", std::vector<unsigned char>(text.begin(), text.end()));
    RunCommand("protoc --proto_path=" + ProtoDir() + " --encode=wiretest.Sample wire_test.proto < " + Path("sample.txt") +
               " > " + Path("sample.bin"));
    std::vector<unsigned char> bin = ReadFile("sample.bin");
    ASSERT_FALSE(bin.empty());
    lua_pushlstring(L, reinterpret_cast<const char*>(bin.data()), bin.size());
    lua_setglobal(L, "ENCODED");
    EXPECT_EQ(RunScript("pb_decode.lua"), "");
}
