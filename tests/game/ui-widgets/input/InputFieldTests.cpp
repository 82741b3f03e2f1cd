// The text input field over a label with a small bitmap font: validation and limits, editing
// at the selection, the player preferences, callbacks, what the label shows (default text,
// masks, composition, the scrolled single line, caret and highlight), the focus with the
// on-screen keyboard stand-in, key events and the localised default text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/text/UILocalize.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Registration.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/RunLoop.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using XUI::UIInput;
using XUI::UILabel;

// A null string reads as empty here, so a check against "" passes for both a null and an empty
// value.
std::string FieldUtf8(tressel::String* s) { return s == nullptr ? std::string() : tressel::StringToUtf8(s); }
tressel::String* FieldText(const char* s) { return tressel::NewString(s); }

// Counts the callbacks of the fields and records the value the running field holds.
struct InputCallbackLog : tressel::Object
{
    // The results are static, so handlers and tests share them through the class name and they
    // outlive any one log object. SetUp puts them back before each test.
    static int submits;
    static int changes;
    static std::string lastSubmitted;
    static bool throwOnSubmit;
    // Reads the value through UIInput::current, so it works only while Submit has that pointer
    // set. It counts and records before it may throw, so a run that throws still adds one to
    // submits.
    void Submitted()
    {
        ++submits;
        lastSubmitted = FieldUtf8(UIInput::current->get_value());
        if (throwOnSubmit)
            throw std::runtime_error("submit handler failed");
    }
    void Changed() { ++changes; }
    // A validator that turns every character upper case and refuses digits.
    // Refuses a character the text so far holds, and anything past index 3.
    char16_t Unique(tressel::String* text, int32_t index, char16_t c)
    {
        // The index is the place in the kept text, not in the typed text, so this caps the result
        // at four characters. A null text is refused before its length is read below.
        if (text == nullptr || index > 3)
            return 0;
        for (int32_t i = 0; i < text->length; ++i)
            if (text->Chars()[i] == c)
                return 0;
        return c;
    }
    char16_t Shout(tressel::String*, int32_t, char16_t c)
    {
        // Returning 0 drops the character; any other result takes its place in the value.
        if (c >= u'0' && c <= u'9')
            return 0;
        // ASCII small letters lie 32 above their capitals, so 'a' (97) becomes 'A' (65).
        // Everything but digits and small letters passes unchanged.
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    }
};
int InputCallbackLog::submits = 0;
int InputCallbackLog::changes = 0;
std::string InputCallbackLog::lastSubmitted;
bool InputCallbackLog::throwOnSubmit = false;

// Handlers and validators are looked up by these names at run time, so a method that tests bind
// has to be registered here under the same string.
tressel::ClassDef<InputCallbackLog> s_InputCallbackLog("Game.dll", "Tests", "InputCallbackLog",
                                                       [](tressel::ClassBuilder<InputCallbackLog>& c)
                                                       {
                                                           c.Method<&InputCallbackLog::Submitted>("Submitted");
                                                           c.Method<&InputCallbackLog::Changed>("Changed");
                                                           c.Method<&InputCallbackLog::Shout>("Shout");
                                                           c.Method<&InputCallbackLog::Unique>("Unique");
                                                       });

// Binds a method of the log as a callback. The lookup asks for zero arguments, so it suits
// Submitted and Changed; the validators take three and are bound with CreateDelegate in their own
// test.
XUI::EventDelegate::Handler* LogHandler(InputCallbackLog* log, const char* method)
{
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<InputCallbackLog>(), method, 0);
    return XUI::EventDelegate::MakeHandler(log, found.method);
}

