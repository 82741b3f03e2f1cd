// Internal calls of Camera: projection settings, viewport and target, matrices,
// coordinate conversions and rays, the camera lists, explicit rendering, per-layer cull
// distances, copying and the oblique projection matrix.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"

namespace RenderingBindings
{
namespace
{
// Returned by value from the two ray calls, so origin followed by direction has to match the
// managed ray's layout.
struct RayValue
{
    Vector3f origin;
    Vector3f direction;
};

// Compared for equality with GetClassID in the cubemap render, so an object with any other class
// ID is refused.
constexpr int kCubemapClassId = 89;

// Strict this: a null, dead or non-camera object raises System.NullReferenceException.
Camera& ThisCamera(ScriptingObjectPtr self)
{
    Camera* camera = dynamic_cast<Camera*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (camera == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *camera;
}

// Checks a pointer passed from managed code before it is read or written. Both getters and setters
// go through it, so a null value raises a null reference instead of being dereferenced; the return
// depends on the raise not coming back.
template <class T>
T& Out(T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

// Yields 0 for zero and also for NaN, since both comparisons are then false.
// CalculateObliqueMatrix relies on the zero case for planes that do not tilt along x or y.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// Counts the same two lists that FillCameras walks, which lets callers size an array with it just
// before filling.
int CameraCount()
{
    const RenderManager& manager = GetRenderManager();
    return static_cast<int>(manager.GetOnscreenCameras().size() + manager.GetOffscreenCameras().size());
}

// Both lists in order into the array; the rest of the array becomes null.
void FillCameras(ScriptingArrayPtr array)
{
    const RenderManager& manager = GetRenderManager();
    const int length = static_cast<int>(ScriptApi::ArrayLength(array));
    int index = 0;
    // The lists hold instance IDs, and each is resolved to its wrapper here. The length test in
    // the inner loop drops surplus cameras instead of writing past the end of a short array.
    for (const RenderManager::CameraList* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (int32_t id : *list)
            if (index < length)
                ScriptApi::SetArrayElementRef(array, index++, GetScriptingWrapperForInstanceID(id));
    for (; index < length; ++index)
        ScriptApi::SetArrayElementRef(array, index, nullptr);
}

// A script's render sets up the camera's own target and viewport, as the frame's renders do.
constexpr int kScriptRenderFlags = 2;

// Shared end of both script renders: Render passes shader 0 with an empty tag, RenderWithShader
// the ID and tag it was given.
void StandaloneRender(Camera& camera, int32_t shaderID, const std::string& tag)
{
    // Culls and renders with the replacement settings of this call for its duration.
    camera.StandaloneRender(kScriptRenderFlags, shaderID, tag);
}
} // namespace

// Replaces the near plane of a projection with an arbitrary plane, given in camera space as x, y,
// z and distance. Matrices are stored by columns, so elements 2, 6, 10 and 14 are the third row
// and 3, 7, 11 and 15 the fourth. Only the third row changes, which keeps screen x, y and w as
// they were and alters depth alone.
Matrix4x4f CalculateObliqueMatrix(const Matrix4x4f& projection, const float plane[4])
{
    Matrix4x4f result = projection;
    Matrix4x4f inverse;
    // A projection that cannot be inverted comes back unchanged.
    if (!projection.Invert(inverse))
        return result;
    // q is the clip-space corner (sx, sy, 1, 1) carried back to camera space: the corner of the
    // far plane on the side the clip plane faces. A zero sign puts it at the middle of that axis.
    const float sx = Sign(plane[0]);
    const float sy = Sign(plane[1]);
    const float* i = inverse.GetPtr();
    const float qx = i[0] * sx + i[4] * sy + i[8] + i[12];
    const float qy = i[1] * sx + i[5] * sy + i[9] + i[13];
    const float qz = i[2] * sx + i[6] * sy + i[10] + i[14];
    const float qw = i[3] * sx + i[7] * sy + i[11] + i[15];
    // The dot product of plane and corner. It is zero when the plane passes through the corner,
    // and not finite when the input holds NaN or infinity; no usable scale exists in either case,
    // so the projection is returned as it came.
    const float divisor = plane[0] * qx + plane[1] * qy + plane[2] * qz + plane[3] * qw;
    if (divisor == 0.0f || !std::isfinite(divisor))
        return result;
    // This scale makes depth equal w at the corner q, so the far plane still touches it.
    const float s = 2.0f / divisor;
    float* r = result.GetPtr();
    // After this the third and fourth rows add up to the scaled plane, so points on the plane get
    // depth -w, the near limit. With an identity projection and plane (0, 0, 1, 0), q is (0, 0, 1,
    // 1), the divisor 1 and s 2; the row becomes (0, 0, 2, -1), which sends z = 0 to -1 and z = 1
    // to 1. The fourth row is read but not written, so the order of these four lines does not
    // matter.
    r[2] = plane[0] * s - r[3];
    r[6] = plane[1] * s - r[7];
    r[10] = plane[2] * s - r[11];
    r[14] = plane[3] * s - r[15];
    return result;
}

// Each use defines a getter and a setter whose names begin with Camera_, the form CAMERA_BODY
// expects in the table below. Both go through ThisCamera, so a bad object raises before the camera
// is touched.
#define CAMERA_FLOAT(getName, setName, getter, setter)                                            \
    float Camera_##getName(ScriptingObjectPtr self) { return ThisCamera(self).getter(); }         \
    void Camera_##setName(ScriptingObjectPtr self, float value) { ThisCamera(self).setter(value); }
CAMERA_FLOAT(get_fieldOfView, set_fieldOfView, GetFov, SetFov)
CAMERA_FLOAT(get_nearClipPlane, set_nearClipPlane, GetNear, SetNear)
CAMERA_FLOAT(get_farClipPlane, set_farClipPlane, GetFar, SetFar)
CAMERA_FLOAT(get_orthographicSize, set_orthographicSize, GetOrthographicSize, SetOrthographicSize)
CAMERA_FLOAT(get_depth, set_depth, GetDepth, SetDepth)
CAMERA_FLOAT(get_aspect, set_aspect, GetAspect, SetAspect)
CAMERA_FLOAT(get_stereoSeparation, set_stereoSeparation, GetStereoSeparation, SetStereoSeparation)
CAMERA_FLOAT(get_stereoConvergence, set_stereoConvergence, GetStereoConvergence, SetStereoConvergence)
#undef CAMERA_FLOAT

#define CAMERA_INT(getName, setName, getter, setter)                                                         \
    int32_t Camera_##getName(ScriptingObjectPtr self) { return static_cast<int32_t>(ThisCamera(self).getter()); } \
    void Camera_##setName(ScriptingObjectPtr self, int32_t value) { ThisCamera(self).setter(value); }
CAMERA_INT(get_renderingPath, set_renderingPath, GetRenderingPathSetting, SetRenderingPathSetting)
CAMERA_INT(get_transparencySortMode, set_transparencySortMode, GetTransparencySortMode, SetTransparencySortMode)
CAMERA_INT(get_clearFlags, set_clearFlags, GetClearFlags, SetClearFlags)
CAMERA_INT(get_depthTextureMode, set_depthTextureMode, GetDepthTextureMode, SetDepthTextureMode)
#undef CAMERA_INT

#define CAMERA_BOOL(getName, setName, getter, setter)                                                \
    bool Camera_##getName(ScriptingObjectPtr self) { return ThisCamera(self).getter(); }            \
    void Camera_##setName(ScriptingObjectPtr self, bool value) { ThisCamera(self).setter(value); }
CAMERA_BOOL(get_orthographic, set_orthographic, GetOrthographic, SetOrthographic)
CAMERA_BOOL(get_useOcclusionCulling, set_useOcclusionCulling, GetUseOcclusionCulling, SetUseOcclusionCulling)
CAMERA_BOOL(get_layerCullSpherical, set_layerCullSpherical, GetLayerCullSpherical, SetLayerCullSpherical)
#undef CAMERA_BOOL

int32_t Camera_get_cullingMask(ScriptingObjectPtr self) { return static_cast<int32_t>(ThisCamera(self).GetCullingMask()); }
// The managed mask is a signed int and the native one unsigned. The casts keep the bits, so -1
// from a script becomes 0xFFFFFFFF, every layer, and reads back as -1.
void Camera_set_cullingMask(ScriptingObjectPtr self, int32_t value) { ThisCamera(self).SetCullingMask(static_cast<uint32_t>(value)); }
int32_t Camera_get_eventMask(ScriptingObjectPtr self) { return static_cast<int32_t>(ThisCamera(self).GetEventMask()); }
void Camera_set_eventMask(ScriptingObjectPtr self, int32_t value) { ThisCamera(self).SetEventMask(static_cast<uint32_t>(value)); }
// Asks for GetRenderingPath, whereas the renderingPath pair above reads and writes the stored
// setting.
int32_t Camera_get_actualRenderingPath(ScriptingObjectPtr self) { return ThisCamera(self).GetRenderingPath(); }
bool Camera_get_hdr(ScriptingObjectPtr self) { return ThisCamera(self).UsesHDR(); }
void Camera_set_hdr(ScriptingObjectPtr self, bool value) { ThisCamera(self).SetHDR(value); }
bool Camera_get_stereoEnabled(ScriptingObjectPtr self) { return ThisCamera(self).IsStereoEnabled(); }

void Camera_INTERNAL_get_backgroundColor(ScriptingObjectPtr self, ColorRGBAf* value) { Out(value) = ThisCamera(self).GetBackgroundColor(); }
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    // Resolving the camera in a statement of its own fixes the order of the checks: a bad self
    // raises first, then a null value, and nothing is set in either case. The other setters that
    // take a pointer follow the same pattern.
    Camera& camera = ThisCamera(self);
    camera.SetBackgroundColor(Out(const_cast<ColorRGBAf*>(value)));
}
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value) { Out(value) = ThisCamera(self).GetNormalizedViewportRect(); }
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, const Rectf* value)
{
    Camera& camera = ThisCamera(self);
    camera.SetNormalizedViewportRect(Out(const_cast<Rectf*>(value)));
}
// Reads the same rectangle as pixelWidth and pixelHeight, so the three agree. The setter below
// goes through the screen viewport instead of writing this rectangle.
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* value) { Out(value) = ThisCamera(self).GetRenderTargetRect(false); }
void Camera_INTERNAL_set_pixelRect(ScriptingObjectPtr self, const Rectf* value)
{
    Camera& camera = ThisCamera(self);
    camera.SetScreenViewportRect(Out(const_cast<Rectf*>(value)));
}
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    // The camera holds its target as an instance ID, and the wrapper is looked up from that ID on
    // each read.
    return GetScriptingWrapperForInstanceID(ThisCamera(self).GetTargetTextureID());
}
void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Camera& camera = ThisCamera(self);
    // Lenient with the class test: an object that is not a render texture means the back buffer.
    ::RenderTexture* native = dynamic_cast<::RenderTexture*>(ScriptApi::ObjectFromManaged<::Object>(texture));
    // ID 0 stands for no target texture; a null argument ends here as well, because the lookup
    // does not insist on a live object as ThisCamera does.
    camera.SetTargetTextureID(native != nullptr ? native->GetInstanceID() : 0);
}
float Camera_get_pixelWidth(ScriptingObjectPtr self) { return ThisCamera(self).GetRenderTargetRect(false).width; }
float Camera_get_pixelHeight(ScriptingObjectPtr self) { return ThisCamera(self).GetRenderTargetRect(false).height; }

