/*
 * Turns a camera's settings and its object's transform into view, projection and clip matrices,
 * and uses them to convert between world, screen and viewport points. Matrices are computed on
 * demand: setters and transform messages mark them dirty, and the getters rebuild them unless an
 * explicit matrix was set. The viewport rectangle and the current target give the pixel area,
 * which also drives the aspect ratio until one is set by hand. Enabled cameras are registered with
 * the render manager, and changes to depth or targets take them out and add them again.
 */
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace CameraUnit
{
// Both hooks may stay null: AddToManager then assumes one display, and GetRenderingPath assumes
// that render textures are available.
int (*g_DisplayCountQuery)() = nullptr;
bool (*g_RenderTexturesQuery)() = nullptr;

void RegisterCameraRecord()
{
    // The base class record must exist before the camera's record names it as parent.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Camera::kClassId, Behaviour::kClassId, Camera::GetClassStringStatic(), sizeof(Camera),
                  &ProduceObjectOf<Camera>, false);
}

void OnCameraTransformChanged(void* receiver, int, MessageData&)
{
    // The receiver arrives as a void pointer and has to become an Object before dynamic_cast can
    // check its real type.
    if (Camera* camera = dynamic_cast<Camera*>(static_cast<Object*>(receiver)))
        camera->OnTransformChanged();
}

void InitializeCameraClass()
{
    RegisterMessageHandler(Camera::kClassId, kTransformChanged, &OnCameraTransformChanged, kMessageParameterInt);
    // Data saved under the field's older name still loads.
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
}

// The point through the full 4x4 matrix; false when w is (nearly) 0.
bool ProjectPoint(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = Vector3f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w,
                   (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w,
                   (m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)) / w);
    return true;
}

Vector3f Row3(const Matrix4x4f& m, int row)
{
    return Vector3f(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2));
}

Transform* TransformOf(const Camera& camera)
{
    // Looks only at a game object that is already resolved, so the result can be null. Callers
    // have to handle that, as GetPosition does by returning the origin.
    const GameObject* gameObject = camera.GetGameObjectIfResolved();
    return gameObject != nullptr ? GetTransformOf(const_cast<GameObject*>(gameObject)) : nullptr;
}
} // namespace CameraUnit

// Rounds the edges and derives the size from them, so rectangles that share an edge still share it
// in pixels. With x = 0.6 and width 1.2, the left edge is 1 and the right edge trunc(2.3) = 2,
// which leaves a width of 1. Floor and trunc agree for edges at or above 0.
RectInt32 RectfToRectInt(const Rectf& rect)
{
    RectInt32 out;
    out.x = static_cast<int32_t>(std::floor(rect.x + 0.5f));
    out.y = static_cast<int32_t>(std::floor(rect.y + 0.5f));
    out.width = static_cast<int32_t>(std::trunc(rect.x + rect.width + 0.5f)) - out.x;
    out.height = static_cast<int32_t>(std::trunc(rect.y + rect.height + 0.5f)) - out.y;
    return out;
}

void SetCameraDisplayCountQuery(int (*query)())
{
    CameraUnit::g_DisplayCountQuery = query;
}

void SetCameraRenderTexturesQuery(bool (*query)())
{
    CameraUnit::g_RenderTexturesQuery = query;
}

bool HasCameraDisplayCountQuery()
{
    return CameraUnit::g_DisplayCountQuery != nullptr;
}

bool HasCameraRenderTexturesQuery()
{
    return CameraUnit::g_RenderTexturesQuery != nullptr;
}

Camera::Camera(MemoryLabel label, int mode) : Behaviour(label, mode)
{
    // Set here and not in SetDefaultValues, so restoring the defaults later leaves the culling
    // mask alone.
    m_CullingMask.m_Bits = 0xffffffffu;
    SetDefaultValues();
}

Camera::~Camera()
{
    // A camera destroyed while registered must not stay in the render manager's lists.
    GetRenderManager().RemoveCamera(this);
}

void Camera::SetDefaultValues()
{
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_TransparencySortMode = 0;
    m_Orthographic = false;
    m_HDR = false;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    // No cached matrix matches the new values, so all three have to be rebuilt on their next use.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
    m_TargetDisplay = 0;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, static_cast<int32_t>(-1), static_cast<int32_t>(2));
    // The near plane is corrected first because the far plane's limit depends on it. A perspective
    // camera loaded with near 0.001 and far 0.005 ends with 0.01 and 0.02. Orthographic cameras
    // keep a zero or negative near plane.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

