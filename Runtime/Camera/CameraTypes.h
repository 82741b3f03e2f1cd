#pragma once
// Rectangles of the camera and screen code: float rectangles (x, y, width, height) and
// pixel rectangles of four int32.
#include <cstdint>

#include "Runtime/Maths/Rect.h"

class GfxDevice;

struct RectInt32
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const RectInt32& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// x0 = floor(x + 0.5), y0 likewise; the far edges are rounded on their own.
RectInt32 RectfToRectInt(const Rectf& rect);

// The rectangle in the orientation of the back buffer the device draws into. A render texture's
// rectangles stay as they are; a device with OpenGL conventions flips only while its projection
// is inverted, the others always flip, against the height of the current target:
// y' = max(0, H - (y + height)), height' = (H - y) - y'.
RectInt32 FlipRectForDevice(GfxDevice& device, const RectInt32& rect);
