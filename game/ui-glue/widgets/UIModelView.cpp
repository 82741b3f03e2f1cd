/*
 * Shows a 3D target inside a widget by giving each view its own camera and its own stretch of
 * world space. ViewOnInit takes a lane and makes the camera; UpdateView then fits the camera's
 * screen rectangle to the visible part of the widget and puts the target in front of it. Views
 * share the lane table, the parent object of the cameras and the cached UI camera. The enable,
 * disable and destroy hooks must handle the camera themselves, because it does not hang below the
 * widget.
 */
#include "game/ui-glue/widgets/UIModelView.h"

#include <algorithm>
#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Vector3;

MovraEngine::GameObject* UIModelView::cameraRoot = nullptr;
MovraEngine::Camera* UIModelView::uiCamera = nullptr;
int32_t UIModelView::cameraDepth = 0;
std::vector<int32_t> UIModelView::slots;

namespace
{
bool ViewLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// The registered names are separate from the C++ ones (`camera` is "mCamera"), so renaming a
// member must leave its string unchanged.
tressel::ClassDef<UIModelView, UIRenderTargetWidget> s_UIModelView(
    kToolkitImage, kToolkitNamespace, "UIModelView",
    [](tressel::ClassBuilder<UIModelView>& c)
    {
        c.Field("verticalOffset", &UIModelView::verticalOffset).Attribute<MovraEngine::SerializeField>();
        c.Field("horizontalOffset", &UIModelView::horizontalOffset).Attribute<MovraEngine::SerializeField>();
        c.Field("depthOffset", &UIModelView::depthOffset).Attribute<MovraEngine::SerializeField>();
        c.Field("fieldOfView", &UIModelView::fieldOfView).Attribute<MovraEngine::SerializeField>();
        c.Field("farDistance", &UIModelView::farDistance).Attribute<MovraEngine::SerializeField>();
        c.Field("orthographic", &UIModelView::orthographic).Attribute<MovraEngine::SerializeField>();
        c.Field("companion", &UIModelView::companion).Attribute<MovraEngine::SerializeField>();
        c.Field("mCamera", &UIModelView::camera, tressel::kFieldPrivate);
        c.Field("mSlot", &UIModelView::slot, tressel::kFieldPrivate);
        c.StaticField("mCameraRoot", &UIModelView::cameraRoot, tressel::kFieldPrivate);
        c.StaticField("mUICamera", &UIModelView::uiCamera, tressel::kFieldPrivate);
        c.StaticField("cameraDepth", &UIModelView::cameraDepth);
        c.Constructor<&UIModelView::Ctor>();
        c.Method<&UIModelView::get_cameraDepth>("get_cameraDepth");
        c.Method<&UIModelView::set_cameraDepth>("set_cameraDepth");
        c.Method<&UIModelView::GetCameraRoot>("GetCameraRoot");
        c.Method<&UIModelView::RenderToTexture>("RenderToTexture");
        c.Method<&UIModelView::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

UIModelView* AsView(UIAnchoredRect* self) { return static_cast<UIModelView*>(self); }

WidgetVirtuals MakeViewWidgetVirtuals()
{
    WidgetVirtuals v = UIRenderTargetWidget::kWidgetVirtuals;
    // The parent's entry answers true. With this one FollowsPanelQueue reports false, as a view's
    // target is drawn by the view's own camera.
    v.get_hostedRendererEnabled = &UIModelView::NoPanelQueue;
    return v;
}

RectVirtuals MakeViewRectVirtuals()
{
    // Starting from the parent's table keeps TargetOnAnchor, so an anchored view still places its
    // target after anchoring.
    RectVirtuals v = UIRenderTargetWidget::kRectVirtuals;
    v.OnInit = &UIModelView::ViewOnInit;
    v.OnStart = &UIModelView::ViewOnStart;
    v.OnUpdate = &UIModelView::ViewOnUpdate;
    v.OnEnable = &UIModelView::ViewOnEnable;
    v.OnDisable = &UIModelView::ViewOnDisable;
    return v;
}

// The overlap of two corner sets (0 lower-left, 2 upper-right) on x and y; all zero when
// they do not overlap.
void Intersect(const Vector3 a[4], const Vector3 b[4], Vector3 out[4])
{
    const float x0 = std::max(a[0].x, b[0].x), y0 = std::max(a[0].y, b[0].y);
    const float x1 = std::min(a[2].x, b[2].x), y1 = std::min(a[2].y, b[2].y);
    // Rectangles that just touch pass as an overlap of zero width. UpdateView's width tests treat
    // that and the all-zero result alike.
    if (x0 > x1 || y0 > y1)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = Vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    const float z = a[0].z;
    out[0] = Vector3(x0, y0, z);
    out[1] = Vector3(x0, y1, z);
    out[2] = Vector3(x1, y1, z);
    out[3] = Vector3(x1, y0, z);
}

void CopyCorners(tressel::ArrayOf<Vector3>* from, Vector3 to[4])
{
    // A missing or short array gives zero corners, so callers never read unset values.
    for (int i = 0; i < 4; ++i)
        to[i] = from != nullptr && from->length >= 4 ? from->Items()[i] : Vector3(0.0f, 0.0f, 0.0f);
}
} // namespace

const RectVirtuals UIModelView::kRectVirtuals = MakeViewRectVirtuals();
const WidgetVirtuals UIModelView::kWidgetVirtuals = MakeViewWidgetVirtuals();

void UIModelView::Ctor()
{
    UIRenderTargetWidget::Ctor();
    // Must follow the base constructor, which installs its own two tables; the other order would
    // lose the view's overrides.
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
    depthOffset = 2.0f;
    fieldOfView = 60.0f;
    farDistance = 10.0f;
    // -1 means no lane yet: ViewOnInit allocates one when it sees a negative slot.
    slot = -1;
}

// Reuses the lowest free lane and grows the table only when none is free: {0, -1, 2} gives lane 1,
// while {0, 1} gives lane 2.
int32_t UIModelView::AllocateSlot()
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == -1)
        {
            slots[i] = static_cast<int32_t>(i);
            return static_cast<int32_t>(i);
        }
    const int32_t lane = static_cast<int32_t>(slots.size());
    slots.push_back(lane);
    return lane;
}

