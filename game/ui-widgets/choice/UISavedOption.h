#pragma once
// Keeps the state of the choice on its game object in the player preferences: a popup's
// selected text, a toggle's on state as 0 or 1, or, with neither, the name of the toggle
// child that is on. The state is restored when the component is enabled.
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UISavedOption : MovraEngine::MovraBehaviour
{
    tressel::String* keyName;
    UIPopupList* popup;
    UIToggle* toggle;
    bool found;

    tressel::String* get_key();
    void SaveSelection();
    void SaveState();

    // Finds the popup and the toggle on the game object (on the first enable).
    void Awake();

    // Engine messages.
    void OnEnable();
    void OnDisable();
};

// The key of an option without a key name starts with this text, then the object's name.
inline constexpr const char* kSavedOptionKeyPrefix = "Saved Option: ";

namespace detail
{
void LinkUISavedOption();
}
} // namespace XUI
