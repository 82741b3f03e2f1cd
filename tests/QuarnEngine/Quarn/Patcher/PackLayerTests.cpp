// The pack layer: opening, single files, loose copies, defragmentation, the base pack set
// and the journal that rolls back a pack left open by a killed process.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace pack_layer_tests
{
using namespace patcher_test_util;
using namespace PatcherSpace;

std::vector<std::string>& PackLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void CollectLog(const char* format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    PackLog().push_back(buf);
}

bool Logged(const std::string& text)
{
    for (const auto& l : PackLog())
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

class PackLayer : public ::testing::Test
{
protected:
    std::string dir;
    void SetUp() override
    {
        dir = MakeTempDir("packs");
        PackLog().clear();
        PackSetLogFunc(CollectLog);
    }
    void TearDown() override
    {
        PackFinalize();
        PackSetLogFunc(nullptr);
        fs::remove_all(dir);
    }
    static std::vector<uint8_t> Rec(const std::string& s, bool compress = true)
    {
        return PatchPack::MakeRecord(Bytes(s), compress);
    }
};

TEST_F(PackLayer, OpenCreateAndCancel)
{
    MakePacks(dir, {{"lua/a.lua", "a"}});
    fs::remove(dir + "/package/sound.png");
    PackSetRootFolder(dir.c_str());
    EXPECT_FALSE(PackInitialize(false, nullptr));
    EXPECT_TRUE(Logged("Fail to open package: package/sound.png"));
    EXPECT_EQ(g_AFilePackMan.GetNumPackages(PACK_LAYER), 0);
    PackSetRootFolder(dir.c_str());
    EXPECT_TRUE(PackInitialize(true, nullptr));
    EXPECT_TRUE(fs::exists(dir + "/package/sound.png"));
    EXPECT_TRUE(PackInitialize(false, nullptr)); // already open: untouched
    PackFinalize();
    PackCancelFlag cancel{true};
    PackSetRootFolder(dir.c_str());
    EXPECT_FALSE(PackInitialize(false, &cancel));
    EXPECT_TRUE(Logged("PackInitialize, canceled"));
    EXPECT_EQ(g_AFilePackMan.GetNumPackages(PACK_LAYER), 0);
}

TEST_F(PackLayer, SingleFilesRecordsAndDigests)
{
    MakePacks(dir, {});
    PackSetRootFolder(dir.c_str());
    ASSERT_TRUE(PackInitialize(false, nullptr));
    std::vector<uint8_t> rec = Rec(std::string(5000, 'z'));
    EXPECT_FALSE(AddFileToPack(L"lua/x.lua", rec.data(), 7));
    std::vector<uint8_t> wrong = rec;
    wrong[0] = 0;
    EXPECT_FALSE(AddFileToPack(L"lua/x.lua", wrong.data(), static_cast<uint32_t>(wrong.size())));
    EXPECT_FALSE(AddFileToPack(L"nowhere/x.lua", rec.data(), static_cast<uint32_t>(rec.size())));
    EXPECT_TRUE(AddFileToPack(L"./lua/x.lua", rec.data(), static_cast<uint32_t>(rec.size())));
    char md5[33];
    EXPECT_TRUE(CalcPackFileMd5(L"lua/x.lua", md5));
    EXPECT_EQ(std::string(md5), PatchPack::Md5Text(rec));
    EXPECT_FALSE(CalcPackFileMd5(L"lua/none.lua", md5));
    EXPECT_STREQ(md5, "");
    EXPECT_TRUE(IsPathInPack(L"LUA/anything"));
    EXPECT_FALSE(IsPathInPack(L"docs/x"));
    std::vector<uint8_t> rec2 = Rec("second");
    EXPECT_TRUE(AddFileToPack(L"lua/x.lua", rec2.data(), static_cast<uint32_t>(rec2.size())));
    RemoveFileFromPack(L"lua/x.lua");
    EXPECT_FALSE(CalcPackFileMd5(L"lua/x.lua", md5));
    PackFinalize();
    // Loose files.
    std::vector<uint8_t> stored = Rec("plain bytes", false);
    EXPECT_EQ(WriteCompressedFile(Utf8ToWide(dir + "/plain.txt"), stored.data(), static_cast<uint32_t>(stored.size())), 0);
    EXPECT_EQ(ReadText(dir + "/plain.txt"), "plain bytes");
    EXPECT_EQ(WriteCompressedFile(Utf8ToWide(dir + "/z.txt"), rec.data(), static_cast<uint32_t>(rec.size())), 0);
    EXPECT_EQ(ReadText(dir + "/z.txt"), std::string(5000, 'z'));
    std::vector<uint8_t> broken = rec;
    broken[10] ^= 0x55;
    broken[12] ^= 0x55;
    EXPECT_EQ(WriteCompressedFile(Utf8ToWide(dir + "/z.txt"), broken.data(), static_cast<uint32_t>(broken.size())), 1);
    EXPECT_EQ(ReadText(dir + "/z.txt"), std::string(5000, 'z')); // not touched by a broken record
    EXPECT_EQ(WriteCompressedFile(Utf8ToWide(dir + "/none/z.txt"), rec.data(), static_cast<uint32_t>(rec.size())), 2);
    EXPECT_EQ(WriteCompressedFile(Utf8ToWide(dir + "/z.txt"), rec.data(), 7), 1);
}

TEST_F(PackLayer, DefragmentKeepsLiveEntriesAndCancelLeavesThePack)
{
    MakePacks(dir, {});
    PackSetRootFolder(dir.c_str());
    ASSERT_TRUE(PackInitialize(false, nullptr));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 25; ++i)
        {
            std::vector<uint8_t> r = Rec("f" + std::to_string(i) + "r" + std::to_string(round), false);
            ASSERT_TRUE(AddFileToPack(Utf8ToWide("lua/f" + std::to_string(i)), r.data(), static_cast<uint32_t>(r.size())));
        }
    PackFinalize();
    uint64_t before = fs::file_size(dir + "/package/lua.png");
    ASSERT_FALSE(CalcCleanUpPackFile(nullptr, false)); // small packs are not examined
    EXPECT_EQ(GetCleanUpSpaceNeeded(), 10000000u);
    PackFinalize();
    ASSERT_TRUE(CalcCleanUpPackFile(nullptr, true));
    static PackCancelFlag cancel{false};
    cancel = false;
    EXPECT_TRUE(CleanUpPackFile([](double) { cancel = true; return true; }, &cancel));
    EXPECT_EQ(fs::file_size(dir + "/package/lua.png"), before);
    EXPECT_FALSE(fs::exists(dir + "/patcher/temp/temp.png"));
    ASSERT_TRUE(CalcCleanUpPackFile(nullptr, true));
    EXPECT_TRUE(CleanUpPackFile(nullptr, nullptr));
    EXPECT_LT(fs::file_size(dir + "/package/lua.png"), before);
    std::string content;
    EXPECT_TRUE(ReadPackFile(dir, "lua/f7", content));
    EXPECT_EQ(content, "f7r2");
    int count = 0;
    EXPECT_TRUE(AllPackEntriesRead(dir, &count));
    EXPECT_EQ(count, 25);
}

TEST_F(PackLayer, BaseSetListingAndRemoval)
{
    std::string base = dir + "/base", target = dir + "/target";
    MakePacks(base, {{"lua/a/x.lua", "1"}, {"lua/a/b/y.lua", "2"}, {"lua/a/b/c/z.lua", "3"}, {"lua/a/X.LUA2", "4"},
                     {"configs/k.txt", "k"}});
    MakePacks(target, {{"lua/a/x.lua", "old"}, {"lua/keep.lua", "keep"}});
    ASSERT_TRUE(PackSet_OpenBase(base.c_str()));
    std::vector<std::string> files;
    PackSet_ListFiles(PACK_LAYER, "lua/a", nullptr, files);
    std::vector<std::string> expected = {"lua/a/b/c/z.lua", "lua/a/b/y.lua", "lua/a/x.lua", "lua/a/X.LUA2"};
    EXPECT_EQ(files.size(), 4u);
    if (files.size() == 4u)
    {
        EXPECT_EQ(files[0], expected[0]);
        EXPECT_EQ(files[1], expected[1]);
    }
    std::vector<std::string> lua;
    PackSet_ListFolder(1, PACK_LAYER, "lua/a", ".lua", lua);
    EXPECT_EQ(lua.size(), 1u);
    PackFinalize();
    EXPECT_EQ(PackSet_RemoveFilesPresentIn(target.c_str(), base.c_str()), 0);
    std::string content;
    EXPECT_FALSE(ReadPackFile(target, "lua/a/x.lua", content));
    EXPECT_TRUE(ReadPackFile(target, "lua/keep.lua", content));
    fs::remove(base + "/package/maps.png");
    EXPECT_EQ(PackSet_RemoveFilesPresentIn(target.c_str(), base.c_str()), 2);
    EXPECT_EQ(g_AFilePackMan.GetLayerCount() > 0 ? g_AFilePackMan.GetNumPackages(PACK_LAYER) : 0, 0);
}

TEST_F(PackLayer, JournalRollsBackAPackLeftOpenByAKilledProcess)
{
    MakePacks(dir, {{"lua/a.lua", "original"}});
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0)
    {
        PackSetRootFolder(dir.c_str());
        if (!PackInitialize(false, nullptr))
            ::_exit(3);
        for (int i = 0; i < 40; ++i)
        {
            std::vector<uint8_t> r = PatchPack::MakeRecord(Bytes(std::string(1000, 'n') + std::to_string(i)));
            AddFileToPack(Utf8ToWide("lua/n" + std::to_string(i)), r.data(), static_cast<uint32_t>(r.size()));
        }
        ::_exit(0); // no finalize: the entry table on disk is overwritten by the new data
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(dir + "/package/lua.jnl"));
    std::string content;
    EXPECT_TRUE(ReadPackFile(dir, "lua/a.lua", content));
    EXPECT_EQ(content, "original");
    EXPECT_FALSE(ReadPackFile(dir, "lua/n3", content));
    EXPECT_TRUE(AllPackEntriesRead(dir));
    EXPECT_FALSE(fs::exists(dir + "/package/lua.jnl"));
}
} // namespace pack_layer_tests
