#pragma once
// TKSDK: the account SDK's facade: its set-up and choice of the server endpoint, the login
// flows, the SDK's screens over the game, sharing, the state that the request layer and the
// stored accounts read (server address, route, host set, the device dictionary, the keychain
// item, the delegate) and the device information it describes the device with.
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"
#include "platform/security/KeychainItem.h"
#include "platform/uikit/UIView.h"

class NSBundle;

namespace TKSDKLib
{
using Text = std::optional<std::string>;

// What the SDK tells the game, on the main thread. Every default does nothing.
class ITKSDKDelegate
{
public:
    virtual ~ITKSDKDelegate() = default;
    virtual void onFastLogin(const Text& /*token*/, const Text& /*message*/, int /*code*/) {}
    virtual void onLogin(const Text& /*token*/, const Text& /*message*/, int /*code*/) {}
    virtual void onRegister(const Text& /*username*/, int /*code*/, const Text& /*message*/) {}
    virtual void onInit(int /*code*/, int /*reqType*/, const std::string& /*message*/, int /*stopIndex*/) {}
    virtual void sigIsInvalid() {}
    virtual void hasPaymentNotFinish() {}
    virtual void placeTheOrderSucc(int /*code*/, const Text& /*info*/, const Text& /*billId*/, const Text& /*orderId*/) {}
    virtual void paymentSucc(int /*code*/, const Text& /*info*/, const Text& /*billId*/, const Text& /*orderId*/,
                             const Text& /*receipt*/, uint64_t /*receiptLength*/)
    {
    }
    virtual void deliverySucc(int /*code*/, const Text& /*info*/, const Text& /*billId*/, const Text& /*orderId*/) {}
    virtual void getCurrencyTypeBack(const Text& /*currency*/, const Text& /*productId*/) {}
};

class PurchaseManager;
using LoginResult = std::function<void(Text token)>;
using LoginFailure = std::function<void(const std::string& message, int code)>;
using SigResult = std::function<void(const std::string& sig, int64_t life, int index)>;
using SigFailure = std::function<void(const std::string& message, int code, int index)>;

// The subscriber's cellular provider as the telephony reports it.
struct CellularProvider
{
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
};

// A network interface and its link-level (hardware) address.
struct NetworkInterface
{
    std::string name;
    std::vector<uint8_t> hardwareAddress;
};

// Where the device facts come from; tests replace members (left empty: the system's).
struct DeviceFacts
{
    std::function<std::string()> systemName, systemVersion, machine;
    // Total and free physical memory in bytes; false when unreadable.
    std::function<bool(uint64_t& total, uint64_t& free, uint64_t& wired, uint64_t& inactive, uint64_t& active)> memory;
    // The advertising identifier (the device's stored UUID).
    std::function<std::string()> advertisingIdentifier;
    // The SIM's provider; none without a SIM.
    std::function<std::optional<CellularProvider>()> carrier;
    // The interfaces with a link-level address (the system's: getifaddrs, AF_PACKET).
    std::function<std::vector<NetworkInterface>()> interfaces;
    // Whether the host of the base URL can be reached (1 Wi-Fi, 2 cellular, 0 not).
    std::function<int(const std::string& host)> reachability;
    // The interface idiom: 0 phone, any other known value a tablet, negative unspecified.
    std::function<int()> idiom;
};

class TKSDK
{
public:
    static TKSDK& instance();

    // ---- set-up, endpoints and the access signature
    static void initTalkingDataADTracingSDK(const std::string& appId, const std::string& channelId);
    void init(const std::string& appId, const std::string& appSecret, bool evaluation);
    bool checkSDKInitParams() const;
    void checkAppSecret(const std::string& unused = std::string());
    void SetUrl(std::vector<std::string> urls, std::vector<std::string> hosts);
    void SetUserAgreeMentUrl(const std::string& url) { m_UserAgreeMentUrl = url; }
    const std::string& userAgreeMentUrl() const { return m_UserAgreeMentUrl; }
    void getSig(const std::string& appId, const std::string& secret, int curDepth, int maxDepth, SigResult success,
                SigFailure failure);
    void getHostIp(int curDepth, int maxDepth, SigResult success, SigFailure failure);
    void getSig(const std::string& appId, const std::string& secret, std::function<void(const std::string&, int64_t)> success,
                std::function<void(const std::string&, int)> failure);
    void Fetch3rdLoginablePlatformSet();
    void PostHttpDnsUseInfo();
    PurchaseManager* getPurchaseManager() const { return m_PurchaseMan; }
    const std::vector<std::string>& urlSet() const { return m_UrlSet; }
    const std::string& hostIp() const { return m_HostIp; }
    int rotation() const { return m_Rotation; }
    void setRotation(int rotation) { m_Rotation = rotation; }
    bool isEvaluation() const { return m_IsEvaluation; }
    const std::string& version() const { return m_Version; }
    // The folder of the keychain items set-up uses (default: ~/Library/Keychains).
    void setKeychainFolder(const std::string& folder) { m_KeychainFolder = folder; }

    // ---- login flows
    int status() const { return m_Status; }
    void setStatus(int status) { m_Status = status; }
    void fastLogin(LoginResult success, LoginFailure failure);
    void loginWithAuthonCode(const Text& code, const Text& token, const std::string& platform, LoginResult success,
                             LoginFailure failure);
    void loginWithToken(const Text& token, const Text& openId, LoginResult success, LoginFailure failure);
    void loginWithUserName(const std::string& name, const std::string& password, LoginResult success,
                           LoginFailure failure);
    void login(const std::string& name, const std::string& password, LoginResult success, LoginFailure failure)
    {
        loginWithUserName(name, password, std::move(success), std::move(failure));
    }
    // Host: the view the login interface would open over (nothing: the key window).
    void AutoFastLogin(UIView* host = nullptr);
    void logout();
    // The answer of an external platform's login (keys "Platform", "Code", "Token", ...).
    static void ThirdPlatformLoginCallBack(const std::map<std::string, std::string>& answer);
    std::string cancelAutoLogin() const;
    void setCancelAutoLogin(const std::string& flag);

