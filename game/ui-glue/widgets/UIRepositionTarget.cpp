/*
 * Supplies the base's dispatch table, whose entries raise NotImplementedException, and registers
 * the class with the scripting runtime. An object whose subclass constructor has not put its own
 * table in rvt therefore fails with a clear exception.
 */
#include "game/ui-glue/widgets/UIRepositionTarget.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
namespace
{
// A bare base has no layout of its own: calling one is a fault of the caller.
[[noreturn]] void AbstractCall()
{
    tressel::RaiseException("System", "NotImplementedException", "%s", "UIRepositionTarget is abstract");
}
void AbstractReposition(UIRepositionTarget*) { AbstractCall(); }
void AbstractRequest(UIRepositionTarget*, bool) { AbstractCall(); }

tressel::ClassDef<UIRepositionTarget, MovraEngine::MovraBehaviour> s_UIRepositionTarget(
    "Game.dll", "", "UIRepositionTarget",
    [](tressel::ClassBuilder<UIRepositionTarget>& c)
    {
        c.Constructor<&UIRepositionTarget::RepositionTargetCtor>();
        c.Method<&UIRepositionTarget::Reposition>("Reposition");
        c.Method<&UIRepositionTarget::RequestReposition>("RequestReposition");
    });
} // namespace

// Filled by position, so the order must match the members of RepositionVirtuals; a new operation
// needs an entry here too.
const RepositionVirtuals UIRepositionTarget::kAbstractVirtuals = {&AbstractReposition, &AbstractRequest};

void detail::LinkUIRepositionTarget() { (void)s_UIRepositionTarget; }
} // namespace XUI
