// The content pack manager: verified packs moved into the packs folder, PackChanged handed
// to the main thread, installation through the bridge hook, the state file (read back with
// xmllint) and its faults. Worker results are awaited through latches, never by sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/systems/downloads/Md5Hash.h"
#include "game/systems/downloads/PackManager.h"
#include "tests/TestTempDir.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
using namespace Game;
namespace fs = std::filesystem;

// The seed changes both the length and the letter: seed 2 gives 50002 times 'c'. No two packs
// share a size or a digest, so a mix-up between them is noticed.
std::string PackBytes(int seed) { return std::string(50000 + static_cast<size_t>(seed), static_cast<char>('a' + seed)); }

// Gives the digest in the hex form that a pack entry carries as its text4.
std::string PackMd5(const std::string& bytes)
{
    Md5Hash hash;
    return Md5Hash::ToHex(hash.ComputeHash(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Returns what the command prints to standard output, joined from pieces of up to 255 characters.
// Error output is included only if the command redirects it, and a command that cannot be started
// gives an empty text.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The test thread stands for the main thread: posted actions wait here until it runs them.
struct MainThread
{
    // Guards the queue, which is filled from the manager's threads and emptied by the test thread.
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> actions;

    // The hook keeps a pointer to this object, so it has to outlive the manager using it. The
    // tests therefore declare it first.
    PackManager::Hooks Hooks()
    {
        PackManager::Hooks hooks;
        hooks.postToMain = [this](std::function<void()> action) {
            std::lock_guard<std::mutex> lock(mutex);
            actions.push_back(std::move(action));
            posted.notify_all();
        };
        return hooks;
    }
    // Runs one posted action; false when none came within the limit.
    bool RunOne()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also accepts an action posted before the wait began, so no notification
        // can be missed.
        if (!posted.wait_for(lock, std::chrono::seconds(60), [&] { return !actions.empty(); }))
            return false;
        std::function<void()> action = std::move(actions.front());
        actions.pop_front();
        // The action runs without the lock, because it may post another action, and locking the
        // same mutex twice on one thread would deadlock.
        lock.unlock();
        action();
        return true;
    }
};

// Serves three small packs and lists them as entries. The data folder is separate from the served
// one, and the manager is left to each test, which may first prepare a state file or hooks.
class PackManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Server.Error(), "");
        for (int i = 0; i < 3; ++i)
        {
            m_Bytes.push_back(PackBytes(i));
            std::ofstream(m_Served.Path() / ("p" + std::to_string(i)), std::ios::binary) << m_Bytes.back();
            // For i = 1 this lists "pack1" with the text "1", the address of the served file p1
            // and the digest of its 50001 bytes. Pack name and served name differ, so the two
            // cannot be confused unnoticed.
            m_Entries.push_back({"pack" + std::to_string(i), std::to_string(i), m_Server.Url("/ranged/p" + std::to_string(i)),
                                 PackMd5(m_Bytes.back())});
        }
        m_Data = m_DataDir.Path().string();
    }
    // Puts a state file in place by hand, replacing any earlier one. The folder is created here
    // because it may be needed before a manager exists.
    void WriteStates(const std::string& text)
    {
        fs::create_directories(fs::path(m_Data) / PackManager::kSubfolder);
        std::ofstream(fs::path(m_Data) / PackManager::kSubfolder / PackManager::kStateFileName) << text;
    }
    // Reads the file with a separate XML tool, so a mistake shared by the manager's writer and
    // reader would still show. A pack that is not recorded gives an empty text, while the
    // redirected error output makes a missing or broken file look different from that.
    std::string StoredState(const PackManager& manager, const std::string& name)
    {
        std::string out = Shell("xmllint --xpath 'string(/packstates/pack[@name=\"" + name + "\"]/@state)' '" +
                                manager.StateFilePath() + "' 2>&1");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Declared before the server, which takes this path when it is constructed.
    TestTempDir m_Served{"packs-served"};
    TestTempDir m_DataDir{"packs-data"};
    HttpTestServer m_Server{false, m_Served.Path().string()};
    std::vector<std::string> m_Bytes;
    std::vector<DownloadEntry> m_Entries;
    std::string m_Data;
};
} // namespace

