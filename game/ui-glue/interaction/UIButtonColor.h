#pragma once
// Interaction components of the XUI toolkit: a control with four visual states whose target
// tweens to the colour of the current state, and the button built on it, which runs click
// lists, swaps per-state sprites and carries its enabled flag on the object's collider. The
// event camera sends the messages by name; the overridable operations go through a table per
// concrete class so that a button's override is what the base's callers reach.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/UIWidgetContainer.h"
#include "scripting-api/MovraEngine/Maths/Color.h"

namespace MovraEngine
{
struct Sprite;
}

namespace XUI
{
struct UIWidget;
struct UISprite;
struct UI2DSprite;
struct UIButtonColor;

struct ButtonColorVirtuals
{
    bool (*get_isEnabled)(UIButtonColor* self);
    void (*set_isEnabled)(UIButtonColor* self, bool value);
    void (*OnInit)(UIButtonColor* self);
    void (*OnEnable)(UIButtonColor* self);
    void (*OnDisable)(UIButtonColor* self);
    void (*OnHover)(UIButtonColor* self, bool over);
    void (*OnPress)(UIButtonColor* self, bool pressed);
    void (*OnDragOver)(UIButtonColor* self);
    void (*OnDragOut)(UIButtonColor* self);
    void (*OnSelect)(UIButtonColor* self, bool selected);
    void (*SetState)(UIButtonColor* self, int32_t state, bool instant);
};

struct UIButtonColor : UIWidgetContainer
{
    enum State : int32_t
    {
        Normal = 0,
        Hover = 1,
        Pressed = 2,
        Disabled = 3,
    };

    const ButtonColorVirtuals* bvt;
    MovraEngine::GameObject* tweenTarget;
    MovraEngine::Color hoverColor;
    MovraEngine::Color pressedColor;
    MovraEngine::Color disabledColor;
    float duration;
    MovraEngine::Color startingColor;
    MovraEngine::Color defaultColor;
    bool initialised;
    UIWidget* widget;
    int32_t state;

    static const ButtonColorVirtuals kButtonColorVirtuals;

    void Ctor();
    // The base defaults; derived constructors run it and then set `bvt`.
    void ButtonColorCtor();

    int32_t get_state() { return state; }
    void set_state(int32_t value) { SetState(value, false); }
    MovraEngine::Color get_defaultColor();
    void set_defaultColor(MovraEngine::Color value);
    void ResetDefaultColor() { set_defaultColor(startingColor); }
    void EnsureInitialised();
    void UpdateColor(bool instant);

    // Virtual operations.
    bool get_isEnabled() { return bvt->get_isEnabled(this); }
    void set_isEnabled(bool value) { bvt->set_isEnabled(this, value); }
    void OnInit() { bvt->OnInit(this); }
    void OnEnable() { bvt->OnEnable(this); }
    void OnDisable() { bvt->OnDisable(this); }
    void OnHover(bool over) { bvt->OnHover(this, over); }
    void OnPress(bool pressed) { bvt->OnPress(this, pressed); }
    void OnDragOver() { bvt->OnDragOver(this); }
    void OnDragOut() { bvt->OnDragOut(this); }
    void OnSelect(bool selected) { bvt->OnSelect(this, selected); }
    void SetState(int32_t value, bool instant) { bvt->SetState(this, value, instant); }

    // Engine message.
    void Start();
    // The drag messages carry the dragged object, which the states do not use.
    void OnDragOverMessage(MovraEngine::GameObject*) { OnDragOver(); }
    void OnDragOutMessage(MovraEngine::GameObject*) { OnDragOut(); }

    // The base bodies, for derived tables and overrides.
    static bool BaseGetIsEnabled(UIButtonColor* self);
    static void BaseSetIsEnabled(UIButtonColor* self, bool value);
    static void BaseOnInit(UIButtonColor* self);
    static void BaseOnEnable(UIButtonColor* self);
    static void BaseOnDisable(UIButtonColor* self);
    static void BaseOnHover(UIButtonColor* self, bool over);
    static void BaseOnPress(UIButtonColor* self, bool pressed);
    static void BaseOnDragOver(UIButtonColor* self);
    static void BaseOnDragOut(UIButtonColor* self);
    static void BaseOnSelect(UIButtonColor* self, bool selected);
    static void BaseSetState(UIButtonColor* self, int32_t value, bool instant);
};

struct UIButton : UIButtonColor
{
    bool dragHighlight;
    tressel::String* hoverSprite;
    tressel::String* pressedSprite;
    tressel::String* disabledSprite;
    MovraEngine::Sprite* hoverSprite2D;
    MovraEngine::Sprite* pressedSprite2D;
    MovraEngine::Sprite* disabledSprite2D;
    bool pixelSnap;
    EventDelegate::List* onClick;
    UISprite* sprite;
    UI2DSprite* sprite2D;
    tressel::String* normalSprite;
    MovraEngine::Sprite* normalSprite2D;
    bool lockSprite;

    static UIButton* current;
    static const ButtonColorVirtuals kButtonVirtuals;

    void Ctor();

    tressel::String* get_normalSprite();
    void set_normalSprite(tressel::String* value);
    MovraEngine::Sprite* get_normalSprite2D();
    void set_normalSprite2D(MovraEngine::Sprite* value);
    bool get_lockSprite() { return lockSprite; }
    void set_lockSprite(bool value) { lockSprite = value; }
    void SetSprite(tressel::String* name);
    void SetSprite(MovraEngine::Sprite* value);

    // Event camera message.
    void OnClick();

    static bool ButtonGetIsEnabled(UIButtonColor* self);
    static void ButtonSetIsEnabled(UIButtonColor* self, bool value);
    static void ButtonOnInit(UIButtonColor* self);
    static void ButtonOnEnable(UIButtonColor* self);
    static void ButtonOnDragOver(UIButtonColor* self);
    static void ButtonOnDragOut(UIButtonColor* self);
    static void ButtonSetState(UIButtonColor* self, int32_t value, bool instant);
};

namespace detail
{
void LinkUIButtonColor();
}
} // namespace XUI
