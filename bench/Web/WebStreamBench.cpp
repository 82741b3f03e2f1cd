// Web stream decoding against liblzma alone, the CRC pass against zlib's crc32, and a
// loopback download through the HTTP layer against libcurl's easy interface in the same
// process (and against the curl command, with its process start).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "Runtime/Player/Web/WebStream.h"
#include "bench/Support/Deadline.h"
#include "Runtime/Player/Web/WebStreamWriter.h"
#include "platform/http/HttpConnection.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
// The seed is fixed and the standard defines mt19937's output, so the bytes are the same in each
// run. A byte is 0 to 15 of noise plus a ramp of 0 to 63, at most 78, so the cast loses nothing.
// At i = 130 the ramp gives 2, and noise of 9 makes the byte 11.
std::vector<uint8_t> Payload(size_t size)
{
    std::mt19937 random(7);
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t((random() & 0x0F) + (i % 64));
    return out;
}

// Built on the first call and then shared, so both decoders read the same compressed bytes. The 8
// MiB payload size is written out again in their loops and byte counts; a change here has to be
// made there too.
const std::vector<uint8_t>& Container()
{
    static std::vector<uint8_t> container = [] {
        std::vector<uint8_t> out;
        std::string error;
        BuildWebStreamContainer({{"CAB-bench", Payload(8 << 20)}}, {}, out, error);
        return out;
    }();
    return container;
}

