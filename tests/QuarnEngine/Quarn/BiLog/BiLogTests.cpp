#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>

#include "QuarnEngine/Quarn/BiLog/BiLogApi.h"
#include "QuarnEngine/Quarn/BiLog/BiLogUtil.h"
#include "QuarnEngine/Quarn/BiLog/BilogUploader.h"
#include "QuarnEngine/Quarn/BiLog/LogShared.h"
#include "platform/security/SealedBox.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "tests/QuarnEngine/Quarn/BiLog/BiLogTestSupport.h"

using namespace PV;

namespace
{
std::string TempFolder(const std::string& name)
{
    std::string dir = (TestProcessTempDir() / ("bilog_" + name)).string();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    return dir;
}

// Device values of a known phone-like device, the channel file in a bundle folder.
void UseDevice(const std::string& bundle, const std::string& keychain)
{
    DeviceValueSource s;
    s.screenSize = [](int32_t* w, int32_t* h) {
        *w = 375;
        *h = 667;
    };
    s.systemVersion = [] { return std::string("12.4"); };
    s.modelName = [] { return std::string("iPhone"); };
    s.machine = [] { return std::string("iPhone10,3"); };
    s.bundlePath = [bundle] { return bundle; };
    s.bundleIdentifier = [] { return std::string("com.example.game"); };
    s.keychainFolder = [keychain] { return keychain; };
    IOSLogShared::SetDeviceValueSource(s);
    LogShared::Instance()->Reset();
}

void WriteChannelFile(const std::string& bundle, const std::string& text)
{
    std::string dir = bundle + "/Data/Raw/tarnek/bilog";
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::ofstream(dir + "/channelIds.txt") << text;
}

IOSBilogUploader* Uploader()
{
    return static_cast<IOSBilogUploader*>(BilogUploader::Instance());
}

std::string FieldsAfterDate(const std::string& text)
{
    size_t msg = text.find("&msg=");
    return msg == std::string::npos ? std::string() : text.substr(msg + 5 + 19);
}
}

TEST(LogSharedTest, SettersAndReset)
{
    UseDevice(TempFolder("b1"), TempFolder("k1"));
    LogShared* s = LogShared::Instance();
    s->SetHostName("h1");
    s->SetHostName("");
    EXPECT_EQ(s->GetHostName(), "h1");
    s->SetRoleLevel(5);
    s->SetRoleLevel(0);
    s->SetRoleLevel(-2);
    EXPECT_EQ(s->GetRoleLevel(), 5);
    s->SetSubChannelId(4);
    s->SetSubChannelId(0);
    EXPECT_EQ(s->GetSubChannelId(), 0);
    EXPECT_EQ(s->GetScreenWidth(), 375);
    s->SetOSVersion("9.9");
    s->Reset();
    EXPECT_EQ(s->GetHostName(), "0.0.0.0");
    EXPECT_EQ(s->GetModuleName(), "bilog");
    EXPECT_EQ(s->GetLogType(), "steplogreport");
    EXPECT_EQ(s->GetRoleLevel(), 5);
    EXPECT_EQ(s->GetOSVersion(), "9.9");
    EXPECT_EQ(s->GetScreenHeight(), 667);
}

TEST(LogSharedTest, ChannelValueTable)
{
    struct Case
    {
        const char* file;
        int32_t plat;
        int32_t channel;
    };
    const Case cases[] = {{R"({"iOS":{"com.example.game":123}})", 3, 12},
                          {R"({"iOS":{"com.example.game":-7}})", -7, 0},
                          {R"({"iOS":{"com.example.game":"45"}})", 5, 4},
                          {R"({"iOS":{"other":45}})", 0, 0},
                          {"{broken", 0, 0},
                          {nullptr, 0, 0}};
    for (const Case& c : cases)
    {
        std::string bundle = TempFolder("b2");
        if (c.file)
            WriteChannelFile(bundle, c.file);
        UseDevice(bundle, TempFolder("k2"));
        LogShared* s = LogShared::Instance();
        s->SetPlatType(9);
        EXPECT_EQ(s->GetPlatType(), c.plat) << (c.file ? c.file : "no file");
        EXPECT_EQ(s->GetChannel(), c.channel);
    }
}

