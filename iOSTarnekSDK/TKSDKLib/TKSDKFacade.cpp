// The facade's set-up and endpoint search, login flows, screens, user centre and sharing.
#include <algorithm>
#include <cstdio>

#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/SdkServices.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"
#include "platform/services/HttpDns.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"

namespace TKSDKLib
{
namespace
{
const char kNoServer[] = "can not connect the server";

// An IPv6 literal goes into a URL in brackets.
std::string UrlHost(const std::string& address)
{
    if (!address.empty() && address.front() != '[' && std::count(address.begin(), address.end(), ':') > 1)
        return "[" + address + "]";
    return address;
}

bool InfoFlag(const char* key)
{
    const PlistValue* value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    return value && value->AsBoolean() && *value->AsBoolean();
}

std::string InfoText(const char* key)
{
    const PlistValue* value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    return value && value->AsString() ? *value->AsString() : std::string();
}

bool Blank(const Text& t)
{
    return !t || t->empty();
}
} // namespace

// ---- set-up and endpoints

void TKSDK::initTalkingDataADTracingSDK(const std::string& appId, const std::string& channelId)
{
    AdTracking::Start(appId, channelId);
}

bool TKSDK::checkSDKInitParams() const
{
    InnerIdentity id = InnerObject::instance().Identity();
    return !id.gameAppId.empty() && !id.appSecret.empty() && !m_UrlSet.empty() && !m_HostSet.empty();
}

void TKSDK::checkAppSecret(const std::string& /*unused*/)
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("current_sig");
    defaults.removeObjectForKey("sig_life");
    defaults.removeObjectForKey("sig_get_time");
    defaults.synchronize();
}

void TKSDK::SetUrl(std::vector<std::string> urls, std::vector<std::string> hosts)
{
    m_UrlSet = std::move(urls);
    m_HostSet = std::move(hosts);
    if (!m_UrlSet.empty() && !m_HostSet.empty())
    {
        HttpDns::ReporterSetAppKey(InfoText("COOPERATOR_APPID"));
        HttpDns::ReporterEnable(std::string(), std::string());
    }
}

void TKSDK::init(const std::string& appId, const std::string& appSecret, bool evaluation)
{
    m_Status = 0;
    InnerObject& store = InnerObject::instance();
    {
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        store.gameAppId = appId;
        store.appSecret = appSecret;
    }
    if (!checkSDKInitParams())
    {
        if (m_Delegate)
            m_Delegate->onInit(-10002, 0, "sdk_init_params_error", -1);
        return;
    }
    setBaseUrl(m_UrlSet[0]);
    m_IsEvaluation = evaluation;
    checkAppSecret();
    updateDeviceInfo();
    createKeychainItem(m_KeychainFolder.empty()
                           ? AppendPathName(AppendPathName(GetUserHomeFolder(), "Library"), "Keychains")
                           : m_KeychainFolder,
                       appId);
    m_PurchaseMan = &PurchaseManager::shared();
    m_PurchaseMan->setTheDelegate(m_Delegate);
    store.load();
    m_ReqType = 1;
    SigResult success = [this](const std::string& sig, int64_t life, int index) {
        NetWorkRoute::storeSig(sig, life);
        m_PurchaseMan->reOrder("*");
        if (m_Delegate)
            m_Delegate->onInit(0, m_ReqType, std::string(), index);
        Fetch3rdLoginablePlatformSet();
        PostHttpDnsUseInfo();
    };
    SigFailure failure = [this](const std::string& message, int code, int index) {
        if (m_Delegate)
            m_Delegate->onInit(code, m_ReqType, message, index);
    };
    getSig(appId, appSecret, 0, int(m_UrlSet.size()), success, failure);
    if (InfoFlag("IS_TEST"))
        TKAlertView::showAlertView("httpdns is test flag!");
}

