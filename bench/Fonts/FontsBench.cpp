// Dynamic font hot paths against their floor:
// - 500 new glyphs through Font::RequestCharactersInTexture (face lookup, rendering, packing,
//   the character tables; no device, so no uploads) against FreeType loading and rendering
//   the same glyphs directly;
// - a request whose characters are all present, per character, against an unordered_map
//   lookup of the same characters.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace
{
// Times glyph requests on a font object against bare FreeType rendering and against hash map
// lookups. World builds one FontBenchWorld on first use, and the benchmarks that need the font
// share it. Requests change that font's state, so the benchmarks that make them call ResetTexture
// first. When the list of 500 glyphs can't be filled, the two rendering benchmarks skip
// themselves.
const char* const kBenchFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontBenchWorld
{
    // The raw font file. BM_FreeTypeRenderGlyphs opens a face directly on these bytes, which
    // FreeType does not copy, so they must not move or go away while that face is open.
    std::vector<char> data;
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    std::u16string glyphs;

    FontBenchWorld()
    {
        StartClassSystem([] {
            RegisterTextureClasses();
            RegisterFontClass();
        });
        FILE* file = fopen(kBenchFontFile, "rb");
        if (file != nullptr)
        {
            char buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
                data.insert(data.end(), buffer, buffer + n);
            fclose(file);
        }
        font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        font->SetConvertCase(-2);
        font->SetFontSize(16);
        font->GetFontData().assign(data.begin(), data.end());
        font->GetFontNames() = {"DejaVu Sans"};
        font->GetTexturePPtr() = PPtr<Texture>(texture);
        // Size, file bytes, name and texture are all set before this call, and the face cache is
        // searched only after it.
        font->OnAfterLoad(1);
        // The first 500 codes from '!' that the face has a glyph for.
        auto face = font->GetFaceCache().find(FontFaceKey("DejaVu Sans", 0));
        // Glyph index 0 is FreeType's answer for a missing character. Codes stay below 0xFFFF, so
        // each fits in one char16_t. If the face is not in the cache the loop doesn't run and
        // glyphs stays empty.
        for (uint32_t code = 33; face != font->GetFaceCache().end() && glyphs.size() < 500 && code < 0xFFFF; ++code)
            if (FT_Get_Char_Index(face->second, code) != 0)
                glyphs.push_back(static_cast<char16_t>(code));
        // A texture large enough for all of them, so every iteration packs without growing.
        font->RequestCharactersInTexture(glyphs);
    }
};

FontBenchWorld& World()
{
    static FontBenchWorld world;
    return world;
}

void BM_RequestNewGlyphs(benchmark::State& state)
{
    FontBenchWorld& world = World();
    // The list stops growing at 500, so passing this test means exactly 500 glyphs, the number
    // used for the item count below.
    if (world.glyphs.size() < 500)
    {
        state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is needed");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // Reset outside the timing; otherwise every iteration after the first would find its
        // characters already present and measure the cheap case.
        world.font->ResetTexture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(world.font->RequestCharactersInTexture(world.glyphs));
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_RequestNewGlyphs)->Unit(benchmark::kMillisecond);

void BM_FreeTypeRenderGlyphs(benchmark::State& state)
{
    FontBenchWorld& world = World();
    FT_Face face = nullptr;
    // The size is tested first, so no face is opened for an incomplete list, and FT_Done_Face
    // below is reached only with an open face.
    if (world.glyphs.size() < 500 ||
        FT_New_Memory_Face(GetDynamicFontLibrary(), reinterpret_cast<const FT_Byte*>(world.data.data()),
                           static_cast<FT_Long>(world.data.size()), 0, &face) != 0)
    {
        state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is needed");
        return;
    }
    // Sizes are in 1/64 point, so 16 * 64 = 1024 means 16 points. At 72 dpi a point is one pixel,
    // which gives 16 pixels per em.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    for (auto _ : state)
    {
        for (char16_t code : world.glyphs)
        {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING);
            // Renders into the face's single glyph slot, which the next FT_Load_Glyph overwrites,
            // so no bitmaps pile up.
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * 500);
    FT_Done_Face(face);
}
BENCHMARK(BM_FreeTypeRenderGlyphs)->Unit(benchmark::kMillisecond);

const std::u16string& PresentText()
{
    static const std::u16string text = u"The quick brown fox jumps over the lazy dog, 0123456789 times!";
    return text;
}

void BM_RequestPresentCharacters(benchmark::State& state)
{
    FontBenchWorld& world = World();
    world.font->ResetTexture();
    // This untimed request brings the characters in, so the loop measures only requests that find
    // them present.
    world.font->RequestCharactersInTexture(PresentText());
    for (auto _ : state)
        benchmark::DoNotOptimize(world.font->RequestCharactersInTexture(PresentText()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PresentText().size()));
}
BENCHMARK(BM_RequestPresentCharacters);

void BM_UnorderedMapCharacters(benchmark::State& state)
{
    std::unordered_map<uint32_t, CharacterInfo> table;
    // Repeated characters share one entry, but the timed loop looks up every occurrence, which is
    // why items are counted by text length. The width is nonzero so that the test there succeeds.
    for (char16_t c : PresentText())
        table[c].width = 1.0f;
    for (auto _ : state)
    {
        int found = 0;
        for (char16_t c : PresentText())
        {
            auto it = table.find(c);
            found += it != table.end() && it->second.width != 0.0f;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(PresentText().size()));
}
BENCHMARK(BM_UnorderedMapCharacters);
}

// Defines main, so only one source linked into the program may contain it.
BENCHMARK_MAIN();
