#include "game/net/ThreadPool.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "base/Logging.h"
#include "game/net/ManagedSupport.h"
#include "platform/tressel/Thread.h"

namespace Game::QNET
{
namespace
{
class FunctionTask : public Task
{
public:
    explicit FunctionTask(std::function<void()> body) : m_Body(std::move(body)) {}
    void Run() override { m_Body(); }

private:
    std::function<void()> m_Body;
};

struct PoolState
{
    std::mutex queueLock;
    std::condition_variable queueSignal;
    std::deque<TaskPtr> queue;
    std::mutex countLock; // the second lock: thread count and exit requests
    int32_t threadCount = 0;
    int32_t exitRequests = 0;
    // Set under the queue lock while JoinAll waits for the workers: each one ends after the
    // task it is running, or at once when idle.
    bool closing = false;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set as the worker's body returns
    };
    std::vector<Worker> workers; // under the count lock
};

PoolState& Pool()
{
    static PoolState* state = new PoolState();
    return *state;
}

void RunGuarded(Task& task)
{
    try
    {
        task.Run();
    }
    catch (const tressel::ManagedException& e)
    {
        ConsolePrintf("ThreadPool: task failed: %s\n", ExceptionMessage(e).c_str());
    }
    catch (const std::exception& e)
    {
        ConsolePrintf("ThreadPool: task failed: %s\n", e.what());
    }
}

void WorkerBody(std::shared_ptr<std::atomic<bool>> ended)
{
    tressel::Thread* attached = tressel::RuntimeThreadAttach(nullptr);
    PoolState& pool = Pool();
    {
        std::lock_guard<std::mutex> hold(pool.countLock);
        ++pool.threadCount;
    }
    for (;;)
    {
        TaskPtr task;
        {
            std::unique_lock<std::mutex> hold(pool.queueLock);
            pool.queueSignal.wait(hold, [&] { return !pool.queue.empty() || pool.closing; });
            if (pool.closing)
            {
                hold.unlock();
                std::lock_guard<std::mutex> count(pool.countLock);
                --pool.threadCount;
                break;
            }
            task = std::move(pool.queue.front());
            pool.queue.pop_front();
        }
        RunGuarded(*task);
        task.reset();
        std::lock_guard<std::mutex> hold(pool.countLock);
        if (pool.exitRequests > 0)
        {
            --pool.exitRequests;
            --pool.threadCount;
            break;
        }
    }
    tressel::DetachThread(attached);
    ended->store(true);
}

std::function<int64_t()>& NowSource()
{
    static std::function<int64_t()>* source = new std::function<int64_t()>();
    return *source;
}

bool g_ManualTicks = false;
} // namespace

TaskPtr MakeTask(std::function<void()> body)
{
    return std::make_shared<FunctionTask>(std::move(body));
}

void ThreadPool::AddTask(TaskPtr task)
{
    if (!task)
        return;
    PoolState& pool = Pool();
    {
        std::lock_guard<std::mutex> hold(pool.queueLock);
        pool.queue.push_back(std::move(task));
    }
    pool.queueSignal.notify_one();
}

void ThreadPool::CreateThread()
{
    ConsolePrintf("ThreadPool: starting worker %d\n", GetThreadCount() + 1);
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.countLock);
    // Workers are kept joinable, so that JoinAll can wait for each one at exit, thread-local
    // clean-up included; those that have ended are joined here.
    std::erase_if(pool.workers, [](PoolState::Worker& w) {
        if (!w.ended->load())
            return false;
        w.thread.join();
        return true;
    });
    auto ended = std::make_shared<std::atomic<bool>>(false);
    pool.workers.push_back({std::thread(&WorkerBody, ended), ended});
}

void ThreadPool::JoinAll()
{
    PoolState& pool = Pool();
    {
        std::lock_guard<std::mutex> hold(pool.queueLock);
        pool.closing = true;
    }
    pool.queueSignal.notify_all();
    std::vector<PoolState::Worker> workers;
    {
        std::lock_guard<std::mutex> hold(pool.countLock);
        workers.swap(pool.workers);
    }
    for (PoolState::Worker& worker : workers)
        if (worker.thread.get_id() != std::this_thread::get_id())
            worker.thread.join();
        else
            worker.thread.detach();
    std::lock_guard<std::mutex> hold(pool.queueLock);
    // Tasks left in the queue stay there for a worker started later.
    pool.closing = false;
    std::lock_guard<std::mutex> count(pool.countLock);
    pool.exitRequests = 0;
}

