// Sound in the scene against the kit alone: the per-frame update of 100 playing 3D sources
// (what AudioManager::Update runs for each playing source, the mix left out) against the same
// 3D attributes set on 100 bare kit channels; and a 1024 x 2 block through a script filter
// against a native custom unit that copies it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "base/ThreadId.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace
{
// Shared by the source and bare channel benchmarks, so one iteration of either covers the same 100
// voices.
constexpr int kSources = 100;
constexpr uint32_t kFilterFrames = 1024;

struct BenchCopyFilter : MovraEngine::MovraBehaviour
{
    // The script leaves the block as it came: the cost is the crossing itself.
    void OnAudioFilterRead(tressel::ArrayOf<float>* data, int32_t) { benchmark::DoNotOptimize(data->Items()[0]); }
};
// Describes the script class to the scripting runtime. Its "Game.dll" is the same name that
// StartAudioBench puts in the manager's assembly list, so the two have to change together.
tressel::ClassDef<BenchCopyFilter, MovraEngine::MovraBehaviour> s_BenchCopyFilter(
    "Game.dll", "Bench", "BenchCopyFilter",
    [](tressel::ClassBuilder<BenchCopyFilter>& c) { c.Method<&BenchCopyFilter::OnAudioFilterRead>("OnAudioFilterRead"); });

// Starts the engine parts these benchmarks need, once per process. Each benchmark calls it first,
// and later calls return at once. The order matters: classes are registered before ProduceObject
// makes objects by class id, and script classes and bindings before the scripting runtime starts.
void StartAudioBench()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Whichever thread runs the first benchmark becomes the main thread.
    SetMainThreadId(CurrentThreadId());
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterScriptingClasses();
        AudioModule::Register();
    });
    MovraEngine::RegisterMovraEngineScripting();
    RegisterEngineBindings();
    RegisterBehaviourBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    auto* manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    // The names are filled in before OnAfterLoad, so that they are there when it runs.
    manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
    manager->OnAfterLoad(0);
    ::Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
    time->SetDefaultValues();
    SetManagerInTable(kTimeManager, time);
    AudioKit::SystemSettings settings;
    // Picks the kit's null output instead of a sound device.
    settings.output = AudioKit::OutputKind::Null;
    GetAudioManager().Init(settings);
}

// One second of mono at a constant 0.1, made on the first call and then shared by the sources and
// the bare channels. It needs the started engine, so StartAudioBench has to run before it.
AudioClip* LoopClip()
{
    static AudioClip* clip = [] {
        AudioClip* made = AudioClip::Create("loop", 44100, 1, 44100, true, false);
        std::vector<float> samples(44100, 0.1f);
        made->SetData(samples.data(), 44100, 0);
        return made;
    }();
    return clip;
}

void BM_SourceUpdatesHundred3D(benchmark::State& state)
{
    StartAudioBench();
    std::vector<AudioSource*> sources;
    // The sources stand on a 10 by 10 grid one unit apart: source 37 is at (7, 0, 3). The
    // benchmark library may call this function several times while it settles the iteration count,
    // and each call builds its own set.
    for (int i = 0; i < kSources; ++i)
    {
        // The null pointer ends the list of component names.
        GameObject* go = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
        GetTransformOf(go)->SetPosition(Vector3f(static_cast<float>(i % 10), 0.0f, static_cast<float>(i / 10)));
        auto* source = dynamic_cast<AudioSource*>(go->FindComponentDerived(AudioSource::kClassId));
        source->SetClip(LoopClip());
        // Clip and loop are set before Play. Looping keeps a source from reaching the end of its
        // one-second clip, so the loop below measures the update of playing sources.
        source->SetLoop(true);
        source->Play();
        sources.push_back(source);
    }
    for (auto _ : state)
        for (AudioSource* source : sources)
            source->Update();
    // Sources left alive would still be there in the next call or the next benchmark.
    for (AudioSource* source : sources)
        DestroyObjectImmediately(source->GetGameObject());
}
BENCHMARK(BM_SourceUpdatesHundred3D);