void Camera_INTERNAL_get_cameraToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value) { Out(value) = ThisCamera(self).GetCameraToWorldMatrix(); }
void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* value) { Out(value) = ThisCamera(self).GetWorldToCameraMatrix(); }
void Camera_INTERNAL_set_worldToCameraMatrix(ScriptingObjectPtr self, const Matrix4x4f* value)
{
    Camera& camera = ThisCamera(self);
    camera.SetWorldToCameraMatrix(Out(const_cast<Matrix4x4f*>(value)));
}
void Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(ScriptingObjectPtr self) { ThisCamera(self).ResetWorldToCameraMatrix(); }
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* value) { Out(value) = ThisCamera(self).GetProjectionMatrix(); }
void Camera_INTERNAL_set_projectionMatrix(ScriptingObjectPtr self, const Matrix4x4f* value)
{
    Camera& camera = ThisCamera(self);
    camera.SetProjectionMatrix(Out(const_cast<Matrix4x4f*>(value)));
}
void Camera_INTERNAL_CALL_ResetProjectionMatrix(ScriptingObjectPtr self) { ThisCamera(self).ResetProjectionMatrix(); }
void Camera_INTERNAL_CALL_ResetAspect(ScriptingObjectPtr self) { ThisCamera(self).ResetAspect(); }
void Camera_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* value) { Out(value) = ThisCamera(self).GetVelocity(); }

Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    // The native conversion writes through an out parameter, so a local receives the result and is
    // returned by value; the viewport conversions return theirs directly.
    Camera& camera = ThisCamera(self);
    Vector3f out;
    camera.WorldToScreenPoint(Out(const_cast<Vector3f*>(position)), out);
    return out;
}
Vector3f Camera_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    return camera.WorldToViewportPoint(Out(const_cast<Vector3f*>(position)));
}
Vector3f Camera_INTERNAL_CALL_ViewportToWorldPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    return camera.ViewportToWorldPoint(Out(const_cast<Vector3f*>(position)));
}
Vector3f Camera_INTERNAL_CALL_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    Vector3f out;
    camera.ScreenToWorldPoint(Out(const_cast<Vector3f*>(position)), out);
    return out;
}
Vector3f Camera_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    return camera.ScreenToViewportPoint(Out(const_cast<Vector3f*>(position)));
}
Vector3f Camera_INTERNAL_CALL_ViewportToScreenPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    return camera.ViewportToScreenPoint(Out(const_cast<Vector3f*>(position)));
}
RayValue Camera_INTERNAL_CALL_ViewportPointToRay(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    const Vector3f& p = Out(const_cast<Vector3f*>(position));
    RayValue ray;
    // Only x and y of the given point are used. The z is replaced by 0, so (0.5, 0.5, 7) and (0.5,
    // 0.5, 0) give the same ray.
    camera.ViewportPointToRay(Vector3f(p.x, p.y, 0.0f), ray.origin, ray.direction);
    return ray;
}
RayValue Camera_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* position)
{
    Camera& camera = ThisCamera(self);
    const Vector3f& p = Out(const_cast<Vector3f*>(position));
    RayValue ray;
    // As in the viewport version, the z of the point is dropped, here with x and y in screen
    // coordinates.
    camera.ScreenPointToRay(Vector3f(p.x, p.y, 0.0f), ray.origin, ray.direction);
    return ray;
}

