#pragma once
// What the registration, recovery and binding screens share: their controls found by tag in
// the panel of a layout file, the code button's one-minute countdown on the views' clock, and
// the three steps of asking the server for a verification code (a random value, signed under
// the application key, then the request). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"

class NSTimer;
class UIButton;

namespace TKSDKLib
{
class ITKSDKDelegate;

// The first view of that tag in the tree (the root included); null when none.
UIView* FindTagged(UIView* root, int tag);
// A text field's text ("" for anything else or null), set, and keyboard given up.
std::string FieldText(const UIView* field);
void SetFieldText(UIView* field, const std::string& text);
void ResignField(UIView* field);

// A code button's countdown: 60 ticks of one second; while it runs the button is disabled and
// shows its disabled title "<label> <seconds left>". Ticks of a replaced timer are ignored.
// The timer never outlives its countdown (a screen freed without finiMe stops it too).
class SmsCountdown
{
public:
    static constexpr int kSeconds = 60;
    SmsCountdown() = default;
    SmsCountdown(const SmsCountdown&) = delete;
    SmsCountdown& operator=(const SmsCountdown&) = delete;
    ~SmsCountdown() { stop(); }

    // The label of the disabled title ("获取验证码", or the text of "resendsms").
    void setLabel(const std::string& label) { m_Label = label; }
    // Starts again at 60 seconds (a running timer is dropped) and disables the button.
    void start(UIButton* button);
    // Invalidates and drops the timer; the button is left as it is.
    void stop();
    // As stop, and no seconds are left (a screen's initial state).
    void clear()
    {
        stop();
        m_Left = 0;
    }
    bool running() const;
    int secondsLeft() const { return m_Left; }
    const std::string& disabledTitle() const { return m_DisabledTitle; }
    // One tick of a timer (the current one counts, others are ignored).
    void tick(const NSTimer& timer);

private:
    void ShowTitle();
    std::shared_ptr<NSTimer> m_Timer;
    UIButton* m_Button = nullptr;
    std::string m_NormalTitle;
    std::string m_Label = "获取验证码";
    std::string m_DisabledTitle;
    int m_Left = 0;
};

// Asking for a code sent to a mobile number (or an e-mail address) for an operation
// ("register", "getbackpasswd", "upgrade"). Each step reports to the screen, which decides
// what the player sees. The screen's liveness is checked before any report.
struct CodeRequestSteps
{
    // The random value was refused (code, the server's message).
    std::function<void(int code, const std::string& message)> randRefused;
    // The random value could not be signed.
    std::function<void()> signFailed;
    // The signed value is about to be sent (the screen may show its indicator).
    std::function<void()> sending;
    // The code request's answer (0: the code is on its way).
    std::function<void(int code)> done;
};
void RequestVerificationCode(const UIView* screen, const std::string& target, bool email, const std::string& operation,
                             CodeRequestSteps steps);

// The delegate of the facade, when set.
ITKSDKDelegate* SdkDelegate();
// The password protected under the application key; nothing when that fails.
std::optional<std::string> ProtectPassword(const std::string& password);
} // namespace TKSDKLib
