/*
 * Feeds the kit the listener's position, velocity and axes, and builds the effect chain from the
 * components beside it. Velocity is the movement since the last update divided by the step time,
 * so m_LastPosition has to be set on enabling and after every update. Update and FixedUpdate are
 * both called, but only the one that matches m_VelocityUpdateMode does the work.
 */
#include "Runtime/Audio/AudioListener.h"

#include <cmath>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"

namespace
{
// A vector of length 0.00001 or less becomes zero, which avoids dividing by almost nothing.
// Otherwise (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.00001f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

AudioListener::AudioListener(MemoryLabel label, int mode) : Behaviour(label, mode) {}

// The manager keeps raw pointers, so the listener must be out of its list before it is gone. A
// second removal after RemoveFromManager finds nothing and does nothing.
AudioListener::~AudioListener() { GetAudioManager().RemoveListener(this); }

void AudioListener::AddToManager()
{
    // The first update then sees no movement.
    if (Transform* transform = GetTransformOf(GetGameObject()))
        m_LastPosition = transform->GetPosition();
    GetAudioManager().AddListener(this);
    ApplyFilters();
}

void AudioListener::ApplyFilters()
{
    GameObject* gameObject = GetGameObject();
    AudioKit::ChannelGroup* group = GetAudioManager().GetChannelGroupFX_IgnoreVolume();
    if (gameObject == nullptr || group == nullptr)
        return;
    // Component order sets the order in which the units are added to the group.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        AudioFilter* filter = IsAudioFilter(component);
        AudioKit::DSP* unit = filter != nullptr ? filter->GetOrCreateUnit() : nullptr;
        // Through the audio module: a new unit only for a filter script on an active object.
        if (unit == nullptr)
            if (auto* script = dynamic_cast<MovraBehaviour*>(component))
                unit = static_cast<AudioKit::DSP*>(script->GetOrCreateAudioFilterDSP());
        if (unit == nullptr)
            continue;
        // This method runs again whenever a component is added, so the unit may already sit in a
        // chain. Taking it out first keeps it from being added twice.
        if (const int result = unit->Remove(); result != AudioKit::kOk)
            ErrorString(AudioKit::ErrorText(result));
        if (const int result = group->AddDSP(unit); result != AudioKit::kOk)
            ErrorString(AudioKit::ErrorText(result));
    }
}

// Covers the built-in filters only; the units of filter scripts are released by
// AudioCustomFilter::ReleaseAll in AudioManager::CloseKit.
void AudioListener::ReleaseFilterUnits()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (AudioFilter* filter = IsAudioFilter(gameObject->GetComponentAtIndex(i)))
            filter->ReleaseUnit();
}

void AudioListener::RemoveFromManager() { GetAudioManager().RemoveListener(this); }

void AudioListener::Update()
{
    // 0 means undecided. The answer is 1 or 2 and is kept from then on, so a body added above the
    // object later does not change it.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = GetTransformOf(GetGameObject());
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? (time->IsUsingFixedTimeStep() ? time->GetFixedDeltaTime() : time->GetDeltaTime()) : 0.0f;
    // A step of zero gives zero velocity instead of a division by zero. Moving 0.5 units in a step
    // of 0.02 gives 0.5 * 50 = 25 units per second.
    const float inverse = delta > 0.0f ? 1.0f / delta : 0.0f;
    const float velocity[3] = {(position.x - m_LastPosition.x) * inverse, (position.y - m_LastPosition.y) * inverse,
                               (position.z - m_LastPosition.z) * inverse};
    const Vector3f up = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = UnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const float at[3] = {position.x, position.y, position.z};
    const float upArray[3] = {up.x, up.y, up.z};
    const float forwardArray[3] = {forward.x, forward.y, forward.z};
    GetAudioManager().UpdateListenerAttributes(at, velocity, upArray, forwardArray);
    // Stored last, because the velocity above needs the old position.
    m_LastPosition = position;
}
