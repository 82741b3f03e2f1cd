// The facade against the stand-in server: set-up and the endpoint search (addresses, then
// names through HTTP DNS), the login flows' status and call order, the screens it opens, and
// the class interface over it.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstdio>
#include <regex>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/SdkServices.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"
#include "iOSTarnekSDK/TKSDKLib/iTK.h"
#include "platform/services/HttpDns.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkBundleFixture.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;

namespace
{
struct Recorder : ITKSDKDelegate
{
    std::vector<std::string> calls;
    int initCode = 1, initRoute = -5, initIndex = -5;
    std::string initMessage;
    void onInit(int code, int reqType, const std::string& message, int stopIndex) override
    {
        initCode = code;
        initRoute = reqType;
        initIndex = stopIndex;
        initMessage = message;
        calls.push_back("onInit " + std::to_string(code));
    }
    void onFastLogin(const Text& token, const Text&, int code) override
    {
        calls.push_back(std::string("onFastLogin ") + (token ? "token" : "none") + " " + std::to_string(code));
    }
    void onLogin(const Text& token, const Text&, int code) override
    {
        calls.push_back(std::string("onLogin ") + (token ? "token" : "none") + " " + std::to_string(code));
    }
};

// A port on which nothing listens.
int RefusedPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

std::string Url(int port)
{
    return "https://127.0.0.1:" + std::to_string(port) + "/";
}

int Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

class Facade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        SdkViewsTest::MakeBundle(name);
        home = SdkTest::FreshDevice(name);
        TKSDK& sdk = TKSDK::instance();
        sdk.ResetForTesting();
        sdk.setKeychainFolder(home + "/Library/Keychains");
        SdkInterface::Reset();
        SdkAlertBox::ClearShown();
        ::unsetenv("MOVRA_HTTPDNS");
        HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
        secret = SdkTest::Trim(SdkTest::ReadFile(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt"));
        sdk.setDelegate(&recorder);
    }
    void TearDown() override
    {
        SdkTest::PumpUntil([] { return false; }, 50);
        TKSDK::instance().setDelegate(nullptr);
        PurchaseManager::shared().setTheDelegate(nullptr);
        ::unsetenv("MOVRA_HTTPDNS");
        if (UIView* root = SdkInterface::rootView())
            SdkViews::Discard(root);
        SdkInterface::Reset();
        SdkViewsTest::DrainMainQueue();
    }
    void SetUpWith(std::vector<std::string> urls, std::vector<std::string> hosts)
    {
        iTK::SetBaseUrl(urls, hosts);
        iTK::init("1001", secret, false, 1, &recorder);
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return recorder.initCode != 1; })) << "no onInit";
        recorder.calls.clear();
    }
    bool GuestLogin()
    {
        bool done = false;
        TKSDK::instance().fastLogin([&](Text) { done = true; }, [&](const std::string&, int) { done = true; });
        return SdkTest::PumpUntil([&] { return done; }) && TKSDK::instance().status() == 2;
    }

    std::string home, secret;
    Recorder recorder;
};

TEST_F(Facade, SetUpTriesTheAddressesInOrderPastARefusedPort)
{
    SdkTest::Server one, two;
    NSUserDefaults::standardUserDefaults().setString("current_sig", "stale");
    const int refused = RefusedPort();
    iTK::SetBaseUrl({Url(refused), Url(one.Port()), Url(two.Port())}, {"sdk.test", "sdk.test", "sdk.test"});
    iTK::init("1001", secret, false, 1, &recorder);
    // Every start clears the stored sig before it asks for a new one.
    PlistValue value;
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey("current_sig", value));
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return recorder.initCode != 1; }));
    TKSDK& sdk = TKSDK::instance();
    EXPECT_EQ(recorder.initCode, 0) << recorder.initMessage;
    EXPECT_EQ(recorder.initRoute, 1);
    EXPECT_EQ(recorder.initIndex, 1);
    EXPECT_EQ(sdk.getSDKReqType(), 1);
    EXPECT_EQ(sdk.urlIndex(), 1);
    EXPECT_EQ(sdk.baseUrl(), Url(one.Port()));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().objectForKey("current_sig", value));
    EXPECT_NE(value.AsString() ? *value.AsString() : "stale", "stale");
    // The server logs a call after its reply.
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !one.Calls().empty(); }, 3000)) << one.Log() << "\n--\n" << two.Log();
    EXPECT_EQ(one.Calls().at(0), "api/sig 0");
    EXPECT_TRUE(two.Calls().empty());
    // The purchase manager has the delegate set before the set-up; the keychain item exists.
    EXPECT_EQ(PurchaseManager::shared().theDelegate(), &recorder);
    sdk.setValueToKeyChain("acct", 0);
    EXPECT_EQ(sdk.getValueFromKeyChain(0), "acct");
    // The platform set follows the set-up, and the utilities' item-set fetch asks for it again.
    auto hideCalls = [&] {
        int count = 0;
        for (const std::string& c : one.Calls())
            count += c.rfind("api/get_thirdplat_hide", 0) == 0;
        return count;
    };
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return hideCalls() == 1; }));
    Utils::FetchShowItemSet();
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return hideCalls() == 2; })) << one.Log();
}

