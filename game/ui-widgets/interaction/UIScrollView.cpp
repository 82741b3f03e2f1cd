/*
 * Moves scrollable content by shifting the view's transform and shifting the panel's clip offset
 * the opposite way, so the window stays in place while the content slides under it. Press records
 * the grab plane and point that Drag then measures against, so a Press has to come first; Drag
 * moves the content at once and builds momentum, and Step, run from LateUpdate, spends that
 * momentum and the wheel input. Bars and view drive each other: UpdateScrollbars writes values to
 * the bars, OnScrollBar reads them back into SetDragAmount, and mIgnoreCallbacks breaks the
 * circle. The content box is cached in the view's own space and is measured again only after
 * mCalculatedBounds has been cleared.
 */
#include "game/ui-widgets/interaction/UIScrollView.h"

#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/springs/Springs.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
// Holds the enabled views. It stays null until the first OnEnable, so readers have to check it.
GrowList<UIScrollView*>* UIScrollView::list = nullptr;

namespace
{
using MovraEngine::Bounds;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;

// Goes through the engine's own conversion to bool instead of comparing the pointer with null.
bool ViewAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
// A NaN fails both comparisons and comes back unchanged.
float ViewClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// Clamping t makes drag amounts outside 0 to 1 stop at the content's edge.
float ViewLerp(float a, float b, float t) { return a + (b - a) * ViewClamp01(t); }
// In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
float ViewRound(float v) { return std::nearbyint(v); }
// Zero counts as positive, so the result is never 0 and two signs can be compared directly.
float SignOf(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

tressel::ClassDef<UIScrollView::OnDragNotification, tressel::MulticastDelegate>
    s_DragNotification(kToolkitImage, kToolkitNamespace, "UIScrollView/OnDragNotification");

// Describes the class to the scripting runtime by name. The strings matter to lookups, so a
// renamed member needs its string and the lookups changed together.
tressel::ClassDef<UIScrollView, MovraEngine::MovraBehaviour> s_UIScrollView(
    kToolkitImage, kToolkitNamespace, "UIScrollView",
    [](tressel::ClassBuilder<UIScrollView>& c)
    {
        // Marks state that is rebuilt while running and must not be stored with the scene.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        // The list type is described before the member that holds it.
        GrowList<UIScrollView*>::ListClass();
        c.Constructor<&UIScrollView::Ctor>();
        c.Field("movement", &UIScrollView::movement);
        c.Field("dragEffect", &UIScrollView::dragEffect);
        c.Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel);
        c.Field("disableDragIfFits", &UIScrollView::disableDragIfFits);
        c.Field("smoothDragStart", &UIScrollView::smoothDragStart);
        c.Field("rubberBandDrag", &UIScrollView::rubberBandDrag);
        c.Field("scrollWheelFactor", &UIScrollView::scrollWheelFactor);
        c.Field("momentumAmount", &UIScrollView::momentumAmount);
        c.Field("horizontalScrollBar", &UIScrollView::horizontalScrollBar);
        c.Field("verticalScrollBar", &UIScrollView::verticalScrollBar);
        c.Field("showScrollBars", &UIScrollView::showScrollBars);
        c.Field("customMovement", &UIScrollView::customMovement);
        c.Field("contentPivot", &UIScrollView::contentPivot);
        c.Field("onDragStarted", &UIScrollView::onDragStarted);
        c.Field("onDragFinished", &UIScrollView::onDragFinished);
        c.Field("moreAboveIndicator", &UIScrollView::moreAboveIndicator);
        c.Field("moreBelowIndicator", &UIScrollView::moreBelowIndicator);
        c.Field("moreLeftIndicator", &UIScrollView::moreLeftIndicator);
        c.Field("moreRightIndicator", &UIScrollView::moreRightIndicator);
        // Private but still stored, because Awake turns this field and the next one into movement
        // and contentPivot.
        c.Field("scale", &UIScrollView::scale, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("relativePositionOnReset", &UIScrollView::relativePositionOnReset, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Field("mTrans", &UIScrollView::mTrans, kRunTime);
        c.Field("mPanel", &UIScrollView::mPanel, kRunTime);
        c.Field("mPressed", &UIScrollView::mPressed, kRunTime);
        c.Field("mMomentum", &UIScrollView::mMomentum, kRunTime);
        c.Field("mScroll", &UIScrollView::mScroll, kRunTime);
        c.Field("mCalculatedBounds", &UIScrollView::mCalculatedBounds, kRunTime);
        c.Field("mShouldMove", &UIScrollView::mShouldMove, kRunTime);
        c.Field("mIgnoreCallbacks", &UIScrollView::mIgnoreCallbacks, kRunTime);
        c.Field("mDragID", &UIScrollView::mDragID, kRunTime);
        c.Field("mDragStarted", &UIScrollView::mDragStarted, kRunTime);
        c.StaticField("list", &UIScrollView::list);
        c.Method<&UIScrollView::get_panel>("get_panel");
        c.Method<&UIScrollView::get_isDragging>("get_isDragging");
        c.Method<&UIScrollView::get_bounds>("get_bounds");
        c.Method<&UIScrollView::InvalidateBounds>("InvalidateBounds");
        c.Method<&UIScrollView::SetCustomBounds>("SetCustomBounds");
        c.Method<&UIScrollView::ClearCustomBounds>("ClearCustomBounds");
        c.Method<&UIScrollView::get_canMoveHorizontally>("get_canMoveHorizontally");
        c.Method<&UIScrollView::get_canMoveVertically>("get_canMoveVertically");
        c.Method<&UIScrollView::get_shouldMoveHorizontally>("get_shouldMoveHorizontally");
        c.Method<&UIScrollView::get_shouldMoveVertically>("get_shouldMoveVertically");
        c.Method<&UIScrollView::get_shouldMove>("get_shouldMove");
        c.Method<&UIScrollView::get_currentMomentum>("get_currentMomentum");
        c.Method<&UIScrollView::set_currentMomentum>("set_currentMomentum");
        // The cast picks one overload by its signature. Both are registered under the same name
        // and differ in their parameters.
        c.Method<static_cast<bool (UIScrollView::*)(bool)>(&UIScrollView::RestrictWithinBounds)>("RestrictWithinBounds");
        c.Method<static_cast<bool (UIScrollView::*)(bool, bool, bool)>(&UIScrollView::RestrictWithinBounds)>(
            "RestrictWithinBounds");
        c.Method<&UIScrollView::DisableSpring>("DisableSpring");
        c.Method<&UIScrollView::StopMotion>("StopMotion");
        c.Method<static_cast<void (UIScrollView::*)()>(&UIScrollView::UpdateScrollbars)>("UpdateScrollbars");
        c.Method<static_cast<void (UIScrollView::*)(bool)>(&UIScrollView::UpdateScrollbars)>("UpdateScrollbars");
        c.Method<&UIScrollView::SetDragAmount>("SetDragAmount");
        c.Method<&UIScrollView::GetDragAmountPosition>("GetDragAmountPosition");
        c.Method<&UIScrollView::SetDragAmountPixels>("SetDragAmountPixels");
        c.Method<&UIScrollView::GetDragAmountPixelsPosition>("GetDragAmountPixelsPosition");
        c.Method<&UIScrollView::ResetPosition>("ResetPosition");
        c.Method<&UIScrollView::UpdatePosition>("UpdatePosition");
        // Start finds this method by this exact name with zero parameters in order to hook it to
        // the bars.
        c.Method<&UIScrollView::OnScrollBar>("OnScrollBar");
        c.Method<&UIScrollView::MoveRelative>("MoveRelative");
        c.Method<&UIScrollView::MoveAbsolute>("MoveAbsolute");
        c.Method<&UIScrollView::ScrollIntoView>("ScrollIntoView");
        c.Method<&UIScrollView::Press>("Press");
        c.Method<&UIScrollView::Drag>("Drag");
        c.Method<&UIScrollView::Scroll>("Scroll");
        c.Method<&UIScrollView::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIScrollView::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIScrollView::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIScrollView::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIScrollView::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
    });

// The clip centre that shows the content at the drag amounts (0, 0 the top-left edge).
Vector2 DragAmountCentre(const Bounds& b, UIPanel* panel, const Vector4& clip, float x, float y)
{
    // The centre can travel from half a window inside one content edge to half a window inside the
    // other. For content from 0 to 300 and a window 100 wide, left is 50 and right is 250, so x =
    // 0.5 gives 150. Content smaller than the window still lines up its left edge at 0 and its
    // right edge at 1.
    const float hw = clip.z * 0.5f;
    const float hh = clip.w * 0.5f;
    float left = b.get_min().x + hw;
    float right = b.get_max().x - hw;
    float bottom = b.get_min().y + hh;
    float top = b.get_max().y - hh;
    // Soft edges widen the travel so the content's edge can clear the faded strip. With a softness
    // of 10, the range 50 to 250 becomes 40 to 260, which leaves the content's edge 10 units
    // inside the window at either end.
    if (panel->get_clipMode() == UIPanel::kSoftClip)
    {
        const Vector2 s = panel->get_clipEdgeSoftness();
        left -= s.x;
        right += s.x;
        bottom -= s.y;
        top += s.y;
    }
    // The vertical blend runs from top to bottom, so y grows downwards although local y grows
    // upwards.
    return Vector2(ViewLerp(left, right, x), ViewLerp(top, bottom, y));
}

// The guard against bars and view feeding each other, restored however the block ends.
struct IgnoreCallbacks
{
    // Remembers the earlier value instead of assuming false. UpdatePosition holds one guard while
    // UpdateBar makes another, and the inner one must leave the flag set for the outer one.
    explicit IgnoreCallbacks(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~IgnoreCallbacks() { flag = was; }
    bool& flag;
    bool was;
};
} // namespace

void UIScrollView::Ctor()
{
    movement = Horizontal;
    dragEffect = MomentumAndSpring;
    restrictWithinPanel = true;
    smoothDragStart = true;
    rubberBandDrag = true;
    scrollWheelFactor = 0.25f;
    momentumAmount = 35.0f;
    showScrollBars = OnlyIfNeeded;
    customMovement = Vector2(1.0f, 0.0f);
    // Matches the Horizontal case in Awake, so a view left at its defaults keeps Horizontal when
    // the scale is converted.
    scale = Vector3(1.0f, 0.0f, 0.0f);
    mDragID = kNoDrag;
}

// Returns the content box in the view's local space. Moving the view therefore leaves the cached
// box valid, and MoveRelative does not ask for a new one. Custom bounds, once set, take the place
// of the measured ones.
Bounds UIScrollView::get_bounds()
{
    if (!mCalculatedBounds)
    {
        mCalculatedBounds = true;
        mTrans = get_transform();
        mBounds = mUseCustomBounds ? mCustomBounds : UIWidgetMath::RelativeWidgetBounds(mTrans, mTrans);
    }
    return mBounds;
}

// Takes two opposite corners in world space, in either order: the box starts with no size at the
// first corner and grows to include the second.
void UIScrollView::SetCustomBounds(Vector3 a, Vector3 b)
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    const MovraEngine::Matrix4x4 toLocal = mTrans->get_worldToLocalMatrix();
    mCustomBounds = Bounds(toLocal.MultiplyPoint3x4(a), Vector3(0.0f, 0.0f, 0.0f));
    mCustomBounds.Encapsulate(toLocal.MultiplyPoint3x4(b));
    mUseCustomBounds = true;
}

bool UIScrollView::get_canMoveHorizontally()
{
    return movement == Horizontal || movement == Unrestricted || (movement == Custom && customMovement.x != 0.0f);
}

bool UIScrollView::get_canMoveVertically()
{
    return movement == Vertical || movement == Unrestricted || (movement == Custom && customMovement.y != 0.0f);
}

// Compares sizes only, without regard to the movement setting or where the content is now. Start
// and Step use it to decide whether a bar is shown.
bool UIScrollView::get_shouldMoveHorizontally()
{
    if (!ViewAlive(mPanel))
        return false;
    float size = get_bounds().get_size().x;
    // Both faded strips reduce the fully visible width, so content of 290 with a softness of 10
    // counts as 310 and does not fit a panel 300 wide.
    if (mPanel->get_clipMode() == UIPanel::kSoftClip)
        size += mPanel->get_clipEdgeSoftness().x * 2.0f;
    // Rounding ignores a tiny overflow: 300.4 in a panel of 300 gives 0 and fits, while 300.6
    // gives 1 and does not.
    return ViewRound(size - mPanel->get_width()) > 0.0f;
}

bool UIScrollView::get_shouldMoveVertically()
{
    if (!ViewAlive(mPanel))
        return false;
    float size = get_bounds().get_size().y;
    if (mPanel->get_clipMode() == UIPanel::kSoftClip)
        size += mPanel->get_clipEdgeSoftness().y * 2.0f;
    return ViewRound(size - mPanel->get_height()) > 0.0f;
}

// Tells whether dragging may move the content at all. Press and Scroll store the answer in
// mShouldMove, which Drag and Step then trust without asking again.
bool UIScrollView::get_shouldMove()
{
    if (!disableDragIfFits)
        return true;
    if (!ViewAlive(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!ViewAlive(mPanel))
        return false;
    const Vector4 clip = mPanel->get_finalClipRegion();
    const Bounds b = get_bounds();
    const float hx = clip.z == 0.0f ? static_cast<float>(MovraEngine::Screen::get_width()) : clip.z * 0.5f;
    const float hy = clip.w == 0.0f ? static_cast<float>(MovraEngine::Screen::get_height()) : clip.w * 0.5f;
    const Vector3 lo = b.get_min();
    const Vector3 hi = b.get_max();
    // Tests edges, not sizes, so content that would fit but now sticks out of the window still
    // counts as movable. With the window from -100 to 100, content from -100 to 150 passes because
    // 150 lies beyond the right edge. An axis that cannot move is not considered.
    if (get_canMoveHorizontally() && (lo.x < clip.x - hx || hi.x > clip.x + hx))
        return true;
    return get_canMoveVertically() && (lo.y < clip.y - hy || hi.y > clip.y + hy);
}

void UIScrollView::set_currentMomentum(Vector3 value)
{
    mMomentum = value;
    // Step ignores momentum while this is false, so it is set here without testing whether the
    // content fits.
    mShouldMove = true;
}

// Brings content that has left the window back, at once or through a spring. The result is true
// when a correction was needed, even if the spring has only been started and nothing has moved
// yet.
bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical)
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    if (!ViewAlive(mPanel))
        return false;
    const Bounds b = get_bounds();
    Vector3 c = mPanel->ConstrainOffset(Vector2(b.get_min().x, b.get_min().y), Vector2(b.get_max().x, b.get_max().y));
    // Dropping an axis here keeps the correction from moving content along a direction the caller
    // excluded.
    if (!horizontal)
        c.x = 0.0f;
    if (!vertical)
        c.y = 0.0f;
    // This compares a squared length, so corrections shorter than about 0.32 units are left alone
    // instead of restarting a move for nothing.
    if (Vector3::SqrMagnitude(c) <= 0.1f)
        return false;
    // Clears momentum only on the corrected axes. Otherwise the next Step would push the content
    // out again, while movement along the other axis may go on.
    if (instant || dragEffect != MomentumAndSpring)
    {
        MoveRelative(c);
        if (std::fabs(c.x) > 0.01f)
            mMomentum.x = 0.0f;
        if (std::fabs(c.y) > 0.01f)
            mMomentum.y = 0.0f;
        if (std::fabs(c.z) > 0.01f)
            mMomentum.z = 0.0f;
        mScroll = 0.0f;
        return true;
    }
    // The spring gets a target position, not an offset, and x and y are rounded so the content
    // comes to rest on whole units.
    Vector3 p = mTrans->get_localPosition() + c;
    p.x = ViewRound(p.x);
    p.y = ViewRound(p.y);
    SpringPanel::StartOn(mPanel->get_gameObject(), p, 13.0f);
    return true;
}

void UIScrollView::DisableSpring()
{
    // The panel is fetched from this view's own object, so a spring started on the panel's object
    // is found here. It is switched off, not removed.
    SpringPanel* spring = GetComponent<SpringPanel>();
    if (ViewAlive(spring))
        spring->set_enabled(false);
}

// Stops all three sources of later movement: the spring, the momentum that Step spends and the
// wheel input not yet applied.
void UIScrollView::StopMotion()
{
    DisableSpring();
    mMomentum = Vector3(0.0f, 0.0f, 0.0f);
    mScroll = 0.0f;
}

// Sends the content's position to the bars and the indicators. Passing true measures the content
// again first; MoveRelative passes false because sliding does not change the content's size.
void UIScrollView::UpdateScrollbars(bool recalculateBounds)
{
    if (!ViewAlive(mPanel))
        return;
    const bool hasH = ViewAlive(horizontalScrollBar);
    const bool hasV = ViewAlive(verticalScrollBar);
    // Without bars there is nothing to write, but the request to measure again must still reach
    // the next get_bounds.
    if (!hasH && !hasV)
    {
        if (recalculateBounds)
            mCalculatedBounds = false;
        return;
    }
    if (recalculateBounds)
    {
        // The cache is cleared before get_shouldMove, which reads the bounds and would otherwise
        // judge the old size.
        mCalculatedBounds = false;
        mShouldMove = get_shouldMove();
    }
    const Bounds b = get_bounds();
    const Vector3 lo = b.get_min();
    const Vector3 hi = b.get_max();
    const Vector4 clip = mPanel->get_finalClipRegion();
    const bool soft = mPanel->get_clipMode() == UIPanel::kSoftClip;
    const Vector2 softness = mPanel->get_clipEdgeSoftness();
    // The test for an extent above zero also keeps UpdateBar from dividing by an empty content
    // size.
    if (hasH && hi.x > lo.x)
    {
        int32_t n = static_cast<int32_t>(std::nearbyint(clip.z));
        // An odd width drops to the even number below it so that half of it is whole: 101 becomes
        // 100, and half is 50.
        if ((n & 1) != 0)
            n -= 1;
        float half = static_cast<float>(n) * 0.5f;
        if (soft)
            half -= softness.x;
        // Passes the content hidden before the window, the content hidden after it, the content
        // size and the visible size. For a window from -100 to 100 and content from -100 to 300
        // that is 0, 200, 400 and 200.
        UpdateBar(horizontalScrollBar, false, moreLeftIndicator, moreRightIndicator, clip.x - half - lo.x,
                  hi.x - (clip.x + half), hi.x - lo.x, 2.0f * half);
    }
    if (hasV && hi.y > lo.y)
    {
        int32_t n = static_cast<int32_t>(std::nearbyint(clip.w));
        if ((n & 1) != 0)
            n -= 1;
        float half = static_cast<float>(n) * 0.5f;
        if (soft)
            half -= softness.y;
        // The first length is what is hidden below the window, but the bar counts from the top,
        // hence the inverted flag.
        UpdateBar(verticalScrollBar, true, moreAboveIndicator, moreBelowIndicator, clip.y - half - lo.y,
                  hi.y - (clip.y + half), hi.y - lo.y, 2.0f * half);
    }
}

void UIScrollView::UpdateBar(UIProgressBar* bar, bool inverted, MovraEngine::GameObject* a,
                             MovraEngine::GameObject* b, float contentMin, float contentMax, float contentSize,
                             float viewSize)
{
    // Setting the value runs the bar's change list, which calls OnScrollBar. Without the guard,
    // that would move the content again from a value the view is still writing.
    IgnoreCallbacks guard(mIgnoreCallbacks);
    const bool indicators = ViewAlive(a) && ViewAlive(b);
    float pad;
    // Captures pad by reference, so pad must be assigned before each call. The value is the share
    // of the hidden content that lies before the window; when nothing is hidden the result is
    // fixed, 1 or, inverted, 0, which avoids dividing by about zero.
    auto barValue = [&](float cmin)
    {
        if (inverted)
            return pad > 0.001f ? 1.0f - cmin / pad : 0.0f;
        return pad > 0.001f ? cmin / pad : 1.0f;
    };
    // The content overflows, so the shares are hidden parts. Hidden lengths of 100 and 300 in
    // content of 800 give 0.125 and 0.375, so pad is 0.5, the value is 0.25 and the bar size is
    // 0.5.
    if (viewSize < contentSize)
    {
        const float cmin = ViewClamp01(contentMin / contentSize);
        const float cmax = ViewClamp01(contentMax / contentSize);
        pad = cmin + cmax;
        bar->set_value(barValue(cmin));
        if (indicators)
        {
            // The margins of 0.01 keep an indicator from showing when the view rests almost at an
            // end.
            XUITools::SetActiveTree(a, bar->get_value() > 0.01f, false);
            XUITools::SetActiveTree(b, bar->get_value() < 0.99f, false);
        }
    }
    else
    {
        // Here the content fits and the lengths are negative, so the sign is turned and they
        // measure empty room. Content of 100 centred in a window of 200 gives 0.5 on each side and
        // a value of 0.5.
        float cmin = ViewClamp01(-contentMin / contentSize);
        float cmax = ViewClamp01(-contentMax / contentSize);
        pad = cmin + cmax;
        bar->set_value(barValue(cmin));
        if (indicators)
        {
            XUITools::SetActiveTree(a, false, false);
            XUITools::SetActiveTree(b, false, false);
        }
        // Kept as documented: the fitting share is divided by the content size once more.
        if (contentSize > 0.0f)
        {
            cmin = ViewClamp01(cmin / contentSize);
            cmax = ViewClamp01(cmax / contentSize);
            pad = cmin + cmax;
        }
    }
    // Only a scroll bar has an adjustable length; a plain progress bar or slider gets just the
    // value.
    if (UIScrollBar* scrollBar = MovraEngine::AsInstance<UIScrollBar>(bar))
        scrollBar->set_barSize(1.0f - pad);
}

// Shows the content at amounts from 0 to 1, counted from the top-left. With false it moves the
// transform and the clip offset together; with true it sets only the clip offset and then
// refreshes the bars. Nothing happens without a panel or when the content has no width or no
// height.
void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars)
{
    if (!ViewAlive(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!ViewAlive(mPanel))
        return;
    // A spring left running would pull the content back towards its old target.
    DisableSpring();
    const Bounds b = get_bounds();
    if (b.get_min().x == b.get_max().x || b.get_min().y == b.get_max().y)
        return;
    const Vector4 clip = mPanel->get_finalClipRegion();
    float cx = clip.x;
    float cy = clip.y;
    const Vector2 centre = DragAmountCentre(b, mPanel, clip, x, y);
    // Has to run before the clip offset changes, since the new position is worked out from the
    // clip region as it is now.
    if (!updateScrollbars)
        mTrans->set_localPosition(GetDragAmountPosition(x, y));
    if (get_canMoveHorizontally())
        cx = centre.x;
    if (get_canMoveVertically())
        cy = centre.y;
    const Vector4 base = mPanel->get_baseClipRegion();
    // The offset is relative to the base region, so the base centre is taken off the wanted one.
    mPanel->set_clipRegionOffset(Vector2(cx - base.x, cy - base.y));
    // During a drag the cached bounds are kept; otherwise the content is measured again.
    if (updateScrollbars)
        UpdateScrollbars(mDragID == kNoDrag);
}

// Works out the local position for the given drag amounts without moving anything. Without a panel
// it returns the current position.
Vector3 UIScrollView::GetDragAmountPosition(float x, float y)
{
    if (!ViewAlive(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    Vector3 position = mTrans->get_localPosition();
    if (!ViewAlive(mPanel))
        return position;
    const Vector4 clip = mPanel->get_finalClipRegion();
    const Vector2 centre = DragAmountCentre(get_bounds(), mPanel, clip, x, y);
    // The content moves against the window: to show a centre of 150 with the window at 0, x
    // changes by -150.
    if (get_canMoveHorizontally())
        position.x += clip.x - centre.x;
    if (get_canMoveVertically())
        position.y += clip.y - centre.y;
    return position;
}

// Takes distances from the content's left and top edges and turns them into shares of the hidden
// length. With content of 500, a window of 200 and px of 150, the share is 150 / 300 = 0.5. An
// axis that fits gets 0.
void UIScrollView::SetDragAmountPixels(bool updateScrollbars, float px, float py)
{
    if (!ViewAlive(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!ViewAlive(mPanel))
        return;
    const Vector3 size = get_bounds().get_size();
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    const Vector4 clip = mPanel->get_finalClipRegion();
    const float x = clip.z < size.x ? px / (size.x - clip.z) : 0.0f;
    const float y = clip.w < size.y ? py / (size.y - clip.w) : 0.0f;
    SetDragAmount(x, y, updateScrollbars);
}

Vector3 UIScrollView::GetDragAmountPixelsPosition(float px, float py)
{
    if (!ViewAlive(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!ViewAlive(mPanel))
        return get_transform()->get_localPosition();
    const Vector3 size = get_bounds().get_size();
    Vector4 clip = mPanel->get_finalClipRegion();
    // DragAmountCentre widens its travel by the same softness, so shrinking the window here keeps
    // one unit of input equal to one unit of movement. Content of 500, a window of 200 and a
    // softness of 10 give a travel of 320, and px of 160 gives 0.5.
    if (mPanel->get_clipMode() == UIPanel::kSoftClip)
    {
        const Vector2 s = mPanel->get_clipEdgeSoftness();
        clip.z -= 2.0f * s.x;
        clip.w -= 2.0f * s.y;
    }
    const float x = clip.z < size.x ? px / (size.x - clip.z) : 0.0f;
    const float y = clip.w < size.y ? py / (size.y - clip.w) : 0.0f;
    return GetDragAmountPosition(x, y);
}

void UIScrollView::ResetPosition()
{
    if (!XUITools::GetActive(this))
        return;
    mCalculatedBounds = false;
    const Vector2 p = UIMath::PivotOffset(contentPivot);
    // The pivot's y is turned round because drag amounts count down from the top. The first call
    // places content and window; the second leaves the transform alone and brings the bars up to
    // date.
    SetDragAmount(p.x, 1.0f - p.y, false);
    SetDragAmount(p.x, 1.0f - p.y, true);
}

// Places the content again from the current bar values after measuring it anew. An axis without a
// bar uses the content pivot, and with no bars at all nothing happens.
void UIScrollView::UpdatePosition()
{
    if (mIgnoreCallbacks || (!ViewAlive(horizontalScrollBar) && !ViewAlive(verticalScrollBar)))
        return;
    // Held to the end because UpdateScrollbars writes to the bars, whose change lists lead back to
    // OnScrollBar.
    IgnoreCallbacks guard(mIgnoreCallbacks);
    mCalculatedBounds = false;
    const Vector2 p = UIMath::PivotOffset(contentPivot);
    const float x = ViewAlive(horizontalScrollBar) ? horizontalScrollBar->get_value() : p.x;
    const float y = ViewAlive(verticalScrollBar) ? verticalScrollBar->get_value() : 1.0f - p.y;
    SetDragAmount(x, y, false);
    UpdateScrollbars(true);
}

// Runs from the bars' change lists and moves the content to match. It returns at once when the
// view itself is writing the bar. A missing bar counts as 0, and SetDragAmount leaves an axis that
// cannot move where it is.
void UIScrollView::OnScrollBar()
{
    if (mIgnoreCallbacks)
        return;
    IgnoreCallbacks guard(mIgnoreCallbacks);
    const float x = ViewAlive(horizontalScrollBar) ? horizontalScrollBar->get_value() : 0.0f;
    const float y = ViewAlive(verticalScrollBar) ? verticalScrollBar->get_value() : 0.0f;
    SetDragAmount(x, y, false);
}

// Moves by a local offset. The clip offset takes the opposite change, so a move of 10 to the right
// adds 10 to the position and takes 10 from the clip offset, and the window stays put.
void UIScrollView::MoveRelative(Vector3 relative)
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    mTrans->set_localPosition(mTrans->get_localPosition() + relative);
    if (ViewAlive(mPanel))
    {
        Vector2 offset = mPanel->get_clipRegionOffset();
        offset.x -= relative.x;
        offset.y -= relative.y;
        mPanel->set_clipRegionOffset(offset);
    }
    UpdateScrollbars(false);
}

void UIScrollView::MoveAbsolute(Vector3 absolute)
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    // Turns a world displacement into a local one. Subtracting the converted origin cancels the
    // view's own position: with the view at x = 3 and no scaling, a displacement of 5 gives 2 -
    // (-3) = 5.
    const Vector3 a = mTrans->InverseTransformPoint(absolute);
    const Vector3 b = mTrans->InverseTransformPoint(Vector3(0.0f, 0.0f, 0.0f));
    MoveRelative(a - b);
}

// Springs the least distance that brings the child into the window. An axis on which the child is
// already visible keeps its current edge and so asks for no movement.
void UIScrollView::ScrollIntoView(MovraEngine::Transform* child, float strength)
{
    if (!ViewAlive(mPanel))
        mPanel = GetComponent<UIPanel>();
    if (!ViewAlive(mPanel) || !ViewAlive(child))
        return;
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    const Bounds c = UIWidgetMath::RelativeWidgetBounds(mTrans, child);
    const Bounds content = get_bounds();
    Vector4 clip = mPanel->get_finalClipRegion();
    if (mPanel->get_clipMode() == UIPanel::kSoftClip)
    {
        const Vector2 s = mPanel->get_clipEdgeSoftness();
        clip.z -= 2.0f * s.x;
        clip.w -= 2.0f * s.y;
    }
    const float viewTop = clip.y + clip.w * 0.5f;
    const float viewBottom = clip.y - clip.w * 0.5f;
    const float viewLeft = clip.x - clip.z * 0.5f;
    const float viewRight = clip.x + clip.z * 0.5f;
    const Vector3 lo = c.get_min();
    const Vector3 hi = c.get_max();
    float top;
    if (hi.y > viewTop)
        top = hi.y;
    else if (lo.y < viewBottom)
        top = hi.y - lo.y > clip.w ? hi.y : lo.y + clip.w;
    else
        top = viewTop;
    float left;
    if (lo.x < viewLeft)
        left = lo.x;
    else if (hi.x > viewRight)
        left = hi.x - lo.x > clip.z ? lo.x : hi.x - clip.z;
    else
        left = viewLeft;
    // The wanted edges become distances from the content's top-left corner, which is what the
    // pixel version expects.
    const Vector3 target = GetDragAmountPixelsPosition(left - content.get_min().x, content.get_max().y - top);
    SpringPanel::StartOn(mPanel->get_gameObject(), target, strength);
}

void UIScrollView::RunDragNotification(OnDragNotification* notification)
{
    // An empty notification is null and is skipped.
    if (notification != nullptr)
        tressel::InvokeDelegate(notification, nullptr);
}

void UIScrollView::Press(bool pressed)
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    // Prepares the offset that Drag takes on its first call, so each press measures its own start.
    if (smoothDragStart && pressed)
    {
        mDragStarted = false;
        mDragStartOffset = Vector2(0.0f, 0.0f);
    }
    if (!XUITools::GetActive(this) || !ViewAlive(mPanel))
        return;
    // Only the pointer that owns the drag may end it; another pointer's release leaves the owner
    // in place.
    if (!pressed && mDragID == UICamera::pointerId)
        mDragID = kNoDrag;
    // The content may have changed since the last press, so it is measured again before deciding
    // whether it can move.
    mCalculatedBounds = false;
    mShouldMove = get_shouldMove();
    if (!mShouldMove)
        return;
    mPressed = pressed;
    if (pressed)
    {
        // Grabbing the content stops whatever motion an earlier drag, the wheel or a spring left
        // behind.
        mMomentum = Vector3(0.0f, 0.0f, 0.0f);
        mScroll = 0.0f;
        DisableSpring();
        mLastPos = UICamera::lastHitPoint;
        // Fixes a plane through the hit point that faces along the view's own back direction. Drag
        // meets this plane with the pointer's ray, so movement is measured at the depth where the
        // content was grabbed.
        mPlane = MovraEngine::Plane(MovraEngine::Quaternion::RotateVector(mTrans->get_rotation(), Vector3::get_back()),
                                    mLastPos);
        // Clip offset and position are both rounded, so a drag starts from whole units after a
        // glide may have stopped between them.
        Vector2 offset = mPanel->get_clipRegionOffset();
        offset.x = ViewRound(offset.x);
        offset.y = ViewRound(offset.y);
        mPanel->set_clipRegionOffset(offset);
        Vector3 local = mTrans->get_localPosition();
        local.x = ViewRound(local.x);
        local.y = ViewRound(local.y);
        mTrans->set_localPosition(local);
        return;
    }
    // Only the spring effect needs a correction on release, because Drag holds the content inside
    // at once for the other effects.
    if (restrictWithinPanel && mPanel->get_clipMode() != UIPanel::kNoClipping && dragEffect == MomentumAndSpring)
        RestrictWithinBounds(false, get_canMoveHorizontally(), get_canMoveVertically());
    RunDragNotification(onDragFinished);
}

void UIScrollView::Drag()
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    if (!XUITools::GetActive(this) || !mShouldMove || !ViewAlive(mPanel))
        return;
    // The first pointer to drag becomes the owner until its release.
    if (mDragID == kNoDrag)
        mDragID = UICamera::pointerId;
    UICamera::PointerState* touch = UICamera::pointer;
    if (touch == nullptr || !ViewAlive(UICamera::eventCamera))
        return;
    touch->clickRule = UICamera::UnlessMoved;
    if (smoothDragStart && !mDragStarted)
    {
        // Takes the distance covered before the first call off every later position. If the
        // pointer had moved 12 pixels by then, the content starts from where the press was instead
        // of jumping by 12.
        mDragStarted = true;
        mDragStartOffset = touch->totalDelta;
        RunDragNotification(onDragStarted);
    }
    const Vector2 at = smoothDragStart ? touch->position - mDragStartOffset : touch->position;
    const MovraEngine::Ray ray = UICamera::eventCamera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
    // A ray that misses the plane skips this call and leaves mLastPos alone, so the next hit
    // covers the whole distance.
    float distance = 0.0f;
    if (!mPlane.Raycast(ray, distance))
        return;
    const Vector3 now = ray.GetPoint(distance);
    Vector3 offset = now - mLastPos;
    mLastPos = now;
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)
    {
        // Filtering is done in local axes and then turned back, so a rotated view slides along its
        // own directions.
        offset = mTrans->InverseTransformDirection(offset);
        switch (movement)
        {
        case Horizontal:
            offset.y = 0.0f;
            offset.z = 0.0f;
            break;
        case Vertical:
            offset.x = 0.0f;
            offset.z = 0.0f;
            break;
        case Unrestricted:
            offset.z = 0.0f;
            break;
        default:
            offset = Vector3(offset.x * customMovement.x, offset.y * customMovement.y, 0.0f);
            break;
        }
        offset = mTrans->TransformDirection(offset);
    }
    // Adds 0.67 of the scaled offset to the momentum. With the default amount of 35, an offset of
    // 10 adds 10 * 0.35 * 0.67, about 2.3.
    mMomentum = Vector3::Lerp(mMomentum, mMomentum + offset * (0.01f * momentumAmount), 0.67f);
    if (!rubberBandDrag || dragEffect != MomentumAndSpring)
        MoveAbsolute(offset);
    else
    {
        const Bounds b = get_bounds();
        const Vector3 c =
            mPanel->ConstrainOffset(Vector2(b.get_min().x, b.get_min().y), Vector2(b.get_max().x, b.get_max().y));
        // Once the content is more than one unit outside, it follows the pointer at half speed and
        // its momentum is halved on each call, which gives the rubber band feel. The test uses the
        // position before this move.
        if (Vector3::Magnitude(c) > 1.0f)
        {
            MoveAbsolute(offset * 0.5f);
            mMomentum = mMomentum * 0.5f;
        }
        else
            MoveAbsolute(offset);
    }
    if (restrictWithinPanel && mPanel->get_clipMode() != UIPanel::kNoClipping && dragEffect != MomentumAndSpring)
        RestrictWithinBounds(true, get_canMoveHorizontally(), get_canMoveVertically());
}

