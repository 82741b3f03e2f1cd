/*
 * Computes the toolkit's plain value maths, with results that depend on the arguments alone,
 * except that the one-argument AdjustForDpi reads the current screen and platform. The spring and
 * damping functions share StepMilliseconds, which turns a frame time into whole milliseconds so
 * that motion does not depend on how time is cut into frames. The rectangle functions convert
 * between pixels counted from the top and texture coordinates counted from the bottom. The quad
 * distance rests on the segment distance, and its world-space form projects the corners first.
 */
#include "game/ui-toolkit/UIMath.h"

#include <cmath>
#include <cstdio>

#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Nearest integer with halves to even (the default rounding mode).
float RoundEven(float value) { return std::nearbyint(value); }
// NaN fails both comparisons and comes back unchanged.
float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
float Length2(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vector2 Minus(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }

// The width is a minimum: short values get leading zeros (10 with two digits gives 0A), but long
// ones are not cut, so callers mask the value first.
std::string HexText(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The per-millisecond factor of the damping: 1 - strength/1000, and the sum of its powers
// over the step's milliseconds. Strength 0 or 1000 and above have no logarithm form.
float DampScale(float strength, float deltaTime, float& total)
{
    const int32_t ms = UIMath::StepMilliseconds(deltaTime);
    const float d = 1.0f - 0.001f * strength;
    if (d <= 0.0f)
    {
        // Everything stops within the first millisecond.
        total = ms == 0 ? 1.0f : 0.0f;
        // A step of 0 ms keeps total at 1, so the velocity survives it; the displacement is zero
        // either way.
        return 0.0f;
    }
    // With strength 500 and a 2 ms step, d is 0.5 and total is 0.25, the share of velocity left.
    // The scale is then (0.25 - 1) / ln 0.5 * 0.06, about 0.065.
    total = std::pow(d, static_cast<float>(ms));
    // ln 1 is 0, so the formula below would be 0 / 0. Its limit for no damping is the number of
    // milliseconds.
    if (d == 1.0f)
        return static_cast<float>(ms) * 0.06f;
    return ((total - 1.0f) / std::log(d)) * 0.06f;
}
} // namespace

// The factor is not clamped: Lerp(10, 20, 1.5) gives 25.
float UIMath::Lerp(float from, float to, float factor) { return from * (1.0f - factor) + to * factor; }

// Needs a count of at least 1 to give a usable index; with count 0, value 0 yields -1.
int32_t UIMath::ClampIndex(int32_t value, int32_t count)
{
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

int32_t UIMath::WrapIndex(int32_t value, int32_t count)
{
    // Also keeps the remainder below from dividing by zero.
    if (count <= 0)
        return 0;
    // The same result as adding or subtracting count repeatedly, in constant time.
    int32_t wrapped = value % count;
    // The remainder takes the sign of value: -7 % 5 is -2, and adding 5 gives index 3.
    return wrapped < 0 ? wrapped + count : wrapped;
}

float UIMath::WrapAngle(float degrees)
{
    // Infinity minus 360 is still infinity, so the loops below would never end. Both limits are
    // kept as they are: 180 stays 180 and -180 stays -180.
    if (!std::isfinite(degrees))
        return degrees;
    while (degrees > 180.0f)
        degrees -= 360.0f;
    while (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}

float UIMath::WrapUnit(float value)
{
    // The floor as a 32-bit integer; beyond its range (and for NaN) the integer conversion
    // yields its lowest value, as the processor's conversion does, instead of undefined behaviour.
    const float whole = std::floor(value);
    const int32_t floor32 =
        whole >= -2147483648.0f && whole < 2147483648.0f ? static_cast<int32_t>(whole) : INT32_MIN;
    // 2.25 gives 0.25. For -0.25 the floor is -1, so the result is 0.75, not a negative fraction.
    return value - static_cast<float>(floor32);
}

float UIMath::RotateTowards(float from, float to, float maxStep)
{
    // Wrapping the difference picks the shorter way round. From 350 to 10 it is -340, wrapped to
    // 20; with maxStep 5 the result is 355. The sum is not wrapped, so maxStep 30 gives 370.
    float difference = WrapAngle(to - from);
    if (std::fabs(difference) > maxStep)
        difference = maxStep * (difference >= 0.0f ? 1.0f : -1.0f);
    return from + difference;
}

int32_t UIMath::HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    // Any other character counts as 15, so a caller cannot tell it from F.
    return 15;
}

// Values above 15 become F. The value must not be negative, since the last line just adds it to
// the character 0.
char16_t UIMath::HexDigitChar(int32_t value)
{
    if (value > 15)
        return u'F';
    if (value >= 10)
        return static_cast<char16_t>(u'A' + (value - 10));
    return static_cast<char16_t>(u'0' + value);
}

// Only the low byte is written: 0x1234 gives 34, and -1 gives FF.
std::string UIMath::ToHex8(int32_t value) { return HexText(static_cast<uint32_t>(value) & 0xffu, 2); }
// Of a PackColor result, the low 24 bits are green, blue and alpha, as red sits in the top byte.
std::string UIMath::ToHex24(int32_t value) { return HexText(static_cast<uint32_t>(value) & 0xffffffu, 6); }
std::string UIMath::ToHex32(int32_t value) { return HexText(static_cast<uint32_t>(value), 8); }

int32_t UIMath::PackColor(MovraEngine::Color colour)
{
    // Channels are clamped into a byte each, so no channel spills into its neighbour.
    auto channel = [](float value) -> uint32_t
    {
        const float scaled = RoundEven(value * 255.0f);
        // Written as a negated comparison so that NaN gives 0 too, instead of reaching the integer
        // cast.
        if (!(scaled > 0.0f))
            return 0;
        return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    };
    // Red is the top byte and alpha the lowest. (1, 0.5, 0, 1) gives 0xFF8000FF: 0.5 scales to
    // 127.5, which rounds to the even 128. A red byte of 128 or more makes the signed result
    // negative.
    const uint32_t packed =
        (channel(colour.r) << 24) | (channel(colour.g) << 16) | (channel(colour.b) << 8) | channel(colour.a);
    return static_cast<int32_t>(packed);
}

// The cast to unsigned keeps the bits, so a packed colour with a negative sign unpacks to the same
// channels.
MovraEngine::Color UIMath::UnpackColor(int32_t packed) { return UnpackColorUnsigned(static_cast<uint32_t>(packed)); }

MovraEngine::Color UIMath::UnpackColorUnsigned(uint32_t packed)
{
    const float inverse = 1.0f / 255.0f;
    return MovraEngine::Color(
        static_cast<float>((packed >> 24) & 0xffu) * inverse, static_cast<float>((packed >> 16) & 0xffu) * inverse,
        static_cast<float>((packed >> 8) & 0xffu) * inverse, static_cast<float>(packed & 0xffu) * inverse);
}

std::string UIMath::ToBinaryText(int32_t value, int32_t bitCount)
{
    std::string text;
    for (int32_t bit = bitCount - 1; bit >= 0; --bit)
    {
        // The separator goes before the digit, even when that digit is the first: value 5 with 8
        // bits gives the separator and then 00000101.
        if (bit == 23 || bit == 15 || bit == 7)
            text += kBinaryGroupSeparator;
        // The test of bit comes first because shifting a 32-bit value by 32 or more is undefined;
        // such places print 0.
        text += bit < 32 && ((static_cast<uint32_t>(value) >> bit) & 1u) ? '1' : '0';
    }
    return text;
}

Rect UIMath::PixelsToUV(Rect rect, int32_t width, int32_t height)
{
    // Without a size there is nothing to divide by, so the rectangle comes back still in pixels.
    if (width == 0 || height == 0)
        return rect;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The vertical axis flips, so the pixel yMax makes the new yMin. In a 100 by 100 texture, y
    // from 20 to 60 becomes 0.4 to 0.8.
    return Rect::FromMinMax(rect.get_xMin() / w, 1.0f - rect.get_yMax() / h, rect.get_xMax() / w,
                            1.0f - rect.get_yMin() / h);
}

Rect UIMath::UVToPixels(Rect rect, int32_t width, int32_t height, bool round)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float xMin = rect.get_xMin() * w;
    float xMax = rect.get_xMax() * w;
    // Undoes the flip of PixelsToUV: 0.4 to 0.8 at height 100 becomes 20 to 60 again.
    float yMin = (1.0f - rect.get_yMax()) * h;
    float yMax = (1.0f - rect.get_yMin()) * h;
    if (round)
    {
        // Edges are rounded rather than the size, so the width can change: 0.4 to 2.6 becomes 0 to
        // 3.
        xMin = RoundEven(xMin);
        xMax = RoundEven(xMax);
        yMin = RoundEven(yMin);
        yMax = RoundEven(yMax);
    }
    return Rect::FromMinMax(xMin, yMin, xMax, yMax);
}

Rect UIMath::RoundRect(Rect rect)
{
    rect.set_xMin(RoundEven(rect.get_xMin()));
    rect.set_yMin(RoundEven(rect.get_yMin()));
    rect.set_xMax(RoundEven(rect.get_xMax()));
    rect.set_yMax(RoundEven(rect.get_yMax()));
    return rect;
}

// Moves the edges onto whole pixels: at width 10, an edge at 0.26 is pixel 2.6, rounds to 3 and
// returns as 0.3.
Rect UIMath::SnapUVRect(Rect rect, int32_t width, int32_t height)
{
    return PixelsToUV(RoundRect(UVToPixels(rect, width, height, true)), width, height);
}

// Returns the offset to add to the rectangle, zero on an axis where it already fits.
Vector2 UIMath::KeepRectInside(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea)
{
    const float rectWidth = maxRect.x - minRect.x;
    const float rectHeight = maxRect.y - minRect.y;
    const float areaWidth = maxArea.x - minArea.x;
    const float areaHeight = maxArea.y - minArea.y;
    // A rectangle larger than the area gets the area widened by the excess on both sides, so it
    // may sit anywhere that still covers the area. Width 30 in 0 to 10 allows -20 to 30; a
    // rectangle at 5 to 35 is moved by -5.
    if (rectWidth > areaWidth)
    {
        const float difference = rectWidth - areaWidth;
        minArea.x -= difference;
        maxArea.x += difference;
    }
    if (rectHeight > areaHeight)
    {
        const float difference = rectHeight - areaHeight;
        minArea.y -= difference;
        maxArea.y += difference;
    }
    Vector2 offset;
    if (minRect.x < minArea.x)
        offset.x += minArea.x - minRect.x;
    if (maxRect.x > maxArea.x)
        offset.x -= maxRect.x - maxArea.x;
    if (minRect.y < minArea.y)
        offset.y += minArea.y - minRect.y;
    if (maxRect.y > maxArea.y)
        offset.y -= maxRect.y - maxArea.y;
    return offset;
}

// Unlike KeepRectInside, this puts a rectangle that fits against an edge even when it is already
// inside: 2 to 4 in an area of 0 to 10, with alignX 0, moves by -2 to the nearer edge.
Vector2 UIMath::KeepRectInsideAligned(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea,
                                      int32_t alignX, int32_t alignY)
{
    auto nearest = [](float toMin, float toMax) { return std::fabs(toMin) > std::fabs(toMax) ? toMax : toMin; };
    Vector2 offset;
    const float toMinX = minArea.x - minRect.x;
    const float toMaxX = maxArea.x - maxRect.x;
    // An oversized rectangle moves only to close a gap at one side: 2 to 22 over 0 to 10 moves by
    // -2. If it covers both edges it stays.
    if (maxRect.x - minRect.x > maxArea.x - minArea.x)
        offset.x = minRect.x > minArea.x ? toMinX : (maxRect.x < maxArea.x ? toMaxX : 0.0f);
    else
        offset.x = alignX < 0 ? toMinX : (alignX == 0 ? nearest(toMinX, toMaxX) : toMaxX);
    // The vertical signs are reversed: a negative alignY goes to the maximum edge, a positive one
    // to the minimum.
    const float toMinY = minArea.y - minRect.y;
    const float toMaxY = maxArea.y - maxRect.y;
    if (maxRect.y - minRect.y > maxArea.y - minArea.y)
        offset.y = minRect.y > minArea.y ? toMinY : (maxRect.y < maxArea.y ? toMaxY : 0.0f);
    else
        offset.y = alignY < 0 ? toMaxY : (alignY == 0 ? nearest(toMinY, toMaxY) : toMinY);
    return offset;
}

int32_t UIMath::StepMilliseconds(float deltaTime)
{
    // Negated so that NaN counts as no time, like zero and negative steps.
    if (!(deltaTime > 0.0f))
        return 0;
    // The cap also limits the spring loops to 1000 passes after a long stall.
    const float capped = deltaTime > 1.0f ? 1.0f : deltaTime;
    return static_cast<int32_t>(RoundEven(capped * 1000.0f));
}

float UIMath::SpringFactor(float strength, float deltaTime)
{
    const int32_t ms = StepMilliseconds(deltaTime);
    const float t = Clamp01(0.001f * strength);
    float value = 0.0f;
    // Each millisecond closes the same share of the remaining gap, so two 10 ms steps equal one of
    // 20 ms. Strength 500 over 2 ms gives 0.5 and then 0.75.
    for (int32_t i = 0; i < ms; ++i)
        value = value + (1.0f - value) * t;
    return value;
}

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime)
{
    const int32_t ms = StepMilliseconds(deltaTime);
    const float t = Clamp01(0.001f * strength);
    for (int32_t i = 0; i < ms; ++i)
        from = from + (to - from) * t;
    return from;
}

