/*
 * Wraps the kit's built-in effects as components: low-pass, high-pass, echo, distortion, chorus
 * and reverb. The base class looks after the kit unit: it creates it on demand, lifts its bypass
 * when the behaviour joins its manager, sets it again on leaving and releases it at the end. Each
 * filter keeps its settings in its own fields; CheckConsistency clamps them, and Update sends them
 * to the unit by parameter index through Upload. The fields are the lasting state, so a unit can
 * be dropped and made again, provided Update follows. Transfer stores the fields, and Register
 * announces the six classes to the class registry.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Needs low <= high. For the range 10 to 22000, a value of 25000 becomes 22000 and 3 becomes 10.
float FilterClamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

// Rows 0 to 26 of the reverb presets: room, roomHF, decay time, decay HF ratio, reflections,
// reverb level, reverb delay, diffusion, density (room LF 0, HF reference 5000 and LF
// reference 250 in every row). Row 0 is reverb off.
struct ReverbPresetRow
{
    int room, roomHF;
    float decayTime, decayHFRatio;
    int reflections, reverb;
    float reverbDelay, diffusion, density;
};
// The preset number is the index, so the order of rows is fixed by stored data, and the size must
// agree with the bounds in ApplyPreset. The rows all lie within the ranges of
// AudioReverbFilter::CheckConsistency; a new one should too, because Update uploads a row without
// clamping it.
const ReverbPresetRow kReverbPresets[27] = {
    {-10000, -10000, 1.0f, 1.0f, -2602, 200, 0.011f, 0, 0},
    {-1000, -100, 1.49f, 0.83f, -2602, 200, 0.011f, 100, 100},
    {-1000, -6000, 0.17f, 0.1f, -1204, 207, 0.002f, 100, 100},
    {-1000, -454, 0.4f, 0.83f, -1646, 53, 0.003f, 100, 100},
    {-1000, -1200, 1.49f, 0.54f, -370, 1030, 0.011f, 100, 60},
    {-1000, -6000, 0.5f, 0.1f, -1376, -1104, 0.004f, 100, 100},
    {-1000, -300, 2.31f, 0.64f, -711, 83, 0.017f, 100, 100},
    {-1000, -476, 4.32f, 0.59f, -789, -289, 0.03f, 100, 100},
    {-1000, -500, 3.92f, 0.7f, -1230, -2, 0.029f, 100, 100},
    {-1000, 0, 2.91f, 1.3f, -602, -302, 0.022f, 100, 100},
    {-1000, -698, 7.24f, 0.33f, -1166, 16, 0.03f, 100, 100},
    {-1000, -1000, 10.05f, 0.23f, -602, 198, 0.03f, 100, 100},
    {-1000, -4000, 0.3f, 0.1f, -1831, -1630, 0.03f, 100, 100},
    {-1000, -300, 1.49f, 0.59f, -1219, 441, 0.011f, 100, 100},
    {-1000, -237, 2.7f, 0.79f, -1214, 395, 0.02f, 100, 100},
    {-1000, -270, 1.49f, 0.86f, -1204, -4, 0.011f, 100, 100},
    {-1000, -3300, 1.49f, 0.54f, -2560, -229, 0.088f, 79, 100},
    {-1000, -800, 1.49f, 0.67f, -2273, -1691, 0.011f, 50, 100},
    {-1000, -2500, 1.49f, 0.21f, -2780, -1434, 0.1f, 27, 100},
    {-1000, -1000, 1.49f, 0.83f, -10000, 500, 0.025f, 100, 100},
    {-1000, -2000, 1.49f, 0.5f, -2466, -1926, 0.1f, 21, 100},
    {-1000, 0, 1.65f, 1.5f, -1363, -1153, 0.012f, 100, 100},
    {-1000, -1000, 2.81f, 0.14f, 429, 1023, 0.021f, 80, 60},
    {-1000, -4000, 1.49f, 0.1f, -449, 1700, 0.011f, 100, 100},
    {-1000, 0, 8.39f, 1.39f, -115, 985, 0.03f, 100, 100},
    {-1000, -400, 17.23f, 0.56f, -1713, -613, 0.03f, 100, 100},
    {-1000, -151, 7.56f, 0.91f, -626, 774, 0.03f, 100, 100},
};

// The base class is registered first, because the registration of T refers to it by ID.
template <class T>
void RegisterFilterClass()
{
    EnsureClassRegistered(AudioFilter::kClassId);
    RegisterClass(T::kClassId, AudioFilter::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}
} // namespace

// Only notes the kind of unit; the unit itself is made later by CreateUnit.
AudioFilter::AudioFilter(MemoryLabel label, int mode, int unitType) : Behaviour(label, mode), m_UnitType(unitType) {}

AudioFilter::~AudioFilter() { ReleaseUnit(); }

// Despite its name this returns the cast pointer, or null when the object is no audio filter.
AudioFilter* IsAudioFilter(Object* object) { return dynamic_cast<AudioFilter*>(object); }

// Does nothing if a unit exists or the filter has no unit type. It uses only a kit that is already
// running; without one, or when creation fails, m_Unit stays null and a later call can try again.
// The new unit still has the kit's own parameters, so callers follow up with Update.
void AudioFilter::CreateUnit()
{
    if (m_Unit != nullptr || m_UnitType == kNoUnit)
        return;
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr || system->CreateDSPByType(m_UnitType, &m_Unit) != AudioKit::kOk)
    {
        m_Unit = nullptr;
        return;
    }
    m_Unit->SetUserData(this);
    // A disabled filter starts bypassed and lets sound through unchanged until AddToManager runs.
    m_Unit->SetBypass(!GetEnabled());
}

AudioKit::DSP* AudioFilter::GetOrCreateUnit()
{
    if (m_Unit == nullptr)
    {
        CreateUnit();
        // Without the upload a unit remade after a kit restart would run on the kit's defaults.
        Update();
    }
    return m_Unit;
}

void AudioFilter::ReleaseUnit()
{
    if (m_Unit == nullptr)
        return;
    // A unit of a kit that has since closed went with it.
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
        system->ReleaseDSP(m_Unit);
    m_Unit = nullptr;
}

// Behaviour's own loading comes first. Without a unit the uploads do nothing, but a reverb still
// copies its preset into its fields here.
void AudioFilter::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    Update();
}

// The settings are uploaded before the bypass is lifted, so that sound is not processed with the
// kit's defaults in between.
void AudioFilter::AddToManager()
{
    if (m_Unit == nullptr)
        CreateUnit();
    Update();
    if (m_Unit != nullptr)
        m_Unit->SetBypass(false);
}

// The unit is kept and only bypassed, so enabling the filter again needs no new one.
void AudioFilter::RemoveFromManager()
{
    if (m_Unit != nullptr)
        m_Unit->SetBypass(true);
}

// Without a unit the value is simply not sent; it stays in the filter's field, and the Update
// after the unit's creation sends it. This is why Update may be called at any time.
void AudioFilter::Upload(int index, float value)
{
    if (m_Unit != nullptr)
        m_Unit->SetParameter(index, value);
}

// ---- low-pass ----

AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, int mode) : AudioFilter(label, mode, AudioKit::kDspLowPass)
{
    // Gives a fresh filter its curve key at once, as an empty curve is filled in there.
    CheckConsistency();
}

void AudioLowPassFilter::Update()
{
    Upload(0, m_CutoffFrequency);
    Upload(1, m_LowpassResonanceQ);
}

void AudioLowPassFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_CutoffFrequency = FilterClamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_LowpassResonanceQ = FilterClamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    // An empty curve gets one key at distance 0, derived from the cutoff after clamping, which
    // keeps it between 0 (cutoff 22000) and just under 1 (cutoff 10). A curve that has keys is
    // left alone, so later changes of the cutoff do not alter it.
    if (lowpassLevelCustomCurve.GetKeyCount() == 0)
    {
        lowpassLevelCustomCurve.AddKey(AnimationCurve::Key(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
        lowpassLevelCustomCurve.ResetCache();
    }
}

void AudioLowPassFilter::SetDefaultValues()
{
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    // The old keys must go, or CheckConsistency would keep them. It then adds one key of 1 - 5000
    // / 22000, about 0.773.
    lowpassLevelCustomCurve.GetKeys().clear();
    CheckConsistency();
}

// ---- high-pass ----

AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, int mode) : AudioFilter(label, mode, AudioKit::kDspHighPass) {}

void AudioHighPassFilter::Update()
{
    Upload(0, m_CutoffFrequency);
    Upload(1, m_HighpassResonanceQ);
}

// Clamps the fields only; the unit hears of the result at the next Update.
void AudioHighPassFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_CutoffFrequency = FilterClamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = FilterClamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::SetDefaultValues()
{
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

// ---- echo ----

AudioEchoFilter::AudioEchoFilter(MemoryLabel label, int mode) : AudioFilter(label, mode, AudioKit::kDspEcho) {}

// The indices are the kit's parameter numbers. Index 2 is not sent, so the unit keeps the kit's
// value for it, and dry comes before wet here, unlike in the stored form.
void AudioEchoFilter::Update()
{
    Upload(0, static_cast<float>(m_Delay));
    Upload(1, m_DecayRatio);
    Upload(3, m_DryMix);
    Upload(4, m_WetMix);
}

void AudioEchoFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Stored unsigned, compared signed: a value with the top bit set is below the range.
    const int32_t delay = static_cast<int32_t>(m_Delay);
    // A stored 0xFFFFFFFF reads as -1 and becomes 10, where an unsigned comparison would have made
    // it 5000; 6000 becomes 5000.
    m_Delay = static_cast<uint32_t>(std::clamp<int32_t>(delay, 10, 5000));
    m_DecayRatio = FilterClamp(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = FilterClamp(m_WetMix, 0.0f, 1.0f);
    m_DryMix = FilterClamp(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::SetDefaultValues()
{
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = m_DryMix = 1.0f;
}

// ---- distortion ----

AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, int mode)
    : AudioFilter(label, mode, AudioKit::kDspDistortion)
{
}

// This effect has a single parameter, at index 0.
void AudioDistortionFilter::Update() { Upload(0, m_DistortionLevel); }

void AudioDistortionFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_DistortionLevel = FilterClamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::SetDefaultValues() { m_DistortionLevel = 0.5f; }

// ---- chorus ----

AudioChorusFilter::AudioChorusFilter(MemoryLabel label, int mode) : AudioFilter(label, mode, AudioKit::kDspChorus) {}

void AudioChorusFilter::Update()
{
    // The position in the array is the kit's parameter index, so the order must not change: the
    // delay is 4, the rate 5 and the depth 6.
    const float values[7] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        Upload(i, values[i]);
}

void AudioChorusFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The loop goes over pointers so that the clamped value lands in the fields themselves. Depth
    // shares the 0 to 1 range of the mixes.
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        *mix = FilterClamp(*mix, 0.0f, 1.0f);
    m_Delay = FilterClamp(m_Delay, 0.1f, 100.0f);
    m_Rate = FilterClamp(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::SetDefaultValues()
{
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

// ---- reverb ----

AudioReverbFilter::AudioReverbFilter(MemoryLabel label, int mode) : AudioFilter(label, mode, AudioKit::kDspSfxReverb) {}

// Copies a preset row over the fields, replacing values set by hand. Preset 1, for example, gives
// room -1000, room HF -100 and a decay time of 1.49. The dry level, room rolloff and reflections
// delay are not part of a row and keep their values.
void AudioReverbFilter::ApplyPreset()
{
    // Any number outside the table means the fields hold the user's own settings and stay as they
    // are. The check also guards the array access below.
    if (m_ReverbPreset < 0 || m_ReverbPreset > 26)
        return;
    const ReverbPresetRow& row = kReverbPresets[m_ReverbPreset];
    m_Room = static_cast<float>(row.room);
    m_RoomHF = static_cast<float>(row.roomHF);
    m_RoomLF = 0.0f;
    m_ReflectionsLevel = static_cast<float>(row.reflections);
    m_ReverbLevel = static_cast<float>(row.reverb);
    m_DecayTime = row.decayTime;
    m_DecayHFRatio = row.decayHFRatio;
    m_ReverbDelay = row.reverbDelay;
    // Both references and the room LF above are the same for every preset, so the table has no
    // columns for them.
    m_HFReference = 5000.0f;
    m_LFReference = 250.0f;
    m_Diffusion = row.diffusion;
    m_Density = row.density;
}

void AudioReverbFilter::Update()
{
    // Must run before the values are gathered. While a preset from 0 to 26 is chosen, a change to
    // one of its fields lasts only until the next Update.
    ApplyPreset();
    // Array position is the kit's parameter index, from 0 for the dry level to 13 for the LF
    // reference. The order differs from that of the stored form in Transfer, so the two lists
    // cannot be swapped or merged.
    const float values[14] = {m_DryLevel,         m_Room,         m_RoomHF,      m_DecayTime,   m_DecayHFRatio,
                              m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                              m_Density,          m_HFReference,  m_RoomLF,      m_LFReference};
    for (int i = 0; i < 14; ++i)
        Upload(i, values[i]);
}

void AudioReverbFilter::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // These four levels share a range with 0 as its top; the reflections and reverb levels below
    // may go above 0 and are clamped separately.
    for (float* level : {&m_DryLevel, &m_Room, &m_RoomHF, &m_RoomLF})
        *level = FilterClamp(*level, -10000.0f, 0.0f);
    m_RoomRolloff = FilterClamp(m_RoomRolloff, 0.0f, 10.0f);
    m_DecayTime = FilterClamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = FilterClamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = FilterClamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = FilterClamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = FilterClamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = FilterClamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = FilterClamp(m_Density, 0.0f, 100.0f);
    m_HFReference = FilterClamp(m_HFReference, 20.0f, 20000.0f);
    m_LFReference = FilterClamp(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::SetDefaultValues()
{
    m_DryLevel = m_Room = m_RoomHF = m_RoomLF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_LFReference = 250.0f;
    // Set along with the fields, since a preset left over from before would overwrite these
    // defaults at the next Update.
    m_ReverbPreset = kUserPreset;
}

namespace AudioFilterClasses
{
// The flag makes repeated calls harmless: the registrations are added once per process.
void Register()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddClassRegistration(AudioLowPassFilter::kClassId, &RegisterFilterClass<AudioLowPassFilter>);
    AddClassRegistration(AudioHighPassFilter::kClassId, &RegisterFilterClass<AudioHighPassFilter>);
    AddClassRegistration(AudioEchoFilter::kClassId, &RegisterFilterClass<AudioEchoFilter>);
    AddClassRegistration(AudioDistortionFilter::kClassId, &RegisterFilterClass<AudioDistortionFilter>);
    AddClassRegistration(AudioChorusFilter::kClassId, &RegisterFilterClass<AudioChorusFilter>);
    AddClassRegistration(AudioReverbFilter::kClassId, &RegisterFilterClass<AudioReverbFilter>);
}
} // namespace AudioFilterClasses

// ---- stored forms: the Behaviour part, then each filter's fields, no alignment of their own ----

namespace
{
// The low-pass filter's distance curve as a stored field.
struct AudioFilterCurveField
{
    // A reference, so that reading stored data fills the filter's own curve and not a copy.
    AnimationCurve& curve;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAnimationCurve(curve, transfer);
    }
};
} // namespace

template <class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // The low-pass filter is the only one here that sets a version for its stored form. The number
    // has to change together with the field list below.
    transfer.SetVersion(3);
    // A remap pass deals with object references. The filter's own fields are plain values, so they
    // are skipped, while the Behaviour part above is still visited. The other filters do the same.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
        AudioFilterCurveField curve{lowpassLevelCustomCurve};
        transfer.Transfer(curve, "lowpassLevelCustomCurve");
    }
}

template <class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    // The base part comes first in every filter, and the binary form follows the order of the
    // calls, so moving one changes the layout of stored data.
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
    }
}

template <class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_DecayRatio, "m_DecayRatio");
        // Stored wet before dry.
        transfer.Transfer(m_WetMix, "m_WetMix");
        transfer.Transfer(m_DryMix, "m_DryMix");
    }
}

template <class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
        transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

template <class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_DryMix, "m_DryMix");
        transfer.Transfer(m_WetMix1, "m_WetMix1");
        transfer.Transfer(m_WetMix2, "m_WetMix2");
        transfer.Transfer(m_WetMix3, "m_WetMix3");
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_Rate, "m_Rate");
        transfer.Transfer(m_Depth, "m_Depth");
    }
}

template <class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemap)
    {
        // The stored order is not the parameter order of Update: the reflections delay comes near
        // the end, and the room rolloff is stored though it is not uploaded. The preset is stored
        // next to the values, and if it names a row, that row replaces the loaded values at the
        // Update in OnAfterLoad.
        transfer.Transfer(m_DryLevel, "m_DryLevel");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
        transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    }
}

// The Transfer templates have their bodies in this file, so these lines must stay here, below
// them.
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)
