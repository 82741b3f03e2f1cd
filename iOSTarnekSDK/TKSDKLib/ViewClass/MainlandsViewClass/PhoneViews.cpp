#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/PhoneViews.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/LoginKit.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIViewAnimation.h"

namespace TKSDKLib
{
const char* const kUpgradeTabImages[4] = {"tksdk_new_kszc_segbtn", "tksdk_new_kszc_segbtn1",
                                          "tksdk_new_kszc_segbtn_red_right", "tksdk_new_kszc_segbtn_white_left"};

namespace
{
void DataError(TKView& view)
{
    view.generalIvalidInputAlert("消息提示", "用户数据处理错误，请重新再试", "确定");
}

std::string PendingAccount()
{
    InnerObject& store = InnerObject::instance();
    std::lock_guard<std::recursive_mutex> lock(store.Lock());
    return store.toregAccount;
}

// The stored record of the current account takes the account's present kind and is saved.
void SaveCurrentKind(const std::string& key)
{
    InnerObject& store = InnerObject::instance();
    std::lock_guard<std::recursive_mutex> lock(store.Lock());
    Json record = store.getUserData(key).value_or(Json::object());
    if (!record.is_object())
        record = Json::object();
    record["usertype"] = store.usertype;
    record["showtype"] = store.showtype;
    store.updateUser(key, &record, true);
}

// Runs a server answer on a later main-queue turn, while the screen still lives.
template <typename F>
void OnMain(const TKView* screen, F work)
{
    DispatchMainAsync([screen, work] {
        if (SdkViews::IsAlive(screen))
            work();
    });
}
} // namespace

// ---- the phone screens

UIView* PhoneCodeView::phonetext() const { return LoginTagged(content(), 1); }
UIView* PhoneCodeView::codetext() const { return LoginTagged(content(), 2); }
UIButton* PhoneCodeView::smsBtn() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 10)); }
UIButton* PhoneCodeView::confirmBtn() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 11)); }
UILabel* PhoneCodeView::tipsInfo() const { return dynamic_cast<UILabel*>(LoginTagged(content(), 40)); }

void PhoneCodeView::initMe()
{
    TKView::initMe();
    m_Countdown.stop();
}

void PhoneCodeView::finiMe()
{
    m_Countdown.stop();
    TKView::finiMe();
}

void PhoneCodeView::onClick()
{
    LoginResign(codetext());
    LoginResign(phonetext());
}

void PhoneCodeView::startTimer()
{
    m_Countdown.setLabel("获取验证码");
    m_Countdown.start(smsBtn());
}

void PhoneCodeView::requestCode()
{
    const std::string number = LoginFieldText(phonetext());
    if (number.empty() || (binding() && !Utils::isMobileNumber(number)))
    {
        generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        return;
    }
    NetWorkRoute::instance().accessSmsRandSign(
        PendingAccount(), number, m_Operation, [this, number](int code, Text rand, Text message) {
            OnMain(this, [this, number, code, rand, message] {
                if (code != 0)
                {
                    TKAlertView::showAlertView(message.value_or(std::string()), code);
                    return;
                }
                auto sign = Utils::RSARandSign(rand.value_or(std::string()), InnerObject::instance().Identity().appSecret);
                if (!sign)
                {
                    DataError(*this);
                    return;
                }
                SendCodeRequest(number, *sign);
            });
        });
}

void PhoneCodeView::SendCodeRequest(const std::string& number, const std::string& signedRand)
{
    std::string account;
    {
        InnerObject& store = InnerObject::instance();
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        account = store.toregAccount;
        store.toregAccount.clear();
    }
    TKAlertView::showIndicator();
    NetWorkRoute::instance().accessRequestSms(number, account, m_Operation, signedRand, [this](int code) {
        OnMain(this, [this, code] {
            TKAlertView::hideIndicator();
            if (code != 0)
            {
                TKAlertView::showAlertView(std::string(), code);
                return;
            }
            startTimer();
            if (binding())
                if (UIButton* confirm = confirmBtn())
                    confirm->setEnabled(true);
            generalIvalidInputAlert2("alert_message", "phone_msg_send", "alert_ok");
        });
    });
}

