// Procedural materials: one 512 x 512 generation through the processing system (queue, worker
// thread, upload on Mesa) against the stand-in kit called directly on this thread, and a load
// served by the asset cache against a generation.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Player/Web/DiskCache.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "base/ThreadId.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// Times procedural texture generation through the full processing system, through the kit alone,
// and as material loads with and without the asset cache. Each benchmark first calls Start, which
// sets up the classes, device, cache folder and system once for the process. Materials are then
// built by hand around the package text below and queued, and the benchmark waits for them to
// finish. The kit benchmark borrows the system's own context and swaps its output callback for the
// duration. The ids, types and names in the package are repeated in MakeMaterial and have to stay
// in step with it.
const char kPackage[] = "proctex-package 1\n"
                        "graph Bricks\n"
                        "input 11 color 3 0.6 0.2 0.1 1\n"
                        "input 12 mortar 0 6 0 0 0\n"
                        "input 13 $outputsize 8 9 9 0 0\n"
                        "output 21 bricks color mortar\n"
                        "end\n";

// Start's outcome, shared by all benchmarks: an empty g_Error after the first call means success.
bool g_Started = false;
std::string g_Error;

bool Start()
{
    if (g_Started)
        return g_Error.empty();
    // Set before the work begins, so a failed start is remembered and its error returned, not
    // tried again by the next benchmark.
    g_Started = true;
    StartClassSystem([] {
        RegisterMaterialClass();
        RegisterTextureClasses();
        ProctexArchive::RegisterClass();
    });
    // The thread that runs the benchmarks is declared the main thread before the device and the
    // system start.
    SetMainThreadId(CurrentThreadId());
    if (!prismel_device::Start(3, g_Error))
        return false;
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/movra-proctex-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        g_Error = "no temporary folder";
        return false;
    }
    // The cache root is set before the system exists, so the system never runs without it.
    SetCachingRoot(folder);
    ProctexSystem::CreateGlobal();
    return true;
}

// The cast is unchecked and relies on the class id and the type both coming from T. The class must
// have been registered in Start.
template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
}

// Builds a package, one output and a material with three inputs, and returns the material, which
// DestroyMaterial later takes apart. hashSeed keeps the benchmarks' materials distinct: 1, 2 and 4
// are used by one benchmark each, while 3 is shared by the writer and the reloads of the cached
// case.
ProceduralMaterial* MakeMaterial(int behaviour, unsigned char hashSeed)
{
    ProctexArchive* archive = Make<ProctexArchive>();
    // The - 1 leaves out the literal's terminating zero, so the package data ends with its last
    // line.
    archive->GetPackageData().assign(kPackage, kPackage + sizeof(kPackage) - 1);
    ProceduralTexture* output = Make<ProceduralTexture>();
    // The ull suffix makes the shift 64 bits wide; a 32-bit int cannot be shifted by 32. Both
    // halves hold 21, the id on the package's output line, so the value is 90,194,313,237.
    output->m_ProctexTextureUID = (21ull << 32) | 21;
    output->m_Format = 1;
    output->UpdateTextureFormat();
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->m_ProctexPackage = PPtr<ProctexArchive>(archive);
    material->m_PrototypeName = "Bricks";
    material->m_LoadingBehavior = behaviour;
    material->m_Textures.push_back(PPtr<ProceduralTexture>(output));
    // These three arrays run in parallel, one entry per input line of the package: entry 1 is id
    // 12, type 0 and value 6, for mortar.
    const uint32_t uids[3] = {11, 12, 13};
    const int types[3] = {3, 0, 8};
    const float first[3] = {0.6f, 6, 9};
    for (int i = 0; i < 3; ++i)
    {
        ProctexInput input;
        input.name = i == 0 ? "color" : (i == 1 ? "mortar" : "$outputsize");
        input.internalType = types[i];
        input.internalIdentifier = uids[i];
        input.value.scalar[0] = first[i];
        input.value.scalar[1] = i == 2 ? 9 : 0.2f;
        // Ties each input to output 21, the only one in the package.
        input.alteredTexturesUID.uids = {21};
        input.flags = ProctexInput::kFlagDirty;
        material->m_Inputs.push_back(input);
    }
    material->m_Hash.bytes[0] = hashSeed;
    // Called last, once the package, textures and inputs are all in place.
    material->ResolveReferences(false);
    return material;
}

// The material with its package and output.
void DestroyMaterial(ProceduralMaterial* material)
{
    // The package and outputs are read from the material while it still exists, and the outputs
    // are kept in a vector of their own. The material goes first, then the objects it refers to.
    ProctexArchive* package = material->GetPackage();
    std::vector<ProceduralTexture*> outputs = material->GetOutputs();
    DestroyObjectNoChecks(material);
    for (ProceduralTexture* output : outputs)
        DestroyObjectNoChecks(output);
    DestroyObjectNoChecks(package);
}

