/*
 * Checks how PlayerPrefs stores, converts and saves values by pointing it at a preferences file in
 * a temporary folder. Values written through PlayerPrefs or straight into the store are read back,
 * and a second store on the same path shows what really reached the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PlayerTestSupport.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "platform/uikit/NSUserDefaults.h"

using namespace PlayerTestSupport;

namespace
{
class PlayerPrefsTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Each test gets its own file, so values from one test cannot show up in another.
        m_Store = std::make_unique<NSUserDefaults>(m_Folder.Path() + "/prefs.plist");
        PlayerPrefs::SetStore(m_Store.get());
    }
    void TearDown() override
    {
        // The store is detached while it still exists; m_Store is destroyed only later, with the
        // fixture.
        PlayerPrefs::SetStore(nullptr);
        PlayerTest::TearDown();
    }
    // Declared before m_Store, so the folder outlives the store that keeps its file there.
    TempFolder m_Folder;
    std::unique_ptr<NSUserDefaults> m_Store;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}

TEST_F(PlayerPrefsTest, IntegersAndTextsKeepTheirTypes)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("score", 42));
    EXPECT_TRUE(PlayerPrefs::SetString("name", "Ærin"));
    EXPECT_EQ(PlayerPrefs::GetInt("score", -1), 42);
    EXPECT_EQ(PlayerPrefs::GetString("name", "none"), "Ærin");
    // A text read as an integer, and an integer read as a text, give the default.
    EXPECT_EQ(PlayerPrefs::GetInt("name", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("score", "none"), "none");
    // Reals written by other code are not integers; booleans are one-byte numbers.
    m_Store->setObject("ratio", PlistValue::Real(2.5));
    m_Store->setObject("flag", PlistValue::Boolean(true));
    EXPECT_EQ(PlayerPrefs::GetInt("ratio", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("flag", 7), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 9), 9);
}

// A value written under "user@level" is found and deleted as "user_level", so two keys that differ
// only in these characters share one value.
TEST_F(PlayerPrefsTest, AtSignsAndUnderscoresNameTheSameKey)
{
    PlayerPrefs::SetInt("user@level", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("user_level", 0), 3);
    EXPECT_TRUE(PlayerPrefs::HasKey("user_level"));
    PlayerPrefs::DeleteKey("user_level");
    EXPECT_FALSE(PlayerPrefs::HasKey("user@level"));
}

// An empty text and zero numbers still count as present; only a key that was not set is missing.
TEST_F(PlayerPrefsTest, HasKeyAnswersForEveryType)
{
    PlayerPrefs::SetString("a", "");
    PlayerPrefs::SetInt("b", 0);
    m_Store->setObject("c", PlistValue::Real(0.0));
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));
    EXPECT_TRUE(PlayerPrefs::HasKey("c"));
    EXPECT_FALSE(PlayerPrefs::HasKey("d"));
}

TEST_F(PlayerPrefsTest, SavedValuesReachASecondInstance)
{
    PlayerPrefs::SetInt("MovraGraphicsQuality", 2);
    PlayerPrefs::SetString("player", "Kiri");
    ASSERT_TRUE(PlayerPrefs::Save());

    // This store shares nothing with m_Store but the path, so the values can come only from the
    // saved file.
    NSUserDefaults second(m_Folder.Path() + "/prefs.plist");
    PlayerPrefs::SetStore(&second);
    EXPECT_EQ(PlayerPrefs::GetInt("MovraGraphicsQuality", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetString("player", ""), "Kiri");
}

TEST_F(PlayerPrefsTest, UnsavedValuesDoNotReachASecondInstance)
{
    PlayerPrefs::SetInt("volatile", 1);
    NSUserDefaults second(m_Folder.Path() + "/prefs.plist");
    PlayerPrefs::SetStore(&second);
    EXPECT_FALSE(PlayerPrefs::HasKey("volatile"));
}

TEST_F(PlayerPrefsTest, DamagedFileIsReportedStartsEmptyAndStaysUntilSaved)
{
    const std::string path = m_Folder.Path() + "/damaged.plist";
    {
        std::ofstream out(path, std::ios::binary);
        // The text breaks off inside the integer element, so the file cannot be parsed as a whole.
        out << "<plist><dict><key>x</key><integer>1";
    }
    const std::string before = ReadFile(path);
    NSUserDefaults damaged(path);
    PlayerPrefs::SetStore(&damaged);
    EXPECT_NE(Output().find("damaged"), std::string::npos);
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    // Reading a damaged file must not rewrite it; the bytes are the same as before the load.
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(PlayerPrefsTest, StandardStoreLivesUnderTheConfigFolder)
{
    PlayerPrefs::SetStore(nullptr);
    PlayerPrefs::SetInt("standard", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    const char* config = getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(NSUserDefaults::StandardPath().rfind(config, 0), 0u);
    // Drops the standard instance in memory, so that the 5 has to come back from what Save wrote.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(PlayerPrefs::GetInt("standard", 0), 5);
}
