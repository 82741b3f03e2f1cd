/*
 * Registers the marker classes with the runtime and implements both the markers and the group that
 * collects them. A marker holds all its shape and kind records at once; shapeMode and kind only
 * select the one that the accessors read or write. The group's lists and markerCount are a cache
 * of the parent's children: Rebuild fills them, LateUpdate refreshes them when the counts differ,
 * and CreateMarker adds to them directly. Numbers pass from the list order to the marker's index
 * and from there into the object name, so renumbering, creating and loading each call UpdateName
 * after setting the index. GetGroup needs the lists to exist already, while CreateMarker and
 * NextIndex build them on demand.
 */
#include "game/ui-glue/scene/SceneMarkers.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "game/systems/data/XmlNodes.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
constexpr const char* kMarkerImage = "Game.dll";
constexpr const char* kDefaultLabel = "marker";
// The kind records load and save with the marker that holds them.
constexpr uint32_t kKindRecordFlags = tressel::kTypePublic | tressel::kTypeSerializable;

// The position of each text matters. MarkerKindName indexes this table directly with a kind, so
// the first seven entries must stay in MarkerKind order, and the attribute constants in
// MarkerNameTable count from the same start: entry 28 is "index", 29 "label", 30 "note". Inserting
// a text anywhere but at the end shifts every later number, and kCount must grow with the table.
constexpr const char* kNames[MarkerNameTable::kCount] = {
    "Spawn", "Waypoint", "Gate", "Trigger", "Light", "Camera", "Prop", "Box", "Cylinder", "Polygon",
    "Markers", "Marker", "Group", "Shape", "Offset", "Width", "Depth", "Height", "Radius", "Points",
    "Entries", "Wait", "Open", "TwoWay", "Event", "Range", "Colour", "FieldOfView", "index", "label",
    "note", "kind", "mode", "x", "y", "z", "rx", "ry", "rz", "scale",
    "team", "camp", "wave", "delay", "count", "interval", "target", "route", "loop", "speed",
    "trigger", "enter", "leave", "once", "light", "intensity", "camera", "follow", "prop", "model",
    "tag", "layer", "visible", "enabled", "comment", "name",
};

// A null string becomes an empty one, which lets UpdateName build a name for a marker without a
// label.
std::string Utf8(tressel::String* text) { return text != nullptr ? tressel::StringToUtf8(text) : std::string(); }

