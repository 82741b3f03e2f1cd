// Graphics on real canvases: the default quad, dirty marking only while active, rebuilding in
// BeforeRender, vertex modifiers, the default material, colour fades on the renderer, raycast
// filters with canvas groups and the per-canvas registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "tests/scripting-api/UI/UITestSupport.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Color;
using MovraEngine::UIVertex;
using MovraEngine::Vector2;
using UITests::PlainGraphic;

// These tests drive graphics on real canvases and read back what the native renderers received.
// The fixture builds a canvas holding one 100 x 50 item with a graphic, and a test then changes
// that graphic, checks its dirty flags or the registry's queue, calls RenderCanvases and compares
// the vertices. The order matters, because a render runs the queued rebuilds and clears the flags.
// Registry, tween and raycast tests call the graphic directly and need no render. Classes reached
// by scripts are also checked by method name through tressel.
struct Corner
{
    float x, y, u, v;
};

// Compares four vertices from `first` on exactly, in the order lower left, upper left, upper
// right, lower right. The list may be longer than that. Each graphic quad must also face -z and
// carry a tangent w of -1.
void ExpectQuad(const std::vector<UIVertex>& vertices, size_t first, const Corner (&corners)[4], uint8_t alpha = 255)
{
    // A fatal assertion returns from this helper only, so it guards the indexing below while the
    // calling test goes on.
    ASSERT_GE(vertices.size(), first + 4);
    for (size_t i = 0; i < 4; ++i)
    {
        const UIVertex& v = vertices[first + i];
        EXPECT_EQ(v.position.x, corners[i].x) << i;
        EXPECT_EQ(v.position.y, corners[i].y) << i;
        EXPECT_EQ(v.position.z, 0.0f);
        EXPECT_EQ(v.uv0.x, corners[i].u) << i;
        EXPECT_EQ(v.uv0.y, corners[i].v) << i;
        EXPECT_EQ(v.normal.z, -1.0f);
        EXPECT_EQ(v.tangent.w, -1.0f);
        EXPECT_EQ(v.color.a, alpha);
    }
}

class UIGraphicCoreTest : public UITests::UIGraphicTest
{
protected:
    // The item needs the canvas as its parent, and the graphic comes last because Add runs its
    // OnEnable, which should find the canvas above it. Tests therefore start with a graphic that
    // is marked dirty but not yet drawn.
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        canvasObject = MakeCanvas("canvas");
        item = MakeUI("item", canvasObject, 100, 50);
        graphic = Add<PlainGraphic>(item);
    }
    MovraEngine::GameObject* canvasObject = nullptr;
    MovraEngine::GameObject* item = nullptr;
    PlainGraphic* graphic = nullptr;
};

TEST_F(UIGraphicCoreTest, AnEnabledGraphicDrawsTheDefaultQuadOverItsRectAtTheNextRender)
{
    // Enabling only queues the rebuild, so the renderer holds nothing until the first render.
    EXPECT_TRUE(VerticesOf(item).empty());
    RenderCanvases();
    // Positions are relative to the pivot in the middle of the rect: 100 x 50 gives x from -50 to
    // 50 and y from -25 to 25.
    ExpectQuad(VerticesOf(item), 0, {{-50, -25, 0, 0}, {-50, 25, 0, 1}, {50, 25, 1, 1}, {50, -25, 1, 0}});
    EXPECT_FALSE(graphic->verticesDirty);
    EXPECT_FALSE(graphic->materialDirty);
    EXPECT_EQ(graphic->get_canvas(), CanvasOf(canvasObject));
}

TEST_F(UIGraphicCoreTest, ScriptsAddAndRemoveTheDirtyCallbacksByTheirNames)
{
    tressel::Class* klass = tressel::ClassOf<UI::Graphic>();
    for (const char* kind : {"Layout", "Vertices", "Material"})
    {
        for (const char* verb : {"Add", "Remove"})
        {
            // "Add" and "Layout", for example, give AddDirtyLayoutCallback, which must exist with
            // one parameter.
            const std::string name = std::string(verb) + "Dirty" + kind + "Callback";
            EXPECT_NE(tressel::FindMethod(klass, name.c_str(), 1).method, nullptr) << name;
        }
        // These spellings must stay unknown to the class, so a lookup by them has to give null.
        for (const char* verb : {"Register", "Unregister"})
        {
            const std::string name = std::string(verb) + "Dirty" + kind + "Callback";
            EXPECT_EQ(tressel::FindMethod(klass, name.c_str(), 1).method, nullptr) << name;
        }
    }
}

