// Font data, the font update tracker and the text graphic, on a static fixture font drawn as
// the real text generator lays it out ('a' to 'z' 5 pixels wide, size 10, line spacing 12).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Objects/GameObject.h"
#include "platform/tressel/Class.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/FontData.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/Layout/LayoutGroups.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "tests/scripting-api/UI/FontTestSupport.h"
#include "tests/scripting-api/UI/LayoutTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::GameObject;
using MovraEngine::UIVertex;
using MovraEngine::Vector2;

// Initialised during static initialisation, so the fixture font class is registered before a test
// asks for a font. The constant exists for that side effect; its value carries nothing.
const bool s_FontClass = [] {
    UITests::RegisterFixtureFontClass();
    return true;
}();

tressel::String* S(const char* text) { return tressel::NewString(text); }

class UITextTest : public UITests::UILayoutTest
{
protected:
    // The base fixture comes first because it provides the canvas the tests build on. The default
    // font is static with size 10, the same size MakeText gives its labels, so font units and
    // canvas units match one to one.
    void SetUp() override
    {
        UILayoutTest::SetUp();
        font = MakeFont(10, false);
    }
    void TearDown() override
    {
        // The base teardown runs while the fonts still exist, since the texts it deals with may
        // still point at them. Swapping the two calls would leave texts holding destroyed fonts.
        UILayoutTest::TearDown();
        UITests::DestroyFixtureFonts();
    }
    static MovraEngine::Font* MakeFont(int size, bool dynamic) { return UITests::MakeFixtureFont(size, dynamic); }
    // Returns an enabled text that already has a font, which means the font update tracker lists
    // it under that font from here on. Tests that need an untracked text must untrack or disable
    // it themselves.
    UI::Text* MakeText(const char* name, GameObject* parent, float width, float height, const char* text)
    {
        GameObject* go = MakeUI(name, parent, width, height);
        UI::Text* label = Add<UI::Text>(go);
        label->set_font(font);
        label->set_fontSize(10);
        label->set_text(S(text));
        return label;
    }
    // Runs a render pass first, because a changed text hands new vertices to its canvas during the
    // pass and not when a setter is called.
    static std::vector<UIVertex> Drawn(UI::Text* text)
    {
        RenderCanvases();
        return VerticesOf(text->get_gameObject());
    }
    MovraEngine::Font* font = nullptr;
};

TEST_F(UITextTest, ScriptsReachTheSettingsAndOperationsByTheirNames)
{
    struct Case
    {
        const char* name;
        int arguments;
    };
    // The number is the parameter count, which the lookup takes along with the name, so a changed
    // signature fails here just as a renamed method does.
    const Case cases[] = {
        {"get_richText", 0},          {"set_richText", 1},       {"get_bestFit", 0},      {"set_bestFit", 1},
        {"get_minSize", 0},           {"set_minSize", 1},        {"get_maxSize", 0},      {"set_maxSize", 1},
        {"get_displayGenerator", 0},  {"get_layoutGenerator", 0}, {"FontAtlasRebuilt", 0}, {"GenerationSettings", 1},
        {"AnchorPivot", 1},
    };
    for (const Case& c : cases)
        EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::Text>(), c.name, c.arguments).method, nullptr) << c.name;
}

TEST_F(UITextTest, LoadedFontSizesAreClampedAndDefaultsHold)
{
    struct Case
    {
        int32_t stored, loaded;
    };
    // The accepted range is 0 to 300: 500 comes down to 300 and -3 goes up to 0, while both limits
    // and the ordinary 14 pass through unchanged.
    for (const Case& c : {Case{500, 300}, Case{-3, 0}, Case{300, 300}, Case{0, 0}, Case{14, 14}})
    {
        UI::FontData* data = UI::FontData::get_defaultFontData();
        data->fontSize = data->minSize = data->maxSize = c.stored;
        // Clamping belongs to this call. The plain field writes above it accept out-of-range
        // values, which is how the test gets 500 into the record.
        data->OnAfterDeserialize();
        EXPECT_EQ(data->fontSize, c.loaded) << c.stored;
        EXPECT_EQ(data->minSize, c.loaded) << c.stored;
        EXPECT_EQ(data->maxSize, c.loaded) << c.stored;
    }
    UI::FontData* defaults = UI::FontData::get_defaultFontData();
    EXPECT_EQ(defaults->fontSize, 14);
    EXPECT_EQ(defaults->minSize, 10);
    EXPECT_EQ(defaults->maxSize, 40);
    EXPECT_TRUE(defaults->richText);
    EXPECT_EQ(defaults->lineSpacing, 1.0f);
    EXPECT_NE(UI::FontData::get_defaultFontData(), defaults) << "a new record each time";
}

