/*
 * Wraps the system calls for listing local addresses, resolving a host and timing an ICMP echo. A
 * ping is a PingTime shared between the thread that runs PingRoutine and whoever polls it; its
 * fields are guarded by its own lock and its life by a reference count. PingRoutine opens a
 * socket, sends the packet from BuildEchoRequest, waits for the matching reply and stores the
 * time. It gives up one reference on each way out, so the starter must hold another to read the
 * result.
 */
#include "Runtime/Network/NetworkUtility.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/Logging.h"

namespace
{
void PrintSystemError(const char* what)
{
    ConsolePrintf("%s: %s\n", what, std::strerror(errno));
}

uint16_t NextPingIdentifier()
{
    // Counts up from the process id, so two pings of one process differ and two processes rarely
    // start alike. Only the low 16 bits are used: process id 70000 begins at 4464, and the value
    // wraps after 65535.
    static std::atomic<uint32_t> next{static_cast<uint32_t>(getpid())};
    return static_cast<uint16_t>(next.fetch_add(1));
}
}

int GetLocalIPv4Addresses(char buffer[10][16])
{
    std::memset(buffer, 0, 160);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        PrintSystemError("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry != nullptr && count < 10; entry = entry->ifa_next)
    {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (entry->ifa_addr == nullptr || !(entry->ifa_flags & IFF_UP) || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &address, buffer[count], 16) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        // Loopback is no address others can reach: the next one takes its slot.
        if (std::strcmp(buffer[count], "127.0.0.1") == 0)
        {
            // The slot is wiped because count does not move: were this the last entry, the
            // loopback text would otherwise remain in a slot beyond the count.
            std::memset(buffer[count], 0, 16);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

void ResolveDefaultHost(netkit::SystemAddress& address, const std::string& defaultHost, const std::string&,
                        const char* errorText)
{
    if (address.binaryAddress != 0)
        return;
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast of the result to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (!defaultHost.empty() && getaddrinfo(defaultHost.c_str(), nullptr, &hints, &found) == 0 && found != nullptr)
    {
        // s_addr is in network byte order and is stored as it is.
        address.binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
        return;
    }
    if (found)
        freeaddrinfo(found);
    ReportLogMessage(errorText, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

uint16_t InternetChecksum(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    size_t n = 0;
    for (; n + 1 < length; n += 2)
    {
        uint16_t word;
        // Words are summed in the machine's own byte order. The one's-complement sum allows this
        // as long as the result is also stored by memcpy, as BuildEchoRequest does.
        std::memcpy(&word, bytes + n, 2);
        sum += word;
    }
    // An odd last byte counts as a word padded with a zero byte.
    if (n < length)
    {
        uint16_t word = 0;
        std::memcpy(&word, bytes + n, 1);
        sum += word;
    }
    // Folds the carries back into 16 bits; the second line takes in the carry the first may leave.
    // A sum of 0x2FFFF becomes 0x10001, then 0x10002, whose low half 0x0002 inverts to 0xFFFD.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

PingTime::PingTime(const std::string& address) : m_Address(address) {}

void PingTime::Retain()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    ++m_References;
}

void PingTime::Release()
{
    // The count is decided under the lock but the delete waits until the guard is gone, since the
    // mutex is a member and must not be destroyed while held.
    bool last;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        last = --m_References == 0;
    }
    if (last)
        delete this;
}

std::string PingTime::GetAddress()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Address;
}

int PingTime::GetTime()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Time;
}

bool PingTime::IsDone()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Done;
}

void PingTime::Set(int time, bool done)
{
    // Both fields change under one lock, so a poller that sees IsDone true and then calls GetTime
    // gets the time that belongs to it.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Time = time;
    m_Done = done;
}

int OpenICMPSocket(bool& raw)
{
    raw = false;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd >= 0)
        return fd;
    fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // raw tells the caller whether replies start with an IP header and whether it must match the
    // identifier itself. It stays false when neither socket opens.
    raw = fd >= 0;
    return fd;
}

void BuildEchoRequest(uint8_t (&packet)[64], uint16_t identifier)
{
    std::memset(packet, 0, sizeof(packet));
    packet[0] = ICMP_ECHO;
    packet[4] = static_cast<uint8_t>(identifier >> 8);
    packet[5] = static_cast<uint8_t>(identifier);
    std::memset(packet + 8, 'X', 55);
    // The checksum is taken last, over the finished packet with its own two bytes still zero.
    const uint16_t checksum = InternetChecksum(packet, sizeof(packet));
    std::memcpy(packet + 2, &checksum, 2);
}

void PingRoutine(PingTime* request)
{
    // Only a matching reply sets done. After an error or a timeout the request keeps time -1 and
    // done false.
    request->Set(-1, false);
    const std::string address = request->GetAddress();
    if (address.empty())
    {
        ReportLogMessage("No IP present in PingTime structure.", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        request->Release();
        return;
    }
    bool raw = false;
    const int fd = OpenICMPSocket(raw);
    if (fd < 0)
    {
        PrintSystemError("Ping: Error creating socket");
        request->Release();
        return;
    }
    // This limits each single recv; the deadline below stops a stream of foreign packets from
    // keeping the loop going.
    timeval timeout{1, 0};
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
        PrintSystemError("Ping: Error setting socket options");
    else if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
             connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
        PrintSystemError("Ping: Error during connect");
    else
    {
        // A raw socket sees every process's echo replies: with identifier 0 a ping would take
        // another's reply as its own, so it gets one of its own (a datagram socket's kernel sets it).
        const uint16_t identifier = raw ? NextPingIdentifier() : 0;
        const uint16_t sequence = 0;
        uint8_t packet[64];
        BuildEchoRequest(packet, identifier);
        const uint64_t sentAt = netkit::GetTimeMS();
        if (send(fd, packet, sizeof(packet), 0) != static_cast<ssize_t>(sizeof(packet)))
            PrintSystemError("Ping: Error sending ICMP packet");
        else
        {
            // Only our echo reply counts: on loopback a raw socket also sees our own request, and
            // any socket may see other traffic. Wait out the second for it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            int time = -1;
            while (std::chrono::steady_clock::now() < deadline)
            {
                // Large enough for the longest IP header, 60 bytes, plus the 64-byte echo.
                uint8_t reply[128];
                const ssize_t got = recv(fd, reply, sizeof(reply), 0);
                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;
                    PrintSystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
                    break;
                }
                if (got == 0)
                {
                    ConsolePrintf("Ping: Nothing to receive\n");
                    close(fd);
                    request->Release();
                    return;
                }
                size_t offset = 0;
                // The low four bits of the first byte give the IP header's length in 32-bit words:
                // 0x45 means 5 * 4 = 20 bytes before the ICMP part.
                if (raw && got >= 20)
                    offset = static_cast<size_t>(reply[0] & 0x0F) * 4;
                if (static_cast<size_t>(got) < offset + 8 || reply[offset] != ICMP_ECHOREPLY)
                    continue;
                // A datagram socket's kernel rewrites the identifier to its own port.
                const uint16_t id = static_cast<uint16_t>(reply[offset + 4] << 8 | reply[offset + 5]);
                const uint16_t seq = static_cast<uint16_t>(reply[offset + 6] << 8 | reply[offset + 7]);
                if ((raw && id != identifier) || seq != sequence)
                    continue;
                time = static_cast<int>(netkit::GetTimeMS() - sentAt);
                break;
            }
            // A reply within the same millisecond gives 0, which is a valid time; only -1 means
            // none came.
            if (time >= 0)
                request->Set(time, true);
            if (close(fd) != 0)
                PrintSystemError("Ping: Error closing socket");
            request->Release();
            return;
        }
    }
    close(fd);
    request->Release();
}
