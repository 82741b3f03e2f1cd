#pragma once
// What every SDK screen is made of here: timed view animations on one clock, the SDK's texts
// by key from the resource bundle, panels loaded from the bundle's layout files, the views'
// ownership (a closed screen is freed on a later main-queue turn, never inside its own button
// action) and a modal alert box in the key window. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIView.h"

namespace TKSDKLib
{
// A text field of an SDK screen: the platform's field (focus, typed keys, secure dots) whose
// editing and return are told to the SDK view that is its delegate.
class TKView;
class SdkTextField : public UITextField
{
public:
    using UITextField::UITextField;
    bool isSecure() const { return isSecureTextEntry(); }
    void setSecure(bool secure) { setSecureTextEntry(secure); }
    TKView* delegate() const { return m_Delegate; }
    void setDelegate(TKView* delegate) { m_Delegate = delegate; }

protected:
    void didBeginEditing() override;
    void didEndEditing() override;
    bool shouldReturn() override;

private:
    TKView* m_Delegate = nullptr;
};

// Frame and alpha animations. Time comes from a clock in seconds (the views' clock by
// default); they move with every advance of the views' timers (the player's display-link
// tick, counted in frames under the capture clock), tests call Advance after moving their
// clock.
class SdkAnimator
{
public:
    static SdkAnimator& instance();
    // Animates the view's frame and/or alpha from their present values; done runs once at the
    // end (also for a zero duration, at the next Advance).
    void Animate(UIView* view, const std::string& name, double seconds, std::optional<CGRect> frame,
                 std::optional<double> alpha, std::function<void()> done = nullptr);
    // Moves the view's origin only: a size set meanwhile stays.
    void AnimateOrigin(UIView* view, const std::string& name, double seconds, CGPoint origin);
    void Advance();
    bool IsAnimating(const UIView* view) const;
    // Drops the animations of a view that goes away (their completions do not run).
    void Forget(const UIView* view);
    size_t Running() const { return m_Running.size(); }
    // The names of the animations started, in order (tests read it).
    const std::vector<std::string>& Started() const { return m_Started; }
    void ClearStarted() { m_Started.clear(); }
    static void SetClockForTesting(std::function<double()> seconds);
    double Now() const;

private:
    struct Run
    {
        UIView* view;
        double start, seconds;
        std::optional<CGRect> fromFrame, toFrame;
        bool originOnly = false;
        double fromAlpha = 1.0;
        std::optional<double> toAlpha;
        std::function<void()> done;
    };
    void EnsureTicker();
    std::vector<Run> m_Running;
    std::vector<std::string> m_Started;
    bool m_Ticker = false;
};

// The SDK's text of a key in the current language's string table of the resource bundle;
// the key itself when the table has no text for it.
std::string SdkText(const std::string& key);
// Forgets the string tables read (tests that change the bundle or language).
void SdkResetTexts();
// Parses a string table ("key" = "value"; lines, C escapes, comments).
std::map<std::string, std::string> ParseStringTable(const std::string& text);

// The views of the SDK's screens: made here, freed when discarded.
class SdkViews
{
public:
    template <typename T, typename... Args>
    static T* Make(Args&&... args)
    {
        auto view = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = view.get();
        Keep(std::move(view));
        return raw;
    }
    static void Keep(std::unique_ptr<UIView> view);
    // Removes the view from its superview, hides it and frees it and every kept view under
    // it on a later main-queue turn.
    static void Discard(UIView* view);
    static bool IsAlive(const UIView* view);
    // Frees what is queued now (tests).
    static void FlushDiscarded();
    static size_t LiveCount();
};

// A screen's panel built from the layout file "<Name>.json" of the resource bundle:
// {"content": {"frame": [x, y, w, h], "background": [r, g, b, a], "corner": r,
//  "subviews": [{"type": "UILabel"|"UIButton"|"UIView"|"UIImageView"|"UITextField",
//   "frame": [...], "text": KEY, "action": NAME, "tag": N, "image": NAME,
//   "secure": bool, "private": bool (kept out of traces), "hidden": bool, "subviews": [...]}]}};
// labels also take "fontSize", "lines" and "centred", buttons an "image".
// Texts are keys of the string tables. Button actions are looked up by name on the view.
struct SdkLayoutButton
{
    class UIButton* button;
    std::string action;
};
struct SdkLayout
{
    UIView* content = nullptr;
    std::vector<SdkLayoutButton> buttons;
};
// Nothing, with one log line, when the bundle has no such layout or it is malformed.
std::optional<SdkLayout> LoadSdkLayout(const std::string& name);
std::optional<SdkLayout> ParseSdkLayout(const std::string& name, const std::string& json, std::string& error);

// A modal alert: a title, a message, a cancel button and other buttons; pressing any button
// closes it and tells the handler its index (0 the cancel button, then the others).
struct SdkAlert
{
    std::string title, message, cancel;
    std::vector<std::string> others;
};
class SdkAlertBox
{
public:
    static void Show(const SdkAlert& alert, std::function<void(int index)> pressed = nullptr);
    // The alerts shown since the last clear, oldest first (tests).
    static const std::vector<SdkAlert>& Shown();
    static void ClearShown();
    // Presses a button of the topmost open alert; false when none is open.
    static bool PressTopmost(int index);
    static size_t OpenCount();
};
} // namespace TKSDKLib
