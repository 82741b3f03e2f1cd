/*
 * Checks how BuildSettings turns version text into a sortable number, names its levels, stores
 * itself and is reached through its manager slot. The tests fill the public fields directly and
 * then call OnAfterLoad, which prepares the object for the queries that follow, as it would be
 * after a read. The storage test builds the expected bytes by hand, so a change in field order or
 * padding shows up even if writing and reading still agree with each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/BuildSettings.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
class BuildSettingsTest : public ObjectTest
{
};
}

TEST(VersionTextToNumberTest, PacksDigitsAndReleaseCodes)
{
    // Digits are packed as hex digits: two for the major version, one each for minor and patch,
    // one for the release letter and three for the release number. So 2.6.1f3 gives 02 6 1 8 003,
    // and 10.2.1f1 starts with hex 10, not 0A. A missing letter counts like f (8), an unknown one
    // such as x gives 0, and text after the release number is ignored.
    const struct
    {
        const char* text;
        uint32_t number;
    } cases[] = {
        {"", 0u},
        {"2.6.1f3", 0x02618003u},
        {"1.6.0", 0x01608000u},
        {"4", 0x04008000u},
        {"10.2.1f1", 0x10218001u},
        {"2.6.", 0x02608000u},
        {"2.6.3r12", 0x02638012u},
        {"2.6.3b123x", 0x02636123u},
        {"2.6.3a", 0x02634000u},
        {"2.6.3D1", 0x02632001u},
        {"2.6.3x1", 0x02630001u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionTextToNumber(c.text), c.number) << c.text;
    // Null gives the same 0 as empty text, whereas a bare "4" already gets the release digit 8.
    EXPECT_EQ(VersionTextToNumber(nullptr), 0u);
}

TEST(VersionTextToNumberTest, UnsignedOrderIsVersionOrder)
{
    // Listed from newest to oldest, so each entry must exceed its right neighbour. The patch digit
    // outranks the release letter: 2.6.1a9 is 0x02614009 and beats 2.6.0 at 0x02608000.
    const char* falling[] = {"9.0.0f1", "8.1.0f1", "2.6.1p3", "2.6.1f3", "2.6.1b9", "2.6.1a9", "2.6.0"};
    for (size_t i = 0; i + 1 < sizeof(falling) / sizeof(falling[0]); ++i)
        EXPECT_GT(VersionTextToNumber(falling[i]), VersionTextToNumber(falling[i + 1])) << falling[i];
    // Major versions of 8 and up set the top bit: only an unsigned comparison orders them.
    EXPECT_GT(VersionTextToNumber("80.1.0"), VersionTextToNumber("2.6.1f3"));
}

TEST_F(BuildSettingsTest, LevelNamesAfterLoad)
{
    BuildSettings* settings = Make<BuildSettings>(141);
    // Two levels share the name Cave, so the lookup below has to settle for the first of them.
    settings->levels = {"Scenes/Town.scn", "Scenes/sub/Cave.scn", "Other/Cave.scn"};
    settings->m_Version = "2.6.1f3";
    settings->OnAfterLoad(0);
    EXPECT_EQ(settings->GetRuntimeLevelName(0), "mainData");
    // Runtime names run one behind the index: level 0 is mainData, and index n gives level n - 1.
    // An index past the end gives an empty string.
    EXPECT_EQ(settings->GetRuntimeLevelName(1), "level0");
    EXPECT_EQ(settings->GetRuntimeLevelName(2), "level1");
    EXPECT_EQ(settings->GetRuntimeLevelName(3), "");
    EXPECT_EQ(settings->GetLevelName(1), "Cave");
    EXPECT_EQ(settings->GetLevelName(-1), "");
    // The search ignores case but compares the bare name, without folder or extension, which is
    // why "scenes/town" is not found.
    EXPECT_EQ(settings->FindLevelIndexByName("cAVE"), 1);
    EXPECT_EQ(settings->FindLevelIndexByName("scenes/town"), -1);
    EXPECT_EQ(settings->FindLevelIndexByName("Nowhere"), -1);
    EXPECT_EQ(settings->GetNumericVersion(), 0x02618003u);
}

TEST_F(BuildSettingsTest, EmptyLevelListStillHasLevelZero)
{
    BuildSettings* settings = Make<BuildSettings>(141);
    EXPECT_EQ(settings->m_Version, "1.6.0");
    EXPECT_EQ(settings->GetNumericVersion(), 0x01608000u);
    settings->OnAfterLoad(0);
    // OnAfterLoad adds one unnamed level to an empty list, so index 0 is valid and still maps to
    // mainData.
    EXPECT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetRuntimeLevelName(0), "mainData");
    EXPECT_EQ(settings->GetLevelName(0), "");
}

TEST_F(BuildSettingsTest, StoredRecordRoundTripsWithItsLayout)
{
    BuildSettings* settings = Make<BuildSettings>(141);
    settings->levels = {"a.scn"};
    settings->hasShadows = false;
    settings->usesOnMouseEvents = false;
    settings->m_Version = "2.6.1f3";
    settings->m_AuthToken = "t";
    settings->runtimeClassHashes.entries = {{1, 11u}, {4, 44u}, {141, 0xFFFFFFFFu}};
    const MemoryStreamBytes bytes = WriteObject(*settings, 0);

    MemoryStreamBytes expected;
    Append<int32_t>(expected, 1);
    AppendText(expected, "a.scn");
    // One byte per flag, in storage order. Two of the fields set above were turned off; the rest
    // hold their defaults.
    const uint8_t flags[15] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    expected.insert(expected.end(), flags, flags + 15);
    // Pads the 15 flag bytes to 16 so that the version text starts on a four-byte boundary. The
    // align mark on hasOculusPlugin, checked at the end, stands for this byte.
    expected.push_back(0);
    AppendText(expected, "2.6.1f3");
    AppendText(expected, "t");
    // The map is stored as a count followed by key and value pairs of four bytes each.
    Append<int32_t>(expected, 3);
    for (auto entry : settings->runtimeClassHashes.entries)
    {
        Append<int32_t>(expected, entry.first);
        Append<uint32_t>(expected, entry.second);
    }
    EXPECT_EQ(bytes, expected);

    BuildSettings* copy = Make<BuildSettings>(141);
    ASSERT_TRUE(ReadObject(*copy, bytes, 0));
    copy->OnAfterLoad(0);
    EXPECT_EQ(copy->levels, settings->levels);
    EXPECT_FALSE(copy->hasShadows);
    EXPECT_TRUE(copy->hasSoftShadows);
    EXPECT_FALSE(copy->usesOnMouseEvents);
    EXPECT_EQ(copy->m_AuthToken, "t");
    EXPECT_EQ(copy->GetNumericVersion(), 0x02618003u);
    EXPECT_EQ(copy->GetClassHash(1), 11u);
    EXPECT_EQ(copy->GetClassHash(141), 0xFFFFFFFFu);
    // A class without an entry has hash 0, whether or not its identifier lies between stored ones.
    EXPECT_EQ(copy->GetClassHash(2), 0u);
    EXPECT_EQ(copy->GetClassHash(500), 0u);

    TypeTreeNode root;
    GenerateTypeTree(*copy, root, 0);
    EXPECT_EQ(root.m_Type, "BuildSettings");
    EXPECT_EQ(root.m_Version, 2);
    // The level list, 15 flags, version, token and hash map make 19 children; the padding byte is
    // not a node.
    EXPECT_EQ(root.m_Children.size(), 19u);
    EXPECT_EQ(root.FindChildByPath("runtimeClassHashes")->m_Type, "map");
    EXPECT_EQ(root.FindChildByPath("runtimeClassHashes.Array.data.second")->m_Type, "unsigned int");
    EXPECT_TRUE(root.FindChildByPath("hasOculusPlugin")->m_MetaFlag & kMetaFlagAlignBytes);
}

TEST_F(BuildSettingsTest, ManagerSlotAccess)
{
    // Must come before the slot is filled, as it shows that an empty slot gives null.
    EXPECT_EQ(GetBuildSettings(), nullptr);
    BuildSettings* settings = Make<BuildSettings>(141);
    SetManagerInTable(kBuildSettings, settings);
    EXPECT_EQ(GetBuildSettings(), settings);
    EXPECT_EQ(GetBuildSettingsRaw(), settings);
    EXPECT_STREQ(settings->GetName(), "BuildSettings");
}