void BM_BareChannelsHundred3D(benchmark::State& state)
{
    StartAudioBench();
    // The system comes from the audio manager, so this is valid only after StartAudioBench has
    // called Init.
    AudioKit::System& kit = *GetAudioManager().GetSystem();
    std::vector<AudioKit::ChannelHandle> channels;
    for (int i = 0; i < kSources; ++i)
    {
        AudioKit::ChannelHandle channel = 0;
        kit.PlaySound(LoopClip()->GetSound(), false, &channel);
        channels.push_back(channel);
    }
    const float velocity[3] = {0, 0, 0};
    const float orientation[3] = {0, 0, 1};
    for (auto _ : state)
        for (size_t i = 0; i < channels.size(); ++i)
        {
            // The same grid as for the sources, worked out inside the timed loop. Its few
            // conversions are part of the measured time.
            const float at[3] = {static_cast<float>(i % 10), 0.0f, static_cast<float>(i / 10)};
            // Four calls for each channel make 400 kit calls per iteration. No mix runs between
            // them, so this is the cost of setting the values alone.
            kit.Set3DConeOrientation(channels[i], orientation);
            kit.Set3DAttributes(channels[i], at, velocity);
            kit.Set3DPanLevel(channels[i], 1.0f);
            kit.Set3DSpread(channels[i], 0.0f);
        }
    // The sound belongs to the shared clip, so only the channels are stopped here.
    for (AudioKit::ChannelHandle channel : channels)
        kit.Stop(channel);
}
BENCHMARK(BM_BareChannelsHundred3D);

void BM_ScriptFilterBlock1024x2(benchmark::State& state)
{
    StartAudioBench();
    GameObject* go = CreateGameObject("Filtered", "Transform", "AudioSource", nullptr);
    // BenchCopyFilter is a script class, so it is added through the managed GameObject. The result
    // is then turned back into its native behaviour, which is what the filter is looked up by.
    auto* managed = reinterpret_cast<MovraEngine::GameObject*>(GetScriptingWrapper(go));
    auto* script = MovraEngine::CastTo<BenchCopyFilter>(managed->AddComponent(MovraEngine::TypeOfClass<BenchCopyFilter>()));
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(ScriptApi::ObjectFromManaged<::MovraBehaviour>(script), true);
    // A missing filter and a missing unit both end up as a null unit, so one check covers the two.
    AudioKit::DSP* unit = filter != nullptr ? filter->GetOrCreateUnit() : nullptr;
    if (unit == nullptr)
    {
        state.SkipWithError("no script filter unit");
        return;
    }
    std::vector<float> block(kFilterFrames * 2, 0.25f);
    // The unit is called directly, without the mixer. Each iteration handles 1024 frames of 2
    // channels, 2048 floats, in the same buffer, and the script leaves them unchanged, so
    // iterations see equal input.
    for (auto _ : state)
        unit->Process(block.data(), kFilterFrames, 2, 44100);
    benchmark::DoNotOptimize(block.data());
    DestroyObjectImmediately(go);
}
BENCHMARK(BM_ScriptFilterBlock1024x2);

// Read callback of the native unit. The length counts frames, so the copy multiplies by the
// channels: 1024 * 2 * 4 bytes is 8192.
int CopyBlock(AudioKit::DSP*, const float* in, float* out, uint32_t length, int channels)
{
    std::memcpy(out, in, static_cast<size_t>(length) * static_cast<size_t>(channels) * sizeof(float));
    return AudioKit::kOk;
}

void BM_NativeUnitCopy1024x2(benchmark::State& state)
{
    StartAudioBench();
    AudioKit::DspDescription description;
    description.read = &CopyBlock;
    AudioKit::DSP* unit = nullptr;
    GetAudioManager().GetSystem()->CreateDSP(description, &unit);
    std::vector<float> block(kFilterFrames * 2, 0.25f);
    // The same Process call with the same arguments as in the script benchmark, so the gap between
    // the two results comes from what runs behind the unit.
    for (auto _ : state)
        unit->Process(block.data(), kFilterFrames, 2, 44100);
    benchmark::DoNotOptimize(block.data());
    // This benchmark created the unit itself and so has to give it back, while the script
    // benchmark gets its unit from the filter.
    GetAudioManager().GetSystem()->ReleaseDSP(unit);
}
BENCHMARK(BM_NativeUnitCopy1024x2);
} // namespace

