// Component searches in children (pre-order), in parents (nearest first), the generic
// accessors and the constructors of game objects.
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"
#include "tests/scripting-api/MovraEngine/Scripting/GameTestScripts.h"

namespace ComponentSearchTests
{
using GameTestScripts::DerivedMarker;
using GameTestScripts::Marker;
using GameTestScripts::OtherMarker;
using MovraEngine::GameObject;
using MovraEngine::Object;

class ComponentSearchTest : public EngineApiTest
{
protected:
    // Made through Make, so the fixture also destroys it at the end of the test, whether or not
    // its parent has taken it along by then.
    GameObject* Child(const char* name, GameObject* parent)
    {
        GameObject* child = Make(name);
        child->get_transform()->SetParent(parent->get_transform());
        return child;
    }
};

// root ─ a (inactive, Marker) ─ a1 (Marker)
//      ─ b ─ b1 (Marker) ─ b2
//      ─ c (Marker)
TEST_F(ComponentSearchTest, ChildrenAreSearchedDepthFirstSkippingInactiveObjects)
{
    GameObject* root = Make("root");
    GameObject* a = Child("a", root);
    GameObject* a1 = Child("a1", a);
    GameObject* b = Child("b", root);
    GameObject* b1 = Child("b1", b);
    GameObject* c = Child("c", root);
    EngineApiTests::AddScript<Marker>(a);
    EngineApiTests::AddScript<Marker>(a1);
    Marker* deep = EngineApiTests::AddScript<Marker>(b1);
    EngineApiTests::AddScript<Marker>(c);
    // Switching off a also rules out a1 below it, which leaves the markers on b1 and c. Depth
    // first reaches b1 before c, while a search level by level would return the one on c.
    a->SetActive(false);

    EXPECT_EQ(root->GetComponentInChildren<Marker>(), deep);
    EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(), nullptr);
    // An inactive parent gives nothing, its children are inactive in the hierarchy too.
    EXPECT_EQ(a->GetComponentInChildren<Marker>(), nullptr);
    // The same search started from a component gives the same answer as from its game object.
    EXPECT_EQ(root->get_transform()->GetComponentInChildren<Marker>(), deep);
}

TEST_F(ComponentSearchTest, ParentsAreSearchedNearestFirstSkippingInactiveAncestors)
{
    GameObject* root = Make("root");
    GameObject* middle = Child("middle", root);
    GameObject* inactive = Child("inactive", middle);
    GameObject* leaf = Child("leaf", inactive);
    Marker* rootMarker = EngineApiTests::AddScript<Marker>(root);
    Marker* middleMarker = EngineApiTests::AddScript<Marker>(middle);
    EngineApiTests::AddScript<Marker>(inactive);
    // The nearest marker above leaf now sits on an inactive object, so the search has to pass over
    // it and go on to middle. The leaf is inactive in the hierarchy itself, yet its search still
    // climbs.
    inactive->SetActive(false);

    EXPECT_EQ(leaf->GetComponentInParent<Marker>(), middleMarker);
    // The search begins with the object itself, so middle finds its own marker.
    EXPECT_EQ(middle->GetComponentInParent<Marker>(), middleMarker);
    middle->SetActive(false);
    // With middle switched off as well, the root is the only active ancestor left.
    EXPECT_EQ(leaf->GetComponentInParent<Marker>(), rootMarker);
    EXPECT_EQ(root->GetComponentInParent<OtherMarker>(), nullptr);
}

