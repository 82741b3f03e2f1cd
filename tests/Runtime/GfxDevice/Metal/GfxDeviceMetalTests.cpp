// The Metal device against the record: creation and capabilities, fixed-function draws
// through generated programs, state interning, material and lights, raster and depth-stencil
// commands, fog records, immediate batches and the constants of a draw.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/HalfFloat.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/GfxDevice/Metal/MetalSurfaces.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "base/Logging.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Everything printed since the last clear, run together, so tests can search it and also check
// what came first.
std::string g_DevicePrinted;
int CaptureDeviceMessages(int, const char* format, va_list args)
{
    // vsnprintf cuts a longer message at 1023 characters and still ends it with a null.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    g_DevicePrinted += text;
    return 0;
}

// Gives each test a Metal device on the recording backend, a command queue and a pair of 32x16
// back-buffer surfaces. A test that draws brackets its work with StartFrame and EndFrame and then
// searches the recorded lines.
class GfxDeviceMetalTest : public MetalRecordingTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the queue, the device and the textures below all come
        // from the Metal system device.
        MetalRecordingTest::SetUp();
        MetalResetFrameState();
        g_DevicePrinted.clear();
        // The hook is in place before the device is created, so tests can check what creation
        // prints.
        SetConsoleOutputHook(&CaptureDeviceMessages);
        queue = GetMetalSystemDevice()->newCommandQueue();
        MetalSetCommandQueue(queue);
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(device, nullptr);
        backColor = Surface(true, 32, 16);
        backDepth = Surface(false, 32, 16);
        // Both surfaces are marked as back buffers before StartFrame hands them to the frame.
        backColor->backBuffer = backDepth->backBuffer = 1;
    }
    void TearDown() override
    {
        // Completion handlers call MetalNotifyFrameCompleted, so pending command buffers finish
        // before the device and the frame state go.
        if (queue)
            queue->Drain();
        device.reset();
        MetalResetFrameState();
        queue.reset();
        for (MetalRenderSurface* s : surfaces)
            MetalDestroyRenderSurface(s);
        SetConsoleOutputHook(nullptr);
        MetalRecordingTest::TearDown();
    }

    // Makes a render surface and gives it a texture of the same size. The fixture owns the result
    // through the surfaces list, so tests must not destroy it.
    MetalRenderSurface* Surface(bool color, int width, int height)
    {
        MetalRenderSurface* s =
            MetalCreateRenderSurface(nullptr, color, 0, MetalSurfaceSize{width, height, 1, 0}, 0);
        mtl::TextureDescriptor d;
        d.pixelFormat = color ? mtl::PixelFormatRGBA8Unorm : mtl::PixelFormatDepth32Float;
        d.width = static_cast<uint64_t>(width);
        d.height = static_cast<uint64_t>(height);
        s->texture = GetMetalSystemDevice()->newTextureWithDescriptor(d);
        surfaces.push_back(s);
        return s;
    }
    // The back buffer is handed over before BeginFrame, and the viewport covers the whole 32x16
    // surface.
    void StartFrame(int frame)
    {
        MetalBeginFrameWithBackBuffer(backColor, backDepth, frame);
        device->BeginFrame();
        device->SetViewport(0, 0, 32, 16);
    }
    // The frame code gives up its command buffer here, so the test has to commit it. An ASSERT is
    // possible because this function returns void.
    void EndFrame(int frame)
    {
        device->EndFrame();
        device->PresentFrame();
        mtl::CommandBufferRef buffer = MetalReleaseCommandBuffer();
        ASSERT_NE(buffer, nullptr);
        // Metal takes completion handlers only before the commit. The frame number is captured by
        // value because the handler can run after this function has returned.
        buffer->addCompletedHandler([frame](mtl::CommandBuffer&) { MetalNotifyFrameCompleted(frame); });
        buffer->commit();
    }
    // Draws with whatever programs and state are current; with no programs set, the fixed-function
    // ones are generated.
    void DrawTriangle(float z = 0.0f)
    {
        device->ImmediateBegin(kPrimitiveTriangles);
        device->ImmediateVertex(0, 0, z);
        device->ImmediateVertex(1, 0, z);
        device->ImmediateVertex(0, 1, z);
        device->ImmediateEnd();
    }
    // Counts recorded lines that contain the text, each once, since the last clear of the
    // recording.
    static size_t Containing(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& line : Rec().Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }
    static std::vector<std::string> LinesWith(const std::string& part)
    {
        std::vector<std::string> found;
        // Only the part after the first dot is kept, which drops the name of the object called. In
        // a line without a dot, npos + 1 wraps to 0 and the whole line stays.
        for (const std::string& line : Rec().Lines())
            if (line.find(part) != std::string::npos)
                found.push_back(line.substr(line.find('.') + 1));
        return found;
    }
    // EXPECT is used because ASSERT cannot appear in a function that returns a value; an unknown
    // name is reported by name.
    static const float* Builtin(GfxDevice& d, const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParams::Find(name, index)) << name;
        return d.GetBuiltinParamValues().GetVectorParam(index);
    }

    mtl::CommandQueueRef queue;
    std::unique_ptr<GfxDeviceMetal> device;
    MetalRenderSurface* backColor = nullptr;
    MetalRenderSurface* backDepth = nullptr;
    // Every surface made by Surface(), kept so that TearDown can destroy them.
    std::vector<MetalRenderSurface*> surfaces;
};
} // namespace

