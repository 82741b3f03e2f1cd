// Network instantiation and destruction on a server on 127.0.0.1 with bare kit peers as its
// clients: which object is cloned, how view identifiers are handed out, what is relayed and
// buffered, the checks on who may create or destroy what, and the settings' transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Network/Scripts/NetworkScriptTestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

using namespace NetworkScriptTests;

namespace
{
// Sends raw instantiate and destroy calls to a server as joined players would, then checks the
// server's views, its RPC buffer, the console text and what other players receive. The fixture
// enters a two-view prefab in the server's GUID map, and helpers pick view ids from a player's
// batch and pack the call's arguments. Calls take effect while the network is pumped, so a test
// waits for a visible result before it checks more. The prefab's script appends its notices to one
// static list, which outlives a test and is therefore emptied in SetUp. Two tests call the manager
// directly instead.
std::vector<std::string>& Instantiated()
{
    static std::vector<std::string> heard;
    return heard;
}

struct CrateScript : MovraEngine::MovraBehaviour
{
    // Flattens the message info into one string, so a test compares sender, view and time at once.
    // The time stamp is in seconds: 4.0 becomes 4000, and the cast drops any fraction of a
    // millisecond.
    void OnNetworkInstantiate(MovraEngine::NetworkMessageInfo info)
    {
        Instantiated().push_back("sender " + std::to_string(info.m_Sender.index) + " view " +
                                 std::to_string(info.m_ViewID.m_ID) + " time " +
                                 std::to_string(static_cast<int>(info.m_TimeStamp * 1000)));
    }
};
tressel::ClassDef<CrateScript, MovraEngine::MovraBehaviour> s_CrateScript(
    "NetworkInstantiateTests.dll", "Tests", "CrateScript", [](tressel::ClassBuilder<CrateScript>& c) {
        c.Method<&CrateScript::OnNetworkInstantiate>("OnNetworkInstantiate");
    });

const NetworkGUID kCrateGUID{{0x6e657463u, 0x72617465u, 1u, 1u}};

class NetworkInstantiateTest : public NetworkScriptTest
{
protected:
    void SetUp() override
    {
        NetworkScriptTest::SetUp();
        Instantiated().clear();
        m_Server = StartServer();
        // The prefab: a root with a view and the script, and a child with a second view.
        NetworkView* rootView = nullptr;
        // With the script added next, the root holds three components: transform 0, view 1, script
        // 2. The component index cases depend on this order.
        m_Prefab = MakeViewObject("Crate", NetworkViewID::MakeSceneID(40), rootView);
        AddScript(m_Prefab, tressel::ClassOf<CrateScript>());
        NetworkView* childView = nullptr;
        GameObject* lid = MakeViewObject("Lid", NetworkViewID::MakeSceneID(41), childView);
        // Parenting makes the lid part of what is cloned, so a matching call carries two view ids.
        GetTransformOf(lid)->SetParent(GetTransformOf(m_Prefab));
        // The pair goes straight into the map, so the index, which is keyed by the prefab's
        // instance id, is rebuilt afterwards.
        m_Server->GetAssetToPrefab().emplace(kCrateGUID, PPtr<GameObject>(m_Prefab));
        m_Server->RebuildPrefabIndex();
    }
    // View ids of the player's first batch.
    std::vector<NetworkViewID> IdsOf(int player, int count)
    {
        const NetworkViewIDAllocator& ids = m_Server->GetViewIDAllocator();
        const std::vector<int32_t>& owners = ids.GetBatchOwners();
        // A batch is known by its position in the owner list. The player must have joined already:
        // without a batch the position would be the list's length, and the ids would lie past the
        // last batch.
        const auto batch = std::find(owners.begin(), owners.end(), player) - owners.begin();
        std::vector<NetworkViewID> result;
        // Ids start at 1, so a batch begins at its index times the batch size, plus 1. If the size
        // were 100, batch 2 would give 201, 202 and so on. A count above the size would run into
        // the next batch.
        for (int n = 0; n < count; ++n)
            result.push_back(NetworkViewID::MakeAllocatedID(static_cast<uint32_t>(batch) * ids.GetBatchSize() + 1 + n));
        return result;
    }
    // Packs the arguments of __RPCNetworkInstantiate. The order of the fields is part of the
    // message format and has to match the order in which the receiver reads them.
    netkit::BitStream InstantiateData(const NetworkGUID& guid, uint8_t component, const std::vector<NetworkViewID>& ids)
    {
        netkit::BitStream out;
        StateDeltaPacker packer(out, false);
        int32_t group = 0;
        packer.SerializeInt(group);
        for (uint32_t word : guid.data)
        {
            int32_t value = static_cast<int32_t>(word);
            packer.SerializeInt(value);
        }
        packer.SerializeByte(component);
        Vector3f at(3, 0, 4);
        packer.SerializeVector3(at, 0);
        Quaternionf turn(0, 0, 0, 1);
        packer.SerializeQuaternion(turn, 0);
        // The count comes from the list, not from the prefab, so a test can send too few or too
        // many ids.
        int32_t count = static_cast<int32_t>(ids.size());
        packer.SerializeInt(count);
        for (NetworkViewID id : ids)
            packer.SerializeViewID(id);
        return out;
    }
    // Game objects named "<name>(Clone)" and their views' ids, depth first.
    std::vector<GameObject*> Clones(const std::string& name)
    {
        std::vector<GameObject*> found;
        for (NetworkView* view : AllViews())
            if (GameObject* go = view->GetGameObject())
                if (go->GetName() == name + "(Clone)" && std::find(found.begin(), found.end(), go) == found.end())
                {
                    found.push_back(go);
                    m_Objects.push_back(go->GetInstanceID());
                }
        return found;
    }
    std::vector<NetworkView*> AllViews()
    {
        std::vector<NetworkView*> views;
        for (uint32_t id = 1; id < 400; ++id)
            for (NetworkViewID candidate : {NetworkViewID::MakeAllocatedID(id), NetworkViewID::MakeSceneID(id)})
            {
                const int level = m_Server->GetDebugLevel();
                m_Server->SetDebugLevel(-1); // lookups of missing ids stay quiet
                if (NetworkView* view = m_Server->FindNetworkView(candidate))
                    views.push_back(view);
                m_Server->SetDebugLevel(level);
            }
        return views;
    }
    NetworkManager* m_Server = nullptr;
    GameObject* m_Prefab = nullptr;
};
} // namespace

