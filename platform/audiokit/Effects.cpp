// The kit's effect units: biquad low- and high-pass, an echo delay line, three modulated delay
// taps for chorus, a waveshaper and a comb-and-allpass reverb driven by millibel levels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace AudioKit
{
namespace
{
// Size of the per-channel state arrays below. DSP::Process turns away larger channel counts before
// they are used as an index.
constexpr int kMaxChannels = 8;
constexpr double kTwoPi = 6.283185307179586;

// One set of coefficients shared by all channels, with filter memory for each channel. The initial
// values pass the input through unchanged. Design leaves the memory alone, so a parameter can
// change in mid-sound without restarting the filter.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1[kMaxChannels] = {}, z2[kMaxChannels] = {};

    // Coefficients of the standard second-order sections at the cutoff with resonance q.
    void Design(bool highPass, double cutoff, double q, int rate)
    {
        // Keeps the cutoff below half the sample rate: at 48000 Hz the ceiling is 23520 Hz.
        cutoff = std::clamp(cutoff, 10.0, 0.49 * rate);
        // q is a divisor in alpha, so it must stay above zero.
        q = std::max(q, 0.1);
        const double w = kTwoPi * cutoff / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double cosw = std::cos(w);
        // Every coefficient is divided by a0 here, which spares Run that division. For the
        // low-pass, b0 + b1 + b2 equals 1 + a1 + a2, so a constant signal passes at gain 1; for
        // the high-pass the b terms add up to 0 and remove it.
        const double a0 = 1.0 + alpha;
        if (highPass)
        {
            b0 = (1.0 + cosw) / 2.0 / a0;
            b1 = -(1.0 + cosw) / a0;
        }
        else
        {
            b0 = (1.0 - cosw) / 2.0 / a0;
            b1 = (1.0 - cosw) / a0;
        }
        b2 = b0;
        a1 = -2.0 * cosw / a0;
        a2 = (1.0 - alpha) / a0;
    }
    float Run(int channel, float x)
    {
        // Transposed direct form II.
        const double y = b0 * x + z1[channel];
        // z1 takes the old z2, so it has to be updated before z2 is overwritten.
        z1[channel] = b1 * x - a1 * y + z2[channel];
        z2[channel] = b2 * x - a2 * y;
        return static_cast<float>(y);
    }
};

// One delay line per channel, long enough for the longest delay asked for.
struct DelayLine
{
    std::vector<float> data[kMaxChannels];
    // The slot to be written next, common to all channels. The effect using the line advances it
    // once per frame, after the last channel.
    size_t at = 0;

    // Grows the lines and never shrinks them. Growing silences the content and restarts at slot 0.
    // Looking at the first line is enough, because all of them are given the same length.
    void Ensure(size_t length)
    {
        if (data[0].size() >= length)
            return;
        for (auto& line : data)
            line.assign(length, 0.0f);
        at = 0;
    }
    size_t Size() const { return data[0].size(); }
    // Reads `delay` samples behind the write slot, blending two neighbours for a fractional delay.
    // With 100 slots, at = 10 and delay 20.5, the position is 89.5, so slots 89 and 90 count half
    // each. Adding n keeps the position from going negative while the delay is no longer than the
    // line.
    float Read(int channel, double delay) const
    {
        const size_t n = Size();
        const double position = static_cast<double>(at) + static_cast<double>(n) - delay;
        const size_t i0 = static_cast<size_t>(position) % n;
        const double frac = position - std::floor(position);
        const size_t i1 = (i0 + 1) % n;
        return static_cast<float>(data[channel][i0] * (1.0 - frac) + data[channel][i1] * frac);
    }
};

// Millibels are hundredths of a decibel, here turned into an amplitude factor: 0 gives 1, -2000
// gives 0.1 and -10000 gives 0.00001.
float FromMillibels(float mb) { return std::pow(10.0f, mb / 2000.0f); }
} // namespace

struct DSP::State
{
    Biquad biquad;
    // What the biquad was last designed for. The rate of 0 never matches a rate that Process
    // accepts, so the first block always designs the filter.
    float designedCutoff = -1.0f, designedQ = -1.0f;
    int designedRate = 0;
    DelayLine delay;
    // Chorus modulation angle in radians, carried from block to block so the sweep does not jump.
    double phase = 0.0;
    // Reverb: four combs and two allpasses per channel.
    std::vector<float> combs[kMaxChannels][4];
    // Each comb has its own position, because the line lengths differ.
    size_t combAt[kMaxChannels][4] = {};
    // Memory of the low-pass inside each comb's feedback path.
    float combLow[kMaxChannels][4] = {};
    std::vector<float> allpasses[kMaxChannels][2];
    size_t allpassAt[kMaxChannels][2] = {};
    // Rate the reverb lines were sized for; 0 makes the first block allocate them.
    int reverbRate = 0;
};

