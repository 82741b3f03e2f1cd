// The entity systems over the engine: game objects as entities (their transforms), the
// ground and obstacle casts through the physics scene, the engine's clock for the movement
// commands, the view camera's rig and its target for the orbit camera (and the camera's
// static properties as Lua's OrbitCamera class), and the main camera's picking and the UI's
// touches for the gestures.
#include "game/app/GameMain.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/frame/OrbitCamera.h"
#include "game/systems/input/InputUtil.h"
#include "game/systems/input/TouchTracker.h"
#include "game/ui-glue/widgets/UITouchJoystick.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
using MovraEngine::Vector3;

// Written once by InstallSceneObjects; the accessors there capture nothing, so this global is
// their way back to the earlier access.
SceneObjects::Access g_StandIns; // the access before the engine's, for stand-in objects
// Walls and props that block walking entities stand on layer 10, "Obstacle".
constexpr int32_t kObstacleMask = 1 << 10;

// The two vector types share axes and scale, so both conversions copy component by component, with
// no swap or sign change.
Vector3 ToEngine(const Vector3f& v) { return Vector3(v.x, v.y, v.z); }
Vector3f FromEngine(const Vector3& v) { return Vector3f(v.x, v.y, v.z); }

MovraEngine::GameObject* EngineGameObject(tressel::Object* o)
{
    if (o == nullptr)
        return nullptr;
    if (tressel::IsInstanceOf(o, tressel::ClassOf<MovraEngine::GameObject>()))
        return static_cast<MovraEngine::GameObject*>(o);
    if (tressel::IsInstanceOf(o, tressel::ClassOf<MovraEngine::Component>()))
        return static_cast<MovraEngine::Component*>(o)->get_gameObject();
    return nullptr;
}

MovraEngine::Transform* TransformOf(tressel::Object* o)
{
    MovraEngine::GameObject* go = EngineGameObject(o);
    // The null test is not enough here: a destroyed engine object keeps its pointer, and
    // op_Implicit is what tells whether it still lives.
    return go != nullptr && MovraEngine::Object::op_Implicit(go) ? go->get_transform() : nullptr;
}

void InstallSceneObjects()
{
    // The old access has to be saved before Install replaces it. Taken afterwards, Get would
    // return the new table and each fallback would call itself.
    g_StandIns = SceneObjects::Get();
    SceneObjects::Access a{};
    a.toGameObject = [](tressel::Object* o) -> tressel::Object* {
        if (MovraEngine::GameObject* go = EngineGameObject(o))
            return go;
        return g_StandIns.toGameObject(o);
    };
    a.isAlive = [](tressel::Object* o) {
        if (MovraEngine::GameObject* go = EngineGameObject(o))
            return MovraEngine::Object::op_Implicit(go);
        return g_StandIns.isAlive(o);
    };
    a.getPosition = [](tressel::Object* o) {
        if (MovraEngine::Transform* t = TransformOf(o))
            return FromEngine(t->get_position());
        return g_StandIns.getPosition(o);
    };
    a.setPosition = [](tressel::Object* o, const Vector3f& p) {
        if (MovraEngine::Transform* t = TransformOf(o))
            t->set_position(ToEngine(p));
        else
            g_StandIns.setPosition(o, p);
    };
    a.getName = [](tressel::Object* o) {
        if (MovraEngine::GameObject* go = EngineGameObject(o))
            return tressel::StringToUtf8(go->get_name());
        return g_StandIns.getName(o);
    };
    a.getForward = [](tressel::Object* o) {
        if (MovraEngine::Transform* t = TransformOf(o))
            return FromEngine(t->get_forward());
        return g_StandIns.getForward(o);
    };
    a.setForward = [](tressel::Object* o, const Vector3f& f) {
        if (MovraEngine::Transform* t = TransformOf(o))
            t->set_forward(ToEngine(f));
        else
            g_StandIns.setForward(o, f);
    };
    a.newGameObject = [](const std::string& name) -> tressel::Object* {
        return MovraEngine::GameObject::New(name.c_str());
    };
    SceneObjects::Install(a);
    EntityController::SetParentOf([](tressel::Object* o) -> tressel::Object* {
        MovraEngine::Transform* t = TransformOf(o);
        MovraEngine::Transform* parent = t ? t->get_parent() : nullptr;
        return parent ? parent->get_gameObject() : nullptr;
    });
}

