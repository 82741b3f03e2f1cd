// Sessions and their manager over socket pairs, with the poll passes run by hand.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "game/net/Session.h"
#include "platform/tressel/Runtime.h"
#include "tests/game/net/NetTestSupport.h"

namespace
{
// The socket whose next receive fails and the error it fails with (0: none). A real socket
// gives EINTR or EIO only by chance, so this program's receives pass through the stand-in below.
std::atomic<int> g_FailingSocket{-1};
// Taken with an exchange to 0 by the receive that fails, so the error belongs to one failure and
// does not linger for a later one.
std::atomic<int> g_NextReceiveError{0};

// Arms a single failure: after FailNextReceive(7, EIO) the next recv on descriptor 7 returns -1
// with errno EIO, and the one after it reaches the real socket.
void FailNextReceive(int socket, int error)
{
    // The error goes in before the socket. The socket is what recv matches on, so a receive on
    // another thread that sees the match also finds the error in place.
    g_NextReceiveError.store(error);
    g_FailingSocket.store(socket);
}
} // namespace

// With C linkage and the library's own signature, this definition in the executable is the one the
// dynamic linker picks for calls to recv.
extern "C" ssize_t recv(int socket, void* buffer, size_t length, int flags)
{
    int expected = socket;
    // The exchange matches the armed socket and disarms it in one step, so two racing receives
    // cannot both fail. The check for a non-negative socket matters because -1 is also the idle
    // value: recv(-1) would otherwise match it and return -1 with errno 0.
    if (socket >= 0 && g_FailingSocket.compare_exchange_strong(expected, -1))
    {
        errno = g_NextReceiveError.exchange(0);
        return -1;
    }
    using Receive = ssize_t (*)(int, void*, size_t, int);
    // RTLD_NEXT searches the libraries after this program; the default lookup would find this
    // function again and recurse without end. The static keeps the result, so the lookup runs
    // once.
    static const Receive next = reinterpret_cast<Receive>(::dlsym(RTLD_NEXT, "recv"));
    return next(socket, buffer, length, flags);
}

