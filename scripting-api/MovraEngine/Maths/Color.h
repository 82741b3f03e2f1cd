/*
 * Defines the colour and rectangle value types that scripts and engine code share, with nearly all
 * of their arithmetic inline. Color leans on Vector4 for equality and hashing and on Mathf for
 * clamping and colour-space conversion, while Color32 holds the same channels as bytes and
 * converts both ways. Rect stores a min corner and a size, so its edge setters rewrite the size to
 * move an edge. The structs are plain values without shared state, and the static_asserts pin
 * their memory layout.
 */
#pragma once
// Float and byte colours of the managed interface. A Color is laid out as a Vector4
// (r = x, g = y, b = z, a = w) and converts without computation; channels are never
// clamped. The colour-space conversions go through Mathf's internal calls.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/MathsCommon.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
// Color32::ToColor returns a Color by value, so the name must be known here; its body has to wait
// until Color is complete.
struct Color;

struct Color32
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    constexpr Color32() : r(0), g(0), b(0), a(0) {}
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // The constructor scripts call on the value in place.
    void Construct(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) { *this = Color32(inR, inG, inB, inA); }

    static Color ToColor(Color32 c);
    tressel::String* ToString() const;
};

struct Color
{
    float r;
    float g;
    float b;
    float a;

    // Alpha is 0 here, so a default Color equals get_clear, not get_black. The three-channel
    // constructor below gives alpha 1 instead.
    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}
    // The constructors scripts call on the value in place.
    void Construct(float inR, float inG, float inB, float inA) { *this = Color(inR, inG, inB, inA); }
    void Construct(float inR, float inG, float inB) { *this = Color(inR, inG, inB); }

    static constexpr Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static constexpr Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static constexpr Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static constexpr Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    // (1, 235/255, 4/255, 1) in single precision.
    static constexpr Color get_yellow() { return Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f); }
    static constexpr Color get_cyan() { return Color(0.0f, 1.0f, 1.0f, 1.0f); }
    static constexpr Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static constexpr Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static constexpr Color get_grey() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static constexpr Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    // Weighted sum of the channels as stored, without a colour-space conversion. The weights add
    // up to 1, so white gives about 1 and pure green 0.587; alpha plays no part.
    float get_grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Alpha is passed through unconverted, here and in get_gamma.
    Color get_linear() const
    {
        // Separate locals fix the order of the three calls; as constructor arguments their order
        // would be unspecified.
        float lr = Mathf::GammaToLinearSpace(r);
        float lg = Mathf::GammaToLinearSpace(g);
        float lb = Mathf::GammaToLinearSpace(b);
        return Color(lr, lg, lb, a);
    }
    Color get_gamma() const
    {
        float gr = Mathf::LinearToGammaSpace(r);
        float gg = Mathf::LinearToGammaSpace(g);
        float gb = Mathf::LinearToGammaSpace(b);
        return Color(gr, gg, gb, a);
    }

    // Clamps t once and uses it for all four channels, alpha included. Red to blue at t = 0.25
    // gives (0.75, 0, 0.25, 1); t = 3 gives c2's side without overshoot.
    static Color Lerp(Color c1, Color c2, float t)
    {
        float s = Mathf::Clamp01(t);
        return Color(c1.r + (c2.r - c1.r) * s, c1.g + (c2.g - c1.g) * s, c1.b + (c2.b - c1.b) * s,
                     c1.a + (c2.a - c1.a) * s);
    }
    static Color Multiply(Color c1, Color c2) { return Color(c1.r * c2.r, c1.g * c2.g, c1.b * c2.b, c1.a * c2.a); }
    // Scales alpha as well: white times 0.5 is (0.5, 0.5, 0.5, 0.5), not an opaque grey.
    static Color Multiply(Color c, float s) { return Color(c.r * s, c.g * s, c.b * s, c.a * s); }
    // Follows whatever Vector4 counts as equal, so the operators below and the vector comparison
    // agree.
    static bool Equal(Color c1, Color c2) { return Vector4::Equal(ToVector4(c1), ToVector4(c2)); }
    static bool NotEqual(Color c1, Color c2) { return Vector4::NotEqual(ToVector4(c1), ToVector4(c2)); }
    static Vector4 ToVector4(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    static Color FromVector4(Vector4 v) { return Color(v.x, v.y, v.z, v.w); }
    // Per channel: 0 below 0, else min(v, 1) * 255 truncated (0.999 gives 254, NaN 0).
    static Color32 ToColor32(Color c)
    {
        return Color32(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
    }

    int32_t GetHashCode() const { return ToVector4(*this).GetHashCode(); }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;

private:
    static uint8_t ChannelToByte(float v)
    {
        // Written as a negated test so that NaN, which fails every ordered comparison, returns 0
        // here and never reaches the integer cast.
        if (!(v >= 0.0f))
            return 0;
        // The upper limit keeps the product at or below 255, so the narrowing cast cannot wrap.
        float m = v < 1.0f ? v : 1.0f;
        // The fraction is dropped, not rounded: 0.5 gives 127.5 and then 127.
        return static_cast<uint8_t>(static_cast<int32_t>(m * 255.0f));
    }
};

// Dividing by 255 maps 0 to 0 and 255 to exactly 1; 128 becomes about 0.502.
inline Color Color32::ToColor(Color32 c)
{
    return Color(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                 static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f);
}

// Total size and last offset together rule out padding or a reordered alpha.
static_assert(sizeof(Color) == 16 && offsetof(Color, a) == 12, "Color has the layout of a Vector4");
static_assert(sizeof(Color32) == 4 && offsetof(Color32, a) == 3, "Color32 is r, g, b, a from the low byte up");

inline Color operator*(Color c1, Color c2) { return Color::Multiply(c1, c2); }
inline Color operator*(Color c, float s) { return Color::Multiply(c, s); }
inline bool operator==(Color c1, Color c2) { return Color::Equal(c1, c2); }
inline bool operator!=(Color c1, Color c2) { return Color::NotEqual(c1, c2); }

// Screen and GUI rectangles: a position and a size; the max edges are derived on
// every read and width or height may be negative.
struct Rect
{
    float m_XMin;
    float m_YMin;
    float m_Width;
    float m_Height;

    constexpr Rect() : m_XMin(0.0f), m_YMin(0.0f), m_Width(0.0f), m_Height(0.0f) {}
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height)
    {
    }
    // The constructor scripts call on the value in place.
    void Construct(float x, float y, float width, float height) { *this = Rect(x, y, width, height); }

    // Replaces all four values at once; the last two are a size, not the max corner.
    void Set(float x, float y, float width, float height)
    {
        m_XMin = x;
        m_YMin = y;
        m_Width = width;
        m_Height = height;
    }
    // Does not sort the corners: xMin 10 and xMax 4 give a width of -6, and the max edge still
    // reads back as 4.
    static Rect FromMinMax(float xMin, float yMin, float xMax, float yMax)
    {
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    }

    float get_x() const { return m_XMin; }
    // Moves the rectangle, since the width is kept and the max edge follows. set_xMin resizes it
    // instead.
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_xMax() const { return m_Width + m_XMin; }
    float get_yMax() const { return m_Height + m_YMin; }
    // The opposite edge stays where it is.
    void set_xMin(float value)
    {
        // The width must be computed before m_XMin changes, because get_xMax reads both. With x 10
        // and width 20, setting 15 gives 30 - 15 = 15; in the other order the max edge would read
        // 35 and the width would stay 20. A value past the max edge makes the width negative.
        m_Width = get_xMax() - value;
        m_XMin = value;
    }
    void set_yMin(float value)
    {
        m_Height = get_yMax() - value;
        m_YMin = value;
    }
    // Changes the size alone; the min edge stays.
    void set_xMax(float value) { m_Width = value - m_XMin; }
    void set_yMax(float value) { m_Height = value - m_YMin; }

    // Min edges inside, max edges outside.
    bool Contains(Vector2 point) const
    {
        // A rectangle at 0, 0 of size 10 by 10 holds (0, 0) but not (10, 5), so two that share an
        // edge never both claim a point on it. With zero or negative width or height no point
        // passes. The Vector3 form ignores z.
        return point.x >= m_XMin && point.x < get_xMax() && point.y >= m_YMin && point.y < get_yMax();
    }
    bool Contains(Vector3 point) const
    {
        return point.x >= m_XMin && point.x < get_xMax() && point.y >= m_YMin && point.y < get_yMax();
    }

    // Exact IEEE comparison, unlike the vector equalities.
    static bool Equal(Rect a, Rect b)
    {
        return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
    }
    static bool NotEqual(Rect a, Rect b)
    {
        // The exact opposite of Equal, also with NaN: a rectangle with a NaN field differs even
        // from itself.
        return a.m_XMin != b.m_XMin || a.m_YMin != b.m_YMin || a.m_Width != b.m_Width || a.m_Height != b.m_Height;
    }

    int32_t GetHashCode() const
    {
        // The differing shifts keep equal fields from cancelling under XOR; without them Rect(5,
        // 5, 5, 5) would hash to 0. The order is x, width, y, height, not the order of
        // declaration.
        return FloatHash(m_XMin) ^ (FloatHash(m_Width) << 2) ^ (FloatHash(m_YMin) >> 2) ^ (FloatHash(m_Height) >> 1);
    }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;
};

static_assert(sizeof(Rect) == 16 && offsetof(Rect, m_Height) == 12, "Rect is x, y, width, height");

inline bool operator==(Rect a, Rect b) { return Rect::Equal(a, b); }
inline bool operator!=(Rect a, Rect b) { return Rect::NotEqual(a, b); }
} // namespace MovraEngine
