// The terrain module's classes and its start-up: TerrainData (with the manager registered as
// the engine's terrain interface and navigation's height query), Tree and TerrainCollider.
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
TerrainManager* g_TerrainManager = nullptr;

// The base class must have its record before a derived class is registered, so it is registered
// here first if missing. That makes the result independent of the order in which modules start.
template <class T, class Base, bool Abstract = false>
void RegisterTerrainClass()
{
    if (FindClassRecord(Base::kClassId) == nullptr)
        EnsureClassRegistered(Base::kClassId);
    RegisterClass(T::kClassId, Base::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, Abstract);
}

// False without a manager or off the terrain, with height left unset in both cases.
bool SampleTerrainHeight(Object* terrainData, const Vector3f& origin, const Vector3f& point, float& height)
{
    ITerrainManager* terrain = GetTerrainManagerInterface();
    return terrain != nullptr && terrain->GetInterpolatedHeight(terrainData, origin, point, height);
}

void InitializeTerrainModule()
{
    // A repeated start keeps the existing manager and with it the list of registered terrains.
    if (g_TerrainManager == nullptr)
    {
        g_TerrainManager = new TerrainManager();
        SetTerrainManagerInterface(g_TerrainManager);
    }
    SetTerrainSampleHeightFunction(&SampleTerrainHeight);
}

void CleanupTerrainModule()
{
    // The height query and the interface are unhooked before the manager is deleted, so neither
    // can lead to a freed object. The interface is cleared only if it still points to this
    // manager.
    SetTerrainSampleHeightFunction(nullptr);
    if (GetTerrainManagerInterface() == g_TerrainManager)
        SetTerrainManagerInterface(nullptr);
    delete g_TerrainManager;
    // Reset so that a later start creates a new manager.
    g_TerrainManager = nullptr;
    ReleasePatchIndexStrips();
}
} // namespace

void RegisterTerrainClasses()
{
    AddClassRegistration(TerrainData::kClassId, &RegisterTerrainClass<TerrainData, NamedObject>,
                         &InitializeTerrainModule, nullptr, &CleanupTerrainModule);
    RegisterTreeClass();
    AddClassRegistration(TerrainCollider::kClassId, &RegisterTerrainClass<TerrainCollider, Collider>,
                         &RegisterTerrainColliderMessages);
}
