/*
 * Runs motions, timers and Lua table bindings for game objects, reaching the scene through a
 * replaceable table of functions. The Start methods put a motion into the slot of its kind,
 * TickAll advances running motions, and Finish empties the slot and reports a status: 0 for
 * stopped or replaced, 1 for completed, 2 for a removed agent. Different kinds can run side by
 * side. Agents and behaviours sit in two global containers whose handles keep their objects in
 * memory until removal. Callbacks run in the middle of these operations and may call back in,
 * which dictates the order of several steps.
 */
#include "game/systems/entities/ObjectAgent.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<GameObjectStandIn> s_GameObjectStandIn(
    "Game.dll", "Game", "GameObjectStandIn",
    [](tressel::ClassBuilder<GameObjectStandIn>& c)
    {
        c.Field("name", &GameObjectStandIn::name);
        c.Field("x", &GameObjectStandIn::x);
        c.Field("y", &GameObjectStandIn::y);
        c.Field("z", &GameObjectStandIn::z);
        c.Field("destroyed", &GameObjectStandIn::destroyed);
        c.Field("forwardX", &GameObjectStandIn::forwardX);
        c.Field("forwardY", &GameObjectStandIn::forwardY);
        c.Field("forwardZ", &GameObjectStandIn::forwardZ);
    });

GameObjectStandIn* AsStandIn(tressel::Object* object)
{
    return object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<GameObjectStandIn>())
               ? static_cast<GameObjectStandIn*>(object)
               : nullptr;
}

SceneObjects::Access MakeStandInAccess()
{
    SceneObjects::Access a{};
    a.toGameObject = [](tressel::Object* o) -> tressel::Object* { return AsStandIn(o); };
    a.isAlive = [](tressel::Object* o)
    {
        GameObjectStandIn* s = AsStandIn(o);
        return s != nullptr && !s->destroyed;
    };
    a.getPosition = [](tressel::Object* o)
    {
        GameObjectStandIn* s = AsStandIn(o);
        return s ? Vector3f(s->x, s->y, s->z) : Vector3f(0, 0, 0);
    };
    a.setPosition = [](tressel::Object* o, const Vector3f& p)
    {
        if (GameObjectStandIn* s = AsStandIn(o))
        {
            s->x = p.x;
            s->y = p.y;
            s->z = p.z;
        }
    };
    a.getForward = [](tressel::Object* o)
    {
        GameObjectStandIn* s = AsStandIn(o);
        return s ? Vector3f(s->forwardX, s->forwardY, s->forwardZ) : Vector3f(0, 0, 1);
    };
    a.setForward = [](tressel::Object* o, const Vector3f& f)
    {
        // Stores a unit vector: (0, 0, 2) becomes (0, 0, 1). A vector of almost no length has no
        // usable direction, so the earlier forward is kept.
        const float length = Magnitude(f);
        if (GameObjectStandIn* s = AsStandIn(o); s && length > 1e-5f)
        {
            s->forwardX = f.x / length;
            s->forwardY = f.y / length;
            s->forwardZ = f.z / length;
        }
    };
    a.getName = [](tressel::Object* o)
    {
        GameObjectStandIn* s = AsStandIn(o);
        return s && s->name ? tressel::StringToUtf8(s->name) : std::string();
    };
    a.newGameObject = [](const std::string& name) -> tressel::Object* { return GameObjectStandIn::New(name); };
    return a;
}

// The table exactly as passed to Install, null entries included; CurrentAccess holds the merged
// one that is actually called.
SceneObjects::Access& InstalledAccess()
{
    static SceneObjects::Access access{};
    return access;
}

SceneObjects::Access& CurrentAccess()
{
    static SceneObjects::Access access = MakeStandInAccess();
    return access;
}

