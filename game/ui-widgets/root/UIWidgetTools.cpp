#include "game/ui-widgets/root/UIWidgetTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIAnchor.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::Vector3;

bool ToolAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ArrayOf<Vector3>* s_ToolSides = nullptr;

// Walks a draw-ordered list giving each run of equal depths the next number.
template <class T, class Set> void Renumber(std::vector<T*>& items, Set set)
{
    if (items.empty())
        return;
    int32_t counter = 0;
    int32_t current = items[0]->get_depth();
    for (T* item : items)
    {
        if (item->get_depth() != current)
        {
            current = item->get_depth();
            ++counter;
        }
        set(item, counter);
    }
}

template <class T> std::vector<T*> ActiveOfType()
{
    std::vector<T*> result;
    tressel::ArrayOf<MovraEngine::Object*>* found =
        MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<T>());
    if (found == nullptr)
        return result;
    for (uint32_t i = 0; i < found->length; ++i)
        if (T* item = MovraEngine::AsInstance<T>(found->Items()[i]); ToolAlive(item) && XUITools::GetActive(item))
            result.push_back(item);
    return result;
}

tressel::ArrayOf<Vector3>* ViewPoints(MovraEngine::Camera* camera, float depth, MovraEngine::Transform* relativeTo,
                                      const float (*points)[2])
{
    if (s_ToolSides == nullptr)
        s_ToolSides = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
    const float w = static_cast<float>(MovraEngine::Screen::get_width());
    const float h = static_cast<float>(MovraEngine::Screen::get_height());
    const MovraEngine::Rect r = camera->get_rect();
    const float aspect = r.get_height() != 0.0f ? r.get_width() / r.get_height() : 0.0f;
    const float ex = w * aspect * 0.5f;
    const float ey = h * 0.5f;
    MovraEngine::Transform* t = camera->get_transform();
    for (int i = 0; i < 4; ++i)
    {
        Vector3 p = t->TransformPoint(Vector3(points[i][0] * ex, points[i][1] * ey, depth));
        if (relativeTo != nullptr)
            p = relativeTo->InverseTransformPoint(p);
        s_ToolSides->Items()[i] = p;
    }
    return s_ToolSides;
}
} // namespace

int32_t UIWidgetTools::NextWidgetDepth(MovraEngine::GameObject* gameObject)
{
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(false);
    if (widgets == nullptr || widgets->length == 0)
        return 0;
    int32_t deepest = -1;
    for (uint32_t i = 0; i < widgets->length; ++i)
        deepest = std::max(deepest, widgets->Items()[i]->get_depth());
    return deepest + 1;
}

int32_t UIWidgetTools::AdjustDepth(MovraEngine::GameObject* gameObject, int32_t adjustment)
{
    if (!ToolAlive(gameObject))
        return 0;
    if (ToolAlive(gameObject->GetComponent<UIPanel>()))
    {
        tressel::ArrayOf<UIPanel*>* panels = gameObject->GetComponentsInChildren<UIPanel>(true);
        for (uint32_t i = 0; panels != nullptr && i < panels->length; ++i)
            panels->Items()[i]->set_depth(panels->Items()[i]->get_depth() + adjustment);
        return 1;
    }
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(true);
    for (uint32_t i = 0; widgets != nullptr && i < widgets->length; ++i)
        widgets->Items()[i]->set_depth(widgets->Items()[i]->get_depth() + adjustment);
    return 2;
}

void UIWidgetTools::BringForward(MovraEngine::GameObject* gameObject)
{
    const int32_t result = AdjustDepth(gameObject, 1000);
    if (result == 1)
        NormalizePanelDepths();
    else if (result == 2)
        NormalizeWidgetDepths();
}

void UIWidgetTools::PushBack(MovraEngine::GameObject* gameObject)
{
    const int32_t result = AdjustDepth(gameObject, -1000);
    if (result == 1)
        NormalizePanelDepths();
    else if (result == 2)
        NormalizeWidgetDepths();
}

void UIWidgetTools::NormalizeDepths()
{
    NormalizeWidgetDepths();
    NormalizePanelDepths();
}

void UIWidgetTools::NormalizeWidgetDepths()
{
    std::vector<UIWidget*> widgets = ActiveOfType<UIWidget>();
    std::sort(widgets.begin(), widgets.end(),
              [](UIWidget* a, UIWidget* b) { return UIWidget::CompareByPanelAndDepth(a, b) < 0; });
    Renumber(widgets, [](UIWidget* w, int32_t depth) { w->set_depth(depth); });
}

void UIWidgetTools::NormalizePanelDepths()
{
    std::vector<UIPanel*> panels = ActiveOfType<UIPanel>();
    std::sort(panels.begin(), panels.end(),
              [](UIPanel* a, UIPanel* b) { return UIPanel::CompareByDepth(a, b) < 0; });
    Renumber(panels, [](UIPanel* p, int32_t depth) { p->set_depth(depth); });
}

