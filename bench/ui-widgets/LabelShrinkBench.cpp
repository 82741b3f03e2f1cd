// A shrinking label against its floor (reported ratio): processing a 500-character label
// whose text overflows its 200 x 100 box until the font has shrunk enough (each smaller
// size wraps the text again) against one wrap of the same text with the label's settings
// at the size it settles on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
constexpr size_t kLabelCharacters = 500;

// Words of three to eight letters separated by single spaces, cut at the length.
std::string LabelBenchText()
{
    std::string text;
    for (int word = 0; text.size() < kLabelCharacters; ++word)
    {
        if (!text.empty())
            text += ' ';
        const int letters = 3 + (word * 5) % 6;
        for (int k = 0; k < letters; ++k)
            text += static_cast<char>('a' + (word * 7 + k * 3) % 26);
    }
    text.resize(kLabelCharacters);
    return text;
}

struct LabelBenchWorld
{
    XUI::UILabel* label = nullptr;

    LabelBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "label bench: %s\n", error.c_str());
            std::exit(1);
        }
        // A bitmap font of 16-pixel lines whose printable glyphs advance 10 pixels.
        XUI::UIFont* font = MovraEngine::GameObject::New("Bench Font")->AddComponent<XUI::UIFont>();
        XUI::GlyphTable* table = font->get_glyphTable();
        table->lineSize = 16;
        table->textureWidth = 64;
        table->textureHeight = 64;
        for (int32_t c = 32; c < 127; ++c)
        {
            XUI::GlyphEntry* g = table->GetGlyph(c, true);
            g->x = 0, g->y = 0, g->width = 8, g->height = 12, g->offsetX = 1, g->offsetY = 2, g->advance = 10;
        }
        MovraEngine::GameObject* panel = MovraEngine::GameObject::New("Label Panel");
        panel->AddComponent<XUI::UIPanel>()->Start();
        MovraEngine::GameObject* owner = MovraEngine::GameObject::New("Bench Label");
        owner->get_transform()->SetParent(panel->get_transform(), false);
        label = owner->AddComponent<XUI::UILabel>();
        label->set_bitmapFont(font);
        label->SetDimensions(200, 100);
        label->set_overflowMethod(XUI::UILabel::ShrinkContent);
        label->set_text(tressel::NewString(LabelBenchText().c_str()));
        label->Start();
    }
};

LabelBenchWorld& World()
{
    static LabelBenchWorld world;
    return world;
}

void BM_ShrinkLabel500(benchmark::State& state)
{
    LabelBenchWorld& world = World();
    for (auto _ : state)
    {
        world.label->ProcessText();
        benchmark::DoNotOptimize(world.label->printScale);
    }
    if (world.label->printScale >= 1.0f)
        state.SkipWithError("the label did not shrink");
    state.counters["print_scale"] = world.label->printScale;
}
BENCHMARK(BM_ShrinkLabel500)->Unit(benchmark::kMicrosecond);

void BM_WrapLabelTextOnce500(benchmark::State& state)
{
    LabelBenchWorld& world = World();
    world.label->ProcessText();
    world.label->ApplyTextSettings();
    XUI::XUIText::ApplySettings(false);
    const std::u16string_view text = XUI::XUIText::View(world.label->get_text());
    std::u16string wrapped;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(XUI::XUIText::WrapLines(text, wrapped, true));
        benchmark::DoNotOptimize(wrapped.data());
    }
}
BENCHMARK(BM_WrapLabelTextOnce500)->Unit(benchmark::kMicrosecond);
} // namespace
