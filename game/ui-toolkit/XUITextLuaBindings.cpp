// The text engine's members the game's Lua scripts use. The binder has no managed colour
// or vector types: colours travel as (r, g, b, a) in a four-vector, sizes as two-vectors.
#include "game/lua/LuaBinder.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "platform/tressel/Text.h"

namespace XUI
{
namespace
{
// Passes the length explicitly, so the new string does not depend on a terminator in the source.
tressel::String* TextLuaString(const std::u16string& text)
{
    return tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}
MovraEngine::Color TextLuaColour(float r, float g, float b, float a) { return MovraEngine::Color(r, g, b, a); }
// Copies the components unscaled in r, g, b, a order, matching the argument order of the colour
// setters, so a script can hand a value it read straight back.
Vector4f TextLuaVector(MovraEngine::Color c) { return Vector4f{c.r, c.g, c.b, c.a}; }

// The accessors from here on read and write XUIText's static state, which the whole text engine
// shares. A script that changes a value for one text leaves it changed for the next caller. The
// setters store the value and do nothing else; ApplyTextSettings is a separate call.
int32_t GetFontSize() { return XUIText::fontSize; }
void SetFontSize(int32_t v) { XUIText::fontSize = v; }
float GetFontScale() { return XUIText::fontScale; }
void SetFontScale(float v) { XUIText::fontScale = v; }
float GetPixelDensity() { return XUIText::pixelDensity; }
void SetPixelDensity(float v) { XUIText::pixelDensity = v; }
int32_t GetFontStyle() { return XUIText::fontStyle; }
void SetFontStyle(int32_t v) { XUIText::fontStyle = v; }
int32_t GetAlignment() { return XUIText::alignment; }
// Takes a plain integer without a range check. A value that matches none of the cases in AlignLine
// falls to its default branch, which leaves the line unshifted.
void SetAlignment(int32_t v) { XUIText::alignment = v; }
void SetTint(float r, float g, float b, float a) { XUIText::tint = TextLuaColour(r, g, b, a); }
Vector4f GetTint() { return TextLuaVector(XUIText::tint); }
int32_t GetRectWidth() { return XUIText::rectWidth; }
// Below 1, WrapLines reports that nothing fits and TailFitOffset returns 0.
void SetRectWidth(int32_t v) { XUIText::rectWidth = v; }
int32_t GetRectHeight() { return XUIText::rectHeight; }
void SetRectHeight(int32_t v) { XUIText::rectHeight = v; }
int32_t GetMaxLines() { return XUIText::maxLines; }
// Zero or less means no line limit of its own: WrapLines is then bounded by rectHeight alone.
void SetMaxLines(int32_t v) { XUIText::maxLines = v; }
bool GetGradient() { return XUIText::gradient; }
void SetGradient(bool v) { XUIText::gradient = v; }
void SetGradientBottom(float r, float g, float b, float a) { XUIText::gradientBottom = TextLuaColour(r, g, b, a); }
// PrintQuads multiplies the gradient colours by the tint and the text colour, so white leaves the
// text colour unchanged at that end.
void SetGradientTop(float r, float g, float b, float a) { XUIText::gradientTop = TextLuaColour(r, g, b, a); }
Vector4f GetGradientBottom() { return TextLuaVector(XUIText::gradientBottom); }
Vector4f GetGradientTop() { return TextLuaVector(XUIText::gradientTop); }
bool GetParseMarkup() { return XUIText::parseMarkup; }
// Also changes measuring: MeasureText strips the codes first when this is on and counts them as
// ordinary characters when it is off.
void SetParseMarkup(bool v) { XUIText::parseMarkup = v; }
float GetSpacingX() { return XUIText::spacingX; }
void SetSpacingX(float v) { XUIText::spacingX = v; }
float GetSpacingY() { return XUIText::spacingY; }
void SetSpacingY(float v) { XUIText::spacingY = v; }
bool GetPremultiply() { return XUIText::premultiply; }
void SetPremultiply(bool v) { XUIText::premultiply = v; }
int32_t GetSymbolMode() { return XUIText::symbolMode; }
// With SymbolsTinted, PrintQuads gives symbols the text colour; with any other value they are
// white and take just the text's alpha.
void SetSymbolMode(int32_t v) { XUIText::symbolMode = v; }
void SetEngineFont(MovraEngine::Font* font) { XUIText::engineFont = font; }
MovraEngine::Font* GetEngineFont() { return XUIText::engineFont; }

void ApplyTextSettings(bool requestGlyphs) { XUIText::ApplySettings(requestGlyphs); }
void RequestTextGlyphs(tressel::String* text) { XUIText::RequestGlyphs(XUIText::View(text)); }
// The index counts UTF-16 units from 0, and length is the end of the searched text rather than a
// count from index.
TextSymbol* MatchTextSymbol(tressel::String* text, int32_t index, int32_t length)
{
    const std::u16string_view view = XUIText::View(text);
    // The engine's own loops pass an index and length taken from the text itself, but a script may
    // pass anything. For a text of 5 units a length of 5 goes through, while 6 answers null
    // instead of reading past the end.
    if (index < 0 || length > static_cast<int32_t>(view.size()))
        return nullptr;
    return XUIText::MatchSymbolAt(view, index, length);
}
// A prev of 0 stands for no preceding character; the engine's loops start every text with it.
float TextGlyphAdvance(int32_t ch, int32_t prev) { return XUIText::GlyphAdvance(ch, prev); }
float TextParseAlpha(tressel::String* text, int32_t index) { return XUIText::ParseAlphaCode(XUIText::View(text), index); }
Vector4f TextParseRgb(tressel::String* text, int32_t offset)
{
    return TextLuaVector(XUIText::ParseRgbCode(XUIText::View(text), offset));
}
Vector4f TextParseRgba(tressel::String* text, int32_t offset)
{
    return TextLuaVector(XUIText::ParseRgbaCode(XUIText::View(text), offset));
}
// The encoded temporary lives until the end of the full expression, long enough for NewString to
// read it through c_str. Splitting this into a stored pointer and a later call would leave the
// pointer dangling.
tressel::String* TextEncodeRgb(float r, float g, float b, float a)
{
    return tressel::NewString(XUIText::EncodeRgbCode(TextLuaColour(r, g, b, a)).c_str());
}
tressel::String* TextEncodeRgba(float r, float g, float b, float a)
{
    return tressel::NewString(XUIText::EncodeRgbaCode(TextLuaColour(r, g, b, a)).c_str());
}
tressel::String* TextEncodeAlpha(float a) { return tressel::NewString(XUIText::EncodeAlphaCode(a).c_str()); }
// A null or empty string comes back as the same object, without a new allocation. Any other text
// yields a new string, even when it held no codes.
tressel::String* TextStripSymbols(tressel::String* text)
{
    if (text == nullptr || text->length == 0)
        return text;
    return TextLuaString(XUIText::StripSymbols(XUIText::View(text)));
}
// Depends on the current rectWidth and lineHeight, since MeasureText wraps while it measures; the
// font and rect settings must be in place first.
Vector2f TextMeasure(tressel::String* text)
{
    const MovraEngine::Vector2 size = XUIText::MeasureText(XUIText::View(text));
    return Vector2f(size.x, size.y);
}
// The answer counts UTF-16 units from 0, so 0 means the whole text is kept.
int32_t TextTailFitOffset(tressel::String* text) { return XUIText::TailFitOffset(XUIText::View(text)); }
tressel::String* TextTailThatFits(tressel::String* text)
{
    return TextLuaString(XUIText::TailThatFits(XUIText::View(text)));
}
bool TextIsCjk(int32_t ch) { return XUIText::IsCjk(ch); }

// GlyphQuad (ch, prev): the glyph record as a table (corner0, corner1, uv0, uv1 as two-vectors,
// advance, channel, uvRotated), or nil when the font lacks the glyph. The table is the script's
// own copy, so it stays valid past the next glyph query.
int TextGlyphQuad(lua_State* L)
{
    // lua_tonumber yields 0 for an absent or non-numeric argument, so a script may leave out prev
    // and get the same value the engine uses at the start of a text.
    const int32_t ch = LuaNumberTo<int32_t>(::lua_tonumber(L, 1));
    const int32_t prev = LuaNumberTo<int32_t>(::lua_tonumber(L, 2));
    // The record belongs to the engine and is reused by later queries, so it is fully copied below
    // before control returns to the script.
    const TextGlyph* glyph = XUIText::GlyphQuad(ch, prev);
    if (glyph == nullptr)
    {
        ::lua_pushnil(L);
        return 1;
    }
    ::lua_createtable(L, 0, 7);
    const std::pair<const char*, MovraEngine::Vector2> points[] = {
        {"corner0", glyph->corner0}, {"corner1", glyph->corner1}, {"uv0", glyph->uv0}, {"uv1", glyph->uv1}};
    for (const auto& [name, point] : points)
    {
        // The pushed vector sits on top of the table, which is why setfield addresses the table as
        // -2; setfield then pops the vector, leaving the table on top for the next field.
        Game::LuaMarshal::PushVector2(L, point.x, point.y);
        ::lua_setfield(L, -2, name);
    }
    ::lua_pushnumber(L, static_cast<double>(glyph->advance));
    ::lua_setfield(L, -2, "advance");
    ::lua_pushnumber(L, static_cast<double>(glyph->channel));
    ::lua_setfield(L, -2, "channel");
    ::lua_pushboolean(L, glyph->uvRotated ? 1 : 0);
    ::lua_setfield(L, -2, "uvRotated");
    // Tells Lua that one value, the table, is the result.
    return 1;
}
} // namespace

// Registers the tables under which scripts reach the functions above. The strings are the names
// scripts call, so changing one breaks its callers even though the code here still compiles.
void detail::AddTextLuaBindings()
{
    // Registered on void because the engine has no instances: each entry is a static function.
    // GlyphQuad goes in through Function since it works on the Lua stack itself. ParseColor and
    // ParseRgbCode share one function, as do EncodeColor and EncodeRgbCode, so a change to either
    // function affects both names.
    Game::LuaClass<void>("XUIText")
        .Static<&GetFontSize>("get_fontSize")
        .Static<&SetFontSize>("set_fontSize")
        .Static<&GetFontScale>("get_fontScale")
        .Static<&SetFontScale>("set_fontScale")
        .Static<&GetPixelDensity>("get_pixelDensity")
        .Static<&SetPixelDensity>("set_pixelDensity")
        .Static<&GetFontStyle>("get_fontStyle")
        .Static<&SetFontStyle>("set_fontStyle")
        .Static<&GetAlignment>("get_alignment")
        .Static<&SetAlignment>("set_alignment")
        .Static<&SetTint>("SetTint")
        .Static<&GetTint>("GetTint")
        .Static<&GetRectWidth>("get_rectWidth")
        .Static<&SetRectWidth>("set_rectWidth")
        .Static<&GetRectHeight>("get_rectHeight")
        .Static<&SetRectHeight>("set_rectHeight")
        .Static<&GetMaxLines>("get_maxLines")
        .Static<&SetMaxLines>("set_maxLines")
        .Static<&GetGradient>("get_gradient")
        .Static<&SetGradient>("set_gradient")
        .Static<&SetGradientBottom>("SetGradientBottom")
        .Static<&SetGradientTop>("SetGradientTop")
        .Static<&GetGradientBottom>("GetGradientBottom")
        .Static<&GetGradientTop>("GetGradientTop")
        .Static<&GetParseMarkup>("get_parseMarkup")
        .Static<&SetParseMarkup>("set_parseMarkup")
        .Static<&GetSpacingX>("get_spacingX")
        .Static<&SetSpacingX>("set_spacingX")
        .Static<&GetSpacingY>("get_spacingY")
        .Static<&SetSpacingY>("set_spacingY")
        .Static<&GetPremultiply>("get_premultiply")
        .Static<&SetPremultiply>("set_premultiply")
        .Static<&GetSymbolMode>("get_symbolMode")
        .Static<&SetSymbolMode>("set_symbolMode")
        .Static<&GetEngineFont>("get_engineFont")
        .Static<&SetEngineFont>("set_engineFont")
        .Static<&ApplyTextSettings>("ApplySettings")
        .Static<&RequestTextGlyphs>("RequestGlyphs")
        .Static<&MatchTextSymbol>("MatchSymbolAt")
        .Static<&TextGlyphAdvance>("GlyphAdvance")
        .Function("GlyphQuad", &TextGlyphQuad)
        .Static<&TextParseAlpha>("ParseAlphaCode")
        .Static<&TextParseRgb>("ParseColor")
        .Static<&TextParseRgb>("ParseRgbCode")
        .Static<&TextParseRgba>("ParseRgbaCode")
        .Static<&TextEncodeRgb>("EncodeColor")
        .Static<&TextEncodeRgb>("EncodeRgbCode")
        .Static<&TextEncodeRgba>("EncodeRgbaCode")
        .Static<&TextEncodeAlpha>("EncodeAlphaCode")
        .Static<&TextStripSymbols>("StripSymbols")
        .Static<&TextMeasure>("MeasureText")
        .Static<&TextTailFitOffset>("TailFitOffset")
        .Static<&TextTailThatFits>("TailThatFits")
        .Static<&TextIsCjk>("IsCjk")
        .Commit();
    // The symbol record MatchSymbolAt answers.
    Game::LuaClass<TextSymbol>("TextSymbol")
        .Field<&TextSymbol::sequence>("sequence", true)
        .Method<&TextSymbol::get_length>("get_length")
        .Method<&TextSymbol::get_offsetX>("get_offsetX")
        .Method<&TextSymbol::get_offsetY>("get_offsetY")
        .Method<&TextSymbol::get_width>("get_width")
        .Method<&TextSymbol::get_height>("get_height")
        .Method<&TextSymbol::get_advance>("get_advance")
        .Method<&TextSymbol::get_uvRect>("get_uvRect")
        .Method<&TextSymbol::MarkAsChanged>("MarkAsChanged")
        .Method<&TextSymbol::Validate>("Validate")
        .Commit();
}
} // namespace XUI
