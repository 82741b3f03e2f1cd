/*
 * Checks how shader property names turn into integer indices and back. An ordinary name gets the
 * next running number, while a built-in name gets a tag for its kind in the top two bits and its
 * place in a fixed table below them. Lookup by hash uses the low 28 bits of the name's CRC-32,
 * which are compared with zlib's. Registered names are shared state that the fixture clears after
 * each test, but the numbers run on, so tests compare ordinary indices with each other and not
 * with fixed values.
 */
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"

namespace
{
class FastPropertyNameTest : public ::testing::Test
{
protected:
    void TearDown() override { FastPropertyName::Cleanup(); }
};

uint32_t ZlibCrc28(const std::string& text)
{
    // uLong can be 64 bits wide, hence the narrowing below. The mask then drops the top four bits
    // of the CRC.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    return static_cast<uint32_t>(crc) & 0x0FFFFFFFu;
}
}

TEST(Crc32OfStringTest, MatchesZlibLowTwentyEightBits)
{
    std::string allBytes;
    // Starts at 1, as a zero byte would end the C string. Bytes from 128 up are negative where
    // char is signed, so they show whether the hash treats them as unsigned.
    for (int c = 1; c < 256; ++c)
        allBytes.push_back(static_cast<char>(c));
    const std::string texts[] = {"", "_MainTex", "_Color", "a", "movra_MatrixVP", std::string(1000, 'x'), allBytes};
    for (const std::string& text : texts)
        EXPECT_EQ(ZlibCrc28(text), Crc32OfString(text.c_str())) << text.size();
    // A fixed value pins the result independently of zlib.
    EXPECT_EQ(0x0d6a83c9u, Crc32OfString("_MainTex"));
}

TEST_F(FastPropertyNameTest, NewNamesGetRunningNumbers)
{
    FastPropertyName a("_SomeNewProperty");
    FastPropertyName again("_SomeNewProperty");
    FastPropertyName b("_AnotherNewProperty");
    EXPECT_EQ(a.index, again.index);
    EXPECT_EQ(a.index + 1, b.index);
    // A running number must leave the tag bits clear, or it would read as a built-in.
    EXPECT_EQ(0u, static_cast<uint32_t>(a.index) & FastPropertyName::kTagMask);
    EXPECT_FALSE(a.IsBuiltin());
    EXPECT_STREQ("_SomeNewProperty", a.GetName());
    EXPECT_STREQ("_AnotherNewProperty", b.GetName());
}

TEST_F(FastPropertyNameTest, NamesCompareByBytes)
{
    FastPropertyName upper("_MainTex");
    FastPropertyName lower("_maintex");
    EXPECT_NE(upper.index, lower.index);
}

