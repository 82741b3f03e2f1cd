/*
 * Moves and turns entities frame by frame, with one class per command kind, and sends movement
 * reports for the kinds derived from ReportingMove. A command comes from the pool's Create, must
 * be bound to its owner before Initialise plans the motion, and is then stepped by Update until
 * that returns true. Reporting kinds share one clock offset, which their updates raise and each
 * report lowers again. Engine access such as input, time, obstacles and sending goes through the
 * MoveWorld hooks, several of which have a fallback here. Return strips a used command of owner
 * and callback before keeping it for reuse.
 */
#include "game/systems/entities/MoveCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/FormatString.h"
#include "game/lua/LuaLog.h"
#include "game/systems/data/TimeUtil.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/frame/FrameServices.h"
#include "platform/tressel/Exception.h"

namespace Game
{
float MoveSyncClock::offset = 0.0f;

namespace
{
MoveWorld g_MoveWorld;
double g_MoveClock = 0.0;
int32_t g_MoveFrames = 0;

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;

Vector3f Horizontal(const Vector3f& v) { return Vector3f(v.x, 0.0f, v.z); }

Vector3f NormalisedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    const float la = Magnitude(a), lb = Magnitude(b);
    // A vector too short to have a direction counts as 90 degrees from everything, so TurnMove
    // plans a quarter turn's time for it.
    if (la <= 1e-5f || lb <= 1e-5f)
        return 90.0f;
    return std::acos(std::clamp(Dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRadToDeg;
}

bool IsZero(const Vector3f& v) { return SqrMagnitude(v) < 9.99999944e-11f; }

bool Walkable(const Vector3f& p) { return GroundProbe::IsWalkable(p.x, p.z); }

bool ObstacleHit(const Vector3f& position, const Vector3f& direction, Vector3f& normal)
{
    if (g_MoveWorld.obstacle == nullptr)
        return false;
    // The probe starts 0.6 above the entity's position and reaches 1.5 units ahead. Without a hook
    // nothing is ever in the way.
    return g_MoveWorld.obstacle(position + Vector3f(0.0f, 0.6f, 0.0f), direction, 1.5f, normal);
}

Vector3f OnGround(const Vector3f& p) { return Vector3f(p.x, GroundHeight(p), p.z); }

// Rotates p about the vertical axis through c by degrees (clockwise seen from above).
Vector3f RotateAboutVertical(const Vector3f& p, const Vector3f& c, float degrees)
{
    // A positive angle takes +x towards -z: the offset (1, 0, 0) turned by 90 degrees becomes (0,
    // 0, -1). OrbitMove's sign of rotation depends on this.
    const float a = degrees * kDegToRad, cs = std::cos(a), sn = std::sin(a);
    const Vector3f d = p - c;
    return c + Vector3f(d.x * cs + d.z * sn, d.y, -d.x * sn + d.z * cs);
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Low byte first whatever the host's byte order: 0x1234 over two bytes gives 34 12. The count
    // must not exceed 4, the width of the value.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

void SetMoveWorld(const MoveWorld& world) { g_MoveWorld = world; }
const MoveWorld& GetMoveWorld() { return g_MoveWorld; }
double MoveTime() { return g_MoveWorld.time ? g_MoveWorld.time() : g_MoveClock; }
int32_t MoveFrameCount() { return g_MoveWorld.frameCount ? g_MoveWorld.frameCount() : g_MoveFrames; }
void AdvanceMoveClock(float deltaTime)
{
    // These counters serve when the world supplies no time or frame hook. The frame count has to
    // advance, because a reporting move does nothing while it still equals the move's creation
    // frame.
    g_MoveClock += deltaTime;
    ++g_MoveFrames;
}

// The cast begins 50 above the point, so ground somewhat higher than the entity is still found.
// When nothing is hit the height is 0, and OnGround then places the entity there.
float GroundHeight(const Vector3f& p) { return GroundProbe::CastDown(p.x, p.y + 50.0f, p.z, 0.0f); }

// ---- reports ----

void MoveReport::Write(std::vector<uint8_t>& out) const
{
    // Floats travel as their raw bit patterns. The record takes 25 bytes, or 27 when flag 0x0800
    // announces the second direction, so the flag and the trailing field must stay in step.
    uint32_t bits;
    for (float f : {fields.x, fields.y, fields.z})
    {
        std::memcpy(&bits, &f, 4);
        PutLittleEndian(out, bits, 4);
    }
    PutLittleEndian(out, uint32_t(fields.time), 4);
    PutLittleEndian(out, fields.flags, 2);
    PutLittleEndian(out, fields.direction, 2);
    PutLittleEndian(out, fields.elapsed, 2);
    PutLittleEndian(out, fields.speed, 2);
    out.push_back(fields.mode);
    if (fields.flags & 0x0800)
        PutLittleEndian(out, fields.direction2, 2);
}

void SendMoveReport(bool alternate, const Vector3f& position, const Vector3f& direction, float speed, bool stop)
{
    // Rounding up is paid back below: an offset of 0.5163 s is reported as 517 ms and leaves
    // -0.0007 s for the next report. Such a small negative rest rounds up to 0, so it never wraps
    // in the unsigned field.
    const int32_t ms = static_cast<int32_t>(std::ceil(MoveSyncClock::offset * 1000.0f));
    MoveReportFields f;
    f.x = position.x;
    f.y = position.y;
    f.z = position.z;
    f.time = g_MoveWorld.serverSeconds ? g_MoveWorld.serverSeconds() : FrameServices::get_Instance().Clock().ServerNowFromSync();
    f.flags = stop ? 64 : 128;
    f.direction = GroundProbe::DirectionToAngle16(direction.x, direction.z);
    f.elapsed = static_cast<uint16_t>(ms);
    // Speed is sent in 1/256 units, 3.5 as 896; 16 bits hold speeds below 256.
    f.speed = static_cast<uint16_t>(GroundProbe::ToFixedPoint8(speed));
    f.mode = TimeUtil::moveReportFlag;
    f.direction2 = alternate ? 0 : f.direction;
    const bool sent = [&] {
        if (alternate)
        {
            const MoveReportAlt message(f);
            return g_MoveWorld.send ? g_MoveWorld.send(message) : NetSession::Instance().SendMessage(message);
        }
        const MoveReport message(f);
        return g_MoveWorld.send ? g_MoveWorld.send(message) : NetSession::Instance().SendMessage(message);
    }();
    (void)sent; // an unsent report (not connected, held off) is dropped; the offset moves on
    // A stop clears the offset, so the next move starts counting from zero.
    MoveSyncClock::offset = stop ? 0.0f : MoveSyncClock::offset - static_cast<float>(ms) / 1000.0f;
}

// ---- the base ----

void MoveCommand::Bind(EntityController* newOwner)
{
    owner = newOwner;
    // Cleared first, so that binding to null or to an entity already gone leaves the command
    // without a transform and Alive false.
    ownerTransform = nullptr;
    if (owner != nullptr && SceneObjects::Get().isAlive(owner->GameObject()))
        ownerTransform = owner->GameObject();
}

// The object can be destroyed between frames while the pointer stays set, so its liveness is asked
// again on each call.
bool MoveCommand::Alive() const { return ownerTransform != nullptr && SceneObjects::Get().isAlive(ownerTransform); }
Vector3f MoveCommand::Position() const { return SceneObjects::Get().getPosition(ownerTransform); }
void MoveCommand::SetPosition(const Vector3f& p) const { SceneObjects::Get().setPosition(ownerTransform, p); }
Vector3f MoveCommand::Forward() const { return SceneObjects::Get().getForward(ownerTransform); }
void MoveCommand::SetForward(const Vector3f& f) const { SceneObjects::Get().setForward(ownerTransform, f); }
// Used by the free, jump, timed, orbit and direct moves, which raise when the entity is gone. The
// walk, turn and joystick moves test Alive and return quietly instead.
void MoveCommand::RequireOwner() const
{
    if (!Alive())
        tressel::RaiseNullReference("the moved entity is gone");
}

// ---- kind 0 ----

void FreeMove::Initialise(Callback cb, const Vector3f& to, float s)
{
    RequireOwner();
    callback = std::move(cb);
    target = to;
    speed = s;
    const Vector3f p = Position();
    direction = NormalisedOrZero(Horizontal(to - p));
    remaining = Magnitude(Horizontal(to - p));
    // The height is spread over the horizontal travel time: 10 units at speed 5 take 2 s, so a
    // climb of 4 gives 2 per second. The guard avoids dividing by a time near zero.
    if (remaining > 0.05f)
        verticalRate = (to.y - p.y) / (remaining / speed);
}

bool FreeMove::Update(float deltaTime)
{
    RequireOwner();
    const float step = speed * deltaTime;
    if (remaining <= step)
    {
        // The last step lands exactly on the target, its height included; this kind neither snaps
        // to the ground nor consults the walk map.
        SetPosition(target);
        return true;
    }
    remaining -= step;
    Vector3f p = Position() + direction * step;
    p.y += verticalRate * deltaTime;
    SetPosition(p);
    return false;
}

// ---- reporting kinds ----

void ReportingMove::Report(bool stop) const
{
    BeforeReport();
    SendMoveReport(alternate, Position(), ReportDirection(), speed, stop);
}

void ReportingMove::PerFrameReport()
{
    // While a move runs it reports about every half second, or at once when forceReport is set.
    // The flag is cleared so that it triggers a single report.
    if (MoveSyncClock::offset > 0.5f || forceReport)
    {
        forceReport = false;
        Report(false);
    }
}

bool ReportingMove::SkipCreationFrame(float deltaTime) const
{
    // The move begins on the frame after its creation, and the creation frame's time is not
    // counted. Call this once per Update, since it also advances the shared offset.
    if (MoveFrameCount() == createdFrame)
        return true;
    MoveSyncClock::offset += deltaTime;
    return false;
}

void ReportingMove::Stop(bool quiet)
{
    // A gone entity has no position to report: its stop says nothing.
    if (!quiet && Alive())
        Report(true);
}

// ---- kind 1 ----

void WalkMove::Initialise(Callback cb, bool alt, const Vector3f& to, float s)
{
    if (!Alive())
        return;
    callback = std::move(cb);
    alternate = alt;
    target = to;
    speed = s;
    Vector3f offset = Horizontal(to - Position());
    // Standing on the target, the walk goes along the horizontal forward as far as that vector is long.
    if (IsZero(offset))
        offset = Horizontal(Forward());
    remaining = Magnitude(offset);
    direction = NormalisedOrZero(offset);
    slide = Vector3f(0, 0, 0);
    Report(false);
    // The start has just been reported, so a pending forced report would only repeat it on the
    // next step.
    forceReport = false;
}

void WalkMove::Redirect()
{
    // Sliding leaves the straight line to the target, so distance and direction are measured
    // afresh from the new position instead of subtracting the step.
    const Vector3f offset = Horizontal(target - Position());
    remaining = Magnitude(offset);
    direction = NormalisedOrZero(offset);
    PerFrameReport();
}

bool WalkMove::Update(float deltaTime)
{
    if (SkipCreationFrame(deltaTime) || !Alive())
        return false;
    const float step = speed * deltaTime;
    const Vector3f p = Position();
    // Arrival leaves the entity where it stands, put on the ground, rather than moving it to the
    // target. At speed 5 and 0.02 s a frame it can stop up to 0.1 short.
    if (remaining <= step)
    {
        SetPosition(OnGround(p));
        Report(true);
        return true;
    }
    Vector3f normal;
    if (!ObstacleHit(p, direction, normal))
    {
        // The walk map is probed 1.5 units ahead, farther than a usual step, so the walk ends
        // before the edge. The caller sees the same result as on arrival.
        if (!Walkable(p + direction * 1.5f))
        {
            Report(true);
            return true;
        }
        SetPosition(OnGround(p + direction * step));
        PerFrameReport();
        remaining -= step;
        // A free path drops the old slide direction, so the next obstacle computes its own.
        slide = Vector3f(0, 0, 0);
        return false;
    }
    // The double cross product keeps the part of the direction that runs along the obstacle's
    // surface. Normal (0, 0, -1) and direction (0.6, 0, 0.8) give (0.6, 0, 0), normalised to (1,
    // 0, 0). The result is held while the way stays blocked, so the entity does not change sides
    // from frame to frame.
    if (IsZero(slide))
        slide = NormalisedOrZero(Horizontal(Cross(Cross(normal, direction), normal)));
    Vector3f ignored;
    // Sliding must not lead backwards from the current facing, into another obstacle or off the
    // walk map; otherwise the walk ends here.
    if (AngleBetween(Horizontal(Forward()), slide) <= 90.0f && !ObstacleHit(p, slide, ignored) &&
        Walkable(p + slide * step))
    {
        SetPosition(OnGround(p + slide * step));
        Redirect();
        return false;
    }
    Report(true);
    return true;
}

// ---- kind 2 ----

void TurnMove::Initialise(Callback cb, float x, float y, float z, float rate)
{
    (void)y;
    callback = std::move(cb);
    // Height is dropped to keep the turn level. The rate is in degrees per second, so 90 degrees
    // at 180 takes 0.5 s.
    to = NormalisedOrZero(Vector3f(x, 0, z));
    from = Alive() ? NormalisedOrZero(Horizontal(Forward())) : Vector3f(0, 0, 1);
    // A rate of 0 turns at once: the plain division has no end, or no number for an angle of 0.
    duration = rate != 0.0f ? AngleBetween(from, to) / rate : 0.0f;
    elapsed = 0;
}

bool TurnMove::Update(float deltaTime)
{
    if (!Alive())
        return true;
    elapsed += deltaTime;
    if (elapsed >= duration)
    {
        // The final facing is set exactly, not interpolated; a zero target has no direction to
        // face and leaves the last one.
        if (!IsZero(to))
            SetForward(to);
        return true;
    }
    SetForward(Vector3Impl::Slerp(from, to, elapsed / duration));
    return false;
}

// ---- kind 3 ----

void JumpMove::Initialise(Callback cb, const Vector3f& target, float h, float T, float f)
{
    // The total time T and the share f spent rising both end up in divisors below, as does 1 - f,
    // so f must lie strictly between 0 and 1.
    if (f >= 1.0f || T <= 0.0f || f <= 0.0f)
        return;
    RequireOwner();
    callback = std::move(cb);
    const Vector3f p = Position();
    landingHeight = GroundHeight(target);
    startHeight = p.y;
    apexHeight = startHeight + h;
    // Speed and deceleration are chosen so that the rise reaches height h with no speed left after
    // T * f seconds. For h 2, T 1 and f 0.5 the start speed is 8 and the deceleration 16: after
    // 0.5 s the height is 4 - 2 = 2.
    initialVerticalSpeed = 2.0f * h / (T * f);
    riseDeceleration = 2.0f * h / ((T * f) * (T * f));
    fallAcceleration = 2.0f * (apexHeight - landingHeight) / (((1.0f - f) * T) * ((1.0f - f) * T));
    landingPoint = Vector3f(target.x, landingHeight, target.z);
    // Horizontal speed spans the whole of T, so both phases share it and the entity is above the
    // landing point as the fall ends.
    horizontalVelocity = Horizontal(landingPoint - p) / T;
    elapsed = 0;
    phase = 0;
}

bool JumpMove::Update(float deltaTime)
{
    RequireOwner();
    Vector3f p = Position() + horizontalVelocity * deltaTime;
    elapsed += deltaTime;
    if (phase == 0)
    {
        if (initialVerticalSpeed - elapsed * riseDeceleration > 0.0f)
            p.y = startHeight + initialVerticalSpeed * elapsed - 0.5f * riseDeceleration * elapsed * elapsed;
        else
        {
            p.y = apexHeight;
            // The fall formula counts time from the apex, so the clock restarts here.
            elapsed = 0;
            phase = 1;
        }
    }
    else if (phase == 1)
    {
        p.y = apexHeight - 0.5f * fallAcceleration * elapsed * elapsed;
        if (p.y <= landingHeight)
        {
            // Snapping to the landing point removes the drift left by whole frame steps.
            p = landingPoint;
            phase = 2;
        }
    }
    SetPosition(p);
    return phase == 2;
}

// ---- kind 4 ----

void TimedMove::Initialise(Callback cb, const Vector3f& to, float duration)
{
    RequireOwner();
    if (duration <= 0.0f)
    {
        // Refused: the command finishes where the entity stands on its first step.
        LuaLog::Warning("A timed move needs a duration above 0");
        target = Position();
        velocity = Vector3f(0, 0, 0);
        endTime = 0;
        return;
    }
    callback = std::move(cb);
    target = OnGround(to);
    velocity = (target - Position()) / duration;
    // The end is an absolute time on the move clock, and Update places the entity on the target
    // then, so uneven frames cannot leave it short.
    endTime = MoveTime() + duration;
}

void TimedMove::Retarget(const Vector3f& point)
{
    RequireOwner();
    target = OnGround(point);
    // The end time stays and only the velocity changes: with 2 s left and 6 units to go it becomes
    // 3 per second. Below 0.05 s the division would give an extreme speed, so the entity jumps to
    // the target and the zeroed end time lets the next Update finish.
    const double r = endTime - MoveTime();
    if (r >= 0.05)
        velocity = (target - Position()) / static_cast<float>(r);
    else
    {
        SetPosition(target);
        endTime = 0;
    }
}

bool TimedMove::Update(float deltaTime)
{
    RequireOwner();
    if (endTime <= MoveTime())
    {
        SetPosition(target);
        return true;
    }
    SetPosition(Position() + velocity * deltaTime);
    return false;
}

// ---- kind 5 ----

void JoystickMove::Initialise(Callback cb, bool alt, float s)
{
    if (!Alive())
        return;
    callback = std::move(cb);
    alternate = alt;
    speed = s;
    startPosition = Position();
    Report(false);
    forceReport = false;
}

void JoystickMove::BeforeReport() const
{
    // An entity off the walk map only causes a warning; the report is still sent.
    if (!alternate && !Walkable(Position()))
        LuaLog::Warning(FormatString("Joystick move off the walk map at %.2f, %.2f", double(Position().x),
                                     double(Position().z)));
}

Vector3f JoystickMove::ReportDirection() const
{
    // The reported direction runs from the move's start to the present position, not along the
    // current stick direction. Before any movement the facing stands in for it.
    const Vector3f d = Horizontal(Position() - startPosition);
    return IsZero(d) ? NormalisedOrZero(Horizontal(Forward())) : NormalisedOrZero(d);
}

bool JoystickMove::Update(float deltaTime)
{
    if (SkipCreationFrame(deltaTime) || !Alive())
        return false;
    float ax = 0, ay = 0;
    // Without input the frame passes with no movement and no periodic report. No path through
    // Update returns true, so this move lasts until it is stopped from outside.
    if (g_MoveWorld.joystick == nullptr || !g_MoveWorld.joystick(ax, ay))
        return false;
    Vector3f cameraForward, cameraRight;
    if (g_MoveWorld.viewAxes == nullptr || !g_MoveWorld.viewAxes(cameraForward, cameraRight))
        tressel::RaiseNullReference("the joystick move has no view camera");
    // Flattening and normalising the camera axes keeps its pitch from slowing the entity. The
    // stick's length still scales the speed: half a push at speed 4 moves 2 units per second.
    const Vector3f f = NormalisedOrZero(Horizontal(cameraForward)), r = NormalisedOrZero(Horizontal(cameraRight));
    const Vector3f want = f * ay + r * ax;
    const Vector3f forward = Horizontal(Forward());
    // Small differences snap to the wanted facing; larger ones close by a share of the angle each
    // frame, 20% at 0.02 s.
    SetForward(AngleBetween(want, forward) < 10.0f ? want
                                                   : Vector3Impl::Slerp(forward, want, deltaTime * 10.0f));
    const Vector3f p = Position();
    Vector3f normal;
    // When blocked the entity still turns but stays put, without sliding along the obstacle as the
    // walk does.
    if (!ObstacleHit(p, want, normal) && Walkable(p + want * speed * deltaTime))
        SetPosition(OnGround(p + want * speed * deltaTime));
    PerFrameReport();
    return false;
}

// ---- kind 6 ----

void OrbitMove::Initialise(Callback cb, const Vector3f& to, const Vector3f& c, float s)
{
    RequireOwner();
    // A null callback keeps the stored one, which lets SetSpeed plan again without losing the
    // caller's callback.
    if (cb)
        callback = std::move(cb);
    target = to;
    centre = c;
    speed = s;
    // The radius comes from the entity's own distance to the centre, and the angle is at most 180
    // degrees, so the shorter way round is taken. Radius 4, a quarter turn and speed 2 give about
    // 3.14 s at 0.5 radians per second.
    const Vector3f a = Horizontal(Position() - c), b = Horizontal(to - c);
    const float radius = Magnitude(a);
    const float angle = AngleBetween(a, b);
    // Speed 0 holds the entity where it is until it is given a speed again.
    timeLeft = speed != 0.0f ? angle * kDegToRad * radius / speed : std::numeric_limits<float>::infinity();
    // The vertical part of the cross product tells on which side the target lies, with the sign
    // that RotateAboutVertical expects.
    const float sign = Cross(a, b).y > 0.0f ? 1.0f : -1.0f;
    angularSpeed = radius > 1e-5f ? sign * speed / radius : 0.0f;
    Report(false);
}

// Planning starts over from the present position, so the time left fits the rest of the arc; a new
// report goes out as well.
void OrbitMove::SetSpeed(float value) { Initialise(nullptr, target, centre, value); }

bool OrbitMove::Update(float deltaTime)
{
    if (SkipCreationFrame(deltaTime))
        return false;
    RequireOwner();
    timeLeft -= deltaTime;
    const Vector3f p = Position();
    // Time, not distance, ends the orbit: the entity stays where it has got to and is not moved
    // onto the target.
    if (timeLeft <= 0.0f)
    {
        SetPosition(OnGround(p));
        Report(true);
        return true;
    }
    const Vector3f moved = OnGround(RotateAboutVertical(p, centre, angularSpeed * deltaTime * kRadToDeg));
    SetPosition(moved);
    const Vector3f step = Horizontal(moved - p);
    if (!IsZero(step))
        SetForward(step);
    PerFrameReport();
    return false;
}

// ---- kind 7 ----

void DirectMove::Initialise(Callback cb, const Vector3f& to, float s)
{
    RequireOwner();
    if (cb)
        callback = std::move(cb);
    target = to;
    speed = s;
    const Vector3f p = Position();
    const Vector3f offset = Horizontal(to - p);
    direction = IsZero(offset) ? Horizontal(Forward()) : NormalisedOrZero(offset);
    // Within 0.2 units, height included, the distance becomes -1, so the first working Update
    // finishes even when its step is 0.
    remaining = Magnitude(to - p) <= 0.2f ? -1.0f : Magnitude(offset);
    lastPosition = p;
    Report(false);
    forceReport = false;
}

bool DirectMove::Update(float deltaTime)
{
    if (SkipCreationFrame(deltaTime))
        return false;
    RequireOwner();
    const float step = speed * deltaTime;
    if (remaining <= step)
    {
        // The ground is sought from high above the target's own height, and the entity is placed
        // exactly on the target's x and z.
        SetPosition(Vector3f(target.x, GroundProbe::CastDown(target.x, target.y + 200.0f, target.z, 0.0f), target.z));
        Report(true);
        return true;
    }
    const Vector3f p = Position();
    // A gap of more than 0.1 since the last step means something else moved the entity. The route
    // is then planned again from there, keeping the callback, and movement resumes on the next
    // frame.
    if (Magnitude(p - lastPosition) > 0.1f)
    {
        Initialise(nullptr, target, speed);
        return false;
    }
    const Vector3f next = OnGround(p + direction * step);
    SetPosition(next);
    lastPosition = next;
    PerFrameReport();
    remaining -= step;
    return false;
}

// ---- the pool ----

MoveCommandPool& MoveCommandPool::Instance()
{
    // The pool is never deleted, so it stays usable while other static objects are being
    // destroyed.
    static MoveCommandPool* pool = new MoveCommandPool();
    return *pool;
}

std::unique_ptr<MoveCommand> MoveCommandPool::Take(int32_t kind)
{
    if (kind < 0 || kind > 7 || m_Idle[kind].empty())
        return nullptr;
    std::unique_ptr<MoveCommand> command = std::move(m_Idle[kind].front());
    m_Idle[kind].pop_front();
    return command;
}

void MoveCommandPool::Return(std::unique_ptr<MoveCommand> command)
{
    if (!command)
        return;
    // Dropping the owner and callback here keeps an idle command from holding on to an entity or
    // to whatever the callback captured. Other fields keep their last values until Initialise sets
    // them.
    command->Bind(nullptr);
    command->callback = nullptr;
    command->running = true;
    const int32_t kind = command->kind;
    // A command beyond its kind's limit is not stored and is destroyed when this function returns.
    if (kind >= 0 && kind <= 7 && static_cast<int32_t>(m_Idle[kind].size()) < Limits[kind])
        m_Idle[kind].push_back(std::move(command));
}

void MoveCommandPool::ClearAll()
{
    for (auto& list : m_Idle)
        list.clear();
}

template <class T>
std::unique_ptr<T> MoveCommandPool::Create()
{
    std::unique_ptr<T> made;
    const int32_t kind = T().kind;
    // Kinds 6 and 7 are always built new, even if idle ones exist.
    if (kind != 6 && kind != 7)
    {
        if (std::unique_ptr<MoveCommand> taken = Instance().Take(kind))
        {
            T* typed = dynamic_cast<T*>(taken.get());
            if (typed == nullptr)
                tressel::RaiseException("System", "InvalidCastException", "a pooled move command is not of kind %d's class", kind);
            // Ownership is released only after the cast has succeeded; if it raises, `taken` still
            // frees the command.
            taken.release();
            made.reset(typed);
        }
    }
    if (!made)
        made = std::make_unique<T>();
    // Recycled commands are stamped too, as an old frame number would let them move on the very
    // frame they are handed out.
    if constexpr (std::is_base_of_v<ReportingMove, T>)
        made->createdFrame = MoveFrameCount();
    return made;
}

// The template's body is visible only in this source file, so each kind needs its instantiation
// here or callers elsewhere will not link.
template std::unique_ptr<FreeMove> MoveCommandPool::Create<FreeMove>();
template std::unique_ptr<WalkMove> MoveCommandPool::Create<WalkMove>();
template std::unique_ptr<TurnMove> MoveCommandPool::Create<TurnMove>();
template std::unique_ptr<JumpMove> MoveCommandPool::Create<JumpMove>();
template std::unique_ptr<TimedMove> MoveCommandPool::Create<TimedMove>();
template std::unique_ptr<JoystickMove> MoveCommandPool::Create<JoystickMove>();
template std::unique_ptr<OrbitMove> MoveCommandPool::Create<OrbitMove>();
template std::unique_ptr<DirectMove> MoveCommandPool::Create<DirectMove>();
} // namespace Game