namespace CameraUnit
{
// A device whose HDR format falls back to its default one, or cannot render into it, has none.
bool DeviceHasHDRFormat()
{
    const GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return false;
    const int format = device->GetDefaultHDRRenderTextureFormat();
    const bool* renderable = GetDeviceCapabilities().renderTextureFormats;
    // The range checks must come before the array lookup, since the device's format number is used
    // directly as the index.
    return format != device->GetDefaultRenderTextureFormat() && format >= 0 &&
           format < static_cast<int>(std::size(GetDeviceCapabilities().renderTextureFormats)) && renderable[format];
}
} // namespace CameraUnit

void Camera::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // Unless bit 0 of mode is set, a registered camera is removed and added again, so the manager
    // takes it in with its loaded values.
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
    UpdateImplicitAspect();
    // The rest only warns. The setting itself stays on, and UsesHDR decides anew on each call
    // whether it takes effect.
    if (!m_HDR)
        return;
    const QualitySettings* quality = GetQualitySettings();
    if (quality != nullptr && quality->GetCurrent().antiAliasing > 1 && GetRenderingPath() == kRenderPathForward)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                            "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                            "to use HDR.",
                            GetInstanceID());
    if (!CameraUnit::DeviceHasHDRFormat())
        WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                            "without HDR buffers.",
                            GetInstanceID());
}

bool Camera::UsesHDR() const
{
    if (!m_HDR || !CameraUnit::DeviceHasHDRFormat())
        return false;
    const QualitySettings* quality = GetQualitySettings();
    const bool multisampled = quality != nullptr && quality->GetCurrent().antiAliasing > 1;
    // Multisampling rules out HDR except in the deferred path. The path asked for is the resolved
    // one, after the device fallbacks, not the stored setting.
    return !multisampled || GetRenderingPath() == kRenderPathDeferred;
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    UpdateImplicitAspect();
    // Starting from the current position with zero velocity keeps a move made while the camera was
    // unregistered from counting as motion.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Displays are numbered from 0. With no query the count is 1, so target display 0 stays
    // enabled and target display 1 disables the camera. The 64-bit comparison keeps either side
    // from wrapping.
    const int displays = CameraUnit::g_DisplayCountQuery != nullptr ? CameraUnit::g_DisplayCountQuery() : 1;
    if (static_cast<int64_t>(m_TargetDisplay) >= displays)
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

// Goes through AddToManager, so it also resets the velocity and repeats the display check.
// OnAfterLoad and AssignTargets call the manager directly and skip both.
void Camera::ReregisterIfAdded()
{
    if (!IsAddedToManager())
        return;
    RemoveFromManager();
    AddToManager();
}

uint32_t Camera::GetClearFlagsForDevice() const
{
    switch (m_ClearFlags)
    {
    // Depth only drops the lowest bit of the full mask 7. Skybox and all values not named here
    // clear everything.
    case kClearDepthOnly:
        return 6;
    case kClearNothing:
        return 0;
    default:
        return 7;
    }
}

// Like the setters that follow, this stores the value unchecked; the limits are applied in
// CheckConsistency. While an explicit projection matrix is set, the change does not show in
// GetProjectionMatrix until ResetProjectionMatrix is called.
void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    GameObject* gameObject = GetGameObject();
    // Registering again lets the manager place the camera by its new depth. An inactive or
    // disabled camera just keeps the value.
    if (gameObject != nullptr && gameObject->IsActive() && GetEnabled())
        ReregisterIfAdded();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From here on, resizing the window or changing the viewport or target leaves the aspect
    // alone, until ResetAspect.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    m_ImplicitAspect = true;
    UpdateImplicitAspect();
}

void Camera::UpdateImplicitAspect()
{
    if (!m_ImplicitAspect)
        return;
    // The rectangle is already clipped to the target, so the aspect is that of the visible part.
    // On a 1920 x 1080 target, a viewport of half the width gives 960 / 1080, about 0.89. An empty
    // height falls back to 1, which avoids dividing by 0.
    const Rectf rect = GetRenderTargetRect(true);
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
}

