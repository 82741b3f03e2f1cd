// The login screens from the demo bundle's layouts on the views' clock: the social buttons'
// spreading, the account list's geometry, the floating button, the welcome tip, the agreement
// page, the input checks, and the flows against the stand-in server (guest tips, phone
// binding, both guest upgrades, deleting accounts, the token codes).
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/LoginKit.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/LoginViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/PhoneViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "iOSTarnekSDK/TKSDKLib/iTK.h"
#include "platform/http/HttpConnection.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebEngine.h"
#include "platform/uikit/ViewTrace.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkBundleFixture.h"
#include "tests/iOSTarnekSDK/TKSDKLib/SdkTestSupport.h"
#include "tests/platform/uikit/web/TestAuthority.h"
#include "tests/platform/uikit/web/WebPageServer.h"

using namespace TKSDKLib;

// A named namespace: the suites of this folder are compiled together.
namespace loginscreens
{
// Collects the delegate's callbacks as short strings, so a test can compare the whole sequence
// with a list. Of the token only its presence is kept: a filled token with code 0 gives
// "onFastLogin token 0", while a null or an empty one gives "none".
struct Recorder : ITKSDKDelegate
{
    std::vector<std::string> calls;
    // 1 stands for "no answer yet": SetUpWith waits until this is anything else, so an onInit that
    // reports 1 would look like none at all.
    int initCode = 1;
    void onInit(int code, int, const std::string&, int) override { initCode = code; }
    void onFastLogin(const Text& token, const Text&, int code) override
    {
        calls.push_back(std::string("onFastLogin ") + (token && !token->empty() ? "token" : "none") + " " +
                        std::to_string(code));
    }
    void onLogin(const Text& token, const Text&, int code) override
    {
        calls.push_back(std::string("onLogin ") + (token && !token->empty() ? "token" : "none") + " " +
                        std::to_string(code));
    }
};

// Every button starts at x 7, a position that none of the spreading cases expects. A button still
// at 7 afterwards was therefore not moved.
UIButton* MakeButton(UIView* parent, int tag, double width)
{
    auto* b = SdkViews::Make<UIButton>(CGRectMake(7, 10, width, 40));
    b->setTag(tag);
    parent->addSubview(b);
    return b;
}

// The spreading is handed the panel and a count, not these views, so the tag has to be right: the
// test numbers them from 101.
UIView* MakeSeparator(UIView* parent, int tag)
{
    auto* s = SdkViews::Make<UIView>(CGRectMake(3, 12, 1, 36));
    s->setTag(tag);
    parent->addSubview(s);
    return s;
}

// Searches depth first, a view before its children, and returns the first hit. A null root gives
// null, so Find<T>(Root()) also works once the interface has closed.
template <typename T>
T* Find(UIView* root)
{
    if (!root)
        return nullptr;
    // T may be a base class of the view, as the cast goes by the real type. A hidden or discarded
    // view is not returned itself, yet its children are still searched, so a visible child of a
    // hidden parent can be found.
    if (auto* hit = dynamic_cast<T*>(root); hit && SdkViews::IsAlive(root) && !root->isHidden())
        return hit;
    for (UIView* child : root->subviews())
        if (T* found = Find<T>(child))
            return found;
    return nullptr;
}


// ASSERT_NE leaves only the function it stands in and needs that function to return void. With a
// wrong field the test is marked as failed but its body runs on after this call.
void Type(UIView* field, const std::string& text)
{
    auto* f = dynamic_cast<UITextField*>(field);
    ASSERT_NE(f, nullptr);
    f->setText(text);
}

// Gives "" when nothing was shown, so a wait loop may ask before the first alert. Shown() keeps
// growing until ClearShown(), which is why tests that count alerts or look for a fresh one clear
// it first.
std::string LastAlert()
{
    return SdkAlertBox::Shown().empty() ? std::string() : SdkAlertBox::Shown().back().message;
}

// Gives each test its own application folder, device folder, clock and recorder, and resets the
// process-wide singletons on both sides of the test. Two kinds of waiting must not be mixed up:
// the views' time moves by Advance, while answers of the server arrive during Pump.
class LoginScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The demo's own bundle: its layouts and texts.
        app = ::testing::TempDir() + "login-" + std::to_string(::getpid()) + "-" + name;
        // The process id and the test's name keep runs side by side apart, and a folder left by an
        // earlier run is removed first. The bundle is copied because one test writes a page into
        // it. A failure here is fatal, so the test's body does not run.
        ASSERT_EQ(std::system(("rm -rf '" + app + "' && mkdir -p '" + app + "' && cp -r '" + MOVRA_SOURCE_DIR +
                               "/data/demo/sdk/TKSDKBundle.bundle' '" + app + "/'")
                                  .c_str()),
                  0);
        // The folder is set before the choices and texts are reset, so nothing looked up for an
        // earlier test's folder carries over into this one.
        SetApplicationFolder(app);
        Utils::ResetChoicesForTesting();
        SdkResetTexts();
        // A landscape screen, matching the rotation of 1 set below. The expected positions are
        // worked out from this width: the tip's centre from (1136 - width) / 2, the floating
        // button's edge from 1136.
        UIScreen::SetMainScreenSize(1136, 640);
        home = SdkTest::FreshDevice(name);
        TKSDK& sdk = TKSDK::instance();
        sdk.ResetForTesting();
        sdk.setKeychainFolder(home + "/Library/Keychains");
        sdk.setRotation(1);
        SdkInterface::Reset();
        SdkAlertBox::ClearShown();
        // Timers left by an earlier test go before the new clock comes in, otherwise the first
        // Advance could fire them.
        NSTimer::InvalidateAll();
        // The clock reads a member through the captured this, so it must be taken away again
        // before the fixture is destroyed; TearDown does so last.
        SetViewClock([this] { return now; });
        HttpManager::SetCaFile(std::string(MOVRA_SDK_KEYS) + "/ca.crt");
        secret = SdkTest::Trim(SdkTest::ReadFile(std::string(MOVRA_SDK_KEYS) + "/app-secret.txt"));
        sdk.setDelegate(&recorder);
    }
    void TearDown() override
    {
        // The condition is never true, so this pumps for its whole time limit. Late answers get
        // delivered while the delegate and the views still exist.
        SdkTest::PumpUntil([] { return false; }, 50);
        UIWebView::SetDrawsPages(false);
        HttpSetExtraCaFile("");
        // The recorder is a member of the fixture and dies with it; the SDK singleton lives on and
        // would keep a dangling pointer.
        TKSDK::instance().setDelegate(nullptr);
        Utils::SetServiceAvailableForTesting(nullptr);
        while (UIAlertView* alert = UIAlertView::Topmost())
            alert->dismissWithClickedButtonIndex(0);
        if (UIView* root = SdkInterface::rootView())
            SdkViews::Discard(root);
        TKSDK::instance().closeOpenView();
        SdkInterface::Reset();
        NSTimer::InvalidateAll();
        SdkViewsTest::DrainMainQueue();
        // Discarding a view does not free it at once. The main queue is drained first, so that
        // blocks still waiting there run before the views they may refer to are freed.
        SdkViews::FlushDiscarded();
        SetViewClock(nullptr);
    }
    // Moves the views' clock on by whole steps of at most a second, firing what is due.
    void Advance(double seconds)
    {
        // Repeated subtraction can leave a tiny remainder, which the 1e-9 ignores. Advance(4.5)
        // makes four steps of 1 and one of 0.5. Small steps give a one-second timer its turn in
        // each of them, and draining the queue after every step finishes what a tick has queued
        // before the next tick comes.
        while (seconds > 1e-9)
        {
            const double step = seconds < 1.0 ? seconds : 1.0;
            now += step;
            seconds -= step;
            AdvanceViewTimers();
            SdkViewsTest::DrainMainQueue();
        }
    }
    // Points the SDK at the server's local port, initialises it and waits for onInit. The recorded
    // calls are cleared at the end so that a test's own comparison starts from an empty list. The
    // server must outlive all requests made in the test.
    void SetUpWith(const SdkTest::Server& server)
    {
        iTK::SetBaseUrl({"https://127.0.0.1:" + std::to_string(server.Port()) + "/"}, {"sdk.test"});
        iTK::init("1001", secret, false, 1, &recorder);
        ASSERT_TRUE(SdkTest::PumpUntil([&] { return recorder.initCode != 1; })) << "no onInit";
        recorder.calls.clear();
    }
    bool Pump(const std::function<bool()>& done) { return SdkTest::PumpUntil(done); }
    UIView* Root() const { return SdkInterface::rootView(); }
    // The SMS code the stand-in printed for a number and an operation.
    static std::string CodeFor(const SdkTest::Server& server, const std::string& number, const std::string& operation)
    {
        std::smatch m;
        const std::string log = server.Log();
        const std::regex line("code for " + number + " \\(" + operation + "\\): ([0-9]+)");
        std::string code;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            code = (*it)[1];
        return code;
    }
    // A stored account list on the device, the first current.
    void Remember(const std::vector<std::string>& names)
    {
        InnerObject& store = InnerObject::instance();
        store.users = names;
        store.username = names.empty() ? std::string() : names.front();
        store.token = "t";
        store.openid = "o";
    }

    std::string app, home, secret;
    // Seconds on the views' clock. Only Advance changes it, so no animation or countdown moves
    // while a test waits for the server.
    double now = 1000.0;
    Recorder recorder;
};

