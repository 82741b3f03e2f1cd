#pragma once
// Binding a mobile number to the logged-in account (accountBindPhone) and removing it
// (unbindPhoneView), the guest tips that complete a guest login after four seconds
// (YKTipsView), and the guest upgrade to a phone-bound or named account (YKUpdateView). Each
// loads its panel from the layout file of its name; controls are found by tag:
//   accountBindPhone  1 number, 2 code, 3 password; 10 code button, 11 confirm; 40 account line
//   unbindPhoneView   1 number, 2 code; 10 code button, 11 confirm; 40 account line
//   YKTipsView        1 the guest line, 2 the upgrade button
//   YKUpdateView      1 number, 2 code, 3 password (mobile mode), 4 name, 5 password,
//                     6 repetition (name mode); 10 code button, 20 mobile tab, 21 name tab,
//                     31-33 the mobile rows, 34-36 the name rows, 40 the guest line
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountViewKit.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"

class NSTimer;

namespace TKSDKLib
{
// The two phone screens: one code request ("bind" or "unbind") and one confirmation.
class PhoneCodeView : public TKView
{
public:
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    void onClick();
    // Asks for a code sent to the number of the number field.
    void requestCode();
    void startTimer();
    UIView* phonetext() const;
    UIView* codetext() const;
    UIButton* smsBtn() const;
    UIButton* confirmBtn() const;
    UILabel* tipsInfo() const;
    SmsCountdown& countdown() { return m_Countdown; }
    int requestSmsTime() const { return m_Countdown.secondsLeft(); }

protected:
    PhoneCodeView(std::string className, std::string operation)
        : TKView(std::move(className)), m_Operation(std::move(operation))
    {
    }
    bool binding() const { return m_Operation == "bind"; }
    // The signed random text is sent with the pending account name, which is then cleared.
    void SendCodeRequest(const std::string& number, const std::string& signedRand);
    // After the server's yes: the record saved, the success alert, the slide out by (dx, dy).
    void Confirmed(const std::string& successKey, double dx, double dy);

private:
    std::string m_Operation;
    SmsCountdown m_Countdown;
};

class accountBindPhone : public PhoneCodeView
{
public:
    accountBindPhone() : PhoneCodeView("accountBindPhone", "bind") {}
    using PhoneCodeView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void getPhoneMsg() { requestCode(); }
    void bindPhone();
    UIButton* bindbtn() const { return confirmBtn(); }
};

class unbindPhoneView : public PhoneCodeView
{
public:
    unbindPhoneView() : PhoneCodeView("unbindPhoneView", "unbind") {}
    using PhoneCodeView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void getCheckMessage() { requestCode(); }
    void unbindPhone();
};

class YKTipsView : public TKView
{
public:
    YKTipsView() : TKView("YKTipsView") {}
    ~YKTipsView() override;
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void setUsertoken(const Text& token);
    void toYKUpdateView();
    std::vector<TKView*> findAllUplevelView() const;
    void clearUplevels();
    void startTimer();
    void fireMethod(const NSTimer& timer);
    int tipstime() const { return m_Tipstime; }
    bool timerRunning() const;
    UILabel* usertips() const;

private:
    std::vector<TKView*> m_UplevelViews;
    std::shared_ptr<NSTimer> m_Tipstimer;
    int m_Tipstime = 0;
    Text m_Yktoken;
};

class YKUpdateView : public TKView
{
public:
    YKUpdateView() : TKView("YKUpdateView") {}
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void OnClick();
    void toOpenWebView();
    void Switch2SJAccountUI();
    void Switch2GXAccountUI();
    // Hides the mobile rows and shows the name rows when true; the opposite when false.
    void hideUIElement(bool hide);
    void toGetSms();
    void toAccessSms(const std::string& number, const std::string& signedRand);
    void startTimer();
    void UpdateAndEnterGame();
    void toUpdateYkAccount(const std::string& account, const std::string& password, const std::string& sms);
    void toLogin(const std::string& account, const std::string& password);
    void toMainView2();

    bool isSJUI() const { return m_IsSJUI; }
    UIView* field(int tag) const;
    UIButton* button(int tag) const;
    SmsCountdown& countdown() { return m_Countdown; }
    const std::vector<uint8_t>& imagedata(int index) const { return m_Images[index]; }

private:
    std::vector<uint8_t> m_Images[4];
    bool m_IsSJUI = true;
    SmsCountdown m_Countdown;
};

// The tab images of the upgrade screen, in the order of imagedata 0 to 3.
extern const char* const kUpgradeTabImages[4];
} // namespace TKSDKLib
