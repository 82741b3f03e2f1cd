#pragma once
// InputField: the editable text box. A selectable that keeps a text with a caret and a
// selection, writes what to show (composition inserted, passwords masked, cut to the window
// that fits) into a separate text component, and draws the caret and the selection through a
// canvas renderer on a caret object it makes as the text's first sibling. Platforms that edit
// in place read the engine's queued key events while the field is selected; handheld ones edit
// through the on-screen keyboard and copy its text in every late update.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/InputFieldFilters.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/Selectable.h"

namespace MovraEngine
{
struct CanvasRenderer;
struct Event;
struct RectTransform;
struct TouchScreenKeyboard;
} // namespace MovraEngine

namespace MovraEngine::UI
{
struct Graphic;
struct Text;

struct SubmitTextEvent : StringEvent
{
    void Construct() { StringEvent::Construct(); }
};

struct TextChangedEvent : StringEvent
{
    void Construct() { StringEvent::Construct(); }
};

// (text, insertion index, added character) -> the character to insert, 0 to reject it.
struct CharacterValidator : tressel::MulticastDelegate
{
    char16_t Invoke(tressel::String* text, int32_t position, char16_t added);
};

enum class KeyResult : int32_t
{
    KeepEditing = 0,
    FinishEditing = 1,
};

struct InputField : Selectable
{
    Text* textDisplay;
    Graphic* placeholder;
    ContentKind contentKind;
    InputKind inputType;
    char16_t asteriskChar;
    int32_t keyboardType;
    LineMode lineMode;
    bool hideMobileInput;
    CharacterFilter validation;
    int32_t characterLimit;
    SubmitTextEvent* onSubmit;
    TextChangedEvent* onValueChange;
    CharacterValidator* onValidateInput;
    Color selectionColor;
    tressel::String* textValue;
    float blinkRate;
    int32_t anchorIndex;
    int32_t focusIndex;
    RectTransform* caretTransform;
    tressel::ArrayOf<UIVertex>* caretVertices;
    TextGenerator* inputGenerator;
    CanvasRenderer* caretRenderer;
    bool suppressDisplayUpdate;
    tressel::List<UIVertex>* meshBuffer;
    bool editing;
    bool activateNextUpdate;
    bool dragActive;
    bool dragOutside;
    bool caretShown;
    tressel::IEnumerator* blinkRoutine;
    float blinkStart;
    int32_t windowStart;
    int32_t windowEnd;
    tressel::IEnumerator* dragRoutine;
    tressel::String* textAtActivation;
    bool cancelled;
    bool pressTransitionSeen;
    Event* eventBuffer;

    // The one on-screen keyboard of all fields; null while none is open.
    static TouchScreenKeyboard* s_TouchKeyboard;
    // ' ', '.' and ','.
    static constexpr char16_t kWordSeparators[] = u" .,";
    // Appended to the field's name for its caret object.
    static constexpr const char* kCaretSuffix = " (caret)";

    void Construct();

    // Properties (the setters store and react only when the value changed).
    Text* get_textDisplay() { return textDisplay; }
    void set_textDisplay(Text* value);
    Graphic* get_placeholder() { return placeholder; }
    void set_placeholder(Graphic* value);
    ContentKind get_contentKind() { return contentKind; }
    void set_contentKind(ContentKind value);
    InputKind get_inputType() { return inputType; }
    void set_inputType(InputKind value);
    char16_t get_asteriskChar() { return asteriskChar; }
    void set_asteriskChar(char16_t value) { asteriskChar = value; }
    int32_t get_keyboardType() { return keyboardType; }
    void set_keyboardType(int32_t value);
    LineMode get_lineMode() { return lineMode; }
    void set_lineMode(LineMode value);
    bool get_hideMobileInput() { return hideMobileInput; }
    void set_hideMobileInput(bool value) { hideMobileInput = value; }
    CharacterFilter get_validation() { return validation; }
    void set_validation(CharacterFilter value);
    int32_t get_characterLimit() { return characterLimit; }
    void set_characterLimit(int32_t value) { characterLimit = value; }
    SubmitTextEvent* get_onSubmit() { return onSubmit; }
    void set_onSubmit(SubmitTextEvent* value) { onSubmit = value; }
    TextChangedEvent* get_onValueChange() { return onValueChange; }
    void set_onValueChange(TextChangedEvent* value) { onValueChange = value; }
    CharacterValidator* get_onValidateInput() { return onValidateInput; }
    void set_onValidateInput(CharacterValidator* value) { onValidateInput = value; }
    Color get_selectionColor() { return selectionColor; }
    void set_selectionColor(Color value) { selectionColor = value; }
    float get_blinkRate() { return blinkRate; }
    void set_blinkRate(float value);
    tressel::String* get_text();
    void set_text(tressel::String* value);

    bool get_multiLine() { return lineMode == LineMode::MultiLineSubmit || lineMode == LineMode::MultiLineNewline; }
    bool get_isFocused() { return editing; }
    bool get_wasCanceled() { return cancelled; }
    bool get_shouldHideMobileInput();
    bool get_editsInPlace();

    // The content kinds.
    void ApplyContentKind();
    void MakeCustomUnless(ContentKind allowedA, ContentKind allowedB);
    void MakeCustom();
    char16_t FilterCharacter(tressel::String* text, int32_t position, char16_t c);

