/*
 * Draws boxes as occluders into a small depth buffer and asks whether other boxes are completely
 * hidden behind them. The tests give a buffer its camera first, then rasterise occluders, then
 * query, because both steps project through that camera. Except for the size check, they share one
 * camera, and most share one wall. A wrong "hidden" would make an object vanish, so the doubtful
 * cases, such as broken occluders or boxes crossing the near plane, are expected to answer "not
 * hidden".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/occlusionkit/OcclusionBuffer.h"

namespace OcclusionBufferTests
{
// A camera at the origin looking down -z, 90 degrees wide, near 1, far 100.
void SetCamera(occlusionkit::OcclusionBuffer& buffer)
{
    const float n = 1.0f, f = 100.0f;
    float m[16] = {};
    m[0] = 1.0f;
    m[5] = 1.0f;
    // With m[11] = -1 the divisor w is -z, so x = 5 at z = -10 lands at 0.5, halfway to the
    // screen's edge. Depth runs from -1 at the near plane to 1 at the far plane.
    m[10] = (f + n) / (n - f);
    m[11] = -1.0f;
    m[14] = 2.0f * f * n / (n - f);
    buffer.SetCamera(m);
}

// The smaller corner comes first. Nothing is sorted here, which lets a test build a box with
// swapped corners on purpose.
occlusionkit::Box MakeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return occlusionkit::Box{{x0, y0, z0}, {x1, y1, z1}};
}

const occlusionkit::Box kWall = MakeBox(-5, -5, -10.5f, 5, 5, -10);
} // namespace OcclusionBufferTests

using OcclusionBufferTests::MakeBox;

TEST(OcclusionBuffer, TakesTheDepthAndTileMaximaSize)
{
    // 67584 bytes are 16896 floats, the full depth plus one value for each tile. A change to
    // either size has to change this number too.
    EXPECT_EQ(sizeof(float) * (occlusionkit::OcclusionBuffer::kSize * occlusionkit::OcclusionBuffer::kSize +
                               occlusionkit::OcclusionBuffer::kTilesX * occlusionkit::OcclusionBuffer::kTilesY),
              67584u);
}

TEST(OcclusionBuffer, HidesOnlyBoxesWhollyBehindAWall)
{
    occlusionkit::OcclusionBuffer buffer;
    OcclusionBufferTests::SetCamera(buffer);
    buffer.RasteriseOccluder(OcclusionBufferTests::kWall);
    struct Case
    {
        const char* name;
        occlusionkit::Box box;
        bool occluded;
    };
    // The wall covers -0.5 to 0.5 on the screen. At z = -20 a half width of 9 projects to 0.45 and
    // stays inside, while y = 11 reaches 0.55 and shows. The last cases answer false as well, so
    // "not occluded" does not mean "on the screen".
    const Case cases[] = {
        {"behind", MakeBox(-1, -1, -21, 1, 1, -20), true},
        {"far behind, almost the wall's outline", MakeBox(-9, -9, -21, 9, 9, -20), true},
        {"beside", MakeBox(12, -1, -21, 14, 1, -20), false},
        {"half beside", MakeBox(4, -1, -21, 14, 1, -20), false},
        {"just past the wall's edge", MakeBox(-1, 9.7f, -21, 1, 11, -20), false},
        {"in front", MakeBox(-1, -1, -6, 1, 1, -5), false},
        {"reaching through the wall", MakeBox(-1, -1, -21, 1, 1, -8), false},
        {"crossing the near plane", MakeBox(-1, -1, -30, 1, 1, 5), false},
        {"behind the camera", MakeBox(-1, -1, 5, 1, 1, 8), false},
        {"off the screen", MakeBox(40, -1, -21, 42, 1, -20), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buffer.IsOccluded(c.box), c.occluded) << c.name;
}

TEST(OcclusionBuffer, LeavesNoGapsAlongTheEdgesOfAThickBox)
{
    // Seen from the side, the box shows its front and one side face; the object
    // behind straddles the edge between them on the screen.
    occlusionkit::OcclusionBuffer buffer;
    OcclusionBufferTests::SetCamera(buffer);
    // The front's left edge projects to 1 / 10 = 0.1, and the side face continues to 1 / 16 =
    // 0.0625. The hidden box spans about 0.083 to 0.125, across that edge; the second one ends
    // near 0.036 and stays in view.
    buffer.RasteriseOccluder(MakeBox(1, -5, -16, 11, 5, -10));
    EXPECT_TRUE(buffer.IsOccluded(MakeBox(2.5f, -1, -30, 3.5f, 1, -28)));
    EXPECT_FALSE(buffer.IsOccluded(MakeBox(-1, -1, -30, 1, 1, -28)));
}

TEST(OcclusionBuffer, HugeBoxesProjectingFarOffTheScreen)
{
    occlusionkit::OcclusionBuffer buffer;
    OcclusionBufferTests::SetCamera(buffer);
    buffer.RasteriseOccluder(OcclusionBufferTests::kWall);
    EXPECT_FALSE(buffer.IsOccluded(MakeBox(-1e30f, -1e30f, -21, 1e30f, 1e30f, -20)));
    EXPECT_TRUE(buffer.IsOccluded(MakeBox(-1, -1, -1e30f, 1, 1, -20))) << "reaching far away behind the wall";
    // An occluder whose corners land far off the screen is left out rather than drawn with
    // edge tests that have lost their precision; one off to the side never covers the middle.
    for (const occlusionkit::Box& occluder :
         {MakeBox(-1e30f, -1e30f, -10.5f, 1e30f, 1e30f, -10), MakeBox(1e29f, -1e30f, -10.5f, 1e30f, 1e30f, -10)})
    {
        // A fresh buffer for each occluder, as the wall drawn above would hide the queried box by
        // itself.
        occlusionkit::OcclusionBuffer huge;
        OcclusionBufferTests::SetCamera(huge);
        huge.RasteriseOccluder(occluder);
        EXPECT_FALSE(huge.IsOccluded(MakeBox(-1, -1, -21, 1, 1, -20)));
    }
}

TEST(OcclusionBuffer, OccludersThatCannotBeDrawnHideNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const occlusionkit::Box behind = MakeBox(-1, -1, -21, 1, 1, -20);
    // Each is close to the wall that hides this same box in the other tests, apart from one flaw,
    // so a "hidden" here would mean that the flawed box was drawn.
    const occlusionkit::Box occluders[] = {
        MakeBox(-5, -5, -10.5f, 5, 5, 1),   // crossing the near plane
        MakeBox(5, 5, -10, -5, -5, -10.5f), // corners swapped
        MakeBox(-5, -5, nan, 5, 5, -10),
    };
    for (const occlusionkit::Box& occluder : occluders)
    {
        occlusionkit::OcclusionBuffer buffer;
        OcclusionBufferTests::SetCamera(buffer);
        buffer.RasteriseOccluder(occluder);
        EXPECT_FALSE(buffer.IsOccluded(behind));
    }
}

TEST(OcclusionBuffer, WithoutOccludersHidesNothingAndClearEmptiesIt)
{
    occlusionkit::OcclusionBuffer buffer;
    OcclusionBufferTests::SetCamera(buffer);
    for (const occlusionkit::Box& box : {MakeBox(-1, -1, -21, 1, 1, -20), MakeBox(-50, -50, -99, 50, 50, -98),
                                         MakeBox(-0.1f, -0.1f, -1.2f, 0.1f, 0.1f, -1.1f)})
        EXPECT_FALSE(buffer.IsOccluded(box));
    buffer.RasteriseOccluder(OcclusionBufferTests::kWall);
    const occlusionkit::Box behind = MakeBox(-1, -1, -21, 1, 1, -20);
    // Without this check the last one would prove nothing, as an empty buffer answers false too.
    ASSERT_TRUE(buffer.IsOccluded(behind));
    buffer.Clear();
    EXPECT_FALSE(buffer.IsOccluded(behind));
}