ScriptingObjectPtr Camera_get_main() { return GetScriptingWrapper(FindMainCamera()); }
ScriptingObjectPtr Camera_get_current() { return GetScriptingWrapper(GetRenderManager().GetCurrentCamera()); }
int32_t Camera_get_allCamerasCount() { return CameraCount(); }
ScriptingArrayPtr Camera_get_allCameras()
{
    // A wrapper is created only to ask it for the managed Camera class, which the array needs as
    // its element type.
    ScriptingObjectPtr probe = ScriptApi::NewWrapperForClassID(Camera::kClassId);
    // Sized by the count of this moment and filled at once, so the array has one slot per listed
    // camera.
    ScriptingArrayPtr array = ScriptApi::NewArray(ScriptApi::ObjectClass(probe), CameraCount());
    FillCameras(array);
    return array;
}
// Fills an array supplied by the script and returns the number of cameras. With 3 cameras an array
// of 5 gets them in elements 0 to 2, null in 3 and 4, and the call returns 3; an array of 2 raises
// and is left untouched.
int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    if (cameras == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    const int count = CameraCount();
    // Tested before filling, because FillCameras would silently leave out the cameras that do not
    // fit.
    if (static_cast<int>(ScriptApi::ArrayLength(cameras)) < count)
        ScriptApi::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of "
                                          "cameras. Use Camera.allCamerasCount to get the needed size.");
    FillCameras(cameras);
    return count;
}

