// The toolkit's text engine over a small bitmap font made here: glyph records, colour
// codes and markup, measuring, wrapping with the East Asian rules, alignment, printing with
// styles and scripts, character stops, caret and selection, as tables of the documented
// cases plus untrusted markup cut at every length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-toolkit/XUIText.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::GlyphEntry;
using XUI::GlyphTable;
using XUI::GrowList;
using XUI::TextGlyph;
using XUI::TextSymbol;
using XUI::XUIText;

namespace
{
// Drives the static text engine XUIText with a bitmap font whose sizes are round numbers, so
// widths, breaks and vertices can be worked out by hand. The fixture builds the glyph table,
// installs functions in fontAccess that answer from the globals here, and sets the text settings
// to a known start. Tests then change a few settings, call ApplySettings where layout depends on
// them, and measure, wrap or print. XUIText keeps its state in static members, so the tear-down
// takes the font and its functions out again.
GlyphTable* g_Table = nullptr;
TextSymbol* g_Symbol = nullptr;
int g_FontTag = 0;
// The address only serves as a non-null font; the functions in the fixture ignore the pointer they
// are given.
XUI::UIFont* FakeFont() { return reinterpret_cast<XUI::UIFont*>(&g_FontTag); }

// Latin glyphs 8 wide advancing 10, wide-script glyphs 16 wide advancing 16; '_' and '-'
// too; 'V' after 'A' kerns by -2.
GlyphTable* MakeFont()
{
    GlyphTable* table = GlyphTable::New();
    table->lineSize = 16;
    table->textureWidth = 256;
    table->textureHeight = 256;
    auto add = [table](int32_t code, int32_t width, int32_t advance)
    {
        GlyphEntry* g = table->GetGlyph(code, true);
        // Each code gets a 16 by 16 cell by its low and next four bits: 'A' is 65, so its cell
        // starts at x = 1 x 16 = 16 and y = 4 x 16 = 64. Codes that differ only in higher bits
        // share a cell, which does no harm as no pixels are drawn.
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
    // Looked up without asking for creation, so it has to come after the loop that adds 'V'. The
    // pair is kept on the later glyph under the character before it.
    table->GetGlyph('V')->SetKerning('A', -2);
    return table;
}

class XUITextTest : public ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The functions below read the global on each call, so a test could exchange the table
        // without installing them again.
        g_Table = MakeFont();
        g_Symbol = nullptr;
        XUIText::fontAccess.glyphTable = [](XUI::UIFont*) { return g_Table; };
        // Symbols exist only once a test sets g_Symbol, so the markup and layout tests run without
        // them.
        XUIText::fontAccess.hasSymbols = [](XUI::UIFont*) { return g_Symbol != nullptr; };
        XUIText::fontAccess.matchSymbol = [](XUI::UIFont*, std::u16string_view text, int32_t offset,
                                             int32_t length) -> TextSymbol*
        {
            if (g_Symbol == nullptr)
                return nullptr;
            const int32_t n = g_Symbol->get_length();
            // An empty sequence would match everywhere, and one longer than the remaining text
            // cannot match, so both are refused before the comparison.
            if (n == 0 || n > length - offset)
                return nullptr;
            return text.compare(static_cast<size_t>(offset), static_cast<size_t>(n), XUIText::View(g_Symbol->sequence)) == 0
                       ? g_Symbol
                       : nullptr;
        };
        XUIText::fontAccess.uvRect = [](XUI::UIFont*) { return MovraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f); };
        XUIText::fontAccess.textureWidth = [](XUI::UIFont*) { return 256; };
        XUIText::fontAccess.textureHeight = [](XUI::UIFont*) { return 256; };
        XUIText::bitmapFont = FakeFont();
        XUIText::engineFont = nullptr;
        XUIText::fontSize = 16;
        XUIText::fontScale = 1.0f;
        XUIText::pixelDensity = 1.0f;
        XUIText::alignment = XUIText::Left;
        XUIText::tint = Color(1, 1, 1, 1);
        // So large that neither width nor height limits anything until a test narrows them.
        XUIText::rectWidth = 1000000;
        XUIText::rectHeight = 1000000;
        XUIText::maxLines = 0;
        XUIText::gradient = false;
        XUIText::parseMarkup = true;
        XUIText::spacingX = 0.0f;
        XUIText::spacingY = 0.0f;
        XUIText::premultiply = false;
        XUIText::symbolMode = XUIText::SymbolsOff;
        // Comes last because it works from the fields assigned above. Tests that change the width,
        // height or spacing for wrapping and measuring call it again.
        XUIText::ApplySettings();
    }
    void TearDown() override
    {
        XUIText::ClearFonts();
        // Put back to the default before the table pointer is cleared, so no installed function is
        // left to hand out a null table.
        XUIText::fontAccess = XUI::BitmapFontAccess();
        g_Table = nullptr;
        g_Symbol = nullptr;
        ToolkitTest::TearDown();
    }
};

