// Assets per second through the asset loader, cold from the packages and warm from its
// weak cache, against the engine's CreateFromMemoryImmediate plus Load of the same bundles.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "base/Logging.h"
#include "game/app/GameHost.h"
#include "game/app/assets/AssetLoader.h"
#include "game/app/assets/EngineAssets.h"
#include "game/app/services/ServiceFrame.h"
#include "game/lua/native/NativeFiles.h"
#include "game/ui-glue/BundleHeader.h"

namespace
{
// Also the number of items per iteration, so the three benchmarks report rates per bundle.
constexpr int kBundles = 16;

// Drops console output, so that logging neither mixes with the results nor adds the cost of
// printing to the timings.
int QuietBench(int, const char*, va_list) { return 0; }

// Keeps each bundle in two forms: on disk behind a Game::BundleHeader for the loader, and as bare
// bytes in memory for the engine. The loader's cold figure therefore includes finding and reading
// a file, which the engine's does not.
struct BenchData
{
    std::string dir;
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> engineBytes;

    // The hook is set first so that start-up is already quiet, and the bundle module is registered
    // before the engine is initialised.
    BenchData()
    {
        SetConsoleOutputHook(&QuietBench);
        RegisterAssetBundleModule();
        InitializeEngine();
        CreatePersistentManager();
        // The process id keeps two runs at the same time out of each other's files. The bench
        // subfolder is made as well, because names such as "bench/b3" include it and ofstream
        // creates no folders.
        dir = (std::filesystem::temp_directory_path() / ("asset_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir + "/bench");
        for (int i = 0; i < kBundles; ++i)
        {
            AssetBundleWriterOptions options;
            options.mainFileName = "CAB-bench-" + std::to_string(i);
            std::vector<uint8_t> bundle;
            std::string error;
            BuildAssetBundle(options, bundle, error);
            Game::BundleHeader header;
            header.version = 1;
            std::vector<uint8_t> bytes = header.Write();
            bytes.insert(bytes.end(), bundle.begin(), bundle.end());
            const std::string name = "bench/b" + std::to_string(i);
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before anything loads it.
            std::ofstream(dir + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            names.push_back(name);
            engineBytes.push_back(bundle);
        }
        // Loose files through a layer that searches the disk.
        Game::NativeFiles::SetPackageLayer(0, dir, true);
        Game::Assets::AssetEngine::Set(Game::Assets::MakeEngineAssets());
        Game::Assets::BundleSources::SetCacheRoot(dir + "/root");
        // Marks the calling thread. That is the one running the benchmarks, because Data() is
        // first called from inside one of them.
        Game::ServiceFrame::MarkMainThread();
    }
    ~BenchData() { std::filesystem::remove_all(dir); }
};

// The set-up runs at the first call and the files are removed at program exit. Each benchmark
// calls this before it touches a loader or a bundle, so the engine is up by then.
BenchData& Data()
{
    static BenchData data;
    return data;
}

void BM_AssetLoader_Cold(benchmark::State& state)
{
    BenchData& data = Data();
    auto& loader = Game::Assets::AssetLoader::get_Instance();
    for (auto _ : state)
    {
        for (const std::string& name : data.names)
            benchmark::DoNotOptimize(loader.LoadNowAndUnload(name));
        // Dropping the loaded bundles is kept off the clock. Without it, the next iteration could
        // be served from the cache and would no longer be cold.
        state.PauseTiming();
        loader.UnloadAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBundles);
}
BENCHMARK(BM_AssetLoader_Cold)->Unit(benchmark::kMicrosecond);

void BM_AssetLoader_Warm(benchmark::State& state)
{
    BenchData& data = Data();
    auto& loader = Game::Assets::AssetLoader::get_Instance();
    // Holds a reference to every asset for the whole run. The cache is weak, so without these its
    // entries could lapse and the loop would time loads from disk.
    std::vector<Game::Assets::ObjectRef> held;
    for (const std::string& name : data.names)
        held.push_back(loader.LoadNowAndUnload(name));
    int delivered = 0;
    for (auto _ : state)
        for (const std::string& name : data.names)
            loader.LoadAsync(name, false, false, 0, [&delivered](Game::Assets::ObjectRef) { ++delivered; });
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(state.iterations() * kBundles);
    // The loader is a single instance that outlives this function, so it is emptied for whichever
    // benchmark runs next.
    loader.UnloadAll();
}
BENCHMARK(BM_AssetLoader_Warm)->Unit(benchmark::kMicrosecond);

void BM_Engine_CreateAndLoad(benchmark::State& state)
{
    BenchData& data = Data();
    for (auto _ : state)
        for (const auto& bytes : data.engineBytes)
        {
            ::AssetBundle* bundle = AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true);
            if (bundle)
            {
                ::AssetBundle& b = *bundle;
                // The main asset is looked up by its instance id, so an iteration covers getting
                // the object as well as creating the bundle.
                Object* main = InstanceIdToObject(b.m_MainAsset.asset.GetInstanceID());
                benchmark::DoNotOptimize(main);
                // Timed along with the rest, and needed before the same bytes are made into a
                // bundle again in the next iteration.
                AssetBundleImpl::Unload(bundle, false);
            }
        }
    state.SetItemsProcessed(state.iterations() * kBundles);
}
BENCHMARK(BM_Engine_CreateAndLoad)->Unit(benchmark::kMicrosecond);
} // namespace