void PhoneCodeView::Confirmed(const std::string& successKey, double dx, double dy)
{
    SaveCurrentKind(InnerObject::instance().Identity().username);
    TKAlertView::hideIndicator();
    generalIvalidInputAlert2("alert_message", successKey, "alert_ok");
    UIView* panel = content();
    if (!panel)
    {
        CloseScreen(this);
        return;
    }
    const CGPoint c = CentreFor(SdkInterface::winRect(), width(), height());
    SdkAnimator::instance().Animate(panel, "slideOut", 0.5, CGRectMake(c.x + dx, c.y + dy, width(), height()), 0.0,
                                    [this] {
                                        if (TKView* up = upLevelView(); up && SdkViews::IsAlive(up))
                                            up->toRefresh();
                                        CloseScreen(this);
                                    });
}

void accountBindPhone::initMe()
{
    PhoneCodeView::initMe();
    if (UIButton* confirm = bindbtn())
        confirm->setEnabled(false);
    if (UILabel* tips = tipsInfo())
        tips->setText(std::string("即将绑定手机的账号为: ") + InnerObject::instance().Identity().username);
}

void accountBindPhone::bindPhone()
{
    const std::string code = LoginFieldText(codetext());
    if (!Utils::checkUserSmsAvailable(code))
    {
        generalIvalidInputAlert2("alert_title", "sms_can_not_be_null", "alert_ok");
        return;
    }
    TKAlertView::showIndicator();
    NetWorkRoute::instance().toAccountBindPhone(LoginFieldText(phonetext()), code, [this](int result, Text message) {
        OnMain(this, [this, result, message] {
            if (result != 0)
            {
                TKAlertView::hideIndicator();
                TKAlertView::showAlertView(message.value_or(std::string()), result);
                return;
            }
            Confirmed("account_bind_succ", 200, 0);
        });
    });
}

std::function<void()> accountBindPhone::actionNamed(const std::string& name)
{
    if (name == "onClick")
        return [this] { onClick(); };
    if (name == "getPhoneMsg")
        return [this] { getPhoneMsg(); };
    if (name == "bindPhone")
        return [this] { bindPhone(); };
    return TKView::actionNamed(name);
}

void unbindPhoneView::initMe()
{
    PhoneCodeView::initMe();
    InnerObject& store = InnerObject::instance();
    std::string number;
    {
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        number = store.toBindAccount;
        store.toBindAccount.clear();
    }
    if (UILabel* tips = tipsInfo())
        tips->setText(std::string("即将解绑手机的账号为: ") + store.Identity().username);
    if (auto* field = dynamic_cast<UITextField*>(phonetext()))
        field->setText(number);
}

void unbindPhoneView::unbindPhone()
{
    const std::string code = LoginFieldText(codetext());
    if (!Utils::checkUserSmsAvailable(code))
    {
        generalIvalidInputAlert2("alert_title", "sms_can_not_be_null", "alert_ok");
        return;
    }
    TKAlertView::showIndicator();
    NetWorkRoute::instance().toUnbindCellPhone(code, [this](int result, Text message) {
        OnMain(this, [this, result, message] {
            if (result != 0)
            {
                TKAlertView::hideIndicator();
                TKAlertView::showAlertView(message.value_or(std::string()), result);
                return;
            }
            Confirmed("account_unbind_succ", 0, 200);
        });
    });
}

std::function<void()> unbindPhoneView::actionNamed(const std::string& name)
{
    if (name == "onClick")
        return [this] { onClick(); };
    if (name == "getCheckMessage")
        return [this] { getCheckMessage(); };
    if (name == "unbindPhone")
        return [this] { unbindPhone(); };
    return TKView::actionNamed(name);
}

// ---- the guest tips

YKTipsView::~YKTipsView()
{
    if (m_Tipstimer)
        m_Tipstimer->invalidate();
}

UILabel* YKTipsView::usertips() const { return dynamic_cast<UILabel*>(LoginTagged(content(), 1)); }

