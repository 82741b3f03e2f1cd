// The input field and the scroll rect, each against the bare work it stands on, in the same run:
//   typing 200 characters into a field (each edit with its display update) / 200 populates of the
//   growing text by the text generator alone;
//   a coasting LateUpdate of a scroll rect over 200 label rows with a vertical bar / setting the
//   content's anchored position alone.
// The engine and run time are started by the UI tests' support code, which lives in a test
// fixture: the program runs as a one-test suite whose test runs the benchmarks.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/tressel/ListOps.h"

#include "Runtime/Fonts/Font.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/ScriptingBindings/Text/TextBindings.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/ScrollRect.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/Core/Text.h"
#include "tests/scripting-api/UI/FontTestSupport.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;

constexpr int kTyped = 200;
constexpr int kRows = 200;

// Called, not only named, so that the optimiser keeps the canvas bodies' unit in the program.
void RegisterInputFieldBenchClasses()
{
    RegisterCanvasBindings();
    RegisterFontClass();
    RegisterInputManagerClass();
}
[[maybe_unused]] const bool g_InputFieldBenchRegistered =
    (EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterInputFieldBenchClasses), true);

class InputFieldBenchScene : public UITests::UIGraphicTest
{
public:
    void Build()
    {
        UI::InputField::OverridePlatformForTests(7); // edits in place
        // The field asks the input manager for the composition text.
        input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        input->SetDefaultValues();
        SetManagerInTable(kInputManager, input);
        time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        time->SetCaptureFramerate(30);
        time->Update(); // every late update below steps 1/30 s
        MovraEngine::Font* font = UITests::MakeFixtureFont(10, false);
        MovraEngine::GameObject* canvas = MakeCanvas("bench canvas");

        // A one-line field wide enough for all the text: the window never cuts it.
        MovraEngine::GameObject* fieldObject = MakeUI("field", canvas, 1100, 20);
        UI::Text* label = Add<UI::Text>(MakeUI("label", fieldObject, 1100, 20));
        label->set_font(font);
        label->set_fontSize(10);
        label->set_horizontalOverflow(1);
        field = Add<UI::InputField>(fieldObject);
        field->set_enabled(false);
        field->set_textDisplay(label);
        field->set_enabled(true);
        field->editing = true;
        // Static storage is a root of the collector: the fixture's own members are not.
        s_Growing = tressel::NewList<tressel::String*>();
        for (int i = 0; i < kTyped; ++i)
        {
            typed += static_cast<char16_t>(u'a' + i % 26);
            tressel::ListAdd(s_Growing, tressel::NewStringUtf16(typed.data(), static_cast<int32_t>(typed.size())));
        }
        settings = label->GenerationSettings(Vector2(1100, 20));
        settings.generateOutOfBounds = true;
        s_Generator = MovraEngine::TextGenerator::New();

        // A 100 x 200 view over 200 rows of 16 with a vertical bar.
        MovraEngine::GameObject* view = MakeUI("view", canvas, 100, 200);
        MovraEngine::GameObject* contentObject = MakeUI("content", view, 100, 16.0f * kRows);
        content = RectOf(contentObject);
        content->set_anchoredPosition(Vector2(0, -(16.0f * kRows - 200) / 2));
        for (int i = 0; i < kRows; ++i)
        {
            MovraEngine::GameObject* row = MakeUI("row", contentObject, 100, 16);
            RectOf(row)->set_anchoredPosition(Vector2(0, 8.0f * kRows - 8 - 16.0f * i));
            UI::Text* text = Add<UI::Text>(row);
            text->set_font(font);
            text->set_fontSize(10);
            text->set_text(tressel::NewString(("row " + std::to_string(i)).c_str()));
        }
        scroll = Add<UI::ScrollRect>(view);
        scroll->set_content(content);
        scroll->set_horizontal(false);
        MovraEngine::GameObject* barObject = MakeUI("bar", canvas, 10, 200);
        MovraEngine::GameObject* area = MakeUI("area", barObject, 0, 0);
        RectOf(area)->set_anchorMin(Vector2(0, 0));
        RectOf(area)->set_anchorMax(Vector2(1, 1));
        MovraEngine::GameObject* handle = MakeUI("handle", area, 0, 0);
        UI::Scrollbar* bar = Add<UI::Scrollbar>(barObject);
        bar->set_direction(UI::ScrollbarDirection::BottomToTop);
        bar->set_handle(RectOf(handle));
        scroll->set_verticalBar(bar);
        RenderCanvases();
        start = content->get_anchoredPosition();
    }

