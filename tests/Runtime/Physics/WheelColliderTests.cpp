// The wheel collider: a body required (and a body added above creating the wheel), no
// material, sizes from the Y scale, the mass floor, setters that wake the body, triggers that
// last only until re-creation, and four wheels carrying a body where spring meets weight.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "platform/physicskit/PhysicsKitWheel.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace WheelColliderTests
{
// Builds small hierarchies of game objects, adds wheels and bodies through the engine's own add
// call, and compares the component's getters with the shape description the physics kit holds.
// NewObject records each object's instance id in m_Made and TearDown destroys them, so the tests
// can share one kit scene. Console text is captured from SetUp on; where a message is expected
// later in a test, the text is cleared first so that the search can't match an earlier one.
class WheelColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // Newest first, so children made after their parent go before it. Ids are looked up
        // instead of keeping pointers, so an object that is already gone is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
        SetConsoleOutputHook(nullptr);
    }
    GameObject* NewObject(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        Transform* transform = TransformOf(*gameObject);
        // Parenting comes before the position because the position is in world space: the object
        // ends up at the given point whatever the parent's own pose.
        if (parent != nullptr)
            transform->SetParent(TransformOf(*parent));
        transform->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject) { return dynamic_cast<Transform*>(gameObject.GetTransform()); }
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    static physicskit::KitWheelShapeDesc KitWheel(WheelCollider& wheel)
    {
        physicskit::KitWheelShapeDesc desc;
        EXPECT_TRUE(GetPhysicsKitScene()->Wheels().GetDesc(wheel.GetShapeHandle(), desc));
        return desc;
    }
    std::vector<int32_t> m_Made;
};

TEST_F(WheelColliderTest, AWheelNeedsABodyAboveItAndTakesNoMaterial)
{
    GameObject* cart = NewObject("Cart", Vector3f(0, 30, 0));
    GameObject* hub = NewObject("Hub", Vector3f(0, 30, 0), cart);
    auto* wheel = Add<WheelCollider>(*hub);
    EXPECT_FALSE(wheel->HasShape());
    EXPECT_NE(TestConsoleText().find("WheelCollider requires an attached Rigidbody to function."), std::string::npos);

    // The body above makes the wheel's shape on its actor.
    auto* body = Add<Rigidbody>(*cart);
    // Adding the body is all that happened since the shape was missing. The assertion ends the
    // test on failure because the checks below pass the shape's handle to the kit.
    ASSERT_TRUE(wheel->HasShape());
    EXPECT_EQ(wheel->GetAttachedRigidbody(), body);
    EXPECT_TRUE(GetPhysicsKitScene()->Wheels().IsWheel(wheel->GetShapeHandle()));
    EXPECT_EQ(GetPhysicsKitScene()->GetShapeMaterial(wheel->GetShapeHandle()), 2) << "friction comes from the tyres";

    TestConsoleText().clear();
    wheel->SetMaterial(body->GetInstanceID());
    EXPECT_NE(TestConsoleText().find("Setting the Material property is not supported for Colliders of type "),
              std::string::npos);

    // A trigger lasts until the wheel is made again.
    wheel->SetIsTrigger(true);
    EXPECT_TRUE(wheel->GetIsTrigger());
    wheel->Create();
    EXPECT_FALSE(wheel->GetIsTrigger());
    EXPECT_TRUE(wheel->HasShape());
}

