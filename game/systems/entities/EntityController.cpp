/*
 * Drives game objects frame by frame on behalf of Lua: each controller ties an object to a Lua
 * table and runs its timers, area checks and movement commands. UpdateAll sets the shared clock,
 * updates a snapshot of the controllers and only then carries out the destructions asked for
 * meanwhile. A controller has at most one command of each kind; commands come from a pool and tell
 * their callback how they ended: 0 for stopped or replaced, 1 for finished, 2 for stopped together
 * with all others. A luaRef of -2 means that no table is bound.
 */
#include "game/systems/entities/EntityController.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/lua/LuaApi.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaVm.h"
#include "game/systems/entities/NameplateFollower.h"
#include "game/systems/entities/ObjectAgent.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
bool EntityController::NameplatesEnabled = true;
Vector3f EntityController::PlayerPosition{0, 0, 0};
bool EntityController::ShuttingDown = false;

namespace
{
// Controllers in the order they were added; each keeps its object alive with a handle.
std::vector<std::unique_ptr<EntityController>>& Controllers()
{
    // Allocated and not deleted, so no static destructor runs over controllers and their handles
    // when the process exits.
    static auto* list = new std::vector<std::unique_ptr<EntityController>>();
    return *list;
}
// While this is set, Destroy puts the object in g_DestroyQueue instead of removing its
// controllers.
bool g_Updating = false;
std::vector<tressel::Object*> g_DestroyQueue;
// The game time last given to UpdateAll. Timers added or reset between frames count from it; it is
// 0 before the first frame.
double g_EntityGameTime = 0.0;
tressel::Object* (*g_ParentOf)(tressel::Object*) = nullptr;
void (*g_NameplateShow)(tressel::Object*, const NameplateText&) = nullptr;

// Null when there is no Lua machine, so callers test it before they touch the stack or the
// registry.
lua_State* LuaState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}

// Logs what a guarded step threw; the frame and the other entities go on.
template <class Step>
void Guarded(const char* what, Step step)
{
    // Takes managed and standard exceptions; any other type passes through to the caller.
    try
    {
        step();
    }
    catch (const tressel::ManagedException& e)
    {
        LuaLog::Error(std::string(what) + ": " + ManagedMessage(e));
    }
    catch (const std::exception& e)
    {
        LuaLog::Error(std::string(what) + ": " + e.what());
    }
}

// A callback run under its own guard, so that a failing callback does not end the step.
void RunCallback(const MoveCommand::Callback& callback, int32_t code)
{
    if (callback)
        Guarded("a movement callback failed", [&] { callback(code); });
}
} // namespace

// ---- areas ----

void AreaTriggerSet::Add(int32_t id, float xMin, float zMin, float xMax, float zMax)
{
    // Stored as a corner and a size, with the z values in y and height. Bounds 10, 20, 15, 30
    // become corner 10, 20 with width 5 and height 10.
    m_Areas.push_back({id, xMin, zMin, xMax - xMin, zMax - zMin});
}

// Answers true only when the area differs from the one found last time, which includes leaving
// into none. Where areas overlap, the first added wins. The lower edges belong to an area and the
// upper ones do not: from 10 to 15, x = 10 is inside and x = 15 is outside.
bool AreaTriggerSet::Check(float x, float z)
{
    int32_t found = -1;
    for (size_t i = 0; i < m_Areas.size(); ++i)
    {
        const Area& a = m_Areas[i];
        if (x >= a.x && x < a.x + a.width && z >= a.y && z < a.y + a.height)
        {
            found = static_cast<int32_t>(i);
            break;
        }
    }
    // Compares positions in the list, not ids, so passing between two areas with the same id still
    // counts as a change.
    if (found == currentIndex)
        return false;
    currentIndex = found;
    return true;
}

int32_t AreaTriggerSet::get_CurrentId() const { return currentIndex < 0 ? -1 : m_Areas[size_t(currentIndex)].id; }