void Camera::WindowSizeChanged()
{
    UpdateImplicitAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    // Pixels are divided by the target's size: x = 480 on a target 1920 wide becomes 0.25. A
    // target without area gives an empty viewport, which IsValidToRender then refuses.
    const Rectf window = GetTargetArea();
    if (window.width > 0.0f && window.height > 0.0f)
        m_NormalizedViewPortRect = Rectf(pixels.x / window.width, pixels.y / window.height,
                                         pixels.width / window.width, pixels.height / window.height);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    UpdateImplicitAspect();
}

bool Camera::HasTargetTexture() const
{
    // An ID whose texture no longer resolves counts as no target, even though the field still
    // holds it.
    return m_TargetTexture.instanceID != 0 && PPtrResolve(m_TargetTexture.instanceID) != nullptr;
}

void Camera::SetTargetTextureID(int32_t textureID)
{
    const RenderSurfaceHandle backBuffer;
    AssignTargets(textureID, 1, &backBuffer, backBuffer, nullptr);
}

void Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* const* colorTextures)
{
    // Without a colour array the count is forced to 1, and AssignTargets fills that one slot with
    // a default handle.
    AssignTargets(0, colors != nullptr ? count : 1, colors, depth, colorTextures);
}

// Shared path of both target setters. A texture ID and explicit surfaces exclude each other: one
// setter passes default surfaces, the other passes ID 0. It returns early when the target is
// unchanged, which spares the aspect update and the new registration.
void Camera::AssignTargets(int32_t textureID, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                           RenderTexture* const* colorTextures)
{
    count = std::clamp(count, 1, static_cast<int>(kMaxCameraColorTargets));
    // Slots past count keep their default values. That lets the comparison and the copies below
    // cover the whole arrays, and it clears surfaces left from a larger earlier set.
    RenderSurfaceHandle newColors[kMaxCameraColorTargets];
    RenderTexture* newTextures[kMaxCameraColorTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        newColors[i] = colors != nullptr ? colors[i] : RenderSurfaceHandle();
        newTextures[i] = colorTextures != nullptr ? colorTextures[i] : nullptr;
    }
    if (textureID == m_TargetTexture.instanceID)
    {
        if (textureID != 0)
            return;
        if (count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer &&
            std::equal(std::begin(newColors), std::end(newColors), std::begin(m_TargetColorBuffers)))
            return;
    }
    RenderManager& manager = GetRenderManager();
    // Both values describe the state before the change, so they must be read before the target
    // fields are overwritten.
    const bool wasCurrent = manager.GetCurrentCamera() == this;
    const bool hadTarget = HasTargetTexture() || m_TargetColorTextures[0] != nullptr;
    m_TargetTexture.instanceID = textureID;
    std::copy(std::begin(newColors), std::end(newColors), std::begin(m_TargetColorBuffers));
    std::copy(std::begin(newTextures), std::end(newTextures), std::begin(m_TargetColorTextures));
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    UpdateImplicitAspect();
    if (IsAddedToManager())
    {
        manager.RemoveCamera(this);
        manager.AddCamera(this);
    }
    // The camera is made current again only if it was current and had its own target both before
    // and after. A switch from or to the window does not do this.
    if (wasCurrent && hadTarget && (HasTargetTexture() || m_TargetColorTextures[0] != nullptr))
        manager.SetCurrentCamera(this);
}