TEST_F(UITextTest, TheTrackerKeepsOneEntryPerTextInOrderAndListensOnlyWhileTracking)
{
    UI::Text* first = MakeText("first", canvasObject, 100, 20, "abc");
    UI::Text* second = MakeText("second", canvasObject, 100, 20, "def");
    EXPECT_TRUE(UI::FontUpdateTracker::IsSubscribed());
    // MakeText has already led to this text being tracked, so this is a duplicate request. The
    // count must stay at 2 and the text must keep its place at index 0.
    UI::FontUpdateTracker::TrackText(first);
    ASSERT_EQ(UI::FontUpdateTracker::TrackedCount(font), 2);
    EXPECT_EQ(UI::FontUpdateTracker::TrackedAt(font, 0), first);
    EXPECT_EQ(UI::FontUpdateTracker::TrackedAt(font, 1), second);

    // Both are told, in tracking order.
    RenderCanvases();
    // The render just before emptied the graphic queue, so a text found in it below was put there
    // by this call.
    MovraEngine::Font::InvokeTextureRebuilt(font);
    auto* registry = UI::CanvasUpdateRegistry::GetInstance();
    EXPECT_TRUE(registry->graphicRebuildQueue->Contains(first));
    EXPECT_TRUE(registry->graphicRebuildQueue->Contains(second));

    UI::FontUpdateTracker::UntrackText(first);
    EXPECT_EQ(UI::FontUpdateTracker::TrackedCount(font), 1);
    // The first text left through an explicit call; this one leaves through being disabled. Both
    // paths have to shrink the same list, and the subscription goes when the list is empty.
    second->set_enabled(false);
    EXPECT_EQ(UI::FontUpdateTracker::TrackedCount(font), 0);
    EXPECT_FALSE(UI::FontUpdateTracker::IsSubscribed()) << "the last text of the last font is gone";
    RenderCanvases();
    MovraEngine::Font::InvokeTextureRebuilt(font);
    EXPECT_EQ(registry->GraphicQueueCount(), 0);

    GameObject* bare = MakeUI("bare", canvasObject, 10, 10);
    UI::Text* fontless = Add<UI::Text>(bare);
    UI::FontUpdateTracker::TrackText(fontless);
    EXPECT_FALSE(UI::FontUpdateTracker::IsSubscribed()) << "a text without a font subscribes nothing";
    // This text is still enabled but was untracked by hand, so disabling it now must cope with a
    // text that has no entry.
    first->set_enabled(false);
}

TEST_F(UITextTest, ATextThatUntracksItselfDuringTheRebuildMakesTheNextOneMissThatPass)
{
    GameObject* goneObject = MakeUI("gone", canvasObject, 100, 20);
    UI::Text* gone = Add<UI::Text>(goneObject);
    // Disabling has to come before the font is set. In the other order the text would be tracked
    // first and then untracked by the disable, and no stale entry would be left for the test.
    gone->set_enabled(false);
    gone->set_font(font);  // tracked while disabled, so destroying it does not untrack it
    UI::Text* next = MakeText("next", canvasObject, 100, 20, "abc");
    // The destroyed text must sit directly ahead of the other one, because the entry that gets
    // passed over is the one that moves into the freed index.
    ASSERT_EQ(UI::FontUpdateTracker::TrackedAt(font, 0), gone);
    DestroyNow(gone);
    RenderCanvases();
    auto* queue = UI::CanvasUpdateRegistry::GetInstance()->graphicRebuildQueue;
    // The list starts as gone, next. The walk calls index 0, gone removes itself, next slides down
    // to index 0, and the walk continues at index 1, which is now past the end.
    MovraEngine::Font::InvokeTextureRebuilt(font);
    EXPECT_EQ(UI::FontUpdateTracker::TrackedCount(font), 1);
    EXPECT_FALSE(queue->Contains(next)) << "the walk does not step back over the removed text";
    MovraEngine::Font::InvokeTextureRebuilt(font);
    EXPECT_TRUE(queue->Contains(next)) << "the next pass tells it";
    next->set_enabled(false);
}

