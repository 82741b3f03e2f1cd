/*
 * Turns finished cull results into one camera's image: depth textures first, then the choice and
 * binding of the target, the matrices and shader values, the render loop, the image filters and
 * last the GUI layer. Camera::Render runs that sequence; the render manager reaches it through
 * RenderForManager, while StandaloneRender, RenderToCubemap and RenderStereo wrap it with their
 * own culling and undo their temporary camera changes. SetupRender chooses m_CurrentTargetTexture,
 * which BindRenderTarget, GetCurrentTargetRect and Clear then read, so it has to come before them.
 * The small functions near the top are hooks that other modules call; InstallCameraRendering hands
 * them out and must run before the manager can render through this code.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderObjectCallbacks.h"
#include "Runtime/Camera/RenderTrace.h"
#include "Runtime/Camera/Rendering/Flare.h"
#include "Runtime/Camera/Rendering/Projector.h"
#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/ForwardLights.h"
#include "Runtime/Camera/Rendering/GraphicsSettings.h"
#include "Runtime/Camera/Rendering/RenderLoop.h"
#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Camera/Rendering/Halo.h"
#include "Runtime/Camera/Rendering/ShadowSetup.h"
#include "Runtime/Camera/Rendering/Skybox.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Core/FastPropertyName.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"

namespace CameraRenderUnit
{
// Both pointers are null until their setters run. The callers test them first, so a program
// without a skybox or a GUI layer renders without that step.
void (*g_Skybox)(Camera&) = nullptr;
void (*g_GUILayer)(Camera&) = nullptr;

// Looks the name up on each call and writes the device's built-in value. A name the table does not
// know is dropped without a message, so a misspelt one shows up as a shader value that stays
// unchanged.
void SetVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (BuiltinShaderParams::Find(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

// The matrix counterpart, with its own lookup: vectors and matrices are indexed separately, and an
// unknown name is ignored here too.
void SetMatrix(const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (BuiltinShaderParams::FindMatrix(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, m);
}

// Keeps the reciprocals in movra_DeltaTime finite and moderate. A paused game has a delta of 0,
// which becomes 0.005 and a reciprocal of 200; a hitch of one second becomes 0.2 and a reciprocal
// of 5.
float ClampDelta(float dt)
{
    return std::clamp(dt, 0.005f, 0.2f);
}

// The sRGB-to-linear curve, extended past 1: 0.5 gives about 0.214. The last two branches both
// give 1 at x = 1, so there is no jump where they meet. Negative input takes the linear branch,
// which keeps pow away from a negative base.
float ToLinearComponent(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.4f);
}

bool UsesDualLightmapsInForward()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr && settings->UsesDualLightmapsInForward();
}

bool UsesDualLightmaps()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr && settings->GetLightmapsMode() == kDualLightmapsMode;
}

// What the render loops read of the scene's lightmap settings, taken afresh at each read: an
// additive load or a script may have changed the list since.
const LightmapSettingsView* LightmapView()
{
    // One view is shared by all callers and overwritten by each call. A caller must read what it
    // needs before the next call and must not expect an earlier pointer to keep its old contents.
    static LightmapSettingsView view;
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return nullptr;
    view.mode = settings->GetLightmapsMode();
    const int count = settings->GetTextureIDCount();
    view.lightmaps.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const TextureID* ids = settings->GetTextureIDs(i);
        LightmapEntry& entry = view.lightmaps[static_cast<size_t>(i)];
        // An entry without IDs is filled with zero IDs and kept, not left out, so the positions in
        // the view still match the indices into the settings' list.
        entry.lightmap = ids != nullptr ? ids[0] : TextureID(0);
        entry.indirect = ids != nullptr ? ids[1] : TextureID(0);
        entry.third = ids != nullptr ? ids[2] : TextureID(0);
    }
    return &view;
}

// An additive level's renderers move past the lightmaps already loaded.
int MergeRendererLightmapIndex(Object* object)
{
    // The merge hooks receive plain objects, so the type is tested here. Anything that is not a
    // renderer answers -1, and the setter below leaves such an object alone.
    const Renderer* renderer = dynamic_cast<Renderer*>(object);
    return renderer != nullptr ? renderer->GetLightmapIndex() : -1;
}

void MergeSetRendererLightmapIndex(Object* object, int index)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(object))
        renderer->SetLightmapIndex(index);
}

// A probe object that exists but holds no positions counts as having no probes.
bool HasLightProbes()
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->GetPositions().empty();
}

int32_t AttenuationTextureID()
{
    Texture2D* texture = GetAttenuationTexture();
    return texture != nullptr ? static_cast<Object*>(texture)->GetInstanceID() : 0;
}

// Width and height are written only on success. When the ID does not resolve to a texture the
// caller's values stay as they were, so the result has to be tested before they are used.
bool TextureSize(int32_t instanceID, int& width, int& height)
{
    const Texture* texture = dynamic_cast<const Texture*>(PPtrResolve(instanceID));
    if (texture == nullptr)
        return false;
    width = texture->GetDataWidth();
    height = texture->GetDataHeight();
    return true;
}

int32_t DefaultSpotCookieID()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetDefaultSpotCookie() : 0;
}

// This getter and the two after it keep working in a scene without render settings by falling back
// to fixed values: 0.5 for the halo strength, 1 for the flare strength and 3 for the fade speed.
float HaloStrength()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetHaloStrength() : 0.5f;
}

float FlareStrength()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFlareStrength() : 1.0f;
}

float FlareFadeSpeed()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
}

// As with TextureSize, both outputs are left untouched when false is returned.
bool ResolveLightTexture(int32_t instanceID, TextureID& out, int& dimension)
{
    Texture* texture = dynamic_cast<Texture*>(PPtrResolve(instanceID));
    if (texture == nullptr)
        return false;
    out = texture->GetTextureID();
    dimension = texture->GetDimension();
    return true;
}

// The trace has to follow the render: DescribeCameraRender reads the loop's pass counts and
// subtracts the draw counters that Camera::Render stored when it began.
void RenderForManager(Camera& camera, CullResults& results, int flags)
{
    RenderCulledCamera(camera, results, flags);
    if (IsRenderTraceEnabled())
        ConsolePrintf("%s", DescribeCameraRender(camera, results).c_str());
}

// Grab passes: the current camera's size and rectangle, and textures of the pool.
bool GrabCurrentCamera(Prismel::GrabPassCamera& out)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // Without a current camera nothing is written to the output, so the caller must not read it
    // after a false result.
    if (camera == nullptr)
        return false;
    RenderTexture* bound = RenderTexture::GetActive();
    const Rectf pixels = camera->GetRenderTargetRect(false);
    const RectInt32 rect = RectfToRectInt(pixels);
    // The size is that of the texture bound at this moment, which can be a filter texture instead
    // of the camera's own target. With none bound, the camera's rectangle is rounded to the
    // nearest pixel, so a width of 799.6 becomes 800.
    out.width = bound != nullptr ? bound->GetWidth() : static_cast<int>(pixels.width + 0.5f);
    out.height = bound != nullptr ? bound->GetHeight() : static_cast<int>(pixels.height + 0.5f);
    out.hdr = camera->UsesHDR();
    RenderTexture* target = camera->GetTargetTexture();
    // A camera with a target texture grabs the whole texture from its origin, even when its
    // viewport covers a part of it. A camera without one grabs its own rectangle, including the
    // offset.
    if (target != nullptr)
    {
        out.grabRect[0] = out.grabRect[1] = 0;
        out.grabRect[2] = target->GetWidth();
        out.grabRect[3] = target->GetHeight();
    }
    else
    {
        out.grabRect[0] = rect.x;
        out.grabRect[1] = rect.y;
        out.grabRect[2] = rect.width;
        out.grabRect[3] = rect.height;
    }
    out.projection = camera->GetProjectionMatrix();
    return true;
}

// The pool takes the depth format before the colour format, the reverse of this hook's parameters,
// so keep the swap when editing the call. Null comes back when there is no pool.
void* GrabTemporary(int width, int height, int format, int depthFormat)
{
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    return pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, format, 0, 0, 1) : nullptr;
}

// The texture travels through the hooks as a void pointer. It must be the exact RenderTexture
// pointer that GrabTemporary returned, because a cast from void makes no adjustment for a base
// class.
void GrabRelease(void* texture)
{
    if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
        pool->ReleaseTempBuffer(static_cast<RenderTexture*>(texture));
}

void GrabPixelsInto(void* texture, const int rect[4])
{
    RenderTexture* target = static_cast<RenderTexture*>(texture);
    target->GrabPixels(rect[0], rect[1], rect[2], rect[3]);
    SetRenderTargetYFlip(target, false);
}

void GrabAsGlobal(void* texture, int nameID)
{
    RenderTexture* target = static_cast<RenderTexture*>(texture);
    target->SetFilterMode(1);
    target->SetGlobalShaderProperty(nameID);
}

// The device's frame statistics at the start of the camera's render.
int g_DrawCallsBefore = 0;
// Both counters are shared by all cameras and overwritten at the start of each render. A
// description therefore fits a camera only until the next camera starts to render.
int g_BatchesBefore = 0;
} // namespace CameraRenderUnit

// Hands the shader runtime raw pointers to the first element of each of the device's value tables.
// Later writes to the device values are then seen without a copy, but the pointers belong to one
// device. That is why this runs after graphics start-up and again at the start of each
// Camera::Render.
void BindBuiltinValuesForPasses()
{
    // Pass values that name built-ins (fog, the light model) are read from the device.
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    Prismel::BuiltinValueTables tables;
    // Treats the vectors as rows of four floats, which holds as long as the device stores them one
    // after another with no padding.
    tables.vectors = reinterpret_cast<const float(*)[4]>(values.GetVectorParam(0));
    tables.matrices = &values.GetMatrixParam(0);
    tables.texEnvs = &values.GetTexEnvParam(0);
    Prismel::SetBuiltinValueTables(tables);
}

void SetSkyboxRenderFunction(void (*function)(Camera& camera))
{
    CameraRenderUnit::g_Skybox = function;
}

void SetGUILayerRenderFunction(void (*function)(Camera& camera))
{
    CameraRenderUnit::g_GUILayer = function;
}

bool HasSkyboxRenderFunction()
{
    return CameraRenderUnit::g_Skybox != nullptr;
}

bool HasGUILayerRenderFunction()
{
    return CameraRenderUnit::g_GUILayer != nullptr;
}

// The texture is looked up from its stored ID on each call and no pointer is cached. An ID that is
// 0, does not resolve or names another kind of object gives null, which callers take as having no
// target texture.
RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.instanceID != 0 ? dynamic_cast<RenderTexture*>(PPtrResolve(m_TargetTexture.instanceID))
                                           : nullptr;
}

// Binds what SetupRender chose. A texture in m_CurrentTargetTexture wins; otherwise the camera's
// explicit colour and depth buffers are bound, and the back buffer stands in for a first colour
// buffer or a depth buffer that is not valid.
void Camera::BindRenderTarget()
{
    // The missing-device case shares this branch so that the code below, which needs the device
    // for its back buffer surfaces, is not reached.
    if (m_CurrentTargetTexture != nullptr || !IsGfxDeviceCreated())
    {
        RenderTexture::SetActive(m_CurrentTargetTexture);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The array has a fixed size, so m_TargetColorBufferCount must not exceed
    // kMaxCameraColorTargets.
    RenderSurfaceHandle colors[kMaxCameraColorTargets];
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        colors[i] = m_TargetColorBuffers[i];
    // Only slot 0 falls back to the back buffer; further slots are passed on as they are.
    if (!colors[0].IsValid())
        colors[0] = device.GetBackBufferColorSurface();
    const RenderSurfaceHandle depth =
        m_TargetDepthBuffer.IsValid() ? m_TargetDepthBuffer : device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveBuffers(m_TargetColorBufferCount, colors, depth, m_TargetColorTextures, 0, -1, 0);
}

Rectf Camera::GetCurrentTargetRect() const
{
    // Drawing straight into its own target, the camera keeps to its viewport's share of it;
    // an intermediate texture is drawn whole.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(m_CurrentTargetTexture->GetWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetHeight()));
    return GetRenderTargetRect(false);
}

bool Camera::GetImageFilterForce() const
{
    // The context lookup takes a non-const camera, hence the cast; this method itself only reads
    // from the filters.
    Camera& self = const_cast<Camera&>(*this);
    const ImageFilters& filters = GetRenderLoopContext(self).filters;
    // Without multisampled rendering, after-opaque filters need the image in a texture;
    // deferred lighting needs a target whose depth and stencil it can pair with its buffers.
    if (GetRenderingPath() == kRenderPathDeferred)
        return true;
    const QualitySettings* quality = GetQualitySettings();
    const bool multisampled = GetDeviceCapabilities().hasMultisampleRenderTextures && quality != nullptr &&
                              quality->GetCurrent().antiAliasing > 1;
    // With anti-aliasing 4 on a device that has multisampled render textures, an after-opaque
    // filter alone does not force the chain. At 0 or 1 the same filter does.
    return !multisampled && !filters.GetAfterOpaqueFilters().empty();
}

// Tells SetupRender whether the camera can draw straight to the back buffer and let the filters
// take the image from there. A forced chain, a target texture or an explicit colour buffer rules
// this out at once.
bool Camera::ImageFiltersReadBackBuffer(bool force)
{
    if (force || GetTargetTexture() != nullptr || m_TargetColorBuffers[0].IsValid())
        return false;
    // A multisampled back buffer keeps its samples: the filters take the image from it.
    const QualitySettings* quality = GetQualitySettings();
    if (GetDeviceCapabilities().hasMultisampleRenderTextures && quality != nullptr &&
        quality->GetCurrent().antiAliasing >= 2)
        return true;
    // A camera that clears neither to the skybox nor to a colour draws over what earlier cameras
    // left in the back buffer, so its filters must see that image as well.
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

// Chooses the target and prepares the device for this camera. Of the flag bits, 4 syncs and
// prepares the image filters, 2 also binds the target and sets the viewport, and 16 continues in
// the chain's last target instead of starting at its first. Without bit 2 whatever is bound stays
// bound.
void Camera::SetupRender(int flags)
{
    RenderLoopContext& context = GetRenderLoopContext(*this);
    ImageFilters& filters = context.filters;
    // The filter list has to be current before GetImageFilterForce asks it for after-opaque
    // filters.
    if (flags & 4)
        filters.SyncWithRegistry(this);
    const bool force = GetImageFilterForce();
    RenderTexture* target = GetTargetTexture();
    // The chain renders at the target's sample count; deferred lighting never multisamples.
    const int samples = target != nullptr && GetDeviceCapabilities().hasMultisampleRenderTextures &&
                                GetRenderingPath() != kRenderPathDeferred
                            ? target->GetAntiAliasing()
                            : 1;
    if (flags & 4)
        filters.Prepare(force, UsesHDR(), samples);

    m_CurrentTargetTexture = nullptr;
    bool tookChainTarget = false;
    // A chain texture is used when there are filters or the chain is forced, unless the filters
    // are skipped or can read the back buffer. If the chain then has no texture to give, the
    // camera falls back to its own target below.
    if ((filters.HasFilters() || force) && !filters.IsSkipped() && !ImageFiltersReadBackBuffer(force))
    {
        RenderTexture* chain = (flags & 16) ? filters.GetLastTarget() : filters.GetFirstTarget();
        if (chain != nullptr)
        {
            // A camera that keeps the existing colour expects to draw over its target's image. The
            // chain texture does not hold that image, so it is copied in first. With bit 16
            // rendering continues in a chain texture already in use, and a copy would overwrite
            // it.
            if (!(flags & 16) && target != nullptr && (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
                ImageFilters::Blit(target, chain);
            m_CurrentTargetTexture = chain;
            tookChainTarget = true;
        }
    }
    if (!tookChainTarget)
        m_CurrentTargetTexture = target;

    RenderManager& manager = GetRenderManager();
    // Must come before ApplyDisplayViewport, which passes this very rectangle to the installed
    // function.
    manager.SetCurrentViewport(RectfToRectInt(GetRenderTargetRect(false)));
    GfxDevice& device = GetGfxDevice();
    if (flags & 2)
    {
        ApplyDisplayViewport();
        // The texture's surfaces have to exist before BindRenderTarget can bind them.
        RenderTexture::CreateIfNeeded(m_CurrentTargetTexture);
        BindRenderTarget();
        RectInt32 viewport;
        // On the back buffer the viewport is the camera's rectangle on the screen. For a texture
        // or an explicit buffer GetCurrentTargetRect decides, so a filter texture is covered
        // whole.
        if (m_CurrentTargetTexture == nullptr && !m_TargetColorBuffers[0].IsValid())
            viewport = manager.GetCurrentViewport();
        else
            viewport = RectfToRectInt(GetCurrentTargetRect());
        // Clear flips its scissor rectangle with the same function. The two must stay alike, or
        // the cleared area and the drawn area would part on a device with the other vertical
        // direction.
        viewport = FlipRectForDevice(device, viewport);
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    // Everything from here on happens for all flag values. The depth textures and the state saver
    // call with 0 to get these matrices and shader values without disturbing the bound target.
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetupShaderGlobals();
}

namespace CameraRenderUnit
{
void (*g_ApplyDisplayViewport)(const RectInt32&) = nullptr;
}

void SetDisplayViewportFunction(void (*apply)(const RectInt32& viewport))
{
    CameraRenderUnit::g_ApplyDisplayViewport = apply;
}

bool HasDisplayViewportFunction()
{
    return CameraRenderUnit::g_ApplyDisplayViewport != nullptr;
}

void Camera::ApplyDisplayViewport()
{
    // Only the main display exists here, so no other display is selected on the device.
    if (CameraRenderUnit::g_ApplyDisplayViewport != nullptr)
        CameraRenderUnit::g_ApplyDisplayViewport(GetRenderManager().GetCurrentViewport());
}

// Publishes the values that shaders read about the camera, the time and the projection. It runs at
// the end of SetupRender and again from CameraStateSaver::Restore, because a nested render leaves
// its own camera's values behind.
void Camera::SetupShaderGlobals()
{
    using CameraRenderUnit::SetMatrix;
    using CameraRenderUnit::SetVector;
    const Vector3f position = GetPosition();
    SetVector("_WorldSpaceCameraPos", position.x, position.y, position.z, 0.0f);
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    const GameObject* gameObject = GetGameObjectIfResolved();
    // These two matrices come from the transform, without its scale, and not from the view matrix.
    // They stay the same while RenderToCubemap or RenderStereo replaces the view. A camera without
    // a transform publishes the default-constructed matrices.
    if (Transform* transform = gameObject != nullptr ? GetTransformOf(const_cast<GameObject*>(gameObject)) : nullptr)
    {
        cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
    }
    SetMatrix("_WorldToCamera", worldToCamera);
    SetMatrix("_CameraToWorld", cameraToWorld);
    // The name is turned into an index on the first call and kept. Unlike the values around it,
    // this matrix goes into the global properties and not into the device's built-in table.
    static FastPropertyName s_Reflection("_Reflection");
    Matrix4x4f reflection = cameraToWorld;
    reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
    Prismel::GetGlobalProperties().SetMatrix(s_Reflection.index, reflection);

    TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    const float dt = CameraRenderUnit::ClampDelta(time != nullptr ? time->GetDeltaTime() : 0.0f);
    const float sdt = CameraRenderUnit::ClampDelta(time != nullptr ? time->GetSmoothDeltaTime() : 0.0f);
    const float pi = 3.1415927f;
    // At t = 10 this is (0.5, 10, 20, 30). Without a time manager t is 0.
    SetVector("_Time", t / 20.0f, t, 2.0f * t, 3.0f * t);
    SetVector("_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetVector("_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Wrapping keeps the numbers below pi however long the game runs. At t = 4 the four values are
    // about 0.86, 1.72, 2.58 and 0.29.
    SetVector("_PiTime", std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi));
    SetVector("movra_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    GfxDevice& device = GetGfxDevice();
    // The first component tells shaders whether the device turns the projection over, so it
    // depends on the device's state at the time of this call.
    SetVector("_ProjectionParams", device.GetInvertProjection() ? -1.0f : 1.0f, nearPlane, farPlane, 1.0f / farPlane);
    const Rectf rect = GetRenderTargetRect(false);
    // The last two are one plus the size of a pixel: 800 by 600 gives (800, 600, 1.00125,
    // 1.00167).
    SetVector("_ScreenParams", rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height);
    const float ratio = farPlane / nearPlane;
    // Lets a shader turn a depth value d back into distance. With near 1 and far 100 the vector is
    // (-99, 100, -0.99, 1). Then 1 / (x * d + y) runs from 0.01 to 1, a fraction of the far plane,
    // and 1 / (z * d + w) runs from 1 to 100, the distance itself. The near and far planes must
    // both be non-zero.
    SetVector("_ZBufferParams", 1.0f - ratio, ratio, (1.0f - ratio) / farPlane, ratio / farPlane);
    // Middle grey in the active colour space. The linear value is about 0.214, what
    // ToLinearComponent gives for 0.5; the alpha component stays 0.5 in both spaces.
    const float grey = GetActiveColorSpace() == kLinearColorSpace ? std::pow(0.52606636f, 2.4f) : 0.5f;
    SetVector("movra_ColorSpaceGrey", grey, grey, grey, 0.5f);

    SetCameraClipPlanes(device);
}

// Clears the camera's share of the target. With colorOnly everything but the lowest flag bit is
// masked off, and a camera left with no bits returns before it touches the device.
void Camera::Clear(bool colorOnly)
{
    uint32_t bits = GetClearFlagsForDevice();
    if (colorOnly)
        bits &= 1u;
    if (bits == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is converted to match linear rendering. Alpha is coverage and not a
    // colour, so it passes through unchanged.
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = ColorRGBAf(CameraRenderUnit::ToLinearComponent(color.r), CameraRenderUnit::ToLinearComponent(color.g),
                           CameraRenderUnit::ToLinearComponent(color.b), color.a);
    GfxDevice& device = GetGfxDevice();
    RectInt32 rect = RectfToRectInt(GetCurrentTargetRect());
    rect = FlipRectForDevice(device, rect);
    // The scissor confines the clear to this camera's rectangle, so that other cameras' images in
    // the same target survive. It is turned off again below, as later drawing would otherwise stay
    // clipped.
    device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    const double start = GetMonotonicSeconds();
    ClearRenderTarget(bits, rgba, 1.0f, 0);
    // The time is recorded in nanoseconds: 0.002 seconds adds 2000000.
    device.GetCurrentStats().AddCameraStepTicks(static_cast<int64_t>((GetMonotonicSeconds() - start) * 1e9));
    device.DisableScissor();
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    if (CameraRenderUnit::g_Skybox != nullptr)
        CameraRenderUnit::g_Skybox(*this);
}

namespace CameraRenderUnit
{
// Stays -1 until RenderDepthTextures first runs and creates the keyword.
int g_SoftParticlesKeyword = -1;

// A missing mapper, an unknown name and a shader the hardware cannot run all give null, so
// RenderDepthTexture has a single case to test before it touches its slot.
Shader* FindSupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// Takes the pointer by reference and clears it even when the pool is gone. A second release of the
// same slot therefore does nothing, and the slot does not keep a texture that went back to the
// pool.
void ReleaseDepthTexture(RenderTexture*& texture)
{
    if (texture != nullptr)
        if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
            pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}

// One depth texture: a temporary of the camera's size cleared to the colour, the visible nodes
// drawn with the shader for "RenderType", then published under the name.
void RenderDepthTexture(Camera& camera, CullResults& results, RenderTexture*& slot, int format, const char* shaderName,
                        const ColorRGBAf& clearColor, const char* globalName)
{
    Shader* shader = FindSupportedShader(shaderName);
    if (shader == nullptr)
        return;
    // A texture still in the slot has to go back before the pointer is overwritten, or the pool
    // would never get it back. The pool may then hand the same one out again.
    ReleaseDepthTexture(slot);
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    const RectInt32 rect = RectfToRectInt(camera.GetRenderTargetRect(true));
    slot = pool != nullptr ? pool->GetTempBuffer(rect.width, rect.height, kDepthFormat24, format, 0, 0, 1) : nullptr;
    if (slot == nullptr)
        return;
    slot->SetFilterMode(0);
    RenderTexture::SetActive(slot);
    const float color[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    GetGfxDevice().Clear(7, color, 1.0f, 0);
    // Flags of 0 set the camera's matrices and shader values but bind nothing, so the temporary
    // bound above stays the target. The call also sets m_CurrentTargetTexture, which the final
    // BindRenderTarget in RenderDepthTextures relies on.
    camera.SetupRender(0);
    RenderWithReplacementShader(results.nodes, shader, "RenderType");
    GetGfxDevice().SetWorldTransformKind(0, false);
    FastPropertyName name(globalName);
    slot->SetGlobalShaderProperty(name.index);
}
} // namespace CameraRenderUnit

// Draws the depth textures that the camera's mode asks for, bit 1 for depth and bit 2 for depth
// with normals, and switches the soft-particle keyword to match. It runs before the main pass so
// that the scene's shaders can read the results.
void Camera::RenderDepthTextures(CullResults& results)
{
    using namespace CameraRenderUnit;
    if (g_SoftParticlesKeyword < 0)
        g_SoftParticlesKeyword = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    // The keyword is global, so the last camera's choice is cleared before this one's is made. The
    // early returns below then leave it in a known state.
    DisableKeyword(GlobalShaderKeywords, g_SoftParticlesKeyword);
    const QualitySettings* quality = GetQualitySettings();
    const bool soft = quality != nullptr && quality->GetCurrent().softParticles;
    const bool deferred = GetRenderingPath() == kRenderPathDeferred;
    if (soft && deferred)
        EnableKeyword(GlobalShaderKeywords, g_SoftParticlesKeyword);
    int mode = m_DepthTextureMode;
    if (deferred)
    {
        // The deferred path drops the depth-with-normals bit, and asks for the depth bit exactly
        // when the device has no native depth texture. A mode of 3 becomes 0 with native depth and
        // 1 without it.
        mode = GetDeviceCapabilities().hasNativeDepthTexture ? (mode & ~1) : (mode | 1);
        mode &= ~2;
    }
    if (mode == 0)
        return;
    const RenderTextureCapabilities& caps = GetRenderTextureCapabilities();
    if (GetDeviceCapabilities().shaderLevel < 20 || !RenderTexture::IsEnabled() || !caps.formats[kRTFormatDepth])
        return;
    // Outside the deferred path soft particles need a depth texture, so the quality setting alone
    // is not enough. The line also stands after the device checks, since without the texture the
    // shaders would have nothing to read.
    if ((mode & 1) && soft)
        EnableKeyword(GlobalShaderKeywords, g_SoftParticlesKeyword);
    if (!IsValidToRender())
        return;
    RenderLoopContext& context = GetRenderLoopContext(*this);
    if (mode & 1)
        RenderDepthTexture(*this, results, context.depthTexture, kRTFormatDepth, "Hidden/Camera-DepthTexture",
                           ColorRGBAf(1, 1, 1, 1), "_CameraDepthTexture");
    if (mode & 2)
        RenderDepthTexture(*this, results, context.depthNormalsTexture, kRTFormatARGB32,
                           "Hidden/Camera-DepthNormalTexture", ColorRGBAf(0.5f, 0.5f, 1, 1), "_CameraDepthNormalsTexture");
    // The depth passes left their temporary bound, so the camera's own target is put back.
    if (context.depthTexture != nullptr || context.depthNormalsTexture != nullptr)
        BindRenderTarget();
}

// Draws the scene between the pre-render and post-render messages; bit 32 suppresses both. A null
// function means the normal render loop, which follows the path stored in the cull results so that
// drawing and culling agree even if a script changed the camera in between.
void Camera::DoRender(CullResults& results, RenderFunction renderFunction, int flags)
{
    if (!IsValidToRender())
        return;
    MessageData data;
    if (!(flags & 32))
        SendMessage(kPreRender, data);
    RenderLoopContext& context = GetRenderLoopContext(*this);
    if (renderFunction != nullptr)
        renderFunction(*this, context, results);
    else
        RenderSceneObjects(context, results.renderingPath, results, false);
    if (!(flags & 32))
        SendMessage(kPostRender, data);
    GetGfxDevice().SetWorldTransformKind(0, false);
    // Shaders whose programs failed during this render draw with the error shader from now on.
    Shader::ReleaseQueuedParsedShaders();
}

// Renders from results that were culled beforehand and does nothing when they are not valid. Of
// the flag bits used here, 1 treats a disabled camera as enabled for the final steps, 32 leaves
// out messages, flares, callbacks and the GUI layer, and 64 keeps the intermediate renderers.
void Camera::Render(CullResults& results, int flags)
{
    if (!IsValidToRender() || !results.valid)
        return;
    if (m_IsRendering)
    {
        // The message's text is the one scripts have always seen, spelling included.
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camear.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    // From here until the image filters are done, a script that renders this camera again gets the
    // warning above and no image. The flag guards the target and loop context, which a nested
    // render would overwrite.
    m_IsRendering = true;
    BindBuiltinValuesForPasses();
    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A frame without elapsed time gives zero velocity instead of a division by zero. Moving 0.5
    // units in 0.02 seconds gives 25 units per second.
    m_Velocity = dt > 0.0f ? (position - m_LastPosition) * (1.0f / dt) : Vector3f(0, 0, 0);
    m_LastPosition = position;
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(this);
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    CameraRenderUnit::g_DrawCallsBefore = stats.GetDrawStats().calls;
    CameraRenderUnit::g_BatchesBefore = stats.GetBatchStats().batches;

    // Has to precede SetupRender, because the depth textures bind their own targets and set the
    // device up for themselves.
    RenderDepthTextures(results);
    // Bit 4 is added here so that the filters are synced and prepared for the main pass; the depth
    // textures set up with 0 and leave them alone.
    SetupRender(flags | 4);
    DoRender(results, nullptr, flags);
    RenderLoopContext& context = GetRenderLoopContext(*this);
    // Bit 1 is how explicit renders get their filters: StandaloneRender and RenderToCubemap are
    // often used on cameras that are disabled so that the manager does not draw them.
    if ((flags & 1) || GetEnabled())
    {
        // Flares and the render-object callbacks belong to the camera's own image, not to a
        // replacement-shader render of it.
        if (!(flags & 32) && GetReplacementShaderID() == 0)
        {
            if (CameraDrawsFlares(*this))
                GetFlareManager().RenderFlares();
            InvokeRenderObjectReceivers();
        }
        RenderImageFiltersStep(context, GetTargetTexture(), false);
    }
    // The filter chain is finished, so the current target goes back to the camera's own texture,
    // or to null for the screen, instead of pointing at a chain texture.
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    // The GUI layer comes after the image filters, so they do not alter it.
    if (!(flags & 32) && ((flags & 1) || GetEnabled()) && CameraRenderUnit::g_GUILayer != nullptr)
        CameraRenderUnit::g_GUILayer(*this);
    // RenderStereo sets bit 64 for the first eye. Clearing there would leave the second eye
    // without the intermediate renderers that both were culled with.
    if (!(flags & 64))
        m_IntermediateRenderers.ClearFrom(0);
    // The temporaries are given back last, once the filters and the GUI layer can no longer read
    // them.
    ReleaseRenderLoopTemporaries(context);
    Prismel::ReleaseGrabPassTextures();
    CameraRenderUnit::ReleaseDepthTexture(context.depthTexture);
    CameraRenderUnit::ReleaseDepthTexture(context.depthNormalsTexture);
}

// What a standalone render saves of the graphics state and puts back.
class CameraStateSaver
{
public:
    void Save()
    {
        GfxDevice& device = GetGfxDevice();
        device.GetViewport(m_Viewport);
        // The texture and the camera are kept as instance IDs, with 0 for none, and looked up
        // again in Restore. Scripts run during the render and may destroy either of them, so a
        // stored pointer could outlive its object.
        RenderTexture* active = RenderTexture::GetActive();
        m_RenderTexture = active != nullptr ? active->GetInstanceID() : 0;
        Camera* current = GetRenderManager().GetCurrentCamera();
        m_Camera = current != nullptr ? current->GetInstanceID() : 0;
        device.GetViewMatrix(m_View);
        device.GetWorldMatrix(m_World);
        device.GetProjectionMatrix(m_Projection);
    }
    // The order matters. SetupRender brings back the old camera's choice of target but also
    // overwrites the device's matrices, so the saved target, viewport and matrices go in after it.
    // If the camera no longer exists, the device state is still restored.
    void Restore()
    {
        GfxDevice& device = GetGfxDevice();
        Camera* camera = m_Camera != 0 ? dynamic_cast<Camera*>(PPtrResolve(m_Camera)) : nullptr;
        GetRenderManager().SetCurrentCamera(camera);
        if (camera != nullptr)
            camera->SetupRender(0);
        RenderTexture::SetActive(m_RenderTexture != 0 ? dynamic_cast<RenderTexture*>(PPtrResolve(m_RenderTexture))
                                                      : nullptr);
        device.SetViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        device.SetProjectionMatrix(m_Projection);
        device.SetViewMatrix(m_View);
        device.SetWorldMatrix(m_World);
        // Published a second time because _ProjectionParams depends on the device's projection
        // state, which is read again now that the old target is bound.
        if (camera != nullptr)
            camera->SetupShaderGlobals();
        SetCameraClipPlanes(device);
    }

private:
    int m_Viewport[4] = {};
    int32_t m_RenderTexture = 0;
    int32_t m_Camera = 0;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};

// Renders the camera at once, outside the manager's loop: it culls for itself, opens a frame if
// none is running and puts the earlier graphics state back. Bit 8 skips that saving and restoring.
// A replacement shader applies to this call alone and is taken off again on both ways out.
void Camera::StandaloneRender(int flags, int32_t replacementShaderID, const std::string& replacementTag)
{
    RenderManager::UpdateAllRenderers();
    const int32_t savedShader = m_ReplacementShader;
    const std::string savedTag = m_ReplacementTag;
    // An ID of 0 means no override, so a replacement shader already set on the camera stays in
    // force.
    if (replacementShaderID != 0)
        SetReplacementShader(replacementShaderID, replacementTag);
    // The canvases are prepared before the state is saved and this camera becomes current.
    if (StandaloneRenderHook hook = GetStandaloneRenderHook())
        hook(*this);
    CameraStateSaver saver;
    const bool save = !(flags & 8) && CurrentGfxDevice() != nullptr;
    if (save)
        saver.Save();
    GetRenderManager().SetCurrentCamera(this);
    // An aspect that was not set by hand is worked out again before the cull, which depends on the
    // projection.
    if (m_ImplicitAspect)
        ResetAspect();
    CullResults results;
    StandaloneCull(results);
    // Without a device (data tools, tests of the scripting side) the cull is all there is.
    if (CurrentGfxDevice() == nullptr)
    {
        // No device means nothing was saved above, so the replacement shader is the one thing to
        // put back.
        SetReplacementShader(savedShader, savedTag);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // A script can ask for a render in the middle of the manager's frame. Then the running frame
    // is used, and it is left for its owner to end.
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    if (device.IsValidState())
    {
        // The value 33 is bits 1 and 32: the filters run even on a disabled camera, while
        // messages, flares, callbacks and the GUI layer stay out of a replacement-shader image.
        Render(results, flags | (replacementShaderID != 0 ? 33 : 1));
        // Renders a script asks for (image effects, overlays, render textures) join the trace
        // between the frame's cameras, marked as explicit.
        if (IsRenderTraceEnabled())
            ConsolePrintf("render-trace explicit render%s\n%s%s",
                          replacementShaderID != 0 ? " with replacement shader" : "",
                          DescribeCameraCull(*this, results).c_str(), DescribeCameraRender(*this, results).c_str());
    }
    SetReplacementShader(savedShader, savedTag);
    // Also after an invalid device the saved state comes back, and only a frame begun here ends.
    if (save)
        saver.Restore();
    if (began)
        device.EndFrame();
}

// Renders the chosen faces one after another into a single temporary texture and reads each back
// into the cubemap. Bit n of faceMask selects face n, so a mask of 5 renders faces 0 and 2. The
// checks that return false all come before the camera is changed, so they have nothing to undo.
bool Camera::RenderToCubemap(Object* object, int faceMask)
{
    Cubemap* cubemap = dynamic_cast<Cubemap*>(object);
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    const int format = cubemap->GetTextureFormat();
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!GetRenderTextureCapabilities().supported || CurrentGfxDevice() == nullptr)
        return false;
    RenderManager::UpdateAllRenderers();
    const int size = cubemap->GetDataWidth();
    RenderTexturePool* pool = GetRenderTexturePoolPtr();
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempBuffer(size, size, kDepthFormat24, kRTFormatARGB32, 0, 0, 1) : nullptr;
    if (temporary == nullptr)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    CameraStateSaver saver;
    saver.Save();
    GetRenderManager().SetCurrentCamera(this);
    // The fields overwritten below are kept here and put back after the loop; a field newly
    // changed for the faces needs its own copy.
    const int32_t target = m_TargetTexture.instanceID;
    const int32_t path = m_RenderingPath;
    const float fov = m_FieldOfView;
    const float aspect = m_Aspect;
    const bool implicitAspect = m_ImplicitAspect;
    m_TargetTexture.instanceID = temporary->GetInstanceID();
    // A square view of 90 degrees covers exactly one face, and six of them cover all directions
    // without gap or overlap.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    if (m_RenderingPath == kRenderPathDeferred)
        m_RenderingPath = kRenderPathForward;
    // The lens fields were written directly and not through setters, so the cached projection has
    // to be marked as out of date by hand.
    MarkProjectionDirty();

    GfxDevice& device = GetGfxDevice();
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    RenderTexture::SetActive(temporary);
    // The face views turn the picture over: in face 4, for example, world y of 1 becomes view y of
    // -1. Such mirroring reverses the winding of triangles, so the backface mode is switched for
    // the loop and back afterwards.
    device.SetUserBackfaceMode(true);
    // Rows of the world-to-camera rotation of each face, in the device's face order.
    static const float kFaces[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    const Vector3f position = GetPosition();
    for (int face = 0; face < 6; ++face)
    {
        if (!(faceMask & (1 << face)))
            continue;
        Matrix4x4f view;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                view.Get(row, column) = kFaces[face][row][column];
            // The translation that brings the camera's position to the origin of the view. For
            // face 4 and position (1, 2, 3) the column is (-1, 2, 3), and the position itself maps
            // to (0, 0, 0).
            view.Get(row, 3) = -(kFaces[face][row][0] * position.x + kFaces[face][row][1] * position.y +
                                 kFaces[face][row][2] * position.z);
        }
        SetWorldToCameraMatrix(view);
        CullResults results;
        StandaloneCull(results);
        RenderTexture::SetActive(temporary);
        Render(results, 1);
        // ReadPixels is not told a source, so the temporary must be the active target; the render
        // may have left another one bound.
        RenderTexture::SetActive(temporary);
        cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjection(), false);
    }
    ResetWorldToCameraMatrix();
    m_RenderingPath = path;
    m_FieldOfView = fov;
    m_Aspect = aspect;
    m_ImplicitAspect = implicitAspect;
    MarkProjectionDirty();
    m_TargetTexture.instanceID = target;
    // The target ID must already be the old one here, or the lookup would find the temporary
    // again.
    m_CurrentTargetTexture = GetTargetTexture();
    // Comes after the camera's fields are back. If this camera was also the current one, Restore
    // runs SetupRender on it and would otherwise set up the cubemap lens.
    saver.Restore();
    device.SetUserBackfaceMode(false);
    // Released after Restore has bound the earlier target, so the texture does not go back to the
    // pool while it is active.
    pool->ReleaseTempBuffer(temporary);
    cubemap->Apply(false, false);
    if (began)
        device.EndFrame();
    return true;
}

// Derives one eye's matrices from the camera's current ones; eye must be 0 or 1. The view moves
// sideways by half the separation and the projection is skewed to match.
void Camera::GetStereoEyeMatrices(int eye, Matrix4x4f& worldToCamera, Matrix4x4f& projection)
{
    const float s = m_StereoSeparation;
    const float c = m_StereoConvergence;
    const float nearPlane = m_NearClip;
    const float halfFov = m_FieldOfView * 0.5f * 3.1415927f / 180.0f;
    // The near plane cancels out, leaving -(s / 2) / (c * tan(halfFov) * aspect). With separation
    // 0.06, convergence 10, a 90-degree view and aspect 1 this is -0.003. The convergence must not
    // be 0.
    const float offset = -(s * 0.5f * nearPlane / c) / (nearPlane * std::tan(halfFov) * m_Aspect);
    // Gives the sign of the shift: -1 for eye 0 and 1 for eye 1.
    const float w = 2.0f * static_cast<float>(eye) - 1.0f;
    worldToCamera = GetWorldToCameraMatrix();
    worldToCamera.Get(0, 3) += w * 0.5f * s;
    projection = GetProjectionMatrix();
    projection.Get(0, 2) += w * offset;
}

// Culls both eyes first and then renders them, each with its own matrices and results. The
// camera's matrices, and whether they were computed or set by hand, are the same afterwards as
// before.
void Camera::RenderStereo(int flags)
{
    const bool implicitView = m_ImplicitWorldToCamera;
    const bool implicitProjection = m_ImplicitProjection;
    const Matrix4x4f view = GetWorldToCameraMatrix();
    const Matrix4x4f projection = GetProjectionMatrix();
    Matrix4x4f eyeViews[2], eyeProjections[2];
    CullResults results[2];
    for (int eye = 0; eye < 2; ++eye)
    {
        GetStereoEyeMatrices(eye, eyeViews[eye], eyeProjections[eye]);
        SetWorldToCameraMatrix(eyeViews[eye]);
        SetProjectionMatrix(eyeProjections[eye]);
        CullForRendering(results[eye]);
        // Put back before the next eye, because GetStereoEyeMatrices starts from the camera's
        // current matrices. Without this, eye 1 would be built on top of eye 0's shift.
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
    }
    // A camera that is disabled by now, for instance by a callback during culling, draws nothing,
    // but its matrices are still restored below.
    if (GetEnabled())
    {
        GfxDevice& device = GetGfxDevice();
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoTarget(eye);
            SetWorldToCameraMatrix(eyeViews[eye]);
            SetProjectionMatrix(eyeProjections[eye]);
            Render(results[eye], eye == 0 ? (flags | 64) : flags);
        }
        device.SetStereoTarget(0);
    }
    // The fields are written directly so that the two implicit flags can be restored with them.
    // This also bypasses the setters, which is why the combined world-to-clip matrix is marked
    // dirty at the end.
    m_WorldToCamera = view;
    m_Projection = projection;
    m_ImplicitWorldToCamera = implicitView;
    m_ImplicitProjection = implicitProjection;
    // A matrix that was computed before goes back to being computed, so it follows the transform
    // or the lens again instead of staying at the saved value.
    if (implicitView)
        ResetWorldToCameraMatrix();
    if (implicitProjection)
        ResetProjectionMatrix();
    m_DirtyWorldToClip = true;
}

void RenderCulledCamera(Camera& camera, CullResults& results, int renderFlags)
{
    camera.Render(results, renderFlags);
}

// Builds the trace text from the cull results, the loop's statistics and the device's counters. It
// describes the most recent render, so call it before another camera renders.
std::string DescribeCameraRender(Camera& camera, const CullResults& results)
{
    RenderLoopContext& context = GetRenderLoopContext(camera);
    const RenderLoopStats& loopStats = context.stats;
    // Outside the vertex-lit path the name follows what was really drawn: a camera culled for
    // deferred lighting that made no deferred render is listed as forward.
    const char* path = results.renderingPath == kRenderPathVertex
                           ? "vertex-lit"
                           : (loopStats.deferredRenders > 0 ? "deferred" : "forward");
    std::string text = FormatString("render-trace camera \"%s\" path %s lights %d\n", camera.GetName(), path,
                                    static_cast<int>(results.visibleLights.lights.size()));
    for (size_t i = 0; i < results.visibleLights.lights.size(); ++i)
    {
        const VisibleLight& light = results.visibleLights.lights[i];
        const char* type = light.type == kLightDirectional ? "directional" : (light.type == kLightSpot ? "spot" : "point");
        text += FormatString("  light \"%s\" %s%s%s\n", light.light->GetName(), type,
                             i == 0 && results.visibleLights.hasMainLight ? " main" : "",
                             light.offScreen ? " off-screen" : "");
    }
    if (loopStats.deferredRenders > 0)
        text += FormatString("  passes deferred base %d lights %d final %d left to forward %d\n",
                             loopStats.deferredBasePasses, loopStats.deferredLights, loopStats.deferredFinalPasses,
                             loopStats.deferredLeftovers);
    if (results.renderingPath == kRenderPathVertex)
        text += FormatString("  passes vertex-lit always %d vertex %d vertexlm %d\n", loopStats.vertexLitPasses[0],
                             loopStats.vertexLitPasses[1], loopStats.vertexLitPasses[2] + loopStats.vertexLitPasses[3]);
    else
        text += FormatString("  passes forward always %d base %d add %d vertex %d\n", loopStats.forwardPasses[0],
                             loopStats.forwardPasses[4], loopStats.forwardPasses[5],
                             loopStats.forwardPasses[1] + loopStats.forwardPasses[2] + loopStats.forwardPasses[3]);
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    // The difference since Camera::Render began, so depth textures, filters and the GUI layer are
    // counted along with the scene. A start of 120 calls and a present count of 150 print as 30.
    text += FormatString("  draw calls %d batches %d\n", stats.GetDrawStats().calls - CameraRenderUnit::g_DrawCallsBefore,
                         stats.GetBatchStats().batches - CameraRenderUnit::g_BatchesBefore);
    return text;
}

// Connects the rendering code to the modules that call it through function pointers, and registers
// the keywords it uses. Most steps just store a pointer or a value, and nothing is drawn here.
void InstallCameraRendering()
{
    RegisterVertexLightKeyword();
    RegisterLightmapKeywords();
    RegisterLODFadeKeyword();
    InstallSkyboxRendering();
    RegisterShadowKeywords();
    InstallHaloHooks();
    InstallFlareHooks();
    SetCameraRenderTexturesQuery(&RenderTexture::IsEnabled);
    SetLightmapSettingsProvider(&CameraRenderUnit::LightmapView);
    GetLightmapMergeHooks().rendererLightmapIndex = &CameraRenderUnit::MergeRendererLightmapIndex;
    GetLightmapMergeHooks().setRendererLightmapIndex = &CameraRenderUnit::MergeSetRendererLightmapIndex;
    // A new rendering size is the render manager's new window.
    SetRenderWindowRectHook([](int width, int height) {
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    });
    GetCullingLightmapQueries().dualLightmaps = &CameraRenderUnit::UsesDualLightmaps;
    GetCullingLightmapQueries().hasLightProbes = &CameraRenderUnit::HasLightProbes;
    GetCullingLightmapQueries().dualLightmapsInForward = &CameraRenderUnit::UsesDualLightmapsInForward;
    LightEnvironmentHooks& hooks = GetLightEnvironmentHooks();
    hooks.attenuationTexture = &CameraRenderUnit::AttenuationTextureID;
    hooks.defaultSpotCookie = &CameraRenderUnit::DefaultSpotCookieID;
    hooks.haloStrength = &CameraRenderUnit::HaloStrength;
    hooks.flareStrength = &CameraRenderUnit::FlareStrength;
    hooks.flareFadeSpeed = &CameraRenderUnit::FlareFadeSpeed;
    hooks.textureSize = &CameraRenderUnit::TextureSize;
    SetLightTextureResolver(&CameraRenderUnit::ResolveLightTexture);
    // The grab hooks are filled in locally and installed in one step. They belong together, since
    // textures obtained from one are passed to the others.
    Prismel::GrabPassHooks grab;
    grab.getCurrentCamera = &CameraRenderUnit::GrabCurrentCamera;
    grab.getTemporaryTexture = &CameraRenderUnit::GrabTemporary;
    grab.releaseTemporaryTexture = &CameraRenderUnit::GrabRelease;
    grab.grabPixels = &CameraRenderUnit::GrabPixelsInto;
    grab.setGlobalTexture = &CameraRenderUnit::GrabAsGlobal;
    Prismel::SetGrabPassHooks(grab);
    GetRenderManager().SetCameraRenderFunction(&CameraRenderUnit::RenderForManager);
    GetRenderManager().SetCameraStereoRenderFunction([](Camera& camera, int flags) { camera.RenderStereo(flags); });
    // Materials resolve default textures ("white") through the device's built-in values as
    // soon as they build their sheets: the tables go in when the device exists.
    GlobalCallbackList& afterGraphics = GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks];
    // Removing the callback first keeps a single entry in the list when this function runs more
    // than once.
    afterGraphics.Unregister(&BindBuiltinValuesForPasses);
    afterGraphics.Register(&BindBuiltinValuesForPasses);
}

void RegisterCameraRenderingClasses()
{
    RegisterRenderSettingsClass();
    RegisterGraphicsSettingsClass();
    RegisterSkyboxClass();
    RegisterHaloClasses();
    RegisterFlareClasses();
    RegisterProjectorClass();
    RegisterLightProbesClass();
}
