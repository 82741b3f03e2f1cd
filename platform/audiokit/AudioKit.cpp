#include "platform/audiokit/AudioKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace AudioKit
{
namespace
{
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t ReadLe(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void WriteLe(std::ostream& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool Looping(uint32_t mode)
{
    return (mode & kLoopNormal) != 0 && (mode & kLoopOff) == 0;
}
} // namespace

const char* ErrorText(int result)
{
    switch (result)
    {
    case kOk:
        return "No errors.";
    case kErrFileNotFound:
        return "File not found.";
    case kErrFileBad:
        return "Error loading file.";
    case kErrCannotSeek:
        return "Couldn't perform seek operation.";
    case kErrFileEof:
        return "End of file unexpectedly reached while trying to read essential data.";
    case kErrFormat:
        return "Unsupported file or audio format.";
    case kErrInvalidHandle:
        return "An invalid object handle was used.";
    case kErrInvalidParam:
        return "An invalid parameter was passed to this function.";
    case kErrNotReady:
        return "Operation could not be performed because specified sound is not ready.";
    case kErrRecord:
        return "An error occurred trying to initialize the recording device.";
    case kErrUninitialized:
        return "This command failed because System::init was not called.";
    default:
        return "Unknown error.";
    }
}

int BytesPerSample(int format)
{
    switch (format)
    {
    case kFormatPcm8:
        return 1;
    case kFormatPcm16:
        return 2;
    case kFormatPcm24:
        return 3;
    case kFormatPcm32:
    case kFormatPcmFloat:
        return 4;
    default:
        return 0;
    }
}

int16_t FloatToPcm16(float value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = static_cast<double>(value) * 32767.0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32767.0)
        return -32767;
    return static_cast<int16_t>(scaled);
}

// ---- Sound ----

Sound::Sound(const CreateInfo& info, uint32_t mode)
    : m_Format(info.format), m_Channels(info.channels), m_Frequency(static_cast<float>(info.defaultFrequency)),
      m_Mode(mode), m_UserData(info.userData), m_Data(info.length, 0)
{
}

void Sound::SetMode(uint32_t mode)
{
    // Loop and positional bits change; how the sound was opened stays.
    const uint32_t changeable = kLoopOff | kLoopNormal | k2D | k3D;
    m_Mode = (m_Mode & ~changeable) | (mode & changeable);
    if (mode & kLoopNormal)
        m_Mode &= ~kLoopOff;
    else if (mode & kLoopOff)
        m_Mode &= ~kLoopNormal;
    if (mode & k3D)
        m_Mode &= ~k2D;
    else if (mode & k2D)
        m_Mode &= ~k3D;
}

uint32_t Sound::LengthFrames() const
{
    const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(m_Format) * m_Channels);
    return frameBytes == 0 ? 0 : static_cast<uint32_t>(m_Data.size() / frameBytes);
}

uint32_t Sound::LengthMs() const
{
    if (m_Frequency <= 0.0f)
        return 0;
    return static_cast<uint32_t>(static_cast<double>(LengthFrames()) * 1000.0 / m_Frequency);
}

int Sound::Lock(uint32_t offset, uint32_t length, uint8_t** p1, uint32_t* l1, uint8_t** p2, uint32_t* l2)
{
    if (!p1 || !l1 || !p2 || !l2)
        return kErrInvalidParam;
    *p1 = *p2 = nullptr;
    *l1 = *l2 = 0;
    const uint32_t size = static_cast<uint32_t>(m_Data.size());
    if (offset >= size && !(offset == 0 && length == 0))
        return kErrInvalidParam;
    if (length > size)
        length = size;
    *p1 = m_Data.data() + offset;
    *l1 = std::min(length, size - offset);
    if (*l1 < length)
    {
        *p2 = m_Data.data();
        *l2 = length - *l1;
    }
    return kOk;
}

float Sound::SampleAt(uint32_t frame, int channel) const
{
    const int bytes = BytesPerSample(m_Format);
    const size_t at = (static_cast<size_t>(frame) * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel)) *
                      static_cast<size_t>(bytes);
    if (bytes == 0 || at + static_cast<size_t>(bytes) > m_Data.size())
        return 0.0f;
    const uint8_t* p = m_Data.data() + at;
    switch (m_Format)
    {
    case kFormatPcm8:
        return static_cast<float>(static_cast<int8_t>(p[0])) / 128.0f;
    case kFormatPcm16:
        return static_cast<float>(static_cast<int16_t>(ReadLe(p, 2))) / 32768.0f;
    case kFormatPcm24:
    {
        int32_t v = static_cast<int32_t>(ReadLe(p, 3) << 8) >> 8;
        return static_cast<float>(v) / 8388608.0f;
    }
    case kFormatPcm32:
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLe(p, 4))) / 2147483648.0);
    case kFormatPcmFloat:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0.0f;
    }
}

