#include "scripting-api/MovraEngine/Assets/AssetClasses.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/ParameterDefaults.h"

namespace MovraEngine
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;
using tressel::TypeObject;
using ByteArray = tressel::ArrayOf<uint8_t>;
using EngineObject = MovraEngine::Object;

constexpr uint32_t kStatic = tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed;
constexpr uint32_t kAttribute = tressel::kTypePublic | tressel::kTypeSealed;

#define SLOT(name, type, full) ScriptingCallSlot<type> name("MovraEngine." full)
SLOT(s_CreateRequestBundle, AssetBundle* (*)(AssetBundleCreateRequest*), "AssetBundleCreateRequest::get_assetBundle()");
SLOT(s_DisableChecks, void (*)(AssetBundleCreateRequest*), "AssetBundleCreateRequest::DisableCompatibilityChecks()");
SLOT(s_CreateFromMemory, AssetBundleCreateRequest* (*)(ByteArray*), "AssetBundle::CreateFromMemory(System.Byte[])");
SLOT(s_CreateFromMemoryImmediate, AssetBundle* (*)(ByteArray*), "AssetBundle::CreateFromMemoryImmediate(System.Byte[])");
SLOT(s_CreateFromFile, AssetBundle* (*)(String*, int64_t), "AssetBundle::Internal_CreateFromFile(System.String,System.Int64)");
SLOT(s_Contains, bool (*)(AssetBundle*, String*), "AssetBundle::Contains(System.String)");
SLOT(s_BundleLoad, EngineObject* (*)(AssetBundle*, String*, TypeObject*), "AssetBundle::Load(System.String,System.Type)");
SLOT(s_BundleLoadAsync, AssetBundleRequest* (*)(AssetBundle*, String*, TypeObject*),
     "AssetBundle::LoadAsync(System.String,System.Type)");
SLOT(s_Unload, void (*)(AssetBundle*, bool), "AssetBundle::Unload(System.Boolean)");
SLOT(s_ResourcesLoad, EngineObject* (*)(String*, TypeObject*), "Resources::Load(System.String,System.Type)");
SLOT(s_FindAll, tressel::ArrayOf<EngineObject*>* (*)(TypeObject*), "Resources::FindObjectsOfTypeAll(System.Type)");
SLOT(s_Builtin, EngineObject* (*)(TypeObject*, String*), "Resources::GetBuiltinResource(System.Type,System.String)");
SLOT(s_UnloadAsset, void (*)(EngineObject*), "Resources::UnloadAsset(MovraEngine.Object)");
SLOT(s_UnloadUnused, AsyncOperation* (*)(), "Resources::UnloadUnusedAssets()");
SLOT(s_LayerToName, String* (*)(int32_t), "LayerMask::LayerToName(System.Int32)");
SLOT(s_NameToLayer, int32_t (*)(String*), "LayerMask::NameToLayer(System.String)");
SLOT(s_UsedHeap, uint32_t (*)(), "Profiler::get_usedHeapSize()");
SLOT(s_TotalAllocated, uint32_t (*)(), "Profiler::GetTotalAllocatedMemory()");
SLOT(s_TotalUnused, uint32_t (*)(), "Profiler::GetTotalUnusedReservedMemory()");
SLOT(s_TotalReserved, uint32_t (*)(), "Profiler::GetTotalReservedMemory()");
SLOT(s_Generation, int32_t (*)(), "iPhone::get_generation()");
SLOT(s_SetNoBackup, void (*)(String*), "iPhone::SetNoBackupFlag(System.String)");
SLOT(s_ResetNoBackup, void (*)(String*), "iPhone::ResetNoBackupFlag(System.String)");
SLOT(s_VendorID, String* (*)(), "iPhone::get_vendorIdentifier()");
SLOT(s_AdvertisingID, String* (*)(), "iPhone::get_advertisingIdentifier()");
SLOT(s_AdvertisingTracking, bool (*)(), "iPhone::get_advertisingTrackingEnabled()");
SLOT(s_SupportsFormat, bool (*)(int32_t), "SystemInfo::SupportsRenderTextureFormat(MovraEngine.RenderTextureFormat)");
#undef SLOT

