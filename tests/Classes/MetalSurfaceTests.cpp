// A Metal display's surface over the recording layer: the build steps at the screen's size and
// below it, the frame bracket with the layer's drawables, and the command buffer that reports
// its frame once completed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/MetalHelper.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "platform/metal/MetalLayer.h"

namespace
{
// Gives each test a fresh recording device, queue and layer. The device, the queue and the frame
// state are also registered outside the fixture, where the surface functions find them, so
// TearDown has to undo that or the next test would start with this one's leftovers.
class MetalSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::EnableRecordingDevice("");
        // The recorder is shared by the tests, and one of them counts its lines exactly, so
        // earlier lines must go first.
        mtl::Recorder::Get().Clear();
        m_Device = mtl::CreateSystemDefaultDevice();
        ASSERT_TRUE(m_Device);
        m_Queue = m_Device->newCommandQueue();
        SetMetalSystemDevice(m_Device);
        MetalSetCommandQueue(m_Queue);
        m_Surface.api = 4;
        m_Surface.device = m_Device;
        m_Surface.commandQueue = m_Queue;
        m_Surface.layer = std::make_shared<mtl::MetalLayer>();
    }

    void TearDown() override
    {
        // The surface goes first and the queue is drained before the frame state is reset, because
        // completing command buffers write their frame number into that state.
        DestroyMovraRenderBuffersMTL(&m_Surface);
        // TearDown also runs when the assertion in SetUp fails, and then there is no queue yet.
        if (m_Queue)
            m_Queue->Drain();
        MetalResetFrameState();
        SetMetalSystemDevice(nullptr);
        mtl::DisableRecordingDevice();
    }

    // The four build steps for a screen of 320 x 200 rendered at width x height.
    void Build(unsigned width, unsigned height, int samples)
    {
        // Only sizes and samples are set here; other options, such as useCVTextureCache, must be
        // set on m_Surface before the call. The screen stays fixed, so width and height alone
        // decide whether the target matches it.
        m_Surface.systemW = 320;
        m_Surface.systemH = 200;
        m_Surface.targetW = width;
        m_Surface.targetH = height;
        m_Surface.msaaSamples = samples;
        CreateSystemRenderingSurfaceMTL(&m_Surface);
        CreateRenderingSurfaceMTL(&m_Surface);
        CreateSharedDepthbufferMTL(&m_Surface);
        CreateMovraRenderBuffersMTL(&m_Surface);
    }

    mtl::DeviceRef m_Device;
    mtl::CommandQueueRef m_Queue;
    MovraDisplaySurfaceMTL m_Surface;
};
} // namespace

// With no target of its own, the surface has no separate system buffers either; the engine's
// colour record borrows the drawable's texture from StartFrameRenderingMTL to
// EndFrameRenderingMTL.
TEST_F(MetalSurfaceTest, AtTheScreensSizeTheEngineRendersIntoTheDrawable)
{
    Build(320, 200, 0);
    const mtl::MetalLayer& layer = *m_Surface.layer;
    EXPECT_FALSE(layer.presentsWithTransaction());
    EXPECT_TRUE(layer.drawsAsynchronously());
    EXPECT_FALSE(layer.framebufferOnly());
    EXPECT_EQ(layer.pixelFormat(), 80u);
    EXPECT_EQ(layer.device(), m_Device.get());
    EXPECT_DOUBLE_EQ(layer.backgroundColor().alpha, 1.0);
    EXPECT_EQ(layer.drawableWidth(), 320u);

    EXPECT_FALSE(m_Surface.targetColorRT);
    EXPECT_FALSE(m_Surface.targetAAColorRT);
    EXPECT_EQ(m_Surface.systemColorBuffer, nullptr);
    EXPECT_EQ(m_Surface.systemDepthBuffer, nullptr);
    // Depth and stencil do not depend on the drawable, so they exist before the first frame,
    // unlike the colour.
    ASSERT_TRUE(m_Surface.depthRB && m_Surface.stencilRB);
    EXPECT_EQ(m_Surface.depthRB->pixelFormat(), 252u);
    EXPECT_EQ(m_Surface.stencilRB->pixelFormat(), 253u);
    ASSERT_NE(m_Surface.movraColorRecord, nullptr);
    EXPECT_NE(m_Surface.movraColorBuffer, nullptr);
    // The engine colour waits for the drawable of each frame.
    EXPECT_FALSE(m_Surface.movraColorRecord->texture);

    StartFrameRenderingMTL(&m_Surface);
    ASSERT_TRUE(m_Surface.drawable);
    EXPECT_EQ(m_Surface.movraColorRecord->texture, m_Surface.drawable->texture);
    // The frame state has to name the same texture as the colour record, or passes to the back
    // buffer would miss the drawable.
    EXPECT_EQ(GetMetalFrameState().backBufferColor.texture, m_Surface.drawable->texture);
    EndFrameRenderingMTL(&m_Surface);
    // Both references are dropped at the end of the frame, so nothing can render into a drawable
    // that has already been handed over.
    EXPECT_FALSE(m_Surface.drawable);
    EXPECT_FALSE(m_Surface.movraColorRecord->texture);
}