void Camera::SetLayerCullDistances(const float* distances)
{
    // The source must hold as many entries as the member array, because the whole array is copied
    // without a count.
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

// Copies pose, layer, settings, targets and cached matrices. Registration with the render manager
// is not touched here.
void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = CameraUnit::TransformOf(*this);
    Transform* theirs = CameraUnit::TransformOf(other);
    if (mine != nullptr && theirs != nullptr)
    {
        // Scale is copied in local terms but position and rotation in world terms, so the camera
        // ends up in the same place and direction even when the two objects have different
        // parents.
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(Normalize(theirs->GetRotation()));
    }
    GameObject* myObject = GetGameObject();
    const GameObject* theirObject = other.GetGameObjectIfResolved();
    if (myObject != nullptr && theirObject != nullptr)
        myObject->SetLayer(theirObject->GetLayer());
    m_WorldToCamera = other.m_WorldToCamera;
    m_Projection = other.m_Projection;
    m_WorldToClip = other.m_WorldToClip;
    m_PlainProjection = other.m_PlainProjection;
    m_TargetTexture = other.m_TargetTexture;
    std::copy(std::begin(other.m_TargetColorBuffers), std::end(other.m_TargetColorBuffers),
              std::begin(m_TargetColorBuffers));
    std::copy(std::begin(other.m_TargetColorTextures), std::end(other.m_TargetColorTextures),
              std::begin(m_TargetColorTextures));
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetDisplay = other.m_TargetDisplay;
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_RenderingPath = other.m_RenderingPath;
    std::memcpy(m_LayerCullDistances, other.m_LayerCullDistances, sizeof(m_LayerCullDistances));
    m_Aspect = other.m_Aspect;
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_TargetCubemapFace = other.m_TargetCubemapFace;
    m_DepthTextureMode = other.m_DepthTextureMode;
    // These flags belong with the matrices copied above. Without them, a stale matrix of the other
    // camera could pass for a current one, or an explicit matrix could be replaced by a computed
    // one.
    m_DirtyWorldToCamera = other.m_DirtyWorldToCamera;
    m_DirtyProjection = other.m_DirtyProjection;
    m_DirtyWorldToClip = other.m_DirtyWorldToClip;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_ImplicitPlainProjection = other.m_ImplicitPlainProjection;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_HDR = other.m_HDR;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
}

// The projection does not depend on the pose, so its flag is left alone.
void Camera::OnTransformChanged()
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = CameraUnit::TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    // An explicit matrix wins even while the dirty flag is set; the flag then waits for
    // ResetWorldToCameraMatrix. The returned reference is to the cached member, so its contents
    // change when the matrix is next rebuilt or set.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        Transform* transform = CameraUnit::TransformOf(*this);
        Matrix4x4f inverse;
        if (transform != nullptr)
            inverse = transform->GetWorldToLocalMatrixNoScale();
        // The camera looks along +z in the world and along -z in camera space.
        for (int column = 0; column < 4; ++column)
            inverse.Get(2, column) = -inverse.Get(2, column);
        m_WorldToCamera = inverse;
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCamera;
}

void Camera::ComputeStandardProjection(Matrix4x4f& out, float nearPlane, float farPlane) const
{
    // The orthographic size is half the visible height. Size 5 with aspect 2 spans -5 to 5
    // vertically and -10 to 10 horizontally.
    if (m_Orthographic)
        out.SetOrthoLike(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                         m_OrthographicSize, nearPlane, farPlane);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        ComputeStandardProjection(m_Projection, m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    // Only this flag is checked here, so whatever changes the view or the projection must set it
    // too, or a stale product is returned. The two getters refresh their own matrices first if
    // needed, and the product applies the view before the projection.
    if (m_DirtyWorldToClip)
    {
        m_WorldToClip = GetProjectionMatrix();
        m_WorldToClip.Multiply(GetWorldToCameraMatrix());
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    GetWorldToCameraMatrix().Invert(inverse);
    return inverse;
}

// The transform no longer affects the view from here on. Only the combined matrix is marked dirty,
// since the view itself has just been set.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

// An oblique matrix leaves the plain projection as it was, so projections derived from that one
// keep the earlier plain matrix or the camera's own settings.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // A matrix without an oblique near plane is also the plain projection that skybox and
    // shadow projections are derived from.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_PlainProjection = matrix;
        m_ImplicitPlainProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitPlainProjection = true;
    MarkProjectionDirty();
}

// Rebuilds the projection for another near plane at unchanged view angles. With implicit settings
// this is a plain recomputation; otherwise the frustum's sides are recovered from the stored plain
// matrix, which must be a perspective one with nonzero scales.
void Camera::CalculateProjectionWithNearPlane(Matrix4x4f& out, float nearPlane)
{
    if (m_ImplicitPlainProjection)
    {
        ComputeStandardProjection(out, nearPlane, m_FarClip);
        return;
    }
    const Matrix4x4f& p = m_PlainProjection;
    // The full width at the camera's near plane is 2 * near / sx, and k scales it to the new
    // plane. With near 0.3, sx = 1 and ox = 0, the sides are -0.3 and 0.3; a new near plane of 0.6
    // gives k = 2 and sides of -0.6 and 0.6. The camera's near distance cancels out, but it must
    // not be 0.
    const float k = nearPlane / m_NearClip;
    const float sx = p.Get(0, 0);
    const float sy = p.Get(1, 1);
    const float ox = p.Get(0, 2);
    const float oy = p.Get(1, 2);
    const float left = k * (2.0f * m_NearClip / sx) * ((ox + 1.0f) / 2.0f - 1.0f);
    const float right = k * (2.0f * m_NearClip / sx) * (ox + 1.0f) / 2.0f;
    const float bottom = k * (2.0f * m_NearClip / sy) * ((oy + 1.0f) / 2.0f - 1.0f);
    const float top = k * (2.0f * m_NearClip / sy) * (oy + 1.0f) / 2.0f;
    out.SetFrustum(left, right, top, bottom, nearPlane, m_FarClip);
}

// Uses the camera's settings even when an explicit projection matrix is set.
void Camera::CalculateProjectionWithNearFar(Matrix4x4f& out, float nearPlane, float farPlane) const
{
    ComputeStandardProjection(out, nearPlane, farPlane);
}

namespace CameraUnit
{
bool ProjectionHasOffDiagonal(const Matrix4x4f& m)
{
    // Looks at the upper 3x3 part only, so the perspective term in row 3 does not count.
    // Off-centre and oblique projections do, and for them the near and far getters return the
    // stored clip distances.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}

// The plane r3 + sign * r2 as (normal, w).
float PlaneTerm(const Matrix4x4f& m, float sign, float& outLength)
{
    const Vector3f n = Row3(m, 3) + Row3(m, 2) * sign;
    outLength = Magnitude(n);
    return m.Get(3, 3) + sign * m.Get(2, 3);
}
} // namespace CameraUnit

// For an explicit matrix, the distance is read back from the near plane, row 3 plus row 2. With
// near 1 and far 3, row 2 is (0, 0, -2, -3) and row 3 is (0, 0, -1, 0); the sum has length 3 and w
// = -3, which gives 1. The sign is flipped because the camera lies outside its near plane.
float Camera::GetProjectionNear()
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || CameraUnit::ProjectionHasOffDiagonal(m))
        return m_NearClip;
    float length = 0.0f;
    const float w = CameraUnit::PlaneTerm(m, 1.0f, length);
    return length > 0.0f ? -w / length : m_NearClip;
}