// Makes text readable in failure messages. Every character from 128 up becomes '#', so different
// wide characters look the same; the East Asian cases therefore compare the original strings.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c == 10 ? std::string("\\n") : c == 11 ? std::string("\\v") : c < 128 ? std::string(1, char(c)) : "#";
    return out;
}

// The three lists run in step, one entry per vertex and four vertices per quad, so vertex 4 is the
// first corner of the second quad.
struct Printed
{
    GrowList<Vector3>* verts = GrowList<Vector3>::New();
    GrowList<Vector2>* uvs = GrowList<Vector2>::New();
    GrowList<Color32>* cols = GrowList<Color32>::New();
};

Printed Print(const std::u16string& text, Color base = Color(1, 1, 1, 1))
{
    Printed p;
    XUIText::PrintQuads(text, p.verts, p.uvs, p.cols, base);
    return p;
}
} // namespace

TEST_F(XUITextTest, GlyphTableLookupTrimAndKerning)
{
    GlyphTable* empty = GlyphTable::New();
    EXPECT_FALSE(empty->get_isValid());
    // Without the second argument a lookup leaves the table as it is, so it is still not valid
    // afterwards.
    EXPECT_EQ(empty->GetGlyph(65), nullptr);
    GlyphEntry* made = empty->GetGlyph(65, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->index, 65);
    EXPECT_TRUE(empty->get_isValid());
    EXPECT_EQ(empty->get_glyphCount(), 1);
    EXPECT_EQ(empty->GetGlyph(65), made);

    GlyphEntry* g = GlyphEntry::New();
    g->x = 2, g->y = 3, g->width = 10, g->height = 10;
    // The glyph covers 2 to 12 across. Cutting at 4 takes 2 from the left, which moves x and the
    // offset by 2, and cutting at 9 takes 3 from the right: 10 - 2 - 3 = 5. Rows 3 to 13 lie
    // inside 0 to 100 and stay.
    g->Trim(4, 0, 9, 100);
    EXPECT_EQ(g->x, 4);
    EXPECT_EQ(g->width, 5);
    EXPECT_EQ(g->offsetX, 2);
    EXPECT_EQ(g->height, 10);

    g->SetKerning(70, 3);
    // Setting the same character again replaces its amount. The list holds character and amount
    // side by side, so one pair gives a size of 2.
    g->SetKerning(70, -4);
    EXPECT_EQ(g->kerning->size, 2);
    EXPECT_EQ(g->GetKerning(70), -4);
    EXPECT_EQ(g->GetKerning(0), 0);
    EXPECT_EQ(g->GetKerning(71), 0);
}

TEST_F(XUITextTest, TwoGlyphsForOneCharacterKeepTheFirstAndWarnOnce)
{
    GlyphTable* table = GlyphTable::New();
    GlyphEntry* first = GlyphEntry::New();
    // Built by hand, since asking the table for an existing character answers the record it
    // already has and never makes a second.
    first->index = 66;
    first->advance = 7;
    GlyphEntry* second = GlyphEntry::New();
    second->index = 66;
    second->advance = 9;
    GlyphEntry* other = GlyphEntry::New();
    other->index = 67;
    tressel::ListAdd(table->glyphs, first);
    tressel::ListAdd(table->glyphs, second);
    tressel::ListAdd(table->glyphs, other);
    // Cleared here so that only the lookups below can add to the count; the repeated one for 66
    // must not warn again.
    ToolkitTests::ClearConsole();
    EXPECT_EQ(table->GetGlyph(66), first);
    EXPECT_EQ(table->GetGlyph(67), other);
    EXPECT_EQ(table->GetGlyph(66), first);
    EXPECT_EQ(ToolkitTests::ConsoleCount(XUI::kDuplicateGlyphWarning), 1);
}

