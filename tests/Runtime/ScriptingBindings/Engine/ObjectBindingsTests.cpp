// Object, Component, GameObject and Transform bodies reached through the registry.
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

using namespace BindingTests;
typedef ScriptingObjectPtr Ref;

namespace
{
class ObjectBindingsTest : public EngineBindingsTest
{
protected:
    // Each object made here is destroyed in TearDown. Tests that get an object another way, by
    // cloning or through a binding, push it to m_Made themselves.
    GameObject* Make(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(gameObject);
        return gameObject;
    }
    Transform* TransformOf(GameObject* gameObject) { return static_cast<Transform*>(gameObject->GetTransform()); }
    Ref Wrap(::Object* object) { return GetScriptingWrapper(object); }
    void TearDown() override
    {
        // A parent takes its children with it; destroy only what is still alive.
        std::vector<int32_t> ids;
        // Ids are read from all objects before the first is destroyed, because destroying a parent
        // leaves its children's pointers dangling. For the same reason a test must not destroy an
        // entry of m_Made itself or push null.
        for (GameObject* gameObject : m_Made)
            ids.push_back(gameObject->GetInstanceID());
        for (int32_t id : ids)
            DestroyObjectImmediately(FindObjectByInstanceId(id));
        EngineBindingsTest::TearDown();
    }
    std::vector<GameObject*> m_Made;
};

// An absolute tolerance of 0.0001, enough for the small coordinates of these tests, where sums and
// rotations may round.
bool Near(const Vector3f& a, const Vector3f& b) { return Magnitude(a - b) < 1e-4f; }
} // namespace

TEST_F(ObjectBindingsTest, NameHideFlagsAndTextForm)
{
    GameObject* cube = Make("Cube");
    Ref wrapper = Wrap(cube);
    ScriptingStringPtr name = Call<ScriptingStringPtr>("MovraEngine.Object::get_name", wrapper);
    EXPECT_EQ(ScriptApi::StringToUtf8(name), "Cube");
    Call<void>("MovraEngine.Object::set_name", wrapper, ScriptApi::NewString("Box"));
    // Read from the native object, which shows that the wrapper's setter reached it and not just a
    // managed copy.
    EXPECT_STREQ(cube->GetName(), "Box");
    Call<void>("MovraEngine.Object::set_hideFlags", wrapper, 4);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Object::get_hideFlags", wrapper), 4);
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Object::ToString", wrapper)),
              "Box (MovraEngine.GameObject)");
    // ToString accepts a null reference and answers with text, whereas get_name below raises for
    // the same argument.
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Object::ToString", Ref(nullptr))), "null");
    EXPECT_EQ(Raised([] { Call<ScriptingStringPtr>("MovraEngine.Object::get_name", Ref(nullptr)); }),
              "NullReferenceException: ");
}

TEST_F(ObjectBindingsTest, CompareBaseObjectsAndClone)
{
    GameObject* a = Make("Cube");
    GameObject* b = Make("Other");
    const char* compare = "MovraEngine.Object::CompareBaseObjectsInternal";
    EXPECT_TRUE(Call<bool>(compare, Wrap(a), Wrap(a)));
    EXPECT_FALSE(Call<bool>(compare, Wrap(a), Wrap(b)));
    Ref clone = Call<Ref>("MovraEngine.Object::Internal_CloneSingle", Wrap(a));
    ASSERT_NE(clone, nullptr);
    GameObject* copy = ScriptApi::ObjectFromManaged<GameObject>(clone);
    ASSERT_NE(copy, nullptr);
    // Pushed only after the assertion on null, because TearDown dereferences every entry.
    m_Made.push_back(copy);
    EXPECT_STREQ(copy->GetName(), "Cube(Clone)");
}

TEST_F(ObjectBindingsTest, CreateGameObjectBindsTheManagedObject)
{
    // The managed object exists first, with no native one behind it; the internal call then
    // creates the native object and ties the two together.
    Ref managed = ScriptApi::NewWrapperForClassID(GameObject::kClassId);
    // A null name is allowed and selects the default name checked below.
    Call<void>("MovraEngine.GameObject::Internal_CreateGameObject", managed, ScriptingStringPtr(nullptr));
    GameObject* created = ScriptApi::ObjectFromManaged<GameObject>(managed);
    ASSERT_NE(created, nullptr);
    m_Made.push_back(created);
    EXPECT_STREQ(created->GetName(), "New Game Object");
    // The tie works in both directions: asking the native object for its wrapper gives this same
    // managed object, not a second one.
    EXPECT_EQ(GetScriptingWrapper(created), managed);
    EXPECT_NE(created->GetTransform(), nullptr);
}

