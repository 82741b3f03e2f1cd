/*
 * Declares the script-facing camera as a type without data members of its own: whatever it answers
 * is fetched when asked, so nothing here can go stale or needs refreshing. Enumerations appear as
 * int32_t, while vectors, colours, rectangles and matrices are taken and returned by value.
 * Because of that, editing a returned matrix or rectangle changes only the caller's copy until it
 * is passed to the matching setter.
 */
#pragma once
// MovraEngine.Camera: projection, clipping, viewport, clearing, culling and event masks,
// matrices, coordinate conversions and rays, the main and current camera and the camera
// lists, explicit rendering. Every member is one internal call; values travel by address.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
// Forward declarations are enough because the class uses these types only through pointers; the
// source file includes the full headers.
struct RenderTexture;
struct Shader;

struct Camera : Behaviour
{
    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    int32_t get_renderingPath();
    void set_renderingPath(int32_t value);
    // Getter only; the path that can be assigned is renderingPath.
    int32_t get_actualRenderingPath();
    bool get_hdr();
    void set_hdr(bool value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    void set_orthographic(bool value);
    int32_t get_transparencySortMode();
    void set_transparencySortMode(int32_t value);
    // A second name of the orthographic getter.
    bool get_orthographicAlias();
    float get_depth();
    void set_depth(float value);
    float get_aspect();
    void set_aspect(float value);
    // A 32-bit mask held in a signed integer, so a negative value is a valid mask.
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    void set_eventMask(int32_t value);
    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    void set_pixelRect(Rect value);
    RenderTexture* get_targetTexture();
    void set_targetTexture(RenderTexture* value);
    float get_pixelWidth();
    float get_pixelHeight();
    // Has no setter, unlike worldToCameraMatrix below.
    Matrix4x4 get_cameraToWorldMatrix();
    Matrix4x4 get_worldToCameraMatrix();
    void set_worldToCameraMatrix(Matrix4x4 value);
    void ResetWorldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();
    void set_projectionMatrix(Matrix4x4 value);
    void ResetProjectionMatrix();
    void ResetAspect();
    Vector3 get_velocity();
    int32_t get_clearFlags();
    void set_clearFlags(int32_t value);
    bool get_stereoEnabled();
    float get_stereoSeparation();
    void set_stereoSeparation(float value);
    float get_stereoConvergence();
    void set_stereoConvergence(float value);
    // The input is a copy, so a conversion never changes the caller's vector.
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ViewportToWorldPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Vector3 ViewportToScreenPoint(Vector3 position);
    Ray ViewportPointToRay(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    // The members from here to GetAllCameras are static and need no camera instance.
    static Camera* get_main();
    static Camera* get_current();
    // Returns an array, where GetAllCameras writes into one the caller already owns and can reuse
    // between calls.
    static tressel::ArrayOf<Camera*>* get_allCameras();
    static int32_t get_allCamerasCount();
    // Fills the caller's array (at least allCamerasCount long) and answers the count.
    static int32_t GetAllCameras(tressel::ArrayOf<Camera*>* cameras);
    void Render();
    void RenderWithShader(Shader* shader, tressel::String* replacementTag);
    void ResetReplacementShader();
    bool get_useOcclusionCulling();
    void set_useOcclusionCulling(bool value);
    // Pass a cubemap: the parameter type is wider than what the native signature names.
    bool RenderToCubemap(Object* cubemap, int32_t faceMask);
    tressel::ArrayOf<float>* get_layerCullDistances();
    void set_layerCullDistances(tressel::ArrayOf<float>* value);
    bool get_layerCullSpherical();
    void set_layerCullSpherical(bool value);
    void CopyFrom(Camera* other);
    int32_t get_depthTextureMode();
    void set_depthTextureMode(int32_t value);
    // Only returns a matrix; to use it for the camera, pass it to set_projectionMatrix.
    Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane);
};
} // namespace MovraEngine
