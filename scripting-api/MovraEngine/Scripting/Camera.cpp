/*
 * Answers the managed camera's calls by forwarding them to native engine functions. Each method
 * takes the slot declared for it above, gets the function pointer and passes the camera as first
 * argument where the call needs one. Plain numbers travel by value, while rectangles and vectors
 * are handed over by address. The class definition binds the same methods to the names managed
 * code looks up.
 */
#include "scripting-api/MovraEngine/Scripting/Camera.h"

#include "platform/tressel/Class.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
namespace
{
#define CAMERA_CALL(name) "MovraEngine.Camera::" name

// The native ray is two packed vectors, origin then direction (not normalised again).
struct RayFields
{
    Vector3 origin;
    Vector3 direction;
};

// The text is the key of the native function, so it has to match the native registration exactly,
// parameter types included.
ScriptingCallSlot<Camera* (*)()> s_GetMain(CAMERA_CALL("get_main()"));
ScriptingCallSlot<int32_t (*)()> s_GetAllCamerasCount(CAMERA_CALL("get_allCamerasCount()"));
ScriptingCallSlot<float (*)(Camera*)> s_GetDepth(CAMERA_CALL("get_depth()"));
ScriptingCallSlot<void (*)(Camera*, float)> s_SetDepth(CAMERA_CALL("set_depth(System.Single)"));
ScriptingCallSlot<void (*)(Camera*, Rect*)> s_GetRect(CAMERA_CALL("INTERNAL_get_rect(MovraEngine.Rect&)"));
ScriptingCallSlot<void (*)(Camera*, Rect*)> s_SetRect(CAMERA_CALL("INTERNAL_set_rect(MovraEngine.Rect&)"));
ScriptingCallSlot<Vector3 (*)(Camera*, Vector3*)> s_WorldToScreenPoint(
    CAMERA_CALL("INTERNAL_CALL_WorldToScreenPoint(MovraEngine.Camera,MovraEngine.Vector3&)"));
ScriptingCallSlot<RayFields (*)(Camera*, Vector3*)> s_ViewportPointToRay(
    CAMERA_CALL("INTERNAL_CALL_ViewportPointToRay(MovraEngine.Camera,MovraEngine.Vector3&)"));

tressel::ClassDef<Camera, Behaviour> s_Camera(kEngineImageName, "MovraEngine", "Camera", [](tressel::ClassBuilder<Camera>& c) {
    c.Method<&Camera::get_main>("get_main");
    c.Method<&Camera::get_allCamerasCount>("get_allCamerasCount");
    c.Method<&Camera::get_depth>("get_depth");
    c.Method<&Camera::set_depth>("set_depth");
    c.Method<&Camera::get_rect>("get_rect");
    c.Method<&Camera::set_rect>("set_rect");
    c.Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint");
    c.Method<&Camera::ViewportPointToRay>("ViewportPointToRay");
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

Camera* Camera::get_main() { return s_GetMain.Get()(); }
int32_t Camera::get_allCamerasCount() { return s_GetAllCamerasCount.Get()(); }
float Camera::get_depth() { return s_GetDepth.Get()(this); }
void Camera::set_depth(float value) { s_SetDepth.Get()(this, value); }
Rect Camera::get_rect()
{
    // The native getter fills this local through its address, so the value is read only after the
    // call.
    Rect value;
    s_GetRect.Get()(this, &value);
    return value;
}
void Camera::set_rect(Rect value) { s_SetRect.Get()(this, &value); }
Vector3 Camera::WorldToScreenPoint(Vector3 position) { return s_WorldToScreenPoint.Get()(this, &position); }
Ray Camera::ViewportPointToRay(Vector3 position)
{
    // The two vectors come back as a plain struct and are copied by field, so Ray need not share
    // the native layout.
    const RayFields fields = s_ViewportPointToRay.Get()(this, &position);
    Ray ray;
    ray.m_Origin = fields.origin;
    ray.m_Direction = fields.direction;
    return ray;
}
} // namespace MovraEngine
