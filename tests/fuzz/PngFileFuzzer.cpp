// Bytes as a PNG file read by the tools' reader (splash screen, atlas, outline and image
// tools): decoded to RGBA or refused with a reason, never more pixels than it reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratchFile("input.png", data, size);
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    std::string error;
    if (ReadPNGFile(path, rgba, width, height, error))
    {
        if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
            __builtin_trap();
    }
    else if (error.empty())
    {
        __builtin_trap();
    }
    return 0;
}
