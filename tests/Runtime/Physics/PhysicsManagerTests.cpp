// The physics manager, physic materials and the colliders' kit shapes: stored forms against
// bytes written by a Python struct writer, settings kept as kit parameters, the layer matrix,
// scene set-up and reset, shape sizes from world scale, triggers, materials and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/ToolProcess.h"

namespace PhysicsManagerTests
{
// Runs the Python writer for one record and turns the first line of its output, a string of hex
// digits, into bytes: "0aff" gives 0x0a and 0xff. The loop stops at the newline or when fewer than
// two characters are left. A failing exit status is recorded with EXPECT, so the function still
// returns what it parsed.
std::vector<uint8_t> Golden(const char* record)
{
    const movra_test::ToolRun run =
        movra_test::RunTool("python3", std::string("tests/Runtime/Physics/fixtures/physics_golden.py ") + record);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k + 1 < run.output.size() && run.output[k] != '\n'; k += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(run.output.substr(k, 2), nullptr, 16)));
    return bytes;
}

// Serializes the object into memory with transfer flags 0, the same flags Read uses, so the two
// can be chained for round trips. Finish comes before the copy, so the returned vector is the
// completed stream.
std::vector<uint8_t> Write(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    object.VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Feeds the bytes to VirtualRead and nothing more. OnAfterLoad is not called here, so a test that
// depends on what follows a load has to call that step itself.
void Read(Object& object, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(read);
}

// Overwrites four bytes in place, in the machine's byte order. The caller must make sure that
// offset + 4 does not pass the end of the vector, which is never grown here.
void PutInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Shared set-up for the physics tests. Objects come from Make, NewObject or InstallManager, which
// note their instance ids, and TearDown destroys whatever still exists. The kit scene and SDK are
// reached through global getters and are not created here, so a test that changes their settings
// puts them back before it ends.
class PhysicsManagerTest : public ::testing::Test
{
protected:
    // Starts each test with an empty console text and routes engine output into it, so a test can
    // check for an expected message or for silence.
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // A fatal failure in SetUp makes gtest skip the test body, so the bodies may use the kit
        // scene without checking it first.
        ASSERT_NE(GetPhysicsKitScene(), nullptr);
    }
    void TearDown() override
    {
        // The slot is emptied before the objects go, so no lookup through the table can reach a
        // destroyed manager. A slot that holds another manager is left alone.
        if (GetManagerFromTable(kPhysicsManager) == m_Manager && m_Manager != nullptr)
            SetManagerInTable(kPhysicsManager, nullptr);
        // Ids are looked up again rather than pointers kept, so an object the test already
        // destroyed is simply not found. Game objects take the full destruction path; managers,
        // materials and loose components take the one without checks.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
        SetConsoleOutputHook(nullptr);
    }
    // Produces an object by class id, notes it for TearDown and gives it its default values. It
    // belongs to no game object and has not had OnAfterLoad, which a test calls itself where the
    // kit must see the values.
    template <class T>
    T* Make()
    {
        T* object = dynamic_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
        m_Made.push_back(object->GetInstanceID());
        object->SetDefaultValues();
        return object;
    }
    // A manager of the table's slot, as a loaded level has it.
    PhysicsManager* InstallManager()
    {
        m_Manager = Make<PhysicsManager>();
        // The slot is filled before OnAfterLoad, so anything that looks the manager up during that
        // call finds this one.
        SetManagerInTable(kPhysicsManager, m_Manager);
        m_Manager->OnAfterLoad(0);
        return m_Manager;
    }
    // The position is set while the object has only its Transform, so a collider added later is
    // built in the right place from the start. The NaN case depends on this order.
    GameObject* NewObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        TransformOf(*gameObject).SetPosition(position);
        return gameObject;
    }
    // Adds a component the way the engine does and expects no error text. The component is not
    // noted in m_Made because it goes away with its game object.
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    // The object must have a Transform, since the cast is dereferenced unchecked; NewObject
    // creates each one with it.
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *dynamic_cast<Transform*>(gameObject.GetTransform());
    }
    // Asks the kit for the bounds instead of computing them from the collider's fields, so a value
    // that never reached the shape shows up as a wrong size. The collider must have a shape.
    static physicskit::KitBounds KitBoundsOf(Collider& collider)
    {
        physicskit::KitBounds bounds;
        EXPECT_TRUE(GetPhysicsKitScene()->GetShapeWorldBounds(collider.GetShapeHandle(), bounds));
        return bounds;
    }
    // Stays null unless InstallManager runs. A manager from plain Make is not in the table, and
    // TearDown then leaves the slot untouched.
    PhysicsManager* m_Manager = nullptr;
    // Instance ids, in order of creation, of what TearDown has to destroy. Material instances
    // created by the engine are added by the test that asks for them.
    std::vector<int32_t> m_Made;
};
} // namespace PhysicsManagerTests

