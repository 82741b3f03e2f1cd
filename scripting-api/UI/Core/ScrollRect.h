#pragma once
// Scroll rect: its own rect transform is the viewport, and a content rect transform moves inside
// it. The content is dragged or wheeled; released, it coasts (momentum) and, pulled past the
// viewport's edges, springs back or is held at the edge. Optional scrollbars show the position
// and set it.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/UIComponentBase.h"

namespace MovraEngine
{
struct RectTransform;
}

namespace MovraEngine::UI
{
struct PointerEventInfo;
struct Scrollbar;

enum class OverscrollMode : int32_t
{
    Free = 0,
    Springy = 1,
    Clamped = 2,
};

struct ScrollPositionEvent : Vector2Event
{
    void Construct() { Vector2Event::Construct(); }
};

struct ScrollRect : UIComponentBase
{
    RectTransform* content;
    bool horizontal;
    bool vertical;
    OverscrollMode overscroll;
    float springTime;
    bool keepMomentum;
    float velocityKeptPerSecond;
    float wheelSensitivity;
    Scrollbar* horizontalBar;
    Scrollbar* verticalBar;
    ScrollPositionEvent* positionChanged;
    Vector2 dragStartCursor;
    Vector2 dragStartContentPosition;
    RectTransform* viewTransformCache;
    Bounds contentBounds;
    Bounds viewBounds;
    Vector2 velocity;
    bool dragging;
    Vector2 previousPosition;
    Bounds previousContentBounds;
    Bounds previousViewBounds;
    bool layoutRebuiltOnce;
    tressel::ArrayOf<Vector3>* cornerBuffer;
    // Set while RefreshBars shows the position on the bars: their echo must not move the content.
    bool echoingToBars;

    void Construct();

    RectTransform* get_content() { return content; }
    void set_content(RectTransform* value) { content = value; }
    bool get_horizontal() { return horizontal; }
    void set_horizontal(bool value) { horizontal = value; }
    bool get_vertical() { return vertical; }
    void set_vertical(bool value) { vertical = value; }
    OverscrollMode get_overscroll() { return overscroll; }
    void set_overscroll(OverscrollMode value) { overscroll = value; }
    float get_springTime() { return springTime; }
    void set_springTime(float value) { springTime = value; }
    bool get_keepMomentum() { return keepMomentum; }
    void set_keepMomentum(bool value) { keepMomentum = value; }
    float get_velocityKeptPerSecond() { return velocityKeptPerSecond; }
    void set_velocityKeptPerSecond(float value) { velocityKeptPerSecond = value; }
    float get_wheelSensitivity() { return wheelSensitivity; }
    void set_wheelSensitivity(float value) { wheelSensitivity = value; }
    ScrollPositionEvent* get_positionChanged() { return positionChanged; }
    void set_positionChanged(ScrollPositionEvent* value) { positionChanged = value; }
    Vector2 get_velocity() { return velocity; }
    void set_velocity(Vector2 value) { velocity = value; }
    Scrollbar* get_horizontalBar() { return horizontalBar; }
    void set_horizontalBar(Scrollbar* value);
    Scrollbar* get_verticalBar() { return verticalBar; }
    void set_verticalBar(Scrollbar* value);
    // The viewport: this object's rect transform, cached.
    RectTransform* get_viewTransform();

    Vector2 get_scrollFraction();
    void set_scrollFraction(Vector2 value);
    float get_horizontalFraction();
    void set_horizontalFraction(float value) { SetFraction(value, 0); }
    float get_verticalFraction();
    void set_verticalFraction(float value) { SetFraction(value, 1); }
    // The scrollbars' listeners. A bar that only repeats the position RefreshBars gave it (clamped
    // to [0, 1]) would pull a content that springs back from past an edge onto the edge at once
    // and stop it, so that echo is not followed.
    void SetHorizontalFraction(float value)
    {
        if (!echoingToBars)
            SetFraction(value, 0);
    }
    void SetVerticalFraction(float value)
    {
        if (!echoingToBars)
            SetFraction(value, 1);
    }
    void StopMomentum() { velocity = Vector2(0.0f, 0.0f); }

    bool IsActive();
    void Rebuild(CanvasUpdatePhase phase);
    Transform* GetTransform() { return get_transform(); }

    void OnEnable();
    void OnDisable();
    void LateUpdate();

    void OnInitializePotentialDrag(PointerEventInfo* data);
    void OnBeginDrag(PointerEventInfo* data);
    void OnDrag(PointerEventInfo* data);
    void OnEndDrag(PointerEventInfo* data);
    void OnScroll(PointerEventInfo* data);

    // Virtual: moves the content's anchored position along the allowed axes.
    void MoveContentTo(Vector2 position);
    void CallMoveContentTo(Vector2 position);

    void RefreshBounds();
    Bounds ContentBoundsInView();
    Vector2 OffsetToStayInside(Vector2 delta);
    static float Resist(float overstretch, float viewSize);
    void EnsureLayoutReady();
    void RefreshBars(Vector2 offset);
    void RememberState();
    void SetFraction(float value, int32_t axis);

private:
    void ListenTo(Scrollbar* bar, int32_t axis, bool listen);
};

namespace detail
{
void LinkScrollRect();
}
} // namespace MovraEngine::UI
