// The server list stage over a 200-entry list (parse, choose, read the entries, notice and
// section) against libxml2's xmlReadMemory of the same text.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <map>
#include <string>

#include "game/systems/boot/flow/BootFlow.h"

namespace
{
using namespace Game::Boot;

// Times one pass of the server list stage against a bare libxml2 parse of the same text. Files()
// holds the small XML files the stage may ask for, ReadFile serves them, and SetUp registers that
// reader together with a BenchHost before any stage is made. The host answers at once: the
// connection is up and the list text is ready, so nothing here waits on a network. ListText is
// built once and shared by both benchmarks.
std::map<std::string, std::string>& Files()
{
    static std::map<std::string, std::string> files;
    return files;
}

// A name that is not in the map gives nullopt, which differs from a file that exists but is empty.
// A hit returns a copy of the text.
std::optional<std::string> ReadFile(const std::string& name)
{
    auto it = Files().find(name);
    return it == Files().end() ? std::nullopt : std::optional<std::string>(it->second);
}

// The text starts inside an open tag: the caller writes "<g0 " or "<alternate " before it and the
// matching closing tag after it.
std::string EntryBody(int version)
{
    return "version=\"" + std::to_string(version) + "\" required=\"1\" app=\"1.0.1\"><build code=\"" +
           std::to_string(version) + ".0\" date=\"2026-12-28\"/><update kind=\"client\" url=\"http://x/c.bin\" "
           "md5=\"00\"/><notice shown=\"false\" text=\"\"/><servers patch_name=\"demo\"/>";
}

// 200 entries: the group chosen by the override, its alternate and 198 other groups.
const std::string& ListText()
{
    static const std::string text = [] {
        std::string t = "<list>";
        // Group i carries version i + 1, so g100 has version 101. The loop makes 199 groups, and
        // the alternate nested in g100 is the 200th entry body.
        for (int i = 0; i < 199; ++i)
            t += "<g" + std::to_string(i) + " " + EntryBody(i + 1) +
                 (i == 100 ? "<alternate " + EntryBody(900) + "</alternate>" : std::string()) + "</g" +
                 std::to_string(i) + ">";
        return t + "</list>";
    }();
    return text;
}

class BenchHost : public BootHost
{
public:
    // Time stands still, so a wait measured on this clock cannot run out.
    double Now() override { return 0.0; }
    void Log(const std::string&) override {}
    void LogWarning(const std::string&) override {}
    int32_t StartConnect(const std::string&, int32_t) override { return 1; }
    bool IsConnected() override { return true; }
    bool AbortConnect(int32_t) override { return true; }
    // Returning by value copies the whole list on each call, while the libxml2 benchmark reads the
    // text in place.
    std::optional<std::string> TakeServerListText() override { return ListText(); }
    // The download ends inside the call. Setting failed before done means that code waiting for
    // done finds the outcome already stored.
    void StartDownload(const std::string&, int32_t, std::shared_ptr<DownloadState> state) override
    {
        state->failed = true;
        state->done = true;
    }
    void OpenUrl(const std::string&) override {}
    std::unique_ptr<Game::Routine> MessageBox(const std::string&, int32_t,
                                              std::shared_ptr<GenericHolder<int32_t>>) override
    {
        return nullptr;
    }
    std::unique_ptr<Game::Routine> ConfirmDialog(const std::string&, const std::string&,
                                                 std::shared_ptr<GenericHolder<bool>>) override
    {
        return nullptr;
    }
    std::unique_ptr<Game::Routine> ChoiceDialog(std::shared_ptr<GenericHolder<int32_t>>) override { return nullptr; }
    ViewRef SpawnLoadingView() override { return std::make_shared<LoadingView>(); }
    void SpawnNotice(const std::string&) override {}
    void Despawn(LoadingView&) override {}
    void DespawnAll() override {}
    void UnloadUnusedAssets() override {}
    bool CheckOnly() override { return false; }
    std::string DataFolder() override { return "/nonexistent/boot-bench"; }
    std::string StreamingFolder() override { return "/nonexistent"; }
    // Reaching the patcher throws, so a run that strays into patching stops and is not timed as a
    // list check.
    PatcherPort& Patcher() override { throw std::logic_error("no patcher in the benchmark"); }
};

void SetUp()
{
    // SetHost receives a pointer, so the host is static and outlives this call.
    static BenchHost host;
    // The override names g100, the one group that holds an alternate.
    Files()["client.xml"] = "<client section=\"demo\" value=\"g100\"/>";
    Files()["client_sections.xml"] = "<sections><demo><login host=\"h\" port=\"1\"/><servers/></demo></sections>";
    Game::GameTextFiles::SetReader(&ReadFile);
    SetHost(&host);
}

void BM_CheckServerList200(benchmark::State& state)
{
    SetUp();
    const Game::BootFlow::LocalVersionInfo local{3, "3.0", "d"};
    for (auto _ : state)
    {
        // Fresh holders for each pass keep one iteration's results out of the next.
        auto stage = CheckServerList(local, std::make_shared<GenericHolder<NoticeInfo>>(),
                                     std::make_shared<GenericHolder<std::optional<Game::BootFlow::ServerEntry>>>());
        // The stage has to finish within a single MoveNext. A true return means it still has work
        // to wait for, which is reported as an error.
        if (stage->MoveNext())
            state.SkipWithError("the list did not parse");
        benchmark::DoNotOptimize(Statics().primaryEntry);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ListText().size()));
}
BENCHMARK(BM_CheckServerList200);

void BM_XmlReadMemoryOfTheList(benchmark::State& state)
{
    const std::string& text = ListText();
    for (auto _ : state)
    {
        // XML_PARSE_NONET keeps the parser off the network. The tree belongs to the caller, so
        // freeing it is part of each timed pass.
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "list.xml", nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlReadMemoryOfTheList);
} // namespace

BENCHMARK_MAIN();
