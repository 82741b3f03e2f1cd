#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RegisterViews.h"

#include <fstream>
#include <iterator>

#include "base/Logging.h"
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
const char* const kRegBadPassword = "请输入6-18位的密码，其中不能包括中文!";
const char* const kRegBadPasswordOrBlank = "请输入6-18位的密码，其中不能包括中文和空格!";

void StoreRegField(std::string& field, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> lock(InnerObject::instance().Lock());
    field = value;
}

std::string RegPendingAccount()
{
    std::lock_guard<std::recursive_mutex> lock(InnerObject::instance().Lock());
    return InnerObject::instance().toregAccount;
}

// The facade's login of a newly registered account: the interface closes and the game hears
// onLogin, or the game hears the failure and the player sees it.
void LoginNewAccount(const std::string& account, const std::string& password)
{
    TKSDK::instance().login(
        account, password,
        [](Text token) {
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = SdkDelegate())
                d->onLogin(token, std::nullopt, 0);
        },
        [](const std::string& message, int code) {
            if (ITKSDKDelegate* d = SdkDelegate())
                d->onLogin(std::nullopt, message, code);
            TKAlertView::showAlertView(message, code);
        });
}
} // namespace

// ---- RegisterView

UIView* RegisterView::accountText() const { return FindTagged(content(), 1); }

std::function<void()> RegisterView::actionNamed(const std::string& name)
{
    if (name == "onOK")
        return [this] { onOK(); };
    if (name == "onClick")
        return [this] { onClick(); };
    return TKView::actionNamed(name);
}

void RegisterView::onClick() { ResignField(accountText()); }

void RegisterView::onOK()
{
    const std::string name = FieldText(accountText());
    if (name.empty())
    {
        generalIvalidInputAlert2("alert_title", "account_can_not_be_null", "alert_ok");
        return;
    }
    TKAlertView::showIndicator();
    NetWorkRoute::instance().accessAvailableAccount(name, [this](int code) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (code != 0)
        {
            TKAlertView::showAlertView(std::string(), code);
            return;
        }
        Register(FieldText(accountText()));
    });
}

void RegisterView::Register(const std::string& name)
{
    InnerObject& store = InnerObject::instance();
    StoreRegField(store.toregAccount, name);
    if (Utils::isMobileNumber(name))
    {
        {
            std::lock_guard<std::recursive_mutex> lock(store.Lock());
            store.toregIsPhone = true;
        }
        // A number registers by SMS: the fast registration's mobile form takes it from here.
        if (TKView* fast = TKView::Open("FastRegisterView", 200, 0, this))
            SetFieldText(FindTagged(fast->content(), 1), name);
        return;
    }
    if (Utils::checkUserNameAvailable(name))
    {
        {
            std::lock_guard<std::recursive_mutex> lock(store.Lock());
            store.toregIsPhone = false;
        }
        TKView::Open("RegisterPwdView", 200, 0, this);
        return;
    }
    generalIvalidInputAlert("用户名无效", "请输入3-16位小写字母或数字，并以小写字母开头！", "确定");
}

// ---- RegisterPwdView

UIView* RegisterPwdView::pwd() const { return FindTagged(content(), 1); }
UIView* RegisterPwdView::pwd2() const { return FindTagged(content(), 2); }

std::function<void()> RegisterPwdView::actionNamed(const std::string& name)
{
    if (name == "onOK")
        return [this] { onOK(); };
    if (name == "onClick")
        return [this] { onClick(); };
    return TKView::actionNamed(name);
}

void RegisterPwdView::onClick()
{
    ResignField(pwd());
    ResignField(pwd2());
}

void RegisterPwdView::onOK()
{
    const std::string password = FieldText(pwd()), again = FieldText(pwd2());
    if (!pwd() || password.empty() || again.empty())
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
        generalIvalidInputAlert("密码无效", kRegBadPassword, "确定");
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
    NetWorkRoute::instance().accessRegisterAccount(RegPendingAccount(), *sealed, std::string(), [this](int code, Text message) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (code != 0)
        {
            TKAlertView::showAlertView(message.value_or(std::string()), code);
            return;
        }
        generalIvalidInputAlert("恭喜您", "账号注册成功！", "确定");
        _login();
    });
}

void RegisterPwdView::_login() { LoginNewAccount(RegPendingAccount(), FieldText(pwd())); }

// ---- RegisterPhoneSmsView

UIView* RegisterPhoneSmsView::sms() const { return FindTagged(content(), 3); }
UIButton* RegisterPhoneSmsView::resend() const { return dynamic_cast<UIButton*>(FindTagged(content(), 10)); }

std::function<void()> RegisterPhoneSmsView::actionNamed(const std::string& name)
{
    if (name == "onResend")
        return [this] { onResend(); };
    return RegisterPwdView::actionNamed(name);
}

