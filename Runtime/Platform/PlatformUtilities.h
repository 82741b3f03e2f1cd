#pragma once
// The small platform services the engine calls: application and user folders,
// the backup-exclusion flag, the system language, network reachability,
// processor and memory figures, system-version tests, device queries, the
// idle timer, the monotonic clock, the font lists and two empty hooks.
#include <cstdint>
#include <string>

#include "Runtime/Core/SystemClock.h"

// Folders. The bundle is the engine's application folder; Documents, Library
// and Caches are those of the user home folder that the shell sets.
std::string GetBundlePath();
std::string GetDocumentsPath();
std::string GetLibraryPath();
std::string GetCachesPath();

// The extended attribute that keeps a file out of backups ("user." on Linux).
inline constexpr const char* kNoBackupAttributeName = "user.com.apple.MobileBackup";
// Marks the path; on a file system without extended attributes nothing is
// marked. False when the path cannot be marked for another reason.
bool SetNoBackupAttribute(const std::string& path);
// The "Info.plist" value "UILaunchStoryboardName", read once; null when absent.
const char* GetLaunchStoryboardName();

namespace ApplicationImpl
{
// The language number of the user's first preferred language (40 when
// unknown); computed once.
int get_systemLanguage();
// 0 no network, 1 cellular data, 2 any other network.
int get_internetReachability();
}

namespace iPhoneImpl
{
bool ResetNoBackupFlag(const std::string& path);
}

// The number of the language of a language code ("zh-Hans" -> 6); 40 when
// its first two characters name no known language.
int SystemLanguageForCode(const char* code);

// Physical memory in MiB, computed once; 0 when it cannot be read.
int GetPhysicalMemoryMB();

namespace SystemInfoImpl
{
std::string get_operatingSystem();
std::string get_processorType();
bool get_supportsVibration();
const char* get_deviceModel();
const char* get_deviceUniqueIdentifier();
const char* get_deviceName();
}

// <0, 0, >0 comparing two version texts with runs of digits taken as numbers
// ("4.10" after "4.9"; "4.3.5" after "4.3").
int CompareVersionNumbers(const char* a, const char* b);
// The system version is at least min and below max.
bool IsSystemVersionInRange(const char* min, const char* max);
bool IsIPhone();
const char* GetSystemName();
const char* GetSystemVersion();
int GetDeviceGeneration();

// The idle timer of the shared application (enabled when there is none).
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// Null-terminated lists for the font code.
const char* const* GetSystemFontFolders();
const char* const* GetFallbackFontNames();

// Called when the application focus or the pause state changes; nothing to do here.
bool PlatformFocusHook(bool focus);
int PlatformPauseHook(int pauseState);
