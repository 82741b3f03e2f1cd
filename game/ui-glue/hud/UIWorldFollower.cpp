/*
 * UpdatePlacement does the work in each late update: it tests the target, switches the children
 * through SetVisible, moves the widget and reports the outcome to OnPlacementUpdated. Start has to
 * find the root first, and other code has to set the shared world camera; until then no placement
 * happens. The cameras, limits, cached matrices and show quota are static, so all followers share
 * them. A Lua function handed over by SetShowFunction belongs to the follower until it is run,
 * replaced or released in OnDestroy.
 */
#include "game/ui-glue/hud/UIWorldFollower.h"

#include <cmath>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Vector3;

MovraEngine::Camera* UIWorldFollower::worldCamera = nullptr;
MovraEngine::Camera* UIWorldFollower::uiCamera = nullptr;
// Zero switches the distance test off.
float UIWorldFollower::maxDistance = 0.0f;
float UIWorldFollower::extraScale = 6.0f;
float UIWorldFollower::worldScale = 60.0f;
int32_t UIWorldFollower::matrixFrame = 0;
int32_t UIWorldFollower::maxShowsPerFrame = 2;
int32_t UIWorldFollower::showsThisFrame = 0;
MovraEngine::Matrix4x4 UIWorldFollower::worldToCamera{};
MovraEngine::Matrix4x4 UIWorldFollower::projection{};
int32_t (*UIWorldFollower::frameNumber)() = &MovraEngine::Time::get_frameCount;
void (*UIWorldFollower::placementHook)(UIWorldFollower*, bool) = nullptr;

