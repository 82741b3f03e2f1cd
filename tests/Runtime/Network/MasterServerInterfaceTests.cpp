// The master server interface against a stand-in master server on 127.0.0.1 that the test
// answers by hand: registration and its updates, the host list and its malformed rows,
// redirects, and the master's own messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "base/Logging.h"
#include "platform/netkit/NetKitTable.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Seconds on the fake clock. Tests move it forward, so SetUp puts it back to 100.
double g_FakeNow = 100;
double FakeClock()
{
    return g_FakeNow;
}

// The list that RecordEvent fills and Heard searches. It outlives each test, so SetUp clears it,
// and a test that waits for the same event twice clears it in between.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// Joins the message and its argument with a space: "OnMasterServerEvent" with 3 is stored as
// "OnMasterServerEvent 3", the exact text Heard looks for. Without an argument the message is
// stored alone.
void RecordEvent(const char* message, bool hasArgument, int argument)
{
    Events().push_back(hasArgument ? std::string(message) + " " + std::to_string(argument) : message);
}

// A kit peer that plays the master server; the test reads its requests and answers them.
struct StandInMaster
{
    netkit::Peer peer;
    // Holds each packet drained so far, so counts keep growing within a test unless it clears the
    // list.
    std::vector<netkit::Packet> packets;
    // Good only after Startup, since the port is the one the peer listens on.
    netkit::SystemAddress Address() const { return netkit::SystemAddress::Make("127.0.0.1", peer.GetListenPort()); }
    void Drain()
    {
        while (std::unique_ptr<netkit::Packet> packet = peer.Receive())
            packets.push_back(*packet);
    }
    int Count(uint8_t id) const
    {
        int count = 0;
        // The comparison adds 0 or 1. The empty check comes first, so data[0] is not read from a
        // packet without bytes.
        for (const netkit::Packet& p : packets)
            count += !p.data.empty() && p.data[0] == id;
        return count;
    }
    // Searches from the back for the newest packet with this id, and gives null if there is none,
    // so tests wait for a count before they use it. The pointer goes into the vector: a later
    // Drain can move the packets, so copy what must last longer.
    const netkit::Packet* Last(uint8_t id) const
    {
        for (auto it = packets.rbegin(); it != packets.rend(); ++it)
            if (!it->data.empty() && it->data[0] == id)
                return &*it;
        return nullptr;
    }
    void Send(const netkit::BitStream& out, const netkit::SystemAddress& to)
    {
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_TRUE(peer.Send(out, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, to, false));
    }
};

// Builds a row as the master sends it: the same eight columns, in the same order, as the
// registration test checks, plus a ninth cell with an address and port. Only the name, the port
// and the address bytes vary.
netkit::TableRow HostRowWith(const std::string& name, double port, const std::string& addresses)
{
    netkit::TableRow row;
    row.cells.resize(9);
    row.cells[0].Set(0.0);
    row.cells[1].Set(name);
    row.cells[2].Set(2.0);
    row.cells[3].Set(9.0);
    row.cells[4].Set(1.0);
    // Stored with its length, because the address bytes contain zeros and a C string would end at
    // the first one.
    row.cells[5].SetBinary(addresses.data(), addresses.size());
    row.cells[6].Set(port);
    row.cells[7].Set(std::string("note"));
    row.cells[8].Set(std::string("127.0.0.1:1"));
    return row;
}

class MasterServerInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        Events().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        NetworkManager::SetMessageObserver(&RecordEvent);
        MasterServerInterface::SetClock(&FakeClock);
        g_FakeNow = 100;
        // The master has to listen before its address is handed to the interface at the end of
        // SetUp.
        ASSERT_EQ(m_Master.peer.Startup(8, 0, "127.0.0.1"), netkit::STARTUP_OK) << "cannot open a UDP port on 127.0.0.1";
        m_Network = dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kNetworkManager, m_Network);
        m_Interface = dynamic_cast<MasterServerInterface*>(
            ProduceObject(MasterServerInterface::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kMasterServerInterface, m_Interface);
        m_Interface->SetMasterServerAddress(m_Master.Address());
    }
    void TearDown() override
    {
        DestroyObjectNoChecks(m_Interface);
        DestroyObjectNoChecks(m_Network);
        m_Master.peer.Shutdown(0);
        MasterServerInterface::SetClock(nullptr);
        NetworkManager::SetMessageObserver(nullptr);
        SetConsoleOutputHook(nullptr);
    }
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_Network->UpdateNetworking();
            m_Interface->UpdateNetworking();
            m_Master.Drain();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The condition is never true, so this runs for the full time. Tests use it to give an
    // unwanted packet the chance to arrive before they check that none did.
    void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }
    bool Heard(const std::string& event) const
    {
        // Compares the whole text, so the event number has to match exactly.
        for (const std::string& e : Events())
            if (e == event)
                return true;
        return false;
    }
    void Serve() { ASSERT_EQ(m_Network->InitializeServer(0, 4, "", "127.0.0.1"), 0); }
    // Registers and waits for the first row update at the stand-in.
    void Register(const std::string& name)
    {
        // Earlier updates stay in the packet list, so the wait is for one more than before: the
        // second registration in a test waits for the count to go from 1 to 2.
        const int before = m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW);
        m_Interface->RegisterHost("Duel", name, "a comment");
        ASSERT_TRUE(PumpUntil([&] { return m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW) == before + 1; }));
    }
    StandInMaster m_Master;
    NetworkManager* m_Network = nullptr;
    MasterServerInterface* m_Interface = nullptr;
};
} // namespace

TEST_F(MasterServerInterfaceTest, RegistrationSendsTheHostRowAndTakesTheRowIdentifier)
{
    Serve();
    Register("Arena");
    netkit::BitStream in(m_Master.Last(netkit::ID_DATABASE_UPDATE_ROW)->data.data(),
                         m_Master.Last(netkit::ID_DATABASE_UPDATE_ROW)->data.size());
    netkit::DatabaseRequest request;
    ASSERT_TRUE(request.Read(in));
    EXPECT_EQ(request.tableName, "Duel");
    // The master has not given the row an identifier yet, so the first update goes out without
    // one.
    EXPECT_FALSE(request.hasRowId);
    EXPECT_EQ(request.version[0], 2);
    ASSERT_EQ(request.cells.size(), 8u);
    const char* names[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                           "IP address", "Port", "Comment"};
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(request.cells[n].columnName, names[n]);
    EXPECT_EQ(request.cells[1].cell.c, "Arena");
    EXPECT_EQ(request.cells[2].cell.i, 1);          // the host itself
    EXPECT_EQ(request.cells[3].cell.i, 5);          // four connections and the host
    // The addresses are packed in slots of 16 bytes, so the cell's size is a multiple of 16.
    EXPECT_EQ(request.cells[5].cell.c.size() % 16, 0u);
    EXPECT_EQ(request.cells[6].cell.i, m_Network->GetPort());
    EXPECT_TRUE(m_Interface->IsRegistered());

    // The master's reply is one id byte and the row identifier in 32 bits. It goes to the address
    // the update came from.
    netkit::BitStream id;
    id.WriteUInt8(kMasterServerRowIdentifier);
    id.WriteUInt32(17);
    m_Master.Send(id, m_Master.Last(netkit::ID_DATABASE_UPDATE_ROW)->systemAddress);
    ASSERT_TRUE(PumpUntil([&] { return m_Interface->GetRowIdentifier() == 17; }));
    EXPECT_TRUE(Heard("OnMasterServerEvent 3"));

    // A second registration within two seconds does nothing, without a message.
    TestConsoleText().clear();
    // The clock goes from 100 to 101.5, still inside the two seconds. It stands still while the
    // frames below run, so they cannot slip past the limit.
    g_FakeNow += 1.5;
    m_Interface->RegisterHost("Duel", "Arena", "a comment");
    PumpFor(60);
    EXPECT_EQ(m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW), 1);
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(MasterServerInterfaceTest, UnregisteringRemovesTheRowEvenBeforeItsIdentifierArrived)
{
    Serve();
    Register("Arena");
    ASSERT_EQ(m_Interface->GetRowIdentifier(), -1);
    m_Interface->UnregisterHost();
    ASSERT_TRUE(PumpUntil([&] { return m_Master.Count(netkit::ID_DATABASE_REMOVE_ROW) == 1; }));
    netkit::BitStream in(m_Master.Last(netkit::ID_DATABASE_REMOVE_ROW)->data.data(),
                         m_Master.Last(netkit::ID_DATABASE_REMOVE_ROW)->data.size());
    netkit::DatabaseRequest request;
    ASSERT_TRUE(request.Read(in));
    EXPECT_EQ(request.tableName, "Duel");
    // The missing identifier, -1, travels as an unsigned 32-bit number, which is 0xFFFFFFFF. The
    // table name is sent with it.
    EXPECT_EQ(request.rowId, 0xFFFFFFFFu);
    EXPECT_FALSE(m_Interface->IsRegistered());
    EXPECT_EQ(m_Interface->GetRowIdentifier(), -1);
}

