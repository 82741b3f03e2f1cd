/*
 * Checks that cloning a scene object yields an independent hierarchy: references within it point
 * to the copies, while enabled states, local transforms and attached scripts carry over. The tests
 * build small hierarchies, clone them through CloneObject or the instantiate calls, then compare
 * the copy with its source or read the wake-up order from the shared call log. Some tests swap
 * process-wide state, namely the script order function, the scripting hooks or a class factory,
 * and put it back so that later tests see the usual engine. One test covers the block writer
 * alone.
 */
#include <cmath>
#include <map>
#include <vector>

#include "Runtime/Scene/BlockMemoryCacheWriter.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/SceneScriptingHooks.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
class CloneObjectTest : public SceneTest
{
protected:
    // Clones source and returns the game object of the result: the copy itself for a game object,
    // the owner for a component. Returns null when cloning fails or the copied component has no
    // game object.
    GameObject* Copy(Object& source)
    {
        Object* copy = CloneObject(source);
        GameObject* gameObject = copy && copy->GetClassID() == GameObject::kClassId
                                     ? static_cast<GameObject*>(copy)
                                     : (copy ? static_cast<Component*>(copy)->GetGameObject() : nullptr);
        if (gameObject)
            Track(gameObject);
        return gameObject;
    }
};
}

TEST_F(CloneObjectTest, ReferencesInsideTheCloneAreRemappedOthersKept)
{
    // Outside, Asset and Holder lie beyond the cloned root Enemy, so references to them must
    // survive unchanged.
    GameObject* outside = NewGameObject("Outside");
    GameObject* asset = NewGameObject("Asset");
    Transform* holder = NewTransform("Holder");
    GameObject* enemy = NewGameObject("Enemy", holder);
    GameObject* child = NewGameObject("Child", GetTransformOf(enemy));
    GameObject* second = NewGameObject("Second", GetTransformOf(enemy));
    GetTransformOf(child)->SetLocalPosition(Vector3f(1, 2, 3));

    // The two recorders cross the cases: this one's target lies inside the clone and its asset
    // outside, while the other's target lies outside and its asset is a component inside, on a
    // sibling object.
    TestRecorder* toParent = Add<TestRecorder>(*child);
    toParent->target = enemy;
    toParent->asset = PPtr<Object>(asset);
    toParent->value = 42;
    TestRecorder* toOutside = Add<TestRecorder>(*second);
    toOutside->target = outside;
    toOutside->asset = PPtr<Object>(toParent);

    GameObject* copy = Copy(*enemy);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, enemy);
    EXPECT_STREQ(copy->GetName(), "Enemy(Clone)");
    Transform* copyTransform = GetTransformOf(copy);
    // The copy is not placed under Holder, the parent of its source; its root has no parent.
    EXPECT_EQ(copyTransform->GetParent(), nullptr);
    ASSERT_EQ(copyTransform->GetChildCount(), 2);
    GameObject* childCopy = copyTransform->GetChild(0)->GetGameObject();
    GameObject* secondCopy = copyTransform->GetChild(1)->GetGameObject();
    EXPECT_STREQ(childCopy->GetName(), "Child");
    EXPECT_STREQ(secondCopy->GetName(), "Second");
    EXPECT_EQ(copyTransform->GetChild(0)->GetParent(), copyTransform);
    EXPECT_EQ(copyTransform->GetChild(0)->GetLocalPosition(), Vector3f(1, 2, 3));

    TestRecorder* copiedToParent = static_cast<TestRecorder*>(childCopy->FindComponentExact(TestRecorder::kClassId));
    TestRecorder* copiedToOutside = static_cast<TestRecorder*>(secondCopy->FindComponentExact(TestRecorder::kClassId));
    ASSERT_NE(copiedToParent, nullptr);
    ASSERT_NE(copiedToOutside, nullptr);
    EXPECT_NE(copiedToParent, toParent);
    EXPECT_EQ(copiedToParent->GetGameObject(), childCopy);
    EXPECT_EQ(copiedToParent->target.Get(), copy);
    EXPECT_EQ(copiedToParent->asset.Get(), asset);
    EXPECT_EQ(copiedToParent->value, 42);
    EXPECT_EQ(copiedToOutside->target.Get(), outside);
    EXPECT_EQ(copiedToOutside->asset.Get(), copiedToParent);
    // The source is untouched.
    EXPECT_EQ(toParent->target.Get(), enemy);
    EXPECT_EQ(GetTransformOf(enemy)->GetParent(), holder);

    // The suffix is appended to whatever name the source has, so a copy of a copy carries it
    // twice. Children keep their plain names.
    GameObject* copyOfCopy = Copy(*copy);
    EXPECT_STREQ(copyOfCopy->GetName(), "Enemy(Clone)(Clone)");
}

