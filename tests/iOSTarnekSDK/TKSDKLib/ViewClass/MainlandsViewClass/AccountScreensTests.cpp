// The registration, recovery, binding and user-centre screens from the demo bundle's layouts:
// their checks and alerts, countdowns on a fake views' clock, and their flows against the
// stand-in server (codes read from its log).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <regex>

#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/iTK.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountScreens.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/BindViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RecoveryViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/RegisterViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/UserCenterView.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebEngine.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkBundleFixture.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"
#include "tests/platform/uikit/web/TestAuthority.h"
#include "tests/platform/uikit/web/WebPageServer.h"

using namespace TKSDKLib;

namespace
{
// Records what the game would hear as one line of text per callback, so that a test can compare
// the whole sequence at once. Token values differ from run to run and are reduced to "token" or
// "none": a good login reads "onLogin token 0".
struct Events : ITKSDKDelegate
{
    std::vector<std::string> calls;
    void onFastLogin(const Text& token, const Text&, int code) override
    {
        calls.push_back(std::string("onFastLogin ") + (token ? "token" : "none") + " " + std::to_string(code));
    }
    void onLogin(const Text& token, const Text&, int code) override
    {
        calls.push_back(std::string("onLogin ") + (token ? "token" : "none") + " " + std::to_string(code));
    }
    void onRegister(const Text& name, int code, const Text& message) override
    {
        // The word "message" is added only when there is some text, so a refusal reads "onRegister
        // demo_user 10009 message" and a success "onRegister demo_user 0".
        calls.push_back("onRegister " + name.value_or("-") + " " + std::to_string(code) +
                        (message && !message->empty() ? " message" : ""));
    }
};

// The demo bundle itself: its layouts and string tables are what the player shows.
std::string DemoBundleApp(const std::string& name)
{
    // Process id and test name keep test programs that run side by side out of each other's
    // folders.
    const std::string app = ::testing::TempDir() + "accountscreens-" + std::to_string(::getpid()) + "-" + name;
    // MOVRA_SOURCE_DIR has to be a string literal, since it is joined with its neighbours at
    // compile time. The rm first clears leftovers of an earlier run, so that the copy holds
    // nothing but the bundle.
    const std::string command = "rm -rf '" + app + "' && mkdir -p '" + app + "' && cp -r '" MOVRA_SOURCE_DIR
                                "/data/demo/sdk/TKSDKBundle.bundle' '" +
                                app + "/'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    SetApplicationFolder(app);
    // The bundle choice and the loaded texts are kept from earlier use. They are dropped after the
    // folder is set, so that the next lookup reads this copy.
    Utils::ResetChoicesForTesting();
    SdkResetTexts();
    UIScreen::SetMainScreenSize(1136, 640);
    return app;
}

// Gives each test its own bundle copy, device folder, event recorder and open interface, with time
// standing still until Seconds moves it. No server runs by default: tests of local checks work
// without one, the others call Connect first. Much of what SetUp touches is process-wide, so
// TearDown has to undo it even when a test stopped half-way.
class AccountScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        DemoBundleApp(name);
        home = SdkTest::FreshDevice(name);
        TKSDK& sdk = TKSDK::instance();
        sdk.ResetForTesting();
        // The keychain lies in this test's own home folder, so no stored account carries over from
        // another test.
        sdk.setKeychainFolder(home + "/Library/Keychains");
        SdkInterface::Reset();
        // Alerts are counted from here on; WaitAlert relies on the list starting empty.
        SdkAlertBox::ClearShown();
        UIWebView::ClearPageReplies();
        // Puts the real screens into the registry, also after a test that replaced one of them.
        RegisterAccountScreens();
        // Both clocks read the fixture's field through this, so they must be taken away before the
        // fixture is destroyed.
        SetViewClock([this] { return now; });
        SdkAnimator::SetClockForTesting([this] { return now; });
        secret = SdkTest::Trim(SdkTest::ReadFile(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt"));
        InnerObject::instance().appSecret = secret;
        sdk.setDelegate(&events);
        OpenInterface();
    }
    void TearDown() override
    {
        // The condition is never true, so this runs for its full time. Replies still on their way
        // arrive while the fixture and its recorder exist.
        SdkTest::PumpUntil([] { return false; }, 50);
        UIWebView::SetDrawsPages(false);
        SetConsoleOutputHook(nullptr);
        HttpSetExtraCaFile("");
        // Presses the first button of whatever alert is on top until none is left, so no box stays
        // open for the next test.
        while (SdkAlertBox::PressTopmost(0))
        {
        }
        TKSDK::instance().setDelegate(nullptr);
        // Several tests close the interface themselves, so there may be no root view to discard.
        if (UIView* r = SdkInterface::rootView())
            TKSDKLib::SdkViews::Discard(r);
        SdkInterface::Reset();
        // Discarded views are freed on a later turn of the main queue; that turn is taken here,
        // before the timers are stopped and the clocks removed.
        SdkViewsTest::DrainMainQueue();
        NSTimer::InvalidateAll();
        SetViewClock(nullptr);
        SdkAnimator::SetClockForTesting(nullptr);
    }
    // The background and indicator the facade's screens open over.
    void OpenInterface()
    {
        // The same size as the main screen set in DemoBundleApp, so the layouts fill the
        // background exactly.
        const CGRect rect = CGRectMake(0, 0, 1136, 640);
        SdkInterface::setWinRect(rect);
        // Tests call this again after a login or logout has closed the interface; root then points
        // to the new background, and the earlier pointer must not be used any more.
        root = TKSDKLib::SdkViews::Make<BgView>(rect);
        SdkInterface::setRootView(root);
        auto* indicator = TKSDKLib::SdkViews::Make<TKIndicator>(rect);
        indicator->setHidden(true);
        root->addSubview(indicator);
        SdkInterface::setIndicator(indicator);
    }
    void Connect()
    {
        server = std::make_unique<SdkTest::Server>();
        HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
        iTK::SetBaseUrl({"https://127.0.0.1:" + std::to_string(server->Port()) + "/"}, {"sdk.test"});
        // 1 stands for "no answer yet"; onInit overwrites it, and 0 is the expected result.
        int initCode = 1;
        struct InitWait : ITKSDKDelegate
        {
            int* code;
            void onInit(int c, int, const std::string&, int) override { *code = c; }
        } wait;
        wait.code = &initCode;
        iTK::init("1001", secret, false, 1, &wait);
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return initCode != 1; })) << "no onInit";
        ASSERT_EQ(initCode, 0);
        // The initialisation was given the local wait object as its delegate. The fixture's
        // recorder takes over before that object goes out of scope.
        TKSDK::instance().setDelegate(&events);
    }
    // Moves the views' clock by whole seconds, one advance each.
    void Seconds(int n)
    {
        // Single steps matter: the countdowns are checked tick by tick, and a jump of several
        // seconds would not show that each second counts once. The time moves first, because the
        // timers and the animator both read it.
        for (int i = 0; i < n; ++i)
        {
            now += 1.0;
            AdvanceViewTimers();
            SdkAnimator::instance().Advance();
        }
    }
    // Opens a screen by its registered name, the way the SDK does, and checks that the expected
    // class came out. One second then passes for the opening animation, so a countdown that starts
    // with the screen has already ticked once on return. The result is null when the class is
    // another one.
    template <typename T>
    T* Open(const char* name, TKView* above = nullptr)
    {
        auto* view = dynamic_cast<T*>(TKView::Open(name, 200, 0, above));
        EXPECT_NE(view, nullptr) << name;
        Seconds(1);
        return view;
    }
    // The form "title / message" matches what Key builds, so both can be compared directly.
    // Without any alert the result is empty.
    std::string LastAlert() const
    {
        const auto& shown = SdkAlertBox::Shown();
        return shown.empty() ? std::string() : shown.back().title + " / " + shown.back().message;
    }
    // The count is the total since SetUp, not the number of new alerts. Callers note the size
    // before an action and wait for that size plus one.
    bool WaitAlert(size_t count) const
    {
        return SdkTest::PumpUntil([count] { return SdkAlertBox::Shown().size() >= count; });
    }
    // The newest code the stand-in sent to that target for that operation.
    std::string CodeFor(const std::string& target, const std::string& operation)
    {
        // Waits until the server's log names a code for this target and operation, then takes the
        // six characters after the label. Searching from the end finds the newest one when several
        // were sent; after a timeout the result is empty.
        std::string code;
        SdkTest::PumpUntil([&] {
            const std::string log = server->Log();
            const std::string key = "code for " + target + " (" + operation + "): ";
            size_t at = log.rfind(key);
            if (at != std::string::npos)
                code = log.substr(at + key.size(), 6);
            return !code.empty();
        });
        return code;
    }
    // Counts recorded calls that begin with the prefix. A recorded call ends in its result code,
    // so "api/register 0" counts successes only, while "api/loginwithtoken" counts calls with any
    // result.
    int Calls(const std::string& prefix) const
    {
        int n = 0;
        // A search pinned to position 0 is a "starts with" test; the comparison adds 1 or 0.
        for (const std::string& c : server->Calls())
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
    // Logs in as a guest and reports whether that ended in status 2. Both callbacks end the wait,
    // so a refusal is noticed at once instead of after the timeout.
    bool GuestLogin()
    {
        bool done = false;
        TKSDK::instance().fastLogin([&](Text) { done = true; }, [&](const std::string&, int) { done = true; });
        // The status has to be read before the next line sets it back to 0.
        const bool ok = SdkTest::PumpUntil([&] { return done; }) && TKSDK::instance().status() == 2;
        TKSDK::instance().setStatus(0); // the screens open after a logout, as showUser does
        return ok;
    }

    // The views' time in seconds. The starting value has no meaning; only differences count.
    double now = 1000.0;
    std::string home, secret;
    // The SDK holds a plain pointer to this recorder between SetUp and TearDown.
    Events events;
    // Not owned here and not cleared when the interface closes. Tests ask SdkInterface::rootView()
    // whether it is still open.
    BgView* root = nullptr;
    // Null until Connect, or a test itself, starts a server.
    std::unique_ptr<SdkTest::Server> server;
};