void BM_ProctexSystemGeneration512(benchmark::State& state)
{
    if (!Start())
    {
        state.SkipWithError(g_Error.c_str());
        return;
    }
    ProctexSystem& system = *GetProctexSystem();
    ProceduralMaterial* material = MakeMaterial(1, 1);
    // The first generation runs before timing, so the loop measures regeneration of a material
    // that has already been processed.
    system.QueueProctex(material);
    system.WaitUntilProcessed(nullptr);
    float mortar = 6;
    for (auto _ : state)
    {
        ProctexValue value;
        // Switches between 7 and 6, starting with 7 because the material was generated with 6.
        // Each pass therefore queues a value that differs from the last one.
        value.scalar[0] = (mortar = mortar == 6 ? 7 : 6);
        system.QueueInput(material, "mortar", value);
        system.QueueProctex(material);
        // Queueing hands the work to another thread, so the wait is what makes an iteration cover
        // a whole generation.
        system.WaitUntilProcessed(nullptr);
    }
    DestroyMaterial(material);
}
// Real time is used because the generation runs on a worker thread, which this thread's CPU time
// would leave out.
BENCHMARK(BM_ProctexSystemGeneration512)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same link computed by the kit on this thread: push, compute, fetch, free.
void BM_ProctexKitDirect512(benchmark::State& state)
{
    if (!Start())
    {
        state.SkipWithError(g_Error.c_str());
        return;
    }
    ProceduralMaterial* material = MakeMaterial(1, 2);
    // Links the material without going through the queue; the handle used below is null if that
    // did not work.
    ProceduralMaterial::PackProctex({material});
    KitHandle* handle = material->GetKitHandle();
    if (handle == nullptr)
    {
        state.SkipWithError("the material did not link");
        return;
    }
    const uint32_t uid = material->GetOutputs()[0]->GetCurrentUID();
    // Static, so that the lambda below can reach it without a capture. A capturing lambda could
    // not be turned into the plain function pointer that the callback needs.
    static KitTexture s_Fetched;
    KitContext* context = GetProctexSystem()->GetKitContext();
    // The callback receives an output index while fetching needs a uid, so the output is described
    // first and fetched only if that returns 0.
    KitSetCallback(context, kKitCallbackOutputCompleted, ToKitCallback(+[](KitHandle* h, uint32_t index) {
                       KitOutputDescription description{};
                       if (KitDescribeOutput(h, index, &description) == 0)
                           KitFetchOutputs(h, 2, description.uid, 1, &s_Fetched);
                   }));
    for (auto _ : state)
    {
        KitPushOutputs(handle, 2, &uid, 1, nullptr);
        KitCompute(handle, 0);
        KitFlush(handle);
        benchmark::DoNotOptimize(s_Fetched.pixels);
        // s_Fetched has room for one result, so its pixels are freed before the next pass
        // overwrites the pointer.
        ProctexSystem::OnFree(s_Fetched.pixels);
        s_Fetched.pixels = nullptr;
    }
    // The context belongs to the system, so its own callback is put back. Otherwise outputs
    // generated by later benchmarks would land in s_Fetched.
    KitSetCallback(context, kKitCallbackOutputCompleted, ToKitCallback(&ProctexSystem::OnOutputCompleted));
    DestroyMaterial(material);
}
BENCHMARK(BM_ProctexKitDirect512)->UseRealTime()->Unit(benchmark::kMillisecond);

// A caching material loaded again: every output from its cache file, nothing computed.
void BM_ProctexCachedLoad512(benchmark::State& state)
{
    if (!Start())
    {
        state.SkipWithError(g_Error.c_str());
        return;
    }
    ProctexSystem& system = *GetProctexSystem();
    // Made with the same arguments as the materials in the loop, so its untimed generation
    // prepares what they load.
    ProceduralMaterial* writer = MakeMaterial(4, 3);
    system.QueueProctex(writer);
    system.WaitUntilProcessed(nullptr);
    for (auto _ : state)
    {
        // Building the objects counts as part of the load. Only their destruction is taken out of
        // the timing, here and in the uncached benchmark, so the two can be compared.
        ProceduralMaterial* material = MakeMaterial(4, 3);
        system.QueueProctex(material);
        system.WaitUntilProcessed(nullptr);
        state.PauseTiming();
        DestroyMaterial(material);
        state.ResumeTiming();
    }
    DestroyMaterial(writer);
}
BENCHMARK(BM_ProctexCachedLoad512)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same load without a cache: linked and generated.
void BM_ProctexGeneratedLoad512(benchmark::State& state)
{
    if (!Start())
    {
        state.SkipWithError(g_Error.c_str());
        return;
    }
    ProctexSystem& system = *GetProctexSystem();
    for (auto _ : state)
    {
        // A new material on every pass, so linking is paid for each time and not just once.
        ProceduralMaterial* material = MakeMaterial(1, 4);
        system.QueueProctex(material);
        system.WaitUntilProcessed(nullptr);
        state.PauseTiming();
        DestroyMaterial(material);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProctexGeneratedLoad512)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
