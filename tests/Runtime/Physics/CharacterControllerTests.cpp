// The character controller component: capsule sizes from fields and scale, the slope cosine,
// moves with one hit message per touched shape (ending when a handler destroys the
// controller), vertical speed, teleports and root motion with gravity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitController.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace CharacterControllerTests
{
// A component that exists to receive hit messages. Its record and its switch are static because
// the handler is a free function and the tests read them without holding a listener; SetUp
// therefore has to reset them.
class ControllerHitListener : public Component
{
public:
    static constexpr int kClassId = 32;
    ControllerHitListener(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    static std::vector<std::string> s_Hits;
    static bool s_DestroyController;
};
std::vector<std::string> ControllerHitListener::s_Hits;
bool ControllerHitListener::s_DestroyController = false;

// Records the name of the object that was touched, or "?" if the hit, its collider or the
// collider's object is null, so the length of s_Hits still equals the number of deliveries.
void OnHit(void* receiver, int, MessageData& data)
{
    auto* hit = static_cast<ControllerHit*>(data.data.pointer);
    ControllerHitListener::s_Hits.push_back(hit != nullptr && hit->collider != nullptr &&
                                                    hit->collider->GetGameObject() != nullptr
                                                ? hit->collider->GetGameObject()->GetName()
                                                : "?");
    if (ControllerHitListener::s_DestroyController)
    {
        // The receiver comes as a void pointer to an Object, so it is cast back to Object first
        // and then down to the listener; a direct cast could give a wrong address if the base were
        // offset.
        auto* self = static_cast<ControllerHitListener*>(static_cast<Object*>(receiver));
        if (Component* controller = self->GetGameObject()->FindComponentExact(CharacterController::kClassId))
        {
            // Immediate destruction is switched on just around this call and off again afterwards,
            // so the rest of the delivery runs with it disallowed. Only the controller component
            // goes; the listener and its game object stay alive.
            SetDestroyImmediateDisallowed(false);
            DestroyObjectImmediately(controller);
            SetDestroyImmediateDisallowed(true);
        }
    }
}

// The base class is registered first because the new class names it as its parent.
void RegisterControllerHitListener()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(ControllerHitListener::kClassId, Component::kClassId, "ControllerHitListener",
                  sizeof(ControllerHitListener), &ProduceObjectOf<ControllerHitListener>, false);
}

// Ties OnHit to the listener's class. An object without this component has no handler for the
// message, which a test below relies on.
void InitializeControllerHitListener()
{
    RegisterMessageHandler(ControllerHitListener::kClassId, kControllerColliderHit, &OnHit,
                           kMessageParameterControllerColliderHit);
}
// The initialiser exists for its side effect: it hands both functions to the class system during
// static initialisation. The comma operator then yields true, to give the constant a value.
const bool g_ControllerListenerAdded = (AddClassRegistration(ControllerHitListener::kClassId,
                                                             &RegisterControllerHitListener,
                                                             &InitializeControllerHitListener),
                                        true);

class CharacterControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // Statics outlive a test, so hits or the destroy switch left by an earlier one would
        // otherwise leak into the next.
        ControllerHitListener::s_Hits.clear();
        ControllerHitListener::s_DestroyController = false;
    }
    void TearDown() override
    {
        // Destroys the newest objects first and skips ids that no longer resolve. The console hook
        // is removed last, so messages printed during destruction are still captured.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
        SetConsoleOutputHook(nullptr);
    }
    GameObject* NewObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        TransformOf(*gameObject)->SetPosition(position);
        return gameObject;
    }
    static Transform* TransformOf(GameObject& gameObject) { return dynamic_cast<Transform*>(gameObject.GetTransform()); }
    // T needs a kClassId and must be a class the registry can create. A failed add shows up as a
    // test failure through the error text, but the null pointer is still returned to the caller.
    template <class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(gameObject, T::kClassId, nullptr, &error));
        EXPECT_EQ(error, "");
        return component;
    }
    // The position is the centre of the box: a floor at y = -0.5 with height 1 has its top at 0.
    void Box(const char* name, const Vector3f& position, const Vector3f& size)
    {
        Add<BoxCollider>(*NewObject(name, position))->SetSize(size);
    }
    // Standing on a floor whose top is at y = 0, feet at the transform.
    CharacterController* Walker(const Vector3f& position)
    {
        GameObject* object = NewObject("Walker", position);
        auto* controller = Add<CharacterController>(*object);
        // The centre is set before Create, so the kit controller is built with the offset already
        // in place. The kit position is the transform's position plus this centre.
        controller->SetCenter(Vector3f(0, 1.08f, 0));
        controller->Create();
        return controller;
    }
    std::vector<int32_t> m_Made;
};

