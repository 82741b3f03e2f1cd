// The "SkillCollision" and "movemap" Lua modules, driven by Lua test scripts, and the
// walkable-area bitmap's flat entries and file format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/SkillCollision/MoveMap.h"
#include "QuarnEngine/Quarn/SkillCollision/VT_SkillCollisionShape.h"
#include "tests/TestTempDir.h"

namespace
{
namespace fs = std::filesystem;

// The environment variable wins over the path compiled in, so a built test can run against a
// source tree in another place.
std::string SourceDir()
{
    const char* env = std::getenv("MOVRA_SOURCE_DIR");
    return env ? env : MOVRA_SOURCE_DIR;
}

class SkillLuaTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep tests that run at the same time out of each other's
        // folders.
        m_Dir = TestProcessTempDir() / (std::string("skillcol-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        // Loads by plain name, such as good.fpmb, are looked up in this layer, whereas
        // MoveMap_Save is given full paths through Path. Both must end in the same folder.
        g_AFilePackMan.SetLayer(0, m_Dir.string().c_str(), true);
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_SkillCollision(L);
        luaopen_movemap(L);
        // Drops whatever the module openers left on the stack, so each test starts with an empty
        // one.
        lua_settop(L, 0);
    }
    void TearDown() override
    {
        lua_close(L);
        // The current map is held outside the Lua state, so closing the state doesn't drop it; a
        // later test would otherwise start with this one's image.
        MoveMap_ReleaseCurrent();
        g_AFilePackMan.ReleaseAllLayers();
        std::error_code ec;
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        fs::remove_all(m_Dir, ec);
    }

    // Runs testlib.lua and then the named script in the same state, so the script can use the
    // globals the library defines. Returns an empty string when both succeed, otherwise the
    // message of the first failure; the second file is not run after a failed first.
    std::string RunScript(const std::string& name)
    {
        for (const std::string& file : {SourceDir() + "/tests/QuarnEngine/Quarn/LuaUtility/testlib.lua",
                                        SourceDir() + "/tests/QuarnEngine/Quarn/SkillCollision/" + name})
        {
            if (luaL_loadfile(L, file.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            {
                // The text belongs to the Lua stack, so it is copied before the pop. An error
                // value that is neither string nor number gives null and gets the fixed text.
                std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
                lua_pop(L, 1);
                return err;
            }
        }
        return "";
    }

    std::string Path(const std::string& rel) const { return (m_Dir / rel).string(); }

    void WriteFile(const std::string& rel, const std::vector<unsigned char>& data)
    {
        std::ofstream f(m_Dir / rel, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    std::vector<unsigned char> ReadFile(const std::string& rel) const
    {
        std::ifstream f(m_Dir / rel, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    lua_State* L = nullptr;
    fs::path m_Dir;
};

// Appends the lowest byte first: 3 becomes 03 00 00 00.
void Put32(std::vector<unsigned char>& d, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        d.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A bitmap file: optional magic and version, the payload length, then the payload.
std::vector<unsigned char> MapFile(bool magic, uint32_t version, int32_t bytesPerRow, int32_t rows, uint32_t bitBytes,
                                   int64_t payloadLen = -1)
{
    std::vector<unsigned char> d;
    if (magic)
    {
        for (char c : std::string("fpmb"))
            d.push_back(static_cast<unsigned char>(c));
        Put32(d, version);
    }
    else
        Put32(d, 1);
    // The default length is honest: 20 bytes for the five four-byte fields below plus the bitmap,
    // so 28 for 8 bitmap bytes. A value from 0 up is written as given, to let the header lie about
    // the data.
    Put32(d, static_cast<uint32_t>(payloadLen >= 0 ? payloadLen : 20 + bitBytes));
    Put32(d, static_cast<uint32_t>(bytesPerRow));
    Put32(d, static_cast<uint32_t>(rows));
    Put32(d, static_cast<uint32_t>(bytesPerRow * 8));
    Put32(d, static_cast<uint32_t>(rows));
    float scale = 2.0f;
    unsigned char s[4];
    std::memcpy(s, &scale, 4);
    d.insert(d.end(), s, s + 4);
    // Every cell is walkable, so a position reported as unreachable must lie outside the map.
    for (uint32_t i = 0; i < bitBytes; i++)
        d.push_back(0xFF);
    return d;
}
}

TEST_F(SkillLuaTest, SkillCollisionModule)
{
    EXPECT_EQ(RunScript("skillcollision_test.lua"), "");
}

TEST_F(SkillLuaTest, BitmapSavedByTheFlatEntriesLoadsInLua)
{
    AutoMove::CBitImage* image = MoveMap_Create(10, 4);
    ASSERT_NE(image, nullptr);
    // Ten cells need ten bits, which round up to two bytes. The spare bits count as cells too: x
    // 15 is accepted below and 16 is refused.
    EXPECT_EQ(image->m_iBytesPerRow, 2);
    // Walkable: the origin's cell (8, 2), the corner cell (0, 0) and cell (15, 3).
    MoveMap_SetBit(image, 8, 2, 1);
    MoveMap_SetBit(image, 0, 0, 1);
    MoveMap_SetBit(image, 15, 3, 1);
    // Set and then cleared: if clearing failed, byte 37 would read 0x03 instead of 0x01.
    MoveMap_SetBit(image, 9, 2, 1);
    MoveMap_SetBit(image, 9, 2, 0);
    MoveMap_SetBit(image, 16, 0, 1); // outside: refused, nothing written
    MoveMap_SetBit(image, -1, 0, 1);
    ASSERT_TRUE(MoveMap_Save(image, Path("map.fpmb").c_str()));
    EXPECT_FALSE(MoveMap_Save(image, Path("no/such/folder/map.fpmb").c_str()));
    // Opened but not written: every write to this device fails.
    EXPECT_FALSE(MoveMap_Save(image, "/dev/full"));
    MoveMap_Free(image);
    std::vector<unsigned char> file = ReadFile("map.fpmb");
    // 12 bytes of magic, version and length, 20 bytes of fields and 4 rows of 2 bytes make 40.
    ASSERT_EQ(file.size(), 40u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "fpmb");
    EXPECT_EQ(file[4], 3);
    EXPECT_EQ(file[8], 28);
    // A cell's byte is 32 + 2 * row + x / 8 and its bit is x % 8, lowest first. Cell (8, 2) gives
    // 32 + 4 + 1 = 37, bit 0; cell (15, 3) gives 32 + 6 + 1 = 39, bit 7, which is 0x80.
    EXPECT_EQ(file[32], 0x01); // cell (0, 0)
    EXPECT_EQ(file[37], 0x01); // cell (8, 2)
    EXPECT_EQ(file[39], 0x80); // cell (15, 3)

    // Two more inputs for the script: a file without magic that begins with the word 1, and one
    // with magic and version 7.
    WriteFile("old.fpmb", MapFile(false, 0, 2, 4, 8));
    WriteFile("v7.fpmb", MapFile(true, 7, 2, 4, 8));
    EXPECT_TRUE(MoveMap_IsReachable(123, 456)); // no image: everything
    EXPECT_EQ(RunScript("movemap_test.lua"), "");
}

TEST_F(SkillLuaTest, MalformedBitmapsAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> data;
    };
    std::vector<unsigned char> wrongMagic = MapFile(true, 3, 2, 4, 8);
    wrongMagic[0] = 'x';
    std::vector<unsigned char> magicOnly = MapFile(true, 3, 2, 4, 8);
    magicOnly.resize(4);
    std::vector<unsigned char> shortPayload = MapFile(true, 3, 2, 4, 8);
    shortPayload.resize(shortPayload.size() - 1);
    // Each case spoils one thing in an otherwise good file. For the overflow, 0x10000 * 0x10000 is
    // 2^32, which becomes 0 in 32 bits and would seem to fit any payload; the 400 rows of 2 bytes
    // need 800 bytes where 8 are present.
    const Case cases[] = {
        {"wrong magic", wrongMagic},
        {"payload cut short", shortPayload},
        {"payload below its header", MapFile(true, 3, 2, 4, 8, 12)},
        {"rows beyond the payload", MapFile(true, 3, 2, 400, 8)},
        {"bytes per row beyond the payload", MapFile(true, 3, 4000, 4, 8, 28)},
        {"negative rows", MapFile(true, 3, 2, -4, 8)},
        {"zero bytes per row", MapFile(true, 3, 0, 4, 8)},
        {"rows times width overflows", MapFile(true, 3, 0x10000, 0x10000, 8)},
        {"payload length past the file", MapFile(true, 3, 2, 4, 8, 0x7FFFFFF0)},
        {"empty file", {}},
        {"magic only", magicOnly},
    };
    // A good map first: each failed load must drop it.
    WriteFile("good.fpmb", MapFile(true, 3, 2, 4, 8));
    int n = 0;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(MoveMap_LoadCurrent("good.fpmb"));
        // (-100, -100) lies outside the good map, so it is unreachable while that map is loaded.
        // With no image everything is reachable, and the answer turning to true below proves the
        // old map is gone.
        EXPECT_FALSE(MoveMap_IsReachable(-100, -100));
        std::string file = "bad" + std::to_string(n++) + ".fpmb";
        WriteFile(file, c.data);
        EXPECT_FALSE(MoveMap_LoadCurrent(file.c_str())) << c.name;
        EXPECT_TRUE(MoveMap_IsReachable(-100, -100)) << c.name << ": no image after a failed load";
    }
    EXPECT_FALSE(MoveMap_LoadCurrent(nullptr));
    EXPECT_FALSE(MoveMap_LoadCurrent("../escape.fpmb"));
    // Negative sizes give no image, unlike a size of zero, which the next test expects to work.
    EXPECT_EQ(MoveMap_Create(10, -1), nullptr);
    EXPECT_EQ(MoveMap_Create(-8, 4), nullptr);
}

TEST_F(SkillLuaTest, AnImageOfNoWidthOrHeightIsEmptyAndSavesAsAHeaderAlone)
{
    for (auto [width, height] : {std::pair{0, 4}, std::pair{10, 0}, std::pair{0, 0}})
    {
        AutoMove::CBitImage* image = MoveMap_Create(width, height);
        ASSERT_NE(image, nullptr) << width << " x " << height;
        EXPECT_EQ(image->m_iWidth, width);
        EXPECT_EQ(image->m_iHeight, height);
        MoveMap_SetBit(image, 0, 0, 1); // no cell to set
        ASSERT_TRUE(MoveMap_Save(image, Path("empty.fpmb").c_str()));
        MoveMap_Free(image);
        // 12 bytes before the payload and its 20 bytes of fields, with no bitmap after them.
        EXPECT_EQ(ReadFile("empty.fpmb").size(), 32u) << width << " x " << height;
    }
}