TEST_F(ObjectBindingsTest, TagsAndLayers)
{
    GameObject* player = Make("Player");
    Ref wrapper = Wrap(player);
    Ref transform = Wrap(player->GetTransform());
    // Tags are set by name but stored as a number, so the name needs an id first. The fixture does
    // not remove the registration afterwards.
    RegisterTag(5, "Player");
    Call<void>("MovraEngine.GameObject::set_tag", wrapper, ScriptApi::NewString("Player"));
    EXPECT_EQ(player->GetTag(), 5);
    // Called with the transform's wrapper: a component answers with the tag of the game object it
    // sits on.
    EXPECT_TRUE(Call<bool>("MovraEngine.Component::CompareTag", transform, ScriptApi::NewString("Player")));
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Component::get_tag", transform)), "Player");
    // Comparing with a name that was never registered raises, rather than answering false.
    EXPECT_EQ(Raised([&] { Call<bool>("MovraEngine.GameObject::CompareTag", wrapper, ScriptApi::NewString("Nope")); }),
              "MovraException: Tag: Nope is not defined!");
    EXPECT_EQ(Call<Ref>("MovraEngine.GameObject::FindGameObjectWithTag", ScriptApi::NewString("Player")), wrapper);
    ScriptingArrayPtr all = Call<ScriptingArrayPtr>("MovraEngine.GameObject::FindGameObjectsWithTag",
                                                    ScriptApi::NewString("Player"));
    // Exactly one match also relies on earlier tests having destroyed their own tagged objects.
    EXPECT_EQ(ScriptApi::ArrayLength(all), 1u);

    struct
    {
        int32_t layer;
        uint32_t stored;
    } const layers[] = {{0, 0}, {31, 31}, {32, 31}, {-1, 31}};
    // The rows run in order on one object. Layers 0 and 31 are stored as given; after that both 32
    // and -1 read back as 31, so neither the raw value nor 0 gets through.
    for (const auto& row : layers)
    {
        Call<void>("MovraEngine.GameObject::set_layer", wrapper, row.layer);
        EXPECT_EQ(Call<int32_t>("MovraEngine.GameObject::get_layer", wrapper), static_cast<int32_t>(row.stored))
            << row.layer;
    }
}

TEST_F(ObjectBindingsTest, ShortcutsAndComponentWithoutGameObject)
{
    GameObject* holder = Make("Holder");
    // A shortcut to a component that the object does not have answers null and raises nothing.
    EXPECT_EQ(Call<Ref>("MovraEngine.GameObject::get_camera", Wrap(holder)), nullptr);
    EXPECT_EQ(Call<Ref>("MovraEngine.Component::get_renderer", Wrap(holder->GetTransform())), nullptr);
    EXPECT_EQ(Call<Ref>("MovraEngine.GameObject::get_transform", Wrap(holder)), Wrap(holder->GetTransform()));
    EXPECT_FALSE(Call<bool>("MovraEngine.GameObject::get_isStatic", Wrap(holder)));
    // The setter accepts the call but has no visible effect: the getter still answers false after
    // true was set.
    Call<void>("MovraEngine.GameObject::set_isStatic", Wrap(holder), true);
    EXPECT_FALSE(Call<bool>("MovraEngine.GameObject::get_isStatic", Wrap(holder)));
}

TEST_F(ObjectBindingsTest, ActivityUnderAnInactiveParent)
{
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child");
    TransformOf(child)->SetParent(TransformOf(parent));
    Call<void>("MovraEngine.GameObject::SetActive", Wrap(parent), false);
    // Switching the child on under an inactive parent changes the child's own flag only.
    // activeSelf reads that flag, while activeInHierarchy also needs every ancestor active, so the
    // two answers differ.
    Call<void>("MovraEngine.GameObject::SetActive", Wrap(child), true);
    EXPECT_TRUE(Call<bool>("MovraEngine.GameObject::get_activeSelf", Wrap(child)));
    EXPECT_FALSE(Call<bool>("MovraEngine.GameObject::get_activeInHierarchy", Wrap(child)));
}

