// Scene markers and record holders on managed game objects: the run time with the engine's
// and the game's classes and the binding bodies.
#include <gtest/gtest.h>

#include <gc/gc_allocator.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/ThreadId.h"
#include "game/systems/data/XmlNodes.h"
#include "game/ui-glue/scene/SceneMarkers.h"
#include "game/ui-glue/scene/SceneRecords.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace SceneMarkerTests
{
using MovraEngine::GameObject;

// Starts one scripting runtime for the whole test program, then checks scene markers and record
// holders on real game objects. Google Test runs the environment's set-up once before the tests,
// so they share its class registrations, runtime and managers. Each test builds its objects
// through the fixture, which remembers them and destroys them afterwards. The tests follow a
// marker from numbering and naming through its shape and kind records to XML loading, and end with
// cloning, where records must arrive as separate objects with the right values.
class SceneEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The current thread is made the main thread before the class system starts and before the
        // first object is produced below.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            // The pooled effects' renderers are the engine's own.
            RegisterMeshRendererClass();
        });
        // The maths value types register from a library nothing here references by symbol.
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        // Copies of objects (the pooled effects' prefabs) carry their managed fields.
        InstallScriptFieldTransfer();
        // Both link calls come before the runtime starts, as do the binding bodies; the tests can
        // then ask for the marker and record classes by type.
        Game::LinkSceneMarkers();
        Game::LinkSceneRecords();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The assembly names are filled in before OnAfterLoad, the order a manager read from saved
        // data would see: fields first, then the after-load step.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // An object from ProduceObject has not been given its default values here, so the time
        // manager gets them before it goes into the manager table.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new SceneEnvironment);

std::string Name(MovraEngine::Object* object) { return tressel::StringToUtf8(object->get_name()); }

// Fixture that owns the game objects of one test. Whatever a test creates without Make, such as a
// clone or a marker made by a group, has to be pushed onto the made list by the test itself, or it
// outlives the test.
class SceneMarkerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Destroys in reverse order of creation, so a child made after its parent goes before it
        // and no entry is reached through an already destroyed parent.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            MovraEngine::Object::DestroyImmediate(*it);
    }
    // Creates a named object, parents it if asked and records it for TearDown. The parent must
    // already exist, which keeps parents ahead of their children in the list.
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* object = GameObject::New(name);
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform(), false);
        made.push_back(object);
        return object;
    }
    // Adds a marker on a new child of the given parent. The child is called "m", so a test can
    // tell a marker that was renamed from one that was left alone.
    Game::SceneMarker* AddMarker(GameObject* parent, int32_t kind, int32_t index)
    {
        Game::SceneMarker* marker = Make("m", parent)->AddComponent<Game::SceneMarker>();
        // A null shapeA means the constructor has not run on this component. Testing for it avoids
        // a second Construct, and the kind and index are set afterwards so that construction
        // cannot overwrite them.
        if (marker->shapeA == nullptr)
            marker->Construct();
        marker->kind = kind;
        marker->index = index;
        return marker;
    }
    // Returns the group and hands its object back through the reference, because markers belong to
    // a group by being children of that object.
    Game::SceneMarkerGroup* MakeGroup(GameObject*& holder)
    {
        holder = Make("markers");
        return holder->AddComponent<Game::SceneMarkerGroup>();
    }
    // Scanned by the collector while the test runs.
    std::vector<GameObject*, traceable_allocator<GameObject*>> made;
};

