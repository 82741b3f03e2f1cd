// Internal calls of Resources, ScriptableObject, LayerMask, Profiler and SystemInfo.
#include <string>

#include "base/Logging.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"

namespace EngineBindings
{
namespace
{
std::string AssetUtf8(ScriptingStringPtr text) { return ScriptApi::StringFieldToUtf8(&text); }
// Keeps embedded zero bytes by passing the length; the overload below stops at the first zero.
ScriptingStringPtr NewAssetString(const std::string& text) { return ScriptApi::NewStringWithLength(text.data(), text.size()); }
// Maps a null pointer to an empty string, so device texts that were never filled in still reach
// script as a string.
ScriptingStringPtr NewAssetString(const char* text) { return ScriptApi::NewString(text ? text : ""); }

// --- Resources ---

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type) { return FindAllObjectsOfType(type, 2); }

// Finds the first asset under the path that fits the requested type, either directly or as a
// component on a game object. Returns null when nothing fits or there is no resource manager; only
// a null type raises.
ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    if (type == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    ScriptingClassPtr wanted = ScriptApi::ClassFromSystemType(type);
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    // The path goes through LowerCasePath before the lookup, so entries must be stored in that
    // same form to be found.
    const std::string key = ResourceManager::LowerCasePath(AssetUtf8(path));
    // One path may cover several entries, for instance a texture and a material of the same name,
    // so the whole range is tried and the type decides. With several matches the earliest in the
    // range wins.
    const ResourceManager::range found = resources->FindResourceByPath(key);
    for (ResourceManager::iterator it = found.first; it != found.second; ++it)
    {
        const int32_t id = it->second.GetInstanceID();
        ::Object* object = PPtrResolve(id);
        // An entry whose object cannot be resolved is skipped and does not end the search.
        if (object == nullptr)
            continue;
        // Done before the type is checked, so dependencies are requested even for an entry that is
        // then passed over.
        resources->PreloadDependencies(id);
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        // Subclasses of the wanted type count as well; asking for a base type returns the first
        // entry derived from it.
        if (wrapper != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), wanted))
            return wrapper;
        // Reached when the object itself does not fit. Asking for a component type on a path that
        // holds a game object yields the component, not the game object.
        if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
        {
            if (ScriptingObjectPtr component = GetComponentOfType(*gameObject, type))
                return component;
        }
    }
    return nullptr;
}

// Looks a built-in asset up by native class and name, then checks the managed class of the result.
// Bad arguments raise, while an unknown type or name gives null.
ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    if (type == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    const std::string name = AssetUtf8(path);
    if (name.empty())
        ScriptApi::RaiseArgumentException("Invalid path");
    ScriptingClassPtr wanted = ScriptApi::ClassFromSystemType(type);
    ScriptingManager* manager = GetScriptingManager();
    // The table is keyed by native class id, so the managed type is translated first. -1 stands
    // for no scripting manager, and any negative id ends the search.
    const int classId = manager ? manager->NativeClassIDFor(wanted) : -1;
    if (classId < 0)
        return nullptr;
    ::Object* object = GetBuiltinResourceTable().GetResource(classId, name);
    ScriptingObjectPtr wrapper = object ? GetScriptingWrapper(object) : nullptr;
    // Script records share one engine class, so the managed class decides.
    if (wrapper == nullptr || !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), wanted))
        return nullptr;
    return wrapper;
}

// Unloads one asset at once. A null asset, or a managed object without a native one behind it, is
// ignored.
void Resources_UnloadAsset(ScriptingObjectPtr asset)
{
    ::Object* object = ScriptApi::ObjectFromManaged<::Object>(asset);
    if (object == nullptr)
        return;
    // Freeing a live scene object would leave its hierarchy and managers dangling.
    if (IsDerivedFrom(object->GetClassID(), GameObject::kClassId) || IsDerivedFrom(object->GetClassID(), Component::kClassId))
    {
        // The refusal is logged against the object's id and not raised, so the calling script
        // continues and the object stays loaded.
        ErrorStringObject("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                          "Components or AssetBundles",
                          object->GetInstanceID());
        return;
    }
    // The raw pointer must not be used after this call, since the object behind the id is deleted.
    UnloadAndDeleteObjectById(object->GetInstanceID());
}

// Runs as an operation that script can wait on, unlike UnloadAsset, which has finished by the time
// it returns.
ScriptingObjectPtr Resources_UnloadUnusedAssets() { return WrapAsyncOperation(ResourcesImpl::UnloadUnusedAssets()); }

