/*
 * Keeps a physicskit actor in step with a Rigidbody's stored fields and its transform. The actor
 * lives in the main scene while the game object is active and in a holding scene otherwise, and
 * CreateActor moves it between them with its state. Setters write the field and, when there is an
 * actor, the kit as well; pose, velocity and force calls work on the actor alone. Transform
 * changes and animator root motion come in as messages, whose handlers pass them to the body.
 * PhysicsStep holds raw pointers to the body and its interpolation record, so both must be taken
 * off its lists before they are freed.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <cmath>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace RigidbodyUnit
{
using physicskit::KitQuat;
using physicskit::KitVec3;

KitVec3 KitOf(const Vector3f& v) { return KitVec3{v.x, v.y, v.z}; }
KitQuat KitOf(const Quaternionf& q) { return KitQuat{q.x, q.y, q.z, q.w}; }
Vector3f EngineOf(const KitVec3& v) { return Vector3f(v.x, v.y, v.z); }

// Computes q * p * conjugate(q) with the vector as a pure quaternion. The conjugate equals the
// inverse just for unit quaternions, so q must be normalized, or the result is scaled too.
Vector3f RotateByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf p(v.x, v.y, v.z, 0.0f);
    const Quaternionf r = q * p * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}

// The void pointer must have been made from an Object pointer, as it is cast back to exactly that
// type before the dynamic_cast checks for a Rigidbody.
Rigidbody* BodyOf(void* receiver) { return dynamic_cast<Rigidbody*>(static_cast<Object*>(receiver)); }

void OnBodyTransformChanged(void* receiver, int, MessageData& data)
{
    if (Rigidbody* body = BodyOf(receiver))
        body->OnTransformChanged(data.data.intValue);
}

// The animator's record: delta position, target rotation, gravity weight, applied flag.
struct RootMotionRecord
{
    // The record is read through an untyped pointer, so the order and types of these fields must
    // match what the sender fills in.
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight;
    bool applied;
};

void OnBodyRootMotion(void* receiver, int, MessageData& data)
{
    Rigidbody* body = BodyOf(receiver);
    // The record belongs to the sender. Its applied flag is handed on by reference, so the body's
    // answer is written back into it.
    auto* record = static_cast<RootMotionRecord*>(data.data.pointer);
    if (body != nullptr && record != nullptr)
        body->ApplyBuiltinRootMotion(record->deltaPosition, record->targetRotation, record->gravityWeight,
                                     record->applied);
}

std::vector<Rigidbody*>& ActorOwners()
{
    static std::vector<Rigidbody*> owners;
    return owners;
}
} // namespace RigidbodyUnit

using namespace RigidbodyUnit;

void RegisterRigidbodyMessageHandlers()
{
    // The parameter kind given for each message has to fit the member its handler reads: intValue
    // for the transform change, pointer for the root motion.
    RegisterMessageHandler(Rigidbody::kClassId, kTransformChanged, &OnBodyTransformChanged, kMessageParameterInt);
    RegisterMessageHandler(Rigidbody::kClassId, kAnimatorMoveBuiltin, &OnBodyRootMotion, kMessageParameterNative2);
}

// Starts at the game object itself and climbs the parents, so the nearest body wins. A body given
// as ignore is passed over and the search goes on to the ancestors above it; null means that no
// body owns the object.
Rigidbody* FindOwningRigidbody(GameObject* gameObject, const Rigidbody* ignore)
{
    if (gameObject == nullptr)
        return nullptr;
    for (auto* transform = dynamic_cast<Transform*>(gameObject->GetTransform()); transform != nullptr;
         transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner == nullptr)
            continue;
        auto* body = dynamic_cast<Rigidbody*>(owner->FindComponentExact(Rigidbody::kClassId));
        if (body != nullptr && body != ignore)
            return body;
    }
    return nullptr;
}

// CreateActor stores the instance id as the actor's user data, which leads back to the body here.
// The body must still claim this very actor in this scene, so a stale handle or an id that now
// belongs to something else gives null.
Rigidbody* RigidbodyOfActor(physicskit::PhysicsKitScene* scene, int32_t actor)
{
    if (scene == nullptr || actor < 0)
        return nullptr;
    const int32_t id = static_cast<int32_t>(scene->GetActorUserData(actor));
    auto* body = dynamic_cast<Rigidbody*>(FindObjectByInstanceId(id));
    return body != nullptr && body->GetActor() == actor && body->GetScene() == scene ? body : nullptr;
}

Rigidbody::~Rigidbody()
{
    // The body is going away, so its colliders lose their shapes and are not built again from
    // here.
    ReleaseActor(false);
    PhysicsStep::RemoveRigidbodyDepth(this);
}

Transform* Rigidbody::GetTransformComponent()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}

void Rigidbody::CreateActor(bool activeScene)
{
    physicskit::PhysicsKitScene* target = activeScene ? GetPhysicsKitScene() : GetHoldingScene();
    if (target == nullptr)
        return;
    // Already in the right scene: leaving early keeps the actor and its shapes, so repeated calls
    // cost nothing.
    if (HasActor() && m_Scene == target && m_InMainScene == activeScene)
        return;
    physicskit::KitBodyDesc desc;
    if (HasActor())
    {
        // The body's state (velocities, sleep, flags) moves with it; the shapes do not.
        m_Scene->SaveActorDesc(m_Actor, desc);
        // Must come after the save, because it clears m_Scene and m_Actor. Passing true lets the
        // active, enabled colliders build new shapes while this body is ignored.
        ReleaseActor(true);
    }
    else
    {
        // A first actor takes its settings from the fields, whereas a moved one keeps those saved
        // from the old actor.
        desc.mass = m_Mass;
        desc.linearDamping = m_Drag;
        desc.angularDamping = m_AngularDrag;
        desc.flags = (m_UseGravity ? 0u : physicskit::kKitBodyDisableGravity) |
                     (m_IsKinematic ? physicskit::kKitBodyKinematic : 0u) |
                     // As stored: a value read from a file is not masked until SetConstraints.
                     static_cast<uint32_t>(m_Constraints);
        desc.continuous = m_CollisionDetection != 0;
    }
    // Starts at the origin without rotation; OnAfterLoad places an active body afterwards. The
    // instance id is what RigidbodyOfActor later uses to find the body.
    m_Actor = target->CreateActor(desc, {0, 0, 0}, {0, 0, 0, 1}, GetInstanceID());
    if (m_Actor < 0)
    {
        // With the scene cleared as well, a failed creation leaves the body in its state without
        // an actor, in which the setters just store their fields.
        m_Scene = nullptr;
        return;
    }
    m_Scene = target;
    m_InMainScene = activeScene;
    if (activeScene)
        if (GameObject* owner = GetGameObject())
            SetMessageInterestMask(owner->GetSupportedMessages());
    UpdateInterpolationRecord();
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (HasActor())
    {
        // Gathered before anything is destroyed, since the shapes are the one link from the actor
        // to its colliders and the list is needed again once the actor is gone.
        std::vector<Collider*> colliders;
        for (int32_t shape : m_Scene->GetActorShapes(m_Actor))
            if (auto* collider = dynamic_cast<Collider*>(FindObjectByInstanceId(
                    static_cast<int32_t>(m_Scene->GetShapeUserData(shape)))))
                colliders.push_back(collider);
        for (Collider* collider : colliders)
            collider->DestroyShape();
        if (m_Scene == GetPhysicsKitScene() || m_Scene == GetHoldingScene())
            m_Scene->ReleaseActor(m_Actor);
        // Cleared before the colliders are rebuilt, so that code they call finds a body without an
        // actor and not a released handle.
        m_Actor = -1;
        m_Scene = nullptr;
        if (recreateColliders)
        {
            for (Collider* collider : colliders)
            {
                GameObject* owner = collider->GetGameObject();
                // Inactive or disabled colliders stay without a shape.
                if (owner != nullptr && owner->IsActive() && collider->GetEnabled())
                    collider->CreateIgnoring(this);
            }
        }
    }
    m_Actor = -1;
    m_Scene = nullptr;
    if (m_Interpolation != nullptr)
    {
        // Unlinked before the delete, as PhysicsStep would otherwise keep a pointer to freed
        // memory.
        PhysicsStep::UnlinkInterpolation(m_Interpolation);
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
    // The next actor is created from the stored mode, so that mode counts as applied already and
    // setting it again does not rebuild the shapes.
    m_AppliedCollisionDetection = m_CollisionDetection;
    PhysicsStep::RemoveRigidbodyDepth(this);
}

// Sends the stored fields through their own setters, which brings an actor that was there before
// the load up to the loaded values. SetMass also works out the mass distribution again from the
// shapes.
void Rigidbody::PushFields()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    SetCollisionDetectionMode(m_CollisionDetection);
    SetConstraints(m_Constraints);
}

void Rigidbody::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* owner = GetGameObject();
    const bool active = owner != nullptr && owner->IsActive();
    CreateActor(active);
    if ((mode & 1) == 0)
        PushFields();
    // Needed in its own right: CreateActor may have returned early and PushFields may have been
    // skipped, yet the loaded interpolation mode can differ from the old one.
    UpdateInterpolationRecord();
    // Has to follow PushFields. SetIsKinematic clears m_TransformDriven, and for a kinematic body
    // this call sets it again along with the target pose.
    if (active)
        SetPoseFromTransform();
    if (!m_IsKinematic)
        m_TransformDriven = 0;
    if ((mode & 8) != 0 && owner != nullptr)
    {
        if (Transform* transform = GetTransformComponent())
        {
            MessageData none;
            transform->BroadcastMessage(kForceRecreateCollider, none);
        }
    }
    // Comes after CreateActor because the entry depends on having an actor in the main scene.
    UpdateDepthListEntry();
}

// Files the body under its number of ancestors, so a root has depth 0 and its child depth 1. A
// body without an actor, outside the main scene or without a transform is taken off the list.
void Rigidbody::UpdateDepthListEntry()
{
    if (HasActor() && m_InMainScene)
        if (Transform* transform = GetTransformComponent())
        {
            PhysicsStep::SetRigidbodyDepth(transform->CountParents(), this);
            return;
        }
    PhysicsStep::RemoveRigidbodyDepth(this);
}

void Rigidbody::Deactivate(int mode)
{
    Component::Deactivate(mode);
    // Moves the actor to the holding scene, where its velocities and flags survive until the body
    // is active again. In mode 3 the actor is left where it is, and the body still leaves the
    // depth list.
    if (mode != 3)
        CreateActor(false);
    PhysicsStep::RemoveRigidbodyDepth(this);
}

void Rigidbody::SetDefaultValues()
{
    Component::SetDefaultValues();
    m_Interpolate = 0;
    // Without an actor, setting the fields is enough, and the next CreateActor reads them. With
    // one, the code below must reset the kit's state too.
    if (!HasActor())
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
        m_TransformDriven = 0;
        return;
    }
    SetMass(1.0f);
    // Both fields are set before the call, as the kit takes the two damping values together.
    m_AngularDrag = 0.05f;
    m_Drag = 0.0f;
    m_Scene->SetActorDamping(m_Actor, m_Drag, m_AngularDrag);
    SetConstraints(0);
    m_Scene->ClearActorFlag(m_Actor, physicskit::kKitBodyKinematic);
    m_IsKinematic = false;
    // The mode was set to 0 above, so this frees the interpolation record if there is one.
    UpdateInterpolationRecord();
    m_TransformDriven = 0;
    m_Scene->ClearActorFlag(m_Actor, physicskit::kKitBodyDisableGravity);
    m_Scene->WakeActor(m_Actor);
    m_UseGravity = true;
    SetCollisionDetectionMode(0);
}

// Lifts a zero, negative or tiny mass to 1e-7: 0 and -5 both end up there, while 2 stays 2.
void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // NaN fails the comparison and is raised too.
    m_Mass = m_Mass > 1e-7f ? m_Mass : 1e-7f;
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    UpdateMassDistribution();
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (HasActor())
        m_Scene->SetActorDamping(m_Actor, m_Drag, m_AngularDrag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (HasActor())
        m_Scene->SetActorDamping(m_Actor, m_Drag, m_AngularDrag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (HasActor())
    {
        if (use)
        {
            m_Scene->ClearActorFlag(m_Actor, physicskit::kKitBodyDisableGravity);
            // A sleeping body would otherwise stay where it is although gravity now applies to it.
            // Turning gravity off needs no such wake.
            m_Scene->WakeActor(m_Actor);
        }
        else
        {
            m_Scene->RaiseActorFlag(m_Actor, physicskit::kKitBodyDisableGravity);
        }
    }
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (HasActor())
    {
        if (kinematic)
            m_Scene->RaiseActorFlag(m_Actor, physicskit::kKitBodyKinematic);
        else
            m_Scene->ClearActorFlag(m_Actor, physicskit::kKitBodyKinematic);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationRecord();
    m_TransformDriven = 0;
}

void Rigidbody::SetConstraints(int constraints)
{
    // Going from 6 to 2 leaves 6 & ~2 = 4, a released bit, so the body wakes. Going from 2 to 6
    // leaves 2 & ~6 = 0 and it does not.
    if (HasActor())
    {
        // Releasing an axis wakes the body; freezing more does not.
        if ((m_Constraints & ~constraints) != 0)
            m_Scene->WakeActor(m_Actor);
        // Clears the whole group first, because raising flags just adds bits and a released axis
        // would stay frozen.
        m_Scene->ClearActorFlag(m_Actor, physicskit::kKitBodyFrozen);
        m_Scene->RaiseActorFlag(m_Actor, static_cast<uint32_t>(constraints) & physicskit::kKitBodyFrozen);
    }
    // Bits outside the frozen group are dropped, so from here on the field holds nothing but
    // constraints.
    m_Constraints = constraints & static_cast<int>(physicskit::kKitBodyFrozen);
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compares with the applied mode and not the stored one. Loading can change
    // m_CollisionDetection without telling the kit, and PushFields then passes in that same field,
    // which must still count as a change.
    if (m_AppliedCollisionDetection == mode)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (!HasActor())
        return;
    m_Scene->SetActorContinuous(m_Actor, mode != 0);
    // The shapes carry the mode's flags: each collider on the actor rebuilds its shape once.
    std::vector<int32_t> colliders;
    // Ids are copied out before any rebuild, since Recreate changes the set of shapes being
    // listed. Each id is looked up again below, so a collider that has gone in the meantime is
    // skipped.
    for (const physicskit::KitShapeHandle shape : m_Scene->GetActorShapes(m_Actor))
        colliders.push_back(static_cast<int32_t>(m_Scene->GetShapeUserData(shape)));
    for (const int32_t id : colliders)
        if (Collider* collider = dynamic_cast<Collider*>(FindObjectByInstanceId(id)))
            collider->Recreate();
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = static_cast<uint8_t>(mode);
    UpdateInterpolationRecord();
}

// Looks for one shape that gives the body mass. The first that is neither a trigger nor of class
// 140, the RaycastCollider, lets the kit derive the distribution from the shapes. If none is
// found, the mass is set directly with a unit inertia, so a body with just triggers or rays still
// has values to turn with.
void Rigidbody::UpdateMassDistribution()
{
    if (!HasActor())
        return;
    for (int32_t shape : m_Scene->GetActorShapes(m_Actor))
    {
        if ((m_Scene->GetShapeFlags(shape) & physicskit::kKitTriggerFlags) != 0)
            continue;
        Object* collider = FindObjectByInstanceId(static_cast<int32_t>(m_Scene->GetShapeUserData(shape)));
        if (collider != nullptr && collider->GetClassID() == 140)
            continue;
        m_Scene->UpdateActorMassFromShapes(m_Actor, m_Mass);
        return;
    }
    m_Scene->SetActorMass(m_Actor, m_Mass);
    m_Scene->SetActorMassSpaceInertia(m_Actor, {1.0f, 1.0f, 1.0f});
}

// The record exists exactly while interpolation is on and the actor is in the main scene. Calling
// this again with nothing changed neither makes a second record nor replaces the first, so callers
// can use it after any change to those conditions.
void Rigidbody::UpdateInterpolationRecord()
{
    if (m_Interpolate != 0 && HasActor() && m_InMainScene)
    {
        if (m_Interpolation == nullptr)
        {
            m_Interpolation = new RigidbodyInterpolation();
            m_Interpolation->body = this;
            PhysicsStep::LinkInterpolation(m_Interpolation);
        }
        return;
    }
    if (m_Interpolation != nullptr)
    {
        PhysicsStep::UnlinkInterpolation(m_Interpolation);
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
}

void Rigidbody::SetMessageInterestMask(uint32_t mask)
{
    if (!HasActor())
        return;
    // Bit 0 takes precedence over bit 1: masks 1 and 3 give group 2, mask 2 gives group 1, and
    // mask 4 gives group 0.
    m_Scene->SetActorGroup(m_Actor, (mask & 1u) != 0 ? 2 : ((mask & 2u) != 0 ? 1 : 0));
}

void Rigidbody::OnTransformChanged(int flags)
{
    // Transform changes made while PhysicsStep interpolates are ignored, so they are not written
    // back to the actor as if someone had moved the object.
    if (!HasActor() || PhysicsStep::IsInterpolating())
        return;
    const bool kinematic = m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic);
    PhysicsManager* manager = GetPhysicsManager();
    // With transform messages turned off in the manager, a dynamic body that is awake ignores the
    // change. Kinematic and sleeping bodies still follow their transform.
    if (manager != nullptr && !manager->GetColliderTransformMessagesEnabled() && !kinematic &&
        !m_Scene->IsActorSleeping(m_Actor))
        return;
    Transform* transform = GetTransformComponent();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    const bool animated = (flags & 0x10) != 0;
    // Bit 1 stands for position and bit 2 for rotation; both together, or bit 8 alone, mean the
    // whole pose. Flags 1 takes the position from the transform and keeps the actor's rotation, 3
    // takes both, and 4 alone returns below.
    const bool pose = ((flags & 1) != 0 && (flags & 2) != 0) || (flags & 8) != 0;
    if (!pose && (flags & 3) == 0)
        return;
    KitVec3 p = KitOf(position);
    KitQuat q = KitOf(rotation);
    if (!pose)
    {
        // The half that did not change is read from the actor, so a pure move does not overwrite
        // the simulated rotation, nor a pure turn the position.
        KitVec3 currentP;
        KitQuat currentQ;
        m_Scene->GetActorGlobalPose(m_Actor, currentP, currentQ);
        if ((flags & 2) == 0)
            q = currentQ;
        else
            p = currentP;
    }
    if (kinematic)
    {
        // With bit 0x10 set, the kinematic body gets just a target to move to. Otherwise it is
        // placed at once, and the target is set to the same pose so that no older one remains.
        if (!animated)
            m_Scene->SetActorGlobalPose(m_Actor, p, q);
        m_Scene->MoveActorGlobalPose(m_Actor, p, q);
        m_TransformDriven = 1;
    }
    else
    {
        // A dynamic body has no target and is placed directly. The teleported mark tells its
        // interpolation record that this was a jump.
        m_Scene->SetActorGlobalPose(m_Actor, p, q);
        if (m_Interpolation != nullptr)
            m_Interpolation->teleported = 1;
    }
}

void Rigidbody::ApplyBuiltinRootMotion(const Vector3f& deltaPosition, const Quaternionf& targetRotation,
                                       float gravityWeight, bool& applied)
{
    // A record that is already marked as applied is left alone, so the same motion is not added
    // twice.
    if (!HasActor() || applied)
        return;
    if (m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic))
    {
        // The new position is based on the actor's pose and not the transform's. Each of the two
        // calls fills in the other half of the target from the actor's current pose.
        SetPosition(GetPosition() + deltaPosition);
        SetRotation(targetRotation);
    }
    else
    {
        const Quaternionf q = GetRotation();
        const Vector3f v = GetVelocity();
        const float w = gravityWeight;
        if (!m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyDisableGravity))
        {
            // Cancels the part of gravity the animation replaces; scaled by the mass so that
            // any body keeps the same vertical speed.
            const Vector3f g = GetPhysicsGravity();
            // With gravity -9.81 on y, weight 0.25 and mass 2, the force is 9.81 * 0.75 * 2 =
            // 14.715 upwards, leaving a quarter of gravity. Weight 1 adds nothing and weight 0
            // cancels gravity completely.
            m_Scene->AddActorForce(m_Actor, KitOf(-g * (1.0f - w) * m_Mass), 0, true);
        }
        // Stays 0 without a time manager or when no time has passed, which avoids a division by
        // zero; the animation's velocity is then zero as well.
        float inverseDelta = 0.0f;
        if (TimeManager* time = GetTimeManagerPtr(); time != nullptr && time->GetDeltaTime() > 0.0f)
            inverseDelta = 1.0f / time->GetDeltaTime();
        const Vector3f u = deltaPosition * inverseDelta;
        const Quaternionf inverse = Conjugate(q);
        const Vector3f ul = RotateByQuat(inverse, u);
        const Vector3f vl = RotateByQuat(inverse, v);
        // In the body's own frame, x and z come from the animation, and y is mixed by the weight.
        // Weight 0.25 with a body speed of -4 and an animation speed of 2 gives -1 + 1.5 = 0.5.
        // Weight 1 leaves the vertical speed to the simulation.
        const Vector3f local(ul.x, w * vl.y + (1.0f - w) * ul.y, ul.z);
        m_Scene->SetActorLinearVelocity(m_Actor, KitOf(RotateByQuat(q, local)));
        // MoveRotation is used here because SetRotation would mark the interpolation record as
        // teleported on each animated update.
        MoveRotation(targetRotation);
    }
    applied = true;
}

void Rigidbody::SetPoseFromTransform()
{
    Transform* transform = GetTransformComponent();
    if (!HasActor() || transform == nullptr)
        return;
    const KitVec3 p = KitOf(transform->GetPosition());
    const KitQuat q = KitOf(transform->GetRotation());
    m_Scene->SetActorGlobalPose(m_Actor, p, q);
    // A kinematic body also gets the pose as its target, so it does not head for an earlier one,
    // and it is marked as driven by its transform.
    if (m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic))
    {
        m_Scene->MoveActorGlobalPose(m_Actor, p, q);
        m_TransformDriven = 1;
    }
}

void Rigidbody::SetPosition(const Vector3f& p)
{
    if (!HasActor())
        return;
    if (m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic))
    {
        // Both the place and the target are set, so the body jumps and then stays.
        // m_TransformDriven is cleared because the pose now comes from this call and not from the
        // transform.
        m_Scene->SetActorGlobalPosition(m_Actor, KitOf(p));
        m_Scene->MoveActorGlobalPose(m_Actor, KitOf(p), KitOf(GetRotation()));
        m_TransformDriven = 0;
        return;
    }
    // Marks the jump for the interpolation record; MovePosition leaves this mark out.
    if (m_Interpolation != nullptr)
        m_Interpolation->teleported = 1;
    m_Scene->SetActorGlobalPosition(m_Actor, KitOf(p));
}

void Rigidbody::SetRotation(const Quaternionf& q)
{
    if (!HasActor())
        return;
    if (m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic))
    {
        m_Scene->SetActorGlobalRotation(m_Actor, KitOf(q));
        m_Scene->MoveActorGlobalPose(m_Actor, KitOf(GetPosition()), KitOf(q));
        m_TransformDriven = 0;
        return;
    }
    if (m_Interpolation != nullptr)
        m_Interpolation->teleported = 1;
    m_Scene->SetActorGlobalRotation(m_Actor, KitOf(q));
}

// For a kinematic body this sets just the target and keeps the current rotation. A dynamic body is
// placed directly, as in SetPosition but without the teleported mark.
void Rigidbody::MovePosition(const Vector3f& p)
{
    if (!HasActor())
        return;
    if (m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic))
    {
        m_Scene->MoveActorGlobalPose(m_Actor, KitOf(p), KitOf(GetRotation()));
        m_TransformDriven = 0;
        return;
    }
    m_Scene->SetActorGlobalPosition(m_Actor, KitOf(p));
}

void Rigidbody::MoveRotation(const Quaternionf& q)
{
    if (!HasActor())
        return;
    if (m_Scene->ReadActorFlag(m_Actor, physicskit::kKitBodyKinematic))
    {
        // The target always holds a full pose, so the actor's present position is passed along
        // with the new rotation.
        m_Scene->MoveActorGlobalPose(m_Actor, KitOf(GetPosition()), KitOf(q));
        m_TransformDriven = 0;
        return;
    }
    m_Scene->SetActorGlobalRotation(m_Actor, KitOf(q));
}

// Reads the actor's pose, which can differ from the transform's. Without an actor the result is
// the origin, so it cannot be told apart from a body that is really there.
Vector3f Rigidbody::GetPosition() const
{
    if (!HasActor())
        return Vector3f(0.0f, 0.0f, 0.0f);
    KitVec3 p;
    KitQuat q;
    m_Scene->GetActorGlobalPose(m_Actor, p, q);
    return EngineOf(p);
}

Quaternionf Rigidbody::GetRotation() const
{
    if (!HasActor())
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    KitVec3 p;
    KitQuat q;
    m_Scene->GetActorGlobalPose(m_Actor, p, q);
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Vector3f Rigidbody::GetVelocity() const
{
    return HasActor() ? EngineOf(m_Scene->GetActorLinearVelocity(m_Actor)) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& v)
{
    // There is no field for velocity: without an actor the value is dropped and not kept for a
    // later one.
    if (HasActor())
        m_Scene->SetActorLinearVelocity(m_Actor, KitOf(v));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return HasActor() ? EngineOf(m_Scene->GetActorAngularVelocity(m_Actor)) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& v)
{
    if (HasActor())
        m_Scene->SetActorAngularVelocity(m_Actor, KitOf(v));
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (HasActor())
        m_Scene->AddActorForce(m_Actor, KitOf(force), mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (HasActor())
        m_Scene->AddActorTorque(m_Actor, KitOf(torque), mode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    // The force is given in the body's own axes, so it is turned into world space by the actor's
    // current rotation. After a quarter turn about y, a force along local z pushes along world x.
    if (HasActor())
        m_Scene->AddActorForce(m_Actor, KitOf(RotateByQuat(GetRotation(), force)), mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (HasActor())
        m_Scene->AddActorTorque(m_Actor, KitOf(RotateByQuat(GetRotation(), torque)), mode, true);
}

// A body without an actor counts as asleep, so callers need no check of their own.
bool Rigidbody::IsSleeping() const { return !HasActor() || m_Scene->IsActorSleeping(m_Actor); }

void Rigidbody::Sleep()
{
    if (HasActor())
        m_Scene->PutActorToSleep(m_Actor);
}

void Rigidbody::WakeUp()
{
    if (HasActor())
        m_Scene->WakeActor(m_Actor);
}