TEST_F(XUITextTest, SymbolLengthIsCachedOnlyWhenNotEmpty)
{
    TextSymbol* symbol = TextSymbol::New();
    symbol->sequence = tressel::NewString("");
    // A length of 0 is not kept, so the sequence given next is measured.
    EXPECT_EQ(symbol->get_length(), 0);
    symbol->sequence = tressel::NewString(":)");
    EXPECT_EQ(symbol->get_length(), 2);
    symbol->sequence = tressel::NewString(":-)");
    // The 2 was kept, so the longer sequence of three characters is not measured any more.
    EXPECT_EQ(symbol->get_length(), 2);
    EXPECT_FALSE(symbol->Validate(nullptr));
}

TEST_F(XUITextTest, ColourCodesAndTheColourStack)
{
    // The entry at the bottom is the base colour, and its alpha of a half shows below where a code
    // takes its alpha from.
    std::vector<Color> stack = {Color(1, 1, 1, 0.5f)};
    int32_t script = 0;
    bool b = false, it = false, u = false, s = false;
    const struct
    {
        std::u16string text;
        bool parsed;
        // A parsed tag moves the index just past its bracket, 8 for "[ff8000]", and a refused one
        // leaves it at 0. An address without its closing bracket is still taken, up to the end of
        // the text.
        int32_t index;
        size_t stackSize;
    } cases[] = {
        {u"[-]x", true, 3, 1},     {u"[ff8000]x", true, 8, 2}, {u"[gg8000]x", false, 0, 1},
        {u"[FF000080]", true, 10, 2}, {u"[", false, 0, 1},      {u"[-", false, 0, 1},
        {u"[FF0000", false, 0, 1}, {u"[url=abc]more", true, 9, 1}, {u"[url=abc", true, 8, 1},
        {u"[b]", true, 3, 1},      {u"[/s]", true, 4, 1},      {u"[sub]", true, 5, 1},
        {u"[/url]", true, 6, 1},   {u"[FF0000FG]", false, 0, 1},
    };
    for (const auto& c : cases)
    {
        // Drops the colour an earlier case pushed. With one entry left "[-]" is parsed but removes
        // nothing, so the base colour cannot be lost.
        stack.resize(1);
        int32_t index = 0;
        EXPECT_EQ(XUIText::ParseMarkup(c.text, index, &stack, false, script, b, it, u, s), c.parsed)
            << Narrow(c.text);
        EXPECT_EQ(index, c.index) << Narrow(c.text);
        EXPECT_EQ(stack.size(), c.stackSize) << Narrow(c.text);
    }
    // A 24-bit code takes the alpha of the colour below it; premultiplied, the channels carry it.
    stack.resize(1);
    int32_t index = 0;
    ASSERT_TRUE(XUIText::ParseMarkup(u"[FF0000]", index, &stack, false, script, b, it, u, s));
    EXPECT_EQ(stack.back().r, 1.0f);
    EXPECT_EQ(stack.back().a, 0.5f);
    stack.resize(1);
    index = 0;
    ASSERT_TRUE(XUIText::ParseMarkup(u"[FF0000]", index, &stack, true, script, b, it, u, s));
    // The channels are multiplied by the inherited alpha: 1 x 0.5 = 0.5.
    EXPECT_EQ(stack.back().r, 0.5f);
    EXPECT_EQ(stack.back().g, 0.0f);
    EXPECT_EQ(stack.back().a, 0.5f);

    // Values above 1 are held at the highest code. A half is 127.5 and rounds to 128, which is 80
    // in hex.
    EXPECT_EQ(XUIText::EncodeAlphaCode(1.2f), "FF");
    EXPECT_EQ(XUIText::EncodeAlphaCode(0.5f), "80");
    EXPECT_EQ(XUIText::EncodeRgbCode(Color(1, 0.5f, 0, 1)), "FF8000");
    EXPECT_EQ(XUIText::EncodeRgbaCode(Color(1, 0, 0, 0.5f)), "FF000080");
    // The offset names the opening bracket and the two digits follow it.
    EXPECT_FLOAT_EQ(XUIText::ParseAlphaCode(u"[80", 0), 128.0f / 255.0f);
    EXPECT_EQ(XUIText::ParseRgbCode(u"12", 0).a, 1.0f); // too short: no read past the end

    // The older names forward.
    EXPECT_EQ(tressel::StringToUtf8(XUI::XUITools::EncodeColor(Color(0, 1, 0, 1))), "00FF00");
    // Here the offset names the first digit itself: 1 skips the x, and the middle pair FF is
    // green.
    EXPECT_EQ(XUI::XUITools::ParseColor(tressel::NewString("x00FF00"), 1).g, 1.0f);
    EXPECT_EQ(tressel::StringToUtf8(XUI::XUITools::StripSymbols(tressel::NewString("[b]a[-]b"))), "ab");
    EXPECT_EQ(XUI::XUITools::StripSymbols(nullptr), nullptr);
    for (const char* name : {"EncodeColor", "ParseColor", "StripSymbols"})
    {
        tressel::ObsoleteAttribute* mark = MovraEngine::GetObsoleteAttribute(tressel::ClassOf<XUI::XUITools>(), name);
        ASSERT_NE(mark, nullptr) << name;
        EXPECT_EQ(tressel::StringToUtf8(mark->get_Message()), std::string("Use XUIText.") + name + " instead");
    }
}

