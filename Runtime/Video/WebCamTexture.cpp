/*
 * Carries camera frames from a CameraCapture controller into a device texture and, on request,
 * into a memory buffer. Play opens a capture if there is none and starts it; the frame callback
 * marks the frame in the CaptureRecord, UpdateFrame later uploads it, and GetImageBuffer copies it
 * out. These two consumers have separate flags, so one taking a frame does not hide it from the
 * other. Stop deletes the record, and the next Play opens the camera again by name.
 */
#include "Runtime/Video/WebCamTexture.h"

#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/Logging.h"
#include "platform/media/CameraCapture.h"

// Lives from OpenCapture to Stop or the destructor. Its address is the callback's user data, so it
// must exist for as long as the controller can call back. The callback sets frameUpdated and
// clears frameRead; UpdateFrame and GetImageBuffer turn them back.
struct WebCamTexture::CaptureRecord
{
    std::unique_ptr<CameraCapture::Controller> controller;
    intptr_t nativeTexture = 0;
    TextureID textureID = 0;
    bool frameUpdated = false;
    bool frameRead = false;
    // The texture ID shows the Metal device's shared placeholder until a frame of its own comes.
    bool onPlaceholder = false;
};

namespace
{
void RegisterWebCamTexture()
{
    EnsureClassRegistered(Texture::kClassId);
    RegisterClass(WebCamTexture::kClassId, Texture::kClassId, "WebCamTexture", sizeof(WebCamTexture),
                  &ProduceObjectOf<WebCamTexture>, false);
}

void OnCameraFrame(void* userData)
{
    // The handle 0 means no native texture, which sends UpdateFrame down its pixel upload path.
    WebCamTexture::SetCameraFrameTexture(0, userData);
}

bool OnMetal()
{
    // The order matters: the device is asked for its renderer only once it exists.
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererMetal;
}
} // namespace

void RegisterWebCamTextureClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddClassRegistration(WebCamTexture::kClassId, &RegisterWebCamTexture);
}

WebCamTexture::WebCamTexture(MemoryLabel label, int mode) : BaseVideoTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    delete m_Capture;
    m_Capture = nullptr;
}

std::vector<WebCamTexture::Device> WebCamTexture::GetDevices()
{
    std::vector<Device> devices;
    for (const CameraCapture::DeviceInfo& info : CameraCapture::EnumerateDevices())
    {
        std::string name = info.name;
        for (int suffix = 1;; ++suffix)
        {
            bool taken = false;
            for (const Device& earlier : devices)
                taken = taken || earlier.name == name;
            if (!taken)
                break;
            // Each suffix is added to the previous result: a third "Cam" is listed as "Cam 1 2".
            name += ' ';
            name += std::to_string(suffix);
        }
        // There is one entry per enumerated device, in the same order, so a position in this list
        // can serve as the index that OpenCapture hands to Controller::Open.
        devices.push_back(Device{name, info.frontFacing});
    }
    return devices;
}

int WebCamTexture::FindDevice(const std::string& name)
{
    // Cameras are enumerated afresh on each call, and the name is compared with the unique form:
    // the second of two "Cam" devices is found only as "Cam 1".
    const std::vector<Device> devices = GetDevices();
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == name)
                return static_cast<int>(i);
        ErrorString("Cannot find webcam device " + name + ".");
        return -1;
    }
    if (devices.empty())
    {
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                    "other applications (like Skype).");
        return -1;
    }
    return 0;
}

void WebCamTexture::OpenCapture()
{
    m_Readable = false;
    const int index = FindDevice(m_DeviceName);
    if (index < 0)
        return;
    m_Capture = new CaptureRecord();
    // The ID must exist before the record copies it, because the callback knows the texture only
    // through the record.
    EnsureTextureID(m_TexID);
    m_Capture->textureID = m_TexID;
    m_Capture->controller = CameraCapture::Controller::Open(index, m_RequestedWidth, m_RequestedHeight, m_RequestedFPS,
                                                            &OnCameraFrame, m_Capture);
    m_CaptureCreated = m_Capture->controller != nullptr;
    if (!m_CaptureCreated)
    {
        // Stop deletes the record again, so m_Capture is null and a later Play makes a new
        // attempt.
        Stop();
        return;
    }
    if (OnMetal())
    {
        MetalRegisterPlaceholderTexture(m_TexID);
        // The flag is set only if the lookup finds a texture under this ID; UpdateFrame relies on
        // it to decide whether to delete the ID's texture before the first upload.
        m_Capture->onPlaceholder = MetalFindTexture(m_TexID) != nullptr;
    }
}

void WebCamTexture::Play()
{
    // After Pause the capture is still there and the same controller is started again; after Stop
    // a new one is opened.
    if (m_Capture == nullptr)
        OpenCapture();
    if (m_Capture != nullptr && m_Capture->controller)
        m_Capture->controller->Start();
    m_Playing = true;
}

void WebCamTexture::Pause()
{
    if (m_Capture != nullptr && m_Capture->controller)
        m_Capture->controller->Pause();
    m_Playing = false;
}

void WebCamTexture::Stop()
{
    if (m_Capture != nullptr)
    {
        // The controller is stopped while the record still exists, since its callback writes into
        // that record.
        if (m_Capture->controller)
            m_Capture->controller->Stop();
        delete m_Capture;
        m_Capture = nullptr;
        m_CaptureCreated = false;
        FreeImageBuffer();
    }
    m_Playing = false;
}

