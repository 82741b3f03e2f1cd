// Network views against a bare kit peer on 127.0.0.1: the initial state, then deltas, nothing
// for an unmoved transform in mode 1, one message per round in mode 2, the initial state again
// for a new connection, updates refused from a player that does not own the view, and short
// state messages dropped with the delta base kept.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace NetworkViewTests
{
class NetworkViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        m_Manager =
            dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        SetManagerInTable(kNetworkManager, m_Manager);
        m_Manager->SetSendRate(1000.0f);
    }
    void TearDown() override
    {
        if (m_Cube)
            DestroyObjectImmediately(m_Cube);
        m_Raw.Shutdown(0);
        DestroyObjectNoChecks(m_Manager);
        SetConsoleOutputHook(nullptr);
    }
    NetworkView* MakeCube(int mode)
    {
        m_Cube = CreateGameObject("NetCube", "Transform", nullptr);
        std::string error;
        NetworkView* view = dynamic_cast<NetworkView*>(
            AddComponentToGameObject(*m_Cube, NetworkView::kClassId, nullptr, &error));
        EXPECT_NE(view, nullptr) << error;
        view->SetStateSynchronization(mode);
        view->SetObserved(GetTransformOf(m_Cube));
        m_Manager->AddRegisteredView(view);
        view->SetViewID(NetworkViewID::MakeSceneID(1));
        view->AddToManager();
        return view;
    }
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_Manager->UpdateNetworking();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The next packet of the bare peer with the given identifier (others are skipped).
    std::unique_ptr<netkit::Packet> Next(uint8_t id, int timeoutMs = 30000)
    {
        std::unique_ptr<netkit::Packet> found;
        PumpUntil(
            [&] {
                while (auto packet = m_Raw.Receive())
                {
                    uint8_t got = packet->data.size() >= 10 && packet->data[0] == 27 ? packet->data[9]
                                                                                     : packet->data[0];
                    if (got == id)
                    {
                        found = std::move(packet);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    int CountStateMessages(int rounds)
    {
        int count = 0;
        for (int i = 0; i < rounds; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            m_Manager->UpdateNetworking();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        while (auto packet = m_Raw.Receive())
            if (packet->data.size() >= 10 && packet->data[9] == kNetMsgStateUpdate)
                ++count;
        return count;
    }
    // The manager serves; the bare peer joins as player 1.
    void ServeAndJoin()
    {
        ASSERT_EQ(m_Manager->InitializeServer(0, 4, "", "127.0.0.1"), 0) << "cannot open a UDP port on 127.0.0.1";
        ASSERT_EQ(m_Raw.Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);
        m_Server = netkit::SystemAddress::Make("127.0.0.1", m_Manager->GetPort());
        ASSERT_EQ(m_Raw.Connect("127.0.0.1", m_Manager->GetPort(), ""), netkit::CONNECTION_ATTEMPT_STARTED);
        ASSERT_TRUE(Next(netkit::ID_CONNECTION_REQUEST_ACCEPTED));
        const uint8_t init[] = {0x83, 0, 0, 0, 1};
        ASSERT_TRUE(m_Raw.Send(init, 5, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, m_Server, false));
        ASSERT_TRUE(Next(kNetMsgPlayerInit));
    }
    // Reads a transform state the way a receiving view of mode 1 does.
    static void ReadTransform(netkit::Packet& packet, std::vector<uint8_t>& base, Vector3f& position)
    {
        netkit::BitStream s(packet.data.data(), packet.data.size());
        s.IgnoreBits(80);
        NetworkViewID id;
        ASSERT_TRUE(id.Read(s));
        EXPECT_EQ(id, NetworkViewID::MakeSceneID(1));
        std::vector<uint8_t> next;
        StateDeltaPacker r(s, base.data(), static_cast<int32_t>(base.size()), &next, true);
        Quaternionf q;
        Vector3f scale;
        r.SerializeVector3(position, 1e-5f);
        r.SerializeQuaternion(q, 1e-4f);
        r.SerializeVector3(scale, 1e-5f);
        EXPECT_TRUE(r.NoErrors());
        base = next;
    }

    NetworkManager* m_Manager = nullptr;
    GameObject* m_Cube = nullptr;
    netkit::Peer m_Raw;
    netkit::SystemAddress m_Server;
};

TEST_F(NetworkViewTest, ServerSendsInitialStateThenDeltasOnlyWhenMoved)
{
    NetworkView* view = MakeCube(NetworkView::kReliableDeltaCompressed);
    GetTransformOf(m_Cube)->SetLocalPosition(Vector3f(1, 2, 3));
    ServeAndJoin();
    auto initial = Next(kNetMsgInitialState);
    ASSERT_TRUE(initial);
    std::vector<uint8_t> base;
    Vector3f position;
    ReadTransform(*initial, base, position);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(base.size(), 40u);

    EXPECT_EQ(CountStateMessages(10), 0) << "an unmoved transform sends nothing";
    GetTransformOf(m_Cube)->SetLocalPosition(Vector3f(1, 5, 3));
    auto update = Next(kNetMsgStateUpdate);
    ASSERT_TRUE(update);
    ReadTransform(*update, base, position);
    EXPECT_EQ(position.y, 5.0f);
    EXPECT_EQ(view->GetLastSentState(), base);

    // A new connection on the same view gets the whole state again.
    m_Raw.CloseConnection(m_Server, true);
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->GetPlayerCount() == 0; }));
    ASSERT_EQ(m_Raw.Connect("127.0.0.1", m_Manager->GetPort(), ""), netkit::CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(Next(netkit::ID_CONNECTION_REQUEST_ACCEPTED));
    const uint8_t init[] = {0x83, 0, 0, 0, 1};
    ASSERT_TRUE(m_Raw.Send(init, 5, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, m_Server, false));
    auto again = Next(kNetMsgInitialState);
    ASSERT_TRUE(again);
    std::vector<uint8_t> fresh;
    ReadTransform(*again, fresh, position);
    EXPECT_EQ(position.y, 5.0f);
}

TEST_F(NetworkViewTest, UnreliableModeSendsEveryRound)
{
    MakeCube(NetworkView::kUnreliable);
    ServeAndJoin();
    ASSERT_TRUE(Next(kNetMsgInitialState));
    m_Manager->SetSendRate(100.0f);
    int count = CountStateMessages(40);
    // 40 frames of about 3 ms at 100 rounds a second: one message per round, never per frame.
    EXPECT_GE(count, 3);
    EXPECT_LT(count, 40);
}

TEST_F(NetworkViewTest, ServerRefusesUpdatesFromAPlayerThatDoesNotOwnTheView)
{
    MakeCube(NetworkView::kReliableDeltaCompressed);
    ServeAndJoin();
    netkit::BitStream s;
    s.WriteUInt8(27);
    s.WriteUInt64(0);
    s.WriteUInt8(kNetMsgInitialState);
    NetworkViewID::MakeSceneID(1).Write(s);
    Vector3f p(9, 9, 9), sc(1, 1, 1);
    Quaternionf q;
    StateDeltaPacker w(s, false);
    w.SerializeVector3(p, 1e-5f);
    w.SerializeQuaternion(q, 1e-4f);
    w.SerializeVector3(sc, 1e-5f);
    ASSERT_TRUE(m_Raw.Send(s, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, m_Server, false));
    ASSERT_TRUE(PumpUntil([&] { return TestConsoleText().find("who does not own it") != std::string::npos; }));
    EXPECT_EQ(GetTransformOf(m_Cube)->GetLocalPosition().x, 0.0f);
}

// The bare peer joins directly and, as the server's proxy, relays a second client; then the
// server drops its link to the bare peer without hearing of it, so every send to both fails.
TEST_F(NetworkViewTest, FailedSendsAreReportedPerKindAndTheNextStateGoesWhole)
{
    MakeCube(NetworkView::kReliableDeltaCompressed);
    ServeAndJoin();
    ASSERT_TRUE(Next(kNetMsgInitialState));
    const netkit::SystemAddress bare = m_Manager->GetPlayers().at(0).address;
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(bare);
    m_Manager->SetDebugLevel(2);
    const netkit::SystemAddress relayed = netkit::SystemAddress::Make("10.1.2.3", 4567);
    netkit::BitStream init;
    init.WriteUInt8(kNetMsgRelayedFromProxy);
    const uint32_t inverted = ~relayed.binaryAddress;
    init.WriteBytes(&inverted, 4);
    init.WriteUInt16(relayed.port);
    init.WriteUInt8(kNetMsgClientInit);
    init.WriteUInt32(1); // the proxy's version
    init.WriteInt32(1);  // the client's protocol version
    ASSERT_TRUE(m_Raw.Send(init, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, m_Server, false));
    const std::string relayLine = "Sending initial state relay message through proxy, destination is 10.1.2.3";
    ASSERT_TRUE(PumpUntil([&] { return TestConsoleText().find(relayLine) != std::string::npos; }))
        << TestConsoleText();
    EXPECT_EQ(TestConsoleText().find("Failed to send"), std::string::npos) << "both links still work";

    m_Manager->GetPeer().CloseConnection(bare, false);
    ASSERT_EQ(m_Manager->GetPlayerCount(), 2);
    GetTransformOf(m_Cube)->SetLocalPosition(Vector3f(4, 4, 4));
    const std::vector<std::string> failures = {"Failed to send state update", "Failed to send relayed state update",
                                               "Failed to send initial update",
                                               "Failed to send relayed initial update"};
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& failure : failures)
            if (TestConsoleText().find(failure) == std::string::npos)
                return false;
        return true;
    })) << TestConsoleText();
    EXPECT_NE(TestConsoleText().find("Sending state update relay message through proxy, destination is 10.1.2.3"),
              std::string::npos);
    // A failed update is followed by a whole state, not by a delta on a base the player lacks.
    const std::string text = TestConsoleText();
    EXPECT_LT(text.find("Failed to send state update"), text.find("Failed to send initial update"));
}

