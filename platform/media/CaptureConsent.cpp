/*
 * Keeps one consent status per capture kind behind a mutex and parks the callbacks of requests
 * that arrive while a kind is undecided. RequestAccess either answers at once or parks the
 * callback and wakes the asker; Answer later sets the status and releases the parked callbacks.
 * SetRememberedFile has to come before Reset for remembered grants to count, and SetAsker after
 * it, because Reset drops the asker.
 */
#include "platform/media/CaptureConsent.h"

#include <filesystem>
#include <fstream>

#include "platform/media/CameraCapture.h"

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
    // Guards the fields below; no callback or asker is called while it is held.
    std::mutex lock;
    bool asking = false;
    // Indexed by KindIndex: camera at 0, microphone at 1. Until Reset(true) runs, both read as
    // authorised.
    int status[2] = {kAuthorized, kAuthorized};
    void (*asker)(uint32_t kind) = nullptr;
    std::vector<Waiting> waiting;
    std::string rememberedFile;
};

// The kinds the file keeps (a number of kind bits); 0 without one.
uint32_t ReadRemembered(const std::string& path)
{
    if (path.empty())
        return 0;
    std::ifstream in(path);
    unsigned value = 0;
    // A missing file and one that does not start with a number both count as no remembered kinds.
    if (!(in >> value))
        return 0;
    // Only the two known bits survive: a file holding 7 reads as 3.
    return value & 3u;
}

void WriteRemembered(const std::string& path, uint32_t kinds)
{
    if (path.empty())
        return;
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    // The number goes to a sibling file first and is renamed over the real one, so a write that is
    // seen to fail leaves the earlier answers in place.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kinds << "\n";
        if (!out)
            return;
    }
    std::filesystem::rename(temporary, path, code);
}

ConsentState& State()
{
    static ConsentState state;
    return state;
}

int KindIndex(uint32_t kind)
{
    // Kinds are bits, not indices, so a combination such as 3 has no slot and gives -1.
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
    if (ask)
    {
        const uint32_t remembered = ReadRemembered(state.rememberedFile);
        for (uint32_t kind : {1u, 2u})
            if ((remembered & kind) != 0)
                state.status[KindIndex(kind)] = kAuthorized;
    }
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
    // A camera node that refuses this user decides the camera's consent.
    if (kind == 1 && CameraCapture::CameraAccessRefused())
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
        // An unknown kind counts as decided: its callback runs at once, and GetStatus then reads
        // denied.
        if (index >= 0 && state.status[index] == kNotDetermined)
        {
            decided = false;
            if (answered != nullptr)
                state.waiting.push_back({kind, answered});
            // Copied under the lock but called after it, so an asker may call Answer directly
            // without deadlocking.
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

void SetRememberedFile(const std::string& path)
{
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.rememberedFile = path;
}

void SetAsker(void (*ask)(uint32_t kind))
{
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.asker = ask;
}

bool HasAsker()
{
    ConsentState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.asker != nullptr;
}

void Answer(uint32_t kinds, bool granted, bool remember)
{
    // Collected under the lock and run after it is released, since a callback that calls
    // RequestAccess would lock the same mutex again.
    std::vector<void (*)()> callbacks;
    {
        ConsentState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        // New grants are merged with the kept ones: a file holding 1 and an answer for 2 write 3.
        // A denial leaves the file as it was.
        if (granted && remember)
            WriteRemembered(state.rememberedFile, (ReadRemembered(state.rememberedFile) | kinds) & 3u);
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
