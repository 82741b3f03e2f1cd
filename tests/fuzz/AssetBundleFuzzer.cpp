// Asset bundles: the input is a bundle, loaded from memory (a web-stream container) or from a
// file (a stored "MovraRaw" container read in place); the first byte picks the way and, for a
// file, the offset. A bundle that loads is asked for its objects and unloaded with them.
#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/WebFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = fuzzweb::InitializeWeb();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    data += 1;
    size -= 1;
    AssetBundle* bundle = nullptr;
    if ((mode & 1) == 0)
    {
        bundle = AssetBundleImpl::CreateFromMemoryImmediate(data, size, (mode & 2) != 0);
    }
    else
    {
        // Offsets 0 to 12: the multiples of 4 the reader accepts and some it refuses.
        const int64_t offset = (mode >> 1) % 13;
        std::vector<uint8_t> bytes(static_cast<size_t>(offset), 0xEE);
        bytes.insert(bytes.end(), data, data + size);
        const std::string path = fuzzsupport::WriteScratchFile("bundle", bytes.data(), bytes.size());
        bundle = AssetBundleImpl::CreateFromFile(path, offset);
    }
    if (bundle != nullptr)
    {
        AssetBundleImpl::Load(*bundle, "cube", 0);
        AssetBundleImpl::Unload(bundle, true);
    }
    return 0;
}