TEST_F(WheelColliderTest, SizesFollowTheYScaleAndTheMassHasAFloor)
{
    GameObject* cart = NewObject("Cart", Vector3f(0, 40, 0));
    Add<Rigidbody>(*cart);
    GameObject* hub = NewObject("Hub", Vector3f(0, 40, 0), cart);
    // X and Z differ from Y so that a wrong axis shows: with Y the radius is 0.6 * 0.5 = 0.3, with
    // X it would be 1.2.
    TransformOf(*hub)->SetLocalScale(Vector3f(2, 0.5f, 2));
    auto* wheel = Add<WheelCollider>(*hub);
    wheel->SetRadius(0.6f);
    wheel->SetSuspensionDistance(0.4f);
    ASSERT_TRUE(wheel->HasShape());
    EXPECT_FLOAT_EQ(wheel->GetScaledRadius(), 0.3f);
    EXPECT_FLOAT_EQ(wheel->GetScaledSuspensionDistance(), 0.2f);
    EXPECT_FLOAT_EQ(KitWheel(*wheel).radius, 0.3f);
    EXPECT_FLOAT_EQ(KitWheel(*wheel).suspensionTravel, 0.2f);
    // A new scale reaches the kit.
    TransformOf(*hub)->SetLocalScale(Vector3f(1, 2, 1));
    // Neither a setter nor Create runs in between; the transform change alone carries the sizes
    // over: 0.6 * 2 = 1.2 and 0.4 * 2 = 0.8.
    EXPECT_FLOAT_EQ(KitWheel(*wheel).radius, 1.2f);
    EXPECT_FLOAT_EQ(KitWheel(*wheel).suspensionTravel, 0.8f);

    // The kit takes the inverse of the mass, so zero would mean a division by zero. The floor of
    // 1e-5 bounds the inverse at 1e5; an ordinary mass of 4 gives 0.25.
    wheel->SetMass(0.0f);
    EXPECT_FLOAT_EQ(wheel->GetMass(), 1e-5f);
    EXPECT_FLOAT_EQ(KitWheel(*wheel).inverseWheelMass, 1e5f);
    wheel->SetMass(4.0f);
    EXPECT_FLOAT_EQ(KitWheel(*wheel).inverseWheelMass, 0.25f);

    // A curve the kit refuses leaves the live wheel as it was and says so.
    TestConsoleText().clear();
    WheelFrictionCurve flat{2.0f, 1.0f, 2.0f, 1.0f, 1.0f};
    wheel->SetForwardFriction(flat);
    EXPECT_NE(TestConsoleText().find("This collider has some illegal parameters"), std::string::npos);
    EXPECT_FLOAT_EQ(KitWheel(*wheel).longitudalTireForceFunction.extremumSlip, 1.0f);
    // Made afresh with it, the wheel has no shape.
    wheel->Create();
    // The component has kept the refused curve even though the live shape did not take it, so
    // building from the stored values fails here.
    EXPECT_FALSE(wheel->HasShape());
}

TEST_F(WheelColliderTest, EverySetterWakesTheBody)
{
    GameObject* cart = NewObject("Cart", Vector3f(0, 50, 0));
    auto* body = Add<Rigidbody>(*cart);
    auto* wheel = Add<WheelCollider>(*cart);
    ASSERT_TRUE(wheel->HasShape());
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"centre", [&] { wheel->SetCenter(Vector3f(0, -0.2f, 0)); }},
        {"radius", [&] { wheel->SetRadius(0.5f); }},
        {"travel", [&] { wheel->SetSuspensionDistance(0.3f); }},
        {"spring", [&] { wheel->SetSuspensionSpring(JointSpring{50.0f, 5.0f, 0.0f}); }},
        {"forward", [&] { wheel->SetForwardFriction(WheelFrictionCurve{0.5f, 100.0f, 1.0f, 50.0f, 1.0f}); }},
        {"sideways", [&] { wheel->SetSidewaysFriction(WheelFrictionCurve{0.5f, 100.0f, 1.0f, 50.0f, 1.0f}); }},
        {"mass", [&] { wheel->SetMass(2.0f); }},
    };
    for (const auto& [name, set] : setters)
    {
        // The setter before has woken the body, so it is put back to sleep each time; without the
        // assertion a body that was awake anyway would pass.
        body->Sleep();
        ASSERT_TRUE(body->IsSleeping());
        set();
        EXPECT_FALSE(body->IsSleeping()) << name;
    }
    // Waking is not enough, the values must have arrived too: the spring is 50, and the sideways
    // curve's peak of 100 is read from the kit's lateral function.
    const physicskit::KitWheelShapeDesc desc = KitWheel(*wheel);
    EXPECT_FLOAT_EQ(desc.suspension.spring, 50.0f);
    EXPECT_FLOAT_EQ(desc.lateralTireForceFunction.extremumValue, 100.0f);
}