// Pins down the shortcut in Rebuild: it looks at the last marker's index only. Indices 1, 5, 9 end
// in 9, which is not the size 3, so they become 1, 2, 3. Indices 4, 2, 3 end in 3, which equals
// the size, so even the 4 stays and no marker is renamed.
TEST_F(SceneMarkerTest, RebuildRenumbersAGroupUnlessItsLastIndexEqualsItsSize)
{
    struct Case
    {
        std::vector<int32_t> before, after;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{1, 5, 9}, {1, 2, 3}, {"1 Gate marker", "2 Gate marker", "3 Gate marker"}},
        {{4, 2, 3}, {4, 2, 3}, {"m", "m", "m"}},
        {{0}, {1}, {"1 Gate marker"}},
    };
    for (const Case& c : cases)
    {
        GameObject* holder;
        Game::SceneMarkerGroup* group = MakeGroup(holder);
        std::vector<Game::SceneMarker*> markers;
        for (int32_t index : c.before)
            markers.push_back(AddMarker(holder, 2, index));
        // Rebuild is called directly, once all children exist, so the result does not depend on a
        // frame update.
        group->Rebuild();
        EXPECT_EQ(group->markerCount, static_cast<int32_t>(c.before.size()));
        for (size_t i = 0; i < markers.size(); ++i)
        {
            EXPECT_EQ(markers[i]->index, c.after[i]);
            EXPECT_EQ(Name(markers[i]->get_gameObject()), c.names[i]);
        }
        // Groups are looked up by kind. All markers here have kind 2, so that list holds every one
        // of them, while kind 0 has a list that exists but is empty.
        EXPECT_EQ(tressel::ListCount(group->GetGroup(2)), static_cast<int32_t>(c.before.size()));
        EXPECT_EQ(tressel::ListCount(group->GetGroup(0)), 0);
    }
}

// Follows a group from its unbuilt state through two created markers. Numbers count up from 1
// within the kind, and the new object is named from its number and kind.
TEST_F(SceneMarkerTest, CreateMarkerPlacesNumbersAndNamesANewMarker)
{
    GameObject* holder;
    Game::SceneMarkerGroup* group = MakeGroup(holder);
    // Before the groups are built, asking for one throws a managed exception instead of returning
    // an empty list. The order of this line and the next therefore matters.
    EXPECT_THROW(group->GetGroup(0), tressel::ManagedException);
    EXPECT_EQ(group->NextIndex(3), 1); // builds the groups
    Game::SceneMarker* first = group->CreateMarker(3, 1.0f, 2.0f, 3.0f);
    // The group created this object itself, so it is handed to the fixture for destruction.
    made.push_back(first->get_gameObject());
    Game::SceneMarker* second = group->CreateMarker(3, 4.0f, 5.0f, 6.0f);
    made.push_back(second->get_gameObject());
    EXPECT_EQ(first->index, 1);
    EXPECT_EQ(second->index, 2);
    EXPECT_EQ(Name(second->get_gameObject()), "2 Trigger marker");
    const MovraEngine::Vector3 p = second->get_transform()->get_position();
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.z, 6.0f);
    // The marker hangs under the group's own object. That object was never moved, so the world
    // position read above equals the coordinates passed in.
    EXPECT_EQ(second->get_transform()->get_parent(), holder->get_transform());
    EXPECT_EQ(group->markerCount, 2);
    EXPECT_EQ(tressel::ListCount(group->GetAllMarkers()), 2);
    // A new marker starts in shape mode 0, so both are found under mode 0 and none under mode 1.
    EXPECT_EQ(tressel::ListCount(group->GetMarkersWithMode(0)), 2);
    EXPECT_EQ(tressel::ListCount(group->GetMarkersWithMode(1)), 0);
    // A child without a marker makes every check rebuild; the count stays that of markers.
    Make("plain", holder);
    group->LateUpdate();
    EXPECT_EQ(group->markerCount, 2);
}

