// The filled sprite type: bars that grow along one axis and wedges that sweep around a
// corner, an edge's middle or the centre. Quads are checked as tables (count, covered area,
// texture coordinates following the corners) and as pixels drawn on Mesa.
#include <gc/gc_allocator.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UISpriteBase;

// Holds what one OnFill call produced, as plain vectors. Four consecutive xy entries make one
// quad, and uv is read with the same index as xy, so both must keep the order in which the widget
// wrote them.
struct FillQuads
{
    std::vector<Vector3> xy;
    std::vector<Vector2> uv;
    int Quads() const { return static_cast<int>(xy.size() / 4); }
    // Area of quad q (its corners in drawing order; cut corners may coincide).
    float Area(int q) const
    {
        // Shoelace sum over the four edges, which gives twice the signed area. A quad whose cut
        // made two corners coincide is still measured correctly, because the edge between equal
        // points adds zero and the remaining edges describe the triangle.
        float twice = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            const Vector3& a = xy[size_t(q * 4 + i)];
            // The modulo closes the outline: the last corner pairs with the first one of the same
            // quad, not with the next quad's.
            const Vector3& b = xy[size_t(q * 4 + (i + 1) % 4)];
            twice += a.x * b.y - b.x * a.y;
        }
        // The sign only tells the winding, so it is dropped. For the bar from (-50, -50) to (-25,
        // 50) the sum is 5000 in magnitude and the area 2500.
        return std::fabs(twice) * 0.5f;
    }
    // Adds absolute areas, so quads wound in opposite directions can't cancel out. Overlapping
    // quads would be counted twice and show up as too large a total.
    float TotalArea() const
    {
        float sum = 0.0f;
        for (int q = 0; q < Quads(); ++q)
            sum += Area(q);
        return sum;
    }
};

class SpriteFillTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
        const char* shader = XUI::kUIDefaultShader;
        // The shader is added only when the lookup finds no live one, so a shader that is already
        // registered isn't added a second time.
        if (!MovraEngine::Object::op_Implicit(MovraEngine::Shader::Find(tressel::NewString(shader))))
            WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Panel = WidgetTests::MakeObject("FillPanel")->AddComponent<XUI::UIPanel>();
        m_Panel->Start();
        // The panel goes in first, so Frame updates it ahead of the widgets that MakeFilled
        // appends.
        m_Rects.push_back(m_Panel);
        m_Texture = WidgetTests::MakeTexture(16, 16);
    }
    void TearDown() override
    {
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        // This is a static field, so its value would otherwise carry over from this test into the
        // next one.
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // Makes a square widget below the panel's object. All fill settings are in place before Start
    // runs, and the widget is added to m_Rects because Frame updates nothing but the rects listed
    // there.
    XUI::UITexture* MakeFilled(const char* name, int size, int direction, float amount, bool invert)
    {
        MovraEngine::GameObject* object = WidgetTests::MakeObject(name, m_Panel->get_gameObject());
        XUI::UITexture* widget = object->AddComponent<XUI::UITexture>();
        widget->set_mainTexture(m_Texture);
        widget->SetDimensions(size, size);
        widget->set_type(UISpriteBase::Filled);
        widget->set_fillDirection(direction);
        widget->set_fillAmount(amount);
        widget->set_invertFill(invert);
        widget->Start();
        m_Rects.push_back(widget);
        return widget;
    }
    // Calls OnFill directly and copies the result, so table checks need neither a Frame call nor
    // any rendering. Each call uses new lists, so one widget can be measured repeatedly with
    // different settings.
    static FillQuads Quads(XUI::UITexture* widget)
    {
        auto* v = XUI::GrowList<Vector3>::New();
        auto* u = XUI::GrowList<Vector2>::New();
        auto* c = XUI::GrowList<Color32>::New();
        widget->OnFill(v, u, c);
        FillQuads out;
        // The bound is count, the number of entries written, and not the size of the backing
        // array.
        for (int32_t i = 0; i < v->count; ++i)
            out.xy.push_back(v->items->Items()[i]);
        for (int32_t i = 0; i < u->count; ++i)
            out.uv.push_back(u->items->Items()[i]);
        // Each vertex needs its own colour. A mismatch is reported without stopping, so the caller
        // still gets the quads.
        EXPECT_EQ(c->count, v->count);
        return out;
    }
    // Runs one frame by hand: time advances first, then the live and enabled rects update, and the
    // panel's LateUpdate comes last so that it sees the widgets' updated state.
    void Frame()
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        for (XUI::UIAnchoredRect* rect : m_Rects)
            if (XUI::RectAlive(rect) && rect->get_enabled())
                rect->Update();
        m_Panel->LateUpdate();
    }
    XUI::UIPanel* m_Panel = nullptr;
    MovraEngine::Texture2D* m_Texture = nullptr;
    // The vector's storage lies on the ordinary heap, which the collector doesn't scan by default.
    // The traceable allocator makes it scan these pointers, so the rects listed here stay
    // reachable.
    std::vector<XUI::UIAnchoredRect*, traceable_allocator<XUI::UIAnchoredRect*>> m_Rects;
};