DSP::DSP(int type) : m_Type(type), m_State(std::make_unique<State>())
{
    // Defaults of the kit's own units, overwritten by whoever uploads parameters.
    switch (type)
    {
    case kDspLowPass:
    case kDspHighPass:
        m_Parameters[0] = 5000.0f;
        m_Parameters[1] = 1.0f;
        break;
    case kDspEcho:
        // Process reads these as delay in milliseconds, decay ratio, dry level (3) and wet level
        // (4).
        m_Parameters[0] = 500.0f;
        m_Parameters[1] = 0.5f;
        m_Parameters[3] = 1.0f;
        m_Parameters[4] = 1.0f;
        break;
    case kDspDistortion:
        m_Parameters[0] = 0.5f;
        break;
    case kDspChorus:
        // Dry level, then the levels of the three taps. After them come the delay in milliseconds,
        // the modulation rate in Hz and the depth as a fraction of the delay: 0.03 of 40 ms sweeps
        // 1.2 ms either way.
        m_Parameters[0] = m_Parameters[1] = m_Parameters[2] = m_Parameters[3] = 0.5f;
        m_Parameters[4] = 40.0f;
        m_Parameters[5] = 0.8f;
        m_Parameters[6] = 0.03f;
        break;
    case kDspSfxReverb:
        m_Parameters[1] = -10000.0f; // room: off
        m_Parameters[3] = 1.0f;
        m_Parameters[4] = 0.5f;
        m_Parameters[5] = -10000.0f;
        m_Parameters[8] = 0.04f;
        m_Parameters[9] = m_Parameters[10] = 100.0f;
        m_Parameters[11] = 5000.0f;
        m_Parameters[13] = 250.0f;
        break;
    default:
        break;
    }
}

// Leaves the chain first, so that no group keeps a pointer to a destroyed unit.
DSP::~DSP() { Remove(); }

// Infinite and NaN values are refused because they would stay in the feedback lines and filter
// memory long after the parameter was corrected. Ranges that depend on the unit type are not
// checked here.
int DSP::SetParameter(int index, float value)
{
    if (index < 0 || index >= 16 || !std::isfinite(value))
        return kErrInvalidParam;
    m_Parameters[index] = value;
    return kOk;
}

int DSP::GetParameter(int index, float* value) const
{
    if (index < 0 || index >= 16 || value == nullptr)
        return kErrInvalidParam;
    *value = m_Parameters[index];
    return kOk;
}

int DSP::SetBypass(bool bypass)
{
    m_Bypass = bypass;
    return kOk;
}

int DSP::SetActive(bool active)
{
    m_Active = active;
    return kOk;
}

// Does nothing for a unit outside any chain, so AddDSP and the destructor can call it
// unconditionally.
int DSP::Remove()
{
    if (m_Chain != nullptr)
    {
        auto& units = m_Chain->m_Units;
        units.erase(std::remove(units.begin(), units.end(), this), units.end());
        m_Chain = nullptr;
    }
    return kOk;
}

int ChannelGroup::AddDSP(DSP* unit)
{
    if (unit == nullptr)
        return kErrInvalidParam;
    // Detaching first keeps a unit in one chain at most. Adding it again to the same group moves
    // it to the end.
    unit->Remove();
    unit->m_Chain = this;
    m_Units.push_back(unit);
    return kOk;
}

