// The nine internal calls of Physics2D, Collider2D and BoxCollider2D reached through the run
// time's lookup by name over a real 2D world, and the managed Collision2D a 2D collision
// message hands each side.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Physics/Physics2DContacts.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace
{
// gtest runs SetUp once before the first test and takes ownership of the object given to
// AddGlobalTestEnvironment, so it's never deleted here. The engine assembly is started once for
// the whole program, not per test.
class Physics2DBindingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The calling thread becomes the main thread before the class system and the engine
        // assembly start.
        SetMainThreadId(CurrentThreadId());
        // The native classes are registered inside the start of the class system, the 2D physics
        // classes after the scene and scripting ones.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            Physics2DModule::RegisterClasses();
        });
        // The managed engine classes and the native bodies are registered first and the engine
        // assembly starts last, so that by then both are in place.
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEnginePhysics();
        RegisterPhysics2DBindings();
        RegisterEngineBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new Physics2DBindingsEnvironment);

using InternalCallTests::Call;

// Passed as minus and plus infinity it forms a range that shuts nothing out; passed alone, as in
// the ray intersection test, it leaves the ray's length unbounded.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// The managed RaycastHit2D as a caller passes it.
struct Hit2D
{
    // Order and sizes have to match the managed struct, because the calls write through a pointer
    // to it and array elements are cast to it. Three vectors of two floats take 24 bytes and the
    // two single floats bring that to 32, so the reference follows without padding.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr collider;
};

// Keeps the world clear between tests: whatever Placed creates is destroyed in TearDown, so a box
// left at the origin can't turn up in a later query.
class Physics2DBindingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Ids are looked up again instead of keeping pointers, so an object that is already gone
        // is skipped rather than destroyed twice.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
    }
    // Makes a game object with nothing but a Transform, moves it, and only then adds the
    // component, so a collider or body is added to an object that already stands in its final
    // place. The cast gives null if no T was added.
    template <class T>
    T* Placed(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        // Recorded before the component is added, so the object is cleaned up even when that step
        // fails.
        m_Made.push_back(gameObject->GetInstanceID());
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(position);
        std::string error;
        return dynamic_cast<T*>(AddComponentToGameObject(*gameObject, T::kClassId, nullptr, &error));
    }
    // Instance ids of the game objects from Placed. Components added to them later aren't listed,
    // since they belong to an object that is.
    std::vector<int32_t> m_Made;
};

TEST_F(Physics2DBindingsTest, EmptyQueriesGiveEmptyArraysAndLeaveTheHitAsPassed)
{
    // The query starts at (100, 100) and its ray runs ten units along x, far from the places near
    // the origin that the other tests use.
    Vector2f origin(100, 100), direction(1, 0), point(100, 100);
    ScriptingArrayPtr hits = Call<ScriptingArrayPtr>("MovraEngine.Physics2D::INTERNAL_CALL_RaycastAll", &origin,
                                                     &direction, 10.0f, int32_t(-1), -kNoLimit, kNoLimit);
    // An empty result has to be an array of length 0, not null. The assertion stops the test
    // before the length of a null array would be read.
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(ScriptApi::ArrayLength(hits), 0u);
    ScriptingArrayPtr under = Call<ScriptingArrayPtr>("MovraEngine.Physics2D::INTERNAL_CALL_OverlapPointAll", &point,
                                                      int32_t(-1), -kNoLimit, kNoLimit);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(ScriptApi::ArrayLength(under), 0u);
    // The hit starts zeroed and a miss has to leave it so. The comparison covers the whole struct,
    // the collider reference included, which works because the layout has no padding.
    Hit2D hit{};
    Call<void>("MovraEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &origin, &direction, 10.0f, int32_t(-1),
               -kNoLimit, kNoLimit, &hit);
    unsigned char zero[sizeof(Hit2D)] = {};
    EXPECT_EQ(std::memcmp(&hit, zero, sizeof(Hit2D)), 0);
    // The single point query has no array to return, so here nothing found is a null reference.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Physics2D::INTERNAL_CALL_OverlapPoint", &point, int32_t(-1),
                                       -kNoLimit, kNoLimit),
              nullptr);
}

