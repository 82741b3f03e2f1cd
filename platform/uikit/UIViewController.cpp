/*
 * Ties a controller to its root view and, through that view, to a window, and runs modal
 * presentation as a chain. m_Presented owns the next controller in the chain, while m_Presenting
 * is a plain pointer back. Presenting adds the new view to the host window and links both ends;
 * dismissing unlinks them before the callbacks run. The view's m_ViewController mirrors m_View, so
 * both have to change together.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace
{
// Seconds of the fade of an animated presentation.
constexpr double kPresentFadeSeconds = 0.3;
}

UIViewController::~UIViewController()
{
    // Others may hold the presented controller and outlive this one, so its back pointer is
    // cleared and its view leaves the window before the reference goes.
    if (m_Presented)
    {
        m_Presented->m_Presenting = nullptr;
        if (m_Presented->m_View != nullptr)
            m_Presented->m_View->removeFromSuperview();
        m_Presented.reset();
    }
    // A window must not keep a controller that is gone as its root.
    for (UIWindow* window : UIWindow::windows())
        if (window->rootViewController() == this)
            window->setRootViewController(nullptr);
    if (m_View != nullptr)
        m_View->m_ViewController = nullptr;
    m_View = nullptr;
}

UIView* UIViewController::view()
{
    if (m_View == nullptr)
        loadView();
    return m_View;
}

void UIViewController::loadView()
{
    auto view = std::make_unique<UIView>(UIScreen::mainScreen().bounds());
    setView(view.get());
    m_OwnedView = std::move(view);
}

void UIViewController::setView(UIView* view)
{
    if (view == m_View)
        return;
    if (m_View != nullptr)
        m_View->m_ViewController = nullptr;
    // Parks the old owned view until return, so it is destroyed after m_View has moved on.
    std::unique_ptr<UIView> dropped;
    if (m_OwnedView && m_OwnedView.get() != view)
        dropped = std::move(m_OwnedView);
    m_View = view;
    if (view == nullptr)
        return;
    // Ownership travels with a view its former controller made; otherwise that controller would
    // delete it while this one still uses it.
    if (UIViewController* previous = view->m_ViewController; previous != nullptr && previous != this)
    {
        previous->m_View = nullptr;
        if (previous->m_OwnedView.get() == view)
            m_OwnedView = std::move(previous->m_OwnedView);
    }
    view->m_ViewController = this;
}

UIResponder* UIViewController::nextResponder() const
{
    return m_View != nullptr ? m_View->superview() : nullptr;
}

// Climbs from the root view to the topmost superview and accepts it if it is a window. A
// controller whose view is unloaded or detached can still be found as a window's root.
UIWindow* UIViewController::HostWindow()
{
    const UIView* top = m_View;
    while (top != nullptr && top->superview() != nullptr)
        top = top->superview();
    for (UIWindow* window : UIWindow::windows())
        if (window == top)
            return window;
    for (UIWindow* window : UIWindow::windows())
        if (window->rootViewController() == this)
            return window;
    return nullptr;
}

bool UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion)
{
    // One presentation at a time, and none that would close a loop of presenters.
    if (!controller || controller.get() == this || m_Presented || controller->m_Presenting != nullptr ||
        controller->m_Presented)
        return false;
    UIWindow* window = HostWindow();
    if (window == nullptr)
        return false;
    UIView* view = controller->view();
    if (view == nullptr)
        return false;
    m_Presented = controller;
    controller->m_Presenting = this;
    view->setFrame(window->bounds());
    window->addSubview(view);
    if (animated)
    {
        // The fade needs 0.0 set outside the block: animate records 1.0 as the end value and moves
        // there from 0.0. viewDidAppear and the completion do not wait for it.
        view->setAlpha(0.0);
        UIViewAnimation::animate(kPresentFadeSeconds, [view] { view->setAlpha(1.0); });
    }
    controller->viewDidAppear(animated);
    if (completion)
        completion();
    return true;
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    if (!m_Presented)
    {
        // The presenter holds the link, so when A presents B and B is asked, A does the work.
        if (m_Presenting != nullptr)
            m_Presenting->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    // The local keeps the controller alive through viewDidDisappear, and m_Presented is already
    // empty if a callback presents again.
    std::shared_ptr<UIViewController> presented = std::move(m_Presented);
    // What it presents in turn goes with it.
    if (presented->m_Presented)
        presented->dismissViewControllerAnimated(false);
    presented->m_Presenting = nullptr;
    if (presented->m_View != nullptr)
        presented->m_View->removeFromSuperview();
    presented->viewDidDisappear(animated);
    if (completion)
        completion();
}

UIViewController* UIViewController::currentViewController()
{
    UIWindow* window = UIWindow::keyWindow();
    // With an alert-level key window the first normal-level window is used; if there is none, the
    // key window stays.
    if (window != nullptr && window->windowLevel() != UIWindowLevelNormal)
    {
        for (UIWindow* candidate : UIWindow::windows())
            if (candidate->windowLevel() == UIWindowLevelNormal)
            {
                window = candidate;
                break;
            }
    }
    if (window == nullptr)
        return nullptr;
    if (!window->subviews().empty())
        if (auto* controller = dynamic_cast<UIViewController*>(window->subviews().front()->nextResponder()))
            return controller;
    return window->rootViewController();
}
