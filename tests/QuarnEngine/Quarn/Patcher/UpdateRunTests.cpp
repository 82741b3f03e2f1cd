// Update runs of the patcher against a scripted host: the table of server runs, local
// packs, the resource base sync and the installation rules.
#include <algorithm>

#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace update_run_tests
{
using namespace patcher_test_util;
using PatcherSpace::Patcher;

// Fixture for the runs that need a whole client: `w` holds its folders, its scripted host and its
// server, and the patcher_ calls act on whatever `w.Configure()` last handed over. A test that
// changes `w.config` or a text must therefore call `Configure()` again before the next run.
class UpdateRun : public ::testing::Test
{
protected:
    World w;
    // `w = World()` matters because TableOfServerRuns calls SetUp by hand on a fixture that was
    // already used; hooks, answers and config values of the previous case would otherwise remain.
    // The folders have to exist before the configuration, and the configuration before
    // `patcher_InitUpdate`. Called by hand, a failing ASSERT here leaves only SetUp, not the test.
    void SetUp() override
    {
        w = World();
        w.Create("run");
        w.Configure();
        ASSERT_EQ(patcher_InitUpdate(), 0);
    }
    void TearDown() override { w.Destroy(); }

    // Publishes a complete version list: three header lines, then one line per pack with the
    // version pair, the md5 and a size. The number after the slash in the first line is the lowest
    // version that can still be updated. Tests call it again to publish a later list.
    std::string Chain(const std::string& list)
    {
        w.WriteVersionList(list);
        return list;
    }
};

TEST_F(UpdateRun, InitUpdateBringsAFreshClientToTheShippedBase)
{
    // The whole record is compared, so the order of its lines is pinned along with the values.
    EXPECT_EQ(w.Record(), "version:2\ncurrent:1.0.0\nbase:1.0.0\npreview:none");
    EXPECT_TRUE(w.host.HasStep("20433"));
    EXPECT_EQ(w.host.notifySync, 1);
    // The sync marked the shipped files removed in the writable packs: the base serves them.
    std::string content;
    EXPECT_FALSE(ReadPackFile(w.res, "lua/main.lua", content));
    EXPECT_EQ(patcher_InitUpdate(), 0); // a second initialisation has nothing to do
}

// One row per server situation. `expected` is the result of `patcher_Update`: 0 for success, 2 for
// a failed or refused run, 1 when the client is below the configured minimum version. `record` is
// compared with the version after the run, so for a failing row it proves that the version did not
// move.
struct RunCase
{
    const char* name;
    int expected;
    const char* record; // the current version afterwards
    const char* step;   // a step report that must be present ("" for none)
};

TEST_F(UpdateRun, TableOfServerRuns)
{
    // The packs mix two kinds of target: the lua and configs files are read back through the
    // writable packs, while docs/readme.txt ends as a loose file on disk. The chain case checks
    // both.
    const std::vector<PatchPack::PackFile> p1 = {{"lua/main.lua", "print('1.0.1')"}, {"docs/readme.txt", "loose 1"}};
    const std::vector<PatchPack::PackFile> p2 = {{"lua/ui/new.lua", "print('new')"}, {"configs/a.txt", "a 1.0.2"}};
    // Step 20444 covers several failures of the list stage, and its second number tells them
    // apart: 28 for the wrong project, 26 for no reachable list, 2 for a requested stop. A row
    // that names just the step would not notice a mix-up between them.
    const RunCase cases[] = {
        {"fresh", 0, "1.0.1", "20447:"},
        {"chain of two", 0, "1.0.2", "20448:"},
        {"preview", 0, "1.0.1", ""},
        {"gap", 2, "1.0.0", "20446:"},
        {"wrong project", 2, "1.0.0", "20444:28:0"},
        {"server down", 2, "1.0.0", "20444:26:0"},
        {"refusal", 2, "1.0.0", "20448:"},
        {"disk full", 2, "1.0.0", "20449:"},
        {"bad md5", 2, "1.0.0", "20458"},
        {"stop during the list", 2, "1.0.0", "20444:2:0"},
        {"broken pack", 2, "1.0.0", "20455:1:0"},
        {"too old", 1, "1.0.0", "20445|"},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cases that succeed advance the record and leave files behind, so each row starts from a
        // new client at 1.0.0. TearDown goes first because SetUp replaces `w`, and with it what
        // Destroy needs. The framework's own TearDown then cleans up after the last row.
        TearDown();
        SetUp();
        std::string name = c.name;
        // Both packs are built for each row, whether its list names them or not; the md5 values
        // are needed for the list lines below.
        std::string md5a = w.AddPairPack("1.0.0", "1.0.1", p1);
        std::string md5b = w.AddPairPack("1.0.1", "1.0.2", p2);
        std::string header = "Version:1.0.2/1.0.0\nProject: demo\nPatcher: 1\n";
        if (name == "fresh" || name == "preview")
            Chain("Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + md5a + " 1\n");
        else if (name == "gap")
            Chain(header + "1.0.0-1.0.1 " + md5a + " 1\n");
        else if (name == "wrong project")
            Chain("Version:1.0.2/1.0.0\nProject: other\nPatcher: 1\n");
        else if (name == "too old")
            Chain("Version:1.0.2/1.0.1\nProject: demo\nPatcher: 1\n1.0.1-1.0.2 " + md5b + " 1\n");
        else if (name == "bad md5")
            Chain(header + "1.0.0-1.0.1 0123456789abcdef0123456789abcdef 1\n1.0.1-1.0.2 " + md5b + " 1\n");
        else if (name == "broken pack")
        {
            PatchPack::PackSpec spec;
            spec.header = PatchPack::PairHeader("1.0.0", "1.0.1", "demo");
            spec.files = p1;
            // An entry in the files' folder that the pack's list does not mention makes the pack
            // broken. `substr(1)` drops the leading slash of the encoded path, since the folder
            // prefix already ends in one.
            spec.extraEntries.push_back({"pack/vantrel/" + PatchPack::EncodeListPath("x/unlisted").substr(1),
                                         PatchPack::MakeRecord(Bytes("z")), false});
            std::string path = w.server + "/PELAN-1.0.0-1.0.1.7z";
            ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
            std::string data = ReadText(path);
            // The md5 is taken from the altered file, so the pack passes the download check and
            // the failure can come only from the installation. With `md5a` the row would repeat
            // the bad md5 case.
            Chain(header + "1.0.0-1.0.1 " + PatchPack::Md5Text(Bytes(data)) + " 1\n1.0.1-1.0.2 " + md5b + " 1\n");
        }
        else if (name != "server down")
            Chain(header + "1.0.0-1.0.1 " + md5a + " 1\n1.0.1-1.0.2 " + md5b + " 1\n");
        if (name == "preview")
        {
            w.config.preview = 1;
            w.Configure();
        }
        if (name == "too old")
        {
            // Below the minimum version the failure means the client may not be played.
            w.config.minVersion = {1, 0, 5};
            w.Configure();
        }
        int answersSeen = 0;
        // 3 is the refusing answer and 2 the accepting one. Retry questions must be refused here:
        // with 2, a row whose failure is permanent, such as the bad md5, would try again without
        // end. The function captures locals of this iteration by reference, so it is valid only
        // until the iteration ends.
        w.host.answer = [&](const std::string& text, int32_t) {
            ++answersSeen;
            if (name == "refusal" && text.find("compatible new version") != std::string::npos)
                return 3;
            if (text.find("try again") != std::string::npos || text.find("try ?") != std::string::npos)
                return 3;
            if (name == "disk full" && text.find("disk space") != std::string::npos)
                return 3;
            return 2;
        };
        if (name == "disk full")
            w.host.freeSpace = 40 * 1024 * 1024;
        if (name == "disk full")
        {
            // Only the 1.5 x download check fails: the pack sizes are listed large.
            Chain(header + "1.0.0-1.0.1 " + md5a + " 30000\n1.0.1-1.0.2 " + md5b + " 1\n");
        }
        if (name == "stop during the list")
            w.host.onDownload = [](const std::string& url) {
                if (url.find("version.txt") != std::string::npos)
                    patcher_RequestStop();
            };
        int r = patcher_Update();
        EXPECT_EQ(r, c.expected);
        EXPECT_NE(w.Record().find(std::string("current:") + c.record), std::string::npos) << w.Record();
        if (*c.step)
        {
            EXPECT_TRUE(w.host.HasStep(c.step));
        }
        // These two checks hold for failed rows too: a run that ends early must return to state 0
        // and leave the writable packs fully readable.
        EXPECT_EQ(patcher_GetState(), 0);
        EXPECT_TRUE(AllPackEntriesRead(w.res));
        if (name == "chain of two")
        {
            std::string content;
            EXPECT_TRUE(ReadPackFile(w.res, "lua/ui/new.lua", content));
            EXPECT_EQ(content, "print('new')");
            EXPECT_TRUE(ReadPackFile(w.res, "configs/a.txt", content));
            EXPECT_EQ(content, "a 1.0.2");
            EXPECT_EQ(ReadText(w.res + "/docs/readme.txt"), "loose 1");
            // `build` is the third number of the version, so 1.0.2 gives 2.
            EXPECT_EQ(patcher_GetNewVersion().build, 2);
            EXPECT_GT(patcher_GetDownloadSize(), 0);
            EXPECT_DOUBLE_EQ(w.host.totals.back(), 1.0);
            std::string log = ReadText(w.res + "/patcher/log/update.log");
            // The log starts with FF FE, the byte order mark of little-endian UTF-16. The casts
            // are needed because plain char may be signed, and 0xFF would then compare as -1.
            EXPECT_EQ(static_cast<unsigned char>(log[0]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(log[1]), 0xFE);
        }
        if (name == "preview")
        {
            EXPECT_TRUE(w.host.HasMessage("has required new version"));
        }
        if (name == "gap" || name == "refusal" || name == "wrong project")
        {
            // One download means that the decision fell on the list alone, before a pack was
            // requested.
            EXPECT_EQ(w.host.downloads.size(), 1u); // the version list only
        }
        if (name == "bad md5")
        {
            EXPECT_TRUE(w.host.HasMessage("pack downloading error, try ?"));
            // A pack that failed its md5 check must not stay in the pack folder, where a later run
            // could take it for a finished download.
            EXPECT_FALSE(fs::exists(w.res + "/patcher/packs_bak/PELAN-1.0.0-1.0.1.7z"));
        }
        if (name == "broken pack")
        {
            EXPECT_FALSE(fs::exists(w.res + "/docs/readme.txt")); // nothing written from a broken pack
        }
    }
}

TEST_F(UpdateRun, NothingToDoWhenTheListIsAtTheLocalVersion)
{
    Chain("Version:1.0.0/1.0.0\nProject: demo\nPatcher: 1\n");
    EXPECT_EQ(patcher_Update(), 0);
    EXPECT_TRUE(w.host.messages.empty());
    EXPECT_EQ(patcher_GetState(), 0);
    EXPECT_EQ(patcher_GetDownloadSize(), 0);
}

// The record advances pack by pack. The run returns 2, yet the first pack is installed and
// recorded as 1.0.1, so the work done before the stop is not lost.
TEST_F(UpdateRun, StopDuringSecondDownloadKeepsTheFirstPack)
{
    std::string a = w.AddPairPack("1.0.0", "1.0.1", {{"lua/a.lua", "a"}});
    std::string b = w.AddPairPack("1.0.1", "1.0.2", {{"lua/b.lua", "b"}});
    Chain("Version:1.0.2/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + a + " 1\n1.0.1-1.0.2 " + b + " 1\n");
    w.host.onDownload = [](const std::string& url) {
        if (url.find("1.0.1-1.0.2") != std::string::npos)
            patcher_RequestStop();
    };
    // The stopped download leads to the "try ?" question; the answer 3 ends the run there instead
    // of starting the download again.
    w.host.answer = [](const std::string& text, int32_t) { return text.find("try ?") != std::string::npos ? 3 : 2; };
    EXPECT_EQ(patcher_Update(), 2);
    EXPECT_TRUE(w.host.HasStep("20457"));
    EXPECT_TRUE(w.host.HasMessage("pack downloading error, try ?"));
    EXPECT_NE(w.Record().find("current:1.0.1"), std::string::npos);
    // The next run resumes from 1.0.1.
    w.host.onDownload = nullptr;
    EXPECT_EQ(patcher_Update(), 0);
    EXPECT_NE(w.Record().find("current:1.0.2"), std::string::npos);
}

TEST_F(UpdateRun, RetryAnswerRunsAgain)
{
    std::string a = w.AddPairPack("1.0.0", "1.0.1", {{"lua/a.lua", "a"}});
    Chain("Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + a + " 1\n");
    // No answer function is set, so the scripted host's default answer applies, and that one
    // accepts the retry. The failure count is used up by the first attempt and the second one gets
    // the list.
    w.host.downloadFailures = 1; // the version list fails once; the player retries
    EXPECT_EQ(patcher_Update(), 0);
    EXPECT_TRUE(w.host.HasMessage("fail to connect to server, try again ?"));
    EXPECT_NE(w.Record().find("current:1.0.1"), std::string::npos);
}

TEST_F(UpdateRun, HostGivenVersionListAndMobileDataRefusal)
{
    std::string a = w.AddPairPack("1.0.0", "1.0.1", {{"lua/a.lua", "a"}});
    // Text 10 carries the version list itself, so the run has no reason to fetch version.txt.
    // `Configure()` must follow, because the texts reach the patcher through it.
    w.SetText(10, "Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + a + " 1\n");
    w.Configure();
    // Three runs over one list walk through the permission paths: asked and refused (step 20471),
    // not asked but remembered as refused (20450), remembered as allowed. The successful run has
    // to come last, since it moves the client to 1.0.1 and leaves nothing to download.
    w.host.askPermission = 1;
    w.host.answer = [](const std::string& text, int32_t) {
        return text.find("wireless") != std::string::npos ? 3 : 2;
    };
    EXPECT_EQ(patcher_Update(), 2);
    EXPECT_TRUE(w.host.HasStep("20471"));
    EXPECT_TRUE(w.host.downloads.empty()); // the list came from the host
    w.host.askPermission = 0;
    w.host.rememberedAllowed = false;
    EXPECT_EQ(patcher_Update(), 2);
    EXPECT_TRUE(w.host.HasStep("20450"));
    w.host.rememberedAllowed = true;
    EXPECT_EQ(patcher_Update(), 0);
    EXPECT_NE(w.Record().find("current:1.0.1"), std::string::npos);
}

TEST_F(UpdateRun, PreviewPackInstallsIntoThePreviewPacks)
{
    PatchPack::PackSpec spec;
    spec.header = "# 0 preview demo 0";
    spec.files = {{"textures/p.txt", "preview data"}};
    std::string path = w.server + "/Preview-ID.7z";
    ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
    std::string data = ReadText(path);
    std::string md5 = PatchPack::Md5Text(Bytes(data));
    // A preview pack carries its own md5 in its file name, and the md5 is known only once the file
    // is written. It is therefore written under a temporary name, hashed and renamed, which leaves
    // its bytes unchanged.
    fs::rename(path, w.server + "/Preview-" + md5 + ".7z");
    // The list's version equals the local one, so the preview line is the only work for this run.
    // It counts just because `preview` is switched on below.
    Chain("Version:1.0.0/1.0.0\nProject: demo\nPatcher: 1\npreview " + md5 + " 1\n");
    w.config.preview = 1;
    w.Configure();
    EXPECT_EQ(patcher_Update(), 0);
    EXPECT_NE(w.Record().find("preview:" + md5), std::string::npos);
    std::string content;
    // The file is read from the preview folder, not from `w.res`: preview data is kept apart from
    // the regular packs.
    EXPECT_TRUE(ReadPackFile(w.previewDir, "textures/p.txt", content));
    EXPECT_EQ(content, "preview data");
    EXPECT_EQ(std::u16string(patcher_GetLocalPreviewText()), PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(md5)));
}

TEST_F(UpdateRun, InstallProgressCountsOnlyTheFilesOfTheList)
{
    // Entries: the list (0), two files (1, 2) and a note outside the files' folder (3).
    PatchPack::PackSpec spec;
    spec.header = PatchPack::PairHeader("1.0.0", "1.0.1", "demo");
    spec.files = {{"lua/a.lua", "a"}, {"lua/b.lua", "b"}};
    spec.extraEntries = {{"pack/readme.txt", {'h', 'i'}, false}};
    std::string path = w.root + "/progress.7z";
    ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
    std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
    // Reports from the initialisation would spoil the counts below, so the list starts empty.
    w.host.totals.clear();
    ASSERT_EQ(patcher_UpdateFrom(p.c_str(), nullptr, 0.0, 1.0), 0);
    // A file reports (entry index + 1) / entry count. With four entries, entry 1 gives 2/4 = 0.5
    // and entry 2 gives 3/4 = 0.75; the list, entry 0, would give 0.25 if it reported. These
    // fractions are exact in binary, so comparing with == works.
    const std::vector<double>& t = w.host.totals;
    EXPECT_EQ(std::count(t.begin(), t.end(), 0.5), 1) << "the first file, entry 1 of 4";
    EXPECT_EQ(std::count(t.begin(), t.end(), 0.75), 1) << "the second file";
    EXPECT_EQ(std::count(t.begin(), t.end(), 0.25), 0) << "the list entry reports no progress";
}

TEST_F(UpdateRun, LocalPackFromToVersionAndRefusals)
{
    struct Case
    {
        const char* from;
        const char* to;
        // The rows share one client and depend on their order. The first takes it from 1.0.0 to
        // 1.0.3; after that a pack up to 1.0.0 is too low, and one that starts at 1.0.4 is too
        // new.
        int expected;
    } cases[] = {{"1.0.0", "1.0.3", 0}, {"0.9.9", "1.0.0", 2}, {"1.0.4", "1.0.6", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        PatchPack::PackSpec spec;
        spec.header = PatchPack::PairHeader(c.from, c.to, "demo");
        // Two files: the first one's progress lies inside the range, the last one's at its end.
        spec.files = {{"lua/local.lua", std::string("local ") + c.to}, {"lua/second.lua", "second"}};
        std::string path = w.root + "/local.7z";
        ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
        std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
        w.host.totals.clear();
        // The pack has three entries, so the first file ends 2/3 of the way through the range:
        // 0.25 + 0.5 * 2/3, about 0.58. The second ends at 0.75. The finished run still closes
        // with 1.0, whatever the range was.
        EXPECT_EQ(patcher_UpdateFrom(p.c_str(), nullptr, 0.25, 0.75), c.expected);
        if (c.expected == 0)
        {
            EXPECT_NE(w.Record().find(std::string("current:") + c.to), std::string::npos);
            EXPECT_DOUBLE_EQ(w.host.totals.back(), 1.0);
            bool sawRange = false;
            for (double t : w.host.totals)
                sawRange = sawRange || (t > 0.25 && t < 0.75);
            EXPECT_TRUE(sawRange);
        }
    }
    EXPECT_TRUE(w.host.HasMessage("pack version is lower then local version"));
    EXPECT_TRUE(w.host.HasMessage("pack is too new"));
}

TEST_F(UpdateRun, ExpansionPackLeavesExistingFilesAndVersion)
{
    std::string loosePath = w.res + "/docs/keep.txt";
    WriteText(loosePath, "mine");
    PatchPack::PackSpec spec;
    // This header has a name in place of a version pair. The caller may pass the name it expects,
    // and a different one refuses the pack; the record keeps its version even after a successful
    // installation.
    spec.header = "# extra demo 0";
    spec.files = {{"docs/keep.txt", "theirs"}, {"docs/new.txt", "new"}};
    std::string path = w.root + "/extra.7z";
    ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
    std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
    std::u16string wrongName = u"other";
    EXPECT_EQ(patcher_UpdateFrom(p.c_str(), wrongName.c_str(), 0, 1), 2);
    std::u16string name = u"extra";
    af_SetPackageLayer(1, w.res.c_str(), true); // the game's disk layer: loose files count as present
    EXPECT_EQ(patcher_UpdateFrom(p.c_str(), name.c_str(), 0, 1), 0);
    EXPECT_EQ(ReadText(loosePath), "mine");
    EXPECT_EQ(ReadText(w.res + "/docs/new.txt"), "new");
    EXPECT_NE(w.Record().find("current:1.0.0"), std::string::npos);
}

TEST_F(UpdateRun, HostilePacksAreRefusedWithoutWriting)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        bool withList;
    } cases[] = {
        {"escaping path", {"+0123456789abcdef0123456789abcdef /Li4=/ZXZpbA=="}, true},
        {"absolute path", {"+0123456789abcdef0123456789abcdef /" + PatchPack::EncodeListPath("").substr(1) + "/ZXZpbA=="}, true},
        {"colon", {"+0123456789abcdef0123456789abcdef " + PatchPack::EncodeListPath("c:evil")}, true},
        {"long line", {"+0123456789abcdef0123456789abcdef /" + std::string(420, 'A')}, true},
        {"bad segment", {"+0123456789abcdef0123456789abcdef /YWJ"}, true},
        {"no list", {}, false},
    };
    // Each pack also holds the good file docs/ok.txt, so its absence shows that one bad list line
    // refuses the whole pack, not just that line. The 420 characters of the long line form whole
    // groups of four, which leaves the length as the reason for the refusal. The record stays at
    // 1.0.0, so the rows do not depend on their order.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatchPack::PackSpec spec;
        spec.header = PatchPack::PairHeader("1.0.0", "1.0.1", "demo");
        spec.extraListLines = c.lines;
        spec.withList = c.withList;
        spec.files = {{"docs/ok.txt", "ok"}};
        std::string path = w.root + "/hostile.7z";
        ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
        std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
        EXPECT_EQ(patcher_UpdateFrom(p.c_str(), nullptr, 0, 1), 2);
        EXPECT_FALSE(fs::exists(w.res + "/docs/ok.txt"));
        EXPECT_FALSE(fs::exists(w.root + "/evil"));
        EXPECT_NE(w.Record().find("current:1.0.0"), std::string::npos);
    }
}

TEST_F(UpdateRun, PackWithADamagedStartHeaderIsRefusedWithoutWriting)
{
    PatchPack::PackSpec spec;
    spec.header = PatchPack::PairHeader("1.0.0", "1.0.1", "demo");
    spec.files = {{"docs/ok.txt", "ok"}};
    std::string path = w.root + "/damaged.7z";
    ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
    std::string bytes = ReadText(path);
    // A 7z file begins with a fixed header of 32 bytes, with the CRC of the start header in bytes
    // 8 to 11. The size check keeps index 9 within the text, and the XOR flips one bit, so the
    // byte is certain to change.
    ASSERT_GT(bytes.size(), 32u);
    bytes[9] = static_cast<char>(bytes[9] ^ 0x40); // inside the start header's CRC
    WriteText(path, bytes);
    std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
    // The install fails with result 1 (the pack is broken); the run as a whole is refused.
    EXPECT_EQ(patcher_UpdateFrom(p.c_str(), nullptr, 0, 1), 2);
    EXPECT_NE(std::find(w.host.statuses.begin(), w.host.statuses.end(), "pack is broken, stop update"),
              w.host.statuses.end());
    // Two results are in play: the step reports the installation's own result 1, while the caller
    // of `patcher_UpdateFrom` gets 2.
    EXPECT_TRUE(w.host.HasStep("20461:1:")) << "install result";
    EXPECT_FALSE(fs::exists(w.res + "/docs/ok.txt"));
    EXPECT_NE(w.Record().find("current:1.0.0"), std::string::npos);
}

// Runs without the fixture, directly on the single Patcher instance. Text 7 is the server's base
// URL; a slash is added only when a non-empty base lacks one, and an empty base gives a relative
// folder without a leading slash.
TEST(PatcherUrls, PackFolderFollowsTheServerBaseUrl)
{
    struct Case
    {
        const wchar_t* base;
        const wchar_t* packs;
    } cases[] = {{L"", L"patches/"}, {L"http://host/game", L"http://host/game/patches/"},
                 {L"http://host/game/", L"http://host/game/patches/"}};
    Patcher& patcher = Patcher::Instance();
    // A copy, not a reference, because the loop overwrites the text. The instance outlives this
    // test, so a changed base URL would leak into later ones. The loop uses EXPECT, which lets the
    // restoring lines run after a mismatch; ASSERT would skip them.
    const PatcherSpace::WString saved = patcher.texts[7];
    for (const Case& c : cases)
    {
        patcher.texts[7] = c.base;
        patcher.PrepareServerUrls();
        EXPECT_EQ(patcher.packFolderUrl, PatcherSpace::WString(c.packs)) << c.base;
    }
    patcher.texts[7] = saved;
    // The pack folder is derived from the text, so restoring the text alone would leave the last
    // row's folder in place.
    patcher.PrepareServerUrls();
}

TEST_F(UpdateRun, ARemovedPathThatTheListAddsAgainStaysAndSameFilesAreSkipped)
{
    std::string a = w.AddPairPack("1.0.0", "1.0.1", {{"lua/x.lua", "x"}, {"docs/d.txt", "d"}});
    Chain("Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + a + " 1\n");
    // This run must succeed first: the removals of the second pack mean something only when x.lua
    // and d.txt are already there.
    EXPECT_EQ(patcher_Update(), 0);
    WriteText(w.loose + "/lua/y.lua.dep", "dep");
    // The second list of paths holds the removals. They cover three situations: a file that simply
    // goes, a file that the same list adds again, and a path that never existed, which must not
    // fail the run. Installing y.lua also deletes the .dep file placed beside its loose path.
    std::string b = w.AddPairPack("1.0.1", "1.0.2", {{"lua/x.lua", "x"}, {"lua/y.lua", "y"}},
                                  {"docs/d.txt", "lua/x.lua", "elsewhere/missing.txt"});
    Chain("Version:1.0.2/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " + a + " 1\n1.0.1-1.0.2 " + b + " 1\n");
    EXPECT_EQ(patcher_Update(), 0);
    std::string content;
    EXPECT_TRUE(ReadPackFile(w.res, "lua/x.lua", content)); // removed and added by one list: stays
    EXPECT_TRUE(ReadPackFile(w.res, "lua/y.lua", content));
    EXPECT_FALSE(fs::exists(w.res + "/docs/d.txt"));
    EXPECT_FALSE(fs::exists(w.loose + "/lua/y.lua.dep"));
}

// Removals are carried out while the list is read, before the pack's files are installed. A pack
// that turns out broken therefore leaves its removals done, its own files unwritten and the
// version unchanged.
TEST_F(UpdateRun, RemovalsTakeEffectInTheListPassEvenWhenTheInstallationFails)
{
    WriteText(w.res + "/docs/old.txt", "old");
    PatchPack::PackSpec spec;
    spec.header = PatchPack::PairHeader("1.0.0", "1.0.1", "demo");
    spec.files = {{"docs/ok.txt", "ok"}};
    spec.removes = {"docs/old.txt"};
    // An entry the list does not name: the pack is broken and nothing is installed.
    spec.extraEntries.push_back({"pack/vantrel/" + PatchPack::EncodeListPath("x/unlisted").substr(1),
                                 PatchPack::MakeRecord(Bytes("z")), false});
    std::string path = w.root + "/removing.7z";
    ASSERT_TRUE(PatchPack::WritePack(path, spec, nullptr));
    std::u16string p = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(path));
    EXPECT_EQ(patcher_UpdateFrom(p.c_str(), nullptr, 0, 1), 2);
    EXPECT_TRUE(w.host.HasStep("20461:1:")) << "install result";
    EXPECT_FALSE(fs::exists(w.res + "/docs/old.txt"));
    EXPECT_FALSE(fs::exists(w.res + "/docs/ok.txt"));
    EXPECT_NE(w.Record().find("current:1.0.0"), std::string::npos);
}

TEST_F(UpdateRun, StopAndResetPreconditions)
{
    patcher_RequestStop(); // before a run: no effect on the run that follows
    // The list asks for nothing, so the run can return 0 only if the earlier stop request was
    // dropped; a stop that takes effect gives 2, as in the table above.
    Chain("Version:1.0.0/1.0.0\nProject: demo\nPatcher: 1\n");
    EXPECT_EQ(patcher_Update(), 0);
    EXPECT_EQ(patcher_Noop(), 1);
}
} // namespace update_run_tests
