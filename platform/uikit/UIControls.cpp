/*
 * Keeps views alive past the call that made them, and runs the text field, table, alert and toast
 * controls. An alert or toast is a tree of views, each handed to the keeper. Discarding one
 * detaches and hides it at once, moves the kept views of its tree to a second list and queues one
 * flush on the main queue to free them. The focused field, the open alerts and the current toast
 * are plain pointers at file level that own nothing, so the closing paths and the field's and
 * toast's destructors reset them. Changes reach the owner through the handlers it sets.
 */
#include "platform/uikit/UIControls.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace
{
// Keyed by the view's own address, so a raw pointer is enough to find its owner. The map is never
// deleted, so it can still be used during static destruction.
std::map<const UIView*, std::unique_ptr<UIView>>& Kept()
{
    static auto* s_kept = new std::map<const UIView*, std::unique_ptr<UIView>>();
    return *s_kept;
}

// Views here have left the kept map but still exist, so a method of the view that is running can
// finish before the flush.
std::vector<std::unique_ptr<UIView>>& Doomed()
{
    static auto* s_doomed = new std::vector<std::unique_ptr<UIView>>();
    return *s_doomed;
}

bool g_FlushQueued = false;
UITextField* g_Focused = nullptr;
std::vector<UIAlertView*> g_OpenAlerts;
UIToast* g_Toast = nullptr;

// Children before their parents, so that no freed parent is left in a child.
void CollectKept(UIView* view, std::vector<UIView*>& out)
{
    for (UIView* child : view->subviews())
        CollectKept(child, out);
    // A view that is not kept has another owner and is passed over, but its kept descendants are
    // still collected.
    if (Kept().count(view))
        out.push_back(view);
}

// Code points of UTF-8 text (a malformed byte counts as one).
size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters: E2 80 A2 counts as 1.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// The first `limit` code points.
std::string FirstCodePoints(const std::string& text, size_t limit)
{
    size_t seen = 0;
    // The cut falls on the lead byte of the first character past the limit, so no character is
    // split. With limit 2, one-byte, two-byte and one-byte characters are cut at i = 3.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == limit)
            return text.substr(0, i);
    return text;
}
}

void UIViewKeeper::Keep(std::unique_ptr<UIView> view)
{
    const UIView* key = view.get();
    if (key != nullptr)
        Kept()[key] = std::move(view);
}

void UIViewKeeper::Discard(UIView* view)
{
    if (view == nullptr)
        return;
    view->removeFromSuperview();
    view->setHidden(true);
    std::vector<UIView*> tree;
    CollectKept(view, tree);
    for (UIView* v : tree)
    {
        // The find cannot miss, since CollectKept lists only keys of this map. After the move the
        // erase drops an empty pointer, not the view.
        auto it = Kept().find(v);
        Doomed().push_back(std::move(it->second));
        Kept().erase(it);
    }
    if (!tree.empty() && !g_FlushQueued)
    {
        g_FlushQueued = true;
        DispatchMainAsync([] { UIViewKeeper::FlushDiscarded(); });
    }
}

bool UIViewKeeper::IsKept(const UIView* view)
{
    return Kept().count(view) != 0;
}

void UIViewKeeper::FlushDiscarded()
{
    // Cleared before anything is freed, so a Discard made from a view's destructor queues a flush
    // of its own.
    g_FlushQueued = false;
    std::vector<std::unique_ptr<UIView>> doomed;
    // The swap leaves the shared list empty, so destructors that discard more views do not append
    // to the list being cleared.
    doomed.swap(Doomed());
    doomed.clear();
}

size_t UIViewKeeper::KeptCount()
{
    return Kept().size();
}

// ---- text field

UITextField::~UITextField()
{
    // The focus is dropped without didEndEditing, so onEndEditing does not run for a field
    // destroyed while focused.
    if (g_Focused == this)
        g_Focused = nullptr;
}

