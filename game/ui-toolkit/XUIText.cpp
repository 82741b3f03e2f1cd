// The text engine's state, glyph lookup, colour codes, escapes and inline markup.
#include "game/ui-toolkit/XUIText.h"

#include <algorithm>
#include <cmath>

#include "game/ui-toolkit/UIMath.h"
#include "platform/tressel/Text.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN
// and the infinities give 0.
int32_t TextRound(float value)
{
    if (!std::isfinite(value))
        return 0;
    const float r = std::nearbyint(value);
    // This bound is the largest float below 2^31. Saturating here keeps the cast below in range;
    // converting a larger float to int32_t is undefined.
    if (r >= 2147483520.0f)
        return INT32_MAX;
    if (r <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

// The first digit is the high half: "4F" gives 4 * 16 + 15 = 79. Neither digit is bounds-checked,
// so callers test the length first.
int32_t HexPair(std::u16string_view text, int32_t at)
{
    return (UIMath::HexDigitValue(text[static_cast<size_t>(at)]) << 4) |
           UIMath::HexDigitValue(text[static_cast<size_t>(at) + 1]);
}

// The characters at offset, upper-cased, equal the ASCII text.
bool EqualsUpper(std::u16string_view text, int32_t offset, const std::string& expected)
{
    // The text must hold expected.size() code units from the offset on; nothing here checks it.
    // Only a to z are folded.
    for (size_t k = 0; k < expected.size(); ++k)
    {
        char16_t c = text[static_cast<size_t>(offset) + k];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(expected[k]))
            return false;
    }
    return true;
}

// The comparison stops at the end of the text, so a tag longer than what is left is simply
// unequal. The start itself must not lie beyond the end.
bool SameAt(std::u16string_view text, int32_t at, std::u16string_view tag)
{
    return text.compare(static_cast<size_t>(at), tag.size(), tag) == 0;
}

// Style tags: bold, italic, underline, strike-through; then the script tags and the three
// six-character closing tags (subscript, superscript, link).
constexpr std::u16string_view kOpenTags[4] = {u"[b]", u"[i]", u"[u]", u"[s]"};
// Both style tables keep the order of the flag arrays in ParseMarkup, which pairs tag and flag by
// position.
constexpr std::u16string_view kCloseTags[4] = {u"[/b]", u"[/i]", u"[/u]", u"[/s]"};
constexpr std::u16string_view kScriptTags[2] = {u"[sub]", u"[sup]"};
// The link tag must stay last: ParseMarkup resets the script mode only for the first two entries.
constexpr std::u16string_view kLongCloseTags[3] = {u"[/sub]", u"[/sup]", u"[/url]"};

// Samples requested before the baseline query: one with ')', one with 'A'.
constexpr const char* kBaselineSample = "()[]{}";
constexpr const char* kBaselineFallbackSample = "ABCabc";
} // namespace

BitmapFontAccess XUIText::fontAccess;
UIFont* XUIText::bitmapFont = nullptr;
MovraEngine::Font* XUIText::engineFont = nullptr;
int32_t XUIText::fontSize = 16;
float XUIText::fontScale = 1.0f;
float XUIText::pixelDensity = 1.0f;
int32_t XUIText::fontStyle = 0;
int32_t XUIText::alignment = XUIText::Left;
Color XUIText::tint = Color(1.0f, 1.0f, 1.0f, 1.0f);
int32_t XUIText::rectWidth = 1000000;
int32_t XUIText::rectHeight = 1000000;
int32_t XUIText::maxLines = 0;
bool XUIText::gradient = false;
Color XUIText::gradientBottom = Color(1.0f, 1.0f, 1.0f, 1.0f);
Color XUIText::gradientTop = Color(1.0f, 1.0f, 1.0f, 1.0f);
bool XUIText::parseMarkup = false;
float XUIText::spacingX = 0.0f;
float XUIText::spacingY = 0.0f;
bool XUIText::premultiply = false;
int32_t XUIText::symbolMode = XUIText::SymbolsOff;
int32_t XUIText::scaledSize = 0;
float XUIText::advanceSpacing = 0.0f;
float XUIText::lineHeight = 0.0f;
float XUIText::baseline = 0.0f;
bool XUIText::symbolsActive = false;
const float XUIText::boldOffsets[8] = {-0.25f, 0.0f, 0.25f, 0.0f, 0.0f, -0.25f, 0.0f, 0.25f};
std::vector<Color> XUIText::colourStack;
float XUIText::alphaScale = 1.0f;
TextGlyph XUIText::glyph;
// Overwritten by each engine-font lookup, in ApplySettings, GlyphAdvance and GlyphQuad alike, so
// its contents must be used before the next one.
MovraEngine::CharacterInfo XUIText::charInfo{};
std::vector<float> XUIText::widthList;
Color XUIText::transparentBlack = Color(0.0f, 0.0f, 0.0f, 0.0f);

