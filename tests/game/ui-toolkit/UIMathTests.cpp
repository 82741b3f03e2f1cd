// UI maths as tables of the documented cases, with the hardened spring and colour packing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ui-toolkit/UIMath.h"

using MovraEngine::Rect;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UIMath;

// Checks the static functions of UIMath against literal inputs and expected results, with no
// fixture and nothing carried from one test to the next. Cases of the same shape sit in a local
// table that a loop walks, and the failing input is printed with the message. Results that must be
// exact use EXPECT_EQ, while rounded ones use the float comparison or a tolerance. SpringDamp also
// changes the velocity handed to it, so its tests need a fresh variable for each call.
TEST(UIMathTest, IndicesAndAngles)
{
    const struct
    {
        // Wrapping goes round in both directions, so -9 of 4 becomes -9 + 12 = 3. With a count of
        // 0 wrapping answers 0, but clamping answers count - 1 = -1, which is no valid index.
        int32_t value, count, wrapped, clamped;
    } indices[] = {{-1, 4, 3, 0}, {9, 4, 1, 3},  {5, 3, 2, 2}, {-2, 3, 1, 0},
                   {2, 3, 2, 2},  {-9, 4, 3, 0}, {7, 0, 0, -1}};
    for (const auto& c : indices)
    {
        EXPECT_EQ(UIMath::WrapIndex(c.value, c.count), c.wrapped) << c.value << " " << c.count;
        EXPECT_EQ(UIMath::ClampIndex(c.value, c.count), c.clamped) << c.value << " " << c.count;
    }
    const struct
    {
        // Both ends of the range stay as they are: 180 is not turned into -180, nor the reverse.
        // Only beyond them is a full turn added or taken, as in 181 - 360 = -179.
        float in, out;
    } angles[] = {{540.0f, 180.0f}, {-190.0f, 170.0f}, {180.0f, 180.0f}, {-180.0f, -180.0f}, {181.0f, -179.0f}};
    for (const auto& c : angles)
        EXPECT_EQ(UIMath::WrapAngle(c.in), c.out) << c.in;
    // Subtracting the floor keeps negative input in the unit range: -0.25 - (-1) = 0.75.
    EXPECT_FLOAT_EQ(UIMath::WrapUnit(-0.25f), 0.75f);
    EXPECT_FLOAT_EQ(UIMath::WrapUnit(2.5f), 0.5f);
    // Beyond the integer range the floor conversion is defined (its lowest value), not undefined.
    EXPECT_TRUE(std::isnan(UIMath::WrapUnit(NAN)));
    EXPECT_TRUE(std::isfinite(UIMath::WrapUnit(3.0e9f)));
    // The short way from 10 to 350 leads down through 0, so a step of 5 gives 5, not 15. In the
    // next line the target is only 2 away and the step must not overshoot it.
    EXPECT_EQ(UIMath::RotateTowards(10.0f, 350.0f, 5.0f), 5.0f);
    EXPECT_EQ(UIMath::RotateTowards(10.0f, 12.0f, 5.0f), 12.0f);
    // The factor is not clamped to 1: 2 + (4 - 2) x 1.5 = 5.
    EXPECT_EQ(UIMath::Lerp(2.0f, 4.0f, 1.5f), 5.0f);
}