// ---- geometry

TEST_F(LoginScreens, SocialButtonsSpreadEvenlyAroundTheHiddenOnes)
{
    struct Case
    {
        const char* name;
        std::function<bool(int)> available; // of the platforms' services
        std::vector<std::string> listed;    // platforms the server hides
        bool own;                           // the account list's own login button first
        std::vector<double> xs;             // in candidate order: own, WeChat, QQ, Weibo (-1 hidden)
        std::vector<double> separators;     // 101.. (-1 hidden)
    };
    // The free width is shared out as equal gaps. Two buttons of 60 in a panel of 300 leave 180,
    // that is three gaps of 60: x is 60 and 180, with the separator in the middle of the gap from
    // 120 to 180, at 150. Three leave 120, four gaps of 30: 30, 120 and 210, separators at 105 and
    // 195. One alone leaves 240, so it stands at 120.
    const Case cases[] = {
        {"WeChat hidden", [](int p) { return p != 1; }, {}, false, {-1, 60, 180}, {150, -1}},
        {"all three shown", [](int) { return true; }, {}, false, {30, 120, 210}, {105, 195}},
        {"all hidden: nothing moves", [](int) { return false; }, {"qq"}, false, {-1, -1, -1}, {-1, -1}},
        {"the list's own button alone is centred", [](int) { return false; }, {"qq"}, true, {120, -1, -1, -1},
         {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both sources of hiding, the service check and the server's list, are process-wide and
        // are therefore set anew for every case.
        Utils::SetServiceAvailableForTesting(c.available);
        InnerObject::instance().thirdLoginablePlatformSet = c.listed;
        auto* panel = SdkViews::Make<UIView>(CGRectMake(0, 0, 300, 100));
        std::vector<UIButton*> candidates;
        if (c.own)
            candidates.push_back(MakeButton(panel, 7, 60));
        UIButton* wx = MakeButton(panel, 5, 60);
        UIButton* qq = MakeButton(panel, 4, 60);
        UIButton* wb = MakeButton(panel, 6, 60);
        candidates.insert(candidates.end(), {wx, qq, wb});
        std::vector<UIView*> separators;
        // One separator fewer than there are candidates: two for three buttons, three for four.
        for (int k = 0; k < (c.own ? 3 : 2); ++k)
            separators.push_back(MakeSeparator(panel, 101 + k));
        SpreadLoginButtons(panel, candidates, int(separators.size()));
        std::vector<double> xs, seps;
        for (UIButton* b : candidates)
            xs.push_back(b->isHidden() ? -1 : b->frame().origin.x);
        for (UIView* s : separators)
            seps.push_back(s->isHidden() ? -1 : s->frame().origin.x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(seps, c.separators);
        // A hidden button is read as -1 above whatever its frame, so the case with nothing to show
        // looks at the frames themselves. The comparison with rfind at position 0 asks whether the
        // name begins with these words.
        if (std::string(c.name).rfind("all hidden", 0) == 0)
        {
            for (UIButton* b : candidates)
                EXPECT_EQ(b->frame().origin.x, 7); // untouched
        }
        SdkViews::Discard(panel);
    }
}

TEST_F(LoginScreens, TheAccountListFoldsUnfoldsAndScrolls)
{
    // Heights below 30 become 30; others are truncated.
    for (auto [given, kept] : {std::pair{20.0, 30}, std::pair{44.7, 44}, std::pair{30.0, 30}})
    {
        auto* dd = SdkViews::Make<DropDown>(CGRectMake(0, 0, 300, given));
        EXPECT_EQ(dd->height(), kept);
        EXPECT_EQ(dd->frame().size.height, kept);
        SdkViews::Discard(dd);
    }
    auto* panel = SdkViews::Make<UIView>(CGRectMake(0, 0, 400, 400));
    auto* dd = SdkViews::Make<DropDown>(CGRectMake(10, 10, 300, 30));
    panel->addSubview(dd);
    EXPECT_EQ(dd->textField()->frame().size.width, 235);
    // The button ends 10 points before the right edge of the 300-point face: 269 + 21 = 290.
    EXPECT_EQ(dd->downBtn()->frame().origin.x, 269);
    EXPECT_EQ(dd->downBtn()->frame().size.width, 21);
    EXPECT_EQ(dd->downBtn()->frame().size.height, 21);
    EXPECT_EQ(dd->downBtn()->currentImageName(), "Arrow-red1");

    // Three names: a list 105 high in a box of 136.
    dd->setTableArray({"alice", "bob", "carol"});
    dd->onClickDropDownButton();
    EXPECT_TRUE(dd->showList());
    EXPECT_EQ(dd->downBtn()->currentImageName(), "Arrow-red");
    Advance(1.0);
    // Three rows of 35 make 105. The box adds the 30-point face and one point more: 30 + 1 + 105 =
    // 136. The flag and the arrow change at once, but the heights are checked only after the clock
    // has moved past the unfolding.
    EXPECT_EQ(dd->tv()->frame().size.height, 105);
    EXPECT_EQ(dd->frame().size.height, 136);
    ASSERT_EQ(dd->cells().size(), 3u);
    // The rows' delete buttons, in a 300-point table.
    const CGRect del = dd->cells()[0]->delBtn()->frame();
    // 263 + 25 leaves 12 points to the table's right edge, and a button 25 high stands centred in
    // a row of 35: (35 - 25) / 2 = 5.
    EXPECT_EQ(del.origin.x, 263);
    EXPECT_EQ(del.origin.y, 5);
    EXPECT_EQ(del.size.width, 25);
    EXPECT_EQ(del.size.height, 25);
    // The rows show the kinds' inactive images, the face the active one of the chosen row.
    EXPECT_EQ(dd->cells()[1]->IconImage()->imageName(), Utils::FetchShowIconPathByName("bob", false));
    struct Listener : DropDownDelegate
    {
        std::vector<std::string> heard;
        void onSelect(int row) override { heard.push_back("select " + std::to_string(row)); }
        void onDelBtnClick(int row) override { heard.push_back("delete " + std::to_string(row)); }
    } listener;
    dd->setDelegate(&listener);
    dd->cells()[2]->delBtn()->sendAction();
    dd->didSelectRow(1);
    // The delete button only reports its row. The list itself keeps all names, so removing one is
    // left to the delegate, and row 1 is still "bob" right after "delete 2".
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"delete 2", "select 1"}));
    EXPECT_EQ(dd->textField()->text(), "bob");
    // Choosing a row folds the list at once: no Advance is needed before the height is back at 30,
    // unlike after a touch of the face further down.
    EXPECT_FALSE(dd->showList());
    EXPECT_EQ(dd->frame().size.height, 30);
    ASSERT_NE(dd->faceIcon(), nullptr);
    EXPECT_EQ(dd->faceIcon()->imageName(), Utils::FetchShowIconPathByName("bob", true));
    // Makes sure that the two images differ; if they were the same, the check before this one
    // would prove nothing.
    EXPECT_NE(dd->faceIcon()->imageName(), Utils::FetchShowIconPathByName("bob", false));

    // A refresh while folded changes nothing; the new names show on the next unfolding.
    dd->setTableArray({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    const CGRect folded = dd->tv()->frame();
    dd->refreshList();
    EXPECT_EQ(dd->tv()->frame().size.height, folded.size.height);
    // Nine names: four rows shown, the rest scroll.
    dd->dropdown();
    Advance(1.0);
    EXPECT_EQ(dd->tv()->frame().size.height, 140);
    EXPECT_EQ(dd->tv()->rowCount(), 9);
    dd->tv()->touchBeganAt(CGPoint{10, 100});
    dd->tv()->touchMovedBy(0, -500);
    // The drag of 500 goes far beyond the end and is held at the last possible offset: nine rows
    // of 35 are 315, less the 140 visible, gives 175.
    EXPECT_EQ(dd->tv()->contentOffset(), 9 * 35 - 140);
    int shown = 0;
    for (UserItemViewCell* cell : dd->cells())
        if (!cell->isHidden())
        {
            ++shown;
            // An offset of 175 is five rows, so the first visible name is the sixth, "f". The
            // names are single letters, so comparing them as strings gives their order in the
            // list.
            EXPECT_GE(cell->nameLabel()->text(), "f"); // the last rows
        }
    EXPECT_EQ(shown, 4);
    // A second touch of the face folds.
    dd->onClickDropDownButton();
    Advance(1.0);
    EXPECT_EQ(dd->frame().size.height, 30);
    EXPECT_EQ(dd->tv()->frame().size.height, 0);
    // The listener lives on this function's stack, while the discarded panel is freed later. The
    // pointer is taken out before the listener goes.
    dd->setDelegate(nullptr);
    SdkViews::Discard(panel);
}

TEST_F(LoginScreens, TheFloatingButtonFadesWakesUpUnfoldsAndGoesHome)
{
    auto window = std::make_unique<UIWindow>(CGRectMake(0, 0, 1136, 640));
    window->makeKeyAndVisible();
    TKSDK& sdk = TKSDK::instance();
    // The count is compared with the one at the end, so timers that do not belong to the floating
    // button make no difference.
    const size_t timersBefore = NSTimer::ScheduledCount();
    sdk.showOpenView();
    auto* view = dynamic_cast<OpenView*>(SdkInterface::openview());
    ASSERT_NE(view, nullptr);
    SdkViewsTest::DrainMainQueue(); // prepared once it is in the window
    ASSERT_NE(view->timer(), nullptr);
    EXPECT_EQ(view->frame().origin.y, 100); // landscape
    UIButton* button = view->openBtn();
    ASSERT_NE(button, nullptr);
    // The two steps sit on either side of the limit: at 4.5 seconds the button is still fully
    // opaque, at exactly 5 it has faded.
    Advance(4.5);
    EXPECT_EQ(button->alpha(), 1.0);
    Advance(0.5);
    EXPECT_NEAR(button->alpha(), 0.1, 1e-6); // five idle seconds
    // A drag does not wake it; a touch does, and unfolds the menu beside it. The drag moves the
    // view over a second, and a second drag meanwhile goes on from where the first was heading.
    const double x = view->frame().origin.x;
    view->handlePan(10, 0);
    EXPECT_EQ(view->frame().origin.x, x);
    Advance(0.5);
    // The clock stood still during handlePan, so the view had not moved yet. Half of the
    // one-second move covers 5 of the 10 points. The second drag then adds its 10 to the first
    // one's goal, not to the present place: x + 20 in the end, where counting from x + 5 would
    // give x + 15.
    EXPECT_NEAR(view->frame().origin.x, x + 5, 1e-9);
    view->handlePan(10, 0);
    Advance(1.0);
    EXPECT_NEAR(view->frame().origin.x, x + 20, 1e-9);
    EXPECT_NEAR(button->alpha(), 0.1, 1e-6);
    const double width = view->frame().size.width;
    // A single touch does both things: it restores the opacity and unfolds the menu. The view
    // grows by the menu's width and a gap of 2 points.
    button->sendAction();
    EXPECT_EQ(button->alpha(), 1.0);
    ASSERT_TRUE(view->isOpenMenu());
    ASSERT_NE(view->menuView(), nullptr);
    EXPECT_EQ(view->frame().size.width, width + view->menuView()->frame().size.width + 2);
    EXPECT_EQ(view->menuView()->frame().origin.x, width + 2);
    // Idle again with the menu open: both fade; a menu button at 0.1 brings them back.
    Advance(6.0);
    EXPECT_NEAR(view->menuView()->alpha(), 0.1, 1e-6);
    auto* menu = dynamic_cast<OpenMenuView*>(view->menuView());
    ASSERT_NE(menu, nullptr);
    menu->menuBtn1()->sendAction();
    EXPECT_EQ(menu->alpha(), 1.0);
    EXPECT_EQ(button->alpha(), 1.0);
    // A menu button only wakes the view while it is faded. This second press finds it at full
    // opacity and leaves it so.
    menu->menuBtn2()->sendAction(); // at full opacity: nothing
    EXPECT_EQ(menu->alpha(), 1.0);
    button->sendAction(); // folds back to the prepared width
    EXPECT_FALSE(view->isOpenMenu());
    EXPECT_EQ(view->frame().size.width, width);

    // A drag leaving the centre 25 points from the right edge sends it home; 35 does not.
    struct Case
    {
        // Distance of the view's centre from the right edge of the 1136-point screen after the
        // drag. The two cases lie on either side of the limit.
        double fromEdge;
        bool home;
    };
    for (const Case& c : {Case{35, false}, Case{25, true}})
    {
        SCOPED_TRACE(c.fromEdge);
        // Puts the view back to its home position first, so that both cases start from the same
        // place whatever the one before did.
        view->setFrame(view->frameRect());
        const double centre = view->frame().origin.x + width * 0.5;
        // The drag is the wanted centre less the present one. For 35 the centre is to land at 1136
        // - 35 = 1101. The drag itself takes one second, and the second one leaves time for the
        // way home.
        view->handlePan(1136 - c.fromEdge - centre, 0);
        Advance(2.0);
        EXPECT_EQ(view->frame().origin.x == view->frameRect().origin.x, c.home);
    }
    // Removed: its timer stops with it.
    sdk.closeOpenView();
    Advance(1.0);
    SdkViews::FlushDiscarded();
    EXPECT_EQ(NSTimer::ScheduledCount(), timersBefore);
}

TEST_F(LoginScreens, TheWelcomeTipSlidesDownAndLeavesOnTheThirdTick)
{
    auto* parent = SdkViews::Make<UIView>(CGRectMake(0, 0, 1136, 640));
    InnerObject::instance().username = "alice";
    TKSDK::instance().ShowLoginTipView(parent);
    auto* tip = Find<LoginTipView>(parent);
    ASSERT_NE(tip, nullptr);
    // Whole numbers on purpose: the width is truncated and the division drops a half, which the
    // exact comparison with the tip's x depends on.
    const int c = (1136 - int(tip->frame().size.width)) / 2;
    EXPECT_EQ(tip->frame().origin.y, -30);
    EXPECT_EQ(tip->frame().origin.x, c);
    EXPECT_EQ(tip->alpha(), 0.0);
    auto* name = dynamic_cast<UILabel*>(LoginTagged(tip, 1));
    ASSERT_NE(name, nullptr);
    // One line, the name in the greeting of the SDK's language (the device's, Chinese without one).
    const std::string greeting = Utils::getCurrentLanguage() == "en" ? "alice, welcome back" : "alice，欢迎回来";
    EXPECT_EQ(name->text(), greeting);
    Advance(0.5);
    // Half a second takes the tip from -30 to 20 and from invisible to opaque, while x stays
    // centred.
    EXPECT_EQ(tip->frame().origin.y, 20);
    EXPECT_EQ(tip->frame().origin.x, c);
    EXPECT_EQ(tip->alpha(), 1.0);
    Advance(1.0);
    // A second start counts three again.
    tip->StartTimer();
    Advance(2.0);
    EXPECT_EQ(tip->superview(), parent);
    EXPECT_EQ(tip->times(), 1);
    Advance(1.0);
    // Gone from its parent (and freed on a later turn).
    EXPECT_EQ(Find<LoginTipView>(parent), nullptr);
    EXPECT_TRUE(parent->subviews().empty());
    // Without a parent nothing is shown.
    auto* lone = dynamic_cast<LoginTipView*>(TKView::Load("LoginTipView"));
    ASSERT_NE(lone, nullptr);
    lone->ShowRight2Left(0, -50, static_cast<UIView*>(nullptr));
    EXPECT_EQ(lone->superview(), nullptr);
    EXPECT_FALSE(lone->timerRunning());
    // It never got a parent that would take it along, so it has to be given up by hand.
    SdkViews::Discard(lone);
    SdkViews::Discard(parent);
}

TEST_F(LoginScreens, TheAgreementPageTakesTheInterfacesOrientationAndLoadsOnlySafePages)
{
    struct Frame
    {
        int w, h, rotation, width, height;
    };
    // The size of the screen may come either way round. Rotation 1 takes the longer side as the
    // width, rotation 0 the shorter one, so both orders of 768 and 1024 give the same frame.
    for (const Frame& f : {Frame{768, 1024, 1, 1024, 768}, Frame{768, 1024, 0, 768, 1024}, Frame{1024, 768, 0, 768, 1024},
                           Frame{1024, 768, 1, 1024, 768}})
    {
        const CGRect r = TkWebView::FrameFor(f.w, f.h, f.rotation);
        EXPECT_EQ(r.size.width, f.width) << f.w << "x" << f.h << " r" << f.rotation;
        EXPECT_EQ(r.size.height, f.height);
    }
    TKSDK& sdk = TKSDK::instance();
    sdk.setBaseUrl("https://sdk.example/");
    sdk.SetUserAgreeMentUrl("");
    // An empty address falls back to a fixed path below the base address, whose own closing slash
    // is not doubled.
    EXPECT_EQ(TkWebView::AgreementAddress(), "https://sdk.example/tk_agreement/agreement.html");
    sdk.SetUserAgreeMentUrl("https://game.example/terms.html");
    EXPECT_EQ(TkWebView::AgreementAddress(), "https://game.example/terms.html");
    sdk.SetUserAgreeMentUrl("");
    const std::string bundle = Utils::getCurrentSDKBundle();
    ASSERT_FALSE(bundle.empty());
    struct Page
    {
        std::string url;
        bool allowed;
    };
    // The fourth address begins with the bundle's path but climbs out of it with "..", so
    // comparing beginnings alone would not refuse it. The last one has the right scheme but no
    // host.
    for (const Page& p : {Page{"https://a.example/x.html", true}, Page{"http://a.example/x.html", false},
                          Page{"file://" + bundle + "/EntryView.json", true},
                          Page{"file://" + bundle + "/../../etc/passwd", false}, Page{"file:///etc/passwd", false},
                          Page{"javascript:alert(1)", false}, Page{"https://", false}})
        EXPECT_EQ(TkWebView::MayLoad(p.url), p.allowed) << p.url;
    // A refused address is not loaded: the failure alert shows instead.
    sdk.SetUserAgreeMentUrl("http://plain.example/terms.html");
    auto* page = dynamic_cast<TkWebView*>(TKView::Load("TkWebView"));
    ASSERT_NE(page, nullptr);
    page->ShowRight2Left(0, 0, nullptr);
    EXPECT_EQ(page->frame().size.width, 1136);
    // The web view never received the address, and the alert is there without any pumping: the
    // refusal happens while the page is being shown.
    EXPECT_EQ(page->tkweb()->url(), "");
    ASSERT_FALSE(SdkAlertBox::Shown().empty());
    EXPECT_EQ(SdkAlertBox::Shown().back().title, "页面加载出错");
    SdkViews::Discard(page);
    sdk.SetUserAgreeMentUrl("");
}

TEST_F(LoginScreens, TheAgreementPageOfTheBundleIsDrawnByTheBrowserEngine)
{
    std::string why;
    // Without a running engine the test fails, it is not skipped; the reason goes into the
    // message.
    ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
    const std::string bundle = Utils::getCurrentSDKBundle();
    ASSERT_FALSE(bundle.empty());
    // This goes into the test's own copy of the bundle, so the project's data stays as it was.
    SdkViewsTest::WriteFile(bundle + "/agreement.html", "<html><head><title>Agreement</title></head><body>"
                                          "<h1>User agreement</h1><p>Play fair and keep your password.</p>"
                                          "</body></html>");
    const std::string root = UIWebView::fileRoot();
    // The file root is shared by all web views, so the old one is kept and put back at the end.
    // Here it becomes the folder that holds the bundle.
    UIWebView::setFileRoot(std::filesystem::path(bundle).parent_path().string());
    TKSDK::instance().SetUserAgreeMentUrl("file://" + bundle + "/agreement.html");
    auto* page = dynamic_cast<TkWebView*>(TKView::Load("TkWebView"));
    ASSERT_NE(page, nullptr);
    page->ShowRight2Left(0, 0, nullptr);
    UIWebView& web = *page->tkweb();
    // This test does not switch on the drawing of pages in general, so the engine is attached to
    // this one view by hand.
    ASSERT_TRUE(web.attachEngine());
    // Two sources have to be served in turn. While the page loads, its data comes through the HTTP
    // poll; afterwards the engine's own events bring the drawing on. Delivering the events in each
    // round is what lets the view learn that the page is drawn.
    while (!web.pageDrawn())
    {
        if (web.isLoading())
            HttpPoll(20);
        else
            WebEngine::WaitForEngineEvent();
        WebEngine::DeliverEngineEvents();
    }
    EXPECT_EQ(web.title(), "Agreement");
    int width = 0, height = 0;
    const std::vector<uint8_t>* picture = web.pagePicture(width, height);
    ASSERT_NE(picture, nullptr);
    // Points times the screen's scale give pixels; adding 0.5 before the cast rounds to the
    // nearest whole number.
    EXPECT_EQ(width, static_cast<int>(page->frame().size.width * UIScreen::mainScreen().scale() + 0.5));
    int dark = 0;
    // Four bytes a pixel, and the bound i + 3 keeps the reads inside the buffer. A pixel counts as
    // dark when its first three bytes add up to less than 480, an average below 160. More than 500
    // of them show that text was drawn and not just an empty page.
    for (size_t i = 0; i + 3 < picture->size(); i += 4)
        dark += (*picture)[i] + (*picture)[i + 1] + (*picture)[i + 2] < 3 * 160;
    EXPECT_GT(dark, 500);
    SdkViews::Discard(page);
    TKSDK::instance().SetUserAgreeMentUrl("");
    UIWebView::setFileRoot(root);
}

// The requests of the agreement page go where its pages may: over https, or to files of the SDK
// bundle. A picture over plain http is never asked for, though its server answers.
TEST_F(LoginScreens, TheAgreementPageLoadsNothingOverPlainHttp)
{
    std::string why;
    ASSERT_TRUE(WebEngine::Open(&why)) << "the browser engine does not run here: " << why;
    TestAuthority authority("agreement");
    authority.Issue("loopback", "IP:127.0.0.1");
    ASSERT_EQ(authority.Error(), "");
    WebPageServer pages(authority.Certificate("loopback"), authority.Key("loopback"));
    WebPageServer plain;
    ASSERT_EQ(pages.Error(), "");
    ASSERT_EQ(plain.Error(), "");
    // The https server's certificate comes from the test's own authority, which has to be known
    // before the page is loaded. TearDown takes it out again.
    HttpSetExtraCaFile(authority.CaFile());
    const std::string bundle = std::filesystem::weakly_canonical(Utils::getCurrentSDKBundle()).string();
    // The expected path is resolved first, as the temporary folder may be reached through a link.
    // The slash at the end matters: without it a neighbouring folder whose name merely begins like
    // the bundle's would match too.
    EXPECT_EQ(TkWebView::RequestPrefixes(), (std::vector<std::string>{"https://", "file://" + bundle + "/"}));
    const std::string port = plain.Base().substr(plain.Base().rfind(':') + 1);
    TKSDK::instance().SetUserAgreeMentUrl(pages.Url("/picture?from=" + port));
    // Switched on before the view is loaded, so the page gets its engine without a call to
    // attachEngine.
    UIWebView::SetDrawsPages(true);
    auto* page = dynamic_cast<TkWebView*>(TKView::Load("TkWebView"));
    ASSERT_NE(page, nullptr);
    page->ShowRight2Left(0, 0, nullptr);
    UIWebView& web = *page->tkweb();
    EXPECT_TRUE(web.hasEngine());
    EXPECT_TRUE(SdkTest::PumpUntil([&] { return web.pageDrawn(); }));
    EXPECT_EQ(web.title(), "Picture");
    // The picture asked for over https shows that the page does load pictures. Only then does the
    // empty log of the plain server mean that its request was held back.
    EXPECT_NE(pages.Fetch("/log").find("GET /image.png"), std::string::npos);
    EXPECT_EQ(plain.Fetch("/log"), "");
    SdkViews::Discard(page);
    TKSDK::instance().SetUserAgreeMentUrl("");
}

// ---- input checks

TEST_F(LoginScreens, InputChecksRefuseWithTheirAlertsBeforeAnyRequest)
{
    InnerObject::instance().username = "guest000001";
    const std::string phoneEmpty = SdkText("phone_can_not_be_null");
    // The three literal texts say: wrong code; a password of 6 to 18 characters without Chinese
    // characters or blanks; a name of 3 to 16 lower-case letters, digits or underscores that
    // begins with a lower-case letter.
    const std::string badCode = "验证码错误";
    const std::string badPwd = "请输入6-18位的密码，其中不能包括中文和空格!";
    const std::string badName = "请输入3-16位小写字母、数字或下划线，并以小写字母开头！";
    const std::string mismatch = SdkText("pwds_not_match");
    struct Case
    {
        bool mobile;
        std::string a, b, c; // number, code, password; or name, password, repetition
        std::string alert;   // "" passes every check
    };
    // Each refused row breaks a single rule and keeps the other fields valid, so the alert can
    // only come from that rule. The lengths sit at the limits: codes of 5 and 9 digits are refused
    // while one of 8 gets as far as the password check, and a password of 19 characters is refused
    // while one of 18 gets as far as the comparison with its repetition.
    const Case cases[] = {
        {true, "", "123456", "secret1", phoneEmpty},
        {true, "1380013800", "123456", "secret1", phoneEmpty},   // 10 digits
        {true, "23800138000", "123456", "secret1", phoneEmpty},  // begins with 2
        {true, "1380013800a", "123456", "secret1", phoneEmpty},  // a letter
        {true, "13800138000", "12345", "secret1", badCode},      // 5 digits
        {true, "13800138000", "123456789", "secret1", badCode},  // 9 digits
        {true, "13800138000", "12a456", "secret1", badCode},     // a letter
        {true, "13800138000", "123456", "secre", badPwd},        // 5 characters
        {true, "13800138000", "12345678", "sec ret1", badPwd},   // a blank
        {true, "13800138000", "123456", "abcdefghij123456789", badPwd}, // 19 characters
        {true, "13800138000", "123456", "abc密码def", badPwd},    // a Chinese character
        {false, "1abc", "secret1", "secret1", badName},          // begins with a digit
        {false, "Abc", "secret1", "secret1", badName},           // upper case
        {false, "ab", "secret1", "secret1", badName},            // 2 characters
        {false, "abc_12", "secret", "secret", ""},               // 6 characters pass
        {false, "abc_12", "abcdefghij12345678", "abcdefghij1234567", mismatch},
    };
    // One view serves all cases, so what was typed in one mode is still there after the cases of
    // the other. The check after the loop builds on that.
    auto* view = dynamic_cast<YKUpdateView*>(TKView::Load("YKUpdateView"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a + " / " + c.b + " / " + c.c);
        SdkAlertBox::ClearShown();
        if (c.mobile)
        {
            // Fields 1 to 3 belong to the phone mode and 4 to 6 to the name mode. The mode has to
            // be set first, as it decides which three the check reads.
            view->Switch2SJAccountUI();
            Type(view->field(1), c.a);
            Type(view->field(2), c.b);
            Type(view->field(3), c.c);
        }
        else
        {
            view->Switch2GXAccountUI();
            Type(view->field(4), c.a);
            Type(view->field(5), c.b);
            Type(view->field(6), c.c);
        }
        if (c.alert.empty())
        {
            // Only the name's availability would be asked next: no request is sent here.
            EXPECT_TRUE(Utils::checkUserNameAvailable(c.a));
            EXPECT_TRUE(Utils::checkUserPwdAvailable(c.b));
            continue;
        }
        view->UpdateAndEnterGame();
        EXPECT_EQ(LastAlert(), c.alert);
        // Exactly one alert: the checks stop at the first rule that is broken.
        EXPECT_EQ(SdkAlertBox::Shown().size(), 1u);
    }
    // Switching modes keeps what was typed in both.
    view->Switch2SJAccountUI();
    // These are the values of the last row of each mode in the table, so a new row at the end of
    // either group changes what is expected here.
    EXPECT_EQ(LoginFieldText(view->field(1)), "13800138000");
    EXPECT_TRUE(view->field(31)->isHidden() == false && view->field(34)->isHidden());
    view->Switch2GXAccountUI();
    EXPECT_EQ(LoginFieldText(view->field(4)), "abc_12");
    EXPECT_TRUE(view->field(31)->isHidden() && !view->field(34)->isHidden());
    SdkViews::Discard(view);

    // The phone screens: the number (binding wants a mobile number, unbinding any) and the code.
    auto* bind = dynamic_cast<accountBindPhone*>(TKView::Load("accountBindPhone"));
    ASSERT_NE(bind, nullptr);
    EXPECT_FALSE(bind->bindbtn()->isEnabled());
    for (const std::string& number : {std::string(), std::string("1380013800"), std::string("23800138000")})
    {
        SdkAlertBox::ClearShown();
        Type(bind->phonetext(), number);
        bind->getPhoneMsg();
        EXPECT_EQ(LastAlert(), phoneEmpty) << number;
    }
    for (const std::string& code : {std::string("12345"), std::string("123456789"), std::string("12345a")})
    {
        SdkAlertBox::ClearShown();
        Type(bind->codetext(), code);
        // Called directly although the button is still disabled, so the method's own check of the
        // code is what answers here.
        bind->bindPhone();
        EXPECT_EQ(LastAlert(), SdkText("sms_can_not_be_null")) << code;
    }
    // Typed codes and passwords reach no trace: dots stand for them; the number shows.
    Type(bind->phonetext(), "13800138000");
    Type(bind->codetext(), "123456");
    auto* holder = SdkViews::Make<UIView>(CGRectMake(0, 0, 1136, 640));
    holder->addSubview(bind);
    const std::string trace = DescribeNativeViews(*holder);
    EXPECT_EQ(trace.find("123456"), std::string::npos) << trace;
    // The number in the trace proves that typed text is described at all; without this the missing
    // code would say little. The holder owns the phone view by now, so discarding it takes both.
    EXPECT_NE(trace.find("13800138000"), std::string::npos) << trace;
    SdkViews::Discard(holder);

    // The account login: an empty account is named first, then an empty password.
    auto* login = dynamic_cast<MainView*>(TKView::Load("MainView"));
    ASSERT_NE(login, nullptr);
    // The registration and recovery buttons show their titles underlined in the dark grey tint.
    for (auto [tag, title] : {std::pair{13, "快速注册"}, std::pair{14, "忘记密码？"}})
    {
        auto* button = dynamic_cast<UIButton*>(LoginTagged(login->content(), tag));
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_EQ(button->shownTitle(), title);
        EXPECT_TRUE(button->isTitleUnderlined()) << tag;
        const UIColor colour = button->shownTitleColor();
        // One third is the grey 85 of 255. The alpha is checked as well, since a clear colour
        // would hide the title.
        EXPECT_FLOAT_EQ(colour.r, 1.0f / 3.0f) << tag;
        EXPECT_FLOAT_EQ(colour.a, 1.0f) << tag;
    }
    for (auto [account, password, key] :
         {std::tuple{"", "", "account_can_not_be_null"}, std::tuple{"", "pw", "account_can_not_be_null"},
          std::tuple{"me", "", "pwd_can_not_be_null"}})
    {
        SdkAlertBox::ClearShown();
        Type(login->userText(), account);
        Type(login->pwdText(), password);
        login->onLogin();
        EXPECT_EQ(LastAlert(), SdkText(key));
    }
    EXPECT_EQ(TKSDK::instance().status(), 0); // no request
    // Opened without a screen beneath, it hides its back button.
    login->ShowRight2Left(200, 0, nullptr);
    EXPECT_TRUE(login->backBtn()->isHidden());
    SdkViews::Discard(login);
}

// ---- accounts on the device

TEST_F(LoginScreens, DeletingAccountsSelectsTheFirstLeftAndTheLastOpensTheEntryScreen)
{
    Remember({"carol", "alice", "bob"});
    InnerObject& store = InnerObject::instance();
    // The current account is moved to the middle row, so that choosing the first one left after
    // the deletion is a visible change.
    store.username = "alice";
    TKSDK::instance().showUserUI();
    ASSERT_NE(Root(), nullptr);
    auto* list = Find<MainView2>(Root());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dd()->textField()->text(), "alice");
    // Rows outside the list do nothing.
    list->onSelect(3);
    list->onDelBtnClick(-1);
    list->onDelBtnClick(3);
    EXPECT_EQ(Find<DelUserConfirmView>(Root()), nullptr);
    EXPECT_EQ(store.username, "alice");
    // The confirmation names the account; OK deletes the current one: the first left is chosen.
    list->onDelBtnClick(1);
    auto* confirm = Find<DelUserConfirmView>(Root());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->userInfoTips()->text(), "确定要删除 alice 在本设备上的登录记录？");
    confirm->onOK();
    Advance(1.0); // the confirmation slides out and is freed
    EXPECT_EQ(store.users, (std::vector<std::string>{"carol", "bob"}));
    EXPECT_EQ(store.username, "carol");
    EXPECT_EQ(list->dd()->textField()->text(), "carol");
    // The drop-down has its own copy of the names to show, and it must follow the stored list
    // after each deletion.
    EXPECT_EQ(list->dd()->tableArray(), store.users);
    // Cancel keeps it.
    list->onDelBtnClick(0);
    Find<DelUserConfirmView>(Root())->onCancel();
    EXPECT_EQ(store.users.size(), 2u);
    Advance(1.0);
    // Another row than the current: the current stays.
    list->DelUser(1);
    EXPECT_EQ(store.users, std::vector<std::string>{"carol"});
    EXPECT_EQ(list->dd()->textField()->text(), "carol");
    // The last one: the entry screen takes the list's place.
    list->DelUser(0);
    EXPECT_TRUE(store.users.empty());
    EXPECT_EQ(store.username, "");
    EXPECT_EQ(Find<MainView2>(Root()), nullptr);
    EXPECT_NE(Find<EntryView>(Root()), nullptr);
}