// Records which texts a rebuild tells; the first one told may change the tracked list.
std::vector<UI::Text*> g_Told;
// Serves as the target of a dirty-vertices callback, so a text that marks its vertices during a
// rebuild shows up in g_Told. The optional untrack and track fields let one witness edit the list
// while it is being walked.
struct RebuildWitness : tressel::Object
{
    UI::Text* text;
    UI::Text* untrack;
    UI::Text* track;
    void Told()
    {
        // Recorded before the list is edited, so g_Told follows the order of the walk whatever the
        // edits below do.
        g_Told.push_back(text);
        if (untrack != nullptr)
            UI::FontUpdateTracker::UntrackText(untrack);
        if (track != nullptr)
            UI::FontUpdateTracker::TrackText(track);
        // The edits happen once. Later notifications to the same witness record the text and leave
        // the list alone.
        untrack = track = nullptr;
    }
};
// Registration is what allows the test to create the witness as a managed object and to find Told
// by name for the delegate.
tressel::ClassDef<RebuildWitness> s_RebuildWitness(EngineApiTests::kGameImage, "Game", "UIRebuildWitness",
                                                   [](tressel::ClassBuilder<RebuildWitness>& c) {
    c.Method<&RebuildWitness::Told>("Told");
});

TEST_F(UITextTest, TheRebuildWalksTheLiveListSoRemovedTextsAreSkippedAndAppendedOnesTold)
{
    UI::Text* first = MakeText("first", canvasObject, 100, 20, "abc");
    UI::Text* removed = MakeText("removed", canvasObject, 100, 20, "abc");
    UI::Text* kept = MakeText("kept", canvasObject, 100, 20, "abc");
    UI::Text* appended = MakeText("appended", canvasObject, 100, 20, "abc");
    // Taken out so that the first witness can add it back during the walk, which places it at the
    // end of the list.
    UI::FontUpdateTracker::UntrackText(appended);
    ASSERT_EQ(UI::FontUpdateTracker::TrackedCount(font), 3);
    tressel::Method* told = tressel::FindMethod(tressel::ClassOf<RebuildWitness>(), "Told", 0).method;
    for (UI::Text* text : {first, removed, kept, appended})
    {
        auto* witness = static_cast<RebuildWitness*>(tressel::NewObject(tressel::ClassOf<RebuildWitness>()));
        witness->text = text;
        // Just the first text's witness edits the list; the others record and do nothing more.
        witness->untrack = text == first ? removed : nullptr;
        witness->track = text == first ? appended : nullptr;
        text->AddDirtyVerticesCallback(static_cast<MovraEngine::Events::EngineAction*>(
            tressel::CreateDelegate(tressel::ClassOf<MovraEngine::Events::EngineAction>(), witness, told)));
    }
    RenderCanvases();
    // Drops whatever the witnesses recorded during the render, leaving the list to the single
    // rebuild that follows.
    g_Told.clear();
    MovraEngine::Font::InvokeTextureRebuilt(font);
    // The walk starts on first, removed, kept. While first is told, the list becomes first, kept,
    // appended, so index 1 gives kept and index 2 gives appended. A walk over a copy would have
    // told removed and missed appended.
    EXPECT_EQ(g_Told, (std::vector<UI::Text*>{first, kept, appended}));
    // The vector is global and outlives the test, so it should not keep pointers to this test's
    // texts.
    g_Told.clear();
    for (UI::Text* text : {first, removed, kept, appended})
        text->set_enabled(false);
}

