#pragma once
// The toolkit's text input field: turns a label into an editable field. It stores the value
// (filtered by a validation mode or a custom validator, cut to a character limit, kept in the
// player preferences under a key), edits it at the selection, and shows on its label the
// value, the default text, a password mask, the input-method composition, a scrolled single
// line, a blinking caret and a selection highlight. It gains the focus through the event
// camera's selection, opens the on-screen keyboard the frame after and follows it, reads
// typed text and key events when no keyboard is open, and places the caret under the
// pointer. Main thread only; one field has the focus at a time.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UILabel;
struct UITexture;

struct UIInput : MovraEngine::MovraBehaviour
{
    enum InputType : int32_t
    {
        Plain = 0,
        AutoCorrect = 1,
        Password = 2,
    };
    enum ReturnKeyAction : int32_t
    {
        ReturnDefault = 0,
        ReturnSubmit = 1,
        ReturnNewLine = 2,
    };
    enum Validation : int32_t
    {
        None = 0,
        Integer = 1,
        Float = 2,
        Alphanumeric = 3,
        Username = 4,
        Name = 5,
    };

    // (text so far, index of the new character, new character) -> the character to add, 0
    // to refuse it. Chained validators run in turn; the last one's answer counts.
    struct ValidateHandler : tressel::MulticastDelegate
    {
    };

    // Settings.
    UILabel* label;
    int32_t inputType;
    int32_t returnKeyAction;
    int32_t keyboardType;
    bool hideInput;
    int32_t validation;
    int32_t characterLimit;
    tressel::String* prefsKey;
    MovraEngine::GameObject* tabTarget;
    MovraEngine::Color activeTextColor;
    MovraEngine::Color caretColor;
    MovraEngine::Color selectionColor;
    EventDelegate::List* onSubmit;
    EventDelegate::List* onChange;
    ValidateHandler* validator;
    bool blockTyping;
    tressel::String* mValue;

    // Run time.
    tressel::String* mDefaultText;
    MovraEngine::Color mDefaultColor;
    bool mDoInit;
    int32_t mPivot;
    bool mLoadSavedValue;
    int32_t mSelectionStart;
    int32_t mSelectionEnd;
    UITexture* mHighlight;
    UITexture* mCaret;
    MovraEngine::Texture2D* mBlankTex;
    float mNextBlink;
    float mLastAlpha;
    tressel::String* mCached;
    int32_t mSelectionTime;

    static UIInput* current;
    static UIInput* focused;
    static int32_t scrollOffset;
    static tressel::String* lastComposition;
    static MovraEngine::TouchScreenKeyboard* keyboard;
    static bool waitingForKeyboard;

    void Ctor();

    // Value and display.
    tressel::String* get_value();
    void set_value(tressel::String* value);
    tressel::String* get_defaultText();
    void set_defaultText(tressel::String* value);
    bool get_isSelected() { return focused == this; }
    void set_isSelected(bool value);
    int32_t get_cursorPosition();
    void set_cursorPosition(int32_t value);
    int32_t get_selectionStart();
    void set_selectionStart(int32_t value);
    int32_t get_selectionEnd() { return get_cursorPosition(); }
    void set_selectionEnd(int32_t value) { set_cursorPosition(value); }
    bool get_hidesTypedText();
    UITexture* get_caretWidget() { return mCaret; }
    bool get_inputShouldBeHidden() { return get_hidesTypedText(); }

    void Insert(tressel::String* text);
    void DeleteBackward();
    tressel::String* SelectedText();
    tressel::String* TextBeforeSelection();
    tressel::String* TextAfterSelection();
    void Submit();
    void SaveToPrefs(tressel::String* value);
    void SaveToPrefs() { SaveToPrefs(mValue); }
    void LoadFromPrefs();
    void RefreshLabel();
    void HideOverlay();
    void NotifyChange();
    tressel::String* FilterText(tressel::String* text);
    char16_t ValidateChar(tressel::String* text, int32_t index, char16_t c);
    void Start();
    void InitFromLabel();
    void RestoreLabelPivot();
    void AnchorLabelLeft();
    void AnchorLabelRight();
    void OnDisable() { HideOverlay(); }

    // Focus, keyboard, keys and pointer.
    void RemoveFocus() { set_isSelected(false); }
    void HandleSelectMessage(bool selected);
    void HandlePressMessage(bool pressed);
    void HandleDragMessage(MovraEngine::Vector2 delta);
    void OnGainFocus();
    void OnLoseFocus();
    void Update();
    void OnGUI();
    bool HandleKeyEvent(MovraEngine::Event* event);
    int32_t CharacterUnderPointer();

    // Forgets the focus, the keyboard and the composition (start of a test or a new session).
    static void ResetState();

private:
    char16_t Validate(tressel::String* text, int32_t index, char16_t c);
    void OpenKeyboard();
    void FollowKeyboard();
    void ReadTypedText();
    UITexture* MakeOverlay(UITexture* existing, const char* name);
};

// Texts of UIInput.
inline constexpr const char* kInputJustifiedWarning =
    "Input fields using labels with justified alignment are not supported at this time";
inline constexpr const char* kInputHighlightName = "Input Highlight";
inline constexpr const char* kInputCaretName = "Input Caret";
// Shown for every character of a password; the second where a bitmap font lacks the asterisk
// (a plain letter: a small bitmap font is likelier to have it than any other symbol).
inline constexpr const char16_t kInputMask[] = u"*";
inline constexpr const char16_t kInputMaskFallback[] = u"x";
// The line break as prefs store it, and as the value holds it.
inline constexpr const char16_t kInputEscapedLineBreak[] = u"\\n";
inline constexpr const char16_t kInputLineBreak[] = u"\n";
// What the keyboard holds while the field hides the typed text: one character.
inline constexpr const char16_t kInputKeyboardPlaceholder[] = u"|";
// Only one of each: a minus sign, a decimal point, an apostrophe.
inline constexpr char16_t kInputMinusLiteral = u'-';
inline constexpr char16_t kInputPointLiteral = u'.';
inline constexpr char16_t kInputApostropheLiteral = u'\'';

namespace detail
{
void LinkUIInput();
}
// The field members the game's Lua scripts use (after AddWidgetLuaBindings).
void AddInputLuaBindings();
} // namespace XUI
