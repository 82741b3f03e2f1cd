/*
 * Swaps the target sprite's name to match the button's state, with the collider's enabled flag as
 * the only record of whether the button is enabled. Hover and press messages and changes to
 * isEnabled all end in SetSprite, directly or through UpdateImage, which works the state out
 * afresh. The target must have an atlas that holds the wanted name; otherwise the current picture
 * stays.
 */
#include "game/ui-widgets/choice/UIImageButton.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Class.h"
#include "game/ui-widgets/choice/ChoiceColliders.h"

namespace XUI
{
namespace
{
bool ButtonLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIImageButton, MovraEngine::MovraBehaviour> s_UIImageButton(
    kToolkitImage, kToolkitNamespace, "UIImageButton", [](tressel::ClassBuilder<UIImageButton>& c)
    {
        c.Constructor<&UIImageButton::Ctor>();
        c.Field("target", &UIImageButton::target);
        c.Field("normalSprite", &UIImageButton::normalSprite);
        c.Field("hoverSprite", &UIImageButton::hoverSprite);
        c.Field("pressedSprite", &UIImageButton::pressedSprite);
        c.Field("disabledSprite", &UIImageButton::disabledSprite);
        c.Field("pixelSnap", &UIImageButton::pixelSnap);
        c.Method<&UIImageButton::get_isEnabled>("get_isEnabled");
        c.Method<&UIImageButton::set_isEnabled>("set_isEnabled");
        c.Method<&UIImageButton::SetSprite>("SetSprite");
        c.Method<&UIImageButton::UpdateImage>("UpdateImage");
        c.Method<&UIImageButton::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIImageButton::OnValidate>("OnValidate", MovraEngine::kPrivateMethod);
        c.Method<&UIImageButton::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIImageButton::OnPress>("OnPress", MovraEngine::kPrivateMethod);
    });

bool ButtonNamePresent(tressel::String* name) { return name != nullptr && name->length > 0; }
} // namespace

void UIImageButton::Ctor() { pixelSnap = true; }

bool UIImageButton::get_isEnabled()
{
    return ChoiceColliders::IsEnabled(get_gameObject());
}

void UIImageButton::set_isEnabled(bool value)
{
    MovraEngine::GameObject* object = get_gameObject();
    // Without a collider there is nowhere to keep the state, so the call does nothing. An
    // unchanged value also returns here and leaves the picture alone.
    if (!ChoiceColliders::Has(object) || ChoiceColliders::IsEnabled(object) == value)
        return;
    // The collider changes first because UpdateImage reads the state back from it.
    ChoiceColliders::SetEnabled(object, value);
    UpdateImage();
}

void UIImageButton::SetSprite(tressel::String* spriteName)
{
    if (!ButtonLive(target))
        return;
    UIAtlas* atlas = target->get_atlas();
    // A name the atlas lacks is ignored, so a button with no hover sprite, for instance, keeps
    // showing the sprite it has.
    if (!ButtonLive(atlas) || atlas->FindSprite(spriteName) == nullptr)
        return;
    target->set_atlasSpriteName(spriteName);
    // Sprites of different sizes would otherwise be drawn at the size of the previous one.
    if (pixelSnap)
        target->MakePixelPerfect();
}

void UIImageButton::UpdateImage()
{
    if (!ButtonLive(target))
        return;
    // The pointer is asked about directly, so a button enabled while the pointer rests on it goes
    // straight to its hover sprite.
    if (get_isEnabled())
        SetSprite(UICamera::IsPointedAt(get_gameObject()) ? hoverSprite : normalSprite);
    else
        SetSprite(disabledSprite);
}

void UIImageButton::OnEnable()
{
    // A target that is already set is kept; only a missing one is searched for on this object and
    // its children.
    if (!ButtonLive(target))
        target = get_gameObject()->GetComponentInChildren<UISprite>();
    UpdateImage();
}

void UIImageButton::OnValidate()
{
    if (!ButtonLive(target))
        return;
    tressel::String* currentName = target->get_atlasSpriteName();
    // Pointers to the fields are used so that one loop can fill each empty name with the sprite
    // now shown; names already filled in are kept.
    for (tressel::String** name : {&normalSprite, &hoverSprite, &pressedSprite, &disabledSprite})
        if (!ButtonNamePresent(*name))
            *name = currentName;
}

void UIImageButton::OnHover(bool isOver)
{
    if (get_isEnabled() && ButtonLive(target))
        SetSprite(isOver ? hoverSprite : normalSprite);
}

void UIImageButton::OnPress(bool isPressed)
{
    // Release goes through UpdateImage because the pointer may have left the button while it was
    // held, or the button may have been disabled.
    if (isPressed)
        SetSprite(pressedSprite);
    else
        UpdateImage();
}

namespace detail
{
// Naming the static definition is enough; it registers the class when it is constructed.
void LinkUIImageButton() { (void)s_UIImageButton; }
} // namespace detail
} // namespace XUI
