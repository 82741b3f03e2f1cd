/*
 * Connects the choice controls to logging handlers and keeps the language popup in step with the
 * localisation. Start attaches colliders and callbacks to whichever controls the scene has.
 * Callbacks can run before the scene has settled, so the ready flag holds back their logs and the
 * language change until the second update, when the popup takes over the current language. After
 * that a choice in the popup sets the language for the whole game. The tooltip has its own small
 * script, which Start adds to the image button.
 */
#include "data/demo/scripts/DemoUIChoice.h"

#include <string>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/choice/UIImageButton.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/choice/UITooltip.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
void LogChoice(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Turns the engine's own notion of a missing object into a plain null pointer, so callers can look
// up and test in a single if.
MovraEngine::GameObject* ChoiceObject(const char* name)
{
    MovraEngine::GameObject* found = MovraEngine::GameObject::Find(tressel::NewString(name));
    return MovraEngine::Object::op_Implicit(found) ? found : nullptr;
}

std::string ChoiceObjectName(MovraEngine::MovraBehaviour* component)
{
    return tressel::StringToUtf8(component->get_gameObject()->get_name());
}

// Shows the tooltip while the image button is held past a long press.
struct DemoChoiceTooltip : MovraEngine::MovraBehaviour
{
    void OnLongPress(bool longPress)
    {
        // The end of a long press is not handled here; the release reaches OnPress, which hides
        // the text.
        if (!longPress)
            return;
        // The text is looked up at each long press, so it follows a language chosen in the
        // meantime.
        XUI::UITooltip::ShowText(tressel::NewString(XUI::Localization::Get("Language").c_str()));
        LogChoice(std::string("DemoUI: tooltip ") + (XUI::UITooltip::get_isVisible() ? "shown" : "not shown"));
    }
    void OnPress(bool pressed)
    {
        // A short press never brought the tooltip up, so its release neither hides nor logs
        // anything.
        if (!pressed && XUI::UITooltip::get_isVisible())
        {
            // Null in place of a text is the request to hide.
            XUI::UITooltip::ShowText(nullptr);
            LogChoice("DemoUI: tooltip hidden");
        }
    }
};

// Start fills the two pointers only if their objects exist, so the other methods test them before
// use.
struct DemoUIChoice : MovraEngine::MovraBehaviour
{
    XUI::UIPopupList* popup;
    XUI::UILabel* popupText;
    int32_t frames;
    // False until the second update. The handlers check it so that changes made while the controls
    // set themselves up are not taken for the player's.
    bool ready;

    XUI::EventDelegate::Handler* Handler(const char* method)
    {
        // Finds a method of this class by name with no parameters, so it works only for the names
        // registered at the end of the file. A handler that takes an argument would not match the
        // 0.
        return XUI::EventDelegate::MakeHandler(this,
                                               tressel::FindMethod(tressel::ClassOf<DemoUIChoice>(), method, 0).method);
    }

    void Start()
    {
        // Each control is optional; a name that the scene lacks is passed over.
        for (const char* name : {"ChoiceRadioA", "ChoiceRadioB", "ChoiceRadioC", "ChoiceCheck"})
            if (MovraEngine::GameObject* object = ChoiceObject(name))
            {
                XUI::UIWidgetTools::AddWidgetCollider(object);
                // The toggle's group decides, not its name: a group other than 0 makes it a radio
                // button, and group 0 a check box.
                if (auto* toggle = object->GetComponent<XUI::UIToggle>(); MovraEngine::Object::op_Implicit(toggle))
                    XUI::EventDelegate::Add(toggle->onChange, Handler(toggle->group != 0 ? "RadioChanged" : "CheckChanged"));
            }
        // Logged straight from the toggle, as CheckChanged stays silent until ready is set.
        if (MovraEngine::GameObject* check = ChoiceObject("ChoiceCheck"))
            LogChoice(std::string("DemoUI: check box starts ") +
                      (check->GetComponent<XUI::UIToggle>()->get_value() ? "on" : "off"));
        if (MovraEngine::GameObject* language = ChoiceObject("ChoiceLanguage"))
        {
            XUI::UIWidgetTools::AddWidgetCollider(language);
            // The popup's language selection lists the known languages.
            popup = language->GetComponent<XUI::UIPopupList>();
            XUI::EventDelegate::Add(popup->onChange, Handler("LanguageChanged"));
        }
        if (MovraEngine::GameObject* text = ChoiceObject("ChoiceLanguageText"))
            popupText = text->GetComponent<XUI::UILabel>();
        if (MovraEngine::GameObject* button = ChoiceObject("ChoiceImageButton"))
        {
            XUI::UIWidgetTools::AddWidgetCollider(button);
            // Added to the button's own object because that is where the press and long-press
            // messages arrive.
            button->AddComponent<DemoChoiceTooltip>();
            button->GetComponent<XUI::UIImageButton>()->UpdateImage();
        }
        if (MovraEngine::GameObject* tip = ChoiceObject("ChoiceTooltip"))
        {
            XUI::UITooltip* tooltip = tip->GetComponent<XUI::UITooltip>();
            // The label and the background are looked up separately, so a tooltip lacking one
            // still gets the other.
            if (MovraEngine::GameObject* text = ChoiceObject("ChoiceTooltipText"))
                tooltip->text = text->GetComponent<XUI::UILabel>();
            if (MovraEngine::GameObject* back = ChoiceObject("ChoiceTooltipBack"))
                tooltip->background = back->GetComponent<XUI::UISprite>();
        }
    }

    void Update()
    {
        // DemoUI chooses the language at its start; the popup shows that choice from here on.
        if (++frames != 2)
            return;
        // Done before ready is raised. If the assignment runs LanguageChanged, that call updates
        // the label but does not set the language again or log a choice nobody made.
        if (MovraEngine::Object::op_Implicit(popup))
            popup->set_value(tressel::NewString(XUI::Localization::get_language().c_str()));
        ready = true;
    }

    void RadioChanged()
    {
        // The control whose change list is running. One handler serves all radio buttons this way,
        // and the name in the log tells them apart.
        XUI::UIToggle* toggle = XUI::UIToggle::current;
        if (ready && toggle != nullptr)
            LogChoice("DemoUI: radio " + ChoiceObjectName(toggle) + (toggle->get_value() ? " on" : " off"));
    }

    void CheckChanged()
    {
        XUI::UIToggle* toggle = XUI::UIToggle::current;
        if (ready && toggle != nullptr)
            LogChoice(std::string("DemoUI: check box ") + (toggle->get_value() ? "on" : "off"));
    }

    void LanguageChanged()
    {
        XUI::UIPopupList* running = XUI::UIPopupList::current;
        // Without a running popup or a chosen value there is no language to apply.
        if (running == nullptr || running->get_value() == nullptr)
            return;
        const std::string language = tressel::StringToUtf8(running->get_value());
        // The label is updated even before ready, so it shows the right name from the start.
        if (MovraEngine::Object::op_Implicit(popupText))
            popupText->set_text(running->get_value());
        if (!ready)
            return;
        // Set before the log line so that "Demo Title" is already read in the new language, which
        // shows that the switch took effect.
        XUI::Localization::set_language(language);
        LogChoice("DemoUI: language " + language + " (item " + std::to_string(running->get_selectedIndex()) + "), " +
                  XUI::Localization::Get("Demo Title"));
    }
};

tressel::ClassDef<DemoChoiceTooltip, MovraEngine::MovraBehaviour> s_DemoChoiceTooltip(
    "Game.dll", "Demo", "DemoChoiceTooltip", [](tressel::ClassBuilder<DemoChoiceTooltip>& c)
    {
        c.Method<&DemoChoiceTooltip::OnLongPress>("OnLongPress");
        c.Method<&DemoChoiceTooltip::OnPress>("OnPress");
    });

tressel::ClassDef<DemoUIChoice, MovraEngine::MovraBehaviour> s_DemoUIChoice(
    "Game.dll", "Demo", "DemoUIChoice", [](tressel::ClassBuilder<DemoUIChoice>& c)
    {
        c.Field("popup", &DemoUIChoice::popup, tressel::kFieldPrivate);
        c.Field("popupText", &DemoUIChoice::popupText, tressel::kFieldPrivate);
        c.Field("frames", &DemoUIChoice::frames, tressel::kFieldPrivate);
        c.Field("ready", &DemoUIChoice::ready, tressel::kFieldPrivate);
        // Handler finds its targets through these entries. A handler added to the class needs a
        // line here as well.
        c.Method<&DemoUIChoice::Start>("Start");
        c.Method<&DemoUIChoice::Update>("Update");
        c.Method<&DemoUIChoice::RadioChanged>("RadioChanged");
        c.Method<&DemoUIChoice::CheckChanged>("CheckChanged");
        c.Method<&DemoUIChoice::LanguageChanged>("LanguageChanged");
    });
} // namespace
} // namespace Demo

void RegisterDemoUIChoice()
{
    (void)Demo::s_DemoUIChoice;
    (void)Demo::s_DemoChoiceTooltip;
}
