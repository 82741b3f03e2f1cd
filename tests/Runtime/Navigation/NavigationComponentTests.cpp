/*
 * Runs the navigation components on real game objects against the shared NavMeshManager, and
 * checks their serialized form. An environment registers the classes once; the fixture then gives
 * each test a fresh layers manager, a captured console and a fixed time step. LoadScene turns a
 * text description into a tile set and passes it through the settings to the manager, Make adds
 * game objects with components, and Frames advances the simulation. Tests that need a mesh call
 * LoadScene before Make, so that an agent finds a crowd to join when it is added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Navigation/TileSetBuilder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Google Test runs SetUp once before the first test and deletes the object itself, so the pointer
// handed to it must come from new.
class NavigationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            NavigationModule::RegisterClasses();
        });
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new NavigationEnvironment);

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A bad text
// therefore marks the test as failed but still returns the set as it stands.
std::vector<uint8_t> BuildSet(const char* text)
{
    nmBuildDesc desc;
    std::string error;
    std::vector<uint8_t> set;
    EXPECT_TRUE(nmParseBuildDesc(text, desc, error)) << error;
    EXPECT_TRUE(nmBuildTileSet(desc, set, error)) << error;
    return set;
}

// A 30 x 30 floor in tiles of 10, which makes 3 x 3 tiles; the middle one spans 10 to 20 on both x
// and z.
const char* kArena = "tile 10 10\nagent 2 0.5 0.4\npoly 0  0 0 0  30 0 0  30 0 30  0 0 30\n";

// Serializes an object into plain bytes, so a test can check the exact size or feed them to Read.
// The copy is taken after Finish, when the record is complete.
template <class T>
std::vector<uint8_t> Write(T* object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    object->VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Fills an existing object from bytes made by Write. The reader is given the range from 0 to the
// full size, and the local copy of the bytes outlives the read.
template <class T>
void Read(T* object, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    object->VirtualRead(read);
}

// Owns everything a test makes through LoadScene, Make and MakeShown and destroys it in TearDown.
// Objects a test produces by hand are the test's own to destroy.
class NavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text left by an earlier test would otherwise satisfy or break the searches in this one.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // A fixed step makes the walks repeatable whatever the speed of the machine: 30 updates
        // are one simulated second.
        SetNavigationDeltaTimeOverride(1.0f / 30.0f);
        layers = static_cast<NavMeshLayers*>(ProduceObject(NavMeshLayers::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kNavMeshLayers, layers);
    }
    void TearDown() override
    {
        // Game objects go first, while the mesh, settings and layers their components work with
        // still exist. The shown meshes follow once no filter uses them, then the settings before
        // the asset they point at, and the layers last.
        for (GameObject* go : made)
            DestroyObjectImmediately(go, true);
        made.clear();
        for (Mesh* mesh : meshes)
            DestroyObjectNoChecks(mesh);
        meshes.clear();
        // Tests that never call LoadScene leave settings and asset null.
        if (settings != nullptr)
        {
            // Out of the table before it is destroyed, so the manager table holds no dangling
            // pointer; the layers below follow the same order.
            SetManagerInTable(kNavMeshSettings, nullptr);
            DestroyObjectNoChecks(settings);
        }
        if (asset != nullptr)
            DestroyObjectNoChecks(asset);
        SetManagerInTable(kNavMeshLayers, nullptr);
        DestroyObjectNoChecks(layers);
        SetNavigationDeltaTimeOverride(-1.0f);
        SetConsoleOutputHook(nullptr);
    }

    // Call it at most once a test: a second call would overwrite the asset and settings pointers,
    // and TearDown destroys only what they hold last.
    void LoadScene(const char* text)
    {
        asset = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
        asset->SetMeshData(BuildSet(text));
        settings = static_cast<NavMeshSettings*>(ProduceObject(NavMeshSettings::kClassId, 0, 40, kCreateObjectDefault));
        settings->SetNavMeshAsset(asset);
        SetManagerInTable(kNavMeshSettings, settings);
        // Called by hand in place of a level load. This makes the runtime mesh from the asset and
        // gives it to the manager, so the asset and its data must be set before.
        settings->OnAfterLoad(0);
    }

    // Makes a game object with a Transform and, unless component is null, one component named by
    // class.
    GameObject* Make(const char* name, const Vector3f& position, const char* component)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        // Recorded before anything can fail, so TearDown destroys the object in every case.
        made.push_back(go);
        // The position comes before the component because an agent tries to join the crowd where
        // it stands when it is added. Placed later, it would first be tried at the origin.
        GetTransformOf(go)->SetPosition(position);
        if (component != nullptr)
        {
            std::string error;
            EXPECT_NE(AddComponentByClassName(*go, component, &error), nullptr) << error;
        }
        return go;
    }

    // Returns the first component that is a T or derives from it, or null when there is none.
    template <class T>
    T* Get(GameObject* go)
    {
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (T* c = dynamic_cast<T*>(go->GetComponentAtIndex(i)))
                return c;
        }
        return nullptr;
    }

    // A game object whose mesh filter shows a mesh with the given local bounds.
    GameObject* MakeShown(const char* name, const Vector3f& position, const Vector3f& center, const Vector3f& extent)
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        meshes.push_back(mesh);
        // Two opposite corners are enough to span the bounds. Centre (0.2, 1, 0) with extent (0.3,
        // 1.5, 0.6) gives (-0.1, -0.5, -0.6) and (0.5, 2.5, 0.6).
        const Vector3f corners[] = {center - extent, center + extent};
        mesh->SetVertices(corners, 2);
        mesh->RecalculateBounds();
        GameObject* go = CreateGameObject(name, "MeshFilter", nullptr);
        made.push_back(go);
        static_cast<MeshFilter*>(go->FindComponentExact(MeshFilter::kClassId))->SetMesh(mesh);
        GetTransformOf(go)->SetPosition(position);
        return go;
    }

    // Advances the simulation by n steps of 1/30 second. Carving and link building wait for such
    // an update as well.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            GetNavMeshManager().Update();
    }

    NavMeshLayers* layers = nullptr;
    NavMesh* asset = nullptr;
    NavMeshSettings* settings = nullptr;
    std::vector<GameObject*> made;
    std::vector<Mesh*> meshes;
};
}

TEST_F(NavigationTest, ModuleRegistersTheSixClasses)
{
    // The two arrays run in parallel and are not sorted by number: 191 stands fifth and belongs to
    // OffMeshLink.
    const int ids[] = {126, 194, 195, 196, 191, 208};
    const char* names[] = {"NavMeshLayers", "NavMesh", "NavMeshAgent", "NavMeshSettings", "OffMeshLink",
                           "NavMeshObstacle"};
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(FindClassRecord(ids[i]), nullptr);
        EXPECT_STREQ(ClassIdToName(ids[i]), names[i]);
        Object* object = ProduceObject(ids[i], 0, 40, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassIdOfInstance(), ids[i]);
        DestroyObjectNoChecks(object);
    }
    ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
}

// From (2, 2) to (25, 27) is about 34 units, and 400 frames are 13.3 seconds, so the agent has to
// average about 2.5 units a second. The yaw is measured from +z towards +x, which is why x comes
// first in atan2.
TEST_F(NavigationTest, AnAgentWalksToItsDestination)
{
    LoadScene(kArena);
    ASSERT_NE(GetNavMeshManager().GetNavMeshQuery(), nullptr);
    GameObject* go = Make("Walker", Vector3f(2, 0, 2), "NavMeshAgent");
    NavMeshAgent* agent = Get<NavMeshAgent>(go);
    ASSERT_NE(agent, nullptr);
    ASSERT_TRUE(agent->IsInCrowd());
    agent->m_StoppingDistance = 0.5f;
    EXPECT_TRUE(agent->SetDestination(Vector3f(25, 0, 27)));
    Frames(400);
    const Vector3f p = GetTransformOf(go)->GetPosition();
    // Only x and z count, and 0.6 leaves a margin of 0.1 over the stopping distance set above.
    EXPECT_LT(std::hypot(p.x - 25, p.z - 27), 0.6f);
    EXPECT_TRUE(agent->IsWithinStoppingDistance() || agent->GetRemainingDistance() < 0.6f);
    // Facing the way it walked: north-east.
    EXPECT_NEAR(agent->GetYaw(), std::atan2(23.0f, 25.0f), 0.2f);
}

// The floor ends at 30, so an agent at 200 has no mesh near it. The component is still made; it
// just never joins the crowd, and calls that need the crowd fail with a message.
TEST_F(NavigationTest, AgentsOutsideTheMeshWarnAndStayOut)
{
    LoadScene(kArena);
    GameObject* go = Make("Far", Vector3f(200, 0, 200), "NavMeshAgent");
    NavMeshAgent* agent = Get<NavMeshAgent>(go);
    EXPECT_FALSE(agent->IsInCrowd());
    EXPECT_NE(TestConsoleText().find("Failed to create agent because it is not close enough to the NavMesh"), std::string::npos);
    EXPECT_FALSE(agent->SetDestination(Vector3f(1, 0, 1)));
    EXPECT_NE(TestConsoleText().find("\"SetDestination\" can only be called on an active agent"), std::string::npos);
    // Infinity rather than 0, so an agent without a path cannot be mistaken for one that has
    // arrived.
    EXPECT_TRUE(std::isinf(agent->GetRemainingDistance()));
}

TEST_F(NavigationTest, AgentParametersAreClampedAndScaled)
{
    LoadScene(kArena);
    GameObject* go = Make("Scaled", Vector3f(5, 0, 5), "NavMeshAgent");
    // The radius takes the larger size of the x and z scales, sign dropped: the larger of 2 and 4
    // gives 0.5 * 4 = 2. The height takes the y scale: 2 * 3 = 6.
    GetTransformOf(go)->SetLocalScale(Vector3f(2, 3, -4));
    NavMeshAgent* agent = Get<NavMeshAgent>(go);
    agent->avoidancePriority = 120;
    agent->UpdateCrowdParams();
    // The clamp is written back into the field itself, not only into the crowd's copy.
    EXPECT_EQ(agent->avoidancePriority, 99);
    nmMemberParams p = agent->FillCrowdParams();
    // The crowd counts priority the other way round, as 99 minus the field: 120 is clamped to 99
    // and gives 0, while -5 is clamped to 0 and gives 99.
    EXPECT_EQ(p.priority, 0);
    EXPECT_FLOAT_EQ(p.radius, 0.5f * 4);
    EXPECT_FLOAT_EQ(p.height, 2.0f * 3);
    agent->avoidancePriority = -5;
    agent->UpdateCrowdParams();
    EXPECT_EQ(agent->FillCrowdParams().priority, 99);
}

TEST_F(NavigationTest, AnAgentMissingFromItsGameObjectIsAttachedBeforeTheClamps)
{
    GameObject* go = Make("Owner", Vector3f(5, 0, 5), nullptr);
    auto* agent = static_cast<NavMeshAgent*>(ProduceObject(NavMeshAgent::kClassId, 0, 40, kCreateObjectDefault));
    // Sets only the agent's side of the bond. The game object's component list does not hold the
    // agent yet, which is the state CheckConsistency has to repair.
    agent->SetGameObjectInternal(go);
    agent->avoidancePriority = 120;
    agent->CheckConsistency();
    // The second call must find nothing left to repair; the search below counts on the message
    // appearing once.
    agent->CheckConsistency();
    // Index 0 is the Transform, so the attached agent comes next.
    EXPECT_EQ(go->GetComponentIndex(agent), 1);
    EXPECT_EQ(agent->avoidancePriority, 99);
    const std::string& out = TestConsoleText();
    const std::string repair = "CheckConsistency: GameObject does not reference component NavMeshAgent. Fixing.";
    ASSERT_NE(out.find(repair), std::string::npos) << out;
    // Searches again from one character past the first hit, so any second copy of the message
    // would be found.
    EXPECT_EQ(out.find(repair, out.find(repair) + 1), std::string::npos) << out;
    // The order in the console shows the order of the work: the agent is attached first, and its
    // priority is clamped after that.
    EXPECT_LT(out.find(repair), out.find("avoidancePriority")) << out;
}

TEST_F(NavigationTest, MovedAgentsFollowTheirTransformButNotTheirOwnMoves)
{
    LoadScene(kArena);
    GameObject* go = Make("Mover", Vector3f(5, 0, 5), "NavMeshAgent");
    NavMeshAgent* agent = Get<NavMeshAgent>(go);
    ASSERT_TRUE(agent->IsInCrowd());
    GetTransformOf(go)->SetPosition(Vector3f(12, 0, 14));
    // No frame runs between the move and this look, so the crowd position must follow the
    // Transform at once and not at the next update.
    const nmCrowdMember* m = GetNavMeshManager().GetCrowd()->member(agent->GetCrowdMember());
    EXPECT_NEAR(m->position[0], 12, 0.01f);
    EXPECT_NEAR(m->position[2], 14, 0.01f);
}

TEST_F(NavigationTest, RemovingTheFirstOfThreeAgentsMovesTheLastIntoItsPlace)
{
    LoadScene(kArena);
    NavMeshAgent* a = Get<NavMeshAgent>(Make("A", Vector3f(2, 0, 2), "NavMeshAgent"));
    Get<NavMeshAgent>(Make("B", Vector3f(4, 0, 2), "NavMeshAgent"));
    NavMeshAgent* c = Get<NavMeshAgent>(Make("C", Vector3f(6, 0, 2), "NavMeshAgent"));
    // A, B and C hold places 0, 1 and 2. Removing A moves C from 2 to 0 and leaves B at 1, so C's
    // own stored index has to be rewritten along with the list.
    a->SetEnabled(false);
    // -1 marks an agent the manager no longer lists.
    EXPECT_EQ(a->ManagerIndex(), -1);
    EXPECT_EQ(c->ManagerIndex(), 0);
    EXPECT_EQ(GetNavMeshManager().GetAgents()[0], c);
}

// An obstacle is either something the crowd steers around or a hole cut in the mesh, never both at
// once. The test switches it from the first to the second and then takes it away.
TEST_F(NavigationTest, ObstaclesAreAvoidedOrCarved)
{
    LoadScene(kArena);
    GameObject* blocker = Make("Blocker", Vector3f(15, 0, 15), "NavMeshObstacle");
    NavMeshObstacle* obstacle = Get<NavMeshObstacle>(blocker);
    ASSERT_NE(obstacle, nullptr);
    EXPECT_GE(obstacle->GetCrowdObstacle(), 0);
    const nmNavMesh* mesh = asset->GetRuntimeMesh();
    const int tileIndex = 4; // the middle tile of 3 x 3
    const nmMeshTile* middle = mesh->tileByIndex(tileIndex);
    // One polygon is the uncarved state; the later checks compare against it.
    ASSERT_EQ(middle->header->polyCount, 1);
    obstacle->SetCarving(true);
    // Switching to carving gives up the crowd obstacle immediately, while the hole itself is cut
    // only in the next update.
    EXPECT_EQ(obstacle->GetCrowdObstacle(), -1);
    Frames(1);
    EXPECT_GT(mesh->tileByIndex(tileIndex)->header->polyCount, 1);
    // An agent on the far side still reaches the other side around the hole.
    GameObject* go = Make("Walker", Vector3f(15, 0, 2), "NavMeshAgent");
    NavMeshAgent* agent = Get<NavMeshAgent>(go);
    // The straight way from z = 2 to z = 28 at x = 15 runs through the blocker at (15, 15), so
    // arriving proves that the path goes round the hole.
    ASSERT_TRUE(agent->SetDestination(Vector3f(15, 0, 28)));
    Frames(500);
    const Vector3f p = GetTransformOf(go)->GetPosition();
    EXPECT_LT(std::hypot(p.x - 15, p.z - 28), 0.3f);
    // Disabling the obstacle restores the tile.
    obstacle->SetEnabled(false);
    // Restoring, like carving, is done by the update and not by SetEnabled.
    Frames(1);
    EXPECT_EQ(mesh->tileByIndex(tileIndex)->header->polyCount, 1);
}

TEST_F(NavigationTest, ATileWhoseRestoreFailsStillCountsAsChanged)
{
    LoadScene(kArena);
    const nmNavMesh* mesh = asset->GetRuntimeMesh();
    const int tileIndex = 4; // the middle tile of 3 x 3
    ASSERT_NE(mesh->tileByIndex(tileIndex)->header, nullptr);
    // Stored bytes that no longer read as a tile set: the restore empties the slot and fails.
    std::vector<uint8_t> damaged = asset->GetMeshData();
    // Flipping the first byte spoils the stored set's header. The runtime mesh was made earlier
    // and stays as it is; only a restore that reads the stored bytes meets the damage.
    damaged[0] ^= 0xFF;
    asset->SetMeshData(damaged);
    NavMeshObstacle* obstacle = Get<NavMeshObstacle>(Make("Blocker", Vector3f(15, 0, 15), "NavMeshObstacle"));
    obstacle->SetCarving(true);
    NavMeshCarving* carving = GetNavMeshManager().GetCarving();
    ASSERT_NE(carving, nullptr);
    // Update is called directly because its result matters here. The slot went from a tile to
    // empty, and that counts as a change although the restore failed.
    EXPECT_TRUE(carving->Update());
    EXPECT_EQ(mesh->tileByIndex(tileIndex)->header, nullptr);
    // The failed tile is not tried again, so a second update with nothing new reports no change.
    EXPECT_FALSE(carving->Update());
}

// Guards against walking the slots by the number of loaded tiles. With slot 0 empty there are 8
// tiles in 9 slots, and a loop up to 8 would stop before slot 8.
TEST_F(NavigationTest, TheLastSlotIsCarvedAfterAnEarlierSlotWasEmptied)
{
    LoadScene(kArena);
    nmNavMesh* mesh = asset->GetRuntimeMesh();
    ASSERT_EQ(mesh->maxTiles(), 9);
    const int last = mesh->maxTiles() - 1;
    const nmTileHeader* header = mesh->tileByIndex(last)->header;
    ASSERT_NE(header, nullptr);
    // Taken from the tile's own bounds, so the obstacle lies inside the last slot's tile however
    // the slots are ordered.
    const Vector3f centre((header->bmin[0] + header->bmax[0]) / 2, 0, (header->bmin[2] + header->bmax[2]) / 2);
    // An empty slot below the last one leaves fewer loaded tiles than slots.
    ASSERT_FALSE(nmStatusFailed(mesh->unloadTile(mesh->tileHandle(mesh->tileByIndex(0)), nullptr, nullptr)));
    ASSERT_EQ(mesh->tileCount(), 8u);
    Get<NavMeshObstacle>(Make("Blocker", centre, "NavMeshObstacle"))->SetCarving(true);
    ASSERT_NE(GetNavMeshManager().GetCarving(), nullptr);
    EXPECT_TRUE(GetNavMeshManager().GetCarving()->Update());
    EXPECT_GT(mesh->tileByIndex(last)->header->polyCount, 1);
}

// Covers the layer costs and then four loads through the settings: a good set, the same one again,
// an empty one and a truncated one.
TEST_F(NavigationTest, LayersAndSettingsLoad)
{
    EXPECT_FLOAT_EQ(layers->GetLayerCost(2), 2.0f);
    EXPECT_FLOAT_EQ(layers->GetLayerCost(31), 1.0f);
    // Layers run from 0 to 31. An index past the end costs 0 and leaves a message.
    EXPECT_FLOAT_EQ(layers->GetLayerCost(32), 0.0f);
    EXPECT_NE(TestConsoleText().find("Index out of bounds"), std::string::npos);
    LoadScene(kArena);
    const nmNavMesh* first = asset->GetRuntimeMesh();
    ASSERT_NE(first, nullptr);
    settings->OnAfterLoad(0);
    // After a repeated load the manager must hold the mesh the asset has now, not one from the
    // load before.
    EXPECT_EQ(GetNavMeshManager().GetNavMesh(), asset->GetRuntimeMesh());
    // A set without tiles gives no crowd and no message.
    TestConsoleText().clear();
    asset->SetMeshData(std::vector<uint8_t>());
    settings->OnAfterLoad(0);
    // Empty data also drops the query of the scene loaded before; an old one left behind would
    // still answer for a mesh that is gone.
    EXPECT_EQ(GetNavMeshManager().GetNavMeshQuery(), nullptr);
    // A damaged set is refused with one error.
    std::vector<uint8_t> bad = BuildSet(kArena);
    // Cut to half its length, the set no longer holds all the bytes its entries call for.
    bad.resize(bad.size() / 2);
    asset->SetMeshData(bad);
    settings->OnAfterLoad(0);
    EXPECT_NE(TestConsoleText().find("Creating NavMesh failed"), std::string::npos);
    EXPECT_EQ(GetNavMeshManager().GetNavMeshQuery(), nullptr);
}

TEST_F(NavigationTest, RuntimeOffMeshLinksConnectTheirTransforms)
{
    // Two floors with a gap from x = 10 to x = 20, so the link from 9 to 21 is the only way
    // across.
    LoadScene("tile 100 100\nagent 2 0.5 0.4\npoly 0 0 0 0 10 0 0 10 0 10 0 0 10\npoly 0 20 0 0 30 0 0 30 0 10 20 0 10\n");
    GameObject* a = Make("LinkStart", Vector3f(9, 0, 5), nullptr);
    GameObject* b = Make("LinkEnd", Vector3f(21, 0, 5), nullptr);
    GameObject* go = Make("Link", Vector3f(15, 0, 5), nullptr);
    // The object is inactive while the link is added and its fields are filled, so the link first
    // becomes active with both ends and its layer already set.
    go->Deactivate(0);
    std::string error;
    OffMeshLink* link = static_cast<OffMeshLink*>(AddComponentByClassName(*go, "OffMeshLink", &error));
    ASSERT_NE(link, nullptr);
    link->m_Start = PPtr<Transform>(GetTransformOf(a));
    link->m_End = PPtr<Transform>(GetTransformOf(b));
    link->m_NavMeshLayer = 2;
    go->Activate();
    Frames(1);
    // The connection is made in the update after activation; 0 means there is none.
    ASSERT_NE(link->GetConnection(), 0u);
    GameObject* walker = Make("Walker", Vector3f(2, 0, 5), "NavMeshAgent");
    NavMeshAgent* agent = Get<NavMeshAgent>(walker);
    ASSERT_TRUE(agent->SetDestination(Vector3f(28, 0, 5)));
    bool crossed = false;
    // Steps one frame at a time because the agent is on the link only while it crosses. A look
    // after all 500 frames would miss it.
    for (int i = 0; i < 500; ++i)
    {
        Frames(1);
        crossed = crossed || agent->IsOnOffMeshLink();
    }
    EXPECT_TRUE(crossed);
    EXPECT_NEAR(GetTransformOf(walker)->GetPosition().x, 28, 0.3f);
    // Layer 1 makes no connection.
    link->m_NavMeshLayer = 1;
    // The layer was written straight into the field, so the link has to be told to build its
    // connection anew.
    link->MarkForRebuild();
    Frames(1);
    EXPECT_EQ(link->GetConnection(), 0u);
}

// Sizes come from the local bounds as centre plus extent on each axis. Here x reaches 0.2 + 0.3 =
// 0.5 and z reaches 0.6, so the radius is 0.6; y reaches 1 + 1.5 = 2.5, which is the base offset,
// and twice that is the height.
TEST_F(NavigationTest, ResetAndTheCarveBoxFitWhatDrawsTheObject)
{
    // Local bounds: centre (0.2, 1, 0), extent (0.3, 1.5, 0.6).
    GameObject* shown = MakeShown("Shown", Vector3f(4, 0, 4), Vector3f(0.2f, 1, 0), Vector3f(0.3f, 1.5f, 0.6f));
    std::string error;
    ASSERT_NE(AddComponentByClassName(*shown, "NavMeshAgent", &error), nullptr) << error;
    ASSERT_NE(AddComponentByClassName(*shown, "NavMeshObstacle", &error), nullptr) << error;
    NavMeshAgent* agent = Get<NavMeshAgent>(shown);
    NavMeshObstacle* obstacle = Get<NavMeshObstacle>(shown);
    agent->Reset();
    obstacle->Reset();
    EXPECT_FLOAT_EQ(agent->m_Radius, 0.6f) << "the larger of x and z reach";
    EXPECT_FLOAT_EQ(agent->m_Height, 5.0f);
    EXPECT_FLOAT_EQ(agent->m_BaseOffset, 2.5f);
    EXPECT_FLOAT_EQ(obstacle->m_Radius, 0.6f);
    EXPECT_FLOAT_EQ(obstacle->m_Height, 5.0f);
    float matrix[16];
    Vector3f extents;
    obstacle->GetCarveShape(matrix, extents);
    EXPECT_EQ(extents, Vector3f(0.3f, 1.5f, 0.6f)) << "the bounds' extent; their centre is not used";
    // Element 12 is the x of the translation. It is the object's own 4 and not 4.2, since the
    // centre of the bounds is left out.
    EXPECT_FLOAT_EQ(matrix[12], 4.0f);

    // Bounds below the pivot floor the agent's sizes.
    GameObject* sunk = MakeShown("Sunk", Vector3f(0, 0, 0), Vector3f(-5, -5, -5), Vector3f(1, 1, 1));
    ASSERT_NE(AddComponentByClassName(*sunk, "NavMeshAgent", &error), nullptr) << error;
    NavMeshAgent* low = Get<NavMeshAgent>(sunk);
    // Every axis reaches -5 + 1 = -4. The radius and height cannot be negative and stop at
    // 0.00001, while the base offset may be and keeps -4.
    low->Reset();
    EXPECT_FLOAT_EQ(low->m_Radius, 0.00001f);
    EXPECT_FLOAT_EQ(low->m_Height, 0.00001f);
    EXPECT_FLOAT_EQ(low->m_BaseOffset, -4.0f);

    GameObject* bare = Make("Bare", Vector3f(0, 0, 0), "NavMeshObstacle");
    ASSERT_NE(AddComponentByClassName(*bare, "NavMeshAgent", &error), nullptr) << error;
    NavMeshObstacle* plain = Get<NavMeshObstacle>(bare);
    Get<NavMeshAgent>(bare)->Reset();
    plain->m_Radius = 3;
    plain->m_Height = 7;
    plain->GetCarveShape(matrix, extents);
    // Without a mesh to measure, the extents are radius, height and radius, with the height taken
    // whole and not halved.
    EXPECT_EQ(extents, Vector3f(3, 7, 3));
    plain->Reset();
    EXPECT_FLOAT_EQ(plain->m_Radius, 0.5f);
    EXPECT_FLOAT_EQ(plain->m_Height, 2.0f);
    EXPECT_FLOAT_EQ(Get<NavMeshAgent>(bare)->m_Radius, 0.5f);
    EXPECT_FLOAT_EQ(Get<NavMeshAgent>(bare)->m_Height, 2.0f);
}

TEST_F(NavigationTest, AnObstaclePutsItsInterestInItsGameObjectsMaskAndHearsItsTransform)
{
    // Interest 32 is what the physics step asks of an owner before it reports the body's velocity.
    GameObject* walker = Make("Walker", Vector3f(2, 0, 2), "NavMeshAgent");
    // Read before the obstacle is added, so the bit found below can only come from that component.
    EXPECT_EQ(walker->GetSupportedMessages() & 32u, 0u) << "an agent asks for no such notice";
    GameObject* blocker = Make("Blocker", Vector3f(5, 0, 5), "NavMeshObstacle");
    EXPECT_NE(blocker->GetSupportedMessages() & 32u, 0u);
    std::string error;
    ASSERT_NE(AddComponentByClassName(*walker, "NavMeshObstacle", &error), nullptr) << error;
    EXPECT_NE(walker->GetSupportedMessages() & 32u, 0u) << "the mask is the OR over the components";

    NavMeshObstacle* obstacle = Get<NavMeshObstacle>(blocker);
    float matrix[16];
    Vector3f extents;
    // Taking the shape also settles any pending recarve, as the next line checks, so only the move
    // after it can raise the request again.
    obstacle->GetCarveShape(matrix, extents);
    ASSERT_FALSE(obstacle->NeedsRecarve());
    GetTransformOf(blocker)->SetPosition(Vector3f(9, 0, 5));
    EXPECT_TRUE(obstacle->NeedsRecarve()) << "the move reached the obstacle";
}

// The stream holds just a count and an offset for the heightmaps, and the records stay in the
// image. The array must point into the image's memory rather than hold copies.
TEST_F(NavigationTest, HeightmapsInAResourceImageAreUsedInPlace)
{
    // Two 16-byte records (position, terrain instance identifier) after 4 bytes of other data.
    struct ImageRecord
    {
        float x, y, z;
        int32_t terrain;
    };
    // The first record is filler. The image starts 12 bytes in, at that record's last 4 bytes, so
    // offset 4 in the image is exactly records[1].
    alignas(8) ImageRecord records[3] = {{0, 0, 0, 0}, {1, 2, 3, 77}, {-4, 5.5f, 6, 78}};
    ResourceImage image;
    image.data = reinterpret_cast<const uint8_t*>(records) + 12;
    image.size = 4 + 2 * 16;
    const int32_t stream[] = {0, 0, 2, 4}; // empty name, no mesh data, two records at offset 4
    MemoryStreamBytes bytes(reinterpret_cast<const uint8_t*>(stream), reinterpret_cast<const uint8_t*>(stream) + sizeof(stream));
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    // The image and the request for m_Heightmaps must both be in place before VirtualRead, because
    // the stream holds no records to read instead.
    read.GetReader().SetActiveResourceImage(&image);
    read.RequestResourceImageFor("m_Heightmaps");
    NavMesh* mesh = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
    mesh->VirtualRead(read);
    // All 16 bytes of the stream are used up, and none of them belong to a record.
    EXPECT_EQ(read.GetReader().GetPosition(), bytes.size());
    read.GetReader().End();

    const InPlaceArray<HeightmapData>& heightmaps = mesh->GetHeightmaps();
    ASSERT_EQ(heightmaps.size(), 2u);
    EXPECT_TRUE(heightmaps.IsReferred()) << "the records are not copied";
    EXPECT_EQ(static_cast<const void*>(heightmaps.data()), static_cast<const void*>(&records[1]));
    EXPECT_EQ(heightmaps[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(heightmaps[0].terrainData.GetInstanceID(), 77);
    EXPECT_EQ(heightmaps[1].position, Vector3f(-4, 5.5f, 6));
    EXPECT_EQ(heightmaps[1].terrainData.GetInstanceID(), 78);
    EXPECT_EQ(TestConsoleText(), "");
    // The mesh refers to the local records, so it is destroyed while they are still alive.
    DestroyObjectNoChecks(mesh);
}

// Each class is written, read into a fresh object and compared. The changed fields get values a
// new object does not have, so a match can only come from the stream, and the byte counts pin the
// layout.
TEST_F(NavigationTest, TheSixClassesRoundTripThroughSerialization)
{
    NavMesh* mesh = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
    // Five bytes that are no tile set will do, since the round trip only compares them. Being no
    // multiple of 4, they also show the padding: 5 bytes take up 8.
    mesh->SetMeshData({1, 2, 3, 4, 5});
    mesh->GetHeightmaps().push_back({Vector3f(1, 2, 3), PPtr<Object>(77)});
    NavMesh* mesh2 = static_cast<NavMesh*>(ProduceObject(NavMesh::kClassId, 0, 40, kCreateObjectDefault));
    const std::vector<uint8_t> meshBytes = Write(mesh);
    EXPECT_EQ(meshBytes.size(), 4u + 4u + 8u + 4u + 20u) << "name, 5 bytes aligned, count and one record";
    Read(mesh2, meshBytes);
    EXPECT_EQ(mesh2->GetMeshData(), mesh->GetMeshData());
    ASSERT_EQ(mesh2->GetHeightmaps().size(), 1u);
    EXPECT_EQ(mesh2->GetHeightmaps()[0].terrainData.GetInstanceID(), 77);
    EXPECT_FLOAT_EQ(mesh2->GetHeightmaps()[0].position.z, 3);
    DestroyObjectNoChecks(mesh);
    DestroyObjectNoChecks(mesh2);

    NavMeshAgent* agent = static_cast<NavMeshAgent*>(ProduceObject(NavMeshAgent::kClassId, 0, 40, kCreateObjectDefault));
    agent->m_Speed = 7;
    agent->m_AutoRepath = false;
    agent->m_WalkableMask = 5;
    NavMeshAgent* agent2 = static_cast<NavMeshAgent*>(ProduceObject(NavMeshAgent::kClassId, 0, 40, kCreateObjectDefault));
    const std::vector<uint8_t> agentBytes = Write(agent);
    // 12 bytes stand ahead of the agent's own 44, which makes 56 in all.
    EXPECT_EQ(agentBytes.size(), 12u + 6 * 4 + 4 + 4 * 4);
    Read(agent2, agentBytes);
    EXPECT_FLOAT_EQ(agent2->m_Speed, 7);
    EXPECT_FALSE(agent2->m_AutoRepath);
    EXPECT_EQ(agent2->m_WalkableMask, 5u);
    DestroyObjectNoChecks(agent);
    DestroyObjectNoChecks(agent2);

    NavMeshObstacle* ob = static_cast<NavMeshObstacle*>(ProduceObject(NavMeshObstacle::kClassId, 0, 40, kCreateObjectDefault));
    ob->m_Radius = 3;
    ob->m_Carve = true;
    NavMeshObstacle* ob2 = static_cast<NavMeshObstacle*>(ProduceObject(NavMeshObstacle::kClassId, 0, 40, kCreateObjectDefault));
    const std::vector<uint8_t> obBytes = Write(ob);
    // 25 bytes, no multiple of 4, so nothing is padded after the last one.
    EXPECT_EQ(obBytes.size(), 12u + 12 + 1);
    Read(ob2, obBytes);
    EXPECT_FLOAT_EQ(ob2->m_Radius, 3);
    EXPECT_TRUE(ob2->m_Carve);
    DestroyObjectNoChecks(ob);
    DestroyObjectNoChecks(ob2);

    OffMeshLink* link = static_cast<OffMeshLink*>(ProduceObject(OffMeshLink::kClassId, 0, 40, kCreateObjectDefault));
    link->m_DtPolyRef = 0x1234;
    link->m_CostOverride = 2.5f;
    link->m_Activated = false;
    OffMeshLink* link2 = static_cast<OffMeshLink*>(ProduceObject(OffMeshLink::kClassId, 0, 40, kCreateObjectDefault));
    TypeTreeNode linkTree;
    GenerateTypeTree(*link, linkTree, 0);
    EXPECT_EQ(linkTree.m_Version, 2);
    Read(link2, Write(link));
    EXPECT_EQ(link2->m_DtPolyRef, 0x1234u);
    EXPECT_FLOAT_EQ(link2->m_CostOverride, 2.5f);
    EXPECT_FALSE(link2->m_Activated);
    // Never set in this test, so it shows that a field left at its default also comes through.
    EXPECT_TRUE(link2->m_BiDirectional);
    DestroyObjectNoChecks(link);
    DestroyObjectNoChecks(link2);

    NavMeshLayers* l2 = static_cast<NavMeshLayers*>(ProduceObject(NavMeshLayers::kClassId, 0, 40, kCreateObjectDefault));
    // Changes the fixture's own layers manager, which TearDown throws away, so the next test
    // starts from the defaults again.
    layers->GetLayer(5).cost = 4.5f;
    layers->GetLayer(5).name = "Mud";
    Read(l2, Write(layers));
    EXPECT_FLOAT_EQ(l2->GetLayerCost(5), 4.5f);
    EXPECT_EQ(l2->GetLayer(5).name, "Mud");
    EXPECT_EQ(l2->GetLayer(1).name, "Not Walkable");
    DestroyObjectNoChecks(l2);

    NavMeshSettings* s = static_cast<NavMeshSettings*>(ProduceObject(NavMeshSettings::kClassId, 0, 40, kCreateObjectDefault));
    NavMeshSettings* s2 = static_cast<NavMeshSettings*>(ProduceObject(NavMeshSettings::kClassId, 0, 40, kCreateObjectDefault));
    const std::vector<uint8_t> settingsBytes = Write(s);
    EXPECT_EQ(settingsBytes.size(), 8u);
    Read(s2, settingsBytes);
    DestroyObjectNoChecks(s);
    DestroyObjectNoChecks(s2);
}

TEST_F(NavigationTest, HeightQueryOnlyWithAHeightMeshOrHeightmaps)
{
    LoadScene(kArena);
    // The arena's text has no heightmesh line, and its mesh has no heightmaps either.
    EXPECT_EQ(asset->GetHeightQuery(), nullptr);
    asset->SetMeshData(BuildSet("tile 10 10\nagent 2 0.5 0.4\nheightmesh\npoly 0 0 0 0 10 0 0 10 0 10 0 0 10\n"));
    // New data alone does not change the runtime mesh; it has to be made again.
    asset->CreateNavMesh();
    ASSERT_NE(asset->GetHeightQuery(), nullptr);
    // The 0.4 is the last number of the agent line, so the offset is 0.42 and a probe for y = 0.3
    // starts at 0.72.
    EXPECT_FLOAT_EQ(asset->GetHeightQuery()->GetOffset(), 0.4f * 1.05f);
    // The probe starts above the point; the mesh answers with its own height.
    const nmMeshTile* tile = asset->GetRuntimeMesh()->tileByIndex(0);
    // Starts at 5, far from the floor's 0, so the check below proves that the query wrote the
    // height.
    float h = 5;
    const float p[3] = {5, 0.3f, 5};
    EXPECT_EQ(asset->GetHeightQuery()->GetHeight(tile, &tile->polys[0], p, &h), NAV_SUCCESS);
    EXPECT_NEAR(h, 0, 1e-4f);
    const float outside[3] = {50, 0.3f, 50};
    EXPECT_EQ(asset->GetHeightQuery()->GetHeight(tile, &tile->polys[0], outside, &h), NAV_FAILURE);
    // A failed query still writes a height: the point's own y. The 0 from the query before must
    // not remain.
    EXPECT_FLOAT_EQ(h, 0.3f);
}

// The connection is stored in the tile set itself, and the component only adopts it through its
// handle. The test checks that the component passes on its identifier and cost and that
// m_Activated alone decides whether the connection can be used.
TEST_F(NavigationTest, BakedOffMeshLinksFollowTheirComponent)
{
    LoadScene("tile 100 100\nagent 2 0.5 0.4\npoly 0 0 0 0 10 0 0 10 0 10 0 0 10\npoly 0 20 0 0 30 0 0 30 0 10 20 0 10\n"
              "offmesh 9 0 5 21 0 5 1 1 2\n");
    nmNavMesh* mesh = asset->GetRuntimeMesh();
    const nmMeshTile* tile = mesh->tileByIndex(0);
    // A polygon handle is the tile's handle with the polygon's index in the low bits; offMeshBase
    // is the index of the tile's first off-mesh connection.
    const nmPolyHandle handle = mesh->tileHandle(tile) | static_cast<uint32_t>(tile->header->offMeshBase);
    GameObject* go = Make("Baked", Vector3f(15, 0, 5), nullptr);
    go->Deactivate(0);
    std::string error;
    OffMeshLink* link = static_cast<OffMeshLink*>(AddComponentByClassName(*go, "OffMeshLink", &error));
    ASSERT_NE(link, nullptr);
    link->m_DtPolyRef = handle;
    link->m_CostOverride = 3.0f;
    go->Activate();
    // Writes the component's instance identifier and its cost of 3 into the connection, as the
    // next checks read back from the mesh.
    link->OnAfterLoad(0);
    uint32_t user = 0;
    EXPECT_EQ(mesh->connectionUserId(handle, &user), NAV_SUCCESS);
    EXPECT_EQ(user, static_cast<uint32_t>(link->GetInstanceID()));
    EXPECT_FLOAT_EQ(mesh->connectionCost(handle), 3.0f);
    EXPECT_NE(tile->polys[tile->header->offMeshBase].flags, 0u);
    // Enabling and disabling leave the stored connection as m_Activated gives, never switched off.
    const uint32_t& flags = tile->polys[tile->header->offMeshBase].flags;
    link->SetEnabled(false);
    EXPECT_NE(flags, 0u);
    link->SetEnabled(true);
    EXPECT_NE(flags, 0u);
    // Writing the field changes nothing in the mesh yet; the flags follow at the next enable,
    // disable or load.
    link->m_Activated = false;
    link->SetEnabled(false);
    // The flags are read through a reference into the tile, so each check sees the current value.
    // 0 means the connection is off.
    EXPECT_EQ(flags, 0u);
    link->SetEnabled(true);
    EXPECT_EQ(flags, 0u);
    link->m_Activated = true;
    link->SetEnabled(false);
    EXPECT_NE(flags, 0u);
    // Loading a disabled component applies m_Activated as well.
    link->m_Activated = false;
    // The link is disabled at this point, since the last SetEnabled call passed false.
    link->OnAfterLoad(0);
    EXPECT_EQ(flags, 0u);
    link->m_Activated = true;
    link->OnAfterLoad(0);
    EXPECT_NE(flags, 0u);
}

TEST_F(NavigationTest, LayerTypeTreeMarksWhatCannotBeEdited)
{
    TypeTreeNode root;
    // Collects the tree under root from the fixture's layers object; the names looked up below are
    // the display names of the layers, not member names.
    TypeTreeBuildTransfer build(0, root, layers, sizeof(NavMeshLayers));
    layers->VirtualBuildTypeTree(build);
    struct Case
    {
        // Three built-in layers and the user layers 0 to 28 make up the 32 layers; the rows take
        // all the built-in ones and both ends of the user range.
        const char* field;
        uint32_t nameFlags;
        // Set only for built-in layer 1, whose cost is fixed along with its name; the other two
        // built-in layers leave the cost open.
        uint32_t costFlags;
    };
    const Case cases[] = {
        {"Built-in Layer 0", 0x10, 0},
        {"Built-in Layer 1", 0x10, 0x10},
        {"Built-in Layer 2", 0x10, 0},
        {"User Layer 0", 0, 0},
        {"User Layer 28", 0, 0},
    };
    for (const Case& c : cases)
    {
        const TypeTreeNode* base = root.m_Children.empty() ? &root : &root;
        const TypeTreeNode* layer = base->FindChildByPath(c.field);
        ASSERT_NE(layer, nullptr) << c.field;
        EXPECT_EQ(layer->m_Type, "NavMeshLayerData");
        const TypeTreeNode* name = layer->FindChildByPath("name");
        const TypeTreeNode* cost = layer->FindChildByPath("cost");
        const TypeTreeNode* edit = layer->FindChildByPath("editType");
        ASSERT_TRUE(name != nullptr && cost != nullptr && edit != nullptr) << c.field;
        // Only the bit 0x10 is compared, so other flags on the node do not matter here.
        EXPECT_EQ(name->m_MetaFlag & 0x10, c.nameFlags) << c.field;
        EXPECT_EQ(cost->m_MetaFlag & 0x10, c.costFlags) << c.field;
        // editType must carry both bits of 0x11 on each layer, the user layers included.
        EXPECT_EQ(edit->m_MetaFlag & 0x11, 0x11u) << c.field;
    }
}
