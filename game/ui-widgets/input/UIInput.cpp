// The input field's value, validation, selection, preferences, callbacks and label display.
#include "game/ui-widgets/input/UIInput.h"

#include <algorithm>
#include <string>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/text/UILocalize.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;

// A delegate of this type takes the text so far, an index and a character, and returns the
// character to keep; Validate packs and unpacks these values.
tressel::ClassDef<UIInput::ValidateHandler, tressel::MulticastDelegate> s_InputValidateHandler(
    kToolkitImage, kToolkitNamespace, "UIInput/OnValidate");

tressel::ClassDef<UIInput, MovraEngine::MovraBehaviour> s_UIInput(
    kToolkitImage, kToolkitNamespace, "UIInput",
    [](tressel::ClassBuilder<UIInput>& c)
    {
        c.Constructor<&UIInput::Ctor>();
        // The quoted names are the ones the run time knows, and they often differ from the C++
        // members, as "onReturnKey" does for returnKeyAction. Keep the strings when renaming a
        // member.
        c.Field("label", &UIInput::label);
        c.Field("inputType", &UIInput::inputType);
        c.Field("onReturnKey", &UIInput::returnKeyAction);
        c.Field("keyboardType", &UIInput::keyboardType);
        c.Field("hideInput", &UIInput::hideInput);
        c.Field("validation", &UIInput::validation);
        c.Field("characterLimit", &UIInput::characterLimit);
        c.Field("savedAs", &UIInput::prefsKey);
        c.Field("selectOnTab", &UIInput::tabTarget);
        c.Field("activeTextColor", &UIInput::activeTextColor);
        c.Field("caretColor", &UIInput::caretColor);
        c.Field("selectionColor", &UIInput::selectionColor);
        c.Field("onSubmit", &UIInput::onSubmit);
        c.Field("onChange", &UIInput::onChange);
        // Public but not serialized, so a validator has to be assigned by code at run time.
        c.Field("onValidate", &UIInput::validator, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("blockTyping", &UIInput::blockTyping, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        // Unlike the other private instance fields, this one is not marked as left out of
        // serialization, so a text stored with the object is already present when Start runs.
        c.Field("mValue", &UIInput::mValue, tressel::kFieldPrivate);
        c.Field("mDefaultText", &UIInput::mDefaultText, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mDefaultColor", &UIInput::mDefaultColor, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mDoInit", &UIInput::mDoInit, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mPivot", &UIInput::mPivot, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mLoadSavedValue", &UIInput::mLoadSavedValue, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mSelectionStart", &UIInput::mSelectionStart, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mSelectionEnd", &UIInput::mSelectionEnd, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mHighlight", &UIInput::mHighlight, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mCaret", &UIInput::mCaret, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mBlankTex", &UIInput::mBlankTex, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mNextBlink", &UIInput::mNextBlink, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mLastAlpha", &UIInput::mLastAlpha, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mCached", &UIInput::mCached, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mSelectionTime", &UIInput::mSelectionTime, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.StaticField("current", &UIInput::current);
        // Focus, scroll offset, composition and keyboard are static: they belong to the one
        // focused field, and a field must check that it is focused before relying on them.
        c.StaticField("selection", &UIInput::focused, tressel::kFieldPrivate);
        c.StaticField("mDrawStart", &UIInput::scrollOffset, tressel::kFieldPrivate);
        c.StaticField("mLastIME", &UIInput::lastComposition, tressel::kFieldPrivate);
        c.StaticField("mKeyboard", &UIInput::keyboard, tressel::kFieldPrivate);
        c.StaticField("mWaitForKeyboard", &UIInput::waitingForKeyboard, tressel::kFieldPrivate);
        c.Method<&UIInput::get_value>("get_value");
        c.Method<&UIInput::set_value>("set_value");
        // Older names, obsolete.
        c.Method<&UIInput::get_value>("get_text");
        c.Method<&UIInput::set_value>("set_text");
        c.Method<&UIInput::get_isSelected>("get_selected");
        c.Method<&UIInput::set_isSelected>("set_selected");
        MovraEngine::DeclareObsolete(c.GetClass(), "text", "Use UIInput.value instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "selected", "Use UIInput.isSelected instead");
        c.Method<&UIInput::get_defaultText>("get_defaultText");
        c.Method<&UIInput::set_defaultText>("set_defaultText");
        c.Method<&UIInput::get_isSelected>("get_isSelected");
        c.Method<&UIInput::set_isSelected>("set_isSelected");
        c.Method<&UIInput::get_cursorPosition>("get_cursorPosition");
        c.Method<&UIInput::set_cursorPosition>("set_cursorPosition");
        c.Method<&UIInput::get_selectionStart>("get_selectionStart");
        c.Method<&UIInput::set_selectionStart>("set_selectionStart");
        c.Method<&UIInput::get_selectionEnd>("get_selectionEnd");
        c.Method<&UIInput::set_selectionEnd>("set_selectionEnd");
        c.Method<&UIInput::get_hidesTypedText>("get_inputShouldBeHidden");
        c.Method<&UIInput::get_caretWidget>("get_caret");
        c.Virtual<&UIInput::HandleKeyEvent>("ProcessEvent");
        c.Virtual<&UIInput::Insert>("Insert");
        c.Virtual<&UIInput::HideOverlay>("Cleanup");
        c.Method<&UIInput::DeleteBackward>("DoBackspace");
        c.Method<&UIInput::SelectedText>("GetSelection");
        c.Method<&UIInput::TextBeforeSelection>("GetLeftText");
        c.Method<&UIInput::TextAfterSelection>("GetRightText");
        c.Method<&UIInput::Submit>("Submit");
        // Both overloads of SaveToPrefs are registered, so casts choose between them; each has its
        // own run-time name.
        c.Method<static_cast<void (UIInput::*)(tressel::String*)>(&UIInput::SaveToPrefs)>("SaveValue");
        c.Method<static_cast<void (UIInput::*)()>(&UIInput::SaveToPrefs)>("SaveToPlayerPrefs");
        c.Method<&UIInput::LoadFromPrefs>("LoadValue");
        c.Method<&UIInput::RefreshLabel>("UpdateLabel");
        c.Method<&UIInput::FilterText>("Validate");
        c.Method<&UIInput::ValidateChar>("ValidateChar");
        c.Method<&UIInput::RemoveFocus>("RemoveFocus");
        c.Method<&UIInput::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIInput::InitFromLabel>("Init");
        c.Method<&UIInput::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIInput::HandleSelectMessage>(kOnSelect, MovraEngine::kPrivateMethod);
        c.Method<&UIInput::HandlePressMessage>(kOnPress, MovraEngine::kPrivateMethod);
        c.Method<&UIInput::HandleDragMessage>(kOnDrag, MovraEngine::kPrivateMethod);
        c.Method<&UIInput::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIInput::OnGUI>("OnGUI", MovraEngine::kPrivateMethod);
        c.Method<&UIInput::CharacterUnderPointer>("GetCharUnderMouse");
    });

bool InputAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// A null string reads as empty, so the editing code below can work on the result without null
// tests.
std::u16string InputText(tressel::String* s)
{
    return s == nullptr ? std::u16string() : std::u16string(s->Chars(), static_cast<size_t>(s->length));
}

tressel::String* InputString(const std::u16string& s)
{
    return tressel::NewStringUtf16(s.data(), static_cast<int32_t>(s.size()));
}

int32_t InputLength(tressel::String* s) { return s == nullptr ? 0 : s->length; }

// Compares contents and not references, with null equal to the empty string.
bool InputSame(tressel::String* a, tressel::String* b) { return InputText(a) == InputText(b); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since it would then match without end.
std::u16string ReplaceAll(std::u16string text, const std::u16string& from, const std::u16string& to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// These three tests cover ASCII alone, so an accented letter is neither lower nor upper case and
// the validation modes built on them refuse it.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

// A label that draws with a bitmap font whose glyph table has no asterisk.
bool LacksAsterisk(UILabel* label)
{
    // A label without a bitmap font, or whose font draws through an engine font, has no glyph
    // table to consult and counts as having the asterisk.
    UIFont* font = label->get_bitmapFont();
    if (!InputAlive(font) || font->get_usesEngineFont())
        return false;
    GlyphTable* glyphs = font->get_glyphTable();
    return glyphs != nullptr && glyphs->GetGlyph(u'*') == nullptr;
}

// The pivot in the same row of the 3 x 3 grid, in the given column.
UIWidget::Pivot PivotInColumn(int32_t pivot, int32_t column)
{
    // Integer division finds the row and the column is then added: pivot 5 is in row 1, so column
    // 0 gives 3 and column 2 gives 5. The clamp keeps a bad value inside the grid.
    return static_cast<UIWidget::Pivot>(std::clamp(pivot, 0, 8) / 3 * 3 + column);
}
} // namespace

UIInput* UIInput::current = nullptr;
UIInput* UIInput::focused = nullptr;
int32_t UIInput::scrollOffset = 0;
tressel::String* UIInput::lastComposition = nullptr;
MovraEngine::TouchScreenKeyboard* UIInput::keyboard = nullptr;
bool UIInput::waitingForKeyboard = false;

// Sets the values a new field starts with, before any label is known. mDoInit makes the first
// access read the label, and mLoadSavedValue lets Start fetch the saved text unless a value is set
// earlier.
void UIInput::Ctor()
{
    activeTextColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    caretColor = Color(1.0f, 1.0f, 1.0f, 0.8f);
    selectionColor = Color(1.0f, 223.0f / 255.0f, 141.0f / 255.0f, 0.5f);
    onSubmit = tressel::NewList<EventDelegate*>();
    onChange = tressel::NewList<EventDelegate*>();
    mValue = tressel::NewString("");
    mDefaultText = tressel::NewString("");
    mDefaultColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    mDoInit = true;
    mPivot = static_cast<int32_t>(UIWidget::Pivot::Left);
    mLoadSavedValue = true;
    mCached = tressel::NewString("");
    mSelectionTime = -1;
}

// Puts the static state shared by all fields back to its starting values; the fields' own members
// are untouched.
void UIInput::ResetState()
{
    current = focused = nullptr;
    scrollOffset = 0;
    lastComposition = tressel::NewString("");
    keyboard = nullptr;
    waitingForKeyboard = false;
}

// --- value ---

tressel::String* UIInput::get_value()
{
    // Setup is done on first access, so a caller may use the field before its Start has run.
    if (mDoInit)
        InitFromLabel();
    return mValue;
}

void UIInput::set_value(tressel::String* value)
{
    if (mDoInit)
        InitFromLabel();
    // The view returns to the start even when the text turns out to be unchanged.
    scrollOffset = 0;
    tressel::String* v = FilterText(value);
    // The on-screen keyboard holds its own copy of the text. It gets the new one only if that
    // differs from the last text exchanged, which mCached remembers.
    if (focused == this && keyboard != nullptr && !InputSame(v, mCached))
    {
        keyboard->set_text(v);
        mCached = v;
    }
    // Setting an equal text ends here, without a save, a label refresh or a change callback.
    if (InputSame(v, mValue))
        return;
    mValue = v;
    // A value set by code before Start must win, so Start is told not to load the saved one over
    // it.
    mLoadSavedValue = false;
    // In the focused field the caret moves behind the new text and saving is left for later, for
    // example to Submit. A field without the focus saves at once.
    if (focused == this)
        mSelectionStart = mSelectionEnd = v->length;
    else
        SaveToPrefs(v);
    RefreshLabel();
    NotifyChange();
}

tressel::String* UIInput::get_defaultText()
{
    if (mDoInit)
        InitFromLabel();
    return mDefaultText;
}

void UIInput::set_defaultText(tressel::String* value)
{
    if (mDoInit)
        InitFromLabel();
    mDefaultText = value != nullptr ? value : tressel::NewString("");
    RefreshLabel();
}

int32_t UIInput::get_cursorPosition()
{
    // The caret position is known only while this field edits the text itself. If it is not
    // focused, or the on-screen keyboard shows the text, the end of the text is reported.
    if (focused == this && (keyboard == nullptr || get_hidesTypedText()))
        return mSelectionEnd;
    return InputLength(get_value());
}

void UIInput::set_cursorPosition(int32_t value)
{
    if (focused != this || (keyboard != nullptr && !get_hidesTypedText()))
        return;
    // The position is stored without a range check; the methods that cut the text at the selection
    // limit it to the text's length themselves.
    mSelectionEnd = value;
    RefreshLabel();
}

int32_t UIInput::get_selectionStart()
{
    // While the on-screen keyboard shows the text, the selection reports as starting at 0, and
    // get_cursorPosition gives the text's length as the caret.
    if (keyboard != nullptr && !get_hidesTypedText())
        return 0;
    if (focused == this)
        return mSelectionStart;
    return InputLength(get_value());
}

void UIInput::set_selectionStart(int32_t value)
{
    if (focused != this || (keyboard != nullptr && !get_hidesTypedText()))
        return;
    mSelectionStart = value;
    RefreshLabel();
}

bool UIInput::get_hidesTypedText()
{
    // Applies to single-line fields that are not passwords. When true, this field draws the caret
    // and selection itself even though a keyboard is open.
    return hideInput && InputAlive(label) && label->get_maxLineCount() == 1 && inputType != Password;
}

// --- filtering and validation ---

char16_t UIInput::Validate(tressel::String* text, int32_t index, char16_t c)
{
    // An assigned validator replaces the built-in mode completely; the two are not combined. A
    // result of 0 means that the character is refused.
    if (validator != nullptr)
    {
        // A reference travels as itself, values by their address.
        void* arguments[] = {text, &index, &c};
        tressel::Object* result = tressel::InvokeDelegate(validator, arguments);
        // A null result counts as a refusal.
        return result != nullptr ? *static_cast<char16_t*>(tressel::Unbox(result)) : u'\0';
    }
    if (validation != None)
        return ValidateChar(text, index, c);
    return c;
}

// Passes a whole text through the same checks as typing. The result is a new string, empty for
// null or empty input.
tressel::String* UIInput::FilterText(tressel::String* text)
{
    if (InputLength(text) == 0)
        return tressel::NewString("");
    std::u16string result;
    result.reserve(static_cast<size_t>(text->length));
    const std::u16string source = InputText(text);
    for (char16_t c : source)
    {
        if (validator != nullptr || validation != None)
        {
            // Each character is judged against what has been accepted so far, not against the raw
            // source. With Integer, "a1b2" drops the a, keeps 1 as the first character, drops the
            // b and gives "12".
            c = Validate(InputString(result), static_cast<int32_t>(result.size()), c);
            if (c == 0)
                continue;
        }
        result.push_back(c);
    }
    // The limit counts UTF-16 units after validation, so refused characters do not use it up. Zero
    // or less means no limit.
    if (characterLimit > 0 && result.size() > static_cast<size_t>(characterLimit))
        result.resize(static_cast<size_t>(characterLimit));
    return InputString(result);
}

char16_t UIInput::ValidateChar(tressel::String* text, int32_t index, char16_t c)
{
    // A disabled field lets every character through unchanged.
    if (validation == None || !get_enabled())
        return c;
    const std::u16string t = InputText(text);
    switch (validation)
    {
    case Integer:
    case Float:
        if (IsDigit(c))
            return c;
        // One minus is accepted, at the very start. Float also accepts one point, anywhere in the
        // text.
        if (c == kInputMinusLiteral && index == 0 && t.find(kInputMinusLiteral) == std::u16string::npos)
            return c;
        if (validation == Float && c == kInputPointLiteral && t.find(kInputPointLiteral) == std::u16string::npos)
            return c;
        return 0;
    case Alphanumeric: return IsUpper(c) || IsLower(c) || IsDigit(c) ? c : u'\0';
    case Username:
        // Capitals are lowered rather than refused: "Bob7" becomes "bob7".
        if (IsUpper(c))
            return static_cast<char16_t>(c - u'A' + u'a');
        return IsLower(c) || IsDigit(c) ? c : u'\0';
    case Name:
    {
        const int32_t last = static_cast<int32_t>(t.size()) - 1;
        // An empty text counts as following a space, so the first letter becomes a capital. When
        // characters are appended, the index equals the text's length and both neighbours clamp to
        // the last character. Thus "john smith" gives "John Smith": j follows the assumed space
        // and s a real one.
        const char16_t before = t.empty() ? u' ' : t[static_cast<size_t>(std::clamp(index, 0, last))];
        const char16_t after = t.empty() ? u'\n' : t[static_cast<size_t>(std::clamp(index + 1, 0, last))];
        if (IsLower(c))
            return before == u' ' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        // A capital inside a word is lowered, but one after a space or an apostrophe is kept.
        if (IsUpper(c))
            return before != u' ' && before != kInputApostropheLiteral ? static_cast<char16_t>(c - u'A' + u'a') : c;
        // A space needs a neighbour on each side that is neither a space nor an apostrophe, which
        // rules out a leading space and double spaces.
        if (c == u' ')
            return before != u' ' && before != kInputApostropheLiteral && after != kInputApostropheLiteral &&
                           after != u' '
                       ? c
                       : u'\0';
        // The whole text may hold one apostrophe, and it cannot come first or follow a space.
        if (c == kInputApostropheLiteral)
            return before != u' ' && before != kInputApostropheLiteral && after != kInputApostropheLiteral &&
                           t.find(kInputApostropheLiteral) == std::u16string::npos
                       ? c
                       : u'\0';
        return 0;
    }
    default: return 0;
    }
}

// --- editing at the selection ---

void UIInput::Insert(tressel::String* text)
{
    // Replaces the selection with the given text. The new value is built from the part before the
    // selection, the accepted characters and the part after it; with an empty text this simply
    // deletes the selection.
    if (mDoInit)
        InitFromLabel();
    std::u16string result = InputText(TextBeforeSelection());
    const std::u16string right = InputText(TextAfterSelection());
    for (char16_t c : InputText(text))
    {
        if (c == u'\b')
        {
            DeleteBackward();
            continue;
        }
        // The part after the selection counts towards the limit. With a limit of 5 and "bc"
        // selected in "abcde", 3 characters remain, so inserting "xyz" takes x and y and stops.
        if (characterLimit > 0 && result.size() + right.size() >= static_cast<size_t>(characterLimit))
            break;
        // Blocking stops new characters but not the removal of the selected ones, so deleting
        // still works.
        if (blockTyping)
            break;
        c = Validate(InputString(result), static_cast<int32_t>(result.size()), c);
        if (c != 0)
            result.push_back(c);
    }
    // The caret is fixed before the rest is appended, so it ends up right behind the inserted
    // text.
    mSelectionStart = mSelectionEnd = static_cast<int32_t>(result.size());
    // The rest is validated again because what precedes it has changed. In Name mode, deleting the
    // space of "John Smith" puts S behind n, so the result is "Johnsmith".
    for (char16_t c : right)
    {
        c = Validate(InputString(result), static_cast<int32_t>(result.size()), c);
        if (c != 0)
            result.push_back(c);
    }
    mValue = InputString(result);
    RefreshLabel();
    NotifyChange();
}

tressel::String* UIInput::TextBeforeSelection()
{
    const std::u16string v = InputText(mValue);
    // The two ends may be in either order, as a selection can be made backwards; the lower one
    // ends this part. Values outside the text are limited to it.
    const int32_t lo = std::min(mSelectionStart, mSelectionEnd);
    if (lo < 0 || v.empty())
        return tressel::NewString("");
    if (static_cast<size_t>(lo) >= v.size())
        return InputString(v);
    return InputString(v.substr(0, static_cast<size_t>(lo)));
}

tressel::String* UIInput::TextAfterSelection()
{
    const std::u16string v = InputText(mValue);
    // The higher end starts this part. An end at or beyond the text's length leaves nothing.
    const int32_t hi = std::max(mSelectionStart, mSelectionEnd);
    if (v.empty() || static_cast<size_t>(std::max(hi, 0)) >= v.size())
        return tressel::NewString("");
    if (hi <= 0)
        return InputString(v);
    return InputString(v.substr(static_cast<size_t>(hi)));
}

tressel::String* UIInput::SelectedText()
{
    const std::u16string v = InputText(mValue);
    const int32_t lo = std::min(mSelectionStart, mSelectionEnd);
    const int32_t hi = std::max(mSelectionStart, mSelectionEnd);
    if (v.empty() || lo == hi || lo >= static_cast<int32_t>(v.size()) || hi <= 0)
        return tressel::NewString("");
    // Both ends are limited to the text before cutting. In "hello", ends 4 and 1 give from 1 and
    // to 4, so "ell".
    const size_t from = static_cast<size_t>(std::max(lo, 0));
    const size_t to = std::min(static_cast<size_t>(hi), v.size());
    return InputString(v.substr(from, to - from));
}

void UIInput::DeleteBackward()
{
    if (InputLength(mValue) == 0)
        return;
    // Without a selection the character before the caret is selected first, so that one path
    // serves both cases. In "abc" with the caret at 3 the selection becomes 3 to 2, and inserting
    // nothing leaves "ab" with the caret at 2. At position 0 nothing happens.
    if (mSelectionStart == mSelectionEnd)
    {
        if (mSelectionStart < 1)
            return;
        mSelectionEnd = mSelectionStart - 1;
    }
    Insert(tressel::NewString(""));
}

// --- callbacks and preferences ---

void UIInput::NotifyChange()
{
    // current marks a running callback. A handler that sets a value therefore does not start
    // another round of callbacks, and as the mark is static this also holds when it changes a
    // different field.
    if (current != nullptr || !EventDelegate::AnyValid(onChange))
        return;
    current = this;
    struct Clear
    {
        // The destructor clears the mark even if a handler throws; a mark left behind would
        // silence the callbacks of every field.
        ~Clear() { UIInput::current = nullptr; }
    } clear;
    EventDelegate::RunList(onChange);
}

void UIInput::Submit()
{
    // An inactive field neither runs its callbacks nor saves.
    if (!XUITools::GetActive(this))
        return;
    if (mDoInit)
        InitFromLabel();
    // Inside another callback the handlers are skipped, but the value below is still saved.
    if (current == nullptr)
    {
        current = this;
        struct Clear
        {
            ~Clear() { UIInput::current = nullptr; }
        } clear;
        EventDelegate::RunList(onSubmit);
    }
    // Saving comes after the handlers, so a text they changed, such as a cleared one, is what gets
    // stored.
    SaveToPrefs(mValue);
}

void UIInput::SaveToPrefs(tressel::String* value)
{
    // A password is never kept in the preferences, which are stored in the clear.
    if (InputLength(prefsKey) == 0 || inputType == Password)
        return;
    // An empty value removes the key, so a later load finds none and uses the field's own text
    // instead.
    if (InputLength(value) == 0)
        MovraEngine::PlayerPrefs::DeleteKey(prefsKey);
    else
        MovraEngine::PlayerPrefs::SetString(prefsKey, value);
}

void UIInput::LoadFromPrefs()
{
    if (InputLength(prefsKey) == 0)
        return;
    // The field's own text serves when nothing was saved; its written escape for a line break is
    // turned into a real one first.
    tressel::String* fallback = InputString(ReplaceAll(InputText(mValue), kInputEscapedLineBreak, kInputLineBreak));
    // set_value ignores an equal text, so the old one is cleared first; any text that is not empty
    // after filtering then refreshes the label and runs the callbacks.
    mValue = tressel::NewString("");
    set_value(MovraEngine::PlayerPrefs::HasKey(prefsKey) ? MovraEngine::PlayerPrefs::GetString(prefsKey) : fallback);
}

void UIInput::Start()
{
    // Without a saved value to load, the field's own text goes through set_value, so it gets the
    // same filtering as typed text.
    if (mLoadSavedValue && InputLength(prefsKey) > 0)
        LoadFromPrefs();
    else
        set_value(InputString(ReplaceAll(InputText(mValue), kInputEscapedLineBreak, kInputLineBreak)));
}

void UIInput::InitFromLabel()
{
    // Without a label mDoInit stays set, so a label assigned later is still picked up on the next
    // access.
    if (!InputAlive(label))
        return;
    // Cleared before anything else, because RefreshLabel at the end calls back into this method
    // while the flag is set.
    mDoInit = false;
    // The text and colour the label starts with become the field's default text and its colour,
    // shown while the field is empty and not focused.
    mDefaultText = label->get_text() != nullptr ? label->get_text() : tressel::NewString("");
    mDefaultColor = label->get_textColor();
    // Typed text must appear literally, so the label may not read parts of it as markup.
    label->set_markupEnabled(false);
    if (label->get_alignment() == XUIText::Justified)
    {
        label->set_alignment(XUIText::Left);
        MovraEngine::Debug::LogWarning(tressel::NewString(kInputJustifiedWarning), this);
    }
    // Remembered because scrolling moves the pivot, and RestoreLabelPivot needs the original.
    mPivot = static_cast<int32_t>(label->get_pivot());
    RefreshLabel();
}

void UIInput::RestoreLabelPivot()
{
    // The pivot is set only when it differs, which spares the label a needless change.
    if (InputAlive(label) && static_cast<int32_t>(label->get_pivot()) != mPivot)
        label->set_pivot(static_cast<UIWidget::Pivot>(mPivot));
}

void UIInput::AnchorLabelLeft()
{
    // Keeps the row and changes just the column, so the vertical placement stays as it was. Used
    // when the visible part starts at a chosen character.
    if (InputAlive(label))
        label->set_pivot(PivotInColumn(static_cast<int32_t>(label->get_pivot()), 0));
}

void UIInput::AnchorLabelRight()
{
    // The counterpart for a caret at the end of the visible part: the text then lies against the
    // right edge and overflows to the left.
    if (InputAlive(label))
        label->set_pivot(PivotInColumn(static_cast<int32_t>(label->get_pivot()), 2));
}

// --- the label ---

UITexture* UIInput::MakeOverlay(UITexture* existing, const char* name)
{
    // The overlay widget is created once and reused afterwards, as HideOverlay merely disables it.
    if (!InputAlive(existing))
    {
        existing = UIWidgetTools::CreateChildWidget<UITexture>(label->get_gameObject());
        existing->get_gameObject()->set_name(tressel::NewString(name));
        existing->set_mainTexture(mBlankTex);
        // The label writes the quads into this widget's geometry itself, so the widget must not
        // fill it with its own.
        existing->fillGeometry = false;
        existing->set_pivot(label->get_pivot());
        existing->SetAnchor(label->get_transformCached());
        return existing;
    }
    // The pivot may have moved with scrolling, and the texture may be a new one since HideOverlay
    // destroys the old, so both are set again on each reuse.
    existing->set_pivot(label->get_pivot());
    existing->set_mainTexture(mBlankTex);
    existing->MarkAsChanged();
    existing->set_enabled(true);
    return existing;
}

void UIInput::RefreshLabel()
{
    if (!InputAlive(label))
        return;
    // InitFromLabel ends with a refresh of its own, so the first call runs this method twice.
    if (mDoInit)
        InitFromLabel();
    const bool isFocused = focused == this;
    // The text still being composed by an input method is not part of mValue yet; it is only mixed
    // into what the label shows.
    const std::u16string ime = InputText(MovraEngine::Input::get_compositionString());
    const std::u16string value = InputText(mValue);
    const bool empty = value.empty() && ime.empty();
    // The default colour belongs to the default text, so it applies only while the field is empty
    // and not focused.
    label->set_textColor(empty && !isFocused ? mDefaultColor : activeTextColor);
    std::u16string shown;
    if (empty)
    {
        if (!isFocused)
            shown = InputText(mDefaultText);
        RestoreLabelPivot();
    }
    else
    {
        if (inputType == Password)
        {
            // Each UTF-16 unit of the value gets one mask, and fonts without an asterisk use the
            // fallback.
            const std::u16string mask = LacksAsterisk(label) ? kInputMaskFallback : kInputMask;
            for (size_t i = 0; i < value.size(); ++i)
                shown += mask;
        }
        else
            shown = value;
        size_t pos = 0;
        if (isFocused)
        {
            // The caret is limited to the shown text, since the stored position may lie beyond it.
            // The composition goes in at that point.
            pos = std::min(shown.size(), static_cast<size_t>(std::max(get_cursorPosition(), 0)));
            shown = shown.substr(0, pos) + ime + shown.substr(pos);
        }
        // Sideways scrolling is for a focused single-line label that clips its content; in other
        // cases the text is shown from its start.
        if (isFocused && label->get_maxLineCount() == 1 && label->get_overflowMethod() == UILabel::ClampContent)
        {
            // The offset is where the shown text must start for its end to fit. 0 means that all
            // of it fits, so scrolling and the changed pivot are undone.
            const int32_t offset = label->FitOffset(InputString(shown));
            if (offset == 0)
            {
                scrollOffset = 0;
                RestoreLabelPivot();
            }
            else if (static_cast<int32_t>(pos) < scrollOffset)
            {
                // The caret has moved left of the visible part, so the view starts at the caret:
                // with the view at 6 and the caret at 4 it moves to 4.
                scrollOffset = static_cast<int32_t>(pos);
                AnchorLabelLeft();
            }
            else if (offset < scrollOffset)
            {
                // The text has become shorter than the view assumes. With the view at 8 and an
                // offset of 5 it moves back to 5, so no room is left empty at the end.
                scrollOffset = offset;
                AnchorLabelLeft();
            }
            else
            {
                // The caret may be beyond the right edge. The text up to the caret is fitted
                // alone, and the view moves on only if that needs a later start, say 5 instead of
                // 2; otherwise it stays still.
                const int32_t before = label->FitOffset(InputString(shown.substr(0, pos)));
                if (before > scrollOffset)
                {
                    scrollOffset = before;
                    AnchorLabelRight();
                }
            }
            // The label receives just the part from the scroll offset on, so positions in the
            // value must be reduced by that offset before they are used on the label.
            shown = shown.substr(std::min(shown.size(), static_cast<size_t>(std::max(scrollOffset, 0))));
        }
        else
        {
            scrollOffset = 0;
            RestoreLabelPivot();
        }
    }
    label->set_text(InputString(shown));
    // The caret and the highlight are drawn only in the focused field, and not while the on-screen
    // keyboard shows the text.
    if (!isFocused || (keyboard != nullptr && !get_hidesTypedText()))
    {
        HideOverlay();
        // Recorded here too, so the frame step does not refresh the label again for it.
        mLastAlpha = label->finalAlpha;
        return;
    }
    // A small white texture shared by both overlays, so that the caret and selection colours alone
    // decide what is seen. It is made on demand because HideOverlay destroys it.
    if (!InputAlive(mBlankTex))
    {
        mBlankTex = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
        mBlankTex->Construct(2, 2, MovraEngine::Texture2D::kDefaultFormat, false);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                mBlankTex->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, 1.0f));
        mBlankTex->Apply();
    }
    const bool hasSelection = mSelectionStart != mSelectionEnd;
    if (hasSelection)
        mHighlight = MakeOverlay(mHighlight, kInputHighlightName);
    mCaret = MakeOverlay(mCaret, kInputCaretName);
    if (hasSelection)
    {
        // Converts value positions to label positions: a selection from 7 to 9 with a scroll
        // offset of 5 is drawn from 2 to 4.
        label->FillCaretAndSelection(mSelectionStart - scrollOffset, mSelectionEnd - scrollOffset, mCaret->geometry,
                                     mHighlight->geometry, caretColor, selectionColor);
        // A selection that lies wholly outside the visible part yields no quads, and the highlight
        // is then switched off.
        mHighlight->set_enabled(mHighlight->geometry->get_hasVertices());
    }
    else
    {
        // With equal ends and no highlight geometry, only the caret is produced.
        label->FillCaretAndSelection(mSelectionStart - scrollOffset, mSelectionStart - scrollOffset, mCaret->geometry,
                                     nullptr, caretColor, selectionColor);
        if (InputAlive(mHighlight))
            mHighlight->set_enabled(false);
    }
    // Every refresh puts the next blink half a second ahead, so the caret stays visible while
    // typing continues.
    mNextBlink = UIRealTimeClock::get_time() + 0.5f;
    mLastAlpha = label->finalAlpha;
}

void UIInput::HideOverlay()
{
    // The widgets are kept for the next focus and only disabled, while the texture is destroyed
    // and its pointer cleared so that RefreshLabel makes a new one.
    if (InputAlive(mHighlight))
        mHighlight->set_enabled(false);
    if (InputAlive(mCaret))
        mCaret->set_enabled(false);
    if (InputAlive(mBlankTex))
    {
        XUITools::DestroyUnparented(mBlankTex);
        mBlankTex = nullptr;
    }
}

// Keeps the registrations linked and installs two hooks, through which the camera and the
// localisation code reach input fields by function pointer.
void detail::LinkUIInput()
{
    (void)s_UIInput;
    (void)s_InputValidateHandler;
    // The last composition starts empty (null reads as ""): no managed string is made here, as
    // the classes link before the run time is attached.
    UICamera::hasTextInput = [](MovraEngine::GameObject* gameObject)
    { return InputAlive(gameObject) && InputAlive(gameObject->GetComponent<UIInput>()); };
    // The field that owns a label takes a localised text as its default text.
    UILocalize::setInputDefaultText = [](UILabel* label, tressel::String* value)
    {
        UIInput* input = FindComponentUpward<UIInput>(label->get_gameObject());
        // A label below a field need not be the one it edits; a caption is an example. False tells
        // the caller that the text was not taken.
        if (!InputAlive(input) || input->label != label)
            return false;
        input->set_defaultText(value);
        return true;
    };
}
} // namespace XUI
