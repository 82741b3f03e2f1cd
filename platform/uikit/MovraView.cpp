#include "platform/uikit/MovraView.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/uikit/UIScreen.h"

namespace
{
MovraView::TouchHandler g_TouchHandler = nullptr;
MovraView* g_MainView = nullptr;
// Touches that began on a native view: that view hears every move, the end and the
// cancellation, wherever the finger is by then. A view going away lets go of its touches.
struct Capture
{
    UIView* view = nullptr;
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
        UIView* began = captured->second.view;
        if (touch->phase == UITouchPhaseMoved)
        {
            if (began != nullptr)
                began->touchMovedBy(at.x - captured->second.last.x, at.y - captured->second.last.y);
            captured->second.last = at;
        }
        if (touch->phase == UITouchPhaseEnded || touch->phase == UITouchPhaseCancelled)
        {
            g_Captured.erase(captured);
            if (began == nullptr)
                continue;
            const CGPoint local = touch->locationInView(began);
            if (touch->phase == UITouchPhaseEnded)
                began->touchEndedAt(local, NativeViewUnder(*touch) == began);
            else
                began->touchCancelledAt(local);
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

void ForgetTouchesOn(const UIView& view)
{
    for (auto& [touch, capture] : g_Captured)
        if (capture.view == &view)
            capture.view = nullptr;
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