// Works in place on interleaved samples and carries its state over to the next block. A bypassed
// or inactive unit, or an unusable layout, leaves the buffer unchanged.
void DSP::Process(float* buffer, uint32_t frames, int channels, int rate)
{
    if (m_Bypass || !m_Active || channels <= 0 || channels > kMaxChannels || rate <= 0)
        return;
    State& s = *m_State;
    const float* p = m_Parameters;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    switch (m_Type)
    {
    case kDspLowPass:
    case kDspHighPass:
    {
        // The sines and cosines are worked out only when a value differs from the last design, not
        // for each block.
        if (p[0] != s.designedCutoff || p[1] != s.designedQ || rate != s.designedRate)
        {
            s.biquad.Design(m_Type == kDspHighPass, p[0], p[1], rate);
            s.designedCutoff = p[0];
            s.designedQ = p[1];
            s.designedRate = rate;
        }
        for (size_t i = 0; i < count; ++i)
            buffer[i] = s.biquad.Run(static_cast<int>(i % static_cast<size_t>(channels)), buffer[i]);
        break;
    }
    case kDspEcho:
    {
        // The line holds input plus fed-back echoes; the first echo comes at the delay,
        // scaled by the decay ratio.
        const size_t delay = std::max<size_t>(1, static_cast<size_t>(std::lround(p[0] * 0.001 * rate)));
        s.delay.Ensure(delay);
        // The echo reads and writes the same slot, so the line's length is the delay and must
        // match exactly; Ensure alone would leave a line that is too long. Changing the delay
        // therefore drops the echoes still sounding.
        if (s.delay.Size() != delay)
        {
            for (auto& line : s.delay.data)
                line.assign(delay, 0.0f);
            s.delay.at = 0;
        }
        const float decay = p[1], dry = p[3], wet = p[4];
        for (uint32_t f = 0; f < frames; ++f)
        {
            for (int c = 0; c < channels; ++c)
            {
                // The old content is read before the slot is refilled, and the slot takes x before
                // x becomes the output. With decay 0.5 and both levels at 1, a single 1.0 comes
                // out as 1.0, then 0.5 one delay later and 0.25 after two.
                float& slot = s.delay.data[c][s.delay.at];
                const float delayed = slot;
                float& x = buffer[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                slot = x + delayed * decay;
                x = dry * x + wet * decay * delayed;
            }
            s.delay.at = (s.delay.at + 1) % delay;
        }
        break;
    }
    case kDspDistortion:
    {
        // The cap below 1 keeps the divisor in k above zero. Level 0.5 gives k = 2, so an input of
        // 0.5 becomes 3 * 0.5 / 2 = 0.75, while 1 and -1 map to themselves.
        const float level = std::clamp(p[0], 0.0f, 0.999f);
        const float k = 2.0f * level / (1.0f - level);
        for (size_t i = 0; i < count; ++i)
            buffer[i] = (1.0f + k) * buffer[i] / (1.0f + k * std::fabs(buffer[i]));
        break;
    }
    case kDspChorus:
    {
        // Three taps around the delay, their modulation a third of a cycle apart.
        const double base = std::max(0.1f, p[4]) * 0.001 * rate;
        const double depth = std::clamp(p[6], 0.0f, 1.0f) * base;
        // Room for the longest swing, with spare slots for the interpolation. The line may be
        // longer than this after an earlier, larger delay, so its real size is fetched next.
        s.delay.Ensure(static_cast<size_t>(base + depth) + 4);
        const size_t n = s.delay.Size();
        const double step = kTwoPi * std::max(0.0f, p[5]) / rate;
        for (uint32_t f = 0; f < frames; ++f)
        {
            for (int c = 0; c < channels; ++c)
            {
                float& x = buffer[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                // Stored before the taps are read and before x is replaced, so the line holds pure
                // input and the chorus has no feedback.
                s.delay.data[c][s.delay.at] = x;
                float out = p[0] * x;
                for (int tap = 0; tap < 3; ++tap)
                {
                    // The sine can carry the delay to the ends of the line; the clamp on the next
                    // line holds it between 1 and n - 2 samples.
                    const double d = base + depth * std::sin(s.phase + tap * kTwoPi / 3.0);
                    out += p[1 + tap] * s.delay.Read(c, std::clamp(d, 1.0, static_cast<double>(n - 2)));
                }
                x = out;
            }
            // Position and phase move once per frame, outside the channel loop, so all channels
            // share the same modulation.
            s.delay.at = (s.delay.at + 1) % n;
            s.phase = std::fmod(s.phase + step, kTwoPi);
        }
        break;
    }
    case kDspSfxReverb:
    {
        static const double kCombSeconds[4] = {0.0297, 0.0371, 0.0411, 0.0437};
        static const double kAllpassSeconds[2] = {0.005, 0.0017};
        // Lines are built for all kMaxChannels, so a later change of channel count needs no
        // rebuild. A change of rate clears the tail.
        if (s.reverbRate != rate)
        {
            for (int c = 0; c < kMaxChannels; ++c)
            {
                for (int i = 0; i < 4; ++i)
                {
                    // Channels get slightly different lengths so the tail spreads.
                    s.combs[c][i].assign(static_cast<size_t>(kCombSeconds[i] * rate) + static_cast<size_t>(c) * 7, 0.0f);
                    s.combAt[c][i] = 0;
                    s.combLow[c][i] = 0.0f;
                }
                for (int i = 0; i < 2; ++i)
                {
                    s.allpasses[c][i].assign(static_cast<size_t>(kAllpassSeconds[i] * rate) + 1, 0.0f);
                    s.allpassAt[c][i] = 0;
                }
            }
            s.reverbRate = rate;
        }
        // Capped at 0 millibels, so dry, room and roomHF can only attenuate.
        const float dry = FromMillibels(std::min(p[0], 0.0f));
        const float room = FromMillibels(std::min(p[1], 0.0f));
        const float roomHF = FromMillibels(std::min(p[2], 0.0f));
        const float decayTime = std::max(p[3], 0.1f);
        const float level = FromMillibels(p[7]) * room;
        // Damping inside the combs from the high-frequency ratio and level.
        const float damping = std::clamp(1.0f - roomHF * std::min(p[4], 1.0f), 0.0f, 0.95f);
        // Below -80 dB the reverb is skipped and only the dry level applies. The default room of
        // -10000 gives a factor of 0.00001, which lands here while parameter 7 is 0. The lines are
        // not advanced meanwhile and keep their content.
        if (level < 0.0001f)
        {
            for (size_t i = 0; i < count; ++i)
                buffer[i] *= dry;
            break;
        }
        for (uint32_t f = 0; f < frames; ++f)
        {
            for (int c = 0; c < channels; ++c)
            {
                float& x = buffer[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
                float wet = 0.0f;
                for (int i = 0; i < 4; ++i)
                {
                    std::vector<float>& line = s.combs[c][i];
                    size_t& at = s.combAt[c][i];
                    // Chosen so the loop falls by 60 dB, a factor of 0.001, over decayTime. A line
                    // of 1425 samples at 48000 Hz with 1 second gives 10^(-0.089), about 0.815 per
                    // pass. Longer lines get less feedback, so all combs fade at the same pace.
                    const float feedback = std::pow(10.0f, -3.0f * static_cast<float>(line.size()) / rate / decayTime);
                    const float out = line[at];
                    // The damped value must be ready before the line is written, as it is what
                    // feeds back; highs fade faster than lows this way. The undamped `out` goes to
                    // the mix.
                    s.combLow[c][i] = out * (1.0f - damping) + s.combLow[c][i] * damping;
                    line[at] = x + s.combLow[c][i] * feedback;
                    at = (at + 1) % line.size();
                    wet += out;
                }
                // Averages the four combs.
                wet *= 0.25f;
                for (int i = 0; i < 2; ++i)
                {
                    std::vector<float>& line = s.allpasses[c][i];
                    size_t& at = s.allpassAt[c][i];
                    const float delayed = line[at];
                    // An allpass section with gain 0.5: it smears the echoes in time without
                    // favouring any frequency. The two sections run in series, each taking the
                    // `wet` left by the one before.
                    const float in = wet + delayed * 0.5f;
                    line[at] = in;
                    wet = delayed - in * 0.5f;
                    at = (at + 1) % line.size();
                }
                // x is replaced only now, because all four combs needed the original input.
                x = dry * x + level * wet;
            }
        }
        break;
    }
    case kDspCustom:
    {
        // Without a callback the block passes through unchanged.
        if (m_Read == nullptr)
            break;
        // The callback reads the block and writes over the buffer, which already holds it.
        const std::vector<float> in(buffer, buffer + count);
        m_Read(this, in.data(), buffer, frames, channels);
        break;
    }
    default:
        break;
    }
}

// The system owns the new unit; the caller's pointer is good until ReleaseDSP. The result is
// nulled before the other checks, so a failed call does not leave an old pointer behind.
// kDspCustom is refused here because such a unit needs the callback that CreateDSP takes.
int System::CreateDSPByType(int type, DSP** unit)
{
    if (unit == nullptr)
        return kErrInvalidParam;
    *unit = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    if (type != kDspLowPass && type != kDspHighPass && type != kDspEcho && type != kDspDistortion &&
        type != kDspChorus && type != kDspSfxReverb)
        return kErrInvalidParam;
    m_Units.push_back(std::unique_ptr<DSP>(new DSP(type)));
    *unit = m_Units.back().get();
    return kOk;
}

int System::CreateDSP(const DspDescription& description, DSP** unit)
{
    if (unit == nullptr)
        return kErrInvalidParam;
    *unit = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    // Checked before anything is created, so a failure adds no unit.
    if (description.read == nullptr)
        return kErrInvalidParam;
    m_Units.push_back(std::unique_ptr<DSP>(new DSP(kDspCustom)));
    DSP* made = m_Units.back().get();
    made->m_Read = description.read;
    made->m_UserData = description.userData;
    *unit = made;
    return kOk;
}

int System::ReleaseDSP(DSP* unit)
{
    // Compares addresses only, so a null or already released pointer is answered with an error and
    // never followed.
    auto it = std::find_if(m_Units.begin(), m_Units.end(), [unit](const auto& u) { return u.get() == unit; });
    if (it == m_Units.end())
        return kErrInvalidHandle;
    // The channels it generates end with it.
    for (auto c = m_Channels.begin(); c != m_Channels.end();)
        c = c->second.generator == unit ? m_Channels.erase(c) : std::next(c);
    // Comes after the channels, whose `generator` refers to this unit. The unit's destructor then
    // takes it out of its chain.
    m_Units.erase(it);
    return kOk;
}
// The unit is owned by the region and is run by System::MixReverbs directly.
Reverb3D::Reverb3D() : m_Unit(new DSP(kDspSfxReverb))
{
    m_Unit->SetParameter(0, -10000.0f); // the region adds only its wet part
    // Passes the member to a function that assigns to that same member; the self-assignment is
    // harmless, and the call serves to load the unit's parameters.
    SetProperties(m_Properties);
}

int Reverb3D::Set3DAttributes(const float position[3], float minDistance, float maxDistance)
{
    // Written as negated comparisons so that NaN is refused as well. A null position keeps the old
    // one while the distances are still updated.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    if (position)
        std::copy(position, position + 3, m_Position);
    m_Min = minDistance;
    m_Max = maxDistance;
    return kOk;
}

int Reverb3D::SetProperties(const ReverbProperties& properties)
{
    m_Properties = properties;
    // The order must match the parameter indices DSP::Process reads: 0 dry, 1 room, 2 roomHF, 3
    // decay time, 4 decay ratio and 7 reverb level. The first entry is fixed, which keeps the dry
    // part at -100 dB whatever the properties say.
    const float values[14] = {-10000.0f,
                              static_cast<float>(properties.room),
                              static_cast<float>(properties.roomHF),
                              properties.decayTime,
                              properties.decayHFRatio,
                              static_cast<float>(properties.reflections),
                              properties.reflectionsDelay,
                              static_cast<float>(properties.reverb),
                              properties.reverbDelay,
                              properties.diffusion,
                              properties.density,
                              properties.hfReference,
                              static_cast<float>(properties.roomLF),
                              properties.lfReference};
    for (int i = 0; i < 14; ++i)
        m_Unit->SetParameter(i, values[i]);
    return kOk;
}

int Reverb3D::SetActive(bool active)
{
    // The region's own switch, read by System::MixReverbs; the unit inside keeps its separate
    // active flag.
    m_Active = active;
    return kOk;
}

// Full strength up to m_Min, none from m_Max on, and a straight line between: with 10 and 30, a
// distance of 15 gives (30 - 15) / 20 = 0.75. When both distances are equal one of the two tests
// always returns, so the division never sees zero.
float Reverb3D::Weight(const float at[3]) const
{
    const float dx = at[0] - m_Position[0], dy = at[1] - m_Position[1], dz = at[2] - m_Position[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= m_Min)
        return 1.0f;
    if (d >= m_Max)
        return 0.0f;
    return (m_Max - d) / (m_Max - m_Min);
}

int System::CreateReverb3D(Reverb3D** reverb)
{
    if (reverb == nullptr)
        return kErrInvalidParam;
    *reverb = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    m_Reverbs.push_back(std::unique_ptr<Reverb3D>(new Reverb3D()));
    *reverb = m_Reverbs.back().get();
    return kOk;
}

int System::ReleaseReverb3D(Reverb3D* reverb)
{
    // Matches by address as ReleaseDSP does, so an unknown pointer is not followed.
    auto it = std::find_if(m_Reverbs.begin(), m_Reverbs.end(), [reverb](const auto& r) { return r.get() == reverb; });
    if (it == m_Reverbs.end())
        return kErrInvalidHandle;
    m_Reverbs.erase(it);
    return kOk;
}

// Adds every audible region to `out`, each fed with the same `send`, so the regions work side by
// side and not in series. `send` must hold `frames` frames in the output layout, and `out` must
// not be longer than it.
void System::MixReverbs(const std::vector<float>& send, std::vector<float>& out, uint32_t frames)
{
    std::vector<float> wet(send.size());
    for (auto& reverb : m_Reverbs)
    {
        const float weight = reverb->m_Active ? reverb->Weight(m_ListenerPosition) : 0.0f;
        // A region out of reach is not processed at all, so its tail stands still until the
        // listener comes back.
        if (weight <= 0.0f)
            continue;
        // Copied afresh for each region because Process overwrites its buffer. The sizes are
        // equal, so nothing is reallocated.
        wet = send;
        reverb->m_Unit->Process(wet.data(), frames, m_Settings.outputChannels, m_Settings.outputRate);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += weight * wet[i];
    }
}
} // namespace AudioKit
