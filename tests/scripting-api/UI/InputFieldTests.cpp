// The input field: the content-kind presets and character filters; properties, caret and
// selection moves and edits, keys, the label's window and masking, the caret mesh, and editing
// through the on-screen keyboard stand-in (the label is a text over the fixture font, 'a' to 'z'
// 5 pixels wide, size 10).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Runtime/IMGUI/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/ListOps.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/RunLoop.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/InputField.h"
#include "scripting-api/UI/Core/InputFieldFilters.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "tests/scripting-api/UI/FontTestSupport.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using UI::CharacterFilter;
using UI::ContentKind;
using UI::InputKind;
using UI::LineMode;

// Makes a filter result readable in a failure message. Zero is the filter's answer for a refused
// character, so it gets a word of its own; codes below 0x80 print as themselves, and the rest
// print as their decimal number, so U+00E9 shows as "U+233".
std::string InputFieldShown(char16_t c)
{
    if (c == 0)
        return "rejected";
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    return "U+" + std::to_string(static_cast<int>(c));
}

// Runs each kind from the same starting settings and compares all four afterwards. The start uses
// keyboard type 3, which no preset ends with, so a preset that failed to write the keyboard type
// would show up here.
TEST(UIInputFieldFilters, PresetsSetTheFourSettingsAndCustomKeepsThem)
{
    struct Case
    {
        ContentKind kind;
        UI::InputFieldSettings expected;
    };
    // Start from a multi-line autocorrected setting: the free-text kinds keep the line mode.
    const UI::InputFieldSettings start{LineMode::MultiLineNewline, InputKind::AutocorrectInput, 3,
                                       CharacterFilter::NameFilter};
    // The rows fall into three groups. The two free-text kinds keep the starting line mode, the
    // other presets force a single line, and Custom leaves the start as it was. The value 42 names
    // no kind, and it must behave like Custom rather than clear anything.
    const Case cases[] = {
        {ContentKind::AnyText, {LineMode::MultiLineNewline, InputKind::PlainInput, 0, CharacterFilter::NoFilter}},
        {ContentKind::AutocorrectedText,
         {LineMode::MultiLineNewline, InputKind::AutocorrectInput, 0, CharacterFilter::NoFilter}},
        {ContentKind::WholeNumber, {LineMode::SingleLine, InputKind::PlainInput, 4, CharacterFilter::IntegerFilter}},
        {ContentKind::DecimalNumber, {LineMode::SingleLine, InputKind::PlainInput, 2, CharacterFilter::DecimalFilter}},
        {ContentKind::LettersAndDigits,
         {LineMode::SingleLine, InputKind::PlainInput, 1, CharacterFilter::AlphanumericFilter}},
        {ContentKind::PersonName, {LineMode::SingleLine, InputKind::PlainInput, 0, CharacterFilter::NameFilter}},
        {ContentKind::EmailAddress, {LineMode::SingleLine, InputKind::PlainInput, 7, CharacterFilter::EmailFilter}},
        {ContentKind::Password, {LineMode::SingleLine, InputKind::PasswordInput, 0, CharacterFilter::NoFilter}},
        {ContentKind::PinCode, {LineMode::SingleLine, InputKind::PasswordInput, 4, CharacterFilter::IntegerFilter}},
        {ContentKind::Custom, start},
        {static_cast<ContentKind>(42), start},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for every row, because the function changes the settings in place and one
        // preset would otherwise leak into the next row.
        UI::InputFieldSettings s = start;
        UI::ApplyContentKindTo(c.kind, s);
        const int kind = static_cast<int>(c.kind);
        EXPECT_EQ(s.lineMode, c.expected.lineMode) << kind;
        EXPECT_EQ(s.inputType, c.expected.inputType) << kind;
        EXPECT_EQ(s.keyboardType, c.expected.keyboardType) << kind;
        EXPECT_EQ(s.validation, c.expected.validation) << kind;
    }
}

// One question to a filter: may this character be inserted into the text at this position? An
// expected value of 0 means refused, and a value other than the typed one means that the filter
// replaced the character, as the name filter does with case.
struct FilterCase
{
    CharacterFilter filter;
    std::u16string_view text;
    int32_t position;
    char16_t typed;
    char16_t expected;
};

// Asks the filter each question as an enabled field would. Both sides are compared in their
// printed form, which is different for each distinct code, so a mismatch reads as "rejected"
// against "A" instead of two numbers.
void ExpectFilters(std::initializer_list<FilterCase> cases)
{
    for (const FilterCase& c : cases)
    {
        // Narrows the text to one byte per character for the message only. The tables keep their
        // texts in ASCII, so nothing is lost; the filter itself gets the UTF-16 view.
        const std::string text(c.text.begin(), c.text.end());
        EXPECT_EQ(InputFieldShown(UI::FilterInputCharacter(c.filter, true, c.text, c.position, c.typed)),
                  InputFieldShown(c.expected))
            << "filter " << static_cast<int>(c.filter) << ", \"" << text << "\" at " << c.position << ", typed "
            << InputFieldShown(c.typed);
    }
}

// A minus is taken only at position 0 of a text that has none there: "12" at 0 may become "-12",
// while "12" at 1 may not take it. A digit after the minus is fine, as with "-12" at 3. The
// decimal filter adds a single point, which may even come first, giving ".12".
TEST(UIInputFieldFilters, NumbersTakeDigitsOneLeadingMinusAndOnePoint)
{
    constexpr auto I = CharacterFilter::IntegerFilter;
    constexpr auto D = CharacterFilter::DecimalFilter;
    ExpectFilters({
        {I, u"", 0, u'-', u'-'},
        {I, u"12", 0, u'-', u'-'},
        {I, u"12", 1, u'-', 0},
        {I, u"-12", 0, u'5', 0}, // nothing before a leading minus
        {I, u"-12", 0, u'-', 0},
        {I, u"-12", 3, u'5', u'5'},
        {I, u"12", 2, u'a', 0},
        {I, u"12", 2, u'.', 0},
        {I, u"12", 2, u' ', 0},
        {D, u"12", 1, u'.', u'.'},
        {D, u"12", 0, u'.', u'.'},
        {D, u"1.2", 3, u'.', 0},
        {D, u"-1", 2, u'.', u'.'},
        {D, u"1.2", 3, u'7', u'7'},
    });
}

// The last row is a letter by Unicode but not by ASCII, so a test built on a general "is letter"
// function would wrongly let it through. The underscore is refused too, although many identifier
// rules count it as a word character.
TEST(UIInputFieldFilters, AlphanumericTakesAsciiLettersAndDigitsOnly)
{
    constexpr auto A = CharacterFilter::AlphanumericFilter;
    ExpectFilters({
        {A, u"", 0, u'a', u'a'},
        {A, u"x", 1, u'Z', u'Z'},
        {A, u"x", 1, u'9', u'9'},
        {A, u"x", 1, u' ', 0},
        {A, u"x", 1, u'_', 0},
        {A, u"x", 1, u'\u00e9', 0},
    });
}