// Components by game object. Each entry holds its object through a strong handle, as
// the engine's object would keep its component alive.
std::map<tressel::Object*, std::unique_ptr<ObjectAgent>>& Agents()
{
    // Never deleted, so agents still present at process exit run no destructor and free no handle
    // then.
    static auto* agents = new std::map<tressel::Object*, std::unique_ptr<ObjectAgent>>();
    return *agents;
}

// Destroying an entry does not free its handle; whoever drops one has to, as RemoveAll does. While
// held, the handle keeps the object allocated, so the address compared in Of cannot come to mean
// another object.
struct BehaviourEntry
{
    uintptr_t handle;
    tressel::Object* gameObject;
    std::unique_ptr<LuaTableBehaviour> behaviour;
};
std::vector<BehaviourEntry>& Behaviours()
{
    static auto* behaviours = new std::vector<BehaviourEntry>();
    return *behaviours;
}

// Sum of the deltas passed to TickAll. It keeps growing while a time source is installed, although
// Now then answers from the source.
double g_AgentTime = 0.0;
double (*g_TimeSource)() = nullptr;

// Moves position towards target by at most step and returns the distance left. With 5 to go and a
// step of 2 it covers 2/5 of the delta and returns 3; with 1 to go it lands exactly on the target
// and returns 0. The 1e-6 test also avoids dividing by a zero distance.
float Approach(Vector3f& position, const Vector3f& target, float step)
{
    Vector3f delta = target - position;
    float distance = Magnitude(delta);
    if (distance <= step || distance <= 1e-6f)
    {
        position = target;
        return 0.0f;
    }
    position = position + delta * (step / distance);
    return distance - step;
}
} // namespace

const SceneObjects::Access& SceneObjects::Installed() { return InstalledAccess(); }

void SceneObjects::Install(const Access& access)
{
    InstalledAccess() = access;
    Access& current = CurrentAccess();
    Access standIn = MakeStandInAccess();
    current.toGameObject = access.toGameObject ? access.toGameObject : standIn.toGameObject;
    current.isAlive = access.isAlive ? access.isAlive : standIn.isAlive;
    current.getPosition = access.getPosition ? access.getPosition : standIn.getPosition;
    current.setPosition = access.setPosition ? access.setPosition : standIn.setPosition;
    current.getName = access.getName ? access.getName : standIn.getName;
    current.getForward = access.getForward ? access.getForward : standIn.getForward;
    current.setForward = access.setForward ? access.setForward : standIn.setForward;
    current.newGameObject = access.newGameObject ? access.newGameObject : standIn.newGameObject;
}

const SceneObjects::Access& SceneObjects::Get() { return CurrentAccess(); }

GameObjectStandIn* GameObjectStandIn::New(const std::string& name)
{
    auto* object = static_cast<GameObjectStandIn*>(tressel::NewObject(tressel::ClassOf<GameObjectStandIn>()));
    object->name = tressel::NewString(name.c_str());
    object->forwardZ = 1.0f;
    return object;
}

void GameObjectStandIn::Destroy()
{
    // Set before Remove, so the callbacks that Remove triggers already see the object as not
    // alive.
    destroyed = true;
    ObjectAgent::Remove(this);
}

// ---- ObjectAgent ----

ObjectAgent::ObjectAgent(tressel::Object* gameObject) : m_Handle(tressel::NewGCHandle(gameObject)) {}

ObjectAgent::~ObjectAgent() { tressel::FreeGCHandle(m_Handle); }

tressel::Object* ObjectAgent::GameObject() const { return tressel::GCHandleTarget(m_Handle); }

ObjectAgent* ObjectAgent::Get(tressel::Object* gameObject)
{
    auto it = Agents().find(gameObject);
    return it != Agents().end() ? it->second.get() : nullptr;
}

ObjectAgent* ObjectAgent::Add(tressel::Object* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    // Indexing creates an empty slot for a new object; an existing agent is returned with its
    // motions untouched.
    std::unique_ptr<ObjectAgent>& slot = Agents()[gameObject];
    if (!slot)
        slot = std::make_unique<ObjectAgent>(gameObject);
    return slot.get();
}

