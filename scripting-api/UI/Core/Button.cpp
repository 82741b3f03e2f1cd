/*
 * Turns pointer and submit events into calls of the button's click event. Both handlers go through
 * Press, which does nothing while the button is inactive or not interactable. A submit then also
 * applies the pressed look and starts a coroutine, whose MoveNext counts unscaled time and, once
 * the fade is over, puts back the look of the button's current state.
 */
#include "scripting-api/UI/Core/Button.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<ButtonClickEvent, Events::EngineEvent<>> s_ButtonClickEvent(
    kUIImageName, kUINamespace, "Button/ClickEvent",
    [](ClassBuilder<ButtonClickEvent>& c) { c.Constructor<&ButtonClickEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<Button, Selectable> s_Button(kUIImageName, kUINamespace, "Button", [](ClassBuilder<Button>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Button");
    c.Implements<PointerClickHandler>();
    c.Implements<SubmitHandler>();
    c.Field("onClick", &Button::onClick, tressel::kFieldPrivate).Attribute<SerializeField>();
    c.Constructor<&Button::Construct>();
    c.Method<&Button::get_onClick>("get_onClick");
    c.Method<&Button::set_onClick>("set_onClick");
    c.Virtual<&Button::OnPointerClick>("OnPointerClick");
    c.Virtual<&Button::OnSubmit>("OnSubmit");
    c.Method<&Button::Press>("Press");
    c.Method<&Button::OnFinishSubmit>("OnFinishSubmit");
});

ClassDef<ButtonFinishSubmit, tressel::IEnumerator> s_ButtonFinishSubmit(
    kUIImageName, kUINamespace, "Button/FinishSubmit", [](ClassBuilder<ButtonFinishSubmit>& c) {
        c.Implements<tressel::IEnumerator>();
        c.Field("button", &ButtonFinishSubmit::button, tressel::kFieldPrivate);
        c.Field("fade", &ButtonFinishSubmit::fade, tressel::kFieldPrivate);
        c.Field("elapsed", &ButtonFinishSubmit::elapsed, tressel::kFieldPrivate);
        c.Field("state", &ButtonFinishSubmit::state, tressel::kFieldPrivate);
        c.Virtual<&ButtonFinishSubmit::MoveNext>("MoveNext");
        c.Virtual<&ButtonFinishSubmit::get_Current>("get_Current");
        c.Virtual<&ButtonFinishSubmit::Reset>("Reset");
    }, tressel::kTypeSealed);
} // namespace

void Button::Construct()
{
    onClick = static_cast<ButtonClickEvent*>(tressel::NewObject(tressel::ClassOf<ButtonClickEvent>()));
    onClick->Construct();
    Selectable::Construct();
}

void Button::Press()
{
    if (!CallIsActive() || !CallIsInteractable())
        return;
    // set_onClick accepts null, so there may be no event to run at the time of a press.
    if (onClick != nullptr)
        onClick->Invoke();
}

void Button::OnPointerClick(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left)
        return;
    Press();
}

void Button::OnSubmit(BaseEventInfo* data)
{
    (void)data;
    Press();
    // The click callbacks may have switched the button off.
    if (!CallIsActive() || !CallIsInteractable())
        return;
    CallApplyStateTransition(VisualState::Pressed, false);
    StartCoroutine_Auto(OnFinishSubmit());
}

tressel::IEnumerator* Button::OnFinishSubmit()
{
    auto* routine = static_cast<ButtonFinishSubmit*>(tressel::NewObject(tressel::ClassOf<ButtonFinishSubmit>()));
    // This only fills in the iterator; nothing runs until the first MoveNext. State 0 means not
    // started, 1 waiting and -1 finished.
    routine->button = this;
    routine->fade = 0.0f;
    routine->elapsed = 0.0f;
    routine->state = 0;
    return routine;
}

bool ButtonFinishSubmit::MoveNext()
{
    switch (state)
    {
    case 0:
        // The fade time is read on the first step, not when the coroutine is created, and a later
        // change to the colours does not alter a wait already running.
        fade = button->colors.fadeDuration;
        elapsed = 0.0f;
        state = 1;
        [[fallthrough]];
    case 1:
        // With a fade of 0.1 and frames of 0.04, three calls add up to 0.12 and return true, and
        // the fourth restores the look and returns false. A fade of zero restores it on the first
        // call, without waiting a frame.
        if (elapsed < fade)
        {
            elapsed += Time::get_unscaledDeltaTime();
            return true; // one frame
        }
        // currentState is read now, not at the submit, so a state change during the wait decides
        // which look comes back.
        button->CallApplyStateTransition(button->currentState, false);
        state = -1;
        return false;
    default:
        return false;
    }
}

void ButtonFinishSubmit::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "The submit flash cannot be reset.");
}

namespace detail
{
void LinkButton() {}
} // namespace detail
} // namespace MovraEngine::UI
