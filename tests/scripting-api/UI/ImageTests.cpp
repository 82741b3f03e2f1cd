// Images and raw images: property setters, native size, aspect, the alpha hit test and every
// mesh kind, vertices compared exactly.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <cmath>
#include <vector>

#include "platform/tressel/Class.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Core/RawImage.h"
#include "scripting-api/UI/Core/VertexEffects.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Rect;
using MovraEngine::UIVertex;
using MovraEngine::Vector2;
using MovraEngine::Vector4;
using UI::FillMethod;
using UI::ImageType;

// These tests check the meshes that images and raw images send to their renderers, along with
// setters, native sizes and the alpha hit test. The fixture makes a canvas; a test puts an image
// on it, sets properties and calls Drawn, which renders and returns the vertices for
// ExpectPositions. The `item` field ties these together, as it names the object that Drawn reads.
// Quads are four vertices each, from the lower left clockwise to the lower right, so vertex
// indices below follow from the quad order.
struct Point
{
    float x, y;
};

// The count must match exactly, and a mismatch ends only this helper. Zero tolerance demands equal
// floats; a tolerance is passed where the expected values come from rounded arithmetic such as a
// tangent.
void ExpectPositions(const std::vector<UIVertex>& v, std::initializer_list<Point> expected, float tolerance = 0.0f)
{
    ASSERT_EQ(v.size(), expected.size());
    size_t i = 0;
    for (const Point& p : expected)
    {
        if (tolerance == 0.0f)
        {
            EXPECT_EQ(v[i].position.x, p.x) << i;
            EXPECT_EQ(v[i].position.y, p.y) << i;
        }
        else
        {
            EXPECT_NEAR(v[i].position.x, p.x, tolerance) << i;
            EXPECT_NEAR(v[i].position.y, p.y, tolerance) << i;
        }
        ++i;
    }
}

class UIImageTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        canvasObject = MakeCanvas("canvas");
    }
    // Remembers the new object in `item`, so a later call redirects Drawn and RectOf(item) to the
    // newest image. The sprite may be null and is set after the image was enabled.
    UI::ImageGraphic* Image(float width, float height, MovraEngine::Sprite* sprite)
    {
        item = MakeUI("image", canvasObject, width, height);
        UI::ImageGraphic* image = Add<UI::ImageGraphic>(item);
        image->set_sprite(sprite);
        return image;
    }
    // Rendering first makes pending setter changes show in the result. With nothing queued it
    // returns the vertices of the last rebuild.
    std::vector<UIVertex> Drawn()
    {
        RenderCanvases();
        return VerticesOf(item);
    }
    MovraEngine::GameObject* canvasObject = nullptr;
    MovraEngine::GameObject* item = nullptr;
};

TEST_F(UIImageTest, SettersClampTheAmountAndResetTheOriginAndOnlyChangesMark)
{
    UI::ImageGraphic* image = Image(10, 10, nullptr);
    // Clears the marks left by creating the image, so the flag below reflects the setter alone.
    RenderCanvases();
    image->set_fillAmount(1.5f);
    EXPECT_EQ(image->fillAmount, 1.0f);
    EXPECT_FALSE(image->verticesDirty) << "1.5 clamps to the 1 already stored";
    image->set_fillAmount(0.5f);
    EXPECT_TRUE(image->verticesDirty);
    image->set_fillMethod(FillMethod::Radial180);
    // The origin is set after the method because changing the method resets it. 3 is valid for
    // both radial methods here, so the 0 below can only come from that reset.
    image->set_fillOrigin(3);
    image->set_fillMethod(FillMethod::Radial360);
    EXPECT_EQ(image->fillOrigin, 0) << "reset even when valid for the new method";
    // Origins outside the method's range become 0 through the property too.
    struct Case
    {
        FillMethod method;
        int32_t origin, kept;
    };
    // An origin out of range falls back to 0 and is not clamped to the nearest valid one:
    // Horizontal with 2 gives 0, not 1.
    for (const Case& c : {Case{FillMethod::Horizontal, 1, 1}, Case{FillMethod::Horizontal, 2, 0},
                          Case{FillMethod::Radial90, 3, 3}, Case{FillMethod::Radial90, 7, 0},
                          Case{FillMethod::Radial180, -1, 0}})
    {
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        EXPECT_EQ(image->fillOrigin, c.kept) << c.origin;
    }
}

