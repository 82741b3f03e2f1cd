/*
 * Registers the scene record classes and gives them their defaults, and implements the two
 * components that work with them. Each record's New makes the object and then calls Construct, the
 * same method that is registered as its constructor, so both routes share one set of defaults.
 * SceneRecordGroup checks its child count on every Update and refills its list when the count
 * differs. PoseRecorder creates its pair of records together and writes the same pose into both.
 */
#include "game/ui-glue/scene/SceneRecords.h"

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game
{
namespace
{
constexpr const char* kRecordImage = "Game.dll";
// The records are scene data: they load and save with the component that holds them.
constexpr uint32_t kRecordFlags = tressel::kTypePublic | tressel::kTypeSerializable;

// This class and the next have no fields, so their builders are empty; registering them still
// gives each a class that ClassOf can supply to NewObject.
tressel::ClassDef<SceneRecordPart> s_RecordPart(kRecordImage, "Game", "SceneRecordPart",
                                                [](tressel::ClassBuilder<SceneRecordPart>&) {}, kRecordFlags);
tressel::ClassDef<SceneRecordExtra> s_RecordExtra(kRecordImage, "Game", "SceneRecordExtra",
                                                  [](tressel::ClassBuilder<SceneRecordExtra>&) {}, kRecordFlags);
tressel::ClassDef<SceneRecordEntry> s_RecordEntry(kRecordImage, "Game", "SceneRecordEntry",
                                                  [](tressel::ClassBuilder<SceneRecordEntry>& c) {
    c.Field("enabled", &SceneRecordEntry::enabled);
    c.Field("first", &SceneRecordEntry::first);
    c.Field("second", &SceneRecordEntry::second);
    c.Method<&SceneRecordEntry::Construct>(".ctor");
}, kRecordFlags);
tressel::ClassDef<PoseRecordCounted> s_PoseCounted(kRecordImage, "Game", "PoseRecordCounted",
                                                   [](tressel::ClassBuilder<PoseRecordCounted>& c) {
    c.Field("position", &PoseRecordCounted::position);
    c.Field("eulerAngles", &PoseRecordCounted::eulerAngles);
    c.Field("active", &PoseRecordCounted::active);
    c.Field("count", &PoseRecordCounted::count);
    c.Method<&PoseRecordCounted::Construct>(".ctor");
}, kRecordFlags);
tressel::ClassDef<PoseRecordFlagged> s_PoseFlagged(kRecordImage, "Game", "PoseRecordFlagged",
                                                   [](tressel::ClassBuilder<PoseRecordFlagged>& c) {
    c.Field("position", &PoseRecordFlagged::position);
    c.Field("eulerAngles", &PoseRecordFlagged::eulerAngles);
    c.Field("flags", &PoseRecordFlagged::flags);
    c.Method<&PoseRecordFlagged::Construct>(".ctor");
}, kRecordFlags);
tressel::ClassDef<SceneRecordGroup, MovraEngine::MovraBehaviour> s_RecordGroup(
    kRecordImage, "Game", "SceneRecordGroup", [](tressel::ClassBuilder<SceneRecordGroup>& c) {
        c.Field("entries", &SceneRecordGroup::entries);
        // Registered as private, unlike entries: this list is worked out from the child objects by
        // Update and not authored.
        c.Field("children", &SceneRecordGroup::children, tressel::kFieldPrivate);
        c.Method<&SceneRecordGroup::Construct>(".ctor");
        c.Method<&SceneRecordGroup::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&SceneRecordGroup::Update>("Update", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<PoseRecorder, MovraEngine::MovraBehaviour> s_PoseRecorder(
    kRecordImage, "Game", "PoseRecorder", [](tressel::ClassBuilder<PoseRecorder>& c) {
        c.Field("flaggedPose", &PoseRecorder::flaggedPose);
        c.Field("countedPose", &PoseRecorder::countedPose);
        c.Method<&PoseRecorder::Construct>(".ctor");
        // RecordPose itself is not registered; the engine reaches it through Start, and other code
        // can call it directly to take the pose again.
        c.Method<&PoseRecorder::Start>("Start", MovraEngine::kPrivateMethod);
    });
} // namespace

void SceneRecordEntry::Construct()
{
    enabled = true;
    // The two parts are separate objects, so a change to one does not show in the other.
    first = static_cast<SceneRecordPart*>(tressel::NewObject(tressel::ClassOf<SceneRecordPart>()));
    second = static_cast<SceneRecordPart*>(tressel::NewObject(tressel::ClassOf<SceneRecordPart>()));
}

SceneRecordEntry* SceneRecordEntry::New()
{
    auto* entry = static_cast<SceneRecordEntry*>(tressel::NewObject(tressel::ClassOf<SceneRecordEntry>()));
    entry->Construct();
    return entry;
}

void PoseRecordCounted::Construct()
{
    // Position and angles are not set here; PoseRecorder writes them later in RecordPose.
    active = true;
    count = 1;
}

PoseRecordCounted* PoseRecordCounted::New()
{
    auto* record = static_cast<PoseRecordCounted*>(tressel::NewObject(tressel::ClassOf<PoseRecordCounted>()));
    record->Construct();
    return record;
}

void PoseRecordFlagged::Construct() { flags = 1; }

PoseRecordFlagged* PoseRecordFlagged::New()
{
    auto* record = static_cast<PoseRecordFlagged*>(tressel::NewObject(tressel::ClassOf<PoseRecordFlagged>()));
    record->Construct();
    return record;
}

// Only entries is made here. The children list waits for Awake, and Update makes up for it if
// Awake has not run.
void SceneRecordGroup::Construct() { entries = tressel::NewList<SceneRecordEntry*>(); }

void SceneRecordGroup::Awake() { children = tressel::NewList<SceneRecordGroup*>(); }

void SceneRecordGroup::Update()
{
    // ListCount below needs a list, so a group whose Awake has not run yet gets its list here.
    if (children == nullptr)
        Awake();
    MovraEngine::Transform* transform = get_transform();
    const int32_t count = transform->get_childCount();
    // The list holds one element for each child, with or without a component, so equal counts mean
    // there is nothing to do and most updates end here. Only the number is compared: replacing one
    // child by another between two updates leaves the list as it was.
    if (tressel::ListCount(children) == count)
        return;
    tressel::ListClear(children);
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::GameObject* child = transform->GetChild(i)->get_gameObject();
        // Null is stored rather than skipped, which keeps element i matched to child i and the
        // counts equal. With three children of which the second has no group, the list is group,
        // null, group: its count of 3 matches and the next Update returns early. Code that reads
        // the list must test each element for null.
        tressel::ListAdd(children, child != nullptr ? child->GetComponent<SceneRecordGroup>() : nullptr);
    }
}

void PoseRecorder::Construct()
{
    // Both records are always made as a pair, which RecordPose depends on.
    flaggedPose = PoseRecordFlagged::New();
    countedPose = PoseRecordCounted::New();
}

void PoseRecorder::RecordPose()
{
    // Tests one field on behalf of both, since Construct fills them together; code that sets
    // flaggedPose itself must set countedPose too.
    if (flaggedPose == nullptr)
        Construct();
    MovraEngine::Transform* transform = get_transform();
    const MovraEngine::Vector3 position = transform->get_position();
    // The angles are relative to the parent while the position is in world space. Under a parent
    // turned by 90 degrees, a child with no rotation of its own records angles of 0, so the two
    // values cannot be combined without the parent's rotation.
    const MovraEngine::Vector3 angles = transform->get_localEulerAngles();
    // Only the pose is overwritten; flags, active and count keep their values. The records hold
    // the pose as it was at this call and do not follow the transform afterwards.
    flaggedPose->position = position;
    flaggedPose->eulerAngles = angles;
    countedPose->position = position;
    countedPose->eulerAngles = angles;
}

// Does nothing when run; the reference from a caller brings this unit, and with it the
// registrations above, into the program.
void LinkSceneRecords() {}
} // namespace Game
