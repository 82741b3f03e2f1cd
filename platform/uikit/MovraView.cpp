#include "platform/uikit/MovraView.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/uikit/UIScreen.h"

namespace
{
MovraView::TouchHandler g_TouchHandler = nullptr;
MovraView* g_MainView = nullptr;
// Touches that began on a native view: they stay with it until they end. The view is only
// compared, never used: it may be gone by then.
struct Capture
{
    const UIView* view = nullptr;
    CGPoint last;
};
std::map<const UITouch*, Capture> g_Captured;

// The native view laid over the game under the touch, or null.
UIView* NativeViewUnder(const UITouch& touch)
{
    UIWindow* window = UIWindow::keyWindow();
    if (window == nullptr)
        return nullptr;
    const CGPoint point = touch.locationInView(window);
    const std::vector<UIView*>& children = window->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        UIView* child = *it;
        if (!IsNativeOverlayView(*child))
            continue;
        const CGPoint local{point.x - child->frame().origin.x, point.y - child->frame().origin.y};
        if (UIView* hit = child->hitTest(local))
            return hit;
    }
    return nullptr;
}

// Takes the touches native views claim out of the event; the game gets the rest.
void Deliver(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    std::vector<UITouch*> forGame;
    for (UITouch* touch : changed)
    {
        auto captured = g_Captured.find(touch);
        if (touch->phase == UITouchPhaseBegan && captured == g_Captured.end())
        {
            if (UIView* view = NativeViewUnder(*touch))
            {
                const CGPoint at = touch->locationInView(nullptr);
                g_Captured[touch] = Capture{view, at};
                view->touchBeganAt(touch->locationInView(view));
                continue;
            }
        }
        if (captured == g_Captured.end())
        {
            forGame.push_back(touch);
            continue;
        }
        const CGPoint at = touch->locationInView(nullptr);
        if (touch->phase == UITouchPhaseMoved)
        {
            // Only the view the touch began on hears it move, while the touch is still on it.
            UIView* now = NativeViewUnder(*touch);
            if (now != nullptr && now == captured->second.view)
                now->touchMovedBy(at.x - captured->second.last.x, at.y - captured->second.last.y);
            captured->second.last = at;
        }
        if (touch->phase == UITouchPhaseEnded || touch->phase == UITouchPhaseCancelled)
        {
            const UIView* began = captured->second.view;
            g_Captured.erase(captured);
            UIView* now = NativeViewUnder(*touch);
            if (now != nullptr && now == began)
            {
                if (touch->phase == UITouchPhaseEnded)
                    now->touchUpInsideAt(touch->locationInView(now));
                else
                    now->touchCancelledAt(touch->locationInView(now));
            }
        }
    }
    // An event whose changed touches were all claimed is the native views' alone; one that
    // changed nothing still tells the game which touches are live.
    if ((forGame.empty() && !changed.empty()) || g_TouchHandler == nullptr)
        return;
    std::vector<UITouch*> allForGame;
    for (UITouch* touch : all)
        if (g_Captured.find(touch) == g_Captured.end())
            allForGame.push_back(touch);
    g_TouchHandler(forGame, allForGame);
}
}

MovraView::MovraView(const CGRect& frame) : MovraRenderingView(frame) {}

MovraView::~MovraView()
{
    if (g_MainView == this)
        g_MainView = nullptr;
}

void MovraView::SetTouchHandler(TouchHandler handler)
{
    g_TouchHandler = handler;
}

MovraView::TouchHandler MovraView::GetTouchHandler() { return g_TouchHandler; }

void MovraView::touchesBegan(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    Deliver(changed, all);
}

void MovraView::touchesMoved(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    Deliver(changed, all);
}

void MovraView::touchesEnded(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    Deliver(changed, all);
}

void MovraView::touchesCancelled(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    Deliver(changed, all);
}

bool IsNativeOverlayView(const UIView& view)
{
    return dynamic_cast<const MovraRenderingView*>(&view) == nullptr;
}

MovraView* GetMainMovraView()
{
    return g_MainView;
}

void SetMainMovraView(MovraView* view)
{
    g_MainView = view;
}
