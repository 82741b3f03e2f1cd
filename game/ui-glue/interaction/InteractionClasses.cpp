#include "game/ui-glue/interaction/InteractionClasses.h"

#include "game/app/GameMain.h"
#include "game/lua/LuaBinder.h"
#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-glue/interaction/UIButtonColorExt.h"
#include "game/ui-glue/interaction/UIButtonMessage.h"
#include "game/ui-glue/interaction/UIButtonTransforms.h"
#include "game/ui-glue/interaction/UIEventTrigger.h"
#include "game/ui-glue/widgets/ActiveStateLink.h"
#include "game/ui-glue/widgets/UIDelayNotify.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
namespace
{
// Colours reach the scripts as four numbers (r, g, b, a).
Vector4f ToRgba(MovraEngine::Color c) { return Vector4f(c.r, c.g, c.b, c.a); }
MovraEngine::Color FromRgba(Vector4f v) { return MovraEngine::Color(v.x, v.y, v.z, v.w); }

Vector4f ButtonColorDefault(UIButtonColor* self) { return ToRgba(self->get_defaultColor()); }
void SetButtonColorDefault(UIButtonColor* self, Vector4f rgba) { self->set_defaultColor(FromRgba(rgba)); }
Vector4f ColorExtDefault(UIButtonColorExt* self) { return ToRgba(self->get_defaultColor()); }
void SetColorExtDefault(UIButtonColorExt* self, Vector4f rgba) { self->set_defaultColor(FromRgba(rgba)); }

void AddInteractionLuaBindings()
{
    using Game::LuaClass;
    LuaClass<UIButtonColor>("UIButtonColor")
        .Method<&UIButtonColor::get_state>("get_state")
        .Method<&UIButtonColor::set_state>("set_state")
        .Method<&ButtonColorDefault>("get_defaultColor")
        .Method<&SetButtonColorDefault>("set_defaultColor")
        .Method<&UIButtonColor::ResetDefaultColor>("ResetDefaultColor")
        .Method<&UIButtonColor::UpdateColor>("UpdateColor")
        .Commit();
    LuaClass<UIButton>("UIButton")
        .Base("UIButtonColor")
        .Method<&UIButton::get_normalSprite>("get_normalSprite")
        .Method<&UIButton::set_normalSprite>("set_normalSprite")
        .Method<&UIButton::get_normalSprite2D>("get_normalSprite2D")
        .Method<&UIButton::set_normalSprite2D>("set_normalSprite2D")
        .Method<&UIButton::get_lockSprite>("get_lockSprite")
        .Method<&UIButton::set_lockSprite>("set_lockSprite")
        .Commit();
    LuaClass<UIButtonColorExt>("UIButtonColorExt")
        .Method<&ColorExtDefault>("get_defaultColor")
        .Method<&SetColorExtDefault>("set_defaultColor")
        .Commit();
}

// A switched-off button is no navigation target.
bool IsDisabledButton(MovraEngine::GameObject* gameObject)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return false;
    UIButton* button = gameObject->GetComponent<UIButton>();
    return MovraEngine::Object::op_Implicit(button) && !button->get_isEnabled();
}
} // namespace

void RegisterGlueInteractionClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    detail::LinkUIButtonColor();
    detail::LinkUIButtonTransforms();
    detail::LinkUIButtonMessage();
    detail::LinkUIButtonColorExt();
    detail::LinkUIEventTrigger();
    detail::LinkActiveStateLink();
    detail::LinkUIDelayNotify();
    UIKeyNavigation::isDisabledButton = &IsDisabledButton;
    Game::GameMain::onGlobalFlag = &GlobalFlagSwitch::set_globalFlag;
    AddInteractionLuaBindings();
}
} // namespace XUI
