#pragma once
// AudioClip: the asset that holds one piece of sound as a kit sound. This build makes
// clips from script-created sample data and from microphone recordings; both are
// uncompressed samples the engine reads and writes as floats.
#include <cstdint>
#include <string>

#include "Runtime/Objects/NamedObject.h"
#include "platform/audiokit/AudioKit.h"

class AudioSource;

class AudioClip : public NamedObject
{
public:
    static constexpr int kClassId = 83;
    static const char* GetClassStringStatic() { return "AudioClip"; }
    AudioClip(MemoryLabel label, int mode);
    ~AudioClip() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    // A script-created clip: the argument checks of the managed creation (a non-positive
    // length, channel count or frequency throws std::invalid_argument), then a new clip
    // initialised by InitUserClip.
    static AudioClip* Create(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                             bool stream);

    bool InitUserClip(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                      bool stream);
    // Adopts a sound made elsewhere (a recording).
    bool InitFromSound(AudioKit::Sound* sound);
    void ReleaseSound();
    bool IsReadyToPlay() const { return m_LoadState == 0; }
    // A new, paused channel of the clip's sound; 0 without one.
    AudioKit::ChannelHandle CreateChannel(AudioSource* source);

    // Floats of frames x channels values, interleaved, converted by the sample format.
    void SetData(const float* data, int frames, int offsetFrames);
    void GetData(float* out, int frames, int offsetFrames);

    uint32_t GetSampleCount();
    float GetLength();
    int GetChannels() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetFormat() const { return m_Format; }
    bool Is3D() const { return m_3D; }
    AudioKit::Sound* GetSound();

private:
    void ReadFormat();

    int32_t m_Frequency = 0;
    int32_t m_Type = 0;
    int32_t m_Format = 0;
    int32_t m_Channels = 0;
    bool m_3D = true;
    int32_t m_BitsPerSample = 0;
    bool m_IsUserClip = false;
    int32_t m_UserLengthSamples = 0;
    bool m_UserStream = true;
    AudioKit::Sound* m_Sound = nullptr;
    int32_t m_LoadState = 3;
};
