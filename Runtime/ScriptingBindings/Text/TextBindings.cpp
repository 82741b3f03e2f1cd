// Internal calls of TextGenerator (its native result record, populate, counts, result copies),
// Font (material, glyph queries and requests), GUITexture, GUIText and GUILayer.
#include "Runtime/ScriptingBindings/Text/TextBindings.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextLayout/UTF16String.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace TextBindings
{
namespace
{
// Kept apart from the list below so that reading the number takes no lock. Relaxed order is
// enough, since no other data is published through this counter.
std::atomic<int64_t> s_LiveRecords{0};

// Every live record, in memory the leak checker reads: a record is owned by its managed
// generator, which lives in the collector's heap, so generators still alive when the process
// ends (texts of a loaded scene) would otherwise be reported as leaked.
struct LiveRecordList
{
    // Guards records: Init inserts under it and FreeRecord erases under it.
    std::mutex lock;
    std::unordered_set<TextGenerationResult*> records;
};

// The list is allocated on first use and not destroyed, so the set stays reachable through the
// static pointer at exit, and a generator finalised late in shutdown still finds a valid mutex.
LiveRecordList& LiveRecords()
{
    static LiveRecordList* list = new LiveRecordList();
    return *list;
}

// The managed generator's layout: the record's address is its first field.
struct ManagedTextGenerator : tressel::Object
{
    TextGenerationResult* m_Ptr;
};

// The managed CharacterInfo, field for field.
struct ManagedCharacterInfo
{
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    // One byte, written as 0 or 1. Font_GetCharacterInfo fills this struct in the script's own
    // memory, so a field moved or resized here must change in the managed struct too.
    uint8_t flipped;
};
// CopyToArray and FillList copy these records into managed arrays as raw bytes, so the native size
// must equal the managed element size: 3 characters take 36 bytes, 3 lines take 24.
static_assert(sizeof(UICharInfo) == 12 && sizeof(UILineInfo) == 8, "managed result records");

// Returns the field by reference so that Init can exchange it and Dispose_cpp can have it cleared
// in place. It does not check self; callers test for null first.
TextGenerationResult*& RecordField(ScriptingObjectPtr self) { return static_cast<ManagedTextGenerator*>(self)->m_Ptr; }

// Every member but Init and Dispose_cpp: a null generator or one without a record raises.
TextGenerationResult& ThisRecord(ScriptingObjectPtr self)
{
    // A null generator and a cleared field end in the same null test, so a script sees one
    // exception for both. The raise does not come back, which is what makes the dereference below
    // valid.
    TextGenerationResult* record = self != nullptr ? RecordField(self) : nullptr;
    if (record == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    return *record;
}

// Deletes a record that no generator field points to any more: Init has already exchanged it out,
// and Dispose_cpp passes this function to the helper that clears the field. Expects a non-null
// record made by Init, otherwise the live count goes wrong.
void FreeRecord(TextGenerationResult* record)
{
    {
        LiveRecordList& live = LiveRecords();
        std::lock_guard<std::mutex> guard(live.lock);
        live.records.erase(record);
    }
    // Deleted after the inner block has released the lock, so other generators can be made or
    // freed while this record's vectors are torn down.
    delete record;
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

// Resolves the wrapper to a plain engine object first and then asks the object itself whether it
// is a T. A wrapper around some other engine type gives null from the dynamic_cast and raises,
// rather than being read as a T.
template <class T>
T& ThisNative(ScriptingObjectPtr self)
{
    T* object = dynamic_cast<T*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (object == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *object;
}

// Turns a missing native object into a managed null, so the property getters and the hit test
// below need no check of their own.
ScriptingObjectPtr WrapperOrNull(::Object* object) { return object != nullptr ? GetScriptingWrapper(object) : nullptr; }

// Finds the managed element class for a result array. The class slot cached by the scripting
// manager is tried first; the lookup by name serves when there is no manager or its slot is empty.
// Callers still test the answer for null.
ScriptingClassPtr ResultClass(ScriptingClassPtr CommonScriptingClasses::*member, const char* name)
{
    if (ScriptingManager* manager = GetScriptingManager())
        if (ScriptingClassPtr klass = manager->GetCommonClasses().*member)
            return klass;
    return ScriptApi::FindClassInEngineAssembly(name, true);
}

// The array forms answer only a successful populate; the list forms copy whatever the arrays
// hold, valid or not.
template <class T>
size_t ResultCount(const TextGenerationResult& record, const std::vector<T>& entries)
{
    // With 4 entries left in the vector but hasResult false, the count is 0 and the script gets an
    // empty array, not null.
    return record.hasResult ? entries.size() : 0;
}

// Makes a new managed array on each call, so a script that edits it does not touch the record. The
// copy is bytewise, so T must hold no managed references and must match the class named by the
// member and name arguments.
template <class T>
ScriptingArrayPtr CopyToArray(const TextGenerationResult& record, const std::vector<T>& entries,
                              ScriptingClassPtr CommonScriptingClasses::*member, const char* name)
{
    ScriptingClassPtr klass = ResultClass(member, name);
    if (klass == nullptr)
        return nullptr;
    const size_t count = ResultCount(record, entries);
    ScriptingArrayPtr array = ScriptApi::NewArray(klass, static_cast<int>(count));
    // An empty array has no element 0 whose address could be taken.
    if (count != 0)
        std::memcpy(ScriptApi::ArrayElementAddress(array, 0, sizeof(T)), entries.data(), count * sizeof(T));
    return array;
}

// Fills a managed List<T>: a backing array shorter than the result is replaced, entries past
// the result in a longer one stay as they are; the count is set and the version bumped.
template <class T>
void FillList(ScriptingObjectPtr self, ScriptingObjectPtr list, const std::vector<T> TextGenerationResult::*member,
              ScriptingClassPtr CommonScriptingClasses::*classMember, const char* name)
{
    // Checked before the generator, so a call with a null list on a disposed generator raises the
    // argument exception, not the null reference.
    if (list == nullptr)
        ScriptApi::RaiseArgumentException("The results list cannot be null");
    const TextGenerationResult& record = ThisRecord(self);
    const std::vector<T>& entries = record.*member;
    const size_t count = entries.size();
    auto* target = static_cast<tressel::List<T>*>(list);
    // With 10 results, a backing array of 4 is replaced by one of exactly 10, while one of 16 is
    // kept and its slots 10 to 15 are not written. Reusing the array spares an allocation when a
    // script passes the same list again.
    if (target->items == nullptr || tressel::ArrayLength(target->items) < count)
    {
        ScriptingClassPtr klass = ResultClass(classMember, name);
        // Without an element class no array can be made; the list keeps its old items, size and
        // version.
        if (klass == nullptr)
            return;
        target->items = static_cast<tressel::ArrayOf<T>*>(ScriptApi::NewArray(klass, static_cast<int>(count)));
    }
    if (count != 0)
        std::memcpy(target->items->Items(), entries.data(), count * sizeof(T));
    target->size = static_cast<int32_t>(count);
    // An enumerator started before the fill compares versions on its next step and throws, instead
    // of walking a mix of old and new entries.
    ++target->version;
}
} // namespace

// The counterpart of ThisRecord that answers null instead of raising. The generator still owns the
// record, so the pointer goes stale at its disposal or at a second Init.
TextGenerationResult* GeneratorRecord(ScriptingObjectPtr generator)
{
    return generator != nullptr ? RecordField(generator) : nullptr;
}

int64_t LiveGeneratorRecords() { return s_LiveRecords.load(std::memory_order_relaxed); }

// --- TextGenerator --------------------------------------------------------------------------

void TextGenerator_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    // The record is counted and listed before its address reaches the field, so whoever later
    // takes it from there and frees it finds it in the list.
    auto* record = new TextGenerationResult();
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
    {
        LiveRecordList& live = LiveRecords();
        std::lock_guard<std::mutex> guard(live.lock);
        live.records.insert(record);
    }
    // A second Init frees the record it replaces instead of leaking it.
    TextGenerationResult* previous = std::atomic_ref<TextGenerationResult*>(RecordField(self)).exchange(record);
    // The atomic exchange hands each old address to one caller only, so two overlapping Init calls
    // cannot both free the same record. On a fresh object the field is null and nothing is freed.
    if (previous != nullptr)
        FreeRecord(previous);
}

// Unlike the other TextGenerator calls, this one ignores a null generator. The helper gets the
// field by reference, to clear it, and FreeRecord to run on the address it held.
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    // The field is cleared before the record goes: a second disposal (or the finaliser after
    // one) finds nothing, and every later call raises "GetRef".
    if (self != nullptr)
        ScriptApi::ReleaseHandleRecord(RecordField(self), &FreeRecord);
}

// Gathers the flat argument list into one settings struct and lets PopulateTextGeneration write
// the outcome into the generator's record. The count, array and list calls below only read what
// this left there.
bool TextGenerator_Populate_Internal_cpp(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font,
                                         const ColorRGBAf* color, int32_t fontSize, float scaleFactor,
                                         float lineSpacing, int32_t fontStyle, bool richText, bool bestFit,
                                         int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                                         int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX,
                                         float extentsY, float pivotX, float pivotY, bool generateOutOfBounds)
{
    TextGenerationResult& record = ThisRecord(self);
    // A null string is laid out as an empty text. The font below may likewise come out null, when
    // none is given or the object is no Font, and is passed on that way.
    const std::string utf8 = text != nullptr ? ScriptApi::StringToUtf8(text) : std::string();
    ::Font* native = dynamic_cast<::Font*>(ScriptApi::ObjectFromManaged<::Object>(font));
    TextGenerationSettings settings;
    // A null colour leaves the default of the settings struct in place. Otherwise the float
    // channels are converted to 8 bits each.
    if (color != nullptr)
        settings.color = ToColorRGBA32(*color);
    // From here on the values are passed as the script gave them; nothing is clamped or checked at
    // this level.
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.bestFit = bestFit;
    settings.minSize = minSize;
    settings.maxSize = maxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds;
    // The record reference must not be used after this call, because the record may have been
    // freed during it.
    PopulateTextGeneration(record, utf8, native, settings);
    // The generation may have run managed code (a texture-rebuilt listener) that disposed of
    // the generator: read the record again.
    return ThisRecord(self).hasResult;
}

// The position is always 0,0 and the size comes from the extents in the record: extents of 200 by
// 50 give the rectangle 0, 0, 200, 50. hasResult is not consulted.
void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* out)
{
    const TextGenerationResult& record = ThisRecord(self);
    if (out != nullptr)
        *out = Rectf(0.0f, 0.0f, record.extents.x, record.extents.y);
}

// Reads the record's own vertexCount field, whereas the vertex copies below go by the size of the
// vertices vector.
int32_t TextGenerator_get_vertexCount(ScriptingObjectPtr self)
{
    const TextGenerationResult& record = ThisRecord(self);
    return record.hasResult ? record.vertexCount : 0;
}
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    const TextGenerationResult& record = ThisRecord(self);
    return record.hasResult ? static_cast<int32_t>(record.characters.size()) : 0;
}
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    const TextGenerationResult& record = ThisRecord(self);
    return record.hasResult ? static_cast<int32_t>(record.lines.size()) : 0;
}
// Not tied to hasResult, unlike the three counts above: it returns what the record holds even
// after a failed populate.
int32_t TextGenerator_get_fontSizeUsedForBestFit(ScriptingObjectPtr self) { return ThisRecord(self).fontSizeUsed; }

