#pragma once
// PV::EventTrackData is one analytics event and its upload text; PV::BiLogUtil is the
// facade through which the game and the patcher log events.
#include <cstdint>
#include <string>

namespace PV
{
class EventTrackData
{
public:
    EventTrackData();
    virtual ~EventTrackData() = default;

    void FillFromShared();
    // "gameId=..&serverId=..&msg=<local time>|field|field..."; each value is percent-encoded
    // on its own (EncodeValue), so no value can add a field or a parameter.
    std::string ToText();

    // Plain values keep their bytes; '|', '&', '=', '%', '+', '#' and every character
    // outside the URL query set are written as %XX.
    static std::string EncodeValue(const std::string& value);

    std::string hostName, moduleName, gameId, serverId, eventId, logType;
    int32_t platType = -1, channel = -1;
    std::string uuid, macAddress, logCode, userId, roleId;
    int32_t roleLevel = -1;
    std::string ext1, ext2, osVersion, hardwareInfo;
    int32_t subChannelId = 0, appVersionCode = 0;
    std::string biVersion;
};

class BiLogUtil
{
public:
    static BiLogUtil* Instance();
    virtual ~BiLogUtil();

    bool Init(const std::string& baseUrl, const std::string& fallbackBase, const std::string& gameId);
    void UnInit();
    void ClearCache();

    void NotifyServerId(const std::string& v);
    void NotifyHostName(const std::string& v);
    void NotifyModuleName(const std::string& v);
    void NotifyUserId(const std::string& v);
    void NotifyRoleId(const std::string& v);
    void NotifyBiVersion(const std::string& v);
    void NotifyRoleLevel(int32_t v);
    void NotifySubChannelID(int32_t v);
    void NotifyAppVersionCode(int32_t v);
    void NotifyPlatTypeAndChannel(int32_t platType, int32_t channel);

    std::string GetUUID();
    std::string GetMacAddress();
    std::string GetOSVersion();
    std::string GetHardwareInfo();
    int32_t GetScreenWidth();
    int32_t GetScreenHeight();
    std::string GetResolution();

    void UploadLogByCode(const std::string& code);
    void UploadLogByCodeAndExtInfo(const std::string& code, const std::string& ext1, const std::string& ext2);
    void UploadStepLog(const std::string& code, int32_t first, int32_t second);

    bool IsInitialised() const { return initialised; }

private:
    BiLogUtil();
    bool initialised = false;
};
}
