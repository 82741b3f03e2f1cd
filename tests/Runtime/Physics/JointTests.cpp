// The joint components: frames from anchor and axes, the descriptors each kind hands the kit
// (read back through the kit's saved descriptor), re-creation, breaking and the fields'
// stored form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace JointTests
{
// Stands in for a script: records the joint breaks its game object hears of.
class JointBreakListener : public Component
{
public:
    // The same identifier keys the registration, both message handlers and
    // `Add<JointBreakListener>`, so these agree only as long as they all go through this constant.
    static constexpr int kClassId = 31;
    JointBreakListener(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // Static because the handler is a free function that ignores its receiver; breaks heard by
    // different listeners land in this one list, and it outlives a test, so SetUp empties it.
    static std::vector<float> s_Impulses;
};
std::vector<float> JointBreakListener::s_Impulses;

// Reads the float member of the message, which matches the float parameter kind this handler is
// registered with below.
void OnBreak(void*, int, MessageData& data) { JointBreakListener::s_Impulses.push_back(data.data.floatValue); }

// On a trigger: the game object its enter handler switches off, before the step's broken
// joints are dispatched.
GameObject* g_DeactivateOnTrigger = nullptr;
void OnTriggerDeactivate(void*, int, MessageData&)
{
    // Null outside the one test that sets it, so listeners on triggers elsewhere do nothing. The
    // IsActive check keeps a repeated enter message from switching the object off twice.
    if (g_DeactivateOnTrigger != nullptr && g_DeactivateOnTrigger->IsActive())
        g_DeactivateOnTrigger->Deactivate(0);
}

void RegisterJointBreakListener()
{
    // The base class is registered first because the registration below names Component as its
    // base.
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(JointBreakListener::kClassId, Component::kClassId, "JointBreakListener", sizeof(JointBreakListener),
                  &ProduceObjectOf<JointBreakListener>, false);
}

void InitializeJointBreakListener()
{
    RegisterMessageHandler(JointBreakListener::kClassId, kOnJointBreak, &OnBreak, kMessageParameterFloat);
    // One listener class serves both roles: on a jointed object it records breaks, on a trigger it
    // switches off the chosen object.
    RegisterMessageHandler(JointBreakListener::kClassId, kOnTriggerEnter, &OnTriggerDeactivate, Collider::kClassId);
}
// The comma expression runs the registration for its side effect and yields true, so that
// initialising a namespace-scope constant adds the class without any call from a test.
const bool g_JointListenerAdded =
    (AddClassRegistration(JointBreakListener::kClassId, &RegisterJointBreakListener, &InitializeJointBreakListener),
     true);

// Multiplies degrees into radians, and divides radians back into degrees: 90 becomes about 1.5708.
constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;

// Serializes the component through its own VirtualWrite into memory. The bytes are copied out only
// after Finish has ended the write.
std::vector<uint8_t> WriteJoint(Object& joint)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    joint.VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the fields over an existing component, the counterpart of WriteJoint. Fields that are not
// in the stream keep whatever the target held, which is how the tests tell stored fields from
// unstored ones. It does not call Create.
void ReadJoint(Object& joint, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    joint.VirtualRead(read);
}

// Lists the names of the top-level fields in stored order. Only direct children of the root are
// visited, so a field that is itself a structure counts as one name.
std::vector<std::string> JointFields(Object& object)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    return names;
}

// Builds bodies and joints through the same component calls a scene uses, captures the console,
// and compares joints through the descriptor the kit gives back rather than through the
// component's own fields.
class JointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Console text and impulses are static state, so leftovers from an earlier test would
        // break the checks for empty text and for exactly one impulse.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        JointBreakListener::s_Impulses.clear();
    }
    void TearDown() override
    {
        // Newest objects go first. Each is looked up by identifier, so one that is already gone is
        // skipped instead of being reached through a stale pointer.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
        // The hook is removed last, so messages logged while the objects are destroyed still reach
        // the capture.
        SetConsoleOutputHook(nullptr);
    }
    // Game objects made here are destroyed by TearDown; components need no entry of their own
    // because they hang on a recorded object.
    GameObject* NewObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        TransformOf(*gameObject)->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject) { return dynamic_cast<Transform*>(gameObject.GetTransform()); }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        // A failed add shows up as a non-empty error text, but the test runs on and may receive
        // null, since the check is not fatal.
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    Rigidbody* Body(const char* name, const Vector3f& position, float mass = 1.0f)
    {
        GameObject* object = NewObject(name, position);
        // The box is small, 0.2 on a side, so bodies that tests place several units apart do not
        // touch.
        Add<BoxCollider>(*object)->SetSize(Vector3f(0.2f, 0.2f, 0.2f));
        Rigidbody* body = Add<Rigidbody>(*object);
        body->SetMass(mass);
        return body;
    }
    // Adds the joint to the body's own game object, so that body becomes the joint's first actor
    // unless the bodies are swapped.
    template <class T>
    T* JointOn(Rigidbody* body)
    {
        return Add<T>(*body->GetGameObject());
    }
    static physicskit::KitJointDesc KitDesc(const Joint& joint)
    {
        physicskit::KitJointDesc desc;
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(joint.GetKitJoint(), physicskit::kNoKitJoint);
        GetPhysicsKitScene()->SaveJointDesc(joint.GetKitJoint(), desc);
        return desc;
    }
    // Compares within an absolute tolerance of 1e-5 on each component, since frames come out of
    // float rotations and normalisation.
    static void ExpectVector(const float* actual, const Vector3f& expected, const char* what)
    {
        EXPECT_NEAR(actual[0], expected.x, 1e-5f) << what;
        EXPECT_NEAR(actual[1], expected.y, 1e-5f) << what;
        EXPECT_NEAR(actual[2], expected.z, 1e-5f) << what;
    }
    // Runs the fixed physics step directly, so a test decides exactly how many steps pass.
    static void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            PhysicsStep::FixedUpdate();
    }
    // Instance identifiers of the game objects, in creation order; pointers would dangle for
    // objects destroyed during a test.
    std::vector<int32_t> m_Made;
};

