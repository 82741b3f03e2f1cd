/*
 * Records one pending screenshot request, captures it when the frame is presented and hands the
 * pixels to a writer thread. SetPending stores path and super size, CaptureScreenshotNow consumes
 * them, and WriteScreenshot converts and stores the image. The pending globals carry the request
 * between the calls, while g_Job keeps the captured pixels alive for the writer. There is room for
 * one job, so a new capture first waits for the previous one to finish.
 */
#include "Runtime/Player/Screenshot.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <atomic>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"

namespace
{
ScreenshotServices g_Services;
// Allocated with new[]; null means no request is pending, and the super size then stays at 0.
char* g_PendingPath = nullptr;
int g_PendingSuperSize = 0;
// Atomic because the writer thread counts up while other threads may read it.
std::atomic<int> g_Stored{0};

// A captured frame: RGBA rows bottom-up, owned by the job.
struct ScreenshotJob
{
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The function-local static is built on first use, and the same thread object then serves each
// screenshot in turn.
Thread& Writer()
{
    static Thread thread;
    return thread;
}
// Owns the job while the writer works on it through a raw pointer, so it may be reset or replaced
// only after the writer has exited.
std::unique_ptr<ScreenshotJob> g_Job;

// Runs on the writer thread, or directly on the capturing thread when that thread cannot be
// started.
void* WriteScreenshot(void* userData)
{
    ScreenshotJob* job = static_cast<ScreenshotJob*>(userData);
    // Stored as three channels.
    std::vector<uint8_t> rgb(static_cast<size_t>(job->width) * job->height * 3);
    ImageReference source(job->width, job->height, job->width * 4, kTexFormatRGBA32, job->pixels.data());
    ImageReference converted(job->width, job->height, job->width * 3, kTexFormatRGB24, rgb.data());
    std::string error;
    // A failed conversion skips the file write, and either failure leaves the count unchanged.
    if (!converted.BlitImage(source) || !WritePNGFile(converted, job->path, error))
        ErrorString("Failed to store screen shot");
    else
        ++g_Stored;
    // The job object stays until the next wait, so its large pixel buffer is given up now; clear
    // alone would keep the capacity.
    job->pixels.clear();
    job->pixels.shrink_to_fit();
    return nullptr;
}

void SetPending(const std::string& path, int superSize)
{
    delete[] g_PendingPath;
    g_PendingPath = new char[path.size() + 1];
    memcpy(g_PendingPath, path.c_str(), path.size() + 1);
    // For example, -3 becomes 0 and 40 becomes 16.
    g_PendingSuperSize = superSize < 0 ? 0 : superSize > 16 ? 16 : superSize;
}

void ClearPending()
{
    delete[] g_PendingPath;
    g_PendingPath = nullptr;
    g_PendingSuperSize = 0;
}

bool NameStaysInFolder(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    // Two dots are refused anywhere in the name, so "shot..png" is turned down as well.
    return name != "." && name.find("..") == std::string::npos;
}
}

void SetScreenshotServices(const ScreenshotServices& services)
{
    g_Services = services;
}

ScreenshotServices GetScreenshotServices()
{
    return g_Services;
}

bool ApplicationImpl::CaptureScreenshot(const std::string& fileName, int superSize)
{
    // Scripts name a file in Documents; anything that could leave the folder is refused.
    if (!NameStaysInFolder(fileName))
    {
        ErrorStringMsg("Screenshot file name \"%s\" is refused: give a plain file name inside Documents",
                       fileName.c_str());
        return false;
    }
    SetPending(AppendPathName(GetDocumentsFolderPath(), fileName), superSize);
    return true;
}

void RequestScreenshotToPath(const std::string& path, int superSize)
{
    SetPending(path, superSize);
}

bool IsScreenshotPending()
{
    return g_PendingPath != nullptr;
}

std::string GetPendingScreenshotPath()
{
    return g_PendingPath ? std::string(g_PendingPath) : std::string();
}

int GetPendingScreenshotSuperSize()
{
    return g_PendingSuperSize;
}

void CaptureScreenshotNow()
{
    if (g_PendingPath == nullptr)
        return;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Without this service the rectangle stays all zero, and the size test below turns the request
    // into a failed capture.
    if (g_Services.getWindowRect)
        g_Services.getWindowRect(rect);
    const int x = static_cast<int>(rect[0]), y = static_cast<int>(rect[1]);
    const int width = static_cast<int>(rect[2]), height = static_cast<int>(rect[3]);
    const int n = g_PendingSuperSize;

    std::unique_ptr<ScreenshotJob> job;
    if (width > 0 && height > 0 && g_Services.readPixels)
    {
        job = std::make_unique<ScreenshotJob>();
        // Super sizes 0 and 1 both mean one plain read of the frame.
        if (n < 2)
        {
            job->width = width;
            job->height = height;
            job->pixels.resize(static_cast<size_t>(width) * height * 4);
            if (!g_Services.readPixels(x, y, width, height, job->pixels.data()))
                job.reset();
        }
        else if (static_cast<int64_t>(width) * n > 16384 || static_cast<int64_t>(height) * n > 16384)
        {
            // A script's super size must not make a result of gigabytes: above 16384 pixels a
            // side the capture is refused before anything is allocated.
            job.reset();
        }
        else
        {
            // These int products cannot overflow, since the branch above limits each side to
            // 16384. A 1024 x 768 window with n = 2 gives 2048 x 1536.
            job->width = width * n;
            job->height = height * n;
            job->pixels.resize(static_cast<size_t>(job->width) * job->height * 4);
            std::vector<uint8_t> tile(static_cast<size_t>(width) * height * 4);
            if (g_Services.beginSuperSize)
                g_Services.beginSuperSize(n);
            bool tilesRead = true;
            for (int m = 0; m < n && tilesRead; ++m)
            {
                for (int i = 0; i < n && tilesRead; ++i)
                {
                    if (g_Services.renderSuperSizeTile)
                        g_Services.renderSuperSizeTile(i, m, n);
                    // A failed tile would store garbage as a good screenshot: the image is dropped.
                    tilesRead = g_Services.readPixels(x, y, width, height, tile.data());
                    if (!tilesRead)
                        break;
                    for (int ty = 0; ty < height; ++ty)
                    {
                        const uint8_t* from = tile.data() + static_cast<size_t>(ty) * width * 4;
                        // Spreads the tile over the image: pixel (tx, ty) of tile (i, m) lands at
                        // (tx * n + i, ty * n + m). With n = 2, pixel (3, 5) of tile (1, 0) goes
                        // to (7, 10).
                        uint8_t* row = job->pixels.data() + (static_cast<size_t>(ty) * n + m) * job->width * 4;
                        for (int tx = 0; tx < width; ++tx)
                            memcpy(row + (static_cast<size_t>(tx) * n + i) * 4, from + static_cast<size_t>(tx) * 4, 4);
                    }
                }
            }
            // Runs after a failed tile too, so the state saved by beginSuperSize is always
            // restored.
            if (g_Services.endSuperSize)
                g_Services.endSuperSize();
            if (!tilesRead)
                job.reset();
        }
    }

    if (job)
    {
        job->path = g_PendingPath;
        // Must come before g_Job is replaced, because the writer may still be reading the old job.
        // A capture made during encoding waits here.
        WaitForScreenshotWriter();
        g_Job = std::move(job);
        Writer().SetName("MovraScreenshotWriter");
        if (!Writer().Run(&WriteScreenshot, g_Job.get()))
            WriteScreenshot(g_Job.get());
    }
    else
    {
        ErrorString("Failed to capture screen shot");
    }
    // Cleared after a failure as well, so a failed request is not tried again at each present.
    ClearPending();
}

void WaitForScreenshotWriter()
{
    Writer().WaitForExit();
    g_Job.reset();
}

int GetStoredScreenshotCount()
{
    return g_Stored.load();
}
