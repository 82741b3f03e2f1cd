/*
 * Answers the engine's questions about the machine it runs on, from system calls, the main bundle,
 * the user defaults and the device-model functions. Language and memory size are cached in
 * atomics, where racing threads may repeat the work but store equivalent answers. The launch
 * storyboard name and the iPhone test are computed once under a guard. Reachability, processor
 * type and the idle timer are asked anew on each call.
 */
#include "Runtime/Platform/PlatformUtilities.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/Platform/DeviceModel.h"
#include "base/FormatString.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"

namespace
{
struct LanguageRow
{
    // Two letters and the terminator; lookups compare just the two letters.
    char code[3];
    int number;
};

// Searched in this order; the first match counts.
const LanguageRow kLanguages[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
// One past the highest number in the table.
const int kUnknownLanguage = 40;

// The system's font folders on Linux, in place of the phone's one system folder.
const char* const kSystemFontFolders[] = {"/usr/share/fonts", "/usr/local/share/fonts", nullptr};
// The closing null is how a reader finds the end, since GetFallbackFontNames hands out a bare
// pointer without a count. New names must go before it.
const char* const kFallbackFontNames[] = {
    "Hiragino Kaku Gothic ProN", "Heiti TC",     "Heiti SC",  "PingFang TC", "PingFang SC", "AppleSDGothic Neo",
    ".Sukhumvit Set UI",         "AppleGothic", "Noto Sans Yi", "Helvetica", ".LastResort", nullptr,
};

// -1 means not asked yet. The unknown language, 40, is not negative, so it is cached like a known
// one.
std::atomic<int> g_SystemLanguage{-1};
// 0 means not measured. A failed measurement stores 0 again, so the next call retries.
std::atomic<int> g_PhysicalMemoryMB{0};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsUnsupportedAttributeError(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}
}

std::string GetBundlePath()
{
    return GetApplicationFolder();
}

std::string GetDocumentsPath()
{
    return GetSystemSearchPath(kSearchPathDocuments);
}

std::string GetLibraryPath()
{
    const std::string home = GetUserHomeFolder();
    // An empty home stays an empty result, so callers can tell it from a real folder.
    return home.empty() ? std::string() : AppendPathName(home, "Library");
}

std::string GetCachesPath()
{
    return GetSystemSearchPath(kSearchPathCaches);
}

bool SetNoBackupAttribute(const std::string& path)
{
    const unsigned char value = 1;
    // Flags of 0 create the attribute or replace it, so marking a path twice succeeds.
    if (setxattr(path.c_str(), kNoBackupAttributeName, &value, 1, 0) == 0)
        return true;
    // A file system without extended attributes counts as success, so true does not prove that the
    // mark was stored. Other errors, such as a missing path, return false.
    return IsUnsupportedAttributeError(errno);
}

bool iPhoneImpl::ResetNoBackupFlag(const std::string& path)
{
    if (removexattr(path.c_str(), kNoBackupAttributeName) == 0)
        return true;
    // ENODATA means the attribute was not there, which is already the wanted state.
    return errno == ENODATA || IsUnsupportedAttributeError(errno);
}

const char* GetLaunchStoryboardName()
{
    static std::once_flag s_Once;
    static std::string s_Name;
    static bool s_Present = false;
    // Absence is remembered too: s_Present stays false and later calls return null without asking
    // the bundle again.
    std::call_once(s_Once, [] {
        const PlistValue* value = NSBundle::mainBundle().objectForInfoDictionaryKey("UILaunchStoryboardName");
        if (value && value->Is(PlistValue::kString))
        {
            s_Name = *value->AsString();
            s_Present = true;
        }
    });
    return s_Present ? s_Name.c_str() : nullptr;
}

int SystemLanguageForCode(const char* code)
{
    // The tests run left to right, so the second character is not read when the first is the
    // terminator.
    if (code == nullptr || code[0] == 0 || code[1] == 0)
        return kUnknownLanguage;
    for (const LanguageRow& row : kLanguages)
    {
        // Anything after the second letter is ignored, so "en-US" gives 10 just like "en". Case
        // matters: "EN" matches no row and gives 40.
        if (code[0] == row.code[0] && code[1] == row.code[1])
            return row.number;
    }
    return kUnknownLanguage;
}

int ApplicationImpl::get_systemLanguage()
{
    int language = g_SystemLanguage.load();
    if (language >= 0)
        return language;
    language = kUnknownLanguage;
    PlistValue languages;
    if (NSUserDefaults::standardUserDefaults().objectForKey("AppleLanguages", languages) && languages.AsArray() &&
        !languages.AsArray()->empty())
    {
        // Just the first preferred language counts. If the table lacks it, the answer is unknown
        // even when a later entry would match.
        const std::string* first = languages.AsArray()->front().AsString();
        if (first)
            language = SystemLanguageForCode(first->c_str());
    }
    g_SystemLanguage.store(language);
    return language;
}

int ApplicationImpl::get_internetReachability()
{
    // This machine has no cellular data: any running interface besides
    // loopback with an address counts as the local network.
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return 0;
    int reachability = 0;
    for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
    {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read below.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP) ||
            !(entry->ifa_flags & IFF_RUNNING))
            continue;
        // Entries of other families, such as link-layer ones, are passed over, so a running
        // interface without an IP address does not count.
        if (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6)
        {
            reachability = 2;
            // Leaving the loop instead of returning lets the list be freed below.
            break;
        }
    }
    freeifaddrs(interfaces);
    return reachability;
}

