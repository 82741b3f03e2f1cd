/*
 * Each late frame reads the rig and the target through the installed world hooks, computes a new
 * pose and writes it back; commands from gestures and keys do the same between frames. What ties
 * the two together is `offset`, the vector from the focus point (the target raised by
 * `focusHeight`) to the rig, and `distance`, the length the follow tries to regain. The hooks and
 * the two GC handles are file-wide, so cameras share them, while modes and offsets belong to the
 * instance. Without a rig or a target, no pose is written.
 */
#include "game/systems/frame/OrbitCamera.h"

#include <algorithm>
#include <cmath>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
// Bounds outward zoom commands alone: SetSpherical and the follow do not clamp to it.
float OrbitCamera::MaxDistance = 12.0f;

namespace
{
OrbitCameraWorld g_CameraWorld;
tressel::GCHandle g_ViewCamera = 0;
tressel::GCHandle g_Target = 0;
constexpr float kDeg = 0.017453292f;
const Vector3f kUp(0, 1, 0);

// A vector too short to have a direction gives zero instead of a division by almost nothing.
// LookAt relies on this to keep the old forward.
Vector3f Unit(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

// A vector without direction counts as 90 degrees. As `lastTargetForward` starts at zero, the
// first followed frame therefore reads as a turning target and does not enter the behind-mode
// swing.
float AngleDegrees(const Vector3f& a, const Vector3f& b)
{
    const float la = Magnitude(a), lb = Magnitude(b);
    if (la <= 1e-5f || lb <= 1e-5f)
        return 90.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp.
    return std::acos(std::clamp(Dot(a, b) / (la * lb), -1.0f, 1.0f)) / kDeg;
}

// Rodrigues' rotation with the cross product as the engine writes it, which turns
// clockwise about +y for positive angles as the engine's rotations do.
Vector3f Rotate(const Vector3f& v, const Vector3f& axis, float degrees)
{
    const Vector3f k = Unit(axis);
    const float a = degrees * kDeg, c = std::cos(a), s = std::sin(a);
    // For example, 90 degrees about +y takes +z to +x.
    return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1.0f - c));
}

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    // A long frame would otherwise overshoot: 0.3 s at the follow's rate of 5 gives 1.5, which
    // becomes 1 and lands on the goal.
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

void Store(const CameraRigPose& pose)
{
    if (g_CameraWorld.setRig)
        g_CameraWorld.setRig(pose);
}
} // namespace

void OrbitCamera::SetViewCamera(tressel::Object* camera)
{
    // The old handle is released before its variable is overwritten, since nothing else remembers
    // it.
    tressel::FreeGCHandle(g_ViewCamera);
    g_ViewCamera = camera ? tressel::NewGCHandle(camera) : 0;
}

tressel::Object* OrbitCamera::GetViewCamera() { return g_ViewCamera ? tressel::GCHandleTarget(g_ViewCamera) : nullptr; }

void OrbitCamera::SetTarget(tressel::Object* target)
{
    tressel::FreeGCHandle(g_Target);
    g_Target = target ? tressel::NewGCHandle(target) : 0;
}

tressel::Object* OrbitCamera::GetTarget() { return g_Target ? tressel::GCHandleTarget(g_Target) : nullptr; }

// A forward pointing straight up or down has no horizontal right, and the result is then zero.
Vector3f CameraRigPose::Right() const { return Unit(Cross(kUp, forward)); }

void CameraRigPose::LookAt(const Vector3f& point)
{
    const Vector3f d = Unit(point - position);
    if (SqrMagnitude(d) > 0.0f)
        forward = d;
}

void CameraRigPose::RotateAround(const Vector3f& point, const Vector3f& axis, float degrees)
{
    position = point + Rotate(position - point, axis, degrees);
    // Turning the forward by the same angle keeps a rig that faced the point facing it;
    // normalizing stops rounding from building up over many turns.
    forward = Unit(Rotate(forward, axis, degrees));
}

