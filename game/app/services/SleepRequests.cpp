/*
 * Decides the screen sleep timeout from competing requests and passes it to an installed handler.
 * Requests live in a map by id; Set on a known id and Remove of one both pick the winner again and
 * apply it through ScreenSleep. KeepAwake builds on this with two requests in turn, switched by a
 * DelayedAction coroutine. The state is global and unlocked, so calls must not overlap between
 * threads.
 */
#include "game/app/services/SleepRequests.h"

#include <string>

#include "game/app/AppLog.h"

namespace Game
{
namespace ScreenSleep
{
namespace
{
int32_t g_Timeout = kSystemSetting;
std::function<void(int32_t)>& Handler()
{
    static std::function<void(int32_t)> handler;
    return handler;
}
} // namespace
void set_sleepTimeout(int32_t timeout)
{
    // Stored before the handler runs, and kept even without one. A handler installed later hears
    // nothing until the next call.
    g_Timeout = timeout;
    if (Handler())
        Handler()(timeout);
}
int32_t get_sleepTimeout() { return g_Timeout; }
void SetHandler(std::function<void(int32_t)> handler) { Handler() = std::move(handler); }
bool HasHandler() { return static_cast<bool>(Handler()); }
} // namespace ScreenSleep

namespace IdRegistry
{
namespace
{
int32_t g_NextId = 0;
std::map<int32_t, SleepRequest>& Requests()
{
    static std::map<int32_t, SleepRequest> requests;
    return requests;
}

// Higher priority wins outright. At equal priority, never sleeping beats an explicit timeout,
// which beats the system setting, and of two explicit timeouts the longer wins: 60 replaces 30.
// The named values are settled first, so their own numbers never reach the last comparison.
bool Replaces(const SleepRequest& candidate, const SleepRequest& winner)
{
    if (candidate.priority != winner.priority)
        return candidate.priority > winner.priority;
    if (candidate.timeout == winner.timeout)
        return false;
    if (candidate.timeout == ScreenSleep::kNeverSleep)
        return true;
    if (winner.timeout == ScreenSleep::kNeverSleep)
        return false;
    if (winner.timeout == ScreenSleep::kSystemSetting)
        return true; // an explicit timeout wins over the system setting
    if (candidate.timeout == ScreenSleep::kSystemSetting)
        return false;
    return candidate.timeout > winner.timeout;
}
} // namespace

int32_t Add()
{
    // Ids start at 1, and ResetForTests does not restart them. The new default request is not
    // applied until the next refresh.
    const int32_t id = ++g_NextId;
    Requests()[id] = SleepRequest();
    return id;
}

void Set(int32_t id, int32_t priority, int32_t timeout)
{
    auto it = Requests().find(id);
    if (it == Requests().end())
        return;
    it->second = {priority, timeout};
    Refresh();
}

void Remove(int32_t id)
{
    if (Requests().erase(id) != 0)
        Refresh();
}

SleepRequest Choose(const std::vector<SleepRequest>& requests)
{
    // The default request is the starting point: it is the answer for an empty list, and a request
    // that does not beat it has no effect.
    SleepRequest winner;
    for (const SleepRequest& request : requests)
        if (Replaces(request, winner))
            winner = request;
    return winner;
}

SleepRequest Winner()
{
    std::vector<SleepRequest> list;
    for (const auto& [id, request] : Requests())
        list.push_back(request);
    return Choose(list);
}

void Refresh()
{
    const SleepRequest winner = Winner();
    AppLog::Info("Screen sleep timeout " + std::to_string(winner.timeout) + " (priority " +
                 std::to_string(winner.priority) + ")");
    ScreenSleep::set_sleepTimeout(winner.timeout);
}

bool Contains(int32_t id) { return Requests().count(id) != 0; }
int32_t Count() { return static_cast<int32_t>(Requests().size()); }
void ResetForTests()
{
    Requests().clear();
    ScreenSleep::set_sleepTimeout(ScreenSleep::kSystemSetting);
}
} // namespace IdRegistry

std::unique_ptr<Routine> DelayedAction::Create(std::function<void()> action, float seconds)
{
    return std::make_unique<DelayedAction>(std::move(action), seconds);
}

bool DelayedAction::MoveNext()
{
    // The first step only asks for the delay. ServiceFrame runs it as the coroutine starts, so the
    // wait counts from there, and even a delay of zero puts the action off to a later frame.
    if (m_Phase == 0)
    {
        m_Phase = 1;
        waitSeconds = m_Seconds;
        return true;
    }
    if (m_Phase == 1)
    {
        // Advanced before the action runs, so a further step cannot run it twice.
        m_Phase = 2;
        if (m_Action)
            m_Action();
    }
    return false;
}

// Holds the screen awake for the given game time, then asks for the system setting until Destroy.
// With 30, 10 and 1, a rival request of priority 5 loses for 30 seconds and beats the second
// request after that.
std::unique_ptr<KeepAwake> KeepAwake::Attach(int32_t seconds, int32_t firstPriority, int32_t laterPriority)
{
    std::unique_ptr<KeepAwake> keep(new KeepAwake());
    keep->m_Object = ServiceFrame::CreateObject("KeepAwake", nullptr);
    keep->firstId = IdRegistry::Add();
    IdRegistry::Set(keep->firstId, firstPriority, ScreenSleep::kNeverSleep);
    keep->m_Self = std::make_shared<KeepAwake*>(keep.get());
    // The coroutine holds only a weak reference, so it does not act on a KeepAwake whose m_Self
    // has been reset.
    std::weak_ptr<KeepAwake*> self = keep->m_Self;
    ServiceFrame::StartCoroutine(keep->m_Object, DelayedAction::Create(
                                                     [self, laterPriority] {
                                                         auto alive = self.lock();
                                                         if (!alive)
                                                             return;
                                                         KeepAwake* k = *alive;
                                                         IdRegistry::Remove(k->firstId);
                                                         k->secondId = IdRegistry::Add();
                                                         IdRegistry::Set(k->secondId, laterPriority,
                                                                         ScreenSleep::kSystemSetting);
                                                     },
                                                     static_cast<float>(seconds)));
    return keep;
}

void KeepAwake::Destroy()
{
    if (m_Object == 0)
        return;
    ServiceFrame::DestroyObject(m_Object);
    m_Object = 0;
    m_Self.reset();
    // Once the delay has passed, firstId is already gone; Remove ignores an unknown id.
    IdRegistry::Remove(firstId);
    IdRegistry::Remove(secondId);
}
} // namespace Game
