/*
 * Runs the login flow from the entry and account screens through guest, token and password logins
 * to the greeting, the floating button and the agreement page. Layouts name their actions as text,
 * actionNamed turns a name into a call, and controls are found by tag at the moment they are
 * needed. InnerObject holds the current account and the remembered names, which the screens update
 * and the logins read. Server answers may arrive after a screen has closed, so callbacks either
 * capture no view or ask SdkViews::IsAlive before they use one. Results go to the facade's
 * delegate, and on the direct success paths the login interface is hidden before that.
 */
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/LoginViews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/LoginKit.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/PhoneViews.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace TKSDKLib
{
namespace
{
constexpr UIColor kDarkGrey{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f};

// The tags of the buttons the server hides, platforms 0 to 2 in this order.
std::vector<int> HiddenTags()
{
    // A text that is no number becomes 0 through atoi, which the caller has to expect.
    std::vector<int> tags;
    for (int platform = 0; platform < 3; ++platform)
        for (const std::string& tag : Utils::FetchHidenButtonTagSetByPlatform(platform))
            tags.push_back(std::atoi(tag.c_str()));
    return tags;
}

void ForbiddenAlert(const std::string& message)
{
    SdkAlertBox::Show(SdkAlert{"信息提示", message, "确定", {}});
}

// The screen a view opens others above: itself while it is shown, else the interface's root.
TKView* Above(TKView* view)
{
    return view && view->superview() && SdkViews::IsAlive(view) ? view : nullptr;
}

// Opens the guest tips above a screen and hands them the guest's result; without their
// layout the login completes at once (the tips would have completed it).
void OpenGuestTips(TKView* above, const Text& result)
{
    // A missing screen and one of another type both end in a null cast and take the path below.
    TKView* tips = OpenSdkScreen("YKTipsView", 0, -200, Above(above));
    if (auto* yk = dynamic_cast<YKTipsView*>(tips))
    {
        yk->setUsertoken(result);
        return;
    }
    InnerObject::instance().hideUser();
    if (ITKSDKDelegate* d = LoginDelegate())
        d->onFastLogin(result, std::nullopt, 0);
}
} // namespace

ITKSDKDelegate* LoginDelegate()
{
    return TKSDK::instance().delegate();
}

UIView* LoginTagged(UIView* root, int tag)
{
    // Searches depth first and tests the root before its children, so tag 0 finds the root itself
    // if that has no tag of its own.
    if (!root)
        return nullptr;
    if (root->tag() == tag)
        return root;
    for (UIView* child : root->subviews())
        if (UIView* found = LoginTagged(child, tag))
            return found;
    return nullptr;
}

std::string LoginFieldText(UIView* field)
{
    auto* text = dynamic_cast<UITextField*>(field);
    return text ? text->text() : std::string();
}

void LoginResign(UIView* field)
{
    if (auto* text = dynamic_cast<UITextField*>(field))
        text->resignFirstResponder();
}

void CloseScreen(TKView* view)
{
    if (!view || !SdkViews::IsAlive(view))
        return;
    // finiMe runs while the view is still in place. The memory is freed on a later turn, so a
    // method that closes its own screen may still finish using its members.
    view->finiMe();
    SdkViews::Discard(view);
}

// ---- spreading the social buttons

void SpreadLoginButtons(UIView* content, const std::vector<UIButton*>& candidates, int separators)
{
    // Hides what the server disabled, then spaces the remaining buttons evenly and puts a
    // separator between neighbours. The order of the candidates is the order from left to right.
    if (!content)
        return;
    // The panel itself is never hidden: a tag text that is no number reads as 0, the panel's tag.
    for (int tag : HiddenTags())
        if (UIView* view = content->subviews().empty() ? nullptr : LoginTagged(content, tag))
            if (view != content)
                view->setHidden(true);
    // Hidden candidates are left out and not shown again, so a button hidden by an earlier call
    // stays hidden in later ones.
    std::vector<UIButton*> visible;
    for (UIButton* button : candidates)
        if (button && !button->isHidden())
            visible.push_back(button);
    float total = 0.0f;
    for (UIButton* button : visible)
        total += float(button->frame().size.width);
    const size_t n = visible.size();
    // The free width is split into one gap more than there are buttons. A panel of 300 with three
    // buttons of 40 has 180 left, so the gap is 45 and the buttons start at 45, 130 and 215. With
    // no button the divisor is 1 and the loop below does nothing.
    const float gap = (float(content->frame().size.width) - total) / float(n + 1);
    float x = gap;
    for (UIButton* button : visible)
    {
        CGRect f = button->frame();
        f.origin.x = x;
        button->setFrame(f);
        button->setHidden(false);
        x = gap + (x + float(f.size.width));
    }
    // Separators carry the tags from 101 on. All are hidden first, so fewer than two buttons leave
    // none showing.
    for (int k = 0; k < separators; ++k)
        if (UIView* separator = LoginTagged(content, 101 + k))
            separator->setHidden(true);
    if (n < 2)
        return;
    for (size_t k = 0; k + 1 < n && int(k) < separators; ++k)
    {
        UIView* separator = LoginTagged(content, 101 + int(k));
        if (!separator)
            continue;
        const CGRect a = visible[k]->frame(), b = visible[k + 1]->frame();
        CGRect f = separator->frame();
        // This is the middle between the left button's left edge and the right button's right
        // edge. For buttons of 40 at 45 and 130 it is (45 + 130 + 40) / 2 = 107.5, the centre of
        // the gap; the separator's left edge goes there.
        f.origin.x = (a.origin.x + b.origin.x + b.size.width) * 0.5;
        separator->setFrame(f);
        separator->setHidden(false);
    }
}

// ---- EntryView

EntryView::~EntryView()
{
    // The observer's block holds a bare pointer to this view, so it has to be gone before the view
    // is.
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void EntryView::initMe()
{
    TKView::initMe();
    // Applied once now, since the platform settings may have arrived before this screen existed;
    // the observer covers settings that arrive later.
    HiddenThirdLoginplatformButtonNotificationHandler();
    NSNotificationCenter::defaultCenter().addObserver(
        this, kThirdPlatformSetNotification, [this](const std::string&, void*) { HiddenThirdLoginplatformButtonNotificationHandler(); });
}

UIButton* EntryView::btnQQLogo() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 4)); }
UIButton* EntryView::btnWXLogo() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 5)); }
UIButton* EntryView::btnWBLogo() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 6)); }

void EntryView::HiddenThirdLoginplatformButtonNotificationHandler()
{
    SpreadLoginButtons(content(), {btnWXLogo(), btnQQLogo(), btnWBLogo()}, 2);
}

