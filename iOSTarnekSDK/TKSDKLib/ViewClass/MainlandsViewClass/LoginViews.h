#pragma once
// The login screens: the entry screen (nothing remembered), the account list screen
// (MainView2), login by name and password (MainView), the one-button guest login, the welcome
// tip, the floating button and its menu, the deletion confirmation and the agreement page.
// Each loads its panel from the layout file of its name; controls are found by tag:
//   EntryView           4 QQ, 5 WeChat, 6 Weibo buttons; 101-102 separators
//   MainView2           the same, 7 the SDK's own login button, 101-103 separators; 30 the
//                       list's placeholder, 31 bind, 32 unbind buttons, 33 phone mark,
//                       34 version label, 35 logo
//   MainView            1 account, 2 password; 10 guest, 11 login, 12 back, 13 register,
//                       14 forgotten-password buttons
//   FastLoginView       1 description
//   LoginTipView        1 name, 2 icon
//   OpenView            1 the floating button        OpenMenuView  1, 2 the menu's buttons
//   DelUserConfirmView  1 the question
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/DropDown.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"
#include "platform/uikit/UIWebView.h"

class NSTimer;

namespace TKSDKLib
{
// Server codes the login screens tell apart.
enum : int
{
    kCodeTokenInvalid = 10004,
    kCodeAlreadyUpgraded = 10007,
    kCodePasswordChanged = 10071,
    kCodeAccountForbidden = 10072,
    kCodeNotBound = 10079,
    kCodeAlreadyBound = 10080,
    kCodeInvalidToken = 10101,
};

// The social buttons' spreading: the buttons the server hides (tags from the three platforms)
// are hidden, the visible candidates spread evenly over the panel's width, and the separators
// (tags 101 on) stand between neighbours.
void SpreadLoginButtons(UIView* content, const std::vector<UIButton*>& candidates, int separators);

class EntryView : public TKView
{
public:
    EntryView() : TKView("EntryView") {}
    ~EntryView() override;
    using TKView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;

    void qqLogin() { SocialLogin(0); }
    void wxLogin() { SocialLogin(1); }
    void weiboLogin() { SocialLogin(2); }
    void ykLogin();
    void toAccountLogin();
    void toRegister();
    void HiddenThirdLoginplatformButtonNotificationHandler();
    void toYKTipsView(const Text& result);

    UIButton* btnWXLogo() const;
    UIButton* btnQQLogo() const;
    UIButton* btnWBLogo() const;

    static void SocialLogin(int platform);
};

class MainView2 : public TKView, public DropDownDelegate
{
public:
    MainView2() : TKView("MainView2") {}
    ~MainView2() override;
    using TKView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;

    void refresh();
    void toRefresh() override { refresh(); }
    // Shows the view, or the entry screen in its place when no account is current.
    void ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView) override;
    void HiddenThirdLoginplatformButtonNotificationHandler();
    void onSelect(int row) override;
    void onDelBtnClick(int row) override;
    void onMsgBox(int flag, int code, void* userdata) override;
    void DelUser(int index);
    void DelUserHistoryLoginRecordByShowName(const std::string& name);
    static bool IsTokenInvalidErrorCode(uint64_t code);
    void toYKTipsView(const Text& result);

    void onOtherLogin();
    void onFastLogin_yk();
    void onFastLogin_account();
    void LoginSDKAndEnterGame();
    void accountBindPhone() { CheckBind("bind"); }
    void unbindPhone() { CheckBind("unbind"); }
    void onBind();
    void onClick();
    void back2EntryView();
    void handlerSingleTap();
    // The token alert's answer: 0 logs in again with a password.
    void alertViewClickedButtonAtIndex(int index);

    DropDown* dd() const { return m_Dd; }
    UIButton* account_bind() const;
    UIButton* unbind_btn() const;
    UIView* mobileImage() const;
    UILabel* versionText() const;
    int show_version_flag() const { return m_ShowVersionFlag; }
    int currentIndex() const { return m_CurrentIndex; }

private:
    void ShowTokenAlert();
    void CheckBind(const std::string& operation);
    void Replace(const std::string& name);
    DropDown* m_Dd = nullptr;
    bool m_ReplaceOnShow = false;
    int m_ShowVersionFlag = 0;
    int m_CurrentIndex = 0;
};

class MainView : public TKView
{
public:
    MainView() : TKView("MainView") {}
    ~MainView() override;
    using TKView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView) override;

    void onClick();
    void onFastLogin();
    void toYKTipsView(const Text& token);
    void onLogin();
    void onRegister();
    void missPwd();

    UIView* userText() const;
    UIView* pwdText() const;
    UIButton* backBtn() const;

private:
    std::shared_ptr<NSTimer> m_Tipstimer;
    int m_Tipstimes = 0;
};

