#pragma once
// The engine's main view: the view the game is drawn into and the one that receives
// the player's touches, which it hands to the engine's touch processing through the
// handler the engine installs.
#include <vector>

#include "platform/uikit/UIView.h"

class MovraView : public UIView
{
public:
    typedef void (*TouchHandler)(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);

    explicit MovraView(const CGRect& frame = CGRect());
    ~MovraView() override;

    static void SetTouchHandler(TouchHandler handler);

    // One UIKit touch event: the touches that changed and every touch of the event.
    void touchesBegan(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
    void touchesMoved(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
    void touchesEnded(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
    void touchesCancelled(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all);
};

// The main view the shell made, or null.
MovraView* GetMainMovraView();
void SetMainMovraView(MovraView* view);
