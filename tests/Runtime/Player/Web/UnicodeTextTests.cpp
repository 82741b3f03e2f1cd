// The strict UTF-8 / UTF-16 conversions, checked against iconv where both agree.
#include <gtest/gtest.h>

#include "base/UnicodeText.h"
#include "tests/Runtime/Player/Web/WebTestSupport.h"

using namespace WebTestSupport;

namespace
{
bool ToUtf16(const std::string& bytes, std::u16string& out)
{
    // UTF-16 never needs more units than UTF-8 needs bytes, so this is room enough. The extra unit
    // keeps the buffer non-empty for empty input.
    out.assign(bytes.size() + 1, u'\0');
    // A start value that no test here expects. If the converter failed without setting the count,
    // the result would have 99 units and the checks for an empty string would catch it.
    size_t units = 99;
    const bool ok = ConvertUtf8ToUtf16(bytes.data(), bytes.size(), out.data(), &units);
    out.resize(units);
    return ok;
}

std::string ToUtf8(const std::u16string& units)
{
    // Four bytes per unit is more than enough: a single unit takes at most three, and a surrogate
    // pair takes four for its two units.
    std::string out(units.size() * 4 + 1, '\0');
    size_t bytes = 0;
    EXPECT_TRUE(ConvertUtf16ToUtf8(units.data(), units.size(), out.data(), &bytes));
    out.resize(bytes);
    return out;
}

std::string Escaped(const std::string& bytes)
{
    std::string out;
    // The loop variable is unsigned because a signed char of 0xc3 would be widened to a negative
    // int and print as ffffffc3.
    for (unsigned char c : bytes)
        out += FormatString("\\x%02x", c);
    return out;
}

// The bytes as octal escapes for the shell's printf (POSIX knows no \\x).
std::string Octal(const std::string& bytes)
{
    // Three digits are written for each byte, so a digit that follows in the text can't be taken
    // as part of the escape.
    std::string out;
    for (unsigned char c : bytes)
        out += FormatString("\\%03o", c);
    return out;
}

// iconv's UTF-16LE for the bytes, or "fail" when it refuses them.
std::string IconvUtf16(const std::string& bytes)
{
    int status = 0;
    const std::string hex =
        RunCommand("printf '" + Octal(bytes) + "' | iconv -f UTF-8 -t UTF-16LE 2>/dev/null | od -An -tx1 | tr -d ' \\n'",
                   &status);
    // od reads whatever iconv wrote before it stopped; the pipeline status is od's.
    const std::string check = RunCommand("printf '" + Octal(bytes) + "' | iconv -f UTF-8 -t UTF-16LE >/dev/null 2>&1; echo $?");
    // The second run prints iconv's own exit status. Output that starts with "0" means success;
    // otherwise the hex gathered above may be a partial result and is dropped.
    if (check.rfind("0", 0) != 0)
        return "fail";
    return hex;
}

// Low byte first, to match the UTF-16LE bytes that od prints: U+20AC becomes "ac20".
std::string Utf16LeHex(const std::u16string& units)
{
    std::string out;
    for (char16_t u : units)
        out += FormatString("%02x%02x", unsigned(u & 0xFF), unsigned(u >> 8));
    return out;
}
} // namespace

TEST(UnicodeTextTest, AgreesWithIconvOnCompleteInput)
{
    const std::string cases[] = {
        "plain",       "caf\xc3\xa9",      "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xed\xa0\x80", "\x80",
        "a\xbf",       "\xc0\xaf",         "\xc1\x81",     "\xe0\x80\x80",     "\xf0\x80\x80\x80", "\xf4\x90\x80\x80",
        "\xf5\x80\x80\x80", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "x\xe2\x28\xa1",
    };
    for (const std::string& bytes : cases)
    {
        std::u16string units;
        const bool ok = ToUtf16(bytes, units);
        const std::string reference = IconvUtf16(bytes);
        // iconv decides what is expected, so the case list carries no answers of its own. When it
        // refuses the bytes, the converter must fail as well and leave no units.
        if (reference == "fail")
        {
            EXPECT_FALSE(ok) << Escaped(bytes);
            EXPECT_TRUE(units.empty()) << Escaped(bytes);
        }
        else
        {
            EXPECT_TRUE(ok) << Escaped(bytes);
            EXPECT_EQ(Utf16LeHex(units), reference) << Escaped(bytes);
        }
    }
}

