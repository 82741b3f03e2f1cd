/*
 * Builds one log line for a started copy from its label, its object's name and, when it has
 * children, the number of them that are switched on.
 */
#include "data/demo/scripts/DemoPrefab.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
struct DemoPrefab : MovraEngine::MovraBehaviour
{
    // May be null, in which case the line shows an empty label.
    tressel::String* label;

    void Start()
    {
        MovraEngine::GameObject* owner = get_gameObject();
        tressel::String* name = owner != nullptr ? owner->get_name() : nullptr;
        // The temporary strings behind c_str() live until this whole statement ends, so the
        // pointers stay valid while FormatString reads them.
        std::string text =
            FormatString("DemoPrefab Start: %s on %s", label != nullptr ? tressel::StringToUtf8(label).c_str() : "",
                         name != nullptr ? tressel::StringToUtf8(name).c_str() : "");
        // What a level switch on the copy left shown.
        MovraEngine::Transform* transform = get_transform();
        // A copy without a transform or without children gets no count at all, rather than "0 of
        // 0".
        const int32_t children = transform != nullptr ? transform->get_childCount() : 0;
        if (children > 0)
        {
            // Counts each child's own switch, not that of its parents: two of three switched on
            // add ", 2 of 3 children shown".
            int32_t shown = 0;
            for (int32_t i = 0; i < children; ++i)
                shown += transform->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
            text += FormatString(", %d of %d children shown", shown, children);
        }
        MovraEngine::Debug::Log(tressel::NewString(text.c_str()));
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