TEST_F(NetworkViewTest, ClientAppliesServerStateAndDropsShortMessages)
{
    NetworkView* view = MakeCube(NetworkView::kReliableDeltaCompressed);
    ASSERT_EQ(m_Raw.Startup(4, 0, "127.0.0.1"), netkit::STARTUP_OK);
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", m_Raw.GetListenPort(), ""), 0);
    auto request = Next(0x83);
    ASSERT_TRUE(request);
    const netkit::SystemAddress client = request->systemAddress;
    const uint8_t init[] = {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(m_Raw.Send(init, sizeof(init), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, client, false));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->IsClient(); }));

    auto state = [&](uint8_t id, const std::vector<uint8_t>& base, std::vector<uint8_t>* next, float y) {
        netkit::BitStream s;
        s.WriteUInt8(27);
        s.WriteUInt64(1234);
        s.WriteUInt8(id);
        NetworkViewID::MakeSceneID(1).Write(s);
        StateDeltaPacker w(s, base.data(), static_cast<int32_t>(base.size()), next, false);
        Vector3f p(0, y, 0), sc(1, 1, 1);
        Quaternionf q;
        w.SerializeVector3(p, 1e-5f);
        w.SerializeQuaternion(q, 1e-4f);
        w.SerializeVector3(sc, 1e-5f);
        return s;
    };
    // An update before any initial state is refused.
    std::vector<uint8_t> none, base;
    netkit::BitStream early = state(kNetMsgStateUpdate, none, &base, 4.0f);
    ASSERT_TRUE(m_Raw.Send(early, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, client, false));
    ASSERT_TRUE(PumpUntil(
        [&] { return TestConsoleText().find("no initial state has ever been sent") != std::string::npos; }));

    base.clear();
    netkit::BitStream whole = state(kNetMsgInitialState, none, &base, 4.0f);
    ASSERT_TRUE(m_Raw.Send(whole, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, client, false));
    ASSERT_TRUE(PumpUntil([&] { return GetTransformOf(m_Cube)->GetLocalPosition().y == 4.0f; }));
    EXPECT_EQ(view->GetLastReceivedState(), base);

    // A delta cut short: nothing applied, the base kept.
    std::vector<uint8_t> next;
    netkit::BitStream delta = state(kNetMsgStateUpdate, base, &next, 6.0f);
    std::vector<uint8_t> cut(delta.GetData(), delta.GetData() + 14);
    ASSERT_TRUE(m_Raw.Send(cut.data(), cut.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, client, false));
    ASSERT_TRUE(PumpUntil([&] { return TestConsoleText().find("Dropped a short state message") != std::string::npos; }));
    EXPECT_EQ(GetTransformOf(m_Cube)->GetLocalPosition().y, 4.0f);
    EXPECT_EQ(view->GetLastReceivedState(), base);

    // The whole delta then applies against the kept base.
    ASSERT_TRUE(m_Raw.Send(delta, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, client, false));
    ASSERT_TRUE(PumpUntil([&] { return GetTransformOf(m_Cube)->GetLocalPosition().y == 6.0f; }));
    EXPECT_EQ(view->GetLastReceivedState(), next);
}