namespace
{
using namespace Game::QNET;
using NetTest::Bytes;

// Counts the session callbacks and keeps the dispatched types in order. A test steers it through
// refusedType and closingType, which must be set before the poll pass that reads the bytes.
class RecordingManager : public SessionManager
{
public:
    void SessionAdded(ProtocolSession*) override { ++added; }
    void SessionRemoved(ProtocolSession*) override { ++removed; }
    void SessionAborted(ProtocolSession*) override { ++aborted; }
    void Dispatch(ProtocolSession* session, Protocol* p) override
    {
        // Recorded before the close, so the type that triggers the close is itself in the list.
        types.push_back(p->type);
        if (p->type == closingType)
            Close(session);
    }
    // False makes the session drop the connection at the header, before Dispatch sees the
    // protocol. With the default of -1 the types used in these tests pass.
    bool CheckInput(int32_t type, int32_t) override { return type != refusedType; }
    int added = 0, removed = 0, aborted = 0;
    int32_t refusedType = -1;
    int32_t closingType = -1; // the manager closes the session when it is handed this type
    std::vector<int32_t> types;
};

// Collects what arrives until the socket has been silent for 50 ms, the peer has closed or an
// error occurs. An empty result therefore costs one 50 ms wait.
Bytes ReadAll(int socket)
{
    Bytes out;
    uint8_t buffer[70000];
    for (;;)
    {
        // Polling first keeps a blocking recv from hanging the test when nothing more is due.
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            break;
        ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

class SessionTest : public NetTest::Fixture
{
protected:
    void SetUp() override
    {
        NetTest::Fixture::SetUp();
        InstallSessionHooks();
        // The tests run the passes themselves; a worker polling at the same time would take events
        // from them and make the pass counts meaningless.
        ASSERT_FALSE(PolledSocket::IsRunning());
        PolledSocket::Clear();
        // A registration left waiting by earlier code enters the active set during a pass, so the
        // pass runs between two clears: the second removes what it brought in.
        PolledSocket::Poll(0);
        PolledSocket::Clear();
        // pair[0] becomes the session's end in Open, and pair[1] is the peer that the tests read
        // and write directly.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    }
    void TearDown() override
    {
        // Registrations not yet taken by a pass belong to this test's manager too.
        PolledSocket::Poll(0);
        // The sockets must leave the poll set here, while the manager their sessions point to
        // still exists.
        PolledSocket::Clear();
        // A test that closes the peer itself sets pair[1] to -1. Closing the number a second time
        // could hit an unrelated descriptor that has since reused it.
        if (pair[1] >= 0)
            ::close(pair[1]);
        NetTest::Fixture::TearDown();
    }

    // A session connected over the pair, as the connector leaves it.
    std::shared_ptr<ProtocolSession> Open()
    {
        auto prototype = MakeRooted<ProtocolSession>(&manager);
        prototype->Reset();
        // The prototype is reset and then cloned, and the clone is what serves the connection; the
        // prototype itself gets no socket.
        auto session = prototype->Clone();
        io = StreamSocket::Create(pair[0], session);
        PolledSocket::Register(io);
        return session;
    }

    // Declared before io, so io is released first when the fixture is destroyed and the manager
    // outlives it.
    RecordingManager manager;
    std::shared_ptr<StreamSocket> io;
    int pair[2] = {-1, -1};
};

NetProtocol* NetInSession(int32_t type, const Bytes& payload)
{
    return NetProtocol::New(type, NetTest::MakeStream(payload));
}

TEST_F(SessionTest, ManagerRefusesSessionsItDoesNotHold)
{
    // Building a session with a manager pointer does not add it to that manager. Each call below
    // must therefore return false, and Close must leave the stranger's state alone.
    auto stranger = MakeRooted<ProtocolSession>(&manager);
    EXPECT_FALSE(manager.Send(stranger.get(), NetInSession(5, {1})));
    EXPECT_FALSE(manager.SetInputTransform(stranger.get(), "", nullptr));
    EXPECT_FALSE(manager.SetOutputTransform(stranger.get(), "", nullptr));
    EXPECT_FALSE(manager.Close(stranger.get()));
    EXPECT_FALSE(stranger->IsClosing());
}

TEST_F(SessionTest, ConsecutiveSessionsHaveConsecutiveIdsAndCloneTakesTheNext)
{
    auto a = MakeRooted<ProtocolSession>(&manager);
    auto b = MakeRooted<ProtocolSession>(&manager);
    EXPECT_EQ(b->get_id(), a->get_id() + 1);
    // The clone takes a fresh id and does not copy b's. A session constructed anywhere between
    // these lines would take an id too and break the sequence.
    auto c = b->Clone();
    EXPECT_EQ(c->get_id(), b->get_id() + 1);
}

TEST_F(SessionTest, ResetGivesPassThroughAndFullBuffers)
{
    auto s = MakeRooted<ProtocolSession>(&manager);
    // Gives Reset something to undo: if the RC4 transform stayed in place, the bytes 9, 8, 7 below
    // would not come back unchanged.
    s->SetInputTransform(kRc4TransformName, NetTest::MakeOctets({1, 2, 3}));
    s->Reset();
    EXPECT_EQ(s->InputBuffer()->get_capacity(), 65536);
    EXPECT_EQ(s->OutputBuffer()->get_capacity(), 65536);
    Octets* o = NetTest::MakeOctets({9, 8, 7});
    EXPECT_EQ(NetTest::Used(Security::CallUpdate(s->InputTransform(), o)), (Bytes{9, 8, 7}));
    EXPECT_EQ(NetTest::Used(Security::CallUpdate(s->OutputTransform(), o)), (Bytes{9, 8, 7}));
}

TEST_F(SessionTest, OutputLargerThanTheFreeCapacityIsRefusedAndLeavesTheBuffer)
{
    // No Reset here, so the output buffer has its initial capacity. It takes 32000 bytes but not
    // 33000; the 65536 that Reset gives would have had room for both.
    auto s = MakeRooted<ProtocolSession>(&manager);
    EXPECT_TRUE(s->Output(NetTest::MakeOctets(Bytes(32000, 1))));
    EXPECT_FALSE(s->Output(NetTest::MakeOctets(Bytes(1000, 2))));
    // A refused output is all or nothing: no part of the 1000 bytes was appended.
    EXPECT_EQ(s->OutputBuffer()->count, 32000);
}

TEST_F(SessionTest, SendWritesAtOnceWhenIdleAndQueuesBehindUnsentBytes)
{
    auto s = Open();
    // Open has run no poll pass yet, so the manager hears of the session while the connection is
    // being set up.
    EXPECT_EQ(manager.added, 1);
    EXPECT_TRUE(manager.Send(s.get(), NetInSession(5, {1, 2, 3})));
    // The wire form is the type, the payload length and the payload: 05, 03, then 01 02 03. It
    // arrives without a poll pass, which shows that Send wrote it itself.
    EXPECT_EQ(ReadAll(pair[1]), (Bytes{0x05, 0x03, 0x01, 0x02, 0x03}));
    EXPECT_TRUE(s->IsOutputIdle());

    // With bytes still in the output buffer the next protocol waits for the poll worker.
    s->OutputBuffer()->Insert(0, NetTest::MakeOctets({0x06, 0x00}));
    // Send returns true for a queued protocol as well, so true does not mean that the bytes have
    // left.
    EXPECT_TRUE(manager.Send(s.get(), NetInSession(7, {})));
    EXPECT_EQ(s->PendingCount(), 1u);
    PolledSocket::Poll(20000);
    PolledSocket::Poll(20000);
    // Order is kept: the bytes that were already buffered (06 00) go first, then type 7 with its
    // empty payload (07 00).
    EXPECT_EQ(ReadAll(pair[1]), (Bytes{0x06, 0x00, 0x07, 0x00}));
    EXPECT_TRUE(s->IsOutputIdle());
}

TEST_F(SessionTest, SendRefusesAProtocolLargerThanTheOutputBuffer)
{
    auto s = Open();
    // 70000 payload bytes cannot fit even an empty buffer of 65536. Queued, the protocol would
    // wait for room that cannot come, so Send refuses it at once and leaves nothing pending.
    EXPECT_FALSE(manager.Send(s.get(), NetInSession(5, Bytes(70000, 1))));
    EXPECT_EQ(s->PendingCount(), 0u);
    EXPECT_TRUE(s->IsOutputIdle());
    EXPECT_TRUE(ConsoleHas("exceed the output buffer"));
    // The refusal does not close the session: the next protocol goes out whole, with no trace of
    // the large one before it.
    EXPECT_TRUE(manager.Send(s.get(), NetInSession(5, {1})));
    EXPECT_EQ(ReadAll(pair[1]), (Bytes{0x05, 0x01, 0x01}));
}

TEST_F(SessionTest, TwoProtocolsBeforeThePeersCloseAreBothDispatched)
{
    auto s = Open();
    // Two protocols back to back: type 10 with one byte (AA), then type 11 with two (BB CC).
    Bytes wire = {0x0A, 0x01, 0xAA, 0x0B, 0x02, 0xBB, 0xCC};
    ASSERT_EQ(::write(pair[1], wire.data(), wire.size()), ssize_t(wire.size()));
    ::close(pair[1]);
    // The data and the end of the stream are both waiting before the first pass, so the session
    // has to decode what it read before it acts on the close.
    pair[1] = -1;
    // Passes run until the removal is seen. The limit of five turns a session that is never
    // removed into a failed expectation instead of an endless loop.
    for (int k = 0; k < 5 && manager.removed == 0; ++k)
        PolledSocket::Poll(20000);
    EXPECT_EQ(manager.types, (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(manager.removed, 1);
    EXPECT_FALSE(manager.HasSession(s.get()));
    EXPECT_EQ(PolledSocket::ActiveCount(), 0u);
}

TEST_F(SessionTest, AHeaderTheManagerRefusesClosesTheSession)
{
    manager.refusedType = 9;
    auto s = Open();
    // Type 10 with no payload, then a header of type 9 and length 1. The first is dispatched; the
    // second is refused by CheckInput, so its type is missing from the list below.
    Bytes wire = {0x0A, 0x00, 0x09, 0x01, 0x00};
    ASSERT_EQ(::write(pair[1], wire.data(), wire.size()), ssize_t(wire.size()));
    for (int k = 0; k < 5 && manager.removed == 0; ++k)
        PolledSocket::Poll(20000);
    EXPECT_EQ(manager.types, (std::vector<int32_t>{10}));
    EXPECT_EQ(manager.removed, 1);
}

TEST_F(SessionTest, UnknownTransformClosesTheSessionWithOneError)
{
    auto s = Open();
    EXPECT_FALSE(manager.SetInputTransform(s.get(), "NoSuchTransform", nullptr));
    // The false result alone would not tell this case from an unknown session, which is refused
    // without being closed. Here the session is held and is closing.
    EXPECT_TRUE(s->IsClosing());
    EXPECT_TRUE(ConsoleHas("no input transform is named"));
}

TEST_F(SessionTest, AcceptedConnectionsAreServedByClonesOfThePrototype)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof(a);
    // The port was left at 0, so bind chose a free one. The address is read back because the
    // client needs that port to connect.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    auto prototype = MakeRooted<ProtocolSession>(&manager);
    PolledSocket::Register(MakeRooted<Acceptor>(listener, prototype));
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    // The kernel completes the connection from the listen backlog, so connect returns before any
    // accept and one thread can play both sides.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    Bytes wire = {0x0C, 0x01, 0x07};
    ASSERT_EQ(::write(client, wire.data(), wire.size()), 3);
    // The accept and the read of the new connection happen in poll passes, hence the loop; it ends
    // as soon as type 12 has been dispatched.
    for (int k = 0; k < 10 && manager.types.empty(); ++k)
        PolledSocket::Poll(20000);
    // One session was added although two exist: the prototype is only a template and is not
    // reported to the manager.
    EXPECT_EQ(manager.added, 1);
    EXPECT_EQ(manager.types, (std::vector<int32_t>{12}));
    EXPECT_EQ(manager.SessionCount(), 1u);
    ::close(client);
}

TEST_F(SessionTest, ProtocolsOfOneReadAreAllHandedOverAfterTheManagerCloses)
{
    // Close is called from inside Dispatch for the first protocol, while the second, from the same
    // write, still waits to be handed over.
    manager.closingType = 10;
    auto s = Open();
    Bytes wire = {0x0A, 0x01, 0xAA, 0x0B, 0x02, 0xBB, 0xCC};
    ASSERT_EQ(::write(pair[1], wire.data(), wire.size()), ssize_t(wire.size()));
    for (int k = 0; k < 5 && manager.removed == 0; ++k)
        PolledSocket::Poll(20000);
    EXPECT_EQ(manager.types, (std::vector<int32_t>{10, 11}));
    // Closing during dispatch must not lead to a second removal.
    EXPECT_EQ(manager.removed, 1);
}

TEST_F(SessionTest, AnAcceptThatFailsIsWrittenToTheConsole)
{
    // Bound but not listening: accept fails (EINVAL).
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    auto prototype = MakeRooted<ProtocolSession>(&manager);
    auto acceptor = MakeRooted<Acceptor>(socket, prototype);
    // Called directly, without a poll pass, so the failing accept runs exactly once.
    acceptor->OnReadable();
    EXPECT_TRUE(ConsoleHas("Acceptor.OnReadable: accept failed: "));
    EXPECT_EQ(manager.added, 0);
}

// Each callback raises a managed exception that carries a stack trace of its own.
class RaisingManager : public SessionManager
{
public:
    void SessionAdded(ProtocolSession*) override { Raise("added"); }
    void SessionRemoved(ProtocolSession*) override { Raise("removed"); }
    void SessionAborted(ProtocolSession*) override { Raise("aborted"); }

private:
    static void Raise(const std::string& what)
    {
        tressel::Exception* e = tressel::NewException(tressel::ClassOf<tressel::Exception>(), (what + " went wrong").c_str());
        // The trace is set by hand so that its text is known and the test can look for it word for
        // word in the console.
        e->stackTrace = NetTest::Text(("  at Scripts.Lobby.On_" + what + " ()").c_str());
        tressel::Raise(e);
    }
};

TEST_F(SessionTest, ACallbackThatRaisesIsWrittenWithItsStackTraceAndTheOperationGoesOn)
{
    RaisingManager raising;
    auto session = MakeRooted<ProtocolSession>(&raising);
    raising.AddSession(session);
    // The session is held even though SessionAdded raised: the exception is written out and does
    // not undo the add.
    EXPECT_TRUE(raising.HasSession(session.get()));
    raising.AbortSession(session.get());
    raising.RemoveSession(session.get());
    EXPECT_FALSE(raising.HasSession(session.get()));

    for (const char* what : {"Added", "Aborted", "Removed"})
    {
        std::string lower = what;
        lower[0] = char(std::tolower(lower[0]));
        // For "Added" this gives "SessionManager.SessionAdded failed: added went wrong", then the
        // trace line ending in "On_added ()". The callback name has the capital, while the message
        // and the trace use the lower-case word.
        const std::string expected = std::string("SessionManager.Session") + what + " failed: " + lower +
                                     " went wrong\n  at Scripts.Lobby.On_" + lower + " ()\n";
        EXPECT_TRUE(ConsoleHas(expected)) << expected << "in:\n" << ConsoleText();
    }
}

TEST_F(SessionTest, AFullInputBufferStopsReading)
{
    auto s = Open();
    Octets* in = s->InputBuffer();
    // Resizing to the capacity makes the buffer count as full without sending 65536 bytes through
    // the socket.
    in->Resize(in->get_capacity());
    SocketEvents ev = io->GetEvent();
    // With no room the session must not ask for readability. Otherwise poll would keep reporting a
    // socket whose bytes have nowhere to go.
    EXPECT_FALSE(ev.in);
    in->Clear();
    EXPECT_TRUE(io->GetEvent().in);
}
TEST_F(SessionTest, AnInterruptedReceiveIsTriedAgainAndOtherFailuresClose)
{
    struct Case
    {
        int error;
        bool closes;
        const char* reason;
    };
    const Case cases[] = {
        {EINTR, false, ""},
        {EAGAIN, false, ""},
        {EIO, true, "receive failed: Input/output error"},
        {ECONNRESET, true, "the peer closed the connection (reset) after 0 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Each case gets its own pair and session, because a case that closes its session would
        // spoil the next one.
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        auto prototype = MakeRooted<ProtocolSession>(&manager);
        prototype->Reset();
        auto s = prototype->Clone();
        // The stream owns its end and closes it when released.
        auto stream = StreamSocket::Create(ends[0], s);
        // Armed on the stream's end, after the stream exists and right before the read, so that
        // this read consumes it.
        FailNextReceive(ends[0], c.error);
        stream->OnReadable();
        EXPECT_EQ(s->IsClosing(), c.closes);
        EXPECT_EQ(s->GetCloseReason(), c.reason);
        if (!c.closes)
        {
            // Nothing was lost: the next readable pass takes the bytes.
            Bytes wire = {0x0A, 0x01, 0xAA};
            ASSERT_EQ(::write(ends[1], wire.data(), wire.size()), ssize_t(wire.size()));
            // The manager is shared by the cases, so the type 10 recorded for EINTR would still be
            // there when EAGAIN is checked.
            manager.types.clear();
            stream->OnReadable();
            EXPECT_EQ(manager.types, (std::vector<int32_t>{10}));
            EXPECT_FALSE(s->IsClosing());
        }
        ::close(ends[1]);
    }
}

TEST_F(SessionTest, APeerThatResetsTheConnectionClosesTheSession)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof(a);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // Accepted by hand rather than through an Acceptor, so the test holds the served descriptor
    // and can wait on it.
    int served = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(served, 0);
    auto prototype = MakeRooted<ProtocolSession>(&manager);
    prototype->Reset();
    auto s = prototype->Clone();
    auto stream = StreamSocket::Create(served, s);
    // A zero linger makes the close send a reset instead of the orderly end.
    linger hard{1, 0};
    ASSERT_EQ(::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard)), 0);
    ::close(client);
    pollfd p{served, POLLIN, 0};
    // The reset crosses the loopback on its own time. Waiting up to five seconds for the event
    // keeps OnReadable from running before it is there.
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the reset did not arrive";
    stream->OnReadable();
    EXPECT_TRUE(s->IsClosing());
    // The same reason as the ECONNRESET case of the previous test, this time produced by a real
    // reset.
    EXPECT_EQ(s->GetCloseReason(), "the peer closed the connection (reset) after 0 bytes");
    EXPECT_TRUE(ConsoleHas("(reset)"));
    stream.reset();
}
} // namespace