// In this and the next two calls the record member, the class slot and the fallback name must
// describe the same type, since the entries are copied as raw bytes into an array of that class.
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, &TextGenerationResult::vertices, &CommonScriptingClasses::uiVertex, "UIVertex");
}
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, &TextGenerationResult::characters, &CommonScriptingClasses::uiCharInfo, "UICharInfo");
}
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, &TextGenerationResult::lines, &CommonScriptingClasses::uiLineInfo, "UILineInfo");
}

ScriptingArrayPtr TextGenerator_GetVerticesArray(ScriptingObjectPtr self)
{
    const TextGenerationResult& record = ThisRecord(self);
    return CopyToArray(record, record.vertices, &CommonScriptingClasses::uiVertex, "UIVertex");
}
ScriptingArrayPtr TextGenerator_GetCharactersArray(ScriptingObjectPtr self)
{
    const TextGenerationResult& record = ThisRecord(self);
    return CopyToArray(record, record.characters, &CommonScriptingClasses::uiCharInfo, "UICharInfo");
}
ScriptingArrayPtr TextGenerator_GetLinesArray(ScriptingObjectPtr self)
{
    const TextGenerationResult& record = ThisRecord(self);
    return CopyToArray(record, record.lines, &CommonScriptingClasses::uiLineInfo, "UILineInfo");
}