class FastLoginView : public TKView
{
public:
    FastLoginView() : TKView("FastLoginView") {}
    using TKView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void onLoginClick();
};

// The welcome tip: slides down over the game, then leaves on the third tick of its timer.
class LoginTipView : public TKView
{
public:
    LoginTipView() : TKView("LoginTipView") {}
    ~LoginTipView() override;
    using TKView::initMe;
    void initMe() override { InitMe(); }
    void InitMe();
    // The facade adds the tip to its parent first: the parent is the superview.
    void ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView) override;
    void ShowRight2Left(int offsetX, int offsetY, UIView* rootView);
    void StartTimer();
    void StepTimer(const NSTimer& timer);
    void PrintInfo() const;
    int times() const { return m_Times; }
    bool timerRunning() const;
    // The left edge of a tip of that width on a screen of that width.
    static int LeftEdge(double screenWidth, double ownWidth);
    // The tip's line for that name: "login_tip_greeting" of the SDK's texts.
    static std::string TipGreeting(const std::string& name);

private:
    std::shared_ptr<NSTimer> m_Timer;
    int m_Times = 0;
};

// The floating button: a touch unfolds its menu beside it, a drag moves it, and five idle
// seconds fade it to 0.1 until it is touched again.
class OpenView : public TKView
{
public:
    static constexpr float kNormalAlpha = 1.0f;
    static constexpr float kDismissAlpha = 0.1f;

    OpenView() : TKView("OpenView") {}
    ~OpenView() override;
    using TKView::initMe;
    // The facade adds the view to the window after loading it: the preparation follows on the
    // next main-queue turn.
    void initMe() override;
    void initOpenView();
    void OpenMenu();
    // A drag by (dx, dy) points.
    void handlePan(double dx, double dy);
    void resetPosition();
    void setOpenViewAlpha();
    void checkAlpha();
    void touchMovedBy(double dx, double dy) override { handlePan(dx, dy); }

    UIButton* openBtn() const;
    TKView* menuView() const { return m_MenuView; }
    NSTimer* timer() const { return m_Timer.get(); }
    bool isOpenMenu() const { return m_IsOpenMenu; }
    int ttl() const { return m_Ttl; }
    CGRect frameRect() const { return m_FrameRect; }

private:
    TKView* m_MenuView = nullptr;
    std::shared_ptr<NSTimer> m_Timer;
    bool m_IsOpenMenu = false;
    double m_OriginWidth = 0.0;
    int m_Ttl = 0;
    CGRect m_FrameRect;
    // Where the last move sends the view.
    CGPoint m_Heading;
};

class OpenMenuView : public TKView
{
public:
    OpenMenuView() : TKView("OpenMenuView") {}
    using TKView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void onClickMenuBtn1();
    void onClickMenuBtn2();
    void changeAlpha(const UIView* sender);
    UIButton* menuBtn1() const;
    UIButton* menuBtn2() const;
};

class DelUserConfirmView : public TKView
{
public:
    DelUserConfirmView() : TKView("DelUserConfirmView") {}
    using TKView::initMe;
    void initMe() override;
    std::function<void()> actionNamed(const std::string& name) override;
    void onOK();
    void onCancel();
    void setFlag(int flag) { m_Flag = flag; }
    void setUserdata(void* data) { m_Userdata = data; }
    UILabel* userInfoTips() const;

private:
    int m_Flag = 0;
    void* m_Userdata = nullptr;
};

// The agreement page: a full-window web view in the interface's orientation.
class TkWebView : public TKView, public UIWebViewDelegate
{
public:
    TkWebView() : TKView("TkWebView") {}
    using TKView::initMe;
    void initMe() override;
    void ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView) override;
    void webViewDidFailLoad(UIWebView& view, const std::string& errorText) override;
    bool webViewShouldStartLoad(UIWebView& view, const NSURLRequest& request) override;
    UIWebView* tkweb() const { return m_Web; }
    // The frame for a screen of w × h at a rotation (1 landscape).
    static CGRect FrameFor(int w, int h, int rotation);
    // The address loaded: the facade's agreement address, or the default one.
    static std::string AgreementAddress();
    // Whether a page may load: https, or a file inside the SDK bundle.
    static bool MayLoad(const std::string& url);
    // The same rule as the URL prefixes the web view's engine applies to every request of the
    // page (its pictures, scripts and frames too).
    static std::vector<std::string> RequestPrefixes();
    // The default agreement page (a setting; "" puts the built-in one back: the page
    // "tk_agreement/agreement.html" of the SDK server's address).
    static void SetDefaultAgreementAddress(const std::string& address);

private:
    UIWebView* m_Web = nullptr;
};
} // namespace TKSDKLib
