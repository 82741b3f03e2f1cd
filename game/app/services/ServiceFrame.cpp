#include "game/app/services/ServiceFrame.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "game/app/AppLog.h"
#include "game/app/GameHost.h"

namespace Game::ServiceFrame
{
namespace
{
struct HiddenObject
{
    std::string name;
    std::function<void()> update;
};
struct Running
{
    int32_t owner;
    std::unique_ptr<Routine> routine;
    double resumeAt; // game time; frames started after `startedFrame`
    uint64_t startedTick;
    bool stopped = false; // its owner went away; removed by the next tick
};

// Never destroyed: a static service (the asset loader's main-thread queue, say) made before its
// first object withdraws that object at exit, after a static made later would be gone.
std::map<int32_t, HiddenObject>& Objects()
{
    static auto* objects = new std::map<int32_t, HiddenObject>;
    return *objects;
}
std::vector<std::unique_ptr<Running>>& Coroutines()
{
    static auto* list = new std::vector<std::unique_ptr<Running>>;
    return *list;
}
int32_t g_NextOwner = 0;
uint64_t g_TickNumber = 0;
std::atomic<std::thread::id> g_MainThread{std::thread::id()};

// Runs one step; false when the routine is over (ended or threw).
bool Step(Running& running)
{
    running.routine->waitSeconds = 0.0f;
    bool more = false;
    try
    {
        more = running.routine->MoveNext();
    }
    catch (const std::exception& e)
    {
        AppLog::Exception(std::string("Coroutine failed: ") + e.what());
        return false;
    }
    if (more)
    {
        const float wait = running.routine->waitSeconds;
        running.resumeAt = wait > 0.0f ? GameHost::Get().Time() + wait : 0.0;
    }
    return more;
}
} // namespace

int32_t CreateObject(const std::string& name, std::function<void()> update)
{
    const int32_t id = ++g_NextOwner;
    Objects()[id] = {name, std::move(update)};
    return id;
}

void DestroyObject(int32_t owner)
{
    Objects().erase(owner);
    // Only marked: the routine may be the one whose step is destroying its owner.
    for (auto& running : Coroutines())
        if (running->owner == owner)
            running->stopped = true;
}

bool Exists(int32_t owner) { return Objects().count(owner) != 0; }

bool ExistsNamed(const std::string& name)
{
    for (const auto& [id, object] : Objects())
        if (object.name == name)
            return true;
    return false;
}

void StartCoroutine(int32_t owner, std::unique_ptr<Routine> routine)
{
    if (!routine || !Exists(owner))
        return;
    auto running = std::make_unique<Running>(Running{owner, std::move(routine), 0.0, g_TickNumber, false});
    if (!Step(*running))
        return;
    Coroutines().push_back(std::move(running));
}

int32_t CoroutineCount(int32_t owner)
{
    int32_t n = 0;
    for (const auto& running : Coroutines())
        if (!running->stopped && running->owner == owner)
            ++n;
    return n;
}

void Tick()
{
    MarkMainThread();
    ++g_TickNumber;
    std::vector<int32_t> ids;
    for (const auto& [id, object] : Objects())
        ids.push_back(id);
    for (int32_t id : ids)
    {
        auto it = Objects().find(id);
        if (it == Objects().end() || !it->second.update)
            continue;
        auto update = it->second.update; // the update may destroy its own object
        try
        {
            update();
        }
        catch (const std::exception& e)
        {
            AppLog::Exception(std::string("Service update failed: ") + e.what());
        }
    }
    const double now = GameHost::Get().Time();
    auto& list = Coroutines();
    const size_t count = list.size(); // routines started during this pass wait for the next frame
    for (size_t i = 0; i < count; ++i)
    {
        Running* running = list[i].get();
        if (running->stopped || running->startedTick == g_TickNumber || running->resumeAt > now)
            continue;
        if (!Step(*running))
            running->stopped = true;
    }
    std::erase_if(list, [](const std::unique_ptr<Running>& r) { return r->stopped; });
}

void MarkMainThread()
{
    std::thread::id none;
    g_MainThread.compare_exchange_strong(none, std::this_thread::get_id());
}

bool IsMainThread()
{
    const std::thread::id main = g_MainThread.load();
    return main == std::thread::id() || main == std::this_thread::get_id();
}

void ResetForTests()
{
    Coroutines().clear();
    Objects().clear();
    g_MainThread = std::thread::id();
}
} // namespace Game::ServiceFrame
