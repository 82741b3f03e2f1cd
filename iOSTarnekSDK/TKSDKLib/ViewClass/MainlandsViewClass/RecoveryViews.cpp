#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RecoveryViews.h"

#include "base/UnicodeText.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/UIControls.h"

namespace TKSDKLib
{
namespace
{
const char* const kRecoveryOperation = "getbackpasswd";

void SetRecoveryPending(const std::string& value)
{
    std::lock_guard<std::recursive_mutex> lock(InnerObject::instance().Lock());
    InnerObject::instance().toregAccount = value;
}

std::string RecoveryPending()
{
    std::lock_guard<std::recursive_mutex> lock(InnerObject::instance().Lock());
    return InnerObject::instance().toregAccount;
}
} // namespace

// ---- FindPwd

UIButton* FindPwd::smsBtn() const { return dynamic_cast<UIButton*>(FindTagged(content(), 10)); }

std::function<void()> FindPwd::actionNamed(const std::string& name)
{
    if (name == "getCheckMessage")
        return [this] { getCheckMessage(); };
    if (name == "toFindBackPWD")
        return [this] { toFindBackPWD(); };
    if (name == "onClick")
        return [this] { onClick(); };
    if (name == "findAccount")
        return [this] { findAccount(); };
    if (name == "resetPwd")
        return [this] { resetPwd(); };
    return TKView::actionNamed(name);
}

void FindPwd::initMe()
{
    TKView::initMe();
    m_Countdown.clear();
    m_Countdown.setLabel("获取验证码");
}

void FindPwd::finiMe()
{
    m_Countdown.stop();
    TKView::finiMe();
}

void FindPwd::startTimer() { m_Countdown.start(smsBtn()); }

void FindPwd::onClick()
{
    ResignField(phoneText());
    ResignField(check_message_text());
    ResignField(newpwd_text());
}

void FindPwd::getCheckMessage()
{
    const std::string account = FieldText(phoneText());
    const bool sms = !account.empty() && Utils::isMobileNumber(account);
    const bool email = !sms && !account.empty() && Utils::isEmailAddress(account);
    if (!sms && !email)
    {
        generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        return;
    }
    CodeRequestSteps steps;
    steps.randRefused = [](int code, const std::string& message) { TKAlertView::showAlertView(message, code); };
    steps.signFailed = [this] { generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定"); };
    steps.sending = [] { TKAlertView::showIndicator(); };
    steps.done = [this, sms](int code) {
        TKAlertView::hideIndicator();
        if (code != 0)
        {
            TKAlertView::showAlertView(std::string(), code);
            return;
        }
        startTimer();
        generalIvalidInputAlert2("alert_message", sms ? "phone_msg_send" : "email_msg_send", "alert_ok");
    };
    RequestVerificationCode(this, account, email, kRecoveryOperation, std::move(steps));
}

void FindPwd::toFindBackPWD()
{
    const std::string account = FieldText(phoneText());
    const bool sms = !account.empty() && Utils::isMobileNumber(account);
    const bool email = !sms && !account.empty() && Utils::isEmailAddress(account);
    if (!sms && !email)
    {
        generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        return;
    }
    const std::string code = FieldText(check_message_text());
    if (Utf8ToUtf16(code.data(), code.size()).size() != 6)
    {
        generalIvalidInputAlert("提示", "验证码错误", "确定");
        return;
    }
    const std::string password = FieldText(newpwd_text());
    if (!Utils::checkUserPwdAvailable(password))
    {
        generalIvalidInputAlert("密码无效", "请输入6-18位不含中文的密码", "确定");
        return;
    }
    SetNewPassword(account, email, password, code);
}

void FindPwd::SetNewPassword(const std::string& account, bool email, const std::string& password,
                             const std::string& code)
{
    TKAlertView::showIndicator();
    auto sealed = ProtectPassword(password);
    if (!sealed)
    {
        TKAlertView::hideIndicator();
        generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定");
        return;
    }
    auto done = [this](int result, Text message) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (result != 0)
        {
            TKAlertView::showAlertView(message.value_or(std::string()), result);
            return;
        }
        generalIvalidInputAlert2("alert_message", "pwd_reset_succ", "alert_ok");
        finiMe();
        SdkViews::Discard(this);
    };
    if (email)
        NetWorkRoute::instance().toGetbackPwdByEmail(account, code, *sealed, done);
    else
        NetWorkRoute::instance().toGetbackPwdByCellphone(account, code, *sealed, done);
}

void FindPwd::findAccount()
{
    const std::string code = FieldText(check_message_text()), account = FieldText(phoneText());
    if (code.empty())
    {
        generalIvalidInputAlert2("alert_title", "sms_can_not_be_null", "alert_ok");
        return;
    }
    if (account.empty() || !Utils::isMobileNumber(account))
    {
        generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        return;
    }
    SetRecoveryPending(account + "|" + code);
    SetFieldText(check_message_text(), std::string());
    SetFieldText(phoneText(), std::string());
    OpenResetPwd(this);
}

void FindPwd::resetPwd()
{
    const std::string account = FieldText(phoneText());
    if (account.empty())
    {
        generalIvalidInputAlert("警告信息", "手机号不能为空！", "确定");
        return;
    }
    if (!Utils::isMobileNumber(account))
    {
        generalIvalidInputAlert("提示", "手机号码错误，请输入正确的手机号码", "确定");
        return;
    }
    SetRecoveryPending(account);
    OpenResetPwd(this);
}

// ---- ResetPwd

ResetPwd* OpenResetPwd(TKView* from)
{
    return dynamic_cast<ResetPwd*>(TKView::Open("ResetPwd", 200, 0, from));
}

std::function<void()> ResetPwd::actionNamed(const std::string& name)
{
    if (name == "savePwd")
        return [this] { savePwd(); };
    if (name == "onClick")
        return [this] { onClick(); };
    return TKView::actionNamed(name);
}

void ResetPwd::initMe()
{
    TKView::initMe();
    m_PreView = nullptr;
}

void ResetPwd::finiMe()
{
    m_PreView = nullptr;
    TKView::finiMe();
}

void ResetPwd::ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView)
{
    TKView::ShowRight2Left(offsetX, offsetY, upLevelView);
    m_PreView = upLevelView;
}