TEST_F(WheelColliderTest, FourWheelsCarryTheirBodyWhereSpringMeetsWeight)
{
    GameObject* floor = NewObject("Floor", Vector3f(100, -0.5f, 0));
    Add<BoxCollider>(*floor)->SetSize(Vector3f(20, 1, 20));
    GameObject* cart = NewObject("Cart", Vector3f(100, 0.8f, 0));
    auto* body = Add<Rigidbody>(*cart);
    // The chassis spans y 0.7 to 0.9, so it stays clear of the floor when the body sinks by about
    // 0.1, and the wheels alone carry it.
    Add<BoxCollider>(*cart)->SetSize(Vector3f(1, 0.2f, 2));
    body->SetMass(4.0f);
    std::vector<WheelCollider*> wheels;
    for (float x : {-0.6f, 0.6f})
        for (float z : {-0.9f, 0.9f})
        {
            GameObject* hub = NewObject("Hub", Vector3f(100 + x, 0.7f, z), cart);
            auto* wheel = Add<WheelCollider>(*hub);
            wheel->SetRadius(0.3f);
            wheel->SetSuspensionDistance(0.4f);
            // The hub starts radius plus travel, 0.3 + 0.4, above the floor's top at y = 0. Four
            // dampers of 20 against four springs of 100 and a mass of 4 give critical damping, 80
            // = 2 * sqrt(400 * 4), so the body settles without swinging.
            wheel->SetSuspensionSpring(JointSpring{100.0f, 20.0f, 0.0f});
            wheels.push_back(wheel);
        }
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    for (int k = 0; k < 400; ++k)
        scene->Simulate(0.02f);
    // Weight over the four springs together: 39.24 / 400 = 0.0981, well inside the travel of 0.4.
    // The hubs sit evenly around the centre, so each wheel carries the same share.
    const float expected = 4.0f * 9.81f / (4.0f * 100.0f);
    for (WheelCollider* wheel : wheels)
    {
        EXPECT_TRUE(scene->Wheels().HasContact(wheel->GetShapeHandle()));
        EXPECT_NEAR(scene->Wheels().GetCompression(wheel->GetShapeHandle()), expected, expected * 0.02f);
    }
}
TEST_F(WheelColliderTest, StoredFieldsInTheirOrderWithoutMaterialOrTrigger)
{
    GameObject* cart = NewObject("Cart", Vector3f(0, 60, 0));
    Add<Rigidbody>(*cart);
    auto* wheel = Add<WheelCollider>(*cart);
    TypeTreeNode root;
    GenerateTypeTree(*wheel, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Center", "m_Radius", "m_SuspensionDistance",
                                               "m_SuspensionSpring", "m_Mass", "m_ForwardFriction",
                                               "m_SidewaysFriction", "m_Enabled"}));
    // EXPECT_EQ lets the test run on after a mismatch; this assertion guards the indexing of
    // fields 4 and 6 below.
    ASSERT_EQ(root.m_Children.size(), 9u);
    const std::vector<const TypeTreeNode*> fields = [&root] {
        std::vector<const TypeTreeNode*> out;
        for (const TypeTreeNode& child : root.m_Children)
            out.push_back(&child);
        return out;
    }();
    std::vector<std::string> curve;
    for (const TypeTreeNode& child : fields[6]->m_Children)
        curve.push_back(child.m_Name);
    EXPECT_EQ(curve, (std::vector<std::string>{"extremumSlip", "extremumValue", "asymptoteSlip", "asymptoteValue",
                                               "stiffnessFactor"}));
    EXPECT_EQ(fields[6]->m_Type, "WheelFrictionCurve");
    EXPECT_EQ(fields[4]->m_Type, "JointSpring");
}
} // namespace WheelColliderTests