TEST_F(CharacterControllerTest, SizesFollowFieldsAndScale)
{
    struct Case
    {
        Vector3f scale;
        float height;
        float radius;
        float kitRadius;
        float kitHeight;
    };
    // The kit height leaves out the two round caps: height times the y scale, minus twice the
    // scaled radius. The first row gives 2 - 1 = 1. In the second the caps use up more than the
    // height, 0.5 - 1, so a tiny positive height is used instead. In the third the radius is 0.3 *
    // 2 = 0.6 and the height 2 * 3 - 1.2 = 4.8.
    const Case cases[] = {
        {{1, 1, 1}, 2.0f, 0.5f, 0.5f, 1.0f},
        {{1, 1, 1}, 0.5f, 0.5f, 0.5f, 0.00001f},
        {{2, 3, 1}, 2.0f, 0.3f, 0.6f, 4.8f},
    };
    for (const Case& c : cases)
    {
        GameObject* object = NewObject("Sized", Vector3f(0, 10, 0));
        TransformOf(*object)->SetLocalScale(c.scale);
        auto* controller = Add<CharacterController>(*object);
        controller->SetHeight(c.height);
        controller->SetRadius(c.radius);
        ASSERT_TRUE(controller->HasController());
        EXPECT_NEAR(controller->GetKitController()->GetDesc().radius, c.kitRadius, 1e-5f);
        EXPECT_NEAR(controller->GetKitController()->GetDesc().height, c.kitHeight, 1e-5f);
    }
    CharacterController* controller = Walker(Vector3f(0, 20, 0));
    // The kit takes the slope limit as a cosine, and 0.7071 is that of 45 degrees.
    EXPECT_NEAR(controller->KitSlopeLimit(), 0.70710677f, 1e-6f);
    controller->SetSlopeLimit(120.0f);
    // The cosine of 120 degrees would be -0.5; the limit stops at 0, the value for a vertical
    // wall.
    EXPECT_EQ(controller->KitSlopeLimit(), 0.0f);
    controller->SetIsTrigger(true);
    // The request is refused with a console message and the collider stays solid.
    EXPECT_FALSE(controller->GetIsTrigger());
    EXPECT_NE(TestConsoleText().find("A Character Controller cannot be a trigger."), std::string::npos);
}

TEST_F(CharacterControllerTest, MovesReportHitsAndFlagsAndWriteTheTransform)
{
    Box("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    // The step spans x from 2 to 4 and its top is at y = 0.2.
    Box("Step", Vector3f(3, 0.1f, 0), Vector3f(2, 0.2f, 4));
    CharacterController* controller = Walker(Vector3f(0, 0, 0));
    Add<ControllerHitListener>(*controller->GetGameObject());
    controller->SetVerticalSpeed(-5.0f);
    // Thirty moves of 0.1 end at x = 3, in the middle of the step. The small downward part of each
    // move presses the capsule to the ground, so it stays in contact and follows the surface.
    for (int i = 0; i < 30; ++i)
        controller->Move(Vector3f(0.1f, -0.05f, 0.0f));
    const Vector3f p = TransformOf(*controller->GetGameObject())->GetPosition();
    EXPECT_NEAR(p.x, 3.0f, 0.05f);
    EXPECT_NEAR(p.y, 0.2f, 0.02f) << "it climbed the step";
    EXPECT_NE(controller->GetCollisionFlags() & physicskit::kKitControllerBelow, 0u);
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f) << "landing ends the fall";
    // Other names, such as the floor's, may also be in the list, and repeated ones too, so the
    // test looks for the step anywhere in it.
    bool steppedOn = false;
    for (const std::string& name : ControllerHitListener::s_Hits)
        steppedOn = steppedOn || name == "Step";
    EXPECT_TRUE(steppedOn);
    // The kit controller sits at the capsule's centre, 1.08 above the feet, which rest on the step
    // at 0.2.
    EXPECT_NEAR(controller->GetKitController()->GetPosition().y, 0.2f + 1.08f, 0.02f);

    // A teleport moves the kit controller and stops the fall.
    controller->SetVerticalSpeed(-3.0f);
    // Setting the transform from outside differs from the position written by Move: the kit
    // controller has to follow, and the speed built up so far is dropped.
    TransformOf(*controller->GetGameObject())->SetPosition(Vector3f(-5, 0, 0));
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f);
    EXPECT_NEAR(controller->GetKitController()->GetPosition().x, -5.0f, 1e-5f);
}