// ---- the component ----

EntityController::EntityController(tressel::Object* gameObject)
    : m_GameObject(gameObject), m_Handle(tressel::NewGCHandle(gameObject))
{
}

EntityController::~EntityController() { tressel::FreeGCHandle(m_Handle); }

// Adds a controller without looking for an existing one, so an object can have several: Get finds
// the first, Of finds them all. The pointer returned survives growth of the list, because the list
// holds pointers, not controllers.
EntityController* EntityController::Init(tressel::Object* gameObject, int32_t ref, bool isPlayer, bool passive)
{
    Controllers().push_back(std::make_unique<EntityController>(gameObject));
    EntityController* controller = Controllers().back().get();
    controller->InitRef(ref, isPlayer, passive);
    return controller;
}

void EntityController::InitRef(int32_t ref, bool player, bool isPassive)
{
    if (luaRef != -2)
    {
        if (lua_State* L = LuaState())
            luaL_unref(L, LUA_REGISTRYINDEX, luaRef);
        LuaLog::Error("EntityController.Init: the controller was bound to a Lua table already; it is rebound");
    }
    luaRef = ref;
    isPlayer = player;
    passive = isPassive;
}

EntityController* EntityController::Get(tressel::Object* gameObject)
{
    for (const auto& c : Controllers())
        if (c->m_GameObject == gameObject)
            return c.get();
    return nullptr;
}

std::vector<EntityController*> EntityController::Of(tressel::Object* gameObject)
{
    std::vector<EntityController*> found;
    for (const auto& c : Controllers())
        if (c->m_GameObject == gameObject)
            found.push_back(c.get());
    return found;
}

EntityController* EntityController::GetInParent(tressel::Object* gameObject)
{
    // Starts at the object itself and climbs until a controller turns up. With no parent function
    // set, just the object itself is looked at.
    for (tressel::Object* o = gameObject; o != nullptr; o = g_ParentOf ? g_ParentOf(o) : nullptr)
        if (EntityController* c = Get(o))
            return c;
    return nullptr;
}

void EntityController::SetParentOf(tressel::Object* (*parentOf)(tressel::Object*)) { g_ParentOf = parentOf; }
bool EntityController::HasParentOf() { return g_ParentOf != nullptr; }
void EntityController::SetNameplateShow(void (*show)(tressel::Object*, const NameplateText&)) { g_NameplateShow = show; }

int32_t EntityController::Count() { return static_cast<int32_t>(Controllers().size()); }

void EntityController::Destroy(tressel::Object* gameObject)
{
    // UpdateAll walks raw pointers, so a controller must not be deleted under it, for instance by
    // a callback that destroys its own object.
    if (g_Updating)
    {
        g_DestroyQueue.push_back(gameObject);
        return;
    }
    auto& list = Controllers();
    std::vector<std::unique_ptr<EntityController>> gone;
    for (auto it = list.begin(); it != list.end();)
    {
        if ((*it)->m_GameObject == gameObject)
        {
            // All controllers of the object leave the list before OnDestroy runs, since that can
            // call back into code that changes the list. They are deleted when this function
            // returns.
            gone.push_back(std::move(*it));
            it = list.erase(it);
        }
        else
            ++it;
    }
    for (auto& c : gone)
        c->OnDestroy();
}

void EntityController::RemoveAll()
{
    // Objects are copied first because Destroy changes the list. An object with two controllers
    // appears twice, and its second turn finds nothing.
    std::vector<tressel::Object*> objects;
    for (const auto& c : Controllers())
        objects.push_back(c->m_GameObject);
    for (tressel::Object* o : objects)
        Destroy(o);
    Controllers().clear();
}