// Checks that kind selects the kind record and shapeMode selects the shape, that a value outside
// the known slots gives null, and that a record of the wrong class is refused.
TEST_F(SceneMarkerTest, ShapesAndKindRecordsBySlot)
{
    GameObject* holder = Make("holder");
    Game::SceneMarker* marker = AddMarker(holder, 6, 1);
    ASSERT_NE(marker->GetKindData(), nullptr);
    EXPECT_EQ(tressel::ObjectClass(marker->GetKindData()), tressel::ClassOf<Game::PropMarkerData>());
    // There are seven kinds, 0 to 6, so 9 has no slot and the getter returns null without
    // throwing.
    marker->kind = 9;
    EXPECT_EQ(marker->GetKindData(), nullptr);
    marker->kind = 2;
    auto* gate = static_cast<Game::GateMarkerData*>(marker->GetKindData());
    EXPECT_TRUE(gate->open && gate->twoWay);
    // The marker is of kind 2 while the new record is made for kind 4. The setter compares the two
    // and throws rather than storing a mismatched record.
    EXPECT_THROW(marker->SetKindData(Game::NewMarkerKindData(4)), tressel::ManagedException);

    auto* a = static_cast<Game::MarkerShapeA*>(marker->GetShape());
    EXPECT_EQ(a->width, 5.0f);
    EXPECT_EQ(a->height, 1.0f);
    marker->shapeMode = 1;
    EXPECT_EQ(static_cast<Game::MarkerShapeB*>(marker->GetShape())->settingB, 1);
    // With shapeMode at 1 only the second shape class is accepted, so a MarkerShapeA is rejected
    // although the marker has a slot for it.
    EXPECT_THROW(marker->SetShape(Game::MarkerShapeA::New()), tressel::ManagedException);
    marker->shapeMode = 2;
    auto* polygon = static_cast<Game::MarkerPolygonShape*>(marker->GetShape());
    ASSERT_EQ(tressel::ListCount(polygon->points), 4);
    EXPECT_EQ(tressel::ListAt(polygon->points, 2).z, 5.0f);
    // Emptying the list first makes the check meaningful: the four points found after ResetShape
    // must have been put back by it.
    tressel::ListClear(polygon->points);
    marker->ResetShape();
    EXPECT_EQ(tressel::ListCount(static_cast<Game::MarkerPolygonShape*>(marker->GetShape())->points), 4);
    marker->shapeMode = 3;
    EXPECT_EQ(marker->GetShape(), nullptr);
}

// Loads the same marker from three nodes in turn: a complete one, one with a non-numeric index and
// an empty note, and one without a note attribute.
TEST_F(SceneMarkerTest, MarkersLoadTheirIndexAndTextsFromXml)
{
    std::string error;
    auto root = Game::XmlNode::Parse("<arena><marker index='7' label='spawn' note='north'/>"
                                     "<marker index='x' label='b' note=''/><marker index='1' label='c'/></arena>",
                                     error);
    ASSERT_TRUE(root) << error;
    EXPECT_STREQ(Game::MarkerNameTable::Get(28), "index");
    GameObject* holder = Make("holder");
    Game::SceneMarker* marker = AddMarker(holder, 0, 0);
    marker->LoadFromXmlNode(root->children[0]);
    EXPECT_EQ(marker->index, 7);
    EXPECT_EQ(tressel::StringToUtf8(marker->note), "north");
    // The name is built from index, kind and label: 7, "Spawn" for kind 0, then the label "spawn".
    EXPECT_EQ(Name(marker->get_gameObject()), "7 Spawn spawn");
    marker->LoadFromXmlNode(root->children[1]);
    // An index that is not a number loads as 0 instead of failing, replacing the 7 from the node
    // before.
    EXPECT_EQ(marker->index, 0);
    // An absent note throws, unlike the empty note accepted just before. The object's name still
    // shows the previous load, so the failing one stopped before renaming.
    EXPECT_THROW(marker->LoadFromXmlNode(root->children[2]), std::invalid_argument);
    EXPECT_EQ(Name(marker->get_gameObject()), "0 Spawn b");
}