TEST_F(UIImageTest, LoadedOriginsOutsideTheMethodsRangeBecomeZero)
{
    UI::ImageGraphic* image = Image(10, 10, nullptr);
    // Writes the fields directly, past the setters, as loading does. OnAfterDeserialize then has
    // to bring them into range.
    image->fillMethod = FillMethod::Vertical;
    image->fillOrigin = 3;
    image->fillAmount = 2.0f;
    image->OnAfterDeserialize();
    EXPECT_EQ(image->fillOrigin, 0);
    EXPECT_EQ(image->fillAmount, 1.0f);
    image->fillMethod = FillMethod::Radial180;
    image->fillOrigin = 3;
    image->OnAfterDeserialize();
    // Unlike the method setter, loading keeps an origin that is valid for the method.
    EXPECT_EQ(image->fillOrigin, 3);
}

TEST_F(UIImageTest, NativeSizeAndTheLayoutAnswersComeFromTheSprite)
{
    UI::ImageGraphic* image = Image(10, 10, MakeSprite(200, 100, Vector4(0, 0, 0, 0)));
    MovraEngine::RectTransform* rect = RectOf(item);
    // Spread anchors would make sizeDelta an offset from the parent's size. SetNativeSize moves
    // the maximum anchor onto the minimum, so sizeDelta becomes the size itself.
    rect->set_anchorMin(Vector2(0.2f, 0.3f));
    rect->set_anchorMax(Vector2(0.8f, 0.9f));
    image->SetNativeSize();
    EXPECT_EQ(rect->get_sizeDelta().x, 200.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 100.0f);
    EXPECT_EQ(rect->get_anchorMax().x, 0.2f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.3f);
    EXPECT_EQ(image->get_preferredWidth(), 200.0f);
    EXPECT_EQ(image->get_preferredHeight(), 100.0f);
    // The sprite answers for the preferred size only; the flexible width stays at -1.
    EXPECT_EQ(image->get_flexibleWidth(), -1.0f);
}

TEST_F(UIImageTest, PreserveAspectFitsA2To1SpriteCentredInASquare)
{
    UI::ImageGraphic* image = Image(100, 100, MakeSprite(200, 100, Vector4(0, 0, 0, 0)));
    image->set_preserveAspect(true);
    // The 2 to 1 sprite takes the full width of 100 and a height of 100 / 2 = 50, centred between
    // -25 and 25.
    ExpectPositions(Drawn(), {{-50, -25}, {-50, 25}, {50, 25}, {50, -25}});
}

TEST_F(UIImageTest, WithoutASpriteTheDefaultQuadIsDrawn)
{
    Image(20, 10, nullptr);
    const std::vector<UIVertex> v = Drawn();
    ExpectPositions(v, {{-10, -5}, {-10, 5}, {10, 5}, {10, -5}});
    EXPECT_EQ(v[2].uv0.x, 1.0f);
    EXPECT_EQ(v[2].uv0.y, 1.0f);
}

