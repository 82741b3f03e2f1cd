/*
 * Registers the two container bases with the scripting type system and supplies the default
 * operation table, whose reposition entry does nothing until a subclass's constructor puts its own
 * table in `cvt`.
 */
#include "game/ui-toolkit/UIWidgetContainer.h"

#include "game/ui-toolkit/ToolkitImage.h"

namespace XUI
{
namespace
{
void IgnoreReposition(UIWidgetContainer*, bool) {}

tressel::ClassDef<UIWidgetContainer, MovraEngine::MovraBehaviour> s_UIWidgetContainer(
    kToolkitImage, kToolkitNamespace, "UIWidgetContainer",
    [](tressel::ClassBuilder<UIWidgetContainer>& c)
    {
        c.Constructor<&UIWidgetContainer::ContainerCtor>();
        c.Method<&UIWidgetContainer::SetRepositionNow>("SetRepositionNow");
    });
tressel::ClassDef<UIContainerBase, MovraEngine::MovraBehaviour> s_UIContainerBase(kToolkitImage, kToolkitNamespace,
                                                                                 "UIContainerBase");
} // namespace

const ContainerVirtuals UIWidgetContainer::kContainerVirtuals = {&IgnoreReposition};

namespace detail
{
// Naming both static registrations in a function called from elsewhere keeps them linked in from a
// static library.
void LinkUIWidgetContainer()
{
    (void)s_UIWidgetContainer;
    (void)s_UIContainerBase;
}
} // namespace detail
} // namespace XUI
