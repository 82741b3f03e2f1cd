/*
 * Draws a list of render queue items with the vertex-lit passes of their shaders. A first walk
 * over the list picks each item's sub-shader, builds its light list and emits one sort key per
 * accepted pass. The sorted keys are then walked in order, and neighbours with matching state go
 * into one batch while any difference flushes the batcher and sets the state up again. Queue
 * callbacks run between batches when the render queue rises. The keys refer to items by pointer
 * and index, so the list must not be resized during the call.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/RenderTexture.h"

namespace VertexLitLoopUnit
{
// One record per list item at the same index, including items that end up not being drawn.
struct ObjectRecord
{
    float inverseScale;
    float lodFade;
    // An offset and not a pointer, because the byte buffer may move as later lists are appended.
    size_t lightListOffset;
    int subShaderIndex;
};

struct KeyEntry
{
    ForwardSortKey key;
    // True when the item's sub-shader has more than one accepted pass.
    bool multi;
};

// What consecutive draws must share to go into one batch. The default has a null light list, which
// matches no other state, so the first entry drawn always triggers a full set-up.
struct PassState
{
    int rendererType = -1;
    int transformType = -1;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    int passIndex = -1;
    const uint8_t* lightList = nullptr;
    int lightmapIndex = -1;
    LightmapTilingOffset tiling;
    int propertyHash = 0;
};

int32_t ListCount(const uint8_t* list)
{
    int32_t count = 0;
    std::memcpy(&count, list, sizeof(count));
    return count;
}

const VisibleLight* const* ListLights(const uint8_t* list)
{
    // The pointers begin one pointer size into the list, not straight after the 4-byte count,
    // which keeps them aligned: byte 8 on a 64-bit target.
    return reinterpret_cast<const VisibleLight* const*>(list + sizeof(void*));
}

bool Compatible(const PassState& a, const PassState& b)
{
    if (&a == &b)
        return true;
    if (a.lightList == nullptr || b.lightList == nullptr)
        return false;
    const int32_t count = ListCount(a.lightList);
    if (count != ListCount(b.lightList))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (ListLights(a.lightList)[i] != ListLights(b.lightList)[i])
            return false;
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && a.subShader == b.subShader && a.passIndex == b.passIndex &&
           std::fabs(a.inverseScale - b.inverseScale) <= 0.000001f && std::fabs(a.lodFade - b.lodFade) <= 0.0625f &&
           a.lightmapIndex == b.lightmapIndex && a.tiling.x == b.tiling.x && a.tiling.y == b.tiling.y &&
           a.tiling.z == b.tiling.z && a.tiling.w == b.tiling.w && a.propertyHash == b.propertyHash;
}
} // namespace VertexLitLoopUnit

bool PassAcceptedForVertexLit(uint32_t available, uint32_t required, int lightMode, bool lightmapped, bool rgbm)
{
    // Every option bit the pass requires must be available; one missing bit refuses it, whatever
    // its light mode.
    if ((required & ~available) != 0 || lightMode > 3 || lightMode < 0)
        return false;
    switch (lightMode)
    {
    case Prismel::kPassVertex:
        return !lightmapped;
    case Prismel::kPassVertexLM:
        return lightmapped && !rgbm;
    case Prismel::kPassVertexLMRGBM:
        return lightmapped && rgbm;
    default:
        return true;
    }
}

void VertexLitRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list, bool opaque,
                         const VisibleLightList& lights, bool linear, bool clearTarget)
{
    using namespace VertexLitLoopUnit;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const QualitySettings* quality = GetQualitySettings();
    // Bit 0 stands for soft vegetation and is the only option bit offered here, so a pass
    // requiring any other bit is refused.
    const uint32_t available = quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
    const bool rgbm = DeviceUsesRGBMLightmaps();
    const LightmapSettingsView& lightmaps = GetLightmapSettingsView();
    const CullResults* results = context.results;

    std::vector<ObjectRecord> objects;
    objects.reserve(list.size());
    std::vector<uint8_t> lightLists;
    lightLists.reserve(list.size() * 28);
    std::vector<KeyEntry> keys;
    keys.reserve(list.size());

    for (size_t i = 0; i < list.size(); ++i)
    {
        RenderQueueItem& item = list[i];
        VisibleNode& node = *item.node;
        // An index past the end of the lightmap list counts as not lightmapped, and so does an
        // entry whose lightmap id is 0.
        const bool lightmapped = item.lightmapIndex < lightmaps.lightmaps.size() &&
                                 lightmaps.lightmaps[item.lightmapIndex].lightmap != 0;
        // Added before any of the skips below, so that objects[i] keeps belonging to list[i].
        objects.push_back({node.transformInfo.invScale, node.lodFade, 0, -1});
        Prismel::Shader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        // An explicit sub-shader on the item wins; otherwise the shader's own choice is used, slot
        // 1 for lightmapped objects and slot 0 for the rest.
        const int sub = item.subShaderIndex != -1 ? item.subShaderIndex : runtime->pathSubShaders[lightmapped ? 1 : 0];
        // A negative index means there is no usable sub-shader; the item gets no key and is not
        // drawn.
        if (sub < 0 || sub >= static_cast<int>(runtime->subShaders.size()))
            continue;
        const int32_t* indices = nullptr;
        int count = 0;
        if (results != nullptr && node.lightIndexCount > 0)
        {
            indices = results->objectLightIndices.data() + node.lightIndexStart;
            count = static_cast<int>(node.lightIndexCount);
        }
        // Called even without any lights, with a null pointer and a count of 0, so each item that
        // is drawn has a list to read its count from.
        objects[i].lightListOffset = ForwardLights::BuildVertexLitList(lightLists, indices, count, lights, node);
        objects[i].subShaderIndex = sub;
        const Prismel::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(sub)];
        // The upper 16 bits hold the light mode and the lower 16 the required options: 0x00020001
        // is mode 2 requiring option bit 0.
        auto accepted = [&](const Prismel::Pass& pass) {
            return PassAcceptedForVertexLit(available, pass.lightModeAndOptions & 0xFFFFu,
                                            static_cast<int>(pass.lightModeAndOptions >> 16), lightmapped, rgbm);
        };
        // Counting stops at two, since it only matters whether there is more than one.
        int acceptedCount = 0;
        for (int p = 0; p < subShader.passCount && acceptedCount < 2; ++p)
            if (accepted(*subShader.passes[static_cast<size_t>(p)]))
                ++acceptedCount;
        // Marks the first accepted pass, not pass 0: if passes 1 and 3 are accepted, the key of
        // pass 1 carries true and that of pass 3 false.
        bool first = true;
        for (int p = 0; p < subShader.passCount; ++p)
        {
            if (!accepted(*subShader.passes[static_cast<size_t>(p)]))
                continue;
            keys.push_back({{&item, static_cast<uint32_t>(i), p, first}, acceptedCount > 1});
            first = false;
        }
    }
    std::sort(keys.begin(), keys.end(), [opaque](const KeyEntry& a, const KeyEntry& b) {
        return opaque ? VertexLitOpaqueLess(a.key, b.key) : VertexLitTransparentLess(a.key, b.key);
    });

    device.SetViewMatrix(context.viewMatrix);
    PassState last;
    const RenderTexture* targetTexture = camera.GetTargetTexture();
    // Conversion on write is wanted only in linear rendering, and then for the screen or for a
    // target texture that is itself sRGB. It is set before the clear, so the clear runs under the
    // same setting as the draws.
    device.SetSRGBWrite(linear && (targetTexture == nullptr || targetTexture->GetSRGBReadWrite()));
    if (clearTarget)
        camera.Clear(false);
    QueueCallbackCursor callbacks(context.noQueueCallbacks != 0);
    int currentQueue = context.queueStart;
    BatchRenderer batcher;
    const ShaderChannelBindings* bindings = nullptr;
    RenderSettings* settings = GetRenderSettings();
    static const LightmapTilingOffset kIdentityTiling;

    for (const KeyEntry& entry : keys)
    {
        const RenderQueueItem& item = *entry.key.item;
        const ObjectRecord& object = objects[entry.key.itemIndex];
        VisibleNode& node = *item.node;
        BaseRenderer* renderer = node.renderer;
        // Null for a renderer that is not a Renderer; it then counts as not static batched and
        // gets the identity tiling.
        const Renderer* owner = dynamic_cast<const Renderer*>(renderer);
        if (item.renderQueue > currentQueue)
        {
            // Draws of the lower queue must reach the device before the callbacks that belong
            // after them.
            batcher.Flush();
            currentQueue = item.renderQueue;
            if (results != nullptr)
                callbacks.RunUpTo(item.renderQueue, *results);
        }
        const bool staticBatched = owner != nullptr && owner->IsStaticBatched();
        PassState state;
        state.rendererType = renderer->GetRendererType();
        state.transformType = node.transformInfo.transformType;
        state.inverseScale = object.inverseScale;
        state.lodFade = object.lodFade;
        state.material = item.material;
        state.shader = item.shader;
        state.subShader = object.subShaderIndex;
        state.passIndex = entry.key.passIndex;
        // Taking a pointer is fine from here on, because the buffer stopped growing when the first
        // walk ended.
        state.lightList = lightLists.data() + object.lightListOffset;
        state.lightmapIndex = item.lightmapIndex;
        // Static batched objects all get the identity tiling, so differing tilings do not split
        // their batches.
        state.tiling = staticBatched || owner == nullptr ? kIdentityTiling : owner->GetLightmapTilingOffset();
        bool setUp = false;
        // A non-static object with several passes never joins a batch: two such objects with two
        // passes each cause four set-ups. Static ones may still share a batch when neighbouring
        // entries have the same pass index.
        if ((!staticBatched && entry.multi) || !Compatible(state, last))
        {
            batcher.Flush();
            // Changes only when a batch starts, so later entries are compared with the batch's
            // first one and small differences cannot add up: fades of 0.50, 0.55 and 0.60 break at
            // the third.
            last = state;
            setUp = true;
        }
        // The device's world matrix is the identity here; each object's own matrix goes to the
        // batcher in Add.
        device.SetWorldMatrix(Matrix4x4f());
        if (settings != nullptr)
            settings->SetupAmbient();
        SetObjectScaleAndLODFade(object.lodFade, object.inverseScale);
        if (setUp)
        {
            // Lightmap and lights are set for the new batch before its pass is applied.
            SetupLightmaps(lightmaps, item.lightmapIndex, state.tiling, true);
            SetupFixedFunctionLights(ListCount(state.lightList), ListLights(state.lightList));
            bindings = item.material->SetPassWithSubShader(entry.key.passIndex, item.shader, object.subShaderIndex);
        }
        // Compatible entries reuse the bindings of the last set-up. If that pass gave none, they
        // are skipped along with it.
        if (bindings != nullptr)
        {
            batcher.Add(renderer, item.subsetIndex, bindings, node.transformInfo.worldMatrix,
                        static_cast<uint32_t>(node.transformInfo.transformType));
            const Prismel::Shader* runtime = item.shader->GetRuntimeShader();
            const int mode = static_cast<int>(
                runtime->subShaders[static_cast<size_t>(object.subShaderIndex)]->passes[static_cast<size_t>(entry.key.passIndex)]->lightModeAndOptions >> 16);
            // Counts each entry handed to the batcher, not each batch.
            if (mode >= 0 && mode < 4)
                ++context.stats.vertexLitPasses[mode];
        }
    }
    // The last batch is still pending here and must be drawn before sRGB writing is switched off.
    batcher.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(context.viewMatrix);
    if (results != nullptr)
        callbacks.Finish(context.queueStart, context.queueEnd, *results);
}
