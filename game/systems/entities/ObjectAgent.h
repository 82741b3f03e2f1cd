#pragma once
// ObjectAgent: the per-object component that runs an object's motions (one per kind),
// its Lua timer set and its ground-region watch list. LuaTableBehaviour: the component
// that binds a Lua table to an object. SceneObjects: what these components need of a
// game object (making one, position, name, liveness); a stand-in game object answers
// where the managed engine interface has installed no access of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "game/systems/entities/TimerSet.h"
#include "platform/tressel/Object.h"

namespace Game
{
namespace SceneObjects
{
struct Access
{
    // The game object behind a managed object (itself for a game object); null for none.
    tressel::Object* (*toGameObject)(tressel::Object* object);
    bool (*isAlive)(tressel::Object* gameObject);
    Vector3f (*getPosition)(tressel::Object* gameObject);
    void (*setPosition)(tressel::Object* gameObject, const Vector3f& position);
    std::string (*getName)(tressel::Object* gameObject);
    // The transform's forward direction (unit length); set turns the object to face it.
    Vector3f (*getForward)(tressel::Object* gameObject);
    void (*setForward)(tressel::Object* gameObject, const Vector3f& forward);
    // A new game object of that name.
    tressel::Object* (*newGameObject)(const std::string& name);
};
// Null entries keep those of the stand-in.
void Install(const Access& access);
// The entries Install was given (null ones: the stand-in answers).
const Access& Installed();
const Access& Get();
} // namespace SceneObjects

// A game object with a name and a position: what the access makes and reads when no engine
// access is installed (the suites that run without an engine).
struct GameObjectStandIn : tressel::Object
{
    tressel::String* name;
    float x, y, z;
    bool destroyed;
    float forwardX, forwardY, forwardZ;

    static GameObjectStandIn* New(const std::string& name);
    // Its components go away: the agent's motions end with status 2.
    void Destroy();
};

// Motion kinds: the one place where a member's motion maps to the agent's kind.
enum class MotionKind : int32_t
{
    Move = 0,
    MoveWithOption = 1,
    GroundMove = 2,
    MoveFlat = 3,
    Timed = 4,
    Turn = 5,
    Orbit = 6,
};
inline constexpr int32_t kMotionKindCount = 7;

class ObjectAgent
{
public:
    // Status 1: completed; 0: stopped or replaced; 2: the component went away.
    typedef std::function<void(int32_t status)> StatusCallback;

    // GetComponent: null when the object has no agent.
    static ObjectAgent* Get(tressel::Object* gameObject);
    // AddComponent (the one agent of the object when it has one already).
    static ObjectAgent* Add(tressel::Object* gameObject);
    // The component goes away: running motions report 2, timers are dropped.
    static void Remove(tressel::Object* gameObject);
    static void TickAll(float deltaTime);
    static void RemoveAll();
    static int32_t Count();
    // The game time the object timer sets run on: the sum of the ticks' delta times
    // unless a source is installed (the engine's Time.time).
    static double Now();
    static void SetTimeSource(double (*source)());
    static bool HasTimeSource();

    // Straight-line moves at a speed in units per second (kinds 0 to 3).
    void StartMove(MotionKind kind, const Vector3f& target, float speed, bool option, StatusCallback callback);
    // Reaches the target in the duration; a duration of 0 or less only logs a warning.
    void StartTimedMove(const Vector3f& target, float duration, StatusCallback callback);
    // 0 when the running timed move took the new target, 1 when none runs.
    int32_t RetargetTimedMove(const Vector3f& target);
    // Turns by the amount in degrees at 360 degrees per second.
    void StartTurn(float amount, bool option, StatusCallback callback);
    // Circles the first position, starting from the second, at speed degrees per second.
    void StartOrbit(const Vector3f& centre, const Vector3f& start, float speed, StatusCallback callback);
    void SetOrbitSpeed(float speed);
    void Stop(int32_t kind);
    bool IsRunning(int32_t kind) const;
    float Yaw() const { return m_Yaw; }

    // The object's timer set, created on first use.
    TimerSet& Timers();
    TimerSet* TimersIfAny() { return m_Timers.get(); }

    struct Region
    {
        int32_t id;
        float x, y, width, height;
    };
    void AddWatchRegion(const Region& region);
    void ClearWatchRegions() { m_Regions.reset(); }
    const std::vector<Region>* WatchRegions() const { return m_Regions.get(); }

    tressel::Object* GameObject() const;

    explicit ObjectAgent(tressel::Object* gameObject);
    ~ObjectAgent();
    ObjectAgent(const ObjectAgent&) = delete;
    ObjectAgent& operator=(const ObjectAgent&) = delete;

private:
    struct Motion
    {
        bool running = false;
        bool option = false;
        Vector3f start{0, 0, 0};
        Vector3f target{0, 0, 0};
        Vector3f centre{0, 0, 0};
        float speed = 0;
        float duration = 0;
        float elapsed = 0;
        float remaining = 0;
        float angle = 0;
        StatusCallback callback;
    };
    void Begin(int32_t kind, Motion motion);
    void Finish(int32_t kind, int32_t status);
    void Tick(float deltaTime);

    uintptr_t m_Handle;
    Motion m_Motions[kMotionKindCount];
    std::unique_ptr<TimerSet> m_Timers;
    std::unique_ptr<std::vector<Region>> m_Regions;
    float m_Yaw = 0;
};

// Binds a Lua table (a registry reference) with two flags to a game object.
class LuaTableBehaviour
{
public:
    // AddComponent: a new behaviour on the object.
    static LuaTableBehaviour* Add(tressel::Object* gameObject);
    static std::vector<LuaTableBehaviour*> Of(tressel::Object* gameObject);
    static void RemoveAll();

    // A second bind releases the old reference and logs an error.
    void Bind(int32_t tableRef, bool firstFlag, bool secondFlag);
    int32_t TableRef() const { return m_Ref; }
    bool FirstFlag() const { return m_First; }
    bool SecondFlag() const { return m_Second; }

    ~LuaTableBehaviour();

private:
    int32_t m_Ref = -2;
    bool m_First = false;
    bool m_Second = false;
};
} // namespace Game
