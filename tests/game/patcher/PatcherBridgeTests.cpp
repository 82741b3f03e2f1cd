// The patcher bridge end to end: a client pointed at a server on 127.0.0.1 goes from
// 1.0.0 to the latest version, answering the patcher's questions with message boxes on the
// main thread; plus the download slots, stops and the small members.
#include <filesystem>

#include "QuarnEngine/Quarn/Patcher/PackDLL.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "game/app/AppClock.h"
#include "game/app/patcher/PatcherBridge.h"
#include "game/app/patcher/PatcherDialogs.h"
#include "game/app/patcher/PatcherHttp.h"
#include "game/app/services/SmallUtilities.h"
#include "game/systems/downloads/FileDownloader.h"
#include "tests/TestTempDir.h"
#include "tests/game/patcher/PatchServer.h"
#include "tools/patchpack/PatchPackWriter.h"

namespace patcher_bridge_tests
{
namespace fs = std::filesystem;
using namespace Game;

// mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own closing
// zero.
std::string TempDir()
{
    std::string pattern = (TestProcessTempDir() / "bridge_XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    return mkdtemp(buf.data());
}

// Reads the bytes unchanged. A missing file gives an empty string, so a comparison with real
// content fails instead of throwing.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string U16(const std::string& s) { return PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(s)); }

// Builds a small world for each test: a shipped pack, an empty resource folder, a running server
// and a configuration that joins them. A test then writes its packs and version.txt, calls Init
// and passes each Start result to RunToEnd, which plays the main thread until the worker is done.
class Bridge : public ::testing::Test
{
protected:
    std::string dir, server, res, shipped;
    patch_server::Server http;
    PatcherHostConfig config;
    // Chooses the button for each box, 1 for the first and 2 for the second. That is not the code
    // the box reports: the second button of kind 2 gives code 3. Tests replace it to say no.
    std::function<int(MessageBox&)> press = [](MessageBox&) { return 1; };
    // Called once per frame after the boxes have been answered; left empty, it is skipped.
    std::function<void()> onFrame;
    // Texts of the boxes answered by RunToEnd, gathered over all runs of one test and not cleared
    // between them.
    std::vector<std::string> shown;
    // Owned here, while the bridge reaches it through a plain pointer in its packs callback.
    std::unique_ptr<PackManager> packs;

    // A pack manager over dir/data whose state file says which packs are downloaded (0) or
    // installed (1); the bridge works with it.
    PackManager& UsePacks(const std::vector<DownloadEntry>& entries, const std::string& states)
    {
        const fs::path data = fs::path(dir) / "data";
        // The folders come first, because opening a file for writing does not create them.
        fs::create_directories(data / PackManager::kSubfolder / PackManager::kPacksFolderName);
        std::ofstream(data / PackManager::kSubfolder / PackManager::kStateFileName) << states;
        // This destroys the previous manager before the bridge's callback is replaced below, so
        // call UsePacks only while no worker is running.
        packs = std::make_unique<PackManager>(data.string(), entries);
        PackManager* manager = packs.get();
        PatcherBridge::get_Instance().packs = [manager]() { return manager; };
        return *manager;
    }

    void SetUp() override
    {
        dir = TempDir();
        server = dir + "/server";
        res = dir + "/res";
        shipped = dir + "/shipped";
        fs::create_directories(server + "/patches");
        fs::create_directories(res);
        // Makes the pack that the client ships with, holding a single file. It is finalised before
        // the bridge is pointed at the same folder.
        PatcherSpace::PackSetRootFolder(shipped.c_str());
        ASSERT_TRUE(PatcherSpace::PackCreateNew(nullptr));
        std::vector<uint8_t> rec = PatchPack::MakeRecord({'b', 'a', 's', 'e'});
        ASSERT_TRUE(PatcherSpace::AddFileToPack(L"lua/main.lua", rec.data(), static_cast<uint32_t>(rec.size())));
        ASSERT_TRUE(PatcherSpace::PackFinalize());
        ASSERT_TRUE(http.Start(server, dir)) << "the Python http.server on 127.0.0.1 did not start";
        config = PatcherHostConfig();
        // Only the first number of each version is set. The others keep their defaults, and the
        // local version reads as 1.0.0.
        config.clientVersion[0] = 1;
        config.resBaseVersion[0] = 1;
        // The texts are known by position alone, so an index must match what the bridge expects
        // there. Entry 6 is the project name, which has to agree with version.txt and with the
        // pack headers.
        config.texts[0] = U16(shipped);
        config.texts[1] = U16(res);
        config.texts[2] = U16(dir + "/preview");
        config.texts[3] = U16(dir + "/loose");
        config.texts[5] = U16(".7z");
        config.texts[6] = U16("demo");
        // Entries 7 and 8 start out equal. They are separate so that a test can break the first,
        // used for the packs, and still have version.txt read through the second.
        config.texts[7] = U16(http.Url());
        config.texts[8] = U16(http.Url());
        // These services are shared by the process, so leftovers of an earlier test are cleared
        // first. SetUp has to run on the thread that later pumps the frames, since that one is
        // marked as the main thread here.
        ServiceFrame::ResetForTests();
        ServiceFrame::MarkMainThread();
        MainThreadDispatcher::ResetForTests();
        MainThreadDispatcher::Create();
        PromptSpawner::ResetForTests();
        // Reports 2^40 bytes free, so that the outcome does not depend on the disk of the machine.
        DiskSpace::SetQuery([](uint64_t* free) {
            *free = 1ull << 40;
            return true;
        });
        // No remembered answer and no cellular network, whatever an earlier test has set.
        PatcherSettings::SetMobileDataChoice(std::nullopt);
        AppClock::SetOnCellular(false);
        AppClock::Start();
        // Three seconds, well below the 30 that a stalled reply sleeps, so a stall ends as a
        // timeout.
        PatcherHttp::timeoutOverrideMs = 3000;
        UsePacks({}, "<packstates/>");
    }
    void TearDown() override
    {
        // The worker goes first because it may still use the packs and the folder. The callback is
        // put back before the manager it points to is destroyed, and the open pack is finalised
        // before its files are removed.
        PatcherBridge::get_Instance().JoinWorker();
        PatcherBridge::get_Instance().packs = &PatcherBridge::DefaultPacks;
        packs.reset();
        PatcherSpace::PackFinalize();
        // With an error code the removal reports failure without throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string AddPack(const std::string& from, const std::string& to, const std::string& file,
                        const std::string& content)
    {
        PatchPack::PackSpec spec;
        spec.header = PatchPack::PairHeader(from, to, "demo");
        spec.files = {{file, content}};
        std::string path = server + "/patches/PELAN-" + from + "-" + to + ".7z";
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(PatchPack::WritePack(path, spec, nullptr));
        std::string data = Slurp(path);
        return PatchPack::Md5Text(std::vector<uint8_t>(data.begin(), data.end()));
    }

    // The main thread: frames until the worker ends, answering message boxes.
    int32_t RunToEnd(bool started)
    {
        EXPECT_TRUE(started);
        PatcherBridge& b = PatcherBridge::get_Instance();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The worker may be waiting for an answer that only this loop gives, so joining it here
        // instead could block for good. The 60 seconds turn a hang into a failed test.
        while (b.IsWorkerRunning() && std::chrono::steady_clock::now() < deadline)
        {
            AppClock::Tick();
            MainThreadDispatcher::Drain();
            ServiceFrame::Tick();
            for (MessageBox* box : PromptSpawner::ActiveMessageBoxes())
            {
                // The text is noted first, because the press closes the box.
                shown.push_back(box->text);
                box->Press(press(*box));
            }
            if (onFrame)
                onFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(b.IsWorkerRunning());
        // In these tests 0 is a run that finished, and 2 one that was stopped or refused by the
        // player.
        return b.get_LastResult();
    }
    // Looks for a part of the text, in the boxes of all runs so far.
    bool Shown(const std::string& text) const
    {
        for (const auto& s : shown)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(Bridge, ClientGoesFromTheShippedVersionToTheLatest)
{
    std::string a = AddPack("1.0.0", "1.0.1", "lua/a.lua", "a");
    std::string b = AddPack("1.0.1", "1.0.2", "lua/b.lua", "b");
    // Each pack line gives the two versions, the digest from AddPack and a number. The lines form
    // a chain, so the client at 1.0.0 needs both packs to reach 1.0.2.
    std::ofstream(server + "/version.txt") << "Version:1.0.2/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " << a
                                           << " 1\n1.0.1-1.0.2 " << b << " 1\n";
    PatcherBridge& bridge = PatcherBridge::get_Instance();
    bridge.Init(config, "test");
    EXPECT_EQ(RunToEnd(bridge.StartInitUpdate()), 0);
    EXPECT_EQ(PatcherBridge::ReadLocalVersion().ToText(), "1.0.0");
    // The pack manager is empty here, so there is nothing to apply and the run still ends with 0.
    EXPECT_EQ(RunToEnd(bridge.StartApplyLocalPacks()), 0);
    EXPECT_EQ(RunToEnd(bridge.StartUpdate()), 0);
    EXPECT_TRUE(Shown("has compatible new version"));
    EXPECT_EQ(PatcherBridge::ReadLocalVersion().ToText(), "1.0.2");
    EXPECT_EQ(PatcherBridge::GetNewVersion().ToText(), "1.0.2");
    EXPECT_EQ(PatcherBridge::GetCurrentVersion().ToText(), "1.0.2");
    EXPECT_DOUBLE_EQ(bridge.get_Progress(), 1.0);
    EXPECT_EQ(bridge.get_StatusText(), "update finished");
    // The version is looked for in the file as well, since the next start of the client can only
    // know what is on disk.
    EXPECT_NE(Slurp(res + "/patcher/config/game_ver.sw").find("current:1.0.2"), std::string::npos);
    EXPECT_TRUE(fs::exists(res + "/patcher/log/update.log"));
    EXPECT_EQ(PatcherBridge::GetServerPreviewText(), "none");
    // Nothing left to do now.
    EXPECT_EQ(RunToEnd(bridge.StartUpdate()), 0);
}

TEST_F(Bridge, AlternativeSourceFailsOverAndBrokenDownloadsAsk)
{
    std::string a = AddPack("1.0.0", "1.0.1", "lua/a.lua", "a");
    std::ofstream(server + "/version.txt") << "Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " << a
                                           << " 1\n";
    // The address becomes /404/srv/patches/, where every request is answered with 404. The update
    // can reach 1.0.1 only by going on to the other source.
    config.texts[9] = U16(http.Url("/404") + "patches/");
    PatcherBridge& bridge = PatcherBridge::get_Instance();
    bridge.Init(config, "test");
    EXPECT_EQ(RunToEnd(bridge.StartInitUpdate()), 0);
    EXPECT_EQ(RunToEnd(bridge.StartUpdate()), 0);
    EXPECT_EQ(PatcherBridge::ReadLocalVersion().ToText(), "1.0.1");
    // Both sources broken (cut body): the player is asked, says no, the version stays usable.
    std::string b = AddPack("1.0.1", "1.0.2", "lua/b.lua", "b");
    std::ofstream(server + "/version.txt") << "Version:1.0.2/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " << a
                                           << " 1\n1.0.1-1.0.2 " << b << " 1\n";
    config.texts[7] = U16(http.Url("/cut"));
    // Without an alternative, the cut source is the only one left for packs.
    config.texts[9] = std::nullopt;
    // Init is called again so that the bridge works with the changed configuration.
    bridge.Init(config, "test");
    // Says no to the question about a new try and presses the first button of any other box. A yes
    // would only fetch the same cut body again.
    press = [](MessageBox& box) { return box.text.find("try ?") != std::string::npos ? 2 : 1; };
    EXPECT_EQ(RunToEnd(bridge.StartUpdate()), 2);
    EXPECT_TRUE(Shown("pack downloading error, try ?"));
    EXPECT_EQ(PatcherBridge::ReadLocalVersion().ToText(), "1.0.1");
}

TEST_F(Bridge, RequestStopEndsARunWithTwo)
{
    std::string a = AddPack("1.0.0", "1.0.1", "lua/a.lua", std::string(200000, 'a'));
    std::ofstream(server + "/version.txt") << "Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 " << a
                                           << " 1\n";
    // Packs stall after 10 bytes while version.txt still arrives whole, so the run gets as far as
    // downloading and stays there.
    config.texts[7] = U16(http.Url("/stall"));
    config.texts[8] = U16(http.Url());
    PatcherBridge& bridge = PatcherBridge::get_Instance();
    bridge.Init(config, "test");
    EXPECT_EQ(RunToEnd(bridge.StartInitUpdate()), 0);
    // Asks for the stop only once the status text begins with "downloading", as find must return
    // position 0. A stop before that would test a different stage of the run.
    onFrame = [] {
        if (PatcherBridge::GetState() == 3 && PatcherBridge::get_Instance().get_StatusText().find("downloading") == 0)
            PatcherBridge::RequestStop();
    };
    // Should the download time out before the stop takes effect, the question is refused, and that
    // ends the run with 2 as well.
    press = [](MessageBox& box) { return box.text.find("try ?") != std::string::npos ? 2 : 1; };
    EXPECT_EQ(RunToEnd(bridge.StartUpdate()), 2);
    EXPECT_EQ(PatcherBridge::ReadLocalVersion().ToText(), "1.0.0");
}

TEST_F(Bridge, WorkersOneAtATimeAndLocalPacks)
{
    PatcherBridge& bridge = PatcherBridge::get_Instance();
    bridge.Init(config, "test");
    EXPECT_EQ(RunToEnd(bridge.StartInitUpdate()), 0);
    // Four cases at once: bad has a pack the client must refuse, missing has no file at all, good
    // can be installed, and done is installed already. The second field is the text that follows
    // the failure message in the box.
    PackManager& manager = UsePacks({{"bad", " (bad pack)", "", "0"}, {"missing", " (gone)", "", "1"},
                                     {"good", "", "", "2"}, {"done", "", "", "3"}},
                                    "<packstates><pack name=\"bad\" state=\"0\"/><pack name=\"missing\" "
                                    "state=\"0\"/><pack name=\"good\" state=\"0\"/><pack name=\"done\" "
                                    "state=\"1\"/></packstates>");
    PatchPack::PackSpec good;
    // The header names the project, which must be the configured "demo". The bad pack is the same
    // but for "other" in that place.
    good.header = "# good demo 0";
    good.files = {{"docs/extra.txt", "extra"}};
    ASSERT_TRUE(PatchPack::WritePack(manager.PackPath("good"), good, nullptr));
    PatchPack::PackSpec bad = good;
    bad.header = "# bad other 0";
    ASSERT_TRUE(PatchPack::WritePack(manager.PackPath("bad"), bad, nullptr));
    // The content is no pack at all. It is never installed, because the state already says so, and
    // must only be removed.
    std::ofstream(manager.PackPath("done")) << "left over";
    ASSERT_TRUE(bridge.StartNoop([](const std::exception_ptr&) {}));
    // A second start while the no-op may still run: refused, or (when the first has already
    // ended on a busy machine) another no-op. It asks nothing, so joining cannot wait on a
    // prompt nobody answers, as an update started here could once its answers stopped.
    bridge.StartNoop([](const std::exception_ptr&) {});
    bridge.JoinWorker();
    // Failed packs do not fail the run: each is told to the player in a box, the rest go on, and
    // the result is 0.
    EXPECT_EQ(RunToEnd(bridge.StartApplyLocalPacks()), 0);
    EXPECT_EQ(manager.GetState("good"), kPackInstalled);
    // A refused pack keeps its state and its file, so it can be tried again.
    EXPECT_EQ(manager.GetState("bad"), kPackDownloaded);
    EXPECT_TRUE(Shown(std::string(PatcherBridge::kPackFailedKey) + " (bad pack)"));
    EXPECT_TRUE(Shown(std::string(PatcherBridge::kPackFailedKey) + " (gone)"));
    EXPECT_EQ(Slurp(res + "/docs/extra.txt"), "extra");
    // The installed packs' files are gone, the one still to install stays.
    EXPECT_FALSE(fs::exists(manager.PackPath("good")));
    EXPECT_FALSE(fs::exists(manager.PackPath("done")));
    EXPECT_TRUE(fs::exists(manager.PackPath("bad")));
    // Forgetting what was applied brings the installed packs back to absent, on disk too.
    EXPECT_TRUE(PatcherBridge::OnForgetAppliedPacks());
    EXPECT_EQ(manager.GetState("good"), kPackAbsent);
    EXPECT_EQ(manager.GetState("bad"), kPackDownloaded);
    // Reads the states back from disk, so the check below does not merely see what was in memory.
    EXPECT_TRUE(manager.LoadStates());
    EXPECT_EQ(manager.GetState("done"), kPackAbsent);
}

TEST_F(Bridge, PackInstallCoroutineEndsTheInstallation)
{
    PatcherBridge& bridge = PatcherBridge::get_Instance();
    bridge.Init(config, "test");
    EXPECT_EQ(RunToEnd(bridge.StartInitUpdate()), 0);
    PackManager& manager =
        UsePacks({{"good", "", "", "0"}, {"bad", "", "", "1"}},
                 "<packstates><pack name=\"good\" state=\"0\"/><pack name=\"bad\" state=\"0\"/></packstates>");
    PatchPack::PackSpec good;
    good.header = "# good demo 0";
    good.files = {{"docs/installed.txt", "installed"}};
    ASSERT_TRUE(PatchPack::WritePack(manager.PackPath("good"), good, nullptr));
    PatchPack::PackSpec bad = good;
    bad.header = "# bad other 0";
    ASSERT_TRUE(PatchPack::WritePack(manager.PackPath("bad"), bad, nullptr));
    // The main thread's frames until the installation has ended either way.
    auto install = [&](const std::string& name) {
        // Install only starts the work. The name is held by Installing at once, and let go when
        // the installation has succeeded or failed.
        manager.Install(name);
        EXPECT_EQ(manager.Installing(), std::optional<std::string>(name));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // This loop waits for the manager and not for the worker, and it presses no boxes, so a
        // failing installation has to end without an answer from the player.
        while (manager.Installing() && std::chrono::steady_clock::now() < deadline)
        {
            AppClock::Tick();
            MainThreadDispatcher::Drain();
            ServiceFrame::Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(manager.Installing());
    };
    install("good");
    EXPECT_EQ(manager.GetState("good"), kPackInstalled);
    EXPECT_EQ(Slurp(res + "/docs/installed.txt"), "installed");
    EXPECT_FALSE(fs::exists(manager.PackPath("good")));
    // The same steps with a refused pack: the slot is freed all the same, and the pack stays
    // downloaded with its file in place.
    install("bad");
    EXPECT_EQ(manager.GetState("bad"), kPackDownloaded);
    EXPECT_TRUE(fs::exists(manager.PackPath("bad")));
}

TEST_F(Bridge, VerifiedDownloadSlotUsesAnExistingFileAndTheEvents)
{
    struct Events
    {
        // Holds the reported start plus one, so 0 means never called and a start at byte 0 reads
        // as 1.
        uint64_t started = 0;
        int done = 0, net = 0, ret = 0;
        int32_t http = 0;
    } ev;
    // The callbacks are matched by position. They capture nothing and reach the counters through
    // the user pointer that is passed with the call, so ev has to be passed along with this table.
    PatcherSpace::DownloadEventTable table{
        [](void* u, uint64_t n) { static_cast<Events*>(u)->started = n + 1; },
        [](void* u) { static_cast<Events*>(u)->done++; },
        [](void*, uint64_t) { return true; },
        [](void* u, int32_t) { static_cast<Events*>(u)->ret++; },
        [](void* u, int32_t, int32_t h) {
            static_cast<Events*>(u)->net++;
            static_cast<Events*>(u)->http = h;
        }};
    std::string file = dir + "/have.bin";
    std::ofstream(file) << "";
    auto [md5, len] = PatcherBridge::ComputeFileMd5(file);
    EXPECT_EQ(md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(len, 0);
    // The address cannot be reached, so a result of 1 is possible only because the file on disk
    // already has the wanted digest. The start and done events come all the same.
    EXPECT_EQ(PatcherBridge::OnDownloadVerifiedFile("http://127.0.0.1:1/none", file.c_str(), md5.c_str(), &ev, &table), 1);
    EXPECT_EQ(ev.started, 1u);
    EXPECT_EQ(ev.done, 1);
    std::ofstream(server + "/f.txt") << "content";
    std::ofstream(file) << "content";
    std::string upper = "9A0364B9E99BB480DD25E1F0284C8555";
    std::string url = http.Url() + "f.txt";
    EXPECT_EQ(PatcherBridge::OnDownloadVerifiedFile(url.c_str(), file.c_str(), upper.c_str(), &ev, &table), 1);
    EXPECT_EQ(ev.done, 2); // downloaded again: an upper-case digest never matches
    // A file with a resume record beside it is a partial download: not hashed (its digest
    // would match), but fetched, the server's copy replacing it, and the record gone.
    std::ofstream(server + "/g.txt") << "changed";
    FileDownloader::WriteResumeRecord(file, "", 99);
    const std::string partialUrl = http.Url() + "g.txt";
    // The digest only decides whether a fetch is needed. The call returns 1 although the fetched
    // text, "changed", has a different digest from the one given.
    EXPECT_EQ(PatcherBridge::OnDownloadVerifiedFile(partialUrl.c_str(), file.c_str(),
                                                    "9a0364b9e99bb480dd25e1f0284c8555", &ev, &table), 1);
    EXPECT_EQ(ev.done, 3);
    EXPECT_EQ(Slurp(file), "changed");
    EXPECT_FALSE(FileDownloader::HasResumeRecord(file));
    std::string missing = http.Url() + "nothing";
    // A missing file on the server counts as a network error, and the HTTP status is passed on.
    EXPECT_EQ(PatcherBridge::OnDownloadFile(missing.c_str(), (dir + "/x").c_str(), 20000, &ev, &table), 0);
    EXPECT_EQ(ev.net, 1);
    EXPECT_EQ(ev.http, 404);
    // The server's file is fine, but the target folder does not exist. Such a local failure goes
    // to the fourth callback and leaves the network count alone.
    EXPECT_EQ(PatcherBridge::OnDownloadFile(url.c_str(), (dir + "/no/such/dir/x").c_str(), 20000, &ev, &table), 0);
    EXPECT_EQ(ev.ret, 1);
    PatcherSpace::DownloadEventTable cancel = table;
    // A progress callback that returns false asks for the download to end. The copy leaves the
    // first table as it was.
    cancel.OnProgressChange = [](void*, uint64_t) { return false; };
    int netBefore = ev.net;
    EXPECT_EQ(PatcherBridge::OnDownloadFile(url.c_str(), (dir + "/y").c_str(), 20000, &ev, &cancel), 0);
    EXPECT_EQ(ev.net, netBefore); // a cancel reports no error
}

namespace
{
// A global, because the output hook is a plain function with no place for test data. The test sets
// it to 0 before use.
int g_ResumeRetries = 0;

// Counts the retries blamed on a suspension; after the fifth the application has been in
// front for a while, so the next failure is the network's.
int CountRetries(int, const char* format, va_list args)
{
    // Only lines with this text are counted, since the increment stands behind the comparison. If
    // the log message is reworded, the count stays at 0 and the test fails.
    if (VFormatString(format, args).find("failed right after a resume") != std::string::npos &&
        ++g_ResumeRetries == 5)
    {
        // A fresh tick with the last gap 100 seconds back makes the application look as if it had
        // long been in front.
        AppClock::SetLastTick(AppClock::NowSeconds());
        AppClock::SetLastGap(AppClock::NowSeconds() - 100);
    }
    return 0;
}
} // namespace

TEST_F(Bridge, VerifiedDownloadRetriesForAsLongAsASuspensionIsBlamed)
{
    struct Events
    {
        int net = 0;
    } ev;
    PatcherSpace::DownloadEventTable table{
        [](void*, uint64_t) {}, [](void*) {}, [](void*, uint64_t) { return true; }, [](void*, int32_t) {},
        [](void* u, int32_t, int32_t) { static_cast<Events*>(u)->net++; }};
    // The application has just come back from the background.
    AppClock::SetLastGap(AppClock::NowSeconds());
    g_ResumeRetries = 0;
    // The hook belongs to the whole process, so the old one is kept and put back after the call.
    ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(CountRetries);
    // Nothing listens on port 1: every attempt fails as the network would.
    EXPECT_EQ(PatcherBridge::OnDownloadVerifiedFile("http://127.0.0.1:1/none", (dir + "/r.bin").c_str(), "00", &ev,
                                                    &table),
              0);
    SetConsoleOutputHook(previous);
    // Failures 1 to 5 are blamed on the suspension and retried without an event. The fifth moves
    // the gap back, so the sixth is reported, once, as a network error.
    EXPECT_EQ(g_ResumeRetries, 5);
    EXPECT_EQ(ev.net, 1);
}

TEST_F(Bridge, PackageUpdaterRunsTheClientUpdateAsItsMainStep)
{
    // The package on the server; the run downloads, verifies and (platform 8) does not launch.
    const std::string content(300000, 'p');
    std::ofstream(server + "/client_package_12", std::ios::binary) << content;
    ClientUpdater updater;
    ClientUpdateRequest request;
    request.version = 12;
    request.url = http.Url() + "client_package_12";
    // The digest is taken from the same bytes the server sends, so the check of the package
    // succeeds.
    request.md5 = PatchPack::Md5Text(std::vector<uint8_t>(content.begin(), content.end()));
    request.folder = dir + "/update";
    updater.SetRequest(request);
    PackageUpdater up;
    ASSERT_TRUE(up.StartClientUpdate(updater));
    // The run has its own thread, so its results are read only after Join.
    up.Join();
    // The status is failed because nothing is launched here. The full progress and the verifying
    // message show that the steps before that were reached.
    EXPECT_EQ(up.GetStatus(), ClientUpdater::kFailed);
    EXPECT_EQ(up.GetProgress(), 1.0);
    EXPECT_EQ(up.totalBytes.load(), static_cast<int64_t>(content.size()));
    EXPECT_EQ(up.GetMessageText(), ClientUpdater::kVerifyingKey);
    EXPECT_EQ(Slurp(request.folder + "/client_package_12"), content);
    // Present and verified: no request (the server copy is gone), the same outcome.
    fs::remove(server + "/client_package_12");
    ASSERT_TRUE(up.StartClientUpdate(updater));
    up.Join();
    EXPECT_EQ(up.GetStatus(), ClientUpdater::kFailed);
    EXPECT_EQ(up.GetProgress(), 1.0);
    // The byte count belongs to one run: it was 300000 after the first and is 0 now, because
    // nothing was requested.
    EXPECT_EQ(up.totalBytes.load(), 0);
    // A cancel asked for through the updater's own member ends the run as cancelled.
    fs::remove(request.folder + "/client_package_12");
    // The local copy is gone and the server has the package again, so this run has something to
    // download and cancel.
    std::ofstream(server + "/client_package_12", std::ios::binary) << content;
    // Set before Start, which must leave the flag alone for the run to see it.
    up.cancelRequested = true;
    // Connects the run by hand: progress goes through OnProgress, and the flag is read directly.
    // The references stay valid because Join comes before the locals end.
    ASSERT_TRUE(up.Start([&updater, &up](PackageUpdater& self) {
        ClientUpdater::RunSink sink;
        sink.onProgress = [&self](int64_t total, int64_t done) { return self.OnProgress(total, done); };
        sink.cancelled = [&up]() { return up.cancelRequested.load(); };
        return updater.RunUpdate(sink);
    }));
    up.Join();
    EXPECT_EQ(up.GetStatus(), ClientUpdater::kCancelled);
}

TEST(PatchVersionText, ParseTable)
{
    // Three plain numbers are needed. Too few, too many, an empty part, a sign, or a number beyond
    // 32 bits such as 99999999999 all give "unknown".
    struct
    {
        const char* text;
        const char* out;
    } cases[] = {{"1.2.3", "1.2.3"}, {"1.2", "unknown"}, {"1.2.3.4", "unknown"}, {"a.b.c", "unknown"},
                 {"1..3", "unknown"}, {"-1.0.0", "unknown"}, {"99999999999.0.0", "unknown"}};
    for (auto& c : cases)
        EXPECT_EQ(PatchVersion::Parse(c.text).ToText(), c.out) << c.text;
    // Parts are compared as numbers: 2 is less than 10, although as text "1.10.0" would come
    // first.
    EXPECT_TRUE(PatchVersion::Less(PatchVersion::Parse("1.2.3"), PatchVersion::Parse("1.10.0")));
}

TEST(PatcherDialogs, MessageBoxKindsAndRoutines)
{
    PromptSpawner::ResetForTests();
    // The code depends on the kind as well as the button. The first button gives 1 for kinds 1 and
    // 3 but 2 for kind 2, and the second gives 3 or 4.
    struct
    {
        int kind;
        int button;
        int code;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {2, 2, 3}, {3, 1, 1}, {3, 2, 4}};
    for (auto& c : cases)
    {
        int got = 0;
        // The callback runs inside Press, so the code can be checked straight after it.
        MessageBox* box = MessageBox::Show("t", c.kind, [&](int32_t code) { got = code; });
        box->Press(c.button);
        EXPECT_EQ(got, c.code);
        EXPECT_FALSE(box->active);
    }
    // An unknown kind still returns an object, so callers need no null check, but the box is
    // closed and has no text.
    MessageBox* odd = MessageBox::Show("t", 7, [](int32_t) {});
    EXPECT_FALSE(odd->active);
    EXPECT_TRUE(odd->text.empty());
    // Starts at 9 so that the 0 written for the unknown kind can be seen.
    auto holder = std::make_shared<GenericHolder<int32_t>>(GenericHolder<int32_t>{9});
    MessageBoxRoutine odd2("x", 9, holder);
    EXPECT_FALSE(odd2.MoveNext());
    EXPECT_EQ(holder->value, 0);
    MessageBoxWaitRoutine wait("q", 2, holder);
    // True means the routine is still waiting. It has to run once before there is a box to look
    // up.
    EXPECT_TRUE(wait.MoveNext());
    PromptSpawner::ActiveMessageBoxes().back()->destroyed = true; // destroyed elsewhere
    // A box that disappears without a press ends the wait with code 0, which no button in the
    // table above gives.
    EXPECT_FALSE(wait.MoveNext());
    EXPECT_EQ(holder->value, 0);
    // Starts as true, so the false found later must come from the click on no.
    auto yes = std::make_shared<GenericHolder<bool>>(GenericHolder<bool>{true});
    auto prompt = PromptDialog::Create("title", "message", yes);
    EXPECT_TRUE(prompt->MoveNext());
    // The dialog is created by the first MoveNext, so it cannot be fetched before that.
    PatchDialog* d = PromptSpawner::ActiveDialogs().back();
    EXPECT_EQ(d->title, "title");
    EXPECT_TRUE(d->secondPanelActive);
    d->ClickNo();
    EXPECT_FALSE(prompt->MoveNext());
    EXPECT_FALSE(yes->value);
    // Read after the routine has removed the dialog, so a removed dialog has to stay allocated at
    // least until then.
    EXPECT_TRUE(d->destroyed);
    auto choice = std::make_shared<GenericHolder<int32_t>>(GenericHolder<int32_t>{0});
    auto dialog = ChoiceDialog::Create(choice);
    EXPECT_TRUE(dialog->MoveNext());
    PromptSpawner::ActiveDialogs().back()->ClickNo();
    EXPECT_FALSE(dialog->MoveNext());
    // Yes gives 1 and no gives 2; the starting 0 stands for no answer yet.
    EXPECT_EQ(choice->value, 2);
    YieldOnceRoutine once;
    EXPECT_TRUE(once.MoveNext());
    EXPECT_FALSE(once.MoveNext());
}

// The drawn side hears every prompt that shows and each close once it has shown: boxes of the
// three kinds (not the odd kind, which never shows), closed by a press or despawned, and both
// dialogs, despawned after their answer.
TEST(PatcherDialogs, TheDrawnSideHearsShowsAndCloses)
{
    PromptSpawner::ResetForTests();
    std::vector<std::string> heard;
    // Labels an object for the expected list. Whatever is not a message box is taken to be a
    // dialog, and its second panel tells the question from the choice.
    auto name = [](SpawnedObject& o) {
        if (auto* box = dynamic_cast<MessageBox*>(&o))
            return "box " + std::to_string(box->kind) + " " + box->text;
        auto* dialog = dynamic_cast<PatchDialog*>(&o);
        return std::string(dialog->secondPanelActive ? "question " + dialog->title : "choice");
    };
    // The hooks are shared by the process and hold references to locals of this test, so both are
    // cleared before it ends.
    PromptViewHooks::show = [&](SpawnedObject& o) { heard.push_back("show " + name(o)); };
    PromptViewHooks::hide = [&](SpawnedObject& o) { heard.push_back("hide " + name(o)); };

    MessageBox* one = MessageBox::Show("one", 1, nullptr);
    one->Press(2); // a second button kind 1 has not: still open
    one->Press(1);
    one->Press(1); // closed already
    // Leaves no entry in the list, neither a show nor a hide.
    MessageBox::Show("odd", 7, nullptr);
    MessageBox* two = MessageBox::Show("two", 2, [](int32_t) {});
    // Removing an open box without a press is heard as a close too.
    PromptSpawner::Despawn(two);
    auto yes = std::make_shared<GenericHolder<bool>>(GenericHolder<bool>{false});
    auto prompt = PromptDialog::Create("update?", "message", yes);
    EXPECT_TRUE(prompt->MoveNext());
    // The click gives the answer, and the next MoveNext picks it up and ends the routine.
    PromptSpawner::ActiveDialogs().back()->ClickYes();
    EXPECT_FALSE(prompt->MoveNext());
    auto choice = std::make_shared<GenericHolder<int32_t>>(GenericHolder<int32_t>{0});
    auto dialog = ChoiceDialog::Create(choice);
    EXPECT_TRUE(dialog->MoveNext());
    PromptSpawner::ActiveDialogs().back()->ClickYes();
    EXPECT_FALSE(dialog->MoveNext());
    PromptViewHooks::show = nullptr;
    PromptViewHooks::hide = nullptr;

    // Eight entries, a show and a hide for each of the four prompts. The extra presses on the
    // first box add nothing.
    const std::vector<std::string> expected = {"show box 1 one", "hide box 1 one", "show box 2 two", "hide box 2 two", "show question update?",
                                               "hide question update?", "show choice", "hide choice"};
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(yes->value);
    EXPECT_EQ(choice->value, 1);
}

TEST(PackageUpdaterMembers, DeleteTreeProgressAndStatus)
{
    std::string dir = TempDir();
    fs::create_directories(dir + "/a_full");
    fs::create_directories(dir + "/b_empty");
    std::ofstream(dir + "/a_full/x") << "x";
    std::ofstream(dir + "/keep.ipa") << "k";
    std::ofstream(dir + "/old.ipa") << "o";
    PackageUpdater up;
    up.downloadFolder = dir;
    // The first callback says which paths may be deleted. It refuses keep.ipa and accepts old.ipa,
    // while a_full stays although its name is accepted.
    up.DeleteTree([](const std::string& p) { return p.find("keep") == std::string::npos; }, nullptr, nullptr);
    EXPECT_TRUE(fs::exists(dir + "/keep.ipa"));
    EXPECT_FALSE(fs::exists(dir + "/old.ipa"));
    EXPECT_TRUE(fs::exists(dir + "/a_full"));
    // A folder that does not exist is passed over without an exception.
    up.DeleteTree(dir + "/missing");
    // A total of 0 is not divided by: the progress stays 0.0 and the download may go on.
    EXPECT_TRUE(up.OnProgress(0, 0));
    EXPECT_EQ(up.GetProgress(), 0.0);
    // 50 of 200 bytes give 0.25.
    EXPECT_TRUE(up.OnProgress(200, 50));
    EXPECT_EQ(up.GetProgress(), 0.25);
    up.Cancel();
    // After Cancel the progress call returns false, which is how a running download learns that it
    // should end.
    EXPECT_FALSE(up.OnProgress(200, 60));
    EXPECT_EQ(up.GetSecondText(), "");
    // The worker writes the texts under their lock; the main thread reads them through it.
    EXPECT_TRUE(up.Start([](PackageUpdater& self) {
        std::lock_guard<std::mutex> lock(self.textLock);
        self.secondText = "second";
        // What the work returns becomes the status, read after Join.
        return 7;
    }));
    up.Join();
    EXPECT_FALSE(up.IsRunning());
    EXPECT_EQ(up.GetStatus(), 7);
    EXPECT_EQ(up.GetSecondText(), "second");
    fs::remove_all(dir);
}
} // namespace patcher_bridge_tests

namespace patcher_bridge_tests
{
// What a kept callback captures outlives every other owner, and the value comes back as given.
TEST(PatcherBridgeKeepAlive, KeptCallbacksStayReachable)
{
    PatcherBridge& bridge = PatcherBridge::get_Instance();
    // The bridge is shared with the other tests and may already hold values, so only the growth is
    // checked.
    const size_t before = bridge.KeptCount();
    auto captured = std::make_shared<int>(41);
    // Watches the captured number without owning it, so it expires as soon as the last owner is
    // gone.
    std::weak_ptr<int> watch = captured;
    std::function<int()> callback = [captured] { return *captured + 1; };
    std::function<int()> back = bridge.KeepAlive(callback);
    EXPECT_EQ(back(), 42);
    // The two function objects and the local pointer are dropped one after another, which leaves
    // the bridge as the only owner.
    callback = nullptr;
    back = nullptr;
    captured.reset();
    ASSERT_FALSE(watch.expired()) << "the bridge's copy holds the capture";
    EXPECT_EQ(*watch.lock(), 41);
    EXPECT_EQ(bridge.KeepAlive(7), 7);
    // The callback and the plain 7 each add one kept value.
    EXPECT_EQ(bridge.KeptCount(), before + 2);
}
} // namespace patcher_bridge_tests