using PhysicsManagerTests::PhysicsManagerTest;

TEST_F(PhysicsManagerTest, StoredFormMatchesTheWriterAndKeepsSettingsInTheKit)
{
    PhysicsManager* manager = Make<PhysicsManager>();
    const std::vector<uint8_t> golden = PhysicsManagerTests::Golden("manager");
    // Golden reports a failed tool run without stopping the test, so this stops it before an empty
    // stream is read.
    ASSERT_FALSE(golden.empty());
    PhysicsManagerTests::Read(*manager, golden);
    physicskit::PhysicsKitSDK& sdk = *GetPhysicsSDK();
    // The kit keeps some settings in another form: a bounce threshold of 3 as -3, a sleep velocity
    // of 0.5 as 0.25 and a sleep angular velocity of 0.25 as 0.0625. Writing has to undo the
    // negation and the squares to arrive at the golden bytes again.
    EXPECT_FLOAT_EQ(sdk.GetParameter(PhysicsManager::kBounceThresholdNegated), -3.0f);
    EXPECT_FLOAT_EQ(sdk.GetParameter(PhysicsManager::kSleepVelocitySquared), 0.25f);
    EXPECT_FLOAT_EQ(sdk.GetParameter(PhysicsManager::kSleepAngularVelocitySquared), 0.0625f);
    EXPECT_FLOAT_EQ(sdk.GetParameter(PhysicsManager::kMaxAngularVelocity), 9.0f);
    EXPECT_FLOAT_EQ(sdk.GetParameter(PhysicsManager::kMinPenetrationForPenalty), 0.02f);
    EXPECT_EQ(manager->GetGravity(), Vector3f(0.0f, -4.5f, 1.0f));
    EXPECT_FALSE(manager->GetRaycastsHitTriggers());
    // Written back from the kit's values, byte for byte.
    EXPECT_EQ(PhysicsManagerTests::Write(*manager), golden);
    // The odd spelling below is deliberate: it is the former name registered for the field, and
    // correcting it would break the lookup.
    const std::set<std::string>* former = FindRenamedFieldFormerNames("PhysicsManager", "m_BounceThreshold");
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->count("m_BounceTreshold"), 1u);
}

// Patches single integers into a valid stored manager and reads it back, so everything else in the
// record stays well formed.
TEST_F(PhysicsManagerTest, SolverIterationsAreClampedAndShortMatricesPadded)
{
    PhysicsManager* manager = Make<PhysicsManager>();
    std::vector<uint8_t> bytes = PhysicsManagerTests::Golden("manager");
    // PutInt does not check its offset, so the record must be long enough for the bytes patched at
    // 40 to 43.
    ASSERT_GT(bytes.size(), 48u);
    // Gravity 12, material 8, five floats 20: the solver count is at 40.
    const struct
    {
        // The loaded count is held within 1 to 100: 0 and -7 become 1, 500 becomes 100, and both
        // limits are kept as they are.
        int32_t stored;
        int32_t loaded;
    } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {6, 6}, {100, 100}, {500, 100}};
    for (const auto& c : cases)
    {
        PhysicsManagerTests::PutInt(bytes, 40, c.stored);
        PhysicsManagerTests::Read(*manager, bytes);
        EXPECT_EQ(manager->GetSolverIterationCount(), c.loaded) << c.stored;
    }
    // A matrix of three words: the rest collide with everything.
    // The bool and its padding end at 48, where the word count is.
    std::vector<uint8_t> shortMatrix(bytes.begin(), bytes.begin() + 52);
    // The 52 bytes kept end with the word count itself, so the words pushed below follow directly.
    // They are appended low byte first, and each equals its own index, so finding 2 at index 2
    // also shows that their order was kept.
    PhysicsManagerTests::PutInt(shortMatrix, 48, 3);
    for (uint32_t word : {0x0u, 0x1u, 0x2u})
        for (int k = 0; k < 4; ++k)
            shortMatrix.push_back(static_cast<uint8_t>((word >> (8 * k)) & 0xFF));
    PhysicsManagerTests::Read(*manager, shortMatrix);
    // A size of 32 is required before indexing up to 31. Words 0 to 2 come from the data and words
    // 3 to 31 are filled with all bits set.
    ASSERT_EQ(manager->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[2], 0x2u);
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[3], 0xFFFFFFFFu);
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[31], 0xFFFFFFFFu);
}

