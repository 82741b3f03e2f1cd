/*
 * Shows and hides the parts of an effect by a level and keeps its particle systems in step. Awake
 * gathers the particle systems into `particles` once; Apply or Show then switches the objects
 * first and passes that list to RestartOrStop, which reads the new active states. The remaining
 * classes are small: a play time, a marker with empty messages and a shared integer comparer. The
 * static ClassDef objects register the classes and their members by name.
 */
#include "game/systems/behaviours/EffectComponents.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
tressel::ClassDef<EffectLevelSwitch, MovraEngine::MovraBehaviour> s_EffectLevelSwitch(
    "Game.dll", "Game", "EffectLevelSwitch", [](tressel::ClassBuilder<EffectLevelSwitch>& c) {
        c.Field("category", &EffectLevelSwitch::category);
        c.Field("minimumLevels", &EffectLevelSwitch::minimumLevels);
        // Kept out of serialization because Awake gathers the list afresh.
        c.Field("particles", &EffectLevelSwitch::particles, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&EffectLevelSwitch::Awake>("Awake", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<ParticleToggle, MovraEngine::MovraBehaviour> s_ParticleToggle(
    "Game.dll", "Game", "ParticleToggle", [](tressel::ClassBuilder<ParticleToggle>& c) {
        c.Field("objects", &ParticleToggle::objects);
        c.Field("minLevels", &ParticleToggle::minLevels);
        c.Field("particles", &ParticleToggle::particles, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&ParticleToggle::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&ParticleToggle::Show>("Show");
    });
tressel::ClassDef<EffectLifetime, MovraEngine::MovraBehaviour> s_EffectLifetime(
    "Game.dll", "Game", "EffectLifetime",
    [](tressel::ClassBuilder<EffectLifetime>& c) {
        c.Field("lifetime", &EffectLifetime::lifetime);
        c.Method<&EffectLifetime::Construct>(".ctor");
    });
tressel::ClassDef<EffectIdleBehaviour, MovraEngine::MovraBehaviour> s_EffectIdleBehaviour(
    "Game.dll", "Game", "EffectIdleBehaviour", [](tressel::ClassBuilder<EffectIdleBehaviour>& c) {
        c.Method<&EffectIdleBehaviour::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&EffectIdleBehaviour::Update>("Update", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<IntEqualityComparer, tressel::Object> s_IntEqualityComparer(
    "Game.dll", "Game", "IntEqualityComparer", [](tressel::ClassBuilder<IntEqualityComparer>& c) {
        c.StaticField("s_Default", &IntEqualityComparer::s_Default, tressel::kFieldPrivate);
        c.Method<&IntEqualityComparer::Equals>("Equals");
        c.Method<&IntEqualityComparer::GetHashCode>("GetHashCode");
        c.Method<&IntEqualityComparer::get_Default>("get_Default");
    });

// Shown, the systems in active objects restart from empty; hidden, every one stops and empties.
void RestartOrStop(tressel::ArrayOf<MovraEngine::ParticleSystem*>* particles, bool show)
{
    // A null list counts as empty, so Apply and Show still switch their objects if Awake has not
    // run.
    const int32_t n = particles != nullptr ? static_cast<int32_t>(tressel::ArrayLength(particles)) : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        MovraEngine::ParticleSystem* system = (*particles)[i];
        // The list is not refreshed after Awake, so a system destroyed since then is still in it
        // and is passed over.
        if (system == nullptr || !MovraEngine::Object::IsAlive(system))
            continue;
        if (!show)
        {
            system->Stop(false);
            system->Clear(false);
        }
        else if (system->get_gameObject()->get_activeInHierarchy())
        {
            system->Clear(false);
            system->Play(false);
        }
    }
}
} // namespace

IntEqualityComparer* IntEqualityComparer::s_Default = nullptr;

void EffectLifetime::Construct()
{
    MovraBehaviour::Construct();
    lifetime = 1.0f;
}

IntEqualityComparer* IntEqualityComparer::get_Default()
{
    // No constructor is run, as the class has no instance fields of its own to set.
    if (s_Default == nullptr)
        s_Default = static_cast<IntEqualityComparer*>(tressel::NewObject(tressel::ClassOf<IntEqualityComparer>()));
    return s_Default;
}

int32_t EffectLevelSwitch::MinimumLevel(int32_t index)
{
    // Past the list the minimum is 0: with {1, 3}, index 2 gives 0, so that child shows from level
    // 0 up.
    if (minimumLevels == nullptr || index < 0 || index >= static_cast<int32_t>(tressel::ArrayLength(minimumLevels)))
        return 0;
    return minimumLevels->Items()[index];
}

// A child that is inactive now stays out of the list, so a later Apply switches its object but
// does not restart its systems.
void EffectLevelSwitch::Awake() { particles = get_gameObject()->GetComponentsInChildren<MovraEngine::ParticleSystem>(false); }

void EffectLevelSwitch::Apply(bool show, int32_t level)
{
    MovraEngine::Transform* transform = get_transform();
    const int32_t count = transform->get_childCount();
    // With show true, level 2 and minimum levels {1, 3}, child 0 goes on, child 1 off and child 2
    // on.
    for (int32_t i = 0; i < count; ++i)
        transform->GetChild(i)->get_gameObject()->SetActive(show && level >= MinimumLevel(i));
    // Must follow the loop, because the restart goes by whether an object is active after the
    // switch.
    RestartOrStop(particles, show);
}

void ParticleToggle::Awake() { particles = get_gameObject()->GetComponentsInChildren<MovraEngine::ParticleSystem>(false); }

void ParticleToggle::Show(bool on, int32_t level)
{
    const int32_t count = objects != nullptr ? static_cast<int32_t>(tressel::ArrayLength(objects)) : 0;
    const int32_t levels = minLevels != nullptr ? static_cast<int32_t>(tressel::ArrayLength(minLevels)) : 0;
    for (int32_t j = 0; j < count; ++j)
    {
        MovraEngine::GameObject* object = objects->Items()[j];
        // Unlike a lost particle system, a missing object raises; the objects before it have
        // already been switched.
        if (object == nullptr || !MovraEngine::Object::IsAlive(object))
            tressel::RaiseNullReferenceEmpty();
        // Switching off reads no levels, so a short or null list matters only when switching on.
        // With three objects and two levels, Show(true) switches the first two and raises at j =
        // 2.
        if (on && j >= levels)
            tressel::RaiseException("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        object->SetActive(on && level >= minLevels->Items()[j]);
    }
    RestartOrStop(particles, on);
}

// Does no work itself; a reference to it makes the linker take in this file and so its static
// registrations.
void LinkEffectComponents() {}
} // namespace Game
