#pragma once
// Lists that show more than they hold. Wrap content turns the fixed items under a scroll
// view into an endless list: items that scroll more than half the list's length away from
// the view's centre jump to the other end and the item callback learns their new logical
// index; items far outside the view can be switched off. The text list keeps a bounded
// history of paragraphs and shows the wrapped lines that fit its label at the scroll
// position, scrolled by a bar, the wheel or a drag.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;
struct UIScrollView;
struct UILabel;
struct UIProgressBar;

struct UIWrapContent : MovraEngine::MovraBehaviour
{
    // (GameObject item, int wrapIndex, int realIndex).
    struct OnInitializeItem : tressel::MulticastDelegate
    {
    };
    // The panel's clip-move callback (panel).
    struct ClipMoved : tressel::MulticastDelegate
    {
    };

    int32_t itemSize;
    bool cullContent;
    OnInitializeItem* onInitializeItem;
    MovraEngine::Transform* mTrans;
    UIPanel* mPanel;
    UIScrollView* mScroll;
    bool mHorizontal;
    bool mFirstTime;
    GrowList<MovraEngine::Transform*>* mChildren;

    void Ctor();
    void SortBasedOnScrollMovement();
    void SortAlphabetically();
    bool CacheScrollView();
    void ResetChildPositions();
    void WrapContent();
    void OnMove(UIPanel*) { WrapContent(); }
    void UpdateItem(MovraEngine::Transform* item, int32_t index);

    // Engine messages.
    void Start();
};

struct UITextList : MovraEngine::MovraBehaviour
{
    enum Style : int32_t
    {
        Text = 0,
        Chat = 1,
    };
    struct Paragraph : tressel::Object
    {
        tressel::String* text;
        tressel::ArrayOf<tressel::String*>* lines;
    };

    UILabel* textLabel;
    UIProgressBar* scrollBar;
    int32_t listStyle;
    int32_t paragraphHistory;
    tressel::ArrayOf<char16_t>* mSeparator;
    GrowList<Paragraph*>* mParagraphs;
    float mScroll;
    int32_t mTotalLines;
    int32_t mLastWidth;
    int32_t mLastHeight;

    void Ctor();
    bool get_isValid();
    float get_scrollValue() { return mScroll; }
    void set_scrollValue(float value);
    float get_lineHeight();
    int32_t get_scrollHeight();
    void Clear();
    void Add(tressel::String* text);
    void OnScroll(float value);
    void OnDrag(MovraEngine::Vector2 delta);
    void OnScrollBar();
    void Rebuild();
    void UpdateVisibleText();

    // Engine messages.
    void Start();
    void Update();
};

// Written between the visible lines of a text list.
inline constexpr const char16_t* kTextListLineSeparator = u"\n";

namespace detail
{
void LinkLists();
}
} // namespace XUI
