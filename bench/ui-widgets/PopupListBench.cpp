// Opening an XUI popup list of 50 items (reported ratio): the drop-down's construction (its
// background, highlight and 50 wired labels with their colliders, without animation) against
// adding the same 50 labels under a panel directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/ListOps.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
constexpr int kPopupItems = 50;

// Builds one popup with its atlas, font and 50 items, and keeps the panel and font so that the
// direct-label benchmark can work under the same panel with the same glyphs.
struct PopupBenchWorld
{
    XUI::UIPanel* panel = nullptr;
    XUI::UIPopupList* popup = nullptr;
    XUI::UIFont* font = nullptr;

    PopupBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "popup bench: %s\n", error.c_str());
            std::exit(1);
        }
        // The registered shader is the base of a single material that serves both the atlas and
        // the font.
        MovraEngine::Shader* shader =
            WidgetTests::RegisterShaderText(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        MovraEngine::Material* material = MovraEngine::Material::New(shader);
        material->set_mainTexture(MovraEngine::Texture2D::New(64, 64));

        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Popup Bench Panel");
        panel = root->AddComponent<XUI::UIPanel>();
        panel->Start();

        XUI::UIAtlas* atlas = MovraEngine::GameObject::New("Popup Bench Atlas")->AddComponent<XUI::UIAtlas>();
        atlas->set_spriteMaterial(material);
        auto* sprites = tressel::NewList<XUI::UISpriteEntry*>();
        // These two names must match the background and highlight names given to the popup below,
        // since sprites are looked up by name.
        for (const char* name : {"back", "light"})
        {
            XUI::UISpriteEntry* entry = XUI::UISpriteEntry::New();
            entry->name = tressel::NewString(name);
            entry->SetRect(0, 0, 8, 8);
            // A border of 2 on each side of the 8 x 8 sprite leaves a 4 x 4 centre.
            entry->SetBorder(2, 2, 2, 2);
            tressel::ListAdd(sprites, entry);
        }
        atlas->set_spriteList(sprites);

        font = MovraEngine::GameObject::New("Popup Bench Font")->AddComponent<XUI::UIFont>();
        XUI::GlyphTable* table = font->get_glyphTable();
        table->lineSize = 16;
        table->textureWidth = 64;
        table->textureHeight = 64;
        // Covers the 95 printable ASCII codes from 32 to 126, enough for the item texts. At 10
        // pixels a glyph, "Item 49" is 70 pixels wide.
        for (int32_t c = 32; c < 127; ++c)
        {
            XUI::GlyphEntry* g = table->GetGlyph(c, true);
            g->width = 8, g->height = 12, g->advance = 10;
        }
        font->set_material(material);

        MovraEngine::GameObject* object = MovraEngine::GameObject::New("Popup Bench Popup");
        object->get_transform()->SetParent(root->get_transform(), false);
        auto* button = object->AddComponent<XUI::UISprite>();
        button->set_atlas(atlas);
        button->set_atlasSpriteName(tressel::NewString("back"));
        button->SetDimensions(120, 20);
        popup = object->AddComponent<XUI::UIPopupList>();
        popup->atlas = atlas;
        popup->bitmapFont = font;
        popup->backgroundSprite = tressel::NewString("back");
        popup->highlightSprite = tressel::NewString("light");
        popup->position = XUI::UIPopupList::Below;
        // Without animation the drop-down is complete when Open() returns, so no later frames are
        // needed to finish it.
        popup->isAnimated = false;
        for (int i = 0; i < kPopupItems; ++i)
            tressel::ListAdd(popup->items, tressel::NewString(("Item " + std::to_string(i)).c_str()));
        // Comes after the fields and items are filled in, so the popup starts with its final
        // settings.
        popup->Start();
    }
};

PopupBenchWorld& PopupWorld()
{
    // Allocated once and never deleted, so no destructor runs at program exit, when the engine may
    // already be shutting down.
    static PopupBenchWorld* world = new PopupBenchWorld();
    return *world;
}

void BM_OpenPopupFiftyItems(benchmark::State& state)
{
    PopupBenchWorld& world = PopupWorld();
    for (auto _ : state)
    {
        world.popup->Open();
        // The clock stops here, so only Open() is measured and not the teardown that follows.
        state.PauseTiming();
        // Leaves the loop before dropDownRoot is touched, since a popup that did not open has no
        // drop-down to destroy.
        if (!world.popup->get_isOpen())
        {
            state.SkipWithError("the popup did not open");
            break;
        }
        // Destroys at once, because no engine frame runs in this loop to carry out a deferred
        // destroy and old drop-downs would pile up.
        MovraEngine::Object::DestroyImmediate(world.popup->dropDownRoot);
        // Puts the popup back into its closed state by hand. The pointers would otherwise refer to
        // destroyed objects, and the label list would still hold the previous 50 labels at the
        // next Open().
        world.popup->dropDownRoot = nullptr;
        world.popup->background = nullptr;
        world.popup->highlight = nullptr;
        tressel::ListClear(world.popup->labelList);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPopupFiftyItems)->Unit(benchmark::kMicrosecond);

void BM_AddFiftyLabels(benchmark::State& state)
{
    PopupBenchWorld& world = PopupWorld();
    for (auto _ : state)
    {
        // A fresh parent per iteration collects the labels, so one destroy call below removes them
        // together and the panel starts each pass without them.
        MovraEngine::GameObject* root = XUI::XUITools::AddEmptyChild(world.panel->get_gameObject());
        for (int i = 0; i < kPopupItems; ++i)
        {
            XUI::UILabel* label = XUI::UIWidgetTools::CreateChildWidget<XUI::UILabel>(root);
            label->set_bitmapFont(world.font);
            // Reuses the popup's own item strings, so both benchmarks lay out the same texts and
            // no string is created here.
            label->set_text(tressel::ListAt(world.popup->items, i));
            // Rows are 20 units apart for a 16-pixel line: label 0 sits at y = -4 and label 49 at
            // y = -984.
            label->get_transform()->set_localPosition(MovraEngine::Vector3(8.0f, -4.0f - 20.0f * i, -1.0f));
            label->set_overflowMethod(XUI::UILabel::GrowBoth);
            // Called after the font, text and overflow mode are set, because the label's size
            // follows from them.
            label->MakePixelPerfect();
        }
        state.PauseTiming();
        // Removal is untimed here as well, which keeps the comparison to construction alone.
        MovraEngine::Object::DestroyImmediate(root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddFiftyLabels)->Unit(benchmark::kMicrosecond);
} // namespace