TEST_F(JointTest, FramesFollowAnchorAndAxisEdgeCases)
{
    struct Case
    {
        Vector3f axis;
        Vector3f anchor;
        Vector3f localAxis;
        Vector3f localNormal;
    };
    // A zero axis falls back to x, and a tiny one, 0.002 long, is still scaled to unit length. The
    // last two rows share a direction but differ in length and anchor, and expect normals of
    // opposite sign, so both signs are pinned.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0.002f, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 3}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        Rigidbody* body = Body("Hinged", Vector3f(1, 2, 3));
        auto* joint = JointOn<HingeJoint>(body);
        joint->SetAxis(c.axis);
        joint->SetAnchor(c.anchor);
        // Cleanup drops any live kit joint first; Create on a live joint reloads it with its saved
        // frames and would ignore the new axis and anchor.
        joint->Cleanup();
        joint->Create();
        const physicskit::KitJointDesc desc = KitDesc(*joint);
        ExpectVector(desc.localAxis[0], c.localAxis, "own axis");
        ExpectVector(desc.localNormal[0], c.localNormal, "own normal");
        // Slot 1 is the world here. The body is not rotated, so its local axis and the world axis
        // are the same vector.
        ExpectVector(desc.localAxis[1], c.localAxis, "world axis");
        EXPECT_EQ(desc.actor[0], body->GetActor());
        EXPECT_EQ(desc.actor[1], physicskit::kNoKitActor);
        // The break values were left at their defaults: infinity in the component reaches the kit
        // as FLT_MAX.
        EXPECT_EQ(desc.maxForce, FLT_MAX);
        EXPECT_EQ(desc.maxTorque, FLT_MAX);
        // The kit joint carries the component's instance identifier, not a pointer to it.
        EXPECT_EQ(desc.userData, joint->GetInstanceID());
    }
}

