/*
 * Geometry helpers, and the parts of views, buttons and touches that walk or change the view tree.
 * A parent's child list and a child's superview pointer are changed together here, and neither
 * side owns the other. The setters for frame, alpha and background report to UIViewAnimation
 * before they store, so an open animation block can record the old value. Coordinates are
 * converted by adding and subtracting frame origins.
 */
#include "platform/uikit/UIView.h"

#include <algorithm>

#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIViewController.h"

namespace
{
// Adds up the origins of the view and its ancestors, the topmost one included: (5, 5) inside a
// parent at (10, 20) gives (15, 25).
CGPoint OriginInWindow(const UIView* view)
{
    CGPoint origin;
    for (const UIView* v = view; v != nullptr; v = v->superview())
    {
        origin.x += v->frame().origin.x;
        origin.y += v->frame().origin.y;
    }
    return origin;
}

// The result means something only when both views share a topmost ancestor. With origins (10, 20)
// and (4, 5), point (1, 2) becomes (7, 17). A null view on either side leaves the point unchanged.
CGPoint Convert(const CGPoint& point, const UIView* from, const UIView* to)
{
    if (from == to || from == nullptr || to == nullptr)
        return point;
    const CGPoint a = OriginInWindow(from);
    const CGPoint b = OriginInWindow(to);
    CGPoint result;
    result.x = point.x + a.x - b.x;
    result.y = point.y + a.y - b.y;
    return result;
}
}

CGRect CGRectMake(double x, double y, double width, double height)
{
    CGRect rect;
    rect.origin.x = x;
    rect.origin.y = y;
    rect.size.width = width;
    rect.size.height = height;
    return rect;
}

bool CGRectIsEmpty(const CGRect& rect)
{
    return rect.size.width <= 0.0 || rect.size.height <= 0.0;
}

CGRect CGRectUnion(const CGRect& a, const CGRect& b)
{
    if (CGRectIsEmpty(a))
        return b;
    if (CGRectIsEmpty(b))
        return a;
    const double left = std::min(a.origin.x, b.origin.x);
    const double top = std::min(a.origin.y, b.origin.y);
    const double right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return CGRectMake(left, top, right - left, bottom - top);
}

UIView::UIView(const CGRect& frame) : m_Frame(frame) {}

// Children are not deleted, only left without a superview.
UIView::~UIView()
{
    UIViewAnimation::forget(*this);
    ForgetTouchesOn(*this);
    // A controller outliving its root view must not reach it.
    if (m_ViewController != nullptr && m_ViewController->m_View == this)
        m_ViewController->m_View = nullptr;
    removeFromSuperview();
    for (UIView* child : m_Subviews)
        child->m_Superview = nullptr;
}

void UIView::setFrame(const CGRect& frame)
{
    // Must come before the assignment: the value noted here is where the animation starts.
    UIViewAnimation::noteChange(*this);
    m_Frame = frame;
}

void UIView::setAlpha(double alpha)
{
    UIViewAnimation::noteChange(*this);
    m_Alpha = alpha < 0.0 ? 0.0 : (alpha > 1.0 ? 1.0 : alpha);
}

void UIView::setBackgroundColor(const UIColor& colour)
{
    UIViewAnimation::noteChange(*this);
    m_Background = colour;
}

bool UIView::isShownInKeyWindow() const
{
    const UIWindow* key = UIWindow::keyWindow();
    for (const UIView* v = this; v != nullptr; v = v->superview())
    {
        // Tested before the window comparison, so a hidden key window counts as not shown. Alpha
        // plays no part.
        if (v->isHidden())
            return false;
        if (v == key)
            return true;
    }
    return false;
}

void UIView::addSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    // Keeps the view in one child list at a time. Adding it again to the same parent moves it to
    // the end, which is on top.
    view->removeFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void UIView::removeFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<UIView*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

UIResponder* UIView::nextResponder() const
{
    if (m_ViewController != nullptr)
        return m_ViewController;
    return m_Superview;
}

CGRect UIView::frameInWindow() const
{
    const CGPoint origin = OriginInWindow(this);
    return CGRectMake(origin.x, origin.y, m_Frame.size.width, m_Frame.size.height);
}

// The right and bottom edges lie outside: at width 100, x = 99.9 hits and x = 100 misses, so
// neighbours sharing an edge never both claim a point.
bool UIView::pointInside(const CGPoint& point) const
{
    return point.x >= 0.0 && point.y >= 0.0 && point.x < m_Frame.size.width && point.y < m_Frame.size.height;
}

UIView* UIView::hitTest(const CGPoint& point)
{
    if (m_Hidden || !m_Interaction || m_Alpha < 0.01 || !pointInside(point))
        return nullptr;
    // The last added child is asked first. A child reaching beyond its parent gets no touch out
    // there, because the parent's own test has already failed.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        UIView* child = *it;
        CGPoint local;
        local.x = point.x - child->frame().origin.x;
        local.y = point.y - child->frame().origin.y;
        if (UIView* hit = child->hitTest(local))
            return hit;
    }
    return this;
}

void UIButton::touchUpInside()
{
    if (m_Enabled && m_Action)
    {
        // The action may close the view that holds the button: keep a copy alive.
        std::function<void(UIButton&)> action = m_Action;
        action(*this);
    }
}

CGPoint UITouch::locationInView(const UIView* other) const
{
    return Convert(location, view, other);
}

CGPoint UITouch::previousLocationInView(const UIView* other) const
{
    return Convert(previousLocation, view, other);
}