// hitY is written only on a hit, so after false the caller still has its old value. The direction
// is used as given; only the height of the hit point is returned, not its x and z.
bool RayDown(const Vector3f& origin, const Vector3f& direction, float distance, int32_t mask, float& hitY)
{
    MovraEngine::RaycastHit hit{};
    if (!MovraEngine::Physics::Raycast(ToEngine(origin), ToEngine(direction), hit, distance, mask))
        return false;
    hitY = hit.m_Point.y;
    return true;
}

// Returns the height of the hit point, without correcting it by the radius: a hit point at y 2
// gives 2 whether the sphere's radius is 0.1 or 0.5.
bool SphereDown(const Vector3f& origin, float radius, const Vector3f& direction, float distance, int32_t mask,
                float& hitY)
{
    MovraEngine::RaycastHit hit{};
    if (!MovraEngine::Physics::SphereCast(ToEngine(origin), radius, ToEngine(direction), hit, distance, mask))
        return false;
    hitY = hit.m_Point.y;
    return true;
}

// Usable on null as well as on destroyed objects; the camera, target and joystick lookups below
// rely on it for both.
bool Alive(MovraEngine::Object* o) { return o != nullptr && MovraEngine::Object::op_Implicit(o); }

// The orbit camera's view camera: the one Lua set (a camera or its game object), else the
// main camera, as in the game, where the view camera is the main one.
MovraEngine::Camera* ViewCameraComponent()
{
    // The stored object may be null, destroyed or of another class. A destroyed camera enters the
    // first branch, fails the life test and drops through to the main camera. Another component is
    // resolved to its game object, and the camera on that object is used.
    tressel::Object* set = OrbitCamera::GetViewCamera();
    if (set != nullptr && tressel::IsInstanceOf(set, tressel::ClassOf<MovraEngine::Camera>()))
    {
        auto* camera = static_cast<MovraEngine::Camera*>(set);
        if (Alive(camera))
            return camera;
    }
    else if (MovraEngine::GameObject* go = EngineGameObject(set); Alive(go))
    {
        if (MovraEngine::Camera* camera = go->GetComponent<MovraEngine::Camera>(); Alive(camera))
            return camera;
    }
    // The result is either null or a live camera, which is why the callers test only for null.
    MovraEngine::Camera* main = MovraEngine::Camera::get_main();
    return Alive(main) ? main : nullptr;
}

// The rig is the parent of the view camera's transform. Moving it carries the camera along and
// leaves the camera's local offset alone. A camera without a parent has no rig: getRig then
// reports false and setRig does nothing.
MovraEngine::Transform* ViewRig()
{
    MovraEngine::Camera* camera = ViewCameraComponent();
    MovraEngine::Transform* t = camera ? camera->get_transform() : nullptr;
    return t ? t->get_parent() : nullptr;
}

// The camera a tap picks through: the view camera when the point lies in its viewport (the
// demo's view camera is a corner one beside the level's own), else the main camera.
MovraEngine::Camera* PickingCamera(float x, float y)
{
    MovraEngine::Camera* view = ViewCameraComponent();
    // A view camera that is disabled or on an inactive object is passed over even when the point
    // lies in its rectangle.
    if (view != nullptr && view->get_isActiveAndEnabled())
    {
        const MovraEngine::Rect r = view->get_pixelRect();
        // The left and bottom edges belong to the rectangle, the right and top ones do not. With
        // m_XMin 100 and m_Width 200, x 100 is inside and x 300 is outside, so two viewports side
        // by side never both claim a point on their shared edge.
        if (x >= r.m_XMin && x < r.m_XMin + r.m_Width && y >= r.m_YMin && y < r.m_YMin + r.m_Height)
            return view;
    }
    MovraEngine::Camera* main = MovraEngine::Camera::get_main();
    return Alive(main) ? main : nullptr;
}