void TKSDK::getSig(const std::string& appId, const std::string& secret, int k, int n, SigResult success,
                   SigFailure failure)
{
    if (k >= n)
    {
        m_ReqType = 2;
        getHostIp(0, int(m_HostSet.size()), success, failure);
        return;
    }
    m_UrlIndex = k;
    NetWorkRoute::instance().accessSig(
        appId, secret,
        [success, k](const std::string& sig, int64_t life) { DispatchMainAsync([=] { success(sig, life, k); }); },
        [this, appId, secret, k, n, success, failure](const std::string& message, int code) {
            DispatchMainAsync([=, this] {
                if (code != -9999)
                {
                    failure(message, code, k);
                    return;
                }
                const int next = k + 1;
                if (next >= n)
                {
                    m_ReqType = 2;
                    getHostIp(0, int(m_HostSet.size()), success, failure);
                    return;
                }
                setBaseUrl(m_UrlSet[size_t(next)]);
                getSig(appId, secret, next, n, success, failure);
            });
        });
}

void TKSDK::getHostIp(int k, int n, SigResult success, SigFailure failure)
{
    if (k >= n || k >= int(m_HostSet.size()))
    {
        m_ReqType = 0;
        m_UrlIndex = -1;
        failure(kNoServer, -9999, -1);
        return;
    }
    m_UrlIndex = k;
    HttpDns::ResolveAsync(m_HostSet[size_t(k)], [this, k, n, success, failure](const std::vector<std::string>& entries) {
        DispatchMainAsync([=, this] {
            if (entries.size() < 2)
            {
                getHostIp(k + 1, n, success, failure);
                return;
            }
            m_HostIp = entries[0];
            setBaseUrl("https://" + UrlHost(entries[0]) + "/");
            InnerIdentity id = InnerObject::instance().Identity();
            getSig(
                id.gameAppId, id.appSecret,
                [success, k](const std::string& sig, int64_t life) {
                    DispatchMainAsync([=] { success(sig, life, k); });
                },
                [this, k, n, success, failure](const std::string& message, int code) {
                    DispatchMainAsync([=, this] {
                        if (code != -9999)
                            failure(message, code, k);
                        else if (k + 1 < n)
                            getHostIp(k + 1, n, success, failure);
                        else
                        {
                            m_ReqType = 0;
                            m_UrlIndex = -1;
                            failure(message, -9999, -1);
                        }
                    });
                });
        });
    });
}

void TKSDK::getSig(const std::string& appId, const std::string& secret,
                   std::function<void(const std::string&, int64_t)> success,
                   std::function<void(const std::string&, int)> failure)
{
    NetWorkRoute::instance().accessSig(appId, secret, std::move(success), std::move(failure));
}

void TKSDK::Fetch3rdLoginablePlatformSet()
{
    const bool evaluation = m_IsEvaluation;
    DispatchGlobalAsync([evaluation] { NetWorkRoute::instance().Fetch3rdLoginablePlatformSet(evaluation); });
}

void TKSDK::PostHttpDnsUseInfo()
{
    NetWorkRoute::instance().PostHttpDnsUseInfo(m_ReqType == 2);
}

// ---- login flows

std::string TKSDK::cancelAutoLogin() const
{
    std::lock_guard<std::recursive_mutex> lock(m_CancelLock);
    return m_IsCancelAutoLogin;
}

void TKSDK::setCancelAutoLogin(const std::string& flag)
{
    std::lock_guard<std::recursive_mutex> lock(m_CancelLock);
    m_IsCancelAutoLogin = flag;
}

void TKSDK::RefuseInput(const std::string& messageKey)
{
    SdkAlertBox::Show(SdkAlert{SdkText("sdk_msg_tips"), SdkText(messageKey), SdkText("sdk_btn_ok"), {}});
    m_Status = 0;
}

template <typename Request>
void TKSDK::LoginFrame(Request request, LoginResult success, LoginFailure failure, bool guest)
{
    TKAlertView::showIndicator();
    request(
        [this, success, guest](Text token) {
            if (guest)
            {
                InnerObject& store = InnerObject::instance();
                {
                    std::lock_guard<std::recursive_mutex> lock(store.Lock());
                    store.guestName = store.username;
                }
                store.saveGuestToKeyChain();
                TKAlertView::hideIndicator();
                m_Status = 2;
                if (success)
                    success(token);
                return;
            }
            TKAlertView::hideIndicator();
            if (success)
                success(token);
            m_Status = 2;
        },
        [this, failure, guest](const std::string& message, int code) {
            if (guest)
            {
                TKAlertView::hideIndicator();
                m_Status = 0;
            }
            else
            {
                m_Status = 0;
                TKAlertView::hideIndicator();
            }
            if (failure)
                failure(message, code);
        });
}