TEST_F(PhysicsManagerTest, LayersCollideByTheUpperTriangleOfTheMatrix)
{
    PhysicsManager* manager = InstallManager();
    physicskit::PhysicsKitScene& scene = *GetPhysicsKitScene();
    EXPECT_TRUE(scene.GetGroupCollisionFlag(5, 9));
    // The layers are given high one first here and low one first further down; the kit's flag has
    // to answer the same for both orders each time.
    manager->SetLayerCollision(9, 5, false);
    EXPECT_FALSE(scene.GetGroupCollisionFlag(5, 9));
    EXPECT_FALSE(scene.GetGroupCollisionFlag(9, 5));
    manager->SetLayerCollision(5, 9, true);
    EXPECT_TRUE(scene.GetGroupCollisionFlag(9, 5));
    // Bit 9 of word 5 decides for layers 5 and 9; bit 5 of word 9 is never read.
    std::vector<uint8_t> bytes = PhysicsManagerTests::Write(*manager);
    // The 32 words are the last 128 bytes of the record, so their start is found from the end.
    // Word 5 is then at words + 20.
    const size_t words = bytes.size() - 32 * 4;
    struct Case
    {
        int word, bit;
        bool collide;
    } const cases[] = {{5, 9, false}, {9, 5, true}};
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy in which every other bit is as written. Clearing bit
        // 9 of word 5 stores 0xFFFFFDFF there and parts the layers; clearing bit 5 of word 9
        // changes nothing.
        std::vector<uint8_t> one = bytes;
        PhysicsManagerTests::PutInt(one, words + 4 * c.word, static_cast<int32_t>(~(1u << c.bit)));
        PhysicsManagerTests::Read(*manager, one);
        // The Read helper stops after VirtualRead, so the matrix is handed to the kit by an
        // explicit call before the flags are checked.
        manager->ApplyLayerCollisionMatrix();
        EXPECT_EQ(scene.GetGroupCollisionFlag(5, 9), c.collide) << c.word;
        EXPECT_EQ(scene.GetGroupCollisionFlag(9, 5), c.collide) << c.word;
        // The neighbouring bit 8 of word 5 is still set, so only the intended pair may be
        // affected.
        EXPECT_TRUE(scene.GetGroupCollisionFlag(5, 8));
    }
    // The kit scene is not owned by the fixture, so the unpatched matrix is applied again to leave
    // layers 5 and 9 colliding.
    PhysicsManagerTests::Read(*manager, bytes);
    manager->ApplyLayerCollisionMatrix();
    EXPECT_TRUE(scene.GetGroupCollisionFlag(5, 9));
}

