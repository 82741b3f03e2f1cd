/*
 * Keeps a Box2D body in step with a component's serialized settings and its transform. CreateBody
 * makes the body from the stored fields, the setters and OnAfterLoad push later changes into it,
 * and Deactivate or the destructor takes it down with its fixtures and joints. Transform messages
 * move the body through OnTransformChanged, while animator motion becomes a direct move or
 * velocities in OnAnimatorMove. MoveRotation borrows the angular velocity and damping until
 * EndAngularOverride gives them back, so code that writes either one has to look at
 * m_AngularOverridePending. Code that needs the body asks GetBody for it, which returns null when
 * the world has been replaced.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

namespace Rigidbody2DUnit
{
// Measured per axis, not as a length. With 0.0001, a move of 0.00005 on both x and y counts as no
// teleport, while 0.0002 on one axis alone does.
constexpr float kTeleportDistance = 0.0001f;

// NaN needs its own test because comparisons with it are false, so min and max would hand it
// straight back. Infinities clamp to the nearest bound.
float ClampBodyValue(float value, float low, float high)
{
    return std::isnan(value) ? low : std::min(std::max(value, low), high);
}

void OnRigidbodyTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(data.data.intValue);
}

void OnRigidbodyAnimatorMove(void* receiver, int, MessageData& data)
{
    if (auto* motion = static_cast<RootMotion2D*>(data.data.pointer))
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMove(*motion);
}

// Walks depth first and adds a parent's colliders before its children's. An inactive object cuts
// off its whole subtree, but a child with a rigid body of its own does not stop the walk, so its
// colliders are gathered too.
void CollectColliders(Transform& transform, std::vector<Collider2D*>& out)
{
    GameObject* owner = transform.GetGameObject();
    // An inactive object, the rigid body's own included, keeps no fixtures to move.
    if (owner == nullptr || !owner->IsActive())
        return;
    for (int i = 0; i < owner->GetComponentCount(); ++i)
        if (auto* collider = dynamic_cast<Collider2D*>(owner->GetComponentAtIndex(i)))
            out.push_back(collider);
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectColliders(*child, out);
}
} // namespace Rigidbody2DUnit

using namespace Rigidbody2DUnit;

void RegisterRigidbody2DMessageHandlers()
{
    // The parameter kind must match the field the handler reads: an int for the change flags here,
    // a pointer for the root motion below. The handlers cast the receiver without a check, so they
    // may only be registered for this class id.
    RegisterMessageHandler(Rigidbody2D::kClassId, kTransformChanged, &OnRigidbodyTransformChanged,
                           kMessageParameterInt);
    RegisterMessageHandler(Rigidbody2D::kClassId, kAnimatorMoveBuiltin, &OnRigidbodyAnimatorMove,
                           kMessageParameterNative2);
}

Rigidbody2D::Rigidbody2D(MemoryLabel label, int mode) : Component(label, mode)
{
    m_DepthLink.owner = this;
    m_InterpolationLink.owner = this;
}

Rigidbody2D::~Rigidbody2D()
{
    m_DepthLink.Unlink();
    m_InterpolationLink.Unlink();
    if (b2Body* body = GetBody())
    {
        // A rigid body destroyed without deactivation still takes its body and joints along.
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            if (auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer))
                collider->DestroyFixtures(false);
        for (b2JointEdge* edge = body->GetJointList(); edge != nullptr;)
        {
            // An edge lives inside its joint, so destroying the joint frees it; the next edge has
            // to be read first.
            b2JointEdge* next = edge->next;
            if (auto* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
                joint->DestroyJoint(true);
            edge = next;
        }
        // The manager is told while the body still exists; DestroyBody comes last because the
        // steps above read the body's lists.
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->RigidbodyRemoved(*this);
        GetPhysics2DWorld()->DestroyBody(body);
        m_Body = nullptr;
    }
}

// A body pointer is only good for the world generation it was made in. If m_BodyWorld is 3 and the
// current generation is 4, the result is null although m_Body is set, so nobody touches memory of
// the old world and CreateBody can make a new body.
b2Body* Rigidbody2D::GetBody() const
{
    if (m_Body == nullptr || GetPhysics2DWorld() == nullptr || m_BodyWorld != GetPhysics2DWorldGeneration())
        return nullptr;
    return m_Body;
}

bool Rigidbody2D::IsBodyActive() const
{
    b2Body* body = GetBody();
    return body != nullptr && body->IsEnabled();
}

// False also when there is no body, so a false result does not prove that a body is awake.
bool Rigidbody2D::IsSleeping() const
{
    b2Body* body = GetBody();
    return body != nullptr && !body->IsAwake();
}

void Rigidbody2D::SetDefaultValues()
{
    Component::SetDefaultValues();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

// Repairs the stored fields only and leaves a live body as it is; OnAfterLoad carries the values
// over.
void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_Mass = ClampBodyValue(m_Mass, 0.0001f, 1000000.0f);
    m_LinearDrag = ClampBodyValue(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = ClampBodyValue(m_AngularDrag, 0.0f, 1000000.0f);
    // NaN is caught before the clamp, which would otherwise turn it into the low bound of -1000000
    // and fling the body upwards under normal gravity.
    m_GravityScale = std::isnan(m_GravityScale) ? 1.0f : ClampBodyValue(m_GravityScale, -1000000.0f, 1000000.0f);
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::WakeBody()
{
    if (b2Body* body = GetBody())
        body->SetAwake(true);
}

// Does nothing when a body already exists or there is no world. The new body has no fixtures yet;
// colliders add theirs separately.
void Rigidbody2D::CreateBody()
{
    if (GetBody() != nullptr)
        return;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    // Mode 0 never sleeps, mode 1 starts awake and may sleep, mode 2 starts asleep and may sleep.
    definition.allowSleep = m_SleepingMode != 0;
    definition.awake = m_SleepingMode != 2;
    definition.fixedRotation = m_FixedAngle;
    definition.bullet = m_CollisionDetection == 1;
    definition.enabled = true;
    // The back pointer lets code that holds only the Box2D body find this component.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    GameObject* owner = GetGameObject();
    Transform* transform = Physics2DTransformOf(*this);
    // Without an active owner and a transform the body starts at the origin with angle 0, and
    // m_WrittenPose keeps its old value.
    if (owner != nullptr && owner->IsActive() && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        definition.position.Set(position.x, position.y);
        definition.angle = Physics2DZAngle(rotation);
        m_WrittenPose = Pose2D{position, rotation};
    }
    m_Body = world->CreateBody(&definition);
    // Must be set before ApplyMassData, which goes through GetBody and would see no body under a
    // stale generation.
    m_BodyWorld = GetPhysics2DWorldGeneration();
    ApplyMassData();
    m_HasPreviousPose = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
}

// Returns the nearest usable body, starting at the object itself and climbing the parents, or
// null. A body equal to ignored is passed over and the search goes on upwards, which lets a
// collider find its next body while the current one is leaving.
Rigidbody2D* Rigidbody2D::FindForCollider(GameObject& gameObject, Rigidbody2D* ignored)
{
    auto usable = [ignored](GameObject* owner) -> Rigidbody2D* {
        if (owner == nullptr || !owner->IsActive())
            return nullptr;
        auto* body = dynamic_cast<Rigidbody2D*>(owner->FindComponentExact(kClassId));
        return body != ignored ? body : nullptr;
    };
    if (Rigidbody2D* own = usable(&gameObject))
        return own;
    auto* transform = dynamic_cast<Transform*>(gameObject.GetTransform());
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (Rigidbody2D* body = usable(parent->GetGameObject()))
            return body;
    return nullptr;
}

// The colliders are gathered before the first is recreated, so the walk over the hierarchy is
// finished by then. Disabled ones are left alone.
void Rigidbody2D::RecreateColliders()
{
    Transform* transform = Physics2DTransformOf(*this);
    if (transform == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    CollectColliders(*transform, colliders);
    for (Collider2D* collider : colliders)
        if (collider->GetEnabled())
            collider->Recreate(false, nullptr);
}

// Spreads m_Mass over the fixtures in proportion to their density mass. Two 1x1 boxes of density 1
// at x = 0 and x = 2 give areaMass 2, centre (1, 0) and inertia 4.333 about the origin. With
// m_Mass 4, aboutCentre is (4 / 2) * (4.333 - 2 * 1) = 4.667 and result.I is 4.667 + 4 * 1 =
// 8.667.
void Rigidbody2D::ApplyMassData()
{
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    // Box2D takes custom mass data for dynamic bodies only. m_Mass stays stored and applies once
    // the body turns dynamic.
    if (body->GetType() != b2_dynamicBody)
    {
        body->ResetMassData();
        return;
    }
    float areaMass = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    float inertia = 0.0f;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Sensors and fixtures without density shift neither the centre nor the inertia.
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        b2MassData data;
        fixture->GetShape()->ComputeMass(&data, fixture->GetDensity());
        areaMass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    if (areaMass > 0.0f)
        centre *= 1.0f / areaMass;
    else
    {
        // With nothing to weigh, the centre is the body's origin, and 1 keeps the division below
        // finite. The body still gets the full m_Mass, with an inertia of 1.
        areaMass = 1.0f;
        centre.SetZero();
    }
    float aboutCentre = 1.0f;
    if (inertia > 0.0f)
    {
        const float scaled = (m_Mass / areaMass) * (inertia - areaMass * b2Dot(centre, centre));
        // Rounding can leave no inertia about the centre; Box2D divides by it, so 1 stands in.
        if (scaled > 0.0f && std::isfinite(scaled))
            aboutCentre = scaled;
    }
    // Box2D takes the inertia about the body origin and moves it to the centre itself.
    b2MassData result;
    result.mass = m_Mass;
    result.center = centre;
    result.I = aboutCentre + m_Mass * b2Dot(centre, centre);
    body->SetMassData(&result);
}

void Rigidbody2D::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* owner = GetGameObject();
    if (owner != nullptr && owner->IsActive() && GetBody() == nullptr)
        CreateBody();
    b2Body* body = GetBody();
    // The stored fields are pushed only when bits 1 and 4 are both clear. Mode 0 updates the body,
    // mode 4 only rebuilds the colliders, and mode 1 does neither, though a missing body is
    // created in all three if the owner is active.
    if ((mode & 5) == 0 && body != nullptr)
    {
        m_Mass = ClampBodyValue(m_Mass, 0.0001f, 1000000.0f);
        ApplyMassData();
        m_LinearDrag = ClampBodyValue(m_LinearDrag, 0.0f, 1000000.0f);
        body->SetLinearDamping(m_LinearDrag);
        m_AngularDrag = ClampBodyValue(m_AngularDrag, 0.0f, 1000000.0f);
        // A pending MoveRotation needs zero damping; EndAngularOverride applies the stored drag
        // later.
        if (!m_AngularOverridePending)
            body->SetAngularDamping(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        body->SetFixedRotation(m_FixedAngle);
        // SetFixedRotation makes Box2D recompute the mass from the fixture densities, so m_Mass
        // has to be put back.
        ApplyMassData();
        m_HasPreviousPose = false;
        body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    if ((mode & 4) != 0)
        RecreateColliders();
}

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = ClampBodyValue(mass, 0.0001f, 1000000.0f);
    ApplyMassData();
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    m_LinearDrag = ClampBodyValue(drag, 0.0f, 1000000.0f);
    if (b2Body* body = GetBody())
        body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampBodyValue(drag, 0.0f, 1000000.0f);
    if (b2Body* body = GetBody(); body != nullptr && !m_AngularOverridePending)
        body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = std::isnan(scale) ? 1.0f : ClampBodyValue(scale, -1000000.0f, 1000000.0f);
    if (b2Body* body = GetBody())
    {
        body->SetGravityScale(m_GravityScale);
        // A sleeping body would not react to the new scale. A scale of 0 gives it no reason to
        // move, so it may sleep on.
        if (m_GravityScale != 0.0f)
            body->SetAwake(true);
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    // SetType also resets the mass to the density sum, hence ApplyMassData right after it.
    body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    ApplyMassData();
    body->SetAwake(true);
    if (kinematic)
    {
        // During a pending MoveRotation the live spin is left to finish the turn; only the
        // velocity that EndAngularOverride will restore is cleared.
        if (m_AngularOverridePending)
            m_SavedAngularVelocity = 0.0f;
        else
        {
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body->SetAngularVelocity(0.0f);
        }
    }
}

void Rigidbody2D::SetFixedAngle(bool fixed)
{
    m_FixedAngle = fixed;
    if (b2Body* body = GetBody())
    {
        body->SetFixedRotation(fixed);
        ApplyMassData();
    }
}

void Rigidbody2D::SetInterpolation(int mode) { m_Interpolate = static_cast<uint8_t>(mode >= 0 && mode <= 2 ? mode : 0); }

void Rigidbody2D::SetSleepingMode(int mode)
{
    // An unknown mode such as 7 becomes 1. On a live body mode 2 acts like mode 1, since starting
    // asleep matters only in CreateBody.
    m_SleepingMode = static_cast<uint8_t>(mode >= 0 && mode <= 2 ? mode : 1);
    if (b2Body* body = GetBody())
    {
        body->SetSleepingAllowed(m_SleepingMode != 0);
        if (m_SleepingMode == 0)
            body->SetAwake(true);
    }
}

void Rigidbody2D::SetCollisionDetection(int mode)
{
    m_CollisionDetection = static_cast<uint8_t>(mode == 1 ? 1 : 0);
    if (b2Body* body = GetBody())
        body->SetBullet(m_CollisionDetection == 1);
}

void Rigidbody2D::RecreateJoints(bool forgetState)
{
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    // Recreating a joint can change the body's joint list, so the list is copied first. Joints
    // without a component are skipped.
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
        if (auto* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.push_back(joint);
    for (Joint2D* joint : joints)
        joint->Recreate(forgetState);
}

// The order matters: fixtures go first, then joints, then the body, since both lists are read from
// the body. m_Body is cleared before the manager drops this component.
void Rigidbody2D::Deactivate(int mode)
{
    Component::Deactivate(mode);
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        // A collider may own several fixtures, for example one per convex piece, but must be
        // handled once.
        if (collider != nullptr && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
    GameObject* owner = GetGameObject();
    // When the object stays active only this component is leaving, so its colliders are rebuilt
    // with this body ignored. Otherwise their fixtures are just destroyed.
    const bool stays = owner != nullptr && owner->IsActive();
    for (Collider2D* collider : colliders)
    {
        if (stays)
            collider->Recreate(false, this);
        else
            collider->DestroyFixtures(false);
    }
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RigidbodyRemoved(*this);
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
        if (auto* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.push_back(joint);
    for (Joint2D* joint : joints)
        joint->DestroyJoint((mode >> 1) == 1);
    // Joints Box2D still holds (no component) go with the body.
    GetPhysics2DWorld()->DestroyBody(body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::EndAngularOverride()
{
    if (!m_AngularOverridePending)
        return;
    // Cleared even when the body is gone, so that a later body does not inherit the override.
    m_AngularOverridePending = false;
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody)
    {
        body->SetAngularVelocity(m_SavedAngularVelocity);
        if (m_SavedAngularVelocity != 0.0f)
            body->SetAwake(true);
    }
    body->SetAngularDamping(m_AngularDrag);
}

// Puts the body back at the origin at rest, then rebuilds its joints for the new pose.
void Rigidbody2D::ResetInvalidBody()
{
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (body->GetType() != b2_staticBody)
    {
        body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        body->SetAngularVelocity(0.0f);
    }
    RecreateJoints(!IsWorldPlaying());
}

// Turns the body by velocity rather than by setting its angle, so the solver still sees the
// motion. The angle is in radians and the turn takes the short way round.
void Rigidbody2D::MoveRotation(float angle)
{
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    const float difference = angle - body->GetAngle();
    // Wraps the difference into -pi to pi. From 0 to 6.2 the turn is about -0.083, not 6.2; at a
    // step of 0.02 that is a speed of about -4.16.
    const float turn = std::atan2(std::sin(difference), std::cos(difference));
    // A second call before the override ends must not save the speed set by the first one as the
    // body's own.
    if (!m_AngularOverridePending)
        m_SavedAngularVelocity = body->GetAngularVelocity();
    if (body->GetType() != b2_staticBody)
    {
        TimeManager* time = GetTimeManagerPtr();
        // No fixed step to divide by would give an infinite spin: the default step stands in.
        const float delta = time != nullptr && time->GetFixedDeltaTime() > 0.0f ? time->GetFixedDeltaTime() : 0.02f;
        const float speed = turn / delta;
        body->SetAngularVelocity(speed);
        if (speed != 0.0f)
            body->SetAwake(true);
    }
    // Damping would slow the spin and leave the turn short of its target.
    body->SetAngularDamping(0.0f);
    m_AngularOverridePending = true;
}

void Rigidbody2D::OnTransformChanged(int flags)
{
    b2Body* body = GetBody();
    Physics2DManager* manager = GetPhysics2DManager();
    if (body == nullptr || manager == nullptr || !manager->GetRigidbodyTransformMessagesEnabled())
        return;
    const bool scriptMove = manager->GetTransformMessagesEnabled();
    // Outside script moves, changes are ignored while this component writes the transform itself
    // or while an awake dynamic body leads it; otherwise the body would be set back by its own
    // result.
    if (!scriptMove && (m_WritingTransform || (body->GetType() == b2_dynamicBody && body->IsAwake())))
        return;
    if ((flags & kPhysics2DParentChanged) != 0)
        manager->AddRigidbody(*this);
    Transform* transform = Physics2DTransformOf(*this);
    if (transform == nullptr)
        return;
    const bool moved = (flags & kPhysics2DMoved) != 0;
    const bool turned = (flags & kPhysics2DTurned) != 0;
    // Scale alone leaves the body's pose untouched, but the joints are still rebuilt.
    if (!moved && !turned)
    {
        if ((flags & kPhysics2DScaled) != 0)
            RecreateJoints(!IsWorldPlaying());
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool teleport = moved;
    // With interpolation mode 1 and a previous pose, a tiny difference from the last written pose
    // is not treated as a move. The comparison has to come before m_WrittenPose is overwritten.
    if (moved && m_HasPreviousPose && m_Interpolate == 1)
        teleport = std::fabs(position.x - m_WrittenPose.position.x) >= kTeleportDistance ||
                   std::fabs(position.y - m_WrittenPose.position.y) >= kTeleportDistance;
    m_WrittenPose = Pose2D{position, rotation};
    // The part that did not change comes from the body, not the transform, so a pure turn does not
    // shift the body to a transform position that may differ from its own.
    const b2Vec2 target = moved ? b2Vec2(position.x, position.y) : body->GetPosition();
    const float angle = turned ? Physics2DZAngle(rotation) : body->GetAngle();
    if (turned || teleport)
    {
        body->SetTransform(target, angle);
        body->SetAwake(true);
        m_CurrentPose = Pose2D{position, rotation};
    }
    if (scriptMove)
    {
        // A jump leaves no earlier pose to blend from, and a script turn ends a pending
        // MoveRotation, restoring the saved spin and the drag.
        if (teleport)
            m_HasPreviousPose = false;
        if (turned)
            EndAngularOverride();
    }
    RecreateJoints(!IsWorldPlaying());
}

// Uses the motion once: a nonzero handled means another receiver took it. Kinematic bodies are
// moved directly, others get a velocity and a MoveRotation.
void Rigidbody2D::OnAnimatorMove(RootMotion2D& motion)
{
    b2Body* body = GetBody();
    if (body == nullptr || motion.handled != 0)
        return;
    if (body->GetType() == b2_kinematicBody)
    {
        body->SetTransform(body->GetPosition() + b2Vec2(motion.deltaPosition.x, motion.deltaPosition.y),
                           Physics2DZAngle(motion.rotation));
    }
    else
    {
        Transform* transform = Physics2DTransformOf(*this);
        const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::Identity();
        TimeManager* time = GetTimeManagerPtr();
        const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
        // Without a positive frame time the motion yields zero velocity instead of dividing by
        // zero.
        const float inverseDelta = delta > 0.0f ? 1.0f / delta : 0.0f;
        const float w = motion.gravityWeight;
        const Vector3f vd = motion.deltaPosition * inverseDelta;
        const b2Vec2 current = body->GetLinearVelocity();
        const Vector3f vc(current.x, current.y, 0.0f);
        if (m_GravityScale > 0.0f && body->GetType() == b2_dynamicBody && body->IsAwake())
        {
            const Vector2f g = Physics2DTuning::GetGravity();
            // Cancels the share of gravity the animation replaces. With mass 2, scale 1, gravity y
            // -9.81 and w 0.25 the factor is -1.5 and the force y is +14.715, leaving a quarter of
            // the weight of 19.62. At w = 1 gravity acts in full.
            const float factor = m_GravityScale * m_Mass * -(1.0f - w);
            body->ApplyForceToCenter(b2Vec2(g.x * factor, g.y * factor), false);
        }
        if (body->GetType() != b2_staticBody)
        {
            const Quaternionf inverse = Conjugate(rotation);
            Vector3f local = RotateVectorByQuat(inverse, vd);
            const Vector3f localCurrent = RotateVectorByQuat(inverse, vc);
            // Blends along the object's own up axis, hence the turn into local space: w = 1 keeps
            // the body's current speed there, w = 0 takes the animation's. The other local axes
            // follow the animation alone.
            local.y = w * localCurrent.y + (1.0f - w) * local.y;
            const Vector3f velocity = RotateVectorByQuat(rotation, local);
            const b2Vec2 v(velocity.x, velocity.y);
            if (v.x != 0.0f || v.y != 0.0f)
                body->SetAwake(true);
            body->SetLinearVelocity(v);
        }
        MoveRotation(Physics2DZAngle(motion.rotation));
    }
    body->SetAwake(true);
    motion.handled = 1;
}
