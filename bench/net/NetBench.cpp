// Throughput of the protocol client's hot paths: MPPC decompression against zlib
// inflate on the same text, and marshalling of many small protocols.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Codec/Mppc.h"
#include "game/net/Protocol.h"
#include "game/net/Security.h"
#include "platform/tressel/Runtime.h"

using namespace QNET::Codec;

namespace
{
// About 1 MiB of chat-like text: words with some repeats at many distances.
const std::vector<uint8_t>& SampleText()
{
    static std::vector<uint8_t> text = []
    {
        static const char* kWords[] = {"the ",      "guild ",  "gate ",   "opens ",  "at ",     "noon ",
                                       "merchant ", "sells ",  "iron ",   "swords ", "and ",    "dragon ",
                                       "scales ",   "north ",  "of ",     "river ",  "quest ",  "reward ",
                                       "12 ",       "gold ",   "party ",  "invite ", "healer ", "needed\n"};
        std::vector<uint8_t> out;
        // A fixed seed and unsigned arithmetic that wraps modulo 2^32 give the same text on every
        // run, so compression ratios can be compared between runs.
        uint32_t x = 12345;
        while (out.size() < (1u << 20))
        {
            x = x * 1103515245u + 12345u;
            // The upper bits choose the word, since the low bits of such a generator repeat after
            // short periods. The 24 must equal the number of words in the table.
            const char* w = kWords[(x >> 16) % 24];
            out.insert(out.end(), w, w + std::char_traits<char>::length(w));
            // Roughly one word in eleven is followed by a digit, which breaks up some of the
            // repeated word sequences.
            if ((x >> 8) % 11 == 0)
                out.push_back(uint8_t('0' + (x >> 20) % 10));
        }
        return out;
    }();
    return text;
}

// The text compressed as the server sends it: one block per 4 KiB message.
const std::vector<uint8_t>& MppcText()
{
    static std::vector<uint8_t> packed = []
    {
        const std::vector<uint8_t>& text = SampleText();
        auto state = std::make_unique<MppcCompressorState>();
        MppcCompressorInit(*state);
        std::vector<uint8_t> out;
        for (size_t k = 0; k < text.size(); k += 4096)
        {
            // The last block takes what is left: a text of 1,048,580 bytes gives 256 full blocks
            // and one of 4 bytes.
            size_t n = std::min<size_t>(4096, text.size() - k);
            std::vector<uint8_t> block(MppcCompressBound(*state, n));
            // The block is allocated at the compressor's upper bound, then cut to the length
            // actually written. One compressor state serves all blocks, so they have to be
            // decompressed in the order they were made.
            block.resize(MppcCompressFinal(*state, text.data() + k, n, block.data(), block.size()));
            out.insert(out.end(), block.begin(), block.end());
        }
        out.push_back(0); // lets the last end of block through
        return out;
    }();
    return packed;
}

const std::vector<uint8_t>& ZlibText()
{
    static std::vector<uint8_t> packed = []
    {
        const std::vector<uint8_t>& text = SampleText();
        uLongf size = compressBound(uLong(text.size()));
        std::vector<uint8_t> out(size);
        // size goes in as the capacity of out and comes back as the compressed length, which the
        // resize then applies.
        compress2(out.data(), &size, text.data(), uLong(text.size()), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        return out;
    }();
    return packed;
}

// Drops the decompressed bytes and keeps only their number, so storing the output adds nothing to
// the decoder's time.
class CountingSink : public MppcSink
{
public:
    void Append(const uint8_t*, size_t length) override { m_Total += length; }
    size_t m_Total = 0;
};

void BM_MppcDecompress(benchmark::State& state)
{
    const std::vector<uint8_t>& packed = MppcText();
    auto decoder = std::make_unique<MppcDecompressorState>();
    size_t produced = 0;
    for (auto _ : state)
    {
        // The packed text begins from a freshly initialised compressor, so each pass starts the
        // decoder from its initial state too, without history left by the pass before.
        MppcDecompressorInit(*decoder);
        CountingSink sink;
        MppcDecompress(*decoder, packed.data(), packed.size(), sink);
        produced = sink.m_Total;
        benchmark::DoNotOptimize(produced);
    }
    // Compares lengths only, and for the last pass.
    if (produced != SampleText().size())
        state.SkipWithError("MPPC round trip lost bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleText().size()));
    // Compressed size over original size, so smaller is better: 0.25 means a quarter of the text's
    // bytes.
    state.counters["ratio"] = double(packed.size()) / double(SampleText().size());
}
BENCHMARK(BM_MppcDecompress)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const std::vector<uint8_t>& packed = ZlibText();
    std::vector<uint8_t> out(SampleText().size());
    for (auto _ : state)
    {
        // uncompress reads size as the room available and overwrites it with the length produced,
        // so it is set again for each pass.
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleText().size()));
    state.counters["ratio"] = double(packed.size()) / double(SampleText().size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// The managed input transform as a session runs it: one Update per 16 KiB received.
void BM_DecompressTransform(benchmark::State& state)
{
    // The runtime has to be up before the managed objects below are created.
    tressel::Initialize("QNet Bench");
    const std::vector<uint8_t>& packed = MppcText();
    for (auto _ : state)
    {
        // A new transform for each pass, because the packed text is one continuous stream that has
        // to be read from its beginning.
        Game::QNET::Security* d = Game::QNET::Security::Create(7);
        size_t produced = 0;
        for (size_t k = 0; k < packed.size(); k += 16384)
        {
            // The last chunk is shorter: 20,000 packed bytes would go in as 16,384 and 3,616.
            // Chunks ignore the 4 KiB block borders, so a block may be split between two updates.
            int32_t n = int32_t(std::min<size_t>(16384, packed.size() - k));
            Game::QNET::Octets* chunk = Game::QNET::Octets::New(packed.data() + k, n);
            produced += size_t(Game::QNET::Security::CallUpdate(d, chunk)->count);
        }
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SampleText().size()));
}
BENCHMARK(BM_DecompressTransform)->Unit(benchmark::kMillisecond);

// 100,000 small protocols encoded into one stream, then cut out again.
void BM_Marshal100kProtocols(benchmark::State& state)
{
    tressel::Initialize("QNet Bench");
    using namespace Game::QNET;
    const uint8_t payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (auto _ : state)
    {
        Common::OctetsStream* wire = Common::OctetsStream::New();
        for (int k = 0; k < 100000; ++k)
        {
            Common::OctetsStream* body = Common::OctetsStream::New(32);
            body->PushRaw(payload, 16);
            // Types cycle from 34 to 133: k = 99 gives 133 and k = 100 gives 34 again.
            Protocol::Encode(NetProtocol::New(34 + k % 100, body), wire);
        }
        benchmark::DoNotOptimize(wire->count);
        // The whole stream's size, protocol headers included; every pass writes the same
        // protocols.
        state.counters["bytes"] = wire->count;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_Marshal100kProtocols)->Unit(benchmark::kMillisecond);

void BM_Unmarshal100kProtocols(benchmark::State& state)
{
    tressel::Initialize("QNet Bench");
    using namespace Game::QNET;
    const uint8_t payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Encoded once, outside the timed loop, so only the copy into the input stream and the
    // decoding are measured.
    Common::OctetsStream* wire = Common::OctetsStream::New();
    for (int k = 0; k < 100000; ++k)
    {
        Common::OctetsStream* body = Common::OctetsStream::New(32);
        body->PushRaw(payload, 16);
        Protocol::Encode(NetProtocol::New(34 + k % 100, body), wire);
    }
    for (auto _ : state)
    {
        // Decoding moves through the stream, so each pass fills a new one from the encoded bytes.
        ProtocolStream* in = ProtocolStream::New(nullptr, wire->count);
        in->PushRaw(wire->Data(), wire->count);
        int decoded = 0;
        // A null result ends the loop; the count below then tells a complete run from one that
        // stopped early.
        while (Protocol::Decode(in) != nullptr)
            ++decoded;
        if (decoded != 100000)
            state.SkipWithError("decoded count differs");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_Unmarshal100kProtocols)->Unit(benchmark::kMillisecond);
} // namespace
