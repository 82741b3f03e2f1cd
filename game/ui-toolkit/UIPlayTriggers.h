#pragma once
// Components that turn the toolkit's input messages (hover, press, click, double click,
// selection, drag over and out, drop) into effects on their object: playing a legacy
// animation or an animator state through ActiveAnimation, or playing a sound clip. The event camera calls the
// handlers by name.
#include <cstdint>

#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-toolkit/EventDelegate.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
// Trigger codes shared by the animation and tween triggers.
enum PlayTrigger : int32_t
{
    kTriggerOnClick = 0,
    kTriggerOnHover = 1,
    kTriggerOnPress = 2,
    kTriggerOnHoverTrue = 3,
    kTriggerOnHoverFalse = 4,
    kTriggerOnPressTrue = 5,
    kTriggerOnPressFalse = 6,
    kTriggerOnActivate = 7,
    kTriggerOnActivateTrue = 8,
    kTriggerOnActivateFalse = 9,
    kTriggerOnDoubleClick = 10,
    kTriggerOnSelect = 11,
    kTriggerOnSelectTrue = 12,
    kTriggerOnSelectFalse = 13,
};

// What the triggers need of the event camera, installed from it by RegisterWidgetClasses (all
// answer "no" while it is absent): whether the pointer is over an object, the hovered object, the current touch's
// pressed, current and dragged objects, the selected object and the control scheme.
struct TriggerInput
{
    static bool (*isPointedAt)(MovraEngine::GameObject* gameObject);
    static MovraEngine::GameObject* (*hoveredObject)();
    // Whether the event camera has a current touch; the touch queries below read it.
    static bool (*hasTouch)();
    static MovraEngine::GameObject* (*touchPressed)();
    static MovraEngine::GameObject* (*touchCurrent)();
    static MovraEngine::GameObject* (*touchDragged)();
    static MovraEngine::GameObject* (*selectedObject)();
    static void (*clearSelection)();
    static int32_t (*controlScheme)();
    // The button on an object: false without one; else its enabled state and its drag
    // highlight setting.
    static bool (*buttonOf)(MovraEngine::GameObject* gameObject, bool& enabled, bool& dragHighlight);
    // The change list of the toggle on an object (null without one), and the value of the
    // toggle whose change is being reported (-1 outside a report).
    static EventDelegate::List* (*toggleChangeList)(MovraEngine::GameObject* gameObject);
    static int32_t (*reportingToggleValue)();
    // Puts target.method on the change list of the object's toggle (once); nothing without a
    // toggle. UnwatchToggle takes it off again.
    static void WatchToggle(MovraEngine::MovraBehaviour* target, const char* method);
    static void UnwatchToggle(MovraEngine::MovraBehaviour* target, const char* method);
    // The reported value when the toggle trigger fires for it (7 any, 8 on, 9 off), else -1.
    static int32_t ToggleTriggerValue(int32_t trigger);
};

struct UIPlayAnimation : MovraEngine::MovraBehaviour
{
    MovraEngine::Animation* target;
    MovraEngine::Animator* animator;
    tressel::String* clipName;
    int32_t trigger;
    int32_t playDirection;
    bool resetOnPlay;
    bool clearSelection;
    int32_t ifDisabledOnPlay;
    int32_t disableWhenFinished;
    EventDelegate::List* onFinished;
    MovraEngine::GameObject* eventReceiver;
    tressel::String* callWhenFinished;
    bool started;
    bool activated;
    bool dragHighlight;

    static UIPlayAnimation* current;

    void Ctor();
    bool get_dualState() { return trigger == kTriggerOnPress || trigger == kTriggerOnHover; }
    void Play(bool forward) { Play(forward, true); }
    void Play(bool forward, bool onlyIfDifferent);
    void OnFinished();

    // Engine and input messages.
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnDragOver(MovraEngine::GameObject* dragged);
    void OnDragOut(MovraEngine::GameObject* dragged);
    void OnDrop(MovraEngine::GameObject* dragged);
    void OnToggle();
};

// Trigger codes of the sound trigger.
enum PlaySoundTrigger : int32_t
{
    kSoundOnClick = 0,
    kSoundOnMouseOver = 1,
    kSoundOnMouseOut = 2,
    kSoundOnPress = 3,
    kSoundOnRelease = 4,
    kSoundCustom = 5,
    kSoundOnEnable = 6,
    kSoundOnDisable = 7,
};

// Plays a clip of the engine (held by its managed handle) through XUITools::PlaySound.
struct UIPlaySound : MovraEngine::MovraBehaviour
{
    MovraEngine::Object* audioClip;
    int32_t trigger;
    bool isOver;
    float volume;
    float pitch;

    void Ctor();
    bool get_canPlay();
    void Play();

    // Engine and input messages (the enable messages carry no can-play test).
    void OnEnableMessage();
    void OnDisableMessage();
    void OnHover(bool over);
    void OnPress(bool pressed);
    void OnClick();
    void OnSelect(bool selected);
};

namespace detail
{
void LinkPlayTriggers();
}
} // namespace XUI