// A surface that asks for the video texture cache renders into a target of its own even at the
// screen's size, and is blitted to the drawable.
TEST_F(MetalSurfaceTest, TheTextureCacheAtTheScreensSizeStillGivesATarget)
{
    m_Surface.useCVTextureCache = 1;
    Build(320, 200, 0);
    ASSERT_TRUE(m_Surface.targetColorRT);
    EXPECT_EQ(m_Surface.targetColorRT->label, "targetColorRT");
    EXPECT_EQ(m_Surface.targetColorRT->width(), 320u);
    ASSERT_NE(m_Surface.movraColorRecord, nullptr);
    // Without multisampling the engine draws straight into the target; there is no second texture
    // to resolve into.
    EXPECT_EQ(m_Surface.movraColorRecord->texture, m_Surface.targetColorRT);
    EXPECT_NE(m_Surface.systemColorBuffer, nullptr);
    EXPECT_NE(m_Surface.systemDepthBuffer, nullptr);
}

// A 160 x 100 target with 4 samples on a 320 x 200 screen needs three colour textures: the
// multisampled one drawn into, the plain one it resolves to, and the drawable that is shown.
TEST_F(MetalSurfaceTest, BelowTheScreensSizeAMultisampledTargetResolvesAndSystemHandlesExist)
{
    Build(160, 100, 4);
    ASSERT_TRUE(m_Surface.targetColorRT && m_Surface.targetAAColorRT);
    EXPECT_EQ(m_Surface.targetColorRT->label, "targetColorRT");
    EXPECT_EQ(m_Surface.targetColorRT->width(), 160u);
    EXPECT_EQ(m_Surface.targetAAColorRT->label, "targetAAColorRT");
    EXPECT_EQ(m_Surface.targetAAColorRT->textureType(), static_cast<uint32_t>(mtl::TextureType2DMultisample));
    EXPECT_EQ(m_Surface.targetAAColorRT->sampleCount(), 4u);
    // Metal wants the attachments of a pass to agree on their sample count, so depth follows the
    // colour target and not the screen.
    EXPECT_EQ(m_Surface.depthRB->sampleCount(), 4u);
    EXPECT_EQ(m_Surface.depthRB->width(), 160u);
    EXPECT_EQ(m_Surface.movraColorRecord->texture, m_Surface.targetAAColorRT);
    EXPECT_EQ(m_Surface.movraColorRecord->secondTexture, m_Surface.targetColorRT);
    EXPECT_EQ(m_Surface.movraColorRecord->samples, 4);
    ASSERT_NE(m_Surface.systemColorBuffer, nullptr);
    ASSERT_NE(m_Surface.systemDepthBuffer, nullptr);
    // The system record keeps the screen's width, 320, although the engine's target is only 160
    // wide.
    EXPECT_EQ(m_Surface.systemColorRecord->width, 320);

    // The drawable goes to the system colour; the engine keeps rendering into its target.
    StartFrameRenderingMTL(&m_Surface);
    ASSERT_TRUE(m_Surface.drawable);
    EXPECT_EQ(m_Surface.systemColorRecord->texture, m_Surface.drawable->texture);
    EXPECT_EQ(m_Surface.movraColorRecord->texture, m_Surface.targetAAColorRT);
    EndFrameRenderingMTL(&m_Surface);
}