TEST_F(JointTest, ScaledAnchorsAndAutoConfiguredConnectedAnchors)
{
    Rigidbody* body = Body("Scaled", Vector3f(1, 1, 0));
    TransformOf(*body->GetGameObject())->SetLocalScale(Vector3f(2, 2, 2));
    auto* joint = JointOn<FixedJoint>(body);
    joint->SetAnchor(Vector3f(0, 1, 0));
    joint->Cleanup();
    joint->Create();
    physicskit::KitJointDesc desc = KitDesc(*joint);
    // The anchor (0, 1, 0) times the scale 2 gives (0, 2, 0); adding the body's position (1, 1, 0)
    // gives the world anchor (1, 3, 0) checked next.
    ExpectVector(desc.localAnchor[0], Vector3f(0, 2, 0), "the unscaled offset of the scaled anchor");
    ExpectVector(desc.localAnchor[1], Vector3f(1, 3, 0), "the world anchor");
    const Vector3f connected = joint->GetConnectedAnchor();
    EXPECT_FLOAT_EQ(connected.y, 3.0f) << "with no body the connected anchor holds the world position";

    // Connected to a second body: its local anchor is the same world point in its frame.
    Rigidbody* other = Body("Other", Vector3f(1, 5, 0));
    joint->SetConnectedBodyReference(other->GetInstanceID());
    // No Cleanup is needed: a changed connected body makes Create compute fresh frames. The world
    // point (1, 3, 0) minus the other body's position (1, 5, 0) is (0, -2, 0).
    joint->Create();
    desc = KitDesc(*joint);
    EXPECT_EQ(desc.actor[1], other->GetActor());
    ExpectVector(desc.localAnchor[1], Vector3f(0, -2, 0), "anchor in the other body's frame");

    // Auto configure off: the connected anchor stands as given.
    joint->SetAutoConfigureConnectedAnchor(false);
    joint->SetConnectedAnchor(Vector3f(0, 1, 0));
    // Read back without another Create, so the setter itself must have updated the kit joint.
    desc = KitDesc(*joint);
    ExpectVector(desc.localAnchor[1], Vector3f(0, 1, 0), "given anchor, applied to the live joint");
}

TEST_F(JointTest, BreakValuesPassUnchangedExceptInfinity)
{
    // Zero and negative forces are included because they must reach the kit as they are, without
    // clamping or being taken for "unbreakable".
    const float values[] = {0.0f, -5.0f, 250.0f};
    for (float value : values)
    {
        auto* joint = JointOn<FixedJoint>(Body("Fixed", Vector3f(0, 10, 0)));
        joint->SetBreakForce(value);
        joint->SetBreakTorque(std::numeric_limits<float>::infinity());
        joint->Create();
        const physicskit::KitJointDesc desc = KitDesc(*joint);
        EXPECT_EQ(desc.maxForce, value);
        EXPECT_EQ(desc.maxTorque, FLT_MAX);
        // A fixed joint is a six-degree joint with its motions locked; one linear and one angular
        // motion are sampled here.
        EXPECT_EQ(desc.xMotion, physicskit::kKitD6Locked);
        EXPECT_EQ(desc.twistMotion, physicskit::kKitD6Locked);
    }
}

TEST_F(JointTest, ReloadKeepsFramesAndANewBodyRecreates)
{
    Rigidbody* body = Body("Moved", Vector3f(0, 0, 0));
    auto* joint = JointOn<HingeJoint>(body);
    joint->SetAnchor(Vector3f(0, 1, 0));
    joint->Cleanup();
    joint->Create();
    const physicskit::KitJointHandle first = joint->GetKitJoint();
    // Recomputed frames would put the world anchor at (5, 1, 0). The expected (0, 1, 0) shows that
    // the second Create reused the frames from before the move.
    TransformOf(*body->GetGameObject())->SetPosition(Vector3f(5, 0, 0));
    joint->Create();
    EXPECT_EQ(joint->GetKitJoint(), first) << "reloaded in place";
    ExpectVector(KitDesc(*joint).localAnchor[1], Vector3f(0, 1, 0), "the saved frames");

    Rigidbody* other = Body("Other", Vector3f(5, 3, 0));
    joint->SetConnectedBodyReference(other->GetInstanceID());
    // The anchor is now at (5, 1, 0) in the world, which is (0, -2, 0) from the other body at (5,
    // 3, 0). The old saved anchor would have given (-5, -2, 0).
    joint->Create();
    const physicskit::KitJointDesc desc = KitDesc(*joint);
    EXPECT_EQ(desc.actor[1], other->GetActor());
    ExpectVector(desc.localAnchor[1], Vector3f(0, -2, 0), "fresh frames for the new body");

    joint->SetConnectedBodyReference(body->GetInstanceID());
    // CheckConsistency clears a reference to the joint's own body, which would otherwise tie the
    // body to itself.
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetConnectedBodyReference(), 0) << "the own body is no connected body";
}

