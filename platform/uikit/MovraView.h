#pragma once
// The engine's main view: the view the game is drawn into and the one that receives
// the player's touches, which it hands to the engine's touch processing through the
// handler the engine installs.
#include <vector>

#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/UIView.h"

// A view backed by an OpenGL ES layer: what every display's surface renders into.
class MovraRenderingView : public UIView
{
public:
    explicit MovraRenderingView(const CGRect& frame = CGRect()) : UIView(frame) {}

    CAEAGLLayer& layer() { return m_Layer; }
    double contentScaleFactor() const { return m_ContentScale; }
    void setContentScaleFactor(double scale) { m_ContentScale = scale > 0.0 ? scale : 1.0; }
    // Lays out the view after its bounds changed.
    virtual void layoutSubviews() {}

private:
    CAEAGLLayer m_Layer;
    double m_ContentScale = 1.0;
};

class MovraView : public MovraRenderingView
{
public:
    typedef void (*TouchHandler)(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);

    explicit MovraView(const CGRect& frame = CGRect());
    ~MovraView() override;

    static void SetTouchHandler(TouchHandler handler);
    static TouchHandler GetTouchHandler();

    // One UIKit touch event: the touches that changed and every touch of the event.
    void touchesBegan(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
    void touchesMoved(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
    void touchesEnded(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
    void touchesCancelled(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
};

// Whether a view of a window is one laid over the game (everything but the views the game
// renders into): the compositor draws these and touches reach them first.
bool IsNativeOverlayView(const UIView& view);

// The view is going away: touches that began on it are no longer delivered to it.
void ForgetTouchesOn(const UIView& view);

// The main view the shell made, or null.
MovraView* GetMainMovraView();
void SetMainMovraView(MovraView* view);