Vector2 UIMath::SpringLerp(Vector2 from, Vector2 to, float strength, float deltaTime)
{
    const float t = Clamp01(SpringFactor(strength, deltaTime));
    // One factor for all components keeps the movement on the straight line to the target.
    return Vector2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
}

Vector3 UIMath::SpringLerp(Vector3 from, Vector3 to, float strength, float deltaTime)
{
    const float t = Clamp01(SpringFactor(strength, deltaTime));
    return Vector3(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
}

MovraEngine::Quaternion UIMath::SpringLerp(MovraEngine::Quaternion from, MovraEngine::Quaternion to, float strength,
                                           float deltaTime)
{
    return MovraEngine::Quaternion::Slerp(from, to, SpringFactor(strength, deltaTime));
}

Vector2 UIMath::SpringDamp(Vector2& velocity, float strength, float deltaTime)
{
    float total = 1.0f;
    const float scale = DampScale(strength, deltaTime, total);
    // Must use the velocity from before the decay on the next line. With strength 500 over 2 ms, a
    // velocity of 100 moves about 6.5 and drops to 25.
    const Vector2 displacement(velocity.x * scale, velocity.y * scale);
    velocity = Vector2(velocity.x * total, velocity.y * total);
    return displacement;
}

Vector3 UIMath::SpringDamp(Vector3& velocity, float strength, float deltaTime)
{
    float total = 1.0f;
    const float scale = DampScale(strength, deltaTime, total);
    const Vector3 displacement(velocity.x * scale, velocity.y * scale, velocity.z * scale);
    velocity = Vector3(velocity.x * total, velocity.y * total, velocity.z * total);
    return displacement;
}

float UIMath::DistanceToSegment(Vector2 point, Vector2 a, Vector2 b)
{
    const Vector2 ab = Minus(b, a);
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // Equal end points would make the projection divide by zero.
    if (lengthSquared == 0.0f)
        return Length2(Minus(point, a));
    const Vector2 ap = Minus(point, a);
    // t is the place of the nearest point along the line, 0 at a and 1 at b. For (0, 0) to (10, 0)
    // and the point (13, 4), t is 1.3, so the distance is taken to b: 5.
    const float t = (ap.x * ab.x + ap.y * ab.y) / lengthSquared;
    if (t < 0.0f)
        return Length2(Minus(point, a));
    if (t > 1.0f)
        return Length2(Minus(point, b));
    return Length2(Minus(point, Vector2(a.x + t * ab.x, a.y + t * ab.y)));
}

float UIMath::DistanceToQuad(const Vector2* corners, Vector2 point)
{
    if (corners == nullptr)
        return 0.0f;
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        // Edges (1, 0), (2, 1), (3, 2), (0, 3): P the later corner, Q the earlier one.
        const Vector2 p = corners[(j + 1) % 4];
        const Vector2 q = corners[j];
        // Counts the edges crossed by a ray towards larger x; an odd count means inside. The first
        // test also ensures that p.y and q.y differ, so the division is never by zero.
        if ((p.y > point.y) != (q.y > point.y) && point.x < p.x + (point.y - p.y) * (q.x - p.x) / (q.y - p.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    float best = DistanceToSegment(point, corners[0], corners[1]);
    for (int i = 1; i < 4; ++i)
    {
        const float distance = DistanceToSegment(point, corners[i], corners[(i + 1) % 4]);
        if (distance < best)
            best = distance;
    }
    return best;
}

float UIMath::DistanceToQuad(const Vector3* worldCorners, Vector2 point, MovraEngine::Camera* camera)
{
    // A missing argument gives 0, the same answer as a point inside the quad.
    if (worldCorners == nullptr || camera == nullptr)
        return 0.0f;
    Vector2 screen[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 projected = camera->WorldToScreenPoint(worldCorners[i]);
        // The projected depth is dropped; the point must be in the same screen coordinates.
        screen[i] = Vector2(projected.x, projected.y);
    }
    return DistanceToQuad(screen, point);
}

Vector2 UIMath::PivotOffset(int32_t pivot)
{
    // An unknown code gives (0, 0), which is also the offset of BottomLeft.
    if (pivot < 0 || pivot > 8)
        return Vector2(0.0f, 0.0f);
    const int32_t column = pivot % 3;
    const int32_t row = pivot / 3;
    // Code 5 is column 2, row 1, giving (1, 0.5). Rows count down from the top while the offset
    // counts up, hence the subtraction.
    return Vector2(0.5f * static_cast<float>(column), 1.0f - 0.5f * static_cast<float>(row));
}

int32_t UIMath::PivotFromOffset(Vector2 offset)
{
    // Exact comparison works for PivotOffset's results, as 0, 0.5 and 1 are exact floats. Anything
    // else counts as the middle: (0.25, 1) gives Top.
    auto pick = [&](Pivot bottom, Pivot top, Pivot middle)
    { return static_cast<int32_t>(offset.y == 0.0f ? bottom : (offset.y == 1.0f ? top : middle)); };
    if (offset.x == 0.0f)
        return pick(Pivot::BottomLeft, Pivot::TopLeft, Pivot::Left);
    if (offset.x == 1.0f)
        return pick(Pivot::BottomRight, Pivot::TopRight, Pivot::Right);
    return pick(Pivot::Bottom, Pivot::Top, Pivot::Center);
}

int32_t UIMath::AdjustForDpi(int32_t height)
{
    return AdjustForDpi(height, MovraEngine::Screen::get_dpi(), MovraEngine::Application::get_platform());
}

int32_t UIMath::AdjustForDpi(int32_t height, float dpi, int32_t platform)
{
    // A density of 0 is replaced by a default that depends on the platform code, which also avoids
    // dividing by zero.
    if (dpi == 0.0f)
        dpi = platform == 8 || platform == 11 ? 160.0f : 96.0f;
    // 96 leaves the height as it is; 192 turns 1080 into 540.
    const float scaled = RoundEven(96.0f / dpi * static_cast<float>(height));
    // A density that is not a positive number leaves the height alone.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 1.0e9f)
        return height;
    int32_t h = static_cast<int32_t>(scaled);
    // Odd heights go up to the next even number: 541 becomes 542.
    if (h % 2 != 0)
        h += 1;
    return h;
}
} // namespace XUI
