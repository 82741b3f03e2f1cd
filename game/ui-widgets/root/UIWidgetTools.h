#pragma once
// The toolkit's tools for widgets and panels: draw-depth queries, raising and lowering a
// group and renumbering every depth without gaps, and the screen-sized sides and corners
// of a camera's view.
#include <cstdint>

#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct UIAtlas;
struct UIPanel;
struct UISprite;

struct UIWidgetTools
{
    // 0 without active widgets at or under the object, else one more than their deepest.
    static int32_t NextWidgetDepth(MovraEngine::GameObject* gameObject);
    // The same counting, when asked, only the object's own widget and widgets below it that
    // carry no collider (3D or 2D).
    static int32_t NextWidgetDepth(MovraEngine::GameObject* gameObject, bool ignoreChildrenWithColliders);
    // 0 for an absent object; 1 when the object's panels moved, 2 when its widgets did.
    static int32_t AdjustDepth(MovraEngine::GameObject* gameObject, int32_t adjustment);
    static void BringForward(MovraEngine::GameObject* gameObject);
    static void PushBack(MovraEngine::GameObject* gameObject);
    // Equal depths stay equal; the depths become 0, 1, 2, ... in draw order.
    static void NormalizeDepths();
    static void NormalizeWidgetDepths();
    static void NormalizePanelDepths();
    static MovraEngine::Vector3 Round(MovraEngine::Vector3 value);
    // Left, top, right and bottom midpoints (sides) or bottom-left, top-left, top-right and
    // bottom-right (corners) of the screen-sized view in the camera's space at the depth,
    // as world points or in relativeTo's space. The same scratch array for both.
    static tressel::ArrayOf<MovraEngine::Vector3>* GetSides(MovraEngine::Camera* camera, float depth,
                                                             MovraEngine::Transform* relativeTo);
    static tressel::ArrayOf<MovraEngine::Vector3>* GetWorldCorners(MovraEngine::Camera* camera, float depth,
                                                                    MovraEngine::Transform* relativeTo);

    // A 100 x 100 widget on a new child, in front of what the object already holds and on
    // its layer.
    template <class T> static T* CreateChildWidget(MovraEngine::GameObject* gameObject)
    {
        const int32_t depth = NextWidgetDepth(gameObject);
        T* widget = XUITools::AddChildWithComponent<T>(gameObject);
        widget->set_width(100);
        widget->set_height(100);
        widget->set_depth(depth);
        widget->get_gameObject()->set_layer(gameObject->get_layer());
        return widget;
    }
    // The panel new UI goes under: the root above the transform (else the first root) and its
    // first panel; never creates a root. Absent, with a warning, without root or panel.
    static UIPanel* CreateUI(MovraEngine::Transform* transform, bool advanced3D);
    static UIPanel* CreateUI(bool advanced3D) { return CreateUI(nullptr, advanced3D); }
    static UIPanel* CreateUI(bool advanced3D, int32_t) { return CreateUI(nullptr, advanced3D); }
    // A child sprite of the atlas's sprite of that name, sliced when that sprite has a border.
    static UISprite* AddSprite(MovraEngine::GameObject* gameObject, UIAtlas* atlas, tressel::String* spriteName);
    // Widgets snap themselves; the rest of the tree gets whole positions and scales, except
    // objects that anchors or stretches place.
    static void MakePixelPerfect(MovraEngine::Transform* transform);
    static void MarkParentAsChanged(MovraEngine::GameObject* gameObject);
    // Each widget of the tree finds its panel, depth first.
    static void AttachWidgetsToPanels(MovraEngine::Transform* transform);
    // The object's own widget's raycast depth; else the smallest of the enabled widgets
    // under it (the largest int when all are disabled), 0 without widgets.
    static int32_t RaycastDepth(MovraEngine::GameObject* gameObject);
    // The message to every T on the object and below, depth first; no receiver required.
    template <class T> static void SendToTree(MovraEngine::GameObject* gameObject, const char* message)
    {
        SendToTree(gameObject, MovraEngine::TypeOfClass<T>(), tressel::NewString(message));
    }
    static void SendToTree(MovraEngine::GameObject* gameObject, tressel::TypeObject* type, tressel::String* message);
    // Brings a tree built in one step to its drawn state: widgets and panels start, update,
    // and the panels fill their draw calls.
    static void RunTreeMessages(MovraEngine::GameObject* root);
    static MovraEngine::Color PremultiplyAlpha(MovraEngine::Color colour);

    // A trigger box collider over the object's drawn area: an existing box collider is only
    // refitted, any other collider is left alone. The object's widget keeps it fitted.
    static void AddWidgetCollider(MovraEngine::GameObject* gameObject, bool considerInactive = false);
    // Fits the object's box collider to its widget's drawn area (or to the widgets under
    // it); nothing without one.
    static void UpdateWidgetCollider(MovraEngine::GameObject* gameObject, bool considerInactive = false);
    // Fits that box (3D or 2D) to the widget of its object, or to the widgets under it.
    static void UpdateWidgetCollider(MovraEngine::BoxCollider* box, bool considerInactive);
    static void UpdateWidgetCollider(MovraEngine::BoxCollider2D* box, bool considerInactive);
    // Whether the object has a 3D box collider, else a 2D box collider.
    static bool HasBoxCollider(MovraEngine::GameObject* gameObject);
};

// Logged when no root or no panel is there for new UI.
inline constexpr const char* kCreateUINoRootWarning = "No UI root with a panel to put the new UI under";
} // namespace XUI
