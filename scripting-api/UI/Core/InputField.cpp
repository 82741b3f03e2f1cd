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
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
TouchScreenKeyboard* InputField::s_TouchKeyboard = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<ContentKind> s_ContentKind(kUIImageName, kUINamespace, "InputField/ContentKind");
ClassDef<InputKind> s_InputKind(kUIImageName, kUINamespace, "InputField/InputKind");
ClassDef<LineMode> s_LineMode(kUIImageName, kUINamespace, "InputField/LineMode");
ClassDef<CharacterFilter> s_CharacterFilter(kUIImageName, kUINamespace, "InputField/CharacterFilter");
ClassDef<KeyResult> s_KeyResult(kUIImageName, kUINamespace, "InputField/KeyResult");

ClassDef<SubmitTextEvent, StringEvent> s_SubmitTextEvent(
    kUIImageName, kUINamespace, "InputField/SubmitTextEvent",
    [](ClassBuilder<SubmitTextEvent>& c) { c.Constructor<&SubmitTextEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<TextChangedEvent, StringEvent> s_TextChangedEvent(
    kUIImageName, kUINamespace, "InputField/TextChangedEvent",
    [](ClassBuilder<TextChangedEvent>& c) { c.Constructor<&TextChangedEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<CharacterValidator, tressel::MulticastDelegate> s_CharacterValidator(
    kUIImageName, kUINamespace, "InputField/CharacterValidator",
    [](ClassBuilder<CharacterValidator>& c) { c.Virtual<&CharacterValidator::Invoke>("Invoke"); },
    tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<InputField, Selectable> s_InputField(kUIImageName, kUINamespace, "InputField", [](ClassBuilder<InputField>& c) {
    c.Implements<BeginDragHandler>();
    c.Implements<DragHandler>();
    c.Implements<EndDragHandler>();
    c.Implements<PointerClickHandler>();
    c.Implements<UpdateSelectedHandler>();
    c.Implements<SubmitHandler>();
    c.Implements<CanvasRebuildable>();
    // Stored under the names older data used where there is one, so that data still loads.
    constexpr uint16_t kStored = tressel::kFieldPrivate;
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
    c.Field("onSubmit", &InputField::onSubmit, kStored).Attribute<SerializeField>().FormerlySerializedAs("m_OnSubmit");
    c.Field("onValueChange", &InputField::onValueChange, kStored).Attribute<SerializeField>();
    c.Field("onValidateInput", &InputField::onValidateInput, kStored).Attribute<SerializeField>();
    c.Field("selectionColor", &InputField::selectionColor, kStored).Attribute<SerializeField>();
    c.Field("mValue", &InputField::textValue, kStored).Attribute<SerializeField>();
    c.Field("blinkRate", &InputField::blinkRate, kStored).Attribute<SerializeField>();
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
    c.Method<&InputField::QueueCaretRebuild>("QueueCaretRebuild", kPrivateMethod);
    c.Method<&InputField::UpdateDisplay>("UpdateDisplay", kPrivateMethod);
    c.Method<&InputField::MoveToStart>("MoveToStart");
    c.Method<&InputField::MoveToEnd>("MoveToEnd");
    c.Method<&InputField::ProcessKeyEvent>("ProcessKeyEvent");
    c.Method<&InputField::LateUpdate>("LateUpdate", kPrivateMethod);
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

ClassDef<InputFieldBlink, tressel::IEnumerator> s_InputFieldBlink(
    kUIImageName, kUINamespace, "InputField/BlinkRoutine", [](ClassBuilder<InputFieldBlink>& c) {
        c.Implements<tressel::IEnumerator>();
        c.Field("field", &InputFieldBlink::field, tressel::kFieldPrivate);
        c.Field("started", &InputFieldBlink::started, tressel::kFieldPrivate);
        c.Virtual<&InputFieldBlink::MoveNext>("MoveNext");
        c.Virtual<&InputFieldBlink::get_Current>("get_Current");
        c.Virtual<&InputFieldBlink::Reset>("Reset");
    }, tressel::kTypeSealed);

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

constexpr int32_t kRawKeyDown = 4;
constexpr int32_t kShiftBit = 1;
constexpr int32_t kControlBit = 2;
constexpr int32_t kAltBit = 4;
constexpr int32_t kCommandBit = 8;

int32_t g_PlatformOverride = -1;

bool FieldAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

std::u16string FieldText(const tressel::String* s)
{
    return s != nullptr ? std::u16string(s->Chars(), static_cast<size_t>(s->length)) : std::u16string();
}

tressel::String* FieldString(const std::u16string& s)
{
    return tressel::NewStringUtf16(s.data(), static_cast<int32_t>(s.size()));
}

int32_t FieldLength(const tressel::String* s) { return s != nullptr ? s->length : 0; }

bool SameFieldText(const tressel::String* a, const tressel::String* b)
{
    if (FieldLength(a) != FieldLength(b))
        return false;
    return FieldLength(a) == 0 || std::equal(a->Chars(), a->Chars() + a->length, b->Chars());
}

// A substring with its bounds clamped into the text: composition shifts can point past it.
std::u16string FieldPart(const std::u16string& s, int32_t from, int32_t to)
{
    const int32_t n = static_cast<int32_t>(s.size());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

template <class T>
T* ListItems(tressel::List<T>* list)
{
    return list->items->Items();
}

UIVertex FieldVertex(Color color)
{
    UIVertex v = UIVertexDefaults::SimpleVert();
    v.color = Color::ToColor32(color);
    v.uv0 = Vector2(0.0f, 0.0f);
    return v;
}
} // namespace

char16_t CharacterValidator::Invoke(tressel::String* text, int32_t position, char16_t added)
{
    void* slots[3] = {text, &position, &added};
    tressel::Object* result = tressel::InvokeDelegate(this, slots);
    return result != nullptr ? *static_cast<char16_t*>(tressel::Unbox(result)) : 0;
}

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
    characterLimit = 0;
    onSubmit = static_cast<SubmitTextEvent*>(tressel::NewObject(tressel::ClassOf<SubmitTextEvent>()));
    onSubmit->Construct();
    onValueChange = static_cast<TextChangedEvent*>(tressel::NewObject(tressel::ClassOf<TextChangedEvent>()));
    onValueChange->Construct();
    onValidateInput = nullptr;
    selectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f);
    textValue = tressel::NewString("");
    blinkRate = 1.7f;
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
    if (platform == 8 || platform == 11 || platform == 22)
        return hideMobileInput;
    return true;
}

bool InputField::get_editsInPlace() { return !IsHandheld(); }

// --- Properties ---

void InputField::set_textDisplay(Text* value)
{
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
    if (editing)
        EnsureBlinking();
}

tressel::String* InputField::get_text()
{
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
    if (SameFieldText(get_text(), value))
        return;
    textValue = value;
    if (s_TouchKeyboard != nullptr)
        s_TouchKeyboard->set_text(textValue);
    if (textValue->length < anchorIndex)
        anchorIndex = focusIndex = textValue->length;
    NotifyValueChanged();
    UpdateDisplay();
}

void InputField::ApplyContentKind()
{
    InputFieldSettings settings{lineMode, inputType, keyboardType, validation};
    ApplyContentKindTo(contentKind, settings);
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

char16_t InputField::FilterCharacter(tressel::String* text, int32_t position, char16_t c)
{
    const std::u16string current = FieldText(text);
    return FilterInputCharacter(validation, get_enabled(), current, position, c);
}

// --- Caret and selection ---

int32_t InputField::CompositionLength() { return FieldLength(Input::get_compositionString()); }

void InputField::ClampIndex(int32_t& index) { index = std::clamp(index, 0, FieldLength(get_text())); }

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

void InputField::set_caretIndex(int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

void InputField::set_selectionAnchor(int32_t value)
{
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

void InputField::SelectEverything()
{
    SetAnchor(FieldLength(get_text()));
    SetFocus(0);
}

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
    if (get_hasSelection() && !extend)
    {
        const int32_t m = std::min(EffectiveAnchor(), EffectiveFocus());
        SetFocus(m);
        SetAnchor(m);
        return;
    }
    const int32_t p = byWord ? PreviousWordStart() : EffectiveFocus() - 1;
    if (!extend)
        SetAnchor(p);
    SetFocus(p);
}

void InputField::MoveRight(bool extend, bool byWord)
{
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
    if (get_hasSelection() && !extend)
    {
        const int32_t m = std::min(EffectiveAnchor(), EffectiveFocus());
        SetFocus(m);
        SetAnchor(m);
    }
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
    const int32_t p = get_multiLine() ? CharacterBelow(EffectiveFocus(), toEndAtBottom) : FieldLength(get_text());
    SetFocus(p);
    if (!extend)
        SetAnchor(p);
}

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

int32_t InputField::CharacterAbove(int32_t index, bool toStartAtTop)
{
    TextGenerator* g = InputGenerator();
    tressel::List<UICharInfo>* characters = g->get_characters();
    if (index < 0 || index >= g->VisibleCharacterCount() || index >= characters->size)
        return 0;
    const float x = ListItems(characters)[index].cursorPos.x;
    const int32_t l = LineOfCharacter(index, g);
    if (l < 1)
        return toStartAtTop ? 0 : index;
    tressel::List<UILineInfo>* lines = g->get_lines();
    const int32_t end = ListItems(lines)[l].startCharIdx - 1;
    for (int32_t i = ListItems(lines)[l - 1].startCharIdx; i < end && i < characters->size; ++i)
        if (ListItems(characters)[i].cursorPos.x >= x)
            return i;
    return end;
}

int32_t InputField::CharacterBelow(int32_t index, bool toEndAtBottom)
{
    TextGenerator* g = InputGenerator();
    tressel::List<UICharInfo>* characters = g->get_characters();
    if (index < 0 || index >= g->VisibleCharacterCount() || index >= characters->size)
        return FieldLength(get_text());
    const float x = ListItems(characters)[index].cursorPos.x;
    const int32_t l = LineOfCharacter(index, g);
    tressel::List<UILineInfo>* lines = g->get_lines();
    if (l + 1 >= lines->size)
        return toEndAtBottom ? FieldLength(get_text()) : index;
    const int32_t end = LineEndIndex(g, l + 1);
    for (int32_t i = ListItems(lines)[l + 1].startCharIdx; i < end && i < characters->size; ++i)
        if (ListItems(characters)[i].cursorPos.x >= x)
            return i;
    return end;
}

// --- Edits ---

void InputField::DeleteSelection()
{
    if (!get_hasSelection())
        return;
    const std::u16string t = FieldText(get_text());
    const int32_t a = EffectiveAnchor(), f = EffectiveFocus();
    const int32_t n = static_cast<int32_t>(t.size());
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
        if (e <= 0 || e > static_cast<int32_t>(t.size()))
            return;
        t.erase(static_cast<size_t>(e - 1), 1);
        textValue = FieldString(t);
        SetAnchor(e - 1);
        SetFocus(e - 1);
    }
    else
        DeleteSelection();
    NotifyValueChanged();
    UpdateDisplay();
}

void InputField::DeleteForward()
{
    if (!get_hasSelection())
    {
        const int32_t e = EffectiveAnchor();
        std::u16string t = FieldText(get_text());
        if (e < 0 || e >= static_cast<int32_t>(t.size()))
            return;
        t.erase(static_cast<size_t>(e), 1);
        textValue = FieldString(t);
    }
    else
        DeleteSelection();
    NotifyValueChanged();
    UpdateDisplay();
}

void InputField::InsertCharacter(char16_t c)
{
    DeleteSelection();
    std::u16string t = FieldText(get_text());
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

void InputField::AppendText(tressel::String* s)
{
    if (!get_editsInPlace())
        return;
    const std::u16string typed = FieldText(s);
    for (const char16_t c : typed)
        if (c >= 32)
            AppendCharacter(c);
}

void InputField::AppendCharacter(char16_t c)
{
    if (!get_editsInPlace())
        return;
    if (onValidateInput != nullptr)
        c = onValidateInput->Invoke(get_text(), EffectiveAnchor(), c);
    else if (validation != CharacterFilter::NoFilter)
        c = FilterCharacter(get_text(), EffectiveAnchor(), c);
    if (c == 0)
        return;
    InsertCharacter(c);
}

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

tressel::String* InputField::get_clipboard()
{
    TextEditor* editor = TextEditor::New();
    editor->Paste();
    tressel::String* text = editor->get_text();
    return text != nullptr ? text : tressel::NewString("");
}

void InputField::set_clipboard(tressel::String* value)
{
    TextEditor* editor = TextEditor::New();
    editor->content = GUIContent::New();
    editor->content->m_Text = value != nullptr ? value : tressel::NewString("");
    editor->OnFocus();
    editor->Copy();
}

// --- Display ---

TextGenerator* InputField::InputGenerator()
{
    if (inputGenerator == nullptr)
        inputGenerator = TextGenerator::New();
    return inputGenerator;
}

void InputField::UpdateDisplay()
{
    if (!FieldAlive(textDisplay) || !FieldAlive(textDisplay->get_font()) || suppressDisplayUpdate)
        return;
    const std::u16string current = FieldText(get_text());
    std::u16string full = current;
    const std::u16string composition = FieldText(Input::get_compositionString());
    if (!composition.empty())
    {
        const int32_t n = static_cast<int32_t>(current.size());
        full = FieldPart(current, 0, anchorIndex) + composition + FieldPart(current, anchorIndex, n);
    }
    std::u16string shown = inputType == InputKind::PasswordInput ? std::u16string(full.size(), asteriskChar) : full;
    const bool empty = full.empty();
    if (FieldAlive(placeholder))
        placeholder->set_enabled(empty);
    if (!editing)
    {
        windowStart = 0;
        windowEnd = FieldLength(textValue);
    }
    if (!empty)
    {
        RectTransform* rect = textDisplay->get_rectTransform();
        const Vector2 extents = rect != nullptr ? rect->get_rect().get_size() : Vector2(0.0f, 0.0f);
        TextLayoutSettings settings = textDisplay->GenerationSettings(extents);
        settings.generateOutOfBounds = true;
        suppressDisplayUpdate = true;
        InputGenerator()->Populate(FieldString(shown), settings);
        suppressDisplayUpdate = false;
        SetWindowToShowCaret(inputGenerator, EffectiveFocus());
        const int32_t end = std::min(windowEnd, static_cast<int32_t>(shown.size()));
        shown = FieldPart(shown, windowStart, end);
        RestartBlink();
    }
    textDisplay->set_text(FieldString(shown));
    QueueCaretRebuild();
}

void InputField::SetWindowToShowCaret(TextGenerator* generator, int32_t caret)
{
    if (generator == nullptr)
        return;
    const Rect extents = generator->get_rectExtents();
    const int32_t count = generator->VisibleCharacterCount();
    if (lineMode == LineMode::SingleLine)
    {
        tressel::List<UICharInfo>* characters = generator->get_characters();
        const int32_t known = std::min(count, characters->size);
        float width = extents.get_width();
        if (caret >= windowEnd)
        {
            windowEnd = std::min(caret, count);
            windowStart = 0;
            for (int32_t i = std::min(windowEnd, known) - 1; i >= 0; --i)
            {
                width -= ListItems(characters)[i].charWidth;
                if (width < 0.0f)
                {
                    windowStart = i + 1;
                    break;
                }
            }
        }
        else
        {
            if (caret < windowStart)
                windowStart = caret;
            windowEnd = count;
            for (int32_t i = std::max(windowStart, 0); i < known; ++i)
            {
                width -= ListItems(characters)[i].charWidth;
                if (width < 0.0f)
                {
                    windowEnd = i;
                    break;
                }
            }
        }
        return;
    }
    tressel::List<UILineInfo>* lines = generator->get_lines();
    const int32_t lineCount = lines->size;
    int32_t height = static_cast<int32_t>(extents.get_height());
    const int32_t l = LineOfCharacter(caret, generator);
    if (caret >= windowEnd)
    {
        windowEnd = LineEndIndex(generator, l);
        if (l < 0)
            return;
        for (int32_t j = l; j >= 0 && j < lineCount; --j)
        {
            height -= ListItems(lines)[j].height;
            if (height < 0)
                break;
            windowStart = LineStartIndex(generator, j);
        }
        return;
    }
    if (caret < windowStart)
        windowStart = LineStartIndex(generator, l);
    int32_t first = LineOfCharacter(windowStart, generator);
    int32_t last = first;
    windowEnd = LineEndIndex(generator, last);
    if (first >= 0 && first < lineCount)
        height -= ListItems(lines)[first].height;
    for (;;)
    {
        if (last < lineCount - 1)
        {
            const int32_t h = ListItems(lines)[last + 1].height;
            if (height < h)
                break;
            windowEnd = LineEndIndex(generator, last + 1);
            height -= h;
            ++last;
        }
        else if (first > 0)
        {
            const int32_t h = ListItems(lines)[first - 1].height;
            if (height < h)
                break;
            windowStart = LineStartIndex(generator, first - 1);
            height -= h;
            --first;
        }
        else
            break;
    }
}

bool InputField::IsSelectionVisible()
{
    const int32_t a = EffectiveAnchor(), f = EffectiveFocus();
    return a >= windowStart && a <= windowEnd && f >= windowStart && f <= windowEnd;
}

float InputField::SumOfLineHeights(int32_t count, TextGenerator* generator)
{
    if (count < 1 || generator == nullptr)
        return 0.0f;
    tressel::List<UILineInfo>* lines = generator->get_lines();
    float sum = 0.0f;
    for (int32_t i = 0; i < count && i < lines->size; ++i)
        sum += static_cast<float>(ListItems(lines)[i].height);
    return sum;
}

void InputField::QueueCaretRebuild() { CanvasUpdateRegistry::QueueGraphicRebuild(this); }

void InputField::Rebuild(CanvasUpdatePhase phase)
{
    if (phase == CanvasUpdatePhase::LateBeforeRender)
        RebuildCaretMesh();
}

void InputField::RebuildCaretMesh()
{
    if (!get_shouldHideMobileInput())
        return;
    if (!FieldAlive(caretRenderer) && FieldAlive(textDisplay))
    {
        const std::string name = tressel::StringToUtf8(get_transform()->get_name()) + kCaretSuffix;
        GameObject* caret = GameObject::New(name.c_str());
        caret->set_hideFlags(4);
        caretTransform = caret->AddComponent<RectTransform>();
        caret->get_transform()->SetParent(textDisplay->get_transform()->get_parent());
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRenderer = caret->AddComponent<CanvasRenderer>();
        if (FieldAlive(caretRenderer))
            caretRenderer->SetMaterial(Graphic::s_DefaultGraphicMaterial != nullptr
                                           ? Graphic::s_DefaultGraphicMaterial
                                           : textDisplay->Graphic::get_defaultMaterial(),
                                       nullptr);
        if (LayoutElement* element = caret->AddComponent<LayoutElement>(); element != nullptr)
            element->set_excludeFromLayout(true);
        SyncCaretTransform();
    }
    if (!FieldAlive(caretRenderer))
        return;
    FillCaretMesh(meshBuffer);
    caretRenderer->SetVertices(meshBuffer);
    tressel::ListClear(meshBuffer);
}

void InputField::SyncCaretTransform()
{
    if (!FieldAlive(textDisplay) || !FieldAlive(caretTransform))
        return;
    RectTransform* from = textDisplay->get_rectTransform();
    if (!FieldAlive(from))
        return;
    RectTransform* to = caretTransform;
    if (to->get_localPosition() == from->get_localPosition() && !(to->get_localRotation() != from->get_localRotation()) &&
        to->get_localScale() == from->get_localScale() && to->get_anchorMin() == from->get_anchorMin() &&
        to->get_anchorMax() == from->get_anchorMax() && to->get_anchoredPosition() == from->get_anchoredPosition() &&
        to->get_sizeDelta() == from->get_sizeDelta() && to->get_pivot() == from->get_pivot())
        return;
    to->set_localPosition(from->get_localPosition());
    to->set_localRotation(from->get_localRotation());
    to->set_localScale(from->get_localScale());
    to->set_anchorMin(from->get_anchorMin());
    to->set_anchorMax(from->get_anchorMax());
    to->set_anchoredPosition(from->get_anchoredPosition());
    to->set_sizeDelta(from->get_sizeDelta());
    to->set_pivot(from->get_pivot());
}

void InputField::FillCaretMesh(tressel::List<UIVertex>* list)
{
    if (!editing || !FieldAlive(textDisplay))
        return;
    RectTransform* rect = textDisplay->get_rectTransform();
    if (!FieldAlive(rect))
        return;
    const Rect r = rect->get_rect();
    const Vector2 p = Text::AnchorPivot(textDisplay->get_alignment());
    const Vector2 reference(Mathf::Lerp(r.get_xMin(), r.get_xMax(), p.x), Mathf::Lerp(r.get_yMin(), r.get_yMax(), p.y));
    const Vector2 snapped = textDisplay->PixelAdjustPoint(reference);
    Vector2 rounding(snapped.x - reference.x + r.get_width() * p.x, snapped.y - reference.y + r.get_height() * p.y);
    rounding.x -= std::floor(rounding.x + 0.5f);
    rounding.y -= std::floor(rounding.y + 0.5f);
    if (!get_hasSelection())
        AddCaretQuad(list, rounding);
    else
        AddSelectionQuads(list, rounding);
}

void InputField::CreateCaretVertices()
{
    caretVertices = tressel::NewArrayOf<UIVertex>(tressel::ClassOf<UIVertex>(), 4);
    const UIVertex v = FieldVertex(textDisplay->get_color());
    for (int32_t i = 0; i < 4; ++i)
        caretVertices->Items()[i] = v;
}

void InputField::AddCaretQuad(tressel::List<UIVertex>* list, Vector2 rounding)
{
    if (!caretShown)
        return;
    if (caretVertices == nullptr)
        CreateCaretVertices();
    float height = static_cast<float>(textDisplay->get_fontSize());
    const int32_t k = std::max(0, EffectiveAnchor() - windowStart);
    TextGenerator* g = textDisplay->get_cachedTextGenerator();
    if (g == nullptr)
        return;
    const float ppu = textDisplay->get_pixelsPerUnit();
    if (textDisplay->get_resizeTextForBestFit())
        height = static_cast<float>(g->get_fontSizeUsedForBestFit()) / ppu;
    Vector2 start(0.0f, 0.0f);
    tressel::List<UICharInfo>* characters = g->get_characters();
    if ((k == 0 || k <= g->VisibleCharacterCount()) && k < characters->size)
        start = ListItems(characters)[k].cursorPos;
    start.x /= ppu;
    const float xMax = textDisplay->get_rectTransform()->get_rect().get_xMax();
    if (start.x > xMax)
        start.x = xMax;
    const Vector3 corners[4] = {Vector3(start.x, start.y - height, 0.0f), Vector3(start.x + 1.0f, start.y - height, 0.0f),
                                Vector3(start.x + 1.0f, start.y, 0.0f), Vector3(start.x, start.y, 0.0f)};
    const bool shift = rounding.x != 0.0f || rounding.y != 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v = caretVertices->Items()[i];
        v.position = corners[i];
        if (shift)
            v.position = Vector3(v.position.x + rounding.x, v.position.y + rounding.y, v.position.z);
        caretVertices->Items()[i] = v;
        tressel::ListAdd(list, v);
    }
    Input::set_compositionCursorPos(Vector2(start.x, static_cast<float>(Screen::get_height()) - start.y));
}

void InputField::AddSelectionQuads(tressel::List<UIVertex>* list, Vector2 rounding)
{
    const int32_t a = std::max(0, EffectiveAnchor() - windowStart);
    const int32_t b = std::max(0, EffectiveFocus() - windowStart);
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    TextGenerator* g = textDisplay->get_cachedTextGenerator();
    if (g == nullptr)
        return;
    const float ppu = textDisplay->get_pixelsPerUnit();
    int32_t line = LineOfCharacter(lo, g);
    float height = static_cast<float>(textDisplay->get_fontSize());
    if (textDisplay->get_resizeTextForBestFit())
        height = static_cast<float>(g->get_fontSizeUsedForBestFit()) / ppu;
    TextGenerator* measured = InputGenerator();
    if (measured->get_lines()->size > 0)
        height = static_cast<float>(ListItems(measured->get_lines())[0].height);
    if (textDisplay->get_resizeTextForBestFit())
        height = static_cast<float>(measured->get_fontSizeUsedForBestFit());
    int32_t lineEnd = LineEndIndex(g, line);
    const UIVertex vertex = FieldVertex(selectionColor);
    tressel::List<UICharInfo>* characters = g->get_characters();
    const float xMin = textDisplay->get_rectTransform()->get_rect().get_xMin();
    const float xMax = textDisplay->get_rectTransform()->get_rect().get_xMax();
    const int32_t visible = std::min(g->VisibleCharacterCount(), characters->size);
    int32_t run = lo;
    for (int32_t c = lo; c < hi && c < visible; ++c)
    {
        if (c + 1 != hi && c + 1 != lineEnd)
            continue;
        const UICharInfo& s = ListItems(characters)[run];
        const UICharInfo& e = ListItems(characters)[c];
        const Vector2 startPos(s.cursorPos.x / ppu, s.cursorPos.y);
        Vector2 endPos((e.cursorPos.x + e.charWidth) / ppu, startPos.y - height / ppu);
        if (endPos.x > xMax || endPos.x < xMin)
            endPos.x = xMax;
        const Vector2 corners[4] = {Vector2(startPos.x, endPos.y), Vector2(endPos.x, endPos.y),
                                    Vector2(endPos.x, startPos.y), Vector2(startPos.x, startPos.y)};
        for (const Vector2& corner : corners)
        {
            UIVertex v = vertex;
            v.position = Vector3(corner.x + rounding.x, corner.y + rounding.y, 0.0f);
            tressel::ListAdd(list, v);
        }
        run = c + 1;
        ++line;
        lineEnd = LineEndIndex(g, line);
    }
}

void InputField::RestartBlink()
{
    if (!editing)
        return;
    caretShown = true;
    blinkStart = Time::get_unscaledTime();
    EnsureBlinking();
}

void InputField::EnsureBlinking()
{
    if (!editing)
        return;
    if (blinkRate > 0.0f)
    {
        if (blinkRoutine == nullptr)
        {
            auto* routine = static_cast<InputFieldBlink*>(tressel::NewObject(tressel::ClassOf<InputFieldBlink>()));
            routine->field = this;
            routine->started = false;
            blinkRoutine = routine;
            StartCoroutine_Auto(routine);
        }
    }
    else
        caretShown = true;
}

bool InputFieldBlink::MoveNext()
{
    if (!started)
    {
        started = true;
        if (field != nullptr)
            field->caretShown = true;
        return true; // one frame
    }
    if (FieldAlive(field) && field->editing && field->blinkRate > 0.0f)
    {
        const float period = 1.0f / field->blinkRate;
        const bool on = std::fmod(Time::get_unscaledTime() - field->blinkStart, period) < period * 0.5f;
        if (on != field->caretShown)
        {
            field->caretShown = on;
            field->RebuildCaretMesh();
        }
        return true;
    }
    if (field != nullptr && field->blinkRoutine == this)
        field->blinkRoutine = nullptr;
    return false;
}

void InputFieldBlink::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "The caret blink cannot be reset.");
}

// --- Activation ---

void InputField::Activate()
{
    if (!FieldAlive(textDisplay) || !FieldAlive(textDisplay->get_font()) || !CallIsActive() || !CallIsInteractable())
        return;
    if (editing && s_TouchKeyboard != nullptr && !s_TouchKeyboard->get_active())
    {
        s_TouchKeyboard->set_active(true);
        s_TouchKeyboard->set_text(textValue);
    }
    activateNextUpdate = true;
}

void InputField::ActivateNow()
{
    EventSystem* system = EventSystem::get_current();
    if (FieldAlive(system) && system->get_currentSelectedGameObject() != get_gameObject())
        system->SetSelectedGameObject(get_gameObject());
    if (IsHandheld())
    {
        TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        const auto type = static_cast<TouchScreenKeyboardType>(keyboardType);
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
    editing = false;
    if (FieldAlive(textDisplay) && CallIsInteractable())
    {
        if (cancelled)
            set_text(textAtActivation);
        if (s_TouchKeyboard != nullptr)
        {
            s_TouchKeyboard->set_active(false);
            s_TouchKeyboard = nullptr;
        }
        anchorIndex = focusIndex = 0;
        NotifySubmit();
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
    }
    QueueCaretRebuild();
}

// --- Keys ---

KeyResult InputField::HandleKey(Event* event)
{
    const int32_t m = event->get_modifiers();
    const int32_t platform = PlatformCode();
    const int32_t shortcutBit = platform == 0 || platform == 1 || platform == 3 ? kCommandBit : kControlBit;
    const bool shift = (m & kShiftBit) != 0;
    const bool alt = (m & kAltBit) != 0;
    const bool shortcutHeld = (m & shortcutBit) != 0;
    const bool shortcutOnly = shortcutHeld && !shift && !alt;
    // A password's characters never reach the copy buffer, by copy or by cut.
    const bool hidden = inputType == InputKind::PasswordInput;
    switch (event->get_keyCode())
    {
    case 8:
        DeleteBackward();
        return KeyResult::KeepEditing;
    case 127:
        DeleteForward();
        return KeyResult::KeepEditing;
    case 13:
    case 271:
        if (lineMode != LineMode::MultiLineNewline)
            return KeyResult::FinishEditing;
        break;
    case 27:
        cancelled = true;
        return KeyResult::FinishEditing;
    case 97:
        if (!shortcutOnly)
            break;
        SelectEverything();
        return KeyResult::KeepEditing;
    case 99:
        if (!shortcutOnly)
            break;
        if (!hidden)
            set_clipboard(SelectedText());
        return KeyResult::KeepEditing;
    case 118:
        if (!shortcutOnly)
            break;
        AppendText(get_clipboard());
        return KeyResult::KeepEditing;
    case 120:
        if (!shortcutOnly)
            break;
        if (!hidden)
        {
            set_clipboard(SelectedText());
            DeleteSelection();
            NotifyValueChanged();
            UpdateDisplay();
        }
        return KeyResult::KeepEditing;
    case 273:
        MoveUp(shift, true);
        return KeyResult::KeepEditing;
    case 274:
        MoveDown(shift, true);
        return KeyResult::KeepEditing;
    case 275:
        MoveRight(shift, shortcutHeld);
        return KeyResult::KeepEditing;
    case 276:
        MoveLeft(shift, shortcutHeld);
        return KeyResult::KeepEditing;
    case 278:
        MoveToStart(shift);
        return KeyResult::KeepEditing;
    case 279:
        MoveToEnd(shift);
        return KeyResult::KeepEditing;
    default:
        break;
    }
    return TypedCharacter(event);
}

KeyResult InputField::TypedCharacter(Event* event)
{
    char16_t c = event->get_character();
    if (!get_multiLine() && c == u'\t')
        return KeyResult::KeepEditing;
    if (c == 13 || c == 3)
        c = 10;
    if (IsDrawableCharacter(c))
        AppendCharacter(c);
    if (c == 0 && CompositionLength() != 0)
        UpdateDisplay();
    return KeyResult::KeepEditing;
}

bool InputField::IsDrawableCharacter(char16_t c)
{
    if (c == 127)
        return false;
    if (c == 9 || c == 10)
        return true;
    Font* font = FieldAlive(textDisplay) ? textDisplay->get_font() : nullptr;
    return FieldAlive(font) && font->HasCharacter(c);
}

void InputField::OnUpdateSelected(BaseEventInfo* data)
{
    if (!editing)
        return;
    bool consumed = false;
    while (Event::PopEvent(eventBuffer))
    {
        if (eventBuffer->get_rawType() != kRawKeyDown)
            continue;
        consumed = true;
        if (HandleKey(eventBuffer) == KeyResult::FinishEditing)
        {
            Deactivate();
            break;
        }
    }
    if (consumed)
        UpdateDisplay();
    if (data != nullptr)
        data->Use();
}

// --- Pointer ---

bool InputField::CanDrag(PointerEventInfo* data)
{
    return CallIsActive() && CallIsInteractable() && data != nullptr && data->get_button() == PointerButton::Left &&
           FieldAlive(textDisplay) && s_TouchKeyboard == nullptr;
}

Vector2 InputField::ScreenToTextLocal(Vector2 screenPoint)
{
    Canvas* canvas = textDisplay->get_canvas();
    if (!FieldAlive(canvas))
        return screenPoint;
    Transform* transform = textDisplay->get_transform();
    if (canvas->get_renderMode() == 0)
    {
        const Vector3 local = transform->InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, 0.0f));
        return Vector2(local.x, local.y);
    }
    Camera* camera = canvas->get_worldCamera();
    if (!FieldAlive(camera))
        return Vector2(0.0f, 0.0f);
    const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    const Plane plane(transform->get_forward(), transform->get_position());
    float enter = 0.0f;
    plane.Raycast(ray, enter);
    const Vector3 hit(ray.m_Origin.x + ray.m_Direction.x * enter, ray.m_Origin.y + ray.m_Direction.y * enter,
                      ray.m_Origin.z + ray.m_Direction.z * enter);
    const Vector3 local = transform->InverseTransformPoint(hit);
    return Vector2(local.x, local.y);
}

int32_t InputField::LineAt(Vector2 point, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    float top = textDisplay->get_rectTransform()->get_rect().get_yMax();
    if (point.y > top)
        return -1;
    const float ppu = textDisplay->get_pixelsPerUnit();
    tressel::List<UILineInfo>* lines = generator->get_lines();
    for (int32_t i = 0; i < lines->size; ++i)
    {
        const float h = static_cast<float>(ListItems(lines)[i].height) / ppu;
        if (point.y <= top && point.y > top - h)
            return i;
        top -= h;
    }
    return lines->size;
}

int32_t InputField::CharacterIndexAt(Vector2 local)
{
    TextGenerator* g = textDisplay->get_cachedTextGenerator();
    if (g == nullptr || g->get_lines()->size == 0)
        return 0;
    const int32_t line = LineAt(local, g);
    if (line < 0)
        return 0;
    const int32_t visible = g->VisibleCharacterCount();
    if (line >= g->get_lines()->size)
        return visible;
    const float ppu = textDisplay->get_pixelsPerUnit();
    tressel::List<UICharInfo>* characters = g->get_characters();
    const int32_t end = LineEndIndex(g, line);
    for (int32_t i = ListItems(g->get_lines())[line].startCharIdx; i < end && i < visible && i < characters->size; ++i)
    {
        const float x = ListItems(characters)[i].cursorPos.x / ppu;
        const float w = ListItems(characters)[i].charWidth / ppu;
        if (local.x - x < x + w - local.x)
            return i;
    }
    return end;
}

void InputField::OnPointerDown(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    if (EventSystem* system = EventSystem::get_current(); FieldAlive(system))
        system->SetSelectedGameObject(get_gameObject(), data);
    const bool hadFocus = editing;
    Selectable::OnPointerDown(data);
    if (IsHandheld() && (s_TouchKeyboard == nullptr || !s_TouchKeyboard->get_active()))
    {
        OnSelect(data);
        return;
    }
    if (hadFocus)
    {
        const int32_t i = CharacterIndexAt(ScreenToTextLocal(data->get_position())) + windowStart;
        SetAnchor(i);
        SetFocus(i);
    }
    UpdateDisplay();
    data->Use();
}

void InputField::OnDrag(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    RectTransform* rect = textDisplay->get_rectTransform();
    Vector2 local(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data->get_position(), data->get_pressCamera(),
                                                                  local))
        local = Vector2(0.0f, 0.0f);
    SetFocus(CharacterIndexAt(local) + windowStart);
    QueueCaretRebuild();
    dragOutside = !RectTransformUtility::RectangleContainsScreenPoint(rect, data->get_position(), data->get_pressCamera());
    if (dragOutside && dragRoutine == nullptr)
    {
        auto* routine =
            static_cast<InputFieldDragOutside*>(tressel::NewObject(tressel::ClassOf<InputFieldDragOutside>()));
        routine->field = this;
        routine->data = data;
        routine->current = nullptr;
        dragRoutine = routine;
        StartCoroutine_Auto(routine);
    }
    data->Use();
}

bool InputField::DragOutsideStep(PointerEventInfo* data, float& wait)
{
    if (!dragActive || !dragOutside || !FieldAlive(textDisplay))
        return false;
    RectTransform* rect = textDisplay->get_rectTransform();
    Vector2 local(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data->get_position(), data->get_pressCamera(),
                                                                  local))
        local = Vector2(0.0f, 0.0f);
    const Rect r = rect->get_rect();
    if (get_multiLine())
    {
        if (local.y > r.get_yMax())
            MoveUp(true, true);
        else if (local.y < r.get_yMin())
            MoveDown(true, true);
    }
    else
    {
        if (local.x < r.get_xMin())
            MoveLeft(true, false);
        else if (local.x > r.get_xMax())
            MoveRight(true, false);
    }
    UpdateDisplay();
    wait = get_multiLine() ? 0.1f : 0.05f;
    return true;
}

bool InputFieldDragOutside::MoveNext()
{
    float wait = 0.0f;
    if (FieldAlive(field) && data != nullptr && field->DragOutsideStep(data, wait))
    {
        current = WaitForSeconds::New(wait);
        return true;
    }
    current = nullptr;
    if (field != nullptr && field->dragRoutine == this)
        field->dragRoutine = nullptr;
    return false;
}

void InputFieldDragOutside::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "The drag routine cannot be reset.");
}

