// The data layer's hot paths against plain counterparts: SequenceTables::LoadAll over files
// holding 5,000 entries in all against libxml2's xmlReadMemory of the same four files, and
// GameClock::TickCountdowns over 1,000 countdowns against a plain loop over 1,000 floats.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/systems/boot/GameSettings.h"
#include "game/systems/data/SequenceTables.h"
#include "game/systems/data/TimeUtil.h"
#include "platform/tressel/Runtime.h"

namespace
{
// Times the loading of the sequence tables from generated XML held in memory, with libxml2 parsing
// the same texts as the yardstick, and then a tick of 1,000 countdowns against a plain float loop.
// MakeFiles fills the shared map and registers a reader over it, so it has to run before LoadAll.
// The countdown pair uses neither the map nor the reader.
std::map<std::string, std::string>& BenchFiles()
{
    static std::map<std::string, std::string> files;
    return files;
}

// 2,000 sequences of three steps each over two files, 2,000 placements, 1,000 groups.
void MakeFiles()
{
    // Two benchmarks call this. A filled map means the texts and the reader are already in place,
    // so the second call changes nothing.
    if (!BenchFiles().empty())
        return;
    for (int file = 0; file < 2; ++file)
    {
        std::string text = "<sequences>";
        for (int i = 0; i < 1000; ++i)
        {
            // Ids run on across the files: file 0 holds 1 to 1000 and file 1 holds 1001 to 2000,
            // so no sequence id occurs twice.
            const int id = file * 1000 + i + 1;
            text += "<s id=\"" + std::to_string(id) + "\" kind=\"1\" name=\"seq" + std::to_string(id) +
                    "\" a=\"1\" b=\"2\" flag1=\"1\" pa=\"0.5\" pb=\"1.5\">";
            // Step ids are unique too: sequence 1 gets 3, 4 and 5, and sequence 2 gets 6, 7 and 8.
            for (int k = 0; k < 3; ++k)
                text += "<step id=\"" + std::to_string(id * 3 + k) +
                        "\" kind=\"1\" type=\"2\" time=\"0.5\" resource=\"fx/a\" a=\"1\" b=\"2\" la1=\"1\" la2=\"2\" "
                        "la3=\"3\" la4=\"4\" lb1=\"5\" e=\"5\" f=\"6\" param=\"1\" label=\"go\"/>";
            text += "<window kind=\"1\" extraKind=\"2\" start=\"0\" end=\"3\"/></s>";
        }
        BenchFiles()[file == 0 ? Game::SequenceTables::kSequenceFile1 : Game::SequenceTables::kSequenceFile2] =
            text + "</sequences>";
    }
    std::string placements = "<placements>";
    for (int i = 1; i <= 2000; ++i)
        placements += "<p id=\"" + std::to_string(i) +
                      "\" name=\"p\" time=\"1\" anchor=\"root\" ox=\"1\" oy=\"2\" oz=\"3\" rx=\"0\" ry=\"90\" rz=\"0\" "
                      "value=\"4\" flagA=\"True\" flagB=\"False\" flagC=\"False\" option=\"1\"/>";
    BenchFiles()[Game::SequenceTables::kPlacementFile] = placements + "</placements>";
    std::string groups = "<groups>";
    for (int i = 1; i <= 1000; ++i)
        groups += "<g id=\"" + std::to_string(i) + "\"><step id=\"" + std::to_string(i) +
                  "\" kind=\"1\" slot=\"2\" e=\"3\" f=\"4\"/></g>";
    BenchFiles()[Game::SequenceTables::kGroupFile] = groups + "</groups>";
    // The reader copies the text on each request, so that copy counts towards LoadAll's time. An
    // unknown name gives nullopt.
    Game::GameTextFiles::SetReader(
        [](const std::string& name) -> std::optional<std::string>
        {
            auto it = BenchFiles().find(name);
            return it == BenchFiles().end() ? std::nullopt : std::optional<std::string>(it->second);
        });
}

void BM_SequenceTablesLoadAll5000(benchmark::State& state)
{
    tressel::Initialize("Data Tables Bench");
    MakeFiles();
    Game::SequenceTables* tables = Game::SequenceTables::New();
    for (auto _ : state)
        benchmark::DoNotOptimize(tables->LoadAll());
    // The same object is loaded again in each iteration, so this also checks that a reload
    // replaces the entries: 2,000 + 2,000 + 1,000 is 5,000, while adding them up would give 10,000
    // after two passes.
    if (tables->SequenceCount() + tables->PlacementCount() + tables->GroupCount() != 5000)
        state.SkipWithError("the tables did not load 5,000 entries");
}
BENCHMARK(BM_SequenceTablesLoadAll5000)->Unit(benchmark::kMillisecond);

void BM_XmlReadMemoryOfTheFiles(benchmark::State& state)
{
    MakeFiles();
    // One iteration parses all the files in the map, to match one LoadAll.
    for (auto _ : state)
        for (const auto& [name, text] : BenchFiles())
        {
            xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), name.c_str(), nullptr,
                                          XML_PARSE_NONET);
            benchmark::DoNotOptimize(doc);
            xmlFreeDoc(doc);
        }
}
BENCHMARK(BM_XmlReadMemoryOfTheFiles)->Unit(benchmark::kMillisecond);

// Large remaining times keep every countdown running through all iterations.
void BM_TickThousandCountdowns(benchmark::State& state)
{
    Game::GameClock clock;
    for (int i = 0; i < 1000; ++i)
        clock.SetCountdown(i, 1.0e6f, 1.0e6f);
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.TickCountdowns(0.001f));
}
BENCHMARK(BM_TickThousandCountdowns);

void BM_PlainLoopOverThousandFloats(benchmark::State& state)
{
    std::vector<float> remaining(1000, 1.0e6f);
    for (auto _ : state)
    {
        // Near 1.0e6 neighbouring floats lie 0.0625 apart, so taking off 0.001 rounds back to the
        // same value and the branch is taken on each pass. The test for r above zero also keeps
        // the clamp's bounds in order, with 0 below r.
        for (float& r : remaining)
            if (r > 0.0f)
                r = std::clamp(r - 0.001f, 0.0f, r);
        benchmark::DoNotOptimize(remaining.data());
        // Together with DoNotOptimize this makes the compiler write the values to memory in each
        // pass, so the loop cannot be folded away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoopOverThousandFloats);
} // namespace

BENCHMARK_MAIN();