void ResetPwd::onClick()
{
    ResignField(pwd_text());
    ResignField(pwd_text2());
}

void ResetPwd::savePwd()
{
    const std::string pending = RecoveryPending();
    const size_t bar = pending.find('|');
    const bool twoParts = bar != std::string::npos && pending.find('|', bar + 1) == std::string::npos;
    if (!twoParts || bar == 0 || bar + 1 == pending.size())
    {
        generalIvalidInputAlert("警告信息", "手机号码或验证码错误，请返回上级界面重新操作", "确定");
        return;
    }
    const std::string phone = pending.substr(0, bar), code = pending.substr(bar + 1);
    const std::string password = FieldText(pwd_text()), again = FieldText(pwd_text2());
    if (password.empty() || again.empty())
    {
        generalIvalidInputAlert2("alert_title", "pwd_can_not_be_null", "alert_ok");
        return;
    }
    if (password != again)
    {
        generalIvalidInputAlert2("alert_message", "pwds_not_match", "alert_ok");
        return;
    }
    if (!Utils::checkUserPwdAvailable(password))
    {
        generalIvalidInputAlert("密码无效", "请输入6-18位的密码，其中不能包括中文!", "确定");
        return;
    }
    TKAlertView::showIndicator();
    auto sealed = ProtectPassword(password);
    if (!sealed)
    {
        TKAlertView::hideIndicator();
        generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定");
        return;
    }
    NetWorkRoute::instance().toGetbackPwdByCellphone(phone, code, *sealed, [this](int result, Text message) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (result != 0)
        {
            TKAlertView::showAlertView(message.value_or(std::string()), result);
            return;
        }
        SetRecoveryPending(std::string());
        generalIvalidInputAlert2("alert_message", "pwd_reset_succ", "alert_ok");
        if (m_PreView && SdkViews::IsAlive(m_PreView))
        {
            m_PreView->finiMe();
            SdkViews::Discard(m_PreView);
        }
        finiMe();
        SdkViews::Discard(this);
    });
}
} // namespace TKSDKLib
