/*
 * Registers the common base class of the UI components with the managed runtime and answers
 * whether a component is active or destroyed. The lifecycle and layout messages are registered as
 * virtuals, so a derived class replaces one by registering the same name. Native code that needs
 * the derived answer goes through CallIsActive, since a direct call to IsActive runs the body
 * here.
 */
#include "scripting-api/UI/Core/UIComponentBase.h"

#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
tressel::ClassDef<UIComponentBase, MovraBehaviour> s_UIComponentBase(
    kUIImageName, kEventSystemsNamespace, "UIComponentBase", [](tressel::ClassBuilder<UIComponentBase>& c) {
        c.Constructor<&UIComponentBase::Construct>();
        c.Virtual<&UIComponentBase::Awake>("Awake");
        c.Virtual<&UIComponentBase::OnEnable>("OnEnable");
        c.Virtual<&UIComponentBase::Start>("Start");
        c.Virtual<&UIComponentBase::OnDisable>("OnDisable");
        c.Virtual<&UIComponentBase::OnDestroy>("OnDestroy");
        c.Virtual<&UIComponentBase::IsActive>("IsActive");
        c.Virtual<&UIComponentBase::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
        c.Virtual<&UIComponentBase::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
        c.Virtual<&UIComponentBase::OnTransformParentChanged>("OnTransformParentChanged");
        c.Virtual<&UIComponentBase::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
        c.Virtual<&UIComponentBase::OnCanvasGroupChanged>("OnCanvasGroupChanged");
        c.Virtual<&UIComponentBase::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged");
        c.Method<&UIComponentBase::IsDestroyed>("IsDestroyed");
    }, tressel::kTypePublic | tressel::kTypeAbstract);

// Filled on the first CallIsActive, by when the class registration above has run.
tressel::Method* s_IsActiveSlot = nullptr;
} // namespace

bool UIComponentBase::IsActive()
{
    if (!get_enabled())
        return false;
    if (!get_isActiveAndEnabled())
        return false;
    // A component without a game object counts as inactive.
    GameObject* owner = get_gameObject();
    return owner != nullptr && owner->get_activeInHierarchy();
}

// Uses the engine's equality, which also holds for a handle whose native side is gone; a plain
// pointer test of this could not tell.
bool UIComponentBase::IsDestroyed() { return MovraEngine::Object::op_Equality(this, nullptr); }

bool UIComponentBase::CallIsActive()
{
    if (s_IsActiveSlot == nullptr)
        s_IsActiveSlot = Reflection::BaseVirtual(tressel::ClassOf<UIComponentBase>(), "IsActive", 0);
    // Not overridden: answered here, without the boxed result of a managed call.
    if (tressel::VirtualMethodFor(this, tressel::MethodHandle{s_IsActiveSlot, nullptr}).method == s_IsActiveSlot)
        return IsActive();
    return Reflection::CallVirtual<bool>(this, s_IsActiveSlot);
}

namespace detail
{
// Empty, but a reference to it makes the linker keep this object file and so the static
// registration.
void LinkUIComponentBase() {}
} // namespace detail
} // namespace MovraEngine::UI
