#include "platform/media/CaptureConsent.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace CaptureConsent
{
namespace
{
struct Waiting
{
    uint32_t kind;
    void (*answered)();
};

struct ConsentState
{
    std::mutex lock;
    bool asking = false;
    int status[2] = {kAuthorized, kAuthorized};
    void (*asker)(uint32_t kind) = nullptr;
    std::vector<Waiting> waiting;
};

ConsentState& State()
{
    static ConsentState state;
    return state;
}

int KindIndex(uint32_t kind)
{
    return kind == 1 ? 0 : (kind == 2 ? 1 : -1);
}
} // namespace

bool AskModeFromEnvironment()
{
    const char* value = std::getenv("MOVRA_CAPTURE_AUTHORIZATION");
    return value != nullptr && std::strcmp(value, "ask") == 0;
}

void Reset(bool ask)
{
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.asking = ask;
    state.status[0] = state.status[1] = ask ? kNotDetermined : kAuthorized;
    state.asker = nullptr;
    state.waiting.clear();
}

bool IsAsking()
{
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.asking;
}

int GetStatus(uint32_t kind)
{
    const int index = KindIndex(kind);
    if (index < 0)
        return kDenied;
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.status[index];
}

void RequestAccess(uint32_t kind, void (*answered)())
{
    const int index = KindIndex(kind);
    void (*asker)(uint32_t) = nullptr;
    bool decided = true;
    {
        ConsentState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (index >= 0 && state.status[index] == kNotDetermined)
        {
            decided = false;
            if (answered != nullptr)
                state.waiting.push_back({kind, answered});
            asker = state.asker;
        }
    }
    // Callbacks run outside the lock: they may ask again.
    if (decided)
    {
        if (answered != nullptr)
            answered();
        return;
    }
    if (asker != nullptr)
        asker(kind);
}

void SetAsker(void (*ask)(uint32_t kind))
{
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.asker = ask;
}

void Answer(uint32_t kinds, bool granted)
{
    std::vector<void (*)()> callbacks;
    {
        ConsentState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        for (uint32_t kind : {1u, 2u})
            if ((kinds & kind) != 0)
                state.status[KindIndex(kind)] = granted ? kAuthorized : kDenied;
        for (auto it = state.waiting.begin(); it != state.waiting.end();)
        {
            if ((kinds & it->kind) != 0)
            {
                callbacks.push_back(it->answered);
                it = state.waiting.erase(it);
            }
            else
                ++it;
        }
    }
    for (void (*answered)() : callbacks)
        answered();
}
} // namespace CaptureConsent