void ObjectAgent::Remove(tressel::Object* gameObject)
{
    auto it = Agents().find(gameObject);
    if (it == Agents().end())
        return;
    // Taken out of the map before the callbacks run: during them Get no longer finds this agent,
    // and an Add for the same object creates a fresh one. The local pointer keeps the old agent
    // alive until its motions have been finished.
    std::unique_ptr<ObjectAgent> agent = std::move(it->second);
    Agents().erase(it);
    for (int32_t kind = 0; kind < kMotionKindCount; ++kind)
        agent->Finish(kind, 2);
}

void ObjectAgent::RemoveAll()
{
    // Restarts from the first entry each time, because callbacks inside Remove may add or remove
    // agents and invalidate an iterator.
    while (!Agents().empty())
        Remove(Agents().begin()->first);
}

int32_t ObjectAgent::Count() { return static_cast<int32_t>(Agents().size()); }

double ObjectAgent::Now() { return g_TimeSource ? g_TimeSource() : g_AgentTime; }
bool ObjectAgent::HasTimeSource() { return g_TimeSource != nullptr; }

void ObjectAgent::SetTimeSource(double (*source)()) { g_TimeSource = source; }

void ObjectAgent::TickAll(float deltaTime)
{
    g_AgentTime += deltaTime;
    // Callbacks can change the map during the pass, so the keys are copied and each agent is
    // looked up again before use. An agent added for a further object waits for the next call.
    std::vector<tressel::Object*> objects;
    for (auto& [object, agent] : Agents())
        objects.push_back(object);
    for (tressel::Object* object : objects)
    {
        ObjectAgent* agent = Get(object);
        if (agent == nullptr)
            continue;
        // The agent's handle keeps the object's memory but not its life in the scene, so a
        // destroyed object is noticed here and its motions end with status 2.
        if (!SceneObjects::Get().isAlive(object))
        {
            Remove(object);
            continue;
        }
        agent->Tick(deltaTime);
        // A callback may have removed the agent; the timer set ticks in game time.
        if ((agent = Get(object)) != nullptr && agent->m_Timers)
            agent->m_Timers->Tick(Now());
    }
}

void ObjectAgent::Begin(int32_t kind, Motion motion)
{
    // Ends a running motion of the same kind first, so its callback hears status 0 instead of
    // being overwritten unheard.
    Finish(kind, 0);
    motion.running = true;
    m_Motions[kind] = std::move(motion);
}

void ObjectAgent::Finish(int32_t kind, int32_t status)
{
    Motion& motion = m_Motions[kind];
    if (!motion.running)
        return;
    // The callback is moved out and the slot reset before the call, so a callback may start a new
    // motion of the same kind without this method wiping it afterwards. An idle slot returns
    // above, so a motion reports its end only once.
    StatusCallback callback = std::move(motion.callback);
    motion = Motion();
    if (callback)
        callback(status);
}

bool ObjectAgent::IsRunning(int32_t kind) const
{
    return kind >= 0 && kind < kMotionKindCount && m_Motions[kind].running;
}

// Nothing moves until the next tick; speed is in units per second, since Tick multiplies it by the
// frame's delta.
void ObjectAgent::StartMove(MotionKind kind, const Vector3f& target, float speed, bool option,
                            StatusCallback callback)
{
    Motion motion;
    motion.target = target;
    motion.speed = speed;
    motion.option = option;
    motion.callback = std::move(callback);
    Begin(static_cast<int32_t>(kind), std::move(motion));
}

void ObjectAgent::StartTimedMove(const Vector3f& target, float duration, StatusCallback callback)
{
    // A rejected call does not invoke its callback, and a timed move already running carries on.
    if (duration <= 0.0f)
    {
        LuaLog::Warning("ObjectAgent: a timed move needs a positive duration");
        return;
    }
    Motion motion;
    motion.target = target;
    motion.start = SceneObjects::Get().getPosition(GameObject());
    motion.duration = duration;
    motion.remaining = duration;
    motion.callback = std::move(callback);
    Begin(static_cast<int32_t>(MotionKind::Timed), std::move(motion));
}

