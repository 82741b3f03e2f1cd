#pragma once
// Rectangles of the camera and screen code: float rectangles (x, y, width, height) and
// pixel rectangles of four int32.
#include <cstdint>

#include "Runtime/Maths/Rect.h"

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

// The rectangle in the device's render-target orientation (flipped when the device inverts
// the projection).
RectInt32 FlipRectForDevice(const RectInt32& rect, int targetHeight);
