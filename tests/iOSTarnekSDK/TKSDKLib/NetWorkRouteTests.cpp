#include <map>
#include <optional>

#include "iOSTarnekSDK/TKSDKLib/HMHTTPClient.h"
#include "iOSTarnekSDK/TKSDKLib/LogUtils.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "platform/security/Base64.h"
#include "platform/security/KeychainItem.h"
#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/UIDevice.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"

using namespace TKSDKLib;
using SdkTest::PumpUntil;

namespace
{
struct RecordingDelegate : ITKSDKDelegate
{
    std::vector<std::string>* events = nullptr;
    void sigIsInvalid() override
    {
        events->push_back("sigIsInvalid");
        // The sig is cleared before the delegate hears.
        events->push_back(NSUserDefaults::standardUserDefaults().hasObjectForKey("current_sig") ? "sig kept"
                                                                                                : "sig cleared");
    }
};

bool HasCall(const std::vector<std::string>& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// One outcome as a handler saw it.
struct Outcome
{
    bool done = false;
    int code = 0;
    std::optional<std::string> message, token;
};

// Makes the device hold a sig the server issued, so that scripted calls are the only ones.
void FetchSig()
{
    bool done = false;
    DispatchGlobalAsync([&done] {
        NetWorkRoute::instance().hasSig();
        DispatchMainAsync([&done] { done = true; });
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
}
} // namespace

// Each reply the server can script, through the three handler layouts: what the handlers get,
// what the store keeps and what follows a 10038.
TEST(NetWorkRouteTest, CallsAgainstScriptedReplies)
{
    struct Row
    {
        const char* call;
        const char* reply; // "" for the server's own answer
        int code;
        const char* message; // null: absent; "*" any text
        bool stored;         // the account store took the reply
        bool followUp;       // sig cleared and delegate told after the handler
    };
    const Row rows[] = {
        {"guestlogin", "", 0, nullptr, true, false},
        {"guestlogin", "10038", 10038, "sig is invalid", false, true},
        {"guestlogin", "10072", 10072, "account barred", false, false},
        {"guestlogin", "code1", -9999, "1", false, false},
        {"guestlogin", "notjson", -9999, "NULL Response", false, false},
        {"guestlogin", "http503", -9999, "*", false, false},
        {"guestlogin", "slow", -9999, "*", false, false},
        {"guestlogin", "noretcode", 0, nullptr, true, false},
        {"register", "", 0, nullptr, true, false},
        {"register", "10038", 10038, "sig is invalid", false, true},
        {"register", "http503", -9999, "", false, false},
        {"check_name_available", "10038", 10038, nullptr, false, true},
        {"check_name_available", "slow", -9999, nullptr, false, false},
        {"check_name_available", "huge", -9999, nullptr, false, false},
        {"upload_log_with_openid", "notjson", -9999, "NULL Response", false, false},
        {"upload_log_with_openid", "10089", 10089, "error 10089", false, false},
    };
    HttpManager::SetTimeoutMs(1000);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.call) + " " + row.reply);
        SdkTest::FreshDevice("route");
        std::vector<std::string> options = {"--slow-seconds", "2"};
        if (*row.reply)
            options.insert(options.end(), {"--reply", std::string(row.call) + "=" + row.reply});
        SdkTest::Server server(options);
        server.Use();
        InnerObject& store = InnerObject::instance();
        store.load();
        FetchSig();
        std::vector<std::string> events;
        RecordingDelegate delegate;
        delegate.events = &events;
        TKSDK::instance().setDelegate(&delegate);
        Outcome out;
        NetWorkRoute& route = NetWorkRoute::instance();
        std::string call = row.call;
        if (call == "guestlogin")
            route.accessToken(
                [&](Text token) {
                    events.push_back("handler");
                    out = {true, 0, std::nullopt, token};
                },
                [&](const std::string& message, int code) {
                    events.push_back("handler");
                    out = {true, code, message, std::nullopt};
                });
        else if (call == "register")
        {
            auto pwd = Utils::PWDexporter("secret99", store.appSecret);
            ASSERT_TRUE(pwd);
            route.accessRegisterAccount("alice", *pwd, "", [&](int code, Text message) {
                events.push_back("handler");
                out = {true, code, message, std::nullopt};
            });
        }
        else if (call == "check_name_available")
            route.accessAvailableAccount("alice", [&](int code) {
                events.push_back("handler");
                out = {true, code, std::nullopt, std::nullopt};
            });
        else
            route.accessSendLog("log_test", "data", [&](int code, Text message) {
                events.push_back("handler");
                out = {true, code, message, std::nullopt};
            });
        ASSERT_TRUE(PumpUntil([&] { return out.done && (!row.followUp || events.size() >= 3); }));
        EXPECT_EQ(out.code, row.code);
        if (!row.message)
            EXPECT_FALSE(out.message) << *out.message;
        else if (std::string(row.message) == "*")
            EXPECT_TRUE(out.message && !out.message->empty());
        else
        {
            ASSERT_TRUE(out.message);
            EXPECT_EQ(*out.message, row.message);
        }
        if (row.followUp)
            EXPECT_EQ(events, (std::vector<std::string>{"handler", "sigIsInvalid", "sig cleared"}));
        else
            EXPECT_EQ(events, std::vector<std::string>{"handler"});
        if (call == "guestlogin" && row.stored)
        {
            // "noretcode" answers no account: no guest, no token.
            bool guest = std::string(row.reply).empty();
            ASSERT_EQ(out.token.has_value(), guest);
            if (guest)
            {
                EXPECT_EQ(*out.token, store.token);
                EXPECT_EQ(store.showtype, 4);
                EXPECT_TRUE(InnerObject::isTKGuestName(store.username));
                EXPECT_EQ(TKSDK::instance().getValueFromKeyChain(0), store.username + "|" + store.tkuuid);
                EXPECT_EQ(TKSDK::instance().getValueFromKeyChain(1), store.token);
                EXPECT_TRUE(HasCall(server.Calls(), "api/guestlogin 0"));
            }
        }
        if (call == "register" && row.stored)
        {
            ASSERT_FALSE(store.users.empty());
            EXPECT_EQ(store.users.front(), "alice");
            EXPECT_EQ(store.showtype, 1);
        }
        if (!row.stored && call == "guestlogin")
        {
            EXPECT_TRUE(store.token.empty());
        }
        TKSDK::instance().setDelegate(nullptr);
    }
    HttpManager::SetTimeoutMs(10000);
}