TEST_F(Facade, AnErrorCodeEndsTheSearchOnItsAddress)
{
    SdkTest::Server server({"--reply", "sig=10040"});
    SetUpWith({Url(server.Port()), Url(RefusedPort())}, {"sdk.test", "sdk.test"});
    EXPECT_EQ(recorder.initCode, 10040);
    EXPECT_EQ(recorder.initRoute, 1);
    EXPECT_EQ(recorder.initIndex, 0);
}

TEST_F(Facade, WhenEveryAddressIsDownTheHostsAreResolvedThroughHttpDns)
{
    SdkTest::Server server;
    const int refused = RefusedPort();
    // The name resolves to the server: route 2, index 0, its address in the base URL.
    ::setenv("MOVRA_HTTPDNS", ("sdk.test=127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
    SetUpWith({Url(refused)}, {"sdk.test"});
    TKSDK& sdk = TKSDK::instance();
    EXPECT_EQ(recorder.initCode, 0) << recorder.initMessage;
    EXPECT_EQ(recorder.initRoute, 2);
    EXPECT_EQ(recorder.initIndex, 0);
    EXPECT_EQ(sdk.hostIp(), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(sdk.baseUrl(), Url(server.Port()));
    EXPECT_TRUE(SdkTest::PumpUntil([&] {
        for (const std::string& c : server.Calls())
            if (c.rfind("api/httpdns_use_info", 0) == 0 || c.rfind("api/get_thirdplat_hide", 0) == 0)
                return true;
        return false;
    }));
}

TEST_F(Facade, AllDownGivesUpWithRouteZero)
{
    const int refused = RefusedPort();
    // "a" resolves (by the override) to a refused address; "b" resolves to nothing.
    ::setenv("MOVRA_HTTPDNS", ("b=,a=127.0.0.1:" + std::to_string(refused)).c_str(), 1);
    SetUpWith({Url(refused)}, {"b", "a"});
    TKSDK& sdk = TKSDK::instance();
    EXPECT_EQ(recorder.initCode, -9999);
    EXPECT_EQ(recorder.initRoute, 0);
    EXPECT_EQ(recorder.initIndex, -1);
    EXPECT_EQ(sdk.urlIndex(), -1);
    EXPECT_EQ(sdk.baseUrl(), Url(refused));
    // Only names: the fixed message.
    recorder.initCode = 1;
    ::setenv("MOVRA_HTTPDNS", "b=", 1);
    SetUpWith({Url(refused)}, {"b"});
    EXPECT_EQ(recorder.initMessage, "can not connect the server");
}

TEST_F(Facade, AnIpv6AnswerIsBracketedInTheBaseAddress)
{
    ::setenv("MOVRA_HTTPDNS", "v6.test=::1", 1);
    SetUpWith({Url(RefusedPort())}, {"v6.test"});
    EXPECT_EQ(TKSDK::instance().hostIp(), "::1");
    EXPECT_EQ(TKSDK::instance().baseUrl(), "https://[::1]/");
    EXPECT_EQ(recorder.initCode, -9999);
}

TEST_F(Facade, SetUpChecksItsValues)
{
    SdkTest::Server server;
    struct Case
    {
        std::vector<std::string> urls, hosts;
        std::string appId, secret;
    };
    const Case cases[] = {
        {{Url(server.Port())}, {}, "1001", "k"},
        {{}, {"sdk.test"}, "1001", "k"},
        {{Url(server.Port())}, {"sdk.test"}, "", "k"},
        {{Url(server.Port())}, {"sdk.test"}, "1001", ""},
    };
    for (const Case& c : cases)
    {
        recorder = Recorder();
        iTK::SetBaseUrl(c.urls, c.hosts);
        iTK::init(c.appId, c.secret, false, 1, &recorder);
        EXPECT_EQ(recorder.initCode, -10002);
        EXPECT_EQ(recorder.initRoute, 0);
        EXPECT_EQ(recorder.initIndex, -1);
        EXPECT_EQ(recorder.initMessage, "sdk_init_params_error");
    }
    SdkTest::PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(server.Calls().empty());
}

namespace
{
std::vector<std::string> g_ConsoleLines;
int KeepConsoleLine(int /*level*/, const char* format, va_list args)
{
    char line[512];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    g_ConsoleLines.emplace_back(line);
    return n;
}
} // namespace

TEST_F(Facade, BaseAddressesAreValidated)
{
    TKSDK& sdk = TKSDK::instance();
    ASSERT_TRUE(sdk.setBaseUrl("https://x/"));
    // Every refused address writes the setter's "url error" line; an accepted one writes none.
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    g_ConsoleLines.clear();
    SetConsoleOutputHook(KeepConsoleLine);
    for (const char* bad : {"", "https://y", "ftp://y/", "y/"})
    {
        const size_t before = g_ConsoleLines.size();
        EXPECT_FALSE(sdk.setBaseUrl(bad)) << bad;
        EXPECT_EQ(sdk.baseUrl(), "https://x/");
        ASSERT_EQ(g_ConsoleLines.size(), before + 1) << bad;
        EXPECT_TRUE(std::regex_search(g_ConsoleLines.back(), std::regex("^<0x[0-9a-f]+ TKSDK\\.cpp:\\(\\d+\\)> url error")))
            << g_ConsoleLines.back();
    }
    const size_t before = g_ConsoleLines.size();
    EXPECT_TRUE(sdk.setBaseUrl("http://y/"));
    SetConsoleOutputHook(previous);
    EXPECT_EQ(g_ConsoleLines.size(), before);
}

TEST_F(Facade, LoginsGuardTheirStatusAndCallTheirBlocksInOrder)
{
    SdkTest::Server server;
    SetUpWith({Url(server.Port())}, {"sdk.test"});
    TKSDK& sdk = TKSDK::instance();
    std::vector<std::string> order;
    // A concurrent guest login is ignored; in the guest's success block the status is already 2.
    sdk.fastLogin([&](Text token) { order.push_back("guest " + std::to_string(sdk.status()) + (token ? " token" : "")); },
                  [&](const std::string&, int code) { order.push_back("guest failed " + std::to_string(code)); });
    EXPECT_EQ(sdk.status(), 1);
    sdk.fastLogin([&](Text) { order.push_back("second"); }, [&](const std::string&, int) { order.push_back("second"); });
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"guest 2 token"});
    SdkTest::PumpUntil([&] { return Count(server.Calls(), "api/guestlogin") > 0; });
    SdkTest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Count(server.Calls(), "api/guestlogin"), 1);
    // Logged in: another login does nothing; logout makes it idle.
    sdk.loginWithUserName("n", "p", [&](Text) { order.push_back("x"); }, [&](const std::string&, int) { order.push_back("x"); });
    EXPECT_EQ(sdk.status(), 2);
    sdk.logout();
    EXPECT_EQ(sdk.status(), 0);
    // A token login's success block sees status 1, and 2 follows.
    InnerIdentity id = InnerObject::instance().Identity();
    order.clear();
    sdk.loginWithToken(id.token, id.openid, [&](Text) { order.push_back("token " + std::to_string(sdk.status())); },
                       [&](const std::string&, int code) { order.push_back("token failed " + std::to_string(code)); });
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"token 1"});
    EXPECT_EQ(sdk.status(), 2);
    // A failure returns to idle before its block.
    sdk.logout();
    order.clear();
    sdk.loginWithUserName("nobody", "wrong", [&](Text) { order.push_back("ok"); },
                          [&](const std::string&, int code) {
                              order.push_back("failed " + std::to_string(sdk.status()) + " " + std::to_string(code != 0));
                          });
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"failed 0 1"});
}

