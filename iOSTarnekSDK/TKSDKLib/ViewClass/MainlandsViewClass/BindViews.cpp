#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/BindViews.h"

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/UIControls.h"

namespace TKSDKLib
{
namespace
{
const char* const kBindBadPassword = "请输入6-18位的密码，其中不能包括中文!";

std::string PendingBindAccount()
{
    std::lock_guard<std::recursive_mutex> lock(InnerObject::instance().Lock());
    return InnerObject::instance().toBindAccount;
}
} // namespace

// ---- BindView

std::function<void()> BindView::actionNamed(const std::string& name)
{
    if (name == "onOK")
        return [this] { onOK(); };
    if (name == "onClick")
        return [this] { onClick(); };
    return TKView::actionNamed(name);
}

void BindView::initMe()
{
    TKView::initMe();
    if (auto* tips = dynamic_cast<UILabel*>(FindTagged(content(), 40)))
        tips->setText(InnerObject::instance().Identity().username + "即将被绑定");
}

void BindView::onClick() { ResignField(accountText()); }

void BindView::onOK()
{
    const std::string account = FieldText(accountText());
    if (account.empty())
    {
        generalIvalidInputAlert2("alert_title", "account_can_not_be_null", "alert_ok");
        return;
    }
    TKAlertView::showIndicator();
    NetWorkRoute::instance().accessAvailableAccount(account, [this](int code) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (code != 0)
        {
            TKAlertView::showAlertView(std::string(), code);
            return;
        }
        Bind(FieldText(accountText()));
    });
}

void BindView::Bind(const std::string& account)
{
    InnerObject& store = InnerObject::instance();
    {
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        store.toBindAccount = account;
    }
    if (Utils::isMobileNumber(account))
    {
        {
            std::lock_guard<std::recursive_mutex> lock(store.Lock());
            store.toBindIsPhone = true;
        }
        // A number is bound with a code sent to it: once it is on its way, the code's screen.
        TKAlertView::showIndicator();
        CodeRequestSteps steps;
        steps.randRefused = [](int code, const std::string& message) {
            TKAlertView::hideIndicator();
            TKAlertView::showAlertView(message, code);
        };
        steps.signFailed = [this] {
            TKAlertView::hideIndicator();
            generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定");
        };
        steps.done = [this](int code) {
            TKAlertView::hideIndicator();
            if (code != 0)
            {
                TKAlertView::showAlertView(std::string(), code);
                return;
            }
            TKView::Open("BindPhoneView", 200, 0, this);
        };
        RequestVerificationCode(this, account, false, "upgrade", std::move(steps));
        return;
    }
    if (Utils::checkUserNameAvailable(FieldText(accountText())))
    {
        {
            std::lock_guard<std::recursive_mutex> lock(store.Lock());
            store.toBindIsPhone = false;
        }
        TKView::Open("BindPwdView", 200, 0, this);
        return;
    }
    generalIvalidInputAlert("用户名无效", "请输入3-16位小写字母或数字，并以小写字母开头！", "确定");
}

// ---- BindPwdView

std::function<void()> BindPwdView::actionNamed(const std::string& name)
{
    if (name == "onOK")
        return [this] { onOK(); };
    if (name == "onClick")
        return [this] { onClick(); };
    return TKView::actionNamed(name);
}

void BindPwdView::onClick()
{
    ResignField(pwd());
    ResignField(pwd2());
}

void BindPwdView::onOK()
{
    const std::string password = FieldText(pwd()), again = FieldText(pwd2());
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
        generalIvalidInputAlert("密码无效", kBindBadPassword, "确定");
        return;
    }
    SendUpgrade(password, std::string());
}

void BindPwdView::SendUpgrade(const std::string& password, const std::string& sms)
{
    TKAlertView::showIndicator();
    auto sealed = ProtectPassword(password);
    if (!sealed)
    {
        TKAlertView::hideIndicator();
        generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定");
        return;
    }
    NetWorkRoute::instance().accessBindGuestAccount(PendingBindAccount(), *sealed, sms, [this](int code, Text message) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (code != 0)
        {
            TKAlertView::showAlertView(message.value_or(std::string()), code);
            return;
        }
        _login();
    });
}

void BindPwdView::_login()
{
    InnerObject& store = InnerObject::instance();
    const std::string account = PendingBindAccount();
    std::string kept;
    {
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        if (auto record = store.getUserData(account))
        {
            (*record)["usertype"] = store.usertype;
            (*record)["showtype"] = store.showtype;
            kept = store.username;
            store.updateUser(account, &*record, true);
            store.updateUser(kept);
        }
    }
    // The upgraded account logs in again by its name with an empty password.
    const InnerIdentity id = store.Identity();
    TKAlertView::showIndicator();
    TKSDK::instance().login(
        id.username, std::string(),
        [](Text token) {
            TKAlertView::hideIndicator();
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = SdkDelegate())
                d->onFastLogin(token, std::nullopt, 0);
        },
        [](const std::string& message, int code) {
            TKAlertView::hideIndicator();
            if (ITKSDKDelegate* d = SdkDelegate())
                d->onFastLogin(std::nullopt, message, code);
        });
}

// ---- BindPhoneView

UIButton* BindPhoneView::resend() const { return dynamic_cast<UIButton*>(FindTagged(content(), 10)); }

std::function<void()> BindPhoneView::actionNamed(const std::string& name)
{
    if (name == "onResend")
        return [this] { onResend(); };
    return BindPwdView::actionNamed(name);
}

void BindPhoneView::initMe()
{
    TKView::initMe();
    m_Countdown.setLabel(SdkText("resendsms"));
    startTimer();
}

void BindPhoneView::finiMe()
{
    m_Countdown.stop();
    TKView::finiMe();
}

void BindPhoneView::startTimer() { m_Countdown.start(resend()); }

void BindPhoneView::onClick()
{
    BindPwdView::onClick();
    ResignField(sms());
}

void BindPhoneView::onResend()
{
    if (UIButton* b = resend())
        b->setEnabled(false);
    startTimer();
    CodeRequestSteps steps;
    steps.randRefused = [](int code, const std::string& message) { TKAlertView::showAlertView(message, code); };
    steps.signFailed = [this] { generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定"); };
    steps.done = [](int code) {
        if (code != 0)
            TKAlertView::showAlertView(std::string(), code);
    };
    RequestVerificationCode(this, PendingBindAccount(), false, "upgrade", std::move(steps));
}

void BindPhoneView::onOK()
{
    const std::string password = FieldText(pwd()), code = FieldText(sms());
    if (password.empty() || code.empty())
    {
        generalIvalidInputAlert2("alert_title", password.empty() ? "pwd_can_not_be_null" : "sms_can_not_be_null",
                                 "alert_ok");
        return;
    }
    if (!Utils::checkUserPwdAvailable(password))
    {
        generalIvalidInputAlert("密码无效", kBindBadPassword, "确定");
        return;
    }
    SendUpgrade(password, code);
}
} // namespace TKSDKLib
