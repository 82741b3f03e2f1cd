/*
 * Checks flags that are stored as text: the exact words "yes" and "no" decide, and other text or
 * an absent key gives the caller's default. Each test has a store of its own, on a file in a fresh
 * temporary folder, installed in PlayerPrefs for as long as the test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/GfxDevice/PreferenceFlags.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "platform/uikit/NSUserDefaults.h"
#include "tests/TestTempDir.h"

namespace
{
class PreferenceFlagsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string folder = (TestProcessTempDir() / "movra-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        // Copied only now, because mkdtemp writes the real name over the X characters in place.
        m_Folder = folder;
        m_Store = std::make_unique<NSUserDefaults>(m_Folder + "/prefs.plist");
        PlayerPrefs::SetStore(m_Store.get());
    }
    void TearDown() override
    {
        // PlayerPrefs was given a raw pointer, so it is cleared before the store it points to is
        // destroyed.
        PlayerPrefs::SetStore(nullptr);
        m_Store.reset();
        std::string command = "rm -rf " + m_Folder;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string m_Folder;
    std::unique_ptr<NSUserDefaults> m_Store;
};
}

TEST_F(PreferenceFlagsTest, FlagsAreExactYesAndNo)
{
    // -1 marks text that is neither flag, where the result must follow the default; hence both
    // defaults are tried.
    const std::pair<const char*, int> texts[] = {{"yes", 1}, {"no", 0}, {"Yes", -1}, {"YES", -1}, {"", -1}, {"1", -1}};
    for (const auto& t : texts)
    {
        WritePreferenceString("hwstats", t.first);
        EXPECT_EQ(ReadPreferenceString("hwstats"), t.first);
        for (bool defaultValue : {false, true})
        {
            const bool expected = t.second < 0 ? defaultValue : t.second == 1;
            EXPECT_EQ(ReadPreferenceFlag("hwstats", defaultValue), expected) << t.first << defaultValue;
        }
    }
}

TEST_F(PreferenceFlagsTest, WrittenFlagsAndAbsentKeys)
{
    EXPECT_EQ(ReadPreferenceString("never"), "");
    EXPECT_TRUE(ReadPreferenceFlag("never", true));
    EXPECT_FALSE(ReadPreferenceFlag("never", false));
    WritePreferenceFlag("sent", false);
    EXPECT_FALSE(ReadPreferenceFlag("sent", true));
    EXPECT_EQ(ReadPreferenceString("sent"), "no");
    WritePreferenceFlag("sent", true);
    EXPECT_TRUE(ReadPreferenceFlag("sent", false));
}