TEST(UIMathTest, HexDigitsAndTexts)
{
    const struct
    {
        char16_t c;
        // Characters that are no hex digits read as 15 instead of failing.
        int32_t value;
    } digits[] = {{u'0', 0}, {u'9', 9}, {u'A', 10}, {u'f', 15}, {u'G', 15}, {u':', 15}, {u' ', 15}};
    for (const auto& c : digits)
        EXPECT_EQ(UIMath::HexDigitValue(c.c), c.value) << static_cast<int>(c.c);
    EXPECT_EQ(UIMath::HexDigitChar(3), u'3');
    EXPECT_EQ(UIMath::HexDigitChar(11), u'B');
    EXPECT_EQ(UIMath::HexDigitChar(40), u'F');
    // Only the low bits count: 0x1ab loses its 1 here, and the 24-bit form below drops the top
    // byte 7f.
    EXPECT_EQ(UIMath::ToHex8(0x1ab), "AB");
    EXPECT_EQ(UIMath::ToHex24(0x7f0a0b0c), "0A0B0C");
    EXPECT_EQ(UIMath::ToHex32(-1), "FFFFFFFF");
    EXPECT_EQ(UIMath::ToHex32(0x0a), "0000000A");
    // The markup reads the digits back.
    const std::string hex = UIMath::ToHex24(0x12cdef);
    int32_t back = 0;
    for (char c : hex)
        back = back * 16 + UIMath::HexDigitValue(static_cast<char16_t>(c));
    EXPECT_EQ(back, 0x12cdef);
    // A space stands before each group of eight bits, the first included, hence the leading one.
    EXPECT_EQ(UIMath::ToBinaryText(5, 8), " 00000101");
    EXPECT_EQ(UIMath::ToBinaryText(0x800001, 24), " 10000000 00000000 00000001");
}

