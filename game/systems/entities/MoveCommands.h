#pragma once
// Movement commands of entities: eight kinds that the entity controller starts, steps
// every frame and stops, the pool they come from, and the movement reports that the
// reporting kinds (walk, joystick, orbit, direct) send to the game server: position,
// direction and speed whenever more than half a second of movement has accumulated,
// and once on stopping.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "game/net/NetSession.h"
#include "platform/tressel/Object.h"

namespace Game
{
class EntityController;

// What the commands need of the engine beyond the entity's own transform. Every entry may
// be null: engine time and frame count then come from the controller's own count of
// frames, nothing blocks a path, there is no joystick and no view camera.
struct MoveWorld
{
    double (*time)() = nullptr;
    int32_t (*frameCount)() = nullptr;
    // A ray from origin along direction over length against the obstacle layer; on a hit
    // the surface normal.
    bool (*obstacle)(const Vector3f& origin, const Vector3f& direction, float length, Vector3f& normal) = nullptr;
    // The on-screen joystick's axes; false when there is none.
    bool (*joystick)(float& x, float& y) = nullptr;
    // The view camera's forward and right; false when there is no view camera.
    bool (*viewAxes)(Vector3f& forward, Vector3f& right) = nullptr;
    // Sends one movement message; null sends through the game session.
    bool (*send)(const QNET::GameMessage& message) = nullptr;
    // The game clock's synchronised server seconds; null asks the frame services' clock,
    // which answers 0 before the first synchronisation.
    int32_t (*serverSeconds)() = nullptr;
};
void SetMoveWorld(const MoveWorld& world);
const MoveWorld& GetMoveWorld();
double MoveTime();
int32_t MoveFrameCount();
// Advanced once per frame by the controllers when no engine clock is installed.
void AdvanceMoveClock(float deltaTime);

// The movement reports' accumulated time, in seconds.
struct MoveSyncClock
{
    static float offset;
    static void ResetOffset() { offset = 0.0f; }
};

// Message types 1 and 116 share one layout: x, y, z (float), time (int32), flags (uint16:
// 64 stopped, 128 moving, 0x0800 announces direction2), direction (16-bit angle), elapsed
// (milliseconds), speed (8.8 fixed point), mode (byte), direction2 only under 0x0800.
struct MoveReportFields
{
    float x = 0, y = 0, z = 0;
    int32_t time = 0;
    uint16_t flags = 0;
    uint16_t direction = 0;
    uint16_t elapsed = 0;
    uint16_t speed = 0;
    uint8_t mode = 0;
    uint16_t direction2 = 0;
};

class MoveReport : public QNET::GameMessage
{
public:
    static constexpr int32_t kType = 1;
    explicit MoveReport(const MoveReportFields& fields, int32_t type = kType) : GameMessage(type), fields(fields) {}
    void Write(std::vector<uint8_t>& out) const override;
    MoveReportFields fields;
};

class MoveReportAlt : public MoveReport
{
public:
    static constexpr int32_t kType = 116;
    explicit MoveReportAlt(const MoveReportFields& fields) : MoveReport(fields, kType) {}
};

// Sends one report of the current movement and settles the offset: stop reports set it to
// 0, others subtract the milliseconds reported.
void SendMoveReport(bool alternate, const Vector3f& position, const Vector3f& direction, float speed, bool stop);

class MoveCommand
{
public:
    typedef std::function<void(int32_t code)> Callback;
    explicit MoveCommand(int32_t kind) : kind(kind) {}
    virtual ~MoveCommand() = default;

    // Null unbinds. Kinds that move a transform cache the owner's game object.
    virtual void Bind(EntityController* owner);
    // One frame; true when the command has finished.
    virtual bool Update(float deltaTime) = 0;
    // Not quiet: the reporting kinds send a stop report.
    virtual void Stop(bool quiet) { (void)quiet; }

