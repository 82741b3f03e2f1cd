#pragma once
// WheelCollider: a vehicle wheel on its body's actor. The kit casts its own suspension ray
// down the wheel's local Y over the travel plus the radius; the spring and damper carry the
// body and two tyre curves turn longitudinal and lateral slip into grip. Without a body above
// it the wheel logs an error and has no shape. It takes no material, is never a trigger, and
// wakes its body whenever a parameter or its pose changes.
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/HingeJoint.h"

namespace physicskit
{
struct KitWheelShapeDesc;
}

// Tyre force against slip: up to the extremum, down to the asymptote, scaled by the stiffness.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 20000.0f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 10000.0f;
    float stiffnessFactor = 1.0f;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", 0x800);
        transfer.Transfer(extremumValue, "extremumValue", 0x800);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 0x800);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 0x800);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 0x800);
    }
    bool operator==(const WheelFrictionCurve& other) const = default;
};

class WheelCollider : public Collider
{
public:
    static constexpr int kClassId = 146;
    static const char* GetClassStringStatic() { return "WheelCollider"; }
    static constexpr float kSmallestSize = 1e-5f;
    static constexpr float kSmallestMass = 1e-5f;

    WheelCollider(MemoryLabel label, int mode) : Collider(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Reset() override;
    bool SupportsMaterial() const override { return false; }
    void Create() override;
    void TransformChanged(int flags) override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 0x800);
        transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 0x800);
        transfer.Transfer(m_Mass, "m_Mass", 0x800);
        transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
        transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
        TransferEnabled(transfer);
        transfer.Align();
    }

    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionDistance(float distance);
    void SetSuspensionSpring(const JointSpring& spring);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // Stores at least 1e-5.
    void SetMass(float mass);
    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    float GetMass() const { return m_Mass; }

    // Radius and travel follow only the transform's Y scale; each at least 1e-5.
    float GetScaledRadius();
    float GetScaledSuspensionDistance();
    // The kit's wheel as the fields and scale describe it.
    void DescribeWheel(physicskit::KitWheelShapeDesc& desc);

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;

private:
    // Pushes the wheel's parameters into the kit and wakes the body.
    void PushWheel();
    void WakeBody();

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    JointSpring m_SuspensionSpring{1.0f, 0.0f, 0.0f};
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1.0f;
};
