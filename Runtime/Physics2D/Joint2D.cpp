/*
 * Turns the stored settings of five joint components into Box2D joints and takes those joints down
 * again. Control mostly enters through Recreate, which destroys the old joint and calls the kind's
 * Create; that fills a Box2D definition and hands it to CreateJointFromDef, which records the new
 * joint and the generation of its world. GetBox2DJoint compares that generation with the current
 * one, so a pointer into a world that has gone is not followed. CheckConsistency brings the stored
 * settings into range. Springs get a second pass: TuneJointSprings walks the world's joints and
 * renews stiffness and damping from the masses at that moment.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

// The five concrete kinds are listed here; Joint2D and AnchoredJoint2D are abstract because Create
// stays pure virtual in them, so no instance of either exists.
IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)

namespace Joint2DUnit
{
// Pi divided by 180. Settings hold angles in degrees while Box2D takes radians.
constexpr float kJointDegreesToRadians = 0.017453292f;
constexpr float kJointLimit = 1000000.0f;

float ClampJoint(float value, float low, float high)
{
    // NaN needs its own test because it fails the comparisons inside std::max and std::min and
    // would come through unchanged. Infinities are caught by the clamp itself. With a range of 0
    // to 1, 1.5 gives 1 and NaN gives 0.
    return std::isnan(value) ? low : std::min(std::max(value, low), high);
}

// The speed's sign gives the direction, so its range is symmetric; the force is a magnitude and
// stops at 0.
void ClampMotor(JointMotor2D& motor)
{
    motor.m_MotorSpeed = ClampJoint(motor.m_MotorSpeed, -kJointLimit, kJointLimit);
    motor.m_MaximumMotorForce = ClampJoint(motor.m_MaximumMotorForce, 0.0f, kJointLimit);
}

Transform* JointTransformOf(GameObject* owner)
{
    // Null comes back both for a missing owner and for a transform of another type, so callers
    // need a single test.
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}

void RepairAnchor(StoredVector2f& anchor)
{
    // One bad component discards the whole anchor: (NaN, 3) becomes (0, 0), not (0, 3).
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y))
        anchor = StoredVector2f(0.0f, 0.0f);
}
// A body's share of the spring's effective mass: its inverse mass and central inverse inertia
// (nothing for a body that is not dynamic, no turning for one with a fixed angle).
struct SpringBodyTerms
{
    float inverseMass = 0.0f;
    float inverseInertia = 0.0f;
    // World-space vector from the body's centre of mass to its anchor, the lever through which the
    // spring turns the body.
    b2Vec2 arm;
};

SpringBodyTerms SpringTermsOf(const b2Body& body, const b2Vec2& localAnchor)
{
    SpringBodyTerms terms;
    // Set before the early return below, since the direction between the anchors needs the arm of
    // a static body too.
    terms.arm = b2Mul(body.GetTransform().q, localAnchor - body.GetLocalCenter());
    // The negated test also turns away a NaN mass. Zero inverse terms make the body count as
    // immovable in the sums of the callers.
    if (body.GetType() != b2_dynamicBody || !(body.GetMass() > 0.0f))
        return terms;
    terms.inverseMass = 1.0f / body.GetMass();
    // Box2D reports inertia about the body's origin, so the parallel axis term is taken off to get
    // it about the centre of mass. With mass 2, centre (1, 0) and inertia 5, the central value is
    // 5 - 2 * 1 = 3 and the inverse 1/3.
    const float central = body.GetInertia() - body.GetMass() * b2Dot(body.GetLocalCenter(), body.GetLocalCenter());
    if (!body.IsFixedRotation() && central > 0.0f)
        terms.inverseInertia = 1.0f / central;
    return terms;
}

// Gives the joint the stiffness and damping that make a spring of the given frequency and
// damping ratio for the mass that moves along it; left as it is when nothing can move along it.
template <class Joint>
void SetSpringForInverseMass(Joint& joint, float inverseMass, float frequency, float dampingRatio)
{
    // Written as a negation so that NaN is refused along with zero and negative values; the
    // division below then has a positive, finite divisor.
    if (!(inverseMass > 0.0f) || !std::isfinite(inverseMass))
        return;
    const float mass = 1.0f / inverseMass;
    const float omega = 2.0f * b2_pi * frequency;
    // Stiffness is m * w^2 and damping 2 * m * ratio * w. An inverse mass of 0.5 at 1 Hz with
    // ratio 0.5 gives m = 2, w = 6.283, a stiffness of about 79 and a damping of about 12.6.
    joint.SetStiffness(mass * omega * omega);
    joint.SetDamping(2.0f * mass * dampingRatio * omega);
}

// The distance spring's mass along the line between the anchors, rotation included.
void TuneDistanceSpring(b2DistanceJoint& joint, float frequency, float dampingRatio)
{
    const SpringBodyTerms a = SpringTermsOf(*joint.GetBodyA(), joint.GetLocalAnchorA());
    const SpringBodyTerms b = SpringTermsOf(*joint.GetBodyB(), joint.GetLocalAnchorB());
    // Vector from anchor A to anchor B in world space, each anchor being its body's centre of mass
    // plus its arm.
    b2Vec2 u = joint.GetBodyB()->GetWorldCenter() + b.arm - joint.GetBodyA()->GetWorldCenter() - a.arm;
    // Anchors this close give no dependable direction. With u at zero both cross products vanish
    // and just the plain inverse masses count.
    if (u.Normalize() <= b2_linearSlop)
        u.SetZero();
    const float crossA = b2Cross(a.arm, u);
    const float crossB = b2Cross(b.arm, u);
    // A force along u moves each body by its inverse mass and also turns it by how far the line
    // misses its centre. Two bodies of mass 2 whose arms lie along u give 0.5 + 0.5 = 1; an
    // off-centre anchor raises the sum, so the spring is tuned to a smaller mass.
    const float inverseMass = a.inverseMass + a.inverseInertia * crossA * crossA + b.inverseMass +
                              b.inverseInertia * crossB * crossB;
    SetSpringForInverseMass(joint, inverseMass, frequency, dampingRatio);
}

// The suspension's mass along the wheel's axis, rotation included.
void TuneWheelSpring(b2WheelJoint& joint, float frequency, float dampingRatio)
{
    const SpringBodyTerms a = SpringTermsOf(*joint.GetBodyA(), joint.GetLocalAnchorA());
    const SpringBodyTerms b = SpringTermsOf(*joint.GetBodyB(), joint.GetLocalAnchorB());
    const b2Vec2 d = joint.GetBodyB()->GetWorldCenter() + b.arm - joint.GetBodyA()->GetWorldCenter() - a.arm;
    // The axis is fixed in body A and turns with it, so it is brought into world space anew at
    // every tuning.
    const b2Vec2 axis = b2Mul(joint.GetBodyA()->GetTransform().q, joint.GetLocalAxisA());
    // Body A is pushed at the wheel's anchor, not at its own, so its lever runs from its centre of
    // mass to anchor B: d + a.arm.
    const float crossA = b2Cross(d + a.arm, axis);
    const float crossB = b2Cross(b.arm, axis);
    const float inverseMass = a.inverseMass + b.inverseMass + a.inverseInertia * crossA * crossA +
                              b.inverseInertia * crossB * crossB;
    SetSpringForInverseMass(joint, inverseMass, frequency, dampingRatio);
}
} // namespace Joint2DUnit

using namespace Joint2DUnit;

Rigidbody2D* Rigidbody2DRef::Resolve() const
{
    // An ID of 0 means no reference. An object of another type fails the cast and also yields
    // null, so callers treat both like an unset connection.
    return instanceID != 0 ? dynamic_cast<Rigidbody2D*>(PPtrResolve(instanceID)) : nullptr;
}

// A joint left in the world would carry a dangling pointer to this component as its user data.
Joint2D::~Joint2D() { Joint2D::DestroyJoint(true); }

bool Joint2D::HasActiveGameObject()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr && owner->IsActive();
}

void Joint2D::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // Other modes load the settings without touching the joint. Recreate(false) lets a hinge or
    // slider keep the reference angle it already measured.
    if (mode == 0 || (mode & 16) != 0)
        Recreate(false);
}

void Joint2D::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_ConnectedRigidBody.instanceID = 0;
    m_CollideConnected = false;
}

void Joint2D::Deactivate(int mode)
{
    // Runs before the base class is deactivated. Modes 2 and 3 drop the saved reference angle, so
    // a later joint measures a fresh one; other modes keep it.
    DestroyJoint(mode == 2 || mode == 3);
    Behaviour::Deactivate(mode);
}

// Enabling goes through Recreate, so a joint that already exists is replaced and not doubled.
void Joint2D::AddToManager() { Recreate(false); }

void Joint2D::RemoveFromManager() { DestroyJoint(false); }

b2Joint* Joint2D::GetBox2DJoint() const
{
    // The generation guards against a world that was replaced: a joint made in generation 3 reads
    // as null once the current generation is 4, although the pointer itself is still set.
    if (m_Box2DJoint == nullptr || GetPhysics2DWorld() == nullptr || m_JointWorld != GetPhysics2DWorldGeneration())
        return nullptr;
    return m_Box2DJoint;
}

void Joint2D::DestroyJoint(bool)
{
    // A joint whose world has gone was freed with it, so GetBox2DJoint returns null and just the
    // pointer is dropped. Calling this without a joint does nothing, which lets Recreate and the
    // destructor call it freely.
    if (b2Joint* joint = GetBox2DJoint())
        GetPhysics2DWorld()->DestroyJoint(joint);
    m_Box2DJoint = nullptr;
}

void Joint2D::Recreate(bool forgetState)
{
    // The call is virtual, so a hinge or slider can save its reference angle before the old joint
    // goes. If the component is disabled or its object inactive, the old joint is still removed
    // and none replaces it.
    DestroyJoint(forgetState);
    if (HasActiveGameObject() && GetEnabled())
        Create();
}

b2Body* Joint2D::GetOwnBody()
{
    GameObject* owner = GetGameObject();
    auto* body = owner != nullptr ? dynamic_cast<Rigidbody2D*>(owner->FindComponentExact(Rigidbody2D::kClassId)) : nullptr;
    if (body == nullptr)
        return nullptr;
    // The body is requested before it is read, so the joint does not rely on the rigid body having
    // been set up first. The result can still be null, which callers check.
    body->CreateBody();
    return body->GetBody();
}

b2Body* Joint2D::GetConnectedBody()
{
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Resolve())
    {
        connected->CreateBody();
        return connected->GetBody();
    }
    // Reached when no rigid body is set and also when the reference no longer resolves; either way
    // the joint is pinned to the ground body.
    return GetGroundBody2D();
}

bool Joint2D::MayCreate()
{
    if (!HasActiveGameObject() || GetPhysics2DWorld() == nullptr)
        return false;
    // An unset or unresolved reference passes, as the joint then goes to the ground body.
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Resolve())
    {
        GameObject* owner = connected->GetGameObject();
        if (owner == nullptr || !owner->IsActive())
            return false;
    }
    return true;
}

float Joint2D::OwnAngle()
{
    b2Body* body = GetOwnBody();
    return body != nullptr ? body->GetAngle() : 0.0f;
}

float Joint2D::ConnectedAngle()
{
    b2Body* body = GetConnectedBody();
    return body != nullptr ? body->GetAngle() : 0.0f;
}

void Joint2D::CreateJointFromDef(b2JointDef& definition)
{
    if (!HasActiveGameObject())
        return;
    // Both calls may create a body, so they come before the definition is completed.
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    // Without a rigid body of its own the joint has nothing to hold.
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    // Box2D requires two different bodies. This happens when the connected rigid body is the one
    // on the joint's own object.
    if (bodyA == bodyB)
    {
        WarningStringObject(FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n",
                                         GetGameObject()->GetName()),
                            GetInstanceID());
        return;
    }
    // Stored as a Joint2D pointer and read back as the same type in TuneJointSprings; the two
    // casts must stay in step.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    definition.collideConnected = m_CollideConnected;
    m_Box2DJoint = GetPhysics2DWorld()->CreateJoint(&definition);
    // Recorded together with the pointer, since GetBox2DJoint trusts the pair and not the pointer
    // alone.
    m_JointWorld = GetPhysics2DWorldGeneration();
    // Box2D does not wake bodies when a joint is made, so sleeping ones would ignore the new
    // constraint until something else disturbed them.
    for (b2Body* body : {bodyA, bodyB})
        if (!body->IsAwake())
            body->SetAwake(true);
}

// Anchored joints.

void AnchoredJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    RepairAnchor(m_Anchor);
    RepairAnchor(m_ConnectedAnchor);
}

void AnchoredJoint2D::SetDefaultValues()
{
    Joint2D::SetDefaultValues();
    m_Anchor = StoredVector2f(0.0f, 0.0f);
    m_ConnectedAnchor = StoredVector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = StoredVector2f(anchor);
    // Box2D copied the anchor when the joint was made, so a live joint has to be rebuilt. Without
    // one the stored value waits for the next Create.
    if (GetBox2DJoint() != nullptr)
        Recreate(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = StoredVector2f(anchor);
    if (GetBox2DJoint() != nullptr)
        Recreate(false);
}

void AnchoredJoint2D::GetLocalAnchors(b2Vec2& anchorA, b2Vec2& anchorB)
{
    // Box2D bodies carry no scale, so it is multiplied into the anchors here: an anchor of (0.5,
    // 0) under a scale of (2, 1, 1) becomes (1, 0). A missing transform or connected body counts
    // as scale 1.
    Transform* own = JointTransformOf(GetGameObject());
    const Vector3f sa = own != nullptr ? own->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    anchorA.Set(sa.x * m_Anchor.x, sa.y * m_Anchor.y);
    Vector3f sb(1.0f, 1.0f, 1.0f);
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Resolve())
        if (Transform* other = JointTransformOf(connected->GetGameObject()))
            sb = other->GetWorldScaleLossy();
    anchorB.Set(sb.x * m_ConnectedAnchor.x, sb.y * m_ConnectedAnchor.y);
}

// Distance.

void DistanceJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = ClampJoint(m_Distance, 0.005f, kJointLimit);
}

void DistanceJoint2D::SetDefaultValues()
{
    AnchoredJoint2D::SetDefaultValues();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::Create()
{
    if (!MayCreate())
        return;
    b2DistanceJointDef definition;
    GetLocalAnchors(definition.localAnchorA, definition.localAnchorB);
    definition.length = m_Distance;
    // Zero stiffness switches Box2D's spring off and leaves the length limits as the sole
    // constraint.
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    if (m_MaxDistanceOnly)
    {
        // A rope: the bodies may come closer, never farther apart.
        definition.minLength = 0.0f;
        definition.maxLength = m_Distance;
    }
    else
    {
        // Equal limits make a rigid rod: with a distance of 3 the anchors are held exactly 3
        // apart, whereas the rope above allows 0 to 3.
        definition.minLength = m_Distance;
        definition.maxLength = m_Distance;
    }
    CreateJointFromDef(definition);
}

// Hinge.

void HingeJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    ClampMotor(m_Motor);
    m_AngleLimits.m_LowerAngle = ClampJoint(m_AngleLimits.m_LowerAngle, -kJointLimit, kJointLimit);
    m_AngleLimits.m_UpperAngle = ClampJoint(m_AngleLimits.m_UpperAngle, -kJointLimit, kJointLimit);
}

void HingeJoint2D::SetDefaultValues()
{
    AnchoredJoint2D::SetDefaultValues();
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimit2D();
    m_UseMotor = false;
    m_UseLimits = false;
}

void HingeJoint2D::Create()
{
    if (!MayCreate())
        return;
    b2RevoluteJointDef definition;
    GetLocalAnchors(definition.localAnchorA, definition.localAnchorB);
    // The reference angle is the relative angle that counts as zero for the limits. With the
    // connected body at 0.5 and the own body at 0.2 it is 0.3. The saved value wins, or rebuilding
    // a turned hinge would move its limits.
    definition.referenceAngle = m_HasSavedReferenceAngle ? m_SavedReferenceAngle : ConnectedAngle() - OwnAngle();
    definition.enableLimit = m_UseLimits;
    definition.lowerAngle = m_AngleLimits.m_LowerAngle * kJointDegreesToRadians;
    definition.upperAngle = m_AngleLimits.m_UpperAngle * kJointDegreesToRadians;
    // The swap touches the definition alone, so the stored settings stay as entered: limits of 90
    // and -90 degrees run from about -1.57 to 1.57 radians.
    if (definition.lowerAngle > definition.upperAngle)
        std::swap(definition.lowerAngle, definition.upperAngle);
    definition.enableMotor = m_UseMotor;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJointDegreesToRadians;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    CreateJointFromDef(definition);
}

void HingeJoint2D::DestroyJoint(bool forgetState)
{
    // The angle has to be read while the joint is alive, hence before the base call. When no live
    // joint is found, an angle saved earlier stays valid.
    if (forgetState)
        m_HasSavedReferenceAngle = false;
    else if (b2Joint* joint = GetBox2DJoint())
    {
        m_SavedReferenceAngle = static_cast<b2RevoluteJoint*>(joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Joint2D::DestroyJoint(forgetState);
}

// Slider.

void SliderJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Angle = ClampJoint(m_Angle, -kJointLimit, kJointLimit);
    ClampMotor(m_Motor);
    m_TranslationLimits.m_LowerTranslation = ClampJoint(m_TranslationLimits.m_LowerTranslation, -kJointLimit, kJointLimit);
    m_TranslationLimits.m_UpperTranslation = ClampJoint(m_TranslationLimits.m_UpperTranslation, -kJointLimit, kJointLimit);
    // The lower limit wins: 5 and 2 become 5 and 5.
    m_TranslationLimits.m_UpperTranslation =
        std::max(m_TranslationLimits.m_UpperTranslation, m_TranslationLimits.m_LowerTranslation);
    RepairAnchor(m_Anchor);
    RepairAnchor(m_ConnectedAnchor);
}

void SliderJoint2D::SetDefaultValues()
{
    AnchoredJoint2D::SetDefaultValues();
    m_Angle = 0.0f;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
    m_UseMotor = false;
    m_UseLimits = false;
}

void SliderJoint2D::Create()
{
    if (!MayCreate())
        return;
    b2PrismaticJointDef definition;
    GetLocalAnchors(definition.localAnchorA, definition.localAnchorB);
    const float a = m_Angle * kJointDegreesToRadians;
    // The slide direction in the own body's frame: 0 degrees is its x axis, 90 degrees its y axis.
    definition.localAxisA.Set(std::cos(a), std::sin(a));
    definition.referenceAngle = m_HasSavedReferenceAngle ? m_SavedReferenceAngle : ConnectedAngle() - OwnAngle();
    definition.enableLimit = m_UseLimits;
    definition.lowerTranslation = m_TranslationLimits.m_LowerTranslation;
    definition.upperTranslation = m_TranslationLimits.m_UpperTranslation;
    // Covers limits changed since the last CheckConsistency, because the fields are public.
    if (definition.lowerTranslation > definition.upperTranslation)
        std::swap(definition.lowerTranslation, definition.upperTranslation);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJointDegreesToRadians;
    CreateJointFromDef(definition);
}

void SliderJoint2D::DestroyJoint(bool forgetState)
{
    // Same scheme as the hinge, here keeping the relative angle at which the slider locks its
    // bodies across a rebuild.
    if (forgetState)
        m_HasSavedReferenceAngle = false;
    else if (b2Joint* joint = GetBox2DJoint())
    {
        m_SavedReferenceAngle = static_cast<b2PrismaticJoint*>(joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Joint2D::DestroyJoint(forgetState);
}

// Spring.

void SpringJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = ClampJoint(m_Distance, 0.005f, kJointLimit);
    m_DampingRatio = ClampJoint(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJoint(m_Frequency, 0.0f, kJointLimit);
}

void SpringJoint2D::SetDefaultValues()
{
    AnchoredJoint2D::SetDefaultValues();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::Create()
{
    if (!MayCreate())
        return;
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    // b2LinearStiffness reads the masses of both bodies, so they must exist before the definition
    // is filled.
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2DistanceJointDef definition;
    GetLocalAnchors(definition.localAnchorA, definition.localAnchorB);
    definition.length = m_Distance;
    if (m_Frequency > 0.0f)
    {
        // A soft spring without limits; its stiffness and damping are set from the frequency
        // and damping ratio once made, and again before every step.
        definition.minLength = 0.0f;
        definition.maxLength = FLT_MAX;
        b2LinearStiffness(definition.stiffness, definition.damping, m_Frequency, m_DampingRatio, bodyA, bodyB);
    }
    else
    {
        // At 0 Hz there is no spring to tune, so the joint becomes a rigid rod of the given
        // length.
        definition.minLength = m_Distance;
        definition.maxLength = m_Distance;
        definition.stiffness = 0.0f;
        definition.damping = 0.0f;
    }
    CreateJointFromDef(definition);
    // b2LinearStiffness looks at the masses alone; this corrects the first step for rotation too.
    // It does nothing if no joint was made.
    TuneSpring();
}

void SpringJoint2D::TuneSpring()
{
    // Reads the pointer without the generation check, so the joint must belong to the current
    // world. A frequency of 0 is left out because that joint is a rod.
    if (m_Frequency > 0.0f && m_Box2DJoint != nullptr && m_Box2DJoint->GetType() == e_distanceJoint)
        TuneDistanceSpring(*static_cast<b2DistanceJoint*>(m_Box2DJoint), m_Frequency, m_DampingRatio);
}

// Wheel.

void WheelJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Suspension.m_DampingRatio = ClampJoint(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = ClampJoint(m_Suspension.m_Frequency, 0.0f, kJointLimit);
    m_Suspension.m_Angle = ClampJoint(m_Suspension.m_Angle, -kJointLimit, kJointLimit);
    ClampMotor(m_Motor);
}

void WheelJoint2D::SetDefaultValues()
{
    AnchoredJoint2D::SetDefaultValues();
    m_Suspension = JointSuspension2D();
    m_Motor = JointMotor2D();
    m_UseMotor = false;
}

void WheelJoint2D::Create()
{
    Rigidbody2D* connected = m_ConnectedRigidBody.Resolve();
    // Unlike the other kinds, a wheel is not attached to the ground body: without a connected
    // rigid body no joint is made.
    if (connected == nullptr || !MayCreate())
        return;
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2WheelJointDef definition;
    GetLocalAnchors(definition.localAnchorA, definition.localAnchorB);
    // Degrees to radians; the default of 90 gives the axis (0, 1), straight up in the own body's
    // frame.
    const float a = m_Suspension.m_Angle / 360.0f * 2.0f * 3.1415927f;
    definition.localAxisA.Set(std::cos(a), std::sin(a));
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJointDegreesToRadians;
    b2LinearStiffness(definition.stiffness, definition.damping, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio,
                      bodyA, bodyB);
    CreateJointFromDef(definition);
    TuneSpring();
}

void WheelJoint2D::TuneSpring()
{
    // There is no frequency test here: 0 Hz yields zero stiffness and damping, and the wheel then
    // slides freely along its axis.
    if (m_Box2DJoint != nullptr && m_Box2DJoint->GetType() == e_wheelJoint)
        TuneWheelSpring(*static_cast<b2WheelJoint*>(m_Box2DJoint), m_Suspension.m_Frequency,
                        m_Suspension.m_DampingRatio);
}

void TuneJointSprings(b2World& world)
{
    for (b2Joint* joint = world.GetJointList(); joint != nullptr; joint = joint->GetNext())
        if (auto* component = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
            if (component->GetBox2DJoint() == joint)
                component->TuneSpring();
}
