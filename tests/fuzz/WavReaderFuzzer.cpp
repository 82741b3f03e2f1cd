// The WAV reader: the input is a WAV file, parsed in memory and read from a file as the
// record driver reads its source.
#include <string>

#include "platform/audiokit/AudioKit.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioKit::WavData wav;
    std::string error;
    AudioKit::ParseWav(data, size, wav, &error);
    const std::string path = fuzzsupport::WriteScratchFile("in.wav", data, size);
    AudioKit::WavData fromFile;
    AudioKit::ReadWavFile(path, fromFile, &error);
    return 0;
}
