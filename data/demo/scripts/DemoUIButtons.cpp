#include "data/demo/scripts/DemoUIButtons.h"

#include <string>

#include "base/FormatString.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-glue/interaction/UIButtonMessage.h"
#include "game/ui-glue/interaction/UIEventTrigger.h"
#include "game/ui-glue/widgets/UIDelayNotify.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
using ButtonsObject = MovraEngine::GameObject;

// The stand-ins of the check box and the second radio button turn on at these frames, so the
// badge shows from the second on.
constexpr int32_t kCheckOnFrame = 200;
// Both numbers are compared with the engine's frame count for equality, so the script must already
// be updating by then or the step is missed.
constexpr int32_t kRadioOnFrame = 250;
constexpr const char* kButtonsRoot = "Buttons Root";

void LogButtons(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// An object under the named HUD root, by its path below the root.
ButtonsObject* FindButtonsObject(const char* rootName, const char* path)
{
    // Roots are tried in list order. If one has the right name but lacks the path, the search goes
    // on to the next. A failure comes back as a plain null pointer, which is why callers can
    // compare with nullptr.
    XUI::GrowList<XUI::UIRoot*>* roots = XUI::UIRoot::Roots();
    for (int32_t i = 0; i < roots->count; ++i)
    {
        XUI::UIRoot* root = roots->items->Items()[i];
        if (tressel::StringToUtf8(root->get_gameObject()->get_name()) != rootName)
            continue;
        MovraEngine::Transform* found = root->get_transform()->Find(tressel::NewString(path));
        if (MovraEngine::Object::op_Implicit(found))
            return found->get_gameObject();
    }
    return nullptr;
}

// Holds the scene objects that Update needs after Start, together with the marks that make the
// ribbon steps happen once.
struct DemoUIButtons : MovraEngine::MovraBehaviour
{
    ButtonsObject* checkStandIn;
    ButtonsObject* radioStandIn;
    ButtonsObject* badge;
    ButtonsObject* ribbon;
    ButtonsObject* ribbonSwitch;
    XUI::UIDelayNotify* notify;
    // Frame of the latest trigger click, or -1 once Start has run and no click has come.
    int32_t clickFrame;
    // Means something only once flagApplied is true.
    int32_t flagFrame;
    // Raised when the ribbon's switch has been started, so the flag is acted on only once.
    // ribbonLogged does the same for the log line that follows.
    bool flagApplied;
    bool ribbonLogged;

    void Start()
    {
        // All lookups come first and the wiring later, so a scene with a part missing is left
        // without any handler attached.
        ButtonsObject* eventButton = FindButtonsObject("Events Root", "HUDEvents/EventButton");
        ButtonsObject* second = FindButtonsObject(kButtonsRoot, "HUDButtons/SecondButton");
        badge = FindButtonsObject(kButtonsRoot, "HUDButtons/ButtonsBadge");
        checkStandIn = FindButtonsObject(kButtonsRoot, "CheckStandIn");
        radioStandIn = FindButtonsObject(kButtonsRoot, "RadioStandIn");
        ribbon = FindButtonsObject(kButtonsRoot, "HUDButtons/ButtonsRibbon");
        notify = get_gameObject()->GetComponent<XUI::UIDelayNotify>();
        clickFrame = -1;
        // One missing piece stops the whole wiring. The fields already found stay set, which is
        // why Update tests each of them again before using it.
        if (eventButton == nullptr || second == nullptr || badge == nullptr || checkStandIn == nullptr ||
            radioStandIn == nullptr || ribbon == nullptr || !MovraEngine::Object::op_Implicit(notify))
        {
            MovraEngine::Debug::LogWarning(tressel::NewString("DemoUIButtons: the scene lacks its buttons"));
            return;
        }
        // The event corner's colliders come from DemoUI's start, which may run after the button's
        // own: a button that started without its collider (and so went to Disabled) is set back.
        XUI::UIWidgetTools::AddWidgetCollider(eventButton);
        // Enabled and yet in the Disabled state is the mark of such a button. One that was
        // switched off on purpose reports itself not enabled and is left alone.
        if (auto* button = eventButton->GetComponent<XUI::UIButton>();
            MovraEngine::Object::op_Implicit(button) && button->get_isEnabled() && button->get_state() == XUI::UIButtonColor::Disabled)
            button->SetState(XUI::UIButtonColor::Normal, true);
        if (auto* message = eventButton->GetComponent<XUI::UIButtonMessage>(); MovraEngine::Object::op_Implicit(message))
            message->target = get_gameObject();
        // The trigger's click runs this script's handler, which notifies the delayed list.
        if (auto* trigger = eventButton->GetComponent<XUI::UIEventTrigger>(); MovraEngine::Object::op_Implicit(trigger))
            XUI::EventDelegate::Add(trigger->onClick, XUI::EventDelegate::New(this, tressel::NewString("OnTriggerClick")));
        // Closes the chain that starts with the trigger: the click handler calls Notify, and the
        // notifier later runs this list.
        XUI::EventDelegate::Add(notify->onNotify, XUI::EventDelegate::New(this, tressel::NewString("OnDelayedNotify")));
        // The second button is switched off through its collider: disabled sprite and colour.
        XUI::UIWidgetTools::AddWidgetCollider(second);
        if (auto* button = second->GetComponent<XUI::UIButton>(); MovraEngine::Object::op_Implicit(button))
        {
            button->set_isEnabled(false);
            // The state is read back after the change, so the log shows what the button did and
            // not what was asked of it.
            LogButtons(FormatString("DemoUI: %s disabled, state %d", tressel::StringToUtf8(second->get_name()).c_str(),
                                    button->get_state()));
        }
        // Not among the required objects above. Without it the buttons still work and Update just
        // never enters the flag step.
        ribbonSwitch = FindButtonsObject(kButtonsRoot, "RibbonSwitch");
        LogButtons("DemoUI: buttons wired");
    }

    void Update()
    {
        // With the constants above, frame 200 turns the check box on and 201 logs the badge, then
        // 250 turns the radio button on and 251 logs it again. The first line should say hidden
        // and the second shown, as the badge waits for both.
        const int32_t frame = MovraEngine::Time::get_frameCount();
        // The link (late update) has answered each switch-on by the next frame.
        if (badge != nullptr && (frame == kCheckOnFrame + 1 || frame == kRadioOnFrame + 1))
            LogButtons(FormatString("DemoUI: badge %s at frame %d", badge->get_activeSelf() ? "shown" : "hidden", frame));
        if (checkStandIn != nullptr && frame == kCheckOnFrame)
            checkStandIn->SetActive(true);
        if (radioStandIn != nullptr && frame == kRadioOnFrame)
        {
            radioStandIn->SetActive(true);
            LogButtons(FormatString("DemoUI: check box and second radio button on at frame %d", frame));
        }
        // A switch that starts once the start-up has set the game-wide flag.
        if (!flagApplied && ribbon != nullptr && ribbonSwitch != nullptr && XUI::GlobalFlagSwitch::get_globalFlag())
        {
            flagApplied = true;
            // Its start-up applies the flag; what it did shows from the next frame.
            ribbonSwitch->SetActive(true);
            flagFrame = frame;
        }
        else if (flagApplied && !ribbonLogged && frame > flagFrame)
        {
            ribbonLogged = true;
            LogButtons(FormatString("DemoUI: global flag on at frame %d, ribbon %s", flagFrame,
                                    ribbon->get_activeSelf() ? "shown" : "hidden"));
        }
    }

    // Start only points the event button's message component at this object. The method is then
    // found by its registered name, so no call to it appears in this class.
    void OnDemoButtonMessage(ButtonsObject* sender)
    {
        LogButtons(FormatString("DemoUI: button message from %s at frame %d",
                                sender != nullptr ? tressel::StringToUtf8(sender->get_name()).c_str() : "nothing",
                                MovraEngine::Time::get_frameCount()));
    }

    void OnTriggerClick()
    {
        // Stored before Notify is called, because the delayed handler subtracts it.
        clickFrame = MovraEngine::Time::get_frameCount();
        // Tells which trigger is running its list. Outside such a run it may be null, and the log
        // then says "none".
        XUI::UIEventTrigger* trigger = XUI::UIEventTrigger::current;
        LogButtons(FormatString("DemoUI: trigger click %s at frame %d",
                                trigger != nullptr ? tressel::StringToUtf8(trigger->get_gameObject()->get_name()).c_str() : "none",
                                clickFrame));
        notify->Notify();
    }

    void OnDelayedNotify()
    {
        const int32_t frame = MovraEngine::Time::get_frameCount();
        // A click at frame 60 answered at frame 63 logs 3 frames. A second click in between moves
        // clickFrame, so the distance is counted from the latest one.
        LogButtons(FormatString("DemoUI: delayed notify at frame %d, %d frames after the click", frame, frame - clickFrame));
    }
};

tressel::ClassDef<DemoUIButtons, MovraEngine::MovraBehaviour> s_DemoUIButtons(
    "Game.dll", "Demo", "DemoUIButtons",
    [](tressel::ClassBuilder<DemoUIButtons>& c)
    {
        c.Field("checkStandIn", &DemoUIButtons::checkStandIn, tressel::kFieldPrivate);
        c.Field("radioStandIn", &DemoUIButtons::radioStandIn, tressel::kFieldPrivate);
        c.Field("badge", &DemoUIButtons::badge, tressel::kFieldPrivate);
        c.Field("ribbon", &DemoUIButtons::ribbon, tressel::kFieldPrivate);
        c.Field("ribbonSwitch", &DemoUIButtons::ribbonSwitch, tressel::kFieldPrivate);
        c.Field("notify", &DemoUIButtons::notify, tressel::kFieldPrivate);
        c.Field("clickFrame", &DemoUIButtons::clickFrame, tressel::kFieldPrivate);
        c.Field("flagFrame", &DemoUIButtons::flagFrame, tressel::kFieldPrivate);
        c.Field("flagApplied", &DemoUIButtons::flagApplied, tressel::kFieldPrivate);
        c.Field("ribbonLogged", &DemoUIButtons::ribbonLogged, tressel::kFieldPrivate);
        // EventDelegate::New looks its handlers up by these names, so a renamed handler has to
        // change here and in Start.
        c.Method<&DemoUIButtons::Start>("Start");
        c.Method<&DemoUIButtons::Update>("Update");
        c.Method<&DemoUIButtons::OnDemoButtonMessage>("OnDemoButtonMessage");
        c.Method<&DemoUIButtons::OnTriggerClick>("OnTriggerClick");
        c.Method<&DemoUIButtons::OnDelayedNotify>("OnDelayedNotify");
    });
} // namespace
} // namespace Demo

// Brings in the interaction classes, and by naming the static object keeps this source file, with
// the script's own registration, linked into the program.
void RegisterDemoUIButtons()
{
    XUI::RegisterGlueInteractionClasses();
    (void)Demo::s_DemoUIButtons;
}
