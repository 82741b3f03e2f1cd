/*
 * Turns a unit's text request into a temporary object. ShowFloatingText checks the static switch,
 * gets or adds one FloatingTextSpawner on the unit's game object and passes the request on; Spawn
 * then copies the template named by the style, hangs it under the unit and schedules its
 * destruction.
 */
#include "game/systems/widgets/UnitController.h"

#include "game/lua/LuaLog.h"
#include "game/ui-glue/UiTemplateRegistry.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
tressel::ClassDef<FloatingTextSpawner, MovraEngine::MovraBehaviour> s_FloatingTextSpawner(
    "Game.dll", "Game", "FloatingTextSpawner", [](tressel::ClassBuilder<FloatingTextSpawner>& c) {
        c.Field("spawned", &FloatingTextSpawner::spawned, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    });
tressel::ClassDef<UnitController, MovraEngine::MovraBehaviour> s_UnitController(
    "Game.dll", "Game", "UnitController", [](tressel::ClassBuilder<UnitController>& c) {
        c.StaticField("floatingTextEnabled", &UnitController::floatingTextEnabled, tressel::kFieldPublic);
    });
} // namespace

bool UnitController::floatingTextEnabled = true;

MovraEngine::GameObject* FloatingTextSpawner::Spawn(tressel::String* text, tressel::String* style, int32_t, bool, bool,
                                                    float seconds, MovraEngine::Vector3 offset)
{
    const std::string styleName = style != nullptr ? tressel::StringToUtf8(style) : std::string();
    XUI::UiTemplate* found = XUI::UiTemplateRegistry::Find(styleName);
    if (found == nullptr)
    {
        LuaLog::Warning("Floating text: no UI template \"" + styleName + "\"");
        return nullptr;
    }
    auto* copy = static_cast<MovraEngine::GameObject*>(MovraEngine::Object::Instantiate(found->get_gameObject()));
    if (copy == nullptr)
        return nullptr;
    MovraEngine::Transform* transform = copy->get_transform();
    // The parent comes first because the local position is measured from it; an offset set earlier
    // would be relative to whatever parent the copy had before.
    transform->set_parent(get_transform());
    transform->set_localPosition(offset);
    // Instantiate copies the template's active flag, so the copy of a switched-off template would
    // stay hidden without this.
    copy->SetActive(true);
    if (auto* label = copy->GetComponentInChildren<XUI::UILabel>())
        label->set_text(text);
    // Counts copies made, not copies alive: nothing here lowers it when one is destroyed.
    ++spawned;
    // A negative time is raised to 0, so -2 asks for destruction with no delay.
    MovraEngine::Object::Destroy(copy, seconds > 0.0f ? seconds : 0.0f);
    return copy;
}

void UnitController::ShowFloatingText(tressel::String* text, tressel::String* style, int32_t n, bool b1, bool b2,
                                      float seconds, float x, float y, float z)
{
    // Tested first, so a unit gains no spawner component while the texts are off.
    if (!floatingTextEnabled)
        return;
    MovraEngine::GameObject* go = get_gameObject();
    auto* spawner = go->GetComponent<FloatingTextSpawner>();
    if (spawner == nullptr)
        spawner = go->AddComponent<FloatingTextSpawner>();
    spawner->Spawn(text, style, n, b1, b2, seconds, MovraEngine::Vector3(x, y, z));
}

void LinkUnitController() {}
} // namespace Game
