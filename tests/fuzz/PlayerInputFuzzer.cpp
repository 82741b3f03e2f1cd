// The player's --input script: the input is the script file, loaded and checked as the
// player loads it before the first frame.
#include <string>

#include "Runtime/Input/InputScript.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratchFile("input.txt", data, size);
    InputScript script;
    std::string error;
    script.Load(path, error);
    return 0;
}
