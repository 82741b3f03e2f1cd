// Shader text parsing against the scanner alone over the same bytes, and the property-sheet
// float lookup against a bare std::lower_bound over the same sorted entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/PrismelScanner.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
// The demo's shader set, read from the source tree (scripts/bench.sh runs from the root).
const std::vector<std::string>& DemoShaders()
{
    // The texts are read on the first call and kept until the process ends, so both shader
    // benchmarks walk the same bytes.
    static std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (const char* name : {"Internal-ErrorShader", "Internal-Clear", "Internal-Blit", "Unlit-Color"})
        {
            // A file that cannot be opened gives an empty string, not an error, so the list has
            // four entries from any working directory.
            std::ifstream in(std::string("data/demo/shaders/") + name + ".shader", std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }();
    return texts;
}

size_t TotalBytes()
{
    size_t n = 0;
    for (const std::string& t : DemoShaders())
        n += t.size();
    return n;
}

void BM_PrismelParse(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : DemoShaders())
        {
            ShaderErrors errors;
            // The pointer owns the parsed tree, so freeing it at the end of each pass counts in
            // the measured time.
            std::unique_ptr<Prismel::ParserShader> shader(
                Prismel::ParseShaderText(text.data(), text.size(), Prismel::kPlatformGLES3, errors));
            if (!shader)
                state.SkipWithError("a demo shader does not parse (run from the repository root)");
            benchmark::DoNotOptimize(shader.get());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_PrismelParse);

void BM_PrismelScanOnly(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : DemoShaders())
        {
            // The scanner keeps its position between calls instead of taking it as an argument, so
            // one text must be ended before the next begins.
            Prismel::ScanBegin(text.data(), text.size(), nullptr);
            int tokens = 0;
            while (Prismel::yylex() != Prismel::kTokEnd)
                ++tokens;
            Prismel::ScanEnd();
            benchmark::DoNotOptimize(tokens);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_PrismelScanOnly);

constexpr int kSheetEntries = 64;

int EntryName(int i)
{
    // Names rise strictly, from 1000 for entry 0 to 1441 for entry 63. The binary search over the
    // plain vector depends on that order.
    return 1000 + 7 * i;
}

void BM_SheetFindFloat(benchmark::State& state)
{
    Prismel::PropertySheet sheet;
    for (int i = 0; i < kSheetEntries; ++i)
        sheet.SetFloat(EntryName(i), static_cast<float>(i));
    int i = 0;
    for (auto _ : state)
    {
        Prismel::PropertySource source;
        benchmark::DoNotOptimize(sheet.FindFloat(EntryName(i), source));
        // 13 shares no factor with 64, so the walk 0, 13, 26, 39, 52, 1 and so on visits all 64
        // entries before it repeats.
        i = (i + 13) % kSheetEntries;
    }
}
BENCHMARK(BM_SheetFindFloat);

void BM_LowerBoundFloat(benchmark::State& state)
{
    std::vector<std::pair<int, float>> entries;
    // Appending in the order of EntryName leaves the vector sorted, so no sort is needed.
    for (int i = 0; i < kSheetEntries; ++i)
        entries.emplace_back(EntryName(i), static_cast<float>(i));
    int i = 0;
    for (auto _ : state)
    {
        const int key = EntryName(i);
        auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const std::pair<int, float>& e, int k) { return e.first < k; });
        // lower_bound stops at the first name not less than the key, so a hit still needs the
        // equality test, and the end test has to come before it.
        benchmark::DoNotOptimize(it != entries.end() && it->first == key ? &it->second : nullptr);
        i = (i + 13) % kSheetEntries;
    }
}
BENCHMARK(BM_LowerBoundFloat);
}
