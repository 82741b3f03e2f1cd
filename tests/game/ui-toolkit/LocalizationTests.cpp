// The localisation store over table and key-value texts given directly, the language in
// the player preferences, and refused language names.
#include <map>
#include <string>
#include <vector>

#include "game/ui-toolkit/Localization.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using XUI::Localization;

namespace
{
// The rows cover three cases. "Hello Mobile" is the variant of "Hello" and wins over it, so
// Get("Hello") gives "Hi" in English and "Servus" in Deutsch. The two Short rows end before the
// Deutsch column. The last row repeats the key "Hello" with other texts.
const char* const kTable = "KEY,English,Deutsch\n"
                           "Hello,Hello,Hallo\n"
                           "Hello Mobile,Hi,Servus\n"
                           "Short,Only English\n"
                           "Short Mobile,Tiny\n"
                           "Hello,Again,Nochmal\n";

// Localization and the player preferences are static state that outlives a test, so the fixture
// clears both around each one. Assets come from a map the test fills, and no lookup reads a real
// resource.
class LocalizationTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Reset() leaves the preference alone, so it is deleted separately. Otherwise the language
        // chosen by one test would be the starting language of the next.
        MovraEngine::PlayerPrefs::DeleteKey(tressel::NewString(Localization::kLanguagePreference));
        Localization::Reset();
        m_Assets.clear();
        m_Asked.clear();
        Localization::SetAssetSource(
            [this](const std::string& path, std::vector<uint8_t>& bytes, std::string& name)
            {
                // The path is recorded before the map is searched, so requests for assets that do
                // not exist show up in m_Asked too.
                m_Asked.push_back(path);
                auto found = m_Assets.find(path);
                if (found == m_Assets.end())
                    return false;
                bytes.assign(found->second.begin(), found->second.end());
                name = path;
                return true;
            });
    }
    void TearDown() override
    {
        // The source lambda holds this fixture's pointer, so it must be detached before the
        // fixture is destroyed.
        Localization::SetAssetSource(nullptr);
        Localization::Reset();
        ToolkitTest::TearDown();
    }
    std::string Stored()
    {
        return tressel::StringToUtf8(MovraEngine::PlayerPrefs::GetString(
            tressel::NewString(Localization::kLanguagePreference), tressel::NewString("<none>")));
    }
    std::map<std::string, std::string> m_Assets;
    std::vector<std::string> m_Asked;
};
} // namespace