TEST_F(XUITextTest, EscapesStrippingAndCharacterClasses)
{
    const std::u16string escapedCode = u"\\[FF0000]a";
    EXPECT_EQ(XUIText::StripSymbols(escapedCode), escapedCode);
    XUIText::parseMarkup = false;
    // With markup off the backslash escapes nothing: it stays as text and the code after it is
    // still removed.
    EXPECT_EQ(XUIText::StripSymbols(escapedCode), u"\\a");
    XUIText::parseMarkup = true;
    EXPECT_EQ(XUIText::StripSymbols(u"[b]x[/b][u]y[-]z[url=t]w[/url]"), u"xyzw");

    char16_t ch = 0;
    int32_t index = 0;
    // The index ends on the last character used, not after it, so the caller's own step moves on.
    // An unknown escape yields the letter itself.
    EXPECT_TRUE(XUIText::ReadChar(u"\\q", index, ch));
    EXPECT_EQ(ch, u'q');
    EXPECT_EQ(index, 1);
    index = 1;
    // A backslash at the very end has no partner; it is answered as itself and reported as no
    // escape.
    EXPECT_FALSE(XUIText::ReadChar(u"a\\", index, ch));
    EXPECT_EQ(ch, u'\\');
    index = 0;
    EXPECT_TRUE(XUIText::ReadChar(u"\\n", index, ch));
    EXPECT_EQ(ch, 10);

    EXPECT_FALSE(XUIText::IsCjk(0x2E7F));
    EXPECT_TRUE(XUIText::IsCjk(0x2E80));
    EXPECT_TRUE(XUIText::IsSpace(0x200B));
    // The no-break space is not a space here, while the zero-width one above is.
    EXPECT_FALSE(XUIText::IsSpace(0x00A0));
}

TEST_F(XUITextTest, GlyphQuadsScaleWithTheFontButNotTheirTextureCoordinates)
{
    TextGlyph* g = nullptr;
    for (float scale : {1.0f, 2.0f})
    {
        XUIText::fontScale = scale;
        // Read before the next query, which writes into the same record again.
        g = XUIText::GlyphQuad('A', 0);
        ASSERT_NE(g, nullptr);
        // The left edge is the offset 1 and the right one 1 + 8 = 9. The top lies at -2 and the
        // bottom at -2 - 12 = -14, all multiplied by the scale.
        EXPECT_EQ(g->corner0.x, 1.0f * scale);
        EXPECT_EQ(g->corner1.x, 9.0f * scale);
        EXPECT_EQ(g->corner1.y, -2.0f * scale);
        EXPECT_EQ(g->corner0.y, -14.0f * scale);
        EXPECT_EQ(g->advance, 10.0f * scale);
        EXPECT_EQ(g->uv0.x, 16.0f);
        EXPECT_EQ(g->uv1.x, 24.0f);
    }
    XUIText::fontScale = 1.0f;
    // Kerning reduces both the advance, 10 - 2 = 8, and the left corner, 1 - 2 = -1.
    EXPECT_EQ(XUIText::GlyphAdvance('V', 'A'), 8.0f);
    EXPECT_EQ(XUIText::GlyphQuad('V', 'A')->corner0.x, -1.0f);
    // The character is not in the font: it takes no room and has no quad.
    EXPECT_EQ(XUIText::GlyphAdvance(0x4E00, 0), 0.0f);
    EXPECT_EQ(XUIText::GlyphQuad(0x4E00, 0), nullptr);
}