void YKTipsView::initMe()
{
    TKView::initMe();
    m_Yktoken.reset();
    m_Tipstimer.reset();
    m_Tipstime = 0;
    if (UILabel* tips = usertips())
        tips->setText(std::string("游客") + InnerObject::instance().Identity().username + "登录中...");
}

void YKTipsView::setUsertoken(const Text& token)
{
    m_Yktoken = token;
    m_UplevelViews = findAllUplevelView();
    clearUplevels();
    startTimer();
}

std::vector<TKView*> YKTipsView::findAllUplevelView() const
{
    std::vector<TKView*> chain;
    for (TKView* view = upLevelView(); view && SdkViews::IsAlive(view); view = view->upLevelView())
    {
        if (std::find(chain.begin(), chain.end(), view) != chain.end())
            break;
        chain.push_back(view);
    }
    return chain;
}

void YKTipsView::clearUplevels()
{
    for (TKView* view : m_UplevelViews)
        CloseScreen(view);
    // The views beneath are gone: nothing to return to.
    setUpLevelView(nullptr);
}

void YKTipsView::startTimer()
{
    if (m_Tipstimer)
        m_Tipstimer->invalidate();
    m_Tipstime = 4;
    m_Tipstimer = NSTimer::scheduledTimer(1.0, true, [this](NSTimer& timer) { fireMethod(timer); });
}

void YKTipsView::fireMethod(const NSTimer& timer)
{
    if (!m_Tipstimer || &timer != m_Tipstimer.get())
        return;
    if (--m_Tipstime > 0)
        return;
    m_Tipstimer->invalidate();
    m_Tipstimer.reset();
    const Text token = m_Yktoken;
    InnerObject::instance().hideUser();
    if (ITKSDKDelegate* d = LoginDelegate())
        d->onFastLogin(token, std::nullopt, 0);
}

bool YKTipsView::timerRunning() const
{
    return m_Tipstimer && m_Tipstimer->isValid();
}

void YKTipsView::toYKUpdateView()
{
    TKSDK::instance().logout();
    if (m_Tipstimer)
        m_Tipstimer->invalidate();
    m_Tipstimer.reset();
    OpenSdkScreen("YKUpdateView", -200, 0, nullptr);
    CloseScreen(this);
}

void YKTipsView::finiMe()
{
    m_UplevelViews.clear();
    if (m_Tipstimer && m_Tipstimer->isValid())
        m_Tipstimer->invalidate();
    m_Tipstimer.reset();
    m_Yktoken.reset();
    TKView::finiMe();
}

std::function<void()> YKTipsView::actionNamed(const std::string& name)
{
    if (name == "toYKUpdateView")
        return [this] { toYKUpdateView(); };
    return TKView::actionNamed(name);
}

// ---- the guest upgrade

UIView* YKUpdateView::field(int tag) const { return LoginTagged(content(), tag); }
UIButton* YKUpdateView::button(int tag) const { return dynamic_cast<UIButton*>(LoginTagged(content(), tag)); }

