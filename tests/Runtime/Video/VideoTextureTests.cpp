// Video textures: the padded sizes and image buffer of InitVideoMemory with and without NPOT
// support, the spare row and column, and the camera texture over the test-pattern camera on
// Mesa's OpenGL ES 3 device: devices and their unique names, play, pause, stop, frames in
// the device texture and frames read into memory with their rows flipped; on the recording
// Metal device, the placeholder an opened camera shows and the texture calls of each frame.
#include <gtest/gtest.h>

#include <GLES3/gl31.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Video/WebCamTexture.h"
#include "base/Logging.h"
#include "platform/media/CameraCapture.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace VideoTextureTests
{
std::string g_Console;
int CaptureConsole(int, const char* format, va_list args)
{
    g_Console += VFormatString(format, args);
    return 0;
}

// A video texture that counts its frame updates.
class CountingVideoTexture : public BaseVideoTexture
{
public:
    CountingVideoTexture() : BaseVideoTexture(40, 0) {}
    void UpdateFrame() override { ++updates; }
    void MakeUnreadable() { m_Readable = false; }
    int updates = 0;
};

struct CapabilitiesScope
{
    TextureCapabilities saved = GetTextureCapabilities();
    explicit CapabilitiesScope(int npot) { GetTextureCapabilities().nonPowerOfTwoSupport = npot; }
    ~CapabilitiesScope() { GetTextureCapabilities() = saved; }
};

class VideoTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool started = false;
        if (!started)
        {
            started = true;
            StartClassSystemForTests([] {
                RegisterTextureClasses();
                RegisterWebCamTextureClass();
                if (!HasClassRegistration(Camera::kClassId))
                    RegisterCameraClass();
            });
        }
        g_Console.clear();
        SetConsoleOutputHook(&CaptureConsole);
        CameraCapture::SetDeviceSelectionForTests("pattern");
    }
    void TearDown() override
    {
        for (WebCamTexture* texture : m_Cameras)
            DestroyObjectNoChecks(texture);
        CameraCapture::SetDeviceSelectionForTests(nullptr);
        SetConsoleOutputHook(nullptr);
    }
    WebCamTexture* MakeCamera()
    {
        auto* texture = dynamic_cast<WebCamTexture*>(ProduceObject(WebCamTexture::kClassId, 0, 40, kCreateObjectDefault));
        EXPECT_NE(texture, nullptr);
        if (texture != nullptr)
            m_Cameras.push_back(texture);
        return texture;
    }
    std::vector<WebCamTexture*> m_Cameras;
};

// The RGBA pixels of a texture, rows bottom-up as the device stores them.
std::vector<uint8_t> ReadTexture(GfxDevice& device, TextureID id, int width, int height)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(QueryNativeTexture(id)), 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    else
    {
        ADD_FAILURE() << "the texture cannot be read back";
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    static_cast<GfxDeviceGLES30&>(device).BindDefaultFramebuffer();
    device.InvalidateState();
    return pixels;
}

// B, G, R, A of a pattern pixel as R, G, B, A.
std::vector<uint8_t> Rgba(uint32_t bgra)
{
    return {static_cast<uint8_t>(bgra >> 16), static_cast<uint8_t>(bgra >> 8), static_cast<uint8_t>(bgra),
            static_cast<uint8_t>(bgra >> 24)};
}

TEST_F(VideoTextureTest, VideoMemoryIsPaddedWithASpareRowAndColumn)
{
    struct Case
    {
        int npot, width, height;
        int paddedWidth, paddedHeight, bufferWidth, bufferHeight;
        float uvX, uvY;
    } const cases[] = {
        {0, 100, 50, 128, 64, 101, 51, 0.78125f, 0.78125f},
        {1, 100, 50, 100, 50, 100, 50, 1.0f, 1.0f},
        {0, 64, 32, 64, 32, 64, 32, 1.0f, 1.0f},
        {0, 3, 5, 4, 8, 4, 6, 0.75f, 0.625f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " npot " + std::to_string(c.npot));
        CapabilitiesScope caps(c.npot);
        CountingVideoTexture texture;
        texture.InitVideoMemory(c.width, c.height);
        EXPECT_EQ(texture.GetDataWidth(), c.width);
        EXPECT_EQ(texture.GetPaddedWidth(), c.paddedWidth);
        EXPECT_EQ(texture.GetPaddedHeight(), c.paddedHeight);
        EXPECT_EQ(texture.GetBufferWidth(), c.bufferWidth);
        EXPECT_EQ(texture.GetBufferHeight(), c.bufferHeight);
        EXPECT_FLOAT_EQ(texture.GetUVScaleX(), c.uvX);
        EXPECT_FLOAT_EQ(texture.GetUVScaleY(), c.uvY);
        EXPECT_EQ(texture.GetRuntimeMemorySize(), c.width * c.height * 4) << "the video's pixels, not the padding";
        uint32_t* buffer = texture.GetImageBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer[0], 255u);
        EXPECT_EQ(buffer[c.bufferWidth * c.bufferHeight - 1], 255u);
    }
}