TEST_F(JointTest, HingeDescriptorLimitsMotorAndSpring)
{
    auto* joint = JointOn<HingeJoint>(Body("Hinge", Vector3f(0, 3, 0)));
    JointLimits limits;
    // Minimum and maximum are deliberately reversed, with different bounces. The two limits must
    // be swapped as pairs: -30 arrives as the low limit together with its 0.5 bounce.
    limits.min = 30.0f;
    limits.minBounce = 0.25f;
    limits.max = -30.0f;
    limits.maxBounce = 0.5f;
    joint->SetLimits(limits);
    joint->SetMotor(JointMotor{360.0f, 7.0f, 1});
    joint->SetSpring(JointSpring{3.0f, 0.5f, 90.0f});
    joint->Create();
    physicskit::KitJointDesc desc = KitDesc(*joint);
    EXPECT_FLOAT_EQ(desc.limitLow.value, -30.0f * kRadiansPerDegree);
    EXPECT_FLOAT_EQ(desc.limitLow.restitution, 0.5f) << "each limit keeps its own bounce";
    EXPECT_FLOAT_EQ(desc.limitHigh.value, 30.0f * kRadiansPerDegree);
    EXPECT_FLOAT_EQ(desc.limitHigh.restitution, 0.25f);
    // The motor speed is converted from degrees to radians as the angles are: 360 becomes 2π, and
    // the spring target 90 becomes π/2.
    EXPECT_FLOAT_EQ(desc.motorVelTarget, 6.2831855f);
    EXPECT_EQ(desc.motorMaxForce, 7.0f);
    EXPECT_TRUE(desc.motorFreeSpin);
    EXPECT_EQ(desc.spring, 3.0f);
    EXPECT_EQ(desc.damper, 0.5f);
    EXPECT_FLOAT_EQ(desc.springTargetValue, 3.1415927f / 2.0f);
    EXPECT_EQ(desc.revoluteFlags, 0u) << "values pass with every use flag off";
    // Checked before the out-of-range limit is set, so swapped limits are shown to pass without a
    // message.
    EXPECT_EQ(TestConsoleText(), "");

    // Beyond a full turn: the kit receives -360 degrees, about -6.2831855 radians, while the
    // component keeps -400 and a message is logged.
    limits.min = -400.0f;
    limits.max = 10.0f;
    joint->SetLimits(limits);
    joint->SetUseLimits(true);
    joint->SetUseMotor(true);
    joint->SetUseSpring(true);
    joint->Create();
    desc = KitDesc(*joint);
    EXPECT_FLOAT_EQ(desc.limitLow.value, -6.2831855f);
    EXPECT_EQ(joint->GetLimits().min, -400.0f) << "the stored limit stays";
    EXPECT_NE(TestConsoleText().find("Limits need to be between -360 and 360 degrees."), std::string::npos);
    EXPECT_EQ(desc.revoluteFlags, physicskit::kKitRevoluteLimitEnabled | physicskit::kKitRevoluteMotorEnabled |
                                      physicskit::kKitRevoluteSpringEnabled);
}

