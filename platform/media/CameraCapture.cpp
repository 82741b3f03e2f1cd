/*
 * Captures pictures from V4L2 cameras or from a generated test pattern, as a selection string
 * decides, and keeps the latest one of each capture as 32-bit pixels. Controller::Open lists the
 * devices anew, opens the one with the given index and enters the controller in a shared list.
 * DeliverFrames walks that list, fetches one picture for each running controller and then calls
 * its callback, after which the pixels can be copied out. The device paths, the refusal flag and
 * the list of open controllers are shared by all captures and have no lock.
 */
#include "platform/media/CameraCapture.h"

#include <errno.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Logging.h"
#include "platform/media/CaptureConsent.h"

namespace CameraCapture
{
// The two tables run in parallel: index 1 is 640 x 480. Widths rise, which decides ties in
// PickPresetFromWidth.
const int kPresetWidths[kPresetCount] = {352, 640, 1280, 1920};
const int kPresetHeights[kPresetCount] = {288, 480, 720, 1080};

// Owns the libv4l2 descriptor, so dropping a half-opened device on an error path in OpenV4L2 also
// closes it. A test pattern controller has no Device, and DeliverFrames tells the two kinds apart
// by that.
struct Controller::Device
{
    int fd = -1;
    std::string path;
    uint32_t bytesPerLine = 0;
    uint32_t imageSize = 0;
    std::vector<uint8_t> buffer;
    ~Device()
    {
        if (fd >= 0)
            v4l2_close(fd);
    }
};

namespace
{
int (*g_OrientationQuery)() = nullptr;
// Cleared at the start of each listing and set when a node refuses this user, in the listing or in
// OpenV4L2.
bool g_AccessRefused = false;
// The V4L2 capture nodes of the last listing, in its order.
std::vector<std::string> g_DevicePaths;
// Kept apart from the string so that tests can also select no camera at all, whatever the
// environment says.
bool g_SelectionOverridden = false;
std::string g_Selection;
// Open captures, for DeliverFrames.
std::vector<Controller*>& OpenControllers()
{
    // The pointers do not own: Open adds a controller once it is complete and the destructor takes
    // it out.
    static std::vector<Controller*> open;
    return open;
}

// Evaluated on every call, so a changed override takes effect at the next listing or open.
std::string Selection()
{
    if (g_SelectionOverridden)
        return g_Selection;
    const char* value = std::getenv("MOVRA_CAMERA");
    return value != nullptr ? value : "";
}

// B, G, R, A in memory: on a little-endian machine the word is 0xAARRGGBB.
uint32_t Bgra(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// Zero or less means no wish and gives the fallback; other sizes are forced into range, so 8
// becomes 16 and 5000 becomes 1024.
int ClampSize(int requested, int fallback)
{
    return requested <= 0 ? fallback : std::clamp(requested, 16, 1024);
}

bool IsV4L2Selection(const std::string& selection)
{
    return selection == "v4l2";
}

// A signal can interrupt the call before it has done its work, so EINTR is tried again. Other
// failures return with errno intact for the caller.
int Xioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = v4l2_ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// The V4L2 nodes that capture video, with their names; notes a node refusing this user.
std::vector<DeviceInfo> ListV4L2Devices()
{
    std::vector<DeviceInfo> devices;
    // Emptied together with the new list, so that a device number is an index into both the
    // returned names and these paths.
    g_DevicePaths.clear();
    g_AccessRefused = false;
    // Node numbers can have gaps, so a missing one is skipped and does not end the search.
    for (int index = 0; index < 64; ++index)
    {
        const std::string path = "/dev/video" + std::to_string(index);
        std::error_code code;
        if (!std::filesystem::exists(path, code))
            continue;
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EACCES || errno == EPERM)
                g_AccessRefused = true;
            continue;
        }
        v4l2_capability caps = {};
        if (ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0)
        {
            // For a driver that fills device_caps, capabilities describes the whole physical
            // device and device_caps just this node. Testing the former would also list sibling
            // nodes that deliver no video.
            const uint32_t bits = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            if ((bits & V4L2_CAP_VIDEO_CAPTURE) != 0)
            {
                // One byte longer than the driver's field and zeroed, so the name is terminated
                // even if the field is full. A nameless camera is listed by its path.
                char name[sizeof(caps.card) + 1] = {};
                std::memcpy(name, caps.card, sizeof(caps.card));
                devices.push_back(DeviceInfo{name[0] ? name : path, false});
                g_DevicePaths.push_back(path);
            }
        }
        close(fd);
    }
    return devices;
}
} // namespace