void UIModelView::ReleaseSlot(int32_t lane)
{
    // Lanes outside the table are ignored, which covers the -1 of a view that never got one.
    if (lane >= 0 && lane < static_cast<int32_t>(slots.size()))
        slots[static_cast<size_t>(lane)] = -1;
}

MovraEngine::GameObject* UIModelView::GetCameraRoot()
{
    if (!ViewLive(cameraRoot))
        cameraRoot = MovraEngine::GameObject::New(kModelViewCameraRootName);
    return cameraRoot;
}

bool UIModelView::GetClipCornersAbove(UIPanel* panel, Vector3 corners[4])
{
    while (ViewLive(panel) && panel->get_clipMode() != 3)
        panel = panel->get_parentPanel();
    if (!ViewLive(panel))
        return false;
    CopyCorners(panel->get_worldCorners(), corners);
    // Only the direct parent cuts the area, whatever its clipping mode. If the two do not overlap,
    // the corners become zero and the result is still true; UpdateView then switches the camera
    // off.
    if (UIPanel* parent = panel->get_parentPanel(); ViewLive(parent))
    {
        Vector3 outer[4];
        CopyCorners(parent->get_worldCorners(), outer);
        Vector3 own[4] = {corners[0], corners[1], corners[2], corners[3]};
        Intersect(own, outer, corners);
    }
    return true;
}

void UIModelView::ViewOnInit(UIAnchoredRect* self)
{
    UIWidget::WidgetOnInit(self);
    UIModelView* view = AsView(self);
    if (view->slot < 0)
        view->slot = AllocateSlot();
    // A repeated init keeps the lane and a live camera, and only writes the settings below again.
    if (!ViewLive(view->camera))
    {
        MovraEngine::GameObject* object = MovraEngine::GameObject::New();
        object->set_name(view->get_gameObjectCached()->get_name());
        object->get_transform()->set_parent(GetCameraRoot()->get_transform());
        view->camera = MovraEngine::AsInstance<MovraEngine::Camera>(object->AddComponent(tressel::NewString("Camera")));
    }
    MovraEngine::Camera* camera = view->camera;
    // Read at init only: a later set_cameraDepth does not reach cameras that are already set up.
    camera->set_depth(static_cast<float>(cameraDepth));
    camera->set_cullingMask(kModelViewCullingMask);
    camera->set_orthographicSize(1.0f);
    camera->set_orthographic(view->orthographic);
    camera->set_nearClipPlane(0.3f);
    // A starting value; UpdateView replaces it with farDistance.
    camera->set_farClipPlane(10.0f);
    // The value UICameraRig names kClearDepthOnly: the picture drawn so far stays visible behind
    // the model.
    camera->set_clearFlags(3);
}

void UIModelView::ViewOnStart(UIAnchoredRect* self)
{
    UIWidget::WidgetOnStart(self);
    // Unanchored views place their target once here (anchored ones do after each anchoring).
    if (!self->HasAnchorTargets())
        AsView(self)->PlaceTarget();
}

void UIModelView::ViewOnUpdate(UIAnchoredRect* self)
{
    UIWidget::WidgetOnUpdate(self);
    AsView(self)->UpdateView();
}

void UIModelView::ViewOnEnable(UIAnchoredRect* self)
{
    UIRenderTargetWidget::TargetOnEnable(self);
    if (ViewLive(AsView(self)->camera))
        AsView(self)->camera->set_enabled(true);
}