TEST_F(Facade, RefusedInputsShowAnAlertAndCallNoBlock)
{
    SdkTest::Server server;
    SetUpWith({Url(server.Port())}, {"sdk.test"});
    TKSDK& sdk = TKSDK::instance();
    int blocks = 0;
    auto ok = [&](Text) { ++blocks; };
    auto failed = [&](const std::string&, int) { ++blocks; };
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { sdk.loginWithAuthonCode(std::nullopt, std::string(), "wx", ok, failed); }, "sdk_authon_code_nil"},
        {[&] { sdk.loginWithToken(std::string(), std::string("o"), ok, failed); }, "sdk_authon_code_nil"},
        {[&] { sdk.loginWithToken(std::string("t"), std::nullopt, ok, failed); }, "sdk_authon_code_nil"},
    };
    for (const Case& c : cases)
    {
        SdkAlertBox::ClearShown();
        c.call();
        EXPECT_EQ(sdk.status(), 0);
        ASSERT_EQ(SdkAlertBox::Shown().size(), 1u);
        EXPECT_EQ(SdkAlertBox::Shown()[0].title, "Tips");
        EXPECT_EQ(SdkAlertBox::Shown()[0].message, c.message);
        EXPECT_EQ(SdkAlertBox::Shown()[0].cancel, "Fine");
        SdkAlertBox::PressTopmost(0);
    }
    // A password that cannot be protected (no application key).
    InnerObject::instance().appSecret.clear();
    SdkAlertBox::ClearShown();
    sdk.loginWithUserName("n", "p", ok, failed);
    ASSERT_EQ(SdkAlertBox::Shown().size(), 1u);
    EXPECT_EQ(SdkAlertBox::Shown()[0].message, "sdk_data_error");
    EXPECT_EQ(sdk.status(), 0);
    SdkTest::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(blocks, 0);
    // An empty code with a token is sent.
    InnerObject::instance().appSecret = secret;
    sdk.loginWithAuthonCode(std::string(), std::string("tok"), "wx", ok, failed);
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return blocks == 1; }));
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return Count(server.Calls(), "api/thirdaccountlogin") == 1; }));
}

