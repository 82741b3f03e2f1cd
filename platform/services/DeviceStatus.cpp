/*
 * Reads battery state from sysfs files and network state from the system's interface list, and
 * turns both into the numeric codes of the header. ReadInterfaces gathers the list and NetworkKind
 * judges it, so the judgement needs no system access. The only state kept between calls is the
 * power-supply root.
 */
#include "platform/services/DeviceStatus.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace DeviceStatus
{
namespace fs = std::filesystem;

namespace
{
std::string& Root()
{
    static std::string s_root = "/sys/class/power_supply";
    return s_root;
}

// Strips trailing blanks and carriage returns so that the status can be compared exactly. A line
// of blanks alone gives true with empty text; a missing or empty file gives false.
bool ReadLine(const fs::path& file, std::string& line)
{
    std::ifstream in(file);
    if (!in || !std::getline(in, line))
        return false;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return true;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}
} // namespace

void SetPowerSupplyRoot(const std::string& root) { Root() = root; }
const std::string& PowerSupplyRoot() { return Root(); }

Battery ReadBattery(const std::string& powerSupplyRoot)
{
    Battery battery;
    std::error_code error;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(powerSupplyRoot, error), end; !error && it != end; it.increment(error))
        if (StartsWith(it->path().filename().string(), "BAT"))
            candidates.push_back(it->path());
    if (candidates.empty())
        return battery;
    // Directory order is unspecified, so sorting makes the choice repeatable. The order is
    // textual: BAT10 comes before BAT2.
    std::sort(candidates.begin(), candidates.end());
    const fs::path& folder = candidates.front();
    std::string text;
    // Empty text must be refused here, because strtol would turn it into 0 with nothing left over,
    // and that would pass as an empty battery.
    if (ReadLine(folder / "capacity", text) && !text.empty())
    {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // The whole text must be a number in range: "85" gives 85, while "85%" and "101" keep the
        // unknown level.
        if (end != nullptr && *end == 0 && value >= 0 && value <= 100)
            battery.level = static_cast<int>(value);
    }
    if (ReadLine(folder / "status", text))
    {
        if (text == "Charging")
            battery.state = kBatteryCharging;
        else if (text == "Discharging" || text == "Not charging")
            battery.state = kBatteryUnplugged;
        else if (text == "Full")
            battery.state = kBatteryFull;
    }
    return battery;
}

int NetworkKind(const std::vector<Interface>& interfaces)
{
    bool mobile = false;
    for (const Interface& item : interfaces)
    {
        if (item.loopback || !item.hasAddress)
            continue;
        // A modem is only remembered, as a later local interface still wins: wwan0 then eth0 gives
        // 5, wwan0 alone gives 3.
        if (StartsWith(item.name, "wwan") || StartsWith(item.name, "ppp") || StartsWith(item.name, "rmnet"))
            mobile = true;
        else
            return kNetworkWifi;
    }
    return mobile ? kNetworkMobile : kNetworkNone;
}

bool ReadInterfaces(std::vector<Interface>& interfaces)
{
    interfaces.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_name == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_RUNNING) == 0)
            continue;
        // getifaddrs lists an interface once per address, so entries with the same name are merged
        // into one item.
        auto it = std::find_if(interfaces.begin(), interfaces.end(),
                               [&](const Interface& known) { return known.name == entry->ifa_name; });
        if (it == interfaces.end())
        {
            Interface item;
            item.name = entry->ifa_name;
            item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            std::error_code error;
            // The error_code overload keeps a failed lookup from throwing, which would skip
            // freeifaddrs.
            item.wireless = fs::exists(fs::path("/sys/class/net") / item.name / "wireless", error);
            interfaces.push_back(item);
            // push_back may have moved the storage, so the iterator is taken afresh.
            it = interfaces.end() - 1;
        }
        // An entry may have no address at all, so ifa_addr is tested before its family is read.
        const int family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        if (family == AF_INET || family == AF_INET6)
            it->hasAddress = true;
    }
    freeifaddrs(list);
    return true;
}
} // namespace DeviceStatus
