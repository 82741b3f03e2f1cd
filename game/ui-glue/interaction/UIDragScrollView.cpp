/*
 * Relays a widget's press, drag and scroll calls to a UIScrollView and keeps track of which one
 * that is. scrollView is the target the handlers call, mScroll remembers the last one adopted, and
 * mAutoFind says whether the upward search may replace it. Start runs the first search; OnEnable
 * repeats it only once Start has run. A difference between scrollView and mScroll at the next
 * press is how an assignment from outside is noticed.
 */
#include "game/ui-glue/interaction/UIDragScrollView.h"

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
namespace
{
bool RelayLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
bool RelaySame(MovraEngine::Object* a, MovraEngine::Object* b) { return MovraEngine::Object::op_Equality(a, b); }

tressel::ClassDef<UIDragScrollView, MovraEngine::MovraBehaviour> s_UIDragScrollView(
    kToolkitImage, kToolkitNamespace, "UIDragScrollView",
    [](tressel::ClassBuilder<UIDragScrollView>& c)
    {
        c.Field("scrollView", &UIDragScrollView::scrollView);
        c.Field("draggablePanel", &UIDragScrollView::obsoleteScrollView, tressel::kFieldPrivate);
        c.Field("mTrans", &UIDragScrollView::mTransform, tressel::kFieldPrivate);
        c.Field("mScroll", &UIDragScrollView::mScroll, tressel::kFieldPrivate);
        c.Field("mAutoFind", &UIDragScrollView::mAutoFind, tressel::kFieldPrivate);
        c.Field("mStarted", &UIDragScrollView::mStarted, tressel::kFieldPrivate);
        c.Method<&UIDragScrollView::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIDragScrollView::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIDragScrollView::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIDragScrollView::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIDragScrollView::OnScroll>("OnScroll", MovraEngine::kPrivateMethod);
    });
} // namespace

void UIDragScrollView::FindScrollView()
{
    // The search begins at the cached transform, or at this component while none is cached yet.
    UIScrollView* found = FindComponentUpward<UIScrollView>(mTransform != nullptr ? static_cast<MovraEngine::Component*>(mTransform) : this);
    if (!RelayLive(scrollView))
    {
        scrollView = found;
        mAutoFind = true;
    }
    else if (RelaySame(scrollView, found))
    {
        // An assigned view that is also what the search finds counts as found, so later searches
        // may replace it; any other assigned view leaves mAutoFind as it was.
        mAutoFind = true;
    }
    mScroll = scrollView;
}

void UIDragScrollView::OnEnable()
{
    mTransform = get_transform();
    if (!RelayLive(scrollView) && RelayLive(obsoleteScrollView))
    {
        // Moved rather than copied: clearing the old field keeps it from coming back when
        // scrollView later dies.
        scrollView = obsoleteScrollView;
        obsoleteScrollView = nullptr;
    }
    // Before Start has run this is skipped, since Start searches by itself.
    if (mStarted && (mAutoFind || !RelayLive(mScroll)))
        FindScrollView();
}

void UIDragScrollView::Start()
{
    mStarted = true;
    if (mTransform == nullptr)
        mTransform = get_transform();
    FindScrollView();
}

bool UIDragScrollView::CanRelay() { return RelayLive(scrollView) && XUITools::GetActive(this); }

void UIDragScrollView::OnPress(bool pressed)
{
    // A scroll view set by hand after the search takes over from the found one.
    if (mAutoFind && !RelaySame(mScroll, scrollView))
    {
        mScroll = scrollView;
        mAutoFind = false;
    }
    if (!CanRelay())
        return;
    scrollView->Press(pressed);
    if (!pressed && mAutoFind)
    {
        // Searched after Press(false) has gone out, so the view that got the press also gets its
        // release.
        scrollView = FindComponentUpward<UIScrollView>(mTransform != nullptr ? static_cast<MovraEngine::Component*>(mTransform) : this);
        mScroll = scrollView;
    }
}

void UIDragScrollView::OnDrag(MovraEngine::Vector2)
{
    if (CanRelay())
        scrollView->Drag();
}

void UIDragScrollView::OnScroll(float delta)
{
    if (CanRelay())
        scrollView->Scroll(delta);
}

void detail::LinkUIDragScrollView() { (void)s_UIDragScrollView; }
} // namespace XUI