TEST_F(MasterServerInterfaceTest, PeriodicUpdatesOnlyForChangedRowsAndNamesOfTwoCharacters)
{
    Serve();
    m_Interface->SetUpdateInterval(1);
    Register("A");
    // A one-character name registers, but gets no periodic updates.
    g_FakeNow += 5;
    // Five seconds have gone by with an interval of 1, so time alone does not hold the update
    // back.
    PumpFor(60);
    EXPECT_EQ(m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW), 1);

    // With a longer name the interval passes, but an unchanged row sends nothing and keeps the time.
    m_Interface->UnregisterHost();
    // Moves the clock past the two seconds in which a second registration does nothing.
    g_FakeNow += 5;
    Register("AB");
    ASSERT_EQ(m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW), 2);
    // The registration was sent at 110. At 115 the row is unchanged, so nothing goes out and this
    // time has to stay at 110.
    const double sentAt = m_Interface->GetLastUpdateTime();
    g_FakeNow += 5;
    PumpFor(60);
    EXPECT_EQ(m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW), 2);
    EXPECT_EQ(m_Interface->GetLastUpdateTime(), sentAt);
    // A changed row (one more possible player) is sent.
    m_Network->SetMaxConnections(7);
    g_FakeNow += 5;
    ASSERT_TRUE(PumpUntil([&] { return m_Master.Count(netkit::ID_DATABASE_UPDATE_ROW) == 3; }));
    // The changed row goes out at 120, and only such a send moves the update time.
    EXPECT_EQ(m_Interface->GetLastUpdateTime(), g_FakeNow);
}

TEST_F(MasterServerInterfaceTest, PeriodicUpdatesWaitMoreThanTheIntervalInWholeSeconds)
{
    Serve();
    m_Interface->SetUpdateInterval(1);
    Register("AB");
    const double base = m_Interface->GetLastUpdateTime();
    struct Case
    {
        double elapsed;
        bool sent;
    };
    // The elapsed time is cut to whole seconds and has to be more than the interval of 1: 1.999
    // counts as 1 and waits, 2.0 counts as 2 and sends. The sending case has to come last, because
    // it moves the update time that the others are measured from.
    const Case cases[] = {{1.0, false}, {1.5, false}, {1.999, false}, {2.0, true}};
    int players = 10;
    for (const Case& c : cases)
    {
        m_Network->SetMaxConnections(++players); // a changed row, so an update that is due goes out
        // Set from base and not added up, so each case has exactly its own elapsed time.
        g_FakeNow = base + c.elapsed;
        m_Interface->UpdateNetworking();
        EXPECT_EQ(m_Interface->GetLastUpdateTime(), c.sent ? g_FakeNow : base) << c.elapsed;
    }
}

