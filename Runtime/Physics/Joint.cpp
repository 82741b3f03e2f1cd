/*
 * Ties a component's settings to one kit joint handle and keeps the two in step.
 * FixedJoint::Create starts from defaults, takes over a live joint's settings through
 * SaveLiveJoint, lets FinalizeDesc fill in actors, break values and frames, and hands the result
 * to SubmitDesc, in that order. Changes to axes or anchors skip this path and edit the live
 * descriptor through SetupAxes. Breaking runs in two stages around a global queue:
 * CollectBrokenJoints drops the dead handles and records instance IDs, then DeliverBrokenJoints
 * sends the messages and destroys the components.
 */
#include "Runtime/Physics/Joint.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Meshes/ObjectBounds.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StoredValueCheck.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitScene.h"

// Joint itself is abstract and has no Transfer, so the serializers are made for the concrete kind.
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

namespace JointUnit
{
// Names the joint by instance ID, not by pointer, because the component may be destroyed between
// collection and delivery.
struct BrokenJointRecord
{
    float impulse = 0.0f;
    int32_t joint = 0;
};
// Grows in CollectBrokenJoints and is emptied by the swap in DeliverBrokenJoints.
std::vector<BrokenJointRecord> g_BrokenJoints;

void CopyVector(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Infinity is the kit's largest finite force; anything else passes unchanged.
float KitBreakValue(float value) { return std::isinf(value) && value > 0.0f ? FLT_MAX : value; }
} // namespace JointUnit

Joint::~Joint() { Cleanup(); }

// Loading may have changed any stored field, so an active object runs the kind's Create again,
// while an inactive one must not keep a kit joint.
void Joint::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* owner = GetGameObject();
    if (owner != nullptr && owner->IsActive())
        Create();
    else
        Cleanup();
}

void CheckJointKitValue(const StoredValueCheck& check, float& value, float low, float high, const char* field,
                        float fallback)
{
    // Finite deals with NaN and infinities and ends the check there. A finite value is then
    // compared with both bounds inclusive: with low 0 and high 1, a value of 1 passes, while 1.5
    // is reported and stays 1.5.
    if (!check.Finite(value, field, fallback) || (value >= low && value <= high))
        return;
    // A high bound of the largest float means no upper limit, so the message names the lower bound
    // alone.
    check.Report(field, StoredValueCheck::Number(value),
                 high == std::numeric_limits<float>::max()
                     ? "be at least " + StoredValueCheck::Number(low)
                     : "lie between " + StoredValueCheck::Number(low) + " and " + StoredValueCheck::Number(high),
                 "the physics kit refuses the joint");
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    const StoredValueCheck check(*this);
    check.FiniteVector(m_Anchor, "m_Anchor", Vector3f(0.0f, 0.0f, 0.0f));
    check.FiniteVector(m_Axis, "m_Axis", Vector3f(1.0f, 0.0f, 0.0f));
    check.FiniteVector(m_ConnectedAnchor, "m_ConnectedAnchor", Vector3f(0.0f, 0.0f, 0.0f));
    // A finite break value breaks the joint at its size, +infinity never; one that is not a
    // number, or -infinity, has no size to break at.
    for (auto [value, field] : {std::pair<float*, const char*>{&m_BreakForce, "m_BreakForce"},
                                std::pair<float*, const char*>{&m_BreakTorque, "m_BreakTorque"}})
    {
        if (std::isfinite(*value) || *value == std::numeric_limits<float>::infinity())
            continue;
        check.Report(field, StoredValueCheck::Number(*value), "be a finite number or +infinity",
                     "infinity (never breaking) is used instead");
        *value = std::numeric_limits<float>::infinity();
    }
    GameObject* owner = GetGameObject();
    Rigidbody* connected = m_ConnectedBody.Get();
    // A body cannot be joined to itself. Clearing the reference turns the joint into one tied to
    // the world, because FinalizeDesc then leaves the other actor empty.
    if (owner != nullptr && connected != nullptr && connected == owner->FindComponentExact(Rigidbody::kClassId))
        m_ConnectedBody.SetInstanceID(0);
}

void Joint::SetDefaultValues()
{
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    if (GameObject* owner = GetGameObject())
    {
        AABB bounds;
        // Puts the anchor at the top of the object's local bounds, on its own y axis: a centre y
        // of 0.5 and an extent y of 0.5 give (0, 1, 0). The bounds' x and z centre is not used,
        // and without bounds the anchor stays at the origin.
        if (GetObjectLocalBounds(*owner, bounds))
            m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    }
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

// m_DidSetupAxes stays set, but FinalizeDesc also tests the handle, so the next Create still
// computes new frames.
void Joint::Deactivate(int) { Cleanup(); }

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ApplyAxesAndAnchors(kChangeAxes);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplyAxesAndAnchors(kChangeAnchors);
}

