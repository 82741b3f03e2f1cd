// Skins (twenty styles in fixed slots, extra styles by name, the name cache and the
// current skin), the pass protocol, the least layout bookkeeping and the controls that
// take an explicit rectangle.
#include <cwctype>
#include <string>
#include <utility>

#include "Runtime/IMGUI/IMGUIManager.h"
#include "Runtime/Objects/Object.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

const char* const GUISkin::kSlotNames[GUISkin::kSlotCount] = {
    "box",           "button",          "toggle",          "label",           "textfield",
    "textarea",      "window",          "hslider",         "hsliderthumb",    "vslider",
    "vsliderthumb",  "hscrollbar",      "hscrollbarthumb", "hscrollbarleft",  "hscrollbarright",
    "vscrollbar",    "vscrollbarthumb", "vscrollbarup",    "vscrollbardown",  "scrollview",
};

GUIStyle* GUISkin::s_Error = nullptr;
GUISkin* GUISkin::current = nullptr;
GUISkin::SkinChangedCallback* GUISkin::skinChanged = nullptr;
tressel::Hashtable* GUILayoutUtility::storedLayouts = nullptr;
tressel::Hashtable* GUILayoutUtility::storedWindows = nullptr;
GUILayoutState* GUILayoutUtility::activeState = nullptr;
Rect GUILayoutUtility::placeholderRect(0.0f, 0.0f, 1.0f, 1.0f);
int32_t GUIUtility::activeSkinMode = 0;
int32_t GUIUtility::passOwnerID = 0;
Vector2 GUIUtility::s_PointOffset = Vector2(0.0f, 0.0f);
bool GUIUtility::s_FocusFlag = false;
GUISkin* GUI::s_Skin = nullptr;

