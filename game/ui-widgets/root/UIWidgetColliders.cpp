/*
 * Fits box colliders, 3D or 2D, to the rectangles of widgets and tells how deep a new widget must
 * go. The collider entry points take scripting wrappers and look up the native object by instance
 * ID; when there is none they return with nothing changed. AddWidgetCollider refits a box that
 * exists and otherwise may create one, while the UpdateWidgetCollider overloads only refit. Both
 * end in FitWidgetBox or FitWidgetBox2D, which measure the widget or, on an object without one,
 * the bounds UIWidgetMath finds. The 3D box is looked for first, so an object holding both has
 * only that one refitted.
 */
#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Scene/AddComponent.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/root/UIWidgetTools.h"

namespace XUI
{
namespace
{
::GameObject* ColliderNativeObject(MovraEngine::GameObject* gameObject)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return nullptr;
    // The wrapper and the native object share only the instance ID; the cast gives null when the
    // ID finds nothing or something other than a game object.
    return dynamic_cast<::GameObject*>(FindObjectByInstanceId(gameObject->GetInstanceID()));
}

// The object's collider whose class is exactly the box collider; null when it has none.
BoxCollider* ExactBoxCollider(::GameObject& native)
{
    for (int i = 0; i < native.GetComponentCount(); ++i)
    {
        ::Component* component = native.GetComponentAtIndex(i);
        // Comparing the class ID for equality leaves out subclasses and is what makes the
        // static_cast below valid.
        if (component != nullptr && component->GetClassIdOfInstance() == BoxCollider::kClassId)
            return static_cast<BoxCollider*>(component);
    }
    return nullptr;
}

// Chooses between three sources: the local corners of a fully drawn widget, the drawing dimensions
// of a partly drawn one, and the bounds of the widgets below an object that has none itself. All
// three are in the object's own space.
void FitWidgetBox(BoxCollider& box, MovraEngine::GameObject* gameObject, bool considerInactive)
{
    MovraEngine::Vector3 centre;
    MovraEngine::Vector3 size;
    UIWidget* widget = gameObject->GetComponent<UIWidget>();
    if (MovraEngine::Object::op_Implicit(widget))
    {
        const MovraEngine::Vector4 region = widget->get_drawRegion();
        // The region holds fractions of the widget, so 0, 0, 1, 1 means that all of it is drawn.
        if (region.x == 0.0f && region.y == 0.0f && region.z == 1.0f && region.w == 1.0f)
        {
            tressel::ArrayOf<MovraEngine::Vector3>* corners = widget->get_localCorners();
            // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre and their
            // difference the size: (-50, -20) and (50, 20) give centre (0, 0) and size 100 x 40.
            const MovraEngine::Vector3 c0 = corners->Items()[0];
            const MovraEngine::Vector3 c2 = corners->Items()[2];
            centre = MovraEngine::Vector3((c0.x + c2.x) * 0.5f, (c0.y + c2.y) * 0.5f, (c0.z + c2.z) * 0.5f);
            size = MovraEngine::Vector3(c2.x - c0.x, c2.y - c0.y, c2.z - c0.z);
        }
        else
        {
            // Here x and y hold the low edges, z and w the high ones: (-50, -20, 0, 20) gives
            // centre (-25, 0) and size 50 x 40.
            const MovraEngine::Vector4 d = widget->get_drawingDimensions();
            centre = MovraEngine::Vector3((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0.0f);
            size = MovraEngine::Vector3(d.z - d.x, d.w - d.y, 0.0f);
        }
    }
    else
    {
        MovraEngine::Transform* transform = gameObject->get_transform();
        // Passing the transform twice measures the object in its own space. With no widget found
        // the result is a zero box at the origin, and the collider shrinks to that.
        const MovraEngine::Bounds bounds = UIWidgetMath::RelativeWidgetBounds(transform, transform, considerInactive);
        centre = bounds.get_center();
        // The box is flat, but its centre keeps the depth of the bounds.
        size = MovraEngine::Vector3(bounds.get_size().x, bounds.get_size().y, 0.0f);
    }
    box.SetCenter(Vector3f(centre.x, centre.y, centre.z));
    box.SetSize(Vector3f(size.x, size.y, size.z));
}
// A 2D box over the widget's local corners (x and y), else over the object's widget bounds.
void FitWidgetBox2D(BoxCollider2D& box, MovraEngine::GameObject* gameObject, bool considerInactive)
{
    // The draw region is not asked for here: a partly drawn widget still gets a 2D box over its
    // full corners.
    UIWidget* widget = gameObject->GetComponent<UIWidget>();
    MovraEngine::Vector3 centre;
    MovraEngine::Vector3 size;
    if (MovraEngine::Object::op_Implicit(widget))
    {
        tressel::ArrayOf<MovraEngine::Vector3>* corners = widget->get_localCorners();
        const MovraEngine::Vector3 c0 = corners->Items()[0];
        const MovraEngine::Vector3 c2 = corners->Items()[2];
        centre = MovraEngine::Vector3((c0.x + c2.x) * 0.5f, (c0.y + c2.y) * 0.5f, 0.0f);
        size = MovraEngine::Vector3(c2.x - c0.x, c2.y - c0.y, 0.0f);
    }
    else
    {
        MovraEngine::Transform* transform = gameObject->get_transform();
        const MovraEngine::Bounds bounds = UIWidgetMath::RelativeWidgetBounds(transform, transform, considerInactive);
        centre = bounds.get_center();
        size = bounds.get_size();
    }
    box.SetCenter(Vector2f(centre.x, centre.y));
    box.SetSize(Vector2f(size.x, size.y));
}

BoxCollider2D* FindBoxCollider2D(::GameObject& native)
{
    return dynamic_cast<BoxCollider2D*>(native.FindComponentExact(BoxCollider2D::kClassId));
}

// True for a 3D or 2D collider of whatever shape, not only boxes; the derived search accepts
// subclasses of both base classes.
bool WidgetHasCollider(MovraEngine::GameObject* gameObject)
{
    ::GameObject* native = ColliderNativeObject(gameObject);
    if (native == nullptr)
        return false;
    if (native->FindComponentDerived(Collider::kClassId) != nullptr)
        return true;
    // The 2D base class is looked up by name at run time, and a negative ID counts as having no 2D
    // colliders.
    const int collider2D = ClassNameToId("Collider2D");
    return collider2D >= 0 && native->FindComponentDerived(collider2D) != nullptr;
}
} // namespace

// The depth that puts a new widget above those counted. Child widgets with a collider are passed
// over, but the object's own widget counts even when it has one: own depth 3, a child at 7 with a
// collider and a child at 5 without give 6.
int32_t UIWidgetTools::NextWidgetDepth(MovraEngine::GameObject* gameObject, bool ignoreChildrenWithColliders)
{
    if (!ignoreChildrenWithColliders)
        return NextWidgetDepth(gameObject);
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(false);
    if (widgets == nullptr || widgets->length == 0)
        return 0;
    // Starting at -1 makes the result 0 when every widget is skipped, and keeps it from going
    // below 0 when all depths are negative.
    int32_t deepest = -1;
    for (uint32_t i = 0; i < widgets->length; ++i)
    {
        UIWidget* widget = widgets->Items()[i];
        MovraEngine::GameObject* owner = widget->get_gameObject();
        if (MovraEngine::Object::op_Equality(owner, gameObject) || !WidgetHasCollider(owner))
            deepest = std::max(deepest, widget->get_depth());
    }
    return deepest + 1;
}

// Calling it again is harmless to the component count: a box that is already there is refitted and
// no second one is added.
void UIWidgetTools::AddWidgetCollider(MovraEngine::GameObject* gameObject, bool considerInactive)
{
    ::GameObject* native = ColliderNativeObject(gameObject);
    if (native == nullptr)
        return;
    if (BoxCollider* box = ExactBoxCollider(*native))
    {
        FitWidgetBox(*box, gameObject, considerInactive);
        return;
    }
    // Must follow the exact box test, since a box would match here too. A collider of another 3D
    // class is left as it is, and no box is added beside it.
    if (native->FindComponentDerived(Collider::kClassId) != nullptr)
        return;
    if (BoxCollider2D* box2D = FindBoxCollider2D(*native))
    {
        FitWidgetBox2D(*box2D, gameObject, considerInactive);
        return;
    }
    // A widget drawn by a 2D event camera gets a 2D box, every other one a 3D box.
    UICamera* camera = UICamera::FindForLayer(gameObject->get_layer());
    // The alive test comes first because a layer may have no event camera; the widget then gets
    // the 3D box.
    const bool twoDimensional = MovraEngine::Object::op_Implicit(camera) &&
                                (camera->rayMode == UICamera::World2D || camera->rayMode == UICamera::UI2D);
    std::string error;
    UIWidget* widget = gameObject->GetComponent<UIWidget>();
    if (twoDimensional)
    {
        auto* box2D = dynamic_cast<BoxCollider2D*>(AddComponentByClassName(*native, "BoxCollider2D", &error));
        if (box2D == nullptr)
            return;
        // As a trigger the box can be hit by raycasts without pushing physics bodies.
        box2D->SetIsTrigger(true);
        // Automatic resizing is switched on only along with a newly created collider; refitting an
        // existing one above leaves the widget's setting alone.
        if (MovraEngine::Object::op_Implicit(widget))
            widget->autoResizeCollider = true;
        FitWidgetBox2D(*box2D, gameObject, considerInactive);
        return;
    }
    auto* box = dynamic_cast<BoxCollider*>(AddComponentByClassName(*native, "BoxCollider", &error));
    if (box == nullptr)
        return;
    box->SetIsTrigger(true);
    if (MovraEngine::Object::op_Implicit(widget))
        widget->autoResizeCollider = true;
    FitWidgetBox(*box, gameObject, considerInactive);
}

// Does nothing when the object has neither kind of box, so it can be called for widgets without
// colliders.
void UIWidgetTools::UpdateWidgetCollider(MovraEngine::GameObject* gameObject, bool considerInactive)
{
    ::GameObject* native = ColliderNativeObject(gameObject);
    if (native == nullptr)
        return;
    if (BoxCollider* box = ExactBoxCollider(*native))
        FitWidgetBox(*box, gameObject, considerInactive);
    else if (BoxCollider2D* box2D = FindBoxCollider2D(*native))
        FitWidgetBox2D(*box2D, gameObject, considerInactive);
}

void UIWidgetTools::UpdateWidgetCollider(MovraEngine::BoxCollider* box, bool considerInactive)
{
    if (!MovraEngine::Object::op_Implicit(box))
        return;
    // The box is fitted to its own object, and this overload reaches exactly the box passed in,
    // even when the object has several.
    if (auto* native = dynamic_cast<BoxCollider*>(FindObjectByInstanceId(box->GetInstanceID())))
        FitWidgetBox(*native, box->get_gameObject(), considerInactive);
}

void UIWidgetTools::UpdateWidgetCollider(MovraEngine::BoxCollider2D* box, bool considerInactive)
{
    if (!MovraEngine::Object::op_Implicit(box))
        return;
    if (auto* native = dynamic_cast<BoxCollider2D*>(FindObjectByInstanceId(box->GetInstanceID())))
        FitWidgetBox2D(*native, box->get_gameObject(), considerInactive);
}

bool UIWidgetTools::HasBoxCollider(MovraEngine::GameObject* gameObject)
{
    ::GameObject* native = ColliderNativeObject(gameObject);
    // The 3D search accepts classes derived from the box collider; the 2D one asks for the exact
    // class.
    return native != nullptr &&
           (native->FindComponentDerived(BoxCollider::kClassId) != nullptr || FindBoxCollider2D(*native) != nullptr);
}

bool UIWidget::get_hasBoxCollider() { return UIWidgetTools::HasBoxCollider(get_gameObject()); }
} // namespace XUI
