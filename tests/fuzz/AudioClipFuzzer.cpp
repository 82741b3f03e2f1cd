// Bytes as a stored AudioClip, read as the loader reads it and woken, so that its load mode,
// type and format choose how the kit opens the bytes: decoded, compressed in memory or
// streamed. The sound is then used as a player would: its length and samples are asked for,
// a channel of it is mixed, and it is loaded again after a restart of the kit. The first byte
// chooses the wake mode (bit 0: from a level) and where the samples are read from (the
// rest); the remainder is the record.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/Logging.h"
#include "platform/audiokit/AudioKit.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
volatile float g_Sum = 0.0f;

int Quiet(int, const char*, va_list)
{
    return 0;
}

bool Start()
{
    SetConsoleOutputHook(Quiet);
    StartClassSystem([] {
        RegisterSceneClasses();
        AudioModule::Register();
    });
    return true;
}

void StartKit()
{
    AudioKit::SystemSettings settings;
    settings.output = AudioKit::OutputKind::Memory;
    settings.outputRate = 8000;
    GetAudioManager().Init(settings);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size < 1)
        return 0;
    const uint8_t how = data[0];
    data += 1;
    size -= 1;
    // A kit of its own for every input: the memory output keeps what it mixed.
    StartKit();
    auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
    if (clip == nullptr)
        __builtin_trap();
    MemoryCacheReader source(data, size);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, size);
    clip->VirtualRead(transfer);
    transfer.GetReader().End();
    clip->CheckConsistency();
    clip->OnAfterLoad((how & 1) != 0 ? 3 : 1);

    float sum = clip->GetLength();
    const uint32_t frames = clip->GetSampleCount();
    const int channels = clip->GetChannels();
    if (frames > 0 && channels > 0 && channels <= 16)
    {
        const int wanted = 64;
        std::vector<float> samples(static_cast<size_t>(wanted) * static_cast<size_t>(channels));
        // Offsets past the end wrap.
        const int offset = static_cast<int>((how >> 1) * 97u);
        clip->GetData(samples.data(), wanted, offset);
        for (float v : samples)
            sum += v;
    }
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
    {
        const AudioKit::ChannelHandle channel = clip->CreateChannel(nullptr);
        if (channel != 0)
        {
            system->SetPaused(channel, false);
            system->Mix(256);
            for (float v : system->Captured())
                sum += v;
        }
    }
    if ((how & 0x80) != 0)
    {
        clip->Reload();
        sum += static_cast<float>(clip->GetSampleCount());
    }
    g_Sum = g_Sum + sum;
    DestroyObjectNoChecks(clip);
    GetAudioManager().Shutdown();
    return 0;
}
