/*
 * Lets a fixed amount of content stand for a long list, either by moving child transforms from one
 * end to the other or by showing a slice of stored paragraphs in one label. The wrapping side
 * orders and spaces the children in Start and then runs again on the panel's clip-move callback.
 * On the text side, added paragraphs and label size changes go through Rebuild, which wraps and
 * counts lines, while scrolling goes straight to UpdateVisibleText, which picks the slice from the
 * stored scroll value. The static definitions register both types by name, and the virtual calls
 * rely on those names.
 */
#include "game/ui-widgets/interaction/UIWrapContent.h"

#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"

namespace XUI
{
namespace
{
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using interaction::Alive;

tressel::ClassDef<UIWrapContent::OnInitializeItem, tressel::MulticastDelegate>
    s_InitializeItem(kToolkitImage, kToolkitNamespace, "UIWrapContent/OnInitializeItem");
tressel::ClassDef<UIWrapContent::ClipMoved, tressel::MulticastDelegate> s_ClipMoved(kToolkitImage, kToolkitNamespace,
                                                                                   "UIWrapContent/ClipMoved");

tressel::ClassDef<UIWrapContent, MovraEngine::MovraBehaviour> s_UIWrapContent(
    kToolkitImage, kToolkitNamespace, "UIWrapContent",
    [](tressel::ClassBuilder<UIWrapContent>& c)
    {
        // Working state is private and kept out of serialized data, because CacheScrollView and
        // the sort methods fill it again at run time.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        GrowList<Transform*>::ListClass();
        c.Constructor<&UIWrapContent::Ctor>();
        c.Field("itemSize", &UIWrapContent::itemSize);
        c.Field("cullContent", &UIWrapContent::cullContent);
        c.Field("onInitializeItem", &UIWrapContent::onInitializeItem);
        c.Field("mTrans", &UIWrapContent::mTrans, kRunTime);
        c.Field("mPanel", &UIWrapContent::mPanel, kRunTime);
        c.Field("mScroll", &UIWrapContent::mScroll, kRunTime);
        c.Field("mHorizontal", &UIWrapContent::mHorizontal, kRunTime);
        c.Field("mFirstTime", &UIWrapContent::mFirstTime, kRunTime);
        c.Field("mChildren", &UIWrapContent::mChildren, kRunTime);
        c.Method<&UIWrapContent::SortBasedOnScrollMovement>("SortBasedOnScrollMovement");
        c.Method<&UIWrapContent::SortAlphabetically>("SortAlphabetically");
        c.Method<&UIWrapContent::CacheScrollView>("CacheScrollView", MovraEngine::kPrivateMethod);
        c.Method<&UIWrapContent::ResetChildPositions>("ResetChildPositions", MovraEngine::kPrivateMethod);
        c.Method<&UIWrapContent::WrapContent>("WrapContent");
        // Start and WrapContent look up OnMove and UpdateItem by these strings, so a name changed
        // here has to change there too. The virtual flag gives a subclass a slot to override.
        constexpr uint16_t kPrivateVirtual = MovraEngine::kPrivateMethod | tressel::kMethodVirtual;
        c.Method<&UIWrapContent::Start>("Start", kPrivateVirtual);
        c.Method<&UIWrapContent::OnMove>("OnMove", kPrivateVirtual);
        c.Method<&UIWrapContent::UpdateItem>("UpdateItem", kPrivateVirtual);
    });

tressel::ClassDef<UITextList::Paragraph> s_Paragraph(kToolkitImage, kToolkitNamespace, "UITextList/Paragraph",
                                                     [](tressel::ClassBuilder<UITextList::Paragraph>& c)
                                                     {
                                                         c.Field("text", &UITextList::Paragraph::text);
                                                         c.Field("lines", &UITextList::Paragraph::lines);
                                                     });

tressel::ClassDef<UITextList, MovraEngine::MovraBehaviour> s_UITextList(
    kToolkitImage, kToolkitNamespace, "UITextList",
    [](tressel::ClassBuilder<UITextList>& c)
    {
        // The paragraph history and its line counts are not serialized: a list starts with the
        // empty history made in Ctor and is filled through Add.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        GrowList<UITextList::Paragraph*>::ListClass();
        c.Constructor<&UITextList::Ctor>();
        c.Field("textLabel", &UITextList::textLabel);
        c.Field("scrollBar", &UITextList::scrollBar);
        c.Field("listStyle", &UITextList::listStyle);
        c.Field("paragraphHistory", &UITextList::paragraphHistory);
        c.Field("mSeparator", &UITextList::mSeparator, kRunTime);
        c.Field("mParagraphs", &UITextList::mParagraphs, kRunTime);
        c.Field("mScroll", &UITextList::mScroll, kRunTime);
        c.Field("mTotalLines", &UITextList::mTotalLines, kRunTime);
        c.Field("mLastWidth", &UITextList::mLastWidth, kRunTime);
        c.Field("mLastHeight", &UITextList::mLastHeight, kRunTime);
        c.Method<&UITextList::get_isValid>("get_isValid");
        c.Method<&UITextList::get_scrollValue>("get_scrollValue");
        c.Method<&UITextList::set_scrollValue>("set_scrollValue");
        c.Method<&UITextList::get_lineHeight>("get_lineHeight");
        c.Method<&UITextList::get_scrollHeight>("get_scrollHeight");
        c.Method<&UITextList::Clear>("Clear");
        c.Method<&UITextList::Add>("Add");
        c.Method<&UITextList::OnScroll>("OnScroll");
        c.Method<&UITextList::OnDrag>("OnDrag");
        c.Method<&UITextList::OnScrollBar>("OnScrollBar");
        c.Method<&UITextList::Rebuild>("Rebuild", MovraEngine::kPrivateMethod);
        c.Method<&UITextList::UpdateVisibleText>("UpdateVisibleText", MovraEngine::kPrivateMethod);
        c.Method<&UITextList::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UITextList::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Rounds to the nearest whole number, with halves going to the even neighbour in the default
// rounding mode: 2.5 gives 2 and 3.5 gives 4. A plain cast would cut 2.99 to 2 and give an item
// its neighbour's index.
int32_t RoundIndex(float value) { return static_cast<int32_t>(std::nearbyint(value)); }
} // namespace

// --- wrap content ---

void UIWrapContent::Ctor()
{
    // The distance between neighbouring items along the scroll axis. It is a setting and is not
    // measured from the children.
    itemSize = 100;
    cullContent = true;
    // Stays true until the end of Start, so the first WrapContent reports the live items that did
    // not have to move as well.
    mFirstTime = true;
    mChildren = GrowList<Transform*>::New();
}

// Searches upward for the panel and expects the scroll view on the panel's own object. Wrapping
// needs one axis, so a view that is neither horizontal nor vertical gives false and the sort
// methods leave the children alone. mPanel and mScroll can already be set when the result is
// false.
bool UIWrapContent::CacheScrollView()
{
    mTrans = get_transform();
    mPanel = FindComponentUpward<UIPanel>(get_gameObject());
    if (!Alive(mPanel))
        return false;
    mScroll = mPanel->get_gameObject()->GetComponent<UIScrollView>();
    if (!Alive(mScroll))
        return false;
    if (mScroll->movement == UIScrollView::Horizontal)
        mHorizontal = true;
    else if (mScroll->movement == UIScrollView::Vertical)
        mHorizontal = false;
    else
        return false;
    return true;
}

void UIWrapContent::SortBasedOnScrollMovement()
{
    if (!CacheScrollView())
        return;
    // Emptied first, so that sorting again does not list the same children twice.
    mChildren->Clear();
    for (int32_t i = 0; i < mTrans->get_childCount(); ++i)
        mChildren->Add(mTrans->GetChild(i));
    // The present places of the children decide their order, and ResetChildPositions then evens
    // out the spacing. The resulting position in mChildren is the index later passed to
    // UpdateItem.
    mChildren->Sort(mHorizontal ? &UIGrid::CompareByX : &UIGrid::CompareByY);
    ResetChildPositions();
}

void UIWrapContent::SortAlphabetically()
{
    if (!CacheScrollView())
        return;
    mChildren->Clear();
    for (int32_t i = 0; i < mTrans->get_childCount(); ++i)
        mChildren->Add(mTrans->GetChild(i));
    // The names alone set the order here, so where the children stood before has no influence on
    // their index.
    mChildren->Sort(&UIGrid::CompareByName);
    ResetChildPositions();
}

// Lays the children out from this transform's origin, to the right or downward. With itemSize 100
// the child with i = 2 goes to x = 200 or to y = -200, and its other two coordinates become zero.
void UIWrapContent::ResetChildPositions()
{
    for (int32_t i = 0; i < mChildren->count; ++i)
    {
        Transform* t = mChildren->items->Items()[i];
        const float step = static_cast<float>(i * itemSize);
        t->set_localPosition(mHorizontal ? Vector3(step, 0.0f, 0.0f) : Vector3(0.0f, -step, 0.0f));
    }
}

void UIWrapContent::WrapContent()
{
    // Without a panel, or with items of no size, there is nothing to wrap (and no index to
    // divide out).
    if (!Alive(mPanel) || itemSize == 0 || !Alive(mTrans))
        return;
    const float size = static_cast<float>(itemSize);
    // Half the length of the whole set. Ten items of 100 give extents of 500 and a span of 1000,
    // so an item may be up to 500 from the middle before it wraps.
    const float extents = size * static_cast<float>(mChildren->count) * 0.5f;
    const float span = extents * 2.0f;
    // The corners are turned into this transform's space and kept in a local array, because the
    // panel answers in an array that later corner queries overwrite. Entry 0 is the bottom left
    // and entry 2 the top right, so halfway between them is the centre of the view.
    tressel::ArrayOf<Vector3>* world = mPanel->get_worldCorners();
    Vector3 corners[4];
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = mTrans->InverseTransformPoint(world->Items()[i]);
    const Vector3 centre = Vector3::Lerp(corners[0], corners[2], 0.5f);
    const Vector2 clipOffset = mPanel->get_clipRegionOffset();
    const Vector3 own = mTrans->get_localPosition();
    const float lo = (mHorizontal ? corners[0].x : corners[0].y) - size;
    const float hi = (mHorizontal ? corners[2].x : corners[2].y) + size;
    for (int32_t i = 0; i < mChildren->count; ++i)
    {
        Transform* t = mChildren->items->Items()[i];
        if (!Alive(t))
            continue;
        Vector3 p = t->get_localPosition();
        // A reference into p, so wrapping changes the scroll axis and writes the other two
        // coordinates back as they were.
        float& axis = mHorizontal ? p.x : p.y;
        const float middle = mHorizontal ? centre.x : centre.y;
        float d = axis - middle;
        // With extents 500 and the middle at 520, an item at 0 has d = -520. It moves by the span
        // to 1000 and d becomes 480. The span is the item count times the item size, so the
        // regular spacing survives the jump.
        if (d < -extents)
        {
            axis += span;
            d = axis - middle;
            t->set_localPosition(p);
            // Called after the move, because UpdateItem works out the logical index from the new
            // local position.
            interaction::CallVirtualSlot<&UIWrapContent::UpdateItem>(this, "UpdateItem", t, i);
        }
        else if (d > extents)
        {
            axis -= span;
            d = axis - middle;
            t->set_localPosition(p);
            interaction::CallVirtualSlot<&UIWrapContent::UpdateItem>(this, "UpdateItem", t, i);
        }
        else if (mFirstTime)
            interaction::CallVirtualSlot<&UIWrapContent::UpdateItem>(this, "UpdateItem", t, i);
        if (cullContent)
        {
            d += mHorizontal ? clipOffset.x - own.x : clipOffset.y - own.y;
            MovraEngine::GameObject* item = t->get_gameObject();
            // A pressed item keeps its active state, since switching it off would take the object
            // away from the touch that is holding it.
            if (!UICamera::IsPressed(item))
                XUITools::SetActiveTree(item, d > lo && d < hi, false);
        }
    }
}

// Reports an item under two indices. The first is its place in mChildren and stays with the
// object; the second follows from the position and goes beyond the child count. With itemSize 100,
// x = 1200 reports 12, and y = -300 in a vertical list reports -3, because the column runs
// downward.
void UIWrapContent::UpdateItem(Transform* item, int32_t index)
{
    if (onInitializeItem == nullptr || itemSize == 0)
        return;
    const Vector3 p = item->get_localPosition();
    const bool vertical = Alive(mScroll) && mScroll->movement == UIScrollView::Vertical;
    int32_t realIndex = RoundIndex((vertical ? p.y : p.x) / static_cast<float>(itemSize));
    // The order has to match the delegate's parameters, with the two integers passed by address.
    void* arguments[] = {item->get_gameObject(), &index, &realIndex};
    tressel::InvokeDelegate(onInitializeItem, arguments);
}

void UIWrapContent::Start()
{
    // Positions have to exist before wrapping can judge them, and mFirstTime is still true here,
    // so this first pass fills the items through UpdateItem.
    SortBasedOnScrollMovement();
    WrapContent();
    if (Alive(mScroll))
    {
        // Bound through the slot, so a subclass's override is the one the panel calls.
        const tressel::MethodHandle onMove = tressel::VirtualMethodFor(
            this, tressel::FindMethod(tressel::ClassOf<UIWrapContent>(), "OnMove", 1));
        mPanel->clipMoved = tressel::CreateDelegate(tressel::ClassOf<ClipMoved>(), this, onMove.method);
        // A wrapped list has no end to stop at, so the view must not hold the content inside the
        // panel. For the same reason the spring effect is lowered to plain momentum.
        mScroll->restrictWithinPanel = false;
        if (mScroll->dragEffect == UIScrollView::MomentumAndSpring)
            mScroll->dragEffect = UIScrollView::Momentum;
    }
    mFirstTime = false;
}

// --- text list ---

void UITextList::Ctor()
{
    paragraphHistory = 50;
    mSeparator = tressel::NewArrayOf<char16_t>(tressel::ClassOf<char16_t>(), 1);
    mSeparator->Items()[0] = u'\n';
    mParagraphs = GrowList<Paragraph*>::New();
}

// Either kind of font will do. Without one there is no way to wrap or measure, so the methods that
// lay out text return early.
bool UITextList::get_isValid()
{
    return Alive(textLabel) && (textLabel->get_bitmapFont() != nullptr || Alive(textLabel->get_engineFont()));
}

float UITextList::get_lineHeight()
{
    if (!Alive(textLabel))
        return 20.0f;
    return static_cast<float>(textLabel->get_fontSize() + textLabel->get_spacingY());
}

// The number of lines that do not fit, which is the distance scrolling covers. A label 200 high
// with lines of 20 shows 10, so 35 lines in total give 25, and 8 lines give 0.
int32_t UITextList::get_scrollHeight()
{
    if (!get_isValid())
        return 0;
    const float line = get_lineHeight();
    // A label whose lines have no height shows none of them.
    const int32_t maxLines = line > 0.0f ? static_cast<int32_t>(std::floor(textLabel->get_height() / line)) : 0;
    return std::max(0, mTotalLines - maxLines);
}

void UITextList::set_scrollValue(float value)
{
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (!get_isValid() || value == mScroll)
        return;
    // With a bar the value takes a detour: the bar's change callback, added in Start, runs
    // OnScrollBar, which stores the value and redraws. Without a bar both steps happen here.
    if (Alive(scrollBar))
        scrollBar->set_value(value);
    else
    {
        mScroll = value;
        UpdateVisibleText();
    }
}

void UITextList::Clear()
{
    mParagraphs->Clear();
    mTotalLines = 0;
    UpdateVisibleText();
}

void UITextList::Add(tressel::String* text)
{
    Paragraph* paragraph = nullptr;
    if (mParagraphs->count < paragraphHistory)
        paragraph = static_cast<Paragraph*>(tressel::NewObject(tressel::ClassOf<Paragraph>()));
    else if (mParagraphs->count > 0)
    {
        // A full history reuses the oldest paragraph object for the new text. With a limit of 50,
        // the 51st Add drops the first paragraph and the count stays at 50.
        paragraph = mParagraphs->items->Items()[0];
        mParagraphs->RemoveAt(0);
    }
    else
        return; // a history of no paragraphs keeps nothing
    paragraph->text = text;
    mParagraphs->Add(paragraph);
    Rebuild();
}

void UITextList::OnScroll(float value)
{
    const int32_t height = get_scrollHeight();
    // The value is scaled by the line height and divided by the hidden lines. With lines of 20 and
    // 25 hidden, a value of 0.1 moves the scroll by 0.08, towards the top when it is positive.
    if (height != 0)
        set_scrollValue(mScroll - value * get_lineHeight() / static_cast<float>(height));
}

void UITextList::OnDrag(Vector2 delta)
{
    const int32_t height = get_scrollHeight();
    // Turns a drag distance into lines and then into a share of the hidden lines: 40 units over
    // lines of 20 are 2 lines, and 2 of 25 are 0.08.
    if (height != 0)
        set_scrollValue(mScroll + delta.y / get_lineHeight() / static_cast<float>(height));
}

void UITextList::OnScrollBar()
{
    // The current bar is read when there is one. Without it the text is redrawn at the scroll
    // value already stored.
    if (UIProgressBar::current != nullptr)
        mScroll = UIProgressBar::current->get_value();
    UpdateVisibleText();
}

void UITextList::Rebuild()
{
    if (!get_isValid())
        return;
    textLabel->ApplyTextSettings();
    // Set after ApplyTextSettings so that call cannot replace it. The large height keeps the
    // label's own height from limiting the wrapped text, as the history is meant to be longer than
    // the label.
    XUIText::rectHeight = 1000000;
    mTotalLines = 0;
    for (int32_t i = 0; i < mParagraphs->count; ++i)
    {
        Paragraph* p = mParagraphs->items->Items()[i];
        std::u16string wrapped;
        const std::u16string_view source = p->text != nullptr
                                               ? std::u16string_view(p->text->Chars(), static_cast<size_t>(p->text->length))
                                               : std::u16string_view();
        XUIText::WrapLines(source, wrapped);
        std::vector<std::u16string> lines;
        size_t start = 0;
        // Splits at line breaks and keeps empty pieces, so "a\n\nb" gives three lines. An empty
        // result still gives one empty line, which makes an empty paragraph a blank row.
        for (;;)
        {
            const size_t end = wrapped.find(u'\n', start);
            lines.emplace_back(wrapped.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
        p->lines = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(),
                                                         static_cast<int32_t>(lines.size()));
        for (size_t k = 0; k < lines.size(); ++k)
            p->lines->Items()[k] = tressel::NewStringUtf16(lines[k].data(), static_cast<int32_t>(lines[k].size()));
        mTotalLines += static_cast<int32_t>(lines.size());
    }
    // The bar size is the visible share: 25 hidden lines of 35 leave about 0.29. An empty list
    // takes the full size, which also avoids dividing by zero.
    if (UIScrollBar* bar = MovraEngine::AsInstance<UIScrollBar>(scrollBar))
        bar->set_barSize(mTotalLines == 0 ? 1.0f
                                          : 1.0f - static_cast<float>(get_scrollHeight()) / static_cast<float>(mTotalLines));
    UpdateVisibleText();
}

void UITextList::UpdateVisibleText()
{
    if (!get_isValid())
        return;
    if (mTotalLines == 0)
    {
        textLabel->set_text(tressel::NewString(""));
        return;
    }
    const float line = get_lineHeight();
    int32_t maxLines = line > 0.0f ? static_cast<int32_t>(std::floor(textLabel->get_height() / line)) : 0;
    // The scroll value picks how many lines to skip from the top. At 0.5 with 25 hidden lines,
    // 12.5 rounds to the even 12, and display starts at the 13th line.
    const int32_t offset =
        std::max(0, RoundIndex(mScroll * static_cast<float>(std::max(0, mTotalLines - maxLines))));
    int32_t skip = offset;
    std::u16string shown;
    bool any = false;
    for (int32_t i = 0; i < mParagraphs->count && maxLines > 0; ++i)
    {
        Paragraph* p = mParagraphs->items->Items()[i];
        for (uint32_t k = 0; p->lines != nullptr && k < p->lines->length && maxLines > 0; ++k)
        {
            if (skip > 0)
            {
                --skip;
                continue;
            }
            // Written before a line and not after it, so the text has no trailing break that would
            // add an empty row.
            if (any)
                shown += kTextListLineSeparator;
            tressel::String* text = p->lines->Items()[k];
            shown.append(text->Chars(), static_cast<size_t>(text->length));
            any = true;
            --maxLines;
        }
    }
    textLabel->set_text(tressel::NewStringUtf16(shown.data(), static_cast<int32_t>(shown.size())));
}

void UITextList::Start()
{
    if (!Alive(textLabel))
        textLabel = get_gameObject()->GetComponentInChildren<UILabel>();
    if (Alive(scrollBar))
    {
        tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<UITextList>(), "OnScrollBar", 0);
        EventDelegate::Handler* handler = EventDelegate::MakeHandler(this, method.method);
        bool present = false;
        // Looks for an equal handler before adding one, so a bar already wired to this list does
        // not call OnScrollBar twice per change.
        for (int32_t i = 0; scrollBar->onChange != nullptr && i < scrollBar->onChange->size; ++i)
        {
            EventDelegate* entry = scrollBar->onChange->items->Items()[i];
            present = present || (entry != nullptr && entry->cachedHandler != nullptr &&
                                  tressel::DelegateEquals(entry->cachedHandler, handler));
        }
        if (!present)
            EventDelegate::Add(scrollBar->onChange, handler);
    }
    if (!Alive(textLabel))
        return;
    if (textLabel->get_overflowMethod() != UILabel::ClampContent)
        textLabel->set_overflowMethod(UILabel::ClampContent);
    // Chat text hangs from the bottom of the label and starts at the newest lines; plain text
    // starts at the top with the oldest.
    if (listStyle == Chat)
    {
        textLabel->set_pivot(UIWidget::Pivot::BottomLeft);
        set_scrollValue(1.0f);
    }
    else
    {
        textLabel->set_pivot(UIWidget::Pivot::TopLeft);
        set_scrollValue(0.0f);
    }
}

void UITextList::Update()
{
    if (!get_isValid())
        return;
    // Wrapping depends on the width and the visible line count on the height, so a change in
    // either one wraps the whole history again.
    if (textLabel->get_width() != mLastWidth || textLabel->get_height() != mLastHeight)
    {
        mLastWidth = textLabel->get_width();
        mLastHeight = textLabel->get_height();
        Rebuild();
    }
}

// Refers to the static definitions by name, so a caller of this function ties them into the
// program and their registration runs.
void detail::LinkLists()
{
    (void)s_UIWrapContent;
    (void)s_InitializeItem;
    (void)s_ClipMoved;
    (void)s_Paragraph;
    (void)s_UITextList;
}
} // namespace XUI
