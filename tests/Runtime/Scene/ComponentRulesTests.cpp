/*
 * Exercises the rules that decide which components may join a game object and which objects may be
 * destroyed, largely by comparing refusal texts. Additions by name go through AddByName, which
 * hands back the refusal text, and ClassNames then shows the order in which components ended up.
 * Refused destructions report to the console instead, so those tests empty Captured() before a
 * step and search Output() after it. Instance identifiers are read before an object is destroyed,
 * because its pointer can't be used afterwards to ask whether it is gone.
 */
#include "Runtime/Scene/ComponentRequirements.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
class ComponentRulesTest : public SceneTest
{
protected:
    // Adds by class name; answers the class names of the game object's components.
    std::vector<std::string> ClassNames(GameObject& gameObject)
    {
        // Each list entry is a pair whose first half is the class identifier, so the names come
        // out in component order and tests can check positions as well as presence.
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(ClassIdToName(gameObject.GetComponentList()[static_cast<size_t>(i)].first));
        return names;
    }
    Component* AddByName(GameObject& gameObject, const char* name, std::string& error)
    {
        // Emptied before the attempt, so text left by an earlier refusal can't pass for the result
        // of this one.
        error.clear();
        return AddComponentByClassName(gameObject, name, &error);
    }
};
}

TEST_F(ComponentRulesTest, RequirementTableQueries)
{
    const int meshRenderer = ClassNameToId("MeshRenderer");
    EXPECT_EQ(GetRequiredComponentClasses(meshRenderer), (ComponentClassList{4}));
    EXPECT_EQ(GetRequiredComponentClasses(ClassNameToId("TextMesh")), (ComponentClassList{4, 23}));
    EXPECT_EQ(GetRequiredComponentClasses(ClassNameToId("HingeJoint2D")), (ComponentClassList{4, 50}));
    EXPECT_EQ(GetRequiredComponentClasses(ClassNameToId("HingeJoint")), (ComponentClassList{54}));
    EXPECT_EQ(GetConflictingComponentClasses(ClassNameToId("BoxCollider2D")), (ComponentClassList{54, 56, 57, 75}));
    EXPECT_EQ(GetConflictingComponentClasses(ClassNameToId("MeshFilter")), (ComponentClassList{212}));
    // 114 is the identifier that TestScript uses for the script behaviour class, so one game
    // object may hold several scripts.
    EXPECT_TRUE(AllowsMultipleComponents(114));
    // The answer for a base class can't be taken for its derived classes: Collider gives false
    // here, while the next test puts two BoxColliders on one game object.
    EXPECT_FALSE(AllowsMultipleComponents(ClassNameToId("Collider")));
    EXPECT_FALSE(AllowsMultipleComponents(ClassNameToId("Rigidbody")));
    EXPECT_FALSE(AllowsMultipleComponents(ClassNameToId("TerrainCollider")));
    // Identifier 0 gets plain defaults, an empty list and false, so callers need no check of their
    // own before asking.
    EXPECT_TRUE(GetRequiredComponentClasses(0).empty());
    EXPECT_FALSE(AllowsMultipleComponents(0));
}

TEST_F(ComponentRulesTest, AddingCreatesRequiredComponentsFirst)
{
    GameObject* go = NewGameObject("Cube");
    std::string error;
    Component* joint = AddByName(*go, "HingeJoint", error);
    ASSERT_NE(joint, nullptr) << error;
    EXPECT_EQ(joint->GetClassID(), ClassNameToId("HingeJoint"));
    // The missing Rigidbody is created before the joint that needs it, while the Transform that
    // was already there is not added again.
    EXPECT_EQ(ClassNames(*go), (std::vector<std::string>{"Transform", "Rigidbody", "HingeJoint"}));

    GameObject* text = NewGameObject("Text");
    // A name with the namespace in front resolves to the same class; the component still lists as
    // plain TextMesh.
    ASSERT_NE(AddByName(*text, "MovraEngine.TextMesh", error), nullptr) << error;
    EXPECT_EQ(ClassNames(*text), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));

    ASSERT_NE(AddByName(*go, "BoxCollider", error), nullptr) << error;
    ASSERT_NE(AddByName(*go, "BoxCollider", error), nullptr) << error;
    // Transform, Rigidbody and HingeJoint plus two BoxColliders make 5, so neither collider
    // brought in another required component.
    EXPECT_EQ(go->GetComponentCount(), 5);
}

