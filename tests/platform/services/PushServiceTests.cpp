// The push service's stand-in and the notification inbox: local notification requests read in
// the local time zone, fired on a run loop's clock into the inbox (and onto a desktop
// notification service when one answers on a private session bus), the registrations, the
// remote records, the registration error and the calendar table.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "base/Logging.h"
#include "platform/services/LocalNotificationDisplay.h"
#include "platform/services/LocalNotificationRecorder.h"
#include "platform/services/PushService.h"
#include "platform/services/PushServiceInbox.h"
#include "platform/uikit/UIViewAnimation.h"
#include "tests/TestTempDir.h"
#include "tests/platform/uikit/ShellTestSupport.h"

extern char** environ;

namespace pushservicetest
{
namespace Push = Platform::PushService;
namespace Inbox = Platform::PushServiceInbox;
using Platform::LocalNotificationRecorder::ParseRequest;

std::string g_Console;

// Console hook that appends each formatted message to g_Console. vsnprintf cuts a message after
// 2047 characters, so a test cannot search for text beyond that.
int Capture(int, const char* format, va_list args)
{
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_Console += buffer;
    return 0;
}

// The time zone for one test (POSIX rules: no zone files needed).
class ScopedZone
{
public:
    // Sets TZ for the whole process; tzset makes the C library read it again. In POSIX notation
    // the sign counts westward, so JST-9 is nine hours ahead of UTC.
    explicit ScopedZone(const char* zone)
    {
        // The old value is copied first, since setenv may invalidate the pointer that getenv
        // returned. The comma puts both assignments under the one if.
        if (const char* old = std::getenv("TZ"))
            m_Old = old, m_Had = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone()
    {
        if (m_Had)
            ::setenv("TZ", m_Old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_Old;
    // Tells an unset TZ from an empty one. The C library treats the two differently, so the
    // destructor has to unset it in the first case.
    bool m_Had = false;
};

// Gives a test a fake clock, a run loop on it, a fixed wall time and a captured log. RunFor moves
// the clock but not wall, so a notification's wait has to pass on the fake clock; asking for the
// wall time again would never show it as due.
class PushServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Push::ResetForTests();
        Inbox::ResetForTests();
        Push::SetRunLoopForTests(&loop, [this] { return wall; });
        SetViewClock([this] { return double(clock.NowNanoseconds()) * 1e-9; });
        g_Console.clear();
        SetConsoleOutputHook(&Capture);
    }
    // Takes out the loop pointer and the lambdas that refer to this fixture before its members are
    // destroyed; left in place they would dangle into the next test.
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        Push::ResetForTests();
        Push::SetRunLoopForTests(nullptr, nullptr);
        SetViewClock(nullptr);
    }
    // Moves the clock on by the time given in player ticks of 50 ms: the loop's queued work,
    // then the views' clock's advance.
    void RunFor(int64_t nanoseconds)
    {
        // The last step is shortened to stop exactly at the end: 120 ms runs as 50, 50 and 20.
        // Blocks are drained before each advance, so loop work queued by the last
        // AdvanceViewTimers waits for the next RunFor.
        const int64_t end = clock.NowNanoseconds() + nanoseconds;
        while (clock.NowNanoseconds() < end)
        {
            while (loop.HasPendingBlocks())
                loop.RunOnce();
            clock.Advance(std::min<int64_t>(end - clock.NowNanoseconds(), 50000000));
            AdvanceViewTimers();
        }
    }

