/*
 * Gives graphics devices their shared base: default answers for optional features, built-in shader
 * values, frame statistics and the list of vertex buffers. The buffers form a circular list
 * through their own link fields, with a head node inside the device, and the helpers at the end
 * walk it to rebuild or forget buffer objects. Texture ids, the map from them to native handles,
 * the plugin callback and the reload callbacks are process-wide, so they outlive a single device.
 * View-dependent light values are computed from the view matrix stored at that moment, so that
 * matrix must be set first.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/Logging.h"

namespace
{
// CreateTextureID returns the value after the increment, so the first texture id is 11 and the
// first compute buffer id is 1.
std::atomic<uint32_t> g_TextureIDCounter{10};
std::atomic<uint32_t> g_ComputeBufferIDCounter{0};

typedef DenseHashMap<uint64_t, intptr_t> TextureIdMapType;
TextureIdMapType* g_TextureIdMap = nullptr;

void CreateTextureIdMapIfNeeded()
{
    if (g_TextureIdMap != nullptr)
        return;
    g_TextureIdMap = new TextureIdMapType(0);
    // The two highest 64-bit values mark empty and erased slots, so neither can serve as a texture
    // id. Both are set before the first insert, since the table needs them to tell free slots from
    // used ones.
    g_TextureIdMap->set_empty_key(static_cast<uint64_t>(-1));
    g_TextureIdMap->set_deleted_key(static_cast<uint64_t>(-2));
}

PluginRenderCallback g_PluginCallback = nullptr;
EngineResourceReloaders g_Reloaders;

void ReportNoRecording()
{
    ErrorString("GfxDevice does not support recording");
}
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    std::memset(m_Vectors, 0, sizeof(m_Vectors));
    for (int i = 0; i < BuiltinShaderParams::kMatrixCount; ++i)
        m_Matrices[i].SetZero();
    // Must follow the memset: each of the eight light positions then starts as (1, 0, 0, 0) rather
    // than a zero vector.
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i][0] = 1.0f;
    std::memset(m_InstanceScale, 0, sizeof(m_InstanceScale));
}

GfxDevice::GfxDevice() : m_PendingProperties(new PropertyBlock)
{
    for (int i = 0; i < kShaderKindCount; ++i)
        m_BuiltinParamIndices[i] = &m_NullParamIndices;
    // An empty list is a head linked to itself. This comes before ResetBase, which walks the list
    // and stops on meeting the head again.
    m_VBOListHead.m_ListPrev = &m_VBOListHead;
    m_VBOListHead.m_ListNext = &m_VBOListHead;
    ResetBase();
}

GfxDevice::~GfxDevice()
{
    // The buffers belong to their owners: only detach them.
    VBO* node = m_VBOListHead.m_ListNext;
    while (node != nullptr && node != &m_VBOListHead)
    {
        // The next node is read before the links are cleared, or the walk would lose its way. Null
        // links let a buffer that outlives the device go through UnlinkVBO later without touching
        // the vanished head.
        VBO* next = node->m_ListNext;
        node->m_ListPrev = nullptr;
        node->m_ListNext = nullptr;
        node = next;
    }
    m_VBOListHead.m_ListPrev = nullptr;
    m_VBOListHead.m_ListNext = nullptr;
    FreeStaticBatchIndexBuffer();
    delete m_PendingProperties;
    // Property sheets that outlive the device must stop pointing into its built-in values.
    Prismel::ReleaseBuiltinValueTables(&m_BuiltinParamValues, &m_BuiltinParamValues + 1);
}

// Returns counters, targets, parameter indices and the buffer list to their starting state. The
// built-in shader values and the pending material properties are left as they are.
void GfxDevice::ResetBase()
{
    m_Stats.ResetCounters();
    m_SavedStats.ResetCounters();
    m_InsideFrame = false;
    m_IsRecording = false;
    for (int i = 0; i < kMaxColorTargets; ++i)
        m_ActiveRenderColorSurfaces[i] = RenderSurfaceHandle();
    m_ActiveRenderColorSurfaceCount = 0;
    // Each shader kind points at the shared null table instead of holding a null pointer, so a
    // lookup before a program is bound still has a table to read.
    for (int i = 0; i < kShaderKindCount; ++i)
        m_BuiltinParamIndices[i] = &m_NullParamIndices;
    m_InvertProjection = false;
    m_FramebufferDepthFormat = 0;
    // Buffers still linked are detached: the list starts empty.
    VBO* node = m_VBOListHead.m_ListNext;
    while (node != nullptr && node != &m_VBOListHead)
    {
        VBO* next = node->m_ListNext;
        node->m_ListPrev = nullptr;
        node->m_ListNext = nullptr;
        node = next;
    }
    m_VBOListHead.m_ListPrev = &m_VBOListHead;
    m_VBOListHead.m_ListNext = &m_VBOListHead;
    CreateTextureIdMapIfNeeded();
}

void GfxDevice::SetInvertProjection(bool invert)
{
    // The flip below is a negation, so it may run only on a real change: a second call with the
    // same value would turn the projection back.
    if (invert == m_InvertProjection)
        return;
    m_InvertProjection = invert;
    float* params = m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams);
    params[0] = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, const ShaderPropertyRef&, const Prismel::PropertySheet*)
{
    ReportNoRecording();
}

void GfxDevice::RecordSetMaterial(const ShaderPropertyRef&, const ShaderPropertyRef&, const ShaderPropertyRef&,
                                  const ShaderPropertyRef&, const ShaderPropertyRef&, const Prismel::PropertySheet*)
{
    ReportNoRecording();
}

void GfxDevice::RecordSetColor(const ShaderPropertyRef&, const Prismel::PropertySheet*)
{
    ReportNoRecording();
}

void GfxDevice::RecordEnableFog(int, const ShaderPropertyRef&, const ShaderPropertyRef&, const ShaderPropertyRef&,
                                const ShaderPropertyRef&, const Prismel::PropertySheet*)
{
    ReportNoRecording();
}

// The low two bits of transformType are the transform kind and the next bit a separate flag: 6
// gives kind 2 with the flag set.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetWorldTransformKind(static_cast<int>(transformType & 3), (transformType & 4) != 0);
}

void GfxDevice::SetInverseScaleFactor(float inverseScale)
{
    m_BuiltinParamValues.SetInstanceVectorParam(0.0f, 0.0f, 0.0f, inverseScale);
}

// Replaces the pending block instead of merging into it. The entries and values are copied into
// the device's own vectors.
void GfxDevice::SetMaterialProperties(const PropertyBlock& block)
{
    m_PendingProperties->entries.assign(block.entries.begin(), block.entries.end());
    m_PendingProperties->values.assign(block.values.begin(), block.values.end());
}

const PropertyBlock& GfxDevice::GetPendingMaterialProperties() const
{
    return *m_PendingProperties;
}

GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    // The leading :: picks the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::CreateGpuProgram(source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

// This base form drops the flags and sets the targets as usual.
void GfxDevice::SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                          int mipLevel, int face, uint32_t)
{
    SetRenderTargets(count, colors, depth, mipLevel, face);
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    const int limit = GetDeviceCapabilities().maxRenderTextureSize;
    return width <= limit && height <= limit;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the old value, hence the + 1. The atomic step keeps ids distinct when
    // several threads create textures, until the 32-bit counter wraps.
    return g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    StoreNativeTexture(texture, nativeTexture);
}

uint64_t GfxDevice::ReservedTextureQuery(TextureID, int, int, int, int, int)
{
    return (static_cast<uint64_t>(1) << 32) | 1u;
}

uint32_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    // Keeps only the low 32 bits of the handle, so the result is meaningful for integer texture
    // names, not for 64-bit pointers.
    return static_cast<uint32_t>(QueryNativeTexture(texture));
}

void GfxDevice::IssuePluginEvent(int eventID)
{
    if (g_PluginCallback == nullptr)
        return;
    // The plugin issues its own graphics calls, so the device gets a step before them and one
    // after to recover its state. With no callback set, neither step runs.
    PrepareForPluginEvent();
    g_PluginCallback(eventID);
    RecoverFromPluginEvent();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetCounters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginMeasure(GetMonotonicSeconds());
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndMeasure(GetMonotonicSeconds(), false);
}

void GfxDevice::EndRenderThreadFrameStats()
{
    m_Stats.EndMeasure(GetMonotonicSeconds(), true);
}

// Returns the saved copy, not the live counters, so the next call overwrites what the reference
// shows. RestoreFrameStats copies the same snapshot back into the live statistics.
GfxDeviceStats& GfxDevice::GetFrameStats()
{
    m_Stats.Refresh();
    m_SavedStats.CopyCountersAndTiming(m_Stats);
    return m_SavedStats;
}

void GfxDevice::RestoreFrameStats()
{
    m_Stats.CopyCountersAndTiming(m_SavedStats);
}

void GfxThreadableDevice::SetShadersMainThread(Prismel::SubProgram* const*, const Prismel::PropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::SetTextureCombinersThreadable(TextureCombinersHandle combiners,
                                                        const TextureUnitBinding* bindings,
                                                        const float (*texColors)[4])
{
    // The count is clamped to 0 up to the unit limit, and both arrays must hold at least that many
    // entries. With 3 stages and 8 units, units 0 to 2 are set and coordinate generation is
    // cleared from unit 3 on, so nothing lingers from an earlier, longer setup.
    int count = GetCombinerStageCount(combiners);
    const int limit = GetTextureUnitCount();
    if (count > limit)
        count = limit;
    if (count < 0)
        count = 0;
    for (int unit = 0; unit < count; ++unit)
    {
        ApplyTextureUnitBinding(unit, unit, bindings[unit]);
        SetTextureEnvColor(unit, texColors[unit]);
    }
    ClearTexGenFrom(count);
}

// Writes one light's color, position, spot direction and attenuation in view space. The index must
// stay within the eight light slots, because it is added to the first slot of each group without a
// check.
void SetupVertexLightParams(GfxDevice& device, int index, const VertexLightData& data)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Matrix4x4f& view = values.GetMatrixParam(kShaderMatView);
    values.SetVectorParam(kShaderVecLightColor0 + index, data.color.r, data.color.g, data.color.b, data.color.a);

    const float* p = data.position;
    // For a directional light, position holds a direction. It is rotated without the view's
    // translation and negated to point toward the light, and w = 0 marks it as a direction; other
    // lights get a full transform and w = 1.
    if (data.type == kLightTypeDirectional)
    {
        float d[3];
        for (int r = 0; r < 3; ++r)
            d[r] = -(view.Get(r, 0) * p[0] + view.Get(r, 1) * p[1] + view.Get(r, 2) * p[2]);
        values.SetVectorParam(kShaderVecLightPosition0 + index, d[0], d[1], d[2], 0.0f);
    }
    else
    {
        float q[3];
        for (int r = 0; r < 3; ++r)
            q[r] = view.Get(r, 0) * p[0] + view.Get(r, 1) * p[1] + view.Get(r, 2) * p[2] + view.Get(r, 3);
        values.SetVectorParam(kShaderVecLightPosition0 + index, q[0], q[1], q[2], 1.0f);
    }

    const float rangeSquared = data.range * data.range;
    // The test is on the angle alone, not on the light type.
    if (data.spotAngle > 0.0f)
    {
        const float* s = data.spotDirection;
        float d[3];
        for (int r = 0; r < 3; ++r)
            d[r] = -(view.Get(r, 0) * s[0] + view.Get(r, 1) * s[1] + view.Get(r, 2) * s[2]);
        values.SetVectorParam(kShaderVecSpotDirection0 + index, d[0], d[1], d[2], 0.0f);
        // spotAngle is the full cone in degrees. For 90, cosHalf is cos 45 = 0.707 and cosQuarter
        // is cos 22.5 = 0.924, so the stored scale is 1 / 0.217, about 4.61: (c - 0.707) * 4.61
        // runs from 0 at the cone's edge to 1 halfway in. For a tiny angle both cosines can round
        // to the same number, and the scale then falls back to 1 instead of dividing by zero.
        const float radians = data.spotAngle / 360.0f * 2.0f * 3.1415927f;
        const float cosQuarter = std::cos(radians / 4.0f);
        const float cosHalf = std::cos(radians / 2.0f);
        const float difference = cosQuarter - cosHalf;
        values.SetVectorParam(kShaderVecLightAtten0 + index, cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f,
                              data.quadAtten, rangeSquared);
    }
    else
    {
        values.SetVectorParam(kShaderVecSpotDirection0 + index, 0.0f, 0.0f, 1.0f, 0.0f);
        // -1 is the lowest possible cosine, so no direction falls outside the cone of a light that
        // isn't a spot.
        values.SetVectorParam(kShaderVecLightAtten0 + index, -1.0f, 1.0f, data.quadAtten, rangeSquared);
    }
}

void ConvertProjectionToDevice(Matrix4x4f& matrix, bool usesOpenGLConventions, bool invertY)
{
    // OpenGL already uses the source conventions, so the matrix stays untouched there and invertY
    // has no effect.
    if (usesOpenGLConventions)
        return;
    if (invertY)
    {
        matrix[1] = -matrix[1];
        matrix[5] = -matrix[5];
        matrix[9] = -matrix[9];
        matrix[13] = -matrix[13];
    }
    // Remaps clip depth from -w..w to 0..w by making row 2 half of itself plus half of row 3: z =
    // -w becomes 0 and z = w stays w. Elements are column-major, so row r of column c is at 4 * c
    // + r.
    for (int c = 0; c < 4; ++c)
        matrix[4 * c + 2] = 0.5f * matrix[4 * c + 2] + 0.5f * matrix[4 * c + 3];
}

void UnlinkVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // A buffer in no list has null links, so unlinking it again changes nothing.
    if (vbo->m_ListPrev != nullptr && vbo->m_ListNext != nullptr)
    {
        vbo->m_ListPrev->m_ListNext = vbo->m_ListNext;
        vbo->m_ListNext->m_ListPrev = vbo->m_ListPrev;
    }
    vbo->m_ListPrev = nullptr;
    vbo->m_ListNext = nullptr;
}

void LinkVBO(GfxDevice& device, VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Leaving any earlier list first keeps a buffer from appearing twice and lets it move between
    // devices.
    UnlinkVBO(vbo);
    VBO& head = device.GetVBOListHead();
    vbo->m_ListNext = head.m_ListNext;
    vbo->m_ListPrev = &head;
    // The old first node must be pointed back at the new one before the head's link is
    // overwritten, since that link is the way to reach it.
    head.m_ListNext->m_ListPrev = vbo;
    head.m_ListNext = vbo;
}

namespace
{
template <class Action>
void ForEachVBO(GfxDevice& device, Action action)
{
    VBO& head = device.GetVBOListHead();
    for (VBO* node = head.m_ListNext; node != nullptr && node != &head;)
    {
        // Read before the action runs, so the action may unlink or destroy its own node, though
        // not the following one.
        VBO* next = node->m_ListNext;
        action(*node);
        node = next;
    }
}
}

void ForEachVBORecreate(GfxDevice& device)
{
    // The dynamic buffer is recreated through its own call, ahead of the walk over the linked
    // buffers.
    device.GetDynamicVBO().Recreate();
    ForEachVBO(device, [](VBO& vbo) { vbo.RebuildAfterContextLoss(); });
}

void ForEachVBOReload(GfxDevice& device)
{
    ForEachVBO(device, [](VBO& vbo) { vbo.ForgetBufferObjects(); });
}

EngineResourceReloaders& GetEngineResourceReloaders()
{
    return g_Reloaders;
}

// Flags can be combined, and a callback that isn't set is skipped. Render textures are released
// here, after the texture and shader reloads.
void ReloadEngineResources(int flags)
{
    if ((flags & kReloadTextures) && g_Reloaders.reloadTextures)
        g_Reloaders.reloadTextures();
    if ((flags & kReloadShaders) && g_Reloaders.reloadShaders)
        g_Reloaders.reloadShaders();
    if ((flags & kReloadRenderTextures) && g_Reloaders.releaseRenderTextures)
        g_Reloaders.releaseRenderTextures();
}

void SetPluginRenderCallback(PluginRenderCallback callback)
{
    g_PluginCallback = callback;
}

PluginRenderCallback GetPluginRenderCallback()
{
    return g_PluginCallback;
}

// 0 means the id isn't registered. A lookup doesn't create the map.
intptr_t QueryNativeTexture(TextureID texture)
{
    if (g_TextureIdMap == nullptr)
        return 0;
    TextureIdMapType::const_iterator it = g_TextureIdMap->find(texture);
    return it != g_TextureIdMap->end() ? it->second : 0;
}

void StoreNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    CreateTextureIdMapIfNeeded();
    TextureIdMapType::iterator it = g_TextureIdMap->find(texture);
    if (it != g_TextureIdMap->end())
        it->second = nativeTexture;
    else
        g_TextureIdMap->insert(texture, nativeTexture);
}

// Returns a copy in hash order, so the caller may store or remove textures while going through it.
std::vector<std::pair<TextureID, intptr_t>> ListNativeTextures()
{
    std::vector<std::pair<TextureID, intptr_t>> entries;
    if (g_TextureIdMap == nullptr)
        return entries;
    entries.reserve(g_TextureIdMap->size());
    for (TextureIdMapType::const_iterator it = g_TextureIdMap->begin(); it != g_TextureIdMap->end(); ++it)
        entries.emplace_back(it->first, it->second);
    return entries;
}

bool RemoveNativeTexture(TextureID texture)
{
    if (g_TextureIdMap == nullptr)
        return false;
    return g_TextureIdMap->erase(texture) != 0;
}

size_t GetTextureIdMapBucketCount()
{
    return g_TextureIdMap ? g_TextureIdMap->bucket_count() : 0;
}

// The id is turned into a pointer-sized key for memory tracking and must not be dereferenced. Id 0
// becomes null, which RecordDeviceMemory ignores.
const void* TextureMemoryKey(TextureID texture)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(texture));
}

const void* BufferNameMemoryKey(uint32_t name)
{
    // Setting the top two bits keeps buffer names apart from low texture ids: buffer 5 becomes
    // 0xC0000005 while texture 5 stays 5. It also makes the key for name 0 non-null.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(name | 0xC0000000u));
}

void RecordDeviceMemory(const void* key, size_t bytes, const char* file, int line)
{
    if (key == nullptr)
        return;
    // Dropping the previous record first makes a repeated call for the same key replace its size
    // instead of adding a second entry.
    UnregisterAllocationSite(key);
    RegisterAllocationSite(key, bytes, nullptr, file, line);
}

void ForgetDeviceMemory(const void* key)
{
    UnregisterAllocationSite(key);
}
