// Widgets in panels: sizes, pivots and aspect modes, the texture widget's fills, batching
// of consecutive widgets into draw calls by texture in depth order, refills of only the
// changed draw call, render-queue numbering across panels, culling by the clip region,
// and a frame of texture widgets drawn by a camera on Mesa.
#include <gc/gc_allocator.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui-widgets/draw/PanelRendererGroup.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;
using XUI::UIDrawCall;
using XUI::UIPanel;
using XUI::UITexture;
using XUI::UIWidget;

MovraEngine::Shader* DefaultShader()
{
    MovraEngine::Shader* found = MovraEngine::Shader::Find(tressel::NewString(XUI::kUIDefaultShader));
    if (MovraEngine::Object::op_Implicit(found))
        return found;
    return WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
}

class WidgetPanelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        UIDrawCall::ReleaseAll();
        DefaultShader();
        const std::pair<const char*, const char*> clipped[] = {
            {"XUI-Unlit-Transparent-Colored-1.shader", "Hidden/XUI/Unlit Transparent Colored 1"},
            {"XUI-Unlit-Transparent-Colored-2.shader", "Hidden/XUI/Unlit Transparent Colored 2"}};
        for (const auto& [file, name] : clipped)
            if (!MovraEngine::Object::op_Implicit(MovraEngine::Shader::Find(tressel::NewString(name))))
                WidgetTests::AddShader(WidgetTests::ShaderFileText(file));
    }
    void TearDown() override
    {
        UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        UIPanel::mUpdateFrame = -1;
    }
    UIPanel* MakePanel(const char* name, MovraEngine::GameObject* parent = nullptr)
    {
        MovraEngine::GameObject* object = WidgetTests::MakeObject(name, parent);
        UIPanel* panel = object->AddComponent<UIPanel>();
        panel->Start();
        m_Rects.push_back(panel);
        return panel;
    }
    UITexture* MakeTexture(UIPanel* panel, const char* name, MovraEngine::Texture* texture, int depth, int width,
                           int height, MovraEngine::GameObject* parent = nullptr)
    {
        MovraEngine::GameObject* object =
            WidgetTests::MakeObject(name, parent != nullptr ? parent : panel->get_gameObject());
        UITexture* widget = object->AddComponent<UITexture>();
        widget->set_mainTexture(texture);
        widget->set_depth(depth);
        widget->SetDimensions(width, height);
        widget->Start();
        m_Rects.push_back(widget);
        return widget;
    }
    // One engine frame: the frame count steps, every rect gets its update, then the
    // panels their late update.
    void Frame()
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        for (XUI::UIAnchoredRect* rect : m_Rects)
            if (XUI::RectAlive(rect) && rect->get_enabled())
                rect->Update();
        if (UIPanel::list != nullptr && UIPanel::list->count > 0)
            UIPanel::list->items->Items()[0]->LateUpdate();
    }
    std::vector<XUI::UIAnchoredRect*, traceable_allocator<XUI::UIAnchoredRect*>> m_Rects;
};

