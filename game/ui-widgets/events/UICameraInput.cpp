// The event camera's input: touches, the mouse (also as a touch), the press, click, hold, drag
// and double-click rules of one pointer, pinches, and key and axis navigation for controllers.
#include <algorithm>
#include <cmath>

#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICameraInternal.h"
#include "game/ui-widgets/events/UIDebug.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"

namespace XUI
{
namespace
{
// Key codes in the engine's numbering; the arrow codes, Tab and Escape also serve as the boxed
// argument of kOnKey.
constexpr int32_t kTab = 9;
constexpr int32_t kEscape = 27;
constexpr int32_t kKeyA = 97;
constexpr int32_t kKeyD = 100;
constexpr int32_t kKeyS = 115;
constexpr int32_t kKeyW = 119;
constexpr int32_t kUpArrow = 273;
constexpr int32_t kDownArrow = 274;
constexpr int32_t kRightArrow = 275;
constexpr int32_t kLeftArrow = 276;
// Both times count from the press: passing the first sends kOnLongPress with false, passing the
// second sends it with true.
constexpr float kHoldSeconds = 0.2f;
constexpr float kLongPressSeconds = 0.5f;
constexpr float kDoubleClickSeconds = 0.35f;
// Longest wait between hit tests while the mouse rests, so an object that slides under a still
// pointer is noticed too.
constexpr float kMouseRaySeconds = 0.02f;
constexpr float kAxisRepeatSeconds = 0.25f;

// Left squared to spare a root, so callers compare it with a squared distance.
float EventSquaredLength(Vector2 v) { return v.x * v.x + v.y * v.y; }
tressel::Object* EventBoxInt(int32_t value) { return tressel::Box(tressel::ClassOf<int32_t>(), &value); }
tressel::Object* EventBoxVector2(Vector2 value) { return tressel::Box(tressel::ClassOf<Vector2>(), &value); }
// Key 0 means that no key is assigned and is never passed to the engine.
bool EventKeyUp(int32_t key) { return key != 0 && MovraEngine::Input::GetKeyUp(key); }
bool EventKeyHeld(int32_t key) { return key != 0 && MovraEngine::Input::GetKey(key); }

// Every mode but Mouse, so the controller too, gets the touch distances.
float ThresholdFor(UICamera* camera, int32_t mode, bool drag)
{
    if (mode == UICamera::Mouse)
        return drag ? camera->mouseDragDistance : camera->mouseClickDistance;
    return drag ? camera->touchDragDistance : camera->touchClickDistance;
}
} // namespace

// Handles each touch as a pointer of its own. With multi-touch off, the first touch alone is
// handled, under the fixed id 1, so a change of finger does not change the record.
void UICamera::ProcessTouches()
{
    inputMode = Touch;
    const int32_t count = MovraEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const MovraEngine::Touch touch = MovraEngine::Input::GetTouch(i);
        pointerId = multiTouchEnabled ? touch.m_FingerId : 1;
        pointer = GetPointer(pointerId);
        // A phase outside these four values leaves all three flags false. ProcessPointer still
        // advances a drag then, but it sends no long press in such a frame.
        const bool pressed = touch.m_Phase == 0;
        const bool released = touch.m_Phase == 3 || touch.m_Phase == 4;
        const bool held = touch.m_Phase == 2;
        // On a press the stored position is not part of this gesture. With 10 stored and a press
        // at 100, the difference would count as a movement of 90.
        pointer->delta = pressed ? Vector2() : Vector2(touch.m_Position.x - pointer->position.x,
                                                        touch.m_Position.y - pointer->position.y);
        pointer->position = touch.m_Position;
        // The target is the object hit, else fallbackTarget, else eventObserver. The second test
        // stands apart because the fallback may itself be unset or destroyed.
        if (!CastRay(Vector3(pointer->position.x, pointer->position.y, 0.0f)))
            rayTarget = fallbackTarget;
        if (!EventAlive(rayTarget))
            rayTarget = eventObserver;
        // ProcessPointer compares these two to see that the pointer has left an object, so they
        // must shift before it runs.
        pointer->previous = pointer->current;
        pointer->current = rayTarget;
        lastPointerPosition = pointer->position;
        // A press keeps the camera it began under. Until the release, handlers see that camera in
        // eventCamera even when the hit test above ran into another one.
        if (pressed)
            pointer->pressedCamera = eventCamera;
        else if (EventAlive(pointer->pressed))
            eventCamera = pointer->pressedCamera;
        // Two taps that the platform counts together become a double click even when they are over
        // 0.35 s apart. Setting this in every frame of the touch makes the time test at the
        // release pass.
        if (touch.m_TapCount > 1)
            pointer->clickTime = EventNow();
        if (ProcessPointer(pressed, released, held))
            uiTouchIds->Add(pointerId);
        // Must follow ProcessPointer, which still needs the pressed and dragged objects of the
        // record for the release messages.
        if (released)
            RemovePointer(pointerId);
        pointer->previous = nullptr;
        pointer = nullptr;
        if (!multiTouchEnabled)
            break;
    }
    // The mouse is read only in frames without touches, so one gesture is not handled twice.
    if (count == 0 && mouseEnabled)
        ProcessMouse();
}