void InputField::OnBeginDrag(PointerEventInfo* data)
{
    if (CanDrag(data))
        dragActive = true;
}

void InputField::OnEndDrag(PointerEventInfo* data)
{
    if (CanDrag(data))
        dragActive = false;
}

void InputField::OnPointerClick(PointerEventInfo* data)
{
    if (data != nullptr && data->get_button() == PointerButton::Left)
        Activate();
}

void InputField::OnSubmit(BaseEventInfo*)
{
    if (!CallIsActive() || !CallIsInteractable())
        return;
    if (!editing)
        activateNextUpdate = true;
}

// --- Selectable overrides and engine messages ---

void InputField::OnSelect(BaseEventInfo* data)
{
    Selectable::OnSelect(data);
    Activate();
}

void InputField::OnDeselect(BaseEventInfo* data)
{
    Deactivate();
    Selectable::OnDeselect(data);
}

void InputField::ApplyStateTransition(VisualState state, bool instant)
{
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
    const tressel::Method* target = tressel::FindMethod(tressel::ClassOf<InputField>(), method, 0).method;
    return static_cast<Events::EngineAction*>(
        tressel::CreateDelegate(tressel::ClassOf<Events::EngineAction>(), this, target));
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (textValue == nullptr)
        textValue = tressel::NewString("");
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
    Deactivate();
    if (FieldAlive(textDisplay))
    {
        textDisplay->RemoveDirtyVerticesCallback(DisplayCallback("QueueCaretRebuild"));
        textDisplay->RemoveDirtyVerticesCallback(DisplayCallback("UpdateDisplay"));
    }
    CanvasUpdateRegistry::RemoveFromRebuildQueues(this);
    if (FieldAlive(caretRenderer))
        caretRenderer->SetVertices(tressel::NewList<UIVertex>());
    Selectable::OnDisable();
}