// --- Font -----------------------------------------------------------------------------------

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    return WrapperOrNull(ThisNative<::Font>(self).GetDefaultMaterialPPtr().Get());
}

// Takes one UTF-16 unit, so a character above U+FFFF cannot be asked for whole; each of its
// surrogate halves would be a separate query.
bool Font_HasCharacter(ScriptingObjectPtr self, char16_t character)
{
    return ThisNative<::Font>(self).HasCharacter(character, 0, 0);
}

ScriptingArrayPtr Font_get_fontNames(ScriptingObjectPtr self)
{
    const auto& names = ThisNative<::Font>(self).GetFontNames();
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<tressel::String>(), static_cast<int>(names.size()));
    // The elements are object references, so each is stored through the runtime's setter instead
    // of the bytewise copy used for text results. Passing the length keeps a name whole without
    // relying on a terminator.
    for (size_t i = 0; i < names.size(); ++i)
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i),
                                      ScriptApi::NewStringWithLength(names[i].data(), names[i].size()));
    return array;
}

void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int32_t size,
                                     int32_t style)
{
    ::Font& font = ThisNative<::Font>(self);
    // Only a dynamic font can add glyphs to its texture. The font was resolved first, so a missing
    // one still raises here instead of being ignored.
    if (!font.IsDynamic())
        return;
    // Through UTF-8, as every text of the engine: an unpaired surrogate becomes a replacement.
    const std::string utf8 = characters != nullptr ? ScriptApi::StringToUtf8(characters) : std::string();
    // Must stay alive through the request, which reads its buffer. The length counts UTF-16 units,
    // not characters: the letter A followed by one emoji gives 3.
    const UTF16String units(utf8.c_str());
    font.RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(units.text), static_cast<int>(units.length),
                                    size, style);
}

