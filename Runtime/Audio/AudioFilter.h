/*
 * Splits the work between one base and six concrete filters: the base holds the unit pointer and
 * its type, and each filter keeps its settings as plain public fields. Writing a field does not
 * touch the unit; the values travel when Update uploads them. A filter may own several units in
 * its life, one after another, since the kit can be closed and reopened while the component and
 * its settings stay.
 */
#pragma once
// The built-in audio filters: components that each own one effect unit of the kit and upload
// their settings to it as numbered parameters. The source or listener on the same game object
// puts the units into its own chain; a filter only creates, bypasses and releases its unit.
#include <cstdint>

#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Scene/Behaviour.h"
#include "platform/audiokit/AudioKit.h"

// Abstract, because Update, CheckConsistency and SetDefaultValues are pure here. A new filter
// implements all three and passes its unit type up through the constructor.
class AudioFilter : public Behaviour
{
public:
    static constexpr int kClassId = 181;
    static constexpr int kNoUnit = 65536;
    static const char* GetClassStringStatic() { return "AudioFilter"; }
    AudioFilter(MemoryLabel label, int mode, int unitType);
    ~AudioFilter() override;
    // A derived class has to override this as well as declare its own kClassId: the name is bound
    // at compile time, so this body gives 181 for a class that does not.
    int GetClassIdOfInstance() const override { return kClassId; }

    void OnAfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Uploads the settings to the unit (nothing without one).
    void Update() override = 0;
    void CheckConsistency() override = 0;
    void SetDefaultValues() override = 0;

    void CreateUnit();
    // AudioListener::ApplyFilters calls this for the filters it meets and takes null to mean that
    // there is no unit to add.
    AudioKit::DSP* GetOrCreateUnit();
    // Has to run while the kit is still open. AudioManager::CloseKit reaches it through the
    // listeners before closing the kit; a later GetOrCreateUnit can then make a unit in the
    // reopened one.
    void ReleaseUnit();
    AudioKit::DSP* GetUnit() const { return m_Unit; }
    int GetUnitType() const { return m_UnitType; }

protected:
    void Upload(int index, float value);

private:
    int m_UnitType;
    // Null while no unit exists, so a caller of GetUnit has to check.
    AudioKit::DSP* m_Unit = nullptr;
};

// The object when its class derives from AudioFilter, else null.
AudioFilter* IsAudioFilter(Object* object);

class AudioLowPassFilter : public AudioFilter
{
public:
    static constexpr int kClassId = 169;
    static const char* GetClassStringStatic() { return "AudioLowPassFilter"; }
    AudioLowPassFilter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;

    AnimationCurve lowpassLevelCustomCurve;
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
};

class AudioHighPassFilter : public AudioFilter
{
public:
    static constexpr int kClassId = 165;
    static const char* GetClassStringStatic() { return "AudioHighPassFilter"; }
    AudioHighPassFilter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;

    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioEchoFilter : public AudioFilter
{
public:
    static constexpr int kClassId = 168;
    static const char* GetClassStringStatic() { return "AudioEchoFilter"; }
    AudioEchoFilter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;

    // An integer, while Upload takes a float. A float holds whole numbers exactly up to 16777216,
    // so a delay of 500 loses nothing in the conversion.
    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_DryMix = 1.0f;
    float m_WetMix = 1.0f;
};

class AudioDistortionFilter : public AudioFilter
{
public:
    static constexpr int kClassId = 170;
    static const char* GetClassStringStatic() { return "AudioDistortionFilter"; }
    AudioDistortionFilter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;

    float m_DistortionLevel = 0.5f;
};

class AudioChorusFilter : public AudioFilter
{
public:
    static constexpr int kClassId = 166;
    static const char* GetClassStringStatic() { return "AudioChorusFilter"; }
    AudioChorusFilter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;

    // The untouched signal has its own level beside the three wet ones, so raising a wet mix does
    // not lower the dry one by itself.
    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;
};

class AudioReverbFilter : public AudioFilter
{
public:
    static constexpr int kClassId = 164;
    // The first number after the presets 0 to 26. With 26 ApplyPreset overwrites fields; with 27
    // it leaves the values set by hand.
    static constexpr int kUserPreset = 27;
    static const char* GetClassStringStatic() { return "AudioReverbFilter"; }
    AudioReverbFilter(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    // Overwrites the preset's twelve fields when m_ReverbPreset is 0 to 26.
    void ApplyPreset();

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    // Starts outside the preset range, so the defaults above stand until a preset is chosen.
    int m_ReverbPreset = kUserPreset;
};

namespace AudioFilterClasses
{
// Adds the filter classes to the class registry (before RegisterAllClasses).
void Register();
} // namespace AudioFilterClasses