// Strict decimal parse that yields 0 instead of an error. The whole text must be a number that
// fits: "12" gives 12, while "12a", " 7", an empty text and "3000000000" all give 0.
int32_t ParseInt32(const std::string& text)
{
    int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading '+' is stepped over first;
    // without this "+5" would come out as 0.
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

// Does no checks of its own: groups must be built and kind must lie in 0..6. Callers loop over the
// valid kinds or test the kind first; GetGroup is the checked way in.
tressel::List<SceneMarker*>* GroupAt(SceneMarkerGroup* group, int32_t kind)
{
    return group->groups->Items()[kind];
}

// Null when the child, its game object or the component is absent, so Rebuild can pass over
// children that are not markers with one test.
SceneMarker* MarkerOf(MovraEngine::Transform* child)
{
    MovraEngine::GameObject* object = child != nullptr ? child->get_gameObject() : nullptr;
    return object != nullptr ? object->GetComponent<SceneMarker>() : nullptr;
}

// The second template argument names the registered base class and matches the C++ inheritance;
// the SetShape and SetKindData casts work on these registered classes. A field added to one of the
// structs needs its own line here to be known to the runtime by name.
tressel::ClassDef<MarkerShape> s_MarkerShape(kMarkerImage, "Game", "MarkerShape",
                                             [](tressel::ClassBuilder<MarkerShape>& c) {
    c.Field("settingA", &MarkerShape::settingA);
    c.Field("settingB", &MarkerShape::settingB);
    c.Field("offset", &MarkerShape::offset);
});
tressel::ClassDef<MarkerShapeA, MarkerShape> s_MarkerShapeA(kMarkerImage, "Game", "MarkerShapeA",
                                                            [](tressel::ClassBuilder<MarkerShapeA>& c) {
    c.Field("width", &MarkerShapeA::width);
    c.Field("depth", &MarkerShapeA::depth);
    c.Field("height", &MarkerShapeA::height);
});
tressel::ClassDef<MarkerShapeB, MarkerShape> s_MarkerShapeB(kMarkerImage, "Game", "MarkerShapeB",
                                                            [](tressel::ClassBuilder<MarkerShapeB>& c) {
    c.Field("radius", &MarkerShapeB::radius);
    c.Field("height", &MarkerShapeB::height);
});
tressel::ClassDef<MarkerPolygonShape, MarkerShape> s_MarkerPolygonShape(
    kMarkerImage, "Game", "MarkerPolygonShape",
    [](tressel::ClassBuilder<MarkerPolygonShape>& c) { c.Field("points", &MarkerPolygonShape::points); });
// The common base has no fields, hence the empty builder; it lets one pointer type stand for the
// record of any kind.
tressel::ClassDef<MarkerKindData> s_MarkerKindData(kMarkerImage, "Game", "MarkerKindData",
                                                   [](tressel::ClassBuilder<MarkerKindData>&) {}, kKindRecordFlags);
tressel::ClassDef<SpawnMarkerData, MarkerKindData> s_SpawnData(kMarkerImage, "Game", "SpawnMarkerData",
    [](tressel::ClassBuilder<SpawnMarkerData>& c) { c.Field("entries", &SpawnMarkerData::entries); }, kKindRecordFlags);
tressel::ClassDef<WaypointMarkerData, MarkerKindData> s_WaypointData(kMarkerImage, "Game", "WaypointMarkerData",
    [](tressel::ClassBuilder<WaypointMarkerData>& c) { c.Field("wait", &WaypointMarkerData::wait); }, kKindRecordFlags);
tressel::ClassDef<GateMarkerData, MarkerKindData> s_GateData(kMarkerImage, "Game", "GateMarkerData",
    [](tressel::ClassBuilder<GateMarkerData>& c) {
        c.Field("open", &GateMarkerData::open);
        c.Field("twoWay", &GateMarkerData::twoWay);
    }, kKindRecordFlags);
tressel::ClassDef<TriggerMarkerData, MarkerKindData> s_TriggerData(kMarkerImage, "Game", "TriggerMarkerData",
    [](tressel::ClassBuilder<TriggerMarkerData>& c) { c.Field("eventId", &TriggerMarkerData::eventId); },
    kKindRecordFlags);
tressel::ClassDef<LightMarkerData, MarkerKindData> s_LightData(kMarkerImage, "Game", "LightMarkerData",
    [](tressel::ClassBuilder<LightMarkerData>& c) {
        c.Field("range", &LightMarkerData::range);
        // The colour is a static member, so its address is a plain pointer and not a pointer to
        // member, and it is registered once for the class instead of per record.
        c.StaticField("colour", &LightMarkerData::colour);
    }, kKindRecordFlags);
tressel::ClassDef<CameraMarkerData, MarkerKindData> s_CameraData(kMarkerImage, "Game", "CameraMarkerData",
    [](tressel::ClassBuilder<CameraMarkerData>& c) { c.Field("fieldOfView", &CameraMarkerData::fieldOfView); },
    kKindRecordFlags);
tressel::ClassDef<PropMarkerData, MarkerKindData> s_PropData(kMarkerImage, "Game", "PropMarkerData",
    [](tressel::ClassBuilder<PropMarkerData>& c) { c.Field("propId", &PropMarkerData::propId); }, kKindRecordFlags);

tressel::ClassDef<SceneMarker, MovraEngine::MovraBehaviour> s_SceneMarker(
    kMarkerImage, "Game", "SceneMarker", [](tressel::ClassBuilder<SceneMarker>& c) {
        c.Field("shapeMode", &SceneMarker::shapeMode);
        c.Field("kind", &SceneMarker::kind);
        c.Field("shapeA", &SceneMarker::shapeA);
        c.Field("shapeB", &SceneMarker::shapeB);
        c.Field("shapePolygon", &SceneMarker::shapePolygon);
        c.Field("index", &SceneMarker::index);
        c.Field("label", &SceneMarker::label);
        c.Field("note", &SceneMarker::note);
        c.Field("spawnData", &SceneMarker::spawnData);
        c.Field("waypointData", &SceneMarker::waypointData);
        c.Field("gateData", &SceneMarker::gateData);
        c.Field("triggerData", &SceneMarker::triggerData);
        c.Field("lightData", &SceneMarker::lightData);
        c.Field("cameraData", &SceneMarker::cameraData);
        c.Field("propData", &SceneMarker::propData);
        c.Method<&SceneMarker::Construct>(".ctor");
    });
tressel::ClassDef<SceneMarkerGroup, MovraEngine::MovraBehaviour> s_SceneMarkerGroup(
    kMarkerImage, "Game", "SceneMarkerGroup", [](tressel::ClassBuilder<SceneMarkerGroup>& c) {
        // Both fields are derived from the child objects and are registered as private, although
        // the C++ struct leaves them open to other code.
        c.Field("groups", &SceneMarkerGroup::groups, tressel::kFieldPrivate);
        c.Field("markerCount", &SceneMarkerGroup::markerCount, tressel::kFieldPrivate);
        c.Method<&SceneMarkerGroup::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&SceneMarkerGroup::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
    });

// Slot `kind` (0..6) of the marker's kind records, with the class a record there must have.
template <class F>
void WithKindSlot(SceneMarker* marker, int32_t kind, F&& use)
{
    // The slots have seven different pointer types, so callers pass a generic lambda that is
    // instantiated once for each record class. It receives the slot by reference and can therefore
    // replace the pointer as well as read it. For a kind outside 0..6 the lambda is not called at
    // all, which callers rely on: GetKindData then returns its initial null and SetKindData does
    // nothing.
    switch (kind)
    {
    case 0: use(marker->spawnData); break;
    case 1: use(marker->waypointData); break;
    case 2: use(marker->gateData); break;
    case 3: use(marker->triggerData); break;
    case 4: use(marker->lightData); break;
    case 5: use(marker->cameraData); break;
    case 6: use(marker->propData); break;
    default: break;
    }
}

// A component made without its constructor (a native AddComponent) gets its defaults here.
void EnsureConstructed(SceneMarker* marker)
{
    // A null shapeA is taken as the sign that Construct has not run. Construct also writes
    // shapeMode, kind, index and the texts, so this call has to come before any of those are set
    // on a new marker.
    if (marker != nullptr && marker->shapeA == nullptr)
        marker->Construct();
}
} // namespace