// Keeps the original arrival time: 0.5 s into a 2 s move, the new leg starts at the current
// position and lasts the remaining 1.5 s. The callback stays in place and no status is reported.
// Returns 1 when no timed move is running, otherwise 0.
int32_t ObjectAgent::RetargetTimedMove(const Vector3f& target)
{
    Motion& motion = m_Motions[static_cast<int32_t>(MotionKind::Timed)];
    if (!motion.running)
        return 1;
    motion.start = SceneObjects::Get().getPosition(GameObject());
    motion.target = target;
    motion.duration = motion.remaining;
    motion.elapsed = 0.0f;
    return 0;
}

void ObjectAgent::StartTurn(float amount, bool option, StatusCallback callback)
{
    Motion motion;
    motion.angle = amount;
    motion.option = option;
    motion.callback = std::move(callback);
    Begin(static_cast<int32_t>(MotionKind::Turn), std::move(motion));
}

// The object jumps to start at once, and its distance from centre there sets the radius. The
// position is set before Begin, so the callback of a replaced orbit already sees the object at the
// new start.
void ObjectAgent::StartOrbit(const Vector3f& centre, const Vector3f& start, float speed, StatusCallback callback)
{
    Motion motion;
    motion.centre = centre;
    motion.start = start;
    motion.speed = speed;
    motion.callback = std::move(callback);
    SceneObjects::Get().setPosition(GameObject(), start);
    Begin(static_cast<int32_t>(MotionKind::Orbit), std::move(motion));
}

// Changes the running orbit in place, without a restart or a callback; a negative speed reverses
// the direction.
void ObjectAgent::SetOrbitSpeed(float speed)
{
    Motion& motion = m_Motions[static_cast<int32_t>(MotionKind::Orbit)];
    if (motion.running)
        motion.speed = speed;
}

void ObjectAgent::Stop(int32_t kind)
{
    if (kind >= 0 && kind < kMotionKindCount)
        Finish(kind, 0);
}

void ObjectAgent::Tick(float deltaTime)
{
    const SceneObjects::Access& access = SceneObjects::Get();
    tressel::Object* object = GameObject();
    // Kinds advance in index order on the same object, so a later kind's position write builds on
    // or replaces an earlier one. A motion started by a callback still ticks in this pass if its
    // kind comes later, otherwise in the next.
    for (int32_t kind = 0; kind < kMotionKindCount; ++kind)
    {
        Motion& motion = m_Motions[kind];
        if (!motion.running)
            continue;
        bool done = false;
        switch (static_cast<MotionKind>(kind))
        {
        case MotionKind::Move:
        case MotionKind::MoveWithOption:
        case MotionKind::GroundMove:
        case MotionKind::MoveFlat:
        {
            Vector3f position = access.getPosition(object);
            // Comparing with exactly 0 works because Approach returns that value only when it has
            // snapped to the target.
            done = Approach(position, motion.target, motion.speed * deltaTime) == 0.0f;
            access.setPosition(object, position);
            break;
        }
        case MotionKind::Timed:
        {
            motion.elapsed += deltaTime;
            motion.remaining = std::max(0.0f, motion.remaining - deltaTime);
            // The position is interpolated from the start point, not from where the object stands.
            // Moving from x 0 to 10 in 2 s, it is at 2.5 after 0.5 s, and min keeps a long frame
            // from overshooting.
            float t = motion.duration > 0.0f ? std::min(1.0f, motion.elapsed / motion.duration) : 1.0f;
            access.setPosition(object, motion.start + (motion.target - motion.start) * t);
            done = motion.remaining <= 0.0f;
            break;
        }
        case MotionKind::Turn:
        {
            // Turns at 360 degrees per second, with angle holding what is left. For -90 and frames
            // of 0.1 s the steps are 36, 36 and 18, and yaw ends 90 lower. A turn of zero
            // completes on its first tick.
            float step = std::min(std::fabs(motion.angle), 360.0f * deltaTime);
            float sign = motion.angle < 0.0f ? -1.0f : 1.0f;
            m_Yaw += sign * step;
            motion.angle -= sign * step;
            done = std::fabs(motion.angle) <= 1e-4f;
            break;
        }
        case MotionKind::Orbit:
        {
            // Rotates the current offset about the vertical axis and keeps its height. At speed 90
            // for one second an offset of (1, 0, 0) becomes (0, 0, 1). done stays false, so an
            // orbit runs until it is stopped, replaced or its agent is removed.
            Vector3f offset = access.getPosition(object) - motion.centre;
            float radians = motion.speed * deltaTime * 3.14159265f / 180.0f;
            float c = std::cos(radians), s = std::sin(radians);
            Vector3f turned(offset.x * c - offset.z * s, offset.y, offset.x * s + offset.z * c);
            access.setPosition(object, motion.centre + turned);
            break;
        }
        }
        if (done)
            Finish(kind, 1);
    }
}

