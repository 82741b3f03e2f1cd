#pragma once
// Screen sleep requests. IdRegistry keeps every part's request (priority, timeout) and hands
// the winning timeout to the screen; KeepAwake holds a never-sleep request for a while,
// then a fall-back request, both withdrawn when it goes away. DelayedAction is the routine
// that waits on game time and then runs an action once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "game/app/services/ServiceFrame.h"

namespace Game
{
// The engine's screen sleep setting (-1 never sleep, -2 the system setting). The stand-in
// keeps the value; the player may install a handler that applies it.
namespace ScreenSleep
{
inline constexpr int32_t kNeverSleep = -1;
inline constexpr int32_t kSystemSetting = -2;
void set_sleepTimeout(int32_t timeout);
int32_t get_sleepTimeout();
void SetHandler(std::function<void(int32_t)> handler);
bool HasHandler();
} // namespace ScreenSleep

struct SleepRequest
{
    int32_t priority = 0;
    int32_t timeout = ScreenSleep::kSystemSetting;
};

namespace IdRegistry
{
int32_t Add();
// Unknown ids are ignored (no refresh).
void Set(int32_t id, int32_t priority, int32_t timeout);
void Remove(int32_t id);
// Chooses the winner, logs it and sets the screen's timeout. At equal priority a never-sleep
// request wins, then the greater of two explicit timeouts, and an explicit timeout wins over
// the system setting (-2), whatever the order the requests are met in.
void Refresh();
SleepRequest Winner();
// The winner of a set of requests visited in the given order (the rule of Refresh).
SleepRequest Choose(const std::vector<SleepRequest>& requests);
bool Contains(int32_t id);
int32_t Count();
void ResetForTests();
} // namespace IdRegistry

// A routine that waits `seconds` of game time, then runs the action once.
class DelayedAction : public Routine
{
public:
    static std::unique_ptr<Routine> Create(std::function<void()> action, float seconds);
    DelayedAction(std::function<void()> action, float seconds) : m_Action(std::move(action)), m_Seconds(seconds) {}
    bool MoveNext() override;

private:
    std::function<void()> m_Action;
    float m_Seconds;
    int m_Phase = 0;
};

// Never sleep at the first priority for `seconds`, then the system setting at the later
// priority; Destroy (the object's teardown) withdraws both.
class KeepAwake
{
public:
    static std::unique_ptr<KeepAwake> Attach(int32_t seconds, int32_t firstPriority, int32_t laterPriority);
    static std::unique_ptr<KeepAwake> Attach(int32_t seconds, int32_t priority)
    {
        return Attach(seconds, priority, priority);
    }
    ~KeepAwake() { Destroy(); }
    void Destroy();
    int32_t firstId = 0;
    int32_t secondId = 0;

private:
    KeepAwake() = default;
    int32_t m_Object = 0;
    std::shared_ptr<KeepAwake*> m_Self;
};
} // namespace Game
