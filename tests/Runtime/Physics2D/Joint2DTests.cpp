// 2D joints: the ground body when nothing is connected, the self-connection warning,
// re-creation on enable, scaled anchors, and each kind's Box2D definition (radians, exchanged
// limits, reference angles kept across re-creation, the slider's axis, the wheel that needs a
// body, ropes that let the bodies approach, springs that keep their frequency as masses change).
#include <cmath>

#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
using namespace Physics2DTesting;

// Makes joints on 2D bodies and compares the Box2D joint behind each with values worked out by
// hand. Members such as m_Distance are written directly and reach Box2D at the next Recreate,
// while the anchor setters show in the joint without one. Recreate(true) measures the reference
// angle anew and Recreate(false) keeps the stored one. A re-created joint is a new Box2D object,
// so the tests fetch GetBox2DJoint again afterwards.
class Joint2DTest : public Physics2DTest
{
protected:
    // The body goes on before the joint, which takes it as its body A. The circle gives the body
    // the area from which its turning inertia comes.
    template <class T>
    T* Jointed(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = NewObject(name, position);
        Add<Rigidbody2D>(*gameObject);
        Add<CircleCollider2D>(*gameObject);
        return Add<T>(*gameObject);
    }
};

TEST_F(Joint2DTest, AJointWithoutConnectedBodyJoinsTheGroundAtAWorldPoint)
{
    auto* hinge = Jointed<HingeJoint2D>("Bob", Vector3f(1, 0, 0));
    hinge->SetConnectedAnchor(Vector2f(0, 2));
    b2Joint* joint = hinge->GetBox2DJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetBodyB(), GetGroundBody2D());
    EXPECT_FLOAT_EQ(joint->GetAnchorB().y, 2.0f);
    EXPECT_EQ(reinterpret_cast<Joint2D*>(joint->GetUserData().pointer), hinge);
    hinge->SetEnabled(false);
    EXPECT_EQ(hinge->GetBox2DJoint(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetJointCount(), 0);
    hinge->SetEnabled(true);
    EXPECT_NE(hinge->GetBox2DJoint(), nullptr);
}

TEST_F(Joint2DTest, AJointWakesASleepingBodyAndLeavesAnAwakeOneItsRest)
{
    // Resting bodies fall asleep after half a second; a joint made on the way there does not
    // start the count again, while a joint made on a sleeping body wakes it.
    GameObject* resting = NewObject("Resting", Vector3f(0, 0, 0));
    auto* body = Add<Rigidbody2D>(*resting);
    Add<CircleCollider2D>(*resting);
    body->SetGravityScale(0.0f);
    // Counts how many steps this body takes to fall asleep; the second half of the test compares
    // against it. The limit of 100 keeps a body that stays awake from looping forever.
    int steps = 0;
    while (!body->IsSleeping() && steps < 100)
    {
        Step();
        ++steps;
    }
    ASSERT_LT(steps, 100);
    auto* hinge = Add<HingeJoint2D>(*resting);
    EXPECT_FALSE(body->IsSleeping()) << "the joint wakes the body";
    hinge->SetEnabled(false);
    // Box2D's SetAwake(true) sets the rest time back to zero, so the count starts here at a known
    // point.
    body->GetBody()->SetAwake(false);
    body->GetBody()->SetAwake(true);
    Step(steps / 2);
    hinge->SetEnabled(true);
    ASSERT_NE(hinge->GetBox2DJoint(), nullptr);
    int more = 0;
    while (!body->IsSleeping() && more < 100)
    {
        Step();
        ++more;
    }
    // With steps = 26, 13 pass before the joint and at most 14 may follow. Had the joint restarted
    // the count, about 26 would be needed.
    EXPECT_LE(more, steps - steps / 2 + 1) << "an awake body keeps the rest it had gathered";
}

TEST_F(Joint2DTest, ConnectingABodyToItselfWarnsAndMakesNoJoint)
{
    auto* distance = Jointed<DistanceJoint2D>("Self", Vector3f(0, 0, 0));
    auto* own = dynamic_cast<Rigidbody2D*>(distance->GetGameObject()->FindComponentExact(Rigidbody2D::kClassId));
    distance->SetConnectedRigidBody(own->GetInstanceID());
    distance->Recreate(false);
    EXPECT_EQ(distance->GetBox2DJoint(), nullptr);
    EXPECT_NE(TestConsoleText().find("Cannot create 2D joint on 'Self' as it connects to itself."), std::string::npos);
}