bool Font_GetCharacterInfo(ScriptingObjectPtr self, char16_t character, ManagedCharacterInfo* out, int32_t size,
                           int32_t style)
{
    ::Font& font = ThisNative<::Font>(self);
    // The glyph must already be in the texture at this very size and style; otherwise the answer
    // is false and the script's struct is left as it was.
    if (!font.HasCharacterInTexture(character, size, style))
        return false;
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRenderInfo(character, size, style, vert, uv, flipped);
    const float advance = font.GetCharacterWidth(character, size, style);
    // Tested only once the glyph is found, so a null struct for an absent character gives false
    // without an exception.
    if (out == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    out->index = character;
    out->size = size;
    out->style = style;
    out->vert = vert;
    out->uv = uv;
    out->flipped = flipped ? 1 : 0;
    out->width = advance;
    return true;
}

// A convert case of -2 is the value that marks a font as dynamic; any other gives false.
bool Font_get_dynamic(ScriptingObjectPtr self) { return ThisNative<::Font>(self).GetConvertCase() == -2; }
int32_t Font_get_fontSize(ScriptingObjectPtr self) { return ThisNative<::Font>(self).GetFontSize(); }

// --- GUITexture, GUIText, GUILayer ------------------------------------------------------------

void GUITexture_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    // Read before the null test on out, so a destroyed element raises even when no result is
    // wanted.
    const ColorRGBAf color = ThisNative<::GUITexture>(self).GetColor();
    if (out != nullptr)
        *out = color;
}

void GUITexture_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    ::GUITexture& texture = ThisNative<::GUITexture>(self);
    if (color == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    texture.SetColor(*color);
}

// A null argument, or an object that is not a Texture, reaches SetTexture as null.
void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    ::GUITexture& element = ThisNative<::GUITexture>(self);
    element.SetTexture(dynamic_cast<::Texture*>(ScriptApi::ObjectFromManaged<::Object>(texture)));
}

