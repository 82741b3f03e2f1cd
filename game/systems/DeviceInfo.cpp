/*
 * Reports facts about the running device: a channel string, a short hardware and system summary,
 * and an IPv4 address for the host name. The channel comes from a registered reader, is trimmed
 * and then cached; registering a reader drops the cached text, so the next query reads again.
 */
#include "game/systems/DeviceInfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <thread>

#include "Runtime/Core/FormatString.h"

namespace Game::DeviceInfo
{
namespace
{
ChannelReader g_Reader = nullptr;
bool g_ChannelRead = false;
std::string g_Channel;

std::string Trim(std::string text)
{
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(space);
    // For " ab\n", first is 1 and last is 2, giving a length of 2.
    return text.substr(first, last - first + 1);
}
} // namespace

bool firstFlag = false;
bool secondFlag = false;

void SetChannelReader(ChannelReader reader)
{
    g_Reader = reader;
    ResetChannel();
}

std::string CurrentChannel()
{
    // The flag, not the text, marks a finished read, so an empty result is cached too.
    if (!g_ChannelRead && g_Reader != nullptr)
    {
        g_Channel = Trim(g_Reader());
        g_ChannelRead = true;
    }
    return g_Channel;
}

void ResetChannel()
{
    g_ChannelRead = false;
    g_Channel.clear();
}

std::string Description()
{
    struct utsname names = {};
    uname(&names);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // Widening before multiplying avoids overflow where long has 32 bits; 1048576 pages of 4096
    // bytes give 4096 MB.
    const long long memoryMb = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize / (1024 * 1024) : 0;
    return FormatString("model: %s\nsystem: %s %s\nprocessors: %u\nmemory: %lld MB", names.machine, names.sysname,
                        names.release, std::thread::hardware_concurrency(), memoryMb);
}
std::string GetLocalAddress()
{
    // The zeroed final byte keeps a truncated name terminated.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return std::string();
    // With several addresses the last one converted wins.
    std::string last;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next)
    {
        if (a->ai_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr)
            last = text;
    }
    freeaddrinfo(found);
    return last;
}
} // namespace Game::DeviceInfo
