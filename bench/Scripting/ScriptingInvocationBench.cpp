// Native-to-managed invocation by method handle, and an internal call through its
// resolved pointer, against a plain C++ virtual call doing the same work.
#include <benchmark/benchmark.h>

#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "platform/tressel/Registration.h"

namespace
{
// Adds 1 to a 64-bit total along three routes: a managed method invoked by handle, a native body
// called through a resolved internal-call pointer, and a C++ virtual call. The first two need
// StartRunTime, which starts the runtime and opens the bench's assembly once; the virtual call
// needs no runtime. Handles and pointers are obtained before the timed loops, so lookup is not
// counted, and each total is read afterwards to keep the additions from being optimised away.
struct Counter : tressel::Object
{
    int64_t total;
    __attribute__((noinline)) void Bump(int32_t amount) { total += amount; }
};

tressel::ClassDef<Counter> s_Counter("ScriptingBench.dll", "Bench", "Counter", [](tressel::ClassBuilder<Counter>& c) {
    c.Field("total", &Counter::total);
    c.Virtual<&Counter::Bump>("Bump");
});

int64_t g_InternalTotal = 0;
// Out of line, like both Bump methods, so that the three routes each end in a real call to an
// equally small body.
__attribute__((noinline)) void TimeBody(int32_t amount) { g_InternalTotal += amount; }
InternalCallBody s_TimeBody("MovraEngine.Time::get_time", tressel::InternalCallOf<&TimeBody>());

struct NativeBase
{
    virtual ~NativeBase() = default;
    virtual void Bump(int32_t amount) = 0;
};

struct NativeCounter : NativeBase
{
    int64_t total = 0;
    __attribute__((noinline)) void Bump(int32_t amount) override { total += amount; }
};

void StartRunTime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    tressel::OpenAssembly(ScriptApi::GetDomain(), "ScriptingBench.dll");
}

void BM_ScriptingInvocationByHandle(benchmark::State& state)
{
    StartRunTime();
    ScriptingClassPtr klass = ScriptApi::ClassFromName(tressel::ClassOf<Counter>()->image, "Bench", "Counter");
    ScriptingObjectPtr counter = ScriptApi::NewObject(klass);
    // The 1 is the parameter count, matching Bump's single int32_t; the AddInt below supplies that
    // argument.
    ScriptingMethodHandle bump = ScriptApi::FindMethod(klass, "Bump", 1);
    for (auto _ : state)
    {
        // A fresh invocation on each pass puts argument setup into the measured cost along with
        // the call.
        ScriptingInvocation invocation(bump);
        invocation.object = counter;
        invocation.AddInt(1);
        benchmark::DoNotOptimize(invocation.Invoke());
    }
    benchmark::DoNotOptimize(static_cast<Counter*>(counter)->total);
}
BENCHMARK(BM_ScriptingInvocationByHandle);

void BM_InternalCallThroughResolvedPointer(benchmark::State& state)
{
    StartRunTime();
    // Managed code resolves once by its full signature and calls through the kept pointer.
    const auto body = tressel::InternalCaller<void (*)(int32_t)>::Resolve("MovraEngine.Time::get_time()");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(body);
        body(1);
    }
    benchmark::DoNotOptimize(g_InternalTotal);
}
BENCHMARK(BM_InternalCallThroughResolvedPointer);

void BM_NativeVirtualCall(benchmark::State& state)
{
    NativeCounter counter;
    NativeBase* base = &counter;
    for (auto _ : state)
    {
        // The concrete type of counter is visible here, so the compiler could bind the call
        // directly. Passing the pointer through DoNotOptimize hides what it points to and keeps
        // the virtual dispatch.
        benchmark::DoNotOptimize(base);
        base->Bump(1);
    }
    benchmark::DoNotOptimize(counter.total);
}
BENCHMARK(BM_NativeVirtualCall);
} // namespace
