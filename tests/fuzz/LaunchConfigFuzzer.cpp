// The launch configuration: the input is "config/launch.json" under the data root, read and
// parsed as the game reads it, then asked the typed questions of its options.
#include <cstdarg>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Logging.h"
#include "game/app/LaunchConfig.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

bool Initialize()
{
    SetConsoleOutputHook(Quiet);
    std::filesystem::create_directories(fuzzsupport::ScratchFolder() + "/config");
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    using namespace Game;
    fuzzsupport::WriteScratchFile("config/launch.json", data, size);
    GameFiles::ResetForTests();
    LaunchConfig::ResetForTests();
    GameFiles::SetRoot(fuzzsupport::ScratchFolder());
    std::shared_ptr<nlohmann::json> json = LaunchConfig::Parse();
    if (json != nullptr)
        LaunchConfig::Has(*json, "server");
    LaunchConfig::ReadBool("debug");
    LaunchConfig::ReadBool("");
    LaunchConfig::ReadInt("port", 7);
    LaunchConfig::ReadInt("frames", -1);
    return 0;
}
