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
#include "bench/Support/Deadline.h"
#include "platform/netkit/NetKitPeer.h"
#include "platform/netkit/NetKitRPC.h"

#include <chrono>
#include <memory>
#include <thread>

namespace
{
// Times the stages of sending state and calls between peers, pairing each with a plainer
// equivalent. The packing benchmark delta-encodes views against their previous state and appends
// the message to the players' buffers, while its counterpart copies raw floats. Two more compare
// arena allocation with malloc and free. The round trips connect a client and a server in one
// process and pump both receive queues on the calling thread, so a reply arrives only while that
// pumping goes on.
const int kViews = 500;
const int kPlayers = 16;
const int kFloatsPerView = 10; // position, rotation, scale

struct BenchView
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale{1, 1, 1};
    // The state written in the previous round, against which the next is compared. It is empty
    // before the first round, so that round has nothing to compare with.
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
        // Clearing keeps the capacity, so after the first rounds the appends below rarely need to
        // allocate.
        for (auto& buffer : outgoing)
            buffer.clear();
        for (BenchView& view : views)
        {
            // Every view moves, so every one goes out.
            view.position.x = t;
            // x and z change by 0.01 a round, far more than the 1e-5 passed for the position.
            // Rotation and scale stay constant, so the position is the one part that differs from
            // the last state.
            view.position.z = -t;
            netkit::BitStream stream;
            stream.WriteUInt8(27);
            stream.WriteUInt64(0);
            stream.WriteUInt8(0x7f);
            view.id.Write(stream);
            // The new state needs its own buffer because the packer still reads the old one while
            // writing. The reserve avoids regrowth once a first state exists.
            std::vector<uint8_t> next;
            next.reserve(view.lastSent.size());
            StateDeltaPacker packer(stream, view.lastSent.data(), static_cast<int32_t>(view.lastSent.size()), &next,
                                    false);
            packer.SerializeVector3(view.position, 1e-5f);
            packer.SerializeQuaternion(view.rotation, 1e-4f);
            packer.SerializeVector3(view.scale, 1e-5f);
            // Makes the state just packed the base for the next round. This has to follow the
            // serialize calls, which compare against the old contents.
            view.lastSent.swap(next);
            // The message is packed once per view and its bytes are then copied 16 times, so the
            // cost of packing doesn't grow with the number of players.
            for (auto& buffer : outgoing)
                buffer.insert(buffer.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        }
        benchmark::DoNotOptimize(outgoing.data());
    }
    // An item is one view delivered to one player: 500 * 16 = 8,000 per round.
    state.SetItemsProcessed(state.iterations() * kViews * kPlayers);
}

void BM_SendRoundMemcpy(benchmark::State& state)
{
    std::vector<float> floats(static_cast<size_t>(kViews * kFloatsPerView), 1.0f);
    // Sized up front to 500 * 10 * 4 = 20,000 bytes per player, so the loop measures copying
    // without any allocation.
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
        // Makes the compiler treat the copied bytes as observed; otherwise it could discard the
        // writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kViews * kPlayers);
}

const int kAllocations = 10000;

