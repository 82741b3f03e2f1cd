// The pipeline-state cache: blending from the blend state (masks 15 and 7), the key from the
// current target, fog only for caller-set vertex programs, a failed state printed once and
// kept null, and draws with a null state skipped.
#include <gtest/gtest.h>

#include <cstdarg>

#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFixedFunction.h"
#include "Runtime/GfxDevice/Metal/MetalPipelines.h"
#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Checks the pipeline and depth-stencil caches through the descriptors of the states they return
// and the calls the recording device saw. The fixture builds a vertex and a fragment program from
// one generated library and makes a colour and a depth surface the current target.
// MetalFillPipelineKey reads its formats from that target, so the target must be set before a key
// is filled. Console output goes through a hook into this string, which SetUp empties for each
// test so that messages can be counted.
std::string g_Printed;
// Appends, so repeated messages stay countable; one message is cut at 1023 characters.
int Capture(int, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Printed += text;
    return 0;
}

class MetalPipelinesTest : public MetalRecordingTest
{
protected:
    void SetUp() override
    {
        MetalRecordingTest::SetUp();
        MetalResetFrameState();
        g_Printed.clear();
        SetConsoleOutputHook(&Capture);
        FixedFunctionStateKey key;
        ClearFixedFunctionStateKey(key);
        // The cleared key gives the default fixed-function source, and both entry points come from
        // this one library.
        const mtl::LibraryRef library = CompileMetalLibrary(GenerateFixedFunctionMetalSource(key));
        vertex = GpuProgramMetal::CreateFromLibrary(1, library, "ffpMtlVProgMain");
        fragment = GpuProgramMetal::CreateFromLibrary(2, library, "ffpMtlFShaderMain");
        color = MetalCreateColorSurface(0, 16, 16, 1, 2, 7, 0);
        // This depth format brings a separate stencil texture, which is why the keys below report
        // a stencil format and stencilPresent 1.
        depth = MetalCreateDepthSurface(0, 16, 16, 1, 2, 2, 0);
        MetalRenderPassTarget target;
        target.colors[0] = color;
        target.depth = depth;
        target.colorCount = 1;
        MetalSetRenderSurface(target);
    }
    void TearDown() override
    {
        // Reset first, so the current target no longer points at the surfaces when they are
        // destroyed.
        MetalResetFrameState();
        MetalDestroySurface(color);
        MetalDestroySurface(depth);
        delete vertex;
        delete fragment;
        // The hook is global; left in place, it would go on collecting the output of later tests.
        SetConsoleOutputHook(nullptr);
        MetalRecordingTest::TearDown();
    }
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    MetalRenderSurface* color = nullptr;
    MetalRenderSurface* depth = nullptr;
};
} // namespace

// Blending is on when the factors do real work or when the mask is not 15. The second row has the
// neutral factors one and zero and is enabled by mask 7 alone.
TEST_F(MetalPipelinesTest, BlendingFollowsTheBlendState)
{
    GfxDepthState depthState;
    const struct
    {
        const char* what;
        GfxBlendState blend;
        bool enabled;
        uint32_t mask;
    } table[] = {
        {"plain, mask 15", GfxBlendState{}, false, 15},
        {"plain, mask 7", GfxBlendState{kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd, 7,
                                        kFuncDisabled, 0, {}},
         true, 7},
        {"alpha blend", GfxBlendState{5, 10, 1, 0, 1, 0, 15, kFuncDisabled, 0, {}}, true, 15},
    };
    // One cache serves the whole table, so the final size of 3 shows one entry per row although
    // each key is asked for twice.
    MetalPipelineCache cache;
    for (const auto& row : table)
    {
        const MetalPipelineKey key = MetalFillPipelineKey(vertex, fragment, nullptr, &row.blend, &depthState, 0, false);
        // The formats are those of the current target's textures, while depthWrite comes from the
        // default depth state.
        EXPECT_EQ(key.colorFormats[0], 70u);
        EXPECT_EQ(key.depthFormat, 252u);
        EXPECT_EQ(key.stencilFormat, 253u);
        EXPECT_EQ(key.stencilPresent, 1);
        EXPECT_EQ(key.sampleCount, 1);
        EXPECT_EQ(key.depthWrite, 1);
        const mtl::RenderPipelineStateRef state = cache.Get(key, 1);
        ASSERT_NE(state, nullptr) << row.what;
        const mtl::RenderPipelineColorAttachment& a = state->Descriptor().colorAttachments[0];
        EXPECT_EQ(a.blendingEnabled, row.enabled) << row.what;
        EXPECT_EQ(a.writeMask, row.mask) << row.what;
        if (row.enabled && row.mask == 15)
        {
            // Engine factors 5 and 10 map to the interface values 4 and 5.
            EXPECT_EQ(a.sourceRGBBlendFactor, 4u);      // source alpha
            EXPECT_EQ(a.destinationRGBBlendFactor, 5u); // one minus source alpha
            EXPECT_EQ(a.rgbBlendOperation, 1u);
        }
        EXPECT_EQ(cache.Get(key, 1), state); // cached
    }
    EXPECT_EQ(cache.Size(), 3u);
}

// The last argument says whether the caller set the vertex program. Mode 2 reaches the key only
// when it is true, and a mode of -1 counts as no fog even then.
TEST_F(MetalPipelinesTest, FogCountsForCallerProgramsOnly)
{
    GfxBlendState blend;
    EXPECT_EQ(MetalFillPipelineKey(vertex, fragment, nullptr, &blend, nullptr, 2, false).fogMode, 0);
    EXPECT_EQ(MetalFillPipelineKey(vertex, fragment, nullptr, &blend, nullptr, 2, true).fogMode, 2);
    EXPECT_EQ(MetalFillPipelineKey(vertex, fragment, nullptr, &blend, nullptr, -1, true).fogMode, 0);
    EXPECT_EQ(MetalGetProgramFunction(vertex, 0), vertex->GetFunction(0));
    EXPECT_EQ(MetalGetProgramFunction(vertex, 3), vertex->GetFunction(0)); // generated: no fog variant
}

