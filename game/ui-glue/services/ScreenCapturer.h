#pragma once
// ScreenCapturer: pictures of the rendered screen as JPG files in the capture folder under
// the game's data folder. A request names the file and a screen rectangle; at the end of its
// frame the rectangle, less its rightmost column and top row, is read back, encoded at
// quality 75 and written, and the request's callback runs once with (id, success, path).
// Each request keeps its own rectangle, name and path, so several requests in one frame
// write several files.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Game
{
struct CaptureRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class ScreenCapturer
{
public:
    using DoneCallback = std::function<void(int32_t id, bool success, const std::string& path)>;
    static constexpr const char* kFolderName = "captures";
    static constexpr const char* kExtension = ".jpg";
    static constexpr int kQuality = 75;
    static constexpr size_t kMaxNameLength = 64;

    // The capture folder is made (with missing parents) when it does not exist.
    explicit ScreenCapturer(const std::string& dataFolder);

    const std::string& GetDirectory() const { return directory; }
    // Names scripts may use: 1 to 64 of A-Z, a-z, 0-9, '_' and '-'.
    static bool IsValidName(const std::string& name);

    // The whole screen into "<folder>/<name>.jpg"; answers that path.
    std::string Capture(const std::string& name, int32_t id, DoneCallback callback);
    // The rectangle into the path the last Capture set (none: the callback reports failure).
    // Answers the ticket that FinishCapture takes at the end of the frame.
    int32_t StartCapture(const std::string& name, int32_t id, DoneCallback callback, CaptureRect rect);
    // The end-of-frame step of one request: read, encode, write, call back.
    void FinishCapture(int32_t ticket);
    // Every waiting request, oldest first (what the end of a frame does without a scheduler).
    void FinishPending();
    bool IsPending() const { return !requests.empty(); }

    // The screen's size in pixels (default: the screen manager's, else the active target's;
    // a test seam).
    static void SetScreenSizeSource(std::function<void(int& width, int& height)> source);
    // Called with each ticket StartCapture hands out; the engine's face starts the
    // end-of-frame routine there. Without it the requests wait for FinishCapture.
    void SetScheduler(std::function<void(int32_t ticket)> scheduler) { schedule = std::move(scheduler); }

private:
    struct Request
    {
        int32_t id;
        std::string name;
        std::string path;
        CaptureRect rect;
        DoneCallback callback;
    };
    std::string directory;
    std::string fileName;
    std::string filePath;
    std::map<int32_t, Request> requests;
    int32_t nextTicket = 1;
    std::function<void(int32_t)> schedule;
};

// Reads the rectangle of the active render target and encodes it as JPG; false (and nothing)
// when it cannot.
bool ReadScreenAsJpg(const CaptureRect& rect, int quality, std::string& bytes);
} // namespace Game
