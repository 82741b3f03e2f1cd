// 2D contact and trigger messages: one per collider pair with enter, stay and exit, the pause
// of stay messages while both bodies sleep, trigger pairs on one object, re-creation that keeps
// contacts, disabling from a handler with and without change-stops-callbacks, and the normal's
// direction as each side sees it.
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

const bool g_Listener2DAdded =
    (AddClassRegistration(Listener2D::kClassId, &RegisterListener2D, &InitializeListener2D), true);

class CollisionMessages2DTest : public Physics2DTest
{
};

TEST_F(CollisionMessages2DTest, ABoxLandingOnAFloorGetsOneEnterThenStaysEvenAsleep)
{
    Floor();
    GameObject* box = Box("Box", Vector3f(0, 1.0f, 0), 1.0f);
    Step(150);
    EXPECT_EQ(Count("Box CollisionEnter Floor"), 1);
    EXPECT_EQ(Count("Floor CollisionEnter Box"), 1);
    EXPECT_EQ(Count("Box CollisionExit Floor"), 0);
    auto* body = dynamic_cast<Rigidbody2D*>(box->FindComponentExact(Rigidbody2D::kClassId));
    ASSERT_TRUE(body->IsSleeping()) << "the box has come to rest";
    // A pair with a collider without a rigid body keeps getting stay messages while asleep.
    Listener2D::s_Log.clear();
    Step(3);
    EXPECT_EQ(Count("Box CollisionStay Floor"), 3);
}

TEST_F(CollisionMessages2DTest, TwoSleepingBoxesOnEachOtherPauseTheirStayMessages)
{
    Floor();
    Box("Lower", Vector3f(0, 0.5f, 0));
    GameObject* upper = Box("Upper", Vector3f(0, 1.5f, 0));
    Step(200);
    ASSERT_TRUE(dynamic_cast<Rigidbody2D*>(upper->FindComponentExact(Rigidbody2D::kClassId))->IsSleeping());
    Listener2D::s_Log.clear();
    Step(2);
    EXPECT_EQ(Count("Upper CollisionStay Lower"), 0);
    EXPECT_EQ(Count("Lower CollisionStay Floor"), 2);
}

TEST_F(CollisionMessages2DTest, ABallTouchingAndLeavingWithinOneStepSendsNothing)
{
    Box("Wall", Vector3f(0, 0, 0), 1.0f, false);
    GameObject* ball = NewObject("Ball", Vector3f(-0.76f, 0, 0));
    auto* body = Add<Rigidbody2D>(*ball);
    body->SetGravityScale(0.0f);
    Add<CircleCollider2D>(*ball)->SetRadius(0.25f);
    Add<Listener2D>(*ball);
    // Begin and end of a touch reach the listener within one step: no record survives it.
    CollisionListener2D& listener = *GetCollisionListener2D();
    Collider2D* wall = dynamic_cast<Collider2D*>(
        dynamic_cast<GameObject*>(FindObjectByInstanceId(m_Made.front()))->FindComponentDerived(Collider2D::kClassId));
    Collider2D* circle = dynamic_cast<Collider2D*>(ball->FindComponentDerived(Collider2D::kClassId));
    b2Contact* contact = nullptr;
    Step(1);
    for (b2Contact* c = GetPhysics2DWorld()->GetContactList(); c != nullptr; c = c->GetNext())
        contact = c;
    ASSERT_NE(contact, nullptr);
    listener.Clear();
    Listener2D::s_Log.clear();
    listener.BeginContact(contact);
    listener.EndContact(contact);
    EXPECT_EQ(listener.FindRecord(wall, circle), nullptr);
    listener.ReportCollisions();
    EXPECT_TRUE(Listener2D::s_Log.empty());
}

TEST_F(CollisionMessages2DTest, TwoFixturesOfOnePolygonColliderMakeOnePairWithOneEnter)
{
    GameObject* ell = NewObject("Ell", Vector3f(0, 0, 0));
    auto* polygon = Add<PolygonCollider2D>(*ell);
    polygon->SetPaths({{Vector2f(-2, -0.5f), Vector2f(2, -0.5f), Vector2f(2, 0.5f), Vector2f(0.2f, 0.5f),
                        Vector2f(0.2f, 2), Vector2f(-0.2f, 2), Vector2f(-0.2f, 0.5f), Vector2f(-2, 0.5f)}});
    ASSERT_GE(polygon->GetFixtures().size(), 2u);
    Add<Listener2D>(*ell);
    // A box resting across the seam of the pieces touches two fixtures of one collider.
    Box("Box", Vector3f(0.6f, 1.0f, 0), 1.0f);
    Step(60);
    EXPECT_EQ(Count("Box CollisionEnter Ell"), 1);
    EXPECT_EQ(Count("Ell CollisionEnter Box"), 1);
    const ContactRecord2D* record = GetCollisionListener2D()->FindRecord(
        polygon, dynamic_cast<Collider2D*>(dynamic_cast<GameObject*>(FindObjectByInstanceId(m_Made.back()))
                                               ->FindComponentDerived(Collider2D::kClassId)));
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->touchingCount, 2) << "the box lies on both pieces";
}