void UITextField::setText(const std::string& text)
{
    // Unlike typed text, this does not call onChanged.
    m_Text = m_MaxLength > 0 ? FirstCodePoints(text, m_MaxLength) : text;
}

std::string UITextField::displayText() const
{
    if (!m_Secure)
        return m_Text;
    std::string dots;
    for (size_t i = CodePoints(m_Text); i > 0; --i)
        dots += "\xE2\x80\xA2";
    return dots;
}

std::string UITextField::tracedText() const
{
    if (!m_Secure && !m_KeptFromTraces)
        return m_Text;
    std::string dots;
    for (size_t i = CodePoints(m_Text); i > 0; --i)
        dots += "\xE2\x80\xA2";
    return dots;
}

bool UITextField::isFirstResponder() const
{
    return g_Focused == this;
}

void UITextField::becomeFirstResponder()
{
    if (g_Focused == this)
        return;
    // The old field gives up the focus first, so its end handler runs before this field's begin
    // handler.
    if (g_Focused != nullptr)
        g_Focused->resignFirstResponder();
    g_Focused = this;
    didBeginEditing();
}

void UITextField::resignFirstResponder()
{
    if (g_Focused != this)
        return;
    // Cleared before the handler runs, so the handler finds the field unfocused and a resign from
    // inside it returns at once.
    g_Focused = nullptr;
    didEndEditing();
}

UITextField* UITextField::focused()
{
    return g_Focused != nullptr && g_Focused->isShownInKeyWindow() ? g_Focused : nullptr;
}

void UITextField::insertText(const std::string& typed)
{
    if (typed.empty())
        return;
    std::string text = m_Text + typed;
    if (m_MaxLength > 0)
        text = FirstCodePoints(text, m_MaxLength);
    // A field already at its limit gets the same text back from the cut, and onChanged stays
    // silent. With limit 4, "abc" plus "de" gives "abcd" and is reported.
    if (text == m_Text)
        return;
    m_Text = text;
    if (onChanged)
        onChanged(*this);
}

void UITextField::deleteBackward()
{
    if (m_Text.empty())
        return;
    // Steps back over continuation bytes to the lead byte. For "a" and a three-byte character, end
    // goes 3, 2, 1 and the erase leaves "a".
    size_t end = m_Text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(m_Text[end]) & 0xC0) == 0x80)
        --end;
    m_Text.erase(end);
    if (onChanged)
        onChanged(*this);
}

void UITextField::returnKey()
{
    if (shouldReturn())
        resignFirstResponder();
}

void UITextField::didBeginEditing()
{
    if (onBeginEditing)
        onBeginEditing(*this);
}

void UITextField::didEndEditing()
{
    if (onEndEditing)
        onEndEditing(*this);
}

bool UITextField::shouldReturn()
{
    return onShouldReturn ? onShouldReturn(*this) : true;
}

// ---- table

void UITableView::reloadData()
{
    // The count is cached, and every row check uses the cached one, so a change in the data source
    // shows only after a reload. A negative count becomes 0.
    m_Rows = numberOfRows ? std::max(0, numberOfRows()) : 0;
    if (m_Selected >= m_Rows)
        m_Selected = -1;
    // Clamps the old offset again, since fewer rows may leave it past the new end.
    setContentOffset(m_Offset);
}

std::string UITableView::rowText(int row) const
{
    return row >= 0 && row < m_Rows && textForRow ? textForRow(row) : std::string();
}

std::string UITableView::rowDetail(int row) const
{
    return row >= 0 && row < m_Rows && detailForRow ? detailForRow(row) : std::string();
}

void UITableView::selectRow(int row)
{
    m_Selected = row >= 0 && row < m_Rows ? row : -1;
}

void UITableView::setContentOffset(double offset)
{
    // 20 rows of 44 in a view 400 high give 880 - 400 = 480; rows that all fit give 0. A NaN would
    // pass through std::clamp, hence the finite test.
    const double most = std::max(0.0, m_Rows * m_RowHeight - frame().size.height);
    m_Offset = std::isfinite(offset) ? std::clamp(offset, 0.0, most) : 0.0;
}

