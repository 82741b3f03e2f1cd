// Native bodies of the internal calls of GUI, GUILayoutUtility, GUIUtility, GUIStyle,
// GUIStyleState and RectOffset. Styles, states and offsets are handles whose first field
// holds the record's address: records made by Init belong to the handle, the state and
// offset addresses a style hands out stay inside the style.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "Runtime/Core/Word.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "platform/tressel/Text.h"

namespace
{
// Managed GUIContent: text, image, tooltip.
struct ManagedGUIContent : tressel::Object
{
    // TempContent casts a managed object straight to this type, so these fields must stand in the
    // same order and size as in the managed class; moving one makes every native read of a content
    // pick up the wrong reference. A null text or tooltip is allowed and becomes an empty string.
    tressel::String* text;
    tressel::Object* image;
    tressel::String* tooltip;
};

// Crosses the managed boundary as four packed floats, both by address and by value as a return, so
// its layout is fixed by the managed side. The native Rectf is converted field by field in ToRect
// and FromRect, and its own layout is free to differ.
struct ManagedRect
{
    float x, y, width, height;
};

// Returns a reference to the field, so the same helper serves to read, set and clear the address.
// It does not test self; every caller here checks the handle for null first, and a new caller must
// do the same.
void*& HandleField(ScriptingObjectPtr self) { return static_cast<ManagedNativePointerHolder*>(self)->m_Ptr; }

// The records that handles own, until their clean-up frees them. A handle still alive when
// the process ends (the default skin's styles) is never finalised; listing its record keeps
// it owned rather than lost. Finalisers may run on any attached thread.
std::mutex g_OwnedRecordsMutex;
// Holds bare addresses and frees nothing itself. Keeping them as const void* lets the styles,
// states and offsets share one set; InitRecord adds an entry and CleanupRecord takes it out, both
// under the mutex above.
std::unordered_set<const void*> g_OwnedRecords;

// Makes the record behind a new handle. The null test comes before the allocation, so a bad handle
// leaves no record behind, and the code after it relies on the raise not coming back.
template <class T>
void InitRecord(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    T* record = new T();
    {
        // The inner braces limit the lock to the insertion; allocation and the write to the handle
        // happen outside it, so other threads wait only for the set.
        std::lock_guard<std::mutex> lock(g_OwnedRecordsMutex);
        g_OwnedRecords.insert(record);
    }
    HandleField(self) = record;
}

// Gives the record behind a handle as a reference, so setters built on it write into the record
// itself. The field carries no type, so the caller must name the T the handle was made for; a
// wrong T is not noticed. A handle after CleanupRecord holds null and raises here.
template <class T>
T& HandleRef(ScriptingObjectPtr self)
{
    if (self == nullptr || HandleField(self) == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    return *static_cast<T*>(HandleField(self));
}

// A style passed by address: a zero address raises as the handle check does, never read.
const GUIStyle& StyleAt(intptr_t address)
{
    // Only zero can be told apart from a real style; any other value is taken as the address of a
    // living GUIStyle, so the managed caller must keep the style alive during the call.
    if (address == 0)
        ScriptApi::RaiseNullReference("GetRef");
    return *reinterpret_cast<const GUIStyle*>(address);
}

// Reads through the pointer without a test, so the managed side must pass the address of a real
// rectangle.
Rectf ToRect(const ManagedRect* rect) { return Rectf(rect->x, rect->y, rect->width, rect->height); }
ManagedRect FromRect(const Rectf& rect) { return ManagedRect{rect.x, rect.y, rect.width, rect.height}; }

// Copies by the stored length and not up to a terminator, so a zero character inside the text is
// kept. The result is a copy and stays valid after the managed string moves or is collected.
std::u16string Utf16Of(const tressel::String* text)
{
    if (text == nullptr)
        return std::u16string();
    return std::u16string(text->Chars(), static_cast<size_t>(text->length));
}

// The shared temporary native content a managed content is turned into before a call.
const GUIContent& TempContent(ScriptingObjectPtr managed)
{
    // One object serves all calls, so a returned reference holds its content only until the next
    // TempContent call. Turning a title and then a label into native content leaves both
    // references showing the label; code that needs two contents at once must copy the first.
    static GUIContent temporary;
    if (managed == nullptr)
    {
        // Every field is replaced here, so a null content does not show the text or image left
        // from the call before.
        temporary = NullGUIContent();
        return temporary;
    }
    const ManagedGUIContent* content = static_cast<const ManagedGUIContent*>(managed);
    temporary.text = Utf16Of(content->text);
    temporary.tooltip = Utf16Of(content->tooltip);
    // The image is kept as an instance ID rather than a pointer. Unlike LiveInstanceID, this step
    // does not test the class of the object.
    temporary.image = ScriptApi::GetInstanceID(content->image);
    return temporary;
}

// The instance ID of a live object of the class (or derived); 0 for null, dead or other.
int32_t LiveInstanceID(ScriptingObjectPtr managed, int classId)
{
    const int32_t instanceID = ScriptApi::GetInstanceID(managed);
    if (instanceID == 0)
        return 0;
    // Resolving the ID shows whether the object still exists, and the class test keeps an object
    // of another kind out of the field. What is returned is the ID that came in, not the resolved
    // pointer, so nothing stored by the callers can dangle.
    return ObjectIfDerived(PPtrResolve(instanceID), classId) != nullptr ? instanceID : 0;
}

// The way back from a stored ID to a managed object, used by the getters that pair with
// LiveInstanceID. The lookup and class test are done again on each read, since the object may have
// gone after the ID was stored; such an ID reads as null.
ScriptingObjectPtr WrapperOf(int32_t instanceID, int classId)
{
    if (instanceID == 0)
        return nullptr;
    ::Object* object = ObjectIfDerived(PPtrResolve(instanceID), classId);
    // The wrapper is asked for only once the object is known to exist and to have the right class.
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// --- GUI, GUILayoutUtility, GUIUtility ---

void GUI_SetBackgroundColor(const ColorRGBAf* value) { GetGUIState().backgroundColor = *value; }
void GUI_SetContentColor(const ColorRGBAf* value) { GetGUIState().contentColor = *value; }
// The state keeps the flag as a number, so the bool is written as exactly 1 or 0.
void GUI_SetChanged(bool value) { GetGUIState().changed = value ? 1 : 0; }

// A zero style address raises while the arguments are being worked out, before GUI::DoLabel is
// entered, so nothing is drawn with it. By then the shared temporary content has already been
// overwritten.
void GUI_DoLabel(const ManagedRect* rect, ScriptingObjectPtr content, intptr_t style)
{
    const GUIContent& native = TempContent(content);
    GUI::DoLabel(GetGUIState(), ToRect(rect), native, StyleAt(style));
}

bool GUI_DoButton(const ManagedRect* rect, ScriptingObjectPtr content, intptr_t style)
{
    const GUIContent& native = TempContent(content);
    return GUI::DoButton(GetGUIState(), ToRect(rect), native, StyleAt(style));
}

// Declares a window for the current pass and returns its rectangle. The window's function runs
// later through CallWindowFunction, outside this call, so the managed objects are kept through GC
// handles instead of raw references. The handles pass to the windows layer with the declaration
// and come back to ReleaseWindowReference to be freed; this body does not free them.
ManagedRect GUI_DoWindow(int32_t id, const ManagedRect* rect, ScriptingObjectPtr function, ScriptingObjectPtr title,
                         ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect)
{
    const GUIContent& native = TempContent(title);
    GUIWindowDeclaration declaration;
    // Zero stands for no object in all three references. CallWindowFunction tests for it and
    // passes null on, so no handle is spent on a null argument.
    declaration.function = function != nullptr ? ScriptApi::NewGCHandle(function) : 0;
    declaration.skin = skin != nullptr ? ScriptApi::NewGCHandle(skin) : 0;
    declaration.style = style != nullptr ? ScriptApi::NewGCHandle(style) : 0;
    // This is the native address read once from the managed style, and it is valid only while that
    // style's record lives. Unlike HandleRef, a style whose field is empty does not raise here but
    // gives a null frame style.
    declaration.frameStyle = style != nullptr ? static_cast<const GUIStyle*>(HandleField(style)) : nullptr;
    declaration.forceRect = forceRect;
    return FromRect(GUIWindows::DoWindow(GetGUIState(), id, ToRect(rect), native, declaration));
}

ManagedRect GUILayoutUtility_GetWindowRect(int32_t id) { return FromRect(GUIWindows::GetWindowRect(GetGUIState(), id)); }

void GUILayoutUtility_MoveWindow(int32_t id, const ManagedRect* rect)
{
    GUIWindows::MoveWindow(GetGUIState(), id, ToRect(rect));
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus) { return GUIUtility::GetControlID(hint, focus); }

ScriptingStringPtr GUIUtility_GetSystemCopyBuffer()
{
    // The local string keeps the bytes alive until the managed string has been made from them.
    // Passing the size as well keeps text that contains a zero byte whole.
    const std::string text = GetSystemCopyBuffer();
    return ScriptApi::NewStringWithLength(text.data(), text.size());
}

void GUIUtility_SetSystemCopyBuffer(ScriptingStringPtr value)
{
    // Setting null stores an empty string, so StringToUtf8 is not called with a null reference.
    SetSystemCopyBuffer(value != nullptr ? ScriptApi::StringToUtf8(value) : std::string());
}

// The integer argument is ignored: whatever value the caller passes, the same default skin comes
// back, or null when there is none.
ScriptingObjectPtr GUIUtility_GetDefaultSkin(int32_t)
{
    ::Object* skin = GUIUtility::GetDefaultSkin();
    return skin != nullptr ? GetScriptingWrapper(skin) : nullptr;
}

// Has no native effect; the name is still registered below so that the managed call finds a body.
// Leaving a pass early is signalled by a managed exception, which CallWindowFunction sorts out.
void GUIUtility_ExitGUI() {}
// The number of GUI calls running, not the sort depth a finished call leaves behind.
int32_t GUIUtility_GetGUIDepth() { return HasGUIState() ? GetGUIState().guiCallDepth : 0; }

// --- GUIStyleState and RectOffset ---

void GUIStyleState_Init(ScriptingObjectPtr self) { InitRecord<GUIStyleState>(self); }

// The address is cleared first, so a second cleanup or a later member finds nothing.
template <class T>
void CleanupRecord(ScriptingObjectPtr self)
{
    // Returns quietly where HandleRef would raise, so a handle that was never initialised, or was
    // already cleaned up, can be passed here without an error.
    if (self == nullptr || HandleField(self) == nullptr)
        return;
    // The address is kept in a local because the field is emptied on the next line, while the set
    // and the delete still need it.
    T* record = static_cast<T*>(HandleField(self));
    HandleField(self) = nullptr;
    {
        // The entry must leave the set before the record is deleted. Once the memory is free,
        // another thread's InitRecord could get the same address and insert it, and a late erase
        // here would then remove the entry of that new record.
        std::lock_guard<std::mutex> lock(g_OwnedRecordsMutex);
        g_OwnedRecords.erase(record);
    }
    // T must be the type InitRecord made, since its destructor runs here. An address from
    // GUIStyle_GetStyleStatePtr or GUIStyle_GetRectOffsetPtr lies inside a style and must not
    // reach this delete.
    delete record;
}

void GUIStyleState_SetBackground(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GUIStyleState& state = HandleRef<GUIStyleState>(self);
    // Null, a destroyed texture or an object of another class is stored as 0, which
    // GUIStyleState_GetBackground reads back as null.
    state.background = LiveInstanceID(texture, Texture2D::kClassId);
}

ScriptingObjectPtr GUIStyleState_GetBackground(ScriptingObjectPtr self)
{
    return WrapperOf(HandleRef<GUIStyleState>(self).background, Texture2D::kClassId);
}

void GUIStyleState_SetTextColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    HandleRef<GUIStyleState>(self).textColor = *value;
}

void RectOffset_Init(ScriptingObjectPtr self) { InitRecord<RectOffset>(self); }

// The accessors below work on whatever record the handle points at. When that address came from
// GUIStyle_GetRectOffsetPtr, a setter changes the style's own border, margin, padding or overflow
// at once, with no copy to write back.
int32_t RectOffset_GetLeft(ScriptingObjectPtr self) { return HandleRef<RectOffset>(self).left; }
void RectOffset_SetLeft(ScriptingObjectPtr self, int32_t value) { HandleRef<RectOffset>(self).left = value; }
int32_t RectOffset_GetRight(ScriptingObjectPtr self) { return HandleRef<RectOffset>(self).right; }
void RectOffset_SetRight(ScriptingObjectPtr self, int32_t value) { HandleRef<RectOffset>(self).right = value; }
int32_t RectOffset_GetTop(ScriptingObjectPtr self) { return HandleRef<RectOffset>(self).top; }
void RectOffset_SetTop(ScriptingObjectPtr self, int32_t value) { HandleRef<RectOffset>(self).top = value; }
int32_t RectOffset_GetBottom(ScriptingObjectPtr self) { return HandleRef<RectOffset>(self).bottom; }
void RectOffset_SetBottom(ScriptingObjectPtr self, int32_t value) { HandleRef<RectOffset>(self).bottom = value; }
// Worked out on each call and not stored, so it follows every change of a side: left 4 and right 6
// give 10.
int32_t RectOffset_GetHorizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = HandleRef<RectOffset>(self);
    return offset.left + offset.right;
}
int32_t RectOffset_GetVertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = HandleRef<RectOffset>(self);
    return offset.top + offset.bottom;
}

