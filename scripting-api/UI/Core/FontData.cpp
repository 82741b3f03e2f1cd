/*
 * Registers the font settings with the runtime and keeps a process-wide map from each font to the
 * texts that use it. TrackText and UntrackText keep that map and the engine's font event in step:
 * the handler is added with the first font and removed with the last. When the event names a font,
 * RebuildForFont tells each of its listed texts. Both calls look up the text's current font, so a
 * text has to be untracked before its font changes and tracked again afterwards.
 */
#include "scripting-api/UI/Core/FontData.h"

#include <gc/gc_allocator.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/Text.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The strings are the names by which the runtime knows the fields. A C++ member can be renamed
// freely, but changing a string needs the old one added through FormerlySerializedAs, or data
// stored under it is no longer matched.
ClassDef<FontData> s_FontData(kUIImageName, kUINamespace, "FontData", [](ClassBuilder<FontData>& c) {
    c.Implements<ISerializationCallbackReceiver>();
    // The fields were once stored without the "m_" prefix ("font", "fontSize", ...).
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    c.Field("m_Font", &FontData::font, kPrivate).Attribute<SerializeField>().FormerlySerializedAs("font");
    c.Field("m_FontSize", &FontData::fontSize, kPrivate).Attribute<SerializeField>().FormerlySerializedAs("fontSize");
    c.Field("m_FontStyle", &FontData::fontStyle, kPrivate).Attribute<SerializeField>().FormerlySerializedAs("fontStyle");
    c.Field("m_BestFit", &FontData::bestFit, kPrivate).Attribute<SerializeField>();
    c.Field("m_MinSize", &FontData::minSize, kPrivate).Attribute<SerializeField>();
    c.Field("m_MaxSize", &FontData::maxSize, kPrivate).Attribute<SerializeField>();
    c.Field("m_Alignment", &FontData::alignment, kPrivate).Attribute<SerializeField>().FormerlySerializedAs("alignment");
    c.Field("m_RichText", &FontData::richText, kPrivate).Attribute<SerializeField>().FormerlySerializedAs("richText");
    c.Field("m_HorizontalOverflow", &FontData::horizontalOverflow, kPrivate).Attribute<SerializeField>();
    c.Field("m_VerticalOverflow", &FontData::verticalOverflow, kPrivate).Attribute<SerializeField>();
    c.Field("m_LineSpacing", &FontData::lineSpacing, kPrivate).Attribute<SerializeField>();
    c.Constructor<&FontData::Construct>();
    c.Method<&FontData::get_defaultFontData>("get_defaultFontData");
    c.Method<&FontData::get_font>("get_font");
    c.Method<&FontData::set_font>("set_font");
    c.Method<&FontData::get_fontSize>("get_fontSize");
    c.Method<&FontData::set_fontSize>("set_fontSize");
    c.Method<&FontData::get_fontStyle>("get_fontStyle");
    c.Method<&FontData::set_fontStyle>("set_fontStyle");
    c.Method<&FontData::get_bestFit>("get_bestFit");
    c.Method<&FontData::set_bestFit>("set_bestFit");
    c.Method<&FontData::get_minSize>("get_minSize");
    c.Method<&FontData::set_minSize>("set_minSize");
    c.Method<&FontData::get_maxSize>("get_maxSize");
    c.Method<&FontData::set_maxSize>("set_maxSize");
    c.Method<&FontData::get_alignment>("get_alignment");
    c.Method<&FontData::set_alignment>("set_alignment");
    c.Method<&FontData::get_richText>("get_richText");
    c.Method<&FontData::set_richText>("set_richText");
    c.Method<&FontData::get_horizontalOverflow>("get_horizontalOverflow");
    c.Method<&FontData::set_horizontalOverflow>("set_horizontalOverflow");
    c.Method<&FontData::get_verticalOverflow>("get_verticalOverflow");
    c.Method<&FontData::set_verticalOverflow>("set_verticalOverflow");
    c.Method<&FontData::get_lineSpacing>("get_lineSpacing");
    c.Method<&FontData::set_lineSpacing>("set_lineSpacing");
    c.Method<&FontData::OnBeforeSerialize>("OnBeforeSerialize");
    c.Method<&FontData::OnAfterDeserialize>("OnAfterDeserialize");
}, tressel::kTypePublic | tressel::kTypeSerializable);

