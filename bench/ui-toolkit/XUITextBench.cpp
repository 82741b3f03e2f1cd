// The toolkit's text engine on a long Chinese paragraph against its floor (reported ratio):
// wrapping a 10,000-character paragraph into a 400-pixel column and printing its quads,
// with a 16-pixel glyph table baked from the CJK font by FreeType, against FreeType's
// FT_Get_Advance for the same 10,000 characters.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "platform/tressel/Runtime.h"

namespace
{
constexpr const char* kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int kPixelSize = 16;
constexpr int kParagraphCharacters = 10000;
constexpr int kAtlasWidth = 1024;

// Holds the FreeType face, the paragraph and the glyph table baked from them. The advance
// benchmark uses the same face at the same pixel size, so both sides cover the same characters.
struct ChineseTextWorld
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    XUI::GlyphTable* table = nullptr;
    std::u16string paragraph;

    ChineseTextWorld()
    {
        tressel::Initialize("Toolkit Bench");
        XUI::RegisterToolkitClasses();
        // The || chain fixes the order: the library must exist before a face is opened, and the
        // face before its size is set. The first failure skips the remaining calls and ends the
        // process.
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kCjkFont, 0, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0)
        {
            std::fprintf(stderr, "text bench: cannot read %s (fonts-wqy-microhei)\n", kCjkFont);
            std::exit(1);
        }
        // Ideographs from a 3,000-character block in a scattered order, a comma every 17
        // characters and a full stop every 53.
        for (int i = 0; static_cast<int>(paragraph.size()) < kParagraphCharacters; ++i)
        {
            // The full stop is tested first, so it wins where both rules match, as at i = 900 (900
            // % 53 = 52 and 900 % 17 = 16). One character is added per pass, so i is also its
            // index.
            if (i % 53 == 52)
                paragraph += u'\u3002';
            else if (i % 17 == 16)
                paragraph += u'\uFF0C';
            else
                paragraph += static_cast<char16_t>(0x4E00 + (i * 131) % 3000);
        }
        // Must follow the paragraph loop, because the set of glyphs to bake is taken from the
        // finished text.
        Bake();
    }

    // Glyph rectangles packed in rows of a 1,024-pixel texture, offsets from the line top.
    void Bake()
    {
        table = XUI::GlyphTable::New();
        // FreeType metrics here are in 1/64 pixel. Adding 32 before the shift rounds to the
        // nearest pixel: 900 becomes 932 >> 6 = 14.
        const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
        table->lineSize = kPixelSize;
        table->baseline = ascender;
        table->textureWidth = kAtlasWidth;
        int penX = 1, penY = 1, rowHeight = 0;
        // The set drops repeated characters, so each code gets one rectangle in the atlas however
        // often it occurs.
        for (char16_t code : std::set<char16_t>(paragraph.begin(), paragraph.end()))
        {
            // Index 0 means the face has no glyph for the code. Such a code, or one that fails to
            // load, gets no table entry.
            if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
                continue;
            // The slot belongs to the face and is overwritten by the next load, so its values are
            // copied out within this pass.
            const FT_GlyphSlot slot = face->glyph;
            // Adding 63 rounds up, so a partly covered pixel column still counts: 833 / 64 is just
            // over 13 and becomes 14.
            const int w = static_cast<int>((slot->metrics.width + 63) >> 6);
            const int h = static_cast<int>((slot->metrics.height + 63) >> 6);
            // The extra 1 keeps a free column at the right edge. With penX = 1010 and w = 14 the
            // sum is 1025, so the glyph opens a new row below the tallest glyph of the current
            // one.
            if (penX + w + 1 > kAtlasWidth)
            {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            XUI::GlyphEntry* g = table->GetGlyph(code, true);
            g->x = penX;
            g->y = penY;
            g->width = w;
            g->height = h;
            g->offsetX = static_cast<int>(slot->metrics.horiBearingX >> 6);
            // FreeType measures the bearing up from the baseline, while the table wants the
            // distance down from the line top. With an ascender of 15 and a bearing of 13 pixels
            // the offset is 2.
            g->offsetY = ascender - static_cast<int>(slot->metrics.horiBearingY >> 6);
            g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
            penX += w + 1;
            rowHeight = std::max(rowHeight, h);
        }
        // Picks the smallest power of two that holds the last row and its border: a need of 600
        // pixels gives 1024.
        int height = 1;
        while (height < penY + rowHeight + 1)
            height *= 2;
        table->textureHeight = height;
    }
};