TEST_F(XUITextTest, LineLimitsOfWrapping)
{
    const struct
    {
        int32_t maxLines, rectHeight;
        std::u16string text, wrapped;
        bool fits;
    } cases[] = {
        {2, 100, u"aaa bbb ccc", u"aaa\nbbb c", false},
        {0, 39, u"aaa bbb", u"aaa b", false},
        {0, 19, u"aaa", u"", false},
        {0, 100, u"aaa bbb", u"aaa\nbbb", true},
        // An empty text fits where one line does, and wraps to nothing that would print.
        {0, 100, u"", u"", true},
        {0, 19, u"", u"", false},
        // A line feed on the last allowed line cuts the text; under a set line limit that
        // still fits, without one (the region's height) it does not.
        {1, 100, u"ab\ncd", u"ab", true},
        {0, 39, u"ab\ncd", u"ab", false},
        {1, 100, u"ab\n", u"ab", true},
        {2, 100, u"ab\ncd\nef", u"ab\ncd", true},
        // One word wider than the line is cut where it stops fitting.
        {0, 100, u"abcdefg", u"abcde\nfg", false},
    };
    // Five glyphs of 10 fit on a line, so "aaa bbb" held to one line keeps "aaa b". Advances stay
    // at 10 because the font scale is still 1.
    XUIText::rectWidth = 50;
    XUIText::fontSize = 20;
    for (const auto& c : cases)
    {
        XUIText::maxLines = c.maxLines;
        XUIText::rectHeight = c.rectHeight;
        XUIText::ApplySettings();
        // Old content shows that the result is overwritten even where nothing fits and the answer
        // is empty.
        std::u16string wrapped = u"stale";
        EXPECT_EQ(XUIText::WrapLines(c.text, wrapped), c.fits) << Narrow(c.text) << " " << c.rectHeight;
        EXPECT_EQ(Narrow(wrapped), Narrow(c.wrapped)) << Narrow(c.text) << " " << c.rectHeight;
    }
}

TEST_F(XUITextTest, EastAsianBreaksAndKeepCount)
{
    XUIText::rectWidth = 48; // three wide characters
    XUIText::ApplySettings();
    std::u16string wrapped;
    // Between any two wide characters.
    EXPECT_TRUE(XUIText::WrapLines(u"中文字体测试", wrapped));
    EXPECT_EQ(wrapped, u"中文字\n体测试");
    // Never before a closing mark: the comma goes with the character before it.
    XUIText::rectWidth = 32;
    // Two wide characters fit. The comma may not start a line and does not fit after the first
    // two, so the second character goes down with it.
    XUIText::ApplySettings();
    EXPECT_TRUE(XUIText::WrapLines(u"中文，字体", wrapped));
    EXPECT_EQ(wrapped, u"中\n文，\n字体");
    // Never after an opening bracket.
    EXPECT_TRUE(XUIText::WrapLines(u"中（文字", wrapped));
    // The bracket would fit as the second character but may not end a line, so it moves down, and
    // the last character then needs a third line.
    EXPECT_EQ(wrapped, u"中\n（文\n字");
    // A Latin word may break before a wide character.
    EXPECT_TRUE(XUIText::WrapLines(u"ab中文", wrapped));
    // The word takes 20, and 20 + 16 = 36 is over 32, so the break falls between the two scripts.
    EXPECT_EQ(wrapped, u"ab\n中文");
    // A space at the end of a line becomes the break; keep-count mode inserts a vertical tab.
    XUIText::rectWidth = 50;
    XUIText::ApplySettings();
    EXPECT_TRUE(XUIText::WrapLines(u"abc def", wrapped));
    EXPECT_EQ(Narrow(wrapped), "abc\\ndef");
    // A word cut in the middle counts as not fitting. The vertical tab marks a break that was put
    // in, where a line feed took the place of a space.
    EXPECT_FALSE(XUIText::WrapLines(u"abcdefgh", wrapped, true));
    EXPECT_EQ(Narrow(wrapped), "abcde\\vfgh");
}