// Scripts reach the per-canvas registry and the canvas lookup through their managed classes.
TEST_F(UIGraphicCoreTest, ScriptsReachTheGraphicRegistryAndCacheCanvas)
{
    tressel::Class* registry = tressel::ClassOf<UI::GraphicRegistry>();
    MovraEngine::Canvas* canvas = CanvasOf(canvasObject);
    // Copies the managed list into a vector for comparison. A null list counts as empty, and the
    // loop stops at the list's size rather than at the length of its backing array.
    auto registered = [&](MovraEngine::Canvas* under) {
        auto* list = static_cast<tressel::List<UI::Graphic*>*>(
            UITests::ScriptCall(registry, nullptr, "GetGraphicsForCanvas", {under}));
        std::vector<UI::Graphic*> items;
        for (int32_t i = 0; list != nullptr && i < list->size; ++i)
            items.push_back(list->items->Items()[i]);
        return items;
    };
    EXPECT_EQ(registered(canvas), (std::vector<UI::Graphic*>{graphic}));
    // The registry's methods are static, hence the null instance in these calls.
    UITests::ScriptCall(registry, nullptr, "RemoveGraphic", {canvas, graphic});
    EXPECT_TRUE(registered(canvas).empty());
    UITests::ScriptCall(registry, nullptr, "AddGraphic", {canvas, graphic});
    UITests::ScriptCall(registry, nullptr, "AddGraphic", {canvas, graphic});
    EXPECT_EQ(registered(canvas), (std::vector<UI::Graphic*>{graphic})) << "added once";
    UITests::ScriptCall(registry, nullptr, "AddGraphic", {nullptr, graphic});
    EXPECT_TRUE(registered(nullptr).empty()) << "no canvas, no entry";

    // Clearing the field first proves that CacheCanvas itself finds the canvas again.
    graphic->cachedCanvas = nullptr;
    UITests::ScriptCall(tressel::ClassOf<UI::Graphic>(), graphic, "CacheCanvas", {});
    EXPECT_EQ(graphic->cachedCanvas, canvas);
    item->get_transform()->SetParent(nullptr);
    UITests::ScriptCall(tressel::ClassOf<UI::Graphic>(), graphic, "CacheCanvas", {});
    EXPECT_EQ(graphic->cachedCanvas, canvas) << "no canvas above leaves the cached one";
}

TEST_F(UIGraphicCoreTest, SettingTheSameColourQueuesNothingAndANewOneRebuildsTheVertexColours)
{
    // Flushes the marks left by enabling; without it the checks for a clean graphic and an empty
    // queue would fail.
    RenderCanvases();
    graphic->set_color(Color(1, 1, 1, 1));
    EXPECT_FALSE(graphic->verticesDirty);
    EXPECT_EQ(UI::CanvasUpdateRegistry::GetInstance()->GraphicQueueCount(), 0);
    graphic->set_color(Color(1, 0, 0, 0.5f));
    EXPECT_TRUE(graphic->verticesDirty);
    RenderCanvases();
    const std::vector<UIVertex> v = VerticesOf(item);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color.r, 255);
    EXPECT_EQ(v[0].color.g, 0);
    // 0.5 * 255 is 127.5, which is cut to 127 and not rounded up to 128.
    EXPECT_EQ(v[0].color.a, 127);
}

TEST_F(UIGraphicCoreTest, ANegativeWidthSendsAnEmptyListAndModifiersStillSeeIt)
{
    auto* modifier = Add<UITests::CountingModifier>(item);
    // No vertex count can be -1, so a modifier that was never called stands out from one that saw
    // an empty list.
    modifier->seen = -1;
    RenderCanvases();
    EXPECT_EQ(modifier->seen, 4);
    RectOf(item)->set_sizeDelta(Vector2(-10, 50));
    // Marks the vertices explicitly, so the second rebuild does not depend on the size change
    // being noticed.
    graphic->MarkVerticesDirty();
    RenderCanvases();
    // The count going from 4 to 0 shows the modifier ran again, this time on an empty list.
    EXPECT_EQ(modifier->seen, 0);
    EXPECT_TRUE(VerticesOf(item).empty());
}

TEST_F(UIGraphicCoreTest, MarkingWhileInactiveDoesNothing)
{
    RenderCanvases();
    graphic->set_enabled(false);
    // The colour differs from the white in use, so only the disabled state can keep this from
    // marking the graphic.
    graphic->set_color(Color(0, 0, 1, 1));
    EXPECT_FALSE(graphic->verticesDirty);
    EXPECT_EQ(UI::CanvasUpdateRegistry::GetInstance()->GraphicQueueCount(), 0);
    // Disabling cleared the renderer; enabling marks everything again.
    EXPECT_TRUE(VerticesOf(item).empty());
    graphic->set_enabled(true);
    EXPECT_TRUE(graphic->verticesDirty);
    RenderCanvases();
    EXPECT_EQ(VerticesOf(item).size(), 4u);
}