// Builds the expected alert from the SDK's own text table, so these comparisons follow the table
// when its wording changes.
std::string Key(const char* title, const char* message)
{
    return SdkText(title) + " / " + SdkText(message);
}

TEST(AccountChecks, NamesPasswordsCodesNumbersAndAddresses)
{
    struct Case
    {
        const char* text;
        bool name, password, mobile, email;
    };
    const Case cases[] = {
        {"abc", true, false, false, false},
        {"ab", false, false, false, false},
        {"abcdefghijklmnopq", false, true, false, false}, // 17 characters
        {"abcdefghijklmnop", true, true, false, false},   // 16
        {"1abc", false, false, false, false},
        {"Abc", false, false, false, false},
        {"a_b", true, false, false, false},
        {"demo_user", true, true, false, false},
        {"abcdef", true, true, false, false},             // 6
        {"abcde", true, false, false, false},             // 5
        {"abcdefghijklmnopqr", false, true, false, false}, // 18
        {"abcdefghijklmnopqrs", false, false, false, false},
        {"abc def", false, false, false, false},
        {"abc\tdef", false, false, false, false},
        {"abc中def", false, false, false, false},
        {"p@ss.w0rd!", false, true, false, true},
        {"13800138000", false, true, true, false},
        {"23800138000", false, true, false, false},
        {"1380013800", false, true, false, false},
        {"ada@example.org", false, true, false, true},
    };
    // The failed row is named by its text, and the remaining rows still run.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utils::checkUserNameAvailable(c.text), c.name) << c.text;
        EXPECT_EQ(Utils::checkUserPwdAvailable(c.text), c.password) << c.text;
        EXPECT_EQ(Utils::isMobileNumber(c.text), c.mobile) << c.text;
        EXPECT_EQ(Utils::isEmailAddress(c.text), c.email) << c.text;
    }
}

// The fast registration reads its four tab images from the SDK bundle when it opens; closing it
// releases the first two (the bytes of the selected tabs) and stops its countdown, and the
// image pairs of the two forms are the ones its tabs show.
TEST_F(AccountScreens, FastRegistrationTabImagesFromOpenToClose)
{
    // The images are written into the bundle in use, which is this test's own copy, so the demo
    // data stays untouched.
    const std::string bundle = Utils::getCurrentSDKBundle();
    ASSERT_FALSE(bundle.empty());
    std::vector<std::string> bytes;
    for (int i = 0; i < 4; ++i)
    {
        // Each file differs in its number and its length, so a mix-up between two images can't
        // pass. The view hands out the raw bytes, so they need not form a picture.
        bytes.push_back("\x89PNG tab " + std::to_string(i) + std::string(size_t(i) + 1, 'x'));
        SdkViewsTest::WriteFile(bundle + "/" + kFastRegisterTabImages[i] + ".png", bytes.back());
    }
    // What the view holds once it has closed (it is freed right after).
    struct Closed
    {
        int finished = 0;
        bool countdownRunning = true;
        std::vector<std::string> images;
    };
    // A local class can use static variables of the enclosing function but not its ordinary ones,
    // which is why the result is static. The next line clears it, so a repeated run starts afresh.
    static Closed closed;
    closed = Closed();
    // Stands in for the real screen and copies its state at the last moment it can be read, right
    // after the real finiMe has done its work.
    struct Probe : FastRegisterView
    {
        void finiMe() override
        {
            FastRegisterView::finiMe();
            ++closed.finished;
            closed.countdownRunning = countdown().running();
            for (int i = 0; i < 4; ++i)
                closed.images.emplace_back(imagedata(i).begin(), imagedata(i).end());
        }
    };
    // The usual screens go in first, so that a later first-time registration can't replace the
    // probe again.
    EnsureSdkScreensRegistered();
    RegisterSdkScreen("FastRegisterView", [] { return SdkViews::Make<Probe>(); });
    auto* view = Open<FastRegisterView>("FastRegisterView");
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::string(view->imagedata(i).begin(), view->imagedata(i).end()), bytes[size_t(i)]) << i;
    view->Switch2GXAccountUI();
    // The pairs are mirrored: the name form shows images 3 and 2, the mobile form 0 and 1.
    EXPECT_EQ(view->segImage(), kFastRegisterTabImages[3]);
    EXPECT_EQ(view->segImage1(), kFastRegisterTabImages[2]);
    view->Switch2SJAccountUI();
    EXPECT_EQ(view->segImage(), kFastRegisterTabImages[0]);
    EXPECT_EQ(view->segImage1(), kFastRegisterTabImages[1]);
    // Started by hand, without asking for a code, so that closing has a running countdown to stop.
    view->countdown().start(view->button(10));
    ASSERT_TRUE(view->countdown().running());

    view->onBackClick();
    // The second lets the closing animation end, and the queue then frees the view.
    Seconds(1);
    SdkViewsTest::DrainMainQueue();
    // The pointer is only looked up here, not followed. What the view held is read from the copy
    // in closed.
    ASSERT_FALSE(SdkViews::IsAlive(view));
    ASSERT_EQ(closed.finished, 1);
    EXPECT_FALSE(closed.countdownRunning);
    // Images 0 and 1 are released and must be empty; 2 and 3 still hold their bytes.
    const std::vector<std::string> kept = {"", "", bytes[2], bytes[3]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(closed.images[size_t(i)], kept[size_t(i)]) << i;
    // Takes the probe out of the process-wide registry again.
    RegisterAccountScreens();
}

