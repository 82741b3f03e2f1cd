#pragma once
// Components that fit UI objects to the screen: an anchor pins its object to a side,
// corner or the centre of an area (a container's widget, a panel's clip region or the
// screen in UI units, or a camera's pixel rectangle); a stretch sizes its object's widget,
// panel clip region or scale to such an area. Both place once after start (by default) and
// again whenever the event camera reports a change of the screen size.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
// The anchors and stretches that hear the event camera's screen-size notice: the notice's
// handlers are plain functions, so one handler runs every listener of this list.
struct UIScreenSizeNotice
{
    static void Add(MovraEngine::MovraBehaviour* listener);
    static void Remove(MovraEngine::MovraBehaviour* listener);
    // Runs the listeners now (the handler on the event camera's `onScreenSizeChanged`).
    static void Notify();
};

struct UIAnchor : MovraEngine::MovraBehaviour
{
    enum Side : int32_t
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

    MovraEngine::Camera* viewCamera;
    MovraEngine::GameObject* container;
    int32_t side;
    bool runOnce;
    MovraEngine::Vector2 offsetFraction;
    MovraEngine::Vector2 offsetPixels;
    UIWidget* legacyWidgetContainer;
    MovraEngine::Transform* cachedTransform;
    // While the object's legacy animation plays, it moves the object: nothing is placed.
    MovraEngine::Animation* cachedAnimation;
    MovraEngine::Rect area;
    UIRoot* root;
    bool started;

    void Ctor();
    void Awake();
    void OnDestroy();
    void Start();
    void Update();
    void OnScreenSizeChanged();
};

struct UIStretch : MovraEngine::MovraBehaviour
{
    enum StretchStyle : int32_t
    {
        Off = 0,
        Width = 1,
        Height = 2,
        WidthAndHeight = 3,
        FromHeight = 4,
        Cover = 5,
        Contain = 6,
    };

    MovraEngine::Camera* viewCamera;
    MovraEngine::GameObject* container;
    int32_t stretchStyle;
    bool runOnce;
    MovraEngine::Vector2 relativeSize;
    MovraEngine::Vector2 initialSize;
    MovraEngine::Vector2 borderPadding;
    UIWidget* legacyWidgetContainer;
    MovraEngine::Transform* cachedTransform;
    // While the object's legacy animation plays, it moves the object: nothing is placed.
    MovraEngine::Animation* cachedAnimation;
    UIWidget* widget;
    UIPanel* panel;
    UIRoot* root;
    MovraEngine::Rect area;
    bool started;

    void Ctor();
    void Awake();
    void OnDestroy();
    void Start();
    void Update();
    void OnScreenSizeChanged();
    // The size a style gives for an area of w x h from the current size (sx, sy).
    static MovraEngine::Vector2 StretchedSize(int32_t style, float w, float h, MovraEngine::Vector2 current,
                                              MovraEngine::Vector2 relativeSize, MovraEngine::Vector2 initialSize);
};

namespace detail
{
void LinkUIAnchor();
}
} // namespace XUI
