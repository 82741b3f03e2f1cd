/*
 * Turns the wheel's fields into a wheel of the physics kit and keeps the two in step. Create first
 * puts a tiny sphere, the hub, on the body's actor and then adds a wheel under that shape's
 * handle; if either step fails, no shape stays behind. From then on a changed parameter is stored
 * and goes through PushWheel, which rebuilds the whole description, while a changed pose goes
 * through TransformChanged. Without a live shape the setters only store, and the next Create picks
 * the values up.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "platform/physicskit/PhysicsKitWheel.h"

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
// The kit material without friction: the tyre curves alone give the wheel its grip.
constexpr int kWheelMaterialIndex = 2;
// Shape kind and flags the kit's wheels are described with.
constexpr uint32_t kWheelShapeFlags = 6;
// The hub stands for the wheel in the scene; the suspension ray does the touching.
constexpr float kWheelHubRadius = 1e-5f;

// The values are handed over by position, so their order must stay that of the kit's struct.
physicskit::KitTireFunctionDesc WheelTireFunction(const WheelFrictionCurve& curve)
{
    return physicskit::KitTireFunctionDesc{curve.extremumSlip, curve.extremumValue, curve.asymptoteSlip,
                                           curve.asymptoteValue, curve.stiffnessFactor};
}

// Grip peaks at 20000 for a slip of 1 and is down to 10000 at a slip of 2; both directions start
// from this same curve.
const WheelFrictionCurve kDefaultWheelCurve{1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
} // namespace

// Writes the fields directly, so no kit wheel is touched; Reset goes through the setters instead,
// and a live wheel follows it.
void WheelCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_SuspensionSpring = JointSpring{1.0f, 0.0f, 0.0f};
    m_ForwardFriction = kDefaultWheelCurve;
    m_SidewaysFriction = kDefaultWheelCurve;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

void WheelCollider::Reset()
{
    Collider::Reset();
    GameObject* gameObject = GetGameObject();
    AABB bounds;
    if (gameObject != nullptr && GetObjectLocalBounds(*gameObject, bounds))
    {
        // Extents are half sizes: bounds with a Y extent of 0.4 give a wheel of radius 0.4 with a
        // travel of 0.04.
        SetCenter(bounds.m_Center);
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(0.1f * bounds.m_Extent.y);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kDefaultWheelCurve);
    SetSidewaysFriction(kDefaultWheelCurve);
}

void WheelCollider::OnAfterLoad(int mode)
{
    if (HasShape())
    {
        // Loaded values reach the live wheel in the setters' order.
        TransformChanged(kPositionChanged | kRotationChanged);
        // The flags above leave out the scale, so TransformChanged has only moved the hub; the
        // parameters need this push of their own.
        PushWheel();
    }
    Collider::OnAfterLoad(mode);
}

// The absolute value keeps a mirrored object's radius positive: 0.5 under a Y scale of -2 gives
// 1.0.
float WheelCollider::GetScaledRadius()
{
    return std::max(std::fabs(m_Radius * ColliderWorldScale(*this).y), kSmallestSize);
}

float WheelCollider::GetScaledSuspensionDistance()
{
    return std::max(std::fabs(m_SuspensionDistance * ColliderWorldScale(*this).y), kSmallestSize);
}

void WheelCollider::DescribeWheel(physicskit::KitWheelShapeDesc& desc)
{
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionDistance();
    desc.suspension = physicskit::KitSpringDesc{m_SuspensionSpring.spring, m_SuspensionSpring.damper,
                                                m_SuspensionSpring.targetPosition};
    desc.longitudalTireForceFunction = WheelTireFunction(m_ForwardFriction);
    desc.lateralTireForceFunction = WheelTireFunction(m_SidewaysFriction);
    // The kit takes the inverse: a mass of 20 becomes 0.05. Loading writes m_Mass without passing
    // through SetMass, so the floor is applied here again; it caps the inverse at 100000 and rules
    // out a division by zero.
    desc.inverseWheelMass = m_Mass < kSmallestMass ? 1.0f / kSmallestMass : 1.0f / m_Mass;
    desc.wheelFlags = kWheelShapeFlags;
    // No field of this class feeds the torques or the steering angle, so each description carries
    // them as zero.
    desc.motorTorque = 0.0f;
    desc.brakeTorque = 0.0f;
    desc.steerAngle = 0.0f;
}

// Describes only the hub sphere; the wheel itself is added by Create. Returns false without a game
// object or transform, as there is then no pose to give.
bool WheelCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return false;
    position = transform->TransformPointFrom(m_Center);
    rotation = transform->GetRotation();
    desc.kind = physicskit::KitShapeKind::Sphere;
    desc.radius = kWheelHubRadius;
    return true;
}

void WheelCollider::Create()
{
    // The old shape goes first, so each early return below leaves the collider without one.
    DestroyShape();
    ClearIsTrigger();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // The body is looked up before any shape is made; the ignored body does not count as an owner.
    if (FindOwningRigidbody(gameObject, GetIgnoredBody()) == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    CreateShape();
    physicskit::PhysicsKitScene* scene = LiveScene();
    if (scene == nullptr || !HasShape())
        return;
    if (GetAttachedRigidbody() == nullptr)
    {
        // The body could not carry the shape: a wheel never stands alone.
        DestroyShape();
        return;
    }
    physicskit::KitWheelShapeDesc wheel;
    DescribeWheel(wheel);
    // The wheel is filed under the shape's handle, which is why the hub must exist first. If the
    // kit refuses the values, the hub goes too, or a bare sphere would stay on the body.
    if (!scene->Wheels().Add(GetShapeHandle(), wheel))
    {
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                          "fix it.",
                          GetInstanceID());
        DestroyShape();
        return;
    }
    // Set only when the scene has at least three materials; otherwise the hub keeps the one it was
    // created with.
    if (kWheelMaterialIndex < scene->GetMaterialCount())
        scene->SetShapeMaterial(GetShapeHandle(), kWheelMaterialIndex);
}

void WheelCollider::TransformChanged(int flags)
{
    if (!HasShape())
        return;
    // The hub's pose relative to the body; re-parenting does not re-create the wheel and the
    // body's mass is left alone.
    UpdateStaticShape(false);
    // Radius and travel depend on the scale, so only a scale change needs the description rebuilt;
    // a move or turn is done with the hub's pose.
    if ((flags & kScaleChanged) != 0)
        PushWheel();
    WakeBody();
}

void WheelCollider::PushWheel()
{
    physicskit::PhysicsKitScene* scene = LiveScene();
    if (scene == nullptr || !HasShape())
        return;
    physicskit::KitWheelShapeDesc wheel;
    DescribeWheel(wheel);
    // The kit keeps the old wheel when it refuses the new values.
    if (!scene->Wheels().SetDesc(GetShapeHandle(), wheel))
        ErrorStringObject("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                          "fix it.",
                          GetInstanceID());
    // Reached after a refusal too, so the body wakes either way.
    WakeBody();
}

void WheelCollider::WakeBody()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->WakeUp();
}

// The centre is part of the hub's pose and not of the wheel description, hence TransformChanged
// and not PushWheel.
void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    TransformChanged(kPositionChanged | kRotationChanged);
}

// The test guards only the assignment: setting the same radius again still pushes the wheel and
// wakes the body. The distance, friction and mass setters work the same way.
void WheelCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    PushWheel();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    PushWheel();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    PushWheel();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!(curve == m_ForwardFriction))
        m_ForwardFriction = curve;
    PushWheel();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!(curve == m_SidewaysFriction))
        m_SidewaysFriction = curve;
    PushWheel();
}

void WheelCollider::SetMass(float mass)
{
    if (mass != m_Mass)
        m_Mass = std::max(mass, kSmallestMass);
    PushWheel();
}