void UITableView::scrollToRow(int row)
{
    if (row < 0 || row >= m_Rows)
        return;
    // Scrolls no further than needed, and not at all for a row in full view. Row 12 of height 44
    // in a view 400 high at offset 0 ends at 572, so the offset becomes 172.
    const double top = row * m_RowHeight;
    const double height = frame().size.height;
    if (top < m_Offset)
        setContentOffset(top);
    else if (top + m_RowHeight > m_Offset + height)
        setContentOffset(top + m_RowHeight - height);
}

int UITableView::rowAtPoint(const CGPoint& point) const
{
    if (!pointInside(point))
        return -1;
    // The point is relative to the view, so the scroll is added: y 10 at offset 100 gives 110 / 44
    // = 2.5, row 2. setRowHeight keeps the divisor at 1 or more.
    const int row = static_cast<int>(std::floor((point.y + m_Offset) / m_RowHeight));
    return row >= 0 && row < m_Rows ? row : -1;
}

void UITableView::touchBeganAt(const CGPoint& /*point*/)
{
    m_Dragged = 0.0;
}

void UITableView::touchMovedBy(double /*dx*/, double dy)
{
    // Adds up distance in both directions, so 5 down and 5 back count as 10 and the touch is no
    // tap.
    m_Dragged += std::fabs(dy);
    setContentOffset(m_Offset - dy);
}

void UITableView::touchUpInsideAt(const CGPoint& point)
{
    // A drag scrolls; only a tap that stayed put selects.
    if (m_Dragged > 8.0)
        return;
    const int row = rowAtPoint(point);
    if (row < 0)
        return;
    m_Selected = row;
    if (onSelect)
    {
        // Called through a copy, so a handler that replaces onSelect does not destroy the function
        // that is running.
        auto select = onSelect;
        select(*this, row);
    }
}

// ---- alert

UIAlertView* UIAlertView::Show(const std::string& title, const std::string& message, const std::string& cancel,
                               const std::vector<std::string>& others, std::function<void(int index)> pressed)
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    UIAlertView* alert = UIViewKeeper::Make<UIAlertView>();
    alert->setFrame(screen);
    alert->setBackgroundColor(UIColor{0.0f, 0.0f, 0.0f, 0.4f});
    alert->m_Title = title;
    alert->m_Message = message;
    if (!cancel.empty())
        alert->m_Buttons.push_back(cancel);
    alert->m_Buttons.insert(alert->m_Buttons.end(), others.begin(), others.end());
    // Without a cancel button numbering starts at 1, so 0 stays reserved for cancel. The
    // stand-alone "OK" below takes 0.
    alert->m_FirstIndex = cancel.empty() ? 1 : 0;
    if (alert->m_Buttons.empty())
    {
        alert->m_Buttons.push_back("OK");
        alert->m_FirstIndex = 0;
    }
    alert->m_Pressed = std::move(pressed);

    const double w = 280.0;
    const double h = 150.0;
    auto* box = UIViewKeeper::Make<UIView>(
        CGRectMake(std::floor((screen.size.width - w) / 2), std::floor((screen.size.height - h) / 2), w, h));
    box->setBackgroundColor(UIColor{0.96f, 0.96f, 0.96f, 1.0f});
    box->setCornerRadius(12.0);
    alert->addSubview(box);
    auto* titleLabel = UIViewKeeper::Make<UILabel>(CGRectMake(16, 12, w - 32, 26));
    titleLabel->setText(title);
    titleLabel->setCentred(true);
    titleLabel->setFontSize(17.0);
    box->addSubview(titleLabel);
    auto* messageLabel = UIViewKeeper::Make<UILabel>(CGRectMake(16, 40, w - 32, 56));
    messageLabel->setText(message);
    messageLabel->setCentred(true);
    messageLabel->setNumberOfLines(0);
    messageLabel->setFontSize(14.0);
    box->addSubview(messageLabel);
    const size_t count = alert->m_Buttons.size();
    // Two buttons get (280 - 16) / 2 = 132 each: they start at 8 and 140 and are 128 wide, with a
    // gap of 4.
    const double bw = (w - 16.0) / static_cast<double>(count);
    for (size_t i = 0; i < count; ++i)
    {
        auto* button = UIViewKeeper::Make<UIButton>(CGRectMake(8 + bw * static_cast<double>(i), h - 46, bw - 4, 38));
        button->setTitle(alert->m_Buttons[i]);
        button->setTitleColor(UIColor{0.0f, 0.48f, 1.0f, 1.0f});
        button->setTag(alert->m_FirstIndex + static_cast<int>(i));
        button->setAction([alert](UIButton& sender) { alert->dismissWithClickedButtonIndex(sender.tag()); });
        box->addSubview(button);
    }
    if (UIWindow* window = UIWindow::keyWindow())
        window->addSubview(alert);
    g_OpenAlerts.push_back(alert);
    return alert;
}