TEST_F(MasterServerInterfaceTest, RegistrationRefusals)
{
    // Each case breaks one condition and expects its own event number and console line. The clock
    // stands still across all three, so a refusal is reported even right after another one.
    struct Case
    {
        const char* type;
        const char* name;
        bool serve;
        const char* event;
        const char* error;
    } cases[] = {
        {"", "Arena", true, "OnMasterServerEvent 0", "Empty game type given during host registration, aborting"},
        {"Duel", "", true, "OnMasterServerEvent 1", "Empty game name given during host registration, aborting"},
        {"Duel", "Arena", false, "OnMasterServerEvent 2", "It's not possible to register a host until it is running."},
    };
    for (const Case& c : cases)
    {
        Events().clear();
        TestConsoleText().clear();
        // The first two cases need a running server and share one; starting it again is skipped.
        // The last case disconnects it, so that only the missing server can cause the refusal.
        if (c.serve && !m_Network->IsServer())
            Serve();
        if (!c.serve)
            m_Network->Disconnect(0, true);
        m_Interface->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(Heard(c.event)) << c.event;
        EXPECT_NE(TestConsoleText().find(c.error), std::string::npos) << TestConsoleText();
    }
}

TEST_F(MasterServerInterfaceTest, TheHostListSkipsMalformedRows)
{
    m_Interface->QueryHostList("Duel");
    ASSERT_TRUE(PumpUntil([&] { return m_Master.Count(netkit::ID_DATABASE_QUERY_REQUEST) == 1; }));
    // A copy of the address, because the packet it comes from can move when more packets are
    // drained.
    const netkit::SystemAddress asker = m_Master.Last(netkit::ID_DATABASE_QUERY_REQUEST)->systemAddress;
    // Two slots of 16 zero bytes. The first address takes 8 bytes from 0 and the second 11 bytes
    // from 16; each replace keeps the length, so the rest of each slot stays zero.
    std::string twoAddresses(32, '\0');
    twoAddresses.replace(0, 8, "10.0.0.7");
    twoAddresses.replace(16, 11, "192.168.1.2");
    netkit::Table table;
    table.rows.push_back(HostRowWith("good", 25000, twoAddresses));
    table.rows.push_back(HostRowWith("no port", 0, twoAddresses));
    // 40 bytes are two and a half slots, so no address can be read from them. The row itself stays
    // in the list with no addresses, while the row with port 0 is dropped: three rows give two
    // hosts.
    table.rows.push_back(HostRowWith("odd addresses", 25001, std::string(40, 'x')));
    netkit::BitStream reply;
    reply.WriteUInt8(netkit::ID_DATABASE_QUERY_REPLY);
    table.Serialize(reply);
    m_Master.Send(reply, asker);
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    const std::vector<HostData>& hosts = m_Interface->GetHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "good");
    // The row holds no game type; this is the type that was asked for.
    EXPECT_EQ(hosts[0].gameType, "Duel");
    EXPECT_EQ(hosts[0].addresses, (std::vector<std::string>{"10.0.0.7", "192.168.1.2"}));
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_EQ(hosts[0].connectedPlayers, 2);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].comment, "note");
    EXPECT_EQ(hosts[1].gameName, "odd addresses");
    EXPECT_TRUE(hosts[1].addresses.empty());
    EXPECT_NE(TestConsoleText().find("Received malformed data in the host list from the master server"),
              std::string::npos);
    EXPECT_NE(TestConsoleText().find("Malformed data inside IP information packet. Size was 40.000000"),
              std::string::npos);

    // A reply that is no table still empties the list and sends the event.
    Events().clear();
    netkit::BitStream broken;
    broken.WriteUInt8(netkit::ID_DATABASE_QUERY_REPLY);
    // A single byte after the id is too short for a table. The list must not keep the two hosts
    // from the earlier reply.
    broken.WriteUInt8(7);
    m_Master.Send(broken, asker);
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnMasterServerEvent 4"); }));
    EXPECT_TRUE(m_Interface->GetHostList().empty());
}

