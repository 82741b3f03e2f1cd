#pragma once
// Base of every component of the UI library. The engine delivers its messages to script
// components by name; here each one becomes an overridable hook that does nothing.
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine::UI
{
struct UIComponentBase : MovraBehaviour
{
    void Construct() { MovraBehaviour::Construct(); }

    // The hooks, in slot order. Derived components register overrides under the same names.
    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    // The enabled flag, then active-and-enabled, then the game object active in the
    // hierarchy; false at the first that fails.
    bool IsActive();
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}

    // True once the native component is gone while this handle lives on.
    bool IsDestroyed();

    // The override of IsActive for this object's class.
    bool CallIsActive();
};

namespace detail
{
void LinkUIComponentBase();
}
} // namespace MovraEngine::UI
