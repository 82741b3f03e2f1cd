// The input field: its managed types and registration, construction, the platform it edits on,
// its properties and content kinds, activation and deactivation, and its answers to selection,
// state transitions and engine messages (the touch keyboard followed each late update).
#include "scripting-api/UI/Core/InputField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/InputFieldInternal.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
// Registers the input field and its helper types with the managed runtime, and carries an edit
// from request to end. Activate only raises a flag; a later LateUpdate turns it into ActivateNow,
// which opens the on-screen keyboard on handheld platforms and selects the text in place
// elsewhere. During a handheld edit LateUpdate filters the keyboard's text into textValue, and
// leaves through OnDeselect once the keyboard is gone or done. Deactivate restores the starting
// text after a cancel and then reports the submission. The keyboard pointer is one static shared
// by the fields, null while no keyboard is held.
TouchScreenKeyboard* InputField::s_TouchKeyboard = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The slash in these names marks a type nested in InputField. Managed code and stored data find
// the enums by these strings, not by the C++ names.
ClassDef<ContentKind> s_ContentKind(kUIImageName, kUINamespace, "InputField/ContentKind");
ClassDef<InputKind> s_InputKind(kUIImageName, kUINamespace, "InputField/InputKind");
ClassDef<LineMode> s_LineMode(kUIImageName, kUINamespace, "InputField/LineMode");
ClassDef<CharacterFilter> s_CharacterFilter(kUIImageName, kUINamespace, "InputField/CharacterFilter");
ClassDef<KeyResult> s_KeyResult(kUIImageName, kUINamespace, "InputField/KeyResult");