// A guest login answered with a bare success names no account: the stored guest stays, in
// memory and after a reload, nothing new is stored, and the caller hears of an unusable reply.
TEST(NetWorkRouteTest, AGuestLoginReplyNamingNoAccountStoresAndDeletesNothing)
{
    SdkTest::FreshDevice("bare");
    InnerObject& store = InnerObject::instance();
    auto login = [&] {
        Outcome out;
        NetWorkRoute::instance().accessToken([&](Text token) { out = {true, 0, std::nullopt, token}; },
                                             [&](const std::string& message, int code) {
                                                 out = {true, code, message, std::nullopt};
                                             });
        EXPECT_TRUE(PumpUntil([&] { return out.done; }));
        return out;
    };
    std::string guest, token, keychain;
    {
        SdkTest::Server server;
        server.Use();
        store.load();
        FetchSig();
        const Outcome first = login();
        ASSERT_EQ(first.code, 0);
        ASSERT_TRUE(first.token);
        guest = store.username;
        token = store.token;
        keychain = TKSDK::instance().getValueFromKeyChain(0);
        ASSERT_TRUE(InnerObject::isTKGuestName(guest)) << guest;
    }
    SdkTest::Server server({"--reply", "guestlogin=bare"});
    server.Use();
    FetchSig();
    const Outcome bare = login();
    EXPECT_EQ(bare.code, -9999);
    ASSERT_TRUE(bare.message);
    EXPECT_EQ(*bare.message, "NULL Response");
    EXPECT_FALSE(bare.token);
    EXPECT_TRUE(HasCall(server.Calls(), "api/guestlogin bare"));
    for (const char* when : {"in memory", "after a reload"})
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(store.users, std::vector<std::string>{guest});
        EXPECT_EQ(store.username, guest);
        EXPECT_EQ(store.token, token);
        EXPECT_TRUE(store.getUserData(guest));
        EXPECT_EQ(TKSDK::instance().getValueFromKeyChain(0), keychain);
        store.load();
    }
    EXPECT_EQ(store.guestName, guest);
}

