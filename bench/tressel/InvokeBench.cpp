// Invocation of a managed method by handle against a plain C++ virtual call.
#include <benchmark/benchmark.h>

#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace
{
// Adds to a 64-bit total in three ways: invoking the managed method through a handle found
// beforehand, resolving the handle for the object's class before each invocation, and making a C++
// virtual call on a matching native type. NewCounter starts the runtime, creates the object and
// finds the method by name, all before the timed loop. The totals are handed to DoNotOptimize at
// the end so that the additions count as used.
struct Counter : tressel::Object
{
    int64_t total;

    __attribute__((noinline)) void Bump(int32_t amount) { total += amount; }
    tressel::Object* Self(int32_t amount)
    {
        total += amount;
        return this;
    }
};

tressel::ClassDef<Counter> s_Counter("TresselBench.dll", "Bench", "Counter", [](tressel::ClassBuilder<Counter>& c) {
    c.Field("total", &Counter::total);
    // Registered as virtual so that VirtualMethodFor has something to resolve. The name has to
    // match the one NewCounter looks up.
    c.Virtual<&Counter::Bump>("Bump");
    c.Method<&Counter::Self>("Self");
});

struct NativeBase
{
    virtual ~NativeBase() = default;
    virtual void Bump(int32_t amount) = 0;
};

struct NativeCounter : NativeBase
{
    int64_t total = 0;
    // Out of line, like the managed method: both sides pay for one real call.
    __attribute__((noinline)) void Bump(int32_t amount) override { total += amount; }
};

// A managed counter, with the handle of its Bump method.
Counter* NewCounter(tressel::MethodHandle& bump)
{
    tressel::Initialize("Tressel Root Domain");
    tressel::OpenAssembly(tressel::GetDomain(), "TresselBench.dll");
    Counter* counter = static_cast<Counter*>(tressel::NewObject(tressel::ClassOf<Counter>()));
    // The 1 is the number of parameters, which together with the name selects Bump(int32_t).
    bump = tressel::FindMethod(tressel::ClassOf<Counter>(), "Bump", 1);
    return counter;
}

void BM_InvokeByHandle(benchmark::State& state)
{
    tressel::MethodHandle bump;
    Counter* counter = NewCounter(bump);
    int32_t amount = 1;
    // Arguments are passed as pointers to their values, so amount has to stay alive for the whole
    // loop.
    void* args[] = {&amount};
    tressel::Object* exception = nullptr;
    for (auto _ : state)
    {
        tressel::InvokeMethod(bump.method, counter, args, &exception);
        benchmark::DoNotOptimize(exception);
    }
    benchmark::DoNotOptimize(counter->total);
}
BENCHMARK(BM_InvokeByHandle);

void BM_InvokeVirtualByHandle(benchmark::State& state)
{
    tressel::MethodHandle bump;
    Counter* counter = NewCounter(bump);
    int32_t amount = 1;
    void* args[] = {&amount};
    tressel::Object* exception = nullptr;
    for (auto _ : state)
    {
        // Resolved inside the loop on purpose: the difference from BM_InvokeByHandle is the cost
        // of this lookup.
        tressel::MethodHandle target = tressel::VirtualMethodFor(counter, bump);
        tressel::InvokeMethod(target.method, counter, args, &exception);
        benchmark::DoNotOptimize(exception);
    }
    benchmark::DoNotOptimize(counter->total);
}
BENCHMARK(BM_InvokeVirtualByHandle);

void BM_CppVirtualCall(benchmark::State& state)
{
    NativeCounter concrete;
    NativeBase* base = &concrete;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(base); // the dynamic type stays unknown to the compiler
        base->Bump(1);
        // Makes the compiler assume memory is read here, so each addition has to be stored and
        // cannot be merged with the next.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(concrete.total);
}
BENCHMARK(BM_CppVirtualCall);
} // namespace
