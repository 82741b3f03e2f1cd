/*
 * Keeps the list of signed-in accounts and the fields of the current one, spread over three
 * stores: user defaults hold the name list and one record per account, a keychain item per account
 * holds its token, and three numbered SDK keychain slots hold the guest and the device id. load()
 * merges these into memory and makes the first listed user current. After a login reply,
 * updateUser copies the fields, drops an outdated guest and can save; saving also brings that user
 * to the front of the list. The public methods call one another with m_Lock already held, so the
 * lock has to stay recursive.
 */
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"

#include <algorithm>
#include <cctype>

#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "platform/security/KeychainItem.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/UIDevice.h"

namespace TKSDKLib
{
namespace
{
constexpr const char* kUsersKey = "--users";

NSUserDefaults& Defaults()
{
    return NSUserDefaults::standardUserDefaults();
}

std::vector<std::string> StoredUsers()
{
    // A missing or non-array value gives an empty list, and items that are not strings are
    // skipped.
    std::vector<std::string> out;
    PlistValue value;
    if (Defaults().objectForKey(kUsersKey, value) && value.AsArray())
        for (const PlistValue& item : *value.AsArray())
            if (item.AsString())
                out.push_back(*item.AsString());
    return out;
}

void StoreUsers(const std::vector<std::string>& users)
{
    PlistValue::Array items;
    for (const std::string& key : users)
        items.push_back(PlistValue::String(key));
    Defaults().setObject(kUsersKey, PlistValue::MakeArray(std::move(items)));
}

std::string LowerPrefix(const std::string& text, size_t n)
{
    // Text shorter than n is returned whole. The cast below is needed because tolower is undefined
    // for negative char values.
    std::string out = text.substr(0, n);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

InnerObject& InnerObject::instance()
{
    // Never deleted, so the object stays usable while other statics are destroyed at exit.
    static InnerObject* s_object = new InnerObject();
    return *s_object;
}

std::string InnerObject::TokenItemName(const std::string& key)
{
    // Saving, reading and deleting a token all build the item name here; changing the prefix would
    // orphan tokens already stored.
    return "TarnekToken_" + key;
}

std::string InnerObject::ServiceText() const
{
    return "TarnekGame_" + gameAppId;
}

InnerIdentity InnerObject::Identity() const
{
    // Copied under one lock, so the fields form a consistent set even if another thread is
    // switching users.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return InnerIdentity{gameAppId, appSecret, tkuuid, token, openid, username, toBindAccount};
}

std::string InnerObject::KeychainToken(const std::string& key) const
{
    return Security::KeychainItem(TKSDK::instance().keychainFolder(), TokenItemName(key)).GetValueData();
}

// Returns a null Json when the key has no dictionary in the defaults, so callers test is_object().
// Otherwise the token is put back from the keychain, because save leaves it out of the record.
Json InnerObject::StoredRecord(const std::string& key) const
{
    PlistValue value;
    if (!Defaults().objectForKey(key, value) || !value.AsDictionary())
        return Json();
    Json record = JsonFromPlist(value);
    // A record written before tokens moved to the keychain keeps its own.
    if (!record.contains("token"))
    {
        std::string stored = KeychainToken(key);
        if (!stored.empty())
            record["token"] = stored;
    }
    return record;
}

void InnerObject::WriteUsers()
{
    StoreUsers(users);
}

void InnerObject::WriteDeviceOnlyGuestSlots()
{
    TKSDK& sdk = TKSDK::instance();
    sdk.setValueToKeyChain(ServiceText(), 2);
    // Nothing before the bar means no guest: load() then finds the bar at 0 and takes only the
    // device id, which thus outlives the guest account.
    sdk.setValueToKeyChain("|" + tkuuid, 0);
    sdk.setValueToKeyChain("", 1);
}

// Clears the current account only; the user list, the cached records, guestName and tkuuid stay.
void InnerObject::setDefaults()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    openid.clear();
    username.clear();
    token.clear();
    nickname.clear();
    avatar.clear();
    reserved.clear();
    usertype = showtype = last_logintime = 0;
}

// Resets memory only; the defaults and the keychain keep their contents, and a later load() reads
// them again.
void InnerObject::ResetForTesting()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    setDefaults();
    users.clear();
    m_UsersData.clear();
    m_HasUsersData = false;
    thirdLoginablePlatformSet.reset();
    userInfo = Json::object();
    guestName.clear();
    tkuuid.clear();
    toregAccount.clear();
    toBindAccount.clear();
    toregIsPhone = toBindIsPhone = false;
}

void InnerObject::load()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    setDefaults();
    users = StoredUsers();
    m_UsersData.clear();
    m_HasUsersData = true;
    TKSDK& sdk = TKSDK::instance();
    std::string slotToken = sdk.getValueFromKeyChain(1);
    // Slot 0 holds "guest|device id" and slot 1 the guest's token. For "guest42|AB" the bar is at
    // 7, giving guest "guest42" and tkuuid "AB".
    std::string account = sdk.getValueFromKeyChain(0);
    if (!account.empty())
    {
        size_t bar = account.find('|');
        if (bar != std::string::npos)
        {
            tkuuid = account.substr(bar + 1);
            if (bar > 4)
            {
                std::string guest = account.substr(0, bar);
                if (std::find(users.begin(), users.end(), guest) == users.end())
                    users.push_back(guest);
                // Stands in for a guest known only to the keychain; the loop below replaces it
                // when the defaults hold a record for the same name.
                m_UsersData[guest] = Json{{"username", guest}, {"token", slotToken}, {"usertype", 1}};
                guestName = guest;
            }
        }
    }
    else
    {
        tkuuid = UIDevice::currentDevice().identifierForVendor();
        WriteDeviceOnlyGuestSlots();
    }
    for (const std::string& key : users)
    {
        Json record = StoredRecord(key);
        if (record.is_object())
            m_UsersData[key] = record;
    }
    // The front entry is the one refreshUsersOrder last moved there.
    if (!users.empty())
        load(users.front());
}

