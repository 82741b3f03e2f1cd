#pragma once
// iTK: the SDK's entry for the game. Class operations only; almost all forward to the facade,
// the stored accounts, the log switch or the purchase manager. Main thread only.
#include <map>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"

namespace TKSDKLib
{
struct iTK
{
    using Dictionary = std::map<std::string, std::string>;

    // Set-up and configuration.
    static void init(const std::string& appId, const std::string& appSecret, bool evaluation, int rotation,
                     ITKSDKDelegate* delegate);
    static void initTalkingData(const Text& appKey, const Text& channelId);
    static void SetUserAgreeMentUrl(const std::string& url);
    static void SetBaseUrl(const std::vector<std::string>& urls, const std::vector<std::string>& hosts);
    static void setSendLog(bool enable);

    // Account screens and login.
    static void showUser(UIView* host = nullptr);
    static void AutoLogin();
    static void logout();
    static void showOpenView();
    static void closeOpenView();
    static void OpenUserCenter();
    static void OpenUserCenter(const std::string& path);

    // Questions.
    static std::string getUserName();
    static std::string getUserId();
    static int64_t GetLoginPlatform();
    static std::string GetClientIdfaIndentifier();
    static std::string RoleId();
    static std::string GetSDKClientVersion() { return "2.3.6"; }
    static std::string GetSDKClientChannelName() { return "TKSDK_IOS"; }

    // Purchases.
    static void paymentForProducts(const std::string& productId, int productCash, const std::string& orderId,
                                   int serverId, const std::string& callbackUrl, const std::string& payType,
                                   const std::string& currency, const std::string& extInfo);
    static bool getProductInfoFromAppStore(const std::string& productId);
    static void reOrderRequest();

    // Game information and sharing.
    static void SubmitExtendInfo(const Dictionary* info);
    static void ShareGameApp(const Dictionary& dict);
    static void ShareTextOrLinkContent(const Dictionary& dict);
    static void SharePictureContent(const Dictionary& dict);

    // Attribution and event reporting: nothing here.
    static void initKochavasdkWithAppId(const std::string&) {}
    static void TrackEvent(const std::string&) {}
    static void TrackEvent(const std::string&, const std::string&) {}
    static void FaceBookActivateApp() {}
    static void FaceBookLogEvent(const std::string&) {}
    static void FaceBookLogEvent(const std::string&, const Dictionary&) {}
};
} // namespace TKSDKLib