TEST_F(PackManagerTest, DownloadedPackIsMovedRecordedAndReportedOnTheMainThread)
{
    MainThread main;
    // No such file is served, so this download has to fail.
    m_Entries[1].text3 = m_Server.Url("/ranged/nothing");
    PackManager manager(m_Data, m_Entries, main.Hooks());
    std::vector<PackEventArgs> events;
    std::vector<std::thread::id> threads;
    // Notes the calling thread with each event, to prove below that the handler ran on the test
    // thread and not on a worker.
    manager.SetPackChanged([&](PackManager&, const PackEventArgs& args) {
        events.push_back(args);
        threads.push_back(std::this_thread::get_id());
    });
    EXPECT_EQ(manager.GetState("pack0"), kPackAbsent);
    EXPECT_EQ(manager.GetState("unknown"), kPackNotListed);
    EXPECT_FALSE(manager.StartDownload("unknown"));
    ASSERT_TRUE(manager.StartDownload("pack0"));
    ASSERT_TRUE(manager.StartDownload("pack1"));
    // Each call runs one posted action and so delivers one result. The checks after it expect the
    // results in the order in which the downloads were started.
    ASSERT_TRUE(main.RunOne());
    ASSERT_TRUE(main.RunOne());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Name, "pack0");
    EXPECT_TRUE(events[0].Completed);
    // A failed download arrives as not completed and leaves the pack absent.
    EXPECT_EQ(events[1].Name, "pack1");
    EXPECT_FALSE(events[1].Completed);
    for (std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    EXPECT_EQ(manager.GetState("pack0"), kPackDownloaded);
    EXPECT_EQ(manager.GetState("pack1"), kPackAbsent);
    std::ifstream in(manager.PackPath("pack0"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), m_Bytes[0]);
    // The stored "0" stands for a downloaded pack. The failed pack is not written at all, so its
    // state reads back empty.
    EXPECT_EQ(StoredState(manager, "pack0"), "0");
    EXPECT_EQ(StoredState(manager, "pack1"), "");
    // A pack that is already downloaded is not fetched a second time.
    EXPECT_FALSE(manager.StartDownload("pack0"));
}

TEST_F(PackManagerTest, PackChangedReachesEverySubscriberUntilItIsRemoved)
{
    MainThread main;
    PackManager manager(m_Data, m_Entries, main.Hooks());
    std::vector<std::string> heard;
    const int32_t first = manager.AddPackChanged(
        [&](PackManager&, const PackEventArgs& args) { heard.push_back("first " + args.Name); });
    const int32_t second = manager.AddPackChanged(
        [&](PackManager&, const PackEventArgs& args) { heard.push_back("second " + args.Name); });
    EXPECT_NE(first, second);
    ASSERT_TRUE(manager.StartDownload("pack0"));
    ASSERT_TRUE(main.RunOne());
    manager.RemovePackChanged(first);
    manager.RemovePackChanged(first); // already gone: nothing happens
    ASSERT_TRUE(manager.StartDownload("pack2"));
    ASSERT_TRUE(main.RunOne());
    // A single posted action reaches both subscribers, in the order they were added. After the
    // removal only the second one hears about pack2.
    EXPECT_EQ(heard, (std::vector<std::string>{"first pack0", "second pack0", "second pack2"}));
}

