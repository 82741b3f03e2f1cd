#pragma once
// EntityController: the component of every scene object the scripts treat as an entity.
// It holds a registry reference to the entity's Lua table, runs the entity's movement
// commands frame by frame, owns its Lua timers and rectangular area triggers, shows its
// nameplate, and reports its distance from the player (or, for the player, its position).
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/TimerSet.h"
#include "platform/tressel/Object.h"

namespace Game
{
// Rectangles over the world's x and z; Check reports entering another area or leaving all.
class AreaTriggerSet
{
public:
    struct Area
    {
        int32_t id;
        float x, y, width, height;
    };
    void Add(int32_t id, float xMin, float zMin, float xMax, float zMax);
    // True when the area the point lies in (first in list order) differs from the last one.
    bool Check(float x, float z);
    int32_t get_CurrentId() const;
    const std::vector<Area>& Areas() const { return m_Areas; }

private:
    std::vector<Area> m_Areas;
    int32_t currentIndex = -1;
};

// What the nameplate shows; the UI side installs how.
struct NameplateText
{
    std::string title, subtitle;
    int32_t level = 0;
    bool flag1 = false, flag2 = false;
    float value = 0;
    Vector3f offset{0, 0, 0};
};

class EntityController
{
public:
    // The Lua names the scripts define on an entity's table.
    static constexpr const char* kClickMethod = "OnClick";
    static constexpr const char* kAreaMethod = "OnArea";
    static constexpr const char* kDistanceField = "distance";

    // Adds a new controller to the game object (each call adds one) and binds it.
    static EntityController* Init(tressel::Object* gameObject, int32_t ref, bool isPlayer, bool passive);
    // The first controller of the object; null when it has none.
    static EntityController* Get(tressel::Object* gameObject);
    // Every controller of the object, in the order they were added.
    static std::vector<EntityController*> Of(tressel::Object* gameObject);
    // The first controller on the object or its parents (touch picking).
    static EntityController* GetInParent(tressel::Object* gameObject);
    // The engine's frame message to every controller, then the clean-up of destroyed objects.
    static void UpdateAll(float deltaTime, double gameTime);
    // The object goes away: its controllers' OnDestroy runs and they are dropped.
    static void Destroy(tressel::Object* gameObject);
    static void RemoveAll();
    static int32_t Count();
    static void MarkShuttingDown() { ShuttingDown = true; }

    // Where the parent of a game object comes from (null: none has a parent).
    static void SetParentOf(tressel::Object* (*parentOf)(tressel::Object*));
    static bool HasParentOf();
    // How a nameplate is shown (null: by the entity's NameplateFollower).
    static void SetNameplateShow(void (*show)(tressel::Object* gameObject, const NameplateText& text));

    static bool NameplatesEnabled;
    static Vector3f PlayerPosition;
    static bool ShuttingDown;

    void InitRef(int32_t ref, bool isPlayer, bool passive);

    // One per kind; the callback hears 0 (stopped or replaced), 1 (finished), 2 (destroyed).
    void StartFreeMove(MoveCommand::Callback cb, const Vector3f& target, float speed);
    void StartWalk(MoveCommand::Callback cb, const Vector3f& target, float speed, bool alternate);
    void StartJoystick(MoveCommand::Callback cb, float speed, bool alternate);
    void StartOrbit(MoveCommand::Callback cb, const Vector3f& target, const Vector3f& centre, float speed);
    void StartDirect(MoveCommand::Callback cb, const Vector3f& target, float speed);
    void StartTurn(MoveCommand::Callback cb, const Vector3f& direction, float rate);
    void StartTimed(MoveCommand::Callback cb, const Vector3f& target, float duration);
    void AdjustCommand6(float speed);
    // 0 when applied, 1 when no timed move runs.
    int32_t RetargetCommand4(const Vector3f& point);
    void StopCommand(int32_t kind);
    void StopAllCommands();
    MoveCommand* FindRunningCommand(int32_t kind) const;
    size_t CommandCount() const { return commands.size(); }

    int32_t AddTimer(float interval, bool once, int32_t functionRef, int32_t argumentRef);
    void RemoveTimer(int32_t id);
    void ResetTimer(int32_t id);
    TimerSet* Timers() const { return timers.get(); }

    void AddArea(int32_t id, float xMin, float zMin, float xMax, float zMax);
    void ClearAreas() { areas.reset(); }
    const AreaTriggerSet* Areas() const { return areas.get(); }

    void SetNameplate(const NameplateText& text);
    void OnClick();

    void Update(float deltaTime, double gameTime);
    void OnDestroy();

    tressel::Object* GameObject() const { return m_GameObject; }
    int32_t LuaRef() const { return luaRef; }
    bool IsPlayer() const { return isPlayer; }
    bool IsPassive() const { return passive; }

    explicit EntityController(tressel::Object* gameObject);
    ~EntityController();
    EntityController(const EntityController&) = delete;
    EntityController& operator=(const EntityController&) = delete;

private:
    void AddCommand(std::unique_ptr<MoveCommand> command);
    void ReportDistance();
    void ReleaseLuaRef();
    // Pushes the table's method and the table as self; false (nothing pushed) when absent.
    bool PushMethod(const char* name);

    double lastReportTime = -1000.0;
    int32_t luaRef = -2;
    std::list<std::unique_ptr<MoveCommand>> commands;
    std::unique_ptr<TimerSet> timers;
    std::unique_ptr<AreaTriggerSet> areas;
    bool isPlayer = false;
    bool passive = false;
    tressel::Object* m_GameObject;
    uintptr_t m_Handle;
};
} // namespace Game
