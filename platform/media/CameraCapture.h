#pragma once
// The camera capture layer that camera textures open cameras through. With MOVRA_CAMERA=pattern
// there is one camera of our own, "Test Pattern" ("pattern:N" lists N of that name), whose
// frames are eight colour bars crossed by a white band that moves down one row per frame (on
// the frame clock). With MOVRA_CAMERA=v4l2 the cameras are the V4L2 capture nodes
// (/dev/video*), streamed through libv4l2 at the preset nearest the requested width; without
// the variable there are no cameras. Frames are delivered on the main thread by DeliverFrames
// (the player's per-frame video update), each through the controller's callback; this
// platform has no native camera textures, so a frame is read as pixels.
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

// The capture presets, tried in this order: widths 352, 640, 1280 and 1920 (heights 288, 480,
// 720, 1080).
constexpr int kPresetCount = 4;
extern const int kPresetWidths[kPresetCount];
extern const int kPresetHeights[kPresetCount];
// The preset nearest the requested width among those available (ties keep the earlier), or
// -1 when none is ("Cannot pick capture preset": the device's highest is used then).
int PickPresetFromWidth(int width, const bool available[kPresetCount]);

struct FrameRateRange
{
    double minRate = 0.0;
    double maxRate = 0.0;
};
// The first range nearest the requested rate (each range's nearest rate to it counted), or
// -1 for no ranges ("Cannot pick frame rate range").
int PickFrameRateRange(double fps, const std::vector<FrameRateRange>& ranges);
// The rotation of the camera's picture for the interface orientation (1 portrait, 2 upside
// down, 3 landscape left, 4 landscape right; others 0).
int VideoRotationDeg(int contentOrientation, bool frontFacing);
// The interface orientation the rotation follows (the shell installs it; none reads 0).
void SetContentOrientationQuery(int (*query)());
bool HasContentOrientationQuery();

// One pixel (0xAARRGGBB) of the test pattern at width x height: eight colour bars, crossed by
// the white band from row bandTop on (a negative bandTop draws the bars alone).
uint32_t TestPatternPixel(int x, int y, int width, int height, int bandTop);

// Whether a camera refuses this user (a V4L2 node answered EACCES): its consent reads 2.
bool CameraAccessRefused();
// Overrides MOVRA_CAMERA for tests; null goes back to the variable.
void SetDeviceSelectionForTests(const char* selection);

typedef void (*FrameCallback)(void* userData);

class Controller
{
public:
    // A capture of the device (an index into EnumerateDevices), stopped; null when there is no
    // such device or when the camera's consent is denied. Sizes of 0 ask for the device's own (160 x 120); others are kept within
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
    // By the interface orientation, as the device's picture is turned.
    int RotationAngle() const;
    // Frames reach the texture bottom row first, as read: never flipped.
    bool IsVerticallyMirrored() const { return false; }
    bool IsFrontFacing() const { return m_FrontFacing; }
    // Frames made so far.
    int FrameCount() const { return m_Frame; }

    // The current frame into width x height pixels of 4 bytes (B, G, R, A), rows in reverse
    // order (the last row first).
    void ReadPixels(uint32_t* destination) const;
    // The same, checked: a size other than the frame's copies nothing and says why.
    bool ReadToMemory(uint32_t* destination, int width, int height, std::string& error) const;
    // One pixel of the current frame, row 0 at the top.
    uint32_t PixelAt(int x, int y) const;

    // Makes the next frame of every running capture and calls its callback.
    static void DeliverFrames();

    // An open V4L2 node (defined with the capture's code).
    struct Device;

private:
    Controller() = default;
    void MakeFrame();
    // A V4L2 device's next frame, when one is ready; false otherwise.
    bool ReadDeviceFrame();
    std::unique_ptr<Device> m_Device;  // null for the test pattern
    bool m_FrontFacing = false;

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
