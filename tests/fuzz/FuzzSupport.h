#pragma once
// Shared pieces of the fuzz targets: the libFuzzer entry points and a private scratch
// folder for readers that only take paths.
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzsupport
{
// A folder of this process alone (in /dev/shm when there is one), made on first use.
const std::string& ScratchFolder();
// Writes the bytes to a file of the scratch folder and answers its path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
}
