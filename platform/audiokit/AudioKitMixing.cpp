// Mixing: channel groups, generated and sampled channels summed into the output block, the
// device's fill and the update that advances the clock on a system without a device.
#include <algorithm>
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
            {
                const uint32_t length = c.sound->LengthFrames();
                // Gain, balance and Doppler pitch hold for the block.
                const ChannelMix mix = MixOf(it->first, c);
                const double step = static_cast<double>(c.sound->DefaultFrequency()) * c.pitch * mix.pitch /
                                    static_cast<double>(m_Settings.outputRate);
                const int soundChannels = c.sound->Channels();
                const float volume = mix.gain;
                for (uint32_t f = 0; f < frames && !ended; ++f)
                {
                    if (m_Mixed + f < c.startClock)
                    {
                        std::fill(c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt),
                                  c.wave.begin() + static_cast<std::ptrdiff_t>(c.waveAt + static_cast<size_t>(outChannels)),
                                  0.0f);
                        c.waveAt = (c.waveAt + static_cast<size_t>(outChannels)) % c.wave.size();
                        continue;
                    }
                    if (m_Mixed + f >= c.endClock)
                    {
                        ended = true;
                        break;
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
                    float* o = block.data() + static_cast<size_t>(f) * static_cast<size_t>(outChannels);
                    const bool sends = !send.empty() && (c.mode & k3D) && c.has3D && c.reverbRoom > -10000;
                    float* r = sends ? send.data() + static_cast<size_t>(f) * static_cast<size_t>(outChannels) : nullptr;
                    float* w = c.wave.data() + c.waveAt;
                    std::fill(w, w + outChannels, 0.0f);
                    if (outChannels == 1)
                    {
                        // A mono output hears the average of the sound's channels.
                        float sum = 0.0f;
                        for (int sc = 0; sc < soundChannels; ++sc)
                            sum += c.sound->SampleAt(frame, sc);
                        w[0] = sum / static_cast<float>(soundChannels) * volume;
                        if (r)
                            r[0] += w[0];
                    }
                    else if (soundChannels == 1)
                    {
                        // Mono sounds play on the front pair, balanced by the pan.
                        const float v = c.sound->SampleAt(frame, 0) * volume;
                        w[0] = v * mix.left;
                        w[1] = v * mix.right;
                        if (r)
                        {
                            r[0] += v;
                            r[1] += v;
                        }
                    }
                    else
                    {
                        for (int sc = 0; sc < std::min(soundChannels, outChannels); ++sc)
                        {
                            const float v = c.sound->SampleAt(frame, sc) * volume;
                            w[sc] = v * (sc == 0 ? mix.left : (sc == 1 ? mix.right : 1.0f));
                            // Each channel of a multi-channel sound sends on its own side.
                            if (r)
                                r[sc] += v;
                        }
                    }
                    for (int oc = 0; oc < outChannels; ++oc)
                        o[oc] += w[oc];
                    c.waveAt = (c.waveAt + static_cast<size_t>(outChannels)) % c.wave.size();
                    c.position += step;
                }
                if (!ended && length > 0 && c.position >= length && !Looping(c.mode))
                    ended = true;
            }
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