TEST_F(MetalSurfaceTest, EachFramePresentsItsDrawableCommitsAndReportsItsNumberOnceCompleted)
{
    Build(320, 200, 0);
    // Counted from the current number, since the counter need not start at zero here: if it stands
    // at 5, the loop expects 6, 7 and 8.
    const int first = CurrentFrameNumberMTL() + 1;
    for (int frame = first; frame < first + 3; ++frame)
    {
        // The order matters: beginning advances the number, starting takes the drawable, and
        // presenting must come before the end of the frame, which lets the drawable go. Committing
        // leaves no current command buffer.
        BeginFrameRenderingMTL(&m_Surface);
        EXPECT_EQ(CurrentFrameNumberMTL(), frame);
        StartFrameRenderingMTL(&m_Surface);
        ASSERT_NE(MetalGetCurrentCommandBuffer(), nullptr);
        PreparePresentMTL(&m_Surface);
        PresentMTL(&m_Surface);
        EndFrameRenderingMTL(&m_Surface);
        CommitFrameMTL();
        EXPECT_EQ(MetalGetCurrentCommandBuffer(), nullptr);
        // completedFrame is written when the command buffer completes, not when it is committed,
        // so the queue is drained before it is read.
        m_Queue->Drain();
        EXPECT_EQ(GetMetalFrameState().completedFrame.load(), frame);
    }
    const mtl::Recorder& record = mtl::Recorder::Get();
    size_t presents = 0, commits = 0, completions = 0;
    for (const std::string& line : record.Lines())
    {
        presents += line.find(".presentDrawable drawable#") != std::string::npos;
        // The length test comes first because size() - 7 would wrap around on a shorter line and
        // compare would throw.
        commits += line.size() > 7 && line.compare(line.size() - 7, 7, ".commit") == 0;
        completions += line.find(".completed") != std::string::npos;
    }
    // Exactly one of each per frame, which also shows that building the surface presents and
    // commits nothing.
    EXPECT_EQ(presents, 3u);
    EXPECT_EQ(commits, 3u);
    EXPECT_EQ(completions, 3u);
}

// The vector owns the drawables, so the layer has none left to give. StartFrameRenderingMTL must
// then leave the surface without a drawable and without a colour texture, and the calls after it
// must cope with that.
TEST_F(MetalSurfaceTest, WithEveryDrawableHeldTheDisplayIsSkippedForTheFrame)
{
    Build(320, 200, 0);
    std::vector<mtl::DrawableRef> held;
    for (size_t i = 0; i < mtl::MetalLayer::kMaximumDrawableCount; ++i)
        held.push_back(m_Surface.layer->nextDrawable());
    for (const mtl::DrawableRef& drawable : held)
        ASSERT_TRUE(drawable);
    StartFrameRenderingMTL(&m_Surface);
    EXPECT_FALSE(m_Surface.drawable);
    EXPECT_FALSE(m_Surface.movraColorRecord->texture);
    PresentMTL(&m_Surface); // nothing to present
    // Dropping the last reference returns one drawable to the layer, and the next start succeeds
    // without an end for the skipped frame.
    held.pop_back();
    StartFrameRenderingMTL(&m_Surface);
    EXPECT_TRUE(m_Surface.drawable);
    EndFrameRenderingMTL(&m_Surface);
}