MovraEngine::Color LightMarkerData::colour = MovraEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};

// The range test keeps UpdateName working for any number stored in kind: -1 or 7 reads as
// "Unknown" instead of indexing past the kind names.
const char* MarkerKindName(int32_t kind)
{
    return kind >= 0 && kind < kMarkerKindCount ? kNames[kind] : "Unknown";
}

// Null outside 0..65. LoadFromXmlNode joins the results into its error text unchecked, which holds
// because it passes only the fixed attribute constants.
const char* MarkerNameTable::Get(int32_t index) { return index >= 0 && index < kCount ? kNames[index] : nullptr; }

// The shape classes register no constructor, so their defaults are written here: 5 by 5 with a
// height of 1. Fields not set here, such as offset, stay as NewObject leaves them.
MarkerShapeA* MarkerShapeA::New()
{
    auto* shape = static_cast<MarkerShapeA*>(tressel::NewObject(tressel::ClassOf<MarkerShapeA>()));
    shape->width = 5.0f;
    shape->depth = 5.0f;
    shape->height = 1.0f;
    return shape;
}

MarkerShapeB* MarkerShapeB::New()
{
    auto* shape = static_cast<MarkerShapeB*>(tressel::NewObject(tressel::ClassOf<MarkerShapeB>()));
    shape->radius = 5.0f;
    shape->height = 1.0f;
    // Of the three shapes only this one gives settingB a default of its own; the other two leave
    // it as NewObject does.
    shape->settingB = 1;
    return shape;
}

