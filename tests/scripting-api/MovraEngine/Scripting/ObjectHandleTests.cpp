// The engine object's null and equality rule, instantiation and the object searches.
#include "Runtime/Scripting/ScriptApi.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace ObjectHandleTests
{
using MovraEngine::GameObject;
using MovraEngine::Object;

// A second managed handle for the native object of `object` (as marshalling makes one).
Object* SecondHandle(Object* object)
{
    auto* handle = static_cast<Object*>(tressel::NewObject(tressel::ClassOf<GameObject>()));
    handle->m_InstanceID = object->m_InstanceID;
    return handle;
}

using ObjectHandleTest = EngineApiTest;

TEST_F(ObjectHandleTest, LiveHandlesAreTrueAndEqualByInstanceID)
{
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    Object* twin = SecondHandle(a);
    EXPECT_TRUE(Object::op_Implicit(a));
    EXPECT_TRUE(Object::op_Equality(a, twin));
    EXPECT_EQ(a->GetHashCode(), twin->GetHashCode());
    EXPECT_FALSE(Object::op_Equality(a, b));
    EXPECT_TRUE(Object::op_Inequality(a, b));
    EXPECT_FALSE(Object::op_Equality(a, nullptr));
    EXPECT_TRUE(a->Equals(twin));
    EXPECT_FALSE(a->Equals(EngineApiTests::Text("A")));
}

TEST_F(ObjectHandleTest, DestroyedHandleCountsAsNullEverywhere)
{
    GameObject* live = Make("Live");
    GameObject* doomed = Make("Doomed");
    GameObject* other = Make("Other");
    const int32_t id = doomed->GetInstanceID();
    DestroyNow(doomed);
    DestroyNow(other);

    EXPECT_FALSE(Object::op_Implicit(doomed));
    EXPECT_FALSE(Object::IsAlive(doomed));
    EXPECT_TRUE(Object::op_Equality(doomed, nullptr));
    EXPECT_TRUE(Object::op_Equality(nullptr, doomed));
    EXPECT_TRUE(Object::op_Equality(doomed, other));
    EXPECT_FALSE(Object::op_Equality(doomed, live));
    EXPECT_TRUE(Object::op_Inequality(doomed, live));
    EXPECT_EQ(doomed->GetInstanceID(), id);
    EXPECT_EQ(doomed->GetHashCode(), id);
    // Another class compares as null: equal exactly when this handle is gone.
    EXPECT_TRUE(doomed->Equals(EngineApiTests::Text("x")));
    EXPECT_FALSE(live->Equals(EngineApiTests::Text("x")));
    EXPECT_FALSE(Object::op_Implicit(nullptr));
}

TEST_F(ObjectHandleTest, UnboundHandleIsNeverAlive)
{
    auto* unbound = static_cast<Object*>(tressel::NewObject(tressel::ClassOf<GameObject>()));
    EXPECT_EQ(unbound->GetInstanceID(), 0);
    EXPECT_FALSE(Object::op_Implicit(unbound));
    EXPECT_TRUE(Object::op_Equality(unbound, nullptr));
}

TEST_F(ObjectHandleTest, InstantiateChecksForNullBeforeTheNativeCall)
{
    EXPECT_EQ(EngineApiTests::Raised([] { Object::Instantiate(nullptr); }),
              "ArgumentException: The object you want to instantiate is null.");
    EXPECT_EQ(EngineApiTests::Raised([] {
                  Object::Instantiate(nullptr, MovraEngine::Vector3(0, 0, 0), MovraEngine::Quaternion::get_identity());
              }),
              "ArgumentException: The thing you want to instantiate is null.");
    // A destroyed handle passes the managed check and reaches the internal call's.
    GameObject* doomed = Make("Doomed");
    DestroyNow(doomed);
    EXPECT_EQ(EngineApiTests::Raised([&] { Object::Instantiate(doomed); }), "NullReferenceException: ");
}

TEST_F(ObjectHandleTest, InstantiatePlacesTheClone)
{
    GameObject* original = Make("Original");
    auto* clone = static_cast<GameObject*>(Object::Instantiate(original, MovraEngine::Vector3(1.0f, 2.0f, 3.0f),
                                                               MovraEngine::Quaternion::get_identity()));
    ASSERT_TRUE(Object::op_Implicit(clone));
    const MovraEngine::Vector3 position = clone->get_transform()->get_position();
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_EQ(EngineApiTests::Utf8(clone->get_name()), "Original(Clone)");
    Object::DestroyImmediate(clone);
    EXPECT_FALSE(Object::op_Implicit(clone));
}

TEST_F(ObjectHandleTest, NameAndFindObjectOfType)
{
    GameObject* named = Make("First");
    named->set_name(EngineApiTests::Text("Renamed"));
    EXPECT_EQ(EngineApiTests::Utf8(named->get_name()), "Renamed");
    EXPECT_EQ(EngineApiTests::Utf8(named->ToString()), "Renamed (MovraEngine.GameObject)");
    EXPECT_TRUE(Object::op_Implicit(Object::FindObjectOfType(MovraEngine::TypeOfClass<GameObject>())));
    EXPECT_EQ(Object::FindObjectOfType(MovraEngine::TypeOfClass<MovraEngine::Light>()), nullptr);
}
} // namespace ObjectHandleTests