TEST(LogSharedTest, DeviceIdentifierIsKeptAsReturned)
{
    std::string keychain = TempFolder("k3");
    UseDevice(TempFolder("b3"), keychain);
    LogShared* s = LogShared::Instance();
    std::string id = s->GetMacAddress();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], '_');
    EXPECT_EQ(id[13], '-');
    EXPECT_EQ(s->GetUUID(), id);
    std::string item = keychain + "/" + IOSLogShared::kKeychainIdentifier;
    // The item is sealed: the file holds no identifier, the keychain reads it back.
    EXPECT_EQ(KeychainItem(keychain, IOSLogShared::kKeychainIdentifier).GetValueData(), id);
    std::string bytes;
    ASSERT_TRUE(Security::ReadWholeFile(item, bytes));
    EXPECT_EQ(bytes.find(id), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(item.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A later process (a fresh cache) answers the same identifier.
    UseDevice(TempFolder("b3"), keychain);
    EXPECT_EQ(LogShared::Instance()->GetMacAddress(), id);
}

TEST(EventTrackDataTest, PartUploadText)
{
    std::string bundle = TempFolder("b4");
    WriteChannelFile(bundle, R"({"iOS":{"com.example.game":123}})");
    UseDevice(bundle, TempFolder("k4"));
    LogShared* s = LogShared::Instance();
    s->SetGameId("g1");
    s->SetServerId("s1");
    std::string id = s->GetMacAddress();
    EventTrackData record;
    record.logCode = "1001";
    std::string text = record.ToText();
    ASSERT_TRUE(std::regex_search(text, std::regex(R"(^gameId=g1&serverId=s1&msg=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\|)")))
        << text;
    std::string expected = "|0.0.0.0|bilog|g1|s1|" + record.eventId + "|steplogreport|3|12|" + id + "|" + id +
                           "|1001|||" + std::to_string(s->GetRoleLevel()) + "|||" +
                           s->GetOSVersion() + "|iPhone__iPhone10,3|0|0|";
    EXPECT_EQ(FieldsAfterDate(text), expected);
    EXPECT_TRUE(std::regex_match(record.eventId, std::regex(R"(\d+-\d+-\d+-)" + id)));
}

TEST(EventTrackDataTest, ValuesCannotShiftFields)
{
    UseDevice(TempFolder("b5"), TempFolder("k5"));
    EventTrackData record;
    record.logCode = "7";
    record.ext1 = "a|b&evil=1";
    record.ext2 = "50% off+#";
    std::string text = record.ToText();
    EXPECT_NE(text.find("|a%7Cb%26evil%3D1|50%25%20off%2B%23|"), std::string::npos) << text;
    // 21 fields after the date.
    std::string fields = FieldsAfterDate(text);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), '|'), 21);
    EXPECT_EQ(IOSBilogUploader::EncodeUrl("http://h/p?gameId=a%7C&msg=2026-01-01 10:00:00|x"),
              "http://h/p?gameId=a%7C&msg=2026-01-01%2010:00:00%7Cx");
}

TEST(BiLogApiTest, SharedTextBufferAndResolution)
{
    UseDevice(TempFolder("b6"), TempFolder("k6"));
    const char* a = BiLog_GetUUID();
    const char* b = BiLog_GetOSVersion();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(b), LogShared::Instance()->GetOSVersion());
    EXPECT_STREQ(BiLog_GetResolution(), "375 X 667");
    EXPECT_EQ(BiLog_GetScreenWidth(), 375);
}