// Shows which complaint comes first when several inputs are wrong, and that each attempt raises
// exactly one alert. No server runs, so a form that got past its checks would not produce the
// expected text.
TEST_F(AccountScreens, FastRegistrationChecksInTheirOrderBeforeSendingAnything)
{
    auto* view = Open<FastRegisterView>("FastRegisterView");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isSJUI());
    EXPECT_EQ(view->segImage(), "tksdk_new_kszc_segbtn");
    struct Case
    {
        // a, b and c mean number, code and password in the mobile form, but name, password and
        // repeated password in the name form.
        bool mobileForm;
        const char *a, *b, *c;
        std::string alert;
    };
    const std::string badPassword = "密码无效 / 请输入6-18位的密码，其中不能包括中文和空格!";
    // "ab" with two different short passwords still gets the name alert, so the name is checked
    // first. The Chinese password is long enough and equal in both fields; its characters are the
    // reason it is refused.
    const Case cases[] = {
        {true, "", "123456", "secret1", Key("alert_title", "phone_can_not_be_null")},
        {true, "1380013800", "123456", "secret1", Key("alert_title", "phone_can_not_be_null")},
        // A five-digit code is named even when the password is bad too.
        {true, "13800138000", "12345", "x", "消息提示 / 验证码错误"},
        {true, "13800138000", "123456", "short", badPassword},
        {false, "Demo", "secret1", "secret1", "用户名无效 / 请输入3-16位小写字母、数字或下划线，并以小写字母开头！"},
        {false, "ab", "x", "y", "用户名无效 / 请输入3-16位小写字母、数字或下划线，并以小写字母开头！"},
        {false, "demo_user", "中文密码abc", "中文密码abc", badPassword},
        {false, "demo_user", "secret1", "secret2", Key("alert_message", "pwds_not_match")},
    };
    for (const Case& c : cases)
    {
        if (c.mobileForm)
            view->Switch2SJAccountUI();
        else
            view->Switch2GXAccountUI();
        // Fields 1 to 3 belong to the mobile form and 4 to 6 to the name form, so one starting
        // number places a, b and c.
        const int first = c.mobileForm ? 1 : 4;
        SetFieldText(view->field(first), c.a);
        SetFieldText(view->field(first + 1), c.b);
        SetFieldText(view->field(first + 2), c.c);
        const size_t before = SdkAlertBox::Shown().size();
        view->toFastRegister();
        // Exactly one more: the first failed check ends the attempt, and the later ones stay
        // silent.
        ASSERT_EQ(SdkAlertBox::Shown().size(), before + 1) << c.a;
        EXPECT_EQ(LastAlert(), c.alert) << c.a << " " << c.b;
    }
    // The number check of the code button.
    for (const char* number : {"", "1380013800", "23800138000"})
    {
        view->Switch2SJAccountUI();
        SetFieldText(view->field(1), number);
        view->toGetSms();
        EXPECT_EQ(LastAlert(), Key("alert_title", "phone_can_not_be_null")) << number;
        // A number refused on the spot must not lock the button for a minute.
        EXPECT_FALSE(view->countdown().running());
    }
    // Switching forms swaps the tab images and the rows, and back again.
    view->Switch2GXAccountUI();
    EXPECT_FALSE(view->isSJUI());
    EXPECT_EQ(view->segImage(), "tksdk_new_kszc_segbtn_white_left");
    EXPECT_EQ(view->segImage1(), "tksdk_new_kszc_segbtn_red_right");
    // Row 31 belongs to the mobile form, rows 34 and 36 to the name form.
    EXPECT_TRUE(view->field(31)->isHidden());
    EXPECT_FALSE(view->field(34)->isHidden());
    view->Switch2SJAccountUI();
    EXPECT_TRUE(view->isSJUI());
    EXPECT_EQ(view->segImage(), "tksdk_new_kszc_segbtn");
    EXPECT_EQ(view->segImage1(), "tksdk_new_kszc_segbtn1");
    EXPECT_FALSE(view->field(31)->isHidden());
    EXPECT_TRUE(view->field(36)->isHidden());
}

