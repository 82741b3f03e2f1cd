/*
 * On start, passes whole numbers to the floating label text on the script's own object and to a
 * second one found by name, then reads the labels back from their active entries and logs them.
 * The component on the own object is required: without it a warning is logged and nothing is
 * added. The second is optional. Registering this script also registers the rich-text notice
 * script, so one call covers both.
 */
#include "data/demo/scripts/DemoHudFloat.h"

#include "data/demo/scripts/DemoHudNotice.h"

#include <string>

#include "game/ui-glue/hud/FloatingLabelText.h"
#include "game/ui-glue/hud/HudLuaBindings.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// Seconds the label holds before it rises: with the 300 frames at 30 per second that
// scripts/run.sh and the demo-frame test capture, the last frame shows it early in its rise.
constexpr float kDemoFloatStay = 9.8f;

struct DemoHudFloat : MovraEngine::MovraBehaviour
{
    // Joins the labels of the active entries in list order, separated by commas; an empty list
    // gives an empty string. It reads the entries as they stand at the call, so it has to run
    // after the adds.
    static std::string Shown(XUI::FloatingLabelText* floating)
    {
        std::string shown;
        for (int32_t i = 0; i < floating->activeEntries->count; ++i)
            shown += (i > 0 ? ", " : "") +
                     tressel::StringToUtf8(floating->activeEntries->items->Items()[i]->label->get_text());
        return shown;
    }

    void Start()
    {
        auto* floating = get_gameObject()->GetComponent<XUI::FloatingLabelText>();
        if (!MovraEngine::Object::op_Implicit(floating))
        {
            MovraEngine::Debug::LogWarning(tressel::NewString("DemoHudFloat: no floating label text on its object"));
            return;
        }
        const MovraEngine::Color gold(1.0f, 0.84f, 0.2f, 1.0f);
        // The amounts go in as boxed integers rather than text, which lets the component sum them:
        // 5 and then 7 become one label.
        for (int32_t amount : {5, 7})
            floating->Add(tressel::Box(tressel::ClassOf<int32_t>(), &amount), gold, kDemoFloatStay);
        std::string shown = Shown(floating);
        // A loss beside it, on a floating text of its own (numbers of one text stack).
        MovraEngine::GameObject* lossObject = MovraEngine::GameObject::Find(tressel::NewString("HUDFloatLoss"));
        auto* loss = MovraEngine::Object::op_Implicit(lossObject) ? lossObject->GetComponent<XUI::FloatingLabelText>()
                                                                   : nullptr;
        // Without the second object the first text's result is still logged.
        if (MovraEngine::Object::op_Implicit(loss))
        {
            int32_t amount = -3;
            loss->Add(tressel::Box(tressel::ClassOf<int32_t>(), &amount), MovraEngine::Color(1.0f, 0.3f, 0.25f, 1.0f),
                      kDemoFloatStay);
            shown += " and " + Shown(loss);
        }
        MovraEngine::Debug::Log(tressel::NewString(("DemoHudFloat: +5, +7 and -3 float up as " + shown).c_str()));
    }
};

tressel::ClassDef<DemoHudFloat, MovraEngine::MovraBehaviour> s_DemoHudFloat(
    "Game.dll", "Demo", "DemoHudFloat",
    [](tressel::ClassBuilder<DemoHudFloat>& c) { c.Method<&DemoHudFloat::Start>("Start"); });
} // namespace
} // namespace Demo

void RegisterDemoHudFloat()
{
    XUI::RegisterHudLuaBindings();
    (void)Demo::s_DemoHudFloat;
    RegisterDemoHudNotice();
}
