/*
 * Carries script actions to the account SDK and SDK results back to the scripts. An action name
 * enters DoAction, which calls the SDK; the SDK answers through TKSDKDelegate, which flattens the
 * result into string fields and raises a named event on the service. Init creates the delegate and
 * the "setParma" action hands it to the SDK, so Init has to run first or the SDK is given a null
 * delegate. The login-requested flag, kept outside the class, decides what a "login" action does.
 */
#include "QuarnEngine/SDK/GateSDK/GateSDKiOS.h"

#include <cstdio>
#include <cstdlib>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/iTK.h"
#include "platform/uikit/NSBundle.h"

namespace
{
std::string Decimal(int value)
{
    // The longest 32-bit value, "-2147483648", needs 11 characters and a terminator, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// An absent text argument reaches the scripts as "".
std::string TextOf(const TKSDKLib::Text& text)
{
    return text.value_or(std::string());
}
} // namespace

TKSDKDelegate::TKSDKDelegate(GateSDK* service) : m_Unisdk(service)
{
    ConsolePrintf("GateSDK: the SDK delegate is ready\n");
}

// Every SDK result below goes through here; with a null service the event is dropped.
void TKSDKDelegate::Raise(const std::string& name, const ParamMap& fields)
{
    if (m_Unisdk)
        m_Unisdk->OnCallback(name, fields);
}

// Joins the token and the configured channel id: token "abc" with channel "7" gives "abc$$$7". The
// token is dereferenced unchecked, so callers test it first, as both login handlers do.
std::string TKSDKDelegate::Token(const TKSDKLib::Text& token) const
{
    return *token + "$$$" + GetGateSDKSettings().channelId;
}

void TKSDKDelegate::onRegister(const TKSDKLib::Text& username, int code, const TKSDKLib::Text& message)
{
    Raise("onRegister", {{"username", TextOf(username)}, {"code", Decimal(code)}, {"errorMsg", TextOf(message)}});
}

// Raises the same "onLogin" event as the ordinary login, so scripts need one handler for both. A
// failure here has the fixed flag "-1"; the SDK's code is not passed on.
void TKSDKDelegate::onFastLogin(const TKSDKLib::Text& token, const TKSDKLib::Text& message, int /*code*/)
{
    if (token)
        Raise("onLogin", {{"flag", "0"}, {"userId", TKSDKLib::iTK::getUserId()}, {"token", Token(token)}});
    else
        Raise("onLogin", {{"flag", "-1"}, {"msg", TextOf(message)}});
}

void TKSDKDelegate::onLogin(const TKSDKLib::Text& token, const TKSDKLib::Text& message, int code)
{
    // The presence of a token decides success, not the code. Success carries flag "0", the user id
    // and the joined token; failure carries the SDK's own code and message, without those two
    // fields.
    if (token)
        Raise("onLogin", {{"flag", "0"}, {"userId", TKSDKLib::iTK::getUserId()}, {"token", Token(token)}});
    else
        Raise("onLogin", {{"flag", Decimal(code)}, {"msg", TextOf(message)}});
}

void TKSDKDelegate::onInit(int code, int /*reqType*/, const std::string& /*message*/, int /*stopIndex*/)
{
    Raise("onInit", {{"flag", Decimal(code)}});
}

void TKSDKDelegate::onShowNote()
{
    Raise("onShowNote", {});
}

void TKSDKDelegate::sigIsInvalid()
{
    Raise("onSigInvalid", {});
}

// The SDK gives no details with this result, so the flag and message are constants.
void TKSDKDelegate::hasPaymentNotFinish()
{
    Raise("onHasPaymentNotFinish", {{"flag", "-1"}, {"msg", "hasPaymentNotFinish"}});
}

void TKSDKDelegate::placeTheOrderSucc(int code, const TKSDKLib::Text& info, const TKSDKLib::Text& /*billId*/,
                                      const TKSDKLib::Text& orderId)
{
    // Code 0 raises no event, so a script waiting for "onPlaceOrder" hears nothing in that case.
    // paymentSucc follows the same rule for "onPay".
    if (code == 0)
        return;
    Raise("onPlaceOrder", {{"flag", Decimal(code)}, {"msg", TextOf(info)}, {"au_orderId", TextOf(orderId)}});
}

void TKSDKDelegate::paymentSucc(int code, const TKSDKLib::Text& info, const TKSDKLib::Text& billId,
                                const TKSDKLib::Text& orderId, const TKSDKLib::Text& receipt, uint64_t receiptLength)
{
    if (code == 0)
        return;
    // The given length can only shorten the receipt: 10 characters with length 4 become the first
    // 4, while length 20 leaves all 10.
    std::string cut = TextOf(receipt);
    if (receiptLength < cut.size())
        cut.resize(size_t(receiptLength));
    Raise("onPay", {{"flag", Decimal(code)},
                    {"msg", TextOf(info)},
                    {"billd_id", TextOf(billId)},
                    {"au_orderId", TextOf(orderId)},
                    {"receiptinfo", cut}});
}

// Unlike the two handlers above, this reports every code, 0 included, and the order id travels as
// "orderId" rather than "au_orderId".
void TKSDKDelegate::deliverySucc(int code, const TKSDKLib::Text& info, const TKSDKLib::Text& billId,
                                 const TKSDKLib::Text& orderId)
{
    Raise("onDelivery",
          {{"flag", Decimal(code)}, {"msg", TextOf(info)}, {"billd_id", TextOf(billId)}, {"orderId", TextOf(orderId)}});
}

void TKSDKDelegate::getCurrencyTypeBack(const TKSDKLib::Text& currency, const TKSDKLib::Text& productId)
{
    Raise("onGetCurrencyTypeBack", {{"currencyType", TextOf(currency)}, {"proudctId", TextOf(productId)}});
}

// The caller owns the returned object.
GateSDKiOS* GateSDKiOS::Create()
{
    return new GateSDKiOS();
}

// Clears the SDK's registration only if it is still this object's current delegate, so a delegate
// set by another service stays in place. This comes before the delete, while the pointer is still
// valid to compare.
GateSDKiOS::~GateSDKiOS()
{
    if (TKSDKLib::TKSDK::instance().delegate() == m_Delegate)
        TKSDKLib::TKSDK::instance().setDelegate(nullptr);
    delete m_Delegate;
}

// May be called again: a fresh delegate takes over and the earlier one is parked in m_Retired
// instead of being deleted. Clearing the login flag makes the next "login" action try the
// automatic login again.
void GateSDKiOS::Init()
{
    ConsolePrintf("GateSDK: init\n");
    TKSDKDelegate* previous = m_Delegate;
    m_Delegate = new TKSDKDelegate(this);
    if (previous)
        m_Retired.emplace_back(previous);
    GateSDK_SetLoginRequested(false);
}

// "channelName" is a constant, m_ChannelId stays empty until "setParma" has run, and an unknown
// key gives an empty text.
std::string GateSDKiOS::GetInitParamByName(const std::string& key) const
{
    if (key == "channelName")
        return "tarnek";
    if (key == "\t")
        return m_ChannelId;
    return std::string();
}

std::string GateSDKiOS::GetPackageName()
{
    const PlistValue* value = NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier");
    // A missing entry and one that is not a text both give an empty result.
    return value && value->AsString() ? *value->AsString() : std::string();
}

// Takes in two different ids: m_ChannelId is what the scripts sent, while m_AppId is the channel
// id from the settings and is the one the SDK is started with. The agreement address and base URL
// are set before init is called.
void GateSDKiOS::SetParma(const ParamMap& params)
{
    const GateSDKSettings& settings = GetGateSDKSettings();
    TKSDKLib::iTK::SetUserAgreeMentUrl(settings.agreementUrl);
    m_ChannelId = GetParam(params, "channelIdenfy");
    m_AppId = settings.channelId;
    // Only the exact text "true" switches this on; "1", "TRUE" or a missing entry leave it off.
    const bool evaluation = GetParam(params, "evaluation") == "true";
    m_AppSecret = settings.appSecret;
    m_BaseUrl = settings.baseUrl;
    TKSDKLib::iTK::SetBaseUrl({m_BaseUrl}, {settings.host});
    TKSDKLib::iTK::init(m_AppId, m_AppSecret, evaluation, 1, m_Delegate);
    TKSDKLib::iTK::initTalkingData(settings.analyticsKey, std::string("AppStore"));
}

// Actions without a result, and unknown names, return an empty text. Numbers arrive as text and go
// through atoi, so for "pay" a productCash of "6" becomes 6 and a missing one becomes 0.
std::string GateSDKiOS::DoAction(const std::string& name, const ParamMap& params)
{
    using TKSDKLib::iTK;
    if (name == "setParma")
        SetParma(params);
    else if (name == "login")
    {
        // The first "login" after Init tries the automatic login; later ones open the SDK's user
        // view. "autoLogin" sets the same flag, so a "login" after it also opens the view.
        if (!GateSDK_LoginRequested())
        {
            iTK::AutoLogin();
            GateSDK_SetLoginRequested(true);
        }
        else
            iTK::showUser(nullptr);
    }
    else if (name == "logout")
    {
        iTK::logout();
        // "onLogout" is raised from here, not by a delegate method, and before the user view is
        // shown. This branch does not touch the login flag itself.
        if (m_Delegate && m_Delegate->unisdk())
            m_Delegate->unisdk()->OnCallback("onLogout", {});
        iTK::showUser(nullptr);
    }
    else if (name == "pay")
        iTK::paymentForProducts(GetParam(params, "productId"), std::atoi(GetParam(params, "productCash").c_str()),
                                GetParam(params, "orderId"), std::atoi(GetParam(params, "serverId").c_str()),
                                GetParam(params, "callbackUrl"), "applepay", GetParam(params, "currency"),
                                GetParam(params, "ext_info"));
    else if (name == "reOrderRequest")
        iTK::reOrderRequest();
    else if (name == "getAppId")
        return m_AppId;
    else if (name == "getInitParamByName")
        return GetInitParamByName(GetParam(params, "key"));
    else if (name == "getChannelId")
        return "202";
    else if (name == "autoLogin")
    {
        iTK::AutoLogin();
        GateSDK_SetLoginRequested(true);
    }
    else if (name == "showUserCenter")
        iTK::OpenUserCenter();
    else if (name == "getPackageName")
        return GetPackageName();
    else if (name == "showNote")
    {
        // No SDK call is involved: the action comes straight back as an "onShowNote" event, or
        // does nothing before Init.
        if (m_Delegate)
            m_Delegate->onShowNote();
    }
    else if (name == "setUserZizurExtInfo")
    {
        const TKSDKLib::iTK::Dictionary info = {{"ServerInfo", GetParam(params, "extinfo")}};
        iTK::SubmitExtendInfo(&info);
    }
    else if (name == "setSendLog")
        iTK::setSendLog(GetParam(params, "enable") == "true");
    else if (name == "getProductInfoFromAppStore")
        iTK::getProductInfoFromAppStore(GetParam(params, "productId"));
    return std::string();
}
