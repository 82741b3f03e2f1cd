/*
 * Checks how the install mode, identifier and version are worked out from a bundle's files, then
 * the modified-device test, the string helpers and the exception handler. The profile is tested in
 * stages: cutting the plist out of the signed text, naming a mode from the parsed plist, and both
 * together through a temporary bundle. The application folder is shared by the whole process, so
 * the bundle test sets it before asking and clears it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Runtime/Platform/MovraEngineCloudUtil.h"
#include "Runtime/Platform/UnhandledExceptionHandler.h"
#include "base/FileUtilities.h"
#include "base/SystemFolders.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// Takes ownership of a string returned by the tested functions: it copies the text and frees the
// original. Null becomes a visible marker, so a test can tell a missing string from one that was
// returned.
std::string TakeText(char* text)
{
    if (!text)
        return "(null)";
    std::string copy = text;
    // The tested functions must hand out memory from malloc, since it is released with free here.
    free(text);
    return copy;
}

// Wrats the keys under test in a complete plist and parses it. A parse failure is recorded without
// stopping the test, as a GoogleTest assertion cannot leave a function that returns a value.
PlistValue Profile(const std::string& body)
{
    const std::string text = "<plist><dict>" + body + "</dict></plist>";
    PlistValue value;
    std::string error;
    EXPECT_TRUE(ParsePropertyList(text.data(), text.size(), value, error)) << error;
    return value;
}

// One entry is enough to count as a device list; the case with an empty array below gives the
// store mode instead.
const char kDevices[] = "<key>ProvisionedDevices</key><array><string>0011</string></array>";
}

TEST(Provisioning, ThePlistIsCutFromTheProfileText)
{
    using Util = MovraEngineCloudMobileProvisionUtil;
    // The cut begins at the plist tag, so the signature bytes and the XML declaration before it
    // are dropped along with what follows the closing tag.
    EXPECT_EQ(Util::ExtractPlistText("\x30\x82sig<?xml?><plist><dict/></plist>\x00tail"),
              std::optional<std::string>("<plist><dict/></plist>"));
    // Nothing before "<plist" (after white space): no property list at all.
    EXPECT_EQ(Util::ExtractPlistText("<plist><dict/></plist>"), std::nullopt);
    EXPECT_EQ(Util::ExtractPlistText("  \n<plist><dict/></plist>"), std::nullopt);
    EXPECT_EQ(Util::ExtractPlistText("binary only"), std::nullopt);
    EXPECT_EQ(Util::ExtractPlistText(""), std::nullopt);
    // A missing end takes the rest of the text and ends it.
    EXPECT_EQ(Util::ExtractPlistText("x<plist><dict/>"), std::optional<std::string>("<plist><dict/></plist>"));
}

TEST(Provisioning, InstallModeFollowsTheProfile)
{
    using Util = MovraEngineCloudMobileProvisionUtil;
    struct Case
    {
        std::string body;
        const char* mode;
    };
    // The rows fix which key wins. ProvisionsAllDevices set to true beats a device list; with a
    // list, get-task-allow chooses between dev_release and adhoc. A flag that is present but false
    // has no effect.
    const Case cases[] = {
        {"", "store"},
        {"<key>ProvisionsAllDevices</key><true/>" + std::string(kDevices), "enterprise"},
        {kDevices, "adhoc"},
        {std::string(kDevices) + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
         "dev_release"},
        {std::string(kDevices) + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>", "adhoc"},
        {"<key>ProvisionedDevices</key><array/>", "store"},
        {"<key>ProvisionsAllDevices</key><false/>", "store"},
    };
    for (const Case& c : cases)
    {
        const PlistValue profile = Profile(c.body);
        EXPECT_STREQ(Util::InstallModeForProfile(&profile), c.mode) << c.body;
    }
    // No profile at all gives null, not the store mode, so callers must be ready for it.
    EXPECT_EQ(Util::InstallModeForProfile(nullptr), nullptr);
}

TEST(Provisioning, TheBundleAnswersInstallModeVersionAndIdentifier)
{
    ShellTempDir bundle;
    // Binary bytes stand on both sides of the plist as in a signed profile, so the mode depends on
    // the cutting as well as on the keys. One device without get-task-allow makes it adhoc.
    const std::string profile = std::string("\x30\x82\x01signed-data<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>") +
                                kDevices + "</dict></plist>\x01\x02trailer";
    ASSERT_TRUE(WriteBytesToFile(profile.data(), profile.size(), bundle / "embedded.mobileprovision"));
    const std::string info = "<plist><dict><key>CFBundleIdentifier</key><string>org.example.game</string>"
                             "<key>CFBundleShortVersionString</key><string>1.2</string></dict></plist>";
    ASSERT_TRUE(WriteBytesToFile(info.data(), info.size(), bundle / "Info.plist"));
    SetApplicationFolder(bundle.Path());

    EXPECT_EQ(TakeText(MovraCloudGetInstallMode()), "adhoc");
    EXPECT_EQ(TakeText(MovraCloudGetBundleIdentifier()), "org.example.game");
    EXPECT_EQ(TakeText(MovraCloudGetAppVersion()), "1.2");  // only the short version exists

    // With both keys present CFBundleVersion wins, so the answer is 1.2.345; the short version
    // served above as the fallback.
    const std::string both = "<plist><dict><key>CFBundleVersion</key><string>1.2.345</string>"
                             "<key>CFBundleShortVersionString</key><string>1.2</string></dict></plist>";
    ASSERT_TRUE(WriteBytesToFile(both.data(), both.size(), bundle / "Info.plist"));
    SetApplicationFolder("/");  // the main bundle is read again when the folder changes
    // No version is found in this folder, and the answer is a null pointer that a caller must
    // check before use.
    EXPECT_EQ(TakeText(MovraCloudGetAppVersion()), "(null)");
    EXPECT_EQ(TakeText(MovraCloudGetBundleIdentifier()), "");
    SetApplicationFolder(bundle.Path());
    EXPECT_EQ(TakeText(MovraCloudGetAppVersion()), "1.2.345");
    SetApplicationFolder(std::string());
}

TEST(Provisioning, TheModifiedDeviceTestLooksAtTwoPaths)
{
    ShellTempDir temp;
    ASSERT_TRUE(WriteBytesToFile("#!", 2, temp / "sh"));
    ASSERT_TRUE(CreateDirectoryAtPath(temp / "apt"));
    // One existing path is enough, whichever of the two it is and whether it is a folder or a
    // file. The third check has neither.
    EXPECT_TRUE(IsDeviceModifiedAt((temp / "apt").c_str(), (temp / "none").c_str()));
    EXPECT_TRUE(IsDeviceModifiedAt((temp / "none").c_str(), (temp / "sh").c_str()));
    EXPECT_FALSE(IsDeviceModifiedAt((temp / "none").c_str(), (temp / "none2").c_str()));
    // On Linux both paths are ordinary system files: never a modified device.
    EXPECT_FALSE(MovraCloudIsDeviceModified());
}

TEST(Provisioning, StringHelpersCopyAndMapNull)
{
    // A null string still yields allocated memory, which TakeText can free; a literal returned
    // here would break that. The opposite helper below maps null to no value instead.
    EXPECT_EQ(TakeText(MovraEngineCloudUtil::makeStringCopy(nullptr)), "");
    const std::string text = "abc";
    EXPECT_EQ(TakeText(MovraEngineCloudUtil::makeStringCopy(&text)), "abc");
    EXPECT_EQ(MovraEngineCloudUtil::createNSString(nullptr), std::nullopt);
    EXPECT_EQ(MovraEngineCloudUtil::createNSString("x"), std::optional<std::string>("x"));
}

TEST(UnhandledExceptionHandlerDeathTest, EndsTheProcessAtOnce)
{
    // This style runs the test program afresh for the child instead of just forking, so threads
    // left by earlier tests cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(UnhandledExceptionHandlerImpl::NativeUnhandledExceptionHandler(), "");
}
