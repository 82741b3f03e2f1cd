#pragma once
// A scroll view moves its own transform, and so the content below it, while shifting its
// clipping panel's offset the other way, so the clip window stays on screen and the content
// slides under it. It measures the content, keeps scroll bars and edge indicators in step,
// positions by drag amounts or to a child, follows presses, drags and the wheel, coasts on
// with momentum and springs back inside the panel.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;
struct UIProgressBar;

struct UIScrollView : MovraEngine::MovraBehaviour
{
    enum Movement : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Unrestricted = 2,
        Custom = 3,
    };
    enum DragEffect : int32_t
    {
        None = 0,
        Momentum = 1,
        MomentumAndSpring = 2,
    };
    enum ShowCondition : int32_t
    {
        Always = 0,
        OnlyIfNeeded = 1,
        WhenDragging = 2,
    };
    static constexpr int32_t kNoDrag = -10;

    struct OnDragNotification : tressel::MulticastDelegate
    {
    };

    int32_t movement;
    int32_t dragEffect;
    bool restrictWithinPanel;
    bool disableDragIfFits;
    bool smoothDragStart;
    bool rubberBandDrag;
    float scrollWheelFactor;
    float momentumAmount;
    UIProgressBar* horizontalScrollBar;
    UIProgressBar* verticalScrollBar;
    int32_t showScrollBars;
    MovraEngine::Vector2 customMovement;
    int32_t contentPivot;
    OnDragNotification* onDragStarted;
    OnDragNotification* onDragFinished;
    MovraEngine::GameObject* moreAboveIndicator;
    MovraEngine::GameObject* moreBelowIndicator;
    MovraEngine::GameObject* moreLeftIndicator;
    MovraEngine::GameObject* moreRightIndicator;
    MovraEngine::Vector3 scale;
    MovraEngine::Vector2 relativePositionOnReset;
    MovraEngine::Transform* mTrans;
    UIPanel* mPanel;
    MovraEngine::Plane mPlane;
    MovraEngine::Vector3 mLastPos;
    bool mPressed;
    MovraEngine::Vector3 mMomentum;
    float mScroll;
    MovraEngine::Bounds mBounds;
    bool mCalculatedBounds;
    bool mShouldMove;
    bool mIgnoreCallbacks;
    int32_t mDragID;
    MovraEngine::Vector2 mDragStartOffset;
    bool mDragStarted;
    bool mUseCustomBounds;
    MovraEngine::Bounds mCustomBounds;

    static GrowList<UIScrollView*>* list;

    void Ctor();

    UIPanel* get_panel() { return mPanel; }
    bool get_isDragging() { return mPressed && mDragStarted; }
    MovraEngine::Bounds get_bounds();
    void InvalidateBounds() { mCalculatedBounds = false; }
    void SetCustomBounds(MovraEngine::Vector3 a, MovraEngine::Vector3 b);
    void ClearCustomBounds() { mUseCustomBounds = false; }
    bool get_canMoveHorizontally();
    bool get_canMoveVertically();
    bool get_shouldMoveHorizontally();
    bool get_shouldMoveVertically();
    bool get_shouldMove();
    MovraEngine::Vector3 get_currentMomentum() { return mMomentum; }
    void set_currentMomentum(MovraEngine::Vector3 value);
    float get_scrollAmount() { return mScroll; }

    bool RestrictWithinBounds(bool instant) { return RestrictWithinBounds(instant, true, true); }
    bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
    void DisableSpring();
    void StopMotion();
    void UpdateScrollbars() { UpdateScrollbars(true); }
    void UpdateScrollbars(bool recalculateBounds);
    void SetDragAmount(float x, float y, bool updateScrollbars);
    MovraEngine::Vector3 GetDragAmountPosition(float x, float y);
    void SetDragAmountPixels(bool updateScrollbars, float px, float py);
    MovraEngine::Vector3 GetDragAmountPixelsPosition(float px, float py);
    void ResetPosition();
    void UpdatePosition();
    void OnScrollBar();
    void MoveRelative(MovraEngine::Vector3 relative);
    void MoveAbsolute(MovraEngine::Vector3 absolute);
    void ScrollIntoView(MovraEngine::Transform* child, float strength);

    // Input, with the event camera's current touch already set.
    void Press(bool pressed);
    void Drag();
    void Scroll(float delta);

    // Engine messages.
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void LateUpdate();
    // The per-frame motion with an explicit frame time.
    void Step(float delta);

private:
    void UpdateBar(UIProgressBar* bar, bool inverted, MovraEngine::GameObject* a, MovraEngine::GameObject* b,
                   float contentMin, float contentMax, float contentSize, float viewSize);
    void RunDragNotification(OnDragNotification* notification);
};

namespace detail
{
void LinkUIScrollView();
}
} // namespace XUI
