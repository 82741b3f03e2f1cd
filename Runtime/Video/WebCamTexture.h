#pragma once
// The camera texture: opens one of the platform's cameras (platform/media/CameraCapture),
// takes each captured frame into its device texture and can read the current frame into
// memory, rows flipped. Class 158 under Texture; no script creates one, the class registry
// produces it.
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Video/BaseVideoTexture.h"

namespace CameraCapture
{
class Controller;
}

class WebCamTexture : public BaseVideoTexture
{
public:
    static constexpr int kClassId = 158;
    static const char* GetClassStringStatic() { return "WebCamTexture"; }
    WebCamTexture(MemoryLabel label, int mode);
    ~WebCamTexture() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    struct Device
    {
        std::string name;
        bool isFrontFacing = false;
    };
    // The cameras with unique names: a repeated name gets " 1", " 2", ... appended, each added
    // to the last try, until no earlier device has it.
    static std::vector<Device> GetDevices();
    // The index of the named camera (the first when name is empty), or -1 with an error.
    static int FindDevice(const std::string& name);

    uint32_t* GetImageBuffer() override;
    void UpdateFrame() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;
    int GetBufferTextureFormat() const override;
    bool CanSetReadable(bool readable) const override;
    bool IsCaptureCreated() const { return m_CaptureCreated; }

    void SetRequestedSize(int width, int height, int fps)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
        m_RequestedFPS = fps;
    }
    void SetDeviceName(const std::string& name) { m_DeviceName = name; }
    const std::string& GetDeviceName() const { return m_DeviceName; }

    // The capture's frame callback: the newest frame is there to be taken.
    static void SetCameraFrameTexture(intptr_t nativeTexture, void* capture);

private:
    struct CaptureRecord;
    void OpenCapture();

    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    int32_t m_RequestedFPS = 0;
    std::string m_DeviceName;
    bool m_CaptureCreated = false;
    CaptureRecord* m_Capture = nullptr;
    // The frame's pixels as uploaded (this platform hands frames in as pixels).
    std::vector<uint32_t> m_Frame;
};

// Registers the class (before RegisterAllClasses).
void RegisterWebCamTextureClass();