TEST(GfxDeviceMetalCreation, NoDeviceWithoutTheShellsDevice)
{
    // Even where a system device could be made, the device makes none of its own.
    mtl::EnableRecordingDevice("");
    // The recording backend is enabled but no system device is set, so creation has to return
    // null.
    SetMetalSystemDevice(nullptr);
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
    // Creation must not have stored a system device as a side effect either.
    EXPECT_EQ(GetMetalSystemDevice(), nullptr);
    mtl::DisableRecordingDevice();
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
}

namespace
{
// Counts calls, so the test can tell that creation asks the display exactly once.
int g_DisplayInits = 0;
void InitTestDisplay(int& width, int& height)
{
    ++g_DisplayInits;
    width = 320;
    height = 200;
}
}

// Creation first has the shell's display set up its rendering, prints the screen size and makes
// it the render manager's window; without a display the window the shell gave stays.
TEST_F(GfxDeviceMetalTest, CreationTakesTheScreenSizeFromTheShellsDisplay)
{
    // This text comes from the device that SetUp made, before any display function was set.
    EXPECT_NE(g_DevicePrinted.find("Init: screen size "), std::string::npos);
    // The render manager outlives the test, so its window is put back at the end.
    const Rectf saved = GetRenderManager().GetWindowRect();
    device.reset();
    g_DevicePrinted.clear();
    g_DisplayInits = 0;
    SetMetalDisplayRenderingFunction(&InitTestDisplay);
    // This rectangle differs from the display's in origin and size, so 320x200 at 0,0 can only
    // have come from the display.
    GetRenderManager().SetWindowRect(Rectf(5.0f, 6.0f, 64.0f, 48.0f));
    device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
    // The function is removed before the ASSERT, so a failed creation does not leave it set for
    // later tests.
    SetMetalDisplayRenderingFunction(nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(g_DisplayInits, 1);
    // Position 0 means the size is printed before anything else, the capability messages included.
    EXPECT_EQ(g_DevicePrinted.find("Init: screen size 320x200\n"), 0u) << g_DevicePrinted;
    const Rectf window = GetRenderManager().GetWindowRect();
    EXPECT_EQ(window.x, 0.0f);
    EXPECT_EQ(window.y, 0.0f);
    EXPECT_EQ(window.width, 320.0f);
    EXPECT_EQ(window.height, 200.0f);

    device.reset();
    g_DevicePrinted.clear();
    GetRenderManager().SetWindowRect(Rectf(5.0f, 6.0f, 64.0f, 48.0f));
    device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
    ASSERT_NE(device, nullptr);
    // Without a display the size 64x48 is kept, but the origin still moves from 5,6 to zero, as
    // the x check below shows.
    EXPECT_EQ(g_DevicePrinted.find("Init: screen size 64x48\n"), 0u) << g_DevicePrinted;
    EXPECT_EQ(GetRenderManager().GetWindowRect().width, 64.0f);
    EXPECT_EQ(GetRenderManager().GetWindowRect().x, 0.0f);
    GetRenderManager().SetWindowRect(saved);
}

TEST_F(GfxDeviceMetalTest, DestroyingTheDeviceReleasesTheTransientIndexRings)
{
    MetalFrameState& s = GetMetalFrameState();
    MetalSelectTransientIndexRing(1);
    // Reserving room gives ring 1 its buffer; without that the checks after the reset would prove
    // nothing.
    MetalReserveTransientIndices(*s.currentRing, 100);
    ASSERT_NE(s.rings[1].buffer, nullptr);
    device.reset();
    // The current ring is cleared as well, so no pointer to a released ring stays behind.
    EXPECT_EQ(s.currentRing, nullptr);
    EXPECT_EQ(s.rings[1].buffer, nullptr);
    EXPECT_EQ(s.rings[1].capacity, 0u);
}

TEST_F(GfxDeviceMetalTest, CreationFillsTheCapabilities)
{
    // SetUp created the device with the console hook in place, so the message is already captured.
    EXPECT_NE(g_DevicePrinted.find("Initializing Metal device caps\n"), std::string::npos);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_FALSE(device->UsesOpenGLTextureCoords());
    EXPECT_EQ(device->GetMaxBufferedFrames(), -1);
    EXPECT_EQ(device->GetFramebufferDepthFormat(), 2);
    EXPECT_EQ(GetMetalGfxDevice(), device.get());
    const DeviceCapabilities& caps = GetDeviceCapabilities();
    EXPECT_EQ(caps.rendererKind, kGfxRendererMetal);
    EXPECT_EQ(caps.vendorText, "Apple");
    EXPECT_EQ(caps.versionText, "Metal");
    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_FALSE(caps.partialViewportClear);
    for (int f : {7, 9, 10, 20})
        EXPECT_FALSE(caps.renderTextureFormats[f]) << f;
    for (int f : {0, 6, 8, 11, 19})
        EXPECT_TRUE(caps.renderTextureFormats[f]) << f;
    // Comparing both ways over 0 to 59 also catches a format that is on but should be off; the
    // ones on are 14, 30 to 33 and 41 to 47.
    for (int f = 0; f < 60; ++f)
        EXPECT_EQ(caps.textureFormats[f], f == 14 || (f >= 30 && f <= 33) || (f >= 41 && f <= 47)) << f;
    EXPECT_EQ(caps.maxAnisotropy, 16);
    EXPECT_EQ(caps.maxRenderTargets, 4);
    EXPECT_TRUE(device->GetBackBufferColorSurface().IsValid());
    EXPECT_TRUE(device->GetBackBufferColorSurface().object->backBuffer);
    EXPECT_TRUE(device->PresentsAfterRendering());
    EXPECT_FALSE(device->GetSRGBWrite());
    EXPECT_EQ(device->CreateGPUSkinningInfo(), nullptr);
}

TEST_F(GfxDeviceMetalTest, EqualDescriptorsShareOneHandle)
{
    GfxBlendState blend;
    GfxBlendState other;
    // One differing field is enough to get another handle.
    other.renderTargetWriteMask = 7;
    // Equal descriptors give the same handle, so two states can be compared by comparing handles.
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(blend));
    EXPECT_NE(device->CreateBlendState(blend), device->CreateBlendState(other));
    GfxDepthState depth;
    EXPECT_EQ(device->CreateDepthState(depth), device->CreateDepthState(depth));
    GfxStencilState stencil;
    EXPECT_EQ(device->CreateStencilState(stencil), device->CreateStencilState(stencil));
    GfxRasterState raster;
    GfxRasterState biased;
    biased.depthBias = 2;
    EXPECT_NE(device->CreateRasterState(raster), device->CreateRasterState(biased));
}

