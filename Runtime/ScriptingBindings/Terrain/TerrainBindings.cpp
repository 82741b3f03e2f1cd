#include "Runtime/ScriptingBindings/Terrain/TerrainBindings.h"

#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"

namespace TerrainBindings
{
namespace
{
// The record behind a managed terrain; a zero address raises instead of being used.
TerrainRenderHost& Host(void* address)
{
    if (address == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *static_cast<TerrainRenderHost*>(address);
}

TerrainManager* Manager() { return GetTerrainManager(); }

// The native object of a managed one when it is a T (or derived): a cached pointer of another
// class is not taken for one.
template <class T>
T* NativeOfClass(ScriptingObjectPtr object)
{
    return static_cast<T*>(ObjectIfDerived(ScriptApi::ObjectFromManaged<::Object>(object), T::kClassId));
}

template <class T>
T& NativeOfClassChecked(ScriptingObjectPtr object)
{
    T* native = NativeOfClass<T>(object);
    if (native == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *native;
}

// The managed Terrain component on the host's game object, or null.
ScriptingObjectPtr ManagedTerrainOf(TerrainRenderHost* host)
{
    if (host == nullptr || host->GetGameObject() == nullptr)
        return nullptr;
    ScriptingManager* scripting = GetScriptingManager();
    ScriptingClassPtr terrainClass = scripting != nullptr ? scripting->GetCommonClasses().terrain : nullptr;
    Movra::GameObject& gameObject = *host->GetGameObject();
    for (int k = 0; k < gameObject.GetComponentCount(); ++k)
    {
        auto* behaviour = dynamic_cast<MovraBehaviour*>(gameObject.GetComponentAtIndex(k));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingClassPtr klass = behaviour->GetScriptClass();
        if (terrainClass == nullptr || (klass != nullptr && ScriptApi::IsSubclassOf(klass, terrainClass)))
            return behaviour->GetInstance();
    }
    return nullptr;
}

void* Terrain_Construct(ScriptingObjectPtr self)
{
    MovraBehaviour& behaviour = NativeOfClassChecked<MovraBehaviour>(self);
    return new TerrainRenderHost(behaviour.GetGameObject());
}

void Terrain_Cleanup(void* host)
{
    if (host == nullptr)
        return;
    auto* record = static_cast<TerrainRenderHost*>(host);
    // A record freed while still enabled would stay in the manager's list.
    if (TerrainManager* manager = Manager())
        manager->UnregisterTerrain(record);
    record->Cleanup();
    delete record;
}

void Terrain_MakeSureObjectIsAlive(ScriptingObjectPtr self) { (void)ScriptApi::ObjectFromManaged<::Object>(self); }

ScriptingObjectPtr Terrain_GetTerrainData(void* host)
{
    return GetScriptingWrapperForInstanceID(Host(host).terrainData);
}

void Terrain_SetTerrainData(void* host, ScriptingObjectPtr data)
{
    TerrainRenderHost& record = Host(host);
    ::Object* native = ScriptApi::ObjectFromManaged<::Object>(data);
    // A dead object keeps its instance ID; a live one of another class is not kept, since it
    // would be read as terrain data later.
    if (native != nullptr && ObjectIfDerived(native, TerrainData::kClassId) == nullptr)
        record.terrainData = 0;
    else
        record.terrainData = ScriptApi::GetInstanceID(data);
}

template <auto Field>
auto GetSetting(void* host)
{
    return Host(host).*Field;
}

template <auto Field, class Value>
void SetSetting(void* host, Value value)
{
    Host(host).*Field = value;
}

template <auto Field>
bool GetFlag(void* host)
{
    return Host(host).*Field != 0;
}

template <auto Field>
void SetFlag(void* host, bool value)
{
    Host(host).*Field = value ? 1 : 0;
}

void Terrain_SetDetailObjectDensity(void* host, float density) { Host(host).SetDetailObjectDensity(density); }
void Terrain_SetLightmapIndex(void* host, int32_t index) { Host(host).SetLightmapIndex(index); }
void Terrain_SetLightmapSize(void* host, int32_t size) { Host(host).SetLightmapSize(size); }

ScriptingObjectPtr Terrain_GetMaterialTemplate(void* host)
{
    return GetScriptingWrapperForInstanceID(Host(host).materialTemplate);
}

void Terrain_SetMaterialTemplate(void* host, ScriptingObjectPtr material)
{
    ::Material* native = NativeOfClass<::Material>(material);
    Host(host).materialTemplate = native != nullptr ? native->GetInstanceID() : 0;
}

float Terrain_SampleHeight(ScriptingObjectPtr, void* host, const Vector3f* position)
{
    TerrainRenderHost& record = Host(host);
    return position != nullptr ? record.SampleHeight(*position) : 0.0f;
}

void Terrain_ApplyDelayedHeightmapModification(void* host) { Host(host).ApplyDelayedHeightmapModification(); }

void Terrain_AddTreeInstance(ScriptingObjectPtr, void* host, const TreeInstance* instance)
{
    TerrainRenderHost& record = Host(host);
    if (instance != nullptr)
        record.AddTreeInstance(*instance);
}

void Terrain_RemoveTrees(ScriptingObjectPtr, void* host, const Vector2f* position, float radius, int32_t prototype)
{
    TerrainRenderHost& record = Host(host);
    if (position != nullptr)
        record.RemoveTrees(*position, radius, prototype);
}

void Terrain_SetNeighbors(void* host, void* left, void* top, void* right, void* bottom)
{
    Host(host).SetNeighbors(static_cast<TerrainRenderHost*>(left), static_cast<TerrainRenderHost*>(top),
                            static_cast<TerrainRenderHost*>(right), static_cast<TerrainRenderHost*>(bottom));
}

Vector3f Terrain_GetPosition(void* host) { return Host(host).GetPosition(); }
void Terrain_Flush(void* host) { Host(host).ReleaseRenderers(); }
void Terrain_OnTerrainChanged(void* host, int32_t flags) { Host(host).OnTerrainChanged(flags); }

void Terrain_OnEnable(void* host)
{
    TerrainRenderHost& record = Host(host);
    record.OnEnable();
    if (TerrainManager* manager = Manager())
        manager->RegisterTerrain(&record);
}

void Terrain_OnDisable(void* host)
{
    TerrainRenderHost& record = Host(host);
    if (TerrainManager* manager = Manager())
        manager->UnregisterTerrain(&record);
    record.OnDisable();
    record.ReleaseRenderers();
}

ScriptingObjectPtr Terrain_get_activeTerrain()
{
    TerrainManager* manager = Manager();
    return manager != nullptr ? ManagedTerrainOf(manager->GetActiveTerrain()) : nullptr;
}

ScriptingArrayPtr Terrain_get_activeTerrains()
{
    ScriptingManager* scripting = GetScriptingManager();
    ScriptingClassPtr terrainClass = scripting != nullptr ? scripting->GetCommonClasses().terrain : nullptr;
    if (terrainClass == nullptr)
        terrainClass = ScriptApi::FindClassInEngineAssembly("Terrain");
    TerrainManager* manager = Manager();
    const std::vector<TerrainRenderHost*> hosts =
        manager != nullptr ? manager->GetActiveTerrains() : std::vector<TerrainRenderHost*>();
    ScriptingArrayPtr array = ScriptApi::NewArray(terrainClass, static_cast<int>(hosts.size()));
    for (size_t k = 0; k < hosts.size(); ++k)
        *static_cast<ScriptingObjectPtr*>(
            ScriptApi::ArrayElementAddress(array, static_cast<int>(k), sizeof(ScriptingObjectPtr))) =
            ManagedTerrainOf(hosts[k]);
    return array;
}

int32_t Terrain_GetEditorRenderFlags(void* host) { return Host(host).editorRenderFlags; }
void Terrain_SetEditorRenderFlags(void* host, int32_t flags) { Host(host).editorRenderFlags = flags; }

bool TerrainData_HasUser(ScriptingObjectPtr self, ScriptingObjectPtr user)
{
    TerrainData& data = NativeOfClassChecked<TerrainData>(self);
    return data.HasUser(NativeOfClass<Movra::GameObject>(user));
}

void TerrainCollider_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    TerrainCollider& collider = NativeOfClassChecked<TerrainCollider>(self);
    collider.SetTerrainData(ScriptApi::GetInstanceID(data));
}

#define BODY(name, function) InternalCallBody s_##function(name, tressel::InternalCallOf<&function>())
#define SETTING(name, field, type)                                                                         \
    InternalCallBody s_Get##name("MovraEngine.Terrain::Internal_Get" #name,                                \
                                 tressel::InternalCallOf<&GetSetting<&TerrainRenderHost::field>>());   \
    InternalCallBody s_Set##name("MovraEngine.Terrain::Internal_Set" #name,                                \
                                 tressel::InternalCallOf<&SetSetting<&TerrainRenderHost::field, type>>())
#define FLAG(name, field)                                                                                  \
    InternalCallBody s_Get##name("MovraEngine.Terrain::Internal_Get" #name,                                \
                                 tressel::InternalCallOf<&GetFlag<&TerrainRenderHost::field>>());      \
    InternalCallBody s_Set##name("MovraEngine.Terrain::Internal_Set" #name,                                \
                                 tressel::InternalCallOf<&SetFlag<&TerrainRenderHost::field>>())
