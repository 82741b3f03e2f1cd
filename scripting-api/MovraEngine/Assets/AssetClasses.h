#pragma once
// Managed classes of asset bundles, resources, layer masks, system and device
// information, memory totals, the extra yield instruction, the parameter-default and
// marker attributes, and the attribute classes of the asset area. Members forward to
// their internal calls, resolved once by full name.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
struct AssetBundle;

struct AssetBundleCreateRequest : AsyncOperation
{
    void Construct() {}
    AssetBundle* get_assetBundle();
    void DisableCompatibilityChecks();
};

struct AssetBundleRequest : AsyncOperation
{
    AssetBundle* m_AssetBundle;
    tressel::String* m_Path;
    tressel::TypeObject* m_Type;

    void Construct() {}
    // Loads at once from the request's bundle; a request without one raises
    // NullReferenceException.
    MovraEngine::Object* get_asset();
};

struct AssetBundle : MovraEngine::Object
{
    static AssetBundleCreateRequest* CreateFromMemory(tressel::ArrayOf<uint8_t>* binary);
    static AssetBundle* CreateFromMemoryImmediate(tressel::ArrayOf<uint8_t>* binary);
    // Always from offset 0 of the file.
    static AssetBundle* Internal_CreateFromFile(tressel::String* path);
    bool Contains(tressel::String* name);
    // The one-argument load asks for any engine object.
    MovraEngine::Object* Load(tressel::String* name);
    MovraEngine::Object* Load(tressel::String* name, tressel::TypeObject* type);
    AssetBundleRequest* LoadAsync(tressel::String* name, tressel::TypeObject* type);
    void Unload(bool unloadAllLoadedObjects);
};

struct ResourceRequest : AsyncOperation
{
    tressel::String* m_Path;
    tressel::TypeObject* m_Type;

    void Construct() {}
    MovraEngine::Object* get_asset();
};

struct Resources : tressel::Object
{
    static MovraEngine::Object* Load(tressel::String* path);
    static MovraEngine::Object* Load(tressel::String* path, tressel::TypeObject* systemTypeInstance);
    static tressel::ArrayOf<MovraEngine::Object*>* FindObjectsOfTypeAll(tressel::TypeObject* type);
    static MovraEngine::Object* GetBuiltinResource(tressel::TypeObject* type, tressel::String* path);
    static void UnloadAsset(MovraEngine::Object* assetToUnload);
    static AsyncOperation* UnloadUnusedAssets();
};

struct LayerMask
{
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask FromInt(int32_t value) { return LayerMask{value}; }
    static tressel::String* LayerToName(int32_t layer);
    static int32_t NameToLayer(tressel::String* layerName);
    // Bit (layer & 31) of every name that is a layer; a null array raises.
    static int32_t GetMask(tressel::ArrayOf<tressel::String*>* layerNames);
};

struct SystemInfo : tressel::Object
{
    static tressel::String* get_operatingSystem();
    static tressel::String* get_processorType();
    static int32_t get_processorCount();
    static int32_t get_systemMemorySize();
    static int32_t get_graphicsMemorySize();
    static tressel::String* get_graphicsDeviceName();
    static tressel::String* get_graphicsDeviceVendor();
    static int32_t get_graphicsDeviceID();
    static int32_t get_graphicsDeviceVendorID();
    static tressel::String* get_graphicsDeviceVersion();
    static int32_t get_graphicsShaderLevel();
    static int32_t get_graphicsPixelFillrate();
    static bool get_supportsShadows();
    static bool get_supportsRenderTextures();
    static bool get_supportsRenderToCubemap();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    static bool get_supportsInstancing();
    static bool get_supportsSparseTextures();
    static int32_t get_supportedRenderTargetCount();
    static bool get_supportsStencil();
    static bool get_supportsVertexPrograms();
    static int32_t get_npotSupport();
    static tressel::String* get_deviceUniqueIdentifier();
    static tressel::String* get_deviceName();
    static tressel::String* get_deviceModel();
    static bool get_supportsAccelerometer();
    static bool get_supportsGyroscope();
    static bool get_supportsLocationService();
    static bool get_supportsVibration();
    static int32_t get_deviceType();
    static int32_t get_maxTextureSize();
    static bool SupportsRenderTextureFormat(int32_t format);
};

struct Profiler : tressel::Object
{
    static uint32_t get_usedHeapSize();
    static uint32_t GetTotalAllocatedMemory();
    static uint32_t GetTotalUnusedReservedMemory();
    static uint32_t GetTotalReservedMemory();
};

// A yield instruction with no behaviour of its own.
struct FrameWaitInstruction : YieldInstruction
{
};

// The iOS device members.
struct iPhone : tressel::Object
{
    static int32_t get_generation();
    static void SetNoBackupFlag(tressel::String* path);
    static void ResetNoBackupFlag(tressel::String* path);
    static tressel::String* get_vendorIdentifier();
    static tressel::String* get_advertisingIdentifier();
    static bool get_advertisingTrackingEnabled();
};

// The source text of a parameter's default, attached to the managed interface's members.
struct ParameterDefaultAttribute : tressel::Attribute
{
    tressel::Object* m_Value;

    void Construct(tressel::String* text) { m_Value = text; }
    tressel::Object* get_Value() { return m_Value; }
    bool Equals(tressel::Object* other);
    int32_t GetHashCode();
};

struct PlainMarkerAttribute : tressel::Attribute
{
    void Construct() {}
};

// The asset area's attribute classes: they only store their arguments.
struct NotKeyableAttribute : tressel::Attribute
{
    void Construct() {}
};
struct PreferBinarySerializationAttribute : tressel::Attribute
{
    void Construct() {}
};
struct NativeImplementationAttribute : tressel::Attribute
{
    void Construct() {}
};
struct NativeClassAttribute : tressel::Attribute
{
    tressel::String* m_Name;
    void Construct(tressel::String* name) { m_Name = name; }
};
struct ComponentMenuPathAttribute : tressel::Attribute
{
    tressel::String* m_Path;
    int32_t m_Order;
    void Construct(tressel::String* path)
    {
        m_Path = path;
        m_Order = 0;
    }
    void ConstructWithOrder(tressel::String* path, int32_t order)
    {
        m_Path = path;
        m_Order = order;
    }
};
struct ContextMenuEntryAttribute : tressel::Attribute
{
    tressel::String* m_MenuItem;
    int32_t m_Order;
    void Construct(tressel::String* menuItem)
    {
        m_MenuItem = menuItem;
        m_Order = 0;
    }
    void ConstructWithOrder(tressel::String* menuItem, int32_t order)
    {
        m_MenuItem = menuItem;
        m_Order = order;
    }
};

void RegisterMovraEngineAssets();
} // namespace MovraEngine