// --- ScriptableObject ---

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self) { CreateScriptableObjectForManaged(self); }
ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    // The converted name is a temporary that lives only until this call ends, so the callee must
    // not keep the pointer.
    return CreateScriptableObjectByName(AssetUtf8(className).c_str());
}
ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type) { return CreateScriptableObjectFromType(type); }

// --- LayerMask ---

ScriptingStringPtr LayerMask_LayerToName(int32_t layer) { return NewAssetString(LayerIndexToName(static_cast<uint32_t>(layer))); }
int32_t LayerMask_NameToLayer(ScriptingStringPtr name) { return LookupLayerIndex(AssetUtf8(name)); }

// --- Profiler ---

uint32_t Profiler_get_usedHeapSize() { return 0; }
// The managed side takes 32 bits, so this and the two calls below keep just the low 32 bits of a
// larger byte count.
uint32_t Profiler_GetTotalAllocatedMemory() { return static_cast<uint32_t>(MemoryManager::GetInstance().GetTotalUsedBytes()); }
uint32_t Profiler_GetTotalReservedMemory() { return static_cast<uint32_t>(MemoryManager::GetInstance().GetTotalReservedBytes()); }
uint32_t Profiler_GetTotalUnusedReservedMemory()
{
    return static_cast<uint32_t>(MemoryManager::GetInstance().GetTotalUnusedReservedBytes());
}

// --- SystemInfo ---

const DeviceCapabilities& Caps() { return GetDeviceCapabilities(); }
// The device renders to textures and scripts have not switched render textures off.
bool RenderTexturesUsable() { return Caps().hasRenderToTexture && ::RenderTexture::IsEnabled(); }

ScriptingStringPtr SystemInfo_get_operatingSystem() { return NewAssetString(SystemInfoImpl::get_operatingSystem()); }
ScriptingStringPtr SystemInfo_get_processorType() { return NewAssetString(SystemInfoImpl::get_processorType()); }
int32_t SystemInfo_get_processorCount() { return GetProcessorCount(); }
int32_t SystemInfo_get_systemMemorySize() { return GetPhysicalMemoryMB(); }
// Two records feed the SystemInfo answers: Caps() describes the graphics device, and
// GetSystemInfoCaps() is the table kept at the end of this unit. Check which one a call reads
// before changing a value.
int32_t SystemInfo_get_graphicsMemorySize() { return static_cast<int32_t>(GetSystemInfoCaps().videoMemoryMB); }
ScriptingStringPtr SystemInfo_get_graphicsDeviceName() { return NewAssetString(Caps().rendererText); }
ScriptingStringPtr SystemInfo_get_graphicsDeviceVendor() { return NewAssetString(Caps().vendorText); }
int32_t SystemInfo_get_graphicsDeviceID() { return GetSystemInfoCaps().deviceID; }
int32_t SystemInfo_get_graphicsDeviceVendorID() { return GetSystemInfoCaps().vendorID; }
ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion() { return NewAssetString(Caps().versionText); }
int32_t SystemInfo_get_graphicsShaderLevel() { return Caps().shaderLevel; }
// A fixed answer with no measurement behind it; being negative, it cannot be mistaken for a real
// rate.
int32_t SystemInfo_get_graphicsPixelFillrate() { return -1; }

// Shadows need every listed ability at once: render textures in use, shader level 20 or higher,
// format 1 (depth), cube map rendering and image effects. A device at level 30 without cube map
// rendering therefore answers false.
bool SystemInfo_get_supportsShadows()
{
    const DeviceCapabilities& caps = Caps();
    const SystemInfoCaps& extra = GetSystemInfoCaps();
    const bool deviceShadows = caps.shaderLevel >= 20 && caps.hasRenderToTexture && extra.renderTextureFormats[1] &&
                               caps.hasRenderToCubemap && extra.imageEffectLevel > 0;
    // RenderTexturesUsable also brings in the script switch, so turning render textures off turns
    // shadows off even on a capable device.
    return RenderTexturesUsable() && extra.renderTextureFormats[1] && deviceShadows;
}
bool SystemInfo_get_supportsRenderTextures() { return RenderTexturesUsable(); }
// Like the other render texture queries, this goes through RenderTexturesUsable, so one switch
// changes all of their answers together.
bool SystemInfo_get_supportsRenderToCubemap() { return RenderTexturesUsable() && Caps().hasRenderToCubemap; }
bool SystemInfo_get_supportsImageEffects() { return RenderTexturesUsable() && GetSystemInfoCaps().imageEffectLevel > 0; }
bool SystemInfo_get_supports3DTextures() { return GetSystemInfoCaps().has3DTextures; }
bool SystemInfo_get_supportsComputeShaders() { return GetSystemInfoCaps().hasComputeShaders; }
bool SystemInfo_get_supportsInstancing() { return GetSystemInfoCaps().hasInstancing; }
bool SystemInfo_get_supportsSparseTextures() { return GetSystemInfoCaps().hasSparseTextures; }
// Reports 0, not the table's count, while render textures are unusable: a device with one target
// answers 1 normally and 0 once scripts switch them off.
int32_t SystemInfo_get_supportedRenderTargetCount() { return RenderTexturesUsable() ? GetSystemInfoCaps().renderTargetCount : 0; }
bool SystemInfo_get_supportsStencil() { return Caps().hasStencil; }
bool SystemInfo_get_supportsVertexPrograms() { return true; }

