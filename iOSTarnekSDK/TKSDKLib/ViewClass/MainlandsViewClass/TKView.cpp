/*
 * Builds a screen from a named layout and runs its panel's life: load, prepare, slide in, dodge
 * the keyboard, slide out. Load picks the view through a registry of factories, hands it the
 * layout's content and buttons, then calls initMe, which measures the panel. ShowRight2Left and
 * onBackClick work from those measurements, so they come after initMe. The resting frame stored by
 * ShowRight2Left is also what the text field callbacks return the panel to after a keyboard shift.
 */
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"

#include <cstring>
#include <set>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkScreenRegistry.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKAlertView.h"
#include "platform/uikit/UIScreen.h"

namespace TKSDKLib
{
namespace
{
// The map is created on first use and never deleted, so registration works during static
// initialisation and the map outlives other static objects at exit.
std::map<std::string, TKView::Factory>& Factories()
{
    static auto* s_factories = new std::map<std::string, TKView::Factory>();
    return *s_factories;
}

// Compares the reported class name and not the C++ type, so a subclass that reports a name of its
// own does not count as its base.
bool ExactlyOf(const UIView* view, const char* name)
{
    return std::strcmp(view->className(), name) == 0;
}
} // namespace

// Registering a name again replaces the earlier factory.
void TKView::RegisterClass(const std::string& name, Factory factory)
{
    Factories()[name] = std::move(factory);
}

bool TKView::HasClass(const std::string& name)
{
    return Factories().count(name) != 0;
}

// The previous panel leaves the view tree before the new one joins, so two panels are never
// attached through here. Null just removes the current one. The measured width and height stay as
// they were until initMe runs again.
void TKView::setContent(UIView* content)
{
    if (m_Content)
        m_Content->removeFromSuperview();
    m_Content = content;
    if (content)
        addSubview(content);
}

// Needs the content set beforehand, since the panel size, the rounded corners and the search for
// input fields all read it. Without content the size keeps its old value and the field list is
// empty.
void TKView::initMe()
{
    setFrame(SdkInterface::winRect());
    setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 0.0f});
    if (m_Content)
        m_Content->setCornerRadius(4.0);
    setUserInteractionEnabled(true);
    m_OffsetX = 0;
    m_OffsetY = 0;
    m_UpLevelView = nullptr;
    if (m_Content)
    {
        // The size is cut to whole points, so a panel 300.8 wide counts as 300 in the later
        // centring and animation frames.
        m_Width = int(m_Content->frame().size.width);
        m_Height = int(m_Content->frame().size.height);
    }
    initCornerSubViews();
    m_TextFields = hasInputFields();
    for (SdkTextField* field : m_TextFields)
        field->setDelegate(this);
    m_MainScreenHeight = float(UIScreen::mainScreen().bounds().size.height);
    m_NormalKeyBoardHeight = KeyboardHeightFor(m_MainScreenHeight);
}

// Estimates the keyboard as half the screen height, capped at 640: a height of 667 gives 333.5,
// and 1366 gives 640 instead of 683.
float TKView::KeyboardHeightFor(float mainScreenHeight)
{
    const float half = mainScreenHeight * 0.5f;
    return half < 640.0f ? half : 640.0f;
}

void TKView::initCornerSubViews()
{
    if (!m_Content)
        return;
    for (UIView* child : m_Content->subviews())
        if (ExactlyOf(child, "UIButton") || ExactlyOf(child, "UIView") || ExactlyOf(child, "UILabel"))
            child->setCornerRadius(2.5);
}

std::vector<SdkTextField*> TKView::hasInputFields() const
{
    std::vector<SdkTextField*> fields;
    if (!m_Content)
        return fields;
    // Looks exactly two levels down: fields inside a plain UIView that is a direct child of the
    // panel. A field placed directly in the panel is not found and gets no delegate from initMe.
    // The keyboard calculation relies on this nesting, because it reads the position of the
    // field's container as a position within the panel.
    for (UIView* child : m_Content->subviews())
        if (ExactlyOf(child, "UIView"))
            for (UIView* inner : child->subviews())
                // Only the SDK's own fields can take this view as their delegate.
                if (ExactlyOf(inner, "UITextField"))
                    if (auto* field = dynamic_cast<SdkTextField*>(inner))
                        fields.push_back(field);
    return fields;
}

void TKView::generalIvalidInputAlert(const std::string& title, const std::string& message, const std::string& button)
{
    SdkAlertBox::Show(SdkAlert{title, message, button, {}});
}

void TKView::generalIvalidInputAlert2(const std::string& titleKey, const std::string& messageKey,
                                      const std::string& buttonKey)
{
    generalIvalidInputAlert(SdkText(titleKey), SdkText(messageKey), SdkText(buttonKey));
}

// The result is the panel's top left corner when centred, not its midpoint. A 300 by 200 panel in
// a 375 by 667 window gives x = 75 / 2 = 37 and y = 467 / 2 = 233. A panel larger than the window
// gives negative values.
CGPoint TKView::CentreFor(const CGRect& window, int width, int height)
{
    CGPoint centre;
    // Truncated to whole points, then halved with integer division (towards zero).
    centre.x = double(int(window.size.width - width) / 2);
    centre.y = double(int(window.size.height - height) / 2);
    return centre;
}