// Shrinks a rectangle by the four sides. With left 4, right 6, top 2 and bottom 3, the rectangle
// (10, 20, 100, 50) becomes (14, 22, 90, 45). The result is not held at zero: a width of 8 becomes
// -2, and a negative side makes the rectangle grow.
ManagedRect RectOffset_Remove(ScriptingObjectPtr self, const ManagedRect* rect)
{
    const RectOffset& offset = HandleRef<RectOffset>(self);
    return ManagedRect{rect->x + static_cast<float>(offset.left), rect->y + static_cast<float>(offset.top),
                       rect->width - static_cast<float>(offset.left) - static_cast<float>(offset.right),
                       rect->height - static_cast<float>(offset.top) - static_cast<float>(offset.bottom)};
}

// --- GUIStyle ---

void GUIStyle_Init(ScriptingObjectPtr self) { InitRecord<GUIStyle>(self); }

// The record keeps the name as UTF-8, and a new managed string is made on each read.
ScriptingStringPtr GUIStyle_GetName(ScriptingObjectPtr self)
{
    const std::string& name = HandleRef<GUIStyle>(self).m_Name;
    return ScriptApi::NewStringWithLength(name.data(), name.size());
}

void GUIStyle_SetName(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    HandleRef<GUIStyle>(self).m_Name = value != nullptr ? ScriptApi::StringToUtf8(value) : std::string();
}

