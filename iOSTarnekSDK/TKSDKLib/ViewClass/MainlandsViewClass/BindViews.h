#pragma once
// Upgrading a guest account: BindView takes the name (or mobile number) the guest becomes,
// BindPwdView the password for a name, BindPhoneView the password and SMS code for a number;
// after the upgrade the new account logs in with the token the server returned. Tags:
//   BindView       1 account, 40 the line naming the guest
//   BindPwdView    1 password, 2 repetition
//   BindPhoneView  1 password, 3 SMS code, 10 resend button
#include <string>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountViewKit.h"

namespace TKSDKLib
{
class BindView : public TKView
{
public:
    BindView() : TKView("BindView") {}
    using TKView::initMe;
    void initMe() override;
    void onClick();
    void onOK();
    void Bind(const std::string& account);
    std::function<void()> actionNamed(const std::string& name) override;
    UIView* accountText() const { return FindTagged(content(), 1); }
};

class BindPwdView : public TKView
{
public:
    BindPwdView() : TKView("BindPwdView") {}
    virtual void onClick();
    virtual void onOK();
    // Makes the upgraded account current and logs it in with its new token.
    void _login();
    std::function<void()> actionNamed(const std::string& name) override;
    UIView* pwd() const { return FindTagged(content(), 1); }
    UIView* pwd2() const { return FindTagged(content(), 2); }

protected:
    explicit BindPwdView(std::string className) : TKView(std::move(className)) {}
    void SendUpgrade(const std::string& password, const std::string& sms);
};

class BindPhoneView : public BindPwdView
{
public:
    BindPhoneView() : BindPwdView("BindPhoneView") {}
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    void startTimer();
    void onClick() override;
    // Restarts the countdown and asks the server for a new code.
    void onResend();
    void onOK() override;
    std::function<void()> actionNamed(const std::string& name) override;
    UIView* sms() const { return FindTagged(content(), 3); }
    UIButton* resend() const;
    SmsCountdown& countdown() { return m_Countdown; }

private:
    SmsCountdown m_Countdown;
};
} // namespace TKSDKLib