void Sound::StoreSample(uint32_t frame, int channel, float value)
{
    const int bytes = BytesPerSample(m_Format);
    const size_t at = (static_cast<size_t>(frame) * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel)) *
                      static_cast<size_t>(bytes);
    if (bytes == 0 || at + static_cast<size_t>(bytes) > m_Data.size())
        return;
    if (std::isnan(value))
        value = 0.0f;
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    uint8_t* p = m_Data.data() + at;
    auto put = [p](uint32_t bits, int n)
    {
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    };
    switch (m_Format)
    {
    case kFormatPcm8:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 127.0)), 1);
        break;
    case kFormatPcm16:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 32767.0)), 2);
        break;
    case kFormatPcm24:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 8388607.0)), 3);
        break;
    case kFormatPcm32:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 2147483647.0)), 4);
        break;
    case kFormatPcmFloat:
    {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, 4);
        break;
    }
    default:
        break;
    }
}

// ---- System ----

System::System(const SystemSettings& settings) : m_Settings(settings)
{
    if (m_Settings.outputRate <= 0)
        m_Settings.outputRate = 44100;
    if (m_Settings.outputChannels <= 0)
        m_Settings.outputChannels = 2;
}

System::~System() { Close(); }

int System::Close()
{
    if (!m_Open)
        return kOk;
    m_Open = false;
    m_Recording = Recording();
    m_Channels.clear();
    m_Sounds.clear();
    if (m_Settings.output == OutputKind::Wav && !m_Settings.outputPath.empty())
        WriteOutput();
    return kOk;
}

void System::WriteOutput()
{
    WavData data;
    data.rate = m_Settings.outputRate;
    data.channels = m_Settings.outputChannels;
    data.samples = m_Captured;
    WriteWavFile(m_Settings.outputPath, data);
}

int System::CreateSound(const char* /*nameOrData*/, uint32_t mode, const CreateInfo* info, Sound** sound)
{
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    // Only user sounds: the engine fills them or records into them.
    if (!(mode & kOpenUser) || !info)
        return kErrFormat;
    if (info->channels <= 0 || info->defaultFrequency <= 0 || BytesPerSample(info->format) == 0)
        return kErrInvalidParam;
    m_Sounds.push_back(std::unique_ptr<Sound>(new Sound(*info, mode)));
    *sound = m_Sounds.back().get();
    return kOk;
}

bool System::IsSound(const Sound* sound) const
{
    return std::any_of(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& s) { return s.get() == sound; });
}

int System::ReleaseSound(Sound* sound)
{
    auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& s) { return s.get() == sound; });
    if (it == m_Sounds.end())
        return kErrInvalidHandle;
    for (auto c = m_Channels.begin(); c != m_Channels.end();)
        c = c->second.sound == sound ? m_Channels.erase(c) : std::next(c);
    if (m_Recording.sound == sound)
        m_Recording = Recording();
    m_Sounds.erase(it);
    return kOk;
}

System::Channel* System::Find(ChannelHandle channel)
{
    auto it = m_Channels.find(channel);
    return it == m_Channels.end() ? nullptr : &it->second;
}

const System::Channel* System::Find(ChannelHandle channel) const
{
    auto it = m_Channels.find(channel);
    return it == m_Channels.end() ? nullptr : &it->second;
}

