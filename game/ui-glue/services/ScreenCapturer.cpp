#include "game/ui-glue/services/ScreenCapturer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace Game
{
namespace
{
std::function<void(int&, int&)>& ScreenSizeSource()
{
    static std::function<void(int&, int&)> source;
    return source;
}

void ScreenSize(int& width, int& height)
{
    width = height = 0;
    if (ScreenSizeSource())
    {
        ScreenSizeSource()(width, height);
        return;
    }
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetWidth() > 0)
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
        return;
    }
    if (IsGfxDeviceCreated())
    {
        const RenderSurfaceHandle target = GetGfxDevice().GetActiveRenderColorSurface(0);
        if (target.IsValid())
        {
            width = target.object->width;
            height = target.object->height;
        }
    }
}
} // namespace

ScreenCapturer::ScreenCapturer(const std::string& dataFolder)
{
    directory = (std::filesystem::path(dataFolder) / kFolderName).string();
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        std::filesystem::create_directories(directory, error);
}

bool ScreenCapturer::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char c : name)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok)
            return false;
    }
    return true;
}

void ScreenCapturer::SetScreenSizeSource(std::function<void(int&, int&)> source)
{
    ScreenSizeSource() = std::move(source);
}

std::string ScreenCapturer::Capture(const std::string& name, int32_t id, DoneCallback callback)
{
    fileName = name;
    filePath = directory + "/" + name + kExtension;
    int width = 0, height = 0;
    ScreenSize(width, height);
    StartCapture(name, id, std::move(callback),
                 CaptureRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    return filePath;
}

int32_t ScreenCapturer::StartCapture(const std::string& name, int32_t id, DoneCallback callback, CaptureRect rect)
{
    fileName = name;
    const int32_t ticket = nextTicket++;
    // Each request keeps its own rectangle and path, so a later request in the frame cannot overwrite its file.
    requests[ticket] = Request{id, name, filePath, rect, std::move(callback)};
    if (schedule)
        schedule(ticket);
    return ticket;
}

void ScreenCapturer::FinishCapture(int32_t ticket)
{
    auto it = requests.find(ticket);
    if (it == requests.end())
        return;
    Request request = std::move(it->second);
    requests.erase(it);
    bool success = false;
    std::string bytes;
    if (static_cast<int>(request.rect.width) != 0 && !request.path.empty() &&
        ReadScreenAsJpg(request.rect, kQuality, bytes))
    {
        std::ofstream file(request.path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        success = static_cast<bool>(file);
    }
    if (request.callback)
        request.callback(request.id, success, request.path);
}

void ScreenCapturer::FinishPending()
{
    while (!requests.empty())
        FinishCapture(requests.begin()->first);
}

bool ReadScreenAsJpg(const CaptureRect& rect, int quality, std::string& bytes)
{
    // The texture is one pixel smaller each way; the read clamps to it, so the picture leaves
    // out the rectangle's rightmost column and top row.
    const int readWidth = static_cast<int>(std::trunc(rect.width));
    const int readHeight = static_cast<int>(std::trunc(rect.height));
    const int width = readWidth - 1;
    const int height = readHeight - 1;
    if (width <= 0 || height <= 0 || !IsGfxDeviceCreated())
        return false;
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    if (texture == nullptr)
        return false;
    bool ok = texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, 0);
    if (ok)
    {
        texture->ReadPixels(0, static_cast<int>(rect.x), static_cast<int>(rect.y), readWidth, readHeight, 0, 0, false,
                            false);
        DynamicByteArray encoded;
        ok = texture->EncodeToJPG(encoded, quality);
        if (ok)
            bytes.assign(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    }
    DestroyObjectNoChecks(texture);
    return ok && !bytes.empty();
}
} // namespace Game
