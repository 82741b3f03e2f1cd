// Protocols per second through loopback TCP into a protocol session with MPPC and
// RC4 on (decrypt, decompress, cut into protocols, dispatch), against reading the same
// wire bytes from loopback TCP with no protocol work. The ratio of the two is the cost
// of the session layer.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/Codec/Mppc.h"
#include "QuarnEngine/Quarn/Codec/Rc4.h"
#include "game/net/Session.h"
#include "platform/tressel/Runtime.h"
#include "tools/testserver/TestServer.h"

namespace
{
using namespace Game::QNET;
using namespace ::QNET::Codec;
using Bytes = std::vector<uint8_t>;

// Sends one prebuilt run of wire bytes over a new loopback connection in each iteration, from a
// helper thread, while the benchmark thread consumes it. One benchmark feeds the bytes to a
// session that decrypts, decompresses and dispatches; the other only receives them. Wire() builds
// the bytes once, so both read the same stream. Connecting and closing happen with the timer
// paused, while starting and joining the sender are timed.
constexpr int kBatch = 2000;
constexpr size_t kPayload = 120;
// Used by MakeWire's cipher and by the session's input transform; the two must agree or the stream
// decrypts to noise.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The server's side of the stream: envelopes compressed block by block, then RC4.
Bytes MakeWire()
{
    // Both states live outside the loop, so compression history and key stream run on from
    // envelope to envelope. The wire can only be decoded from its start, in order, by a fresh
    // session.
    MppcCompressorState compressor;
    MppcCompressorInit(compressor);
    Rc4State rc4;
    Rc4SetKey(rc4, kKey, sizeof(kKey));
    Bytes wire;
    for (int k = 0; k < kBatch; ++k)
    {
        Bytes payload(kPayload);
        // Values stay in 0 to 63 and repeat every 64 bytes, since 64 * 13 is a multiple of 64. The
        // last 56 of the 120 bytes thus repeat the first 56, which gives the compressor matches.
        // For k = 1, b = 5 the byte is 72 & 63 = 8.
        for (size_t b = 0; b < kPayload; ++b)
            payload[b] = uint8_t((k * 7 + b * 13) & 0x3F);
        Bytes envelope = ::QNET::TestServer::Envelope(100 + (k % 50), payload);
        Bytes out(MppcCompressBound(compressor, envelope.size()));
        out.resize(MppcCompressFinal(compressor, envelope.data(), envelope.size(), out.data(), out.size()));
        // Encryption comes after compression, as encrypted bytes would hardly compress; the reader
        // undoes the two in reverse.
        Rc4Apply(rc4, out.data(), out.size());
        wire.insert(wire.end(), out.begin(), out.end());
    }
    return wire;
}

const Bytes& Wire()
{
    static Bytes wire = MakeWire();
    return wire;
}

// A connected loopback pair: (reader, writer).
std::pair<int, int> LoopbackPair()
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener, 1);
    socklen_t len = sizeof(a);
    // The port was left at zero, so the system chose a free one; it is read back here for connect
    // to use.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    int reader = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(reader, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // The connection already waits in the listen queue, so one thread can connect first and accept
    // afterwards.
    int writer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return {reader, writer};
}

void WriteAll(int socket, const Bytes& bytes)
{
    size_t sent = 0;
    // send may take only part of the data, so the loop resumes at the first unsent byte.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal that ends the
    // process.
    while (sent < bytes.size())
    {
        ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
}

// Counts dispatched protocols; the count is also what ends the polling loop.
class CountingManager : public SessionManager
{
public:
    void Dispatch(ProtocolSession*, Protocol*) override { ++count; }
    int count = 0;
};

void BM_SessionMppcRc4(benchmark::State& state)
{
    tressel::Initialize("QNet Bench");
    const Bytes& wire = Wire();
    int64_t protocols = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto [reader, writer] = LoopbackPair();
        CountingManager manager;
        auto prototype = MakeRooted<ProtocolSession>(&manager);
        prototype->Reset();
        auto session = prototype->Clone();
        auto io = StreamSocket::Create(reader, session);
        // Set before the sender starts, so the first byte already passes through the transform.
        manager.SetInputTransform(session.get(), kRc4DecompressTransformName, Octets::New(kKey, sizeof(kKey)));
        PolledSocket::Clear();
        PolledSocket::Register(io);
        state.ResumeTiming();
        // Writing needs its own thread: once the socket buffers fill, a blocking send would wait
        // for a reader that is the same thread.
        std::thread sender([&, w = writer] { WriteAll(w, wire); });
        // The cap on passes ends the loop if some protocols never arrive; the count check below
        // then reports it.
        for (int passes = 0; manager.count < kBatch && passes < 100000; ++passes)
            PolledSocket::Poll(20000);
        sender.join();
        state.PauseTiming();
        protocols += manager.count;
        if (manager.count != kBatch)
            state.SkipWithError("not every protocol arrived");
        PolledSocket::Clear();
        ::close(writer);
        state.ResumeTiming();
    }
    state.counters["protocols/s"] = benchmark::Counter(double(protocols), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wire.size()));
}
BENCHMARK(BM_SessionMppcRc4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLoopback(benchmark::State& state)
{
    const Bytes& wire = Wire();
    int64_t protocols = 0;
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto [reader, writer] = LoopbackPair();
        state.ResumeTiming();
        std::thread sender([&, w = writer] { WriteAll(w, wire); });
        size_t got = 0;
        // Stops by byte count, because the writer stays open until after the join and no end of
        // stream would come.
        while (got < wire.size())
        {
            ssize_t n = ::recv(reader, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        sender.join();
        state.PauseTiming();
        // The bytes hold kBatch protocols, so the rate is in the same unit as the session's.
        protocols += kBatch;
        ::close(reader);
        ::close(writer);
        state.ResumeTiming();
    }
    state.counters["protocols/s"] = benchmark::Counter(double(protocols), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wire.size()));
}
BENCHMARK(BM_RawLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
