#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Rendering/ShadowMaps.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"

namespace PrePassLoopUnit
{
// The OpenGL ES 3.0 device: it copies the depth buffer into a texture the lights can read.
constexpr int kRendererGLES30 = 11;

int32_t g_LightingMaterial = 0;
int g_HDRKeyword = -1;

// The lighting material, made once; it follows the shader when the one found by name changes
// (a reloaded shader asset).
Material* LightingMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-PrePassLighting") : nullptr;
    if (shader == nullptr)
        shader = dynamic_cast<Shader*>(
            GetBuiltinResourceTable().GetResource(Shader::kClassId, "Internal-PrePassLighting.shader"));
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    Material* material = g_LightingMaterial != 0 ? dynamic_cast<Material*>(PPtrResolve(g_LightingMaterial)) : nullptr;
    if (material != nullptr)
    {
        if (material->GetShader() != shader)
            material->SetShader(shader);
        return material;
    }
    material = Material::CreateMaterial(shader, 13);
    g_LightingMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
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
    const QualitySettings* quality = GetQualitySettings();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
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
    Matrix4x4f view, projection, world;
    device.GetViewMatrix(view);
    device.GetProjectionMatrix(projection);
    device.GetWorldMatrix(world);
    Matrix4x4f ortho;
    ortho.SetOrthoLike(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetProjectionFar());
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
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
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

struct LightingInputs
{
    RenderTexture* target = nullptr;
    RenderTexture* lightBuffer = nullptr;
    const LightLayerMap* layers = nullptr;
    float fade[4] = {};
    int lightmapsMode = 0;
};

void RenderLight(RenderLoopContext& context, LightingInputs& in, const VisibleLight& visible, Material& lighting)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    const Light& light = *visible.light;
    const int type = light.GetType();
    const int baked = type == kLightArea ? 2 : visible.lightmappingMode;
    if (in.lightBuffer == nullptr)
    {
        in.lightBuffer =
            TakeTemporary(in.target->GetWidth(), in.target->GetHeight(), kDepthFormatNone, kRTFormatARGB32);
        if (in.lightBuffer == nullptr)
            return;
        BindWithDepth(in.lightBuffer, in.target, kFlagDontRestoreColor);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        device.Clear(1, white, 1.0f, 0);
    }
    light.ApplyKeyword();
    const ColorRGBAf color = light.GetFinalColor();
    int matrixIndex = -1;
    if (type != kLightArea && BuiltinShaderParams::FindMatrix("_LightMatrix0", matrixIndex))
        light.ComputeTextureMatrix(light.GetWorldToLightMatrix(),
                                   device.GetBuiltinParamValues().GetWritableMatrixParam(matrixIndex));
    const Vector3f p = light.GetWorldPosition();
    const Vector3f d = light.GetWorldForward();
    const float range = light.GetRange();
    static const FastPropertyName s_AsQuad("_LightAsQuad");
    Prismel::GetGlobalProperties().SetFloat(s_AsQuad.index, 1.0f);
    SetGlobalVector("_LightPos", p.x, p.y, p.z, range > 0.0f ? 1.0f / (range * range) : 0.0f);
    SetGlobalVector("_LightDir", d.x, d.y, d.z, 0.0f);
    SetGlobalVector("_LightColor", color.r * 2.0f, color.g * 2.0f, color.b * 2.0f, color.a * 2.0f);
    DisableShadowKeywords();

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

    ++context.stats.deferredLights;
    for (int i = 0; i < passes; ++i)
    {
        const bool first = baked == 0 || i == 0;
        SetGlobalVector("movra_LightmapFade", in.fade[0], in.fade[1], first ? 0.0f : in.fade[2],
                        first ? 0.0f : in.fade[3]);
        const ShaderChannelBindings* bindings = lighting.SetPass(0);
        const int readMask = excluded | (first ? (baked ? 192 : 128) : (baked ? 224 : 160));
        DeviceStencilState* stencil =
            MakeStencil(true, static_cast<uint8_t>(readMask), 255, kFuncEqual, kStencilOpKeep, kStencilOpKeep,
                        kStencilOpKeep);
        device.SetStencilState(stencil, references[i] + 128);
        // A screen quad has no back to cull, whichever way the target flips it.
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kFuncLEqual;
        device.SetDepthState(device.CreateDepthState(depth));
        if (bindings != nullptr)
            DrawLightQuad(camera, visible);
    }
}

