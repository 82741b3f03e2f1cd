/*
 * Tests the property-list store behind NSUserDefaults, along with the language list and the device
 * identifiers that are read through it. Tests use paths inside the fixture's temporary folder, and
 * a restart is imitated by opening a second object on the same path or by resetting the shared
 * instance. Tests of the shared instance redirect its location with environment variables, so they
 * reset it after the change and again at the end. Failures show up as return values and as console
 * lines, which the fixture captures.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/UIDevice.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// The hook appends without a lock, so the tested code has to log on the test's own thread.
std::vector<std::string> g_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

class UserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty path would turn the file names below into paths outside the temporary folder; a
        // failure here skips the test body.
        ASSERT_FALSE(temp.Path().empty());
        g_Console.clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // The entries are full paths, as the comparisons with path show, and the set makes the order
    // of the listing irrelevant.
    std::set<std::string> FolderEntries(const std::string& folder)
    {
        std::set<std::string> entries;
        ListDirectory(folder, entries);
        return entries;
    }

    ShellTempDir temp;
};
}

TEST_F(UserDefaultsTest, ValuesSurviveARestart)
{
    // The test does not create config/movra itself, so the save has to.
    const std::string path = temp / "config/movra/UserDefaults.plist";
    {
        NSUserDefaults defaults(path);
        defaults.setInteger("MovraGraphicsQuality", 3);
        defaults.setString("name", "Ada");
        defaults.setObject("ratio", PlistValue::Real(0.5));
        defaults.setString("gone", "x");
        // Set and removed before the first save, so the key must not reach the file.
        defaults.removeObjectForKey("gone");
        ASSERT_TRUE(defaults.synchronize());
    }
    NSUserDefaults reread(path);
    PlistValue value;
    ASSERT_TRUE(reread.objectForKey("MovraGraphicsQuality", value));
    EXPECT_EQ(value, PlistValue::Integer(3));
    ASSERT_TRUE(reread.objectForKey("name", value));
    EXPECT_EQ(value, PlistValue::String("Ada"));
    ASSERT_TRUE(reread.objectForKey("ratio", value));
    EXPECT_EQ(value, PlistValue::Real(0.5));  // a real stays a real, not an integer
    EXPECT_FALSE(reread.hasObjectForKey("gone"));
}

TEST_F(UserDefaultsTest, WritesAtomicallyAndOnlyWhenSomethingChanged)
{
    const std::string path = temp / "UserDefaults.plist";
    NSUserDefaults defaults(path);
    // Having nothing to save counts as success, so the return value alone does not tell whether a
    // file was written.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(IsFileAtPath(path));  // nothing set, nothing written

    defaults.setInteger("a", 1);
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(IsFileAtPath(path));
    // The temporary file was renamed over the target: nothing else is left beside it.
    EXPECT_EQ(FolderEntries(temp.Path()), (std::set<std::string>{path}));

    // An old file is replaced as a whole.
    defaults.setInteger("a", 2);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(FolderEntries(temp.Path()), (std::set<std::string>{path}));
    PlistValue value;
    // A temporary second object reads the value from disk, not from the memory of defaults.
    ASSERT_TRUE(NSUserDefaults(path).objectForKey("a", value));
    EXPECT_EQ(value, PlistValue::Integer(2));
}

TEST_F(UserDefaultsTest, AnUnwritableFolderFailsWithAnErrorAndKeepsTheValues)
{
    // A regular file stands where the folder would have to be, so the save fails whatever
    // permissions the test runs with.
    ASSERT_TRUE(WriteBytesToFile("x", 1, temp / "file"));
    NSUserDefaults defaults(temp / "file/UserDefaults.plist");
    defaults.setInteger("a", 1);
    EXPECT_FALSE(defaults.synchronize());
    ASSERT_FALSE(g_Console.empty());
    EXPECT_NE(g_Console[0].find("Saving user defaults failed"), std::string::npos) << g_Console[0];
    // A failed save leaves the value in memory.
    EXPECT_TRUE(defaults.hasObjectForKey("a"));
    // The failed save also leaves no temporary file behind.
    EXPECT_EQ(FolderEntries(temp.Path()), (std::set<std::string>{temp / "file"}));
}

TEST_F(UserDefaultsTest, ADamagedFileIsReportedAndStartsEmpty)
{
    const std::string path = temp / "UserDefaults.plist";
    // The first text breaks off in the middle; the second is complete but holds a string where a
    // dictionary is expected. Both count as damaged.
    for (const char* text : {"<plist><dict><key>a</key>", "<plist><string>not a dictionary</string></plist>"})
    {
        ASSERT_TRUE(WriteBytesToFile(text, strlen(text), path));
        // Cleared on each pass, so the first line belongs to the object opened just below.
        g_Console.clear();
        NSUserDefaults defaults(path);
        EXPECT_FALSE(defaults.hasObjectForKey("a"));
        ASSERT_FALSE(g_Console.empty());
        EXPECT_NE(g_Console[0].find("is damaged"), std::string::npos) << g_Console[0];
    }
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptBesideTheFirstSave)
{
    const std::string path = temp / "UserDefaults.plist";
    const std::string damaged = "<plist><dict><key>a</key><integer>1";
    ASSERT_TRUE(WriteBytesToFile(damaged.data(), damaged.size(), path));
    NSUserDefaults defaults(path);

    // Nothing changed: nothing is written, the bad file stays where it is.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(FolderEntries(temp.Path()), (std::set<std::string>{path}));

    // Drops the report made on opening, so that the count of 1 below covers only what the save
    // logs.
    g_Console.clear();
    defaults.setInteger("b", 2);
    ASSERT_TRUE(defaults.synchronize());
    // The bad file moves aside under a new name and the new file takes its place, so both are
    // present after this save.
    EXPECT_EQ(FolderEntries(temp.Path()), (std::set<std::string>{path, path + ".damaged"}));
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(kept, path + ".damaged"));
    EXPECT_EQ(kept, damaged);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_NE(g_Console[0].find("kept as " + path + ".damaged"), std::string::npos) << g_Console[0];
    PlistValue value;
    ASSERT_TRUE(NSUserDefaults(path).objectForKey("b", value));
    EXPECT_EQ(value, PlistValue::Integer(2));

    // Later saves replace only the good file.
    g_Console.clear();
    // If this save moved the existing file aside again, the good contents would replace the
    // damaged bytes kept earlier.
    defaults.setInteger("b", 3);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_TRUE(g_Console.empty());
    ASSERT_TRUE(ReadWholeFile(kept, path + ".damaged"));
    EXPECT_EQ(kept, damaged);
}

TEST_F(UserDefaultsTest, LanguagesComeFromTheLocaleEnvironmentUnlessSet)
{
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE wins over LANG and may list several entries separated by colons; LC_ALL also wins
    // over LANG. The encoding after the dot and the modifier after the @ are dropped and the
    // underscore becomes a hyphen, so "sr_RS@latin" gives "sr-RS". The locale C names no language
    // and gives an empty list.
    const Case cases[] = {
        {"zh_CN:en_US", nullptr, "de_DE.UTF-8", {"zh-CN", "en-US"}},
        {nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR"}},
        {nullptr, "sr_RS@latin", "de_DE", {"sr-RS"}},
        {nullptr, nullptr, "C.UTF-8", {}},
        {nullptr, nullptr, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        // All four variables are cleared on each pass, so the locale of the machine running the
        // test cannot leak into the result.
        ScopedEnvironment env;
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.Clear(name);
        if (c.language)
            env.Set("LANGUAGE", c.language);
        if (c.lcAll)
            env.Set("LC_ALL", c.lcAll);
        if (c.lang)
            env.Set("LANG", c.lang);
        EXPECT_EQ(SystemPreferredLanguages(), c.expected) << (c.lang ? c.lang : "-");

        NSUserDefaults defaults(temp / "UserDefaults.plist");
        PlistValue value;
        // The key is found even when no language is known; its value is then an array of size 0.
        ASSERT_TRUE(defaults.objectForKey("AppleLanguages", value));
        ASSERT_TRUE(value.Is(PlistValue::kArray));
        EXPECT_EQ(value.AsArray()->size(), c.expected.size());
    }
    NSUserDefaults defaults(temp / "UserDefaults.plist");
    // A value set explicitly takes precedence over the list derived from the environment.
    defaults.setObject("AppleLanguages", PlistValue::MakeArray({PlistValue::String("ja")}));
    PlistValue value;
    ASSERT_TRUE(defaults.objectForKey("AppleLanguages", value));
    EXPECT_EQ(*value.AsArray()->at(0).AsString(), "ja");
}

TEST_F(UserDefaultsTest, TheStandardDefaultsLiveUnderTheConfigFolder)
{
    ScopedEnvironment env;
    env.Set("XDG_CONFIG_HOME", temp / "Documents");
    // Drops an instance that may have been opened under another folder, so the next access uses
    // the redirected path.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(NSUserDefaults::StandardPath(), temp / "Documents/movra/UserDefaults.plist");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().GetPath(), NSUserDefaults::StandardPath());

    env.Clear("XDG_CONFIG_HOME");
    env.Set("HOME", temp / "home");
    // The path follows the environment without a reset, because it is worked out on each call;
    // only the shared instance keeps the path it was opened with. With XDG_CONFIG_HOME cleared, it
    // falls back to .config under HOME.
    EXPECT_EQ(NSUserDefaults::StandardPath(), temp / "home/.config/movra/UserDefaults.plist");
    // Keeps later tests from picking up a shared instance that still points into this test's
    // folder.
    NSUserDefaults::resetStandardUserDefaults();
}

TEST_F(UserDefaultsTest, TheVendorIdentifierIsAStableUuidKeptInTheDefaults)
{
    ScopedEnvironment env;
    env.Set("XDG_CONFIG_HOME", temp / "config");
    NSUserDefaults::resetStandardUserDefaults();
    const std::string first = UIDevice::currentDevice().identifierForVendor();
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens. The first hyphen is at index 8,
    // and index 14 holds the version digit, 4 for a random one.
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first[8], '-');
    EXPECT_EQ(first[14], '4');
    EXPECT_EQ(UIDevice::currentDevice().identifierForVendor(), first);

    NSUserDefaults::resetStandardUserDefaults();  // as after a restart
    // This holds only if the identifier reached the disk, because the reset dropped the instance
    // that held it.
    EXPECT_EQ(UIDevice::currentDevice().identifierForVendor(), first);
    NSUserDefaults::resetStandardUserDefaults();
}

TEST_F(UserDefaultsTest, TheAdvertisingIdentifierIsItsOwnUuidKeptPerUserFolderUntilRemoved)
{
    ScopedEnvironment env;
    env.Set("XDG_CONFIG_HOME", temp / "config");
    NSUserDefaults::resetStandardUserDefaults();
    const std::string first = UIDevice::currentDevice().advertisingIdentifier();
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first[14], '4');
    // The two identifiers are stored separately, so asking for one must not return the other.
    EXPECT_NE(first, UIDevice::currentDevice().identifierForVendor());
    NSUserDefaults::resetStandardUserDefaults();  // as after a restart
    EXPECT_EQ(UIDevice::currentDevice().advertisingIdentifier(), first);

    // Another user folder has its own; removing the entry makes a new one.
    env.Set("XDG_CONFIG_HOME", temp / "other");
    // The shared instance would otherwise go on using the first folder's file.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_NE(UIDevice::currentDevice().advertisingIdentifier(), first);
    env.Set("XDG_CONFIG_HOME", temp / "config");
    NSUserDefaults::resetStandardUserDefaults();
    // The first folder's file still holds the old identifier, so it has to be removed from the
    // freshly opened instance before the next request can make a new one.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(kAdvertisingIdentifierKey);
    const std::string renewed = UIDevice::currentDevice().advertisingIdentifier();
    EXPECT_EQ(renewed.size(), 36u);
    // A different value also shows that the old one is not remembered anywhere outside the
    // defaults.
    EXPECT_NE(renewed, first);
    NSUserDefaults::resetStandardUserDefaults();
}
