/*
 * Plays timed shows that reveal one random variant on each item in turn, and resets the items on a
 * second key. Update feeds key presses and frame time to Step, which starts shows, resets, and
 * advances those already running. Each show is one entry in the parallel arrays showSteps and
 * showWaits: its position in order, or -1 once ended, and the seconds left until it acts. Several
 * shows can overlap. Start must have run before a reset can put the items back in place.
 */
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
        // This and the fields below marked the same way are rebuilt by Construct, Start or a show,
        // so they are not serialized.
        c.Field("savedPositions", &VariantShowcase::savedPositions, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("order", &VariantShowcase::order);
        c.Field("firstNames", &VariantShowcase::firstNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("secondNames", &VariantShowcase::secondNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("showSteps", &VariantShowcase::showSteps, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("showWaits", &VariantShowcase::showWaits, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&VariantShowcase::Construct>(".ctor");
        c.Method<&VariantShowcase::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&VariantShowcase::Update>("Update", MovraEngine::kPrivateMethod);
    });

bool ShowcaseAlive(MovraEngine::Object* object)
{
    return object != nullptr && MovraEngine::Object::IsAlive(object);
}

// Builds the prefix followed by 0 to 4, for example Top0 to Top4; a variant number is an index
// into this array.
tressel::ArrayOf<tressel::String*>* ChildNames(const char* prefix)
{
    auto* names = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String*>(), 5);
    for (int32_t i = 0; i < 5; ++i)
        names->Items()[i] = tressel::NewString((std::string(prefix) + std::to_string(i)).c_str());
    return names;
}

// Counts a null array as empty, so the loops and bounds checks here need no null test of their
// own.
int32_t Length(const tressel::Array* array) { return array != nullptr ? static_cast<int32_t>(array->length) : 0; }

// Entries of order come from outside and may not fit items, hence the bounds check. It also covers
// a null items array, whose length counts as 0.
MovraEngine::GameObject* Item(VariantShowcase* showcase, int32_t index)
{
    if (index < 0 || index >= Length(showcase->items))
        tressel::RaiseException("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    MovraEngine::GameObject* item = showcase->items->Items()[index];
    if (!ShowcaseAlive(item))
        tressel::RaiseNullReferenceEmpty();
    return item;
}

// Returns null when the item has no such child, which callers treat as a part to skip or warn
// about.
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

// When set, replaces the engine's random source in Step, so the variants can be made predictable.
// It must return 0 to 4, as the result indexes the five part names.
int32_t (*VariantShowcase::random)(int32_t, int32_t) = nullptr;

void VariantShowcase::Construct()
{
    MovraBehaviour::Construct();
    showKey = 116;
    resetKey = 114;
    startDelay = 0.6f;
    // Four delays are enough for five entries, as nothing follows the last. With startDelay the
    // items appear at about 0.6, 0.9, 1.2, 1.6 and 2.1 seconds.
    stepDelays = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), 4);
    const float delays[4] = {0.3f, 0.3f, 0.4f, 0.5f};
    for (int32_t i = 0; i < 4; ++i)
        stepDelays->Items()[i] = delays[i];
    order = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 5);
    for (int32_t i = 0; i < 5; ++i)
        order->Items()[i] = i;
    firstNames = ChildNames("Top");
    secondNames = ChildNames("Base");
    // Null stands for no shows; BeginShow creates the arrays when needed.
    showSteps = nullptr;
    showWaits = nullptr;
}

void VariantShowcase::Start()
{
    const int32_t n = Length(items);
    // Sized like items so that both share one index; a dead item is passed over and keeps its
    // slot.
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
    // Shows begun this frame wait from this frame on: only the earlier ones move.
    const int32_t running = Length(showSteps);
    // The show goes first: with both keys down in one frame the reset has the last word on which
    // object is visible, yet the new show stays queued.
    if (showDown)
        BeginShow();
    if (resetDown)
        ResetItems();
    // Each show is one run that wakes at most once a frame, when its wait is over, shows one
    // variant and waits again from that frame; a reset in between leaves it going on.
    for (int32_t i = 0; i < running; ++i)
    {
        // BeginShow copies the earlier entries to the same indices, so the count taken before it
        // still fits the new arrays. The references write straight into the lists.
        int32_t& step = showSteps->Items()[i];
        float& wait = showWaits->Items()[i];
        if (step < 0)
            continue;
        // The wait is set anew after each variant, so time overshot is not carried over: 0.1 left
        // and a frame of 0.25 still give the next item its full delay.
        wait -= delta;
        if (wait > 0.0f)
            continue;
        const int32_t index = order->Items()[step];
        // Remembered because step is overwritten before ShowVariant runs, and both the next delay
        // and the next position depend on it.
        const int32_t at = step;
        step = -1; // a variant that raises ends its show
        const int32_t v = random != nullptr ? random(0, 5) : MovraEngine::Random::RandomRangeInt(0, 5);
        ShowVariant(index, v);
        // Past the end of stepDelays the old wait, already zero or less, stays, so a further entry
        // would follow on the next frame.
        if (at < Length(stepDelays))
            wait = stepDelays->Items()[at];
        // With five entries, at = 3 moves on to 4, and at = 4 gives -1 and ends the show.
        step = at + 1 < Length(order) ? at + 1 : -1;
    }
    // Without an ended show the arrays are kept, which avoids allocating new ones each frame.
    if (ShowCount() == Length(showSteps))
        return;
    // Ended shows leave the lists.
    const int32_t kept = ShowCount();
    auto* steps = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), kept);
    auto* waits = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), kept);
    // Both lists are packed with the same k so that they stay paired: steps 2, -1, 0 become 2, 0
    // along with their own waits.
    for (int32_t i = 0, k = 0; i < Length(showSteps); ++i)
        if (showSteps->Items()[i] >= 0)
        {
            steps->Items()[k] = showSteps->Items()[i];
            waits->Items()[k++] = showWaits->Items()[i];
        }
    showSteps = steps;
    showWaits = waits;
}

int32_t VariantShowcase::ShowCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < Length(showSteps); ++i)
        count += showSteps->Items()[i] >= 0 ? 1 : 0;
    return count;
}

void VariantShowcase::BeginShow()
{
    // The objects switch over even when order is empty; in that case no run is queued.
    SetActiveIfAlive(showObject, true);
    SetActiveIfAlive(restObject, false);
    LuaLog::Info("VariantShowcase: show");
    if (Length(order) == 0)
        return;
    const int32_t n = Length(showSteps);
    // Run-time arrays have a fixed length, so adding a show means copying both into arrays one
    // longer. The earlier shows keep their places and remaining waits.
    auto* steps = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), n + 1);
    auto* waits = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), n + 1);
    for (int32_t i = 0; i < n; ++i)
    {
        steps->Items()[i] = showSteps->Items()[i];
        waits->Items()[i] = showWaits->Items()[i];
    }
    steps->Items()[n] = 0;
    waits->Items()[n] = startDelay;
    showSteps = steps;
    showWaits = waits;
}

// Turns parts on without turning others off, so variants from overlapping shows stay visible
// together until ResetItems. A missing part is only a warning, while a bad index or a dead item
// raises and so ends the show.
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
        // All five variants are switched off, as which of them were shown is not recorded.
        for (int32_t k = 0; k < 5; ++k)
        {
            if (MovraEngine::GameObject* first = Child(item, firstNames->Items()[k]))
                first->SetActive(false);
            if (MovraEngine::GameObject* second = Child(item, secondNames->Items()[k]))
                second->SetActive(false);
        }
        // Skipped for items without a saved position, as when the reset comes before Start or
        // items has grown since.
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
