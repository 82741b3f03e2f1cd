#pragma once
// RaycastCollider: a single segment of the given length running from the centre down the
// collider's local Y axis, made as a kit capsule of almost no radius (a thicker one for a
// trigger). It never adds mass to its body.
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Physics/Collider.h"

class RaycastCollider : public Collider
{
public:
    static constexpr int kClassId = 140;
    static const char* GetClassStringStatic() { return "RaycastCollider"; }
    static constexpr float kSegmentRadius = 1e-5f;
    static constexpr float kTriggerRadius = 0.05f;

    RaycastCollider(MemoryLabel label, int mode) : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f) {}
    void SetDefaultValues() override;
    void Reset() override;
    void OnAfterLoad(int mode) override;
    // Follows moves and scale within the body it was made on; a new parent does not re-create it.
    void TransformChanged(int flags) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center", 0x200800);
        transfer.Transfer(m_Length, "m_Length", 0x800);
    }

    float GetLength() const { return m_Length; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetLength(float length);
    void SetCenter(const Vector3f& center);
    // max(|length x world scale y|, 1e-5).
    float GetScaledLength() const;

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;

private:
    Vector3f m_Center;
    float m_Length = 1.0f;
};