int System::PlaySound(Sound* sound, bool paused, ChannelHandle* channel)
{
    if (!channel)
        return kErrInvalidParam;
    *channel = 0;
    if (!m_Open)
        return kErrUninitialized;
    if (!IsSound(sound))
        return kErrInvalidHandle;
    Channel c;
    c.sound = sound;
    c.paused = paused;
    c.mode = sound->Mode();
    const ChannelHandle handle = m_NextChannel++;
    if (m_NextChannel == 0)
        m_NextChannel = 1;
    m_Channels[handle] = c;
    *channel = handle;
    return kOk;
}

int System::Stop(ChannelHandle channel)
{
    return m_Channels.erase(channel) ? kOk : kErrInvalidHandle;
}

int System::SetPaused(ChannelHandle channel, bool paused)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->paused = paused;
    return kOk;
}

int System::GetPaused(ChannelHandle channel, bool* paused) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (paused)
        *paused = c->paused;
    return kOk;
}

int System::IsPlaying(ChannelHandle channel, bool* playing) const
{
    const Channel* c = Find(channel);
    if (playing)
        *playing = c != nullptr;
    return c ? kOk : kErrInvalidHandle;
}

int System::SetMode(ChannelHandle channel, uint32_t mode)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    const uint32_t changeable = kLoopOff | kLoopNormal | k2D | k3D;
    c->mode = (c->mode & ~changeable) | (mode & changeable);
    if (mode & kLoopNormal)
        c->mode &= ~kLoopOff;
    else if (mode & kLoopOff)
        c->mode &= ~kLoopNormal;
    return kOk;
}

int System::SetVolume(ChannelHandle channel, float volume)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->volume = std::isfinite(volume) ? volume : 0.0f;
    return kOk;
}

int System::SetPitch(ChannelHandle channel, float pitch)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!std::isfinite(pitch))
        return kErrInvalidParam;
    c->pitch = pitch;
    return kOk;
}

int System::SetPosition(ChannelHandle channel, uint32_t frames)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->position = std::min<double>(frames, c->sound->LengthFrames());
    return kOk;
}

int System::GetPosition(ChannelHandle channel, uint32_t* frames) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (frames)
        *frames = static_cast<uint32_t>(c->position);
    return kOk;
}

int System::SetStartDelay(ChannelHandle channel, uint64_t outputFrames)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->delay = outputFrames;
    return kOk;
}

int System::SetUserData(ChannelHandle channel, void* data)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->userData = data;
    return kOk;
}

int System::GetUserData(ChannelHandle channel, void** data) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (data)
        *data = c->userData;
    return kOk;
}

int System::GetSound(ChannelHandle channel, Sound** sound) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (sound)
        *sound = c->sound;
    return kOk;
}

int System::PlayingChannelCount() const
{
    return static_cast<int>(std::count_if(m_Channels.begin(), m_Channels.end(),
                                          [](const auto& c) { return !c.second.paused; }));
}

// ---- Recording ----

int System::GetRecordNumDrivers(int* count) const
{
    if (!count)
        return kErrInvalidParam;
    *count = m_Settings.recordSource.empty() ? 0 : 1;
    return m_Open ? kOk : kErrUninitialized;
}

int System::GetRecordDriverInfo(int driver, std::string* name, uint32_t* caps) const
{
    if (driver != 0 || m_Settings.recordSource.empty())
        return kErrInvalidParam;
    if (name)
        *name = m_Settings.recordDriverName.substr(0, 255);
    if (caps)
        *caps = kCapsPcm16;
    return kOk;
}

bool System::LoadRecordSource()
{
    if (m_SourceLoaded)
        return true;
    WavData wav;
    if (!ReadWavFile(m_Settings.recordSource, wav) || wav.channels <= 0 || wav.rate <= 0)
        return false;
    // The microphone is mono: channels are averaged.
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    m_Source.assign(frames, 0.0f);
    for (size_t f = 0; f < frames; ++f)
    {
        float sum = 0.0f;
        for (int c = 0; c < wav.channels; ++c)
            sum += wav.samples[f * static_cast<size_t>(wav.channels) + static_cast<size_t>(c)];
        m_Source[f] = sum / static_cast<float>(wav.channels);
    }
    m_SourceRate = wav.rate;
    m_SourceLoaded = true;
    return true;
}

