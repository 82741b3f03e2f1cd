#pragma once
// The camera capture layer that camera textures open cameras through. Linux gets a device of
// our own: with MOVRA_CAMERA=pattern there is one camera, "Test Pattern" ("pattern:N" lists
// N of that name), whose frames are eight colour bars crossed by a white band that moves down
// one row per frame; without it there are no cameras. Frames are delivered on the main thread by DeliverFrames (the
// player's per-frame video update), each through the controller's callback; this platform
// has no native camera textures, so a frame is read as pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CameraCapture
{
struct DeviceInfo
{
    std::string name;
    bool frontFacing = false;
};

// The devices as the platform lists them (names may repeat; callers make them unique).
std::vector<DeviceInfo> EnumerateDevices();
// Overrides MOVRA_CAMERA for tests; null goes back to the variable.
void SetDeviceSelectionForTests(const char* selection);

typedef void (*FrameCallback)(void* userData);

class Controller
{
public:
    // A capture of the device (an index into EnumerateDevices), stopped; null when there is no
    // such device. Sizes of 0 ask for the device's own (160 x 120); others are kept within
    // 16..1024.
    static std::unique_ptr<Controller> Open(int device, int requestedWidth, int requestedHeight, int requestedFPS,
                                            FrameCallback callback, void* userData);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void Start();
    void Pause();
    // Stops for good: no more frames.
    void Stop();
    bool IsRunning() const { return m_Running; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int RotationAngle() const { return 0; }
    bool IsVerticallyMirrored() const { return false; }
    // Frames made so far.
    int FrameCount() const { return m_Frame; }

    // The current frame into width x height pixels of 4 bytes (B, G, R, A), rows in reverse
    // order (the last row first).
    void ReadPixels(uint32_t* destination) const;
    // One pixel of the current frame, row 0 at the top.
    uint32_t PixelAt(int x, int y) const;

    // Makes the next frame of every running capture and calls its callback.
    static void DeliverFrames();

private:
    Controller() = default;
    void MakeFrame();

    FrameCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_Frame = 0;
    bool m_Running = false;
    bool m_Stopped = false;
    std::vector<uint32_t> m_Pixels;
};
} // namespace CameraCapture
