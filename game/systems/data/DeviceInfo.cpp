/*
 * Gathers what is known of the device into texts: a short description, the longer report, the
 * channel and the network addresses. The channel and the hardware address are kept in globals
 * after a read, while both descriptions are built anew on each call. Functions installed from
 * outside supply the channel and the installation identifier, so their values show only once those
 * are set. Describe also runs a global function of the scripts and adds its text to the report.
 */
#include "game/systems/data/DeviceInfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "base/FormatString.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/systems/boot/GameSettings.h"
#include "platform/uikit/UIDevice.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/Application.h"

namespace Game::DeviceInfo
{
namespace
{
ChannelReader g_Reader = nullptr;
// Kept apart from the text so that an empty channel also counts as read and the reader is not
// asked again.
bool g_ChannelRead = false;
std::string g_Channel;

std::string Trim(std::string text)
{
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    // For text of white space alone, substr below would start at npos and throw.
    if (first == std::string::npos)
        return std::string();
    // The text "abc\r\n" gives first 0 and last 2, so three characters remain.
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}
std::string (*g_InstallationId)() = nullptr;
std::string g_CachedHardwareAddress;
int g_Walks = 0;

const char* const kClientConstant = "movra-linux";
// The engine's reachability value for a carrier data network (0 none, 2 the local network).
constexpr int32_t kReachableViaCarrierDataNetwork = 1;

std::string ReportGroupName()
{
    // A group name that cannot be read leaves its line empty instead of losing the whole report.
    try
    {
        return ClientConfig::GetGroupName();
    }
    catch (...)
    {
        return std::string();
    }
}

// The name of the engine's device-type value; an unnamed value as its number.
std::string DeviceTypeName(int32_t type)
{
    static const char* const kNames[] = {"Unknown", "Handheld", "Console", "Desktop"};
    // The value is the index into the names, so their order matters; 3 gives "Desktop" and 4 gives
    // "4".
    return type >= 0 && type < 4 ? kNames[type] : std::to_string(type);
}

// The script's part: the text on top after a successful call, the stack then restored.
std::string ReportScriptPart()
{
    LuaVm* vm = LuaVmHolder::Get();
    lua_State* L = vm != nullptr ? vm->L : nullptr;
    if (L == nullptr)
        return std::string();
    const int top = ::lua_gettop(L);
    ::lua_getglobal(L, kReportGlobal);
    // Checked before the call, so a script without this function simply adds nothing to the
    // report.
    const bool callable = ::lua_type(L, -1) == LUA_TFUNCTION;
    ::lua_settop(L, top);
    if (!callable || LuaMarshal::CallGlobal(L, kReportGlobal, nullptr) != 0)
    {
        ::lua_settop(L, top);
        return std::string();
    }
    std::string text;
    // The call's first result lies just above the old top. A number passes lua_isstring too and is
    // turned into text by lua_tolstring.
    if (::lua_gettop(L) > top && ::lua_isstring(L, top + 1))
    {
        size_t length = 0;
        const char* bytes = ::lua_tolstring(L, top + 1, &length);
        // Copied before the stack is restored, because Lua may free the string once it is off the
        // stack.
        text.assign(bytes, length);
    }
    ::lua_settop(L, top);
    return text;
}
} // namespace

bool firstFlag = false;
bool secondFlag = false;

void SetChannelReader(ChannelReader reader)
{
    g_Reader = reader;
    // Drops the text of the earlier reader, so the next CurrentChannel asks the new one.
    ResetChannel();
}

std::string CurrentChannel()
{
    // Without a reader nothing is marked as read, so a reader installed later is still used.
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
    const DeviceRecord device = UIDevice::currentDevice().record();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for an unknown value, which ends as 0 MB. The product is taken in long
    // long: 2097152 pages of 4096 bytes give 8192 MB.
    const long long memoryMb = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize / (1024 * 1024) : 0;
    return FormatString("model: %s\nsystem: %s %s\nprocessors: %u\nmemory: %lld MB", device.machine.c_str(),
                        device.systemName.c_str(), device.systemVersion.c_str(), std::thread::hardware_concurrency(), memoryMb);
}
std::string IdentifierHash(const std::string& installationId)
{
    uint64_t hash = 1469598103934665603ull;
    // Bytes are taken as unsigned; a signed char above 127 would extend its sign over the upper
    // bits and change the hash between platforms.
    for (unsigned char c : installationId)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return FormatString("%016llx", static_cast<unsigned long long>(hash));
}

void SetInstallationIdReader(std::string (*reader)()) { g_InstallationId = reader; }
bool HasInstallationIdReader() { return g_InstallationId != nullptr; }
bool HasChannelReader() { return g_Reader != nullptr; }

std::string Describe()
{
    const DeviceRecord device = UIDevice::currentDevice().record();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const long long memoryMb = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize / (1024 * 1024) : 0;
    // Hashed once, then used for the name, id, mac and install lines, which therefore agree.
    const std::string id = IdentifierHash(g_InstallationId != nullptr ? g_InstallationId() : std::string());
    const bool carrier = MovraEngine::Application::get_internetReachability() == kReachableViaCarrierDataNetwork;
    std::string report;
    report += FormatString("group: %s\n", ReportGroupName().c_str());
    report += FormatString("model: %s\n", device.machine.c_str());
    report += FormatString("name: %s\n", id.c_str());
    report += FormatString("type: %s\n", DeviceTypeName(MovraEngine::SystemInfo::get_deviceType()).c_str());
    report += FormatString("id: %s\n", id.c_str());
    report += FormatString("system: %s %s\n", device.systemName.c_str(), device.systemVersion.c_str());
    report += FormatString("processors: %u\n", std::thread::hardware_concurrency());
    report += FormatString("memory: %lld\n", memoryMb);
    // Added as it stands: the script's text needs its own line break at the end, or the mac line
    // continues on it.
    report += ReportScriptPart();
    report += FormatString("mac: %s\n", id.c_str());
    report += FormatString("install: %s\n", id.c_str());
    // Only the carrier value is told apart; every other reachability, none included, reads "wifi".
    report += FormatString("network: %s\n", carrier ? "carrier" : "wifi");
    report += FormatString("client: %s\n", kClientConstant);
    report += FormatString("client build: %s\n", kClientConstant);
    return report;
}

std::string GetHardwareAddress()
{
    // An empty text means not read yet, so a record with an empty address is asked again on each
    // call.
    if (!g_CachedHardwareAddress.empty())
        return g_CachedHardwareAddress;
    ++g_Walks;
    g_CachedHardwareAddress = UIDevice::currentDevice().record().hardwareAddress;
    return g_CachedHardwareAddress;
}

void ResetHardwareAddressForTests()
{
    g_CachedHardwareAddress.clear();
    g_Walks = 0;
}

int HardwareAddressWalks() { return g_Walks; }

std::string GetLocalIPv4() { return GetLocalAddress(); }

std::string GetLocalAddress()
{
    char host[256] = {};
    // One byte less than the buffer is offered, so the name ends in a zero even when it is cut
    // short.
    if (gethostname(host, sizeof(host) - 1) != 0)
        return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return std::string();
    // Overwritten by each address that converts, so the last one in the list wins.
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
