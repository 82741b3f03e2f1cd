#pragma once
// A list item's relay of press, drag and scroll to the scroll view above it, so the list
// scrolls when its items are dragged; a scroll view found by the search (not set by hand) is
// searched again after every release, in case the item moved under another one.
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIScrollView;

struct UIDragScrollView : MovraEngine::MovraBehaviour
{
    UIScrollView* scrollView;
    UIScrollView* obsoleteScrollView;
    MovraEngine::Transform* mTransform;
    UIScrollView* mScroll;
    bool mAutoFind;
    bool mStarted;

    void OnEnable();
    void Start();
    void FindScrollView();
    void OnPress(bool pressed);
    void OnDrag(MovraEngine::Vector2 delta);
    void OnScroll(float delta);

private:
    bool CanRelay();
};

namespace detail
{
void LinkUIDragScrollView();
}
} // namespace XUI
