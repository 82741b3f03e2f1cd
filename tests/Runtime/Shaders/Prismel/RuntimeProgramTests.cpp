/*
 * Covers how Program stores shader variants, scores them against a keyword mask, and gives them up
 * at the last release, and how GraphicsHelper::SetShaders picks a parameter set. Stub GPU programs
 * stand in for compiled ones, so no graphics context is needed. Whether a failed variant is kept
 * depends on the global renderer kind, so the fixture sets one that drops it and restores the old
 * kind afterwards. Where device calls matter, a recording device counts them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

using Prismel::KeywordMask;
using Prismel::Program;
using Prismel::SubProgram;

namespace
{
class StubGpuProgram : public GpuProgram
{
public:
    // The base class stores the negative, so the flag is turned round: true leaves the program
    // supported.
    explicit StubGpuProgram(bool supported) { SetNotSupported(!supported); }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// The variant belongs to the Program it is added to. One made as unsupported may be destroyed by
// that very call, so its pointer should not be kept.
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
        // A kind other than 4, under which even unsupported variants are kept.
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
    // A variant gains 1 for each of its keywords that is active and loses 16 for each that is not;
    // an active keyword it lacks costs nothing. X | Y | Z under X | Y scores 2 - 16 = -14, so the
    // plain variant wins with 0.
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
        // Compares pointers, so a tie must give exactly the variant that was added earlier.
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
    // Two lookups with the same mask, but the variants were scored once: the second answer came
    // from the cache.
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
    // Variants that failed are not stored at all, which leaves the program empty and so
    // unsupported.
    EXPECT_EQ(allFailed.GetSubProgramCount(), 0);
    EXPECT_FALSE(allFailed.IsSupported());

    Program oneFailed(2, 2);
    oneFailed.AddSubProgram(MakeVariant(true), 0);
    // A null variant is passed over without harm. A variant object without a GPU program, added
    // below, makes the whole program unsupported although the first one works.
    oneFailed.AddSubProgram(nullptr, X);
    EXPECT_TRUE(oneFailed.IsSupported());
    oneFailed.AddSubProgram(new SubProgram(nullptr), X);
    EXPECT_FALSE(oneFailed.IsSupported());

    Program none(0, 1);
    EXPECT_FALSE(none.IsSupported());
    Program byID(0, 1);
    // An ID makes a program without variants count as supported, yet there is still no variant to
    // find.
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
    // The sources of all variants are joined: 0x1 | 0x8 = 0x9.
    EXPECT_EQ(program.GetSourceChannels(), 0x9u);
    EXPECT_FALSE(program.HasShadowVariants());

    KeywordMask shadow = 0;
    EnableKeyword(shadow, ShaderKeywordMap::Create("SHADOWS_SCREEN"));
    // A third variant goes into a program constructed for two, so that count is not an upper
    // limit.
    program.AddSubProgram(MakeVariant(true), shadow);
    program.GetSourceChannels();
    EXPECT_TRUE(program.HasShadowVariants());
}

TEST_F(RuntimeProgramTest, LastReleaseDestroys)
{
    Program* program = new Program(1, 1);
    program->AddSubProgram(MakeVariant(true), 0);
    // The count starts at 1 for the creator, so after this it is 2 and the first release must not
    // free anything.
    program->Retain();
    program->Release();
    EXPECT_EQ(program->GetRefCount(), 1);
    program->Release(); // frees the program and its variant (checked by the sanitizer build)
}

// The kept variants go to the current device, which may defer their destruction to its own
// thread; a variant dropped as unsupported is destroyed at once.
TEST_F(RuntimeProgramTest, LastReleaseHandsTheVariantsToTheDevice)
{
    RecordingGfxDevice device;
    GfxDevice* saved = CurrentGfxDevice();
    SetGfxDevice(&device);
    Program* program = new Program(3, 1);
    program->AddSubProgram(MakeVariant(true), 0);
    program->AddSubProgram(MakeVariant(false), Y);
    program->AddSubProgram(MakeVariant(true), X);
    // The unsupported variant is already gone, but without passing through the device, so the
    // count is still 0.
    EXPECT_EQ(device.CountCalls("DestroySubProgram"), 0);
    program->Release();
    EXPECT_EQ(device.CountCalls("DestroySubProgram"), 2);
    // The recording device lives on the stack, so the earlier one is put back before it
    // disappears.
    SetGfxDevice(saved);
}

TEST(RuntimeSubProgram, ParameterSetsSharedOrPerFogMode)
{
    SubProgram sub;
    // Without fog variants the four modes share one set, so modes 0 and 3 give the same pointer.
    sub.CreateParameterSets(false);
    EXPECT_EQ(sub.GetParameters(0), sub.GetParameters(3));
    sub.CreateParameterSets(true);
    EXPECT_NE(sub.GetParameters(0), sub.GetParameters(1));
    EXPECT_NE(sub.GetParameters(1), sub.GetParameters(3));
}

// Keeps the vertex kind's parameter set the helper hands to the device.
class SetCapturingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    // Records the last call's pointers and passes nothing on, so no real device is needed to see
    // what was bound.
    void SetShadersThreadable(const ShaderChannelBindings*, GpuProgram* const* programs,
                              const GpuProgramParameters* const* params, const uint8_t* const* values) override
    {
        boundProgram = programs[kShaderVertex];
        boundSet = params[kShaderVertex];
        boundValues = values[kShaderVertex];
    }
    const GpuProgram* boundProgram = nullptr;
    const GpuProgramParameters* boundSet = nullptr;
    const uint8_t* boundValues = nullptr;
};

// The OpenGL ES kinds take the set of the device's fog mode (an unknown, negative mode is the
// first); every other kind the first. A set that is not ready is made once by the device.
TEST(GraphicsHelperSetShaders, FogModePicksTheParameterSetAndUnreadySetsAreMadeOnce)
{
    const struct
    {
        int renderer;
        int fogMode;
        int expectedSet;
    } cases[] = {
        {kGfxRendererOpenGLES30, -1, 0}, {kGfxRendererOpenGLES30, 2, 2}, {kGfxRendererOpenGLES20, 3, 3},
        {kGfxRendererOpenGLES20, 0, 0},  {kGfxRendererMetal, 2, 0},      {kGfxRendererNull, 1, 0},
    };
    for (const auto& c : cases)
    {
        SetCapturingDevice device(c.renderer);
        GfxFogParams fog;
        fog.mode = c.fogMode;
        device.EnableFog(fog);
        SubProgram sub(new StubGpuProgram(true));
        // Separate sets give each mode its own pointer; with a shared set, a wrong choice would go
        // unnoticed.
        sub.CreateParameterSets(true);
        for (int f = 0; f < 4; ++f)
            sub.GetParameters(f)->AddVectorParam(0, 0, 4, "_HelperTint", -1, nullptr);
        // The other shader kinds stay null, so the helper has to accept programs that are absent.
        SubProgram* programs[kShaderKindCount] = {};
        programs[kShaderVertex] = &sub;
        const std::string created = "CreateShaderParameters " + std::to_string(c.expectedSet);
        // The first bind makes the set ready and the second finds it so, which is why one creation
        // is expected after two binds.
        for (int bind = 0; bind < 2; ++bind)
        {
            GraphicsHelper::SetShaders(device, programs, nullptr);
            EXPECT_EQ(device.boundProgram, sub.GetGpuProgram());
            EXPECT_EQ(device.boundSet, sub.GetParameters(c.expectedSet))
                << "renderer " << c.renderer << " fog " << c.fogMode;
            EXPECT_NE(device.boundValues, nullptr);
        }
        EXPECT_EQ(device.CountCalls(created), 1) << "renderer " << c.renderer << " fog " << c.fogMode;
        // Together with the check above, this shows that the chosen set was created and no other.
        EXPECT_EQ(device.CountCalls("CreateShaderParameters"), 1);
        EXPECT_EQ(sub.GetParameters(c.expectedSet)->GetState(), GpuProgramParameters::kStateReady);
    }
}