TEST_F(ComponentSearchTest, GenericAccessorsAndArrayItemTypes)
{
    GameObject* holder = Make("holder");
    Marker* plain = EngineApiTests::AddScript<Marker>(holder);
    DerivedMarker* derived = EngineApiTests::AddScript<DerivedMarker>(holder);

    // Both components count as Marker here, and the one added first is returned.
    EXPECT_EQ(holder->GetComponent<Marker>(), plain);
    EXPECT_EQ(holder->GetComponent<DerivedMarker>(), derived);
    EXPECT_EQ(holder->GetComponent<OtherMarker>(), nullptr);
    EXPECT_EQ(plain->GetComponent<DerivedMarker>(), derived);

    tressel::ArrayOf<Marker*>* typed = holder->GetComponents<Marker>();
    ASSERT_NE(typed, nullptr);
    // A managed array carries its item type. The generic call gives an array of Marker, while the
    // call with a type object gives an array of Component holding the same two entries.
    EXPECT_EQ(typed->klass, tressel::ArrayClass(tressel::ClassOf<Marker>(), 1));
    EXPECT_EQ(typed->length, 2u);
    tressel::ArrayOf<MovraEngine::Component*>* plainArray = holder->GetComponents(MovraEngine::TypeOfClass<Marker>());
    EXPECT_EQ(plainArray->klass, tressel::ArrayClass(tressel::ClassOf<MovraEngine::Component>(), 1));
    EXPECT_EQ(plainArray->length, 2u);
    EXPECT_EQ(plain->GetComponents<Marker>()->length, 2u);

    // Inactive: the own components are still listed, the children search finds none.
    holder->SetActive(false);
    EXPECT_EQ(holder->GetComponents(MovraEngine::TypeOfClass<Marker>())->length, 2u);
    // The children search includes the holder itself and so drops its two components while it is
    // inactive. Passing true below brings them back.
    EXPECT_EQ(holder->GetComponentsInChildren<Marker>()->length, 0u);
    EXPECT_EQ(holder->GetComponentsInChildren<Marker>(true)->length, 2u);
}

TEST_F(ComponentSearchTest, AddComponentAndTheTransformShortcut)
{
    GameObject* holder = Make("holder");
    OtherMarker* added = holder->AddComponent<OtherMarker>();
    ASSERT_TRUE(Object::op_Implicit(added));
    EXPECT_EQ(added->get_gameObject(), holder);
    EXPECT_EQ(holder->get_gameObject(), holder);
    EXPECT_EQ(added->get_transform(), holder->get_transform());
    // The transform is also found by the ordinary component search, not only by its shortcut.
    EXPECT_EQ(holder->GetComponent<MovraEngine::Transform>(), holder->get_transform());
}

TEST_F(ComponentSearchTest, ConstructorWithComponentTypes)
{
    // NewObject only allocates; the engine object is created by Construct. As this bypasses Make,
    // the fixture does not know the object and the test has to destroy it itself.
    auto* made = static_cast<GameObject*>(tressel::NewObject(tressel::ClassOf<GameObject>()));
    auto* types = tressel::NewArrayOf<tressel::TypeObject*>(tressel::ClassOf<tressel::TypeObject>(), 2);
    types->Items()[0] = MovraEngine::TypeOfClass<Marker>();
    types->Items()[1] = MovraEngine::TypeOfClass<OtherMarker>();
    made->Construct(EngineApiTests::Text("typed"), types);
    EXPECT_TRUE(Object::op_Implicit(made->GetComponent<Marker>()));
    EXPECT_TRUE(Object::op_Implicit(made->GetComponent<OtherMarker>()));
    Object::DestroyImmediate(made);

    // A null array: the game object exists before the managed side raises.
    auto* unnamed = static_cast<GameObject*>(tressel::NewObject(tressel::ClassOf<GameObject>()));
    // Two nulls with different effects: the null name falls back to "New Game Object", while the
    // null type array raises.
    EXPECT_EQ(EngineApiTests::Raised([&] { unnamed->Construct(nullptr, nullptr); }), "NullReferenceException: ");
    // The managed pointer is set in any case, so op_Implicit is used to ask whether the engine
    // object behind it exists.
    EXPECT_TRUE(Object::op_Implicit(unnamed));
    EXPECT_EQ(EngineApiTests::Utf8(unnamed->get_name()), "New Game Object");
    Object::DestroyImmediate(unnamed);
}
} // namespace ComponentSearchTests