TEST_F(PackManagerTest, InstallThroughTheBridge)
{
    // Starts with pack0 downloaded and pack2 installed; pack1 is not mentioned and counts as
    // absent.
    WriteStates("<packstates><pack name=\"pack0\" state=\"0\"/><pack name=\"pack2\" state=\"1\"/></packstates>");
    // The test writes files into this folder itself, and opening an output stream does not create
    // missing folders.
    fs::create_directories(fs::path(m_Data) / PackManager::kSubfolder / PackManager::kPacksFolderName);
    std::vector<std::string> started;
    MainThread main;
    PackManager::Hooks hooks = main.Hooks();
    // Takes the place of the bridge: it notes the name and returns true to say that the
    // installation has begun. The end is reported later through AbortInstall or FinishInstall.
    hooks.startInstall = [&started](PackManager&, const std::string& name) {
        started.push_back(name);
        return true;
    };
    PackManager manager(m_Data, m_Entries, hooks);
    // Leftovers: an installed pack's file and a file no pack lists.
    std::ofstream(manager.PackPath("pack2")) << "old";
    std::ofstream(manager.PackPath("stray")) << "old";
    std::ofstream(manager.PackPath("pack0")) << "downloaded";

    // Installed packs get no download task.
    DownloadTaskInfo info;
    EXPECT_FALSE(manager.GetDownloadInfo("pack2", info));
    EXPECT_TRUE(manager.GetDownloadInfo("pack1", info));
    EXPECT_EQ(manager.GetState("pack2"), kPackInstalled);

    // Only a downloaded pack installs, one at a time.
    manager.Install("pack1");
    manager.Install("pack2");
    EXPECT_TRUE(started.empty());
    manager.Install("pack0");
    ASSERT_EQ(started, std::vector<std::string>{"pack0"});
    EXPECT_EQ(manager.Installing(), std::optional<std::string>("pack0"));
    // The pack is still being installed, so the second request does not reach the hook.
    manager.Install("pack0");
    EXPECT_EQ(started.size(), 1u);

    // An aborted installation frees the slot and leaves the pack downloaded, so it can be tried
    // again straight away.
    manager.AbortInstall("pack0");
    EXPECT_EQ(manager.Installing(), std::nullopt);
    EXPECT_EQ(manager.GetState("pack0"), kPackDownloaded);
    manager.Install("pack0");
    // Marks the pack as installed and writes that to the state file, where it appears as "1".
    manager.FinishInstall("pack0");
    EXPECT_EQ(manager.GetState("pack0"), kPackInstalled);
    EXPECT_EQ(StoredState(manager, "pack0"), "1");
    // Installed and unlisted files are deleted; the state decides, not the file.
    EXPECT_FALSE(fs::exists(manager.PackPath("pack2")));
    EXPECT_FALSE(fs::exists(manager.PackPath("stray")));
    EXPECT_FALSE(fs::exists(manager.PackPath("pack0")));

    // A mismatched end still clears and marks the given name.
    WriteStates("<packstates><pack name=\"pack1\" state=\"0\"/></packstates>");
    // Reads the replaced file into the running manager, which makes pack1 available for
    // installation.
    ASSERT_TRUE(manager.LoadStates());
    manager.Install("pack1");
    // pack1 is the one being installed, but pack0 is named. The slot is cleared all the same and
    // pack1 stays downloaded, as the last check shows.
    manager.FinishInstall("pack0");
    EXPECT_EQ(manager.Installing(), std::nullopt);
    EXPECT_EQ(manager.GetState("pack0"), kPackInstalled);

    // Only installed packs fall back to absent; a downloaded one keeps its state.
    manager.ForgetInstalled();
    EXPECT_EQ(manager.GetState("pack0"), kPackAbsent);
    EXPECT_EQ(manager.GetState("pack1"), kPackDownloaded);
}

TEST_F(PackManagerTest, InstallNeedsABridgeAndPermission)
{
    WriteStates("<packstates><pack name=\"pack0\" state=\"0\"/></packstates>");
    // Without hooks there is nothing to start an installation with, so the request is dropped and
    // the slot stays free.
    PackManager plain(m_Data, m_Entries);
    plain.Install("pack0");
    EXPECT_EQ(plain.Installing(), std::nullopt);

    PackManager::Hooks hooks;
    bool asked = false;
    hooks.installForbidden = [] { return true; };
    // Records the call and accepts it in one expression, so if the ban were ignored both checks
    // below would notice.
    hooks.startInstall = [&asked](PackManager&, const std::string&) { return asked = true; };
    PackManager forbidden(m_Data, m_Entries, hooks);
    forbidden.Install("pack0");
    EXPECT_FALSE(asked);
    EXPECT_EQ(forbidden.Installing(), std::nullopt);
}