// Follows an accepted call to its end: the clone, the notice to its script, the relay and the
// buffer entry. The ids go down the hierarchy in order, the first to the root and the second to
// the lid.
TEST_F(NetworkInstantiateTest, TheWholePrefabGetsTheIdsAndItsScriptsHearOfIt)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    const std::vector<NetworkViewID> ids = IdsOf(one->playerIndex, 2);
    // The send time is in milliseconds while scripts see seconds, so 4000 arrives as 4.0.
    const uint64_t sentAt = 4000;
    one->Call("__RPCNetworkInstantiate", InstantiateData(kCrateGUID, 255, ids), &sentAt);
    ASSERT_TRUE(PumpUntil([&] { return !Instantiated().empty(); })) << TestConsoleText();
    EXPECT_EQ(Instantiated()[0], "sender 1 view 0 time 4000");
    NetworkView* root = m_Server->FindNetworkView(ids[0]);
    NetworkView* lid = m_Server->FindNetworkView(ids[1]);
    ASSERT_TRUE(root && lid);
    // The cloned root gets the suffix; the lid below it keeps its plain name.
    EXPECT_EQ(std::string(root->GetGameObject()->GetName()), "Crate(Clone)");
    m_Objects.push_back(root->GetGameObject()->GetInstanceID());
    EXPECT_EQ(std::string(lid->GetGameObject()->GetName()), "Lid");
    EXPECT_EQ(GetTransformOf(root->GetGameObject())->GetLocalPosition().x, 3);
    // Relayed to the other player and kept for later joiners.
    ASSERT_TRUE(PumpUntil([&] { return !two->calls.empty(); }));
    EXPECT_EQ(two->calls[0].name, "__RPCNetworkInstantiate");
    // The relay leaves out the player who sent the call.
    EXPECT_TRUE(one->calls.empty());
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    // The buffered call is filed under the player who sent it, not under the server.
    EXPECT_EQ(m_Server->GetRPCBuffer()[0].playerIndex, one->playerIndex);
}

