/*
 * Holds the state shared by the SDK's open interface, shows alerts and the busy indicator, and
 * closes the interface. The root view and the indicator are kept as raw pointers in one
 * process-wide state, and the closing methods at the end clear both as soon as the root view is
 * discarded. Alerts go through SdkAlertBox with texts from SdkText, and a server error code is
 * first mapped to a text key. The indicator calls do nothing until an indicator has been set.
 */
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"

#include <map>

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"

namespace TKSDKLib
{
namespace
{
// The pointers here don't own their views, so whoever discards one of these views has to clear its
// pointer too.
struct InterfaceState
{
    CGRect winRect;
    UIView* rootView = nullptr;
    TKIndicator* indicator = nullptr;
    UIView* openview = nullptr;
    bool gesturesDisabled = false;
};
InterfaceState& State()
{
    // Created on first use, so it is ready even for a call made during static initialisation.
    static InterfaceState s_state;
    return s_state;
}
} // namespace

CGRect SdkInterface::winRect() { return State().winRect; }
void SdkInterface::setWinRect(const CGRect& rect) { State().winRect = rect; }
UIView* SdkInterface::rootView() { return State().rootView; }
void SdkInterface::setRootView(UIView* view) { State().rootView = view; }
TKIndicator* SdkInterface::indicator() { return State().indicator; }
void SdkInterface::setIndicator(TKIndicator* indicator) { State().indicator = indicator; }
UIView* SdkInterface::openview() { return State().openview; }
void SdkInterface::setOpenview(UIView* view) { State().openview = view; }
bool SdkInterface::gesturesDisabled() { return State().gesturesDisabled; }
void SdkInterface::setGesturesDisabled(bool disabled) { State().gesturesDisabled = disabled; }

void SdkInterface::Reset()
{
    // Only forgets the pointers; the views themselves are neither removed nor freed.
    State() = InterfaceState();
}

// Looks the code up in a fixed table, so 10003 gives "pwd_error". An unlisted code such as 10025
// gives an empty string, never null, so callers can test the first character directly.
const char* TKAlertView::ErrorKey(int32_t code)
{
    static const std::map<int32_t, const char*> kKeys = {
        {10001, "appid_invalid"}, {10002, "account_error"}, {10003, "pwd_error"}, {10004, "token_invalid"},
        {10005, "guest_init_error"}, {10006, "other_error"}, {10007, "account_already_upgrade"},
        {10008, "sms_error"}, {10009, "account_exist"}, {10010, "reg_error"}, {10011, "account_not_exist"},
        {10012, "cellphone_invalid"}, {10013, "communication_error"}, {10014, "guest_upgrade_failed"},
        {10015, "cellphone_beused"}, {10016, "email_beused"}, {10017, "account_already_bind_cellphone"},
        {10018, "account_already_bind_email"}, {10019, "noaccount_bind_this_cellphone"},
        {10020, "noaccount_bind_this_email"}, {10021, "status_error"}, {10022, "db_error"},
        {10023, "appid_exist"}, {10024, "account_not_bind_phone"}, {10026, "cellphone_not_unbind"},
        {10027, "picture_error"}, {10028, "param_error"}, {10030, "sms_frequent"}, {10032, "redis_cache_failed"},
        {10033, "pay_samething_twice"}, {10034, "order_invalid"}, {10035, "billid_not_exist_or_invalid"},
        {10036, "bid_error"}, {10037, "receipt_invalid"}, {10038, "sig_is_invalid"},
        {10039, "receipt_match_other_billid"}, {10040, "appkey_invalid"}, {10041, "product_id_invalid"},
        {10042, "product_amount_error"}, {10043, "apple_no_replay"}, {10044, "receipt_already_check_succ"},
        {10045, "version_not_match"}, {10065, "uuid_invalid_error"}, {10066, "genrate_token_error"},
        {10067, "request_frequent"}, {10068, "version_out_of_date"}, {10069, "generate_sig_error"},
        {10070, "sms_limit_error"}, {10071, "pws_change_load_token_change"}, {10072, "account_forbid_login"},
        {10077, "smscaptcha_rand_sign_invalid"}, {10078, "smscaptcha_operation_invalid"},
        {10079, "user_can_not_unbind"}, {10080, "user_can_not_bind"}, {10099, "invalid_third_login_platform"},
        {10100, "invalid_third_login_account"}, {10101, "invalid_token"}, {10110, "invalid_emial_rand_number"},
        {10111, "get_authon_code_too_often"}, {10112, "third_platform_login_failed"}, {10114, "wx_login_failed"},
        {10115, "wx_authon_failed"}, {10133, "invalid_wx_config"}, {10136, "preview_version_only"},
        {10137, "sina_init_error"}, {10138, "sina_auth_response_error"}, {10139, "sina_parse_response_error"},
        {10140, "qq_init_error"}, {10141, "qq_auth_response_error"}, {10142, "qq_parse_response_error"},
        {10143, "not_tarnek_account_charge_error"}, {-9999, "error_network"},
    };
    auto it = kKeys.find(code);
    return it == kKeys.end() ? "" : it->second;
}

void TKAlertView::showAlertView(const std::string& message)
{
    // The OK button is passed as one of the other buttons and the cancel text is left empty. No
    // handler is given, so pressing it just closes the alert.
    SdkAlertBox::Show(SdkAlert{SdkText("alert_title"), message, std::string(), {SdkText("alert_ok")}});
}

void TKAlertView::showAlertView(const std::string& message, int32_t errorCode)
{
    const char* key = ErrorKey(errorCode);
    // A known code takes precedence over the message passed in, which is used only for unlisted
    // codes. If the code is listed but the string table lacks its text, SdkText returns the key
    // and the user sees that.
    showAlertView(*key ? SdkText(key) : message);
}

void TKAlertView::showIndicator()
{
    TKIndicator* i = SdkInterface::indicator();
    if (!i)
        return;
    i->setHidden(false);
    // Adding it again to the same parent moves it above views added since, which would otherwise
    // cover it.
    if (UIView* parent = i->superview())
        parent->addSubview(i);  // to the front
    i->startAnimating();
}

void TKAlertView::hideIndicator()
{
    TKIndicator* i = SdkInterface::indicator();
    if (!i)
        return;
    i->setHidden(true);
    i->stopAnimating();
}

// Builds a 98 by 98 box in the middle of the given frame. For a 480 by 320 frame its origin is
// (191, 111). The position is computed once here, so a later change of the indicator's frame
// doesn't centre it again.
TKIndicator::TKIndicator(const CGRect& frame) : UIView(frame)
{
    const double w = frame.size.width, h = frame.size.height;
    m_Box = SdkViews::Make<UIView>(CGRectMake((w - 98.0) * 0.5, (h - 98.0) * 0.5, 98.0, 98.0));
    m_Box->setBackgroundColor(UIColor{0.2f, 0.2f, 0.2f, 0.9f});
    m_Box->setCornerRadius(10.0);
    addSubview(m_Box);
    // As large as the box but shifted up by 10, which puts its centre at y = 39 and leaves room
    // for the label that starts at y = 67.
    m_Spinner = SdkViews::Make<UIImageView>(CGRectMake(0.0, -10.0, 98.0, 98.0));
    // Starts hidden to match m_Animating being false; startAnimating and stopAnimating change the
    // two together.
    m_Spinner->setHidden(true);
    m_Box->addSubview(m_Spinner);
    auto* label = SdkViews::Make<UILabel>(CGRectMake(12.0, 67.0, 75.0, 13.0));
    label->setFontSize(12.0);
    // The text is read once, so an indicator that already exists keeps its language when the SDK's
    // language changes.
    label->setText(SdkText("indicator_info"));
    label->setTextColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    m_Box->addSubview(label);
}

void TKIndicator::startAnimating()
{
    m_Spinner->setHidden(false);
    m_Animating = true;
}

void TKIndicator::stopAnimating()
{
    m_Animating = false;
    m_Spinner->setHidden(true);
}
} // namespace TKSDKLib