    // Declared before loop, whose constructor takes its address: members are destroyed in reverse
    // order, so the clock outlives the loop.
    FakeClock clock;
    RunLoop loop{&clock};
    // 5 January 2024 09:29:58 UTC.
    int64_t wall = 1704446998LL * 1000000000LL;
};

TEST_F(PushServiceTest, RequestsAreReadAsLocalTime)
{
    const std::string request = R"({"content":"Lunch","date":"20240105","hour":"09","min":"30"})";
    Inbox::LocalNotification utc, tokyo;
    std::string error;
    {
        // The zone has to be in force only while the request is parsed. The result is an absolute
        // time and can be compared after the zone is gone.
        ScopedZone zone("UTC0");
        ASSERT_TRUE(ParseRequest(request, utc, error)) << error;
    }
    {
        ScopedZone zone("JST-9");
        ASSERT_TRUE(ParseRequest(request, tokyo, error)) << error;
    }
    // This is 09:30:00 UTC, two seconds after the fixture's wall time.
    EXPECT_EQ(utc.fireDate, 1704447000);
    // The same object means nine hours earlier in a zone nine hours ahead.
    EXPECT_EQ(tokyo.fireDate, 1704447000 - 9 * 3600);
    EXPECT_EQ(utc.alertBody, "Lunch");
    // The request names neither a badge nor an action, so these are the parser's defaults.
    // userInfo maps the hour text to the date text as written, leading zero included.
    EXPECT_EQ(utc.applicationIconBadgeNumber, -1);
    EXPECT_EQ(utc.alertAction, "确定");
    EXPECT_EQ(utc.userInfo, (std::map<std::string, std::string>{{"09", "20240105"}}));
}

// Only the four members are read: the seconds are always 00, whatever else the object holds;
// the log gets the date text alone on a line.
TEST_F(PushServiceTest, TheFireTimeIsAlwaysOnTheMinute)
{
    ScopedZone zone("UTC0");
    // 1704445200 is 09:00 UTC on 5 January, so the first three cases mean 09:05, with one-digit
    // hour and minute accepted. The last is 23:59 on the 6th.
    const struct
    {
        const char* request;
        int64_t fireDate;
    } cases[] = {
        {R"({"content":"x","date":"20240105","hour":"9","min":"5"})", 1704445200 + 5 * 60},
        {R"({"content":"x","date":"20240105","hour":"9","min":"5","sec":"07"})", 1704445200 + 5 * 60},
        {R"({"content":"x","date":"20240105","hour":"9","min":"5","sec":7})", 1704445200 + 5 * 60},
        {R"({"content":"x","date":"20240106","hour":"23","min":"59","sec":"59"})", 1704585540},
    };
    for (const auto& c : cases)
    {
        Inbox::LocalNotification n;
        std::string error;
        ASSERT_TRUE(ParseRequest(c.request, n, error)) << c.request << ": " << error;
        EXPECT_EQ(n.fireDate, c.fireDate) << c.request;
        // Three cases log the same date, so without this an earlier case's line would satisfy the
        // search.
        g_Console.clear();
        EXPECT_EQ(TkCsdk_ScheduleLocalNotification(c.request), 0) << c.request;
        // The newlines on both sides make the search match a whole line; the one put before
        // g_Console lets it match the first line too.
        const std::string date = std::string("\n") + (c.fireDate == 1704585540 ? "20240106" : "20240105") + "\n";
        EXPECT_NE(("\n" + g_Console).find(date), std::string::npos) << g_Console;
        EXPECT_EQ(g_Console.find("Local notification date"), std::string::npos) << g_Console;
    }
    // Nothing has fired, although 09:05 is already past at 09:29:58, because the loop has not run.
    // The three requests with equal text and time are not merged.
    EXPECT_EQ(Push::Pending().size(), std::size(cases));
}

TEST_F(PushServiceTest, BadRequestsScheduleNothingAndStillAnswerZero)
{
    ScopedZone zone("UTC0");
    // In order: no JSON object (three times), no content, a date that is a number, one with seven
    // digits, one with a letter, an hour and a minute one past their range, and 31 February, which
    // mktime alone would roll over to 2 March.
    for (const char* request : {"", "not json", "[1,2]", R"({"date":"20240105","hour":"09","min":"30"})",
                                R"({"content":"c","date":20240105,"hour":"09","min":"30"})",
                                R"({"content":"c","date":"2024015","hour":"09","min":"30"})",
                                R"({"content":"c","date":"2024o105","hour":"09","min":"30"})",
                                R"({"content":"c","date":"20240105","hour":"24","min":"30"})",
                                R"({"content":"c","date":"20240105","hour":"09","min":"60"})",
                                R"({"content":"c","date":"20240231","hour":"09","min":"30"})"})
    {
        Inbox::LocalNotification n;
        std::string error;
        // The parser gives a reason for each refusal, but the exported call still returns 0, so
        // its result does not tell the caller; the log does.
        EXPECT_FALSE(ParseRequest(request, n, error)) << request;
        EXPECT_FALSE(error.empty()) << request;
        EXPECT_EQ(TkCsdk_ScheduleLocalNotification(request), 0) << request;
    }
    // No request at all: refused the same way, with 0.
    EXPECT_EQ(TkCsdk_ScheduleLocalNotification(nullptr), 0);
    EXPECT_TRUE(Push::Pending().empty());
    EXPECT_NE(g_Console.find("Local notification refused"), std::string::npos);
}

TEST_F(PushServiceTest, NotificationsFireAtTheirTimeOnTheLoopsClockIntoTheInbox)
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ScopedZone zone("UTC0");
    // Due 2 s from now, and one a minute later that is cleared before it fires.
    ASSERT_EQ(TkCsdk_ScheduleLocalNotification(
                  R"({"content":"Demo reminder","date":"20240105","hour":"09","min":"30"})"),
              0);
    ASSERT_EQ(TkCsdk_ScheduleLocalNotification(R"({"content":"Later","date":"20240105","hour":"09","min":"31"})"), 0);
    EXPECT_EQ(Push::Pending().size(), 2u);
    // 38 ticks bring the clock to 1.9 s, just short of the 2 s wait; the next 4 bring it to 2.1 s.
    RunFor(1900000000);
    EXPECT_TRUE(Inbox::LocalNotifications().empty());
    RunFor(200000000);
    ASSERT_EQ(Inbox::LocalNotifications().size(), 1u);
    EXPECT_EQ(Inbox::LocalNotifications()[0].alertBody, "Demo reminder");
    EXPECT_EQ(Inbox::LocalNotifications()[0].fireDate, 1704447000);
    // No service on a bus: the log has it.
    EXPECT_NE(g_Console.find("notification: Demo reminder\n"), std::string::npos) << g_Console;
    EXPECT_EQ(TkCsdk_ClearLocalNotifications(), 0);
    EXPECT_TRUE(Push::Pending().empty());
    // Two minutes pass the cleared one's due time, 62 s after the start. The count staying at 1
    // shows that clearing stopped it and left the fired one in the inbox.
    RunFor(120000000000LL);
    EXPECT_EQ(Inbox::LocalNotifications().size(), 1u);