// A wrong id count is an error but still gives a clone, while a component index past the end gives
// none. The root has indices 0 to 2, so 3 is the first one out of range, yet 255 is accepted.
TEST_F(NetworkInstantiateTest, ComponentIndexAndIdCounts)
{
    RawClient* one = JoinRaw(m_Server);
    struct Case
    {
        uint8_t component;
        int ids;
        bool clones;
        const char* error;
    } cases[] = {
        {255, 3, true, "Network.Instantiate received non-matching number of view id's as contained in prefab"},
        {255, 1, true, "Network.Instantiate received non-matching number of view id's as contained in prefab"},
        // The prefab's second component (its view): the clone is made from it.
        {1, 2, true, nullptr},
        {3, 2, false, "Network.Instantiate component index is out of bounds."},
    };
    // Clones from earlier cases stay alive, so their ids cannot be used again. With 3, 1, 2 and 2
    // ids the cases start at offsets 0, 3, 4 and 6, and the player's batch must hold at least 8.
    int used = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "component " << int(c.component) << " ids " << c.ids);
        TestConsoleText().clear();
        std::vector<NetworkViewID> ids = IdsOf(one->playerIndex, used + c.ids);
        ids.erase(ids.begin(), ids.begin() + used);
        used += c.ids;
        const size_t before = m_Server->GetRPCBuffer().size();
        one->Call("__RPCNetworkInstantiate", InstantiateData(kCrateGUID, c.component, ids), nullptr);
        // The buffer grows by one in each case, even when no clone is made, so its size tells that
        // the call was handled.
        ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRPCBuffer().size() == before + 1; }));
        // The console is checked before the lookup below, which can itself log when the id is
        // missing.
        if (c.error)
        {
            EXPECT_NE(TestConsoleText().find(c.error), std::string::npos) << TestConsoleText();
        }
        else
        {
            EXPECT_EQ(TestConsoleText().find("Network.Instantiate"), std::string::npos) << TestConsoleText();
        }
        // The first id goes to the root even when the counts differ, so looking it up shows
        // whether a clone exists.
        NetworkView* root = m_Server->FindNetworkView(ids[0]);
        EXPECT_EQ(root != nullptr, c.clones);
        if (!root)
            continue;
        m_Objects.push_back(root->GetGameObject()->GetInstanceID());
        if (c.ids == 1)
        {
            // The second view keeps the prefab's identifier (a scene id, made unique in this scene,
            // where the test's prefab lives too).
            Transform* child = GetTransformOf(root->GetGameObject())->GetChild(0);
            NetworkView* second =
                static_cast<NetworkView*>(child->GetGameObject()->FindComponentExact(NetworkView::kClassId));
            EXPECT_TRUE(second->GetViewID().IsSceneID()) << second->GetViewID().ToString();
        }
        if (c.ids == 3)
        {
            // Lowered because this lookup is meant to miss and would otherwise log.
            m_Server->SetDebugLevel(-1);
            EXPECT_EQ(m_Server->FindNetworkView(ids[2]), nullptr) << "the surplus id is dropped";
            m_Server->SetDebugLevel(0);
        }
    }
}

// Relay and buffering do not depend on the server's own success: the other player gets the call
// although the server has no asset for the GUID.
TEST_F(NetworkInstantiateTest, AnUnknownGUIDFailsHereButIsStillRelayedAndBuffered)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    const NetworkGUID unknown{{9, 9, 9, 9}};
    // The ids are the sender's own, so the call passes the ownership check and fails at the asset
    // lookup.
    one->Call("__RPCNetworkInstantiate", InstantiateData(unknown, 255, IdsOf(one->playerIndex, 2)), nullptr);
    ASSERT_TRUE(PumpUntilText("Network.Instantiate on the receiving client failed because the asset couldn't be "
                              "found in the project"));
    ASSERT_TRUE(PumpUntil([&] { return !two->calls.empty(); }));
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 1u);
}

// Calls the notification directly, with no player or clone, on an object whose behaviour was added
// with a null script. The report appears at level 0 and is held back at -1.
TEST_F(NetworkInstantiateTest, AMissingScriptIsReportedAtTheErrorLevel)
{
    NetworkView* view = nullptr;
    GameObject* holder = MakeViewObject("Hollow", NetworkViewID::MakeSceneID(60), view);
    ASSERT_NE(AddComponentToGameObject(*holder, MovraBehaviour::kClassId, nullptr, nullptr), nullptr);
    const std::string text = "Network instantiated object, Hollow, has a missing script component attached";
    for (int level : {-1, 0})
    {
        SCOPED_TRACE(level);
        m_Server->SetDebugLevel(level);
        // Text left by the previous pass would otherwise count for this one.
        TestConsoleText().clear();
        m_Server->SendOnNetworkInstantiate(*GetTransformOf(holder), 0.0, netkit::SystemAddress());
        EXPECT_EQ(TestConsoleText().find(text) != std::string::npos, level >= 0) << TestConsoleText();
    }
}

// The first player sends ids from the second player's batch. The call is dropped before anything
// is cloned, relayed or buffered.
TEST_F(NetworkInstantiateTest, IdsOfSomeoneElsesBatchAreRefused)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    one->Call("__RPCNetworkInstantiate", InstantiateData(kCrateGUID, 255, IdsOf(two->playerIndex, 2)), nullptr);
    ASSERT_TRUE(PumpUntilText("names view ids that are not its own; it was ignored"));
    // Goes on pumping after the refusal, so that a relay would have time to arrive; without this
    // the empty list would prove little.
    PumpFor(60);
    EXPECT_TRUE(two->calls.empty());
    EXPECT_TRUE(m_Server->GetRPCBuffer().empty());
    EXPECT_TRUE(Instantiated().empty());
}

