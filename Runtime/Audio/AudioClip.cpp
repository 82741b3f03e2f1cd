#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace
{
const MemoryLabel kClipLabel = 40; // "BaseObject": run-time-created engine objects

int32_t ReadSigned(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    const int shift = 32 - 8 * bytes;
    return static_cast<int32_t>(v << shift) >> shift;
}

void WriteLe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// x scaled and truncated toward zero, saturated to the symmetric range of the format so
// that +1.0 cannot wrap to the most negative value.
int32_t ScaleSaturated(float x, double scale, double limit)
{
    if (std::isnan(x))
        return 0;
    const double v = std::trunc(static_cast<double>(x) * scale);
    return static_cast<int32_t>(std::clamp(v, -limit, limit));
}

// Converts count floats into stored samples; false for a format that is not written.
bool StoreFloats(int format, const float* in, uint8_t* out, uint32_t count)
{
    switch (format)
    {
    case AudioKit::kFormatPcm8:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + i, static_cast<uint32_t>(ScaleSaturated(in[i], 128.0, 127.0)), 1);
        return true;
    case AudioKit::kFormatPcm16:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + 2 * i, static_cast<uint32_t>(ScaleSaturated(in[i], 32768.0, 32767.0)), 2);
        return true;
    case AudioKit::kFormatPcm32:
        for (uint32_t i = 0; i < count; ++i)
            WriteLe(out + 4 * i, static_cast<uint32_t>(ScaleSaturated(in[i], 2147483648.0, 2147483647.0)), 4);
        return true;
    case AudioKit::kFormatPcmFloat:
        std::memcpy(out, in, static_cast<size_t>(count) * 4);
        return true;
    default:
        return false; // 24-bit samples are not written
    }
}

bool LoadFloats(int format, const uint8_t* in, float* out, uint32_t count)
{
    switch (format)
    {
    case AudioKit::kFormatPcm8:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(ReadSigned(in + i, 1)) / 128.0f;
        return true;
    case AudioKit::kFormatPcm16:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(ReadSigned(in + 2 * i, 2)) / 32768.0f;
        return true;
    case AudioKit::kFormatPcm24:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(ReadSigned(in + 3 * i, 3)) / 8388608.0f;
        return true;
    case AudioKit::kFormatPcm32:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<float>(static_cast<double>(ReadSigned(in + 4 * i, 4)) / 2147483648.0);
        return true;
    case AudioKit::kFormatPcmFloat:
        std::memcpy(out, in, static_cast<size_t>(count) * 4);
        return true;
    default:
        return false;
    }
}
} // namespace

AudioClip::AudioClip(MemoryLabel label, int mode) : NamedObject(label, mode) {}

AudioClip::~AudioClip() { ReleaseSound(); }

AudioClip* AudioClip::Create(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                             bool stream)
{
    if (lengthSamples <= 0)
        throw std::invalid_argument("Length of created clip must be larger than 0");
    if (channels <= 0)
        throw std::invalid_argument("Number of channels in created clip must be greater than 0");
    if (frequency <= 0)
        throw std::invalid_argument("Frequency in created clip must be greater than 0");
    AudioClip* clip = static_cast<AudioClip*>(ProduceObject(kClassId, 0, kClipLabel, kCreateObjectDefault));
    if (clip == nullptr)
        throw std::runtime_error("AudioClip cannot be produced");
    clip->InitUserClip(name, lengthSamples, channels, frequency, is3D, stream);
    return clip;
}

AudioKit::Sound* AudioClip::GetSound()
{
    // A restarted or closed kit took its sounds with it.
    if (m_Sound != nullptr && !GetAudioManager().OwnsSound(m_Sound))
    {
        m_Sound = nullptr;
        m_LoadState = 3;
    }
    return m_Sound;
}

bool AudioClip::InitUserClip(const std::string& name, int lengthSamples, int channels, int frequency, bool is3D,
                             bool stream)
{
    ReleaseSound();
    m_IsUserClip = true;
    m_UserLengthSamples = lengthSamples;
    m_UserStream = stream;
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = is3D;
    m_Format = AudioKit::kFormatPcmFloat;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    if (lengthSamples <= 0 || channels <= 0 || frequency <= 0)
        return true;
    AudioKit::CreateInfo info;
    info.length = static_cast<uint32_t>(channels) * static_cast<uint32_t>(lengthSamples) * 4u;
    info.channels = channels;
    info.defaultFrequency = frequency;
    info.format = m_Format;
    info.userData = this;
    // Script clips here hold their samples; the stream flag is kept for the clip's record.
    const uint32_t mode = AudioKit::kLoopNormal | AudioKit::kSoftware | AudioKit::kOpenUser |
                          (is3D ? AudioKit::k3D : AudioKit::k2D);
    m_Sound = GetAudioManager().CreateSound(name.c_str(), info, mode);
    if (m_Sound != nullptr)
        m_LoadState = 0;
    return true;
}

