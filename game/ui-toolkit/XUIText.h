#pragma once
// The toolkit's text layout engine. Its state is class-wide: a caller (a label, a script)
// sets the settings, calls ApplySettings, then measures, wraps or prints; the next caller
// overwrites them. Glyphs come from a bitmap font (a glyph table, optionally with inline
// symbols) or from an engine font. Texts are UTF-16 code units; inline markup (colour
// codes, style and script tags, links) and backslash escapes are read when parseMarkup is
// set. Main thread only; no two layouts may interleave.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/TextFontData.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
struct UIFont;

// What the layout asks of a bitmap font; the widget layer that defines fonts fills it.
struct BitmapFontAccess
{
    GlyphTable* (*glyphTable)(UIFont* font) = nullptr;
    bool (*hasSymbols)(UIFont* font) = nullptr;
    TextSymbol* (*matchSymbol)(UIFont* font, std::u16string_view text, int32_t offset, int32_t length) = nullptr;
    MovraEngine::Rect (*uvRect)(UIFont* font) = nullptr;
    int32_t (*textureWidth)(UIFont* font) = nullptr;
    int32_t (*textureHeight)(UIFont* font) = nullptr;
};

// The one glyph record GlyphQuad fills: corners relative to the pen (y up) and their
// texture coordinates (texture pixels for a bitmap font, normalised for an engine font).
struct TextGlyph
{
    MovraEngine::Vector2 corner0;
    MovraEngine::Vector2 corner1;
    MovraEngine::Vector2 uv0;
    MovraEngine::Vector2 uv1;
    float advance = 0.0f;
    int32_t channel = 0;
    bool uvRotated = false;
};

struct XUIText
{
    enum Alignment : int32_t
    {
        Automatic = 0,
        Left = 1,
        Center = 2,
        Right = 3,
        Justified = 4,
    };
    enum SymbolMode : int32_t
    {
        SymbolsOff = 0,
        SymbolsWhite = 1,
        SymbolsTinted = 2,
    };
    enum ScriptMode : int32_t
    {
        Normal = 0,
        Subscript = 1,
        Superscript = 2,
    };

    static BitmapFontAccess fontAccess;

    // Settings.
    static UIFont* bitmapFont;
    static MovraEngine::Font* engineFont;
    static int32_t fontSize;
    static float fontScale;
    static float pixelDensity;
    static int32_t fontStyle;
    static int32_t alignment;
    static MovraEngine::Color tint;
    static int32_t rectWidth;
    static int32_t rectHeight;
    static int32_t maxLines;
    static bool gradient;
    static MovraEngine::Color gradientBottom;
    static MovraEngine::Color gradientTop;
    static bool parseMarkup;
    static float spacingX;
    static float spacingY;
    static bool premultiply;
    static int32_t symbolMode;
    // Derived by ApplySettings.
    static int32_t scaledSize;
    static float advanceSpacing;
    static float lineHeight;
    static float baseline;
    static bool symbolsActive;
    // Four (x, y) offsets of the bold copies.
    static const float boldOffsets[8];

    static void ApplySettings(bool requestGlyphs = true);
    static void RequestGlyphs(std::u16string_view text);
    static TextSymbol* MatchSymbolAt(std::u16string_view text, int32_t index, int32_t length);
    static float GlyphAdvance(int32_t ch, int32_t prev);
    // The shared record, valid until the next call; null when the font lacks the glyph.
    static TextGlyph* GlyphQuad(int32_t ch, int32_t prev);

    // Colour codes.
    static float ParseAlphaCode(std::u16string_view text, int32_t index);
    static MovraEngine::Color ParseRgbCode(std::u16string_view text, int32_t offset);
    static MovraEngine::Color ParseRgbaCode(std::u16string_view text, int32_t offset);
    static MovraEngine::Color ParseColor(std::u16string_view text, int32_t offset) { return ParseRgbCode(text, offset); }
    static std::string EncodeRgbCode(MovraEngine::Color colour);
    static std::string EncodeAlphaCode(float alpha);
    static std::string EncodeRgbaCode(MovraEngine::Color colour);
    static std::string EncodeColor(MovraEngine::Color colour) { return EncodeRgbCode(colour); }

    // Markup and escapes. A colour stack given to ParseMarkup holds at least one colour.
    static bool ParseMarkup(std::u16string_view text, int32_t& index, std::vector<MovraEngine::Color>* colours,
                            bool premultiplyColours, int32_t& script, bool& bold, bool& italic, bool& underline,
                            bool& strike);
    static bool SkipMarkup(std::u16string_view text, int32_t& index);
    static bool ReadChar(std::u16string_view text, int32_t& index, char16_t& ch);
    static char16_t UnescapeChar(char16_t ch);
    static std::u16string StripSymbols(std::u16string_view text);
    static bool IsSpace(int32_t ch) { return ch == 0x20 || ch == 0x200A || ch == 0x200B; }
    static bool IsCjk(int32_t ch) { return ch >= 0x2E80; }

    // Measuring, fitting, wrapping and alignment.
    static MovraEngine::Vector2 MeasureText(std::u16string_view text);
    static int32_t TailFitOffset(std::u16string_view text);
    static std::u16string TailThatFits(std::u16string_view text);
    static bool WrapLines(std::u16string_view text, std::u16string& wrapped, bool keepCount = false);
    static void BreakLine(std::u16string& builder);
    static void BreakLineKeepCount(std::u16string& builder);
    static void AlignLine(GrowList<MovraEngine::Vector3>* verts, int32_t firstIndex, float printedWidth);
    static int32_t NearestCharacter(GrowList<MovraEngine::Vector3>* verts, MovraEngine::Vector2 point);

    // Printing.
    static void PrintQuads(std::u16string_view text, GrowList<MovraEngine::Vector3>* verts,
                           GrowList<MovraEngine::Vector2>* uvs, GrowList<MovraEngine::Color32>* cols,
                           MovraEngine::Color base);
    static void PrintCharacterStops(std::u16string_view text, GrowList<MovraEngine::Vector3>* verts,
                                    GrowList<int32_t>* indices);
    static void PrintCaret(std::u16string_view text, int32_t start, int32_t end, GrowList<MovraEngine::Vector3>* caret,
                           GrowList<MovraEngine::Vector3>* highlight);

    // The text's code units (empty for null).
    static std::u16string_view View(tressel::String* text)
    {
        return text != nullptr ? std::u16string_view(text->Chars(), static_cast<size_t>(text->length))
                               : std::u16string_view();
    }
    // Float colour to 32-bit: each channel clamped to 0..1, times 255, truncated.
    static MovraEngine::Color32 ToColor32(MovraEngine::Color c);
    static bool InNoBreakAfter(int32_t ch);
    static bool InNoBreakBefore(int32_t ch);
    // Drops the fonts (every caller does when it is done).
    static void ClearFonts()
    {
        bitmapFont = nullptr;
        engineFont = nullptr;
    }

    // Scratch of one printing pass.
    static std::vector<MovraEngine::Color> colourStack;
    static float alphaScale;

private:
    static TextGlyph glyph;
    static MovraEngine::CharacterInfo charInfo;
    static std::vector<float> widthList;
    static MovraEngine::Color transparentBlack;
};

// Stands in for an empty text where a layout needs one line.
inline constexpr const char16_t* kTextPlaceholder = u"|";
// The link tag's opening (it is skipped with its target up to the closing bracket) and the
// tag that closes a link.
inline constexpr const char16_t* kLinkOpening = u"[url=";
inline constexpr const char16_t* kLinkClosing = u"[/url]";

namespace detail
{
void LinkXUIText();
}
} // namespace XUI
