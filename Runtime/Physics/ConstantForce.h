#pragma once
// ConstantForce: a behaviour that pushes the rigid body of its own game object every fixed
// step with a world force, a force in the body's frame, a world torque and a torque in the
// body's frame.
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Scene/Behaviour.h"

class ConstantForce : public Behaviour
{
public:
    static constexpr int kClassId = 75;
    static const char* GetClassStringStatic() { return "ConstantForce"; }

    ConstantForce(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    ~ConstantForce() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Force, "m_Force", 0x200000);
        transfer.Transfer(m_RelativeForce, "m_RelativeForce", 0x200000);
        transfer.Transfer(m_Torque, "m_Torque", 0x200000);
        transfer.Transfer(m_RelativeTorque, "m_RelativeTorque", 0x200000);
    }

    void SetForce(const Vector3f& v) { m_Force = v; }
    void SetRelativeForce(const Vector3f& v) { m_RelativeForce = v; }
    void SetTorque(const Vector3f& v) { m_Torque = v; }
    void SetRelativeTorque(const Vector3f& v) { m_RelativeTorque = v; }
    const Vector3f& GetForce() const { return m_Force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    const Vector3f& GetTorque() const { return m_Torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }

private:
    Vector3f m_Force{0.0f, 0.0f, 0.0f};
    Vector3f m_RelativeForce{0.0f, 0.0f, 0.0f};
    Vector3f m_Torque{0.0f, 0.0f, 0.0f};
    Vector3f m_RelativeTorque{0.0f, 0.0f, 0.0f};
    bool m_InManager = false;
};