TEST_F(UIImageTest, SlicedBordersShrinkToFitAndTheCentreCanBeLeftOut)
{
    // Borders of 20 and 40 units in a rect 30 wide become 10 and 20: the centre column is empty.
    UI::ImageGraphic* image = Image(30, 100, MakeSprite(80, 80, Vector4(20, 10, 40, 10)));
    image->set_type(ImageType::Sliced);
    std::vector<UIVertex> v = Drawn();
    // Nine quads of four vertices; the centre column still counts although it has no width.
    ASSERT_EQ(v.size(), 36u);
    // Quads run column by column from the left, each from the bottom up. Quad 3, the bottom of the
    // centre column, thus starts at vertex 12, and quad 6, the bottom right one, ends at vertex
    // 27.
    EXPECT_EQ(v[0].position.x, -15.0f);
    EXPECT_EQ(v[3].position.x, -5.0f);  // left column: 10
    EXPECT_EQ(v[12].position.x, -5.0f); // centre column starts
    EXPECT_EQ(v[15].position.x, -5.0f); // ... and ends at once
    EXPECT_EQ(v[27].position.x, 15.0f);
    // The vertical borders of 10 and 10 fit into 100, so they keep their size: -50 + 10 = -40.
    EXPECT_EQ(v[1].position.y, -40.0f); // bottom row: 10
    image->set_fillCenter(false);
    // Only the middle quad goes, and 36 - 4 = 32.
    EXPECT_EQ(Drawn().size(), 32u);
}

TEST_F(UIImageTest, ASlicedSpriteWithoutBorderIsOneQuadWhateverTheAspectFlag)
{
    UI::ImageGraphic* image = Image(100, 100, MakeSprite(200, 100, Vector4(0, 0, 0, 0)));
    image->set_type(ImageType::Sliced);
    image->set_preserveAspect(true);
    // The quad fills the whole square, where a simple image with the same sprite and flag would be
    // 50 high.
    ExpectPositions(Drawn(), {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}});
}

TEST_F(UIImageTest, TilesAreCappedAtAHundredPerAxis)
{
    // A 1-unit tile across 1000 units: 100 tiles of 10 per row.
    UI::ImageGraphic* image = Image(1000, 1, MakeSprite(1, 1, Vector4(0, 0, 0, 0)));
    image->set_type(ImageType::Tiled);
    const std::vector<UIVertex> v = Drawn();
    ASSERT_EQ(v.size() % 4, 0u);
    EXPECT_EQ(v[0].position.x, -500.0f);
    EXPECT_EQ(v[3].position.x, -490.0f);
    EXPECT_EQ(v[4].position.x, -490.0f);
    size_t firstRow = 0;
    // Looks at the first vertex of each quad and counts those level with the very first one, which
    // are the tiles of the bottom row.
    for (size_t q = 0; q < v.size(); q += 4)
        firstRow += v[q].position.y == v[0].position.y ? 1 : 0;
    EXPECT_EQ(firstRow, 100u);
}

TEST_F(UIImageTest, ALastPartialTileTakesThatPartOfTheTexture)
{
    // A 10-unit tile across 25: three columns, the last half a tile with half the texture.
    UI::ImageGraphic* image = Image(25, 10, MakeSprite(10, 10, Vector4(0, 0, 0, 0)));
    image->set_type(ImageType::Tiled);
    const std::vector<UIVertex> v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    // Tiles start at -12.5, -2.5 and 7.5. The third has 5 of its 10 units left before the edge at
    // 12.5, so its texture ends at 0.5.
    EXPECT_EQ(v[8].position.x, 7.5f);
    EXPECT_EQ(v[10].position.x, 12.5f);
    EXPECT_EQ(v[10].uv0.x, 0.5f);
    // The second tile is whole and reaches the full texture width.
    EXPECT_EQ(v[6].uv0.x, 1.0f);
}

TEST_F(UIImageTest, LinearFillsTakeThePartNextToTheirOrigin)
{
    UI::ImageGraphic* image = Image(100, 100, MakeSprite(8, 8, Vector4(0, 0, 0, 0)));
    image->set_type(ImageType::Filled);
    image->set_fillMethod(FillMethod::Horizontal);
    image->set_fillAmount(0.0005f);
    // An amount this close to zero sends no vertices at all, not a very thin quad.
    EXPECT_TRUE(Drawn().empty());
    image->set_fillOrigin(1);
    image->set_fillAmount(0.25f);
    const std::vector<UIVertex> v = Drawn();
    // Origin 1 is the right edge, so a quarter of 100 covers x from 25 to 50. The texture is
    // cropped to match, from 0.75 to 1, and not squeezed.
    ExpectPositions(v, {{25, -50}, {25, 50}, {50, 50}, {50, -50}});
    EXPECT_EQ(v[0].uv0.x, 0.75f);
    EXPECT_EQ(v[2].uv0.x, 1.0f);
}

