/*
 * Implements the camera's script members as thin wrappers over native functions that are selected
 * by a full signature string. Properties with both a getter and a setter go through CameraProperty
 * when the value travels directly, or CameraValue when it travels by address; one-off members call
 * InternalCall themselves. Point conversions share Convert, and the two ray conversions add ToRay
 * on top. s_Camera registers the members under the names scripts use. No camera state is kept on
 * this side, so each read goes to the engine again.
 */
#include "scripting-api/MovraEngine/Rendering/Camera.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
// Relies on the joining of adjacent string literals, so the argument must itself be a literal:
// CAMERA_CALL("Render()") becomes "MovraEngine.Camera::Render()".
#define CAMERA_CALL(name) "MovraEngine.Camera::" name

// The native ray: origin then direction, two packed vectors.
struct CameraRay
{
    // The order of these two fields is the layout in which the native ray comes back, so swapping
    // them would swap origin and direction.
    Vector3 origin;
    Vector3 direction;
};

// A property whose value travels directly. The two call names are template arguments, so each
// property is a separate type with static functions and no data.
template <CallName Getter, CallName Setter, class Value>
struct CameraProperty
{
    // The camera goes first in the C++ argument list, although the signature string "get_x()"
    // shows no parameter for it.
    static Value Get(Camera* self) { return InternalCall<Getter, Value(Camera*)>(self); }
    static void Set(Camera* self, Value value) { InternalCall<Setter, void(Camera*, Value)>(self, value); }
};
// The #name operator turns the bare word into text, so CAMERA_FLOAT(depth) yields the pair
// "MovraEngine.Camera::get_depth()" and "MovraEngine.Camera::set_depth(System.Single)". The word
// must therefore be spelled exactly as the script property, including its case.
#define CAMERA_FLOAT(name) \
    CameraProperty<CAMERA_CALL("get_" #name "()"), CAMERA_CALL("set_" #name "(System.Single)"), float>
// Same scheme for whole numbers. System.Int32 in the string and int32_t in the C++ type describe
// the same value and have to change together.
#define CAMERA_INT(name) \
    CameraProperty<CAMERA_CALL("get_" #name "()"), CAMERA_CALL("set_" #name "(System.Int32)"), int32_t>
// Same scheme for flags, with System.Boolean in the setter's signature.
#define CAMERA_BOOL(name) \
    CameraProperty<CAMERA_CALL("get_" #name "()"), CAMERA_CALL("set_" #name "(System.Boolean)"), bool>
// Only the signature string carries the enumeration's name; the value itself crosses as int32_t.
// CAMERA_ENUM(clearFlags, "CameraClearFlags") gives the setter
// "MovraEngine.Camera::set_clearFlags(MovraEngine.CameraClearFlags)". The type is passed as a
// literal without its namespace, which the macro adds.
#define CAMERA_ENUM(name, type) \
    CameraProperty<CAMERA_CALL("get_" #name "()"), CAMERA_CALL("set_" #name "(MovraEngine." type ")"), int32_t>

// A value of the camera through "INTERNAL_get_<name>(T&)" and "INTERNAL_set_<name>(T&)".
template <CallName Getter, CallName Setter, class Value>
struct CameraValue
{
    static Value Get(Camera* self)
    {
        // The braces value-initialise the local before its address goes to the native call.
        Value value{};
        // The native function returns nothing; its result arrives through the pointer, so the
        // local may be read only after this call.
        InternalCall<Getter, void(Camera*, Value*)>(self, &value);
        return value;
    }
    // The value parameter is already a copy, so the native side gets the address of a local that
    // lives until the call returns, and the caller's variable is out of its reach.
    static void Set(Camera* self, Value value) { InternalCall<Setter, void(Camera*, Value*)>(self, &value); }
};

// A conversion "INTERNAL_CALL_<name>(MovraEngine.Camera,MovraEngine.Vector3&)" on a copy of the position.
template <CallName Name, class Result>
Result Convert(Camera* self, Vector3 position)
{
    // Passing the address of the by-value parameter keeps the caller's vector unchanged whatever
    // the native side does with it. Unlike CameraValue, the result comes back as the return value,
    // which lets the same template serve both Vector3 and CameraRay.
    return InternalCall<Name, Result(Camera*, Vector3*)>(self, &position);
}

// Translates the native ray into the script-side Ray.
Ray ToRay(CameraRay fields)
{
    // Members are assigned by name, so the layout of Ray does not have to match that of CameraRay.
    Ray ray;
    ray.m_Origin = fields.origin;
    ray.m_Direction = fields.direction;
    return ray;
}

using FieldOfView = CAMERA_FLOAT(fieldOfView);
using NearClipPlane = CAMERA_FLOAT(nearClipPlane);
using FarClipPlane = CAMERA_FLOAT(farClipPlane);
using RenderingPath = CAMERA_ENUM(renderingPath, "RenderingPath");
using Hdr = CAMERA_BOOL(hdr);
using OrthographicSize = CAMERA_FLOAT(orthographicSize);
using Orthographic = CAMERA_BOOL(orthographic);
using TransparencySortMode = CAMERA_ENUM(transparencySortMode, "TransparencySortMode");
using Depth = CAMERA_FLOAT(depth);
using Aspect = CAMERA_FLOAT(aspect);
using CullingMask = CAMERA_INT(cullingMask);
using EventMask = CAMERA_INT(eventMask);
using ClearFlags = CAMERA_ENUM(clearFlags, "CameraClearFlags");
using StereoSeparation = CAMERA_FLOAT(stereoSeparation);
using StereoConvergence = CAMERA_FLOAT(stereoConvergence);
using UseOcclusionCulling = CAMERA_BOOL(useOcclusionCulling);
using LayerCullSpherical = CAMERA_BOOL(layerCullSpherical);
using DepthTextureMode = CAMERA_ENUM(depthTextureMode, "DepthTextureMode");
using BackgroundColor = CameraValue<CAMERA_CALL("INTERNAL_get_backgroundColor(MovraEngine.Color&)"),
                                    CAMERA_CALL("INTERNAL_set_backgroundColor(MovraEngine.Color&)"), Color>;
using ViewportRect = CameraValue<CAMERA_CALL("INTERNAL_get_rect(MovraEngine.Rect&)"),
                                 CAMERA_CALL("INTERNAL_set_rect(MovraEngine.Rect&)"), Rect>;
using PixelRect = CameraValue<CAMERA_CALL("INTERNAL_get_pixelRect(MovraEngine.Rect&)"),
                              CAMERA_CALL("INTERNAL_set_pixelRect(MovraEngine.Rect&)"), Rect>;
using WorldToCamera = CameraValue<CAMERA_CALL("INTERNAL_get_worldToCameraMatrix(MovraEngine.Matrix4x4&)"),
                                  CAMERA_CALL("INTERNAL_set_worldToCameraMatrix(MovraEngine.Matrix4x4&)"), Matrix4x4>;
using Projection = CameraValue<CAMERA_CALL("INTERNAL_get_projectionMatrix(MovraEngine.Matrix4x4&)"),
                               CAMERA_CALL("INTERNAL_set_projectionMatrix(MovraEngine.Matrix4x4&)"), Matrix4x4>;
using CameraArray = ArrayOf<Camera*>;

// Ties each script-visible name to its C++ member. The string and the member pointer are
// independent, so a rename on one side does not carry over to the other. Getter and setter are
// separate entries; a property listed with a getter alone, such as velocity or pixelWidth, is
// read-only for scripts.
ClassDef<Camera, Behaviour> s_Camera(kEngineImageName, "MovraEngine", "Camera", [](ClassBuilder<Camera>& c) {
    c.Method<&Camera::get_fieldOfView>("get_fieldOfView");
    c.Method<&Camera::set_fieldOfView>("set_fieldOfView");
    c.Method<&Camera::get_nearClipPlane>("get_nearClipPlane");
    c.Method<&Camera::set_nearClipPlane>("set_nearClipPlane");
    c.Method<&Camera::get_farClipPlane>("get_farClipPlane");
    c.Method<&Camera::set_farClipPlane>("set_farClipPlane");
    c.Method<&Camera::get_renderingPath>("get_renderingPath");
    c.Method<&Camera::set_renderingPath>("set_renderingPath");
    c.Method<&Camera::get_actualRenderingPath>("get_actualRenderingPath");
    c.Method<&Camera::get_hdr>("get_hdr");
    c.Method<&Camera::set_hdr>("set_hdr");
    c.Method<&Camera::get_orthographicSize>("get_orthographicSize");
    c.Method<&Camera::set_orthographicSize>("set_orthographicSize");
    c.Method<&Camera::get_orthographic>("get_orthographic");
    c.Method<&Camera::set_orthographic>("set_orthographic");
    c.Method<&Camera::get_transparencySortMode>("get_transparencySortMode");
    c.Method<&Camera::set_transparencySortMode>("set_transparencySortMode");
    // Registered under its own name, although it reads the same engine value as get_orthographic.
    c.Method<&Camera::get_orthographicAlias>("get_orthographicAlias");
    c.Method<&Camera::get_depth>("get_depth");
    c.Method<&Camera::set_depth>("set_depth");
    c.Method<&Camera::get_aspect>("get_aspect");
    c.Method<&Camera::set_aspect>("set_aspect");
    c.Method<&Camera::get_cullingMask>("get_cullingMask");
    c.Method<&Camera::set_cullingMask>("set_cullingMask");
    c.Method<&Camera::get_eventMask>("get_eventMask");
    c.Method<&Camera::set_eventMask>("set_eventMask");
    c.Method<&Camera::get_backgroundColor>("get_backgroundColor");
    c.Method<&Camera::set_backgroundColor>("set_backgroundColor");
    c.Method<&Camera::get_rect>("get_rect");
    c.Method<&Camera::set_rect>("set_rect");
    c.Method<&Camera::get_pixelRect>("get_pixelRect");
    c.Method<&Camera::set_pixelRect>("set_pixelRect");
    c.Method<&Camera::get_targetTexture>("get_targetTexture");
    c.Method<&Camera::set_targetTexture>("set_targetTexture");
    c.Method<&Camera::get_pixelWidth>("get_pixelWidth");
    c.Method<&Camera::get_pixelHeight>("get_pixelHeight");
    c.Method<&Camera::get_cameraToWorldMatrix>("get_cameraToWorldMatrix");
    c.Method<&Camera::get_worldToCameraMatrix>("get_worldToCameraMatrix");
    c.Method<&Camera::set_worldToCameraMatrix>("set_worldToCameraMatrix");
    c.Method<&Camera::ResetWorldToCameraMatrix>("ResetWorldToCameraMatrix");
    c.Method<&Camera::get_projectionMatrix>("get_projectionMatrix");
    c.Method<&Camera::set_projectionMatrix>("set_projectionMatrix");
    c.Method<&Camera::ResetProjectionMatrix>("ResetProjectionMatrix");
    c.Method<&Camera::ResetAspect>("ResetAspect");
    c.Method<&Camera::get_velocity>("get_velocity");
    c.Method<&Camera::get_clearFlags>("get_clearFlags");
    c.Method<&Camera::set_clearFlags>("set_clearFlags");
    c.Method<&Camera::get_stereoEnabled>("get_stereoEnabled");
    c.Method<&Camera::get_stereoSeparation>("get_stereoSeparation");
    c.Method<&Camera::set_stereoSeparation>("set_stereoSeparation");
    c.Method<&Camera::get_stereoConvergence>("get_stereoConvergence");
    c.Method<&Camera::set_stereoConvergence>("set_stereoConvergence");
    c.Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint");
    c.Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint");
    c.Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint");
    c.Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint");
    c.Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint");
    c.Method<&Camera::ViewportToScreenPoint>("ViewportToScreenPoint");
    c.Method<&Camera::ViewportPointToRay>("ViewportPointToRay");
    c.Method<&Camera::ScreenPointToRay>("ScreenPointToRay");
    // The static members use the same Method form as the instance ones; the difference lies in the
    // type of the member pointer.
    c.Method<&Camera::get_main>("get_main");
    c.Method<&Camera::get_current>("get_current");
    c.Method<&Camera::get_allCameras>("get_allCameras");
    c.Method<&Camera::get_allCamerasCount>("get_allCamerasCount");
    // Despite its similar name, this fills an array the caller supplies, while get_allCameras
    // returns one.
    c.Method<&Camera::GetAllCameras>("GetAllCameras");
    c.Method<&Camera::Render>("Render");
    c.Method<&Camera::RenderWithShader>("RenderWithShader");
    c.Method<&Camera::ResetReplacementShader>("ResetReplacementShader");
    c.Method<&Camera::get_useOcclusionCulling>("get_useOcclusionCulling");
    c.Method<&Camera::set_useOcclusionCulling>("set_useOcclusionCulling");
    // The script name here differs from the native one: the call behind it is
    // Internal_RenderToCubemapTexture.
    c.Method<&Camera::RenderToCubemap>("RenderToCubemap");
    c.Method<&Camera::get_layerCullDistances>("get_layerCullDistances");
    c.Method<&Camera::set_layerCullDistances>("set_layerCullDistances");
    c.Method<&Camera::get_layerCullSpherical>("get_layerCullSpherical");
    c.Method<&Camera::set_layerCullSpherical>("set_layerCullSpherical");
    c.Method<&Camera::CopyFrom>("CopyFrom");
    c.Method<&Camera::get_depthTextureMode>("get_depthTextureMode");
    c.Method<&Camera::set_depthTextureMode>("set_depthTextureMode");
    c.Method<&Camera::CalculateObliqueMatrix>("CalculateObliqueMatrix");
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

// From here on, a getter and setter pair goes through the alias of its property. The alias holds
// both signature strings, so a change to the native name is made there and not in these bodies.
float Camera::get_fieldOfView() { return FieldOfView::Get(this); }
void Camera::set_fieldOfView(float value) { FieldOfView::Set(this, value); }
float Camera::get_nearClipPlane() { return NearClipPlane::Get(this); }
void Camera::set_nearClipPlane(float value) { NearClipPlane::Set(this, value); }
float Camera::get_farClipPlane() { return FarClipPlane::Get(this); }
void Camera::set_farClipPlane(float value) { FarClipPlane::Set(this, value); }
// The rendering path is a plain int32_t in C++; the enumeration is named only in the setter's
// signature.
int32_t Camera::get_renderingPath() { return RenderingPath::Get(this); }
void Camera::set_renderingPath(int32_t value) { RenderingPath::Set(this, value); }
// There is no setter to pair it with, so it calls directly instead of using CameraProperty. It is
// a separate native query from get_renderingPath, so the two results need not be equal.
int32_t Camera::get_actualRenderingPath()
{
    return InternalCall<CAMERA_CALL("get_actualRenderingPath()"), int32_t(Camera*)>(this);
}
bool Camera::get_hdr() { return Hdr::Get(this); }
void Camera::set_hdr(bool value) { Hdr::Set(this, value); }
float Camera::get_orthographicSize() { return OrthographicSize::Get(this); }
void Camera::set_orthographicSize(float value) { OrthographicSize::Set(this, value); }
bool Camera::get_orthographic() { return Orthographic::Get(this); }
void Camera::set_orthographic(bool value) { Orthographic::Set(this, value); }
int32_t Camera::get_transparencySortMode() { return TransparencySortMode::Get(this); }
void Camera::set_transparencySortMode(int32_t value) { TransparencySortMode::Set(this, value); }
// Goes through the Orthographic alias, so the native name is "get_orthographic()". There is no
// native call under the alias name, and both getters agree by construction.
bool Camera::get_orthographicAlias() { return Orthographic::Get(this); }
float Camera::get_depth() { return Depth::Get(this); }
void Camera::set_depth(float value) { Depth::Set(this, value); }
float Camera::get_aspect() { return Aspect::Get(this); }
void Camera::set_aspect(float value) { Aspect::Set(this, value); }
// The mask is a signed 32-bit number, so one with the top bit set reads as negative: all 32 bits
// set is -1. Test single bits with & and not by comparing sizes.
int32_t Camera::get_cullingMask() { return CullingMask::Get(this); }
void Camera::set_cullingMask(int32_t value) { CullingMask::Set(this, value); }
// A mask separate from cullingMask, with its own native getter and setter; changing one here does
// not touch the other.
int32_t Camera::get_eventMask() { return EventMask::Get(this); }
void Camera::set_eventMask(int32_t value) { EventMask::Set(this, value); }
// Colours, rectangles and the settable matrices use CameraValue, because their native functions
// take an address instead of the value.
Color Camera::get_backgroundColor() { return BackgroundColor::Get(this); }
void Camera::set_backgroundColor(Color value) { BackgroundColor::Set(this, value); }
// The alias is called ViewportRect because Rect is already the name of the value type; the native
// call is still INTERNAL_get_rect.
Rect Camera::get_rect() { return ViewportRect::Get(this); }
void Camera::set_rect(Rect value) { ViewportRect::Set(this, value); }
// Uses a different native pair from get_rect, so neither rectangle is computed from the other on
// this side.
Rect Camera::get_pixelRect() { return PixelRect::Get(this); }
void Camera::set_pixelRect(Rect value) { PixelRect::Set(this, value); }
// The texture crosses as a pointer in both directions, so this pair calls directly instead of
// using one of the scalar macros.
RenderTexture* Camera::get_targetTexture()
{
    return InternalCall<CAMERA_CALL("get_targetTexture()"), RenderTexture*(Camera*)>(this);
}
void Camera::set_targetTexture(RenderTexture* value)
{
    // The signature string lists only the texture, while the C++ argument list starts with the
    // camera; the type list and the arguments must keep that order.
    InternalCall<CAMERA_CALL("set_targetTexture(MovraEngine.RenderTexture)"), void(Camera*, RenderTexture*)>(this,
                                                                                                             value);
}
// Both pixel sizes are float here, unlike Screen::get_width and Screen::get_height, which answer
// int32_t.
float Camera::get_pixelWidth() { return InternalCall<CAMERA_CALL("get_pixelWidth()"), float(Camera*)>(this); }
float Camera::get_pixelHeight() { return InternalCall<CAMERA_CALL("get_pixelHeight()"), float(Camera*)>(this); }
// Read-only: there is no matching setter, so the address-style call is written out instead of
// going through CameraValue.
Matrix4x4 Camera::get_cameraToWorldMatrix()
{
    Matrix4x4 value;
    // The native side fills the matrix through the pointer; the return below copies it out.
    InternalCall<CAMERA_CALL("INTERNAL_get_cameraToWorldMatrix(MovraEngine.Matrix4x4&)"), void(Camera*, Matrix4x4*)>(
        this, &value);
    return value;
}
Matrix4x4 Camera::get_worldToCameraMatrix() { return WorldToCamera::Get(this); }
// Of the two view matrices, this is the one scripts can assign; cameraToWorldMatrix has a getter
// only.
void Camera::set_worldToCameraMatrix(Matrix4x4 value) { WorldToCamera::Set(this, value); }
// Native names that begin with INTERNAL_CALL_ list the camera as an explicit parameter, while
// names such as "Render()" leave it out. The C++ call passes this as the first argument in both
// cases, so only the string differs.
void Camera::ResetWorldToCameraMatrix()
{
    InternalCall<CAMERA_CALL("INTERNAL_CALL_ResetWorldToCameraMatrix(MovraEngine.Camera)"), void(Camera*)>(this);
}
Matrix4x4 Camera::get_projectionMatrix() { return Projection::Get(this); }
void Camera::set_projectionMatrix(Matrix4x4 value) { Projection::Set(this, value); }
// A separate native call from ResetWorldToCameraMatrix: each names its own matrix, and neither
// body invokes the other.
void Camera::ResetProjectionMatrix()
{
    InternalCall<CAMERA_CALL("INTERNAL_CALL_ResetProjectionMatrix(MovraEngine.Camera)"), void(Camera*)>(this);
}
// Takes no value; the aspect itself is read and written through get_aspect and set_aspect.
void Camera::ResetAspect()
{
    InternalCall<CAMERA_CALL("INTERNAL_CALL_ResetAspect(MovraEngine.Camera)"), void(Camera*)>(this);
}
// Read-only, and delivered through an address like the matrices.
Vector3 Camera::get_velocity()
{
    Vector3 value;
    InternalCall<CAMERA_CALL("INTERNAL_get_velocity(MovraEngine.Vector3&)"), void(Camera*, Vector3*)>(this, &value);
    return value;
}
int32_t Camera::get_clearFlags() { return ClearFlags::Get(this); }
void Camera::set_clearFlags(int32_t value) { ClearFlags::Set(this, value); }
// Only the enabled state lacks a setter; separation and convergence can both be read and written.
bool Camera::get_stereoEnabled() { return InternalCall<CAMERA_CALL("get_stereoEnabled()"), bool(Camera*)>(this); }
float Camera::get_stereoSeparation() { return StereoSeparation::Get(this); }
void Camera::set_stereoSeparation(float value) { StereoSeparation::Set(this, value); }
float Camera::get_stereoConvergence() { return StereoConvergence::Get(this); }
void Camera::set_stereoConvergence(float value) { StereoConvergence::Set(this, value); }
// The six point conversions differ only in the signature string given to Convert. Each takes and
// returns a Vector3, so the compiler cannot notice if the wrong space is named; check the string
// against the method name when copying one.
Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    return Convert<CAMERA_CALL("INTERNAL_CALL_WorldToScreenPoint(MovraEngine.Camera,MovraEngine.Vector3&)"), Vector3>(
        this, position);
}
Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    return Convert<CAMERA_CALL("INTERNAL_CALL_WorldToViewportPoint(MovraEngine.Camera,MovraEngine.Vector3&)"),
                   Vector3>(this, position);
}
// The reverse direction is a native call of its own; nothing here inverts a matrix.
Vector3 Camera::ViewportToWorldPoint(Vector3 position)
{
    return Convert<CAMERA_CALL("INTERNAL_CALL_ViewportToWorldPoint(MovraEngine.Camera,MovraEngine.Vector3&)"),
                   Vector3>(this, position);
}
Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    return Convert<CAMERA_CALL("INTERNAL_CALL_ScreenToWorldPoint(MovraEngine.Camera,MovraEngine.Vector3&)"), Vector3>(
        this, position);
}
// Goes straight from screen to viewport with one native call and does not pass through world
// space.
Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    return Convert<CAMERA_CALL("INTERNAL_CALL_ScreenToViewportPoint(MovraEngine.Camera,MovraEngine.Vector3&)"),
                   Vector3>(this, position);
}
Vector3 Camera::ViewportToScreenPoint(Vector3 position)
{
    return Convert<CAMERA_CALL("INTERNAL_CALL_ViewportToScreenPoint(MovraEngine.Camera,MovraEngine.Vector3&)"),
                   Vector3>(this, position);
}
// Two steps: Convert returns the native CameraRay, and ToRay turns it into the Ray that scripts
// see. Asking Convert for a Ray directly would make the result depend on that type's own layout.
Ray Camera::ViewportPointToRay(Vector3 position)
{
    return ToRay(Convert<CAMERA_CALL("INTERNAL_CALL_ViewportPointToRay(MovraEngine.Camera,MovraEngine.Vector3&)"),
                         CameraRay>(this, position));
}
// Same two steps as ViewportPointToRay, but the point is given in screen space.
Ray Camera::ScreenPointToRay(Vector3 position)
{
    return ToRay(Convert<CAMERA_CALL("INTERNAL_CALL_ScreenPointToRay(MovraEngine.Camera,MovraEngine.Vector3&)"),
                         CameraRay>(this, position));
}
// The static queries have the type Camera*() with no self argument, so they can be made without
// holding a camera.
Camera* Camera::get_main() { return InternalCall<CAMERA_CALL("get_main()"), Camera*()>(); }
Camera* Camera::get_current() { return InternalCall<CAMERA_CALL("get_current()"), Camera*()>(); }
// The array comes from the native side, so the caller need not know the number of cameras first.
CameraArray* Camera::get_allCameras() { return InternalCall<CAMERA_CALL("get_allCameras()"), CameraArray*()>(); }
int32_t Camera::get_allCamerasCount() { return InternalCall<CAMERA_CALL("get_allCamerasCount()"), int32_t()>(); }
int32_t Camera::GetAllCameras(CameraArray* cameras)
{
    // The array is handed on as it came, so keeping it long enough is up to the caller. The result
    // tells how many entries to read, which matters when an array is reused and is longer than
    // needed.
    return InternalCall<CAMERA_CALL("GetAllCameras(MovraEngine.Camera[])"), int32_t(CameraArray*)>(cameras);
}
// An instance call: the string has empty brackets, yet the camera is passed.
void Camera::Render() { InternalCall<CAMERA_CALL("Render()"), void(Camera*)>(this); }
void Camera::RenderWithShader(Shader* shader, String* replacementTag)
{
    // The camera comes first, then the shader and the tag in the order of the signature string.
    // The tag is a runtime String pointer, not a C string.
    InternalCall<CAMERA_CALL("RenderWithShader(MovraEngine.Shader,System.String)"), void(Camera*, Shader*, String*)>(
        this, shader, replacementTag);
}
void Camera::ResetReplacementShader()
{
    InternalCall<CAMERA_CALL("INTERNAL_CALL_ResetReplacementShader(MovraEngine.Camera)"), void(Camera*)>(this);
}
bool Camera::get_useOcclusionCulling() { return UseOcclusionCulling::Get(this); }
void Camera::set_useOcclusionCulling(bool value) { UseOcclusionCulling::Set(this, value); }
// The parameter is declared as Object, but the native signature names MovraEngine.Cubemap, so the
// C++ type does not stop a caller from passing another kind of object. The face mask is handed on
// unchanged.
bool Camera::RenderToCubemap(Object* cubemap, int32_t faceMask)
{
    return InternalCall<CAMERA_CALL("Internal_RenderToCubemapTexture(MovraEngine.Cubemap,System.Int32)"),
                        bool(Camera*, Object*, int32_t)>(this, cubemap, faceMask);
}
// The distances cross as one whole runtime array. To change them through this interface, pass an
// array to the setter.
ArrayOf<float>* Camera::get_layerCullDistances()
{
    return InternalCall<CAMERA_CALL("get_layerCullDistances()"), ArrayOf<float>*(Camera*)>(this);
}
void Camera::set_layerCullDistances(ArrayOf<float>* value)
{
    InternalCall<CAMERA_CALL("set_layerCullDistances(System.Single[])"), void(Camera*, ArrayOf<float>*)>(this, value);
}
bool Camera::get_layerCullSpherical() { return LayerCullSpherical::Get(this); }
void Camera::set_layerCullSpherical(bool value) { LayerCullSpherical::Set(this, value); }
// The receiver goes first and the argument second. The signature string shows a single Camera
// because the receiver of an instance call is not listed.
void Camera::CopyFrom(Camera* other)
{
    InternalCall<CAMERA_CALL("CopyFrom(MovraEngine.Camera)"), void(Camera*, Camera*)>(this, other);
}
int32_t Camera::get_depthTextureMode() { return DepthTextureMode::Get(this); }
void Camera::set_depthTextureMode(int32_t value) { DepthTextureMode::Set(this, value); }
// Returns the matrix by value, unlike the matrix getters, which receive theirs through an address.
// The plane still goes in by address, pointing at this method's own copy.
Matrix4x4 Camera::CalculateObliqueMatrix(Vector4 clipPlane)
{
    return InternalCall<CAMERA_CALL("INTERNAL_CALL_CalculateObliqueMatrix(MovraEngine.Camera,MovraEngine.Vector4&)"),
                        Matrix4x4(Camera*, Vector4*)>(this, &clipPlane);
}

namespace detail
{
// Does nothing when run; its use is at link time. A reference to it from another translation unit
// makes the linker take this object file out of a static library, and s_Camera with it, which has
// internal linkage and cannot be named from outside.
void LinkCamera() {}
} // namespace detail
} // namespace MovraEngine
