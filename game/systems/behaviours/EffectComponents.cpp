#include "game/systems/behaviours/EffectComponents.h"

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
        c.Field("particles", &EffectLevelSwitch::particles, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&EffectLevelSwitch::Awake>("Awake", MovraEngine::kPrivateMethod);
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
} // namespace

IntEqualityComparer* IntEqualityComparer::s_Default = nullptr;

void EffectLifetime::Construct()
{
    MovraBehaviour::Construct();
    lifetime = 1.0f;
}

IntEqualityComparer* IntEqualityComparer::get_Default()
{
    if (s_Default == nullptr)
        s_Default = static_cast<IntEqualityComparer*>(tressel::NewObject(tressel::ClassOf<IntEqualityComparer>()));
    return s_Default;
}

int32_t EffectLevelSwitch::MinimumLevel(int32_t index)
{
    if (minimumLevels == nullptr || index < 0 || index >= static_cast<int32_t>(tressel::ArrayLength(minimumLevels)))
        return 0;
    return minimumLevels->Items()[index];
}

void EffectLevelSwitch::Awake() { particles = get_gameObject()->GetComponentsInChildren<MovraEngine::ParticleSystem>(false); }

void EffectLevelSwitch::Apply(bool show, int32_t level)
{
    MovraEngine::Transform* transform = get_transform();
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        transform->GetChild(i)->get_gameObject()->SetActive(show && level >= MinimumLevel(i));
    const int32_t n = particles != nullptr ? static_cast<int32_t>(tressel::ArrayLength(particles)) : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        MovraEngine::ParticleSystem* system = (*particles)[i];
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

void LinkEffectComponents() {}
} // namespace Game