// Picks the available preset whose width is closest, or -1 when none is available. A width of 1000
// is 360 away from 640 and 280 from 1280, so it gives 1280. The strict comparison keeps the
// smaller preset on a tie: 1600 is 320 from both 1280 and 1920 and gives 1280.
int PickPresetFromWidth(int width, const bool available[kPresetCount])
{
    int best = -10000;
    int choice = -1;
    for (int i = 0; i < kPresetCount; ++i)
        if (std::abs(width - kPresetWidths[i]) < std::abs(width - best) && available[i])
        {
            choice = i;
            best = kPresetWidths[i];
        }
    return choice;
}

// The distance to a range is 0 when fps lies inside it, otherwise the gap to its nearer end. For
// 30 and the fixed rates 15, 25 and 60 the distances are 15, 5 and 30, so index 1 wins. The first
// range wins a tie, and an empty list gives -1.
int PickFrameRateRange(double fps, const std::vector<FrameRateRange>& ranges)
{
    int choice = -1;
    double nearest = 0.0;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const FrameRateRange& range = ranges[i];
        const double target = fps > range.maxRate ? range.maxRate : (fps > range.minRate ? fps : range.minRate);
        const double distance = std::fabs(fps - target);
        if (choice < 0 || distance < nearest)
        {
            choice = static_cast<int>(i);
            nearest = distance;
        }
    }
    return choice;
}

// Answers 0, 90, 180 or 270. The camera's facing matters only for orientations 3 and 4, where it
// swaps 0 and 180; unknown values give 0.
int VideoRotationDeg(int contentOrientation, bool frontFacing)
{
    switch (contentOrientation)
    {
    case 1: return 90;
    case 2: return 270;
    case 3: return frontFacing ? 180 : 0;
    case 4: return frontFacing ? 0 : 180;
    default: return 0;
    }
}

void SetContentOrientationQuery(int (*query)()) { g_OrientationQuery = query; }
bool HasContentOrientationQuery() { return g_OrientationQuery != nullptr; }

// Takes a fresh listing to answer, which also rebuilds g_DevicePaths.
bool CameraAccessRefused()
{
    if (!IsV4L2Selection(Selection()))
        return false;
    ListV4L2Devices();
    return g_AccessRefused;
}

int Controller::RotationAngle() const
{
    return VideoRotationDeg(g_OrientationQuery != nullptr ? g_OrientationQuery() : 0, m_FrontFacing);
}

std::vector<DeviceInfo> EnumerateDevices()
{
    // "pattern" is one pattern camera, "pattern:N" N of them (all of the same name).
    std::vector<DeviceInfo> devices;
    const std::string selection = Selection();
    if (IsV4L2Selection(selection))
        return ListV4L2Devices();
    int count = 0;
    if (selection == "pattern")
        count = 1;
    else if (selection.rfind("pattern:", 0) == 0)
        count = std::clamp(std::atoi(selection.c_str() + 8), 0, 8);
    for (int i = 0; i < count; ++i)
        devices.push_back(DeviceInfo{"Test Pattern", false});
    return devices;
}

// Null removes the override and brings the environment variable back.
void SetDeviceSelectionForTests(const char* selection)
{
    g_SelectionOverridden = selection != nullptr;
    g_Selection = selection != nullptr ? selection : "";
}

