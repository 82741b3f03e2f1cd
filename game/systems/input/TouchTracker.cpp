/*
 * Turns each frame's touch samples into camera commands, Lua calls and entity clicks. Update runs
 * Poll first, which packs the touches into slots and lets each slot work out its gesture state,
 * then hands the frame to the current mode, which reads the slots back through its owner pointer.
 * Init has to come before that, because Poll leaves touchCount at zero until the slots exist. Both
 * steps use the hooks in g_GestureWorld, and a null hook is checked for where it is used.
 */
#include "game/systems/input/TouchTracker.h"

#include <cmath>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/frame/FrameServices.h"

namespace Game
{
namespace
{
GestureWorld g_GestureWorld;

float Distance(const TouchSample& a, const TouchSample& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double GestureTime() { return g_GestureWorld.time ? g_GestureWorld.time() : MoveTime(); }

// Calls a Lua global with the arguments its pusher leaves; a missing global is skipped.
template <class Push>
void CallGlobal(const char* name, int nargs, Push push)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    // The function is already on the stack, so push has to leave exactly nargs values above it.
    push(L);
    vm->PCallNoResults(nargs);
}

OrbitCamera& Camera() { return FrameServices::get_Instance().camera; }
} // namespace

void SetGestureWorld(const GestureWorld& world) { g_GestureWorld = world; }
const GestureWorld& GetGestureWorld() { return g_GestureWorld; }

// ---- slots ----

void TouchSlot::Update()
{
    switch (current.phase)
    {
    case 0:
        start = current;
        moved = false;
        break;
    case 1:
        // Measured from the start, not the last sample, so slow drift adds up: three moves of 4
        // pixels one way make 12 and count. Moved then stays true even if the finger returns.
        if (!moved && Distance(start, current) > 10.0f)
            moved = true;
        break;
    case 3:
        end = current;
        break;
    default:
        break;
    }
    // A touch that went on without a new began sample starts a new gesture.
    if (current.phase != 0 && previous.phase == 3)
    {
        // This start has a phase other than 0, while TouchGestures asks for a start phase of 0, so
        // such a gesture neither drags nor taps.
        start = current;
        moved = false;
    }
}

bool TouchSlot::PhaseChanged() const { return current.phase == 0 || current.phase != previous.phase; }

bool TouchSlot::IsTap(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by) <= 10.0f; }

// ---- gestures ----

int32_t TouchGestures::Quadrant(float x, float y)
{
    // Expects a unit direction. Its larger component is at least about 0.707, so the 0.7 limits
    // leave no gap; on a diagonal x wins, so (0.707, 0.707) gives 0. The zero vector of a still
    // finger gives -1.
    if (x > 0.7f)
        return 0;
    if (x < -0.7f)
        return 2;
    if (y > 0.7f)
        return 1;
    if (y < -0.7f)
        return 3;
    return -1;
}

bool TouchGestures::Update(float deltaTime)
{
    (void)deltaTime;
    HandleTouches();
    HandleKeys();
    return true;
}

void TouchGestures::HandleTouches()
{
    const int32_t n = owner->touchCount;
    if (n == 0)
    {
        pinching = false;
        Camera().SetUserMoved(false);
        return;
    }
    if (n == 1)
    {
        // After a pinch the finger left behind must not swing the camera, so it is ignored until a
        // frame without touches clears the flag.
        if (pinching)
            return;
        const TouchSlot& s = owner->Slot(0);
        if (s.current.phase != 0 && s.moved && s.start.phase == 0)
        {
            const float dx = s.current.x - s.previous.x, dy = s.current.y - s.previous.y;
            if (dx != 0.0f)
                Camera().Command(OrbitCamera::kOrbit, dx / -5.0f);
            if (dy != 0.0f)
                Camera().Command(OrbitCamera::kPitch, dy / 10.0f);
            return;
        }
        if (s.moved || s.current.phase != 3 || s.start.phase != 0 || g_GestureWorld.pick == nullptr)
            return;
        TouchHit hit;
        bool cameraExists = false;
        if (!g_GestureWorld.pick(s.current.x, s.current.y, hit, cameraExists) || !cameraExists)
            return;
        if (hit.layer == 8 || hit.layer == 9)
        {
            const double now = GestureTime();
            // The time is stored after a double tap too, so ground taps at 10.0, 10.3 and 10.6
            // seconds report single, double, double.
            const bool twice = now - lastGroundTapTime < 0.35;
            CallGlobal(twice ? kGroundDoubleTap : kGroundTap, 1, [&](lua_State* L) { LuaMarshal::PushVector3(L, hit.point); });
            lastGroundTapTime = now;
            return;
        }
        if (EntityController* entity = EntityController::GetInParent(hit.gameObject))
            entity->OnClick();
        return;
    }
    const TouchSlot& a = owner->Slot(0);
    const TouchSlot& b = owner->Slot(1);
    // A slot that has just begun may hold a previous sample from an earlier touch, so its movement
    // this frame means nothing.
    if (a.current.phase == 0 || b.current.phase == 0)
        return;
    auto direction = [](const TouchSlot& s, float& x, float& y) {
        const float dx = s.current.x - s.previous.x, dy = s.current.y - s.previous.y;
        const float length = std::hypot(dx, dy);
        x = length > 1e-5f ? dx / length : 0.0f;
        y = length > 1e-5f ? dy / length : 0.0f;
    };
    float ax, ay, bx, by;
    direction(a, ax, ay);
    direction(b, bx, by);
    const int32_t qa = Quadrant(ax, ay), qb = Quadrant(bx, by);
    const float before = std::hypot(b.previous.x - a.previous.x, b.previous.y - a.previous.y);
    const float now = std::hypot(b.current.x - a.current.x, b.current.y - a.current.y);
    // A still finger has quadrant -1 and so differs from a moving one, which lets one finger do
    // the pinch. The gap must change by more than 10 pixels in one frame: 200 to 215 sends -0.25,
    // 215 to 200 sends 0.25.
    if (qa != qb && std::fabs(before - now) > 10.0f)
        Camera().Command(OrbitCamera::kZoom, before < now ? -0.25f : 0.25f);
    pinching = true;
}

