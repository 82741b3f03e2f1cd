// Writing and reading the fields of a script class with 20 mixed fields through the
// cached command lists, against a memcpy of the same payload.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"

namespace
{
using namespace tressel;

// This struct and the three after it add no fields; they only give Mixed20 the chain of base
// classes that RegisterBenchClasses declares to the runtime. The C++ bases and the ClassDef
// parents have to agree.
struct EngineObject : ScriptingObjectWrapper
{
};
struct EngineComponent : EngineObject
{
};
struct EngineBehaviour : EngineComponent
{
};
struct EngineMovraBehaviour : EngineBehaviour
{
};
// The value structs are plain floats, held inside Mixed20 itself and not through a pointer. They
// have no base, hence the void parent in their ClassDef.
struct MVector3
{
    float x, y, z;
};
struct MQuaternion
{
    float x, y, z, w;
};
struct MColor
{
    float r, g, b, a;
};
struct MRect
{
    float x, y, width, height;
};

// Twenty fields of mixed size. The three single bytes b0, b1 and u0 are followed by a double, so
// the struct has padding there, while the string and array are pointers to separate objects.
// sizeof is therefore no measure of the bytes written, and BenchWorld takes the payload from a
// real write.
struct Mixed20 : EngineMovraBehaviour
{
    int32_t i0, i1, i2, i3;
    float f0, f1, f2, f3;
    bool b0, b1;
    uint8_t u0;
    double d0, d1;
    MVector3 p0, p1;
    MQuaternion q0;
    MColor c0;
    MRect r0;
    String* s0;
    ArrayOf<int32_t>* a0;
};

int Quiet(int, const char*, va_list) { return 0; }

// The definitions are function statics, so they are made on the first call and last until the
// program ends. Bases come before the classes derived from them. A field added to Mixed20 also
// needs a line here, or the runtime is never told of it.
void RegisterBenchClasses()
{
    const char* engine = "MovraEngine.dll";
    static ClassDef<EngineObject> s_Object(engine, "MovraEngine", "Object", [](ClassBuilder<EngineObject>& c) {
        c.Field("m_InstanceID", &EngineObject::m_InstanceID, kFieldPrivate);
        c.Field("m_CachedPtr", &EngineObject::m_CachedPtr, kFieldPrivate);
    });
    static ClassDef<EngineComponent, EngineObject> s_Component(engine, "MovraEngine", "Component");
    static ClassDef<EngineBehaviour, EngineComponent> s_Behaviour(engine, "MovraEngine", "Behaviour");
    static ClassDef<EngineMovraBehaviour, EngineBehaviour> s_MovraBehaviour(engine, "MovraEngine", "MovraBehaviour");
    static ClassDef<MVector3, void> s_Vector3(engine, "MovraEngine", "Vector3");
    static ClassDef<MQuaternion, void> s_Quaternion(engine, "MovraEngine", "Quaternion");
    static ClassDef<MColor, void> s_Color(engine, "MovraEngine", "Color");
    static ClassDef<MRect, void> s_Rect(engine, "MovraEngine", "Rect");
    // Registered in a second assembly, as a game's own script would be; both assembly names are
    // handed to the manager in BenchWorld.
    static ClassDef<Mixed20, EngineMovraBehaviour> s_Mixed20("Bench.dll", "Bench", "Mixed20",
                                                             [](ClassBuilder<Mixed20>& c) {
        c.Field("i0", &Mixed20::i0);
        c.Field("i1", &Mixed20::i1);
        c.Field("i2", &Mixed20::i2);
        c.Field("i3", &Mixed20::i3);
        c.Field("f0", &Mixed20::f0);
        c.Field("f1", &Mixed20::f1);
        c.Field("f2", &Mixed20::f2);
        c.Field("f3", &Mixed20::f3);
        c.Field("b0", &Mixed20::b0);
        c.Field("b1", &Mixed20::b1);
        c.Field("u0", &Mixed20::u0);
        c.Field("d0", &Mixed20::d0);
        c.Field("d1", &Mixed20::d1);
        c.Field("p0", &Mixed20::p0);
        c.Field("p1", &Mixed20::p1);
        c.Field("q0", &Mixed20::q0);
        c.Field("c0", &Mixed20::c0);
        c.Field("r0", &Mixed20::r0);
        c.Field("s0", &Mixed20::s0);
        c.Field("a0", &Mixed20::a0);
    });
}

// Starts the object system and the scripting runtime, then holds the one filled script that the
// benchmarks share, its serialised bytes and the transfer cache.
struct BenchWorld
{
    // Starts empty and is passed to every read and write of Mixed20, so that work kept in it is
    // not repeated per instance.
    ScriptTransferCacheSlot cache{nullptr};
    Mixed20* script = nullptr;
    std::vector<uint8_t> payload;

