/*
 * Draws meshes, clears the render target and sends property-driven states at once through the
 * current graphics device. The mesh calls funnel into DrawMeshWithMatrix, which swaps the device's
 * matrices around DrawMeshSubset; that picks a vertex buffer by the channels the shader reads and
 * leaves the index range to DrawVBOSubMesh. A clear goes to the device when it can handle the
 * viewport, and otherwise becomes a quad drawn with a replaceable shader-pass function. The
 * property functions resolve names to numbers straight away, unless the device is recording, in
 * which case the unresolved references are handed over.
 */
#include "Runtime/Camera/ImmediateDrawing.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Pass n of "Internal-Clear.shader" clears what the flags n name.
bool ApplyClearShaderPass(int pass)
{
    Shader* shader = Shader::GetClearShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int active = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (runtime == nullptr || active < 0 || static_cast<size_t>(active) >= runtime->subShaders.size())
        return false;
    Prismel::SubShader& sub = *runtime->subShaders[static_cast<size_t>(active)];
    // The pass index is the flag combination itself, so all eight values of three bits need a
    // pass: color with stencil is 1 | 4 = 5, pass 5.
    if (sub.passCount != 8 || pass < 0 || pass >= 8)
        return false;
    return Prismel::Pass::ApplyPass(*sub.passes[static_cast<size_t>(pass)], 0, runtime->defaultSheet, shader) !=
           nullptr;
}

// Starts at the built-in function, and the setter swaps null for it, so the pointer does not
// become null.
ClearShaderPassFunction g_ClearShaderPass = &ApplyClearShaderPass;

// Returns a mask with bit s set when source channel s feeds at least one vertex target, joined
// with the channels' own source map. Targets reading sources 0 and 3 give 1 | 8 = 9.
uint32_t WantedChannels(const ShaderChannelBindings& channels)
{
#if defined(__SSE2__)
    // Runs at every draw: each source channel is looked for in all targets at once. The
    // padding reads as unbound (255), past every channel like the table's own unbound entries.
    static_assert(kVertexCompTargetCount <= 32, "the targets fit two 16-byte rows");
    // The aligned load below needs a 16-byte boundary, and two rows are always read, so the table
    // is filled to 32 bytes even when there are fewer targets.
    alignas(16) uint8_t table[32];
    std::memset(table, 255, sizeof(table));
    std::memcpy(table, channels.channels, kVertexCompTargetCount);
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(table + 16));
    uint32_t mask = 0;
    for (int source = 0; source < kShaderChannelCount; ++source)
    {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(source));
        // Which target matched does not matter, only that one did, so both rows are merged before
        // the compare result is reduced to bits.
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, wanted), _mm_cmpeq_epi8(high, wanted)));
        if (hits != 0)
            mask |= 1u << source;
    }
    return mask | channels.sourceMap;
#else
    uint32_t mask = 0;
    for (int target = 0; target < kVertexCompTargetCount; ++target)
    {
        const int source = channels.GetSourceForTarget(target);
        // The range test drops targets without a real source channel and keeps the shift inside
        // the mask.
        if (source >= 0 && source < kShaderChannelCount)
            mask |= 1u << source;
    }
    return mask | channels.sourceMap;
#endif
}

// A named value is looked up as every pass reads its properties: the sheet, the global sheet,
// the device's built-ins, else the shared default.
float ResolveFloat(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet)
{
    // A name of -1 marks a literal value; without a sheet a named reference also falls back to the
    // value stored in it.
    if (ref.nameID == -1 || sheet == nullptr)
        return ref.value[0];
    Prismel::PropertySource source;
    // The result is dereferenced without a test, which relies on the lookup ending at the shared
    // default when no sheet has the name.
    return *sheet->FindFloat(ref.nameID, source);
}

// Same choice as ResolveFloat, but the four floats are copied out, so the caller does not depend
// on the sheet's storage afterwards.
void ResolveVector(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float out[4])
{
    const float* values = ref.value;
    Prismel::PropertySource source;
    if (ref.nameID != -1 && sheet != nullptr)
        values = sheet->FindVector(ref.nameID, source);
    std::copy(values, values + 4, out);
}
} // namespace

void SetClearShaderPassFunction(ClearShaderPassFunction function)
{
    g_ClearShaderPass = function != nullptr ? function : &ApplyClearShaderPass;
}

ClearShaderPassFunction GetClearShaderPassFunction()
{
    return g_ClearShaderPass;
}

void DrawVBOSubMesh(VBO& vbo, Mesh& mesh, const ShaderChannelBindings& channels, int subMesh)
{
    const int count = mesh.GetSubMeshCount();
    // Must come before the clamp: with no sub-meshes the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (count == 0)
        return;
    // An index outside the mesh draws the nearest sub-mesh: 7 on a mesh with three becomes 2, and
    // -1 becomes 0.
    subMesh = std::clamp(subMesh, 0, count - 1);
    const SubMesh& sm = mesh.GetSubMesh(subMesh);
    vbo.DrawVBO(channels, sm.firstByte, sm.indexCount, sm.topology, sm.firstVertex, sm.vertexCount);
}

void DrawMeshSubset(const ShaderChannelBindings& channels, Mesh& mesh, int subMesh)
{
    // The buffer is requested for exactly the channels the bindings read; when the mesh gives
    // none, nothing is drawn.
    if (VBO* vbo = mesh.GetMeshBuffer(WantedChannels(channels)))
        DrawVBOSubMesh(*vbo, mesh, channels, subMesh);
}

