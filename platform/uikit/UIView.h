#pragma once
// Views and touches: the rectangle tree the shell hangs its views in, and the touch
// objects a view receives. A touch is identified by its address for as long as the
// finger stays down; locations are in points with the origin at the top left.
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

class UIView
{
public:
    explicit UIView(const CGRect& frame = CGRect());
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect frame() const { return m_Frame; }
    void setFrame(const CGRect& frame) { m_Frame = frame; }
    // The view's own coordinate space: its frame's size at the origin.
    CGRect bounds() const { return CGRectMake(0.0, 0.0, m_Frame.size.width, m_Frame.size.height); }
    bool isHidden() const { return m_Hidden; }
    void setHidden(bool hidden) { m_Hidden = hidden; }
    bool isMultipleTouchEnabled() const { return m_MultipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }

    void addSubview(UIView* view);
    void removeFromSuperview();
    UIView* superview() const { return m_Superview; }
    const std::vector<UIView*>& subviews() const { return m_Subviews; }

private:
    CGRect m_Frame;
    bool m_Hidden = false;
    bool m_MultipleTouch = false;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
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