TEST_F(WidgetPanelTest, SizesPivotsAndAspectModesFollowTheirRules)
{
    UIPanel* panel = MakePanel("Panel");
    UIWidget* widget = WidgetTests::MakeObject("Plain", panel->get_gameObject())->AddComponent<UIWidget>();
    struct Case
    {
        UIWidget::AspectMode mode;
        float ratio;
        int setWidth;
        int setHeight;
        int width;
        int height;
        float ratioAfter;
    };
    const Case cases[] = {
        {UIWidget::AspectMode::Free, 1.0f, 1, 40, 2, 40, 2.0f / 40.0f},
        {UIWidget::AspectMode::BasedOnHeight, 2.0f, 300, 50, 100, 50, 2.0f},
        {UIWidget::AspectMode::BasedOnWidth, 4.0f, 80, 999, 80, 20, 4.0f},
        // A zero ratio names no height: the following side stays as it was.
        {UIWidget::AspectMode::BasedOnWidth, 0.0f, 60, 30, 60, 20, 0.0f},
        // A zero ratio makes the following width zero; an infinite one makes the height zero.
        {UIWidget::AspectMode::BasedOnHeight, 0.0f, 60, 30, 0, 30, 0.0f},
        {UIWidget::AspectMode::BasedOnWidth, INFINITY, 60, 30, 60, 0, INFINITY},
        // An infinite ratio names no width: it stays as it was.
        {UIWidget::AspectMode::BasedOnHeight, INFINITY, 60, 30, 10, 30, INFINITY},
    };
    for (const Case& c : cases)
    {
        widget->aspectMode = UIWidget::AspectMode::Free;
        widget->SetDimensions(10, 20);
        widget->aspectMode = c.mode;
        widget->aspectRatio = c.ratio;
        widget->set_width(c.setWidth);
        widget->set_height(c.setHeight);
        EXPECT_EQ(widget->get_width(), c.width) << static_cast<int>(c.mode) << " " << c.ratio;
        EXPECT_EQ(widget->get_height(), c.height) << static_cast<int>(c.mode) << " " << c.ratio;
        EXPECT_FLOAT_EQ(widget->aspectRatio, c.ratioAfter) << static_cast<int>(c.mode);
    }
    // Height 0 in the free mode stores the quotient and does not fail; a following-side mode
    // then leaves the sides as set.
    widget->aspectMode = UIWidget::AspectMode::Free;
    widget->SetDimensions(50, 25);
    widget->SetDimensions(50, 0);
    EXPECT_TRUE(std::isinf(widget->aspectRatio)) << widget->aspectRatio;
    widget->SetDimensions(0, 0);
    EXPECT_TRUE(std::isnan(widget->aspectRatio)) << widget->aspectRatio;
    widget->aspectMode = UIWidget::AspectMode::BasedOnHeight;
    widget->SetDimensions(30, 40);
    EXPECT_EQ(widget->get_width(), 30);
    EXPECT_EQ(widget->get_height(), 40);
    widget->aspectMode = UIWidget::AspectMode::Free;

    // The pivot setter keeps the rectangle where it was.
    widget->SetDimensions(100, 50);
    widget->get_transform()->set_localPosition(Vector3(0, 0, 0));
    widget->set_pivot(UIWidget::Pivot::TopLeft);
    const Vector3 at = widget->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(at.x, -50.0f);
    EXPECT_FLOAT_EQ(at.y, 25.0f);
    tressel::ArrayOf<Vector3>* corners = widget->get_localCorners();
    EXPECT_FLOAT_EQ(corners->Items()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(corners->Items()[0].y, -50.0f);
    widget->set_pivot(UIWidget::Pivot::Center);
    widget->set_drawRegion(Vector4(0, 0, 0.5f, 1));
    const Vector4 d = widget->get_drawingDimensions();
    EXPECT_FLOAT_EQ(d.x, -50.0f);
    EXPECT_FLOAT_EQ(d.z, 0.0f);
    EXPECT_FLOAT_EQ(d.w, 25.0f);
}

TEST_F(WidgetPanelTest, TextureFillsMakeSimpleSlicedTiledAndAdvancedQuads)
{
    UIPanel* panel = MakePanel("Panel");
    MovraEngine::Texture2D* texture = WidgetTests::MakeTexture(64, 64);
    UITexture* widget = MakeTexture(panel, "Texture", texture, 0, 100, 100);
    widget->set_border(Vector4(8, 8, 8, 8));
    struct Case
    {
        int type;
        int centre;
        int quads;
    };
    // Tiled: the inner 48 x 48 texels tile 100 units as 48, 48, 4 in each direction.
    const Case cases[] = {{XUI::UISpriteBase::Simple, 1, 1},
                          {XUI::UISpriteBase::Sliced, 1, 9},
                          {XUI::UISpriteBase::Sliced, 0, 8},
                          {XUI::UISpriteBase::Tiled, 1, 9},
                          {XUI::UISpriteBase::Advanced, 0, 8},
                          {XUI::UISpriteBase::Filled, 1, 1}};
    for (const Case& c : cases)
    {
        widget->set_type(c.type);
        widget->centerType = c.centre;
        auto* v = XUI::GrowList<Vector3>::New();
        auto* u = XUI::GrowList<Vector2>::New();
        auto* col = XUI::GrowList<Color32>::New();
        widget->OnFill(v, u, col);
        EXPECT_EQ(v->count, c.quads * 4) << c.type << " centre " << c.centre;
        EXPECT_EQ(u->count, v->count);
    }
    // The inner rectangle is the border inside the outer one.
    EXPECT_FLOAT_EQ(widget->get_innerUV().get_xMin(), 0.125f);
    EXPECT_FLOAT_EQ(widget->get_innerUV().get_xMax(), 0.875f);
    // The last tile of a row is cut with a shortened texture range.
    widget->set_border(Vector4(0, 0, 0, 0));
    widget->set_type(XUI::UISpriteBase::Tiled);
    widget->SetDimensions(100, 64);
    widget->set_uvRect(MovraEngine::Rect(0.5f, 0, 0.5f, 1));
    auto* v = XUI::GrowList<Vector3>::New();
    auto* u = XUI::GrowList<Vector2>::New();
    auto* col = XUI::GrowList<Color32>::New();
    widget->OnFill(v, u, col);
    // Tiles 32 wide: 32, 32, 32, 4.
    ASSERT_EQ(v->count, 16);
    EXPECT_FLOAT_EQ(v->items->Items()[12].x, 46.0f);
    EXPECT_FLOAT_EQ(v->items->Items()[14].x, 50.0f);
    EXPECT_FLOAT_EQ(u->items->Items()[14].x, 0.5f + 0.5f * 4.0f / 32.0f);
    // Flipped horizontally: the simple quad's texture runs right to left.
    widget->set_type(XUI::UISpriteBase::Simple);
    widget->set_flip(XUI::UISpriteBase::Horizontally);
    v->Clear();
    u->Clear();
    col->Clear();
    widget->OnFill(v, u, col);
    EXPECT_FLOAT_EQ(u->items->Items()[0].x, 1.0f);
    EXPECT_FLOAT_EQ(u->items->Items()[2].x, 0.5f);
    MovraEngine::Object::DestroyImmediate(texture);
}

TEST_F(WidgetPanelTest, ConsecutiveWidgetsOfOneTextureShareADrawCallAndOnlyTheChangedOneRefills)
{
    std::vector<std::string> trace;
    static std::vector<std::string>* s_Trace = nullptr;
    s_Trace = &trace;
    XUI::SetDrawCallTrace([](UIPanel* p, UIDrawCall* dc, const char* reason)
                          { s_Trace->push_back(XUI::DescribeDrawCall(p, dc, reason)); });
    UIPanel* panel = MakePanel("Batching");
    MovraEngine::Texture2D* atlas1 = WidgetTests::MakeTexture(4, 4);
    MovraEngine::Texture2D* atlas2 = WidgetTests::MakeTexture(4, 4);
    atlas1->set_name(tressel::NewString("atlas1"));
    atlas2->set_name(tressel::NewString("atlas2"));
    UITexture* a = MakeTexture(panel, "A", atlas1, 1, 10, 10);
    UITexture* b = MakeTexture(panel, "B", atlas1, 2, 10, 10);
    UITexture* c = MakeTexture(panel, "C", atlas2, 3, 10, 10);
    UITexture* d = MakeTexture(panel, "D", atlas1, 4, 10, 10);
    Frame();
    ASSERT_EQ(panel->drawCalls->count, 3);
    EXPECT_EQ(a->drawCall, b->drawCall);
    EXPECT_NE(b->drawCall, c->drawCall);
    EXPECT_NE(a->drawCall, d->drawCall);
    EXPECT_EQ(a->drawCall->get_renderQueue(), 3000);
    EXPECT_EQ(c->drawCall->get_renderQueue(), 3001);
    EXPECT_EQ(d->drawCall->get_renderQueue(), 3002);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_NE(trace[0].find("panel=\"Batching\" queue=3000 layer=0 vertices=8"), std::string::npos) << trace[0];
    EXPECT_NE(trace[0].find("texture=\"atlas1\""), std::string::npos) << trace[0];
    EXPECT_NE(trace[1].find("vertices=4"), std::string::npos) << trace[1];

    // A colour change refills only that widget's draw call.
    trace.clear();
    c->set_color(Color(1, 0, 0, 1));
    Frame();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("refilled"), std::string::npos);
    EXPECT_NE(trace[0].find("texture=\"atlas2\""), std::string::npos);
    EXPECT_EQ(panel->drawCalls->count, 3);

    // A move only re-transforms: the draw call is refilled without a rebuild.
    trace.clear();
    a->get_transform()->set_localPosition(Vector3(5, 0, 0));
    Frame();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("refilled"), std::string::npos);

    // A widget that fits no draw call (a third texture) makes the panel rebuild.
    trace.clear();
    MovraEngine::Texture2D* atlas3 = WidgetTests::MakeTexture(4, 4);
    b->set_mainTexture(atlas3);
    Frame();
    EXPECT_EQ(panel->drawCalls->count, 4);
    EXPECT_EQ(trace.size(), 4u);
    XUI::SetDrawCallTrace(nullptr);
    for (MovraEngine::Texture2D* t : {atlas1, atlas2, atlas3})
        MovraEngine::Object::DestroyImmediate(t);
}

