#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/AccountViewKit.h"

#include <cstdio>

#include "iOSTarnekSDK/TKSDKLib/InnerObject.h"
#include "iOSTarnekSDK/TKSDKLib/NetWorkRoute.h"
#include "iOSTarnekSDK/TKSDKLib/TKSDK.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIViewAnimation.h"

namespace TKSDKLib
{
UIView* FindTagged(UIView* root, int tag)
{
    if (!root)
        return nullptr;
    if (root->tag() == tag)
        return root;
    for (UIView* child : root->subviews())
        if (UIView* found = FindTagged(child, tag))
            return found;
    return nullptr;
}

std::string FieldText(const UIView* field)
{
    const auto* text = dynamic_cast<const UITextField*>(field);
    return text ? text->text() : std::string();
}

void SetFieldText(UIView* field, const std::string& text)
{
    if (auto* native = dynamic_cast<UITextField*>(field))
        native->setText(text);
}

void ResignField(UIView* field)
{
    if (auto* native = dynamic_cast<UITextField*>(field))
        native->resignFirstResponder();
}

void SmsCountdown::start(UIButton* button)
{
    m_Left = kSeconds;
    stop();
    if (button != m_Button || !m_Button)
    {
        m_Button = button;
        if (button)
            m_NormalTitle = button->title();
    }
    m_DisabledTitle = m_Label;
    if (m_Button)
        m_Button->setEnabled(false);
    ShowTitle();
    // The block holds the timer weakly: the countdown is the one owner.
    m_Timer = NSTimer::scheduledTimer(1.0, true, [this](NSTimer& timer) { tick(timer); });
}

void SmsCountdown::stop()
{
    if (m_Timer)
        m_Timer->invalidate();
    m_Timer.reset();
}

bool SmsCountdown::running() const
{
    return m_Timer && m_Timer->isValid();
}

void SmsCountdown::tick(const NSTimer& timer)
{
    if (!m_Timer || &timer != m_Timer.get())
        return;
    --m_Left;
    char text[32];
    std::snprintf(text, sizeof text, " %d", m_Left);
    m_DisabledTitle = m_Label + text;
    if (m_Left <= 0)
    {
        m_Left = 0;
        m_Timer->invalidate();
        m_Timer.reset();
        m_DisabledTitle = m_Label;
        if (m_Button)
            m_Button->setEnabled(true);
    }
    ShowTitle();
}

void SmsCountdown::ShowTitle()
{
    // The platform's button has one title: the disabled one while disabled.
    if (m_Button)
        m_Button->setTitle(m_Button->isEnabled() ? m_NormalTitle : m_DisabledTitle);
}

void RequestVerificationCode(const UIView* screen, const std::string& target, bool email, const std::string& operation,
                             CodeRequestSteps steps)
{
    auto steps_ = std::make_shared<CodeRequestSteps>(std::move(steps));
    auto onRand = [screen, target, email, operation, steps_](int code, Text value, Text message) {
        if (!SdkViews::IsAlive(screen))
            return;
        if (code != 0)
        {
            if (steps_->randRefused)
                steps_->randRefused(code, message.value_or(std::string()));
            return;
        }
        auto sign = Utils::RSARandSign(value.value_or(std::string()), InnerObject::instance().Identity().appSecret);
        if (!sign)
        {
            if (steps_->signFailed)
                steps_->signFailed();
            return;
        }
        if (steps_->sending)
            steps_->sending();
        auto onSent = [screen, steps_](int sent) {
            if (SdkViews::IsAlive(screen) && steps_->done)
                steps_->done(sent);
        };
        if (email)
            NetWorkRoute::instance().accessRequestEmail(target, std::string(), operation, *sign, onSent);
        else
            NetWorkRoute::instance().accessRequestSms(target, std::string(), operation, *sign, onSent);
    };
    if (email)
        NetWorkRoute::instance().accessEmailRandSign(std::string(), target, operation, onRand);
    else
        NetWorkRoute::instance().accessSmsRandSign(std::string(), target, operation, onRand);
}

ITKSDKDelegate* SdkDelegate()
{
    return TKSDK::instance().delegate();
}

std::optional<std::string> ProtectPassword(const std::string& password)
{
    return Utils::PWDexporter(password, InnerObject::instance().Identity().appSecret);
}
} // namespace TKSDKLib