ScriptingObjectPtr GUIText_get_material(ScriptingObjectPtr self)
{
    ::GUIText& text = ThisNative<::GUIText>(self);
    ::Material* material = text.GetMaterial();
    // A text with no material of its own starts from the built-in font material.
    if (material == nullptr)
        material = dynamic_cast<::Material*>(GetBuiltinResourceTable().GetResource(::Material::kClassId, "Font.mat"));
    ::Material* copy = ::Material::GetInstantiated(material, &text, false);
    // When GetInstantiated answers with a different material, it is stored on the text, so that
    // the wrapper returned to the script stands for the material the text now uses. If the same
    // one comes back, nothing is set.
    if (copy != material)
        text.SetMaterial(copy);
    return WrapperOrNull(copy);
}

ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* position)
{
    ::GUILayer& layer = ThisNative<::GUILayer>(self);
    if (position == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    // The test is two-dimensional and z is dropped: a position of 120, 45, 7 tests the point 120,
    // 45. No element hit gives a managed null.
    return WrapperOrNull(layer.HitTest(Vector2f(position->x, position->y)));
}

namespace
{
// Ties the full managed name of a call to the native function that serves it.
struct TextBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// TEXT_BODY(Font, get_dynamic) becomes the name MovraEngine.Font::get_dynamic with the function
// Font_get_dynamic, so native functions must be named class, underscore, member. Populate is
// written out by hand because its managed name has a prefix that the function lacks.
#define TEXT_BODY(klass, name) {"MovraEngine." #klass "::" #name, tressel::InternalCallOf<&klass##_##name>()}
const TextBodyEntry kTextBodies[] = {
    TEXT_BODY(TextGenerator, Init),
    TEXT_BODY(TextGenerator, Dispose_cpp),
    {"MovraEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
     tressel::InternalCallOf<&TextGenerator_Populate_Internal_cpp>()},
    TEXT_BODY(TextGenerator, INTERNAL_get_rectExtents),
    TEXT_BODY(TextGenerator, get_vertexCount),
    TEXT_BODY(TextGenerator, get_characterCount),
    TEXT_BODY(TextGenerator, get_lineCount),
    TEXT_BODY(TextGenerator, get_fontSizeUsedForBestFit),
    TEXT_BODY(TextGenerator, GetVerticesInternal),
    TEXT_BODY(TextGenerator, GetCharactersInternal),
    TEXT_BODY(TextGenerator, GetLinesInternal),
    TEXT_BODY(TextGenerator, GetVerticesArray),
    TEXT_BODY(TextGenerator, GetCharactersArray),
    TEXT_BODY(TextGenerator, GetLinesArray),
    TEXT_BODY(Font, get_material),
    TEXT_BODY(Font, HasCharacter),
    TEXT_BODY(Font, get_fontNames),
    TEXT_BODY(Font, RequestCharactersInTexture),
    TEXT_BODY(Font, GetCharacterInfo),
    TEXT_BODY(Font, get_dynamic),
    TEXT_BODY(Font, get_fontSize),
    TEXT_BODY(GUITexture, INTERNAL_get_color),
    TEXT_BODY(GUITexture, INTERNAL_set_color),
    TEXT_BODY(GUITexture, set_texture),
    TEXT_BODY(GUIText, get_material),
    TEXT_BODY(GUILayer, INTERNAL_CALL_HitTest),
};
#undef TEXT_BODY
// Stops the build when an entry is dropped or added without updating the number; change both
// together.
static_assert(sizeof(kTextBodies) / sizeof(kTextBodies[0]) == 26,
              "every internal call of TextGenerator, Font, GUITexture, GUIText and GUILayer has a body");

// Runs during static initialisation. Constructing an InternalCallBody is what registers the entry,
// so a temporary for each one is enough, and the bool exists only to give the loop an initialiser
// to run in.
const bool s_TextBodiesRegistered = [] {
    for (const TextBodyEntry& entry : kTextBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace
} // namespace TextBindings

// Empty because the reference alone does the work: it makes the linker take this object file from
// a static library, and the registering initialiser above comes with it.
void RegisterTextBindings() {}
