#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Rendering/ImageFilters.h"
#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Camera/Rendering/LightVolumeMeshes.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Rendering/ShadowMaps.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"

namespace PrePassLoopUnit
{
// The OpenGL ES 3.0 device: it copies the depth buffer into a texture the lights can read.
constexpr int kRendererGLES30 = 11;
// The OpenGL ES 2.0 class devices cannot copy depth: the deferred objects are drawn a second
// time into a depth texture of their own.
constexpr int kRendererGLES20 = 8;
constexpr int kRendererGLES20Desktop = 10;
// The Metal device: its light-volume draws feed the meshes' normals too.
constexpr int kRendererMetal = 16;

bool RendersDepthPass(int kind)
{
    return kind == kRendererGLES20 || kind == kRendererGLES20Desktop;
}

int32_t g_LightingMaterial = 0;
int32_t g_CollectMaterial = 0;
int32_t g_CombineMaterial = 0;
int32_t g_VolumeMeshes[3] = {};
int g_HDRKeyword = -1;

// A hidden material made once from the shader found by name (the script mapper, then the
// built-in resources); it follows the shader when the one found changes (a reloaded asset).
// Null while the shader is missing.
Material* HiddenMaterial(int32_t& kept, const char* shaderName, const char* resourceName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = dynamic_cast<Shader*>(GetBuiltinResourceTable().GetResource(Shader::kClassId, resourceName));
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    Material* material = kept != 0 ? dynamic_cast<Material*>(PPtrResolve(kept)) : nullptr;
    if (material != nullptr)
    {
        if (material->GetShader() != shader)
            material->SetShader(shader);
        return material;
    }
    material = Material::CreateMaterial(shader, 13);
    kept = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Material* LightingMaterial()
{
    return HiddenMaterial(g_LightingMaterial, "Hidden/Internal-PrePassLighting", "Internal-PrePassLighting.shader");
}

Material* CombineMaterial()
{
    return HiddenMaterial(g_CombineMaterial, "Hidden/Internal-CombineDepthNormals",
                          "Internal-CombineDepthNormals.shader");
}

Material* CollectMaterial()
{
    return HiddenMaterial(g_CollectMaterial, "Hidden/Internal-PrePassCollectShadows",
                          "Internal-PrePassCollectShadows.shader");
}

// A built-in light-volume mesh, looked up again whenever the kept one is gone or the table
// names another object (built-in resources loaded anew); null when it is missing or has no
// geometry.
Mesh* LightVolumeMesh(int type)
{
    int32_t& kept = g_VolumeMeshes[type];
    const BuiltinResourceTable& table = GetBuiltinResourceTable();
    const char* name = GetLightVolumeMeshName(type);
    Mesh* mesh = kept != 0 && kept == table.GetInstanceID(Mesh::kClassId, name)
                     ? dynamic_cast<Mesh*>(PPtrResolve(kept))
                     : nullptr;
    if (mesh == nullptr)
    {
        mesh = dynamic_cast<Mesh*>(table.GetResource(Mesh::kClassId, name));
        kept = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    return mesh != nullptr && mesh->GetVertexCount() > 0 && mesh->GetSubMeshCount() > 0 ? mesh : nullptr;
}

int DeferredSubShader(const RenderQueueItem& item)
{
    if (item.subShaderIndex != -1)
        return item.subShaderIndex;
    const Prismel::Shader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->pathSubShaders[3] : -1;
}

bool DeferredItemLess(const RenderQueueItem& a, const RenderQueueItem& b)
{
    const int16_t layerA = static_cast<int16_t>(a.sortingData & 0xFFFF);
    const int16_t layerB = static_cast<int16_t>(b.sortingData & 0xFFFF);
    if (layerA != layerB)
        return layerA < layerB;
    const int16_t orderA = static_cast<int16_t>(a.sortingData >> 16), orderB = static_cast<int16_t>(b.sortingData >> 16);
    if (orderA != orderB)
        return orderA < orderB;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    const int32_t ma = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const int32_t mb = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (ma != mb)
        return ma < mb;
    if (a.distance != b.distance)
        return a.distance > b.distance;
    return a.distanceSortingOrder > b.distanceSortingOrder;
}

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (BuiltinShaderParams::Find(name, index))
    {
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
        return;
    }
    FastPropertyName property(name);
    Prismel::GetGlobalProperties().SetVector(property.index, x, y, z, w);
}

RenderTexture* TakeTemporary(int width, int height, int depthFormat, int colorFormat)
{
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, colorFormat, 0, 0, 1)
                                             : nullptr;
    if (texture != nullptr)
    {
        texture->SetFilterMode(0);
        RenderTexture::CreateIfNeeded(texture);
    }
    return texture;
}

// Binds the texture's colour with another target's depth and stencil.
void BindWithDepth(RenderTexture* color, RenderTexture* depthOf, uint32_t flags)
{
    const RenderSurfaceHandle surface = color->GetColorSurfaceHandle();
    RenderTexture* textures[1] = {color};
    RenderTexture::SetActiveBuffers(1, &surface, depthOf->GetDepthSurfaceHandle(), textures, 0, -1, flags);
}

struct StateObjects
{
    DeviceStencilState* baseStencil = nullptr;
    DeviceStencilState* defaultStencil = nullptr;
};

DeviceStencilState* MakeStencil(bool enable, uint8_t readMask, uint8_t writeMask, int func, int pass, int fail,
                                int depthFail)
{
    GfxStencilState s;
    s.stencilEnable = enable ? 1 : 0;
    s.readMask = readMask;
    s.writeMask = writeMask;
    s.stencilFuncFront = s.stencilFuncBack = func;
    s.stencilPassOpFront = s.stencilPassOpBack = pass;
    s.stencilFailOpFront = s.stencilFailOpBack = fail;
    s.stencilZFailOpFront = s.stencilZFailOpBack = depthFail;
    return GetGfxDevice().CreateStencilState(s);
}

// Groups consecutive objects that may share one set-up: statically batched, same material,
// shader, sub-shader, transform kind and property block, near-equal scale and fade.
struct GroupState
{
    int transformType = -1;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    uint32_t propertyHash = 0;
    float inverseScale = 0.0f;
    float lodFade = 0.0f;
    int lightmapIndex = -1;
    LightmapTilingOffset tiling;
    int count = 0;
};

bool SameGroup(const GroupState& a, const GroupState& b, bool staticBatched, bool finalPass)
{
    if (!staticBatched || a.count == 0)
        return false;
    if (a.transformType != b.transformType || a.material != b.material || a.shader != b.shader ||
        a.subShader != b.subShader || a.propertyHash != b.propertyHash ||
        std::fabs(a.inverseScale - b.inverseScale) > 0.000001f)
        return false;
    if (!finalPass)
        return std::fabs(a.lodFade - b.lodFade) <= 0.0625f;
    return std::fabs(a.lodFade - b.lodFade) <= 0.000001f && a.lightmapIndex == b.lightmapIndex &&
           a.tiling.x == b.tiling.x && a.tiling.y == b.tiling.y && a.tiling.z == b.tiling.z && a.tiling.w == b.tiling.w;
}

GroupState GroupOf(const RenderQueueItem& item, int subShader, bool staticBatched)
{
    const VisibleNode& node = *item.node;
    const Renderer* owner = dynamic_cast<const Renderer*>(node.renderer);
    GroupState g;
    g.transformType = node.transformInfo.transformType;
    g.material = item.material;
    g.shader = item.shader;
    g.subShader = subShader;
    g.propertyHash = node.renderer->GetCustomPropertiesHash();
    g.inverseScale = node.transformInfo.invScale;
    g.lodFade = node.lodFade;
    g.lightmapIndex = item.lightmapIndex;
    if (owner != nullptr && !staticBatched)
        g.tiling = owner->GetLightmapTilingOffset();
    return g;
}

int LightModeOfPass(const Prismel::Pass& pass)
{
    return static_cast<int>(pass.lightModeAndOptions >> 16);
}

bool RendererReceivesShadows(const BaseRenderer* renderer)
{
    if (const Renderer* owner = dynamic_cast<const Renderer*>(renderer))
        return owner->GetReceiveShadows();
    if (const IntermediateRenderer* intermediate = dynamic_cast<const IntermediateRenderer*>(renderer))
        return intermediate->GetReceiveShadows();
    return false;
}

bool IsStaticBatched(const BaseRenderer& renderer)
{
    const Renderer* owner = dynamic_cast<const Renderer*>(&renderer);
    return owner != nullptr && owner->IsStaticBatched();
}

bool UsesProbes(const BaseRenderer& renderer)
{
    const Renderer* owner = dynamic_cast<const Renderer*>(&renderer);
    return owner != nullptr && renderer.GetRendererType() != kRendererIntermediate && owner->GetUseLightProbes();
}

bool ProbesLoaded()
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetTetrahedronCount() > 0;
}