void DrawMeshWithMatrix(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                        uint32_t transformType)
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    // Both matrices are saved before either is changed, since the view may be replaced by the
    // camera's and SetupObjectMatrix sets up the object's.
    Matrix4x4f view, world;
    device->GetViewMatrix(view);
    device->GetWorldMatrix(world);
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    SetupObjectMatrix(matrix, transformType);
    // Only -1 means the whole mesh here; other out-of-range values reach the clamp in
    // DrawVBOSubMesh.
    if (subMesh == -1)
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(channels, mesh, i);
    else
        DrawMeshSubset(channels, mesh, subMesh);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}

void DrawMeshAtPositionRotation(const ShaderChannelBindings& channels, Mesh& mesh, const Vector3f& position,
                                const Quaternionf& rotation, int subMesh)
{
    Matrix4x4f matrix;
    // The matrix holds a rotation and a translation but no scale, and goes on with transform type
    // 0, where DrawMeshNowWithMatrix passes 1 for a matrix of the caller's.
    matrix.SetTR(position, rotation);
    DrawMeshWithMatrix(channels, mesh, matrix, subMesh, 0);
}

void DrawMeshNowWithMatrix(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshWithMatrix(channels, mesh, matrix, subMesh, 1);
}

void ClearRenderTarget(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    int viewport[4] = {};
    device->GetViewport(viewport);
    // The viewport is whole only if it starts at the origin and has the target's exact size. On a
    // 1280x720 target, (0, 0, 640, 720) is partial, so a device without partial clears takes the
    // quad.
    const bool whole = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == device->GetCurrentTargetWidth() &&
                       viewport[3] == device->GetCurrentTargetHeight();
    if (GetDeviceCapabilities().partialViewportClear || whole)
        device->Clear(clearFlags, color, depth, stencil);
    else
        ClearWithShader(clearFlags, color);
}

void ClearWithShader(uint32_t clearFlags, const float color[4])
{
    GfxDevice* device = CurrentGfxDevice();
    // The mask keeps the pass index within 0 to 7. The pass is applied before any device state is
    // touched, so a failed pass can return with nothing to restore.
    if (device == nullptr || g_ClearShaderPass == nullptr || !g_ClearShaderPass(static_cast<int>(clearFlags & 7)))
        return;
    // In wireframe mode only the quad's edges would be drawn, so the mode is turned off and put
    // back after the draw.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    // Restores the matrices when the function ends, undoing the projection loaded on the next
    // line.
    GfxMatrixStateSaver saved(*device);
    LoadFullScreenOrtho(*device);
    device->ImmediateBegin(kPrimitiveQuads);
    // Immediate mode gives the current color to the vertices that follow, so one call before the
    // four corners colors the whole quad.
    device->ImmediateColor(color[0], color[1], color[2], color[3]);
    device->ImmediateVertex(0.0f, 0.0f, -100.0f);
    device->ImmediateVertex(0.0f, 1.0f, -100.0f);
    device->ImmediateVertex(1.0f, 1.0f, -100.0f);
    device->ImmediateVertex(1.0f, 0.0f, -100.0f);
    device->ImmediateEnd();
    device->SetWireframe(wireframe);
}

void SetBlendStateFromProperties(const DeviceBlendState* state, const ShaderPropertyRef& alphaRef,
                                 const Prismel::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // While recording, the reference and sheet are passed on unresolved; otherwise the alpha value
    // is looked up now.
    if (device.IsRecording())
        device.RecordSetBlendState(state, alphaRef, sheet);
    else
        device.SetBlendState(state, ResolveFloat(alphaRef, sheet));
}

void SetMaterialFromProperties(const ShaderPropertyRef& ambient, const ShaderPropertyRef& diffuse,
                               const ShaderPropertyRef& specular, const ShaderPropertyRef& emissive,
                               const ShaderPropertyRef& shininess, const Prismel::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetMaterial(ambient, diffuse, specular, emissive, shininess, sheet);
        return;
    }
    float a[4], d[4], s[4], e[4];
    ResolveVector(ambient, sheet, a);
    ResolveVector(diffuse, sheet, d);
    ResolveVector(specular, sheet, s);
    ResolveVector(emissive, sheet, e);
    device.SetMaterial(a, d, s, e, ResolveFloat(shininess, sheet));
}

void SetColorFromProperties(const ShaderPropertyRef& color, const Prismel::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetColor(color, sheet);
        return;
    }
    float c[4];
    ResolveVector(color, sheet, c);
    device.SetColor(c);
}

void EnableFogFromProperties(int fogMode, const ShaderPropertyRef& density, const ShaderPropertyRef& start,
                             const ShaderPropertyRef& color, const ShaderPropertyRef& end,
                             const Prismel::PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        // The recording call takes start, end, density, color, an order unlike this function's own
        // parameters. The four share one type, so the compiler would not notice a swap.
        device.RecordEnableFog(fogMode, start, end, density, color, sheet);
        return;
    }
    GfxFogParams fog;
    fog.mode = fogMode;
    float c[4];
    ResolveVector(color, sheet, c);
    fog.color = ColorRGBAf(c[0], c[1], c[2], c[3]);
    fog.density = ResolveFloat(density, sheet);
    fog.start = ResolveFloat(start, sheet);
    fog.end = ResolveFloat(end, sheet);
    device.EnableFog(fog);
}

// GetTop reads the entry at depth minus one, so the depth has to start at 1; at 0 it would index
// before the array.
MatrixStack::MatrixStack() : m_Depth(1)
{
}