TEST_F(CollisionMessages2DTest, ATriggerAndABodyOnOneObjectGetOneMessagePerPair)
{
    GameObject* zone = NewObject("Zone", Vector3f(0, 0, 0));
    auto* zoneBody = Add<Rigidbody2D>(*zone);
    zoneBody->SetIsKinematic(true);
    auto* zoneBox = Add<BoxCollider2D>(*zone);
    zoneBox->SetSize(Vector2f(4, 4));
    zoneBox->SetIsTrigger(true);
    Add<Listener2D>(*zone);
    GameObject* ball = NewObject("Ball", Vector3f(0, 1, 0));
    Add<Rigidbody2D>(*ball)->SetGravityScale(0.0f);
    Add<CircleCollider2D>(*ball);
    Add<Listener2D>(*ball);
    Step(2);
    EXPECT_EQ(Count("Zone TriggerEnter Ball"), 1);
    EXPECT_EQ(Count("Ball TriggerEnter Zone"), 1);
    EXPECT_EQ(Count("Zone TriggerStay Ball"), 1);
    // Moving the trigger away from a script ends the pair with one exit each.
    TransformOf(*zone)->SetPosition(Vector3f(50, 0, 0));
    Step(1);
    EXPECT_EQ(Count("Zone TriggerExit Ball"), 1);
    EXPECT_EQ(Count("Ball TriggerExit Zone"), 1);
}

TEST_F(CollisionMessages2DTest, MovingAStaticColliderKeepsStayComing)
{
    GameObject* floor = Floor();
    Box("Box", Vector3f(0, 0.5f, 0));
    Step(5);
    Listener2D::s_Log.clear();
    TransformOf(*floor)->SetPosition(Vector3f(0.001f, -0.5f, 0));
    Step(3);
    EXPECT_EQ(Count("Box CollisionExit Floor"), 0);
    EXPECT_EQ(Count("Box CollisionEnter Floor"), 0);
    EXPECT_EQ(Count("Box CollisionStay Floor"), 3);
}

TEST_F(CollisionMessages2DTest, DisablingInStaySendsNoExitAndChangeStopsCallbacksSkipsTheRest)
{
    for (const bool stops : {false, true})
    {
        SCOPED_TRACE(stops ? "change stops callbacks" : "callbacks go on");
        Physics2DSettings& settings = InstallSettings();
        settings.m_ChangeStopsCallbacks = stops;
        Floor();
        GameObject* box = Box("Box", Vector3f(0, 0.5f, 0));
        Step(3);
        // The first receiver of the pair's stay disables the box's collider.
        bool disabled = false;
        Listener2D::s_Hook = [box, &disabled](Listener2D&, const std::string& message) {
            if (message != kCollisionStay || disabled)
                return;
            disabled = true;
            dynamic_cast<Collider2D*>(box->FindComponentDerived(Collider2D::kClassId))->SetEnabled(false);
        };
        Listener2D::s_Log.clear();
        Step(2);
        EXPECT_EQ(Count("Box CollisionStay Floor") + Count("Floor CollisionStay Box"), stops ? 1 : 2);
        EXPECT_EQ(Count("Box CollisionExit Floor"), 0);
        EXPECT_EQ(Count("Floor CollisionExit Box"), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(CollisionMessages2DTest, DeactivatingAndReactivatingEndsContactsWithoutExit)
{
    Floor();
    GameObject* box = Box("Box", Vector3f(0, 0.5f, 0));
    Step(3);
    Listener2D::s_Log.clear();
    box->SetActivation(false);
    box->SetActivation(true);
    Step(3);
    EXPECT_EQ(Count("Box CollisionExit Floor"), 0);
    EXPECT_EQ(Count("Box CollisionEnter Floor"), 1) << "the pair starts again";
}

TEST_F(CollisionMessages2DTest, EachSideSeesTheNormalFromTheOtherTowardsItself)
{
    Floor();
    Box("Box", Vector3f(0, 0.52f, 0));
    Step(3);
    ASSERT_FALSE(Listener2D::s_Log.empty());
    for (size_t k = 0; k < Listener2D::s_Log.size(); ++k)
    {
        const bool boxSide = Listener2D::s_Log[k].rfind("Box ", 0) == 0;
        // The box lies above the floor: from the floor towards the box is up.
        EXPECT_NEAR(Listener2D::s_Normals[k].y, boxSide ? 1.0f : -1.0f, 1e-4f) << Listener2D::s_Log[k];
    }
}
} // namespace