    // One whose time has passed fires at the next check.
    ASSERT_EQ(TkCsdk_ScheduleLocalNotification(R"({"content":"Past","date":"20240104","hour":"09","min":"30"})"), 0);
    // Almost a day late at the fixture's wall time, it is neither refused nor dropped.
    RunFor(200000000);
    ASSERT_EQ(Inbox::LocalNotifications().size(), 2u);
    EXPECT_EQ(Inbox::LocalNotifications()[1].alertBody, "Past");
}

TEST_F(PushServiceTest, RegistrationsAreRecordedAndTheTokenReachesTheInboxUnlogged)
{
    Push::Start("6517093428", "W4NC6TXJ2LKD");
    Push::HandleLaunching({});
    Push::RegisterUserNotificationSettings(7, {Push::NotificationCategory{"INVITE_CATEGORY", {}}});
    Push::RegisterForRemoteNotifications(7);
    // One turn of the loop has to be enough for the token to reach the inbox.
    loop.RunOnce();
    const Push::Record r = Push::Registration();
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.accessId, "6517093428");
    EXPECT_EQ(r.appKey, "W4NC6TXJ2LKD");
    EXPECT_EQ(r.launchesHandled, 1);
    // Both calls are recorded in one list in call order, and the settings entry also names the
    // categories.
    EXPECT_EQ(r.registrations,
              (std::vector<std::string>{"settings types 7 categories INVITE_CATEGORY", "remote types 7"}));
    const std::vector<uint8_t> token = Inbox::DeviceToken();
    ASSERT_EQ(token.size(), 32u);
    static const char* const kHex = "0123456789abcdef";
    // Spells the token as lowercase hex, high half of each byte first (0x4f gives 4f), to check
    // that the log does not hold it. The log line checked below gives only its length.
    std::string hex;
    for (uint8_t b : token)
        hex += std::string{kHex[b >> 4], kHex[b & 15]};
    EXPECT_EQ(g_Console.find(hex), std::string::npos);
    EXPECT_NE(g_Console.find("push: device token registered (32 bytes)"), std::string::npos) << g_Console;
}