// Walks through the recovery, reset, registration and binding screens with inputs that fail before
// any request, so no server is needed. Where several inputs are missing or wrong, the alert shows
// which check runs first.
TEST_F(AccountScreens, RecoveryAndPasswordViewsCheckLocally)
{
    auto* find = Open<FindPwd>("FindPwd");
    ASSERT_NE(find, nullptr);
    struct Case
    {
        const char *account, *code, *password;
        std::string alert;
    };
    // An account with an @ sign passes where a number must be a full mobile number. Three Chinese
    // characters are nine bytes in UTF-8 yet too short as a code, while six of them pass and leave
    // the refusal to the password.
    const Case cases[] = {
        {"", "123456", "secret1", Key("alert_title", "phone_can_not_be_null")},
        {"12345", "123456", "secret1", Key("alert_title", "phone_can_not_be_null")},
        {"13800138000", "12345", "secret1", "提示 / 验证码错误"},
        {"13800138000", "1234567", "secret1", "提示 / 验证码错误"},
        // Six letters pass the local test; the password is what stops them here.
        {"ada@example.org", "abcdef", "abc de", "密码无效 / 请输入6-18位不含中文的密码"},
        // The length counts characters, not bytes.
        {"ada@example.org", "验证码六个字", "abc de", "密码无效 / 请输入6-18位不含中文的密码"},
        {"ada@example.org", "验证码", "secret1", "提示 / 验证码错误"},
        {"13800138000", "123456", "abcdefghijklmnopqrs", "密码无效 / 请输入6-18位不含中文的密码"},
    };
    for (const Case& c : cases)
    {
        SetFieldText(find->phoneText(), c.account);
        SetFieldText(find->check_message_text(), c.code);
        SetFieldText(find->newpwd_text(), c.password);
        find->toFindBackPWD();
        EXPECT_EQ(LastAlert(), c.alert) << c.account << " " << c.code;
    }
    SetFieldText(find->phoneText(), "");
    find->getCheckMessage();
    EXPECT_EQ(LastAlert(), Key("alert_title", "phone_can_not_be_null"));
    // resetPwd tells an empty number from a malformed one, with an alert for each.
    find->resetPwd();
    EXPECT_EQ(LastAlert(), "警告信息 / 手机号不能为空！");
    SetFieldText(find->phoneText(), "1234");
    find->resetPwd();
    EXPECT_EQ(LastAlert(), "提示 / 手机号码错误，请输入正确的手机号码");
    SetFieldText(find->check_message_text(), "");
    // The number field still holds the malformed 1234, yet the missing code is what gets reported.
    find->findAccount();
    EXPECT_EQ(LastAlert(), Key("alert_title", "sms_can_not_be_null"));

    // The reset's record of number and code: anything but two non-empty parts stops it.
    auto* reset = Open<ResetPwd>("ResetPwd", find);
    ASSERT_NE(reset, nullptr);
    SetFieldText(reset->pwd_text(), "secret1");
    SetFieldText(reset->pwd_text2(), "secret1");
    // The record has the form number|code. The passwords are good and equal here, so only the
    // record can be the reason for the refusal: three parts, an empty half or nothing at all.
    for (const char* pending : {"13800138000", "1|2|3", "|123456", "13800138000|", ""})
    {
        InnerObject::instance().toregAccount = pending;
        reset->savePwd();
        EXPECT_EQ(LastAlert(), "警告信息 / 手机号码或验证码错误，请返回上级界面重新操作") << pending;
    }
    // With a sound record the passwords come under scrutiny: first two that differ, then a missing
    // repeat, which gets its own alert rather than the mismatch.
    InnerObject::instance().toregAccount = "13800138000|123456";
    SetFieldText(reset->pwd_text2(), "secret2");
    reset->savePwd();
    EXPECT_EQ(LastAlert(), Key("alert_message", "pwds_not_match"));
    SetFieldText(reset->pwd_text2(), "");
    reset->savePwd();
    EXPECT_EQ(LastAlert(), Key("alert_title", "pwd_can_not_be_null"));

    // Registration and binding by password, and their SMS variants.
    auto* pwd = Open<RegisterPwdView>("RegisterPwdView");
    pwd->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "pwd_can_not_be_null"));
    SetFieldText(pwd->pwd(), "secret1");
    SetFieldText(pwd->pwd2(), "secret2");
    pwd->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_message", "pwds_not_match"));
    // Long enough and equal in both fields, so neither length nor mismatch can hide the refusal of
    // the Chinese characters.
    SetFieldText(pwd->pwd(), "秘密secret");
    SetFieldText(pwd->pwd2(), "秘密secret");
    pwd->onOK();
    EXPECT_EQ(LastAlert(), "密码无效 / 请输入6-18位的密码，其中不能包括中文!");
    auto* sms = Open<RegisterPhoneSmsView>("RegisterPhoneSmsView");
    sms->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "pwd_can_not_be_null"));
    // With both fields empty the password was reported; once it is there, the missing code is
    // next.
    SetFieldText(sms->pwd(), "secret1");
    sms->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "sms_can_not_be_null"));
    auto* bindPwd = Open<BindPwdView>("BindPwdView");
    bindPwd->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "pwd_can_not_be_null"));
    SetFieldText(bindPwd->pwd(), "secret1");
    SetFieldText(bindPwd->pwd2(), "other12");
    bindPwd->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_message", "pwds_not_match"));
    auto* bindPhone = Open<BindPhoneView>("BindPhoneView");
    SetFieldText(bindPhone->pwd(), "secret1");
    bindPhone->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "sms_can_not_be_null"));
    // The binding screen keeps the same order: with the code still missing, an emptied password is
    // reported first.
    SetFieldText(bindPhone->pwd(), "");
    bindPhone->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "pwd_can_not_be_null"));
    auto* bind = Open<BindView>("BindView");
    bind->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "account_can_not_be_null"));
    auto* reg = Open<RegisterView>("RegisterView");
    reg->onOK();
    EXPECT_EQ(LastAlert(), Key("alert_title", "account_can_not_be_null"));
    // Name forms after the server's check: a good name opens the password view, a bad one an
    // alert, a mobile number the mobile form of fast registration with the number in it.
    reg->Register("Bad");
    EXPECT_EQ(LastAlert(), "用户名无效 / 请输入3-16位小写字母或数字，并以小写字母开头！");
    reg->Register("demo_user");
    EXPECT_FALSE(InnerObject::instance().toregIsPhone);
    EXPECT_EQ(InnerObject::instance().toregAccount, "demo_user");
    // A newly opened screen is the last child of the background.
    EXPECT_STREQ(root->subviews().back()->className(), "RegisterPwdView");
    reg->Register("13800138000");
    EXPECT_TRUE(InnerObject::instance().toregIsPhone);
    auto* fast = dynamic_cast<FastRegisterView*>(root->subviews().back());
    ASSERT_NE(fast, nullptr);
    EXPECT_TRUE(fast->isSJUI());
    // The number typed before is carried over, so the player doesn't have to enter it twice.
    EXPECT_EQ(FieldText(fast->field(1)), "13800138000");
}

