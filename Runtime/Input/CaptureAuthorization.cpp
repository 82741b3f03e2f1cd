#include "Runtime/Input/CaptureAuthorization.h"

#include <atomic>

#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "base/Logging.h"

namespace
{
CaptureAuthorizationHooks g_Hooks;

// Already decided when created: done, progress 0.
class CaptureAuthDoneOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 0.0f; }
};

// The finished flag is the operation's own: a later request must not make an earlier,
// finished operation read as not done again.
class CaptureAuthOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return finished; }
    float GetProgress() const override { return 0.0f; }
    std::atomic<int32_t> outstanding{0};
    bool finished = false;
};

// The one pending request, holding a reference of its own.
std::atomic<CaptureAuthOperation*> g_Pending{nullptr};

int Status(uint32_t kind)
{
    return g_Hooks.status ? g_Hooks.status(kind) : 1;
}

int CombinedStatus(uint32_t kinds)
{
    int r = 1;
    if (kinds & kCaptureCamera)
    {
        const int s = Status(kCaptureCamera);
        r = s == 2 ? 2 : (s == 1 ? 1 : 0);
    }
    if (kinds & kCaptureMicrophone)
    {
        const int s = Status(kCaptureMicrophone);
        r = (r == 2 || s == 2) ? 2 : ((r != 0 && s != 0) ? 1 : 0);
    }
    return r;
}
} // namespace

void SetCaptureAuthorizationHooks(const CaptureAuthorizationHooks& hooks)
{
    g_Hooks = hooks;
}

CaptureAuthorizationHooks GetCaptureAuthorizationHooks()
{
    return g_Hooks;
}

namespace ApplicationImpl
{
AsyncOperation* RequestUserAuthorization(uint32_t kinds)
{
    if (g_Pending.load() != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return nullptr;
    }
    if (CombinedStatus(kinds) != 0)
        return new CaptureAuthDoneOperation();

    CaptureAuthOperation* operation = new CaptureAuthOperation();
    operation->outstanding = ((kinds & kCaptureCamera) ? 1 : 0) + ((kinds & kCaptureMicrophone) ? 1 : 0);
    operation->Retain();
    g_Pending.store(operation);
    if (g_Hooks.requestAccess != nullptr)
    {
        if (kinds & kCaptureCamera)
            g_Hooks.requestAccess(kCaptureCamera, &CaptureAuthorizationAnswered);
        if (kinds & kCaptureMicrophone)
            g_Hooks.requestAccess(kCaptureMicrophone, &CaptureAuthorizationAnswered);
    }
    return operation;
}
} // namespace ApplicationImpl

void CaptureAuthorizationAnswered()
{
    CaptureAuthOperation* operation = g_Pending.load();
    if (operation != nullptr && operation->outstanding.fetch_sub(1) == 1)
        MarkPendingPlatformEvent(kCaptureAuthorizationFinished);
}

void CaptureAuthorizationFinished()
{
    CaptureAuthOperation* operation = g_Pending.load();
    if (operation == nullptr)
        return;
    operation->finished = true;
    // The slot empties only after the continuation ran: a request made from the continuation
    // still finds this one pending.
    operation->FireCompletion();
    g_Pending.store(nullptr);
    operation->Release();
}

void InstallCaptureAuthorization()
{
    SetCaptureAuthorizationFinished(&CaptureAuthorizationFinished);
}
