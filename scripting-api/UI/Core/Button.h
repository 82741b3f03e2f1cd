#pragma once
// Button: a selectable that runs its click event on a left click or a submit; a submit also
// shows the pressed look for the length of the colour fade.
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/UI/Core/Selectable.h"

namespace MovraEngine::UI
{
// The button's own event class, so its stored calls serialize.
struct ButtonClickEvent : Events::EngineEvent<>
{
    void Construct() { Events::EngineEvent<>::Construct(); }
};

struct Button : Selectable
{
    ButtonClickEvent* onClick;

    void Construct();
    ButtonClickEvent* get_onClick() { return onClick; }
    void set_onClick(ButtonClickEvent* value) { onClick = value; }

    void OnPointerClick(PointerEventInfo* data);
    void OnSubmit(BaseEventInfo* data);
    void Press();
    tressel::IEnumerator* OnFinishSubmit();
};

// The coroutine that puts the button's look back once the fade time has passed (unscaled).
struct ButtonFinishSubmit : tressel::IEnumerator
{
    Button* button;
    float fade;
    float elapsed;
    int32_t state;

    bool MoveNext();
    tressel::Object* get_Current() { return nullptr; }
    [[noreturn]] void Reset();
};

namespace detail
{
void LinkButton();
}
} // namespace MovraEngine::UI
