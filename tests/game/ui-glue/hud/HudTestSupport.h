/*
 * Builds a small text scene before each test and takes its shared state down afterwards. SetUp
 * follows the dependencies: shader and texture come first because the font's material needs both,
 * then the panel, then the clock at 100. Derived fixtures run it before their own setup, hang
 * their component under the panel, move time with SetClock and call Update themselves. Draw calls
 * and the panel's frame mark are static state, so they are reset here or they would reach the next
 * test.
 */
#pragma once
// What the HUD text suites share: a bitmap font made here (glyphs 8 x 12 advancing 10 on a
// white texture), a panel to hang widgets on, and the toolkit's real-time clock set by hand.
#include <gc/gc_allocator.h>

#include <string>
#include <vector>

#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Text.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

class HudTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        WidgetTests::ClearConsole();
        XUI::UIDrawCall::ReleaseAll();
        m_Shader = MovraEngine::Shader::Find(tressel::NewString(XUI::kUIDefaultShader));
        // The shader is added only when the lookup gives no live object, so one that is already
        // registered is reused.
        if (!MovraEngine::Object::op_Implicit(m_Shader))
            m_Shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Texture = WidgetTests::MakeTexture(64, 64);
        m_Font = MakeHudFont("HudFont");
        m_Panel = WidgetTests::MakeObject("HudPanel")->AddComponent<XUI::UIPanel>();
        m_Panel->Start();
        SetClock(100.0f, 0.0f);
    }
    void TearDown() override
    {
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        XUI::UIPanel::mUpdateFrame = -1;
    }
    XUI::UIFont* MakeHudFont(const char* name)
    {
        XUI::UIFont* font = WidgetTests::MakeObject(name)->AddComponent<XUI::UIFont>();
        XUI::GlyphTable* table = font->get_glyphTable();
        table->lineSize = 16;
        table->textureWidth = 64;
        table->textureHeight = 64;
        // Codes 32 to 126, the printable ASCII characters. All glyphs share one rectangle, so a
        // text's width depends on its length alone: "+12" advances 30 at the font's own size.
        for (int32_t c = 32; c < 127; ++c)
        {
            XUI::GlyphEntry* g = table->GetGlyph(c, true);
            g->x = 0, g->y = 0, g->width = 8, g->height = 12, g->offsetX = 1, g->offsetY = 2, g->advance = 10;
        }
        MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
        material->set_mainTexture(m_Texture);
        font->set_material(material);
        return font;
    }
    // The toolkit's unscaled time and frame time, as the next frame samples them.
    static void SetClock(float time, float deltaTime)
    {
        // Called for its side effect: the clock instance has to exist before its fields are
        // written.
        XUI::UIRealTimeClock::get_time();
        XUI::UIRealTimeClock::instance->time = time;
        XUI::UIRealTimeClock::instance->deltaTime = deltaTime;
    }
    static std::string Utf8(tressel::String* s) { return s != nullptr ? tressel::StringToUtf8(s) : "(null)"; }

    MovraEngine::Shader* m_Shader = nullptr;
    MovraEngine::Texture2D* m_Texture = nullptr;
    XUI::UIFont* m_Font = nullptr;
    XUI::UIPanel* m_Panel = nullptr;
};