bool AudioClip::InitFromSound(AudioKit::Sound* sound)
{
    ReleaseSound();
    m_Sound = sound;
    m_LoadState = 0;
    ReadFormat();
    if (sound != nullptr)
        sound->SetUserData(this);
    return true;
}

void AudioClip::ReadFormat()
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr)
        return;
    if (m_Format == 0)
        m_Format = sound->Format();
    m_Channels = sound->Channels();
    m_BitsPerSample = sound->Bits();
    m_Frequency = static_cast<int32_t>(sound->DefaultFrequency());
    m_3D = (sound->Mode() & AudioKit::k3D) != 0;
}

void AudioClip::ReleaseSound()
{
    if (m_Sound != nullptr)
        GetAudioManager().ReleaseSound(m_Sound);
    m_Sound = nullptr;
}

AudioKit::ChannelHandle AudioClip::CreateChannel(AudioSource* /*source*/)
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr)
        return 0;
    AudioKit::ChannelHandle channel = GetAudioManager().PlaySound(sound, true);
    if (channel != 0)
        GetAudioManager().GetSystem()->SetMode(channel, m_3D ? AudioKit::k3D : AudioKit::k2D);
    return channel;
}

uint32_t AudioClip::GetSampleCount()
{
    AudioKit::Sound* sound = GetSound();
    return sound != nullptr ? sound->LengthFrames() : 0;
}

float AudioClip::GetLength()
{
    AudioKit::Sound* sound = GetSound();
    return sound != nullptr ? static_cast<float>(sound->LengthMs()) / 1000.0f : 0.0f;
}

void AudioClip::SetData(const float* data, int frames, int offsetFrames)
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr || data == nullptr || frames <= 0 || offsetFrames < 0)
        return;
    if (sound->Mode() & AudioKit::kCreateStream)
    {
        ErrorStringObject("Cannot set data on streamed sample", GetInstanceID());
        return;
    }
    const int64_t total = GetSampleCount();
    if (static_cast<int64_t>(offsetFrames) + frames > total)
    {
        WarningString(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(),
                                   static_cast<int>(static_cast<int64_t>(offsetFrames) + frames - total)));
        frames = static_cast<int>(std::max<int64_t>(0, total - offsetFrames));
    }
    if (frames <= 0)
        return;
    const uint32_t b = static_cast<uint32_t>(m_BitsPerSample / 8);
    const uint32_t channels = static_cast<uint32_t>(m_Channels);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    const int result = sound->Lock(static_cast<uint32_t>(offsetFrames) * channels * b,
                                   static_cast<uint32_t>(frames) * channels * b, &p1, &l1, &p2, &l2);
    if (result != AudioKit::kOk)
    {
        ErrorString(AudioKit::ErrorText(result));
        return;
    }
    if (b > 0)
    {
        const uint32_t n1 = l1 / b;
        const uint32_t n2 = l2 / b;
        if (StoreFloats(m_Format, data, p1, n1) && p2 != nullptr)
            StoreFloats(m_Format, data + n1, p2, n2);
    }
    sound->Unlock();
}

void AudioClip::GetData(float* out, int frames, int offsetFrames)
{
    AudioKit::Sound* sound = GetSound();
    if (sound == nullptr || out == nullptr || frames <= 0 || offsetFrames < 0)
        return;
    if (sound->Mode() & AudioKit::kCreateStream)
    {
        ErrorStringObject("Cannot get data from streamed sample", GetInstanceID());
        return;
    }
    const uint32_t total = GetSampleCount();
    if (total < static_cast<uint32_t>(frames))
    {
        WarningString(
            FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), static_cast<int>(total)));
        frames = static_cast<int>(total);
    }
    if (frames <= 0)
        return;
    const uint32_t b = static_cast<uint32_t>(m_BitsPerSample / 8);
    const uint32_t channels = static_cast<uint32_t>(m_Channels);
    // An offset past the end wraps, as the ring of a recording does.
    const uint32_t offset = static_cast<uint32_t>(offsetFrames) % std::max<uint32_t>(total, 1);
    const uint32_t wanted = static_cast<uint32_t>(frames) * channels * b;
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    const int result = sound->Lock(offset * channels * b, wanted, &p1, &l1, &p2, &l2);
    if (result != AudioKit::kOk)
    {
        ErrorString(AudioKit::ErrorText(result));
        return;
    }
    if (b > 0)
    {
        if (p2 == nullptr)
        {
            if (!LoadFloats(m_Format, p1, out, l1 / b))
                ErrorString("Conversion from this format NOT supported");
        }
        else if (l1 + l2 > wanted)
            WarningString(FormatString("Array can not hold the number of samples (%d)",
                                       static_cast<int>(l1 + l2 - wanted)));
        else
        {
            if (!LoadFloats(m_Format, p1, out, l1 / b))
                ErrorString("Conversion from this format NOT supported");
            if (!LoadFloats(m_Format, p2, out + l1 / b, l2 / b))
                ErrorString("Conversion from this format NOT supported");
        }
    }
    sound->Unlock();
}