// The orbit camera's followed object: the stored one while it lives, else the player's
// character found by name, which is stored for the next frames.
MovraEngine::GameObject* CameraTarget()
{
    // Goes through EngineGameObject because the stored target may be a component as well as a game
    // object.
    MovraEngine::GameObject* target = EngineGameObject(OrbitCamera::GetTarget());
    if (Alive(target))
        return target;
    target = MovraEngine::GameObject::Find(tressel::NewString(OrbitCamera::kTargetName));
    // A failed search stores null, which drops a destroyed target. The next call then searches by
    // name again, so the search repeats on each call until the object appears.
    OrbitCamera::SetTarget(Alive(target) ? target : nullptr);
    return Alive(target) ? target : nullptr;
}

// The on-screen joystick of the joystick moves: the stick on the scene object of its fixed
// name, kept (weakly) while it lives and searched again while it is missing.
XUI::UITouchJoystick* TouchJoystick()
{
    // Zero stands for no handle. The static outlives scenes, so it holds a weak handle that does
    // not keep the joystick in memory.
    static tressel::GCHandle cached = 0;
    auto* stick = static_cast<XUI::UITouchJoystick*>(tressel::GCHandleTarget(cached));
    if (Alive(stick))
        return stick;
    // The old handle is released before the search and the variable zeroed at once; otherwise the
    // early return below would leave a freed handle for the next call to read.
    tressel::FreeGCHandle(cached);
    cached = 0;
    MovraEngine::GameObject* go = MovraEngine::GameObject::Find(tressel::NewString(XUI::kTouchJoystickObjectName));
    stick = Alive(go) ? go->GetComponent<XUI::UITouchJoystick>() : nullptr;
    if (!Alive(stick))
        return nullptr;
    cached = tressel::NewWeakGCHandle(stick);
    return stick;
}

// Fetched anew on each call, so the Lua properties hold no reference of their own to the camera.
OrbitCamera& Camera() { return FrameServices::get_Instance().camera; }

// The orbit camera's static properties as Lua reaches them, each on the instance the frame
// services hold.
struct OrbitCameraFace : tressel::Object
{
    static bool get_BehindMode() { return Camera().behindMode; }
    // Goes through the camera's method, unlike the other setters on the instance, which write
    // their field directly.
    static void set_BehindMode(bool value) { Camera().SetBehindMode(value); }
    static bool get_SnapAlways() { return Camera().snapAlways; }
    static void set_SnapAlways(bool value) { Camera().snapAlways = value; }
    static float get_DefaultDistance() { return Camera().defaultDistance; }
    static void set_DefaultDistance(float value) { Camera().defaultDistance = value; }
    static float get_FocusHeight() { return Camera().focusHeight; }
    static void set_FocusHeight(float value) { Camera().focusHeight = value; }
    static float get_DefaultHeight() { return Camera().defaultHeight; }
    static void set_DefaultHeight(float value) { Camera().defaultHeight = value; }
    static bool get_Locked() { return Camera().locked; }
    static void set_Locked(bool value) { Camera().locked = value; }
    // Not a plain read: with no live target stored, it searches the scene by name and stores what
    // it finds. Scripts get nil when the search fails too.
    static MovraEngine::GameObject* get_Target() { return CameraTarget(); }
    // The target is held by the OrbitCamera class rather than by the instance. Setting null does
    // not leave the camera without a target for good, since the next CameraTarget call searches by
    // name.
    static void set_Target(MovraEngine::GameObject* value) { OrbitCamera::SetTarget(value); }
    static void set_ResetRequested(bool value) { Camera().resetRequested = value; }
};

