#pragma once
// Plays the tweens of a target (one group of them) when the toolkit's input messages reach
// its object, and reports when the last tween it started has finished. Trigger codes are
// the animation trigger's (UIPlayTriggers.h).
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-widgets/tweens/UITweener.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIPlayTween : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* tweenTarget;
    int32_t tweenGroup;
    int32_t trigger;
    int32_t playDirection;
    bool resetOnPlay;
    bool resetIfDisabled;
    int32_t ifDisabledOnPlay;
    int32_t disableWhenFinished;
    bool includeChildren;
    EventDelegate::List* onFinished;
    MovraEngine::GameObject* eventReceiver;
    tressel::String* callWhenFinished;
    tressel::ArrayOf<UITweener*>* tweens;
    bool started;
    int32_t activeCount;
    bool activated;

    static UIPlayTween* current;

    void Ctor();
    void Play(bool forward);
    void ResetAndPlayForward();
    void OnFinished();

    // Engine and input messages.
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnToggle();
    void OnDragOut(MovraEngine::GameObject* dragged);

private:
    void Handle(bool state);
};

namespace detail
{
void LinkUIPlayTween();
}
} // namespace XUI
