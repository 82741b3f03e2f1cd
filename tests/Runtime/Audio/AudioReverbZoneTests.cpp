// Reverb zones: presets copied into the fields, clamps, and the tail a listener inside a zone
// hears after a short click (none outside it, none for a source that bypasses zones).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"

namespace AudioReverbZoneTests
{
// Runs reverb zones against an audio system that mixes into memory, so the tests can read field
// values, the reverb's property record and the rendered samples directly. Each test gets a freshly
// initialised manager, builds its objects through the fixture and has them torn down before the
// manager shuts down. Nothing here enables components, so a test that needs a zone or listener
// active adds it to the manager by hand, then updates the listener's attributes whenever it moves.
class AudioReverbZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SystemSettings settings;
        settings.outputRate = 8000;
        settings.outputChannels = 2;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override
    {
        // Game objects go first because their sources may still refer to the clips, and the
        // manager goes last because both were made while its system was running.
        for (GameObject* go : m_Objects)
            DestroyObjectImmediately(go);
        for (AudioClip* clip : {m_Clip, m_StereoClip})
            if (clip != nullptr)
                DestroyObjectNoChecks(clip);
        GetAudioManager().Shutdown();
    }
    // The component name must denote the class T, since the result is looked up by T's class id
    // and cast; a failed cast gives null. The game object is recorded for TearDown, so callers
    // never delete what they get.
    template <class T>
    T* Make(const char* component, const Vector3f& at)
    {
        GameObject* go = CreateGameObject("Audio", "Transform", component, nullptr);
        m_Objects.push_back(go);
        GetTransformOf(go)->SetPosition(at);
        return dynamic_cast<T*>(go->FindComponentDerived(T::kClassId));
    }
    // Output energy after the click has ended.
    double TailAfterAClick(bool bypassZones, int channels = 1)
    {
        AudioKit::System& kit = *GetAudioManager().GetSystem();
        auto* source = Make<AudioSource>("AudioSource", Vector3f(1, 0, 0));
        // A reference to the member pointer, so the clip created below is stored for reuse by
        // later calls and for release in TearDown.
        AudioClip*& clip = channels == 1 ? m_Clip : m_StereoClip;
        if (clip == nullptr)
        {
            // 40 frames at 8000 Hz make a 5 ms click. Lengths are in frames, while the sample
            // buffer holds frames times channels, so 80 floats for stereo.
            clip = AudioClip::Create("click", 40, channels, 8000, true, false);
            std::vector<float> click(static_cast<size_t>(40 * channels), 0.8f);
            clip->SetData(click.data(), 40, 0);
        }
        source->SetBypassReverbZones(bypassZones);
        source->SetClip(clip);
        source->Play();
        // The capture keeps growing across calls, so the sum must begin at this call's own output.
        const size_t start = kit.Captured().size();
        kit.Mix(4000);
        double tail = 0.0;
        const std::vector<float>& out = kit.Captured();
        // Skips 400 stereo frames, 50 ms, well past the 40-frame click. Of the 4000 mixed frames
        // the last 3600 are summed over both channels, so a dry source yields exactly zero.
        for (size_t i = start + 2 * 400; i < out.size(); ++i)
            tail += std::fabs(out[i]);
        source->Stop(true);
        return tail;
    }

    std::vector<GameObject*> m_Objects;
    AudioClip* m_Clip = nullptr;
    AudioClip* m_StereoClip = nullptr;
};

TEST_F(AudioReverbZoneTest, PresetsFillTheFieldsAndTheUserPresetKeepsThem)
{
    auto* zone = Make<AudioReverbZone>("AudioReverbZone", Vector3f(0, 0, 0));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->m_Room, -1000) << "preset 1 by default";
    // The stray room value shows that loading overwrites fields from a numbered preset.
    zone->m_ReverbPreset = 5;
    zone->m_Room = -3;
    zone->OnAfterLoad(0);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_EQ(zone->m_RoomHF, -6000);
    EXPECT_EQ(zone->m_Reverb, -1104);
    EXPECT_FLOAT_EQ(zone->m_ReflectionsDelay, 0.003f);

    zone->m_ReverbPreset = AudioReverbZone::kUserPreset;
    zone->m_Room = -250;
    // The roll-off factor is the exception to the user preset's rule: it is reset to 0 while the
    // room value survives.
    zone->m_RoomRolloffFactor = 4.0f;
    zone->OnAfterLoad(0);
    EXPECT_EQ(zone->m_Room, -250);
    EXPECT_EQ(zone->m_RoomRolloffFactor, 0.0f);

    // Out-of-range values on both sides: negative distances rise to 0, the decay time rises to its
    // lower limit and the delay drops to its upper one.
    zone->m_MinDistance = -3.0f;
    zone->m_MaxDistance = -5.0f;
    zone->m_DecayTime = 0.05f;
    zone->m_ReflectionsDelay = 0.5f;
    zone->CheckConsistency();
    EXPECT_EQ(zone->m_MinDistance, 0.0f);
    EXPECT_EQ(zone->m_MaxDistance, 0.0f);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 0.1f);
    EXPECT_FLOAT_EQ(zone->m_ReflectionsDelay, 0.3f);
}