TEST_F(NetworkViewTest, AViewWithoutItsObservedObjectStillTakesStatesAndItsBase)
{
    NetworkView* view = MakeCube(NetworkView::kReliableDeltaCompressed);
    m_Manager->SetDebugLevel(2);
    auto count = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = TestConsoleText().find(text); at != std::string::npos;
             at = TestConsoleText().find(text, at + 1))
            ++n;
        return n;
    };
    // Without an observed object the initial state still counts, so later updates are taken.
    view->SetObserved(nullptr);
    TestConsoleText().clear();
    netkit::BitStream nothing;
    view->UnpackState(nothing, 1.0, 1, kNetMsgInitialState);
    EXPECT_TRUE(view->HasReceivedInitialState());
    view->UnpackState(nothing, 1.0, 1, kNetMsgStateUpdate);
    EXPECT_EQ(TestConsoleText().find("no initial state has ever been sent"), std::string::npos) << TestConsoleText();
    EXPECT_EQ(count("the observed object no longer exists"), 2u);
    EXPECT_EQ(count("Received state update for view ID"), 2u);

    // A whole state fills the base; a later state for a view that lost its object empties it.
    view->SetObserved(GetTransformOf(m_Cube));
    netkit::BitStream whole;
    {
        std::vector<uint8_t> none, base;
        StateDeltaPacker w(whole, none.data(), 0, &base, false);
        Vector3f p(0, 4, 0), sc(1, 1, 1);
        Quaternionf q;
        w.SerializeVector3(p, 1e-5f);
        w.SerializeQuaternion(q, 1e-4f);
        w.SerializeVector3(sc, 1e-5f);
    }
    view->UnpackState(whole, 1.0, 1, kNetMsgInitialState);
    EXPECT_EQ(GetTransformOf(m_Cube)->GetLocalPosition().y, 4.0f);
    ASSERT_EQ(view->GetLastReceivedState().size(), 40u);
    view->SetObserved(nullptr);
    view->UnpackState(nothing, 1.0, 1, kNetMsgStateUpdate);
    EXPECT_TRUE(view->GetLastReceivedState().empty());
}