TEST_F(Joint2DTest, AnchorsAreScaledByTheLossyScale)
{
    GameObject* scaled = NewObject("Scaled");
    TransformOf(*scaled)->SetLocalScale(Vector3f(2, 3, 1));
    Add<Rigidbody2D>(*scaled);
    auto* hinge = Add<HingeJoint2D>(*scaled);
    hinge->SetAnchor(Vector2f(1, 1));
    auto* revolute = static_cast<b2RevoluteJoint*>(hinge->GetBox2DJoint());
    EXPECT_FLOAT_EQ(revolute->GetLocalAnchorA().x, 2.0f);
    EXPECT_FLOAT_EQ(revolute->GetLocalAnchorA().y, 3.0f);
}

TEST_F(Joint2DTest, HingeLimitsAreRadiansInOrderAndTheReferenceAngleIsKept)
{
    GameObject* base = NewObject("Base");
    auto* baseBody = Add<Rigidbody2D>(*base);
    // 15 degrees is the half angle, so the base is turned by 30 degrees, which is 0.5235988
    // radians. The base is body B and the unturned arm body A; the reference angle is B minus A.
    TransformOf(*base)->SetRotation(Quaternionf(0, 0, std::sin(15.0f * 0.017453292f), std::cos(15.0f * 0.017453292f)));
    GameObject* arm = NewObject("Arm");
    Add<Rigidbody2D>(*arm);
    auto* hinge = Add<HingeJoint2D>(*arm);
    hinge->m_UseLimits = true;
    // Given the wrong way round: Box2D needs lower <= upper, so the definition must exchange them.
    hinge->m_AngleLimits = JointAngleLimit2D{90.0f, -90.0f};
    hinge->m_Motor = JointMotor2D{180.0f, 50.0f};
    hinge->SetConnectedRigidBody(baseBody->GetInstanceID());
    hinge->Recreate(true);
    auto* revolute = static_cast<b2RevoluteJoint*>(hinge->GetBox2DJoint());
    ASSERT_NE(revolute, nullptr);
    EXPECT_FLOAT_EQ(revolute->GetLowerLimit(), -1.5707964f);
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), 1.5707964f);
    EXPECT_NEAR(revolute->GetReferenceAngle(), 0.5235988f, 1e-6f);
    EXPECT_NEAR(revolute->GetMotorSpeed(), 3.1415927f, 1e-6f);
    // Moved during play: the joint is made again with the first reference angle.
    TransformOf(*arm)->SetRotation(Quaternionf(0, 0, std::sin(0.4f), std::cos(0.4f)));
    // The arm now stands at 0.8 radians (half angle 0.4). Keeping the old reference leaves the
    // limits where they were relative to the base; measuring again below gives 0.5236 - 0.8 =
    // -0.2764.
    hinge->Recreate(false);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge->GetBox2DJoint())->GetReferenceAngle(), 0.5235988f, 1e-6f);
    hinge->Recreate(true);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge->GetBox2DJoint())->GetReferenceAngle(), 0.5235988f - 0.8f, 1e-5f);
}

TEST_F(Joint2DTest, SliderAxisLimitsAndMotorSpeed)
{
    auto* slider = Jointed<SliderJoint2D>("Slider", Vector3f(0, 0, 0));
    // Degrees from the x axis: the axis is (cos 90, sin 90) = (0, 1).
    slider->m_Angle = 90.0f;
    slider->m_TranslationLimits = JointTranslationLimits2D{5.0f, 2.0f};
    slider->CheckConsistency();
    EXPECT_EQ(slider->m_TranslationLimits.m_UpperTranslation, 5.0f);
    slider->m_Motor = JointMotor2D{180.0f, 10.0f};
    slider->Recreate(true);
    auto* prismatic = static_cast<b2PrismaticJoint*>(slider->GetBox2DJoint());
    ASSERT_NE(prismatic, nullptr);
    EXPECT_NEAR(prismatic->GetLocalAxisA().x, 0.0f, 1e-6f);
    EXPECT_NEAR(prismatic->GetLocalAxisA().y, 1.0f, 1e-6f);
    EXPECT_NEAR(prismatic->GetMotorSpeed(), 3.1415927f, 1e-6f);
}