TEST_F(FastPropertyNameTest, BuiltinNamesCarryKindAndTableNumber)
{
    struct Case
    {
        const char* name;
        uint32_t index;
        // Differs from name where two spellings share one entry: glstate_light1_position gives
        // vector 9, whose table name is movra_LightPosition1.
        const char* readBack;
    };
    const Case cases[] = {
        {"movra_LightColor0", 0x40000000u, "movra_LightColor0"},
        {"_Time", 0x40000000u | 63, "_Time"},
        {"_glesFogParams", 0x40000000u | 117, "_glesFogParams"},
        {"glstate_light1_position", 0x40000000u | 9, "movra_LightPosition1"},
        {"movra_MatrixV", 0x80000000u, "movra_MatrixV"},
        {"movra_World2Shadow0", 0x80000000u | 5, "_World2Shadow"},
        {"_LightMatrix0", 0x80000000u | 14, "_LightMatrix0"},
        {"bump", 0xC0000000u | 7, "bump"},
        {"movra_RandomRotation16", 0xC0000000u | 13, "movra_RandomRotation16"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name(c.name);
        // Compared as unsigned, since tags 0x80000000 and 0xC0000000 make the signed index
        // negative.
        EXPECT_EQ(c.index, static_cast<uint32_t>(name.index)) << c.name;
        EXPECT_TRUE(name.IsBuiltin());
        EXPECT_STREQ(c.readBack, name.GetName()) << c.name;
        FastPropertyName again(c.name);
        EXPECT_EQ(name.index, again.index);
    }
}

TEST_F(FastPropertyNameTest, BuiltinTablesHaveTheirSizes)
{
    EXPECT_STREQ("_glesFogParams", GetBuiltinVectorParamName(117));
    // Entry 117 is the last, so 118 is one past the end and gives null instead of reading beyond
    // the table.
    EXPECT_EQ(nullptr, GetBuiltinVectorParamName(118));
    EXPECT_STREQ("_LightMatrix0", GetBuiltinMatrixParamName(14));
    EXPECT_EQ(nullptr, GetBuiltinMatrixParamName(15));
    EXPECT_STREQ("movra_RandomRotation16", GetBuiltinTexEnvParamName(13));
    EXPECT_EQ(nullptr, GetBuiltinTexEnvParamName(-1));
    // Every table name finds its own number.
    for (int i = 0; i < BuiltinShaderParams::kVectorCount; ++i)
    {
        // Preset to -1 to expose a Find that returns true without storing a number.
        int found = -1;
        EXPECT_TRUE(BuiltinShaderParams::Find(GetBuiltinVectorParamName(i), found));
        EXPECT_EQ(i, found);
    }
}

TEST_F(FastPropertyNameTest, UnknownIndicesReadNonInit)
{
    FastPropertyName none;
    // Seen as unsigned, -1 has the same top two bits as a 0xC0000000 index, yet it must not read
    // as a table entry.
    EXPECT_EQ(-1, none.index);
    EXPECT_STREQ("<noninit>", none.GetName());
    FastPropertyName known("_Known");
    FastPropertyName never;
    never.index = known.index + 1000;
    EXPECT_STREQ("<noninit>", never.GetName());
    // A valid tag, but with a number past the end of its table.
    never.index = static_cast<int32_t>(0xC0000000u | 500);
    EXPECT_STREQ("<noninit>", never.GetName());
}

TEST_F(FastPropertyNameTest, NullNameIsRefused)
{
    FastPropertyName name;
    // A leftover value, so that the -1 below can only come from Init.
    name.index = 3;
    name.Init(nullptr);
    EXPECT_EQ(-1, name.index);
}

TEST_F(FastPropertyNameTest, FindByHashTakesLastNameInOrderOnEqualHash)
{
    EXPECT_EQ(-1, FastPropertyName::FindByHash(Crc32OfString("_Anything")));
    // These two differ but share the low 28 bits of their CRC-32.
    FastPropertyName later("_Prop4420602");
    // Created second but sorts first, '3' being before '4'. The lookup must return the other name,
    // so name order decides and not order of creation.
    FastPropertyName earlier("_Prop3985819");
    ASSERT_EQ(Crc32OfString("_Prop4420602"), Crc32OfString("_Prop3985819"));
    EXPECT_EQ(later.index, FastPropertyName::FindByHash(Crc32OfString("_Prop3985819")));
    FastPropertyName color("_Color");
    EXPECT_EQ(color.index, FastPropertyName::FindByHash(0x0daf8b71u));
    EXPECT_EQ(-1, FastPropertyName::FindByHash(0x0FFFFFFFu));
}

TEST_F(FastPropertyNameTest, CleanupForgetsNamesButNeverReusesNumbers)
{
    FastPropertyName before("_BeforeCleanup");
    FastPropertyName::Cleanup();
    EXPECT_FALSE(BuiltinShaderParams::IsInitialized());
    EXPECT_STREQ("<noninit>", before.GetName());
    EXPECT_EQ(-1, FastPropertyName::FindByHash(Crc32OfString("_BeforeCleanup")));

    // The same name gets a new number, so an index kept from before the cleanup can never come to
    // mean another property.
    FastPropertyName after("_BeforeCleanup");
    EXPECT_GT(after.index, before.index);
    EXPECT_TRUE(BuiltinShaderParams::IsInitialized());
    FastPropertyName builtin("white");
    EXPECT_EQ(static_cast<int32_t>(0xC0000000u), builtin.index);
}
