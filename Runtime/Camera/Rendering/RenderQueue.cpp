/*
 * Turns one camera's culled nodes into an opaque and a transparent list, draws them with the loop
 * of the rendering path, and adds the sky, image filters and depth textures at fixed points in
 * between. The per-camera context carries the shared state: PrepareRenderLoopContext resets it,
 * BuildRenderQueues fills it and the loops read it, in the order RenderSceneObjects sets. The
 * replacement-shader draws work apart from that: they gather their own items from nodes or from a
 * queue list, sort them and draw them at once. Items point into the cull results, which must
 * outlive them unmoved.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"

namespace RenderQueueUnit
{
int g_LODFadeKeyword = -1;

// Infinity and NaN are the floats whose eight exponent bits are all ones. 1.0f is 0x3F800000 and
// passes; infinity is 0x7F800000 and fails.
bool IsFiniteScale(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// Lets the camera hold the context through a base class. GetRenderLoopContext casts the camera's
// data back without a check, so nothing else may be stored in that place.
class ContextHolder : public CameraRenderLoopData
{
public:
    RenderLoopContext context;
};
} // namespace RenderQueueUnit

// Has to run before the first SetObjectScaleAndLODFade, which uses the id without a check; until
// then it is -1.
void RegisterLODFadeKeyword()
{
    RenderQueueUnit::g_LODFadeKeyword = ShaderKeywordMap::Create("ENABLE_LOD_FADE");
}

RenderLoopContext& GetRenderLoopContext(Camera& camera)
{
    auto* holder = static_cast<RenderQueueUnit::ContextHolder*>(camera.GetRenderLoopData());
    if (holder == nullptr)
    {
        holder = new RenderQueueUnit::ContextHolder();
        holder->context.camera = &camera;
        camera.SetRenderLoopData(holder);
    }
    return holder->context;
}

// Resets what one render builds up; the lists keep their memory for the next one. Temporaries are
// only forgotten here, not given back, so ReleaseRenderLoopTemporaries has to run before the next
// call. The filters, depthTexture and depthNormalsTexture are left untouched.
void PrepareRenderLoopContext(RenderLoopContext& context, bool noQueueCallbacks, bool hasReplacementShader)
{
    Camera& camera = *context.camera;
    context.viewMatrix = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.viewport = camera.GetCurrentTargetRect();
    const int sortMode = camera.GetTransparencySortMode();
    // Sort mode 2 forces sorting by view depth and mode 1 sorting by distance from the camera
    // position; other values follow the camera's projection, so mode 0 on an orthographic camera
    // gives 1.
    context.orthographicSort = sortMode == 2 ? 1 : (sortMode == 1 ? 0 : (camera.GetOrthographic() ? 1 : 0));
    context.noQueueCallbacks = noQueueCallbacks ? 1 : 0;
    context.hasReplacementShader = hasReplacementShader ? 1 : 0;
    context.opaque.clear();
    context.transparent.clear();
    context.temporaryCount = 0;
    context.stats = RenderLoopStats();
    context.forwardAddRenderers.clear();
    context.deferredDepth = nullptr;
    context.deferredDepthNormals = nullptr;
    context.deferredDepthBindOnlyColor = false;
}

namespace RenderQueueUnit
{
// The replacement shader's sub-shader for a material's shader: 0 without a tag; with one,
// the first sub-shader whose value of the tag equals the material's; -1 to leave it out.
int ReplacementSubShader(const Prismel::Shader& replacement, int tagID, const ::Shader* materialShader)
{
    if (tagID < 0)
        return 0;
    const Prismel::Shader* own = materialShader != nullptr ? materialShader->GetRuntimeShader() : nullptr;
    // The value comes from the material's own shader. A material without a runtime shader, or
    // whose shader lacks the tag, has nothing to match and is left out.
    const int value = own != nullptr ? own->FindSubShaderByTag(tagID, 1) : -1;
    if (value < 0)
        return -1;
    return replacement.FindSubShaderIndexWithTagValue(tagID, value);
}
} // namespace RenderQueueUnit

// Appends to the context's lists and reads its view matrix, camera position and flags, so
// PrepareRenderLoopContext must have run just before. Each usable material slot becomes an item of
// its own that points to its node, so the node array must not be resized while the lists are in
// use.
void BuildRenderQueues(RenderLoopContext& context, CullResults& results)
{
    const Matrix4x4f& view = context.viewMatrix;
    ::Shader* replacement = nullptr;
    int tagID = -1;
    if (context.hasReplacementShader)
    {
        replacement = dynamic_cast<::Shader*>(PPtrResolve(context.camera->GetReplacementShaderID()));
        // A replacement was asked for but cannot be used: both lists stay empty, and the objects
        // are not drawn with their own shaders instead.
        if (replacement == nullptr || replacement->GetRuntimeShader() == nullptr)
            return;
        if (!context.camera->GetReplacementTag().empty())
            tagID = Prismel::GetTagID(context.camera->GetReplacementTag());
    }
    for (VisibleNode& node : results.nodes)
    {
        // A node with an infinite or NaN inverse scale is dropped with all its slots.
        if (!RenderQueueUnit::IsFiniteScale(node.transformInfo.invScale))
            continue;
        const Vector3f c = node.transformInfo.worldAABB.m_Center;
        const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
        // Both forms grow towards the camera, so one comparison serves either sort. In the
        // perspective case a centre 3 units away gives -9 and one 5 units away gives -25; squaring
        // keeps the order without a square root.
        const float base = context.orthographicSort ? z : -SqrMagnitude(context.cameraPosition - c);
        BaseRenderer* renderer = node.renderer;
        // A positive bias lowers the value, so the renderer sorts as if it were farther away.
        const float distance = base - renderer->GetSortingDistanceBias();
        const Renderer* owner = renderer->AsRendererComponent();
        const int slots = renderer->GetMaterialCount();
        for (int slot = 0; slot < slots; ++slot)
        {
            const int32_t materialID = renderer->GetMaterialID(slot);
            Material* material =
                materialID != 0 ? static_cast<Material*>(ObjectIfDerived(PPtrResolve(materialID), Material::kClassId)) : nullptr;
            if (material == nullptr)
                material = Material::GetEmptyMaterial();
            if (material == nullptr)
                continue;
            Shader* shader = material->GetShader();
            if (shader == nullptr)
                continue;
            RenderQueueItem item;
            item.material = material;
            item.shader = shader;
            item.subShaderIndex = -1;
            // The queue comes from the first source that has one: the material's custom queue, the
            // chosen replacement sub-shader, then the material's own shader, or 2000 when that has
            // no runtime shader. With a custom queue of -1 and a replacement sub-shader at 3000
            // the item becomes transparent; a custom queue of 2450 would keep it opaque.
            int queue = material->GetCustomRenderQueue();
            if (replacement != nullptr)
            {
                const int sub = RenderQueueUnit::ReplacementSubShader(*replacement->GetRuntimeShader(), tagID, shader);
                if (sub < 0)
                    continue;
                item.shader = replacement;
                item.subShaderIndex = static_cast<int16_t>(sub);
                if (queue < 0)
                    queue = replacement->GetRuntimeShader()->GetSubShaderQueue(sub);
            }
            if (queue < 0)
                queue = shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->renderQueue : 2000;
            item.renderQueue = static_cast<int16_t>(queue);
            item.subsetIndex = static_cast<uint16_t>(renderer->GetSubsetIndex(slot));
            item.materialIndex = static_cast<uint16_t>(slot);
            // Components and one-frame renderers (a terrain's patches) alike.
            const int lightmapIndex = renderer->GetLightmapIndex();
            // The index is kept to its low eight bits, with 0xFF standing for a renderer without a
            // lightmap.
            item.lightmapIndex = lightmapIndex < 0 ? 0xFF : static_cast<uint16_t>(lightmapIndex & 0xFF);
            item.distanceSortingOrder = static_cast<uint16_t>(renderer->GetDistanceSortingOrder());
            item.staticBatchIndex = renderer->GetStaticBatchIndex();
            item.distance = distance;
            item.viewDepth = -z;
            item.node = &node;
            item.sortingData = owner != nullptr ? owner->GetSortingData() : renderer->GetOwnSortingData();
            (queue > 2500 ? context.transparent : context.opaque).push_back(item);
        }
    }
}

void RenderSceneObjects(RenderLoopContext& context, int renderingPath, CullResults& results, bool noQueueCallbacks)
{
    GfxDevice& device = GetGfxDevice();
    context.results = &results;
    context.cullingParameters = &results.cameraParameters;
    const bool wireframe = device.GetWireframe();
    PrepareRenderLoopContext(context, noQueueCallbacks, context.camera->GetReplacementShaderID() != 0);
    BuildRenderQueues(context, results);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;

    // The range is half open, like the one QueueCallbackCursor::Finish takes: an end of 2501 takes
    // in queue 2500, the last one BuildRenderQueues puts in the opaque list, and the transparent
    // range starts where this one stops.
    context.queueStart = 0;
    context.queueEnd = 2501;
    std::vector<RenderQueueItem> leftovers;
    RenderTexture* collectedShadows = nullptr;
    if (renderingPath == kRenderPathVertex)
        VertexLitRenderLoop(context, context.opaque, true, results.visibleLights, linear, true);
    else if (renderingPath == kRenderPathDeferred &&
             PrePassRenderLoop(context, context.opaque, leftovers, collectedShadows, results.visibleLights, linear))
    {
        if (!leftovers.empty())
        {
            // The leftovers are drawn over the deferred result, so the target is not cleared here.
            // They take the shadows the deferred loop collected.
            ForwardShaderRenderLoop(context, leftovers, true, true, collectedShadows, results.visibleLights, linear,
                                    false);
            RenderDepthTexturesFromQueue(*context.camera, context.deferredDepth, context.deferredDepthNormals,
                                         leftovers, context.deferredDepthBindOnlyColor, true, true);
        }
    }
    else
        ForwardShaderRenderLoop(context, context.opaque, true, false, nullptr, results.visibleLights, linear, true);

    // The sky is written with sRGB conversion only in linear colour space, and the conversion is
    // off again before the filters and transparent objects.
    device.SetSRGBWrite(linear);
    context.camera->RenderSkybox();
    device.SetSRGBWrite(false);

    Camera& camera = *context.camera;
    // Runs after the sky and before the transparent list, so after-opaque filters see the sky but
    // no transparent objects. It may also move the camera to another target, on which the
    // transparent list is then drawn.
    RenderImageFiltersStep(context, camera.GetTargetTexture(), true);

    context.queueStart = 2501;
    context.queueEnd = 5000;
    if (renderingPath == kRenderPathVertex)
        VertexLitRenderLoop(context, context.transparent, false, results.visibleLights, linear, false);
    else
        ForwardShaderRenderLoop(context, context.transparent, false, false, nullptr, results.visibleLights, linear,
                                false);
    // Adds the transparent objects to the deferred depth textures. When the deferred loop made
    // none, deferredDepth is still null from PrepareRenderLoopContext and the call returns at
    // once.
    RenderDepthTexturesFromQueue(camera, context.deferredDepth, context.deferredDepthNormals, context.transparent,
                                 context.deferredDepthBindOnlyColor, false, false);

    context.results = nullptr;
    device.SetWireframe(wireframe);
}

// Runs one of the two filter steps, after the opaque objects or at the end. In the direct case the
// screen viewport is first copied into the filters' source texture; with no after-opaque filters
// that source is null and the copy is skipped.
void RenderImageFiltersStep(RenderLoopContext& context, RenderTexture* destination, bool afterOpaque)
{
    Camera& camera = *context.camera;
    ImageFilters& filters = context.filters;
    if (filters.IsSkipped())
        return;
    const bool force = camera.GetImageFilterForce();
    const bool hasList = afterOpaque ? !filters.GetAfterOpaqueFilters().empty() : filters.HasFilters();
    bool direct = false;
    if (filters.HasFilters() && camera.ImageFiltersReadBackBuffer(force))
    {
        direct = true;
        RenderTexture* source = afterOpaque ? (filters.GetAfterOpaqueFilters().empty() ? nullptr : filters.GetFirstTarget())
                                            : filters.GetTargetAfterOpaque(force, true);
        if (source != nullptr)
        {
            GetGfxDevice().DiscardActiveRenderTargets();
            const RectInt32 rect = RectfToRectInt(camera.GetScreenViewportRect());
            // The copy is cut to the source's size: a viewport 1920 wide and a source 1024 wide
            // copy 1024 columns.
            source->GrabPixels(rect.x, rect.y, std::min(rect.width, source->GetWidth()),
                               std::min(rect.height, source->GetHeight()));
            SetRenderTargetYFlip(source, false);
        }
    }
    (void)hasList;
    filters.DoRender(destination, force, afterOpaque, direct, camera.UsesHDR());
    // The camera goes on rendering into the texture the filters hand back, so what is drawn next
    // lands there. In the direct case its target stays as it is.
    if (afterOpaque && !direct)
        camera.SetCurrentTargetTexture(filters.GetTargetAfterOpaque(force, false));
}

// The count returns to 0, so a second call does not give the same textures back twice.
void ReleaseRenderLoopTemporaries(RenderLoopContext& context)
{
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    for (int i = 0; i < context.temporaryCount; ++i)
        if (pool != nullptr && context.temporaries[i] != nullptr)
            pool->ReleaseTempBuffer(context.temporaries[i]);
    context.temporaryCount = 0;
}

void AddRenderLoopTemporary(RenderLoopContext& context, RenderTexture* texture)
{
    // Keeps within the eight places of the array. A texture recorded here goes back to the pool in
    // ReleaseRenderLoopTemporaries, so the caller must not release it as well.
    if (context.temporaryCount < RenderLoopContext::kMaxTemporaries)
        context.temporaries[context.temporaryCount++] = texture;
}

void SetObjectScaleAndLODFade(float lodFade, float inverseScale)
{
    GfxDevice& device = GetGfxDevice();
    device.SetInverseScaleFactor(inverseScale);
    // Looked up once: this runs for every draw.
    static const int index = [] {
        // The first call's answer is kept for good, a miss included, so the builtin parameter has
        // to exist before the first draw.
        int found = -1;
        BuiltinShaderParams::Find("movra_LODFade", found);
        return found;
    }();
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, 0.0f, 0.0f, lodFade, inverseScale);
    // The culling marks an object that does not fade with kNoFade, hands 0 to objects outside
    // LOD groups and 1 to fully shown levels: with the variant on they would draw faded.
    constexpr float kNoFade = 0.999f;
    // One of the two branches runs on every call, so a fading object's keyword does not carry over
    // to the next object. A fade of 0.5 turns it on; 0, 1 and the 0.999 mark turn it off.
    if (lodFade != kNoFade && lodFade > 0.0f && lodFade < 1.0f)
        EnableKeyword(GlobalShaderKeywords, RenderQueueUnit::g_LODFadeKeyword);
    else
        DisableKeyword(GlobalShaderKeywords, RenderQueueUnit::g_LODFadeKeyword);
}

namespace RenderQueueUnit
{
// One object and material slot to draw with the replacement. Here viewDepth grows towards the
// camera, the opposite of RenderQueueItem::viewDepth: it holds the view-space z or the queue
// item's distance.
struct ReplacementItem
{
    float viewDepth;
    int32_t subShader;
    Material* material;
    VisibleNode* node;
    int32_t materialIndex;
    uint32_t sortingData;
    int32_t distanceSortingOrder;
};
} // namespace RenderQueueUnit

namespace RenderQueueUnit
{
void SortAndDrawReplacementItems(std::vector<ReplacementItem>& items, Prismel::Shader& runtime, Shader* replacement,
                                 const Matrix4x4f& view);

// The material of a slot, the shared empty material for an empty or lost one.
Material* SlotMaterial(int32_t id)
{
    Object* object = id != 0 ? ObjectIfDerived(PPtrResolve(id), Material::kClassId) : nullptr;
    Material* material = static_cast<Material*>(object);
    return material != nullptr ? material : Material::GetEmptyMaterial();
}
} // namespace RenderQueueUnit

namespace
{
// The current camera's render of `replacement`'s sub-shaders: `collect(items, runtime, tagID, view)`
// gathers what draws, then the items are sorted and drawn.
template <class Collect>
void RenderReplacementItems(Shader* replacement, const std::string& tag, size_t expected, Collect collect)
{
    Prismel::Shader* runtime = replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // The view matrix comes from the render manager's current camera, so without one nothing is
    // drawn.
    if (runtime == nullptr || camera == nullptr)
        return;
    const int tagID = tag.empty() ? -1 : Prismel::GetTagID(tag);
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    std::vector<RenderQueueUnit::ReplacementItem> items;
    items.reserve(expected);
    collect(items, *runtime, tagID, view);
    RenderQueueUnit::SortAndDrawReplacementItems(items, *runtime, replacement, view);
}
} // namespace

void RenderWithReplacementShader(std::vector<VisibleNode>& nodes, Shader* replacement, const std::string& tag)
{
    RenderReplacementItems(replacement, tag, nodes.size() / 4,
                           [&nodes](std::vector<RenderQueueUnit::ReplacementItem>& items, Prismel::Shader& runtime,
                                    int tagID, const Matrix4x4f& view) {
        for (VisibleNode& node : nodes)
        {
            BaseRenderer* renderer = node.renderer;
            const Vector3f c = node.transformInfo.worldAABB.m_Center;
            const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
            const Renderer* owner = renderer->AsRendererComponent();
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                Material* material = RenderQueueUnit::SlotMaterial(renderer->GetMaterialID(slot));
                if (material == nullptr)
                    continue;
                const int sub = RenderQueueUnit::ReplacementSubShader(runtime, tagID, material->GetShader());
                if (sub < 0)
                    continue;
                items.push_back({z, sub, material, &node, slot,
                                 owner != nullptr ? owner->GetSortingData() : renderer->GetOwnSortingData(),
                                 renderer->GetDistanceSortingOrder()});
            }
        }
    });
}

void RenderWithReplacementShader(std::vector<RenderQueueItem>& list, Shader* replacement, const std::string& tag)
{
    RenderReplacementItems(replacement, tag, list.size(),
                           [&list](std::vector<RenderQueueUnit::ReplacementItem>& items, Prismel::Shader& runtime,
                                   int tagID, const Matrix4x4f&) {
        // The list's own distance is reused, so the view matrix is not needed here. The tag is
        // read from the material's shader and not from item.shader, which may already be a
        // replacement.
        for (RenderQueueItem& item : list)
        {
            if (item.node == nullptr || item.material == nullptr)
                continue;
            const int sub = RenderQueueUnit::ReplacementSubShader(runtime, tagID, item.material->GetShader());
            if (sub < 0)
                continue;
            items.push_back({item.distance, sub, item.material, item.node, item.materialIndex, item.sortingData,
                             static_cast<int32_t>(item.distanceSortingOrder)});
        }
    });
}

namespace RenderQueueUnit
{
void SortAndDrawReplacementItems(std::vector<ReplacementItem>& items, Prismel::Shader& shader, Shader* replacement,
                                 const Matrix4x4f& view)
{
    Prismel::Shader* runtime = &shader;
    // Orders by the low half of sortingData, then its high half, both as signed 16-bit numbers,
    // then by sub-shader, then nearest first. 0x0001FFFF reads as layer -1, order 1 and comes
    // before 0x00000000, and among equal keys a depth of -3 comes before -5.
    std::sort(items.begin(), items.end(), [](const ReplacementItem& a, const ReplacementItem& b) {
        const int16_t layerA = static_cast<int16_t>(a.sortingData & 0xFFFF), layerB = static_cast<int16_t>(b.sortingData & 0xFFFF);
        if (layerA != layerB)
            return layerA < layerB;
        const int16_t orderA = static_cast<int16_t>(a.sortingData >> 16), orderB = static_cast<int16_t>(b.sortingData >> 16);
        if (orderA != orderB)
            return orderA < orderB;
        if (a.subShader != b.subShader)
            return a.subShader < b.subShader;
        if (a.viewDepth != b.viewDepth)
            return a.viewDepth > b.viewDepth;
        return a.distanceSortingOrder > b.distanceSortingOrder;
    });
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    for (const ReplacementItem& item : items)
    {
        // SetObjectScaleAndLODFade may have left another object's factor in the device.
        device.SetInverseScaleFactor(1.0f);
        const Prismel::SubShader& sub = *runtime->subShaders[static_cast<size_t>(item.subShader)];
        for (int pass = 0; pass < sub.passCount; ++pass)
        {
            // The pass is set through the item's own material but taken from the replacement's
            // sub-shader. Without bindings there is nothing to draw with, and only this pass is
            // skipped.
            const ShaderChannelBindings* bindings = item.material->SetPassWithSubShader(pass, replacement, item.subShader);
            if (bindings == nullptr)
                continue;
            SetupObjectMatrix(item.node->transformInfo.worldMatrix,
                              static_cast<uint32_t>(item.node->transformInfo.transformType));
            SetupCustomProperties(*item.node->renderer);
            item.node->renderer->Render(item.node->renderer->GetSubsetIndex(item.materialIndex), *bindings);
        }
    }
}
} // namespace RenderQueueUnit

namespace RenderQueueUnit
{
// Null covers three cases alike: no mapper, an unknown name and an unsupported shader. The caller
// then leaves the depth texture concerned as it is.
Shader* SupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// The texture's colour with the depth of the camera's current target, or the texture alone
// without a target.
void BindColorWithTargetDepth(RenderTexture* texture, RenderTexture* target)
{
    if (target == nullptr)
    {
        RenderTexture::SetActive(texture);
        return;
    }
    const RenderSurfaceHandle surface = texture->GetColorSurfaceHandle();
    RenderTexture* textures[1] = {texture};
    RenderTexture::SetActiveBuffers(1, &surface, target->GetDepthSurfaceHandle(), textures, 0, -1, 0);
}
} // namespace RenderQueueUnit

void RenderDepthTexturesFromQueue(Camera& camera, RenderTexture* depth, RenderTexture* depthNormals,
                                  std::vector<RenderQueueItem>& list, bool bindOnlyColor, bool firstPass, bool setup)
{
    using namespace RenderQueueUnit;
    // Both textures hang on depth: when it is null, depthNormals is not touched either.
    if (depth == nullptr || list.empty())
        return;
    const int mode = camera.GetDepthTextureMode();
    const int setupFlags = setup ? 2 : 18;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Bit 0 of the mode asks for depth and bit 1 for depth-normals, so mode 3 asks for both. The
    // firstPass test stands only here; the depth-normals block below also runs on the first pass.
    if (GetDeviceCapabilities().hasNativeDepthTexture && !firstPass && (mode & 1) != 0)
    {
        if (Shader* shader = SupportedShader("Hidden/Camera-DepthTexture"))
        {
            if (bindOnlyColor)
                RenderTexture::SetActive(depth);
            else
                BindColorWithTargetDepth(depth, target);
            RenderWithReplacementShader(list, shader, "RenderType");
            // Drawing the items gave the device the transform type of the last object, so the kind
            // is put back to 0 before the camera is set up again.
            GetGfxDevice().SetWorldTransformKind(0, false);
            camera.SetupRender(setupFlags);
        }
    }
    if (depthNormals != nullptr && (mode & 2) != 0)
    {
        if (Shader* shader = SupportedShader("Hidden/Camera-DepthNormalTexture"))
        {
            BindColorWithTargetDepth(depthNormals, target);
            // Materials whose shader has no RenderType tag, or a value the replacement lacks, are
            // left out of the texture.
            RenderWithReplacementShader(list, shader, "RenderType");
            GetGfxDevice().SetWorldTransformKind(0, false);
            camera.SetupRender(setupFlags);
        }
    }
}
