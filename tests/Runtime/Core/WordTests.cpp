#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Core/Word.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
int SilenceConsole(int, const char*, va_list) { return 0; }
}

TEST(Word, CompareCaseInsensitiveFoldsOnlyAsciiLetters)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign; // of the expected result, or the exact value when exact is set
        bool exact;
    } cases[] = {
        {"ABC", "abc", 0, true},
        {"ABC", "abd", -1, false},
        {"Z", "a", 25, true},      // folded z minus a
        {"abc", "ab", 'c', true},  // the end counts as a 0 character
        {"", "", 0, true},
        {"[", "{", '[' - '{', true}, // neighbours of the letter ranges are not folded
        {"\xC4", "\xE4", (signed char)0xC4 - (signed char)0xE4, true}, // bytes above 127 stay as they are
        {"\x80", "a", (signed char)0x80 - 'a', true}, // signed 8-bit difference
    };
    for (const Case& c : cases)
    {
        const int result = CompareCaseInsensitive(c.a, c.b);
        if (c.exact)
            EXPECT_EQ(result, c.sign) << c.a << " / " << c.b;
        else
            EXPECT_LT(result, 0) << c.a << " / " << c.b;
    }
    EXPECT_LT(CompareStrings("ABC", "abc"), 0);
    EXPECT_EQ(CompareStrings("abc", "abc"), 0);
}

TEST(Word, StartsWith)
{
    EXPECT_TRUE(StartsWith("abcdef", "abc"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_FALSE(StartsWith("abc", "abd"));
}

TEST(Word, NumberConversions)
{
    EXPECT_EQ(StringToLong("42abc"), 42);
    EXPECT_EQ(StringToLong("-17"), -17);
    EXPECT_EQ(StringToLong("x"), 0);
    EXPECT_EQ(StringToLong(nullptr), 0);
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToString(0), "0");

    struct Case
    {
        const char* text;
        float value;
        int used;
    } cases[] = {
        {"1.5", 1.5f, 3},   {"-2.25x", -2.25f, 5}, {"+7", 7.0f, 2}, {"3.", 3.0f, 2},
        {"1e5", 1.0f, 1},   {"", 0.0f, 0},         {"abc", 0.0f, 0}, {".5", 0.5f, 2},
        {"0.1", 0.1f, 3},
    };
    for (const Case& c : cases)
    {
        int used = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    int used = -1;
    EXPECT_EQ(SimpleStringToFloat(nullptr, &used), 0.0f);
    EXPECT_EQ(used, 0);
    // Digits beyond the range of a float give infinity, not a failure.
    std::string huge(400, '9');
    EXPECT_TRUE(std::isinf(SimpleStringToFloat(huge.c_str())));
}

TEST(Word, HexadecimalTexts)
{
    const unsigned char bytes[] = {0x00, 0x12, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHexString(bytes, 4), "0012abff");
    EXPECT_EQ(BytesToHexString(bytes, 0), "");

    unsigned char out[4] = {};
    EXPECT_TRUE(HexStringToBytes("0012abFF", 4, out));
    EXPECT_EQ(memcmp(out, bytes, 4), 0);

    // A text too short for the count is refused rather than read past its end.
    SetConsoleOutputHook(SilenceConsole);
    unsigned char shortOut[4] = {1, 2, 3, 4};
    EXPECT_FALSE(HexStringToBytes("0012a", 4, shortOut));
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(shortOut[0] | shortOut[1] | shortOut[2] | shortOut[3], 0);

    Hash128 hash = {};
    hash.bytes[0] = 0x12;
    hash.bytes[1] = 0xAB;
    const std::string text = HashToHexString(hash);
    EXPECT_EQ(text, "21ba" + std::string(28, '0'));
    char chars[33];
    chars[32] = '#';
    HashToHexChars(hash, chars);
    EXPECT_EQ(std::string(chars, 32), text);
    EXPECT_EQ(chars[32], '#'); // exactly 32 characters written
}

TEST(Word, GeneratedGuidsAreRandomVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        Hash128 guid = GenerateGUID();
        EXPECT_EQ(guid.bytes[6] >> 4, 4);
        EXPECT_EQ(guid.bytes[8] & 0xC0, 0x80);
        const std::string text = HashToHexString(guid);
        EXPECT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
    // The cache layer's temporary names.
    EXPECT_EQ(("Temp" + HashToHexString(GenerateGUID())).size(), 36u);
}

TEST(Word, MurmurHash2MatchesTheReferenceAlgorithm)
{
    // Values of an independent implementation of MurmurHash2A (scripted in
    // Python from the algorithm): every tail length and the length mix-in.
    EXPECT_EQ(MurmurHash2("abc", 3, 0), 0x11589f67u);
    EXPECT_EQ(MurmurHash2("", 0, 0), 0u);
    EXPECT_EQ(MurmurHash2("hello world", 11, 0x9747b28c), 0xd9dcf393u);
    EXPECT_EQ(MurmurHash2("abcd", 4, 1), 0x2c18afd3u);
    EXPECT_EQ(MurmurHash2(nullptr, 5, 0), MurmurHash2("", 0, 0));
}

TEST(Word, SystemCopyBuffer)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("copied text");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied text");
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
}

namespace
{
std::string g_DesktopClipboard;
bool g_DesktopHasText = false;
bool DesktopGet(std::string* text)
{
    if (g_DesktopHasText)
        *text = g_DesktopClipboard;
    return g_DesktopHasText;
}
void DesktopSet(const char* text)
{
    g_DesktopClipboard = text;
    g_DesktopHasText = *text != '\0';
}
}

// An installed desktop clipboard takes every read and write; removing it brings back the
// process's own buffer with what it held.
TEST(Word, SystemCopyBufferThroughDesktopClipboard)
{
    SetSystemCopyBuffer("kept in process");
    SetSystemCopyBufferBackend(&DesktopGet, &DesktopSet);
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer(std::string_view("copied text and more", 11));
    EXPECT_EQ(g_DesktopClipboard, "copied text");
    g_DesktopClipboard = "from another program";
    EXPECT_EQ(GetSystemCopyBuffer(), "from another program");
    SetSystemCopyBufferBackend(nullptr, nullptr);
    EXPECT_EQ(GetSystemCopyBuffer(), "kept in process");
    SetSystemCopyBuffer("");
}

TEST(Word, FormatStringCutsAtItsBuffer)
{
    std::string longText(20000, 'x');
    const std::string result = FormatString("%s", longText.c_str());
    EXPECT_EQ(result, std::string(10239, 'x'));
    EXPECT_EQ(ConcatCStrings("ab", "cd"), "abcd");
    EXPECT_EQ(ConcatCStrings(nullptr, "cd"), "cd");
}
