/*
 * Holds the label numbers that other code refers to by variable, and the table that turns a label
 * number into its display name. The variables get their values at run time, so the set-up function
 * has to run before one of them is used to route memory.
 */
#include "Runtime/Memory/MemoryLabel.h"

MemoryLabel MEMORY_LABEL_NEW_DELETE;
MemoryLabel MEMORY_LABEL_GAMEOBJECT;
MemoryLabel MEMORY_LABEL_STRING;
MemoryLabel MEMORY_LABEL_FALLBACK;
MemoryLabel MEMORY_LABEL_TYPETREE;
MemoryLabel MEMORY_LABEL_TEMP_THREAD;

namespace
{
// The position in the table is the label number, so the order is fixed: entry 0 is "Default",
// entry 40 "BaseObject", entry 86 "WinRTTLS".
const char* const kMemoryLabelNames[kMemoryLabelCount] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager", "DynamicGeometry",
    "VertexData", "ImmediateGeometry", "Geometry", "BatchedGeometry", "Particles", "Texture", "Shader",
    "TextureCache", "GfxDevice", "GfxThread", "Animation", "Audio", "AudioData", "AudioProcessing", "AudioKit",
    "AudioKitStream", "AudioKitSample", "AudioKitExtraDSP", "Font", "Physics", "Serialization", "Input", "IO",
    "IO2", "ThreadStack", "TextAsset", "GarbageCollector", "GLib", "GLibImage", "Managed", "ManagedCode",
    "ScriptingNativeRuntime", "BaseObject", "Resource", "Renderer", "Transform", "File", "TempOverflow",
    "Network", "WebCam", "Profiler", "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning", "Terrain",
    "Shadow", "STL", "String", "StaticString", "DynamicArray", "UTF16String", "Utility", "Curl", "PoolAlloc",
    "Navigation", "AssetServerCache", "TypeTree", "ScriptManager", "Proctex", "Sprites", "ClusterRenderer",
    "EditorGui", "EditorUtility", "VersionControl", "UndoBuffer", "Undo", "AssetDatabase", "PreviewImage",
    "AssetImporter", "FBXImporter", "TempAlloc", "PS3VideoMemory", "PS3RingBuffers", "PS3RSXBuffers",
    "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData", "WinRTTLS",
};
}

// Until this has run the six variables are zero-initialised and all read as label 0, "Default".
void InitMemoryLabelConstants()
{
    MEMORY_LABEL_NEW_DELETE = 2;
    MEMORY_LABEL_GAMEOBJECT = 40;
    MEMORY_LABEL_STRING = 56;
    MEMORY_LABEL_FALLBACK = 57;
    MEMORY_LABEL_TYPETREE = 65;
    MEMORY_LABEL_TEMP_THREAD = 79;
}

const char* GetMemoryLabelName(MemoryLabel label)
{
    // Negative labels and 87 itself fail this test too and are shown as "Custom".
    if (label >= 0 && label < kMemoryLabelCount)
        return kMemoryLabelNames[label];
    return "Custom";
}