TEST_F(PhysicsManagerTest, ScenesPairFlagsGravityAndTheEmptySceneReset)
{
    // A fresh scene, before any manager applies its matrix: group 3 does not meet itself.
    ASSERT_EQ(GetPhysicsKitScene()->GetShapeCount(), 0);
    PhysicsManager::ResetEmptyScene();
    // Fetched after the reset, because a pointer taken earlier could belong to the scene that was
    // replaced.
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    ASSERT_NE(GetHoldingScene(), nullptr);
    EXPECT_EQ(scene->GetActorGroupPairFlags(0, 0), 0u);
    EXPECT_EQ(scene->GetActorGroupPairFlags(0, 1), 6u);
    EXPECT_EQ(scene->GetActorGroupPairFlags(1, 2), 14u);
    EXPECT_EQ(scene->GetActorGroupPairFlags(2, 2), 14u);
    EXPECT_FALSE(scene->GetGroupCollisionFlag(3, 3));
    EXPECT_GE(scene->GetMaterialCount(), 3);
    // Without a manager the scene's gravity answers; with one, the manager's.
    ASSERT_NE(GetPhysicsInterface(), nullptr);
    EXPECT_EQ(GetPhysicsInterface()->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    PhysicsManager* manager = InstallManager();
    manager->SetGravity(Vector3f(0, -2, 0));
    EXPECT_EQ(GetPhysicsInterface()->GetGravity(), Vector3f(0, -2, 0));
    // Setting gravity on the manager must also reach the kit scene, not only the manager's own
    // answer.
    EXPECT_FLOAT_EQ(scene->GetGravity().y, -2.0f);

    // A level that keeps one collider keeps its scene; an empty one gets a fresh scene that
    // takes the manager's settings again.
    GameObject* holder = NewObject("Kept");
    BoxCollider* box = Add<BoxCollider>(*holder);
    ASSERT_TRUE(box->HasShape());
    PhysicsManager::ResetEmptyScene();
    // One shape is enough to keep the scene, so the very same pointer is expected.
    EXPECT_EQ(GetPhysicsKitScene(), scene);
    DestroyObjectImmediately(holder);
    ASSERT_EQ(scene->GetShapeCount(), 0);
    PhysicsManager::ResetEmptyScene();
    // From here on the scene is fetched anew each time. The old pointer may no longer be valid,
    // since the scene had no shapes when it was reset.
    ASSERT_NE(GetPhysicsKitScene(), nullptr);
    EXPECT_FLOAT_EQ(GetPhysicsKitScene()->GetGravity().y, -2.0f);
    // Gravity is put back to the value found at the start, so later users of the kit scene do not
    // inherit -2.
    manager->SetGravity(Vector3f(0, -9.81f, 0));
}

TEST_F(PhysicsManagerTest, ShapeSizesFollowTheWorldScale)
{
    // Half extents are half the absolute value of size times scale on each axis: 4 times -1 gives
    // 2, and -6 times 0.5 gives 1.5. A zero scale gives zero, without the small minimum that
    // spheres and capsules have.
    const struct
    {
        Vector3f size, scale, half;
    } boxes[] = {{{2, 4, -6}, {1, -1, 0.5f}, {1, 2, 1.5f}}, {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
                 {{1, 2, 3}, {2, 2, 2}, {1, 2, 3}}};
    for (const auto& c : boxes)
        EXPECT_EQ(ScaledBoxHalfExtents(c.size, c.scale), c.half);
    // The largest absolute scale sets the radius: 0.5 times 3 is 1.5, and -0.5 with a scale of -4
    // gives 2. A radius of zero is raised to 1e-5.
    EXPECT_FLOAT_EQ(ScaledSphereRadius(0.5f, Vector3f(1, 3, 2)), 1.5f);
    EXPECT_FLOAT_EQ(ScaledSphereRadius(0.5f, Vector3f(0, 0, 0)), 1e-5f);
    EXPECT_FLOAT_EQ(ScaledSphereRadius(-0.5f, Vector3f(1, -4, 1)), 2.0f);
    // The kit wants the length of the cylinder between the caps: height times the y scale, less
    // twice the scaled radius. Height 3 at y scale 2 gives 6 - 1 = 5. At x scale 3 the radius is
    // 1.5 and nothing remains, so the minimum 1e-5 is used. The y scale leaves the radius alone.
    const struct
    {
        float radius, height;
        Vector3f scale;
        float kitRadius, kitCylinder;
    } capsules[] = {{0.5f, 1, {1, 1, 1}, 0.5f, 1e-5f},
                    {0.5f, 3, {1, 1, 1}, 0.5f, 2.0f},
                    {0.5f, 3, {1, 2, 1}, 0.5f, 5.0f},
                    {0.5f, 3, {3, 1, 1}, 1.5f, 1e-5f},
                    {0, 0, {1, 1, 1}, 1e-5f, 1e-5f}};
    for (const auto& c : capsules)
    {
        float r = 0, h = 0;
        ScaledCapsuleSize(c.radius, c.height, c.scale, r, h);
        EXPECT_FLOAT_EQ(r, c.kitRadius);
        EXPECT_FLOAT_EQ(h, c.kitCylinder);
    }

    // Live shapes: a box under a scaled parent, a capsule lying along x whose height still
    // follows y, and a direction out of range that behaves like y.
    GameObject* box = NewObject("Box", Vector3f(10, 0, 0));
    TransformOf(*box).SetLocalScale(Vector3f(1, 3, 0.5f));
    BoxCollider* boxCollider = Add<BoxCollider>(*box);
    boxCollider->SetSize(Vector3f(2, 4, -6));
    physicskit::KitBounds bounds = KitBoundsOf(*boxCollider);
    // With scale (1, 3, 0.5) the size (2, 4, -6) becomes 2, 12 and 3 in the world; the negative
    // size counts by its absolute value.
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 12.0f, 1e-5f);
    EXPECT_NEAR(bounds.max.z - bounds.min.z, 3.0f, 1e-5f);
    TransformOf(*box).SetLocalScale(Vector3f(1, 1, 1));
    bounds = KitBoundsOf(*boxCollider);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 4.0f, 1e-5f) << "the scale change reached the shape";

    GameObject* pillar = NewObject("Pillar", Vector3f(0, 0, 20));
    TransformOf(*pillar).SetLocalScale(Vector3f(1, 2, 1));
    CapsuleCollider* capsule = Add<CapsuleCollider>(*pillar);
    capsule->SetHeight(3.0f);
    bounds = KitBoundsOf(*capsule);
    // Full height is 3 times the y scale 2, so 6, caps included. The width stays 1, twice the
    // radius of 0.5, as y does not widen it.
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 6.0f, 1e-4f);
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 1.0f, 1e-4f);
    const ColliderBounds capsuleBounds = capsule->GetBounds();
    EXPECT_NEAR(capsuleBounds.extents.y, 3.0f, 1e-4f);
    EXPECT_NEAR(capsuleBounds.center.z, 20.0f, 1e-4f);

    GameObject* ball = NewObject("Ball", Vector3f(0, 5, 0));
    TransformOf(*ball).SetLocalScale(Vector3f(2, 2, 2));
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    sphere->SetCenter(Vector3f(0, 1, 0));
    const ColliderBounds sphereBounds = sphere->GetBounds();
    // The local centre is scaled before it is added to the position: 5 + 1 * 2 = 7. The radius 0.5
    // doubles to 1, so the bounds run from 6 to 8 in y.
    EXPECT_EQ(sphereBounds.center, Vector3f(0, 7, 0));
    EXPECT_EQ(sphereBounds.extents, Vector3f(1, 1, 1));
    Vector3f point;
    float sqr = 0;
    // The point at y 10 lies above the bounds and is pulled down to their top at 8, two units
    // away, so the squared distance is 4. The second point lies inside and comes back unchanged
    // with distance 0.
    PhysicsQueries::ClosestPointOnBounds(*sphere, Vector3f(0, 10, 0), point, sqr);
    EXPECT_EQ(point, Vector3f(0, 8, 0));
    EXPECT_FLOAT_EQ(sqr, 4.0f);
    PhysicsQueries::ClosestPointOnBounds(*sphere, Vector3f(0.5f, 7, 0), point, sqr);
    EXPECT_EQ(point, Vector3f(0.5f, 7, 0));
    EXPECT_EQ(sqr, 0.0f);
    // None of the steps above, zero and negative sizes included, may have printed a warning.
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(PhysicsManagerTest, ShapesFollowEnablingTriggersLayersAndRefuseNaN)
{
    PhysicsManager* manager = InstallManager();
    GameObject* holder = NewObject("Gate", Vector3f(0, 0, 5));
    BoxCollider* box = Add<BoxCollider>(*holder);
    // The handle is kept to tell a shape left alone from one that was rebuilt.
    const int32_t shape = box->GetShapeHandle();
    ASSERT_GE(shape, 0);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShapeHandle(), shape) << "the same value twice re-creates nothing";
    box->SetEnabled(false);
    EXPECT_FALSE(box->HasShape());
    box->Recreate();
    EXPECT_FALSE(box->HasShape()) << "a collider without a shape builds none again";
    box->SetEnabled(true);
    ASSERT_TRUE(box->HasShape());

    RaycastHit hit;
    const Vector3f origin(0, 0, 0), forward(0, 0, 1);
    box->SetIsTrigger(true);
    EXPECT_TRUE(PhysicsQueries::Raycast(origin, forward, 100.0f, ~0u, hit)) << "triggers are hit by default";
    manager->SetRaycastsHitTriggers(false);
    // The same trigger value is set again after the manager's switch, so the check does not rely
    // on the switch alone reaching a shape that already exists.
    box->SetIsTrigger(true);
    EXPECT_FALSE(PhysicsQueries::Raycast(origin, forward, 100.0f, ~0u, hit));
    box->SetIsTrigger(false);
    EXPECT_TRUE(PhysicsQueries::Raycast(origin, forward, 100.0f, ~0u, hit)) << "solid again at once";
    manager->SetRaycastsHitTriggers(true);

    // The layer changes while the shape is alive, and the next rays must see it: a mask of all but
    // bit 7 misses, bit 7 alone hits.
    holder->SetLayer(7);
    EXPECT_FALSE(PhysicsQueries::Raycast(origin, forward, 100.0f, ~(1u << 7), hit));
    EXPECT_TRUE(PhysicsQueries::Raycast(origin, forward, 100.0f, 1u << 7, hit));
    // The collider's own ray ignores layers.
    Vector2f uv;
    EXPECT_TRUE(PhysicsQueries::RaycastCollider(*box, origin, forward, 100.0f, hit, uv));
    // The box is one unit deep and centred at z 5, so its near face is at 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);

    // Deactivating the game object removes the shape although the collider itself stays enabled,
    // and activating it builds one again.
    holder->SetActivation(false);
    EXPECT_FALSE(box->HasShape());
    holder->SetActivation(true);
    EXPECT_TRUE(box->HasShape());

    GameObject* broken = NewObject("Broken", Vector3f(std::nanf(""), 0, 0));
    // Cleared after the object is placed, so the message found below was printed while the
    // collider was being added.
    TestConsoleText().clear();
    BoxCollider* bad = Add<BoxCollider>(*broken);
    EXPECT_FALSE(bad->HasShape());
    EXPECT_NE(TestConsoleText().find("Invalid parameter because it was infinity or nan."), std::string::npos);
}

