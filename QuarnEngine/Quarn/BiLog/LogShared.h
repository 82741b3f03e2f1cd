#pragma once
// PV::LogShared: the identity values every analytics event carries, read and written under
// one lock; PV::IOSLogShared answers the device values itself and caches them.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/security/KeychainItem.h"

namespace PV
{
class LogShared
{
public:
    static LogShared* Instance();

    virtual ~LogShared() = default;
    virtual void Reset();

    virtual std::string GetHostName();
    virtual std::string GetModuleName();
    virtual std::string GetGameId();
    virtual std::string GetServerId();
    virtual std::string GetLogType();
    virtual int32_t GetPlatType();
    virtual int32_t GetChannel();
    virtual std::string GetUUID();
    virtual std::string GetMacAddress();
    virtual std::string GetUserId();
    virtual std::string GetRoleId();
    virtual int32_t GetRoleLevel();
    virtual int32_t GetScreenWidth();
    virtual int32_t GetScreenHeight();
    virtual std::string GetOSVersion();
    virtual std::string GetHardwareInfo();
    virtual int32_t GetSubChannelId();
    virtual int32_t GetAppVersionCode();
    virtual std::string GetBiVersion();

    virtual void SetHostName(const std::string& v);
    virtual void SetModuleName(const std::string& v);
    virtual void SetGameId(const std::string& v);
    virtual void SetServerId(const std::string& v);
    virtual void SetLogType(const std::string& v);
    virtual void SetPlatType(int32_t v);
    virtual void SetChannel(int32_t v);
    virtual void SetUUID(const std::string& v);
    virtual void SetMacAddress(const std::string& v);
    virtual void SetUserId(const std::string& v);
    virtual void SetRoleId(const std::string& v);
    virtual void SetRoleLevel(int32_t v);
    virtual void SetScreenWidth(int32_t v);
    virtual void SetScreenHeight(int32_t v);
    virtual void SetOSVersion(const std::string& v);
    virtual void SetHardwareInfo(const std::string& v);
    virtual void SetSubChannelId(int32_t v);
    virtual void SetAppVersionCode(int32_t v);
    virtual void SetBiVersion(const std::string& v);

protected:
    // Getters and setters (and the caching getters of the subclass) run one at a time.
    std::recursive_mutex m_lock;

    std::string hostName, moduleName, gameId, serverId, logType;
    int32_t platType = 0, channel = 0;
    std::string uuid, macAddress, userId, roleId;
    int32_t roleLevel = 0, screenWidth = 0, screenHeight = 0;
    std::string osVersion, hardwareInfo;
    int32_t subChannelId = 0, appVersionCode = 0;
    std::string biVersion;
};

// Where the device values come from on this platform. Every member has a default; tests
// may replace them before the first use.
struct DeviceValueSource
{
    std::function<void(int32_t* width, int32_t* height)> screenSize; // points: the main screen's
    std::function<std::string()> systemVersion;                      // the device record's version
    std::function<std::string()> modelName;                          // the device's model
    std::function<std::string()> machine;                            // the device record's machine
    std::function<std::string()> bundlePath;                         // the application folder
    std::function<std::string()> bundleIdentifier;                   // Info.plist's identifier
    std::function<std::string()> keychainFolder;                     // folder of the 0600 items
    std::function<bool()> advertisingTrackingEnabled;                // never on this platform
    std::function<std::string()> advertisingIdentifier;
};

// The keychain's generic-password item (platform/security).
using Security::KeychainItem;

class IOSLogShared : public LogShared
{
public:
    static const char* const kKeychainIdentifier;
    static const char* const kChannelFile;

    IOSLogShared();
    ~IOSLogShared() override;

    int32_t GetPlatType() override;
    int32_t GetChannel() override;
    std::string GetUUID() override;
    std::string GetMacAddress() override;
    int32_t GetScreenWidth() override;
    int32_t GetScreenHeight() override;
    std::string GetOSVersion() override;
    std::string GetHardwareInfo() override;

    // Replaces the device sources (members left empty keep their defaults) and forgets the
    // cached device identifier and channel value. The defaults read the platform's own device
    // record and screen: the hook is a test seam.
    static void SetDeviceValueSource(const DeviceValueSource& source);
    static const DeviceValueSource& Source();

    // The channel value of "channelIds.txt" (read once per process; 0 without one).
    static int32_t ChannelValue();
    // Reads the channel value again on the next ChannelValue (tests).
    static void ForgetChannelValue();

private:
    KeychainItem* keychainItem = nullptr;
};
}
