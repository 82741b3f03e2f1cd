// The ray queries of Physics and Physics2D reached through the run time's lookup by name, as
// managed code reaches them: the 3D cast against a recording raycast module, the 2D queries
// with no 2D world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/Primitives.h"
#include "base/ThreadId.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Googletest runs this environment once, before the first test in the program, so every fixture
// finds the native classes, the managed types and the calls by name already registered. The engine
// assembly is started last, after all the registrations it may be asked to resolve.
class PhysicsBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The thread that runs the tests is named the main thread before any engine object is
        // made.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterScriptingClasses();
            PhysicsModule::RegisterClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEnginePhysics();
        RegisterPhysicsBindings();
        // The engine-object comparison that the hit record's members use.
        RegisterEngineBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new PhysicsBindingsEnvironment);

using InternalCallTests::Call;

// Each key is the full managed class name, two colons and the method name. The first two differ
// only in the class, so a wrong class name reaches another query with another argument list.
const char* const kRaycast = "MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast";
const char* const kRaycast2D = "MovraEngine.Physics2D::INTERNAL_CALL_Internal_Raycast";
const char* const kRayIntersection2D = "MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc";

// The managed RaycastHit as a caller passes it.
struct HitRecord
{
    // The call writes through a raw pointer to this struct, so the order and size of the fields
    // must match the managed record. With three-float vectors the collider starts at byte 40 (12 +
    // 12 + 4 + 4 + 8).
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f uv;
    // This is the managed wrapper of the collider, not the native object, so tests compare it with
    // what GetScriptingWrapper returns.
    ScriptingObjectPtr collider;
};

// What a query asked for, and the answer it is given.
struct RecordingRaycast : IRaycast
{
    // One entry is kept for each call that gets through to the module. An empty list therefore
    // proves that the binding decided a miss by itself.
    struct Query
    {
        Vector3f origin;
        Vector3f direction;
        float distance;
        uint32_t layerMask;
    };
    std::vector<Query> queries;
    // A test that sets nothing gets a miss.
    bool answer = false;
    RaycastHit hit;

    // On a miss the out parameter is left alone, so any change to the caller's record after a miss
    // is the binding's own doing.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHit& out) override
    {
        // The query is stored before the answer is looked at, so that misses are recorded as well
        // as hits.
        queries.push_back({origin, direction, distance, layerMask});
        if (answer)
            out = hit;
        return answer;
    }
};

// The vectors are taken by value to give the call addresses to read from, while hit is passed on
// by address and receives the result. The mask is signed here and reaches the module as unsigned.
bool CastRay(Vector3f origin, Vector3f direction, HitRecord& hit, float distance, int32_t mask)
{
    return Call<bool>(kRaycast, &origin, &direction, &hit, distance, mask);
}

// The recording module replaces the real one for the length of a test. The game object stands in
// for the collider of a hit: the binding is given only an instance ID, so an object with an ID and
// a wrapper is enough.
class PhysicsBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raycast interface is global, so the module found here is kept and put back for the
        // tests that follow.
        previous = GetRaycastInterface();
        SetRaycastInterface(&raycast);
        gameObject = static_cast<GameObject*>(ProduceObject(GameObject::kClassId, 0, 40, kCreateObjectDefault));
        wrapper = GetScriptingWrapper(gameObject);
        ASSERT_NE(wrapper, nullptr);
    }
    void TearDown() override
    {
        // The recording module is a member of the fixture and dies with it, so the global pointer
        // must be turned away from it first.
        SetRaycastInterface(previous);
        DestroyObjectImmediately(gameObject);
    }

    // A hit record whose every field differs from what a cast writes.
    HitRecord StaleHit() const
    {
        HitRecord hit;
        hit.point = Vector3f(9.0f, 9.0f, 9.0f);
        hit.normal = Vector3f(9.0f, 9.0f, 9.0f);
        hit.faceID = 99;
        hit.distance = 99.0f;
        hit.uv = Vector2f(9.0f, 9.0f);
        // A live wrapper is stored here so that a null found afterwards can only have been written
        // by the call.
        hit.collider = wrapper;
        return hit;
    }

    IRaycast* previous = nullptr;
    RecordingRaycast raycast;
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr wrapper = nullptr;
};

