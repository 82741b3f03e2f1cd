#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Player/EngineInitialization.h"

namespace PhysicsModuleUnit
{
PhysicsModule* g_PhysicsModule = nullptr;
PhysicsRaycast* g_Raycast = nullptr;

template <class T, class Base>
void RegisterPhysicsClass()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}

void RegisterColliderBase()
{
    if (FindClassRecord(Component::kClassId) == nullptr)
        EnsureClassRegistered(Component::kClassId);
    RegisterClass(Collider::kClassId, Component::kClassId, Collider::GetClassStringStatic(), sizeof(Collider), nullptr,
                  true);
}

// The physics manager, which owns the module interface, has no code yet: the collider base
// class installs it in its stead.
void InstallPhysicsModule()
{
    if (g_PhysicsModule == nullptr)
    {
        g_PhysicsModule = new PhysicsModule();
        SetPhysicsInterface(g_PhysicsModule);
    }
    if (g_Raycast == nullptr)
    {
        g_Raycast = new PhysicsRaycast();
        SetRaycastInterface(g_Raycast);
    }
}

void ReleasePhysicsModule()
{
    if (GetPhysicsInterface() == g_PhysicsModule)
        SetPhysicsInterface(nullptr);
    delete g_PhysicsModule;
    g_PhysicsModule = nullptr;
    if (GetRaycastInterface() == g_Raycast)
        SetRaycastInterface(nullptr);
    delete g_Raycast;
    g_Raycast = nullptr;
    PhysicsQueries::ReleaseScene();
}
} // namespace PhysicsModuleUnit

bool PhysicsRaycast::Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                             RaycastHit& hit)
{
    hit = RaycastHit();
    return PhysicsQueries::Raycast(origin, direction, distance, layerMask, hit);
}

int PhysicsRaycast::RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance,
                               uint32_t layerMask, std::vector<RaycastHit>& hits)
{
    PhysicsQueries::RaycastAll(origin, direction, distance, layerMask, hits);
    return static_cast<int>(hits.size());
}

void PhysicsModule::SetCapsuleHeight(Movra::Component& collider, float height)
{
    if (CapsuleCollider* capsule = dynamic_cast<CapsuleCollider*>(&collider))
        capsule->SetHeight(height);
}

PhysicsMesh* PhysicsModule::CookMesh(Mesh& mesh, int kind, const Matrix4x4f& transform)
{
    return CookPhysicsMesh(mesh, kind, transform);
}

PhysicsCookedStream* PhysicsModule::CookMeshToStream(Mesh& mesh, int kind)
{
    return CookPhysicsMeshStream(mesh, kind);
}

PhysicsMesh* PhysicsModule::CreateMeshFromStream(int kind, const PhysicsCookedStream& stream)
{
    return PhysicsMeshFromStream(kind, stream);
}

void PhysicsModule::ReleaseTriangleMesh(PhysicsMesh* mesh)
{
    delete mesh;
}

void PhysicsModule::ReleaseConvexMesh(PhysicsMesh* mesh)
{
    delete mesh;
}

void PhysicsModule::FreeCookedStream(PhysicsCookedStream* stream)
{
    delete stream;
}

void PhysicsModule::RegisterClasses()
{
    using namespace PhysicsModuleUnit;
    AddClassRegistration(Collider::kClassId, &RegisterColliderBase, &InstallPhysicsModule, nullptr,
                         &ReleasePhysicsModule);
    AddClassRegistration(MeshCollider::kClassId, &RegisterPhysicsClass<MeshCollider, Collider>);
    AddClassRegistration(BoxCollider::kClassId, &RegisterPhysicsClass<BoxCollider, Collider>);
    AddClassRegistration(SphereCollider::kClassId, &RegisterPhysicsClass<SphereCollider, Collider>);
    AddClassRegistration(CapsuleCollider::kClassId, &RegisterPhysicsClass<CapsuleCollider, Collider>);
}

void PhysicsModule::Register()
{
    AddNativeClassRegistrar(&PhysicsModule::RegisterClasses);
}
