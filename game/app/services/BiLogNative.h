#pragma once
// BiLogNative: thin entries onto the native analytics event log. Texts cross as
// NUL-terminated UTF-8 copies (a missing text as a null pointer); returned native texts are
// copied into strings and handed back to the native allocator once when it owns them.
// The entries are a table: the recording stand-in by default (tests, tools), the native
// event log once UseNativeLog has been called (the player).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
typedef std::optional<std::string> OptText;

struct BiLogEntries
{
    int32_t (*Init)(const char*, const char*, const char*);
    int32_t (*UnInit)();
    void (*NotifyServerId)(const char*);
    void (*NotifyHostName)(const char*);
    void (*NotifyModuleName)(const char*);
    void (*NotifyPlatTypeAndChannel)(int32_t, int32_t);
    void (*NotifyUserId)(const char*);
    void (*NotifyRoleId)(const char*);
    void (*NotifyRoleLevel)(int32_t);
    void (*NotifyClearCache)();
    void (*UploadLogByLogCode)(const char*);
    void (*UploadLogByLogCodeAndExtInfo)(const char*, const char*, const char*);
    const char* (*GetUUID)();
    const char* (*GetMacAddress)();
    const char* (*GetResolution)();
    const char* (*GetOSVersion)();
    const char* (*GetHardwareInfo)();
    int32_t (*GetScreenWidth)();
    int32_t (*GetScreenHeight)();
    // Frees a text a getter returned; null when the native side keeps its texts.
    void (*FreeText)(const char*);
    int32_t (*QueryNativeObject)(void*);
    void (*DeleteNativeObject)(void*);
};

namespace BiLogNative
{
bool Init(const OptText& a, const OptText& b, const OptText& c);
bool UnInit();
void NotifyServerId(const OptText& text);
void NotifyHostName(const OptText& text);
void NotifyModuleName(const OptText& text);
void NotifyPlatTypeAndChannel(int32_t platType, int32_t channel);
void NotifyUserId(const OptText& text);
void NotifyRoleId(const OptText& text);
void NotifyRoleLevel(int32_t level);
void NotifyClearCache();
void UploadLogByLogCode(const OptText& code);
void UploadLogByLogCodeAndExtInfo(const OptText& code, const OptText& info1, const OptText& info2);
OptText GetUUID();
OptText GetMacAddress();
OptText GetResolution();
OptText GetOSVersion();
OptText GetHardwareInfo();
// The pointer forms: the native text as it came (not freed; the caller owns it).
const char* GetUUIDPtr();
const char* GetMacAddressPtr();
const char* GetResolutionPtr();
const char* GetOSVersionPtr();
const char* GetHardwareInfoPtr();
int32_t GetScreenWidth();
int32_t GetScreenHeight();
void Log(const OptText& code);
void LogWithExtInfo(const OptText& code, const OptText& info1, const OptText& info2);
bool QueryNativeObject(void* handle);
void DeleteNativeObject(void* handle);

// Entry tables. Null restores the recording stand-in.
void SetEntries(const BiLogEntries* entries);
// The native event log's entries (QuarnEngine's BiLog), which upload over HTTP.
const BiLogEntries& NativeEntries();
void UseNativeLog();
// Whether the entries are the native event log's (else the recorder's).
bool UsesNativeLog();

// The recording stand-in's calls, as "name|arg|arg..." lines ("<null>" for a null text).
std::vector<std::string> Recorded();
void ClearRecorded();
} // namespace BiLogNative
} // namespace Game
