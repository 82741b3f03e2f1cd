// Mixing: channel groups, generated and sampled channels summed into the output block, the
// device's fill and the update that advances the clock on a system without a device.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/audiokit/AudioKit.h"
#include "platform/sdl/SDLLibrary.h"

namespace AudioKit
{
namespace
{
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool Looping(uint32_t mode)
{
    return (mode & kLoopNormal) != 0 && (mode & kLoopOff) == 0;
}

template <typename Sample>
constexpr float kSampleScale = 1.0f;
template <>
constexpr float kSampleScale<int8_t> = 1.0f / 128.0f;
template <>
constexpr float kSampleScale<int16_t> = 1.0f / 32768.0f;

// A stereo frame (left, right) for the compiler to keep in one register.
using Pair = float __attribute__((vector_size(8)));

// The gains and buffers one run of a channel writes: its output frames in the group's block,
// its wave ring and, when it sends, the reverb send (all stereo and interleaved).
struct StereoRun
{
    float volume;
    float left;
    float right;
    float* out;
    float* wave;
    float* send;
};

// Mixes up to `count` frames of a mono or stereo sound into stereo output, reading the frames
// between `first` and `end` of `data` with linear interpolation; stops before a frame whose
// successor lies outside them. Returns the frames mixed and leaves the position after them.
template <typename Sample, int SoundChannels>
uint32_t MixStereoRun(const uint8_t* data, uint32_t first, uint32_t end, double& position, double step, uint32_t count,
                      const StereoRun& run)
{
    constexpr float scale = kSampleScale<Sample>;
    constexpr size_t frameBytes = sizeof(Sample) * SoundChannels;
    // The gains and buffers in locals: the stores below would otherwise reload them.
    const float volume = run.volume;
    const Pair gains = {run.left, run.right};
    float* __restrict out = run.out;
    float* __restrict wave = run.wave;
    float* __restrict send = run.send;
    const uint8_t* __restrict bytes = data;
    double at = position;
    uint32_t k = 0;
    for (; k < count; ++k)
    {
        const uint32_t frame = static_cast<uint32_t>(at);
        if (frame + 1 >= end)
            break;
        const float t = static_cast<float>(at - static_cast<double>(frame));
        Sample s[2 * SoundChannels];
        std::memcpy(s, bytes + static_cast<size_t>(frame - first) * frameBytes, sizeof(s));
        float v0;
        float v1;
        if constexpr (SoundChannels == 1)
        {
            // Mono sounds play on the front pair, balanced by the pan.
            const float a = static_cast<float>(s[0]) * scale;
            const float b = static_cast<float>(s[1]) * scale;
            v0 = v1 = (a + (b - a) * t) * volume;
        }
        else
        {
            // Each channel of a multi-channel sound sends on its own side.
            const float a0 = static_cast<float>(s[0]) * scale;
            const float a1 = static_cast<float>(s[1]) * scale;
            const float b0 = static_cast<float>(s[2]) * scale;
            const float b1 = static_cast<float>(s[3]) * scale;
            v0 = (a0 + (b0 - a0) * t) * volume;
            v1 = (a1 + (b1 - a1) * t) * volume;
        }
        // The frame's pair moves as one: a single load and two stores instead of six.
        const Pair heard = Pair{v0, v1} * gains;
        Pair mixed;
        std::memcpy(&mixed, out + 2 * k, sizeof(mixed));
        mixed += heard;
        std::memcpy(wave + 2 * k, &heard, sizeof(heard));
        std::memcpy(out + 2 * k, &mixed, sizeof(mixed));
        if (send)
        {
            send[2 * k] += v0;
            send[2 * k + 1] += v1;
        }
        at += step;
    }
    position = at;
    return k;
}

using StereoRunFn = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, double&, double, uint32_t, const StereoRun&);

// The run for a span's format and the sound's channels; null when frames go one at a time.
StereoRunFn StereoRunFor(int format, int soundChannels)
{
    if constexpr (std::endian::native != std::endian::little)
        return nullptr;
    const bool mono = soundChannels == 1;
    if (!mono && soundChannels != 2)
        return nullptr;
    switch (format)
    {
    case kFormatPcm8:
        return mono ? &MixStereoRun<int8_t, 1> : &MixStereoRun<int8_t, 2>;
    case kFormatPcm16:
        return mono ? &MixStereoRun<int16_t, 1> : &MixStereoRun<int16_t, 2>;
    case kFormatPcmFloat:
        return mono ? &MixStereoRun<float, 1> : &MixStereoRun<float, 2>;
    default:
        return nullptr;
    }
}
} // namespace

