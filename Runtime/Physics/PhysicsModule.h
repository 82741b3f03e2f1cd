#pragma once
// The physics module's entry: the class registrations of the colliders that have code and
// the module interface through which the rest of the engine reaches physics.
#include "Runtime/Core/ModuleInterfaces.h"

class PhysicsModule : public IPhysics
{
public:
    void SetCapsuleHeight(Movra::Component& collider, float height) override;
    PhysicsMesh* CookMesh(Mesh& mesh, int kind, const Matrix4x4f& transform) override;
    PhysicsCookedStream* CookMeshToStream(Mesh& mesh, int kind) override;
    PhysicsMesh* CreateMeshFromStream(int kind, const PhysicsCookedStream& stream) override;
    void ReleaseTriangleMesh(PhysicsMesh* mesh) override;
    void ReleaseConvexMesh(PhysicsMesh* mesh) override;
    void FreeCookedStream(PhysicsCookedStream* stream) override;

    // Adds the class registrations; the module interface is installed when the classes
    // initialise and removed when they are cleaned up.
    static void RegisterClasses();
    // Hands RegisterClasses to the engine's class registration.
    static void Register();
};

// The module's ray casts, against the enabled box, sphere and capsule colliders.
class PhysicsRaycast : public IRaycast
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHit& hit) override;
    int RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                   std::vector<RaycastHit>& hits) override;
};
