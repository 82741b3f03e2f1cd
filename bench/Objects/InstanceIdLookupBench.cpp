// Instance-identifier lookups at 100,000 live objects: the engine's map against
// std::unordered_map holding the same identifiers.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

namespace
{
// Creates 100,000 engine objects once, records their identifiers in a shuffled list and mirrors
// them in a standard hash map. The three benchmarks then walk that same list in the same order,
// differing in the lookup they call. Since the set-up is shared and built on first use, its cost
// stays out of the timed loops.
enum { kLiveObjects = 100000 };

struct LiveObjects
{
    std::vector<Object*> objects;
    // Shuffled after being filled, so ids[i] no longer belongs to objects[i]. The shuffle uses a
    // fixed formula and gives the same order for the same identifiers.
    std::vector<int32_t> ids;
    std::unordered_map<int32_t, Object*> reference;

    LiveObjects()
    {
        // The object system and its classes must be ready before the first object is produced.
        InitializeObjectSystem();
        RegisterAllClasses();
        InitializeClasses();
        for (int i = 0; i < kLiveObjects; ++i)
        {
            Object* object = ProduceObject(18, 0, 40, kCreateObjectDefault);
            objects.push_back(object);
            ids.push_back(object->GetInstanceID());
            reference[object->GetInstanceID()] = object;
        }
        // Look up in a scattered order, as references in a scene do.
        for (size_t i = ids.size() - 1; i > 0; --i)
            std::swap(ids[i], ids[(i * 2654435761u) % (i + 1)]);
    }
};

// The static runs the constructor once, so the objects and both lookup structures are common to
// all three benchmarks.
LiveObjects& Live()
{
    static LiveObjects live;
    return live;
}

void BM_InstanceIdToObject(benchmark::State& state)
{
    LiveObjects& live = Live();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIdToObject(live.ids[i]));
        // Wraps with a comparison instead of a modulo, which keeps a division out of the timed
        // loop.
        if (++i == live.ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceIdToObject);

// The map lookup alone, without the main-thread test and the load fallback.
void BM_FindObjectByInstanceId(benchmark::State& state)
{
    LiveObjects& live = Live();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindObjectByInstanceId(live.ids[i]));
        if (++i == live.ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindObjectByInstanceId);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    LiveObjects& live = Live();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = live.reference.find(live.ids[i]);
        // Turns the iterator into an object pointer, or null on a miss, so the result's check
        // against the end is part of the cost.
        benchmark::DoNotOptimize(it == live.reference.end() ? nullptr : it->second);
        if (++i == live.ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);
}
