#pragma once
// The controls screens are built of beyond labels, images and buttons: single-line text
// fields that take the keyboard's text while focused, tables of text rows, modal alerts and
// short toasts. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class NSTimer;

// Views made by code that outlives the call that made them (alerts, toasts, layout trees):
// kept here, and freed on a later main-queue turn once discarded, so a view can discard
// itself from its own button's action.
class UIViewKeeper
{
public:
    template <typename T, typename... Args>
    static T* Make(Args&&... args)
    {
        std::unique_ptr<T> view(new T(std::forward<Args>(args)...));
        T* raw = view.get();
        Keep(std::move(view));
        return raw;
    }
    static void Keep(std::unique_ptr<UIView> view);
    // Takes the view from its superview and hides it; it and every kept view under it are
    // freed later. A view not kept here is only removed.
    static void Discard(UIView* view);
    static bool IsKept(const UIView* view);
    // Frees what was discarded (the main queue does it; tests call it).
    static void FlushDiscarded();
    static size_t KeptCount();
};

// A single-line text field. Tapping it takes the focus; the keyboard's text (typed keys in a
// window, the --input lines "type" and "return") reaches the focused field only.
class UITextField : public UIView
{
public:
    using UIView::UIView;
    ~UITextField() override;
    const char* className() const override { return "UITextField"; }

    const std::string& text() const { return m_Text; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_Placeholder; }
    void setPlaceholder(const std::string& text) { m_Placeholder = text; }
    // A secure field shows a dot per character, on screen and in traces.
    bool isSecureTextEntry() const { return m_Secure; }
    void setSecureTextEntry(bool secure) { m_Secure = secure; }
    UIColor textColor() const { return m_TextColour; }
    void setTextColor(const UIColor& colour) { m_TextColour = colour; }
    // Characters (code points) kept at most; 0 for no limit.
    size_t maxLength() const { return m_MaxLength; }
    void setMaxLength(size_t length) { m_MaxLength = length; }
    // What is drawn: the text, dots for a secure one.
    std::string displayText() const;
    // A field whose text stays out of traces though it is drawn as typed (a verification code).
    bool isKeptFromTraces() const { return m_KeptFromTraces; }
    void setKeptFromTraces(bool kept) { m_KeptFromTraces = kept; }
    // What a trace shows: dots for a secure field or one kept from traces, else the text.
    std::string tracedText() const;

    bool isFirstResponder() const;
    // Takes the focus from any other field.
    void becomeFirstResponder();
    void resignFirstResponder();
    // The focused field while it is shown in the key window; null otherwise.
    static UITextField* focused();

    // Keyboard input to this field: text is appended (up to the limit), a backspace takes the
    // last character, return asks shouldReturn (default: give up the focus).
    void insertText(const std::string& typed);
    void deleteBackward();
    void returnKey();

    // What the owner hears; each may be empty.
    std::function<void(UITextField&)> onBeginEditing;
    std::function<void(UITextField&)> onEndEditing;
    std::function<void(UITextField&)> onChanged;
    // True when the field should give up the focus (the default without a handler).
    std::function<bool(UITextField&)> onShouldReturn;

    void touchUpInside() override { becomeFirstResponder(); }

protected:
    // Overridable forms of the handlers (a screen class may be the field's delegate).
    virtual void didBeginEditing();
    virtual void didEndEditing();
    virtual bool shouldReturn();

private:
    std::string m_Text;
    std::string m_Placeholder;
    UIColor m_TextColour{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_Secure = false;
    bool m_KeptFromTraces = false;
    size_t m_MaxLength = 0;
};

// A plain table: rows of text (and an optional detail text on the right) of one height,
// scrolled by dragging; a tap selects a row and tells onSelect.
class UITableView : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "UITableView"; }

    std::function<int()> numberOfRows;
    std::function<std::string(int row)> textForRow;
    std::function<std::string(int row)> detailForRow;
    std::function<void(UITableView&, int row)> onSelect;

    // Asks the data source again; the selection stays when its row still exists.
    void reloadData();
    int rowCount() const { return m_Rows; }
    std::string rowText(int row) const;
    std::string rowDetail(int row) const;
    double rowHeight() const { return m_RowHeight; }
    void setRowHeight(double height) { m_RowHeight = height > 1.0 ? height : 1.0; }
    int selectedRow() const { return m_Selected; }
    // Selects without telling onSelect; -1 clears.
    void selectRow(int row);
    // The vertical scroll, clamped to the rows' extent.
    double contentOffset() const { return m_Offset; }
    void setContentOffset(double offset);
    void scrollToRow(int row);
    // The row under a point of the view, -1 below the last.
    int rowAtPoint(const CGPoint& point) const;
    UIColor textColor() const { return m_TextColour; }
    void setTextColor(const UIColor& colour) { m_TextColour = colour; }

    void touchBeganAt(const CGPoint& point) override;
    void touchMovedBy(double dx, double dy) override;
    void touchUpInsideAt(const CGPoint& point) override;

private:
    int m_Rows = 0;
    double m_RowHeight = 44.0;
    int m_Selected = -1;
    double m_Offset = 0.0;
    double m_Dragged = 0.0;
    UIColor m_TextColour{0.0f, 0.0f, 0.0f, 1.0f};
};

// A modal alert over the key window: a dimmed cover that takes every touch and a box with a
// title, a message and a row of buttons. A press closes it and tells the handler the
// button's index: 0 the cancel button when there is one, then the others in order.
class UIAlertView : public UIView
{
public:
    const char* className() const override { return "UIAlertView"; }
    // Shows an alert (kept until a button closes it). At least one button: "OK" without any.
    static UIAlertView* Show(const std::string& title, const std::string& message, const std::string& cancel,
                             const std::vector<std::string>& others, std::function<void(int index)> pressed = nullptr);
    // Closes it as a press of that button would.
    void dismissWithClickedButtonIndex(int index);
    const std::string& title() const { return m_Title; }
    const std::string& message() const { return m_Message; }
    const std::vector<std::string>& buttonTitles() const { return m_Buttons; }
    // The topmost alert still open, or null.
    static UIAlertView* Topmost();
    static size_t OpenCount();

private:
    UIAlertView() = default;
    friend class UIViewKeeper;
    std::string m_Title;
    std::string m_Message;
    std::vector<std::string> m_Buttons;
    int m_FirstIndex = 0;
    std::function<void(int)> m_Pressed;
    bool m_Closed = false;
};

// A short message near the bottom of the screen that fades out by itself; a new one replaces
// the one shown. It takes no touches.
class UIToast : public UIView
{
public:
    const char* className() const override { return "UIToast"; }
    static constexpr double kDefaultSeconds = 2.0;
    static UIToast* Show(const std::string& text, double seconds = kDefaultSeconds);
    // The toast shown now, or null.
    static UIToast* Current();
    const std::string& text() const { return m_Text; }
    ~UIToast() override;

private:
    UIToast() = default;
    friend class UIViewKeeper;
    std::string m_Text;
    std::shared_ptr<NSTimer> m_Timer;
};
