#pragma once
// InnerObject: the accounts that logged in on this device (an ordered list of account keys,
// one stored record per key in the user defaults, each account's token in the keychain), the
// current account's fields, the guest identity in the facade's keychain item, and the
// identity every request carries (application id and secret, device identifier).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"

namespace TKSDKLib
{
// The values a request reads, copied under the store's lock (requests run on workers).
struct InnerIdentity
{
    std::string gameAppId, appSecret, tkuuid, token, openid, username, toBindAccount;
};

class InnerObject
{
public:
    static InnerObject& instance();

    // The current account.
    std::vector<std::string> users;
    std::string openid, username;
    int64_t usertype = 0, showtype = 0;
    std::string token, nickname;
    int64_t last_logintime = 0;
    std::string avatar, reserved;

    // Names of the login platforms whose buttons the server hides; nothing when unset.
    std::optional<std::vector<std::string>> thirdLoginablePlatformSet;
    std::string gameAppId, appSecret;
    Json userInfo = Json::object();
    std::string guestName, tkuuid;
    std::string toregAccount;
    bool toregIsPhone = false;
    std::string toBindAccount;
    bool toBindIsPhone = false;

    void load();
    void load(const std::string& key);
    void updateUser(const std::string& key);
    void updateUser(const std::string& key, const Json* reply, bool save);
    void save(const std::string& key);
    void refreshUsersOrder(const std::string& key);
    std::optional<Json> getUserData(const std::string& key) const;
    void delUser(const std::string& key);
    void RemoveOldUserInfoByUserId(const std::string& openid);
    void clearOldGuestName();
    void saveGuestToKeyChain();
    void checkValues() {}
    void setDefaults();

    bool isFastUser() const;
    bool isBindUser() const { return isBindCellPhone() || isBindEmail(); }
    bool isBindCellPhone() const { return (usertype & 2) != 0; }
    bool isBindEmail() const { return (usertype & 4) != 0; }
    static bool isTKGuestName(const std::string& name);

    // Closes the SDK's screens after a login (the game's gestures back on, the welcome tip
    // over what they covered); closeRootView only closes them.
    void hideUser();
    void closeRootView();

    InnerIdentity Identity() const;
    // The service text of the facade's keychain item: "TarnekGame_<application id>".
    std::string ServiceText() const;
    // The keychain identifier of an account's token.
    static std::string TokenItemName(const std::string& key);

    // Forgets everything in memory (tests and the tool's restarts).
    void ResetForTesting();

    std::recursive_mutex& Lock() const { return m_Lock; }

private:
    InnerObject() = default;
    void TakeFields(const Json& record);
    Json StoredRecord(const std::string& key) const;
    std::string KeychainToken(const std::string& key) const;
    void WriteUsers();
    void WriteDeviceOnlyGuestSlots();

    mutable std::recursive_mutex m_Lock;
    std::map<std::string, Json> m_UsersData;
    bool m_HasUsersData = false;
};
} // namespace TKSDKLib