TEST_F(NetworkViewTest, TheStoredFormHoldsModeObservedAndViewIDAfterTheBehaviour)
{
    NetworkView* view = MakeCube(NetworkView::kUnreliable);
    view->SetViewID(NetworkViewID::MakeSceneID(7));
    Transform* observed = GetTransformOf(m_Cube);

    TypeTreeNode root;
    GenerateTypeTree(*view, root, 0);
    std::vector<std::string> fields;
    for (const TypeTreeNode& child : root.m_Children)
        fields.push_back(child.m_Type + " " + child.m_Name);
    EXPECT_EQ(root.m_Type, "NetworkView");
    EXPECT_EQ(fields, std::vector<std::string>({"PPtr<GameObject> m_GameObject", "UInt8 m_Enabled",
                                                "int m_StateSynchronization", "PPtr<Component> m_Observed",
                                                "NetworkViewID m_ViewID"}));
    std::vector<std::string> idFields;
    for (const TypeTreeNode& child : root.m_Children.back().m_Children)
        idFields.push_back(child.m_Name);
    EXPECT_EQ(idFields, std::vector<std::string>({"m_ID", "m_Type"}));

    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    view->VirtualWrite(write);
    write.GetWriter().Finish();
    auto word = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // Written without a file's remapping, a reference is its instance id and path 0: the game
    // object, the enabled byte padded to four, mode 2, the observed transform, view id 7 of
    // kind 1 (scene); the level prefix is not stored.
    std::vector<uint8_t> expected;
    for (const std::vector<uint8_t>& part :
         {word(static_cast<uint32_t>(m_Cube->GetInstanceID())), word(0), std::vector<uint8_t>{1, 0, 0, 0}, word(2),
          word(static_cast<uint32_t>(observed->GetInstanceID())), word(0), word(7), word(1)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    // Read back into a fresh view.
    std::string error;
    GameObject* other = CreateGameObject("Copy", "Transform", nullptr);
    auto* copy = dynamic_cast<NetworkView*>(AddComponentToGameObject(*other, NetworkView::kClassId, nullptr, &error));
    ASSERT_NE(copy, nullptr) << error;
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    copy->VirtualRead(read);
    EXPECT_EQ(copy->GetStateSynchronization(), NetworkView::kUnreliable);
    EXPECT_EQ(copy->GetObserved(), observed);
    EXPECT_EQ(copy->GetViewID().m_ID, 7u);
    EXPECT_TRUE(copy->GetViewID().IsSceneID());
    DestroyObjectImmediately(other);
}
}

namespace NetworkViewTests
{
// Scene ids are settled by the load hook only while the world is not playing: an unassigned id
// is allocated one above the highest scene id, any other is validated against the enabled views.
TEST_F(NetworkViewTest, LoadSettlesSceneIdsOnlyWhileTheWorldIsNotPlaying)
{
    NetworkView* first = MakeCube(NetworkView::kUnreliable); // enabled, scene id 1
    ASSERT_EQ(first->GetViewID(), NetworkViewID::MakeSceneID(1));
    NetworkViewID allocated;
    allocated.m_ID = 1000;
    allocated.m_Type = NetworkViewID::kAllocatedID;
    ASSERT_FALSE(allocated.IsSceneID());
    struct Case
    {
        bool playing;
        NetworkViewID stored;
        NetworkViewID settled;
        const char* logged; // null: nothing
    };
    const Case cases[] = {
        {true, NetworkViewID::GetUnassigned(), NetworkViewID::GetUnassigned(), nullptr},
        {true, NetworkViewID::MakeSceneID(1), NetworkViewID::MakeSceneID(1), nullptr},
        {false, NetworkViewID::GetUnassigned(), NetworkViewID::MakeSceneID(2), nullptr},
        {false, NetworkViewID::MakeSceneID(5), NetworkViewID::MakeSceneID(5), nullptr},
        {false, NetworkViewID::MakeSceneID(1), NetworkViewID::MakeSceneID(2),
         "Fixing invalid scene view ID SceneID: 1 Level Prefix: 0"},
        {false, NetworkViewID::MakeSceneID(0), NetworkViewID::MakeSceneID(2),
         "Fixing invalid scene view ID SceneID: 0 Level Prefix: 0"},
        {false, allocated, NetworkViewID::MakeSceneID(2), "Fixing invalid scene view ID AllocatedID: 1000"},
    };
    m_Manager->SetDebugLevel(0); // the fix is logged at every level
    for (const Case& c : cases)
    {
        std::string error;
        GameObject* other = CreateGameObject("Other", "Transform", nullptr);
        auto* view = dynamic_cast<NetworkView*>(AddComponentToGameObject(*other, NetworkView::kClassId, nullptr, &error));
        ASSERT_NE(view, nullptr) << error;
        view->SetViewID(c.stored);
        TestConsoleText().clear();
        SetWorldPlaying(c.playing);
        view->OnAfterLoad(0);
        SetWorldPlaying(true);
        EXPECT_EQ(view->GetViewID(), c.settled) << c.stored.ToString() << " playing " << c.playing;
        if (c.logged)
            EXPECT_NE(TestConsoleText().find(c.logged), std::string::npos) << TestConsoleText();
        else
            EXPECT_EQ(TestConsoleText().find("Fixing invalid"), std::string::npos) << TestConsoleText();
        DestroyObjectImmediately(other);
    }
    // At debug level 1 the allocation of an unassigned id is logged first.
    m_Manager->SetDebugLevel(1);
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    std::string error;
    auto* view = dynamic_cast<NetworkView*>(AddComponentToGameObject(*other, NetworkView::kClassId, nullptr, &error));
    ASSERT_NE(view, nullptr) << error;
    view->SetViewID(NetworkViewID::GetUnassigned());
    TestConsoleText().clear();
    SetWorldPlaying(false);
    view->OnAfterLoad(0);
    SetWorldPlaying(true);
    EXPECT_NE(TestConsoleText().find("Allocating scene view ID to new object"), std::string::npos);
    EXPECT_EQ(view->GetViewID(), NetworkViewID::MakeSceneID(2));
    DestroyObjectImmediately(other);
}
}
