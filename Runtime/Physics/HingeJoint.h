/*
 * Holds the settings of two joint kinds and fixes the order in which they are stored. Each joint's
 * Transfer puts the kind's own fields between helpers inherited from Joint, with the connected
 * body and anchors first and the break values last. The three small structs bring a Transfer of
 * their own, so they nest in the hinge's data as named fields. MakeDefaultDesc is the hook through
 * which the shared code in Joint gets a descriptor of the right kind when it edits a live joint.
 */
#pragma once
// HingeJoint: the two bodies turn about one shared axis through the anchor, optionally with a
// spring towards a target angle, a motor towards a target speed and angle limits with bounce.
// SpringJoint keeps the two anchors between a minimum and a maximum distance with a spring
// and damper.
#include "Runtime/Physics/Joint.h"

struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    // Not stored.
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    // Left out of Transfer like minHardness, so loading does not change it and a new joint has 0
    // here until SetLimits brings another value.
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The calls give the stored order, which is not the member order: min, max, minBounce,
        // maxBounce. Reordering them would make existing data load into the wrong fields.
        transfer.Transfer(min, "min", 0x800);
        transfer.Transfer(max, "max", 0x800);
        transfer.Transfer(minBounce, "minBounce", 0x800);
        transfer.Transfer(maxBounce, "maxBounce", 0x800);
    }
};

// Shared with the wheel collider's suspension.
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
        transfer.Transfer(targetPosition, "targetPosition", 0x800);
    }
};

struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    // A full int32_t rather than a bool, so Transfer needs no Align after it.
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

class HingeJoint : public Joint
{
public:
    static constexpr int kClassId = 59;
    static const char* GetClassStringStatic() { return "HingeJoint"; }

    HingeJoint(MemoryLabel label, int mode) : Joint(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void CheckConsistency() override;
    void Create() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Joint has no Transfer of its own, so the chain starts at Component and Joint's members
        // come in through its protected helpers.
        Component::Transfer(transfer);
        TransferConnectedBody(transfer);
        // True adds m_Axis to the stored anchors, since a hinge needs a direction to turn about.
        TransferAnchors(transfer, true);
        transfer.Transfer(m_UseSpring, "m_UseSpring");
        // The bool before this is narrower than the fields that follow; without the padding
        // m_Spring and everything after it would sit at shifted offsets. The two later flags are
        // padded for the same reason.
        transfer.Align();
        transfer.Transfer(m_Spring, "m_Spring");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits");
        TransferBreak(transfer);
    }

    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    // Stored; the kit joint takes them at the next Create.
    void SetLimits(const JointLimits& value) { m_Limits = value; }
    void SetSpring(const JointSpring& value) { m_Spring = value; }
    void SetMotor(const JointMotor& value) { m_Motor = value; }
    void SetUseLimits(bool value) { m_UseLimits = value; }
    void SetUseMotor(bool value) { m_UseMotor = value; }
    void SetUseSpring(bool value) { m_UseSpring = value; }

protected:
    // Joint calls this before it reads a live joint back in SetEnableCollision and
    // ApplyAxesAndAnchors, so the descriptor has to fit the kit joint that Create made.
    physicskit::KitJointDesc MakeDefaultDesc() const override;

private:
    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};

class SpringJoint : public Joint
{
public:
    static constexpr int kClassId = 145;
    static const char* GetClassStringStatic() { return "SpringJoint"; }

    SpringJoint(MemoryLabel label, int mode) : Joint(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Create() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        TransferConnectedBody(transfer);
        // False leaves m_Axis out of the stored data: a spring between two points needs no axis,
        // and the member keeps what construction, SetDefaultValues or SetAxis gave it.
        TransferAnchors(transfer, false);
        transfer.Transfer(m_Spring, "m_Spring", 0x800);
        transfer.Transfer(m_Damper, "m_Damper", 0x800);
        transfer.Transfer(m_MinDistance, "m_MinDistance", 0x800);
        transfer.Transfer(m_MaxDistance, "m_MaxDistance", 0x800);
        TransferBreak(transfer);
    }

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    // Stored; the kit joint takes them at the next Create.
    void SetMinDistance(float value) { m_MinDistance = value; }
    void SetMaxDistance(float value) { m_MaxDistance = value; }
    void SetSpring(float value) { m_Spring = value; }
    void SetDamper(float value) { m_Damper = value; }

protected:
    physicskit::KitJointDesc MakeDefaultDesc() const override;

private:
    // Given by SetDefaultValues or loading.
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2.0f;
    float m_Damper = 0.2f;
};