void UIAlertView::dismissWithClickedButtonIndex(int index)
{
    // The alert exists until the flush, so a second press can still arrive; the flag makes the
    // handler run once.
    if (m_Closed)
        return;
    m_Closed = true;
    g_OpenAlerts.erase(std::remove(g_OpenAlerts.begin(), g_OpenAlerts.end(), this), g_OpenAlerts.end());
    // Moved out and called last, when the alert has left the open list, so a handler may show
    // another alert or ask for Topmost.
    std::function<void(int)> pressed = std::move(m_Pressed);
    UIViewKeeper::Discard(this);
    if (pressed)
        pressed(index);
}

UIAlertView* UIAlertView::Topmost()
{
    return g_OpenAlerts.empty() ? nullptr : g_OpenAlerts.back();
}

size_t UIAlertView::OpenCount()
{
    return g_OpenAlerts.size();
}

// ---- toast

UIToast* UIToast::Show(const std::string& text, double seconds)
{
    if (g_Toast != nullptr)
    {
        UIViewKeeper::Discard(g_Toast);
        g_Toast = nullptr;
    }
    const CGRect screen = UIScreen::mainScreen().bounds();
    const double w = std::min(screen.size.width - 40.0, 420.0);
    const double h = 40.0;
    UIToast* toast = UIViewKeeper::Make<UIToast>();
    toast->setFrame(CGRectMake(std::floor((screen.size.width - w) / 2), screen.size.height - h - 48.0, w, h));
    toast->setBackgroundColor(UIColor{0.1f, 0.1f, 0.1f, 0.8f});
    toast->setCornerRadius(10.0);
    toast->setUserInteractionEnabled(false);
    toast->m_Text = text;
    auto* label = UIViewKeeper::Make<UILabel>(CGRectMake(12, 0, w - 24, h));
    label->setText(text);
    label->setTextColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    label->setCentred(true);
    label->setFontSize(15.0);
    toast->addSubview(label);
    if (UIWindow* window = UIWindow::keyWindow())
        window->addSubview(toast);
    g_Toast = toast;
    // Shown for its time, then a quarter second's fade before it goes.
    toast->m_Timer = NSTimer::scheduledTimer(seconds > 0.0 ? seconds : kDefaultSeconds, false, [toast](NSTimer&) {
        UIViewAnimation::animate(
            0.25, [toast] { toast->setAlpha(0.0); },
            [toast](bool) {
                // A toast replaced during its fade was already discarded by Show, so it must not
                // be discarded again or clear the newer toast's pointer.
                if (g_Toast == toast)
                {
                    g_Toast = nullptr;
                    UIViewKeeper::Discard(toast);
                }
            });
    });
    return toast;
}

UIToast* UIToast::Current()
{
    return g_Toast;
}

UIToast::~UIToast()
{
    // The timer's callback holds a raw pointer to this toast, so it must not fire once the toast
    // is gone.
    if (m_Timer)
        m_Timer->invalidate();
    if (g_Toast == this)
        g_Toast = nullptr;
}
