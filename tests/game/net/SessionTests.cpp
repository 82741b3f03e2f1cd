// Sessions and their manager over socket pairs, with the poll passes run by hand.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "Runtime/Core/Logging.h"
#include "game/net/Session.h"
#include "platform/tressel/Runtime.h"
#include "tests/game/net/NetTestSupport.h"

namespace
{
using namespace Game::QNET;
using NetTest::Bytes;

class RecordingManager : public SessionManager
{
public:
    void SessionAdded(ProtocolSession*) override { ++added; }
    void SessionRemoved(ProtocolSession*) override { ++removed; }
    void SessionAborted(ProtocolSession*) override { ++aborted; }
    void Dispatch(ProtocolSession*, Protocol* p) override { types.push_back(p->type); }
    bool CheckInput(int32_t type, int32_t) override { return type != refusedType; }
    int added = 0, removed = 0, aborted = 0;
    int32_t refusedType = -1;
    std::vector<int32_t> types;
};

Bytes ReadAll(int socket)
{
    Bytes out;
    uint8_t buffer[70000];
    for (;;)
    {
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
        ASSERT_FALSE(PolledSocket::IsRunning());
        PolledSocket::Clear();
        PolledSocket::Poll(0);
        PolledSocket::Clear();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    }
    void TearDown() override
    {
        // Registrations not yet taken by a pass belong to this test's manager too.
        PolledSocket::Poll(0);
        PolledSocket::Clear();
        if (pair[1] >= 0)
            ::close(pair[1]);
        NetTest::Fixture::TearDown();
    }

    // A session connected over the pair, as the connector leaves it.
    std::shared_ptr<ProtocolSession> Open()
    {
        auto prototype = MakeRooted<ProtocolSession>(&manager);
        prototype->Reset();
        auto session = prototype->Clone();
        io = StreamSocket::Create(pair[0], session);
        PolledSocket::Register(io);
        return session;
    }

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
    auto c = b->Clone();
    EXPECT_EQ(c->get_id(), b->get_id() + 1);
}

TEST_F(SessionTest, ResetGivesPassThroughAndFullBuffers)
{
    auto s = MakeRooted<ProtocolSession>(&manager);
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
    auto s = MakeRooted<ProtocolSession>(&manager);
    EXPECT_TRUE(s->Output(NetTest::MakeOctets(Bytes(32000, 1))));
    EXPECT_FALSE(s->Output(NetTest::MakeOctets(Bytes(1000, 2))));
    EXPECT_EQ(s->OutputBuffer()->count, 32000);
}

TEST_F(SessionTest, SendWritesAtOnceWhenIdleAndQueuesBehindUnsentBytes)
{
    auto s = Open();
    EXPECT_EQ(manager.added, 1);
    EXPECT_TRUE(manager.Send(s.get(), NetInSession(5, {1, 2, 3})));
    EXPECT_EQ(ReadAll(pair[1]), (Bytes{0x05, 0x03, 0x01, 0x02, 0x03}));
    EXPECT_TRUE(s->IsOutputIdle());

    // With bytes still in the output buffer the next protocol waits for the poll worker.
    s->OutputBuffer()->Insert(0, NetTest::MakeOctets({0x06, 0x00}));
    EXPECT_TRUE(manager.Send(s.get(), NetInSession(7, {})));
    EXPECT_EQ(s->PendingCount(), 1u);
    PolledSocket::Poll(20000);
    PolledSocket::Poll(20000);
    EXPECT_EQ(ReadAll(pair[1]), (Bytes{0x06, 0x00, 0x07, 0x00}));
    EXPECT_TRUE(s->IsOutputIdle());
}

TEST_F(SessionTest, SendRefusesAProtocolLargerThanTheOutputBuffer)
{
    auto s = Open();
    EXPECT_FALSE(manager.Send(s.get(), NetInSession(5, Bytes(70000, 1))));
    EXPECT_EQ(s->PendingCount(), 0u);
    EXPECT_TRUE(s->IsOutputIdle());
    EXPECT_TRUE(ConsoleHas("exceed the output buffer"));
    EXPECT_TRUE(manager.Send(s.get(), NetInSession(5, {1})));
    EXPECT_EQ(ReadAll(pair[1]), (Bytes{0x05, 0x01, 0x01}));
}

TEST_F(SessionTest, TwoProtocolsBeforeThePeersCloseAreBothDispatched)
{
    auto s = Open();
    Bytes wire = {0x0A, 0x01, 0xAA, 0x0B, 0x02, 0xBB, 0xCC};
    ASSERT_EQ(::write(pair[1], wire.data(), wire.size()), ssize_t(wire.size()));
    ::close(pair[1]);
    pair[1] = -1;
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
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    auto prototype = MakeRooted<ProtocolSession>(&manager);
    PolledSocket::Register(MakeRooted<Acceptor>(listener, prototype));
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    Bytes wire = {0x0C, 0x01, 0x07};
    ASSERT_EQ(::write(client, wire.data(), wire.size()), 3);
    for (int k = 0; k < 10 && manager.types.empty(); ++k)
        PolledSocket::Poll(20000);
    EXPECT_EQ(manager.added, 1);
    EXPECT_EQ(manager.types, (std::vector<int32_t>{12}));
    EXPECT_EQ(manager.SessionCount(), 1u);
    ::close(client);
}

TEST_F(SessionTest, AFullInputBufferStopsReading)
{
    auto s = Open();
    Octets* in = s->InputBuffer();
    in->Resize(in->get_capacity());
    SocketEvents ev = io->GetEvent();
    EXPECT_FALSE(ev.in);
    in->Clear();
    EXPECT_TRUE(io->GetEvent().in);
}
} // namespace
