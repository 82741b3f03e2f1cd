#include "game/systems/data/UpdateState.h"

#include <atomic>

namespace Game::UpdateState
{
namespace
{
// The update flow runs its downloads on worker threads; the counts are read on the main one.
std::atomic<int32_t> g_Required{-1};
std::atomic<int32_t> g_Current{0};
} // namespace

void SetRequiredCount(int32_t count) { g_Required.store(count < 0 ? -1 : count); }
void SetCurrentCount(int32_t count) { g_Current.store(count); }
int32_t RequiredCount() { return g_Required.load(); }
int32_t CurrentCount() { return g_Current.load(); }

bool IsComplete()
{
    const int32_t required = g_Required.load();
    return required >= 0 && g_Current.load() >= required;
}

void ResetForTests()
{
    g_Required.store(-1);
    g_Current.store(0);
}
} // namespace Game::UpdateState