// Fixture that sets up a shader, a texture, an input manager, a fixed clock and a panel. Nothing
// here runs a field by itself: a test makes one with MakeField, sets it up, calls Start where it
// needs it, then Focus, and moves time on with Frame.
class InputFieldTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // Key events are managed GUI events.
        RegisterIMGUIBindings();
        // The base fixture is ready before any object, texture or component is made below.
        WidgetTest::SetUp();
        XUI::UIDrawCall::ReleaseAll();
        m_Shader = MovraEngine::Shader::Find(tressel::NewString(XUI::kUIDefaultShader));
        // The shader is added from its file text only when the lookup by name finds none.
        if (!MovraEngine::Object::op_Implicit(m_Shader))
            m_Shader = WidgetTests::AddShader(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        m_Texture = WidgetTests::MakeTexture(64, 64);
        // The tests write typed and composed text straight into this manager, in place of a real
        // keyboard. It has to be in the manager table for the field to find it.
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Input->SetDefaultValues();
        SetManagerInTable(kInputManager, m_Input);
        // Both classes keep the focus, the keyboard, the scroll offset or the pointer in statics,
        // so each test starts and ends by resetting them.
        XUI::UICamera::ResetState();
        UIInput::ResetState();
        m_Log = static_cast<InputCallbackLog*>(tressel::NewObject(tressel::ClassOf<InputCallbackLog>()));
        InputCallbackLog::submits = InputCallbackLog::changes = 0;
        InputCallbackLog::lastSubmitted.clear();
        InputCallbackLog::throwOnSubmit = false;
        // The result is dropped; the call comes first because the clock's instance is dereferenced
        // just below.
        XUI::UIRealTimeClock::get_time();
        m_Clock = 50.0f;
        // The toolkit's time is written by hand, which makes caret blinking depend on the number
        // of Frame calls and not on how fast the test runs.
        XUI::UIRealTimeClock::instance->time = m_Clock;
        m_Panel = WidgetTests::MakeObject("InputPanel")->AddComponent<XUI::UIPanel>();
        m_Panel->Start();
    }
    void TearDown() override
    {
        // The keyboard is closed while the static pointer still reaches it, as the reset on the
        // next lines comes after that.
        if (UIInput::keyboard != nullptr)
            UIInput::keyboard->set_active(false);
        UIInput::ResetState();
        XUI::UICamera::ResetState();
        KeyboardDelegate::Destroy();
        // Blocks left by the keyboard are run until the queue is empty, otherwise they would run
        // inside the first Frame of a later test.
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
        MovraEngine::Object::DestroyImmediate(m_Texture);
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        // The base teardown has already run with the input manager in place. The table entry is
        // cleared before the object is destroyed, so the table never holds a dangling pointer.
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Input);
        // Another static that would carry over from one test to the next.
        XUI::UIPanel::mUpdateFrame = -1;
    }

    // Builds a font in which each character has the same cell and an advance of 10, so a text's
    // width is its length times ten and the tests can work out positions by hand. Without the
    // asterisk the font has a gap that the password mask must work around.
    XUI::UIFont* MakeFont(bool withAsterisk)
    {
        XUI::UIFont* font = WidgetTests::MakeObject("InputFont")->AddComponent<XUI::UIFont>();
        XUI::GlyphTable* table = font->get_glyphTable();
        table->lineSize = 16;
        table->textureWidth = 64;
        table->textureHeight = 64;
        // Covers printable ASCII, 32 to 126. Line breaks and other characters outside that range
        // get no glyph.
        for (int32_t c = 32; c < 127; ++c)
        {
            if (c == '*' && !withAsterisk)
                continue;
            // Passing true makes the missing entry, so the pointer can be filled in at once.
            XUI::GlyphEntry* g = table->GetGlyph(c, true);
            g->x = 0, g->y = 0, g->width = 8, g->height = 12, g->offsetX = 1, g->offsetY = 2, g->advance = 10;
        }
        MovraEngine::Material* material = MovraEngine::Material::New(m_Shader);
        material->set_mainTexture(m_Texture);
        font->set_material(material);
        return font;
    }
    // A field on a single-line clamped label 100 units wide (ten characters of the font).
    UIInput* MakeField(const char* defaultText = "Name?", bool withAsterisk = true)
    {
        // The field is a child of the panel's object and the label a child of the field, so the
        // label is drawn under m_Panel.
        MovraEngine::GameObject* object = WidgetTests::MakeObject("Field", m_Panel->get_gameObject());
        UILabel* label = WidgetTests::MakeObject("FieldLabel", object)->AddComponent<UILabel>();
        label->set_bitmapFont(MakeFont(withAsterisk));
        label->SetDimensions(100, 20);
        // Clamping together with the limit of one line makes this a single-line field. Tests that
        // need several lines change both settings afterwards.
        label->set_overflowMethod(UILabel::ClampContent);
        label->set_maxLineCount(1);
        label->set_pivot(XUI::UIWidget::Pivot::Left);
        // Half grey stands for the default text's colour. A test tells it from the colour of a
        // real value by the red channel, 0.5 against 1.0.
        label->set_textColor(MovraEngine::Color(0.5f, 0.5f, 0.5f, 1.0f));
        // The label's text at the time the field starts serves as the field's default text, so it
        // is set before the field exists.
        label->set_text(FieldText(defaultText));
        label->Start();
        label->finalAlpha = 1.0f;
        // The field's own Start is left to the test, because settings such as prefsKey, hideInput
        // or the label's alignment have to be in place before it runs.
        UIInput* input = object->AddComponent<UIInput>();
        input->label = label;
        return input;
    }
    // One frame: the engine's frame count moves on, the clock by a thirtieth of a second, the
    // keyboard's views come up, then the field's update.
    void Frame(UIInput* input)
    {
        // Thirty calls make one second, so a test can turn a wait into a number of frames.
        m_Clock += 1.0f / 30.0f;
        XUI::UIRealTimeClock::instance->time = m_Clock;
        // Moves the engine's frame count on. The keyboard does not open in the frame that gave the
        // focus, so calling Update alone is not enough to open it.
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        // Blocks run before the field's update. A keyboard opened by one update therefore has its
        // views only in the next Frame, which is why tests call Frame twice before they type.
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
        input->Update();
    }
    // Gives the field the focus as the event camera's selection does.
    void Focus(UIInput* input) { input->HandleSelectMessage(true); }
    // Sends one key event and returns whether the field consumed it. In the key string '#' stands
    // for Shift and '^' for Control, so "#left" is Shift with the left arrow.
    static bool Key(UIInput* input, const char* keys)
    {
        return input->HandleKeyEvent(MovraEngine::Event::FromKeyString(tressel::NewString(keys)));
    }

    MovraEngine::Shader* m_Shader = nullptr;
    MovraEngine::Texture2D* m_Texture = nullptr;
    InputManager* m_Input = nullptr;
    InputCallbackLog* m_Log = nullptr;
    // Parent of the fields made by MakeField.
    XUI::UIPanel* m_Panel = nullptr;
    // The fixture's copy of the toolkit's time. It starts at 50 and only Frame moves it on.
    float m_Clock = 0.0f;
};