void OrbitCamera::SetWorld(const OrbitCameraWorld& world) { g_CameraWorld = world; }
const OrbitCameraWorld& OrbitCamera::World() { return g_CameraWorld; }

bool OrbitCamera::Fetch(CameraRigPose& rig, Vector3f& targetPosition, Vector3f& targetForward) const
{
    // Missing hooks count as a missing rig or target, so callers need one test. `setRig` is not
    // checked here because Store does that itself.
    return g_CameraWorld.getRig && g_CameraWorld.getTarget && g_CameraWorld.getRig(rig) &&
           g_CameraWorld.getTarget(targetPosition, targetForward);
}

// Picks one of three moves: a requested reset, the swing behind a target that has stopped turning,
// or the plain follow. A reset takes precedence and runs over several frames until it arrives.
void OrbitCamera::LateFollow(float dt)
{
    CameraRigPose rig;
    Vector3f tp, tf;
    if (locked || followDisabled || !Fetch(rig, tp, tf))
        return;
    const Vector3f F = tp + Vector3f(0, focusHeight, 0);
    if (resetRequested)
    {
        // The goal lies behind the target's horizontal forward. With the defaults and a target
        // facing +z it is (0, 1, -5.15) from the focus.
        const Vector3f goal = Unit(Vector3f(-tf.x, 0, -tf.z)) * defaultDistance + Vector3f(0, defaultHeight, 0);
        if (Magnitude(goal - offset) < 0.1f)
        {
            rig.position = F + goal;
            resetRequested = false;
        }
        else
        {
            const float t = dt * 10.0f;
            // The horizontal part is turned around the focus and the height is blended separately,
            // so the rig swings round the target instead of cutting through it.
            const Vector3f s = Vector3Impl::Slerp(Vector3f(offset.x, 0, offset.z), Vector3f(goal.x, 0, goal.z), t);
            rig.LookAt(F);
            rig.position = F + Vector3f(s.x, offset.y, s.z);
            const float h = offset.y + (goal.y - offset.y) * std::clamp(t, 0.0f, 1.0f);
            rig.position.y = F.y + h;
        }
        rig.LookAt(F);
        offset = rig.position - F;
        // Without taking over the new length, the plain follow would pull the rig back to the
        // distance held before the reset.
        distance = std::max(Magnitude(offset), 1.0f);
    }
    else if (behindMode && !userMoved && AngleDegrees(tf, lastTargetForward) < 1.0f)
    {
        const Vector3f goal = Unit(Vector3f(-tf.x, 0, -tf.z)) * behindDistance + Vector3f(0, behindHeight, 0);
        if (Magnitude(goal - offset) < 0.1f)
            rig.position = F + goal;
        else
        {
            const float a = AngleDegrees(Vector3f(offset.x, 0, offset.z), Vector3f(goal.x, 0, goal.z));
            const float crossY = Cross(offset, goal).y;
            rig.position = F + offset;
            rig.LookAt(F);
            // The speed follows the sine of the remaining angle: at 90 degrees and 0.02 s the step
            // is 1 degree, and it slows towards the goal.
            float step = 50.0f * std::sin(a * kDeg) * dt;
            // A positive turn about +y takes the offset towards the goal when the cross product's
            // y is positive, so otherwise the sign flips.
            if (crossY <= 0.0f)
                step = -step;
            // The sine vanishes near 0 and near 180 degrees, so a minimum step keeps the rig from
            // stalling there.
            if (std::fabs(step) < 0.2f)
                step = step > 0.0f ? 0.3f : -0.2f;
            // Limits the step to the angle left; the minimum above could otherwise carry the rig
            // past the goal and make it swing to and fro.
            if (a < std::fabs(step))
                step = step > 0.0f ? a : -a;
            rig.RotateAround(F, kUp, step);
            // The turn keeps the horizontal radius, so the height is eased on its own, at half the
            // frame time.
            const float h = offset.y + (goal.y - offset.y) * std::clamp(dt * 0.5f, 0.0f, 1.0f);
            rig.position.y = F.y + h;
        }
        rig.LookAt(F);
        offset = rig.position - F;
    }
    else
    {
        const Vector3f wanted = F + offset;
        bool snapped = false;
        // A gap of more than 4 units, such as after the target is teleported, is closed at once.
        // The pose must be corrected before the ray below uses its forward.
        if (Magnitude(wanted - rig.position) > 4.0f)
        {
            rig.position = wanted;
            rig.LookAt(F);
            snapped = true;
        }
        Vector3f goal = wanted, hit;
        const Vector3f from(F.x, F.y - 0.2f, F.z);
        // Looks from just below the focus backwards along the view. A hit shortens `offset`
        // further down but leaves `distance` alone, which is how the full length is remembered.
        if (g_CameraWorld.groundRay && g_CameraWorld.groundRay(from, -rig.forward, distance, hit))
        {
            goal = hit + Vector3f(0, 0.2f, 0);
            // Once nothing blocks the view, the rig returns to full length: an offset of 3 against
            // a `distance` of 5.7 differs by 2.7 and is extended again. Differences up to 0.5 are
            // tolerated.
            snapped = true;
        }
        else if (std::fabs(Magnitude(offset) - distance) > 0.5f)
        {
            goal = F - rig.forward * distance;
            snapped = true;
        }
        const float e = Magnitude(goal - rig.position), dy = std::fabs(goal.y - rig.position.y);
        // With `snapAlways` set, every plain follow ends here; the easing below needs it off.
        if (snapped || snapAlways || (e < 0.02f && easing && dy < 0.2f))
        {
            rig.position = goal;
            rig.LookAt(F);
            offset = goal - F;
            easing = false;
        }
        else if ((e > 0.5f && e < 4.0f) || dy > 0.2f || easing)
        {
            // While easing, forward and `offset` stay as they were, and `easing` holds this branch
            // until the gap falls below 0.02 or a snap ends it.
            rig.position = Lerp(rig.position, goal, dt * 5.0f);
            easing = true;
        }
        else
        {
            rig.position = goal;
            rig.LookAt(F);
        }
    }
    lastTargetForward = tf;
    Store(rig);
}