// The name filter can change a character as well as refuse it. A letter after a space is raised,
// so 'b' after "Ann " gives 'B', and an uppercase letter inside a word is lowered, so 'B' after
// "Ann" gives 'b'. Spaces need a letter before them, which rules out a leading or doubled one.
TEST(UIInputFieldFilters, NamesCapitaliseWordsAndKeepOneApostrophe)
{
    constexpr auto N = CharacterFilter::NameFilter;
    ExpectFilters({
        {N, u"", 0, u'a', u'A'},             // an empty text counts as following a space
        {N, u"Ann ", 4, u'b', u'B'},         // at the end the last character, a space, is looked at
        {N, u"Ann", 3, u'B', u'b'},          // an uppercase letter after a letter is lowered
        {N, u"O'", 2, u'N', u'N'},           // after an apostrophe it stays
        {N, u"Ann", 3, u'x', u'x'},
        {N, u"Ann ", 4, u'\u00e9', u'\u00c9'}, // letters beyond ASCII
        {N, u"Ann", 3, u' ', u' '},
        {N, u"Ann ", 4, u' ', 0},
        {N, u"", 0, u' ', 0},
        {N, u"O", 1, u'\'', u'\''},
        {N, u"O'Neil", 6, u'\'', 0},         // a second apostrophe, anywhere
        {N, u"O'Neil", 3, u'\'', 0},
        {N, u"Ann ", 4, u'\'', 0},
        {N, u"Ann", 3, u'1', 0},
        {N, u"Ann", 3, u'-', 0},
    });
}

// The point rule looks at the character at the insertion position and at the one after it. In
// "a.b" at 0 the second of these is a point, so a new one is refused; in "ab.c" at 0 both are
// letters, so it is taken.
TEST(UIInputFieldFilters, EmailTakesOneAtSignTheAtomSymbolsAndNoDoublePoint)
{
    constexpr auto E = CharacterFilter::EmailFilter;
    ExpectFilters({
        {E, u"", 0, u'a', u'a'},
        {E, u"ann", 3, u'@', u'@'},
        {E, u"ann@x", 5, u'@', 0},
        {E, u"", 0, u'.', u'.'},
        {E, u"ann.", 4, u'.', 0}, // at the end: the last character is a point
        {E, u"ab.c", 0, u'.', u'.'},
        {E, u"a.b", 0, u'.', 0}, // the character after the insertion point is looked at too
        {E, u"a.b", 1, u'.', 0},
        {E, u"ann", 3, u' ', 0},
        {E, u"ann", 3, u'(', 0},
        {E, u"ann", 3, u'"', 0},
        {E, u"ann", 3, u',', 0},
        {E, u"ann", 3, u'\u00e9', 0},
    });
    // These symbols are tried after an at sign, at the end of "ann@x", which shows that the same
    // set is accepted in the domain part and not only before the sign.
    for (const char16_t symbol : std::u16string_view(u"!#$%&'*+-/=?^_`{|}~"))
        EXPECT_EQ(UI::FilterInputCharacter(E, true, u"ann@x", 5, symbol), symbol) << InputFieldShown(symbol);
    // The at sign has a rule of its own, at most one per text. It must stay out of the symbol
    // list, or the list could admit a second one.
    EXPECT_EQ(UI::kInputFieldEmailSymbols.find(u'@'), std::u16string_view::npos);
}

// Unknown filter values, above or below the known range, refuse everything while the field is
// enabled, even a plain 'a'. Only NoFilter lets characters through unchecked.
TEST(UIInputFieldFilters, NoFilterADisabledFieldAndAnUnknownFilter)
{
    EXPECT_EQ(UI::FilterInputCharacter(CharacterFilter::NoFilter, true, u"x", 1, u'#'), u'#');
    // Each filter here would refuse a space if it ran, so getting the space back proves that the
    // enabled flag is looked at before the filter is chosen, for the unknown value 9 as well.
    for (const CharacterFilter filter : {CharacterFilter::IntegerFilter, CharacterFilter::AlphanumericFilter,
                                         CharacterFilter::EmailFilter, static_cast<CharacterFilter>(9)})
    {
        // Filtering only runs while the component is enabled.
        EXPECT_EQ(UI::FilterInputCharacter(filter, false, u"-1", 0, u' '), u' ') << static_cast<int>(filter);
    }
    EXPECT_EQ(UI::FilterInputCharacter(static_cast<CharacterFilter>(9), true, u"x", 1, u'a'), 0);
    EXPECT_EQ(UI::FilterInputCharacter(static_cast<CharacterFilter>(-1), true, u"x", 1, u'a'), 0);
}
} // namespace

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;
using UI::ContentKind;
using UI::InputField;
using UI::InputKind;
using UI::KeyResult;
using UI::LineMode;

// The initialiser is there for its side effect: the font class gets registered during static
// initialisation, ahead of the first test. The bool only gives the call something to initialise,
// and SetUp mentions it so that it counts as used.
const bool s_InputFieldFontClass = [] {
    UITests::RegisterFixtureFontClass();
    return true;
}();

std::string FieldU8(tressel::String* s) { return tressel::StringToUtf8(s); }
tressel::String* FieldS(const char* text) { return tressel::NewString(text); }