TypeObject* EngineObjectType()
{
    return static_cast<TypeObject*>(tressel::TypeObjectForClass(tressel::ClassOf<EngineObject>()));
}

ClassDef<AssetBundleCreateRequest, AsyncOperation> s_CreateRequest(kEngineImageName, "MovraEngine", "AssetBundleCreateRequest",
                                                                   [](ClassBuilder<AssetBundleCreateRequest>& c) {
    c.Constructor<&AssetBundleCreateRequest::Construct>();
    c.Method<&AssetBundleCreateRequest::get_assetBundle>("get_assetBundle");
    c.Method<&AssetBundleCreateRequest::DisableCompatibilityChecks>("DisableCompatibilityChecks");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<AssetBundleRequest, AsyncOperation> s_BundleRequest(kEngineImageName, "MovraEngine", "AssetBundleRequest",
                                                             [](ClassBuilder<AssetBundleRequest>& c) {
    c.Field("m_AssetBundle", &AssetBundleRequest::m_AssetBundle, tressel::kFieldPrivate);
    c.Field("m_Path", &AssetBundleRequest::m_Path, tressel::kFieldPrivate);
    c.Field("m_Type", &AssetBundleRequest::m_Type, tressel::kFieldPrivate);
    c.Constructor<&AssetBundleRequest::Construct>();
    c.Method<&AssetBundleRequest::get_asset>("get_asset");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<AssetBundle, EngineObject> s_AssetBundle(kEngineImageName, "MovraEngine", "AssetBundle", [](ClassBuilder<AssetBundle>& c) {
    c.Method<&AssetBundle::CreateFromMemory>("CreateFromMemory");
    c.Method<&AssetBundle::CreateFromMemoryImmediate>("CreateFromMemoryImmediate");
    c.Method<&AssetBundle::Internal_CreateFromFile>("Internal_CreateFromFile");
    c.Method<&AssetBundle::Contains>("Contains");
    c.Method<static_cast<EngineObject* (AssetBundle::*)(String*)>(&AssetBundle::Load)>("Load");
    c.Method<static_cast<EngineObject* (AssetBundle::*)(String*, TypeObject*)>(&AssetBundle::Load)>("Load");
    c.Method<&AssetBundle::LoadAsync>("LoadAsync");
    c.Method<&AssetBundle::Unload>("Unload");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<ResourceRequest, AsyncOperation> s_ResourceRequest(kEngineImageName, "MovraEngine", "ResourceRequest",
                                                            [](ClassBuilder<ResourceRequest>& c) {
    c.Field("m_Path", &ResourceRequest::m_Path, tressel::kFieldPrivate);
    c.Field("m_Type", &ResourceRequest::m_Type, tressel::kFieldPrivate);
    c.Constructor<&ResourceRequest::Construct>();
    c.Method<&ResourceRequest::get_asset>("get_asset");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<Resources> s_Resources(kEngineImageName, "MovraEngine", "Resources", [](ClassBuilder<Resources>& c) {
    c.Method<static_cast<EngineObject* (*)(String*)>(&Resources::Load)>("Load");
    c.Method<static_cast<EngineObject* (*)(String*, TypeObject*)>(&Resources::Load)>("Load");
    c.Method<&Resources::FindObjectsOfTypeAll>("FindObjectsOfTypeAll");
    c.Method<&Resources::GetBuiltinResource>("GetBuiltinResource");
    c.Method<&Resources::UnloadAsset>("UnloadAsset");
    c.Method<&Resources::UnloadUnusedAssets>("UnloadUnusedAssets");
}, kStatic);
ClassDef<LayerMask> s_LayerMask(kEngineImageName, "MovraEngine", "LayerMask", [](ClassBuilder<LayerMask>& c) {
    c.Field("m_Mask", &LayerMask::m_Mask, tressel::kFieldPrivate);
    c.Method<&LayerMask::get_value>("get_value");
    c.Method<&LayerMask::set_value>("set_value");
    c.Method<&LayerMask::op_Implicit>("op_Implicit");
    c.Method<&LayerMask::FromInt>("op_Implicit");
    c.Method<&LayerMask::LayerToName>("LayerToName");
    c.Method<&LayerMask::NameToLayer>("NameToLayer");
    c.Method<&LayerMask::GetMask>("GetMask");
});
ClassDef<SystemInfo> s_SystemInfo(kEngineImageName, "MovraEngine", "SystemInfo", [](ClassBuilder<SystemInfo>& c) {
#define GETTER(name) c.Method<&SystemInfo::name>(#name)
    GETTER(get_operatingSystem);
    GETTER(get_processorType);
    GETTER(get_processorCount);
    GETTER(get_systemMemorySize);
    GETTER(get_graphicsMemorySize);
    GETTER(get_graphicsDeviceName);
    GETTER(get_graphicsDeviceVendor);
    GETTER(get_graphicsDeviceID);
    GETTER(get_graphicsDeviceVendorID);
    GETTER(get_graphicsDeviceVersion);
    GETTER(get_graphicsShaderLevel);
    GETTER(get_graphicsPixelFillrate);
    GETTER(get_supportsShadows);
    GETTER(get_supportsRenderTextures);
    GETTER(get_supportsRenderToCubemap);
    GETTER(get_supportsImageEffects);
    GETTER(get_supports3DTextures);
    GETTER(get_supportsComputeShaders);
    GETTER(get_supportsInstancing);
    GETTER(get_supportsSparseTextures);
    GETTER(get_supportedRenderTargetCount);
    GETTER(get_supportsStencil);
    GETTER(get_supportsVertexPrograms);
    GETTER(get_npotSupport);
    GETTER(get_deviceUniqueIdentifier);
    GETTER(get_deviceName);
    GETTER(get_deviceModel);
    GETTER(get_supportsAccelerometer);
    GETTER(get_supportsGyroscope);
    GETTER(get_supportsLocationService);
    GETTER(get_supportsVibration);
    GETTER(get_deviceType);
    GETTER(get_maxTextureSize);
    GETTER(SupportsRenderTextureFormat);
#undef GETTER
}, kStatic);
ClassDef<Profiler> s_Profiler(kEngineImageName, "MovraEngine", "Profiler", [](ClassBuilder<Profiler>& c) {
    c.Method<&Profiler::get_usedHeapSize>("get_usedHeapSize");
    c.Method<&Profiler::GetTotalAllocatedMemory>("GetTotalAllocatedMemory");
    c.Method<&Profiler::GetTotalUnusedReservedMemory>("GetTotalUnusedReservedMemory");
    c.Method<&Profiler::GetTotalReservedMemory>("GetTotalReservedMemory");
}, kStatic);
ClassDef<FrameWaitInstruction, YieldInstruction> s_FrameWait(kEngineImageName, "MovraEngine", "FrameWaitInstruction",
                                                            [](ClassBuilder<FrameWaitInstruction>& c) {
    c.Constructor<&YieldInstruction::Construct>();
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<iPhone> s_iPhone(kEngineImageName, "MovraEngine", "iPhone", [](ClassBuilder<iPhone>& c) {
    c.Method<&iPhone::get_generation>("get_generation");
    c.Method<&iPhone::SetNoBackupFlag>("SetNoBackupFlag");
    c.Method<&iPhone::ResetNoBackupFlag>("ResetNoBackupFlag");
    c.Method<&iPhone::get_vendorIdentifier>("get_vendorIdentifier");
    c.Method<&iPhone::get_advertisingIdentifier>("get_advertisingIdentifier");
    c.Method<&iPhone::get_advertisingTrackingEnabled>("get_advertisingTrackingEnabled");
}, kStatic);

ClassDef<ParameterDefaultAttribute, tressel::Attribute> s_ParameterDefault(
    kEngineImageName, "MovraEngine", "ParameterDefaultAttribute", [](ClassBuilder<ParameterDefaultAttribute>& c) {
        c.Field("m_Value", &ParameterDefaultAttribute::m_Value, tressel::kFieldPrivate);
        c.Constructor<&ParameterDefaultAttribute::Construct>();
        c.Method<&ParameterDefaultAttribute::get_Value>("get_Value");
        c.Virtual<&ParameterDefaultAttribute::Equals>("Equals");
        c.Virtual<&ParameterDefaultAttribute::GetHashCode>("GetHashCode");
    }, kAttribute);
ClassDef<PlainMarkerAttribute, tressel::Attribute> s_PlainMarker(kEngineImageName, "MovraEngine", "PlainMarkerAttribute",
                                                                 [](ClassBuilder<PlainMarkerAttribute>& c) {
    c.Constructor<&PlainMarkerAttribute::Construct>();
}, kAttribute);
// The short overloads' attributes exist exactly when their classes do.
[[maybe_unused]] const bool s_ShortOverloadTable = (tressel::AddAttributeTable(&ApplyShortOverloadTable), true);
ClassDef<NotKeyableAttribute, tressel::Attribute> s_NotKeyable(kEngineImageName, "MovraEngine", "NotKeyableAttribute",
                                                               [](ClassBuilder<NotKeyableAttribute>& c) {
    c.Constructor<&NotKeyableAttribute::Construct>();
}, kAttribute);
ClassDef<PreferBinarySerializationAttribute, tressel::Attribute> s_PreferBinary(
    kEngineImageName, "MovraEngine", "PreferBinarySerializationAttribute",
    [](ClassBuilder<PreferBinarySerializationAttribute>& c) { c.Constructor<&PreferBinarySerializationAttribute::Construct>(); },
    kAttribute);
ClassDef<NativeImplementationAttribute, tressel::Attribute> s_NativeImplementation(
    kEngineImageName, "MovraEngine", "NativeImplementationAttribute",
    [](ClassBuilder<NativeImplementationAttribute>& c) { c.Constructor<&NativeImplementationAttribute::Construct>(); },
    kAttribute);
ClassDef<NativeClassAttribute, tressel::Attribute> s_NativeClass(kEngineImageName, "MovraEngine", "NativeClassAttribute",
                                                                 [](ClassBuilder<NativeClassAttribute>& c) {
    c.Field("m_Name", &NativeClassAttribute::m_Name, tressel::kFieldPrivate);
    c.Constructor<&NativeClassAttribute::Construct>();
}, kAttribute);
ClassDef<ComponentMenuPathAttribute, tressel::Attribute> s_MenuPath(kEngineImageName, "MovraEngine",
                                                                    "ComponentMenuPathAttribute",
                                                                    [](ClassBuilder<ComponentMenuPathAttribute>& c) {
    c.Field("m_Path", &ComponentMenuPathAttribute::m_Path, tressel::kFieldPrivate);
    c.Field("m_Order", &ComponentMenuPathAttribute::m_Order, tressel::kFieldPrivate);
    c.Constructor<&ComponentMenuPathAttribute::Construct>();
    c.Constructor<&ComponentMenuPathAttribute::ConstructWithOrder>();
}, kAttribute);
ClassDef<ContextMenuEntryAttribute, tressel::Attribute> s_ContextMenu(kEngineImageName, "MovraEngine",
                                                                      "ContextMenuEntryAttribute",
                                                                      [](ClassBuilder<ContextMenuEntryAttribute>& c) {
    c.Field("m_MenuItem", &ContextMenuEntryAttribute::m_MenuItem, tressel::kFieldPrivate);
    c.Field("m_Order", &ContextMenuEntryAttribute::m_Order, tressel::kFieldPrivate);
    c.Constructor<&ContextMenuEntryAttribute::Construct>();
    c.Constructor<&ContextMenuEntryAttribute::ConstructWithOrder>();
}, kAttribute);

// SystemInfo getters: one slot each, named after the member.
template <class R, const char* Name>
R SystemInfoCall()
{
    static ScriptingCallSlot<R (*)()> slot(Name);
    return slot.Get()();
}
} // namespace

AssetBundle* AssetBundleCreateRequest::get_assetBundle() { return s_CreateRequestBundle.Get()(this); }
void AssetBundleCreateRequest::DisableCompatibilityChecks() { s_DisableChecks.Get()(this); }

EngineObject* AssetBundleRequest::get_asset()
{
    if (m_AssetBundle == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return m_AssetBundle->Load(m_Path, m_Type);
}

AssetBundleCreateRequest* AssetBundle::CreateFromMemory(ByteArray* binary) { return s_CreateFromMemory.Get()(binary); }
AssetBundle* AssetBundle::CreateFromMemoryImmediate(ByteArray* binary) { return s_CreateFromMemoryImmediate.Get()(binary); }
AssetBundle* AssetBundle::Internal_CreateFromFile(String* path) { return s_CreateFromFile.Get()(path, 0); }
bool AssetBundle::Contains(String* name) { return s_Contains.Get()(this, name); }
EngineObject* AssetBundle::Load(String* name) { return Load(name, EngineObjectType()); }
EngineObject* AssetBundle::Load(String* name, TypeObject* type) { return s_BundleLoad.Get()(this, name, type); }
AssetBundleRequest* AssetBundle::LoadAsync(String* name, TypeObject* type) { return s_BundleLoadAsync.Get()(this, name, type); }
void AssetBundle::Unload(bool unloadAllLoadedObjects) { s_Unload.Get()(this, unloadAllLoadedObjects); }

EngineObject* ResourceRequest::get_asset() { return Resources::Load(m_Path, m_Type); }

EngineObject* Resources::Load(String* path) { return Load(path, EngineObjectType()); }
EngineObject* Resources::Load(String* path, TypeObject* systemTypeInstance)
{
    return s_ResourcesLoad.Get()(path, systemTypeInstance);
}
tressel::ArrayOf<EngineObject*>* Resources::FindObjectsOfTypeAll(TypeObject* type) { return s_FindAll.Get()(type); }
EngineObject* Resources::GetBuiltinResource(TypeObject* type, String* path) { return s_Builtin.Get()(type, path); }
void Resources::UnloadAsset(EngineObject* assetToUnload) { s_UnloadAsset.Get()(assetToUnload); }
AsyncOperation* Resources::UnloadUnusedAssets() { return s_UnloadUnused.Get()(); }


String* LayerMask::LayerToName(int32_t layer) { return s_LayerToName.Get()(layer); }
int32_t LayerMask::NameToLayer(String* layerName) { return s_NameToLayer.Get()(layerName); }

int32_t LayerMask::GetMask(tressel::ArrayOf<String*>* layerNames)
{
    if (layerNames == nullptr)
        tressel::RaiseNullReferenceEmpty();
    uint32_t mask = 0;
    for (uint32_t i = 0; i < layerNames->length; ++i)
    {
        const int32_t layer = NameToLayer(layerNames->Items()[i]);
        if (layer != -1)
            mask |= 1u << (layer & 31);
    }
    return static_cast<int32_t>(mask);
}

#define SYSTEM_INFO(type, name)                                                                                        \
    namespace                                                                                                          \
    {                                                                                                                  \
    constexpr char k_##name[] = "MovraEngine.SystemInfo::" #name "()";                                                 \
    }                                                                                                                  \
    type SystemInfo::name() { return SystemInfoCall<type, k_##name>(); }
SYSTEM_INFO(String*, get_operatingSystem)
SYSTEM_INFO(String*, get_processorType)
SYSTEM_INFO(int32_t, get_processorCount)
SYSTEM_INFO(int32_t, get_systemMemorySize)
SYSTEM_INFO(int32_t, get_graphicsMemorySize)
SYSTEM_INFO(String*, get_graphicsDeviceName)
SYSTEM_INFO(String*, get_graphicsDeviceVendor)
SYSTEM_INFO(int32_t, get_graphicsDeviceID)
SYSTEM_INFO(int32_t, get_graphicsDeviceVendorID)
SYSTEM_INFO(String*, get_graphicsDeviceVersion)
SYSTEM_INFO(int32_t, get_graphicsShaderLevel)
SYSTEM_INFO(int32_t, get_graphicsPixelFillrate)
SYSTEM_INFO(bool, get_supportsShadows)
SYSTEM_INFO(bool, get_supportsRenderTextures)
SYSTEM_INFO(bool, get_supportsRenderToCubemap)
SYSTEM_INFO(bool, get_supportsImageEffects)
SYSTEM_INFO(bool, get_supports3DTextures)
SYSTEM_INFO(bool, get_supportsComputeShaders)
SYSTEM_INFO(bool, get_supportsInstancing)
SYSTEM_INFO(bool, get_supportsSparseTextures)
SYSTEM_INFO(int32_t, get_supportedRenderTargetCount)
SYSTEM_INFO(bool, get_supportsStencil)
SYSTEM_INFO(bool, get_supportsVertexPrograms)
SYSTEM_INFO(int32_t, get_npotSupport)
SYSTEM_INFO(String*, get_deviceUniqueIdentifier)
SYSTEM_INFO(String*, get_deviceName)
SYSTEM_INFO(String*, get_deviceModel)
SYSTEM_INFO(bool, get_supportsAccelerometer)
SYSTEM_INFO(bool, get_supportsGyroscope)
SYSTEM_INFO(bool, get_supportsLocationService)
SYSTEM_INFO(bool, get_supportsVibration)
SYSTEM_INFO(int32_t, get_deviceType)
SYSTEM_INFO(int32_t, get_maxTextureSize)
#undef SYSTEM_INFO

bool SystemInfo::SupportsRenderTextureFormat(int32_t format) { return s_SupportsFormat.Get()(format); }

uint32_t Profiler::get_usedHeapSize() { return s_UsedHeap.Get()(); }
uint32_t Profiler::GetTotalAllocatedMemory() { return s_TotalAllocated.Get()(); }
uint32_t Profiler::GetTotalUnusedReservedMemory() { return s_TotalUnused.Get()(); }
uint32_t Profiler::GetTotalReservedMemory() { return s_TotalReserved.Get()(); }

int32_t iPhone::get_generation() { return s_Generation.Get()(); }
void iPhone::SetNoBackupFlag(String* path) { s_SetNoBackup.Get()(path); }
void iPhone::ResetNoBackupFlag(String* path) { s_ResetNoBackup.Get()(path); }
String* iPhone::get_vendorIdentifier() { return s_VendorID.Get()(); }
String* iPhone::get_advertisingIdentifier() { return s_AdvertisingID.Get()(); }
bool iPhone::get_advertisingTrackingEnabled() { return s_AdvertisingTracking.Get()(); }

bool ParameterDefaultAttribute::Equals(tressel::Object* other)
{
    if (!tressel::IsInstanceOf(other, tressel::ClassOf<ParameterDefaultAttribute>()))
        return false;
    tressel::Object* theirs = static_cast<ParameterDefaultAttribute*>(other)->m_Value;
    if (m_Value == nullptr)
        return theirs == nullptr;
    if (theirs == nullptr)
        return false;
    // The values are source texts: equal texts are equal values.
    if (m_Value->klass == tressel::ClassOf<String>() && theirs->klass == tressel::ClassOf<String>())
        return tressel::StringToUtf8(static_cast<String*>(m_Value)) == tressel::StringToUtf8(static_cast<String*>(theirs));
    return m_Value == theirs;
}

int32_t ParameterDefaultAttribute::GetHashCode()
{
    if (m_Value == nullptr)
        return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 4);
    if (m_Value->klass == tressel::ClassOf<String>())
    {
        // FNV-1a over the UTF-16 units: equal texts hash alike.
        const auto* text = static_cast<String*>(m_Value);
        uint32_t hash = 2166136261u;
        for (int32_t i = 0; i < text->length; ++i)
            hash = (hash ^ text->Chars()[i]) * 16777619u;
        return static_cast<int32_t>(hash);
    }
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_Value) >> 4);
}

void RegisterMovraEngineAssets() {}
} // namespace MovraEngine
