// The patcher's version list: the input is the list as downloaded, loaded with previews off
// and on; a list that loads is asked for the next pack from a few installed versions.
#include <cstdio>
#include <string>

#include "QuarnEngine/Quarn/Patcher/VersionMan.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace PatcherSpace;
    for (bool preview : {false, true})
    {
        // fmemopen refuses an empty buffer: an empty list is an empty file.
        static const char kEmpty[1] = {0};
        FILE* stream = size != 0 ? fmemopen(const_cast<uint8_t*>(data), size, "r") : fmemopen(const_cast<char*>(kEmpty), 1, "r");
        if (stream == nullptr)
            return 0;
        if (size == 0)
            std::fgetc(stream);
        VersionMan list;
        std::string error;
        const bool loaded = list.Load(stream, preview, &error);
        std::fclose(stream);
        if (!loaded)
            continue;
        const VersionTriple versions[] = {{1, 0, 0}, list.GetBase(), list.GetLatest(), {0, 0, 0}, {65535, 65535, 65535}};
        for (const VersionTriple& v : versions)
        {
            list.GetNextPack(v, "");
            list.GetNextPack(v, list.GetPreviewName());
        }
    }
    return 0;
}