float Camera::GetProjectionFar()
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || CameraUnit::ProjectionHasOffDiagonal(m))
        return m_FarClip;
    float length = 0.0f;
    // Row 3 minus row 2 is the far plane. In the example with near 1 and far 3, it has length 1
    // and w = 3, which gives 3 with no change of sign, since the camera lies on its inner side.
    const float w = CameraUnit::PlaneTerm(m, -1.0f, length);
    return length > 0.0f ? w / length : m_FarClip;
}

Rectf Camera::GetTargetArea() const
{
    // The target texture's size, else the first colour surface's, else the window's.
    int textureWidth = 0, textureHeight = 0;
    const auto textureSize = GetLightEnvironmentHooks().textureSize;
    if (m_TargetTexture.instanceID != 0 && textureSize != nullptr &&
        textureSize(m_TargetTexture.instanceID, textureWidth, textureHeight))
        return Rectf(0.0f, 0.0f, static_cast<float>(textureWidth), static_cast<float>(textureHeight));
    if (const RenderSurfaceBase* surface = m_TargetColorBuffers[0].object)
        return Rectf(0.0f, 0.0f, static_cast<float>(surface->width), static_cast<float>(surface->height));
    return GetRenderManager().GetWindowRect();
}

Rectf Camera::GetRenderTargetRect(bool zeroOrigin) const
{
    const Rectf window = GetTargetArea();
    const float originX = zeroOrigin ? 0.0f : window.x;
    const float originY = zeroOrigin ? 0.0f : window.y;
    const Rectf& v = m_NormalizedViewPortRect;
    float x0 = originX + v.x * window.width;
    float y0 = originY + v.y * window.height;
    float x1 = x0 + v.width * window.width;
    float y1 = y0 + v.height * window.height;
    // The edges are clamped, not the size, so a viewport that sticks out loses only its outer
    // part. On a target 1000 wide, x = -0.25 with width 0.5 covers -250 to 250 and is cut to 0 to
    // 250.
    x0 = std::clamp(x0, originX, originX + window.width);
    x1 = std::clamp(x1, originX, originX + window.width);
    y0 = std::clamp(y0, originY, originY + window.height);
    y1 = std::clamp(y1, originY, originY + window.height);
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// The result's z is the distance along the view direction in world units, the same measure
// ScreenToWorldPoint expects. It is negative behind the camera, and such points still return true;
// false means only that w was nearly 0.
bool Camera::WorldToScreenPoint(const Vector3f& point, Vector3f& out)
{
    const Matrix4x4f& clip = GetWorldToClipMatrix();
    const float w = clip.Get(3, 0) * point.x + clip.Get(3, 1) * point.y + clip.Get(3, 2) * point.z + clip.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Rectf r = GetRenderTargetRect(false);
    const float cx = clip.Get(0, 0) * point.x + clip.Get(0, 1) * point.y + clip.Get(0, 2) * point.z + clip.Get(0, 3);
    const float cy = clip.Get(1, 0) * point.x + clip.Get(1, 1) * point.y + clip.Get(1, 2) * point.z + clip.Get(1, 3);
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    // Camera space looks along -z, so the sign is flipped to make depths in front positive.
    const float depth = -(view.Get(2, 0) * point.x + view.Get(2, 1) * point.y + view.Get(2, 2) * point.z + view.Get(2, 3));
    out = Vector3f(r.x + (cx / w + 1.0f) * r.width * 0.5f, r.y + (cy / w + 1.0f) * r.height * 0.5f, depth);
    return true;
}

// Finds the world point under a pixel at depth screen.z in front of the camera. When the pixel
// area is empty or a step cannot be solved, it returns false and out stays at the origin.
bool Camera::ScreenToWorldPoint(const Vector3f& screen, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf r = GetRenderTargetRect(false);
    if (r.width == 0.0f || r.height == 0.0f)
        return false;
    Matrix4x4f inverse;
    if (!GetWorldToClipMatrix().Invert(inverse))
        return false;
    // The depth 0.95 only picks some point on the pixel's line; the steps below move it to the
    // requested depth.
    const Vector3f ndc((screen.x - r.x) * 2.0f / r.width - 1.0f, (screen.y - r.y) * 2.0f / r.height - 1.0f, 0.95f);
    Vector3f onPlane;
    if (!CameraUnit::ProjectPoint(inverse, ndc, onPlane))
        return false;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    // Column 2 of the camera-to-world matrix points backwards, hence the minus.
    const Vector3f viewDirection = -Normalize(Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
    if (m_Orthographic)
    {
        // Orthographic lines of sight are parallel, so the point slides along the view direction
        // by the depth still lacking.
        out = onPlane + viewDirection * (screen.z - Dot(onPlane - position, viewDirection));
        return true;
    }
    const Vector3f direction = onPlane - position;
    const float along = Dot(direction, viewDirection);
    if (std::fabs(along) <= 1e-6f)
        return false;
    // Perspective lines of sight all pass through the camera, so the offset is scaled until its
    // part along the view direction equals screen.z. If that part is 2 and the depth wanted is 10,
    // the offset is taken five times.
    out = position + direction * (screen.z / along);
    return true;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const Rectf r = GetRenderTargetRect(false);
    return Vector3f((screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& viewport) const
{
    const Rectf r = GetRenderTargetRect(false);
    return Vector3f(r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point)
{
    Vector3f screen;
    WorldToScreenPoint(point, screen);
    return ScreenToViewportPoint(screen);
}

// If the conversion fails, the result is the world origin, since the return value of
// ScreenToWorldPoint is not passed on.
Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport)
{
    Vector3f world;
    ScreenToWorldPoint(ViewportToScreenPoint(viewport), world);
    return world;
}

// The ray starts on the near plane, not at the camera. An orthographic ray takes the camera's
// forward direction; a perspective one runs towards a second point under the same pixel, 1000
// units deeper. If a conversion fails, the ray starts at the camera and points along world +z.
void Camera::ScreenPointToRay(const Vector3f& screen, Vector3f& outOrigin, Vector3f& outDirection)
{
    Vector3f nearPoint;
    if (ScreenToWorldPoint(Vector3f(screen.x, screen.y, m_NearClip), nearPoint))
    {
        if (m_Orthographic)
        {
            const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
            outOrigin = nearPoint;
            outDirection =
                -Normalize(Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
            return;
        }
        Vector3f farPoint;
        if (ScreenToWorldPoint(Vector3f(screen.x, screen.y, m_NearClip + 1000.0f), farPoint))
        {
            outOrigin = nearPoint;
            outDirection = Normalize(farPoint - nearPoint);
            return;
        }
    }
    outOrigin = GetPosition();
    outDirection = Vector3f(0.0f, 0.0f, 1.0f);
}

void Camera::ViewportPointToRay(const Vector3f& viewport, Vector3f& outOrigin, Vector3f& outDirection)
{
    ScreenPointToRay(ViewportToScreenPoint(viewport), outOrigin, outDirection);
}

// Only x and y come from the inverse projection. The given z is returned unchanged, as a positive
// depth, although camera space itself looks along -z.
Vector3f Camera::ViewportToCameraSpace(const Vector3f& viewport)
{
    Matrix4x4f inverse;
    GetProjectionMatrix().Invert(inverse);
    const float nx = 2.0f * viewport.x - 1.0f;
    const float ny = 2.0f * viewport.y - 1.0f;
    const float nz = 2.0f * ((viewport.z - m_NearClip) / m_FarClip) - 1.0f;
    const float x = inverse.Get(0, 0) * nx + inverse.Get(0, 1) * ny + inverse.Get(0, 2) * nz + inverse.Get(0, 3);
    const float y = inverse.Get(1, 0) * nx + inverse.Get(1, 1) * ny + inverse.Get(1, 2) * nz + inverse.Get(1, 3);
    const float w = inverse.Get(3, 0) * nx + inverse.Get(3, 1) * ny + inverse.Get(3, 2) * nz + inverse.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, viewport.z);
    return Vector3f(x / w, y / w, viewport.z);
}

// Measures, in world units, between the two lower corners of the pixel area at far-plane depth.
// For an empty area both points stay at the origin and the width is 0.
float Camera::CalculateFarPlaneWidth()
{
    const Rectf r = GetRenderTargetRect(false);
    Vector3f left;
    Vector3f right;
    ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip), left);
    ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip), right);
    return Magnitude(right - left);
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    // A viewport that only touches the target's border shows nothing: x = -0.5 with width 0.5 ends
    // at 0 and is refused.
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // An orthographic camera may have a near plane at or below 0 and a negative size; a
    // perspective one needs a near plane above 0.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        const PlayerSettings* settings = GetPlayerSettings();
        path = settings != nullptr ? settings->GetMobileRenderingPath() : kRenderPathForward;
    }
    // Deferred lighting needs the device's support and render textures, and never applies to
    // orthographic cameras; the forward path needs shader level 20.
    const bool renderTextures = CameraUnit::g_RenderTexturesQuery == nullptr || CameraUnit::g_RenderTexturesQuery();
    if (path == kRenderPathDeferred &&
        (m_Orthographic || !GetDeviceCapabilities().hasDeferredLighting || !renderTextures))
        path = kRenderPathForward;
    // Must follow the deferred check, because a camera that has just fallen back to forward can
    // drop further to vertex lighting here.
    if (path == kRenderPathForward && GetDeviceCapabilities().shaderLevel < 20)
        path = kRenderPathVertex;
    return path;
}

