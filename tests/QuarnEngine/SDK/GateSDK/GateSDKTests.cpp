// The "GateSDK" Lua module: its members and action table, the events the SDK delegate raises
// and their delivery to the handler table, with the Lua stack height and the registry
// references counted around every case.
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuarnEngine/SDK/GateSDK/GateSDK.h"
#include "QuarnEngine/SDK/GateSDK/GateSDKiOS.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/NSUserDefaults.h"
#include "platform/uikit/RunLoop.h"

using namespace TKSDKLib;

namespace
{
class GateSDKTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = ::testing::TempDir() + "gatesdk-" + std::to_string(::getpid());
        std::string command = "rm -rf '" + home + "' && mkdir -p '" + home + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        NSUserDefaults::resetStandardUserDefaults();
        InnerObject::instance().ResetForTesting();
        TKSDK::instance().ResetForTesting();
        GateSDK_ResetForTesting();
        TKSDK::instance().setKeychainFolder(home + "/Library/Keychains");
        SdkInterface::Reset();
        GateSDKSettings settings;
        settings.channelId = "1234567";
        settings.appSecret = "";
        settings.baseUrl = "https://127.0.0.1:1/";
        settings.host = "sdk.test";
        settings.agreementUrl = "https://sdk.test/agreement";
        settings.analyticsKey = "0123456789abcdef0123456789abcdef";
        SetGateSDKSettings(settings);
        L = luaL_newstate();
        luaL_openlibs(L);
        GateSDK_OpenModule(L);
        lua_settop(L, 0);
    }
    void TearDown() override
    {
        Drain();
        lua_close(L);
        TKSDK::instance().setDelegate(nullptr);
    }
    // Runs the main queue until the global queue's work is done too: a request waiting for a
    // sig is answered through the main queue, and the global queue joins its workers at exit.
    void Drain()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            if (RunLoop::Main().HasPendingBlocks())
                RunLoop::Main().RunOnce();
            else if (GlobalDispatchQueue().PendingCount() == 0)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
    }
    // Runs a chunk; its error text, empty on success.
    std::string Do(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_dostring(L, chunk.c_str()) != 0)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        std::string value = lua_isnil(L, -1) ? "nil" : lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // References held in the registry (its integer keys).
    int RegistryRefs()
    {
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX) != 0)
        {
            if (lua_type(L, -2) == LUA_TNUMBER && lua_tointeger(L, -2) > 0)
                ++count;
            lua_pop(L, 1);
        }
        return count;
    }
    GateSDKiOS* Service() { return static_cast<GateSDKiOS*>(GateSDK_GetService()); }
    // The handler that records each event as "name|k=v|k=v".
    void InitRecorder()
    {
        ASSERT_EQ(Do("events = {}\n"
                     "handlers = {onAction = function(name, fields)\n"
                     "  local keys = {} for k in pairs(fields) do keys[#keys + 1] = k end table.sort(keys)\n"
                     "  local line = name for _, k in ipairs(keys) do line = line .. '|' .. k .. '=' .. fields[k] end\n"
                     "  events[#events + 1] = line end}\n"
                     "GateSDK.init(handlers)"),
                  "");
    }
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        lua_getglobal(L, "events");
        for (int i = 1; lua_istable(L, -1); ++i)
        {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1))
            {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    std::string home;
    lua_State* L = nullptr;
};

TEST_F(GateSDKTest, TheModuleHasItsThreeMembersAndNothingWorksBeforeInit)
{
    EXPECT_EQ(Do("assert(type(GateSDK.init) == 'function' and type(GateSDK.fini) == 'function' and "
                 "type(GateSDK.action) == 'function')\n"
                 "local n = 0 for _ in pairs(GateSDK) do n = n + 1 end assert(n == 3)"),
              "");
    // Before any init: no values, whatever the arguments.
    ASSERT_EQ(GateSDK_GetService(), nullptr);
    EXPECT_EQ(Do("assert(select('#', GateSDK.action('getChannelId')) == 0)\n"
                 "assert(select('#', GateSDK.action({})) == 0)"),
              "");
    EXPECT_EQ(Do("GateSDK.fini()"), "");
}