// Each iteration decodes the whole container through a new stream, handed over in a single Feed.
// The rate uses wall time, since work done on another thread during WaitAndAdvance would not show
// in this thread's CPU time.
void BM_WebStreamDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& container = Container();
    for (auto _ : state)
    {
        WebStream* stream = new WebStream(std::string(), 0, 0);
        // Paired with the Release at the end of the iteration, which gives the stream up in place
        // of a delete.
        stream->Retain();
        stream->Feed(container.data(), container.size(), true);
        stream->WaitAndAdvance();
        if (stream->HasError())
            state.SkipWithError(stream->GetError().c_str());
        stream->Release();
    }
    // Counts decoded bytes, not compressed ones, so the rate can be compared directly with
    // BM_LzmaAloneDecode.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(8 << 20));
}
BENCHMARK(BM_WebStreamDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LzmaAloneDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& container = Container();
    WebStreamHeader header;
    // Parsed once, outside the timing, only to find where the LZMA data begins: everything after
    // headerSize goes to the decoder.
    WebStream::ParseHeader(header, container.data(), container.data() + container.size());
    const uint8_t* body = container.data() + header.headerSize;
    const size_t bodySize = container.size() - header.headerSize;
    for (auto _ : state)
    {
        lzma_stream stream = LZMA_STREAM_INIT;
        // The second argument is the decoder's memory limit; UINT64_MAX amounts to none.
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        {
            state.SkipWithError("decoder set-up failed");
            break;
        }
        // A 2 MiB window that every round overwrites, so 8 MiB of output takes at least four
        // rounds. Its allocation is part of the timed work.
        std::vector<uint8_t> decoded(size_t(1) << 21);
        stream.next_in = body;
        stream.avail_in = bodySize;
        size_t total = 0;
        lzma_ret ret = LZMA_OK;
        // Ends at 8 MiB of output or at the first result other than LZMA_OK. That covers the end
        // of the stream, an error, and input that runs out, which liblzma reports as
        // LZMA_BUF_ERROR once it can make no progress.
        while (ret == LZMA_OK && total < (8u << 20))
        {
            stream.next_out = decoded.data();
            // Caps the last round so that total can't pass 8 MiB: with 7 MiB done, only 1 MiB of
            // the window is offered.
            stream.avail_out = std::min(decoded.size(), (size_t(8) << 20) - total);
            const size_t room = stream.avail_out;
            ret = lzma_code(&stream, LZMA_RUN);
            // lzma_code lowers avail_out by what it wrote, so the difference from the room offered
            // is this round's output.
            total += room - stream.avail_out;
        }
        // Frees the decoder's internal memory. It is needed in every iteration, as each one sets
        // up a new decoder.
        lzma_end(&stream);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(8 << 20));
}
BENCHMARK(BM_LzmaAloneDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory stream's checksum pass over its decoded blocks.
struct CrcStream : UncompressedFileStream
{
    // The qualified name runs FileStream's own body. Without it the call would come back to this
    // override and recurse without end.
    void AddFile(const std::string& name, uint64_t start, uint64_t end) override { FileStream::AddFile(name, start, end); }
};

// The stream is filled once, before timing: the size is set, then the body fed, then the directory
// read from its first directorySize bytes. The loop times only the check, and the rate counts the
// payload, as in BM_ZlibCrc32.
void BM_StreamCrcPass(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(8 << 20);
    std::vector<uint8_t> body;
    uint32_t directorySize = 0;
    std::vector<uint64_t> ends;
    body = BuildWebStreamBody({{"CAB-bench", payload}}, directorySize, ends);
    CrcStream stream;
    stream.SetExpectedSize(body.size());
    stream.Feed(body.data(), body.size());
    stream.ReadDirectory(body.data(), directorySize);
    stream.SetExpectedCrc(1);
    for (auto _ : state)
    {
        // Clears what an earlier pass may have recorded, so that each CheckCrc starts from the
        // same state.
        stream.ClearError();
        stream.CheckCrc();
        benchmark::DoNotOptimize(stream.GetError().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_StreamCrcPass)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(8 << 20);
    // Zero is zlib's starting value for a new checksum. The cast to uInt is exact, as 8 MiB is far
    // below its range.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, payload.data(), uInt(payload.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

// Both finishing and failing set ended, so the wait stops either way. A failure then shows in the
// count: a download that breaks off after 1 MiB leaves 1,048,576 received where 16,777,216 were
// asked for.
struct Sink : HttpConnectionClient
{
    size_t received = 0;
    bool ended = false;
    void OnHttpResponse(int, uint64_t, const std::vector<std::pair<std::string, std::string>>&) override {}
    void OnHttpData(const uint8_t*, size_t length) override { received += length; }
    void OnHttpBodySent(uint64_t, uint64_t) override {}
    void OnHttpFinished() override { ended = true; }
    void OnHttpFailed(const std::string&) override { ended = true; }
};

// Started by the first benchmark that asks and then shared by the three downloads. Each looks at
// Error() before its loop and skips if the server did not come up.
HttpTestServer& Server()
{
    static HttpTestServer server;
    return server;
}

constexpr int kDownloadBytes = 16 << 20;

void BM_HttpLayerDownload(benchmark::State& state)
{
    if (!Server().Error().empty())
    {
        state.SkipWithError(Server().Error().c_str());
        return;
    }
    HttpRequest request;
    request.url = Server().Url("/big?n=" + std::to_string(kDownloadBytes));
    for (auto _ : state)
    {
        Sink sink;
        // Declared after the sink, so it is destroyed before it. The connection holds a pointer to
        // the sink, and the reverse order would leave that pointer dangling.
        HttpConnection connection(request, &sink);
        // Nothing arrives by itself: HttpPoll is run again and again until the sink has ended. A
        // false result means the wait was given up, and the benchmark stops there.
        if (!benchwait::Until([&] { return sink.ended; }, [] { HttpPoll(5); }))
        {
            benchwait::Fail(state, "end of the download from " + request.url);
            break;
        }
        if (sink.received != size_t(kDownloadBytes))
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDownloadBytes);
}
BENCHMARK(BM_HttpLayerDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same download through libcurl's easy interface, the bytes counted as the sink does.
size_t CountBytes(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    // libcurl takes any other value than the number of bytes passed in as a write error and aborts
    // the transfer.
    return size * count;
}

void BM_CurlEasyDownload(benchmark::State& state)
{
    if (!Server().Error().empty())
    {
        state.SkipWithError(Server().Error().c_str());
        return;
    }
    const std::string url = Server().Url("/big?n=" + std::to_string(kDownloadBytes));
    for (auto _ : state)
    {
        size_t received = 0;
        // A new handle each time means that no connection is reused between downloads, so
        // connecting is part of every iteration.
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CountBytes);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        CURLcode result = curl_easy_perform(handle);
        // Comes before the check so that the handle is freed on failure as well.
        curl_easy_cleanup(handle);
        if (result != CURLE_OK || received != size_t(kDownloadBytes))
            state.SkipWithError("curl easy download failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDownloadBytes);
}
BENCHMARK(BM_CurlEasyDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Judged by the exit status alone, as the body goes to /dev/null. The quotes keep the shell from
// treating the question mark in the URL as a pattern. Wall time is needed because curl's CPU time
// belongs to a child process.
void BM_CurlCommandDownload(benchmark::State& state)
{
    if (!Server().Error().empty())
    {
        state.SkipWithError(Server().Error().c_str());
        return;
    }
    const std::string command =
        "curl -s -o /dev/null '" + Server().Url("/big?n=" + std::to_string(kDownloadBytes)) + "'";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDownloadBytes);
}
BENCHMARK(BM_CurlCommandDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