// Leaves username alone, since the callers take it from different fields. Records written by save
// carry "openid"; "userid" is the fallback for records without it.
void InnerObject::TakeFields(const Json& record)
{
    openid = JsonHas(record, "openid") ? JsonText(record, "openid") : JsonText(record, "userid");
    usertype = JsonInteger(record, "usertype");
    showtype = JsonInteger(record, "showtype");
    token = JsonText(record, "token");
    nickname = JsonText(record, "nickname");
    last_logintime = JsonInteger(record, "last_logintime");
    avatar = JsonText(record, "avatar");
    reserved = JsonText(record, "reserved");
}

void InnerObject::load(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    username = key;
    auto it = m_UsersData.find(key);
    // With no cached record, username stays the key and the other fields keep their values.
    if (it == m_UsersData.end())
        return;
    TakeFields(it->second);
    username = JsonText(it->second, "username");
}

void InnerObject::updateUser(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (key.empty() || std::find(users.begin(), users.end(), key) == users.end())
        return;
    // Clearing first means that a listed user without a stored record ends up with only its name
    // set, not the previous user's token.
    setDefaults();
    Json record = StoredRecord(key);
    updateUser(key, record.is_object() ? &record : nullptr, false);
}

void InnerObject::updateUser(const std::string& key, const Json* reply, bool doSave)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    username = key;
    if (!reply || !reply->is_object())
        return;
    TakeFields(*reply);
    username = JsonText(*reply, "showname");
    // Records written by save have no "showname", so for them the name comes from here.
    if (username.empty())
        username = JsonText(*reply, "username");
    // username must be settled by now: clearOldGuestName spares the guest that bears it.
    if (isTKGuestName(username))
        clearOldGuestName();
    m_UsersData[key] = *reply;
    m_HasUsersData = true;
    if (doSave)
        save(key);
}