TEST_F(LoginScreens, TheVersionLabelTogglesOnTheEleventhTap)
{
    Remember({"alice"});
    TKSDK::instance().showUserUI();
    auto* list = Find<MainView2>(Root());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->versionText(), nullptr);
    EXPECT_TRUE(list->versionText()->isHidden());
    EXPECT_EQ(list->versionText()->text(), TKSDK::instance().version());
    // Ten taps are checked on their own, to show that one fewer than eleven is not enough.
    for (int tap = 1; tap <= 10; ++tap)
        list->handlerSingleTap();
    EXPECT_TRUE(list->versionText()->isHidden());
    list->handlerSingleTap();
    EXPECT_FALSE(list->versionText()->isHidden());
    for (int tap = 1; tap <= 11; ++tap)
        list->handlerSingleTap();
    EXPECT_TRUE(list->versionText()->isHidden());
    // The phone buttons' titles are underlined over their whole length and drawn in the tint.
    const std::pair<UIButton*, const char*> phoneButtons[] = {{list->account_bind(), "绑定手机"},
                                                              {list->unbind_btn(), "解除绑定"}};
    for (const auto& [button, text] : phoneButtons)
    {
        SCOPED_TRACE(text);
        ASSERT_NE(button, nullptr);
        const NSAttributedString* title = button->attributedTitle();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, text);
        // 1 is the system's value for a single line.
        EXPECT_EQ(title->underlineStyle, 1);
        // The title carries no colour of its own, so the button's tint is what it is drawn in. A
        // colour set here would override the tint checked below.
        EXPECT_FALSE(title->foregroundColor.has_value());
        const UIColor tint = button->tintColor();
        EXPECT_FLOAT_EQ(tint.r, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(tint.g, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(tint.b, 1.0f / 3.0f);
        EXPECT_EQ(button->shownTitle(), text);
        EXPECT_FLOAT_EQ(button->shownTitleColor().r, 1.0f / 3.0f);
    }
}

