/*
 * Keeps a material asset's fields and its slot in the main kit scene in step. OnAfterLoad is the
 * centre: it turns the fields into a kit descriptor, writes that to the slot or makes a new one,
 * and refreshes the scene's default material when this asset is the default. Changes to the public
 * fields reach the kit when it runs again. CleanupBeforeDestroy gives the slot back, and
 * GetMaterialInstance sends its per-collider copies through the same path.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>
#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/physicskit/PhysicsKitScene.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

PhysicMaterial::PhysicMaterial(MemoryLabel label, int mode) : NamedObject(label, mode), frictionDirection2(0, 0, 0) {}

void PhysicMaterial::SetDefaultValues()
{
    NamedObject::SetDefaultValues();
    frictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    frictionCombine = 0;
    bounceCombine = 0;
    dynamicFriction = 0.4f;
    staticFriction = 0.4f;
    bounciness = 0.0f;
    dynamicFriction2 = 0.0f;
    staticFriction2 = 0.0f;
}

// The friction direction is left out here; OnAfterLoad adds it and its flag to the descriptor.
physicskit::KitMaterialDesc PhysicMaterial::BuildKitDesc() const
{
    physicskit::KitMaterialDesc desc;
    desc.dynamicFriction = dynamicFriction;
    desc.staticFriction = staticFriction;
    desc.restitution = std::clamp(bounciness, 0.0f, 1.0f);
    desc.dynamicFrictionV = dynamicFriction2;
    desc.staticFrictionV = staticFriction2;
    desc.frictionCombineMode = frictionCombine;
    desc.restitutionCombineMode = bounceCombine;
    return desc;
}

void PhysicMaterial::OnAfterLoad(int mode)
{
    NamedObject::OnAfterLoad(mode);
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    if (scene == nullptr)
        return;
    physicskit::KitMaterialDesc desc = BuildKitDesc();
    const float length = Magnitude(frictionDirection2);
    // A direction shorter than 0.1 counts as none, which also avoids dividing by zero. (0, 3, 4)
    // has length 5 and becomes (0, 0.6, 0.8).
    if (length < 0.1f)
    {
        desc.dirOfAnisotropy = {0.0f, 0.0f, 0.0f};
        desc.flags &= ~static_cast<uint32_t>(physicskit::kKitMaterialAnisotropic);
    }
    else
    {
        const Vector3f unit = frictionDirection2 / length;
        desc.dirOfAnisotropy = {unit.x, unit.y, unit.z};
        desc.flags |= physicskit::kKitMaterialAnisotropic;
    }
    // An existing slot is overwritten in place, so its index stays valid for colliders that use
    // it. If no slot can be made, the index falls back to 0, the default material, and
    // m_HasKitMaterial stays false so that slot 0 is not released on this material's behalf.
    if (!m_HasKitMaterial || !scene->LoadMaterial(m_KitIndex, desc))
    {
        const int index = scene->CreateMaterial(desc);
        m_HasKitMaterial = index >= 0;
        m_KitIndex = index >= 0 ? index : 0;
    }
    if (PhysicsManager* manager = GetPhysicsManager(); manager != nullptr && manager->GetDefaultMaterial() == this)
        MirrorToDefaultMaterial();
}

void PhysicMaterial::MirrorToDefaultMaterial()
{
    physicskit::PhysicsKitScene* scene = GetPhysicsKitScene();
    physicskit::KitMaterialDesc desc;
    if (scene != nullptr && m_HasKitMaterial && scene->SaveMaterial(m_KitIndex, desc))
        scene->LoadMaterial(0, desc);
}

void PhysicMaterial::SetKitMaterial(int index, bool live)
{
    m_KitIndex = index;
    m_HasKitMaterial = live;
}

bool PhysicMaterial::CleanupBeforeDestroy()
{
    if (m_HasKitMaterial)
    {
        if (physicskit::PhysicsKitScene* scene = GetPhysicsKitScene())
            scene->ReleaseMaterial(m_KitIndex);
        // Clearing the flag keeps the slot from being released twice.
        m_HasKitMaterial = false;
    }
    return NamedObject::CleanupBeforeDestroy();
}

void PhysicMaterial::CopySettingsFrom(const PhysicMaterial& other)
{
    frictionCombine = other.frictionCombine;
    bounceCombine = other.bounceCombine;
    dynamicFriction = other.dynamicFriction;
    staticFriction = other.staticFriction;
    bounciness = other.bounciness;
    dynamicFriction2 = other.dynamicFriction2;
    staticFriction2 = other.staticFriction2;
    frictionDirection2 = other.frictionDirection2;
}

PhysicMaterial* GetMaterialInstance(PhysicMaterial* current, Collider& owner)
{
    if (current != nullptr && current->GetOwner() == owner.GetInstanceID())
        return current;
    auto* instance = dynamic_cast<PhysicMaterial*>(
        ProduceObject(PhysicMaterial::kClassId, 0, owner.GetMemoryLabel(), kCreateObjectDefault));
    if (instance == nullptr)
        return current;
    instance->SetDefaultValues();
    if (current == nullptr)
    {
        instance->SetName("Default (Instance)");
    }
    else
    {
        instance->SetName((std::string(current->GetName()) + " (Instance)").c_str());
        instance->CopySettingsFrom(*current);
    }
    // The owner must be set for the next call to return this instance instead of copying again.
    // OnAfterLoad comes last because it sends the copied settings to the kit.
    instance->SetOwner(owner.GetInstanceID());
    instance->OnAfterLoad(0);
    return instance;
}
