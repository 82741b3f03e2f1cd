#pragma once
// MainThreadDispatcher: any thread hands routines to the main thread, where a hidden
// behaviour starts every queued routine as a coroutine once per frame; a worker may block
// until its routine has finished (20 ms polls). Quitting releases every waiter.
#include <atomic>
#include <functional>
#include <memory>

#include "game/app/services/ServiceFrame.h"

namespace Game
{
// Set once, read from any thread.
class WaitSignal
{
public:
    bool IsSet() const { return m_Value.load() != 0; }
    void Set() { m_Value.exchange(1); }

private:
    std::atomic<int> m_Value{0};
};

namespace MainThreadDispatcher
{
inline constexpr const char* kObjectName = "MainThreadDispatcher";
inline constexpr int kPollMilliseconds = 20;

// Creates the hidden behaviour (once; GameMain::Start calls it). Quitting becomes false.
void Create();
bool Exists();
// The behaviour goes away: quitting becomes true and every waiter returns at its next poll.
void Destroy();
bool IsQuitting();

void Post(std::unique_ptr<Routine> routine);
void RunAction(std::function<void()> action);
// Blocks a worker until the routine ended (or threw), the cancel signal is set or the
// dispatcher quits. On the main thread the routine could never run: refused (false, error).
bool RunAndWait(std::unique_ptr<Routine> routine, const WaitSignal* cancel = nullptr);
bool RunActionAndWait(std::function<void()> action, const WaitSignal* cancel = nullptr);

// The per-frame drain (the behaviour's update).
void Drain();
size_t QueuedCount();
void ResetForTests();
} // namespace MainThreadDispatcher
} // namespace Game
