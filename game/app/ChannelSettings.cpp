/*
 * Looks up a text by setting name and then by distribution channel, in a table built in code on
 * the first request. Get supplies the device's current channel, and GetForChannel does the lookup
 * and the fallback.
 */
#include "game/app/ChannelSettings.h"

#include <map>

#include "game/systems/data/DeviceInfo.h"

namespace Game::ChannelSettings
{
namespace
{
using Table = std::map<std::string, std::map<std::string, std::string>>;

// The function-local static is filled once, on the first call, and only read afterwards.
const Table& GetTable()
{
    // Eight channels per setting; the store and the demo channels share one value.
    static const Table table = [] {
        Table t;
        const char* channels[] = {kDefaultChannel, "store", "demo", "beta", "partner_a", "partner_b", "partner_c",
                                  "internal"};
        const char* names[] = {kAnalyticsIdA, kAnalyticsIdB, kCrashReporterId};
        const char* prefixes[] = {"movra-analytics-", "movra-analytics-key-", "movra-crash-"};
        for (int n = 0; n < 3; ++n)
        {
            auto& inner = t[names[n]];
            for (const char* channel : channels)
                inner[channel] = std::string(prefixes[n]) + channel;
            // This replaces the value the loop has just written, so "demo" reads
            // "movra-crash-store" for the crash reporter and not "movra-crash-demo".
            inner["demo"] = inner["store"];
        }
        return t;
    }();
    return table;
}
} // namespace

std::string GetForChannel(const std::string& name, const std::string& channel)
{
    const Table& table = GetTable();
    auto outer = table.find(name);
    if (outer == table.end())
        return std::string();
    auto inner = outer->second.find(channel);
    // Only the channel falls back to the default one. An unknown setting name has already returned
    // an empty text above.
    if (inner == outer->second.end())
        inner = outer->second.find(kDefaultChannel);
    return inner != outer->second.end() ? inner->second : std::string();
}

std::string Get(const std::string& name) { return GetForChannel(name, DeviceInfo::CurrentChannel()); }
} // namespace Game::ChannelSettings
