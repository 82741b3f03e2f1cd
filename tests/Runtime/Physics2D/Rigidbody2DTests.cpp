// 2D rigid bodies: mass kept from the component whatever the colliders, the repairs of loaded
// values, the kinematic switch, the teleport threshold under interpolation, MoveRotation the
// short way, kinematic children following a parent moved by physics, and root motion.
#include <cmath>

#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

// Adds nothing to the base fixture; it gives these tests a group name of their own.
class Rigidbody2DTest : public Physics2DTest
{
};

TEST_F(Rigidbody2DTest, MassComesFromTheComponentAndTriggersAddNoInertia)
{
    GameObject* box = NewObject("Heavy");
    auto* body = Add<Rigidbody2D>(*box);
    body->SetMass(5.0f);
    auto* collider = Add<BoxCollider2D>(*box);
    collider->SetSize(Vector2f(3, 7));
    // The mass was set before the collider existed, so this shows that adding a shape with an area
    // of 21 does not replace the 5.
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 5.0f);
    // Box inertia about its centre, scaled to the body's mass.
    EXPECT_NEAR(body->GetBody()->GetInertia(), 5.0f * (9.0f + 49.0f) / 12.0f, 1e-3f);
    collider->SetIsTrigger(true);
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 5.0f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetInertia(), 1.0f) << "only a trigger: inertia falls back to 1";
    // Fixing the angle gives an inertia of exactly 0, which also overrides the fallback of 1 seen
    // just before.
    body->SetFixedAngle(true);
    EXPECT_EQ(body->GetBody()->GetInertia(), 0.0f);
}

TEST_F(Rigidbody2DTest, LoadedValuesAreRepaired)
{
    GameObject* box = NewObject("Loaded");
    auto* body = Add<Rigidbody2D>(*box);
    // Starting from 1 gives the last check its meaning: the 0 found there can only come from the
    // repair of 7, not from a value that was there already.
    body->SetInterpolation(1);
    body->SetMass(0.0f);
    EXPECT_EQ(body->GetMass(), 0.0001f);
    // The repair value belongs to the field: 9 becomes 1 here, while the out-of-range 3 and 7
    // below become 0. One clamp shared by the three setters would fail.
    body->SetSleepingMode(9);
    EXPECT_EQ(body->GetSleepingMode(), 1);
    body->SetCollisionDetection(3);
    EXPECT_EQ(body->GetCollisionDetection(), 0);
    body->SetInterpolation(7);
    EXPECT_EQ(body->GetInterpolation(), 0);
}

TEST_F(Rigidbody2DTest, SwitchingToKinematicStopsTheBodyAndBackLeavesItAtRest)
{
    GameObject* box = NewObject("Mover");
    auto* body = Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box);
    // The velocities go straight into the Box2D body, so the switch has real motion to stop.
    body->GetBody()->SetLinearVelocity(b2Vec2(3, 4));
    body->GetBody()->SetAngularVelocity(2);
    body->SetIsKinematic(true);
    EXPECT_EQ(body->GetBody()->GetType(), b2_kinematicBody);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetBody()->GetAngularVelocity(), 0.0f);
    body->SetIsKinematic(false);
    EXPECT_EQ(body->GetBody()->GetType(), b2_dynamicBody);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity().y, 0.0f);
    // Box2D gives a kinematic body no mass, so the component's mass has to be applied again on the
    // way back to dynamic.
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 1.0f);
}

TEST_F(Rigidbody2DTest, SmallScriptMovesUnderInterpolationAreNoTeleport)
{
    GameObject* box = NewObject("Smooth", Vector3f(0, 0, 0));
    auto* body = Add<Rigidbody2D>(*box);
    // Without gravity the body rests at the origin, and a change of its position can only come
    // from the transform.
    body->SetGravityScale(0.0f);
    body->SetInterpolation(1);
    Add<BoxCollider2D>(*box);
    Step(2);
    ASSERT_TRUE(body->m_HasPreviousPose);
    // The two moves lie on either side of the threshold. 0.00005 is under it, so the body and the
    // stored pose are left alone; 0.01 is over it, so the body jumps there and the pose is
    // dropped.
    TransformOf(*box)->SetPosition(Vector3f(0.00005f, 0, 0));
    EXPECT_TRUE(body->m_HasPreviousPose);
    EXPECT_EQ(body->GetBody()->GetPosition().x, 0.0f) << "the body stays where it was";
    TransformOf(*box)->SetPosition(Vector3f(0.01f, 0, 0));
    EXPECT_FALSE(body->m_HasPreviousPose) << "the next frame starts afresh";
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 0.01f);
}

TEST_F(Rigidbody2DTest, TurningAnAwakeBodysTransformSetsItsAngleAtOnce)
{
    GameObject* box = NewObject("Turned");
    auto* body = Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box);
    // A quaternion holds half the angle: 0.25 in the sine and cosine is a turn of 0.5 about z. No
    // step runs before the check, so the setter itself must pass the angle on.
    TransformOf(*box)->SetRotation(Quaternionf(0, 0, std::sin(0.25f), std::cos(0.25f)));
    EXPECT_NEAR(body->GetBody()->GetAngle(), 0.5f, 1e-5f);
}