TEST_F(PhysicsManagerTest, MaterialsClampInstanceAndMirrorTheDefault)
{
    // No manager is installed for the first half of this test; the default material is examined
    // only after InstallManager further down.
    physicskit::PhysicsKitScene& scene = *GetPhysicsKitScene();
    PhysicMaterial* ice = Make<PhysicMaterial>();
    ice->SetName("Ice");
    const struct
    {
        float bounciness, restitution;
    } bounces[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    physicskit::KitMaterialDesc desc;
    for (const auto& c : bounces)
    {
        ice->bounciness = c.bounciness;
        // Assigning the public fields changes only the object; OnAfterLoad is what carries them to
        // the kit here.
        ice->OnAfterLoad(0);
        ASSERT_TRUE(scene.SaveMaterial(ice->GetMaterialIndex(), desc));
        EXPECT_FLOAT_EQ(desc.restitution, c.restitution);
        // Only the kit's copy is clamped to 0 to 1. The field keeps 1.5 or -0.5, so saving the
        // material would not alter what was authored.
        EXPECT_FLOAT_EQ(ice->bounciness, c.bounciness);
    }
    // This direction is only about 0.07 long and counts as none, so the anisotropic flag stays
    // off. The next one, of length 2, turns it on and reaches the kit at unit length.
    ice->frictionDirection2 = Vector3f(0.05f, 0, 0.05f);
    ice->OnAfterLoad(0);
    ASSERT_TRUE(scene.SaveMaterial(ice->GetMaterialIndex(), desc));
    EXPECT_EQ(desc.flags & physicskit::kKitMaterialAnisotropic, 0u);
    ice->frictionDirection2 = Vector3f(0, 0, 2);
    ice->OnAfterLoad(0);
    ASSERT_TRUE(scene.SaveMaterial(ice->GetMaterialIndex(), desc));
    EXPECT_NE(desc.flags & physicskit::kKitMaterialAnisotropic, 0u);
    EXPECT_FLOAT_EQ(desc.dirOfAnisotropy.z, 1.0f);

    GameObject* holder = NewObject("Slab");
    BoxCollider* box = Add<BoxCollider>(*holder);
    // Asking for an instance without a source material yields one named after the default, with
    // its own friction of 0.4. It was not created by Make, so its id is noted for TearDown by
    // hand.
    PhysicMaterial* own = GetMaterialInstance(nullptr, *box);
    m_Made.push_back(own->GetInstanceID());
    EXPECT_STREQ(own->GetName(), "Default (Instance)");
    EXPECT_FLOAT_EQ(own->dynamicFriction, 0.4f);
    EXPECT_FLOAT_EQ(own->bounciness, 0.0f);
    PhysicMaterial* copy = GetMaterialInstance(ice, *box);
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_STREQ(copy->GetName(), "Ice (Instance)");
    // A material that is already this collider's instance is returned as it is, so repeated reads
    // do not pile up copies.
    EXPECT_EQ(GetMaterialInstance(copy, *box), copy) << "the second read gives the same instance";
    box->SetMaterial(copy->GetInstanceID());
    EXPECT_EQ(scene.GetShapeMaterial(box->GetShapeHandle()), copy->GetMaterialIndex());

    // Without a default material the kit's default slides at 0.6; naming one mirrors it.
    PhysicsManager* manager = InstallManager();
    // Index 0 is the kit's default material. Its friction of 0.6 differs from the 0.4 of the
    // default instance above, so the two must not be taken for one another.
    ASSERT_TRUE(scene.SaveMaterial(0, desc));
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(desc.restitution, 0.0f);
    ice->dynamicFriction = 0.05f;
    ice->OnAfterLoad(0);
    manager->SetDefaultMaterialReference(ice->GetInstanceID());
    ASSERT_TRUE(scene.SaveMaterial(0, desc));
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.05f);
    ice->dynamicFriction = 0.07f;
    ice->OnAfterLoad(0);
    ASSERT_TRUE(scene.SaveMaterial(0, desc));
    EXPECT_FLOAT_EQ(desc.dynamicFriction, 0.07f) << "changing the default changes material 0";
    // The reference is dropped while the material still exists, before TearDown destroys it.
    manager->SetDefaultMaterialReference(0);
}