int GetPhysicalMemoryMB()
{
    int megabytes = g_PhysicalMemoryMB.load();
    if (megabytes > 0)
        return megabytes;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The product is taken in 64 bits because it can exceed 32: 1048576 pages of 4096 bytes are
    // 4294967296 bytes, and the shift by 20 makes that 4096 MB.
    if (pages > 0 && pageSize > 0)
        megabytes = (int)(((uint64_t)pages * (uint64_t)pageSize) >> 20);
    else
    {
        struct sysinfo info;
        // totalram is counted in units of mem_unit bytes, so it must be multiplied before the
        // shift.
        if (sysinfo(&info) == 0)
            megabytes = (int)(((uint64_t)info.totalram * info.mem_unit) >> 20);
    }
    g_PhysicalMemoryMB.store(megabytes);
    return megabytes;
}

std::string SystemInfoImpl::get_operatingSystem()
{
    const char* name = MovraSystemName();
    const char* version = MovraSystemVersion();
    // Passing null for %s is undefined, so a missing name or version becomes empty text.
    return FormatString("%s %s", name ? name : "", version ? version : "");
}

std::string SystemInfoImpl::get_processorType()
{
    utsname info;
    if (uname(&info) != 0 || info.machine[0] == 0)
        return "UNKNOWN";
    return info.machine;
}

bool SystemInfoImpl::get_supportsVibration()
{
    return IsIPhone();
}

const char* SystemInfoImpl::get_deviceModel()
{
    return MovraDeviceModel();
}

const char* SystemInfoImpl::get_deviceUniqueIdentifier()
{
    return MovraDeviceUniqueIdentifier();
}

const char* SystemInfoImpl::get_deviceName()
{
    return MovraDeviceName();
}

// Returns -1, 0 or 1, comparing runs of digits as numbers and other characters by byte value.
// "9.10" against "9.9" gives 1, because 10 has more digits than 9. Null is taken as empty text.
int CompareVersionNumbers(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    while (*a && *b)
    {
        if (IsDigit(*a) && IsDigit(*b))
        {
            // Leading zeros would spoil the length comparison below. Without them "08" equals "8",
            // and a run of zeros alone shrinks to length 0.
            while (*a == '0')
                ++a;
            while (*b == '0')
                ++b;
            size_t lengthA = 0;
            size_t lengthB = 0;
            while (IsDigit(a[lengthA]))
                ++lengthA;
            while (IsDigit(b[lengthB]))
                ++lengthB;
            // With zeros gone, the longer run is the larger number, so no conversion is needed and
            // long runs cannot overflow.
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            int order = strncmp(a, b, lengthA);
            if (order != 0)
                return order < 0 ? -1 : 1;
            a += lengthA;
            b += lengthB;
            continue;
        }
        if (*a != *b)
            return (unsigned char)*a < (unsigned char)*b ? -1 : 1;
        ++a;
        ++b;
    }
    // One text ran out first, and the one with characters left is the greater: "9.0" comes after
    // "9".
    if (*a)
        return 1;
    if (*b)
        return -1;
    return 0;
}

bool IsSystemVersionInRange(const char* min, const char* max)
{
    const char* version = MovraSystemVersion();
    // The range includes min and excludes max: from "8.0" to "9.0", "8.4" is inside and "9.0" is
    // not. A null or empty max can never be above the version, so the result is then false.
    return CompareVersionNumbers(version, min) >= 0 && CompareVersionNumbers(version, max) < 0;
}

bool IsIPhone()
{
    // Initialising a function-local static is thread-safe, so the model is tested once and the
    // answer kept.
    static const bool s_IsIPhone = [] {
        const char* model = MovraDeviceModel();
        return model != nullptr && strncmp(model, "iPhone", 6) == 0;
    }();
    return s_IsIPhone;
}

const char* GetSystemName()
{
    return MovraSystemName();
}

const char* GetSystemVersion()
{
    return MovraSystemVersion();
}

int GetDeviceGeneration()
{
    return MovraDeviceGeneration();
}

bool IsIdleTimerEnabled()
{
    UIApplication* application = UIApplication::sharedApplication();
    // Without an application object the timer is reported as enabled, and the setter below does
    // nothing.
    return application ? !application->isIdleTimerDisabled() : true;
}

void SetIdleTimerEnabled(bool enabled)
{
    if (UIApplication* application = UIApplication::sharedApplication())
        application->setIdleTimerDisabled(!enabled);
}


const char* const* GetSystemFontFolders()
{
    return kSystemFontFolders;
}

const char* const* GetFallbackFontNames()
{
    return kFallbackFontNames;
}

bool PlatformFocusHook(bool focus)
{
    return focus;
}

int PlatformPauseHook(int pauseState)
{
    return pauseState;
}