// Raises for a number outside 0 to 20 and otherwise answers from the table. The range is checked
// first, so a bad number raises even while render textures are unusable.
bool SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and is
    // refused, while 20 still passes.
    if (static_cast<uint32_t>(format) > 20u)
        ScriptApi::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // Depends on the check above to keep the index in range, so the table needs at least 21
    // entries. Raise the limit and the table together.
    return RenderTexturesUsable() && GetSystemInfoCaps().renderTextureFormats[format];
}

int32_t SystemInfo_get_npotSupport() { return GetSystemInfoCaps().npotSupport; }
ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier() { return NewAssetString(SystemInfoImpl::get_deviceUniqueIdentifier()); }
ScriptingStringPtr SystemInfo_get_deviceName() { return NewAssetString(SystemInfoImpl::get_deviceName()); }
ScriptingStringPtr SystemInfo_get_deviceModel() { return NewAssetString(SystemInfoImpl::get_deviceModel()); }
// Fixed answer, as for the location service; the gyroscope and vibration queries do ask the
// platform.
bool SystemInfo_get_supportsAccelerometer() { return true; }
bool SystemInfo_get_supportsGyroscope() { return IsGyroAvailable(); }
bool SystemInfo_get_supportsLocationService() { return true; }
bool SystemInfo_get_supportsVibration() { return SystemInfoImpl::get_supportsVibration(); }
// 1: a handheld device.
int32_t SystemInfo_get_deviceType() { return 1; }
int32_t SystemInfo_get_maxTextureSize() { return Caps().maxTextureSize; }