void XUIText::ApplySettings(bool requestGlyphs)
{
    // A density of 0 would divide by zero; such a density keeps the requested size.
    const float density = pixelDensity > 0.0f && std::isfinite(pixelDensity) ? pixelDensity : 1.0f;
    // A font size of 16 at density 0.5 asks the engine font for glyphs of size 32; the glyph
    // methods multiply by the density again to return to layout size.
    scaledSize = TextRound(static_cast<float>(fontSize) / density);
    advanceSpacing = spacingX * fontScale;
    // Taken from the requested size, not scaledSize, so the density does not change the line
    // distance: size 20, spacing 4 and scale 0.5 give 12.
    lineHeight = (static_cast<float>(fontSize) + spacingY) * fontScale;
    symbolsActive = bitmapFont != nullptr && fontAccess.hasSymbols != nullptr && fontAccess.hasSymbols(bitmapFont) &&
                    parseMarkup && symbolMode != SymbolsOff;
    // On this early return the baseline keeps the value of an earlier call; only an engine font
    // with requested glyphs renews it.
    if (engineFont == nullptr || !requestGlyphs)
        return;
    const auto style = static_cast<MovraEngine::FontStyle>(fontStyle);
    engineFont->RequestCharactersInTexture(tressel::NewString(kBaselineSample), scaledSize, style);
    // If ')' is not available, 'A' is measured instead; if that fails too, the baseline is 0 and
    // not a leftover of another font.
    if (!engineFont->GetCharacterInfo(u')', charInfo, scaledSize, style))
    {
        engineFont->RequestCharactersInTexture(tressel::NewString(kBaselineFallbackSample), scaledSize, style);
        if (!engineFont->GetCharacterInfo(u'A', charInfo, scaledSize, style))
        {
            baseline = 0.0f;
            return;
        }
    }
    const float yMax = charInfo.vert.get_yMax();
    const float yMin = charInfo.vert.get_yMin();
    // Equals (yMax + yMin + scaledSize) / 2, rounded: for yMax -14, yMin 2 and size 20 it is 4.
    // GlyphQuad subtracts it from the top and bottom of engine-font glyphs.
    baseline = std::nearbyint(yMax + (static_cast<float>(scaledSize) - yMax + yMin) * 0.5f);
}

// Run ApplySettings first: the request must use the same scaledSize and style as the later
// lookups, since an engine font holds its glyphs per size and style.
void XUIText::RequestGlyphs(std::u16string_view text)
{
    if (engineFont == nullptr)
        return;
    engineFont->RequestCharactersInTexture(tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size())),
                                           scaledSize, static_cast<MovraEngine::FontStyle>(fontStyle));
}

// Does not consult symbolsActive, so a caller that honours the symbol setting has to test it
// itself.
TextSymbol* XUIText::MatchSymbolAt(std::u16string_view text, int32_t index, int32_t length)
{
    if (bitmapFont == nullptr || fontAccess.matchSymbol == nullptr)
        return nullptr;
    return fontAccess.matchSymbol(bitmapFont, text, index, length);
}

// A bitmap font takes precedence when both fonts are set. A missing glyph or font gives 0, and
// advanceSpacing is not included, so the caller adds it.
float XUIText::GlyphAdvance(int32_t ch, int32_t prev)
{
    if (bitmapFont != nullptr)
    {
        GlyphTable* table = fontAccess.glyphTable != nullptr ? fontAccess.glyphTable(bitmapFont) : nullptr;
        GlyphEntry* entry = table != nullptr ? table->GetGlyph(ch) : nullptr;
        if (entry == nullptr)
            return 0.0f;
        int32_t adv = entry->advance;
        // A previous character of 0 means there is none, as at the start of a line. With advance
        // 10, kerning -2 and scale 0.5 the result is 4.
        if (prev != 0)
            adv += entry->GetKerning(prev);
        return fontScale * static_cast<float>(adv);
    }
    if (engineFont != nullptr)
    {
        if (!engineFont->GetCharacterInfo(static_cast<char16_t>(ch), charInfo, scaledSize,
                                          static_cast<MovraEngine::FontStyle>(fontStyle)))
            return 0.0f;
        // The width belongs to a glyph of scaledSize, hence the density factor: a width of 20 at
        // density 0.5 and scale 1 advances by 10. The previous character plays no part for engine
        // fonts.
        return charInfo.width * fontScale * pixelDensity;
    }
    return 0.0f;
}

