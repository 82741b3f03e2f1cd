// Bytes as a text for the toolkit's text engine over a small bitmap font with one inline
// symbol: colour codes and style markup read, symbols stripped, the text measured, wrapped,
// fitted and printed (quads, character stops, caret and selection). The first four bytes are
// the settings (alignment, markup, symbols, gradient; width; line count); the rest is the
// text, as UTF-8, or as UTF-16 code units when the first byte's top bit is set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/UnicodeText.h"
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/XUIText.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "tests/fuzz/FuzzSupport.h"

using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::GrowList;
using XUI::XUIText;

namespace
{
// These are globals because the fontAccess callbacks are lambdas without captures. MakeFont fills
// them once, and later inputs only read them through those callbacks.
XUI::GlyphTable* g_Table = nullptr;
XUI::TextSymbol* g_Symbol = nullptr;
// Only its address is used, as a non-null font handle. The callbacks in MakeFont ignore their font
// argument, so no real UIFont is needed.
int g_FontTag = 0;

// Latin glyphs, a few wide-script ones, a kerning pair and the symbol ":)".
void MakeFont()
{
    g_Table = XUI::GlyphTable::New();
    g_Table->lineSize = 16;
    g_Table->textureWidth = 256;
    g_Table->textureHeight = 256;
    // Glyphs sit in a 16 by 16 grid of 16-pixel cells, which fills the 256-pixel texture: 'V' (86)
    // lands at x = 6 * 16 = 96, y = 5 * 16 = 80. Codes 256 apart share a cell, which is harmless
    // since no pixels are drawn.
    auto add = [](int32_t code, int32_t width, int32_t advance) {
        XUI::GlyphEntry* g = g_Table->GetGlyph(code, true);
        g->x = (code % 16) * 16;
        g->y = ((code / 16) % 16) * 16;
        g->width = width;
        g->height = 12;
        g->offsetX = 1;
        g->offsetY = 2;
        g->advance = advance;
    };
    for (int32_t c = 32; c < 127; ++c)
        add(c, 8, 10);
    for (char16_t c : std::u16string(u"中文字体测试，。（）好"))
        add(c, 16, 16);
    // Has to follow the Latin loop, which creates the entry for 'V'.
    g_Table->GetGlyph('V')->SetKerning('A', -2);
    g_Symbol = XUI::TextSymbol::New();
    g_Symbol->sequence = tressel::NewString(":)");
    g_Symbol->width = 12;
    g_Symbol->height = 12;
    g_Symbol->advance = 14;
    g_Symbol->valid = true;
    g_Symbol->spriteResolved = true;
    g_Symbol->uvRect = MovraEngine::Rect(0.0f, 0.0f, 0.1f, 0.1f);

    XUIText::fontAccess.glyphTable = [](XUI::UIFont*) { return g_Table; };
    XUIText::fontAccess.hasSymbols = [](XUI::UIFont*) { return XUIText::symbolMode != XUIText::SymbolsOff; };
    // The length counts from the start of the text, so length - offset units remain. In "a:)" with
    // offset 1 and length 3, two remain and the symbol matches.
    XUIText::fontAccess.matchSymbol = [](XUI::UIFont*, std::u16string_view text, int32_t offset,
                                         int32_t length) -> XUI::TextSymbol* {
        const std::u16string_view sequence = XUIText::View(g_Symbol->sequence);
        if (offset < 0 || length > static_cast<int32_t>(text.size()) || sequence.size() > static_cast<size_t>(length - offset))
            return nullptr;
        return text.substr(static_cast<size_t>(offset), sequence.size()) == sequence ? g_Symbol : nullptr;
    };
    XUIText::fontAccess.uvRect = [](XUI::UIFont*) { return MovraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f); };
    XUIText::fontAccess.textureWidth = [](XUI::UIFont*) { return 256; };
    XUIText::fontAccess.textureHeight = [](XUI::UIFont*) { return 256; };
}
} // namespace