TEST_F(VideoTextureTest, UploadRepeatsTheLastRowAndColumnIntoTheSpareOnes)
{
    REQUIRE_GLES3_DEVICE();
    CapabilitiesScope caps(0);
    CountingVideoTexture texture;
    texture.InitVideoMemory(3, 3); // device 4 x 4, buffer 4 x 4
    ASSERT_EQ(texture.GetBufferWidth(), 4);
    uint32_t* buffer = texture.GetImageBuffer();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            buffer[y * 4 + x] = 0xFF000000u | static_cast<uint32_t>(y * 3 + x + 1);
    texture.SetUpdated(false);
    texture.UploadImage();
    EXPECT_TRUE(texture.IsUpdated());
    EXPECT_EQ(buffer[0 * 4 + 3], buffer[0 * 4 + 2]);
    EXPECT_EQ(buffer[3 * 4 + 1], buffer[2 * 4 + 1]);
    EXPECT_EQ(buffer[3 * 4 + 3], buffer[2 * 4 + 2]);

    // Not readable: no buffer, and the upload counts as done.
    CountingVideoTexture bare;
    bare.SetReadable(false);
    EXPECT_TRUE(bare.IsReadable()) << "the base only ever becomes readable";
    bare.MakeUnreadable();
    bare.InitVideoMemory(8, 8);
    EXPECT_EQ(bare.GetImageBuffer(), nullptr);
    bare.SetUpdated(false);
    bare.UploadImage();
    EXPECT_TRUE(bare.IsUpdated());
    ImageReference image;
    EXPECT_FALSE(bare.ExtractImage(image, 0));
}

TEST_F(VideoTextureTest, TheWalkClearsUpdatedAndUpdatesOnlyPlayingTextures)
{
    CountingVideoTexture playing;
    CountingVideoTexture idle;
    playing.Play();
    playing.SetUpdated(true);
    idle.SetUpdated(true);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(playing.updates, 1);
    EXPECT_EQ(idle.updates, 0);
    EXPECT_FALSE(idle.IsUpdated());
    BaseVideoTexture::PauseVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
    playing.Play();
    BaseVideoTexture::StopVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
    const auto& list = BaseVideoTexture::GetVideoTextures();
    EXPECT_NE(std::find(list.begin(), list.end(), &idle), list.end());
}

TEST_F(VideoTextureTest, CameraNamesAreMadeUniqueAndLookedUp)
{
    CameraCapture::SetDeviceSelectionForTests("pattern:3");
    const std::vector<WebCamTexture::Device> devices = WebCamTexture::GetDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Test Pattern");
    EXPECT_EQ(devices[1].name, "Test Pattern 1");
    EXPECT_EQ(devices[2].name, "Test Pattern 1 2");
    EXPECT_FALSE(devices[0].isFrontFacing);
    EXPECT_EQ(WebCamTexture::FindDevice("Test Pattern 1 2"), 2);
    EXPECT_EQ(WebCamTexture::FindDevice(""), 0);
    EXPECT_EQ(WebCamTexture::FindDevice("Front"), -1);
    EXPECT_NE(g_Console.find("Cannot find webcam device Front."), std::string::npos) << g_Console;

    CameraCapture::SetDeviceSelectionForTests("");
    g_Console.clear();
    EXPECT_EQ(WebCamTexture::FindDevice(""), -1);
    EXPECT_NE(g_Console.find("No available webcams are found."), std::string::npos) << g_Console;
}

TEST_F(VideoTextureTest, WithoutACameraPlayMarksPlayingAndUpdatesNothing)
{
    CameraCapture::SetDeviceSelectionForTests("");
    WebCamTexture* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    camera->Play();
    EXPECT_TRUE(camera->IsPlaying());
    EXPECT_FALSE(camera->IsCaptureCreated());
    CameraCapture::Controller::DeliverFrames();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(camera->IsUpdated());
    EXPECT_EQ(camera->GetImageBuffer(), nullptr);
    camera->Stop();
    EXPECT_FALSE(camera->IsPlaying());
}