// Removal finds its entry by the engine's object equality: a live widget takes out only its own
// entry (not a destroyed one listed before it) and marks its draw call dirty; a destroyed one
// takes out the first destroyed entry, which equals it.
TEST_F(WidgetPanelTest, RemovingAWidgetTakesOutTheFirstEntryThatEqualsIt)
{
    UIPanel* panel = MakePanel("Removal");
    MovraEngine::Texture2D* atlas = WidgetTests::MakeTexture(4, 4);
    UITexture* a = MakeTexture(panel, "A", atlas, 1, 10, 10);
    UITexture* b = MakeTexture(panel, "B", atlas, 2, 10, 10);
    UITexture* c = MakeTexture(panel, "C", atlas, 3, 10, 10);
    UITexture* gone[2] = {MakeTexture(panel, "Gone1", atlas, 4, 10, 10), MakeTexture(panel, "Gone2", atlas, 5, 10, 10)};
    Frame();
    for (UITexture* w : gone)
        MovraEngine::Object::DestroyImmediate(w->get_gameObject());
    auto listed = [&] {
        std::vector<UIWidget*> entries;
        for (int32_t i = 0; i < panel->widgets->count; ++i)
            entries.push_back(panel->widgets->items->Items()[i]);
        return entries;
    };
    ASSERT_EQ(listed(), (std::vector<UIWidget*>{a, b, c}));
    panel->widgets->Insert(0, gone[0]);

    UIDrawCall* shared = b->drawCall;
    ASSERT_NE(shared, nullptr);
    shared->isDirty = false;
    panel->RemoveWidget(b);
    EXPECT_EQ(listed(), (std::vector<UIWidget*>{gone[0], a, c}));
    EXPECT_EQ(b->drawCall, nullptr);
    EXPECT_TRUE(shared->isDirty);
    // Not listed any more: nothing changes.
    panel->RemoveWidget(b);
    EXPECT_EQ(listed(), (std::vector<UIWidget*>{gone[0], a, c}));

    panel->RemoveWidget(gone[1]);
    EXPECT_EQ(listed(), (std::vector<UIWidget*>{a, c}));
    MovraEngine::Object::DestroyImmediate(atlas);
}

