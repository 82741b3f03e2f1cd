/*
 * Turns text and layout settings into vertices, characters and lines by way of a native generator,
 * and remembers the last request so that an identical one costs no native run. Populate compares
 * the text and settings with the stored ones and, on a difference, records the new request, marks
 * the three result lists stale and calls the engine. The lists are then filled only when their
 * getters are first asked. The measuring methods go through the same Populate, so they replace the
 * remembered request too. Counts and extents are read from the engine and describe its latest run.
 */
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

#include <cstring>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
#define TEXT_GENERATOR_CALL(name) "MovraEngine.TextGenerator::" name

ClassDef<FontStyle> s_FontStyle(kEngineImageName, "MovraEngine", "FontStyle");
ClassDef<TextAnchor> s_TextAnchor(kEngineImageName, "MovraEngine", "TextAnchor");

// The engine fills lists of these structs, so the field order is shared with native code and has
// to match the declaration.
ClassDef<UIVertex> s_UIVertex(kEngineImageName, "MovraEngine", "UIVertex", [](ClassBuilder<UIVertex>& c) {
    c.Field("position", &UIVertex::position);
    c.Field("normal", &UIVertex::normal);
    c.Field("color", &UIVertex::color);
    c.Field("uv0", &UIVertex::uv0);
    c.Field("uv1", &UIVertex::uv1);
    c.Field("tangent", &UIVertex::tangent);
    c.StaticField("s_DefaultColor", &UIVertex::s_DefaultColor, tressel::kFieldPrivate);
    c.StaticField("s_DefaultTangent", &UIVertex::s_DefaultTangent, tressel::kFieldPrivate);
    c.StaticField("simpleVert", &UIVertex::simpleVert);
    // The run time knows a static constructor by the name .cctor.
    c.Method<&UIVertex::StaticConstructor>(".cctor", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);
ClassDef<UICharInfo> s_UICharInfo(kEngineImageName, "MovraEngine", "UICharInfo", [](ClassBuilder<UICharInfo>& c) {
    c.Field("cursorPos", &UICharInfo::cursorPos);
    c.Field("charWidth", &UICharInfo::charWidth);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);
ClassDef<UILineInfo> s_UILineInfo(kEngineImageName, "MovraEngine", "UILineInfo", [](ClassBuilder<UILineInfo>& c) {
    c.Field("startCharIdx", &UILineInfo::startCharIdx);
    c.Field("height", &UILineInfo::height);
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

ClassDef<TextLayoutSettings> s_Settings(kEngineImageName, "MovraEngine", "TextLayoutSettings",
                                        [](ClassBuilder<TextLayoutSettings>& c) {
    c.Field("font", &TextLayoutSettings::font);
    c.Field("color", &TextLayoutSettings::color);
    c.Field("fontSize", &TextLayoutSettings::fontSize);
    c.Field("lineSpacing", &TextLayoutSettings::lineSpacing);
    c.Field("richText", &TextLayoutSettings::richText);
    c.Field("scaleFactor", &TextLayoutSettings::scaleFactor);
    c.Field("fontStyle", &TextLayoutSettings::fontStyle);
    c.Field("textAnchor", &TextLayoutSettings::textAnchor);
    c.Field("bestFit", &TextLayoutSettings::bestFit);
    c.Field("bestFitMinSize", &TextLayoutSettings::bestFitMinSize);
    c.Field("bestFitMaxSize", &TextLayoutSettings::bestFitMaxSize);
    c.Field("updateBounds", &TextLayoutSettings::updateBounds);
    c.Field("verticalOverflow", &TextLayoutSettings::verticalOverflow);
    c.Field("horizontalOverflow", &TextLayoutSettings::horizontalOverflow);
    c.Field("extents", &TextLayoutSettings::extents);
    c.Field("pivot", &TextLayoutSettings::pivot);
    c.Field("generateOutOfBounds", &TextLayoutSettings::generateOutOfBounds);
    c.Method<&TextLayoutSettings::Equals>("Equals");
}, tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed);

using VertexList = tressel::List<UIVertex>;
using CharacterList = tressel::List<UICharInfo>;
using LineList = tressel::List<UILineInfo>;

ClassDef<TextGenerator> s_TextGenerator(kEngineImageName, "MovraEngine", "TextGenerator",
                                        [](ClassBuilder<TextGenerator>& c) {
    c.Implements<tressel::IDisposable>();
    c.Field("m_Ptr", &TextGenerator::m_Ptr, tressel::kFieldPrivate);
    c.Field("m_LastString", &TextGenerator::m_LastString, tressel::kFieldPrivate);
    c.Field("m_LastSettings", &TextGenerator::m_LastSettings, tressel::kFieldPrivate);
    c.Field("m_HasGenerated", &TextGenerator::m_HasGenerated, tressel::kFieldPrivate);
    c.Field("m_LastValid", &TextGenerator::m_LastValid, tressel::kFieldPrivate);
    c.Field("m_Verts", &TextGenerator::m_Verts, tressel::kFieldPrivate);
    c.Field("m_Characters", &TextGenerator::m_Characters, tressel::kFieldPrivate);
    c.Field("m_Lines", &TextGenerator::m_Lines, tressel::kFieldPrivate);
    c.Field("m_CachedVerts", &TextGenerator::m_CachedVerts, tressel::kFieldPrivate);
    c.Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, tressel::kFieldPrivate);
    c.Field("m_CachedLines", &TextGenerator::m_CachedLines, tressel::kFieldPrivate);
    // Both constructors are named Construct, so the casts select them by parameter list. The one
    // without arguments passes on to the other.
    c.Constructor<static_cast<void (TextGenerator::*)()>(&TextGenerator::Construct)>();
    c.Constructor<static_cast<void (TextGenerator::*)(int32_t)>(&TextGenerator::Construct)>();
    c.Finalizer<&TextGenerator::Finalize>();
    c.Method<&TextGenerator::Dispose>("Dispose");
    c.Method<&TextGenerator::Invalidate>("Invalidate");
    c.Method<&TextGenerator::Populate>("Populate");
    c.Method<&TextGenerator::MeasureWidth>("MeasureWidth");
    c.Method<&TextGenerator::MeasureHeight>("MeasureHeight");
    c.Method<&TextGenerator::get_rectExtents>("get_rectExtents");
    c.Method<&TextGenerator::VisibleCharacterCount>("VisibleCharacterCount", kPrivateMethod);
    c.Method<&TextGenerator::get_verts>("get_verts");
    c.Method<&TextGenerator::get_characters>("get_characters");
    c.Method<&TextGenerator::get_lines>("get_lines");
    c.Method<&TextGenerator::GetVertices>("GetVertices");
    c.Method<&TextGenerator::GetCharacters>("GetCharacters");
    c.Method<&TextGenerator::GetLines>("GetLines");
    c.Method<&TextGenerator::GetVerticesArray>("GetVerticesArray");
    c.Method<&TextGenerator::GetCharactersArray>("GetCharactersArray");
    c.Method<&TextGenerator::GetLinesArray>("GetLinesArray");
    c.Method<&TextGenerator::get_vertexCount>("get_vertexCount");
    c.Method<&TextGenerator::get_characterCount>("get_characterCount");
    c.Method<&TextGenerator::get_lineCount>("get_lineCount");
    c.Method<&TextGenerator::get_fontSizeUsedForBestFit>("get_fontSizeUsedForBestFit");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Makes an empty list and swaps its backing array for one with the wanted capacity. The element
// count is not touched, so the list still reads as empty. The array class is taken from
// ListArrayClassOf so that it matches what the list expects.
template <class T>
tressel::List<T>* NewListWithCapacity(int32_t capacity)
{
    tressel::List<T>* list = tressel::NewList<T>();
    list->items = static_cast<tressel::ArrayOf<T>*>(tressel::NewArrayOfClass(tressel::ListArrayClassOf<T>(), capacity));
    return list;
}

// Compares by UTF-16 code unit, with no case folding or normalisation. The pointer test answers
// for the same object and for two nulls. A null and an empty string count as different, and the
// length check comes first so that memcmp never reads past the shorter text.
bool SameText(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), sizeof(char16_t) * static_cast<size_t>(a->length)) == 0;
}

// Compares colours at the byte precision of Color32, so a change too small to alter a byte doesn't
// force a new layout. For example, at a scale of 255 a red of 0.210 gives 53.55 and 0.211 gives
// 53.81, which end up as the same byte.
bool SameColor32(Color a, Color b)
{
    const Color32 x = Color::ToColor32(a);
    const Color32 y = Color::ToColor32(b);
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// The tolerance keeps tiny rounding differences in extents or pivot from counting as a new
// request.
bool SameVector2(Vector2 a, Vector2 b) { return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y); }

void WarnText(const char* text) { Debug::LogWarning(tressel::NewString(text)); }

void InitCall(TextGenerator* self) { InternalCall<TEXT_GENERATOR_CALL("Init()"), void(TextGenerator*)>(self); }
void DisposeCall(TextGenerator* self)
{
    InternalCall<TEXT_GENERATOR_CALL("Dispose_cpp()"), void(TextGenerator*)>(self);
}
// Picks an engine query by number: 0 vertices, 1 characters, 2 lines, anything else the best-fit
// font size. Each case needs a call of its own because the name is a template argument and can't
// be chosen at run time. The four small getters near the end pass 0 to 3.
int32_t CountCall(TextGenerator* self, int which)
{
    switch (which)
    {
    case 0:
        return InternalCall<TEXT_GENERATOR_CALL("get_vertexCount()"), int32_t(TextGenerator*)>(self);
    case 1:
        return InternalCall<TEXT_GENERATOR_CALL("get_characterCount()"), int32_t(TextGenerator*)>(self);
    case 2:
        return InternalCall<TEXT_GENERATOR_CALL("get_lineCount()"), int32_t(TextGenerator*)>(self);
    default:
        return InternalCall<TEXT_GENERATOR_CALL("get_fontSizeUsedForBestFit()"), int32_t(TextGenerator*)>(self);
    }
}
// The list is passed as a plain object, so nothing in the call checks the element type. The caller
// must supply a list of UIVertex; the two functions below need their own element types in the same
// way.
void FillVertices(TextGenerator* self, tressel::Object* list)
{
    InternalCall<TEXT_GENERATOR_CALL("GetVerticesInternal(System.Object)"), void(TextGenerator*, tressel::Object*)>(
        self, list);
}
void FillCharacters(TextGenerator* self, tressel::Object* list)
{
    InternalCall<TEXT_GENERATOR_CALL("GetCharactersInternal(System.Object)"), void(TextGenerator*, tressel::Object*)>(
        self, list);
}
void FillLines(TextGenerator* self, tressel::Object* list)
{
    InternalCall<TEXT_GENERATOR_CALL("GetLinesInternal(System.Object)"), void(TextGenerator*, tressel::Object*)>(self,
                                                                                                               list);
}
} // namespace

// Decides for Populate whether the last result can be reused. Colours are compared by byte and
// floats with a tolerance, while integers, enums and flags must match exactly. The font comes last
// and goes through the engine's object equality instead of a bare pointer test.
bool TextLayoutSettings::Equals(const TextLayoutSettings& other) const
{
    return SameColor32(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && bestFitMinSize == other.bestFitMinSize &&
           bestFitMaxSize == other.bestFitMaxSize && fontStyle == other.fontStyle && richText == other.richText &&
           textAnchor == other.textAnchor && bestFit == other.bestFit && updateBounds == other.updateBounds &&
           horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
           SameVector2(extents, other.extents) && SameVector2(pivot, other.pivot) &&
           Object::op_Equality(font, other.font);
}

void TextGenerator::Construct() { Construct(kDefaultCapacity); }

void TextGenerator::Construct(int32_t initialCapacity)
{
    // Each character takes a quad of four vertices, and one spare character is added. A capacity
    // of 50 gives room for 204 vertices and 51 characters, while the line list starts at 20
    // whatever the capacity.
    m_Verts = NewListWithCapacity<UIVertex>((initialCapacity + 1) * 4);
    m_Characters = NewListWithCapacity<UICharInfo>(initialCapacity + 1);
    m_Lines = NewListWithCapacity<UILineInfo>(20);
    // Sets up the native side, which the later calls on this object work with.
    InitCall(this);
}

// NewObject is followed by an explicit Construct, which creates the three lists and the native
// generator. An object used without that step would have neither.
TextGenerator* TextGenerator::New(int32_t initialCapacity)
{
    auto* generator = static_cast<TextGenerator*>(tressel::NewObject(tressel::ClassOf<TextGenerator>()));
    generator->Construct(initialCapacity);
    return generator;
}

// The native call leaves nothing behind on a second run, so the finaliser after an explicit
// disposal is harmless.
void TextGenerator::Finalize() { DisposeCall(this); }
void TextGenerator::Dispose() { DisposeCall(this); }

// Drops the settings that only a dynamic font can honour and warns about each group dropped. It
// works on a copy, so the caller's settings stay as requested. A font that isn't dynamic, with
// size 24, bold style and best fit on, gives two warnings and comes back with size 0, normal style
// and best fit off. Other fields pass through untouched.
TextLayoutSettings TextGenerator::CheckSettingsForFont(TextLayoutSettings settings)
{
    MovraEngine::Object* font = settings.font;
    // The object test comes first so that get_dynamic isn't called on a missing font. Such a font
    // takes the same path as one that isn't dynamic.
    if (MovraEngine::Object::op_Implicit(font) && settings.font->get_dynamic())
        return settings;
    // Size 0 with the normal style means nothing was overridden, so there is nothing to warn
    // about.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        WarnText("Font size and style overrides are only supported for dynamic fonts.");
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.bestFit)
    {
        WarnText("Best fit is only supported for dynamic fonts.");
        settings.bestFit = false;
    }
    return settings;
}

// A repeated request returns the remembered outcome, and that includes a failure: the same text
// and settings give false again without another attempt. The m_HasGenerated test is needed because
// a null text would match the null m_LastString of a generator that has not run yet.
bool TextGenerator::Populate(String* text, TextLayoutSettings settings)
{
    if (m_HasGenerated && SameText(text, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateUncached(text, settings);
}

bool TextGenerator::PopulateUncached(String* text, TextLayoutSettings settings)
{
    // Keeps a reference to the string, not a copy. VisibleCharacterCount reads its length later.
    m_LastString = text;
    m_HasGenerated = true;
    // The lists still hold the previous text, so all three flags are cleared and each getter
    // fetches again on its next use.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Stores the settings as requested, before the font check changes them. If the checked copy
    // were stored, a request for size 24 on a font that isn't dynamic would be compared with 0,
    // and every repeat would generate and warn again.
    m_LastSettings = settings;
    TextLayoutSettings s = CheckSettingsForFont(settings);
    // The arguments must follow the signature string exactly. Vertical overflow comes before
    // horizontal, the colour goes by address, and extents and pivot are split into four floats.
    // Several neighbours share a type, so the compiler would not notice a swap.
    m_LastValid = InternalCall<TEXT_GENERATOR_CALL(
                                   "INTERNAL_CALL_Populate_Internal_cpp(MovraEngine.TextGenerator,System.String,"
                                   "MovraEngine.Font,MovraEngine.Color&,System.Int32,System.Single,System.Single,"
                                   "MovraEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,"
                                   "System.Int32,System.Int32,System.Boolean,MovraEngine.TextAnchor,System.Single,"
                                   "System.Single,System.Single,System.Single,System.Boolean)"),
                               bool(TextGenerator*, String*, Font*, Color*, int32_t, float, float, FontStyle, bool,
                                    bool, int32_t, int32_t, int32_t, int32_t, bool, TextAnchor, float, float, float,
                                    float, bool)>(
        this, text, s.font, &s.color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText, s.bestFit,
        s.bestFitMinSize, s.bestFitMaxSize, s.verticalOverflow, s.horizontalOverflow, s.updateBounds, s.textAnchor,
        s.extents.x, s.extents.y, s.pivot.x, s.pivot.y, s.generateOutOfBounds);
    return m_LastValid;
}

// Measures by generating the text with its own overflow and bounds settings and reading back the
// width. The changes are made to a copy, but they become the remembered request. Populate with
// horizontalOverflow 0, then MeasureWidth, then the same Populate again therefore takes three
// native runs, and afterwards the lists no longer describe the measured layout.
float TextGenerator::MeasureWidth(String* text, TextLayoutSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().m_Width;
}

// Leaves horizontalOverflow as the caller set it, so the height belongs to the caller's own
// horizontal layout. If that field is already 1, calling this after MeasureWidth with the same
// arguments reuses the one native run.
float TextGenerator::MeasureHeight(String* text, TextLayoutSettings settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(text, settings);
    return get_rectExtents().m_Height;
}

// Reads the bounds of the latest native run, so the measuring methods must call Populate first.
Rect TextGenerator::get_rectExtents()
{
    Rect rect;
    InternalCall<TEXT_GENERATOR_CALL("INTERNAL_get_rectExtents(MovraEngine.Rect&)"), void(TextGenerator*, Rect*)>(
        this, &rect);
    return rect;
}

// Counts the quads behind the text, leaving out four vertices, and never reports more than the
// string's length. With 24 vertices, (24 - 4) / 4 gives 5: a string of 8 yields 5 and a string of
// 3 yields 3. With no vertices the division gives -1, which is raised to 0. A null or empty text
// returns 0 without asking the engine.
int32_t TextGenerator::VisibleCharacterCount()
{
    if (m_LastString == nullptr || m_LastString->length == 0)
        return 0;
    const int32_t quads = (get_vertexCount() - 4) / 4;
    const int32_t visible = quads > 0 ? quads : 0;
    return m_LastString->length < visible ? m_LastString->length : visible;
}

// Fills the list on the first request after a generation and hands out the same list object
// afterwards. The generator keeps using that list, so its contents change when the getter is
// called after a new run. A caller that needs lasting data should take its own copy.
VertexList* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        FillVertices(this, m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Has its own flag, so asking for characters doesn't cause the vertices or lines to be fetched.
CharacterList* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        FillCharacters(this, m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

LineList* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        FillLines(this, m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// These three fill a list owned by the caller and go to the engine on each call. They neither use
// nor change the cached lists and their flags.
void TextGenerator::GetVertices(VertexList* vertices) { FillVertices(this, vertices); }
void TextGenerator::GetCharacters(CharacterList* characters) { FillCharacters(this, characters); }
void TextGenerator::GetLines(LineList* lines) { FillLines(this, lines); }

// The array forms also bypass the cached lists and ask the engine each time. The cast relies on
// the engine returning an array of the matching element type.
tressel::ArrayOf<UIVertex>* TextGenerator::GetVerticesArray()
{
    return static_cast<tressel::ArrayOf<UIVertex>*>(
        InternalCall<TEXT_GENERATOR_CALL("GetVerticesArray()"), tressel::Array*(TextGenerator*)>(this));
}
tressel::ArrayOf<UICharInfo>* TextGenerator::GetCharactersArray()
{
    return static_cast<tressel::ArrayOf<UICharInfo>*>(
        InternalCall<TEXT_GENERATOR_CALL("GetCharactersArray()"), tressel::Array*(TextGenerator*)>(this));
}
tressel::ArrayOf<UILineInfo>* TextGenerator::GetLinesArray()
{
    return static_cast<tressel::ArrayOf<UILineInfo>*>(
        InternalCall<TEXT_GENERATOR_CALL("GetLinesArray()"), tressel::Array*(TextGenerator*)>(this));
}

// The counts come from the engine, not from the lists, so they are right even when a list has not
// been filled since the last run.
int32_t TextGenerator::get_vertexCount() { return CountCall(this, 0); }
int32_t TextGenerator::get_characterCount() { return CountCall(this, 1); }
int32_t TextGenerator::get_lineCount() { return CountCall(this, 2); }
int32_t TextGenerator::get_fontSizeUsedForBestFit() { return CountCall(this, 3); }

namespace detail
{
void LinkTextGenerator() {}
} // namespace detail

// The three calls do no work of their own. They refer to the object files that hold the static
// class definitions, so the linker keeps those files when they come from a library.
void RegisterMovraEngineText()
{
    detail::LinkTextGenerator();
    detail::LinkFont();
    detail::LinkGUIElements();
}
} // namespace MovraEngine

namespace MovraEngine
{
// These initialisers give the statics their values at C++ start-up, before the run time gets to
// the static constructor below.
Color32 UIVertex::s_DefaultColor(255, 255, 255, 255);
Vector4 UIVertex::s_DefaultTangent(1.0f, 0.0f, 0.0f, -1.0f);
UIVertex UIVertex::simpleVert{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), Color32(255, 255, 255, 255),
                              Vector2(0.0f, 0.0f),       Vector2(0.0f, 0.0f),        Vector4(1.0f, 0.0f, 0.0f, -1.0f)};

// Assigns the same values as the initialisers above, so running it restores the defaults if they
// were changed. The colour and tangent must be set before simpleVert, which copies them.
void UIVertex::StaticConstructor()
{
    s_DefaultColor = Color32(255, 255, 255, 255);
    s_DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    simpleVert = UIVertex{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), s_DefaultColor,
                          Vector2(0.0f, 0.0f),       Vector2(0.0f, 0.0f),        s_DefaultTangent};
}
}