TEST_F(XUITextTest, MeasuringAndFittingTheEnd)
{
    EXPECT_EQ(XUIText::MeasureText(u"").x, 0.0f);
    Vector2 size = XUIText::MeasureText(u"ab\n");
    EXPECT_EQ(size.x, 20.0f);
    // The closing line feed opens a second line, so the height is 2 x 16 = 32.
    EXPECT_EQ(size.y, 32.0f);
    size = XUIText::MeasureText(u"[FF0000]abc[-]");
    EXPECT_EQ(size.x, 30.0f);
    XUIText::spacingX = 2.0f;
    XUIText::ApplySettings();
    // Spacing counts between the glyphs only: 3 x 10 + 2 x 2 = 34.
    EXPECT_EQ(XUIText::MeasureText(u"abc").x, 34.0f);
    XUIText::spacingX = 0.0f;
    XUIText::rectWidth = 30;
    XUIText::ApplySettings();
    EXPECT_EQ(XUIText::TailFitOffset(u"ab"), 0);
    // Three glyphs fit into 30, so one character is dropped from the front.
    EXPECT_EQ(XUIText::TailFitOffset(u"abcd"), 1);
    EXPECT_EQ(XUIText::TailThatFits(u"abcd"), u"bcd");
}

TEST_F(XUITextTest, AlignmentCentresOnWholePixelsAndJustifiesOnlyFullLines)
{
    XUIText::rectWidth = 200;
    XUIText::alignment = XUIText::Center;
    XUIText::ApplySettings();
    GrowList<Vector3>* verts = GrowList<Vector3>::New();
    verts->Add(Vector3(0, 0, 0));
    XUIText::AlignLine(verts, 0, 101.0f);
    // The spare 200 - 101 = 99 is odd, so half of it gets another half to land on a whole pixel.
    // With 100 the half is whole already.
    EXPECT_EQ(verts->items->Items()[0].x, 49.5f + 0.5f);
    verts->Clear();
    verts->Add(Vector3(0, 0, 0));
    XUIText::AlignLine(verts, 0, 100.0f);
    EXPECT_EQ(verts->items->Items()[0].x, 50.0f);

    XUIText::alignment = XUIText::Justified;
    Printed narrow = Print(u"abcdefghijkl"); // 120 of 200: under 65 %
    XUIText::rectWidth = 140;
    Printed wide = Print(u"abcdefghijkl"); // 120 of 140: stretched
    XUIText::rectWidth = 200;
    XUIText::alignment = XUIText::Left;
    Printed plain = Print(u"abcdefghijkl");
    ASSERT_EQ(narrow.verts->count, plain.verts->count);
    // A line too short to be justified has to look exactly like the left-aligned one.
    for (int32_t i = 0; i < plain.verts->count; ++i)
        EXPECT_EQ(narrow.verts->items->Items()[i].x, plain.verts->items->Items()[i].x);
    EXPECT_EQ(wide.verts->items->Items()[0].x, plain.verts->items->Items()[0].x);
    // Vertex 44 opens the twelfth glyph, 11 x 4. The spare 20 units are spread over the gaps
    // before it, so it moves the furthest.
    EXPECT_GT(wide.verts->items->Items()[44].x, plain.verts->items->Items()[44].x + 15.0f);
}

TEST_F(XUITextTest, PrintingStylesColoursAndScripts)
{
    Printed one = Print(u"ab", Color(1, 1, 1, 0.5f));
    ASSERT_EQ(one.verts->count, 8);
    // A half comes out as 127 here, while EncodeAlphaCode rounds the same value to 128.
    EXPECT_EQ(one.cols->items->Items()[0].a, 127);
    EXPECT_EQ(one.verts->items->Items()[4].x, 11.0f);

    Printed bold = Print(u"[b]a[/b]");
    // One bold letter takes four quads, and the texture and colour lists have to grow by the same
    // number.
    EXPECT_EQ(bold.verts->count, 16);
    EXPECT_EQ(bold.uvs->count, 16);
    EXPECT_EQ(bold.cols->count, 16);
    Printed underline = Print(u"[u]a b[/u]");
    EXPECT_EQ(underline.verts->count, 24); // a, the space's own glyph and b, each with a dash
    Printed plainSpace = Print(u"a b");
    // Without underline a space only moves the pen, so two letters make eight vertices.
    EXPECT_EQ(plainSpace.verts->count, 8);

    Printed opaque = Print(u"[FF0000FF]a", Color(1, 1, 1, 0.5f));
    // A code of eight digits brings its own alpha, which replaces that of the base colour.
    EXPECT_EQ(opaque.cols->items->Items()[0].a, 255);
    EXPECT_EQ(opaque.cols->items->Items()[0].g, 0);

    Printed normal = Print(u"a");
    Printed sub = Print(u"[sub]a[/sub]a");
    const Vector3* n = normal.verts->items->Items();
    const Vector3* s = sub.verts->items->Items();
    EXPECT_FLOAT_EQ(s[0].x, n[0].x * 0.75f);
    // Besides shrinking to 75 %, a subscript drops by 0.4 of the font size: 16 x 0.4 = 6.4.
    EXPECT_FLOAT_EQ(s[1].y, n[1].y * 0.75f - 16.0f * 0.4f);
    EXPECT_FLOAT_EQ(s[4].x, 7.5f + 1.0f); // the pen advanced by 75 %

    // A vertical tab prints as a line feed does.
    Printed tab = Print(u"a\vb");
    Printed feed = Print(u"a\nb");
    ASSERT_EQ(tab.verts->count, feed.verts->count);
    for (int32_t i = 0; i < tab.verts->count; ++i)
        EXPECT_EQ(tab.verts->items->Items()[i].y, feed.verts->items->Items()[i].y);
    // Printing leaves no colours behind, even though the opaque text above never closed its code.
    EXPECT_EQ(XUIText::colourStack.size(), 0u);
}

