// UI toolkit hot paths against their floor (reported ratios):
// - refilling a GrowList of 4,096 vectors (Clear, then Add) against std::vector clear and
//   push_back of the same vectors;
// - reading a 5 MB comma-separated table row by row against splitting its bytes on line
//   feeds and commas;
// - SpringFactor over a one-second step (one loop step per millisecond) against one powf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/TextBytesReader.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "platform/tressel/Runtime.h"

namespace
{
constexpr int kVectors = 4096;
constexpr size_t kTableBytes = 5u << 20;

// Shared input for the table benchmarks. The same CSV content is held twice, as a std::string for
// the plain split and as a runtime byte array for the toolkit's reader, so both sides work on
// equal bytes.
struct ToolkitBenchWorld
{
    std::string table;
    tressel::ArrayOf<uint8_t>* bytes = nullptr;

    ToolkitBenchWorld()
    {
        // The runtime comes up and the toolkit classes are registered before the byte array is
        // allocated from that runtime.
        tressel::Initialize("Toolkit Bench");
        XUI::RegisterToolkitClasses();
        table = "KEY,English,Deutsch\n";
        for (int row = 0; table.size() < kTableBytes; ++row)
        {
            const std::string n = std::to_string(row);
            // The third cell is quoted and holds a comma. Row 7 reads Key 7,Some english text
            // 7,"Ein deutscher, Text 7", which is three cells under CSV quoting but four pieces
            // for a split that ignores quotes.
            table += "Key " + n + ",Some english text " + n + ",\"Ein deutscher, Text " + n + "\"\n";
        }
        // The loop above stops within one row of 5,242,880 bytes, so the length fits the 32-bit
        // array size.
        bytes = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(table.size()));
        for (size_t i = 0; i < table.size(); ++i)
            bytes->Items()[i] = static_cast<uint8_t>(table[i]);
    }
};

ToolkitBenchWorld& World()
{
    // Built on the first call and reused by later ones, so the runtime is started once and table
    // generation stays out of the timed loops.
    static ToolkitBenchWorld world;
    return world;
}

void BM_GrowListRefill(benchmark::State& state)
{
    // The result is unused. The call is here for its side effect, since the list below is created
    // only after the runtime and the toolkit classes are set up.
    World();
    auto* list = XUI::GrowList<MovraEngine::Vector3>::New();
    for (auto _ : state)
    {
        list->Clear();
        for (int i = 0; i < kVectors; ++i)
            list->Add(MovraEngine::Vector3(static_cast<float>(i), 1.0f, 2.0f));
        benchmark::DoNotOptimize(list->items);
    }
}
BENCHMARK(BM_GrowListRefill);

void BM_StdVectorRefill(benchmark::State& state)
{
    std::vector<MovraEngine::Vector3> list;
    for (auto _ : state)
    {
        // clear() keeps the vector's capacity, so after the first iteration the 4,096 push_back
        // calls no longer allocate.
        list.clear();
        for (int i = 0; i < kVectors; ++i)
            list.push_back(MovraEngine::Vector3(static_cast<float>(i), 1.0f, 2.0f));
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_StdVectorRefill);

void BM_CsvTableRows(benchmark::State& state)
{
    ToolkitBenchWorld& world = World();
    for (auto _ : state)
    {
        // A reader consumes its input as it goes, so each iteration needs a new one to start again
        // at the first byte.
        XUI::TextBytesReader* reader = XUI::TextBytesReader::New(world.bytes);
        int64_t cells = 0;
        // A null row marks the end of the table and stops the loop. Summing the cell counts gives
        // a result that depends on every row read.
        while (XUI::GrowList<tressel::String*>* row = reader->ReadCsvRow())
            cells += row->count;
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.table.size()));
}
BENCHMARK(BM_CsvTableRows)->Unit(benchmark::kMillisecond);

void BM_SplitTableBytes(benchmark::State& state)
{
    ToolkitBenchWorld& world = World();
    for (auto _ : state)
    {
        std::vector<std::string> cells;
        size_t start = 0;
        // start is the first byte after the last separator. In the header line the separators sit
        // at 3, 11 and 19, giving pieces (0, length 3), (4, length 7) and (12, length 7). The
        // table ends in a line feed, so no tail is left over after the loop.
        for (size_t i = 0; i < world.table.size(); ++i)
            if (world.table[i] == ',' || world.table[i] == '\n')
            {
                cells.emplace_back(world.table, start, i - start);
                start = i + 1;
            }
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.table.size()));
}
BENCHMARK(BM_SplitTableBytes)->Unit(benchmark::kMillisecond);

void BM_SpringFactorSecond(benchmark::State& state)
{
    float strength = 8.0f;
    for (auto _ : state)
    {
        // Passing the variable itself makes the compiler treat it as possibly changed, so the call
        // cannot be folded into a constant or moved out of the loop.
        benchmark::DoNotOptimize(strength);
        benchmark::DoNotOptimize(XUI::UIMath::SpringFactor(strength, 1.0f));
    }
}
BENCHMARK(BM_SpringFactorSecond);

void BM_OnePowf(benchmark::State& state)
{
    // 0.992 is 1 - 8 * 0.001, the part left after one millisecond at strength 8. Raised to 1,000
    // steps and taken from 1 it gives about 0.9997.
    float base = 0.992f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(1.0f - std::pow(base, 1000.0f));
    }
}
BENCHMARK(BM_OnePowf);
} // namespace
