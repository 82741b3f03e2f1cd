// The frame layer against the record: targets and their passes, clears as load actions or
// quads, viewport and scissor of mip levels, stores of multisampled surfaces, mipmaps when a
// pass ends, transient index rings, and whole frames committed and completed on the queue.
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Drives the frame layer against a recording device and checks the recorded lines, the global
// MetalFrameState and, in places, texture bytes. Targets go in through SetRenderTargets or
// MetalBeginFrameWithBackBuffer; a clear or MetalEnsureEncoder then opens the pass, and
// MetalEndCurrentEncoder closes it. The command queue, the current frame device and the frame
// state are global, so SetUp resets and installs them and TearDown takes them out again. Two
// callbacks on the device count state invalidations and collect quad clears.
class MetalFrameTest : public MetalRecordingTest
{
protected:
    void SetUp() override
    {
        MetalRecordingTest::SetUp();
        MetalResetFrameState();
        queue = GetMetalSystemDevice()->newCommandQueue();
        MetalSetCommandQueue(queue);
        SetMetalFrameDevice(&device);
        device.invalidateState = [this] { ++invalidations; };
        // Keeps the flags and draws nothing, so a quad clear shows up in quadClears and leaves the
        // texture as it was.
        device.clearWithQuad = [this](uint32_t flags, const float*) { quadClears.push_back(flags); };
    }
    void TearDown() override
    {
        // The frame state can still point at this test's surfaces through its target, so it is
        // reset before they are destroyed. Drain then lets committed buffers finish while the
        // textures still exist.
        MetalResetFrameState();
        SetMetalFrameDevice(nullptr);
        queue->Drain();
        queue.reset();
        for (MetalRenderSurface* s : surfaces)
            MetalDestroyRenderSurface(s);
        MetalRecordingTest::TearDown();
    }

    // Makes the surface record first and then attaches its textures by hand. With samples 4 it
    // gets a multisampled texture and a single-sample secondTexture of the same size, which the
    // pass resolves into. The fixture keeps the pointer and destroys the surface in TearDown, so
    // tests must not destroy it.
    MetalRenderSurface* Surface(bool color, int width, int height, int samples = 1, uint32_t flags = 0,
                                int levels = 1)
    {
        MetalRenderSurface* s = MetalCreateRenderSurface(nullptr, color, 0, MetalSurfaceSize{width, height, samples, 0},
                                                         flags);
        mtl::TextureDescriptor d;
        // Uses the sample count the record holds after creation, not the argument, so texture and
        // record agree.
        d.textureType = s->samples > 1 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
        d.pixelFormat = color ? mtl::PixelFormatRGBA8Unorm : mtl::PixelFormatDepth32Float;
        d.width = static_cast<uint64_t>(width);
        d.height = static_cast<uint64_t>(height);
        d.sampleCount = static_cast<uint64_t>(s->samples);
        d.mipmapLevelCount = static_cast<uint64_t>(levels);
        s->texture = GetMetalSystemDevice()->newTextureWithDescriptor(d);
        if (s->samples > 1)
        {
            // The descriptor is reused for the resolve texture. Type and count change together,
            // because Metal takes a sample count above 1 only for multisample types.
            d.textureType = mtl::TextureType2D;
            d.sampleCount = 1;
            s->secondTexture = GetMetalSystemDevice()->newTextureWithDescriptor(d);
        }
        surfaces.push_back(s);
        return s;
    }
    static size_t Containing(const std::string& part)
    {
        size_t n = 0;
        // Adds 0 or 1 per line, so a line that holds the part twice still counts once.
        for (const std::string& line : Rec().Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }
    // Returns the name by value, so a test can keep it and compare it after the encoder has
    // changed; "none" means no pass is open.
    std::string Encoder() const
    {
        const mtl::RenderCommandEncoderRef& e = GetMetalFrameState().encoder;
        return e ? e->Name() : "none";
    }

    mtl::CommandQueueRef queue;
    MetalFrameDevice device;
    int invalidations = 0;
    std::vector<uint32_t> quadClears;
    std::vector<MetalRenderSurface*> surfaces;
};
} // namespace

