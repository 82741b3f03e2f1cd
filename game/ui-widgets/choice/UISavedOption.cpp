/*
 * Ties a choice control to a stored preference by listening to its change events while the
 * component is enabled. OnEnable looks the controls up once, subscribes the save handlers and then
 * applies the stored value; OnDisable unsubscribes them. A popup or toggle is written from its own
 * change callback, where the handler reads the control from the static current pointer. A group of
 * child toggles gets no handler, so its choice is written only in OnDisable.
 */
#include "game/ui-widgets/choice/UISavedOption.h"

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

namespace XUI
{
namespace
{
bool OptionLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UISavedOption, MovraEngine::MovraBehaviour> s_UISavedOption(
    kToolkitImage, kToolkitNamespace, "UISavedOption", [](tressel::ClassBuilder<UISavedOption>& c)
    {
        c.Field("keyName", &UISavedOption::keyName);
        c.Field("popup", &UISavedOption::popup, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("toggle", &UISavedOption::toggle, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UISavedOption::get_key>("get_key");
        c.Method<&UISavedOption::SaveSelection>("SaveSelection");
        c.Method<&UISavedOption::SaveState>("SaveState");
        c.Field("found", &UISavedOption::found, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UISavedOption::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UISavedOption::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
    });

// The name must be one registered in the class definition above, since the method is looked up by
// text. No handler is kept in a field, so OnDisable asks for it again under the same name.
EventDelegate::Handler* OptionHandler(UISavedOption* self, const char* method)
{
    return EventDelegate::MakeHandler(self, tressel::FindMethod(tressel::ClassOf<UISavedOption>(), method, 0).method);
}
} // namespace

// Worked out on each call: without a keyName, an object named Music gives "Saved Option: Music".
// Renaming the object therefore changes the key, and objects with equal names share one entry.
tressel::String* UISavedOption::get_key()
{
    if (keyName != nullptr && keyName->length > 0)
        return keyName;
    const std::string key = kSavedOptionKeyPrefix + tressel::StringToUtf8(get_gameObject()->get_name());
    return tressel::NewString(key.c_str());
}

void UISavedOption::SaveSelection()
{
    // Outside a popup's callback there may be no current list, and then nothing is written.
    UIPopupList* running = UIPopupList::current;
    if (running == nullptr)
        return;
    tressel::String* value = running->get_value();
    MovraEngine::PlayerPrefs::SetString(get_key(), value != nullptr ? value : tressel::NewString(""));
}

void UISavedOption::SaveState()
{
    UIToggle* running = UIToggle::current;
    if (running == nullptr)
        return;
    MovraEngine::PlayerPrefs::SetInt(get_key(), running->get_value() ? 1 : 0);
}

void UISavedOption::Awake()
{
    popup = get_gameObject()->GetComponent<UIPopupList>();
    toggle = get_gameObject()->GetComponent<UIToggle>();
}

void UISavedOption::OnEnable()
{
    // Found here rather than on wake: the data builder wakes components without a scene, and a
    // failing wake would leave the option disabled in the built data.
    if (!found)
    {
        Awake();
        found = true;
    }
    if (OptionLive(popup))
        EventDelegate::Add(popup->onChange, OptionHandler(this, "SaveSelection"));
    if (OptionLive(toggle))
        EventDelegate::Add(toggle->onChange, OptionHandler(this, "SaveState"));
    if (OptionLive(popup))
    {
        tressel::String* stored = MovraEngine::PlayerPrefs::GetString(get_key(), tressel::NewString(""));
        // An empty or null text counts as nothing stored and leaves the popup's own selection in
        // place.
        if (stored != nullptr && stored->length > 0)
            popup->set_value(stored);
        return;
    }
    if (OptionLive(toggle))
    {
        // The default of 1 turns the toggle on when nothing has been saved yet.
        toggle->set_value(MovraEngine::PlayerPrefs::GetInt(get_key(), 1) != 0);
        return;
    }
    tressel::String* stored = MovraEngine::PlayerPrefs::GetString(get_key(), tressel::NewString(""));
    tressel::ArrayOf<UIToggle*>* toggles = get_gameObject()->GetComponentsInChildren<UIToggle>(true);
    for (uint32_t i = 0; toggles != nullptr && i < toggles->length; ++i)
    {
        UIToggle* child = toggles->Items()[i];
        // Each child is set on or off by comparing its name with the stored one, so children
        // sharing that name are all switched on.
        child->set_value(GrowListItemEquals(child->get_gameObject()->get_name(), stored));
    }
}

void UISavedOption::OnDisable()
{
    if (OptionLive(toggle))
        EventDelegate::Remove(toggle->onChange, OptionHandler(this, "SaveState"));
    if (OptionLive(popup))
        EventDelegate::Remove(popup->onChange, OptionHandler(this, "SaveSelection"));
    // These controls save through their handlers, so only the child group still needs writing.
    if (OptionLive(toggle) || OptionLive(popup))
        return;
    tressel::ArrayOf<UIToggle*>* toggles = get_gameObject()->GetComponentsInChildren<UIToggle>(true);
    for (uint32_t i = 0; toggles != nullptr && i < toggles->length; ++i)
    {
        UIToggle* child = toggles->Items()[i];
        // The first child found on wins; if none is on, the previously stored name stays.
        if (child->get_value())
        {
            MovraEngine::PlayerPrefs::SetString(get_key(), child->get_gameObject()->get_name());
            return;
        }
    }
}

namespace detail
{
void LinkUISavedOption() { (void)s_UISavedOption; }
} // namespace detail
} // namespace XUI
