#pragma once
// A widget without geometry of its own that carries a 3D object, its render target: the
// panel draws the target's renderers at the widget's place in its depth order (through the
// renderer group its draw call keeps), the target follows the widget's position and is shown
// and hidden with it.
#include <cstdint>

#include "game/ui-widgets/widgets/UIWidget.h"

namespace XUI
{
struct UIRenderTargetWidget : UIWidget
{
    MovraEngine::Transform* renderTarget;

    static const RectVirtuals kRectVirtuals;
    static const WidgetVirtuals kWidgetVirtuals;

    void Ctor();
    MovraEngine::GameObject* get_renderTarget() { return wvt->get_hostedRendererObject(this); }
    void set_renderTarget(MovraEngine::GameObject* value);
    bool FollowsPanelQueue(int32_t argument) { (void)argument; return wvt->get_hostedRendererEnabled(this); }

    // The target to the widget's place (after each anchoring of the widget).
    void PlaceTarget();

    // The table entries, for UIModelView's tables.
    static MovraEngine::GameObject* TargetObject(UIWidget* self);
    static bool FollowsQueue(UIWidget*) { return true; }
    static void TargetOnAnchor(UIAnchoredRect* self);
    static void TargetOnEnable(UIAnchoredRect* self);
    static void TargetOnDisable(UIAnchoredRect* self);
};

namespace detail
{
void LinkUIRenderTargetWidget();
}
} // namespace XUI
