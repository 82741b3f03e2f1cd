#pragma once
// Keeps a UI object at a side, corner or the centre of a rectangle (a container widget's
// bounds, a panel's view or the screen, the widgets under a container, a camera's pixel
// rectangle) by putting the chosen pivot of the object's own widget bounds on that point.
// Places once by default and again when the screen size changes.
#include <cstdint>

#include "game/ui-toolkit/UIRoot.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIWidget;

// The container fitters that hear the event camera's screen-size notice (its handlers are
// plain functions: one handler runs every listener of this list).
struct UIContainerFitNotice
{
    static void Add(MovraEngine::MovraBehaviour* listener);
    static void Remove(MovraEngine::MovraBehaviour* listener);
    static void Notify();
};

// Whole numbers: the nearest, an exact half to the even neighbour.
float SnapHalfToEven(float value);
// The screen in a root's layout units, centred: (-w r, -h r) to (w r, h r), r = layout height
// / screen height / 2 (0.5 without a root).
MovraEngine::Rect ScreenLayoutRect(UIRoot* root, float screenWidth, float screenHeight);

struct UIBoundsAnchor : MovraEngine::MovraBehaviour
{
    enum AnchorSide : int32_t
    {
        BottomLeft = 0,
        Left = 1,
        TopLeft = 2,
        Top = 3,
        TopRight = 4,
        Right = 5,
        BottomRight = 6,
        Bottom = 7,
        Center = 8,
    };

    MovraEngine::Camera* uiCamera;
    MovraEngine::GameObject* container;
    int32_t side;
    int32_t pivot;
    bool runOnlyOnce;
    MovraEngine::Vector2 relativeOffset;
    MovraEngine::Vector2 pixelOffset;
    UIWidget* widgetContainer;
    MovraEngine::Transform* cachedTransform;
    MovraEngine::Animation* cachedAnimation;
    MovraEngine::Rect anchorRect;
    UIRoot* root;
    bool started;

    void Ctor();
    // Pivot 0..8 (rows top, centre, bottom; columns left, centre, right) of the bounds; others
    // give the centre.
    static MovraEngine::Vector2 GetPivotPoint(MovraEngine::Bounds bounds, int32_t pivot);
    // The anchor point a side selects; values outside 0..8 select the bottom-left.
    static MovraEngine::Vector3 SidePoint(MovraEngine::Rect rect, int32_t side);

    // The wake-up steps (own transform, legacy animation, the resize notice), run by Start.
    void Awake();
    void Start();
    void Update() { Place(); }
    void OnDestroy();
    void ScreenSizeChanged();
    void Place();
};

namespace detail
{
void LinkUIBoundsAnchor();
void AddUIBoundsAnchorLua();
}
} // namespace XUI