TEST_F(Physics2DBindingsTest, HitsCarryTheirCollidersWrappers)
{
    auto* box = Placed<BoxCollider2D>("Box", Vector3f(5, 0, 0));
    // Taken before the queries run. Each of the four calls must then hand back this very
    // reference, not another wrapper for the same collider.
    ScriptingObjectPtr wrapper = GetScriptingWrapper(box);
    Vector2f origin(0, 0), direction(1, 0), point(5, 0);
    Hit2D hit{};
    Call<void>("MovraEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &origin, &direction, 10.0f, int32_t(-1),
               -kNoLimit, kNoLimit, &hit);
    EXPECT_EQ(hit.collider, wrapper);
    // The box is centred at x = 5 and one unit wide, so its near face is at 5 - 0.5 = 4.5, which
    // is the distance from an origin at x = 0.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    ScriptingArrayPtr all = Call<ScriptingArrayPtr>("MovraEngine.Physics2D::INTERNAL_CALL_RaycastAll", &origin,
                                                    &direction, 10.0f, int32_t(-1), -kNoLimit, kNoLimit);
    ASSERT_EQ(ScriptApi::ArrayLength(all), 1u);
    // The array holds the hit structs themselves, so an element's address can be read directly as
    // a Hit2D.
    EXPECT_EQ(static_cast<Hit2D*>(ScriptApi::ArrayElementAddress(all, 0, sizeof(Hit2D)))->collider, wrapper);
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Physics2D::INTERNAL_CALL_OverlapPoint", &point, int32_t(-1),
                                       -kNoLimit, kNoLimit),
              wrapper);
    ScriptingArrayPtr under = Call<ScriptingArrayPtr>("MovraEngine.Physics2D::INTERNAL_CALL_OverlapPointAll", &point,
                                                      int32_t(-1), -kNoLimit, kNoLimit);
    ASSERT_EQ(ScriptApi::ArrayLength(under), 1u);
    // This array holds references, so an element's address points to a reference and needs one
    // more dereference than the hits above.
    EXPECT_EQ(*static_cast<ScriptingObjectPtr*>(ScriptApi::ArrayElementAddress(under, 0, sizeof(ScriptingObjectPtr))),
              wrapper);
}

TEST_F(Physics2DBindingsTest, RayIntersectionWritesAtMostTheArraysLength)
{
    // Five boxes lie on top of each other in x and y and differ only in depth, z = 0 to 4, so a
    // ray along z passes through all of them.
    for (int k = 0; k < 5; ++k)
        Placed<BoxCollider2D>("Layer", Vector3f(0, 0, static_cast<float>(k)));
    // Origin first, then direction: it starts at z = -10 and runs along +z. The offset of 0.1 in x
    // and y is well inside boxes that reach 0.5 from their centre.
    float ray[6] = {0.1f, 0.1f, -10.0f, 0.0f, 0.0f, 1.0f};
    ScriptingClassPtr hitClass = ScriptApi::FindClassInEngineAssembly("RaycastHit2D");
    // With room for two out of five hits the call must stop at the array's length and return the
    // number written, 2, not the number found.
    ScriptingArrayPtr two = ScriptApi::NewArray(hitClass, 2);
    EXPECT_EQ((Call<int32_t>("MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc", static_cast<void*>(ray),
                             two, kNoLimit, int32_t(-1))),
              2);
    auto* first = static_cast<Hit2D*>(ScriptApi::ArrayElementAddress(two, 0, sizeof(Hit2D)));
    EXPECT_NE(first->collider, nullptr);
    // From z = -10 to the first layer at z = 0 is 10 units; the next layer would give 11.
    EXPECT_FLOAT_EQ(first->distance, 10.0f) << "the nearest layer, at z = 0";
    // A null array counts as no room: the call answers 0 and raises nothing.
    EXPECT_EQ((Call<int32_t>("MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc", static_cast<void*>(ray),
                             ScriptingArrayPtr(nullptr), kNoLimit, int32_t(-1))),
              0);
}

TEST_F(Physics2DBindingsTest, ColliderCallsReachTheirComponentsAndRefuseAMissingThis)
{
    auto* box = Placed<BoxCollider2D>("Box", Vector3f(0, 0, 0));
    ScriptingObjectPtr self = GetScriptingWrapper(box);
    Call<void>("MovraEngine.Collider2D::set_isTrigger", self, true);
    EXPECT_TRUE(box->GetIsTrigger());
    // The four numbers all differ, so a swapped axis, or a size written to the centre, would show
    // in the two values read back.
    Vector2f size(3, 4), centre(1, 2);
    Call<void>("MovraEngine.BoxCollider2D::INTERNAL_set_size", self, &size);
    Call<void>("MovraEngine.BoxCollider2D::INTERNAL_set_center", self, &centre);
    EXPECT_EQ(box->GetSize().y, 4.0f);
    EXPECT_EQ(box->GetCenter().x, 1.0f);
    // This box sits on an object without a Rigidbody2D, so the getter answers a null reference.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider2D::get_attachedRigidbody", self), nullptr);
    auto* body = Placed<Rigidbody2D>("Body", Vector3f(0, 0, 0));
    std::string error;
    // Added to the body's own game object, which is what ties this collider to the body, and
    // destroyed together with that object.
    auto* carried = dynamic_cast<CircleCollider2D*>(
        AddComponentToGameObject(*body->GetGameObject(), CircleCollider2D::kClassId, nullptr, &error));
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Collider2D::get_attachedRigidbody", GetScriptingWrapper(carried)),
              GetScriptingWrapper(body));
    // Raised gives the exception as text. Searching backwards from position 0 matches only at the
    // start, so the type is checked and the message after it is left free.
    const std::string raised = InternalCallTests::Raised(
        [] { Call<void>("MovraEngine.Collider2D::set_isTrigger", ScriptingObjectPtr(nullptr), true); });
    EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << raised;
}

