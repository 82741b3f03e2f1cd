#pragma once
// PhysicMaterial: the asset that sets the friction and bounciness of 3D colliders. Each
// loaded material owns one kit material of the main scene; colliders refer to it by index.
#include <cstdint>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/NamedObject.h"

namespace physicskit
{
struct KitMaterialDesc;
}
class Collider;

class PhysicMaterial : public NamedObject
{
public:
    static constexpr int kClassId = 134;
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
    PhysicMaterial(MemoryLabel label, int mode);
    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(dynamicFriction, "dynamicFriction", 2048);
        transfer.Transfer(staticFriction, "staticFriction", 2048);
        transfer.Transfer(bounciness, "bounciness", 2048);
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
        transfer.Transfer(frictionDirection2, "frictionDirection2", 0x200000);
        transfer.Transfer(dynamicFriction2, "dynamicFriction2");
        transfer.Transfer(staticFriction2, "staticFriction2");
    }

    // The kit descriptor the fields give (restitution clamped to 0..1, isotropic here).
    physicskit::KitMaterialDesc BuildKitDesc() const;
    // Copies this material's kit settings into the kit's default material (index 0).
    void MirrorToDefaultMaterial();
    int GetMaterialIndex() const { return m_KitIndex; }
    bool HasKitMaterial() const { return m_HasKitMaterial; }
    // After a scene reset: the material's new kit index (0 when it could not be made).
    void SetKitMaterial(int index, bool live);
    int32_t GetOwner() const { return m_Owner; }
    void SetOwner(int32_t owner) { m_Owner = owner; }
    void CopySettingsFrom(const PhysicMaterial& other);

    Vector3f frictionDirection2;
    int32_t frictionCombine = 0;
    int32_t bounceCombine = 0;
    float dynamicFriction = 0.4f;
    float staticFriction = 0.4f;
    float bounciness = 0.0f;
    float dynamicFriction2 = 0.0f;
    float staticFriction2 = 0.0f;

private:
    int m_KitIndex = -1;
    bool m_HasKitMaterial = false;
    int32_t m_Owner = 0;
};

// The owner collider's own material: current itself when the owner already owns it, else a
// new "(Instance)" copy of it ("Default (Instance)" when there is none).
PhysicMaterial* GetMaterialInstance(PhysicMaterial* current, Collider& owner);