#define GETTER(name, field)                                                                                \
    InternalCallBody s_Get##name("MovraEngine.Terrain::Internal_Get" #name,                                \
                                 tressel::InternalCallOf<&GetSetting<&TerrainRenderHost::field>>())

BODY("MovraEngine.Terrain::Construct", Terrain_Construct);
BODY("MovraEngine.Terrain::Cleanup", Terrain_Cleanup);
BODY("MovraEngine.Terrain::MakeSureObjectIsAlive", Terrain_MakeSureObjectIsAlive);
BODY("MovraEngine.Terrain::Internal_GetTerrainData", Terrain_GetTerrainData);
BODY("MovraEngine.Terrain::Internal_SetTerrainData", Terrain_SetTerrainData);
SETTING(TreeDistance, treeDistance, float);
SETTING(TreeBillboardDistance, treeBillboardDistance, float);
SETTING(TreeCrossFadeLength, treeCrossFadeLength, float);
SETTING(TreeMaximumFullLODCount, treeMaximumFullLODCount, int32_t);
SETTING(DetailObjectDistance, detailObjectDistance, float);
GETTER(DetailObjectDensity, detailObjectDensity);
BODY("MovraEngine.Terrain::Internal_SetDetailObjectDensity", Terrain_SetDetailObjectDensity);
SETTING(HeightmapPixelError, heightmapPixelError, float);
SETTING(HeightmapMaximumLOD, heightmapMaximumLOD, int32_t);
SETTING(BasemapDistance, basemapDistance, float);
GETTER(LightmapIndex, lightmapIndex);
BODY("MovraEngine.Terrain::Internal_SetLightmapIndex", Terrain_SetLightmapIndex);
GETTER(LightmapSize, lightmapSize);
BODY("MovraEngine.Terrain::Internal_SetLightmapSize", Terrain_SetLightmapSize);
FLAG(CastShadows, castShadows);
FLAG(DrawTreesAndFoliage, drawTreesAndFoliage);
FLAG(CollectDetailPatches, collectDetailPatches);
BODY("MovraEngine.Terrain::Internal_GetMaterialTemplate", Terrain_GetMaterialTemplate);
BODY("MovraEngine.Terrain::Internal_SetMaterialTemplate", Terrain_SetMaterialTemplate);
BODY("MovraEngine.Terrain::GetEditorRenderFlags", Terrain_GetEditorRenderFlags);
BODY("MovraEngine.Terrain::SetEditorRenderFlags", Terrain_SetEditorRenderFlags);
BODY("MovraEngine.Terrain::INTERNAL_CALL_Internal_SampleHeight", Terrain_SampleHeight);
BODY("MovraEngine.Terrain::Internal_ApplyDelayedHeightmapModification", Terrain_ApplyDelayedHeightmapModification);
BODY("MovraEngine.Terrain::INTERNAL_CALL_Internal_AddTreeInstance", Terrain_AddTreeInstance);
BODY("MovraEngine.Terrain::INTERNAL_CALL_Internal_RemoveTrees", Terrain_RemoveTrees);
BODY("MovraEngine.Terrain::Internal_SetNeighbors", Terrain_SetNeighbors);
BODY("MovraEngine.Terrain::Internal_GetPosition", Terrain_GetPosition);
BODY("MovraEngine.Terrain::Internal_Flush", Terrain_Flush);
BODY("MovraEngine.Terrain::Internal_OnTerrainChanged", Terrain_OnTerrainChanged);
BODY("MovraEngine.Terrain::Internal_OnEnable", Terrain_OnEnable);
BODY("MovraEngine.Terrain::Internal_OnDisable", Terrain_OnDisable);
BODY("MovraEngine.Terrain::get_activeTerrain", Terrain_get_activeTerrain);
BODY("MovraEngine.Terrain::get_activeTerrains", Terrain_get_activeTerrains);
BODY("MovraEngine.TerrainData::HasUser", TerrainData_HasUser);
BODY("MovraEngine.TerrainCollider::set_terrainData", TerrainCollider_set_terrainData);
#undef BODY
#undef SETTING
#undef FLAG
#undef GETTER
} // namespace
} // namespace TerrainBindings

void RegisterTerrainBindings() {}
