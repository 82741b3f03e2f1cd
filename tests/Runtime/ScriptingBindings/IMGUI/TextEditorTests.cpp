// The text editor as the clipboard routines use it (focus, copy, paste through the engine's
// copy buffer) and key-down events written as text, each against a real key event.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/IMGUI/InputEvent.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

using InternalCallTests::Raised;
namespace M = MovraEngine;

namespace
{
// The two converters let the tests write plain UTF-8 literals and compare results by content as
// std::string, since comparing managed string pointers would only compare addresses.
tressel::String* EditorText(const char* text) { return tressel::NewString(text); }
std::string EditorUtf8(tressel::String* text) { return tressel::StringToUtf8(text); }

// The text goes straight into the editor's content, not through an editing call such as Paste, so
// a test that needs particular cursor or selection indices assigns them afterwards.
M::TextEditor* EditorOver(const char* text)
{
    M::TextEditor* editor = M::TextEditor::New();
    editor->content->set_text(EditorText(text));
    return editor;
}

// The copy buffer belongs to the engine and outlives any one test, so a test stores a known text
// in it before reading it back here.
std::string CopyBuffer() { return EditorUtf8(M::GUIUtility::get_systemCopyBuffer()); }

// Global because the console hook is a plain function that gets no pointer to a capture object. It
// holds one entry per hook call.
std::vector<std::string> g_KeyLog;

// The hook's first argument is ignored. vsnprintf bounds the write, so a message longer than 511
// characters is cut short and still terminated.
int CaptureKeyLog(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_KeyLog.push_back(buffer);
    return 0;
}

// Captures console output for the length of a scope. The destructor removes the hook by setting
// null and does not reinstate an earlier one, so two captures must not be nested.
struct KeyLogCapture
{
    KeyLogCapture()
    {
        g_KeyLog.clear();
        SetConsoleOutputHook(CaptureKeyLog);
    }
    ~KeyLogCapture() { SetConsoleOutputHook(nullptr); }
    // Joins the entries without separators, so a message that reached the hook in several pieces
    // can still be found with a substring search.
    std::string All() const
    {
        std::string text;
        for (const std::string& line : g_KeyLog)
            text += line;
        return text;
    }
};

// A key-down event as the input layer makes it, wrapped as scripts see it.
struct RealKeyEvent
{
    // The record is filled completely before its address goes to Construct, so the managed event
    // starts from a finished key-down record.
    RealKeyEvent(int32_t keyCode, int32_t modifiers, char16_t character)
    {
        record.type = kInputKeyDown;
        // The record's key code is narrowed to 16 bits here; the codes in the tables below reach
        // 325 at most, so nothing is lost.
        record.keyCode = static_cast<uint16_t>(keyCode);
        record.modifiers = modifiers;
        record.character = character;
        managed = static_cast<M::Event*>(tressel::NewObject(tressel::ClassOf<M::Event>()));
        managed->Construct(reinterpret_cast<intptr_t>(&record));
    }
    // Kept as a member so the address given to Construct stays valid as long as this object does.
    // Use the managed event only while its RealKeyEvent is alive.
    InputEvent record;
    M::Event* managed;
};
} // namespace

TEST(TextEditor, AFreshEditorHasItsInitialState)
{
    M::TextEditor* editor = M::TextEditor::New();
    EXPECT_EQ(EditorUtf8(editor->get_text()), "");
    // This compares pointers: a fresh editor must hold the same style object that get_none
    // returns, not an equal copy.
    EXPECT_EQ(editor->style, M::GUIStyle::get_none());
    // -1 is also the value that DeleteSelection leaves here after it has removed text.
    EXPECT_EQ(editor->altCursorIndex, -1);
    EXPECT_FALSE(editor->hasFocus);
    EXPECT_FALSE(editor->passwordMode);
}

