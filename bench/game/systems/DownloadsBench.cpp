// The resumable download and the file digest against their plain counterparts: Download of
// 64 MiB from lighttpd on 127.0.0.1 against a bare libcurl easy transfer of the same URL into
// a file, and DownloadQueue::ComputeMd5 of that file against OpenSSL's EVP_Digest of it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "game/systems/downloads/DownloadQueue.h"
#include "game/systems/downloads/FileDownloader.h"
#include "platform/http/CurlLibrary.h"
#include "tests/TestTempDir.h"
#include "tests/platform/http/LighttpdTestServer.h"

namespace
{
namespace fs = std::filesystem;
// Serves one generated file of 67,108,864 bytes from a local lighttpd and times the game's
// downloader and its MD5 against libcurl and OpenSSL. Data() builds the file and the server on
// first use, and the benchmarks share them. Both download benchmarks write to the same target
// path, while the digest benchmarks read the served original and so need no earlier download.
constexpr size_t kSize = 64u << 20;

// Members are destroyed in reverse order, so the server goes before the directory it serves from.
struct Served
{
    TestTempDir www{"bench-www"};
    TestTempDir work{"bench-work"};
    std::unique_ptr<LighttpdTestServer> server;
    std::string url, target;
    Served()
    {
        std::vector<char> bytes(kSize);
        // 13 * i repeats every 256 bytes, and i >> 16 shifts that pattern by one for each 64 KiB
        // block: byte 0 is 0 and byte 65,536 is 1. Neighbouring blocks therefore differ.
        for (size_t i = 0; i < kSize; ++i)
            bytes[i] = static_cast<char>(i * 13 + (i >> 16));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the server starts.
        std::ofstream(www.Path() / "big.bin", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(kSize));
        server = std::make_unique<LighttpdTestServer>(www.Path().string());
        url = server->Url("/big.bin");
        target = (work.Path() / "big.bin").string();
    }
};

Served& Data()
{
    static Served served;
    return served;
}

void BM_FileDownloaderDownload64MiB(benchmark::State& state)
{
    Served& s = Data();
    if (!s.server->Error().empty())
        return state.SkipWithError(s.server->Error().c_str());
    for (auto _ : state)
    {
        // Removing the file and its resume record makes each pass fetch all 64 MiB. A leftover
        // could let the downloader resume and transfer less.
        Game::FileDownloader::DeleteFileAndResumeRecord(s.target);
        Game::FileDownloader downloader;
        downloader.Download(s.url, s.target);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
// Much of a transfer is spent waiting for another process, which CPU time would not show, so wall
// time is used.
BENCHMARK(BM_FileDownloaderDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlEasyDownload64MiB(benchmark::State& state)
{
    Served& s = Data();
    const CurlApi* api = Curl();
    if (!s.server->Error().empty() || api == nullptr)
        return state.SkipWithError("no server or no libcurl");
    for (auto _ : state)
    {
        // Mode "wb" empties the file, so each pass starts from nothing here as well.
        FILE* file = std::fopen(s.target.c_str(), "wb");
        CURL* curl = api->easy_init();
        api->easy_setopt(curl, CURLOPT_URL, s.url.c_str());
        api->easy_setopt(curl, CURLOPT_WRITEDATA, file);
        // fwrite has the parameter order libcurl expects of a write callback, with the FILE
        // pointer from CURLOPT_WRITEDATA as the last argument.
        api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &std::fwrite);
        api->easy_perform(curl);
        api->easy_cleanup(curl);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_CurlEasyDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeMd5File64MiB(benchmark::State& state)
{
    const std::string path = (Data().www.Path() / "big.bin").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::DownloadQueue::ComputeMd5(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ComputeMd5File64MiB)->Unit(benchmark::kMillisecond);

void BM_EvpDigestMd5File64MiB(benchmark::State& state)
{
    const std::string path = (Data().www.Path() / "big.bin").string();
    // The buffer is allocated once, but the file is read again in each pass, since ComputeMd5 also
    // starts from a path.
    std::vector<char> bytes(kSize);
    for (auto _ : state)
    {
        std::ifstream in(path, std::ios::binary);
        in.read(bytes.data(), static_cast<std::streamsize>(kSize));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(bytes.data(), kSize, digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_EvpDigestMd5File64MiB)->Unit(benchmark::kMillisecond);
} // namespace