MarkerPolygonShape* MarkerPolygonShape::New()
{
    auto* shape = static_cast<MarkerPolygonShape*>(tressel::NewObject(tressel::ClassOf<MarkerPolygonShape>()));
    shape->points = tressel::NewList<MovraEngine::Vector3>();
    // Corners in order around a 5 by 5 square in the plane y = 0, spanning x from 5 to 10 and z
    // from 0 to 5. The first corner is not repeated at the end, so the list holds four points.
    const MovraEngine::Vector3 square[] = {{5, 0, 0}, {10, 0, 0}, {10, 0, 5}, {5, 0, 5}};
    for (const MovraEngine::Vector3& p : square)
        tressel::ListAdd(shape->points, p);
    return shape;
}

// The case numbers must agree with those in WithKindSlot: Construct stores each result in the slot
// of the same number through an unchecked cast. A new kind needs an entry in both switches, in
// kMarkerKindCount and among the first names of kNames. A kind outside 0..6 gives null.
MarkerKindData* NewMarkerKindData(int32_t kind)
{
    switch (kind)
    {
    case 0:
    {
        auto* data = static_cast<SpawnMarkerData*>(tressel::NewObject(tressel::ClassOf<SpawnMarkerData>()));
        // An array of length 0 rather than null, so code that walks the entries of a fresh record
        // has an array to ask for its length.
        data->entries = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 0);
        return data;
    }
    case 1: return static_cast<MarkerKindData*>(tressel::NewObject(tressel::ClassOf<WaypointMarkerData>()));
    case 2:
    {
        auto* data = static_cast<GateMarkerData*>(tressel::NewObject(tressel::ClassOf<GateMarkerData>()));
        data->open = true;
        data->twoWay = true;
        return data;
    }
    case 3: return static_cast<MarkerKindData*>(tressel::NewObject(tressel::ClassOf<TriggerMarkerData>()));
    case 4: return static_cast<MarkerKindData*>(tressel::NewObject(tressel::ClassOf<LightMarkerData>()));
    case 5: return static_cast<MarkerKindData*>(tressel::NewObject(tressel::ClassOf<CameraMarkerData>()));
    case 6: return static_cast<MarkerKindData*>(tressel::NewObject(tressel::ClassOf<PropMarkerData>()));
    default: return nullptr;
    }
}

// ---- SceneMarker ----
void SceneMarker::Construct()
{
    // Mode 0 selects shapeA and kind 0 the spawn record, yet all three shapes and all seven kind
    // records are made below. Switching shapeMode or kind later therefore finds a record waiting,
    // and switching back finds the earlier one with its edits.
    shapeMode = 0;
    kind = 0;
    shapeA = MarkerShapeA::New();
    shapeB = MarkerShapeB::New();
    shapePolygon = MarkerPolygonShape::New();
    index = 0;
    label = tressel::NewString(kDefaultLabel);
    note = tressel::NewString("");
    for (int32_t k = 0; k < kMarkerKindCount; ++k)
        WithKindSlot(this, k, [k](auto*& slot) {
            // The lambda's slot type is a reference to a pointer; stripping the reference gives
            // the pointer type to cast to. The cast is not checked at run time and is right only
            // because NewMarkerKindData(k) makes the class that slot k holds.
            slot = static_cast<std::remove_reference_t<decltype(slot)>>(NewMarkerKindData(k));
        });
}