void GrowReceivers(MinMaxAABB& bounds, const VisibleNode& node)
{
    GrowBounds(bounds, node.transformInfo.worldAABB);
}

// The base pass: normals into a screen-sized texture, depth and the stencil codes into the
// target's depth buffer. Items without a deferred sub-shader go to the leftovers.
RenderTexture* RenderBasePass(RenderLoopContext& context, std::vector<RenderQueueItem>& list, RenderTexture* target,
                              const LightLayerMap& layers, std::vector<RenderQueueItem>& leftovers,
                              MinMaxAABB& receivers, StateObjects& states)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    device.SetWorldTransformKind(0, false);
    RenderTexture* normals = TakeTemporary(target->GetWidth(), target->GetHeight(), kDepthFormatNone, kRTFormatARGB32);
    if (normals == nullptr)
        return nullptr;
    AddRenderLoopTemporary(context, normals);
    const bool keepDepth = camera.GetClearFlags() == kClearNothing;
    BindWithDepth(normals, target, keepDepth ? kFlagDontRestoreColor : (kFlagDontRestoreColor | kFlagDontRestoreDepth));
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(keepDepth ? 1u : 7u, clear, 1.0f, 0);
    device.SetViewMatrix(context.viewMatrix);

    const bool probeLit = ProbesLoaded() && GetLightmapSettingsView().mode != 1;
    leftovers.reserve(list.size() / 16);
    // The set-up data holds the nearer of the far clip and the quality level's distance.
    const QualitySettings* quality = GetQualitySettings();
    const float shadowDistance = context.cullingParameters != nullptr ? context.cullingParameters->shadowDistance
                                 : quality != nullptr                 ? quality->GetShadowDistance()
                                                                      : 0.0f;
    const Matrix4x4f& view = context.viewMatrix;
    const Vector3f viewZ(std::fabs(view.Get(2, 0)), std::fabs(view.Get(2, 1)), std::fabs(view.Get(2, 2)));

    BatchRenderer batcher;
    GroupState group;
    int lastPass = -1;
    int lastCode = -1;
    for (RenderQueueItem& item : list)
    {
        VisibleNode& node = *item.node;
        BaseRenderer* renderer = node.renderer;
        const AABB& box = node.transformInfo.worldAABB;
        const float reach = viewZ.x * box.m_Extent.x + viewZ.y * box.m_Extent.y + viewZ.z * box.m_Extent.z;
        const bool inRange = item.viewDepth <= shadowDistance || item.viewDepth - reach <= shadowDistance;
        const bool receives = inRange && RendererReceivesShadows(renderer);
        const int sub = DeferredSubShader(item);
        if (sub < 0)
        {
            if (receives)
                GrowReceivers(receivers, node);
            leftovers.push_back(item);
            continue;
        }
        const bool staticBatched = IsStaticBatched(*renderer);
        const GroupState current = GroupOf(item, sub, staticBatched);
        if (SameGroup(group, current, staticBatched, false))
            ++group.count;
        else
        {
            batcher.Flush();
            group = current;
            group.count = 1;
        }
        SetObjectScaleAndLODFade(node.lodFade, node.transformInfo.invScale);
        SetupCustomProperties(*renderer);

        int code = 128;
        if (item.lightmapIndex >= 254 && !(probeLit && UsesProbes(*renderer)))
            code = 192;
        if (!inRange)
            code |= 32;
        const int layerValue = layers.value[renderer->GetLayer() & 31];
        if (layerValue >= 0)
            code |= 1 << layerValue;

        const Prismel::SubShader& subShader = *item.shader->GetRuntimeShader()->subShaders[static_cast<size_t>(sub)];
        for (int j = 0; j < subShader.passCount; ++j)
        {
            if (LightModeOfPass(*subShader.passes[static_cast<size_t>(j)]) != Prismel::kPassPrePassBase)
                continue;
            const ShaderChannelBindings* bindings = nullptr;
            if (j != lastPass || code != lastCode || group.count <= 1)
            {
                if (j != lastPass || code != lastCode)
                    batcher.Flush();
                device.SetStencilState(states.baseStencil, code);
                bindings = item.material->SetPassWithSubShader(j, item.shader, sub);
                lastPass = j;
                lastCode = code;
            }
            else
                bindings = batcher.GetPendingBindings();
            if (receives)
                GrowReceivers(receivers, node);
            if (bindings != nullptr)
            {
                batcher.Add(renderer, item.subsetIndex, bindings, node.transformInfo.worldMatrix,
                            static_cast<uint32_t>(node.transformInfo.transformType));
                ++context.stats.deferredBasePasses;
            }
        }
    }
    batcher.Flush();
    context.stats.deferredLeftovers = static_cast<int>(leftovers.size());
    return normals;
}

