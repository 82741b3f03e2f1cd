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
// Runs short Lua chunks against XUIText and compares the text they return, to check how glyph and
// symbol records cross into scripts. The fixture gives each test a Lua state of its own with the
// toolkit's classes registered, and undoes the static text settings afterwards. The functions put
// into fontAccess capture nothing, so they reach their test data through these two globals, which
// have to be filled before a chunk asks for a glyph or symbol.
XUI::GlyphTable* g_LuaGlyphs = nullptr;
XUI::TextSymbol* g_LuaSymbol = nullptr;

class XUITextLuaTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        XUI::RegisterToolkitClasses();
        // A new state for each test keeps globals set by one chunk from reaching another test. The
        // wrap classes are registered on the held state, so it has to be in place first.
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
    }
    void TearDown() override
    {
        XUI::XUIText::ClearFonts();
        XUI::XUIText::fontScale = 1.0f;
        XUI::XUIText::fontAccess = XUI::BitmapFontAccess();
        g_LuaGlyphs = nullptr;
        g_LuaSymbol = nullptr;
        // The scripts under test change the tint and both gradient colours, which are static, so
        // they go back to white here.
        XUI::XUIText::tint = MovraEngine::Color(1, 1, 1, 1);
        XUI::XUIText::gradientBottom = MovraEngine::Color(1, 1, 1, 1);
        XUI::XUIText::gradientTop = MovraEngine::Color(1, 1, 1, 1);
        // The Lua state goes before the base tear-down, the reverse of the order in which they
        // were set up.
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
    // The second argument makes the record when the table has none for the character.
    XUI::GlyphEntry* a = g_LuaGlyphs->GetGlyph('A', true);
    a->x = 10;
    a->y = 20;
    a->width = 6;
    a->height = 8;
    a->offsetX = 1;
    a->offsetY = 2;
    a->advance = 7;
    a->channel = 15;
    // The pair is stored on the glyph being drawn, under the character passed as the second
    // argument of GlyphQuad.
    a->SetKerning('V', -2);
    // B has to exist, or the second query would find nothing and leave the shared record
    // untouched.
    g_LuaGlyphs->GetGlyph('B', true)->advance = 9;
    XUIText::fontAccess.glyphTable = [](XUI::UIFont*) { return g_LuaGlyphs; };
    static int fontTag = 0;
    // The font is only an address here: the glyph function ignores its argument, so the pointer
    // just has to be non-null.
    XUIText::bitmapFont = reinterpret_cast<XUI::UIFont*>(&fontTag);
    // At scale 1 the kerned left edge is 1 - 2 = -1 and the right one -1 + 6 = 5. Vertically the
    // quad runs from -2 - 8 = -10 to -2, the texture rows from 20 + 8 = 28 to 20, and the advance
    // is 7 - 2 = 5.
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
    // No kerning this time, so the right corner is (1 + 6) x 2 = 14 and the advance 7 x 2 = 14,
    // while the texture edge stays at 10 + 6 = 16.
    XUIText::fontScale = 2.0f;
    EXPECT_EQ(Eval("local g = XUIText.GlyphQuad(65, 0) return string.format('%g %g %g', g.corner1.x, g.uv1.x, "
                   "g.advance)"),
              "14 16 14")
        << "the scale doubles the corners and the advance, not the texture pixels";
    // The glyph function is still installed, so the nil comes from the missing font and not from a
    // missing table.
    XUIText::ClearFonts();
    EXPECT_EQ(Eval("return tostring(XUIText.GlyphQuad(65, 0))"), "nil") << "no font";
}

TEST_F(XUITextLuaTest, ColoursAndFontsReadBackAndMatchedSymbolsAreRecords)
{
    using XUI::XUIText;
    // Each setter takes four numbers and its getter answers one value with x, y, z and w. The
    // colours are binary fractions, so %g prints them back exactly.
    const struct
    {
        const char* chunk;
        const char* result;
    } cases[] = {
        {"XUIText.SetTint(1, 0.5, 0.25, 0.75) local c = XUIText.GetTint() "
         "return string.format('%g %g %g %g', c.x, c.y, c.z, c.w)",
         "1 0.5 0.25 0.75"},
        {"XUIText.SetGradientBottom(0, 0.5, 1, 1) local c = XUIText.GetGradientBottom() "
         "return string.format('%g %g %g %g', c.x, c.y, c.z, c.w)",
         "0 0.5 1 1"},
        {"XUIText.SetGradientTop(0.25, 0, 0, 0.5) local c = XUIText.GetGradientTop() "
         "return string.format('%g %g %g %g', c.x, c.y, c.z, c.w)",
         "0.25 0 0 0.5"},
        {"return tostring(XUIText.get_engineFont())", "nil"},
        {"XUIText.set_engineFont(nil) return tostring(XUIText.get_engineFont())", "nil"},
        {"return tostring(XUIText.MatchSymbolAt('[x]', 0, 3))", "nil"},
    };
    // These run before any symbol function is installed, which is why the last entry gets nil.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.result) << c.chunk;

    // A matched symbol reaches the script as a record with its members.
    g_LuaSymbol = XUI::TextSymbol::New();
    // The length of 2 that the script reads below is never assigned; it comes from this sequence.
    g_LuaSymbol->sequence = tressel::NewString(":)");
    g_LuaSymbol->advance = 12;
    g_LuaSymbol->width = 10;
    g_LuaSymbol->height = 9;
    g_LuaSymbol->offsetX = 1;
    g_LuaSymbol->offsetY = -2;
    g_LuaSymbol->uvRect = MovraEngine::Rect(0.25f, 0.5f, 0.125f, 0.0625f);
    // substr throws for an offset beyond the text, so the chunks have to pass one inside it, as 1
    // and 0 below do.
    XUIText::fontAccess.matchSymbol = [](XUI::UIFont*, std::u16string_view text, int32_t offset, int32_t)
    { return text.substr(static_cast<size_t>(offset), 2) == u":)" ? g_LuaSymbol : nullptr; };
    static int fontTag = 0;
    XUIText::bitmapFont = reinterpret_cast<XUI::UIFont*>(&fontTag);
    EXPECT_EQ(Eval("local s = XUIText.MatchSymbolAt('a:)', 1, 3) "
                   "local r = s:get_uvRect() "
                   "return string.format('%s %d %d %d %d %d %d %g %g', s:get_sequence(), s:get_length(), "
                   "s:get_advance(), s:get_width(), s:get_height(), s:get_offsetX(), s:get_offsetY(), r.x, r.width)"),
              ":) 2 12 10 9 1 -2 0.25 0.125");
    // The two characters at offset 0 are "ab", so the function answers null and the script sees
    // nil.
    EXPECT_EQ(Eval("return tostring(XUIText.MatchSymbolAt('abc', 0, 3))"), "nil");
}