void EntryView::SocialLogin(int platform)
{
    // The callback captures no view, so the entry screen may close while the platform's own login
    // is still open.
    ITKAuthon::Login(platform, [](const Dictionary& answer) { TKSDK::ThirdPlatformLoginCallBack(answer); });
}

// Logs in as a guest. A named account that is still current is dropped first, and success leads to
// the guest tips rather than straight to the delegate.
void EntryView::ykLogin()
{
    InnerObject& store = InnerObject::instance();
    if (!store.isFastUser())
        store.setDefaults();
    TKAlertView::showIndicator();
    TKSDK::instance().fastLogin(
        [this](Text result) {
            // An answer for a screen that has closed meanwhile is not followed up here.
            if (SdkViews::IsAlive(this))
                toYKTipsView(result);
        },
        [](const std::string& message, int code) {
            // This callback needs no view, so a failure reaches the delegate and the user even
            // when the screen is gone. A forbidden account gets a box with the server's message
            // alone; other failures show the code as well.
            TKAlertView::hideIndicator();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onFastLogin(std::nullopt, message, code);
            if (code == kCodeAccountForbidden)
                ForbiddenAlert(message);
            else
                TKAlertView::showAlertView(message, code);
        });
}

void EntryView::toYKTipsView(const Text& result)
{
    OpenGuestTips(this, result);
}

void EntryView::toAccountLogin()
{
    OpenSdkScreen("MainView", 200, 0, Above(this));
}

void EntryView::toRegister()
{
    OpenSdkScreen("FastRegisterView", 200, 0, Above(this));
}

std::function<void()> EntryView::actionNamed(const std::string& name)
{
    // Social logins work without the view; the other calls hold a bare pointer to it and must not
    // run after it is freed. Names not handled here go to the base class.
    if (name == "qqLogin")
        return [] { SocialLogin(0); };
    if (name == "wxLogin")
        return [] { SocialLogin(1); };
    if (name == "weiboLogin")
        return [] { SocialLogin(2); };
    if (name == "ykLogin")
        return [this] { ykLogin(); };
    if (name == "toAccountLogin")
        return [this] { toAccountLogin(); };
    if (name == "toRegister")
        return [this] { toRegister(); };
    return TKView::actionNamed(name);
}

// ---- MainView2

MainView2::~MainView2()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

UIButton* MainView2::account_bind() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 31)); }
UIButton* MainView2::unbind_btn() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 32)); }
UIView* MainView2::mobileImage() const { return LoginTagged(content(), 33); }
UILabel* MainView2::versionText() const { return dynamic_cast<UILabel*>(LoginTagged(content(), 34)); }

// Builds the account screen around a DropDown of the remembered names. The box must hold its names
// and the current name before refresh runs, because refresh takes an empty field as a sign that
// there is no account to show.
void MainView2::initMe()
{
    TKView::initMe();
    if (UIButton* b = unbind_btn())
    {
        b->setAttributedTitle(NSAttributedString{"解除绑定", 1, std::nullopt});
        b->setTintColor(kDarkGrey);
    }
    if (UIButton* b = account_bind())
    {
        b->setAttributedTitle(NSAttributedString{"绑定手机", 1, std::nullopt});
        b->setTintColor(kDarkGrey);
    }
    m_CurrentIndex = 0;
    InnerObject& store = InnerObject::instance();
    UIView* placeholder = LoginTagged(content(), 30);
    // The layout only reserves a place with the view tagged 30; the box takes over its frame, or a
    // fixed one if the layout has no such view.
    const CGRect frame = placeholder ? placeholder->frame() : CGRectMake(20, 60, 260, 30);
    m_Dd = SdkViews::Make<DropDown>(frame);
    m_Dd->setDelegate(this);
    m_Dd->setTableArray(store.users);
    m_Dd->textField()->setText(store.username);
    m_Dd->ChangeIcon(m_Dd->textField()->text());
    if (content())
        content()->addSubview(m_Dd);
    if (placeholder)
        placeholder->setHidden(true);
    refresh();
    HiddenThirdLoginplatformButtonNotificationHandler();
    NSNotificationCenter::defaultCenter().addObserver(
        this, kThirdPlatformSetNotification, [this](const std::string&, void*) { HiddenThirdLoginplatformButtonNotificationHandler(); });
    m_ShowVersionFlag = 0;
    if (UILabel* version = versionText())
    {
        version->setHidden(true);
        version->setText(TKSDK::instance().version());
    }
    if (UIView* logo = LoginTagged(content(), 35))
    {
        // The logo takes taps: a clear button over it counts them.
        logo->setUserInteractionEnabled(true);
        auto* tap = SdkViews::Make<UIButton>(logo->bounds());
        tap->setAction([this](UIButton&) { handlerSingleTap(); });
        logo->addSubview(tap);
    }
}

void MainView2::HiddenThirdLoginplatformButtonNotificationHandler()
{
    // Four buttons in the order of tags 7, 5, 4, 6, with up to three separators between them, tags
    // 101 to 103.
    SpreadLoginButtons(content(),
                       {dynamic_cast<UIButton*>(LoginTagged(content(), 7)), dynamic_cast<UIButton*>(LoginTagged(content(), 5)),
                        dynamic_cast<UIButton*>(LoginTagged(content(), 4)), dynamic_cast<UIButton*>(LoginTagged(content(), 6))},
                       3);
}

// Decides whether this screen still makes sense: with a name in the box it stays, without one the
// entry screen takes its place.
void MainView2::refresh()
{
    InnerObject& store = InnerObject::instance();
    if (UIView* mark = mobileImage())
        if (store.users.empty() || store.isFastUser() || Utils::isMobileNumber(store.username))
            mark->setHidden(true);
    if (!m_Dd || !m_Dd->textField()->text().empty())
        return;
    // While it is being prepared the view is not shown yet: it is replaced when it would be.
    if (!superview())
        m_ReplaceOnShow = true;
    else
        Replace("EntryView");
}

void MainView2::ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView)
{
    // The flag was set by refresh during initMe, when no superview existed yet. It is cleared
    // before the entry screen opens, and this view closes without having been shown.
    if (m_ReplaceOnShow)
    {
        m_ReplaceOnShow = false;
        OpenSdkScreen("EntryView", 200, 0, nullptr);
        CloseScreen(this);
        return;
    }
    TKView::ShowRight2Left(offsetX, offsetY, upLevelView);
}

void MainView2::Replace(const std::string& name)
{
    // The new screen opens before this one closes. Callers such as DelUser go on using m_Dd
    // afterwards, which works because CloseScreen frees the view only on a later turn.
    OpenSdkScreen(name, 200, 0, nullptr);
    CloseScreen(this);
}