// The managed face of the tracker: the handler the engine's font event calls.
struct FontUpdateTrackerClass : tressel::Object
{
    static void RebuildForFont(Font* font) { FontUpdateTracker::RebuildForFont(font); }
};
// Sealed and abstract together mark a static class, as in .NET metadata: it can be neither created
// nor derived from.
ClassDef<FontUpdateTrackerClass> s_FontUpdateTracker(kUIImageName, kUINamespace, "FontUpdateTracker",
                                                     [](ClassBuilder<FontUpdateTrackerClass>& c) {
    c.Method<&FontUpdateTrackerClass::RebuildForFont>("RebuildForFont", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed | tressel::kTypeAbstract);

using TextList = std::vector<Text*, traceable_allocator<Text*>>;
struct Tracked
{
    using Map = std::unordered_map<Font*, TextList, std::hash<Font*>, std::equal_to<Font*>,
                                   traceable_allocator<std::pair<Font* const, TextList>>>;
    // Between calls a font has an entry only while at least one text is listed under it, so an
    // empty map also means that no handler is needed.
    Map byFont;
};

// In the data segment, which the collector scans.
tressel::Delegate* s_TrackerHandler = nullptr;

// Made on first use and never deleted, so the map stays usable while other static objects are
// being destroyed.
Tracked& Tracker()
{
    // The map's nodes and lists are in memory the collector scans.
    static Tracked* tracked = new Tracked();
    return *tracked;
}

tressel::Delegate* Handler()
{
    // One delegate for the process, added and removed as tracking starts and stops.
    if (s_TrackerHandler == nullptr)
    {
        static tressel::Method* const method =
            tressel::FindMethod(tressel::ClassOf<FontUpdateTrackerClass>(), "RebuildForFont", 1).method;
        // The target is null because RebuildForFont is static.
        s_TrackerHandler = tressel::CreateDelegate(tressel::ClassOf<Font::TextureRebuiltHandler>(), nullptr, method);
    }
    return s_TrackerHandler;
}

// For example, -5 becomes 0 and 450 becomes 300.
int32_t ClampSize(int32_t value) { return std::clamp(value, 0, FontData::kMaxFontSize); }
} // namespace

void FontData::Construct()
{
    font = nullptr;
    fontSize = 14;
    fontStyle = 0;
    bestFit = false;
    minSize = 10;
    maxSize = 40;
    alignment = 0;
    richText = true;
    horizontalOverflow = 0;
    verticalOverflow = 0;
    lineSpacing = 1.0f;
}

// Each call makes a new object, so a caller may change the result without touching another text's
// settings.
FontData* FontData::get_defaultFontData()
{
    auto* data = static_cast<FontData*>(tressel::NewObject(tressel::ClassOf<FontData>()));
    data->Construct();
    return data;
}

// The setters store whatever they are given, so the range is enforced for loaded values only. Each
// size is clamped on its own.
void FontData::OnAfterDeserialize()
{
    fontSize = ClampSize(fontSize);
    minSize = ClampSize(minSize);
    maxSize = ClampSize(maxSize);
}

// --- Tracker ---
void FontUpdateTracker::TrackText(Text* text)
{
    Font* font = text->get_font();
    if (!MovraEngine::Object::op_Implicit(font))
        return;
    Tracked& tracked = Tracker();
    auto found = tracked.byFont.find(font);
    if (found == tracked.byFont.end())
    {
        // Tested before the new entry goes in, so only the step from no fonts to one adds the
        // handler. Tracking texts of fonts A and B adds it once, for A.
        if (tracked.byFont.empty())
            Font::add_textureRebuilt(Handler());
        found = tracked.byFont.emplace(font, TextList()).first;
    }
    TextList& texts = found->second;
    // A text is listed once however often it is tracked, so it is told once per rebuild and a
    // single UntrackText removes it.
    if (std::find(texts.begin(), texts.end(), text) == texts.end())
        texts.push_back(text);
}

// The reverse of TrackText. An unknown font, or a text that is not in the font's list, leaves
// everything as it was.
void FontUpdateTracker::UntrackText(Text* text)
{
    Font* font = text->get_font();
    if (!MovraEngine::Object::op_Implicit(font))
        return;
    Tracked& tracked = Tracker();
    auto found = tracked.byFont.find(font);
    if (found == tracked.byFont.end())
        return;
    TextList& texts = found->second;
    // Removing this way keeps the remaining texts in tracking order, which TrackedAt reports.
    texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
    if (!texts.empty())
        return;
    // This ends the life of the list that texts refers to, so neither texts nor found may be used
    // from here on.
    tracked.byFont.erase(found);
    // Only the step from one font to none removes the handler.
    if (tracked.byFont.empty())
        Font::remove_textureRebuilt(Handler());
}

void FontUpdateTracker::RebuildForFont(Font* font)
{
    Tracked& tracked = Tracker();
    // By index over the live list: texts appended on the way are told, removed ones are not.
    // The entry is looked up again each step, since the last text leaving drops it.
    for (size_t index = 0;; ++index)
    {
        auto found = tracked.byFont.find(font);
        if (found == tracked.byFont.end() || index >= found->second.size())
            return;
        // The call may track or untrack texts, which can move the list's storage or drop the map
        // entry. For this reason no iterator or reference is kept across it.
        found->second[index]->FontAtlasRebuilt();
    }
}

int32_t FontUpdateTracker::TrackedCount(Font* font)
{
    Tracked& tracked = Tracker();
    auto found = tracked.byFont.find(font);
    return found == tracked.byFont.end() ? 0 : static_cast<int32_t>(found->second.size());
}

// An unknown font and an index outside the list, negative ones included, both give null.
Text* FontUpdateTracker::TrackedAt(Font* font, int32_t index)
{
    Tracked& tracked = Tracker();
    auto found = tracked.byFont.find(font);
    if (found == tracked.byFont.end() || index < 0 || index >= static_cast<int32_t>(found->second.size()))
        return nullptr;
    return found->second[static_cast<size_t>(index)];
}

bool FontUpdateTracker::IsSubscribed()
{
    if (s_TrackerHandler == nullptr || Font::textureRebuilt == nullptr)
        return false;
    // Subscribed when our handler is among the event's delegates.
    tressel::Delegate* probe = tressel::DelegateRemove(Font::textureRebuilt, s_TrackerHandler);
    // Removing yields a new delegate, or null if ours was the only one, when the handler is
    // present, and the unchanged event when it is not. The result is only compared and never
    // stored, so the subscription itself stays as it is.
    return probe != Font::textureRebuilt;
}

namespace detail
{
// Empty, but a call to it keeps this object file and its static registrations in the link.
void LinkFontData() {}
} // namespace detail
} // namespace MovraEngine::UI
