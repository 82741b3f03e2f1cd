#pragma once
// MainThreadQueue: actions and routines handed to the main thread and run there within
// per-frame budgets of time, of actions and of routines, so a burst of loading spreads
// over frames. Post and PostRoutine are safe from any thread; everything else is main
// thread only. A hidden behaviour drains the queue once per frame in the coroutine phase.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/app/services/ServiceFrame.h"

namespace Game
{
class MainThreadQueue
{
public:
    typedef std::function<void()> Action;
    inline static const char* const kDefaultName = "MainThreadQueue";

    explicit MainThreadQueue(std::string name = std::string());
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    void EnsureBehaviour();
    bool HasBehaviour() const;
    void Post(Action action);
    void PostRoutine(std::unique_ptr<Routine> routine);
    void RunOrQueue(Action action);
    bool TryRunNow(const Action& action);
    // An ordinary engine coroutine on the behaviour (honours WaitForSeconds).
    void StartCoroutine(std::unique_ptr<Routine> routine);

    float get_timeBudget() const { return m_TimeBudget; }
    void set_timeBudget(float seconds) { m_TimeBudget = seconds; }
    int32_t get_actionBudget() const { return m_ActionBudget; }
    void set_actionBudget(int32_t n) { m_ActionBudget = n; }
    int32_t get_routineBudget() const { return m_RoutineBudget; }
    void set_routineBudget(int32_t n) { m_RoutineBudget = n; }

    // The drain the behaviour runs once per frame (public for the frame driver and tests).
    void Drain();
    size_t PendingActionCount();
    size_t RunningActionCount() const { return m_Running.size(); }
    size_t RoutineCount();
    const std::string& Name() const { return m_Name; }
    // Drops every queued action and routine and the frame counters (tests, restart).
    void Clear();

private:
    void DrainActions();
    void DrainRoutines();

    float m_TimeBudget = 0.0f;
    int32_t m_ActionBudget = 0;
    int32_t m_RoutineBudget = 0;
    std::string m_Name;
    int32_t m_Behaviour = 0;
    std::mutex m_PendingLock;
    std::vector<Action> m_Pending;
    std::vector<Action> m_Running;
    std::mutex m_PendingRoutinesLock;
    std::vector<std::unique_ptr<Routine>> m_PendingRoutines;
    std::vector<std::unique_ptr<Routine>> m_RunningRoutines;
    double m_TimeUsed = 0.0;
    int32_t m_ActionsThisFrame = 0;
    double m_RunStart = 0.0;
    int32_t m_Depth = 0;
    std::shared_ptr<bool> m_Alive;
};
} // namespace Game
