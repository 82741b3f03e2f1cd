/*
 * Draws a list of queue items with forward lighting. ForwardShaderRenderLoop walks the list once:
 * it picks a subshader, appends a light record, gathers shadow receivers and adds one packed sort
 * key per accepted pass. It then sorts the keys, or reuses the last order when the keys are
 * unchanged, renders the shadow maps, and only then draws to the camera's target, batching
 * neighbours whose PassState agrees. Objects, records, keys and order live in per-thread scratch
 * lists that refer to each other by index or byte offset, and the keys point into the caller's
 * list, so that list must not change during the call.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Camera/Rendering/ShadowMaps.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/Shader.h"

namespace ForwardLoopUnit
{
using Prismel::Pass;

// Parallel to the item list: entry i belongs to list[i], and skipped items get one too, so that
// the index stays valid for both.
struct ObjectRecord
{
    float inverseScale;
    float lodFade;
    // A byte offset rather than a pointer, because the record array can reallocate each time
    // another object's record is appended.
    size_t lightRecordOffset;
    // Stays -1 for an item that was skipped for want of a usable shader; such an item gets no sort
    // key and is never drawn.
    int subShaderIndex;
};

// What the forward orders compare, read out of the item once per key: the sort compares
// each key many times, and through the item pointers each comparison chases memory. The
// integer fields are packed, in comparison order and biased to unsigned, into words that
// compare as the field-by-field rules do.
struct KeyFields
{
    // Sorting layer, sorting order, render queue.
    uint64_t layerOrderQueue;
    // First passes first, lightmap index, static batch (larger first), then the material slot
    // when neither has a static batch, shader, material and pass index.
    uint64_t stateGroup[3];
    // Kept out of the packed words because the two orders use it differently: the opaque one
    // compares it after the state group with larger values first, the transparent one before the
    // state group with smaller values first.
    float distance;
    // Position in the item list and the last tie-breaker, which keeps items that are equal in
    // everything else in list order.
    uint32_t itemIndex;
    uint16_t distanceSortingOrder;
};

// One pass of one item. An item with three accepted passes has three entries, which the sort may
// place far apart.
struct KeyEntry
{
    ForwardSortKey key;
    int lightMode;
    // True on all of an item's entries when it has more than one; unless the renderer is static
    // batched, its draws are then kept out of the batch before them.
    bool multi;
    KeyFields fields;
};

// The state that decides whether a draw can join the one before it. The loop keeps the last state
// it set up and compares each new draw with it. A default PassState has no light record and so
// matches nothing, which forces a full set-up for the first draw.
struct PassState
{
    int rendererType = -1;
    int transformType = -1;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    const Material* material = nullptr;
    const ::Shader* shader = nullptr;
    int subShader = -1;
    int lightMode = 10;
    int passIndex = -1;
    const ForwardLightRecord* lightRecord = nullptr;
    int receiveShadows = -1;
    int lightmapIndex = -1;
    LightmapTilingOffset tiling;
    int propertyHash = 0;
};

// Compares contents, not addresses, since each object has its own record even when the same lights
// reach it. Two objects that differ in one light, in the order of the lights or in one harmonic
// coefficient do not share a set-up.
bool RecordsEqual(const ForwardLightRecord* a, const ForwardLightRecord* b)
{
    // A missing record equals nothing, not even another missing one; the loop's first draw relies
    // on this.
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->perPixelLightCount != b->perPixelLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    // The per-pixel and vertex pointers lie in one run, so a single loop covers both. The counts
    // were found equal above, so the index is in range for both records.
    const int count = a->perPixelLightCount + a->vertexLightCount;
    for (int i = 0; i < count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i])
            return false;
    for (int i = 0; i < 27; ++i)
        if (a->shCoefficients[i] != b->shCoefficients[i])
            return false;
    return std::fabs(a->lastPixelLightFade - b->lastPixelLightFade) <= 0.000001f &&
           std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) <= 0.000001f;
}

// Answers whether draw a can reuse the set-up made for b. The fade tolerance is 1/16, and the loop
// passes the state last set up, not the last one drawn, so small steps cannot add up: after a
// set-up at 0.50, a fade of 0.55 still matches, but 0.60 is 0.10 away and forces a new set-up.
bool Compatible(const PassState& a, const PassState& b)
{
    if (&a == &b)
        return true;
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && RecordsEqual(a.lightRecord, b.lightRecord) &&
           a.subShader == b.subShader &&
           a.lightMode == b.lightMode && a.passIndex == b.passIndex &&
           std::fabs(a.inverseScale - b.inverseScale) <= 0.000001f && std::fabs(a.lodFade - b.lodFade) <= 0.0625f &&
           a.receiveShadows == b.receiveShadows && a.lightmapIndex == b.lightmapIndex && a.tiling.x == b.tiling.x &&
           a.tiling.y == b.tiling.y && a.tiling.z == b.tiling.z && a.tiling.w == b.tiling.w &&
           a.propertyHash == b.propertyHash;
}

int16_t SortingLayer(const RenderQueueItem& item)
{
    // The low half is read as signed: 0xFFFF gives layer -1, which sorts before layer 0.
    return static_cast<int16_t>(item.sortingData & 0xFFFF);
}

int16_t SortingOrder(const RenderQueueItem& item)
{
    // The high half holds the order: sortingData 0x00020001 is order 2 in layer 1.
    return static_cast<int16_t>(item.sortingData >> 16);
}

// Gives null the id 0, so that items without a shader or material still have a fixed place in the
// order instead of being dereferenced.
int32_t InstanceOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// -1 a first, 1 b first, 0 undecided: the static batch rule (larger first in the forward
// loop, smaller first in the vertex-lit one; material slots when both are 0).
int CompareStaticBatch(const RenderQueueItem& a, const RenderQueueItem& b, bool largerFirst)
{
    // Material slots count only when neither item is in a static batch. If just one of them is,
    // the batch comparison below decides.
    if (a.staticBatchIndex == 0 && b.staticBatchIndex == 0)
    {
        if (a.materialIndex != b.materialIndex)
            return a.materialIndex < b.materialIndex ? -1 : 1;
        return 0;
    }
    // With batches 5 and 2 and largerFirst set, 5 > 2 equals true and a goes first; with
    // largerFirst clear the same pair gives 1 and b goes first.
    if (a.staticBatchIndex != b.staticBatchIndex)
        return (a.staticBatchIndex > b.staticBatchIndex) == largerFirst ? -1 : 1;
    return 0;
}

// Groups draws that need the same device state, from the most significant difference to the least.
// Pointers are tested for equality, but the order comes from instance ids, so it does not depend
// on where the objects lie in memory.
int CompareStateGroup(const ForwardSortKey& a, const ForwardSortKey& b, bool largerBatchFirst, bool withShader)
{
    const RenderQueueItem& x = *a.item;
    const RenderQueueItem& y = *b.item;
    if (a.firstPass != b.firstPass)
        return a.firstPass ? -1 : 1;
    if (x.lightmapIndex != y.lightmapIndex)
        return x.lightmapIndex < y.lightmapIndex ? -1 : 1;
    if (const int batch = CompareStaticBatch(x, y, largerBatchFirst))
        return batch;
    if (withShader && x.shader != y.shader)
        return InstanceOf(x.shader) < InstanceOf(y.shader) ? -1 : 1;
    if (x.material != y.material)
        return InstanceOf(x.material) < InstanceOf(y.material) ? -1 : 1;
    if (a.passIndex != b.passIndex)
        return a.passIndex < b.passIndex ? -1 : 1;
    return 0;
}

int CompareLayerOrderQueue(const RenderQueueItem& x, const RenderQueueItem& y)
{
    if (SortingLayer(x) != SortingLayer(y))
        return SortingLayer(x) < SortingLayer(y) ? -1 : 1;
    if (SortingOrder(x) != SortingOrder(y))
        return SortingOrder(x) < SortingOrder(y) ? -1 : 1;
    if (x.renderQueue != y.renderQueue)
        return x.renderQueue < y.renderQueue ? -1 : 1;
    return 0;
}

// State comes before distance here, so that draws sharing a material end up next to each other and
// can be batched; distance only orders items within one state group.
bool OpaqueLess(const ForwardSortKey& a, const ForwardSortKey& b, bool largerBatchFirst, bool withShader)
{
    const RenderQueueItem& x = *a.item;
    const RenderQueueItem& y = *b.item;
    if (const int c = CompareLayerOrderQueue(x, y))
        return c < 0;
    if (const int c = CompareStateGroup(a, b, largerBatchFirst, withShader))
        return c < 0;
    if (x.distance != y.distance)
        return x.distance > y.distance;
    if (x.distanceSortingOrder != y.distanceSortingOrder)
        return x.distanceSortingOrder > y.distanceSortingOrder;
    return a.itemIndex < b.itemIndex;
}

// Distance comes before state, in the opposite direction to the opaque order, because blended
// results depend on the order of drawing; state only groups items at equal distance.
bool TransparentLess(const ForwardSortKey& a, const ForwardSortKey& b, bool largerBatchFirst, bool withShader)
{
    const RenderQueueItem& x = *a.item;
    const RenderQueueItem& y = *b.item;
    if (const int c = CompareLayerOrderQueue(x, y))
        return c < 0;
    if (x.distance != y.distance)
        return x.distance < y.distance;
    if (x.distanceSortingOrder != y.distanceSortingOrder)
        return x.distanceSortingOrder < y.distanceSortingOrder;
    if (const int c = CompareStateGroup(a, b, largerBatchFirst, withShader))
        return c < 0;
    return a.itemIndex < b.itemIndex;
}

// Flipping the top bit makes unsigned comparison agree with signed order: -1 becomes 0x7FFF, 0
// becomes 0x8000 and 3 becomes 0x8003. Without it -1 would be 0xFFFF and sort last.
uint64_t Biased16(int16_t value)
{
    return static_cast<uint16_t>(value) ^ 0x8000u;
}

uint64_t Biased32(int32_t value)
{
    return static_cast<uint32_t>(value) ^ 0x80000000u;
}

// Packs a key so that comparing the words from first to last gives the answer of the
// field-by-field functions. A change to the order in CompareLayerOrderQueue or CompareStateGroup
// has to be made here as well, or the two sets of comparisons will disagree.
KeyFields FieldsOf(const ForwardSortKey& key)
{
    const RenderQueueItem& item = *key.item;
    KeyFields f;
    // Three 16-bit fields with the most important highest. Layer 0, order 0 and queue 2000 give
    // 0x8000, 0x8000 and 0x87D0, that is 0x8000800087D0.
    f.layerOrderQueue = Biased16(SortingLayer(item)) << 32 | Biased16(SortingOrder(item)) << 16 | Biased16(item.renderQueue);
    // Subtracting reverses the order, so larger batches get smaller values: batch 5 becomes
    // 0x7FFFFFFA and sorts before batch 0, which becomes 0x7FFFFFFF.
    const uint64_t largerBatchFirst = 0xFFFFFFFFu - Biased32(item.staticBatchIndex);
    // Two items without static batches go by material slot; with one, equal batches tie here.
    const uint64_t materialSlot = item.staticBatchIndex == 0 ? item.materialIndex : 0u;
    // Bit 48 is clear for an item's first pass, which puts first passes ahead of everything below
    // it. The lightmap index has bits 32 to 47; a value of 65536 or more would spill into the
    // first-pass bit.
    f.stateGroup[0] = static_cast<uint64_t>(key.firstPass ? 0u : 1u) << 48 |
                      static_cast<uint64_t>(item.lightmapIndex) << 32 | largerBatchFirst;
    // The slot stands above the shader id because CompareStateGroup also looks at material slots
    // before shaders.
    f.stateGroup[1] = materialSlot << 32 | Biased32(InstanceOf(item.shader));
    f.stateGroup[2] = Biased32(InstanceOf(item.material)) << 32 | Biased32(key.passIndex);
    f.distance = item.distance;
    f.itemIndex = key.itemIndex;
    f.distanceSortingOrder = item.distanceSortingOrder;
    return f;
}

// The forward loop's orders (larger static batches first, shaders compared) over the fields:
// the same decisions as OpaqueLess and TransparentLess make through the items.
int CompareFieldsStateGroup(const KeyFields& x, const KeyFields& y)
{
    for (int i = 0; i < 3; ++i)
        if (x.stateGroup[i] != y.stateGroup[i])
            return x.stateGroup[i] < y.stateGroup[i] ? -1 : 1;
    return 0;
}

// The pass index is part of the state group and the item index comes last, so two different keys
// are never equal and the unstable std::sort still gives one definite order.
bool OpaqueFieldsLess(const KeyFields& x, const KeyFields& y)
{
    if (x.layerOrderQueue != y.layerOrderQueue)
        return x.layerOrderQueue < y.layerOrderQueue;
    if (const int c = CompareFieldsStateGroup(x, y))
        return c < 0;
    if (x.distance != y.distance)
        return x.distance > y.distance;
    if (x.distanceSortingOrder != y.distanceSortingOrder)
        return x.distanceSortingOrder > y.distanceSortingOrder;
    return x.itemIndex < y.itemIndex;
}

// Same fields as the opaque order, but with distance and its sorting order moved ahead of the
// state group.
bool TransparentFieldsLess(const KeyFields& x, const KeyFields& y)
{
    if (x.layerOrderQueue != y.layerOrderQueue)
        return x.layerOrderQueue < y.layerOrderQueue;
    if (x.distance != y.distance)
        return x.distance < y.distance;
    if (x.distanceSortingOrder != y.distanceSortingOrder)
        return x.distanceSortingOrder < y.distanceSortingOrder;
    if (const int c = CompareFieldsStateGroup(x, y))
        return c < 0;
    return x.itemIndex < y.itemIndex;
}

// The low half of the packed word holds the option bits a pass requires; the high half, read by
// PassLightModeOf, holds its light mode.
uint32_t PassOptions(const Pass& pass)
{
    return pass.lightModeAndOptions & 0xFFFFu;
}

int PassLightModeOf(const Pass& pass)
{
    return static_cast<int>(pass.lightModeAndOptions >> 16);
}

bool RGBMLightmaps()
{
    return DeviceUsesRGBMLightmaps();
}

// A renderer component answers for itself. The cast below is valid only for the intermediate type,
// which is why the type is tested first; any other kind counts as not receiving.
bool ReceivesShadows(const BaseRenderer* renderer)
{
    if (const Renderer* owner = renderer->AsRendererComponent())
        return owner->GetReceiveShadows();
    // Every one-frame renderer is built with the intermediate type.
    if (renderer->GetRendererType() == kRendererIntermediate)
        return static_cast<const IntermediateRenderer*>(renderer)->GetReceiveShadows();
    return false;
}

// Takes the same route as ReceivesShadows: the component first, then the intermediate type, and
// false for anything else.
bool CastsShadows(const BaseRenderer* renderer)
{
    if (const Renderer* owner = renderer->AsRendererComponent())
        return owner->GetCastShadows();
    if (renderer->GetRendererType() == kRendererIntermediate)
        return static_cast<const IntermediateRenderer*>(renderer)->GetCastShadows();
    return false;
}

// A per-pixel light whose shadows some receivers of this list take, and its map once rendered.
struct ShadowedLight
{
    // Null marks a slot as unused in this list; the map-rendering step skips it and
    // FindShadowedLight never returns it.
    const VisibleLight* light = nullptr;
    // Held by the loop from the moment it is rendered until it goes back to the texture pool after
    // the last draw. It can stay null, and the light then draws without shadows.
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow;
    // Union of the world boxes of the objects that take this light's shadow; the map is rendered
    // for this volume.
    MinMaxAABB receivers;
};

// The light's slot in the cull results' shadow-casting lights, or -1: only the lights culling
// listed cast shadows here.
int ShadowSlot(const CullResults* results, const VisibleLight* light)
{
    // A light without a component or without a culling entry is not an error, it just casts
    // nothing here.
    if (results == nullptr || light == nullptr || light->light == nullptr || light->shadowedLight == nullptr)
        return -1;
    // shadowedLight points at an element of this vector, so the slot is the distance from its
    // start: a pointer to the third element gives 2. The range test comes first because a pointer
    // from elsewhere would give a meaningless index.
    const std::vector<int32_t>& casting = results->shadowCastingLights;
    const int32_t* slot = static_cast<const int32_t*>(light->shadowedLight);
    if (casting.empty() || slot < casting.data() || slot >= casting.data() + casting.size())
        return -1;
    return static_cast<int>(slot - casting.data());
}

// Entries are kept by slot; one without a light is not shadowed in this list.
ShadowedLight* FindShadowedLight(std::vector<ShadowedLight>& lights, const CullResults* results,
                                 const VisibleLight* light)
{
    const int slot = ShadowSlot(results, light);
    // The size test covers a list that was never resized because there were no cull results. The
    // pointer comparison rejects a slot that no receiver has claimed yet.
    return slot >= 0 && static_cast<size_t>(slot) < lights.size() && lights[slot].light == light ? &lights[slot]
                                                                                                 : nullptr;
}

void GrowByMargin(MinMaxAABB& box, float margin)
{
    box.m_Min = box.m_Min - Vector3f(margin, margin, margin);
    box.m_Max = box.m_Max + Vector3f(margin, margin, margin);
}

// What a screen-space collection draws: the list's objects inside the shadow range.
struct CollectionInputs
{
    const std::vector<RenderQueueItem>* list = nullptr;
    const std::vector<ObjectRecord>* objects = nullptr;
    const std::vector<int>* indices = nullptr;
    bool clearTarget = false;
};

// Takes over shadowMap. With a texture pool it releases that map and answers a different texture,
// or null when no target can be had; without a pool it hands the same map back. Whatever comes
// back is the caller's to release.
RenderTexture* CollectScreenSpaceShadows(RenderLoopContext& context, const CollectionInputs& in,
                                         RenderTexture* shadowMap, const VisibleLight& light,
                                         const Matrix4x4f matrices[4], const ShadowCullingParameters& split, bool soft,
                                         bool dualLightmaps);

// Renders one light's shadow map for the receivers inside `bounds`. On a device that collects
// shadows in screen space a directional light's map is collected (and blurred when soft) and
// the collected texture answered instead; the shadow keywords are off afterwards.
RenderTexture* RenderLightShadow(RenderLoopContext& context, const VisibleLight& light, const MinMaxAABB& bounds,
                                 bool soft, bool dualLightmaps, const CollectionInputs& collection,
                                 Matrix4x4f& worldToShadow)
{
    const QualitySettings* quality = GetQualitySettings();
    const QualitySetting level = quality != nullptr ? quality->GetCurrent() : QualitySetting();
    const ShadowCapabilities caps = GetShadowCapabilities();
    const int shadowType = light.light->GetShadows().m_Type;
    SetShadowKeywords(light.type, shadowType, false, soft, caps, level);
    GetGfxDevice().SetViewMatrix(context.viewMatrix);
    Matrix4x4f matrices[4];
    ShadowCullingParameters split;
    // Without culling parameters there is nothing to render from; the map stays null and the
    // callers draw the light unshadowed.
    RenderTexture* map = context.cullingParameters != nullptr
                             ? RenderLightShadowMaps(*context.cullingParameters, light, bounds, matrices, &split)
                             : nullptr;
    // Written even when no map was made, so the caller must test the returned texture before using
    // the matrix.
    worldToShadow = matrices[0];
    // Only directional lights are collected in screen space. Spot and point maps are returned as
    // rendered and sampled directly in the additive pass.
    if (caps.screenSpaceShadows && map != nullptr && light.type == kLightDirectional)
    {
        SetShadowKeywords(kLightDirectional, shadowType, false, soft, caps, level);
        map = CollectScreenSpaceShadows(context, collection, map, light, matrices, split, soft, dualLightmaps);
    }
    else
        DisableShadowKeywords();
    return map;
}
} // namespace ForwardLoopUnit

namespace ForwardLoopUnit
{
// The receiver's built-in slots, looked up by name once rather than at every draw (-1: none).
struct ShadowReceiverSlots
{
    int worldToShadow = -1;
    int lightPositionRange = -1;
    int lightmapFade = -1;
    int lightShadowData = -1;
    int fadeCenterAndType = -1;
    int offsets[4] = {-1, -1, -1, -1};
};

// The lookup runs on the first call and its result is kept for the rest of the program, so the
// built-in names must already be known by then. Initialisation of a local static is thread-safe.
const ShadowReceiverSlots& GetShadowReceiverSlots()
{
    static const ShadowReceiverSlots slots = [] {
        ShadowReceiverSlots found;
        BuiltinShaderParams::FindMatrix("_World2Shadow", found.worldToShadow);
        BuiltinShaderParams::Find("_LightPositionRange", found.lightPositionRange);
        BuiltinShaderParams::Find("movra_LightmapFade", found.lightmapFade);
        BuiltinShaderParams::Find("_LightShadowData", found.lightShadowData);
        BuiltinShaderParams::Find("movra_ShadowFadeCenterAndType", found.fadeCenterAndType);
        const char* const offsetNames[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
        for (int i = 0; i < 4; ++i)
            BuiltinShaderParams::Find(offsetNames[i], found.offsets[i]);
        return found;
    }();
    return slots;
}
} // namespace ForwardLoopUnit

// Loads what a shader needs to sample one shadow map: matrix, texture, fade terms and half-texel
// offsets. It has to run before the pass is set for the receiving draw. The map must not be null,
// as its size is read without a test.
void SetupShadowReceiver(Camera& camera, const Light& light, RenderTexture* shadowMap, const Matrix4x4f& worldToShadow,
                         bool zeroFadeTerms)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const ForwardLoopUnit::ShadowReceiverSlots& slots = ForwardLoopUnit::GetShadowReceiverSlots();
    if (slots.worldToShadow >= 0)
        values.SetMatrixParam(slots.worldToShadow, worldToShadow);
    static const FastPropertyName s_ShadowMapName("_ShadowMapTexture");
    shadowMap->SetGlobalShaderProperty(s_ShadowMapName.index);
    // Slots of -1 are names the lookup did not find; skipping them avoids writing outside the
    // parameter table.
    auto setVector = [&values](int slot, float x, float y, float z, float w) {
        if (slot >= 0)
            values.SetVectorParam(slot, x, y, z, w);
    };
    if (light.GetType() == kLightPoint)
    {
        // The reciprocal lets the shader scale a distance with a multiplication: a range of 10
        // stores 0.1.
        const Vector3f& p = light.GetWorldPosition();
        setVector(slots.lightPositionRange, p.x, p.y, p.z, 1.0f / light.GetRange());
    }
    float data[4];
    float fade[4];
    ComputeShadowFadeParams(camera, data, fade, light.GetShadows().m_Strength);
    setVector(slots.lightmapFade, data[0], data[1], data[2], data[3]);
    // Clears only the last two terms, and only in _LightShadowData; movra_LightmapFade above keeps
    // the computed values in either case.
    setVector(slots.lightShadowData, data[0], data[1], zeroFadeTerms ? 0.0f : data[2], zeroFadeTerms ? 0.0f : data[3]);
    setVector(slots.fadeCenterAndType, fade[0], fade[1], fade[2], fade[3]);
    // Half a texel in texture coordinates: 0.5 / 1024 is about 0.000488 for a 1024-wide map. The
    // max keeps a reported size of 0 from dividing by zero.
    const float w = 0.5f / static_cast<float>(std::max(shadowMap->GetWidth(), 1));
    const float h = 0.5f / static_cast<float>(std::max(shadowMap->GetHeight(), 1));
    // The four offsets are the corners of a one-texel square around the sample point, so a shader
    // can take four taps with them.
    setVector(slots.offsets[0], -w, -h, 0, 0);
    setVector(slots.offsets[1], w, -h, 0, 0);
    setVector(slots.offsets[2], -w, h, 0, 0);
    setVector(slots.offsets[3], w, h, 0, 0);
}

namespace ForwardLoopUnit
{
// A sortable reference to one object; item indexes both the item list and the object records.
struct CollectorEntry
{
    uint64_t key;
    int item;
};

// The collector draws' order: material state, then mesh and transform kind, then depth (the
// low 14 bits, which do not break a batch).
uint64_t CollectorKey(const Matrix4x4f& worldToClip, BaseRenderer& renderer, const Material& material)
{
    const TransformInfo& info = renderer.GetTransformInfo();
    const Vector3f& c = info.worldAABB.m_Center;
    // Only the third and fourth rows of the product are needed, since the depth is z / w at the
    // centre of the object's box.
    const float z = worldToClip.Get(2, 0) * c.x + worldToClip.Get(2, 1) * c.y + worldToClip.Get(2, 2) * c.z +
                    worldToClip.Get(2, 3);
    const float w = worldToClip.Get(3, 0) * c.x + worldToClip.Get(3, 1) * c.y + worldToClip.Get(3, 2) * c.z +
                    worldToClip.Get(3, 3);
    // A centre almost on the plane where w is 0 gets depth 0 instead of a huge or infinite
    // quotient.
    float depth = std::fabs(w) > 1e-7f ? z / w : 0.0f;
    // Written as a negated test so that a NaN depth also ends up as 0; converting a NaN to an
    // integer is undefined.
    if (!(depth > 0.0f))
        depth = 0.0f;
    // Scales 0..1 to 14 bits: 0.5 gives 8191.5, cut to 8191. Depths beyond 1 are clamped,
    // otherwise they would wrap round under the mask and sort as near.
    const uint32_t depth14 = depth > 1.0f ? 16383u : static_cast<uint32_t>(depth * 16383.0f) & 0x3FFFu;
    const uint32_t low = (static_cast<uint32_t>(renderer.GetMeshSortID()) << 16) |
                         ((static_cast<uint32_t>(info.transformType) << 14) & 0xC000u) | depth14;
    return (static_cast<uint64_t>(static_cast<uint32_t>(material.GetStateKey())) << 32) | low;
}

// Redraws the receivers with their collector passes into a screen-sized texture, reading the
// light's map, so that the main passes can look up a finished shadow term. Candidates are filtered
// and sorted, a target is bound and cleared, the receiver parameters are loaded, the objects are
// drawn, and the source map is released at the end.
RenderTexture* CollectScreenSpaceShadows(RenderLoopContext& context, const CollectionInputs& in,
                                         RenderTexture* shadowMap, const VisibleLight& light,
                                         const Matrix4x4f matrices[4], const ShadowCullingParameters& split, bool soft,
                                         bool dualLightmaps)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    if (pool == nullptr)
        return shadowMap;

    // Up to 124 entries (1984 bytes) stay on the stack.
    constexpr size_t kStackEntries = 1984 / sizeof(CollectorEntry);
    CollectorEntry stackEntries[kStackEntries];
    std::vector<CollectorEntry> heapEntries;
    const size_t candidates = in.indices != nullptr ? in.indices->size() : 0;
    CollectorEntry* entries = stackEntries;
    // Exactly 124 candidates still fit on the stack; the 125th moves the whole list to the heap.
    if (candidates > kStackEntries)
    {
        heapEntries.resize(candidates);
        entries = heapEntries.data();
    }
    size_t count = 0;
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    for (size_t n = 0; n < candidates; ++n)
    {
        const int index = (*in.indices)[n];
        const RenderQueueItem& item = (*in.list)[static_cast<size_t>(index)];
        Material* material = item.material;
        const int sub = (*in.objects)[static_cast<size_t>(index)].subShaderIndex;
        // Objects whose subshader has no collector pass are left out, so pixels that only they
        // cover keep the white of the clear.
        if (material == nullptr || item.shader == nullptr || item.shader->GetShadowCollectorPass(sub) == nullptr)
            continue;
        entries[count++] = {CollectorKey(worldToClip, *item.node->renderer, *material), index};
    }
    // Entries with equal keys may come out in either order, which does not matter here as they
    // share state, mesh and quantised depth.
    std::sort(entries, entries + count,
              [](const CollectorEntry& a, const CollectorEntry& b) { return a.key < b.key; });

    // The receivers' depth: the camera target's own when it has one that can be shared.
    RenderTexture* target = camera.GetTargetTexture();
    // Sharing needs a depth surface without multisampling. Otherwise the collected texture gets a
    // depth buffer of its own, which the collector draws fill themselves.
    const bool useTargetDepth =
        target != nullptr && target->GetDepthFormat() != kDepthFormatNone && target->GetAntiAliasing() <= 1;
    if (useTargetDepth)
        RenderTexture::CreateIfNeeded(target);
    RenderTexture* collected =
        pool->GetTempBuffer(-1, -1, useTargetDepth ? kDepthFormatNone : kDepthFormat24, kRTFormatARGB32, 0, 0, 1);
    // The source map is released here too, since this function owns it by now and the caller only
    // sees the null.
    if (collected == nullptr)
    {
        // The receivers would read the map as a screen-space texture: no shadows rather than wrong ones.
        pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    RenderTexture::CreateIfNeeded(collected);
    if (useTargetDepth)
    {
        // Pairs the new colour surface with the depth surface of the camera's target, so the
        // collector draws are tested against depth that is already there.
        const RenderSurfaceHandle surface = collected->GetColorSurfaceHandle();
        RenderTexture* textures[1] = {collected};
        RenderTexture::SetActiveBuffers(1, &surface, target->GetDepthSurfaceHandle(), textures, 0, -1, 0);
    }
    else
        RenderTexture::SetActive(collected);
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    if (useTargetDepth && !in.clearTarget)
    {
        // The target's depth holds what was drawn before: only the colour starts over.
        device.DiscardActiveRenderTargets();
        device.Clear(1, white, 1.0f, 0);
    }
    else
        device.Clear(7, white, 1.0f, 0);

    camera.SetupRender(0);
    // Comes after SetupRender, and the loop's view matrix is set again below, so the matrix the
    // caller asked for is the one in force for the draws.
    SetupShadowReceiver(camera, *light.light, shadowMap, matrices[0], dualLightmaps);
    SetupShadowCollectorParams(matrices, split.splitDistances, split.splitSpheres);
    light.light->ApplyColorAndTexture(1.0f);
    device.SetViewMatrix(context.viewMatrix);
    device.SetInverseScaleFactor(1.0f);
    BatchRenderer batcher;
    batcher.Flush();
    const ShaderChannelBindings* bindings = nullptr;
    uint64_t lastGroup = 0;
    bool haveGroup = false;
    uint32_t lastHash = 0;
    for (size_t n = 0; n < count; ++n)
    {
        const CollectorEntry& entry = entries[n];
        const RenderQueueItem& item = (*in.list)[static_cast<size_t>(entry.item)];
        const int sub = (*in.objects)[static_cast<size_t>(entry.item)].subShaderIndex;
        BaseRenderer* renderer = item.node->renderer;
        const TransformInfo& info = renderer->GetTransformInfo();
        const uint32_t hash = renderer->GetCustomPropertiesHash();
        SetupCustomProperties(*renderer);
        // A renderer whose property hash differs from the previous entry's is drawn at once rather
        // than batched. With hashes 0, 0, 7, 7 the first two go to the batcher, the first 7 is
        // drawn directly and the second is batched again after setting its pass. With the camera's
        // own depth every entry takes this direct route.
        if (hash != lastHash || useTargetDepth)
        {
            batcher.Flush();
            if (const ShaderChannelBindings* pass = item.material->SetShadowCollectorPassWithShader(item.shader, sub))
            {
                SetupObjectMatrix(info.worldMatrix, static_cast<uint32_t>(info.transformType));
                renderer->Render(item.subsetIndex, *pass);
                ++context.stats.forwardCollectorDraws;
            }
            // The device now holds this draw's pass: the next batched entry sets its own.
            haveGroup = false;
        }
        else
        {
            // Masking the depth bits leaves state, mesh and transform kind, so objects that differ
            // only in depth stay in one batch.
            const uint64_t group = entry.key & ~static_cast<uint64_t>(0x3FFF);
            if (!haveGroup || group != lastGroup)
            {
                // Pending draws go out before the pass changes, or they would be drawn with the
                // next group's material.
                batcher.Flush();
                bindings = item.material->SetShadowCollectorPassWithShader(item.shader, sub);
                lastGroup = group;
                haveGroup = true;
            }
            // Null means the pass could not be set; the rest of that group is skipped too, because
            // the result is kept until the group changes.
            if (bindings != nullptr)
            {
                batcher.Add(renderer, item.subsetIndex, bindings, info.worldMatrix,
                            static_cast<uint32_t>(info.transformType));
                ++context.stats.forwardCollectorDraws;
            }
        }
        lastHash = hash;
    }
    // The last batch still reads the shadow map, so it has to be flushed before the map goes back
    // to the pool.
    batcher.Flush();
    pool->ReleaseTempBuffer(shadowMap);
    ++context.stats.forwardCollectedShadows;
    if (light.light->GetShadows().m_Type == 2 && soft)
    {
        const ShadowSettings& settings = light.light->GetShadows();
        // The blur may answer a different texture, so only its result is used from here on.
        collected = BlurScreenSpaceShadows(collected, camera.GetFar(), settings.m_Softness, settings.m_SoftnessFade);
    }
    return collected;
}
} // namespace ForwardLoopUnit

// The same orders the forward loop sorts its keys by.
bool ForwardOpaqueLess(const ForwardSortKey& a, const ForwardSortKey& b)
{
    // Packs both keys on each call. The loop avoids that cost by storing the fields once per key
    // in KeyEntry.
    return ForwardLoopUnit::OpaqueFieldsLess(ForwardLoopUnit::FieldsOf(a), ForwardLoopUnit::FieldsOf(b));
}

bool ForwardTransparentLess(const ForwardSortKey& a, const ForwardSortKey& b)
{
    return ForwardLoopUnit::TransparentFieldsLess(ForwardLoopUnit::FieldsOf(a), ForwardLoopUnit::FieldsOf(b));
}

bool VertexLitOpaqueLess(const ForwardSortKey& a, const ForwardSortKey& b)
{
    // The vertex-lit order puts smaller static batches first and leaves shaders out, which the
    // packed fields cannot express, so it compares through the items.
    return ForwardLoopUnit::OpaqueLess(a, b, false, false);
}

bool VertexLitTransparentLess(const ForwardSortKey& a, const ForwardSortKey& b)
{
    return ForwardLoopUnit::TransparentLess(a, b, false, false);
}

// Decides whether a pass takes part for this object. A vertex-lit subshader can offer up to three
// vertex variants, and lightmapped and rgbm pick one: a lightmapped object on an RGBM device takes
// only kPassVertexLMRGBM. Other subshaders use the base, additive and always modes.
bool PassAcceptedForForward(uint32_t available, uint32_t required, int lightMode, bool lightmapped, bool rgbm,
                            bool vertexLitSubShader, bool hasLights)
{
    using namespace Prismel;
    // Each required bit must be available: required 1 with available 0 is rejected, while required
    // 0 always passes.
    if ((required & ~available) != 0)
        return false;
    if (vertexLitSubShader)
    {
        switch (lightMode)
        {
        case kPassAlways:
            return true;
        case kPassVertex:
            return !lightmapped;
        case kPassVertexLM:
            return lightmapped && !rgbm;
        case kPassVertexLMRGBM:
            return lightmapped && rgbm;
        default:
            return false;
        }
    }
    if (lightMode == kPassAlways || lightMode == kPassForwardBase)
        return true;
    // Without lights an additive pass would add nothing. hasLights counts all lights of the
    // object, so an accepted additive entry can still find no per-pixel light and draw nothing.
    return lightMode == kPassForwardAdd && hasLights;
}

namespace ForwardLoopUnit
{
// The loop's working lists, kept from one call to the next so that a frame's loops allocate
// nothing once the lists have grown. A loop entered while another draws (a camera rendered
// from a draw callback) takes a set of its own.
struct LoopScratch
{
    std::vector<ObjectRecord> objects;
    // Variable-length light records one after another, reached through
    // ObjectRecord::lightRecordOffset.
    std::vector<uint8_t> records;
    std::vector<KeyEntry> keys;
    std::vector<uint32_t> order;
    std::vector<int> collection;
    BatchRenderer batcher;
    // The last sort of each order (transparent, opaque): the keys' fields it compared and the
    // order they gave. A frame that draws what the last one drew has the same keys, and the
    // same comparisons of the same keys give the same order.
    struct SortedKeys
    {
        std::vector<KeyFields> fields;
        std::vector<uint32_t> order;
    };
    // Index 0 is for transparent lists and 1 for opaque ones, so alternating between them within a
    // frame does not throw away either order.
    SortedKeys sorted[2];
};

// Compares the distance by its bits rather than as a float: a NaN then matches itself, and 0.0 and
// -0.0 count as different. The cached order is therefore reused only for exactly the same input.
bool SameFields(const KeyFields& a, const KeyFields& b)
{
    uint32_t da = 0, db = 0;
    std::memcpy(&da, &a.distance, sizeof(da));
    std::memcpy(&db, &b.distance, sizeof(db));
    return a.layerOrderQueue == b.layerOrderQueue && a.stateGroup[0] == b.stateGroup[0] &&
           a.stateGroup[1] == b.stateGroup[1] && a.stateGroup[2] == b.stateGroup[2] && da == db &&
           a.itemIndex == b.itemIndex && a.distanceSortingOrder == b.distanceSortingOrder;
}

// Held through unique_ptr so that a nested loop can grow the vector without moving the set an
// outer loop is still using.
thread_local std::vector<std::unique_ptr<LoopScratch>> t_LoopScratch;
// Number of loops now running on this thread, which is also the index of the next free set.
thread_local size_t t_LoopDepth = 0;

// Lists grown past this many bytes by one large frame are given back after it.
constexpr size_t kKeptScratchBytes = 256 * 1024;

// Borrows the scratch set for the current depth and gives it back on scope exit. An outer loop
// uses set 0; a loop started from one of its callbacks finds the depth at 1 and uses set 1. Scopes
// must end in reverse order, which local variables guarantee.
class ScopedLoopScratch
{
public:
    ScopedLoopScratch()
    {
        if (t_LoopScratch.size() <= t_LoopDepth)
            t_LoopScratch.push_back(std::make_unique<LoopScratch>());
        m_Scratch = t_LoopScratch[t_LoopDepth++].get();
        // clear keeps the capacity, which is what saves the allocations. The sorted cache is
        // deliberately not cleared here.
        m_Scratch->objects.clear();
        m_Scratch->records.clear();
        m_Scratch->keys.clear();
        m_Scratch->order.clear();
        m_Scratch->collection.clear();
        m_Scratch->batcher.Init();
    }
    ~ScopedLoopScratch()
    {
        --t_LoopDepth;
        const size_t bytes = m_Scratch->objects.capacity() * sizeof(ObjectRecord) + m_Scratch->records.capacity() +
                             m_Scratch->keys.capacity() * sizeof(KeyEntry);
        // Records are reserved at 160 bytes an item, so they alone pass the limit at 1639 items.
        // Swapping with an empty vector really frees the memory, which clear would not.
        if (bytes > kKeptScratchBytes)
        {
            std::vector<ObjectRecord>().swap(m_Scratch->objects);
            std::vector<uint8_t>().swap(m_Scratch->records);
            std::vector<KeyEntry>().swap(m_Scratch->keys);
            std::vector<uint32_t>().swap(m_Scratch->order);
            // With the cached order gone, the next loop with any keys finds a different key count
            // and sorts afresh.
            for (LoopScratch::SortedKeys& sorted : m_Scratch->sorted)
            {
                std::vector<KeyFields>().swap(sorted.fields);
                std::vector<uint32_t>().swap(sorted.order);
            }
        }
    }
    // A copy would lower the depth twice and let two loops share one set.
    ScopedLoopScratch(const ScopedLoopScratch&) = delete;
    ScopedLoopScratch& operator=(const ScopedLoopScratch&) = delete;
    LoopScratch& operator*() const { return *m_Scratch; }

private:
    LoopScratch* m_Scratch = nullptr;
};
} // namespace ForwardLoopUnit

// The lights in the records point into `lights`, so it has to outlive the call like the item list.
// Shadow maps are made for opaque lists only. collectedShadows, if given, stays the caller's and
// is not released here. Renderers drawn with additive lights are appended to
// context.forwardAddRenderers.
void ForwardShaderRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list, bool opaque,
                             bool noBatching, RenderTexture* collectedShadows, const VisibleLightList& lights,
                             bool linear, bool clearTarget)
{
    using namespace ForwardLoopUnit;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const bool rgbm = RGBMLightmaps();
    const QualitySettings* quality = GetQualitySettings();
    const QualitySetting* level = quality != nullptr ? &quality->GetCurrent() : nullptr;
    // Bit 0 is the only option ever offered, so a pass that requires any other bit is rejected by
    // the filter.
    const uint32_t available = level != nullptr && level->softVegetation ? 1u : 0u;
    const int pixelLightLimit = level != nullptr ? level->pixelLightCount : 0;
    RenderSettings* settings = GetRenderSettings();
    const ColorRGBAf ambient =
        settings != nullptr ? ColorToActiveColorSpace(settings->GetAmbientLight()) : ColorRGBAf(0, 0, 0, 0);
    const bool dualLightmaps = GetLightmapSettingsView().mode == 1;
    const ShadowCapabilities shadowCaps = GetShadowCapabilities();
    // When this is false no object enters the shadow range, so no shadowed light is found. A light
    // found later therefore proves that the culling parameters exist, which the drawing part
    // relies on when it dereferences them.
    const bool shadowsOn = opaque && level != nullptr && DeviceSupportsShadows(shadowCaps) && level->shadows != 0 &&
                           quality->GetShadowDistance() > 0.0f && context.cullingParameters != nullptr;
    const bool softShadows = level != nullptr && SoftShadowsEnabled(shadowCaps, *level);
    const VisibleLight* mainShadowLight = nullptr;
    MinMaxAABB mainReceivers = EmptyBounds();
    std::vector<ShadowedLight> shadowedLights;
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;

    const ScopedLoopScratch scratch;
    std::vector<ObjectRecord>& objects = (*scratch).objects;
    objects.reserve(list.size());
    std::vector<uint8_t>& records = (*scratch).records;
    records.reserve(list.size() * 160);
    std::vector<KeyEntry>& keys = (*scratch).keys;
    keys.reserve(list.size() * 2);
    std::vector<int>& collection = (*scratch).collection;
    const CullResults* results = context.results;
    // Sized once, one entry per casting light, so pointers into the vector stay valid for the rest
    // of the call.
    if (results != nullptr)
        shadowedLights.resize(results->shadowCastingLights.size());
    bool anyShadowedLight = false;

    for (size_t i = 0; i < list.size(); ++i)
    {
        RenderQueueItem& item = list[i];
        VisibleNode& node = *item.node;
        // Indices of 254 and above do not count as lightmapped.
        const bool lightmapped = item.lightmapIndex < 254;
        // Pushed before any of the early exits below, to keep the entries in step with the list.
        objects.push_back({node.transformInfo.invScale, node.lodFade, 0, -1});
        Prismel::Shader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->subShaders.empty())
            continue;
        // An index already chosen on the item wins, then the shader's third path entry. If both
        // are -1 the object falls back to a vertex-lit subshader, chosen by whether it is
        // lightmapped.
        int sub = item.subShaderIndex;
        bool vertexLit = false;
        bool noForwardAdd = false;
        if (sub == -1)
            sub = runtime->pathSubShaders[2];
        if (sub != -1)
            noForwardAdd = runtime->subShaders[static_cast<size_t>(sub)]->hasForwardAddPass == 0;
        else
        {
            sub = runtime->pathSubShaders[lightmapped ? 1 : 0];
            vertexLit = true;
        }
        if (sub < 0 || sub >= static_cast<int>(runtime->subShaders.size()))
            continue;
        const Prismel::SubShader& subShader = *runtime->subShaders[static_cast<size_t>(sub)];
        const int32_t* indices = nullptr;
        int count = 0;
        if (results != nullptr && !results->objectLightIndices.empty() && node.lightIndexCount > 0)
        {
            indices = results->objectLightIndices.data() + node.lightIndexStart;
            count = static_cast<int>(node.lightIndexCount);
        }
        // This may move the record array, so record pointers are taken only after the append and
        // are not kept past this item.
        objects[i].lightRecordOffset =
            ForwardLights::ComputeForObject(records, indices, count, lights, node, lightmapped, dualLightmaps,
                                            vertexLit, pixelLightLimit, noForwardAdd, ambient);
        objects[i].subShaderIndex = sub;
        const bool inShadowRange =
            shadowsOn && IntersectsShadowCullingRegion(*context.cullingParameters, node.transformInfo.worldAABB);
        // Collected even when the object does not receive shadows, as the collector applies its
        // own filter by shader pass.
        if (inShadowRange)
            collection.push_back(static_cast<int>(i));
        if (inShadowRange && ReceivesShadows(node.renderer))
        {
            const ForwardLightRecord* record = ForwardLightRecordAt(records, objects[i].lightRecordOffset);
            const VisibleLight* main = record->mainLight;
            // The first main light in list order that has a slot becomes the one shadowed main
            // light. If later objects have another main light, their base pass draws without
            // shadows.
            if (mainShadowLight == nullptr && ShadowSlot(results, main) >= 0)
                mainShadowLight = main;
            if (main != nullptr && main == mainShadowLight)
                GrowBounds(mainReceivers, node.transformInfo.worldAABB);
            // Additive shadows cost a map per light, so they are gathered only for subshaders that
            // ask for them.
            if (subShader.forwardAddShadows)
                for (int k = 0; k < record->perPixelLightCount; ++k)
                {
                    const VisibleLight* light = record->GetLights()[k];
                    const int slot = ShadowSlot(results, light);
                    if (slot < 0)
                        continue;
                    // The first receiver of a light creates its entry further down; later ones
                    // only enlarge the volume.
                    if (ShadowedLight* known = FindShadowedLight(shadowedLights, results, light))
                    {
                        GrowBounds(known->receivers, node.transformInfo.worldAABB);
                        continue;
                    }
                    if (light->type != kLightDirectional)
                    {
                        // A local light whose whole volume lies beyond the shadow distance casts none.
                        const Vector3f p = light->light->GetWorldPosition();
                        const Matrix4x4f& view = context.viewMatrix;
                        // The view looks along negative z, so negating the view-space z gives a
                        // positive depth in front of the camera. At depth 120 with a shadow
                        // distance of 80, a range of 30 leaves 90 and the light is dropped, while
                        // a range of 50 leaves 70 and it is kept.
                        const float depth = -(view.Get(2, 0) * p.x + view.Get(2, 1) * p.y + view.Get(2, 2) * p.z +
                                              view.Get(2, 3));
                        if (depth - light->light->GetRange() > shadowDistance)
                            continue;
                    }
                    ShadowedLight& added = shadowedLights[static_cast<size_t>(slot)];
                    added.light = light;
                    added.receivers = EmptyBounds();
                    GrowBounds(added.receivers, node.transformInfo.worldAABB);
                    anyShadowedLight = true;
                }
        }

        // One look at each pass: the item's keys are marked as drawn in several passes once
        // they are all known.
        const size_t firstKey = keys.size();
        for (int p = 0; p < subShader.passCount; ++p)
        {
            const Prismel::Pass& pass = *subShader.passes[static_cast<size_t>(p)];
            const int mode = PassLightModeOf(pass);
            if (!PassAcceptedForForward(available, PassOptions(pass), mode, lightmapped, rgbm, vertexLit, count > 0))
                continue;
            // firstPass marks the first accepted pass, not pass 0: if pass 0 is rejected, pass 1
            // carries the flag. The key points at the item in the caller's list.
            const ForwardSortKey key{&item, static_cast<uint32_t>(i), p, keys.size() == firstKey};
            keys.push_back({key, mode, false, FieldsOf(key)});
        }
        if (keys.size() - firstKey > 1)
            for (size_t k = firstKey; k < keys.size(); ++k)
                keys[k].multi = true;
    }

    // Sorted by position rather than moving the keys themselves: the same comparisons in the
    // same order, so the same draw order.
    std::vector<uint32_t>& order = (*scratch).order;
    LoopScratch::SortedKeys& sorted = (*scratch).sorted[opaque ? 1 : 0];
    // Starts with the cheap count test, then compares key by key and stops at the first
    // difference. Equal fields are enough, as the comparisons read nothing else.
    bool sameKeys = sorted.fields.size() == keys.size();
    for (size_t k = 0; sameKeys && k < keys.size(); ++k)
        sameKeys = SameFields(sorted.fields[k], keys[k].fields);
    if (sameKeys)
        order = sorted.order;
    else
    {
        order.resize(keys.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<uint32_t>(k);
        // The lambdas capture a plain pointer, which stays valid because keys does not grow during
        // the sort.
        const KeyEntry* sortedKeys = keys.data();
        if (opaque)
            std::sort(order.begin(), order.end(), [sortedKeys](uint32_t a, uint32_t b) {
                return OpaqueFieldsLess(sortedKeys[a].fields, sortedKeys[b].fields);
            });
        else
            std::sort(order.begin(), order.end(), [sortedKeys](uint32_t a, uint32_t b) {
                return TransparentFieldsLess(sortedKeys[a].fields, sortedKeys[b].fields);
            });
        sorted.fields.resize(keys.size());
        for (size_t k = 0; k < keys.size(); ++k)
            sorted.fields[k] = keys[k].fields;
        sorted.order = order;
    }

    // Shadow maps first: they take the device's target.
    RenderTexture* mainShadowMap = nullptr;
    Matrix4x4f mainWorldToShadow;
    CollectionInputs collectionInputs;
    collectionInputs.list = &list;
    collectionInputs.objects = &objects;
    collectionInputs.indices = &collection;
    collectionInputs.clearTarget = clearTarget;
    if (mainShadowLight != nullptr)
    {
        // A screen-space result collected earlier for this view is used as it is, and no main map
        // is rendered.
        if (shadowCaps.screenSpaceShadows && collectedShadows != nullptr)
            mainShadowMap = collectedShadows;
        else
        {
            MinMaxAABB bounds = mainReceivers;
            // Gives flat receivers some thickness: a ground plane with equal minimum and maximum
            // height becomes 0.02 high instead of an empty box.
            GrowByMargin(bounds, 0.01f);
            const LightmapSettings* lightmapSettings = GetLightmapSettings();
            const bool dualInForward = lightmapSettings != nullptr && lightmapSettings->UsesDualLightmapsInForward();
            mainShadowMap = RenderLightShadow(context, *mainShadowLight, bounds, softShadows, dualInForward,
                                              collectionInputs, mainWorldToShadow);
        }
    }
    // Independent of the main light: a light that is main for some objects and additive for others
    // gets a second map here, for its own receivers.
    for (ShadowedLight& shadowed : shadowedLights)
    {
        if (shadowed.light == nullptr)
            continue;
        MinMaxAABB bounds = shadowed.receivers;
        GrowByMargin(bounds, 0.01f);
        shadowed.shadowMap = RenderLightShadow(context, *shadowed.light, bounds, softShadows, false, collectionInputs,
                                               shadowed.worldToShadow);
    }
    // Map rendering leaves its own target and camera state behind, so the camera is set up again
    // before the first visible draw. Nothing needs restoring when no light was shadowed.
    if (mainShadowLight != nullptr || anyShadowedLight)
    {
        camera.SetupRender(2);
        DisableShadowKeywords();
    }
    const QualitySetting currentLevel = level != nullptr ? *level : QualitySetting();

    // Drawing.
    int savedScissor[4] = {};
    // Local lights narrow the scissor during additive draws; this copy is what each of them
    // restores.
    device.GetScissorRect(savedScissor);
    const bool scissorWasOn = device.IsScissorEnabled();
    device.SetViewMatrix(context.viewMatrix);
    PassState last;
    const RenderTexture* targetTexture = camera.GetTargetTexture();
    // Colours are converted on write only for linear rendering into the screen or a target that
    // supports it. The flag is switched off again at the end of the loop.
    const bool sRGBWrite = linear && (targetTexture == nullptr || targetTexture->GetSRGBReadWrite());
    device.SetSRGBWrite(sRGBWrite);
    if (clearTarget)
        camera.Clear(false);
    else
        device.DiscardActiveRenderTargets();

    QueueCallbackCursor callbacks(context.noQueueCallbacks != 0);
    int currentQueue = context.queueStart;
    BatchRenderer& batcher = (*scratch).batcher;
    const ShaderChannelBindings* bindings = nullptr;
    const RectInt32 viewport = RectfToRectInt(camera.GetScreenViewportRect());
    static const LightmapTilingOffset kIdentityTiling;
    // Remembers the last renderer reported in forwardAddRenderers, so that its consecutive
    // additive entries are reported once.
    const BaseRenderer* lastAddRenderer = nullptr;

    for (const uint32_t position : order)
    {
        const KeyEntry& entry = keys[position];
        const RenderQueueItem& item = *entry.key.item;
        const ObjectRecord& object = objects[entry.key.itemIndex];
        const ForwardLightRecord* record = ForwardLightRecordAt(records, object.lightRecordOffset);
        VisibleNode& node = *item.node;
        BaseRenderer* renderer = node.renderer;
        const Renderer* owner = renderer->AsRendererComponent();
        // Draws of the earlier queue are flushed before callbacks of the range in between run.
        // Sorting layers come before queues in the order, so the queue can also drop, say from
        // 3000 to 2000; currentQueue only rises, and no callback range is started again.
        if (item.renderQueue > currentQueue)
        {
            batcher.Flush();
            if (results != nullptr)
                callbacks.RunUpTo(item.renderQueue, *results);
            currentQueue = item.renderQueue;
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
        state.lightMode = entry.lightMode;
        state.passIndex = entry.key.passIndex;
        state.lightRecord = record;
        // Part of the state, so a receiver and a non-receiver never share a set-up. The culling
        // parameters are read only after a shadowed light was found, which implies that they
        // exist.
        state.receiveShadows = (mainShadowLight != nullptr || anyShadowedLight) && ReceivesShadows(renderer) &&
                                       IntersectsShadowCullingRegion(*context.cullingParameters, node.transformInfo.worldAABB)
                                   ? 1
                                   : 0;
        state.lightmapIndex = item.lightmapIndex;
        // Static-batched and non-component renderers all use the same tiling, so it never splits
        // their batches.
        state.tiling = staticBatched || owner == nullptr ? kIdentityTiling : owner->GetLightmapTilingOffset();
        const bool separate = !staticBatched && (noBatching || entry.multi);
        const bool castsWithMain = !staticBatched && mainShadowLight != nullptr && CastsShadows(renderer);
        bool setUp = true;
        // Additive entries always take the other branch. They flush what is pending and become the
        // last state, so the next base draw sees a different light mode and sets up again after
        // the device was changed.
        if (entry.lightMode != Prismel::kPassForwardAdd && Compatible(state, last))
        {
            setUp = false;
            // The set-up is kept, but the pending batch goes out so that this object is not merged
            // with the ones before it.
            if (separate || castsWithMain)
                batcher.Flush();
        }
        else
        {
            batcher.Flush();
            last = state;
        }
        if (settings != nullptr)
            settings->SetupAmbient();
        SetObjectScaleAndLODFade(object.lodFade, object.inverseScale);
        Material* material = item.material;

        if (entry.lightMode == Prismel::kPassForwardAdd)
        {
            // One draw per per-pixel light, all with the same pass.
            for (int k = 0; k < record->perPixelLightCount; ++k)
            {
                const VisibleLight& light = *record->GetLights()[k];
                // Only the last light fades, which softens its disappearance at the pixel light
                // limit: with three lights the factors are 1, 1 and lastPixelLightFade.
                const float fade = k == record->perPixelLightCount - 1 ? record->lastPixelLightFade : 1.0f;
                SetupForwardAddLight(light, fade);
                const bool local = light.type != kLightDirectional;
                if (local)
                    SetLightScissorRect(light.screenRect, viewport, false, device);
                const ShadowedLight* shadowed =
                    state.receiveShadows ? FindShadowedLight(shadowedLights, results, &light) : nullptr;
                // An entry whose map could not be rendered is treated as unshadowed, so the
                // keywords are neither set nor cleared for it.
                if (shadowed != nullptr && shadowed->shadowMap != nullptr)
                {
                    SetupShadowReceiver(camera, *light.light, shadowed->shadowMap, shadowed->worldToShadow, false);
                    // Keywords are set before the pass, which picks its variant by them, and
                    // cleared after the draw so that the next light does not inherit them.
                    SetShadowKeywords(light.type, light.light->GetShadows().m_Type, light.type == kLightDirectional,
                                      softShadows, shadowCaps, currentLevel);
                }
                else
                    shadowed = nullptr;
                const ShaderChannelBindings* pass =
                    material->SetPassWithSubShader(entry.key.passIndex, item.shader, object.subShaderIndex);
                if (pass != nullptr)
                {
                    SetupObjectMatrix(node.transformInfo.worldMatrix, static_cast<uint32_t>(node.transformInfo.transformType));
                    SetupCustomProperties(*renderer);
                    renderer->Render(item.subsetIndex, *pass);
                    ++context.stats.forwardPasses[Prismel::kPassForwardAdd];
                }
                if (shadowed != nullptr)
                    DisableShadowKeywords();
                // Must happen for each local light: a directional light next in the list would
                // otherwise be clipped to this one's rectangle.
                if (local)
                    RestoreScissor(scissorWasOn, savedScissor, device);
            }
            // Drops only repeats in a row, so a renderer whose entries were sorted apart can be
            // listed more than once.
            if (renderer != lastAddRenderer && record->perPixelLightCount > 0)
            {
                context.forwardAddRenderers.push_back(renderer);
                ++context.stats.forwardAddObjects;
                lastAddRenderer = renderer;
            }
            continue;
        }
        if (setUp)
        {
            const LightmapSettingsView& lightmaps = GetLightmapSettingsView();
            switch (entry.lightMode)
            {
            case Prismel::kPassVertex:
            case Prismel::kPassVertexLM:
            case Prismel::kPassVertexLMRGBM:
                device.SetWorldMatrix(Matrix4x4f());
                SetupLightmaps(lightmaps, item.lightmapIndex, state.tiling, true);
                // Vertex lights follow the per-pixel ones in the record: with 2 per-pixel and 3
                // vertex lights this passes the pointers at positions 2 to 4.
                SetupFixedFunctionLights(record->vertexLightCount, record->GetLights() + record->perPixelLightCount);
                break;
            case Prismel::kPassForwardBase:
                device.SetWorldMatrix(Matrix4x4f());
                SetupVertexLights(*record);
                SetupLightmaps(lightmaps, item.lightmapIndex, state.tiling, false);
                // The map belongs to one light only. An object with a different main light would
                // be darkened by the wrong shadows, so it draws without them.
                if (state.receiveShadows && mainShadowMap != nullptr && record->mainLight == mainShadowLight)
                {
                    const Light& light = *mainShadowLight->light;
                    SetupShadowReceiver(camera, light, mainShadowMap, mainWorldToShadow, false);
                    SetShadowKeywords(light.GetType(), light.GetShadows().m_Type, true, softShadows, shadowCaps,
                                      currentLevel);
                }
                break;
            default:
            {
                // Passes that run in every mode get no lights. Clearing the coefficients matters,
                // because those of an earlier base pass would otherwise still be loaded.
                device.DisableLights(0);
                const float zero[27] = {};
                SetupSHConstants(zero);
                SetupLightmaps(lightmaps, item.lightmapIndex, state.tiling, false);
                break;
            }
            }
            // Kept for the following compatible draws, which skip this block. If it is null they
            // are skipped as well.
            bindings = material->SetPassWithSubShader(entry.key.passIndex, item.shader, object.subShaderIndex);
            // The variant has been chosen by now, so clearing the keywords here does not affect
            // this batch and keeps them from later passes.
            if (entry.lightMode == Prismel::kPassForwardBase)
                DisableShadowKeywords();
        }
        if (bindings != nullptr)
        {
            batcher.Add(renderer, item.subsetIndex, bindings, node.transformInfo.worldMatrix,
                        static_cast<uint32_t>(node.transformInfo.transformType));
            if (entry.lightMode >= 0 && entry.lightMode < 6)
                ++context.stats.forwardPasses[entry.lightMode];
        }
    }
    // Comes before the maps are released and the scissor is restored, since the last batch may
    // still need both.
    batcher.Flush();
    DisableShadowKeywords();
    RestoreScissor(scissorWasOn, savedScissor, device);
    if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
    {
        // A texture handed in by the caller stays the caller's; only maps made during this call go
        // back to the pool.
        if (mainShadowMap != nullptr && mainShadowMap != collectedShadows)
            pool->ReleaseTempBuffer(mainShadowMap);
        for (ShadowedLight& shadowed : shadowedLights)
            if (shadowed.shadowMap != nullptr)
                pool->ReleaseTempBuffer(shadowed.shadowMap);
    }
    // Gives the callback cursor the full queue range, so queues after the last drawn item, or an
    // empty list, are covered too.
    if (results != nullptr)
        callbacks.Finish(context.queueStart, context.queueEnd, *results);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(context.viewMatrix);
}