void RegisterPhoneSmsView::initMe()
{
    TKView::initMe();
    m_Countdown.setLabel(SdkText("resendsms"));
    startTimer();
}

void RegisterPhoneSmsView::finiMe()
{
    m_Countdown.stop();
    TKView::finiMe();
}

void RegisterPhoneSmsView::startTimer() { m_Countdown.start(resend()); }

void RegisterPhoneSmsView::onClick()
{
    RegisterPwdView::onClick();
    ResignField(sms());
}

void RegisterPhoneSmsView::onResend()
{
    if (UIButton* b = resend())
        b->setEnabled(false);
    startTimer();
    // A restarted countdown without a new code would leave the player waiting for nothing.
    const std::string number = RegPendingAccount();
    CodeRequestSteps steps;
    steps.randRefused = [](int code, const std::string& message) { TKAlertView::showAlertView(message, code); };
    steps.signFailed = [this] { generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定"); };
    steps.done = [](int code) {
        if (code != 0)
            TKAlertView::showAlertView(std::string(), code);
    };
    RequestVerificationCode(this, number, false, "register", std::move(steps));
}

void RegisterPhoneSmsView::onOK()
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
        generalIvalidInputAlert("密码无效", kRegBadPassword, "确定");
        return;
    }
    TKAlertView::showIndicator();
    auto sealed = ProtectPassword(password);
    if (!sealed)
    {
        TKAlertView::hideIndicator();
        return;
    }
    NetWorkRoute::instance().accessRegisterAccount(RegPendingAccount(), *sealed, code, [this](int result, Text message) {
        if (!SdkViews::IsAlive(this))
            return;
        TKAlertView::hideIndicator();
        if (result != 0)
        {
            TKAlertView::showAlertView(message.value_or(std::string()), result);
            return;
        }
        generalIvalidInputAlert("恭喜您", "账号注册成功！", "确定");
        _login();
    });
}

// ---- FastRegisterView

const char* const kFastRegisterTabImages[4] = {"tksdk_new_kszc_segbtn", "tksdk_new_kszc_segbtn1",
                                               "tksdk_new_kszc_segbtn_red_right", "tksdk_new_kszc_segbtn_white_left"};