// ---- flows against the stand-in

TEST_F(LoginScreens, AGuestLoginFromTheEntryScreenCompletesOnTheFourthTickUnlessUpgraded)
{
    SdkTest::Server server;
    SetUpWith(server);
    TKSDK::instance().showUserUI();
    auto* entry = Find<EntryView>(Root());
    ASSERT_NE(entry, nullptr);
    Advance(1.0);
    entry->ykLogin();
    // The guest login needs the server's answer, so this waits in real time. The views' clock
    // stands still meanwhile, which lets the ticks below be counted from the moment the tips
    // appear.
    ASSERT_TRUE(Pump([&] { return Find<YKTipsView>(Root()) != nullptr; }));
    auto* tips = Find<YKTipsView>(Root());
    // The screens beneath are closed; the line names the guest.
    EXPECT_EQ(Find<EntryView>(Root()), nullptr);
    EXPECT_NE(tips->usertips()->text().find("游客"), std::string::npos);
    EXPECT_NE(tips->usertips()->text().find("登录中..."), std::string::npos);
    // Three ticks leave the count at 1 and the game has heard nothing yet, although the server has
    // long answered. The fourth reports the login and closes the interface.
    Advance(3.0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(tips->tipstime(), 1);
    Advance(1.0);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"onFastLogin token 0"});
    EXPECT_EQ(Root(), nullptr); // the interface closed
    EXPECT_FALSE(InnerObject::instance().users.empty());

    // Again, from the list of the remembered guest: the upgrade button stops the countdown.
    recorder.calls.clear();
    TKSDK::instance().logout();
    TKSDK::instance().showUserUI();
    auto* list = Find<MainView2>(Root());
    ASSERT_NE(list, nullptr);
    list->LoginSDKAndEnterGame();
    ASSERT_TRUE(Pump([&] { return Find<YKTipsView>(Root()) != nullptr; }));
    Advance(2.0);
    Find<YKTipsView>(Root())->toYKUpdateView();
    EXPECT_EQ(TKSDK::instance().status(), 0); // logged out
    // Two ticks have passed, so two were left. Five seconds are more than enough for a countdown
    // still running to report a login.
    Advance(5.0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_NE(Find<YKUpdateView>(Root()), nullptr);
}