// A registered native texture is the engine's own from then on (no outside flag), and its record
// keeps it alive after the caller lets go of it.
TEST_F(GfxDeviceMetalTest, RegisteredNativeTexturesAreRetainedWithoutTheOutsideFlag)
{
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    mtl::TextureRef native = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    // A weak pointer sees whether the texture is still alive without keeping it alive.
    const std::weak_ptr<mtl::Texture> watch = native;
    EXPECT_EQ(device->RegisterNativeTextureThreadable(31, reinterpret_cast<intptr_t>(native.get())), 1);
    native.reset();
    ASSERT_FALSE(watch.expired()) << "the record retains the texture";
    const MetalTextureRecord* record = MetalFindTexture(31);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->samplerKey[7] & MetalTextureRecord::kFlagOutside, 0);
    EXPECT_EQ(device->GetNativeTexturePointer(31), watch.lock().get());
    // A zero pointer is refused, and the call reports it with 0.
    EXPECT_EQ(device->RegisterNativeTextureThreadable(32, 0), 0);
    EXPECT_TRUE(device->UnregisterNativeTexture(31));
    EXPECT_TRUE(watch.expired()) << "unregistering releases it";
}

// Wrapping makes a record of the pool that holds the texture and is entered under no ID;
// registering the record gives the ID its texture, and the ID map shared by the devices holds
// the record from then on.
TEST_F(GfxDeviceMetalTest, WrappedNativeTexturesAreRecordsThatRegistrationTakesOver)
{
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    mtl::TextureRef native = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    const std::weak_ptr<mtl::Texture> watch = native;
    // The value returned is the address of a pool record and not of the texture, which is how the
    // casts below can read it.
    const intptr_t wrapped = device->WrapNativeTexture(reinterpret_cast<intptr_t>(native.get()));
    native.reset();
    ASSERT_NE(wrapped, 0);
    ASSERT_FALSE(watch.expired()) << "the record retains the texture";
    // The pool can tell its own records from other addresses; wrapping a record again just returns
    // it.
    EXPECT_TRUE(GetMetalTextureRecordPool().Owns(reinterpret_cast<const void*>(wrapped)));
    const MetalTextureRecord* record = reinterpret_cast<const MetalTextureRecord*>(wrapped);
    EXPECT_EQ(record->texture.get(), watch.lock().get());
    // No sampling settings have been given yet, so the key is still empty.
    EXPECT_EQ(record->KeyBits(), 0u);
    EXPECT_EQ(device->WrapNativeTexture(wrapped), wrapped) << "a record is not wrapped again";
    EXPECT_EQ(device->WrapNativeTexture(0), 0);
    EXPECT_EQ(device->GetNativeTexturePointer(41), nullptr) << "wrapping enters no ID";

    device->RegisterNativeTexture(41, wrapped);
    EXPECT_EQ(QueryNativeTexture(41), wrapped) << "the shared map holds the record";
    EXPECT_EQ(device->GetNativeTexturePointer(41), watch.lock().get());
    EXPECT_EQ(MetalFindTexture(41)->samplerKey[7] & MetalTextureRecord::kFlagOutside, 0);
    // The filter value 2 set here is looked for again in samplerKey[4], after the texture has been
    // replaced.
    device->SetTextureParams(41, kTexDim2D, 2, 1, 4, true, 0);

    // A second wrapped record registered under the known ID gives it its texture, keeps the
    // sampling settings and goes back to the pool.
    mtl::TextureRef other = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    // Taken before the second wrap: wrapping takes a record and registering under the known ID
    // gives it back, so the count must end where it began.
    const size_t live = GetMetalTextureRecordPool().LiveCount();
    device->RegisterNativeTexture(41, device->WrapNativeTexture(reinterpret_cast<intptr_t>(other.get())));
    EXPECT_EQ(GetMetalTextureRecordPool().LiveCount(), live);
    // The ID keeps its first record and only the texture inside changes, so the address held in
    // the shared map stays valid.
    EXPECT_EQ(QueryNativeTexture(41), wrapped);
    EXPECT_EQ(device->GetNativeTexturePointer(41), other.get());
    EXPECT_EQ(MetalFindTexture(41)->samplerKey[4], 2);
    EXPECT_TRUE(watch.expired()) << "the replaced texture is released";

    EXPECT_TRUE(device->UnregisterNativeTexture(41));
    EXPECT_EQ(QueryNativeTexture(41), 0);
    EXPECT_EQ(device->GetNativeTexturePointer(41), nullptr);
    // Unregistering returns the record of ID 41 itself, one fewer than before.
    EXPECT_EQ(GetMetalTextureRecordPool().LiveCount(), live - 1);
    // Once its entry is gone, unregistering the same ID again reports failure.
    EXPECT_FALSE(device->UnregisterNativeTexture(41));
}

