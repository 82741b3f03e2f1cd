#pragma once
// The three primitive colliders: box, sphere and capsule. Each keeps its parameters in
// its own local space, sizes its kit shape by the transform's world scale, and fits them to
// the game object's bounds when it is reset.
#include <cstdint>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Scene/Transform.h"

// The world scale of a component's transform, (1, 1, 1) without one.
Vector3f ColliderWorldScale(Component& collider);
// A box's kit half extents: each axis by its own scale factor, always positive.
Vector3f ScaledBoxHalfExtents(const Vector3f& size, const Vector3f& scale);
// A sphere's kit radius: by the largest scale factor, at least 1e-5.
float ScaledSphereRadius(float radius, const Vector3f& scale);
// A capsule's kit radius and cylinder length (both at least 1e-5).
void ScaledCapsuleSize(float radius, float height, const Vector3f& scale, float& kitRadius, float& kitCylinder);
// The turn that lays the kit's Y-axis capsule along the direction (0 x, 2 z, else y).
Quaternionf CapsuleDirectionRotation(int direction);

class BoxCollider : public Collider
{
public:
    static constexpr int kClassId = 65;
    static const char* GetClassStringStatic() { return "BoxCollider"; }
    BoxCollider(MemoryLabel label, int mode) : Collider(label, mode), m_Size(0.0f, 0.0f, 0.0f) {}
    void SetDefaultValues() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Collider::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Size, "m_Size", 0x800 | 0x200000);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;
    std::shared_ptr<const physicskit::KitCCDSkeleton> CreateCCDSkeleton(float factor) override;

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

class SphereCollider : public Collider
{
public:
    static constexpr int kClassId = 135;
    static const char* GetClassStringStatic() { return "SphereCollider"; }
    SphereCollider(MemoryLabel label, int mode) : Collider(label, mode) {}
    void SetDefaultValues() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Collider::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);

    // A cube of the scaled radius around the scaled centre.
    ColliderBounds GetBounds() override;

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;
    std::shared_ptr<const physicskit::KitCCDSkeleton> CreateCCDSkeleton(float factor) override;

private:
    float m_Radius = 0.0f;
    Vector3f m_Center;
};

class CapsuleCollider : public Collider
{
public:
    static constexpr int kClassId = 136;
    static const char* GetClassStringStatic() { return "CapsuleCollider"; }
    CapsuleCollider(MemoryLabel label, int mode) : Collider(label, mode) {}
    void SetDefaultValues() override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_Height, "m_Height", 0x800);
        transfer.Transfer(m_Direction, "m_Direction");
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    // 0 the X axis, 1 the Y axis, 2 the Z axis; set only through stored data.
    int GetDirection() const { return m_Direction; }
    // Stores the direction as stored data would (tools that write data); a live shape takes it
    // at the next load.
    void SetStoredDirection(int direction) { m_Direction = direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCenter(const Vector3f& center);

    // The box around the two cap centres, grown by the radius.
    ColliderBounds GetBounds() override;
    // The kit's radius and cylinder length under the world scale: the radius follows x and z,
    // the height y, whatever the direction.
    void GetScaledSize(float& radius, float& cylinder) const;

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;
    std::shared_ptr<const physicskit::KitCCDSkeleton> CreateCCDSkeleton(float factor) override;

private:
    float m_Radius = 0.0f;
    float m_Height = 0.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center;
};