TEST_F(SpriteFillTest, QuadCountsAndCoveredAreasFollowTheAmount)
{
    struct Case
    {
        int direction;
        float amount;
        bool invert;
        int quads;
        float area; // fraction of the rectangle
    };
    // Radial amounts from 0.125 up end on an edge or a diagonal of the piece they cut, where
    // covered area equals the amount. In between they differ, since the amount measures angle. For
    // example, 0.625 of Radial360 is two full quarters and half of a third: 2500 + 2500 + 1250 =
    // 6250 of 10000.
    const Case cases[] = {
        {UISpriteBase::Horizontal, 0.0005f, false, 0, 0.0f},
        {UISpriteBase::Vertical, 0.0005f, true, 0, 0.0f},
        {UISpriteBase::Radial90, 0.0005f, false, 0, 0.0f},
        {UISpriteBase::Radial180, 0.0005f, true, 0, 0.0f},
        {UISpriteBase::Radial360, 0.0005f, false, 0, 0.0f},
        {UISpriteBase::Horizontal, 0.25f, false, 1, 0.25f},
        {UISpriteBase::Vertical, 0.6f, true, 1, 0.6f},
        {UISpriteBase::Radial90, 1.0f, false, 1, 1.0f},
        {UISpriteBase::Radial90, 0.5f, false, 1, 0.5f},
        {UISpriteBase::Radial90, 0.5f, true, 1, 0.5f},
        {UISpriteBase::Radial180, 0.5f, false, 1, 0.5f},
        {UISpriteBase::Radial180, 0.25f, true, 1, 0.25f},
        {UISpriteBase::Radial180, 0.75f, false, 2, 0.75f},
        // Exactly one quarter left at 0.25; every quarter at 1.
        {UISpriteBase::Radial360, 0.25f, false, 1, 0.25f},
        {UISpriteBase::Radial360, 0.25f, true, 1, 0.25f},
        {UISpriteBase::Radial360, 0.125f, false, 1, 0.125f},
        {UISpriteBase::Radial360, 0.625f, true, 3, 0.625f},
        {UISpriteBase::Radial360, 1.0f, false, 1, 1.0f},
        // Directions outside the five draw the whole rectangle.
        {7, 0.3f, false, 1, 1.0f},
    };
    // One widget serves all cases. Each pass sets direction, amount and inversion again, so the
    // values given here don't affect the results.
    XUI::UITexture* widget = MakeFilled("Fill", 100, 0, 1.0f, false);
    for (const Case& c : cases)
    {
        widget->set_fillDirection(c.direction);
        widget->set_fillAmount(c.amount);
        widget->set_invertFill(c.invert);
        const FillQuads q = Quads(widget);
        const std::string where = "direction " + std::to_string(c.direction) + " amount " +
                                  std::to_string(c.amount) + (c.invert ? " inverted" : "");
        EXPECT_EQ(q.Quads(), c.quads) << where;
        EXPECT_NEAR(q.TotalArea() / 10000.0f, c.area, 0.002f) << where;
        // The texture follows the shape: the full texture spans the rectangle -50..50.
        for (size_t i = 0; i < q.xy.size(); ++i)
        {
            EXPECT_NEAR(q.uv[i].x, (q.xy[i].x + 50.0f) / 100.0f, 1e-5f) << where << " corner " << i;
            EXPECT_NEAR(q.uv[i].y, (q.xy[i].y + 50.0f) / 100.0f, 1e-5f) << where << " corner " << i;
        }
    }
}

