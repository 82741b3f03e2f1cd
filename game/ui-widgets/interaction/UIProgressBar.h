#pragma once
// Bars that show a value: the progress bar fills a widget (and moves an optional thumb) by a
// value in its range, optionally snapped to steps or changed over time; the slider lets the
// player set it by pressing, dragging (keeping the grab offset) and arrow keys; the scroll bar
// draws a movable bar of adjustable length; the sound volume binds a slider to the toolkit's
// interface volume. Changes of the shown value run the bar's change list.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIWidget;
struct UIProgressBar;

// The overridable operations of a bar, one table per concrete class.
struct ProgressBarVirtuals
{
    void (*Upgrade)(UIProgressBar* self);
    void (*OnStart)(UIProgressBar* self);
    float (*LocalToValue)(UIProgressBar* self, MovraEngine::Vector2 localPos);
    void (*ForceUpdate)(UIProgressBar* self);
};

struct UIProgressBar : MovraEngine::MovraBehaviour
{
    enum FillDirection : int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };
    struct DragFinished : tressel::MulticastDelegate
    {
    };

    DragFinished* onDragFinished;
    MovraEngine::Transform* thumb;
    UIWidget* mBG;
    UIWidget* mFG;
    float mValue;
    int32_t mFill;
    float minValue;
    float maxValue;
    MovraEngine::Transform* mTrans;
    bool mIsDirty;
    MovraEngine::Camera* mCam;
    float mOffset;
    int32_t numberOfSteps;
    bool mAnimating;
    float mAnimationSpeed;
    float mAnimationRemaining;
    float mAnimationTarget;
    EventDelegate::List* onChange;
    const ProgressBarVirtuals* pvt;

    static UIProgressBar* current;
    static const ProgressBarVirtuals kBarVirtuals;

    void Ctor();
    // The bar's defaults without the table.
    void BarCtor();

    float get_value();
    void set_value(float value);
    float get_minValue() { return minValue; }
    void set_minValue(float value) { minValue = value; }
    float get_maxValue() { return maxValue; }
    void set_maxValue(float value) { maxValue = value; }
    // 0 when the range is empty (never 0/0).
    float get_normalizedValue();
    void AnimateValue(bool animate, float from, float to, float duration);
    UIWidget* get_foregroundWidget() { return mFG; }
    void set_foregroundWidget(UIWidget* value);
    UIWidget* get_backgroundWidget() { return mBG; }
    void set_backgroundWidget(UIWidget* value);
    int32_t get_fillDirection() { return mFill; }
    void set_fillDirection(int32_t value);
    float get_alpha();
    void set_alpha(float value);
    MovraEngine::Transform* get_cachedTransform();
    MovraEngine::Camera* get_cachedCamera();
    bool get_isHorizontal() { return mFill < 2; }
    bool get_isInverted() { return mFill == RightToLeft || mFill == TopToBottom; }
    float ScreenToValue(MovraEngine::Vector2 screenPos);
    float FractionToValue(float t) { return (1.0f - t) * minValue + t * maxValue; }
    float ClampToRange(float v);
    void SetThumbPosition(MovraEngine::Vector3 worldPos);

    void Upgrade() { pvt->Upgrade(this); }
    void OnStart() { pvt->OnStart(this); }
    float LocalToValue(MovraEngine::Vector2 localPos) { return pvt->LocalToValue(this, localPos); }
    void ForceUpdate() { pvt->ForceUpdate(this); }

    // Engine messages.
    void Start();
    void Update();
    void OnValidate();
    // The per-frame step with an explicit frame time.
    void Step(float delta);

    static void NoUpgrade(UIProgressBar*) {}
    static void NoStart(UIProgressBar*) {}
    static float BarLocalToValue(UIProgressBar* self, MovraEngine::Vector2 localPos);
    static void BarForceUpdate(UIProgressBar* self);

protected:
    void RunChangeList();
};

struct UISlider : UIProgressBar
{
    MovraEngine::Transform* legacyForeground;
    float legacyRawValue;
    int32_t legacyDirection;
    bool legacyInverted;

    static const ProgressBarVirtuals kSliderVirtuals;

    void Ctor();
    void SliderCtor();
    bool get_isInvertedLegacy() { return get_isInverted(); }
    void set_isInvertedLegacy(bool) {}

    void OnPressBackground(MovraEngine::GameObject* go, bool isPressed);
    void OnDragBackground(MovraEngine::GameObject* go, MovraEngine::Vector2 delta);
    void OnPressForeground(MovraEngine::GameObject* go, bool isPressed);
    void OnDragForeground(MovraEngine::GameObject* go, MovraEngine::Vector2 delta);
    void OnKey(int32_t key);

    static void SliderUpgrade(UIProgressBar* self);
    static void SliderOnStart(UIProgressBar* self);

protected:
    void InvokeDragFinished();
    // Adds the press and drag handlers named to the listener of the object.
    void Listen(MovraEngine::GameObject* target, const char* press, const char* drag);
};

struct UIScrollBar : UISlider
{
    float mSize;
    float mScroll;
    int32_t mDir;

    static const ProgressBarVirtuals kScrollBarVirtuals;

    void Ctor();
    float get_barSize() { return mSize; }
    void set_barSize(float value);
    // Obsolete name of the value.
    float get_scrollValue() { return get_value(); }
    void set_scrollValue(float value) { set_value(value); }

    static void ScrollBarUpgrade(UIProgressBar* self);
    static void ScrollBarOnStart(UIProgressBar* self);
    static float ScrollBarLocalToValue(UIProgressBar* self, MovraEngine::Vector2 localPos);
    static void ScrollBarForceUpdate(UIProgressBar* self);
};

struct UISoundVolume : MovraEngine::MovraBehaviour
{
    UISlider* slider;

    void Awake();
    void OnChange();
};

// Texts of the bars.
inline constexpr const char* kUseFillDirectionInstead = "Use 'fillDirection' instead";

namespace detail
{
void LinkProgressBars();
}
} // namespace XUI
