// Light colour and GameObject.CreatePrimitive bodies reached through the registry.
#include "Runtime/Camera/Light.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

namespace
{
// Holds instance ids, not pointers, so teardown can ask whether an object still exists without
// touching memory that may be gone.
class LightPrimitiveBindingsTest : public EngineBindingsTest
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Made)
        {
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
        }
        // The base runs last, so anything logged while the objects are destroyed still goes to the
        // capture hook.
        EngineBindingsTest::TearDown();
    }
    // Returns its argument so that a creating call can be wrapped in place. Null is passed through
    // unrecorded, which leaves it to the caller's assertion to report it.
    GameObject* Track(GameObject* gameObject)
    {
        if (gameObject != nullptr)
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(LightPrimitiveBindingsTest, LightColourRoundTripsAndRefreshesTheFinalColour)
{
    GameObject* holder = Track(CreateGameObject("Lamp", "Light", nullptr));
    Light* light = dynamic_cast<Light*>(holder->FindComponentExact(Light::kClassId));
    ASSERT_NE(light, nullptr);
    ScriptingObjectPtr managed = GetScriptingWrapper(light);

    ColorRGBAf color;
    BindingTests::Call<void>("MovraEngine.Light::INTERNAL_get_color", managed, &color);
    EXPECT_EQ(color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));

    // The four channels differ, so a swapped pair would show, and each value is exact in binary,
    // so plain equality is enough.
    const ColorRGBAf red(1.0f, 0.25f, 0.0f, 0.5f);
    BindingTests::Call<void>("MovraEngine.Light::INTERNAL_set_color", managed, &red);
    EXPECT_EQ(light->GetColor(), red);
    // No frame runs between the set and this read, so the final colour must be up to date without
    // one.
    EXPECT_EQ(light->GetFinalColor(), red);
    BindingTests::Call<void>("MovraEngine.Light::INTERNAL_get_color", managed, &color);
    EXPECT_EQ(color, red);
}

TEST_F(LightPrimitiveBindingsTest, LightColourNeedsALiveLight)
{
    ColorRGBAf color;
    // Raised gives the exception's type, a colon and its message; the text ends after the colon
    // because the message is empty.
    EXPECT_EQ(BindingTests::Raised([&] {
                  BindingTests::Call<void>("MovraEngine.Light::INTERNAL_get_color", ScriptingObjectPtr(nullptr), &color);
              }),
              "NullReferenceException: ");
    // A wrapper of another kind of component is not a light.
    GameObject* holder = Track(CreateGameObject("NotALamp", "Transform", nullptr));
    ScriptingObjectPtr transform = GetScriptingWrapper(holder->GetTransform());
    EXPECT_EQ(BindingTests::Raised([&] {
                  BindingTests::Call<void>("MovraEngine.Light::INTERNAL_set_color", transform, &color);
              }),
              "NullReferenceException: ");
}

TEST_F(LightPrimitiveBindingsTest, CreatePrimitiveAnswersTheWrapperOrNull)
{
    ScriptingObjectPtr cube = BindingTests::Call<ScriptingObjectPtr>("MovraEngine.GameObject::CreatePrimitive", int32_t(3));
    ASSERT_NE(cube, nullptr);
    GameObject* gameObject = ScriptApi::ObjectFromManaged<GameObject>(cube);
    // Tracked before the checks on its contents, so the cube is destroyed even when one of them
    // fails.
    ASSERT_NE(Track(gameObject), nullptr);
    EXPECT_STREQ(gameObject->GetName(), "Cube");
    EXPECT_NE(gameObject->FindComponentExact(MeshFilter::kClassId), nullptr);
    // Pins the whole set of components: the mesh filter found above and three more.
    EXPECT_EQ(gameObject->GetComponentCount(), 4);

    // 6 and -1 lie outside the accepted types on either side; both answer null and raise nothing.
    EXPECT_EQ(BindingTests::Call<ScriptingObjectPtr>("MovraEngine.GameObject::CreatePrimitive", int32_t(6)), nullptr);
    EXPECT_EQ(BindingTests::Call<ScriptingObjectPtr>("MovraEngine.GameObject::CreatePrimitive", int32_t(-1)), nullptr);
}