TEST(TextEditor, CopyingThroughAFocusedEditorPutsTheWholeTextInTheCopyBuffer)
{
    // A different text is stored first, so finding "abc" later proves that Copy wrote it.
    M::GUIUtility::set_systemCopyBuffer(EditorText("before"));
    M::TextEditor* editor = EditorOver("abc");
    editor->OnFocus();
    EXPECT_TRUE(editor->hasFocus);
    // Focus on a single-line editor selects everything: the cursor goes to the start and the other
    // end of the selection to the text's length, 3 for "abc".
    EXPECT_EQ(editor->cursorIndex, 0);
    EXPECT_EQ(editor->selectIndex, 3);
    editor->Copy();
    EXPECT_EQ(CopyBuffer(), "abc");

    // A part selected backwards copies the same characters as forwards.
    M::TextEditor* part = EditorOver("hello");
    // The lower index is included and the higher one is not: 1 and 4 in "hello" cover characters
    // 1, 2 and 3, which are "ell".
    part->cursorIndex = 4;
    part->selectIndex = 1;
    part->Copy();
    EXPECT_EQ(CopyBuffer(), "ell");
}

TEST(TextEditor, PasswordModeAndAnEmptySelectionLeaveTheCopyBufferAsItWas)
{
    M::GUIUtility::set_systemCopyBuffer(EditorText("kept"));
    M::TextEditor* secret = EditorOver("secret");
    secret->passwordMode = true;
    // The same focus call selected the whole text in the test above; here passwordMode is on and
    // the copy must not reach the buffer.
    secret->OnFocus();
    secret->Copy();
    EXPECT_EQ(CopyBuffer(), "kept");

    M::TextEditor* nothing = EditorOver("text");
    // Equal indices mean an empty selection even in the middle of the text. Copy then leaves the
    // buffer alone and does not overwrite it with an empty string.
    nothing->cursorIndex = nothing->selectIndex = 2;
    nothing->Copy();
    EXPECT_EQ(CopyBuffer(), "kept");

    // Indices past the text are an argument error for the copy, and the buffer stays.
    M::TextEditor* stale = EditorOver("ab");
    // "ab" has two characters, so index 9 lies outside it. Copy does not clamp such an index,
    // while DeleteSelection does.
    stale->selectIndex = 9;
    // rfind with position 0 tests for a prefix, so the exception's class is fixed but its message
    // is not. If nothing is raised, the text is empty and the check fails.
    EXPECT_EQ(Raised([&] { stale->Copy(); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    EXPECT_EQ(CopyBuffer(), "kept");
}

TEST(TextEditor, PastingIntoAFreshEditorTakesTheCopyBufferAndAnEmptyBufferChangesNothing)
{
    M::GUIUtility::set_systemCopyBuffer(EditorText("xy"));
    M::TextEditor* editor = M::TextEditor::New();
    // The return value tells whether the paste changed anything.
    EXPECT_TRUE(editor->Paste());
    EXPECT_EQ(EditorUtf8(editor->get_text()), "xy");
    // Both indices end up just after the inserted text, so nothing stays selected.
    EXPECT_EQ(editor->cursorIndex, 2);
    EXPECT_EQ(editor->selectIndex, 2);
    EXPECT_TRUE(editor->heightMayChange);

    M::GUIUtility::set_systemCopyBuffer(EditorText(""));
    M::TextEditor* empty = M::TextEditor::New();
    EXPECT_FALSE(empty->Paste());
    EXPECT_EQ(EditorUtf8(empty->get_text()), "");
    EXPECT_FALSE(empty->heightMayChange);

    // Pasting over a selection replaces it.
    M::GUIUtility::set_systemCopyBuffer(EditorText("--"));
    M::TextEditor* over = EditorOver("abcdef");
    // Indices 1 and 4 select "bcd". Replacing it with "--" gives "a" + "--" + "ef", and the cursor
    // lands at 1 + 2 = 3.
    over->cursorIndex = 1;
    over->selectIndex = 4;
    EXPECT_TRUE(over->Paste());
    EXPECT_EQ(EditorUtf8(over->get_text()), "a--ef");
    EXPECT_EQ(over->cursorIndex, 3);
}

TEST(TextEditor, AMultiLineEditorsFocusPutsTheCursorAtTheStartWithoutSelecting)
{
    M::TextEditor* editor = EditorOver("one\ntwo");
    // Must be set before OnFocus, which picks its behaviour by it: a single-line editor selects
    // all of its text, a multi-line one collapses the selection to the start.
    editor->multiline = true;
    // Two different non-zero indices make sure that the zeros checked below were written by
    // OnFocus.
    editor->cursorIndex = 5;
    editor->selectIndex = 2;
    editor->OnFocus();
    EXPECT_EQ(editor->cursorIndex, 0);
    EXPECT_EQ(editor->selectIndex, 0);
    EXPECT_TRUE(editor->hasFocus);
}

TEST(TextEditor, DeletingASelectionGivenEitherWayRemovesTheSameCharacters)
{
    // The first two fields are the indices set before the call; the others are the return value,
    // the text left, and the position both indices must share afterwards.
    struct Case
    {
        int32_t cursor;
        int32_t select;
        bool deleted;
        const char* text;
        int32_t index;
    };
    // In the first two rows "cde" goes and both indices settle on the lower end, 2. In "abcdefgh"
    // the limit is 8: 2 and 50 become 2 and 8, which removes "cdefgh", while 50 and 60 both become
    // 8, an empty selection. That last call returns false, yet the indices have still moved to 8.
    const Case cases[] = {
        {5, 2, true, "abfgh", 2},
        {2, 5, true, "abfgh", 2},
        {3, 3, false, "abcdefgh", 3},
        // Past the text: clamped before deleting.
        {2, 50, true, "ab", 2},
        {50, 60, false, "abcdefgh", 8},
    };
    for (const Case& c : cases)
    {
        M::TextEditor* editor = EditorOver("abcdefgh");
        editor->cursorIndex = c.cursor;
        editor->selectIndex = c.select;
        // A value other than -1 shows whether the call touched this index: a deletion resets it,
        // and a call that deletes nothing leaves 4.
        editor->altCursorIndex = 4;
        EXPECT_EQ(editor->DeleteSelection(), c.deleted) << c.cursor << ", " << c.select;
        EXPECT_EQ(EditorUtf8(editor->get_text()), c.text) << c.cursor << ", " << c.select;
        EXPECT_EQ(editor->cursorIndex, c.index) << c.cursor << ", " << c.select;
        EXPECT_EQ(editor->selectIndex, c.index) << c.cursor << ", " << c.select;
        EXPECT_EQ(editor->altCursorIndex, c.deleted ? -1 : 4);
    }
}

TEST(TextEditor, TheEmptyStyleInAZeroRectangleKeepsTheVerticalScrollAtZero)
{
    M::TextEditor* editor = EditorOver("a long line of text that does not fit");
    // Starts the vertical scroll away from zero, so the zero below must come from
    // UpdateScrollOffset.
    editor->scrollOffset = M::Vector2(0.0f, 12.0f);
    editor->cursorIndex = editor->selectIndex = 10;
    editor->UpdateScrollOffset();
    EXPECT_EQ(editor->scrollOffset.y, 0.0f);

    M::TextEditor* nullStyle = EditorOver("x");
    // A missing style or content surfaces as a managed exception that scripts can catch.
    nullStyle->style = nullptr;
    EXPECT_EQ(Raised([&] { nullStyle->UpdateScrollOffset(); }).rfind("NullReferenceException", 0), 0u);
    M::TextEditor* nullContent = M::TextEditor::New();
    nullContent->content = nullptr;
    EXPECT_EQ(Raised([&] { nullContent->SelectAll(); }).rfind("NullReferenceException", 0), 0u);
}

TEST(KeyStrings, EveryNamedKeyEqualsTheRealKeyEvent)
{
    struct Case
    {
        const char* text;
        int32_t keyCode;
        int32_t modifiers;
        char16_t character;
    };
    // The prefix rows show the bits: '#' adds 1, '^' 2, '&' 4 and '%' 8. A repeated prefix counts
    // once, so "&%&Return" gives 4 | 8 = 12. The arrow, paging, editing and f-key rows carry 64
    // without any prefix, and prefixes add to it: "#^UP" gives 1 | 2 | 64 = 67.
    const Case cases[] = {
        {"[0]", 256, 0, u'0'}, {"[1]", 257, 0, u'1'}, {"[2]", 258, 0, u'2'}, {"[3]", 259, 0, u'3'},
        {"[4]", 260, 0, u'4'}, {"[5]", 261, 0, u'5'}, {"[6]", 262, 0, u'6'}, {"[7]", 263, 0, u'7'},
        {"[8]", 264, 0, u'8'}, {"[9]", 265, 0, u'9'}, {"[.]", 266, 0, u'.'}, {"[/]", 267, 0, u'/'},
        {"[-]", 269, 0, u'-'}, {"[+]", 270, 0, u'+'}, {"[=]", 272, 0, u'='}, {"[equals]", 272, 0, u'='},
        {"[enter]", 271, 0, u'\n'}, {"up", 273, 64, 0}, {"down", 274, 64, 0}, {"left", 276, 64, 0},
        {"right", 275, 64, 0}, {"insert", 277, 64, 0}, {"home", 278, 64, 0}, {"end", 279, 64, 0},
        {"pgdown", 281, 64, 0}, {"pgup", 280, 64, 0}, {"page up", 280, 64, 0}, {"page down", 281, 64, 0},
        {"backspace", 8, 64, 0}, {"delete", 127, 64, 0}, {"tab", 9, 0, 0}, {"f1", 282, 64, 0},
        {"f2", 283, 64, 0}, {"f3", 284, 64, 0}, {"f4", 285, 64, 0}, {"f5", 286, 64, 0}, {"f6", 287, 64, 0},
        {"f7", 288, 64, 0}, {"f8", 289, 64, 0}, {"f9", 290, 64, 0}, {"f10", 291, 64, 0}, {"f11", 292, 64, 0},
        {"f12", 293, 64, 0}, {"f13", 294, 64, 0}, {"f14", 295, 64, 0}, {"f15", 296, 64, 0},
        {"escape", 27, 0, 0}, {"return", 13, 0, u'\n'}, {"space", 32, 0, u' '},
        // Prefixes in any order and repeated; names in any case.
        {"#^UP", 273, 1 | 2 | 64, 0}, {"&%&Return", 13, 4 | 8, u'\n'}, {"^space", 32, 2, u' '},
    };
    // 49 plain names and 3 prefixed rows; adding or dropping a row means changing this count too.
    EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), 49u + 3u);
    for (const Case& c : cases)
    {
        M::Event* parsed = M::Event::FromKeyString(EditorText(c.text));
        // Built from the expected values and not from the parsed event, so Equals compares two
        // independently made events.
        RealKeyEvent real(c.keyCode, c.modifiers, c.character);
        EXPECT_EQ(parsed->get_type(), M::kEventKeyDown) << c.text;
        EXPECT_EQ(parsed->get_keyCode(), c.keyCode) << c.text;
        EXPECT_EQ(parsed->get_modifiers(), c.modifiers) << c.text;
        EXPECT_EQ(parsed->get_character(), c.character) << c.text;
        EXPECT_TRUE(parsed->Equals(real.managed)) << c.text;
        // Equal events must hash alike, or hashed collections would fail to find them.
        EXPECT_EQ(parsed->GetHashCode(), real.managed->GetHashCode()) << c.text;
    }
}

TEST(KeyStrings, SingleCharactersEnumerationNamesAndTheFallbacks)
{
    struct Case
    {
        const char* text;
        int32_t keyCode;
        int32_t modifiers;
        char16_t character;
    };
    // A single letter names its key whatever its case, so "A" gives 97 and 'a' with no modifier.
    // The route a name takes matters: "uparrow" has the same code as "up", 273, but comes from the
    // enumeration and lacks 64, while "F12" matches the named keys first and has it.
    const Case cases[] = {
        {"a", 97, 0, u'a'},
        {"A", 97, 0, u'a'},
        // Letters beyond Latin-1 are lowered by the platform's case mapping: U+0100, U+03A9, U+0416.
        {"\xC4\x80", 0x101, 0, u'\u0101'},
        {"\xCE\xA9", 0x3C9, 0, u'\u03C9'},
        {"#\xD0\x96", 0x436, 1, 0},
        // With a modifier the character is dropped.
        {"#a", 97, 1, 0},
        {"%5", 53, 8, 0},
        // '$' is no prefix.
        {"$", 36, 0, u'$'},
        // Longer names fall back to the key-code enumeration, without regard to case.
        {"uparrow", 273, 0, 0},
        {"^KeypadMultiply", 268, 2, 0},
        {"alpha7", 55, 0, 0},
        {"Keypad3", 259, 0, 0},
        {"F12", 293, 64, 0},
        {"mouse2", 325, 0, 0},
    };
    for (const Case& c : cases)
    {
        M::Event* parsed = M::Event::FromKeyString(EditorText(c.text));
        EXPECT_EQ(parsed->get_keyCode(), c.keyCode) << c.text;
        EXPECT_EQ(parsed->get_modifiers(), c.modifiers) << c.text;
        EXPECT_EQ(parsed->get_character(), c.character) << c.text;
        // The temporary RealKeyEvent lives until the end of the full expression, so its record is
        // still there while Equals runs.
        EXPECT_TRUE(parsed->Equals(RealKeyEvent(c.keyCode, c.modifiers, c.character).managed)) << c.text;
    }
    // The same text twice gives equal events.
    EXPECT_TRUE(M::Event::FromKeyString(EditorText("^#x"))->Equals(M::Event::FromKeyString(EditorText("#^x"))));
}

TEST(KeyStrings, EmptyTextsAndUnknownNamesGiveKeyCodeZeroAndUnknownNamesLogAnError)
{
    // Null and the empty text are handled alike: an event comes back with key code 0, and nothing
    // is logged.
    for (tressel::String* text : {static_cast<tressel::String*>(nullptr), EditorText("")})
    {
        // Created inside the loop, so each text is judged by its own output alone.
        KeyLogCapture log;
        M::Event* parsed = M::Event::FromKeyString(text);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->get_type(), M::kEventKeyDown);
        EXPECT_EQ(parsed->get_keyCode(), 0);
        EXPECT_EQ(parsed->get_modifiers(), 0);
        EXPECT_EQ(log.All(), "");
    }
    struct Case
    {
        const char* text;
        int32_t modifiers;
        const char* logged;
    };
    // Modifiers parsed before the failure are kept: "#^" gives 1 + 2 = 3 and then reports an empty
    // name, unlike a wholly empty text. "f16" is one past the last named f-key, and the zero in
    // "alpha07" is not skipped. The low byte of U+0165 is 0x65, the letter 'e', which is why that
    // row could be mistaken for "end".
    const Case cases[] = {
        {"#^", 3, "A key string names no key: \"\""},
        {"&frobnicate", 4, "A key string names no key: \"frobnicate\""},
        {"f16", 0, "A key string names no key: \"f16\""},
        {"alpha07", 0, "A key string names no key: \"alpha07\""},
        // Not read as "end" by dropping the high byte; logged as written.
        {"^\u0165nd", 2, "A key string names no key: \"\u0165nd\""},
    };
    for (const Case& c : cases)
    {
        KeyLogCapture log;
        M::Event* parsed = M::Event::FromKeyString(EditorText(c.text));
        EXPECT_EQ(parsed->get_keyCode(), 0) << c.text;
        EXPECT_EQ(parsed->get_modifiers(), c.modifiers) << c.text;
        // Searched for, not compared whole, so anything logged around the message does not matter.
        EXPECT_NE(log.All().find(c.logged), std::string::npos) << c.text << ": " << log.All();
    }
}
