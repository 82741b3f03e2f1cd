/*
 * Checks how keyword names become bit indices in a 64-bit set, and how sets are built from names
 * and switched globally. The map, the global set and the log hook are shared by the whole process,
 * so the fixture resets them around each test. Indices depend on the order of Create calls, so the
 * expected numbers hold just for the sequence written in each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Logging.h"
#include "base/FormatString.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
int gKeywordErrors = 0;
std::string gLastKeywordError;

// Keeps the latest error text as well as the count, so a test can check which name was reported.
void CountKeywordErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    if (mode & kLogModeError)
    {
        ++gKeywordErrors;
        gLastKeywordError = message;
    }
}

class ShaderKeywordsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShaderKeywordMap::Cleanup();
        gKeywordErrors = 0;
        SetLogPreprocessHook(CountKeywordErrors);
    }
    void TearDown() override
    {
        SetLogPreprocessHook(nullptr);
        ShaderKeywordMap::Cleanup();
        // Bits left set here would stand for other keywords once the map is numbered afresh.
        GlobalShaderKeywords = 0;
    }
};

TEST_F(ShaderKeywordsTest, BuiltinsComeFirst)
{
    EXPECT_EQ(ShaderKeywordMap::Create("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordMap::GetCount(), 19);
    EXPECT_EQ(ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON"), 18);
    EXPECT_EQ(ShaderKeywordMap::Create("LIGHTMAP_ON"), 13);
    // The built-ins hold 0 to 18, so the first new name gets 19, and asking again returns the same
    // index.
    EXPECT_EQ(ShaderKeywordMap::Create("MY_KEYWORD"), 19);
    EXPECT_EQ(ShaderKeywordMap::Create("MY_KEYWORD"), 19);
    // Names are case sensitive: "spot" is a new keyword beside the built-in "SPOT".
    EXPECT_EQ(ShaderKeywordMap::Create("spot"), 20);
    EXPECT_EQ(ShaderKeywordMap::GetCount(), 21);
    EXPECT_EQ(ShaderKeywordMap::GetName(20), "spot");
    ShaderKeywordMap::Cleanup();
    EXPECT_EQ(ShaderKeywordMap::Create("OTHER"), 19);
    EXPECT_EQ(ShaderKeywordMap::Create("SPOT"), 0);
}

TEST_F(ShaderKeywordsTest, PastTheSixtyFourthNothingChangesAndEachNameIsLoggedOnce)
{
    // 19 built-ins and 45 new names fill the 64 places exactly, with no error yet.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(ShaderKeywordMap::Create(FormatString("K%d", i)), 19 + i);
    EXPECT_EQ(ShaderKeywordMap::GetCount(), 64);
    EXPECT_EQ(gKeywordErrors, 0);
    // 64 is the answer for a name that found no room; it is one past the last valid bit, 63.
    EXPECT_EQ(ShaderKeywordMap::Create("ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeywordMap::Create("ONE_TOO_MANY"), 64);
    EXPECT_EQ(gKeywordErrors, 1);
    EXPECT_NE(gLastKeywordError.find("ONE_TOO_MANY"), std::string::npos);
    EXPECT_EQ(ShaderKeywordMap::Create("ANOTHER"), 64);
    EXPECT_EQ(gKeywordErrors, 2);
    EXPECT_EQ(ShaderKeywordMap::GetCount(), 64);

    EXPECT_EQ(ShaderKeywordSetFromNames({"ONE_TOO_MANY"}), 0u);
    GlobalShaderKeywords = 0x5;
    DisableGlobalKeyword("ONE_TOO_MANY");
    EnableGlobalKeyword("ANOTHER");
    EXPECT_EQ(GlobalShaderKeywords, 0x5u);
    // Even a full set reports index 64 as off. Shifting a 64-bit value by 64 is undefined in C++,
    // so this index needs its own answer.
    EXPECT_FALSE(IsKeywordEnabled(~0ull, 64));
}

TEST_F(ShaderKeywordsTest, SetsFromNamesAndTheGlobalSet)
{
    // The repeated "POINT" sets bit 3 once, and "X" becomes the first new keyword, bit 19.
    EXPECT_EQ(ShaderKeywordSetFromNames({"POINT", "X", "POINT"}), (1ull << 3) | (1ull << 19));
    EnableGlobalKeyword("SPOT");
    EnableGlobalKeyword("Y");
    EXPECT_EQ(GlobalShaderKeywords, 1ull | (1ull << 20));
    DisableGlobalKeyword("SPOT");
    DisableGlobalKeyword("NEVER_SEEN");
    EXPECT_EQ(GlobalShaderKeywords, 1ull << 20);
    // "X" took 19 and "Y" 20, so 21 is the next index; disabling the unknown name used up no
    // other.
    EXPECT_EQ(ShaderKeywordMap::Create("NEVER_SEEN"), 21);
}
}