TEST_F(PhysicsBindingsTest, DirectionsTooShortMissWithoutQueryingAndClearTheCollider)
{
    // The module would report a hit if it were asked, so a false result has to come from the check
    // on the direction.
    raycast.answer = true;
    // The lengths are 0, 0.00001 and about 0.000007 (0.000005 times the square root of 2). A
    // length of 0.00001 itself still counts as too short.
    for (Vector3f direction : {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.00001f, 0.0f, 0.0f),
                               Vector3f(0.0f, -0.000005f, 0.000005f)})
    {
        HitRecord hit = StaleHit();
        EXPECT_FALSE(CastRay(Vector3f(1.0f, 2.0f, 3.0f), direction, hit, 100.0f, -1)) << direction.x;
        EXPECT_EQ(hit.collider, nullptr);
        // The stale face number survives, which shows that the record is not zeroed as a whole.
        EXPECT_EQ(hit.faceID, 99);
    }
    EXPECT_TRUE(raycast.queries.empty());
}

TEST_F(PhysicsBindingsTest, TheCastGoesOutWithAUnitDirectionAndAMissOnlyClearsTheCollider)
{
    HitRecord hit = StaleHit();
    // The direction has length 10 and must arrive as (0, 0, 1), while the distance of 42.5 must
    // not be scaled along with it.
    EXPECT_FALSE(CastRay(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 10.0f), hit, 42.5f, -5));
    ASSERT_EQ(raycast.queries.size(), 1u);
    const RecordingRaycast::Query& query = raycast.queries[0];
    EXPECT_EQ(query.origin.x, 1.0f);
    EXPECT_EQ(query.origin.y, 2.0f);
    EXPECT_EQ(query.origin.z, 3.0f);
    // The direction is compared with a tolerance because normalising it rounds; the origin and the
    // distance pass through unchanged and are compared exactly.
    EXPECT_FLOAT_EQ(query.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(query.direction.y, 0.0f);
    EXPECT_FLOAT_EQ(query.direction.z, 1.0f);
    EXPECT_EQ(query.distance, 42.5f);
    // In two's complement -5 has every bit set except bit 2, which gives 0xFFFFFFFB: every layer
    // but layer 2.
    EXPECT_EQ(query.layerMask, 0xFFFFFFFBu);
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(hit.faceID, 99);
    EXPECT_EQ(hit.distance, 99.0f);
}