TEST_F(LocalizationTest, LookupsFollowTheSelectedColumnAndVariants)
{
    m_Assets["Localization"] = kTable;
    // Nothing has been loaded yet: this first lookup fetches the table and, with no stored
    // preference, takes the first column, English.
    EXPECT_EQ(Localization::Get("Hello"), "Hi");
    EXPECT_EQ(Localization::get_language(), "English");
    EXPECT_EQ(Localization::get_knownLanguages(), (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(Localization::Get("Missing"), "Missing");
    EXPECT_TRUE(Localization::Exists("Short"));
    EXPECT_FALSE(Localization::Exists("Missing"));
    // The duplicate kept the first row and logged once.
    EXPECT_EQ(ToolkitTests::ConsoleCount("Unable to add 'Hello'"), 1);

    Localization::set_language("Deutsch");
    EXPECT_EQ(Localization::Get("Hello"), "Servus");
    // Both rows too short for the column: the variant falls through, the plain key answers itself.
    EXPECT_EQ(Localization::Get("Short"), "Short");
    EXPECT_EQ(Stored(), "Deutsch");
}

TEST_F(LocalizationTest, TheObsoleteMembersAnswerAsTheirReplacementsAndCarryTheirTexts)
{
    m_Assets["Localization"] = kTable;
    EXPECT_TRUE(Localization::IsActive());
    EXPECT_EQ(Localization::LookUp("Hello"), "Hi");
    EXPECT_EQ(Localization::LookUp("Missing"), "Missing");
    EXPECT_STREQ(Localization::kIsActiveObsoleteText,
                 "Localization is now always active. You no longer need to check this property.");
    EXPECT_STREQ(Localization::kLookUpObsoleteText, "Use Localization.Get instead");
}

TEST_F(LocalizationTest, TheLanguageComesBackFromThePreferences)
{
    m_Assets["Localization"] = kTable;
    Localization::set_language("Deutsch");
    // Reset() drops the loaded texts and the language in memory but not the preference. The lookup
    // comes before the language query to show that Get alone restores Deutsch.
    Localization::Reset();
    EXPECT_EQ(Localization::Get("Hello"), "Servus");
    EXPECT_EQ(Localization::get_language(), "Deutsch");
}

// A name the table's header lacks is taken as the language and selects no column: lookups
// answer their keys until a known language is chosen again, which still finds its texts.
TEST_F(LocalizationTest, UnknownLanguagesSelectNoColumnYetKeepTheTables)
{
    m_Assets["Localization"] = kTable;
    EXPECT_EQ(Localization::Get("Hello"), "Hi");
    // Two of the names look like paths. Had a name been used as a resource path, it would turn up
    // in m_Asked, which is checked after the loop.
    const char* const refused[] = {"Klingon", "../../etc/passwd", "/abs"};
    for (const char* name : refused)
    {
        Localization::set_language(name);
        EXPECT_EQ(Localization::get_language(), name);
        EXPECT_EQ(Localization::Get("Hello"), "Hello") << name;
        // English is in the preferences because the first Get stored its automatic choice. Later
        // passes rely on the last statement of the loop, which chooses English again after Deutsch
        // was stored.
        EXPECT_EQ(Stored(), "English") << name << ": only a found language is stored";
        Localization::set_language("Deutsch");
        EXPECT_EQ(Localization::Get("Hello"), "Servus") << name;
        Localization::set_language("English");
    }
    EXPECT_GE(ToolkitTests::ConsoleCount("unknown language"), 1);
    for (const std::string& asked : m_Asked)
        EXPECT_EQ(asked, "Localization");

    // An empty name selects nothing (the column stays) and deletes the stored preference; the
    // next language query takes the first known language.
    Localization::set_language("Deutsch");
    Localization::set_language("");
    EXPECT_EQ(Stored(), "<none>");
    // This lookup has to stand before the language query, because the query itself changes the
    // column: "Servus" before it, "Hi" after it.
    EXPECT_EQ(Localization::Get("Hello"), "Servus");
    EXPECT_EQ(Localization::get_language(), "English");
    EXPECT_EQ(Localization::Get("Hello"), "Hi");
    EXPECT_EQ(Stored(), "English");
}

TEST_F(LocalizationTest, AStoredLanguageTheTableNoLongerNamesSelectsNoColumn)
{
    m_Assets["Localization"] = kTable;
    const char* const stored[] = {"Klingon", "../../etc/passwd"};
    for (const char* name : stored)
    {
        // The next lookup must start from nothing loaded, or it would not read the preference
        // again. The console is cleared as well, so that the count of one below belongs to this
        // name alone.
        Localization::Reset();
        ToolkitTests::ClearConsole();
        MovraEngine::PlayerPrefs::SetString(tressel::NewString(Localization::kLanguagePreference),
                                            tressel::NewString(name));
        EXPECT_EQ(Localization::Get("Hello"), "Hello") << name;
        EXPECT_EQ(Localization::get_language(), name);
        EXPECT_EQ(Stored(), name);
        // Exactly one message: the lookup reports the unknown name, and the language query after
        // it does not repeat the report.
        EXPECT_EQ(ToolkitTests::ConsoleCount("unknown language"), 1) << name;
        // The language query alone (nothing loaded yet) answers the same.
        Localization::Reset();
        EXPECT_EQ(Localization::get_language(), name);
        EXPECT_EQ(Localization::Get("Hello"), "Hello") << name;
    }
    // A stored empty name is deleted, then the first known language is taken.
    Localization::Reset();
    MovraEngine::PlayerPrefs::SetString(tressel::NewString(Localization::kLanguagePreference), tressel::NewString(""));
    // The lookup deletes the empty preference but picks no language, so the key answers itself.
    // The stored value has to be checked before get_language(), which chooses English and so
    // changes what lookups return.
    EXPECT_EQ(Localization::Get("Hello"), "Hello");
    EXPECT_EQ(Stored(), "<none>");
    EXPECT_EQ(Localization::get_language(), "English");
    EXPECT_EQ(Localization::Get("Hello"), "Hi");
}

TEST_F(LocalizationTest, KeyValueFallbackAndRefusedResourcePaths)
{
    // With no table among the assets, the stored language name is itself used as the resource to
    // load, and its "key = value" lines become the only language. Variants work here too: "Bye"
    // finds "Bye Mobile" and gives "Salut".
    m_Assets["Francais"] = "Hello = Bonjour\nBye Mobile = Salut\nBye = Au revoir\n";
    MovraEngine::PlayerPrefs::SetString(tressel::NewString(Localization::kLanguagePreference),
                                        tressel::NewString("Francais"));
    EXPECT_EQ(Localization::Get("Hello"), "Bonjour");
    EXPECT_EQ(Localization::Get("Bye"), "Salut");
    EXPECT_EQ(Localization::get_knownLanguages(), (std::vector<std::string>{"Francais"}));
    EXPECT_EQ(Localization::get_language(), "Francais");

    // Separators, parent folders, a drive prefix and a line break: none of these may reach the
    // asset source as a resource name. Only the table's own path may be asked for, and the lookup
    // then answers its key.
    const char* const names[] = {"../secret", "a/b", "/etc/passwd", "..", "C:\\x", "name\n"};
    for (const char* name : names)
    {
        Localization::Reset();
        m_Asked.clear();
        MovraEngine::PlayerPrefs::SetString(tressel::NewString(Localization::kLanguagePreference),
                                            tressel::NewString(name));
        EXPECT_EQ(Localization::Get("Hello"), "Hello") << name;
        for (const std::string& asked : m_Asked)
            EXPECT_EQ(asked, "Localization") << name;
    }
}

TEST_F(LocalizationTest, ATableWithoutLanguagesIsRefused)
{
    // The six bytes are "KEY", a line feed, "A" and a line feed; the closing zero is not counted.
    // The header has a key column and no language, so the load answers false, and a good table
    // still loads afterwards.
    EXPECT_FALSE(Localization::LoadCsv(reinterpret_cast<const uint8_t*>("KEY\nA\n"), 6));
    EXPECT_TRUE(
        Localization::LoadCsv(reinterpret_cast<const uint8_t*>(kTable), std::char_traits<char>::length(kTable)));
    EXPECT_EQ(Localization::get_knownLanguages().size(), 2u);
}