TEST_F(UIImageTest, RadialFillsSweepTheQuad)
{
    UI::ImageGraphic* image = Image(100, 100, MakeSprite(8, 8, Vector4(0, 0, 0, 0)));
    image->set_type(ImageType::Filled);
    image->set_fillMethod(FillMethod::Radial90);
    // A quarter of 90 degrees is 22.5. A ray at that angle from the lower left corner crosses the
    // 100 wide quad and meets the far edge about 41.4 along, at about -8.6.
    const float cut = -50.0f + 100.0f * std::tan(0.39269908f); // 22.5 degrees
    image->set_fillClockwise(false);
    image->set_fillAmount(0.25f);
    // The sweep starts at the bottom edge and leaves a triangle; two vertices share the cut point
    // to keep the count at four.
    ExpectPositions(Drawn(), {{-50, -50}, {50, cut}, {50, cut}, {50, -50}}, 1e-3f);
    image->set_fillClockwise(true);
    // Clockwise starts at the left edge, so the ray meets the top edge instead and the cut becomes
    // an x.
    ExpectPositions(Drawn(), {{-50, -50}, {-50, 50}, {cut, 50}, {cut, 50}}, 1e-3f);
    // Almost full: counter-clockwise draws the whole quad, clockwise leaves a sliver.
    image->set_fillAmount(0.9995f);
    image->set_fillClockwise(false);
    ExpectPositions(Drawn(), {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}});
    image->set_fillClockwise(true);
    // The undrawn part is 0.0005 of a quarter turn, about 0.000785 radians, which lifts the lower
    // right corner by about 0.08.
    const float sliver = 100.0f * std::sin(0.0005f * 1.5707964f);
    ExpectPositions(Drawn(), {{-50, -50}, {-50, 50}, {50, 50}, {50, -50 + sliver}}, 1e-3f);
    // Half of a full turn clockwise from the lower left: exactly the left half.
    image->set_fillMethod(FillMethod::Radial360);
    image->set_fillAmount(0.5f);
    // Each quarter of the rect is a quad of its own. The two left ones are full, and the two right
    // ones send no vertices.
    ExpectPositions(Drawn(), {{-50, -50}, {-50, 0}, {0, 0}, {0, -50}, {-50, 0}, {-50, 50}, {0, 50}, {0, 0}});
}

// Alpha is the lowest byte, so columns 0 to 7 are white but fully transparent and columns 8 to 15
// are opaque.
uint32_t RightHalfOpaque(int x, int) { return x >= 8 ? 0xFFFFFFFFu : 0xFFFFFF00u; }

TEST_F(UIImageTest, TheAlphaHitTestRefusesTransparentPixels)
{
    UI::ImageGraphic* image = Image(100, 100, MakeSprite(16, 4, Vector4(0, 0, 0, 0), 100.0f, &RightHalfOpaque));
    // The image is centred at x 568 on the screen and is 100 wide, so these points lie at 0.1 and
    // 0.9 of its width: columns 1 and 14 of the 16.
    const Vector2 left(568 - 40, 320), right(568 + 40, 320);
    EXPECT_TRUE(image->AcceptsRaycastAt(left, nullptr)) << "threshold 1 accepts everything";
    image->set_eventAlphaThreshold(0.5f);
    EXPECT_FALSE(image->AcceptsRaycastAt(left, nullptr));
    EXPECT_TRUE(image->AcceptsRaycastAt(right, nullptr));
    // The image is a filter on its own object, so its refusal also decides the graphic's general
    // raycast check.
    EXPECT_FALSE(image->PassesRaycastFilters(left, nullptr));
}

