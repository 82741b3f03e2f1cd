// The line and trail strip: side offsets in camera space, widths, colours and bounds.
#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/Fonts/LineStrip.h"

namespace
{
struct Strip
{
    std::vector<LineStripVertex> vertices;
    float bounds[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    LineParameters parameters;

    void Build(const std::vector<float>& points)
    {
        vertices.assign(points.size() / 3 * 2, LineStripVertex{});
        parameters.vertexOutput = vertices.data();
        parameters.boundsOutput = bounds;
        BuildLineStrip(parameters, points.data(), int(points.size() / 3));
    }
};
}

TEST(LineStrip, TwoPointsWidenFromHalfToOneAndAHalf)
{
    Strip strip;
    strip.parameters.startWidth = 1.0f;
    strip.parameters.endWidth = 3.0f;
    strip.parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    strip.parameters.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    // Along x at depth 5: the side vector is (0, 1) scaled by the half width.
    strip.Build({0, 0, 5, 4, 0, 5});
    const struct
    {
        int vertex;
        float x, y, u, v;
    } expected[] = {{0, 0, 0.5f, 0, 1}, {1, 0, -0.5f, 0, 0}, {2, 4, 1.5f, 1, 1}, {3, 4, -1.5f, 1, 0}};
    for (const auto& e : expected)
    {
        const LineStripVertex& v = strip.vertices[e.vertex];
        EXPECT_FLOAT_EQ(v.position[0], e.x) << e.vertex;
        EXPECT_FLOAT_EQ(v.position[1], e.y) << e.vertex;
        EXPECT_FLOAT_EQ(v.position[2], 5.0f);
        EXPECT_EQ(v.uv[0], e.u);
        EXPECT_EQ(v.uv[1], e.v);
    }
    EXPECT_EQ(strip.vertices[0].color, ColorRGBA32(255, 0, 0, 255).GetUInt32());
    EXPECT_EQ(strip.vertices[3].color, ColorRGBA32(0, 0, 255, 255).GetUInt32());
    // The box covers the points, not the widened strip.
    const float box[6] = {0, 0, 5, 4, 0, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip.bounds[i], box[i]) << i;
}

TEST(LineStrip, ALineSeenEndOnCollapses)
{
    Strip strip;
    strip.parameters.startWidth = strip.parameters.endWidth = 2.0f;
    strip.Build({0, 0, 1, 0, 0, 2, 0, 0, 3});
    for (size_t i = 0; i < strip.vertices.size(); i += 2)
    {
        EXPECT_EQ(strip.vertices[i].position[0], strip.vertices[i + 1].position[0]);
        EXPECT_EQ(strip.vertices[i].position[1], strip.vertices[i + 1].position[1]);
    }
}

TEST(LineStrip, TheCameraMatrixMovesPointsButNotBounds)
{
    Strip strip;
    // Translation by (10, 0, 5), column-major.
    strip.parameters.cameraMatrix[12] = 10.0f;
    strip.parameters.cameraMatrix[14] = 5.0f;
    strip.Build({0, 0, 0, 0, 2, 0});
    EXPECT_FLOAT_EQ(strip.vertices[0].position[2], 5.0f);
    // Side vector of P x D, normalised: P = (10, 0, 5), D = (0, -2, 0) gives (10, 0) / 10.
    EXPECT_FLOAT_EQ(strip.vertices[0].position[0], 10.0f - 0.5f);
    EXPECT_FLOAT_EQ(strip.vertices[1].position[0], 10.0f + 0.5f);
    EXPECT_EQ(strip.bounds[4], 2.0f);
    EXPECT_EQ(strip.bounds[0], 0.0f);
}

TEST(LineStrip, FiveColourGradientEndsOneStepShortOfTheLast)
{
    const uint32_t colors[5] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    EXPECT_EQ(LerpPackedColorTable(colors, 0), colors[0]);
    EXPECT_EQ(LerpPackedColorTable(colors, 0x10000), colors[1]);
    // Half way between the second and third colour, in steps of 1/256 (127 of 255).
    EXPECT_EQ(LerpPackedColorTable(colors, 0x18000), 0xFF007F7Fu);
    Strip strip;
    strip.parameters.gradientColors = colors;
    strip.Build({0, 0, 1, 1, 0, 1, 2, 0, 1});
    EXPECT_EQ(strip.vertices[0].color, colors[0]);
    // t = 0.5 lands just short of the third colour: 131071 is index 1, fraction 255.
    EXPECT_EQ(strip.vertices[2].color, LerpPackedColorTable(colors, 0x1FFFF));
    // t = 1: index 3 and f 255 of 256 toward white.
    const uint32_t last = strip.vertices[4].color;
    EXPECT_EQ(last, LerpPackedColorTable(colors, 0x3FF00));
    EXPECT_NE(last, colors[4]);
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_LE(int((colors[4] >> shift) & 255) - int((last >> shift) & 255), 1) << shift;
}
