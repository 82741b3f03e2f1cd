// Web-stream containers: the input is a whole download ("MovraWeb" with an LZMA body or
// "MovraRaw"), fed in pieces whose size the first byte picks, as the network hands them over.
// The stream decodes on its worker; the files it lists are read back whole.
#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/WebFuzzSupport.h"

namespace
{
// The decoded bytes are summed into here so reading them is not optimised away.
volatile uint64_t g_Checksum = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = fuzzweb::InitializeWeb();
    (void)initialized;
    if (size < 1)
        return 0;
    const size_t piece = 1 + size_t(data[0]) * 97;
    data += 1;
    size -= 1;
    WebStream* stream = new WebStream(std::string(), 0, 0);
    stream->Retain();
    for (size_t at = 0; at < size; at += piece)
    {
        const size_t length = std::min(piece, size - at);
        stream->Feed(data + at, length, at + length == size);
    }
    if (size == 0)
        stream->Feed(nullptr, 0, true);
    stream->WaitAndAdvance();
    if (!stream->HasError() && stream->IsDone())
    {
        if (FileStream* files = stream->GetFileStream())
        {
            uint64_t sum = 0;
            for (const StreamedFile& file : files->GetFiles())
            {
                if (file.blocks == nullptr)
                    continue;
                for (uint64_t at = file.start; at < file.end; ++at)
                    sum += file.blocks[at / kWebStreamDecodedBlockSize][at % kWebStreamDecodedBlockSize];
            }
            g_Checksum = g_Checksum + sum;
        }
    }
    stream->Release();
    return 0;
}