TEST_F(InputFieldTest, ValidationModesFilterEachCharacterAtItsPlace)
{
    // One text set in a given mode, and what is left of it.
    struct Case
    {
        int validation;
        const char* typed;
        const char* kept;
    };
    // Each character is judged against what was kept before it. In "-12-3a.4" the minus passes at
    // place 0, while the later minus, the letter and the point drop out, leaving "-1234". A float
    // keeps its first point only. A user name turns to small letters, and a name gets a capital
    // per word but one space and one apostrophe at a time. Mode 9 is none of the named modes and
    // refuses everything.
    const Case cases[] = {
        {UIInput::None, "a-1.b c", "a-1.b c"},
        {UIInput::Integer, "-12-3a.4", "-1234"},
        {UIInput::Integer, "1-2", "12"},
        {UIInput::Float, "-1.5.2x", "-1.52"},
        {UIInput::Alphanumeric, "Ab 1_c!", "Ab1c"},
        {UIInput::Username, "John.Doe 42", "johndoe42"},
        {UIInput::Name, "mary  ann o'neil", "Mary Ann O'neil"},
        {UIInput::Name, "jo''e", "Jo'e"},
        {9, "abc", ""},
    };
    UIInput* input = MakeField();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        input->validation = c.validation;
        // Emptied first, because setting the value a field already holds does nothing, and a
        // leftover from the previous case could hide a failure.
        input->set_value(FieldText(""));
        input->set_value(FieldText(c.typed));
        EXPECT_EQ(FieldUtf8(input->get_value()), c.kept);
    }
    // A disabled field validates nothing.
    input->validation = UIInput::Integer;
    // Integer mode would refuse the 'x', so getting it back shows that the mode was not applied.
    input->set_enabled(false);
    EXPECT_EQ(input->ValidateChar(FieldText(""), 0, u'x'), u'x');
}