void BM_BlockArenaAllocate(benchmark::State& state)
{
    // Comes before the first arena is built on this thread.
    InitializeThreadMemory();
    for (auto _ : state)
    {
        // The arena lives for one iteration, so its construction and destruction are part of the
        // measured time, as free is in the malloc benchmark.
        BlockArena arena(1024, 79);
        // Sizes cycle from 4 to 19 bytes: i = 15 asks for 19 and i = 16 for 4 again. The malloc
        // benchmark uses the same sequence, 115,000 bytes in all.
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
        // Freed after the whole batch is allocated, so all 10,000 blocks are live at once, as they
        // are in the arena.
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
}

// Two kit peers connected on 127.0.0.1, for the round trips below.
struct LoopbackPair
{
    netkit::Peer server, client;
    netkit::SystemAddress serverAddress, clientAddress;
    // Set once the client sees its connection accepted. It stays false if either peer fails to
    // start or the wait runs out, and callers must check it before using the pair.
    bool ok = false;
    LoopbackPair()
    {
        // Port 0 lets the system choose a free port, which is why the real one is read back
        // through GetListenPort below.
        if (server.Startup(2, 0, "127.0.0.1") != netkit::STARTUP_OK || client.Startup(1, 0, "127.0.0.1") != netkit::STARTUP_OK)
            return;
        serverAddress = netkit::SystemAddress::Make("127.0.0.1", server.GetListenPort());
        client.Connect("127.0.0.1", server.GetListenPort(), "");
        // One limit of 3 seconds covers both waiting loops together.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!ok && std::chrono::steady_clock::now() < deadline)
        {
            while (auto packet = client.Receive())
                ok = ok || packet->data[0] == netkit::ID_CONNECTION_REQUEST_ACCEPTED;
            // The server's notice can arrive before the client's, so its queue is drained here as
            // well and the client's address kept.
            while (auto packet = server.Receive())
                if (packet->data[0] == netkit::ID_NEW_INCOMING_CONNECTION)
                    clientAddress = packet->systemAddress;
        }
        // The client may learn of the connection first. The server's calls need the client's
        // address, so this loop uses the remaining time to wait for it.
        while (!clientAddress.IsAssigned() && std::chrono::steady_clock::now() < deadline)
            while (auto packet = server.Receive())
                if (packet->data[0] == netkit::ID_NEW_INCOMING_CONNECTION)
                    clientAddress = packet->systemAddress;
    }
};

// The data of an 8-parameter call: view id, mode bits and 40 bytes of values.
std::vector<uint8_t> CallBytes()
{
    netkit::BitStream out;
    NetworkViewID::MakeSceneID(1).Write(out);
    // The false flag selects writing; the same calls with true would read.
    StateDeltaPacker packer(out, false);
    for (int32_t n = 0; n < 8; ++n)
        packer.SerializeInt(n);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// What an endpoint's registry hands to EchoCall. A null peer marks the side where the call ends:
// it sets answered instead of relaying.
struct EchoState
{
    netkit::Peer* peer;
    netkit::SystemAddress back;
    bool answered;
};

// Serves both sides through userData. The server's state has a peer, so the call goes back with
// the same name, bits and timestamp; the client's has none, so it records the arrival that the
// benchmark waits for.
void EchoCall(netkit::RPCParameters* parameters)
{
    auto* echo = static_cast<EchoState*>(parameters->userData);
    if (echo->peer)
        netkit::RPCRegistry::Call(*echo->peer, parameters->functionName, parameters->input,
                                  parameters->numberOfBitsOfData, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                                  echo->back, false, &parameters->remoteTimestamp);
    else
        echo->answered = true;
}

// A call to the server, relayed back as a call, each side decoding it through its registry.
void BM_RPCRoundTrip(benchmark::State& state)
{
    LoopbackPair pair;
    if (!pair.ok)
    {
        state.SkipWithError("no kit peers on 127.0.0.1");
        return;
    }
    // The registries keep pointers to these two states, so they must remain in place while calls
    // are handled.
    EchoState serverSide{&pair.server, pair.clientAddress, false};
    EchoState clientSide{nullptr, netkit::SystemAddress(), false};
    netkit::RPCRegistry serverCalls, clientCalls;
    serverCalls.Register("Echo", &EchoCall, &serverSide);
    clientCalls.Register("Echo", &EchoCall, &clientSide);
    const std::vector<uint8_t> data = CallBytes();
    for (auto _ : state)
    {
        // Cleared before sending; a flag left from the previous trip would end the wait at once.
        clientSide.answered = false;
        const uint64_t now = netkit::GetTimeMS();
        // The length is given in bits, hence the factor of 8.
        netkit::RPCRegistry::Call(pair.client, "Echo", data.data(), data.size() * 8, netkit::HIGH_PRIORITY,
                                  netkit::RELIABLE_ORDERED, 0, pair.serverAddress, false, &now);
        const bool relayed = benchwait::Until([&] { return clientSide.answered; }, [&] {
            // Handling a packet here runs EchoCall, which sends the reply that the client's loop
            // then picks up, in this pass or a later one.
            while (auto packet = pair.server.Receive())
                serverCalls.Handle(packet->data.data(), packet->data.size(), packet->systemAddress);
            while (auto packet = pair.client.Receive())
                clientCalls.Handle(packet->data.data(), packet->data.size(), packet->systemAddress);
        });
        if (!relayed)
        {
            benchwait::Fail(state, "relayed Echo call back on 127.0.0.1");
            break;
        }
    }
}

// The same bytes as a plain packet there and back.
void BM_RawPacketRoundTrip(benchmark::State& state)
{
    LoopbackPair pair;
    if (!pair.ok)
    {
        state.SkipWithError("no kit peers on 127.0.0.1");
        return;
    }
    netkit::BitStream wrapped;
    const std::vector<uint8_t> data = CallBytes();
    const uint64_t stamp = 0;
    // Wraps the data just as a real call would be, so both round trips carry the same number of
    // bytes and differ in the decoding.
    netkit::RPCRegistry::WriteCall(wrapped, "Echo", data.data(), data.size() * 8, &stamp);
    std::vector<uint8_t> bytes(wrapped.GetData(), wrapped.GetData() + wrapped.GetNumberOfBytesUsed());
    bytes[0] = 0x90; // an identifier neither side reads as a call
    for (auto _ : state)
    {
        pair.client.Send(bytes.data(), bytes.size(), netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0,
                         pair.serverAddress, false);
        bool answered = false;
        const bool echoed = benchwait::Until([&] { return answered; }, [&] {
            // Returns the bytes untouched, without going through a registry.
            while (auto packet = pair.server.Receive())
                pair.server.Send(packet->data.data(), packet->data.size(), netkit::HIGH_PRIORITY,
                                 netkit::RELIABLE_ORDERED, 0, pair.clientAddress, false);
            while (auto packet = pair.client.Receive())
                answered = true;
        });
        if (!echoed)
        {
            benchwait::Fail(state, "packet echoed back on 127.0.0.1");
            break;
        }
    }
}

BENCHMARK(BM_SendRoundPack);
BENCHMARK(BM_SendRoundMemcpy);
BENCHMARK(BM_BlockArenaAllocate);
BENCHMARK(BM_MallocFree);
// Elapsed time is what counts for a round trip, since time spent waiting for packets may use no
// CPU.
BENCHMARK(BM_RPCRoundTrip)->UseRealTime();
BENCHMARK(BM_RawPacketRoundTrip)->UseRealTime();
BENCHMARK_MAIN();
