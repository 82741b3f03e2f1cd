// The engine UI library's text and layout paths, each against the bare work it stands on,
// measured in the same run:
//   a layout rebuild of a vertical group of 500 labels / 500 MeasureWidth calls of the generator;
//   FillVertices of a 1,000-character text / the generator's populate of it alone.
// The engine and run time are started by the UI tests' support code, which lives in a test
// fixture: the program runs as a one-test suite whose test runs the benchmarks.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/ScriptingBindings/Text/TextBindings.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/Layout/LayoutGroups.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
// Sizes the built column, and with it labelTexts, so one iteration of the rebuild and one of the
// MeasureWidth loop both cover the same 500 strings.
constexpr int kLabels = 500;
constexpr int kCharacters = 1000;

// The comma expression makes the call and then yields true, so initialising this constant runs the
// registration before main. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool g_FontClassRegistered =
    (EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterFontClass), true);

// The fixture is also the store of what the benchmarks work on. They are free functions that reach
// it through g_Scene, so the scene's fields are public.
class UILayoutBenchScene : public UITests::UIGraphicTest
{
public:
    bool built = false;
    UI::VerticalLayoutGroup* column = nullptr;
    std::vector<UI::Text*> labels;
    MovraEngine::TextGenerator* measurer = nullptr;
    // The strings as read back from the labels, in label order, so the bare loop measures what the
    // labels really hold.
    std::vector<tressel::String*> labelTexts;
    // Taken from the first label only. It serves all of them because every label gets the same
    // font and size 10.
    MovraEngine::TextLayoutSettings labelSettings{};
    UI::Text* longText = nullptr;
    UI::VertexList* vertices = nullptr;

    // Runs once per fixture: it appends to labels and labelTexts without clearing them, so a
    // second call would double the work of the MeasureWidth loop.
    void Build()
    {
        built = true;
        font = MakeFont();
        MovraEngine::GameObject* canvas = MakeCanvas("bench canvas");
        // A height of 12000 leaves 24 units for each of the 500 labels, more than the 20 each is
        // made with.
        MovraEngine::GameObject* columnObject = MakeUI("column", canvas, 300, 12000);
        column = Add<UI::VerticalLayoutGroup>(columnObject);
        for (int i = 0; i < kLabels; ++i)
        {
            UI::Text* label = Add<UI::Text>(MakeUI("label", columnObject, 100, 20));
            label->set_font(font);
            label->set_fontSize(10);
            // Runs from "label number 0" to "label number 499": lower-case letters, digits and
            // spaces, all of which MakeFont enters in the font.
            label->set_text(tressel::NewString(("label number " + std::to_string(i)).c_str()));
            labels.push_back(label);
            labelTexts.push_back(label->get_text());
        }
        labelSettings = labels.front()->GenerationSettings(MovraEngine::Vector2(0, 0));
        measurer = MovraEngine::TextGenerator::New();
        std::string many;
        // Every eleventh character is a space, at i = 10, 21 and so on up to 989. That makes 90
        // spaces and 910 letters, a count the check in BM_FillVerticesThousandCharacters relies
        // on.
        for (int i = 0; i < kCharacters; ++i)
            many += static_cast<char>(i % 11 == 10 ? ' ' : 'a' + i % 26);
        longText = Add<UI::Text>(MakeUI("long", canvas, 2000, 400));
        longText->set_font(font);
        longText->set_text(tressel::NewString(many.c_str()));
        vertices = tressel::NewList<MovraEngine::UIVertex>();
        // Renders once here, so that the first pass over the new objects falls outside the timed
        // loops.
        RenderCanvases();
    }

protected:
    void TearDown() override
    {
        // The base class goes first, so the font still exists while it takes the scene down. The
        // pointer is null when the test never reached MakeFont.
        UIGraphicTest::TearDown();
        if (nativeFont != nullptr)
            DestroyObjectNoChecks(nativeFont);
    }

private:
    // Builds the font from hand-given metrics, so no font file is needed. Only a to z, 0 to 9 and
    // the space are entered; text with capitals or punctuation would need more entries here.
    MovraEngine::Font* MakeFont()
    {
        // Kept in the field at once, as TearDown destroys the native object through it; the texts
        // get only the scripting wrapper returned below.
        nativeFont = static_cast<::Font*>(ProduceObject(::Font::kClassId, 0, 40, kCreateObjectDefault));
        nativeFont->SetDefaultValues();
        nativeFont->SetFontSize(10);
        nativeFont->SetLineSpacingField(12.0f);
        nativeFont->SetAscent(8.0f);
        for (int c = 'a'; c <= 'z'; ++c)
            nativeFont->AddCharacterInfo(Rectf(0.25f, 0.5f, 0.125f, 0.0625f), Rectf(0.0f, -1.0f, 5.0f, -9.0f), c,
                                         false, 10, 0, 5.0f);
        for (int c = '0'; c <= '9'; ++c)
            nativeFont->AddCharacterInfo(Rectf(0.25f, 0.5f, 0.125f, 0.0625f), Rectf(0.0f, -1.0f, 5.0f, -9.0f), c,
                                         false, 10, 0, 5.0f);
        nativeFont->AddCharacterInfo(Rectf(), Rectf(0.0f, 0.0f, 3.0f, 0.0f), ' ', false, 10, 0, 3.0f);
        // Comes after the last AddCharacterInfo so that the lookup covers all 37 entries: 26
        // letters, 10 digits and the space.
        nativeFont->RebuildCharacterLookup();
        return static_cast<MovraEngine::Font*>(GetScriptingWrapper(nativeFont));
    }
    ::Font* nativeFont = nullptr;
    MovraEngine::Font* font = nullptr;
};