TEST_F(Rigidbody2DTest, MoveRotationTakesTheShortWayForOneStep)
{
    GameObject* wheel = NewObject("Wheel");
    auto* body = Add<Rigidbody2D>(*wheel);
    body->SetGravityScale(0.0f);
    Add<CircleCollider2D>(*wheel);
    const float degree = 0.017453292f;
    // From 170 to -170 degrees the plain difference is -340; taken the short way it is +20. The
    // body therefore ends at 190, not at the equal angle of -170.
    body->GetBody()->SetTransform(b2Vec2(0, 0), 170.0f * degree);
    body->MoveRotation(-170.0f * degree);
    // Without a time manager the fixed step is 0.02 s: +20 degrees in it.
    EXPECT_NEAR(body->GetBody()->GetAngularVelocity(), 20.0f * degree / 0.02f, 1e-3f);
    // Damping would slow the turn and leave the body short of its target, so it is 0 until the
    // step is over. The checks after the step show that it comes back.
    EXPECT_EQ(body->GetBody()->GetAngularDamping(), 0.0f);
    Step(1);
    EXPECT_NEAR(body->GetBody()->GetAngle(), 190.0f * degree, 1e-3f);
    EXPECT_EQ(body->GetBody()->GetAngularVelocity(), 0.0f) << "the saved velocity is back";
    EXPECT_FLOAT_EQ(body->GetBody()->GetAngularDamping(), 0.05f);
}

TEST_F(Rigidbody2DTest, AKinematicChildFollowsItsFallingParentAnAwakeDynamicOneDoesNot)
{
    GameObject* parent = NewObject("Parent", Vector3f(0, 10, 0));
    Add<Rigidbody2D>(*parent);
    Add<BoxCollider2D>(*parent);
    // The position is a world position even with a parent: the faller made the same way is
    // expected at height 10, where a local reading would put it at 20.
    GameObject* rider = NewObject("Rider", Vector3f(3, 10, 0), parent);
    Add<Rigidbody2D>(*rider)->SetIsKinematic(true);
    Add<CircleCollider2D>(*rider);
    GameObject* faller = NewObject("Faller", Vector3f(-3, 10, 0), parent);
    auto* fallerBody = Add<Rigidbody2D>(*faller);
    // With its own gravity the faller would drop as well, and the last check could not tell
    // falling from following.
    fallerBody->SetGravityScale(0.0f);
    Add<CircleCollider2D>(*faller);
    Step(10);
    auto* riderBody = dynamic_cast<Rigidbody2D*>(rider->FindComponentExact(Rigidbody2D::kClassId));
    EXPECT_LT(riderBody->GetBody()->GetPosition().y, 10.0f);
    EXPECT_NEAR(riderBody->GetBody()->GetPosition().y, TransformOf(*parent)->GetPosition().y, 1e-4f);
    EXPECT_FLOAT_EQ(fallerBody->GetBody()->GetPosition().y, 10.0f);
}

TEST_F(Rigidbody2DTest, RootMotionOnAKinematicBodyMovesAndTurnsIt)
{
    GameObject* walker = NewObject("Walker", Vector3f(1, 1, 0));
    auto* body = Add<Rigidbody2D>(*walker);
    body->SetIsKinematic(true);
    // The displacement is added to the start: 1 + 0.5 = 1.5 and 1 - 0.25 = 0.75. The half angle
    // 0.3 gives a turn of 0.6. A kinematic body takes all this at once, without a step.
    RootMotion2D motion;
    motion.deltaPosition = Vector3f(0.5f, -0.25f, 0);
    motion.rotation = Quaternionf(0, 0, std::sin(0.3f), std::cos(0.3f));
    body->OnAnimatorMove(motion);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 0.75f);
    EXPECT_NEAR(body->GetBody()->GetAngle(), 0.6f, 1e-5f);
    // The body marks the record as handled, so the second call with the same record leaves x at
    // 1.5 and not at 2.
    EXPECT_EQ(motion.handled, 1);
    body->OnAnimatorMove(motion);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 1.5f) << "a handled record does nothing";
}

TEST_F(Rigidbody2DTest, RootMotionWithFullGravityWeightKeepsTheVerticalVelocity)
{
    GameObject* walker = NewObject("Walker");
    auto* body = Add<Rigidbody2D>(*walker);
    Add<BoxCollider2D>(*walker);
    body->GetBody()->SetLinearVelocity(b2Vec2(0, -4));
    RootMotion2D motion;
    motion.deltaPosition = Vector3f(0, 0, 0);
    motion.gravityWeight = 1.0f;
    body->OnAnimatorMove(motion);
    EXPECT_FLOAT_EQ(body->GetBody()->GetLinearVelocity().y, -4.0f);
    // With weight 0 the root motion sets the velocity and the added force cancels gravity.
    motion.handled = 0;
    motion.gravityWeight = 0.0f;
    body->GetBody()->SetLinearVelocity(b2Vec2(0, -4));
    body->OnAnimatorMove(motion);
    EXPECT_FLOAT_EQ(body->GetBody()->GetLinearVelocity().y, 0.0f);
    // Gravity gets one step to act, so a velocity still near 0 shows that the added force balances
    // it.
    Step(1);
    EXPECT_NEAR(body->GetBody()->GetLinearVelocity().y, 0.0f, 1e-4f);
}

TEST_F(Rigidbody2DTest, DeactivatingTheBodyMovesItsCollidersToTheNextBodyAbove)
{
    GameObject* outer = NewObject("Outer");
    auto* outerBody = Add<Rigidbody2D>(*outer);
    GameObject* inner = NewObject("Inner", Vector3f(0, 0, 0), outer);
    auto* innerBody = Add<Rigidbody2D>(*inner);
    auto* box = Add<BoxCollider2D>(*inner);
    EXPECT_EQ(box->GetAttachedRigidbody(), innerBody);
    // Just the body is deactivated. The box and its object stay as they are, so the collider must
    // find the next body up the hierarchy.
    innerBody->Deactivate(0);
    EXPECT_EQ(box->GetAttachedRigidbody(), outerBody);
}
} // namespace