namespace
{
bool FollowerLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIWorldFollower, MovraEngine::MovraBehaviour> s_UIWorldFollower(
    kToolkitImage, kToolkitNamespace, "UIWorldFollower",
    [](tressel::ClassBuilder<UIWorldFollower>& c)
    {
        c.Constructor<&UIWorldFollower::Ctor>();
        c.Field("target", &UIWorldFollower::target);
        c.Field("requireOnScreen", &UIWorldFollower::requireOnScreen);
        c.Field("allowShow", &UIWorldFollower::allowShow);
        c.Field("offset", &UIWorldFollower::offset);
        c.Field("cachedTransform", &UIWorldFollower::cachedTransform, tressel::kFieldPrivate);
        c.Field("shown", &UIWorldFollower::shown, tressel::kFieldPrivate);
        c.Field("rootTransform", &UIWorldFollower::rootTransform, tressel::kFieldPrivate);
        c.Field("showFunctionRef", &UIWorldFollower::showFunctionRef, tressel::kFieldPrivate);
        c.StaticField("worldCamera", &UIWorldFollower::worldCamera);
        c.StaticField("uiCamera", &UIWorldFollower::uiCamera);
        c.StaticField("maxDistance", &UIWorldFollower::maxDistance);
        c.StaticField("extraScale", &UIWorldFollower::extraScale);
        c.StaticField("worldScale", &UIWorldFollower::worldScale);
        c.StaticField("matrixFrame", &UIWorldFollower::matrixFrame, tressel::kFieldPrivate);
        c.StaticField("maxShowsPerFrame", &UIWorldFollower::maxShowsPerFrame);
        c.StaticField("showsThisFrame", &UIWorldFollower::showsThisFrame, tressel::kFieldPrivate);
        c.Method<&UIWorldFollower::SetVisible>("SetVisible");
        c.Method<&UIWorldFollower::SetShowFunction>("SetShowFunction");
        c.Method<&UIWorldFollower::OnPlacementUpdated>("OnPlacementUpdated");
        c.Method<&UIWorldFollower::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIWorldFollower::Start>("Start", MovraEngine::kPrivateMethod);
        // Bound under the name LateUpdate, so the widget is placed after the frame's normal
        // updates have moved the target and the camera.
        c.Method<&UIWorldFollower::UpdatePlacement>("LateUpdate", MovraEngine::kPrivateMethod);
        c.Method<&UIWorldFollower::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// The registry of the current Lua state, when there is one.
lua_State* CurrentLuaState()
{
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    return vm != nullptr ? vm->GetState() : nullptr;
}
} // namespace

void UIWorldFollower::Ctor()
{
    requireOnScreen = true;
    allowShow = true;
}

// Repeats the initial values given above, so a changed default has to be changed in both places.
// The two function pointers are left as they are.
void UIWorldFollower::ResetShared()
{
    worldCamera = nullptr;
    uiCamera = nullptr;
    maxDistance = 0.0f;
    extraScale = 6.0f;
    worldScale = 60.0f;
    matrixFrame = 0;
    maxShowsPerFrame = 2;
    showsThisFrame = 0;
    worldToCamera = MovraEngine::Matrix4x4{};
    projection = MovraEngine::Matrix4x4{};
}

void UIWorldFollower::Awake() { cachedTransform = get_transform(); }

void UIWorldFollower::Start()
{
    // The children start hidden and wait for a placement that passes. Without a target the
    // component is disabled, which stops its late updates.
    if (FollowerLive(target))
        SetVisible(false);
    else
    {
        MovraEngine::Debug::LogError(tressel::NewString(kWorldFollowerNoTarget), this);
        set_enabled(false);
    }
    // The root is looked up only here. If none is found, UpdatePlacement returns at its first
    // test.
    UIRoot* root = FindComponentUpward<UIRoot>(static_cast<MovraEngine::Component*>(this));
    rootTransform = FollowerLive(root) ? root->get_transform() : nullptr;
}

// Only the children are switched, never the follower's own object: a deactivated object would get
// no more late updates and could not show itself again.
void UIWorldFollower::SetVisible(bool show)
{
    shown = show;
    if (!FollowerLive(cachedTransform))
        cachedTransform = get_transform();
    const int32_t count = cachedTransform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        XUITools::SetActiveTree(cachedTransform->GetChild(i)->get_gameObject(), show);
    if (!show || showFunctionRef == 0)
        return;
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    const int32_t reference = showFunctionRef;
    // Cleared before the call, so a function that shows the widget again does not run twice, and a
    // new reference it sets through SetShowFunction is kept.
    showFunctionRef = 0;
    if (vm == nullptr || vm->GetState() == nullptr)
        return;
    // The function is pushed on the stack before its registry slot is released; the stack keeps it
    // alive for the call.
    lua_State* L = vm->GetState();
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
    // Released before the call: an error in the function cannot run it a second time.
    vm->PCallNoResults(0);
}

void UIWorldFollower::SetShowFunction(int32_t reference)
{
    // The old reference can be released only while a Lua state exists, since the registry is part
    // of that state.
    if (showFunctionRef != 0)
        if (lua_State* L = CurrentLuaState())
            ::luaL_unref(L, LUA_REGISTRYINDEX, showFunctionRef);
    showFunctionRef = reference;
}

// Releases a function that has not run; otherwise the registry would keep it, and all it captures,
// alive after the follower is gone.
void UIWorldFollower::OnDestroy()
{
    if (showFunctionRef == 0)
        return;
    if (lua_State* L = CurrentLuaState())
    {
        ::luaL_unref(L, LUA_REGISTRYINDEX, showFunctionRef);
        showFunctionRef = 0;
    }
}

void UIWorldFollower::OnPlacementUpdated(bool passed)
{
    if (placementHook != nullptr)
        placementHook(this, passed);
}

// Floor keeps the steps even across zero; std::round would take -10.5 to -11, away from zero.
float UIWorldFollower::SnapToWholeUnit(float value) { return std::floor(value + 0.5f); }

// The bands meet at 0.12. Up to 12 units the scale grows with distance, which cancels the
// perspective: 6 gives 0.06. From 12 to 24 it stays at 0.12, so the widget shrinks on screen.
// Beyond that it grows again at half the rate, 30 giving 0.15, and the size on screen settles at
// half the near size.
float UIWorldFollower::WorldPlacementScale(float distance)
{
    if (distance < 12.0f)
        return distance / 100.0f;
    if (distance <= 24.0f)
        return 0.12f;
    return distance / 100.0f * 0.5f;
}

void UIWorldFollower::UpdatePlacement()
{
    if (!FollowerLive(rootTransform) || !FollowerLive(target))
        return;
    // Without a world camera nothing can be tested: the widget stays as it is.
    if (!FollowerLive(worldCamera))
        return;
    if (!FollowerLive(cachedTransform))
        cachedTransform = get_transform();
    const Vector3 targetPosition = target->get_position();
    const Vector3 p = Vector3::Add(targetPosition, offset);
    const Vector3 vp = worldCamera->WorldToViewportPoint(p);
    // In perspective, a point behind the camera can still map into the viewport, so its depth must
    // be positive. An orthographic camera accepts any depth.
    bool passes = (vp.z > 0.0f || worldCamera->get_orthographic()) && allowShow;
    // The viewport runs from 0 to 1 on both axes, and a point exactly on an edge counts as off
    // screen.
    if (passes && requireOnScreen)
        passes = vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f;
    if (passes && maxDistance > 0.0f)
    {
        // Measured to the target itself, without the offset. Squares are compared to avoid a root:
        // a limit of 50 is tested as 2500.
        const Vector3 eye = worldCamera->get_transform()->get_position();
        passes = Vector3::SqrMagnitude(Vector3::Subtract(eye, targetPosition)) <= maxDistance * maxDistance;
    }
    if (!passes)
    {
        // The children are walked only when the state changes, not in every frame out of view.
        if (shown)
            SetVisible(false);
        OnPlacementUpdated(false);
        return;
    }
    const int32_t frame = frameNumber();
    // The first follower to pass its tests in a frame reads the matrices and restarts the quota;
    // the others reuse them.
    if (frame != matrixFrame)
    {
        matrixFrame = frame;
        worldToCamera = worldCamera->get_worldToCameraMatrix();
        projection = worldCamera->get_projectionMatrix();
        showsThisFrame = 0;
    }
    if (!shown)
    {
        // With a limit of 2 and five followers waiting, two are shown in this frame and the other
        // three try again in the next.
        const int32_t n = showsThisFrame;
        showsThisFrame = n + 1;
        if (n < maxShowsPerFrame)
            SetVisible(true);
        // Still hidden, either by the quota or because the Lua function hid it again: the tests
        // count as passed, but the widget is not moved.
        if (!shown)
        {
            OnPlacementUpdated(true);
            return;
        }
    }
    if (FollowerLive(uiCamera))
    {
        // The depth after the perspective divide. Dividing it by the root's z scale cancels that
        // scale: depth 0.9 under a scale of 0.5 gives a local z of 1.8.
        const float depth = projection.MultiplyPoint(worldToCamera.MultiplyPoint3x4(p)).z;
        // Both cameras use the same viewport range, so the point carries over directly. The local
        // position must be read after this move, because its x and y are what gets snapped.
        cachedTransform->set_position(uiCamera->ViewportToWorldPoint(vp));
        const Vector3 lp = cachedTransform->get_localPosition();
        const float rootScaleZ = rootTransform->get_localScale().z;
        // A flat root (z scale 0) keeps the local z: dividing would give infinities.
        const float z = rootScaleZ != 0.0f ? depth / rootScaleZ : lp.z;
        cachedTransform->set_localPosition(Vector3(SnapToWholeUnit(lp.x), SnapToWholeUnit(lp.y), z));
        // Undoes a scale left by world placement, in case the UI camera was set later.
        cachedTransform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    }
    else
    {
        // At depth 10 the scale is 0.1, which a world scale of 60 turns into 6.
        const float s = WorldPlacementScale(vp.z);
        cachedTransform->set_position(p);
        cachedTransform->set_localScale(Vector3(s * worldScale, s * worldScale, 1.0f));
    }
    OnPlacementUpdated(true);
}

// A call from another file makes the linker keep this one, and with it the static object that
// registers the class.
void detail::LinkUIWorldFollower() { (void)s_UIWorldFollower; }
} // namespace XUI