TEST(UnicodeTextTest, EmojiMakesASurrogatePairAndBack)
{
    std::u16string units;
    ASSERT_TRUE(ToUtf16("\xf0\x9f\x98\x80", units));
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(units, (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(ToUtf8(units), "\xf0\x9f\x98\x80");
}

TEST(UnicodeTextTest, MalformedSequencesFailWithCountZero)
{
    // Some of these sit right at a limit: e0 9f 80 would decode to U+07C0, which fits in two
    // bytes, and f4 90 80 80 lies just above U+10FFFF. "ok\x80" shows that good characters before
    // the fault are discarded too.
    for (const char* bytes : {"\xed\xa0\x80", "ok\x80", "\xc1\xbf", "\xf5\x80\x80\x80", "\xe0\x9f\x80", "\xf0\x8f\x80\x80",
                              "\xf4\x90\x80\x80", "\xc3\x28"})
    {
        std::u16string units;
        EXPECT_FALSE(ToUtf16(bytes, units)) << Escaped(bytes);
        EXPECT_TRUE(units.empty()) << Escaped(bytes);
    }
}

TEST(UnicodeTextTest, CutSequenceEndsWithTheUnitsBeforeIt)
{
    // iconv refuses a truncated input; these converters stop before it and succeed.
    for (const std::string& tail : {std::string("\xf0\x9f\x98"), std::string("\xf0\x9f"), std::string("\xe2\x82"),
                                    std::string("\xc3")})
    {
        std::u16string units;
        // A sequence cut at the end counts as unfinished, not malformed: the call succeeds and
        // keeps the two units of "ab".
        EXPECT_TRUE(ToUtf16("ab" + tail, units)) << Escaped(tail);
        EXPECT_EQ(units, u"ab");
    }
}

TEST(UnicodeTextTest, Utf16ToUtf8KeepsUnpairedSurrogates)
{
    // 0xD83D is written as an ordinary three-byte sequence. The way back is closed, since the
    // UTF-8 reader refuses encoded surrogates such as ed a0 80.
    EXPECT_EQ(ToUtf8(std::u16string{0xD83D}), "\xed\xa0\xbd");
    // The literal is split because a hex escape takes in all hex digits that follow it; "\x80a"
    // would be read as one escape.
    EXPECT_EQ(ToUtf8(std::u16string{0xDE00, u'a'}), "\xed\xb8\x80" "a");
    EXPECT_EQ(ToUtf8(std::u16string{u'a', 0xD83D, u'b'}), "a\xed\xa0\xbd" "b");
    EXPECT_EQ(ToUtf8(u"\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac");
}

TEST(UnicodeTextTest, StringToUtf16Array)
{
    // The old content shows that a success replaces the string. The failing call then empties it,
    // so no earlier text survives an error.
    std::u16string out = u"old";
    EXPECT_TRUE(ConvertStringToUtf16Array("h\xc3\xa9", out));
    EXPECT_EQ(out, u"h\u00e9");
    EXPECT_FALSE(ConvertStringToUtf16Array("bad\xff", out));
    EXPECT_TRUE(out.empty());
}

#include "Runtime/Player/Web/PlatformAnswers.h"

TEST(PlatformAnswersTest, FixedAnswers)
{
    // Literal numbers pin the values themselves, so a change in the numbering makes this test
    // fail.
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_FALSE(IsWebPlayerPlatform(GetRuntimePlatform()));
    EXPECT_TRUE(IsWebPlayerPlatform(3));
    EXPECT_TRUE(IsWebPlayerPlatform(5));
    EXPECT_TRUE(SystemInfoImpl::get_supportsAccelerometer());
    EXPECT_TRUE(SystemInfoImpl::get_supportsLocationService());
    EXPECT_EQ(SystemInfoImpl::get_deviceType(), 1);
}
