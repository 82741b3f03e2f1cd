/*
 * Moves framed binary messages over a connected socket and writes the profiler's log. A frame is a
 * 4-byte length that counts itself, followed by the payload. Writes gather in the send buffer
 * until Send adds the length and transmits; Receive blocks until a whole frame is held, and the
 * Read calls then consume it. Channel owns one tunnel and forwards to it. A lost connection clears
 * the connected flag, after which Receive and Send fail at once.
 */
#include "QuarnEngine/Quarn/Profiler/ProfilerTunnel.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// A function-local static is built on first use, so the path is ready even for code that runs
// during static initialisation.
std::string& LogPath()
{
    static std::string s_path = "LuaProfiler.log";
    return s_path;
}
}

LNetTunnel::LNetTunnel() : m_receive(kBufferReserve), m_send(kBufferReserve)
{
}

// Threads using the tunnel must have ended by now: the descriptor is released here, and its number
// may be reused at once.
LNetTunnel::~LNetTunnel()
{
    Close();
    if (m_ownedSocket >= 0)
        ::close(m_ownedSocket);
    m_ownedSocket = -1;
}

// A failed accept can be passed straight in as -1 and is refused. Otherwise the tunnel owns the
// descriptor from here on.
bool LNetTunnel::Attach(int socket, const sockaddr_in* /*peer*/)
{
    if (socket == -1)
        return false;
    m_ownedSocket = socket;
    m_socket.store(socket);
    m_connected.store(true);
    return true;
}

bool LNetTunnel::Close()
{
    m_connected.store(false);
    // The exchange lets only one caller obtain the descriptor, so repeated or simultaneous calls
    // shut it down once.
    int fd = m_socket.exchange(-1);
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    return true;
}

bool LNetTunnel::Write(const void* data, int length)
{
    // The length is tested before the pointer, so a null text with length 0 still counts as a
    // successful write.
    if (length <= 0)
        return true;
    if (!data)
        return false;
    m_send.PushBuffer(data, length);
    return true;
}

bool LNetTunnel::Read(void* data, int length)
{
    if (length <= 0)
        return true;
    // A frame shorter than its reader expects comes from the peer: refused here, never thrown
    // through the server's loop.
    try
    {
        m_receive.PopBuffer(data, length);
        return true;
    }
    catch (const LDBException&)
    {
        return false;
    }
}

// Writes the length and then the characters without a terminator: "abc" takes 7 bytes. Null is
// sent like an empty string.
bool LNetTunnel::WriteCString(const char* text)
{
    int32_t length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (!Write(&length, 4))
        return false;
    return Write(text, length);
}

bool LNetTunnel::WriteString(const std::string& text)
{
    int32_t length = static_cast<int32_t>(text.size());
    if (!Write(&length, 4))
        return false;
    return Write(text.data(), length);
}

bool LNetTunnel::ReadString(std::string& text)
{
    text.clear();
    int32_t length = 0;
    if (!Read(&length, 4))
        return false;
    if (length <= 0)
        return true;
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!Read(bytes.data(), length))
        return false;
    // The text ends at the first zero byte, although all announced bytes are consumed: 'a', 'b',
    // 0, 'c' with length 4 gives "ab".
    text.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
    return true;
}

bool LNetTunnel::RecvSome(void* into, size_t length, int* got)
{
    int fd = m_socket.load();
    if (fd < 0)
        return false;
    ssize_t n;
    do
        n = ::recv(fd, into, length, 0);
    while (n < 0 && errno == EINTR);
    // Zero means that the peer closed its side and a negative value is an error; both end the
    // connection. An interrupted call has already been repeated above.
    if (n <= 0)
    {
        m_connected.store(false);
        ProfilerLog::Printf(ProfilerLog::Instance(), "Network disconnect");
        return false;
    }
    *got = static_cast<int>(n);
    return true;
}