void TKSDK::fastLogin(LoginResult success, LoginFailure failure)
{
    if (m_Status == 1 || m_Status == 2)
        return;
    m_Status = 1;
    LoginFrame([](LoginSuccess ok, MessageFailure fail) { NetWorkRoute::instance().accessToken(ok, fail); },
               std::move(success), std::move(failure), true);
}

void TKSDK::loginWithAuthonCode(const Text& code, const Text& token, const std::string& platform,
                                LoginResult success, LoginFailure failure)
{
    if (m_Status == 1 || m_Status == 2)
        return;
    m_Status = 1;
    const std::string c = code.value_or(std::string()), t = token.value_or(std::string());
    if (c.empty() && t.empty())
    {
        RefuseInput("sdk_authon_code_nil");
        return;
    }
    LoginFrame(
        [c, t, platform](LoginSuccess ok, MessageFailure fail) {
            NetWorkRoute::instance().accessTokenByAuthonCode(c, t, platform, ok, fail);
        },
        std::move(success), std::move(failure), false);
}

void TKSDK::loginWithToken(const Text& token, const Text& openId, LoginResult success, LoginFailure failure)
{
    if (m_Status == 1 || m_Status == 2)
        return;
    m_Status = 1;
    if (Blank(token) || Blank(openId))
    {
        RefuseInput("sdk_authon_code_nil");
        return;
    }
    const std::string t = *token, o = *openId;
    LoginFrame([t, o](LoginSuccess ok, MessageFailure fail) { NetWorkRoute::instance().accessTokenWithToken(t, o, ok, fail); },
               std::move(success), std::move(failure), false);
}

void TKSDK::loginWithUserName(const std::string& name, const std::string& password, LoginResult success,
                              LoginFailure failure)
{
    if (m_Status == 1 || m_Status == 2)
        return;
    m_Status = 1;
    std::string sealed;
    if (!password.empty())
    {
        auto protectedText = Utils::PWDexporter(password, InnerObject::instance().Identity().appSecret);
        if (!protectedText)
        {
            RefuseInput("sdk_data_error");
            return;
        }
        sealed = *protectedText;
    }
    LoginFrame(
        [name, sealed](LoginSuccess ok, MessageFailure fail) {
            NetWorkRoute::instance().accessTokenUserName(name, sealed, ok, fail);
        },
        std::move(success), std::move(failure), false);
}

void TKSDK::logout()
{
    m_Status = 0;
    ITKAuthon::Logout();
}

void TKSDK::AutoFastLogin(UIView* host)
{
    if (m_Status == 2)
        logout();
    {
        std::lock_guard<std::recursive_mutex> lock(m_CancelLock);
        if (m_IsCancelAutoLogin == "1")
        {
            m_IsCancelAutoLogin = "0";
            return;
        }
    }
    InnerObject& store = InnerObject::instance();
    const bool guest = store.isFastUser();
    LoginResult success = [this, guest](Text token) {
        DispatchMainAsync([this, guest, token] {
            std::lock_guard<std::recursive_mutex> lock(m_CancelLock);
            if (m_IsCancelAutoLogin == "1")
            {
                m_IsCancelAutoLogin = "0";
                m_Status = 0;
                return;
            }
            ShowLoginTipView(nullptr);
            if (!m_Delegate)
                return;
            if (guest)
                m_Delegate->onFastLogin(token, std::string(), 0);
            else
                m_Delegate->onLogin(token, std::string(), 0);
        });
    };
    LoginFailure failure = [this, host](const std::string&, int) {
        DispatchMainAsync([this, host] {
            std::lock_guard<std::recursive_mutex> lock(m_CancelLock);
            if (m_IsCancelAutoLogin == "1")
            {
                m_IsCancelAutoLogin = "0";
                m_Status = 0;
                return;
            }
            showUserUI(host);
        });
    };
    if (guest)
        fastLogin(success, failure);
    else
    {
        InnerIdentity id = store.Identity();
        loginWithToken(id.token, id.openid, success, failure);
    }
}