// Applies one gesture or key step at once. Angles are in degrees, the other amounts in world
// units.
void OrbitCamera::Command(const std::string& name, float amount)
{
    CameraRigPose rig;
    Vector3f tp, tf;
    if (!Fetch(rig, tp, tf))
        return;
    // A locked rig turns on the spot whatever the command's name, and this does not count as a
    // user move.
    if (locked)
    {
        rig.RotateAround(rig.position, kUp, -amount);
        Store(rig);
        return;
    }
    // Taken from the rig rather than the target, so after a strafe, which leaves `offset` alone,
    // an orbit circles the shifted point.
    const Vector3f focus = rig.position - offset;
    if (name == kZoom)
    {
        zoomed = true;
        rig.LookAt(focus);
        const Vector3f next = offset + Unit(offset) * amount;
        const float n = Magnitude(next);
        // Positive amounts move away. From 11.5 a step of 1 would reach 12.5 and is refused at a
        // maximum of 12; inward steps stop at 1.5.
        if ((amount > 0.0f && n >= MaxDistance) || (amount < 0.0f && n < 1.5f))
        {
            Store(rig);
            return; // refused: the user has not moved the camera
        }
        offset = next;
        rig.position = focus + next;
        distance = n < 1.0f ? 1.0f : n;
    }
    else if (name == kStrafe)
    {
        panned = true;
        rig.position = rig.position - rig.Right() * amount;
    }
    else if (name == kAdvance)
    {
        rig.position = rig.position + rig.forward * amount;
        // Puts the height back to what it was, so a tilted view still advances level.
        rig.position.y = (focus + offset).y;
    }
    else if (name == kOrbit)
    {
        orbited = true;
        rig.LookAt(focus);
        rig.RotateAround(focus, kUp, -amount);
        offset = rig.position - focus;
        rig.LookAt(focus);
    }
    else if (name == kPitch)
    {
        pitched = true;
        rig.LookAt(focus);
        rig.RotateAround(focus, rig.Right(), -amount);
        // Measured from straight down: 30 is a steep view from above, 120 looks 30 degrees above
        // the horizon. At 20 the correction is -10, which lifts the view back to 30.
        const float a = AngleDegrees(rig.forward, Vector3f(0, -1, 0));
        if (a < 30.0f)
            rig.RotateAround(focus, rig.Right(), a - 30.0f);
        else if (a > 120.0f)
            rig.RotateAround(focus, rig.Right(), a - 120.0f);
        offset = rig.position - focus;
        rig.LookAt(focus);
    }
    // The pose must be stored first, because SetBehindMode reads it back to take over the new
    // height and distance.
    Store(rig);
    if (behindMode)
        SetBehindMode(true);
    // Set directly, so no report goes out yet; the gesture flags gather until SetUserMoved changes
    // the value.
    userMoved = true;
}