TEST_F(GateSDKTest, ActionsAnswerByExactName)
{
    InitRecorder();
    struct Case
    {
        const char* chunk;
        const char* expected;  // the value of the global r
    };
    const Case cases[] = {
        {"r = GateSDK.action('getChannelId')", "202"},
        {"r = GateSDK.action('getChannelid')", ""},
        {"r = GateSDK.action(5)", ""},
        {"r = GateSDK.action('getInitParamByName', {key = 'channelName'})", "tarnek"},
        {"r = GateSDK.action('getInitParamByName', {key = 'specialRegion'})", ""},
        {"r = GateSDK.action('getInitParamByName', {key = 'other'})", ""},
        {"r = GateSDK.action('getInitParamByName')", ""},
        {"r = GateSDK.action('getAppId')", ""},
        {"r = GateSDK.action('nothing', 'not a table')", ""},
        {"r = GateSDK.action('getPackageName')", ""},
        {"r = tostring(select('#', GateSDK.action('reOrderRequest')))", "1"},
    };
    for (const Case& c : cases)
    {
        const int top = lua_gettop(L);
        EXPECT_EQ(Do(c.chunk), "") << c.chunk;
        EXPECT_EQ(Global("r"), c.expected) << c.chunk;
        EXPECT_EQ(lua_gettop(L), top) << c.chunk;
    }
    EXPECT_NE(Do("GateSDK.action({})").find("GateSDK.action #1 must be string"), std::string::npos);
    EXPECT_NE(Do("GateSDK.action()").find("GateSDK.action #1 must be string"), std::string::npos);
}

TEST_F(GateSDKTest, SetParmaSetsTheSdkUpFromTheSettingsAndTheTabKeyAnswersTheScriptsChannel)
{
    InitRecorder();
    EXPECT_EQ(Global("r"), "nil");
    EXPECT_EQ(Do("r = GateSDK.action('getInitParamByName', {key = '\\t'})"), "");
    EXPECT_EQ(Global("r"), "");
    // Numbers become their Lua text; an existing key keeps its first value.
    EXPECT_EQ(Do("GateSDK.action('setParma', {channelIdenfy = 77, evaluation = 'true', [1] = {}})"), "");
    EXPECT_EQ(Do("r = GateSDK.action('getInitParamByName', {key = '\\t'})"), "");
    EXPECT_EQ(Global("r"), "77");
    EXPECT_EQ(Do("r = GateSDK.action('getAppId')"), "");
    EXPECT_EQ(Global("r"), "1234567");
    TKSDK& sdk = TKSDK::instance();
    EXPECT_EQ(sdk.userAgreeMentUrl(), "https://sdk.test/agreement");
    EXPECT_EQ(sdk.urlSet(), std::vector<std::string>{"https://127.0.0.1:1/"});
    EXPECT_EQ(sdk.hostSet(), std::vector<std::string>{"sdk.test"});
    EXPECT_EQ(sdk.rotation(), 1);
    EXPECT_EQ(sdk.delegate(), Service()->Delegate());
    // The empty secret of these settings fails the set-up's checks: the scripts hear of it.
    Drain();
    EXPECT_EQ(Events(), std::vector<std::string>{"onInit|flag=-10002"});
}

TEST_F(GateSDKTest, LoginAsksForTheAutomaticLoginFirstAndShowsTheUserViewAfterUntilTheNextInit)
{
    InitRecorder();
    TKSDK& sdk = TKSDK::instance();
    InnerObject::instance().users = {"guest1"};
    // With a stored account, the automatic login finds the cancel flag set and only resets it;
    // the user view sets it again: that tells the two apart.
    sdk.setCancelAutoLogin("1");
    EXPECT_EQ(Do("GateSDK.action('login')"), "");
    EXPECT_EQ(sdk.cancelAutoLogin(), "0");
    EXPECT_TRUE(GateSDK_LoginRequested());
    EXPECT_EQ(Do("GateSDK.action('login')"), "");
    EXPECT_EQ(sdk.cancelAutoLogin(), "1");
    EXPECT_EQ(Do("GateSDK.init(handlers)"), "");
    EXPECT_FALSE(GateSDK_LoginRequested());
    EXPECT_EQ(Do("GateSDK.action('login')"), "");
    EXPECT_EQ(sdk.cancelAutoLogin(), "0");
    // "autoLogin" always asks for the automatic login.
    sdk.setCancelAutoLogin("1");
    EXPECT_EQ(Do("GateSDK.action('autoLogin')"), "");
    EXPECT_EQ(sdk.cancelAutoLogin(), "0");
    EXPECT_TRUE(GateSDK_LoginRequested());
}

TEST_F(GateSDKTest, LogoutAndShowNoteRaiseTheirEventsInsideTheAction)
{
    InitRecorder();
    TKSDK::instance().setStatus(2);
    EXPECT_EQ(Do("GateSDK.action('logout') n1 = #events GateSDK.action('showNote') n2 = #events"), "");
    EXPECT_EQ(Global("n1"), "1");
    EXPECT_EQ(Global("n2"), "2");
    EXPECT_EQ(Events(), (std::vector<std::string>{"onLogout", "onShowNote"}));
    EXPECT_EQ(TKSDK::instance().status(), 0);
}