void UIScrollView::Scroll(float delta)
{
    if (!XUITools::GetActive(this) || scrollWheelFactor == 0.0f)
        return;
    DisableSpring();
    mShouldMove = get_shouldMove();
    // Turning the wheel the other way drops what is left from the old direction. With 0.5 pending,
    // a factor of 0.25 and a delta of -1, the result is -0.25, not 0.25.
    if (SignOf(mScroll) != SignOf(delta))
        mScroll = 0.0f;
    mScroll += delta * scrollWheelFactor;
}

void UIScrollView::Awake()
{
    // A scene builder without the engine's bodies wakes the view too: a failed lookup must not
    // leave it disabled in the stored scene (the caches fill on first use).
    try
    {
        mTrans = get_transform();
        mPanel = GetComponent<UIPanel>();
        // Gives an unclipped panel a constraining mode, since the restriction steps in Press, Drag
        // and Step are skipped for kNoClipping.
        if (ViewAlive(mPanel) && mPanel->get_clipMode() == UIPanel::kNoClipping)
            mPanel->set_clipMode(UIPanel::kConstrainButDontClip);
    }
    catch (const tressel::ManagedException&)
    {
        mTrans = nullptr;
        mPanel = nullptr;
    }
    // Converts the stored scale into a movement: (1, 1) becomes Unrestricted, and a mix such as
    // (0.5, 0) becomes Custom with those weights.
    if (movement != Custom && Vector3::SqrMagnitude(scale) > 0.001f)
    {
        if (scale.x == 1.0f && scale.y == 0.0f)
            movement = Horizontal;
        else if (scale.x == 0.0f && scale.y == 1.0f)
            movement = Vertical;
        else if (scale.x == 1.0f && scale.y == 1.0f)
            movement = Unrestricted;
        else
        {
            movement = Custom;
            customMovement = Vector2(scale.x, scale.y);
        }
        // Cleared so that a later Awake does not convert it again over a movement chosen since.
        scale = Vector3(0.0f, 0.0f, 0.0f);
    }
    if (contentPivot == 0 && (relativePositionOnReset.x != 0.0f || relativePositionOnReset.y != 0.0f))
    {
        // The stored position counts down from the top and the pivot offset counts up, so (0.5, 0)
        // is looked up as (0.5, 1).
        contentPivot = UIMath::PivotFromOffset(Vector2(relativePositionOnReset.x, 1.0f - relativePositionOnReset.y));
        relativePositionOnReset = Vector2(0.0f, 0.0f);
    }
}