// Registered as serializable because InputField stores its onSubmit event as a serialized field;
// the constructor is exposed so that managed code can create one too.
ClassDef<SubmitTextEvent, StringEvent> s_SubmitTextEvent(
    kUIImageName, kUINamespace, "InputField/SubmitTextEvent",
    [](ClassBuilder<SubmitTextEvent>& c) { c.Constructor<&SubmitTextEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<TextChangedEvent, StringEvent> s_TextChangedEvent(
    kUIImageName, kUINamespace, "InputField/TextChangedEvent",
    [](ClassBuilder<TextChangedEvent>& c) { c.Constructor<&TextChangedEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

// Invoke is registered as a virtual, as on other delegate types, and runs the native body below,
// which boxes nothing itself but unboxes the result.
ClassDef<CharacterValidator, tressel::MulticastDelegate> s_CharacterValidator(
    kUIImageName, kUINamespace, "InputField/CharacterValidator",
    [](ClassBuilder<CharacterValidator>& c) { c.Virtual<&CharacterValidator::Invoke>("Invoke"); },
    tressel::kTypePublic | tressel::kTypeSealed);

// Fields fall into two groups: settings that are serialized with the component, and editing state
// that is not. The strings are the managed names, so changing one affects stored data or lookups
// by name even when the C++ member stays the same.
ClassDef<InputField, Selectable> s_InputField(kUIImageName, kUINamespace, "InputField", [](ClassBuilder<InputField>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Input Field", 31);
    c.Implements<BeginDragHandler>();
    c.Implements<DragHandler>();
    c.Implements<EndDragHandler>();
    c.Implements<PointerClickHandler>();
    c.Implements<UpdateSelectedHandler>();
    c.Implements<SubmitHandler>();
    c.Implements<CanvasRebuildable>();
    // Stored under the names older data used where there is one, so that data still loads.
    constexpr uint16_t kStored = tressel::kFieldPrivate;
    // The stored name "text" belongs to the display component, while the edited string is stored
    // further down as "mValue". Swapping or tidying these names would make existing data load into
    // the wrong field or not at all.
    c.Field("text", &InputField::textDisplay, kStored).Attribute<SerializeField>();
    c.Field("placeholder", &InputField::placeholder, kStored).Attribute<SerializeField>();
    c.Field("contentKind", &InputField::contentKind, kStored).Attribute<SerializeField>();
    c.Field("inputType", &InputField::inputType, kStored).Attribute<SerializeField>();
    c.Field("asteriskChar", &InputField::asteriskChar, kStored).Attribute<SerializeField>();
    c.Field("keyboardType", &InputField::keyboardType, kStored).Attribute<SerializeField>();
    c.Field("lineMode", &InputField::lineMode, kStored).Attribute<SerializeField>();
    c.Field("hideMobileInput", &InputField::hideMobileInput, kStored).Attribute<SerializeField>();
    c.Field("validation", &InputField::validation, kStored).Attribute<SerializeField>();
    c.Field("characterLimit", &InputField::characterLimit, kStored).Attribute<SerializeField>();
    // Data saved under the name m_OnSubmit is still accepted for this field, in addition to its
    // current name.
    c.Field("onSubmit", &InputField::onSubmit, kStored).Attribute<SerializeField>().FormerlySerializedAs("m_OnSubmit");
    c.Field("onValueChange", &InputField::onValueChange, kStored).Attribute<SerializeField>();
    c.Field("onValidateInput", &InputField::onValidateInput, kStored).Attribute<SerializeField>();
    c.Field("selectionColor", &InputField::selectionColor, kStored).Attribute<SerializeField>();
    // This is the field's own unmasked value. OnEnable replaces a null here with an empty string,
    // since the code reads its length without a check.
    c.Field("mValue", &InputField::textValue, kStored).Attribute<SerializeField>();
    c.Field("blinkRate", &InputField::blinkRate, kStored).Attribute<SerializeField>();
    // Editing state is marked as not serialized, so a loaded field starts idle, with no edit, drag
    // or caret object carried over from the moment it was saved.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("anchorIndex", &InputField::anchorIndex, kState);
    c.Field("focusIndex", &InputField::focusIndex, kState);
    c.Field("caretTransform", &InputField::caretTransform, kState);
    c.Field("caretVertices", &InputField::caretVertices, kState);
    c.Field("inputGenerator", &InputField::inputGenerator, kState);
    c.Field("caretRenderer", &InputField::caretRenderer, kState);
    c.Field("suppressDisplayUpdate", &InputField::suppressDisplayUpdate, kState);
    c.Field("meshBuffer", &InputField::meshBuffer, kState);
    c.Field("editing", &InputField::editing, kState);
    c.Field("activateNextUpdate", &InputField::activateNextUpdate, kState);
    c.Field("dragActive", &InputField::dragActive, kState);
    c.Field("dragOutside", &InputField::dragOutside, kState);
    c.Field("caretShown", &InputField::caretShown, kState);
    c.Field("blinkRoutine", &InputField::blinkRoutine, kState);
    c.Field("blinkStart", &InputField::blinkStart, kState);
    c.Field("windowStart", &InputField::windowStart, kState);
    c.Field("windowEnd", &InputField::windowEnd, kState);
    c.Field("dragRoutine", &InputField::dragRoutine, kState);
    c.Field("textAtActivation", &InputField::textAtActivation, kState);
    c.Field("cancelled", &InputField::cancelled, kState);
    c.Field("pressTransitionSeen", &InputField::pressTransitionSeen, kState);
    c.Field("eventBuffer", &InputField::eventBuffer, kState);
    // Static, so that opening the keyboard for one field replaces the reference that the others
    // see; get_text therefore checks which object is selected before trusting its text.
    c.StaticField("touchKeyboard", &InputField::s_TouchKeyboard, tressel::kFieldPrivate);
    c.Constructor<&InputField::Construct>();
    c.Method<&InputField::get_textDisplay>("get_textDisplay");
    c.Method<&InputField::set_textDisplay>("set_textDisplay");
    c.Method<&InputField::get_placeholder>("get_placeholder");
    c.Method<&InputField::set_placeholder>("set_placeholder");
    c.Method<&InputField::get_contentKind>("get_contentKind");
    c.Method<&InputField::set_contentKind>("set_contentKind");
    c.Method<&InputField::get_inputType>("get_inputType");
    c.Method<&InputField::set_inputType>("set_inputType");
    c.Method<&InputField::get_asteriskChar>("get_asteriskChar");
    c.Method<&InputField::set_asteriskChar>("set_asteriskChar");
    c.Method<&InputField::get_keyboardType>("get_keyboardType");
    c.Method<&InputField::set_keyboardType>("set_keyboardType");
    c.Method<&InputField::get_lineMode>("get_lineMode");
    c.Method<&InputField::set_lineMode>("set_lineMode");
    c.Method<&InputField::get_hideMobileInput>("get_hideMobileInput");
    c.Method<&InputField::set_hideMobileInput>("set_hideMobileInput");
    c.Method<&InputField::get_validation>("get_validation");
    c.Method<&InputField::set_validation>("set_validation");
    c.Method<&InputField::get_characterLimit>("get_characterLimit");
    c.Method<&InputField::set_characterLimit>("set_characterLimit");
    c.Method<&InputField::get_onSubmit>("get_onSubmit");
    c.Method<&InputField::set_onSubmit>("set_onSubmit");
    c.Method<&InputField::get_onValueChange>("get_onValueChange");
    c.Method<&InputField::set_onValueChange>("set_onValueChange");
    c.Method<&InputField::get_onValidateInput>("get_onValidateInput");
    c.Method<&InputField::set_onValidateInput>("set_onValidateInput");
    c.Method<&InputField::get_selectionColor>("get_selectionColor");
    c.Method<&InputField::set_selectionColor>("set_selectionColor");
    c.Method<&InputField::get_blinkRate>("get_blinkRate");
    c.Method<&InputField::set_blinkRate>("set_blinkRate");
    c.Method<&InputField::get_text>("get_text");
    c.Method<&InputField::set_text>("set_text");
    c.Method<&InputField::get_multiLine>("get_multiLine");
    c.Method<&InputField::get_isFocused>("get_isFocused");
    c.Method<&InputField::get_wasCanceled>("get_wasCanceled");
    c.Method<&InputField::get_shouldHideMobileInput>("get_shouldHideMobileInput");
    c.Method<&InputField::get_editsInPlace>("get_editsInPlace");
    c.Method<&InputField::get_hasSelection>("get_hasSelection");
    c.Method<&InputField::get_caretIndex>("get_caretIndex");
    c.Method<&InputField::set_caretIndex>("set_caretIndex");
    c.Method<&InputField::get_selectionAnchor>("get_selectionAnchor");
    c.Method<&InputField::set_selectionAnchor>("set_selectionAnchor");
    c.Method<&InputField::get_selectionFocus>("get_selectionFocus");
    c.Method<&InputField::set_selectionFocus>("set_selectionFocus");
    c.Method<&InputField::get_clipboard>("get_clipboard", kPrivateMethod);
    c.Method<&InputField::set_clipboard>("set_clipboard", kPrivateMethod);
    // DisplayCallback looks up this method and UpdateDisplay by name with no parameters. Renaming
    // either registration, or giving it a parameter, breaks the callbacks that OnEnable attaches
    // to the text component.
    c.Method<&InputField::QueueCaretRebuild>("QueueCaretRebuild", kPrivateMethod);
    c.Method<&InputField::UpdateDisplay>("UpdateDisplay", kPrivateMethod);
    c.Method<&InputField::MoveToStart>("MoveToStart");
    c.Method<&InputField::MoveToEnd>("MoveToEnd");
    c.Method<&InputField::ProcessKeyEvent>("ProcessKeyEvent");
    c.Method<&InputField::LateUpdate>("LateUpdate", kPrivateMethod);
    // Registered as virtual, so that a script's override can take the place of the native body
    // when typing or pasting goes through CallAppendText; the same holds for AppendCharacter.
    c.Virtual<&InputField::AppendText>("AppendText");
    c.Virtual<&InputField::AppendCharacter>("AppendCharacter");
    c.Virtual<&InputField::SelectOnFocus>("SelectOnFocus");
    c.Virtual<&InputField::OnEnable>("OnEnable");
    c.Virtual<&InputField::OnDisable>("OnDisable");
    c.Virtual<&InputField::OnSelect>("OnSelect");
    c.Virtual<&InputField::OnDeselect>("OnDeselect");
    c.Virtual<&InputField::OnPointerDown>("OnPointerDown");
    c.Virtual<&InputField::ApplyStateTransition>("ApplyStateTransition");
    c.Virtual<&InputField::OnPointerClick>("OnPointerClick");
    c.Virtual<&InputField::OnSubmit>("OnSubmit");
    c.Virtual<&InputField::OnUpdateSelected>("OnUpdateSelected");
    c.Virtual<&InputField::OnBeginDrag>("OnBeginDrag");
    c.Virtual<&InputField::OnDrag>("OnDrag");
    c.Virtual<&InputField::OnEndDrag>("OnEndDrag");
    c.Virtual<&InputField::Rebuild>("Rebuild");
    c.Virtual<&InputField::GetTransform>("GetTransform");
});

// The blink runs as an enumerator whose state lives in registered fields: the field it serves and
// whether it has started.
ClassDef<InputFieldBlink, tressel::IEnumerator> s_InputFieldBlink(
    kUIImageName, kUINamespace, "InputField/BlinkRoutine", [](ClassBuilder<InputFieldBlink>& c) {
        c.Implements<tressel::IEnumerator>();
        c.Field("field", &InputFieldBlink::field, tressel::kFieldPrivate);
        c.Field("started", &InputFieldBlink::started, tressel::kFieldPrivate);
        c.Virtual<&InputFieldBlink::MoveNext>("MoveNext");
        c.Virtual<&InputFieldBlink::get_Current>("get_Current");
        c.Virtual<&InputFieldBlink::Reset>("Reset");
    }, tressel::kTypeSealed);

// Unlike the blink, this enumerator keeps a current value, which get_Current hands to whoever
// steps it, and the pointer data of the drag it follows.
ClassDef<InputFieldDragOutside, tressel::IEnumerator> s_InputFieldDragOutside(
    kUIImageName, kUINamespace, "InputField/DragOutsideRoutine", [](ClassBuilder<InputFieldDragOutside>& c) {
        c.Implements<tressel::IEnumerator>();
        c.Field("field", &InputFieldDragOutside::field, tressel::kFieldPrivate);
        c.Field("data", &InputFieldDragOutside::data, tressel::kFieldPrivate);
        c.Field("current", &InputFieldDragOutside::current, tressel::kFieldPrivate);
        c.Virtual<&InputFieldDragOutside::MoveNext>("MoveNext");
        c.Virtual<&InputFieldDragOutside::get_Current>("get_Current");
        c.Virtual<&InputFieldDragOutside::Reset>("Reset");
    }, tressel::kTypeSealed);

// A negative value means no override, so PlatformCode asks the engine. With 11 set here the field
// behaves as on platform code 11; setting -1 goes back to the real one.
int32_t g_PlatformOverride = -1;
} // namespace

char16_t CharacterValidator::Invoke(tressel::String* text, int32_t position, char16_t added)
{
    // The string is a reference, so its pointer goes in directly, while the index and the
    // character are values and go in by address. The order must match the delegate's parameters.
    void* slots[3] = {text, &position, &added};
    tressel::Object* result = tressel::InvokeDelegate(this, slots);
    // The character comes back boxed. A null result becomes 0, which callers treat as a rejected
    // character.
    return result != nullptr ? *static_cast<char16_t*>(tressel::Unbox(result)) : 0;
}

// Gives the fields their defaults and runs the base constructor last, so anything the base does
// already finds valid events, a non-null text and an event buffer.
void InputField::Construct()
{
    textDisplay = nullptr;
    placeholder = nullptr;
    contentKind = ContentKind::AnyText;
    inputType = InputKind::PlainInput;
    asteriskChar = u'*';
    keyboardType = 0;
    lineMode = LineMode::SingleLine;
    hideMobileInput = false;
    validation = CharacterFilter::NoFilter;
    // Zero means unlimited: LateUpdate cuts the text only when the limit is above zero.
    characterLimit = 0;
    // Allocation and construction are separate steps here, so each event needs its own Construct
    // call before use.
    onSubmit = static_cast<SubmitTextEvent*>(tressel::NewObject(tressel::ClassOf<SubmitTextEvent>()));
    onSubmit->Construct();
    onValueChange = static_cast<TextChangedEvent*>(tressel::NewObject(tressel::ClassOf<TextChangedEvent>()));
    onValueChange->Construct();
    onValidateInput = nullptr;
    // Channels are given as bytes over 255: about 0.66, 0.81 and 1.0, a light blue, with an alpha
    // of 192/255, about 0.75.
    selectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f);
    textValue = tressel::NewString("");
    blinkRate = 1.7f;
    // Equal anchor and focus mean a plain caret with nothing selected; here it stands before the
    // first character.
    anchorIndex = focusIndex = 0;
    caretTransform = nullptr;
    caretVertices = nullptr;
    inputGenerator = nullptr;
    caretRenderer = nullptr;
    suppressDisplayUpdate = false;
    meshBuffer = tressel::NewList<UIVertex>();
    editing = activateNextUpdate = dragActive = dragOutside = caretShown = false;
    blinkRoutine = nullptr;
    blinkStart = 0.0f;
    windowStart = windowEnd = 0;
    dragRoutine = nullptr;
    textAtActivation = textValue;
    cancelled = pressTransitionSeen = false;
    eventBuffer = Event::New();
    Selectable::Construct();
}

// --- Platform ---

int32_t InputField::PlatformCode() { return g_PlatformOverride >= 0 ? g_PlatformOverride : Application::get_platform(); }

void InputField::OverridePlatformForTests(int32_t code) { g_PlatformOverride = code; }

bool InputField::IsHandheld() { return Application::IsMobilePlatformCode(PlatformCode()); }

bool InputField::get_shouldHideMobileInput()
{
    const int32_t platform = PlatformCode();
    // The hideMobileInput setting counts only for these three platform codes. For others the
    // answer is true whatever the setting says.
    if (platform == 8 || platform == 11 || platform == 22)
        return hideMobileInput;
    return true;
}

bool InputField::get_editsInPlace() { return !IsHandheld(); }

// --- Properties ---

void InputField::set_textDisplay(Text* value)
{
    // Two null pointers are settled first; other pairs go through the engine's object equality
    // rather than a pointer comparison.
    if ((textDisplay == nullptr && value == nullptr) || MovraEngine::Object::op_Equality(textDisplay, value))
        return;
    textDisplay = value;
}

void InputField::set_placeholder(Graphic* value)
{
    if ((placeholder == nullptr && value == nullptr) || MovraEngine::Object::op_Equality(placeholder, value))
        return;
    placeholder = value;
}

void InputField::set_contentKind(ContentKind value)
{
    // Choosing the current kind again does nothing, so its presets are not applied a second time.
    // The early return also ends the chain when MakeCustom leads back here.
    if (contentKind == value)
        return;
    contentKind = value;
    ApplyContentKind();
}

void InputField::set_inputType(InputKind value)
{
    if (inputType == value)
        return;
    inputType = value;
    // A kind is a preset over several settings, so changing one by hand no longer matches it.
    // Setting PasswordInput on an AnyText field, for example, turns the kind to Custom while
    // keeping the other settings as the starting point.
    MakeCustom();
}

void InputField::set_keyboardType(int32_t value)
{
    if (keyboardType == value)
        return;
    keyboardType = value;
    MakeCustom();
}

void InputField::set_lineMode(LineMode value)
{
    if (lineMode == value)
        return;
    lineMode = value;
    // AnyText and AutocorrectedText do not fix the line mode, so they survive this change; other
    // kinds become Custom.
    MakeCustomUnless(ContentKind::AnyText, ContentKind::AutocorrectedText);
}

void InputField::set_validation(CharacterFilter value)
{
    if (validation == value)
        return;
    validation = value;
    MakeCustom();
}

void InputField::set_blinkRate(float value)
{
    if (blinkRate == value)
        return;
    blinkRate = value;
    // A running edit picks up the new rate at once; an idle field just stores it, since
    // ActivateNow restarts the blink when editing begins.
    if (editing)
        EnsureBlinking();
}

tressel::String* InputField::get_text()
{
    // During a handheld edit the keyboard holds the newest text, and textValue trails it until the
    // next LateUpdate. The selection test keeps other fields from returning text that is being
    // typed into this one.
    if (s_TouchKeyboard != nullptr && s_TouchKeyboard->get_active() && IsHandheld())
    {
        EventSystem* system = EventSystem::get_current();
        if (FieldAlive(system) && system->get_currentSelectedGameObject() == get_gameObject())
            return s_TouchKeyboard->get_text();
    }
    return textValue;
}

void InputField::set_text(tressel::String* value)
{
    if (value == nullptr)
        value = tressel::NewString("");
    // Compares with get_text rather than textValue, so during a handheld edit the test is against
    // what the keyboard shows. Equal text raises no change notice and leaves the caret alone.
    if (SameFieldText(get_text(), value))
        return;
    textValue = value;
    if (s_TouchKeyboard != nullptr)
        s_TouchKeyboard->set_text(textValue);
    // An anchor past the new end pulls both ends back, dropping the selection: with the anchor at
    // 8 and a new text of 5 characters, both become 5. It happens before the notice and the
    // redraw, which may read the indices.
    if (textValue->length < anchorIndex)
        anchorIndex = focusIndex = textValue->length;
    NotifyValueChanged();
    UpdateDisplay();
}

void InputField::ApplyContentKind()
{
    // Starts from the present settings, so whatever the kind leaves untouched comes back
    // unchanged.
    InputFieldSettings settings{lineMode, inputType, keyboardType, validation};
    ApplyContentKindTo(contentKind, settings);
    // Writes the fields directly. Going through the setters would call MakeCustom and turn the
    // kind just chosen into Custom.
    lineMode = settings.lineMode;
    inputType = settings.inputType;
    keyboardType = settings.keyboardType;
    validation = settings.validation;
}

void InputField::MakeCustomUnless(ContentKind allowedA, ContentKind allowedB)
{
    if (contentKind == ContentKind::Custom || contentKind == allowedA || contentKind == allowedB)
        return;
    set_contentKind(ContentKind::Custom);
}

void InputField::MakeCustom()
{
    if (contentKind != ContentKind::Custom)
        set_contentKind(ContentKind::Custom);
}

// Returns the character to insert, possibly a different one, or 0 to drop it. The position is the
// index in the given text where the character would go.
char16_t InputField::FilterCharacter(tressel::String* text, int32_t position, char16_t c)
{
    const std::u16string current = FieldText(text);
    return FilterInputCharacter(validation, get_enabled(), current, position, c);
}

// --- Activation ---

void InputField::Activate()
{
    // A field without a display text or font, or one that is inactive or not interactable, ignores
    // the request silently, and no flag is left for later.
    if (!FieldAlive(textDisplay) || !FieldAlive(textDisplay->get_font()) || !CallIsActive() || !CallIsInteractable())
        return;
    // When an edit is still on but its keyboard has gone inactive, the same keyboard is shown
    // again with the current text. LateUpdate would otherwise see it inactive and end the edit.
    if (editing && s_TouchKeyboard != nullptr && !s_TouchKeyboard->get_active())
    {
        s_TouchKeyboard->set_active(true);
        s_TouchKeyboard->set_text(textValue);
    }
    // Only a request. LateUpdate performs it, and drops it if an edit is already running.
    activateNextUpdate = true;
}

void InputField::ActivateNow()
{
    EventSystem* system = EventSystem::get_current();
    // Selecting the object calls OnSelect, which calls Activate and raises the flag again; the
    // comparison avoids a needless reselection.
    if (FieldAlive(system) && system->get_currentSelectedGameObject() != get_gameObject())
        system->SetSelectedGameObject(get_gameObject());
    if (IsHandheld())
    {
        TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        const auto type = static_cast<TouchScreenKeyboardType>(keyboardType);
        // A password is opened with autocorrection off and secure entry on; for other input,
        // autocorrection follows the input type and secure entry stays off.
        if (inputType == InputKind::PasswordInput)
            s_TouchKeyboard = TouchScreenKeyboard::Open(textValue, type, false, get_multiLine(), true, false,
                                                        tressel::NewString(""));
        else
            s_TouchKeyboard = TouchScreenKeyboard::Open(textValue, type, inputType == InputKind::AutocorrectInput,
                                                        get_multiLine(), false, false, tressel::NewString(""));
    }
    else
    {
        Input::set_imeCompositionMode(IMECompositionMode::On);
        SelectEverything();
    }
    editing = true;
    // Kept so that Deactivate can put it back after a cancel. It is read after the keyboard opens,
    // so get_text may answer from the keyboard, which was opened with textValue.
    textAtActivation = get_text();
    cancelled = false;
    RestartBlink();
    UpdateDisplay();
}

void InputField::Deactivate()
{
    if (!editing)
        return;
    pressTransitionSeen = false;
    // Cleared before anything that can run script handlers, so a handler that deactivates the
    // field again returns at the top instead of submitting twice.
    editing = false;
    if (FieldAlive(textDisplay) && CallIsInteractable())
    {
        // Restored while the keyboard is still held, because set_text also writes to it and
        // compares against its text. The cancelled flag stays set until the next activation, so
        // submit handlers can still read it.
        if (cancelled)
            set_text(textAtActivation);
        if (s_TouchKeyboard != nullptr)
        {
            s_TouchKeyboard->set_active(false);
            // Nulled before NotifySubmit, so from here on get_text answers with textValue and no
            // longer consults the keyboard.
            s_TouchKeyboard = nullptr;
        }
        anchorIndex = focusIndex = 0;
        NotifySubmit();
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
    }
    QueueCaretRebuild();
}

// --- Selectable overrides and engine messages ---

void InputField::OnSelect(BaseEventInfo* data)
{
    Selectable::OnSelect(data);
    Activate();
}

void InputField::OnDeselect(BaseEventInfo* data)
{
    // The edit ends before the base class handles the deselection, so pressTransitionSeen is
    // already cleared when the base changes the visual state.
    Deactivate();
    Selectable::OnDeselect(data);
}

void InputField::ApplyStateTransition(VisualState state, bool instant)
{
    // Once a press has been shown, later states are drawn as Highlighted, until Deactivate ends an
    // edit and clears the flag. Pressed followed by Normal thus shows Pressed, then Highlighted,
    // and the field keeps looking focused.
    if (pressTransitionSeen)
    {
        Selectable::ApplyStateTransition(VisualState::Highlighted, instant);
        return;
    }
    if (state == VisualState::Pressed)
        pressTransitionSeen = true;
    Selectable::ApplyStateTransition(state, instant);
}

Events::EngineAction* InputField::DisplayCallback(const char* method)
{
    // Makes a new delegate on each call. Removal in OnDisable therefore depends on delegates
    // matching by target and method rather than by identity.
    const tressel::Method* target = tressel::FindMethod(tressel::ClassOf<InputField>(), method, 0).method;
    return static_cast<Events::EngineAction*>(
        tressel::CreateDelegate(tressel::ClassOf<Events::EngineAction>(), this, target));
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (textValue == nullptr)
        textValue = tressel::NewString("");
    // Opens the visible window over the whole text; with 12 characters it runs from 0 to 12.
    // UpdateDisplay can then narrow it to what fits.
    windowStart = 0;
    windowEnd = textValue->length;
    if (FieldAlive(textDisplay))
    {
        textDisplay->AddDirtyVerticesCallback(DisplayCallback("QueueCaretRebuild"));
        textDisplay->AddDirtyVerticesCallback(DisplayCallback("UpdateDisplay"));
        UpdateDisplay();
    }
}

void InputField::OnDisable()
{
    blinkRoutine = nullptr;
    // Must come before the queue removal below: Deactivate ends with QueueCaretRebuild, and a
    // rebuild queued after the removal would remain for a disabled field.
    Deactivate();
    if (FieldAlive(textDisplay))
    {
        textDisplay->RemoveDirtyVerticesCallback(DisplayCallback("QueueCaretRebuild"));
        textDisplay->RemoveDirtyVerticesCallback(DisplayCallback("UpdateDisplay"));
    }
    CanvasUpdateRegistry::RemoveFromRebuildQueues(this);
    // An empty vertex list wipes the caret and selection already drawn, as the rebuild that would
    // have cleared them has just been dropped. The renderer may not exist yet, hence the check.
    if (FieldAlive(caretRenderer))
        caretRenderer->SetVertices(tressel::NewList<UIVertex>());
    Selectable::OnDisable();
}

void InputField::LateUpdate()
{
    // Handles a pending activation first and returns after it, so a new keyboard is first read in
    // a later update. From there on only handheld edits continue.
    if (activateNextUpdate)
    {
        if (!editing)
        {
            // Cleared after the activation: selecting the field inside it asks for activation again.
            ActivateNow();
            activateNextUpdate = false;
            return;
        }
        activateNextUpdate = false;
    }
    if (get_editsInPlace() || !editing)
        return;
    SyncCaretTransform();
    if (s_TouchKeyboard == nullptr || !s_TouchKeyboard->get_active())
    {
        // The cancel is recorded before OnDeselect, because Deactivate reads the flag to decide
        // whether to restore the starting text.
        if (s_TouchKeyboard != nullptr && s_TouchKeyboard->get_wasCanceled())
            cancelled = true;
        OnDeselect(nullptr);
        return;
    }
    tressel::String* typed = s_TouchKeyboard->get_text();
    if (!SameFieldText(typed, textValue))
    {
        // The text is rebuilt from empty, one character at a time, so each check sees only what
        // has been accepted so far. If a validator rejects '-', typed "a-b" gives "a", then "ab".
        textValue = tressel::NewString("");
        std::u16string kept;
        bool submitted = false;
        for (char16_t c : FieldText(typed))
        {
            // Carriage return (13) and code 3 become a line feed (10), so the checks below deal
            // with a single line-break character.
            if (c == 13 || c == 3)
                c = 10;
            // A script's validator replaces the built-in filter; the two are never combined. The
            // position passed is the accepted length, since characters are added at the end.
            if (onValidateInput != nullptr)
                c = onValidateInput->Invoke(textValue, FieldLength(textValue), c);
            else if (validation != CharacterFilter::NoFilter)
                c = FilterCharacter(textValue, FieldLength(textValue), c);
            // Tested after validation, so a validator that rejects or replaces the line feed also
            // prevents the submit. The rest of the typed text is discarded: "ab", a line feed and
            // "cd" submit "ab".
            if (c == 10 && lineMode == LineMode::MultiLineSubmit)
            {
                submitted = true;
                break;
            }
            if (c == 0)
                continue;
            kept.push_back(c);
            // Updated inside the loop because the next character's validation receives this
            // string.
            textValue = FieldString(kept);
        }
        if (submitted)
        {
            s_TouchKeyboard->set_text(textValue);
            OnDeselect(nullptr);
            return;
        }
        // The limit applies to the accepted characters, not the typed ones: with a limit of 5,
        // "abcdefg" becomes "abcde".
        if (characterLimit > 0 && textValue->length > characterLimit)
            textValue = FieldString(kept.substr(0, static_cast<size_t>(characterLimit)));
        // The caret follows the end of the text after a change from the keyboard, and a selection
        // collapses.
        focusIndex = textValue->length;
        anchorIndex = textValue->length;
        // Written back only when filtering or the limit changed something, so ordinary typing does
        // not reset the keyboard's text.
        if (!SameFieldText(textValue, typed))
            s_TouchKeyboard->set_text(textValue);
        NotifyValueChanged();
        UpdateDisplay();
    }
    // Tested for null again because a change handler can end the edit, and Deactivate nulls the
    // pointer.
    if (s_TouchKeyboard != nullptr && s_TouchKeyboard->get_done())
    {
        if (s_TouchKeyboard->get_wasCanceled())
            cancelled = true;
        OnDeselect(nullptr);
    }
}

namespace detail
{
// Empty on purpose: a call from another translation unit makes the linker keep this object file,
// and with it the static class definitions above that register the types.
void LinkInputField() {}
} // namespace detail
} // namespace MovraEngine::UI
