#pragma once
// The registration screens: an account name checked against the server (RegisterView), the
// password twice (RegisterPwdView), a mobile registration finished with its SMS code
// (RegisterPhoneSmsView) and the two-form fast registration (FastRegisterView). Each loads its
// panel from the layout file of its name; controls are found by tag:
//   RegisterView          1 account name
//   RegisterPwdView       1 password, 2 repetition
//   RegisterPhoneSmsView  1 password, 2 repetition, 3 SMS code, 10 resend button
//   FastRegisterView      1 number, 2 SMS code, 3 password (mobile form), 4 name, 5 password,
//                         6 repetition (name form), 10 code button, 20 mobile tab, 21 name tab,
//                         31-33 the mobile form's rows, 34-36 the name form's rows
#include <cstdint>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountViewKit.h"

namespace TKSDKLib
{
class RegisterView : public TKView
{
public:
    RegisterView() : TKView("RegisterView") {}
    void onOK();
    void onClick();
    void Register(const std::string& name);
    std::function<void()> actionNamed(const std::string& name) override;
    UIView* accountText() const;
};

class RegisterPwdView : public TKView
{
public:
    RegisterPwdView() : TKView("RegisterPwdView") {}
    virtual void onOK();
    virtual void onClick();
    // The facade's login with the pending account and the typed password.
    void _login();
    std::function<void()> actionNamed(const std::string& name) override;
    UIView* pwd() const;
    UIView* pwd2() const;

protected:
    explicit RegisterPwdView(std::string className) : TKView(std::move(className)) {}
};

class RegisterPhoneSmsView : public RegisterPwdView
{
public:
    RegisterPhoneSmsView() : RegisterPwdView("RegisterPhoneSmsView") {}
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    void onOK() override;
    void onClick() override;
    // Restarts the countdown and asks the server for a new code.
    void onResend();
    void startTimer();
    std::function<void()> actionNamed(const std::string& name) override;
    UIView* sms() const;
    UIButton* resend() const;
    SmsCountdown& countdown() { return m_Countdown; }

private:
    SmsCountdown m_Countdown;
};

class FastRegisterView : public TKView
{
public:
    FastRegisterView() : TKView("FastRegisterView") {}
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    void Switch2SJAccountUI();
    void Switch2GXAccountUI();
    void hideUIElement(bool hide);
    void OnClick();
    void toGetSms();
    void toAccessSms(const std::string& number);
    void startTimer();
    void toFastRegister();
    void toRegister(const std::string& account, const std::string& sms, const std::string& password);
    void toLogin(const std::string& account, const std::string& password);
    void toOpenWebView();
    std::function<void()> actionNamed(const std::string& name) override;

    bool isSJUI() const { return m_IsSJUI; }
    SmsCountdown& countdown() { return m_Countdown; }
    UIView* field(int tag) const;
    UIButton* button(int tag) const;
    // The bytes of the four tab images (empty when the bundle has none).
    const std::vector<uint8_t>& imagedata(int index) const { return m_Images[index]; }
    // The image names the tabs show now (mobile tab, name tab).
    std::string segImage() const;
    std::string segImage1() const;

private:
    void SetTabs(int mobileImage, int nameImage);
    std::vector<uint8_t> m_Images[4];
    int m_SegImage = 0, m_SegImage1 = 1;
    bool m_IsSJUI = true;
    SmsCountdown m_Countdown;
};

// The names of the images of the tabs, in the order of imagedata 0 to 3.
extern const char* const kFastRegisterTabImages[4];
} // namespace TKSDKLib