    // ---- views, user centre, sharing
    void showUser(UIView* host = nullptr);
    void showUserUI(UIView* host = nullptr);
    void ShowLoginTipView(UIView* parent = nullptr);
    void showOpenView();
    void closeOpenView();
    void OpenUserCenter(const Text& path = std::nullopt);
    static void SharePicture(const std::map<std::string, std::string>& dict);
    static void ShareLinkContent(const std::map<std::string, std::string>& dict);
    void Share(const Text& kind, const std::map<std::string, std::string>* dict);
    int64_t GetLoginPlatform() const;
    std::string GetUserRoleId() const;
    // The window rectangle for a screen of that size at a rotation (1 landscape, 0 portrait).
    static CGRect WindowRectFor(double width, double height, int rotation);
    CGRect windowRect() const;

    // Forgets the facade's state (tests).
    void ResetForTesting();

    // The validated base address: present, starting with "http://" or "https://" and ending
    // with "/"; others are refused and the old address kept.
    const std::string& baseUrl() const { return m_BaseUrl; }
    bool setBaseUrl(const std::string& url);

    int getSDKReqType() const { return m_ReqType; }
    void setReqType(int type) { m_ReqType = type; }
    int urlIndex() const { return m_UrlIndex; }
    void setUrlIndex(int index) { m_UrlIndex = index; }
    const std::vector<std::string>& hostSet() const { return m_HostSet; }
    void setHostSet(std::vector<std::string> hosts) { m_HostSet = std::move(hosts); }

    ITKSDKDelegate* delegate() const { return m_Delegate; }
    void setDelegate(ITKSDKDelegate* delegate) { m_Delegate = delegate; }

    // The application's "CFBundleShortVersionString" (the "localVersion" of the headers) and
    // its "CFBundleVersion" (the version in the User-Agent); empty until read.
    const std::string& localVersion() const { return m_LocalVersion; }
    void setLocalVersion(std::string version) { m_LocalVersion = std::move(version); }
    const std::string& bundleVersion() const { return m_BundleVersion; }
    void setBundleVersion(std::string version) { m_BundleVersion = std::move(version); }
    // Both versions from the bundle's information dictionary (an entry that is missing or not
    // a text gives the empty text).
    void readVersions(const NSBundle& bundle);

    // The facade's keychain item "Tarnek_<application id>" in the keychain folder.
    void createKeychainItem(const std::string& folder, const std::string& appId);
    // Type 0 the account attribute, 1 the secret data; 2 (the service) reads nothing.
    std::string getValueFromKeyChain(int type) const;
    void setValueToKeyChain(const std::string& value, int type) const;
    void resetKeyChainData() const;
    // The folder of the keychain items (the per-account tokens live beside the item).
    const std::string& keychainFolder() const { return m_KeychainFolder; }

    // Device information.
    void updateDeviceInfo();
    std::map<std::string, std::string> deviceDic() const;
    std::string deviceValue(const std::string& key) const;
    static std::string getDeviceModel(const std::string& machine);
    std::string getDeviceModel() const;
    std::string getNetworkCarrier() const;
    static std::string realCarrier(const std::string& code);
    std::string getNetworkType() const;
    std::string MemoryInfo() const;
    // Above system version 6.9 the advertising UUID, at or below it the hardware address.
    std::string GetIDFAIdentifier() const;
    // The hardware address of "en0" as upper-case "XX:XX:XX:XX:XX:XX"; empty when there is none.
    std::string getUserMacAdress() const;
    std::string GetBIInfo() const;
    // The "ServerInfo" the game submitted to the account store, or empty.
    std::string GetUserServerInfo() const;

    static void SetDeviceFacts(const DeviceFacts& facts);

private:
    TKSDK() = default;
    DeviceFacts Facts() const;
    void EndpointFailed(int k, int n, const std::string& message, SigResult success, SigFailure failure);
    template <typename Request>
    void LoginFrame(Request request, LoginResult success, LoginFailure failure, bool guest);
    void RefuseInput(const std::string& messageKey);

    int m_Status = 0;
    bool m_IsEvaluation = false;
    int m_Rotation = 1;
    std::string m_HostIp, m_UserAgreeMentUrl;
    std::string m_Version = "V 2.3.6";
    std::vector<std::string> m_UrlSet;
    // The cancel flag's critical section; the delegate may be called inside it and re-enter.
    mutable std::recursive_mutex m_CancelLock;
    std::string m_IsCancelAutoLogin = "0";
    PurchaseManager* m_PurchaseMan = nullptr;

    std::string m_BaseUrl;
    int m_ReqType = 0;
    int m_UrlIndex = -1;
    std::vector<std::string> m_HostSet;
    ITKSDKDelegate* m_Delegate = nullptr;
    std::string m_LocalVersion;
    std::string m_BundleVersion;
    std::string m_KeychainFolder;
    std::unique_ptr<Security::KeychainItem> m_Keychain;
    mutable std::mutex m_DeviceLock;
    std::map<std::string, std::string> m_DeviceDic;
};
} // namespace TKSDKLib
