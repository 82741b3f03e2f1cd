/*
 * Serves one remote profiler client over two TCP connections, the first for events going out and
 * the second for commands coming in. Start runs Listen directly or on a start thread; Listen
 * accepts both connections, creates the profilers and starts the two socket threads. The command
 * thread queues requests, OnFrame runs at most one per call and posts the running profiler's
 * report, and the event thread sends the reports. The socket threads never touch the profilers, so
 * Lua work stays with the callers of OnFrame and Stop. Stop takes everything down, joining threads
 * before it deletes what they use.
 */
#include "QuarnEngine/Quarn/Profiler/QProfiler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace
{
// Read when Listen begins, so a change takes effect with the next start.
std::atomic<bool> g_localMode{false};
const char kTag[] = "QProfiler--------:> ";

#define QLOG(...) ProfilerLog::Printf(ProfilerLog::Instance(), __VA_ARGS__)
}

QProfiler* QProfiler::Instance()
{
    static QProfiler s_instance;
    return &s_instance;
}

QProfiler::~QProfiler()
{
    Stop();
}

void QProfiler::SetLocalMode(bool local)
{
    g_localMode.store(local);
}

bool QProfiler::IsLocalMode() const
{
    return g_localMode.load();
}

// In threaded mode true only means that the waiting has begun; in direct mode the call blocks
// until both connections are made or the start fails.
bool QProfiler::Start(bool threaded, uint16_t port)
{
    m_port = port;
    if (m_startPending.load())
    {
        QLOG("%sQProfiler is waitting, Is error status Please shutdown qprofiler and restart qprofiler!", kTag);
        // The earlier start still waits for its client and stays the one that runs.
        return true;
    }
    // Ends any earlier session completely. It has to precede the reset below, because Stop may
    // raise the request flag itself, and assigning to a thread object that is still joinable would
    // terminate the program.
    Stop();
    m_stopRequested.store(false);
    if (threaded)
    {
        // Raised before the thread exists; otherwise a start that fails quickly could clear the
        // flag first and leave it set for good.
        m_startPending.store(true);
        m_startThread = std::thread([this] { WaitForEnd(); });
        return true;
    }
    return Listen();
}

void QProfiler::WaitForEnd()
{
    // An exception leaving a thread's function would terminate the program, and creating the
    // socket threads can throw.
    try
    {
        std::lock_guard lock(m_startLock);
        if (m_stopped.load() || !m_commandThread.joinable())
            Listen();
        else
            QLOG("%sQProfiler is already started!", kTag);
    }
    catch (const std::exception& e)
    {
        QLOG("%sstart thread error: %s", kTag, e.what());
    }
    // Cleared after success and failure alike, or every later Start would believe that a client is
    // still awaited.
    m_startPending.store(false);
}