TEST_F(UIGraphicCoreTest, WithoutAMaterialTheCanvasDefaultIsUsed)
{
    MovraEngine::Material* fallback = MovraEngine::Canvas::GetDefaultCanvasMaterial();
    // The field stays null; the getter supplies the canvas default without storing it.
    EXPECT_EQ(graphic->material, nullptr);
    EXPECT_EQ(graphic->get_material(), fallback);
    EXPECT_EQ(graphic->get_materialForRendering(), fallback);
}

TEST_F(UIGraphicCoreTest, TheRegistryFollowsTheGraphicFromCanvasToCanvas)
{
    MovraEngine::Canvas* first = CanvasOf(canvasObject);
    const UI::GraphicRegistry::GraphicList& firstList = UI::GraphicRegistry::GetGraphicsForCanvas(first);
    EXPECT_TRUE(firstList.Contains(graphic));
    MovraEngine::GameObject* otherObject = MakeCanvas("other");
    // Moving the item under another canvas must move its registry entry without the graphic being
    // disabled in between. The lists are looked up afresh afterwards instead of relying on the
    // earlier reference.
    SetParent(item, otherObject);
    MovraEngine::Canvas* second = CanvasOf(otherObject);
    EXPECT_FALSE(UI::GraphicRegistry::GetGraphicsForCanvas(first).Contains(graphic));
    EXPECT_TRUE(UI::GraphicRegistry::GetGraphicsForCanvas(second).Contains(graphic));
    EXPECT_EQ(graphic->get_canvas(), second);
    graphic->set_enabled(false);
    EXPECT_FALSE(UI::GraphicRegistry::GetGraphicsForCanvas(second).Contains(graphic));
}

TEST_F(UIGraphicCoreTest, CrossFadeAlphaFadesOnlyTheRenderersAlpha)
{
    // Started on an inactive host a fade lands at once, so the end colour is seen here.
    SetActive(item, false);
    MovraEngine::CanvasRenderer* renderer = RendererOf(item);
    // Three different colour channels make any unwanted change visible, and all the values are
    // exact in binary, so they can be compared for equality.
    renderer->SetColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    graphic->CrossFadeAlpha(0.5f, 0.2f, true);
    const Color c = renderer->GetColor();
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.75f);
    EXPECT_EQ(graphic->color.a, 1.0f); // the graphic's own colour is left alone
    // Fading to the colour the renderer already has starts nothing.
    graphic->CrossFadeColor(Color(0.25f, 0.5f, 0.75f, 0.5f), 1.0f, true, true);
    EXPECT_EQ(graphic->colorTweenRunner->tween, nullptr);
}

TEST_F(UIGraphicCoreTest, AColourTweenChangesOnlyTheChannelsOfItsMode)
{
    auto* target = EngineApiTests::AddScript<UITests::CallTarget>(Make("target"));
    // The delegate below binds this method to the target, so each tween step leaves its colour in
    // lastColor.
    tressel::Method* take = tressel::FindMethod(target->klass, "TakeColor", 1).method;
    UI::ColorTween tween{};
    // Red falls, green and alpha rise, and blue is 0 at both ends, so the halfway colour is (0.5,
    // 0.5, 0, 0.5).
    tween.startColor = Color(1, 0, 0, 0);
    tween.targetColor = Color(0, 1, 0, 1);
    tween.AddOnChangedCallback(static_cast<MovraEngine::Events::ActionOf<Color>*>(
        tressel::CreateDelegate(tressel::ClassOf<MovraEngine::Events::ActionOf<Color>>(), target, take)));
    struct Case
    {
        UI::ColorTweenMode mode;
        Color expected;
    };
    // Channels outside the mode keep their start value: Alpha leaves (1, 0, 0) and only brings
    // alpha to 0.5, while RGB leaves alpha at 0.
    for (const Case& c : {Case{UI::ColorTweenMode::Alpha, Color(1, 0, 0, 0.5f)},
                          Case{UI::ColorTweenMode::RGB, Color(0.5f, 0.5f, 0, 0)},
                          Case{UI::ColorTweenMode::All, Color(0.5f, 0.5f, 0, 0.5f)}})
    {
        // One tween serves all the cases, since each value is worked out from the start colour and
        // not from the previous result.
        tween.tweenMode = c.mode;
        tween.TweenValue(0.5f);
        EXPECT_EQ(target->lastColor.r, c.expected.r);
        EXPECT_EQ(target->lastColor.g, c.expected.g);
        EXPECT_EQ(target->lastColor.b, c.expected.b);
        EXPECT_EQ(target->lastColor.a, c.expected.a);
    }
}