bool LNetTunnel::Receive()
{
    if (!m_connected.load())
        return false;
    m_receive.Compact();
    // An earlier receive may have brought in bytes beyond its own frame, even several small
    // frames, so these are used before the socket is asked for more.
    int held = m_receive.GetUsedSize() - m_receive.GetReadPos();
    if (held < 4)
    {
        char scratch[512] = {};
        int got = 0;
        // One receive may deliver fewer than the 4 length bytes, hence the loop.
        while (held + got < 4)
        {
            int n = 0;
            if (!RecvSome(scratch + got, sizeof(scratch) - static_cast<size_t>(got), &n))
                return false;
            got += n;
        }
        m_receive.PushBuffer(scratch, got);
        held += got;
    }
    int32_t frameLength = 0;
    std::memcpy(&frameLength, m_receive.GetData() + m_receive.GetReadPos(), 4);
    // The length includes its own 4 bytes, so a smaller value would mean a negative payload. The
    // upper bound limits how far the peer can make the buffer grow.
    if (frameLength < 4 || frameLength > kMaxFrameLength)
    {
        ProfilerLog::Printf(ProfilerLog::Instance(), "Network error: bad frame length %d", frameLength);
        Close();
        return false;
    }
    while (held < frameLength)
    {
        char scratch[4096] = {};
        int n = 0;
        // Never asks for more than the frame lacks. With 5000 announced and 512 held, 4488 are
        // missing: at most 4096 are requested first, then the rest.
        int want = frameLength - held < static_cast<int>(sizeof(scratch)) ? frameLength - held
                                                                          : static_cast<int>(sizeof(scratch));
        if (!RecvSome(scratch, static_cast<size_t>(want), &n))
            return false;
        m_receive.PushBuffer(scratch, n);
        held += n;
    }
    // Removes the length so that reads start at the payload; a frame of 12 leaves 8. The caller
    // must consume exactly that much, or the remainder is taken for the next frame's length.
    m_receive.PopBuffer(&frameLength, 4);
    m_lastPayload = frameLength - 4;
    return true;
}

bool LNetTunnel::Send()
{
    if (!m_connected.load())
        return false;
    int n = m_send.GetUsedSize();
    if (n < 1)
        return true;
    // Length and payload share one block: 12 bytes written become a 16-byte frame that starts with
    // the value 16.
    std::vector<unsigned char> block(static_cast<size_t>(n) + 4);
    int32_t total = n + 4;
    std::memcpy(block.data(), &total, 4);
    std::memcpy(block.data() + 4, m_send.GetData(), static_cast<size_t>(n));
    size_t sent = 0;
    while (sent < block.size())
    {
        int fd = m_socket.load();
        // A client that went away must end the send, not the game (no SIGPIPE).
        ssize_t k = fd < 0 ? -1 : ::send(fd, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
        {
            m_connected.store(false);
            ProfilerLog::Printf(ProfilerLog::Instance(), "Network error");
            // The unsent payload is dropped so that it cannot run into a later frame.
            m_send.Reset();
            return false;
        }
        sent += static_cast<size_t>(k);
    }
    m_send.Reset();
    return true;
}

// ---------------------------------------------------------------------------------------

Channel::~Channel()
{
    // The channel owns its tunnel, whether it came from SetTunnel or from Attach.
    delete m_tunnel;
    m_tunnel = nullptr;
}

void Channel::Fill(void* destination, int length)
{
    if (m_tunnel)
        m_tunnel->Read(destination, length);
}

bool Channel::Receive()
{
    return m_tunnel && m_tunnel->Receive();
}

bool Channel::Send()
{
    return m_tunnel && m_tunnel->Send();
}

bool Channel::Attach(int socket, const sockaddr_in* peer)
{
    LNetTunnel* tunnel = new LNetTunnel();
    // Stored before the attach is tried, so after a failure the channel still owns the tunnel and
    // will delete it.
    m_tunnel = tunnel;
    return tunnel->Attach(socket, peer);
}

void Channel::Close()
{
    if (m_tunnel)
        m_tunnel->Close();
}

void Channel::Write(const void* data, int length)
{
    if (m_tunnel)
        m_tunnel->Write(data, length);
}

// ---------------------------------------------------------------------------------------

ProfilerLog* ProfilerLog::Instance()
{
    // The static initialiser runs once even if several threads log first. The log is never
    // deleted, so the profiler singleton can still write while it is destroyed at exit.
    static ProfilerLog* s_log = [] {
        ProfilerLog* log = new ProfilerLog();
        log->m_file = std::fopen(LogPath().c_str(), "wt");
        return log;
    }();
    return s_log;
}

// Has an effect only before the first use of the log, which opens the file for good.
void ProfilerLog::SetPath(const std::string& path)
{
    LogPath() = path;
}

void ProfilerLog::Printf(ProfilerLog* log, const char* fmt, ...)
{
    // If the file could not be opened, logging silently does nothing.
    if (!log || !log->m_file)
        return;
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Messages longer than 1023 characters are cut.
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    std::fprintf(log->m_file, "%s\n", text);
    std::fflush(log->m_file);
}
