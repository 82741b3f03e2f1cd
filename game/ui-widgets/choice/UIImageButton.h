#pragma once
// A button that shows its state by swapping its sprite between four names of the sprite's
// atlas (normal, hovered, pressed, disabled); it is enabled while its collider is.
#include "game/ui-widgets/sprites/UISprite.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIImageButton : MovraEngine::MovraBehaviour
{
    UISprite* target;
    tressel::String* normalSprite;
    tressel::String* hoverSprite;
    tressel::String* pressedSprite;
    tressel::String* disabledSprite;
    bool pixelSnap;

    void Ctor();
    bool get_isEnabled();
    void set_isEnabled(bool value);
    void SetSprite(tressel::String* spriteName);
    void UpdateImage();

    // Engine and input messages.
    void OnEnable();
    void OnValidate();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
};

namespace detail
{
void LinkUIImageButton();
}
} // namespace XUI