void TouchGestures::HandleKeys()
{
    if (InputUtil::GetKey(280))
        Camera().Command(OrbitCamera::kZoom, -keyStep);
    else if (InputUtil::GetKey(281))
        Camera().Command(OrbitCamera::kZoom, keyStep);
    else if (InputUtil::GetKeyDown(267))
    {
        OrbitCamera::MaxDistance = 100.0f;
        CallGlobal(kZoomRange, 1, [](lua_State* L) { lua_pushinteger(L, 100); });
    }
}

// ---- the tracker ----

TouchTracker::TouchTracker() = default;

bool TouchTracker::Init()
{
    for (auto& slot : slots)
        slot = std::make_unique<TouchSlot>();
    return EnsureMode1();
}

bool TouchTracker::SetMode(int32_t kind)
{
    if (kind == get_Mode())
        return true;
    mode.reset();
    if (kind == 1)
        mode = std::make_unique<TouchGestures>(this);
    return mode != nullptr;
}

bool TouchTracker::EnsureMode1() { return get_Mode() == 1 ? true : SetMode(1); }

bool TouchTracker::Update(float deltaTime)
{
    // Polling goes on while the mode is paused, which keeps the slots and idle time current for
    // when it resumes.
    Poll(deltaTime);
    if (modePaused)
        return true;
    return mode ? mode->Update(deltaTime) : true;
}

void TouchTracker::Poll(float deltaTime)
{
    touchCount = 0;
    if (!slots[0])
        return; // not initialised
    const int32_t n = InputUtil::get_touchCount();
    if (g_GestureWorld.inputActivity)
        g_GestureWorld.inputActivity();
    // Slots fill in the order of the touches that pass the filter, so a slot index is not a finger
    // id.
    for (int32_t i = 0; i < n && touchCount <= 4; ++i)
    {
        const TouchSample t = InputUtil::GetTouch(i);
        // Tested before the UI filter, so Lua hears of a first touch even when a widget holds it.
        if (i == 0 && t.phase == 0)
            CallGlobal(kFirstTouch, 1, [&](lua_State* L) { LuaMarshal::PushVector2(L, t.x, t.y); });
        if (g_GestureWorld.touchHeld && g_GestureWorld.touchHeld(t.fingerId))
            continue;
        TouchSlot& slot = *slots[touchCount];
        slot.previous = slot.current;
        slot.current = t;
        slot.Update();
        touchCount = touchCount + 1 > 5 ? 5 : touchCount + 1;
    }
    // n counts the UI's touches too, so pressing a widget also ends idleness.
    if (n > 0)
        idleTime = 0;
    else
        idleTime = idleFrozen ? 0.0f : idleTime + deltaTime;
}

bool TouchTracker::FillMouseSample(TouchSample& target) const
{
    if (g_GestureWorld.touchHeld && g_GestureWorld.touchHeld(-1))
        return false;
    const bool down = InputUtil::GetMouseButtonDown(0) || InputUtil::GetMouseButtonDown(1);
    const bool up = InputUtil::GetMouseButtonUp(0) || InputUtil::GetMouseButtonUp(1);
    // The release is asked for separately, because on that frame the button no longer reads as
    // held.
    if (!(InputUtil::GetMouseButton(0) || InputUtil::GetMouseButton(1) || up))
        return false;
    const MovraEngine::Vector3 mouse = InputUtil::get_mousePosition();
    target = TouchSample();
    target.fingerId = -1;
    target.x = mouse.x;
    target.y = mouse.y;
    target.phase = down ? 0 : up ? 3 : 1;
    return true;
}
} // namespace Game