    // Caret and selection.
    int32_t CompositionLength();
    int32_t EffectiveAnchor() { return anchorIndex + CompositionLength(); }
    int32_t EffectiveFocus() { return focusIndex + CompositionLength(); }
    bool get_hasSelection() { return EffectiveAnchor() != EffectiveFocus(); }
    int32_t get_caretIndex() { return EffectiveFocus(); }
    void set_caretIndex(int32_t value);
    int32_t get_selectionAnchor() { return EffectiveAnchor(); }
    void set_selectionAnchor(int32_t value);
    int32_t get_selectionFocus() { return EffectiveFocus(); }
    void set_selectionFocus(int32_t value);
    void ClampIndex(int32_t& index);
    void SetAnchor(int32_t value);
    void SetFocus(int32_t value);
    void SelectEverything();
    void SelectOnFocus() { SelectEverything(); }

    void MoveToStart(bool extend);
    void MoveToEnd(bool extend);
    void MoveLeft(bool extend, bool byWord);
    void MoveRight(bool extend, bool byWord);
    void MoveUp(bool extend) { MoveUp(extend, true); }
    void MoveUp(bool extend, bool toStartAtTop);
    void MoveDown(bool extend) { MoveDown(extend, true); }
    void MoveDown(bool extend, bool toEndAtBottom);
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    int32_t LineOfCharacter(int32_t index, TextGenerator* generator);
    static int32_t LineStartIndex(TextGenerator* generator, int32_t line);
    static int32_t LineEndIndex(TextGenerator* generator, int32_t line);
    int32_t CharacterAbove(int32_t index, bool toStartAtTop);
    int32_t CharacterBelow(int32_t index, bool toEndAtBottom);

    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    void InsertCharacter(char16_t c);
    void AppendText(tressel::String* s);
    void AppendCharacter(char16_t c);
    // Typing and pasting go through these, so a script's override of the two is reached.
    void CallAppendText(tressel::String* s);
    void CallAppendCharacter(char16_t c);
    tressel::String* SelectedText();
    void NotifyValueChanged();
    void NotifySubmit();
    void NotifyAndRefresh();

    // The engine's copy buffer, through a text editor as the immediate-mode GUI uses it.
    static tressel::String* get_clipboard();
    static void set_clipboard(tressel::String* value);

    // Display.
    void UpdateDisplay();
    void SetWindowToShowCaret(TextGenerator* generator, int32_t caret);
    bool IsSelectionVisible();
    static float SumOfLineHeights(int32_t count, TextGenerator* generator);
    TextGenerator* InputGenerator();
    void QueueCaretRebuild();
    void Rebuild(CanvasUpdatePhase phase);
    Transform* GetTransform() { return get_transform(); }
    void RebuildCaretMesh();
    void SyncCaretTransform();
    void FillCaretMesh(tressel::List<UIVertex>* list);
    void CreateCaretVertices();
    void AddCaretQuad(tressel::List<UIVertex>* list, Vector2 rounding);
    void AddSelectionQuads(tressel::List<UIVertex>* list, Vector2 rounding);
    void RestartBlink();
    void EnsureBlinking();

    // Activation and input.
    void Activate();
    void ActivateNow();
    void Deactivate();
    KeyResult HandleKey(Event* event);
    KeyResult TypedCharacter(Event* event);
    bool IsDrawableCharacter(char16_t c);
    void ProcessKeyEvent(Event* event) { HandleKey(event); }
    bool CanDrag(PointerEventInfo* data);
    Vector2 ScreenToTextLocal(Vector2 screenPoint);
    int32_t CharacterIndexAt(Vector2 local);
    int32_t LineAt(Vector2 point, TextGenerator* generator);
    // One step of the drag-outside routine; false once the drag is over or back inside.
    bool DragOutsideStep(PointerEventInfo* data, float& wait);

    // Overrides of the selectable and the handlers.
    void OnEnable();
    void OnDisable();
    void OnSelect(BaseEventInfo* data);
    void OnDeselect(BaseEventInfo* data);
    void OnPointerDown(PointerEventInfo* data);
    void ApplyStateTransition(VisualState state, bool instant);
    void OnPointerClick(PointerEventInfo* data);
    void OnSubmit(BaseEventInfo* data);
    void OnUpdateSelected(BaseEventInfo* data);
    void OnBeginDrag(PointerEventInfo* data);
    void OnDrag(PointerEventInfo* data);
    void OnEndDrag(PointerEventInfo* data);
    void LateUpdate();

    // The platform code the field asks about: the engine's, or the one a test set (-1 restores).
    static int32_t PlatformCode();
    static void OverridePlatformForTests(int32_t code);
    static bool IsHandheld();

private:
    // The caret's callbacks on the text display's dirty-vertices event.
    Events::EngineAction* DisplayCallback(const char* method);
};

// The caret's blink: one phase check a frame while editing.
struct InputFieldBlink : tressel::IEnumerator
{
    InputField* field;
    bool started;

    bool MoveNext();
    tressel::Object* get_Current() { return nullptr; }
    [[noreturn]] void Reset();
};

// Grows the selection while a drag is held outside the text: one character (single line)
// every 0.05 s or one line every 0.1 s.
struct InputFieldDragOutside : tressel::IEnumerator
{
    InputField* field;
    PointerEventInfo* data;
    tressel::Object* current;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    [[noreturn]] void Reset();
};

namespace detail
{
void LinkInputField();
}
} // namespace MovraEngine::UI