// One light volume: the light's screen rectangle drawn at depth 0 in a full-screen orthographic
// view, each corner carrying the camera-space ray through it.
void DrawLightQuad(Camera& camera, const VisibleLight& light)
{
    GfxDevice& device = GetGfxDevice();
    // All three matrices: the full-screen load resets the world as well.
    GfxMatrixStateSaver saved(device);
    LoadFullScreenOrtho(device, 0.0f, camera.GetProjectionFar());
    const Rectf r = light.screenRect;
    const float xs[4] = {r.x, r.x, r.x + r.width, r.x + r.width};
    const float ys[4] = {r.y, r.y + r.height, r.y + r.height, r.y};
    const float nearDepth = 1.001f * camera.GetProjectionNear();
    device.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f ray = camera.ViewportToCameraSpace(Vector3f(xs[i], ys[i], nearDepth));
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateVertex(xs[i], ys[i], 0.0f);
    }
    device.ImmediateEnd();
}

struct LightingInputs
{
    RenderTexture* target = nullptr;
    RenderTexture* lightBuffer = nullptr;
    RenderTexture* sceneDepth = nullptr;
    // Without a depth pass or a depth copy (Metal) the lights sample the target's own depth
    // buffer by its texture ID.
    TextureID sceneDepthID = 0;
    const LightLayerMap* layers = nullptr;
    const StateObjects* states = nullptr;
    float fade[4] = {};
    int lightmapsMode = 0;
    int qualityShadows = 0;
    // The camera renders HDR: the light buffer holds light in a float format, starting at 0.
    bool hdr = false;
    MinMaxAABB receivers;
    // The camera's matrices, put back after a light's shadow map took the device.
    Matrix4x4f view;
    Matrix4x4f projection;
};

// The mesh that encloses a point or spot light and its matrix; null for other lights or when
// the built-in mesh is missing (the light is then drawn as a screen quad).
Mesh* LightVolume(const VisibleLight& visible, Matrix4x4f& matrix)
{
    const Light& light = *visible.light;
    const float range = light.GetRange();
    if (visible.type == kLightPoint)
    {
        // The finer sphere only where the light covers much of the view.
        const int shape = visible.screenRect.height > 0.25f ? kLightVolumeIcosphere : kLightVolumeIcosahedron;
        Mesh* mesh = LightVolumeMesh(shape);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range, range, range));
        matrix.SetTranslate(light.GetWorldPosition());
        matrix.Multiply(scale);
        return mesh;
    }
    if (visible.type == kLightSpot)
    {
        Mesh* mesh = LightVolumeMesh(kLightVolumePyramid);
        const float c = std::max(light.GetCotanHalfSpotAngle(), 0.0001f);
        Matrix4x4f lightMatrix;
        light.GetWorldToLightMatrix().Invert(lightMatrix);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / c, range / c, range));
        matrix = lightMatrix;
        matrix.Multiply(scale);
        return mesh;
    }
    return nullptr;
}