TEST(UIMathTest, PackedColoursClampAndRoundTrip)
{
    // Four full channels give 0xffffffff, which is -1 in the signed result.
    EXPECT_EQ(UIMath::PackColor(MovraEngine::Color(1, 1, 1, 1)), -1);
    const MovraEngine::Color white = UIMath::UnpackColor(-1);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    const struct
    {
        MovraEngine::Color colour;
        // Red is the highest byte and alpha the lowest. A half is 127.5 and rounds up to 0x80, and
        // a channel that is not a number packs as 0.
        uint32_t packed;
    } cases[] = {
        {MovraEngine::Color(1, 0, 0, 1), 0xff0000ffu},
        {MovraEngine::Color(0.5f, 0.5f, 0.5f, 0.5f), 0x80808080u},
        // Out of range channels clamp instead of spilling into the neighbours.
        {MovraEngine::Color(2.0f, -1.0f, 0.0f, 1.0f), 0xff0000ffu},
        {MovraEngine::Color(0.0f, 1.5f, NAN, 0.0f), 0x00ff0000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(UIMath::PackColor(c.colour)), c.packed) << std::hex << c.packed;
    const MovraEngine::Color back = UIMath::UnpackColorUnsigned(0x11223344u);
    EXPECT_EQ(UIMath::PackColor(back), 0x11223344);
}

TEST(UIMathTest, RectanglesBetweenPixelsAndUVs)
{
    // Pixel rows count from the top and v from the bottom, so y is flipped: rows 20 to 60 of 200
    // become 1 - 60/200 = 0.7 up to 1 - 20/200 = 0.9.
    const Rect uv = UIMath::PixelsToUV(Rect(10, 20, 30, 40), 100, 200);
    EXPECT_FLOAT_EQ(uv.get_xMin(), 0.1f);
    EXPECT_FLOAT_EQ(uv.get_xMax(), 0.4f);
    EXPECT_FLOAT_EQ(uv.get_yMin(), 0.7f);
    EXPECT_FLOAT_EQ(uv.get_yMax(), 0.9f);
    // A texture width of 0 cannot be divided by, so the rectangle comes back as it went in.
    const Rect unchanged = UIMath::PixelsToUV(Rect(1, 2, 3, 4), 0, 10);
    EXPECT_TRUE(Rect::Equal(unchanged, Rect(1, 2, 3, 4)));
    const Rect px = UIMath::UVToPixels(uv, 100, 200, true);
    EXPECT_TRUE(Rect::Equal(px, Rect(10, 20, 30, 40)));
    // Halves round to even.
    const Rect rounded = UIMath::RoundRect(Rect::FromMinMax(0.5f, 1.5f, 2.5f, 3.5f));
    EXPECT_TRUE(Rect::Equal(rounded, Rect::FromMinMax(0, 2, 2, 4)));
    const Rect snapped = UIMath::SnapUVRect(Rect::FromMinMax(0.101f, 0.0f, 0.5f, 1.0f), 100, 100);
    EXPECT_FLOAT_EQ(snapped.get_xMin(), 0.1f);
}

TEST(UIMathTest, KeepingRectanglesInsideAnArea)
{
    const Vector2 a0(0, 0), a1(100, 100);
    // The answer is the offset to add, not the moved rectangle: +10 brings the left edge to 0, and
    // -20 brings 120 back to 100.
    Vector2 off = UIMath::KeepRectInside(Vector2(-10, 90), Vector2(20, 120), a0, a1);
    EXPECT_EQ(off.x, 10.0f);
    EXPECT_EQ(off.y, -20.0f);
    // Larger than the area and covering it: stays.
    off = UIMath::KeepRectInside(Vector2(-10, 0), Vector2(120, 10), a0, a1);
    EXPECT_EQ(off.x, 0.0f);
    // Fits, centred: equal distances align the left edges.
    off = UIMath::KeepRectInsideAligned(Vector2(40, 40), Vector2(60, 60), a0, a1, 0, 0);
    EXPECT_EQ(off.x, -40.0f);
    EXPECT_EQ(off.y, -40.0f);
    // The vertical sign runs against y: 1 across and -1 down both move the far edge from 60 to
    // 100.
    off = UIMath::KeepRectInsideAligned(Vector2(40, 40), Vector2(60, 60), a0, a1, 1, -1);
    EXPECT_EQ(off.x, 40.0f);
    EXPECT_EQ(off.y, 40.0f);
    // At 120 wide it cannot fit into 100, so its left edge is put on the border and the rest hangs
    // over.
    off = UIMath::KeepRectInsideAligned(Vector2(10, 0), Vector2(130, 10), a0, a1, 0, 0);
    EXPECT_EQ(off.x, -10.0f);
}

TEST(UIMathTest, SpringsAreFrameRateIndependentAndSafeAtTheEdges)
{
    EXPECT_EQ(UIMath::SpringFactor(10.0f, 0.0f), 0.0f);
    // Strength is counted in thousandths per millisecond step, so 1000 covers the whole way in one
    // step. Stronger springs stay at 1 instead of overshooting, and times above one second count
    // as one second.
    EXPECT_EQ(UIMath::SpringFactor(1000.0f, 0.001f), 1.0f);
    EXPECT_EQ(UIMath::SpringFactor(5000.0f, 0.5f), 1.0f);
    EXPECT_EQ(UIMath::SpringFactor(10.0f, 5.0f), UIMath::SpringFactor(10.0f, 1.0f));
    // Two half steps move as far as one whole step.
    const float once = UIMath::SpringLerp(0.0f, 1.0f, 8.0f, 0.1f);
    const float twice = UIMath::SpringLerp(UIMath::SpringLerp(0.0f, 1.0f, 8.0f, 0.05f), 1.0f, 8.0f, 0.05f);
    EXPECT_NEAR(once, twice, 1e-5f);
    EXPECT_NEAR(once, 1.0f - std::pow(1.0f - 0.008f, 100.0f), 1e-4f);
    const Vector3 v = UIMath::SpringLerp(Vector3(0, 0, 0), Vector3(2, 0, 0), 8.0f, 0.1f);
    EXPECT_NEAR(v.x, 2.0f * once, 1e-5f);

    const struct
    {
        float strength, dt;
    } cases[] = {{1000.0f, 0.016f}, {5000.0f, 0.5f}, {0.0f, 0.016f}, {1000.0f, 0.0f}, {8.0f, 3.0f}};
    // With d = 1 - strength / 1000, the closed form used below would take the logarithm of 0 at
    // 1000 and of -4 at 5000, and would divide by log(1) = 0 at strength 0.
    for (const auto& c : cases)
    {
        Vector3 velocity(10, 0, 0);
        const Vector3 moved = UIMath::SpringDamp(velocity, c.strength, c.dt);
        EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(velocity.x)) << c.strength << " " << c.dt;
    }
    Vector2 stopped(10, 4);
    UIMath::SpringDamp(stopped, 1000.0f, 0.016f);
    EXPECT_EQ(stopped.x, 0.0f);
    Vector2 capped(10, 0), whole(10, 0);
    EXPECT_EQ(UIMath::SpringDamp(capped, 8.0f, 3.0f).x, UIMath::SpringDamp(whole, 8.0f, 1.0f).x);
    EXPECT_EQ(capped.x, whole.x);
    // The closed form of the damped motion.
    Vector2 velocity(10, 0);
    const float d = 1.0f - 0.008f;
    const Vector2 moved = UIMath::SpringDamp(velocity, 8.0f, 0.1f);
    // The sum of d^t over 100 steps of one millisecond is (d^100 - 1) / log(d), about 68.7, so the
    // move is about 41.2.
    EXPECT_NEAR(moved.x, 10.0f * (std::pow(d, 100.0f) - 1.0f) / std::log(d) * 0.06f, 1e-4f);
    EXPECT_NEAR(velocity.x, 10.0f * std::pow(d, 100.0f), 1e-4f);
}