// Runs the left mouse button through the touch rules: pointer id 1, touch distances and no hover
// handling of its own. The record belongs to mouseButtons and is reused, so it is not removed on
// release as a touch record is.
void UICamera::ProcessMouseAsTouch()
{
    inputMode = Touch;
    pointerId = 1;
    pointer = mouseButtons->Items()[0];
    const bool pressed = MovraEngine::Input::GetMouseButtonDown(0);
    const bool released = MovraEngine::Input::GetMouseButtonUp(0);
    const bool held = MovraEngine::Input::GetMouseButton(0);
    const Vector3 mouse = MovraEngine::Input::get_mousePosition();
    pointer->delta = pressed ? Vector2() : Vector2(mouse.x - pointer->position.x, mouse.y - pointer->position.y);
    pointer->position = Vector2(mouse.x, mouse.y);
    if (!CastRay(Vector3(mouse.x, mouse.y, 0.0f)))
        rayTarget = fallbackTarget;
    if (!EventAlive(rayTarget))
        rayTarget = eventObserver;
    pointer->previous = pointer->current;
    pointer->current = rayTarget;
    lastPointerPosition = pointer->position;
    if (pressed)
        pointer->pressedCamera = eventCamera;
    else if (EventAlive(pointer->pressed))
        eventCamera = pointer->pressedCamera;
    if (ProcessPointer(pressed, released, held))
        uiTouchIds->Add(pointerId);
    pointer->previous = nullptr;
    pointer = nullptr;
}