TEST_F(UIGraphicCoreTest, ATweenWithoutDurationLandsAtOnceAndOneWithoutCallbacksDoesNothing)
{
    MovraEngine::CanvasRenderer* renderer = RendererOf(item);
    renderer->SetColor(Color(1, 1, 1, 1));
    // The item is active here, so it is the zero duration that makes the fade land at once.
    graphic->CrossFadeColor(Color(0, 0, 0, 1), 0.0f, false, true);
    EXPECT_EQ(renderer->GetColor().r, 0.0f);
    UI::ColorTween silent{};
    // This tween has a duration but no callback, so starting it must leave the renderer's red at
    // 0.
    silent.duration = 1.0f;
    graphic->colorTweenRunner->StartTween(silent);
    EXPECT_EQ(renderer->GetColor().r, 0.0f);
}

// A raycast filter that refuses every point while enabled.
struct RefusingFilter : MovraEngine::MovraBehaviour
{
    int32_t asked;
    bool AcceptsRaycastAt(Vector2, MovraEngine::Camera*)
    {
        ++asked;
        return false;
    }
};
// The struct does not inherit the filter interface in C++; this registration declares it for the
// managed class, along with the method that answers it. It is built during static initialisation,
// before the tests run.
tressel::ClassDef<RefusingFilter, MovraEngine::MovraBehaviour> s_RefusingFilter(
    EngineApiTests::kGameImage, "Game", "UIRefusingFilter", [](tressel::ClassBuilder<RefusingFilter>& c) {
        c.Implements<MovraEngine::CanvasRaycastFilter>();
        c.Field("asked", &RefusingFilter::asked);
        c.Method<&RefusingFilter::AcceptsRaycastAt>("AcceptsRaycastAt");
    });

TEST_F(UIGraphicCoreTest, RaycastFiltersOnTheGraphicAndItsAncestorsAreAsked)
{
    // The middle of the 1136 x 640 screen, which lies inside the centred item.
    const Vector2 point(568, 320);
    EXPECT_TRUE(graphic->PassesRaycastFilters(point, nullptr));
    // The filter sits on the canvas object, so a refusal proves that the search climbs from the
    // graphic to its ancestors.
    auto* onParent = EngineApiTests::AddScript<RefusingFilter>(canvasObject);
    EXPECT_FALSE(graphic->PassesRaycastFilters(point, nullptr));
    EXPECT_EQ(onParent->asked, 1);
    // Each filter is destroyed before the next step, so a refusal can come from one place only and
    // the last check can pass again.
    DestroyNow(onParent);
    auto* onItself = EngineApiTests::AddScript<RefusingFilter>(item);
    EXPECT_FALSE(graphic->PassesRaycastFilters(point, nullptr));
    EXPECT_EQ(onItself->asked, 1);
    DestroyNow(onItself);
    EXPECT_TRUE(graphic->PassesRaycastFilters(point, nullptr));
}
} // namespace

namespace
{
// The layout hook is a plain function pointer that cannot capture, so the count has to be a
// global. The test resets it before counting.
int g_LayoutRequests = 0;
void CountLayoutRequest(MovraEngine::RectTransform*) { ++g_LayoutRequests; }

TEST_F(UIGraphicCoreTest, LayoutRequestsGoToTheInstalledRebuilderAndACanvaslessGraphicKeepsItsCanvas)
{
    // Replaces a hook shared by all tests. The checks up to its restoration are EXPECTs, which do
    // not return early, so a failing one cannot leave the counter installed.
    UI::SetLayoutRebuildRequest(&CountLayoutRequest);
    g_LayoutRequests = 0;
    graphic->MarkLayoutDirty();
    EXPECT_EQ(g_LayoutRequests, 1);
    // A change of dimensions must ask for layout by itself, which takes the count from 1 to 2.
    graphic->OnRectTransformDimensionsChange();
    EXPECT_EQ(g_LayoutRequests, 2);
    EXPECT_TRUE(graphic->verticesDirty);
    // The layout rebuilder takes its hook back for the tests after this one.
    UI::LayoutRebuilder::Install();

    MovraEngine::Canvas* first = graphic->get_canvas();
    SetParent(item, nullptr);
    // Reads the field directly to see what the lost parent left behind.
    EXPECT_EQ(graphic->cachedCanvas, first) << "no canvas above: the last one is kept";
}

TEST_F(UIGraphicCoreTest, AGraphicWithoutACanvasRendererRebuildsWithoutFailing)
{
    MovraEngine::GameObject* bare = MakeCanvas("bare canvas");
    auto* lone = Add<PlainGraphic>(bare); // the canvas object carries no renderer
    EXPECT_EQ(lone->get_canvasRenderer(), nullptr);
    // The rebuild must still finish and clear the flag although there is no renderer to take the
    // vertices.
    RenderCanvases();
    EXPECT_FALSE(lone->verticesDirty);
    EXPECT_FALSE(ConsoleContains("Exception"));
}
} // namespace
