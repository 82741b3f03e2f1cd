#include <atomic>
#include <cstring>
#include <thread>

#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/AFile/AFile.h"
#include "QuarnEngine/Quarn/AFile/AFileImage.h"
#include "tests/QuarnEngine/Quarn/AFile/AFileTestUtil.h"

using namespace afiletest;

namespace
{
class PackManTest : public AFileTest
{
public:
    // Layer 0: packages under low/ and its disk; layer 1: high/ on disk.
    void SetUp() override
    {
        AFileTest::SetUp();
        g_AFilePackMan.SetLayer(0, Path("low").c_str(), true);
        g_AFilePackMan.SetLayer(1, Path("high").c_str(), true);
    }

    std::string Read(const char* path)
    {
        unsigned char* buf = nullptr;
        unsigned int size = 0;
        if (!af_ReadFileAllBytes(path, static_cast<int>(std::strlen(path)), &buf, &size))
            return "<missing>";
        std::string s(reinterpret_cast<char*>(buf), size);
        af_FreeBuffer(buf);
        return s;
    }
};
}

TEST_F(PackManTest, LowerLayerWinsAndPackageWinsOverDisk)
{
    MakePackage("low/lua.pck", {{"main.lua", "from package"}, {"only_pkg.lua", "package only"}});
    WriteFile("low/lua/main.lua", "from low disk");
    WriteFile("low/lua/disk_only.lua", "low disk only");
    WriteFile("high/lua/main.lua", "from high disk");
    WriteFile("high/lua/high_only.lua", "high only");
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "lua.pck", "lua", false), nullptr);

    EXPECT_EQ(Read("lua/main.lua"), "from package");
    EXPECT_EQ(Read("LUA\\Only_Pkg.lua"), "package only");
    // Found package, missing entry: the same layer's disk, then the next layer.
    EXPECT_EQ(Read("lua/disk_only.lua"), "low disk only");
    EXPECT_EQ(Read("lua/high_only.lua"), "high only");
    EXPECT_TRUE(af_FileExists("lua/only_pkg.lua"));
    EXPECT_TRUE(af_FileExists("lua/high_only.lua"));
    EXPECT_FALSE(af_FileExists("lua/nowhere.lua"));
    EXPECT_TRUE(Log().empty());
}

TEST_F(PackManTest, OnlyTheFirstMatchingPackageIsAsked)
{
    MakePackage("low/data.pck", {{"top.txt", "top"}});
    MakePackage("low/sub.pck", {{"inner.txt", "inner"}});
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "data.pck", "data", false), nullptr);
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "sub.pck", "data/sub", false), nullptr);
    EXPECT_EQ(g_AFilePackMan.FindPackage(0, "data/sub/inner.txt"), g_AFilePackMan.GetPackage(0, 0));
    EXPECT_EQ(Read("data/sub/inner.txt"), "<missing>");
    EXPECT_EQ(Read("data/top.txt"), "top");
}

TEST_F(PackManTest, MissingPathIsReportedOnce)
{
    EXPECT_EQ(Read("lua/Missing.lua"), "<missing>");
    EXPECT_EQ(Read("LUA/missing.LUA"), "<missing>");
    EXPECT_EQ(Read("lua/other.lua"), "<missing>");
    EXPECT_EQ(CountLogged("Failed to find file"), 2);
    EXPECT_TRUE(Logged("AFilePackage::ReadFileAllBytes, Failed to find file [lua/Missing.lua] in package !"));
    EXPECT_FALSE(af_ReadFileAllBytes("x", 0, nullptr, nullptr));
}