void MainView2::onSelect(int row)
{
    // The row was counted in the box's own copy of the names, so it is checked against the store's
    // list before use.
    InnerObject& store = InnerObject::instance();
    if (row < 0 || size_t(row) >= store.users.size())
        return;
    store.updateUser(store.users[size_t(row)]);
    refresh();
}

void MainView2::onDelBtnClick(int row)
{
    InnerObject& store = InnerObject::instance();
    if (row < 0 || size_t(row) >= store.users.size())
        return;
    // A copy, because the name is still needed after the confirmation screen has opened.
    const std::string name = store.users[size_t(row)];
    auto* confirm = dynamic_cast<DelUserConfirmView*>(OpenSdkScreen("DelUserConfirmView", -200, 0, Above(this)));
    if (!confirm)
        return;
    // The row travels inside the pointer value and comes back through onMsgBox, which turns it
    // into an int again: row 3 goes out as address 3. The pointer must not be dereferenced or
    // freed.
    confirm->setUserdata(reinterpret_cast<void*>(intptr_t(row)));
    if (UILabel* tips = confirm->userInfoTips())
        tips->setText("确定要删除 " + name + " 在本设备上的登录记录？");
}

void MainView2::onMsgBox(int flag, int code, void* userdata)
{
    // The confirmation sends 1 for OK and 0 for cancel; only OK deletes.
    TKView::onMsgBox(flag, code, userdata);
    if (flag == 1)
        DelUser(int(reinterpret_cast<intptr_t>(userdata)));
}

// Removes a remembered account and moves the box on. If it was the current one, the first
// remaining name becomes current. With A and B stored and A current, deleting A leaves B in the
// box; deleting B after that empties the field, and refresh opens the entry screen.
void MainView2::DelUser(int index)
{
    InnerObject& store = InnerObject::instance();
    if (index < 0 || size_t(index) >= store.users.size())
        return;
    // The name is copied and compared before delUser runs, since the list it comes from changes
    // there.
    const std::string name = store.users[size_t(index)];
    const bool current = name == store.username;
    store.delUser(name);
    if (!m_Dd)
        return;
    m_Dd->setTableArray(store.users);
    if (current)
    {
        const std::string next = store.users.empty() ? std::string() : store.users.front();
        if (next.empty())
            store.setDefaults(); // nobody is current any more
        else
            store.updateUser(next);
        // The field is set before refresh, which reads it to choose between staying and leaving.
        m_Dd->textField()->setText(next);
        refresh();
    }
    m_Dd->refreshList();
    m_Dd->ChangeIcon(m_Dd->textField()->text());
}

void MainView2::DelUserHistoryLoginRecordByShowName(const std::string& name)
{
    if (name.empty())
        return;
    const std::vector<std::string>& users = InnerObject::instance().users;
    // An exact match is needed; a name that is not in the list changes nothing. The index is
    // worked out before DelUser alters the list.
    auto it = std::find(users.begin(), users.end(), name);
    if (it != users.end())
        DelUser(int(it - users.begin()));
}

// The codes on which the callers delete the login record of the current account.
bool MainView2::IsTokenInvalidErrorCode(uint64_t code)
{
    return code == kCodeTokenInvalid || code == kCodeAlreadyUpgraded || code == kCodeInvalidToken;
}

// Splits a guest login by its result: a non-empty one belongs to a guest and goes to the tips, an
// empty or null one means the account has been upgraded.
void MainView2::toYKTipsView(const Text& result)
{
    if (result && !result->empty())
    {
        OpenGuestTips(this, result);
        return;
    }
    // The guest was upgraded: the stored token logs in at once.
    InnerObject::instance().hideUser();
    if (ITKSDKDelegate* d = LoginDelegate())
        d->onFastLogin(InnerObject::instance().Identity().token, std::nullopt, 0);
}

void MainView2::ShowTokenAlert()
{
    // The box can outlast this screen, so the choice is made when a button is pressed: with the
    // screen alive its own handler runs, otherwise button 0 opens the account login above the
    // root.
    SdkAlertBox::Show(SdkAlert{SdkText("alert_title"), SdkText("tokenBecomeInvalid"), SdkText("alert_ok"),
                               {SdkText("alert_cancle")}},
                      [this](int index) {
                          if (SdkViews::IsAlive(this))
                              alertViewClickedButtonAtIndex(index);
                          else if (index == 0)
                              OpenSdkScreen("MainView", 200, 0, nullptr);
                      });
}

void MainView2::alertViewClickedButtonAtIndex(int index)
{
    if (index == 0)
        OpenSdkScreen("MainView", 200, 0, Above(this));
}

// Logs in the current account by its kind: a guest through fastLogin, any other account with its
// stored token.
void MainView2::LoginSDKAndEnterGame()
{
    InnerObject& store = InnerObject::instance();
    if (store.isFastUser())
    {
        TKAlertView::showIndicator();
        TKSDK::instance().fastLogin(
            [this](Text result) {
                if (SdkViews::IsAlive(this))
                    toYKTipsView(result);
            },
            [this](const std::string& message, int code) {
                TKAlertView::hideIndicator();
                // The int is widened with its sign before it becomes unsigned, so -1 turns into
                // the largest 64-bit value. The record goes before the delegate hears of the
                // failure, and that can already bring up another account or the entry screen.
                if (IsTokenInvalidErrorCode(uint64_t(int64_t(code))) && SdkViews::IsAlive(this))
                    DelUserHistoryLoginRecordByShowName(InnerObject::instance().Identity().username);
                if (ITKSDKDelegate* d = LoginDelegate())
                    d->onFastLogin(std::nullopt, message, code);
                if (code == kCodeAccountForbidden)
                    ForbiddenAlert(message);
                else
                    TKAlertView::showAlertView(message, code);
            });
        return;
    }
    TKAlertView::showIndicator();
    // One copy of the identity supplies token and openid, so both belong to the same account even
    // if the store changes while the request runs.
    const InnerIdentity id = store.Identity();
    TKSDK::instance().loginWithToken(
        id.token, id.openid,
        [](Text result) {
            TKAlertView::hideIndicator();
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(result, std::nullopt, 0);
        },
        [this](const std::string& message, int code) {
            TKAlertView::hideIndicator();
            // Read once, before anything below can close the screen.
            const bool alive = SdkViews::IsAlive(this);
            if (IsTokenInvalidErrorCode(uint64_t(int64_t(code))) && alive)
                DelUserHistoryLoginRecordByShowName(InnerObject::instance().Identity().username);
            // The cases differ in what the user can do next: a forbidden account only gets the
            // message, an invalid token leads to a question about logging in again, and a changed
            // password shows its alert and opens the account login without asking.
            if (code == kCodeAccountForbidden)
                ForbiddenAlert(message);
            else if (code == kCodeTokenInvalid)
                ShowTokenAlert();
            else
            {
                TKAlertView::showAlertView(message, code);
                if (code == kCodePasswordChanged)
                    OpenSdkScreen("MainView", 200, 0, alive ? Above(this) : nullptr);
            }
            // The delegate hears last here, after the alert; in onFastLogin_account it hears
            // first.
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(std::nullopt, message, code);
        });
}