// The camera sits under the shared camera root, so deactivating the widget would not stop it from
// rendering.
void UIModelView::ViewOnDisable(UIAnchoredRect* self)
{
    UIRenderTargetWidget::TargetOnDisable(self);
    if (ViewLive(AsView(self)->camera))
        AsView(self)->camera->set_enabled(false);
}

void UIModelView::UpdateView()
{
    if (!ViewLive(renderTarget))
        return;
    // Shared by all views and looked up again after it is destroyed. The event camera of layer 5
    // is preferred; without one, a camera that renders that layer serves.
    if (!ViewLive(uiCamera))
    {
        UICamera* events = UICamera::FindForLayer(5);
        uiCamera = ViewLive(events) ? events->get_cameraCached() : nullptr;
        if (!ViewLive(uiCamera))
            uiCamera = CameraRenderingLayer(5);
    }
    if (!ViewLive(camera))
        camera = get_gameObjectCached()->GetComponent<MovraEngine::Camera>();
    if (!ViewLive(camera) || !ViewLive(uiCamera))
        return;
    Vector3 own[4];
    CopyCorners(get_worldCorners(), own);
    Vector3 corners[4] = {own[0], own[1], own[2], own[3]};
    float shift = 0.0f;
    Vector3 clip[4];
    if (GetClipCornersAbove(panel, clip))
    {
        // A clip area without width leaves nothing to show. The camera is switched off, and a
        // later update switches it on again once there is something to see.
        if (std::fabs(clip[0].x - clip[2].x) <= 0.01f)
        {
            camera->set_enabled(false);
            return;
        }
        const float width = own[2].x - own[0].x;
        Vector3 r[4];
        Intersect(own, clip, r);
        const float cut = width - (r[2].x - r[0].x);
        // The rectangle shrinks to the visible part, so the model must move to stay in place
        // relative to the widget. For a widget from x 0 to 10, a clip starting at 3 cuts 3 on the
        // left and gives -3; a clip ending at 6 gives +4. If both sides are cut, the left case
        // applies with the total.
        shift = std::fabs(own[0].x - r[0].x) > 0.001f ? -cut : cut;
        if (std::fabs(r[0].x - r[2].x) <= 0.01f)
        {
            camera->set_enabled(false);
            return;
        }
        for (int i = 0; i < 4; ++i)
            corners[i] = r[i];
    }
    camera->set_enabled(true);
    // Corners 0 and 2 are lower-left and upper-right. Viewport points (0.25, 0.5) and (0.75, 1)
    // give a rectangle at (0.25, 0.5) of size 0.5 by 0.5.
    const Vector3 a = uiCamera->WorldToViewportPoint(corners[0]);
    const Vector3 b = uiCamera->WorldToViewportPoint(corners[2]);
    camera->set_rect(MovraEngine::Rect(a.x, a.y, b.x - a.x, b.y - a.y));
    const float laneX = static_cast<float>(slot) * 100.0f;
    camera->get_transform()->set_position(Vector3(laneX, 0.0f, -50.0f));
    camera->set_fieldOfView(fieldOfView);
    camera->set_farClipPlane(farDistance);
    // For slot 2 without offsets and a shift of -3, x is 200 - 4.5 = 195.5. With orthographic size
    // 1, y is -1, the lower edge of an orthographic view, and the default depthOffset puts the
    // target 2 units from the camera.
    const Vector3 at(laneX + horizontalOffset + 1.5f * shift, -camera->get_orthographicSize() + verticalOffset,
                     -50.0f + depthOffset);
    renderTarget->set_position(at);
    if (ViewLive(companion))
        companion->get_transform()->set_position(at);
}

// The size comes from the box collider if there is one, cut to whole pixels, otherwise from the
// widget. The camera then draws into the texture instead of its screen rectangle. The view keeps
// no pointer to the texture itself, so the caller must hold on to the result to give it back.
MovraEngine::RenderTexture* UIModelView::RenderToTexture()
{
    int32_t w = width, h = height;
    auto* box = get_gameObjectCached()->GetComponent<MovraEngine::BoxCollider>();
    if (ViewLive(box))
    {
        const Vector3 size = box->get_size();
        w = static_cast<int32_t>(size.x);
        h = static_cast<int32_t>(size.y);
    }
    MovraEngine::RenderTexture* texture = MovraEngine::RenderTexture::GetTemporary(w, h, 0, 0, 0, 2);
    if (ViewLive(camera))
        camera->set_targetTexture(texture);
    return texture;
}

void UIModelView::OnDestroy()
{
    UIWidget::OnDestroy();
    // Destroys the camera's whole object, which would otherwise stay behind under the shared root.
    if (ViewLive(camera))
        MovraEngine::Object::Destroy(camera->get_gameObject());
    camera = nullptr;
    ReleaseSlot(slot);
    // Forgetting the lane makes a second release harmless; a stale number could free a lane that
    // another view has taken since.
    slot = -1;
}

void detail::LinkUIModelView() { (void)s_UIModelView; }
} // namespace XUI