TEST_F(XUITextTest, CharacterStopsCaretAndSelection)
{
    GrowList<Vector3>* stops = GrowList<Vector3>::New();
    GrowList<int32_t>* indices = GrowList<int32_t>::New();
    XUIText::PrintCharacterStops(u"ab\vcd", stops, indices);
    std::vector<int32_t> seen(indices->items->Items(), indices->items->Items() + indices->count);
    // Each letter gives a stop before and after it, and the vertical tab gives one of its own. The
    // tab does not advance the index, so 'c' still begins at 2 and the indices match the text
    // before wrapping.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 1, 2, 2, 2, 3, 3, 4}));

    GrowList<Vector3>* caret = GrowList<Vector3>::New();
    // With both positions equal there is nothing to highlight, so a null list is accepted. The
    // caret is two units wide and centred on the pen.
    XUIText::PrintCaret(u"", 0, 0, caret, nullptr);
    ASSERT_EQ(caret->count, 4);
    EXPECT_EQ(caret->items->Items()[0].x, -1.0f);
    EXPECT_EQ(caret->items->Items()[1].y, 0.0f);
    EXPECT_EQ(caret->items->Items()[2].x, 1.0f);

    caret->Clear();
    GrowList<Vector3>* highlight = GrowList<Vector3>::New();
    XUIText::PrintCaret(u"abcdefg", 2, 5, caret, highlight);
    ASSERT_EQ(highlight->count, 4);
    // The highlight runs from 2 x 10 to 5 x 10. The caret belongs to the second position, its left
    // edge one unit before 50.
    EXPECT_EQ(highlight->items->Items()[0].x, 20.0f);
    EXPECT_EQ(highlight->items->Items()[2].x, 50.0f);
    EXPECT_EQ(caret->items->Items()[0].x, 49.0f);
}

TEST_F(XUITextTest, UntrustedMarkupCutAtEveryLengthStaysInsideTheText)
{
    // Holds every kind of bracket that can be left open by a cut, besides an escaped bracket and
    // wide characters.
    const std::u16string source = u"[url=x][b][i][u][s][sub][sup]a[/sup][/sub][FF00FF80]b[00ff00]\\[c[-][/url]中文";
    std::u16string wrapped;
    // Starts at the empty text and includes the full one, so each tag is cut at each of its
    // characters.
    for (size_t n = 0; n <= source.size(); ++n)
    {
        // Copied so that a read past the cut lands outside the buffer the sanitizers watch.
        const std::u16string cut = source.substr(0, n);
        // Narrow enough for two Latin glyphs, so that wrapping has to break lines around the cut
        // tags.
        XUIText::rectWidth = 25;
        XUIText::maxLines = 0;
        XUIText::ApplySettings();
        XUIText::WrapLines(cut, wrapped);
        Printed p = Print(cut);
        // A cut tag may print as text, but never as part of a quad. The other calls are made only
        // for what they read, so their results are dropped.
        EXPECT_EQ(p.verts->count % 4, 0);
        XUIText::StripSymbols(cut);
        XUIText::MeasureText(cut);
    }
}