// The three buttons share one position and one target but keep their own press state. The record
// of button 0 also carries the hover comparison between frames.
void UICamera::ProcessMouse()
{
    const Vector3 mouse = MovraEngine::Input::get_mousePosition();
    lastPointerPosition = Vector2(mouse.x, mouse.y);
    PointerState* first = mouseButtons->Items()[0];
    first->delta = Vector2(mouse.x - first->position.x, mouse.y - first->position.y);
    first->position = lastPointerPosition;
    // The limit is a squared length, so movement below about 0.03 pixels counts as rest.
    const bool moved = EventSquaredLength(first->delta) > 0.001f;
    for (int32_t b = 1; b < 3; ++b)
    {
        mouseButtons->Items()[b]->position = first->position;
        mouseButtons->Items()[b]->delta = first->delta;
    }
    bool anyHeld = false;
    bool anyDown = false;
    for (int32_t b = 0; b < 3; ++b)
    {
        if (MovraEngine::Input::GetMouseButtonDown(b))
        {
            inputMode = Mouse;
            anyDown = anyHeld = true;
        }
        else if (MovraEngine::Input::GetMouseButton(b))
        {
            inputMode = Mouse;
            anyHeld = true;
        }
    }
    const float now = EventNow();
    // When the test is skipped, the records keep their target from the last hit test.
    if (anyHeld || moved || nextMouseRayTime < now)
    {
        nextMouseRayTime = now + kMouseRaySeconds;
        if (!CastRay(Vector3(mouse.x, mouse.y, 0.0f)))
            rayTarget = fallbackTarget;
        if (!EventAlive(rayTarget))
            rayTarget = eventObserver;
        for (int32_t b = 0; b < 3; ++b)
            mouseButtons->Items()[b]->current = rayTarget;
    }
    // Taken before the buttons are processed, because ProcessPointer may overwrite previous during
    // a drag and the hover step at the end still needs this answer.
    const bool hoverChanged = !EventSame(first->previous, first->current);
    if (hoverChanged)
        inputMode = Mouse;
    // A due time of 0 means that no tooltip is waiting. Movement restarts a running wait, or hides
    // a tooltip already on show; a sticky tooltip reacts only when the object under the pointer
    // changes.
    if (anyHeld)
        tooltipDueTime = 0.0f;
    else if (moved && (hoverChanged || !tooltipSticky))
    {
        if (tooltipDueTime != 0.0f)
            tooltipDueTime = now + tooltipDelay;
        else if (EventAlive(tooltipTarget))
            ShowTooltip(false);
    }
    // Ends the old hover before any press message goes out. While a button stays down without a
    // new press, the hover is left where it is, so dragging across objects does not light them up.
    if ((anyDown || !anyHeld) && hoverChanged && EventAlive(hoverTarget))
    {
        inputMode = Mouse;
        if (EventAlive(tooltipTarget))
            ShowTooltip(false);
        SendEvent(hoverTarget, kOnHover, EventBoxBool(false));
        hoverTarget = nullptr;
    }
    for (int32_t b = 0; b < 3; ++b)
    {
        const bool down = MovraEngine::Input::GetMouseButtonDown(b);
        const bool up = MovraEngine::Input::GetMouseButtonUp(b);
        const bool held = MovraEngine::Input::GetMouseButton(b);
        if (down || up)
            inputMode = Mouse;
        pointer = mouseButtons->Items()[b];
        // Buttons 0, 1 and 2 get the ids -1, -2 and -3. Negative ids have no pinch slot, so
        // TrackPinch ignores the mouse.
        pointerId = -1 - b;
        eventKey = kMouseButtonKey + b;
        if (down)
            pointer->pressedCamera = eventCamera;
        else if (EventAlive(pointer->pressed))
            eventCamera = pointer->pressedCamera;
        if (ProcessPointer(down, up, held))
            uiTouchIds->Add(pointerId);
        eventKey = 0;
    }
    pointer = nullptr;
    // The new hover begins after the button messages, so a release is reported before the next
    // object is entered.
    if (!anyHeld && hoverChanged)
    {
        inputMode = Mouse;
        tooltipDueTime = now + tooltipDelay;
        hoverTarget = first->current;
        SendEvent(hoverTarget, kOnHover, EventBoxBool(true));
    }
    first->previous = first->current;
    mouseButtons->Items()[1]->previous = mouseButtons->Items()[2]->previous = first->previous;
}