void YKUpdateView::initMe()
{
    TKView::initMe();
    const std::string bundle = Utils::getCurrentSDKBundle();
    for (int i = 0; i < 4; ++i)
    {
        m_Images[i].clear();
        if (bundle.empty())
            continue;
        std::ifstream in(bundle + "/" + kUpgradeTabImages[i] + ".png", std::ios::binary);
        if (in)
            m_Images[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    m_IsSJUI = true;
    for (int tag : {20, 21})
        if (UIButton* tab = button(tag))
            tab->setCornerRadius(0.0);
    m_Countdown.stop();
    if (auto* info = dynamic_cast<UILabel*>(field(40)))
        info->setText(std::string("即将升级的游客账号为：") + InnerObject::instance().Identity().username);
}

void YKUpdateView::finiMe()
{
    for (auto& image : m_Images)
        image.clear();
    m_Countdown.stop();
    TKView::finiMe();
}

void YKUpdateView::OnClick()
{
    for (int tag = 1; tag <= 6; ++tag)
        LoginResign(field(tag));
}

void YKUpdateView::toOpenWebView()
{
    OpenSdkScreen("TkWebView", 0, 0, this);
}

void YKUpdateView::hideUIElement(bool hide)
{
    for (int tag = 31; tag <= 33; ++tag)
        if (UIView* row = field(tag))
            row->setHidden(hide);
    for (int tag = 34; tag <= 36; ++tag)
        if (UIView* row = field(tag))
            row->setHidden(!hide);
}

void YKUpdateView::Switch2SJAccountUI()
{
    if (UIButton* tab = button(21))
        tab->setImageNames(kUpgradeTabImages[1], kUpgradeTabImages[1]);
    if (UIButton* tab = button(20))
        tab->setImageNames(kUpgradeTabImages[0], kUpgradeTabImages[0]);
    hideUIElement(false);
    m_IsSJUI = true;
}

void YKUpdateView::Switch2GXAccountUI()
{
    if (UIButton* tab = button(21))
        tab->setImageNames(kUpgradeTabImages[2], kUpgradeTabImages[2]);
    if (UIButton* tab = button(20))
        tab->setImageNames(kUpgradeTabImages[3], kUpgradeTabImages[3]);
    hideUIElement(true);
    m_IsSJUI = false;
}

void YKUpdateView::startTimer()
{
    m_Countdown.setLabel("获取验证码");
    m_Countdown.start(button(10));
}

void YKUpdateView::toGetSms()
{
    const std::string number = LoginFieldText(field(1));
    if (number.empty() || !Utils::isMobileNumber(number))
    {
        generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        return;
    }
    TKAlertView::showIndicator();
    const std::string user = InnerObject::instance().Identity().username;
    NetWorkRoute::instance().accessSmsRandSign(user, number, "upgrade", [this, number](int code, Text rand, Text message) {
        OnMain(this, [this, number, code, rand, message] {
            TKAlertView::hideIndicator();
            if (code != 0)
            {
                TKAlertView::showAlertView(message.value_or(std::string()), code);
                return;
            }
            auto sign = Utils::RSARandSign(rand.value_or(std::string()), InnerObject::instance().Identity().appSecret);
            if (!sign)
            {
                DataError(*this);
                return;
            }
            toAccessSms(number, *sign);
        });
    });
}

void YKUpdateView::toAccessSms(const std::string& number, const std::string& signedRand)
{
    TKAlertView::showIndicator();
    const std::string user = InnerObject::instance().Identity().username;
    NetWorkRoute::instance().accessRequestSms(number, user, "upgrade", signedRand, [this](int code) {
        OnMain(this, [this, code] {
            TKAlertView::hideIndicator();
            if (code != 0)
            {
                TKAlertView::showAlertView(std::string(), code);
                return;
            }
            startTimer();
            generalIvalidInputAlert2("alert_message", "phone_msg_send", "alert_ok");
        });
    });
}

void YKUpdateView::UpdateAndEnterGame()
{
    static const char* const kPwdTitle = "密码无效";
    static const char* const kPwdMessage = "请输入6-18位的密码，其中不能包括中文和空格!";
    InnerObject& store = InnerObject::instance();
    if (m_IsSJUI)
    {
        const std::string number = LoginFieldText(field(1));
        const std::string sms = LoginFieldText(field(2));
        const std::string password = LoginFieldText(field(3));
        if (number.empty() || !Utils::isMobileNumber(number))
            return generalIvalidInputAlert2("alert_title", "phone_can_not_be_null", "alert_ok");
        if (!Utils::checkUserSmsAvailable(sms))
            return generalIvalidInputAlert("消息提示", "验证码错误", "确定");
        if (!Utils::checkUserPwdAvailable(password))
            return generalIvalidInputAlert(kPwdTitle, kPwdMessage, "确定");
        {
            std::lock_guard<std::recursive_mutex> lock(store.Lock());
            store.toBindIsPhone = true;
            store.toBindAccount = number;
        }
        toUpdateYkAccount(number, password, sms);
        return;
    }
    const std::string name = LoginFieldText(field(4));
    const std::string password = LoginFieldText(field(5));
    if (!Utils::checkUserNameAvailable(name))
        return generalIvalidInputAlert("用户名无效", "请输入3-16位小写字母、数字或下划线，并以小写字母开头！", "确定");
    if (!Utils::checkUserPwdAvailable(password))
        return generalIvalidInputAlert(kPwdTitle, kPwdMessage, "确定");
    if (password != LoginFieldText(field(6)))
        return generalIvalidInputAlert2("alert_message", "pwds_not_match", "alert_ok");
    TKAlertView::showIndicator();
    NetWorkRoute::instance().accessAvailableAccount(name, [this, name, password](int code) {
        OnMain(this, [this, name, password, code] {
            TKAlertView::hideIndicator();
            if (code != 0)
            {
                TKAlertView::showAlertView(std::string(), code);
                return;
            }
            {
                InnerObject& store = InnerObject::instance();
                std::lock_guard<std::recursive_mutex> lock(store.Lock());
                store.toBindIsPhone = false;
                store.toBindAccount = name;
            }
            toUpdateYkAccount(name, password, std::string());
        });
    });
}

void YKUpdateView::toUpdateYkAccount(const std::string& account, const std::string& password, const std::string& sms)
{
    TKAlertView::showIndicator();
    auto encrypted = Utils::PWDexporter(password, InnerObject::instance().Identity().appSecret);
    if (!encrypted)
    {
        TKAlertView::hideIndicator();
        DataError(*this);
        return;
    }
    NetWorkRoute::instance().accessBindGuestAccount(
        account, *encrypted, sms, [this, account, password](int code, Text message) {
            OnMain(this, [this, account, password, code, message] {
                TKAlertView::hideIndicator();
                if (code != 0)
                {
                    TKAlertView::showAlertView(message.value_or(std::string()), code);
                    return;
                }
                toLogin(account, password);
            });
        });
}

void YKUpdateView::toLogin(const std::string& account, const std::string& password)
{
    InnerObject& store = InnerObject::instance();
    std::string current;
    {
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        if (store.username != account)
            return;
        Json record = store.getUserData(store.toBindAccount).value_or(Json::object());
        if (!record.is_object())
            record = Json::object();
        record["usertype"] = store.usertype;
        record["showtype"] = store.showtype;
        current = store.username;
        store.updateUser(store.toBindAccount, &record, true);
        store.updateUser(current);
        current = store.username;
    }
    TKAlertView::showIndicator();
    TKSDK::instance().loginWithUserName(
        current, password,
        [](Text result) {
            TKAlertView::hideIndicator();
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(result, std::nullopt, 0);
        },
        [](const std::string& message, int code) {
            TKAlertView::hideIndicator();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(std::nullopt, message, code);
        });
}

void YKUpdateView::toMainView2()
{
    OpenSdkScreen("MainView2", 0, 200, nullptr);
    CloseScreen(this);
}

std::function<void()> YKUpdateView::actionNamed(const std::string& name)
{
    if (name == "OnClick")
        return [this] { OnClick(); };
    if (name == "toOpenWebView")
        return [this] { toOpenWebView(); };
    if (name == "Switch2SJAccountUI")
        return [this] { Switch2SJAccountUI(); };
    if (name == "Switch2GXAccountUI")
        return [this] { Switch2GXAccountUI(); };
    if (name == "toGetSms")
        return [this] { toGetSms(); };
    if (name == "UpdateAndEnterGame")
        return [this] { UpdateAndEnterGame(); };
    if (name == "toMainView2")
        return [this] { toMainView2(); };
    return TKView::actionNamed(name);
}

void RegisterPhoneScreens()
{
    RegisterSdkScreen("accountBindPhone", [] { return SdkViews::Make<accountBindPhone>(); });
    RegisterSdkScreen("unbindPhoneView", [] { return SdkViews::Make<unbindPhoneView>(); });
    RegisterSdkScreen("YKTipsView", [] { return SdkViews::Make<YKTipsView>(); });
    RegisterSdkScreen("YKUpdateView", [] { return SdkViews::Make<YKUpdateView>(); });
}
} // namespace TKSDKLib