// Chooses the font in the same order as GlyphAdvance and scales alike, so measured and printed
// widths agree.
TextGlyph* XUIText::GlyphQuad(int32_t ch, int32_t prev)
{
    if (bitmapFont != nullptr)
    {
        GlyphTable* table = fontAccess.glyphTable != nullptr ? fontAccess.glyphTable(bitmapFont) : nullptr;
        GlyphEntry* entry = table != nullptr ? table->GetGlyph(ch) : nullptr;
        if (entry == nullptr)
            return nullptr;
        const int32_t kern = prev != 0 ? entry->GetKerning(prev) : 0;
        // The order matters: the left edge is needed for the right one, and the top for the
        // bottom. Offsets (1, 3), size 8 by 10 and kerning -1 give corners (0, -13) and (8, -3).
        glyph.corner0.x = static_cast<float>(entry->offsetX + kern);
        glyph.corner1.y = static_cast<float>(-entry->offsetY);
        glyph.corner1.x = glyph.corner0.x + static_cast<float>(entry->width);
        glyph.corner0.y = glyph.corner1.y - static_cast<float>(entry->height);
        // Table rows count downwards while the corners count upwards, so the bottom corner takes y
        // + height. A glyph at (32, 64) of size 8 by 10 gets (32, 74) and (40, 64).
        glyph.uv0 = MovraEngine::Vector2(static_cast<float>(entry->x), static_cast<float>(entry->y + entry->height));
        glyph.uv1 = MovraEngine::Vector2(static_cast<float>(entry->x + entry->width), static_cast<float>(entry->y));
        glyph.advance = static_cast<float>(entry->advance + kern);
        glyph.channel = entry->channel;
        // Must be reset, as the shared record may still carry the flag of an engine-font glyph.
        glyph.uvRotated = false;
        if (fontScale != 1.0f)
        {
            glyph.corner0 = glyph.corner0 * fontScale;
            glyph.corner1 = glyph.corner1 * fontScale;
            glyph.advance *= fontScale;
        }
        return &glyph;
    }
    if (engineFont != nullptr)
    {
        if (!engineFont->GetCharacterInfo(static_cast<char16_t>(ch), charInfo, scaledSize,
                                          static_cast<MovraEngine::FontStyle>(fontStyle)))
            return nullptr;
        const MovraEngine::Rect& v = charInfo.vert;
        const MovraEngine::Rect& t = charInfo.uv;
        glyph.corner0.x = v.get_xMin();
        glyph.corner1.x = glyph.corner0.x + v.get_width();
        glyph.corner0.y = v.get_yMax() - baseline;
        glyph.corner1.y = glyph.corner0.y - v.get_height();
        glyph.uv0 = MovraEngine::Vector2(t.get_xMin(), t.get_yMin());
        glyph.uv1 = MovraEngine::Vector2(t.get_xMax(), t.get_yMax());
        glyph.advance = charInfo.width;
        glyph.channel = 0;
        glyph.uvRotated = charInfo.flipped;
        // Rounded before scaling, so the edges fall on whole pixels of the glyph at scaledSize.
        // The scaled corners may be fractional, and the advance is not rounded here.
        glyph.corner0.x = std::nearbyint(glyph.corner0.x);
        glyph.corner0.y = std::nearbyint(glyph.corner0.y);
        glyph.corner1.x = std::nearbyint(glyph.corner1.x);
        glyph.corner1.y = std::nearbyint(glyph.corner1.y);
        const float s = fontScale * pixelDensity;
        if (s != 1.0f)
        {
            glyph.corner0 = glyph.corner0 * s;
            glyph.corner1 = glyph.corner1 * s;
            glyph.advance *= s;
        }
        return &glyph;
    }
    return nullptr;
}

// The index names the character before the two digits, so three must be left. For "[80" at its
// bracket the result is 128 / 255, about 0.5; a text that is too short gives 0.
float XUIText::ParseAlphaCode(std::u16string_view text, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) + 3 > text.size())
        return 0.0f;
    return std::clamp(static_cast<float>(HexPair(text, index + 1)) / 255.0f, 0.0f, 1.0f);
}