bool Camera::IsStereoEnabled() const
{
    // A camera that renders into a texture is never stereo, whatever the screen's mode.
    if (HasTargetTexture())
        return false;
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}

void RegisterCameraClass()
{
    AddClassRegistration(Camera::kClassId, &CameraUnit::RegisterCameraRecord, &CameraUnit::InitializeCameraClass);
}

// Detaches the given surfaces from the cameras that use them as first colour or as depth target.
// One match is enough to reset all of a camera's targets to the defaults.
void ResetCameraTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(Camera::kClassId, &ids, false);
    for (const int32_t id : ids)
    {
        Camera* camera = dynamic_cast<Camera*>(FindObjectByInstanceId(id));
        // The cameras are collected as IDs and looked up one by one, so an ID that no longer leads
        // to a camera is skipped.
        if (camera == nullptr)
            continue;
        const RenderSurfaceBase* cameraColor = camera->GetTargetColorBuffer(0).object;
        const RenderSurfaceBase* cameraDepth = camera->GetTargetDepthBuffer().object;
        // The null checks matter: a camera with default targets also holds null surfaces and would
        // otherwise match a null argument.
        if ((color != nullptr && cameraColor == color) || (depth != nullptr && cameraDepth == depth))
            camera->SetTargetBuffers(1, nullptr, RenderSurfaceHandle(), nullptr);
    }
}