// Area alone can't tell which end a bar starts from, so this compares two opposite corners, which
// together fix the rectangle. A quarter of 100 units gives a 25 unit bar, from -50 to -25 or,
// inverted, from 25 to 50.
TEST_F(SpriteFillTest, LinearBarsGrowFromTheirStartOrFromTheOtherEndWhenInverted)
{
    struct Case
    {
        int direction;
        bool invert;
        Vector4 rect; // x0, y0, x1, y1 of the one quad
    };
    const Case cases[] = {{UISpriteBase::Horizontal, false, Vector4(-50, -50, -25, 50)},
                          {UISpriteBase::Horizontal, true, Vector4(25, -50, 50, 50)},
                          {UISpriteBase::Vertical, false, Vector4(-50, -50, 50, -25)},
                          {UISpriteBase::Vertical, true, Vector4(-50, 25, 50, 50)}};
    XUI::UITexture* widget = MakeFilled("Bar", 100, 0, 0.25f, false);
    for (const Case& c : cases)
    {
        widget->set_fillDirection(c.direction);
        widget->set_invertFill(c.invert);
        const FillQuads q = Quads(widget);
        // Must be fatal, because the lines below index corners that don't exist when no quad was
        // drawn.
        ASSERT_EQ(q.Quads(), 1);
        EXPECT_FLOAT_EQ(q.xy[0].x, c.rect.x) << c.direction << c.invert;
        EXPECT_FLOAT_EQ(q.xy[0].y, c.rect.y) << c.direction << c.invert;
        EXPECT_FLOAT_EQ(q.xy[2].x, c.rect.z) << c.direction << c.invert;
        EXPECT_FLOAT_EQ(q.xy[2].y, c.rect.w) << c.direction << c.invert;
    }
    // Flipped, the bar still grows from the left but shows the texture's right quarter.
    widget->set_fillDirection(UISpriteBase::Horizontal);
    // The last case left inversion on, so it has to be cleared before the flipped bar is measured.
    widget->set_invertFill(false);
    widget->set_flip(UISpriteBase::Horizontally);
    const FillQuads flipped = Quads(widget);
    ASSERT_EQ(flipped.Quads(), 1);
    EXPECT_FLOAT_EQ(flipped.uv[0].x, 1.0f);
    EXPECT_FLOAT_EQ(flipped.uv[2].x, 0.75f);
}