// A hostile server answers the logins with every account field but a spoiled "retcode": only a
// number or a numeric text is a code, anything else is refused as an unusable reply, and no
// account is stored, neither now nor after a restart.
TEST(NetWorkRouteTest, LoginsWithAMalformedCodeStoreNothing)
{
    struct Row
    {
        const char* retcode; // JSON
        int code;            // what the failure handler gets; 0: success
    };
    const Row rows[] = {
        {"\"abc\"", -9999},
        {"0.5", -9999},
        {"1e300", -9999},
        {"4294967296", -9999},
        {"18446744073709551616", -9999},
        {"[0]", -9999},
        {"{\"code\": 0}", -9999},
        {"null", -9999},
        {"true", -9999},
        {"\"\"", -9999},
        {"\"0abc\"", -9999},
        {"\" 0\"", -9999},
        {"-2147483649", -9999},
        {"\"10004\"", 10004},
        {"10004.0", 10004},
        {"\"0\"", 0},
    };
    for (const std::string call : {"guestlogin", "thirdaccountlogin"})
    {
        // One server for the table: its replies of the call take the rows' codes in turn.
        std::vector<std::string> bends;
        for (const Row& row : rows)
            bends.push_back(call + "={\"retcode\": " + row.retcode + "}");
        SdkTest::Server server(SdkTest::Server::Bends(bends), SdkTest::Server::Hostile());
        size_t answered = 0;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(call + " retcode " + row.retcode);
            SdkTest::FreshDevice("hostile");
            server.Use();
            InnerObject& store = InnerObject::instance();
            store.load();
            FetchSig();
            Outcome out;
            auto success = [&](Text token) { out = {true, 0, std::nullopt, token}; };
            auto failure = [&](const std::string& message, int code) { out = {true, code, message, std::nullopt}; };
            if (call == "guestlogin")
                NetWorkRoute::instance().accessToken(success, failure);
            else
                NetWorkRoute::instance().accessTokenByAuthonCode("auth-" + std::to_string(answered), "", "qq", success,
                                                                 failure);
            ASSERT_TRUE(PumpUntil([&] { return out.done; })) << "no answer to " << call;
            const std::vector<std::string> calls = server.Calls();
            ASSERT_EQ(std::count(calls.begin(), calls.end(), "api/" + call + " 0"), long(++answered)) << server.Log();
            EXPECT_EQ(out.code, row.code);
            if (row.code == -9999)
            {
                EXPECT_EQ(out.message.value_or("<no message>"), "NULL Response");
            }
            const bool stored = row.code == 0;
            EXPECT_EQ(store.users.size(), stored ? 1u : 0u);
            EXPECT_EQ(store.token.empty(), !stored);
            // A restart reads back what was kept.
            NSUserDefaults::resetStandardUserDefaults();
            store.ResetForTesting();
            store.load();
            EXPECT_EQ(store.users.size(), stored ? 1u : 0u);
            EXPECT_EQ(store.token.empty(), !stored);
            if (!stored)
            {
                EXPECT_EQ(TKSDK::instance().getValueFromKeyChain(0), "|" + store.tkuuid);
            }
        }
    }
}

// A login describes the device with the advertising identifier kept in the user folder on a
// current system version, and with en0's hardware address on one of 6.9 or below; the headers
// carry the record's version and hardware identifier, the user agent its model.
TEST(NetWorkRouteTest, TheLoginCarriesTheStoredAdvertisingIdentifierAndTheRecordsFacts)
{
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    SdkTest::Server server({"--echo"});
    DeviceFacts facts;
    facts.interfaces = [] { return std::vector<NetworkInterface>{{"en0", {0x3c, 0x07, 0x54, 0xab, 0x0d, 0xef}}}; };
    TKSDK::SetDeviceFacts(facts);
    for (const char* version : {"6.0", "12.0"})
    {
        SCOPED_TRACE(version);
        DeviceRecord record = saved;
        record.systemVersion = version;
        record.machine = "iPhone7,2";
        record.model = "iPhone";
        record.scale = 2.0;
        device.SetRecord(record);
        SdkTest::FreshDevice(std::string("idfa-") + version);
        server.Use();
        InnerObject::instance().load();
        FetchSig();
        const std::string stored = device.advertisingIdentifier();
        ASSERT_EQ(stored.size(), 36u);
        const std::string idfa = std::string(version) == "6.0" ? std::string("3C:07:54:AB:0D:EF") : stored;
        Outcome out;
        NetWorkRoute::instance().accessToken([&](Text token) { out = {true, 0, std::nullopt, token}; },
                                             [&](const std::string& message, int code) {
                                                 out = {true, code, message, std::nullopt};
                                             });
        ASSERT_TRUE(PumpUntil([&] { return out.done; }));
        EXPECT_NE(server.Log().find("extend_info guestlogin idfa " + idfa + "\n"), std::string::npos) << server.Log();

        const std::vector<std::pair<std::string, std::string>> headers = NetWorkRoute::instance().getHttpHeaderInfo();
        ASSERT_FALSE(headers.empty());
        EXPECT_EQ(headers[0].first, "headerdata");
        const Json header = Json::parse(headers[0].second, nullptr, false);
        ASSERT_TRUE(header.is_object()) << headers[0].second;
        EXPECT_EQ(header.at("phoneSystemVersion"), version);
        EXPECT_EQ(header.at("deviceString"), "iPhone7,2");
        // The agent names the model, not the hardware identifier.
        const std::string agent = HttpManager::UserAgent();
        EXPECT_NE(agent.find(" (iPhone; iOS " + std::string(version) + "; Scale/2.00)"), std::string::npos) << agent;
        EXPECT_EQ(agent.find("iPhone7,2"), std::string::npos) << agent;
        EXPECT_EQ(TKSDK::instance().deviceValue("device_model"), "iPhone6");
    }
    TKSDK::SetDeviceFacts(DeviceFacts{});
    device.SetRecord(saved);
}