void WebCamTexture::SetCameraFrameTexture(intptr_t nativeTexture, void* capture)
{
    auto* record = static_cast<CaptureRecord*>(capture);
    if (record == nullptr)
        return;
    // Frames are flagged, not counted: two callbacks before one UpdateFrame lead to a single
    // upload, of whatever the controller then delivers.
    record->nativeTexture = nativeTexture;
    record->frameUpdated = true;
    record->frameRead = false;
    if (nativeTexture != 0 && IsGfxDeviceCreated())
    {
        GetGfxDevice().RegisterNativeTexture(record->textureID, nativeTexture);
        record->onPlaceholder = false;
    }
}

void WebCamTexture::UpdateFrame()
{
    if (m_Capture == nullptr || !m_Capture->controller || !m_Capture->frameUpdated)
        return;
    const CameraCapture::Controller& controller = *m_Capture->controller;
    m_DataWidth = controller.Width();
    m_DataHeight = controller.Height();
    // The buffer size is filled in here only while it is unset. If the camera changes size later,
    // GetImageBuffer notices the difference and adjusts it.
    if (m_BufferWidth == 0 || m_BufferHeight == 0)
    {
        m_BufferWidth = m_PaddedWidth = m_DataWidth;
        m_BufferHeight = m_PaddedHeight = m_DataHeight;
        SetUVScale(1.0f, 1.0f);
    }
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        const bool metal = device.GetRenderer() == kGfxRendererMetal;
        if (m_Capture->nativeTexture == 0)
        {
            // No native frame texture here: the frame's pixels, rows bottom first as the
            // device stores them, go into the texture's own.
            // Uploading into the shared placeholder would overwrite every camera's picture:
            // the first frame gets a texture of its own, sampled as the placeholder was.
            const bool newMetalTexture = metal && (m_Capture->onPlaceholder || MetalFindTexture(m_TexID) == nullptr);
            // newMetalTexture was worked out first because the deletion and the cleared flag
            // change what it is computed from.
            if (m_Capture->onPlaceholder)
                device.DeleteTexture(m_TexID);
            m_Capture->onPlaceholder = false;
            m_Frame.resize(static_cast<size_t>(m_DataWidth) * static_cast<size_t>(m_DataHeight));
            controller.ReadPixels(m_Frame.data());
            UploadPixels(m_Frame.data(), m_DataWidth, m_DataHeight, false);
            if (newMetalTexture)
                device.SetTextureParams(m_TexID, kTexDim2D, 1, 1, 1, false, 0);
        }
        // On Metal the sampling parameters are set once, when the texture is new; other devices
        // get them again with each frame.
        if (!metal)
        {
            device.SetTexture(kShaderFragment, 0, 0, m_TexID, kTexDim2D, std::numeric_limits<float>::infinity());
            device.SetTextureParams(m_TexID, kTexDim2D, 1, 1, 1, false, 0);
        }
    }
    m_Updated = true;
    // Cleared last, so further calls return early until the callback announces another frame.
    m_Capture->frameUpdated = false;
}

uint32_t* WebCamTexture::GetImageBuffer()
{
    if (m_Capture == nullptr || !m_Capture->controller)
        return m_ImageBuffer;
    // A frame is copied once; repeated calls get the same buffer until the callback clears the
    // flag.
    if (m_Capture->frameRead)
        return m_ImageBuffer;
    const CameraCapture::Controller& controller = *m_Capture->controller;
    m_DataWidth = controller.Width();
    m_DataHeight = controller.Height();
    // The null test is needed besides the sizes: UpdateFrame may have set a 640 by 480 buffer size
    // without any buffer being allocated.
    const bool fits = m_ImageBuffer != nullptr && m_BufferWidth == m_DataWidth && m_BufferHeight == m_DataHeight;
    if (!fits)
    {
        m_BufferWidth = m_PaddedWidth = m_DataWidth;
        m_BufferHeight = m_PaddedHeight = m_DataHeight;
        // frameRead stays false on this path, so the next call tries again.
        if (!AllocatePlainBuffer(m_DataWidth, m_DataHeight))
            return nullptr;
    }
    controller.ReadPixels(m_ImageBuffer);
    m_Capture->frameRead = true;
    return m_ImageBuffer;
}

int WebCamTexture::GetVideoRotationAngle() const
{
    return m_Capture != nullptr && m_Capture->controller ? m_Capture->controller->RotationAngle() : 0;
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    return m_Capture != nullptr && m_Capture->controller && m_Capture->controller->IsVerticallyMirrored();
}

int WebCamTexture::GetBufferTextureFormat() const
{
    return kTexFormatBGRA32;
}

bool WebCamTexture::CanSetReadable(bool readable) const
{
    // While playing, either value is refused. Otherwise true is accepted and false is refused with
    // a warning.
    if (m_Playing)
    {
        ErrorString("Can't change readable state while already playing.");
        return false;
    }
    if (readable)
        return true;
    // This platform has no native frame-texture cache: frames always come in as pixels.
    WarningString("Can't change readable state because CVOpenGLESTextureCache is not supported.");
    return false;
}