// Creates the shared list on first use. Each OnEnable adds one entry, which OnDisable takes out
// again.
void UIScrollView::OnEnable()
{
    if (list == nullptr)
        list = GrowList<UIScrollView*>::New();
    list->Add(this);
}

void UIScrollView::OnDisable()
{
    if (list != nullptr)
        list->Remove(this);
}

// Hooks OnScrollBar to the bars' change lists, only while playing. The bars start fully shown or
// fully hidden, and Step does the fading from there.
void UIScrollView::Start()
{
    if (!MovraEngine::Application::get_isPlaying())
        return;
    tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<UIScrollView>(), "OnScrollBar", 0);
    if (ViewAlive(horizontalScrollBar))
    {
        EventDelegate::Add(horizontalScrollBar->onChange, EventDelegate::MakeHandler(this, method.method));
        horizontalScrollBar->set_alpha(showScrollBars == Always || get_shouldMoveHorizontally() ? 1.0f : 0.0f);
    }
    if (ViewAlive(verticalScrollBar))
    {
        EventDelegate::Add(verticalScrollBar->onChange, EventDelegate::MakeHandler(this, method.method));
        verticalScrollBar->set_alpha(showScrollBars == Always || get_shouldMoveVertically() ? 1.0f : 0.0f);
    }
}