// Applies the gesture rules to the static pointer, whose position, delta, previous and current the
// caller must have set. Starting a press and continuing one exclude each other, but the hold and
// release steps follow either, so a press and release in the same frame still make a whole click.
// Returns true when the pointer has or had a live pressed object.
bool UICamera::ProcessPointer(bool pressed, bool released, bool held)
{
    PointerState* p = pointer;
    if (p == nullptr)
        return false;
    // Kept because a press that changes the selection switches inputMode to Touch below, while the
    // distances and the hover at release must follow the device that called.
    const int32_t entryMode = inputMode;
    const float drag = ThresholdFor(this, entryMode, true);
    const float click = ThresholdFor(this, entryMode, false);
    bool result = false;
    if (pressed)
    {
        if (EventAlive(tooltipTarget))
            ShowTooltip(false);
        p->pressStarted = true;
        // Closes a press whose release never arrived, before its object is replaced.
        SendEvent(p->pressed, kOnPress, EventBoxBool(false));
        // Called with false first to clear the leftovers of an earlier pinch, then with true after
        // the press to start one if a second finger is down.
        if (pinchEnabled)
            UpdatePinchState(false);
        p->pressed = p->dragged = p->current;
        // Reset before the press message is sent, so a handler that sets another rule through the
        // static pointer has the last word.
        p->clickRule = UnlessMoved;
        p->totalDelta = Vector2();
        p->dragStarted = false;
        SendEvent(p->pressed, kOnPress, EventBoxBool(true));
        if (pinchEnabled)
            UpdatePinchState(true);
        p->pressTime = EventNow();
        p->holdReported = p->longPressReported = false;
        result = EventAlive(p->pressed);
        if (!EventSame(p->pressed, selection))
        {
            if (EventAlive(tooltipTarget))
                ShowTooltip(false);
            inputMode = Touch;
            set_controllerTarget(p->pressed);
        }
    }
    else if (EventAlive(p->pressed))
    {
        result = true;
        // A resting pointer over the same object has nothing to report.
        if (p->delta.x != 0.0f || p->delta.y != 0.0f || !EventSame(p->previous, p->current))
        {
            p->totalDelta.x += p->delta.x;
            p->totalDelta.y += p->delta.y;
            const float moved = EventSquaredLength(p->totalDelta);
            bool justStarted = false;
            // Leaving the object starts a drag at once, however short the way. The old object gets
            // kOnDragOver here, so that the kOnDragOut sent to it further down has its
            // counterpart.
            if (!p->dragStarted && !EventSame(p->previous, p->current))
            {
                p->dragStarted = true;
                p->delta = p->totalDelta;
                inDragNotify = true;
                SendEvent(p->dragged, kOnDragStart, nullptr);
                SendEvent(p->previous, kOnDragOver, p->dragged);
                inDragNotify = false;
            }
            else if (!p->dragStarted && moved > drag * drag)
            {
                justStarted = true;
                p->dragStarted = true;
                // The first kOnDrag carries all movement held back so far. With a drag distance of
                // 4 and steps of 3 and 2 along x, 9 is not above 16 but 25 is, so the first
                // message reports 5 and the dragged object does not lag behind.
                p->delta = p->totalDelta;
            }
            if (p->dragStarted)
            {
                if (EventAlive(tooltipTarget))
                    ShowTooltip(false);
                inDragNotify = true;
                // Once the rule is Never, handlers called below cannot bring the click back.
                // Otherwise UnlessMoved turns into Never when the total movement exceeds the click
                // distance, while Always stays.
                const int32_t ruleBefore = p->clickRule;
                if (pinchEnabled)
                    TrackPinch();
                // Read after TrackPinch, which may have begun a pinch in this very step. A pinch
                // withholds kOnDrag, but the start, over and out messages still go out.
                const bool suppress = pinching;
                if (justStarted)
                {
                    SendEvent(p->dragged, kOnDragStart, nullptr);
                    SendEvent(p->current, kOnDragOver, p->dragged);
                }
                else if (!EventSame(p->previous, p->current))
                {
                    SendEvent(p->previous, kOnDragOut, p->dragged);
                    SendEvent(p->current, kOnDragOver, p->dragged);
                }
                if (!suppress)
                    SendEvent(p->dragged, kOnDrag, EventBoxVector2(p->delta));
                // A release in this same call sends kOnDragOut to previous, which must by then be
                // the object that last got kOnDragOver.
                p->previous = p->current;
                inDragNotify = false;
                if (ruleBefore == Never)
                    p->clickRule = Never;
                else if (p->clickRule == UnlessMoved && moved > click * click)
                    p->clickRule = Never;
            }
        }
    }
    // True while the pointer is over the dragged object, or still within the drag distance unless
    // a controller is in use or the rule is Never. It reads live state, so changes made by
    // handlers count at the next call.
    auto mayClick = [&]
    {
        return EventSame(p->dragged, p->current) ||
               (inputMode != Controller && p->clickRule != Never && EventSquaredLength(p->totalDelta) < drag * drag);
    };
    if (held && EventAlive(p->pressed) && mayClick())
    {
        const float now = EventNow();
        // The stages keep their order even in a slow frame: if 0.6 s pass between two calls, both
        // messages go out in this one, false before true.
        if (!p->holdReported && p->pressTime + kHoldSeconds < now)
        {
            SendEvent(p->pressed, kOnLongPress, EventBoxBool(false));
            p->holdReported = true;
        }
        if (!p->longPressReported && p->holdReported && p->pressTime + kLongPressSeconds < now)
        {
            SendEvent(p->pressed, kOnLongPress, EventBoxBool(true));
            p->longPressReported = true;
        }
    }
    if (released)
    {
        p->pressStarted = false;
        if (EventAlive(tooltipTarget))
            ShowTooltip(false);
        if (EventAlive(p->pressed))
        {
            // Read before UpdatePinchState, which may clear the flag; afterwards the end of a
            // pinch would look like the end of a plain drag.
            const bool suppress = pinching;
            if (pinchEnabled)
                UpdatePinchState(false);
            if (!suppress && p->dragStarted)
            {
                SendEvent(p->previous, kOnDragOut, p->dragged);
                SendEvent(p->dragged, kOnDragEnd, nullptr, true);
            }
            SendEvent(p->pressed, kOnPress, EventBoxBool(false));
            if (entryMode == Mouse)
                SendEvent(p->current, kOnHover, EventBoxBool(true));
            hoverTarget = p->current;
            // A release that may still be a click updates the selection, even if no click follows.
            // Otherwise a started drag becomes a drop on the object under the pointer, so a drag
            // that ends over its own object sends no kOnDrop.
            if (mayClick())
            {
                // The selection changes at once; a selection step still waiting is overtaken.
                pendingSelection = nullptr;
                ++g_SelectionGeneration;
                if (!EventSame(p->pressed, selection))
                {
                    selection = p->pressed;
                    SendEvent(p->pressed, kOnSelect, EventBoxBool(true));
                }
                else
                    selection = p->pressed;
                // The click needs the release on the pressed object itself, which mayClick does
                // not guarantee within the drag distance. A reported long press takes the place of
                // kOnClick.
                if (p->clickRule != Never && EventSame(p->current, p->pressed))
                {
                    const float now = EventNow();
                    if (!p->longPressReported)
                        SendEvent(p->pressed, kOnClick, nullptr);
                    // Clicks at 10.0 and 10.3 make a double click, as 10.35 is above 10.3. The
                    // time is then set anew, so a third at 10.6 sends kOnDoubleClick again.
                    if (p->clickTime + kDoubleClickSeconds > now)
                        SendEvent(p->pressed, kOnDoubleClick, nullptr);
                    p->clickTime = now;
                }
            }
            else if (p->dragStarted)
                SendEvent(p->current, kOnDrop, p->dragged);
            result = true;
        }
        // Runs even when the pressed object has been destroyed, so no drag survives into the next
        // press.
        p->dragStarted = false;
        p->pressed = nullptr;
        p->dragged = nullptr;
    }
    return result;
}