// Only the eight states and four offsets exist; other indices would point outside the record.
intptr_t GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle& style = HandleRef<GUIStyle>(self);
    // The position in this list is the index managed code passes, so the order must not change.
    // The second four repeat the first four for the "on" variants, four places later: index 1 is
    // m_Hover and index 5 is m_OnHover.
    GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,    &style.m_Active,   &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover,  &style.m_OnActive, &style.m_OnFocused};
    // The index is signed, so both ends are tested, and this happens before the array is read.
    if (index < 0 || index >= 8)
        ScriptApi::RaiseIndexOutOfRange("Style state index %d is outside 0 to 7.", index);
    // The address points into the style and owns nothing. It stops being valid when the style's
    // record is deleted, so whoever keeps it must keep the style too.
    return reinterpret_cast<intptr_t>(states[index]);
}

intptr_t GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle& style = HandleRef<GUIStyle>(self);
    // As with the states, the order is a contract with the managed callers: 0 border, 1 margin, 2
    // padding, 3 overflow.
    RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    if (index < 0 || index >= 4)
        ScriptApi::RaiseIndexOutOfRange("Rectangle offset index %d is outside 0 to 3.", index);
    return reinterpret_cast<intptr_t>(offsets[index]);
}

int32_t GUIStyle_GetImagePosition(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_ImagePosition; }
// Stored as given. No range test is made here or in the font size and font style setters, so code
// that reads these fields sees whatever number the script chose.
void GUIStyle_SetAlignment(ScriptingObjectPtr self, int32_t value) { HandleRef<GUIStyle>(self).m_Alignment = value; }
bool GUIStyle_GetWordWrap(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_WordWrap; }
void GUIStyle_SetWordWrap(ScriptingObjectPtr self, bool value) { HandleRef<GUIStyle>(self).m_WordWrap = value; }
void GUIStyle_SetContentOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    HandleRef<GUIStyle>(self).m_ContentOffset = *value;
}
float GUIStyle_GetFixedWidth(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_FixedWidth; }
float GUIStyle_GetFixedHeight(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_FixedHeight; }
bool GUIStyle_GetStretchWidth(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_StretchWidth; }
void GUIStyle_SetStretchWidth(ScriptingObjectPtr self, bool value) { HandleRef<GUIStyle>(self).m_StretchWidth = value; }
bool GUIStyle_GetStretchHeight(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_StretchHeight; }
void GUIStyle_SetStretchHeight(ScriptingObjectPtr self, bool value)
{
    HandleRef<GUIStyle>(self).m_StretchHeight = value;
}
void GUIStyle_SetFont(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    GUIStyle& style = HandleRef<GUIStyle>(self);
    // The font is kept by ID like a background texture, so a null or destroyed font is stored as 0
    // and GUIStyle_GetFont then returns null.
    style.m_Font = LiveInstanceID(font, Font::kClassId);
}
ScriptingObjectPtr GUIStyle_GetFont(ScriptingObjectPtr self)
{
    return WrapperOf(HandleRef<GUIStyle>(self).m_Font, Font::kClassId);
}
int32_t GUIStyle_GetFontSize(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_FontSize; }
void GUIStyle_SetFontSize(ScriptingObjectPtr self, int32_t value) { HandleRef<GUIStyle>(self).m_FontSize = value; }
int32_t GUIStyle_GetFontStyle(ScriptingObjectPtr self) { return HandleRef<GUIStyle>(self).m_FontStyle; }
void GUIStyle_SetFontStyle(ScriptingObjectPtr self, int32_t value) { HandleRef<GUIStyle>(self).m_FontStyle = value; }

