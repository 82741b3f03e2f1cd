// What a control shows (GUIContent with its shared temporaries) and how it looks: styles
// that own a native record, and the state and offset views a style caches over its parts.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

// The four shared contents start out null and are made together by EnsureContentStatics on the
// first call that needs one of them, so code in this file goes through that helper before touching
// them.
GUIContent* GUIContent::none = nullptr;
GUIContent* GUIContent::tempText = nullptr;
GUIContent* GUIContent::tempImage = nullptr;
GUIContent* GUIContent::tempTextImage = nullptr;
// Filled by get_none on its first call, separately from the GUIContent statics.
GUIStyle* GUIStyle::s_None = nullptr;

namespace
{
// These macros rely on the compiler joining adjacent string literals, so their argument must
// itself be a literal. STYLE_CALL("Init()") becomes "MovraEngine.GUIStyle::Init()". The result is
// the key of an internal call, so its spelling, parameter types included, is part of the binding.
#define STYLE_CALL(name) "MovraEngine.GUIStyle::" name
#define STATE_CALL(name) "MovraEngine.GUIStyleState::" name
#define OFFSET_CALL(name) "MovraEngine.RectOffset::" name

// A namespace-scope object, so the class is described during static initialisation. The strings
// are the names script code sees and the member pointers are what they reach, so renaming a C++
// member leaves the script name alone while editing a string changes it.
ClassDef<GUIContent> s_GUIContent(kEngineImageName, "MovraEngine", "GUIContent", [](ClassBuilder<GUIContent>& c) {
    c.Field("text", &GUIContent::m_Text, tressel::kFieldPrivate);
    c.Field("image", &GUIContent::m_Image, tressel::kFieldPrivate);
    c.Field("tooltip", &GUIContent::m_Tooltip, tressel::kFieldPrivate);
    c.StaticField("none", &GUIContent::none);
    c.StaticField("tempText", &GUIContent::tempText, tressel::kFieldPrivate);
    c.StaticField("tempImage", &GUIContent::tempImage, tressel::kFieldPrivate);
    c.StaticField("tempTextImage", &GUIContent::tempTextImage, tressel::kFieldPrivate);
    // Construct is overloaded, so each cast picks one signature. Without it the compiler could not
    // tell which overload the template argument means.
    c.Constructor<static_cast<void (GUIContent::*)()>(&GUIContent::Construct)>();
    c.Constructor<static_cast<void (GUIContent::*)(String*)>(&GUIContent::Construct)>();
    c.Constructor<static_cast<void (GUIContent::*)(GUIContent*)>(&GUIContent::Construct)>();
    c.Method<&GUIContent::get_text>("get_text");
    c.Method<&GUIContent::set_text>("set_text");
    c.Method<&GUIContent::get_image>("get_image");
    c.Method<&GUIContent::set_image>("set_image");
    c.Method<&GUIContent::get_tooltip>("get_tooltip");
    c.Method<&GUIContent::set_tooltip>("set_tooltip");
    c.Method<&GUIContent::TempText>("TempText");
    c.Method<&GUIContent::TempImage>("TempImage");
    c.Method<&GUIContent::ClearTempCache>("ClearTempCache");
    c.Method<&GUIContent::get_none>("get_none");
});

ClassDef<GUIStyleState> s_GUIStyleState(kEngineImageName, "MovraEngine", "GUIStyleState",
                                        [](ClassBuilder<GUIStyleState>& c) {
    c.Field("nativeState", &GUIStyleState::nativeState, tressel::kFieldPrivate);
    c.Field("sourceStyle", &GUIStyleState::sourceStyle, tressel::kFieldPrivate);
    c.Field("backgroundRef", &GUIStyleState::backgroundRef, tressel::kFieldPrivate);
    c.Constructor<static_cast<void (GUIStyleState::*)()>(&GUIStyleState::Construct)>();
    // Describes the constructor that makes a view over a style's state. The one above it makes a
    // state with a record of its own.
    c.Constructor<static_cast<void (GUIStyleState::*)(GUIStyle*, intptr_t)>(&GUIStyleState::Construct)>();
    c.Finalizer<&GUIStyleState::Finalize>();
    c.Method<&GUIStyleState::RefreshBackground>("RefreshBackground", kPrivateMethod);
    c.Method<&GUIStyleState::get_background>("get_background");
    c.Method<&GUIStyleState::set_background>("set_background");
    c.Method<&GUIStyleState::set_textColor>("set_textColor");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<RectOffset> s_RectOffset(kEngineImageName, "MovraEngine", "RectOffset", [](ClassBuilder<RectOffset>& c) {
    c.Field("nativeOffsets", &RectOffset::nativeOffsets, tressel::kFieldPrivate);
    c.Field("sourceStyle", &RectOffset::sourceStyle, tressel::kFieldPrivate);
    c.Constructor<static_cast<void (RectOffset::*)()>(&RectOffset::Construct)>();
    c.Constructor<static_cast<void (RectOffset::*)(GUIStyle*, intptr_t)>(&RectOffset::Construct)>();
    c.Constructor<static_cast<void (RectOffset::*)(int32_t, int32_t, int32_t, int32_t)>(&RectOffset::Construct)>();
    c.Finalizer<&RectOffset::Finalize>();
    c.Method<&RectOffset::get_left>("get_left");
    c.Method<&RectOffset::set_left>("set_left");
    c.Method<&RectOffset::get_right>("get_right");
    c.Method<&RectOffset::set_right>("set_right");
    c.Method<&RectOffset::get_top>("get_top");
    c.Method<&RectOffset::set_top>("set_top");
    c.Method<&RectOffset::get_bottom>("get_bottom");
    c.Method<&RectOffset::set_bottom>("set_bottom");
    c.Method<&RectOffset::get_horizontal>("get_horizontal");
    c.Method<&RectOffset::get_vertical>("get_vertical");
    c.Method<&RectOffset::Remove>("Remove");
    c.Virtual<&RectOffset::ToString>("ToString");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUIStyle> s_GUIStyle(kEngineImageName, "MovraEngine", "GUIStyle", [](ClassBuilder<GUIStyle>& c) {
    c.Field("nativeStyle", &GUIStyle::nativeStyle, tressel::kFieldPrivate);
    c.Field("fontRef", &GUIStyle::fontRef, tressel::kFieldPrivate);
    c.StaticField("s_None", &GUIStyle::s_None, tressel::kFieldPrivate);
    c.Constructor<&GUIStyle::Construct>();
    c.Finalizer<&GUIStyle::Finalize>();
    c.Method<&GUIStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", kPrivateMethod);
    c.Method<&GUIStyle::get_name>("get_name");
    c.Method<&GUIStyle::set_name>("set_name");
    c.Method<&GUIStyle::get_normal>("get_normal");
    c.Method<&GUIStyle::get_hover>("get_hover");
    c.Method<&GUIStyle::get_active>("get_active");
    c.Method<&GUIStyle::get_focused>("get_focused");
    c.Method<&GUIStyle::get_onNormal>("get_onNormal");
    c.Method<&GUIStyle::get_onHover>("get_onHover");
    c.Method<&GUIStyle::get_onActive>("get_onActive");
    c.Method<&GUIStyle::get_onFocused>("get_onFocused");
    c.Method<&GUIStyle::get_border>("get_border");
    c.Method<&GUIStyle::get_margin>("get_margin");
    c.Method<&GUIStyle::get_padding>("get_padding");
    c.Method<&GUIStyle::get_imagePosition>("get_imagePosition");
    c.Method<&GUIStyle::set_alignment>("set_alignment");
    c.Method<&GUIStyle::get_wordWrap>("get_wordWrap");
    c.Method<&GUIStyle::set_wordWrap>("set_wordWrap");
    c.Method<&GUIStyle::set_contentOffset>("set_contentOffset");
    c.Method<&GUIStyle::get_fixedWidth>("get_fixedWidth");
    c.Method<&GUIStyle::get_fixedHeight>("get_fixedHeight");
    c.Method<&GUIStyle::get_stretchWidth>("get_stretchWidth");
    c.Method<&GUIStyle::set_stretchWidth>("set_stretchWidth");
    c.Method<&GUIStyle::get_stretchHeight>("get_stretchHeight");
    c.Method<&GUIStyle::set_stretchHeight>("set_stretchHeight");
    c.Method<&GUIStyle::get_font>("get_font");
    c.Method<&GUIStyle::set_font>("set_font");
    c.Method<&GUIStyle::get_fontSize>("get_fontSize");
    c.Method<&GUIStyle::set_fontSize>("set_fontSize");
    c.Method<&GUIStyle::get_fontStyle>("get_fontStyle");
    c.Method<&GUIStyle::set_fontStyle>("set_fontStyle");
    c.Method<&GUIStyle::get_lineHeight>("get_lineHeight");
    // Both overloads share the name "Draw" and differ only in the trailing bool, so the casts are
    // what keep the two entries apart.
    c.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t)>(&GUIStyle::Draw)>("Draw");
    c.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool)>(&GUIStyle::Draw)>("Draw");
    c.Method<&GUIStyle::SetDefaultFont>("SetDefaultFont");
    c.Method<&GUIStyle::get_none>("get_none");
    c.Method<&GUIStyle::GetCursorPixelPosition>("GetCursorPixelPosition");
    c.Method<&GUIStyle::CalcSize>("CalcSize");
    c.Method<&GUIStyle::CalcHeight>("CalcHeight");
    // The layout asks by method, style code by property: both name the one test.
    c.Method<&GUIStyle::IsHeightWidthDependent>("IsHeightWidthDependent");
    c.Method<&GUIStyle::IsHeightWidthDependent>("get_heightDependsOnWidth");
    c.Method<&GUIStyle::CalcMinMaxWidth>("CalcMinMaxWidth");
    c.Virtual<&GUIStyle::ToString>("ToString");
    c.Method<&GUIStyle::op_Implicit>("op_Implicit");
});

void LogText(const char* text) { Debug::LogError(tressel::NewString(text)); }

// Several native calls take the record's address as a System.IntPtr instead of the style object.
// This reads the field straight from the style, so the style must be non-null and already
// constructed.
intptr_t StyleAddress(GUIStyle* style) { return reinterpret_cast<intptr_t>(style->nativeStyle); }
} // namespace

// --- GUIContent ---

void GUIContent::Construct()
{
    // Text and tooltip begin as empty strings rather than null, so a fresh content can be read
    // without a null check. Only the image starts as null.
    m_Text = tressel::NewString("");
    m_Image = nullptr;
    m_Tooltip = tressel::NewString("");
}

void GUIContent::Construct(String* text)
{
    // Runs the default setup first so that image and tooltip hold their defaults. The text is then
    // stored as given, so a null argument replaces the empty string with null.
    Construct();
    m_Text = text;
}

void GUIContent::Construct(GUIContent* source)
{
    Construct();
    // The source is tested before any of its fields is read, and a null source raises the null
    // reference error instead of yielding an empty content.
    if (source == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // A shallow copy: both contents refer to the same strings and the same texture. Assigning a
    // new text or image to one afterwards does not change the other.
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}

// NewObject is followed by an explicit Construct call here, as in the other New helpers of this
// file. Code that allocates one of these classes by hand has to make the same two steps.
GUIContent* GUIContent::New()
{
    auto* content = static_cast<GUIContent*>(tressel::NewObject(tressel::ClassOf<GUIContent>()));
    content->Construct();
    return content;
}

namespace
{
// The class initialiser's statics, in their order.
void EnsureContentStatics()
{
    // The one field none stands for all four: once it is set, the others are taken to exist as
    // well. A shared content added here must be created in this same block, or it would stay null.
    if (GUIContent::none != nullptr)
        return;
    GUIContent::none = GUIContent::New();
    GUIContent::tempText = GUIContent::New();
    GUIContent::tempImage = GUIContent::New();
    GUIContent::tempTextImage = GUIContent::New();
}
} // namespace

// Hands out one shared object instead of allocating per call, so the result holds only until the
// next call. After TempText("A") and then TempText("B"), both returned pointers are the same
// object and its text is "B". Use it at once, and copy it if it has to be kept.
GUIContent* GUIContent::TempText(String* text)
{
    EnsureContentStatics();
    tempText->m_Text = text;
    return tempText;
}

// Works as TempText does but on its own object, so a temporary text and a temporary image can be
// in use side by side without overwriting each other.
GUIContent* GUIContent::TempImage(Texture* image)
{
    EnsureContentStatics();
    tempImage->m_Image = image;
    return tempImage;
}

void GUIContent::ClearTempCache()
{
    EnsureContentStatics();
    // Drops the references so the shared objects no longer hold the last text or texture. The text
    // becomes null here, not the empty string that Construct gave it, and stays so until the next
    // TempText. Tooltips are left as they are.
    tempText->m_Text = nullptr;
    tempImage->m_Image = nullptr;
    tempTextImage->m_Text = nullptr;
    tempTextImage->m_Image = nullptr;
}

GUIContent* GUIContent::get_none()
{
    EnsureContentStatics();
    return none;
}

// --- GUIStyleState ---

void GUIStyleState::Construct()
{
    // A null sourceStyle marks this object as the owner of its native record. Finalize decides by
    // this field alone whether to clean up.
    sourceStyle = nullptr;
    InternalCall<STATE_CALL("Init()"), void(GUIStyleState*)>(this);
}

void GUIStyleState::Construct(GUIStyle* source, intptr_t address)
{
    // A non-null source turns this object into a view: the record at the address belongs to the
    // style, and Finalize will leave it alone. Passing null here would make the object count as an
    // owner.
    sourceStyle = source;
    // The address has to be stored before RefreshBackground, because that call receives only this
    // object and has no other way to learn which record is meant.
    nativeState = reinterpret_cast<void*>(address);
    RefreshBackground();
}

// A view never releases its style's state.
void GUIStyleState::Finalize()
{
    if (sourceStyle == nullptr)
        InternalCall<STATE_CALL("Cleanup()"), void(GUIStyleState*)>(this);
}

void GUIStyleState::RefreshBackground()
{
    // Copies the native record's background into the managed field. It must run again whenever the
    // record changes by a route other than set_background, as InternalOnAfterDeserialize does
    // after loading.
    backgroundRef = InternalCall<STATE_CALL("GetBackgroundInternal()"), Texture2D*(GUIStyleState*)>(this);
}

void GUIStyleState::set_background(Texture2D* value)
{
    // The native record and the managed reference are written as a pair. Setting just one of them
    // would leave backgroundRef naming a different texture from the one in the record.
    InternalCall<STATE_CALL("SetBackgroundInternal(MovraEngine.Texture2D)"), void(GUIStyleState*, Texture2D*)>(this,
                                                                                                              value);
    backgroundRef = value;
}

void GUIStyleState::set_textColor(Color value)
{
    // The native signature takes the colour by reference, so the address of the by-value parameter
    // is passed. That address is valid only while this call runs.
    InternalCall<STATE_CALL("INTERNAL_set_textColor(MovraEngine.Color&)"), void(GUIStyleState*, Color*)>(this, &value);
}

// --- RectOffset ---

void RectOffset::Construct()
{
    // The same ownership rule as in GUIStyleState: null means this object owns its record and must
    // release it in Finalize.
    sourceStyle = nullptr;
    InternalCall<OFFSET_CALL("Init()"), void(RectOffset*)>(this);
}

void RectOffset::Construct(GUIStyle* source, intptr_t address)
{
    // Unlike a state view, nothing is fetched at this point, since no offset value is kept on the
    // managed side.
    sourceStyle = source;
    nativeOffsets = reinterpret_cast<void*>(address);
}

void RectOffset::Construct(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // The record must exist before the setters run, as each of them writes into it. The argument
    // order is left, right, top, bottom, so (1, 2, 3, 4) gives left 1, right 2, top 3 and bottom
    // 4.
    Construct();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

RectOffset* RectOffset::New(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    auto* offset = static_cast<RectOffset*>(tressel::NewObject(tressel::ClassOf<RectOffset>()));
    offset->Construct(left, right, top, bottom);
    return offset;
}

void RectOffset::Finalize()
{
    // Only an offset that made its own record cleans it up. For a view this would release memory
    // that is part of a living style.
    if (sourceStyle == nullptr)
        InternalCall<OFFSET_CALL("Cleanup()"), void(RectOffset*)>(this);
}

// The accessors from here to get_vertical go to the native record on every call and cache nothing.
// A view from GetOffset therefore reads and changes the style's own values directly.
int32_t RectOffset::get_left() { return InternalCall<OFFSET_CALL("get_left()"), int32_t(RectOffset*)>(this); }
void RectOffset::set_left(int32_t v) { InternalCall<OFFSET_CALL("set_left(System.Int32)"), void(RectOffset*, int32_t)>(this, v); }
int32_t RectOffset::get_right() { return InternalCall<OFFSET_CALL("get_right()"), int32_t(RectOffset*)>(this); }
void RectOffset::set_right(int32_t v) { InternalCall<OFFSET_CALL("set_right(System.Int32)"), void(RectOffset*, int32_t)>(this, v); }
int32_t RectOffset::get_top() { return InternalCall<OFFSET_CALL("get_top()"), int32_t(RectOffset*)>(this); }
void RectOffset::set_top(int32_t v) { InternalCall<OFFSET_CALL("set_top(System.Int32)"), void(RectOffset*, int32_t)>(this, v); }
int32_t RectOffset::get_bottom() { return InternalCall<OFFSET_CALL("get_bottom()"), int32_t(RectOffset*)>(this); }
void RectOffset::set_bottom(int32_t v)
{
    InternalCall<OFFSET_CALL("set_bottom(System.Int32)"), void(RectOffset*, int32_t)>(this, v);
}
int32_t RectOffset::get_horizontal() { return InternalCall<OFFSET_CALL("get_horizontal()"), int32_t(RectOffset*)>(this); }
int32_t RectOffset::get_vertical() { return InternalCall<OFFSET_CALL("get_vertical()"), int32_t(RectOffset*)>(this); }

Rect RectOffset::Remove(Rect rect)
{
    // The rectangle was passed by value, so the caller's copy stays unchanged and the outcome
    // comes back as the return value.
    return InternalCall<OFFSET_CALL("INTERNAL_CALL_Remove(MovraEngine.RectOffset,MovraEngine.Rect&)"),
                        Rect(RectOffset*, Rect*)>(this, &rect);
}

String* RectOffset::ToString()
{
    char text[128];
    // The buffer cannot overflow: the fixed text takes 39 characters and four 32-bit numbers at
    // most 11 each, which makes 83 plus the terminator. Longer wording has to be checked against
    // the 128 bytes, since snprintf would cut it off without notice.
    std::snprintf(text, sizeof(text), "RectOffset left %d, right %d, top %d, bottom %d", get_left(), get_right(),
                  get_top(), get_bottom());
    return tressel::NewString(text);
}

// --- GUIStyle ---

void GUIStyle::Construct() { InternalCall<STYLE_CALL("Init()"), void(GUIStyle*)>(this); }

GUIStyle* GUIStyle::New()
{
    auto* style = static_cast<GUIStyle*>(tressel::NewObject(tressel::ClassOf<GUIStyle>()));
    style->Construct();
    return style;
}

// There is no ownership test as in the state and offset classes, because a style is never a view:
// Construct always has Init set up a record for it.
void GUIStyle::Finalize() { InternalCall<STYLE_CALL("Cleanup()"), void(GUIStyle*)>(this); }

void GUIStyle::InternalOnAfterDeserialize()
{
    // Loading fills the native record without going through set_font or set_background, so the
    // managed references are read back from it here.
    fontRef = InternalCall<STYLE_CALL("GetFontInternal()"), Font*(GUIStyle*)>(this);
    // GetState creates any view that does not exist yet, so after this loop all kStateCount states
    // are cached and have a current background.
    for (int32_t index = 0; index < kStateCount; ++index)
        GetState(index)->RefreshBackground();
}

String* GUIStyle::get_name() { return InternalCall<STYLE_CALL("get_name()"), String*(GUIStyle*)>(this); }
void GUIStyle::set_name(String* value)
{
    InternalCall<STYLE_CALL("set_name(System.String)"), void(GUIStyle*, String*)>(this, value);
}

// Creates the view on first request and returns the same object from then on, so changes made
// through one getter's result are seen by later callers. The index is used unchecked and must lie
// between 0 and kStateCount - 1.
GUIStyleState* GUIStyle::GetState(int32_t index)
{
    if (m_States[index] == nullptr)
    {
        // The address is asked for once and then kept in the view, so the cached view relies on
        // the record staying in place for as long as the style does.
        const intptr_t address =
            InternalCall<STYLE_CALL("GetStyleStatePtr(System.Int32)"), intptr_t(GUIStyle*, int32_t)>(this, index);
        auto* state = static_cast<GUIStyleState*>(tressel::NewObject(tressel::ClassOf<GUIStyleState>()));
        // Passing this makes the state a view. The parameterless Construct would give it a record
        // of its own, and edits to it would never reach the style.
        state->Construct(this, address);
        m_States[index] = state;
    }
    return m_States[index];
}

// The same lazy caching as GetState, with a separate index range for the offsets. The number
// selects both the cache slot and the native part, so the two numberings must agree.
RectOffset* GUIStyle::GetOffset(int32_t index)
{
    if (m_Offsets[index] == nullptr)
    {
        const intptr_t address =
            InternalCall<STYLE_CALL("GetRectOffsetPtr(System.Int32)"), intptr_t(GUIStyle*, int32_t)>(this, index);
        auto* offset = static_cast<RectOffset*>(tressel::NewObject(tressel::ClassOf<RectOffset>()));
        offset->Construct(this, address);
        m_Offsets[index] = offset;
    }
    return m_Offsets[index];
}

int32_t GUIStyle::get_imagePosition() { return InternalCall<STYLE_CALL("get_imagePosition()"), int32_t(GUIStyle*)>(this); }
void GUIStyle::set_alignment(int32_t value)
{
    InternalCall<STYLE_CALL("set_alignment(MovraEngine.TextAnchor)"), void(GUIStyle*, int32_t)>(this, value);
}
bool GUIStyle::get_wordWrap() { return InternalCall<STYLE_CALL("get_wordWrap()"), bool(GUIStyle*)>(this); }
void GUIStyle::set_wordWrap(bool value)
{
    InternalCall<STYLE_CALL("set_wordWrap(System.Boolean)"), void(GUIStyle*, bool)>(this, value);
}
void GUIStyle::set_contentOffset(Vector2 value)
{
    // Like the other struct arguments, the vector travels by address, matching the Vector2& in the
    // signature string.
    InternalCall<STYLE_CALL("INTERNAL_set_contentOffset(MovraEngine.Vector2&)"), void(GUIStyle*, Vector2*)>(this,
                                                                                                            &value);
}
float GUIStyle::get_fixedWidth() { return InternalCall<STYLE_CALL("get_fixedWidth()"), float(GUIStyle*)>(this); }
float GUIStyle::get_fixedHeight() { return InternalCall<STYLE_CALL("get_fixedHeight()"), float(GUIStyle*)>(this); }
bool GUIStyle::get_stretchWidth() { return InternalCall<STYLE_CALL("get_stretchWidth()"), bool(GUIStyle*)>(this); }
void GUIStyle::set_stretchWidth(bool value)
{
    InternalCall<STYLE_CALL("set_stretchWidth(System.Boolean)"), void(GUIStyle*, bool)>(this, value);
}
bool GUIStyle::get_stretchHeight() { return InternalCall<STYLE_CALL("get_stretchHeight()"), bool(GUIStyle*)>(this); }
void GUIStyle::set_stretchHeight(bool value)
{
    InternalCall<STYLE_CALL("set_stretchHeight(System.Boolean)"), void(GUIStyle*, bool)>(this, value);
}

// Read from the record each time, so a loaded or changed font shows at once.
Font* GUIStyle::get_font() { return InternalCall<STYLE_CALL("GetFontInternal()"), Font*(GUIStyle*)>(this); }
void GUIStyle::set_font(Font* value)
{
    // Record first, then the managed reference. get_font reads only the record, so updating
    // fontRef alone would not change the font it reports.
    InternalCall<STYLE_CALL("SetFontInternal(MovraEngine.Font)"), void(GUIStyle*, Font*)>(this, value);
    fontRef = value;
}
int32_t GUIStyle::get_fontSize() { return InternalCall<STYLE_CALL("get_fontSize()"), int32_t(GUIStyle*)>(this); }
void GUIStyle::set_fontSize(int32_t value)
{
    InternalCall<STYLE_CALL("set_fontSize(System.Int32)"), void(GUIStyle*, int32_t)>(this, value);
}
int32_t GUIStyle::get_fontStyle() { return InternalCall<STYLE_CALL("get_fontStyle()"), int32_t(GUIStyle*)>(this); }
void GUIStyle::set_fontStyle(int32_t value)
{
    InternalCall<STYLE_CALL("set_fontStyle(MovraEngine.FontStyle)"), void(GUIStyle*, int32_t)>(this, value);
}

// Halves go to the even neighbour (the default rounding mode).
float GUIStyle::get_lineHeight()
{
    const float height =
        InternalCall<STYLE_CALL("Internal_GetLineHeight(System.IntPtr)"), float(intptr_t)>(StyleAddress(this));
    // For example, 12.5 becomes 12, 13.5 becomes 14 and 13.2 becomes 13. Callers get a whole
    // number, still typed as float.
    return std::nearbyint(height);
}

// The short form is the long one with on set to false, so the null check lives in one place.
void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    // Missing content is logged as an error and nothing is drawn. No exception is raised, so the
    // caller's remaining code still runs.
    if (content == nullptr)
    {
        LogText("GUIStyle.Draw was given no content (GUIContent.none draws none).");
        return;
    }
    // This call takes the record's address instead of the style object, and the order of its
    // arguments must follow the signature string.
    InternalCall<STYLE_CALL("INTERNAL_CALL_Internal_Draw2(System.IntPtr,MovraEngine.Rect&,MovraEngine.GUIContent,"
                            "System.Int32,System.Boolean)"),
                 void(intptr_t, Rect*, GUIContent*, int32_t, bool)>(StyleAddress(this), &position, content, controlID,
                                                                    on);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // No style is passed, so this is a setting for styles in general and not for one of them.
    InternalCall<STYLE_CALL("SetDefaultFont(MovraEngine.Font)"), void(Font*)>(font);
}

GUIStyle* GUIStyle::get_none()
{
    // Created on first use and shared by all callers afterwards. A change made to the returned
    // style is therefore seen everywhere the none style is used.
    if (s_None == nullptr)
        s_None = New();
    return s_None;
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 result;
    // The native call returns nothing and writes the position through its last argument, which is
    // why a local is passed by address and then returned. CalcSize follows the same pattern.
    InternalCall<STYLE_CALL("INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,MovraEngine.Rect&,"
                            "MovraEngine.GUIContent,System.Int32,MovraEngine.Vector2&)"),
                 void(intptr_t, Rect*, GUIContent*, int32_t, Vector2*)>(StyleAddress(this), &position, content,
                                                                       cursorStringIndex, &result);
    return result;
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 result;
    InternalCall<STYLE_CALL("Internal_CalcSize(System.IntPtr,MovraEngine.GUIContent,MovraEngine.Vector2&)"),
                 void(intptr_t, GUIContent*, Vector2*)>(StyleAddress(this), content, &result);
    return result;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    // The answer is for the given width only, so a layout that changes the width of a control has
    // to ask again where IsHeightWidthDependent is true.
    return InternalCall<STYLE_CALL("Internal_CalcHeight(System.IntPtr,MovraEngine.GUIContent,System.Single)"),
                        float(intptr_t, GUIContent*, float)>(StyleAddress(this), content, width);
}

bool GUIStyle::IsHeightWidthDependent()
{
    // The height varies with width only if it is not fixed, text wraps and the image position is
    // not 2. A fixedHeight of 0 counts as not fixed, so a style with fixedHeight 20 gives false at
    // once, without the other two being read.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    // The references become plain pointers for the native side, which writes both results. This
    // method gives them no values of its own.
    InternalCall<STYLE_CALL("Internal_CalcMinMaxWidth(System.IntPtr,MovraEngine.GUIContent,System.Single&,"
                            "System.Single&)"),
                 void(intptr_t, GUIContent*, float*, float*)>(StyleAddress(this), content, &minWidth, &maxWidth);
}

String* GUIStyle::ToString()
{
    // The name can be of any length, so the text grows in a std::string instead of a fixed buffer
    // like the one in RectOffset::ToString.
    std::string text("GUIStyle \"");
    text.append(tressel::StringToUtf8(get_name()));
    text.push_back('"');
    return tressel::NewString(text.c_str());
}

GUIStyle* GUIStyle::op_Implicit(String* name)
{
    // The skin is tested through the engine's own Object conversion rather than by comparing the
    // pointer with null, and the test comes before the lookup because GetStyle is called on that
    // skin.
    if (!MovraEngine::Object::op_Implicit(GUISkin::current))
    {
        LogText("A style named by text needs a current skin: look styles up during a GUI pass.");
        // Without a current skin the caller gets the error style after the log entry, so
        // converting a name does not raise an exception on this path.
        return GUISkin::get_error();
    }
    return GUISkin::current->GetStyle(name);
}

namespace detail
{
// Empty on purpose: a call to it from elsewhere makes the linker keep this object file when it
// sits in a static library. The ClassDef objects above come along with it, and without such a
// reference their registration could be dropped.
void LinkIMGUIStyles() {}
} // namespace detail
} // namespace MovraEngine