TEST_F(GateSDKTest, SmallActionsReachTheClassInterface)
{
    InitRecorder();
    EXPECT_EQ(Do("GateSDK.action('setSendLog', {enable = 'true'})"), "");
    EXPECT_TRUE(LogUtils::instance().canSendLog());
    EXPECT_EQ(Do("GateSDK.action('setSendLog', {enable = 'TRUE'})"), "");
    EXPECT_FALSE(LogUtils::instance().canSendLog());
    // Switching on sent the queued entries, which wait for a sig from the (refused) server.
    Drain();
    EXPECT_EQ(Do("GateSDK.action('setUserZizurExtInfo', {extinfo = 's1'})"), "");
    EXPECT_EQ(TKSDK::instance().GetUserServerInfo(), "s1");
    EXPECT_EQ(Do("GateSDK.action('setUserZizurExtInfo')"), "");
    EXPECT_EQ(TKSDK::instance().GetUserServerInfo(), "");
}

TEST_F(GateSDKTest, DelegateMessagesBecomeEventsWithTheirExactFields)
{
    InitRecorder();
    InnerObject::instance().openid = "u42";
    TKSDKDelegate* d = Service()->Delegate();
    ASSERT_NE(d, nullptr);
    struct Case
    {
        std::function<void()> send;
        const char* event;  // "" when nothing is raised
    };
    const Case cases[] = {
        {[&] { d->onLogin(std::string("tok"), std::nullopt, 0); }, "onLogin|flag=0|token=tok$$$1234567|userId=u42"},
        {[&] { d->onFastLogin(std::string("t2"), std::nullopt, 5); }, "onLogin|flag=0|token=t2$$$1234567|userId=u42"},
        {[&] { d->onLogin(std::nullopt, std::string("bad"), 7); }, "onLogin|flag=7|msg=bad"},
        {[&] { d->onFastLogin(std::nullopt, std::string("bad"), 7); }, "onLogin|flag=-1|msg=bad"},
        {[&] { d->onLogin(std::nullopt, std::nullopt, 3); }, "onLogin|flag=3|msg="},
        {[&] { d->onInit(-10002, 0, "sdk_init_params_error", -1); }, "onInit|flag=-10002"},
        {[&] { d->onRegister(std::string("n"), 4, std::nullopt); }, "onRegister|code=4|errorMsg=|username=n"},
        {[&] { d->sigIsInvalid(); }, "onSigInvalid"},
        {[&] { d->onShowNote(); }, "onShowNote"},
        {[&] { d->hasPaymentNotFinish(); }, "onHasPaymentNotFinish|flag=-1|msg=hasPaymentNotFinish"},
        {[&] { d->placeTheOrderSucc(0, std::string("i"), std::string("b"), std::string("o")); }, ""},
        {[&] { d->placeTheOrderSucc(2, std::string("i"), std::string("b"), std::string("o")); },
         "onPlaceOrder|au_orderId=o|flag=2|msg=i"},
        {[&] { d->paymentSucc(0, std::string("i"), std::string("b"), std::string("o"), std::string("rcpt"), 2); }, ""},
        {[&] { d->paymentSucc(3, std::string("i"), std::string("b"), std::string("o"), std::string("receipt"), 4); },
         "onPay|au_orderId=o|billd_id=b|flag=3|msg=i|receiptinfo=rece"},
        {[&] { d->paymentSucc(3, std::string("i"), std::string("b"), std::string("o"), std::string("ab"), 99); },
         "onPay|au_orderId=o|billd_id=b|flag=3|msg=i|receiptinfo=ab"},
        {[&] { d->paymentSucc(3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5); },
         "onPay|au_orderId=|billd_id=|flag=3|msg=|receiptinfo="},
        {[&] { d->deliverySucc(0, std::string("i"), std::string("b"), std::string("o")); },
         "onDelivery|billd_id=b|flag=0|msg=i|orderId=o"},
        {[&] { d->getCurrencyTypeBack(std::string("USD"), std::string("p1")); },
         "onGetCurrencyTypeBack|currencyType=USD|proudctId=p1"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Do("events = {}"), "");
        const int top = lua_gettop(L);
        c.send();
        EXPECT_EQ(lua_gettop(L), top) << c.event;
        std::vector<std::string> expected;
        if (*c.event)
            expected.push_back(c.event);
        EXPECT_EQ(Events(), expected) << c.event;
    }
}