// Starts a pinch on a press with two or more touches, and resets it on a call with false once at
// most one is left. A finger being lifted is still counted, as its record goes after
// ProcessPointer: lifting one of two keeps the pinch, lifting the last ends it.
void UICamera::UpdatePinchState(bool pressing)
{
    const int32_t touches = touchIds->count;
    if (touches > 1 || pressing)
    {
        if (touches >= 2 && pressing)
            pinching = true;
        return;
    }
    // Without this, the next pinch would measure from where a finger of the last one was.
    pinchPointSet->Items()[0] = pinchPointSet->Items()[1] = false;
    hasLastPinchDistance = false;
    pinching = false;
}

// Stores the position of the current finger and measures the distance between slots 0 and 1;
// higher slots are filled but not measured. Relies on the caller having updated
// lastPointerPosition.
void UICamera::TrackPinch()
{
    // Only finger ids 0 to 9 have a slot; other pointers take no part in a pinch.
    if (pointerId < 0 || pointerId >= kPinchSlots)
        return;
    pinchPoints->Items()[pointerId] = lastPointerPosition;
    pinchPointSet->Items()[pointerId] = true;
    if (!pinchPointSet->Items()[0] || !pinchPointSet->Items()[1])
        return;
    const Vector2 a = pinchPoints->Items()[0];
    const Vector2 b = pinchPoints->Items()[1];
    const float distance = std::sqrt(EventSquaredLength(Vector2(b.x - a.x, b.y - a.y)));
    // The first measurement has nothing to compare with and is just stored.
    if (hasLastPinchDistance)
    {
        const float change = distance - lastPinchDistance;
        if (change != 0.0f)
        {
            pinching = true;
            // The handler gets the change relative to the last distance: from 200 to 220 it is
            // 0.1, from 200 to 180 it is -0.1.
            if (onPinch != nullptr)
                onPinch(change / lastPinchDistance);
        }
    }
    lastPinchDistance = distance;
    hasLastPinchDistance = true;
}

// Reacts in the frame a key goes down, not while it is held. The first key wins if both go down
// together; callers pass the right key as up for the horizontal direction.
int32_t UICamera::GetKeyDirection(int32_t upKey, int32_t downKey)
{
    if (MovraEngine::Input::GetKeyDown(upKey))
        return 1;
    return MovraEngine::Input::GetKeyDown(downKey) ? -1 : 0;
}

int32_t UICamera::GetKeyDirection(int32_t upKey1, int32_t upKey2, int32_t downKey1, int32_t downKey2)
{
    if (MovraEngine::Input::GetKeyDown(upKey1) || MovraEngine::Input::GetKeyDown(upKey2))
        return 1;
    return MovraEngine::Input::GetKeyDown(downKey1) || MovraEngine::Input::GetKeyDown(downKey2) ? -1 : 0;
}