void EntityController::UpdateAll(float deltaTime, double gameTime)
{
    // Set ahead of the updates so that a timer added during this frame counts from this frame's
    // time.
    g_EntityGameTime = gameTime;
    AdvanceMoveClock(deltaTime);
    // A callback may add controllers, which could move the list's storage during a direct walk.
    // One added now gets its first update in the next frame.
    std::vector<EntityController*> snapshot;
    for (const auto& c : Controllers())
        snapshot.push_back(c.get());
    g_Updating = true;
    for (EntityController* c : snapshot)
    {
        if (!SceneObjects::Get().isAlive(c->m_GameObject))
        {
            // Queued like any other destruction. The same object may be queued more than once; the
            // later calls find no controller.
            g_DestroyQueue.push_back(c->m_GameObject);
            continue;
        }
        c->Update(deltaTime, gameTime);
    }
    // Must be cleared before the queue is worked off, or Destroy would only queue the objects
    // again.
    g_Updating = false;
    std::vector<tressel::Object*> queue;
    queue.swap(g_DestroyQueue);
    for (tressel::Object* o : queue)
        Destroy(o);
}

// ---- commands ----

void EntityController::AddCommand(std::unique_ptr<MoveCommand> command)
{
    // Puts a command in the place of one of the same kind, or at the end if there is none. The
    // replaced command, if still running, is stopped with true, which the other stops here do not
    // pass, and its callback gets 0.
    command->Bind(this);
    for (auto& node : commands)
    {
        if (node->kind != command->kind)
            continue;
        std::unique_ptr<MoveCommand> old = std::move(node);
        node = std::move(command);
        if (old->running)
        {
            old->Stop(true);
            RunCallback(old->callback, 0);
        }
        MoveCommandPool::Instance().Return(std::move(old));
        return;
    }
    commands.push_back(std::move(command));
}

void EntityController::StartFreeMove(MoveCommand::Callback cb, const Vector3f& target, float speed)
{
    auto made = MoveCommandPool::Create<FreeMove>();
    // The plain pointer is taken first because AddCommand becomes the owner. Initialise follows
    // it, so the command is already bound to this controller. The other Start methods keep the
    // same order.
    FreeMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), target, speed);
}

void EntityController::StartWalk(MoveCommand::Callback cb, const Vector3f& target, float speed, bool alternate)
{
    auto made = MoveCommandPool::Create<WalkMove>();
    WalkMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), alternate, target, speed);
}

void EntityController::StartJoystick(MoveCommand::Callback cb, float speed, bool alternate)
{
    auto made = MoveCommandPool::Create<JoystickMove>();
    JoystickMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), alternate, speed);
}

void EntityController::StartOrbit(MoveCommand::Callback cb, const Vector3f& target, const Vector3f& centre, float speed)
{
    auto made = MoveCommandPool::Create<OrbitMove>();
    OrbitMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), target, centre, speed);
}

void EntityController::StartDirect(MoveCommand::Callback cb, const Vector3f& target, float speed)
{
    auto made = MoveCommandPool::Create<DirectMove>();
    DirectMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), target, speed);
}

void EntityController::StartTurn(MoveCommand::Callback cb, const Vector3f& direction, float rate)
{
    auto made = MoveCommandPool::Create<TurnMove>();
    TurnMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), direction.x, direction.y, direction.z, rate);
}

void EntityController::StartTimed(MoveCommand::Callback cb, const Vector3f& target, float duration)
{
    auto made = MoveCommandPool::Create<TimedMove>();
    TimedMove* c = made.get();
    AddCommand(std::move(made));
    c->Initialise(std::move(cb), target, duration);
}

MoveCommand* EntityController::FindRunningCommand(int32_t kind) const
{
    // A stopped command stays in the list until the next Update clears it out, so the kind alone
    // is not enough.
    for (const auto& c : commands)
        if (c->kind == kind && c->running)
            return c.get();
    return nullptr;
}

void EntityController::AdjustCommand6(float speed)
{
    // The cast of a null pointer gives null, so with no running command of kind 6 nothing happens.
    if (auto* orbit = dynamic_cast<OrbitMove*>(FindRunningCommand(6)))
        orbit->SetSpeed(speed);
}

