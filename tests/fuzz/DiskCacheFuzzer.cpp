// The disk cache: the first byte picks what the input is.
//   0: one entry's info file, read as the cache reads it.
//   1: a cache folder: the input split at NUL bytes gives the info files of up to six
//      entries; the cache indexes them (expiry included), makes room and lists its index.
//   2: a download cached by URL: the input is a container unpacked through the disk-cache
//      file streams into a temporary folder and moved into the cache.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Player/Web/DiskCache.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/WebFuzzSupport.h"

namespace
{
int64_t FixedClock()
{
    return 1700000000;
}

bool InitializeCache()
{
    fuzzweb::InitializeWeb();
    SetCacheClock(&FixedClock);
    InstallDiskCacheFileStreams();
    return true;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    if (size != 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeCache();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    data += 1;
    size -= 1;
    const std::string root = fuzzsupport::ScratchFolder() + "/cache";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root + "/Shared", ec);
    if (mode == 0)
    {
        WriteFile(root + "/__info", data, size);
        int32_t time = 0;
        std::vector<std::string> names;
        ReadCacheInfoFile(root, &time, &names);
        return 0;
    }
    if (mode == 1)
    {
        size_t start = 0;
        int entry = 0;
        for (size_t i = 0; i <= size && entry < 6; ++i)
        {
            if (i < size && data[i] != 0)
                continue;
            const std::string folder = root + "/Shared/e" + std::to_string(entry++);
            std::filesystem::create_directories(folder, ec);
            WriteFile(folder + "/__info", data + start, i - start);
            const uint8_t payload[16] = {};
            WriteFile(folder + "/data", payload, sizeof(payload) - size_t(entry));
            start = i + 1;
        }
        SetCachingRoot(root);
        Cache& cache = GetCachingManager().GetCurrentCache();
        cache.WaitUntilReady();
        cache.GetIndex();
        cache.MakeRoom(24);
        cache.GetIndex();
        return 0;
    }
    SetCachingRoot(root);
    GetCachingManager().GetCurrentCache().WaitUntilReady();
    WebStream* stream = new WebStream("https://example.org/fuzz.web", 1, 0);
    stream->Retain();
    stream->Feed(data, size, true);
    stream->WaitAndAdvance();
    stream->Release();
    return 0;
}