TEST_F(LoginScreens, BindingAndUnbindingAPhoneCountDownAndUpdateTheRecord)
{
    SdkTest::Server server;
    SetUpWith(server);
    bool done = false;
    // Both callbacks set the flag, so the wait also ends when the login fails. The flag is
    // captured by reference and must live until one of them has run.
    TKSDK::instance().fastLogin([&](Text) { done = true; }, [&](const std::string&, int) { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    TKSDK::instance().showUserUI();
    auto* list = Find<MainView2>(Root());
    ASSERT_NE(list, nullptr);
    list->accountBindPhone();
    // The button is off while the request is under way, so a second touch cannot start another
    // one. It comes back once the screen is there.
    EXPECT_FALSE(list->account_bind()->isEnabled());
    ASSERT_TRUE(Pump([&] { return Find<accountBindPhone>(Root()) != nullptr; }));
    EXPECT_TRUE(list->account_bind()->isEnabled());
    auto* bind = Find<accountBindPhone>(Root());
    EXPECT_EQ(bind->tipsInfo()->text(), "即将绑定手机的账号为: " + InnerObject::instance().Identity().username);
    const std::string number = "13800138000";
    Type(bind->phonetext(), number);
    bind->getPhoneMsg();
    ASSERT_TRUE(Pump([&] { return bind->countdown().running(); })) << server.Log();
    EXPECT_TRUE(InnerObject::instance().toregAccount.empty()); // cleared with the request
    // Asking for a code swaps the two buttons: binding becomes possible, and asking again is
    // blocked until the countdown ends.
    EXPECT_TRUE(bind->bindbtn()->isEnabled());
    EXPECT_FALSE(bind->smsBtn()->isEnabled());
    EXPECT_EQ(LastAlert(), SdkText("phone_msg_send"));
    Advance(1.0);
    // The countdown starts at 60, so one second shows 59. After 59 more the plain title is back
    // and a new code may be asked for.
    EXPECT_EQ(bind->smsBtn()->title(), "获取验证码 59");
    Advance(59.0);
    EXPECT_EQ(bind->smsBtn()->title(), "获取验证码");
    EXPECT_TRUE(bind->smsBtn()->isEnabled());
    const std::string code = CodeFor(server, number, "bind");
    ASSERT_EQ(code.size(), 6u) << server.Log();
    // A wrong code: the server's refusal; the view stays.
    Type(bind->codetext(), code == "000000" ? "111111" : "000000");
    bind->bindPhone();
    ASSERT_TRUE(Pump([&] { return LastAlert() == SdkText("sms_error"); }));
    Type(bind->codetext(), code);
    bind->bindPhone();
    ASSERT_TRUE(Pump([&] { return LastAlert() == SdkText("account_bind_succ"); }));
    Advance(0.5);
    EXPECT_EQ(Find<accountBindPhone>(Root()), nullptr);
    EXPECT_NE(Find<MainView2>(Root()), nullptr);
    // The typed code reached no alert.
    for (const SdkAlert& a : SdkAlertBox::Shown())
        EXPECT_EQ(a.message.find(code), std::string::npos);

    // Unbinding: the bound number is shown, a code is sent to it, and the record is saved.
    list->unbindPhone();
    ASSERT_TRUE(Pump([&] { return Find<unbindPhoneView>(Root()) != nullptr; }));
    auto* unbind = Find<unbindPhoneView>(Root());
    EXPECT_EQ(LoginFieldText(unbind->phonetext()), number);
    EXPECT_TRUE(InnerObject::instance().toBindAccount.empty()); // taken by the screen
    unbind->getCheckMessage();
    ASSERT_TRUE(Pump([&] { return unbind->countdown().running(); })) << server.Log();
    // The operation has to be named, as the log also holds the code sent to the same number for
    // binding.
    Type(unbind->codetext(), CodeFor(server, number, "unbind"));
    unbind->unbindPhone();
    ASSERT_TRUE(Pump([&] { return LastAlert() == SdkText("account_unbind_succ"); })) << server.Log();
    Advance(0.5);
    EXPECT_EQ(Find<unbindPhoneView>(Root()), nullptr);
}

TEST_F(LoginScreens, BothGuestUpgradesLogInWithTheUpgradedAccount)
{
    SdkTest::Server server;
    SetUpWith(server);
    for (bool mobile : {true, false})
    {
        SCOPED_TRACE(mobile ? "mobile" : "name");
        // A fresh device in each round, so that the second one starts as a new guest again and not
        // as the account upgraded in the first.
        const std::string device = SdkTest::FreshDevice(std::string("upgrade-") + (mobile ? "m" : "n"));
        TKSDK::instance().setKeychainFolder(device + "/Library/Keychains");
        TKSDK::instance().setDelegate(&recorder);
        recorder.calls.clear();
        bool done = false;
        TKSDK::instance().fastLogin([&](Text) { done = true; }, [&](const std::string&, int) { done = true; });
        ASSERT_TRUE(Pump([&] { return done; }));
        const std::string guest = InnerObject::instance().Identity().username;
        ASSERT_EQ(guest.rfind("guest", 0), 0u);
        TKSDK::instance().showUserUI();
        auto* upgrade = dynamic_cast<YKUpdateView*>(OpenSdkScreen("YKUpdateView", -200, 0, nullptr));
        ASSERT_NE(upgrade, nullptr);
        if (mobile)
        {
            const std::string number = "13900139000";
            // The view opens in phone mode, so no switch is needed here, unlike in the name
            // branch.
            Type(upgrade->field(1), number);
            upgrade->toGetSms();
            ASSERT_TRUE(Pump([&] { return upgrade->countdown().running(); })) << server.Log();
            Advance(1.0);
            EXPECT_EQ(upgrade->button(10)->title(), "获取验证码 59");
            Type(upgrade->field(2), CodeFor(server, number, "upgrade"));
            Type(upgrade->field(3), "secret12");
        }
        else
        {
            upgrade->Switch2GXAccountUI();
            Type(upgrade->field(4), "newname_1");
            Type(upgrade->field(5), "secret12");
            Type(upgrade->field(6), "secret12");
        }
        upgrade->UpdateAndEnterGame();
        ASSERT_TRUE(Pump([&] { return !recorder.calls.empty(); })) << server.Log();
        // An upgrade is reported through onLogin, not onFastLogin, and exactly once.
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"onLogin token 0"});
        EXPECT_EQ(InnerObject::instance().Identity().username, mobile ? "13900139000" : "newname_1");
        EXPECT_EQ(Root(), nullptr);
        // The password went out protected: the client never stored it.
        EXPECT_EQ(SdkTest::Run("grep -rl secret12 '" + device + "' 2>/dev/null"), "");
        TKSDK::instance().logout();
    }
}

