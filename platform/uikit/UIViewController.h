#pragma once
// View controllers: a controller manages one root view (one it is given, or a plain view it
// makes on first use) and presents other controllers modally over its window, one at a time.
// The presenter keeps the presented controller alive until it is dismissed. Main thread only.
#include <functional>
#include <memory>

#include "platform/uikit/UIView.h"

class UIWindow;

class UIViewController : public UIResponder
{
public:
    UIViewController() = default;
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The root view; loadView makes one when none is set.
    UIView* view();
    bool isViewLoaded() const { return m_View != nullptr; }
    // Manages the view (not owned) as the root view; a view another controller had is taken
    // from it. Null lets the controller go of its view.
    void setView(UIView* view);
    // The root view's superview.
    UIResponder* nextResponder() const override;

    // Covers the window this controller's view is in (or whose root controller this is) with
    // the controller's view, fading it in when animated, then runs viewDidAppear and the
    // completion. False, and nothing shown, when this one presents another already, the
    // controller is already presented, or there is no window to show it in.
    bool presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Removes the controller this one presents, or this one when it is presented; then its
    // viewDidDisappear and the completion run. Nothing when neither is the case.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    UIViewController* presentedViewController() const { return m_Presented.get(); }
    UIViewController* presentingViewController() const { return m_Presenting; }

    // The controller the platform's own screens are presented on: the one whose root view is
    // the first subview of the key window (of the first normal-level window when the key
    // window is at another level), else that window's root view controller; null without
    // windows.
    static UIViewController* currentViewController();

protected:
    // Makes the root view: a plain view the size of the main screen.
    virtual void loadView();
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

private:
    friend class UIView;
    UIWindow* HostWindow();
    UIView* m_View = nullptr;
    std::unique_ptr<UIView> m_OwnedView;
    std::shared_ptr<UIViewController> m_Presented;
    UIViewController* m_Presenting = nullptr;
};