TEST_F(PackManagerTest, StateFileFaults)
{
    struct Case
    {
        const char* text;
        bool loads;
        int32_t pack0, pack1;
    };
    // An unknown number costs only its own pack, and of two lines for one pack the last wins. A
    // missing or non-numeric state fails the whole load: in the third case even the valid pack0
    // ends up absent.
    const Case cases[] = {
        // A stored 7 is dropped at load: the pack reads as absent instead of failing later.
        {"<packstates><pack name=\"pack0\" state=\"7\"/><pack name=\"pack1\" state=\"1\"/></packstates>", true,
         kPackAbsent, kPackInstalled},
        {"<packstates><pack name=\"pack0\" state=\"0\"/><pack name=\"pack0\" state=\"1\"/></packstates>", true,
         kPackInstalled, kPackAbsent},
        {"<packstates><pack name=\"pack0\" state=\"0\"/><pack name=\"pack1\"/></packstates>", false, kPackAbsent,
         kPackAbsent},
        {"<packstates><pack name=\"pack0\" state=\"x\"/></packstates>", false, kPackAbsent, kPackAbsent},
        {"<packstates", false, kPackAbsent, kPackAbsent},
    };
    for (const Case& c : cases)
    {
        WriteStates(c.text);
        // A new manager for each text, created after the file is written, so no state carries over
        // from the case before.
        PackManager manager(m_Data, m_Entries);
        EXPECT_EQ(manager.LoadStates(), c.loads) << c.text;
        EXPECT_EQ(manager.GetState("pack0"), c.pack0) << c.text;
        EXPECT_EQ(manager.GetState("pack1"), c.pack1) << c.text;
    }
    // A missing file is no fault: loading succeeds with nothing recorded.
    fs::remove(fs::path(m_Data) / PackManager::kSubfolder / PackManager::kStateFileName);
    PackManager empty(m_Data, m_Entries);
    EXPECT_TRUE(empty.LoadStates());
}

// The name becomes a file name inside the packs folder, so one with a separator or a dot path
// could point outside it. Such entries are left out when the manager is built, without an
// exception.
TEST_F(PackManagerTest, PackNamesMustBePlainFileNames)
{
    std::vector<DownloadEntry> entries = m_Entries;
    // These entries have a complete address and digest, so the name is what sets them apart from
    // the valid ones.
    for (const char* name : {"../escape", "a/b", "..", ".", "", "back\\slash"})
        entries.push_back({name, "0", "http://127.0.0.1/x", PackMd5(name)});
    PackManager manager(m_Data, entries);
    EXPECT_EQ(manager.Entries().size(), m_Entries.size());
    EXPECT_EQ(manager.GetState("../escape"), kPackNotListed);
    EXPECT_FALSE(manager.StartDownload("../escape"));
}

// Each finished installation saves the whole state file. If a thread could write an older snapshot
// after a newer one, the other thread's latest pack would be missing from the file.
TEST_F(PackManagerTest, ConcurrentSavesKeepTheNewestState)
{
    std::vector<DownloadEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back({"p" + std::to_string(i), "0", "http://127.0.0.1/x", PackMd5(std::to_string(i))});
    {
        // The block ends the first manager before the file is read again, so the check below sees
        // only what was saved.
        PackManager manager(m_Data, entries);
        // One thread takes the even packs and the other the odd ones, so their saves overlap while
        // no pack is touched twice.
        std::thread a([&] {
            for (int i = 0; i < 40; i += 2)
                manager.EndInstall("p" + std::to_string(i), true);
        });
        std::thread b([&] {
            for (int i = 1; i < 40; i += 2)
                manager.EndInstall("p" + std::to_string(i), true);
        });
        a.join();
        b.join();
        // Checked after both joins, when no save can still be running; a temporary file found now
        // would be a leftover.
        EXPECT_FALSE(fs::exists(manager.StateFilePath() + ".tmp"));
    }
    // A second manager knows only the file, so all 40 packs have to be in it.
    PackManager reread(m_Data, entries);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(reread.GetState("p" + std::to_string(i)), kPackInstalled) << i;
}