namespace
{
std::vector<uint8_t> FastRegisterBundleImage(const std::string& name)
{
    const std::string bundle = Utils::getCurrentSDKBundle();
    if (bundle.empty())
        return {};
    std::ifstream in(bundle + "/" + name + ".png", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tab images as colours too: the bundle's images may be missing.
const UIColor kFastRegisterTabColours[4] = {UIColor{0.2f, 0.55f, 0.95f, 1.0f}, UIColor{0.85f, 0.86f, 0.9f, 1.0f},
                                UIColor{0.2f, 0.55f, 0.95f, 1.0f}, UIColor{0.85f, 0.86f, 0.9f, 1.0f}};
} // namespace

UIView* FastRegisterView::field(int tag) const { return FindTagged(content(), tag); }
UIButton* FastRegisterView::button(int tag) const { return dynamic_cast<UIButton*>(FindTagged(content(), tag)); }
std::string FastRegisterView::segImage() const { return kFastRegisterTabImages[m_SegImage]; }
std::string FastRegisterView::segImage1() const { return kFastRegisterTabImages[m_SegImage1]; }

std::function<void()> FastRegisterView::actionNamed(const std::string& name)
{
    if (name == "Switch2SJAccountUI")
        return [this] { Switch2SJAccountUI(); };
    if (name == "Switch2GXAccountUI")
        return [this] { Switch2GXAccountUI(); };
    if (name == "OnClick")
        return [this] { OnClick(); };
    if (name == "toGetSms")
        return [this] { toGetSms(); };
    if (name == "toFastRegister")
        return [this] { toFastRegister(); };
    if (name == "toOpenWebView")
        return [this] { toOpenWebView(); };
    return TKView::actionNamed(name);
}

void FastRegisterView::initMe()
{
    TKView::initMe();
    ConsolePrintf("sdk: %s opened\n", className());
    for (int i = 0; i < 4; ++i)
        m_Images[i] = FastRegisterBundleImage(kFastRegisterTabImages[i]);
    m_IsSJUI = true;
    if (UIButton* b = button(20))
        b->setCornerRadius(0.0);
    if (UIButton* b = button(21))
        b->setCornerRadius(0.0);
    SetTabs(0, 1);
    m_Countdown.stop();
    m_Countdown.setLabel("获取验证码");
}

void FastRegisterView::finiMe()
{
    m_Images[0].clear();
    m_Images[1].clear();
    m_Countdown.stop();
    TKView::finiMe();
}

void FastRegisterView::SetTabs(int mobileImage, int nameImage)
{
    m_SegImage = mobileImage;
    m_SegImage1 = nameImage;
    if (UIButton* b = button(20))
    {
        b->setImageNames(kFastRegisterTabImages[mobileImage], kFastRegisterTabImages[mobileImage]);
        b->setBackgroundColor(kFastRegisterTabColours[mobileImage]);
        b->setTitleColor(mobileImage == 0 ? UIColor{1.0f, 1.0f, 1.0f, 1.0f} : UIColor{0.2f, 0.2f, 0.25f, 1.0f});
    }
    if (UIButton* b = button(21))
    {
        b->setImageNames(kFastRegisterTabImages[nameImage], kFastRegisterTabImages[nameImage]);
        b->setBackgroundColor(kFastRegisterTabColours[nameImage]);
        b->setTitleColor(nameImage == 2 ? UIColor{1.0f, 1.0f, 1.0f, 1.0f} : UIColor{0.2f, 0.2f, 0.25f, 1.0f});
    }
}

void FastRegisterView::Switch2GXAccountUI()
{
    SetTabs(3, 2);
    hideUIElement(true);
    m_IsSJUI = false;
}

void FastRegisterView::Switch2SJAccountUI()
{
    SetTabs(0, 1);
    hideUIElement(false);
    m_IsSJUI = true;
}

void FastRegisterView::hideUIElement(bool hide)
{
    for (int tag : {31, 32, 33})
        if (UIView* row = field(tag))
            row->setHidden(hide);
    for (int tag : {34, 35, 36})
        if (UIView* row = field(tag))
            row->setHidden(!hide);
}

void FastRegisterView::OnClick()
{
    for (int tag = 1; tag <= 6; ++tag)
        ResignField(field(tag));
}

void FastRegisterView::startTimer() { m_Countdown.start(button(10)); }

void FastRegisterView::toGetSms()
{
    const std::string number = FieldText(field(1));
    if (number.empty() || !Utils::isMobileNumber(number))
    {
        generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        return;
    }
    toAccessSms(number);
}

void FastRegisterView::toAccessSms(const std::string& number)
{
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
    steps.sending = [] { TKAlertView::showIndicator(); };
    steps.done = [this](int code) {
        TKAlertView::hideIndicator();
        if (code != 0)
        {
            TKAlertView::showAlertView(std::string(), code);
            return;
        }
        startTimer();
        generalIvalidInputAlert2("alert_message", "phone_msg_send", "alert_ok");
    };
    RequestVerificationCode(this, number, false, "register", std::move(steps));
}

void FastRegisterView::toFastRegister()
{
    if (m_IsSJUI)
    {
        const std::string number = FieldText(field(1)), code = FieldText(field(2)), password = FieldText(field(3));
        if (number.empty() || !Utils::isMobileNumber(number))
            generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        else if (!Utils::checkUserSmsAvailable(code))
            generalIvalidInputAlert("消息提示", "验证码错误", "确定");
        else if (!Utils::checkUserPwdAvailable(password))
            generalIvalidInputAlert("密码无效", kRegBadPasswordOrBlank, "确定");
        else
            toRegister(number, code, password);
        return;
    }
    const std::string name = FieldText(field(4)), password = FieldText(field(5)), again = FieldText(field(6));
    if (!Utils::checkUserNameAvailable(name))
        generalIvalidInputAlert("用户名无效", "请输入3-16位小写字母、数字或下划线，并以小写字母开头！", "确定");
    else if (!Utils::checkUserPwdAvailable(password))
        generalIvalidInputAlert("密码无效", kRegBadPasswordOrBlank, "确定");
    else if (password != again)
        generalIvalidInputAlert2("alert_message", "pwds_not_match", "alert_ok");
    else
        toRegister(name, std::string(), password);
}

void FastRegisterView::toRegister(const std::string& account, const std::string& sms, const std::string& password)
{
    TKAlertView::showIndicator();
    auto sealed = ProtectPassword(password);
    if (!sealed)
    {
        TKAlertView::hideIndicator();
        generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定");
        return;
    }
    NetWorkRoute::instance().accessRegisterAccount(
        account, *sealed, sms, [this, account, password](int code, Text message) {
            if (!SdkViews::IsAlive(this))
                return;
            TKAlertView::hideIndicator();
            if (code != 0)
            {
                if (ITKSDKDelegate* d = SdkDelegate())
                    d->onRegister(account, code, message);
                TKAlertView::showAlertView(message.value_or(std::string()), code);
                return;
            }
            if (ITKSDKDelegate* d = SdkDelegate())
                d->onRegister(account, 0, std::string());
            toLogin(account, password);
        });
}

void FastRegisterView::toLogin(const std::string& account, const std::string& password)
{
    LoginNewAccount(account, password);
}

void FastRegisterView::toOpenWebView() { TKView::Open("TkWebView", 0, 0, this); }
} // namespace TKSDKLib