TEST_F(PackManTest, MissingPathReportsStayOnceAcrossThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++)
    {
        threads.emplace_back([] {
            for (int i = 0; i < 200; i++)
            {
                std::string path = "gone/file" + std::to_string(i % 50) + ".txt";
                unsigned char* buf = nullptr;
                uint32_t size = 0;
                AFilePackage::ReadFileAllBytes(path.c_str(), &buf, &size, af_PoolAlloc, af_PoolFree);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(CountLogged("Failed to find file"), 50);
}

TEST_F(PackManTest, DirectoryOnDiskEndsTheSearch)
{
    fs::create_directories(m_Dir / "low/data/thing");
    WriteFile("high/data/thing", "file in a later layer");
    EXPECT_EQ(Read("data/thing"), "<missing>");
    EXPECT_TRUE(Log().empty());
}

TEST_F(PackManTest, PathsThatLeaveTheLayerAreRefused)
{
    WriteFile("secret.txt", "outside the layers");
    WriteFile("low/a..b/c.txt", "dots inside a name");
    WriteFile("low/..x", "dots prefix");
    const struct
    {
        std::string path;
        bool allowed;
    } cases[] = {
        {"../secret.txt", false},
        {"lua/../../secret.txt", false},
        {"..\\secret.txt", false},
        {"lua\\..\\..\\secret.txt", false},
        {"..", false},
        {Path("secret.txt"), false},
        {"\\secret.txt", false},
        {"C:/secret.txt", false},
        {std::string(1100, 'a'), false},
        {"a..b/c.txt", true},
        {"..x", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.substr(0, 40));
        EXPECT_EQ(af_IsSafeRelativePath(c.path.c_str()), c.allowed);
        unsigned char* buf = nullptr;
        uint32_t size = 0;
        Log().clear();
        bool read = AFilePackage::ReadFileAllBytes(c.path.c_str(), &buf, &size, af_PoolAlloc, af_PoolFree);
        EXPECT_EQ(read, c.allowed);
        if (read)
            af_PoolFree(buf);
        else
            EXPECT_TRUE(Logged("AFilePackage::ReadFileAllBytes, Refused path"));
        EXPECT_EQ(g_AFilePackMan.FileExists(c.path.c_str()), c.allowed);
        AFile f;
        EXPECT_FALSE(f.Open(c.path.c_str(), AFILE_OPENEXIST | AFILE_BINARY) && !c.allowed);
        AFileImage image;
        EXPECT_EQ(image.Open(c.path.c_str(), AFILE_OPENEXIST), c.allowed);
    }
    // The flat entry refuses a path its 1,024-byte buffer would not hold.
    std::string longPath(1024, 'b');
    unsigned char* buf = nullptr;
    unsigned int size = 0;
    EXPECT_FALSE(af_ReadFileAllBytes(longPath.c_str(), 1024, &buf, &size));
}

TEST_F(PackManTest, LayersAndPackagesAreManaged)
{
    MakePackage("low/lua.pck", {{"main.lua", "x"}});
    EXPECT_EQ(g_AFilePackMan.OpenFilePackage(5, "lua.pck", "lua", false), nullptr);
    EXPECT_TRUE(Log().empty());
    EXPECT_STREQ(af_GetLayerFolder(1), Path("high").c_str());
    EXPECT_EQ(af_GetLayerFolder(2), nullptr);
    EXPECT_TRUE(af_OpenPackage(0, "lua.pck", 7, "lua", 3));
    EXPECT_FALSE(af_OpenPackage(0, "none.pck", 8, "none", 4));
    EXPECT_TRUE(Logged("AFilePackage::Open(), Can not open file"));
    EXPECT_TRUE(Logged("AFilePackMan::OpenFilePackage(), Can not open package [none:none.pck][layer:0]"));
    EXPECT_EQ(g_AFilePackMan.GetNumPackages(0), 1);
    EXPECT_TRUE(af_CloseAllPackages());
    EXPECT_EQ(g_AFilePackMan.GetNumPackages(0), 0);
    EXPECT_STREQ(af_GetLayerFolder(0), Path("low").c_str());

    // A created package is written back when its layer closes.
    AFilePackage* made = g_AFilePackMan.CreateFilePackage(0, "made.pck", "made", false);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(Put(*made, "made/a.txt", Bytes("made here"), false));
    EXPECT_TRUE(g_AFilePackMan.ReleaseLayer(0));
    g_AFilePackMan.SetLayer(0, Path("low").c_str(), false);
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "made.pck", "made", false), nullptr);
    EXPECT_EQ(Read("made/a.txt"), "made here");
}

TEST(AFileUtil, ExtensionsRelativePathsAndSmallHelpers)
{
    char buf[16] = "a.b/c";
    EXPECT_TRUE(af_ChangeFileExt(buf, sizeof(buf), ".pkx"));
    EXPECT_STREQ(buf, "a.pkx");
    char small[8] = "name";
    EXPECT_FALSE(af_ChangeFileExt(small, sizeof(small), ".longer"));
    EXPECT_STREQ(small, "name");
    EXPECT_TRUE(af_CheckFileExt("Script.LUA", ".lua", -1, -1));
    EXPECT_FALSE(af_CheckFileExt("Script.luac", ".lua", -1, -1));
    std::string rel;
    af_GetRelativePath("Data\\Lua\\main.lua", "data\\lua", rel);
    EXPECT_EQ(rel, "main.lua");
    af_GetRelativePath("other\\main.lua", "data\\lua\\", rel);
    EXPECT_EQ(rel, "other\\main.lua");
    EXPECT_EQ(RandomRange(3, 3), 3);
    Quaternion q;
    Quaternion::FromAxisAngle(0, 0, 1, 3.14159265f, q);
    EXPECT_NEAR(q.z, 1.0f, 1e-5f);
    EXPECT_NEAR(q.w, 0.0f, 1e-5f);
    device_SetScreenBrightness(0.25f);
    device_SaveScreenBrightness();
    EXPECT_FLOAT_EQ(device_GetSavedScreenBrightness(), 0.25f);
    std::string n = "./lua/main.lua  ";
    AFilePackage::NormalizeFileName(n);
    EXPECT_EQ(n, "lua\\main.lua");
}

namespace
{
std::string FileName(int i)
{
    std::string name = "f";
    name += std::to_string(i);
    name += ".txt";
    return name;
}
}

TEST_F(PackManTest, ThreadsReadOnePackageTogether)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 20; i++)
        files[FileName(i)] = std::string(static_cast<size_t>(500 + i * 97), static_cast<char>('a' + i));
    MakePackage("low/data.pck", files);
    ASSERT_NE(g_AFilePackMan.OpenFilePackage(0, "data.pck", "data", false), nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; round++)
            {
                int i = (round + t * 5) % 20;
                std::string name = FileName(i);
                std::string path = "data/";
                path += name;
                unsigned char* buf = nullptr;
                unsigned int size = 0;
                if (!af_ReadFileAllBytes(path.c_str(), static_cast<int>(path.size()), &buf, &size))
                {
                    wrong++;
                    continue;
                }
                if (std::string(reinterpret_cast<char*>(buf), size) != files[name])
                    wrong++;
                af_FreeBuffer(buf);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
