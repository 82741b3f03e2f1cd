#pragma once
// Joint: the component that ties the rigid body of its game object to a second body, or to
// the world, through one kit joint of the main scene. It turns its anchor and axes into the
// two actor-local frames the kit wants, fills the descriptor fields every kind shares and
// decides when the kit joint is created, reloaded, re-created and released. The kinds choose
// the kit descriptor and fill their own fields. FixedJoint locks all six degrees of freedom.
#include <cstdint>
#include <limits>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Rigidbody.h"
#include "platform/physicskit/PhysicsKitJoint.h"

class StoredValueCheck;

namespace physicskit
{
class PhysicsKitScene;
}

class Transform;

class Joint : public Component
{
public:
    static constexpr int kClassId = 57;
    static const char* GetClassStringStatic() { return "Joint"; }
    // Change sets of ApplyAxesAndAnchors.
    enum
    {
        kChangeAxes = 1,
        kChangeAnchors = 2,
        kChangeBoth = 3,
    };

    Joint(MemoryLabel label, int mode) : Component(label, mode) {}
    ~Joint() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Deactivate(int mode) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    // Updates the live kit joint's collision flag, then stores it.
    virtual void SetEnableCollision(bool value);
    // World anchor, axis and normal of the joint frame.
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Builds the kind's descriptor and creates or reloads the kit joint.
    virtual void Create() = 0;
    // Refreshes the frames of a live kit joint (change set above).
    virtual void ApplyAxesAndAnchors(int changes);

    // Releases the kit joint.
    void Cleanup();
    // Writes the actor-local frames of both actors into the descriptor.
    void SetupAxes(physicskit::KitJointDesc& desc, int changes);
    // The connected anchor in world space; with autoConfigure, m_ConnectedAnchor is recomputed.
    Vector3f CalculateConnectedAnchor(bool autoConfigure);

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    // Take effect at the next Create.
    void SetBreakForce(float value) { m_BreakForce = value; }
    void SetBreakTorque(float value) { m_BreakTorque = value; }
    Rigidbody* GetConnectedBody() const { return m_ConnectedBody.Get(); }
    int32_t GetConnectedBodyReference() const { return m_ConnectedBody.GetInstanceID(); }
    // Takes effect at the next Create, which re-creates the kit joint for the other actor.
    void SetConnectedBodyReference(int32_t instanceID) { m_ConnectedBody.SetInstanceID(instanceID); }

    // The kit joint (a handle into the main scene), kNoKitJoint when none exists.
    physicskit::KitJointHandle GetKitJoint() const { return m_Joint; }
    // The kit broke and released the joint: forget it without releasing.
    void ForgetBrokenKitJoint() { m_Joint = physicskit::kNoKitJoint; }

protected:
    // Starts a descriptor: the live simulating joint's settings replace what desc holds.
    void SaveLiveJoint(physicskit::KitJointDesc& desc);
    // The filling every Create runs last: break values, user data, collision flag, actors and
    // (when new) frames. Returns false when the game object has no usable body; sets
    // framesFresh when the frames were set up anew.
    bool FinalizeDesc(physicskit::KitJointDesc& desc, int ownSlot, bool* framesFresh = nullptr);
    // loadFromDesc on the live joint, else createJoint.
    void SubmitDesc(const physicskit::KitJointDesc& desc);
    // The kind's descriptor kit type and defaults.
    virtual physicskit::KitJointDesc MakeDefaultDesc() const = 0;
    // With swapped bodies the frames written go to the other slots.
    virtual bool FramesSwapped() const { return false; }
    bool IsLiveAndActive();
    Transform* GetOwnTransform();
    Rigidbody* GetOwnBody();
    Rigidbody* GetActiveConnectedBody();

    template <class TransferFunction>
    void TransferConnectedBody(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
    }
    template <class TransferFunction>
    void TransferAnchors(TransferFunction& transfer, bool withAxis)
    {
        transfer.Transfer(m_Anchor, "m_Anchor", 0x800 | 0x200000);
        if (withAxis)
            transfer.Transfer(m_Axis, "m_Axis", 0x800 | 0x200000);
        transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", 0x800);
        transfer.Align();
        transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 0x800 | 0x200000);
    }
    template <class TransferFunction>
    void TransferBreak(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce");
        transfer.Transfer(m_BreakTorque, "m_BreakTorque");
        transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    }

    physicskit::KitJointHandle m_Joint = physicskit::kNoKitJoint;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor{0.0f, 0.0f, 0.0f};
    Vector3f m_ConnectedAnchor{0.0f, 0.0f, 0.0f};
    Vector3f m_Axis{1.0f, 0.0f, 0.0f};
    bool m_DidSetupAxes = false;
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    bool m_EnableCollision = false;
    PPtr<Rigidbody> m_ConnectedBody;
    // The missing-body warning is told once until a body turns up.
    bool m_WarnedMissingBody = false;
};

class FixedJoint : public Joint
{
public:
    static constexpr int kClassId = 138;
    static const char* GetClassStringStatic() { return "FixedJoint"; }

    FixedJoint(MemoryLabel label, int mode) : Joint(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void Create() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        TransferConnectedBody(transfer);
        TransferBreak(transfer);
    }

protected:
    physicskit::KitJointDesc MakeDefaultDesc() const override;
};

// A joint's stored value not finite becomes `fallback`, told by `check`; a finite one outside
// [low, high] is told and kept: the kit refuses every descriptor carrying it, so the joint is
// not made, as for any such value.
void CheckJointKitValue(const StoredValueCheck& check, float& value, float low, float high, const char* field,
                        float fallback);

// Degrees to radians as the kit boundary converts them (single precision, in this order).
inline float JointDegreesToRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }

// Called right after each main-scene step: the kit's broken joints are forgotten by their
// components and queued; the queue is delivered as "OnJointBreak" messages, each joint then
// destroyed.
void CollectBrokenJoints(physicskit::PhysicsKitScene& scene);
void DeliverBrokenJoints();