// Once a block exists, registering and deleting textures reuses its records: a freed record is
// the next one handed out, and no block is added until every record of the blocks is in use.
TEST_F(GfxDeviceMetalTest, TextureRecordsComeFromFixedBlocksThatAreReused)
{
    MetalTextureRecordPool& pool = GetMetalTextureRecordPool();
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    mtl::TextureRef native = GetMetalSystemDevice()->newTextureWithDescriptor(d);
    const intptr_t value = reinterpret_cast<intptr_t>(native.get());
    // ID 50 stays registered through the loop, so at least one block exists and is in use before
    // the count is taken.
    device->RegisterNativeTexture(50, value);
    const size_t blocks = pool.BlockCount();
    ASSERT_GE(blocks, 1u);
    device->RegisterNativeTexture(51, value);
    // The shared map's value is the record's address, which shows whether the same record comes
    // back.
    const intptr_t record = QueryNativeTexture(51);
    device->DeleteTexture(51);
    for (int round = 0; round < 1000; ++round)
    {
        device->RegisterNativeTexture(51, value);
        EXPECT_EQ(QueryNativeTexture(51), record) << "the freed record is handed out again";
        device->DeleteTexture(51);
        // The second route, wrapping and then registering and unregistering, must give its record
        // back just as registering and deleting does.
        device->RegisterNativeTexture(52, device->WrapNativeTexture(value));
        EXPECT_TRUE(device->UnregisterNativeTexture(52));
    }
    EXPECT_EQ(pool.BlockCount(), blocks) << "no allocation once a block exists";

    // Fill the blocks there are, then one more record takes a new block.
    const size_t free = blocks * MetalTextureRecordPool::kRecordsPerBlock - pool.LiveCount();
    // IDs from 1000 up stay clear of 50 to 52, so each registration below takes a new record.
    const TextureID first = 1000;
    for (TextureID id = first; id < first + free; ++id)
        device->RegisterNativeTexture(id, value);
    // The loop took exactly the records that were left: with all blocks full, the block count has
    // not moved yet, and one more registration adds a block.
    EXPECT_EQ(pool.BlockCount(), blocks);
    device->RegisterNativeTexture(first + free, value);
    EXPECT_EQ(pool.BlockCount(), blocks + 1);

    // The bound is inclusive because of the extra texture that opened the new block.
    for (TextureID id = first; id <= first + free; ++id)
        device->DeleteTexture(id);
    device->DeleteTexture(50);
    EXPECT_EQ(pool.BlockCount(), blocks + 1) << "blocks stay until the pool goes";
}