TEST_F(VideoTextureTest, ACameraPlaysPausesAndStopsWithItsFramesInTheTexture)
{
    REQUIRE_GLES3_DEVICE();
    WebCamTexture* camera = MakeCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetRequestedSize(64, 48, 30);
    EXPECT_EQ(camera->GetBufferTextureFormat(), kTexFormatBGRA32);
    camera->Play();
    ASSERT_TRUE(camera->IsCaptureCreated());
    EXPECT_FALSE(camera->IsReadable());

    // Readable may not change while playing.
    EXPECT_FALSE(camera->CanSetReadable(true));
    EXPECT_NE(g_Console.find("Can't change readable state while already playing."), std::string::npos);

    CameraCapture::Controller::DeliverFrames();
    BaseVideoTexture::UpdateVideoTextures();
    ASSERT_TRUE(camera->IsUpdated());
    EXPECT_EQ(camera->GetDataWidth(), 64);
    EXPECT_EQ(camera->GetDataHeight(), 48);

    // The device texture holds the frame upright: its bottom row is the frame's last row.
    // Frame 1: the band covers rows 1..3; the bars are 8 pixels wide.
    const std::vector<uint8_t> pixels = ReadTexture(*device, camera->GetTextureID(), 64, 48);
    auto at = [&](int x, int rowFromBottom)
    {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(rowFromBottom) * 64 + x) * 4;
        return std::vector<uint8_t>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(12, 0), (std::vector<uint8_t>{255, 255, 0, 255})) << "yellow bar at the bottom";
    EXPECT_EQ(at(60, 47), (std::vector<uint8_t>{0, 0, 0, 255})) << "black bar at the top";
    EXPECT_EQ(at(60, 46), (std::vector<uint8_t>{255, 255, 255, 255})) << "the band below the top row";

    // Read into memory: rows in reverse order (last row first), then kept until a new frame.
    uint32_t* buffer = camera->GetImageBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Rgba(buffer[12]), (std::vector<uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(Rgba(buffer[47 * 64 + 60]), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(Rgba(buffer[46 * 64 + 60]), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(camera->GetImageBuffer(), buffer);
    std::vector<uint32_t> copy(64 * 48);
    ImageReference destination(64, 48, 64 * 4, kTexFormatBGRA32, copy.data());
    EXPECT_TRUE(camera->ExtractImage(destination, 0));
    EXPECT_EQ(copy[12], buffer[12]);

    // Paused: no frames come, nothing updates.
    camera->Pause();
    EXPECT_FALSE(camera->IsPlaying());
    CameraCapture::Controller::DeliverFrames();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(camera->IsUpdated());
    // Playing again: the band has moved one row.
    camera->Play();
    CameraCapture::Controller::DeliverFrames();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(camera->IsUpdated());
    buffer = camera->GetImageBuffer();
    EXPECT_EQ(Rgba(buffer[46 * 64 + 60]), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(Rgba(buffer[45 * 64 + 60]), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Rgba(buffer[43 * 64 + 60]), (std::vector<uint8_t>{255, 255, 255, 255}));

    camera->Stop();
    EXPECT_FALSE(camera->IsCaptureCreated());
    EXPECT_EQ(camera->GetImageBuffer(), nullptr);
    EXPECT_TRUE(camera->CanSetReadable(true));
}

// The Metal device over the recording layer, noting the texture calls a camera makes; it can
// pose as another renderer to take the other devices' way.
class TextureCallsMetalDevice : public GfxDeviceMetal
{
public:
    explicit TextureCallsMetalDevice(int renderer) { m_Renderer = renderer; }
    void SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override
    {
        calls.push_back("SetTexture " + std::to_string(programKind) + " unit " + std::to_string(unit) + " " +
                        std::to_string(texture) + " dim " + std::to_string(dimension) + " bias " +
                        (std::isinf(mipBias) && mipBias > 0 ? "+inf" : std::to_string(mipBias)));
        GfxDeviceMetal::SetTexture(programKind, unit, samplerUnit, texture, dimension, mipBias);
    }
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          int colorSpace) override
    {
        calls.push_back("SetTextureParams " + std::to_string(texture) + " dim " + std::to_string(dimension) + " " +
                        std::to_string(filter) + std::to_string(wrap) + std::to_string(anisoLevel) +
                        (hasMipMaps ? " mips" : " no mips") + " space " + std::to_string(colorSpace));
        GfxDeviceMetal::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMaps, colorSpace);
    }
    std::vector<std::string> calls;
};

// Makes the device current for the scope; the earlier device and capabilities come back.
struct MetalDeviceScope
{
    GfxDevice* savedDevice = CurrentGfxDevice();
    DeviceCapabilities savedCaps = GetDeviceCapabilities();
    TextureCapabilities savedTextureCaps = GetTextureCapabilities();
    mtl::CommandQueueRef queue;
    std::unique_ptr<TextureCallsMetalDevice> device;

    explicit MetalDeviceScope(int renderer)
    {
        mtl::EnableRecordingDevice("");
        SetMetalSystemDevice(mtl::CreateSystemDefaultDevice());
        MetalResetFrameState();
        queue = GetMetalSystemDevice()->newCommandQueue();
        MetalSetCommandQueue(queue);
        InitMetalCaps(GetDeviceCapabilities(), "Metal recording device");
        device = std::make_unique<TextureCallsMetalDevice>(renderer);
        SetGfxDevice(device.get());
    }
    ~MetalDeviceScope()
    {
        SetGfxDevice(savedDevice);
        if (queue)
            queue->Drain();
        device.reset();
        MetalResetFrameState();
        queue.reset();
        SetMetalSystemDevice(nullptr);
        mtl::DisableRecordingDevice();
        GetDeviceCapabilities() = savedCaps;
        GetTextureCapabilities() = savedTextureCaps;
    }
};

TEST_F(VideoTextureTest, OnMetalAnOpenCameraShowsThePlaceholderAndFramesSkipTheUnitBinding)
{
    struct Case
    {
        int renderer;
        bool placeholder;
        bool bindsEachFrame;
    } const cases[] = {
        {kGfxRendererMetal, true, false},
        {kGfxRendererOpenGLES30, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("renderer " + std::to_string(c.renderer));
        MetalDeviceScope scope(c.renderer);
        TextureCallsMetalDevice& device = *scope.device;
        auto* camera = dynamic_cast<WebCamTexture*>(ProduceObject(WebCamTexture::kClassId, 0, 40, kCreateObjectDefault));
        auto* other = dynamic_cast<WebCamTexture*>(ProduceObject(WebCamTexture::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(other, nullptr);
        camera->SetRequestedSize(64, 48, 30);
        camera->Play();
        other->Play();
        ASSERT_TRUE(camera->IsCaptureCreated());
        const TextureID id = camera->GetTextureID();
        const MetalTextureRecord* record = MetalFindTexture(id);
        if (c.placeholder)
        {
            ASSERT_NE(record, nullptr);
            ASSERT_NE(record->texture, nullptr);
            EXPECT_EQ(record->texture->width(), 4u);
            EXPECT_EQ(record->texture->height(), 4u);
            EXPECT_EQ(record->texture->pixelFormat(), static_cast<uint32_t>(mtl::PixelFormatBGRA8Unorm));
            EXPECT_EQ(record->samplerKey[4], 1) << "bilinear";
            EXPECT_EQ(record->samplerKey[5], 1) << "clamped";
            EXPECT_EQ(record->samplerKey[6], 1);
            const MetalTextureRecord* shared = MetalFindTexture(other->GetTextureID());
            ASSERT_NE(shared, nullptr);
            EXPECT_EQ(shared->texture, record->texture) << "one placeholder for every camera";
        }
        else
        {
            EXPECT_EQ(record, nullptr);
        }

        const std::vector<std::string> perFrame = {
            "SetTexture 2 unit 0 " + std::to_string(id) + " dim 2 bias +inf",
            "SetTextureParams " + std::to_string(id) + " dim 2 111 no mips space 0",
        };
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE("frame " + std::to_string(frame));
            CameraCapture::Controller::DeliverFrames();
            device.calls.clear();
            camera->UpdateFrame();
            EXPECT_TRUE(camera->IsUpdated());
            std::vector<std::string> ofThisCamera;
            for (const std::string& call : device.calls)
                if (call.find(" " + std::to_string(id) + " ") != std::string::npos)
                    ofThisCamera.push_back(call);
            if (c.bindsEachFrame)
            {
                EXPECT_EQ(ofThisCamera, perFrame);
            }
            else if (frame == 1)
            {
                EXPECT_TRUE(ofThisCamera.empty()) << ofThisCamera.front();
            }
        }
        // The frame went into a texture of the camera's own; the placeholder kept its pixels' size.
        record = MetalFindTexture(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->texture->width(), 64u);
        EXPECT_EQ(record->texture->height(), 48u);
        EXPECT_EQ(record->samplerKey[4], 1);
        EXPECT_EQ(record->samplerKey[5], 1);
        if (c.placeholder)
        {
            const MetalTextureRecord* shared = MetalFindTexture(other->GetTextureID());
            ASSERT_NE(shared, nullptr);
            EXPECT_EQ(shared->texture->width(), 4u);
        }
        DestroyObjectNoChecks(camera);
        DestroyObjectNoChecks(other);
    }
}
} // namespace VideoTextureTests