// The builder adds no members; scripts reach the accessors through the Lua binding below.
tressel::ClassDef<OrbitCameraFace> s_OrbitCameraFaceClass("Game.dll", "", "OrbitCamera",
                                                          [](tressel::ClassBuilder<OrbitCameraFace>&) {});

// A new property needs its accessor in OrbitCameraFace and its entry here. ResetRequested has only
// a setter, so scripts can request a reset but not read the flag back.
void BindOrbitCamera()
{
    LuaClass<OrbitCameraFace>("OrbitCamera")
        .Static<&OrbitCameraFace::get_BehindMode>("get_BehindMode")
        .Static<&OrbitCameraFace::set_BehindMode>("set_BehindMode")
        .Static<&OrbitCameraFace::get_SnapAlways>("get_SnapAlways")
        .Static<&OrbitCameraFace::set_SnapAlways>("set_SnapAlways")
        .Static<&OrbitCameraFace::get_DefaultDistance>("get_DefaultDistance")
        .Static<&OrbitCameraFace::set_DefaultDistance>("set_DefaultDistance")
        .Static<&OrbitCameraFace::get_FocusHeight>("get_FocusHeight")
        .Static<&OrbitCameraFace::set_FocusHeight>("set_FocusHeight")
        .Static<&OrbitCameraFace::get_DefaultHeight>("get_DefaultHeight")
        .Static<&OrbitCameraFace::set_DefaultHeight>("set_DefaultHeight")
        .Static<&OrbitCameraFace::get_Locked>("get_Locked")
        .Static<&OrbitCameraFace::set_Locked>("set_Locked")
        .Static<&OrbitCameraFace::get_Target>("get_Target")
        .Static<&OrbitCameraFace::set_Target>("set_Target")
        .Static<&OrbitCameraFace::set_ResetRequested>("set_ResetRequested")
        .Commit();
}

