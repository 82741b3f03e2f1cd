#pragma once
// The small views every SDK screen uses: the alerts (a standard title and button; server
// error codes turned into texts), the busy indicator and the full-window background that
// swallows every touch no SDK view takes. Also the interface state the screens share: the
// window rectangle, the background (root) view, the indicator and the floating button.
#include <cstdint>
#include <string>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"

namespace TKSDKLib
{
class TKIndicator;

// Main thread only.
struct SdkInterface
{
    static CGRect winRect();
    static void setWinRect(const CGRect& rect);
    // Present while an SDK interface is open.
    static UIView* rootView();
    static void setRootView(UIView* view);
    static TKIndicator* indicator();
    static void setIndicator(TKIndicator* indicator);
    static UIView* openview();
    static void setOpenview(UIView* view);
    // Whether the game view's gestures are off while the interface is open.
    static bool gesturesDisabled();
    static void setGesturesDisabled(bool disabled);
    // Forgets everything (tests).
    static void Reset();
};

class TKAlertView
{
public:
    static void showAlertView(const std::string& message);
    static void showAlertView(const std::string& message, int32_t errorCode);
    static void showIndicator();
    static void hideIndicator();
    // The string-table key of a server error code; empty when it has none.
    static const char* ErrorKey(int32_t code);
};

class TKIndicator : public UIView
{
public:
    explicit TKIndicator(const CGRect& frame);
    const char* className() const override { return "TKIndicator"; }
    void startAnimating();
    void stopAnimating();
    UIView* box() const { return m_Box; }
    // The spinner (hidden while not animating).
    UIView* mIndicator() const { return m_Spinner; }
    bool isAnimating() const { return m_Animating; }

private:
    UIView* m_Box = nullptr;
    UIView* m_Spinner = nullptr;
    bool m_Animating = false;
};

// Takes every touch and press that reaches it and does nothing with it.
class BgView : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "BgView"; }
};
} // namespace TKSDKLib
