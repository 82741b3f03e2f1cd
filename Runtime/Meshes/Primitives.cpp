/*
 * Builds a ready-to-draw game object for a primitive type, and registers the mesh and renderer
 * classes. CreatePrimitive looks the type up in a table, creates the object with its components in
 * one call, then fills them in: built-in mesh first, collider second, default material last. The
 * mesh has to come before the collider, because the cube, plane and quad colliders are reset to
 * fit it.
 */
#include "Runtime/Meshes/Primitives.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderingClasses.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/TextMesh.h"
#include "Runtime/Particles/Legacy/LegacyParticleClasses.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Shaders/Material.h"

namespace PrimitivesUnit
{
constexpr int kColliderClassId = 56;
constexpr int kCapsuleColliderClassId = 136;

struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// Indexed by the PrimitiveShape value, so the rows must keep the order of the enum: type 3 picks
// the Cube row. The cylinder borrows the capsule collider.
const PrimitiveRow kPrimitiveRows[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},  {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},      {"Quad", "MeshCollider", "Quad.fbx"},
};
} // namespace PrimitivesUnit

namespace GameObjectImpl
{
Movra::GameObject* CreatePrimitive(int type)
{
    using namespace PrimitivesUnit;
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    const PrimitiveRow& row = kPrimitiveRows[type];
    // The trailing null ends the variable list of component class names.
    Movra::GameObject* gameObject = CreateGameObject(row.name, "MeshFilter", row.collider, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentDerived(MeshFilter::kClassId)))
    {
        // A missing resource gives id 0, which leaves the filter empty but still returns a usable
        // object.
        Object* mesh = GetBuiltinResourceTable().GetResource(Mesh::kClassId, row.mesh);
        filter->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
    }

    // Both meshes are 2 units tall, so their capsule colliders get the same height. The sphere
    // takes neither branch and keeps its collider as created.
    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        Component* capsule = gameObject->FindComponentDerived(kCapsuleColliderClassId);
        IPhysics* physics = GetPhysicsInterface();
        if (capsule != nullptr && physics != nullptr)
            physics->SetCapsuleHeight(*capsule, 2.0f);
    }
    else if (type == kPrimitiveCube || type == kPrimitivePlane || type == kPrimitiveQuad)
    {
        // Reset for the new object, so the collider fits the mesh just assigned.
        if (Component* collider = gameObject->FindComponentDerived(kColliderClassId))
            ResetAndAwakeObject(*collider);
    }

    if (Renderer* renderer = dynamic_cast<Renderer*>(gameObject->FindComponentDerived(Renderer::kClassId)))
    {
        // Slot 0 must exist before the default material can be put in it.
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        Material* material = Material::GetDefault();
        renderer->SetMaterial(0, material != nullptr ? material->GetInstanceID() : 0);
    }
    return gameObject;
}
} // namespace GameObjectImpl

void RegisterMeshClasses()
{
    RegisterRenderingClasses();
    RegisterMeshClass();
    RegisterMeshFilterClass();
    RegisterMeshRendererClass();
    RegisterSkinnedMeshRendererClass();
    RegisterLineRendererClass();
    RegisterTrailRendererClass();
    RegisterSpriteRendererClass();
    RegisterTextMeshClass();
    RegisterParticleClasses();
    RegisterLegacyParticleClasses();
}
