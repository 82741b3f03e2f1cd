// The input field's focus, on-screen keyboard, typed text, key events and pointer.
#include <algorithm>
#include <string>

#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"

namespace XUI
{
namespace
{
// Moves the focus of a text field and feeds it input from the on-screen keyboard, typed
// characters, key events or the pointer. Gaining focus only stamps the frame; a later Update
// selects the whole value, opens the keyboard and waits until it is active. From then on Update
// follows the keyboard while one exists and reads typed text otherwise, while OnGUI handles key
// presses separately. The focused field, keyboard, composition and scroll offset are static, so
// all fields share them.
constexpr int32_t kFocusBackspace = 8;
constexpr int32_t kFocusTab = 9;
constexpr int32_t kFocusReturn = 13;
constexpr int32_t kFocusKeyA = 97;
constexpr int32_t kFocusKeyC = 99;
constexpr int32_t kFocusKeyV = 118;
constexpr int32_t kFocusKeyX = 120;
constexpr int32_t kFocusDelete = 127;
constexpr int32_t kFocusKeypadEnter = 271;
constexpr int32_t kFocusUp = 273;
constexpr int32_t kFocusDown = 274;
constexpr int32_t kFocusRight = 275;
constexpr int32_t kFocusLeft = 276;
constexpr int32_t kFocusHome = 278;
constexpr int32_t kFocusEnd = 279;
constexpr int32_t kFocusPageUp = 280;
constexpr int32_t kFocusPageDown = 281;
constexpr int32_t kFocusRightShift = 303;
constexpr int32_t kFocusLeftShift = 304;

bool FocusAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
int32_t FocusLength(tressel::String* s) { return s == nullptr ? 0 : s->length; }
// Compares by content and treats null and empty as equal. The zero-length test comes first, so
// Chars() is never called on a null string.
bool FocusSame(tressel::String* a, tressel::String* b)
{
    const int32_t n = FocusLength(a);
    return n == FocusLength(b) && (n == 0 || std::equal(a->Chars(), a->Chars() + n, b->Chars()));
}
bool PointerInput() { return UICamera::inputMode == UICamera::Mouse || UICamera::inputMode == UICamera::Touch; }
} // namespace

// Does not write focused itself: the change goes through the camera's selection, and OnGainFocus
// and OnLoseFocus record it. Deselecting does nothing unless this field holds the focus, so it
// cannot clear another object's selection.
void UIInput::set_isSelected(bool value)
{
    if (value)
        UICamera::set_controllerTarget(get_gameObject());
    else if (focused == this)
        UICamera::set_controllerTarget(nullptr);
}

void UIInput::HandleSelectMessage(bool selected)
{
    if (selected)
        OnGainFocus();
    else
        OnLoseFocus();
}

void UIInput::OnGainFocus()
{
    focused = this;
    if (mDoInit)
        InitFromLabel();
    // Leaves a frame stamp for Update, which treats -1 as nothing pending.
    if (FocusAlive(label) && XUITools::GetActive(this))
        mSelectionTime = MovraEngine::Time::get_frameCount();
}

void UIInput::OnLoseFocus()
{
    if (mDoInit)
        InitFromLabel();
    if (FocusAlive(label) && XUITools::GetActive(this))
    {
        if (keyboard != nullptr)
        {
            keyboard->set_active(false);
            // The shared pointer is dropped along with the keyboard, so the next focused field
            // does not follow this one's keyboard.
            keyboard = nullptr;
        }
        // A keyboard asked for and never shown is given up with the focus.
        waitingForKeyboard = false;
        if (FocusLength(mValue) == 0)
        {
            label->set_text(mDefaultText);
            label->set_textColor(mDefaultColor);
        }
        else
            label->set_text(mValue);
        MovraEngine::Input::set_imeCompositionMode(MovraEngine::IMECompositionMode::Auto);
        RestoreLabelPivot();
    }
    // Cleared before the refresh, so RefreshLabel already sees the field as unselected. Both steps
    // run even when the label is gone or the object is inactive.
    focused = nullptr;
    RefreshLabel();
}

// Opens the keyboard in one of two modes that FollowKeyboard must match. When typed text is
// hidden, the keyboard holds just a placeholder and the field keeps its own selection; otherwise
// the keyboard holds the whole value.
void UIInput::OpenKeyboard()
{
    tressel::String* text;
    int32_t type;
    const bool hides = get_hidesTypedText();
    if (hides)
    {
        MovraEngine::TouchScreenKeyboard::set_hideInput(true);
        type = keyboardType;
        text = tressel::NewStringUtf16(kInputKeyboardPlaceholder, 1);
    }
    else
    {
        MovraEngine::TouchScreenKeyboard::set_hideInput(false);
        type = inputType == Password ? 0 : keyboardType;
        text = mValue;
        // Collapses the selection to its end, since the keyboard now edits the text. Update has
        // just selected everything, so a value of 5 characters goes from 0..5 to 5..5.
        mSelectionStart = mSelectionEnd;
    }
    // Holds Update back until the keyboard reports active. Without it, FollowKeyboard could take a
    // keyboard that is still opening for a closed one, submit the value and drop the focus.
    waitingForKeyboard = true;
    const auto keyboardKind = static_cast<MovraEngine::TouchScreenKeyboardType>(type);
    if (inputType == Password)
        keyboard = MovraEngine::TouchScreenKeyboard::Open(text, keyboardKind, false, false, true);
    else
        keyboard = MovraEngine::TouchScreenKeyboard::Open(text, keyboardKind, !hides && inputType == AutoCorrect,
                                                          label->get_maxLineCount() != 1 && !hideInput, false, false,
                                                          mDefaultText);
    RefreshLabel();
}

void UIInput::FollowKeyboard()
{
    tressel::String* text = keyboard->get_text();
    if (get_hidesTypedText())
    {
        tressel::String* placeholder = tressel::NewStringUtf16(kInputKeyboardPlaceholder, 1);
        if (!FocusSame(text, placeholder))
        {
            // The placeholder turns keyboard text into edits: an empty text means it was erased,
            // so one backward delete follows, while "|ab" inserts "ab".
            if (FocusLength(text) == 0)
                DeleteBackward();
            else
                Insert(tressel::NewStringUtf16(text->Chars() + 1, text->length - 1));
            // Restored after each edit, so that the next change is again measured against the
            // placeholder alone.
            keyboard->set_text(placeholder);
        }
    }
    else if (!FocusSame(text, mCached))
    {
        // Remembers the keyboard's raw text rather than the resulting value. If filtering shortens
        // the value, the unchanged keyboard text is still not applied again each frame.
        mCached = text != nullptr ? text : tressel::NewString("");
        set_value(text);
    }
    // The keyboard is tested again because it is shared state that OnLoseFocus clears, and the
    // edits above may have led there.
    if (keyboard != nullptr && (keyboard->get_done() || !keyboard->get_active()))
    {
        // Cancelling only skips Submit; text already copied into the value is not rolled back
        // here.
        if (!keyboard->get_wasCanceled())
            Submit();
        // Cleared before deselecting, so OnLoseFocus does not try to close a keyboard that has
        // already finished.
        keyboard = nullptr;
        set_isSelected(false);
        mCached = tressel::NewString("");
    }
}

void UIInput::ReadTypedText()
{
    tressel::String* ime = MovraEngine::Input::get_compositionString();
    // While a composition is in progress, typed characters are ignored; they are read only once it
    // is empty.
    if (FocusLength(ime) == 0)
    {
        tressel::String* typed = MovraEngine::Input::get_inputString();
        for (int32_t i = 0; i < FocusLength(typed); ++i)
        {
            const char16_t c = typed->Chars()[i];
            // Arrow keys of some keyboards arrive as private-use characters.
            if (c >= 32 && !(c >= 0xF700 && c <= 0xF703))
                Insert(tressel::NewStringUtf16(&c, 1));
        }
    }
    if (!FocusSame(ime, lastComposition))
    {
        // During composition the end lies past the stored value: with 2 characters stored and 2
        // composing it becomes 4. When the composition empties, it falls back to the start.
        mSelectionEnd = FocusLength(ime) == 0 ? mSelectionStart : FocusLength(mValue) + FocusLength(ime);
        lastComposition = ime != nullptr ? ime : tressel::NewString("");
        RefreshLabel();
        NotifyChange();
    }
}

void UIInput::Update()
{
    if (focused != this)
        return;
    if (mDoInit)
        InitFromLabel();
    if (waitingForKeyboard)
    {
        if (keyboard == nullptr || !keyboard->get_active())
            return;
        waitingForKeyboard = false;
    }
    // Focus gained in frame 100 is acted on by the first Update of a later frame. Returning
    // afterwards leaves keyboard and typed text for the next Update.
    if (mSelectionTime != -1 && mSelectionTime != MovraEngine::Time::get_frameCount())
    {
        mSelectionTime = -1;
        mSelectionStart = 0;
        mSelectionEnd = FocusLength(mValue);
        scrollOffset = 0;
        if (FocusAlive(label))
        {
            label->set_textColor(activeTextColor);
            OpenKeyboard();
        }
        return;
    }
    if (keyboard != nullptr)
        FollowKeyboard();
    else
    {
        if (FocusAlive(tabTarget) && MovraEngine::Input::GetKeyDown(kFocusTab))
        {
            // Returns at once, so text typed in the same frame is not read into the field being
            // left.
            UICamera::set_controllerTarget(tabTarget);
            return;
        }
        ReadTypedText();
    }
    // Only a shown overlay blinks (it holds the blank texture): a caret hidden while the
    // keyboard shows the text must not blink back over the label.
    if (FocusAlive(mCaret) && FocusAlive(mBlankTex) && mNextBlink < UIRealTimeClock::get_time())
    {
        // Toggling every half second gives a full blink cycle of one second.
        mNextBlink = UIRealTimeClock::get_time() + 0.5f;
        mCaret->set_enabled(!mCaret->get_enabled());
    }
    // The focus is tested again because following the keyboard may have ended it. The refresh
    // keeps the display in step with a label that is fading.
    if (focused == this && FocusAlive(label) && mLastAlpha != label->finalAlpha)
        RefreshLabel();
}

void UIInput::OnGUI()
{
    if (focused != this)
        return;
    MovraEngine::Event* event = MovraEngine::Event::get_current();
    if (event != nullptr && event->get_type() == MovraEngine::kEventKeyDown)
        HandleKeyEvent(event);
}

// Applies one key press and returns whether the key is one it knows. A, C, V and X return true
// even without Control, but the event is consumed only with it.
bool UIInput::HandleKeyEvent(MovraEngine::Event* event)
{
    if (!FocusAlive(label) || event == nullptr)
        return false;
    const bool ctrl = event->get_control();
    const bool shift = event->get_shift();
    const int32_t length = FocusLength(mValue);
    auto caretTo = [&](int32_t p)
    {
        // The end is the moving caret and the start the anchor. Shift+Left from 3 gives start 3
        // and end 2, so the start can exceed the end.
        mSelectionEnd = p;
        if (!shift)
            mSelectionStart = p;
        RefreshLabel();
        return true;
    };
    const int32_t key = event->get_keyCode();
    switch (key)
    {
    case kFocusUp:
    case kFocusDown:
    case kFocusRight:
    case kFocusLeft:
    case kFocusHome:
    case kFocusEnd:
    case kFocusPageUp:
    case kFocusPageDown:
    case kFocusDelete:
    case kFocusBackspace:
        // Consumed even when the value is empty, where there is nothing to move over or delete.
        event->Use();
        if (length == 0)
            return true;
        break;
    default: break;
    }
    const bool singleLine = label->get_maxLineCount() == 1;
    switch (key)
    {
    case kFocusUp:
    {
        int32_t p = label->MoveCharacterIndex(mSelectionEnd, kFocusUp);
        // The label's index counts from the scrolled-off part: with an offset of 4, index 3 means
        // 7. Index 0 is kept as the start of the whole value.
        if (p != 0)
            p += scrollOffset;
        return caretTo(p);
    }
    case kFocusDown:
    {
        int32_t p = label->MoveCharacterIndex(mSelectionEnd, kFocusDown);
        // Reaching the end of the displayed text means the end of the whole value, even if more
        // text lies beyond what is shown.
        p = p == FocusLength(label->get_processedText()) ? length : p + scrollOffset;
        return caretTo(p);
    }
    case kFocusRight: return caretTo(std::min(mSelectionEnd + 1, length));
    case kFocusLeft: return caretTo(std::max(mSelectionEnd - 1, 0));
    case kFocusHome: return caretTo(singleLine ? 0 : label->MoveCharacterIndex(mSelectionEnd, kFocusHome));
    case kFocusEnd: return caretTo(singleLine ? length : label->MoveCharacterIndex(mSelectionEnd, kFocusEnd));
    case kFocusPageUp: return caretTo(0);
    case kFocusPageDown: return caretTo(length);
    case kFocusDelete:
        if (mSelectionStart == mSelectionEnd)
        {
            if (mSelectionEnd >= length)
                return true;
            // With nothing selected, Delete first selects the next character, and inserting an
            // empty text then removes it: "abc" with the caret at 1 becomes "ac".
            ++mSelectionEnd;
        }
        Insert(tressel::NewString(""));
        return true;
    case kFocusBackspace: DeleteBackward(); return true;
    case kFocusReturn:
    case kFocusKeypadEnter:
    {
        event->Use();
        // ReturnNewLine breaks the line even on a single-line label, and ReturnSubmit always
        // submits. The default breaks only without Control, on an unclamped multi-line label with
        // no validation mode.
        bool newLine = returnKeyAction == ReturnNewLine;
        if (returnKeyAction == ReturnDefault)
            newLine = !ctrl && !singleLine && label->get_overflowMethod() != UILabel::ClampContent &&
                      validation == None;
        if (newLine)
            Insert(tressel::NewStringUtf16(kInputLineBreak, 1));
        else
        {
            UICamera::inputMode = UICamera::Controller;
            // The key is published only while Submit runs, so its callbacks can read it; the
            // controller input mode stays set afterwards.
            UICamera::eventKey = key;
            Submit();
            UICamera::eventKey = 0;
        }
        return true;
    }
    case kFocusKeyA:
        if (ctrl)
        {
            event->Use();
            mSelectionStart = 0;
            mSelectionEnd = length;
            RefreshLabel();
        }
        return true;
    case kFocusKeyC:
        // A password is never copied out of its field.
        if (ctrl)
        {
            event->Use();
            if (inputType != Password)
                XUITools::set_clipboard(SelectedText());
        }
        return true;
    case kFocusKeyV:
        if (ctrl)
        {
            event->Use();
            Insert(XUITools::get_clipboard());
        }
        return true;
    case kFocusKeyX:
        if (ctrl)
        {
            event->Use();
            // Cutting from a password changes nothing, though the event is still consumed.
            if (inputType != Password)
            {
                XUITools::set_clipboard(SelectedText());
                Insert(tressel::NewString(""));
            }
        }
        return true;
    default: return false;
    }
}

void UIInput::HandlePressMessage(bool pressed)
{
    if (!pressed || focused != this || !FocusAlive(label) || !PointerInput())
        return;
    set_selectionEnd(CharacterUnderPointer());
    // Without Shift the start joins the new end and the selection collapses; with Shift the old
    // start stays as the anchor. Dragging then moves the end alone.
    if (!MovraEngine::Input::GetKey(kFocusLeftShift) && !MovraEngine::Input::GetKey(kFocusRightShift))
        set_selectionStart(mSelectionEnd);
}

void UIInput::HandleDragMessage(MovraEngine::Vector2)
{
    if (FocusAlive(label) && PointerInput())
        set_selectionEnd(CharacterUnderPointer());
}

// Intersects the pointer ray with the plane through three label corners and asks the label for the
// character there. The scroll offset converts the result to an index into the value; a ray that
// misses the plane gives 0.
int32_t UIInput::CharacterUnderPointer()
{
    tressel::ArrayOf<MovraEngine::Vector3>* corners = label->get_worldCorners();
    const MovraEngine::Plane plane(corners->Items()[0], corners->Items()[1], corners->Items()[2]);
    const MovraEngine::Ray ray = UICamera::get_pointerRay();
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return 0;
    return scrollOffset + label->GetCharacterAtPosition(ray.GetPoint(distance));
}
} // namespace XUI