void System::MixGroup(ChannelGroup* group, std::map<ChannelGroup*, std::vector<float>>& buffers,
                      std::vector<float>& out, uint32_t frames)
{
    const size_t count = out.size();
    std::vector<float>& block = buffers[group];
    if (block.empty())
        block.assign(count, 0.0f);
    for (ChannelGroup* child : group->m_Children)
        MixGroup(child, buffers, block, frames);
    for (DSP* unit : std::vector<DSP*>(group->m_Units))
        unit->Process(block.data(), frames, m_Settings.outputChannels, m_Settings.outputRate);
    for (size_t i = 0; i < count; ++i)
        out[i] += block[i];
}

bool System::MixGenerated(ChannelHandle handle, Channel& c, float* block, float* send, uint32_t frames)
{
    const size_t outChannels = static_cast<size_t>(m_Settings.outputChannels);
    // Frames before the start hear nothing; the unit runs only over the frames it plays.
    uint32_t first = 0;
    while (first < frames && m_Mixed + first < c.startClock)
    {
        std::fill_n(c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt), outChannels, 0.0f);
        c.waveAt = (c.waveAt + outChannels) % c.wave.size();
        ++first;
    }
    uint32_t last = frames;
    bool ended = false;
    if (c.endClock < m_Mixed + frames)
    {
        last = static_cast<uint32_t>(std::max<uint64_t>(c.endClock, m_Mixed + first) - m_Mixed);
        ended = true;
    }
    if (last <= first)
        return ended;
    const uint32_t count = last - first;
    std::vector<float> made(static_cast<size_t>(count) * outChannels, 0.0f);
    c.generator->Process(made.data(), count, m_Settings.outputChannels, m_Settings.outputRate);
    const ChannelMix mix = MixOf(handle, c);
    const bool sends = send != nullptr && (c.mode & k3D) && c.has3D && c.reverbRoom > -10000;
    for (uint32_t f = 0; f < count; ++f)
    {
        const size_t at = static_cast<size_t>(first + f) * outChannels;
        float* w = c.wave.data() + c.waveAt;
        for (size_t oc = 0; oc < outChannels; ++oc)
        {
            const float v = made[static_cast<size_t>(f) * outChannels + oc] * mix.gain;
            w[oc] = v * (oc == 0 ? mix.left : (oc == 1 ? mix.right : 1.0f));
            block[at + oc] += w[oc];
            if (sends)
                send[at + oc] += v;
        }
        c.waveAt = (c.waveAt + outChannels) % c.wave.size();
    }
    c.position += count;
    return ended;
}

bool System::MixSampled(ChannelHandle handle, Channel& c, float* block, float* send, uint32_t frames)
{
    const size_t outChannels = static_cast<size_t>(m_Settings.outputChannels);
    const size_t ringSize = c.wave.size();
    const Sound& sound = *c.sound;
    const uint32_t length = sound.LengthFrames();
    const bool loops = Looping(c.mode);
    // Gain, balance and Doppler pitch hold for the block.
    const ChannelMix mix = MixOf(handle, c);
    const double step = static_cast<double>(sound.DefaultFrequency()) * c.pitch * mix.pitch /
                        static_cast<double>(m_Settings.outputRate);
    const int soundChannels = sound.Channels();
    const bool sends = send != nullptr && (c.mode & k3D) && c.has3D && c.reverbRoom > -10000;
    uint32_t f = 0;
    // Frames before the start hear nothing.
    if (c.startClock > m_Mixed)
    {
        f = static_cast<uint32_t>(std::min<uint64_t>(frames, c.startClock - m_Mixed));
        for (uint32_t k = 0; k < f; ++k)
        {
            std::fill_n(c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt), outChannels, 0.0f);
            c.waveAt = (c.waveAt + outChannels) % ringSize;
        }
    }
    // The stop clock ends the channel at the first frame it plays at or after it.
    uint32_t stop = frames;
    if (c.endClock < m_Mixed + frames)
        stop = c.endClock > m_Mixed + f ? static_cast<uint32_t>(c.endClock - m_Mixed) : f;
    // A streamed sound's frames in memory are its decoded floats.
    const int spanFormat = sound.IsStreamed() ? kFormatPcmFloat : sound.Format();
    const StereoRunFn run = outChannels == 2 && step >= 0.0 ? StereoRunFor(spanFormat, soundChannels) : nullptr;
    while (f < stop)
    {
        if (length == 0 || c.position >= length)
        {
            if (length > 0 && loops)
                c.position = std::fmod(c.position, static_cast<double>(length));
            else
                return true;
        }
        float* o = block + static_cast<size_t>(f) * outChannels;
        float* r = sends ? send + static_cast<size_t>(f) * outChannels : nullptr;
        // Most frames go in runs over the samples in memory, up to the ring's end.
        Sound::FrameSpan span;
        if (run != nullptr && sound.SpanAt(static_cast<uint32_t>(c.position), &span))
        {
            const uint32_t room = static_cast<uint32_t>((ringSize - c.waveAt) / outChannels);
            const uint32_t done = run(span.data, span.first, span.end, c.position, step, std::min(stop - f, room),
                                      StereoRun{mix.gain, mix.left, mix.right, o, c.wave.data() + c.waveAt, r});
            if (done > 0)
            {
                f += done;
                c.waveAt = (c.waveAt + static_cast<size_t>(done) * outChannels) % ringSize;
                continue;
            }
        }
        // One frame at a time: its successor is in another block or past the end (the loop's
        // start, or the last frame again), or the layout has no run.
        // A position before the start (a negative pitch) holds the first frame.
        const uint32_t frame = c.position > 0.0 ? static_cast<uint32_t>(c.position) : 0;
        const float t = c.position > 0.0 ? static_cast<float>(c.position - static_cast<double>(frame)) : 0.0f;
        const uint32_t next = frame + 1 < length ? frame + 1 : (loops ? 0 : frame);
        // Each frame is read whole before its successor, so a streamed sound decodes each
        // block once.
        constexpr int kMaxRead = 8;
        float a[kMaxRead];
        float b[kMaxRead];
        const int read = outChannels == 1 ? 1 : std::min({soundChannels, static_cast<int>(outChannels), kMaxRead});
        const auto readFrame = [&](uint32_t at, float* into)
        {
            if (outChannels == 1)
            {
                // A mono output hears the average of the sound's channels.
                float sum = 0.0f;
                for (int sc = 0; sc < soundChannels; ++sc)
                    sum += sound.SampleAt(at, sc);
                into[0] = sum / static_cast<float>(soundChannels);
            }
            else
                for (int sc = 0; sc < read; ++sc)
                    into[sc] = sound.SampleAt(at, sc);
        };
        readFrame(frame, a);
        if (t != 0.0f)
            readFrame(next, b);
        float* w = c.wave.data() + c.waveAt;
        std::fill_n(w, outChannels, 0.0f);
        for (int sc = 0; sc < read; ++sc)
        {
            const float v = (t != 0.0f ? a[sc] + (b[sc] - a[sc]) * t : a[sc]) * mix.gain;
            if (outChannels == 1)
                w[0] = v;
            else if (soundChannels == 1)
            {
                // Mono sounds play on the front pair, balanced by the pan.
                w[0] = v * mix.left;
                w[1] = v * mix.right;
                if (r)
                {
                    r[0] += v;
                    r[1] += v;
                }
                continue;
            }
            else
                w[sc] = v * (sc == 0 ? mix.left : (sc == 1 ? mix.right : 1.0f));
            if (r)
                r[sc] += v;
        }
        for (size_t oc = 0; oc < outChannels; ++oc)
            o[oc] += w[oc];
        c.waveAt = (c.waveAt + outChannels) % ringSize;
        c.position += step;
        ++f;
    }
    return stop < frames || (length > 0 && c.position >= length && !loops);
}