// Shader ID 0 and an empty tag mean that no replacement shader is asked for.
void Camera_Render(ScriptingObjectPtr self) { StandaloneRender(ThisCamera(self), 0, std::string()); }
void Camera_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    Camera& camera = ThisCamera(self);
    ::Shader* native = dynamic_cast<::Shader*>(ScriptApi::ObjectFromManaged<::Object>(shader));
    // A null shader, or an object that is not a shader, falls back to ID 0 and renders as Render
    // does, though the tag is still passed on. A null tag becomes an empty string before any
    // conversion is tried.
    StandaloneRender(camera, native != nullptr ? native->GetInstanceID() : 0,
                     tag != nullptr ? ScriptApi::StringToUtf8(tag) : std::string());
}
void Camera_INTERNAL_CALL_ResetReplacementShader(ScriptingObjectPtr self) { ThisCamera(self).ResetReplacementShader(); }

bool Camera_Internal_RenderToCubemapTexture(ScriptingObjectPtr self, ScriptingObjectPtr cubemap, int32_t faceMask)
{
    // Called for its check alone: a bad self raises here, ahead of any complaint about the
    // cubemap.
    ThisCamera(self);
    ::Object* native = ScriptApi::ObjectFromManaged<::Object>(cubemap);
    // Any object of another class is treated like null, with the same message. This path logs and
    // returns false where a bad camera raises.
    if (native == nullptr || native->GetClassID() != kCubemapClassId)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return ThisCamera(self).RenderToCubemap(native, faceMask);
}