// The kit's reverb gets the whole property record of the preset, the fields it does not
// store included; applying a zone runs the kit's update.
TEST_F(AudioReverbZoneTest, TheKitsReverbGetsTheWholeRecordOfThePreset)
{
    auto* zone = Make<AudioReverbZone>("AudioReverbZone", Vector3f(0, 0, 0));
    ASSERT_NE(zone, nullptr);
    AudioKit::System& kit = *GetAudioManager().GetSystem();
    const uint64_t updates = kit.UpdateCount();
    zone->AddToManager();
    ASSERT_NE(zone->GetReverb(), nullptr);
    EXPECT_EQ(kit.UpdateCount(), updates + 1);

    // For presets 1 to 25 the environment is the preset number minus one, as in 18 giving 17.
    // Preset 0 and the user preset both report -1 and share the same flags.
    const struct
    {
        int preset, environment;
        float environmentDiffusion, modulationTime, modulationDepth;
        uint32_t flags;
    } cases[] = {
        {0, -1, 1.0f, 0.25f, 0.0f, 0x33F},  {1, 0, 1.0f, 0.25f, 0.0f, 0x3F},    {9, 8, 1.0f, 0.25f, 0.0f, 0x1F},
        {18, 17, 0.27f, 0.25f, 0.0f, 0x1F}, {23, 22, 1.0f, 1.18f, 0.348f, 0x3F}, {25, 24, 0.6f, 0.25f, 0.31f, 0x1F},
        {AudioReverbZone::kUserPreset, -1, 1.0f, 0.25f, 0.0f, 0x33F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        zone->m_ReverbPreset = c.preset;
        zone->Apply();
        const AudioKit::ReverbProperties& p = zone->GetReverb()->Properties();
        EXPECT_EQ(p.instance, 0);
        EXPECT_EQ(p.environment, c.environment);
        EXPECT_FLOAT_EQ(p.environmentDiffusion, c.environmentDiffusion);
        EXPECT_FLOAT_EQ(p.decayLFRatio, 1.0f);
        EXPECT_FLOAT_EQ(p.modulationTime, c.modulationTime);
        EXPECT_FLOAT_EQ(p.modulationDepth, c.modulationDepth);
        EXPECT_EQ(p.flags, c.flags);
    }
}

// A zone or filter whose game object has lost it from its component list puts itself back.
TEST_F(AudioReverbZoneTest, ZonesAndFiltersRepairTheirGameObjectsComponentList)
{
    const int classIds[] = {AudioReverbZone::kClassId, 164, 165, 166, 168, 169, 170};
    for (const int classId : classIds)
    {
        SCOPED_TRACE(classId);
        GameObject* go = CreateGameObject("Audio", "Transform", nullptr);
        m_Objects.push_back(go);
        auto* component = dynamic_cast<Component*>(ProduceObject(classId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(component, nullptr);
        // Sets only the component's pointer to its game object. The object's own list still lacks
        // it, which the negative index confirms before the repair is tried.
        component->SetGameObjectInternal(go);
        ASSERT_LT(go->GetComponentIndex(component), 0);
        component->CheckConsistency();
        EXPECT_GE(go->GetComponentIndex(component), 0);
    }
}

TEST_F(AudioReverbZoneTest, TheListenerInsideAZoneHearsItsTail)
{
    auto* zone = Make<AudioReverbZone>("AudioReverbZone", Vector3f(0, 0, 0));
    zone->m_ReverbPreset = 10; // a long hall
    zone->AddToManager();
    ASSERT_NE(zone->GetReverb(), nullptr);
    auto* listener = Make<AudioListener>("AudioListener", Vector3f(0, 0, 0));
    listener->AddToManager();
    listener->UpdateAttributes();
    // Runs before any click has been sent into the zone, so no earlier tail can spoil the exact
    // zero.
    EXPECT_EQ(TailAfterAClick(true), 0.0) << "a source that bypasses zones stays dry";
    EXPECT_GT(TailAfterAClick(false), 1.0);
    EXPECT_GT(TailAfterAClick(false, 2), 1.0) << "a stereo clip sends into the zone too";

    // Past the zone's maximum distance the listener hears nothing of it.
    GetTransformOf(listener->GetGameObject())->SetPosition(Vector3f(40, 0, 0));
    // Moving the transform is not enough; the listener's new position has to be passed on before
    // the next mix.
    listener->UpdateAttributes();
    EXPECT_EQ(TailAfterAClick(false), 0.0);
    // The zone sits at the origin, so this point is 12.5 away and the weight is (15 - 12.5) / (15
    // - 10) = 0.5. The position is passed in directly, independent of where the listener stands.
    const float inside[3] = {12.5f, 0, 0};
    EXPECT_FLOAT_EQ(zone->GetReverb()->Weight(inside), 0.5f) << "half way between 10 and 15";
}
} // namespace AudioReverbZoneTests