// From here on the measuring and drawing calls take the style's address as a number and not its
// handle, so the check is StyleAt's and not HandleRef's.
float GUIStyle_GetLineHeight(intptr_t style) { return StyleAt(style).GetLineHeight(); }

void GUIStyle_Draw2(intptr_t style, const ManagedRect* rect, ScriptingObjectPtr content, int32_t controlID, bool on)
{
    const GUIContent& native = TempContent(content);
    StyleAt(style).Draw(GetGUIState(), ToRect(rect), native, controlID, on);
}

// Sets a value of the GUIStyle class and not of one style, so it takes no handle. Null or an
// object that is not a font passes 0 on.
void GUIStyle_SetDefaultFont(ScriptingObjectPtr font) { GUIStyle::SetDefaultFont(LiveInstanceID(font, Font::kClassId)); }

// The position goes back through the out address. A zero style raises before the assignment, which
// leaves the caller's value as it was.
void GUIStyle_GetCursorPixelPosition(intptr_t style, const ManagedRect* rect, ScriptingObjectPtr content,
                                     int32_t index, Vector2f* out)
{
    const GUIContent& native = TempContent(content);
    *out = StyleAt(style).GetCursorPixelPosition(ToRect(rect), native, index);
}

void GUIStyle_CalcSize(intptr_t style, ScriptingObjectPtr content, Vector2f* out)
{
    const GUIContent& native = TempContent(content);
    *out = StyleAt(style).CalcSize(GetGUIState(), native);
}

