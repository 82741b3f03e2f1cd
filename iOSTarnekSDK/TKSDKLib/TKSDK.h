#pragma once
// TKSDK: the account SDK's facade, here with the state that the request layer and the stored
// accounts read (server address, route, host set, the device dictionary, the keychain item,
// the delegate) and the device information it describes the device with.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"
#include "platform/security/KeychainItem.h"

namespace TKSDKLib
{
// What the SDK tells the game. Every default does nothing.
class ITKSDKDelegate
{
public:
    virtual ~ITKSDKDelegate() = default;
    virtual void sigIsInvalid() {}
};

// Where the device facts come from; tests replace members (left empty: the system's).
struct DeviceFacts
{
    std::function<std::string()> systemName, systemVersion, machine;
    // Total and free physical memory in bytes; false when unreadable.
    std::function<bool(uint64_t& total, uint64_t& free, uint64_t& wired, uint64_t& inactive, uint64_t& active)> memory;
    // Six bytes of the hardware address of the first network interface; false without one.
    std::function<bool(uint8_t mac[6])> hardwareAddress;
    // Whether the host of the base URL can be reached (1 Wi-Fi, 2 cellular, 0 not).
    std::function<int(const std::string& host)> reachability;
};

class TKSDK
{
public:
    static TKSDK& instance();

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

    // The application's "CFBundleShortVersionString" (the "localVersion" of the headers).
    const std::string& localVersion() const { return m_LocalVersion; }
    void setLocalVersion(std::string version) { m_LocalVersion = std::move(version); }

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
    std::string GetIDFAIdentifier() const;
    // Empty when there is no hardware address.
    std::string getUserMacAdress() const;
    std::string GetBIInfo() const;
    // The account store's server information (the game's submitted values), or empty.
    std::string GetUserServerInfo() const;

    static void SetDeviceFacts(const DeviceFacts& facts);

private:
    TKSDK() = default;
    DeviceFacts Facts() const;

    std::string m_BaseUrl;
    int m_ReqType = 0;
    int m_UrlIndex = -1;
    std::vector<std::string> m_HostSet;
    ITKSDKDelegate* m_Delegate = nullptr;
    std::string m_LocalVersion = "1.0";
    std::string m_KeychainFolder;
    std::unique_ptr<Security::KeychainItem> m_Keychain;
    mutable std::mutex m_DeviceLock;
    std::map<std::string, std::string> m_DeviceDic;
};
} // namespace TKSDKLib