TEST_F(CloneObjectTest, CloningAComponentReturnsItsCopyAndKeepsEnabledStates)
{
    GameObject* source = NewGameObject("Source");
    GameObject* child = NewGameObject("Child", GetTransformOf(source));
    TestBehaviour* enabled = Add<TestBehaviour>(*source);
    TestBehaviour* disabled = Add<TestBehaviour>(*child);
    disabled->SetEnabled(false);

    // Cloning a component copies its whole game object with the children, and returns the
    // counterpart of the component passed in.
    Object* copy = CloneObject(*enabled);
    ASSERT_NE(copy, nullptr);
    Track(static_cast<Component*>(copy)->GetGameObject());
    ASSERT_EQ(copy->GetClassID(), TestBehaviour::kClassId);
    TestBehaviour* enabledCopy = static_cast<TestBehaviour*>(copy);
    EXPECT_NE(enabledCopy, enabled);
    // A component answers with the name of its game object, hence the suffix on the root's name.
    EXPECT_STREQ(enabledCopy->GetName(), "Source(Clone)");
    EXPECT_TRUE(enabledCopy->IsAddedToManager());

    Transform* childCopy = GetTransformOf(enabledCopy->GetGameObject())->GetChild(0);
    TestBehaviour* disabledCopy =
        static_cast<TestBehaviour*>(childCopy->GetGameObject()->FindComponentExact(TestBehaviour::kClassId));
    ASSERT_NE(disabledCopy, nullptr);
    EXPECT_FALSE(disabledCopy->GetEnabled());
    EXPECT_FALSE(disabledCopy->IsAddedToManager());
}

TEST_F(CloneObjectTest, InstantiatePlacesTheRootAndKeepsChildLocals)
{
    Transform* source = NewTransform("Source");
    source->SetLocalPosition(Vector3f(9, 9, 9));
    Transform* child = NewTransform("Child", source);
    child->SetLocalPosition(Vector3f(0, 1, 0));
    // Two components of sqrt(0.5) give a unit quaternion, since 0.5 + 0.5 = 1; the dot product
    // check below relies on that length.
    const float s = std::sqrt(0.5f);
    const Quaternionf turn(0, s, 0, s);

    Object* copy = InstantiateObject(*source->GetGameObject(), Vector3f(1, 2, 3), turn);
    ASSERT_NE(copy, nullptr);
    Track(copy);
    Transform* root = GetTransformOf(static_cast<GameObject*>(copy));
    // The given position replaces the source's own (9, 9, 9) rather than being added to it.
    EXPECT_EQ(root->GetPosition(), Vector3f(1, 2, 3));
    // A quaternion and its negation describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::fabs(Dot(root->GetRotation(), turn)), 1.0f, 1e-5f);
    EXPECT_EQ(root->GetChild(0)->GetLocalPosition(), Vector3f(0, 1, 0));
}

TEST_F(CloneObjectTest, BlockWriterReusesAndTrimsItsBlocks)
{
    BlockMemoryCacheWriter writer(79);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    // Acquiring block 3 first also brings blocks 0 to 2 into being, which makes the count 4.
    writer.AcquireBlock(3, &start, &end);
    EXPECT_EQ(end - start, 256);
    EXPECT_EQ(writer.GetBlockCount(), 4u);
    writer.ReleaseBlock(3);
    // With 256-byte blocks, 300 bytes need two (256 + 44), so finishing drops blocks 2 and 3. The
    // length stays the exact 300, not the 512 the blocks can hold.
    EXPECT_TRUE(writer.FinishWriting(300));
    EXPECT_EQ(writer.GetBlockCount(), 2u);
    EXPECT_EQ(writer.GetLength(), 300u);
    EXPECT_EQ(writer.GetName(), "MemoryStream");
    EXPECT_EQ(writer.GetLockedBlockCount(), 0);
    // The blocks are not one contiguous piece of memory, so the writer answers null and logs a
    // message, which the captured output must contain.
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_NE(Output().find("GetAddressOfMemory called on CacheWriterBase which does not support it"),
              std::string::npos);
}