void MainView2::onFastLogin_account()
{
    // The current account logs in with its stored token: no password is kept on the device.
    TKAlertView::showIndicator();
    const InnerIdentity id = InnerObject::instance().Identity();
    TKSDK::instance().loginWithToken(
        id.token, id.openid,
        [](Text result) {
            TKAlertView::hideIndicator();
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(result, std::nullopt, 0);
        },
        [this](const std::string& message, int code) {
            TKAlertView::hideIndicator();
            // The scripts hear every failure, the token's too.
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(std::nullopt, message, code);
            // Unlike LoginSDKAndEnterGame, this path keeps the record in the list when the token
            // has become invalid.
            if (code == kCodeTokenInvalid)
                ShowTokenAlert();
            else
                TKAlertView::showAlertView(message, code);
        });
}

// A guest login without indicator or tips: the result goes straight to the delegate, and neither
// callback touches the view.
void MainView2::onFastLogin_yk()
{
    TKSDK::instance().fastLogin(
        [](Text result) {
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onFastLogin(result, std::nullopt, 0);
        },
        [](const std::string& message, int code) {
            ConsolePrintf("error:%s   errorCode:%d\n", message.c_str(), code);
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onFastLogin(std::nullopt, message, code);
            TKAlertView::showAlertView(message, code);
        });
}

// Asks the server whether the phone may be bound or unbound, then opens the matching screen. An
// operation other than "bind" counts as unbinding.
void MainView2::CheckBind(const std::string& operation)
{
    const bool bind = operation == "bind";
    UIButton* button = bind ? account_bind() : unbind_btn();
    const std::string name = m_Dd ? m_Dd->textField()->text() : InnerObject::instance().Identity().username;
    {
        // The block ends the lock after this single write, so it is not held while the request
        // starts.
        InnerObject& store = InnerObject::instance();
        std::lock_guard<std::recursive_mutex> lock(store.Lock());
        store.toregAccount = name;
    }
    // Disabled until the answer arrives, so a second tap cannot send the request again.
    if (button)
        button->setEnabled(false);
    NetWorkRoute::instance().accessCheckCanBindOrUnbind(
        name, operation, [this, bind, name](int code, Text cellphone, Text message) {
            // Views belong to the main thread, so the whole answer is copied and handled there.
            // The screen may have closed in the meantime, which is checked before its button is
            // looked up.
            DispatchMainAsync([this, bind, name, code, cellphone, message] {
                if (!SdkViews::IsAlive(this))
                    return;
                // Enabled again before the code is examined, so that refusals and failures also
                // leave the button usable.
                if (UIButton* b = bind ? account_bind() : unbind_btn())
                    b->setEnabled(true);
                // The two refusals say that the account is already in the state asked for, so the
                // text shown here differs from the server's message and asks for a new login.
                if (bind && code == kCodeAlreadyBound)
                {
                    // The refusal carries no number: the account's name is one when it is a number.
                    std::string number = cellphone.value_or(std::string());
                    if (number.empty() && Utils::isMobileNumber(name))
                        number = name;
                    generalIvalidInputAlert("消息提示", "用户已绑定手机 " + number + " ,为了您的账号安全请重新登录！", "确定");
                }
                else if (!bind && code == kCodeNotBound)
                    generalIvalidInputAlert("消息提示", "用户当前并未绑定手机，为了您的账号安全请重新登录！", "确定");
                else if (code != 0)
                    TKAlertView::showAlertView(message.value_or(std::string()), code);
                else if (bind)
                    OpenSdkScreen("accountBindPhone", 0, 200, Above(this));
                else
                {
                    {
                        // The number is stored before the unbinding screen opens, so it is
                        // available there from the start.
                        InnerObject& store = InnerObject::instance();
                        std::lock_guard<std::recursive_mutex> lock(store.Lock());
                        store.toBindAccount = cellphone.value_or(std::string());
                    }
                    OpenSdkScreen("unbindPhoneView", 200, 0, Above(this));
                }
            });
        });
}

void MainView2::onOtherLogin()
{
    OpenSdkScreen("MainView", 200, 0, Above(this));
}

void MainView2::onBind()
{
    OpenSdkScreen("BindView", 200, 0, Above(this));
}

void MainView2::onClick()
{
    // A tap beside the list folds it; dropBack ignores the call when nothing is open.
    if (m_Dd)
        m_Dd->dropBack();
}

void MainView2::back2EntryView()
{
    OpenSdkScreen("EntryView", 200, 0, nullptr);
    CloseScreen(this);
}

void MainView2::handlerSingleTap()
{
    // Ten taps raise the counter to 10; the eleventh finds it above 9, toggles the version line
    // and starts again from 0. Hiding the line takes another eleven taps.
    if (m_ShowVersionFlag > 9)
    {
        m_ShowVersionFlag = 0;
        if (UILabel* version = versionText())
            version->setHidden(!version->isHidden());
    }
    else
        ++m_ShowVersionFlag;
}

std::function<void()> MainView2::actionNamed(const std::string& name)
{
    if (name == "qqLogin")
        return [] { EntryView::SocialLogin(0); };
    if (name == "wxLogin")
        return [] { EntryView::SocialLogin(1); };
    if (name == "sinawbLogin")
        return [] { EntryView::SocialLogin(2); };
    // Two action names lead to the same account login.
    if (name == "tkLogin" || name == "onOtherLogin")
        return [this] { onOtherLogin(); };
    if (name == "onFastLogin_yk")
        return [this] { onFastLogin_yk(); };
    if (name == "onFastLogin_account")
        return [this] { onFastLogin_account(); };
    if (name == "LoginSDKAndEnterGame")
        return [this] { LoginSDKAndEnterGame(); };
    if (name == "accountBindPhone")
        return [this] { accountBindPhone(); };
    if (name == "unbindPhone")
        return [this] { unbindPhone(); };
    if (name == "onBind")
        return [this] { onBind(); };
    if (name == "onClick")
        return [this] { onClick(); };
    if (name == "back2EntryView")
        return [this] { back2EntryView(); };
    if (name == "handlerSingleTap")
        return [this] { handlerSingleTap(); };
    return TKView::actionNamed(name);
}

// ---- MainView

MainView::~MainView()
{
    // The timer must not fire into a freed view.
    if (m_Tipstimer)
        m_Tipstimer->invalidate();
}