TEST_F(UITextTest, EmptyingTheTextMarksOnlyTheVertices)
{
    // The label is placed under a layout group so that a layout request from it has a group to
    // rebuild.
    GameObject* group = MakeUI("group", canvasObject, 200, 50);
    Add<UI::VerticalLayoutGroup>(group);
    UI::Text* label = MakeText("label", group, 100, 20, "");
    auto* registry = UI::CanvasUpdateRegistry::GetInstance();
    struct Case
    {
        const char* before;
        const char* after;  // null: a null string
        bool vertices, layout;
    };
    // Null counts as empty, so going from empty to null is no change. Emptying "abc" redraws
    // without asking for layout, an equal string does nothing, and a different non-empty string
    // marks both.
    const Case cases[] = {
        {"", nullptr, false, false},
        {"abc", nullptr, true, false},
        {"abc", "abc", false, false},
        {"abc", "abd", true, true},
    };
    for (const Case& c : cases)
    {
        // Setting the starting string can itself mark the label, so the render that follows clears
        // those marks before the change under test is made.
        label->set_text(S(c.before));
        RenderCanvases();
        label->set_text(c.after != nullptr ? S(c.after) : nullptr);
        // The null case can be streamed because gtest messages print a null pointer as "(null)".
        EXPECT_EQ(registry->graphicRebuildQueue->Contains(label), c.vertices) << c.before << " -> " << c.after;
        EXPECT_EQ(registry->LayoutQueueCount(), c.layout ? 1 : 0) << c.before << " -> " << c.after;
    }
    EXPECT_NE(label->get_text(), nullptr) << "null is stored as the empty string";
}

TEST_F(UITextTest, UnitsPerPixelComeFromTheCanvasOrTheStaticFontsOwnSize)
{
    UI::Text* label = MakeText("label", canvasObject, 200, 40, "ab");
    EXPECT_EQ(label->get_pixelsPerUnit(), 1.0f);
    const std::vector<UIVertex> plain = Drawn(label);
    ASSERT_EQ(plain.size(), 12u) << "two glyph quads and the generator's closing quad";
    // Vertices 0 and 2 are opposite corners of the first quad, so their x difference is the drawn
    // width of one glyph.
    const float glyph = plain[2].position.x - plain[0].position.x;
    EXPECT_FLOAT_EQ(glyph, 5.0f);

    MovraEngine::Font* big = MakeFont(32, false);
    label->set_font(big);
    label->set_fontSize(16);
    // A static font is laid out at its own size and scaled when drawn: 32 / 16 gives 2 font units
    // per canvas unit, so drawn positions are the generated ones divided by 2.
    EXPECT_EQ(label->get_pixelsPerUnit(), 2.0f);
    const std::vector<UIVertex> halved = Drawn(label);
    tressel::List<UIVertex>* generated = label->get_cachedTextGenerator()->get_verts();
    ASSERT_EQ(halved.size(), plain.size());
    ASSERT_GE(generated->size, 4);
    const float generatedWidth = generated->items->Items()[2].position.x - generated->items->Items()[0].position.x;
    EXPECT_FLOAT_EQ(halved[2].position.x - halved[0].position.x, generatedWidth / 2.0f);
    EXPECT_EQ(label->GenerationSettings(Vector2(0, 0)).fontSize, 0) << "static fonts get no size";
    // A size of 0 cannot be used as the divisor of that ratio, so the result falls back to 1.
    label->set_fontSize(0);
    EXPECT_EQ(label->get_pixelsPerUnit(), 1.0f);

    MovraEngine::Font* dynamicFont = MakeFont(16, true);
    label->set_font(dynamicFont);
    label->set_fontSize(20);
    // With a dynamic font the canvas scale factor decides the result. The font's own size of 16
    // and the label's 20 play no part in the 1.5 expected below.
    dynamic_cast<::UI::Canvas*>(ScriptApi::ObjectFromManaged<::GameObject>(canvasObject)
                                    ->FindComponentExact(::UI::Canvas::kClassId))
        ->SetScaleFactor(1.5f);
    EXPECT_EQ(label->get_pixelsPerUnit(), 1.5f);
    EXPECT_EQ(label->GenerationSettings(Vector2(0, 0)).fontSize, 20);
    EXPECT_EQ(label->GenerationSettings(Vector2(0, 0)).scaleFactor, 1.5f);
    label->set_enabled(false);

    GameObject* loose = MakeUI("loose", nullptr, 10, 10);
    EXPECT_EQ(Add<UI::Text>(loose)->get_pixelsPerUnit(), 1.0f) << "no canvas";
}

