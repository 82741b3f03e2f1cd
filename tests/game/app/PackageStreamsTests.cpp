/*
 * Exercises a background job worker and the opening of package streams on top of it. The worker
 * tests queue lambdas that write locals by reference, then block on a latch before reading them
 * back, and it is that wait which makes the plain, non-atomic locals readable. The stream tests
 * build a real package with the command line tool, mount it as "bundles" and open entries both
 * directly and through the worker of the stream host. Packages, key, timing and host are
 * process-wide, so the fixture's TearDown puts them back after each test.
 */
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <latch>
#include <stdexcept>
#include <thread>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "game/app/services/PackageStreams.h"
#include "game/lua/native/NativeFiles.h"
#include "tests/game/app/ServiceTestSupport.h"

namespace PackageStreamsTests
{
class JobThreadTest : public ServiceTest::Fixture
{
};

TEST_F(JobThreadTest, ThrowingActionDoesNotStopTheWorker)
{
    Game::BackgroundJobThread worker;
    std::latch done(1);
    // The worker has to outlive this exception, because only the second job counts the latch down.
    // If the thread ended here, the wait below would hang instead of failing.
    worker.Enqueue([] { throw std::runtime_error("job boom"); });
    std::atomic<bool> ranOnWorker{false};
    const std::thread::id mainId = std::this_thread::get_id();
    worker.Enqueue([&] {
        ranOnWorker = std::this_thread::get_id() != mainId;
        done.count_down();
    });
    done.wait();
    EXPECT_TRUE(ranOnWorker.load());
    worker.Stop();
}

TEST_F(JobThreadTest, StopEndsAnIdleWorker)
{
    Game::BackgroundJobThread worker;
    // Waiting for one job first means Stop meets a thread that has really started, not one that is
    // still being launched.
    std::latch idle(1);
    worker.Enqueue([&] { idle.count_down(); });
    idle.wait();
    worker.Stop(); // joins: returns only once the thread has ended
    EXPECT_FALSE(worker.IsRunning());
    worker.Stop(); // twice is harmless
}

TEST_F(JobThreadTest, APriorityAskedForAsTheThreadStartsReachesIt)
{
    Game::BackgroundJobThread worker;
    worker.SetPriority(1); // as the first user of a new host does, before the thread runs
    std::latch done(1);
    // Lies outside the nice range of -20 to 19, so a job that never stored its reading cannot pass
    // for a real priority.
    int nice = -100;
    worker.Enqueue([&] {
        errno = 0;
        // Linux keeps a nice value per thread, so passing the kernel's thread id reads the worker
        // alone and not the main thread.
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        done.count_down();
    });
    done.wait();
    // Under a process already nicer than 5, only a privileged thread may come back to 5.
    const int processNice = getpriority(PRIO_PROCESS, 0);
    // Priority 1 maps to nice 5. Under a process at 0 only 5 passes; under one at 10, both 5 and
    // an unchanged 10 pass.
    EXPECT_TRUE(nice == 5 || (processNice > 5 && nice == processNice)) << nice << " under " << processNice;
    worker.Stop();
}

TEST_F(JobThreadTest, NullActionsAndJobsAreRefused)
{
    Game::BackgroundJobThread worker;
    // The refusal is thrown at once on the calling thread, so the caller learns of it and no empty
    // job is queued.
    EXPECT_THROW(worker.Enqueue(nullptr), std::invalid_argument);
    // The result type is spelled out because a null argument gives the compiler nothing to deduce
    // it from.
    EXPECT_THROW(worker.EnqueueJob<int>(nullptr, nullptr, nullptr), std::invalid_argument);
}

TEST_F(JobThreadTest, FailedJobCallsTheFailureCallback)
{
    Game::BackgroundJobThread worker;
    // One count belongs to the success callback of the first job and one to the failure callback
    // of the second. The two opposite callbacks do nothing, so a wrongly routed result leaves the
    // wait hanging.
    std::latch done(2);
    int value = 0;
    bool failed = false;
    worker.EnqueueJob<int>([] { return 7; },
                           [&](int v) {
                               value = v;
                               done.count_down();
                           },
                           [] {});
    worker.EnqueueJob<int>([]() -> int { throw std::runtime_error("no"); }, [](int) {},
                           [&] {
                               failed = true;
                               done.count_down();
                           });
    done.wait();
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(failed);
}

// Gives each test a freshly built package, mounted so that its entry a.txt is addressed as
// bundles/a.txt.
class PackageStreamTest : public ServiceTest::Fixture
{
protected:
    void SetUp() override
    {
        ServiceTest::Fixture::SetUp();
        m_Dir = ServiceTest::MakeTempDir("package_streams");
        std::filesystem::create_directories(m_Dir + "/src/sub");
        std::ofstream(m_Dir + "/src/a.txt", std::ios::binary) << "alpha";
        std::ofstream(m_Dir + "/src/sub/b.bin", std::ios::binary) << std::string(5000, 'b');
        // The key given to the tool must equal the one selected before the package is opened
        // below, 31 in both places. The quotes keep paths with spaces whole in the shell.
        const std::string cmd = std::string("'") + AFPACK_PATH + "' --key 31 create '" + m_Dir + "/data.pck' '" +
                                m_Dir + "/src' > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "the package tool could not build the fixture";
        // With the loose files gone, a successful read can only have come out of the package.
        std::filesystem::remove_all(m_Dir + "/src");
        af_SelectPackageKey(31);
        ASSERT_TRUE(Game::NativeFiles::SetPackageLayer(0, m_Dir, false));
        ASSERT_TRUE(Game::NativeFiles::OpenPackage(0, "data.pck", "bundles"));
    }
    void TearDown() override
    {
        Game::PackageStreams::SetTiming(false);
        // The host goes before the packages are closed, so that no open is left running on its
        // thread while they go away.
        Game::PackageStreams::DestroyHost();
        Game::NativeFiles::CloseAllPackages();
        af_SelectPackageKey(0);
        std::filesystem::remove_all(m_Dir);
        ServiceTest::Fixture::TearDown();
    }
    // Reads the whole stream in one call. Bytes that a short read left out would stay zero and
    // make the caller's comparison fail.
    static std::string ReadAll(Game::PackageStream& stream)
    {
        std::string text(static_cast<size_t>(stream->Length()), '\0');
        stream->Read(reinterpret_cast<unsigned char*>(text.data()), stream->Length());
        return text;
    }
    std::string m_Dir;
};

TEST_F(PackageStreamTest, OpensSynchronously)
{
    Game::PackageStream stream = Game::PackageStreams::Open("bundles/a.txt");
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(stream), "alpha");
    EXPECT_FALSE(Game::PackageStreams::Open("bundles/missing.txt"));
}

