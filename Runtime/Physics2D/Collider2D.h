#pragma once
// The 2D colliders: Collider2D, the switchable component base that keeps the material and
// trigger switches, and BoxCollider2D, a box in the collider's local plane. Queries find
// them in the 2D world (Physics2DQueries.h); the simulation comes later.
#include <cstdint>

#include "Runtime/Maths/Vector2.h"
#include "Runtime/Scene/Behaviour.h"

// A reference to a 2D physics material, whose class has no code here yet.
struct PhysicsMaterial2DRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

// A stored pair of floats under a "Vector2f" node.
struct StoredVector2f
{
    float x = 0.0f;
    float y = 0.0f;

    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

class Collider2D : public Behaviour
{
public:
    static constexpr int kClassId = 53;
    static const char* GetClassStringStatic() { return "Collider2D"; }
    Collider2D(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Align();
    }

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }
    int32_t GetMaterialReference() const { return m_Material.instanceID; }
    // Enabled, with an active game object: only such colliders are found by queries.
    bool TakesPartInQueries();

private:
    PhysicsMaterial2DRef m_Material;
    bool m_IsTrigger = false;
};

class BoxCollider2D : public Collider2D
{
public:
    static constexpr int kClassId = 61;
    static const char* GetClassStringStatic() { return "BoxCollider2D"; }
    BoxCollider2D(MemoryLabel label, int mode) : Collider2D(label, mode) {}
    void SetDefaultValues() override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Collider2D::Transfer(transfer);
        transfer.Transfer(m_Size, "m_Size", 0x200000);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    Vector2f GetSize() const { return Vector2f(m_Size.x, m_Size.y); }
    Vector2f GetCenter() const { return Vector2f(m_Center.x, m_Center.y); }
    // Negative and non-finite sizes are repaired to zero; a non-finite centre to the origin.
    void SetSize(const Vector2f& size);
    void SetCenter(const Vector2f& center);

private:
    StoredVector2f m_Size;
    StoredVector2f m_Center;
};
