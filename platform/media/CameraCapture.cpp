#include "platform/media/CameraCapture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace CameraCapture
{
namespace
{
bool g_SelectionOverridden = false;
std::string g_Selection;
// Open captures, for DeliverFrames.
std::vector<Controller*>& OpenControllers()
{
    static std::vector<Controller*> open;
    return open;
}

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

int ClampSize(int requested, int fallback)
{
    return requested <= 0 ? fallback : std::clamp(requested, 16, 1024);
}
} // namespace

std::vector<DeviceInfo> EnumerateDevices()
{
    // "pattern" is one pattern camera, "pattern:N" N of them (all of the same name).
    std::vector<DeviceInfo> devices;
    const std::string selection = Selection();
    int count = 0;
    if (selection == "pattern")
        count = 1;
    else if (selection.rfind("pattern:", 0) == 0)
        count = std::clamp(std::atoi(selection.c_str() + 8), 0, 8);
    for (int i = 0; i < count; ++i)
        devices.push_back(DeviceInfo{"Test Pattern", false});
    return devices;
}

void SetDeviceSelectionForTests(const char* selection)
{
    g_SelectionOverridden = selection != nullptr;
    g_Selection = selection != nullptr ? selection : "";
}

std::unique_ptr<Controller> Controller::Open(int device, int requestedWidth, int requestedHeight, int /*requestedFPS*/,
                                             FrameCallback callback, void* userData)
{
    const std::vector<DeviceInfo> devices = EnumerateDevices();
    if (device < 0 || device >= static_cast<int>(devices.size()))
        return nullptr;
    std::unique_ptr<Controller> controller(new Controller());
    controller->m_Callback = callback;
    controller->m_UserData = userData;
    controller->m_Width = ClampSize(requestedWidth, 160);
    controller->m_Height = ClampSize(requestedHeight, 120);
    controller->MakeFrame();
    OpenControllers().push_back(controller.get());
    return controller;
}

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

void Controller::Stop()
{
    m_Running = false;
    m_Stopped = true;
}

void Controller::MakeFrame()
{
    static const uint32_t kBars[8] = {Bgra(255, 255, 255), Bgra(255, 255, 0), Bgra(0, 255, 255), Bgra(0, 255, 0),
                                      Bgra(255, 0, 255),   Bgra(255, 0, 0),   Bgra(0, 0, 255),   Bgra(0, 0, 0)};
    m_Pixels.resize(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height));
    const int bandTop = m_Frame % m_Height;
    const int bandRows = std::max(1, m_Height / 15);
    for (int y = 0; y < m_Height; ++y)
    {
        const bool band = ((y - bandTop + m_Height) % m_Height) < bandRows;
        uint32_t* row = m_Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
        for (int x = 0; x < m_Width; ++x)
            row[x] = band ? kBars[0] : kBars[(x * 8) / m_Width];
    }
}

void Controller::ReadPixels(uint32_t* destination) const
{
    const size_t rowBytes = static_cast<size_t>(m_Width) * sizeof(uint32_t);
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * static_cast<size_t>(m_Width),
                    m_Pixels.data() + static_cast<size_t>(m_Height - 1 - y) * static_cast<size_t>(m_Width), rowBytes);
}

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
        if (std::find(now.begin(), now.end(), controller) == now.end() || !controller->m_Running)
            continue;
        ++controller->m_Frame;
        controller->MakeFrame();
        if (controller->m_Callback != nullptr)
            controller->m_Callback(controller->m_UserData);
    }
}
} // namespace CameraCapture
