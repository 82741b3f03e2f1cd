#pragma once
// Views and touches: the rectangle tree the shell hangs its views in, the responder chain
// through it, and the touch objects a view receives. A touch is identified by its address
// for as long as the finger stays down; locations are in points with the origin at the top left.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

CGRect CGRectMake(double x, double y, double width, double height);
// The smallest rectangle holding both; an empty rectangle adds nothing.
CGRect CGRectUnion(const CGRect& a, const CGRect& b);
bool CGRectIsEmpty(const CGRect& rect);

// Colour components 0..1; alpha 0 is clear.
struct UIColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

class UIViewController;

// A link of the responder chain: views and the controllers of their root views.
class UIResponder
{
public:
    virtual ~UIResponder() = default;
    // The next link up; null at the top.
    virtual UIResponder* nextResponder() const { return nullptr; }
};

class UIView : public UIResponder
{
public:
    explicit UIView(const CGRect& frame = CGRect());
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect frame() const { return m_Frame; }
    // Frame, alpha and background colour changed inside an animation block are animated
    // (UIViewAnimation.h) instead of taking the new value at once.
    void setFrame(const CGRect& frame);
    // The view's own coordinate space: its frame's size at the origin.
    CGRect bounds() const { return CGRectMake(0.0, 0.0, m_Frame.size.width, m_Frame.size.height); }
    bool isHidden() const { return m_Hidden; }
    void setHidden(bool hidden) { m_Hidden = hidden; }
    bool isMultipleTouchEnabled() const { return m_MultipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }

    double alpha() const { return m_Alpha; }
    void setAlpha(double alpha);
    UIColor backgroundColor() const { return m_Background; }
    void setBackgroundColor(const UIColor& colour);
    int tag() const { return m_Tag; }
    void setTag(int tag) { m_Tag = tag; }
    double cornerRadius() const { return m_CornerRadius; }
    void setCornerRadius(double radius) { m_CornerRadius = radius; }
    bool isUserInteractionEnabled() const { return m_Interaction; }
    void setUserInteractionEnabled(bool enabled) { m_Interaction = enabled; }
    // What the view tree prints: the class's name.
    virtual const char* className() const { return "UIView"; }

    void addSubview(UIView* view);
    void removeFromSuperview();
    UIView* superview() const { return m_Superview; }
    const std::vector<UIView*>& subviews() const { return m_Subviews; }
    // The frame in the coordinates of the topmost ancestor.
    CGRect frameInWindow() const;
    // The controller this view is the root view of, else the superview.
    UIResponder* nextResponder() const override;
    // The controller this view is the root view of; null when none.
    UIViewController* viewController() const { return m_ViewController; }

    // The deepest visible, interacting view under the point (in this view's coordinates),
    // the last added on top; null when the point misses or nothing there takes touches.
    virtual UIView* hitTest(const CGPoint& point);
    bool pointInside(const CGPoint& point) const;
    // A touch that began on this view ended inside it (buttons act on it).
    virtual void touchUpInside() {}
    // The touches that began on this view, wherever the finger goes afterwards, with points in
    // this view's coordinates: it went down, moved, and ended (inside: on this view, where it
    // is a tap and calls touchUpInsideAt, which calls touchUpInside).
    virtual void touchBeganAt(const CGPoint& /*point*/) {}
    virtual void touchMovedBy(double /*dx*/, double /*dy*/) {}
    virtual void touchEndedAt(const CGPoint& point, bool inside)
    {
        if (inside)
            touchUpInsideAt(point);
    }
    virtual void touchUpInsideAt(const CGPoint& /*point*/) { touchUpInside(); }
    // A touch that began on this view was cancelled by the system.
    virtual void touchCancelledAt(const CGPoint& /*point*/) {}

    // Whether the view lies in the key window now, unhidden all the way up.
    bool isShownInKeyWindow() const;

private:
    CGRect m_Frame;
    double m_Alpha = 1.0;
    UIColor m_Background;
    int m_Tag = 0;
    double m_CornerRadius = 0.0;
    bool m_Interaction = true;
    bool m_Hidden = false;
    bool m_MultipleTouch = false;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
    friend class UIViewController;
    UIViewController* m_ViewController = nullptr;
};

// An image by name from the data folder's images; scaling to fill, optional 9-grid caps.
class UIImageView : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "UIImageView"; }
    const std::string& imageName() const { return m_Image; }
    void setImageName(const std::string& name) { m_Image = name; }
    // An encoded image (PNG or JPEG) held in memory; drawn in place of the named one when set.
    const std::shared_ptr<const std::vector<uint8_t>>& imageData() const { return m_Data; }
    void setImageData(std::shared_ptr<const std::vector<uint8_t>> data) { m_Data = std::move(data); }
    // Cap insets of a resizable image (top, left, bottom, right); all 0 stretches it whole.
    void setCapInsets(double top, double left, double bottom, double right)
    {
        m_Caps[0] = top;
        m_Caps[1] = left;
        m_Caps[2] = bottom;
        m_Caps[3] = right;
    }
    const double* capInsets() const { return m_Caps; }