TEST_F(WidgetPanelTest, RenderQueuesFollowThePanelsModes)
{
    MovraEngine::Texture2D* one = WidgetTests::MakeTexture(4, 4);
    MovraEngine::Texture2D* two = WidgetTests::MakeTexture(4, 4);
    struct Case
    {
        UIPanel::RenderQueueMode firstMode;
        int firstStart;
        int expectedFirst[2];
        int expectedSecond;
    };
    const Case cases[] = {
        {UIPanel::RenderQueueMode::Automatic, 0, {3000, 3001}, 3002},
        {UIPanel::RenderQueueMode::StartingAt, 4000, {4000, 4001}, 4002},
        {UIPanel::RenderQueueMode::Fixed, 4000, {4000, 4000}, 4001},
    };
    for (const Case& k : cases)
    {
        UIPanel* first = MakePanel("First");
        UIPanel* second = MakePanel("Second");
        first->set_depth(0);
        second->set_depth(1);
        first->renderQueueMode = k.firstMode;
        if (k.firstStart != 0)
            first->firstRenderQueue = k.firstStart;
        UITexture* a = MakeTexture(first, "A", one, 0, 10, 10);
        UITexture* b = MakeTexture(first, "B", two, 1, 10, 10);
        UITexture* c = MakeTexture(second, "C", one, 0, 10, 10);
        Frame();
        ASSERT_EQ(first->drawCalls->count, 2);
        EXPECT_EQ(a->drawCall->get_renderQueue(), k.expectedFirst[0]) << static_cast<int>(k.firstMode);
        EXPECT_EQ(b->drawCall->get_renderQueue(), k.expectedFirst[1]) << static_cast<int>(k.firstMode);
        EXPECT_EQ(c->drawCall->get_renderQueue(), k.expectedSecond) << static_cast<int>(k.firstMode);
        MovraEngine::Object::DestroyImmediate(first->get_gameObject());
        MovraEngine::Object::DestroyImmediate(second->get_gameObject());
    }
    EXPECT_EQ(UIPanel::get_nextUnusedDepth(), 0);
    MovraEngine::Object::DestroyImmediate(one);
    MovraEngine::Object::DestroyImmediate(two);
}