TEST_F(PushServiceTest, WithAnApplicationDeliveryTheAnswersGoToItInsteadOfTheInbox)
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ScopedZone zone("UTC0");
    std::vector<std::string> delivered;
    Push::ApplicationDelivery delivery;
    delivery.localNotification = [&](const Push::LocalNotification& n) { delivered.push_back("local " + n.alertBody); };
    delivery.registered = [&](const std::vector<uint8_t>& token) {
        delivered.push_back("token " + std::to_string(token.size()));
    };
    // Installed before the registration, so that the token already goes to the application. The
    // lambdas hold delivered by reference, so they may only be called while this test body runs.
    Push::SetApplicationDelivery(std::move(delivery));
    Push::RegisterForRemoteNotifications(7);
    ASSERT_EQ(TkCsdk_ScheduleLocalNotification(R"({"content":"Past","date":"20240104","hour":"09","min":"30"})"), 0);
    RunFor(200000000);
    EXPECT_EQ(delivered, (std::vector<std::string>{"token 32", "local Past"}));
    // The delegate hands them to the inbox itself.
    EXPECT_TRUE(Inbox::LocalNotifications().empty());
    EXPECT_TRUE(Inbox::DeviceToken().empty());
}

TEST(PushServiceInbox, RemoteRecordsTheErrorTextAndTheCalendarTable)
{
    Inbox::ResetForTests();
    // The four payloads are a plain text alert, an alert object with a badge given as text, one
    // without aps, and a JSON array. The array leaves no record, hence the three below.
    Inbox::AddRemoteNotification(nlohmann::json::parse(R"({"aps":{"alert":"Hello","badge":3,"sound":"ping"}})"));
    Inbox::AddRemoteNotification(
        nlohmann::json::parse(R"({"aps":{"alert":{"body":"Hi","show-view":false},"badge":"4"},"game":"x","n":1})"));
    Inbox::AddRemoteNotification(nlohmann::json::parse(R"({"game":"y"})"));
    Inbox::AddRemoteNotification(nlohmann::json::parse(R"([1])"));
    const auto remote = Inbox::RemoteNotifications();
    ASSERT_EQ(remote.size(), 3u);
    EXPECT_EQ(remote[0].alertBody, "Hello");
    // An action is assumed unless the alert object says show-view false, so even the record
    // without aps has one.
    EXPECT_TRUE(remote[0].hasAction);
    EXPECT_EQ(remote[0].applicationIconBadgeNumber, 3);
    EXPECT_EQ(remote[0].soundName, "ping");
    // userInfo holds the members beside aps and is null, not an empty object, when there are none.
    EXPECT_TRUE(remote[0].userInfo.is_null());
    EXPECT_EQ(remote[1].alertBody, "Hi");
    EXPECT_FALSE(remote[1].hasAction);
    EXPECT_EQ(remote[1].applicationIconBadgeNumber, 4);
    EXPECT_EQ(remote[1].userInfo, nlohmann::json::parse(R"({"game":"x","n":1})"));
    EXPECT_EQ(remote[2].alertBody, "");
    EXPECT_TRUE(remote[2].hasAction);
    EXPECT_EQ(remote[2].userInfo, nlohmann::json::parse(R"({"game":"y"})"));

    Inbox::SetRegistrationError(std::nullopt);
    EXPECT_EQ(Inbox::RegistrationError(), "unknown error");
    Inbox::SetRegistrationError(std::string("no network"));
    EXPECT_EQ(Inbox::RegistrationError(), "no network");

    // The table depends on the version given, and a later build replaces the earlier one: under
    // 3.2 the number 7 is unknown, under 10.0 the number 10 is iso8601 and 11 is unknown. Unknown
    // numbers and names give an empty optional.
    Inbox::BuildCalendarTable("3.2");
    EXPECT_EQ(Inbox::CalendarIdentifier(6), std::optional<std::string>("japanese"));
    EXPECT_FALSE(Inbox::CalendarIdentifier(7));
    EXPECT_FALSE(Inbox::CalendarNumber("iso8601"));
    Inbox::BuildCalendarTable("10.0");
    EXPECT_EQ(Inbox::CalendarIdentifier(0), std::optional<std::string>("gregorian"));
    EXPECT_EQ(Inbox::CalendarNumber("iso8601"), std::optional<int>(10));
    EXPECT_FALSE(Inbox::CalendarIdentifier(11));
    // Parts compare as numbers, since as text 10.1 would sort before 4.0. A missing part counts as
    // 0, so 4 satisfies 4.0.
    for (auto [a, b, atLeast] : {std::tuple{"4.0", "4.0", true}, {"10.1", "4.0", true}, {"3.9", "4.0", false},
                                 {"4", "4.0", true}, {"4.0.1", "4.0", true}})
        EXPECT_EQ(Inbox::VersionAtLeast(a, b), atLeast) << a << " " << b;
}