// The outside payments hand the reply's fields as they are: a number stays a number, a text a
// text, an absent field is null.
TEST(NetWorkRouteTest, OutsidePaymentFieldsArriveUnconverted)
{
    SdkTest::FreshDevice("outside");
    SdkTest::Server server(
        SdkTest::Server::Bends({"get_wxpay_billid={\"timeStamp\": 1767225600, \"nonceStr\": \"n1\", \"sign\": null}",
                                "get_unionpay_billid={\"tn\": 42.5, \"mmode\": [1]}"}),
        SdkTest::Server::Hostile());
    server.Use();
    InnerObject::instance().load();
    FetchSig();
    NetWorkRoute& route = NetWorkRoute::instance();
    NetWorkRoute::OutsideBill bill{"o", "1", "gems", "6", "", "wxpay", "1", "bob", std::nullopt};
    std::optional<std::vector<Json>> wx, union_;
    std::string failed;
    auto fail = [&](const std::string& message, int code) { failed = message + " " + std::to_string(code); };
    DispatchGlobalAsync([&] {
        route.getWechatPayBindInfo(bill, [&](const std::vector<Json>& f) { wx = f; }, fail);
        route.getUnionPayBindInfo(bill, [&](const std::vector<Json>& f) { union_ = f; }, fail);
    });
    ASSERT_TRUE(PumpUntil([&] { return (wx && union_) || !failed.empty(); })) << "no answer to the outside payments";
    ASSERT_EQ(failed, "");
    ASSERT_EQ(wx->size(), 7u);
    EXPECT_EQ((*wx)[0], Json("wx"));
    EXPECT_EQ((*wx)[1], Json("p1"));
    EXPECT_EQ((*wx)[3], Json("Sign=WXPay"));
    EXPECT_EQ((*wx)[4], Json("n1"));
    ASSERT_TRUE((*wx)[5].is_number_integer()) << (*wx)[5].dump();
    EXPECT_EQ((*wx)[5].get<int64_t>(), 1767225600);
    EXPECT_TRUE((*wx)[6].is_null());
    ASSERT_EQ(union_->size(), 2u);
    EXPECT_EQ((*union_)[0], Json(42.5));
    EXPECT_EQ((*union_)[1], Json::array({1}));
}

// More calls at once than the global queue has workers, none with a sig: each waits for its
// own sig request, which must not queue behind the waiting workers.
TEST(NetWorkRouteTest, ManyCallsWithoutASigAllAnswer)
{
    SdkTest::FreshDevice("many");
    SdkTest::Server server;
    server.Use();
    InnerObject::instance().load();
    const int calls = static_cast<int>(2 * std::max(2u, std::thread::hardware_concurrency()) + 2);
    int answered = 0, ok = 0;
    for (int i = 0; i < calls; ++i)
        NetWorkRoute::instance().accessAvailableAccount("name" + std::to_string(i), [&](int code) {
            ++answered;
            ok += code == 0;
        });
    ASSERT_TRUE(PumpUntil([&] { return answered == calls; }, 60000)) << answered << " of " << calls;
    EXPECT_EQ(ok, calls);
}