// Runs three countdowns side by side, started at different moments, and follows each to its end. A
// restart must replace the old timer: if both went on, the number would drop by two each second.
TEST_F(AccountScreens, CountdownsTickOnceASecondAndOnlyTheCurrentTimerCounts)
{
    auto* sms = Open<RegisterPhoneSmsView>("RegisterPhoneSmsView");
    auto* bind = Open<BindPhoneView>("BindPhoneView");
    auto* find = Open<FindPwd>("FindPwd");
    ASSERT_TRUE(sms && bind && find);
    // The two finishing views start counting when they open (one second has passed).
    const std::string resend = SdkText("resendsms");
    for (SmsCountdown* c : {&sms->countdown(), &bind->countdown()})
        EXPECT_TRUE(c->running());
    find->startTimer();
    EXPECT_FALSE(find->smsBtn()->isEnabled());
    Seconds(1);
    EXPECT_EQ(find->countdown().disabledTitle(), "获取验证码 59");
    EXPECT_EQ(find->smsBtn()->title(), "获取验证码 59");
    // Opened three seconds ago: one tick at each of the three openings, one now.
    EXPECT_EQ(sms->countdown().disabledTitle(), resend + " 56");
    // A press of the disabled button does nothing; a restart begins at 60 again.
    find->smsBtn()->sendAction();
    // Still 59: pressing the locked button neither restarted the countdown nor took a second away.
    EXPECT_EQ(find->countdown().secondsLeft(), 59);
    sms->onResend();
    EXPECT_FALSE(sms->resend()->isEnabled());
    Seconds(1);
    EXPECT_EQ(sms->countdown().disabledTitle(), resend + " 59");
    // The recovery countdown stood at 58 after the restart of the other one, so 57 more seconds
    // leave 1, and the button is still locked.
    Seconds(57);
    EXPECT_EQ(find->countdown().secondsLeft(), 1);
    EXPECT_FALSE(find->smsBtn()->isEnabled());
    Seconds(1);
    EXPECT_TRUE(find->smsBtn()->isEnabled());
    EXPECT_EQ(find->countdown().disabledTitle(), "获取验证码");
    EXPECT_FALSE(find->countdown().running());
    // The binding countdown started earlier and has run out during these seconds. The restarted
    // one of the registration screen has one second to go.
    EXPECT_TRUE(bind->resend()->isEnabled());
    EXPECT_EQ(bind->countdown().disabledTitle(), resend);
    Seconds(1);
    EXPECT_TRUE(sms->resend()->isEnabled());
    // Set up again, the recovery view has no countdown and no seconds left.
    find->startTimer();
    EXPECT_EQ(find->countdown().secondsLeft(), 60);
    // Setting the screen up again has to end the old countdown as well, or its timer would go on
    // changing the button's title.
    find->initMe();
    EXPECT_FALSE(find->countdown().running());
    EXPECT_EQ(find->countdown().secondsLeft(), 0);
    // Freed without finiMe (the interface closed), a screen leaves no timer behind.
    find->startTimer();
    EXPECT_TRUE(find->countdown().running());
    InnerObject::instance().closeRootView();
    // Closing only schedules the views for release. The queue and the discarded list are emptied
    // first, so the timer count is taken after the views are gone.
    SdkViewsTest::DrainMainQueue();
    TKSDKLib::SdkViews::FlushDiscarded();
    EXPECT_EQ(NSTimer::ScheduledCount(), 0u);
    // Time goes on after the views are freed; a timer left behind would now call into one of them.
    Seconds(2);
}

// Registers by name, tries the same name again and then registers by number in the same open form.
// Each success must tell the game about the registration first and the login second.
TEST_F(AccountScreens, FastRegistrationByNameAndByNumberRegistersAndLogsIn)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    auto* view = Open<FastRegisterView>("FastRegisterView");
    ASSERT_NE(view, nullptr);
    view->Switch2GXAccountUI();
    SetFieldText(view->field(4), "demo_user");
    SetFieldText(view->field(5), "secret12");
    SetFieldText(view->field(6), "secret12");
    view->toFastRegister();
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return events.calls.size() >= 2; }));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"onRegister demo_user 0", "onLogin token 0"}));
    EXPECT_EQ(Calls("api/register 0"), 1);
    EXPECT_EQ(Calls("api/loginwithpasswd 0"), 1);
    // The SDK closes the interface on its own after the login; root and view are stale from here
    // until OpenInterface is called again.
    EXPECT_EQ(SdkInterface::rootView(), nullptr) << "the interface closes after the login";
    EXPECT_EQ(InnerObject::instance().Identity().username, "demo_user");
    // The same name again: the server refuses and the game hears it.
    events.calls.clear();
    TKSDK::instance().setStatus(0);
    // The old interface is released before a new one opens, so the two don't mix.
    SdkViewsTest::DrainMainQueue();
    OpenInterface();
    view = Open<FastRegisterView>("FastRegisterView");
    view->Switch2GXAccountUI();
    SetFieldText(view->field(4), "demo_user");
    SetFieldText(view->field(5), "secret12");
    SetFieldText(view->field(6), "secret12");
    const size_t alerts = SdkAlertBox::Shown().size();
    view->toFastRegister();
    ASSERT_TRUE(WaitAlert(alerts + 1));
    // Only the registration is reported: after a refusal no login follows.
    EXPECT_EQ(events.calls, (std::vector<std::string>{"onRegister demo_user 10009 message"}));
    EXPECT_EQ(SdkAlertBox::Shown().back().message, SdkText("account_exist"));

    // By number: the code arrives by SMS (the stand-in's log), then the registration.
    events.calls.clear();
    // The refused attempt left the form open, so the same view is used again.
    view->Switch2SJAccountUI();
    SetFieldText(view->field(1), "13800138000");
    view->toGetSms();
    // One alert came from the refused name and one from the sent code, hence two more than at the
    // start.
    ASSERT_TRUE(WaitAlert(alerts + 2));
    EXPECT_EQ(LastAlert(), Key("alert_message", "phone_msg_send"));
    // The countdown starts once the server has accepted the request, not with the press.
    EXPECT_TRUE(view->countdown().running());
    EXPECT_FALSE(view->button(10)->isEnabled());
    const std::string code = CodeFor("13800138000", "register");
    ASSERT_EQ(code.size(), 6u);
    SetFieldText(view->field(2), code);
    SetFieldText(view->field(3), "secret34");
    view->toFastRegister();
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return events.calls.size() >= 2; }));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"onRegister 13800138000 0", "onLogin token 0"}));
    // No password or code reached the server's log.
    EXPECT_EQ(server->Log().find("secret34"), std::string::npos);
}

TEST_F(AccountScreens, ARefusedCodeRequestStartsNoCountdown)
{
    // This server is told to answer the code request with 10070. Connect would start an ordinary
    // one, so its steps are repeated here around the special server.
    server = std::make_unique<SdkTest::Server>(std::vector<std::string>{"--reply", "get_sms_captcha=10070"});
    HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
    iTK::SetBaseUrl({"https://127.0.0.1:" + std::to_string(server->Port()) + "/"}, {"sdk.test"});
    int initCode = 1;
    struct InitWait : ITKSDKDelegate
    {
        int* code;
        void onInit(int c, int, const std::string&, int) override { *code = c; }
    } wait;
    wait.code = &initCode;
    iTK::init("1001", secret, false, 1, &wait);
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return initCode != 1; }));
    auto* view = Open<FastRegisterView>("FastRegisterView");
    SetFieldText(view->field(1), "13800138000");
    view->toGetSms();
    ASSERT_TRUE(WaitAlert(1));
    EXPECT_EQ(SdkAlertBox::Shown().back().message, SdkText("sms_limit_error"));
    // The player may try again at once, since no code was sent.
    EXPECT_FALSE(view->countdown().running());
    EXPECT_TRUE(view->button(10)->isEnabled());
}