// Fills the callback tables of the movement commands, the orbit camera and the gestures. The
// callbacks capture nothing and look up cameras, joystick and target when called, so a scene
// change needs no new installation. Those that return bool fill their outputs only when they
// return true, except for pick's cameraExists.
void InstallWorlds()
{
    GroundProbe::SetCasters(&RayDown, &SphereDown);
    // The ground layer by its name in the scenes' layer table.
    GroundProbe::SetLayerMaskOf([](const char* name) {
        const int32_t layer = MovraEngine::LayerMask::NameToLayer(tressel::NewString(name));
        // Turns a layer index into a one-bit mask: index 10 gives 1024. A negative index gives 0,
        // which selects no layer. The shift is unsigned so that index 31 stays well defined.
        return layer < 0 ? 0 : int32_t(1u << (layer & 31));
    });
    MoveWorld move;
    move.time = [] { return double(MovraEngine::Time::get_time()); };
    move.frameCount = [] { return MovraEngine::Time::get_frameCount(); };
    // Only colliders on the obstacle layer stop a walk; the ground and other entities are left out
    // by the mask. The normal is that of the surface hit.
    move.obstacle = [](const Vector3f& origin, const Vector3f& direction, float length, Vector3f& normal) {
        MovraEngine::RaycastHit hit{};
        if (!MovraEngine::Physics::Raycast(ToEngine(origin), ToEngine(direction), hit, length, kObstacleMask))
            return false;
        normal = FromEngine(hit.m_Normal);
        return true;
    };
    // Joystick moves read the touch joystick's direction and walk along the view camera.
    move.joystick = [](float& x, float& y) {
        // False means there is no joystick at all. A stick at rest still returns true, with
        // whatever direction it holds.
        XUI::UITouchJoystick* stick = TouchJoystick();
        if (stick == nullptr)
            return false;
        x = stick->direction.x;
        y = stick->direction.y;
        return true;
    };
    move.viewAxes = [](Vector3f& forward, Vector3f& right) {
        // The axes come from the camera itself, not from its rig, and keep its tilt: with a camera
        // looking down, forward has a negative y.
        MovraEngine::Camera* camera = ViewCameraComponent();
        if (camera == nullptr)
            return false;
        MovraEngine::Transform* t = camera->get_transform();
        forward = FromEngine(t->get_forward());
        right = FromEngine(t->get_right());
        return true;
    };
    SetMoveWorld(move);

    OrbitCameraWorld camera;
    camera.getRig = [](CameraRigPose& pose) {
        MovraEngine::Transform* rig = ViewRig();
        if (rig == nullptr)
            return false;
        pose.position = FromEngine(rig->get_position());
        pose.forward = FromEngine(rig->get_forward());
        return true;
    };
    camera.setRig = [](const CameraRigPose& pose) {
        if (MovraEngine::Transform* rig = ViewRig())
        {
            rig->set_position(ToEngine(pose.position));
            rig->set_forward(ToEngine(pose.forward));
        }
    };
    camera.getTarget = [](Vector3f& position, Vector3f& forward) {
        // CameraTarget returns null or a live object, so the transform can be read without another
        // life test.
        MovraEngine::GameObject* target = CameraTarget();
        if (target == nullptr)
            return false;
        MovraEngine::Transform* t = target->get_transform();
        position = FromEngine(t->get_position());
        forward = FromEngine(t->get_forward());
        return true;
    };
    // The mask is asked for at each cast rather than stored at installation, and the whole hit
    // point is returned, where RayDown gives only its height.
    camera.groundRay = [](const Vector3f& origin, const Vector3f& direction, float length, Vector3f& hitPoint) {
        MovraEngine::RaycastHit hit{};
        if (!MovraEngine::Physics::Raycast(ToEngine(origin), ToEngine(direction), hit, length,
                                           GroundProbe::GroundLayerMask()))
            return false;
        hitPoint = FromEngine(hit.m_Point);
        return true;
    };
    OrbitCamera::SetWorld(camera);

    GestureWorld gestures;
    gestures.touchHeld = [](int32_t finger) { return XUI::UICamera::IsUITouch(finger); };
    gestures.time = [] { return double(MovraEngine::Time::get_time()); };
    gestures.pick = [](float x, float y, TouchHit& result, bool& cameraExists) {
        MovraEngine::Camera* camera = PickingCamera(x, y);
        // Separates the two ways of returning false: no camera to pick through, or a camera whose
        // ray hit nothing. It is set before the first return so the caller can read it in both
        // cases.
        cameraExists = camera != nullptr;
        if (!cameraExists)
            return false;
        MovraEngine::RaycastHit hit{};
        // The ray has no layer mask, so the layer of the object hit is passed back for the caller
        // to sort by. A hit without a collider counts as a miss, because the game object is read
        // from the collider.
        if (!MovraEngine::Physics::Raycast(camera->ScreenPointToRay(Vector3(x, y, 0)), hit) || hit.m_Collider == nullptr)
            return false;
        result.point = FromEngine(hit.m_Point);
        MovraEngine::GameObject* go = hit.m_Collider->get_gameObject();
        result.gameObject = go;
        // Layer 0 is also a real layer, so a missing game object is recognised by gameObject being
        // null, not by the layer.
        result.layer = go ? go->get_layer() : 0;
        return true;
    };
    // Every poll of the touches tells the start behaviour whether a press is held: letting go
    // ends the asset loader's busy spell of a special load.
    gestures.inputActivity = [] {
        // The mouse button or at least one touch counts as held. The call is made with false as
        // well, since the release is what has to be noticed.
        if (GameMain* main = GameMain::get_Instance())
            main->WatchTouch(InputUtil::GetMouseButton(0) || InputUtil::get_touchCount() > 0);
    };
    SetGestureWorld(gestures);
}
} // namespace

void GameLibEngineMembers::InstallEntityWorld()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    InstallSceneObjects();
    InstallWorlds();
    BindOrbitCamera();
}
} // namespace Game
