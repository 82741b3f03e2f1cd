#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;
using MathsTests::Bits;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectRect(const Rect& r, float x, float y, float width, float height)
{
    EXPECT_EQ(r.get_x(), x);
    EXPECT_EQ(r.get_y(), y);
    EXPECT_EQ(r.get_width(), width);
    EXPECT_EQ(r.get_height(), height);
}
} // namespace

TEST(ColourTest, ToColor32TruncatesAndClamps)
{
    Color32 c = Color::ToColor32(Color(1.5f, -0.2f, 0.999f, 0.5f));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 254);
    EXPECT_EQ(c.a, 127);
    Color32 nan = Color::ToColor32(Color(kNaN, 1, -0.0f, 0));
    EXPECT_EQ(nan.r, 0);
    EXPECT_EQ(nan.g, 255);
    EXPECT_EQ(nan.b, 0);
    uint32_t packed;
    std::memcpy(&packed, &c, 4);
    EXPECT_EQ(packed, 0x7FFE00FFu);
}

TEST(ColourTest, Color32ToColorDividesBy255)
{
    Color c = Color32::ToColor(Color32(255, 0, 128, 64));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(Bits(c.b), Bits(0.501960814f));
    EXPECT_EQ(Bits(c.a), Bits(0.250980407f));
}

TEST(ColourTest, ConstantsEqualityAndConversions)
{
    Color yellow = Color::get_yellow();
    EXPECT_EQ(Bits(yellow.g), Bits(235.0f / 255.0f));
    EXPECT_EQ(Bits(yellow.b), Bits(4.0f / 255.0f));
    EXPECT_EQ(Color(0.2f, 0.3f, 0.4f).a, 1.0f);
    EXPECT_TRUE(Color(0, 0, 0, 0) == Color(5e-6f, 5e-6f, 0, 0));
    EXPECT_FALSE(Color(kNaN, 0, 0, 0) == Color(kNaN, 0, 0, 0));
    EXPECT_FALSE(Color(kNaN, 0, 0, 0) != Color(kNaN, 0, 0, 0));
    Color n(kNaN, 0, 0, 0);
    EXPECT_TRUE(Color(kNaN, -0.0f, 0, 0).Equals(tressel::Box(tressel::ClassOf<Color>(), &n)));
    Vector4 v(kNaN, 0, 0, 0);
    EXPECT_FALSE(n.Equals(tressel::Box(tressel::ClassOf<Vector4>(), &v)));
    EXPECT_EQ(Color(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 3, 4).GetHashCode());
    EXPECT_EQ(Color::FromVector4(Vector4(1, 2, 3, 4)).b, 3.0f);
    EXPECT_EQ(Color::ToVector4(Color(1, 2, 3, 4)).w, 4.0f);
    EXPECT_EQ(Color(1, 1, 1).get_grayscale(), 0.299f * 1 + 0.587f * 1 + 0.114f * 1);
    Color l = Color::Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 2.0f);
    EXPECT_EQ(l.a, 1.0f);
    EXPECT_EQ((Color(2, 2, 2, 2) * 0.5f).a, 1.0f);
    EXPECT_EQ((Color(2, 3, 4, 5) * Color(2, 2, 2, 2)).a, 10.0f);
    EXPECT_EQ(Color(3, 3, 3, 3).r, 3.0f); // no clamping
}

TEST(ColourTest, LinearAndGammaKeepAlpha)
{
    Color c(0.5f, 0.02f, 1.0f, 0.3f);
    Color linear = c.get_linear();
    EXPECT_EQ(linear.r, Mathf::GammaToLinearSpace(0.5f));
    EXPECT_EQ(linear.g, 0.02f / 12.92f);
    EXPECT_EQ(linear.b, 1.0f);
    EXPECT_EQ(linear.a, 0.3f);
    Color gamma = linear.get_gamma();
    EXPECT_NEAR(gamma.r, 0.5f, 1e-4f);
    EXPECT_EQ(gamma.a, 0.3f);
}

TEST(RectTest, EdgesAndContainment)
{
    Rect r(0, 0, 10, 10);
    EXPECT_FALSE(r.Contains(Vector2(10, 10)));
    EXPECT_TRUE(r.Contains(Vector2(0, 0)));
    EXPECT_TRUE(r.Contains(Vector3(5, 5, -100)));
    EXPECT_FALSE(Rect(0, 0, -5, 5).Contains(Vector2(-1, 1)));

    r.set_xMin(2);
    ExpectRect(r, 2, 0, 8, 10);
    r.set_xMax(4);
    ExpectRect(r, 2, 0, 2, 10);
    r.set_yMin(4);
    ExpectRect(r, 2, 4, 2, 6);
    r.set_yMax(5);
    ExpectRect(r, 2, 4, 2, 1);
    r.set_x(7);
    ExpectRect(r, 7, 4, 2, 1);

    Rect m = Rect::FromMinMax(1, 2, 4, 8);
    ExpectRect(m, 1, 2, 3, 6);
    EXPECT_EQ(m.get_center().x, 2.5f);
    EXPECT_EQ(m.get_center().y, 5.0f);
    EXPECT_EQ(m.get_xMax(), 4.0f);
    EXPECT_EQ(m.get_size().y, 6.0f);
    EXPECT_EQ(m.get_position().x, 1.0f);
}

TEST(RectTest, EqualityIsExact)
{
    Rect a(kNaN, 0, 1, 1);
    Rect b(kNaN, 0, 1, 1);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.Equals(tressel::Box(tressel::ClassOf<Rect>(), &b)));
    EXPECT_TRUE(Rect(0, 0, 1, 1) == Rect(-0.0f, 0, 1, 1));
    EXPECT_FALSE(Rect(0, 0, 1, 1) == Rect(1e-7f, 0, 1, 1));
    EXPECT_EQ(Rect(1, 0, 0, 0).GetHashCode(), 1065353216);
    EXPECT_EQ(Rect(0, 0, 1, 0).GetHashCode(), -33554432);
}