namespace
{
// Null and objects of other classes count as order 0, so the cast is reached just for a
// TestScript.
int32_t TestScriptOrder(Object* object)
{
    return object && object->GetClassID() == TestScript::kClassId ? static_cast<TestScript*>(object)->order : 0;
}
}

TEST_F(CloneObjectTest, ClonedScriptsWakeInExecutionOrderHigherIdFirstOnTies)
{
    GameObject* source = NewGameObject("Scripted");
    // Tags are the index plus one, so tag 2 has order -100, tag 1 has 0, and tags 3 and 4 share 5
    // to exercise the tie.
    const int32_t orders[] = {0, -100, 5, 5};
    for (int i = 0; i < 4; ++i)
    {
        GameObject* child = NewGameObject("Child", GetTransformOf(source));
        TestScript* script = Add<TestScript>(*child);
        ASSERT_NE(script, nullptr);
        script->order = orders[i];
        script->tag = i + 1;
    }
    LoadAwakeQueue::SetScriptExecutionOrderFunction(TestScriptOrder);
    // Drops what creating the sources logged, leaving the wake-ups of the copies alone.
    CallLog().clear();
    GameObject* copy = Copy(*source);
    // Reset before the assertion, because a failed ASSERT returns at once and would leave the
    // function installed for later tests.
    LoadAwakeQueue::SetScriptExecutionOrderFunction(nullptr);
    ASSERT_NE(copy, nullptr);
    // The copies are numbered depth first, so each later script copy has the lower identifier:
    // ascending order first, and of the two with order 5 the earlier (higher identifier) first.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"A:2", "A:1", "A:3", "A:4"}));
}

namespace
{
// The scripts the test's scripting layer gave its behaviours, by behaviour.
std::map<const Component*, int>& ScriptOf()
{
    static std::map<const Component*, int> scripts;
    return scripts;
}

// Stands in for the scripting layer's clone hook: the copy is entered under its source's script
// number. A source without an entry leaves the copy without one.
void CloneTestScript(Component* source, Component* copy)
{
    auto it = ScriptOf().find(source);
    if (it != ScriptOf().end())
        ScriptOf()[copy] = it->second;
}
}

// A script behaviour's copy gets its source's script before its fields, whether it is cloned with
// its game object or stands alone.
TEST_F(CloneObjectTest, ScriptBehaviourCopiesReceiveTheSourcesScript)
{
    const SceneScriptingHooks* installed = GetSceneScriptingHooks();
    // Starts from the installed hooks, or empty ones if there are none, so that cloneScript is the
    // one member that differs.
    SceneScriptingHooks hooks = installed ? *installed : SceneScriptingHooks{};
    hooks.cloneScript = &CloneTestScript;

    for (bool withGameObject : {true, false})
    {
        SCOPED_TRACE(withGameObject ? "on a game object" : "without a game object");
        TestScript* source = nullptr;
        if (withGameObject)
            source = Add<TestScript>(*NewGameObject("Scripted"));
        else
            source = Make<TestScript>(TestScript::kClassId);
        ASSERT_NE(source, nullptr);
        source->tag = 7;
        ScriptOf()[source] = 99;

        // The hooks are a local variable passed by address, so the earlier pointer goes back right
        // after the clone, before any assertion can end the test.
        SetSceneScriptingHooks(&hooks);
        Object* copy = CloneObject(*source);
        SetSceneScriptingHooks(installed);
        ASSERT_NE(copy, nullptr);
        Component* copied = static_cast<Component*>(copy);
        // A copy that stands alone has no game object to track, so the component itself is tracked
        // instead.
        Track(copied->GetGameObject() ? static_cast<Object*>(copied->GetGameObject()) : copy);
        ASSERT_EQ(copy->GetClassID(), TestScript::kClassId);
        EXPECT_NE(copy, source);
        EXPECT_EQ(copied->GetGameObject() != nullptr, withGameObject);
        EXPECT_EQ(static_cast<TestScript*>(copy)->tag, 7);
        // The entry is counted first because operator[] would insert a missing key with the value
        // 0.
        ASSERT_EQ(ScriptOf().count(copied), 1u);
        EXPECT_EQ(ScriptOf()[copied], 99);
        // The keys are plain object addresses, so the second case starts from an empty map rather
        // than one holding entries of the first.
        ScriptOf().clear();
    }
}