TEST_F(ObjectBindingsTest, SetParentModes)
{
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child");
    TransformOf(parent)->SetPosition(Vector3f(10, 0, 0));
    TransformOf(child)->SetPosition(Vector3f(1, 2, 3));
    // The parent stands at x = 10 and the child starts at world (1, 2, 3). Keeping the world
    // position gives local x = 1 - 10 = -9; keeping the local position gives world x = 10 + 1 =
    // 11.
    struct
    {
        bool worldStays;
        Vector3f world;
        Vector3f local;
    } const rows[] = {{true, Vector3f(1, 2, 3), Vector3f(-9, 2, 3)}, {false, Vector3f(11, 2, 3), Vector3f(1, 2, 3)}};
    for (const auto& row : rows)
    {
        // Detached first, then placed: without a parent the local and world positions are the
        // same, so each row starts from (1, 2, 3) whatever the previous one left behind.
        TransformOf(child)->SetParent(nullptr);
        TransformOf(child)->SetPosition(Vector3f(1, 2, 3));
        Call<void>("MovraEngine.Transform::SetParent", Wrap(child->GetTransform()), Wrap(parent->GetTransform()),
                   row.worldStays);
        Vector3f world, local;
        Call<void>("MovraEngine.Transform::INTERNAL_get_position", Wrap(child->GetTransform()), &world);
        Call<void>("MovraEngine.Transform::INTERNAL_get_localPosition", Wrap(child->GetTransform()), &local);
        EXPECT_TRUE(Near(world, row.world)) << row.worldStays;
        EXPECT_TRUE(Near(local, row.local)) << row.worldStays;
    }
}

TEST_F(ObjectBindingsTest, ChildrenBoundsAndDetach)
{
    GameObject* parent = Make("Parent");
    Ref self = Wrap(parent->GetTransform());
    TransformOf(parent)->SetPosition(Vector3f(5, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        GameObject* child = Make("Child");
        // Parented before it is placed, so the position is relative to the parent: child i ends at
        // world (5, i, 0).
        TransformOf(child)->SetParent(TransformOf(parent));
        TransformOf(child)->SetLocalPosition(Vector3f(0, static_cast<float>(i), 0));
    }
    EXPECT_EQ(Call<int32_t>("MovraEngine.Transform::get_childCount", self), 3);
    EXPECT_EQ(Call<Ref>("MovraEngine.Transform::GetChild", self, 2), Wrap(TransformOf(parent)->GetChild(2)));
    // With three children the valid indices are 0 to 2, so 3 is the first one past the end and -1
    // the first one below.
    for (int32_t index : {3, -1})
        EXPECT_EQ(Raised([&] { Call<Ref>("MovraEngine.Transform::GetChild", self, index); }),
                  "MovraException: Transform child out of bounds")
            << index;
    Call<void>("MovraEngine.Transform::DetachChildren", self);
    EXPECT_EQ(TransformOf(parent)->GetChildCount(), 0);
    // Entry 0 is the parent, so the children start at 1 and entry i was given height i - 1.
    // Detaching keeps world positions: entry 3 stays at (5, 2, 0) instead of falling back to its
    // local (0, 2, 0).
    for (size_t i = 1; i < m_Made.size(); ++i)
    {
        EXPECT_EQ(TransformOf(m_Made[i])->GetParent(), nullptr);
        EXPECT_TRUE(Near(TransformOf(m_Made[i])->GetPosition(), Vector3f(5, static_cast<float>(i - 1), 0)));
    }
}

TEST_F(ObjectBindingsTest, LookAtAndRotateAround)
{
    GameObject* viewer = Make("Viewer");
    Ref self = Wrap(viewer->GetTransform());
    // Straight above with up (0, 1, 0): no look rotation, the forward axis turns onto it.
    const Vector3f target(0, 5, 0), up(0, 1, 0);
    Call<void>("MovraEngine.Transform::INTERNAL_CALL_LookAt", self, &target, &up);
    const Vector3f forward = TransformOf(viewer)->TransformDirection(Vector3f(0, 0, 1));
    EXPECT_TRUE(Near(forward, Vector3f(0, 1, 0)));

    const Quaternionf before = TransformOf(viewer)->GetLocalRotation();
    const Vector3f zero(0, 0, 0);
    // A zero axis names no direction to turn about, so the call must leave the rotation alone even
    // though the angle is 1. Normalising the axis would risk not-a-number values, which fail any
    // equality check.
    Call<void>("MovraEngine.Transform::INTERNAL_CALL_RotateAroundInternal", self, &zero, 1.0f);
    const Quaternionf after = TransformOf(viewer)->GetLocalRotation();
    // Compared exactly, since nothing should be recomputed. x and w are the components that carry
    // the turn about the X axis made by LookAt above.
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.w, after.w);
}