namespace
{
#define GUI_CALL(name) "MovraEngine.GUI::" name
#define UTILITY_CALL(name) "MovraEngine.GUIUtility::" name
#define LAYOUT_CALL(name) "MovraEngine.GUILayoutUtility::" name

GUIStyle* GUISkin::*const kSlotMembers[GUISkin::kSlotCount] = {
    &GUISkin::m_Box,
    &GUISkin::m_Button,
    &GUISkin::m_Toggle,
    &GUISkin::m_Label,
    &GUISkin::m_TextField,
    &GUISkin::m_TextArea,
    &GUISkin::m_Window,
    &GUISkin::m_HSlider,
    &GUISkin::m_HSliderThumb,
    &GUISkin::m_VSlider,
    &GUISkin::m_VSliderThumb,
    &GUISkin::m_HScrollbar,
    &GUISkin::m_HScrollbarThumb,
    &GUISkin::m_HScrollbarLeft,
    &GUISkin::m_HScrollbarRight,
    &GUISkin::m_VScrollbar,
    &GUISkin::m_VScrollbarThumb,
    &GUISkin::m_VScrollbarUp,
    &GUISkin::m_VScrollbarDown,
    &GUISkin::m_ScrollView,
};

// The property names of the slots' accessors, slot 1 first.
const char* const kSlotGetters[GUISkin::kSlotCount] = {
    "get_box",           "get_button",          "get_toggle",          "get_label",          "get_textField",
    "get_textArea",      "get_window",          "get_hSlider",         "get_hSliderThumb",   "get_vSlider",
    "get_vSliderThumb",  "get_hScrollbar",      "get_hScrollbarThumb", "get_hScrollbarLeft", "get_hScrollbarRight",
    "get_vScrollbar",    "get_vScrollbarThumb", "get_vScrollbarUp",    "get_vScrollbarDown", "get_scrollView",
};
const char* const kSlotSetters[GUISkin::kSlotCount] = {
    "set_box",           "set_button",          "set_toggle",          "set_label",          "set_textField",
    "set_textArea",      "set_window",          "set_hSlider",         "set_hSliderThumb",   "set_vSlider",
    "set_vSliderThumb",  "set_hScrollbar",      "set_hScrollbarThumb", "set_hScrollbarLeft", "set_hScrollbarRight",
    "set_vScrollbar",    "set_vScrollbarThumb", "set_vScrollbarUp",    "set_vScrollbarDown", "set_scrollView",
};

template <int32_t... I>
void BindSlotAccessors(ClassBuilder<GUISkin>& c, std::integer_sequence<int32_t, I...>)
{
    (c.Method<&GUISkin::GetSlotAt<I + 1>>(kSlotGetters[I]), ...);
    (c.Method<&GUISkin::SetSlotAt<I + 1>>(kSlotSetters[I]), ...);
}

// Slot numbers in cache order: the window enters right after the label.
const int32_t kCacheOrder[GUISkin::kSlotCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

ClassDef<GUISkinSettings> s_GUISkinSettings(kEngineImageName, "MovraEngine", "GUISkinSettings",
                                            [](ClassBuilder<GUISkinSettings>& c) {
    c.Field("m_DoubleClickSelectsWord", &GUISkinSettings::m_DoubleClickSelectsWord, tressel::kFieldPrivate);
    c.Field("m_TripleClickSelectsLine", &GUISkinSettings::m_TripleClickSelectsLine, tressel::kFieldPrivate);
    c.Field("m_CursorColor", &GUISkinSettings::m_CursorColor, tressel::kFieldPrivate);
    c.Field("m_CursorFlashSpeed", &GUISkinSettings::m_CursorFlashSpeed, tressel::kFieldPrivate);
    c.Field("m_SelectionColor", &GUISkinSettings::m_SelectionColor, tressel::kFieldPrivate);
    c.Constructor<&GUISkinSettings::Construct>();
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUISkin::SkinChangedCallback, tressel::MulticastDelegate> s_SkinChanged(
    kEngineImageName, "MovraEngine", "GUISkin/SkinChangedCallback", [](ClassBuilder<GUISkin::SkinChangedCallback>& c) {
    c.Virtual<&GUISkin::SkinChangedCallback::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUISkin, ScriptableObject> s_GUISkin(kEngineImageName, "MovraEngine", "GUISkin", [](ClassBuilder<GUISkin>& c) {
    // Stored fields are public: the skin's data fills them.
    c.Field("m_Font", &GUISkin::m_Font);
    c.Field("m_Box", &GUISkin::m_Box);
    c.Field("m_Button", &GUISkin::m_Button);
    c.Field("m_Toggle", &GUISkin::m_Toggle);
    c.Field("m_Label", &GUISkin::m_Label);
    c.Field("m_TextField", &GUISkin::m_TextField);
    c.Field("m_TextArea", &GUISkin::m_TextArea);
    c.Field("m_Window", &GUISkin::m_Window);
    c.Field("m_HSlider", &GUISkin::m_HSlider);
    c.Field("m_HSliderThumb", &GUISkin::m_HSliderThumb);
    c.Field("m_VSlider", &GUISkin::m_VSlider);
    c.Field("m_VSliderThumb", &GUISkin::m_VSliderThumb);
    c.Field("m_HScrollbar", &GUISkin::m_HScrollbar);
    c.Field("m_HScrollbarThumb", &GUISkin::m_HScrollbarThumb);
    c.Field("m_HScrollbarLeft", &GUISkin::m_HScrollbarLeft);
    c.Field("m_HScrollbarRight", &GUISkin::m_HScrollbarRight);
    c.Field("m_VScrollbar", &GUISkin::m_VScrollbar);
    c.Field("m_VScrollbarThumb", &GUISkin::m_VScrollbarThumb);
    c.Field("m_VScrollbarUp", &GUISkin::m_VScrollbarUp);
    c.Field("m_VScrollbarDown", &GUISkin::m_VScrollbarDown);
    c.Field("m_ScrollView", &GUISkin::m_ScrollView);
    c.Field("m_CustomStyles", &GUISkin::m_CustomStyles);
    c.Field("m_Settings", &GUISkin::m_Settings, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("m_CacheNames", &GUISkin::m_CacheNames, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("m_CacheStyles", &GUISkin::m_CacheStyles, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.StaticField("error", &GUISkin::s_Error, tressel::kFieldPrivate);
    c.StaticField("current", &GUISkin::current, tressel::kFieldPrivate);
    c.StaticField("skinChanged", &GUISkin::skinChanged, tressel::kFieldPrivate);
    c.Constructor<&GUISkin::Construct>();
    c.Method<&GUISkin::OnEnable>("OnEnable", kPrivateMethod);
    c.Method<&GUISkin::get_font>("get_font");
    c.Method<&GUISkin::set_font>("set_font");
    BindSlotAccessors(c, std::make_integer_sequence<int32_t, GUISkin::kSlotCount>());
    c.Method<&GUISkin::get_customStyles>("get_customStyles");
    c.Method<&GUISkin::set_customStyles>("set_customStyles");
    c.Method<&GUISkin::get_settings>("get_settings");
    c.Method<&GUISkin::get_error>("get_error");
    c.Method<&GUISkin::Apply>("Apply", kPrivateMethod);
    c.Method<&GUISkin::BuildStyleCache>("BuildStyleCache", kPrivateMethod);
    c.Method<&GUISkin::GetStyle>("GetStyle");
    c.Method<&GUISkin::FindStyle>("FindStyle");
    c.Method<&GUISkin::MakeCurrent>("MakeCurrent", kPrivateMethod);
    c.Method<&GUISkin::GetEnumerator>("GetEnumerator");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUISkin::StyleEnumerator> s_StyleEnumerator(kEngineImageName, "MovraEngine", "GUISkin/StyleEnumerator",
                                                     [](ClassBuilder<GUISkin::StyleEnumerator>& c) {
    c.Implements<tressel::IEnumerator>();
    c.Field("styles", &GUISkin::StyleEnumerator::styles, tressel::kFieldPrivate);
    c.Field("currentIndex", &GUISkin::StyleEnumerator::currentIndex, tressel::kFieldPrivate);
    c.Virtual<&GUISkin::StyleEnumerator::MoveNext>("MoveNext");
    c.Virtual<&GUISkin::StyleEnumerator::get_Current>("get_Current");
    c.Virtual<&GUISkin::StyleEnumerator::Reset>("Reset");
}, tressel::kTypeSealed);

ClassDef<GUILayoutState> s_GUILayoutState(kEngineImageName, "MovraEngine", "GUILayoutState",
                                          [](ClassBuilder<GUILayoutState>& c) {
    c.Field("topContainer", &GUILayoutState::topContainer, tressel::kFieldPrivate);
    c.Field("containerStack", &GUILayoutState::containerStack, tressel::kFieldPrivate);
    c.Field("windowsContainer", &GUILayoutState::windowsContainer, tressel::kFieldPrivate);
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUILayoutUtility> s_GUILayoutUtility(kEngineImageName, "MovraEngine", "GUILayoutUtility",
                                              [](ClassBuilder<GUILayoutUtility>& c) {
    c.StaticField("storedLayouts", &GUILayoutUtility::storedLayouts, tressel::kFieldPrivate);
    c.StaticField("storedWindows", &GUILayoutUtility::storedWindows, tressel::kFieldPrivate);
    c.StaticField("activeState", &GUILayoutUtility::activeState, tressel::kFieldPrivate);
    c.StaticField("placeholderRect", &GUILayoutUtility::placeholderRect, tressel::kFieldPrivate);
    c.Method<&GUILayoutUtility::SelectLayoutState>("SelectLayoutState", kPrivateMethod);
    c.Method<&GUILayoutUtility::BeginLayout>("BeginLayout", kPrivateMethod);
    c.Method<&GUILayoutUtility::BeginWindowLayout>("BeginWindowLayout", kPrivateMethod);
    c.Method<&GUILayoutUtility::RunLayout>("RunLayout", kPrivateMethod);
    c.Method<&GUILayoutUtility::RunScreenLayout>("RunScreenLayout", kPrivateMethod);
    c.Method<&GUILayoutUtility::Internal_GetWindowRect>("Internal_GetWindowRect", kPrivateMethod);
    c.Method<&GUILayoutUtility::Internal_MoveWindow>("Internal_MoveWindow", kPrivateMethod);
    c.Method<&GUILayoutUtility::CreateContainerOfTypeObject>("CreateContainerOfType");
    c.Method<&GUILayoutUtility::BeginContainerOfTypeObject>("BeginContainer");
    c.StaticField("s_SpaceStyle", &GUILayoutUtility::s_SpaceStyle, tressel::kFieldPrivate);
    c.Method<&GUILayoutUtility::get_spaceStyle>("get_spaceStyle");
    c.Method<&GUILayoutUtility::LayoutFreeGroups>("LayoutFreeGroups", kPrivateMethod);
    c.Method<&GUILayoutUtility::LayoutOneGroup>("LayoutOneGroup", kPrivateMethod);
    c.Method<&GUILayoutUtility::EndContainer>("EndContainer");
    c.Method<static_cast<Rect (*)(GUIContent*, GUIStyle*, tressel::ArrayOf<tressel::Object*>*)>(
        &GUILayoutUtility::ReserveRect)>("ReserveRect");
    c.Method<static_cast<Rect (*)(float, float, GUIStyle*, tressel::ArrayOf<tressel::Object*>*)>(
        &GUILayoutUtility::ReserveRect)>("ReserveRect");
});

ClassDef<GUIExitSignal, tressel::Exception> s_GUIExitSignal(kEngineImageName, "MovraEngine", "GUIExitSignal",
                                                            [](ClassBuilder<GUIExitSignal>& c) {
    c.Constructor<&GUIExitSignal::Construct>();
});

ClassDef<GUIUtility> s_GUIUtility(kEngineImageName, "MovraEngine", "GUIUtility", [](ClassBuilder<GUIUtility>& c) {
    c.StaticField("activeSkinMode", &GUIUtility::activeSkinMode, tressel::kFieldPrivate);
    c.StaticField("passOwnerID", &GUIUtility::passOwnerID, tressel::kFieldPrivate);
    c.StaticField("s_PointOffset", &GUIUtility::s_PointOffset, tressel::kFieldPrivate);
    c.StaticField("s_FocusFlag", &GUIUtility::s_FocusFlag, tressel::kFieldPrivate);
    c.Method<&GUIUtility::StaticConstructor>(".cctor", kPrivateMethod);
    c.Method<&GUIUtility::BeginGUI>("BeginGUI", kPrivateMethod);
    c.Method<&GUIUtility::EndGUI>("EndGUI", kPrivateMethod);
    c.Method<&GUIUtility::EndGUIFromException>("EndGUIFromException", kPrivateMethod);
    c.Method<&GUIUtility::CheckInsideGUIPass>("CheckInsideGUIPass", kPrivateMethod);
    c.Method<&GUIUtility::GetControlID>("GetControlID");
    c.Method<&GUIUtility::GetDefaultSkin>("GetDefaultSkin", kPrivateMethod);
    c.Method<&GUIUtility::Internal_GetDefaultSkin>("Internal_GetDefaultSkin", kPrivateMethod);
    c.Method<&GUIUtility::Internal_ExitGUI>("Internal_ExitGUI", kPrivateMethod);
    c.Method<&GUIUtility::Internal_GetGUIDepth>("Internal_GetGUIDepth", kPrivateMethod);
    c.Method<&GUIUtility::get_systemCopyBuffer>("get_systemCopyBuffer");
    c.Method<&GUIUtility::set_systemCopyBuffer>("set_systemCopyBuffer");
});

ClassDef<GUISettingsRecord> s_GUISettingsRecord(kEngineImageName, "MovraEngine", "GUISettingsRecord",
                                                [](ClassBuilder<GUISettingsRecord>& c) {
    c.Field("doubleClickSelectsWord", &GUISettingsRecord::doubleClickSelectsWord, tressel::kFieldPrivate);
    c.Field("tripleClickSelectsLine", &GUISettingsRecord::tripleClickSelectsLine, tressel::kFieldPrivate);
    c.Field("cursorColor", &GUISettingsRecord::cursorColor, tressel::kFieldPrivate);
    c.Field("cursorFlashSpeed", &GUISettingsRecord::cursorFlashSpeed, tressel::kFieldPrivate);
    c.Field("selectionColor", &GUISettingsRecord::selectionColor, tressel::kFieldPrivate);
    c.Constructor<&GUISettingsRecord::Construct>();
});

ClassDef<GUI::WindowFunction, tressel::MulticastDelegate> s_WindowFunction(
    kEngineImageName, "MovraEngine", "GUI/WindowFunction", [](ClassBuilder<GUI::WindowFunction>& c) {
    c.Virtual<&GUI::WindowFunction::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUI> s_GUI(kEngineImageName, "MovraEngine", "GUI", [](ClassBuilder<GUI>& c) {
    c.StaticField("s_Skin", &GUI::s_Skin, tressel::kFieldPrivate);
    c.StaticField("boxHint", &GUI::boxHint, tressel::kFieldPrivate);
    c.Method<&GUI::get_skin>("get_skin");
    c.Method<&GUI::set_skin>("set_skin");
    c.Method<&GUI::set_backgroundColor>("set_backgroundColor");
    c.Method<&GUI::set_contentColor>("set_contentColor");
    c.Method<&GUI::set_changed>("set_changed");
    c.Method<static_cast<void (*)(Rect, String*)>(&GUI::Label)>("Label");
    c.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Label)>("Label");
    c.Method<&GUI::Box>("Box");
    c.Method<static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Button)>("Button");
    c.Method<&GUI::Window>("Window");
    c.Method<&GUI::CallWindowDelegate>("CallWindowDelegate", kPrivateMethod);
}, kStaticClass);

// Ordinal comparison that ignores case, unit by unit.
char16_t FoldCase(char16_t unit)
{
    return unit < 0xd800 ? static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit))) : unit;
}

bool SameNameIgnoringCase(const String* a, const String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->length != b->length)
        return false;
    for (int32_t i = 0; i < a->length; ++i)
        if (FoldCase(a->Chars()[i]) != FoldCase(b->Chars()[i]))
            return false;
    return true;
}

void LogWarningText(const std::string& text) { Debug::LogWarning(tressel::NewString(text.c_str())); }
void LogErrorText(const char* text) { Debug::LogError(tressel::NewString(text)); }

tressel::Hashtable* LayoutStore(bool isWindow)
{
    tressel::Hashtable*& store = isWindow ? GUILayoutUtility::storedWindows : GUILayoutUtility::storedLayouts;
    if (store == nullptr)
        store = tressel::Hashtable::New();
    return store;
}

// A stable hint for boxes; any integer other controls do not use serves.
constexpr int32_t HashName(const char* name)
{
    uint32_t hash = 5381;
    for (const char* c = name; *c != '\0'; ++c)
        hash = hash * 33u ^ static_cast<uint8_t>(*c);
    return static_cast<int32_t>(hash);
}

int32_t CurrentEventType()
{
    Event* event = Event::s_Current;
    if (event == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return event->get_type();
}

GUIStyle* StyleOrRaise(GUIStyle* style)
{
    if (style == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return style;
}

intptr_t AddressOf(GUIStyle* style) { return reinterpret_cast<intptr_t>(StyleOrRaise(style)->nativeStyle); }
} // namespace

// Set as the class initialises, before any box asks for an identifier.
constinit int32_t GUI::boxHint = HashName("Box");

// --- GUISkinSettings ---

void GUISkinSettings::Construct()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

// --- GUISkin ---

void GUISkin::Construct()
{
    m_Settings = static_cast<GUISkinSettings*>(tressel::NewObject(tressel::ClassOf<GUISkinSettings>()));
    m_Settings->Construct();
    ScriptableObject::Construct();
    m_CustomStyles = tressel::NewArrayOf<GUIStyle*>(tressel::ClassOf<GUIStyle>(), 1);
}

GUISkin* GUISkin::New()
{
    auto* skin = static_cast<GUISkin*>(tressel::NewObject(tressel::ClassOf<GUISkin>()));
    skin->Construct();
    return skin;
}

void GUISkin::OnEnable()
{
    Apply();
    tressel::List<GUIStyle*>* styles = m_CacheStyles;
    for (int32_t i = 0; i < tressel::ListCount(styles); ++i)
        tressel::ListAt(styles, i)->InternalOnAfterDeserialize();
}

void GUISkin::set_font(Font* value)
{
    m_Font = value;
    if (MovraEngine::Object::op_Equality(current, this))
        GUIStyle::SetDefaultFont(value);
    Apply();
}

GUIStyle*& GUISkin::Slot(int32_t slot) { return this->*kSlotMembers[slot - 1]; }

void GUISkin::SetSlot(int32_t slot, GUIStyle* style)
{
    Slot(slot) = style;
    Apply();
}

void GUISkin::set_customStyles(tressel::ArrayOf<GUIStyle*>* value)
{
    m_CustomStyles = value;
    Apply();
}

GUIStyle* GUISkin::get_error()
{
    if (s_Error == nullptr)
        s_Error = GUIStyle::New();
    return s_Error;
}

void GUISkin::Apply()
{
    if (m_CustomStyles == nullptr)
        Debug::Log(tressel::NewString("The skin's custom styles are missing."));
    BuildStyleCache();
}

void GUISkin::EnterCache(String* name, GUIStyle* style)
{
    for (int32_t i = 0; i < tressel::ListCount(m_CacheNames); ++i)
    {
        if (SameNameIgnoringCase(tressel::ListAt(m_CacheNames, i), name))
        {
            m_CacheStyles->items->Items()[i] = style;
            return;
        }
    }
    tressel::ListAdd(m_CacheNames, name);
    tressel::ListAdd(m_CacheStyles, style);
}

void GUISkin::BuildStyleCache()
{
    for (int32_t slot = 1; slot <= kSlotCount; ++slot)
        if (Slot(slot) == nullptr)
            Slot(slot) = GUIStyle::New();
    m_CacheNames = tressel::NewList<String*>();
    m_CacheStyles = tressel::NewList<GUIStyle*>();
    for (int32_t slot : kCacheOrder)
    {
        String* name = tressel::NewString(kSlotNames[slot - 1]);
        EnterCache(name, Slot(slot));
        Slot(slot)->set_name(name);
    }
    if (m_CustomStyles != nullptr)
    {
        for (uint32_t i = 0; i < tressel::ArrayLength(m_CustomStyles); ++i)
        {
            GUIStyle* style = m_CustomStyles->Items()[i];
            if (style != nullptr)
                EnterCache(style->get_name(), style);
        }
    }
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

GUIStyle* GUISkin::GetStyle(String* styleName)
{
    GUIStyle* style = FindStyle(styleName);
    if (style != nullptr)
        return style;
    std::string text("No style named \"");
    text.append(tressel::StringToUtf8(styleName));
    text.append("\" in skin \"");
    text.append(tressel::StringToUtf8(get_name()));
    text.push_back('"');
    // Outside a pass there is no event to name: the lookup still warns and falls back to the
    // error style rather than raising while it builds its own warning.
    if (Event::s_Current != nullptr)
    {
        text.append(", event type ");
        text.append(detail::EventTypeText(Event::s_Current->get_type()));
    }
    LogWarningText(text);
    return get_error();
}

GUIStyle* GUISkin::FindStyle(String* styleName)
{
    if (!MovraEngine::Object::op_Implicit(this))
    {
        LogErrorText("The skin to find a style in has been destroyed.");
        return nullptr;
    }
    if (m_CacheNames == nullptr)
        BuildStyleCache();
    for (int32_t i = 0; i < tressel::ListCount(m_CacheNames); ++i)
        if (SameNameIgnoringCase(tressel::ListAt(m_CacheNames, i), styleName))
            return tressel::ListAt(m_CacheStyles, i);
    return nullptr;
}

void GUISkin::MakeCurrent()
{
    current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (skinChanged != nullptr)
        skinChanged->Invoke();
}

tressel::List<GUIStyle*>* GUISkin::GetStyles()
{
    if (m_CacheNames == nullptr)
        BuildStyleCache();
    return m_CacheStyles;
}

tressel::IEnumerator* GUISkin::GetEnumerator()
{
    auto* enumerator = static_cast<StyleEnumerator*>(tressel::NewObject(tressel::ClassOf<StyleEnumerator>()));
    enumerator->styles = GetStyles();
    enumerator->currentIndex = -1;
    return enumerator;
}

bool GUISkin::StyleEnumerator::MoveNext()
{
    ++currentIndex;
    return currentIndex < tressel::ListCount(styles);
}

tressel::Object* GUISkin::StyleEnumerator::get_Current()
{
    if (currentIndex < 0 || currentIndex >= tressel::ListCount(styles))
        tressel::RaiseException("System", "InvalidOperationException", "The enumeration is not on a style.");
    return tressel::ListAt(styles, currentIndex);
}

// --- GUILayoutUtility ---

GUILayoutState* GUILayoutUtility::FindStoredState(int32_t id, bool isWindow)
{
    tressel::Hashtable* store = LayoutStore(isWindow);
    // The table matches keys other than strings by reference, and every lookup boxes its
    // identifier anew: compare the boxed values.
    tressel::Class* int32Class = tressel::ClassOf<int32_t>();
    for (int32_t i = 0; i < store->get_Count(); ++i)
    {
        tressel::Object* key = store->KeyAt(i);
        if (key != nullptr && tressel::ObjectClass(key) == int32Class &&
            *static_cast<const int32_t*>(tressel::Unbox(key)) == id)
            return static_cast<GUILayoutState*>(store->ValueAt(i));
    }
    return nullptr;
}

GUILayoutState* GUILayoutUtility::SelectLayoutState(int32_t instanceID, bool isWindow)
{
    GUILayoutState* state = FindStoredState(instanceID, isWindow);
    if (state == nullptr)
    {
        state = static_cast<GUILayoutState*>(tressel::NewObject(tressel::ClassOf<GUILayoutState>()));
        state->ownerID = instanceID;
        state->isWindow = isWindow;
        InitLayoutState(state);
        LayoutStore(isWindow)->Add(tressel::Box(tressel::ClassOf<int32_t>(), &instanceID), state);
    }
    if (activeState == nullptr)
        activeState = static_cast<GUILayoutState*>(tressel::NewObject(tressel::ClassOf<GUILayoutState>()));
    activeState->topContainer = state->topContainer;
    activeState->containerStack = state->containerStack;
    activeState->windowsContainer = state->windowsContainer;
    activeState->ownerID = state->ownerID;
    activeState->isWindow = state->isWindow;
    return state;
}


Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    return InternalCall<LAYOUT_CALL("Internal_GetWindowRect(System.Int32)"), Rect(int32_t)>(windowID);
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    InternalCall<LAYOUT_CALL("INTERNAL_CALL_Internal_MoveWindow(System.Int32,MovraEngine.Rect&)"),
                 void(int32_t, Rect*)>(windowID, &rect);
}

void GUILayoutUtility::TraceLayout(GUILayoutState* state)
{
    if (!IsGUITraceOn())
        return;
    // An owner by its object's name (instance numbers differ between runs), a window by its number.
    std::string owner = state->isWindow ? "window " + std::to_string(state->ownerID) : "an unnamed object";
    if (!state->isWindow)
    {
        const ::Object* object = FindObjectByInstanceId(state->ownerID);
        if (object != nullptr && object->GetName()[0] != 0)
            owner = object->GetName();
    }
    auto* top = static_cast<GUILayoutItem*>(state->topContainer);
    PrintGUILayoutTree(owner, tressel::StringToUtf8(top->ToString()));
}

void GUILayoutUtility::ClearStates()
{
    for (bool isWindow : {false, true})
        LayoutStore(isWindow)->Clear();
    if (activeState != nullptr)
    {
        activeState->topContainer = nullptr;
        activeState->containerStack = nullptr;
        activeState->windowsContainer = nullptr;
    }
}

int32_t GUILayoutUtility::StateCount()
{
    return LayoutStore(false)->get_Count() + LayoutStore(true)->get_Count();
}

// --- GUIUtility ---

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    activeSkinMode = skinMode;
    passOwnerID = instanceID;
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectLayoutState(instanceID, false);
        GUILayoutUtility::BeginLayout(instanceID);
    }
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    struct ExitAlways
    {
        ~ExitAlways() { Internal_ExitGUI(); }
    } exit;
    if (CurrentEventType() == kEventLayout)
    {
        if (layoutType == 1)
            GUILayoutUtility::RunLayout();
        else if (layoutType == 2)
            GUILayoutUtility::RunScreenLayout();
    }
    GUILayoutUtility::SelectLayoutState(passOwnerID, false);
    GUIContent::ClearTempCache();
}

bool GUIUtility::EndGUIFromException(tressel::Exception* exception)
{
    if (exception == nullptr)
        return false;
    tressel::Class* signal = tressel::ClassOf<GUIExitSignal>();
    const bool isSignal = tressel::ObjectClass(exception) == signal ||
                          (exception->innerException != nullptr &&
                           tressel::ObjectClass(exception->innerException) == signal);
    if (!isSignal)
        return false;
    Internal_ExitGUI();
    return true;
}

void GUIUtility::CheckInsideGUIPass()
{
    if (Internal_GetGUIDepth() <= 0)
        tressel::RaiseArgumentException("GUI calls work only during a GUI pass (from OnGUI).");
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus)
{
    return InternalCall<UTILITY_CALL("GetControlID(System.Int32,MovraEngine.FocusType)"), int32_t(int32_t, int32_t)>(
        hint, focus);
}

void GUIUtility::StaticConstructor()
{
    s_PointOffset = Vector2(0.0f, 0.0f);
    s_FocusFlag = false;
}

GUISkin* GUIUtility::GetDefaultSkin() { return Internal_GetDefaultSkin(activeSkinMode); }

GUISkin* GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return InternalCall<UTILITY_CALL("Internal_GetDefaultSkin(System.Int32)"), GUISkin*(int32_t)>(skinMode);
}

String* GUIUtility::get_systemCopyBuffer()
{
    return InternalCall<UTILITY_CALL("get_systemCopyBuffer()"), String*()>();
}

void GUIUtility::set_systemCopyBuffer(String* value)
{
    InternalCall<UTILITY_CALL("set_systemCopyBuffer(System.String)"), void(String*)>(value);
}

int32_t GUIUtility::Internal_GetGUIDepth() { return InternalCall<UTILITY_CALL("Internal_GetGUIDepth()"), int32_t()>(); }
void GUIUtility::Internal_ExitGUI() { InternalCall<UTILITY_CALL("Internal_ExitGUI()"), void()>(); }

// --- GUISettingsRecord ---

void GUISettingsRecord::Construct()
{
    doubleClickSelectsWord = true;
    tripleClickSelectsLine = true;
    cursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    cursorFlashSpeed = -1.0f;
    selectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

GUISettingsRecord* GUISettingsRecord::New()
{
    auto* record = static_cast<GUISettingsRecord*>(tressel::NewObject(tressel::ClassOf<GUISettingsRecord>()));
    record->Construct();
    return record;
}

// --- GUI ---

GUISkin* GUI::get_skin()
{
    GUIUtility::CheckInsideGUIPass();
    return s_Skin;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::CheckInsideGUIPass();
    if (!MovraEngine::Object::op_Implicit(value))
        value = GUIUtility::GetDefaultSkin();
    s_Skin = value;
    if (value != nullptr)
        value->MakeCurrent();
}

void GUI::set_backgroundColor(Color value)
{
    InternalCall<GUI_CALL("INTERNAL_set_backgroundColor(MovraEngine.Color&)"), void(Color*)>(&value);
}

void GUI::set_contentColor(Color value)
{
    InternalCall<GUI_CALL("INTERNAL_set_contentColor(MovraEngine.Color&)"), void(Color*)>(&value);
}

void GUI::set_changed(bool value) { InternalCall<GUI_CALL("set_changed(System.Boolean)"), void(bool)>(value); }

namespace
{
GUIStyle* SkinSlot(int32_t slot)
{
    GUISkin* skin = GUI::get_skin();
    if (skin == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return skin->GetSlot(slot);
}
} // namespace

void GUI::Label(Rect position, String* text) { Label(position, GUIContent::TempText(text), SkinSlot(4)); }
void GUI::Label(Rect position, String* text, GUIStyle* style) { Label(position, GUIContent::TempText(text), style); }
void GUI::Label(Rect position, GUIContent* content, GUIStyle* style) { DoLabel(position, content, AddressOf(style)); }

void GUI::DoLabel(Rect position, GUIContent* content, intptr_t style)
{
    InternalCall<GUI_CALL("INTERNAL_CALL_DoLabel(MovraEngine.Rect&,MovraEngine.GUIContent,System.IntPtr)"),
                 void(Rect*, GUIContent*, intptr_t)>(&position, content, style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckInsideGUIPass();
    // Taken in every event, so that boxes keep their place among the pass's IDs.
    const int32_t id = GUIUtility::GetControlID(boxHint, 2);
    if (CurrentEventType() == kEventRepaint)
        StyleOrRaise(style)->Draw(position, content, id, false);
}

bool GUI::Button(Rect position, String* text) { return Button(position, GUIContent::TempText(text), SkinSlot(2)); }

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    return DoButton(position, content, AddressOf(style));
}

bool GUI::DoButton(Rect position, GUIContent* content, intptr_t style)
{
    return InternalCall<GUI_CALL("INTERNAL_CALL_DoButton(MovraEngine.Rect&,MovraEngine.GUIContent,System.IntPtr)"),
                        bool(Rect*, GUIContent*, intptr_t)>(&position, content, style);
}

Rect GUI::Window(int32_t id, Rect clientRect, WindowFunction* function, String* text)
{
    GUISkin* skin = get_skin();
    return DoWindow(id, clientRect, function, GUIContent::TempText(text), SkinSlot(7), skin, true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style,
                   GUISkin* skin, bool forceRectOnLayout)
{
    return InternalCall<GUI_CALL("INTERNAL_CALL_DoWindow(System.Int32,MovraEngine.Rect&,MovraEngine.GUI/"
                                 "WindowFunction,MovraEngine.GUIContent,MovraEngine.GUIStyle,MovraEngine.GUISkin,"
                                 "System.Boolean)"),
                        Rect(int32_t, Rect*, WindowFunction*, GUIContent*, GUIStyle*, GUISkin*, bool)>(
        id, &clientRect, function, title, style, skin, forceRectOnLayout);
}

void GUI::CallWindowDelegate(WindowFunction* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    GUILayoutUtility::SelectLayoutState(id, true);
    GUISkin* keep = get_skin();
    if (CurrentEventType() == kEventLayout)
    {
        // A forced rectangle fixes the window's layout size; otherwise it lays out free.
        tressel::ArrayOf<tressel::Object*>* options = nullptr;
        if (forceRect != 0)
        {
            options = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
            options->Items()[0] = GUILayout::FixedWidth(width);
            options->Items()[1] = GUILayout::FixedHeight(height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, options);
    }
    set_skin(skin);
    if (function == nullptr)
        tressel::RaiseNullReferenceEmpty();
    function->Invoke(id);
    if (CurrentEventType() == kEventLayout)
        GUILayoutUtility::RunLayout();
    set_skin(keep);
}

namespace detail
{
void LinkIMGUISkin() {}
} // namespace detail

void RegisterMovraEngineIMGUI()
{
    RegisterMovraEngineText();
    RegisterMovraEngineRendering();
    detail::LinkIMGUIEvent();
    detail::LinkIMGUIStyles();
    detail::LinkIMGUISkin();
    detail::LinkIMGUILayout();
    detail::LinkIMGUITextEditor();
    detail::LinkIMGUIKeyStrings();
    detail::LinkIMGUIDialog();
}
} // namespace MovraEngine