void OrbitCamera::SetBehindMode(bool value)
{
    behindMode = value;
    CameraRigPose rig;
    Vector3f tp, tf;
    if (!Fetch(rig, tp, tf))
        return;
    // Switching on records the present height, not below 0, and horizontal distance as the swing's
    // goal. Switching off takes the present position as the offset, so the follow goes on without
    // a jump.
    const Vector3f d = rig.position - (tp + Vector3f(0, focusHeight, 0));
    if (value)
    {
        behindHeight = d.y > 0.0f ? d.y : 0.0f;
        behindDistance = Magnitude(Vector3f(d.x, 0, d.z));
    }
    else
        offset = d;
}

void OrbitCamera::SetUserMoved(bool value)
{
    // Lua hears of the gestures only when the value changes, and the three reported flags then
    // start afresh even if no Lua function took the report.
    if (value != userMoved)
    {
        LuaVm* vm = LuaVmHolder::Get();
        if (vm != nullptr && vm->L != nullptr)
        {
            lua_State* L = vm->L;
            lua_getglobal(L, kGestureReport);
            if (lua_isfunction(L, -1))
            {
                lua_pushboolean(L, zoomed);
                lua_pushboolean(L, orbited);
                lua_pushboolean(L, pitched);
                // A failed call leaves one error value on the stack, which has to be popped to
                // keep the stack level.
                if (!vm->PCall(3, 0))
                    lua_pop(L, 1);
            }
            else
                lua_pop(L, 1);
        }
        zoomed = orbited = pitched = false;
    }
    userMoved = value;
}

void OrbitCamera::SetFollowDisabled(bool value)
{
    CameraRigPose rig;
    Vector3f tp, tf;
    // Without a rig and a target the request is dropped and the old setting stays.
    if (Fetch(rig, tp, tf))
        followDisabled = value;
}

void OrbitCamera::SetSpherical(float r, float yaw, float pitch)
{
    CameraRigPose rig;
    Vector3f tp, tf;
    if (!Fetch(rig, tp, tf))
        return;
    // Angles are in radians and describe the view from the rig to the focus, the reverse of
    // `offset`. With r = 5 and both angles 0 the rig sits at -5 on x, looking along +x.
    const Vector3f v(r * std::cos(yaw) * std::cos(pitch), r * std::sin(pitch), r * std::sin(yaw) * std::cos(pitch));
    distance = r;
    // Must be worked out before `offset` is replaced, or the focus would move with it.
    const Vector3f focus = rig.position - offset;
    offset = -v;
    rig.position = focus + offset;
    rig.LookAt(focus);
    Store(rig);
}

void OrbitCamera::GetSpherical(float& r, float& yaw, float& pitch) const
{
    const Vector3f v = -offset;
    r = Magnitude(v);
    yaw = std::atan2(v.z, v.x);
    // The inverse of SetSpherical; a zero radius has no pitch and would divide by zero.
    pitch = r > 0.0f ? std::asin(std::clamp(v.y / r, -1.0f, 1.0f)) : 0.0f;
}
} // namespace Game
