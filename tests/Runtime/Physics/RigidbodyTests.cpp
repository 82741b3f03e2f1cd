/*
 * Drives rigidbodies and colliders through real fixed steps and compares positions, kit actor
 * flags, console text and received messages with worked-out values. A fixture builds game objects,
 * floors, balls and crates and destroys them by instance id afterwards. A listener component,
 * registered during static initialization, writes the physics messages it gets into one static
 * log, so the order between receivers can be checked as well as the content. The log, the
 * listener's interest mask, the destroy switch and the console text outlive a single test, so
 * SetUp resets them before anything is created. Tests that swap global managers or install a maker
 * put the former state back themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitCooking.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TextCount.h"

namespace RigidbodyTests
{
// Stands in for a script: records every physics message its game object receives.
class PhysicsListener : public Component
{
public:
    // Used twice: the class is registered under this id, and the fixture's Add passes T::kClassId
    // to create the component. The two must agree, or Add<PhysicsListener> would ask for some
    // other class.
    static constexpr int kClassId = 24;
    PhysicsListener(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // Answers "OnCollisionEnter/Exit" interest so its body reports contacts.
    uint32_t GetSupportedMessages() override { return s_Mask; }
    // One mask for all listeners, because it is static. It has to be set before a test passes
    // GetSupportedMessages on to a body, since the body is given the number and not a link to this
    // field.
    static uint32_t s_Mask;
    // Entries read "receiver message other", for example "Crate CollisionEnter Floor". All
    // listeners append to the same vector, so its order is the order of dispatch across objects,
    // and whole vectors can be compared.
    static std::vector<std::string> s_Log;
};
// Bit 2 alone puts a body in actor group 1, which reports enter and exit but no stay. Tests that
// expect a stay for solid contacts set another mask on the body.
uint32_t PhysicsListener::s_Mask = 2;
std::vector<std::string> PhysicsListener::s_Log;

// Gives the name of the object the listener sits on, or "?" when the component has no game object,
// so a detached receiver shows up in the log and does not crash the handler.
std::string NameOf(void* receiver)
{
    // The void pointer is read as an Object* first and only then cast down. A static_cast from
    // void* is valid only for the type the pointer was made from, so going straight to
    // PhysicsListener* would skip any base adjustment.
    auto* self = static_cast<PhysicsListener*>(static_cast<Object*>(receiver));
    return self->GetGameObject() != nullptr ? self->GetGameObject()->GetName() : "?";
}

// The message name is a template argument, so each instantiation is a plain function with the
// handler signature and needs no captured state. One body thus serves enter, stay and exit, and
// the name tells them apart in the log.
template <const char* Name>
void OnTrigger(void* receiver, int, MessageData& data)
{
    // The payload is an untyped pointer. Reading it as a Collider* is right only because these
    // handlers are registered with Collider::kClassId as their parameter type.
    auto* other = static_cast<Collider*>(data.data.pointer);
    PhysicsListener::s_Log.push_back(NameOf(receiver) + " " + Name + " " +
                                     (other && other->GetGameObject() ? other->GetGameObject()->GetName() : "?"));
}

// When set, a collision handler tries to destroy the other side's game object at once.
bool g_DestroyOtherImmediately = false;

// The collision counterpart of OnTrigger: the payload is a Collision record, and OtherCollider
// picks the collider across from the receiver. An unknown other side is logged as "-", where
// triggers log "?".
template <const char* Name>
void OnCollision(void* receiver, int, MessageData& data)
{
    auto* collision = static_cast<Collision*>(data.data.pointer);
    Collider* other = collision->OtherCollider();
    PhysicsListener::s_Log.push_back(NameOf(receiver) + " " + Name + " " +
                                     (other && other->GetGameObject() ? other->GetGameObject()->GetName() : "-"));
    // Comes after the log entry on purpose: the entry needs the other object's name, and the
    // attempt to destroy must not cost the record that this side heard the message.
    if (g_DestroyOtherImmediately && other != nullptr && other->GetGameObject() != nullptr)
        DestroyObjectImmediately(other->GetGameObject());
}

// These are named arrays at namespace scope because a string literal cannot be a template
// argument, while the address of an array with static storage can.
constexpr char kEnter[] = "TriggerEnter";
constexpr char kStay[] = "TriggerStay";
constexpr char kExit[] = "TriggerExit";
constexpr char kCEnter[] = "CollisionEnter";
constexpr char kCStay[] = "CollisionStay";
constexpr char kCExit[] = "CollisionExit";

// Makes sure the Component base is registered before the derived class names it as its parent.
// ProduceObjectOf<PhysicsListener> is the factory by which the class system creates instances.
void RegisterListener()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(PhysicsListener::kClassId, Component::kClassId, "PhysicsListener", sizeof(PhysicsListener),
                  &ProduceObjectOf<PhysicsListener>, false);
}

void InitializeListener()
{
    // The last argument states what the handler expects in its payload: a collider for the three
    // trigger messages, a Collision record for the three collision messages. It has to match the
    // cast inside the handler, because the payload itself carries no checked type there.
    RegisterMessageHandler(PhysicsListener::kClassId, kOnTriggerEnter, &OnTrigger<kEnter>, Collider::kClassId);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnTriggerStay, &OnTrigger<kStay>, Collider::kClassId);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnTriggerExit, &OnTrigger<kExit>, Collider::kClassId);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnCollisionEnter, &OnCollision<kCEnter>,
                           kMessageParameterCollision);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnCollisionStay, &OnCollision<kCStay>,
                           kMessageParameterCollision);
    RegisterMessageHandler(PhysicsListener::kClassId, kOnCollisionExit, &OnCollision<kCExit>,
                           kMessageParameterCollision);
}
// The comma operator drops the call's result and yields true, which turns the registration into
// the initializer of a constant. It therefore runs during static initialization, ahead of the
// tests. The two callbacks are handed over here, not called.
const bool g_ListenerAdded =
    (AddClassRegistration(PhysicsListener::kClassId, &RegisterListener, &InitializeListener), true);

// Keeps the ids of the objects a test makes and offers builders for the usual scenery. Tests may
// destroy objects early; cleanup copes with that because it looks the ids up again.
class RigidbodyTest : public ::testing::Test
{
protected:
    // Clears whatever the test before left in static state. The console hook is installed here so
    // that later checks for an empty console cover object creation too.
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        PhysicsListener::s_Log.clear();
        PhysicsListener::s_Mask = 2;
        g_DestroyOtherImmediately = false;
    }
    void TearDown() override
    {
        // Works from ids, not pointers: an object that a test or a parent's destruction already
        // removed is no longer found and is skipped. The hook is taken off after the loop, so
        // output from these destructions still goes to the capture.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
        SetConsoleOutputHook(nullptr);
    }
    // Creates an object with a Transform, records its id before anything else can go wrong, then
    // places it in the world. Children are placed this way first and parented by the test
    // afterwards.
    GameObject* NewObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        TransformOf(*gameObject)->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject) { return dynamic_cast<Transform*>(gameObject.GetTransform()); }
    // Creates the component by T::kClassId and casts it to T, giving null if the class does not
    // match. It uses EXPECT and not ASSERT because gtest's fatal assertions work only in functions
    // that return void; callers that need to stop must assert themselves.
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    // A static floor whose top is at y = 0.
    GameObject* Floor()
    {
        // The box is 1 high and centred at y = -0.5, so it spans -1 to 0. A body's resting height
        // above this floor is then simply its own half height or radius.
        GameObject* floor = NewObject("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(*floor)->SetSize(Vector3f(40, 1, 40));
        return floor;
    }
    // The collider is added before the body, so the new Rigidbody has to take over a shape that
    // already exists. Tests that add the body first cover the other order.
    Rigidbody* Ball(const char* name, const Vector3f& position, float radius)
    {
        GameObject* ball = NewObject(name, position);
        Add<SphereCollider>(*ball)->SetRadius(radius);
        return Add<Rigidbody>(*ball);
    }
    // Leaves the box at its default size, a unit cube: a crate at rest on the floor has its centre
    // at y = 0.5, and stacked crates are 1 apart. Collider first, then body, as in Ball.
    Rigidbody* Crate(const char* name, const Vector3f& position)
    {
        GameObject* crate = NewObject(name, position);
        Add<BoxCollider>(*crate);
        return Add<Rigidbody>(*crate);
    }
    // Runs fixed steps only, with no interpolation between them. The expected values in the tests
    // reckon 0.02 s a step, so Steps(100) stands for 2 s.
    static void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            PhysicsStep::FixedUpdate();
    }
    // Instance ids in order of creation. Meshes, materials and managers made by tests are added as
    // well, so TearDown destroys them along with the game objects.
    std::vector<int32_t> m_Made;
};

// The centre falls from 2 to 0.5. At 9.81 a drop of 1.5 takes about 0.55 s, some 28 steps, so 100
// steps leave ample time to settle.
TEST_F(RigidbodyTest, ADroppedSphereComesToRestOnTheFloor)
{
    Floor();
    Rigidbody* ball = Ball("Ball", Vector3f(0, 2, 0), 0.5f);
    ASSERT_TRUE(ball->HasActor());
    EXPECT_TRUE(ball->IsInMainScene());
    Steps(100);
    const Vector3f p = TransformOf(*ball->GetGameObject())->GetPosition();
    EXPECT_NEAR(p.y, 0.5f, 0.01f) << "the transform follows the body";
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    // An empty console is part of the expectation: an ordinary drop must raise no warning or
    // error.
    EXPECT_EQ(TestConsoleText(), "");
}

// Compares energy per unit of mass, g * y + v * v / 2, so the ball's mass does not matter. It
// starts at 9.81 * 3 = 29.43, and a ball at rest with its centre at 0.5 has about 4.9. Spin is not
// counted.
TEST_F(RigidbodyTest, ABouncingSphereNeverGainsEnergy)
{
    Floor();
    Rigidbody* ball = Ball("Ball", Vector3f(0, 3, 0), 0.5f);
    const float g = 9.81f;
    const float start = g * 3.0f;
    float last = start;
    for (int i = 0; i < 200; ++i)
    {
        PhysicsStep::FixedUpdate();
        const Vector3f v = ball->GetVelocity();
        const float energy = g * ball->GetPosition().y + 0.5f * (v.x * v.x + v.y * v.y + v.z * v.z);
        // The slack of 0.05 absorbs integration error of a single step. Checking after each step
        // catches a brief gain at the bounce that the final value would hide.
        EXPECT_LE(energy, start + 0.05f) << "step " << i;
        last = energy;
    }
    // Without this, a ball that hung still in the air would pass the loop, since its energy would
    // stay exactly at the start value.
    EXPECT_LT(last, start);
}

// The centres start at 0.5, 1.5, 2.5, 3.5 and 4.5, so the crates already touch and nothing has to
// fall. In 300 steps, or 6 s, contact jitter must die down far enough for each crate to sleep,
// without the stack sinking by more than 0.05.
TEST_F(RigidbodyTest, FiveStackedCratesFallAsleep)
{
    Floor();
    std::vector<Rigidbody*> crates;
    for (int i = 0; i < 5; ++i)
        crates.push_back(Crate("Crate", Vector3f(0, 0.5f + 1.0f * static_cast<float>(i), 0)));
    Steps(300);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(crates[static_cast<size_t>(i)]->IsSleeping()) << "crate " << i;
        EXPECT_NEAR(crates[static_cast<size_t>(i)]->GetPosition().y, 0.5f + static_cast<float>(i), 0.05f);
    }
}

TEST_F(RigidbodyTest, FieldSettersFollowTheirRules)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
    body->SetConstraints(0xff);
    // The setter keeps bits 1 to 6 and drops bits 0 and 7: 0xff & 0x7e = 0x7e. The next line
    // checks that a kept bit also reached the kit actor and not just the field.
    EXPECT_EQ(body->GetConstraints(), 0x7e);
    EXPECT_TRUE(body->GetScene()->ReadActorFlag(body->GetActor(), physicskit::kKitBodyFrozenPosY));
    // CheckConsistency raises masses that are not usable to 1e-7. NaN gets its own case because
    // every ordered comparison with NaN is false, so a simple "less than the minimum" test would
    // let it through.
    body->SetMass(-3.0f);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), 1e-7f);
    body->SetMass(NAN);
    body->CheckConsistency();
    EXPECT_EQ(body->GetMass(), 1e-7f);
    body->SetUseGravity(false);
    EXPECT_TRUE(body->GetScene()->ReadActorFlag(body->GetActor(), physicskit::kKitBodyDisableGravity));
    // The frozen axes and the tiny mass are undone before stepping. With y still frozen the body
    // would stay at 5 in any case, and the last check would say nothing about gravity. Falling
    // freely for 10 steps would move it by about 0.2, far beyond the 1e-4 allowed.
    body->SetConstraints(0);
    body->SetMass(2.0f);
    Steps(10);
    EXPECT_NEAR(body->GetPosition().y, 5.0f, 1e-4f) << "no gravity, no fall";
}

// Follows who owns a kinematic body's pose. SetPoseFromTransform marks the body as driven by its
// transform; SetPosition on the body clears that mark, and the following steps then copy the
// body's pose to the transform.
TEST_F(RigidbodyTest, PlacingAKinematicBodyHandsItsPoseBackToTheTransform)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
    body->SetIsKinematic(true);
    body->SetPoseFromTransform();
    ASSERT_TRUE(body->IsTransformDriven()) << "placed from the transform";
    body->SetPosition(Vector3f(3, 5, 0));
    EXPECT_FALSE(body->IsTransformDriven()) << "placed by the body itself";
    Steps(2);
    // The transform itself was never moved to x = 3, so finding 3 here proves the write-back.
    const Vector3f p = TransformOf(*body->GetGameObject())->GetPosition();
    EXPECT_NEAR(p.x, 3.0f, 1e-4f) << "the simulated pose is written back";
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
}

TEST_F(RigidbodyTest, FrozenAxesHoldAndReleasingOneWakesTheBody)
{
    Floor();
    Rigidbody* body = Crate("Crate", Vector3f(0, 3, 0));
    body->SetConstraints(physicskit::kKitBodyFrozenPosY);
    Steps(20);
    EXPECT_NEAR(body->GetPosition().y, 3.0f, 1e-4f);
    // Put to sleep by hand, so that the sleeping state afterwards depends only on the constraint
    // changes. The first change adds an axis to those already frozen and frees none; the second
    // frees both.
    body->Sleep();
    body->SetConstraints(physicskit::kKitBodyFrozenPosY | physicskit::kKitBodyFrozenPosX);
    EXPECT_TRUE(body->IsSleeping()) << "freezing more axes does not wake";
    body->SetConstraints(0);
    EXPECT_FALSE(body->IsSleeping()) << "releasing an axis wakes";
}

// The body sits on the parent and the sphere on the child, so the sphere must find the body by
// going up the hierarchy and share its actor instead of getting a static one.
TEST_F(RigidbodyTest, ColliderOnAChildRidesOnTheBodysActor)
{
    GameObject* parent = NewObject("Body", Vector3f(0, 4, 0));
    Rigidbody* body = Add<Rigidbody>(*parent);
    GameObject* child = NewObject("Child", Vector3f(1, 4, 0));
    TransformOf(*child)->SetParent(TransformOf(*parent));
    SphereCollider* sphere = Add<SphereCollider>(*child);
    ASSERT_TRUE(sphere->HasShape());
    EXPECT_EQ(sphere->GetAttachedRigidbody(), body);
    // Checked in the kit scene as well as on the component: the attached body is only the
    // collider's record, while the shape's actor decides what the simulation moves.
    EXPECT_EQ(body->GetScene()->GetShapeActor(sphere->GetShapeHandle()), body->GetActor());
    Steps(5);
    // The shape follows the falling body at its offset.
    RaycastHit hit;
    // The ray goes down at x = 1. A sphere of radius 0.5 wrongly centred on the parent would cover
    // x from -0.5 to 0.5 and be missed, so a hit shows that the offset is kept. The expected
    // height is the child's centre plus that radius.
    ASSERT_TRUE(GetRaycastInterface()->Raycast(Vector3f(1, 10, 0), Vector3f(0, -1, 0), 100.0f, ~0u, hit));
    EXPECT_NEAR(hit.point.y, TransformOf(*child)->GetPosition().y + 0.5f, 1e-3f);
    EXPECT_LT(TransformOf(*parent)->GetPosition().y, 4.0f);
    // Removing the body leaves the collider static.
    DestroyObjectImmediately(body);
    ASSERT_TRUE(sphere->HasShape());
    // The collider was on another object than the destroyed body, so it survives, and with no body
    // above it the attached pointer must be null and not left dangling.
    EXPECT_EQ(sphere->GetAttachedRigidbody(), nullptr);
}

// No step is run and gravity is off, so the velocity can change only through the deactivation
// itself. The body leaves the main scene and returns, and the three components must come back as
// set.
TEST_F(RigidbodyTest, ABodyDeactivatedAndReactivatedKeepsItsVelocity)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 50, 0));
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->GetGameObject()->Deactivate(0);
    EXPECT_FALSE(body->IsInMainScene());
    body->GetGameObject()->Activate();
    EXPECT_TRUE(body->IsInMainScene());
    const Vector3f v = body->GetVelocity();
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.0f, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f, 1e-5f);
}

// The interpolation setting and its record have different lifetimes: the record goes when the
// object is deactivated, while the setting stays. That is why Activate brings a record back
// without another SetInterpolation.
TEST_F(RigidbodyTest, AnInterpolatingBodyOnAnInactiveObjectHasNoRecord)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
    body->SetInterpolation(1);
    EXPECT_NE(body->GetInterpolationRecord(), nullptr);
    body->GetGameObject()->Deactivate(0);
    EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
    body->GetGameObject()->Activate();
    EXPECT_NE(body->GetInterpolationRecord(), nullptr);
}

// Puts a body 70 links below the top. Depth buckets end at 63, so deeper bodies share the last one
// and a warning is logged.
TEST_F(RigidbodyTest, ADeepHierarchyLogsAtEveryDepthSetting)
{
    GameObject* top = NewObject("Top", Vector3f(0, 0, 0));
    GameObject* parent = top;
    for (int i = 0; i < 70; ++i)
    {
        GameObject* next = CreateGameObject("Link", "Transform", nullptr);
        TransformOf(*next)->SetParent(TransformOf(*parent));
        parent = next;
    }
    // Dropped here so that the text searched below comes from adding the body alone.
    TestConsoleText().clear();
    Rigidbody* body = Add<Rigidbody>(*parent);
    EXPECT_EQ(body->GetDepthBucket(), 63);
    const std::string text = TestConsoleText();
    const std::string message = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    ASSERT_NE(text.find(message), std::string::npos);
    // Filing the body again where it already is still warns, once for each filing.
    for (int depth : {63, 70})
    {
        TestConsoleText().clear();
        PhysicsStep::SetRigidbodyDepth(depth, body);
        EXPECT_EQ(body->GetDepthBucket(), 63);
        EXPECT_EQ(CountOf(TestConsoleText(), message), 1u) << depth;
    }
    TestConsoleText().clear();
    // 62 is the deepest bucket that stays silent. 63 already warns, although it is stored
    // unchanged, because from there on the order between nested bodies can no longer be told.
    PhysicsStep::SetRigidbodyDepth(62, body);
    EXPECT_EQ(body->GetDepthBucket(), 62);
    EXPECT_EQ(TestConsoleText(), "");
}

// Bit 1 asks for stay and gives group 2; bit 2 without bit 1 gives group 1; an empty mask gives
// group 0. Mask 3 has both bits and lands in group 2, so stay wins. No step runs, so the crates
// piled on one spot never interact.
TEST_F(RigidbodyTest, MessageInterestChoosesTheActorGroup)
{
    struct Case
    {
        uint32_t mask;
        int group;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{3, 2}, Case{0, 0}})
    {
        Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
        body->SetMessageInterestMask(c.mask);
        EXPECT_EQ(body->GetScene()->GetActorGroup(body->GetActor()), c.group) << c.mask;
    }
}

// The two sides are named differently: the trigger's listener is told the collider that entered,
// "Child", while the message for the child's side goes to the object with the body, "Body". The
// child carries no listener of its own.
TEST_F(RigidbodyTest, ATriggerAndABodysChildColliderBothHear)
{
    GameObject* trigger = NewObject("Trigger", Vector3f(0, 0, 0));
    BoxCollider* box = Add<BoxCollider>(*trigger);
    box->SetSize(Vector3f(4, 4, 4));
    box->SetIsTrigger(true);
    Add<PhysicsListener>(*trigger);
    GameObject* bodyObject = NewObject("Body", Vector3f(0, 0, 0));
    Rigidbody* body = Add<Rigidbody>(*bodyObject);
    body->SetUseGravity(false);
    Add<PhysicsListener>(*bodyObject);
    GameObject* child = NewObject("Child", Vector3f(0, 0, 0));
    TransformOf(*child)->SetParent(TransformOf(*bodyObject));
    Add<SphereCollider>(*child);
    // Two separate steps are needed: the first finds the overlap and sends enter, the second finds
    // it unchanged and sends stay. Within a step the trigger's side is told first.
    PhysicsStep::FixedUpdate();
    PhysicsStep::FixedUpdate();
    const std::vector<std::string> expected = {"Trigger TriggerEnter Child", "Body TriggerEnter Trigger",
                                               "Trigger TriggerStay Child", "Body TriggerStay Trigger"};
    EXPECT_EQ(PhysicsListener::s_Log, expected);
    PhysicsListener::s_Log.clear();
    // The trigger box spans -2 to 2, so y = 50 is well outside. The body is teleported, not swept,
    // and one step is enough for both exits.
    body->SetPosition(Vector3f(0, 50, 0));
    PhysicsStep::FixedUpdate();
    const std::vector<std::string> left = {"Trigger TriggerExit Child", "Body TriggerExit Trigger"};
    EXPECT_EQ(PhysicsListener::s_Log, left);
}

// The crate's underside starts 0.1 above the floor, which takes about 7 steps to fall, so the
// touch comes within the 10. Only enter may then be logged, since the default mask puts the crate
// in group 1.
TEST_F(RigidbodyTest, ContactsReachBothSidesEnterThenStayThenExit)
{
    GameObject* floor = Floor();
    Add<PhysicsListener>(*floor);
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.6f, 0));
    Add<PhysicsListener>(*crate->GetGameObject());
    // The mask is handed over explicitly after the listener has been added. Taken earlier, the
    // object's supported messages would not yet include the listener's.
    crate->SetMessageInterestMask(crate->GetGameObject()->GetSupportedMessages());
    Steps(10);
    ASSERT_GE(PhysicsListener::s_Log.size(), 2u);
    EXPECT_EQ(PhysicsListener::s_Log[0], "Crate CollisionEnter Floor");
    // The body's side is told first and the static collider second. The exit messages below keep
    // the same order.
    EXPECT_EQ(PhysicsListener::s_Log[1], "Floor CollisionEnter Crate") << "the static collider hears it on its object";
    for (size_t i = 2; i < PhysicsListener::s_Log.size(); ++i)
        EXPECT_EQ(PhysicsListener::s_Log[i].find("CollisionStay"), std::string::npos) << "group 1 reports no stay";
    PhysicsListener::s_Log.clear();
    crate->SetPosition(Vector3f(0, 20, 0));
    PhysicsStep::FixedUpdate();
    const std::vector<std::string> exit = {"Crate CollisionExit Floor", "Floor CollisionExit Crate"};
    EXPECT_EQ(PhysicsListener::s_Log, exit);
}

// Checks two things apart from each other: that mask 1 makes the kit go on reporting a lasting
// touch, and how one Collision record is presented to its two receivers.
TEST_F(RigidbodyTest, StayIsReportedForGroupTwoWithNegatedVelocityPerSide)
{
    Floor();
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.6f, 0));
    crate->SetMessageInterestMask(1);
    Steps(20);
    const auto& reports = crate->GetScene()->GetContactReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].events & physicskit::kKitTouch, physicskit::kKitTouch);
    // A record filled by hand, without simulation. Side 0 gets the stored normal and the negated
    // velocity; side 1 gets the stored velocity and the negated normal. So (1, 2, 3) reads as (-1,
    // -2, -3) for side 0, and the normal (0, 1, 0) as (0, -1, 0) for side 1.
    Collision collision;
    collision.relativeVelocity = Vector3f(1, 2, 3);
    collision.contacts.push_back(Collision::ContactPoint{nullptr, nullptr, Vector3f(0, 0, 0), Vector3f(0, 1, 0)});
    collision.side = 0;
    EXPECT_EQ(collision.ReceiverRelativeVelocity(), Vector3f(-1, -2, -3));
    EXPECT_EQ(collision.ReceiverContacts()[0].normal, Vector3f(0, 1, 0));
    collision.side = 1;
    EXPECT_EQ(collision.ReceiverRelativeVelocity(), Vector3f(1, 2, 3));
    EXPECT_EQ(collision.ReceiverContacts()[0].normal, Vector3f(0, -1, 0));
}

// Stored data can hold constraint bits that the setter would drop. The test writes a body, alters
// one byte, reads it back and builds a first actor from it, to show that loading passes the bits
// through and only the setter masks them.
TEST_F(RigidbodyTest, AFirstActorFromStoredDataTakesTheUnmaskedConstraints)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 5, 0));
    body->SetConstraints(physicskit::kKitBodyFrozen);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    body->VirtualWrite(write);
    // The writer is finished before its bytes are copied out, so that buffered output has reached
    // the stream.
    write.GetWriter().Finish();
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    // m_Constraints is followed by m_CollisionDetection only.
    ASSERT_GE(data.size(), 8u);
    // The last two fields are 4-byte integers, so the constraints begin 8 bytes before the end,
    // low byte first. The assertion on 0x7e confirms the position before the byte is changed; a
    // new field at the end would shift it and stop the test here.
    const size_t at = data.size() - 8;
    ASSERT_EQ(data[at], 0x7e);
    data[at] = 0xff;

    // The actor has to go before the read: the point is an actor created from the loaded fields,
    // not an existing one that gets updated.
    body->ReleaseActor(false);
    MemoryStreamBytes stored(data.begin(), data.end());
    MemoryCacheReader source(stored);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, stored.size());
    body->VirtualRead(read);
    EXPECT_EQ(body->GetConstraints(), 0xff);
    // Mode 3: a body read from a file, whose new actor already holds the fields.
    body->OnAfterLoad(3);
    ASSERT_TRUE(body->HasActor());
    physicskit::PhysicsKitScene* scene = body->GetScene();
    // The body was never set kinematic or weightless. Those flags are expected because the
    // constraints are handed to the actor as flag bits, and the two bits outside 0x7e go along
    // with the frozen axes.
    for (uint32_t flag : {physicskit::kKitBodyDisableGravity, physicskit::kKitBodyFrozenPosX,
                          physicskit::kKitBodyFrozenRotZ, physicskit::kKitBodyKinematic})
        EXPECT_TRUE(scene->ReadActorFlag(body->GetActor(), flag)) << flag;
    body->SetConstraints(body->GetConstraints());
    EXPECT_EQ(body->GetConstraints(), 0x7e) << "a setter masks it";
}

// Sets the kit's actor limit to the present count, so the next actor is refused. A collider must
// then be left without a shape, report the refusal once per attempt, and recover once the limit is
// lifted.
TEST_F(RigidbodyTest, ACollidersActorRefusedByTheKitIsToldAndLeavesNoShape)
{
    const std::string message =
        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    ASSERT_NE(scene, nullptr);
    // Keeps the count above zero. The limit is taken from that count, and a limit of 0 means no
    // limit, as its use further down shows, so an empty scene would refuse nothing.
    Add<BoxCollider>(*NewObject("Anchor", Vector3f(0, -5, 0)));
    ASSERT_GT(scene->GetActorCount(), 0);
    scene->SetActorLimit(scene->GetActorCount());
    GameObject* wall = NewObject("Wall", Vector3f(0, 0, 0));
    auto* wallBox = Add<BoxCollider>(*wall);
    GameObject* crate = NewObject("Crate", Vector3f(5, 0, 0));
    auto* crateBox = Add<BoxCollider>(*crate);
    auto* body = Add<Rigidbody>(*crate);
    EXPECT_FALSE(wallBox->HasShape()) << "a static shape's own actor";
    EXPECT_FALSE(body->HasActor());
    // Two failures are told apart here. The wall needs an actor of its own, while the crate's box
    // belongs on its body's actor. With that actor refused, the box must not fall back to a static
    // shape, or the crate would become immovable scenery.
    EXPECT_FALSE(crateBox->HasShape()) << "the body's actor is missing: no static shape in its place";
    EXPECT_EQ(TestConsoleText().find("illegal parameters"), std::string::npos);
    for (Collider* collider : {static_cast<Collider*>(wallBox), static_cast<Collider*>(crateBox)})
    {
        // Cleared for each collider, so the count of 1 belongs to this one Create call. More than
        // one message would mean that a retry reports the same refusal twice.
        TestConsoleText().clear();
        collider->Create();
        EXPECT_FALSE(collider->HasShape());
        EXPECT_EQ(CountOf(TestConsoleText(), message), 1u) << TestConsoleText();
    }

    scene->SetActorLimit(0);
    // Create is called on the colliders only, yet the body ends up with an actor: a collider that
    // finds its body without one has it made on the way.
    crateBox->Create();
    wallBox->Create();
    EXPECT_TRUE(body->HasActor());
    EXPECT_EQ(crateBox->GetAttachedRigidbody(), body);
    EXPECT_TRUE(wallBox->HasShape());
}

// Compares type and name of each stored field in sequence. Binary data is read by position, so a
// swapped, renamed or retyped field would misread existing data. The test that patches the
// constraints also relies on the last two entries.
TEST_F(RigidbodyTest, StoredFormKeepsItsFieldOrder)
{
    Rigidbody* body = Crate("Crate", Vector3f(0, 0, 0));
    TypeTreeNode root;
    GenerateTypeTree(*body, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    const std::vector<std::string> expected = {"PPtr<GameObject> m_GameObject", "float m_Mass", "float m_Drag",
                                               "float m_AngularDrag", "bool m_UseGravity", "bool m_IsKinematic",
                                               "UInt8 m_Interpolate", "int m_Constraints", "int m_CollisionDetection"};
    EXPECT_EQ(names, expected);
}
} // namespace RigidbodyTests

namespace RigidbodyTests
{
TEST_F(RigidbodyTest, AConstantForcePushesItsOwnBodyAndReportsAMissingOneAtEveryStep)
{
    Rigidbody* body = Crate("Pushed", Vector3f(0, 20, 0));
    body->SetUseGravity(false);
    ConstantForce* push = Add<ConstantForce>(*body->GetGameObject());
    push->SetForce(Vector3f(2, 0, 0));
    for (int i = 0; i < 10; ++i)
    {
        // The push comes before the step in each round, because a force acts on the step that
        // follows it. Ten steps of 0.02 s with force 2 on mass 1 give a speed of 2 * 10 * 0.02 =
        // 0.4.
        push->FixedUpdate();
        PhysicsStep::FixedUpdate();
    }
    EXPECT_NEAR(body->GetVelocity().x, 2.0f * 10 * 0.02f, 1e-3f) << "F = m a with mass 1";

    GameObject* parent = NewObject("Parent", Vector3f(0, 30, 0));
    Add<Rigidbody>(*parent);
    GameObject* child = NewObject("Child", Vector3f(0, 30, 0));
    TransformOf(*child)->SetParent(TransformOf(*parent));
    // The child sits below an object that has a body. Once its own body is gone, the force could
    // only work by searching upwards, which it must not do.
    ConstantForce* orphan = Add<ConstantForce>(*child);
    // Adding the force brought a body of its own along: take it away again.
    if (Object* own = child->FindComponentExact(Rigidbody::kClassId))
        DestroyObjectImmediately(own, true);
    TestConsoleText().clear();
    for (int i = 0; i < 5; ++i)
        orphan->FixedUpdate();
    const std::string text = TestConsoleText();
    const std::string message = "ConstantForce requires a Rigidbody component, but non is present.";
    // Five calls must give five messages, so the warning is neither limited to the first call nor
    // merged.
    EXPECT_EQ(CountOf(text, message), 5u) << "the parent's body is not searched; told at every step";
}
} // namespace RigidbodyTests

namespace RigidbodyTests
{
// A floor quad of 4 x 4 facing up, as triangles of a mesh asset.
Mesh* MakeFloorMesh(std::vector<int32_t>& made, bool degenerate = false)
{
    // Returns a mesh that the caller's id list keeps for cleanup. With degenerate set, the
    // vertices stay the same and only the triangles lose their area.
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    made.push_back(mesh->GetInstanceID());
    const Vector3f positions[] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    mesh->SetVertices(positions, 4);
    // Both triangles are wound to face +y. For 0, 2, 1 the edges are (4, 0, 4) and (4, 0, 0), and
    // their cross product is (0, 16, 0).
    const uint16_t indices[] = {0, 2, 1, 0, 3, 2};
    // Each triple repeats a vertex, 0 0 1 and 1 1 2, so both triangles have no area. The indices
    // are still in range and come in threes, so SetIndices accepts them and the refusal comes
    // later, from cooking.
    const uint16_t flat[] = {0, 0, 1, 1, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(degenerate ? flat : indices, 6, 0));
    return mesh;
}

TEST_F(RigidbodyTest, ABodyRestsOnAMeshColliderScaledAndTurned)
{
    struct Case
    {
        Vector3f scale;
        float tilt;
    };
    // (-1, 1, 1) turns the triangles' winding over; bodies rest on them all the same.
    for (const Case& c : {Case{{1, 1, 1}, 0.0f}, Case{{-1, 1, 1}, 0.0f}, Case{{2, 1, 0.5f}, 0.0f}})
    {
        GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
        TransformOf(*ground)->SetLocalScale(c.scale);
        // The scale is set before the collider is added and built. In all cases the floor still
        // reaches under x = z = 0.5, the narrowest being the last, with z from -1 to 1.
        auto* collider = Add<MeshCollider>(*ground);
        collider->SetSharedMesh(MakeFloorMesh(m_Made)->GetInstanceID());
        collider->Create();
        ASSERT_TRUE(collider->HasShape());
        Rigidbody* ball = Ball("Ball", Vector3f(0.5f, 2, 0.5f), 0.5f);
        Steps(100);
        EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.01f) << c.scale.x << " " << c.scale.z;
        // Both go at the end of each round, since the next ground and ball are placed in the same
        // spot. Their ids stay in m_Made and are simply not found at cleanup.
        DestroyObjectImmediately(ball->GetGameObject());
        DestroyObjectImmediately(ground);
    }
    EXPECT_EQ(TestConsoleText(), "");
}

// A collider whose shape could not be built must not give up: assigning the mesh, calling Create
// and changing the transform each try again. The number of cooking messages serves as the count of
// attempts.
TEST_F(RigidbodyTest, AFailedMeshShapeTriesAgainAtEveryCreationAndTransformChange)
{
    GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
    auto* collider = Add<MeshCollider>(*ground);
    Mesh* flat = MakeFloorMesh(m_Made, true);
    flat->SetName("Flat");
    TestConsoleText().clear();
    collider->SetSharedMesh(flat->GetInstanceID());
    for (int i = 0; i < 3; ++i)
        collider->Create();
    EXPECT_FALSE(collider->HasShape());
    // Cooking tells why; the collider adds no message of its own.
    const std::string message = "triangle mesh descriptor refused (no triangle with area)";
    // One attempt from SetSharedMesh plus three from Create make 4.
    EXPECT_EQ(CountOf(TestConsoleText(), message), 4u) << "the new mesh and each creation cook: " << TestConsoleText();
    struct Case
    {
        const char* change;
        Vector3f position;
        Vector3f scale;
    };
    size_t told = 4;
    for (const Case& c : {Case{"moved", {1, 0, 0}, {1, 1, 1}}, Case{"moved again", {2, 0, 0}, {1, 1, 1}},
                          Case{"scaled", {2, 0, 0}, {2, 2, 2}}})
    {
        TransformOf(*ground)->SetPosition(c.position);
        TransformOf(*ground)->SetLocalScale(c.scale);
        const size_t now = CountOf(TestConsoleText(), message);
        // Asks for more messages, not for an exact number, because position and scale are set by
        // two calls and each may try on its own.
        EXPECT_GT(now, told) << c.change << " tries again";
        told = now;
        EXPECT_FALSE(collider->HasShape()) << c.change;
    }
    // Mended data at the next move gives the shape.
    const Vector3f positions[] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    // The mesh object stays the same and only its data is mended. The collider is not touched
    // directly; the move that follows is what makes it try again and succeed.
    flat->SetVertices(positions, 4);
    const uint16_t indices[] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(flat->SetIndices(indices, 6, 0));
    TransformOf(*ground)->SetPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(collider->HasShape());
}
// Cooking is costly, so colliders at unit scale use one kit mesh kept by the Mesh, while a scaled
// collider has the scale baked into one of its own. Pointer equality of the kit meshes tells which
// case applies.
TEST_F(RigidbodyTest, UnscaledMeshCollidersShareTheirMeshsKitMeshAndScaledOnesCookTheirOwn)
{
    Mesh* floor = MakeFloorMesh(m_Made);
    auto meshColliderAt = [&](const char* name, const Vector3f& position, const Vector3f& scale)
    {
        GameObject* ground = NewObject(name, position);
        TransformOf(*ground)->SetLocalScale(scale);
        auto* collider = Add<MeshCollider>(*ground);
        collider->SetSharedMesh(floor->GetInstanceID());
        collider->Create();
        EXPECT_TRUE(collider->HasShape()) << name;
        return collider;
    };
    MeshCollider* a = meshColliderAt("A", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    MeshCollider* b = meshColliderAt("B", Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    // A scale off by only 0.0001 already counts as scaled. Vertex 2 has z = 2, so the baked value
    // is 2 * 1.0001 = 2.0002.
    MeshCollider* scaled = meshColliderAt("Scaled", Vector3f(20, 0, 0), Vector3f(1, 1, 1.0001f));
    EXPECT_TRUE(a->UsesSharedMesh());
    EXPECT_TRUE(b->UsesSharedMesh());
    EXPECT_EQ(a->GetKitMesh(), b->GetKitMesh());
    ASSERT_NE(a->GetKitMesh(), nullptr);
    EXPECT_FALSE(scaled->UsesSharedMesh());
    EXPECT_NE(scaled->GetKitMesh(), a->GetKitMesh());
    EXPECT_NEAR(scaled->GetKitMesh()->GetVertices()[2].z, 2.0002f, 1e-5f) << "the scale is baked in";

    // Moving the scaled collider keeps its kit mesh; a new scale cooks another.
    const physicskit::KitMesh* own = scaled->GetKitMesh();
    TransformOf(*scaled->GetGameObject())->SetPosition(Vector3f(21, 0, 0));
    EXPECT_EQ(scaled->GetKitMesh(), own);
    TransformOf(*scaled->GetGameObject())->SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_TRUE(scaled->HasShape());
    EXPECT_NEAR(scaled->GetKitMesh()->GetVertices()[2].x, 4.0f, 1e-5f);

    // The same mesh again changes nothing; another one builds a new shape at once.
    TestConsoleText().clear();
    const physicskit::KitMesh* shared = b->GetKitMesh();
    b->SetSharedMesh(floor->GetInstanceID());
    EXPECT_EQ(b->GetKitMesh(), shared);
    Mesh* other = MakeFloorMesh(m_Made);
    // No Create call follows: giving a different mesh rebuilds the shape by itself, and
    // GetBuiltMeshID names the mesh the present shape was made from.
    b->SetSharedMesh(other->GetInstanceID());
    EXPECT_TRUE(b->HasShape());
    EXPECT_EQ(b->GetBuiltMeshID(), other->GetInstanceID());
    EXPECT_NE(b->GetKitMesh(), shared);
    b->SetSharedMesh(floor->GetInstanceID());
    EXPECT_EQ(b->GetKitMesh(), shared) << "the first mesh's shared kit mesh is still kept by it";

    // Destroying one sharer leaves the other's shape standing: a body still rests on it.
    DestroyObjectImmediately(a->GetGameObject());
    // The ball lands on collider B, which spans x from 8 to 12. Collider A is gone by then, so a
    // kit mesh freed together with its first user would show here.
    Rigidbody* ball = Ball("Ball", Vector3f(10.5f, 2, 0.5f), 0.5f);
    Steps(100);
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.01f);
    EXPECT_EQ(TestConsoleText(), "");
}

// Changing the detection mode needs new shapes but not new geometry. The cart is scaled, so the
// collider owns its cooked mesh, and an unchanged pointer shows that the mesh was carried over to
// the new shape.
TEST_F(RigidbodyTest, ACollisionDetectionChangeRebuildsAMeshShapeWithoutCooking)
{
    GameObject* cart = NewObject("Cart", Vector3f(0, 3, 0));
    TransformOf(*cart)->SetLocalScale(Vector3f(0.5f, 1, 0.5f));
    Rigidbody* body = Add<Rigidbody>(*cart);
    // A flat floor has no hull: a thin box of its corners rides on the body.
    Mesh* slab = MakeFloorMesh(m_Made);
    std::vector<Vector3f> corners = slab->GetVertices();
    // Iterates over a copy because push_back may reallocate corners and would invalidate the
    // iterators of a loop over it. The four quad corners gain four more raised by 0.2, which gives
    // the hull a volume.
    for (const Vector3f& p : std::vector<Vector3f>(corners))
        corners.push_back(p + Vector3f(0, 0.2f, 0));
    slab->SetVertices(corners.data(), corners.size());
    auto* collider = Add<MeshCollider>(*cart);
    collider->SetConvex(true);
    collider->SetSharedMesh(slab->GetInstanceID());
    collider->Create();
    ASSERT_TRUE(collider->HasShape());
    const physicskit::KitMesh* kit = collider->GetKitMesh();
    body->SetCollisionDetectionMode(2);
    EXPECT_TRUE(collider->HasShape());
    EXPECT_EQ(collider->GetKitMesh(), kit) << "no new cooking";
    // Any other re-creation cooks the scaled collider's mesh again.
    collider->Create();
    EXPECT_NE(collider->GetKitMesh(), nullptr);
    EXPECT_EQ(TestConsoleText(), "");
}

// A shape must not outlive the mesh it was built from, but the collider goes on naming that mesh.
// The reference is an instance id, so it can be kept and compared after the object is gone.
TEST_F(RigidbodyTest, DeletingTheMeshRemovesTheShapeAndTheColliderKeepsItsReference)
{
    Mesh* floor = MakeFloorMesh(m_Made);
    GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
    auto* collider = Add<MeshCollider>(*ground);
    collider->SetSharedMesh(floor->GetInstanceID());
    collider->Create();
    ASSERT_TRUE(collider->HasShape());
    // Saved now, because the floor pointer must not be used once the mesh is destroyed.
    const int32_t meshID = floor->GetInstanceID();
    // The mesh tells its users before it goes.
    floor->CleanupBeforeDestroy();
    DestroyObjectImmediately(floor);
    EXPECT_FALSE(collider->HasShape());
    EXPECT_EQ(collider->GetSharedMeshReference(), meshID);
    // The next transform change tries again and finds no mesh: still no shape, no crash.
    TransformOf(*ground)->SetPosition(Vector3f(1, 0, 0));
    EXPECT_FALSE(collider->HasShape());
    EXPECT_EQ(TestConsoleText(), "");
}

// The nearest of a set of world triangles on a ray, either face (double precision).
bool NearestWorldTriangle(const std::vector<Vector3f>& world, const Vector3f& origin, const Vector3f& direction,
                          double& best, Vector3f& normal)
{
    // The plain reference the cooked mesh is measured against: it tries each triangle and keeps
    // the nearest. With edges e1 and e2 from corner a, it solves for the weights u and v and the
    // ray parameter t. The direction must have unit length for t to be a distance. The results are
    // written only on a hit, so callers use them only when true is returned.
    bool found = false;
    // Three consecutive points form a triangle; the bound k + 2 leaves out an incomplete rest and
    // makes an empty list return false.
    for (size_t k = 0; k + 2 < world.size(); k += 3)
    {
        const double a[3] = {world[k].x, world[k].y, world[k].z};
        const double e1[3] = {world[k + 1].x - a[0], world[k + 1].y - a[1], world[k + 1].z - a[2]};
        const double e2[3] = {world[k + 2].x - a[0], world[k + 2].y - a[1], world[k + 2].z - a[2]};
        const double d[3] = {direction.x, direction.y, direction.z};
        const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        // For a = (0, 0, 0), e1 = (1, 0, 0), e2 = (0, 0, 1) and a ray down from (0.25, 5, 0.25): p
        // = (-1, 0, 0) and det = -1, then u = 0.25, q = (0, 0.25, -5), v = 0.25 and t = 5.
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        // A determinant near zero means that the ray runs in the triangle's plane or the triangle
        // has no area, and the divisions below would blow up. The absolute value keeps triangles
        // seen from behind.
        if (std::fabs(det) < 1e-12)
            continue;
        const double s[3] = {origin.x - a[0], origin.y - a[1], origin.z - a[2]};
        const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        // Inside means that u, v and the remaining weight 1 - u - v are not negative. A negative t
        // lies behind the origin. On equal distance the earlier triangle is kept.
        if (u < 0.0 || v < 0.0 || u + v > 1.0 || t < 0.0 || (found && t >= best))
            continue;
        found = true;
        best = t;
        Vector3f n(static_cast<float>(e1[1] * e2[2] - e1[2] * e2[1]), static_cast<float>(e1[2] * e2[0] - e1[0] * e2[2]),
                   static_cast<float>(e1[0] * e2[1] - e1[1] * e2[0]));
        n = Normalize(n);
        // The normal is turned against the ray whatever the winding. In the example above e1 x e2
        // is (0, -1, 0), which points along the ray, so (0, 1, 0) is returned.
        normal = Dot(n, direction) > 0.0f ? -n : n;
    }
    return found;
}

// Shoots the same rays at the cooked collider and at a brute-force list of the mesh's triangles in
// world space, and expects the same answer for hits and misses alike, under turning, uneven scale
// and mirroring.
TEST_F(RigidbodyTest, RaysThroughTheSceneMeetCookedMeshesAsTheirOwnTrianglesDo)
{
    // A bumpy 4 x 4 grid of quads: heights vary, so triangles tilt every way.
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> positions;
    // Makes 25 vertices in rows of 5, centred on the origin. The remainder by 4 gives heights of
    // 0, 0.3, 0.6 or 0.9: x = 1, z = 0 gives 3 and so 0.9, while x = 1, z = 1 gives 8 % 4 = 0.
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x)
            positions.emplace_back(static_cast<float>(x) - 2.0f, 0.3f * static_cast<float>((x * 3 + z * 5) % 4),
                                   static_cast<float>(z) - 2.0f);
    std::vector<uint16_t> indices;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
        {
            // Index of the quad's corner with the lowest x and z; a + 5 is the same column in the
            // next row. For z = 1, x = 2 it is 7, and the triangles are 7, 12, 8 and 8, 12, 13,
            // both wound upwards.
            const auto a = static_cast<uint16_t>(z * 5 + x);
            indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 5), static_cast<uint16_t>(a + 1),
                                           static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 5),
                                           static_cast<uint16_t>(a + 6)});
        }
    mesh->SetVertices(positions.data(), positions.size());
    ASSERT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0));
    struct Case
    {
        const char* name;
        Vector3f scale;
        Vector3f euler;
    };
    // A fixed seed repeats the same rays on each run, so a failing ray number can be looked up
    // again. The generator is shared by the cases, so each of them gets different rays.
    std::mt19937 random(126);
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    for (const Case& c : {Case{"unscaled", {1, 1, 1}, {0, 0, 0}}, Case{"turned", {1, 1, 1}, {0.3f, 0.8f, -0.2f}},
                          Case{"non-uniform", {2, 0.5f, 3}, {0.4f, -0.6f, 0.1f}},
                          Case{"mirrored", {-1, 1.5f, 1}, {0, 0.5f, 0}}})
    {
        SCOPED_TRACE(c.name);
        GameObject* ground = NewObject("Bumps", Vector3f(1, 2, -1));
        TransformOf(*ground)->SetRotation(Quaternionf::FromEulerRad(c.euler));
        TransformOf(*ground)->SetLocalScale(c.scale);
        auto* collider = Add<MeshCollider>(*ground);
        collider->SetSharedMesh(mesh->GetInstanceID());
        collider->Create();
        ASSERT_TRUE(collider->HasShape());
        // Built from the source vertices through the transform, so nothing of the cooked data
        // enters the expected result.
        std::vector<Vector3f> world;
        for (uint16_t index : indices)
            world.push_back(TransformOf(*ground)->TransformPointFrom(positions[index]));
        int hits = 0;
        for (int ray = 0; ray < 200; ++ray)
        {
            // Origins lie 5 to 11 above the object's position and targets within 0.9 of its
            // height, so the rays come down steeply, while some pass beside the grid and test the
            // misses.
            const Vector3f origin = Vector3f(1, 2, -1) + Vector3f(spread(random), 8.0f + spread(random), spread(random));
            const Vector3f target = Vector3f(1, 2, -1) + Vector3f(spread(random), spread(random) * 0.3f, spread(random));
            const Vector3f direction = Normalize(target - origin);
            double expected = 0.0;
            Vector3f expectedNormal;
            const bool want = NearestWorldTriangle(world, origin, direction, expected, expectedNormal);
            RaycastHit hit;
            const bool got = PhysicsQueries::Raycast(origin, direction, 100.0f, ~0u, hit);
            EXPECT_EQ(got, want) << "ray " << ray;
            if (!want || !got)
                continue;
            ++hits;
            // The tolerance grows with the distance: 1e-4 up to a distance of 1, and 8e-4 at a
            // distance of 8, in keeping with float rounding.
            EXPECT_NEAR(hit.distance, expected, 1e-4 * std::max(1.0, expected)) << ray;
            EXPECT_NEAR(Dot(hit.normal, expectedNormal), 1.0f, 1e-3f) << ray;
            EXPECT_EQ(hit.colliderInstanceID, collider->GetInstanceID());
        }
        // Guards the comparison itself: if nearly all rays missed on both sides, the loop would
        // agree without having tested any hit.
        EXPECT_GT(hits, 50) << "most rays aim at the grid";
        DestroyObjectImmediately(ground);
    }
    EXPECT_EQ(TestConsoleText(), "");
}

// Both objects listen, and each handler tries to destroy the other's object. The attempt must be
// refused with a message, because the second side's report still needs both objects after the
// first handler has returned.
TEST_F(RigidbodyTest, HandlersCannotDestroyImmediatelyWhileReportsAreSent)
{
    GameObject* floor = Floor();
    Add<PhysicsListener>(*floor);
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.6f, 0));
    Add<PhysicsListener>(*crate->GetGameObject());
    crate->SetMessageInterestMask(crate->GetGameObject()->GetSupportedMessages());
    g_DestroyOtherImmediately = true;
    // Ids are saved up front, so the checks below can ask whether the objects exist without
    // touching a pointer that might be dead.
    const int32_t floorId = floor->GetInstanceID();
    const int32_t crateId = crate->GetGameObject()->GetInstanceID();
    Steps(10);
    g_DestroyOtherImmediately = false;
    const std::vector<std::string> both = {"Crate CollisionEnter Floor", "Floor CollisionEnter Crate"};
    EXPECT_EQ(PhysicsListener::s_Log, both) << "both sides hear the touch: neither was destroyed under the other";
    EXPECT_NE(FindObjectByInstanceId(floorId), nullptr);
    EXPECT_NE(FindObjectByInstanceId(crateId), nullptr);
    EXPECT_NE(TestConsoleText().find("Destroying GameObjects immediately is not permitted during physics"),
              std::string::npos)
        << TestConsoleText();
    EXPECT_FALSE(IsDestroyImmediateDisallowed()) << "allowed again after the dispatch";
}

// Stands in for the scripting bindings' maker: answers the record it was given.
const Collision* g_MadeFrom = nullptr;
tressel::Object* RecordingCollisionMaker(const Collision& collision)
{
    g_MadeFrom = &collision;
    // The returned pointer is just the record's address in disguise. It may be compared but never
    // dereferenced as a script object.
    return reinterpret_cast<tressel::Object*>(const_cast<Collision*>(&collision));
}

// Goes through the IPhysics interface, which takes general components. A component of the wrong
// kind must give zero or be ignored, so each getter is also tried with one that does not fit.
TEST_F(RigidbodyTest, ThePhysicsInterfaceReachesBodiesCollidersAndTheScriptCollisionMaker)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    GameObject* ball = NewObject("Ball", Vector3f(0, 5, 0));
    Collider* collider = Add<SphereCollider>(*ball);
    Rigidbody* body = Add<Rigidbody>(*ball);
    RigidbodyStateRecord state;
    state.position = Vector3f(1, 2, 3);
    // 0.70710677 squared is 0.5, so these two entries alone make up a quaternion of unit length,
    // and normalizing it would change nothing beyond rounding.
    state.rotation[2] = 0.70710677f;
    state.rotation[3] = 0.70710677f;
    state.velocity = Vector3f(0, 0, 4);
    state.angularVelocity = Vector3f(0.5f, 0, 0);
    physics->SetRigidbodyState(*body, state);
    RigidbodyStateRecord read;
    physics->GetRigidbodyState(*body, read);
    EXPECT_EQ(read.position, Vector3f(1, 2, 3));
    EXPECT_NEAR(read.rotation[2], 0.70710677f, 1e-6f);
    EXPECT_NEAR(read.rotation[3], 0.70710677f, 1e-6f);
    EXPECT_EQ(read.velocity, Vector3f(0, 0, 4));
    EXPECT_EQ(read.angularVelocity, Vector3f(0.5f, 0, 0));
    EXPECT_EQ(physics->GetRigidbodyVelocity(*body), Vector3f(0, 0, 4));
    // Other components read as zero and take nothing.
    physics->SetRigidbodyState(*collider, state);
    // The record still holds the body's state from the read above. Finding a zero position
    // afterwards shows that the call overwrites it for a component that is not a body, rather than
    // leaving old values.
    physics->GetRigidbodyState(*collider, read);
    EXPECT_EQ(read.position, Vector3f(0, 0, 0));
    EXPECT_EQ(physics->GetRigidbodyVelocity(*collider), Vector3f(0, 0, 0));

    auto* material = static_cast<PhysicMaterial*>(ProduceObject(PhysicMaterial::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(material, nullptr);
    m_Made.push_back(material->GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterialReference(*collider), 0);
    collider->SetMaterial(material->GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterialReference(*collider), material->GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterialReference(*body), 0);
    GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
    auto* meshCollider = Add<MeshCollider>(*ground);
    // The id is returned as it was set; no mesh was made for it, so the getter reports the
    // reference without needing the object.
    meshCollider->SetSharedMesh(1234);
    EXPECT_EQ(physics->GetMeshColliderMeshReference(*meshCollider), 1234);
    EXPECT_EQ(physics->GetMeshColliderMeshReference(*collider), 0);

    Collision collision;
    // Three cases: without a maker the answer is null, with a maker a null record still gives
    // null, and a real record reaches the maker. The maker is global, so it is taken out again at
    // the end.
    EXPECT_EQ(physics->MakeScriptCollision(&collision), nullptr) << "no maker installed";
    SetScriptCollisionMaker(&RecordingCollisionMaker);
    EXPECT_EQ(physics->MakeScriptCollision(nullptr), nullptr);
    EXPECT_EQ(physics->MakeScriptCollision(&collision), reinterpret_cast<tressel::Object*>(&collision));
    EXPECT_EQ(g_MadeFrom, &collision);
    SetScriptCollisionMaker(nullptr);
}

// Between fixed steps the transform is placed on the line from the previous to the current pose at
// t = elapsed / fixed delta, held at 1. The body's own position must stay where the step put it.
TEST_F(RigidbodyTest, FramesWithoutAFixedStepInterpolateByElapsedOverDelta)
{
    auto* time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(time, nullptr);
    m_Made.push_back(time->GetInstanceID());
    // The present managers are saved, because the table is global and the ones made here last only
    // for this test.
    TimeManager* before = GetTimeManagerPtr();
    SetManagerInTable(kTimeManager, time);
    // The manager holds the switch that keeps the step's own write-back from counting as a teleport.
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(manager, nullptr);
    m_Made.push_back(manager->GetInstanceID());
    manager->SetDefaultValues();
    Object* managerBefore = GetManagerFromTable(kPhysicsManager);
    SetManagerInTable(kPhysicsManager, manager);
    ASSERT_TRUE(time->SetFixedDeltaTime(0.02f));
    Rigidbody* body = Ball("Ball", Vector3f(0, 10, 0), 0.5f);
    body->SetUseGravity(false);
    body->SetInterpolation(1);
    body->SetVelocity(Vector3f(5, 0, 0));
    PhysicsStep::FixedUpdate();
    // The pose before the only step. At speed 5 for 0.02 s the body reaches x = 0.1, so the
    // interpolated x runs from 0 to 0.1.
    const Vector3f previous(0, 10, 0);
    const Vector3f current = body->GetPosition();
    ASSERT_NEAR(current.x, 0.1f, 1e-4f);
    Transform* transform = TransformOf(*body->GetGameObject());
    struct Case
    {
        double elapsed;
        float t;
    };
    // Fixed time stands at 0: game time is the time since the last fixed step.
    for (const Case c : {Case{0.0, 0.0f}, Case{0.005, 0.25f}, Case{0.01, 0.5f}, Case{0.02, 1.0f}, Case{0.05, 1.0f}})
    {
        time->SetTime(c.elapsed);
        PhysicsStep::Interpolate();
        const Vector3f expected = previous + (current - previous) * c.t;
        EXPECT_NEAR(transform->GetPosition().x, expected.x, 1e-4f) << c.elapsed;
        EXPECT_NEAR(transform->GetPosition().y, 10.0f, 1e-4f);
        EXPECT_EQ(body->GetPosition(), current) << "interpolation moves the transform, not the body";
    }
    // Restored before TearDown destroys the two managers made here, or the table would go on
    // pointing at dead objects.
    SetManagerInTable(kTimeManager, before);
    SetManagerInTable(kPhysicsManager, managerBefore);
}
TEST_F(RigidbodyTest, ACollisionDetectionModeChangeRebuildsTheShapesOnce)
{
    GameObject* owner = NewObject("Body", Vector3f(0, 5, 0));
    auto* collider = Add<BoxCollider>(*owner);
    Rigidbody* body = Add<Rigidbody>(*owner);
    ASSERT_TRUE(collider->HasShape());
    physicskit::PhysicsKitScene* scene = body->GetScene();
    // Asks the collider for its handle on each call, since a rebuild may replace the shape and an
    // older handle would then be stale.
    auto flags = [&] { return scene->GetShapeFlags(collider->GetShapeHandle()) & physicskit::kKitDynamicDynamicCCD; };
    EXPECT_EQ(flags(), 0u);
    body->SetCollisionDetectionMode(2);
    EXPECT_EQ(flags(), physicskit::kKitDynamicDynamicCCD) << "mode 2 flags the shape";
    // Setting the same mode again leaves the shape alone: its flags, once cleared by hand, stay so.
    scene->SetShapeFlags(collider->GetShapeHandle(), 0);
    body->SetCollisionDetectionMode(2);
    EXPECT_EQ(flags(), 0u) << "the same mode again rebuilds nothing";
    // Mode 1 does not set this flag, so going 2, 1, 2 shows that each real change rebuilds, in
    // both directions.
    body->SetCollisionDetectionMode(1);
    EXPECT_EQ(flags(), 0u);
    body->SetCollisionDetectionMode(2);
    EXPECT_EQ(flags(), physicskit::kKitDynamicDynamicCCD);
    EXPECT_EQ(body->GetCollisionDetectionMode(), 2);
    EXPECT_EQ(scene->GetActorShapes(body->GetActor()).size(), 1u) << "rebuilt, not added";
}
// Defaults put the body back to discrete collision, rebuilding the shapes of a continuous one;
// a load that pushes the fields again leaves shapes built for the same mode alone.
TEST_F(RigidbodyTest, DefaultValuesRebuildAContinuousBodysShapesAndAReloadDoesNot)
{
    GameObject* owner = NewObject("Body", Vector3f(0, 5, 0));
    auto* collider = Add<BoxCollider>(*owner);
    Rigidbody* body = Add<Rigidbody>(*owner);
    physicskit::PhysicsKitScene* scene = body->GetScene();
    auto flags = [&] { return scene->GetShapeFlags(collider->GetShapeHandle()) & physicskit::kKitDynamicDynamicCCD; };
    body->SetCollisionDetectionMode(2);
    ASSERT_EQ(flags(), physicskit::kKitDynamicDynamicCCD);
    // Moved away from the default so that the return to 1 below can be seen.
    body->SetMass(4.0f);
    body->SetDefaultValues();
    EXPECT_EQ(body->GetCollisionDetectionMode(), 0);
    EXPECT_EQ(flags(), 0u) << "the shape is rebuilt for discrete collision";
    EXPECT_EQ(body->GetMass(), 1.0f);

    body->SetCollisionDetectionMode(2);
    scene->SetShapeFlags(collider->GetShapeHandle(), 0);
    // Loading pushes the fields to the existing actor. The mode is still 2, the one the shape was
    // built for, so the mark made by clearing the flag must survive.
    body->OnAfterLoad(0);
    EXPECT_EQ(flags(), 0u) << "the same mode again rebuilds nothing";
    EXPECT_EQ(body->GetCollisionDetectionMode(), 2);
}

// Relative forces and torques act along the body's own axes; a kinematic body takes none.
TEST_F(RigidbodyTest, RelativeForcesAndTorquesFollowTheBodysAxes)
{
    Rigidbody* body = Crate("Turned", Vector3f(0, 5, 0));
    body->SetUseGravity(false);
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn of pi / 2 uses
    // pi / 4. It takes local x to world -z and local z to world x, which the two checks below rely
    // on.
    body->SetRotation(Quaternionf(0.0f, std::sin(0.25f * float(M_PI)), 0.0f, std::cos(0.25f * float(M_PI))));
    // The velocity is read without a step in between, so with this mode value the change takes
    // effect at the call itself.
    body->AddRelativeForce(Vector3f(1, 0, 0), 2);
    const Vector3f v = body->GetVelocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, -1.0f, 1e-5f) << "local x is world -z after a quarter turn about y";
    body->AddRelativeTorque(Vector3f(0, 0, 1), 2);
    const Vector3f w = body->GetAngularVelocity();
    EXPECT_NEAR(w.x, 1.0f, 1e-5f);
    EXPECT_NEAR(w.z, 0.0f, 1e-5f);
    body->SetIsKinematic(true);
    // Read after the switch to kinematic, so the comparison covers only the force that follows and
    // not what the switch may do to the velocity.
    const Vector3f before = body->GetVelocity();
    body->AddRelativeForce(Vector3f(5, 0, 0), 2);
    EXPECT_EQ(body->GetVelocity().z, before.z) << "dropped for a kinematic body";
}

// The world box of a collider's kit shape.
physicskit::KitBounds ShapeBox(Collider& collider)
{
    // Starts as a zeroed box, which is what the caller gets when there is no shape. The failure is
    // recorded by EXPECT, and the test on HasShape keeps an unusable handle from reaching the
    // scene.
    physicskit::KitBounds box{};
    EXPECT_TRUE(collider.HasShape());
    if (collider.HasShape())
    {
        EXPECT_TRUE(GetPhysicsKitScene()->GetShapeWorldBounds(collider.GetShapeHandle(), box));
    }
    return box;
}

// The centre is the upper end of the segment and not its middle. The kit shape behind it is very
// thin, so its world box shows the length and the radius directly.
TEST_F(RigidbodyTest, ARayColliderIsASegmentDownFromItsCentre)
{
    GameObject* holder = NewObject("Ray", Vector3f(0, 0, 0));
    auto* ray = Add<RaycastCollider>(*holder);
    ray->SetLength(2.0f);
    ray->SetCenter(Vector3f(0, 1, 0));
    // Length 2 at centre (0, 1, 0): the segment runs from y = 1 down to y = -1.
    physicskit::KitBounds box = ShapeBox(*ray);
    EXPECT_NEAR(box.min.y, -1.0f, 1e-4f);
    EXPECT_NEAR(box.max.y, 1.0f, 1e-4f);
    // A width of 2e-5 is twice a radius of 1e-5. That radius also extends the box at both ends,
    // which is why the heights below add 2e-5.
    EXPECT_NEAR(box.max.x - box.min.x, 2e-5f, 1e-5f) << "almost no radius";
    RaycastHit hit;
    ASSERT_TRUE(GetRaycastInterface()->Raycast(Vector3f(0, 5, 0), Vector3f(0, -1, 0), 100.0f, ~0u, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    struct Case
    {
        Vector3f scale;
        float height;
    };
    // The height follows the world scale's y alone; zero scale keeps the smallest segment.
    for (const Case c : {Case{{1, 3, 1}, 6.0f}, Case{{3, 1, 3}, 2.0f}, Case{{1, 0, 1}, 1e-5f}})
    {
        TransformOf(*holder)->SetLocalScale(c.scale);
        EXPECT_NEAR(ray->GetScaledLength(), c.height, 1e-6f) << c.scale.y;
        box = ShapeBox(*ray);
        EXPECT_NEAR(box.max.y - box.min.y, c.height + 2e-5f, 1e-4f) << c.scale.x << " " << c.scale.y;
    }
    TransformOf(*holder)->SetLocalScale(Vector3f(1, 1, 1));

    // A trigger is thicker; a new length keeps that radius.
    ray->SetIsTrigger(true);
    ray->Create();
    box = ShapeBox(*ray);
    // Width 0.1 means a radius of 0.05. With length 4 the box is 4 + 2 * 0.05 = 4.1 high, so the
    // new length must have kept the trigger's radius.
    EXPECT_NEAR(box.max.x - box.min.x, 0.1f, 1e-4f);
    ray->SetLength(4.0f);
    box = ShapeBox(*ray);
    EXPECT_NEAR(box.max.x - box.min.x, 0.1f, 1e-4f);
    EXPECT_NEAR(box.max.y - box.min.y, 4.1f, 1e-4f);
    EXPECT_EQ(TestConsoleText(), "");
}

// Each directed edge of a closed surface is met once, and once the other way.
bool ClosedSurface(const physicskit::KitCCDSkeleton& skeleton)
{
    // Triangle 0, 1, 2 gives the directed edges 0-1, 1-2 and 2-0. A neighbour wound the same way
    // round brings 1-0. A hole leaves an edge without its reverse, and a flipped triangle repeats
    // a direction, so both are found. The pairwise count is quadratic, which is fine for the few
    // dozen edges here.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (size_t k = 0; k + 2 < skeleton.indices.size(); k += 3)
        for (int e = 0; e < 3; ++e)
            edges.emplace_back(skeleton.indices[k + e], skeleton.indices[k + (e + 1) % 3]);
    for (const auto& edge : edges)
    {
        if (std::count(edges.begin(), edges.end(), edge) != 1)
            return false;
        if (std::count(edges.begin(), edges.end(), std::make_pair(edge.second, edge.first)) != 1)
            return false;
    }
    // A skeleton without triangles would pass the loop untested, so it is reported as not closed.
    return !edges.empty();
}

// Continuous bodies need a small inner mesh on each primitive shape. The test checks its presence
// per mode, its vertex and triangle counts, that it is closed, and that it follows both size and
// scale.
TEST_F(RigidbodyTest, ContinuousBodiesShapesCarrySkeletonsThatFollowTheirSizes)
{
    struct Case
    {
        const char* kind;
        size_t vertices;
        size_t triangles;
        // Vertex 0 of the skeleton before and after the size doubles (under scale 2 in y).
        physicskit::KitVec3 first;
        physicskit::KitVec3 resized;
    };
    // The skeletons are shrunk copies. A box of 2 x 4 x 6 has half extents 1, 2, 3 and a skeleton
    // at half of that. The sphere's radius 0.5 becomes 0.25. The capsule keeps its half cylinder
    // of 1 and halves only the radius: 1 + 0.25 = 1.25. After resizing, the sphere has radius 1 *
    // 2 and its skeleton 1, and the capsule has 2 + 0.5 = 2.5.
    const Case cases[] = {
        {"box", 8, 12, {0.5f, -1.0f, -1.5f}, {1.0f, -2.0f, -3.0f}},
        {"sphere", 6, 8, {0.0f, -0.25f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {"capsule", 10, 16, {0.0f, -1.25f, 0.0f}, {0.0f, -2.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const std::string kind = c.kind;
        GameObject* holder = NewObject("Holder", Vector3f(0, 5, 0));
        Rigidbody* body = Add<Rigidbody>(*holder);
        body->SetUseGravity(false);
        Collider* collider = nullptr;
        // Holds the resizing step for the chosen kind, so that the shared code below can run it
        // without knowing the collider's type. The collider pointer is captured by value and stays
        // valid until the holder is destroyed.
        std::function<void()> doubleSize;
        if (kind == "box")
        {
            auto* box = Add<BoxCollider>(*holder);
            box->SetSize(Vector3f(2, 4, 6));
            doubleSize = [box] { box->SetSize(Vector3f(4, 4, 12)); };
            collider = box;
        }
        else if (kind == "sphere")
        {
            auto* sphere = Add<SphereCollider>(*holder);
            doubleSize = [sphere] { sphere->SetRadius(1.0f); };
            collider = sphere;
        }
        else
        {
            auto* capsule = Add<CapsuleCollider>(*holder);
            capsule->SetHeight(3.0f);
            // Radius 1 under scale 2 in y: kit radius 1, cylinder 6 - 2.
            doubleSize = [capsule] { capsule->SetRadius(1.0f); };
            collider = capsule;
        }
        physicskit::PhysicsKitScene* scene = body->GetScene();
        EXPECT_EQ(scene->GetShapeCCDSkeleton(collider->GetShapeHandle()), nullptr) << kind << ": discrete, none";
        // Mode 1 is enough for a skeleton, although it does not set the dynamic-dynamic flag that
        // mode 2 does.
        body->SetCollisionDetectionMode(1);
        ASSERT_TRUE(collider->HasShape());
        std::shared_ptr<const physicskit::KitCCDSkeleton> skeleton =
            scene->GetShapeCCDSkeleton(collider->GetShapeHandle());
        ASSERT_NE(skeleton, nullptr) << kind;
        EXPECT_EQ(skeleton->vertices.size(), c.vertices) << kind;
        EXPECT_EQ(skeleton->indices.size(), 3 * c.triangles) << kind;
        EXPECT_TRUE(ClosedSurface(*skeleton)) << kind;
        EXPECT_FLOAT_EQ(skeleton->vertices[0].x, c.first.x) << kind;
        EXPECT_FLOAT_EQ(skeleton->vertices[0].y, c.first.y) << kind;
        EXPECT_FLOAT_EQ(skeleton->vertices[0].z, c.first.z) << kind;

        // A new size and a new scale each give the live shape a new skeleton.
        if (kind == "box")
            TransformOf(*holder)->SetLocalScale(Vector3f(1, 2, 1));
        // The order differs by kind: the box is scaled first and resized last, the others are
        // resized first and scaled last. So a size change must respect an earlier scale, and a
        // scale change an earlier size.
        doubleSize();
        if (kind != "box")
            TransformOf(*holder)->SetLocalScale(Vector3f(1, 2, 1));
        // Fetched again, because the resized shape carries a new skeleton while the older pointer
        // would still show the former one.
        skeleton = scene->GetShapeCCDSkeleton(collider->GetShapeHandle());
        ASSERT_NE(skeleton, nullptr) << kind;
        EXPECT_FLOAT_EQ(skeleton->vertices[0].x, c.resized.x) << kind;
        EXPECT_FLOAT_EQ(skeleton->vertices[0].y, c.resized.y) << kind;
        EXPECT_FLOAT_EQ(skeleton->vertices[0].z, c.resized.z) << kind;

        body->SetCollisionDetectionMode(0);
        EXPECT_EQ(scene->GetShapeCCDSkeleton(collider->GetShapeHandle()), nullptr) << kind << ": discrete again";
        DestroyObjectImmediately(holder);
    }

    // Static shapes and mesh colliders have none.
    GameObject* ground = NewObject("Ground", Vector3f(0, 0, 0));
    auto* still = Add<BoxCollider>(*ground);
    EXPECT_EQ(GetPhysicsKitScene()->GetShapeCCDSkeleton(still->GetShapeHandle()), nullptr);
    GameObject* cart = NewObject("Cart", Vector3f(20, 3, 0));
    Rigidbody* body = Add<Rigidbody>(*cart);
    body->SetCollisionDetectionMode(2);
    Mesh* slab = MakeFloorMesh(m_Made);
    std::vector<Vector3f> corners = slab->GetVertices();
    // Loops over a copy, since appending to corners while iterating over it would invalidate the
    // iterators.
    for (const Vector3f& p : std::vector<Vector3f>(corners))
        corners.push_back(p + Vector3f(0, 0.2f, 0));
    slab->SetVertices(corners.data(), corners.size());
    auto* mesh = Add<MeshCollider>(*cart);
    mesh->SetConvex(true);
    mesh->SetSharedMesh(slab->GetInstanceID());
    ASSERT_TRUE(mesh->HasShape());
    EXPECT_EQ(body->GetScene()->GetShapeCCDSkeleton(mesh->GetShapeHandle()), nullptr);
    EXPECT_EQ(TestConsoleText(), "");
}

// A body's inertia depends on where its shapes are. Moving or turning a child collider must update
// it at once, and the total mass set on the body must stay 2.
TEST_F(RigidbodyTest, AChildColliderMovedOrTurnedCarriesTheBodysMassWithIt)
{
    Mesh* slab = MakeFloorMesh(m_Made);
    std::vector<Vector3f> corners = slab->GetVertices();
    for (const Vector3f& p : std::vector<Vector3f>(corners))
        corners.push_back(p + Vector3f(0, 0.2f, 0));
    slab->SetVertices(corners.data(), corners.size());
    struct Case
    {
        const char* kind;
        bool turn;
    };
    for (const Case& c : {Case{"box", false}, Case{"box", true}, Case{"capsule", false}, Case{"mesh", false},
                          Case{"mesh", true}})
    {
        // The body's own shape stays where it is while the child's moves away from it.
        GameObject* holder = NewObject("Holder", Vector3f(0, 5, 0));
        Add<SphereCollider>(*holder);
        Rigidbody* body = Add<Rigidbody>(*holder);
        body->SetUseGravity(false);
        body->SetMass(2.0f);
        GameObject* child = NewObject("Child", Vector3f(0, 5, 0));
        TransformOf(*child)->SetParent(TransformOf(*holder));
        Collider* collider = nullptr;
        if (std::string(c.kind) == "box")
        {
            auto* box = Add<BoxCollider>(*child);
            // Long in one direction, so that turning it changes the distribution; a cube would
            // hardly show the difference.
            box->SetSize(Vector3f(4, 0.5f, 0.5f));
            collider = box;
        }
        else if (std::string(c.kind) == "capsule")
        {
            auto* capsule = Add<CapsuleCollider>(*child);
            capsule->SetHeight(4.0f);
            collider = capsule;
        }
        else
        {
            auto* mesh = Add<MeshCollider>(*child);
            mesh->SetConvex(true);
            mesh->SetSharedMesh(slab->GetInstanceID());
            collider = mesh;
        }
        ASSERT_TRUE(collider->HasShape()) << c.kind;
        ASSERT_EQ(collider->GetAttachedRigidbody(), body) << c.kind;
        physicskit::PhysicsKitScene* scene = body->GetScene();
        const physicskit::KitVec3 before = scene->GetActorMassSpaceInertia(body->GetActor());
        // 0.38268343 and 0.92387953 are the sine and cosine of 22.5 degrees, so this turns the
        // child by 45 degrees about z.
        if (c.turn)
            TransformOf(*child)->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
        else
            TransformOf(*child)->SetLocalPosition(Vector3f(0, 0, 6));
        const physicskit::KitVec3 after = scene->GetActorMassSpaceInertia(body->GetActor());
        // Demands a difference in at least one component, since a given move need not change all
        // three.
        EXPECT_FALSE(after.x == before.x && after.y == before.y && after.z == before.z)
            << c.kind << (c.turn ? " turned" : " moved") << ": the distribution follows the shape";
        // Nothing is left for a fresh computation to change.
        body->UpdateMassDistribution();
        // Recomputing must give the values already there. Otherwise the move would have left the
        // actor with a partial or outdated result.
        const physicskit::KitVec3 fresh = scene->GetActorMassSpaceInertia(body->GetActor());
        EXPECT_FLOAT_EQ(after.x, fresh.x) << c.kind;
        EXPECT_FLOAT_EQ(after.y, fresh.y) << c.kind;
        EXPECT_FLOAT_EQ(after.z, fresh.z) << c.kind;
        EXPECT_FLOAT_EQ(scene->GetActorMass(body->GetActor()), 2.0f) << c.kind;
        DestroyObjectImmediately(holder);
    }
    EXPECT_EQ(TestConsoleText(), "");
}

// Follows the inertia through solid, trigger, re-created trigger and solid again. Triggers have no
// mass to offer, so what the body shows depends on whether a computation ran and whether it found
// a solid shape.
TEST_F(RigidbodyTest, ATriggerTurnedSolidGivesItsBodyTheShapesMass)
{
    GameObject* holder = NewObject("Crate", Vector3f(0, 5, 0));
    auto* box = Add<BoxCollider>(*holder);
    box->SetSize(Vector3f(4, 0.5f, 0.5f));
    Rigidbody* body = Add<Rigidbody>(*holder);
    body->SetUseGravity(false);
    body->SetMass(2.0f);
    ASSERT_EQ(box->GetAttachedRigidbody(), body);
    physicskit::PhysicsKitScene* scene = body->GetScene();
    const physicskit::KitVec3 solid = scene->GetActorMassSpaceInertia(body->GetActor());
    // The fallback is (1, 1, 1), so the solid values must differ from it for the later checks to
    // mean something. A uniform box of this size and mass 2 has about 0.083 about x and 2.71 about
    // y and z.
    EXPECT_FALSE(solid.x == 1.0f && solid.y == 1.0f && solid.z == 1.0f);

    // Its only shape turned trigger: nothing solid is left to compute from, so nothing changes.
    box->SetIsTrigger(true);
    physicskit::KitVec3 now = scene->GetActorMassSpaceInertia(body->GetActor());
    EXPECT_FLOAT_EQ(now.x, solid.x);
    EXPECT_FLOAT_EQ(now.y, solid.y);
    EXPECT_FLOAT_EQ(now.z, solid.z);
    // Made as a trigger, the body has the fallback distribution.
    box->Create();
    now = scene->GetActorMassSpaceInertia(body->GetActor());
    EXPECT_FLOAT_EQ(now.x, 1.0f);
    EXPECT_FLOAT_EQ(now.y, 1.0f);
    EXPECT_FLOAT_EQ(now.z, 1.0f);
    // Solid again: the distribution comes from the shape at once.
    box->SetIsTrigger(false);
    now = scene->GetActorMassSpaceInertia(body->GetActor());
    EXPECT_FLOAT_EQ(now.x, solid.x);
    EXPECT_FLOAT_EQ(now.y, solid.y);
    EXPECT_FLOAT_EQ(now.z, solid.z);
    EXPECT_FLOAT_EQ(scene->GetActorMass(body->GetActor()), 2.0f);
    EXPECT_EQ(TestConsoleText(), "");
}

// A ray shape adds nothing to the mass distribution, and its link to a body is decided at
// creation. Re-parenting moves the shape but does not by itself change the actor it belongs to.
TEST_F(RigidbodyTest, ARayColliderAddsNoMassAndKeepsItsBodyUntilRecreated)
{
    GameObject* first = NewObject("First", Vector3f(0, 5, 0));
    Rigidbody* firstBody = Add<Rigidbody>(*first);
    firstBody->SetMass(3.0f);
    GameObject* wheel = NewObject("Wheel", Vector3f(0, 5, 0));
    TransformOf(*wheel)->SetParent(TransformOf(*first));
    auto* ray = Add<RaycastCollider>(*wheel);
    ASSERT_EQ(ray->GetAttachedRigidbody(), firstBody);
    // Forces a computation with the ray shape already attached, so the fallback values below show
    // that the shape was passed over and not merely not yet counted.
    firstBody->UpdateMassDistribution();
    physicskit::PhysicsKitScene* scene = firstBody->GetScene();
    // Only ray shapes: the fallback distribution.
    EXPECT_FLOAT_EQ(scene->GetActorMass(firstBody->GetActor()), 3.0f);
    const physicskit::KitVec3 inertia = scene->GetActorMassSpaceInertia(firstBody->GetActor());
    EXPECT_FLOAT_EQ(inertia.x, 1.0f);
    EXPECT_FLOAT_EQ(inertia.y, 1.0f);
    EXPECT_FLOAT_EQ(inertia.z, 1.0f);

    // Re-parented under another body, the shape stays on the old actor, at its new pose
    // relative to the old body, until something re-creates it.
    GameObject* second = NewObject("Second", Vector3f(10, 5, 0));
    Rigidbody* secondBody = Add<Rigidbody>(*second);
    TransformOf(*wheel)->SetParent(TransformOf(*second));
    TransformOf(*wheel)->SetPosition(Vector3f(10, 7, 0));
    ASSERT_TRUE(ray->HasShape());
    EXPECT_EQ(ray->GetAttachedRigidbody(), firstBody);
    EXPECT_EQ(scene->GetShapeActor(ray->GetShapeHandle()), firstBody->GetActor());
    EXPECT_TRUE(scene->GetActorShapes(secondBody->GetActor()).empty());
    // The box sits at x = 10 with its top at y = 7, where the wheel was moved, although the shape
    // still belongs to the first body's actor. Its local pose was therefore recalculated against
    // the old body.
    physicskit::KitBounds box = ShapeBox(*ray);
    EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, 10.0f, 1e-4f);
    EXPECT_NEAR(box.max.y, 7.0f, 1e-4f);

    // Create looks for the body again along the present parents, so the shape leaves the first
    // actor and joins the second. The empty list below shows that no copy stays behind.
    ray->Create();
    EXPECT_EQ(ray->GetAttachedRigidbody(), secondBody);
    EXPECT_EQ(scene->GetShapeActor(ray->GetShapeHandle()), secondBody->GetActor());
    EXPECT_TRUE(scene->GetActorShapes(firstBody->GetActor()).empty());
}

// Length and centre are moved off their defaults first, so that Reset visibly restores them. The
// field list then fixes the stored order: the shared collider fields come first, the ray's own
// centre and length last.
TEST_F(RigidbodyTest, ARayColliderKeepsItsStoredFormAndResetsWithoutBounds)
{
    GameObject* holder = NewObject("Ray", Vector3f(0, 0, 0));
    auto* ray = Add<RaycastCollider>(*holder);
    EXPECT_FLOAT_EQ(ray->GetLength(), 1.0f);
    ray->SetLength(7.0f);
    ray->SetCenter(Vector3f(1, 2, 3));
    ray->Reset();
    EXPECT_FLOAT_EQ(ray->GetLength(), 1.0f) << "no bounds on an empty object";
    EXPECT_EQ(ray->GetCenter(), Vector3f(0, 0, 0));
    TypeTreeNode root;
    GenerateTypeTree(*ray, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Type + " " + child.m_Name);
    const std::vector<std::string> expected = {"PPtr<GameObject> m_GameObject", "PPtr<PhysicMaterial> m_Material",
                                               "bool m_IsTrigger", "bool m_Enabled", "Vector3f m_Center",
                                               "float m_Length"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(root.m_Type, "RaycastCollider");
}
TEST_F(RigidbodyTest, AStaticCollidersInterestChoosesItsSideOfThePair)
{
    // The body hears nothing; the floor's own interest decides what the pair reports.
    PhysicsListener::s_Mask = 0;
    GameObject* floor = Floor();
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.6f, 0));
    crate->SetMessageInterestMask(0);
    // Floor returns the game object, so its collider is found by going through the components and
    // testing each one's type.
    Collider* ground = nullptr;
    for (int i = 0; i < floor->GetComponentCount(); ++i)
        if (auto* collider = dynamic_cast<Collider*>(floor->GetComponentAtIndex(i)))
            ground = collider;
    ASSERT_NE(ground, nullptr);
    physicskit::PhysicsKitScene* scene = crate->GetScene();
    EXPECT_EQ(scene->GetStaticShapeActorGroup(ground->GetShapeHandle()), 0);
    // Landed and touching, not yet asleep.
    Steps(30);
    // A sleeping crate might also give no reports, so this rules that out before the empty list is
    // put down to the groups.
    ASSERT_FALSE(crate->IsSleeping());
    EXPECT_TRUE(scene->GetContactReports().empty()) << "group 0 with group 0 reports nothing";
    struct Case
    {
        uint32_t mask;
        int group;
        bool stay;
    };
    // The crate stays at mask 0 throughout, so the result comes from the floor's side alone. Group
    // 1 does not report a lasting touch, group 2 does, and mask 3 counts as group 2.
    for (const Case c : {Case{2, 1, false}, Case{1, 2, true}, Case{3, 2, true}})
    {
        ground->SupportedMessagesDidChange(c.mask);
        EXPECT_EQ(scene->GetStaticShapeActorGroup(ground->GetShapeHandle()), c.group) << c.mask;
        // Woken each round, because the extra steps could otherwise let the crate fall asleep
        // before the later cases.
        crate->WakeUp();
        Steps(1);
        const auto& reports = scene->GetContactReports();
        const bool stay = !reports.empty() && (reports[0].events & physicskit::kKitTouch) != 0;
        EXPECT_EQ(stay, c.stay) << c.mask;
    }
    // A body's shapes report with the body's group: they have no static group of their own.
    ASSERT_FALSE(scene->GetActorShapes(crate->GetActor()).empty());
    // The group is set on a shape that belongs to a body, and reading it back gives 0: the call
    // has no effect there, since the body's own group decides.
    scene->SetStaticShapeActorGroup(scene->GetActorShapes(crate->GetActor()).front(), 2);
    EXPECT_EQ(scene->GetStaticShapeActorGroup(scene->GetActorShapes(crate->GetActor()).front()), 0);
}
// A sleeping pair is no longer simulated, which must not be taken for the end of the touch. The
// log has to hold the same two enter messages after sleeping and after waking.
TEST_F(RigidbodyTest, ABodyThatSleepsAndWakesOnTheFloorNeitherLeavesNorEntersAgain)
{
    GameObject* floor = Floor();
    Add<PhysicsListener>(*floor);
    Rigidbody* crate = Crate("Crate", Vector3f(0, 0.55f, 0));
    Add<PhysicsListener>(*crate->GetGameObject());
    crate->SetMessageInterestMask(crate->GetGameObject()->GetSupportedMessages());
    Steps(300);
    ASSERT_TRUE(crate->IsSleeping());
    const std::vector<std::string> entered = {"Crate CollisionEnter Floor", "Floor CollisionEnter Crate"};
    EXPECT_EQ(PhysicsListener::s_Log, entered) << "falling asleep ends no touch";
    crate->WakeUp();
    Steps(10);
    EXPECT_EQ(PhysicsListener::s_Log, entered) << "waking starts none";
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.01f);
}
// The collider and its convex switch come before the body, so the body takes over a shape that was
// static until then. The hull is then dropped on the floor to check its size by where it rests.
TEST_F(RigidbodyTest, AConvexMeshColliderRidesOnItsBodyAsTheMeshsHull)
{
    Floor();
    Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(mesh->GetInstanceID());
    // A unit cube's corners with its twelve triangles.
    std::vector<Vector3f> corners;
    // The bits of k choose the signs: bit 1 for x, bit 2 for y, bit 4 for z. Corner 5 is therefore
    // (0.5, -0.5, 0.5). The face list below depends on this numbering.
    for (int k = 0; k < 8; ++k)
        corners.emplace_back((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f);
    mesh->SetVertices(corners.data(), 8);
    const uint16_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    ASSERT_TRUE(mesh->SetIndices(faces, 36, 0));
    GameObject* rock = NewObject("Rock", Vector3f(0, 3, 0));
    TransformOf(*rock)->SetLocalScale(Vector3f(1, 0.5f, 1));
    auto* collider = Add<MeshCollider>(*rock);
    collider->SetSharedMesh(mesh->GetInstanceID());
    collider->SetConvex(true);
    Rigidbody* body = Add<Rigidbody>(*rock);
    ASSERT_TRUE(collider->HasShape());
    EXPECT_EQ(collider->GetAttachedRigidbody(), body);
    Steps(150);
    // The cube's half height of 0.5 times the y scale of 0.5 gives 0.25. An unscaled hull would
    // rest at 0.5.
    EXPECT_NEAR(body->GetPosition().y, 0.25f, 0.02f) << "the scaled hull rests on its lowest face";
    // Back to triangles: the shape is re-created, still on the body, not added twice.
    collider->SetConvex(false);
    ASSERT_TRUE(collider->HasShape());
    EXPECT_EQ(collider->GetAttachedRigidbody(), body);
    // Exactly one shape on the actor shows that the hull was taken off when the triangle shape
    // replaced it.
    EXPECT_EQ(body->GetScene()->GetActorShapes(body->GetActor()).size(), 1u);
    EXPECT_EQ(TestConsoleText(), "");
}
} // namespace RigidbodyTests
