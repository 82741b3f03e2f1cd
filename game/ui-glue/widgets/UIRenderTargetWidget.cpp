/*
 * Ties an external 3D object to a widget by overriding a few entries of the widget's dispatch
 * tables. The hosted-renderer entries tell the panel which object to draw, and the anchor, enable
 * and disable entries run the base step first and then pass the change on to the target.
 * UIModelView copies these tables and builds on them.
 */
#include "game/ui-glue/widgets/UIRenderTargetWidget.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
bool TargetLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIRenderTargetWidget, UIWidget> s_UIRenderTargetWidget(
    kToolkitImage, kToolkitNamespace, "UIRenderTargetWidget",
    [](tressel::ClassBuilder<UIRenderTargetWidget>& c)
    {
        c.Field("mRenderTarget", &UIRenderTargetWidget::renderTarget, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Constructor<&UIRenderTargetWidget::Ctor>();
        c.Method<&UIRenderTargetWidget::get_renderTarget>("get_renderTarget");
        c.Method<&UIRenderTargetWidget::set_renderTarget>("set_renderTarget");
        c.Method<&UIRenderTargetWidget::FollowsPanelQueue>("FollowsPanelQueue");
    });

UIRenderTargetWidget* AsTargetWidget(UIAnchoredRect* self) { return static_cast<UIRenderTargetWidget*>(self); }

WidgetVirtuals MakeWidgetVirtuals()
{
    // Copies the base table, so entries not replaced here keep the plain widget's behaviour.
    WidgetVirtuals v = UIWidget::kWidgetVirtuals;
    v.get_hostedRendererObject = &UIRenderTargetWidget::TargetObject;
    v.get_hostedRendererEnabled = &UIRenderTargetWidget::FollowsQueue;
    return v;
}

RectVirtuals MakeRectVirtuals()
{
    RectVirtuals v = UIWidget::kRectVirtuals;
    v.OnAnchor = &UIRenderTargetWidget::TargetOnAnchor;
    v.OnEnable = &UIRenderTargetWidget::TargetOnEnable;
    v.OnDisable = &UIRenderTargetWidget::TargetOnDisable;
    return v;
}
} // namespace

const RectVirtuals UIRenderTargetWidget::kRectVirtuals = MakeRectVirtuals();
const WidgetVirtuals UIRenderTargetWidget::kWidgetVirtuals = MakeWidgetVirtuals();

void UIRenderTargetWidget::Ctor()
{
    WidgetCtor();
    // Set after the base constructor so that these tables remain whatever it installs;
    // UIModelView::Ctor replaces them again in the same way.
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
}

MovraEngine::GameObject* UIRenderTargetWidget::TargetObject(UIWidget* self)
{
    MovraEngine::Transform* target = static_cast<UIRenderTargetWidget*>(self)->renderTarget;
    // A destroyed target is reported as null, so the callers below can test the plain pointer.
    return TargetLive(target) ? target->get_gameObject() : nullptr;
}

void UIRenderTargetWidget::set_renderTarget(MovraEngine::GameObject* value)
{
    // Detaching comes first, while the hosted-renderer entry still answers with the old target.
    DetachFromPanel();
    // Null or a destroyed object clears the target. A new one is neither placed nor activated
    // here; that waits for the next placement or enable.
    renderTarget = TargetLive(value) ? value->get_transform() : nullptr;
}

void UIRenderTargetWidget::TargetOnAnchor(UIAnchoredRect* self)
{
    // The base must anchor first, because PlaceTarget copies the position that results from it.
    UIWidget::WidgetOnAnchor(self);
    AsTargetWidget(self)->PlaceTarget();
}

void UIRenderTargetWidget::PlaceTarget()
{
    if (!TargetLive(renderTarget))
        return;
    renderTarget->set_localPosition(MovraEngine::Vector3(0.0f, 0.0f, 0.0f));
    // The world position is what counts in the end, so the target need not be a child of the
    // widget.
    renderTarget->set_position(get_transformCached()->get_position());
}

void UIRenderTargetWidget::TargetOnEnable(UIAnchoredRect* self)
{
    UIWidget::WidgetOnEnable(self);
    // The target is activated explicitly because it may hang anywhere in the scene.
    if (MovraEngine::GameObject* target = TargetObject(AsTargetWidget(self)))
        target->SetActive(true);
}

void UIRenderTargetWidget::TargetOnDisable(UIAnchoredRect* self)
{
    UIWidget::WidgetOnDisable(self);
    if (MovraEngine::GameObject* target = TargetObject(AsTargetWidget(self)))
        target->SetActive(false);
}

void detail::LinkUIRenderTargetWidget() { (void)s_UIRenderTargetWidget; }
} // namespace XUI