// Recovers a password in three ways: by number, by address, and through the separate reset screen.
// The first two are then proved by a login with the new password. Both accounts have to be
// registered first, because the server only recovers accounts it knows.
TEST_F(AccountScreens, RecoveryBySmsByEmailAndThroughTheResetView)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Accounts: one by number (through the fast registration), one named by its address.
    auto* fast = Open<FastRegisterView>("FastRegisterView");
    SetFieldText(fast->field(1), "13900139000");
    fast->toGetSms();
    ASSERT_TRUE(WaitAlert(1));
    SetFieldText(fast->field(2), CodeFor("13900139000", "register"));
    SetFieldText(fast->field(3), "oldpass1");
    fast->toFastRegister();
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return events.calls.size() >= 2; }));
    bool registered = false;
    auto sealed = ProtectPassword("oldpass2");
    ASSERT_TRUE(sealed);
    // The form would refuse an address as a user name, so this account is registered through the
    // network layer directly. That layer takes the password already sealed.
    NetWorkRoute::instance().accessRegisterAccount("ada@example.org", *sealed, "", [&](int code, Text) {
        registered = code == 0;
    });
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return registered; }));
    // The registration logged the player in and closed the interface; both are set back before the
    // recovery screens open.
    TKSDK::instance().setStatus(0);
    SdkViewsTest::DrainMainQueue();
    OpenInterface();

    struct Way
    {
        // The account, the text key of the alert after the code was sent, and the server call that
        // must succeed once. The account's form alone decides between the two calls.
        const char* account;
        const char* sent;
        const char* call;
    };
    for (const Way way : {Way{"13900139000", "phone_msg_send", "api/findpasswd_by_cellphone 0"},
                          Way{"ada@example.org", "email_msg_send", "api/findpasswd_by_email 0"}})
    {
        auto* find = Open<FindPwd>("FindPwd");
        SetFieldText(find->phoneText(), way.account);
        const size_t alerts = SdkAlertBox::Shown().size();
        find->getCheckMessage();
        ASSERT_TRUE(WaitAlert(alerts + 1)) << way.account;
        EXPECT_EQ(LastAlert(), Key("alert_message", way.sent));
        EXPECT_FALSE(find->smsBtn()->isEnabled());
        // Codes belong to an operation: the one sent for "register" earlier has another label in
        // the log and is not picked up here.
        SetFieldText(find->check_message_text(), CodeFor(way.account, "getbackpasswd"));
        SetFieldText(find->newpwd_text(), "newpass9");
        find->toFindBackPWD();
        ASSERT_TRUE(WaitAlert(alerts + 2));
        EXPECT_EQ(LastAlert(), Key("alert_message", "pwd_reset_succ"));
        EXPECT_EQ(Calls(way.call), 1);
        // The order of the two tests matters: a view that is already freed must not be asked for
        // its superview.
        EXPECT_FALSE(TKSDKLib::SdkViews::IsAlive(find) && find->superview()) << "the view closed";
        // The new password logs in.
        int login = -1;
        TKSDK::instance().setStatus(0);
        TKSDK::instance().login(way.account, "newpass9", [&](Text) { login = 0; },
                                [&](const std::string&, int code) { login = code; });
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return login != -1; }));
        EXPECT_EQ(login, 0) << way.account;
        TKSDK::instance().setStatus(0);
    }

    // Through the reset view: number and code recorded, both views close on success.
    auto* find = Open<FindPwd>("FindPwd");
    SetFieldText(find->phoneText(), "13900139000");
    size_t alerts = SdkAlertBox::Shown().size();
    find->getCheckMessage();
    ASSERT_TRUE(WaitAlert(alerts + 1));
    const std::string code = CodeFor("13900139000", "getbackpasswd");
    SetFieldText(find->check_message_text(), code);
    find->findAccount();
    // The next screen finds number and code in this shared record, joined by a bar. The field is
    // emptied once the number is stored.
    EXPECT_EQ(InnerObject::instance().toregAccount, "13900139000|" + code);
    EXPECT_EQ(FieldText(find->phoneText()), "");
    auto* reset = dynamic_cast<ResetPwd*>(root->subviews().back());
    ASSERT_NE(reset, nullptr);
    // The reset screen remembers the one it was opened from, which lets it close both after a
    // success.
    EXPECT_EQ(reset->preView(), find);
    SetFieldText(reset->pwd_text(), "thirdpw1");
    SetFieldText(reset->pwd_text2(), "thirdpw1");
    alerts = SdkAlertBox::Shown().size();
    reset->savePwd();
    ASSERT_TRUE(WaitAlert(alerts + 1));
    EXPECT_EQ(LastAlert(), Key("alert_message", "pwd_reset_succ"));
    // The record is used up with the reset, so a second attempt with the same code stops at the
    // local check.
    EXPECT_EQ(InnerObject::instance().toregAccount, "");
    // Both left their superview (and are freed on a later main-queue turn).
    EXPECT_TRUE(!TKSDKLib::SdkViews::IsAlive(find) || find->superview() == nullptr);
    EXPECT_TRUE(!TKSDKLib::SdkViews::IsAlive(reset) || reset->superview() == nullptr);
}

// Turns a guest account into a named one, once with a name and once with a number. The final login
// must go by the new name with an empty password and not by token.
TEST_F(AccountScreens, AGuestIsBoundByNameOrByNumberAndLogsInAgainByNameWithAnEmptyPassword)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    struct Way
    {
        const char* account;
        bool phone;
    };
    for (const Way way : {Way{"bound_name", false}, Way{"13700137000", true}})
    {
        // A fresh guest for each way.
        InnerObject::instance().ResetForTesting();
        InnerObject::instance().gameAppId = "1001";
        InnerObject::instance().appSecret = secret;
        InnerObject::instance().tkuuid = std::string("device-") + way.account;
        ASSERT_TRUE(GuestLogin()) << way.account;
        // Clears what the guest login reported, so the later comparison covers the binding alone.
        events.calls.clear();
        const std::string guest = InnerObject::instance().Identity().username;
        // The binding of the previous round closed the interface.
        if (!SdkInterface::rootView())
            OpenInterface();
        auto* bind = Open<BindView>("BindView");
        auto* tips = dynamic_cast<UILabel*>(FindTagged(bind->content(), 40));
        ASSERT_NE(tips, nullptr);
        // The label names the guest account about to be bound, taken from the current identity.
        EXPECT_EQ(tips->text(), guest + "即将被绑定");
        SetFieldText(bind->accountText(), way.account);
        bind->onOK();
        // The next screen opens only after the server has answered, and its class depends on
        // whether the account is a number or a name.
        ASSERT_TRUE(SdkTest::PumpUntil(
            [&] { return std::strcmp(root->subviews().back()->className(), way.phone ? "BindPhoneView" : "BindPwdView") == 0; }))
            << way.account;
        EXPECT_EQ(InnerObject::instance().toBindAccount, way.account);
        EXPECT_EQ(InnerObject::instance().toBindIsPhone, way.phone);
        Seconds(1);
        if (way.phone)
        {
            auto* view = dynamic_cast<BindPhoneView*>(root->subviews().back());
            // The number's screen opens with its countdown already running, so the resend button
            // is locked.
            EXPECT_FALSE(view->resend()->isEnabled());
            SetFieldText(view->pwd(), "bindpw12");
            SetFieldText(view->sms(), CodeFor(way.account, "upgrade"));
            view->onOK();
        }
        else
        {
            auto* view = dynamic_cast<BindPwdView*>(root->subviews().back());
            SetFieldText(view->pwd(), "bindpw12");
            SetFieldText(view->pwd2(), "bindpw12");
            view->onOK();
        }
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return !events.calls.empty(); })) << way.account;
        // A completed binding reaches the game as a fast login, not as an ordinary login.
        EXPECT_EQ(events.calls, (std::vector<std::string>{"onFastLogin token 0"}));
        EXPECT_EQ(InnerObject::instance().Identity().username, way.account);
        EXPECT_EQ(SdkInterface::rootView(), nullptr);
        // The server notes a login without a password in its log, which tells it apart from one
        // with the password just chosen.
        EXPECT_NE(server->Log().find(std::string("empty password login ") + way.account), std::string::npos);
        TKSDK::instance().setStatus(0);
    }
    // One upgrade and one login for each of the two rounds, and no login by token.
    EXPECT_EQ(Calls("api/guestupgrade 0"), 2);
    EXPECT_EQ(Calls("api/loginwithpasswd 0"), 2) << "the facade's login by name with an empty password";
    EXPECT_EQ(Calls("api/loginwithtoken"), 0);
}