ChineseTextWorld& World()
{
    static ChineseTextWorld world;
    return world;
}

XUI::GlyphTable* BakedTable(XUI::UIFont*) { return World().table; }

void BM_WrapPrintChinese10K(benchmark::State& state)
{
    ChineseTextWorld& world = World();
    using XUI::XUIText;
    XUIText::fontAccess.glyphTable = BakedTable;
    XUIText::fontAccess.hasSymbols = [](XUI::UIFont*) { return false; };
    XUIText::fontAccess.uvRect = [](XUI::UIFont*) { return MovraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f); };
    XUIText::fontAccess.textureWidth = [](XUI::UIFont*) { return World().table->textureWidth; };
    XUIText::fontAccess.textureHeight = [](XUI::UIFont*) { return World().table->textureHeight; };
    // Any non-null handle selects the bitmap font; the accessors above answer for it.
    static int fontTag = 0;
    // The tag is static because bitmapFont is a static setting that outlives this function, and
    // its address must stay valid. It points at an int, so nothing may read it as a real font.
    XUIText::bitmapFont = reinterpret_cast<XUI::UIFont*>(&fontTag);
    XUIText::engineFont = nullptr;
    XUIText::fontSize = kPixelSize;
    // If each glyph advanced 16 pixels, a line would hold 25 characters and the paragraph would
    // need 400 lines, or 6,400 pixels. The height limit of 1,000,000 is therefore far out of reach
    // and does not cut the text.
    XUIText::rectWidth = 400;
    XUIText::rectHeight = 1000000;
    XUIText::maxLines = 0;
    XUIText::parseMarkup = true;
    XUIText::alignment = XUIText::Left;
    // Runs after the assignments above, so the engine works from the values set here.
    XUIText::ApplySettings();
    auto* verts = XUI::GrowList<MovraEngine::Vector3>::New();
    auto* uvs = XUI::GrowList<MovraEngine::Vector2>::New();
    auto* cols = XUI::GrowList<MovraEngine::Color32>::New();
    std::u16string wrapped;
    bool fits = false;
    for (auto _ : state)
    {
        // The lists are reused between iterations. Without clearing them the quads would pile up
        // and the vertex count checked after the loop would be too high.
        verts->Clear();
        uvs->Clear();
        cols->Clear();
        fits = XUIText::WrapLines(world.paragraph, wrapped);
        XUIText::PrintQuads(wrapped, verts, uvs, cols, MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
        benchmark::DoNotOptimize(verts->items);
    }
    // Each character must yield one quad of four vertices, 40,000 in total, while the added line
    // feeds yield none. A dropped character would make the timing cover less work, so the run is
    // reported as an error.
    if (!fits || verts->count != kParagraphCharacters * 4)
        state.SkipWithError("the paragraph was not wrapped and printed whole");
    state.counters["lines"] = static_cast<double>(std::count(wrapped.begin(), wrapped.end(), u'\n') + 1);
}
BENCHMARK(BM_WrapPrintChinese10K)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeAdvances10K(benchmark::State& state)
{
    ChineseTextWorld& world = World();
    for (auto _ : state)
    {
        FT_Fixed total = 0;
        for (char16_t code : world.paragraph)
        {
            FT_Fixed advance = 0;
            // The face still has the 16-pixel size set in the constructor. The advances are summed
            // so that each call contributes to a result that is kept.
            FT_Get_Advance(world.face, FT_Get_Char_Index(world.face, code), FT_LOAD_DEFAULT, &advance);
            total += advance;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FreeTypeAdvances10K)->Unit(benchmark::kMicrosecond);
} // namespace