void TKSDK::ThirdPlatformLoginCallBack(const std::map<std::string, std::string>& answer)
{
    auto get = [&answer](const char* key) -> Text {
        auto it = answer.find(key);
        return it == answer.end() ? Text() : Text(it->second);
    };
    // The refresh token is a secret too and stays out of the log with the code and the token.
    std::string shown = "{";
    for (const auto& [key, value] : answer)
        if (key != "Code" && key != "Token" && key != "RefreshToken")
            shown += (shown.size() > 1 ? ", " : "") + key + " = " + value;
    shown += "}";
    ConsolePrintf("ThirdPlatformLoginCallBack ....... %s .... \n", shown.c_str());
    const std::string platform = get("Platform").value_or(std::string());
    Text code, token;
    if (platform == "gamecenter")
    {
        code = std::string();
        token = RSAKeyUtil().RSAPwd(get("Token").value_or("") + "|" + get("NickName").value_or(""),
                                    InnerObject::instance().Identity().appSecret);
    }
    else if (platform == "qq")
    {
        code = get("OpenId");
        token = get("Token");
    }
    else if (platform == "sina")
    {
        code = get("UserId");
        token = get("Token");
    }
    else
    {
        code = get("Code");
        token = get("Token");
    }
    TKSDK& sdk = instance();
    sdk.loginWithAuthonCode(
        code, token, platform,
        [&sdk](Text result) {
            InnerObject::instance().hideUser();
            if (sdk.m_Delegate)
                sdk.m_Delegate->onLogin(result, std::nullopt, 0);
        },
        [&sdk](const std::string& message, int code) {
            ITKAuthon::Logout();
            if (code == 10072)
                SdkAlertBox::Show(SdkAlert{SdkText("sdk_msg_tips"), message, SdkText("sdk_btn_ok"), {}});
            else if (code == 10004)
                SdkAlertBox::Show(SdkAlert{SdkText("alert_title"), SdkText("tokenBecomeInvalid"), SdkText("alert_ok"),
                                           {SdkText("alert_cancle")}});
            else
            {
                TKAlertView::showAlertView(message, code);
                if (code == 10071)
                    TKView::Open("MainView", 200, 0, nullptr);
            }
            if (sdk.m_Delegate)
                sdk.m_Delegate->onLogin(std::nullopt, message, code);
        });
}

// ---- screens

CGRect TKSDK::WindowRectFor(double width, double height, int rotation)
{
    const long w = long(width), h = long(height);
    if ((rotation == 1 && w < h) || (rotation == 0 && h < w))
        return CGRectMake(0, 0, height, width);
    return CGRectMake(0, 0, width, height);
}

CGRect TKSDK::windowRect() const
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    return WindowRectFor(screen.size.width, screen.size.height, m_Rotation);
}

void TKSDK::showUser(UIView* host)
{
    if (m_Status == 2)
        logout();
    showUserUI(host);
}

void TKSDK::showUserUI(UIView* host)
{
    if (SdkInterface::rootView())
        return;
    if (SdkInterface::openview())
        closeOpenView();
    UIView* parent = host ? host : UIWindow::keyWindow();
    const CGRect rect = windowRect();
    SdkInterface::setWinRect(rect);
    auto* background = SdkViews::Make<BgView>(rect);
    if (parent)
        parent->addSubview(background);
    SdkInterface::setRootView(background);
    SdkInterface::setGesturesDisabled(true);
    const bool hasAccounts = !InnerObject::instance().users.empty();
    TKView* first = TKView::Open(hasAccounts ? "MainView2" : "EntryView", 0, 0, nullptr);
    if (!first)
    {
        // Without its screen the background would swallow the game's touches for good.
        InnerObject::instance().closeRootView();
        SdkInterface::setGesturesDisabled(false);
    }
    else
    {
        auto* indicator = SdkViews::Make<TKIndicator>(rect);
        background->addSubview(indicator);
        indicator->setHidden(true);
        SdkInterface::setIndicator(indicator);
        ConsolePrintf("sdk: %s opened\n", first->className());
    }
    std::lock_guard<std::recursive_mutex> lock(m_CancelLock);
    m_IsCancelAutoLogin = "1";
    m_Status = 0;
}