    BenchWorld()
    {
        // The order of these calls matters: the object system and its classes come first, then the
        // script classes, then the runtime that uses them, and the manager last.
        SetMainThreadId(CurrentThreadId());
        SetConsoleOutputHook(&Quiet); // the small engine image lacks most common classes
        InitializeObjectSystem();
        RegisterMovraManagerClass();
        RegisterAllClasses();
        InitializeClasses();
        CreateMessageRegistry();
        InitializeManagerClassIds();
        CallClassInitCallbacks();
        CallClassPostInitCallbacks();
        RegisterBenchClasses();
        const char* argv[] = {""};
        InitScriptingRuntime("Managed", "Managed", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The names must be set before OnAfterLoad, which is the step that acts on the manager's
        // loaded data.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Bench.dll"};
        manager->OnAfterLoad(0);
        // Only start-up is silenced; messages logged during the benchmarks go out as usual.
        SetConsoleOutputHook(nullptr);

        // Script objects can be made only now that the runtime is running and Mixed20 is
        // registered.
        script = static_cast<Mixed20*>(NewObject(ClassOf<Mixed20>()));
        script->i0 = 1;
        script->f3 = 2.5f;
        script->b0 = true;
        script->d1 = 3.25;
        script->p1 = {1, 2, 3};
        script->q0 = {0, 0, 0, 1};
        // 16 characters, and below it 8 integers of 4 bytes, 32 bytes in all: changing either
        // changes the payload size and with it the byte rates.
        script->s0 = NewString("sixteen letters!");
        script->a0 = NewArrayOf<int32_t>(ClassOf<int32_t>(), 8);
        // Needs script filled in. This first write also meets the empty cache, so its set-up cost
        // falls outside the timed writes.
        payload = Write();
    }

    std::vector<uint8_t> Write()
    {
        MemoryStreamBytes bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        WriteScriptFields(transfer, script, ClassOf<Mixed20>(), &cache);
        // The writer has to finish before bytes is copied, or the end of the data could be
        // missing.
        transfer.GetWriter().Finish();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// Built on first use. Each benchmark calls it ahead of its timed loop, so start-up is never
// measured.
BenchWorld& World()
{
    static BenchWorld world;
    return world;
}

// Instances per stream: one stream set-up is shared by many instances, as when a scene is saved.
constexpr int kInstancesPerStream = 100;

void BM_WriteMixed20(benchmark::State& state)
{
    BenchWorld& world = World();
    MemoryStreamBytes bytes;
    // Room for a full stream and 256 bytes more, so that the buffer need not grow while being
    // timed. A payload of 200 bytes would reserve 20,256.
    bytes.reserve(world.payload.size() * kInstancesPerStream + 256);
    for (auto _ : state)
    {
        bytes.clear();
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        for (int i = 0; i < kInstancesPerStream; ++i)
            WriteScriptFields(transfer, world.script, ClassOf<Mixed20>(), &world.cache);
        transfer.GetWriter().Finish();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstancesPerStream);
    state.SetBytesProcessed(state.iterations() * kInstancesPerStream * static_cast<int64_t>(world.payload.size()));
}
BENCHMARK(BM_WriteMixed20);

void BM_ReadMixed20(benchmark::State& state)
{
    BenchWorld& world = World();
    std::vector<uint8_t> stream;
    // Copies of one payload laid end to end stand in for a stream of 100 written instances. This
    // relies on each read stopping exactly where the next copy begins.
    for (int i = 0; i < kInstancesPerStream; ++i)
        stream.insert(stream.end(), world.payload.begin(), world.payload.end());
    // One target is overwritten by every read, which keeps the making of script objects out of the
    // timing.
    Mixed20* target = static_cast<Mixed20*>(NewObject(ClassOf<Mixed20>()));
    for (auto _ : state)
    {
        MemoryCacheReader source(stream.data(), stream.size());
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, stream.size());
        for (int i = 0; i < kInstancesPerStream; ++i)
            ReadScriptFields(transfer, target, ClassOf<Mixed20>(), &world.cache);
        transfer.GetReader().End();
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations() * kInstancesPerStream);
    state.SetBytesProcessed(state.iterations() * kInstancesPerStream * static_cast<int64_t>(world.payload.size()));
}
BENCHMARK(BM_ReadMixed20);

// The same bytes copied as one block per instance.
void BM_MemcpyPayload(benchmark::State& state)
{
    BenchWorld& world = World();
    std::vector<uint8_t> destination(world.payload.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), world.payload.data(), world.payload.size());
        benchmark::DoNotOptimize(destination.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as used, so
        // it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    // An iteration here is one instance, against 100 in the other two benchmarks, so compare items
    // or bytes per second and not time per iteration.
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(world.payload.size()));
}
BENCHMARK(BM_MemcpyPayload);
} // namespace