TEST(NetWorkRouteTest, SigCacheAgeAndFetch)
{
    SdkTest::FreshDevice("sig");
    SdkTest::Server server;
    server.Use();
    InnerObject::instance().load();
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    auto cache = [&](int64_t age) {
        time_t t = static_cast<time_t>(Utils::Now() - age);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        defaults.setString("current_sig", "stale-but-young");
        defaults.setInteger("sig_life", 100);
        defaults.setObject("sig_get_time", PlistValue::Date(text));
    };
    auto check = [&] {
        int code = 1;
        bool done = false;
        NetWorkRoute::instance().accessAvailableAccount("nobody", [&](int c) {
            code = c;
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        return code;
    };
    // Younger than its life: sent as it is (the server does not know it).
    cache(98);
    EXPECT_EQ(check(), 10038);
    EXPECT_FALSE(HasCall(server.Calls(), "api/sig 0"));
    // As old as its life: expired, a new one is fetched first.
    cache(100);
    EXPECT_EQ(check(), 0);
    std::vector<std::string> calls = server.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 2], "api/sig 0");
    EXPECT_EQ(calls.back(), "api/check_name_available 0");
    PlistValue sig;
    ASSERT_TRUE(defaults.objectForKey("current_sig", sig));
    EXPECT_EQ(sig.AsString()->size(), 32u);
    // A refused sig request still sends the call, with an empty sig.
    SdkTest::FreshDevice("sig2");
    SdkTest::Server refusing({"--reply", "sig=10040"});
    refusing.Use();
    InnerObject::instance().load();
    EXPECT_EQ(check(), 10038);
    EXPECT_EQ(refusing.Calls(), (std::vector<std::string>{"api/sig 10040", "api/check_name_available 10038"}));
    // The server's log holds no secret.
    std::string log = server.Log() + refusing.Log();
    EXPECT_EQ(log.find(InnerObject::instance().appSecret.substr(0, 40)), std::string::npos);
    EXPECT_EQ(log.find(sig.AsString()->c_str()), std::string::npos);
}

TEST(NetWorkRouteTest, SocialLoginBillsReceiptsAndPlatformSet)
{
    SdkTest::FreshDevice("flows");
    SdkTest::Server server({"--hide", "wechat", "--reply", "get_unionpay_billid=10038"});
    server.Use();
    InnerObject& store = InnerObject::instance();
    store.load();
    NetWorkRoute& route = NetWorkRoute::instance();
    Outcome login;
    route.accessTokenByAuthonCode("code-1", "", "qq", [&](Text token) { login = {true, 0, std::nullopt, token}; },
                                  [&](const std::string& m, int c) { login = {true, c, m, std::nullopt}; });
    ASSERT_TRUE(PumpUntil([&] { return login.done; }));
    ASSERT_EQ(login.code, 0);
    EXPECT_EQ(store.showtype, 10);
    std::string payer = store.users.front();

    // The bill id arrives as a number and is handed over as its text.
    std::string bill;
    route.accessPaymentOrderID(
        "order-7", 3, "gems", 6, "", "applepay", "1", std::nullopt,
        [&](const std::string& b, const std::string& p, int64_t amount) {
            bill = b;
            EXPECT_EQ(p, "gems");
            EXPECT_EQ(amount, 6);
        },
        [&](const std::string& m, int c) { ADD_FAILURE() << m << " " << c; });
    ASSERT_TRUE(PumpUntil([&] { return !bill.empty(); }));
    EXPECT_EQ(bill, "1001");
    // The receipt (the store's: its transactions) is checked for the payer; an unknown bill
    // fails with the bill sent back.
    const std::string json = R"({"in_app":[{"product_id":"gems","transaction_id":"t-1"}]})";
    const std::string receipt = Security::Base64Encode(reinterpret_cast<const uint8_t*>(json.data()), json.size());
    std::string order;
    route.accessCheckReceipt(
        payer, receipt, bill, [&](const std::string&, const std::string&, const std::string& o) { order = o; },
        [&](int c, const std::string& m, Text, const std::string&, const std::string&) { ADD_FAILURE() << m << c; });
    ASSERT_TRUE(PumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, "order-7");
    int refused = 0;
    std::string sentBack;
    route.accessCheckReceipt(
        payer, "", "9999", [&](const std::string&, const std::string&, const std::string&) { refused = -1; },
        [&](int c, const std::string&, Text, const std::string& b, const std::string&) {
            refused = c;
            sentBack = b;
        });
    ASSERT_TRUE(PumpUntil([&] { return refused != 0; }));
    EXPECT_EQ(refused, 10037);

    // An outside payment answered 10038 tells the delegate but keeps the cached sig.
    std::vector<std::string> events;
    RecordingDelegate delegate;
    delegate.events = &events;
    TKSDK::instance().setDelegate(&delegate);
    int payCode = 0;
    NetWorkRoute::OutsideBill outside{"o", "1", "gems", "6", "", "unionpay", "1", "bob", std::nullopt};
    DispatchGlobalAsync([&] {
        route.getUnionPayBindInfo(
            outside, [&](const std::vector<Json>&) { payCode = -1; }, [&](const std::string&, int c) { payCode = c; });
    });
    ASSERT_TRUE(PumpUntil([&] { return payCode != 0 && events.size() >= 2; }));
    EXPECT_EQ(payCode, 10038);
    EXPECT_EQ(events, (std::vector<std::string>{"sigIsInvalid", "sig kept"}));
    TKSDK::instance().setDelegate(nullptr);

    // The hidden platforms, then the notification.
    bool notified = false;
    NSNotificationCenter::defaultCenter().addObserver(&notified, kThirdPlatformSetNotification,
                                                      [&](const std::string&, void*) { notified = true; });
    DispatchGlobalAsync([&] { route.Fetch3rdLoginablePlatformSet(false); });
    ASSERT_TRUE(PumpUntil([&] { return notified; }));
    NSNotificationCenter::defaultCenter().removeObserver(&notified);
    ASSERT_TRUE(store.thirdLoginablePlatformSet);
    EXPECT_EQ(*store.thirdLoginablePlatformSet, std::vector<std::string>{"wechat"});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(0), std::vector<std::string>{});
    EXPECT_EQ(Utils::FetchHidenButtonTagSetByPlatform(1), std::vector<std::string>{"5"});
}

