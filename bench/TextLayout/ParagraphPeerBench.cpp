// A 2,000-character paragraph wrapped at 400 pixels into glyph quads: the text layout
// (PopulateTextGeneration, a font whose glyphs are all present) against HarfBuzz shaping with
// FreeType's advances (DejaVu Sans at 10 pixels) and a greedy break at the last space, writing
// one quad per glyph from metrics read once.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/TextLayout/TextGeneration.h"

namespace
{
// Times the same text laid out in two ways. Both benchmarks build their input with one
// deterministic generator and wrap at one width, so they differ in the layout code and in the font
// metrics each one reads. The first fills a font object by hand and calls PopulateTextGeneration
// in its timed loop. The second shapes with HarfBuzz on a FreeType face, then walks the glyphs and
// writes quads. Fonts, buffers and tables are set up before timing starts, and each benchmark
// checks its last result after the loop, so a layout that came out short is reported as an error
// and not as a fast time.
constexpr int kCharacters = 2000;
constexpr float kWrapWidth = 400.0f;
constexpr int kPixelSize = 10;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Words of 1 to 9 letters, one space between them.
std::string Paragraph()
{
    // The inner size checks stop the text at exactly kCharacters, even in the middle of a word.
    // Nine words in a row take 45 letters and 9 spaces, 54 characters, so 37 such rounds give
    // 1,998 and one more letter and space make 2,000.
    std::string text;
    for (int word = 0; static_cast<int>(text.size()) < kCharacters; ++word)
    {
        // 7 and 9 share no factor, so nine words in a row use each length from 1 to 9 once: 1, 8,
        // 6, 4, 2, 9, 7, 5, 3. Word 1 starts at 'f' and steps by three letters, which gives
        // "filoruxa".
        const int letters = 1 + (word * 7) % 9;
        for (int i = 0; i < letters && static_cast<int>(text.size()) < kCharacters; ++i)
            text += static_cast<char>('a' + (word * 5 + i * 3) % 26);
        if (static_cast<int>(text.size()) < kCharacters)
            text += ' ';
    }
    return text;
}

// Corners of one glyph in pixels, with y growing downwards: y0 is the top edge and y1 the bottom.
struct Quad
{
    float x0, y0, x1, y1;
};

void BM_LayoutParagraph2000(benchmark::State& state)
{
    // The classes are registered before ProduceObject asks for a Font by its class id.
    StartClassSystem([] {
        RegisterMeshClass();
        RegisterFontClass();
    });
    Font* font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
    font->SetDefaultValues();
    font->SetFontSize(kPixelSize);
    font->SetLineSpacingField(12.0f);
    font->SetAscent(8.0f);
    font->AddCharacterInfo(Rectf(), Rectf(0.0f, 0.0f, 3.0f, 0.0f), ' ', false, kPixelSize, 0, 3.0f);
    for (int c = 'a'; c <= 'z'; ++c)
        font->AddCharacterInfo(Rectf(0.0f, 0.0f, 0.125f, 0.25f), Rectf(0.0f, -1.0f, 5.0f, -7.0f), c, false,
                               kPixelSize, 0, 6.0f);
    // Comes after the last AddCharacterInfo, so that the lookup is built from the space and all 26
    // letters.
    font->RebuildCharacterLookup();
    const std::string paragraph = Paragraph();
    TextGenerationSettings settings;
    // Only the width limits the text. Nine words advance 45 * 6 + 9 * 3 = 297 units, so the whole
    // paragraph needs about 11,000 units and has to wrap many times, while the height leaves ample
    // room for those lines.
    settings.extents = Vector2f(kWrapWidth, 100000.0f);
    settings.verticalOverflow = 1;
    TextGenerationResult result;
    for (auto _ : state)
    {
        PopulateTextGeneration(result, paragraph, font, settings);
        benchmark::DoNotOptimize(result.vertices.data());
    }
    // Four vertices for each character make 8,000 at least. The check reads the result of the last
    // iteration, outside the timed loop.
    if (result.vertexCount < kCharacters * 4 || result.lines.size() < 2)
        state.SkipWithError("the paragraph was not laid out whole on several lines");
}
BENCHMARK(BM_LayoutParagraph2000);

void BM_HarfBuzzParagraph2000(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The || stops at the first failure, so FT_New_Face never runs without a library. The library
    // may still be open when only the face failed, which is why the error path tests it before
    // closing it.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0)
    {
        state.SkipWithError("FreeType could not open DejaVu Sans (fonts-dejavu-core)");
        if (library != nullptr)
            FT_Done_FreeType(library);
        return;
    }
    // The size is set before the HarfBuzz font is created, because hb-ft takes its scale from the
    // face at that moment.
    FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    // hb-ft loads glyphs unhinted unless told otherwise; FT_LOAD_DEFAULT gives FreeType's usual
    // advances.
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
    hb_buffer_t* buffer = hb_buffer_create();
    const std::string paragraph = Paragraph();
    // Glyph boxes, read once as a glyph atlas would keep them.
    std::vector<hb_glyph_extents_t> extents(face->num_glyphs);
    // Indexed by glyph id, for every glyph of the face, so the loop below can look up whatever id
    // shaping returns.
    for (long g = 0; g < face->num_glyphs; ++g)
        hb_font_get_glyph_extents(font, static_cast<hb_codepoint_t>(g), &extents[static_cast<size_t>(g)]);
    // FreeType keeps metrics in 26.6 fixed point, 64 units to the pixel: a height of 768 is 12
    // pixels.
    const float lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    std::vector<Quad> quads;
    int lines = 0;
    for (auto _ : state)
    {
        // Shaping replaces the characters in the buffer with glyphs, so each iteration has to
        // empty it and add the text again. Clearing also drops the segment properties, which are
        // guessed anew because hb_shape needs a direction.
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, paragraph.data(), static_cast<int>(paragraph.size()), 0,
                           static_cast<int>(paragraph.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        quads.resize(count);
        // Greedy break: a line ends before the word that would cross the width.
        float x = 0.0f;
        float y = 0.0f;
        unsigned lastSpace = 0;
        bool haveSpace = false;
        float wordStart = 0.0f;
        lines = 1;
        for (unsigned i = 0; i < count; ++i)
        {
            // A cluster is the byte offset of the glyph's first character. The text is plain
            // ASCII, so that offset indexes the character directly.
            const bool space = paragraph[info[i].cluster] == ' ';
            const float advance = static_cast<float>(position[i].x_advance) / 64.0f;
            // A space never starts a break itself, and without a space since the last break a word
            // that is too wide stays on its line.
            if (!space && x + advance > kWrapWidth && haveSpace)
            {
                // The word after the last space starts the next line.
                const float shift = wordStart;
                y += lineHeight;
                x = 0.0f;
                // Glyphs lastSpace + 1 to i - 1 already have quads. Glyph i is written further
                // down, after the break, so it is left out here.
                for (unsigned k = lastSpace + 1; k < i; ++k)
                {
                    quads[k].x0 -= shift;
                    quads[k].x1 -= shift;
                    quads[k].y0 += lineHeight;
                    quads[k].y1 += lineHeight;
                }
                x -= shift;
                haveSpace = false;
                ++lines;
            }
            // After shaping, codepoint holds a glyph id and no longer a character.
            const hb_glyph_extents_t& e = extents[info[i].codepoint];
            const float gx = x + static_cast<float>(position[i].x_offset + e.x_bearing) / 64.0f;
            // HarfBuzz measures upwards from the baseline, and its height is negative for a box
            // that extends down from its top. With a bearing of 448 and a height of -448, y0 is y
            // - 7 and y1 is back at y.
            const float gy = y - static_cast<float>(position[i].y_offset + e.y_bearing) / 64.0f;
            quads[i] = Quad{gx, gy, gx + static_cast<float>(e.width) / 64.0f, gy - static_cast<float>(e.height) / 64.0f};
            x += advance;
            if (space)
            {
                lastSpace = i;
                haveSpace = true;
                wordStart = x;
            }
        }
        benchmark::DoNotOptimize(quads.data());
    }
    // Ligatures make fewer glyphs than characters; the last glyph still ends the text.
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // The count is tested first, since count - 1 would wrap around on an empty buffer. The last
    // glyph must come from byte 1,999, so that its cluster + 1 equals the 2,000 bytes of text.
    if (count == 0 || info[count - 1].cluster + 1 != paragraph.size() || lines < 2)
        state.SkipWithError("HarfBuzz did not lay the paragraph out whole on several lines");
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_HarfBuzzParagraph2000);
} // namespace
