// GLSL fog patching: the input holds a program's vertex and fragment sources (split at the
// first NUL byte) as they come from shader data; the first byte picks the fog mode and
// whether the premultiplied form is asked for.
#include <string>

#include "Runtime/GfxDevice/GpuProgramGL.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 5; // 0 and 4 are modes the patcher refuses
    const bool premultiplied = (data[0] & 0x80) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = text.find('\0');
    std::string vertex = text.substr(0, split);
    std::string fragment = split == std::string::npos ? std::string() : text.substr(split + 1);
    CanPatchFogPremultiplied(vertex);
    CanPatchFogPremultiplied(vertex, data[0] & 0x1F);
    PatchShaderForFog(vertex, fragment, mode, premultiplied);
    return 0;
}