TEST_F(PhysicsManagerTest, BodiesForcesAndTheOtherCollidersMatchTheWriter)
{
    // The components here hang on no game object; their setters must still keep the values so that
    // the stored form comes out right.
    Rigidbody* body = Make<Rigidbody>();
    body->SetMass(2.5f);
    body->SetDrag(0.1f);
    body->SetAngularDrag(0.5f);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetInterpolation(1);
    // Only bits 1 to 6 are kept: 0xff loses bit 0 and bit 7 and is stored as 0x7e.
    body->SetConstraints(0xff);
    body->SetCollisionDetectionMode(2);
    EXPECT_EQ(PhysicsManagerTests::Write(*body), PhysicsManagerTests::Golden("rigidbody")) << "0xff is kept as 0x7e";

    ConstantForce* force = Make<ConstantForce>();
    force->SetForce(Vector3f(0, 0, 5));
    force->SetRelativeForce(Vector3f(1, 0, 0));
    force->SetTorque(Vector3f(0, 2, 0));
    force->SetRelativeTorque(Vector3f(0, 0, -1));
    EXPECT_EQ(PhysicsManagerTests::Write(*force), PhysicsManagerTests::Golden("constantforce"));

    MeshCollider* mesh = Make<MeshCollider>();
    // The mesh collider goes the other way: the golden bytes are read first and must come back
    // identical when written.
    const std::vector<uint8_t> meshBytes = PhysicsManagerTests::Golden("meshcollider");
    PhysicsManagerTests::Read(*mesh, meshBytes);
    EXPECT_TRUE(mesh->GetSmoothSphereCollisions());
    EXPECT_FALSE(mesh->GetConvex());
    EXPECT_EQ(PhysicsManagerTests::Write(*mesh), meshBytes);

    RaycastCollider* ray = Make<RaycastCollider>();
    ray->SetIsTrigger(true);
    ray->SetCenter(Vector3f(0, 1, 0));
    ray->SetLength(2.0f);
    EXPECT_EQ(PhysicsManagerTests::Write(*ray), PhysicsManagerTests::Golden("raycastcollider"));
}