// Set only while RunSpecifiedBenchmarks runs. The benchmarks dereference it unchecked, so they
// can't be run outside the test below.
UILayoutBenchScene* g_Scene = nullptr;

TEST_F(UILayoutBenchScene, RunTheBenchmarks)
{
    Build();
    g_Scene = this;
    benchmark::RunSpecifiedBenchmarks();
    g_Scene = nullptr;
}

// One iteration is the request and the SendWillRenderCanvases call together. The height check
// after the loop stops a column that measured nothing from being reported as a fast rebuild.
void BM_LayoutRebuildFiveHundredLabels(benchmark::State& state)
{
    UILayoutBenchScene& scene = *g_Scene;
    MovraEngine::RectTransform* root = scene.column->get_rectTransform();
    for (auto _ : state)
    {
        UI::LayoutRebuilder::RequestRootRebuild(root);
        MovraEngine::Canvas::SendWillRenderCanvases();
    }
    if (scene.column->get_preferredHeight() <= 0.0f)
        state.SkipWithError("the column measured nothing");
}
BENCHMARK(BM_LayoutRebuildFiveHundredLabels);

// An iteration is 500 calls, to set against one rebuild. The widths are summed and the sum is
// handed to DoNotOptimize, which keeps the results in use.
void BM_FiveHundredMeasureWidth(benchmark::State& state)
{
    UILayoutBenchScene& scene = *g_Scene;
    float total = 0.0f;
    for (auto _ : state)
        for (tressel::String* text : scene.labelTexts)
            total += scene.measurer->MeasureWidth(text, scene.labelSettings);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_FiveHundredMeasureWidth);

void BM_FillVerticesThousandCharacters(benchmark::State& state)
{
    UILayoutBenchScene& scene = *g_Scene;
    for (auto _ : state)
    {
        // A fresh layout each time, as after a font texture rebuild.
        scene.longText->get_cachedTextGenerator()->Invalidate();
        // The list is shared by all iterations. Emptying it first means that its size after the
        // loop comes from the last fill alone.
        tressel::ListClear(scene.vertices);
        scene.longText->FillVertices(scene.vertices);
    }
    // At four vertices a letter, the 910 letters give 3640, so the limit of 3600 holds whether or
    // not the 90 spaces add quads.
    if (scene.vertices->size < 4 * 900)
        state.SkipWithError("the text lost its quads");
}
BENCHMARK(BM_FillVerticesThousandCharacters);

// Uses the long text's own cached generator, with settings worked out once from its rectangle
// before timing starts. Invalidate is called each time, as in the FillVertices benchmark, so both
// pay for a full layout.
void BM_PopulateThousandCharacters(benchmark::State& state)
{
    UILayoutBenchScene& scene = *g_Scene;
    MovraEngine::TextGenerator* generator = scene.longText->get_cachedTextGenerator();
    const MovraEngine::Rect r = scene.longText->get_rectTransform()->get_rect();
    const MovraEngine::TextLayoutSettings settings =
        scene.longText->GenerationSettings(MovraEngine::Vector2(r.get_width(), r.get_height()));
    for (auto _ : state)
    {
        generator->Invalidate();
        generator->Populate(scene.longText->get_text(), settings);
        benchmark::DoNotOptimize(generator->get_verts());
    }
}
BENCHMARK(BM_PopulateThousandCharacters);
} // namespace

// The bodies' units register themselves at start-up; pointers of external linkage to them keep
// those units in the program.
namespace UILayoutBench
{
// A const at namespace scope has internal linkage unless it was declared extern before, so each
// pointer needs this declaration ahead of its definition.
extern void (*const g_KeepCanvasBindings)();
void (*const g_KeepCanvasBindings)() = &RegisterCanvasBindings;
extern void (*const g_KeepTextBindings)();
void (*const g_KeepTextBindings)() = &RegisterTextBindings;
extern void (*const g_KeepGUIBindings)();
void (*const g_KeepGUIBindings)() = &RegisterIMGUIBindings;
} // namespace UILayoutBench

int main(int argc, char** argv)
{
    // Google Benchmark takes its own flags out of argv first, and GoogleTest then parses what is
    // left.
    benchmark::Initialize(&argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