// Turns an axis into single steps, at most one per 0.25 s while it is held beyond 0.75. The wait
// is shared by all axes: after a vertical step, the horizontal axis yields 0 until it is over.
int32_t UICamera::GetAxisDirection(tressel::String* axisName)
{
    const float now = EventNow();
    if (!(nextAxisRepeatTime < now) || !EventHasText(axisName))
        return 0;
    const float value = MovraEngine::Input::GetAxis(axisName);
    if (value > 0.75f)
    {
        nextAxisRepeatTime = now + kAxisRepeatSeconds;
        return 1;
    }
    if (value < -0.75f)
    {
        nextAxisRepeatTime = now + kAxisRepeatSeconds;
        return -1;
    }
    return 0;
}

// Drives the selection instead of a hit-tested object: the submit keys act as a pointer press on
// it, and the direction, Tab and cancel keys reach it as kOnKey.
void UICamera::ProcessNavigation()
{
    pointerId = kControllerPointerId;
    pointer = controllerPointer;
    bool down = false;
    bool up = false;
    if (EventKeyDown(submitKey))
    {
        eventKey = submitKey;
        down = true;
    }
    if (EventKeyDown(submitKeyAlt))
    {
        eventKey = submitKeyAlt;
        down = true;
    }
    if (EventKeyUp(submitKey))
    {
        eventKey = submitKey;
        up = true;
    }
    if (EventKeyUp(submitKeyAlt))
    {
        eventKey = submitKeyAlt;
        up = true;
    }
    // Looks only at the key noted in eventKey. If both submit keys changed in this frame, that is
    // the one assigned last above.
    const bool held = (submitKey != 0 && submitKey == eventKey && EventKeyHeld(submitKey)) ||
                      (submitKeyAlt != 0 && submitKeyAlt == eventKey && EventKeyHeld(submitKeyAlt));
    if (down || up)
    {
        inputMode = Controller;
        pointer->previous = pointer->current;
        // In Controller mode mayClick needs the dragged object to equal current, so a press
        // becomes a click only if the selection is still the same at release.
        pointer->current = selection;
        ProcessPointer(down, up, held);
        pointer->previous = nullptr;
    }
    int32_t vertical = 0;
    int32_t horizontal = 0;
    if (keyboardEnabled)
    {
        // While text is being typed, the letters W, A, S and D belong to the text, so the arrow
        // keys alone navigate.
        if (textInputFocused)
        {
            vertical = GetKeyDirection(kUpArrow, kDownArrow);
            horizontal = GetKeyDirection(kRightArrow, kLeftArrow);
        }
        else
        {
            vertical = GetKeyDirection(kKeyW, kUpArrow, kKeyS, kDownArrow);
            horizontal = GetKeyDirection(kKeyD, kRightArrow, kKeyA, kLeftArrow);
        }
    }
    // Key and axis are added, so they may give 2 or cancel out to 0; below, only the sign matters.
    if (controllerEnabled)
    {
        if (EventHasText(verticalAxisName))
            vertical += GetAxisDirection(verticalAxisName);
        if (EventHasText(horizontalAxisName))
            horizontal += GetAxisDirection(horizontalAxisName);
    }
    if (vertical != 0)
    {
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(vertical > 0 ? kUpArrow : kDownArrow));
    }
    // Reads selection afresh, so if the vertical step has already moved it, the horizontal key
    // goes to the new object.
    if (horizontal != 0)
    {
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(horizontal > 0 ? kRightArrow : kLeftArrow));
    }
    if (keyboardEnabled && MovraEngine::Input::GetKeyDown(kTab))
    {
        eventKey = kTab;
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(kTab));
    }
    // Handlers see Escape whichever key is assigned to cancel; the real key is in eventKey while
    // they run.
    if (EventKeyDown(cancelKey))
    {
        eventKey = cancelKey;
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(kEscape));
    }
    if (EventKeyDown(cancelKeyAlt))
    {
        eventKey = cancelKeyAlt;
        inputMode = Controller;
        SendEvent(selection, kOnKey, EventBoxInt(kEscape));
    }
    pointer = nullptr;
    eventKey = 0;
}
} // namespace XUI
