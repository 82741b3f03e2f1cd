/*
 * Routes the analytics calls through one table of function pointers, g_Entries, which starts at a
 * table that records calls as text lines and can be switched to the native event log or to a
 * caller's own table. The public functions mostly convert: optional texts become C pointers on the
 * way in, returned texts become owned strings on the way out, and integer results become bool.
 * Recorded lines sit in one list behind g_RecordLock. The table pointer is read without a lock, so
 * choose the table before other threads start logging.
 */
#include "game/app/services/BiLogNative.h"

#include <mutex>

#include "QuarnEngine/Quarn/BiLog/BiLogApi.h"
#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"
#include "game/app/AppLog.h"

namespace Game::BiLogNative
{
namespace
{
// The stand-in keeps the newest lines only, so a long run cannot grow it without bound.
constexpr size_t kMaxRecorded = 1024;
std::mutex g_RecordLock;
// Does not lock: callers take g_RecordLock first and hold it while they use the reference.
std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}
// A std::string must not be built from a null pointer. Empty text stays empty, so the record tells
// the two apart: "NotifyUserId|" against "NotifyUserId|<null>".
std::string Arg(const char* text) { return text ? std::string(text) : std::string("<null>"); }
void Record(std::string line)
{
    std::lock_guard<std::mutex> lock(g_RecordLock);
    // The oldest line goes before the new one is added, so the list holds at most 1024 lines.
    if (Lines().size() >= kMaxRecorded)
        Lines().erase(Lines().begin());
    Lines().push_back(std::move(line));
}

// The initialisers are positional and must follow the field order of BiLogEntries. Many neighbours
// share a signature, so two swapped entries would still compile and record under the wrong name.
// The text getters return string literals, which must not be freed, hence the null FreeText.
const BiLogEntries kRecording = {
    [](const char* a, const char* b, const char* c) -> int32_t {
        Record("Init|" + Arg(a) + "|" + Arg(b) + "|" + Arg(c));
        return 1;
    },
    []() -> int32_t {
        Record("UnInit");
        return 1;
    },
    [](const char* t) { Record("NotifyServerId|" + Arg(t)); },
    [](const char* t) { Record("NotifyHostName|" + Arg(t)); },
    [](const char* t) { Record("NotifyModuleName|" + Arg(t)); },
    [](int32_t p, int32_t c) { Record("NotifyPlatTypeAndChannel|" + std::to_string(p) + "|" + std::to_string(c)); },
    [](const char* t) { Record("NotifyUserId|" + Arg(t)); },
    [](const char* t) { Record("NotifyRoleId|" + Arg(t)); },
    [](int32_t level) { Record("NotifyRoleLevel|" + std::to_string(level)); },
    [] { Record("NotifyClearCache"); },
    [](const char* code) { Record("UploadLogByLogCode|" + Arg(code)); },
    [](const char* code, const char* a, const char* b) {
        Record("UploadLogByLogCodeAndExtInfo|" + Arg(code) + "|" + Arg(a) + "|" + Arg(b));
    },
    []() -> const char* { return "00000000-0000-0000-0000-000000000000"; },
    []() -> const char* { return "02:00:00:00:00:00"; },
    []() -> const char* { return "0 X 0"; },
    []() -> const char* { return "Linux"; },
    []() -> const char* { return "stand-in"; },
    []() -> int32_t { return 0; },
    []() -> int32_t { return 0; },
    nullptr,
    [](void* handle) -> int32_t { return handle != nullptr ? 1 : 0; },
    [](void*) {},
};

// Same positional order as kRecording. Functions whose signature fits are listed directly and
// lambdas adapt the rest; UnInit, for one, reports 1 whenever BiLog_UnInit returns.
const BiLogEntries kNative = {
    BiLog_Init,
    []() -> int32_t {
        BiLog_UnInit();
        return 1;
    },
    BiLog_NotifyServerId,
    BiLog_NotifyHostName,
    BiLog_NotifyModuleName,
    BiLog_NotifyPlatTypeAndChannel,
    BiLog_NotifyUserId,
    BiLog_NotifyRoleId,
    BiLog_NotifyRoleLevel,
    BiLog_NotifyClearCache,
    [](const char* code) {
        // The null check serves only the log line, as appending a null pointer to a string is
        // undefined; the native call still gets the null itself.
        AppLog::Info(std::string("Analytics log: ") + (code ? code : ""));
        BiLog_UploadLogByLogCode(code);
    },
    [](const char* code, const char* a, const char* b) {
        // Only the code and the first info text are shown in the application log; the second goes
        // to the native call alone.
        AppLog::Info(std::string("Analytics log: ") + (code ? code : "") + " " + (a ? a : ""));
        BiLog_UploadLogByLogCodeAndExtInfo(code, a, b);
    },
    BiLog_GetUUID,
    BiLog_GetMacAddress,
    BiLog_GetResolution,
    BiLog_GetOSVersion,
    BiLog_GetHardwareInfo,
    BiLog_GetScreenWidth,
    BiLog_GetScreenHeight,
    nullptr, // the native log's getters share one buffer of their own
    // The patcher's native objects.
    [](void* handle) -> int32_t { return nativeobj_CallSlot2(handle) ? 1 : 0; },
    nativeobj_Delete,
};

// Never null, since SetEntries turns null into the recorder; the functions below rely on that and
// call through it unchecked.
const BiLogEntries* g_Entries = &kRecording;

// Borrows the text's buffer, so the pointer is good only while the optional lives unchanged. A
// missing text gives null, an empty one a pointer to an empty string.
const char* C(const OptText& text) { return text ? text->c_str() : nullptr; }

OptText TakeText(const char* text)
{
    if (!text)
        return std::nullopt;
    // The copy must come before FreeText, after which the native text may no longer be read.
    std::string copy(text);
    if (g_Entries->FreeText)
        g_Entries->FreeText(text);
    return copy;
}
} // namespace