TEST_F(GfxDeviceMetalTest, MaterialAndLights)
{
    const float a[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    device->SetMaterial(a, a, a, a, 2.0f);
    // Shininess is limited to 0 to 1 and scaled by 128, so 2.0 gives 128 and -1.0 gives 0.
    EXPECT_FLOAT_EQ(device->GetMaterialShininess(), 128.0f);
    // The ambient alpha reads 1 although 0.4 was passed.
    EXPECT_FLOAT_EQ(device->GetMaterialAmbient()[3], 1.0f);
    device->SetMaterial(a, a, a, a, -1.0f);
    EXPECT_FLOAT_EQ(device->GetMaterialShininess(), 0.0f);

    VertexLightData light;
    light.color = ColorRGBAf{1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        device->SetLight(i, light);
    device->SetLight(8, light); // ignored
    // The argument is the number of lights to keep: 0 to 2 stay, and 3 to 7 are cleared.
    device->DisableLights(3);
    EXPECT_EQ(device->GetLightCount(), 3);
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (int i = 3; i < 8; ++i)
    {
        const float* color = values.GetVectorParam(kShaderVecLightColor0 + i);
        const float* position = values.GetVectorParam(kShaderVecLightPosition0 + i);
        EXPECT_EQ(color[0] + color[1] + color[2] + color[3], 0.0f) << i;
        // A cleared light has no colour but still a usable direction along z; w = 0 makes it
        // directional rather than a point at the origin.
        EXPECT_EQ(position[2], 1.0f) << i;
        EXPECT_EQ(position[3], 0.0f) << i;
    }
    device->DisableLights(12);
    // 12 is more than the eight lights the device supports, so the count is held at 8.
    EXPECT_EQ(device->GetLightCount(), 8);
}

TEST_F(GfxDeviceMetalTest, FixedFunctionDrawMakesProgramsPipelineAndConstants)
{
    StartFrame(1);
    device->SetFixedFunctionLighting(true, false, 0);
    device->DisableLights(0);
    Matrix4x4f view;
    view.SetTranslate(Vector3f{0, 0, -5});
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 2.0f, 0.5f, 50.0f);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    Matrix4x4f world;
    world.SetTranslate(Vector3f{1, 2, 3});
    device->SetWorldMatrix(world);
    // The 0.25 is the alpha reference, which turns up below in the third component of
    // _glesAlphaTestReference.
    device->SetBlendState(device->CreateBlendState(GfxBlendState{}), 0.25f);
    device->SetDepthState(device->CreateDepthState(GfxDepthState{}));
    device->SetRasterState(device->CreateRasterState(GfxRasterState{}));
    DrawTriangle();

    // With lighting on and no lights the key says every light is directional.
    EXPECT_EQ(device->GetLastFixedFunctionKey().flags & (kMtlFFLighting | kMtlFFAllDirectional),
              kMtlFFLighting | kMtlFFAllDirectional);
    EXPECT_EQ(device->PipelineStateCount(), 1u);
    EXPECT_EQ(Containing(".setRenderPipelineState"), 1u);
    EXPECT_EQ(Containing(".setDepthStencilState"), 1u);
    // The default raster state culls back faces, which is mode 2 in Metal.
    EXPECT_EQ(Containing(".setCullMode 2"), 1u);
    EXPECT_EQ(LinesWith(".drawPrimitives").size(), 1u);
    EXPECT_FLOAT_EQ(Builtin(*device, "_glesAlphaTestReference")[2], 0.25f);

    // The draw's vertex constants hold the device projection x view x world.
    Matrix4x4f deviceProjection;
    // The device's own form of the projection is read back, because that is the one the shader
    // constants are built from.
    device->GetDeviceProjectionMatrix(deviceProjection);
    Matrix4x4f mvp = deviceProjection;
    // Multiply appends on the right, so the view has to come before the world to give projection x
    // view x world.
    mvp.Multiply(view);
    mvp.Multiply(world);
    GpuProgramParameters vertexLayout, fragmentLayout;
    BuildFixedFunctionMetalUniformLayouts(vertexLayout, fragmentLayout);
    // Builtin entry 0 is the combined model, view and projection matrix, and its location is a
    // byte offset into the vertex constants.
    const int offset = vertexLayout.GetBuiltinParams().entries[0].location;
    ASSERT_GE(offset, 0);
    // The constants are read back from the ring they were written to, so this checks the bytes the
    // draw uses and not the device's stored matrices.
    MetalConstantBufferRing& ring = device->GetFrameDevice().GetConstantRing();
    const uint8_t* region = ring.RegionAddress(kShaderVertex);
    ASSERT_NE(region, nullptr);
    float written[16];
    std::memcpy(written, region + offset, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(written[i], mvp[i], 1e-5f) << i;

    // A second draw with the same state sets nothing again.
    DrawTriangle(0.5f);
    // The recording has not been cleared since the first draw, so a count still at 1 means that
    // the second draw set nothing.
    EXPECT_EQ(Containing(".setRenderPipelineState"), 1u);
    EXPECT_EQ(Containing(".setDepthStencilState"), 1u);
    EXPECT_EQ(LinesWith(".drawPrimitives").size(), 2u);
    EndFrame(1);
    queue->Drain();
    // Both draws belong to one command buffer, committed once by EndFrame.
    EXPECT_EQ(Containing(".commit"), 1u);
}

TEST_F(GfxDeviceMetalTest, RasterWindingFollowsMirrorInversionAndCulling)
{
    struct Case
    {
        int cull;
        bool mirrored;
        bool invert;
        int winding;
    };
    // When back faces are culled, a mirrored world or an inverted projection turns the winding to
    // 1. Without culling the winding does not matter and stays at 0.
    const Case cases[] = {
        {kCullBack, false, false, 0}, {kCullBack, true, false, 1}, {kCullBack, false, true, 1},
        {kCullOff, true, false, 0},   {kCullOff, false, true, 0},
    };
    StartFrame(1);
    for (const Case& c : cases)
    {
        // Each case counts from an empty recording, so one line means that this case set it.
        Rec().Clear();
        GfxRasterState raster;
        raster.cullMode = c.cull;
        device->SetRasterState(device->CreateRasterState(raster));
        device->SetWorldTransformKind(0, c.mirrored);
        device->SetInvertProjection(c.invert);
        // Wireframe is tied to the cull-off cases just so that both fill modes are seen: 1 draws
        // lines and 0 fills.
        device->SetWireframe(c.cull == kCullOff);
        DrawTriangle();
        EXPECT_EQ(Containing(".setFrontFacingWinding " + std::to_string(c.winding)), 1u)
            << c.cull << c.mirrored << c.invert;
        EXPECT_EQ(Containing(".setTriangleFillMode " + std::string(c.cull == kCullOff ? "1" : "0")), 1u);
        // The first three cases share one raster handle. Going through null makes the next
        // SetRasterState a change again, even when the handle is the same.
        device->SetRasterState(nullptr);
    }
    EndFrame(1);
}

TEST_F(GfxDeviceMetalTest, FogRecordsAndTheirBinding)
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 10;
    // An equal start and end would divide by zero in the linear scale, so this case has to be
    // caught.
    fog.end = 10;
    fog.density = 0.5f;
    device->EnableFog(fog);
    device->EnableFog(fog);
    // Enabling equal fog twice writes one record of 32 bytes, so the offset does not advance a
    // second time.
    EXPECT_EQ(device->GetFogBuffer().GetOffset(), 32u);
    const float* params = Builtin(*device, "_glesFogParams");
    // The first two parameters scale with the density alone: 0.5 gives about 0.6006 and 0.7213.
    EXPECT_FLOAT_EQ(params[0], 0.5f * 1.2011224f);
    EXPECT_FLOAT_EQ(params[1], 0.5f * 1.442695f);
    EXPECT_EQ(params[2], 0.0f); // end equals start: no linear scale
    EXPECT_EQ(params[3], 0.0f);
    fog.end = 20;
    device->EnableFog(fog);
    // A changed end makes a new record, which moves the offset from 32 to 64.
    EXPECT_EQ(device->GetFogBuffer().GetOffset(), 64u);
    // With start 10 and end 20 the scale is -1 / (20 - 10) = -0.1 and the offset 20 / (20 - 10) =
    // 2. Distance 10 then gives 1, no fog, and distance 20 gives 0, full fog.
    EXPECT_FLOAT_EQ(Builtin(*device, "_glesFogParams")[2], -0.1f);
    EXPECT_FLOAT_EQ(Builtin(*device, "_glesFogParams")[3], 2.0f);

    // Fixed-function programs carry fog in their key, not in the pipeline key.
    StartFrame(1);
    DrawTriangle();
    EXPECT_EQ(device->GetLastFixedFunctionKey().fogMode, kFogLinear);
    // The generated programs take fog from their key and constants, so the fog buffer is not bound
    // for this draw.
    EXPECT_EQ(Containing(".setVertexBuffer " + device->GetFogBuffer().GetBuffer()->Name()), 0u);
    device->DisableFog();
    EXPECT_EQ(device->GetFogParams().mode, kFogDisabled);
    // Disabling resets the whole record, not just the mode.
    EXPECT_EQ(device->GetFogParams().density, 0.0f);
    EndFrame(1);
}

TEST_F(GfxDeviceMetalTest, SetColorSetsTheFixedFunctionColourButNotTheImmediateOne)
{
    StartFrame(1);
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->SetColor(blue);
    device->ImmediateVertex(0, 0, 0);
    ASSERT_EQ(device->ImmediateVertexCount(), 1u);
    const uint8_t* c = device->ImmediateVertices()[0].color;
    // The vertex keeps the red set by ImmediateColor, stored as bytes, so 1.0 reads as 255. The
    // blue went to the fixed-function constant alone.
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[2], 0);
    const float* ff = Builtin(*device, "_glesFFColor");
    EXPECT_EQ(ff[2], 1.0f);
    EXPECT_EQ(ff[0], 0.0f);
    device->ImmediateEnd();
    EndFrame(1);
}