TEST_F(Joint2DTest, DistanceSpringAndRopeDefinitions)
{
    auto* distance = Jointed<DistanceJoint2D>("Rigid", Vector3f(0, 0, 0));
    distance->m_Distance = 0.0f;
    distance->CheckConsistency();
    EXPECT_EQ(distance->m_Distance, 0.005f);
    distance->m_Distance = 2.0f;
    distance->Recreate(true);
    auto* fixed = static_cast<b2DistanceJoint*>(distance->GetBox2DJoint());
    EXPECT_FLOAT_EQ(fixed->GetMinLength(), 2.0f);
    EXPECT_FLOAT_EQ(fixed->GetMaxLength(), 2.0f);
    distance->m_MaxDistanceOnly = true;
    distance->Recreate(true);
    auto* rope = static_cast<b2DistanceJoint*>(distance->GetBox2DJoint());
    // Not compared with zero because Box2D holds the minimum length at its linear slop of 0.005.
    EXPECT_LT(rope->GetMinLength(), 0.01f) << "the bodies may come closer";
    EXPECT_FLOAT_EQ(rope->GetMaxLength(), 2.0f);

    auto* spring = Jointed<SpringJoint2D>("Spring", Vector3f(3, 0, 0));
    spring->m_Frequency = 2.0f;
    spring->m_DampingRatio = 0.5f;
    spring->Recreate(true);
    auto* soft = static_cast<b2DistanceJoint*>(spring->GetBox2DJoint());
    // One body of mass 1 on the ground: k = m (2 pi f)^2, c = 2 m zeta (2 pi f).
    const float omega = 2.0f * b2_pi * 2.0f;
    // omega is 12.566, so the stiffness is about 157.9 and the damping 12.566. The ground adds no
    // mass, which leaves the body's 1 alone.
    EXPECT_NEAR(soft->GetStiffness(), omega * omega, 1e-2f);
    EXPECT_NEAR(soft->GetDamping(), 2.0f * 0.5f * omega, 1e-3f);
}

TEST_F(Joint2DTest, AWheelNeedsAConnectedBody)
{
    auto* wheel = Jointed<WheelJoint2D>("Wheel", Vector3f(0, 0, 0));
    EXPECT_EQ(wheel->GetBox2DJoint(), nullptr);
    EXPECT_EQ(TestConsoleText(), "");
    GameObject* car = NewObject("Car", Vector3f(0, 1, 0));
    auto* carBody = Add<Rigidbody2D>(*car);
    wheel->SetConnectedRigidBody(carBody->GetInstanceID());
    wheel->Recreate(true);
    auto* joint = static_cast<b2WheelJoint*>(wheel->GetBox2DJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NEAR(joint->GetLocalAxisA().y, 1.0f, 1e-6f) << "90 degrees";
    EXPECT_GT(joint->GetStiffness(), 0.0f);
}

TEST_F(Joint2DTest, DeactivatingTheConnectedBodyTakesTheJointAlong)
{
    GameObject* anchor = NewObject("Anchor", Vector3f(0, 3, 0));
    auto* anchorBody = Add<Rigidbody2D>(*anchor);
    auto* hinge = Jointed<HingeJoint2D>("Hanging", Vector3f(0, 0, 0));
    hinge->SetConnectedRigidBody(anchorBody->GetInstanceID());
    hinge->Recreate(true);
    ASSERT_NE(hinge->GetBox2DJoint(), nullptr);
    anchor->SetActivation(false);
    // Box2D destroys a body's joints together with the body, so the component has to let go of its
    // pointer or it would be left dangling. The hinge's own object stays active throughout.
    EXPECT_EQ(hinge->GetBox2DJoint(), nullptr);
    hinge->Recreate(false);
    EXPECT_EQ(hinge->GetBox2DJoint(), nullptr) << "no joint while the connected object is inactive";
}
} // namespace