UIView* MainView::userText() const { return LoginTagged(content(), 1); }
UIView* MainView::pwdText() const { return LoginTagged(content(), 2); }
UIButton* MainView::backBtn() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 12)); }

// Styles the two text buttons and puts the timer state back to its start, so the screen can be
// initialised again.
void MainView::initMe()
{
    TKView::initMe();
    if (auto* b = dynamic_cast<UIButton*>(LoginTagged(content(), 13)))
    {
        b->setAttributedTitle(NSAttributedString{"快速注册", 1, std::nullopt});
        b->setTintColor(kDarkGrey);
    }
    if (auto* b = dynamic_cast<UIButton*>(LoginTagged(content(), 14)))
    {
        b->setAttributedTitle(NSAttributedString{"忘记密码？", 1, std::nullopt});
        b->setTintColor(kDarkGrey);
    }
    m_Tipstimer.reset();
    m_Tipstimes = 0;
}

void MainView::ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView)
{
    TKView::ShowRight2Left(offsetX, offsetY, upLevelView);
    // With no screen below there is nothing to go back to, so the back button is hidden.
    if (!upLevelView)
        if (UIButton* back = backBtn())
            back->setHidden(true);
}

void MainView::onClick()
{
    LoginResign(userText());
    LoginResign(pwdText());
}

void MainView::onFastLogin()
{
    InnerObject& store = InnerObject::instance();
    // The guest login must not run under a named account, so that account is dropped as the
    // current one first.
    if (!store.isFastUser())
        store.setDefaults();
    TKAlertView::showIndicator();
    TKSDK::instance().fastLogin(
        [this](Text token) {
            if (SdkViews::IsAlive(this))
                toYKTipsView(token);
        },
        [](const std::string& message, int code) {
            TKAlertView::hideIndicator();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onFastLogin(std::nullopt, message, code);
            if (code == kCodeAccountForbidden)
                ForbiddenAlert(message);
            else
                TKAlertView::showAlertView(message, code);
        });
}

void MainView::toYKTipsView(const Text& token)
{
    OpenGuestTips(this, token);
}

void MainView::onLogin()
{
    const std::string account = LoginFieldText(userText());
    const std::string password = LoginFieldText(pwdText());
    // Both fields are required. If both are empty, the alert names the account, since that is
    // tested first. The strings passed are keys of the SDK's texts, not the texts themselves.
    if (account.empty() || password.empty())
    {
        generalIvalidInputAlert2("alert_title", account.empty() ? "account_can_not_be_null" : "pwd_can_not_be_null",
                                 "alert_ok");
        return;
    }
    // The typed name goes to the store before the server answers, so a failed login does not undo
    // it.
    InnerObject::instance().updateUser(account);
    // Neither callback captures the screen, so the result is delivered even if the user has left
    // it.
    TKSDK::instance().loginWithUserName(
        account, password,
        [](Text token) {
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(token, std::nullopt, 0);
        },
        [](const std::string& message, int code) {
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onLogin(std::nullopt, message, code);
            if (code == kCodeAccountForbidden)
                ForbiddenAlert(message);
            else
                TKAlertView::showAlertView(message, code);
        });
}

void MainView::onRegister()
{
    OpenSdkScreen("FastRegisterView", 0, 200, Above(this));
}

void MainView::missPwd()
{
    OpenSdkScreen("FindPwd", 200, 0, Above(this));
}

std::function<void()> MainView::actionNamed(const std::string& name)
{
    if (name == "onClick")
        return [this] { onClick(); };
    if (name == "onFastLogin")
        return [this] { onFastLogin(); };
    if (name == "onLogin")
        return [this] { onLogin(); };
    if (name == "onRegister")
        return [this] { onRegister(); };
    if (name == "missPwd")
        return [this] { missPwd(); };
    return TKView::actionNamed(name);
}

// ---- FastLoginView

void FastLoginView::initMe()
{
    TKView::initMe();
    // Alpha 0 makes the background clear, so the panel shows through behind the text.
    if (UIView* desc = LoginTagged(content(), 1))
        desc->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 0.0f});
}

void FastLoginView::onLoginClick()
{
    InnerObject& store = InnerObject::instance();
    if (!store.isFastUser())
        store.setDefaults();
    TKAlertView::showIndicator();
    // Differs from the other guest logins in that it skips the tips: the interface is hidden and
    // the delegate is told at once.
    TKSDK::instance().fastLogin(
        [](Text token) {
            InnerObject::instance().hideUser();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onFastLogin(token, std::nullopt, 0);
        },
        [](const std::string& message, int code) {
            TKAlertView::hideIndicator();
            if (ITKSDKDelegate* d = LoginDelegate())
                d->onFastLogin(std::nullopt, message, code);
            TKAlertView::showAlertView(message, code);
        });
}

std::function<void()> FastLoginView::actionNamed(const std::string& name)
{
    if (name == "onLoginClick")
        return [this] { onLoginClick(); };
    return TKView::actionNamed(name);
}

// ---- LoginTipView

LoginTipView::~LoginTipView()
{
    if (m_Timer)
        m_Timer->invalidate();
}

void LoginTipView::InitMe()
{
    // A plain view: it takes its panel's size, the panel at its origin.
    if (UIView* panel = content())
    {
        const CGRect f = panel->frame();
        setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
        panel->setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
    }
    // A timer left from an earlier showing is stopped, otherwise it could take this one off the
    // screen too soon.
    if (m_Timer)
        m_Timer->invalidate();
    m_Timer.reset();
    m_Times = 0;
}

// The greeting is one line in the SDK's language, the name in the place its text marks with
// "%@": a name and a greeting in labels of their own leave a gap the name's width decides.
std::string LoginTipView::TipGreeting(const std::string& name)
{
    // With the text "Hi %@!" and the name Ann the result is "Hi Ann!". Only the first mark is
    // replaced, and a "%@" inside the name itself stays as it is.
    std::string text = SdkText("login_tip_greeting");
    const size_t at = text.find("%@");
    // A text without the mark is put after the name: "Welcome" gives "Ann，Welcome". A text equal
    // to its own key counts as missing, which leaves the name and the comma.
    if (at == std::string::npos)
        return name + "，" + (text == "login_tip_greeting" ? std::string() : text);
    return text.replace(at, 2, name);
}

int LoginTipView::LeftEdge(double screenWidth, double ownWidth)
{
    // Cut to whole points: a tip of 200 on a screen of 375 starts at 175 / 2 = 87. A tip wider
    // than the screen gets a negative edge and sticks out on both sides.
    return int(screenWidth - ownWidth) / 2;
}

