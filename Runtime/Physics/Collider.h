#pragma once
// Collider: the component base of every 3D collider. It keeps the collider's material,
// trigger and enabled switches; the shape in the physics scene that these drive is built
// with the simulation, which is not part of this build.
#include <cstdint>

#include "Runtime/Objects/Component.h"

// A reference to a physic material, whose class has no code here yet.
struct PhysicMaterialRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

class Collider : public Component
{
public:
    static constexpr int kClassId = 56;
    static const char* GetClassStringStatic() { return "Collider"; }
    Collider(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        if (SupportsMaterial())
            transfer.Transfer(m_Material, "m_Material", 2048);
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 2048);
        transfer.Transfer(m_Enabled, "m_Enabled", 257);
        transfer.Align();
    }

    // Wheel and terrain colliders answer false.
    virtual bool SupportsMaterial() const { return true; }
    virtual void SetEnabled(bool enabled) { m_Enabled = enabled; }
    virtual void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Stored even where materials are not supported; that case logs an error.
    void SetMaterial(int32_t materialID);
    int32_t GetMaterialReference() const { return m_Material.instanceID; }

private:
    PhysicMaterialRef m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};
