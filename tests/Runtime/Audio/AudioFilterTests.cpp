// The audio filters: their ranges and presets, their units in the source's and the listener's
// chains, and what the units do to tones, impulses and noise in offline renders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"

namespace AudioFilterTests
{
// Shared by the mixer settings and by the direct calls to Process, so delays in milliseconds
// convert the same way in each test: 500 ms is 22050 samples.
constexpr int kRate = 44100;

// Level in dB of a sine of `frequency` through the unit, after it settles.
double ToneGainDb(AudioKit::DSP& unit, double frequency)
{
    // The unit works in place on 8192 samples, and the peak is taken from the second half so that
    // the filter's start-up is left out. Even at 200 Hz, with about 220 samples to a cycle, that
    // half holds some 18 cycles, enough to meet the crest.
    std::vector<float> block(8192);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / kRate));
    unit.Process(block.data(), static_cast<uint32_t>(block.size()), 1, kRate);
    double peak = 0.0;
    for (size_t i = 4096; i < block.size(); ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(block[i])));
    // The floor of 1e-12 keeps the logarithm away from zero, so silence reads as -240 dB. A peak
    // of 0.1 reads as -20 dB and an unchanged tone as 0 dB.
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

// Starts the manager in mono on the memory output at kRate for each test. Objects made through
// Make are tracked and destroyed at the end, so a test must not destroy them itself.
class AudioFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SystemSettings settings;
        settings.outputRate = kRate;
        settings.outputChannels = 1;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override
    {
        // The objects go before the manager shuts down, while the system their sources, filters
        // and zones were attached to still exists.
        for (GameObject* go : m_Objects)
            DestroyObjectImmediately(go);
        GetAudioManager().Shutdown();
    }
    AudioKit::System& Kit() { return *GetAudioManager().GetSystem(); }
    // Asks the system for a bare unit that belongs to no chain, so a test can call Process on its
    // own samples. On failure the expectation is recorded and null may come back.
    AudioKit::DSP* Unit(int type)
    {
        AudioKit::DSP* unit = nullptr;
        EXPECT_EQ(Kit().CreateDSPByType(type, &unit), AudioKit::kOk);
        return unit;
    }
    // Adds the component by its class name, the run-time route, and returns it as the wanted type.
    // The cast gives null both when adding failed and when another type came back, so callers
    // check before use.
    template <class Filter>
    Filter* AddFilter(GameObject& go)
    {
        std::string error;
        auto* filter = dynamic_cast<Filter*>(AddComponentByClassName(go, Filter::GetClassStringStatic(), &error));
        EXPECT_NE(filter, nullptr) << error;
        return filter;
    }
    // The component list is variadic and must end with nullptr. The object is noted for TearDown
    // before it is returned.
    GameObject* Make(const char* component)
    {
        GameObject* go = CreateGameObject("Filtered", "Transform", component, nullptr);
        m_Objects.push_back(go);
        return go;
    }

    std::vector<GameObject*> m_Objects;
};