bool Init(const OptText& a, const OptText& b, const OptText& c) { return g_Entries->Init(C(a), C(b), C(c)) != 0; }
bool UnInit() { return g_Entries->UnInit() != 0; }
void NotifyServerId(const OptText& text) { g_Entries->NotifyServerId(C(text)); }
void NotifyHostName(const OptText& text) { g_Entries->NotifyHostName(C(text)); }
void NotifyModuleName(const OptText& text) { g_Entries->NotifyModuleName(C(text)); }
void NotifyPlatTypeAndChannel(int32_t platType, int32_t channel)
{
    g_Entries->NotifyPlatTypeAndChannel(platType, channel);
}
void NotifyUserId(const OptText& text) { g_Entries->NotifyUserId(C(text)); }
void NotifyRoleId(const OptText& text) { g_Entries->NotifyRoleId(C(text)); }
void NotifyRoleLevel(int32_t level) { g_Entries->NotifyRoleLevel(level); }
void NotifyClearCache() { g_Entries->NotifyClearCache(); }
void UploadLogByLogCode(const OptText& code) { g_Entries->UploadLogByLogCode(C(code)); }
void UploadLogByLogCodeAndExtInfo(const OptText& code, const OptText& info1, const OptText& info2)
{
    g_Entries->UploadLogByLogCodeAndExtInfo(C(code), C(info1), C(info2));
}
OptText GetUUID() { return TakeText(g_Entries->GetUUID()); }
OptText GetMacAddress() { return TakeText(g_Entries->GetMacAddress()); }
OptText GetResolution() { return TakeText(g_Entries->GetResolution()); }
OptText GetOSVersion() { return TakeText(g_Entries->GetOSVersion()); }
OptText GetHardwareInfo() { return TakeText(g_Entries->GetHardwareInfo()); }
const char* GetUUIDPtr() { return g_Entries->GetUUID(); }
const char* GetMacAddressPtr() { return g_Entries->GetMacAddress(); }
const char* GetResolutionPtr() { return g_Entries->GetResolution(); }
const char* GetOSVersionPtr() { return g_Entries->GetOSVersion(); }
const char* GetHardwareInfoPtr() { return g_Entries->GetHardwareInfo(); }
int32_t GetScreenWidth() { return g_Entries->GetScreenWidth(); }
int32_t GetScreenHeight() { return g_Entries->GetScreenHeight(); }
void Log(const OptText& code) { UploadLogByLogCode(code); }
void LogWithExtInfo(const OptText& code, const OptText& info1, const OptText& info2)
{
    UploadLogByLogCodeAndExtInfo(code, info1, info2);
}
bool QueryNativeObject(void* handle) { return g_Entries->QueryNativeObject(handle) != 0; }
void DeleteNativeObject(void* handle) { g_Entries->DeleteNativeObject(handle); }

// Keeps the pointer and not a copy, so the table must outlive its use. Every slot except FreeText
// must be filled, because only that one is tested before the call.
void SetEntries(const BiLogEntries* entries) { g_Entries = entries ? entries : &kRecording; }
const BiLogEntries& NativeEntries() { return kNative; }
void UseNativeLog() { g_Entries = &kNative; }
// Compares addresses: a copy of the native table given to SetEntries answers false here.
bool UsesNativeLog() { return g_Entries == &kNative; }

std::vector<std::string> Recorded()
{
    std::lock_guard<std::mutex> lock(g_RecordLock);
    // The returned copy is made before the lock is released, so the caller can read it while other
    // threads go on recording.
    return Lines();
}

void ClearRecorded()
{
    std::lock_guard<std::mutex> lock(g_RecordLock);
    Lines().clear();
}
} // namespace Game::BiLogNative