void TKView::ShowRight2Left(int offsetX, int offsetY, TKView* upLevelView)
{
    m_OffsetX = offsetX;
    m_OffsetY = offsetY;
    m_UpLevelView = upLevelView;
    // The new view joins the opener's parent, becoming its sibling and not its child; with no
    // opener it goes under the SDK's root view.
    UIView* parent = upLevelView ? upLevelView->superview() : SdkInterface::rootView();
    if (parent)
        parent->addSubview(this);
    if (!m_Content)
        return;
    const CGPoint c = CentreFor(SdkInterface::winRect(), m_Width, m_Height);
    // The start state is set before the animation begins: invisible and displaced by the offset.
    // With a centred x of 37 and an offset of 375, the panel travels from 412 to 37.
    m_Content->setAlpha(0.0);
    m_Content->setFrame(CGRectMake(c.x + offsetX, c.y + offsetY, m_Width, m_Height));
    m_OriginFrame = CGRectMake(c.x, c.y, m_Width, m_Height);
    SdkAnimator::instance().Animate(m_Content, "show", 0.5, m_OriginFrame, 1.0);
}

void TKView::onBackClick()
{
    // With no panel there is nothing to animate, so clean-up and removal happen at once. Otherwise
    // they wait for the end of the slide. In both cases finiMe runs before Discard, so overrides
    // still have a whole view to work with.
    if (!m_Content)
    {
        finiMe();
        SdkViews::Discard(this);
        return;
    }
    const CGPoint c = CentreFor(SdkInterface::winRect(), m_Width, m_Height);
    SdkAnimator::instance().Animate(m_Content, "back", 0.5,
                                    CGRectMake(c.x + m_OffsetX, c.y + m_OffsetY, m_Width, m_Height), 0.0, [this] {
                                        finiMe();
                                        SdkViews::Discard(this);
                                    });
}

// Limit is the lowest container bottom, in panel coordinates, that stays 16 points clear of the
// keyboard. With a screen of 667, a panel of 300 and a keyboard of 333.5, top is 183.5 and limit
// is 134. A bottom of 134 needs no shift; a bottom of 200 gives 200 - 134 + 2 = 68. A limit of
// zero or less skips the early return, and the final line keeps the result from going negative.
float TKView::KeyboardShift(float mainScreenHeight, float panelHeight, float keyboardHeight, float containerBottom)
{
    const float top = mainScreenHeight * 0.5f - panelHeight * 0.5f;
    const float limit = mainScreenHeight - top - keyboardHeight - 16.0f;
    if (limit > 0.0f && containerBottom <= limit)
        return 0.0f;
    const float shift = containerBottom - limit + 2.0f;
    return shift <= 0.0f ? 0.0f : shift;
}

void TKView::textFieldDidBeginEditing(SdkTextField* field)
{
    if (!m_Content || !field || !field->superview())
        return;
    const UIView* container = field->superview();
    const float bottom = float(container->frame().origin.y) + float(container->bounds().size.height);
    const float shift =
        KeyboardShift(m_MainScreenHeight, float(m_Content->frame().size.height), m_NormalKeyBoardHeight, bottom);
    if (shift <= 0.0f)
        return;
    CGRect moved = m_Content->frame();
    moved.origin.y -= shift;
    SdkAnimator::instance().Animate(m_Content, "changeContentHeight", 0.5, moved, std::nullopt);
}

void TKView::textFieldDidEndEditing(SdkTextField* /*field*/)
{
    // A panel that is not above its resting place was not shifted, so no animation is started for
    // it.
    if (m_Content && m_Content->frame().origin.y < m_OriginFrame.origin.y)
        SdkAnimator::instance().Animate(m_Content, "resetFrameHeight", 0.5, m_OriginFrame, std::nullopt);
}

bool TKView::textFieldShouldReturn(SdkTextField* field)
{
    if (field)
        field->resignFirstResponder();
    return true;
}

// An empty function means the name is unknown; Load tests for that. An override that adds names
// should fall back to this one to keep "onBackClick".
std::function<void()> TKView::actionNamed(const std::string& name)
{
    if (name == "onBackClick")
        return [this] { onBackClick(); };
    return nullptr;
}

TKView* TKView::Load(const std::string& name, const std::string* address)
{
    auto layout = LoadSdkLayout(name);
    if (!layout)
        return nullptr;
    // Must come before the lookup, or a screen with its own class could be missed and built as a
    // plain TKView. That fallback carries the layout's name as its class name.
    EnsureSdkScreensRegistered();
    auto factory = Factories().find(name);
    TKView* view = factory != Factories().end() ? factory->second() : SdkViews::Make<TKView>(name);
    view->setContent(layout->content);
    view->m_Buttons = layout->buttons;
    for (const SdkLayoutButton& b : view->m_Buttons)
    {
        if (b.action.empty())
            continue;
        auto action = view->actionNamed(b.action);
        // An unknown action is logged and its button left without one; the rest of the screen
        // still loads.
        if (!action)
        {
            ConsolePrintf("sdk: %s has no action %s yet\n", name.c_str(), b.action.c_str());
            continue;
        }
        b.button->setAction([action](UIButton&) { action(); });
    }
    // Comes last because preparation reads the content attached above. Both overloads are virtual,
    // so the screen's own version runs.
    if (address)
        view->initMe(*address);
    else
        view->initMe();
    return view;
}

TKView* TKView::Open(const std::string& name, int offsetX, int offsetY, TKView* upLevelView)
{
    TKView* view = Load(name);
    if (view)
        view->ShowRight2Left(offsetX, offsetY, upLevelView);
    return view;
}
} // namespace TKSDKLib