int System::RecordStart(int driver, Sound* sound, bool loop)
{
    if (!m_Open)
        return kErrUninitialized;
    if (driver != 0 || m_Settings.recordSource.empty())
        return kErrInvalidParam;
    if (!IsSound(sound) || sound->LengthFrames() == 0)
        return kErrInvalidHandle;
    if (!LoadRecordSource())
        return kErrRecord;
    m_Recording = Recording();
    m_Recording.sound = sound;
    m_Recording.loop = loop;
    m_Recording.active = true;
    return kOk;
}

int System::RecordStop(int driver)
{
    if (driver != 0)
        return kErrInvalidParam;
    m_Recording.active = false;
    return kOk;
}

int System::IsRecording(int driver, bool* recording) const
{
    if (!recording)
        return kErrInvalidParam;
    *recording = driver == 0 && m_Recording.active;
    return kOk;
}

int System::GetRecordPosition(int driver, uint32_t* position) const
{
    if (!position)
        return kErrInvalidParam;
    *position = driver == 0 && m_Recording.sound ? m_Recording.position : 0;
    return kOk;
}

void System::AdvanceRecording(uint32_t outputFrames)
{
    Recording& r = m_Recording;
    if (!r.active || !r.sound)
        return;
    const double rate = r.sound->DefaultFrequency();
    const uint32_t length = r.sound->LengthFrames();
    r.pending += static_cast<double>(outputFrames) * rate / static_cast<double>(m_Settings.outputRate);
    const double step = static_cast<double>(m_SourceRate) / rate;
    while (r.pending >= 1.0 && r.active)
    {
        // Past the end of the source the microphone hears silence.
        const size_t i = static_cast<size_t>(r.sourceAt);
        float v = 0.0f;
        if (i < m_Source.size())
        {
            const float frac = static_cast<float>(r.sourceAt - static_cast<double>(i));
            const float next = i + 1 < m_Source.size() ? m_Source[i + 1] : m_Source[i];
            v = m_Source[i] + (next - m_Source[i]) * frac;
        }
        for (int c = 0; c < r.sound->Channels(); ++c)
            r.sound->StoreSample(r.position, c, v);
        r.sourceAt += step;
        r.pending -= 1.0;
        if (++r.position >= length)
        {
            if (r.loop)
                r.position = 0;
            else
                r.active = false;
        }
    }
}

// ---- Mixing ----

void System::Mix(uint32_t frames)
{
    if (!m_Open || frames == 0)
        return;
    const int outChannels = m_Settings.outputChannels;
    std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(outChannels), 0.0f);
    for (auto it = m_Channels.begin(); it != m_Channels.end();)
    {
        Channel& c = it->second;
        bool ended = false;
        if (!c.paused)
        {
            const uint32_t length = c.sound->LengthFrames();
            const double step = static_cast<double>(c.sound->DefaultFrequency()) * c.pitch /
                                static_cast<double>(m_Settings.outputRate);
            const int soundChannels = c.sound->Channels();
            for (uint32_t f = 0; f < frames && !ended; ++f)
            {
                if (c.delay > 0)
                {
                    --c.delay;
                    continue;
                }
                if (length == 0 || c.position >= length)
                {
                    if (length > 0 && Looping(c.mode))
                        c.position = std::fmod(c.position, static_cast<double>(length));
                    else
                    {
                        ended = true;
                        break;
                    }
                }
                const uint32_t frame = static_cast<uint32_t>(c.position);
                for (int oc = 0; oc < outChannels; ++oc)
                {
                    const int sc = soundChannels == 1 ? 0 : std::min(oc, soundChannels - 1);
                    out[static_cast<size_t>(f) * static_cast<size_t>(outChannels) + static_cast<size_t>(oc)] +=
                        c.sound->SampleAt(frame, sc) * c.volume;
                }
                c.position += step;
            }
            if (!ended && length > 0 && c.position >= length && !Looping(c.mode))
                ended = true;
        }
        it = ended ? m_Channels.erase(it) : std::next(it);
    }
    AdvanceRecording(frames);
    m_Mixed += frames;
    if (m_Settings.output != OutputKind::Null)
        m_Captured.insert(m_Captured.end(), out.begin(), out.end());
}