void LoginTipView::ShowRight2Left(int offsetX, int offsetY, TKView* /*upLevelView*/)
{
    // superview() is a plain UIView pointer, which selects the other overload; passing a TKView
    // pointer would call this method again. A tip that is not yet in a tree is not shown.
    ShowRight2Left(offsetX, offsetY, superview());
}

// Fills in the current account, slides the tip in while it fades up, and starts the timer that
// removes it.
void LoginTipView::ShowRight2Left(int offsetX, int offsetY, UIView* rootView)
{
    if (!rootView)
        return;
    const std::string name = InnerObject::instance().Identity().username;
    if (auto* label = dynamic_cast<UILabel*>(LoginTagged(this, 1)))
        label->setText(TipGreeting(name));
    if (auto* icon = dynamic_cast<UIImageView*>(LoginTagged(this, 2)))
        icon->setImageName(Utils::FetchShowIconPathByName(name, true));
    setCornerRadius(4.0);
    rootView->addSubview(this);
    setAlpha(0.0);
    const CGRect f = frame();
    const int c = LeftEdge(UIScreen::mainScreen().bounds().size.width, f.size.width);
    // On a screen of 375 a tip of 200 with the offsets 200 and 0 starts at (287, 20), invisible,
    // and reaches (87, 20) fully visible after half a second.
    setFrame(CGRectMake(c + offsetX, offsetY + 20, f.size.width, f.size.height));
    SdkAnimator::instance().Animate(this, "showTip", 0.5, CGRectMake(c, 20, f.size.width, f.size.height), 1.0);
    StartTimer();
}

void LoginTipView::StartTimer()
{
    if (m_Timer)
        m_Timer->invalidate();
    // The count goes 3, 2, 1, 0 at one tick a second, so the tip leaves about three seconds after
    // it was shown.
    m_Times = 3;
    m_Timer = NSTimer::scheduledTimer(1.0, true, [this](NSTimer& timer) { StepTimer(timer); });
}

void LoginTipView::StepTimer(const NSTimer& timer)
{
    // A late tick from a timer that has since been replaced is ignored, so it does not shorten the
    // new countdown.
    if (!m_Timer || &timer != m_Timer.get())
        return;
    if (--m_Times > 0)
        return;
    m_Timer->invalidate();
    // This may free the timer the parameter refers to, so the parameter is not used after it.
    m_Timer.reset();
    SdkViews::Discard(this);
}

bool LoginTipView::timerRunning() const
{
    return m_Timer && m_Timer->isValid();
}

void LoginTipView::PrintInfo() const
{
    ConsolePrintf("login tip view ....................... \n");
}

// ---- OpenView

namespace
{
// The floating button: a drag moves the view it floats in, a tap that did not drag opens the
// menu.
class FloatButton : public UIButton
{
public:
    FloatButton(const CGRect& frame, OpenView* owner) : UIButton(frame), m_Owner(owner) {}
    void touchBeganAt(const CGPoint&) override { m_Dragged = 0.0; }
    void touchMovedBy(double dx, double dy) override
    {
        // Adds up the length of the path, not the distance from the start: 5 to the right and 5
        // back count as 10. The view follows even the smallest movement.
        m_Dragged += std::fabs(dx) + std::fabs(dy);
        m_Owner->handlePan(dx, dy);
    }
    void touchUpInsideAt(const CGPoint&) override
    {
        // Up to 8 points of movement still count as a tap, which allows for an unsteady finger.
        if (m_Dragged <= 8.0)
            touchUpInside();
    }

private:
    OpenView* m_Owner;
    double m_Dragged = 0.0;
};

bool SameAlpha(double a, double b)
{
    // Compared as floats with a tolerance, since 0.1 as a float and 0.1 as a double are not equal.
    return std::fabs(float(a) - float(b)) < 0.001f;
}
} // namespace

OpenView::~OpenView()
{
    if (m_Timer)
        m_Timer->invalidate();
}

UIButton* OpenView::openBtn() const
{
    // Searches from the view itself, because initMe discards the panel and puts the floating
    // button directly into this view. The cast is needed since LoginTagged takes a pointer that is
    // not const.
    return dynamic_cast<UIButton*>(LoginTagged(const_cast<OpenView*>(this), 1));
}

// Replaces the layout's button with a draggable one that looks the same. Image, title and colours
// have to be copied before the panel that owns the original is discarded.
void OpenView::initMe()
{
    // A plain view of its panel's size; the panel's button becomes the floating one.
    UIView* panel = content();
    const CGRect f = panel ? panel->frame() : CGRectMake(0, 0, 50, 50);
    setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
    auto* layoutButton = dynamic_cast<UIButton*>(LoginTagged(panel, 1));
    auto* button = SdkViews::Make<FloatButton>(layoutButton ? layoutButton->frame() : bounds(), this);
    button->setTag(1);
    if (layoutButton)
    {
        button->setImageNames(layoutButton->currentImageName(), layoutButton->currentImageName());
        button->setTitle(layoutButton->title());
        button->setTitleColor(layoutButton->titleColor());
        button->setBackgroundColor(layoutButton->backgroundColor());
    }
    button->setAction([this](UIButton&) { OpenMenu(); });
    if (panel)
    {
        // The pointer to the panel is cleared first, so content() does not lead to a view that is
        // about to be freed.
        setContent(nullptr);
        SdkViews::Discard(panel);
    }
    addSubview(button);
    // Placement waits for a later turn of the main loop, because the view has no superview until
    // its creator has added it.
    DispatchMainAsync([this] {
        if (SdkViews::IsAlive(this) && superview())
            initOpenView();
    });
}

void OpenView::initOpenView()
{
    m_IsOpenMenu = false;
    m_Ttl = 0;
    if (UIView* parent = superview())
        parent->addSubview(this);
    const CGRect f = frame();
    // The width without the menu, needed to shrink the view again when the menu closes.
    m_OriginWidth = f.size.width;
    // This rectangle is also the home position that resetPosition returns to.
    m_FrameRect = CGRectMake(0, TKSDK::instance().rotation() == 1 ? 100 : 200, f.size.width, f.size.height);
    setFrame(m_FrameRect);
    setCornerRadius(5.0);
    setBackgroundColor(UIColor{0.0f, 0.0f, 0.0f, 0.0f});
    if (UIButton* button = openBtn())
        button->setCornerRadius(5.0);
    if (m_Timer)
        m_Timer->invalidate();
    m_Timer = NSTimer::scheduledTimer(1.0, true, [this](NSTimer&) { checkAlpha(); });
    // Fired at once, so the count stands at 1 immediately; the button fades on the fifth tick
    // after that, about five seconds later.
    m_Timer->fire();
}

