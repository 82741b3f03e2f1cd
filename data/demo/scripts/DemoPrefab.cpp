#include "data/demo/scripts/DemoPrefab.h"

#include <string>

#include "Runtime/Core/FormatString.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
struct DemoPrefab : MovraEngine::MovraBehaviour
{
    tressel::String* label;

    void Start()
    {
        MovraEngine::GameObject* owner = get_gameObject();
        tressel::String* name = owner != nullptr ? owner->get_name() : nullptr;
        MovraEngine::Debug::Log(tressel::NewString(
            FormatString("DemoPrefab Start: %s on %s", label != nullptr ? tressel::StringToUtf8(label).c_str() : "",
                         name != nullptr ? tressel::StringToUtf8(name).c_str() : "")
                .c_str()));
    }
};

tressel::ClassDef<DemoPrefab, MovraEngine::MovraBehaviour> s_DemoPrefab(
    "Game.dll", "Demo", "DemoPrefab",
    [](tressel::ClassBuilder<DemoPrefab>& c)
    {
        c.Field("label", &DemoPrefab::label);
        c.Method<&DemoPrefab::Start>("Start");
    });
} // namespace
} // namespace Demo

void RegisterDemoPrefab() {}