TEST_F(AudioFilterTest, LowAndHighPassMirrorEachOther)
{
    struct Case
    {
        int type;
        double pass, stop;
    };
    // Both rows use the same two frequencies with their roles exchanged; the 1000 set below lies
    // between 200 and 8000.
    const Case cases[] = {{AudioKit::kDspLowPass, 200.0, 8000.0}, {AudioKit::kDspHighPass, 8000.0, 200.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Two units of the same type are used because a filter carries state from one block to the
        // next, and the first tone would colour the second reading.
        AudioKit::DSP* passUnit = Unit(c.type);
        AudioKit::DSP* stopUnit = Unit(c.type);
        passUnit->SetParameter(0, 1000.0f);
        stopUnit->SetParameter(0, 1000.0f);
        const double pass = ToneGainDb(*passUnit, c.pass);
        const double stop = ToneGainDb(*stopUnit, c.stop);
        // A gap of 20 dB is a factor of ten in amplitude. The 1 dB allowance on the pass band is
        // roughly a factor between 0.89 and 1.12.
        EXPECT_GT(pass - stop, 20.0);
        EXPECT_NEAR(pass, 0.0, 1.0) << "the pass band is left alone";
    }
}

TEST_F(AudioFilterTest, EchoRepeatsAnImpulseAtTheDelayScaledByTheDecay)
{
    AudioKit::DSP* echo = Unit(AudioKit::kDspEcho);
    echo->SetParameter(0, 500.0f);
    echo->SetParameter(1, 0.4f);
    // 50000 samples hold the echoes at 22050 and 44100 but end before a third one at 66150.
    std::vector<float> block(50000, 0.0f);
    block[0] = 1.0f;
    echo->Process(block.data(), static_cast<uint32_t>(block.size()), 1, kRate);
    EXPECT_FLOAT_EQ(block[0], 1.0f) << "the dry signal";
    // The search starts after sample 0, otherwise the dry impulse would be found as the largest.
    // The strict comparison keeps the earliest of equal peaks.
    size_t peak = 1;
    for (size_t i = 1; i < block.size(); ++i)
        if (std::fabs(block[i]) > std::fabs(block[peak]))
            peak = i;
    EXPECT_EQ(peak, 22050u);
    EXPECT_FLOAT_EQ(block[22050], 0.4f);
    // The second echo is the first one fed back: 0.4 * 0.4 = 0.16, after twice the delay.
    EXPECT_FLOAT_EQ(block[44100], 0.16f) << "the second echo";
}

TEST_F(AudioFilterTest, ReverbOffStaysDryAndAHallRings)
{
    GameObject* go = Make("AudioSource");
    auto* reverb = AddFilter<AudioReverbFilter>(*go);
    ASSERT_NE(reverb, nullptr);
    AudioKit::DSP* unit = reverb->GetOrCreateUnit();
    ASSERT_NE(unit, nullptr);
    reverb->m_ReverbPreset = 0;
    // Writing the preset field does not reach the unit by itself; Update carries the settings
    // over, so it must come before Process.
    reverb->Update();
    std::vector<float> block(8000, 0.0f);
    block[0] = 1.0f;
    unit->Process(block.data(), static_cast<uint32_t>(block.size()), 1, kRate);
    EXPECT_EQ(block[0], 1.0f);
    // With the reverb off the samples must come back exactly, hence the comparison without
    // tolerance. The assertion stops at the first wrong sample instead of reporting thousands.
    for (size_t i = 1; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0.0f) << i;

    reverb->m_ReverbPreset = 10; // a long hall
    reverb->Update();
    // Process wrote its output into the same block, so it is cleared before a new impulse is
    // placed.
    std::fill(block.begin(), block.end(), 0.0f);
    block[0] = 1.0f;
    unit->Process(block.data(), static_cast<uint32_t>(block.size()), 1, kRate);
    double tail = 0.0;
    // The sum starts at sample 2000, about 45 ms in, so the dry impulse cannot account for it.
    for (size_t i = 2000; i < block.size(); ++i)
        tail += std::fabs(block[i]);
    EXPECT_GT(tail, 0.1) << "the hall rings on";
}

TEST_F(AudioFilterTest, DistortionShapesAndChorusKeepsItsDryPart)
{
    AudioKit::DSP* distortion = Unit(AudioKit::kDspDistortion);
    distortion->SetParameter(0, 0.8f);
    float samples[3] = {0.1f, 0.5f, -0.5f};
    distortion->Process(samples, 3, 1, kRate);
    EXPECT_GT(samples[0], 0.1f);
    EXPECT_LT(samples[1], 1.0f);
    EXPECT_FLOAT_EQ(samples[2], -samples[1]) << "odd symmetry";

    AudioKit::DSP* chorus = Unit(AudioKit::kDspChorus);
    // Parameters 1 to 3 silence the three delayed taps, which leaves the dry part alone: 0.5 in
    // gives 0.5 * 0.5 = 0.25 out.
    for (int tap = 1; tap <= 3; ++tap)
        chorus->SetParameter(tap, 0.0f);
    float chorused[4] = {0.25f, 0.5f, -0.5f, 1.0f};
    chorus->Process(chorused, 4, 1, kRate);
    EXPECT_FLOAT_EQ(chorused[1], 0.25f) << "dry mix 0.5 without taps";

    // The distortion keeps its setting of 0.8, so an exact 0.3 coming back shows that bypass skips
    // the shaping altogether.
    distortion->SetBypass(true);
    float bypassed[1] = {0.3f};
    distortion->Process(bypassed, 1, 1, kRate);
    EXPECT_EQ(bypassed[0], 0.3f);
}

TEST_F(AudioFilterTest, RangesAndPresetsOfTheStoredFields)
{
    GameObject* go = Make("AudioSource");
    auto* chorus = AddFilter<AudioChorusFilter>(*go);
    auto* echo = AddFilter<AudioEchoFilter>(*go);
    auto* lowPass = AddFilter<AudioLowPassFilter>(*go);
    auto* reverb = AddFilter<AudioReverbFilter>(*go);
    ASSERT_TRUE(chorus && echo && lowPass && reverb);

    chorus->m_Delay = 0.0f;
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(chorus->m_Delay, 0.1f);
    struct EchoCase
    {
        uint32_t in, out;
    };
    // The echo delay is held between 10 and 5000. The field is unsigned, yet 0x80000010 ends at 10
    // and not at 5000: a value with the top bit set is treated as negative.
    for (const EchoCase& c : {EchoCase{20000, 5000}, EchoCase{0x80000010u, 10}, EchoCase{5, 10}, EchoCase{700, 700}})
    {
        echo->m_Delay = c.in;
        echo->CheckConsistency();
        EXPECT_EQ(echo->m_Delay, c.out) << c.in;
    }

    lowPass->m_CutoffFrequency = 11000.0f;
    // An empty curve is refilled with one key derived from the cut-off: 1 - 11000 / 22000 = 0.5.
    // The defaults do the same with 5000, giving about 0.773.
    lowPass->lowpassLevelCustomCurve.GetKeys().clear();
    lowPass->CheckConsistency();
    ASSERT_EQ(lowPass->lowpassLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(lowPass->lowpassLevelCustomCurve.GetKey(0).value, 0.5f);
    lowPass->SetDefaultValues();
    EXPECT_FLOAT_EQ(lowPass->lowpassLevelCustomCurve.GetKey(0).value, 1.0f - 5000.0f / 22000.0f);

    // A preset overwrites its fields before each upload; the user preset keeps them.
    AudioKit::DSP* unit = reverb->GetOrCreateUnit();
    ASSERT_NE(unit, nullptr);
    // These three values separate the cases: preset 1 replaces the room, leaves the roll-off
    // alone, and the reflections delay of 77 still reaches the unit.
    reverb->m_Room = -50.0f;
    reverb->m_RoomRolloff = 3.0f;
    reverb->m_ReflectionsDelay = 77.0f;
    reverb->m_ReverbPreset = 1;
    reverb->Update();
    EXPECT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_FLOAT_EQ(reverb->m_DecayTime, 1.49f);
    float value = 0.0f;
    unit->GetParameter(1, &value);
    EXPECT_EQ(value, -1000.0f);
    unit->GetParameter(6, &value);
    EXPECT_EQ(value, 77.0f) << "reflections delay goes up unchecked";
    EXPECT_EQ(reverb->m_RoomRolloff, 3.0f) << "no preset touches the roll-off";
    reverb->m_ReverbPreset = AudioReverbFilter::kUserPreset;
    // The earlier Update left -1000 here, so the value is written again; under the user preset it
    // must reach the unit unchanged.
    reverb->m_Room = -50.0f;
    reverb->Update();
    unit->GetParameter(1, &value);
    EXPECT_EQ(value, -50.0f);
}

TEST_F(AudioFilterTest, UnitsJoinTheSourceAndListenerChainsAndBypassWhenDisabled)
{
    GameObject* go = Make("AudioSource");
    auto* source = dynamic_cast<AudioSource*>(go->FindComponentDerived(AudioSource::kClassId));
    // The filters are added in this order on purpose, as the chain is compared with it below.
    auto* lowPass = AddFilter<AudioLowPassFilter>(*go);
    auto* echo = AddFilter<AudioEchoFilter>(*go);
    ASSERT_TRUE(source && lowPass && echo);
    AudioClip* clip = AudioClip::Create("tone", 4410, 1, kRate, false, false);
    std::vector<float> data(4410, 0.25f);
    clip->SetData(data.data(), 4410, 0);
    source->SetClip(clip);
    source->Play();
    ASSERT_NE(source->GetWetGroup(), nullptr);
    const std::vector<AudioKit::DSP*> expected = {lowPass->GetUnit(), echo->GetUnit()};
    EXPECT_EQ(source->GetWetGroup()->Units(), expected) << "in component order";

    lowPass->SetEnabled(false);
    // The test takes the filter out of the manager itself, and the unit is then bypassed but not
    // removed, so the order of the others stays as it was.
    lowPass->RemoveFromManager();
    EXPECT_TRUE(lowPass->GetUnit()->Bypass());
    EXPECT_EQ(source->GetWetGroup()->Units().size(), 2u) << "a disabled filter keeps its place";
    source->SetBypassEffects(true);
    // The echo is still enabled; the source's own bypass switch is what makes its unit inactive.
    EXPECT_FALSE(echo->GetUnit()->Active());

    // Added at run time, a filter joins the chain at once.
    auto* chorus = AddFilter<AudioChorusFilter>(*go);
    ASSERT_NE(chorus, nullptr);
    ASSERT_EQ(source->GetWetGroup()->Units().size(), 3u);
    EXPECT_EQ(source->GetWetGroup()->Units()[2], chorus->GetUnit());

    GameObject* ears = Make("AudioListener");
    auto* distortion = AddFilter<AudioDistortionFilter>(*ears);
    // A filter beside a listener goes into the manager's group and not into a source's wet group,
    // so it affects what passes through that shared group.
    ASSERT_EQ(GetAudioManager().GetChannelGroupFX_IgnoreVolume()->Units().size(), 1u);
    EXPECT_EQ(GetAudioManager().GetChannelGroupFX_IgnoreVolume()->Units()[0], distortion->GetUnit());
    // The source is stopped before its clip is destroyed, so that no channel is left playing it.
    source->Stop(true);
    DestroyObjectNoChecks(clip);
}
// A kit restart (a changed speaker mode) puts back what closing it released: each source's
// groups under its output group, the listener's filter units and the zones' reverbs.
TEST_F(AudioFilterTest, AKitRestartPutsBackGroupsListenerFiltersAndReverbs)
{
    GameObject* go = Make("AudioSource");
    auto* source = dynamic_cast<AudioSource*>(go->FindComponentDerived(AudioSource::kClassId));
    ASSERT_NE(source, nullptr);
    GameObject* ears = Make("AudioListener");
    auto* listener = dynamic_cast<AudioListener*>(ears->FindComponentDerived(AudioListener::kClassId));
    ASSERT_NE(listener, nullptr);
    // The listener may have become active when it was created; it is added by hand just when it
    // has not.
    if (GetAudioManager().GetActiveListener() != listener)
        listener->AddToManager();
    auto* distortion = AddFilter<AudioDistortionFilter>(*ears);
    GameObject* room = Make("AudioReverbZone");
    auto* zone = dynamic_cast<AudioReverbZone*>(room->FindComponentDerived(AudioReverbZone::kClassId));
    ASSERT_TRUE(zone && distortion);
    distortion->m_DistortionLevel = 0.75f;
    distortion->Update();
    zone->AddToManager();
    // Routing is applied without playing, so the source has groups for the restart to put back.
    source->ApplyRouting();
    ASSERT_NE(zone->GetReverb(), nullptr);

    AudioManager& manager = GetAudioManager();
    manager.ReloadAudioSystem();
    // Groups, units and reverbs are asked for again after the reload, because pointers taken
    // before it belong to the closed system.
    ASSERT_NE(source->GetWetGroup(), nullptr);
    EXPECT_EQ(source->GetWetGroup()->Parent(), manager.GetChannelGroupFX_UseVolume());
    ASSERT_EQ(manager.GetChannelGroupFX_IgnoreVolume()->Units().size(), 1u);
    EXPECT_EQ(manager.GetChannelGroupFX_IgnoreVolume()->Units()[0], distortion->GetUnit());
    // The new unit carries the filter's settings, not the kit's defaults.
    float level = 0.0f;
    ASSERT_EQ(distortion->GetUnit()->GetParameter(0, &level), AudioKit::kOk);
    EXPECT_EQ(level, 0.75f);
    EXPECT_NE(zone->GetReverb(), nullptr);
}
} // namespace AudioFilterTests