TEST_F(ComponentRulesTest, AddRefusalTexts)
{
    GameObject* go = NewGameObject("Cube");
    std::string error;
    // This Rigidbody sets up two of the refusals below: the duplicate, and the conflict with a 2D
    // joint. The bare object holds just a Transform.
    ASSERT_NE(AddByName(*go, "Rigidbody", error), nullptr);
    GameObject* bare = NewGameObject("Bare");

    struct Case
    {
        GameObject* target;
        const char* name;
        const char* message;
    };
    // A requirement that either of two classes could meet is not filled in automatically:
    // AudioLowPassFilter is refused with both choices named, unlike HingeJoint, whose single
    // requirement is created on the spot.
    const Case cases[] = {
        {go, "HingeJoint2D",
         "Can't add component 'HingeJoint2D' to Cube because it conflicts with the existing 'Rigidbody' derived component!"},
        {go, "Rigidbody", "Can't add component 'Rigidbody' to Cube because such a component is already added to the game object!"},
        {go, "Transform", "Can't add component 'Transform' to Cube because such a component is already added to the game object!"},
        {bare, "AudioLowPassFilter",
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'Bare' first."},
        {bare, "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        {bare, "NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {bare, "Texture2D", "Can't add component because 'Texture2D' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        // A refused addition must leave nothing behind, not even a required component.
        // HingeJoint2D has two requirements, so a count that grew would show that one was created
        // before the refusal.
        const int before = c.target->GetComponentCount();
        EXPECT_EQ(AddByName(*c.target, c.name, error), nullptr) << c.name;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(c.target->GetComponentCount(), before) << c.name;
    }

    // An identifier that names no class.
    std::string pendingError;
    // The "doesn't exist" text belongs to the lookup by name. An identifier skips that lookup, so
    // -1 gets the "not derived from Component" text with an empty name between the quotes.
    EXPECT_EQ(AddComponentToGameObject(*bare, -1, nullptr, &pendingError), nullptr);
    EXPECT_EQ(pendingError, "Can't add component because '' is not derived from Component.");

    // A generated prefab cannot be modified.
    GameObject* prefab = NewGameObject("Prefab");
    prefab->SetIsPersistent(true);
    prefab->SetHideFlags(8);
    EXPECT_EQ(AddByName(*prefab, "Rigidbody", error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody' to Prefab because the game object is a generated prefab and can "
                     "only be modified through an AssetPostprocessor.");
    // Taken back so that TearDown meets an ordinary scene object again.
    prefab->SetIsPersistent(false);
}

TEST_F(ComponentRulesTest, DestroyRefusalTexts)
{
    GameObject* go = NewGameObject("Cube");
    std::string error;
    Component* rigidbody = AddByName(*go, "Rigidbody", error);
    // The joint uses the Rigidbody already present, which makes that Rigidbody a component others
    // depend on.
    ASSERT_NE(AddByName(*go, "HingeJoint", error), nullptr);
    GameObject* audio = NewGameObject("Audio");
    Component* source = AddByName(*audio, "AudioSource", error);
    ASSERT_NE(AddByName(*audio, "AudioLowPassFilter", error), nullptr) << error;

    struct Case
    {
        Object* object;
        const char* message;
    };
    const Case refusals[] = {
        {rigidbody, "Can't remove Rigidbody because HingeJoint depends on it"},
        {GetTransformOf(go),
         "Can't destroy Transform component of 'Cube'. If you want to destroy the game object, please call 'Destroy' on "
         "the game object instead. Destroying the transform component is not allowed."},
    };
    for (const Case& c : refusals)
    {
        Captured().clear();
        // Read before the attempt: if the object were destroyed after all, asking it for its
        // identifier would touch freed memory.
        const int32_t id = c.object->GetInstanceID();
        DestroyObjectImmediately(c.object);
        EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
        EXPECT_EQ(FindObjectByInstanceId(id), c.object);
    }

    // This switch is global and stays on until it is turned off again, so it must be off before
    // the AudioSource below can be destroyed.
    SetDestroyImmediateDisallowed(true);
    Captured().clear();
    DestroyObjectImmediately(go);
    EXPECT_NE(Output().find("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                            "animation event callbacks or OnValidate. You must use Destroy instead."),
              std::string::npos);
    Captured().clear();
    // The Rigidbody can still be used here because the refusal just before left its game object
    // alive. Components get their own wording, separate from that for game objects.
    DestroyObjectImmediately(rigidbody);
    EXPECT_NE(Output().find("Destroying components immediately is not permitted during physics trigger/contact, "
                            "animation event callbacks or OnValidate. You must use Destroy instead."),
              std::string::npos);
    SetDestroyImmediateDisallowed(false);

    // The filter requires AudioBehaviour, not AudioSource: the source may go.
    Captured().clear();
    const int32_t sourceId = source->GetInstanceID();
    DestroyObjectImmediately(source);
    EXPECT_EQ(FindObjectByInstanceId(sourceId), nullptr);
    EXPECT_EQ(Output(), "");

    Captured().clear();
    // Null is accepted and ignored without a message, which lets callers pass the result of a
    // failed lookup.
    DestroyObjectImmediately(nullptr);
    EXPECT_EQ(Output(), "");
}

TEST_F(ComponentRulesTest, DestroyingAGameObjectFreesItsSubtreeAndComponents)
{
    GameObject* parent = NewGameObject("Parent");
    GameObject* child = NewGameObject("Child", GetTransformOf(parent));
    TestBehaviour* behaviour = Add<TestBehaviour>(*child);
    const std::vector<int32_t> ids = {parent->GetInstanceID(), child->GetInstanceID(),
                                      GetTransformOf(child)->GetInstanceID(), behaviour->GetInstanceID()};
    // Compared as a difference, since other behaviours could be listed too. The single
    // TestBehaviour joins this manager once, so the count must fall by exactly one.
    const int listed = GetBehaviourManager().GetListedCount();
    DestroyObjectImmediately(parent);
    for (int32_t id : ids)
        EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
    EXPECT_EQ(GetBehaviourManager().GetListedCount(), listed - 1);
    EXPECT_EQ(Output(), "");
}

TEST_F(ComponentRulesTest, DestroyingAgainFromInsideTheDestructionIsRefusedAndTheFirstFinishes)
{
    GameObject* go = NewGameObject("Self");
    TestBehaviour* behaviour = Add<TestBehaviour>(*go);
    const int32_t goId = go->GetInstanceID();
    const int32_t behaviourId = behaviour->GetInstanceID();
    int attempts = 0;
    // Runs from WillDestroyComponent, in the middle of destroying the game object. The lookup must
    // still find the object at that moment: a null argument prints nothing, and the test expects
    // one message.
    behaviour->onWillDestroy = [goId, &attempts](TestBehaviour&) {
        ++attempts;
        DestroyObjectImmediately(FindObjectByInstanceId(goId));
    };
    DestroyObjectImmediately(go);
    // One attempt means that the nested call returned without starting the destruction over, which
    // would have run this hook again.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(CountOccurrences(Output(), "Destroying object multiple times. Don't use DestroyImmediate on the same "
                                         "object in OnDisable or OnDestroy."),
              1);
    EXPECT_EQ(FindObjectByInstanceId(goId), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(behaviourId), nullptr);
}

TEST_F(ComponentRulesTest, TransformFreedWithoutTheRemovalCheckLeavesNoLinksBehind)
{
    Transform* parent = NewTransform("Parent");
    Transform* middle = NewTransform("Middle", parent);
    Transform* child = NewTransform("Child", middle);
    // The second argument lifts the refusal that Transforms otherwise get, as in
    // DestroyRefusalTexts.
    DestroyObjectImmediately(middle, true);
    // Links are cut in both directions: the parent forgets its child, and the child becomes a root
    // instead of pointing at freed memory.
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetPosition(), Vector3f());
}
