#pragma once
// The physics module's entry: the class registrations of the physics classes and the
// module interfaces through which the rest of the engine reaches physics.
#include <atomic>
#include <semaphore.h>

#include "Runtime/Core/ModuleInterfaces.h"

class PhysicsModule : public IPhysics
{
public:
    void SetCapsuleHeight(Movra::Component& collider, float height) override;
    void SetRigidbodyState(Movra::Component& body, const RigidbodyStateRecord& state) override;
    void GetRigidbodyState(Movra::Component& body, RigidbodyStateRecord& state) override;
    Vector3f GetRigidbodyVelocity(Movra::Component& body) override;
    tressel::Object* MakeScriptCollision(void* record) override;
    int32_t GetColliderMaterialReference(Movra::Component& collider) override;
    int32_t GetMeshColliderMeshReference(Movra::Component& collider) override;
    bool CookMesh(Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind, PhysicsCookedStream& stream) override;
    PhysicsMesh* CreateNxMesh(Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind) override;
    PhysicsCookedStream* CookMeshToStream(Mesh& mesh, int kind) override;
    PhysicsMesh* CreateMeshFromStream(int kind, const PhysicsCookedStream& stream) override;
    void ReleaseTriangleMesh(PhysicsMesh* mesh) override;
    void ReleaseConvexMesh(PhysicsMesh* mesh) override;
    void FreeCookedStream(PhysicsCookedStream* stream) override;
    Vector3f GetGravity() override;
    void ReleaseHeightField(PhysicsHeightField* field) override;
    PhysicsHeightField* CreateHeightField(const PhysicsHeightFieldDesc& desc) override;
    bool LoadHeightField(PhysicsHeightField* field, const PhysicsHeightFieldDesc& desc) override;
    void SetSkinnedClothData(SkinnedMeshFollower& cloth, void* positions, void* normals, void* tangents,
                             int stride) override;

    // Adds the class registrations; the module interfaces are installed when the classes
    // initialise and removed when they are cleaned up.
    static void RegisterClasses();
    // Hands RegisterClasses to the engine's class registration.
    static void Register();
};

// A lock that costs one atomic operation when nobody else holds it: later comers wait on a
// semaphore (first in, first out).
class CountingLock
{
public:
    CountingLock();
    ~CountingLock();
    CountingLock(const CountingLock&) = delete;
    CountingLock& operator=(const CountingLock&) = delete;
    void Lock();
    void Unlock();

private:
    std::atomic<int> m_Count{0};
    sem_t m_Semaphore;
    bool m_Valid = false;
};

// The module's ray casts against the main scene: single rays for lens flares and the UI,
// segment batches for particles (safe from several threads at once).
class PhysicsKitRaycast : public IRaycast
{
public:
    static constexpr int kMaxBatchShapes = 256;

    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHit& hit) override;
    int RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                   std::vector<RaycastHit>& hits) override;
    int BatchRaycast(const RaycastSegment* segments, size_t count, std::vector<BatchRaycastHit>& results,
                     uint32_t layerMask, bool staticOnly) override;
    // Held by a batch over its overlap query and casts; a scene step takes it too, so a batch
    // never runs while the scene is stepping.
    CountingLock& GetBatchLock() { return m_Lock; }

private:
    CountingLock m_Lock;
};

// The earlier name of the raycast implementation.
using PhysicsRaycast = PhysicsKitRaycast;

// The module's ray casts, null before the physics class set-up.
PhysicsKitRaycast* GetPhysicsKitRaycast();

// Builds the managed collision of a native Collision record; installed by the scripting
// bindings (physics itself knows no managed classes).
struct Collision;
using ScriptCollisionMaker = tressel::Object* (*)(const Collision& collision);
void SetScriptCollisionMaker(ScriptCollisionMaker maker);