// Collects a directional light's shadow map into a screen-sized texture: a full-screen quad
// whose corners carry the camera-frame point of the far plane behind them. The map goes back to
// the pool; answers the collected texture (null when none could be made).
RenderTexture* CollectShadows(Camera& camera, RenderTexture* shadowMap, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    Material* collect = CollectMaterial();
    RenderTexture* collected = collect != nullptr ? TakeTemporary(width, height, kDepthFormatNone, kRTFormatARGB32)
                                                  : nullptr;
    if (collected == nullptr)
    {
        if (pool != nullptr)
            pool->ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    RenderTexture::SetActive(collected);
    const float clear[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    device.Clear(1, clear, 1.0f, 0);
    LoadFullScreenOrtho(device);
    static const FastPropertyName s_ShadowMap("_ShadowMapTexture");
    collect->SetTexture(s_ShadowMap.index, shadowMap);
    Matrix4x4f worldToCamera;
    if (Transform* transform = GetTransformOf(camera.GetGameObject()))
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
    if (collect->SetPass(0) != nullptr)
    {
        const float far = camera.GetProjectionFar();
        const float xs[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float ys[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device.ImmediateBegin(kPrimitiveQuads);
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(xs[i], ys[i], far));
            Vector3f ray;
            TransformPoints3x4(worldToCamera, &world, &ray, 1);
            device.ImmediateTexCoordAll(xs[i], ys[i], 0.0f);
            device.ImmediateNormal(ray.x, ray.y, ray.z);
            device.ImmediateVertex(xs[i], ys[i], 0.1f);
        }
        device.ImmediateEnd();
    }
    collect->SetTexture(s_ShadowMap.index, nullptr);
    if (pool != nullptr)
        pool->ReleaseTempBuffer(shadowMap);
    return collected;
}

// Renders a light's shadow map for the receivers and readies the lighting material to read it:
// a directional light's map collected in screen space, a spot light's map or a point light's
// cube read directly. Answers the texture the lighting reads (a pool temporary), null without
// shadows. The light buffer and the camera's matrices are bound again afterwards.
RenderTexture* RenderLightShadows(RenderLoopContext& context, LightingInputs& in, const VisibleLight& visible,
                                  Material& lighting)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    const Light& light = *visible.light;
    const QualitySettings* quality = GetQualitySettings();
    const QualitySetting level = quality != nullptr ? quality->GetCurrent() : QualitySetting();
    const ShadowCapabilities caps = GetShadowCapabilities();
    const ShadowSettings& settings = light.GetShadows();
    const int shadowType = in.qualityShadows == 1 ? 1 : settings.m_Type;
    SetShadowKeywords(visible.type, shadowType, false, true, caps, level);
    device.SetViewMatrix(context.viewMatrix);
    device.SetStencilState(in.states->defaultStencil, 0);
    device.DiscardActiveRenderTargets();
    Matrix4x4f matrices[4];
    ShadowCullingParameters split;
    RenderTexture* texture = RenderLightShadowMaps(*context.cullingParameters, visible, in.receivers, matrices, &split);
    if (texture != nullptr)
    {
        SetGlobalVector("_LightShadowData", 1.0f - settings.m_Strength, 0.0f, 0.0f, 0.0f);
        int slot = -1;
        if (visible.type != kLightPoint && BuiltinShaderParams::FindMatrix("_World2Shadow", slot))
            device.GetBuiltinParamValues().SetMatrixParam(slot, matrices[0]);
        if (visible.type == kLightPoint)
        {
            const Vector3f& p = light.GetWorldPosition();
            SetGlobalVector("_LightPositionRange", p.x, p.y, p.z, 1.0f / std::max(light.GetRange(), 0.0001f));
        }
        if (visible.type == kLightDirectional)
        {
            SetupShadowCollectorParams(matrices, split.splitDistances, split.splitSpheres);
            SetShadowKeywords(visible.type, shadowType, false, false, caps, level);
            texture = CollectShadows(camera, texture, in.target->GetWidth(), in.target->GetHeight());
            SetShadowKeywords(visible.type, shadowType, true, true, caps, level);
            if (texture != nullptr && shadowType == 2 && SoftShadowsEnabled(caps, level))
                texture =
                    BlurScreenSpaceShadows(texture, camera.GetFar(), settings.m_Softness, settings.m_SoftnessFade);
        }
    }
    if (texture != nullptr)
    {
        const float w = 0.5f / static_cast<float>(std::max(texture->GetWidth(), 1));
        const float h = 0.5f / static_cast<float>(std::max(texture->GetHeight(), 1));
        SetGlobalVector("_ShadowOffsets0", -w, -h, 0, 0);
        SetGlobalVector("_ShadowOffsets1", w, -h, 0, 0);
        SetGlobalVector("_ShadowOffsets2", -w, h, 0, 0);
        SetGlobalVector("_ShadowOffsets3", w, h, 0, 0);
        static const FastPropertyName s_ShadowMap("_ShadowMapTexture");
        lighting.SetTexture(s_ShadowMap.index, texture);
        ++context.stats.deferredShadowedLights;
    }
    else
        DisableShadowKeywords();
    BindWithDepth(in.lightBuffer, in.target, kFlagDontRestoreColor);
    camera.SetupRender(0);
    device.SetProjectionMatrix(in.projection);
    device.SetViewMatrix(in.view);
    device.SetWorldMatrix(Matrix4x4f());
    device.SetWorldTransformKind(0, false);
    return texture;
}

// The volume meshes feed positions only, and on Metal their normals as well: the pass's other
// inputs are left unfed rather than read from channels the mesh lacks.
ShaderChannelBindings PositionsOnly(const ShaderChannelBindings& bindings)
{
    const bool keepNormals = GetDeviceCapabilities().rendererKind == kRendererMetal;
    ShaderChannelBindings positions = bindings;
    for (int target = 0; target < kVertexCompTargetCount; ++target)
    {
        const int source = positions.GetSourceForTarget(target);
        if (source >= 0 && source != kShaderChannelVertex && !(keepNormals && source == kShaderChannelNormal))
            positions.Unbind(target);
    }
    uint32_t kept = kShaderChannelMaskVertex;
    if (keepNormals)
        kept |= kShaderChannelMaskNormal;
    positions.sourceMap &= kept;
    return positions;
}

void SetDepthAndCull(GfxDevice& device, int cull, int depthFunc)
{
    GfxRasterState raster;
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = depthFunc;
    device.SetDepthState(device.CreateDepthState(depth));
}

void SetColorWrites(GfxDevice& device, int mask)
{
    GfxBlendState blend;
    blend.renderTargetWriteMask = mask;
    device.SetBlendState(device.CreateBlendState(blend), 0.0f);
}

// No light yet: (0, 0, 0, 0) in an HDR buffer of light, (1, 1, 1, 1) in one stored as exp2(-light).
void ClearLightBuffer(GfxDevice& device, bool hdr)
{
    const float none[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
    device.Clear(1, none, 1.0f, 0);
}

// One light into the light buffer. Answers the main light's shadow texture (for the objects
// drawn forward afterwards); any other light's goes back to the pool here.
RenderTexture* RenderLight(RenderLoopContext& context, LightingInputs& in, const VisibleLight& visible,
                           Material& lighting, bool isMain)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    const Light& light = *visible.light;
    const int type = light.GetType();
    const int baked = type == kLightArea ? 2 : visible.lightmappingMode;
    if (in.lightBuffer == nullptr)
    {
        const int format = in.hdr ? device.GetDefaultHDRRenderTextureFormat() : kRTFormatARGB32;
        in.lightBuffer = TakeTemporary(in.target->GetWidth(), in.target->GetHeight(), kDepthFormatNone, format);
        if (in.lightBuffer == nullptr)
            return nullptr;
        BindWithDepth(in.lightBuffer, in.target, kFlagDontRestoreColor);
        ClearLightBuffer(device, in.hdr);
    }
    light.ApplyKeyword();
    const ColorRGBAf color = light.GetFinalColor();
    int matrixIndex = -1;
    if (type != kLightArea && BuiltinShaderParams::FindMatrix("_LightMatrix0", matrixIndex))
        light.ComputeTextureMatrix(light.GetWorldToLightMatrix(),
                                   device.GetBuiltinParamValues().GetWritableMatrixParam(matrixIndex));

    // A volume reaching both in front of the near plane and beyond the far plane covers the
    // whole view: a screen quad does the same with fewer pixels tested.
    const bool local = type == kLightPoint || type == kLightSpot;
    Matrix4x4f volumeMatrix;
    Mesh* volume = nullptr;
    if (local && !(visible.touchesNearPlane && visible.touchesFarPlane))
        volume = LightVolume(visible, volumeMatrix);
    const bool asQuad = volume == nullptr;
    const Vector3f p = light.GetWorldPosition();
    const Vector3f d = light.GetWorldForward();
    const float range = light.GetRange();
    static const FastPropertyName s_AsQuad("_LightAsQuad");
    Prismel::GetGlobalProperties().SetFloat(s_AsQuad.index, asQuad ? 1.0f : 0.0f);
    SetGlobalVector("_LightPos", p.x, p.y, p.z, range > 0.0f ? 1.0f / (range * range) : 0.0f);
    SetGlobalVector("_LightDir", d.x, d.y, d.z, 0.0f);
    SetGlobalVector("_LightColor", color.r * 2.0f, color.g * 2.0f, color.b * 2.0f, color.a * 2.0f);
    // The light's cookie (a spot light without one of its own has the default spot cookie) and
    // the attenuation ramp.
    static const FastPropertyName s_LightTexture0("_LightTexture0");
    static const FastPropertyName s_LightTextureB0("_LightTextureB0");
    const int32_t cookie = light.GetLightTextureID();
    lighting.SetTexture(s_LightTexture0.index, cookie != 0 ? PPtrResolve(cookie) : nullptr);
    lighting.SetTexture(s_LightTextureB0.index, static_cast<Object*>(GetAttenuationTexture()));

    RenderTexture* shadows = nullptr;
    if (light.GetShadows().m_Type != 0 && visible.castsShadowsInView && !IsEmptyBounds(in.receivers) &&
        in.qualityShadows != 0 && context.cullingParameters != nullptr &&
        DeviceSupportsShadows(GetShadowCapabilities()))
        shadows = RenderLightShadows(context, in, visible, lighting);
    else
        DisableShadowKeywords();
    light.ApplyKeyword();

    // Which pixels the light may touch: deferred objects (bit 7), lit dynamically (bit 6) when
    // the light is baked, outside the layers the light leaves out.
    int references[2] = {0, 0};
    int passes = 1;
    if (baked == 1 && in.lightmapsMode != 1)
        references[0] = 64;
    else if (baked != 0)
    {
        references[0] = 64;
        passes = 2;
    }
    int excluded = 0;
    if (visible.cullingMask != 0xFFFFFFFFu)
        for (int layer = 0; layer < 32; ++layer)
            if (!(visible.cullingMask & (1u << layer)) && in.layers->value[layer] >= 0)
                excluded |= 1 << in.layers->value[layer];

    // A volume wholly between the clip planes first marks (bit 4) the pixels whose surface lies
    // inside it: the depth test fails for exactly one of its faces there.
    bool markVolume =
        volume != nullptr && !visible.touchesNearPlane && !visible.touchesFarPlane && baked == 0 && local;
    if (markVolume)
    {
        // Only positions matter with colour writes off: without a usable empty material (its
        // shader missing) the lighting pass draws the marks as well; without either no marks.
        const ShaderChannelBindings* marker = Material::GetEmptyMaterial()->SetPass(0);
        if (marker == nullptr)
            marker = lighting.SetPass(0);
        markVolume = marker != nullptr;
        if (markVolume)
        {
            SetColorWrites(device, 0);
            SetDepthAndCull(device, kCullOff, kFuncLEqual);
            DeviceStencilState* mark = MakeStencil(true, 255, 16, excluded != 0 ? kFuncNotEqual : kFuncAlways,
                                                   kStencilOpKeep, kStencilOpKeep, kStencilOpInvert);
            device.SetStencilState(mark, excluded | 192);
            DrawMeshNowWithMatrix(PositionsOnly(*marker), *volume, volumeMatrix, -1);
            SetColorWrites(device, 15);
        }
    }
    // Seen from inside (the camera within the volume, its far side before the far plane) only
    // the back faces lie beyond the lit surfaces.
    const bool fromInside = volume != nullptr && visible.touchesNearPlane && !visible.touchesFarPlane;

    ++context.stats.deferredLights;
    if (volume != nullptr)
        ++context.stats.deferredLightVolumes;
    const float strength = light.GetShadows().m_Strength;
    for (int i = 0; i < passes; ++i)
    {
        const bool first = baked == 0 || i == 0;
        SetGlobalVector("movra_LightmapFade", in.fade[0], in.fade[1], first ? 0.0f : in.fade[2],
                        first ? 0.0f : in.fade[3]);
        SetGlobalVector("_LightShadowData", 1.0f - strength, in.fade[1], first ? in.fade[2] : 0.0f,
                        first ? in.fade[3] : 0.0f);
        // The cookie is read from its sharpest mip levels: the light-space coordinates' screen
        // derivatives jump between neighbouring pixels of unrelated surfaces.
        if (Prismel::PropertySheet* sheet = lighting.GetProperties())
            sheet->GetOrCreateTexEnv(s_LightTexture0.index)->SetMipBias(-8.0f);
        const ShaderChannelBindings* bindings = lighting.SetPass(in.hdr && lighting.GetPassCount() > 1 ? 1 : 0);
        int readMask = excluded | (first ? (baked ? 192 : 128) : (baked ? 224 : 160));
        int reference = references[i] + 128;
        DeviceStencilState* stencil = nullptr;
        if (markVolume)
        {
            readMask |= 16;
            reference |= 16;
            stencil = MakeStencil(true, static_cast<uint8_t>(readMask), 16, kFuncEqual, kStencilOpZero, kStencilOpZero,
                                  kStencilOpZero);
        }
        else
            stencil = MakeStencil(true, static_cast<uint8_t>(readMask), 255, kFuncEqual, kStencilOpKeep,
                                  kStencilOpKeep, kStencilOpKeep);
        device.SetStencilState(stencil, reference);
        // A screen quad has no back to cull, whichever way the target flips it.
        if (asQuad)
            SetDepthAndCull(device, kCullOff, kFuncLEqual);
        else if (fromInside)
            SetDepthAndCull(device, kCullFront, kFuncGreater);
        else
            SetDepthAndCull(device, kCullBack, kFuncLEqual);
        if (bindings == nullptr)
            continue;
        if (asQuad)
            DrawLightQuad(camera, visible);
        else
            DrawMeshNowWithMatrix(PositionsOnly(*bindings), *volume, volumeMatrix, -1);
    }
    if (shadows != nullptr)
    {
        static const FastPropertyName s_ShadowMap("_ShadowMapTexture");
        lighting.SetTexture(s_ShadowMap.index, nullptr);
        if (!isMain)
        {
            if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
                pool->ReleaseTempBuffer(shadows);
            shadows = nullptr;
        }
    }
    return shadows;
}

// Draws every visible light into the light buffer (the main light last); without lights a
// small buffer stands for "no light". Answers the light buffer; the main light's collected
// shadows go to `collected`.
RenderTexture* RenderLighting(RenderLoopContext& context, const VisibleLightList& lights, LightingInputs& in,
                              RenderTexture* normals, RenderTexture*& collected)
{
    GfxDevice& device = GetGfxDevice();
    Material* lighting = LightingMaterial();
    const QualitySettings* quality = GetQualitySettings();
    in.qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    if (!IsEmptyBounds(in.receivers))
    {
        in.receivers.m_Min = in.receivers.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
        in.receivers.m_Max = in.receivers.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    }
    static const FastPropertyName s_Depth("_CameraDepthTexture");
    static const FastPropertyName s_Normals("_CameraNormalsTexture");
    if (GetDeviceCapabilities().hasSampleableDepthBuffer)
    {
        if (in.sceneDepth != nullptr)
            in.sceneDepth->SetGlobalShaderProperty(s_Depth.index);
        else if (in.sceneDepthID != 0)
            Prismel::GetGlobalProperties().SetTextureWithPlacement(
                s_Depth.index, in.sceneDepthID, normals->GetWidth(), normals->GetHeight(),
                in.target->GetTexelSizeX(), in.target->GetTexelSizeY(), 1.0f, 1.0f);
    }
    normals->SetGlobalShaderProperty(s_Normals.index);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetWorldTransformKind(0, false);
    Matrix4x4f world;
    device.GetViewMatrix(in.view);
    device.GetProjectionMatrix(in.projection);
    device.GetWorldMatrix(world);
    device.SetWorldMatrix(Matrix4x4f());
    if (lighting != nullptr && (in.sceneDepth != nullptr || in.sceneDepthID != 0))
    {
        const size_t first = lights.hasMainLight ? 1 : 0;
        for (size_t i = first; i < lights.lights.size(); ++i)
            if (lights.lights[i].onScreen)
                RenderLight(context, in, lights.lights[i], *lighting, false);
        if (lights.hasMainLight && !lights.lights.empty())
            collected = RenderLight(context, in, lights.lights[0], *lighting, true);
        if (collected != nullptr)
            AddRenderLoopTemporary(context, collected);
    }
    DisableShadowKeywords();
    const bool dual = in.lightmapsMode == 1;
    SetGlobalVector("movra_LightmapFade", in.fade[0], in.fade[1], dual ? in.fade[2] : 1.0f, dual ? in.fade[3] : 1.0f);
    device.SetStencilState(in.states->defaultStencil, 0);
    if (in.lightBuffer == nullptr)
    {
        in.lightBuffer = TakeTemporary(16, 16, kDepthFormatNone, kRTFormatARGB32);
        if (in.lightBuffer != nullptr)
        {
            RenderTexture::SetActive(in.lightBuffer);
            ClearLightBuffer(device, in.hdr);
        }
        RenderSurfaceHandle targetDepth = in.target->GetDepthSurfaceHandle();
        device.DiscardContents(targetDepth);
    }
    device.SetProjectionMatrix(in.projection);
    device.SetViewMatrix(in.view);
    device.SetWorldMatrix(world);
    device.SetWireframe(wireframe);
    return in.lightBuffer;
}

// The final pass: every deferred object again, now into the camera target, with the light
// buffer, lightmaps, ambient and probe light.
void RenderFinalPass(RenderLoopContext& context, std::vector<RenderQueueItem>& list, RenderTexture* target,
                     RenderTexture* lightBuffer, bool hdr, bool linear)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    device.SetWorldTransformKind(0, false);
    camera.SetupRender(2);
    device.SetViewMatrix(context.viewMatrix);
    device.SetSRGBWrite(!hdr && linear && target->GetSRGBReadWrite());
    camera.Clear(true);
    static const FastPropertyName s_LightBuffer("_LightBuffer");
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalShaderProperty(s_LightBuffer.index);
    if (g_HDRKeyword < 0)
        g_HDRKeyword = ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON");
    if (hdr)
        EnableKeyword(GlobalShaderKeywords, g_HDRKeyword);
    else
        DisableKeyword(GlobalShaderKeywords, g_HDRKeyword);
    RenderSettings* settings = GetRenderSettings();
    const ColorRGBAf ambient =
        settings != nullptr ? ColorToActiveColorSpace(settings->GetAmbientLight()) : ColorRGBAf(0, 0, 0, 0);
    const LightProbes* probes = GetLightProbes();
    const bool probesLoaded = ProbesLoaded();
    const LightmapSettingsView& lightmaps = GetLightmapSettingsView();

    BatchRenderer batcher;
    GroupState group;
    int lastPass = -1;
    for (RenderQueueItem& item : list)
    {
        const int sub = DeferredSubShader(item);
        if (sub < 0)
            continue;
        VisibleNode& node = *item.node;
        BaseRenderer* renderer = node.renderer;
        const bool staticBatched = IsStaticBatched(*renderer);
        const GroupState current = GroupOf(item, sub, staticBatched);
        if (SameGroup(group, current, staticBatched, true))
            ++group.count;
        else
        {
            batcher.Flush();
            group = current;
            group.count = 1;
        }
        SetObjectScaleAndLODFade(node.lodFade, node.transformInfo.invScale);
        SetupCustomProperties(*renderer);
        const Prismel::SubShader& subShader = *item.shader->GetRuntimeShader()->subShaders[static_cast<size_t>(sub)];
        for (int j = 0; j < subShader.passCount; ++j)
        {
            if (LightModeOfPass(*subShader.passes[static_cast<size_t>(j)]) != Prismel::kPassPrePassFinal)
                continue;
            if (j != lastPass)
                batcher.Flush();
            const ShaderChannelBindings* bindings = batcher.GetPendingBindings();
            if (j != lastPass || group.count < 2)
            {
                SetupLightmaps(lightmaps, item.lightmapIndex, current.tiling, false);
                float sh[27] = {};
                if (probesLoaded && UsesProbes(*renderer))
                {
                    Renderer* owner = dynamic_cast<Renderer*>(renderer);
                    Vector3f position = node.transformInfo.worldAABB.m_Center;
                    if (const Transform* anchor =
                            dynamic_cast<const Transform*>(PPtrResolve(owner->GetLightProbeAnchorID())))
                        position = anchor->GetPosition();
                    float weights[4];
                    float t = 0.0f;
                    int hint = -1;
                    probes->GetInterpolatedSH(position, owner, hint, sh, weights, t);
                }
                sh[0] += ambient.r * 3.5449078f;
                sh[1] += ambient.g * 3.5449078f;
                sh[2] += ambient.b * 3.5449078f;
                SetupSHConstants(sh);
                bindings = item.material->SetPassWithSubShader(j, item.shader, sub);
                lastPass = j;
            }
            if (bindings != nullptr)
            {
                batcher.Add(renderer, item.subsetIndex, bindings, node.transformInfo.worldMatrix,
                            static_cast<uint32_t>(node.transformInfo.transformType));
                ++context.stats.deferredFinalPasses;
            }
        }
    }
    batcher.Flush();
    device.SetSRGBWrite(false);
}
// The camera's depth-normals texture from the scene depth and the normals texture, for a
// camera that asks for one; none while the combine shader is missing.
RenderTexture* CombineDepthNormals(RenderLoopContext& context, RenderTexture* target)
{
    Material* combine = CombineMaterial();
    RenderTexture* combined =
        combine != nullptr ? TakeTemporary(target->GetWidth(), target->GetHeight(), kDepthFormatNone, kRTFormatARGB32)
                           : nullptr;
    if (combined == nullptr)
        return nullptr;
    AddRenderLoopTemporary(context, combined);
    RenderTexture::SetActive(combined);
    const float cleared[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GetGfxDevice().Clear(1, cleared, 1.0f, 0);
    ImageFilters::BlitMaterial(nullptr, combined, combine, 0, false);
    static const FastPropertyName s_DepthNormals("_CameraDepthNormalsTexture");
    combined->SetGlobalShaderProperty(s_DepthNormals.index);
    ++context.stats.deferredDepthNormals;
    context.camera->SetupRender(2);
    return combined;
}
} // namespace PrePassLoopUnit

