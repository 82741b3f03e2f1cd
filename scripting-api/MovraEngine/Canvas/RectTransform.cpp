#include "scripting-api/MovraEngine/Canvas/RectTransform.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;

RectTransform::ReapplyDrivenProperties* RectTransform::reapplyDrivenProperties = nullptr;
tressel::ArrayOf<Vector3>* RectTransformUtility::s_Corners = nullptr;

namespace
{
#define RECT_CALL(name) "MovraEngine.RectTransform::" name
#define RECT_UTILITY_CALL(name) "MovraEngine.RectTransformUtility::" name

// A Vector2 property: INTERNAL_get_<name> and INTERNAL_set_<name>, the value by reference.
template <CallName Getter, CallName Setter>
struct Vector2Property
{
    static Vector2 Get(RectTransform* self)
    {
        Vector2 value;
        InternalCall<Getter, void(RectTransform*, Vector2*)>(self, &value);
        return value;
    }
    static void Set(RectTransform* self, Vector2 value)
    {
        InternalCall<Setter, void(RectTransform*, Vector2*)>(self, &value);
    }
};

using AnchorMin = Vector2Property<RECT_CALL("INTERNAL_get_anchorMin(MovraEngine.Vector2&)"),
                                  RECT_CALL("INTERNAL_set_anchorMin(MovraEngine.Vector2&)")>;
using AnchorMax = Vector2Property<RECT_CALL("INTERNAL_get_anchorMax(MovraEngine.Vector2&)"),
                                  RECT_CALL("INTERNAL_set_anchorMax(MovraEngine.Vector2&)")>;
using AnchoredPosition = Vector2Property<RECT_CALL("INTERNAL_get_anchoredPosition(MovraEngine.Vector2&)"),
                                         RECT_CALL("INTERNAL_set_anchoredPosition(MovraEngine.Vector2&)")>;
using SizeDelta = Vector2Property<RECT_CALL("INTERNAL_get_sizeDelta(MovraEngine.Vector2&)"),
                                  RECT_CALL("INTERNAL_set_sizeDelta(MovraEngine.Vector2&)")>;
using Pivot = Vector2Property<RECT_CALL("INTERNAL_get_pivot(MovraEngine.Vector2&)"),
                              RECT_CALL("INTERNAL_set_pivot(MovraEngine.Vector2&)")>;

RectTransform::ReapplyDrivenProperties* AsReapply(tressel::Delegate* handler)
{
    return static_cast<RectTransform::ReapplyDrivenProperties*>(
        tressel::CastClass(handler, tressel::ClassOf<RectTransform::ReapplyDrivenProperties>()));
}

// The child as a live rect transform of exactly that class, else null.
RectTransform* LiveRectChild(Transform* child)
{
    if (!MovraEngine::Object::op_Implicit(child) || tressel::ObjectClass(child) != tressel::ClassOf<RectTransform>())
        return nullptr;
    return static_cast<RectTransform*>(child);
}

void EnsureUtility()
{
    if (RectTransformUtility::s_Corners == nullptr)
        RectTransformUtility::StaticConstruct();
}

ClassDef<RectTransform::ReapplyDrivenProperties, tressel::MulticastDelegate> s_Reapply(
    kEngineImageName, "MovraEngine", "RectTransform/ReapplyDrivenProperties",
    [](ClassBuilder<RectTransform::ReapplyDrivenProperties>& c) {
    c.Virtual<&RectTransform::ReapplyDrivenProperties::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<RectTransform::ParentEdge> s_ParentEdge(kEngineImageName, "MovraEngine", "RectTransform/ParentEdge");
ClassDef<RectTransform::LayoutAxis> s_LayoutAxis(kEngineImageName, "MovraEngine", "RectTransform/LayoutAxis");

ClassDef<RectTransform, Transform> s_RectTransform(kEngineImageName, "MovraEngine", "RectTransform",
                                                   [](ClassBuilder<RectTransform>& c) {
    c.StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, tressel::kFieldPrivate);
    c.Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties");
    c.Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties");
    c.Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties", kPrivateMethod);
    c.Method<&RectTransform::get_rect>("get_rect");
    c.Method<&RectTransform::get_anchorMin>("get_anchorMin");
    c.Method<&RectTransform::set_anchorMin>("set_anchorMin");
    c.Method<&RectTransform::get_anchorMax>("get_anchorMax");
    c.Method<&RectTransform::set_anchorMax>("set_anchorMax");
    c.Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition");
    c.Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition");
    c.Method<&RectTransform::get_sizeDelta>("get_sizeDelta");
    c.Method<&RectTransform::set_sizeDelta>("set_sizeDelta");
    c.Method<&RectTransform::get_pivot>("get_pivot");
    c.Method<&RectTransform::set_pivot>("set_pivot");
    c.Method<&RectTransform::FillLocalCorners>("FillLocalCorners");
    c.Method<&RectTransform::FillWorldCorners>("FillWorldCorners");
    c.Method<&RectTransform::PlaceAtParentEdge>("PlaceAtParentEdge");
    c.Method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
    c.Method<&RectTransform::ParentRectSize>("ParentRectSize", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<RectTransformUtility> s_RectTransformUtility(kEngineImageName, "MovraEngine", "RectTransformUtility",
                                                      [](ClassBuilder<RectTransformUtility>& c) {
    c.StaticField("s_Corners", &RectTransformUtility::s_Corners, tressel::kFieldPrivate);
    c.Method<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint");
    c.Method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint");
    c.Method<&RectTransformUtility::PixelAdjustPointInto>("PixelAdjustPointInto", kPrivateMethod);
    c.Method<&RectTransformUtility::PixelAdjustRect>("PixelAdjustRect");
    c.Method<&RectTransformUtility::ScreenPointToRay>("ScreenPointToRay");
    c.Method<&RectTransformUtility::ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle");
    c.Method<&RectTransformUtility::ScreenPointToLocalPointInRectangle>("ScreenPointToLocalPointInRectangle");
    c.Method<&RectTransformUtility::FlipLayoutOnAxis>("FlipLayoutOnAxis");
    c.Method<&RectTransformUtility::FlipLayoutAxes>("FlipLayoutAxes");
    c.Method<&RectTransformUtility::SwapXY>("SwapXY");
}, tressel::kTypePublic | tressel::kTypeSealed | tressel::kTypeAbstract);
} // namespace

namespace detail
{
void LinkRectTransform() {}
} // namespace detail

void RectTransform::ReapplyDrivenProperties::Invoke(RectTransform* driven)
{
    void* arguments[] = {driven};
    tressel::InvokeDelegate(this, arguments);
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    reapplyDrivenProperties = AsReapply(tressel::DelegateCombine(reapplyDrivenProperties, handler));
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    reapplyDrivenProperties = AsReapply(tressel::DelegateRemove(reapplyDrivenProperties, handler));
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    if (reapplyDrivenProperties != nullptr)
        reapplyDrivenProperties->Invoke(driven);
}

Rect RectTransform::get_rect()
{
    Rect value;
    InternalCall<RECT_CALL("INTERNAL_get_rect(MovraEngine.Rect&)"), void(RectTransform*, Rect*)>(this, &value);
    return value;
}

Vector2 RectTransform::get_anchorMin() { return AnchorMin::Get(this); }
void RectTransform::set_anchorMin(Vector2 value) { AnchorMin::Set(this, value); }
Vector2 RectTransform::get_anchorMax() { return AnchorMax::Get(this); }
void RectTransform::set_anchorMax(Vector2 value) { AnchorMax::Set(this, value); }
Vector2 RectTransform::get_anchoredPosition() { return AnchoredPosition::Get(this); }
void RectTransform::set_anchoredPosition(Vector2 value) { AnchoredPosition::Set(this, value); }
Vector2 RectTransform::get_sizeDelta() { return SizeDelta::Get(this); }
void RectTransform::set_sizeDelta(Vector2 value) { SizeDelta::Set(this, value); }
Vector2 RectTransform::get_pivot() { return Pivot::Get(this); }
void RectTransform::set_pivot(Vector2 value) { Pivot::Set(this, value); }

void RectTransform::FillLocalCorners(ArrayOf<Vector3>* corners)
{
    if (corners == nullptr || corners->length < 4)
    {
        Debug::LogError(tressel::NewString("FillLocalCorners needs an array of at least 4 corners."));
        return;
    }
    const Rect r = get_rect();
    Vector3* c = corners->Items();
    c[0] = Vector3(r.get_xMin(), r.m_YMin, 0.0f);
    c[1] = Vector3(r.get_xMin(), r.get_yMax(), 0.0f);
    c[2] = Vector3(r.get_xMax(), r.get_yMax(), 0.0f);
    c[3] = Vector3(r.get_xMax(), r.m_YMin, 0.0f);
}

void RectTransform::FillWorldCorners(ArrayOf<Vector3>* corners)
{
    if (corners == nullptr || corners->length < 4)
    {
        Debug::LogError(tressel::NewString("FillWorldCorners needs an array of at least 4 corners."));
        return;
    }
    FillLocalCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners->Items()[i] = TransformPoint(corners->Items()[i]);
}

void RectTransform::PlaceAtParentEdge(int32_t edge, float inset, float size)
{
    const int32_t axis = edge == static_cast<int32_t>(ParentEdge::Top) || edge == static_cast<int32_t>(ParentEdge::Bottom) ? 1 : 0;
    const bool end = edge == static_cast<int32_t>(ParentEdge::Top) || edge == static_cast<int32_t>(ParentEdge::Right);
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 value = get_anchorMin();
    value.SetByIndex(axis, anchor);
    set_anchorMin(value);
    value = get_anchorMax();
    value.SetByIndex(axis, anchor);
    set_anchorMax(value);
    Vector2 size2 = get_sizeDelta();
    size2.SetByIndex(axis, size);
    set_sizeDelta(size2);
    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().GetByIndex(axis);
    position.SetByIndex(axis, end ? -inset - (1.0f - pivot) * size : inset + pivot * size);
    set_anchoredPosition(position);
}

void RectTransform::SetSizeWithCurrentAnchors(int32_t axis, float size)
{
    const Vector2 parentSize = ParentRectSize();
    Vector2 delta = get_sizeDelta();
    const float span = get_anchorMax().GetByIndex(axis) - get_anchorMin().GetByIndex(axis);
    delta.SetByIndex(axis, size - parentSize.GetByIndex(axis) * span);
    set_sizeDelta(delta);
}

Vector2 RectTransform::ParentRectSize()
{
    RectTransform* parent = LiveRectChild(get_parent());
    if (parent == nullptr)
        return Vector2(0.0f, 0.0f);
    const Rect r = parent->get_rect();
    return Vector2(r.m_Width, r.m_Height);
}

void RectTransformUtility::StaticConstruct()
{
    s_Corners = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera)
{
    EnsureUtility();
    return InternalCall<RECT_UTILITY_CALL("INTERNAL_CALL_RectangleContainsScreenPoint(MovraEngine.RectTransform,"
                                          "MovraEngine.Vector2&,MovraEngine.Camera)"),
                        bool(RectTransform*, Vector2*, Camera*)>(rect, &screenPoint, camera);
}

void RectTransformUtility::PixelAdjustPointInto(Vector2 point, Transform* elementTransform, Canvas* canvas,
                                                Vector2& output)
{
    InternalCall<RECT_UTILITY_CALL("INTERNAL_CALL_PixelAdjustPoint(MovraEngine.Vector2&,MovraEngine.Transform,"
                                   "MovraEngine.Canvas,MovraEngine.Vector2&)"),
                 void(Vector2*, Transform*, Canvas*, Vector2*)>(&point, elementTransform, canvas, &output);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    EnsureUtility();
    Vector2 output;
    PixelAdjustPointInto(point, elementTransform, canvas, output);
    return output;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    EnsureUtility();
    return InternalCall<RECT_UTILITY_CALL("PixelAdjustRect(MovraEngine.RectTransform,MovraEngine.Canvas)"),
                        Rect(RectTransform*, Canvas*)>(rectTransform, canvas);
}

Ray RectTransformUtility::ScreenPointToRay(Camera* camera, Vector2 screenPos)
{
    EnsureUtility();
    if (MovraEngine::Object::op_Implicit(camera))
        return camera->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    Ray ray;
    ray.m_Origin = Vector3(screenPos.x, screenPos.y, -100.0f);
    ray.m_Direction = Vector3(0.0f, 0.0f, 1.0f);
    return ray;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector3& worldPoint)
{
    EnsureUtility();
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    const Plane plane(rect->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), rect->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                              Vector2& localPoint)
{
    EnsureUtility();
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2(local.x, local.y);
    return true;
}

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    EnsureUtility();
    if (!MovraEngine::Object::op_Implicit(rect))
        return;
    if (recursive)
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            if (RectTransform* child = LiveRectChild(rect->GetChild(i)))
                FlipLayoutOnAxis(child, axis, false, true);
        }
    }
    Vector2 pivot = rect->get_pivot();
    pivot.SetByIndex(axis, 1.0f - pivot.GetByIndex(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.SetByIndex(axis, -position.GetByIndex(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    const float oldMin = anchorMin.GetByIndex(axis);
    anchorMin.SetByIndex(axis, 1.0f - anchorMax.GetByIndex(axis));
    anchorMax.SetByIndex(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    EnsureUtility();
    if (!MovraEngine::Object::op_Implicit(rect))
        return;
    if (recursive)
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            if (RectTransform* child = LiveRectChild(rect->GetChild(i)))
                FlipLayoutAxes(child, false, true);
        }
    }
    rect->set_pivot(SwapXY(rect->get_pivot()));
    rect->set_sizeDelta(SwapXY(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(SwapXY(rect->get_anchoredPosition()));
    rect->set_anchorMin(SwapXY(rect->get_anchorMin()));
    rect->set_anchorMax(SwapXY(rect->get_anchorMax()));
}
} // namespace MovraEngine