void TKSDK::ShowLoginTipView(UIView* parent)
{
    if (SdkInterface::rootView())
        return;
    if (!parent)
        parent = UIWindow::keyWindow();
    TKView* tip = TKView::Load("LoginTipView");
    if (!tip)
        return;
    if (parent)
        parent->addSubview(tip);
    tip->ShowRight2Left(0, -50, nullptr);
}

void TKSDK::showOpenView()
{
    if (SdkInterface::openview())
        return;
    TKView* view = TKView::Load("OpenView");
    if (!view)
        return;
    if (UIWindow* window = UIWindow::keyWindow())
        window->addSubview(view);
    SdkInterface::setOpenview(view);
}

void TKSDK::closeOpenView()
{
    if (UIView* view = SdkInterface::openview())
    {
        SdkViews::Discard(view);
        SdkInterface::setOpenview(nullptr);
    }
}

void TKSDK::OpenUserCenter(const Text& path)
{
    if (m_Status != 2 || SdkInterface::rootView())
        return;
    const CGRect rect = windowRect();
    SdkInterface::setWinRect(rect);
    auto* plain = SdkViews::Make<UIView>(rect);
    if (UIWindow* window = UIWindow::keyWindow())
        window->addSubview(plain);
    SdkInterface::setRootView(plain);
    const std::string address = m_BaseUrl + (Blank(path) ? std::string("usercenter/getusercenterjsp") : *path);
    TKView* view = TKView::Load("UserCenterView", &address);
    if (!view)
    {
        // An empty root left open would keep every later interface from opening.
        InnerObject::instance().closeRootView();
        return;
    }
    view->ShowRight2Left(0, 0, nullptr);
    auto* indicator = SdkViews::Make<TKIndicator>(rect);
    indicator->setHidden(true);
    plain->addSubview(indicator);
    SdkInterface::setIndicator(indicator);
}

void TKSDK::SharePicture(const std::map<std::string, std::string>& dict)
{
    instance().Share(std::string("picture_content"), &dict);
}

void TKSDK::ShareLinkContent(const std::map<std::string, std::string>& dict)
{
    instance().Share(std::string("linktext_content"), &dict);
}

void TKSDK::Share(const Text& kind, const std::map<std::string, std::string>* dict)
{
    if (!kind || !dict || m_Status != 2 || kind->empty())
        return;
    auto platform = dict->find("platform");
    if (platform == dict->end() || platform->second.empty())
        return;
    if (ITKAuthon::CanShare(ITKAuthon::GetPlatformTypeByname(platform->second)) != 0)
        return;
    if (*kind == "picture_content")
        ITKAuthon::SharePicture(*dict);
    else if (*kind == "linktext_content")
        ITKAuthon::ShareGameApp(*dict);
    else
        ConsolePrintf("TK Log: <== %s ==>\n", "share type is error ..... ");
}

int64_t TKSDK::GetLoginPlatform() const
{
    return Utils::FetchUserTypeByName(InnerObject::instance().Identity().username);
}

std::string TKSDK::GetUserRoleId() const
{
    InnerObject& store = InnerObject::instance();
    std::lock_guard<std::recursive_mutex> lock(store.Lock());
    return store.userInfo.is_object() ? JsonText(store.userInfo, "RoleId") : std::string();
}

void TKSDK::ResetForTesting()
{
    m_Status = 0;
    m_ReqType = 0;
    m_UrlIndex = -1;
    m_IsEvaluation = false;
    m_Rotation = 1;
    m_HostIp.clear();
    m_UserAgreeMentUrl.clear();
    m_UrlSet.clear();
    m_HostSet.clear();
    m_Delegate = nullptr;
    m_PurchaseMan = nullptr;
    setCancelAutoLogin("0");
}

} // namespace TKSDKLib
