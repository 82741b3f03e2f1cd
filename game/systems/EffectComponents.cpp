/*
 * Registers two effect components and their fields with the scripting runtime, and lets one of
 * them show or hide its child objects by comparing a level with a minimum kept per child.
 */
#include "game/systems/EffectComponents.h"

#include "platform/tressel/Registration.h"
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
    });
tressel::ClassDef<EffectLifetime, MovraEngine::MovraBehaviour> s_EffectLifetime(
    "Game.dll", "Game", "EffectLifetime",
    [](tressel::ClassBuilder<EffectLifetime>& c) { c.Field("lifetime", &EffectLifetime::lifetime); });
} // namespace

int32_t EffectLevelSwitch::MinimumLevel(int32_t index)
{
    // A missing array or an index past its end gives 0, so such a child shows at level 0 and
    // above.
    if (minimumLevels == nullptr || index < 0 || index >= static_cast<int32_t>(tressel::ArrayLength(minimumLevels)))
        return 0;
    return minimumLevels->Items()[index];
}

void EffectLevelSwitch::Apply(bool show, int32_t level)
{
    MovraEngine::Transform* transform = get_transform();
    const int32_t count = transform->get_childCount();
    // Children pair with minimums by index: with minimums 0 and 2 at level 1, child 0 is shown and
    // child 1 hidden.
    for (int32_t i = 0; i < count; ++i)
        transform->GetChild(i)->get_gameObject()->SetActive(show && level >= MinimumLevel(i));
}

void LinkEffectComponents() {}
} // namespace Game
