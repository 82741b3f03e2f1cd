#include "game/systems/behaviours/VariantShowcase.h"

#include <string>

#include "game/lua/LuaLog.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
tressel::ClassDef<VariantShowcase, MovraEngine::MovraBehaviour> s_VariantShowcase(
    "Game.dll", "Game", "VariantShowcase", [](tressel::ClassBuilder<VariantShowcase>& c) {
        c.Field("showKey", &VariantShowcase::showKey);
        c.Field("resetKey", &VariantShowcase::resetKey);
        c.Field("restObject", &VariantShowcase::restObject);
        c.Field("showObject", &VariantShowcase::showObject);
        c.Field("startDelay", &VariantShowcase::startDelay);
        c.Field("stepDelays", &VariantShowcase::stepDelays);
        c.Field("items", &VariantShowcase::items);
        c.Field("savedPositions", &VariantShowcase::savedPositions, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("order", &VariantShowcase::order);
        c.Field("firstNames", &VariantShowcase::firstNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("secondNames", &VariantShowcase::secondNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("showStep", &VariantShowcase::showStep, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("showWait", &VariantShowcase::showWait, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&VariantShowcase::Construct>(".ctor");
        c.Method<&VariantShowcase::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&VariantShowcase::Update>("Update", MovraEngine::kPrivateMethod);
    });

bool ShowcaseAlive(MovraEngine::Object* object)
{
    return object != nullptr && MovraEngine::Object::IsAlive(object);
}

tressel::ArrayOf<tressel::String*>* ChildNames(const char* prefix)
{
    auto* names = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String*>(), 5);
    for (int32_t i = 0; i < 5; ++i)
        names->Items()[i] = tressel::NewString((std::string(prefix) + std::to_string(i)).c_str());
    return names;
}

int32_t Length(const tressel::Array* array) { return array != nullptr ? static_cast<int32_t>(array->length) : 0; }

MovraEngine::GameObject* Item(VariantShowcase* showcase, int32_t index)
{
    if (index < 0 || index >= Length(showcase->items))
        tressel::RaiseException("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    MovraEngine::GameObject* item = showcase->items->Items()[index];
    if (!ShowcaseAlive(item))
        tressel::RaiseNullReferenceEmpty();
    return item;
}

MovraEngine::GameObject* Child(MovraEngine::GameObject* item, tressel::String* name)
{
    MovraEngine::Transform* found = item->get_transform()->Find(name);
    return ShowcaseAlive(found) ? found->get_gameObject() : nullptr;
}

void SetActiveIfAlive(MovraEngine::GameObject* object, bool active)
{
    if (ShowcaseAlive(object))
        object->SetActive(active);
}
} // namespace

int32_t (*VariantShowcase::random)(int32_t, int32_t) = nullptr;

void VariantShowcase::Construct()
{
    MovraBehaviour::Construct();
    showKey = 116;
    resetKey = 114;
    startDelay = 0.6f;
    stepDelays = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), 4);
    const float delays[4] = {0.3f, 0.3f, 0.4f, 0.5f};
    for (int32_t i = 0; i < 4; ++i)
        stepDelays->Items()[i] = delays[i];
    order = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 5);
    for (int32_t i = 0; i < 5; ++i)
        order->Items()[i] = i;
    firstNames = ChildNames("Top");
    secondNames = ChildNames("Base");
    showStep = -1;
}

void VariantShowcase::Start()
{
    const int32_t n = Length(items);
    savedPositions = tressel::NewArrayOf<MovraEngine::Vector3>(tressel::ClassOf<MovraEngine::Vector3>(), n);
    for (int32_t i = 0; i < n; ++i)
        if (ShowcaseAlive(items->Items()[i]))
            savedPositions->Items()[i] = items->Items()[i]->get_transform()->get_localPosition();
    SetActiveIfAlive(restObject, true);
}

void VariantShowcase::Update()
{
    Step(MovraEngine::Input::GetKeyDownInt(showKey), MovraEngine::Input::GetKeyDownInt(resetKey),
         MovraEngine::Time::get_deltaTime());
}

void VariantShowcase::Step(bool showDown, bool resetDown, float delta)
{
    if (showDown)
        BeginShow();
    if (resetDown)
        ResetItems();
    if (showStep < 0)
        return;
    // The show's waits, as its steps come due: a reset in between leaves the show going on.
    showWait -= delta;
    while (showStep >= 0 && showWait <= 0.0f)
    {
        const int32_t v = random != nullptr ? random(0, 5) : MovraEngine::Random::RandomRangeInt(0, 5);
        ShowVariant(order->Items()[showStep], v);
        if (showStep < Length(stepDelays))
            showWait += stepDelays->Items()[showStep];
        ++showStep;
        if (showStep >= Length(order))
            showStep = -1;
    }
}

void VariantShowcase::BeginShow()
{
    SetActiveIfAlive(showObject, true);
    SetActiveIfAlive(restObject, false);
    showStep = Length(order) > 0 ? 0 : -1;
    showWait = startDelay;
    LuaLog::Info("VariantShowcase: show");
}

void VariantShowcase::ShowVariant(int32_t index, int32_t variant)
{
    MovraEngine::GameObject* item = Item(this, index);
    item->SetActive(true);
    const std::string where = std::to_string(index) + "/" + std::to_string(variant);
    LuaLog::Info("VariantShowcase: item " + where);
    if (MovraEngine::GameObject* first = Child(item, firstNames->Items()[variant]))
        first->SetActive(true);
    else
        MovraEngine::Debug::LogWarning(tressel::NewString(("VariantShowcase: no first part " + where).c_str()));
    if (MovraEngine::GameObject* second = Child(item, secondNames->Items()[variant]))
        second->SetActive(true);
    else
        MovraEngine::Debug::LogWarning(tressel::NewString(("VariantShowcase: no second part " + where).c_str()));
}

void VariantShowcase::ResetItems()
{
    // One pass: repeating it (as the key once did, five times per entry) changes nothing.
    for (int32_t i = 0; i < Length(items); ++i)
    {
        MovraEngine::GameObject* item = Item(this, i);
        for (int32_t k = 0; k < 5; ++k)
        {
            if (MovraEngine::GameObject* first = Child(item, firstNames->Items()[k]))
                first->SetActive(false);
            if (MovraEngine::GameObject* second = Child(item, secondNames->Items()[k]))
                second->SetActive(false);
        }
        if (savedPositions != nullptr && i < Length(savedPositions))
            item->get_transform()->set_localPosition(savedPositions->Items()[i]);
        item->SetActive(false);
    }
    SetActiveIfAlive(restObject, true);
    SetActiveIfAlive(showObject, false);
    LuaLog::Info("VariantShowcase: reset");
}

void LinkVariantShowcase() {}
} // namespace Game