TEST_F(CharacterControllerTest, NoHandlerNoHitsAndADestroyingHandlerEndsTheMove)
{
    Box("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    Box("Wall", Vector3f(1, 1, 0), Vector3f(0.2f, 2, 4));
    // The wall reaches from z = -2 to 2, so this walker at z = 3 stands clear of it. It does touch
    // the floor, but with no listener on its object nothing is recorded.
    CharacterController* quiet = Walker(Vector3f(0, 0, 3));
    quiet->Move(Vector3f(0, -0.1f, 0));
    EXPECT_TRUE(ControllerHitListener::s_Hits.empty());

    CharacterController* controller = Walker(Vector3f(0, 0, 0));
    Add<ControllerHitListener>(*controller->GetGameObject());
    ControllerHitListener::s_DestroyController = true;
    // The id is read beforehand because the controller is destroyed inside Move and the pointer
    // must not be used afterwards.
    const int32_t id = controller->GetInstanceID();
    // Touches the wall and the floor in one move: the first delivery destroys the controller.
    controller->Move(Vector3f(2.0f, -0.2f, 0.0f));
    // One entry shows that the remaining touches were dropped once the controller was gone.
    EXPECT_EQ(ControllerHitListener::s_Hits.size(), 1u);
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
}

TEST_F(CharacterControllerTest, RootMotionAddsGravityByItsWeight)
{
    // At a height of 50 with no colliders around, nothing blocks the move, so the position shows
    // the root motion alone.
    CharacterController* controller = Walker(Vector3f(0, 50, 0));
    AnimatorMoveArgs args;
    args.deltaPosition = Vector3f(0.5f, 0.25f, 0.0f);
    // A quarter turn about the y axis: the sine and cosine of 45 degrees in y and w.
    args.targetRotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    args.gravityWeight = 0.0f;
    controller->ApplyRootMotion(args);
    EXPECT_TRUE(args.applied);
    const Vector3f p = TransformOf(*controller->GetGameObject())->GetPosition();
    EXPECT_NEAR(p.x, 0.5f, 1e-4f);
    // With a weight of 0, gravity adds nothing to the motion: 50 + 0.25 = 50.25.
    EXPECT_NEAR(p.y, 50.25f, 1e-4f) << "weight 0 moves by the delta unchanged";
    const Quaternionf q = TransformOf(*controller->GetGameObject())->GetRotation();
    EXPECT_NEAR(q.y, 0.70710677f, 1e-5f);
    // Gravity still accumulates (by the active step, which may be 0 outside the player loop).
    EXPECT_LE(controller->GetVerticalSpeed(), 0.0f);
}

TEST_F(CharacterControllerTest, LoadingIntoALiveControllerRebuildsTheKitController)
{
    CharacterController* controller = Walker(Vector3f(0, 20, 0));
    ASSERT_TRUE(controller->HasController());
    // Stored values arrive under the live controller, as a load writes them.
    controller->SetSlopeLimit(60.0f);
    controller->SetStepOffset(0.5f);
    controller->SetSkinWidth(0.02f);
    controller->SetCenter(Vector3f(0, 2, 0));
    // Fields changed beneath an existing kit controller take effect here, as the descriptor read
    // afterwards shows.
    controller->OnAfterLoad(0);
    ASSERT_TRUE(controller->HasController());
    // Fetched after OnAfterLoad on purpose: the kit controller is rebuilt there, and a reference
    // taken earlier would belong to the old one.
    const physicskit::KitControllerDesc& desc = controller->GetKitController()->GetDesc();
    EXPECT_NEAR(desc.slopeLimit, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(desc.stepOffset, 0.5f);
    EXPECT_FLOAT_EQ(desc.skinWidth, 0.02f);
    // The transform's height of 20 plus the new centre's 2.
    EXPECT_NEAR(desc.position.y, 22.0f, 1e-5f);

    // A disabled controller loads without one.
    controller->SetEnabled(false);
    controller->OnAfterLoad(0);
    // Loading while disabled must also remove the kit controller that was alive until now, not
    // merely avoid making a new one.
    EXPECT_FALSE(controller->HasController());
    EXPECT_FALSE(controller->HasShape());
}

TEST_F(CharacterControllerTest, StoredFieldsInTheirOrder)
{
    CharacterController* controller = Walker(Vector3f(0, 0, 0));
    TypeTreeNode root;
    // The tree describes the stored layout, one child per field in the order written. Comparing
    // the whole list catches a field that was added, dropped, renamed or moved, which would change
    // the stored data. Nested parts, such as the components of m_Center, are not compared.
    GenerateTypeTree(*controller, root, 0);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset",
                                               "m_SkinWidth", "m_MinMoveDistance", "m_Center"}));
    // The stored version is fixed along with the field list, so a change to either shows up here.
    EXPECT_EQ(root.m_Version, 2);
}
} // namespace CharacterControllerTests