TEST_F(Facade, AutomaticLoginHonoursTheCancelFlag)
{
    SdkTest::Server server;
    SetUpWith({Url(server.Port())}, {"sdk.test"});
    ASSERT_TRUE(GuestLogin());
    TKSDK& sdk = TKSDK::instance();
    ASSERT_FALSE(InnerObject::instance().users.empty());
    // Right after the login interface opened: only the flag is reset.
    sdk.showUserUI();
    EXPECT_EQ(sdk.cancelAutoLogin(), "1");
    EXPECT_EQ(sdk.status(), 0);
    InnerObject::instance().closeRootView();
    iTK::AutoLogin();
    EXPECT_EQ(sdk.cancelAutoLogin(), "0");
    EXPECT_EQ(sdk.status(), 0);
    // The next one logs the guest in and tells the delegate.
    recorder.calls.clear();
    iTK::AutoLogin();
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !recorder.calls.empty(); }));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"onFastLogin token 0"});
    EXPECT_EQ(sdk.status(), 2);
    // A result that arrives after the interface opened is dropped; the status ends at 0.
    recorder.calls.clear();
    iTK::AutoLogin();
    sdk.showUserUI();
    InnerObject::instance().closeRootView();
    SdkTest::PumpUntil([&] { return Count(server.Calls(), "api/guestlogin") == 3 && sdk.status() != 1; });
    SdkTest::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(sdk.status(), 0);
    EXPECT_EQ(sdk.cancelAutoLogin(), "0");
    // While a login is under way, an automatic login sends nothing.
    sdk.setStatus(1);
    const size_t before = server.Calls().size();
    iTK::AutoLogin();
    SdkTest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(server.Calls().size(), before);
    sdk.setStatus(0);
}