// While m_AutoConfigureConnectedAnchor is set, refreshing a live joint recomputes
// m_ConnectedAnchor and replaces the value given here.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    ApplyAxesAndAnchors(kChangeAnchors);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    ApplyAxesAndAnchors(kChangeBoth);
}

void Joint::SetEnableCollision(bool value)
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    // Reads the live descriptor back first so that the other settings survive the reload. Without
    // a live joint the flag is just stored, and FinalizeDesc applies it at the next Create.
    if (m_Joint != physicskit::kNoKitJoint && scene != nullptr && scene->SaveJointDesc(m_Joint, desc))
    {
        if (value)
            desc.jointFlags |= physicskit::kKitJointCollisionEnabled;
        else
            desc.jointFlags &= ~static_cast<uint32_t>(physicskit::kKitJointCollisionEnabled);
        scene->LoadJointDesc(m_Joint, desc);
    }
    m_EnableCollision = value;
}

Transform* Joint::GetOwnTransform()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}

Rigidbody* Joint::GetOwnBody()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr ? dynamic_cast<Rigidbody*>(owner->FindComponentExact(Rigidbody::kClassId)) : nullptr;
}

// A connected body on an inactive object counts as none, which makes FinalizeDesc clear the other
// actor slot.
Rigidbody* Joint::GetActiveConnectedBody()
{
    Rigidbody* connected = m_ConnectedBody.Get();
    if (connected == nullptr)
        return nullptr;
    GameObject* owner = connected->GetGameObject();
    return owner != nullptr && owner->IsActive() ? connected : nullptr;
}

bool Joint::IsLiveAndActive()
{
    GameObject* owner = GetGameObject();
    return owner != nullptr && owner->IsActive() && m_Joint != physicskit::kNoKitJoint &&
           GetPhysicsKitScene() != nullptr;
}

void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = m_Axis;
    // An axis shorter than about 0.003 has no usable direction and becomes x: (0.003, 0, 0) has a
    // squared length of 0.000009 and is replaced.
    if (SqrMagnitude(a) < 0.00001f)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    // The cross product gives a normal perpendicular to axis and anchor: axis (1, 0, 0) with
    // anchor (0, 1, 0) gives (0, 0, 1). With the anchor at the origin or along the axis it is
    // zero, and the normal is left to OrthoNormalize.
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalize(&a, &n);
    Transform* transform = GetOwnTransform();
    if (transform == nullptr)
    {
        anchor = m_Anchor;
        axis = a;
        normal = n;
        return;
    }
    anchor = transform->TransformPointFrom(m_Anchor);
    axis = transform->TransformDirection(a);
    normal = transform->TransformDirection(n);
}

