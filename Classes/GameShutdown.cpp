#include "Classes/GameShutdown.h"

#include "Runtime/Core/StartupCallbacks.h"
#include "game/app/services/MainThreadDispatcher.h"

namespace
{
// After the last frame nothing drains the dispatcher: a worker waiting on it returns only
// once it quits. Run first, so that the threads the order-1000 functions stop are free to end.
const int kReleaseWaitersOrder = 1001;

void ReleaseDispatcherWaiters()
{
    Game::MainThreadDispatcher::Destroy();
}
} // namespace

void InstallGameShutdown()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterStartupCallbacks(nullptr, nullptr, &ReleaseDispatcherWaiters, kReleaseWaitersOrder);
}