// What scripts call by name: the body behind a 2D collider and behind a 2D hit, and the
// hit's distance field, which has no getter.
TEST_F(Physics2DBindingsTest, ScriptsReachTheBodyOfAColliderAndOfAHit)
{
    auto* body = Placed<Rigidbody2D>("Body", Vector3f(0, 0, 0));
    std::string error;
    auto* carried = dynamic_cast<CircleCollider2D*>(
        AddComponentToGameObject(*body->GetGameObject(), CircleCollider2D::kClassId, nullptr, &error));
    auto* loose = Placed<BoxCollider2D>("Loose", Vector3f(5, 0, 0));
    ScriptingObjectPtr bodyWrapper = GetScriptingWrapper(body);
    tressel::Class* colliderClass = ScriptApi::FindClassInEngineAssembly("Collider2D");
    tressel::Class* hitClass = ScriptApi::FindClassInEngineAssembly("RaycastHit2D");
    // Looked up by name with no parameters and among instance methods only, as a script's property
    // read would be.
    tressel::MethodHandle attached =
        tressel::FindMethod(colliderClass, "get_attachedRigidbody", 0, tressel::kFindInstanceOnly);
    tressel::MethodHandle hitBody = tressel::FindMethod(hitClass, "get_rigidbody", 0, tressel::kFindInstanceOnly);
    // Both handles are called below, so the test ends here if either is missing.
    ASSERT_TRUE(attached);
    ASSERT_TRUE(hitBody);
    EXPECT_FALSE(tressel::FindMethod(hitClass, "get_distance", 0, tressel::kFindInstanceOnly));
    // Each row is checked twice: straight on the collider, and through a hit that carries the same
    // collider. Both ways must lead to the same body, or to null for the loose box.
    struct Row
    {
        const char* name;
        ScriptingObjectPtr collider;
        ScriptingObjectPtr body;
    } const rows[] = {
        {"carried", GetScriptingWrapper(carried), bodyWrapper},
        {"loose", GetScriptingWrapper(loose), nullptr},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(tressel::CallMethod(attached.method, static_cast<tressel::Object*>(row.collider), nullptr), row.body)
            << row.name;
        MovraEngine::RaycastHit2D hit{};
        // A static_cast checks nothing at run time, so a row may hold only wrappers of 2D
        // colliders.
        hit.m_Collider = static_cast<MovraEngine::Collider2D*>(static_cast<tressel::Object*>(row.collider));
        // The getter is an instance method of a value type and is called on a boxed hit, so the
        // collider has to be set before boxing.
        EXPECT_EQ(tressel::CallMethod(hitBody.method, tressel::Box(hitClass, &hit), nullptr), row.body) << row.name;
    }
    MovraEngine::RaycastHit2D missed{};
    EXPECT_EQ(tressel::CallMethod(hitBody.method, tressel::Box(hitClass, &missed), nullptr), nullptr)
        << "a hit without collider has no body";
}

TEST_F(Physics2DBindingsTest, EachSideOfACollisionSeesTheOtherAndANormalTowardsItself)
{
    auto* lower = Placed<BoxCollider2D>("Lower", Vector3f(0, 0, 0));
    auto* upperBody = Placed<Rigidbody2D>("Upper", Vector3f(0, 1, 0));
    std::string error;
    auto* upper = dynamic_cast<BoxCollider2D*>(
        AddComponentToGameObject(*upperBody->GetGameObject(), BoxCollider2D::kClassId, nullptr, &error));
    // One contact as the world would report it: A is the lower box and B the upper one, which meet
    // at y = 0.5, halfway between their centres. No body is given for A, since the lower box has
    // none.
    ContactRecord2D record;
    record.rigidbodyB = upperBody;
    record.colliderA = lower;
    record.colliderB = upper;
    record.pointCount = 1;
    record.normal = Vector2f(0, 1);
    record.points[0] = Vector2f(0.5f, 0.5f);
    record.relativeVelocity = Vector2f(0, -2);
    // Picks the side the collision is made for. For A the other side is B, and the recorded normal
    // and relative velocity, (0, 1) and (0, -2), both arrive negated.
    record.forA = 1;
    auto* seenByLower = reinterpret_cast<MovraEngine::Collision2D*>(GetPhysics2DManager()->MakeScriptCollision2D(&record));
    ASSERT_NE(seenByLower, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(seenByLower->get_collider()), GetScriptingWrapper(upper));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(seenByLower->get_rigidbody()), GetScriptingWrapper(upperBody));
    ASSERT_EQ(seenByLower->get_contacts()->length, 1u);
    EXPECT_EQ((*seenByLower->get_contacts())[0].get_normal().y, -1.0f) << "from the upper box down to the lower";
    EXPECT_EQ(seenByLower->get_relativeVelocity().y, 2.0f);
    // Only the side changes, so every difference from the first collision comes from it. B gets
    // the normal as recorded, and a null body because A has none.
    record.forA = 0;
    auto* seenByUpper = reinterpret_cast<MovraEngine::Collision2D*>(GetPhysics2DManager()->MakeScriptCollision2D(&record));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(seenByUpper->get_collider()), GetScriptingWrapper(lower));
    EXPECT_EQ(seenByUpper->get_rigidbody(), nullptr);
    EXPECT_EQ((*seenByUpper->get_contacts())[0].get_normal().y, 1.0f);
}
} // namespace