TEST_F(PackageStreamTest, OpensOnTheJobThreadWithTheCallbackThere)
{
    // Both callbacks write to locals of this test, so the wait also keeps those alive until the
    // second callback is done.
    std::latch done(2);
    std::string text;
    bool missingWasNull = false;
    std::thread::id callbackThread;
    Game::PackageStreams::OpenAsync("bundles/sub/b.bin", [&](Game::PackageStream s) {
        callbackThread = std::this_thread::get_id();
        text = s ? ReadAll(s) : "<null>";
        done.count_down();
    });
    Game::PackageStreams::OpenAsync("missing.bin", [&](Game::PackageStream s) {
        // A missing entry still calls back, with a null stream, so that a waiting caller is
        // released.
        missingWasNull = s == nullptr;
        done.count_down();
    });
    done.wait();
    EXPECT_EQ(text, std::string(5000, 'b'));
    EXPECT_TRUE(missingWasNull);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    // The callback runs on the host's own thread and is not handed to the main one; code that
    // needs the main thread has to dispatch from there.
    EXPECT_EQ(callbackThread, Game::PackageStreams::GetHost().ThreadId());
}

TEST_F(PackageStreamTest, TimingReportListsEachSuccessfulOpen)
{
    Game::PackageStreams::SetTiming(true);
    auto empty = Game::PackageStreams::TimingReport();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "Package stream opens:\ntotal: 0.000 ms\n");
    Game::PackageStreams::Open("bundles/a.txt");
    Game::PackageStreams::Open("bundles/a.txt");
    Game::PackageStreams::Open("bundles/missing.txt");
    auto report = Game::PackageStreams::TimingReport();
    ASSERT_TRUE(report);
    size_t listed = 0;
    // Restarts one character past each hit, so two opens of the same name count as two entries.
    for (size_t at = report->find("bundles/a.txt: "); at != std::string::npos; at = report->find("bundles/a.txt: ", at + 1))
        ++listed;
    EXPECT_EQ(listed, 2u);
    EXPECT_EQ(report->find("missing"), std::string::npos);
    // Switching on again discards the earlier entries.
    Game::PackageStreams::SetTiming(true);
    EXPECT_EQ(*Game::PackageStreams::TimingReport(), "Package stream opens:\ntotal: 0.000 ms\n");
}

TEST_F(PackageStreamTest, DestroyingTheHostJoinsItsThread)
{
    std::latch done(1);
    Game::PackageStreams::OpenAsync("bundles/a.txt", [&](Game::PackageStream) { done.count_down(); });
    // The open has run by now, so the host it needed exists before it is destroyed.
    done.wait();
    EXPECT_TRUE(Game::PackageStreams::HasHost());
    Game::PackageStreams::DestroyHost();
    EXPECT_FALSE(Game::PackageStreams::HasHost());
}
} // namespace PackageStreamsTests
