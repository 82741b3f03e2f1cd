// Channels of the sound system: playing sounds and units on them, and each channel's pause,
// volume, pitch, position, delays, pan, priority, 3D placement and the mix it comes to.
#include <algorithm>
#include <cmath>

#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitInternal.h"

namespace AudioKit
{
// Keeps the playing channels in a map from handle to state, which these methods edit and the
// mixers read for each block. PlaySound and PlayDSP add an entry, and Stop or the end of playback
// in Mix erases it, so an old handle then yields kErrInvalidHandle. Setters mostly just store a
// value, which takes effect in the next block mixed. MixOf turns the stored volume, pan and 3D
// state, with the listener's, into the gain, balance and pitch that the mixers apply. Times are
// counted in output frames against m_Mixed.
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

// The out handle is zeroed before the other checks, so a failed call leaves 0, which is never
// handed out as a handle.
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
    // Starting at the current clock makes the sound audible from the first frame of the next block
    // mixed.
    c.startClock = m_Mixed;
    c.group = m_Groups[0].get();
    // The ring holds whole output frames. The mixers write at waveAt and wrap modulo its size, so
    // it must not be empty; hence the minimum of one channel.
    c.wave.assign(static_cast<size_t>(kWaveFrames) * static_cast<size_t>(std::max(1, m_Settings.outputChannels)), 0.0f);
    const ChannelHandle handle = m_NextChannel++;
    // When the counter wraps it skips 0, which callers receive as "no channel".
    if (m_NextChannel == 0)
        m_NextChannel = 1;
    m_Channels[handle] = c;
    *channel = handle;
    // The source has to begin at frame 0 like the new channel: a stream is restarted, while a
    // sound with a position callback is told to move there.
    if (sound->IsStreamed())
        sound->RestartStream();
    else if (sound->m_SetPosition != nullptr)
        sound->m_SetPosition(sound, 0, 0, kTimeUnitPcm);
    return kOk;
}

int System::PlayDSP(DSP* unit, bool paused, ChannelHandle* channel)
{
    if (!channel)
        return kErrInvalidParam;
    *channel = 0;
    if (!m_Open)
        return kErrUninitialized;
    // The pointer is only compared with the units this system owns, so an unknown one is rejected
    // before it is dereferenced.
    if (std::none_of(m_Units.begin(), m_Units.end(), [unit](const auto& u) { return u.get() == unit; }))
        return kErrInvalidHandle;
    // A unit that already sits in a chain is processed there, so it cannot also generate a
    // channel.
    if (unit->Chain() != nullptr)
        return kErrInvalidParam;
    Channel c;
    c.generator = unit;
    c.paused = paused;
    c.startClock = m_Mixed;
    c.group = m_Groups[0].get();
    c.wave.assign(static_cast<size_t>(kWaveFrames) * static_cast<size_t>(std::max(1, m_Settings.outputChannels)), 0.0f);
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

// A paused channel is skipped by Mix and keeps its position, but m_Mixed runs on, so its start and
// end clocks can pass meanwhile.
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

// True for any channel that still exists, paused ones included. An unknown handle writes false and
// also returns an error.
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
    // Setting only a loop bit leaves the 2D/3D choice alone, and the reverse. If both loop bits
    // are given, kLoopNormal wins.
    c->mode = ChangedMode(c->mode, mode);
    return kOk;
}

int System::SetVolume(ChannelHandle channel, float volume)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // A NaN or infinite volume silences the channel instead of failing, so it cannot spread into
    // the group's block.
    c->volume = std::isfinite(volume) ? volume : 0.0f;
    return kOk;
}

// Scales the step through the sound: 2 reads it twice as fast, 0 holds the position, and a
// negative value steps backwards.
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
    if (c->sound == nullptr)
        return kOk; // a generated channel has no position to move to
    // Seeking past the end stops at the length: 1500 in a 1000-frame sound gives 1000. The next
    // mix then ends the channel, or wraps it to 0 if it loops.
    c->position = std::min<double>(frames, c->sound->LengthFrames());
    if (c->sound->IsStreamed())
        c->sound->RestartStream();
    else if (c->sound->m_SetPosition != nullptr)
        c->sound->m_SetPosition(c->sound, 0, static_cast<uint32_t>(c->position), kTimeUnitPcm);
    return kOk;
}

int System::GetPosition(ChannelHandle channel, uint32_t* frames) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // The position carries a fraction between frames, which is dropped here.
    if (frames)
        *frames = static_cast<uint32_t>(c->position);
    return kOk;
}

