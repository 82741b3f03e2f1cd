#pragma once
// The abstract base of the repositionable containers (the item table among them): a drag and
// drop item asks the container above it for a new layout without knowing its kind.
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIRepositionTarget;

// The overridable operations, in slot order (one table per concrete class).
struct RepositionVirtuals
{
    void (*Reposition)(UIRepositionTarget* self);
    void (*RequestReposition)(UIRepositionTarget* self, bool value);
};

struct UIRepositionTarget : MovraEngine::MovraBehaviour
{
    const RepositionVirtuals* rvt;

    static const RepositionVirtuals kAbstractVirtuals;

    // The base's constructor has no effect of its own beyond the table; subclasses set theirs.
    void RepositionTargetCtor() { rvt = &kAbstractVirtuals; }
    void Reposition() { rvt->Reposition(this); }
    void RequestReposition(bool value) { rvt->RequestReposition(this, value); }
};

namespace detail
{
void LinkUIRepositionTarget();
}
} // namespace XUI
