/*
 * Checks the text the maths types produce, first with their fixed formats, then with a format
 * string from the caller, and last through composite formatting. Results are runtime strings,
 * which a shared helper turns into std::string for comparison. The expected texts pin down
 * decimals, separators and component order exactly, so even a changed space fails. An unusable
 * format has to surface as a runtime exception.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/StringUtility.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;
using MathsTests::Text;

namespace
{
// How many times the part occurs in the text.
int Count(const std::string& text, const std::string& part)
{
    // Counts matches that do not overlap, because each search resumes after the previous match.
    // The part must not be empty, since the search advances by its length.
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
} // namespace

TEST(MathsTextTest, FixedFormatsCarryEveryComponentInOrder)
{
    // Vector2 and Vector3 print two decimals, while Vector4, Quaternion and Color print three.
    // Color32 prints whole numbers because its channels are bytes.
    EXPECT_EQ(Text(Vector2(1, -2.5f).ToString()), "(1.00, -2.50)");
    EXPECT_EQ(Text(Vector3(1, 2, 3).ToString()), "(1.00, 2.00, 3.00)");
    EXPECT_EQ(Text(Vector4(1, 2, 3, 4).ToString()), "(1.000, 2.000, 3.000, 4.000)");
    // Vector4 and Quaternion share one text.
    EXPECT_EQ(Text(Quaternion(1, 2, 3, 4).ToString()), Text(Vector4(1, 2, 3, 4).ToString()));
    EXPECT_EQ(Text(Color(1, 0.5f, 0, 1).ToString()), "Color(1.000, 0.500, 0.000, 1.000)");
    EXPECT_EQ(Text(Color32(255, 0, 128, 64).ToString()), "Color32(255, 0, 128, 64)");
    EXPECT_EQ(Text(Rect(1, 2, 3, 4).ToString()), "(x 1.00, y 2.00, width 3.00, height 4.00)");
    // The constructor takes a full size but the text shows extents, so a size of 2 prints as 1.00.
    EXPECT_EQ(Text(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).ToString()),
              "(center (0.00, 0.00, 0.00), extents (1.00, 1.00, 1.00))");
    EXPECT_EQ(Text(Ray(Vector3(1, 2, 3), Vector3(0, 0, 2)).ToString()),
              "(origin (1.00, 2.00, 3.00), direction (0.00, 0.00, 1.00))");
    // NaN is written as a word and ignores the number of decimals.
    EXPECT_EQ(Text(Vector3(std::numeric_limits<float>::quiet_NaN(), 1, 2).ToString()), "(NaN, 1.00, 2.00)");
}

TEST(MathsTextTest, CallerFormatsGoThroughTheClassLibrary)
{
    tressel::String* f3 = tressel::NewString("F3");
    EXPECT_EQ(Text(Vector3(1, 2.5f, -3).ToString(f3)), "(1.000, 2.500, -3.000)");
    // P0 multiplies by 100 and puts a space before the percent sign, so 0.5 becomes "50 %".
    EXPECT_EQ(Text(Vector3(0.5f, 1, 2).ToString(tressel::NewString("P0"))), "(50 %, 100 %, 200 %)");
    // R writes as many digits as are needed to read the same float back: 0.1 needs one, while a
    // third needs nine.
    EXPECT_EQ(Text(Vector3(0.1f, 1, 2).ToString(tressel::NewString("R"))), "(0.1, 1, 2)");
    EXPECT_EQ(Text(Vector3(1.0f / 3.0f, 1, 2).ToString(tressel::NewString("R"))), "(0.333333343, 1, 2)");
    EXPECT_EQ(Text(Vector3(1, 2, 3).ToString(nullptr)), "(1, 2, 3)");
    // The caller's format is handed down to both nested vectors.
    EXPECT_EQ(Text(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).ToString(tressel::NewString("F1"))),
              "(center (0.0, 0.0, 0.0), extents (1.0, 1.0, 1.0))");
    // Q is not a standard numeric format, so the error comes from formatting the components.
    tressel::Object* bad = MathsTests::Raised([] { Vector3(1, 2, 3).ToString(tressel::NewString("Q")); });
    EXPECT_EQ(MathsTests::ExceptionClassName(bad), "System.FormatException");

    std::string matrix = Text(Matrix4x4::get_identity().ToString());
    EXPECT_EQ(Count(matrix, "1.0000"), 4);
    EXPECT_EQ(Count(matrix, "0.0000"), 12);
    // One row is 28 characters: four numbers of six, three spaces and the line break.
    EXPECT_EQ(matrix.substr(0, 28), "1.0000 0.0000 0.0000 0.0000\n");
    Matrix4x4 m;
    m.m01 = 7; // row 0 lists m00, m01, m02, m03
    // Putting the 7 off the diagonal tells rows from columns. Listing by column would print "0 0 0
    // 0" first.
    EXPECT_EQ(Text(m.ToString(tressel::NewString("F0"))).substr(0, 8), "0 7 0 0\n");
}

TEST(MathsTextTest, StringUtilityFormatsComposites)
{
    float value = 2.5f;
    auto* arguments = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    // The float has to be boxed to go into an object array. Its F1 format applies to that item
    // alone, and the string is inserted as it is.
    arguments->Items()[0] = tressel::Box(tressel::ClassOf<float>(), &value);
    arguments->Items()[1] = tressel::NewString("x");
    EXPECT_EQ(Text(StringUtility::Format(tressel::NewString("{0:F1}|{1}"), arguments)), "2.5|x");
}
