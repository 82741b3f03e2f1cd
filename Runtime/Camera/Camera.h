#pragma once
// Camera: the component that looks into the scene. It owns the view settings, computes and
// caches its world-to-camera, projection and world-to-clip matrices, converts between
// screen, viewport and world coordinates, and registers with the RenderManager while it
// is enabled on an active game object so that it is culled (and rendered) every frame.
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

struct CullResults;
struct RenderLoopContext;
class RenderTexture;
class Transform;

// What the rendering module keeps with each camera (its render-loop context).
class CameraRenderLoopData
{
public:
    virtual ~CameraRenderLoopData() = default;
};

// A reference to a render texture, whose class has no code here yet.
struct CameraTextureRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

enum CameraClearFlags
{
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4,
};

enum RenderingPath
{
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathDeferred = 2,
};

// Bits of a culling request.
enum CullFlags
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
};

enum { kNumLayers = 32 };
enum { kMaxCameraColorTargets = 4 };

class Camera : public Behaviour
{
public:
    static constexpr int kClassId = 20;
    static const char* GetClassStringStatic() { return "Camera"; }
    Camera(MemoryLabel label, int mode);
    ~Camera() override;

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Settings.
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    int GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int flags) { m_ClearFlags = flags; }
    // Device clear bits (1 colour, 2 depth, 4 stencil) of the clear flags.
    uint32_t GetClearFlagsForDevice() const;
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    // Stores the depth and re-sorts the camera among the registered ones.
    void SetDepth(float depth);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetScreenViewportRect(const Rectf& pixels);
    int32_t GetTargetTextureID() const { return m_TargetTexture.instanceID; }
    // Renders into the texture (0: the back buffer). The camera binds the texture itself, so
    // that surfaces the texture makes on first use or remakes at a new size are the ones drawn to.
    void SetTargetTextureID(int32_t textureID);
    bool HasTargetTexture() const;
    // Renders into explicit surfaces: up to four colour surfaces (count, clamped to 1..4), the
    // render textures behind them (or null) and a depth surface. A null surface stands for the
    // device's back buffer, looked up when the camera binds its target: the shell points the
    // back buffer at each display's surfaces in turn. A null colour list is the back buffer.
    void SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* const* colorTextures);
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceHandle GetTargetColorBuffer(int index) const
    {
        return index >= 0 && index < kMaxCameraColorTargets ? m_TargetColorBuffers[index] : RenderSurfaceHandle();
    }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetColorTexture(int index) const
    {
        return index >= 0 && index < kMaxCameraColorTargets ? m_TargetColorTextures[index] : nullptr;
    }
    uint32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(uint32_t display) { m_TargetDisplay = display; }
    int GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetRenderingPathSetting(int path) { m_RenderingPath = path; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float value) { m_StereoSeparation = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float value) { m_StereoConvergence = value; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // Copies kNumLayers distances.
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool value) { m_LayerCullSpherical = value; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // HDR is in effect when requested, the device has an HDR render-texture format and either
    // the quality level does not multisample or the camera renders deferred.
    bool UsesHDR() const;
    int32_t GetReplacementShaderID() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(int32_t shaderID, const std::string& tag)
    {
        m_ReplacementShader = shaderID;
        m_ReplacementTag = tag;
    }
    void ResetReplacementShader() { SetReplacementShader(0, std::string()); }
    void CopyFrom(const Camera& other);

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    bool IsProjectionImplicit() const { return m_ImplicitProjection; }
    bool IsWorldToCameraImplicit() const { return m_ImplicitWorldToCamera; }
    void CalculateProjectionWithNearPlane(Matrix4x4f& out, float nearPlane);
    void CalculateProjectionWithNearFar(Matrix4x4f& out, float nearPlane, float farPlane) const;
    float GetProjectionNear();
    float GetProjectionFar();
    // Marks world-to-camera and world-to-clip for recomputation ("OnTransformChanged").
    void OnTransformChanged();

    // Rectangles and coordinates, in pixels of the camera's target, y up.
    Rectf GetRenderTargetRect(bool zeroOrigin) const;
    // The whole target: the target texture's size at the origin, else the window rectangle.
    Rectf GetTargetArea() const;
    Rectf GetScreenViewportRect() const { return GetRenderTargetRect(false); }
    // False (and (0, 0, 0)) when the point is on the camera plane.
    bool WorldToScreenPoint(const Vector3f& point, Vector3f& out);
    bool ScreenToWorldPoint(const Vector3f& screen, Vector3f& out);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ViewportToWorldPoint(const Vector3f& viewport);
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    void ScreenPointToRay(const Vector3f& screen, Vector3f& outOrigin, Vector3f& outDirection);
    void ViewportPointToRay(const Vector3f& viewport, Vector3f& outOrigin, Vector3f& outDirection);
    Vector3f ViewportToCameraSpace(const Vector3f& viewport);
    float CalculateFarPlaneWidth();
    Vector3f GetPosition() const;

    // State.
    bool IsValidToRender() const;
    int GetRenderingPath() const;
    bool IsStereoEnabled() const;
    void WindowSizeChanged();
    bool IsCulling() const { return m_IsCulling; }

    // Renderers drawn by this camera only, in this frame.
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // Rendering (the rendering module, Runtime/Camera/Rendering). Render flags: 1 standalone,
    // 2 full set-up, 4 prepare the image filters, 8 keep the graphics state, 16 bind the
    // filters' last target, 32 replacement-shader render, 64 keep intermediate renderers.
    void Render(CullResults& results, int renderFlags);
    // Culls and renders this camera outside the render manager's loops (scripts' Camera.Render,
    // with a replacement shader RenderWithShader), saving and restoring the graphics state.
    void StandaloneRender(int renderFlags, int32_t replacementShaderID, const std::string& replacementTag);
    // Renders the faces of the mask (bit i: face i) into the cube map (RGB24 or ARGB32);
    // false, with an error, for a missing or unsuitable cube map or no temporary texture.
    bool RenderToCubemap(Object* cubemap, int faceMask);
    // Both eyes: each culled and rendered (when the camera is enabled) with its world-to-camera
    // moved by half the separation along x and its projection skewed towards the convergence
    // distance; the camera's own matrices come back afterwards.
    void RenderStereo(int renderFlags);
    // The eye's world-to-camera and projection matrices (eye 0 left, 1 right).
    void GetStereoEyeMatrices(int eye, Matrix4x4f& worldToCamera, Matrix4x4f& projection);
    // What renders the scene objects between "OnPreRender" and "OnPostRender"; the queues of
    // the rendering path when none is given.
    typedef void (*RenderFunction)(Camera& camera, RenderLoopContext& context, CullResults& results);
    void DoRender(CullResults& results, RenderFunction renderFunction, int renderFlags);
    void SetupRender(int renderFlags);
    // Gives the screen the render manager's current viewport as its render area.
    void ApplyDisplayViewport();
    void SetupShaderGlobals();
    void Clear(bool colorOnly);
    void RenderSkybox();
    // The depth and depth-normals textures the depth texture mode asks for, before the render.
    void RenderDepthTextures(CullResults& results);
    // The camera renders into an intermediate texture even without filters.
    bool GetImageFilterForce() const;
    bool ImageFiltersReadBackBuffer(bool force);
    RenderTexture* GetTargetTexture() const;
    // Binds what the camera draws into now: its current texture (the target texture or an
    // intermediate one), else its own colour and depth surfaces.
    void BindRenderTarget();
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // The rectangle of the current target: the whole texture, or the camera's pixel
    // rectangle on the back buffer.
    Rectf GetCurrentTargetRect() const;
    CameraRenderLoopData* GetRenderLoopData() const { return m_RenderLoopData.get(); }
    void SetRenderLoopData(CameraRenderLoopData* data) { m_RenderLoopData.reset(data); }
    bool IsRenderingNow() const { return m_IsRendering; }

    // Culling (see Culling.h).
    void Cull(int cullFlags, CullResults& results);
    void CullForRendering(CullResults& results);
    void StandaloneCull(CullResults& results);

private:
    void UpdateImplicitAspect();
    void MarkProjectionDirty()
    {
        m_DirtyProjection = true;
        m_DirtyWorldToClip = true;
    }
    void ReregisterIfAdded();
    void AssignTargets(int32_t textureID, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                       RenderTexture* const* colorTextures);
    void ComputeStandardProjection(Matrix4x4f& out, float nearPlane, float farPlane) const;

    Matrix4x4f m_WorldToCamera;
    Matrix4x4f m_Projection;
    Matrix4x4f m_WorldToClip;
    Matrix4x4f m_PlainProjection;
    CameraTextureRef m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[kMaxCameraColorTargets];
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetColorTextures[kMaxCameraColorTargets] = {};
    uint32_t m_TargetDisplay = 0;
    int32_t m_ClearFlags = kClearSkybox;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    uint32_t m_EventMask = 0xffffffffu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = kRenderPathUsePlayerSettings;
    float m_LayerCullDistances[kNumLayers] = {};
    float m_Aspect = 1.0f;
    int32_t m_TransparencySortMode = 0;
    int32_t m_TargetCubemapFace = -1;
    int32_t m_DepthTextureMode = 0;
    bool m_DirtyWorldToCamera = true;
    bool m_DirtyProjection = true;
    bool m_DirtyWorldToClip = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitPlainProjection = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    IntermediateRendererList m_IntermediateRenderers;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    std::unique_ptr<CameraRenderLoopData> m_RenderLoopData;
};

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Behaviour::Transfer(transfer);
    uint32_t clearFlags = static_cast<uint32_t>(m_ClearFlags);
    transfer.Transfer(clearFlags, "m_ClearFlags", 2048);
    m_ClearFlags = static_cast<int32_t>(clearFlags);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}

// Adds the class registration of Camera (class ID 20) and its transform-change handler.
void RegisterCameraClass();

// Where the screen takes its render area (the screen manager installs it); null for none.
void SetDisplayViewportFunction(void (*apply)(const RectInt32& viewport));
bool HasDisplayViewportFunction();

// Sends every camera whose first colour surface is the given colour surface, or whose depth
// surface is the given depth surface, back to the back buffer (a display's surfaces are going).
void ResetCameraTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
