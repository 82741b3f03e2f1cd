// Per-job cost of the job scheduler against a direct call, and how a fixed
// amount of work scales with the processor count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"

namespace
{
const int kBatch = 1024;

__attribute__((noinline)) void* Trivial(void* data)
{
    benchmark::DoNotOptimize(data);
    return data;
}

void* Work(void* data)
{
    // Roughly ten microseconds of arithmetic.
    double value = static_cast<double>(reinterpret_cast<intptr_t>(data));
    for (int i = 0; i < 1000; ++i)
        value = std::sqrt(value + i);
    benchmark::DoNotOptimize(value);
    return nullptr;
}

void BM_DirectCall(benchmark::State& state)
{
    std::vector<void*> results(kBatch);
    for (auto _ : state)
    {
        for (intptr_t i = 0; i < kBatch; ++i)
            results[i] = Trivial(reinterpret_cast<void*>(i));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DirectCall);

// Arg: processors (1 = no workers, the jobs run inside SubmitJob).
void BM_JobOverhead(benchmark::State& state)
{
    JobScheduler scheduler(JobScheduler::WorkerCountForProcessors(static_cast<int>(state.range(0))), 16, -1);
    std::vector<void*> results(kBatch);
    for (auto _ : state)
    {
        JobGroupID group = scheduler.BeginGroup(kBatch);
        for (intptr_t i = 0; i < kBatch; ++i)
            scheduler.SubmitJob(group, Trivial, reinterpret_cast<void*>(i), &results[i]);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_JobOverhead)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

void BM_WorkDirect(benchmark::State& state)
{
    for (auto _ : state)
        for (intptr_t i = 0; i < 256; ++i)
            Work(reinterpret_cast<void*>(i));
    state.SetItemsProcessed(state.iterations() * 256);
}
// With threads:N, N copies at once with nothing shared: how much parallel speed the
// machine offers right now (items per second against the one-thread run). On a
// loaded machine this, not the scheduler, bounds BM_WorkScaling.
BENCHMARK(BM_WorkDirect)->UseRealTime();
BENCHMARK(BM_WorkDirect)->DenseThreadRange(2, GetProcessorCount(), 2)->UseRealTime();

// Arg: processors. 256 jobs of about ten microseconds each.
void BM_WorkScaling(benchmark::State& state)
{
    JobScheduler scheduler(JobScheduler::WorkerCountForProcessors(static_cast<int>(state.range(0))), 16, -1);
    for (auto _ : state)
    {
        JobGroupID group = scheduler.BeginGroup(256);
        for (intptr_t i = 0; i < 256; ++i)
            scheduler.SubmitJob(group, Work, reinterpret_cast<void*>(i), nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_WorkScaling)->DenseRange(1, GetProcessorCount())->UseRealTime();
}