int System::SetStartDelay(ChannelHandle channel, uint64_t outputFrames)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // Relative to now, and it replaces a start set through SetDelay: with m_Mixed at 48000, a
    // delay of 4800 starts the channel at 52800.
    c->startClock = m_Mixed + outputFrames;
    return kOk;
}

int System::SetDelay(ChannelHandle channel, int type, uint32_t high, uint32_t low)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301, an absolute clock; the frame at an end clock is no longer heard.
    const uint64_t clock = (static_cast<uint64_t>(high) << 32) | low;
    if (type == kDelayDspClockStart)
        c->startClock = clock;
    else if (type == kDelayDspClockEnd)
        c->endClock = clock;
    else
        return kErrInvalidParam;
    return kOk;
}

int System::GetDelay(ChannelHandle channel, int type, uint32_t* high, uint32_t* low) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // Everything is checked before the first write, so a failure leaves both outputs as they were.
    if ((type != kDelayDspClockStart && type != kDelayDspClockEnd) || !high || !low)
        return kErrInvalidParam;
    const uint64_t clock = type == kDelayDspClockStart ? c->startClock : c->endClock;
    *high = static_cast<uint32_t>(clock >> 32);
    *low = static_cast<uint32_t>(clock & 0xFFFFFFFFu);
    return kOk;
}

namespace
{
bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
} // namespace

int System::SetPan(ChannelHandle channel, float pan)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!std::isfinite(pan))
        return kErrInvalidParam;
    c->pan = std::clamp(pan, -1.0f, 1.0f);
    return kOk;
}

// Muting sets the gain to 0 but the channel still advances, so unmuting resumes further on, unlike
// a pause.
int System::SetMute(ChannelHandle channel, bool mute)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->mute = mute;
    return kOk;
}

int System::SetPriority(ChannelHandle channel, int priority)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    c->priority = priority;
    return kOk;
}

int System::Set3DAttributes(ChannelHandle channel, const float position[3], const float velocity[3])
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // Both vectors are checked before either is stored, so a bad velocity cannot leave a
    // half-applied update.
    if ((position && !AllFinite(position, 3)) || (velocity && !AllFinite(velocity, 3)))
        return kErrInvalidParam;
    if (position)
    {
        std::copy(position, position + 3, c->position3D);
        // Only a position places the channel. Until one arrives, MixOf treats even a k3D channel
        // as 2D.
        c->has3D = true;
    }
    if (velocity)
        std::copy(velocity, velocity + 3, c->velocity3D);
    return kOk;
}

int System::Get3DAttributes(ChannelHandle channel, float position[3], float velocity[3]) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (position)
        std::copy(c->position3D, c->position3D + 3, position);
    if (velocity)
        std::copy(c->velocity3D, c->velocity3D + 3, velocity);
    return kOk;
}

int System::Set3DMinMaxDistance(ChannelHandle channel, float minDistance, float maxDistance)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    // The negated comparisons also reject NaN, for which every ordered comparison is false.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    c->minDistance = minDistance;
    c->maxDistance = maxDistance;
    return kOk;
}

// Blends the plain mix (0) with the fully positional one (1), for both pan and distance
// attenuation.
int System::Set3DPanLevel(ChannelHandle channel, float level)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(level >= 0.0f && level <= 1.0f))
        return kErrInvalidParam;
    c->panLevel = level;
    return kOk;
}

int System::Set3DSpread(ChannelHandle channel, float angle)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(angle >= 0.0f && angle <= 360.0f))
        return kErrInvalidParam;
    c->spread = angle;
    return kOk;
}

int System::Set3DDopplerLevel(ChannelHandle channel, float level)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!(level >= 0.0f && level <= 5.0f))
        return kErrInvalidParam;
    c->dopplerLevel = level;
    return kOk;
}

int System::Set3DConeSettings(ChannelHandle channel, float insideAngle, float outsideAngle, float outsideVolume)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!std::isfinite(insideAngle) || !std::isfinite(outsideAngle) || !(outsideVolume >= 0.0f && outsideVolume <= 1.0f))
        return kErrInvalidParam;
    c->cone[0] = insideAngle;
    c->cone[1] = outsideAngle;
    c->cone[2] = outsideVolume;
    return kOk;
}

int System::Set3DConeOrientation(ChannelHandle channel, const float orientation[3])
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (!orientation || !AllFinite(orientation, 3))
        return kErrInvalidParam;
    std::copy(orientation, orientation + 3, c->coneOrientation);
    return kOk;
}

// The mixers let a placed 3D channel feed the reverb send only while this is above -10000.
int System::SetReverbRoom(ChannelHandle channel, int room)
{
    Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    c->reverbRoom = room;
    return kOk;
}