TEST_F(LoginScreens, TokenCodesDeleteTheRecordOrOpenTheAccountLogin)
{
    struct Case
    {
        int code;
        bool deleted;
        bool accountLogin; // the account login view opens
        std::string alert;
    };
    // Three codes remove the stored account. 10071 keeps it and asks for the password on the
    // account login. 10072 keeps it too and opens nothing; its alert is the one text here that is
    // not looked up by a key.
    const Case cases[] = {
        {10004, true, false, SdkText("tokenBecomeInvalid")},
        {10007, true, false, SdkText("account_already_upgrade")},
        {10101, true, false, SdkText("invalid_token")},
        {10071, false, true, SdkText("pws_change_load_token_change")},
        {10072, false, false, "account barred"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The answer is fixed when the server starts, hence a new server for each code. It ends
        // with the round, so the views have to be cleared away before that.
        SdkTest::Server server({"--reply", "loginwithtoken=" + std::to_string(c.code)});
        SetUpWith(server);
        SdkAlertBox::ClearShown();
        recorder.calls.clear();
        Remember({"someone", "other"});
        TKSDK::instance().showUserUI();
        auto* list = Find<MainView2>(Root());
        ASSERT_NE(list, nullptr);
        list->LoginSDKAndEnterGame();
        ASSERT_TRUE(Pump([&] { return !recorder.calls.empty(); }));
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"onLogin none " + std::to_string(c.code)});
        const auto& users = InnerObject::instance().users;
        // True on both sides when the name is gone and was meant to go. The second stored name
        // keeps the list from becoming empty.
        EXPECT_EQ(std::find(users.begin(), users.end(), "someone") == users.end(), c.deleted);
        EXPECT_EQ(LastAlert(), c.alert);
        EXPECT_EQ(Find<MainView>(Root()) != nullptr, c.accountLogin);
        if (c.code == 10004)
        {
            // The token alert's first button logs in again with a password.
            SdkAlertBox::PressTopmost(0);
            EXPECT_NE(Find<MainView>(Root()), nullptr);
        }
        // Alerts, the interface and discarded views all go before the next round, or its searches
        // could meet screens of this one.
        while (UIAlertView* alert = UIAlertView::Topmost())
            alert->dismissWithClickedButtonIndex(0);
        InnerObject::instance().closeRootView();
        SdkViews::FlushDiscarded();
    }
}

TEST_F(LoginScreens, TheQuickLoginUsesTheStoredTokenAndTellsTheScriptsOfAnInvalidOne)
{
    SdkTest::Server server({"--reply", "loginwithtoken=10004"});
    SetUpWith(server);
    Remember({"someone"});
    TKSDK::instance().showUserUI();
    auto* list = Find<MainView2>(Root());
    ASSERT_NE(list, nullptr);
    list->onFastLogin_account();
    ASSERT_TRUE(Pump([&] { return !recorder.calls.empty(); }));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"onLogin none 10004"});
    EXPECT_EQ(LastAlert(), SdkText("tokenBecomeInvalid"));
    const auto calls = server.Calls();
    // The entries begin with the request's path, so a match at position 0 is enough to know that
    // the stored token was used.
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("api/loginwithtoken", 0) == 0; }),
              calls.end());
    // No login by password (an empty one) was sent.
    for (const std::string& call : calls)
        EXPECT_TRUE(call.rfind("api/login ", 0) != 0 && call.rfind("api/loginwithpasswd", 0) != 0) << call;
}
} // namespace loginscreens