// Changes the number alone. The marker stays in its old kind's list until the group's next
// Rebuild, and its object keeps the old name until UpdateName runs.
void SceneMarker::set_kind(int32_t value)
{
    if (value != kind)
        kind = value;
}

MarkerShape* SceneMarker::GetShape()
{
    switch (shapeMode)
    {
    case 0: return shapeA;
    case 1: return shapeB;
    case 2: return shapePolygon;
    default: return nullptr;
    }
}

// The cast comes before the assignment, so a record of the wrong class leaves the slot as it was:
// in mode 1, passing a MarkerShapeA raises and shapeB keeps its record. Set shapeMode first, since
// it decides which class is accepted.
void SceneMarker::SetShape(MarkerShape* shape)
{
    switch (shapeMode)
    {
    case 0: shapeA = static_cast<MarkerShapeA*>(tressel::CastClass(shape, tressel::ClassOf<MarkerShapeA>())); break;
    case 1: shapeB = static_cast<MarkerShapeB*>(tressel::CastClass(shape, tressel::ClassOf<MarkerShapeB>())); break;
    case 2:
        shapePolygon =
            static_cast<MarkerPolygonShape*>(tressel::CastClass(shape, tressel::ClassOf<MarkerPolygonShape>()));
        break;
    default: break;
    }
}

// Puts a new default record into the current mode's slot and leaves the other two shapes alone. A
// pointer taken from GetShape earlier still refers to the replaced record, so fetch it again
// afterwards.
void SceneMarker::ResetShape()
{
    switch (shapeMode)
    {
    case 0: shapeA = MarkerShapeA::New(); break;
    case 1: shapeB = MarkerShapeB::New(); break;
    case 2: shapePolygon = MarkerPolygonShape::New(); break;
    default: break;
    }
}

MarkerKindData* SceneMarker::GetKindData()
{
    MarkerKindData* data = nullptr;
    // The lambda captures data by reference and overwrites it only when kind has a slot.
    WithKindSlot(this, kind, [&](auto*& slot) { data = slot; });
    return data;
}

void SceneMarker::SetKindData(MarkerKindData* data)
{
    WithKindSlot(this, kind, [&](auto*& slot) {
        using Record = std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>;
        // Record is the slot's own class, worked out from its type, so the runtime check follows
        // the current kind: with kind 2 only a GateMarkerData passes. Set kind before calling
        // this.
        slot = static_cast<Record*>(tressel::CastClass(data, tressel::ClassOf<Record>()));
    });
}

void SceneMarker::UpdateName()
{
    // Index 3, kind 2 and the label "north" give "3 Gate north". With a null label the name ends
    // in the space after the kind.
    const std::string name = std::to_string(index) + " " + MarkerKindName(kind) + " " + Utf8(label);
    get_gameObject()->set_name(tressel::NewString(name.c_str()));
}

void SceneMarker::LoadFromXmlNode(const XmlNode& node)
{
    // All three attributes are looked up before any field is written; that order is what leaves
    // the marker unchanged when one is missing and the throw below is taken.
    const std::string* indexText = node.Attribute(MarkerNameTable::Get(MarkerNameTable::kIndexAttribute));
    const std::string* labelText = node.Attribute(MarkerNameTable::Get(MarkerNameTable::kLabelAttribute));
    const std::string* noteText = node.Attribute(MarkerNameTable::Get(MarkerNameTable::kNoteAttribute));
    if (indexText == nullptr || labelText == nullptr || noteText == nullptr)
        throw std::invalid_argument("the marker element '" + node.tag + "' lacks one of its attributes " +
                                    MarkerNameTable::Get(MarkerNameTable::kIndexAttribute) + ", " +
                                    MarkerNameTable::Get(MarkerNameTable::kLabelAttribute) + " and " +
                                    MarkerNameTable::Get(MarkerNameTable::kNoteAttribute));
    // Only a missing attribute throws. An index text that is not a whole number is accepted and
    // stored as 0 by ParseInt32.
    index = ParseInt32(*indexText);
    label = tressel::NewString(labelText->c_str());
    note = tressel::NewString(noteText->c_str());
    // The kind is not read from the element, so the new name uses whatever kind the marker has at
    // this point.
    UpdateName();
}