namespace
{
// A rect transform that logs its wake-ups with the world position it has at that moment.
class TestRectTransform : public Transform
{
public:
    TestRectTransform(MemoryLabel label, int mode) : Transform(label, mode) {}
    int GetClassIdOfInstance() const override { return 224; }
    // The base class wakes first, then the position is logged. Casting to int drops fractions,
    // which keeps the text exact for the whole-number positions used here.
    void OnAfterLoad(int mode) override
    {
        Transform::OnAfterLoad(mode);
        const Vector3f at = GetPosition();
        CallLog().push_back("R:" + std::to_string(mode) + " at " + std::to_string(static_cast<int>(at.x)) + "," +
                            std::to_string(static_cast<int>(at.y)) + "," + std::to_string(static_cast<int>(at.z)));
    }
};

// Allocates with the given label and constructs in place; a failed allocation returns null instead
// of constructing on it.
Object* ProduceTestRectTransform(int, MemoryLabel label, int mode)
{
    void* memory = AllocateWithLabel(sizeof(TestRectTransform), 16, label, 0, __FILE__, __LINE__);
    return memory ? new (memory) TestRectTransform(label, mode) : nullptr;
}
}

// Instantiating a rect transform's game object wakes the rect transform (so that it lays itself
// out) before it is placed; the other copies wake only afterwards. A plain transform is only placed.
TEST_F(CloneObjectTest, InstantiateWakesARectTransformBeforePlacingIt)
{
    const ClassRecord* rect = FindClassRecord(224);
    ASSERT_NE(rect, nullptr);
    // The class's own factory comes back however the test ends.
    struct FactoryRestorer
    {
        // Holds the record's original values, copied before the replacement below. The destructor
        // puts them back on a normal end and on an early return from a failed ASSERT alike.
        PlaceholderFactory factory;
        size_t size;
        ~FactoryRestorer() { SetClassPlaceholderFactory(224, factory, size); }
    } restorer{rect->placeholderFactory, rect->size};
    SetClassPlaceholderFactory(224, &ProduceTestRectTransform, sizeof(TestRectTransform));

    struct Case
    {
        const char* transformClass;
        // The log expected after instantiating but before AwakeClonedObjects: empty for a plain
        // transform, one wake-up for a rect transform.
        std::vector<std::string> beforeWaking;
    };
    const Case cases[] = {
        {"Transform", {}},
        {"RectTransform", {"R:0 at 9,9,9"}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.transformClass);
        GameObject* source = CreateGameObject("Placed", entry.transformClass, nullptr);
        ASSERT_NE(source, nullptr);
        Track(source);
        // Source position and target position differ on purpose: a log entry at 9,9,9 proves the
        // copy woke while it still had the source's position, before it was moved to 1,2,3.
        GetTransformOf(source)->SetPosition(Vector3f(9, 9, 9));

        CallLog().clear();
        // Carries the clone's objects from the instantiate call to AwakeClonedObjects, which
        // finishes the waking that the first call left out.
        TempRemapTable table;
        Object* copy = InstantiateObjectNoAwake(*source, Vector3f(1, 2, 3), Quaternionf::Identity(), table);
        ASSERT_NE(copy, nullptr);
        Track(copy);
        EXPECT_EQ(CallLog(), entry.beforeWaking);
        EXPECT_EQ(GetTransformOf(static_cast<GameObject*>(copy))->GetPosition(), Vector3f(1, 2, 3));
        AwakeClonedObjects(table);
    }
}