TEST_F(WidgetPanelTest, WidgetsOutsideAClippingPanelAreCulledAndAlphaPassesDown)
{
    MovraEngine::Texture2D* texture = WidgetTests::MakeTexture(4, 4);
    UIPanel* panel = MakePanel("Clipper");
    panel->set_clipMode(UIPanel::kSoftClip);
    panel->set_baseClipRegion(Vector4(0, 0, 100, 100));
    UITexture* inside = MakeTexture(panel, "Inside", texture, 0, 20, 20);
    UITexture* touching = MakeTexture(panel, "Touching", texture, 1, 20, 20);
    UITexture* outside = MakeTexture(panel, "Outside", texture, 2, 20, 20);
    touching->get_transform()->set_localPosition(Vector3(60, 0, 0));
    outside->get_transform()->set_localPosition(Vector3(90, 0, 0));
    Frame();
    Frame();
    EXPECT_TRUE(inside->get_isVisible());
    EXPECT_TRUE(touching->get_isVisible());
    EXPECT_FALSE(outside->get_isVisible());
    EXPECT_EQ(outside->drawCall, nullptr);
    EXPECT_EQ(panel->drawCalls->count, 1);
    EXPECT_EQ(panel->drawCalls->items->Items()[0]->get_triangles(), 4);

    // Alpha passes from the panel down to its widgets' vertex colours.
    panel->set_alpha(0.5f);
    EXPECT_FLOAT_EQ(panel->get_alpha(), 0.5f);
    Frame();
    EXPECT_NEAR(inside->finalAlpha, 0.5f, 1e-6);
    // The engine's colour conversion truncates: 0.5 gives 127.
    EXPECT_EQ(inside->geometry->cols->items->Items()[0].a, 127);
    panel->set_alpha(1.5f);
    EXPECT_FLOAT_EQ(panel->get_alpha(), 1.0f);
    MovraEngine::Object::DestroyImmediate(texture);
}
} // namespace

namespace
{
// On a layer-5 panel a switched-off renderer group keeps its draw call's layer; every later
// draw call placed in that frame, on this panel and on later panels, goes to layer 20.
TEST_F(WidgetPanelTest, ASwitchedOffRendererGroupMovesTheLaterDrawCallsToLayerTwenty)
{
    UIPanel* first = MakePanel("First");
    UIPanel* second = MakePanel("Second");
    for (UIPanel* p : {first, second})
    {
        p->get_gameObject()->set_layer(5);
        p->SyncLayer();
    }
    auto make = [](UIPanel* p, bool hostedOff)
    {
        UIDrawCall* dc = UIDrawCall::Create(p, nullptr, nullptr, nullptr);
        if (hostedOff)
            dc->rendererGroup = XUI::PanelRendererGroup::New(nullptr, false);
        p->drawCalls->Add(dc);
        return dc;
    };
    UIDrawCall* a = make(first, false);
    UIDrawCall* hidden = make(first, true);
    UIDrawCall* after = make(first, false);
    UIDrawCall* other = make(second, false);
    hidden->get_gameObject()->set_layer(7);
    // A new frame starts with the flag clear.
    UIPanel::mHiddenGroupFound = false;
    first->PlaceDrawCalls();
    second->PlaceDrawCalls();
    EXPECT_EQ(a->get_gameObject()->get_layer(), 5);
    EXPECT_EQ(hidden->get_gameObject()->get_layer(), 7);
    EXPECT_EQ(after->get_gameObject()->get_layer(), UIPanel::kLayerAfterHiddenGroup);
    EXPECT_EQ(other->get_gameObject()->get_layer(), 20);
    UIPanel::mHiddenGroupFound = false;
    EXPECT_EQ(after->get_renderQueue(), first->firstRenderQueue + 2);
}
} // namespace

namespace
{
MovraEngine::Color FramedTexel(int x, int y)
{
    const bool frame = x < 2 || y < 2 || x > 5 || y > 5;
    return frame ? MovraEngine::Color(1, 0, 0, 1) : MovraEngine::Color(0, 1, 0, 1);
}

MovraEngine::Color HalvesTexel(int x, int)
{
    return x < 4 ? MovraEngine::Color(0, 0, 1, 1) : MovraEngine::Color(1, 1, 1, 1);
}

// A sliced texture keeps its 2-texel frame 2 pixels wide at any size; a tiled one repeats
// its 8 texels every 8 pixels; both drawn by a camera through the panel's frame step.
TEST_F(WidgetPanelTest, SlicedAndTiledTexturesDrawOnMesa)
{
    std::string error;
    ASSERT_TRUE(WidgetTests::StartDrawing(error)) << error;
    WidgetTests::MakeCamera();
    UIPanel* panel = MakePanel("Pictures");
    MovraEngine::Texture2D* framed = WidgetTests::MakeTexture(8, 8, &FramedTexel);
    MovraEngine::Texture2D* halves = WidgetTests::MakeTexture(8, 8, &HalvesTexel);
    UITexture* sliced = MakeTexture(panel, "Sliced", framed, 0, 40, 24);
    sliced->set_type(XUI::UISpriteBase::Sliced);
    sliced->set_border(Vector4(2, 2, 2, 2));
    sliced->get_transform()->set_localPosition(Vector3(-10, 12, 0));
    UITexture* tiled = MakeTexture(panel, "Tiled", halves, 1, 40, 16);
    tiled->set_type(XUI::UISpriteBase::Tiled);
    tiled->get_transform()->set_localPosition(Vector3(-10, -16, 0));
    Frame();
    WidgetTests::RenderFrame();
    const std::vector<uint8_t> frame = WidgetTests::ReadFrame();
    WidgetTests::ExpectPicture(frame, "sliced-tiled.png");
    auto rgb = [&frame](int x, int y) { return WidgetTests::PixelAt(frame, x, y); };
    // Sliced: spans x -30..10 and y 0..24 in panel space (frame x 2..42, rows 8..32).
    EXPECT_GT(rgb(2, 20)[0], 200);
    EXPECT_GT(rgb(3, 20)[0], 200);
    EXPECT_GT(rgb(4, 20)[1], 200);
    EXPECT_LT(rgb(4, 20)[0], 60);
    EXPECT_GT(rgb(41, 20)[0], 200);
    EXPECT_GT(rgb(22, 9)[0], 200);
    EXPECT_GT(rgb(22, 20)[1], 200);
    // Tiled: x -30..10, y -24..-8 (rows 40..56): blue 4 pixels, white 4 pixels, repeated.
    for (int tile = 0; tile < 5; ++tile)
    {
        const int left = 2 + tile * 8;
        EXPECT_GT(rgb(left + 1, 48)[2], 200) << tile;
        EXPECT_LT(rgb(left + 1, 48)[0], 60) << tile;
        EXPECT_GT(rgb(left + 5, 48)[0], 200) << tile;
    }
    EXPECT_LT(rgb(50, 48)[0] + rgb(50, 48)[1] + rgb(50, 48)[2], 30) << "nothing past the widget";
    MovraEngine::Object::DestroyImmediate(framed);
    MovraEngine::Object::DestroyImmediate(halves);
}
} // namespace

