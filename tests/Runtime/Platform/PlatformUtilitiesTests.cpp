/*
 * Checks the platform layer's answers on language, versions, folders, hardware, time and fonts,
 * partly against tables and partly against the system calls and device objects that hold the same
 * facts. Some state is shared by the whole process: the system language is kept after it is first
 * asked for, and the folders and user defaults are global. The tests reset the folders and
 * defaults they change, but the kept language stays. The idle timer depends on whether a shared
 * UIApplication exists at that moment.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "base/FileUtilities.h"
#include "base/SystemFolders.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "tests/platform/uikit/ShellTestSupport.h"

TEST(PlatformUtilities, LanguageCodesMapToLanguageNumbers)
{
    // Old and new codes share a number: iw and he give 17, in and id give 20. Unknown codes give
    // 40, not 0, which is a real entry for af. The lookup is case-sensitive, so EN is unknown, and
    // a cut code such as e does not match en.
    const std::vector<std::pair<const char*, int>> cases = {
        {"zh-Hans", 6}, {"pt-BR", 28}, {"iw", 17}, {"he", 17}, {"hr", 31}, {"sr", 31}, {"id", 20}, {"in", 20},
        {"nb", 26},     {"no", 26},    {"en", 10}, {"af", 0},  {"vi", 39}, {"xx", 40}, {"e", 40},  {"", 40},
        {"EN", 40},
    };
    for (const auto& [code, number] : cases)
        EXPECT_EQ(SystemLanguageForCode(code), number) << code;
    EXPECT_EQ(SystemLanguageForCode(nullptr), 40);
}

TEST(PlatformUtilities, SystemLanguageComesFromThePreferredLanguagesOnce)
{
    ShellTempDir temp;
    ScopedEnvironment env;
    // Points the settings at a temporary folder, so a language stored by the user running the
    // tests cannot get in.
    env.Set("XDG_CONFIG_HOME", temp.Path());
    env.Set("LANGUAGE", "pt_BR:en");
    // Reset after the variables are set, so the defaults are built from the new environment. The
    // first entry of the list wins: pt_BR gives 28, the number pt-BR has in the table above.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(ApplicationImpl::get_systemLanguage(), 28);
    env.Set("LANGUAGE", "ja");
    EXPECT_EQ(ApplicationImpl::get_systemLanguage(), 28);  // kept for the process
    NSUserDefaults::resetStandardUserDefaults();
}

TEST(PlatformUtilities, VersionsCompareNumerically)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 4.10 is later than 4.9 although it sorts earlier as text, and
    // 06.1 equals 6.1. When one version runs out first it is the earlier one: 4.3 comes before
    // 4.3.5.
    const Case cases[] = {
        {"4.3.5", "4.3", 1}, {"4.3", "4.3.5", -1}, {"5.0", "4.3", 1}, {"4.2", "4.3", -1}, {"4.10", "4.9", 1},
        {"6.1.0", "6.1.0", 0}, {"06.1", "6.1", 0}, {"9.0", "10.0", -1}, {"", "1", -1}, {"8.0", "8.0b", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersionNumbers(c.a, c.b), c.order) << c.a << " vs " << c.b;

    const std::string version = GetSystemVersion();
    EXPECT_TRUE(IsSystemVersionInRange("0", "999999"));
    // The range includes its lower end and excludes its upper one: the version itself passes as
    // the minimum, but a range from it to itself is empty.
    EXPECT_TRUE(IsSystemVersionInRange(version.c_str(), (version + ".1").c_str()));
    EXPECT_FALSE(IsSystemVersionInRange(version.c_str(), version.c_str()));
    EXPECT_FALSE(IsSystemVersionInRange("999999", "9999999"));
}

TEST(PlatformUtilities, FoldersFollowTheShellsHomeAndBundle)
{
    SetApplicationFolder("/games/demo");
    SetUserHomeFolder("/home/player/.local/share/movra");
    EXPECT_EQ(GetBundlePath(), "/games/demo");
    EXPECT_EQ(GetDocumentsPath(), "/home/player/.local/share/movra/Documents");
    EXPECT_EQ(GetLibraryPath(), "/home/player/.local/share/movra/Library");
    EXPECT_EQ(GetCachesPath(), "/home/player/.local/share/movra/Library/Caches");
    // Both folders are process-wide, so they are cleared for the tests that follow.
    SetApplicationFolder(std::string());
    SetUserHomeFolder(std::string());
}

TEST(PlatformUtilities, TheBackupFlagIsSetAndClearedWhereAttributesExist)
{
    ShellTempDir temp;
    const std::string file = temp / "save.dat";
    ASSERT_TRUE(WriteBytesToFile("x", 1, file));
    ASSERT_TRUE(SetNoBackupAttribute(file));
    unsigned char value = 0;
    // Read with the system call, because setting the flag must report success even on a file
    // system without attributes; this call finds out whether to skip the rest.
    const ssize_t size = getxattr(file.c_str(), kNoBackupAttributeName, &value, 1);
    if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    ASSERT_EQ(size, 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(iPhoneImpl::ResetNoBackupFlag(file));
    EXPECT_LT(getxattr(file.c_str(), kNoBackupAttributeName, &value, 1), 0);
    EXPECT_TRUE(iPhoneImpl::ResetNoBackupFlag(file));  // nothing left to remove is fine

    // A missing file is a failure for both functions, unlike a missing attribute on a file that
    // exists.
    EXPECT_FALSE(SetNoBackupAttribute(temp / "missing"));
    EXPECT_FALSE(iPhoneImpl::ResetNoBackupFlag(temp / "missing"));
}

TEST(PlatformUtilities, MachineFiguresAreTheRealOnes)
{
    EXPECT_GE(GetProcessorCount(), 1);
    // An upper bound and not an equality: the function may report fewer processors than are
    // online.
    EXPECT_LE(GetProcessorCount(), (int)sysconf(_SC_NPROCESSORS_ONLN));
    struct sysinfo info;
    ASSERT_EQ(sysinfo(&info), 0);
    // The total is counted in units of mem_unit, and the product is taken in 64 bits before the
    // shift to megabytes. With 8 GiB, 2^33 bytes shifted by 20 gives 8192.
    EXPECT_EQ(GetPhysicalMemoryMB(), (int)(((uint64_t)info.totalram * info.mem_unit) >> 20));
    EXPECT_GT(GetPhysicalMemoryMB(), 0);

    utsname machine;
    ASSERT_EQ(uname(&machine), 0);
    EXPECT_EQ(SystemInfoImpl::get_processorType(), machine.machine);
    // The system and the model are the device record's, not the kernel's.
    const DeviceRecord device = UIDevice::currentDevice().record();
    EXPECT_EQ(GetSystemVersion(), device.systemVersion);
    EXPECT_EQ(SystemInfoImpl::get_operatingSystem(), device.systemName + " " + device.systemVersion);
    EXPECT_EQ(std::string(SystemInfoImpl::get_deviceModel()), device.machine);
    EXPECT_FALSE(IsIPhone());
    EXPECT_FALSE(SystemInfoImpl::get_supportsVibration());
    EXPECT_EQ(GetDeviceGeneration(), 0);
    // The test machine may be online or offline, so two answers are accepted; 1 is not among them.
    const int reachability = ApplicationImpl::get_internetReachability();
    EXPECT_TRUE(reachability == 0 || reachability == 2) << reachability;
}

TEST(PlatformUtilities, MonotonicSecondsStartAtZeroAndNeverGoBack)
{
    // An exact zero means that the count starts with this call, so nothing in the process may have
    // asked for the time before.
    EXPECT_EQ(GetMonotonicSeconds(), 0.0);
    double previous = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetMonotonicSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_LT(previous, 5.0);
}

TEST(PlatformUtilities, TheIdleTimerIsTheSharedApplications)
{
    EXPECT_TRUE(IsIdleTimerEnabled());  // no application yet
    // With no application to hold the setting, this request is lost: the timer is still enabled
    // once the application below exists.
    SetIdleTimerEnabled(false);
    FakeClock clock;
    RunLoop loop(&clock);
    UIApplicationDelegate delegate;
    // The clock, loop and delegate are declared first so that they are destroyed after the
    // application that uses them.
    UIApplication application(delegate, loop);
    EXPECT_TRUE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    // The application stores the opposite sense, so disabling the timer here sets its disabled
    // flag to true.
    EXPECT_TRUE(application.isIdleTimerDisabled());
    SetIdleTimerEnabled(true);
    EXPECT_FALSE(application.isIdleTimerDisabled());
}

TEST(PlatformUtilities, FontListsAreNullTerminated)
{
    std::vector<std::string> folders;
    // The list carries no count; the null pointer at its end is what stops this loop, and the one
    // for the font names.
    for (const char* const* folder = GetSystemFontFolders(); *folder; ++folder)
        folders.push_back(*folder);
    EXPECT_EQ(folders.front(), "/usr/share/fonts");
    std::vector<std::string> names;
    for (const char* const* name = GetFallbackFontNames(); *name; ++name)
        names.push_back(*name);
    // Asserted so that front and back are not called on an empty vector. A change to the fallback
    // list must change this count too.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(names.back(), ".LastResort");
    EXPECT_TRUE(PlatformFocusHook(true));
    EXPECT_EQ(PlatformPauseHook(2), 2);
}

TEST(PlatformUtilities, TheLaunchStoryboardNameComesFromTheBundleOnce)
{
    ShellTempDir bundle;
    const std::string info = "<plist><dict><key>UILaunchStoryboardName</key><string>Launch</string></dict></plist>";
    ASSERT_TRUE(WriteBytesToFile(info.data(), info.size(), bundle / "Info.plist"));
    // The Info.plist is written before the folder is set, so it is in place when the bundle is
    // read.
    SetApplicationFolder(bundle.Path());
    ASSERT_NE(GetLaunchStoryboardName(), nullptr);
    EXPECT_STREQ(GetLaunchStoryboardName(), "Launch");
    SetApplicationFolder(std::string());
}
