#pragma once
// QProfiler: the remote profiler server. A desktop client opens an event and a command
// connection; commands start and stop the profiler kinds, and the running one reports once
// per frame. Listens only after Start, on 127.0.0.1 unless the environment variable
// "MOVRA_PROFILER_ADDRESS" names an IPv4 address to listen on instead (0.0.0.0: every one).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/Profiler/ProfilerObjects.h"
#include "QuarnEngine/Quarn/Profiler/ProfilerTunnel.h"

class QProfiler
{
public:
    static QProfiler* Instance();
    ~QProfiler();

    void SetLocalMode(bool local);
    bool Start(bool threaded, uint16_t port);
    void OnFrame(int frame);
    void Stop();

    // Writes the script statistics of "QProfiler.QStat" of the held state.
    static bool SendStats(ProfilerLuaState* holder, LBinaryBuffer* buffer);

    uint16_t GetPort() const { return m_port; }
    int GetLastFrame() const { return m_lastFrame; }
    bool IsLocalMode() const;
    // Both connections are served (or local mode) and no end of run was seen.
    bool IsRunning() const { return m_serving.load() && !m_stopped.load(); }
    Profiler::IProfiler* RunningProfiler() const { return m_running; }

private:
    struct QueuedCommand
    {
        int32_t argument;
        int32_t command;
    };
    struct QueuedEvent
    {
        int32_t profilerId;
        int32_t kind;
        std::vector<unsigned char> payload;
    };

    QProfiler() = default;
    bool Listen();
    void WaitForEnd();
    void CommandThread();
    void EventThread();
    void RunCommand(const QueuedCommand& command);
    void StartProfiler(int32_t kind);
    void PostEvent(int32_t profilerId, int32_t kind, LBinaryBuffer* buffer);
    void CloseListenSocket();

    std::atomic<int> m_listenSocket{-1};
    std::atomic<bool> m_accepting{false};
    std::atomic<bool> m_acceptAbandoned{false};
    uint16_t m_port = 0;
    Profiler::IProfiler* m_profilers[4] = {};
    Profiler::IProfiler* m_running = nullptr;
    Channel* m_commandChannel = nullptr;
    Channel* m_eventChannel = nullptr;
    std::recursive_mutex m_commandLock;
    std::recursive_mutex m_eventLock;
    std::recursive_mutex m_startLock;
    std::thread m_commandThread;
    std::thread m_eventThread;
    std::condition_variable_any m_eventCondition;
    std::thread m_startThread;
    std::atomic<bool> m_stopped{false};
    int m_lastFrame = 0;
    std::atomic<bool> m_startPending{false};
    // Set by Stop before it breaks a pending accept, so a listen that is just starting gives up.
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_serving{false};
    std::list<QueuedEvent> m_events;
    std::list<QueuedCommand> m_commands;
};
