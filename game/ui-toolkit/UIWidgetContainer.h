#pragma once
// The empty base of the toolkit's layout and interaction containers. Grids and tables
// override the reposition request to lay out their children again; the base ignores it.
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIWidgetContainer;

// The overridable operations of a container (one table per concrete class).
struct ContainerVirtuals
{
    void (*SetRepositionNow)(UIWidgetContainer* self, bool value);
};

struct UIWidgetContainer : MovraEngine::MovraBehaviour
{
    const ContainerVirtuals* cvt;

    static const ContainerVirtuals kContainerVirtuals;

    // The base default; subclasses' constructors run it and then set `cvt`.
    void ContainerCtor() { cvt = &kContainerVirtuals; }
    void SetRepositionNow(bool value) { cvt->SetRepositionNow(this, value); }
};

// A plain component base of the game's own list components: no fields, no behaviour.
struct UIContainerBase : MovraEngine::MovraBehaviour
{
};

namespace detail
{
void LinkUIWidgetContainer();
}
} // namespace XUI