TEST_F(PhysicsBindingsTest, AHitFillsTheRecordWithTheColliderWrapper)
{
    raycast.answer = true;
    raycast.hit.point = Vector3f(4.0f, 5.0f, 6.0f);
    raycast.hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
    raycast.hit.distance = 7.5f;
    // The module names the collider by instance ID, and the binding has to turn that ID into the
    // wrapper.
    raycast.hit.colliderInstanceID = gameObject->GetInstanceID();
    HitRecord hit = StaleHit();
    hit.collider = nullptr;
    EXPECT_TRUE(CastRay(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(3.0f, 4.0f, 0.0f), hit, 10.0f, 1));
    ASSERT_EQ(raycast.queries.size(), 1u);
    // (3, 4, 0) has length 5, so the unit direction is (0.6, 0.8, 0).
    EXPECT_FLOAT_EQ(raycast.queries[0].direction.x, 0.6f);
    EXPECT_FLOAT_EQ(raycast.queries[0].direction.y, 0.8f);
    EXPECT_EQ(hit.point.x, 4.0f);
    EXPECT_EQ(hit.point.z, 6.0f);
    EXPECT_EQ(hit.normal.y, 1.0f);
    EXPECT_EQ(hit.distance, 7.5f);
    // The test never sets a face or uv on the module's hit, so the stale 99 and 9 must be
    // overwritten by that hit's defaults.
    EXPECT_EQ(hit.faceID, 0);
    EXPECT_EQ(hit.uv.x, 0.0f);
    EXPECT_EQ(hit.collider, wrapper);

    // A hit whose collider is gone gives a null collider, still a hit.
    raycast.hit.colliderInstanceID = 0;
    // The record still holds the wrapper from the first cast, so the null below shows that it was
    // replaced.
    EXPECT_TRUE(CastRay(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), hit, 10.0f, 1));
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(PhysicsBindingsTest, WithoutARaycastModuleEveryRayMisses)
{
    // TearDown puts the earlier module back, so nothing is restored here. The ray has a unit
    // direction, which rules out the length check as the cause of the miss.
    SetRaycastInterface(nullptr);
    HitRecord hit = StaleHit();
    EXPECT_FALSE(CastRay(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), hit, 10.0f, -1));
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(PhysicsBindingsTest, TheTwoDimensionalQueriesFindNothingAndLeaveTheHitsAlone)
{
    // A ray is passed as six floats, the origin first and then the direction: from (0, 0, -10)
    // along +z.
    float ray[6] = {0.0f, 0.0f, -10.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ((Call<int32_t>(kRayIntersection2D, static_cast<void*>(ray), ScriptingArrayPtr(nullptr), 100.0f, -1)), 0);

    // The query finds nothing and so writes no element, which is why an array of integers can
    // serve as the results array.
    ScriptingClassPtr int32Class = GetScriptingManager()->GetCommonClasses().int32;
    ASSERT_NE(int32Class, nullptr);
    ScriptingArrayPtr results = ScriptApi::NewArray(int32Class, 2);
    // The elements lie side by side, so the address of element 0 reaches element 1 as well.
    auto* first = static_cast<int32_t*>(ScriptApi::ArrayElementAddress(results, 0, sizeof(int32_t)));
    first[0] = 17;
    first[1] = 18;
    EXPECT_EQ((Call<int32_t>(kRayIntersection2D, static_cast<void*>(ray), results, 100.0f, -1)), 0);
    EXPECT_EQ(first[0], 17);
    EXPECT_EQ(first[1], 18);

    unsigned char hit2D[64];
    // A non-zero pattern is used so that a call that cleared the record would be noticed too.
    std::memset(hit2D, 0x5A, sizeof(hit2D));
    unsigned char before[64];
    std::memcpy(before, hit2D, sizeof(hit2D));
    Vector2f origin(0.0f, 0.0f);
    Vector2f direction(1.0f, 0.0f);
    // The call returns nothing, so comparing the bytes before and after is the only way to see
    // whether it wrote a hit.
    Call<void>(kRaycast2D, &origin, &direction, 100.0f, int32_t(-1), -1.0f, 1.0f, static_cast<void*>(hit2D));
    EXPECT_EQ(std::memcmp(hit2D, before, sizeof(hit2D)), 0);
}
// A collider whose game object has no Rigidbody answers null. The next test puts a body beside the
// collider and gets its wrapper from the same call.
TEST_F(PhysicsBindingsTest, NoColliderHasARigidBodyAttached)
{
    Component* box = AddComponentByClassName(*gameObject, "BoxCollider", nullptr);
    ASSERT_NE(dynamic_cast<BoxCollider*>(box), nullptr);
    ScriptingObjectPtr collider = GetScriptingWrapper(box);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider::get_attachedRigidbody", collider), nullptr);
}

TEST_F(PhysicsBindingsTest, TheBodysCallsReachItsActorAndItsCollidersNameIt)
{
    GameObject* owner = CreateGameObject("Body", "Transform", nullptr);
    auto* box = dynamic_cast<BoxCollider*>(AddComponentByClassName(*owner, "BoxCollider", nullptr));
    auto* body = dynamic_cast<Rigidbody*>(AddComponentByClassName(*owner, "Rigidbody", nullptr));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(body, nullptr);
    ScriptingObjectPtr managedBody = GetScriptingWrapper(body);
    // The box was added before the body, so the collider has to pick up a body that arrives after
    // it.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider::get_attachedRigidbody", GetScriptingWrapper(box)),
              managedBody);
    Call<void>("MovraEngine.Rigidbody::set_useGravity", managedBody, false);
    EXPECT_FALSE(body->GetUseGravity());
    Call<void>("MovraEngine.Rigidbody::set_isKinematic", managedBody, true);
    EXPECT_TRUE(body->GetIsKinematic());
    // The body is made non-kinematic again before it is moved. Both moves below are read back with
    // no simulation step in between.
    Call<void>("MovraEngine.Rigidbody::set_isKinematic", managedBody, false);
    Vector3f position(1.0f, 2.0f, 3.0f);
    Call<void>("MovraEngine.Rigidbody::INTERNAL_CALL_MovePosition", managedBody, &position);
    EXPECT_EQ(body->GetPosition(), position);
    Quaternionf rotation(0.0f, 1.0f, 0.0f, 0.0f);
    Call<void>("MovraEngine.Rigidbody::INTERNAL_CALL_MoveRotation", managedBody, &rotation);
    // A quaternion and its negative are the same rotation, so the half turn about y may come back
    // with either sign, and only the size of y is checked.
    EXPECT_NEAR(std::fabs(body->GetRotation().y), 1.0f, 1e-5f);
    DestroyObjectImmediately(owner);
}
} // namespace