namespace
{
// Side anchors round their offsets half up and pick the nearest of three candidates; a
// widget anchored on all four sides to another widget covers it, inset by the offsets.
TEST_F(WidgetPanelTest, AnchorsRoundPickTheNearestAndPlaceTheWidgetOnItsTarget)
{
    XUI::UIAnchoredRect::SideAnchor* anchor = XUI::UIAnchoredRect::SideAnchor::New();
    const struct
    {
        float r0, r1, r2, a0, a1, a2;
        float relative;
        int absolute;
    } nearest[] = {{0, 0.5f, 1, -3, 3, 10, 1, 10}, {0, 0.5f, 1, 1, 5, 1, 1, 1}, {0, 0.5f, 1, 2, -1, 7, 0.5f, -1}};
    for (const auto& n : nearest)
    {
        anchor->SetToNearest(n.r0, n.r1, n.r2, n.a0, n.a1, n.a2);
        EXPECT_FLOAT_EQ(anchor->relative, n.relative) << n.a0 << " " << n.a1 << " " << n.a2;
        EXPECT_EQ(anchor->absolute, n.absolute) << n.a0 << " " << n.a1 << " " << n.a2;
    }
    anchor->Set(0.5f, 2.5f);
    EXPECT_EQ(anchor->absolute, 3);
    anchor->Set(0.5f, -2.5f);
    EXPECT_EQ(anchor->absolute, -2);

    UIPanel* panel = MakePanel("Anchoring");
    UIWidget* target = WidgetTests::MakeObject("Target", panel->get_gameObject())->AddComponent<UIWidget>();
    target->SetDimensions(120, 60);
    target->get_transform()->set_localPosition(Vector3(20, 10, 0));
    target->Start();
    m_Rects.push_back(target);
    UIWidget* follower = WidgetTests::MakeObject("Follower", panel->get_gameObject())->AddComponent<UIWidget>();
    follower->Start();
    m_Rects.push_back(follower);
    struct Case
    {
        int left, bottom, right, top;
        float x, y;
        int width, height;
    };
    const Case cases[] = {{0, 0, 0, 0, 20, 10, 120, 60}, {10, 10, -10, -10, 20, 10, 100, 40}};
    for (const Case& c : cases)
    {
        follower->SetAnchor(target->get_gameObject(), c.left, c.bottom, c.right, c.top);
        Frame();
        const Vector3 at = follower->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, c.x) << c.left;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.left;
        EXPECT_EQ(follower->get_width(), c.width) << c.left;
        EXPECT_EQ(follower->get_height(), c.height) << c.left;
    }
    // The target moves: the follower follows in the same frame.
    target->get_transform()->set_localPosition(Vector3(-30, 0, 0));
    Frame();
    EXPECT_FLOAT_EQ(follower->get_transform()->get_localPosition().x, -30.0f);