Color XUIText::ParseRgbCode(std::u16string_view text, int32_t offset)
{
    // A text that is too short yields opaque black, which cannot be told from a real black code;
    // check the length first where that matters.
    if (offset < 0 || static_cast<size_t>(offset) + 6 > text.size())
        return Color(0.0f, 0.0f, 0.0f, 1.0f);
    const float f = 1.0f / 255.0f;
    return Color(static_cast<float>(HexPair(text, offset)) * f, static_cast<float>(HexPair(text, offset + 2)) * f,
                 static_cast<float>(HexPair(text, offset + 4)) * f, 1.0f);
}

Color XUIText::ParseRgbaCode(std::u16string_view text, int32_t offset)
{
    if (offset < 0 || static_cast<size_t>(offset) + 8 > text.size())
        return Color(0.0f, 0.0f, 0.0f, 1.0f);
    const float f = 1.0f / 255.0f;
    return Color(static_cast<float>(HexPair(text, offset)) * f, static_cast<float>(HexPair(text, offset + 2)) * f,
                 static_cast<float>(HexPair(text, offset + 4)) * f, static_cast<float>(HexPair(text, offset + 6)) * f);
}

std::string XUIText::EncodeRgbCode(Color colour)
{
    // Shifting out the low byte drops the alpha: 0xFF8000FF becomes 0xFF8000. The unsigned cast
    // keeps a high red value from dragging the sign bit down.
    return UIMath::ToHex24(static_cast<int32_t>(static_cast<uint32_t>(UIMath::PackColor(colour)) >> 8));
}

std::string XUIText::EncodeAlphaCode(float alpha)
{
    // Rounds where ToColor32 truncates: alpha 0.5 is written as 128 here but becomes 127 there.
    const int32_t value = std::clamp(TextRound(alpha * 255.0f), 0, 255);
    return UIMath::ToHex8(value);
}

std::string XUIText::EncodeRgbaCode(Color colour) { return UIMath::ToHex32(UIMath::PackColor(colour)); }

MovraEngine::Color32 XUIText::ToColor32(Color c)
{
    auto channel = [](float v) -> uint8_t
    {
        // Written as a negated test so that NaN also ends up as 0 and never reaches the cast.
        if (!(v > 0.0f))
            return 0;
        return v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f);
    };
    return MovraEngine::Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Tries the tags by length, shortest first, each recognised by where its closing bracket stands.