// With autoConfigure the result is the own anchor's world position, and m_ConnectedAnchor is
// rewritten to match: in the connected body's space if there is one, else in world space. An
// unrotated, unscaled object at (0, 2, 0) with anchor (0, 1, 0) and no connected body stores and
// returns (0, 3, 0). Otherwise the stored value is converted to world space and not changed.
Vector3f Joint::CalculateConnectedAnchor(bool autoConfigure)
{
    Rigidbody* connected = m_ConnectedBody.Get();
    Transform* other = connected != nullptr ? connected->GetTransformComponent() : nullptr;
    if (autoConfigure)
    {
        Transform* own = GetOwnTransform();
        const Vector3f world = own != nullptr ? own->TransformPointFrom(m_Anchor) : m_Anchor;
        if (other != nullptr)
        {
            m_ConnectedAnchor = other->InverseTransformPoint(world);
            return other->TransformPointFrom(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = world;
        return world;
    }
    return other != nullptr ? other->TransformPointFrom(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Both sides are derived from one set of world vectors, so the two frames agree in the bodies'
// present pose, apart from a connected anchor that was set by hand. Fields outside the change set
// keep what desc already holds.
void Joint::SetupAxes(physicskit::KitJointDesc& desc, int changes)
{
    using JointUnit::CopyVector;
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    const Vector3f connectedAnchor = CalculateConnectedAnchor(m_AutoConfigureConnectedAnchor);
    // The frames of the own body and of the other side, in the slots the kind puts them in.
    const int own = FramesSwapped() ? 1 : 0;
    const int other = 1 - own;
    if (Transform* transform = GetOwnTransform())
    {
        // The world offset is turned back by rotation alone, so the transform's scale stays in it:
        // with a y scale of 2, an anchor of (0, 1, 0) is written as (0, 2, 0).
        // InverseTransformPoint would divide the scale out again.
        if ((changes & kChangeAnchors) != 0)
            CopyVector(desc.localAnchor[own], transform->InverseTransformDirection(anchor - transform->GetPosition()));
        if ((changes & kChangeAxes) != 0)
        {
            CopyVector(desc.localNormal[own], transform->InverseTransformDirection(normal));
            CopyVector(desc.localAxis[own], transform->InverseTransformDirection(axis));
        }
    }
    Rigidbody* connected = m_ConnectedBody.Get();
    Transform* otherTransform = connected != nullptr ? connected->GetTransformComponent() : nullptr;
    if (otherTransform != nullptr)
    {
        if ((changes & kChangeAnchors) != 0)
            CopyVector(desc.localAnchor[other],
                       otherTransform->InverseTransformDirection(connectedAnchor - otherTransform->GetPosition()));
        if ((changes & kChangeAxes) != 0)
        {
            CopyVector(desc.localAxis[other], otherTransform->InverseTransformDirection(axis));
            CopyVector(desc.localNormal[other], otherTransform->InverseTransformDirection(normal));
        }
    }
    else
    {
        // Without a connected body the world itself is the other frame, so the world values go in
        // unconverted.
        if ((changes & kChangeAnchors) != 0)
            CopyVector(desc.localAnchor[other], connectedAnchor);
        if ((changes & kChangeAxes) != 0)
        {
            CopyVector(desc.localAxis[other], axis);
            CopyVector(desc.localNormal[other], normal);
        }
    }
}

void Joint::SaveLiveJoint(physicskit::KitJointDesc& desc)
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    // In any other state desc keeps the values the caller put there, normally the kind's defaults.
    if (m_Joint != physicskit::kNoKitJoint && scene != nullptr &&
        scene->GetJointState(m_Joint) == physicskit::kKitJointSimulating)
        scene->SaveJointDesc(m_Joint, desc);
}

bool Joint::FinalizeDesc(physicskit::KitJointDesc& desc, int ownSlot, bool* framesFresh)
{
    if (framesFresh != nullptr)
        *framesFresh = false;
    Rigidbody* body = GetOwnBody();
    if (body == nullptr || GetPhysicsKitScene() == nullptr)
    {
        // The kit joint needs the own actor; without a body there is nothing to tie.
        if (body == nullptr && !m_WarnedMissingBody)
            WarningStringObject(std::string(GetClassNameOfInstance()) +
                                    " requires a Rigidbody on its game object; no joint is made.",
                                GetInstanceID());
        // Becomes true when the body is missing and false when just the scene is, so a later loss
        // of the body is told again.
        m_WarnedMissingBody = body == nullptr;
        Cleanup();
        return false;
    }
    m_WarnedMissingBody = false;
    desc.maxForce = JointUnit::KitBreakValue(m_BreakForce);
    desc.maxTorque = JointUnit::KitBreakValue(m_BreakTorque);
    desc.userData = GetInstanceID();
    if (m_EnableCollision)
        desc.jointFlags |= physicskit::kKitJointCollisionEnabled;
    else
        desc.jointFlags &= ~static_cast<uint32_t>(physicskit::kKitJointCollisionEnabled);

    bool changed = false;
    // The actor must exist before its handle is compared below, and its pose is brought up to the
    // transform because the frames are computed from transforms.
    body->CreateActor(true);
    body->SetPoseFromTransform();
    // A descriptor read back from a live joint carries that joint's actors, so a difference here
    // means the joint is bound to something else.
    if (desc.actor[ownSlot] != body->GetActor())
    {
        desc.actor[ownSlot] = body->GetActor();
        changed = true;
    }
    const int otherSlot = 1 - ownSlot;
    if (Rigidbody* connected = GetActiveConnectedBody())
    {
        connected->CreateActor(true);
        connected->SetPoseFromTransform();
        if (desc.actor[otherSlot] != connected->GetActor())
        {
            desc.actor[otherSlot] = connected->GetActor();
            changed = true;
        }
    }
    else if (desc.actor[otherSlot] != physicskit::kNoKitActor)
    {
        desc.actor[otherSlot] = physicskit::kNoKitActor;
        changed = true;
    }
    // The kit cannot move a joint to other actors: it is made anew.
    if (changed)
        Cleanup();
    // A joint that kept its actors also keeps the frames read back into desc. Computing them again
    // from the current poses would make the bodies' present offset the new rest position. After
    // the Cleanup above the handle is empty, so a re-created joint gets new frames.
    if (!m_DidSetupAxes || m_Joint == physicskit::kNoKitJoint)
    {
        SetupAxes(desc, kChangeBoth);
        m_DidSetupAxes = true;
        if (framesFresh != nullptr)
            *framesFresh = true;
    }
    return true;
}

void Joint::SubmitDesc(const physicskit::KitJointDesc& desc)
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr)
        return;
    // Reloading in place is tried first, so an accepted change keeps the same handle.
    if (m_Joint != physicskit::kNoKitJoint)
    {
        if (scene->LoadJointDesc(m_Joint, desc))
            return;
        // Refused or no longer bound to its actors: the joint is made anew from the descriptor.
        scene->ReleaseJoint(m_Joint);
        m_Joint = physicskit::kNoKitJoint;
    }
    m_Joint = scene->CreateJoint(desc);
}

void Joint::ApplyAxesAndAnchors(int changes)
{
    if (!IsLiveAndActive())
        return;
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    // Starts from the live settings, so the reload changes nothing but the frames in the change
    // set. If they cannot be read, the defaults in desc must not be loaded over the joint.
    if (!scene->SaveJointDesc(m_Joint, desc))
        return;
    SetupAxes(desc, changes);
    scene->LoadJointDesc(m_Joint, desc);
}

void Joint::Cleanup()
{
    // Makes repeated calls harmless: the destructor, Deactivate and FinalizeDesc may each call
    // this with nothing to release. The handle is dropped even when the scene is gone.
    if (m_Joint == physicskit::kNoKitJoint)
        return;
    if (physicskit::PhysicsKitScene* scene = GetPhysicsKitScene())
        scene->ReleaseJoint(m_Joint);
    m_Joint = physicskit::kNoKitJoint;
}

physicskit::KitJointDesc FixedJoint::MakeDefaultDesc() const
{
    physicskit::KitJointDesc desc = physicskit::KitJointDesc::Defaults(physicskit::KitJointType::D6);
    desc.xMotion = desc.yMotion = desc.zMotion = physicskit::kKitD6Locked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physicskit::kKitD6Locked;
    return desc;
}

void FixedJoint::Create()
{
    physicskit::KitJointDesc desc = MakeDefaultDesc();
    SaveLiveJoint(desc);
    // Slot 0 is the own body. On false FinalizeDesc has already released any old joint, so there
    // is nothing to submit.
    if (FinalizeDesc(desc, 0))
        SubmitDesc(desc);
}

void CollectBrokenJoints(physicskit::PhysicsKitScene& scene)
{
    for (const physicskit::KitBrokenJoint& broken : scene.TakeBrokenJoints())
    {
        // userData is the instance ID that FinalizeDesc wrote into the descriptor.
        const int32_t id = static_cast<int32_t>(broken.userData);
        // The handle is dropped now, not at delivery, so that no Cleanup in between releases a
        // joint the kit has already released.
        if (auto* joint = dynamic_cast<Joint*>(FindObjectByInstanceId(id)))
            joint->ForgetBrokenKitJoint();
        JointUnit::g_BrokenJoints.push_back({broken.impulse, id});
    }
}

void DeliverBrokenJoints()
{
    // Handlers may break nothing new, but take the queue first all the same.
    std::vector<JointUnit::BrokenJointRecord> queue;
    queue.swap(JointUnit::g_BrokenJoints);
    for (const JointUnit::BrokenJointRecord& record : queue)
    {
        auto* joint = dynamic_cast<Joint*>(FindObjectByInstanceId(record.joint));
        if (joint == nullptr)
            continue;
        GameObject* owner = joint->GetGameObject();
        if (owner != nullptr && owner->IsActive())
        {
            MessageData data = MessageData::Float(record.impulse);
            owner->SendMessage(kOnJointBreak, data);
        }
        // The message handler may have destroyed the joint or its object, so the pointer from
        // before the message cannot be reused and the ID is looked up again. Joints on inactive
        // objects get no message but are still destroyed.
        joint = dynamic_cast<Joint*>(FindObjectByInstanceId(record.joint));
        if (joint == nullptr || joint->GetGameObject() == nullptr)
            continue;
        // Lifts the ban on immediate destruction for this one call, then puts back the caller's
        // setting, whichever it was.
        const bool wasDisallowed = IsDestroyImmediateDisallowed();
        SetDestroyImmediateDisallowed(false);
        DestroyObjectImmediately(joint);
        SetDestroyImmediateDisallowed(wasDisallowed);
    }
}
