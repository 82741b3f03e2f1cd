/*
 * Gives each reverb zone one 3D reverb of the kit and keeps its position, distances and sound in
 * step with the zone. The sound comes from a fixed preset table or from the zone's own fields, and
 * both end up in one property record that is pushed to the kit. Loading or resetting copies the
 * preset into the fields, so that they show what is heard. Registering with the manager creates
 * the kit reverb if needed and switches it on; unregistering only switches it off. The reverb
 * itself is released when the zone is destroyed.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
// Rows 0 to 26: room, room HF, decay time, decay HF ratio, reflections, reflections delay,
// reverb, reverb delay, diffusion, density (room LF 0, HF reference 5000, LF reference 250).
struct ZonePresetRow
{
    int room, roomHF;
    float decayTime, decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay, diffusion, density;
};
// Indexed directly by m_ReverbPreset, as are the two tables below, so the three must keep the same
// 27 entries in the same order. Each row lies within the ranges that CheckConsistency keeps: the
// longest decay here is 17.23 against a limit of 20, for instance. A preset copied into the fields
// therefore passes that check unchanged.
const ZonePresetRow kZonePresets[27] = {
    {-10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0, 0},
    {-1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100},
    {-1000, -6000, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100, 100},
    {-1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100, 100},
    {-1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100, 60},
    {-1000, -6000, 0.5f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100, 100},
    {-1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100, 100},
    {-1000, -476, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100, 100},
    {-1000, -500, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100, 100},
    {-1000, 0, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100, 100},
    {-1000, -698, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100, 100},
    {-1000, -1000, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100, 100},
    {-1000, -4000, 0.3f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100, 100},
    {-1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100, 100},
    {-1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.020f, 100, 100},
    {-1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100, 100},
    {-1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79, 100},
    {-1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50, 100},
    {-1000, -2500, 1.49f, 0.21f, -2780, 0.300f, -1434, 0.100f, 27, 100},
    {-1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100, 100},
    {-1000, -2000, 1.49f, 0.50f, -2466, 0.179f, -1926, 0.100f, 21, 100},
    {-1000, 0, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100, 100},
    {-1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80, 60},
    {-1000, -4000, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100, 100},
    {-1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.030f, 100, 100},
    {-1000, -400, 17.23f, 0.56f, -1713, 0.020f, -613, 0.030f, 100, 100},
    {-1000, -151, 7.56f, 0.91f, -626, 0.020f, 774, 0.030f, 100, 100},
};

// Per row: environment diffusion and flags (the kit's reverb flag bits).
const float kZoneEnvironmentDiffusion[27] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                             1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.3f, 0.5f,
                                             0.27f, 1.0f, 0.21f, 1.0f, 0.8f, 1.0f, 0.5f, 0.6f, 0.5f};
const uint32_t kZoneFlags[27] = {0x33F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x1F, 0x3F, 0x3F, 0x3F, 0x3F,
                                 0x3F,  0x3F, 0x3F, 0x3F, 0x1F, 0x3F, 0x3F, 0x1F, 0x3F, 0x3F, 0x1F, 0x1F, 0x1F};

// All three arguments must have the same type, since T is deduced from each of them. An integer
// field takes bounds like 0 and a float field bounds like 0.0f; mixing them does not compile.
template <class T>
T ZoneClamp(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}
} // namespace

template <class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(1);
    // The zone adds no object references of its own to what Behaviour transfers, so a remapping
    // pass has nothing more to visit.
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        // The order of these calls is the stored layout. Note that m_RoomLF comes last, away from
        // m_Room and m_RoomHF; moving a line makes existing records read into the wrong fields.
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_Reflections, "m_Reflections");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_Reverb, "m_Reverb");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
    }
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

AudioReverbZone::AudioReverbZone(MemoryLabel label, int mode) : Behaviour(label, mode) { LoadPreset(); }

AudioReverbZone::~AudioReverbZone()
{
    // The kit reverb goes first, while its pointer is still held, and then the manager drops its
    // pointer to this zone, which would dangle after destruction.
    ReleaseReverb();
    GetAudioManager().RemoveReverbZone(this);
}

AudioKit::ReverbProperties AudioReverbZone::GetProperties() const
{
    AudioKit::ReverbProperties p;
    // The bounds test guards the three table lookups. Any value outside 0 to 26, kUserPreset (27)
    // among them, falls through to the user set at the end.
    if (m_ReverbPreset >= 0 && m_ReverbPreset <= 26)
    {
        const ZonePresetRow& row = kZonePresets[m_ReverbPreset];
        // The environment number runs one behind the preset: preset 0 gives -1, preset 1 gives 0
        // and preset 26 gives 25.
        p.environment = m_ReverbPreset - 1;
        p.environmentDiffusion = kZoneEnvironmentDiffusion[m_ReverbPreset];
        p.flags = kZoneFlags[m_ReverbPreset];
        // Two presets also change the modulation. The others keep the values that the record is
        // constructed with.
        if (m_ReverbPreset == 23)
        {
            p.modulationTime = 1.18f;
            p.modulationDepth = 0.348f;
        }
        else if (m_ReverbPreset == 25)
            p.modulationDepth = 0.31f;
        p.room = row.room;
        p.roomHF = row.roomHF;
        p.roomLF = 0;
        p.decayTime = row.decayTime;
        p.decayHFRatio = row.decayHFRatio;
        p.reflections = row.reflections;
        p.reflectionsDelay = row.reflectionsDelay;
        p.reverb = row.reverb;
        p.reverbDelay = row.reverbDelay;
        p.hfReference = 5000.0f;
        p.lfReference = 250.0f;
        p.diffusion = row.diffusion;
        p.density = row.density;
        return p;
    }
    // The user set: no environment, the record's defaults for what the fields do not hold.
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_Reverb;
    p.reverbDelay = m_ReverbDelay;
    p.hfReference = m_HFReference;
    p.lfReference = m_LFReference;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    return p;
}

// With a table preset this overwrites whatever the fields held. With the user preset GetProperties
// reads those same fields, so the copy changes nothing but the roll-off factor.
void AudioReverbZone::LoadPreset()
{
    const AudioKit::ReverbProperties p = GetProperties();
    m_Room = p.room;
    m_RoomHF = p.roomHF;
    m_RoomLF = p.roomLF;
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_Reflections = p.reflections;
    m_ReflectionsDelay = p.reflectionsDelay;
    m_Reverb = p.reverb;
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The minimum is settled first because the maximum is then raised to it: a minimum of 20 with
    // a maximum of 15 ends as 20 and 20.
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    // Numbers past the table become the user preset, so a stored 30 is read as 27 and the zone's
    // own fields are then used.
    m_ReverbPreset = ZoneClamp(m_ReverbPreset, 0, kUserPreset);
    m_Room = ZoneClamp(m_Room, -10000, 0);
    m_RoomHF = ZoneClamp(m_RoomHF, -10000, 0);
    m_RoomLF = ZoneClamp(m_RoomLF, -10000, 0);
    m_DecayTime = ZoneClamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ZoneClamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ZoneClamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ZoneClamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ZoneClamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = ZoneClamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ZoneClamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = ZoneClamp(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ZoneClamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ZoneClamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = ZoneClamp(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::SetDefaultValues()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    // The preset has to be chosen before LoadPreset, which fills the fields from its row; the
    // decay time becomes 1.49, for example.
    m_ReverbPreset = 1;
    LoadPreset();
}

void AudioReverbZone::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // Stored fields are replaced by the row of the stored preset, so edited values survive a load
    // only under the user preset. The fields must be final before UpdateReverb sends them on.
    LoadPreset();
    UpdateReverb();
}

void AudioReverbZone::Apply()
{
    // Without a running system nothing is created, and the zone simply stays without a reverb.
    // Apply can be called again later, as it creates one only while m_KitReverb is null.
    AudioKit::System* system = GetAudioManager().GetExistingSystem();
    if (system == nullptr)
        return;
    if (m_KitReverb == nullptr)
    {
        if (const int result = system->CreateReverb3D(&m_KitReverb); result != AudioKit::kOk)
        {
            ErrorString(AudioKit::ErrorText(result));
            // The other methods take a non-null pointer to mean a usable reverb, so a failed
            // creation must leave null behind.
            m_KitReverb = nullptr;
            return;
        }
    }
    // A reverb kept from an earlier registration was switched off by RemoveFromManager, so it is
    // switched on again here even when nothing was created.
    m_KitReverb->SetActive(true);
    UpdateReverb();
    GetAudioManager().UpdateSystem();
}

void AudioReverbZone::Update()
{
    if (m_KitReverb == nullptr)
        return;
    // Without a transform the kit keeps the last position and distances it was given.
    if (Transform* transform = GetTransformOf(GetGameObject()))
    {
        const Vector3f at = transform->GetPosition();
        const float position[3] = {at.x, at.y, at.z};
        m_KitReverb->Set3DAttributes(position, m_MinDistance, m_MaxDistance);
    }
}

void AudioReverbZone::UpdateReverb()
{
    if (m_KitReverb == nullptr)
        return;
    // Position and distances go out together with the sound, so one call is enough after any field
    // has changed.
    Update();
    m_KitReverb->SetProperties(GetProperties());
}

void AudioReverbZone::ReleaseReverb()
{
    // The kit object can only be given back to a living system. The pointer is cleared in either
    // case, which makes a second call harmless.
    if (m_KitReverb != nullptr)
        if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
            system->ReleaseReverb3D(m_KitReverb);
    m_KitReverb = nullptr;
}

void AudioReverbZone::AddToManager()
{
    // The zone is registered even if Apply could not make a reverb; the manager then holds a zone
    // whose GetReverb returns null.
    Apply();
    GetAudioManager().AddReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    // Switched off rather than released, so that the next AddToManager can reuse the same kit
    // reverb.
    if (m_KitReverb != nullptr)
        m_KitReverb->SetActive(false);
    GetAudioManager().RemoveReverbZone(this);
}