TEST(NetWorkRouteTest, TlsNamesTheHostAndRefusesAWrongOne)
{
    SdkTest::FreshDevice("tls");
    SdkTest::Server server;
    struct Case
    {
        const char* host;
        int reqType;
        bool ok;
    };
    // Route 0 sends no "Host": the certificate is then checked against the address and fails.
    const Case cases[] = {{"sdk.test", 1, true}, {"wrong.test", 1, false}, {"sdk.test", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.reqType));
        server.Use(c.host);
        TKSDK::instance().setReqType(c.reqType);
        EXPECT_EQ(NetWorkRoute::instance().getHostName(), c.reqType ? c.host : "");
        int code = 1;
        std::string message;
        NetWorkRoute::instance().accessSig(
            "1001", InnerObject::instance().appSecret, [&](const std::string&, int64_t) { code = 0; },
            [&](const std::string& m, int c2) {
                code = c2;
                message = m;
            });
        ASSERT_TRUE(PumpUntil([&] { return code != 1; }));
        EXPECT_EQ(code, c.ok ? 0 : -9999) << message;
    }
}

TEST(HttpManagerTest, WhatTravelsAndHowRepliesSort)
{
    SdkTest::FreshDevice("http");
    SdkTest::Server server({"--echo", "--reply", "login=code1", "--reply", "check_sms_captcha=10004"});
    server.Use();
    std::optional<Json> reply;
    std::optional<Json> failure;
    auto send = [&](bool post, const std::string& path, const SdkParams* params) {
        reply.reset();
        failure.reset();
        HttpManager manager;
        auto ok = [&](const Json& r) { reply = r; };
        auto bad = [&](const Json& f) { failure = f; };
        if (post)
            manager.postHttpToNoCatcheJson(path, false, params, ok, bad);
        else
            manager.getHttpToNoCatcheJson(path, false, params, ok, bad);
        EXPECT_TRUE(PumpUntil([&] { return reply || failure; }));
    };
    SdkParams params = {{"b", "x y"}, {"A", "1&2=3"}, {"c", "\xe4\xb8\xad/:?"}};
    // A blank in the path is removed; a reply with a "retcode" but no "code" is a success.
    send(true, "api/ check_sms_captcha", &params);
    ASSERT_TRUE(reply);
    EXPECT_EQ(JsonInteger(*reply, "retcode"), 10004);
    const Json& echo = reply->at("echo");
    EXPECT_EQ(echo.at("method"), "POST");
    EXPECT_EQ(echo.at("host"), "sdk.test:" + std::to_string(server.Port()));
    EXPECT_EQ(echo.at("params").at("b"), "x y");
    EXPECT_EQ(echo.at("params").at("A"), "1&2=3");
    EXPECT_EQ(echo.at("params").at("c"), "\xe4\xb8\xad/:?");
    // Sorted by name ignoring case.
    EXPECT_EQ(echo.at("body").get<std::string>().substr(0, 4), "A=1%");
    Json header = Json::parse(echo.at("headerdata").get<std::string>(), nullptr, false);
    ASSERT_TRUE(header.is_object());
    EXPECT_EQ(header.at("sdk_version"), "2.3.6");
    // No parameters: none sent.
    send(false, "api/sig", nullptr);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("echo").at("method"), "GET");
    EXPECT_EQ(reply->at("echo").at("body"), "");
    // A "code" member other than 0 fails with its value, not a message.
    send(true, "api/login", &params);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, Json(1));
}