TEST_F(PhysicsManagerTest, CollidersAndMaterialsMatchTheWriter)
{
    BoxCollider* box = Make<BoxCollider>();
    box->SetSize(Vector3f(2, 4, -6));
    box->SetCenter(Vector3f(0.5f, 0, -0.5f));
    box->SetIsTrigger(true);
    EXPECT_EQ(PhysicsManagerTests::Write(*box), PhysicsManagerTests::Golden("box"));
    SphereCollider* sphere = Make<SphereCollider>();
    sphere->SetRadius(0.75f);
    sphere->SetCenter(Vector3f(0, 1, 0));
    EXPECT_EQ(PhysicsManagerTests::Write(*sphere), PhysicsManagerTests::Golden("sphere"));
    CapsuleCollider* capsule = Make<CapsuleCollider>();
    capsule->SetHeight(3.0f);
    capsule->SetEnabled(false);
    std::vector<uint8_t> capsuleBytes = PhysicsManagerTests::Golden("capsule");
    // Reading replaces what the setters put in, so the direction 2 comes from the stored bytes,
    // and writing must give those bytes back.
    PhysicsManagerTests::Read(*capsule, capsuleBytes);
    EXPECT_EQ(capsule->GetDirection(), 2);
    EXPECT_EQ(PhysicsManagerTests::Write(*capsule), capsuleBytes);

    PhysicMaterial* material = Make<PhysicMaterial>();
    const std::vector<uint8_t> golden = PhysicsManagerTests::Golden("material");
    PhysicsManagerTests::Read(*material, golden);
    EXPECT_STREQ(material->GetName(), "Ice");
    // Reading keeps the out-of-range 1.5 in the field; clamping concerns only the kit's copy.
    EXPECT_FLOAT_EQ(material->bounciness, 1.5f);
    EXPECT_EQ(material->bounceCombine, 3);
    EXPECT_FLOAT_EQ(material->staticFriction2, 0.3f);
    EXPECT_EQ(PhysicsManagerTests::Write(*material), golden);
    const std::set<std::string>* former = FindRenamedFieldFormerNames("PhysicMaterial", "bounciness");
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->count("bouncyness"), 1u);
}