TEST_F(GateSDKTest, HandlersThatAreMissingFailingOrNotTablesDropEventsAndKeepTheStack)
{
    struct Case
    {
        const char* init;
    };
    const Case cases[] = {
        {"GateSDK.init({})"},
        {"GateSDK.init({onAction = function() error('boom') end})"},
        {"GateSDK.init({onAction = 5})"},
        {"GateSDK.init('not a table')"},
        {"GateSDK.init()"},
        {"GateSDK.init(function() end)"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Do(c.init), "") << c.init;
        lua_pushinteger(L, 99);  // something of the caller's on the stack
        const int top = lua_gettop(L);
        GateSDK_GetService()->OnCallback("onShowNote", {});
        Service()->Delegate()->onLogin(std::nullopt, std::string("m"), 1);
        EXPECT_EQ(lua_gettop(L), top) << c.init;
        EXPECT_EQ(lua_tointeger(L, -1), 99) << c.init;
        lua_settop(L, 0);
    }
}

TEST_F(GateSDKTest, ASecondInitReleasesTheFirstReferenceAndOnlyTheSecondTableHears)
{
    const int before = RegistryRefs();
    ASSERT_EQ(Do("first, second = {}, {}\n"
                 "first.onAction = function(n) first.got = n end\n"
                 "second.onAction = function(n) second.got = n end\n"
                 "GateSDK.init(first)"),
              "");
    EXPECT_EQ(RegistryRefs(), before + 1);
    ASSERT_EQ(Do("GateSDK.init(second)"), "");
    EXPECT_EQ(RegistryRefs(), before + 1);
    GateSDK_GetService()->OnCallback("onSigInvalid", {});
    EXPECT_EQ(Do("assert(first.got == nil and second.got == 'onSigInvalid')"), "");
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Do("GateSDK.init(second)"), "");
    EXPECT_EQ(RegistryRefs(), before + 1);
}

TEST_F(GateSDKTest, InitOnAnotherStateReleasesTheOldReferenceOnItsOwnStateOrDropsItWithAClosedOne)
{
    InitRecorder();
    const int before = RegistryRefs();
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    GateSDK_OpenModule(other);
    lua_settop(other, 0);
    ASSERT_EQ(luaL_dostring(other, "got = nil GateSDK.init({onAction = function(n) got = n end})"), 0);
    // The first state's reference went back to it.
    EXPECT_EQ(RegistryRefs(), before - 1);
    EXPECT_EQ(GateSDK_GetState(), other);
    GateSDK_GetService()->OnCallback("onShowNote", {});
    lua_getglobal(other, "got");
    EXPECT_STREQ(lua_tostring(other, -1), "onShowNote");
    lua_close(other);
    // The closed state is forgotten: events are dropped and a new init works.
    EXPECT_EQ(GateSDK_GetState(), nullptr);
    GateSDK_GetService()->OnCallback("onShowNote", {});
    InitRecorder();
    GateSDK_GetService()->OnCallback("onShowNote", {});
    EXPECT_EQ(Events(), std::vector<std::string>{"onShowNote"});
}

TEST(LuaEventQueue, RunsOneEventPerCallOldestFirst)
{
    struct Event : LuaEvent
    {
        Event(std::vector<int>& out, int n) : out(out), n(n) {}
        void Run() override { out.push_back(n); }
        std::vector<int>& out;
        int n;
    };
    LuaEventQueue& queue = LuaEventQueue::Instance();
    std::vector<int> ran;
    EXPECT_FALSE(queue.RunOne());
    queue.Post(std::make_unique<Event>(ran, 1));
    queue.Post(std::make_unique<Event>(ran, 2));
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_TRUE(queue.RunOne());
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(queue.RunOne());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.RunOne());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(GateSDKSettings, AreReadFromTheirFileAndBadFilesAreRefused)
{
    const std::string folder = ::testing::TempDir() + "gatesdk-settings-" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    auto write = [&](const std::string& text) {
        FILE* f = std::fopen((folder + "/s.json").c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    GateSDKSettings s;
    std::string error;
    write("{\"channel_id\": \"1001\", \"app_secret\": \"K\", \"base_url\": \"https://h/\", \"host\": \"h\", "
          "\"ca_file\": \"ca.crt\"}");
    ASSERT_TRUE(LoadGateSDKSettings(folder + "/s.json", s, error)) << error;
    EXPECT_EQ(s.channelId, "1001");
    EXPECT_EQ(s.appSecret, "K");
    EXPECT_EQ(s.caFile, folder + "/ca.crt");
    for (const char* bad : {"", "[1]", "{\"host\": 5}", "{\"channel_id\": \"1\""})
    {
        write(bad);
        GateSDKSettings kept = s;
        EXPECT_FALSE(LoadGateSDKSettings(folder + "/s.json", kept, error)) << bad;
        EXPECT_EQ(kept.channelId, "1001") << bad;
    }
    EXPECT_FALSE(LoadGateSDKSettings(folder + "/missing.json", s, error));
}
} // namespace