// ---- SceneMarkerGroup ----
void SceneMarkerGroup::Rebuild()
{
    markerCount = 0;
    // Later rebuilds empty the existing lists and fill them again, so a list obtained from
    // GetGroup stays the same object but changes its contents here.
    if (groups != nullptr)
    {
        for (int32_t k = 0; k < kMarkerKindCount; ++k)
            tressel::ListClear(GroupAt(this, k));
    }
    else
    {
        // First build: one empty list for each kind, all in place before the children are sorted
        // in, since GroupAt does not test for a missing list.
        groups = tressel::NewArrayOf<tressel::List<SceneMarker*>*>(tressel::ListClassOf<SceneMarker*>(),
                                                                     kMarkerKindCount);
        for (int32_t k = 0; k < kMarkerKindCount; ++k)
            tressel::SetArrayElementRef(groups, k, tressel::NewList<SceneMarker*>());
    }
    // Only direct children are visited. Their order under the parent becomes the order within each
    // list, and so the order in which Renumber counts.
    MovraEngine::Transform* parent = get_transform();
    const int32_t children = parent->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        SceneMarker* marker = MarkerOf(parent->GetChild(i));
        // A kind outside the enumeration has no group: such a marker is left out, not a crash.
        if (marker == nullptr || marker->kind < 0 || marker->kind >= kMarkerKindCount)
            continue;
        // Construct sets kind to 0, so the kind is read again after this call to choose the list.
        // Both the range test above and the reset keep that second read within 0..6.
        EnsureConstructed(marker);
        tressel::ListAdd(GroupAt(this, marker->kind), marker);
        ++markerCount;
    }
    // Runs last because it compares indices with the final size of each list.
    Renumber();
}

void SceneMarkerGroup::Renumber()
{
    for (int32_t k = 0; k < kMarkerKindCount; ++k)
    {
        tressel::List<SceneMarker*>* group = GroupAt(this, k);
        const int32_t size = tressel::ListCount(group);
        // The size test must come first, as an empty list has no last element to read. Otherwise
        // only the last index is compared with the size: a list numbered 1, 2 is left alone, while
        // 1, 3, left after number 2 was removed, has last index 3 against size 2 and is renumbered
        // to 1, 2. Skipping a matching list avoids setting the object names again on each rebuild.
        if (size == 0 || tressel::ListAt(group, size - 1)->index == size)
            continue;
        for (int32_t i = 0; i < size; ++i)
        {
            SceneMarker* marker = tressel::ListAt(group, i);
            marker->index = i + 1;
            marker->UpdateName();
        }
    }
}

void SceneMarkerGroup::EnsureBuilt()
{
    // Builds only when there are no groups at all; it does not refresh lists that exist but are
    // out of date.
    if (groups == nullptr)
        Rebuild();
}

// One more than the highest index in use, not the size plus one, so a gap is not filled: 1, 2, 5
// gives 6, and an empty list gives 1. A kind outside 0..6 raises from GetGroup.
int32_t SceneMarkerGroup::NextIndex(int32_t kind)
{
    EnsureBuilt();
    int32_t highest = 0;
    tressel::List<SceneMarker*>* group = GetGroup(kind);
    for (int32_t i = 0; i < tressel::ListCount(group); ++i)
        highest = std::max(highest, tressel::ListAt(group, i)->index);
    return highest + 1;
}