TEST_F(Facade, AFailedAutomaticTokenLoginOpensTheLoginInterface)
{
    SdkTest::Server server({"--reply", "loginwithtoken=10004"});
    SetUpWith({Url(server.Port())}, {"sdk.test"});
    InnerObject& store = InnerObject::instance();
    store.users = {"someone"};
    store.username = "someone";
    store.token = "t";
    store.openid = "o";
    iTK::AutoLogin();
    ASSERT_TRUE(SdkTest::PumpUntil([] { return SdkInterface::rootView() != nullptr; }));
    EXPECT_TRUE(recorder.calls.empty());
    UIView* root = SdkInterface::rootView();
    EXPECT_EQ(std::string(root->className()), "BgView");
    ASSERT_GE(root->subviews().size(), 2u);
    EXPECT_EQ(std::string(root->subviews()[0]->className()), "MainView2");  // accounts stored: the list
    EXPECT_TRUE(SdkInterface::indicator()->isHidden());
    EXPECT_TRUE(SdkInterface::gesturesDisabled());
    // A second opening does nothing while it is open.
    TKSDK::instance().showUserUI();
    EXPECT_EQ(SdkInterface::rootView(), root);
    InnerObject::instance().hideUser();
    EXPECT_EQ(SdkInterface::rootView(), nullptr);
    EXPECT_FALSE(SdkInterface::gesturesDisabled());
}

TEST_F(Facade, AnExternalLoginFailingWith10071OpensTheAccountView200PointsRight)
{
    SdkTest::Server server({"--reply", "thirdaccountlogin=10071"});
    SetUpWith({Url(server.Port())}, {"sdk.test"});
    SdkViewsTest::FakeClock clock;
    clock.At(0);
    TKSDK::instance().showUserUI();  // no accounts: the entry page
    UIView* root = SdkInterface::rootView();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->subviews().at(0)->className()), "EntryView");
    SdkAlertBox::ClearShown();
    TKSDK::ThirdPlatformLoginCallBack({{"Platform", "qq"}, {"OpenId", "oid"}, {"Token", "tk"}});
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !recorder.calls.empty(); }));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"onLogin none 10071"});
    ASSERT_EQ(SdkAlertBox::Shown().size(), 1u);
    EXPECT_EQ(SdkAlertBox::Shown()[0].message, "pws_change_load_token_change");
    TKView* account = nullptr;
    for (UIView* v : root->subviews())
        if (std::string(v->className()) == "MainView")
            account = static_cast<TKView*>(v);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->offsetX(), 200);
    EXPECT_EQ(account->content()->frame().origin.x, 134 + 200);
}

TEST_F(Facade, WindowRectangleUserCentreSharingAndTheFloatingButton)
{
    EXPECT_EQ(TKSDK::WindowRectFor(320, 568, 1).size.width, 568);
    EXPECT_EQ(TKSDK::WindowRectFor(320, 568, 0).size.width, 320);
    EXPECT_EQ(TKSDK::WindowRectFor(568, 320, 0).size.width, 320);
    EXPECT_EQ(TKSDK::WindowRectFor(568, 320, 7).size.width, 568);
    TKSDK& sdk = TKSDK::instance();
    sdk.setBaseUrl("https://u/");
    // Before a login the user centre does nothing.
    sdk.OpenUserCenter(std::nullopt);
    EXPECT_EQ(SdkInterface::rootView(), nullptr);
    struct Case
    {
        Text path;
        const char* address;
    };
    for (const Case& c : {Case{std::nullopt, "https://u/usercenter/getusercenterjsp"},
                          Case{std::string(), "https://u/usercenter/getusercenterjsp"}, Case{std::string("p/q"), "https://u/p/q"}})
    {
        sdk.setStatus(2);
        sdk.OpenUserCenter(c.path);
        ASSERT_NE(SdkInterface::rootView(), nullptr);
        auto* view = static_cast<TKView*>(SdkInterface::rootView()->subviews().at(0));
        EXPECT_EQ(view->address(), c.address);
        EXPECT_TRUE(SdkInterface::indicator()->isHidden());
        InnerObject::instance().closeRootView();
    }
    // Shares need a login and a platform.
    HttpDns::ReporterClear();
    sdk.setStatus(0);
    sdk.Share(std::string("picture_content"), nullptr);
    iTK::SharePictureContent({{"platform", "wx"}});
    sdk.setStatus(2);
    iTK::ShareGameApp({{"platform", ""}});
    iTK::ShareTextOrLinkContent({{"platform", "qq"}});
    sdk.Share(std::string("other"), nullptr);
    // The floating button: a second one is not made (the bundle has no layout: none at all).
    sdk.showOpenView();
    EXPECT_EQ(SdkInterface::openview(), nullptr);
    sdk.setStatus(0);
}