void OpenView::checkAlpha()
{
    // A button taken off the screen stops counting.
    if (!superview() || !SdkViews::IsAlive(this))
    {
        if (m_Timer)
            m_Timer->invalidate();
        return;
    }
    // Counts up to 5, fades once and rests at 6. From there the count starts again only when the
    // button is back at full alpha, so a faded button is not toggled on each tick.
    if (m_Ttl <= 4)
        ++m_Ttl;
    else if (m_Ttl == 5)
    {
        setOpenViewAlpha();
        ++m_Ttl;
    }
    else if (UIButton* button = openBtn(); button && SameAlpha(button->alpha(), 1.0))
        m_Ttl = 0;
}

void OpenView::setOpenViewAlpha()
{
    UIButton* button = openBtn();
    if (!button)
        return;
    // Toggles between the two alphas: a button that is not at the normal value is brought back to
    // it, and the idle count restarts.
    const bool faded = !SameAlpha(button->alpha(), kNormalAlpha);
    const double alpha = faded ? kNormalAlpha : kDismissAlpha;
    if (!m_IsOpenMenu)
        button->setAlpha(alpha);
    else
        for (UIView* child : subviews())
            child->setAlpha(alpha);
    if (faded)
        m_Ttl = 0;
}

void OpenView::OpenMenu()
{
    UIButton* button = openBtn();
    // A tap on a faded button wakes it and still goes on to open or close the menu below.
    if (button && !SameAlpha(button->alpha(), 1.0))
        setOpenViewAlpha();
    else
        m_Ttl = 0;
    CGRect f = frame();
    if (m_IsOpenMenu)
    {
        if (m_MenuView)
            SdkViews::Discard(m_MenuView);
        m_MenuView = nullptr;
        // Only the width is put back; the origin stays, so a button that was dragged does not
        // jump.
        f.size.width = m_OriginWidth;
        setFrame(f);
        m_IsOpenMenu = false;
        return;
    }
    m_MenuView = TKView::Load("OpenMenuView");
    // Without a layout the menu stays closed, and the view's frame has not been changed yet.
    if (!m_MenuView)
        return;
    m_MenuView->setCornerRadius(5.0);
    m_MenuView->setBackgroundColor(UIColor{0.0f, 0.0f, 0.0f, 0.0f});
    const double w = f.size.width;
    const CGRect menu = m_MenuView->frame();
    // The view widens because the menu would get no touches outside its bounds. A button of 50 and
    // a menu of 120 give 50 + 120 + 2 = 172, with the menu at x = 52.
    f.size.width = w + menu.size.width + 2;
    setFrame(f);
    m_MenuView->setFrame(CGRectMake(w + 2, 0, menu.size.width, menu.size.height));
    addSubview(m_MenuView);
    m_IsOpenMenu = true;
}

void OpenView::handlePan(double dx, double dy)
{
    // While a move runs the frame is on its way: the drag goes on from where the view is headed.
    CGRect f = frame();
    // Two drags of 10 should add up to 20. If the second started from a frame that had only
    // reached 3, it would end at 13; starting from m_Heading, which is 10, it ends at 20.
    if (SdkAnimator::instance().IsAnimating(this))
        f.origin = m_Heading;
    f.origin.x += dx;
    f.origin.y += dy;
    m_Heading = f.origin;
    SdkAnimator::instance().AnimateOrigin(this, "handlePan", 1.0, f.origin);
    // The centre is taken from the place the view is heading for. On the right the limit lies 30
    // points inside the edge, on the other sides at the edge: on a screen 375 wide a centre beyond
    // 345 sends the view home.
    const double cx = f.origin.x + f.size.width * 0.5, cy = f.origin.y + f.size.height * 0.5;
    const CGRect screen = UIScreen::mainScreen().bounds();
    if (cx + 30 > screen.size.width || cx < 0 || cy > screen.size.height || cy < 0)
        resetPosition();
}

void OpenView::resetPosition()
{
    // The heading is set as well, so a drag during the return goes on from the home position.
    m_Heading = m_FrameRect.origin;
    SdkAnimator::instance().Animate(this, "resetPosition", 2.0, m_FrameRect, std::nullopt);
}

// ---- OpenMenuView

UIButton* OpenMenuView::menuBtn1() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 1)); }
UIButton* OpenMenuView::menuBtn2() const { return dynamic_cast<UIButton*>(LoginTagged(content(), 2)); }

void OpenMenuView::initMe()
{
    if (UIView* panel = content())
    {
        const CGRect f = panel->frame();
        // The view takes the panel's size because OpenView reads its frame to work out how far to
        // widen.
        setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
        panel->setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
    }
    for (UIButton* b : {menuBtn1(), menuBtn2()})
        if (b)
            b->setCornerRadius(5.0);
}

void OpenMenuView::onClickMenuBtn1()
{
    // Acts only while the menu is faded; a tap at full alpha changes nothing here.
    if (std::fabs(float(alpha()) - 1.0f) > 0.001f)
        changeAlpha(menuBtn1());
}

void OpenMenuView::onClickMenuBtn2()
{
    if (std::fabs(float(alpha()) - 1.0f) > 0.001f)
        changeAlpha(menuBtn2());
}

void OpenMenuView::changeAlpha(const UIView* sender)
{
    // Accepts only this menu's own buttons, and needs a superview because the siblings are changed
    // through it.
    if (!sender || (sender != menuBtn1() && sender != menuBtn2()) || !superview())
        return;
    // From full alpha it goes to 0.1, from any other value to 1.0. The siblings include this menu
    // and the floating button, whose return to 1.0 lets OpenView start its idle count again.
    const double alpha = std::fabs(float(this->alpha()) - 1.0f) < 0.001f ? 0.1 : 1.0;
    for (UIView* sibling : superview()->subviews())
        sibling->setAlpha(alpha);
}

std::function<void()> OpenMenuView::actionNamed(const std::string& name)
{
    if (name == "onClickMenuBtn1")
        return [this] { onClickMenuBtn1(); };
    if (name == "onClickMenuBtn2")
        return [this] { onClickMenuBtn2(); };
    return TKView::actionNamed(name);
}

// ---- DelUserConfirmView

UILabel* DelUserConfirmView::userInfoTips() const { return dynamic_cast<UILabel*>(LoginTagged(content(), 1)); }

void DelUserConfirmView::initMe()
{
    TKView::initMe();
    setBackgroundColor(UIColor{0.2f, 0.2f, 0.2f, 0.5f});
}

void DelUserConfirmView::onOK()
{
    // The screen below is told before this one goes back, and gets the user data unchanged. It may
    // have been closed meanwhile, hence the check.
    if (TKView* up = upLevelView(); up && SdkViews::IsAlive(up))
        up->onMsgBox(1, m_Flag, m_Userdata);
    onBackClick();
}

