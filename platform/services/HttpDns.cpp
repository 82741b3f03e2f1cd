/*
 * Resolves each host name on its own detached thread, trying the override from the environment
 * first and the system resolver only when the override does not name the host. Either way the
 * callback gets the addresses with the lifetime last, or an empty list. The reporter and
 * advertising parts are separate: they append calls to lists in memory, each list under its own
 * mutex, and hand them back as copies.
 */
#include "platform/services/HttpDns.h"

#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace HttpDns
{
namespace
{
std::mutex g_Lock;
std::vector<ReporterCall> g_Calls;

std::vector<std::string> Lookup(const std::string& host)
{
    std::vector<std::string> v4, v6;
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return {};
    for (struct addrinfo* it = list; it; it = it->ai_next)
    {
        char text[INET6_ADDRSTRLEN] = {};
        if (it->ai_family == AF_INET)
        {
            ::inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in*>(it->ai_addr)->sin_addr, text, sizeof text);
            v4.push_back(text);
        }
        else if (it->ai_family == AF_INET6)
        {
            ::inet_ntop(AF_INET6, &reinterpret_cast<struct sockaddr_in6*>(it->ai_addr)->sin6_addr, text, sizeof text);
            v6.push_back(text);
        }
    }
    ::freeaddrinfo(list);
    // The two families were collected apart so that IPv4 comes first whatever order the resolver
    // used. A repeated address keeps its first place. The lifetime is not added here but in
    // ResolveAsync.
    std::vector<std::string> out;
    for (auto* group : {&v4, &v6})
        for (const std::string& a : *group)
            if (std::find(out.begin(), out.end(), a) == out.end())
                out.push_back(a);
    return out;
}
} // namespace

bool OverrideFor(const std::string& host, std::vector<std::string>& entries)
{
    const char* spec = std::getenv("MOVRA_HTTPDNS");
    if (!spec)
        return false;
    std::string text = spec;
    size_t start = 0;
    bool found = false;
    entries.clear();
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        std::string pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = pair.find('=');
        // An item without "=" is skipped; the split is at the first "=", so any later one stays in
        // the address.
        if (eq != std::string::npos && pair.substr(0, eq) == host)
        {
            found = true;
            std::string address = pair.substr(eq + 1);
            if (!address.empty())
                entries.push_back(address);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The lifetime is added only after an address, so that an empty list still means nothing was
    // found.
    if (found && !entries.empty())
        entries.push_back(std::to_string(kAnswerSeconds));
    return found;
}

void ResolveAsync(const std::string& host, Answer answer)
{
    // The thread holds its own copies of the host and the callback, since the caller may have
    // moved on. Nothing joins it, so whatever the callback uses must still be alive when it runs.
    std::thread([host, answer = std::move(answer)] {
        std::vector<std::string> entries;
        // A true result with no entries is final: the real lookup is not tried.
        if (!OverrideFor(host, entries))
        {
            entries = Lookup(host);
            if (!entries.empty())
                entries.push_back(std::to_string(kAnswerSeconds));
        }
        if (answer)
            answer(entries);
    }).detach();
}

void ReporterSetAppKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Calls.push_back({"appkey", key, std::string()});
}

void ReporterEnable(const std::string& text, const std::string& gateway)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Calls.push_back({"enable", text, gateway});
}

std::vector<ReporterCall> ReporterCalls()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // The copy is made while the lock is held, so the caller can walk it while other threads add
    // calls.
    return g_Calls;
}

void ReporterClear()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Calls.clear();
}
} // namespace HttpDns

namespace AdTracking
{
namespace
{
std::mutex g_Lock;
std::vector<std::pair<std::string, std::string>> g_Starts;
} // namespace

void Start(const std::string& appId, const std::string& channelId)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Starts.emplace_back(appId, channelId);
}

std::vector<std::pair<std::string, std::string>> Starts()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Starts;
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Starts.clear();
}
} // namespace AdTracking