// Writes the current member fields under key, so they must already be those of that account.
void InnerObject::save(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (key.empty())
        return;
    PlistValue::Dictionary record;
    record["openid"] = PlistValue::String(openid);
    record["username"] = PlistValue::String(username);
    record["usertype"] = PlistValue::Integer(usertype);
    record["showtype"] = PlistValue::Integer(showtype);
    record["nickname"] = PlistValue::String(nickname);
    record["last_logintime"] = PlistValue::Integer(last_logintime);
    record["avatar"] = PlistValue::String(avatar);
    record["reserved"] = PlistValue::String(reserved);
    if (std::find(users.begin(), users.end(), key) == users.end())
    {
        users.push_back(key);
        WriteUsers();
    }
    // The token goes only to the keychain.
    Defaults().setObject(key, PlistValue::MakeDictionary(std::move(record)));
    Security::KeychainItem(TKSDK::instance().keychainFolder(), TokenItemName(key)).SetValueData(token);
    Defaults().synchronize();
    refreshUsersOrder(key);
}

void InnerObject::refreshUsersOrder(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (key.empty())
        return;
    auto it = std::find(users.begin(), users.end(), key);
    if (it == users.end())
        return;
    // A swap, not a rotation: bringing C forward in A, B, C gives C, B, A.
    std::iter_swap(users.begin(), it);
    // The stored list is reordered by itself, because the one in memory can also hold a guest that
    // load() added from the keychain without writing it.
    std::vector<std::string> stored = StoredUsers();
    auto st = std::find(stored.begin(), stored.end(), key);
    if (st != stored.end())
    {
        std::iter_swap(stored.begin(), st);
        StoreUsers(stored);
        Defaults().synchronize();
    }
}

std::optional<Json> InnerObject::getUserData(const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_UsersData.find(key);
    if (it == m_UsersData.end())
        return std::nullopt;
    return it->second;
}

void InnerObject::delUser(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (key.empty())
        return;
    users.erase(std::remove(users.begin(), users.end(), key), users.end());
    WriteUsers();
    Defaults().removeObjectForKey(key);
    Security::KeychainItem(TKSDK::instance().keychainFolder(), TokenItemName(key)).Remove();
    Defaults().synchronize();
    // Otherwise the next load() would bring the deleted guest back from slot 0.
    if (key == guestName)
        WriteDeviceOnlyGuestSlots();
}

// Searches the stored records, not the cached ones, and stops at the first whose openid matches.
void InnerObject::RemoveOldUserInfoByUserId(const std::string& id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (id.empty())
        return;
    std::vector<std::string> keys = users;
    for (const std::string& key : keys)
    {
        Json record = StoredRecord(key);
        if (record.is_object() && JsonHas(record, "openid") && JsonText(record, "openid") == id)
        {
            delUser(JsonText(record, "username"));
            return;
        }
    }
}

// Removes at most one guest other than the current user, from the list, the defaults, the keychain
// and the cache.
void InnerObject::clearOldGuestName()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (users.empty() || !m_HasUsersData)
        return;
    for (auto it = users.begin(); it != users.end(); ++it)
    {
        if (isTKGuestName(*it) && *it != username)
        {
            // Copied before the erase, which invalidates the iterator; the loop must also end
            // after it for that reason.
            std::string key = *it;
            users.erase(it);
            WriteUsers();
            Defaults().removeObjectForKey(key);
            Security::KeychainItem(TKSDK::instance().keychainFolder(), TokenItemName(key)).Remove();
            Defaults().synchronize();
            m_UsersData.erase(key);
            return;
        }
    }
}

// Writes the current username and token in the form load() splits at the bar, so the guest must be
// the current user when this is called.
void InnerObject::saveGuestToKeyChain()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    TKSDK& sdk = TKSDK::instance();
    sdk.setValueToKeyChain(ServiceText(), 2);
    sdk.setValueToKeyChain(username + "|" + tkuuid, 0);
    sdk.setValueToKeyChain(token, 1);
}

bool InnerObject::isTKGuestName(const std::string& name)
{
    // Case is ignored: "Guest7" passes, while "gues" is too short.
    return name.size() >= 5 && LowerPrefix(name, 5) == "guest";
}

bool InnerObject::isFastUser() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (username.size() >= 5 && LowerPrefix(username, 5) == "guest")
        return true;
    // Bit 0 of usertype marks a fast user whatever the name: 1 and 3 qualify, 2 does not. The
    // guest record built in load() carries 1.
    return (usertype & 1) != 0;
}
} // namespace TKSDKLib