// Draws every visible light into the light buffer (the main light last); without lights a
// small buffer stands for "no light".
RenderTexture* RenderLighting(RenderLoopContext& context, const VisibleLightList& lights, LightingInputs& in,
                              RenderTexture* depthTexture, RenderTexture* normals, StateObjects& states)
{
    GfxDevice& device = GetGfxDevice();
    Material* lighting = LightingMaterial();
    static const FastPropertyName s_Depth("_CameraDepthTexture");
    static const FastPropertyName s_Normals("_CameraNormalsTexture");
    if (depthTexture != nullptr)
        depthTexture->SetGlobalShaderProperty(s_Depth.index);
    normals->SetGlobalShaderProperty(s_Normals.index);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetWorldTransformKind(0, false);
    Matrix4x4f view, projection, world;
    device.GetViewMatrix(view);
    device.GetProjectionMatrix(projection);
    device.GetWorldMatrix(world);
    device.SetWorldMatrix(Matrix4x4f());
    if (lighting != nullptr && depthTexture != nullptr)
    {
        const size_t first = lights.hasMainLight ? 1 : 0;
        for (size_t i = first; i < lights.lights.size(); ++i)
            if (lights.lights[i].onScreen)
                RenderLight(context, in, lights.lights[i], *lighting);
        if (lights.hasMainLight && !lights.lights.empty())
            RenderLight(context, in, lights.lights[0], *lighting);
    }
    DisableShadowKeywords();
    const bool dual = in.lightmapsMode == 1;
    SetGlobalVector("movra_LightmapFade", in.fade[0], in.fade[1], dual ? in.fade[2] : 1.0f, dual ? in.fade[3] : 1.0f);
    device.SetStencilState(states.defaultStencil, 0);
    if (in.lightBuffer == nullptr)
    {
        in.lightBuffer = TakeTemporary(16, 16, kDepthFormatNone, kRTFormatARGB32);
        if (in.lightBuffer != nullptr)
        {
            RenderTexture::SetActive(in.lightBuffer);
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            device.Clear(1, white, 1.0f, 0);
        }
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetWireframe(wireframe);
    return in.lightBuffer;
}

// The final pass: every deferred object again, now into the camera target, with the light
// buffer, lightmaps, ambient and probe light.
void RenderFinalPass(RenderLoopContext& context, std::vector<RenderQueueItem>& list, RenderTexture* lightBuffer,
                     bool linear)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    device.SetWorldTransformKind(0, false);
    camera.SetupRender(2);
    device.SetViewMatrix(context.viewMatrix);
    device.SetSRGBWrite(linear && !camera.HasTargetTexture());
    camera.Clear(true);
    static const FastPropertyName s_LightBuffer("_LightBuffer");
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalShaderProperty(s_LightBuffer.index);
    if (g_HDRKeyword < 0)
        g_HDRKeyword = ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON");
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

uint32_t LightLayerMaskOf(const VisibleLightList& lights)
{
    if (lights.lights.empty())
        return 0;
    uint32_t all = 0xFFFFFFFFu;
    for (const VisibleLight& light : lights.lights)
        all &= light.cullingMask == 0 ? 0xFFFFFFFFu : light.cullingMask;
    return ~all;
}

bool PrePassRenderLoop(RenderLoopContext& context, std::vector<RenderQueueItem>& list,
                       std::vector<RenderQueueItem>& leftovers, const VisibleLightList& lights, bool linear)
{
    using namespace PrePassLoopUnit;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (GetDeviceCapabilities().rendererKind != kRendererGLES30 || target == nullptr)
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
    BuildLightLayerMap(layers, LightLayerMaskOf(lights));
    StateObjects states;
    states.baseStencil = MakeStencil(true, 255, 0xEF, kFuncAlways, kStencilOpReplace, kStencilOpKeep, kStencilOpKeep);
    states.defaultStencil = MakeStencil(false, 255, 255, kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
    Prismel::SetPassStencilEnabled(false);

    MinMaxAABB receivers = EmptyBounds();
    RenderTexture* normals = RenderBasePass(context, list, target, layers, leftovers, receivers, states);
    if (normals == nullptr)
    {
        Prismel::SetPassStencilEnabled(true);
        device.SetStencilState(states.defaultStencil, 0);
        leftovers.clear();
        camera.SetupRender(2);
        return false;
    }
    // The lights read depth from a copy: the target's own depth stays bound for their tests.
    RenderTexture* depth = TakeTemporary(target->GetWidth(), target->GetHeight(), kDepthFormat24, kRTFormatDepth);
    if (depth != nullptr)
    {
        AddRenderLoopTemporary(context, depth);
        device.ResolveDepthIntoTexture(depth->GetColorSurfaceHandle(), depth->GetDepthSurfaceHandle());
    }

    LightingInputs in;
    in.target = target;
    in.layers = &layers;
    in.lightmapsMode = GetLightmapSettingsView().mode;
    std::copy(data, data + 4, in.fade);
    RenderTexture* lightBuffer = RenderLighting(context, lights, in, depth, normals, states);
    Prismel::SetPassStencilEnabled(true);
    if (lightBuffer != nullptr)
        AddRenderLoopTemporary(context, lightBuffer);
    RenderFinalPass(context, list, lightBuffer, linear);
    device.SetViewMatrix(context.viewMatrix);
    device.SetWorldTransformKind(0, false);
    ++context.stats.deferredRenders;
    return true;
}
