// GIF to PNG: the input is a GIF file, converted beside itself as an update would convert it.
#include <cstdio>
#include <string>

#include "QuarnEngine/Quarn/Patcher/Gif2Png.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratchFile("image.gif", data, size);
    // The converter reports on the standard error; a fuzzing run keeps only the findings.
    gif2png_ConvertFile(path.c_str());
    std::remove((path + ".png").c_str());
    return 0;
}