System::ChannelMix System::MixOf(ChannelHandle handle, const Channel& c)
{
    ChannelMix mix;
    // The group's effective volume multiplies the channel's own, and a mute overrides both.
    mix.gain = c.mute ? 0.0f : c.volume * (c.group ? c.group->EffectiveVolume() : 1.0f);
    float pan = c.pan;
    if ((c.mode & k3D) && c.has3D)
    {
        float rel[3] = {c.position3D[0] - m_ListenerPosition[0], c.position3D[1] - m_ListenerPosition[1],
                        c.position3D[2] - m_ListenerPosition[2]};
        const float distance = std::sqrt(Dot3(rel, rel));
        float attenuation = 1.0f;
        if (m_RolloffCallback)
            attenuation = m_RolloffCallback(handle, distance);
        else if (distance > c.minDistance)
            attenuation = c.minDistance / distance;
        // A rolloff callback may return anything; NaN would pass through the clamp, so it is
        // turned into silence first.
        attenuation = std::isfinite(attenuation) ? std::clamp(attenuation, 0.0f, 1.0f) : 0.0f;
        float direction = 0.0f;
        float dopplerPitch = 1.0f;
        // A source at the listener has no direction, and normalising would divide by zero. It
        // stays centred with no Doppler shift.
        if (distance > 0.000001f)
        {
            for (float& v : rel)
                v /= distance;
            // Right of the listener in a left-handed frame: up x forward.
            const float* u = m_ListenerUp;
            const float* f = m_ListenerForward;
            float right[3] = {u[1] * f[2] - u[2] * f[1], u[2] * f[0] - u[0] * f[2], u[0] * f[1] - u[1] * f[0]};
            const float length = std::sqrt(Dot3(right, right));
            // Up and forward need not be unit length, so the result is divided by the cross
            // product's length. If they are parallel there is no right side and the direction
            // stays 0.
            if (length > 0.000001f)
                direction = Dot3(rel, right) / length;
            // Closing speed raises the pitch: (c + listener towards source) / (c - source towards listener).
            const float sound = 340.0f * m_DistanceFactor;
            const float listenerTowards = Dot3(m_ListenerVelocity, rel);
            // rel points from listener to source, so motion towards the listener runs against it
            // and needs the sign flipped.
            const float sourceTowards = -Dot3(c.velocity3D, rel);
            // The floor keeps the divisor positive when a source nears or passes the speed of
            // sound. With a distance factor of 1, a source approaching at 34 gives 340 / 306,
            // about 1.11.
            const float denominator = std::max(sound - sourceTowards, sound * 0.1f);
            const float raw = (sound + listenerTowards) / denominator;
            // The scales stretch only the deviation from 1, so a level of 0 turns Doppler off.
            dopplerPitch = std::clamp(1.0f + (raw - 1.0f) * m_DopplerScale * c.dopplerLevel, 0.1f, 10.0f);
        }
        // A wide spread narrows the image towards the middle.
        direction *= 1.0f - c.spread / 360.0f;
        // At pan level 0.5 and attenuation 0.25, the gain below is multiplied by 0.5 + 0.125 =
        // 0.625.
        pan = c.pan * (1.0f - c.panLevel) + direction * c.panLevel;
        mix.gain *= 1.0f - c.panLevel + attenuation * c.panLevel;
        mix.pitch = dopplerPitch;
    }
    // Balance only lowers the far side: pan 0.5 gives left 0.5 and right 1, while the centre
    // leaves both at 1.
    pan = std::clamp(pan, -1.0f, 1.0f);
    mix.left = std::min(1.0f, 1.0f - pan);
    mix.right = std::min(1.0f, 1.0f + pan);
    return mix;
}

// Gives the figures the mixers would use now, and so may invoke the rolloff callback.
bool System::ComputeChannelMix(ChannelHandle channel, ChannelMix* out)
{
    const Channel* c = Find(channel);
    if (!c || !out)
        return false;
    *out = MixOf(channel, *c);
    return true;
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

// Yields null with kOk for a channel that plays a unit.
int System::GetSound(ChannelHandle channel, Sound** sound) const
{
    const Channel* c = Find(channel);
    if (!c)
        return kErrInvalidHandle;
    if (sound)
        *sound = c->sound;
    return kOk;
}

// Counts channels not paused themselves; those in a paused group or still awaiting their start
// clock are included.
int System::PlayingChannelCount() const
{
    return static_cast<int>(std::count_if(m_Channels.begin(), m_Channels.end(),
                                          [](const auto& c) { return !c.second.paused; }));
}
} // namespace AudioKit