// Covers the child list of a record group, the defaults of an entry and the pose copies of a
// recorder.
TEST_F(SceneMarkerTest, RecordHoldersKeepTheirChildrenAndPoses)
{
    GameObject* holder = Make("records");
    auto* group = holder->AddComponent<Game::SceneRecordGroup>();
    if (group->entries == nullptr)
        group->Construct();
    group->Awake();
    GameObject* withGroup = Make("a", holder);
    auto* inner = withGroup->AddComponent<Game::SceneRecordGroup>();
    Make("b", holder);
    group->Update();
    // The list has one slot per child in child order. Child "b" has no group of its own and is
    // kept as null, so positions still match the children.
    ASSERT_EQ(tressel::ListCount(group->children), 2);
    EXPECT_EQ(tressel::ListAt(group->children, 0), inner);
    EXPECT_EQ(tressel::ListAt(group->children, 1), nullptr);
    Game::SceneRecordEntry* entry = Game::SceneRecordEntry::New();
    EXPECT_TRUE(entry->enabled);
    // The two nested records must be separate objects; sharing one would make an edit to either
    // show up in both.
    EXPECT_NE(entry->first, entry->second);

    auto* recorder = holder->AddComponent<Game::PoseRecorder>();
    holder->get_transform()->set_position(MovraEngine::Vector3{1, 2, 3});
    // One call writes the object's position into both pose records, which is why y is read from
    // one and z from the other.
    recorder->RecordPose();
    EXPECT_EQ(recorder->countedPose->count, 1);
    EXPECT_TRUE(recorder->countedPose->active);
    EXPECT_EQ(recorder->flaggedPose->flags, 1);
    EXPECT_FLOAT_EQ(recorder->flaggedPose->position.y, 2.0f);
    EXPECT_FLOAT_EQ(recorder->countedPose->position.z, 3.0f);
}

// The records' defaults come from their managed constructors, so records the engine makes
// itself have them: a managed new, and records the field transfer creates where a copied
// list item or nested record was missing.
TEST_F(SceneMarkerTest, RecordsTheEngineMakesStartWithTheirDefaults)
{
    // Creates the entry from its class alone, without the New helper, so defaults set only in that
    // helper would be absent here.
    auto* entry =
        static_cast<Game::SceneRecordEntry*>(tressel::CreateInstance(tressel::ClassOf<Game::SceneRecordEntry>()));
    EXPECT_TRUE(entry->enabled);
    ASSERT_NE(entry->first, nullptr);
    ASSERT_NE(entry->second, nullptr);
    EXPECT_NE(entry->first, entry->second);
    auto* counted =
        static_cast<Game::PoseRecordCounted*>(tressel::CreateInstance(tressel::ClassOf<Game::PoseRecordCounted>()));
    EXPECT_TRUE(counted->active);
    EXPECT_EQ(counted->count, 1);
    auto* flagged =
        static_cast<Game::PoseRecordFlagged*>(tressel::CreateInstance(tressel::ClassOf<Game::PoseRecordFlagged>()));
    EXPECT_EQ(flagged->flags, 1);

    GameObject* holder = Make("records");
    auto* group = holder->AddComponent<Game::SceneRecordGroup>();
    if (group->entries == nullptr)
        group->Construct();
    // A null list item and two null pose fields are the gaps the copy has to fill. The original is
    // left with them.
    tressel::ListAdd(group->entries, static_cast<Game::SceneRecordEntry*>(nullptr));
    auto* recorder = holder->AddComponent<Game::PoseRecorder>();
    recorder->flaggedPose = nullptr;
    recorder->countedPose = nullptr;

    // Cloning runs the field transfer installed by the environment. The copied list keeps its
    // length of 1, but its null item arrives as a new entry with defaults, and so do both poses.
    auto* copy = static_cast<GameObject*>(MovraEngine::Object::Instantiate(holder));
    ASSERT_NE(copy, nullptr);
    made.push_back(copy);
    auto* copiedGroup = copy->GetComponent<Game::SceneRecordGroup>();
    ASSERT_EQ(tressel::ListCount(copiedGroup->entries), 1);
    Game::SceneRecordEntry* item = tressel::ListAt(copiedGroup->entries, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->enabled);
    EXPECT_NE(item->first, nullptr);
    EXPECT_NE(item->second, nullptr);
    auto* copiedRecorder = copy->GetComponent<Game::PoseRecorder>();
    ASSERT_NE(copiedRecorder->flaggedPose, nullptr);
    ASSERT_NE(copiedRecorder->countedPose, nullptr);
    EXPECT_EQ(copiedRecorder->flaggedPose->flags, 1);
    EXPECT_EQ(copiedRecorder->countedPose->count, 1);
    EXPECT_TRUE(copiedRecorder->countedPose->active);
}

