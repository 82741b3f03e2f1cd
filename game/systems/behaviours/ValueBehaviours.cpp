/*
 * Registers four small components with the run time under their class and field names. The value
 * holders have no code of their own; only MarkerBehaviour acts, writing one log line when it
 * wakes.
 */
#include "game/systems/behaviours/ValueBehaviours.h"

#include "game/lua/LuaLog.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game
{
namespace
{
// A and B have the same layout but are separate classes, so a lookup by type tells them apart.
tressel::ClassDef<ValueBehaviourA, MovraEngine::MovraBehaviour> s_ValueBehaviourA(
    "Game.dll", "Game", "ValueBehaviourA",
    [](tressel::ClassBuilder<ValueBehaviourA>& c) { c.Field("value", &ValueBehaviourA::value); });
tressel::ClassDef<ValueBehaviourB, MovraEngine::MovraBehaviour> s_ValueBehaviourB(
    "Game.dll", "Game", "ValueBehaviourB",
    [](tressel::ClassBuilder<ValueBehaviourB>& c) { c.Field("value", &ValueBehaviourB::value); });
tressel::ClassDef<QuadValueBehaviour, MovraEngine::MovraBehaviour> s_QuadValueBehaviour(
    "Game.dll", "Game", "QuadValueBehaviour", [](tressel::ClassBuilder<QuadValueBehaviour>& c) {
        c.Field("a", &QuadValueBehaviour::a);
        c.Field("b", &QuadValueBehaviour::b);
        c.Field("c", &QuadValueBehaviour::c);
        c.Field("d", &QuadValueBehaviour::d);
    });
tressel::ClassDef<MarkerBehaviour, MovraEngine::MovraBehaviour> s_MarkerBehaviour(
    "Game.dll", "Game", "MarkerBehaviour", [](tressel::ClassBuilder<MarkerBehaviour>& c) {
        c.Method<&MarkerBehaviour::Awake>("Awake", MovraEngine::kPrivateMethod);
    });
} // namespace

void MarkerBehaviour::Awake()
{
    MovraEngine::GameObject* go = get_gameObject();
    // A missing object or name leaves the name empty in the log line, and the conversion to UTF-8
    // is skipped.
    tressel::String* name = go != nullptr ? go->get_name() : nullptr;
    LuaLog::Info("MarkerBehaviour: Awake " + (name != nullptr ? tressel::StringToUtf8(name) : std::string()));
}

// Does nothing itself, but a reference to it makes a linker take this object file from a static
// library, and the static registrations above with it.
void LinkValueBehaviours() {}
} // namespace Game
