// Text layout hot paths against their floor (reported ratios):
// - TextMeshGenerator::Get hitting among 500 cached layouts against an unordered_map lookup of
//   the same 500 texts;
// - laying 1,000 characters out (PopulateTextGeneration, one line each of wrapped words)
//   against 1,000 glyph lookups of the font alone.
// A static font of known advances: no device and no FreeType, so only the layout is measured.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/TextLayout/TextGeneration.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"

namespace
{
// Measures the layout cache and the layout itself, each beside a cheaper operation on the same
// data. One lazily built world holds the font, the 500 label texts and the 1,000-character
// paragraph, and the four benchmarks share it, so setup happens once and outside the timed loops.
// The cache benchmark first requests every text and then cycles through them, and the map
// benchmark cycles through the same keys in the same order. The layout benchmark works on the
// paragraph whose characters the glyph benchmark looks up one by one.
constexpr int kCachedTexts = 500;
constexpr int kLaidOutCharacters = 1000;

// The frame number never advances, so the generator sees every call as made in the same frame.
int BenchFrame() { return 1; }

struct TextBenchWorld
{
    Font* font = nullptr;
    std::vector<std::u16string> texts;
    std::string paragraph;

    // The order matters: classes are registered before the font is produced, and its glyphs are
    // added before the lookup is rebuilt.
    TextBenchWorld()
    {
        StartClassSystem([] {
            RegisterMeshClass();
            RegisterFontClass();
        });
        font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        font->SetDefaultValues();
        font->SetFontSize(10);
        font->SetLineSpacingField(12.0f);
        font->SetAscent(8.0f);
        font->AddCharacterInfo(Rectf(), Rectf(0.0f, 0.0f, 3.0f, 0.0f), ' ', false, 10, 0, 3.0f);
        for (int c = 'a'; c <= 'z'; ++c)
            font->AddCharacterInfo(Rectf(0.0f, 0.0f, 0.125f, 0.25f), Rectf(0.0f, -1.0f, 5.0f, -9.0f), c, false, 10, 0,
                                   5.0f);
        font->RebuildCharacterLookup();
        TextMeshGenerator::SetFrameCounter(&BenchFrame);
        for (int i = 0; i < kCachedTexts; ++i)
        {
            std::u16string text = u"label ";
            // Writes i in base 26 with the lowest digit first, so the 500 texts are all different:
            // 0 adds nothing, 1 gives "b", 26 gives "ab" and 499 gives "ft".
            for (int k = i; k > 0; k /= 26)
                text.push_back(static_cast<char16_t>('a' + k % 26));
            texts.push_back(text);
        }
        for (int i = 0; static_cast<int>(paragraph.size()) < kLaidOutCharacters; ++i)
            paragraph += (i % 6 == 5) ? ' ' : static_cast<char>('a' + i % 26);
    }
};

TextBenchWorld& World()
{
    // Built on the first call and then kept, so whichever benchmark runs first pays for it, before
    // its timed loop.
    static TextBenchWorld world;
    return world;
}

// Every setting except the text is fixed here, so the filling loop and the timed loop ask for the
// same layouts. A setting changed in only one of them would time misses.
TextMeshGenerator* GetCached(TextBenchWorld& world, const std::u16string& text)
{
    UTF16String borrowed(text.data(), static_cast<uint32_t>(text.size()));
    return TextMeshGenerator::Get(borrowed, world.font, 0, 0, false, true, ColorRGBA32(255, 255, 255, 255), 0, 0.0f,
                                  4.0f, 1.0f, 0);
}

void BM_TextMeshGeneratorGet(benchmark::State& state)
{
    TextBenchWorld& world = World();
    // Fills the cache before timing, so that the loop below asks only for texts already requested
    // once.
    for (const std::u16string& text : world.texts)
        GetCached(world, text);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(GetCached(world, world.texts[next]));
        // Steps through the texts in a ring, with a comparison where a division would add to the
        // measured time.
        next = next + 1 == world.texts.size() ? 0 : next + 1;
    }
    // Fewer entries than texts would mean some had been dropped and the loop had timed new layouts
    // as well.
    if (TextMeshGenerator::GetCacheSize() < world.texts.size())
        state.SkipWithError("the cache did not keep the 500 layouts");
}
BENCHMARK(BM_TextMeshGeneratorGet);

void BM_UnorderedMapTexts(benchmark::State& state)
{
    TextBenchWorld& world = World();
    std::unordered_map<std::u16string, int> map;
    // The map owns copies of the texts, so a find hashes the key and compares it with a different
    // string object.
    for (size_t i = 0; i < world.texts.size(); ++i)
        map[world.texts[i]] = static_cast<int>(i);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(world.texts[next]));
        next = next + 1 == world.texts.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_UnorderedMapTexts);

void BM_LayoutThousandCharacters(benchmark::State& state)
{
    TextBenchWorld& world = World();
    TextGenerationSettings settings;
    settings.extents = Vector2f(200.0f, 100000.0f);
    settings.verticalOverflow = 1;
    // Kept across iterations, so one result object is filled again and again.
    TextGenerationResult result;
    for (auto _ : state)
    {
        PopulateTextGeneration(result, world.paragraph, world.font, settings);
        benchmark::DoNotOptimize(result.vertices.data());
    }
    // One quad more than there are characters is expected: (1,000 + 1) * 4 = 4,004 vertices.
    if (result.vertexCount != (kLaidOutCharacters + 1) * 4)
        state.SkipWithError("the paragraph was not laid out whole");
}
BENCHMARK(BM_LayoutThousandCharacters);

void BM_GlyphLookups(benchmark::State& state)
{
    TextBenchWorld& world = World();
    for (auto _ : state)
    {
        float advance = 0.0f;
        for (char c : world.paragraph)
        {
            Rectf vert, uv;
            bool flipped = false;
            world.font->GetCharacterRenderInfo(c, 0, 0, vert, uv, flipped);
            // Adding up both answers keeps the two font calls of each character in use until the
            // sum reaches DoNotOptimize.
            advance += world.font->GetCharacterWidth(c, 0, 0) + vert.width;
        }
        benchmark::DoNotOptimize(advance);
    }
}
BENCHMARK(BM_GlyphLookups);
} // namespace

// Defines main for the whole program, so another file linked with this one can register benchmarks
// but must not repeat this line.
BENCHMARK_MAIN();