void System::Update()
{
    const double now = SteadySeconds();
    if (m_LastUpdate < 0.0)
    {
        m_LastUpdate = now;
        return;
    }
    const double elapsed = std::min(now - m_LastUpdate, 0.25);
    const uint32_t frames = static_cast<uint32_t>(elapsed * m_Settings.outputRate);
    if (frames == 0)
        return;
    m_LastUpdate += static_cast<double>(frames) / m_Settings.outputRate;
    if (now - m_LastUpdate > 0.25)
        m_LastUpdate = now;
    Mix(frames);
}

// ---- WAV files ----

bool ParseWav(const uint8_t* data, size_t size, WavData& out, std::string* error)
{
    auto fail = [error](const char* why)
    {
        if (error)
            *error = why;
        return false;
    };
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");
    size_t at = 12;
    int format = 0, channels = 0, bits = 0;
    int32_t rate = 0;
    bool haveFormat = false;
    while (at + 8 <= size)
    {
        const uint8_t* chunk = data + at;
        const uint32_t length = ReadLe(chunk + 4, 4);
        const size_t body = at + 8;
        if (length > size - body)
            return fail("truncated chunk");
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
                return fail("short format chunk");
            format = static_cast<int>(ReadLe(chunk + 8, 2));
            channels = static_cast<int>(ReadLe(chunk + 10, 2));
            rate = static_cast<int32_t>(ReadLe(chunk + 12, 4));
            bits = static_cast<int>(ReadLe(chunk + 22, 2));
            if (format == 0xFFFE && length >= 26)
                format = static_cast<int>(ReadLe(chunk + 32, 2));
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return fail("data before format");
            const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool flt = format == 3 && bits == 32;
            if ((!pcm && !flt) || channels <= 0 || channels > 8 || rate <= 0)
                return fail("unsupported sample format");
            const int bytes = bits / 8;
            const size_t count = length / static_cast<size_t>(bytes);
            out.rate = rate;
            out.channels = channels;
            out.samples.resize(count - count % static_cast<size_t>(channels));
            for (size_t i = 0; i < out.samples.size(); ++i)
            {
                const uint8_t* p = data + body + i * static_cast<size_t>(bytes);
                float v;
                if (flt)
                    std::memcpy(&v, p, 4);
                else if (bits == 8)
                    v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
                else if (bits == 16)
                    v = static_cast<float>(static_cast<int16_t>(ReadLe(p, 2))) / 32768.0f;
                else if (bits == 24)
                    v = static_cast<float>(static_cast<int32_t>(ReadLe(p, 3) << 8) >> 8) / 8388608.0f;
                else
                    v = static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLe(p, 4))) / 2147483648.0);
                out.samples[i] = v;
            }
            return true;
        }
        at = body + length + (length & 1);
    }
    return fail("no data chunk");
}

bool ReadWavFile(const std::string& path, WavData& out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWav(bytes.data(), bytes.size(), out, error);
}

bool WriteWavFile(const std::string& path, const WavData& data)
{
    if (data.channels <= 0 || data.rate <= 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const uint32_t bytes = static_cast<uint32_t>(data.samples.size() * 2);
    out.write("RIFF", 4);
    WriteLe(out, 36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);
    WriteLe(out, static_cast<uint32_t>(data.channels), 2);
    WriteLe(out, static_cast<uint32_t>(data.rate), 4);
    WriteLe(out, static_cast<uint32_t>(data.rate * data.channels * 2), 4);
    WriteLe(out, static_cast<uint32_t>(data.channels * 2), 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, bytes, 4);
    for (float v : data.samples)
        WriteLe(out, static_cast<uint16_t>(FloatToPcm16(v)), 2);
    return static_cast<bool>(out);
}
} // namespace AudioKit
