#pragma once
// IO objects of the poll loop: each says before a pass which events it wants or that
// it is to be closed, and is told what happened. One poll task on the worker pool
// runs a pass after another, so all socket work happens on the pool's worker.
#include <atomic>
#include <cstdint>
#include <memory>

#include "game/net/GcRooted.h"

namespace Game::QNET
{
struct SocketEvents
{
    bool in = false;    // wants to read
    bool out = false;   // wants to write
    bool close = false; // is to be closed
    bool error = false; // wants error reports
    bool Any() const { return in || out || close || error; }
};

class PolledSocket : public GcRooted
{
public:
    // Takes the socket and puts it into non-blocking mode.
    explicit PolledSocket(int socket);
    virtual ~PolledSocket();
    PolledSocket(const PolledSocket&) = delete;
    PolledSocket& operator=(const PolledSocket&) = delete;

    virtual SocketEvents GetEvent() { return {}; }
    virtual void OnReadable() {}
    virtual void OnWritable() {}
    virtual void OnClosed() {}
    virtual bool Close() { return true; }

    int Socket() const { return m_Socket.load(); }
    // Closes the socket once; later calls do nothing.
    void CloseSocket();
    // Gives up the socket without closing it (it now belongs to another IO).
    int ReleaseSocket() { return m_Socket.exchange(-1); }
    int Key() const { return m_Key; }

    static std::shared_ptr<PolledSocket> Register(std::shared_ptr<PolledSocket> io);
    static void Start();
    static void Stop();
    static void Clear();
    // One pass; a negative timeout counts as 1000 microseconds.
    static void Poll(int32_t timeoutMicroseconds);
    static bool IsRunning();
    static int32_t PollCount();
    // IO objects in the active map, and waiting in the new map (tests and diagnostics).
    static size_t ActiveCount();
    static size_t NewCount();

private:
    std::atomic<int> m_Socket;
    int m_Key;
};

// Objects of the protocol framework are made through this, so their memory is scanned.
template <class T, class... A>
std::shared_ptr<T> MakeRooted(A&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<A>(args)...));
}
} // namespace Game::QNET
