#pragma once
// Screenshots asked for by scripts. The request is only recorded; the rendering surfaces
// capture the finished frame at the next present, and a writer thread encodes it as a PNG
// in the Documents folder, so the frame never waits for the encoding. A super size n of 2
// or more renders the frame n x n times with sub-pixel shifted projections and interleaves
// the tiles into one image n times wider and higher.
#include <cstdint>
#include <string>

// What the capture needs from the engine's rendering side; the graphics and camera code
// install it. Every member may be null.
struct ScreenshotServices
{
    // The render manager's window rectangle: x, y, width, height.
    void (*getWindowRect)(float rect[4]) = nullptr;
    // Reads the rectangle of the bound frame into RGBA pixels, rows bottom-up; false when
    // the device refuses.
    bool (*readPixels)(int x, int y, int width, int height, uint8_t* rgba) = nullptr;
    // Super size: saves cameras and textures (lowering texture mip bias, raising anisotropy)
    // before the tiles and restores them after.
    void (*beginSuperSize)(int superSize) = nullptr;
    void (*endSuperSize)() = nullptr;
    // Renders the frame again for tile (column i, row m) of n x n: every camera's projection
    // shifted by the sub-pixel offset, all cameras, the GUI and the overlay canvases.
    void (*renderSuperSizeTile)(int column, int row, int superSize) = nullptr;
};
void SetScreenshotServices(const ScreenshotServices& services);
// A copy of what the setter holds.
ScreenshotServices GetScreenshotServices();

namespace ApplicationImpl
{
// Records the request: the path in the Documents folder and the super size clamped to
// 0..16; a later request replaces an earlier one. A name that would leave the Documents
// folder (empty, absolute, with a separator or "..") is refused with an error, and false.
bool CaptureScreenshot(const std::string& fileName, int superSize);
}

// Records a request for an output path of the shell's own choosing (the player's command
// line), not checked against the Documents folder.
void RequestScreenshotToPath(const std::string& path, int superSize);

bool IsScreenshotPending();
// The pending path and super size (empty and 0 when none).
std::string GetPendingScreenshotPath();
int GetPendingScreenshotSuperSize();

// Called at present time with the finished frame bound; nothing when nothing is pending.
void CaptureScreenshotNow();
// Waits until the writer has stored its job; engine clean-up and tests call it.
void WaitForScreenshotWriter();
// Screenshots stored since start (a failure to store does not count).
int GetStoredScreenshotCount();
