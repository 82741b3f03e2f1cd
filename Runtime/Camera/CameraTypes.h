#pragma once
// Rectangles of the camera and screen code: float rectangles (x, y, width, height) and
// pixel rectangles of four int32.
#include <cstdint>

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Rectf() = default;
    Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }

    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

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