// Starts argv with its output into a file; 0 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 goes to the file; error output on descriptor 2 stays with the test's own.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // These pointers lead into the strings of args, which outlive the call. posix_spawnp finds the
    // end of the list by its null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A name without a slash is looked up in PATH. Failure comes back as the return value and
    // leaves pid unspecified, so it is set to 0.
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Returns the whole file. One that cannot be opened reads as empty text, so callers may poll a log
// that its process has not created yet.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Asks up to 300 times, 20 ms apart, so it gives up after about 6 s of real time. After a success
// done is called once more for the result, so it must stand being repeated.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// A private session bus and a notification service on it; killed by pid afterwards.
TEST_F(PushServiceTest, ADesktopServiceOnTheBusShowsTheNotification)
{
    TestTempFolder folder("push-bus");
    const std::string root = folder.Path();
    std::ofstream(root + "/bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << root
        << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays in the spawned process, so this pid is the one to signal and
    // wait for later.
    const pid_t bus = Spawn({"dbus-daemon", "--config-file=" + root + "/bus.conf", "--nofork", "--nopidfile"},
                            root + "/bus.log");
    ASSERT_NE(bus, 0) << "dbus-daemon is missing (package dbus-daemon)";
    // The socket file shows that the daemon is listening. The service starts only after that, with
    // the bus address already in the environment that Spawn passes on.
    const bool busUp = WaitFor([&] { return ::access((root + "/bus").c_str(), F_OK) == 0; });
    const std::string address = "unix:path=" + root + "/bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    const pid_t service = busUp ? Spawn({"/usr/bin/python3", std::string(MOVRA_SOURCE_DIR) +
                                                        "/tests/platform/services/notification-server.py",
                                         root + "/shown.txt"},
                                        root + "/service.log")
                                : 0;
    const bool serviceUp = WaitFor([&] { return Read(root + "/service.log").find("ready") != std::string::npos; });
    if (busUp && serviceUp)
    {
        ScopedZone zone("UTC0");
        ASSERT_EQ(TkCsdk_ScheduleLocalNotification(
                      R"({"content":"Demo reminder","date":"20240105","hour":"09","min":"30"})"),
                  0);
        RunFor(2100000000);
        ASSERT_EQ(Inbox::LocalNotifications().size(), 1u);
        EXPECT_EQ(Read(root + "/shown.txt"), "movra|Notification|Demo reminder\n");
        EXPECT_NE(g_Console.find("notification: Demo reminder (shown on the desktop)"), std::string::npos);
    }
    // The service is stopped before the bus it uses. A pid of 0 means that nothing was started and
    // has to be skipped: kill with 0 would signal the test's own process group. waitpid reaps the
    // child.
    for (pid_t pid : {service, bus})
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Platform::LocalNotificationDisplay::ResetForTests();
    ASSERT_TRUE(busUp) << "dbus-daemon did not start: " << Read(root + "/bus.log");
    ASSERT_TRUE(serviceUp) << "the notification service did not start (python3-dbus, python3-gi): "
                           << Read(root + "/service.log");
}
} // namespace pushservicetest
