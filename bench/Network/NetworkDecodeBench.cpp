// A remote procedure call of eight parameters decoded by the method's declared types and run on
// a script, against reading the same fields with the state packer alone.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "base/ThreadId.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Measures what it costs to turn a received call into a script method invocation, compared with
// merely reading its fields. The script class below is registered with the scripting layer and
// attached to a game object once per process. Both benchmarks then decode the same prepared bytes,
// one by looking at the method's declared parameter types and calling it, the other with a fixed
// series of packer calls. The parameter order in the method, the writer and the reader must stay
// the same.
struct EightParameters : MovraEngine::MovraBehaviour
{
    // Accumulates over all calls, which gives the invoked method a visible effect.
    static inline float s_Sum = 0.0f;
    // Uses something from all eight parameters. The prepared values add 7 - 3 + 1.5 + 0.25 + 1 + 1
    // + 1 = 8.75 plus the view's numeric id per call.
    void Take(int32_t a, float b, bool c, MovraEngine::Vector3 d, MovraEngine::Quaternion e, int32_t f, float g,
              MovraEngine::NetworkViewID h)
    {
        s_Sum += static_cast<float>(a + f) + b + g + (c ? 1.0f : 0.0f) + d.x + e.w + static_cast<float>(h.m_ID);
    }
};

// Describes the class to the scripting layer during static initialization, before main. The
// registered name "Take" must match the string the benchmark looks up.
tressel::ClassDef<EightParameters, MovraEngine::MovraBehaviour> s_EightParameters(
    "NetworkDecodeBench.dll", "Bench", "EightParameters", [](tressel::ClassBuilder<EightParameters>& c) {
        c.Method<&EightParameters::Take>("Take").Attribute<MovraEngine::RPC>();
    });

// The call's parameters as the sender's packer writes them.
netkit::BitStream EightParameterData()
{
    netkit::BitStream out;
    // Opened for writing. The values carry no type information here, so they have to follow Take's
    // parameter order exactly.
    StateDeltaPacker packer(out, false);
    int32_t a = 7, f = -3;
    float b = 1.5f, g = 0.25f;
    uint8_t c = 1;
    Vector3f d(1, 2, 3);
    Quaternionf e(0, 0, 0, 1);
    NetworkViewID h = NetworkViewID::MakeAllocatedID(42);
    packer.SerializeInt(a);
    packer.SerializeFloat(b, 0.0f);
    packer.SerializeBool(c);
    packer.SerializeVector3(d, 0.0f);
    packer.SerializeQuaternion(e, 0.0f);
    packer.SerializeInt(f);
    packer.SerializeFloat(g, 0.0f);
    packer.SerializeViewID(h);
    return out;
}

MovraBehaviour* StartScript()
{
    // The lambda runs on the first call alone. The benchmark library may enter a benchmark
    // function several times while settling its iteration count, and this start-up must not be
    // repeated.
    static MovraBehaviour* script = [] {
        // Identifies this thread as the main one before the engine's systems start.
        SetMainThreadId(CurrentThreadId());
        // The native classes are registered first, because the game object and its behaviour
        // component created below depend on them.
        StartClassSystem([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            NetworkModule::RegisterClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        StartEngineAssemblyForTests();
        GameObject* holder = CreateGameObject("Holder", "Transform", nullptr);
        auto* made =
            static_cast<MovraBehaviour*>(AddComponentToGameObject(*holder, MovraBehaviour::kClassId, nullptr, nullptr));
        // Binds the component to EightParameters; until then it has no script object on which Take
        // could run.
        made->CreateScriptInstance(tressel::ClassOf<EightParameters>(), nullptr);
        return made;
    }();
    return script;
}

void BM_DecodeEightParameterCall(benchmark::State& state)
{
    MovraBehaviour* script = StartScript();
    ScriptingMethodHandle method;
    // Exactly one match is required, so both a missing method and an ambiguous name skip the
    // benchmark.
    if (FindRPCMethod(*script, "Take", method) != 1)
    {
        state.SkipWithError("the script's RPC method was not found");
        return;
    }
    const netkit::BitStream data = EightParameterData();
    const netkit::SystemAddress sender = netkit::SystemAddress::Make("127.0.0.1", 1);
    for (auto _ : state)
    {
        // Reading moves the stream's position, so each iteration starts from a fresh stream over
        // the same bytes.
        netkit::BitStream in(data.GetData(), data.GetNumberOfBytesUsed());
        benchmark::DoNotOptimize(
            UnpackAndInvokeRPCMethod(*script, method, in, sender, NetworkViewID::MakeSceneID(1), 0.0, nullptr));
    }
    benchmark::DoNotOptimize(EightParameters::s_Sum);
}
BENCHMARK(BM_DecodeEightParameterCall);

void BM_ReadEightFieldsWithThePacker(benchmark::State& state)
{
    const netkit::BitStream data = EightParameterData();
    for (auto _ : state)
    {
        netkit::BitStream in(data.GetData(), data.GetNumberOfBytesUsed());
        // Opened for reading, so the Serialize calls below fill the variables instead of writing
        // them.
        StateDeltaPacker packer(in, true);
        int32_t a = 0, f = 0;
        float b = 0, g = 0;
        uint8_t c = 0;
        Vector3f d;
        Quaternionf e;
        NetworkViewID h;
        // Must mirror the order in EightParameterData: a swapped pair would misread the rest of
        // the stream.
        packer.SerializeInt(a);
        packer.SerializeFloat(b, 0.0f);
        packer.SerializeBool(c);
        packer.SerializeVector3(d, 0.0f);
        packer.SerializeQuaternion(e, 0.0f);
        packer.SerializeInt(f);
        packer.SerializeFloat(g, 0.0f);
        packer.SerializeViewID(h);
        // Combines a value from each field so that the compiler can't drop the reads.
        benchmark::DoNotOptimize(a + f + b + g + c + d.x + e.w + static_cast<float>(h.m_ID));
    }
}
BENCHMARK(BM_ReadEightFieldsWithThePacker);
} // namespace

BENCHMARK_MAIN();