TEST_F(GfxDeviceMetalTest, ImmediateBatchesAndCoordinates)
{
    StartFrame(1);
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateEnd();
    // A batch without vertices issues no draw.
    EXPECT_EQ(LinesWith(".draw").size(), 0u);

    // Triangles: drawn and restarted when a vertex comes while 2,046 are held.
    device->ImmediateBegin(kPrimitiveTriangles);
    // 2,046 is 682 whole triangles, so a batch split here never cuts one apart.
    for (int i = 0; i < 2046; ++i)
        device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(LinesWith(".draw").size(), 0u);
    device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(LinesWith(".draw").size(), 1u);
    // The vertex that forced the draw is the first of the new batch.
    EXPECT_EQ(device->ImmediateVertexCount(), 1u);
    device->ImmediateEnd();

    // Quads: at 2,044.
    Rec().Clear();
    device->ImmediateBegin(kPrimitiveQuads);
    // 2,044 is 511 whole quads; stopping at the triangles' limit of 2,046 would split a quad
    // between two batches.
    for (int i = 0; i < 2044; ++i)
        device->ImmediateVertex(0, 0, 0);
    device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(LinesWith(".draw").size(), 1u);
    device->ImmediateEnd();

    g_DevicePrinted.clear();
    // Unit 4 is the first one out of range; the call is reported and the frame goes on.
    device->ImmediateTexCoord(4, 1, 2, 3);
    EXPECT_NE(g_DevicePrinted.find("Invalid unit for GL texcoord (got 4 but only 0..3 valid)"), std::string::npos);
    EndFrame(1);
}

TEST_F(GfxDeviceMetalTest, TexGenQueriesFollowTheUnits)
{
    float identity[16];
    std::memcpy(identity, Matrix4x4f().GetPtr(), 64);
    device->SetTextureTransform(0, kTexDim2D, 2, true, identity); // object: position
    device->SetTextureTransform(1, kTexDimCube, 4, true, identity); // cube reflect: normal
    EXPECT_TRUE(device->IsPositionRequiredForAnyTexGen());
    EXPECT_TRUE(device->IsNormalRequiredForAnyTexGen());
    // Units beyond the combiners' count are not in use.
    EXPECT_FALSE(device->IsPositionRequiredForTexGen(0));
    // Invalidating drops the texgen modes too, so neither input is asked for afterwards.
    device->InvalidateState();
    EXPECT_FALSE(device->IsPositionRequiredForAnyTexGen());
    EXPECT_FALSE(device->IsNormalRequiredForAnyTexGen());
}

