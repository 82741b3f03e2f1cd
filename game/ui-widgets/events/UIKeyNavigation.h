#pragma once
// Keyboard and controller control of widgets: a key binding turns one key (optionally with a
// modifier) into a press and click of its object or into selecting it; a key navigation
// moves the selection to named neighbours or to the nearest navigable object in the
// direction of an arrow key or Tab.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIKeyBinding : MovraEngine::MovraBehaviour
{
    enum Modifier : int32_t
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 3,
    };
    enum Action : int32_t
    {
        PressAndClick = 0,
        Select = 1,
    };

    int32_t keyCode;
    int32_t modifier;
    int32_t action;
    bool ignoreUp;
    bool isInput;
    bool pressed;

    bool IsModifierActive();
    void Start();
    void Update();
    // The submit handler of a text input on the same object: the key that submitted the
    // text does not also select on its release.
    void OnBindingSubmit();
};

struct UIKeyNavigation : MovraEngine::MovraBehaviour
{
    enum Constraint : int32_t
    {
        NoConstraint = 0,
        Vertical = 1,
        Horizontal = 2,
        Explicit = 3,
    };

    int32_t constraint;
    MovraEngine::GameObject* onUp;
    MovraEngine::GameObject* onDown;
    MovraEngine::GameObject* onLeft;
    MovraEngine::GameObject* onRight;
    MovraEngine::GameObject* onClick;
    bool startsSelected;

    static GrowList<UIKeyNavigation*>* list;
    // Whether an object carries a switched-off button (set by the button layer; none here).
    static bool (*isDisabledButton)(MovraEngine::GameObject* gameObject);

    static GrowList<UIKeyNavigation*>* List();
    MovraEngine::GameObject* GetLeft();
    MovraEngine::GameObject* GetRight();
    MovraEngine::GameObject* GetUp();
    MovraEngine::GameObject* GetDown();
    MovraEngine::GameObject* Get(MovraEngine::Vector3 direction, bool horizontal);
    static MovraEngine::Vector3 GetCenter(MovraEngine::GameObject* gameObject);

    void OnEnable();
    void OnDisable();
    void OnKey(int32_t key);
    void OnClick();
};

namespace detail
{
void LinkUIKeyNavigation();
}
} // namespace XUI