TEST_F(SpriteFillTest, RadialCutKeepsOrDropsAQuarterAtTheEnds)
{
    struct Case
    {
        float amount;
        bool invert;
        int corner;
        bool drawn;
        float area;
    };
    // Corner 0 is even: amount 1 keeps the square untouched; inverted the cut still runs
    // (angle 0) and keeps the full square. Odd corners flip the sense.
    const Case cases[] = {{0.0005f, false, 0, false, 0.0f}, {1.0f, false, 0, true, 1.0f},
                          {1.0f, true, 0, true, 1.0f},      {1.0f, false, 1, true, 1.0f},
                          {0.5f, false, 1, true, 0.5f},     {0.5f, true, 2, true, 0.5f},
                          {0.25f, false, 3, true, 0.5f * std::tan(0.25f * 1.5707964f)}};
    // The expected 0.25 result isn't a quarter: the cut runs at 22.5 degrees, leaving a triangle
    // of 0.5 * tan(22.5 degrees), about 0.207 of the unit square.
    for (const Case& c : cases)
    {
        // RadialCut changes both arrays in place, so each case starts from a fresh unit square.
        // Positions and texture coordinates begin equal, and must therefore still be equal after
        // any cut.
        Vector2 xy[4] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
        Vector2 uv[4] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
        EXPECT_EQ(UISpriteBase::RadialCut(xy, uv, c.amount, c.invert, c.corner), c.drawn) << c.amount;
        if (!c.drawn)
            continue;
        float twice = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            twice += xy[i].x * xy[(i + 1) % 4].y - xy[(i + 1) % 4].x * xy[i].y;
            EXPECT_FLOAT_EQ(uv[i].x, xy[i].x);
            EXPECT_FLOAT_EQ(uv[i].y, xy[i].y);
        }
        EXPECT_NEAR(std::fabs(twice) * 0.5f, c.area, 1e-4f) << c.amount << " corner " << c.corner;
    }
}

Color32 SpriteFillPixel(const std::vector<uint8_t>& frame, int x, int y)
{
    const std::vector<int> p = WidgetTests::PixelAt(frame, x, y);
    return Color32(uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3]));
}

TEST_F(SpriteFillTest, FilledSpritesCoverTheirPartOnMesa)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    // Four 24 x 24 widgets, one per quarter of the 64 x 64 frame (centres at +-16).
    struct Case
    {
        int direction;
        float amount;
        bool invert;
        Vector2 centre;
        // A full quarter is 12 x 12 = 144 pixels. Vertical 0.25 lights 6 of 24 rows, so 12 x 6 =
        // 72 per upper quarter. Radial180 at 0.75 fills the left half and cuts the right half
        // along its diagonal, which splits that half's 144 lit pixels into 108 above and 36 below.
        int lit[4]; // lit pixels in the widget's quarters: top-left, top-right, bottom-left, bottom-right
    };
    const Case cases[] = {
        {UISpriteBase::Horizontal, 0.5f, false, Vector2(-16, 16), {144, 0, 144, 0}},
        {UISpriteBase::Vertical, 0.25f, true, Vector2(16, 16), {72, 72, 0, 0}},
        {UISpriteBase::Radial360, 0.25f, false, Vector2(-16, -16), {144, 0, 0, 0}},
        {UISpriteBase::Radial180, 0.75f, false, Vector2(16, -16), {144, 108, 144, 36}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        XUI::UITexture* widget =
            MakeFilled(("Filled" + std::to_string(index++)).c_str(), 24, c.direction, c.amount, c.invert);
        widget->get_transform()->set_localPosition(Vector3(c.centre.x, c.centre.y, 0));
    }
    // One frame covers all four widgets, so it has to come after the loop has placed them and
    // before rendering.
    Frame();
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    WidgetTests::ExpectPicture(frame, "filled.png");
    for (const Case& c : cases)
    {
        // The widget's top-left pixel in the frame (y from the top).
        const int left = 32 + int(c.centre.x) - 12;
        // Widget y points up while frame rows count down, hence the subtraction. A centre of (-16,
        // 16) gives left 4 and top 4, so that widget covers pixels 4 to 27 both ways.
        const int top = 32 - int(c.centre.y) - 12;
        int lit[4] = {0, 0, 0, 0};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (SpriteFillPixel(frame, left + x, top + y).r > 128)
                    ++lit[(y < 12 ? 0 : 2) + (x < 12 ? 0 : 1)];
        // The margin of 6 pixels allows for those on a diagonal edge, which rasterisation may put
        // on either side.
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(lit[q], c.lit[q], 6) << "direction " << c.direction << " quarter " << q;
    }
}
} // namespace