MovraEngine::Vector3 UIWidgetTools::Round(Vector3 value)
{
    return Vector3(std::nearbyint(value.x), std::nearbyint(value.y), std::nearbyint(value.z));
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidgetTools::GetSides(MovraEngine::Camera* camera, float depth,
                                                                MovraEngine::Transform* relativeTo)
{
    static const float points[4][2] = {{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}};
    return ViewPoints(camera, depth, relativeTo, points);
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidgetTools::GetWorldCorners(MovraEngine::Camera* camera, float depth,
                                                                       MovraEngine::Transform* relativeTo)
{
    static const float points[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    return ViewPoints(camera, depth, relativeTo, points);
}

UIPanel* UIWidgetTools::CreateUI(MovraEngine::Transform* transform, bool advanced3D)
{
    UIRoot* root = ToolAlive(transform) ? FindComponentUpward<UIRoot>(transform->get_gameObject()) : nullptr;
    if (!ToolAlive(root))
    {
        GrowList<UIRoot*>* roots = UIRoot::Roots();
        root = roots != nullptr && roots->count > 0 ? roots->items->Items()[0] : nullptr;
    }
    // A root whose event camera uses the other projection is not the one asked for.
    if (ToolAlive(root) && UIRoot::eventCameraType != nullptr)
    {
        MovraEngine::Component* eventCamera = root->GetComponentInChildren(UIRoot::eventCameraType());
        MovraEngine::Camera* camera =
            ToolAlive(eventCamera) ? eventCamera->GetComponent<MovraEngine::Camera>() : nullptr;
        if (ToolAlive(camera) && camera->get_orthographic() == advanced3D)
        {
            root = nullptr;
            transform = nullptr;
        }
    }
    UIPanel* panel = ToolAlive(root) ? root->GetComponentInChildren<UIPanel>() : nullptr;
    if (!ToolAlive(panel))
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kCreateUINoRootWarning));
        return nullptr;
    }
    if (ToolAlive(transform))
    {
        while (ToolAlive(transform->get_parent()))
            transform = transform->get_parent();
        MovraEngine::Transform* panelTransform = panel->get_transform();
        if (panelTransform == transform || XUITools::IsDescendant(transform, panelTransform))
            return transform->get_gameObject()->AddComponent<UIPanel>();
        transform->set_parent(panelTransform);
        transform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        transform->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        XUITools::SetLayer(transform->get_gameObject(), panel->get_gameObject()->get_layer());
    }
    return panel;
}

void UIWidgetTools::MakePixelPerfect(MovraEngine::Transform* transform)
{
    if (!ToolAlive(transform))
        return;
    if (UIWidget* widget = transform->GetComponent<UIWidget>(); ToolAlive(widget))
        widget->MakePixelPerfect();
    if (!ToolAlive(transform->GetComponent<UIAnchor>()) && !ToolAlive(transform->GetComponent<UIStretch>()))
    {
        transform->set_localPosition(Round(transform->get_localPosition()));
        transform->set_localScale(Round(transform->get_localScale()));
    }
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        MakePixelPerfect(transform->GetChild(i));
}

void UIWidgetTools::MarkParentAsChanged(MovraEngine::GameObject* gameObject)
{
    if (!ToolAlive(gameObject))
        return;
    tressel::ArrayOf<UIAnchoredRect*>* rects = gameObject->GetComponentsInChildren<UIAnchoredRect>(false);
    for (uint32_t i = 0; rects != nullptr && i < rects->length; ++i)
        rects->Items()[i]->ParentHasChanged();
}

void UIWidgetTools::AttachWidgetsToPanels(MovraEngine::Transform* transform)
{
    if (!ToolAlive(transform))
        return;
    if (UIWidget* widget = transform->GetComponent<UIWidget>(); ToolAlive(widget))
        widget->AttachToPanel();
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        AttachWidgetsToPanels(transform->GetChild(i));
}

int32_t UIWidgetTools::RaycastDepth(MovraEngine::GameObject* gameObject)
{
    if (!ToolAlive(gameObject))
        return 0;
    if (UIWidget* own = gameObject->GetComponent<UIWidget>(); ToolAlive(own))
        return own->get_raycastDepth();
    tressel::ArrayOf<UIWidget*>* widgets = gameObject->GetComponentsInChildren<UIWidget>(false);
    if (widgets == nullptr || widgets->length == 0)
        return 0;
    int32_t smallest = std::numeric_limits<int32_t>::max();
    for (uint32_t i = 0; i < widgets->length; ++i)
        if (UIWidget* w = widgets->Items()[i]; ToolAlive(w) && w->get_enabled())
            smallest = std::min(smallest, w->get_raycastDepth());
    return smallest;
}

void UIWidgetTools::SendToTree(MovraEngine::GameObject* gameObject, tressel::TypeObject* type,
                               tressel::String* message)
{
    if (!ToolAlive(gameObject))
        return;
    tressel::ArrayOf<MovraEngine::Component*>* found = gameObject->GetComponents(type);
    for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
        if (ToolAlive(found->Items()[i]))
            found->Items()[i]->SendMessage(message, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    MovraEngine::Transform* t = gameObject->get_transform();
    const int32_t count = t->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        SendToTree(t->GetChild(i)->get_gameObject(), type, message);
}

void UIWidgetTools::RunTreeMessages(MovraEngine::GameObject* root)
{
    SendToTree<UIWidget>(root, "Start");
    SendToTree<UIPanel>(root, "Start");
    SendToTree<UIWidget>(root, "Update");
    SendToTree<UIPanel>(root, "Update");
    SendToTree<UIPanel>(root, "LateUpdate");
}

MovraEngine::Color UIWidgetTools::PremultiplyAlpha(MovraEngine::Color colour)
{
    if (colour.a == 1.0f)
        return colour;
    return MovraEngine::Color(colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a);
}
} // namespace XUI