ScriptingArrayPtr Camera_get_layerCullDistances(ScriptingObjectPtr self)
{
    // Hands the script a copy of the distances. Changing an element of the returned array has no
    // effect on the camera until the whole array is assigned back through the setter.
    Camera& camera = ThisCamera(self);
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<float>(), kNumLayers);
    // Copied as one block, which needs kNumLayers consecutive floats on both sides; the array was
    // created with exactly that length.
    std::memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(float)), camera.GetLayerCullDistances(),
                sizeof(float) * kNumLayers);
    return array;
}
void Camera_set_layerCullDistances(ScriptingObjectPtr self, ScriptingArrayPtr distances)
{
    Camera& camera = ThisCamera(self);
    if (distances == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    // The native setter gets a bare pointer with no length, so this is the place that guarantees
    // kNumLayers readable floats. Longer arrays are refused as well as shorter ones, and the
    // camera keeps its old distances.
    if (ScriptApi::ArrayLength(distances) != static_cast<uint32_t>(kNumLayers))
        ScriptApi::RaiseMovraException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    camera.SetLayerCullDistances(static_cast<const float*>(ScriptApi::ArrayElementAddress(distances, 0, sizeof(float))));
}

// The two objects are judged differently: a bad self raises, while a source that is null or not a
// camera is logged and leaves this camera unchanged.
void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Camera& camera = ThisCamera(self);
    Camera* source = dynamic_cast<Camera*>(ScriptApi::ObjectFromManaged<::Object>(other));
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    camera.CopyFrom(*source);
}

// Computes from the camera's current projection and returns the result; the camera itself is not
// changed, so a script has to assign the matrix to use it. The plane must point to four
// consecutive floats, of which Out checks only the pointer.
Matrix4x4f Camera_INTERNAL_CALL_CalculateObliqueMatrix(ScriptingObjectPtr self, const float* plane)
{
    Camera& camera = ThisCamera(self);
    return CalculateObliqueMatrix(camera.GetProjectionMatrix(), &Out(const_cast<float*>(plane)));
}