TEST_F(MasterServerInterfaceTest, RedirectsMoveQueriesAndRegistrations)
{
    // The client round has to come first, because the server started in the second round is not
    // stopped before TearDown.
    for (bool serving : {false, true})
    {
        SCOPED_TRACE(serving ? "as a server" : "as a client");
        StandInMaster next;
        ASSERT_EQ(next.peer.Startup(8, 0, "127.0.0.1"), netkit::STARTUP_OK);
        netkit::SystemAddress asker;
        if (serving)
        {
            Serve();
            Register("Arena");
            asker = m_Master.Last(netkit::ID_DATABASE_UPDATE_ROW)->systemAddress;
        }
        else
        {
            m_Interface->QueryHostList("Duel");
            ASSERT_TRUE(PumpUntil([&] { return m_Master.Count(netkit::ID_DATABASE_QUERY_REQUEST) == 1; }));
            asker = m_Master.Last(netkit::ID_DATABASE_QUERY_REQUEST)->systemAddress;
        }
        netkit::BitStream redirect;
        redirect.WriteUInt8(kMasterServerRedirect);
        const netkit::SystemAddress to = next.Address();
        // The address goes out with its bits inverted, so the byte 127 is sent as 128; the port
        // after it is sent plain.
        const uint32_t inverted = ~to.binaryAddress;
        redirect.WriteBytes(&inverted, 4);
        redirect.WriteUInt16(to.port);
        // Only the address part is used, so the port 1 given to Make does not matter; the
        // facilitator's port is written on its own below.
        const uint32_t facilitator = ~netkit::SystemAddress::Make("127.0.0.1", 1).binaryAddress;
        redirect.WriteBytes(&facilitator, 4);
        redirect.WriteUInt16(50005);
        m_Master.Send(redirect, asker);
        const uint8_t expected = serving ? netkit::ID_DATABASE_UPDATE_ROW : netkit::ID_DATABASE_QUERY_REQUEST;
        // PumpUntil drains only the first master, so the condition drains the new one itself. The
        // test does not query or register again: the interface has to repeat its request at the
        // new address on its own.
        ASSERT_TRUE(PumpUntil([&] {
            next.Drain();
            return next.Count(expected) == 1;
        }));
        EXPECT_EQ(m_Interface->GetMasterServerAddress(), to);
        EXPECT_EQ(m_Network->GetFacilitatorAddress().port, 50005);
        // Puts the interface back on the first master and drops the old packets, so that counts
        // and Last in the second round do not see the first.
        next.peer.Shutdown(0);
        m_Interface->SetMasterServerAddress(m_Master.Address());
        m_Master.packets.clear();
    }
}

TEST_F(MasterServerInterfaceTest, MessagesOfTheMasterAreBoundedByWhatArrived)
{
    m_Interface->QueryHostList("Duel");
    ASSERT_TRUE(PumpUntil([&] { return m_Master.Count(netkit::ID_DATABASE_QUERY_REQUEST) == 1; }));
    const netkit::SystemAddress asker = m_Master.Last(netkit::ID_DATABASE_QUERY_REQUEST)->systemAddress;
    netkit::BitStream message;
    message.WriteUInt8(kMasterServerMessage);
    // The text follows its length, given in 32 bits; here the 5 matches the five bytes of "hello".
    message.WriteUInt32(5);
    message.WriteBytes("hello", 5);
    m_Master.Send(message, asker);
    ASSERT_TRUE(PumpUntil([] { return TestConsoleText().find("Message from master server: hello") != std::string::npos; }));
    netkit::BitStream lying;
    lying.WriteUInt8(kMasterServerMessage);
    // Claims 2147483647 bytes where only two follow. The length has to be checked against what
    // arrived, and the message is then reported as unknown and not printed.
    lying.WriteUInt32(0x7FFFFFFF);
    lying.WriteBytes("hi", 2);
    m_Master.Send(lying, asker);
    ASSERT_TRUE(PumpUntil([] { return TestConsoleText().find("Unknown message from master server") != std::string::npos; }));
}
