// The legacy network's hot paths against plain copies: one send round's state packing of 500
// transform views for 16 players (delta against each view's last state, the message copied
// into every player's outgoing buffer) against memcpy of the same floats into 16 buffers; and
// 10,000 small arena allocations against malloc and free.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Memory/BlockArena.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Network/StateDeltaPacker.h"

namespace
{
const int kViews = 500;
const int kPlayers = 16;
const int kFloatsPerView = 10; // position, rotation, scale

struct BenchView
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale{1, 1, 1};
    std::vector<uint8_t> lastSent;
    NetworkViewID id;
};

void BM_SendRoundPack(benchmark::State& state)
{
    std::vector<BenchView> views(kViews);
    for (int i = 0; i < kViews; ++i)
        views[static_cast<size_t>(i)].id = NetworkViewID::MakeAllocatedID(static_cast<uint32_t>(i + 1));
    std::vector<std::vector<uint8_t>> outgoing(kPlayers);
    float t = 0;
    for (auto _ : state)
    {
        t += 0.01f;
        for (auto& buffer : outgoing)
            buffer.clear();
        for (BenchView& view : views)
        {
            // Every view moves, so every one goes out.
            view.position.x = t;
            view.position.z = -t;
            netkit::BitStream stream;
            stream.WriteUInt8(27);
            stream.WriteUInt64(0);
            stream.WriteUInt8(0x7f);
            view.id.Write(stream);
            std::vector<uint8_t> next;
            next.reserve(view.lastSent.size());
            StateDeltaPacker packer(stream, view.lastSent.data(), static_cast<int32_t>(view.lastSent.size()), &next,
                                    false);
            packer.SerializeVector3(view.position, 1e-5f);
            packer.SerializeQuaternion(view.rotation, 1e-4f);
            packer.SerializeVector3(view.scale, 1e-5f);
            view.lastSent.swap(next);
            for (auto& buffer : outgoing)
                buffer.insert(buffer.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        }
        benchmark::DoNotOptimize(outgoing.data());
    }
    state.SetItemsProcessed(state.iterations() * kViews * kPlayers);
}

void BM_SendRoundMemcpy(benchmark::State& state)
{
    std::vector<float> floats(static_cast<size_t>(kViews * kFloatsPerView), 1.0f);
    std::vector<std::vector<uint8_t>> outgoing(kPlayers, std::vector<uint8_t>(floats.size() * sizeof(float)));
    float t = 0;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int v = 0; v < kViews; ++v)
            floats[static_cast<size_t>(v * kFloatsPerView)] = t;
        for (auto& buffer : outgoing)
            std::memcpy(buffer.data(), floats.data(), floats.size() * sizeof(float));
        benchmark::DoNotOptimize(outgoing.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kViews * kPlayers);
}

const int kAllocations = 10000;

void BM_BlockArenaAllocate(benchmark::State& state)
{
    InitializeThreadMemory();
    for (auto _ : state)
    {
        BlockArena arena(1024, 79);
        for (int i = 0; i < kAllocations; ++i)
            benchmark::DoNotOptimize(arena.Allocate(static_cast<size_t>(4 + (i & 15)), 4));
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}

void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> blocks(kAllocations);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocations; ++i)
        {
            blocks[static_cast<size_t>(i)] = std::malloc(static_cast<size_t>(4 + (i & 15)));
            benchmark::DoNotOptimize(blocks[static_cast<size_t>(i)]);
        }
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
}

BENCHMARK(BM_SendRoundPack);
BENCHMARK(BM_SendRoundMemcpy);
BENCHMARK(BM_BlockArenaAllocate);
BENCHMARK(BM_MallocFree);
BENCHMARK_MAIN();