// Same scheme as in the application bindings: "Resources::Load" registers as
// "MovraEngine.Resources::Load". The part after the prefix must match the managed class and method
// exactly, because the lookup is by text.
#define BODY(name, function) AddBody("MovraEngine." name, tressel::InternalCallOf<&function>())
// Runs once during static initialisation and does nothing but register. The device and the
// managers are first consulted when script makes a call, so the order in which units are
// initialised does not affect the answers.
const bool s_AssetBodiesRegistered = [] {
    BODY("Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll);
    BODY("Resources::Load", Resources_Load);
    BODY("Resources::GetBuiltinResource", Resources_GetBuiltinResource);
    BODY("Resources::UnloadAsset", Resources_UnloadAsset);
    BODY("Resources::UnloadUnusedAssets", Resources_UnloadUnusedAssets);
    BODY("ScriptableObject::Internal_CreateScriptableObject", ScriptableObject_Internal_CreateScriptableObject);
    BODY("ScriptableObject::CreateInstance", ScriptableObject_CreateInstance);
    BODY("ScriptableObject::CreateInstanceFromType", ScriptableObject_CreateInstanceFromType);
    BODY("LayerMask::LayerToName", LayerMask_LayerToName);
    BODY("LayerMask::NameToLayer", LayerMask_NameToLayer);
    BODY("Profiler::get_usedHeapSize", Profiler_get_usedHeapSize);
    BODY("Profiler::GetTotalAllocatedMemory", Profiler_GetTotalAllocatedMemory);
    BODY("Profiler::GetTotalReservedMemory", Profiler_GetTotalReservedMemory);
    BODY("Profiler::GetTotalUnusedReservedMemory", Profiler_GetTotalUnusedReservedMemory);
    BODY("SystemInfo::get_operatingSystem", SystemInfo_get_operatingSystem);
    BODY("SystemInfo::get_processorType", SystemInfo_get_processorType);
    BODY("SystemInfo::get_processorCount", SystemInfo_get_processorCount);
    BODY("SystemInfo::get_systemMemorySize", SystemInfo_get_systemMemorySize);
    BODY("SystemInfo::get_graphicsMemorySize", SystemInfo_get_graphicsMemorySize);
    BODY("SystemInfo::get_graphicsDeviceName", SystemInfo_get_graphicsDeviceName);
    BODY("SystemInfo::get_graphicsDeviceVendor", SystemInfo_get_graphicsDeviceVendor);
    BODY("SystemInfo::get_graphicsDeviceID", SystemInfo_get_graphicsDeviceID);
    BODY("SystemInfo::get_graphicsDeviceVendorID", SystemInfo_get_graphicsDeviceVendorID);
    BODY("SystemInfo::get_graphicsDeviceVersion", SystemInfo_get_graphicsDeviceVersion);
    BODY("SystemInfo::get_graphicsShaderLevel", SystemInfo_get_graphicsShaderLevel);
    BODY("SystemInfo::get_graphicsPixelFillrate", SystemInfo_get_graphicsPixelFillrate);
    BODY("SystemInfo::get_supportsShadows", SystemInfo_get_supportsShadows);
    BODY("SystemInfo::get_supportsRenderTextures", SystemInfo_get_supportsRenderTextures);
    BODY("SystemInfo::get_supportsRenderToCubemap", SystemInfo_get_supportsRenderToCubemap);
    BODY("SystemInfo::get_supportsImageEffects", SystemInfo_get_supportsImageEffects);
    BODY("SystemInfo::get_supports3DTextures", SystemInfo_get_supports3DTextures);
    BODY("SystemInfo::get_supportsComputeShaders", SystemInfo_get_supportsComputeShaders);
    BODY("SystemInfo::get_supportsInstancing", SystemInfo_get_supportsInstancing);
    BODY("SystemInfo::get_supportsSparseTextures", SystemInfo_get_supportsSparseTextures);
    BODY("SystemInfo::get_supportedRenderTargetCount", SystemInfo_get_supportedRenderTargetCount);
    BODY("SystemInfo::get_supportsStencil", SystemInfo_get_supportsStencil);
    BODY("SystemInfo::get_supportsVertexPrograms", SystemInfo_get_supportsVertexPrograms);
    BODY("SystemInfo::SupportsRenderTextureFormat", SystemInfo_SupportsRenderTextureFormat);
    BODY("SystemInfo::get_npotSupport", SystemInfo_get_npotSupport);
    BODY("SystemInfo::get_deviceUniqueIdentifier", SystemInfo_get_deviceUniqueIdentifier);
    BODY("SystemInfo::get_deviceName", SystemInfo_get_deviceName);
    BODY("SystemInfo::get_deviceModel", SystemInfo_get_deviceModel);
    BODY("SystemInfo::get_supportsAccelerometer", SystemInfo_get_supportsAccelerometer);
    BODY("SystemInfo::get_supportsGyroscope", SystemInfo_get_supportsGyroscope);
    BODY("SystemInfo::get_supportsLocationService", SystemInfo_get_supportsLocationService);
    BODY("SystemInfo::get_supportsVibration", SystemInfo_get_supportsVibration);
    BODY("SystemInfo::get_deviceType", SystemInfo_get_deviceType);
    BODY("SystemInfo::get_maxTextureSize", SystemInfo_get_maxTextureSize);
    return true;
}();
#undef BODY
} // namespace

// Hands out one shared record, built on the first call. The reference is writable, so a change
// made by any caller shows up in every later SystemInfo query that reads this table.
SystemInfoCaps& GetSystemInfoCaps()
{
    // OpenGL ES 2.0 on the device: one render target, ARGB32 and depth render textures,
    // full non-power-of-two support, image effects; no 3D, compute, instanced or sparse.
    static SystemInfoCaps s_Caps = [] {
        SystemInfoCaps caps;
        // The index is the format number script passes to SupportsRenderTextureFormat: 0 is ARGB32
        // and 1 is depth. Entry 1 is also what the shadow query tests, so clearing it switches
        // shadows off too.
        caps.renderTextureFormats[0] = true;
        caps.renderTextureFormats[1] = true;
        return caps;
    }();
    return s_Caps;
}

// Does no work itself. Referring to it from elsewhere pulls this unit out of a static library,
// without which the registrations above would not run.
void LinkAssetBindings() {}
} // namespace EngineBindings