// On success the index moves just past the tag; on failure the index and all outputs are
// untouched, so the caller can treat the bracket as ordinary text. A null colour stack only skips
// colour tags.
bool XUIText::ParseMarkup(std::u16string_view text, int32_t& index, std::vector<Color>* colours,
                          bool premultiplyColours, int32_t& script, bool& bold, bool& italic, bool& underline,
                          bool& strike)
{
    const int32_t L = static_cast<int32_t>(text.size());
    const int32_t i = index;
    if (i < 0 || i + 3 > L || text[static_cast<size_t>(i)] != u'[')
        return false;
    if (text[static_cast<size_t>(i) + 2] == u']')
    {
        if (text[static_cast<size_t>(i) + 1] == u'-')
        {
            // The bottom colour is the base and is never popped; a surplus "[-]" is still
            // consumed, not shown.
            if (colours != nullptr && colours->size() > 1)
                colours->pop_back();
            index += 3;
            return true;
        }
        bool* flags[4] = {&bold, &italic, &underline, &strike};
        for (int k = 0; k < 4; ++k)
            if (SameAt(text, i, kOpenTags[k]))
            {
                *flags[k] = true;
                index += 3;
                return true;
            }
    }
    // Each length test comes before the read it protects. Failing it is final, because the shorter
    // tags have been ruled out by then.
    if (i + 4 > L)
        return false;
    if (text[static_cast<size_t>(i) + 3] == u']')
    {
        bool* flags[4] = {&bold, &italic, &underline, &strike};
        for (int k = 0; k < 4; ++k)
            if (SameAt(text, i, kCloseTags[k]))
            {
                *flags[k] = false;
                index += 4;
                return true;
            }
    }
    if (i + 5 > L)
        return false;
    if (text[static_cast<size_t>(i) + 4] == u']')
    {
        for (int k = 0; k < 2; ++k)
            if (SameAt(text, i, kScriptTags[k]))
            {
                // The mode is one value, not a stack: a later script tag replaces an earlier one,
                // and either closing tag returns to normal.
                script = k == 0 ? Subscript : Superscript;
                index += 5;
                return true;
            }
    }
    if (i + 6 > L)
        return false;
    if (text[static_cast<size_t>(i) + 5] == u']')
    {
        for (int k = 0; k < 3; ++k)
            if (SameAt(text, i, kLongCloseTags[k]))
            {
                if (k < 2)
                    script = Normal;
                index += 6;
                return true;
            }
    }
    if (SameAt(text, i, kLinkOpening))
    {
        const size_t close = text.find(u']', static_cast<size_t>(i) + 4);
        // Only the opening tag with its target is skipped, so the link's caption stays in the
        // text. Without a closing bracket the rest of the text is consumed.
        index = close == std::u16string_view::npos ? L : static_cast<int32_t>(close) + 1;
        return true;
    }
    if (i + 8 > L)
        return false;
    if (text[static_cast<size_t>(i) + 7] == u']')
    {
        Color c = ParseRgbCode(text, i + 1);
        // Encoding the parsed colour again proves that all six characters were hex digits.
        // "[friend]" fails, since no encoding contains an R, and stays visible text.
        if (!EqualsUpper(text, i + 1, EncodeRgbCode(c)))
            return false;
        if (colours != nullptr)
        {
            // Six digits carry no alpha, so the enclosing colour's is inherited. Inside alpha 0.5,
            // "[FF0000]" pushes (1, 0, 0, 0.5), or (0.5, 0, 0, 0.5) when premultiplied.
            c.a = colours->empty() ? 1.0f : colours->back().a;
            // Premultiplied: the colour channels carry the alpha, the alpha stays.
            if (premultiplyColours && c.a != 1.0f)
            {
                const float a = std::clamp(c.a, 0.0f, 1.0f);
                c = Color(c.r * a, c.g * a, c.b * a, c.a);
            }
            colours->push_back(c);
        }
        index += 8;
        return true;
    }
    if (i + 10 > L || text[static_cast<size_t>(i) + 9] != u']')
        return false;
    // Eight digits bring their own alpha, which replaces the enclosing one and is not multiplied
    // with it.
    Color c = ParseRgbaCode(text, i + 1);
    if (!EqualsUpper(text, i + 1, EncodeRgbaCode(c)))
        return false;
    if (colours != nullptr)
    {
        if (premultiplyColours && c.a != 1.0f)
        {
            const float a = std::clamp(c.a, 0.0f, 1.0f);
            c = Color(c.r * a, c.g * a, c.b * a, c.a);
        }
        colours->push_back(c);
    }
    index += 10;
    return true;
}

// Goes through the same parser with throwaway style flags, so skipping and printing cannot
// disagree on what counts as a tag.
bool XUIText::SkipMarkup(std::u16string_view text, int32_t& index)
{
    int32_t script = 0;
    bool b = false, i = false, u = false, s = false;
    return ParseMarkup(text, index, nullptr, false, script, b, i, u, s);
}

// The index must lie inside the text. For an escape it moves to the second unit, so the caller's
// usual increment passes both. A true result tells the caller that a '[' is literal; a backslash
// at the very end stands for itself.
bool XUIText::ReadChar(std::u16string_view text, int32_t& index, char16_t& ch)
{
    ch = text[static_cast<size_t>(index)];
    if (!parseMarkup || ch != u'\\' || static_cast<size_t>(index) + 1 >= text.size())
        return false;
    ch = UnescapeChar(text[static_cast<size_t>(index) + 1]);
    ++index;
    return true;
}

// Any other character stands for itself, which is how an escaped backslash or bracket becomes
// literal.
char16_t XUIText::UnescapeChar(char16_t ch)
{
    switch (ch)
    {
    case u'r':
        return 13;
    case u't':
        return 9;
    case u'n':
        return 10;
    default:
        return ch;
    }
}

// Tags are removed whatever parseMarkup says; only the recognition of escapes depends on it.
// Escapes stay in the result as written, backslash included.
std::u16string XUIText::StripSymbols(std::u16string_view text)
{
    std::u16string out(text);
    int32_t i = 0;
    while (i < static_cast<int32_t>(out.size()))
    {
        char16_t ch = 0;
        const bool escaped = ReadChar(out, i, ch);
        if (ch == u'[' && !escaped)
        {
            int32_t end = i;
            if (SkipMarkup(out, end) && end > i)
            {
                // The index stays put, since the text after the tag has moved up to it: "a[b]c"
                // loses units 1 to 3 and goes on with 'c' at 1. Adjacent tags are caught this way.
                out.erase(static_cast<size_t>(i), static_cast<size_t>(end - i));
                continue;
            }
        }
        ++i;
    }
    return out;
}

void detail::LinkXUIText() {}
} // namespace XUI