TEST(HttpManagerTest, EncodingMatchesPythonQuote)
{
    const std::string values[] = {"plain", "a b+c", ":/?&=;+!@#$()',*", "\"quote\" <tag> %", "\xe4\xb8\xad\xe6\x96\x87",
                                  "~-._", "[x].y"};
    for (const std::string& v : values)
    {
        std::string expected = SdkTest::Trim(SdkTest::Run(
            "python3 -c 'import sys,urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=\"\"))' " +
            SdkTest::ShellQuote(v)));
        EXPECT_EQ(HttpManager::EscapeValue(v), expected) << v;
    }
    // Names keep "[", "]" and ".".
    EXPECT_EQ(HttpManager::EscapeName("a[b].c d"), "a[b].c%20d");
    EXPECT_EQ(HttpManager::FormEncode({{"b", "2"}, {"B", "1"}, {"a", "3"}}), "a=3&b=2&B=1");
    EXPECT_EQ(HttpManager::AcceptLanguage({"zh-CN", "en", "ru", "ar", "fr", "de", "it"}),
              "zh-CN;q=1, en;q=0.9, ru;q=0.8, ar;q=0.7, fr;q=0.6, de;q=0.5");
}

// The headers' "localVersion" is the bundle's short version string and the agent's version its
// bundle version, as the application's information dictionary gives them.
TEST(HttpManagerTest, TheVersionsComeFromTheApplicationsBundle)
{
    const struct
    {
        const char* entries;
        const char* localVersion;
        const char* bundleVersion;
    } cases[] = {
        {"<key>CFBundleShortVersionString</key><string>2.4</string><key>CFBundleVersion</key><string>2.4.17</string>",
         "2.4", "2.4.17"},
        {"<key>CFBundleShortVersionString</key><string>3.0</string>", "3.0", ""},
        {"<key>CFBundleShortVersionString</key><integer>3</integer><key>CFBundleVersion</key><string>9</string>", "",
         "9"},
        {"", "", ""},
    };
    TKSDK& sdk = TKSDK::instance();
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string folder = SdkTest::TempFolder("bundle" + std::to_string(n++));
        std::ofstream(folder + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                              << c.entries << "</dict></plist>";
        sdk.readVersions(NSBundle(folder));
        EXPECT_EQ(sdk.localVersion(), c.localVersion) << c.entries;
        EXPECT_EQ(sdk.bundleVersion(), c.bundleVersion) << c.entries;
        const std::vector<std::pair<std::string, std::string>> headers = NetWorkRoute::instance().getHttpHeaderInfo();
        ASSERT_FALSE(headers.empty());
        const Json header = Json::parse(headers[0].second, nullptr, false);
        ASSERT_TRUE(header.is_object()) << headers[0].second;
        EXPECT_EQ(header.at("localVersion"), c.localVersion) << c.entries;
        const std::string agent = HttpManager::UserAgent();
        EXPECT_NE(agent.find("/" + std::string(c.bundleVersion) + " ("), std::string::npos) << agent;
    }
}