namespace
{
// Builds both halves of an entry from one name: get_depth becomes the managed name ending in
// Camera::get_depth and the function Camera_get_depth. A misspelt name therefore fails to compile
// unless such a function exists.
#define CAMERA_BODY(name) {"MovraEngine.Camera::" #name, tressel::InternalCallOf<&Camera_##name>()}
struct BodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// A function defined above is reachable from scripts only once it is listed here.
const BodyEntry kCameraBodies[] = {
    CAMERA_BODY(get_fieldOfView), CAMERA_BODY(set_fieldOfView), CAMERA_BODY(get_nearClipPlane),
    CAMERA_BODY(set_nearClipPlane), CAMERA_BODY(get_farClipPlane), CAMERA_BODY(set_farClipPlane),
    CAMERA_BODY(get_renderingPath), CAMERA_BODY(set_renderingPath), CAMERA_BODY(get_actualRenderingPath),
    CAMERA_BODY(get_hdr), CAMERA_BODY(set_hdr), CAMERA_BODY(get_orthographicSize), CAMERA_BODY(set_orthographicSize),
    CAMERA_BODY(get_orthographic), CAMERA_BODY(set_orthographic), CAMERA_BODY(get_transparencySortMode),
    CAMERA_BODY(set_transparencySortMode), CAMERA_BODY(get_depth), CAMERA_BODY(set_depth), CAMERA_BODY(get_aspect),
    CAMERA_BODY(set_aspect), CAMERA_BODY(get_cullingMask), CAMERA_BODY(set_cullingMask), CAMERA_BODY(get_eventMask),
    CAMERA_BODY(set_eventMask), CAMERA_BODY(INTERNAL_get_backgroundColor), CAMERA_BODY(INTERNAL_set_backgroundColor),
    CAMERA_BODY(INTERNAL_get_rect), CAMERA_BODY(INTERNAL_set_rect), CAMERA_BODY(INTERNAL_get_pixelRect),
    CAMERA_BODY(INTERNAL_set_pixelRect), CAMERA_BODY(get_targetTexture), CAMERA_BODY(set_targetTexture),
    CAMERA_BODY(get_pixelWidth), CAMERA_BODY(get_pixelHeight), CAMERA_BODY(INTERNAL_get_cameraToWorldMatrix),
    CAMERA_BODY(INTERNAL_get_worldToCameraMatrix), CAMERA_BODY(INTERNAL_set_worldToCameraMatrix),
    CAMERA_BODY(INTERNAL_CALL_ResetWorldToCameraMatrix), CAMERA_BODY(INTERNAL_get_projectionMatrix),
    CAMERA_BODY(INTERNAL_set_projectionMatrix), CAMERA_BODY(INTERNAL_CALL_ResetProjectionMatrix),
    CAMERA_BODY(INTERNAL_CALL_ResetAspect), CAMERA_BODY(INTERNAL_get_velocity), CAMERA_BODY(get_clearFlags),
    CAMERA_BODY(set_clearFlags), CAMERA_BODY(get_stereoEnabled), CAMERA_BODY(get_stereoSeparation),
    CAMERA_BODY(set_stereoSeparation), CAMERA_BODY(get_stereoConvergence), CAMERA_BODY(set_stereoConvergence),
    CAMERA_BODY(INTERNAL_CALL_WorldToScreenPoint), CAMERA_BODY(INTERNAL_CALL_WorldToViewportPoint),
    CAMERA_BODY(INTERNAL_CALL_ViewportToWorldPoint), CAMERA_BODY(INTERNAL_CALL_ScreenToWorldPoint),
    CAMERA_BODY(INTERNAL_CALL_ScreenToViewportPoint), CAMERA_BODY(INTERNAL_CALL_ViewportToScreenPoint),
    CAMERA_BODY(INTERNAL_CALL_ViewportPointToRay), CAMERA_BODY(INTERNAL_CALL_ScreenPointToRay), CAMERA_BODY(get_main),
    CAMERA_BODY(get_current), CAMERA_BODY(get_allCameras), CAMERA_BODY(get_allCamerasCount),
    CAMERA_BODY(GetAllCameras), CAMERA_BODY(Render), CAMERA_BODY(RenderWithShader),
    CAMERA_BODY(INTERNAL_CALL_ResetReplacementShader), CAMERA_BODY(get_useOcclusionCulling),
    CAMERA_BODY(set_useOcclusionCulling), CAMERA_BODY(Internal_RenderToCubemapTexture),
    CAMERA_BODY(get_layerCullDistances), CAMERA_BODY(set_layerCullDistances), CAMERA_BODY(get_layerCullSpherical),
    CAMERA_BODY(set_layerCullSpherical), CAMERA_BODY(CopyFrom), CAMERA_BODY(get_depthTextureMode),
    CAMERA_BODY(set_depthTextureMode), CAMERA_BODY(INTERNAL_CALL_CalculateObliqueMatrix),
};
#undef CAMERA_BODY
// Fails the build when an entry is added or dropped without changing the number, so both have to
// be edited together.
static_assert(sizeof(kCameraBodies) / sizeof(kCameraBodies[0]) == 78, "every internal call of Camera has a body");

// The initialiser runs the registration during static initialisation. The table stands earlier in
// the same unit and is therefore ready by then; moving this above it would break that order.
const bool s_CameraBodiesRegistered = [] {
    for (const BodyEntry& entry : kCameraBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Empty on purpose: a call to it from outside makes the linker keep this unit, and with it the
// static registration above.
void LinkCameraBindings() {}
} // namespace RenderingBindings

// Names one function from each group of rendering bindings, so that their units are linked in. A
// new group needs its own line here, or a static library build may leave its unit out.
void RegisterRenderingBindings()
{
    RenderingBindings::LinkCameraBindings();
    RenderingBindings::LinkTextureBindings();
    RenderingBindings::LinkMaterialBindings();
    RenderingBindings::LinkMeshBindings();
    RenderingBindings::LinkGraphicsBindings();
    RenderingBindings::LinkRendererBindings();
    RenderingBindings::LinkLineRendererBindings();
    RenderingBindings::LinkSpriteBindings();
    RenderingBindings::LinkParticleBindings();
    RenderingBindings::LinkSkinnedMeshBindings();
}