void InputField::LateUpdate()
{
    if (activateNextUpdate)
    {
        activateNextUpdate = false;
        if (!editing)
        {
            ActivateNow();
            return;
        }
    }
    if (get_editsInPlace() || !editing)
        return;
    SyncCaretTransform();
    if (s_TouchKeyboard == nullptr || !s_TouchKeyboard->get_active())
    {
        if (s_TouchKeyboard != nullptr && s_TouchKeyboard->get_wasCanceled())
            cancelled = true;
        OnDeselect(nullptr);
        return;
    }
    tressel::String* typed = s_TouchKeyboard->get_text();
    if (!SameFieldText(typed, textValue))
    {
        textValue = tressel::NewString("");
        std::u16string kept;
        bool submitted = false;
        for (char16_t c : FieldText(typed))
        {
            if (c == 13 || c == 3)
                c = 10;
            // The submit newline is looked at before the filter: a filter that refuses
            // newlines would otherwise swallow it and the field could never be submitted.
            if (c == 10 && lineMode == LineMode::MultiLineSubmit)
            {
                submitted = true;
                break;
            }
            if (onValidateInput != nullptr)
                c = onValidateInput->Invoke(textValue, FieldLength(textValue), c);
            else if (validation != CharacterFilter::NoFilter)
                c = FilterCharacter(textValue, FieldLength(textValue), c);
            if (c == 0)
                continue;
            kept.push_back(c);
            textValue = FieldString(kept);
        }
        if (submitted)
        {
            s_TouchKeyboard->set_text(textValue);
            OnDeselect(nullptr);
            return;
        }
        if (characterLimit > 0 && textValue->length > characterLimit)
            textValue = FieldString(kept.substr(0, static_cast<size_t>(characterLimit)));
        focusIndex = textValue->length;
        anchorIndex = textValue->length;
        if (!SameFieldText(textValue, typed))
            s_TouchKeyboard->set_text(textValue);
        NotifyValueChanged();
        UpdateDisplay();
    }
    if (s_TouchKeyboard != nullptr && s_TouchKeyboard->get_done())
    {
        if (s_TouchKeyboard->get_wasCanceled())
            cancelled = true;
        OnDeselect(nullptr);
    }
}

namespace detail
{
void LinkInputField() {}
} // namespace detail
} // namespace MovraEngine::UI