TEST(HttpManagerTest, HeaderDataIsJsonEvenWithAQuote)
{
    std::string text = NetWorkRoute::HeaderDataText("6.1\"beta", "x86_64", "1.0\\2");
    EXPECT_EQ(text.find("\"deviceString\":\"x86_64\",\"localVersion\""), text.find("\"deviceString\""));
    std::string file = SdkTest::TempFolder("header") + "/h.json";
    std::ofstream(file) << text;
    int status = -1;
    std::string pretty = SdkTest::Run("python3 -m json.tool " + SdkTest::ShellQuote(file) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << pretty;
    EXPECT_NE(pretty.find("\"phoneSystemVersion\": \"6.1\\\"beta\""), std::string::npos) << pretty;
}

TEST(LogUtilsTest, SwitchSendsOpenAndCloseOnly)
{
    SdkTest::FreshDevice("logutils");
    SdkTest::Server server;
    server.Use();
    InnerObject::instance().load();
    std::vector<std::string> lines;
    LogUtils::SetConsoleForTesting([&](const std::string& line) { lines.push_back(line); });
    LogUtils& log = LogUtils::instance();
    log.setSendLog(false);
    EXPECT_TRUE(lines.empty());
    log.setSendLog(true);
    log.sendSDKLog("", "data");
    log.sendSDKLog("t", "");
    log.setSendLog(true);
    log.setSendLog(false);
    log.sendSDKLog("log_late", "x");
    auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    ASSERT_TRUE(PumpUntil([&] { return count("LogUtils sendSDKLog succ") == 2; }));
    EXPECT_EQ(count("------tarnek sdk open"), 1);
    EXPECT_EQ(count("------tarnek sdk close"), 1);
    EXPECT_EQ(count("LogUtils sendSDKLog params error!"), 2);
    EXPECT_EQ(count("LogUtils canSendLogFlag false!"), 1);
    std::string serverLog = server.Log();
    EXPECT_NE(serverLog.find("log entry log_logutils_open"), std::string::npos);
    EXPECT_NE(serverLog.find("log entry log_logutils_close"), std::string::npos);
    EXPECT_EQ(serverLog.find("log_late"), std::string::npos);
    EXPECT_EQ(LogUtils::getDicTionnaryToJson(Json{{"a", 1}}), "{  \"a\" : 1}");
    EXPECT_EQ(LogUtils::getDicTionnaryToJson(Json::object()), "");
    LogUtils::SetConsoleForTesting(nullptr);
}

TEST(HMHTTPClientTest, OfflineAnswersFromTheCacheButNeverForTheInterface)
{
    SdkTest::FreshDevice("hmclient");
    HMHTTPClient::ClearSharedCache();
    std::optional<SdkTest::Server> server(std::in_place);
    server->Use();
    HMHTTPClient client(TKSDK::instance().baseUrl(), "sdk.test");
    struct Answer
    {
        bool done = false, ok = false, fromCache = false;
        int error = 0;
        Json response;
    };
    auto send = [&](const std::string& path, const std::string& method) {
        Answer a;
        SdkParams params = {{"appid", "1001"}, {"username", "x"}};
        auto ok = [&](const HMHTTPOperation& op, const Json& r) { a = {true, true, op.fromCache, 0, r}; };
        auto bad = [&](const HMHTTPOperation&, int code, const std::string&) { a = {true, false, false, code, Json()}; };
        if (method == "POST")
            client.postPath(path, &params, ok, bad);
        else if (method == "PUT")
            client.putPath(path, nullptr, ok, bad);
        else if (method == "DELETE")
            client.deletePath(path, nullptr, ok, bad);
        else
            client.getPath(path, nullptr, ok, bad);
        EXPECT_TRUE(PumpUntil([&] { return a.done; }));
        return a;
    };
    auto get = [&](const std::string& path, bool post) { return send(path, post ? "POST" : "GET"); };
    auto pagesServed = [&] {
        std::string log = server->Log();
        int count = 0;
        for (size_t at = log.find("page "); at != std::string::npos; at = log.find("page ", at + 1))
            ++count;
        return count;
    };
    Answer first = get("page/a", false);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.response.at("served"), 1);
    // A GET returns cached data before it loads: the first answer stays, the server is not asked.
    Answer second = get("page/a", false);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.response.at("served"), 1);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(pagesServed(), 1);
    // A PUT and a DELETE reach the server every time; each keeps its first answer for offline use.
    for (const char* method : {"PUT", "DELETE"})
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(std::string(method) + " " + std::to_string(round));
            Answer answer = send("page/b", method);
            ASSERT_TRUE(answer.ok) << answer.error;
            EXPECT_FALSE(answer.fromCache);
        }
    ASSERT_TRUE(PumpUntil([&] { return pagesServed() == 5; })) << server->Log();
    Answer api = get("api/check_name_available", true);
    ASSERT_TRUE(api.ok);
    EXPECT_EQ(HMHTTPClient::SharedCacheCount(), 3u);
    server.reset();
    // Offline: the first answer comes from the cache; the interface call fails.
    Answer offline = get("page/a", false);
    ASSERT_TRUE(offline.ok);
    EXPECT_TRUE(offline.fromCache);
    EXPECT_EQ(offline.response.at("served"), 1);
    Answer offlineApi = get("api/check_name_available", true);
    EXPECT_FALSE(offlineApi.ok);
    EXPECT_EQ(offlineApi.error, HMHTTPClient::kNotConnectedToInternet);
    Answer offlinePut = send("page/b", "PUT");
    ASSERT_TRUE(offlinePut.ok);
    EXPECT_TRUE(offlinePut.fromCache);
    EXPECT_EQ(offlinePut.response.at("served"), 2);
    Answer never = get("page/c", false);
    EXPECT_FALSE(never.ok);
    // The operation of a built request carries it and delivers through the wrapped callbacks.
    HMHTTPRequest request = client.requestWithMethod("GET", "page/a", nullptr);
    request.cachePolicy = HMHTTPCachePolicy::ReturnCacheDataElseLoad;
    Answer built;
    HMHTTPClient::RequestOperation operation = client.HTTPRequestOperationWithRequest(
        request, [&](const HMHTTPOperation& op, const Json& r) { built = {true, true, op.fromCache, 0, r}; },
        [&](const HMHTTPOperation&, int code, const std::string&) { built = {true, false, false, code, Json()}; });
    EXPECT_EQ(operation.request().url, TKSDK::instance().baseUrl() + "page/a");
    HMHTTPClient::enqueueHTTPRequestOperation(operation);
    ASSERT_TRUE(PumpUntil([&] { return built.done; }));
    EXPECT_TRUE(built.ok);
    EXPECT_EQ(built.response.at("served"), 1);
    HMHTTPClient::ClearSharedCache();
}
