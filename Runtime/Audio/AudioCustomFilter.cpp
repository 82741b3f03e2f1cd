/*
 * Lets a script process the sound that passes through a kit unit. ForBehaviour is the way in: it
 * checks that the component's script has the filter method, then finds or makes the filter in a
 * process-wide map that owns it until ReleaseForBehaviour or ReleaseAll erases it. The unit
 * carries the filter's address as user data, so ReadCallback can go from the unit to the filter,
 * from there to the behaviour by instance ID, and on to the script. Samples travel through an
 * array of the audio manager's AudioScriptBufferManager, which all filters share.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"

namespace
{
constexpr const char* kFilterMethod = "OnAudioFilterRead";

// Function-local, so the map is built by whichever call comes first. Erasing an entry destroys the
// filter, and its destructor gives up the unit.
std::map<int32_t, std::unique_ptr<AudioCustomFilter>>& CustomFilters()
{
    static std::map<int32_t, std::unique_ptr<AudioCustomFilter>> filters;
    return filters;
}

// Matches by name and a count of two parameters, on instance methods only. A behaviour without a
// script instance yields an empty handle.
ScriptingMethodHandle FilterMethodOf(MovraBehaviour& behaviour)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return ScriptingMethodHandle();
    return ScriptApi::FindMethod(ScriptApi::ObjectClass(instance), kFilterMethod, 2, ScriptApi::kMethodInstanceOnly);
}

// A kept array of `kept` floats, or for another count a new array starting with its values.
ScriptingArrayPtr SharedFloats(ScriptingGCHandle& handle, int kept, int count)
{
    // The kept array is made on the first request. Its GC handle keeps it alive between calls, as
    // native code holds no other reference to it.
    if (handle == 0 && kept > 0)
        handle = ScriptApi::NewGCHandle(ScriptApi::NewArray(tressel::ClassOf<float>(), kept));
    ScriptingArrayPtr array = handle != 0 ? static_cast<ScriptingArrayPtr>(ScriptApi::GCHandleTarget(handle)) : nullptr;
    if (array != nullptr && count == kept)
        return array;
    ScriptingArrayPtr fresh = ScriptApi::NewArray(tressel::ClassOf<float>(), count);
    // With 1024 kept floats, a request for 1536 copies 1024 values and one for 512 copies 512;
    // without a kept array nothing is copied.
    const int copied = std::min(count, array != nullptr ? kept : 0);
    if (copied > 0)
        std::memcpy(ScriptApi::ArrayElementAddress(fresh, 0, sizeof(float)),
                    ScriptApi::ArrayElementAddress(array, 0, sizeof(float)), static_cast<size_t>(copied) * sizeof(float));
    // The new array gets no handle, so the next request of this length allocates again.
    return fresh;
}

void LogFilterKitError(int result)
{
    if (result != AudioKit::kOk)
        ErrorString(AudioKit::ErrorText(result));
}
} // namespace

AudioScriptBufferManager::AudioScriptBufferManager(int pcmLength, int filterLength)
    : m_PcmLength(pcmLength), m_FilterLength(filterLength)
{
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    ScriptApi::FreeGCHandle(m_PcmHandle);
    ScriptApi::FreeGCHandle(m_FilterHandle);
}

void* AudioScriptBufferManager::GetPCMArray(int count) { return SharedFloats(m_PcmHandle, m_PcmLength, count); }

void* AudioScriptBufferManager::GetFilterArray(int count)
{
    return SharedFloats(m_FilterHandle, m_FilterLength, count);
}

// The method is looked up once, here. If the behaviour has no instance yet, m_Method stays null
// and ReadCallback calls no script.
AudioCustomFilter::AudioCustomFilter(int32_t behaviourInstanceID) : m_Behaviour(behaviourInstanceID)
{
    if (auto* behaviour = dynamic_cast<MovraBehaviour*>(FindObjectByInstanceId(behaviourInstanceID)))
        m_Method = FilterMethodOf(*behaviour).method;
    CreateUnit();
}

AudioCustomFilter::~AudioCustomFilter() { ReleaseUnit(); }

void AudioCustomFilter::CreateUnit()
{
    if (m_Unit != nullptr)
        return;
    AudioKit::System* system = GetAudioManager().GetSystem();
    if (system == nullptr)
        return;
    AudioKit::DspDescription description;
    description.read = &AudioCustomFilter::ReadCallback;
    // ReadCallback reads this pointer back, so the filter must not move while the unit exists; the
    // map therefore holds it by unique_ptr.
    description.userData = this;
    const int result = system->CreateDSP(description, &m_Unit);
    if (result != AudioKit::kOk)
    {
        LogFilterKitError(result);
        m_Unit = nullptr;
        return;
    }
    m_Unit->SetBypass(true);
}

// After a failed creation m_Unit is null, so each call here tries again.
AudioKit::DSP* AudioCustomFilter::GetOrCreateUnit()
{
    CreateUnit();
    return m_Unit;
}

void AudioCustomFilter::ReleaseUnit()
{
    if (m_Unit == nullptr)
        return;
    // The source is stopped while the unit still exists, before the unit is handed back to the
    // kit.
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    m_PlayingSource = nullptr;
    if (AudioKit::System* system = GetAudioManager().GetExistingSystem())
        LogFilterKitError(system->ReleaseDSP(m_Unit));
    m_Unit = nullptr;
}

int AudioCustomFilter::ReadCallback(AudioKit::DSP* unit, const float* in, float* out, uint32_t length, int channels)
{
    auto* filter = static_cast<AudioCustomFilter*>(unit->UserData());
    if (filter == nullptr)
        return AudioKit::kOk;
    auto* behaviour = dynamic_cast<MovraBehaviour*>(FindObjectByInstanceId(filter->m_Behaviour));
    if (behaviour == nullptr || !behaviour->GetEnabled() || behaviour->GetGameObject() == nullptr ||
        !behaviour->GetGameObject()->IsActive())
        return AudioKit::kOk;
    // Only a thread attached by this call is detached at the end; one that was already attached
    // must stay so for its other users.
    const bool wasAttached = ScriptApi::CurrentThreadIsAttached();
    const bool attached = !wasAttached && ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()) != nullptr;
    if (!wasAttached && !attached)
    {
        // Without the run time the script cannot run: the block stays as it is.
        static bool s_Logged = false;
        if (!s_Logged)
            ErrorString("OnAudioFilterRead skipped: the mixing thread could not attach to the script run time");
        s_Logged = true;
        return AudioKit::kOk;
    }
    filter->m_InCallback = 1;
    // Length counts frames: 1024 frames of 2 channels make 2048 interleaved floats.
    const int count = static_cast<int>(length) * channels;
    auto array = static_cast<ScriptingArrayPtr>(GetAudioManager().GetScriptBuffers().GetFilterArray(count));
    // Overwrites whatever the previous user left in the shared array.
    if (count > 0)
        std::memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(float)), in, static_cast<size_t>(count) * sizeof(float));
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingMethodHandle method;
    method.method = static_cast<tressel::Method*>(filter->m_Method);
    if (instance != nullptr && method)
    {
        ScriptingArguments arguments;
        arguments.AddObject(array);
        arguments.AddInt(channels);
        ScriptingExceptionPtr exception = nullptr;
        ScriptApi::InvokeMethod(method, instance, &arguments, &exception, false);
        // After an exception the script's array is dropped, so a half-processed block does not
        // reach the output.
        if (exception != nullptr)
            LogScriptingException(exception, behaviour->GetInstanceID(), "");
        else if (count > 0)
            std::memcpy(out, ScriptApi::ArrayElementAddress(array, 0, sizeof(float)), static_cast<size_t>(count) * sizeof(float));
    }
    if (attached)
        ScriptApi::DetachCurrentThread();
    filter->m_InCallback = 0;
    return AudioKit::kOk;
}

bool AudioCustomFilter::IsScriptFilter(Behaviour* component)
{
    auto* behaviour = dynamic_cast<MovraBehaviour*>(component);
    return behaviour != nullptr && static_cast<bool>(FilterMethodOf(*behaviour));
}

AudioCustomFilter* AudioCustomFilter::ForBehaviour(Behaviour* component, bool create)
{
    if (component == nullptr || !IsScriptFilter(component))
        return nullptr;
    auto& filters = CustomFilters();
    auto it = filters.find(component->GetInstanceID());
    if (it != filters.end())
        return it->second.get();
    if (!create)
        return nullptr;
    auto made = std::make_unique<AudioCustomFilter>(component->GetInstanceID());
    // The raw pointer is taken before the move, which leaves `made` empty.
    AudioCustomFilter* filter = made.get();
    filters[component->GetInstanceID()] = std::move(made);
    return filter;
}

// An ID without a filter erases nothing.
void AudioCustomFilter::ReleaseForBehaviour(int32_t behaviourInstanceID) { CustomFilters().erase(behaviourInstanceID); }

void AudioCustomFilter::ReleaseAll() { CustomFilters().clear(); }

void AudioCustomFilter::PrepareRegistry() { CustomFilters(); }
