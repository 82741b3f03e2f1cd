// Audio kit decoders: the first byte picks the type hint the creator passes (and, for raw
// data, its layout); the rest is the encoded sound, opened from memory as a clip's bytes are
// and mixed for a moment, then opened again as a stream, mixed, moved and mixed again.
#include <cstdint>

#include "platform/audiokit/AudioKit.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
volatile float g_Sum = 0.0f;
const int kHints[8] = {0, AudioKit::kTypeWav, AudioKit::kTypeOggVorbis, AudioKit::kTypeMpeg, AudioKit::kTypeMod,
                       AudioKit::kTypeXm, AudioKit::kTypeRaw, AudioKit::kTypeAiff};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    data += 1;
    size -= 1;
    AudioKit::SystemSettings settings;
    settings.output = AudioKit::OutputKind::Memory;
    AudioKit::System system(settings);
    AudioKit::CreateInfo info;
    info.length = static_cast<uint32_t>(size);
    info.suggestedSoundType = kHints[pick & 7];
    info.format = 1 + ((pick >> 3) % 5);
    info.channels = 1 + ((pick >> 6) & 1);
    info.defaultFrequency = 8000;
    const uint32_t opened = AudioKit::kOpenMemory | (pick & 0x80 ? AudioKit::kOpenRaw : 0u);
    for (uint32_t kind : {uint32_t(AudioKit::kCreateSample), uint32_t(AudioKit::kCreateStream)})
    {
        AudioKit::Sound* sound = nullptr;
        if (size == 0 ||
            system.CreateSound(reinterpret_cast<const char*>(data), opened | kind, &info, &sound) != AudioKit::kOk)
            continue;
        AudioKit::ChannelHandle channel = 0;
        system.PlaySound(sound, false, &channel);
        system.SetMode(channel, AudioKit::kLoopNormal);
        system.Mix(256);
        system.SetPosition(channel, sound->LengthFrames() / 2);
        system.Mix(256);
        float sum = 0.0f;
        for (float v : system.Captured())
            sum += v;
        g_Sum = g_Sum + sum;
        system.ReleaseSound(sound);
    }
    return 0;
}