    // An edge position turned back into an offset: the attach point interpolates between the
    // target's sides (left -90, right 30, bottom -30, top 30), a fraction outside 0..1 held
    // at the nearer side.
    MovraEngine::Transform* parent = follower->get_transform()->get_parent();
    const struct
    {
        bool horizontal;
        float relative, localPos;
        int absolute;
    } offsets[] = {{true, 1.5f, 50.4f, 20},   {true, -0.5f, 50.4f, 140}, {true, 0.5f, 20.2f, 50},
                   {false, -0.5f, -40.6f, -11}, {false, 1.5f, -40.6f, -71}, {false, 0.5f, 12.5f, 13}};
    for (const auto& o : offsets)
    {
        XUI::UIAnchoredRect::SideAnchor* side = o.horizontal ? follower->leftAnchor : follower->bottomAnchor;
        side->relative = o.relative;
        if (o.horizontal)
            side->SetHorizontal(parent, o.localPos);
        else
            side->SetVertical(parent, o.localPos);
        EXPECT_EQ(side->absolute, o.absolute) << o.horizontal << " " << o.relative << " " << o.localPos;
    }
}

TEST_F(WidgetPanelTest, SizeChangesOfAnAnchoredWidgetMoveItsEdgesByPivot)
{
    UIPanel* panel = MakePanel("Sizing");
    UIWidget* target = WidgetTests::MakeObject("Target", panel->get_gameObject())->AddComponent<UIWidget>();
    target->SetDimensions(120, 60);
    target->get_transform()->set_localPosition(Vector3(20, 10, 0));
    target->Start();
    m_Rects.push_back(target);
    enum Sides
    {
        Both,
        FirstOnly
    };
    struct Case
    {
        bool horizontal;
        Sides sides;
        int32_t pivot;
        int32_t value;
        int32_t size;
        float position;
    };
    // The size starts at 120 x 60 with the pivot point at (20, 10).
    const Case cases[] = {
        // Both sides, centre pivot: one more pixel changes nothing, three fewer take two
        // from each side.
        {true, Both, 4, 121, 120, 20.0f},
        {true, Both, 4, 117, 116, 20.0f},
        // A left-column pivot moves the right edge; a right-column one the left edge.
        {true, Both, 3, 130, 130, 20.0f},
        {true, Both, 5, 130, 130, 20.0f},
        // A code past the nine splits like the centre column (its pivot point is the
        // bottom-left corner, which moves with the left edge).
        {true, Both, 9, 117, 116, 22.0f},
        // One side only: the moved edge of a centred axis keeps the size even.
        {true, FirstOnly, 4, 123, 122, 21.0f},
        {false, FirstOnly, 4, 63, 62, 11.0f},
        {false, Both, 1, 70, 70, 10.0f},
        {false, Both, 4, 57, 56, 10.0f},
    };
    for (const Case& c : cases)
    {
        UIWidget* widget = WidgetTests::MakeObject("Sized", panel->get_gameObject())->AddComponent<UIWidget>();
        widget->Start();
        m_Rects.push_back(widget);
        widget->SetAnchor(target->get_gameObject(), 0, 0, 0, 0);
        Frame();
        ASSERT_EQ(widget->get_width(), 120);
        ASSERT_EQ(widget->get_height(), 60);
        widget->pivot = static_cast<UIWidget::Pivot>(c.pivot);
        widget->get_transform()->set_localPosition(Vector3(20, 10, 0));
        if (c.sides == FirstOnly)
        {
            widget->rightAnchor->target = nullptr;
            widget->topAnchor->target = nullptr;
        }
        if (c.horizontal)
            widget->set_width(c.value);
        else
            widget->set_height(c.value);
        const Vector3 at = widget->get_transform()->get_localPosition();
        EXPECT_EQ(c.horizontal ? widget->get_width() : widget->get_height(), c.size)
            << c.horizontal << " " << c.pivot << " " << c.value;
        EXPECT_FLOAT_EQ(c.horizontal ? at.x : at.y, c.position) << c.horizontal << " " << c.pivot << " " << c.value;
        widget->set_enabled(false);
    }
}

TEST_F(WidgetPanelTest, APivotChangeUnderATiltedParentKeepsItsLocalDepth)
{
    UIPanel* panel = MakePanel("Tilted");
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Holder", panel->get_gameObject());
    holder->get_transform()->set_localRotation(MovraEngine::Quaternion::Euler(45.0f, 0.0f, 0.0f));
    UIWidget* widget = WidgetTests::MakeObject("Tilted widget", holder)->AddComponent<UIWidget>();
    widget->SetDimensions(100, 50);
    widget->Start();
    m_Rects.push_back(widget);
    widget->get_transform()->set_localPosition(Vector3(0, 0, 3));
    // The bottom-left corner moves by (50, -25) in the tilted plane; the world move back in
    // x and y is (-50, 25 cos 45), which reaches the parent's axes as (-50, 12.5, -+12.5).
    // x and y are rounded (12.5 to the even 12) and the local depth read before the move
    // stays.
    widget->set_pivot(UIWidget::Pivot::TopLeft);
    const Vector3 at = widget->get_transform()->get_localPosition();
    EXPECT_FLOAT_EQ(at.x, -50.0f);
    EXPECT_FLOAT_EQ(at.y, 12.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
}

} // namespace