// Checks the form that opens the user centre and then plays messages to its handlers. Messages are
// answered whatever their origin, but acted on only when they come from the centre's own page and
// have the right shape.
TEST_F(AccountScreens, TheUserCentrePostsItsFormAndTakesMessagesOnlyFromItsOwnPage)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The web view trusts its own extra authority, separate from the one Connect gives to the
    // HttpManager. Without it the page would not load.
    HttpSetExtraCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
    ASSERT_TRUE(GuestLogin());
    // GuestLogin put the status back to 0; this restores the value of a player who is logged in.
    TKSDK::instance().setStatus(2);
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();
    iTK::OpenUserCenter();
    auto* centre = dynamic_cast<UserCenterView*>(SdkInterface::rootView() ? SdkInterface::rootView()->subviews().front()
                                                                          : nullptr);
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return centre->webview()->status() == 200; }))
        << centre->webview()->pageText();
    EXPECT_EQ(centre->webview()->title(), "User centre");
    ASSERT_NE(centre->javascriptBridge(), nullptr);
    EXPECT_EQ(centre->javascriptBridge()->webView(), centre->webview());
    // The local copy keeps the bridge alive while the view has none, so the same one can be put
    // back.
    const auto bridge = centre->javascriptBridge();
    centre->setJavascriptBridge(nullptr);
    EXPECT_EQ(centre->javascriptBridge(), nullptr);
    centre->setJavascriptBridge(bridge);
    const InnerIdentity id = InnerObject::instance().Identity();
    const std::string log = server->Log();
    std::smatch line;
    ASSERT_TRUE(std::regex_search(log, line, std::regex("usercenter POST ([^\n]*)"))) << log;
    // The server logs the posted fields with secrets replaced by their length, so the test can
    // check that they were sent without their values appearing.
    const std::string fields = line[1];
    EXPECT_NE(fields.find("appid=1001 openid=" + id.openid + " sig=<32 chars> device_uuid="), std::string::npos) << fields;
    EXPECT_NE(fields.find("token=<" + std::to_string(id.token.size()) + " chars>"), std::string::npos) << fields;
    EXPECT_NE(fields.find("host=sdk.test headerdata={"), std::string::npos) << fields;
    EXPECT_EQ(log.find(id.token), std::string::npos) << "the token never reaches a log";
    EXPECT_EQ(centre->request().method, "POST");
    EXPECT_TRUE(centre->request().ignoreLocalCache);
    // The page must come fresh from the server, and the player waits ten seconds for it at most.
    EXPECT_EQ(centre->request().timeoutSeconds, 10.0);

    // Messages: the page's own, one from a foreign origin, one that is not a dictionary.
    const std::string own = centre->webview()->url();
    const std::string foreign = "https://elsewhere.example/page";
    const std::string record = "{\"openid\": \"" + id.openid + "\", \"token\": \"" + id.token + "\", \"showname\": \"x\"}";
    const int before = Calls("api/loginwithtoken");
    // Sending succeeds in all three cases, because it only says that a handler took the message.
    // Whether it had any effect is seen in the server's calls below.
    EXPECT_TRUE(UIWebView::SendPageMessage("updateTokenToClient", record, &foreign));
    EXPECT_TRUE(UIWebView::SendPageMessage("updateTokenToClient", "[1, 2]"));
    EXPECT_TRUE(UIWebView::SendPageMessage("somethingElse", "{}"));
    // Nothing should happen, so the full time is waited out; a wrongly accepted message would have
    // reached the server by then.
    SdkTest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Calls("api/loginwithtoken"), before) << "nothing is taken from a foreign page or a list";
    // An older record of the same openid, first in the list, gives way to the page's account.
    InnerObject& store = InnerObject::instance();
    // The list is read under the store's lock. The mutex is recursive, so a thread that already
    // holds it can take it again.
    auto listed = [&](const std::string& key) {
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        return std::find(store.users.begin(), store.users.end(), key) != store.users.end();
    };
    {
        // An older entry for the same player under another name, put at the front of the list. The
        // assertion below makes sure the starting order is as described, since otherwise the later
        // check would prove nothing.
        const Json older = {{"openid", id.openid}, {"username", "older_name"}, {"showname", "older_name"},
                            {"usertype", 0},       {"showtype", 1}};
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        store.updateUser("older_name", &older, true);
        store.updateUser(id.username);
        ASSERT_EQ(store.users.front(), "older_name");
    }
    EXPECT_TRUE(UIWebView::SendPageMessage("updateTokenToClient", record, &own));
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return Calls("api/loginwithtoken 0") > before; }));
    // The old entry goes only after the server has confirmed the token, so this is waited for
    // separately from the call.
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return !listed("older_name"); }));
    EXPECT_TRUE(listed(store.Identity().username));
    EXPECT_EQ(store.Identity().openid, id.openid);
    // Refused messages got the same reply as the accepted one, so a page can't tell from it
    // whether it was believed.
    EXPECT_EQ(UIWebView::PageReplies(),
              (std::vector<std::string>{"updateTokenToClient: received", "updateTokenToClient: received",
                                        "somethingElse: received", "updateTokenToClient: received"}));
    // Even the harmless-looking close request is ignored when a foreign page sends it; the same
    // message from the centre's own page closes the interface.
    EXPECT_TRUE(UIWebView::SendPageMessage("closeUsercenter", "{}", &foreign));
    EXPECT_NE(SdkInterface::rootView(), nullptr);
    EXPECT_TRUE(UIWebView::SendPageMessage("closeUsercenter", "{}"));
    EXPECT_EQ(SdkInterface::rootView(), nullptr);
    // The redacted record keeps its shape and shows only the token's length.
    EXPECT_NE(UserCenterView::Redacted(record).find("\"token\":\"<32 chars>\""), std::string::npos);
    EXPECT_EQ(UserCenterView::Redacted(record).find(id.token), std::string::npos);
    // Reserved characters are encoded too, a space becomes %20 rather than a plus sign, and é
    // becomes its two UTF-8 bytes C3 and A9.
    EXPECT_EQ(UserCenterView::PercentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

// Covers the same handlers as the test before, but with a real browser engine running the page's
// script. The calls and the replies cross the bridge instead of being sent by the test.
TEST_F(AccountScreens, TheUserCentresPageScriptCallsItsHandlersAndShowsTheirReplies)
{
    std::string why;
    ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
    ASSERT_NO_FATAL_FAILURE(Connect());
    HttpSetExtraCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
    ASSERT_TRUE(GuestLogin());
    TKSDK::instance().setStatus(2);
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();
    // The replies are compared as a whole list later on, so it must start empty.
    UIWebView::ClearPageReplies();
    const int before = Calls("api/loginwithtoken 0");
    // As in the player: the engine posts the form itself, over https to the server the SDK's
    // authority vouches for under the SDK's host name.
    UIWebView::SetDrawsPages(true);
    iTK::OpenUserCenter();
    auto* centre = dynamic_cast<UserCenterView*>(SdkInterface::rootView() ? SdkInterface::rootView()->subviews().front()
                                                                          : nullptr);
    ASSERT_NE(centre, nullptr);
    UIWebView& page = *centre->webview();
    EXPECT_TRUE(page.bridgeLogging());
    EXPECT_TRUE(page.hasEngine());
    std::string shown;
    // The page's script calls this handler with the replies it received, which proves that they
    // travelled back into the page. The handler writes to a local variable, so the interface is
    // closed before the test ends.
    page.registerPageHandler("repliesShown", [&](const std::string& data, const std::string&, UIWebView::PageReply) {
        shown = data;
    });
    // The page's own script: its account record reaches "updateTokenToClient", which has the
    // server check the token; another name reaches the default handler; both replies come back.
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return !shown.empty(); })) << page.pageText();
    EXPECT_EQ(shown, "[\"received\",\"received\"]");
    EXPECT_EQ(UIWebView::PageReplies(),
              (std::vector<std::string>{"updateTokenToClient: received", "pageShown: received"}));
    // The reply reaches the page without waiting for the server, so the token check is waited for
    // separately.
    ASSERT_TRUE(SdkTest::PumpUntil([&] { return Calls("api/loginwithtoken 0") > before; }));
    EXPECT_NE(SdkInterface::rootView(), nullptr);
    EXPECT_EQ(page.status(), 200);
    EXPECT_EQ(page.title(), "User centre");
    EXPECT_NE(server->Log().find("usercenter POST appid=1001 openid="), std::string::npos) << server->Log();
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();
}