// --- Raw images ---
TEST_F(UIImageTest, ARawImageStopsShortOfItsRectForAnOddRegionSize)
{
    item = MakeUI("raw", canvasObject, 101, 64);
    // With the pivot in the lower left corner, positions count from 0 and the shortfall shows at
    // the right edge alone.
    RectOf(item)->set_pivot(Vector2(0, 0));
    auto* raw = Add<UI::RawImage>(item);
    raw->set_texture(MakeTexture(101, 64));
    // 101 rounds up to 102: the right edge stops at 101 * 101 / 102; the even 64 reaches the top.
    const float x1 = 101.0f * 101.0f / 102.0f;
    ExpectPositions(Drawn(), {{0, 0}, {0, 64}, {x1, 64}, {x1, 0}}, 1e-3f);
    // The edge lies near 100.01, so this bound shows the gap is real and far larger than the
    // tolerance above.
    EXPECT_LT(Drawn()[2].position.x, 101.0f - 0.5f);
    raw->set_uvRegion(Rect(0, 0, 1, 1));
    // The whole texture is already the region, so setting it again marks nothing; the renders
    // above had cleared the flag.
    EXPECT_FALSE(raw->verticesDirty);
    raw->set_uvRegion(Rect(0, 0, 0.5f, 1));
    EXPECT_TRUE(raw->verticesDirty);
    const std::vector<UIVertex> v = Drawn();
    EXPECT_EQ(v[2].uv0.x, 0.5f);
}

TEST_F(UIImageTest, ARawImagesNativeSizeIsItsRegionOfTheTexture)
{
    item = MakeUI("raw", canvasObject, 10, 10);
    auto* raw = Add<UI::RawImage>(item);
    raw->set_texture(MakeTexture(256, 32));
    raw->set_uvRegion(Rect(0, 0, 0.5f, 1));
    raw->SetNativeSize();
    // Half of the 256 pixel width is 128, and the full height stays 32.
    EXPECT_EQ(RectOf(item)->get_sizeDelta().x, 128.0f);
    EXPECT_EQ(RectOf(item)->get_sizeDelta().y, 32.0f);
}

TEST_F(UIImageTest, ARawImagesRegionIsReachedByItsAccessorNames)
{
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::RawImage>(), "get_uvRegion", 0).method, nullptr);
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::RawImage>(), "set_uvRegion", 1).method, nullptr);
}
} // namespace


namespace
{
TEST_F(UIImageTest, RebuildingAnImageInTheSteadyStateAllocatesNothing)
{
    UI::ImageGraphic* image = Image(120, 60, MakeSprite(32, 32, Vector4(8, 8, 8, 8)));
    image->set_type(ImageType::Sliced);
    Add<UI::Shadow>(item);
    auto rebuild = [&](int i) {
        // The alpha alternates so that every call is a real change, even from the last warm-up
        // call (0.5) to the first measured one (1). An equal colour would queue no rebuild and the
        // loop would measure nothing.
        image->set_color(MovraEngine::Color(1, 1, 1, i % 2 == 0 ? 1.0f : 0.5f));
        RenderCanvases();
    };
    for (int i = 0; i < 4; ++i)
        rebuild(i); // fills the pools
    // The collector's running total of allocated bytes does not fall when memory is freed, so any
    // allocation in the loop shows up in the difference.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 50; ++i)
        rebuild(i);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    // Nine sliced quads make 36 vertices and the shadow doubles them.
    EXPECT_EQ(VerticesOf(item).size(), 72u);
    // Nothing queued: a render does no work at all.
    const size_t idle = GC_get_total_bytes();
    for (int i = 0; i < 50; ++i)
        RenderCanvases();
    EXPECT_EQ(GC_get_total_bytes() - idle, 0u);
}
} // namespace