// Half-pixel placement comes from the device: only the four older platforms below shader
// level 40; this player's own platform places on whole pixels.
TEST(PanelHalfPixel, TheFlagFollowsThePlatformAndShaderLevel)
{
    struct
    {
        int32_t platform, shaderLevel;
        bool expected;
    } const rows[] = {{2, 30, true}, {5, 39, true}, {7, 20, true}, {10, 0, true}, {7, 40, false},
                      {2, 50, false}, {8, 20, false}, {0, 20, false}, {11, 20, false}, {-1, 20, false}};
    for (const auto& row : rows)
        EXPECT_EQ(UIPanel::UsesHalfPixelOffset(row.platform, row.shaderLevel), row.expected)
            << row.platform << " " << row.shaderLevel;
}

TEST_F(WidgetPanelTest, APanelOnThisDeviceTakesTheDevicesAnswer)
{
    UIPanel* panel = MakePanel("Whole");
    const bool expected = UIPanel::UsesHalfPixelOffset(MovraEngine::Application::get_platform(),
                                                       MovraEngine::SystemInfo::get_graphicsShaderLevel());
    EXPECT_EQ(panel->get_halfPixelOffset(), expected);
    EXPECT_FALSE(expected) << "this player's platform places on whole pixels";
}

// Placement: an unclipped panel hands half the screen to its draw calls; under a parent and an
// orthographic camera the draw calls sit on whole units (halves to even) and the clip range
// takes up the removed fraction.
TEST_F(WidgetPanelTest, PlacementRoundsAnOrthographicPanelAndHandsOnTheRemovedFraction)
{
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeObject("Camera");
    MovraEngine::Camera* camera = cameraObject->AddComponent<MovraEngine::Camera>();
    camera->set_orthographic(true);
    MovraEngine::Texture2D* atlas = WidgetTests::MakeTexture(4, 4);
    MovraEngine::GameObject* parent = WidgetTests::MakeObject("Parent");
    parent->get_transform()->set_position(Vector3(100.0f, 0.0f, 0.0f));
    UIPanel* panel = MakePanel("Placed", parent);
    ASSERT_TRUE(panel->get_usesOrthoCamera());
    ASSERT_FALSE(panel->get_halfPixelOffset());
    UITexture* widget = MakeTexture(panel, "W", atlas, 0, 10, 10);
    const float halfWidth = MovraEngine::Screen::get_width() * 0.5f;
    const float halfHeight = MovraEngine::Screen::get_height() * 0.5f;
    struct
    {
        float localX, placedX, clipX;
    } const rows[] = {{10.5f, 10.0f, 0.5f}, {11.5f, 12.0f, -0.5f}, {-2.25f, -2.0f, -0.25f}, {7.0f, 7.0f, 0.0f}};
    for (const auto& row : rows)
    {
        panel->get_transform()->set_localPosition(Vector3(row.localX, 3.5f, 1.25f));
        Frame();
        ASSERT_NE(widget->drawCall, nullptr);
        const Vector3 placed = widget->drawCall->get_cachedTransform()->get_position();
        EXPECT_FLOAT_EQ(placed.x, 100.0f + row.placedX) << row.localX;
        EXPECT_FLOAT_EQ(placed.y, 4.0f) << row.localX;
        EXPECT_FLOAT_EQ(placed.z, 1.25f) << row.localX;
        EXPECT_FLOAT_EQ(panel->shaderClipRange.x, row.clipX) << row.localX;
        EXPECT_FLOAT_EQ(panel->shaderClipRange.y, -0.5f) << row.localX;
        EXPECT_FLOAT_EQ(panel->shaderClipRange.z, halfWidth);
        EXPECT_FLOAT_EQ(panel->shaderClipRange.w, halfHeight);
    }

    // Without an orthographic camera the draw calls take the panel's world position unrounded.
    camera->set_orthographic(false);
    panel->get_transform()->set_localPosition(Vector3(10.5f, 3.5f, 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(widget->drawCall->get_cachedTransform()->get_position().x, 110.5f);
    EXPECT_FLOAT_EQ(panel->shaderClipRange.x, 0.0f);
    MovraEngine::Object::DestroyImmediate(cameraObject);
    MovraEngine::Object::DestroyImmediate(atlas);
}