// Each kind slot is a field of its kind's record class, so a marker's kind records travel
// with its scene data.
TEST_F(SceneMarkerTest, KindRecordsAreFieldsAndSurviveTheFieldTransfer)
{
    // Position in this array is the kind number and must match the class array below, since the
    // loop uses one index for both.
    const char* names[] = {"spawnData", "waypointData", "gateData", "triggerData",
                           "lightData", "cameraData",   "propData"};
    const tressel::Class* classes[] = {
        tressel::ClassOf<Game::SpawnMarkerData>(),   tressel::ClassOf<Game::WaypointMarkerData>(),
        tressel::ClassOf<Game::GateMarkerData>(),    tressel::ClassOf<Game::TriggerMarkerData>(),
        tressel::ClassOf<Game::LightMarkerData>(),   tressel::ClassOf<Game::CameraMarkerData>(),
        tressel::ClassOf<Game::PropMarkerData>()};
    std::vector<std::string> fields;
    for (const tressel::Field& field : tressel::ClassOf<Game::SceneMarker>()->fields)
        fields.push_back(tressel::FieldName(&field));
    // The comparison includes order, so adding, renaming or moving a field of the marker class
    // fails here until this list is changed too.
    const std::vector<std::string> expected = {"shapeMode", "kind",     "shapeA",       "shapeB",
                                               "shapePolygon", "index", "label",        "note",
                                               "spawnData", "waypointData", "gateData", "triggerData",
                                               "lightData", "cameraData",   "propData"};
    EXPECT_EQ(fields, expected);
    for (int32_t k = 0; k < Game::kMarkerKindCount; ++k)
    {
        tressel::Field* field = tressel::FieldByName(tressel::ClassOf<Game::SceneMarker>(), names[k]);
        ASSERT_NE(field, nullptr) << names[k];
        EXPECT_EQ(tressel::ClassFromType(tressel::FieldType(field)), classes[k]) << names[k];
    }

    GameObject* holder = Make("holder");
    Game::SceneMarker* marker = AddMarker(holder, 2, 1);
    // Edits the gate record, then switches to kind 3 and edits the trigger record. Changing kind
    // does not discard the other slot, so the marker now carries two edited records with only one
    // selected.
    static_cast<Game::GateMarkerData*>(marker->GetKindData())->open = false;
    marker->kind = 3;
    static_cast<Game::TriggerMarkerData*>(marker->GetKindData())->eventId = 42;
    auto* copy = static_cast<GameObject*>(MovraEngine::Object::Instantiate(marker->get_gameObject()));
    ASSERT_NE(copy, nullptr);
    made.push_back(copy);
    Game::SceneMarker* copied = copy->GetComponent<Game::SceneMarker>();
    ASSERT_NE(copied, marker);
    // A different address shows the clone has its own record rather than a reference to the
    // original's.
    EXPECT_NE(copied->GetKindData(), marker->GetKindData());
    EXPECT_EQ(static_cast<Game::TriggerMarkerData*>(copied->GetKindData())->eventId, 42);
    // Selecting kind 2 on the clone reveals the slot that was not current during copying. The
    // edited open is false and the untouched twoWay is still true, so all of the record travelled.
    copied->kind = 2;
    auto* gate = static_cast<Game::GateMarkerData*>(copied->GetKindData());
    EXPECT_FALSE(gate->open);
    EXPECT_TRUE(gate->twoWay);
}
} // namespace SceneMarkerTests
