/*
 * Gives managed code the Terrain component, whose settings live twice: in fields of the Terrain
 * object and in a native record. The fields are the authority. GetNativeTerrain makes the record
 * on first use and copies the fields into it, setters write the field and then the record, and
 * getters compare the two and correct the record. Other operations fetch the record the same way
 * and pass it to an internal call. The static ClassDef objects describe the classes to the run
 * time, and the last functions build a terrain object and reattach terrains to their data.
 */
#include "scripting-api/MovraEngine/Terrain/Terrain.h"

#include <type_traits>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;

namespace
{
// Joins string literals at compile time, since the full name serves as a template argument of
// InternalCall: TERRAIN_CALL("Internal_Flush(System.IntPtr)") becomes
// "MovraEngine.Terrain::Internal_Flush(System.IntPtr)". The argument must therefore be a literal,
// not a variable.
#define TERRAIN_CALL(name) "MovraEngine.Terrain::" name

// One setting: its field, its native getter and setter (both take the record first).
template <auto Field, CallName Getter, CallName Setter, class Value>
struct Setting
{
    // Sends the field's current value, so a caller with a new value must store it first. The
    // record is passed in because GetNativeTerrain calls this while it is still filling a new
    // record.
    static void Push(Terrain* terrain, void* host) { InternalCall<Setter, void(void*, Value)>(host, terrain->*Field); }
    // The native value, put right from the field when it differs.
    static Value Get(Terrain* terrain)
    {
        // Comes before the comparison because it may create the record, which pushes each setting;
        // the value read next is then normally equal to the field.
        void* host = terrain->GetNativeTerrain();
        // Example: the field holds 5000 and the record reports 2000. They differ, so 5000 is
        // pushed again and 5000 is returned. A float field holding NaN is unequal to everything,
        // so it is pushed at each read.
        const Value native = InternalCall<Getter, Value(void*)>(host);
        bool differs;
        // References to engine objects go through the engine's own inequality operator, as a raw
        // pointer comparison would look at addresses only. Numbers and flags use the built-in
        // operator.
        if constexpr (std::is_pointer_v<Value>)
            differs = MovraEngine::Object::op_Inequality(native, terrain->*Field);
        else
            differs = native != terrain->*Field;
        if (differs)
            Push(terrain, host);
        // The result is the field, never the native number, so callers get back exactly what was
        // set even if the record holds something else.
        return terrain->*Field;
    }
    static void Set(Terrain* terrain, Value value)
    {
        // The field must be written first: Push reads it, and if GetNativeTerrain has to make the
        // record, the new record already starts with the new value. In that case the value is
        // pushed twice, which does no more than repeat it.
        terrain->*Field = value;
        Push(terrain, terrain->GetNativeTerrain());
    }
};
// Builds the two call names from one word. For TreeDistance with "System.Single" they are
// "MovraEngine.Terrain::Internal_GetTreeDistance(System.IntPtr)" and
// "MovraEngine.Terrain::Internal_SetTreeDistance(System.IntPtr,System.Single)". The C++ type and
// the managed type name must describe the same type, because the compiler cannot check one against
// the other.
#define TERRAIN_SETTING(field, name, type, managedType)                                           \
    Setting<&Terrain::field, TERRAIN_CALL("Internal_Get" #name "(System.IntPtr)"),                \
            TERRAIN_CALL("Internal_Set" #name "(System.IntPtr," managedType ")"), type>

using TerrainDataSetting = TERRAIN_SETTING(m_TerrainData, TerrainData, TerrainData*, "MovraEngine.TerrainData");
using TreeDistance = TERRAIN_SETTING(m_TreeDistance, TreeDistance, float, "System.Single");
using TreeBillboardDistance = TERRAIN_SETTING(m_TreeBillboardDistance, TreeBillboardDistance, float, "System.Single");
using TreeCrossFadeLength = TERRAIN_SETTING(m_TreeCrossFadeLength, TreeCrossFadeLength, float, "System.Single");
using TreeMaximumFullLODCount =
    TERRAIN_SETTING(m_TreeMaximumFullLODCount, TreeMaximumFullLODCount, int32_t, "System.Int32");
using DetailObjectDistance = TERRAIN_SETTING(m_DetailObjectDistance, DetailObjectDistance, float, "System.Single");
using DetailObjectDensity = TERRAIN_SETTING(m_DetailObjectDensity, DetailObjectDensity, float, "System.Single");
using HeightmapPixelError = TERRAIN_SETTING(m_HeightmapPixelError, HeightmapPixelError, float, "System.Single");
using BasemapDistance = TERRAIN_SETTING(m_BasemapDistance, BasemapDistance, float, "System.Single");
using HeightmapMaximumLOD = TERRAIN_SETTING(m_HeightmapMaximumLOD, HeightmapMaximumLOD, int32_t, "System.Int32");
using CastShadows = TERRAIN_SETTING(m_CastShadows, CastShadows, bool, "System.Boolean");
using LightmapIndex = TERRAIN_SETTING(m_LightmapIndex, LightmapIndex, int32_t, "System.Int32");
using LightmapSize = TERRAIN_SETTING(m_LightmapSize, LightmapSize, int32_t, "System.Int32");
using DrawTreesAndFoliage = TERRAIN_SETTING(m_DrawTreesAndFoliage, DrawTreesAndFoliage, bool, "System.Boolean");
using CollectDetailPatches = TERRAIN_SETTING(m_CollectDetailPatches, CollectDetailPatches, bool, "System.Boolean");
using MaterialTemplate = TERRAIN_SETTING(m_MaterialTemplate, MaterialTemplate, Material*, "MovraEngine.Material");

// HasUser is registered as private: RebindTerrainData in this file uses it, and it is not offered
// as public API.
ClassDef<TerrainData, Object> s_TerrainData(kEngineImageName, "MovraEngine", "TerrainData",
                                            [](ClassBuilder<TerrainData>& c) {
    c.Method<&TerrainData::HasUser>("HasUser", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<TerrainCollider, Component> s_TerrainCollider(kEngineImageName, "MovraEngine", "TerrainCollider",
                                                       [](ClassBuilder<TerrainCollider>& c) {
    c.Method<&TerrainCollider::set_terrainData>("set_terrainData");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Registered with sequential layout because AddTreeInstance hands native code the address of the
// whole structure. The order and types of the fields are thus part of the contract with native
// code and must not be changed on one side only.
ClassDef<TreeInstance> s_TreeInstance(kEngineImageName, "MovraEngine", "TreeInstance",
                                      [](ClassBuilder<TreeInstance>& c) {
    c.Field("position", &TreeInstance::position);
    c.Field("widthScale", &TreeInstance::widthScale);
    c.Field("heightScale", &TreeInstance::heightScale);
    c.Field("color", &TreeInstance::color);
    c.Field("lightmapColor", &TreeInstance::lightmapColor);
    c.Field("prototypeIndex", &TreeInstance::prototypeIndex);
    // A working value that is left out of saved data, unlike the fields above it.
    c.Field("temporaryDistance", &TreeInstance::temporaryDistance, tressel::kFieldNotSerialized);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

// The setting fields are private to managed code yet registered without the not-serialized flag,
// so they can be saved with the terrain. The names are strings that the compiler does not compare
// with the C++ members, so a rename must be made in both places.
ClassDef<Terrain, MovraBehaviour> s_Terrain(kEngineImageName, "MovraEngine", "Terrain", [](ClassBuilder<Terrain>& c) {
    c.Field("m_TerrainData", &Terrain::m_TerrainData, tressel::kFieldPrivate);
    c.Field("m_TreeDistance", &Terrain::m_TreeDistance, tressel::kFieldPrivate);
    c.Field("m_TreeBillboardDistance", &Terrain::m_TreeBillboardDistance, tressel::kFieldPrivate);
    c.Field("m_TreeCrossFadeLength", &Terrain::m_TreeCrossFadeLength, tressel::kFieldPrivate);
    c.Field("m_TreeMaximumFullLODCount", &Terrain::m_TreeMaximumFullLODCount, tressel::kFieldPrivate);
    c.Field("m_DetailObjectDistance", &Terrain::m_DetailObjectDistance, tressel::kFieldPrivate);
    c.Field("m_DetailObjectDensity", &Terrain::m_DetailObjectDensity, tressel::kFieldPrivate);
    c.Field("m_HeightmapPixelError", &Terrain::m_HeightmapPixelError, tressel::kFieldPrivate);
    c.Field("m_BasemapDistance", &Terrain::m_BasemapDistance, tressel::kFieldPrivate);
    c.Field("m_HeightmapMaximumLOD", &Terrain::m_HeightmapMaximumLOD, tressel::kFieldPrivate);
    c.Field("m_CastShadows", &Terrain::m_CastShadows, tressel::kFieldPrivate);
    c.Field("m_LightmapIndex", &Terrain::m_LightmapIndex, tressel::kFieldPrivate);
    c.Field("m_LightmapSize", &Terrain::m_LightmapSize, tressel::kFieldPrivate);
    c.Field("m_DrawTreesAndFoliage", &Terrain::m_DrawTreesAndFoliage, tressel::kFieldPrivate);
    c.Field("m_CollectDetailPatches", &Terrain::m_CollectDetailPatches, tressel::kFieldPrivate);
    c.Field("m_MaterialTemplate", &Terrain::m_MaterialTemplate, tressel::kFieldPrivate);
    // A pointer means nothing in another run of the program, so it is kept out of saved data. With
    // no record, the next GetNativeTerrain builds one from the saved settings.
    c.Field("m_TerrainInstance", &Terrain::m_TerrainInstance, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Constructor<&Terrain::Construct>();
    c.Method<&Terrain::GetNativeTerrain>("GetNativeTerrain", kPrivateMethod);
    c.Method<&Terrain::ReleaseNativeTerrain>("ReleaseNativeTerrain", kPrivateMethod);
    c.Method<&Terrain::get_terrainData>("get_terrainData");
    c.Method<&Terrain::set_terrainData>("set_terrainData");
    c.Method<&Terrain::get_treeDistance>("get_treeDistance");
    c.Method<&Terrain::set_treeDistance>("set_treeDistance");
    c.Method<&Terrain::get_treeBillboardDistance>("get_treeBillboardDistance");
    c.Method<&Terrain::set_treeBillboardDistance>("set_treeBillboardDistance");
    c.Method<&Terrain::get_treeCrossFadeLength>("get_treeCrossFadeLength");
    c.Method<&Terrain::set_treeCrossFadeLength>("set_treeCrossFadeLength");
    c.Method<&Terrain::get_treeMaximumFullLODCount>("get_treeMaximumFullLODCount");
    c.Method<&Terrain::set_treeMaximumFullLODCount>("set_treeMaximumFullLODCount");
    c.Method<&Terrain::get_detailObjectDistance>("get_detailObjectDistance");
    c.Method<&Terrain::set_detailObjectDistance>("set_detailObjectDistance");
    c.Method<&Terrain::get_detailObjectDensity>("get_detailObjectDensity");
    c.Method<&Terrain::set_detailObjectDensity>("set_detailObjectDensity");
    c.Method<&Terrain::get_heightmapPixelError>("get_heightmapPixelError");
    c.Method<&Terrain::set_heightmapPixelError>("set_heightmapPixelError");
    c.Method<&Terrain::get_basemapDistance>("get_basemapDistance");
    c.Method<&Terrain::set_basemapDistance>("set_basemapDistance");
    c.Method<&Terrain::get_heightmapMaximumLOD>("get_heightmapMaximumLOD");
    c.Method<&Terrain::set_heightmapMaximumLOD>("set_heightmapMaximumLOD");
    c.Method<&Terrain::get_castShadows>("get_castShadows");
    c.Method<&Terrain::set_castShadows>("set_castShadows");
    c.Method<&Terrain::get_lightmapIndex>("get_lightmapIndex");
    c.Method<&Terrain::set_lightmapIndex>("set_lightmapIndex");
    c.Method<&Terrain::get_lightmapSize>("get_lightmapSize");
    c.Method<&Terrain::set_lightmapSize>("set_lightmapSize");
    c.Method<&Terrain::get_drawTreesAndFoliage>("get_drawTreesAndFoliage");
    c.Method<&Terrain::set_drawTreesAndFoliage>("set_drawTreesAndFoliage");
    c.Method<&Terrain::get_collectDetailPatches>("get_collectDetailPatches");
    c.Method<&Terrain::set_collectDetailPatches>("set_collectDetailPatches");
    c.Method<&Terrain::get_materialTemplate>("get_materialTemplate");
    c.Method<&Terrain::set_materialTemplate>("set_materialTemplate");
    c.Method<&Terrain::get_editorRenderFlags>("get_editorRenderFlags");
    c.Method<&Terrain::set_editorRenderFlags>("set_editorRenderFlags");
    c.Method<&Terrain::ShiftLightmapIndex>("ShiftLightmapIndex", kPrivateMethod);
    c.Method<&Terrain::SampleHeight>("SampleHeight");
    c.Method<&Terrain::ApplyDelayedHeightmapModification>("ApplyDelayedHeightmapModification");
    c.Method<&Terrain::AddTreeInstance>("AddTreeInstance");
    c.Method<&Terrain::RemoveTrees>("RemoveTrees", kPrivateMethod);
    c.Method<&Terrain::SetNeighbors>("SetNeighbors");
    c.Method<&Terrain::GetPosition>("GetPosition");
    c.Method<&Terrain::Flush>("Flush");
    c.Method<&Terrain::OnTerrainChanged>("OnTerrainChanged", kPrivateMethod);
    c.Method<&Terrain::OnEnable>("OnEnable", kPrivateMethod);
    c.Method<&Terrain::OnDisable>("OnDisable", kPrivateMethod);
    c.Method<&Terrain::get_activeTerrain>("get_activeTerrain");
    c.Method<&Terrain::get_activeTerrains>("get_activeTerrains");
    c.Method<&Terrain::CreateTerrainObject>("CreateTerrainObject");
    c.Method<&Terrain::RebindTerrainData>("RebindTerrainData", kPrivateMethod);
});

// Gives the record of a neighbour, or null for a side without one. The test has to come first,
// because GetNativeTerrain works on the object itself. For a neighbour that has no record yet, the
// call makes it.
void* NeighbourInstance(Terrain* neighbour)
{
    return MovraEngine::Object::op_Implicit(neighbour) ? neighbour->GetNativeTerrain() : nullptr;
}
} // namespace

bool TerrainData::HasUser(GameObject* user)
{
    // The managed signature in the name lists only the declared parameter; the object itself
    // travels as an extra first argument, which is why the C++ type has two. The same holds for
    // set_terrainData below.
    return InternalCall<"MovraEngine.TerrainData::HasUser(MovraEngine.GameObject)", bool(TerrainData*, GameObject*)>(
        this, user);
}

void TerrainCollider::set_terrainData(TerrainData* value)
{
    InternalCall<"MovraEngine.TerrainCollider::set_terrainData(MovraEngine.TerrainData)",
                 void(TerrainCollider*, TerrainData*)>(this, value);
}

// Sets defaults in the fields only. No native call for a setting is made here; the values reach
// native code when GetNativeTerrain first makes the record. They are set before the base
// constructor runs, so whatever that does already finds them in place.
void Terrain::Construct()
{
    m_TerrainData = nullptr;
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    m_BasemapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_LightmapIndex = -1;
    m_LightmapSize = 1024;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_MaterialTemplate = nullptr;
    // Null is the sign that no record exists yet, which GetNativeTerrain tests.
    m_TerrainInstance = nullptr;
    MovraBehaviour::Construct();
}

// The single way to the native record for the members of this class. Going through it gives each
// operation the alive check and a record that has been filled from the fields; reading
// m_TerrainInstance directly gives neither.
void* Terrain::GetNativeTerrain()
{
    // Stands outside the null test so that it runs on each call, also when a record already exists
    // from earlier.
    InternalCall<TERRAIN_CALL("MakeSureObjectIsAlive()"), void(Terrain*)>(this);
    if (m_TerrainInstance == nullptr)
    {
        void* host = InternalCall<TERRAIN_CALL("Construct()"), void*(Terrain*)>(this);
        // Stored before the settings are pushed, so a call that comes back into GetNativeTerrain
        // during a push finds this record and does not make a second one.
        m_TerrainInstance = host;
        // Each setting of the file is pushed here once. A new setting needs its alias above, a
        // default in Construct, its registrations and a push in this list; without the push, a new
        // record would keep its own native value until the setting is next read or set.
        TerrainDataSetting::Push(this, host);
        TreeDistance::Push(this, host);
        TreeBillboardDistance::Push(this, host);
        TreeCrossFadeLength::Push(this, host);
        TreeMaximumFullLODCount::Push(this, host);
        DetailObjectDistance::Push(this, host);
        DetailObjectDensity::Push(this, host);
        HeightmapPixelError::Push(this, host);
        BasemapDistance::Push(this, host);
        HeightmapMaximumLOD::Push(this, host);
        CastShadows::Push(this, host);
        LightmapIndex::Push(this, host);
        LightmapSize::Push(this, host);
        DrawTreesAndFoliage::Push(this, host);
        CollectDetailPatches::Push(this, host);
        MaterialTemplate::Push(this, host);
    }
    return m_TerrainInstance;
}

// Frees the record but leaves the fields alone, so the terrain can be used again: the next
// GetNativeTerrain makes a fresh record with the same settings.
void Terrain::ReleaseNativeTerrain()
{
    // Disabled through the instance as every member obtains it, so a terrain without one makes it first.
    OnDisable();
    // Read only after OnDisable, which may just have made the record; reading it earlier could
    // give null while a new record stayed behind.
    void* host = m_TerrainInstance;
    // Forgotten before the clean-up: whatever it raises, the freed record is never used again.
    m_TerrainInstance = nullptr;
    InternalCall<TERRAIN_CALL("Cleanup(System.IntPtr)"), void(void*)>(host);
}

// The property pairs from here to materialTemplate all go through Setting. A getter is not a pure
// read: it can create the record and can write the field's value back to native code.
TerrainData* Terrain::get_terrainData() { return TerrainDataSetting::Get(this); }
void Terrain::set_terrainData(TerrainData* value) { TerrainDataSetting::Set(this, value); }
float Terrain::get_treeDistance() { return TreeDistance::Get(this); }
void Terrain::set_treeDistance(float value) { TreeDistance::Set(this, value); }
float Terrain::get_treeBillboardDistance() { return TreeBillboardDistance::Get(this); }
void Terrain::set_treeBillboardDistance(float value) { TreeBillboardDistance::Set(this, value); }
float Terrain::get_treeCrossFadeLength() { return TreeCrossFadeLength::Get(this); }
void Terrain::set_treeCrossFadeLength(float value) { TreeCrossFadeLength::Set(this, value); }
int32_t Terrain::get_treeMaximumFullLODCount() { return TreeMaximumFullLODCount::Get(this); }
void Terrain::set_treeMaximumFullLODCount(int32_t value) { TreeMaximumFullLODCount::Set(this, value); }
float Terrain::get_detailObjectDistance() { return DetailObjectDistance::Get(this); }
void Terrain::set_detailObjectDistance(float value) { DetailObjectDistance::Set(this, value); }
float Terrain::get_detailObjectDensity() { return DetailObjectDensity::Get(this); }
void Terrain::set_detailObjectDensity(float value) { DetailObjectDensity::Set(this, value); }
float Terrain::get_heightmapPixelError() { return HeightmapPixelError::Get(this); }
void Terrain::set_heightmapPixelError(float value) { HeightmapPixelError::Set(this, value); }
float Terrain::get_basemapDistance() { return BasemapDistance::Get(this); }
void Terrain::set_basemapDistance(float value) { BasemapDistance::Set(this, value); }
int32_t Terrain::get_heightmapMaximumLOD() { return HeightmapMaximumLOD::Get(this); }
void Terrain::set_heightmapMaximumLOD(int32_t value) { HeightmapMaximumLOD::Set(this, value); }
bool Terrain::get_castShadows() { return CastShadows::Get(this); }
void Terrain::set_castShadows(bool value) { CastShadows::Set(this, value); }
int32_t Terrain::get_lightmapIndex() { return LightmapIndex::Get(this); }
void Terrain::set_lightmapIndex(int32_t value) { LightmapIndex::Set(this, value); }
int32_t Terrain::get_lightmapSize() { return LightmapSize::Get(this); }
void Terrain::set_lightmapSize(int32_t value) { LightmapSize::Set(this, value); }
bool Terrain::get_drawTreesAndFoliage() { return DrawTreesAndFoliage::Get(this); }
void Terrain::set_drawTreesAndFoliage(bool value) { DrawTreesAndFoliage::Set(this, value); }
bool Terrain::get_collectDetailPatches() { return CollectDetailPatches::Get(this); }
void Terrain::set_collectDetailPatches(bool value) { CollectDetailPatches::Set(this, value); }
Material* Terrain::get_materialTemplate() { return MaterialTemplate::Get(this); }
void Terrain::set_materialTemplate(Material* value) { MaterialTemplate::Set(this, value); }
// These flags have no field in Terrain; the record is their only store. They are therefore not
// among the values GetNativeTerrain copies, and a record made after ReleaseNativeTerrain does not
// receive the earlier flags.
int32_t Terrain::get_editorRenderFlags()
{
    return InternalCall<TERRAIN_CALL("GetEditorRenderFlags(System.IntPtr)"), int32_t(void*)>(GetNativeTerrain());
}
void Terrain::set_editorRenderFlags(int32_t value)
{
    InternalCall<TERRAIN_CALL("SetEditorRenderFlags(System.IntPtr,MovraEngine.TerrainRenderFlags)"),
                 void(void*, int32_t)>(GetNativeTerrain(), value);
}
// Goes through the property at both ends, so the field and the record stay equal. With index 3 and
// offset 4 the field becomes 7 and 7 is pushed; a negative offset moves it back.
void Terrain::ShiftLightmapIndex(int32_t offset) { set_lightmapIndex(get_lightmapIndex() + offset); }
float Terrain::SampleHeight(Vector3 worldPosition)
{
    void* host = GetNativeTerrain();
    // The managed signature takes the vector by reference, so its address is passed. It is the
    // address of this method's own copy, so the caller's vector cannot be changed by the call.
    return InternalCall<TERRAIN_CALL("INTERNAL_CALL_Internal_SampleHeight(MovraEngine.Terrain,System.IntPtr,"
                                     "MovraEngine.Vector3&)"),
                        float(Terrain*, void*, Vector3*)>(this, host, &worldPosition);
}
void Terrain::ApplyDelayedHeightmapModification()
{
    InternalCall<TERRAIN_CALL("Internal_ApplyDelayedHeightmapModification(System.IntPtr)"), void(void*)>(
        GetNativeTerrain());
}
void Terrain::AddTreeInstance(TreeInstance instance)
{
    void* host = GetNativeTerrain();
    // The tree is passed by address and the copy lives only until this method returns, so the
    // pointer is good for the length of the call and no longer.
    InternalCall<TERRAIN_CALL("INTERNAL_CALL_Internal_AddTreeInstance(MovraEngine.Terrain,System.IntPtr,"
                              "MovraEngine.TreeInstance&)"),
                 void(Terrain*, void*, TreeInstance*)>(this, host, &instance);
}
// The position is a Vector2 and not a Vector3 as in SampleHeight. Position, radius and prototype
// index go to native code unchanged; no range is checked here.
void Terrain::RemoveTrees(Vector2 position, float radius, int32_t prototypeIndex)
{
    void* host = GetNativeTerrain();
    InternalCall<TERRAIN_CALL("INTERNAL_CALL_Internal_RemoveTrees(MovraEngine.Terrain,System.IntPtr,"
                              "MovraEngine.Vector2&,System.Single,System.Int32)"),
                 void(Terrain*, void*, Vector2*, float, int32_t)>(this, host, &position, radius, prototypeIndex);
}
// Tells this terrain alone who its neighbours are; no matching call is made on the others. For two
// terrains side by side, call it on both: the left one with the other as right, the right one with
// the other as left. A null argument means no neighbour on that side.
void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    void* host = GetNativeTerrain();
    // Five plain pointers look alike to the compiler, so their order matters: own record, left,
    // top, right, bottom. C++ does not fix the order in which the arguments are evaluated, which
    // is harmless here because each one concerns only its own terrain.
    InternalCall<TERRAIN_CALL("Internal_SetNeighbors(System.IntPtr,System.IntPtr,System.IntPtr,System.IntPtr,"
                              "System.IntPtr)"),
                 void(void*, void*, void*, void*, void*)>(host, NeighbourInstance(left), NeighbourInstance(top),
                                                          NeighbourInstance(right), NeighbourInstance(bottom));
}
Vector3 Terrain::GetPosition()
{
    return InternalCall<TERRAIN_CALL("Internal_GetPosition(System.IntPtr)"), Vector3(void*)>(GetNativeTerrain());
}
void Terrain::Flush() { InternalCall<TERRAIN_CALL("Internal_Flush(System.IntPtr)"), void(void*)>(GetNativeTerrain()); }
void Terrain::OnTerrainChanged(int32_t flags)
{
    InternalCall<TERRAIN_CALL("Internal_OnTerrainChanged(System.IntPtr,MovraEngine.TerrainChangedFlags)"),
                 void(void*, int32_t)>(GetNativeTerrain(), flags);
}
// If no record exists yet, it is made and filled with the settings before native code hears of the
// enabling, so the terrain does not start out with native defaults.
void Terrain::OnEnable()
{
    InternalCall<TERRAIN_CALL("Internal_OnEnable(System.IntPtr)"), void(void*)>(GetNativeTerrain());
}
// Also obtains the record through GetNativeTerrain, so disabling a terrain that never had one
// creates it. ReleaseNativeTerrain depends on this.
void Terrain::OnDisable()
{
    InternalCall<TERRAIN_CALL("Internal_OnDisable(System.IntPtr)"), void(void*)>(GetNativeTerrain());
}
Terrain* Terrain::get_activeTerrain() { return InternalCall<TERRAIN_CALL("get_activeTerrain()"), Terrain*()>(); }
ArrayOf<Terrain*>* Terrain::get_activeTerrains()
{
    return InternalCall<TERRAIN_CALL("get_activeTerrains()"), ArrayOf<Terrain*>*()>();
}

// Builds a static game object with a Terrain and a TerrainCollider that share one TerrainData, and
// returns the game object, not the terrain.
GameObject* Terrain::CreateTerrainObject(TerrainData* assignTerrain)
{
    // The two component types are given to the GameObject constructor, which is why the
    // GetComponent calls below can find both. Dropping a type from this list would leave the
    // matching lookup without a component, and its result is used without a test.
    auto* types = tressel::NewArrayOf<tressel::TypeObject*>(tressel::ClassOf<tressel::TypeObject>(), 2);
    tressel::SetArrayElementRef(types, 0, TypeOfClass<Terrain>());
    tressel::SetArrayElementRef(types, 1, TypeOfClass<TerrainCollider>());
    auto* gameObject = static_cast<GameObject*>(tressel::NewObject(tressel::ClassOf<GameObject>()));
    gameObject->Construct(tressel::NewString("Terrain"), types);
    gameObject->set_isStatic(true);
    auto* collider = gameObject->GetComponent<TerrainCollider>();
    auto* terrain = gameObject->GetComponent<Terrain>();
    // Collider and renderer each keep their own reference to the data, so both must be set or the
    // collision shape would not follow the visible ground.
    collider->set_terrainData(assignTerrain);
    terrain->set_terrainData(assignTerrain);
    terrain->set_enabled(true);
    return gameObject;
}

// Walks the active terrains and repairs their link to the terrain data. With three terrains, one
// without data is switched off, one whose data already lists its game object is left alone, and
// one whose data does not list it is switched off and on again.
void Terrain::RebindTerrainData()
{
    // A copy: switching terrains off and on changes the active list.
    ArrayOf<Terrain*>* active = get_activeTerrains();
    // A null list counts as empty: the copy then has length 0 and neither loop runs.
    const int32_t count = active != nullptr ? static_cast<int32_t>(active->length) : 0;
    auto* terrains = tressel::NewArrayOf<Terrain*>(tressel::ClassOf<Terrain>(), count);
    for (int32_t i = 0; i < count; ++i)
        tressel::SetArrayElementRef(terrains, i, active->Items()[i]);
    for (int32_t i = 0; i < count; ++i)
    {
        Terrain* terrain = terrains->Items()[i];
        // Tested in the loop and not while copying, because switching an earlier terrain can have
        // effects on those still to come.
        if (!MovraEngine::Object::op_Implicit(terrain))
            continue;
        // Read through the property, so the native record exists and agrees with the field before
        // HasUser is asked.
        TerrainData* data = terrain->get_terrainData();
        if (!MovraEngine::Object::op_Implicit(data))
        {
            // Left off, since a terrain without data has nothing to attach to; the data check
            // below would need a valid object.
            terrain->set_enabled(false);
            continue;
        }
        // The data keeps users by game object, so the owner of the component is passed and not the
        // Terrain itself.
        if (!data->HasUser(terrain->get_gameObject()))
        {
            // The order matters: off and then on makes the terrain go through enabling anew and
            // leaves it enabled at the end. A terrain that is already listed skips this needless
            // restart.
            terrain->set_enabled(false);
            terrain->set_enabled(true);
        }
    }
}

// The ClassDef objects above register through static initialisation, and a linker may drop a
// library unit that nothing refers to. Calling this function makes that reference, and it passes
// the call on so that the rendering classes, such as Material, are kept too.
void RegisterMovraEngineTerrain() { RegisterMovraEngineRendering(); }
} // namespace MovraEngine