private:
    std::string m_Image;
    std::shared_ptr<const std::vector<uint8_t>> m_Data;
    double m_Caps[4] = {0.0, 0.0, 0.0, 0.0};
};

class UILabel : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "UILabel"; }
    const std::string& text() const { return m_Text; }
    void setText(const std::string& text) { m_Text = text; }
    UIColor textColor() const { return m_TextColour; }
    void setTextColor(const UIColor& colour) { m_TextColour = colour; }
    // 1: one line, clipped at the right edge; 0: wrapped onto as many lines as fit.
    int numberOfLines() const { return m_Lines; }
    void setNumberOfLines(int lines) { m_Lines = lines < 0 ? 0 : lines; }
    // Points; 0 picks a size from the label's height.
    double fontSize() const { return m_FontSize; }
    void setFontSize(double points) { m_FontSize = points < 0.0 ? 0.0 : points; }
    bool isCentred() const { return m_Centred; }
    void setCentred(bool centred) { m_Centred = centred; }

private:
    std::string m_Text;
    UIColor m_TextColour{0.0f, 0.0f, 0.0f, 1.0f};
    int m_Lines = 1;
    double m_FontSize = 0.0;
    bool m_Centred = false;
};

// A text with attributes over its whole length: the underline style (0 none, 1 single) and
// the foreground colour, when it has one.
struct NSAttributedString
{
    std::string text;
    int underlineStyle = 0;
    std::optional<UIColor> foregroundColor;
};

// A button: a title and an image per state (normal; highlighted and disabled may share
// one), and an action run on touch-up-inside while enabled. An attributed title, when set,
// is shown in place of the title; without a colour of its own it takes the tint colour.
class UIButton : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "UIButton"; }
    bool isEnabled() const { return m_Enabled; }
    void setEnabled(bool enabled) { m_Enabled = enabled; }
    const std::string& title() const { return m_Title; }
    void setTitle(const std::string& title) { m_Title = title; }
    UIColor titleColor() const { return m_TitleColour; }
    void setTitleColor(const UIColor& colour) { m_TitleColour = colour; }
    // Null when none is set.
    const NSAttributedString* attributedTitle() const { return m_Attributed ? &*m_Attributed : nullptr; }
    void setAttributedTitle(const NSAttributedString& title) { m_Attributed = title; }
    UIColor tintColor() const { return m_Tint; }
    void setTintColor(const UIColor& colour) { m_Tint = colour; }
    // What the button shows: the attributed title's text, else the title.
    const std::string& shownTitle() const { return m_Attributed ? m_Attributed->text : m_Title; }
    // The colour the shown title is drawn in.
    UIColor shownTitleColor() const
    {
        if (!m_Attributed)
            return m_TitleColour;
        return m_Attributed->foregroundColor ? *m_Attributed->foregroundColor : m_Tint;
    }
    bool isTitleUnderlined() const { return m_Attributed && m_Attributed->underlineStyle != 0; }
    void setImageNames(const std::string& normal, const std::string& other)
    {
        m_Normal = normal;
        m_Other = other;
    }
    // The image the button shows now.
    const std::string& currentImageName() const { return m_Enabled ? m_Normal : m_Other; }
    void setAction(std::function<void(UIButton&)> action) { m_Action = std::move(action); }
    void touchUpInside() override;
    // Runs the action as a tap would.
    void sendAction() { touchUpInside(); }

private:
    bool m_Enabled = true;
    std::string m_Title;
    UIColor m_TitleColour{0.0f, 0.0f, 0.0f, 1.0f};
    std::optional<NSAttributedString> m_Attributed;
    UIColor m_Tint{0.0f, 0.0f, 0.0f, 1.0f};
    std::string m_Normal;
    std::string m_Other;
    std::function<void(UIButton&)> m_Action;
};

enum UITouchPhase
{
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

// One finger on the glass. Locations are given in the touch's view.
struct UITouch
{
    UIView* view = nullptr;
    CGPoint location;
    CGPoint previousLocation;
    int tapCount = 1;
    double timestamp = 0.0;
    UITouchPhase phase = UITouchPhaseBegan;

    // The location in another view: the offset between the two views' origins in their
    // common window is applied (views here are never rotated or scaled).
    CGPoint locationInView(const UIView* other) const;
    CGPoint previousLocationInView(const UIView* other) const;
};