// Without an injected source the hardware text is the device's model name and its machine;
// a broken channel file is reported with the parser's reason.
TEST(LogSharedTest, HardwareTextIsTheModelAndTheMachineAndABrokenChannelFileSaysWhy)
{
    const std::string keychain = TempFolder("k9");
    const std::string bundle = TempFolder("b9");
    WriteChannelFile(bundle, "{broken");
    DeviceValueSource s;
    s.keychainFolder = [keychain] { return keychain; };
    s.bundlePath = [bundle] { return bundle; };
    IOSLogShared::SetDeviceValueSource(s);
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_EQ(LogShared::Instance()->GetHardwareInfo(), device.model() + "__" + device.machine());
    testing::internal::CaptureStdout();
    EXPECT_EQ(LogShared::Instance()->GetPlatType(), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("parse /tarnek/bilog/channelIds.txt failed with info: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("parse error"), std::string::npos) << printed;
}

TEST(LogSharedTest, ScreenSizeComesFromTheMainScreen)
{
    const CGRect before = UIScreen::mainScreen().bounds();
    UIScreen::SetMainScreenSize(414.0, 896.75);
    const std::string keychain = TempFolder("k8");
    DeviceValueSource s;
    s.keychainFolder = [keychain] { return keychain; };
    IOSLogShared::SetDeviceValueSource(s);
    LogShared::Instance()->Reset();
    EXPECT_EQ(LogShared::Instance()->GetScreenWidth(), 414);
    EXPECT_EQ(LogShared::Instance()->GetScreenHeight(), 896);
    EXPECT_STREQ(BiLog_GetResolution(), "414 X 896");
    // Cached once positive: a later change of the screen is not read until a reset.
    UIScreen::SetMainScreenSize(320.0, 480.0);
    EXPECT_EQ(LogShared::Instance()->GetScreenWidth(), 414);
    LogShared::Instance()->Reset();
    EXPECT_EQ(LogShared::Instance()->GetScreenWidth(), 320);
    UIScreen::SetMainScreenSize(before.size.width, before.size.height);
    LogShared::Instance()->Reset();
}

TEST(BiLogLuaTest, ModuleFunctionsAndLines)
{
    UseDevice(TempFolder("b7"), TempFolder("k7"));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    testing::internal::CaptureStdout();
    lua_pushcfunction(L, luaopen_BiLogLua);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, luaopen_BiLogLua);
    lua_call(L, 0, 0);
    ASSERT_EQ(luaL_dostring(L, "BiLogLua.NotifyHostName('h0'); BiLogLua.NotifyModuleName('m2');"
                               "w = BiLogLua.GetScreenWidth(); r = BiLogLua.GetResolution()"),
              0)
        << lua_tostring(L, -1);
    int rc = luaL_dostring(L, "BiLogLua.NotifyRoleLevel('high')");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(rc, 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument #1 to 'NotifyRoleLevel'"), std::string::npos);
    size_t banner = out.find("luaopen_BiLogLua");
    ASSERT_NE(banner, std::string::npos);
    EXPECT_NE(out.find("luaopen_BiLogLua", banner + 1), std::string::npos);
    EXPECT_NE(out.find(" {[modulename: m2]}\n"), std::string::npos);
    EXPECT_EQ(out.find("role level"), std::string::npos);
    EXPECT_EQ(LogShared::Instance()->GetModuleName(), "m2");
    EXPECT_EQ(LogShared::Instance()->GetHostName(), "h0");
    lua_getglobal(L, "w");
    EXPECT_TRUE(lua_isnumber(L, -1));
    EXPECT_EQ(lua_tonumber(L, -1), 375);
    lua_close(L);
}

// Failing HTTP: every answer is a failure.
class FailingGetter : public HttpGetter
{
public:
    bool Get(const std::string&, int, long* status, std::string*) override
    {
        ++calls;
        *status = 500;
        return true;
    }
    std::atomic<int> calls{0};
};

TEST(UploaderTest, PushMarksAndDropAtThreshold)
{
    FreshStorePath("u1");
    auto failing = std::make_shared<FailingGetter>();
    IOSBilogUploader up(IOSKVFile::Instance(), failing);
    up.Queue()->Load();
    up.Push("abc");
    std::string entry;
    ASSERT_TRUE(up.Queue()->Pop(entry));
    EXPECT_EQ(entry, "abc0");
    testing::internal::CaptureStdout();
    up.SetPauseMilliseconds(1);
    up.OnUploadFailed("abc", "");
    ASSERT_TRUE(up.Queue()->Pop(entry));
    EXPECT_EQ(entry, "abc1");
    for (int i = 0; i < 360; ++i)
        up.Push("t");
    // Above the threshold the failed text is dropped and the caller returns at once (a pause
    // of an hour would hold this test until its time limit).
    up.SetPauseMilliseconds(3600 * 1000);
    up.OnUploadFailed("dropped", "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(up.Queue()->Count(), 360);
    EXPECT_NE(out.find("] upload failed [msg: abc]\n\n"), std::string::npos);
}

TEST(UploaderTest, FallbackBaseAndShortEntries)
{
    TestHttpServer server;
    ASSERT_GT(server.port, 0) << "the Python test server (python3) did not start";
    FreshStorePath("u2");
    auto up = std::make_unique<IOSBilogUploader>();
    up->SetPauseMilliseconds(50);
    up->Queue()->Load();
    up->Queue()->Push("", true);
    up->Queue()->Push("x", true);
    up->Push("gameId=g&msg=one two");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(up->Start(server.Base("/fail?"), server.Base("/ok?"), "g"));
    std::vector<std::string> requests = server.WaitRequests(2);
    up->Stop();
    // Stop does not wait for the request in flight; the uploader's end does.
    up.reset();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/fail?gameId=g&msg=one%20two");
    EXPECT_EQ(requests[1], "/ok?gameId=g&msg=one%20two");
    EXPECT_NE(out.find("upload succeed [msg: gameId=g&msg=one two]"), std::string::npos) << out;
    IOSBilogUploader again;
    again.Queue()->Load();
    EXPECT_EQ(again.Queue()->Count(), 0);
}

TEST(UploaderTest, OnlyTheFirstStartRunsTheUploader)
{
    TestHttpServer server;
    ASSERT_GT(server.port, 0) << "the Python test server (python3) did not start";
    FreshStorePath("u3");
    IOSBilogUploader up;
    up.SetPauseMilliseconds(50);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(up.Start(server.Base("/a?"), server.Base("/b?"), "g"));
    // A second Start while running keeps the first bases.
    ASSERT_TRUE(up.Start(server.Base("/c?"), server.Base("/d?"), "g"));
    up.Push("m=1");
    EXPECT_EQ(server.WaitRequests(1).at(0), "/a?m=1");
    up.Stop();
    EXPECT_FALSE(up.IsRunning());
    up.WaitForStoppedWorkers();
    // A Start after Stop starts no worker: the text pushed stays in the saved queue.
    up.Push("m=2");
    ASSERT_TRUE(up.Start(server.Base("/c?"), server.Base("/d?"), "g"));
    EXPECT_FALSE(up.IsRunning());
    up.WaitForStoppedWorkers();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(up.Queue()->Count(), 1);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// An answer that comes only when the test lets it: the first request holds its worker.
class HeldGetter : public HttpGetter
{
public:
    bool Get(const std::string& url, int, long* status, std::string*) override
    {
        std::unique_lock lock(mutex);
        urls.push_back(url);
        changed.notify_all();
        if (urls.size() == 1)
            released = changed.wait_for(lock, std::chrono::seconds(60), [this] { return release; });
        *status = 200;
        return true;
    }
    void WaitForRequests(size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return urls.size() >= count; });
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> urls;
    bool release = false;
    bool released = false;
};

TEST(UploaderTest, UploadAddresses)
{
    const struct
    {
        const char* text;
        bool address;
    } cases[] = {
        {"http://a/?", true},        {"HTTPS://host:81/log?", true}, {"https://h", true},
        {"movra-analytics-store", false}, {"", false},           {"http://", false},
        {"http:///x", false},        {"ftp://h/", false},          {"file:///tmp/x", false},
        {"httpx://h/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IOSBilogUploader::IsUploadAddress(c.text), c.address) << c.text;
    // libcurl would take a text without a scheme for a host name to look up.
    long status = -1;
    std::string response;
    EXPECT_FALSE(CurlHttpGetter().Get("movra-analytics-storegameId=g", 1, &status, &response));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(response, "(null)");
}

TEST(UploaderTest, WithoutAnUploadAddressTextsWaitInTheSavedQueue)
{
    FreshStorePath("u5");
    auto getter = std::make_shared<HeldGetter>();
    getter->Release();
    {
        IOSBilogUploader up(IOSKVFile::Instance(), getter);
        ASSERT_TRUE(up.Start("movra-analytics-store", "movra-analytics-key-store", "g"));
        EXPECT_FALSE(up.IsRunning());
        up.Push("m=1");
        up.Push("m=2");
        EXPECT_EQ(up.Queue()->Count(), 2);
    }
    {
        std::lock_guard lock(getter->mutex);
        EXPECT_TRUE(getter->urls.empty());
    }
    // A later run with an address sends what the earlier one kept.
    IOSBilogUploader up(IOSKVFile::Instance(), getter);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(up.Start("http://a/?", "http://b/?", "g"));
    EXPECT_TRUE(up.IsRunning());
    getter->WaitForRequests(2);
    up.Stop();
    up.WaitForStoppedWorkers();
    testing::internal::GetCapturedStdout();
    std::lock_guard lock(getter->mutex);
    std::vector<std::string> urls = getter->urls;
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{"http://a/?m=1", "http://a/?m=2"}));
}

TEST(UploaderTest, StartAfterStopDoesNotWaitForARequestInFlight)
{
    FreshStorePath("u4");
    auto held = std::make_shared<HeldGetter>();
    IOSBilogUploader up(IOSKVFile::Instance(), held);
    up.SetPauseMilliseconds(50);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(up.Start("http://a/?", "http://b/?", "g"));
    up.Push("m=1");
    held->WaitForRequests(1);
    up.Stop();
    // The worker still waits for its answer; Start returns beside it and runs nothing.
    ASSERT_TRUE(up.Start("http://c/?", "http://d/?", "g"));
    EXPECT_FALSE(up.IsRunning());
    held->Release();
    up.WaitForStoppedWorkers();
    testing::internal::GetCapturedStdout();
    std::lock_guard lock(held->mutex);
    EXPECT_TRUE(held->released) << "Start waited for the stopped worker's request";
    ASSERT_EQ(held->urls.size(), 1u);
    EXPECT_EQ(held->urls[0], "http://a/?m=1");
}

// Events from the flat entries, the Lua module and the patcher's step log reach the server
// in the order they were logged.
TEST(BiLogEndToEnd, EventsReachServerInOrder)
{
    TestHttpServer server;
    ASSERT_GT(server.port, 0) << "the Python test server (python3) did not start";
    FreshStorePath("e2e");
    UseDevice(TempFolder("b8"), TempFolder("k8"));
    Uploader()->SetPauseMilliseconds(50);
    testing::internal::CaptureStdout();
    BiLogUtil::Instance()->UnInit();
    EXPECT_EQ(BiLog_Init(server.Base("/bi?").c_str(), server.Base("/ip?").c_str(), "g9"), 1);
    EXPECT_EQ(BiLog_Init("http://unused/", "http://unused/", "g9"), 1);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_BiLogLua);
    lua_call(L, 0, 0);

    BiLog_UploadLogByLogCode("101");
    server.WaitRequests(1);
    ASSERT_EQ(luaL_dostring(L, "BiLogLua.UploadLogByLogCodeAndExtInfo('102', 'e1', 'e2')"), 0);
    server.WaitRequests(2);
    BiLogUtil::Instance()->UploadStepLog("103", 3, 0);
    std::vector<std::string> requests = server.WaitRequests(3);
    lua_close(L);
    // ClearCache then Init: the game id is set again.
    BiLog_NotifyClearCache();
    BiLog_Init(server.Base("/bi?").c_str(), server.Base("/ip?").c_str(), "g10");
    BiLog_UploadLogByLogCode("104");
    requests = server.WaitRequests(4);
    BiLog_UnInit();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(requests.size(), 4u);
    const char* codes[] = {"%7C101%7C", "%7Ce1%7Ce2%7C", "%7C3%7C0%7C", "%7C104%7C"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(requests[i].rfind("/bi?gameId=", 0), 0u) << requests[i];
        EXPECT_NE(requests[i].find(codes[i]), std::string::npos) << requests[i];
    }
    EXPECT_EQ(requests[3].rfind("/bi?gameId=g10&", 0), 0u) << requests[3];
}
