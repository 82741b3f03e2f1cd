#pragma once
// AudioReverbZone: a spherical reverb region placed in the scene. Inside its minimum distance
// the listener hears the reverb fully, past its maximum not at all; the sound is a preset or,
// with the user preset, the zone's own fields. Each zone owns one 3D reverb of the kit.
#include <cstdint>

#include "Runtime/Scene/Behaviour.h"
#include "platform/audiokit/AudioKit.h"

class AudioReverbZone : public Behaviour
{
public:
    static constexpr int kClassId = 167;
    static constexpr int kUserPreset = 27;
    static const char* GetClassStringStatic() { return "AudioReverbZone"; }
    AudioReverbZone(MemoryLabel label, int mode);
    ~AudioReverbZone() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    // The stored form (version 1): distances, preset, then the property set, 4 bytes each.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The property set of m_ReverbPreset (a preset row, or the user set from the fields).
    AudioKit::ReverbProperties GetProperties() const;
    // Copies the property set back into the fields; the roll-off factor becomes 0.
    void LoadPreset();
    void Apply();
    void UpdateReverb();
    void ReleaseReverb();
    AudioKit::Reverb3D* GetReverb() const { return m_KitReverb; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = 0;
    int32_t m_RoomHF = 0;
    int32_t m_RoomLF = 0;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    int32_t m_Reflections = -10000;
    float m_ReflectionsDelay = 0.0f;
    int32_t m_Reverb = 0;
    float m_ReverbDelay = 0.04f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;

private:
    AudioKit::Reverb3D* m_KitReverb = nullptr;
};