float GUIStyle_CalcHeight(intptr_t style, ScriptingObjectPtr content, float width)
{
    const GUIContent& native = TempContent(content);
    return StyleAt(style).CalcHeight(GetGUIState(), native, width);
}

void GUIStyle_CalcMinMaxWidth(intptr_t style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    const GUIContent& native = TempContent(content);
    // Both widths are handed on as references to the caller's variables, so the two addresses must
    // be valid. This call needs no GUI state, unlike the size and height calls above.
    StyleAt(style).CalcMinMaxWidth(native, *minWidth, *maxWidth);
}

// --- Window functions: the engine runs each window's managed function through GUI.CallWindowDelegate ---

void CallWindowFunction(GUIWindow& window, bool)
{
    // The managed method is looked up by name on each call. If it is not found, the window's
    // function is skipped without a message. The unnamed bool of the callback is not used.
    ScriptingInvocation invocation("MovraEngine.dll", "MovraEngine", "GUI", "CallWindowDelegate");
    if (!invocation.method)
        return;
    // The arguments are added in the order of the managed method's parameters: function, id, skin,
    // force flag, width, height, style. Changing the order here means changing the managed method
    // as well.
    invocation.AddObject(window.function != 0 ? ScriptApi::GCHandleTarget(window.function) : nullptr);
    invocation.AddInt(window.id);
    invocation.AddObject(window.skin != 0 ? ScriptApi::GCHandleTarget(window.skin) : nullptr);
    invocation.AddInt(window.forceRect ? 1 : 0);
    invocation.AddFloat(window.rect.width);
    invocation.AddFloat(window.rect.height);
    invocation.AddObject(window.style != 0 ? ScriptApi::GCHandleTarget(window.style) : nullptr);
    // Logging is turned off because the exception has to be examined first; with it on, the signal
    // that merely ends a pass would be logged as an error.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception == nullptr)
        return;
    // The pass's exit signal ends the window quietly; anything else is a failure to log.
    ScriptingInvocation fromException("MovraEngine.dll", "MovraEngine", "GUIUtility", "EndGUIFromException");
    fromException.AddObject(exception);
    // The exception is dropped only when the managed check ran and returned true. The
    // missing-method test comes first, so if the check cannot be found the exception is logged and
    // not lost.
    if (!fromException.method || !fromException.InvokeReturningBool())
        LogScriptingException(exception, 0, "");
}