TEST_F(JointTest, SpringJointOrdersItsDistancesAndStoresNoAxis)
{
    auto* joint = JointOn<SpringJoint>(Body("Spring", Vector3f(0, 3, 0)));
    EXPECT_EQ(joint->GetMaxDistance(), 0.5f);
    EXPECT_EQ(joint->GetSpring(), 2.0f);
    // The distances are given the wrong way round. The kit gets them ordered as 1 and 2, but the
    // component keeps 2 as its minimum, as the copy below confirms.
    joint->SetMinDistance(2.0f);
    joint->SetMaxDistance(1.0f);
    joint->Create();
    const physicskit::KitJointDesc desc = KitDesc(*joint);
    EXPECT_EQ(desc.type, physicskit::KitJointType::Distance);
    EXPECT_EQ(desc.minDistance, 1.0f);
    EXPECT_EQ(desc.maxDistance, 2.0f);
    EXPECT_EQ(desc.distanceFlags, 7u);
    EXPECT_EQ(desc.distanceSpring, 2.0f);
    EXPECT_FLOAT_EQ(desc.distanceDamper, 0.2f);

    // Set to something other than the default, so that the copy's (1, 0, 0) can only be its own
    // untouched value.
    joint->SetAxis(Vector3f(0, 0, 1));
    const std::vector<uint8_t> bytes = WriteJoint(*joint);
    auto* copy = JointOn<SpringJoint>(Body("Copy", Vector3f(5, 3, 0)));
    ReadJoint(*copy, bytes);
    EXPECT_EQ(copy->GetAxis(), Vector3f(1, 0, 0)) << "the axis is not stored";
    EXPECT_EQ(copy->GetMinDistance(), 2.0f);
    const std::vector<std::string> fields = JointFields(*joint);
    // The whole list is compared, so an added, dropped or reordered field fails here; the order is
    // that of the stored data.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_GameObject", "m_ConnectedBody", "m_Anchor",
                                                "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor", "m_Spring",
                                                "m_Damper", "m_MinDistance", "m_MaxDistance", "m_BreakForce",
                                                "m_BreakTorque", "m_EnableCollision"}));
}

TEST_F(JointTest, FixedJointStoresOnlyBodyAndBreakValues)
{
    auto* joint = JointOn<FixedJoint>(Body("Fixed", Vector3f(0, 3, 0)));
    EXPECT_EQ(JointFields(*joint), (std::vector<std::string>{"m_GameObject", "m_ConnectedBody", "m_BreakForce",
                                                              "m_BreakTorque", "m_EnableCollision"}));
    // The anchor is moved off its default to show that it gets lost on the round trip, while the
    // break force of 12 survives.
    joint->SetAnchor(Vector3f(1, 2, 3));
    joint->SetBreakForce(12.0f);
    const std::vector<uint8_t> bytes = WriteJoint(*joint);
    auto* copy = JointOn<FixedJoint>(Body("Copy", Vector3f(5, 3, 0)));
    ReadJoint(*copy, bytes);
    EXPECT_EQ(copy->GetAnchor(), Vector3f(0, 0, 0));
    EXPECT_EQ(copy->GetAxis(), Vector3f(1, 0, 0));
    EXPECT_TRUE(copy->GetAutoConfigureConnectedAnchor());
    EXPECT_EQ(copy->GetBreakForce(), 12.0f);
}

TEST_F(JointTest, CharacterJointSwapsAndClampsItsLimits)
{
    auto* joint = JointOn<CharacterJoint>(Body("Limb", Vector3f(0, 3, 0)));
    EXPECT_EQ(joint->GetHighTwistLimit().limit, 70.0f);
    // The low limit lies above the high one, so they are swapped with all their values: the -30
    // entry arrives as the low limit with its bounce 0.2 and damping 4, and the 50 entry as the
    // high limit with its spring 1.
    joint->SetLowTwistLimit(SoftJointLimit{50.0f, 0.1f, 1.0f, 2.0f});
    joint->SetHighTwistLimit(SoftJointLimit{-30.0f, 0.2f, 3.0f, 4.0f});
    joint->Create();
    physicskit::KitJointDesc desc = KitDesc(*joint);
    EXPECT_FLOAT_EQ(desc.twistLimitLow.value, -30.0f * kRadiansPerDegree);
    EXPECT_FLOAT_EQ(desc.twistLimitLow.restitution, 0.2f);
    EXPECT_EQ(desc.twistLimitLow.damping, 4.0f);
    EXPECT_FLOAT_EQ(desc.twistLimitHigh.value, 50.0f * kRadiansPerDegree);
    EXPECT_EQ(desc.twistLimitHigh.spring, 1.0f);
    EXPECT_EQ(desc.xMotion, physicskit::kKitD6Locked);
    EXPECT_EQ(desc.swing1Motion, physicskit::kKitD6Limited);
    EXPECT_EQ(desc.d6Flags, physicskit::kKitD6SlerpDrive);
    EXPECT_EQ(desc.slerpDrive.driveType, 0) << "the rotation drive stays off";
    // The drive's spring value is passed on although its type is 0, so a non-zero spring alone
    // does not mean that the drive acts.
    EXPECT_EQ(desc.slerpDrive.spring, 50.0f);

    joint->SetSwing1Limit(SoftJointLimit{200.0f, 0, 0, 0});
    joint->SetLowTwistLimit(SoftJointLimit{-200.0f, 0, 0, 0});
    // Here the stored values themselves are clamped, 200 to 180 and -200 to -180, unlike the
    // hinge, which keeps its stored limit and clamps only what it sends.
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetSwing1Limit().limit, 180.0f);
    EXPECT_EQ(joint->GetLowTwistLimit().limit, -180.0f);
}