namespace
{
// Opens the node at the preset nearest the requested width and the frame rate nearest the
// requested one; null (reported) when it refuses.
std::unique_ptr<Controller::Device> OpenV4L2(const std::string& path, int width, int fps, int& outWidth,
                                             int& outHeight)
{
    auto device = std::make_unique<Controller::Device>();
    device->path = path;
    // Opened through libv4l2, which can convert a camera's native format to BGR24. The later
    // ioctl, read and close calls on this descriptor have to go through the library too.
    device->fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (device->fd < 0)
    {
        if (errno == EACCES || errno == EPERM)
            g_AccessRefused = true;
        ErrorString("camera: cannot open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    // Sends one format request and leaves the driver's answer in f. Success does not mean the wish
    // was met, since V4L2 drivers may adjust size and pixel format, so the callers compare the
    // fields.
    auto format = [&](int w, int h, unsigned long request, v4l2_format& f) {
        f = {};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = static_cast<uint32_t>(w);
        f.fmt.pix.height = static_cast<uint32_t>(h);
        f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        f.fmt.pix.field = V4L2_FIELD_ANY;
        return Xioctl(device->fd, request, &f) == 0;
    };
    bool available[kPresetCount] = {};
    for (int i = 0; i < kPresetCount; ++i)
    {
        v4l2_format f;
        available[i] = format(kPresetWidths[i], kPresetHeights[i], VIDIOC_TRY_FMT, f) &&
                       f.fmt.pix.width == static_cast<uint32_t>(kPresetWidths[i]) &&
                       f.fmt.pix.height == static_cast<uint32_t>(kPresetHeights[i]);
    }
    int preset = PickPresetFromWidth(width, available);
    if (preset < 0)
    {
        ErrorString("Cannot pick capture preset");
        // The largest preset is still tried; the size the driver settles on is then accepted
        // within the limits below.
        preset = kPresetCount - 1;
    }
    v4l2_format chosen;
    if (!format(kPresetWidths[preset], kPresetHeights[preset], VIDIOC_S_FMT, chosen) ||
        chosen.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24)
    {
        ErrorString("camera: " + path + " gives no BGR pictures");
        return nullptr;
    }
    // The driver's answer is checked before any buffer is sized by it.
    const uint32_t w = chosen.fmt.pix.width;
    const uint32_t h = chosen.fmt.pix.height;
    // A row may carry padding, and the maximum also covers a driver that reports too short a row.
    // A width of 640 needs at least 1920 bytes.
    const uint32_t line = std::max(chosen.fmt.pix.bytesperline, w * 3);
    // With these limits a row has at most 16384 bytes and a picture at most 67108864, so line * h
    // fits in 32 bits.
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || line > w * 3 + 4096)
    {
        ErrorString("camera: " + path + " answered a picture of " + std::to_string(w) + " x " + std::to_string(h));
        return nullptr;
    }
    device->bytesPerLine = line;
    device->imageSize = line * h;
    device->buffer.resize(device->imageSize);
    outWidth = static_cast<int>(w);
    outHeight = static_cast<int>(h);

    // Frame rates the driver offers at that size.
    std::vector<FrameRateRange> ranges;
    for (uint32_t index = 0; index < 64; ++index)
    {
        v4l2_frmivalenum interval = {};
        interval.index = index;
        interval.pixel_format = V4L2_PIX_FMT_BGR24;
        interval.width = w;
        interval.height = h;
        if (Xioctl(device->fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
            break;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE && interval.discrete.numerator > 0)
        {
            // V4L2 gives the time per frame, so the rate is the inverse: 1/30 second becomes 30.
            const double rate = double(interval.discrete.denominator) / interval.discrete.numerator;
            ranges.push_back(FrameRateRange{rate, rate});
        }
        else if (interval.stepwise.min.numerator > 0 && interval.stepwise.max.numerator > 0)
        {
            // The longest interval gives the lowest rate, hence max fills minRate. One entry
            // describes the entire span, so the loop ends here.
            ranges.push_back(FrameRateRange{double(interval.stepwise.max.denominator) / interval.stepwise.max.numerator,
                                            double(interval.stepwise.min.denominator) / interval.stepwise.min.numerator});
            break;
        }
    }
    v4l2_streamparm parameters = {};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const int range = PickFrameRateRange(fps, ranges);
    if (range < 0)
        ErrorString("Cannot pick frame rate range");
    const double rate = range >= 0 ? ranges[static_cast<size_t>(range)].maxRate : std::max(1, fps);
    parameters.parm.capture.timeperframe.numerator = 1000;
    // Over a numerator of 1000 the rate keeps three decimals: 29.97 becomes 1000/29970 second.
    parameters.parm.capture.timeperframe.denominator = static_cast<uint32_t>(std::lround(rate * 1000.0));
    // The result is ignored on purpose of a working capture: a driver that refuses the rate still
    // delivers pictures at its own.
    Xioctl(device->fd, VIDIOC_S_PARM, &parameters);
    return device;
}
} // namespace

std::unique_ptr<Controller> Controller::Open(int device, int requestedWidth, int requestedHeight, int requestedFPS,
                                             FrameCallback callback, void* userData)
{
    // A denied camera stays closed; an undetermined one may still open (the request is the caller's).
    if (CaptureConsent::GetStatus(1) == CaptureConsent::kDenied)
        return nullptr;
    const std::vector<DeviceInfo> devices = EnumerateDevices();
    if (device < 0 || device >= static_cast<int>(devices.size()))
        return nullptr;
    std::unique_ptr<Controller> controller(new Controller());
    controller->m_Callback = callback;
    controller->m_UserData = userData;
    controller->m_FrontFacing = devices[static_cast<size_t>(device)].frontFacing;
    if (IsV4L2Selection(Selection()))
    {
        // The listing above has just refilled the paths, so the device index refers to the same
        // camera here.
        if (static_cast<size_t>(device) >= g_DevicePaths.size())
            return nullptr;
        int width = 0;
        int height = 0;
        // Only the width steers the choice of preset, so the picture can differ from the requested
        // size; the controller stores the size the driver gave.
        controller->m_Device = OpenV4L2(g_DevicePaths[static_cast<size_t>(device)], requestedWidth,
                                        requestedFPS > 0 ? requestedFPS : 30, width, height);
        if (!controller->m_Device)
            return nullptr;
        controller->m_Width = width;
        controller->m_Height = height;
        // Opaque black until the first picture arrives. ReadDeviceFrame writes into this buffer
        // without resizing it.
        controller->m_Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    }
    else
    {
        controller->m_Width = ClampSize(requestedWidth, 160);
        controller->m_Height = ClampSize(requestedHeight, 120);
        // Gives the pattern camera a valid picture before the first delivery.
        controller->MakeFrame();
    }
    // Registered last, so a failed open leaves no pointer behind in the list.
    OpenControllers().push_back(controller.get());
    return controller;
}

// DeliverFrames relies on this removal to notice a controller that a callback has destroyed.
Controller::~Controller()
{
    std::vector<Controller*>& open = OpenControllers();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void Controller::Start()
{
    if (!m_Stopped)
        m_Running = true;
}

void Controller::Pause() { m_Running = false; }

// Final, unlike Pause: Start has no effect afterwards. The device itself stays open until the
// controller is destroyed.
void Controller::Stop()
{
    m_Running = false;
    m_Stopped = true;
}

uint32_t TestPatternPixel(int x, int y, int width, int height, int bandTop)
{
    static const uint32_t kBars[8] = {Bgra(255, 255, 255), Bgra(255, 255, 0), Bgra(0, 255, 255), Bgra(0, 255, 0),
                                      Bgra(255, 0, 255),   Bgra(255, 0, 0),   Bgra(0, 0, 255),   Bgra(0, 0, 0)};
    if (width <= 0 || height <= 0)
        return kBars[7];
    const int bandRows = std::max(1, height / 15);
    // The white band wraps from the bottom to the top. With height 120 it has 8 rows, and at
    // bandTop 118 it covers rows 118, 119 and 0 to 5. A negative bandTop draws no band.
    if (bandTop >= 0 && ((y - bandTop % height + height) % height) < bandRows)
        return kBars[0];
    // Eight bars of equal share: at width 160 each has 20 columns, and x = 50 falls into bar 2.
    return kBars[(std::clamp(x, 0, width - 1) * 8) / width];
}

void Controller::MakeFrame()
{
    m_Pixels.resize(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height));
    // The band moves down one row per frame. The height is at least 16 after ClampSize, so the
    // remainder is defined.
    const int bandTop = m_Frame % m_Height;
    for (int y = 0; y < m_Height; ++y)
    {
        uint32_t* row = m_Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
        for (int x = 0; x < m_Width; ++x)
            row[x] = TestPatternPixel(x, y, m_Width, m_Height, bandTop);
    }
}

// Reads one picture and converts it to opaque pixels; on false the previous picture stays in
// m_Pixels.
bool Controller::ReadDeviceFrame()
{
    Device& device = *m_Device;
    const ssize_t got = v4l2_read(device.fd, device.buffer.data(), device.buffer.size());
    if (got < 0)
    {
        // The descriptor is non-blocking, so EAGAIN just means that no new picture is ready and is
        // not reported.
        if (errno != EAGAIN && errno != EINTR)
            ErrorString("camera: reading " + device.path + " failed: " + std::strerror(errno));
        return false;
    }
    if (static_cast<size_t>(got) != device.imageSize)
    {
        // A picture of another size than the one agreed would be misread: skipped.
        ErrorString("camera: " + device.path + " gave " + std::to_string(got) + " bytes for a picture of " +
                    std::to_string(device.imageSize));
        return false;
    }
    for (int y = 0; y < m_Height; ++y)
    {
        // Source rows are bytesPerLine apart, which may exceed three bytes per pixel, while the
        // rows of m_Pixels have no gaps.
        const uint8_t* source = device.buffer.data() + static_cast<size_t>(y) * device.bytesPerLine;
        uint32_t* row = m_Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
        for (int x = 0; x < m_Width; ++x)
            row[x] = 0xFF000000u | (uint32_t(source[x * 3 + 2]) << 16) | (uint32_t(source[x * 3 + 1]) << 8) |
                     source[x * 3];
    }
    return true;
}

// The size must match exactly, because ReadPixels writes the full frame without knowing the
// destination's size. On a mismatch the destination is left untouched.
bool Controller::ReadToMemory(uint32_t* destination, int width, int height, std::string& error) const
{
    if (width != m_Width || height != m_Height)
    {
        error = "the frame is " + std::to_string(m_Width) + " x " + std::to_string(m_Height) + ", not " +
                std::to_string(width) + " x " + std::to_string(height) + ": nothing read";
        return false;
    }
    ReadPixels(destination);
    return true;
}

// Copies the rows in reverse order, so the destination starts with the bottom row: at height 120
// its row 0 comes from row 119.
void Controller::ReadPixels(uint32_t* destination) const
{
    const size_t rowBytes = static_cast<size_t>(m_Width) * sizeof(uint32_t);
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * static_cast<size_t>(m_Width),
                    m_Pixels.data() + static_cast<size_t>(m_Height - 1 - y) * static_cast<size_t>(m_Width), rowBytes);
}

// Row 0 is the top here, unlike in ReadPixels. Outside the picture the answer is 0, which no
// picture pixel can be, since their alpha is 255.
uint32_t Controller::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    return m_Pixels[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)];
}

void Controller::DeliverFrames()
{
    // A callback may close captures: walk a copy and skip those gone.
    const std::vector<Controller*> open = OpenControllers();
    for (Controller* controller : open)
    {
        const std::vector<Controller*>& now = OpenControllers();
        // The search compares addresses only and comes first, so m_Running is never read from a
        // destroyed controller.
        if (std::find(now.begin(), now.end(), controller) == now.end() || !controller->m_Running)
            continue;
        if (controller->m_Device)
        {
            // Without a new picture the frame count stays and the callback is not called.
            if (!controller->ReadDeviceFrame())
                continue;
            ++controller->m_Frame;
        }
        else
        {
            ++controller->m_Frame;
            controller->MakeFrame();
        }
        // The last use of the controller in this round, because the callback may destroy it.
        if (controller->m_Callback != nullptr)
            controller->m_Callback(controller->m_UserData);
    }
}
} // namespace CameraCapture