SceneMarker* SceneMarkerGroup::CreateMarker(int32_t kind, float x, float y, float z)
{
    // Must come before the new object becomes a child. If the groups were first built after that,
    // Rebuild would collect the new marker itself, and the ListAdd below would enter it a second
    // time.
    EnsureBuilt();
    // A kind without a group is refused before an object is made that no group would hold.
    if (kind < 0 || kind >= kMarkerKindCount)
        tressel::RaiseArgumentException("no marker kind %d", kind);
    MovraEngine::GameObject* object = MovraEngine::GameObject::New(kDefaultLabel);
    object->get_transform()->set_position(MovraEngine::Vector3{x, y, z});
    object->get_transform()->SetParent(get_transform());
    SceneMarker* marker = object->AddComponent<SceneMarker>();
    // Has to precede the writes to index and kind, because Construct would set both back to 0.
    EnsureConstructed(marker);
    marker->index = NextIndex(kind);
    marker->kind = kind;
    // Replaces the placeholder name given at creation, and so has to wait until index and kind are
    // final.
    marker->UpdateName();
    tressel::ListAdd(GroupAt(this, kind), marker);
    // The marker is entered and counted by hand to keep markerCount in step with the child count.
    // If the two matched before, they still match, and LateUpdate has no reason to rebuild.
    ++markerCount;
    return marker;
}

// Returns a new list on each call, so the caller may change it without disturbing the groups.
// Markers come kind by kind, spawns first, and within a kind in list order. It reads the cache as
// it stands and does not look at the children.
tressel::List<SceneMarker*>* SceneMarkerGroup::GetAllMarkers()
{
    auto* all = tressel::NewList<SceneMarker*>();
    // Before the first rebuild there are no groups to read: an empty list, not a null dereference.
    if (groups == nullptr)
        return all;
    for (int32_t k = 0; k < kMarkerKindCount; ++k)
    {
        tressel::List<SceneMarker*>* group = GroupAt(this, k);
        for (int32_t i = 0; i < tressel::ListCount(group); ++i)
            tressel::ListAdd(all, tressel::ListAt(group, i));
    }
    return all;
}

// The mode compared is the marker's shapeMode, not its kind. The result is a new list in the same
// order as GetAllMarkers.
tressel::List<SceneMarker*>* SceneMarkerGroup::GetMarkersWithMode(int32_t mode)
{
    auto* found = tressel::NewList<SceneMarker*>();
    // As GetAllMarkers: no groups yet, nothing found.
    if (groups == nullptr)
        return found;
    for (int32_t k = 0; k < kMarkerKindCount; ++k)
    {
        tressel::List<SceneMarker*>* group = GroupAt(this, k);
        for (int32_t i = 0; i < tressel::ListCount(group); ++i)
            if (tressel::ListAt(group, i)->shapeMode == mode)
                tressel::ListAdd(found, tressel::ListAt(group, i));
    }
    return found;
}

// Hands out the group's own list, not a copy: the next Rebuild clears and refills it, and changes
// made by a caller alter the group. Unlike GetAllMarkers it raises when nothing is built, so call
// EnsureBuilt first if that is possible.
tressel::List<SceneMarker*>* SceneMarkerGroup::GetGroup(int32_t kind)
{
    if (groups == nullptr)
        tressel::RaiseNullReference("the marker groups are not built yet");
    if (kind < 0 || kind >= kMarkerKindCount)
        tressel::RaiseIndexOutOfRange("no marker kind %d", kind);
    return GroupAt(this, kind);
}

void SceneMarkerGroup::LateUpdate()
{
    // Only the counts are compared, so a marker whose kind was changed does not cause a rebuild
    // here; call Rebuild directly after such a change.
    if (markerCount != get_transform()->get_childCount())
        Rebuild();
}

// Empty on purpose: a call to it refers to this unit, so the linker takes in the unit along with
// the static ClassDef objects above.
void LinkSceneMarkers() {}
} // namespace Game
