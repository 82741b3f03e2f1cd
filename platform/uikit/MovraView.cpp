#include "platform/uikit/MovraView.h"

namespace
{
MovraView::TouchHandler g_TouchHandler = nullptr;
MovraView* g_MainView = nullptr;

void Deliver(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    if (g_TouchHandler != nullptr)
        g_TouchHandler(changed, all);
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

MovraView* GetMainMovraView()
{
    return g_MainView;
}

void SetMainMovraView(MovraView* view)
{
    g_MainView = view;
}