TEST_F(PhysicsManagerTest, BodiesSolveWithTheManagersIterationCount)
{
    // A heavy crate on a light one: the fewer the solver's passes, the deeper it sinks.
    PhysicsManager* manager = InstallManager();
    // The installed manager's own settings serve as the template, so the two rounds differ in
    // nothing but the solver count at offset 40.
    std::vector<uint8_t> bytes = PhysicsManagerTests::Write(*manager);
    // The floor's top is at y 0. The light crate fills 0 to 1 and the heavy one 1 to 2, so the
    // stack starts in contact and any later drop is sinking, not falling.
    GameObject* floor = NewObject("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(*floor)->SetSize(Vector3f(40, 1, 40));
    float heights[2] = {};
    const int32_t counts[2] = {1, 100};
    for (int k = 0; k < 2; ++k)
    {
        PhysicsManagerTests::PutInt(bytes, 40, counts[k]);
        PhysicsManagerTests::Read(*manager, bytes);
        // Both crates are made anew after each Read, so every round starts from the same pose with
        // the new count already loaded.
        GameObject* light = NewObject("Light", Vector3f(0, 0.5f, 0));
        Add<BoxCollider>(*light);
        Add<Rigidbody>(*light)->SetMass(1.0f);
        GameObject* heavy = NewObject("Heavy", Vector3f(0, 1.5f, 0));
        Add<BoxCollider>(*heavy);
        Rigidbody* top = Add<Rigidbody>(*heavy);
        top->SetMass(100.0f);
        for (int i = 0; i < 30; ++i)
            PhysicsStep::FixedUpdate();
        heights[k] = top->GetPosition().y;
        // The first stack must be gone before the second is placed in the same spot. TearDown will
        // not find these ids and skips them.
        DestroyObjectImmediately(light);
        DestroyObjectImmediately(heavy);
    }
    // With one pass the heavy crate must end more than 0.01 below where it ends with 100 passes,
    // and with 100 it must stay within 0.05 of its starting height of 1.5.
    EXPECT_LT(heights[0], heights[1] - 0.01f) << heights[0] << " " << heights[1];
    EXPECT_NEAR(heights[1], 1.5f, 0.05f);
}