// The XUIText settings are static and outlive a call, so each one used here is set again for every
// input; otherwise a result could depend on the input before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        tressel::Initialize("Fuzz Toolkit Text");
        MakeFont();
        return true;
    }();
    (void)started;
    // The four setting bytes are read without further checks. A size of exactly 4 is allowed and
    // gives an empty text.
    if (size < 4 || size > 4096)
        return 0;
    std::u16string text;
    if ((data[0] & 0x80) != 0)
    {
        // An odd last byte is dropped. Units are taken as they come, so unpaired surrogates reach
        // the engine.
        for (size_t i = 4; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    else
    {
        text = Utf8ToUtf16(reinterpret_cast<const char*>(data + 4), size - 4);
    }
    const std::u16string_view view(text);

    XUIText::bitmapFont = reinterpret_cast<XUI::UIFont*>(&g_FontTag);
    XUIText::engineFont = nullptr;
    XUIText::fontSize = 16;
    XUIText::fontScale = 1.0f;
    XUIText::pixelDensity = 1.0f;
    // The settings share bits of the first byte: 0x98 (152) gives alignment 2, markup on, symbol
    // mode 9 % 3 = 0, gradient off and UTF-16 text.
    XUIText::alignment = data[0] % 5;
    XUIText::parseMarkup = (data[0] & 0x08) != 0;
    XUIText::symbolMode = (data[0] >> 4) % 3;
    XUIText::gradient = (data[0] & 0x40) != 0;
    XUIText::gradientTop = Color(1, 1, 1, 1);
    XUIText::gradientBottom = Color(0.5f, 0.5f, 0.5f, 1);
    XUIText::tint = Color(1, 1, 1, 1);
    XUIText::rectWidth = (data[1] | data[2] << 8) % 2048;
    // High enough not to cut the text: even 4092 lines of 16 come to 65472.
    XUIText::rectHeight = 100000;
    // For 0xB3 the line limit is 3, the horizontal spacing 5 - 2 = 3 and premultiply is on.
    XUIText::maxLines = data[3] % 8;
    XUIText::spacingX = static_cast<float>(data[3] >> 5) - 2.0f;
    XUIText::spacingY = 0.0f;
    XUIText::premultiply = (data[3] & 0x10) != 0;
    XUIText::ApplySettings();

    // Markup at every opening bracket, colour codes wherever six or eight digits fit.
    std::vector<Color> colours;
    for (int32_t i = 0; i < static_cast<int32_t>(view.size()); ++i)
    {
        if (view[static_cast<size_t>(i)] != u'[')
            continue;
        // The parsers move a copy, so the loop still tries every later bracket. Style flags start
        // afresh each time, while the colour list carries over from bracket to bracket.
        int32_t at = i, script = 0;
        bool bold = false, italic = false, underline = false, strike = false;
        XUIText::ParseMarkup(view, at, &colours, XUIText::premultiply, script, bold, italic, underline, strike);
        at = i;
        XUIText::SkipMarkup(view, at);
        // A bracket and eight digits take nine units. With the bracket at 3 in a text of 12, the
        // digits fill 4 to 11.
        if (view.size() - static_cast<size_t>(i) >= 9)
        {
            XUIText::ParseRgbCode(view, i + 1);
            XUIText::ParseRgbaCode(view, i + 1);
        }
        if (view.size() - static_cast<size_t>(i) >= 3)
            XUIText::ParseAlphaCode(view, i + 1);
    }
    // Starting at every unit also enters the text in the middle of surrogate pairs and markup.
    for (int32_t i = 0; i < static_cast<int32_t>(view.size()); ++i)
    {
        char16_t ch = 0;
        int32_t at = i;
        XUIText::ReadChar(view, at, ch);
    }
    XUIText::StripSymbols(view);
    XUIText::MeasureText(view);
    XUIText::TailThatFits(view);
    std::u16string wrapped;
    XUIText::WrapLines(view, wrapped, (data[1] & 1) != 0);

    GrowList<Vector3>* verts = GrowList<Vector3>::New();
    GrowList<Vector2>* uvs = GrowList<Vector2>::New();
    GrowList<Color32>* cols = GrowList<Color32>::New();
    XUIText::PrintQuads(wrapped, verts, uvs, cols, Color(1, 1, 1, 1));
    // The three lists run in parallel, one entry per vertex, so unequal counts are a finding.
    if (verts->count != uvs->count || verts->count != cols->count)
        __builtin_trap();
    GrowList<Vector3>* stops = GrowList<Vector3>::New();
    GrowList<int32_t>* indices = GrowList<int32_t>::New();
    XUIText::PrintCharacterStops(wrapped, stops, indices);
    XUIText::NearestCharacter(stops, Vector2(static_cast<float>(data[2]), -static_cast<float>(data[3])));
    const int32_t length = static_cast<int32_t>(wrapped.size());
    GrowList<Vector3>* caret = GrowList<Vector3>::New();
    GrowList<Vector3>* highlight = GrowList<Vector3>::New();
    // The modulus is length + 1 so the position after the last character can be chosen too. Start
    // may lie past end: with length 9, bytes 25 and 12 give 5 and 2.
    const int32_t start = length > 0 ? data[1] % (length + 1) : 0;
    const int32_t end = length > 0 ? data[2] % (length + 1) : 0;
    XUIText::PrintCaret(wrapped, start, end, caret, highlight);
    XUIText::ClearFonts();
    return 0;
}
