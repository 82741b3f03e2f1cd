#include "QuarnEngine/Quarn/BiLog/LogShared.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "QuarnEngine/Quarn/BiLog/PVLog.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace PV
{
#define PV_GET_TEXT(Name, field)          \
    std::string LogShared::Get##Name()    \
    {                                     \
        std::lock_guard lock(m_lock);     \
        return field;                     \
    }
#define PV_GET_INT(Name, field)       \
    int32_t LogShared::Get##Name()    \
    {                                 \
        std::lock_guard lock(m_lock); \
        return field;                 \
    }
// Empty texts leave the field as it was.
#define PV_SET_TEXT(Name, field)                     \
    void LogShared::Set##Name(const std::string& v)  \
    {                                                \
        std::lock_guard lock(m_lock);                \
        if (!v.empty())                              \
            field = v;                               \
    }
#define PV_SET_INT(Name, field, min)  \
    void LogShared::Set##Name(int32_t v) \
    {                                 \
        std::lock_guard lock(m_lock); \
        if (v >= (min))               \
            field = v;                \
    }

PV_GET_TEXT(HostName, hostName)
PV_GET_TEXT(ModuleName, moduleName)
PV_GET_TEXT(GameId, gameId)
PV_GET_TEXT(ServerId, serverId)
PV_GET_TEXT(LogType, logType)
PV_GET_INT(PlatType, platType)
PV_GET_INT(Channel, channel)
PV_GET_TEXT(UUID, uuid)
PV_GET_TEXT(MacAddress, macAddress)
PV_GET_TEXT(UserId, userId)
PV_GET_TEXT(RoleId, roleId)
PV_GET_INT(RoleLevel, roleLevel)
PV_GET_INT(ScreenWidth, screenWidth)
PV_GET_INT(ScreenHeight, screenHeight)
PV_GET_TEXT(OSVersion, osVersion)
PV_GET_TEXT(HardwareInfo, hardwareInfo)
PV_GET_INT(SubChannelId, subChannelId)
PV_GET_INT(AppVersionCode, appVersionCode)
PV_GET_TEXT(BiVersion, biVersion)

PV_SET_TEXT(HostName, hostName)
PV_SET_TEXT(ModuleName, moduleName)
PV_SET_TEXT(GameId, gameId)
PV_SET_TEXT(ServerId, serverId)
PV_SET_TEXT(LogType, logType)
PV_SET_INT(PlatType, platType, 1)
PV_SET_INT(Channel, channel, 1)
PV_SET_TEXT(UUID, uuid)
PV_SET_TEXT(MacAddress, macAddress)
PV_SET_TEXT(UserId, userId)
PV_SET_TEXT(RoleId, roleId)
PV_SET_INT(RoleLevel, roleLevel, 1)
PV_SET_INT(ScreenWidth, screenWidth, 1)
PV_SET_INT(ScreenHeight, screenHeight, 1)
PV_SET_TEXT(OSVersion, osVersion)
PV_SET_TEXT(HardwareInfo, hardwareInfo)
PV_SET_INT(SubChannelId, subChannelId, 0)
PV_SET_INT(AppVersionCode, appVersionCode, 0)
PV_SET_TEXT(BiVersion, biVersion)

void LogShared::Reset()
{
    std::lock_guard lock(m_lock);
    hostName = "0.0.0.0";
    moduleName = "bilog";
    gameId.clear();
    serverId.clear();
    logType = "steplogreport";
    platType = 0;
    channel = 0;
    uuid.clear();
    macAddress.clear();
    userId.clear();
    roleId.clear();
    screenWidth = 0;
    screenHeight = 0;
    subChannelId = 0;
    appVersionCode = 0;
    biVersion.clear();
}

LogShared* LogShared::Instance()
{
    static IOSLogShared s_shared;
    return &s_shared;
}

// ---------------------------------------------------------------------------------------

const char* const IOSLogShared::kKeychainIdentifier = "45315DA0_6F17_1048_06D2_025A6367B610";
const char* const IOSLogShared::kChannelFile = "/Data/Raw/tarnek/bilog/channelIds.txt";

namespace
{
DeviceValueSource DefaultSource()
{
    DeviceValueSource s;
    // The main screen's bounds in points, truncated toward zero.
    s.screenSize = [](int32_t* w, int32_t* h) {
        const CGRect bounds = UIScreen::mainScreen().bounds();
        *w = static_cast<int32_t>(bounds.size.width);
        *h = static_cast<int32_t>(bounds.size.height);
    };
    s.systemVersion = [] { return UIDevice::currentDevice().systemVersion(); };
    s.modelName = [] { return UIDevice::currentDevice().model(); };
    s.machine = [] { return UIDevice::currentDevice().machine(); };
    s.bundlePath = [] { return GetBundlePath(); };
    s.bundleIdentifier = [] { return NSBundle(GetBundlePath()).bundleIdentifier(); };
    s.keychainFolder = [] {
        std::string library = GetLibraryPath();
        return library.empty() ? library : library + "/Keychains";
    };
    s.advertisingTrackingEnabled = [] { return false; };
    s.advertisingIdentifier = [] { return std::string(); };
    return s;
}

DeviceValueSource& SourceStorage()
{
    static DeviceValueSource s_source = DefaultSource();
    return s_source;
}

std::mutex g_channelMutex;
bool g_channelRead = false;
int32_t g_channelValue = 0;

std::string NewUuidText()
{
    std::random_device rd;
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
    unsigned char b[16];
    for (int i = 0; i < 16; i += 8)
    {
        uint64_t v = gen();
        for (int j = 0; j < 8; ++j)
            b[i + j] = static_cast<unsigned char>(v >> (8 * j));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}
}

const DeviceValueSource& IOSLogShared::Source()
{
    return SourceStorage();
}

void IOSLogShared::SetDeviceValueSource(const DeviceValueSource& source)
{
    IOSLogShared* shared = static_cast<IOSLogShared*>(LogShared::Instance());
    std::lock_guard lock(shared->m_lock);
    DeviceValueSource merged = DefaultSource();
#define PV_TAKE(member)         \
    if (source.member)          \
        merged.member = source.member;
    PV_TAKE(screenSize)
    PV_TAKE(systemVersion)
    PV_TAKE(modelName)
    PV_TAKE(machine)
    PV_TAKE(bundlePath)
    PV_TAKE(bundleIdentifier)
    PV_TAKE(keychainFolder)
    PV_TAKE(advertisingTrackingEnabled)
    PV_TAKE(advertisingIdentifier)
#undef PV_TAKE
    SourceStorage() = merged;
    delete shared->keychainItem;
    shared->keychainItem = new KeychainItem(merged.keychainFolder(), kKeychainIdentifier);
    shared->macAddress.clear();
    shared->uuid.clear();
    // The texts cached from the old device's answers.
    shared->osVersion.clear();
    shared->hardwareInfo.clear();
    ForgetChannelValue();
}

IOSLogShared::IOSLogShared()
{
    Reset();
    keychainItem = new KeychainItem(Source().keychainFolder(), kKeychainIdentifier);
}

IOSLogShared::~IOSLogShared()
{
    delete keychainItem;
    keychainItem = nullptr;
}

void IOSLogShared::ForgetChannelValue()
{
    std::lock_guard lock(g_channelMutex);
    g_channelRead = false;
    g_channelValue = 0;
}

int32_t IOSLogShared::ChannelValue()
{
    std::lock_guard lock(g_channelMutex);
    if (g_channelRead)
        return g_channelValue;
    // Marked done first: a failed read is not tried again.
    g_channelRead = true;
    g_channelValue = 0;
    std::ifstream in(Source().bundlePath() + kChannelFile, std::ios::binary);
    if (!in)
        return 0;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try
    {
        doc = nlohmann::json::parse(text.str());
    }
    catch (const nlohmann::json::parse_error& error)
    {
        Log::Instance()->Print("parse /tarnek/bilog/channelIds.txt failed with info: %s", error.what());
        return 0;
    }
    Log::Instance()->Print("parse /tarnek/bilog/channelIds.txt succed");
    if (!doc.is_object() || !doc.contains("iOS") || !doc["iOS"].is_object())
        return 0;
    const nlohmann::json& ios = doc["iOS"];
    auto it = ios.find(Source().bundleIdentifier());
    if (it == ios.end())
        return 0;
    if (it->is_number_integer())
        g_channelValue = static_cast<int32_t>(it->get<int64_t>());
    else if (it->is_number())
        g_channelValue = static_cast<int32_t>(it->get<double>());
    else if (it->is_string())
        g_channelValue = static_cast<int32_t>(std::strtol(it->get<std::string>().c_str(), nullptr, 10));
    return g_channelValue;
}

int32_t IOSLogShared::GetPlatType()
{
    return ChannelValue() % 10;
}

int32_t IOSLogShared::GetChannel()
{
    return ChannelValue() / 10;
}

std::string IOSLogShared::GetUUID()
{
    return GetMacAddress();
}

std::string IOSLogShared::GetMacAddress()
{
    std::lock_guard lock(m_lock);
    if (!macAddress.empty())
        return macAddress;
    if (keychainItem)
    {
        std::string stored = keychainItem->GetValueData();
        if (!stored.empty())
        {
            macAddress = stored;
            return macAddress;
        }
    }
    std::string id;
    if (Source().advertisingTrackingEnabled())
        id = Source().advertisingIdentifier();
    else
    {
        id = NewUuidText();
        size_t dash = id.find('-');
        if (dash != std::string::npos)
            id[dash] = '_';
    }
    if (!id.empty())
    {
        // The item keeps exactly the identifier returned, so a later process answers the same.
        if (keychainItem)
            keychainItem->SetValueData(id);
        macAddress = id;
    }
    return id;
}

int32_t IOSLogShared::GetScreenWidth()
{
    std::lock_guard lock(m_lock);
    if (screenWidth > 0)
        return screenWidth;
    int32_t w = 0, h = 0;
    Source().screenSize(&w, &h);
    screenWidth = w;
    return screenWidth;
}

int32_t IOSLogShared::GetScreenHeight()
{
    std::lock_guard lock(m_lock);
    if (screenHeight > 0)
        return screenHeight;
    int32_t w = 0, h = 0;
    Source().screenSize(&w, &h);
    screenHeight = h;
    return screenHeight;
}

std::string IOSLogShared::GetOSVersion()
{
    std::lock_guard lock(m_lock);
    if (osVersion.empty())
        osVersion = Source().systemVersion();
    return osVersion;
}

std::string IOSLogShared::GetHardwareInfo()
{
    std::lock_guard lock(m_lock);
    if (hardwareInfo.empty())
        hardwareInfo = Source().modelName() + "__" + Source().machine();
    return hardwareInfo;
}
}
