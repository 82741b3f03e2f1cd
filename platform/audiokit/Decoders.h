#pragma once
// Decoders of the audio kit: encoded bytes (WAV, AIFF, raw PCM, Ogg Vorbis, MP2/MP3 and
// tracker modules) to interleaved float samples. Each decoder refuses damaged or truncated
// data with a reason and never reads outside the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AudioKit
{
// Sound type codes the decoders report and accept as hints.
enum SoundType : int
{
    kTypeUnknown = 0,
    kTypeAiff = 2,
    kTypeIt = 10,
    kTypeMod = 12,
    kTypeMpeg = 13,
    kTypeOggVorbis = 14,
    kTypeRaw = 16,
    kTypeS3m = 17,
    kTypeWav = 20,
    kTypeXm = 21,
    kTypeXma = 22,
    kTypeAudioQueue = 24,
};

struct DecodedAudio
{
    int type = kTypeUnknown;
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<float> samples; // interleaved
};

// The most samples one sound may decode to (refused above it, so damaged headers cannot ask
// for unbounded memory).
constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 25;

// The type the bytes look like (0: none recognised).
int DetectSoundType(const uint8_t* data, size_t size);
// Decodes bytes of the given type (0: detect). Raw PCM needs its layout: format code,
// channels and rate. False with a reason for data no decoder accepts.
bool DecodeSound(const uint8_t* data, size_t size, int type, DecodedAudio& out, std::string* error = nullptr,
                 int rawFormat = 0, int rawChannels = 0, int rawRate = 0);
} // namespace AudioKit
