/*
 * Gives the game a set of static calls and passes them on to the SDK's singletons, keeping no
 * state here. Purchase calls first ask the facade for its purchase manager and cope with there
 * being none, which is the case before init. A few calls decide something themselves: AutoLogin
 * chooses between a fast login and the account screen, and SubmitExtendInfo merges the game's data
 * into the shared store under its lock.
 */
#include "iOSTarnekSDK/TKSDKLib/iTK.h"

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"
#include "iOSTarnekSDK/TKSDKLib/SdkServices.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"

namespace TKSDKLib
{
void iTK::init(const std::string& appId, const std::string& appSecret, bool evaluation, int rotation,
               ITKSDKDelegate* delegate)
{
    TKSDK& sdk = TKSDK::instance();
    // Rotation is set before the set-up as well, so it is already in place when init runs.
    sdk.setRotation(rotation);
    // Before the set-up, which hands it to the purchase manager.
    sdk.setDelegate(delegate);
    sdk.init(appId, appSecret, evaluation);
}

// Both values must be present and not empty. Otherwise tracking is not started, and the error goes
// to the log and to an alert on screen.
void iTK::initTalkingData(const Text& appKey, const Text& channelId)
{
    if (appKey && !appKey->empty() && channelId && !channelId->empty())
    {
        TKSDK::initTalkingDataADTracingSDK(*appKey, *channelId);
        return;
    }
    ConsolePrintf("initTalkingData params error!\n");
    TKAlertView::showAlertView("initTalkingData params error!");
}

void iTK::SetUserAgreeMentUrl(const std::string& url)
{
    TKSDK::instance().SetUserAgreeMentUrl(url);
}

void iTK::SetBaseUrl(const std::vector<std::string>& urls, const std::vector<std::string>& hosts)
{
    TKSDK::instance().SetUrl(urls, hosts);
}

void iTK::setSendLog(bool enable)
{
    LogUtils::instance().setSendLog(enable);
}

void iTK::showUser(UIView* host)
{
    TKSDK::instance().showUser(host);
}

// Any stored account is enough for the fast login; with none, the player gets the account screen
// instead. Null means that no host view is given.
void iTK::AutoLogin()
{
    if (!InnerObject::instance().users.empty())
        TKSDK::instance().AutoFastLogin(nullptr);
    else
        TKSDK::instance().showUser(nullptr);
}

void iTK::logout()
{
    TKSDK::instance().logout();
}

void iTK::showOpenView()
{
    TKSDK::instance().showOpenView();
}

void iTK::closeOpenView()
{
    TKSDK::instance().closeOpenView();
}

// Passes no path at all, which is distinct from passing an empty one through the other overload.
void iTK::OpenUserCenter()
{
    TKSDK::instance().OpenUserCenter(std::nullopt);
}

void iTK::OpenUserCenter(const std::string& path)
{
    TKSDK::instance().OpenUserCenter(path);
}

std::string iTK::getUserName()
{
    return InnerObject::instance().Identity().username;
}

// The user id handed to the game is the openid of the current identity.
std::string iTK::getUserId()
{
    return InnerObject::instance().Identity().openid;
}

int64_t iTK::GetLoginPlatform()
{
    return TKSDK::instance().GetLoginPlatform();
}

std::string iTK::GetClientIdfaIndentifier()
{
    return TKSDK::instance().GetIDFAIdentifier();
}

std::string iTK::RoleId()
{
    return TKSDK::instance().GetUserRoleId();
}

void iTK::paymentForProducts(const std::string& productId, int productCash, const std::string& orderId, int serverId,
                             const std::string& callbackUrl, const std::string& payType, const std::string& currency,
                             const std::string& extInfo)
{
    TrackEvent("BuyStart");
    // Before the set-up there is no manager to ask.
    if (PurchaseManager* manager = TKSDK::instance().getPurchaseManager())
        manager->payForProducts(productId, productCash, orderId, serverId, callbackUrl, payType, currency, extInfo);
    else
        ConsolePrintf("iTK paymentForProducts PurchaseManager is null, please init sdk first!\n");
}

bool iTK::getProductInfoFromAppStore(const std::string& productId)
{
    PurchaseManager* manager = TKSDK::instance().getPurchaseManager();
    // False therefore also covers a call made too early, not just the manager's own refusal.
    if (!manager)
    {
        ConsolePrintf("iTK getProductInfoFromAppStore PurchaseManager is null, please init sdk first!\n");
        return false;
    }
    return manager->getProductInfoFromAppStore(productId);
}

void iTK::reOrderRequest()
{
    // Unlike the other purchase calls, this one passes silently when there is no manager.
    if (PurchaseManager* manager = TKSDK::instance().getPurchaseManager())
        manager->toStartReoder();
}

void iTK::SubmitExtendInfo(const Dictionary* info)
{
    if (!info)
        return;
    InnerObject& store = InnerObject::instance();
    // Held from the read to the write back, so another thread using the same lock cannot change
    // the record in between and lose its update.
    std::lock_guard<std::recursive_mutex> lock(store.Lock());
    // A missing store takes the dictionary as it is; else its keys replace or join.
    Json merged = store.userInfo.is_object() ? store.userInfo : Json::object();
    // Stored keys that the game does not mention survive. A record of level "1" and zone "5",
    // given level "2" and guild "9", ends as level "2", zone "5" and guild "9".
    for (const auto& [key, value] : *info)
        merged[key] = value;
    store.userInfo = std::move(merged);
}

void iTK::ShareGameApp(const Dictionary& dict)
{
    TKSDK::ShareLinkContent(dict);
}

// Takes the same route as ShareGameApp, so a change to the facade's link sharing affects both.
void iTK::ShareTextOrLinkContent(const Dictionary& dict)
{
    TKSDK::ShareLinkContent(dict);
}

void iTK::SharePictureContent(const Dictionary& dict)
{
    TKSDK::SharePicture(dict);
}
} // namespace TKSDKLib