TEST_F(GfxDeviceMetalTest, CombinersTakeEachUnitsTextureAndColourFromTheDrawsSheet)
{
    const int textureName = FastPropertyName("_MetalCombinerTex").index;
    const int colorName = FastPropertyName("_MetalCombinerColor").index;
    const int redName = FastPropertyName("_MetalCombinerRed").index;
    const TextureID texture = device->CreateTextureID();
    // The draw's sheet: a cube map with object-linear texgen, a colour and a float.
    Prismel::PropertySheet drawSheet;
    drawSheet.SetTexture(textureName, texture, kTexDimCube);
    // The draw's sheet uses mode 2 and reflectSheet mode 4, so the mode found on the unit tells
    // which sheet it came from.
    drawSheet.GetOrCreateTexEnv(textureName)->SetTexGen(2);
    drawSheet.SetVector(colorName, 0.1f, 0.2f, 0.3f, 0.4f);
    drawSheet.SetFloat(redName, 0.75f);
    // Sheets the combiners are made with: one naming nothing, one whose texture reflects.
    Prismel::PropertySheet emptySheet;
    // The creation sheet decides whether a texgen override exists; texture, colour and float
    // values come from the sheet given at the draw.
    Prismel::PropertySheet reflectSheet;
    reflectSheet.SetTexture(textureName, texture, kTexDimCube);
    reflectSheet.GetOrCreateTexEnv(textureName)->SetTexGen(4);
    Prismel::ParserVector byVector;
    byVector.vectorNameID = colorName;
    Prismel::ParserVector byComponents(0.0f, 0.5f, 0.25f, 1.0f);
    // Naming a property for x replaces its literal 0.0 with the sheet's 0.75, while y, z and w
    // keep 0.5, 0.25 and 1.0.
    byComponents.x.nameID = redName;
    struct Case
    {
        const char* what;
        const Prismel::PropertySheet* creationSheet;
        Prismel::ParserVector color;
        int texGen;
        float expected[4];
    };
    // Without an override the draw sheet's mode 2 is used. A creation sheet whose texture has mode
    // 4 overrides it, and no sheet at all forces mode 0.
    const Case cases[] = {
        {"no override, colour property", &emptySheet, byVector, 2, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"no override, float component", &emptySheet, byComponents, 2, {0.75f, 0.5f, 0.25f, 1.0f}},
        {"override from the named texture", &reflectSheet, byVector, 4, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"no sheet: every override 0", nullptr, byComponents, 0, {0.75f, 0.5f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        Prismel::TextureStage stage;
        stage.textureName = textureName;
        stage.constantColor = c.color;
        TextureCombinersHandle combiners =
            device->CreateTextureCombiners(1, nullptr, c.creationSheet, true, false, nullptr, &stage);
        ASSERT_NE(combiners.object, nullptr) << c.what;
        // Setting the combiners with a sheet resolves the names at once, so the unit state can be
        // checked without drawing.
        device->SetTextureCombiners(combiners, &drawSheet);
        const MetalTextureUnitState& unit = device->GetTextureUnitState(0);
        EXPECT_EQ(unit.dimension, kTexDimCube) << c.what;
        EXPECT_EQ(unit.texGen, c.texGen) << c.what;
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(unit.constantColor[k], c.expected[k]) << c.what << ", component " << k;
        device->DeleteTextureCombiners(combiners);
    }
}

TEST_F(GfxDeviceMetalTest, FixedFunctionStateChangesBetweenDrawsSelectNewPrograms)
{
    StartFrame(1);
    DrawTriangle();
    EXPECT_EQ(device->GetLastFixedFunctionKey().flags & kMtlFFLighting, 0);
    // No program is set between the draws: the second still follows the lighting change.
    device->SetFixedFunctionLighting(true, false, 0);
    DrawTriangle();
    EXPECT_NE(device->GetLastFixedFunctionKey().flags & kMtlFFLighting, 0);
    // Lighting is part of the fixed-function key, so the change needs a second pair of programs
    // and a second pipeline.
    EXPECT_EQ(device->PipelineStateCount(), 2u);
    EXPECT_EQ(Containing(".setRenderPipelineState"), 2u);
    // Back to the first state: its programs and pipeline are reused.
    device->SetFixedFunctionLighting(false, false, 0);
    DrawTriangle();
    // The count stays at 2 because the key is equal to the first draw's again, and the pipeline is
    // found rather than built.
    EXPECT_EQ(device->PipelineStateCount(), 2u);
    EXPECT_EQ(LinesWith(".drawPrimitives").size(), 3u);
    // A draw without a vertex declaration is skipped.
    EXPECT_FALSE(device->SetupDraw(nullptr));
    EndFrame(1);
}

TEST_F(GfxDeviceMetalTest, PropertyBlockMatricesAreWrittenAsFloatsOrHalves)
{
    // The smallest programs that can form a pipeline; the "metal_vs" and "metal_fs" tags at the
    // start say which stage each is for.
    static const char kBlockVertexSource[] =
        "metal_vs\n#include <metal_stdlib>\nusing namespace metal;\n"
        "struct In { float4 v [[attribute(0)]]; };\nstruct Out { float4 p [[position]]; };\n"
        "vertex Out xlatMtlMain (In i [[stage_in]]) { Out o; o.p = i.v; return o; }\n";
    static const char kBlockFragmentSource[] =
        "metal_fs\n#include <metal_stdlib>\nusing namespace metal;\n"
        "struct Out { half4 c [[color(0)]]; };\n"
        "fragment Out xlatMtlMain () { Out o; o.c = half4(1.0h); return o; }\n";
    std::unique_ptr<GpuProgramMetal> vertex(GpuProgramMetal::CreateFromText(kBlockVertexSource));
    std::unique_ptr<GpuProgramMetal> fragment(GpuProgramMetal::CreateFromText(kBlockFragmentSource));
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    GpuProgramParameters params;
    // The 128 bytes are used in full: 32 for the int matrix at 0, 32 for the short one at 32 and
    // 64 for the float one at 64.
    params.AddConstantBuffer("Block", 128, 0);
    params.AddMatrixParam(0, 1, "_BlockIntMatrix", 4, 4, 0, nullptr);
    params.AddMatrixParam(32, 4, "_BlockShortMatrix", 4, 4, 0, nullptr);
    params.AddMatrixParam(64, 0, "_BlockFloatMatrix", 4, 4, 0, nullptr);
    params.MakeReady();
    std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()) + 64, 0);

    StartFrame(1);
    // The arrays are indexed by shader kind, with slot 0 unused, the vertex program in slot 1 and
    // the fragment program in slot 2. Parameters are given for the fragment program alone.
    GpuProgram* programs[kShaderKindCount] = {nullptr, vertex.get(), fragment.get()};
    const GpuProgramParameters* programParams[kShaderKindCount] = {nullptr, nullptr, &params};
    const uint8_t* programValues[kShaderKindCount] = {nullptr, nullptr, values.data()};
    device->SetShadersThreadable(nullptr, programs, programParams, programValues);

    float matrix[16];
    // The values run from -7.25 to 15.25 in steps of 1.5 and all fit a half exactly, so the
    // conversion loses nothing.
    for (int i = 0; i < 16; ++i)
        matrix[i] = 1.5f * static_cast<float>(i) - 7.25f;
    PropertyBlock block;
    for (const char* name : {"_BlockIntMatrix", "_BlockShortMatrix", "_BlockFloatMatrix"})
        block.AddMatrix(FastPropertyName(name).index, matrix);
    // The block is matched to the program's parameters by name index, so it is set after the
    // programs and before the draw.
    device->SetMaterialProperties(block);
    DrawTriangle();
    ASSERT_EQ(LinesWith(".drawPrimitives").size(), 1u);

    // Any non-float matrix becomes 16 halves (32 bytes); a float matrix 16 floats.
    const uint8_t* region = device->GetFrameDevice().GetConstantRing().RegionAddress(kShaderFragment);
    ASSERT_NE(region, nullptr);
    uint16_t halves[16];
    ConvertFloatsToHalves(matrix, halves, 16);
    // The int and short matrices must hold the same 32 bytes although their declared types differ.
    EXPECT_EQ(std::memcmp(region, halves, 32), 0);
    EXPECT_EQ(std::memcmp(region + 32, halves, 32), 0);
    EXPECT_EQ(std::memcmp(region + 64, matrix, 64), 0);
    EndFrame(1);
}

