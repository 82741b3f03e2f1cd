#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "platform/security/KeychainItem.h"
#include "platform/security/SealedBox.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;

namespace
{
std::vector<std::string> StoredUsers()
{
    std::vector<std::string> out;
    PlistValue v;
    if (NSUserDefaults::standardUserDefaults().objectForKey("--users", v) && v.AsArray())
        for (const PlistValue& item : *v.AsArray())
            out.push_back(*item.AsString());
    return out;
}

// As after a restart: memory forgotten, user defaults read again from their file.
void Restart()
{
    NSUserDefaults::resetStandardUserDefaults();
    InnerObject::instance().ResetForTesting();
    InnerObject::instance().gameAppId = "1001";
    InnerObject::instance().load();
}
} // namespace

TEST(InnerObjectTest, KeychainSlotsAtLoad)
{
    struct Case
    {
        const char* slot0;
        const char* slot1;
        const char* tkuuid; // null: a new device identifier
        const char* guest;
        std::vector<std::string> users;
    };
    const Case cases[] = {
        {"|u1", "", "u1", "", {}},
        {"Guest7|u1", "tok7", "u1", "Guest7", {"Guest7"}},
        {"abcd|u1", "", "u1", "", {}},
        {"nobar", "", "", "", {}},
        {"", "", nullptr, "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot0);
        SdkTest::FreshDevice("slots");
        TKSDK& sdk = TKSDK::instance();
        if (*c.slot0)
        {
            sdk.setValueToKeyChain(c.slot0, 0);
            sdk.setValueToKeyChain(c.slot1, 1);
        }
        InnerObject& store = InnerObject::instance();
        store.load();
        EXPECT_EQ(store.users, c.users);
        EXPECT_EQ(store.guestName, c.guest);
        EXPECT_TRUE(StoredUsers().empty());
        if (c.tkuuid)
            EXPECT_EQ(store.tkuuid, c.tkuuid);
        else
        {
            EXPECT_EQ(store.tkuuid.size(), 36u);
            EXPECT_EQ(sdk.getValueFromKeyChain(0), "|" + store.tkuuid);
            EXPECT_EQ(sdk.getValueFromKeyChain(1), "");
        }
        if (*c.guest)
        {
            auto record = store.getUserData(c.guest);
            ASSERT_TRUE(record);
            EXPECT_EQ(JsonText(*record, "token"), c.slot1);
            EXPECT_EQ(JsonInteger(*record, "usertype"), 1);
            EXPECT_EQ(store.username, c.guest);
            EXPECT_EQ(store.token, c.slot1);
        }
    }
}

TEST(InnerObjectTest, SavingOrderingDeletingAndRestarts)
{
    std::string home = SdkTest::FreshDevice("store");
    InnerObject& store = InnerObject::instance();
    store.load();
    auto login = [&](const std::string& key, const Json& reply) { store.updateUser(key, &reply, true); };
    login("a", Json{{"userid", 11}, {"showname", ""}, {"username", "a"}, {"token", "token-of-a-5f3e91"}, {"showtype", 1}, {"extra", "x"}});
    EXPECT_EQ(store.openid, "11");
    EXPECT_EQ(store.username, "a");
    login("b", Json{{"openid", "22"}, {"showname", "Bee"}, {"token", "token-of-b-5f3e92"}, {"usertype", 2}, {"nickname", nullptr}});
    EXPECT_EQ(store.username, "Bee");
    EXPECT_EQ(store.nickname, "");
    login("c", Json{{"openid", "33"}, {"username", "c"}, {"token", "token-of-c-5f3e93"}});
    // Saving a new key appends it, then exchanges it with the first.
    EXPECT_EQ(store.users, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(StoredUsers(), store.users);
    store.refreshUsersOrder("b");
    EXPECT_EQ(store.users, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(StoredUsers(), store.users);
    // The whole reply in memory; the nine keys stored, the token only in the keychain.
    EXPECT_EQ(JsonText(*store.getUserData("a"), "extra"), "x");
    std::string defaults = SdkTest::ReadFile(NSUserDefaults::standardUserDefaults().GetPath());
    EXPECT_EQ(defaults.find("<key>token</key>"), std::string::npos);
    EXPECT_EQ(SdkTest::Run("grep -rlF -e token-of- " + SdkTest::ShellQuote(home + "/Library/Keychains")), "");
    Restart();
    auto a = store.getUserData("a");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->contains("extra"));
    EXPECT_EQ(JsonText(*a, "token"), "token-of-a-5f3e91");
    EXPECT_EQ(store.username, "Bee");
    EXPECT_EQ(store.token, "token-of-b-5f3e92");
    // Another process reads the accounts the same way.
    EXPECT_EQ(store.users, (std::vector<std::string>{"b", "a", "c"}));

    // Forgetting by openid and by key.
    store.RemoveOldUserInfoByUserId("33");
    EXPECT_EQ(store.users, (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(Security::KeychainItem(home + "/Library/Keychains", InnerObject::TokenItemName("c")).Exists());
    store.updateUser("a");
    EXPECT_EQ(store.token, "token-of-a-5f3e91");
    store.updateUser("zzz");
    EXPECT_EQ(store.username, "a");
}

TEST(InnerObjectTest, GuestsAndAccountTests)
{
    SdkTest::FreshDevice("guests");
    InnerObject& store = InnerObject::instance();
    store.load();
    for (const char* name : {"guestA", "bob", "guestB"})
    {
        Json reply{{"username", name}, {"token", std::string("t") + name}};
        store.updateUser(name, &reply, true);
    }
    // guestB's login already removed the older guest (clearOldGuestName runs on guest names).
    EXPECT_EQ(std::count(store.users.begin(), store.users.end(), "guestA"), 0);
    store.guestName = "guestB";
    store.saveGuestToKeyChain();
    TKSDK& sdk = TKSDK::instance();
    EXPECT_EQ(sdk.getValueFromKeyChain(0), "guestB|" + store.tkuuid);
    EXPECT_EQ(sdk.getValueFromKeyChain(1), "tguestB");
    store.delUser("guestB");
    EXPECT_EQ(sdk.getValueFromKeyChain(0), "|" + store.tkuuid);
    EXPECT_EQ(sdk.getValueFromKeyChain(1), "");
    EXPECT_TRUE(store.getUserData("guestB"));

    for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{
             {"GUEST", true}, {"guest01", true}, {"gues", false}, {"", false}})
        EXPECT_EQ(InnerObject::isTKGuestName(name), ok) << name;
    struct Fast
    {
        const char* name;
        int64_t type;
        bool fast;
    };
    for (const Fast& f : {Fast{"guest99", 0, true}, Fast{"bob", 3, true}, Fast{"bob", 2, false}})
    {
        store.username = f.name;
        store.usertype = f.type;
        EXPECT_EQ(store.isFastUser(), f.fast) << f.name << f.type;
    }
    store.usertype = 6;
    EXPECT_TRUE(store.isBindCellPhone() && store.isBindEmail() && store.isBindUser());
}