// The stored accounts' part in closing the interface.
namespace TKSDKLib
{
// Closes the interface and then shows the login tip in the view that contained it. Gestures are
// enabled again even when no interface is open.
void InnerObject::hideUser()
{
    SdkInterface::setGesturesDisabled(false);
    UIView* root = SdkInterface::rootView();
    if (!root)
        return;
    // Has to be read before Discard, which takes the root view out of its superview.
    UIView* parent = root->superview();
    SdkViews::Discard(root);
    SdkInterface::setRootView(nullptr);
    // The busy indicator lives inside the root view and goes with it.
    SdkInterface::setIndicator(nullptr);
    // Runs after the shared state is cleared, so the tip view finds no root view or indicator left
    // over. A root view that was never attached gives no parent, and then no tip is shown.
    if (parent)
        TKSDK::instance().ShowLoginTipView(parent);
}

// Closes the interface without the login tip and leaves the gesture flag as it is. A second call
// finds no root view and does nothing.
void InnerObject::closeRootView()
{
    UIView* root = SdkInterface::rootView();
    if (!root)
        return;
    SdkViews::Discard(root);
    // The discarded view is freed on a later turn, so keeping the pointer would leave it dangling;
    // the indicator inside it goes the same way.
    SdkInterface::setRootView(nullptr);
    SdkInterface::setIndicator(nullptr);
}
} // namespace TKSDKLib