TEST_F(InputFieldTest, ACustomValidatorReplacesTheBuiltInOne)
{
    UIInput* input = MakeField();
    // Integer alone would keep just the "1" of "ab1c". Getting "ABC" shows that the validator runs
    // in place of the mode and not after it.
    input->validation = UIInput::Integer;
    const tressel::MethodHandle shout = tressel::FindMethod(tressel::ClassOf<InputCallbackLog>(), "Shout", 3);
    // The delegate carries m_Log as its target, and the lookup names three arguments: the text,
    // the place and the character.
    input->validator = static_cast<UIInput::ValidateHandler*>(
        tressel::CreateDelegate(tressel::ClassOf<UIInput::ValidateHandler>(), m_Log, shout.method));
    input->set_value(FieldText("ab1c"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "ABC");

    // The validator sees the text so far and the place of the new character.
    const tressel::MethodHandle unique = tressel::FindMethod(tressel::ClassOf<InputCallbackLog>(), "Unique", 3);
    input->validator = static_cast<UIInput::ValidateHandler*>(
        tressel::CreateDelegate(tressel::ClassOf<UIInput::ValidateHandler>(), m_Log, unique.method));
    // The kept text grows a, ab, abc, abcd, with the second a and the second b refused as repeats.
    // The e then comes at place 4 and is refused, as is the f.
    input->set_value(FieldText("abacbdef"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "abcd");
}

TEST_F(InputFieldTest, TheCharacterLimitCutsValuesAndTypingButNotReplacingASelection)
{
    UIInput* input = MakeField();
    input->characterLimit = 5;
    input->set_value(FieldText("abcdef"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "abcde");
    // With the caret at the end and nothing selected there is no room left, so the x is dropped.
    input->mSelectionStart = input->mSelectionEnd = 5;
    input->Insert(FieldText("x"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "abcde");
    // The selection "bc" goes first, leaving "ade" and room for two more characters. "XY" fits,
    // the Z is cut, and the caret lands after the insertion at 1 + 2 = 3.
    input->mSelectionStart = 1;
    input->mSelectionEnd = 3;
    input->Insert(FieldText("XYZ"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "aXYde");
    EXPECT_EQ(input->mSelectionStart, 3);
    EXPECT_EQ(input->mSelectionEnd, 3);
    // Blocked typing still removes the selected "a" but does not put in the "q". Four characters
    // are left under a limit of five, so it is not the limit that keeps the q out.
    input->blockTyping = true;
    input->mSelectionStart = 0;
    input->mSelectionEnd = 1;
    input->Insert(FieldText("q"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "XYde");
}

TEST_F(InputFieldTest, SelectionTextsAndDeletingBackward)
{
    // A selection in "hello" and the three parts the text falls into around it.
    struct Case
    {
        int start;
        int end;
        const char* before;
        const char* selected;
        const char* after;
    };
    // The ends may come in either order and may lie outside the text. 3..1 gives the same parts as
    // 1..3, -1 counts as 0, and 9 counts as the length 5, so 7..9 is an empty selection at the
    // end.
    const Case cases[] = {
        {2, 2, "he", "", "llo"}, {1, 3, "h", "el", "lo"}, {3, 1, "h", "el", "lo"}, {-1, 2, "", "he", "llo"},
        {0, 9, "", "hello", ""}, {7, 9, "hello", "", ""}, {0, 0, "", "", "hello"},
    };
    UIInput* input = MakeField();
    input->set_value(FieldText("hello"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        input->mSelectionStart = c.start;
        input->mSelectionEnd = c.end;
        EXPECT_EQ(FieldUtf8(input->TextBeforeSelection()), c.before);
        EXPECT_EQ(FieldUtf8(input->SelectedText()), c.selected);
        EXPECT_EQ(FieldUtf8(input->TextAfterSelection()), c.after);
    }
    // A caret at the start has nothing before it, so the text stays whole.
    input->mSelectionStart = input->mSelectionEnd = 0;
    input->DeleteBackward();
    EXPECT_EQ(FieldUtf8(input->get_value()), "hello");
    // With no selection the character before the caret goes, here the "l" at index 2, and the
    // caret steps back to 2.
    input->mSelectionStart = input->mSelectionEnd = 3;
    input->DeleteBackward();
    EXPECT_EQ(FieldUtf8(input->get_value()), "helo");
    EXPECT_EQ(input->mSelectionEnd, 2);
    // With a selection just the selected "he" goes, and no further character before it.
    input->mSelectionStart = 0;
    input->mSelectionEnd = 2;
    input->DeleteBackward();
    EXPECT_EQ(FieldUtf8(input->get_value()), "lo");
}

TEST_F(InputFieldTest, ValuesAreKeptInThePreferencesButPasswordsNever)
{
    const char* key = "InputFieldTest.Name";
    // Preferences may outlast a run, so whatever an earlier one left under the key is removed
    // first.
    MovraEngine::PlayerPrefs::DeleteKey(FieldText(key));
    UIInput* input = MakeField();
    input->prefsKey = FieldText(key);
    // Setting the value stores it at once, without a submit.
    input->set_value(FieldText("first"));
    EXPECT_EQ(FieldUtf8(MovraEngine::PlayerPrefs::GetString(FieldText(key))), "first");
    // The same value changes nothing; an empty one deletes the key.
    EXPECT_EQ(InputCallbackLog::changes, 0);
    // Added after the first set, so the count starts with a field that already holds "first".
    XUI::EventDelegate::Add(input->onChange, LogHandler(m_Log, "Changed"));
    input->set_value(FieldText("first"));
    EXPECT_EQ(InputCallbackLog::changes, 0);
    input->set_value(FieldText(""));
    EXPECT_EQ(InputCallbackLog::changes, 1);
    EXPECT_FALSE(MovraEngine::PlayerPrefs::HasKey(FieldText(key)));

    // A second field under the key starts from what is stored, line breaks restored.
    MovraEngine::PlayerPrefs::SetString(FieldText(key), FieldText("kept"));
    UIInput* again = MakeField();
    again->prefsKey = FieldText(key);
    again->Start();
    EXPECT_EQ(FieldUtf8(again->get_value()), "kept");
    UIInput* plain = MakeField();
    // Written past the setter as a backslash followed by an n, two characters. Start turns the
    // pair into one line break.
    plain->mValue = FieldText("one\\ntwo");
    plain->Start();
    EXPECT_EQ(FieldUtf8(plain->get_value()), "one\ntwo");

    UIInput* secret = MakeField();
    secret->inputType = UIInput::Password;
    secret->prefsKey = FieldText("InputFieldTest.Secret");
    MovraEngine::PlayerPrefs::DeleteKey(secret->prefsKey);
    // The value setter, Submit and SaveToPrefs are each tried, and none of them may store a
    // password.
    secret->set_value(FieldText("hunter2"));
    secret->Submit();
    secret->SaveToPrefs();
    EXPECT_FALSE(MovraEngine::PlayerPrefs::HasKey(secret->prefsKey));
    // Removes the "kept" stored above, so that no later run finds it.
    MovraEngine::PlayerPrefs::DeleteKey(FieldText(key));
}

TEST_F(InputFieldTest, SubmitRunsItsCallbacksOnceAndClearsTheCurrentFieldEvenWhenOneThrows)
{
    UIInput* input = MakeField();
    XUI::EventDelegate::Add(input->onSubmit, LogHandler(m_Log, "Submitted"));
    input->set_value(FieldText("go"));
    input->Submit();
    // The callback read "go" through the current field, yet the pointer is null again once Submit
    // returns.
    EXPECT_EQ(InputCallbackLog::submits, 1);
    EXPECT_EQ(InputCallbackLog::lastSubmitted, "go");
    EXPECT_EQ(UIInput::current, nullptr);
    InputCallbackLog::throwOnSubmit = true;
    // The exception reaches the caller, and the pointer has to be cleared on that way out too. A
    // stale one would make later code take this field for the one that is running.
    EXPECT_ANY_THROW(input->Submit());
    EXPECT_EQ(UIInput::current, nullptr);
    // An inactive field submits nothing.
    InputCallbackLog::throwOnSubmit = false;
    input->set_enabled(false);
    input->Submit();
    // One normal run and the one that threw make two; the disabled field adds none.
    EXPECT_EQ(InputCallbackLog::submits, 2);
}

TEST_F(InputFieldTest, TheLabelShowsDefaultTextMasksAndComposition)
{
    UIInput* input = MakeField("Name?");
    UILabel* label = input->label;
    input->Start();
    EXPECT_EQ(FieldUtf8(label->get_text()), "Name?");
    EXPECT_FALSE(label->get_markupEnabled());
    // The grey set in MakeField: the default text keeps the label's first colour, and a real value
    // is shown in the field's own.
    EXPECT_FLOAT_EQ(label->get_textColor().r, 0.5f);
    input->set_value(FieldText("abc"));
    EXPECT_EQ(FieldUtf8(label->get_text()), "abc");
    EXPECT_FLOAT_EQ(label->get_textColor().r, 1.0f);
    // Writing the type directly does not touch the label, so it is refreshed by hand. The mask has
    // one asterisk per character.
    input->inputType = UIInput::Password;
    input->RefreshLabel();
    EXPECT_EQ(FieldUtf8(label->get_text()), "***");
    // The font has no asterisk, so the mask falls back to "x", again one per character.
    UIInput* noStar = MakeField("Pin", false);
    noStar->inputType = UIInput::Password;
    noStar->set_value(FieldText("12"));
    EXPECT_EQ(FieldUtf8(noStar->label->get_text()), "xx");

    // Focused, the composition shows at the caret; the default text gives way to nothing.
    input->inputType = UIInput::Plain;
    Focus(input);
    // A caret at 1 splits "abc" into "a" and "bc", and the composed "XY" is shown between them.
    input->mSelectionStart = input->mSelectionEnd = 1;
    m_Input->SetCompositionString("XY");
    input->RefreshLabel();
    EXPECT_EQ(FieldUtf8(label->get_text()), "aXYbc");
    // The composition is cleared, or it would still show in the emptied field.
    m_Input->SetCompositionString("");
    input->set_value(FieldText(""));
    // An empty field with the focus shows nothing; the default text comes back only when the focus
    // is lost.
    EXPECT_EQ(FieldUtf8(label->get_text()), "");
    input->OnLoseFocus();
    EXPECT_EQ(FieldUtf8(label->get_text()), "Name?");
}

TEST_F(InputFieldTest, AFocusedSingleLineScrollsToKeepTheCaretVisible)
{
    UIInput* input = MakeField();
    UILabel* label = input->label;
    input->Start();
    Focus(input);
    // Twenty characters are 200 units wide on a label of 100, so about half of them cannot show.
    input->set_value(FieldText("abcdefghijklmnopqrst"));
    // The caret at the end: the head scrolls out and the label hangs from its right edge.
    input->mSelectionStart = input->mSelectionEnd = 20;
    input->RefreshLabel();
    EXPECT_GT(UIInput::scrollOffset, 0);
    // The exact cut is left open: whatever the offset, the label has to show the text from there
    // to its end.
    EXPECT_EQ(FieldUtf8(label->get_text()), std::string("abcdefghijklmnopqrst").substr(UIInput::scrollOffset));
    EXPECT_EQ(label->get_pivot(), XUI::UIWidget::Pivot::Right);
    // The caret before the scrolled part brings it back, from the left.
    input->mSelectionStart = input->mSelectionEnd = 2;
    input->RefreshLabel();
    // The offset falls just far enough to bring the caret in, so it equals the caret's place, 2.
    EXPECT_EQ(UIInput::scrollOffset, 2);
    EXPECT_EQ(label->get_pivot(), XUI::UIWidget::Pivot::Left);
    // Unfocused it shows the text from its start with its own pivot.
    input->OnLoseFocus();
    // The offset is one static for all fields, so a field that loses the focus has to leave it at
    // 0 for the next.
    EXPECT_EQ(UIInput::scrollOffset, 0);
    EXPECT_EQ(FieldUtf8(label->get_text()), "abcdefghijklmnopqrst");
    EXPECT_EQ(label->get_pivot(), XUI::UIWidget::Pivot::Left);
}

TEST_F(InputFieldTest, TheCaretAndHighlightFollowTheSelectionWithoutAKeyboard)
{
    UIInput* input = MakeField();
    input->Start();
    input->set_value(FieldText("hello"));
    Focus(input);
    // Selects "el", so there is a stretch to highlight as well as a caret.
    input->mSelectionStart = 1;
    input->mSelectionEnd = 3;
    input->RefreshLabel();
    // Both objects are used without a check below. The conversion is the engine's own null test,
    // which also takes a destroyed object for null.
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(input->mCaret));
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(input->mHighlight));
    EXPECT_EQ(FieldUtf8(input->mCaret->get_gameObject()->get_name()), XUI::kInputCaretName);
    EXPECT_TRUE(input->mHighlight->get_enabled());
    EXPECT_TRUE(input->mHighlight->geometry->get_hasVertices());
    EXPECT_TRUE(input->mCaret->geometry->get_hasVertices());
    EXPECT_FALSE(input->mCaret->fillGeometry);
    // Both ends are now at 3. An empty selection has nothing to highlight, so the highlight is
    // turned off while the caret stays.
    input->mSelectionStart = 3;
    input->RefreshLabel();
    EXPECT_FALSE(input->mHighlight->get_enabled());
    // The caret blinks every half second of the toolkit's clock.
    const bool shown = input->mCaret->get_enabled();
    // Sixteen frames of a thirtieth are about 0.53 seconds, enough for one turn of the blink and
    // too short for two.
    for (int i = 0; i < 16; ++i)
        Frame(input);
    EXPECT_NE(input->mCaret->get_enabled(), shown);
    input->OnLoseFocus();
    EXPECT_FALSE(input->mCaret->get_enabled());
    // Losing the focus also lets go of the blank texture.
    EXPECT_EQ(input->mBlankTex, nullptr);
}

TEST_F(InputFieldTest, TheKeyboardOpensTheFrameAfterFocusAndItsTextBecomesTheValue)
{
    UIInput* input = MakeField();
    XUI::EventDelegate::Add(input->onSubmit, LogHandler(m_Log, "Submitted"));
    input->Start();
    Focus(input);
    // Update alone leaves the frame count where it was at the focus, so the keyboard must not open
    // yet.
    input->Update();
    EXPECT_EQ(UIInput::keyboard, nullptr) << "the keyboard opens a frame later";
    Frame(input);
    ASSERT_NE(UIInput::keyboard, nullptr);
    EXPECT_TRUE(KeyboardDelegate::Instance().active());
    // The keyboard shows the text: no caret over the label.
    if (MovraEngine::Object::op_Implicit(input->mCaret))
    {
        // The caret has to be both disabled and out of the panel's list of widgets, if there is
        // one at all.
        EXPECT_FALSE(input->mCaret->get_enabled());
        EXPECT_FALSE(m_Panel->widgets->Contains(input->mCaret));
    }
    EXPECT_FALSE(KeyboardDelegate::Instance().textField().secureTextEntry);
    // Runs the blocks that bring up the keyboard's views, so that there is something to type into.
    Frame(input);
    KeyboardDelegate::Instance().typeText("hello");
    // Typed text reaches the field only when its update reads the keyboard, hence a frame between
    // typing and the check.
    Frame(input);
    EXPECT_EQ(FieldUtf8(input->get_value()), "hello");
    EXPECT_EQ(InputCallbackLog::submits, 0);
    // Return does not submit by itself. The next update finds the keyboard done, submits once and
    // lets go of it.
    KeyboardDelegate::Instance().textFieldShouldReturn();
    Frame(input);
    EXPECT_EQ(InputCallbackLog::submits, 1);
    EXPECT_EQ(InputCallbackLog::lastSubmitted, "hello");
    EXPECT_EQ(UIInput::keyboard, nullptr);
}

TEST_F(InputFieldTest, ACancelledKeyboardReleasesTheFocusWithoutSubmitting)
{
    UIInput* input = MakeField();
    XUI::EventDelegate::Add(input->onSubmit, LogHandler(m_Log, "Submitted"));
    input->Start();
    // The keyboard starts with the field's value, so typing "er" after "old" gives "older".
    input->set_value(FieldText("old"));
    Focus(input);
    Frame(input);
    Frame(input);
    KeyboardDelegate::Instance().typeText("er");
    Frame(input);
    EXPECT_EQ(FieldUtf8(input->get_value()), "older");
    // The field followed the typing up to here; the next update sees the cancel and puts "old"
    // back.
    KeyboardDelegate::Instance().textInputCancel();
    Frame(input);
    EXPECT_EQ(InputCallbackLog::submits, 0);
    EXPECT_EQ(FieldUtf8(input->get_value()), "old") << "a cancelled keyboard gives its first text back";
    EXPECT_EQ(UIInput::keyboard, nullptr);
}

TEST_F(InputFieldTest, APasswordOpensASecureSingleLineKeyboardOfTypeZero)
{
    UIInput* input = MakeField();
    // The type, keyboard kind and line count are set before the focus, as the keyboard is opened
    // with them. The password overrides both others: kind 4 becomes 0, and three lines become one.
    input->inputType = UIInput::Password;
    input->keyboardType = 4;
    input->label->set_maxLineCount(3);
    input->Start();
    Focus(input);
    Frame(input);
    Frame(input);
    ASSERT_NE(UIInput::keyboard, nullptr);
    EXPECT_TRUE(KeyboardDelegate::Instance().textField().secureTextEntry);
    EXPECT_FALSE(KeyboardDelegate::Instance().multiline());
    EXPECT_EQ(KeyboardDelegate::Instance().textField().keyboardType, 0);
}

TEST_F(InputFieldTest, AHiddenLineTypesThroughThePlaceholder)
{
    UIInput* input = MakeField();
    input->hideInput = true;
    input->Start();
    ASSERT_TRUE(input->get_hidesTypedText());
    Focus(input);
    Frame(input);
    Frame(input);
    ASSERT_NE(UIInput::keyboard, nullptr);
    // The keyboard holds a lone "|" and not the value, which leaves it something to delete even
    // when the field is empty.
    EXPECT_EQ(KeyboardDelegate::Instance().getText(), "|");
    // The keyboard's text is now "|q". The update takes what follows the bar as typed and puts the
    // bar back for the next character.
    KeyboardDelegate::Instance().typeText("q");
    Frame(input);
    EXPECT_EQ(FieldUtf8(input->get_value()), "q");
    EXPECT_EQ(KeyboardDelegate::Instance().getText(), "|");
    // A text without the bar means that the bar itself was deleted. The field reads this as one
    // backspace, so "q" becomes empty.
    KeyboardDelegate::Instance().setText("");
    Frame(input);
    EXPECT_EQ(FieldUtf8(input->get_value()), "");
}

TEST_F(InputFieldTest, AKeyboardThatNeverBecomesActiveLeavesTheFieldWaiting)
{
    UIInput* input = MakeField();
    XUI::EventDelegate::Add(input->onSubmit, LogHandler(m_Log, "Submitted"));
    input->Start();
    input->set_value(FieldText("kept"));
    Focus(input);
    Frame(input);
    // Kept to check later that the field still waits for this same keyboard and has not opened
    // another.
    MovraEngine::TouchScreenKeyboard* opened = UIInput::keyboard;
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(UIInput::waitingForKeyboard);
    const bool caretShown = MovraEngine::Object::op_Implicit(input->mCaret) && input->mCaret->get_enabled();
    // The keyboard's views never come up: it stays inactive and not done, for three seconds.
    KeyboardDelegate::Destroy();
    // Ninety frames of a thirtieth are the three seconds. Through them the field keeps its focus
    // and value and submits nothing.
    for (int i = 0; i < 90; ++i)
        Frame(input);
    EXPECT_TRUE(UIInput::waitingForKeyboard);
    EXPECT_EQ(UIInput::keyboard, opened);
    EXPECT_EQ(UIInput::focused, input);
    EXPECT_EQ(FieldUtf8(input->get_value()), "kept");
    EXPECT_EQ(InputCallbackLog::submits, 0);
    if (MovraEngine::Object::op_Implicit(input->mCaret))
    {
        EXPECT_EQ(input->mCaret->get_enabled(), caretShown) << "no caret blink while waiting";
    }
}

TEST_F(InputFieldTest, KeysMoveTheCaretEditAndSubmit)
{
    UIInput* input = MakeField();
    XUI::EventDelegate::Add(input->onSubmit, LogHandler(m_Log, "Submitted"));
    input->Start();
    input->set_value(FieldText("hello"));
    Focus(input);
    // The end of the selection is the one that moves with the keys; the start either follows it or
    // stays as the anchor.
    input->mSelectionStart = input->mSelectionEnd = 5;
    EXPECT_TRUE(Key(input, "left"));
    EXPECT_EQ(input->mSelectionEnd, 4);
    EXPECT_EQ(input->mSelectionStart, 4);
    EXPECT_TRUE(Key(input, "#left"));
    EXPECT_EQ(input->mSelectionEnd, 3);
    EXPECT_EQ(input->mSelectionStart, 4) << "shift extends the selection";
    // The selection ran from 4 to 3. The end moves right to 4 and, without Shift, the start is set
    // to it.
    EXPECT_TRUE(Key(input, "right"));
    EXPECT_EQ(input->mSelectionStart, 4) << "without shift the selection collapses";
    EXPECT_TRUE(Key(input, "home"));
    EXPECT_EQ(input->mSelectionEnd, 0);
    EXPECT_TRUE(Key(input, "end"));
    EXPECT_EQ(input->mSelectionEnd, 5);
    // The caret is at the end, so backspace takes the "o". After Home, Delete takes the character
    // behind the caret, the "h".
    EXPECT_TRUE(Key(input, "backspace"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "hell");
    EXPECT_TRUE(Key(input, "home"));
    EXPECT_TRUE(Key(input, "delete"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "ell");
    EXPECT_TRUE(Key(input, "a")) << "a without Control is consumed";
    EXPECT_EQ(FieldUtf8(input->get_value()), "ell");
    // A plain letter is not consumed as a key. Its text reaches the field through the input string
    // instead.
    EXPECT_FALSE(Key(input, "b"));
    EXPECT_TRUE(Key(input, "^a"));
    EXPECT_EQ(FieldUtf8(input->SelectedText()), "ell");
    // Cutting empties the field and leaves "ell" on the clipboard, which the paste below brings
    // back.
    EXPECT_TRUE(Key(input, "^x"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "");
    EXPECT_TRUE(Key(input, "^v"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "ell");
    // Return on a single line submits.
    EXPECT_TRUE(Key(input, "return"));
    EXPECT_EQ(InputCallbackLog::submits, 1);
    EXPECT_EQ(XUI::UICamera::inputMode, XUI::UICamera::Controller);
    EXPECT_EQ(XUI::UICamera::eventKey, 0);
    // On several lines it breaks the line, unless Control is held.
    input->label->set_maxLineCount(0);
    input->label->set_overflowMethod(UILabel::ShrinkContent);
    EXPECT_TRUE(Key(input, "return"));
    EXPECT_EQ(FieldUtf8(input->get_value()), "ell\n");
    EXPECT_TRUE(Key(input, "^return"));
    EXPECT_EQ(InputCallbackLog::submits, 2);
}

TEST_F(InputFieldTest, APasswordIsNeitherCopiedNorCut)
{
    UIInput* input = MakeField();
    input->Start();
    input->set_value(FieldText("visible"));
    Focus(input);
    // Copying from a plain field first puts a known text on the clipboard, against which the
    // password's copy and cut are checked.
    EXPECT_TRUE(Key(input, "^a"));
    EXPECT_TRUE(Key(input, "^c"));
    EXPECT_EQ(FieldUtf8(XUI::XUITools::get_clipboard()), "visible");
    input->inputType = UIInput::Password;
    input->set_value(FieldText("secret"));
    // The keys are still consumed for a password, but neither the clipboard nor the value changes.
    EXPECT_TRUE(Key(input, "^a"));
    EXPECT_TRUE(Key(input, "^c"));
    EXPECT_TRUE(Key(input, "^x"));
    EXPECT_EQ(FieldUtf8(XUI::XUITools::get_clipboard()), "visible");
    EXPECT_EQ(FieldUtf8(input->get_value()), "secret");
}

TEST_F(InputFieldTest, TypedTextIsInsertedWithoutPrivateUseArrows)
{
    UIInput* input = MakeField();
    input->Start();
    Focus(input);
    // The three bytes are U+F700, a private use code that stands for an arrow key, and \x01 is a
    // control character; both are left out. The literal is split because "b" is a hex digit and
    // would otherwise be read as part of the \x80 escape.
    m_Input->SetInputString("a\xef\x9c\x80" "b\x01");
    input->Update();
    EXPECT_EQ(FieldUtf8(input->get_value()), "ab");
}

TEST_F(InputFieldTest, TheEventCameraSeesTheFieldAsTextInputAndLocalisingSetsTheDefaultText)
{
    UIInput* input = MakeField("Greeting");
    // This is a function pointer, so it is checked before the calls below.
    ASSERT_NE(XUI::UICamera::hasTextInput, nullptr);
    EXPECT_TRUE(XUI::UICamera::hasTextInput(input->get_gameObject()));
    EXPECT_FALSE(XUI::UICamera::hasTextInput(m_Panel->get_gameObject()));
    input->Start();
    // The localising component sits on the label's object, not on the field's, and has to find the
    // field from there.
    auto* localize = input->label->get_gameObject()->AddComponent<XUI::UILocalize>();
    // The field is empty, so the new default text shows on the label at once.
    localize->set_value(FieldText("Hello there"));
    EXPECT_EQ(FieldUtf8(input->get_defaultText()), "Hello there");
    EXPECT_EQ(FieldUtf8(input->label->get_text()), "Hello there");
    input->set_value(FieldText("typed"));
    // With a value typed, just the default text changes and the label is left alone.
    localize->set_value(FieldText("Bonjour"));
    EXPECT_EQ(FieldUtf8(input->get_defaultText()), "Bonjour");
    EXPECT_EQ(FieldUtf8(input->label->get_text()), "typed") << "the label shows the value, not the localised text";
}
TEST_F(InputFieldTest, LuaScriptsReachTheFieldsMembers)
{
    UIInput* input = MakeField("Say");
    input->Start();
    XUI::EventDelegate::Add(input->onSubmit, LogHandler(m_Log, "Submitted"));
    // The holder is shared by the whole program, so the machine put in here is dropped again by
    // the Reset below.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    lua_State* L = Game::LuaVmHolder::Get()->L;
    // The script reaches the field as the global "field", through the wrapper named "UIInput".
    Game::LuaMarshal::PushManaged(L, input, "UIInput");
    lua_setglobal(L, "field");
    // The script collects the names of the checks that fail and returns them joined, so an empty
    // string means success. In "12a345" the validation drops the "a", and the limit of 3 then
    // leaves "123".
    const char* chunk = R"(
        local failures = {}
        local function check(ok, what) if not ok then failures[#failures + 1] = what end end
        check(field:get_defaultText() == "Say", "default text")
        field:set_validation(1)
        field:set_characterLimit(3)
        field:set_value("12a345")
        check(field:get_value() == "123", "validated value")
        check(field:get_label():get_text() == "123", "label")
        check(not field:get_isSelected(), "not selected")
        field:Submit()
        return table.concat(failures, ", ")
    )";
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    // No arguments and one result, which stays on top of the stack. On failure the top holds the
    // error message instead.
    ASSERT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    // The string belongs to Lua, so it is compared before the stack is cleared and the machine
    // goes.
    lua_settop(L, 0);
    Game::LuaVmHolder::Reset();
    EXPECT_EQ(InputCallbackLog::submits, 1);
    EXPECT_EQ(InputCallbackLog::lastSubmitted, "123");
}
TEST_F(InputFieldTest, JustifiedLabelsAreSetLeftWithAWarning)
{
    UIInput* input = MakeField();
    input->label->set_alignment(XUI::XUIText::Justified);
    // Emptied just before Start, so the single warning counted below comes from there.
    WidgetTests::ClearConsole();
    input->Start();
    EXPECT_EQ(input->label->get_alignment(), XUI::XUIText::Left);
    EXPECT_EQ(WidgetTests::ConsoleCount(XUI::kInputJustifiedWarning), 1);
}

TEST_F(InputFieldTest, PressingAndDraggingPutTheCaretUnderThePointer)
{
    const Rectf previous = GetRenderManager().GetWindowRect();
    // The window is 200 pixels high and the camera shows 200 units, twice its size of 100, so one
    // unit is one pixel and x = 0 lies at pixel 200.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 400.0f, 200.0f));
    MovraEngine::GameObject* cameraObject = WidgetTests::MakeObject("PointerCamera");
    // Moved back by 100, so the label at depth 0 lies between the near and far planes.
    cameraObject->get_transform()->set_position(MovraEngine::Vector3(0.0f, 0.0f, -100.0f));
    MovraEngine::Camera* camera = cameraObject->AddComponent<MovraEngine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(100.0f);
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(1000.0f);
    UIInput* input = MakeField();
    input->Start();
    input->set_value(FieldText("abcdef"));
    Focus(input);
    XUI::UICamera::eventCamera = camera;
    XUI::UICamera::inputMode = XUI::UICamera::Touch;
    XUI::UICamera::PointerState* pointer = XUI::UICamera::PointerState::New();
    XUI::UICamera::pointer = pointer;
    // The label's left edge is 50 left of the screen's centre (200); characters are 10 wide.
    const float left = input->label->get_worldCorners()->Items()[0].x + 200.0f;
    // 32 pixels into the text is 3.2 characters of 10, which puts the caret at 3. A press sets
    // both ends.
    pointer->position = MovraEngine::Vector2(left + 32.0f, 100.0f);
    input->HandlePressMessage(true);
    EXPECT_EQ(input->mSelectionEnd, 3);
    EXPECT_EQ(input->mSelectionStart, 3);
    // 52 pixels is 5.2 characters, so the end moves to 5 while the start stays where the press put
    // it.
    pointer->position = MovraEngine::Vector2(left + 52.0f, 100.0f);
    input->HandleDragMessage(MovraEngine::Vector2(20.0f, 0.0f));
    EXPECT_EQ(input->mSelectionEnd, 5);
    EXPECT_EQ(input->mSelectionStart, 3) << "dragging extends the selection";
    // Only pointers place the caret.
    XUI::UICamera::inputMode = XUI::UICamera::Controller;
    input->HandlePressMessage(true);
    EXPECT_EQ(input->mSelectionEnd, 5);
    // These are statics and the window is shared, so all three are put back at the end.
    XUI::UICamera::pointer = nullptr;
    XUI::UICamera::eventCamera = nullptr;
    GetRenderManager().SetWindowRect(previous);
}
} // namespace

TEST_F(InputFieldTest, TheEditingStepsAreVirtualInTheirOrderAndTheOldNamesForward)
{
    tressel::Class* klass = tressel::ClassOf<UIInput>();
    // The editing methods in the order their slots must have, each with its number of arguments.
    const struct
    {
        const char* name;
        int arguments;
    } steps[] = {{"ProcessEvent", 1}, {"Insert", 1}, {"Cleanup", 0}};
    // Starting at -1 makes the first comparison ask for a slot of 0 or more; each later one has to
    // lie above the one before it.
    int32_t previous = -1;
    for (const auto& step : steps)
    {
        const tressel::Method* method = tressel::FindMethod(klass, step.name, step.arguments).method;
        ASSERT_NE(method, nullptr) << step.name;
        EXPECT_GT(method->slot, previous) << step.name;
        previous = method->slot;
    }

    UIInput* input = MakeField();
    input->set_value(FieldText("abc"));
    // Called by name through the runtime, as a script with the old name would be. The result has
    // to match what the new property holds.
    tressel::Object* text = tressel::Call(tressel::FindMethod(klass, "get_text", 0).method, input);
    EXPECT_EQ(FieldUtf8(static_cast<tressel::String*>(text)), "abc");
    tressel::Object* selected = tressel::Call(tressel::FindMethod(klass, "get_selected", 0).method, input);
    // A bool comes back from such a call as a boxed object, so it is unboxed before it is read.
    EXPECT_FALSE(*static_cast<bool*>(tressel::Unbox(selected)));
    tressel::ObsoleteAttribute* textMark = MovraEngine::GetObsoleteAttribute(klass, "text");
    tressel::ObsoleteAttribute* selectedMark = MovraEngine::GetObsoleteAttribute(klass, "selected");
    // Both marks have to be present before their messages can be read below.
    ASSERT_NE(textMark, nullptr);
    ASSERT_NE(selectedMark, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(textMark->get_Message()), "Use UIInput.value instead");
    EXPECT_EQ(tressel::StringToUtf8(selectedMark->get_Message()), "Use UIInput.isSelected instead");
}