void DelUserConfirmView::onCancel()
{
    // Cancelling is reported too, with 0, so the screen below can tell the two answers apart.
    if (TKView* up = upLevelView(); up && SdkViews::IsAlive(up))
        up->onMsgBox(0, m_Flag, m_Userdata);
    onBackClick();
}

std::function<void()> DelUserConfirmView::actionNamed(const std::string& name)
{
    if (name == "onOK")
        return [this] { onOK(); };
    if (name == "onCancel")
        return [this] { onCancel(); };
    return TKView::actionNamed(name);
}

// ---- TkWebView

namespace
{
std::string& DefaultAgreement()
{
    // Created on first use and not destroyed, so it can still be read while the program shuts
    // down.
    static auto* s_address = new std::string();
    return *s_address;
}
} // namespace

void TkWebView::SetDefaultAgreementAddress(const std::string& address)
{
    DefaultAgreement() = address;
}

std::string TkWebView::AgreementAddress()
{
    // The first address that is set wins: the facade's, then the default, then a page below the
    // base URL. Nothing is inserted between base and path, so the base has to end in a slash.
    const std::string& set = TKSDK::instance().userAgreeMentUrl();
    if (!set.empty())
        return set;
    if (!DefaultAgreement().empty())
        return DefaultAgreement();
    return TKSDK::instance().baseUrl() + "tk_agreement/agreement.html";
}

bool TkWebView::MayLoad(const std::string& url)
{
    // The scheme is 8 characters long, so an address consisting of the scheme alone is refused.
    if (url.rfind("https://", 0) == 0)
        return url.size() > 8;
    if (url.rfind("file://", 0) != 0)
        return false;
    const std::string bundle = Utils::getCurrentSDKBundle();
    if (bundle.empty())
        return false;
    std::error_code error;
    const std::filesystem::path page = std::filesystem::weakly_canonical(url.substr(7), error);
    if (error)
        return false;
    const std::filesystem::path root = std::filesystem::weakly_canonical(bundle, error);
    if (error)
        return false;
    // The slash matters: without it the root "/a/sdk" would also match "/a/sdk2/page".
    const std::string a = page.string(), b = root.string() + "/";
    return a.compare(0, b.size(), b) == 0;
}

// Gives the web view the same rules as MayLoad in the form of prefixes. If the bundle cannot be
// resolved, only https remains.
std::vector<std::string> TkWebView::RequestPrefixes()
{
    std::vector<std::string> prefixes = {"https://"};
    const std::string bundle = Utils::getCurrentSDKBundle();
    std::error_code error;
    const std::filesystem::path root = bundle.empty() ? std::filesystem::path() : std::filesystem::weakly_canonical(bundle, error);
    if (!root.empty() && !error)
        prefixes.push_back("file://" + root.string() + "/");
    return prefixes;
}

CGRect TkWebView::FrameFor(int w, int h, int rotation)
{
    // The reported size may not match the SDK's rotation yet. With rotation 1 a size of 375 by 667
    // becomes 667 by 375, with rotation 0 a wide size is turned upright, and other cases stay as
    // they are.
    if ((w < h && rotation == 1) || (w > h && rotation == 0))
        return CGRectMake(0, 0, h, w);
    return CGRectMake(0, 0, w, h);
}

void TkWebView::initMe()
{
    TKView::initMe();
    m_Web = SdkViews::Make<UIWebView>(bounds());
    m_Web->setDelegate(this);
    m_Web->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    addSubview(m_Web);
    // The panel (its title and back button) stays above the page.
    if (UIView* panel = content())
        addSubview(panel);
}

void TkWebView::ShowRight2Left(int /*offsetX*/, int /*offsetY*/, TKView* upLevelView)
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    setFrame(FrameFor(int(screen.size.width), int(screen.size.height), TKSDK::instance().rotation()));
    setUpLevelView(upLevelView);
    // The page becomes a sibling above the screen that opened it, not a child of it.
    UIView* parent = upLevelView ? upLevelView->superview() : SdkInterface::rootView();
    if (parent)
        parent->addSubview(this);
    if (!m_Web)
        return;
    // The page was sized in initMe, before the frame for the current rotation was set, so it is
    // fitted again.
    m_Web->setFrame(bounds());
    const std::string address = AgreementAddress();
    if (!MayLoad(address))
    {
        ConsolePrintf("sdk: the agreement page is neither https nor in the SDK bundle: not loaded\n");
        // A refused address ends in the same alert as a failed load, so the user is told about it
        // too.
        webViewDidFailLoad(*m_Web, "the page is neither https nor in the SDK bundle");
        return;
    }
    NSURLRequest request;
    request.url = address;
    // Cached data is checked with the server before use; 60 s at first, then 12.
    request.ignoreLocalCache = true;
    request.timeoutSeconds = 60.0;
    request.timeoutSeconds = 12.0;
    // The prefixes have to be in place before the request starts.
    m_Web->setRequestPrefixes(RequestPrefixes());
    m_Web->loadRequest(request);
}

bool TkWebView::webViewShouldStartLoad(UIWebView& /*view*/, const NSURLRequest& request)
{
    // Later navigation, such as a link in the page, passes the same test as the first address.
    return MayLoad(request.url);
}

void TkWebView::webViewDidFailLoad(UIWebView& view, const std::string& errorText)
{
    // A status of 0 means that no status is available; -1 is shown in its place.
    const int code = view.status() != 0 ? view.status() : -1;
    generalIvalidInputAlert("页面加载出错", "错误码:" + std::to_string(code) + ", 错误信息:" + errorText, "确定");
}

// ---- registration

void RegisterLoginScreens()
{
    // The names must match the strings given to OpenSdkScreen, and this has to run before the
    // first screen is opened by name.
    RegisterSdkScreen("EntryView", [] { return SdkViews::Make<EntryView>(); });
    RegisterSdkScreen("MainView2", [] { return SdkViews::Make<MainView2>(); });
    RegisterSdkScreen("MainView", [] { return SdkViews::Make<MainView>(); });
    RegisterSdkScreen("FastLoginView", [] { return SdkViews::Make<FastLoginView>(); });
    RegisterSdkScreen("LoginTipView", [] { return SdkViews::Make<LoginTipView>(); });
    RegisterSdkScreen("OpenView", [] { return SdkViews::Make<OpenView>(); });
    RegisterSdkScreen("OpenMenuView", [] { return SdkViews::Make<OpenMenuView>(); });
    RegisterSdkScreen("DelUserConfirmView", [] { return SdkViews::Make<DelUserConfirmView>(); });
    RegisterSdkScreen("TkWebView", [] { return SdkViews::Make<TkWebView>(); });
    RegisterPhoneScreens();
}
} // namespace TKSDKLib