TEST_F(GfxDeviceMetalTest, TextureMatrixOfAnUnknownTexGenModeIsReported)
{
    const uint32_t words[2] = {0, 0};
    TextureCombinersHandle combiners = device->CreateTextureCombiners(1, nullptr, nullptr, false, false, words);
    TextureUnitBinding binding;
    // Texgen mode 0 is a known mode, so the first draw must stay silent.
    binding.flags = TextureUnitBinding::MakeFlags(kTexDim2D, 0, true);
    const float colors[1][4] = {{1, 1, 1, 1}};
    StartFrame(1);
    device->SetTextureCombinersThreadable(combiners, &binding, colors);
    DrawTriangle();
    EXPECT_EQ(g_DevicePrinted.find("Unknown TexGen mode"), std::string::npos);
    // A mode outside 0 to 5, the reset value 255 included, has no texture matrix.
    device->SetTextureTransform(0, kTexDim2D, 255, true, nullptr);
    // The report comes when the draw works out its texture matrix, so a second draw is needed
    // after the mode changes.
    DrawTriangle();
    EXPECT_NE(g_DevicePrinted.find("Unknown TexGen mode 255"), std::string::npos);
    EndFrame(1);
    // The combiners are deleted after the frame that drew with them has ended.
    device->DeleteTextureCombiners(combiners);
}

TEST_F(GfxDeviceMetalTest, CapabilitiesDoNotKeepAnEarlierDevicesValues)
{
    DeviceCapabilities& caps = GetDeviceCapabilities();
    // These flags are raised by hand to stand for what another renderer might have left in the
    // shared record.
    caps.dxtTextures = caps.r16Textures = caps.softShadowsUnavailable = caps.hasScreenSpaceShadows = true;
    // Filling the record must also turn off what Metal does not offer, and not just turn on what
    // it does.
    InitMetalCaps(caps, "named");
    EXPECT_EQ(caps.rendererText, "named");
    EXPECT_FALSE(caps.dxtTextures);
    EXPECT_FALSE(caps.r16Textures);
    EXPECT_FALSE(caps.softShadowsUnavailable);
    EXPECT_FALSE(caps.hasScreenSpaceShadows);
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_EQ(caps.maxTextureUnits, 16);
    EXPECT_EQ(caps.textureUnitLimit, 16);
}
