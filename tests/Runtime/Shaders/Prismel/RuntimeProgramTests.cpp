#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using Prismel::KeywordMask;
using Prismel::Program;
using Prismel::SubProgram;

namespace
{
class StubGpuProgram : public GpuProgram
{
public:
    explicit StubGpuProgram(bool supported) { SetNotSupported(!supported); }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

SubProgram* MakeVariant(bool supported, uint32_t sources = 0)
{
    SubProgram* sub = new SubProgram(new StubGpuProgram(supported));
    sub->GetChannels().sourceMap = sources;
    return sub;
}

const KeywordMask X = 1u << 0, Y = 1u << 1, Z = 1u << 2;

class RuntimeProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedKind = GetDeviceCapabilities().rendererKind;
        GetDeviceCapabilities().rendererKind = 11;
    }
    void TearDown() override { GetDeviceCapabilities().rendererKind = m_SavedKind; }
    int m_SavedKind = 4;
};
}

TEST_F(RuntimeProgramTest, BestVariantByScore)
{
    struct Case
    {
        std::vector<KeywordMask> variants;
        KeywordMask active;
        int winner;
    };
    const Case cases[] = {
        {{0, X, X | Y}, X, 1},       // scores 0, 1, -15
        {{X, Y}, 0, 0},              // both -16: the first added
        {{X | Y, 0}, X | Y | Z, 0},  // 2 against 0
        {{0, X | Y | Z}, X | Y, 0},  // a missing keyword costs 16
        {{Y, X}, X | Y, 0},          // tie at 1: the earliest
    };
    for (const Case& c : cases)
    {
        Program program(static_cast<int>(c.variants.size()), 1);
        std::vector<SubProgram*> subs;
        for (KeywordMask mask : c.variants)
        {
            subs.push_back(MakeVariant(true));
            program.AddSubProgram(subs.back(), mask);
        }
        EXPECT_EQ(program.FindSubProgram(c.active), subs[c.winner]) << "active " << c.active;
    }
}

TEST_F(RuntimeProgramTest, ChoiceIsCachedPerMask)
{
    Program program(2, 1);
    program.AddSubProgram(MakeVariant(true), 0);
    program.AddSubProgram(MakeVariant(true), X);
    SubProgram* first = program.FindSubProgram(X);
    EXPECT_EQ(program.FindSubProgram(X), first);
    EXPECT_EQ(program.GetScoringCount(), 1);
    program.FindSubProgram(Y);
    EXPECT_EQ(program.GetScoringCount(), 2);
    // The all-ones mask cannot be cached but is still answered.
    EXPECT_EQ(program.FindSubProgram(~KeywordMask(0)), first);
}

TEST_F(RuntimeProgramTest, SupportFollowsVariants)
{
    Program allFailed(2, 2);
    allFailed.AddSubProgram(MakeVariant(false), 0);
    allFailed.AddSubProgram(MakeVariant(false), X);
    EXPECT_EQ(allFailed.GetSubProgramCount(), 0);
    EXPECT_FALSE(allFailed.IsSupported());

    Program oneFailed(2, 2);
    oneFailed.AddSubProgram(MakeVariant(true), 0);
    oneFailed.AddSubProgram(nullptr, X);
    EXPECT_TRUE(oneFailed.IsSupported());
    oneFailed.AddSubProgram(new SubProgram(nullptr), X);
    EXPECT_FALSE(oneFailed.IsSupported());

    Program none(0, 1);
    EXPECT_FALSE(none.IsSupported());
    Program byID(0, 1);
    byID.SetGpuProgramID(5);
    EXPECT_TRUE(byID.IsSupported());
    EXPECT_EQ(byID.FindSubProgram(X), nullptr);
}

TEST_F(RuntimeProgramTest, NullDeviceKeepsEveryVariant)
{
    GetDeviceCapabilities().rendererKind = 4;
    Program program(1, 1);
    program.AddSubProgram(MakeVariant(false), 0);
    EXPECT_EQ(program.GetSubProgramCount(), 1);
    EXPECT_TRUE(program.IsSupported());
}

TEST_F(RuntimeProgramTest, SourceChannelsAndShadowVariants)
{
    Program program(2, 1);
    program.AddSubProgram(MakeVariant(true, 0x1), 0);
    program.AddSubProgram(MakeVariant(true, 0x8), X);
    EXPECT_EQ(program.GetSourceChannels(), 0x9u);
    EXPECT_FALSE(program.HasShadowVariants());

    KeywordMask shadow = 0;
    EnableKeyword(shadow, ShaderKeywordMap::Create("SHADOWS_SCREEN"));
    program.AddSubProgram(MakeVariant(true), shadow);
    program.GetSourceChannels();
    EXPECT_TRUE(program.HasShadowVariants());
}

TEST_F(RuntimeProgramTest, LastReleaseDestroys)
{
    Program* program = new Program(1, 1);
    program->AddSubProgram(MakeVariant(true), 0);
    program->Retain();
    program->Release();
    EXPECT_EQ(program->GetRefCount(), 1);
    program->Release(); // frees the program and its variant (checked by the sanitizer build)
}

TEST(RuntimeSubProgram, ParameterSetsSharedOrPerFogMode)
{
    SubProgram sub;
    sub.CreateParameterSets(false);
    EXPECT_EQ(sub.GetParameters(0), sub.GetParameters(3));
    sub.CreateParameterSets(true);
    EXPECT_NE(sub.GetParameters(0), sub.GetParameters(1));
    EXPECT_NE(sub.GetParameters(1), sub.GetParameters(3));
}