void ThreadPool::RequestExit()
{
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.countLock);
    if (pool.exitRequests < pool.threadCount)
        ++pool.exitRequests;
}

void ThreadPool::RequestExitAll()
{
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.countLock);
    pool.exitRequests = pool.threadCount;
}

int32_t ThreadPool::GetThreadCount()
{
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.countLock);
    return pool.threadCount;
}

size_t ThreadPool::QueuedCount()
{
    PoolState& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.queueLock);
    return pool.queue.size();
}

// ObserverList

void ObserverList::AddObserver(Observer* observer)
{
    if (observer == nullptr)
        throw std::invalid_argument("ObserverList.AddObserver: observer is null");
    std::lock_guard<std::mutex> hold(m_Lock);
    for (Observer* o : m_Observers)
        if (o == observer)
            return;
    m_Observers.push_back(observer);
}

void ObserverList::RemoveObserver(Observer* observer)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it)
        if (*it == observer)
        {
            m_Observers.erase(it);
            return;
        }
}

void ObserverList::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Observers.clear();
}

bool ObserverList::HasChanged()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Changed;
}

int32_t ObserverList::CountObservers()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return int32_t(m_Observers.size());
}

void ObserverList::SetChanged()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Changed = true;
}

void ObserverList::Notify(void* argument)
{
    std::vector<Observer*> copy;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_Changed)
            return;
        copy = m_Observers;
        m_Changed = false;
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        (*it)->Update(this, argument);
}

// Timer

void Timer::UseManualTicks(bool manual)
{
    g_ManualTicks = manual;
}

namespace
{
std::atomic<Timer*> g_Timer{nullptr};
}

Timer& Timer::Instance()
{
    // Built once and kept for the whole process; the scheduler observes it from the start.
    static Timer* timer = [] {
        Timer* t = new Timer();
        g_Timer.store(t);
        t->AddObserver(&TaskScheduler::Instance());
        if (!g_ManualTicks)
        {
            t->m_Thread = std::thread(
                [t]
                {
                    std::unique_lock<std::mutex> hold(t->m_StopLock);
                    while (!t->m_Stopped)
                    {
                        hold.unlock();
                        t->Fire();
                        hold.lock();
                        t->m_StopSignal.wait_for(hold, std::chrono::milliseconds(1000),
                                                 [t] { return t->m_Stopped; });
                    }
                });
        }
        return t;
    }();
    return *timer;
}

Timer::Timer() = default;

void Timer::Fire()
{
    SetChanged();
    Notify(nullptr);
}

void Timer::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_StopLock);
        m_Stopped = true;
    }
    m_StopSignal.notify_all();
}

void Timer::StopAndJoin()
{
    Timer* timer = g_Timer.load();
    if (timer == nullptr)
        return;
    timer->Stop();
    if (timer->m_Thread.joinable() && timer->m_Thread.get_id() != std::this_thread::get_id())
        timer->m_Thread.join();
}

// TaskScheduler

TaskScheduler& TaskScheduler::Instance()
{
    static TaskScheduler* scheduler = new TaskScheduler();
    return *scheduler;
}

TaskScheduler::TaskScheduler() = default;

void TaskScheduler::AddTask(TaskPtr task, int32_t delaySeconds)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Due[int64_t(m_Counter) + delaySeconds].push_back(std::move(task));
}

void TaskScheduler::Update(ObserverList*, void*)
{
    std::vector<TaskPtr> ready;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        ++m_Counter;
        while (!m_Due.empty() && m_Due.begin()->first <= m_Counter)
        {
            for (TaskPtr& t : m_Due.begin()->second)
                ready.push_back(std::move(t));
            m_Due.erase(m_Due.begin());
        }
    }
    for (TaskPtr& t : ready)
        ThreadPool::AddTask(std::move(t));
}

int32_t TaskScheduler::Elapsed()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Counter;
}

// Clock

int64_t Clock::Now()
{
    if (NowSource())
        return NowSource()();
    return int64_t(std::time(nullptr));
}

void Clock::SetNowSource(std::function<int64_t()> source)
{
    NowSource() = std::move(source);
}

Clock::Clock() : m_Start(Now()) {}
Clock::Clock(int64_t start) : m_Start(start) {}

int64_t Clock::Elapsed() const
{
    return Now() - m_Start;
}

int64_t Clock::Reset()
{
    m_Start = Now();
    return m_Start;
}
} // namespace Game::QNET