TEST_F(Facade, TheClassInterface)
{
    EXPECT_EQ(iTK::GetSDKClientVersion(), "2.3.6");
    EXPECT_EQ(iTK::GetSDKClientChannelName(), "TKSDK_IOS");
    EXPECT_EQ(TKSDK::instance().version(), "V 2.3.6");
    EXPECT_FALSE(iTK::getProductInfoFromAppStore("p"));  // before the set-up
    // Game information merges: keys replaced, others kept; nothing for no dictionary.
    InnerObject::instance().userInfo = Json();
    iTK::SubmitExtendInfo(nullptr);
    const iTK::Dictionary first = {{"RoleId", "r1"}, {"ServerInfo", "s1"}};
    iTK::SubmitExtendInfo(&first);
    const iTK::Dictionary second = {{"ServerInfo", "s2"}, {"Other", "o"}};
    iTK::SubmitExtendInfo(&second);
    EXPECT_EQ(iTK::RoleId(), "r1");
    EXPECT_EQ(TKSDK::instance().GetUserServerInfo(), "s2");
    EXPECT_EQ(JsonText(InnerObject::instance().userInfo, "Other"), "o");
    InnerObject::instance().userInfo = Json::object();
    EXPECT_EQ(iTK::RoleId(), "");
    // The tracking operations do nothing.
    iTK::initKochavasdkWithAppId("a");
    iTK::TrackEvent("e");
    iTK::TrackEvent("e", "v");
    iTK::FaceBookActivateApp();
    iTK::FaceBookLogEvent("e");
    iTK::FaceBookLogEvent("e", {});
    // The analytics start needs both values; otherwise an alert.
    AdTracking::Clear();
    iTK::initTalkingData(std::string("key"), std::string("AppStore"));
    iTK::initTalkingData(std::string(""), std::string("AppStore"));
    ASSERT_EQ(AdTracking::Starts().size(), 1u);
    EXPECT_EQ(AdTracking::Starts()[0].first, "key");
    ASSERT_EQ(SdkAlertBox::Shown().size(), 1u);
    EXPECT_EQ(SdkAlertBox::Shown()[0].message, "initTalkingData params error!");
    // The user's questions.
    InnerObject::instance().openid = "o1";
    InnerObject::instance().username = "guest123";
    EXPECT_EQ(iTK::getUserId(), "o1");
    EXPECT_EQ(iTK::getUserName(), "guest123");
    EXPECT_EQ(iTK::GetLoginPlatform(), 0);
}

TEST(HttpDns, OverridesAnswerAddressesThenTheLifetime)
{
    std::vector<std::string> entries;
    ::setenv("MOVRA_HTTPDNS", "a=1.2.3.4,b=,a=5.6.7.8:9", 1);
    ASSERT_TRUE(HttpDns::OverrideFor("a", entries));
    EXPECT_EQ(entries, (std::vector<std::string>{"1.2.3.4", "5.6.7.8:9", "60"}));
    ASSERT_TRUE(HttpDns::OverrideFor("b", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(HttpDns::OverrideFor("c", entries));
    ::unsetenv("MOVRA_HTTPDNS");
    std::atomic<bool> done{false};
    std::vector<std::string> answer;
    HttpDns::ResolveAsync("localhost", [&](const std::vector<std::string>& e) {
        answer = e;
        done = true;
    });
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(done);
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer.back(), "60");
}
} // namespace