// A validator that replaces the filter: it rejects 'x', turns '/' into a newline and raises
// lower-case letters.
struct FieldValidatorScript : MovraEngine::MovraBehaviour
{
    // The position passed with the latest call, whether or not that character was accepted.
    int32_t lastPosition;
    char16_t Validate(tressel::String*, int32_t position, char16_t c)
    {
        // Stored before any return, so a rejected character still leaves its position behind. The
        // validator test depends on this when its last character is 'x'.
        lastPosition = position;
        if (c == u'x')
            return 0;
        if (c == u'/')
            return u'\n';
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
};

// The tests find Validate by this registered name and its three parameters when they build a
// delegate. Renaming it or changing its parameters here must be matched in those lookups.
tressel::ClassDef<FieldValidatorScript, MovraEngine::MovraBehaviour> s_FieldValidatorScript(
    EngineApiTests::kGameImage, "Game", "UIFieldValidatorScript", [](tressel::ClassBuilder<FieldValidatorScript>& c) {
        c.Field("lastPosition", &FieldValidatorScript::lastPosition);
        c.Method<&FieldValidatorScript::Validate>("Validate");
    });

// A scripted field that overrides both appends: it records them and types upper case.
struct ShoutingField : InputField
{
    void Construct() { InputField::Construct(); }
    // Records the call before passing it on. The base append hands the text back one character at
    // a time to AppendCharacter, so recording afterwards would put the "char" entries ahead of
    // their "text" entry.
    void AppendText(tressel::String* s)
    {
        UITests::Calls().push_back("text " + FieldU8(s));
        InputField::AppendText(s);
    }
    // Records the character as it arrived, then passes on the raised one, so the log shows "char
    // a" while the text gets "A". The narrowing to one byte is good for ASCII input only, which is
    // all that the test types.
    void AppendCharacter(char16_t c)
    {
        UITests::Calls().push_back(std::string("char ") + static_cast<char>(c));
        InputField::AppendCharacter(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
    }
};

tressel::ClassDef<ShoutingField, InputField> s_ShoutingField(EngineApiTests::kGameImage, "Game", "UIShoutingField",
                                                             [](tressel::ClassBuilder<ShoutingField>& c) {
    c.Constructor<&ShoutingField::Construct>();
    // Both appends are registered as virtual rather than as plain methods, so that calls which the
    // base field makes while handling keys and pastes arrive at these versions.
    c.Virtual<&ShoutingField::AppendText>("AppendText");
    c.Virtual<&ShoutingField::AppendCharacter>("AppendCharacter");
});

// Builds a small scene for each test: a canvas, a current event system, an input manager, a
// fixed-step clock and the fixture font. Tests mostly write the field's members directly and then
// call its update methods by hand, so each step happens exactly when the test asks for it.
class UIInputFieldTest : public UITests::UIGraphicTest
{
protected:
    void SetUp() override
    {
        (void)s_InputFieldFontClass;
        RegisterIMGUIBindings();
        UIGraphicTest::SetUp();
        input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        input->SetDefaultValues();
        SetManagerInTable(kInputManager, input);
        InputField::OverridePlatformForTests(7); // edits in place, control is the shortcut
        canvasObject = MakeCanvas("canvas");
        system = Add<UI::EventSystem>(Make("events"));
        UI::EventSystem::set_current(system);
        time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        // Makes every time update advance by 1/20 s, however long the test really takes. The drag
        // test counts its steps by this.
        time->SetCaptureFramerate(20);
        font = UITests::MakeFixtureFont(10, false);
        // The recorded calls and the input event queue are shared by all tests, so anything left
        // from an earlier one has to be dropped before this one starts listening.
        UITests::Calls().clear();
        GetInputEventQueue().Clear();
    }
    void TearDown() override
    {
        // The keyboard is closed while the static pointer still refers to it, then the pointer is
        // dropped and the delegate destroyed. The run loop is drained last, so that blocks queued
        // by those steps do not run inside the next test.
        if (InputField::s_TouchKeyboard != nullptr)
            InputField::s_TouchKeyboard->set_active(false);
        InputField::s_TouchKeyboard = nullptr;
        KeyboardDelegate::Destroy();
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
        // The platform override is static and outlives the field, and some tests change it midway,
        // so it is put back here whatever value it ended with.
        InputField::OverridePlatformForTests(-1);
        time->SetCaptureFramerate(0);
        UI::EventSystem::set_current(nullptr);
        GetInputEventQueue().Clear();
        UIGraphicTest::TearDown();
        UITests::DestroyFixtureFonts();
        // The manager table gives up the input manager before the object is destroyed; the other
        // order would leave the table pointing at a dead object for a moment.
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(input);
    }

    // A field of the size with its label filling it, listened to by a recorder.
    template <class F = InputField>
    F* Field(float width = 100.0f, float height = 20.0f, LineMode mode = LineMode::SingleLine)
    {
        // The label is a child of the field with the same size, so the field's width is also the
        // width available for text: 50 units hold ten letters of 5.
        MovraEngine::GameObject* go = MakeUI("field", canvasObject, width, height);
        MovraEngine::GameObject* labelObject = MakeUI("label", go, width, height);
        label = Add<UI::Text>(labelObject);
        label->set_font(font);
        label->set_fontSize(10);
        label->set_horizontalOverflow(mode == LineMode::SingleLine ? 1 : 0);
        label->set_verticalOverflow(1);
        F* field = Add<F>(go);
        // The field is switched off while its label and line mode are set and switched on again
        // afterwards, so the enabling step meets a field that is already wired up.
        field->set_enabled(false);
        field->set_textDisplay(label);
        field->set_lineMode(mode);
        field->set_enabled(true);
        // The labels tell the two listeners apart in the recorded calls: a submit is heard as
        // "f:text ..." and a value change as "c:text ...". The expected strings throughout the
        // tests rely on these prefixes.
        auto* target = UITests::Label(EngineApiTests::AddScript<UITests::CallTarget>(Make("listener")), "f");
        tressel::Method* take = tressel::FindMethod(target->klass, "TakeText", 1).method;
        field->onSubmit->AddCall(field->onSubmit->CreateCall(target, take));
        auto* changes = UITests::Label(EngineApiTests::AddScript<UITests::CallTarget>(Make("changes")), "c");
        field->onValueChange->AddCall(field->onValueChange->CreateCall(changes, take));
        return field;
    }
    // Editing, with the text and the caret (anchor, focus) as given.
    static void Editing(InputField* field, const char* text, int32_t anchor, int32_t focus)
    {
        // Puts the field into an edit directly, with no activation, filter, limit or change event
        // involved. The anchor is the fixed end of the selection and the focus the moving end;
        // equal values mean a plain caret. The label is not refreshed, so a test that needs the
        // layout calls UpdateDisplay afterwards.
        field->editing = true;
        field->textValue = FieldS(text);
        field->anchorIndex = anchor;
        field->focusIndex = focus;
    }
    // The key code and the character are separate inputs: an arrow key has a code and character 0,
    // while a letter has both. Modifiers are bits that add up, with 1 for shift, 2 for control and
    // 8 for command, so control with shift is 2 | 1.
    static MovraEngine::Event* Key(int32_t code, char16_t character = 0, int32_t modifiers = 0)
    {
        MovraEngine::Event* event = MovraEngine::Event::New();
        event->set_type(4);
        event->set_keyCode(code);
        event->set_character(character);
        event->set_modifiers(modifiers);
        return event;
    }
    // Returns what was recorded since the last call, joined in order, and empties the record. A
    // call whose result is ignored is therefore a reset, used before a step whose own events are
    // to be checked.
    static std::string Heard()
    {
        std::string text;
        for (const std::string& call : UITests::Calls())
            text += (text.empty() ? "" : ", ") + call;
        UITests::Calls().clear();
        return text;
    }
    // The keyboard stand-in finishes what it was asked on the run loop.
    static void PumpKeyboard()
    {
        // Loops until nothing is left rather than running once, because a block may queue another
        // one while it runs.
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
    }
    // Time moves first, so that delayed calls which have just come due run in this same frame. The
    // field's LateUpdate and UpdateDisplay are not called from here; tests that need them do so
    // themselves.
    void Frame()
    {
        time->Update();
        EngineApiTests::RunDelayedCalls();
    }

