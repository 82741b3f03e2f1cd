// Editing in the input field: the caret and selection, their moves by character, word and
// line, deletions and insertions through the filters, and the clipboard.
#include <algorithm>
#include <string>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/InputFieldInternal.h"
#include "scripting-api/UI/Core/Text.h"

namespace MovraEngine::UI
{
// --- Caret and selection ---

int32_t InputField::CompositionLength() { return FieldLength(Input::get_compositionString()); }

// The length itself is a valid index, the position after the last character. For "abc", 5 becomes
// 3 and -1 becomes 0.
void InputField::ClampIndex(int32_t& index) { index = std::clamp(index, 0, FieldLength(get_text())); }

// Stores and clamps without asking about a composition, unlike set_selectionAnchor, so the editing
// code can move the caret at any time. SetFocus is its twin.
void InputField::SetAnchor(int32_t value)
{
    anchorIndex = value;
    ClampIndex(anchorIndex);
}

void InputField::SetFocus(int32_t value)
{
    focusIndex = value;
    ClampIndex(focusIndex);
}

// Giving both ends the same value leaves a plain caret with no selection.
void InputField::set_caretIndex(int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

void InputField::set_selectionAnchor(int32_t value)
{
    // While a composition is pending the request is dropped: UpdateDisplay splices the composed
    // text in at the anchor, which must not move under it.
    if (CompositionLength() != 0)
        return;
    SetAnchor(value);
}

void InputField::set_selectionFocus(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    SetFocus(value);
}

// The focus goes to the start and the anchor to the end. As UpdateDisplay scrolls to the focus, a
// long text then shows its beginning. The display is not refreshed here.
void InputField::SelectEverything()
{
    SetAnchor(FieldLength(get_text()));
    SetFocus(0);
}

// With extend the anchor stays, so the selection grows back to the start; without it both ends
// move. Unlike the single-step moves below, this one refreshes the display itself.
void InputField::MoveToStart(bool extend)
{
    if (extend)
        SetFocus(0);
    else
    {
        SetAnchor(0);
        SetFocus(EffectiveAnchor());
    }
    UpdateDisplay();
}

// The counterpart of MoveToStart: extend moves the focus alone, to the length of the text.
void InputField::MoveToEnd(bool extend)
{
    int32_t p = FieldLength(get_text());
    if (!extend)
    {
        SetAnchor(p);
        p = EffectiveAnchor();
    }
    SetFocus(p);
    UpdateDisplay();
}

void InputField::MoveLeft(bool extend, bool byWord)
{
    // With a selection and no extend, the first press just collapses it to its left end and takes
    // no further step.
    if (get_hasSelection() && !extend)
    {
        const int32_t m = std::min(EffectiveAnchor(), EffectiveFocus());
        SetFocus(m);
        SetAnchor(m);
        return;
    }
    // At the start of the text this gives -1, which SetAnchor and SetFocus clamp to 0.
    const int32_t p = byWord ? PreviousWordStart() : EffectiveFocus() - 1;
    if (!extend)
        SetAnchor(p);
    SetFocus(p);
}

void InputField::MoveRight(bool extend, bool byWord)
{
    // Mirrors MoveLeft: the selection collapses to its right end without a further step.
    if (get_hasSelection() && !extend)
    {
        const int32_t m = std::max(EffectiveAnchor(), EffectiveFocus());
        SetFocus(m);
        SetAnchor(m);
        return;
    }
    const int32_t p = byWord ? NextWordStart() : EffectiveFocus() + 1;
    if (!extend)
        SetAnchor(p);
    SetFocus(p);
}

void InputField::MoveUp(bool extend, bool toStartAtTop)
{
    // The selection collapses to its left end, but unlike MoveLeft the move then goes on from
    // there.
    if (get_hasSelection() && !extend)
    {
        const int32_t m = std::min(EffectiveAnchor(), EffectiveFocus());
        SetFocus(m);
        SetAnchor(m);
    }
    // A single line has nothing above it, so the caret goes to the start of the text.
    const int32_t p = get_multiLine() ? CharacterAbove(EffectiveFocus(), toStartAtTop) : 0;
    if (!extend)
        SetAnchor(p);
    SetFocus(p);
}

void InputField::MoveDown(bool extend, bool toEndAtBottom)
{
    if (get_hasSelection() && !extend)
    {
        const int32_t m = std::max(EffectiveAnchor(), EffectiveFocus());
        SetFocus(m);
        SetAnchor(m);
    }
    // In a single line, down means the end of the text.
    const int32_t p = get_multiLine() ? CharacterBelow(EffectiveFocus(), toEndAtBottom) : FieldLength(get_text());
    SetFocus(p);
    if (!extend)
        SetAnchor(p);
}

// Returns the index just after the next separator, or the length if there is none. The search
// starts at f + 1, so a separator right at the caret is passed over. With a space as separator,
// "one two" from 0 finds it at 3 and gives 4; from 4 it finds none and gives 7.
int32_t InputField::NextWordStart()
{
    const std::u16string t = FieldText(get_text());
    const int32_t length = static_cast<int32_t>(t.size());
    const int32_t f = EffectiveFocus();
    if (f + 1 >= length)
        return length;
    const size_t at = t.find_first_of(kWordSeparators, static_cast<size_t>(std::max(f + 1, 0)));
    return at == std::u16string::npos ? length : static_cast<int32_t>(at) + 1;
}

// Searches back from f - 2, skipping the separator right before the caret; otherwise a caret at a
// word's start would never leave it. In "one two", 7 finds the space at 3 and gives 4, and 4 then
// gives 0.
int32_t InputField::PreviousWordStart()
{
    const std::u16string t = FieldText(get_text());
    const int32_t f = EffectiveFocus();
    if (f - 2 < 0)
        return 0;
    const size_t at = t.find_last_of(kWordSeparators, static_cast<size_t>(f - 2));
    return at == std::u16string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

int32_t InputField::LineOfCharacter(int32_t index, TextGenerator* generator)
{
    if (!get_multiLine() || generator == nullptr)
        return 0;
    tressel::List<UILineInfo>* lines = generator->get_lines();
    for (int32_t j = 0; j + 1 < lines->size; ++j)
        if (ListItems(lines)[j + 1].startCharIdx > index)
            return j;
    return lines->size - 1;
}

int32_t InputField::LineStartIndex(TextGenerator* generator, int32_t line)
{
    tressel::List<UILineInfo>* lines = generator->get_lines();
    if (lines->size == 0)
        return 0;
    // A line number out of range is pulled to the first or last line, so the -1 from
    // LineOfCharacter can be passed in.
    return ListItems(lines)[std::clamp(line, 0, lines->size - 1)].startCharIdx;
}

int32_t InputField::LineEndIndex(TextGenerator* generator, int32_t line)
{
    tressel::List<UILineInfo>* lines = generator->get_lines();
    line = std::max(line, 0);
    if (line + 1 < lines->size)
        return ListItems(lines)[line + 1].startCharIdx;
    return generator->VisibleCharacterCount();
}

// Finds the place on the line above with the same horizontal position. It uses the full-text
// generator, so index and result refer to the whole text and the target may lie outside the
// window.
int32_t InputField::CharacterAbove(int32_t index, bool toStartAtTop)
{
    TextGenerator* g = InputGenerator();
    tressel::List<UICharInfo>* characters = g->get_characters();
    if (index < 0 || index >= g->VisibleCharacterCount() || index >= characters->size)
        return 0;
    const float x = ListItems(characters)[index].cursorPos.x;
    const int32_t l = LineOfCharacter(index, g);
    // On the top line the caller chooses between jumping to the start and staying put.
    if (l < 1)
        return toStartAtTop ? 0 : index;
    tressel::List<UILineInfo>* lines = g->get_lines();
    // The last character of the line above. It is the result when that line is too short to reach
    // x, so the caret does not slip back onto its own line.
    const int32_t end = ListItems(lines)[l].startCharIdx - 1;
    for (int32_t i = ListItems(lines)[l - 1].startCharIdx; i < end && i < characters->size; ++i)
        if (ListItems(characters)[i].cursorPos.x >= x)
            return i;
    return end;
}

// The downward form of CharacterAbove, with the end of the text as the result for an index that is
// not laid out.
int32_t InputField::CharacterBelow(int32_t index, bool toEndAtBottom)
{
    TextGenerator* g = InputGenerator();
    tressel::List<UICharInfo>* characters = g->get_characters();
    if (index < 0 || index >= g->VisibleCharacterCount() || index >= characters->size)
        return FieldLength(get_text());
    const float x = ListItems(characters)[index].cursorPos.x;
    const int32_t l = LineOfCharacter(index, g);
    tressel::List<UILineInfo>* lines = g->get_lines();
    // On the last line the caller chooses between the end of the text and no move.
    if (l + 1 >= lines->size)
        return toEndAtBottom ? FieldLength(get_text()) : index;
    const int32_t end = LineEndIndex(g, l + 1);
    // Takes the first character at or right of the old x, so the caret keeps its column as closely
    // as the letters allow.
    for (int32_t i = ListItems(lines)[l + 1].startCharIdx; i < end && i < characters->size; ++i)
        if (ListItems(characters)[i].cursorPos.x >= x)
            return i;
    return end;
}

// --- Edits ---

void InputField::DeleteSelection()
{
    // Changes the text and the indices but neither notifies nor redraws; callers do that after
    // their own edit.
    if (!get_hasSelection())
        return;
    const std::u16string t = FieldText(get_text());
    const int32_t a = EffectiveAnchor(), f = EffectiveFocus();
    const int32_t n = static_cast<int32_t>(t.size());
    // The index at the right end is moved to the left one, because the text it pointed past is
    // gone. With "abcdef", anchor 1 and focus 4, the text becomes "aef" with both at 1.
    if (a < f)
    {
        textValue = FieldString(FieldPart(t, 0, a) + FieldPart(t, f, n));
        SetFocus(EffectiveAnchor());
    }
    else
    {
        textValue = FieldString(FieldPart(t, 0, f) + FieldPart(t, a, n));
        SetAnchor(EffectiveFocus());
    }
}

void InputField::DeleteBackward()
{
    if (!get_hasSelection())
    {
        const int32_t e = EffectiveAnchor();
        std::u16string t = FieldText(get_text());
        // An anchor past the text (a script may set one) would erase outside the string.
        if (e <= 0 || e > static_cast<int32_t>(t.size()))
            return;
        // The caret stands after the character to erase, so both ends step back by one: "abc" with
        // the caret at 2 becomes "ac" with it at 1.
        t.erase(static_cast<size_t>(e - 1), 1);
        textValue = FieldString(t);
        SetAnchor(e - 1);
        SetFocus(e - 1);
    }
    else
        DeleteSelection();
    // Listeners run before the redraw, so a change they make to the text is part of what
    // UpdateDisplay shows.
    NotifyValueChanged();
    UpdateDisplay();
}

void InputField::DeleteForward()
{
    if (!get_hasSelection())
    {
        const int32_t e = EffectiveAnchor();
        std::u16string t = FieldText(get_text());
        // An anchor at or past the end of the text has nothing after it to erase.
        if (e < 0 || e >= static_cast<int32_t>(t.size()))
            return;
        // The caret does not move, since the next character slides into the erased place.
        t.erase(static_cast<size_t>(e), 1);
        textValue = FieldString(t);
    }
    else
        DeleteSelection();
    NotifyValueChanged();
    UpdateDisplay();
}

// Puts one character in place of the selection and notifies, but leaves the redraw to the caller,
// so a run of characters needs just one.
void InputField::InsertCharacter(char16_t c)
{
    // Done before the limit is tested, so typing over a selection works in a full field: with a
    // limit of 5 and two of five characters selected, three remain and there is room.
    DeleteSelection();
    std::u16string t = FieldText(get_text());
    // A limit of zero or less means no limit. Length is counted in UTF-16 units, so a surrogate
    // pair uses two.
    if (characterLimit > 0 && static_cast<int32_t>(t.size()) >= characterLimit)
        return;
    const int32_t at = std::clamp(anchorIndex, 0, static_cast<int32_t>(t.size()));
    t.insert(t.begin() + at, c);
    textValue = FieldString(t);
    const int32_t e = EffectiveAnchor();
    SetAnchor(e + 1);
    SetFocus(e + 1);
    NotifyValueChanged();
}

// Sends the text on one character at a time through CallAppendCharacter, so an override of that
// method sees each one.
void InputField::AppendText(tressel::String* s)
{
    if (!get_editsInPlace())
        return;
    const std::u16string typed = FieldText(s);
    for (const char16_t c : typed)
        if (c >= 32)
            CallAppendCharacter(c);
}

// Lets a managed override of AppendText take effect when the call comes from C++. The method that
// this object's class really uses is compared with the base one: if equal, the C++ body is called
// directly, otherwise the override is invoked. The base slot is looked up once and kept in a
// static.
void InputField::CallAppendText(tressel::String* s)
{
    static tressel::Method* const slot = Reflection::BaseVirtual(tressel::ClassOf<InputField>(), "AppendText", 1);
    if (tressel::VirtualMethodFor(this, tressel::MethodHandle{slot, nullptr}).method == slot)
        AppendText(s);
    else
        Reflection::CallVirtual<void>(this, slot, s);
}

void InputField::CallAppendCharacter(char16_t c)
{
    static tressel::Method* const slot =
        Reflection::BaseVirtual(tressel::ClassOf<InputField>(), "AppendCharacter", 1);
    if (tressel::VirtualMethodFor(this, tressel::MethodHandle{slot, nullptr}).method == slot)
        AppendCharacter(c);
    else
        Reflection::CallVirtual<void>(this, slot, c);
}

void InputField::AppendCharacter(char16_t c)
{
    if (!get_editsInPlace())
        return;
    // A validation callback takes the place of the built-in filter; the two are not combined.
    // Either may swap the character for another, or return 0 to reject it.
    if (onValidateInput != nullptr)
        c = onValidateInput->Invoke(get_text(), EffectiveAnchor(), c);
    else if (validation != CharacterFilter::NoFilter)
        c = FilterCharacter(get_text(), EffectiveAnchor(), c);
    if (c == 0)
        return;
    InsertCharacter(c);
}

// Works whichever way the selection was made: in "abcdef", ends 4 and 1 give "bcd". Without a
// selection the result is an empty string, not null.
tressel::String* InputField::SelectedText()
{
    if (!get_hasSelection())
        return tressel::NewString("");
    const int32_t a = EffectiveAnchor(), f = EffectiveFocus();
    return FieldString(FieldPart(FieldText(get_text()), std::min(a, f), std::max(a, f)));
}

void InputField::NotifyValueChanged()
{
    if (onValueChange != nullptr)
        onValueChange->Invoke(get_text());
}

void InputField::NotifySubmit()
{
    if (onSubmit != nullptr)
        onSubmit->Invoke(textValue);
}

void InputField::NotifyAndRefresh()
{
    NotifyValueChanged();
    UpdateDisplay();
}

// Reads the clipboard by pasting into a throwaway TextEditor and taking its text; null becomes an
// empty string, so callers need no check.
tressel::String* InputField::get_clipboard()
{
    TextEditor* editor = TextEditor::New();
    editor->Paste();
    tressel::String* text = editor->get_text();
    return text != nullptr ? text : tressel::NewString("");
}

// Writes through a throwaway editor as well. The content has to be in place before OnFocus and
// Copy, because Copy takes its text from the editor. A null value is copied as an empty string.
void InputField::set_clipboard(tressel::String* value)
{
    TextEditor* editor = TextEditor::New();
    editor->content = GUIContent::New();
    editor->content->m_Text = value != nullptr ? value : tressel::NewString("");
    editor->OnFocus();
    editor->Copy();
}
} // namespace MovraEngine::UI
