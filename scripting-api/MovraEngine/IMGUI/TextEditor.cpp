// The editing state of one text field: the text lives in a content, the selection is the
// half-open range between the cursor and the select index, whichever comes first.
#include <algorithm>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
// Registers the class through a static object whose lambda binds each name string to a member
// pointer, so renaming a C++ member leaves the registered name as it was. The column and focus
// state, and altCursorIndex, are flagged private, while the two selection indices are not.
ClassDef<TextEditor> s_TextEditor(kEngineImageName, "MovraEngine", "TextEditor", [](ClassBuilder<TextEditor>& c) {
    c.Field("cursorIndex", &TextEditor::cursorIndex);
    c.Field("selectIndex", &TextEditor::selectIndex);
    c.Field("content", &TextEditor::content);
    c.Field("style", &TextEditor::style);
    c.Field("position", &TextEditor::position);
    c.Field("multiline", &TextEditor::multiline);
    c.Field("cursorColumnKept", &TextEditor::cursorColumnKept, tressel::kFieldPrivate);
    c.Field("passwordMode", &TextEditor::passwordMode);
    c.Field("hasFocus", &TextEditor::hasFocus, tressel::kFieldPrivate);
    c.Field("scrollOffset", &TextEditor::scrollOffset);
    c.Field("heightMayChange", &TextEditor::heightMayChange);
    c.Field("cursorPixelPos", &TextEditor::cursorPixelPos);
    c.Field("altCursorIndex", &TextEditor::altCursorIndex, tressel::kFieldPrivate);
    c.Constructor<&TextEditor::Construct>();
    c.Method<&TextEditor::get_text>("get_text");
    c.Method<&TextEditor::set_text>("set_text");
    c.Method<&TextEditor::OnFocus>("OnFocus");
    c.Method<&TextEditor::SelectAll>("SelectAll");
    c.Method<&TextEditor::ForgetCursorColumn>("ForgetCursorColumn");
    c.Method<&TextEditor::DeleteSelection>("DeleteSelection");
    c.Method<&TextEditor::ReplaceSelection>("ReplaceSelection");
    c.Method<&TextEditor::UpdateScrollOffset>("UpdateScrollOffset");
    c.Method<&TextEditor::Copy>("Copy");
    c.Method<&TextEditor::Paste>("Paste");
});

// Gives the other methods one place where a null content is caught: it raises the null reference
// error instead of being dereferenced.
GUIContent* EditedContent(TextEditor* editor)
{
    if (editor->content == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return editor->content;
}

// The edited text; a content without text reads as empty.
String* EditedText(TextEditor* editor)
{
    String* text = EditedContent(editor)->m_Text;
    return text != nullptr ? text : tressel::NewString("");
}

// Characters [start, start + count) of a text; a range outside it raises the class
// library's argument error, as a substring would.
String* Substring(String* text, int32_t start, int32_t count)
{
    // The test compares start with length - count rather than start + count with length, because
    // the sum could overflow for a large count. For a text of length 5, start 3 with count 2
    // passes and start 4 with count 2 raises; start 5 with count 0 gives an empty string.
    if (start < 0 || count < 0 || start > text->length - count)
        tressel::RaiseException("System", "ArgumentOutOfRangeException",
                                "Index and length must refer to a location within the string.");
    return tressel::NewStringUtf16(text->Chars() + start, count);
}

// Builds the result in a temporary buffer and leaves both inputs unchanged. Neither argument may
// be null, which is why ReplaceSelection swaps a null replacement for an empty string first.
String* Join(String* a, String* b)
{
    std::u16string units(a->Chars(), static_cast<size_t>(a->length));
    units.append(b->Chars(), static_cast<size_t>(b->length));
    return tressel::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}
} // namespace

void TextEditor::Construct()
{
    cursorIndex = 0;
    selectIndex = 0;
    content = GUIContent::New();
    style = GUIStyle::get_none();
    position = Rect();
    multiline = false;
    cursorColumnKept = false;
    passwordMode = false;
    hasFocus = false;
    scrollOffset = Vector2(0.0f, 0.0f);
    heightMayChange = false;
    cursorPixelPos = Vector2(0.0f, 0.0f);
    // -1 stands for no index, the same value ForgetCursorColumn puts back.
    altCursorIndex = -1;
}

TextEditor* TextEditor::New()
{
    auto* editor = static_cast<TextEditor*>(tressel::NewObject(tressel::ClassOf<TextEditor>()));
    editor->Construct();
    return editor;
}

String* TextEditor::get_text() { return EditedText(this); }

// Stores the value as given, null included, which get_text then reads back as empty. The cursor
// and select indices are not adjusted here; DeleteSelection clamps them before it uses them.
void TextEditor::set_text(String* value) { EditedContent(this)->m_Text = value; }

void TextEditor::OnFocus()
{
    // A multiline field starts with the cursor at the beginning and nothing selected, while a
    // single-line field gets its whole text selected, so the next ReplaceSelection overwrites it.
    if (multiline)
        cursorIndex = selectIndex = 0;
    else
        SelectAll();
    hasFocus = true;
}

void TextEditor::SelectAll()
{
    // The cursor goes to the start and the select index to the end, so the cursor is the lower of
    // the two; code that reads the selection has to accept either order.
    cursorIndex = 0;
    selectIndex = EditedText(this)->length;
    ForgetCursorColumn();
}

void TextEditor::ForgetCursorColumn()
{
    cursorColumnKept = false;
    altCursorIndex = -1;
}

