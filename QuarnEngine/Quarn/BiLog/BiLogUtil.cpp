#include "QuarnEngine/Quarn/BiLog/BiLogUtil.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "QuarnEngine/Quarn/BiLog/BiLogText.h"
#include "QuarnEngine/Quarn/BiLog/BilogUploader.h"
#include "QuarnEngine/Quarn/BiLog/LogShared.h"

namespace PV
{
namespace
{
bool KeepsItsBytes(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c)
    {
    case '-': case '.': case '_': case '~': case '!': case '$': case '\'': case '(': case ')': case '*':
    case ',': case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}
}

std::string EventTrackData::EncodeValue(const std::string& value)
{
    return PercentEncode(value, [](std::string_view text, size_t i) { return KeepsItsBytes(static_cast<unsigned char>(text[i])); });
}

EventTrackData::EventTrackData()
{
    long long seconds = static_cast<int32_t>(std::time(nullptr));
    uint32_t ticks = static_cast<uint32_t>(std::clock());
    long long random = std::rand();
    char text[96];
    std::snprintf(text, sizeof(text), "%d-%d-", static_cast<int32_t>(std::llabs(seconds)), static_cast<int32_t>(ticks));
    eventId = std::string(text) + std::to_string(std::llabs(random)) + "-" + LogShared::Instance()->GetMacAddress();
}

void EventTrackData::FillFromShared()
{
    LogShared* s = LogShared::Instance();
    if (hostName.empty()) hostName = s->GetHostName();
    if (moduleName.empty()) moduleName = s->GetModuleName();
    if (gameId.empty()) gameId = s->GetGameId();
    if (serverId.empty()) serverId = s->GetServerId();
    if (logType.empty()) logType = s->GetLogType();
    if (platType < 0) platType = s->GetPlatType();
    if (channel < 0) channel = s->GetChannel();
    if (uuid.empty()) uuid = s->GetUUID();
    if (macAddress.empty()) macAddress = s->GetMacAddress();
    if (userId.empty()) userId = s->GetUserId();
    if (roleId.empty()) roleId = s->GetRoleId();
    if (roleLevel < 0) roleLevel = s->GetRoleLevel();
    if (osVersion.empty()) osVersion = s->GetOSVersion();
    if (hardwareInfo.empty()) hardwareInfo = s->GetHardwareInfo();
    if (subChannelId == 0) subChannelId = s->GetSubChannelId();
    if (appVersionCode == 0) appVersionCode = s->GetAppVersionCode();
    if (biVersion.empty()) biVersion = s->GetBiVersion();
}

std::string EventTrackData::ToText()
{
    FillFromShared();
    const std::string date = LocalDateTimeText();
    std::string text = "gameId=" + EncodeValue(gameId) + "&serverId=" + EncodeValue(serverId) + "&msg=" + date;
    auto addText = [&text](const std::string& v) { text += "|" + EncodeValue(v); };
    auto addInt = [&text](int32_t v) { text += "|" + std::to_string(v); };
    addText(hostName);
    addText(moduleName);
    addText(gameId);
    addText(serverId);
    addText(eventId);
    addText(logType);
    addInt(platType);
    addInt(channel);
    addText(uuid);
    addText(macAddress);
    addText(logCode);
    addText(userId);
    addText(roleId);
    addInt(roleLevel);
    addText(ext1);
    addText(ext2);
    addText(osVersion);
    addText(hardwareInfo);
    addInt(subChannelId);
    addInt(appVersionCode);
    addText(biVersion);
    return text;
}

// ---------------------------------------------------------------------------------------

BiLogUtil* BiLogUtil::Instance()
{
    static BiLogUtil s_facade;
    return &s_facade;
}

BiLogUtil::BiLogUtil()
{
    LogShared::Instance()->Reset();
    // The uploader is built before the facade, so it is still there when the facade goes.
    BilogUploader::Instance();
}

BiLogUtil::~BiLogUtil()
{
    LogShared::Instance()->Reset();
    initialised = false;
}

bool BiLogUtil::Init(const std::string& baseUrl, const std::string& fallbackBase, const std::string& gameId)
{
    if (initialised)
        return true;
    initialised = true;
    // After ClearCache the uploader runs already and takes no game id: it is set here, or every
    // later text would carry an empty one.
    LogShared::Instance()->SetGameId(gameId);
    return BilogUploader::Instance()->Start(baseUrl, fallbackBase, gameId);
}

void BiLogUtil::UnInit()
{
    BilogUploader::Instance()->Stop();
    initialised = false;
}

void BiLogUtil::ClearCache()
{
    LogShared::Instance()->Reset();
    initialised = false;
}

void BiLogUtil::NotifyServerId(const std::string& v) { LogShared::Instance()->SetServerId(v); }
void BiLogUtil::NotifyHostName(const std::string& v) { LogShared::Instance()->SetHostName(v); }
void BiLogUtil::NotifyModuleName(const std::string& v) { LogShared::Instance()->SetModuleName(v); }
void BiLogUtil::NotifyUserId(const std::string& v) { LogShared::Instance()->SetUserId(v); }
void BiLogUtil::NotifyRoleId(const std::string& v) { LogShared::Instance()->SetRoleId(v); }
void BiLogUtil::NotifyBiVersion(const std::string& v) { LogShared::Instance()->SetBiVersion(v); }
void BiLogUtil::NotifyRoleLevel(int32_t v) { LogShared::Instance()->SetRoleLevel(v); }
void BiLogUtil::NotifySubChannelID(int32_t v) { LogShared::Instance()->SetSubChannelId(v); }
void BiLogUtil::NotifyAppVersionCode(int32_t v) { LogShared::Instance()->SetAppVersionCode(v); }

void BiLogUtil::NotifyPlatTypeAndChannel(int32_t platType, int32_t channel)
{
    LogShared::Instance()->SetChannel(channel);
    LogShared::Instance()->SetPlatType(platType);
}

std::string BiLogUtil::GetUUID() { return LogShared::Instance()->GetUUID(); }
std::string BiLogUtil::GetMacAddress() { return LogShared::Instance()->GetMacAddress(); }
std::string BiLogUtil::GetOSVersion() { return LogShared::Instance()->GetOSVersion(); }
std::string BiLogUtil::GetHardwareInfo() { return LogShared::Instance()->GetHardwareInfo(); }
int32_t BiLogUtil::GetScreenWidth() { return LogShared::Instance()->GetScreenWidth(); }
int32_t BiLogUtil::GetScreenHeight() { return LogShared::Instance()->GetScreenHeight(); }

std::string BiLogUtil::GetResolution()
{
    char text[48];
    std::snprintf(text, sizeof(text), "%d X %d", GetScreenWidth(), GetScreenHeight());
    return text;
}

void BiLogUtil::UploadLogByCode(const std::string& code)
{
    EventTrackData record;
    record.logCode = code;
    BilogUploader::Instance()->Push(record.ToText());
}

void BiLogUtil::UploadLogByCodeAndExtInfo(const std::string& code, const std::string& ext1, const std::string& ext2)
{
    EventTrackData record;
    record.logCode = code;
    record.ext1 = ext1;
    record.ext2 = ext2;
    BilogUploader::Instance()->Push(record.ToText());
}

void BiLogUtil::UploadStepLog(const std::string& code, int32_t first, int32_t second)
{
    UploadLogByCodeAndExtInfo(code, std::to_string(first), std::to_string(second));
}
}
