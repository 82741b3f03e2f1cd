// Passes of the poll loop driven by hand over socket pairs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "game/net/PolledSocket.h"
#include "game/net/ThreadPool.h"
#include "platform/tressel/Runtime.h"

namespace
{
using namespace Game::QNET;

// Logs one letter per callback, so a test can compare the order of a whole pass as a string. The
// log belongs to the test and has to outlive the passes that poll this object.
class ProbeIO : public PolledSocket
{
public:
    ProbeIO(int socket, std::string* log, SocketEvents wanted) : PolledSocket(socket), m_Log(log), m_Wanted(wanted) {}
    SocketEvents GetEvent() override
    {
        *m_Log += "E";
        return m_Wanted;
    }
    void OnReadable() override { *m_Log += "R"; }
    void OnWritable() override { *m_Log += "W"; }
    bool Close() override
    {
        *m_Log += "C";
        return closeAgrees;
    }
    // The answer Close gives; false keeps the object registered for the next pass.
    bool closeAgrees = true;

private:
    std::string* m_Log;
    SocketEvents m_Wanted;
};

class PollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("QNet Poll Tests");
        // These tests run the passes themselves: no worker may run one meanwhile.
        ASSERT_FALSE(PolledSocket::IsRunning()) << "the poll loop of another test is still running";
        // Registrations are shared by all tests in the process. The first Clear drops active
        // objects, the pass takes in those still waiting, and the second Clear drops these too.
        PolledSocket::Clear();
        PolledSocket::Poll(0); // takes anything registered earlier
        PolledSocket::Clear();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    }
    void TearDown() override
    {
        PolledSocket::Clear();
        // Only the far end is closed here. The near end, pair[0], goes to the IO object a test
        // registers, or the test closes it itself.
        if (pair[1] >= 0)
            ::close(pair[1]);
    }
    int pair[2] = {-1, -1};
};

TEST_F(PollTest, ReadableComesBeforeWritableAndRegistrationTakesEffectNextPass)
{
    std::string log;
    SocketEvents both;
    both.in = both.out = true;
    // The unread byte makes pair[0] readable while its empty send buffer makes it writable, so a
    // single pass has both events to report.
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    PolledSocket::Register(MakeRooted<ProbeIO>(pair[0], &log, both));
    EXPECT_EQ(PolledSocket::NewCount(), 1u);
    PolledSocket::Poll(20000);
    EXPECT_EQ(log, "ERW");
    EXPECT_EQ(PolledSocket::ActiveCount(), 1u);
}

TEST_F(PollTest, AnIORegisteredDuringAPassIsPolledFromTheNextPass)
{
    class Registering : public ProbeIO
    {
    public:
        using ProbeIO::ProbeIO;
        void OnReadable() override
        {
            ProbeIO::OnReadable();
            // Nobody reads the byte, so the socket is still readable in the second pass and this
            // runs again; the check keeps an already moved pointer from being registered.
            if (late)
                PolledSocket::Register(std::move(late));
        }
        std::shared_ptr<PolledSocket> late;
    };
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    std::string first, second;
    SocketEvents in;
    in.in = true;
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    auto io = MakeRooted<Registering>(pair[0], &first, in);
    // Asks for no events, so being polled adds just an "E" to its log.
    io->late = MakeRooted<ProbeIO>(other[0], &second, SocketEvents{});
    PolledSocket::Register(io);
    PolledSocket::Poll(20000);
    EXPECT_EQ(first, "ER");
    EXPECT_EQ(second, "");
    PolledSocket::Poll(1000);
    EXPECT_EQ(second, "E");
    ::close(other[1]);
}

TEST_F(PollTest, CloseThatDisagreesKeepsTheIORegistered)
{
    std::string log;
    SocketEvents close;
    close.close = true;
    // The test keeps its own reference, to change the answer between passes and to look at the
    // socket after the loop has let go.
    auto io = MakeRooted<ProbeIO>(pair[0], &log, close);
    io->closeAgrees = false;
    PolledSocket::Register(io);
    PolledSocket::Poll(1000);
    PolledSocket::Poll(1000);
    // Each pass asks for the events and tries to close again, because the refusal left the object
    // registered.
    EXPECT_EQ(log, "ECEC");
    EXPECT_EQ(PolledSocket::ActiveCount(), 1u);
    io->closeAgrees = true;
    PolledSocket::Poll(1000);
    EXPECT_EQ(PolledSocket::ActiveCount(), 0u);
    EXPECT_EQ(io->Socket(), -1);
}

TEST_F(PollTest, APassWithNothingRegisteredSleeps)
{
    ::close(pair[0]);
    auto start = std::chrono::steady_clock::now();
    PolledSocket::Poll(20000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Checks a lower bound only, since a busy machine may sleep longer; 15 leaves some room for
    // timer rounding.
    EXPECT_GE(ms.count(), 15);
}

TEST(PollLoopRun, StartRunsPassesOnAWorkerAndStopEndsIt)
{
    tressel::Initialize("QNet Poll Tests");
    // The pass count runs on across tests, so progress is measured from this value and not from
    // zero.
    int32_t before = PolledSocket::PollCount();
    PolledSocket::Start();
    EXPECT_TRUE(PolledSocket::IsRunning());
    // The deadline turns a loop that never runs into a failed check instead of a test that hangs.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PolledSocket::PollCount() < before + 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(PolledSocket::PollCount(), before + 3);
    PolledSocket::Stop();
    EXPECT_FALSE(PolledSocket::IsRunning());
    // Stop clears the running state, but the worker may still be finishing its pass, so its end is
    // waited for separately.
    end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ThreadPool::GetThreadCount() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ThreadPool::GetThreadCount(), 0);
}

// The shut-down's order: the loop stopped, then the pool waited for. No worker is left, and
// no pass runs after the wait.
TEST(PollLoopRun, StopThenJoinAllLeavesNoWorkerPolling)
{
    tressel::Initialize("QNet Poll Tests");
    const int32_t before = PolledSocket::PollCount();
    PolledSocket::Start();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PolledSocket::PollCount() < before + 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(PolledSocket::PollCount(), before + 2);
    PolledSocket::Stop();
    // Returns only after the workers have ended, so the thread count can be checked at once,
    // without the wait loop of the test above.
    ThreadPool::JoinAll();
    EXPECT_EQ(ThreadPool::GetThreadCount(), 0);
    // Taken after the join, as the last pass may still raise the count between Stop and the
    // worker's end.
    const int32_t after = PolledSocket::PollCount();
    EXPECT_EQ(ThreadPool::QueuedCount(), 0u) << "a stopped loop leaves no task queued";
    EXPECT_EQ(PolledSocket::PollCount(), after);
}
} // namespace