// Taking the descriptor out by exchange makes a second call harmless: it finds -1.
void QProfiler::CloseListenSocket()
{
    int fd = m_listenSocket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

// A false return can leave the two channels allocated; they stay with the object until Stop
// deletes them.
bool QProfiler::Listen()
{
    bool local = g_localMode.load();
    if (!local)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (fd < 0)
        {
            QLOG("%sCreate socket failed!", kTag);
            return false;
        }
        // Lets the port be bound again while connections of an earlier session are still
        // lingering.
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        // Profiling data and control stay on this machine unless a listen address is named,
        // for a client on another machine.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char* named = std::getenv("MOVRA_PROFILER_ADDRESS");
        // An unset or empty variable keeps loopback. Only a numeric IPv4 address is accepted, and
        // anything else makes the start fail instead of falling back.
        if (named != nullptr && *named != '\0' && ::inet_pton(AF_INET, named, &addr.sin_addr) != 1)
        {
            ::close(fd);
            QLOG("%sbad listen address:%s", kTag, named);
            return false;
        }
        addr.sin_port = htons(m_port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        {
            ::close(fd);
            QLOG("%sbind port failed:%d", kTag, m_port);
            return false;
        }
        if (::listen(fd, 5) != 0)
        {
            ::close(fd);
            QLOG("%slisten port failed:%d", kTag, m_port);
            return false;
        }
        // The socket is published before the stop request is tested, while Stop raises the request
        // before it reads the socket. Whichever order they run in, one side notices the other, and
        // no accept is left waiting for a client after Stop.
        m_listenSocket.store(fd);
        if (m_stopRequested.load())
        {
            CloseListenSocket();
            return false;
        }
    }
    m_eventChannel = new Channel();
    m_commandChannel = new Channel();
    if (local)
    {
        // These tunnels have no socket, so the command thread ends at its first Receive.
        m_eventChannel->SetTunnel(new LNetTunnel());
        m_commandChannel->SetTunnel(new LNetTunnel());
    }
    else
    {
        QLOG("%swainting accept in block mode.\n", kTag);
        m_accepting.store(true);
        m_acceptAbandoned.store(false);
        // The order is part of the protocol: the client's first connection becomes the event
        // channel, its second the command channel.
        Channel* channels[2] = {m_eventChannel, m_commandChannel};
        const char* failures[2] = {"create event channel failed!", "create command channel failed!"};
        for (int i = 0; i < 2; ++i)
        {
            sockaddr_in peer;
            socklen_t peerLength = sizeof(peer);
            int listenFd = m_listenSocket.load();
            // A listen socket that is already gone gives -1, which takes the same path as a failed
            // accept.
            int fd = listenFd < 0 ? -1 : ::accept(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength);
            if (!channels[i]->Attach(fd, &peer))
            {
                CloseListenSocket();
                m_accepting.store(false);
                // An accept broken off by Stop is expected and not logged as a failure.
                if (!m_acceptAbandoned.load() && !m_stopRequested.load())
                    QLOG("%s%s", kTag, failures[i]);
                return false;
            }
        }
        m_accepting.store(false);
        m_acceptAbandoned.store(false);
    }
    // With both connections made, no further client can connect during this session.
    CloseListenSocket();
    // The index must equal the kind number passed to each constructor, since StartProfiler indexes
    // this array with the client's argument.
    m_profilers[0] = new Profiler::LMemProfiler();
    m_profilers[1] = new Profiler::LPerfProfiler();
    m_profilers[2] = new Profiler::LSnapShotProfiler();
    m_profilers[3] = new Profiler::LGCRefProfiler();
    // Cleared after the profilers exist, because OnFrame starts working as soon as it sees the
    // flag, and before the threads start, because both check it on entry.
    m_stopped.store(false);
    m_commandThread = std::thread([this] { CommandThread(); });
    m_eventThread = std::thread([this] { EventThread(); });
    m_serving.store(true);
    if (local)
        QLOG("%sStart profiler local mode successful!", kTag);
    else
        QLOG("%sStart profiler at port:%d successful!", kTag, m_port);
    return true;
}

void QProfiler::CommandThread()
{
    try
    {
        ITunnel* tunnel = m_commandChannel->Tunnel();
        // The cast holds because Listen puts only LNetTunnel objects into the channels, through
        // Attach or directly.
        LNetTunnel* net = static_cast<LNetTunnel*>(tunnel);
        while (!m_stopped.load())
        {
            if (!m_commandChannel->Receive())
                return;
            int32_t payload = net->LastPayloadLength();
            // A command is two 4-byte integers, sent as a 12-byte frame. Payloads of other sizes
            // must still be consumed, or the next Receive would read its length from the middle of
            // them.
            if (payload != 8)
            {
                // Not a command: its bytes are skipped.
                std::vector<char> skip(static_cast<size_t>(payload));
                net->Read(skip.data(), payload);
                continue;
            }
            QueuedCommand command{0, 0};
            net->ReadInt(&command.command);
            net->ReadInt(&command.argument);
            // Command 2 does not pass through the queue: OnFrame does nothing from its next call
            // on. The profilers and channels remain until Stop.
            if (command.command == 2)
            {
                m_stopped.store(true);
                return;
            }
            std::lock_guard lock(m_commandLock);
            m_commands.push_back(command);
        }
    }
    catch (const std::exception& e)
    {
        QLOG("%scommand thread error: %s", kTag, e.what());
    }
}

void QProfiler::EventThread()
{
    try
    {
        while (true)
        {
            QueuedEvent event;
            {
                std::unique_lock lock(m_eventLock);
                // The condition is tested again after each wake-up, so a spurious one or an event
                // queued before the wait is handled correctly.
                m_eventCondition.wait(lock, [this] { return m_stopped.load() || !m_events.empty(); });
                if (m_stopped.load())
                {
                    // A closing message with kind 1, profiler -1 and no payload. The stop flag is
                    // looked at before the queue, so events still waiting are dropped.
                    int32_t end[3] = {1, -1, 0};
                    m_eventChannel->Write(end, sizeof(end));
                    m_eventChannel->Send();
                    return;
                }
                // The event is moved out under the lock and sent after its release, so a slow
                // client does not hold up PostEvent.
                event = std::move(m_events.front());
                m_events.pop_front();
            }
            // Kind, profiler and payload size precede the data. A report of 100 bytes travels as a
            // frame of 116: 4 for the length, 12 for this header and 100 for the report.
            int32_t header[3] = {event.kind, event.profilerId, static_cast<int32_t>(event.payload.size())};
            m_eventChannel->Write(header, sizeof(header));
            if (!event.payload.empty())
                m_eventChannel->Write(event.payload.data(), static_cast<int>(event.payload.size()));
            if (!m_eventChannel->Send())
            {
                // A client that can no longer be reached ends the session for OnFrame as well.
                m_stopped.store(true);
                return;
            }
        }
    }
    catch (const std::exception& e)
    {
        m_stopped.store(true);
        QLOG("%sevent thread error: %s", kTag, e.what());
    }
}

// Takes at most one command per call, so three queued commands need three frames. The command runs
// outside the lock, leaving the command thread free to queue more meanwhile.
void QProfiler::OnFrame(int frame)
{
    if (m_stopped.load())
        return;
    bool have = false;
    QueuedCommand command{0, 0};
    {
        std::lock_guard lock(m_commandLock);
        if (!m_commands.empty())
        {
            command = m_commands.front();
            m_commands.pop_front();
            have = true;
        }
    }
    if (have)
        RunCommand(command);
    m_lastFrame = frame;
    // A profiler started by the command above already reports in this same frame.
    if (m_running)
        PostEvent(m_running->Kind(), 0, m_running->Result(frame));
}

// Command 0 starts the kind given as argument and command 1 stops the running profiler; other
// numbers are ignored.
void QProfiler::RunCommand(const QueuedCommand& command)
{
    if (command.command == 0)
        StartProfiler(command.argument);
    else if (command.command == 1 && m_running)
    {
        m_running->Stop();
        m_running = nullptr;
    }
}

void QProfiler::StartProfiler(int32_t kind)
{
    // The number comes from the client, so its range is checked before it is used as an index.
    if (kind < 0 || kind > 3 || !m_profilers[kind])
        return;
    Profiler::IProfiler* p = m_profilers[kind];
    // One-shot kinds deliver their single result at once and leave a continuously running profiler
    // undisturbed.
    if (p->IsOneShot())
    {
        p->Start();
        PostEvent(kind, 0, p->Result(m_lastFrame));
        p->Stop();
        return;
    }
    // Starting the running profiler again keeps it going with the data it has gathered.
    if (p == m_running)
        return;
    // Only one continuous profiler runs at a time, so the previous one is stopped first.
    if (m_running)
        m_running->Stop();
    m_running = p;
    p->Start();
}

void QProfiler::PostEvent(int32_t profilerId, int32_t kind, LBinaryBuffer* buffer)
{
    QueuedEvent event{profilerId, kind, {}};
    // The bytes are copied, because the profiler reuses its buffer for the next frame while the
    // event may still be queued. A null or empty buffer still posts an event, with a payload size
    // of 0.
    if (buffer && buffer->GetUsedSize() >= 1)
        event.payload.assign(buffer->GetData(), buffer->GetData() + buffer->GetUsedSize());
    {
        std::lock_guard lock(m_eventLock);
        m_events.push_back(std::move(event));
    }
    m_eventCondition.notify_one();
}

// May be called repeatedly and without a session, as each step checks what exists. It must not be
// called from the socket threads or the start thread, which it joins.
void QProfiler::Stop()
{
    if (m_startThread.joinable())
    {
        // Raised before the listen socket is read; Listen does the two steps in the opposite
        // order.
        m_stopRequested.store(true);
        // A listen that has not reached its accept yet is broken too, or the join below would
        // wait for a client; the socket is closed only after the join, so the start thread never
        // accepts on a descriptor that has been reused.
        int fd = m_listenSocket.load();
        if (fd >= 0)
        {
            if (m_accepting.load())
                QLOG("%sbreak listen socket and end accept.\n", kTag);
            m_acceptAbandoned.store(true);
            ::shutdown(fd, SHUT_RDWR);
        }
        // After this join nothing else creates channels, profilers or socket threads, so the steps
        // below can rely on what they find.
        m_startThread.join();
        QLOG("%swaitforend thread join success\n", kTag);
        CloseListenSocket();
    }
    if (m_running)
    {
        m_running->Stop();
        m_running = nullptr;
    }
    {
        std::lock_guard lock(m_eventLock);
        m_events.clear();
    }
    {
        std::lock_guard lock(m_commandLock);
        m_commands.clear();
    }
    // Shutting the connection down wakes a command thread blocked in its receive; without that the
    // join would wait for the client.
    if (m_commandChannel)
        m_commandChannel->Close();
    {
        // The flag changes under the event lock. Otherwise the event thread could test its
        // condition, miss the change and fall asleep just after the notification.
        std::lock_guard lock(m_eventLock);
        m_stopped.store(true);
    }
    m_eventCondition.notify_all();
    if (m_commandThread.joinable())
    {
        m_commandThread.join();
        QLOG("%scommand thread join success\n", kTag);
    }
    if (m_eventThread.joinable())
    {
        m_eventThread.join();
        QLOG("%sevent thread join success\n", kTag);
    }
    // With the event thread gone, the event connection ends too.
    if (m_eventChannel)
        m_eventChannel->Close();
    // The socket threads use the channels without a lock, so deletion has to wait until both are
    // joined.
    delete m_commandChannel;
    m_commandChannel = nullptr;
    delete m_eventChannel;
    m_eventChannel = nullptr;
    for (Profiler::IProfiler*& p : m_profilers)
    {
        delete p;
        p = nullptr;
    }
    m_startPending.store(false);
    m_accepting.store(false);
    m_serving.store(false);
}

// Appends the total, then for each table in QStat its name, a 64-bit pair count and the pairs.
// With QStat holding a total of 5 and a table draw with calls = 3, it writes 5, "draw", 1,
// "calls", 3. The number of tables is not written. False is returned only for a null buffer.
bool QProfiler::SendStats(ProfilerLuaState* holder, LBinaryBuffer* buffer)
{
    lua_State* L = holder ? holder->Get() : nullptr;
    if (!buffer)
        return false;
    int32_t total = 0;
    if (!L)
    {
        // Without a state a total of 0 is still written, so the field is present either way.
        buffer->PushBuffer(&total, 4);
        return true;
    }
    // The stack height is restored at the end, whatever the lookups below leave behind.
    int top = lua_gettop(L);
    lua_getglobal(L, "QProfiler");
    // Either branch leaves one value on top, so the table tests that follow also cover a missing
    // QProfiler.
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "QStat");
    else
        lua_pushnil(L);
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "__profilerTotalCount");
        total = lua_isnumber(L, -1) ? LuaNumberTo<int32_t>(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
    }
    buffer->PushBuffer(&total, 4);
    if (lua_istable(L, -1))
    {
        int stat = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, stat) != 0)
        {
            // Plain values such as the total itself are passed over here, as are keys that are
            // neither strings nor numbers.
            if (lua_istable(L, -1) && (lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER))
            {
                // Keys are converted from copies: converting the iteration key would break lua_next.
                lua_pushvalue(L, -2);
                buffer->PushString(lua_tostring(L, -1));
                lua_pop(L, 1);
                // The count goes before the pairs but is known only after the whole table has been
                // walked, so they are collected first.
                std::vector<std::pair<std::string, int32_t>> pairs;
                int inner = lua_gettop(L);
                lua_pushnil(L);
                while (lua_next(L, inner) != 0)
                {
                    if (lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER)
                    {
                        lua_pushvalue(L, -2);
                        std::string key = lua_tostring(L, -1);
                        lua_pop(L, 1);
                        // A value that is not a number is reported as 0 and its key is kept.
                        int32_t value = lua_isnumber(L, -1) ? LuaNumberTo<int32_t>(lua_tonumber(L, -1)) : 0;
                        pairs.emplace_back(key, value);
                    }
                    // Removes the value but leaves the key, which lua_next needs to find the
                    // following entry.
                    lua_pop(L, 1);
                }
                int64_t count = static_cast<int64_t>(pairs.size());
                buffer->PushBuffer(&count, 8);
                for (const auto& p : pairs)
                {
                    buffer->PushString(p.first);
                    buffer->PushBuffer(&p.second, 4);
                }
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return true;
}