TEST(UIMathTest, DistancesPivotsAndDensity)
{
    EXPECT_FLOAT_EQ(UIMath::DistanceToSegment(Vector2(0, 1), Vector2(-1, 0), Vector2(1, 0)), 1.0f);
    // Equal end points leave no direction to project on, so the plain distance counts. In the next
    // case the projection falls before the start and is held there.
    EXPECT_FLOAT_EQ(UIMath::DistanceToSegment(Vector2(3, 4), Vector2(0, 0), Vector2(0, 0)), 5.0f);
    EXPECT_FLOAT_EQ(UIMath::DistanceToSegment(Vector2(-3, 4), Vector2(0, 0), Vector2(5, 0)), 5.0f);
    const Vector2 quad[4] = {Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0)};
    EXPECT_EQ(UIMath::DistanceToQuad(quad, Vector2(5, 5)), 0.0f);
    EXPECT_FLOAT_EQ(UIMath::DistanceToQuad(quad, Vector2(13, 5)), 3.0f);
    EXPECT_FLOAT_EQ(UIMath::DistanceToQuad(quad, Vector2(13, 14)), 5.0f);

    const struct
    {
        int32_t pivot;
        float x, y;
    } pivots[] = {{0, 0, 1}, {1, 0.5f, 1}, {2, 1, 1}, {3, 0, 0.5f}, {4, 0.5f, 0.5f}, {5, 1, 0.5f},
                  {6, 0, 0}, {7, 0.5f, 0}, {8, 1, 0}, {9, 0, 0},    {-1, 0, 0}};
    for (const auto& c : pivots)
    {
        const Vector2 offset = UIMath::PivotOffset(c.pivot);
        EXPECT_EQ(offset.x, c.x) << c.pivot;
        EXPECT_EQ(offset.y, c.y) << c.pivot;
        // Unknown pivots share the offset of 6, so only 0 to 8 can be turned back.
        if (c.pivot >= 0 && c.pivot <= 8)
        {
            EXPECT_EQ(UIMath::PivotFromOffset(offset), c.pivot);
        }
    }
    // The y of 0.2 counts as the middle although it lies closer to 0 than to 0.5.
    EXPECT_EQ(UIMath::PivotFromOffset(Vector2(0.3f, 0.2f)), 4);

    // With no density reported, 8 and 11 assume 160: 100 x 96 / 160 = 60. A reported 320 gives 30,
    // and the odd 101 is raised to an even 102.
    EXPECT_EQ(UIMath::AdjustForDpi(100, 0.0f, 8), 60);
    EXPECT_EQ(UIMath::AdjustForDpi(100, 0.0f, 11), 60);
    EXPECT_EQ(UIMath::AdjustForDpi(100, 0.0f, 1), 100);
    EXPECT_EQ(UIMath::AdjustForDpi(100, 320.0f, 8), 30);
    EXPECT_EQ(UIMath::AdjustForDpi(101, 96.0f, 8), 102);
}
