// The text engine's glyph query as the game's Lua scripts call it: the glyph record comes
// back as a table of its own, nil when there is no glyph.
#include <lua.hpp>

#include <memory>
#include <string>

#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

namespace
{
XUI::GlyphTable* g_LuaGlyphs = nullptr;

class XUITextLuaTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        XUI::RegisterToolkitClasses();
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
    }
    void TearDown() override
    {
        XUI::XUIText::ClearFonts();
        XUI::XUIText::fontScale = 1.0f;
        XUI::XUIText::fontAccess = XUI::BitmapFontAccess();
        g_LuaGlyphs = nullptr;
        Game::LuaVmHolder::Reset();
        ToolkitTest::TearDown();
    }
    std::string Eval(const std::string& chunk) { return ToolkitTests::EvalLua(chunk); }
};
} // namespace

TEST_F(XUITextLuaTest, GlyphQuadGivesTheScriptItsOwnCopyOfTheGlyphRecordOrNil)
{
    using XUI::XUIText;
    g_LuaGlyphs = XUI::GlyphTable::New();
    XUI::GlyphEntry* a = g_LuaGlyphs->GetGlyph('A', true);
    a->x = 10;
    a->y = 20;
    a->width = 6;
    a->height = 8;
    a->offsetX = 1;
    a->offsetY = 2;
    a->advance = 7;
    a->channel = 15;
    a->SetKerning('V', -2);
    g_LuaGlyphs->GetGlyph('B', true)->advance = 9;
    XUIText::fontAccess.glyphTable = [](XUI::UIFont*) { return g_LuaGlyphs; };
    static int fontTag = 0;
    XUIText::bitmapFont = reinterpret_cast<XUI::UIFont*>(&fontTag);
    XUIText::fontScale = 1.0f;

    // Kerned against 'V': the corners and the advance move by -2, the texture rectangle stays;
    // a second query overwrites the shared record but not the table the script holds.
    EXPECT_EQ(Eval("local g = XUIText.GlyphQuad(65, 86) XUIText.GlyphQuad(66, 0) "
                   "return string.format('%g %g %g %g|%g %g %g %g|%g %d %s', g.corner0.x, g.corner0.y, "
                   "g.corner1.x, g.corner1.y, g.uv0.x, g.uv0.y, g.uv1.x, g.uv1.y, g.advance, g.channel, "
                   "tostring(g.uvRotated))"),
              "-1 -10 5 -2|10 28 16 20|5 15 false");
    EXPECT_EQ(Eval("return tostring(XUIText.GlyphQuad(67, 0))"), "nil") << "a character the font lacks";
    EXPECT_EQ(Eval("return tostring(XUIText.GlyphQuad())"), "nil") << "no arguments read as character 0";
    XUIText::fontScale = 2.0f;
    EXPECT_EQ(Eval("local g = XUIText.GlyphQuad(65, 0) return string.format('%g %g %g', g.corner1.x, g.uv1.x, "
                   "g.advance)"),
              "14 16 14")
        << "the scale doubles the corners and the advance, not the texture pixels";
    XUIText::ClearFonts();
    EXPECT_EQ(Eval("return tostring(XUIText.GlyphQuad(65, 0))"), "nil") << "no font";
}