void UIScrollView::LateUpdate()
{
    if (!MovraEngine::Application::get_isPlaying())
        return;
    // The frame time comes from UIRealTimeClock and is passed in, so Step itself reads no clock.
    Step(UIRealTimeClock::get_deltaTime());
}

void UIScrollView::Step(float delta)
{
    if (!ViewAlive(mTrans))
        mTrans = get_transform();
    if (!ViewAlive(mPanel))
        return;
    const bool hasH = ViewAlive(horizontalScrollBar);
    const bool hasV = ViewAlive(verticalScrollBar);
    if (showScrollBars != Always && (hasH || hasV))
    {
        // Both needs start as false, so under WhenDragging the bars fade out once there is no drag
        // owner and hardly any momentum.
        bool needV = false;
        bool needH = false;
        if (showScrollBars != WhenDragging || mDragID != kNoDrag || Vector3::Magnitude(mMomentum) > 0.01f)
        {
            needV = get_shouldMoveVertically();
            needH = get_shouldMoveHorizontally();
        }
        auto fade = [delta](UIProgressBar* bar, bool need)
        {
            const float was = bar->get_alpha();
            // Fades in over a sixth of a second and out over a third: a frame of 0.05 s adds 0.3
            // or takes 0.15.
            const float alpha = ViewClamp01(was + (need ? delta * 6.0f : -delta * 3.0f));
            if (alpha != was)
                bar->set_alpha(alpha);
        };
        if (hasV)
            fade(verticalScrollBar, needV);
        if (hasH)
            fade(horizontalScrollBar, needH);
    }
    // While pressed, the pointer alone moves the content, so any pending wheel input is dropped in
    // the other branch.
    if (mShouldMove && !mPressed)
    {
        const float wheel = mScroll * 0.05f;
        Vector3 step;
        switch (movement)
        {
        case Horizontal:
            step = Vector3(wheel, 0.0f, 0.0f);
            break;
        case Vertical:
            step = Vector3(0.0f, wheel, 0.0f);
            break;
        case Unrestricted:
            step = Vector3(wheel, wheel, 0.0f);
            break;
        default:
            step = Vector3(wheel * customMovement.x, wheel * customMovement.y, 0.0f);
            break;
        }
        // The wheel step is subtracted, so positive wheel input moves the content in the negative
        // direction along its axes.
        mMomentum = mMomentum - mTrans->TransformDirection(step);
        if (Vector3::Magnitude(mMomentum) > 0.0001f)
        {
            mScroll = UIMath::SpringLerp(mScroll, 0.0f, 20.0f, delta);
            // SpringDamp also reduces mMomentum itself and returns the distance for this frame,
            // which is why the call at the end can ignore the result.
            const Vector3 offset = UIMath::SpringDamp(mMomentum, 9.0f, delta);
            MoveAbsolute(offset);
            // With the spring effect this starts a spring back; with the others it moves the
            // content inside at once and clears the momentum on the corrected axes.
            if (restrictWithinPanel && mPanel->get_clipMode() != UIPanel::kNoClipping)
                RestrictWithinBounds(false, get_canMoveHorizontally(), get_canMoveVertically());
            if (Vector3::Magnitude(mMomentum) < 0.0001f)
                RunDragNotification(onDragFinished);
            // Returns here because the momentum has already been damped for this frame.
            return;
        }
        // What is left is too small to see, so both are set to exactly zero and the view comes to
        // rest.
        mScroll = 0.0f;
        mMomentum = Vector3(0.0f, 0.0f, 0.0f);
    }
    else
        mScroll = 0.0f;
    // Momentum also decays while pressed, so holding the content still before letting go leaves
    // little or no glide.
    UIMath::SpringDamp(mMomentum, 9.0f, delta);
}

// Gives other units a function to call here, so a linker that takes objects from a library by need
// keeps this one with its registration objects.
void detail::LinkUIScrollView()
{
    (void)s_UIScrollView;
    (void)s_DragNotification;
}
} // namespace XUI
