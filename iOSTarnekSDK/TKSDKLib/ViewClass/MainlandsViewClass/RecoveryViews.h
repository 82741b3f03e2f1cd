#pragma once
// Recovering a forgotten password: FindPwd takes a mobile number or an e-mail address, asks
// for a code, and sets the new password with it; ResetPwd sets it during a recovery by
// number whose number and code FindPwd recorded ("number|code" in toregAccount). Tags:
//   FindPwd   1 number or address, 2 code, 3 new password, 10 code button
//   ResetPwd  1 password, 2 repetition
#include <string>

#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountViewKit.h"

namespace TKSDKLib
{
class FindPwd : public TKView
{
public:
    FindPwd() : TKView("FindPwd") {}
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    void getCheckMessage();
    void toFindBackPWD();
    void onClick();
    void findAccount();
    void resetPwd();
    void startTimer();
    std::function<void()> actionNamed(const std::string& name) override;

    UIView* phoneText() const { return FindTagged(content(), 1); }
    UIView* check_message_text() const { return FindTagged(content(), 2); }
    UIView* newpwd_text() const { return FindTagged(content(), 3); }
    UIButton* smsBtn() const;
    SmsCountdown& countdown() { return m_Countdown; }

private:
    void SetNewPassword(const std::string& account, bool email, const std::string& password, const std::string& code);
    SmsCountdown m_Countdown;
};

class ResetPwd : public TKView
{
public:
    ResetPwd() : TKView("ResetPwd") {}
    using TKView::initMe;
    void initMe() override;
    void finiMe() override;
    void ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView) override;
    void onClick();
    void savePwd();
    std::function<void()> actionNamed(const std::string& name) override;

    TKView* preView() const { return m_PreView; }
    UIView* pwd_text() const { return FindTagged(content(), 1); }
    UIView* pwd_text2() const { return FindTagged(content(), 2); }

private:
    TKView* m_PreView = nullptr;
};

// Opens ResetPwd above a view (offsets 200, 0), remembering the view that opened it.
ResetPwd* OpenResetPwd(TKView* from);
} // namespace TKSDKLib