// Answers 0 when a running timed move took the new point and 1 when there was none.
int32_t EntityController::RetargetCommand4(const Vector3f& point)
{
    auto* timed = dynamic_cast<TimedMove*>(FindRunningCommand(4));
    if (timed == nullptr)
        return 1;
    timed->Retarget(point);
    return 0;
}

void EntityController::StopCommand(int32_t kind)
{
    MoveCommand* c = FindRunningCommand(kind);
    if (c == nullptr)
        return;
    // Cleared before the callback, so that code called from there no longer finds this command
    // running. The command itself stays in the list for Update to return to the pool.
    c->running = false;
    MoveCommand::Callback callback = c->callback;
    c->Stop(false);
    RunCallback(callback, 0);
}

void EntityController::StopAllCommands()
{
    std::list<std::unique_ptr<MoveCommand>> list;
    // Emptying the member first means that a movement started by a callback goes into the new list
    // and is not stopped by this loop.
    list.swap(commands);
    // Without Lua the commands are simply destroyed with the local list: no Stop and no callbacks.
    if (LuaState() != nullptr)
    {
        for (auto& c : list)
        {
            if (!c->running)
                continue;
            c->running = false;
            MoveCommand::Callback callback = c->callback;
            Guarded("stopping a movement failed", [&] { c->Stop(false); });
            RunCallback(callback, 2);
            MoveCommandPool::Instance().Return(std::move(c));
        }
    }
}

// ---- timers, areas, nameplate, click ----

int32_t EntityController::AddTimer(float interval, bool once, int32_t functionRef, int32_t argumentRef)
{
    if (!timers)
    {
        timers = std::make_unique<TimerSet>();
        timers->SetOwner(m_GameObject);
    }
    // The timer set takes whether to repeat, the reverse of once, and starts counting at the last
    // frame's game time.
    return timers->Add(!once, functionRef, argumentRef, interval, g_EntityGameTime);
}

void EntityController::RemoveTimer(int32_t id)
{
    if (timers)
        timers->Cancel(id);
}

void EntityController::ResetTimer(int32_t id)
{
    if (timers)
        timers->Rearm(id, g_EntityGameTime);
}

void EntityController::AddArea(int32_t id, float xMin, float zMin, float xMax, float zMax)
{
    if (!areas)
        areas = std::make_unique<AreaTriggerSet>();
    areas->Add(id, xMin, zMin, xMax, zMax);
}

void EntityController::SetNameplate(const NameplateText& text)
{
    if (!NameplatesEnabled)
        return;
    // A registered function takes precedence over the object's follower. With neither, the text is
    // dropped.
    if (g_NameplateShow != nullptr)
        g_NameplateShow(m_GameObject, text);
    else if (NameplateFollower* follower = NameplateFollower::Of(m_GameObject))
        follower->Show(text);
}

// On true the stack holds the table, the method and the table again as self. The call consumes the
// last two, and the caller must pop the first. On false the stack is as it was.
bool EntityController::PushMethod(const char* name)
{
    lua_State* L = LuaState();
    if (L == nullptr || luaRef == -2)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, luaRef);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, name);
    lua_pushvalue(L, -2); // self
    return true;
}

void EntityController::OnClick()
{
    if (!PushMethod(kClickMethod))
        return;
    lua_State* L = LuaState();
    // The one argument is self, pushed by PushMethod.
    LuaVmHolder::Get()->PCallNoResults(1);
    lua_pop(L, 1); // the table
}