TEST_F(UITextTest, TheReferenceCornerSnapsToThePixelGrid)
{
    ::UI::Canvas* canvas = dynamic_cast<::UI::Canvas*>(
        ScriptApi::ObjectFromManaged<::GameObject>(canvasObject)->FindComponentExact(::UI::Canvas::kClassId));
    struct Case
    {
        MovraEngine::TextAnchor anchor;
        bool snapsRight, snapsBottom;
    };
    // The flags name the rect edges that meet at the reference corner. Anchors that are neither
    // right nor lower use the left and top edges, so MiddleCenter moves exactly as UpperLeft does.
    const Case cases[] = {
        {MovraEngine::TextAnchor::UpperLeft, false, false},
        {MovraEngine::TextAnchor::UpperRight, true, false},
        {MovraEngine::TextAnchor::LowerLeft, false, true},
        {MovraEngine::TextAnchor::MiddleCenter, false, false},
    };
    for (const Case& c : cases)
    {
        UI::Text* label = MakeText("snapped", canvasObject, 100.4f, 40.6f, "ab");
        label->set_alignment(c.anchor);
        // Pivot 0.5: the edges sit at +-50.2 and +-20.3 from the canvas centre (568, 320).
        canvas->SetPixelPerfect(false);
        const std::vector<UIVertex> loose = Drawn(label);
        canvas->SetPixelPerfect(true);
        // Forces the label to regenerate, so the second set of vertices reflects the pixel-perfect
        // setting and is not the first set read again.
        label->CallMarkVerticesDirty();
        const std::vector<UIVertex> snapped = Drawn(label);
        ASSERT_EQ(loose.size(), snapped.size());
        ASSERT_FALSE(loose.empty());
        const float dx = snapped[0].position.x - loose[0].position.x;
        const float dy = snapped[0].position.y - loose[0].position.y;
        // The left edge at 517.8 rounds to 518 (+0.2) and the right at 618.2 to 618 (-0.2); the
        // top at 340.3 rounds to 340 (-0.3) and the bottom at 299.7 to 300 (+0.3). The opposite
        // signs expose a snap taken from the wrong edge.
        const float edgeX = c.snapsRight ? 568.0f + 50.2f : 568.0f - 50.2f;
        const float edgeY = c.snapsBottom ? 320.0f - 20.3f : 320.0f + 20.3f;
        EXPECT_NEAR(dx, std::round(edgeX) - edgeX, 1e-3) << static_cast<int>(c.anchor);
        EXPECT_NEAR(dy, std::round(edgeY) - edgeY, 1e-3) << static_cast<int>(c.anchor);
        label->set_enabled(false);
    }
    canvas->SetPixelPerfect(false);
}

