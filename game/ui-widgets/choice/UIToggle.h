#pragma once
// Check boxes and radio buttons: a click flips the state, a widget fades in or out and an
// animation plays with it, and changes are reported through a change list. Toggles with a
// group number form radio groups, at most one of them on. UIToggleEx adds a widget for the
// off state and keeps groups of its own. The toggled components and objects follow the
// toggle on their game object.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Animation;
}

namespace XUI
{
struct UIToggle : MovraEngine::MovraBehaviour
{
    int32_t group;
    UIWidget* stateWidget;
    MovraEngine::Animation* stateAnimation;
    bool initiallyOn;
    bool instantTransition;
    bool allowNoneInGroup;
    EventDelegate::List* onChange;
    UIWidget* legacyWidget;
    MovraEngine::Animation* legacyAnimation;
    MovraEngine::GameObject* messageReceiver;
    tressel::String* messageName;
    bool legacyInitiallyOn;
    bool isOn;
    bool started;

    // The enabled toggles in the order they were enabled.
    static GrowList<UIToggle*>* registry;
    // The toggle whose change is being reported.
    static UIToggle* current;

    void Ctor();
    static GrowList<UIToggle*>* Registry();
    static UIToggle* GetActiveToggle(int32_t group);

    bool get_value() { return started ? isOn : initiallyOn; }
    void set_value(bool state);
    void Set(bool state);

    // Engine and input messages.
    void OnEnable();
    void OnDisable();
    void Start();
    void OnClick();
};

// The same control with a second widget that shows the off state; its registry and change
// report are its own, and re-enabling it does not check its group.
struct UIToggleEx : MovraEngine::MovraBehaviour
{
    int32_t group;
    UIWidget* stateWidget;
    MovraEngine::Animation* stateAnimation;
    UIWidget* offWidget;
    MovraEngine::Animation* offAnimation;
    bool initiallyOn;
    bool instantTransition;
    bool allowNoneInGroup;
    EventDelegate::List* onChange;
    UIWidget* legacyWidget;
    MovraEngine::Animation* legacyAnimation;
    MovraEngine::GameObject* messageReceiver;
    tressel::String* messageName;
    bool legacyInitiallyOn;
    bool isOn;
    bool started;

    static GrowList<UIToggleEx*>* registry;
    static UIToggleEx* current;

    void Ctor();
    static GrowList<UIToggleEx*>* Registry();
    static UIToggleEx* GetActiveToggle(int32_t group);

    bool get_value() { return started ? isOn : initiallyOn; }
    void set_value(bool state);
    void Set(bool state);

    void OnEnable();
    void OnDisable();
    void Start();
    void OnClick();
};

// Enables components with the toggle on the same game object and disables others.
struct UIToggledComponents : MovraEngine::MovraBehaviour
{
    tressel::List<MovraEngine::MovraBehaviour*>* activate;
    tressel::List<MovraEngine::MovraBehaviour*>* deactivate;
    MovraEngine::MovraBehaviour* legacyTarget;
    bool legacyInverse;

    void Ctor();
    void Awake();
    void Toggle();
};

// Activates game objects (with their widgets) with the toggle on the same game object.
struct UIToggledObjects : MovraEngine::MovraBehaviour
{
    tressel::List<MovraEngine::GameObject*>* activate;
    tressel::List<MovraEngine::GameObject*>* deactivate;
    MovraEngine::GameObject* legacyTarget;
    bool legacyInverse;

    void Ctor();
    void Awake();
    void Toggle();
};

// Texts of the toggles.
inline constexpr const char* kToggleMessageName = "OnActivate";

namespace detail
{
void LinkUIToggle();
}
} // namespace XUI
