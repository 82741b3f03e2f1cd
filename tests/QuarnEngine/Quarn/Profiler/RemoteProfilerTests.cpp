/*
 * Tests the remote profiler at several levels: a record pool, the framed socket tunnel, and the
 * whole server driven by a Python client in a child process. Tunnel tests write raw bytes into one
 * end of a socket pair. Tests with a client start on a free port, let its commands arrive, pump
 * OnFrame by hand, stop, and then read what the client printed. The profiler is one shared
 * instance, so the fixture stops it after each test. The last test reads memory and statistics
 * buffers directly, without a connection.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/Profiler/ProfilerObjects.h"
#include "QuarnEngine/Quarn/Profiler/ProfilerTunnel.h"
#include "QuarnEngine/Quarn/Profiler/QProfiler.h"
#include "tests/QuarnEngine/Quarn/Profiler/ProfilerTestUtil.h"
#include "tests/TestTempDir.h"

using namespace proftest;

namespace
{
// The tests attach fds[0] to a tunnel and play the peer on fds[1]. The destructor closes only the
// peer's end, and skips it when a test has set it to -1.
struct SocketPair
{
    SocketPair()
    {
        ProfilerLog::SetPath((TestProcessTempDir() / "LuaProfiler.log").string());
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    }
    ~SocketPair()
    {
        if (fds[1] >= 0)
            close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

// Builds a frame: a 4-byte length that counts itself, then the integers. Frame({7, 9}) is 12 bytes
// long and says 12. INT32_MIN means "use the true length"; another value is written as given, so a
// test can make the header lie.
std::vector<unsigned char> Frame(const std::vector<int32_t>& ints, int32_t length = INT32_MIN)
{
    std::vector<unsigned char> bytes(4 + ints.size() * 4);
    int32_t l = length != INT32_MIN ? length : static_cast<int32_t>(bytes.size());
    std::memcpy(bytes.data(), &l, 4);
    if (!ints.empty())
        std::memcpy(bytes.data() + 4, ints.data(), ints.size() * 4);
    return bytes;
}

// Port 0, left by the zeroed address, makes the kernel pick an unused port; getsockname reads it
// back before the socket is closed and the number released.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}
}

// A pool is reserved once, while empty; reserving one that already holds enough stops.
TEST(ObjectPoolDeathTest, ReservingAPoolThatAlreadyHoldsEnoughStops)
{
    ObjectPool<AllocRecord> pool;
    pool.Reserve(3);
    EXPECT_EQ(pool.Held(), 3u);
    // A death test runs its statement in a child process, so the pool here is untouched and still
    // holds 3 afterwards.
    EXPECT_DEATH(pool.Reserve(3), "");
    EXPECT_DEATH(pool.Reserve(1), "");
    EXPECT_EQ(pool.Held(), 3u);
}

TEST(TunnelTest, FrameSplitPerByteAndTwoFramesAtOnce)
{
    SocketPair sp;
    LNetTunnel tunnel;
    // A refused descriptor leaves the tunnel unattached, and receiving then fails at once instead
    // of blocking.
    EXPECT_FALSE(tunnel.Attach(-1, nullptr));
    EXPECT_FALSE(tunnel.Receive());
    ASSERT_TRUE(tunnel.Attach(sp.fds[0], nullptr));
    std::vector<unsigned char> one = Frame({7, 9});
    // Twelve one-byte writes with pauses force Receive to collect both header and payload over
    // many reads. The second write then carries an 8-byte and a 4-byte frame together, so the end
    // of one must not swallow the start of the next.
    std::thread writer([&] {
        for (unsigned char b : one)
        {
            write(sp.fds[1], &b, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::vector<unsigned char> two = Frame({1});
        std::vector<unsigned char> empty = Frame({});
        two.insert(two.end(), empty.begin(), empty.end());
        write(sp.fds[1], two.data(), two.size());
    });
    int a = 0, b = 0;
    ASSERT_TRUE(tunnel.Receive());
    // The payload length leaves out the header: 12 - 4 = 8.
    EXPECT_EQ(tunnel.LastPayloadLength(), 8);
    tunnel.ReadInt(&a);
    tunnel.ReadInt(&b);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    // Joining first ensures that both remaining frames have been written before the next Receive.
    writer.join();
    ASSERT_TRUE(tunnel.Receive());
    tunnel.ReadInt(&a);
    EXPECT_EQ(a, 1);
    ASSERT_TRUE(tunnel.Receive());
    EXPECT_EQ(tunnel.LastPayloadLength(), 0);
    // A frame of header alone is valid, but reading past its empty payload fails.
    EXPECT_FALSE(tunnel.Read(&a, 4));

    // Sending: an empty send buffer sends nothing; strings are length + bytes.
    EXPECT_TRUE(tunnel.Send());
    tunnel.WriteCString("ab");
    tunnel.WriteCString(nullptr);
    ASSERT_TRUE(tunnel.Send());
    unsigned char got[16] = {};
    // 4 bytes of header, 4 + 2 for "ab" and 4 for the null string, which travels as length 0, make
    // 14. Getting exactly that also shows that the earlier empty Send wrote nothing.
    ASSERT_EQ(read(sp.fds[1], got, sizeof(got)), 14);
    int32_t length = 0;
    std::memcpy(&length, got, 4);
    EXPECT_EQ(length, 14);
    // The text starts at offset 8, behind the frame length and the string length.
    EXPECT_EQ(std::memcmp(got + 8, "ab", 2), 0);
}

TEST(TunnelTest, BadFrameLengthsAndStrings)
{
    // A length below 4 cannot cover its own header, a negative one is meaningless, and the last is
    // one byte over 16 MiB. Each drops the connection, so each needs a fresh pair.
    for (int32_t bad : {0, 3, -5, 16 * 1024 * 1024 + 1})
    {
        SocketPair sp;
        LNetTunnel tunnel;
        ASSERT_TRUE(tunnel.Attach(sp.fds[0], nullptr));
        std::vector<unsigned char> frame = Frame({1, 2}, bad);
        write(sp.fds[1], frame.data(), frame.size());
        EXPECT_FALSE(tunnel.Receive()) << bad;
        EXPECT_FALSE(tunnel.IsConnected());
    }
    SocketPair sp;
    LNetTunnel tunnel;
    ASSERT_TRUE(tunnel.Attach(sp.fds[0], nullptr));
    // Frame length 12, string length 4, then four bytes with a zero in second place. The string
    // read back ends at that zero, giving "a" and not four characters.
    const unsigned char payload[] = {12, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 'b', 'c'};
    write(sp.fds[1], payload, sizeof(payload));
    ASSERT_TRUE(tunnel.Receive());
    std::string text = "x";
    ASSERT_TRUE(tunnel.ReadString(text));
    EXPECT_EQ(text, "a");
    // A peer that goes away ends the receive.
    close(sp.fds[1]);
    // Keeps the destructor from closing the same descriptor number twice.
    sp.fds[1] = -1;
    EXPECT_FALSE(tunnel.Receive());
}

// Puts the shared profiler into remote mode for each test and returns it to a stopped state
// afterwards. Client tests pair StartWithClient with Lines: the first opens the pipe, the second
// drains and closes it.
class RemoteProfilerTest : public LuaStateTest
{
public:
    void SetUp() override
    {
        LuaStateTest::SetUp();
        ProfilerLog::SetPath((TestProcessTempDir() / "LuaProfiler.log").string());
        QProfiler::Instance()->SetLocalMode(false);
    }
    void TearDown() override
    {
        // Stop comes before the base tear-down, which closes the Lua state the profiler works on.
        // Clearing the variable keeps one test's listen address from reaching the next.
        QProfiler::Instance()->Stop();
        unsetenv("MOVRA_PROFILER_ADDRESS");
        LuaStateTest::TearDown();
    }

    // Starts the server (threaded) and the Python client with its commands; waits for both
    // connections.
    FILE* StartWithClient(const std::string& commands, const std::string& host = "127.0.0.1")
    {
        port = FreePort();
        // The threaded start returns before a client exists, which lets this same thread launch
        // one.
        EXPECT_TRUE(QProfiler::Instance()->Start(true, static_cast<uint16_t>(port)));
        // The script path is relative, so the tests must run from the directory that contains
        // tests/.
        std::string cmd = "PROFILER_HOST=" + host + " python3 tests/QuarnEngine/Quarn/Profiler/profiler_client.py " + std::to_string(port) + " " +
                          commands;
        FILE* client = popen(cmd.c_str(), "r");
        // Waits at most 200 * 25 ms = 5 s for the connections, then reports a failure instead of
        // hanging.
        for (int i = 0; i < 200 && !QProfiler::Instance()->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_TRUE(QProfiler::Instance()->IsRunning()) << "the Python test client (python3) did not connect";
        // Give the commands time to arrive before the frames are pumped.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return client;
    }
    // Reads until the client closes its output, so call it after Stop, or it waits for a client
    // that is still connected. A line of more than 255 characters would come back in pieces. A
    // null pipe gives no lines.
    static std::vector<std::string> Lines(FILE* client)
    {
        std::vector<std::string> lines;
        char line[256];
        while (client && std::fgets(line, sizeof(line), client))
        {
            std::string s = line;
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            lines.push_back(s);
        }
        if (client)
            pclose(client);
        return lines;
    }
    int port = 0;
};

TEST_F(RemoteProfilerTest, PerfProfilerReportsOncePerFrame)
{
    // Fills the statistics table with a plain total and a nested group whose keys are both a name
    // and a number, so reports carry mixed data.
    Run("QProfiler = {QStat = {__profilerTotalCount = 3, ui = {draw = 2, [5] = 1}}}\n"
        "function work() local t = {} for i = 1, 100 do t[i] = i end return t end");
    FILE* client = StartWithClient("0:1");
    for (int frame = 100; frame < 115; ++frame)
    {
        Run("work()");
        QProfiler::Instance()->OnFrame(frame);
    }
    EXPECT_EQ(QProfiler::Instance()->RunningProfiler()->Kind(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QProfiler::Instance()->Stop();
    std::vector<std::string> lines = Lines(client);
    // One CONNECTED line, 15 reports for frames 100 to 114, one closing record and END make 18.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "CONNECTED");
    for (int i = 0; i < 15; ++i)
    {
        std::istringstream in(lines[static_cast<size_t>(i) + 1]);
        int kind, id, n, frame;
        in >> kind >> id >> n >> frame;
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(id, 1);
        // More than 8 bytes means the report holds something beyond two 4-byte integers.
        EXPECT_GT(n, 8);
        EXPECT_EQ(frame, 100 + i);
    }
    EXPECT_EQ(lines[16], "1 -1 0");
    EXPECT_EQ(lines[17], "END");
}

TEST_F(RemoteProfilerTest, OneShotAndBadCommandFrames)
{
    // A 6-byte payload and a 4-byte payload are dropped; the command after them still runs.
    FILE* client = StartWithClient("RAW:0a000000010002000000 RAW:0800000005000000 0:2 0:3 0:7");
    for (int frame = 1; frame <= 4; ++frame)
        QProfiler::Instance()->OnFrame(frame);
    // Kinds 2 and 3 answer once and do not stay active, and 7 starts nothing, so no profiler is
    // left running.
    EXPECT_EQ(QProfiler::Instance()->RunningProfiler(), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QProfiler::Instance()->Stop();
    std::vector<std::string> lines = Lines(client);
    // CONNECTED, two answers, the closing record and END: neither the malformed frames nor command
    // 7 produced a line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "0 2 0");
    EXPECT_EQ(lines[2], "0 3 0");
    EXPECT_EQ(lines[3], "1 -1 0");
}

TEST_F(RemoteProfilerTest, OversizeFrameClosesCommandConnection)
{
    // Read as a little-endian length, these bytes are 2147483647, far above the 16 MiB that the
    // tunnel tests show to be refused.
    FILE* client = StartWithClient("RAW:ffffff7f");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QProfiler::Instance()->OnFrame(1);
    QProfiler::Instance()->Stop();
    std::vector<std::string> lines = Lines(client);
    ASSERT_GE(lines.size(), 2u);
    // Reaching END shows that the client finished normally although its command frame was
    // rejected.
    EXPECT_EQ(lines.back(), "END");
}

// A named listen address lets a client reach the server through an address other than
// 127.0.0.1 (every 127.x address is this machine's, but a server bound to 127.0.0.1 refuses
// the others).
TEST_F(RemoteProfilerTest, ListensOnTheNamedAddress)
{
    // Must be set before the start, which is when the address is needed.
    setenv("MOVRA_PROFILER_ADDRESS", "127.0.0.2", 1);
    FILE* client = StartWithClient("0:2", "127.0.0.2");
    QProfiler::Instance()->OnFrame(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QProfiler::Instance()->Stop();
    std::vector<std::string> lines = Lines(client);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CONNECTED");
    EXPECT_EQ(lines[1], "0 2 0");
}

TEST_F(RemoteProfilerTest, BadListenAddressRefusesToStart)
{
    // A host name, an incomplete address, an IPv6 address and an address with a port: just a full
    // dotted IPv4 address is wanted. An unthreaded start is used so that the refusal comes back as
    // the return value.
    for (const char* bad : {"localhost", "127.0.0", "::1", "0.0.0.0:80"})
    {
        setenv("MOVRA_PROFILER_ADDRESS", bad, 1);
        EXPECT_FALSE(QProfiler::Instance()->Start(false, static_cast<uint16_t>(FreePort()))) << bad;
        std::string log = ReadFile((TestProcessTempDir() / "LuaProfiler.log").string());
        EXPECT_NE(log.find(std::string("bad listen address:") + bad), std::string::npos) << log;
    }
}

TEST_F(RemoteProfilerTest, StopBreaksPendingAccept)
{
    port = FreePort();
    ASSERT_TRUE(QProfiler::Instance()->Start(true, static_cast<uint16_t>(port)));
    // Gives the server thread time to reach its wait for a client, so Stop has something to
    // interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QProfiler::Instance()->Stop();
    EXPECT_FALSE(QProfiler::Instance()->IsRunning());
    std::string log = ReadFile((TestProcessTempDir() / "LuaProfiler.log").string());
    // Being stopped on purpose must not be logged as a failed connection.
    EXPECT_EQ(log.find("create event channel failed!"), std::string::npos) << log;
}

TEST_F(RemoteProfilerTest, AStartWhileTheFirstStillWaitsForItsClientOnlyLogs)
{
    port = FreePort();
    ASSERT_TRUE(QProfiler::Instance()->Start(true, static_cast<uint16_t>(port)));
    // No client connects, so the first start is still pending and keeps waiting.
    EXPECT_TRUE(QProfiler::Instance()->Start(true, static_cast<uint16_t>(port)));
    EXPECT_FALSE(QProfiler::Instance()->IsRunning());
    QProfiler::Instance()->Stop();
    EXPECT_FALSE(QProfiler::Instance()->IsRunning());
    std::string log = ReadFile((TestProcessTempDir() / "LuaProfiler.log").string());
    EXPECT_NE(log.find("QProfiler is waitting"), std::string::npos) << log;
}

namespace
{
// One distinct call stack, innermost frame first, with the bytes and number of allocations made
// through it.
struct ReportedRecord
{
    int64_t size = 0;
    int32_t count = 0;
    std::vector<std::string> stack;
};
// Totals for one allocation site, followed by the stacks that led there.
struct ReportedSite
{
    int64_t bytes = 0;
    int32_t count = 0;
    std::vector<ReportedRecord> records;
};

// Reads a memory report back: its frame and its sites by name.
std::map<std::string, ReportedSite> ReadMemReport(LBinaryBuffer* report, int32_t* frame)
{
    std::map<std::string, ReportedSite> sites;
    int64_t siteCount = 0;
    // Popping consumes the buffer, so order and widths must match the writer: 4-byte frame, 8-byte
    // site count, then for each site its name, 8-byte bytes, 4-byte count and 8-byte record count.
    report->PopBuffer(frame, 4);
    report->PopBuffer(&siteCount, 8);
    for (int64_t i = 0; i < siteCount; ++i)
    {
        std::string name;
        report->PopString(name);
        ReportedSite& site = sites[name];
        int64_t records = 0;
        report->PopBuffer(&site.bytes, 8);
        report->PopBuffer(&site.count, 4);
        report->PopBuffer(&records, 8);
        for (int64_t r = 0; r < records; ++r)
        {
            ReportedRecord record;
            int64_t frames = 0;
            report->PopBuffer(&record.size, 8);
            report->PopBuffer(&record.count, 4);
            report->PopBuffer(&frames, 8);
            // The stack depth arrives ahead of the names, so the vector is sized first and filled
            // in place.
            record.stack.resize(static_cast<size_t>(frames));
            for (std::string& f : record.stack)
                report->PopString(f);
            site.records.push_back(record);
        }
    }
    return sites;
}
}

TEST_F(RemoteProfilerTest, MemProfilerGroupsBySiteAndStack)
{
    // Defined before attaching, so compiling alloc is not itself recorded.
    Run("function alloc() return {1, 2, 3} end", "@f.lua");
    MemProfiler store;
    ASSERT_TRUE(store.Attach(L));
    // Three allocations at one site: two through one call stack (the loop), one through another.
    Run("for i = 1, 2 do a = alloc() end\nb = alloc()", "@m.lua");
    LBinaryBuffer* report = store.Collect(5);
    ASSERT_NE(report, nullptr);
    int32_t frame = 0;
    std::map<std::string, ReportedSite> sites = ReadMemReport(report, &frame);
    EXPECT_EQ(frame, 5);
    // The site is named by alloc's frame (the line of a frame that is allocating is the one its
    // last call or jump saved).
    std::string names, siteName;
    for (const auto& [name, site] : sites)
    {
        names += name + "\n";
        // Matches on file and function and leaves the line number open. The size test keeps the
        // subtraction from wrapping on names shorter than ":alloc".
        if (name.rfind("[f.lua:", 0) == 0 && name.size() > 6 && name.compare(name.size() - 6, 6, ":alloc") == 0)
            siteName = name;
    }
    ASSERT_FALSE(siteName.empty()) << names;
    const ReportedSite& site = sites[siteName];
    ASSERT_EQ(site.records.size(), 2u);
    // Finds the record by its caller: stack[0] is the site itself and stack[1] the line that
    // called alloc.
    const auto called = [&](const char* line) {
        for (const ReportedRecord& r : site.records)
            if (r.stack.size() >= 2 && r.stack[0] == siteName && r.stack[1].rfind(line, 0) == 0)
                return r;
        ADD_FAILURE() << "no record of alloc called from " << line;
        return ReportedRecord{};
    };
    const ReportedRecord loop = called("[m.lua:1]"), once = called("[m.lua:2]");
    // The site totals its records; the loop's record sums its two calls' allocations.
    EXPECT_EQ(site.count, loop.count + once.count);
    EXPECT_EQ(site.bytes, loop.size + once.size);
    // Both loop passes share one stack and so one record, giving exactly twice the single call's
    // count and bytes.
    EXPECT_EQ(loop.count, 2 * once.count);
    EXPECT_EQ(loop.size, 2 * once.size);
    EXPECT_GT(once.size, 0);
    // Collecting hands the sites back: the next report starts empty.
    report = store.Collect(6);
    EXPECT_TRUE(ReadMemReport(report, &frame).empty());
    EXPECT_EQ(frame, 6);
    store.Detach();
    void* ud = nullptr;
    // After detaching, the state must still have an allocator to go on with.
    EXPECT_NE(lua_getallocf(L, &ud), nullptr);

    LBinaryBuffer stats(64);
    ProfilerLuaState holder;
    holder.Set(L);
    Run("QProfiler = {QStat = {__profilerTotalCount = 4}}");
    ASSERT_TRUE(QProfiler::SendStats(&holder, &stats));
    // The total alone takes 4 bytes; with no nested tables, nothing follows it.
    EXPECT_EQ(stats.GetUsedSize(), 4);
    Run("QProfiler = {QStat = {__profilerTotalCount = 4, [3] = {[1] = 7}}}");
    LBinaryBuffer numbers(64);
    ASSERT_TRUE(QProfiler::SendStats(&holder, &numbers));
    int32_t total = 0;
    std::string name;
    int64_t pairs = 0;
    numbers.PopBuffer(&total, 4);
    numbers.PopString(name);
    numbers.PopBuffer(&pairs, 8);
    EXPECT_EQ(total, 4);
    // A numeric group key is sent as text, and the number of its pairs follows as 8 bytes.
    EXPECT_EQ(name, "3");
    EXPECT_EQ(pairs, 1);
}