TEST_F(UITextTest, PreferredSizesMeasureTheStringAndWrapToTheCurrentWidth)
{
    UI::Text* label = MakeText("label", canvasObject, 30, 20, "aaaa aaaa");
    EXPECT_FLOAT_EQ(label->get_preferredWidth(), 43.0f) << "8 letters of 5 and a space of 3, whatever the rect";
    // One word takes 20 and both with the space take 43, so at a width of 30 the second word moves
    // to a new line.
    const float wrapped = label->get_preferredHeight();
    // No render is needed between the two readings: the preferred height is measured against the
    // rect's width at the time of the call.
    RectOf(label->get_gameObject())->set_sizeDelta(Vector2(200, 20));
    const float oneLine = label->get_preferredHeight();
    EXPECT_GT(wrapped, oneLine) << "two lines at 30 wide, one at 200";
    EXPECT_EQ(label->get_minWidth(), 0.0f);
    EXPECT_EQ(label->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(UI::LayoutQuery::PreferredWidth(RectOf(label->get_gameObject())), 43.0f);
    label->set_enabled(false);
}

TEST_F(UITextTest, PreferredWidthAndHeightBothMeasureWithTheLayoutGenerator)
{
    UI::Text* label = MakeText("label", canvasObject, 30, 20, "aaaa aaaa");
    const float width = label->get_preferredWidth();
    const float height = label->get_preferredHeight();
    // Both measurements share this generator, so its last settings tell which of them ran most
    // recently: 30 after a height, 0 after a width.
    MovraEngine::TextGenerator* layout = label->get_cachedTextGeneratorForLayout();
    ASSERT_TRUE(layout->m_HasGenerated);
    EXPECT_EQ(layout->m_LastSettings.extents.x, 30.0f) << "the height's populate, wrapped to the rect";
    // The height was measured in between with other extents, so an equal result shows that the
    // shared generator is populated again for the width and does not answer from the height's
    // layout.
    EXPECT_FLOAT_EQ(label->get_preferredWidth(), width);
    EXPECT_EQ(layout->m_LastSettings.extents.x, 0.0f) << "the width's populate";
    EXPECT_FLOAT_EQ(label->get_preferredHeight(), height);
    // Two generators only: the display one and the layout one.
    int generators = 0;
    // Counts the generator fields through the class's field list, so adding a third generator to
    // the text fails here even if the measurements stay right. The null check covers fields
    // without a type.
    for (const tressel::Field& field : tressel::ClassOf<UI::Text>()->fields)
        generators += field.type != nullptr && field.type->klass == tressel::ClassOf<MovraEngine::TextGenerator>();
    EXPECT_EQ(generators, 2);
    label->set_enabled(false);
}

TEST_F(UITextTest, AnAtlasRebuildDuringTheTextsOwnFillIsIgnored)
{
    UI::Text* label = MakeText("label", canvasObject, 100, 20, "abc");
    RenderCanvases();
    // Set by hand to imitate a notification arriving halfway through the text's own vertex fill.
    // The render before it left the queue empty, so the flag alone decides whether the label is
    // queued.
    label->fillingVertices = true;
    label->FontAtlasRebuilt();
    EXPECT_FALSE(UI::CanvasUpdateRegistry::GetInstance()->graphicRebuildQueue->Contains(label));
    label->fillingVertices = false;
    label->FontAtlasRebuilt();
    EXPECT_TRUE(UI::CanvasUpdateRegistry::GetInstance()->graphicRebuildQueue->Contains(label));
    label->set_enabled(false);
}

// A layout driver that rebuilds a font's texture in the middle of the layout phase.
UI::Text* g_RebuiltDuringLayout = nullptr;
// Does nothing while g_RebuiltDuringLayout is null, so a test can add the component and render
// normally, then arm it for a single pass.
struct AtlasRebuilder : UI::UIComponentBase
{
    void DriveHorizontal()
    {
        if (g_RebuiltDuringLayout != nullptr)
            UI::FontUpdateTracker::RebuildForFont(g_RebuiltDuringLayout->get_font());
    }
    void DriveVertical() {}
};
tressel::ClassDef<AtlasRebuilder, UI::UIComponentBase> s_AtlasRebuilder(
    EngineApiTests::kGameImage, "Game", "UIAtlasRebuilder", [](tressel::ClassBuilder<AtlasRebuilder>& c) {
        // The layout phase reaches the component through this interface, and both methods are
        // registered under its names even though the vertical one has no work to do.
        c.Implements<UI::SelfLayoutDriver>();
        c.Method<&AtlasRebuilder::DriveHorizontal>("DriveHorizontal");
        c.Method<&AtlasRebuilder::DriveVertical>("DriveVertical");
    });

TEST_F(UITextTest, AnAtlasRebuildInsideThePhasesRegeneratesAtOnce)
{
    UI::Text* label = MakeText("label", canvasObject, 100, 20, "abc");
    // Three letters and the closing quad make 4 quads of 4 vertices. The four-letter string later
    // gives 5 quads, hence 20.
    EXPECT_EQ(Drawn(label).size(), 16u);
    GameObject* driverObject = MakeUI("driver", canvasObject, 10, 10);
    Add<AtlasRebuilder>(driverObject);
    RenderCanvases();
    // Changed behind the text's back: only a regeneration shows the new string.
    label->text = S("abcd");
    g_RebuiltDuringLayout = label;
    // Without this request the driver would have no pending layout, and DriveHorizontal would not
    // be sure to run in the next render.
    UI::LayoutRebuilder::RequestLayoutRebuild(RectOf(driverObject));
    RenderCanvases();
    // Cleared straight after the pass, because the pointer is global and a later layout would
    // otherwise rebuild through a label that may be gone.
    g_RebuiltDuringLayout = nullptr;
    EXPECT_EQ(VerticesOf(label->get_gameObject()).size(), 20u);
    EXPECT_FALSE(UI::CanvasUpdateRegistry::GetInstance()->graphicRebuildQueue->Contains(label))
        << "rebuilt at once, not queued";
    label->set_enabled(false);
}
} // namespace