TEST_F(JointTest, ConfigurableJointWorldAxesSwappedBodiesAndRefusals)
{
    Rigidbody* body = Body("Configured", Vector3f(0, 3, 0));
    // A quarter turn about y. It carries the local z anchor (0, 0, 1) to world x, hence (1, 3, 0)
    // below, and would carry a local x axis to -z, so an axis that stays at x must have been read
    // in world space.
    TransformOf(*body->GetGameObject())->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    auto* joint = JointOn<ConfigurableJoint>(body);
    joint->SetAnchor(Vector3f(0, 0, 1));
    joint->SetConfiguredInWorldSpace(true);
    joint->SetProjection(1, 0.5f, 5.0f);
    joint->Cleanup();
    joint->Create();
    physicskit::KitJointDesc desc = KitDesc(*joint);
    ExpectVector(desc.localAxis[1], Vector3f(1, 0, 0), "the axis stays in world space");
    ExpectVector(desc.localAnchor[1], Vector3f(1, 3, 0), "the anchor follows the transform");
    // The projection angle is given as 5 degrees and reaches the kit as about 0.0873 radians.
    EXPECT_FLOAT_EQ(desc.projectionAngle, 0.08726647f);
    EXPECT_EQ(desc.projectionMode, 1);

    joint->SetConfiguredInWorldSpace(false);
    // Swapping exchanges the actors and their frames together; exchanging just one of them would
    // attach the joint at the wrong points.
    joint->SetSwapBodies(true);
    joint->Cleanup();
    joint->Create();
    desc = KitDesc(*joint);
    EXPECT_EQ(desc.actor[0], physicskit::kNoKitActor);
    EXPECT_EQ(desc.actor[1], body->GetActor());
    ExpectVector(desc.localAnchor[1], Vector3f(0, 0, 1), "own frames sit with the own actor");
    ExpectVector(desc.localAnchor[0], Vector3f(1, 3, 0), "the world frame in slot 0");

    joint->SetRotationDriveMode(1);
    // The fourth motion is 0, locked, and the others are 2, free. The Cleanup that follows drops
    // the earlier joint, so its handle cannot be mistaken for a new one.
    joint->SetMotions(2, 2, 2, 0, 2, 2);
    joint->Cleanup();
    joint->Create();
    EXPECT_EQ(joint->GetKitJoint(), physicskit::kNoKitJoint) << "a slerp drive with a locked angle is refused";
}

TEST_F(JointTest, AJointWithoutABodyWarnsOnceAndMakesNothing)
{
    GameObject* object = NewObject("Bodiless", Vector3f(0, 0, 0));
    auto* joint = Add<HingeJoint>(*object);
    ASSERT_NE(joint, nullptr);
    // Adding the joint brought its required body: take it away behind the rules' back.
    if (Component* body = object->FindComponentExact(Rigidbody::kClassId))
        DestroyObjectImmediately(body, true);
    // Clears whatever adding the joint and removing the body logged, so only the two Create calls
    // below are judged.
    TestConsoleText().clear();
    joint->Create();
    joint->Create();
    EXPECT_EQ(joint->GetKitJoint(), physicskit::kNoKitJoint);
    const std::string text = TestConsoleText();
    const std::string warning = "HingeJoint requires a Rigidbody";
    const size_t first = text.find(warning);
    EXPECT_NE(first, std::string::npos);
    // Searching from one past the first hit finds a second warning if the second Create repeated
    // it.
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;
}