TEST_F(Joint2DTest, SpringsKeepTheirFrequencyWhenTheMassChanges)
{
    // A 1 Hz spring without damping comes back to rest half a second (25 steps) after release,
    // whatever mass it carries.
    for (bool wheel : {false, true})
    {
        GameObject* owner = NewObject(wheel ? "Wheel" : "Spring", Vector3f(0, 0, 0));
        auto* body = Add<Rigidbody2D>(*owner);
        Add<CircleCollider2D>(*owner);
        body->SetGravityScale(0.0f);
        body->SetMass(1.0f);
        if (wheel)
        {
            GameObject* car = NewObject("Car", Vector3f(0, 1, 0));
            auto* carBody = Add<Rigidbody2D>(*car);
            // A kinematic body counts as infinitely heavy in Box2D, so only the owner's mass is on
            // the spring.
            carBody->SetIsKinematic(true);
            auto* joint = Add<WheelJoint2D>(*owner);
            joint->m_Suspension.m_Frequency = 1.0f;
            joint->m_Suspension.m_DampingRatio = 0.0f;
            joint->SetConnectedRigidBody(carBody->GetInstanceID());
            // The anchor lies at (0, 1 - 0.5) = (0, 0.5) in the world, half a unit above the
            // wheel, so the wheel starts out being pulled upwards.
            joint->SetConnectedAnchor(Vector2f(0, -0.5f));
            joint->Recreate(true);
            ASSERT_NE(joint->GetBox2DJoint(), nullptr);
        }
        else
        {
            auto* joint = Add<SpringJoint2D>(*owner);
            // Rest length 2 against an anchor 3 away: the spring starts stretched by 1 and pulls
            // towards positive x.
            joint->m_Distance = 2.0f;
            joint->SetConnectedAnchor(Vector2f(3, 0));
            joint->Recreate(true);
            ASSERT_NE(joint->GetBox2DJoint(), nullptr);
        }
        // The mass changes after the joint was made, with no Recreate. Stiffness left as for mass
        // 1 would halve the frequency, which goes with sqrt(k / m), and give about 50 steps.
        body->SetMass(4.0f);
        b2Body* moving = body->GetBody();
        ASSERT_NE(moving, nullptr);
        int steps = 0;
        float speed = 0.0f;
        do
        {
            Step();
            ++steps;
            const b2Vec2 v = moving->GetLinearVelocity();
            // The speed rises from zero and returns to zero at the far end of the swing, half a
            // period later. The loop runs at least three steps, as the speed may not have built up
            // yet, and 200 steps end a run that never turns.
            speed = wheel ? v.y : v.x;
        } while ((speed > 0.0f && steps < 200) || steps < 3);
        EXPECT_NEAR(steps, 25, 2) << (wheel ? "wheel" : "spring");
        DestroyObjectImmediately(owner);
    }
}

TEST_F(Joint2DTest, ASpringsStiffnessCountsTheTurnOfAnOffCentreAnchor)
{
    // Anchored off the centre across the spring's line, the body turns as it is pulled: the
    // mass the spring moves is 1 / (1/m + r^2/I), not m.
    const struct
    {
        float anchorY;
        float mass;
    } cases[] = {{0.0f, 1.0f}, {0.0f, 4.0f}, {0.5f, 1.0f}, {0.5f, 4.0f}};
    for (const auto& c : cases)
    {
        auto* spring = Jointed<SpringJoint2D>("Spring", Vector3f(0, 0, 0));
        auto* body = dynamic_cast<Rigidbody2D*>(spring->GetGameObject()->FindComponentExact(Rigidbody2D::kClassId));
        ASSERT_NE(body, nullptr);
        body->SetGravityScale(0.0f);
        spring->m_Distance = 10.0f;
        // Both anchors share one height, so the spring's line is horizontal and passes anchorY
        // from the centre: that is the lever arm r. The distance of 10 equals the rest length, so
        // the spring does not pull the body away.
        spring->SetAnchor(Vector2f(0, c.anchorY));
        spring->SetConnectedAnchor(Vector2f(10, c.anchorY));
        spring->Recreate(true);
        body->SetMass(c.mass);
        Step();
        b2Body* moving = body->GetBody();
        // GetInertia is about the body's origin; taking off m * |c|^2 moves it to the centre of
        // mass, which the formula needs.
        const float inertia = moving->GetInertia() - moving->GetMass() * moving->GetLocalCenter().LengthSquared();
        ASSERT_GT(inertia, 0.0f);
        // For anchorY 0 this is just the mass. With mass 1, an arm of 0.5 and, say, an inertia of
        // 0.125 it is 1 / (1 + 0.25 / 0.125) = 1/3.
        const float mass = 1.0f / (1.0f / c.mass + c.anchorY * c.anchorY / inertia);
        const float omega = 2.0f * b2_pi;
        auto* joint = static_cast<b2DistanceJoint*>(spring->GetBox2DJoint());
        EXPECT_NEAR(joint->GetStiffness(), mass * omega * omega, 1e-3f * mass * omega * omega)
            << c.anchorY << " " << c.mass;
        DestroyObjectImmediately(spring->GetGameObject());
    }
}
