// Prismel shader texts: any bytes give errors or a model, never a crash. A text that parses
// parses again to the same model (no state survives a parse), for both GLES platform codes.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Runtime/Shaders/Prismel/ParserShaderDump.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
std::string ParseToText(const uint8_t* data, size_t size, int platform)
{
    ShaderErrors errors;
    std::unique_ptr<Prismel::ParserShader> shader(
        Prismel::ParseShaderText(reinterpret_cast<const char*>(data), size, platform, errors));
    std::string out = shader ? Prismel::DumpParserShader(*shader) : std::string("(none)\n");
    for (const auto& e : errors.GetErrors())
        out += std::to_string(e.line) + ": " + e.message + "\n";
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts are scanned as given: a copy exactly as long as the input catches reads past it.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        copy[i] = data[i];
    for (int platform : {Prismel::kPlatformGLES, Prismel::kPlatformGLES3})
    {
        const std::string first = ParseToText(copy.get(), size, platform);
        const std::string second = ParseToText(copy.get(), size, platform);
        if (first != second)
        {
            std::fprintf(stderr, "the same text parsed twice differs:\n%s---\n%s", first.c_str(), second.c_str());
            std::abort();
        }
    }
    return 0;
}