// Created on first use; TickAll skips agents that never asked for timers.
TimerSet& ObjectAgent::Timers()
{
    if (!m_Timers)
    {
        m_Timers = std::make_unique<TimerSet>();
        m_Timers->SetOwner(GameObject());
    }
    return *m_Timers;
}

void ObjectAgent::AddWatchRegion(const Region& region)
{
    if (!m_Regions)
        m_Regions = std::make_unique<std::vector<Region>>();
    m_Regions->push_back(region);
}

// ---- LuaTableBehaviour ----

LuaTableBehaviour* LuaTableBehaviour::Add(tressel::Object* gameObject)
{
    // Each call adds another behaviour, even for the same object, which is why Of returns a list.
    // The returned pointer survives growth of the vector because the behaviour itself is allocated
    // separately.
    BehaviourEntry entry{tressel::NewGCHandle(gameObject), gameObject, std::make_unique<LuaTableBehaviour>()};
    Behaviours().push_back(std::move(entry));
    return Behaviours().back().behaviour.get();
}

std::vector<LuaTableBehaviour*> LuaTableBehaviour::Of(tressel::Object* gameObject)
{
    std::vector<LuaTableBehaviour*> found;
    for (BehaviourEntry& entry : Behaviours())
        if (entry.gameObject == gameObject)
            found.push_back(entry.behaviour.get());
    return found;
}

void LuaTableBehaviour::RemoveAll()
{
    for (BehaviourEntry& entry : Behaviours())
        tressel::FreeGCHandle(entry.handle);
    Behaviours().clear();
}

// Takes over the registry reference: it is released by a later Bind or by the destructor, so the
// caller must not release it too.
void LuaTableBehaviour::Bind(int32_t tableRef, bool firstFlag, bool secondFlag)
{
    if (m_Ref != LuaRefs::NoRef)
    {
        LuaVm* vm = LuaVmHolder::Get();
        // A reference means something only inside a live Lua state, so without one there is
        // nothing to release.
        if (vm != nullptr && vm->L != nullptr)
            luaL_unref(vm->L, LUA_REGISTRYINDEX, m_Ref);
        LuaLog::Error("LuaTableBehaviour: bound a second time; the earlier table is released");
    }
    m_Ref = tableRef;
    m_First = firstFlag;
    m_Second = secondFlag;
}

LuaTableBehaviour::~LuaTableBehaviour()
{
    LuaVm* vm = LuaVmHolder::Get();
    // Lua's markers for no reference and for nil are negative and occupy no registry slot, so only
    // values from 0 up are released.
    if (m_Ref >= 0 && vm != nullptr && vm->L != nullptr)
        luaL_unref(vm->L, LUA_REGISTRYINDEX, m_Ref);
}
} // namespace Game