    void TearDown() override
    {
        UI::InputField::OverridePlatformForTests(-1);
        if (time != nullptr)
            time->SetCaptureFramerate(0);
        UIGraphicTest::TearDown();
        UITests::DestroyFixtureFonts();
        if (input != nullptr)
        {
            SetManagerInTable(kInputManager, nullptr);
            DestroyObjectNoChecks(input);
        }
    }

    InputManager* input = nullptr;

    TimeManager* time = nullptr;
    UI::InputField* field = nullptr;
    std::u16string typed;
    MovraEngine::TextLayoutSettings settings{};
    static tressel::List<tressel::String*>* s_Growing;
    static MovraEngine::TextGenerator* s_Generator;
    UI::ScrollRect* scroll = nullptr;
    MovraEngine::RectTransform* content = nullptr;
    Vector2 start{0.0f, 0.0f};
};

tressel::List<tressel::String*>* InputFieldBenchScene::s_Growing = nullptr;
MovraEngine::TextGenerator* InputFieldBenchScene::s_Generator = nullptr;
InputFieldBenchScene* g_Scene = nullptr;

TEST_F(InputFieldBenchScene, RunTheBenchmarks)
{
    const std::string raised = EngineApiTests::Raised([&] { Build(); });
    ASSERT_EQ(raised, "");
    g_Scene = this;
    benchmark::RunSpecifiedBenchmarks();
    g_Scene = nullptr;
}

void BM_TypeTwoHundredCharacters(benchmark::State& state)
{
    UI::InputField* field = g_Scene->field;
    tressel::String* empty = tressel::NewString("");
    for (auto _ : state)
    {
        field->textValue = empty;
        field->anchorIndex = field->focusIndex = 0;
        for (const char16_t c : g_Scene->typed)
        {
            field->AppendCharacter(c);
            field->UpdateDisplay();
        }
    }
    if (field->textValue->length != kTyped)
        state.SkipWithError("the field did not take every character");
}
BENCHMARK(BM_TypeTwoHundredCharacters);

void BM_PopulateGrowingTextTwoHundred(benchmark::State& state)
{
    MovraEngine::TextGenerator* generator = InputFieldBenchScene::s_Generator;
    tressel::List<tressel::String*>* growing = InputFieldBenchScene::s_Growing;
    for (auto _ : state)
        for (int32_t i = 0; i < growing->size; ++i)
            benchmark::DoNotOptimize(generator->Populate(growing->items->Items()[i], g_Scene->settings));
}
BENCHMARK(BM_PopulateGrowingTextTwoHundred);

void BM_CoastingLateUpdateTwoHundredRows(benchmark::State& state)
{
    UI::ScrollRect* scroll = g_Scene->scroll;
    MovraEngine::RectTransform* content = g_Scene->content;
    for (auto _ : state)
    {
        // Kept coasting inside the content: the velocity is topped up and the list sent back
        // before it reaches its end.
        if (content->get_anchoredPosition().y > g_Scene->start.y + 1500.0f)
            content->set_anchoredPosition(g_Scene->start);
        scroll->set_velocity(Vector2(0.0f, 1000.0f));
        scroll->LateUpdate();
    }
}
BENCHMARK(BM_CoastingLateUpdateTwoHundredRows);

void BM_SetContentPositionOnly(benchmark::State& state)
{
    MovraEngine::RectTransform* content = g_Scene->content;
    float y = g_Scene->start.y;
    for (auto _ : state)
    {
        y += 1000.0f / 30.0f;
        if (y > g_Scene->start.y + 1500.0f)
            y = g_Scene->start.y;
        content->set_anchoredPosition(Vector2(0.0f, y));
    }
}
BENCHMARK(BM_SetContentPositionOnly);
} // namespace

// Referenced from outside the unit so that the bodies' units stay in the program.
namespace InputFieldBench
{
extern void (*const g_KeepTextBindings)();
void (*const g_KeepTextBindings)() = &RegisterTextBindings;
extern void (*const g_KeepGUIBindings)();
void (*const g_KeepGUIBindings)() = &RegisterIMGUIBindings;
} // namespace InputFieldBench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