bool TextEditor::DeleteSelection()
{
    String* text = EditedText(this);
    const int32_t n = text->length;
    // Indices past the text (it may have been replaced behind the editor's back) are clamped,
    // so deleting never reads outside it; negative ones likewise.
    cursorIndex = std::clamp(cursorIndex, 0, n);
    selectIndex = std::clamp(selectIndex, 0, n);
    // With nothing selected the text stays as it is, but both indices have already been clamped,
    // and ReplaceSelection depends on that.
    if (cursorIndex == selectIndex)
        return false;
    // With "abcdef", cursor 4 and select index 1, from is 1 and to is 4: "a" and "ef" are joined
    // to "aef" and both indices end at 1.
    const int32_t from = std::min(cursorIndex, selectIndex);
    const int32_t to = std::max(cursorIndex, selectIndex);
    set_text(Join(Substring(text, 0, from), Substring(text, to, n - to)));
    cursorIndex = selectIndex = from;
    ForgetCursorColumn();
    return true;
}

void TextEditor::ReplaceSelection(String* replace)
{
    // Run for its clamping as well as its deletion: afterwards cursorIndex lies within the text,
    // so the two substrings below cannot be out of range. The returned bool does not matter, since
    // the insertion happens either way.
    DeleteSelection();
    if (replace == nullptr)
        replace = tressel::NewString("");
    // The text is fetched again because DeleteSelection may have stored a new string.
    String* text = EditedText(this);
    set_text(Join(Join(Substring(text, 0, cursorIndex), replace),
                  Substring(text, cursorIndex, text->length - cursorIndex)));
    // The cursor lands behind the inserted text with nothing selected. Inserting "XY" at index 1
    // of "aef" gives "aXYef" and cursor 3.
    cursorIndex = selectIndex = cursorIndex + replace->length;
    ForgetCursorColumn();
    // Comes after the text and cursor are final, because the scroll position is computed from
    // both.
    UpdateScrollOffset();
    heightMayChange = true;
}

void TextEditor::UpdateScrollOffset()
{
    if (style == nullptr)
        tressel::RaiseNullReferenceEmpty();
    GUIContent* shown = EditedContent(this);
    // The rectangle starts at 0,0 and takes only its size from position, so the cursor's pixel
    // position does not depend on where the field is placed.
    cursorPixelPos =
        style->GetCursorPixelPosition(Rect(0.0f, 0.0f, position.m_Width, position.m_Height), shown, cursorIndex);
    RectOffset* padding = style->get_padding();
    const Rect inner = padding->Remove(position);
    const Vector2 size(style->CalcSize(shown).x, style->CalcHeight(shown, position.m_Width));
    const float left = static_cast<float>(padding->get_left());
    const float top = static_cast<float>(padding->get_top());
    const float bottom = static_cast<float>(padding->get_bottom());

    // The text's width is compared with the whole field, its height with the room inside
    // the padding.
    if (size.x < position.m_Width)
        scrollOffset.x = 0.0f;
    else
    {
        // With an inner width of 100, a cursor at x 150 and no scroll, 151 exceeds 100 and the
        // scroll becomes 50. The next test works on that updated value: if the cursor moves back
        // to 20 with a left padding of 4, 20 is below 54 and the scroll becomes 16.
        if (cursorPixelPos.x + 1.0f > scrollOffset.x + inner.m_Width)
            scrollOffset.x = cursorPixelPos.x - inner.m_Width;
        if (cursorPixelPos.x < scrollOffset.x + left)
            scrollOffset.x = cursorPixelPos.x - left;
    }

    const float lineHeight = style->get_lineHeight();
    if (size.y < inner.m_Height)
        scrollOffset.y = 0.0f;
    else
    {
        // Brings the whole line into view, not just its top edge. With line height 15, inner
        // height 60, top padding 3 and a cursor at y 93, the line ends at 108, beyond 63, so the
        // scroll becomes 45.
        if (cursorPixelPos.y + lineHeight > scrollOffset.y + inner.m_Height + top)
            scrollOffset.y = cursorPixelPos.y - inner.m_Height - top + lineHeight;
        if (cursorPixelPos.y < scrollOffset.y + top)
            scrollOffset.y = cursorPixelPos.y - top;
        // Pulls the scroll back when the end of the text has moved up inside the field, for
        // example after a deletion.
        if (scrollOffset.y > 0.0f && size.y - scrollOffset.y < inner.m_Height)
            scrollOffset.y = size.y - inner.m_Height - top - bottom;
    }
    // The steps above can go below zero: a text height of 62, an inner height of 60 and paddings
    // of 3 and 3 give -4.
    scrollOffset.y = std::max(scrollOffset.y, 0.0f);
}

void TextEditor::Copy()
{
    // A hidden text never reaches the copy buffer.
    if (cursorIndex == selectIndex || passwordMode)
        return;
    // Either index may be the lower one: cursor 5 and select index 2 copy 3 characters from index
    // 2. The indices are used unclamped, so a range beyond the text raises in Substring.
    const int32_t from = std::min(cursorIndex, selectIndex);
    const int32_t count = std::max(cursorIndex, selectIndex) - from;
    GUIUtility::set_systemCopyBuffer(Substring(EditedText(this), from, count));
}

bool TextEditor::Paste()
{
    String* pasted = GUIUtility::get_systemCopyBuffer();
    // An empty buffer must return before ReplaceSelection, which would otherwise delete the
    // selection and insert nothing.
    if (pasted == nullptr || pasted->length == 0)
        return false;
    ReplaceSelection(pasted);
    return true;
}

namespace detail
{
// The body is empty on purpose: a reference to this function makes a linker take this object file
// from a static library, and the static registration object comes with it.
void LinkIMGUITextEditor() {}
} // namespace detail
} // namespace MovraEngine
