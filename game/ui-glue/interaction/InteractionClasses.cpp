/*
 * A single start-up call joins the interaction and layout components to the rest of the program.
 * It pulls in their class registrations, gives scripts access to some of them through Lua, and
 * installs function pointers through which key navigation, the play triggers and the game's main
 * object reach the code here. The small functions before it are either adapters that convert
 * vectors for Lua or the targets of those pointers. A static flag lets the work happen once.
 */
#include "game/ui-glue/interaction/InteractionClasses.h"

#include "game/app/GameMain.h"
#include "game/lua/LuaBinder.h"
#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-glue/interaction/UICenterScrollViewOnChild.h"
#include "game/ui-glue/interaction/UILanguageSelection.h"
#include "game/ui-glue/interaction/UIButtonColorExt.h"
#include "game/ui-glue/interaction/UIButtonMessage.h"
#include "game/ui-glue/interaction/UIButtonTransforms.h"
#include "game/ui-glue/interaction/UIEventTrigger.h"
#include "game/ui-glue/interaction/UIDragAndDropItem.h"
#include "game/ui-glue/interaction/UIDragObject.h"
#include "game/ui-glue/interaction/UIDragResize.h"
#include "game/ui-glue/interaction/UIDragScrollView.h"
#include "game/ui-glue/interaction/UIDraggableCamera.h"
#include "game/ui-glue/widgets/UIScratchSurface.h"
#include "game/ui-glue/widgets/UITouchJoystick.h"
#include "game/ui-glue/widgets/ActiveStateLink.h"
#include "game/ui-glue/widgets/UIActivationCycler.h"
#include "game/ui-glue/widgets/UIBoundsAnchor.h"
#include "game/ui-glue/widgets/UIDelayNotify.h"
#include "game/ui-glue/widgets/UIRepositionTarget.h"
#include "game/ui-glue/widgets/UIStretchToContainer.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
namespace
{
// The strings are the names scripts call, so renaming one breaks scripts even though the C++ still
// compiles. Each chain ends with Commit.
void AddInteractionLuaBindings()
{
    using Game::LuaClass;
    LuaClass<UIButtonColor>("UIButtonColor")
        .Method<&UIButtonColor::get_state>("get_state")
        .Method<&UIButtonColor::set_state>("set_state")
        .Method<&UIButtonColor::get_defaultColor>("get_defaultColor")
        .Method<&UIButtonColor::set_defaultColor>("set_defaultColor")
        .Method<&UIButtonColor::get_isEnabled>("get_isEnabled")
        .Method<&UIButtonColor::set_isEnabled>("set_isEnabled")
        .Method<&UIButtonColor::ResetDefaultColor>("ResetDefaultColor")
        .Method<&UIButtonColor::UpdateColor>("UpdateColor")
        .Commit();
    // The base is given by its Lua name and must match the class bound above. The state and colour
    // methods come from there, so only the sprite methods are listed here.
    LuaClass<UIButton>("UIButton")
        .Base("UIButtonColor")
        .Method<&UIButton::get_normalSprite>("get_normalSprite")
        .Method<&UIButton::set_normalSprite>("set_normalSprite")
        .Method<&UIButton::get_normalSprite2D>("get_normalSprite2D")
        .Method<&UIButton::set_normalSprite2D>("set_normalSprite2D")
        .Method<&UIButton::get_lockSprite>("get_lockSprite")
        .Method<&UIButton::set_lockSprite>("set_lockSprite")
        .Commit();
    // Bound without a base, so this binding offers only the class's own pair of colour accessors.
    LuaClass<UIButtonColorExt>("UIButtonColorExt")
        .Method<&UIButtonColorExt::get_defaultColor>("get_defaultColor")
        .Method<&UIButtonColorExt::set_defaultColor>("set_defaultColor")
        .Commit();
}

// Vectors cross to the scripts in the binder's native form.
Vector3f DragObjectAxisScale(UIDragObject* self)
{
    // The script receives a copy. Changing its fields does not affect the drag object until the
    // vector is passed to set_dragAxisScale.
    const MovraEngine::Vector3 v = self->get_dragAxisScale();
    return Vector3f(v.x, v.y, v.z);
}
void SetDragObjectAxisScale(UIDragObject* self, Vector3f v) { self->set_dragAxisScale(MovraEngine::Vector3(v.x, v.y, v.z)); }
Vector2f DraggableCameraMomentum(UIDraggableCamera* self)
{
    const MovraEngine::Vector2 v = self->get_momentum();
    return Vector2f(v.x, v.y);
}
void SetDraggableCameraMomentum(UIDraggableCamera* self, Vector2f v) { self->set_momentum(MovraEngine::Vector2(v.x, v.y)); }
// Drag needs an adapter only for its vector argument; Press and Scroll are bound directly below.
void DraggableCameraDrag(UIDraggableCamera* self, Vector2f delta) { self->Drag(MovraEngine::Vector2(delta.x, delta.y)); }
// The position has three components and the movement two, so each is converted to its own engine
// type.
void ScratchSurfaceScratchAt(UIScratchSurface* self, Vector3f at, Vector2f delta)
{
    self->ScratchAt(MovraEngine::Vector3(at.x, at.y, at.z), MovraEngine::Vector2(delta.x, delta.y));
}

void AddDragLuaBindings()
{
    using Game::LuaClass;
    // An adapter takes the object as its first parameter and is bound like a member function, so
    // scripts call both kinds in the same way.
    LuaClass<UIDragObject>("UIDragObject")
        .Method<&DragObjectAxisScale>("get_dragAxisScale")
        .Method<&SetDragObjectAxisScale>("set_dragAxisScale")
        .Method<&UIDragObject::CancelMovement>("CancelMovement")
        .Method<&UIDragObject::CancelSpring>("CancelSpring")
        .Commit();
    // Both momentum accessors go through adapters, so scripts read and write it in the same vector
    // form.
    LuaClass<UIDraggableCamera>("UIDraggableCamera")
        .Method<&DraggableCameraMomentum>("get_momentum")
        .Method<&SetDraggableCameraMomentum>("set_momentum")
        .Method<&UIDraggableCamera::KeepInsideBounds>("KeepInsideBounds")
        .Method<&UIDraggableCamera::Press>("Press")
        .Method<&DraggableCameraDrag>("Drag")
        .Method<&UIDraggableCamera::Scroll>("Scroll")
        .Commit();
    LuaClass<UIScratchSurface>("UIScratchSurface")
        .Method<&ScratchSurfaceScratchAt>("ScratchAt")
        .Method<&UIScratchSurface::ResetMask>("ResetMask")
        .Method<&UIScratchSurface::ClearMask>("ClearMask")
        .Method<&UIScratchSurface::SetCoverTexture>("SetCoverTexture")
        .Commit();
}

// A switched-off button is no navigation target.
bool IsDisabledButton(MovraEngine::GameObject* gameObject)
{
    // False for a null or destroyed object. An object without a button also gives false, so only a
    // button that is present and switched off is ruled out.
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return false;
    UIButton* button = gameObject->GetComponent<UIButton>();
    return MovraEngine::Object::op_Implicit(button) && !button->get_isEnabled();
}
// The play triggers ask an object's button whether it is enabled and highlights drags.
bool ButtonOf(MovraEngine::GameObject* gameObject, bool& enabled, bool& dragHighlight)
{
    // The two outputs are written only when the result is true. On false they keep what the caller
    // put in, so the caller has to set them beforehand or ignore them.
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return false;
    UIButton* button = gameObject->GetComponent<UIButton>();
    if (!MovraEngine::Object::op_Implicit(button))
        return false;
    enabled = button->get_isEnabled();
    dragHighlight = button->dragHighlight;
    return true;
}
} // namespace

void RegisterGlueInteractionClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call made from inside the registration returns at once.
    registered = true;
    // The Link calls name each component's file, so the linker does not drop a file that nothing
    // else refers to, along with its class registration. A new component of this group needs its
    // own call here.
    detail::LinkUIButtonColor();
    detail::LinkUIButtonTransforms();
    detail::LinkUIButtonMessage();
    detail::LinkUIButtonColorExt();
    detail::LinkUIEventTrigger();
    detail::LinkActiveStateLink();
    detail::LinkUIDelayNotify();
    // Layout components: the repositionable base, anchor, stretch and scale, timed behaviours,
    // scroll-view centring, the language chooser and the screen-edge width.
    detail::LinkUIRepositionTarget();
    detail::LinkUIBoundsAnchor();
    detail::LinkUIStretchToContainer();
    detail::LinkUIActivationCycler();
    detail::LinkUICenterScrollViewOnChild();
    detail::LinkUILanguageSelection();
    // These three components bring their own Lua bindings; those for dragging and buttons are made
    // by the functions above.
    detail::AddUIBoundsAnchorLua();
    detail::AddUIStretchToContainerLua();
    detail::AddUICenterScrollViewOnChildLua();
    // Dragging (items, objects, cameras, relays, resizing), the touch joystick, the scratch card.
    detail::LinkUIDragAndDrop();
    detail::LinkUIDragObject();
    detail::LinkUIDraggableCamera();
    detail::LinkUIDragScrollView();
    detail::LinkUIDragResize();
    detail::LinkUITouchJoystick();
    detail::LinkUIScratchSurface();
    // Covers three of the classes linked just above: the drag object, the draggable camera and the
    // scratch surface.
    AddDragLuaBindings();
    // Key navigation asks through this pointer and so needs no knowledge of the button class. A
    // plain function pointer holds no state, so the function works from its argument alone.
    UIKeyNavigation::isDisabledButton = &IsDisabledButton;
    // The play triggers get both button settings in one call, with a single component lookup.
    TriggerInput::buttonOf = &ButtonOf;
    // The setter is assigned directly, without an adapter, so its signature has to stay the same
    // as the pointer's.
    Game::GameMain::onGlobalFlag = &GlobalFlagSwitch::set_globalFlag;
    AddInteractionLuaBindings();
}
} // namespace XUI