    InputManager* input = nullptr;
    MovraEngine::GameObject* canvasObject = nullptr;
    UI::EventSystem* system = nullptr;
    TimeManager* time = nullptr;
    MovraEngine::Font* font = nullptr;
    // The label of the field made last: each call of Field replaces it, so a test that makes a
    // second field can no longer reach the first one's label through this.
    UI::Text* label = nullptr;
};

TEST_F(UIInputFieldTest, ConstructionDefaultsAndPresetsThroughTheSetters)
{
    InputField* field = Field();
    EXPECT_EQ(field->asteriskChar, u'*');
    EXPECT_FLOAT_EQ(field->blinkRate, 1.7f);
    EXPECT_NEAR(field->selectionColor.r, 168.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(field->selectionColor.a, 192.0f / 255.0f, 1e-6f);
    EXPECT_EQ(FieldU8(field->get_text()), "");

    // The preset puts the field on a single line, so choosing several lines contradicts it and the
    // kind falls back to Custom. AnyText leaves the line mode open, which is why the same change
    // below keeps its kind.
    field->set_contentKind(ContentKind::WholeNumber);
    field->set_lineMode(LineMode::MultiLineNewline);
    EXPECT_EQ(field->contentKind, ContentKind::Custom) << "a multi-line number is a custom field";
    field->set_contentKind(ContentKind::AnyText);
    field->set_lineMode(LineMode::MultiLineSubmit);
    EXPECT_EQ(field->contentKind, ContentKind::AnyText);

    field->set_contentKind(ContentKind::PinCode);
    EXPECT_EQ(field->lineMode, LineMode::SingleLine);
    EXPECT_EQ(field->inputType, InputKind::PasswordInput);
    EXPECT_EQ(field->keyboardType, 4);
    EXPECT_EQ(field->validation, UI::CharacterFilter::IntegerFilter);
    EXPECT_EQ(field->contentKind, ContentKind::PinCode) << "a preset never turns itself custom";
    // Changing one setting by hand gives up the preset's name but not its other values: the
    // keyboard type and the filter stay as PinCode left them.
    field->set_inputType(InputKind::PlainInput);
    EXPECT_EQ(field->contentKind, ContentKind::Custom);
    EXPECT_EQ(field->keyboardType, 4);
    EXPECT_EQ(field->validation, UI::CharacterFilter::IntegerFilter);

    // A shorter text pulls both caret indices to its end; an equal one tells nobody.
    field->set_contentKind(ContentKind::AnyText);
    field->set_text(FieldS("abcdefgh"));
    field->anchorIndex = 6;
    field->focusIndex = 7;
    // Discards the change event of the longer text, so that the next check hears only the
    // shortening.
    Heard();
    field->set_text(FieldS("abc"));
    EXPECT_EQ(field->anchorIndex, 3);
    EXPECT_EQ(field->focusIndex, 3);
    EXPECT_EQ(Heard(), "c:text abc");
    field->set_text(FieldS("abc"));
    EXPECT_EQ(Heard(), "");
}

// Each row starts from a given text and selection, performs one edit, and checks the text, both
// indices and whether listeners were told. An edit that changes nothing, such as a backspace at 0,
// must stay silent.
TEST_F(UIInputFieldTest, EditsAtTheEndsSelectionsAndTheLimit)
{
    InputField* field = Field();
    struct Case
    {
        const char* name;
        const char* text;
        int32_t anchor, focus, limit;
        void (*edit)(InputField*);
        const char* after;
        int32_t anchorAfter, focusAfter;
        bool told;
    };
    // A limit of 0 means no limit. With anchor 5 and focus 2 the characters at 2, 3 and 4 go, so
    // "cde" disappears and the caret lands on the lower index, 2. With limit 3, replacing 'b' in
    // "abc" works because the selection is removed first: "ac" has room for one more, which gives
    // "axc".
    const Case cases[] = {
        {"backspace at 0", "abc", 0, 0, 0, [](InputField* f) { f->DeleteBackward(); }, "abc", 0, 0, false},
        {"delete at the end", "abc", 3, 3, 0, [](InputField* f) { f->DeleteForward(); }, "abc", 3, 3, false},
        {"backspace after the second", "abc", 2, 2, 0, [](InputField* f) { f->DeleteBackward(); }, "ac", 1, 1, true},
        {"delete inside", "abc", 1, 1, 0, [](InputField* f) { f->DeleteForward(); }, "ac", 1, 1, true},
        {"anchor 5, focus 2", "abcdefghijk", 5, 2, 0, [](InputField* f) { f->DeleteBackward(); }, "abfghijk", 2, 2,
         true},
        {"limit 3 refuses", "abc", 3, 3, 3, [](InputField* f) { f->AppendCharacter(u'd'); }, "abc", 3, 3, false},
        {"limit 3 replaces a selection", "abc", 1, 2, 3, [](InputField* f) { f->AppendCharacter(u'x'); }, "axc", 2, 2,
         true},
        {"insert at the caret", "ac", 1, 1, 0, [](InputField* f) { f->AppendCharacter(u'b'); }, "abc", 2, 2, true},
    };
    for (const Case& c : cases)
    {
        Editing(field, c.text, c.anchor, c.focus);
        field->characterLimit = c.limit;
        Heard();
        c.edit(field);
        EXPECT_EQ(FieldU8(field->textValue), c.after) << c.name;
        EXPECT_EQ(field->anchorIndex, c.anchorAfter) << c.name;
        EXPECT_EQ(field->focusIndex, c.focusAfter) << c.name;
        EXPECT_EQ(!Heard().empty(), c.told) << c.name;
    }
}

TEST_F(UIInputFieldTest, AValidatorReplacesTheFilterAndADisabledFieldFiltersNothing)
{
    InputField* field = Field();
    field->set_validation(UI::CharacterFilter::IntegerFilter);
    Editing(field, "12", 2, 2);
    field->AppendCharacter(u'a');
    EXPECT_EQ(FieldU8(field->textValue), "12") << "the integer filter";
    field->set_enabled(false); // which ends the edit
    // The edit has to be set up again because disabling the field ended it. The text is the same
    // as before, so the different outcome comes from the enabled state alone.
    Editing(field, "12", 2, 2);
    field->AppendCharacter(u'a');
    EXPECT_EQ(FieldU8(field->textValue), "12a") << "filtering only runs while enabled";
    field->set_enabled(true);

    auto* script = EngineApiTests::AddScript<FieldValidatorScript>(Make("validator"));
    field->onValidateInput = static_cast<UI::CharacterValidator*>(tressel::CreateDelegate(
        tressel::ClassOf<UI::CharacterValidator>(), script, tressel::FindMethod(script->klass, "Validate", 3).method));
    // The integer filter is still set, so 'c' getting in at all shows that the validator took its
    // place. It arrives at position 1 and is stored as 'C', moving the caret to 2; 'x' is then
    // offered at 2 and refused, leaving "aCb".
    Editing(field, "ab", 1, 1);
    field->AppendCharacter(u'c');
    field->AppendCharacter(u'x');
    EXPECT_EQ(FieldU8(field->textValue), "aCb");
    EXPECT_EQ(script->lastPosition, 2) << "asked with the caret";
}

TEST_F(UIInputFieldTest, MovesByWordCollapseAndTheFirstLine)
{
    InputField* field = Field();
    struct Case
    {
        int32_t anchor, focus;
        void (*move)(InputField*);
        int32_t anchorAfter, focusAfter;
    };
    // The first argument of the sideways moves extends the selection, the second moves by word. In
    // "abc def" the words start at 0 and 4, so a word move right from 0 stops at 4, the start of
    // the next word and not the end of the current one. Without extending, a selection such as 2
    // to 5 collapses to its near edge.
    const Case cases[] = {
        {0, 0, [](InputField* f) { f->MoveRight(false, true); }, 4, 4},
        {7, 7, [](InputField* f) { f->MoveLeft(false, true); }, 4, 4},
        {1, 1, [](InputField* f) { f->MoveLeft(false, true); }, 0, 0},
        {7, 7, [](InputField* f) { f->MoveLeft(true, true); }, 7, 4}, // shift extends
        {2, 5, [](InputField* f) { f->MoveLeft(false, false); }, 2, 2}, // collapses, no further
        {2, 5, [](InputField* f) { f->MoveRight(false, false); }, 5, 5},
        {3, 3, [](InputField* f) { f->MoveLeft(false, false); }, 2, 2},
        {3, 3, [](InputField* f) { f->MoveToEnd(true); }, 3, 7},
        {3, 3, [](InputField* f) { f->MoveToStart(false); }, 0, 0},
        {3, 3, [](InputField* f) { f->MoveUp(false); }, 0, 0},   // single line: the start
        {3, 3, [](InputField* f) { f->MoveDown(false); }, 7, 7}, // and the end
    };
    for (const Case& c : cases)
    {
        Editing(field, "abc def", c.anchor, c.focus);
        c.move(field);
        EXPECT_EQ(field->anchorIndex, c.anchorAfter) << c.anchor << "," << c.focus << " -> " << c.focusAfter;
        EXPECT_EQ(field->focusIndex, c.focusAfter) << c.anchor << "," << c.focus << " -> " << c.focusAfter;
    }

    // Multi-line: up from the first line goes to 0 when asked to, else stays.
    InputField* lines = Field(100.0f, 60.0f, LineMode::MultiLineNewline);
    // Indices 0 to 2 are the first line, 3 is the newline, 4 to 6 the second line and 7 the end of
    // the text. Index 2 is column 2, and below it lies 4 + 2 = 6.
    Editing(lines, "abc\ndef", 2, 2);
    // Moves between lines depend on how the label laid the text out, so the display has to be
    // brought up to date after the text is replaced.
    lines->UpdateDisplay();
    EXPECT_EQ(lines->CharacterAbove(2, true), 0);
    EXPECT_EQ(lines->CharacterAbove(2, false), 2);
    EXPECT_EQ(lines->CharacterBelow(2, true), 6) << "the same column on the next line";
    EXPECT_EQ(lines->CharacterAbove(6, true), 2);
    // The end of the text is past the last visible character: up from there is the start,
    // whether or not the move was asked to go to the start.
    for (bool toStartAtTop : {true, false})
    {
        EXPECT_EQ(lines->CharacterAbove(7, toStartAtTop), 0) << toStartAtTop;
        // MoveUp changes the caret, so the state is set again for each pass of the loop.
        Editing(lines, "abc\ndef", 7, 7);
        lines->UpdateDisplay();
        lines->MoveUp(false, toStartAtTop);
        EXPECT_EQ(lines->anchorIndex, 0) << toStartAtTop;
        EXPECT_EQ(lines->focusIndex, 0) << toStartAtTop;
    }
}

TEST_F(UIInputFieldTest, CompositionShiftsPositionsAndBlocksThePublicSetters)
{
    InputField* field = Field();
    Editing(field, "abcd", 2, 2);
    input->SetCompositionString("xy");
    field->windowEnd = 10; // the window reaches past the caret
    // The two composed characters count as standing before the caret, so stored index 2 is
    // reported as 2 + 2 = 4. Both ends shift by the same amount, which is why no selection
    // appears.
    EXPECT_EQ(field->get_caretIndex(), 4);
    EXPECT_FALSE(field->get_hasSelection());
    field->set_caretIndex(0);
    EXPECT_EQ(field->anchorIndex, 2) << "ignored while composing";
    field->UpdateDisplay();
    EXPECT_EQ(FieldU8(label->get_text()), "abxycd") << "the composition is shown at the anchor";
    field->inputType = InputKind::PasswordInput;
    // The mask is a letter from the fixture font, so its width is known. Four stored characters
    // and two composed ones give six masks.
    field->asteriskChar = u'z';
    field->UpdateDisplay();
    EXPECT_EQ(FieldU8(label->get_text()), "zzzzzz") << "one mask character each, the composition too";
    // Ending the composition opens the setters again, and setting the caret now moves anchor and
    // focus together.
    input->SetCompositionString("");
    field->set_caretIndex(1);
    EXPECT_EQ(field->anchorIndex, 1);
    EXPECT_EQ(field->focusIndex, 1);
}

TEST_F(UIInputFieldTest, KeysReturnEscapeShortcutsTabsAndFunctionKeys)
{
    InputField* field = Field();
    // Return in the three line modes.
    for (const LineMode mode : {LineMode::SingleLine, LineMode::MultiLineSubmit, LineMode::MultiLineNewline})
    {
        field->lineMode = mode;
        Editing(field, "ab", 2, 2);
        // Return arrives as character 13, a carriage return, but is stored as a newline on a field
        // that accepts it. In the other two modes nothing is typed and the result asks the caller
        // to finish the edit.
        const KeyResult result = field->HandleKey(Key(13, 13));
        EXPECT_EQ(result, mode == LineMode::MultiLineNewline ? KeyResult::KeepEditing : KeyResult::FinishEditing)
            << static_cast<int>(mode);
        EXPECT_EQ(FieldU8(field->textValue), mode == LineMode::MultiLineNewline ? "ab\n" : "ab") << static_cast<int>(mode);
        // Tab: ignored on one line, typed on several.
        Editing(field, "ab", 2, 2);
        field->HandleKey(Key(9, u'\t'));
        EXPECT_EQ(FieldU8(field->textValue), mode == LineMode::SingleLine ? "ab" : "ab\t") << static_cast<int>(mode);
    }
    field->lineMode = LineMode::SingleLine;

    struct Case
    {
        int32_t code;
        char16_t character;
        int32_t modifiers;
        const char* after;
        int32_t anchorAfter, focusAfter;
    };
    // Each row starts with the caret at 4, in front of "def". A typed 'a' therefore gives "abc
    // adef" with the caret at 5. Select-all puts the anchor at the end and the focus at 0, so the
    // selection runs backwards. Control-right finds no later word and stops at the end, 7.
    const Case cases[] = {
        {97, u'a', 2, "abc def", 7, 0},      // control-a selects everything
        {97, u'a', 2 | 1, "abc adef", 5, 5}, // with shift the letter is typed
        {97, u'a', 8, "abc adef", 5, 5},     // command is not the shortcut here
        {276, 0, 2, "abc def", 0, 0},        // control-left: the previous word start
        {276, 0, 2 | 1, "abc def", 4, 0},    // with shift it extends
        {275, 0, 2, "abc def", 7, 7},
        {282, 0, 0, "abc def", 4, 4},        // a function key changes nothing
    };
    for (const Case& c : cases)
    {
        Editing(field, "abc def", 4, 4);
        EXPECT_EQ(field->HandleKey(Key(c.code, c.character, c.modifiers)), KeyResult::KeepEditing) << c.code;
        EXPECT_EQ(FieldU8(field->textValue), c.after) << c.code << " " << c.modifiers;
        EXPECT_EQ(field->anchorIndex, c.anchorAfter) << c.code << " " << c.modifiers;
        EXPECT_EQ(field->focusIndex, c.focusAfter) << c.code << " " << c.modifiers;
    }
    InputField::OverridePlatformForTests(0);
    Editing(field, "abc def", 4, 4);
    field->HandleKey(Key(97, u'a', 8));
    EXPECT_EQ(field->anchorIndex, 7) << "command is the shortcut on platform 0";

    // Escape restores the text of the activation and still submits it.
    InputField::OverridePlatformForTests(7);
    field->editing = false;
    field->textValue = FieldS("old");
    // Activation remembers the text "old" for a later cancel and selects it all, which is why the
    // append below replaces it instead of extending it.
    field->ActivateNow();
    EXPECT_TRUE(field->editing);
    EXPECT_EQ(field->anchorIndex, 3) << "activation selects everything";
    field->AppendText(FieldS("new"));
    EXPECT_EQ(FieldU8(field->textValue), "new");
    Heard();
    // Escape goes through the input event queue this time, because OnUpdateSelected, and not
    // HandleKey alone, carries out what a finished edit needs: it ends the edit, restores the text
    // and marks the event as used. Listeners hear the change back to "old" before the submit.
    GetInputEventQueue().Push([] {
        InputEvent key;
        key.type = kInputKeyDown;
        key.keyCode = 27;
        return key;
    }());
    UI::BaseEventInfo* data = UI::BaseEventInfo::New(system);
    field->OnUpdateSelected(data);
    EXPECT_FALSE(field->editing);
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_TRUE(data->get_used());
    EXPECT_EQ(FieldU8(field->textValue), "old");
    EXPECT_EQ(Heard(), "c:text old, f:text old");
}

TEST_F(UIInputFieldTest, CopyCutAndPasteAndAPasswordNeverReachesTheCopyBuffer)
{
    InputField* field = Field();
    InputField::set_clipboard(FieldS("kept"));
    Editing(field, "secret", 0, 6);
    field->HandleKey(Key(99, u'c', 2));
    EXPECT_EQ(FieldU8(InputField::get_clipboard()), "secret");
    // Indices 1 and 2 are cut, which copies "bc" and leaves "adef" with the caret at 1. Pasting
    // straight away puts the letters back in the same place, so the round trip also checks where
    // the cut left the caret.
    Editing(field, "abcdef", 1, 3);
    field->HandleKey(Key(120, u'x', 2));
    EXPECT_EQ(FieldU8(InputField::get_clipboard()), "bc");
    EXPECT_EQ(FieldU8(field->textValue), "adef");
    field->HandleKey(Key(118, u'v', 2));
    EXPECT_EQ(FieldU8(field->textValue), "abcdef");

    // A known value goes into the copy buffer first, so that an untouched buffer can be told from
    // one that was cleared.
    InputField::set_clipboard(FieldS("kept"));
    field->inputType = InputKind::PasswordInput;
    Editing(field, "secret", 0, 6);
    field->HandleKey(Key(99, u'c', 2));
    EXPECT_EQ(FieldU8(InputField::get_clipboard()), "kept");
    Heard();
    field->HandleKey(Key(120, u'x', 2));
    EXPECT_EQ(FieldU8(InputField::get_clipboard()), "kept");
    EXPECT_EQ(FieldU8(field->textValue), "secret") << "cut deletes nothing in a password";
    EXPECT_EQ(Heard(), "");
}

TEST_F(UIInputFieldTest, TypingAndPastingReachAScriptsOverridesOfTheAppends)
{
    ShoutingField* field = Field<ShoutingField>();
    Editing(field, "", 0, 0);
    field->HandleKey(Key(97, u'a'));
    InputField::set_clipboard(FieldS("bc"));
    field->HandleKey(Key(118, u'v', 2));
    EXPECT_EQ(FieldU8(field->textValue), "ABC");
    const std::vector<std::string> expected = {"char a", "text bc", "char b", "char c"};
    std::vector<std::string> heard;
    // The change listener writes to the same record with its "c:" prefix. Only entries starting
    // with "text " or "char " come from the field's own overrides, and they show that a typed key
    // goes directly to AppendCharacter while a paste passes through AppendText first.
    for (const std::string& call : UITests::Calls())
        if (call.rfind("text ", 0) == 0 || call.rfind("char ", 0) == 0)
            heard.push_back(call);
    EXPECT_EQ(heard, expected);
}

TEST_F(UIInputFieldTest, TheWindowFollowsTheCaretOnOneLine)
{
    // 50 wide: ten characters of 5 fill it exactly.
    InputField* field = Field(50.0f, 20.0f);
    // The text has 30 characters and the caret stands at 25. From an empty window the end is
    // placed at the caret and the start moves back as far as the width allows: 25 - 10 = 15, which
    // shows 'p' to 'y'.
    Editing(field, "abcdefghijklmnopqrstuvwxyzabcd", 25, 25);
    field->windowStart = 0;
    field->windowEnd = 0;
    field->UpdateDisplay();
    EXPECT_EQ(field->windowStart, 15);
    EXPECT_EQ(field->windowEnd, 25);
    EXPECT_EQ(FieldU8(label->get_text()), "pqrstuvwxy");
    field->anchorIndex = field->focusIndex = 12;
    field->UpdateDisplay();
    EXPECT_EQ(field->windowStart, 12) << "the caret went before the start";
    EXPECT_EQ(field->windowEnd, 22) << "refilled forward";
    field->anchorIndex = field->focusIndex = 14;
    field->UpdateDisplay();
    EXPECT_EQ(field->windowStart, 12) << "inside the window it keeps its start";

    // Not focused: the whole text from the start; empty: the placeholder, no generation.
    field->editing = false;
    field->UpdateDisplay();
    EXPECT_EQ(field->windowStart, 0);
    MovraEngine::GameObject* hintObject = MakeUI("hint", field->get_gameObject(), 50, 20);
    UI::Text* hint = Add<UI::Text>(hintObject);
    // The placeholder is assigned directly, so its visibility follows only at the next
    // UpdateDisplay: hidden while there is text, shown once the text is empty.
    field->placeholder = hint;
    field->UpdateDisplay();
    EXPECT_FALSE(hint->get_enabled());
    field->textValue = FieldS("");
    field->UpdateDisplay();
    EXPECT_TRUE(hint->get_enabled());
    EXPECT_EQ(FieldU8(label->get_text()), "");
}

TEST_F(UIInputFieldTest, TheCaretObjectIsTheFirstSiblingAndBlinkRateZeroKeepsItShown)
{
    InputField* field = Field();
    field->set_blinkRate(0.0f);
    Editing(field, "abc", 3, 3);
    // The test skipped activation, so the caret's blinking has to be started by hand before it is
    // drawn.
    field->RestartBlink();
    field->UpdateDisplay();
    RenderCanvases();
    ASSERT_NE(field->caretRenderer, nullptr);
    MovraEngine::Transform* parent = label->get_transform()->get_parent();
    EXPECT_EQ(parent->GetChild(0), field->caretTransform) << "drawn under the label";
    EXPECT_EQ(FieldU8(field->caretTransform->get_gameObject()->get_name()), "field (caret)");
    EXPECT_TRUE(field->caretShown);
    // The caret is a single quad. Its first edge runs along x and its second along y, so these two
    // differences are its width and height.
    const std::vector<MovraEngine::UIVertex> caret = VerticesOf(field->caretTransform->get_gameObject());
    ASSERT_EQ(caret.size(), 4u);
    EXPECT_FLOAT_EQ(caret[1].position.x - caret[0].position.x, 1.0f) << "one unit wide";
    EXPECT_FLOAT_EQ(caret[2].position.y - caret[1].position.y, 10.0f) << "as high as the font size";
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(field->caretShown);

    // A selection: one quad in the selection colour.
    field->anchorIndex = 0;
    field->UpdateDisplay();
    RenderCanvases();
    const std::vector<MovraEngine::UIVertex> selection = VerticesOf(field->caretTransform->get_gameObject());
    ASSERT_EQ(selection.size(), 4u);
    EXPECT_EQ(selection[0].color.a, 192);
    EXPECT_FLOAT_EQ(selection[1].position.x - selection[0].position.x, 15.0f) << "three characters";
}

TEST_F(UIInputFieldTest, TheCaretTakesTheCanvasDefaultMaterialWhenTheStoredOneWasDestroyed)
{
    InputField* field = Field();
    MovraEngine::Material* gone = UIMaterial("Gone");
    // The id is read while the material is still alive, because the checks after its destruction
    // need it.
    const int32_t goneId = gone->GetInstanceID();
    // The static default now holds a pointer that will not be null once the material is destroyed.
    // The caret therefore has to ask whether the object is still alive; a plain null test would
    // keep the dead one.
    UI::Graphic::s_DefaultGraphicMaterial = gone;
    MovraEngine::Object::DestroyImmediate(gone);
    Editing(field, "abc", 3, 3);
    field->UpdateDisplay();
    RenderCanvases();
    ASSERT_NE(field->caretRenderer, nullptr);
    MovraEngine::Material* fallback = MovraEngine::Canvas::GetDefaultCanvasMaterial();
    EXPECT_NE(UI::Graphic::s_DefaultGraphicMaterial, gone);
    EXPECT_NE(MaterialIdOf(field->caretTransform->get_gameObject()), goneId);
    EXPECT_EQ(MaterialIdOf(field->caretTransform->get_gameObject()),
              fallback != nullptr ? fallback->GetInstanceID() : 0);
}

TEST_F(UIInputFieldTest, TheKeyboardEditsAHandheldFieldThroughFiltersAndTheLimit)
{
    InputField::OverridePlatformForTests(8);
    InputField* field = Field();
    field->hideMobileInput = true;
    field->characterLimit = 4;
    field->Activate();
    EXPECT_TRUE(field->activateNextUpdate);
    field->LateUpdate();
    PumpKeyboard();
    ASSERT_TRUE(field->editing);
    ASSERT_NE(InputField::s_TouchKeyboard, nullptr);
    EXPECT_TRUE(KeyboardDelegate::Instance().active());
    EXPECT_FALSE(KeyboardDelegate::Instance().textField().secureTextEntry);
    // The field finds out about typed text only when LateUpdate compares it with its own. Five
    // letters meet a limit of 4, so "hell" is kept and sent back; without that the keyboard and
    // the field would hold different texts.
    KeyboardDelegate::Instance().typeText("hello");
    field->LateUpdate();
    PumpKeyboard();
    EXPECT_EQ(FieldU8(field->textValue), "hell");
    EXPECT_EQ(KeyboardDelegate::Instance().getText(), "hell") << "written back into the keyboard";
    EXPECT_EQ(field->focusIndex, 4);
    EXPECT_EQ(Heard(), "c:text hell");
    // Return on the keyboard only marks it as finished. The next LateUpdate notices, ends the
    // edit, drops the static keyboard and submits.
    KeyboardDelegate::Instance().textFieldShouldReturn();
    field->LateUpdate();
    PumpKeyboard();
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(InputField::s_TouchKeyboard, nullptr);
    EXPECT_EQ(Heard(), "f:text hell");

    // A newline on a submit-on-newline field ends editing with the text before it.
    InputField* lines = Field(100.0f, 40.0f, LineMode::MultiLineSubmit);
    lines->set_validation(UI::CharacterFilter::AlphanumericFilter);
    lines->Activate();
    lines->LateUpdate();
    PumpKeyboard();
    ASSERT_TRUE(lines->editing);
    EXPECT_TRUE(KeyboardDelegate::Instance().multiline());
    KeyboardDelegate::Instance().textView().text = "a-b";
    lines->LateUpdate();
    PumpKeyboard();
    EXPECT_EQ(FieldU8(lines->textValue), "ab") << "through the filter";
    EXPECT_EQ(KeyboardDelegate::Instance().getText(), "ab");
    Heard();
    lines->set_validation(UI::CharacterFilter::NoFilter);
    // Reading stops at the newline, so "cd" is never taken. What remains equals the text already
    // held, and only the submit is heard.
    KeyboardDelegate::Instance().textView().text = "ab\ncd";
    lines->LateUpdate();
    PumpKeyboard();
    EXPECT_FALSE(lines->editing);
    EXPECT_EQ(FieldU8(lines->textValue), "ab");
    EXPECT_EQ(Heard(), "f:text ab");

    // The filter sees the keyboard's newline first: one it drops does not submit the field...
    lines->set_validation(UI::CharacterFilter::AlphanumericFilter);
    lines->Activate();
    lines->LateUpdate();
    PumpKeyboard();
    ASSERT_TRUE(lines->editing);
    Heard();
    // The filter drops both the hyphen and the newline, so the letters on either side join up as
    // "abcd", and this counts as an ordinary change.
    KeyboardDelegate::Instance().textView().text = "ab-c\nd";
    lines->LateUpdate();
    PumpKeyboard();
    EXPECT_TRUE(lines->editing) << "the filter dropped the newline";
    EXPECT_EQ(FieldU8(lines->textValue), "abcd");
    EXPECT_EQ(Heard(), "c:text abcd");
    // ...and one the validator makes does.
    auto* script = EngineApiTests::AddScript<FieldValidatorScript>(Make("validator"));
    lines->onValidateInput = static_cast<UI::CharacterValidator*>(tressel::CreateDelegate(
        tressel::ClassOf<UI::CharacterValidator>(), script, tressel::FindMethod(script->klass, "Validate", 3).method));
    // The validator raises 'a' and 'b' and turns the slash into a newline, which ends the edit
    // before "cd" is read. The text goes from "abcd" to "AB", and listeners hear this as a submit
    // without a separate change.
    KeyboardDelegate::Instance().textView().text = "ab/cd";
    lines->LateUpdate();
    PumpKeyboard();
    EXPECT_FALSE(lines->editing) << "the validator's newline submits";
    EXPECT_EQ(FieldU8(lines->textValue), "AB");
    EXPECT_EQ(Heard(), "f:text AB");
    lines->onValidateInput = nullptr;

    // Without the hidden input box the keyboard shows its own text and no caret is made.
    field->hideMobileInput = false;
    field->Activate();
    field->LateUpdate();
    PumpKeyboard();
    field->RebuildCaretMesh();
    EXPECT_EQ(field->caretRenderer, nullptr);
    // A cancelled keyboard restores the old text and still submits it.
    KeyboardDelegate::Instance().typeText("z");
    field->LateUpdate();
    PumpKeyboard();
    // As with Return, the field notices the cancel in its next LateUpdate, which puts back "hell",
    // the text held when this activation began.
    KeyboardDelegate::Instance().textInputCancel();
    field->LateUpdate();
    PumpKeyboard();
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_EQ(FieldU8(field->textValue), "hell");
}

TEST_F(UIInputFieldTest, AFirstPressActivatesAndAPressWhileEditingPlacesTheCaret)
{
    // 100 wide at the canvas centre: the label's characters start at screen x 518, 5 apart.
    InputField* field = Field();
    field->textValue = FieldS("abcdef");
    field->UpdateDisplay();
    RenderCanvases();
    UI::PointerEventInfo* press = UI::PointerEventInfo::New(system);
    press->set_button(UI::PointerButton::Left);
    // The letter 'd' has index 3 and covers x from 518 + 15 = 533 to 538. This press at 534 is
    // nearer its left edge, so the caret goes before it, to 3; the later one at 537 is nearer the
    // right edge and gives 4.
    press->set_position(Vector2(518.0f + 5.0f * 3 + 1.0f, 320.0f)); // the left half of 'd'
    field->OnPointerDown(press);
    EXPECT_EQ(system->get_currentSelectedGameObject(), field->get_gameObject());
    EXPECT_FALSE(field->editing) << "activation waits for the late update";
    EXPECT_TRUE(field->activateNextUpdate);
    field->LateUpdate();
    ASSERT_TRUE(field->editing);
    EXPECT_EQ(field->anchorIndex, 6) << "activation selects everything";
    EXPECT_EQ(field->focusIndex, 0);
    RenderCanvases();
    // The same press event is used again; the outcome differs only because the field is editing
    // now, so the press places the caret and drops the full selection.
    field->OnPointerDown(press);
    EXPECT_EQ(field->anchorIndex, 3);
    EXPECT_EQ(field->focusIndex, 3);
    EXPECT_TRUE(press->get_used());
    press->set_position(Vector2(518.0f + 5.0f * 3 + 4.0f, 320.0f)); // its right half
    field->OnPointerDown(press);
    EXPECT_EQ(field->focusIndex, 4);
    // Submitting a field that is not editing activates it at the next late update.
    field->Deactivate();
    field->OnSubmit(UI::BaseEventInfo::New(system));
    EXPECT_TRUE(field->activateNextUpdate);
}

TEST_F(UIInputFieldTest, AnActivationThatSelectsTheFieldLeavesNoSecondActivationQueued)
{
    InputField* field = Field();
    field->textValue = FieldS("abc");
    // Selecting another object first makes the selection during the late update a real change, so
    // that the field is told of it and the second request actually happens.
    system->SetSelectedGameObject(Make("other"));
    field->Activate();
    ASSERT_TRUE(field->activateNextUpdate);
    // The late update selects the field, whose selection asks for activation once more.
    field->LateUpdate();
    ASSERT_TRUE(field->editing);
    EXPECT_EQ(system->get_currentSelectedGameObject(), field->get_gameObject());
    // The flag has to be down after the selection too. If it were still up, the LateUpdate after
    // the cancel below would open the field again.
    EXPECT_FALSE(field->activateNextUpdate);
    // Escape in the next frame ends the edit for good.
    field->cancelled = true;
    field->Deactivate();
    field->LateUpdate();
    EXPECT_FALSE(field->editing);
}

TEST_F(UIInputFieldTest, ADragHeldOutsideGrowsTheSelectionEveryTwentiethOfASecond)
{
    InputField* field = Field(50.0f, 20.0f);
    // Twenty letters in a field that shows ten, so there is hidden text to the right for the
    // selection to grow into while the pointer stays outside.
    Editing(field, "abcdefghijklmnopqrst", 2, 2);
    field->UpdateDisplay();
    UI::PointerEventInfo* drag = UI::PointerEventInfo::New(system);
    drag->set_button(UI::PointerButton::Left);
    drag->set_position(Vector2(700.0f, 320.0f)); // right of the field at the canvas centre
    field->OnBeginDrag(drag);
    field->OnDrag(drag);
    ASSERT_TRUE(field->dragOutside);
    ASSERT_NE(field->dragRoutine, nullptr);
    // The drag event itself may already have moved the focus, so growth is measured from here and
    // not from the starting index 2.
    const int32_t first = field->focusIndex;
    // 20 frames a second: one step per frame at 0.05 s.
    for (int i = 0; i < 4; ++i)
        Frame();
    // Four frames allow up to four steps of one character; asking for three leaves room for the
    // routine's first wait to end one frame later.
    EXPECT_GE(field->focusIndex, first + 3);
    EXPECT_EQ(field->anchorIndex, 2) << "the selection is extended";
    field->OnEndDrag(drag);
    // Ending the drag does not have to stop the routine at once. It gets two frames to wake up,
    // see that the drag is over and clear its own handle.
    Frame();
    Frame();
    EXPECT_EQ(field->dragRoutine, nullptr);
}
} // namespace