TEST_F(JointTest, AnOverloadedJointSendsOneBreakAndIsDestroyed)
{
    // At 50 units of mass the body pulls on its joint with far more than the break force of 10 set
    // below.
    Rigidbody* heavy = Body("Heavy", Vector3f(0, 20, 0), 50.0f);
    Add<JointBreakListener>(*heavy->GetGameObject());
    auto* joint = JointOn<FixedJoint>(heavy);
    joint->SetBreakForce(10.0f);
    joint->Create();
    // Taken before stepping, because the joint pointer is no longer valid once the break has
    // destroyed the component.
    const int32_t id = joint->GetInstanceID();
    Rigidbody* held = Body("Held", Vector3f(4, 20, 0), 50.0f);
    // The control case keeps the default infinite break values. Create is not called here, so the
    // joint must come into being without that call for the body to hold.
    JointOn<FixedJoint>(held);
    Steps(20);
    // Fatal on purpose: the next line reads the first element.
    ASSERT_EQ(JointBreakListener::s_Impulses.size(), 1u);
    EXPECT_GT(JointBreakListener::s_Impulses[0], 0.0f);
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr) << "the broken joint is destroyed";
    EXPECT_LT(heavy->GetPosition().y, 19.5f) << "and the body falls";
    EXPECT_NEAR(held->GetPosition().y, 20.0f, 0.01f) << "an unbreakable joint holds";
}

TEST_F(JointTest, AJointBrokenWhileATriggerHandlerSwitchesItsObjectOffIsDestroyedUntold)
{
    // The joint breaks in the first step; in the same step a body starting inside a trigger
    // enters it, and the trigger's handler, dispatched before broken joints, switches the
    // joint's game object off.
    Rigidbody* heavy = Body("Heavy", Vector3f(0, 20, 0), 50.0f);
    Add<JointBreakListener>(*heavy->GetGameObject());
    auto* joint = JointOn<FixedJoint>(heavy);
    // Almost zero, so that the body's weight breaks the joint in the single step this test runs.
    joint->SetBreakForce(0.001f);
    joint->Create();
    const int32_t id = joint->GetInstanceID();
    GameObject* trigger = NewObject("Trigger", Vector3f(10, 20, 0));
    auto* box = Add<BoxCollider>(*trigger);
    box->SetIsTrigger(true);
    // The trigger needs a listener of its own, since the enter handler is registered for that
    // class. The visitor gets none.
    Add<JointBreakListener>(*trigger);
    Body("Visitor", Vector3f(10, 20, 0));
    g_DeactivateOnTrigger = heavy->GetGameObject();
    Steps(1);
    // Cleared at once, so that no later trigger message reaches an object that TearDown destroys.
    g_DeactivateOnTrigger = nullptr;
    EXPECT_FALSE(heavy->GetGameObject()->IsActive()) << "the trigger's handler ran";
    // Empty although the heavy object does carry a listener: by the time the break is dispatched,
    // the object is inactive.
    EXPECT_TRUE(JointBreakListener::s_Impulses.empty()) << "an inactive object hears no break";
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr) << "the broken joint is destroyed all the same";
    EXPECT_EQ(TestConsoleText(), "");
}

TEST_F(JointTest, AHingedDoorMotorSwingsToItsLimit)
{
    Rigidbody* door = Body("Door", Vector3f(0.5f, 1, 0));
    auto* hinge = JointOn<HingeJoint>(door);
    hinge->SetAxis(Vector3f(0, 1, 0));
    // Half a unit back from the body's centre, which puts the hinge line on the world's y axis and
    // leaves the body on a radius of 0.5.
    hinge->SetAnchor(Vector3f(-0.5f, 0, 0));
    JointLimits limits;
    limits.min = -90.0f;
    limits.max = 90.0f;
    hinge->SetLimits(limits);
    hinge->SetUseLimits(true);
    // At 90 degrees per second the limit is a full second away, so the 150 steps must together
    // cover more than that.
    hinge->SetMotor(JointMotor{90.0f, 50.0f, 0});
    hinge->SetUseMotor(true);
    hinge->Cleanup();
    hinge->Create();
    Steps(150);
    const Vector3f p = door->GetPosition();
    // The hinge stands at the origin, the door's centre half a unit out along x at first.
    const float angle = std::atan2(std::fabs(p.z), p.x) / kRadiansPerDegree;
    // The angle is taken from the absolute z, so a swing to either side passes; the motor's
    // direction is not tested here.
    EXPECT_NEAR(angle, 90.0f, 1.5f);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 0.5f, 0.01f) << "it turns about its hinge";
}
} // namespace JointTests