void System::Mix(uint32_t frames)
{
    if (!m_Open || frames == 0)
        return;
    const int outChannels = m_Settings.outputChannels;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(outChannels);
    std::vector<float> out(count, 0.0f);
    // Channels mix into their group's block; the blocks run their unit chains and add up the
    // tree to the master.
    std::map<ChannelGroup*, std::vector<float>> buffers;
    // What the 3D channels send to the reverb regions.
    std::vector<float> send;
    if (!m_Reverbs.empty())
        send.assign(count, 0.0f);
    for (auto it = m_Channels.begin(); it != m_Channels.end();)
    {
        Channel& c = it->second;
        bool ended = false;
        std::vector<float>& block = buffers[c.group != nullptr ? c.group : m_Groups[0].get()];
        if (block.empty())
            block.assign(count, 0.0f);
        if (!c.paused && !(c.group != nullptr && c.group->PausedInTree()))
        {
            if (c.generator != nullptr)
                ended = MixGenerated(it->first, c, block.data(), send.empty() ? nullptr : send.data(), frames);
            else
                ended = MixSampled(it->first, c, block.data(), send.empty() ? nullptr : send.data(), frames);
        }
        it = ended ? m_Channels.erase(it) : std::next(it);
    }
    MixGroup(m_Groups[0].get(), buffers, out, frames);
    if (!send.empty())
        MixReverbs(send, out, frames);
    AdvanceRecording(frames);
    m_Mixed += frames;
    if (m_Settings.output == OutputKind::Memory || m_Settings.output == OutputKind::Wav)
        m_Captured.insert(m_Captured.end(), out.begin(), out.end());
    else if (m_Device != 0)
    {
        if (const sdl::Functions* f = sdl::IfLoaded())
        {
            std::vector<int16_t> pcm(out.size());
            for (size_t i = 0; i < out.size(); ++i)
                pcm[i] = FloatToPcm16(out[i]);
            f->QueueAudio(m_Device, pcm.data(), static_cast<Uint32>(pcm.size() * 2));
            if (!m_DeviceRunning)
            {
                f->PauseAudioDevice(m_Device, 0);
                m_DeviceRunning = true;
            }
        }
    }
}

void System::Update()
{
    ++m_UpdateCount;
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
} // namespace AudioKit