// The console hook is a plain function without captures, so its text is kept in a static variable
// that both the hook and the test can reach.
std::string& CentreConsole()
{
    static std::string s_text;
    return s_text;
}

int CaptureCentreConsole(int, const char* format, va_list args)
{
    // A longer line is cut at 2047 characters and still ends in a zero byte, so appending it is
    // well defined.
    char line[2048];
    std::vsnprintf(line, sizeof(line), format, args);
    CentreConsole() += line;
    return 0;
}


// The user centre's page reaches the SDK's own https origin only: a picture from another server
// is never asked for, a move to it is refused, though that server shows the same certificate.
TEST_F(AccountScreens, TheUserCentresPageLoadsNothingFromOutsideTheSdksOrigin)
{
    std::string why;
    ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
    TestAuthority authority("sdk-pages");
    authority.Issue("loopback", "IP:127.0.0.1");
    ASSERT_EQ(authority.Error(), "");
    WebPageServer own(authority.Certificate("loopback"), authority.Key("loopback"));
    WebPageServer outside(authority.Certificate("loopback"), authority.Key("loopback"));
    ASSERT_EQ(own.Error(), "");
    ASSERT_EQ(outside.Error(), "");
    HttpSetExtraCaFile(authority.CaFile());
    TKSDK::instance().setBaseUrl(own.Url("/"));
    TKSDK::instance().setStatus(2);
    // The only prefix the page may load from is the base address including its port; the other
    // server on the same machine falls outside it.
    EXPECT_EQ(UserCenterView::RequestPrefixes(), (std::vector<std::string>{own.Url("/")}));
    UIWebView::SetDrawsPages(true);
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();

    // The part after the last colon of the base address is the port. The page uses it to build a
    // picture address on the other server.
    const std::string port = outside.Base().substr(outside.Base().rfind(':') + 1);
    iTK::OpenUserCenter("picture?from=" + port + "&scheme=https");
    ASSERT_NE(SdkInterface::rootView(), nullptr);
    // The page's own picture is asked for; the other's never.
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return own.Fetch("/log").find("GET /image.png") != std::string::npos; }))
        << own.Fetch("/log");
    EXPECT_NE(own.Fetch("/log").find("POST /picture?from=" + port), std::string::npos);
    EXPECT_EQ(outside.Fetch("/log"), "");
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();

    CentreConsole().clear();
    // The hook is installed just for this step, and the text is cleared before it, so the awaited
    // line can only come from the attempt to leave.
    SetConsoleOutputHook(CaptureCentreConsole);
    iTK::OpenUserCenter("go?to=" + outside.Url("/page/elsewhere"));
    EXPECT_TRUE(SdkTest::PumpUntil([] {
        return CentreConsole().find("sdk: user centre refuses a page outside the SDK's https host (127.0.0.1)") !=
               std::string::npos;
    })) << CentreConsole();
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(outside.Fetch("/log"), "");
    // The page it has stays.
    EXPECT_NE(SdkInterface::rootView(), nullptr);
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();
}

// Two failures with the same end: a certificate that is not trusted and an address without https.
// In both cases the interface must not stay open around an empty page.
TEST_F(AccountScreens, AUserCentreThatCannotLoadClosesTheRootView)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(GuestLogin());
    TKSDK::instance().setStatus(2);
    InnerObject::instance().closeRootView();
    SdkViewsTest::DrainMainQueue();
    // Not trusted here (no extra CA): the certificate check fails, so the load does.
    HttpSetExtraCaFile("");
    iTK::OpenUserCenter();
    // The interface does open at first; it closes once the failed load has been reported.
    ASSERT_NE(SdkInterface::rootView(), nullptr);
    EXPECT_TRUE(SdkTest::PumpUntil([] { return SdkInterface::rootView() == nullptr; }));
    // A page outside the SDK's https host is refused before loading, with the same end.
    HttpSetExtraCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
    // The same server and port with http in place of https, so the scheme alone is what rules the
    // page out.
    TKSDK::instance().setBaseUrl("http://127.0.0.1:" + std::to_string(server->Port()) + "/");
    iTK::OpenUserCenter();
    EXPECT_TRUE(SdkTest::PumpUntil([] { return SdkInterface::rootView() == nullptr; }));
    // Neither attempt got as far as a request for the page: the first ended at the certificate
    // check, the second before any connection.
    EXPECT_EQ(server->Log().find("usercenter"), std::string::npos);
}
} // namespace