TEST_F(MetalFrameTest, SameTargetTwiceChangesNothing)
{
    MetalRenderSurface* color = Surface(true, 64, 64);
    MetalRenderSurface* depth = Surface(false, 64, 64);
    device.BeginFrame();
    device.SetRenderTargets(1, &color, depth, 0, 0);
    // The pass must be open before the targets are set again; otherwise a needless restart would
    // leave no trace in the record.
    ASSERT_NE(MetalEnsureEncoder(), nullptr);
    const std::string encoder = Encoder();
    device.SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(device.GetRenderTargetChanges(), 1);
    EXPECT_EQ(invalidations, 1);
    EXPECT_EQ(Encoder(), encoder);
    EXPECT_EQ(Containing(".renderCommandEncoderWithDescriptor -> "), 1u); // one pass opened
    EXPECT_EQ(Rec().Count(encoder + ".endEncoding"), 0u);
}

TEST_F(MetalFrameTest, ClearIsALoadActionBeforeTheFirstDrawAndAQuadAfter)
{
    MetalRenderSurface* color = Surface(true, 8, 8);
    MetalRenderSurface* depth = Surface(false, 8, 8);
    device.BeginFrame();
    device.SetRenderTargets(1, &color, depth, 0, 0);
    const float red[4] = {1, 0, 0, 1};
    // No MetalEnsureEncoder is needed: this clear opens the pass itself, with its values as the
    // load actions.
    device.Clear(kMetalClearColor | kMetalClearDepth, red, 0.5f, 0);
    EXPECT_TRUE(quadClears.empty());
    const std::string encoder = Encoder();
    EXPECT_EQ(Rec().Count(encoder + ".color 0 " + color->texture->Name() + " level 0 slice 0 load clear store store"),
              1u);
    EXPECT_EQ(Rec().Count(encoder + ".depth " + depth->texture->Name() + " slice 0 load clear store store clear 0.5"),
              1u);
    // The load-action clear reached the texture.
    uint8_t pixel[4];
    color->texture->getBytes(pixel, 4, mtl::Region{{3, 3, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    // On an open pass the clear draws.
    device.Clear(kMetalClearColor, red, 1.0f, 0);
    // The single entry also shows that the first clear drew no quad, and the unchanged encoder
    // that a quad clear does not split the pass.
    EXPECT_EQ(quadClears, (std::vector<uint32_t>{kMetalClearColor}));
    EXPECT_EQ(Encoder(), encoder);
}

TEST_F(MetalFrameTest, MipTargetViewportFacesAndStores)
{
    MetalRenderSurface* color = Surface(true, 256, 128, 1, 0, 3);
    MetalRenderSurface* depth = Surface(false, 64, 32);
    device.BeginFrame();
    // Level 2 of 256 x 128 is 64 x 32, the size of the depth surface. Face 9 is clamped to 5, and
    // -3 below to 0.
    device.SetRenderTargets(1, &color, depth, 2, 9);
    EXPECT_EQ(GetMetalFrameState().target.face, 5);
    EXPECT_EQ(GetMetalFrameState().viewport, (MetalRect{0, 0, 64, 32}));
    EXPECT_EQ(GetMetalFrameState().scissor, (MetalRect{0, 0, 64, 32}));
    device.SetRenderTargets(1, &color, depth, 0, -3);
    EXPECT_EQ(GetMetalFrameState().target.face, 0);

    // A multisampled colour surface resolves even with the store mark; its depth never stores.
    MetalRenderSurface* msaa = Surface(true, 16, 16, 4);
    MetalRenderSurface* msaaDepth = Surface(false, 16, 16);
    // Only the record's count is raised; the texture stays single-sampled. The count alone makes
    // the pass drop the depth with "store dontcare".
    msaaDepth->samples = 4;
    msaa->storeMark = 1;
    // Load mark 2 becomes "load dontcare" for the colour. The depth surface has no mark and so
    // loads its contents.
    msaa->loadMark = 2;
    device.SetRenderTargets(1, &msaa, msaaDepth, 0, 0);
    ASSERT_NE(MetalEnsureEncoder(), nullptr);
    EXPECT_EQ(Rec().Count(Encoder() + ".color 0 " + msaa->texture->Name() +
                          " level 0 slice 0 load dontcare store resolve clear 0 0 0 0 resolve " +
                          msaa->secondTexture->Name()),
              1u);
    EXPECT_EQ(Rec().Count(Encoder() + ".depth " + msaaDepth->texture->Name() + " slice 0 load load store dontcare"),
              1u);
    // Opening the pass uses up both marks, so they hold for one pass and must be set again for
    // another.
    EXPECT_EQ(msaa->loadMark, 0);
    EXPECT_EQ(msaa->storeMark, 0);
}

TEST_F(MetalFrameTest, MipmapsWhenThePassEnds)
{
    // Both flags are needed: the plain surface has the mipmap flag and three levels too, but gets
    // no generation.
    MetalRenderSurface* mips = Surface(true, 4, 4, 1, MetalRenderSurface::kFlagMipmaps | MetalRenderSurface::kFlagGenerateMips, 3);
    MetalRenderSurface* plain = Surface(true, 4, 4, 1, MetalRenderSurface::kFlagMipmaps, 3);
    MetalRenderSurface* depth = Surface(false, 4, 4);
    device.BeginFrame();
    device.SetRenderTargets(1, &mips, depth, 0, 0);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    device.Clear(kMetalClearColor, grey, 1, 0);
    MetalEndCurrentEncoder();
    EXPECT_EQ(Containing(".generateMipmapsForTexture " + mips->texture->Name()), 1u);
    uint8_t pixel[4];
    // Level 2 is the 1 x 1 end of the chain 4, 2, 1. The pass cleared level 0 only, so the grey
    // here must come from the generation: 0.5 * 255 = 127.5, stored as 128.
    mips->texture->getBytes(pixel, 4, mtl::Region{{0, 0, 0}, {1, 1, 1}}, 2);
    EXPECT_EQ(pixel[0], 128);
    // Ending cleared colour 0 and depth: no pass opens without a new target.
    EXPECT_EQ(GetMetalFrameState().encoderState, kMetalEncoderEnded);
    EXPECT_EQ(MetalEnsureEncoder(), nullptr);
    MetalEndCurrentEncoder(); // twice is harmless

    device.SetRenderTargets(1, &plain, depth, 0, 0);
    device.Clear(kMetalClearColor, grey, 1, 0);
    MetalEndCurrentEncoder();
    EXPECT_EQ(Containing(".generateMipmapsForTexture " + plain->texture->Name()), 0u);
}

TEST_F(MetalFrameTest, TransientIndexRings)
{
    MetalFrameState& s = GetMetalFrameState();
    // The ring follows from the frame number modulo 3, so frames 4, 7 and 10 all land on ring 1.
    MetalSelectTransientIndexRing(4);
    ASSERT_EQ(s.currentRing, &s.rings[1]);
    MetalReserveTransientIndices(*s.currentRing, 100);
    EXPECT_EQ(s.currentRing->capacity, 164u); // 100 + 64, bit 6 already clear
    const mtl::Buffer* first = s.currentRing->buffer.get();
    // Reserving only makes room; the caller moves used forward after writing.
    s.currentRing->used += 100;
    MetalReserveTransientIndices(*s.currentRing, 20);
    EXPECT_EQ(s.currentRing->buffer.get(), first) << "120 bytes fit";
    // 100 used plus 70 is 170, more than the capacity of 164. The 70 is first padded to 134 (70 +
    // 64, bit 6 clear) and then added to the 100 in use.
    MetalReserveTransientIndices(*s.currentRing, 70);
    EXPECT_EQ(s.currentRing->capacity, 234u); // grown to 100 + 134: a new buffer, used restarts
    EXPECT_EQ(s.currentRing->used, 0u);
    EXPECT_NE(s.currentRing->buffer.get(), first);

    // Frame 7 uses ring 1 again; frame 4 is not complete (3 is): its buffer is replaced.
    MetalNotifyFrameCompleted(3);
    // The choice is made here, from the completed frame known at this moment, so a completion must
    // be notified before the ring is selected. Capacity 0 makes the next reservation create a
    // buffer whatever its size.
    MetalSelectTransientIndexRing(7);
    EXPECT_EQ(s.currentRing, &s.rings[1]);
    EXPECT_EQ(s.currentRing->capacity, 0u);
    const mtl::Buffer* old = s.currentRing->buffer.get();
    MetalReserveTransientIndices(*s.currentRing, 64);
    EXPECT_NE(s.currentRing->buffer.get(), old);

    // Once frame 7 completes, frame 10 keeps ring 1's buffer.
    MetalNotifyFrameCompleted(7);
    const mtl::Buffer* kept = s.currentRing->buffer.get();
    MetalSelectTransientIndexRing(10);
    // The 64 bytes asked for in frame 7 gave a capacity of 128, and nothing moved used since, so
    // the same request fits.
    MetalReserveTransientIndices(*s.currentRing, 64);
    EXPECT_EQ(s.currentRing->buffer.get(), kept);

    EXPECT_EQ(MetalAlignTransientLength(0), 0u);
    EXPECT_EQ(MetalAlignTransientLength(64), 64u);
    EXPECT_EQ(MetalAlignTransientLength(65), 128u);
    // {length, reserved}: bit 6 of length + 64 cleared, so never less than the length.
    const uint64_t reserve[][2] = {{0, 0}, {1, 1}, {63, 63}, {64, 128}, {100, 164}, {127, 191}, {128, 128}};
    // Trace for 63: 63 + 64 = 127 has bit 6 set, and clearing it gives 63, no padding. For 64 the
    // sum 128 has it clear and stays 128.
    for (const auto& c : reserve)
        EXPECT_EQ(MetalTransientReserveLength(c[0]), c[1]) << c[0];

    // Leaves no current ring, so one must be selected again before the next reservation.
    MetalReleaseTransientIndexRings();
    EXPECT_EQ(s.currentRing, nullptr);
    for (const MetalTransientIndexRing& ring : s.rings)
    {
        EXPECT_EQ(ring.buffer, nullptr);
        EXPECT_EQ(ring.capacity, 0u);
        EXPECT_EQ(ring.used, 0u);
        EXPECT_EQ(ring.frame, 0);
    }
}

TEST_F(MetalFrameTest, FramesCommitAndComplete)
{
    MetalRenderSurface* backColor = Surface(true, 32, 16);
    MetalRenderSurface* backDepth = Surface(false, 32, 16);
    backColor->backBuffer = backDepth->backBuffer = 1;
    // Completion handlers hold this by reference and may run on another thread, hence the atomic.
    // The Drain below keeps it alive until the last handler has run.
    std::atomic<int> completed{0};
    for (int frame = 1; frame <= 5; ++frame)
    {
        MetalBeginFrameWithBackBuffer(backColor, backDepth, frame);
        EXPECT_EQ(device.GetFrameNumber(), frame);
        EXPECT_EQ(device.GetConstantRing().GetFrame(), frame);
        // The back buffer's first pass does not load its old contents.
        EXPECT_EQ(GetMetalFrameState().backBufferColor.loadMark, 2);
        device.BeginFrame();
        ASSERT_NE(MetalEnsureEncoder(), nullptr);
        EXPECT_EQ(Rec().Count(Encoder() + ".color 0 " + backColor->texture->Name() +
                              " level 0 slice 0 load dontcare store store"),
                  1u);
        device.EndFrame();
        device.PresentFrame();
        MetalGetCurrentCommandBuffer()->presentDrawable("drawable");
        // Hands the buffer to the caller and leaves no current one, so the present has to be
        // encoded before this call.
        mtl::CommandBufferRef buffer = MetalReleaseCommandBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(MetalGetCurrentCommandBuffer(), nullptr);
        // Added before the commit, as Metal requires. The frame number is captured by value
        // because the loop variable moves on before the handler may run.
        buffer->addCompletedHandler([frame, &completed](mtl::CommandBuffer&) {
            MetalNotifyFrameCompleted(frame);
            ++completed;
        });
        buffer->commit();
    }
    queue->Drain();
    EXPECT_EQ(completed.load(), 5);
    // One notification reaches both the constant ring of the installed device and the frame state.
    EXPECT_EQ(device.GetConstantRing().GetCompletedFrame(), 5);
    EXPECT_EQ(GetMetalFrameState().completedFrame.load(), 5);
    EXPECT_EQ(Containing(".commit"), 5u);
    EXPECT_EQ(Containing(".completed"), 5u);
    EXPECT_EQ(Containing(".presentDrawable drawable"), 5u);
}