void BuildLightLayerMap(LightLayerMap& map, uint32_t mask)
{
    map.mask = mask;
    map.count = 0;
    int next = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        map.value[layer] = -1;
        if (!(mask & (1u << layer)))
            continue;
        if (next >= 0)
            map.value[layer] = next--;
        ++map.count;
    }
}

uint32_t LightLayerMaskOfListedLights()
{
    if (Light::GetFirstListed() == nullptr)
        return 0;
    uint32_t all = 0xFFFFFFFFu;
    for (const Light* light = Light::GetFirstListed(); light != nullptr; light = light->GetNextListed())
        all &= light->GetCullingMask() == 0 ? 0xFFFFFFFFu : light->GetCullingMask();
    return ~all;
}

namespace PrePassLoopUnit
{
// Leftovers drawn into the target's depth with the depth-texture replacement shader, so that
// the depth the lights and the shadow collection read holds them too: every leftover when the
// camera asks for a depth texture, else those that receive shadows and can be drawn forward,
// when the main light is a shadowed directional light. Colour writes are off in that shader,
// so the normals texture bound with the depth keeps its contents.
// On the devices with a depth pass of their own the lights read that texture, so the leftovers
// go into it instead of the target's depth.
void DrawLeftoversIntoDepth(RenderLoopContext& context, const std::vector<RenderQueueItem>& leftovers,
                            const VisibleLightList& lights, RenderTexture* normals, RenderTexture* target,
                            RenderTexture* depthPass)
{
    if (!GetDeviceCapabilities().hasSampleableDepthBuffer || leftovers.empty())
        return;
    const bool wantsDepth = (context.camera->GetDepthTextureMode() & 1) != 0;
    const Light* main = lights.hasMainLight && !lights.lights.empty() ? lights.lights[0].light : nullptr;
    const bool shadowedSun =
        main != nullptr && main->GetType() == kLightDirectional && main->GetShadows().m_Type != 0;
    if (!wantsDepth && !shadowedSun)
        return;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthTexture") : nullptr;
    if (shader == nullptr || !shader->IsSupported())
        return;
    std::vector<VisibleNode> nodes;
    nodes.reserve(leftovers.size());
    const VisibleNode* last = nullptr;
    for (const RenderQueueItem& item : leftovers)
    {
        // The replacement draw takes every material of a renderer: each node once.
        if (item.node == last)
            continue;
        if (!wantsDepth)
        {
            const Prismel::Shader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
            if (!RendererReceivesShadows(item.node->renderer) || runtime == nullptr || runtime->pathSubShaders[2] < 0)
                continue;
        }
        last = item.node;
        if (std::none_of(nodes.begin(), nodes.end(),
                         [&](const VisibleNode& n) { return n.renderer == item.node->renderer; }))
            nodes.push_back(*item.node);
    }
    if (nodes.empty())
        return;
    if (depthPass != nullptr)
        RenderTexture::SetActive(depthPass);
    else
        BindWithDepth(normals, target, 0);
    RenderWithReplacementShader(nodes, shader, "RenderType");
    GetGfxDevice().SetWorldTransformKind(0, false);
    context.stats.deferredLeftoversInDepth = static_cast<int>(nodes.size());
}

// The scene depth on a device that cannot read back its depth buffer: the deferred objects'
// base passes drawn again, one by one, into a depth texture the lights can sample. The stencil
// codes stay in the target's own depth buffer for the lights' tests.
RenderTexture* RenderDepthPass(RenderLoopContext& context, std::vector<RenderQueueItem>& list, RenderTexture* target)
{
    RenderTexture* depth = TakeTemporary(target->GetWidth(), target->GetHeight(), kDepthFormat24, kRTFormatDepth);
    if (depth == nullptr)
        return nullptr;
    AddRenderLoopTemporary(context, depth);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(depth);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(7u, clear, 1.0f, 0);
    device.SetViewMatrix(context.viewMatrix);
    for (RenderQueueItem& item : list)
    {
        const int sub = DeferredSubShader(item);
        if (sub < 0)
            continue;
        VisibleNode& node = *item.node;
        BaseRenderer* renderer = node.renderer;
        SetObjectScaleAndLODFade(node.lodFade, node.transformInfo.invScale);
        SetupCustomProperties(*renderer);
        const Prismel::SubShader& subShader = *item.shader->GetRuntimeShader()->subShaders[static_cast<size_t>(sub)];
        for (int j = 0; j < subShader.passCount; ++j)
        {
            if (LightModeOfPass(*subShader.passes[static_cast<size_t>(j)]) != Prismel::kPassPrePassBase)
                continue;
            const ShaderChannelBindings* bindings = item.material->SetPassWithSubShader(j, item.shader, sub);
            if (bindings == nullptr)
                continue;
            SetupObjectMatrix(node.transformInfo.worldMatrix, static_cast<uint32_t>(node.transformInfo.transformType));
            renderer->Render(item.subsetIndex, *bindings);
            ++context.stats.deferredDepthPasses;
        }
    }
    device.SetWorldTransformKind(0, false);
    return depth;
}
} // namespace PrePassLoopUnit