TEST_F(MetalPipelinesTest, AFailedStateIsPrintedOnceAndItsDrawSkipped)
{
    GfxBlendState blend;
    MetalPipelineCache cache;
    // A fragment program in the vertex slot: the state cannot be made.
    const MetalPipelineKey key = MetalFillPipelineKey(fragment, fragment, nullptr, &blend, nullptr, 0, false);
    EXPECT_EQ(cache.Get(key, 1), nullptr);
    // The null result is cached as well: the second request neither calls the device nor prints
    // again, so a broken state costs one attempt and not one per draw.
    EXPECT_EQ(cache.Get(key, 1), nullptr);
    size_t prints = 0;
    // Each search starts one past the last match, so every message is counted exactly once.
    for (size_t at = g_Printed.find("Metal: Error creating pipeline state: "); at != std::string::npos;
         at = g_Printed.find("Metal: Error creating pipeline state: ", at + 1))
        ++prints;
    EXPECT_EQ(prints, 1u);
    // Checked before the good state is made below, since that adds another creation to the record.
    EXPECT_EQ(Rec().Count("device.newRenderPipelineState"), 1u);

    mtl::RenderCommandEncoder encoder(nullptr);
    // Passed by reference, it remembers the state last set on this encoder. A null state returns
    // false and the draw is skipped; a state equal to it returns true without a second call on the
    // encoder.
    const mtl::RenderPipelineState* last = nullptr;
    EXPECT_FALSE(MetalSetPipelineState(encoder, nullptr, last));
    const mtl::RenderPipelineStateRef good =
        cache.Get(MetalFillPipelineKey(vertex, fragment, nullptr, &blend, nullptr, 0, false), 1);
    EXPECT_TRUE(MetalSetPipelineState(encoder, good, last));
    EXPECT_TRUE(MetalSetPipelineState(encoder, good, last));
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setRenderPipelineState"), 1u); // set once
}

TEST_F(MetalPipelinesTest, DepthStencilStatesPerKey)
{
    GfxDepthState depthState;
    depthState.depthFunc = kFuncDisabled;
    depthState.depthWrite = 0;
    GfxStencilState stencil;
    stencil.stencilFuncFront = 3;
    stencil.stencilPassOpFront = 2;
    // Function 0 on the back face leaves out its descriptor altogether, unlike a disabled depth
    // function, which becomes "always".
    stencil.stencilFuncBack = 0;
    stencil.readMask = 0x0F;
    MetalDepthStencilCache cache;
    const mtl::DepthStencilStateRef a = cache.Get(MetalDepthStencilKey{&depthState, &stencil, 0});
    ASSERT_NE(a, nullptr);
    const mtl::DepthStencilDescriptor& d = a->Descriptor();
    EXPECT_EQ(d.depthCompareFunction, 7u); // disabled: always
    EXPECT_FALSE(d.depthWriteEnabled);
    EXPECT_TRUE(d.hasFrontStencil);
    EXPECT_FALSE(d.hasBackStencil); // function 0: no descriptor
    // Engine function 3 becomes interface value 2, while the pass operation 2 keeps its number.
    EXPECT_EQ(d.frontFaceStencil.stencilCompareFunction, 2u);
    EXPECT_EQ(d.frontFaceStencil.depthStencilPassOperation, 2u);
    EXPECT_EQ(d.frontFaceStencil.readMask, 0x0Fu);
    EXPECT_EQ(d.label, "DepthState_#0");
    EXPECT_EQ(cache.Get(MetalDepthStencilKey{&depthState, &stencil, 0}), a);
    // Differs from the first key in both the missing stencil state and the last field, so a second
    // state is made and its label takes the next number.
    const mtl::DepthStencilStateRef b = cache.Get(MetalDepthStencilKey{&depthState, nullptr, 1});
    EXPECT_NE(b, a);
    EXPECT_EQ(b->Descriptor().label, "DepthState_#1");
    EXPECT_EQ(cache.Size(), 2u);

    // Systems before 8.1 take the faces the other way round while the projection is inverted.
    SetMetalStencilFacesAsGiven(false);
    const mtl::DepthStencilDescriptor& upright = cache.Get(MetalDepthStencilKey{&depthState, &stencil, 0})->Descriptor();
    EXPECT_TRUE(upright.hasFrontStencil);
    EXPECT_FALSE(upright.hasBackStencil);
    // No earlier key joined this stencil state with a last field of 1, so the state is built under
    // the changed setting. The reference stays valid because the cache keeps the state alive.
    const mtl::DepthStencilDescriptor& swapped = cache.Get(MetalDepthStencilKey{&depthState, &stencil, 1})->Descriptor();
    // The setting is global, so it is restored before the checks.
    SetMetalStencilFacesAsGiven(true);
    EXPECT_FALSE(swapped.hasFrontStencil);
    EXPECT_TRUE(swapped.hasBackStencil);
    // The values given for the front face, function 3 and pass operation 2, now sit on the back
    // face.
    EXPECT_EQ(swapped.backFaceStencil.stencilCompareFunction, 2u);
    EXPECT_EQ(swapped.backFaceStencil.depthStencilPassOperation, 2u);
}
