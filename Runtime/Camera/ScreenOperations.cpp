/*
 * Sets device viewports from float rectangles and loads the projections that make one unit equal
 * one pixel.
 */
#include "Runtime/Camera/ScreenOperations.h"

#include <cmath>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void SetViewportFromRectf(GfxDevice& device, const Rectf& rect)
{
    RectInt32 pixels;
    // Floor keeps negative positions rounding to the nearest pixel: -0.7 gives -1, where a plain
    // cast of -0.2 would give 0.
    pixels.x = static_cast<int32_t>(std::floor(rect.x + 0.5f));
    pixels.y = static_cast<int32_t>(std::floor(rect.y + 0.5f));
    // Rounded apart from the position, so the right edge can move: x 0.5 and width 100.5 give 1
    // and 101, ending at 102 instead of 101.
    pixels.width = static_cast<int32_t>(rect.width + 0.5f);
    pixels.height = static_cast<int32_t>(rect.height + 0.5f);
    const RectInt32 flipped = FlipRectForDevice(device, pixels);
    device.SetViewport(flipped.x, flipped.y, flipped.width, flipped.height);
}

void SetupScreenViewport(GfxDevice& device)
{
    const Rectf& window = GetRenderManager().GetWindowRect();
    const RectInt32 flipped = FlipRectForDevice(device, RectfToRectInt(window));
    device.SetViewport(flipped.x, flipped.y, flipped.width, flipped.height);
    LoadPixelMatrix(window, device, true, false);
}

Matrix4x4f RectToOrthoMatrix(const Rectf& rect)
{
    Matrix4x4f ortho;
    ortho.SetOrthoLike(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return ortho;
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool resetView, bool flip)
{
    Matrix4x4f ortho = RectToOrthoMatrix(rect);
    if (device.UsesHalfTexelOffset())
    {
        // The vertical shift changes sign between a render texture and the screen, and flip
        // reverses it once more.
        const float offsetY = IsRenderTextureBound(device) ? 0.5f : -0.5f;
        ApplyHalfTexelOffset(ortho, 0.5f, flip ? -offsetY : offsetY);
    }
    device.SetProjectionMatrix(ortho);
    if (resetView)
        device.SetViewMatrix(Matrix4x4f());
}