void ReleaseWindowReference(uint32_t reference) { ScriptApi::FreeGCHandle(reference); }

// Defines one static object per body, which ties the managed name to an adapter built from the
// function's C++ signature. A parameter changed in a body therefore has to change in the managed
// declaration too. The object is named after the function, so one function can be listed only
// once.
#define BODY(name, function) InternalCallBody s_##function(name, tressel::InternalCallOf<&function>())
BODY("MovraEngine.GUI::INTERNAL_set_backgroundColor", GUI_SetBackgroundColor);
BODY("MovraEngine.GUI::INTERNAL_set_contentColor", GUI_SetContentColor);
BODY("MovraEngine.GUI::set_changed", GUI_SetChanged);
// Names starting with the upper-case INTERNAL_ belong to bodies that take structs such as
// rectangles, colours and vectors by address.
BODY("MovraEngine.GUI::INTERNAL_CALL_DoLabel", GUI_DoLabel);
BODY("MovraEngine.GUI::INTERNAL_CALL_DoButton", GUI_DoButton);
BODY("MovraEngine.GUI::INTERNAL_CALL_DoWindow", GUI_DoWindow);
BODY("MovraEngine.GUILayoutUtility::Internal_GetWindowRect", GUILayoutUtility_GetWindowRect);
BODY("MovraEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", GUILayoutUtility_MoveWindow);
BODY("MovraEngine.GUIUtility::GetControlID", GUIUtility_GetControlID);
BODY("MovraEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_GetSystemCopyBuffer);
BODY("MovraEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_SetSystemCopyBuffer);
BODY("MovraEngine.GUIUtility::Internal_GetDefaultSkin", GUIUtility_GetDefaultSkin);
BODY("MovraEngine.GUIUtility::Internal_ExitGUI", GUIUtility_ExitGUI);
BODY("MovraEngine.GUIUtility::Internal_GetGUIDepth", GUIUtility_GetGUIDepth);
BODY("MovraEngine.GUIStyleState::Init", GUIStyleState_Init);
// Written out in full because the macro pastes the function's name into a variable name, and a
// template argument in angle brackets cannot be part of one. The other two clean-ups are written
// out for the same reason.
InternalCallBody s_GUIStyleState_Cleanup("MovraEngine.GUIStyleState::Cleanup",
                                         tressel::InternalCallOf<&CleanupRecord<GUIStyleState>>());
BODY("MovraEngine.GUIStyleState::SetBackgroundInternal", GUIStyleState_SetBackground);
BODY("MovraEngine.GUIStyleState::GetBackgroundInternal", GUIStyleState_GetBackground);
BODY("MovraEngine.GUIStyleState::INTERNAL_set_textColor", GUIStyleState_SetTextColor);
BODY("MovraEngine.RectOffset::Init", RectOffset_Init);
InternalCallBody s_RectOffset_Cleanup("MovraEngine.RectOffset::Cleanup",
                                      tressel::InternalCallOf<&CleanupRecord<RectOffset>>());
BODY("MovraEngine.RectOffset::get_left", RectOffset_GetLeft);
BODY("MovraEngine.RectOffset::set_left", RectOffset_SetLeft);
BODY("MovraEngine.RectOffset::get_right", RectOffset_GetRight);
BODY("MovraEngine.RectOffset::set_right", RectOffset_SetRight);
BODY("MovraEngine.RectOffset::get_top", RectOffset_GetTop);
BODY("MovraEngine.RectOffset::set_top", RectOffset_SetTop);
BODY("MovraEngine.RectOffset::get_bottom", RectOffset_GetBottom);
BODY("MovraEngine.RectOffset::set_bottom", RectOffset_SetBottom);
BODY("MovraEngine.RectOffset::get_horizontal", RectOffset_GetHorizontal);
BODY("MovraEngine.RectOffset::get_vertical", RectOffset_GetVertical);
BODY("MovraEngine.RectOffset::INTERNAL_CALL_Remove", RectOffset_Remove);
BODY("MovraEngine.GUIStyle::Init", GUIStyle_Init);
InternalCallBody s_GUIStyle_Cleanup("MovraEngine.GUIStyle::Cleanup",
                                    tressel::InternalCallOf<&CleanupRecord<GUIStyle>>());
BODY("MovraEngine.GUIStyle::get_name", GUIStyle_GetName);
BODY("MovraEngine.GUIStyle::set_name", GUIStyle_SetName);
BODY("MovraEngine.GUIStyle::GetStyleStatePtr", GUIStyle_GetStyleStatePtr);
BODY("MovraEngine.GUIStyle::GetRectOffsetPtr", GUIStyle_GetRectOffsetPtr);
BODY("MovraEngine.GUIStyle::get_imagePosition", GUIStyle_GetImagePosition);
BODY("MovraEngine.GUIStyle::set_alignment", GUIStyle_SetAlignment);
BODY("MovraEngine.GUIStyle::get_wordWrap", GUIStyle_GetWordWrap);
BODY("MovraEngine.GUIStyle::set_wordWrap", GUIStyle_SetWordWrap);
BODY("MovraEngine.GUIStyle::INTERNAL_set_contentOffset", GUIStyle_SetContentOffset);
BODY("MovraEngine.GUIStyle::get_fixedWidth", GUIStyle_GetFixedWidth);
BODY("MovraEngine.GUIStyle::get_fixedHeight", GUIStyle_GetFixedHeight);
BODY("MovraEngine.GUIStyle::get_stretchWidth", GUIStyle_GetStretchWidth);
BODY("MovraEngine.GUIStyle::set_stretchWidth", GUIStyle_SetStretchWidth);
BODY("MovraEngine.GUIStyle::get_stretchHeight", GUIStyle_GetStretchHeight);
BODY("MovraEngine.GUIStyle::set_stretchHeight", GUIStyle_SetStretchHeight);
// The string is the name managed code calls by and need not match the C++ function; here the two
// differ, and it is the string that must stay as it is.
BODY("MovraEngine.GUIStyle::SetFontInternal", GUIStyle_SetFont);
BODY("MovraEngine.GUIStyle::GetFontInternal", GUIStyle_GetFont);
BODY("MovraEngine.GUIStyle::get_fontSize", GUIStyle_GetFontSize);
BODY("MovraEngine.GUIStyle::set_fontSize", GUIStyle_SetFontSize);
BODY("MovraEngine.GUIStyle::get_fontStyle", GUIStyle_GetFontStyle);
BODY("MovraEngine.GUIStyle::set_fontStyle", GUIStyle_SetFontStyle);
BODY("MovraEngine.GUIStyle::Internal_GetLineHeight", GUIStyle_GetLineHeight);
BODY("MovraEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", GUIStyle_Draw2);
BODY("MovraEngine.GUIStyle::SetDefaultFont", GUIStyle_SetDefaultFont);
BODY("MovraEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", GUIStyle_GetCursorPixelPosition);
BODY("MovraEngine.GUIStyle::Internal_CalcSize", GUIStyle_CalcSize);
BODY("MovraEngine.GUIStyle::Internal_CalcHeight", GUIStyle_CalcHeight);
BODY("MovraEngine.GUIStyle::Internal_CalcMinMaxWidth", GUIStyle_CalcMinMaxWidth);
#undef BODY
} // namespace

void InstallGUIWindowFunctionCalls()
{
    // The two callbacks belong together: one reads the GC handles that GUI_DoWindow made, the
    // other frees them. Installing only the first would leave the handles with no way to be
    // released.
    GUIWindowCallbacks callbacks;
    callbacks.callWindowFunction = &CallWindowFunction;
    callbacks.releaseReference = &ReleaseWindowReference;
    SetGUIWindowCallbacks(callbacks);
}
