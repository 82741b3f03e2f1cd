#include "game/net/PolledSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Core/StartupCallbacks.h"
#include "base/Logging.h"
#include "game/net/ThreadPool.h"

namespace Game::QNET
{
namespace
{
using IoMap = std::map<int, std::shared_ptr<PolledSocket>>;

struct PollState
{
    std::atomic<int32_t> counter{0};
    IoMap active;
    IoMap added;
    std::recursive_mutex passLock;
    std::mutex registrationLock;
    std::atomic<bool> running{false};
    std::atomic<bool> queued{false}; // the poll task is queued or running
    TaskPtr task;
};

PollState& State()
{
    static PollState* state = new PollState();
    return *state;
}

// The engine's shut-down runs this before it tears its memory down: a poll pass, a timer tick
// or a worker's thread-local clean-up freeing memory at that moment would find the allocators
// half gone. Run first among the shut-down functions (the highest order).
void StopNetworkThreads()
{
    PolledSocket::Stop();
    Timer::StopAndJoin();
    ThreadPool::JoinAll();
}
void* g_NetworkShutdownRegistration =
    RegisterStartupCallbacks(&g_NetworkShutdownRegistration, nullptr, &StopNetworkThreads, 1000);

class PollTask : public Task
{
public:
    void Run() override
    {
        PollState& s = State();
        ++s.counter;
        PolledSocket::Poll(20000);
        // A stopped loop leaves no task behind for the next worker to pick up.
        if (s.running.load())
        {
            ThreadPool::AddTask(s.task);
            return;
        }
        s.queued.store(false);
        // A Start between the test above and the store found the task still queued.
        if (s.running.load() && !s.queued.exchange(true))
            ThreadPool::AddTask(s.task);
    }
};
} // namespace

PolledSocket::PolledSocket(int socket) : m_Socket(socket), m_Key(socket)
{
    if (socket >= 0)
    {
        int flags = fcntl(socket, F_GETFL, 0);
        if (flags >= 0)
            fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    }
}

PolledSocket::~PolledSocket()
{
    CloseSocket();
}

void PolledSocket::CloseSocket()
{
    int socket = m_Socket.exchange(-1);
    if (socket >= 0)
        ::close(socket);
}

std::shared_ptr<PolledSocket> PolledSocket::Register(std::shared_ptr<PolledSocket> io)
{
    PollState& s = State();
    std::lock_guard<std::mutex> hold(s.registrationLock);
    s.added[io->Key()] = io;
    return io;
}

void PolledSocket::Start()
{
    PollState& s = State();
    bool expected = false;
    if (!s.running.compare_exchange_strong(expected, true))
        return;
    if (!s.task)
        s.task = std::make_shared<PollTask>();
    ThreadPool::CreateThread();
    if (!s.queued.exchange(true))
        ThreadPool::AddTask(s.task);
}

void PolledSocket::Stop()
{
    PollState& s = State();
    bool expected = true;
    if (!s.running.compare_exchange_strong(expected, false))
        return;
    ThreadPool::RequestExitAll();
}

void PolledSocket::Clear()
{
    PollState& s = State();
    std::lock_guard<std::recursive_mutex> hold(s.passLock);
    s.active.clear();
}

bool PolledSocket::IsRunning()
{
    return State().running.load();
}

int32_t PolledSocket::PollCount()
{
    return State().counter.load();
}

size_t PolledSocket::ActiveCount()
{
    PollState& s = State();
    std::lock_guard<std::recursive_mutex> hold(s.passLock);
    return s.active.size();
}

size_t PolledSocket::NewCount()
{
    PollState& s = State();
    std::lock_guard<std::mutex> hold(s.registrationLock);
    return s.added.size();
}

void PolledSocket::Poll(int32_t timeoutMicroseconds)
{
    if (timeoutMicroseconds < 0)
        timeoutMicroseconds = 1000;
    PollState& s = State();
    // The whole pass holds the pass lock, so Clear never empties the map under a pass.
    std::lock_guard<std::recursive_mutex> pass(s.passLock);
    {
        std::lock_guard<std::mutex> hold(s.registrationLock);
        for (auto& entry : s.added)
            s.active[entry.first] = std::move(entry.second);
        s.added.clear();
    }

    struct Selected
    {
        std::shared_ptr<PolledSocket> io;
        SocketEvents wanted;
    };
    std::vector<std::shared_ptr<PolledSocket>> ios;
    ios.reserve(s.active.size());
    for (auto& entry : s.active)
        if (entry.second)
            ios.push_back(entry.second);

    std::vector<Selected> selected;
    std::vector<pollfd> fds;
    for (std::shared_ptr<PolledSocket>& io : ios)
    {
        SocketEvents ev = io->GetEvent();
        if (ev.close)
        {
            if (io->Close())
            {
                io->CloseSocket();
                auto it = s.active.find(io->Key());
                if (it != s.active.end() && it->second == io)
                    s.active.erase(it);
            }
            continue;
        }
        int socket = io->Socket();
        pollfd p{};
        p.fd = socket; // a released or closed socket (-1) is skipped by poll
        p.events = short((ev.in ? POLLIN : 0) | (ev.out ? POLLOUT : 0));
        fds.push_back(p);
        selected.push_back({io, ev});
    }

    if (selected.empty())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }

    int timeoutMs = (timeoutMicroseconds + 999) / 1000;
    int ready = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
    if (ready <= 0)
        return; // timeout, or a signal (the collector stops threads with one)

    for (size_t k = 0; k < selected.size(); ++k)
    {
        short revents = fds[k].revents;
        if (revents == 0)
            continue;
        const SocketEvents& want = selected[k].wanted;
        PolledSocket* io = selected[k].io.get();
        // A hang-up or an error makes the pending read or write fail, which the IO reports itself.
        bool broken = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (want.in && ((revents & POLLIN) || broken))
            io->OnReadable();
        if (want.out && ((revents & POLLOUT) || broken))
            io->OnWritable();
        if (want.error && (revents & (POLLERR | POLLNVAL)))
            io->OnClosed();
    }
}
} // namespace Game::QNET