bool PrePassRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list,
                       std::vector<RenderQueueItem>& leftovers, RenderTexture*& collectedShadows,
                       const VisibleLightList& lights, bool linear)
{
    using namespace PrePassLoopUnit;
    collectedShadows = nullptr;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const int kind = GetDeviceCapabilities().rendererKind;
    if (target == nullptr)
        return false;
    std::sort(list.begin(), list.end(), &DeferredItemLess);

    float data[4];
    float fadeCenter[4];
    ComputeShadowFadeParams(camera, data, fadeCenter, 1.0f);
    SetGlobalVector("movra_LightmapFade", data[0], data[1], data[2], data[3]);
    SetGlobalVector("movra_ShadowFadeCenterAndType", fadeCenter[0], fadeCenter[1], fadeCenter[2], fadeCenter[3]);
    RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr)
    {
        const ColorRGBAf ambient = ColorToActiveColorSpace(settings->GetAmbientLight());
        SetGlobalVector("movra_Ambient", ambient.r, ambient.g, ambient.b, settings->GetAmbientLight().a);
    }

    RenderTexture::CreateIfNeeded(target);
    LightLayerMap layers;
    // From every light of the light manager, in this camera's view or not.
    BuildLightLayerMap(layers, LightLayerMaskOfListedLights());
    StateObjects states;
    states.baseStencil = MakeStencil(true, 255, 0xEF, kFuncAlways, kStencilOpReplace, kStencilOpKeep, kStencilOpKeep);
    states.defaultStencil = MakeStencil(false, 255, 255, kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
    Prismel::SetPassStencilEnabled(false);

    LightingInputs in;
    in.receivers = EmptyBounds();
    RenderTexture* normals = RenderBasePass(context, list, target, layers, leftovers, in.receivers, states);
    if (normals == nullptr)
    {
        Prismel::SetPassStencilEnabled(true);
        device.SetStencilState(states.defaultStencil, 0);
        leftovers.clear();
        camera.SetupRender(2);
        return false;
    }
    RenderTexture* depth = nullptr;
    if (RendersDepthPass(kind))
    {
        device.SetStencilState(states.defaultStencil, 0);
        depth = RenderDepthPass(context, list, target);
        DrawLeftoversIntoDepth(context, leftovers, lights, normals, target, depth);
    }
    else if (kind == kRendererGLES30)
    {
        DrawLeftoversIntoDepth(context, leftovers, lights, normals, target, nullptr);
        // The lights read depth from a copy: the target's own depth stays bound for their tests.
        depth = TakeTemporary(target->GetWidth(), target->GetHeight(), target->GetDepthFormat(), kRTFormatDepth);
        if (depth != nullptr)
        {
            AddRenderLoopTemporary(context, depth);
            device.ResolveDepthIntoTexture(depth->GetColorSurfaceHandle(), depth->GetDepthSurfaceHandle());
        }
    }
    else
    {
        DrawLeftoversIntoDepth(context, leftovers, lights, normals, target, nullptr);
        // The lights sample the target's depth buffer while it stays bound for their stencil tests.
        if (target->IsDepthSampleable())
            in.sceneDepthID = target->GetDepthTextureID();
    }

    in.target = target;
    in.sceneDepth = depth;
    in.layers = &layers;
    in.states = &states;
    in.lightmapsMode = GetLightmapSettingsView().mode;
    in.hdr = camera.UsesHDR();
    std::copy(data, data + 4, in.fade);
    RenderTexture* lightBuffer = RenderLighting(context, lights, in, normals, collectedShadows);
    Prismel::SetPassStencilEnabled(true);
    if (lightBuffer != nullptr)
    {
        device.SetSurfaceFlags(lightBuffer->GetColorSurfaceHandle(), 0, static_cast<uint32_t>(-4));
        device.SetSurfaceFlags(lightBuffer->GetDepthSurfaceHandle(), 0, static_cast<uint32_t>(-4));
        AddRenderLoopTemporary(context, lightBuffer);
        context.stats.deferredLightBufferFormat = lightBuffer->GetColorFormat();
    }
    RenderFinalPass(context, list, target, lightBuffer, in.hdr, linear);
    if ((camera.GetDepthTextureMode() & 2) != 0)
        context.deferredDepthNormals = CombineDepthNormals(context, target);
    // What is drawn forward after this loop is added to its depth textures: the depth pass's
    // texture is a target of its own, the copy of the target's depth is drawn with that depth.
    context.deferredDepth = depth;
    context.deferredDepthBindOnlyColor = RendersDepthPass(kind);
    device.SetViewMatrix(context.viewMatrix);
    device.SetWorldTransformKind(0, false);
    ++context.stats.deferredRenders;
    return true;
}
