/*
 * Checks that the property list writer and parser agree, and that the parser turns down bad input.
 * Values go through WritePropertyList and back through Parse, and the result is compared with the
 * original as a whole. Hand-written texts go to the parser alone. A refusal is a false result plus
 * a reason in the error string, which the damaged-input test matches by a part of its wording.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/uikit/PropertyList.h"

namespace
{
bool Parse(const std::string& text, PlistValue& out, std::string& error)
{
    return ParsePropertyList(text.data(), text.size(), out, error);
}
}

TEST(PropertyList, WrittenValuesOfEveryTypeReadBackEqual)
{
    PlistValue::Dictionary entries;
    entries["text"] = PlistValue::String("a < b & c > d, \xE4\xB8\xAD");
    entries["empty"] = PlistValue::String("");
    // The smallest 64-bit integer. It is written as a subtraction because 9223372036854775808 does
    // not fit a signed literal before the minus applies.
    entries["int"] = PlistValue::Integer(-9223372036854775807LL - 1);
    // 0.1 has no exact binary form, so this compares equal only if the writer prints enough digits
    // to recover the same double.
    entries["real"] = PlistValue::Real(0.1);
    entries["yes"] = PlistValue::Boolean(true);
    entries["no"] = PlistValue::Boolean(false);
    entries["when"] = PlistValue::Date("2026-12-17T08:00:00Z");
    entries["blob"] = PlistValue::Data({0x00, 0xFF, 0x10, 0x20, 0x30});
    entries["list"] = PlistValue::MakeArray({PlistValue::Integer(1), PlistValue::MakeArray(),
                                             PlistValue::MakeDictionary({{"k", PlistValue::String("v")}})});
    // Keys hold markup characters too and need the same escaping as text.
    entries["key with <angle> & amp"] = PlistValue::Integer(7);
    const PlistValue original = PlistValue::MakeDictionary(entries);

    const std::string text = WritePropertyList(original);
    PlistValue read;
    std::string error;
    ASSERT_TRUE(Parse(text, read, error)) << error;
    EXPECT_EQ(read, original);
}

TEST(PropertyList, DataOfEveryLengthRoundTripsThroughBase64)
{
    std::vector<uint8_t> bytes;
    // Lengths 0 to 6 meet each base64 ending at least twice: one byte over a multiple of three
    // pads with "==", two with "=", none without padding.
    for (int length = 0; length < 7; ++length)
    {
        const PlistValue original = PlistValue::Data(bytes);
        PlistValue read;
        std::string error;
        ASSERT_TRUE(Parse(WritePropertyList(original), read, error)) << error;
        EXPECT_EQ(read, original) << "length " << length;
        // Grown after the check, so each pass tests exactly as many bytes as its length says,
        // starting with none.
        bytes.push_back((uint8_t)(0xF0 + length));
    }
}

TEST(PropertyList, ReadsHandWrittenFilesWithCommentsAndWhitespace)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\">\n<!-- note -->\n<dict>\n"
                             "  <key>CFBundleVersion</key>  <string>1.2.3</string>\n"
                             "  <key>Count</key><integer> 42 </integer>\n"
                             "  <key>Blob</key><data>\n  AAEC\n  Aw==\n</data>\n"
                             "</dict>\n</plist>\n";
    PlistValue read;
    std::string error;
    ASSERT_TRUE(Parse(text, read, error)) << error;
    ASSERT_NE(read.Find("CFBundleVersion"), nullptr);
    EXPECT_EQ(*read.Find("CFBundleVersion")->AsString(), "1.2.3");
    EXPECT_EQ(*read.Find("Count")->AsInteger(), 42);
    // The data is split over two indented lines, so white space inside base64 has to be skipped.
    // The first group gives 0, 1, 2 and the padded one gives 3.
    EXPECT_EQ(*read.Find("Blob")->AsData(), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(read.Find("Missing"), nullptr);
    // A getter of the wrong type returns null and does not convert the integer to text.
    EXPECT_EQ(read.Find("Count")->AsString(), nullptr);
}

TEST(PropertyList, DamagedInputIsRefusedWithAReason)
{
    struct Case
    {
        const char* text;
        const char* reason;
    };
    // Each text has one fault. "12x" starts as a number but has to be read to its end, and the
    // twenty nines exceed the 64-bit maximum of about 9.2e18, so the value must be refused and not
    // clamped.
    const Case cases[] = {
        {"not xml at all", "not well-formed"},
        {"<plist><dict><key>a</key><string>x</string>", "not well-formed"},
        {"<plist></plist>", "holds no value"},
        {"<plist><integer>12x</integer></plist>", "bad integer"},
        {"<plist><integer>99999999999999999999</integer></plist>", "bad integer"},
        {"<plist><real>one</real></plist>", "bad real"},
        {"<plist><data>AB$C</data></plist>", "bad base64"},
        {"<plist><dict><key>a</key></dict></plist>", "has no value"},
        {"<plist><dict><string>x</string></dict></plist>", "where a <key> belongs"},
        {"<plist><set/></plist>", "unknown property list element <set>"},
    };
    for (const Case& c : cases)
    {
        PlistValue read;
        std::string error;
        EXPECT_FALSE(Parse(c.text, read, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
    PlistValue read;
    std::string error;
    // Null input of zero length is an ordinary refusal.
    EXPECT_FALSE(ParsePropertyList(nullptr, 0, read, error));
}

TEST(PropertyList, ExternalEntitiesAreNeverLoaded)
{
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE plist [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
                             "<plist><string>[&secret;]</string></plist>";
    PlistValue read;
    std::string error;
    // Either outcome is accepted: the parser refuses the text, or it reads the string with nothing
    // in the entity's place. The contents of the file must not appear between the brackets.
    if (Parse(text, read, error))
    {
        ASSERT_TRUE(read.Is(PlistValue::kString));
        EXPECT_EQ(*read.AsString(), "[]");
    }
}

TEST(PropertyList, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    std::string text = "<plist>";
    // The tags are balanced, so the depth is the only thing left to refuse.
    for (int i = 0; i < 300; ++i)
        text += "<array>";
    for (int i = 0; i < 300; ++i)
        text += "</array>";
    text += "</plist>";
    PlistValue read;
    std::string error;
    EXPECT_FALSE(Parse(text, read, error));
}

TEST(PropertyList, EveryStringSurvivesEvenWhereXmlCannotCarryIt)
{
    // The first string gives its length of 10, since a plain literal would end at the nul. A bare
    // carriage return is legal but XML readers turn it into a line feed, so it needs protection as
    // much as the forbidden bytes do.
    const std::string texts[] = {
        std::string("nul\0inside", 10), "bell\x07", "cr\r\nlf", "\r", "bad utf-8 \xff\xfe", "cut \xe4\xb8",
        "overlong \xc0\xaf", "surrogate \xed\xa0\x80", "not a character \xef\xbf\xbf", "  spaces kept  ",
    };
    for (const std::string& text : texts)
    {
        // The text is both key and value, so both paths have to preserve it.
        const PlistValue original = PlistValue::MakeDictionary({{text, PlistValue::String(text)}});
        PlistValue read;
        std::string error;
        ASSERT_TRUE(Parse(WritePropertyList(original), read, error)) << error;
        EXPECT_EQ(read, original) << text;
    }
    // Ordinary text stays readable in the file.
    const std::string written = WritePropertyList(PlistValue::String("plain \xe4\xb8\xad text"));
    EXPECT_NE(written.find("<string>plain \xe4\xb8\xad text</string>"), std::string::npos) << written;
}