// A destroy is checked against the owner of the view id, so the other player's request leaves the
// clone alone. The owner's request for an id without a view logs an error but is relayed all the
// same.
TEST_F(NetworkInstantiateTest, DestroyingObeysOnlyTheOwner)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    const std::vector<NetworkViewID> ids = IdsOf(one->playerIndex, 2);
    one->Call("__RPCNetworkInstantiate", InstantiateData(kCrateGUID, 255, ids), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->FindNetworkView(ids[0]) != nullptr; }));
    GameObject* clone = m_Server->FindNetworkView(ids[0])->GetGameObject();
    // Kept so that the check after the refused call does not need a pointer that a destroy would
    // leave dangling.
    const int32_t cloneID = clone->GetInstanceID();
    m_Objects.push_back(cloneID);
    ASSERT_TRUE(PumpUntil([&] { return !two->calls.empty(); }));
    // Drops the relayed instantiate, so that the next call to arrive is a destroy.
    two->calls.clear();

    netkit::BitStream destroy;
    ids[0].Write(destroy);
    // Not the owner: refused, nothing relayed.
    two->Call("__RPCNetworkDestroy", destroy, nullptr);
    ASSERT_TRUE(PumpUntilText("who does not own it, was ignored"));
    EXPECT_NE(FindObjectByInstanceId(cloneID), nullptr);

    // An unknown view of its own: the error, and still relayed.
    TestConsoleText().clear();
    netkit::BitStream unknown;
    // The clone took the first two ids of the batch. The third passes the ownership check but
    // belongs to no view.
    IdsOf(one->playerIndex, 3)[2].Write(unknown);
    one->Call("__RPCNetworkDestroy", unknown, nullptr);
    ASSERT_TRUE(PumpUntilText("Couldn't perform remote Network.Destroy because the network view"));
    ASSERT_TRUE(PumpUntil([&] { return !two->calls.empty(); }));
    EXPECT_EQ(two->calls.back().name, "__RPCNetworkDestroy");
    // The one entry is the earlier instantiate.
    EXPECT_TRUE(m_Server->GetRPCBuffer().size() == 1u) << "destroys are not buffered";
}

// Writes the manager to memory with two GUID pairs, patches the bytes so that both have the same
// GUID, and loads them back. The duplicates collapse into one pair, which keeps the first prefab.
TEST_F(NetworkInstantiateTest, SettingsTravelAndARepeatedGUIDKeepsItsFirstPair)
{
    NetworkManager* settings = m_Server;
    // The level and rate differ from the 0 and 15 set before reading, so finding 1 and 30 again
    // shows that they came from the bytes.
    settings->SetDebugLevel(1);
    settings->SetSendRate(30);
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    m_Objects.push_back(other->GetInstanceID());
    const NetworkGUID second{{0xabcdef01u, 0xabcdef02u, 0xabcdef03u, 0xabcdef04u}};
    settings->GetAssetToPrefab().emplace(second, PPtr<GameObject>(other));
    MemoryStreamBytes bytes;
    WriteObjectToMemory(*settings, bytes, 0);

    // The second pair's GUID made equal to the first's.
    const uint8_t* secondBytes = reinterpret_cast<const uint8_t*>(second.data);
    // Finds the GUID by its 16 raw bytes, which works because its words are stored together and in
    // memory order. A miss gives end(), which must not be dereferenced below.
    auto at = std::search(bytes.begin(), bytes.end(), secondBytes, secondBytes + 16);
    ASSERT_NE(at, bytes.end());
    // Sixteen bytes replace sixteen, so nothing after them moves and the data stays readable.
    std::memcpy(&*at, kCrateGUID.data, 16);
    // Emptied so that a pair found after loading cannot be a leftover.
    settings->GetAssetToPrefab().clear();
    settings->SetDebugLevel(0);
    settings->SetSendRate(15);
    ReadObjectFromMemory(*settings, bytes, 0);
    settings->OnAfterLoad(0);
    EXPECT_EQ(settings->GetDebugLevel(), 1);
    EXPECT_EQ(settings->GetSendRate(), 30);
    ASSERT_EQ(settings->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(settings->GetAssetToPrefab().begin()->second.GetInstanceID(), m_Prefab->GetInstanceID());
    ASSERT_EQ(settings->GetPrefabIndex().count(m_Prefab->GetInstanceID()), 1u);
}