void EntityController::ReportDistance()
{
    lua_State* L = LuaState();
    if (L == nullptr || luaRef == -2)
        return;
    const Vector3f p = SceneObjects::Get().getPosition(m_GameObject);
    // Height is left out: an entity at (3, 9, 4) with the player at the origin reports 5.
    const float dx = p.x - PlayerPosition.x, dz = p.z - PlayerPosition.z;
    lua_rawgeti(L, LUA_REGISTRYINDEX, luaRef);
    if (lua_istable(L, -1))
    {
        lua_pushnumber(L, std::sqrt(dx * dx + dz * dz));
        lua_setfield(L, -2, kDistanceField);
    }
    // Setting the field has already taken the number off, so this removes what the registry lookup
    // pushed, whether a table or not.
    lua_pop(L, 1);
}

// ---- frames ----

void EntityController::Update(float deltaTime, double gameTime)
{
    if (passive)
        return;
    // A failure in the timers or the area check ends this entity's step for the frame; the
    // remaining controllers are still updated.
    Guarded("EntityController.Update", [&] {
        if (timers)
            timers->Tick(gameTime);
        if (areas)
        {
            const Vector3f p = SceneObjects::Get().getPosition(m_GameObject);
            if (areas->Check(p.x, p.z) && PushMethod(kAreaMethod))
            {
                lua_State* L = LuaState();
                lua_pushinteger(L, areas->get_CurrentId());
                // Two arguments, self and the area id; the id is -1 when the entity has just left
                // an area for none.
                LuaVmHolder::Get()->PCallNoResults(2);
                lua_pop(L, 1);
            }
        }
        if (!commands.empty())
        {
            // This pass does not erase, so callbacks may add commands meanwhile: list iterators
            // stay valid, and a command added at the end is reached in the same pass if it is
            // running.
            for (auto it = commands.begin(); it != commands.end(); ++it)
            {
                MoveCommand* c = it->get();
                if (!c->running)
                    continue;
                bool finished = false;
                // Each step has its own guard: a command that keeps failing must not hold up the
                // entity's other commands, its distance report or the player's position.
                Guarded("a movement step failed", [&] { finished = c->Update(deltaTime); });
                if (!finished)
                    continue;
                // Cleared before the callback, so if that starts a movement of the same kind,
                // AddCommand sees this one as ended and does not send it 0 on top of the 1.
                c->running = false;
                MoveCommand::Callback callback = c->callback;
                Guarded("stopping a movement failed", [&] { c->Stop(false); });
                RunCallback(callback, 1); // may replace this node's command: c is not used after
            }
            // Returns all commands that no longer run to the pool, including those StopCommand
            // ended between frames.
            for (auto it = commands.begin(); it != commands.end();)
            {
                if ((*it)->running)
                {
                    ++it;
                    continue;
                }
                MoveCommandPool::Instance().Return(std::move(*it));
                it = commands.erase(it);
            }
        }
        if (!isPlayer)
        {
            // Reports are more than half a second apart: after one at 10.0, a frame at 10.5 does
            // not report and one at 10.6 does.
            if (gameTime > lastReportTime + 0.5)
            {
                lastReportTime = gameTime;
                ReportDistance();
            }
            return;
        }
        // Read after the player's own movement. Controllers later in the list measure against this
        // frame's position, earlier ones against the previous one.
        PlayerPosition = SceneObjects::Get().getPosition(m_GameObject);
    });
}

void EntityController::ReleaseLuaRef()
{
    if (luaRef != -2)
        if (lua_State* L = LuaState())
            luaL_unref(L, LUA_REGISTRYINDEX, luaRef);
    // Reset even when Lua is gone, so a second call releases nothing twice.
    luaRef = -2;
}

void EntityController::OnDestroy()
{
    // During shutdown no callback runs and no Lua reference is released.
    if (ShuttingDown)
        return;
    Guarded("EntityController.OnDestroy", [&] {
        // Comes before the release of the table, so callbacks run by the stops still find this
        // controller bound to it.
        StopAllCommands();
        ReleaseLuaRef();
        if (timers)
        {
            timers->Clear();
            timers->SetOwner(nullptr);
            timers.reset();
        }
    });
}
} // namespace Game