    EntityController* owner = nullptr;
    int32_t kind;
    Callback callback;
    bool running = true;

protected:
    tressel::Object* ownerTransform = nullptr; // the owner's game object; null when gone
    bool Alive() const;
    Vector3f Position() const;
    void SetPosition(const Vector3f& p) const;
    Vector3f Forward() const;
    void SetForward(const Vector3f& f) const;
    // Raises the run time's null-reference error when the owner is gone.
    void RequireOwner() const;
};

// Kind 0: straight to the target, height eased along.
class FreeMove : public MoveCommand
{
public:
    FreeMove() : MoveCommand(0) {}
    void Initialise(Callback cb, const Vector3f& target, float speed);
    bool Update(float deltaTime) override;
    Vector3f target{0, 0, 0};
    float speed = 0;
    Vector3f direction{0, 0, 0};
    float remaining = 0;
    float verticalRate = 0;
};

// The reporting kinds' shared state.
class ReportingMove : public MoveCommand
{
public:
    using MoveCommand::MoveCommand;
    void Stop(bool quiet) override;
    bool forceReport = false;
    bool alternate = false;
    int32_t createdFrame = 0;
    float speed = 0;

protected:
    virtual Vector3f ReportDirection() const = 0;
    // Called by every report just before it is sent.
    virtual void BeforeReport() const {}
    void Report(bool stop) const;
    // After moving: report when more than half a second has gathered or one is forced.
    void PerFrameReport();
    // The frame of creation does nothing; later frames add their delta to the offset.
    bool SkipCreationFrame(float deltaTime) const;
};

// Kind 1: walks on the ground towards the target, sliding along obstacles.
class WalkMove : public ReportingMove
{
public:
    WalkMove() : ReportingMove(1) {}
    void Initialise(Callback cb, bool alternate, const Vector3f& target, float speed);
    void Redirect();
    bool Update(float deltaTime) override;
    Vector3f target{0, 0, 0};
    Vector3f direction{0, 0, 0};
    float remaining = 0;
    Vector3f slide{0, 0, 0};

protected:
    Vector3f ReportDirection() const override { return direction; }
};

// Kind 2: turns the forward towards a direction at a rate in degrees per second.
class TurnMove : public MoveCommand
{
public:
    TurnMove() : MoveCommand(2) {}
    void Initialise(Callback cb, float x, float y, float z, float rate);
    bool Update(float deltaTime) override;
    Vector3f from{0, 0, 0}, to{0, 0, 0};
    float duration = 0, elapsed = 0;
};

// Kind 3: a jump on a parabola to a landing point on the ground.
class JumpMove : public MoveCommand
{
public:
    JumpMove() : MoveCommand(3) {}
    void Initialise(Callback cb, const Vector3f& target, float height, float duration, float riseFraction);
    bool Update(float deltaTime) override;
    float apexHeight = 0, riseDeceleration = 0, fallAcceleration = 0;
    Vector3f landingPoint{0, 0, 0}, horizontalVelocity{0, 0, 0};
    float initialVerticalSpeed = 0, startHeight = 0, landingHeight = 0, elapsed = 0;
    int32_t phase = 0;
};

// Kind 4: reaches the target on the ground at a given engine time.
class TimedMove : public MoveCommand
{
public:
    TimedMove() : MoveCommand(4) {}
    void Initialise(Callback cb, const Vector3f& target, float duration);
    void Retarget(const Vector3f& point);
    bool Update(float deltaTime) override;
    Vector3f target{0, 0, 0}, velocity{0, 0, 0};
    double endTime = 0;
};

// Kind 5: follows the on-screen joystick relative to the view camera; never finishes.
class JoystickMove : public ReportingMove
{
public:
    JoystickMove() : ReportingMove(5) {}
    void Initialise(Callback cb, bool alternate, float speed);
    bool Update(float deltaTime) override;
    Vector3f startPosition{0, 0, 0};

protected:
    Vector3f ReportDirection() const override;
    // Off the walk map (not in the alternate mode) a report is preceded by a warning.
    void BeforeReport() const override;
};

// Kind 6: circles a centre on the ground until it reaches the target's angle.
class OrbitMove : public ReportingMove
{
public:
    OrbitMove() : ReportingMove(6) {}
    void Initialise(Callback cb, const Vector3f& target, const Vector3f& centre, float speed);
    void SetSpeed(float value);
    bool Update(float deltaTime) override;
    Vector3f target{0, 0, 0}, centre{0, 0, 0};
    float angularSpeed = 0, timeLeft = 0;

protected:
    Vector3f ReportDirection() const override { return Forward(); }
};

// Kind 7: straight to the target on the ground; restarts when moved by something else.
class DirectMove : public ReportingMove
{
public:
    DirectMove() : ReportingMove(7) {}
    void Initialise(Callback cb, const Vector3f& target, float speed);
    bool Update(float deltaTime) override;
    Vector3f target{0, 0, 0}, direction{0, 0, 0};
    float remaining = 0;
    Vector3f lastPosition{0, 0, 0};

protected:
    Vector3f ReportDirection() const override { return direction; }
};

// Idle commands by kind, up to Limits[kind] of each.
class MoveCommandPool
{
public:
    static constexpr int32_t Limits[8] = {100, 2, 2, 0, 0, 0, 0, 0};
    static MoveCommandPool& Instance();
    std::unique_ptr<MoveCommand> Take(int32_t kind);
    void Return(std::unique_ptr<MoveCommand> command);
    void ClearAll();
    size_t IdleCount(int32_t kind) const { return m_Idle[kind].size(); }

    // A command of the kind, from the pool or new (kinds 6 and 7 always new).
    template <class T>
    static std::unique_ptr<T> Create();

private:
    std::list<std::unique_ptr<MoveCommand>> m_Idle[8];
};

// The ground height under a point, cast from 50 above it.
float GroundHeight(const Vector3f& p);
} // namespace Game
