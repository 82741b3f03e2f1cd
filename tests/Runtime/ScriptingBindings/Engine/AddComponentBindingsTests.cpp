// Components added from scripts by class name or by type: a component class is added, an
// unknown name and a manager's name are refused with the add's error and leave the game object
// as it was.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

using namespace BindingTests;

namespace
{
// A script class of the engine's image, as a game's scripts derive them.
struct AddedByTypeScript : MovraEngine::MovraBehaviour
{
};
tressel::ClassDef<AddedByTypeScript, MovraEngine::MovraBehaviour> s_AddedByTypeScript(MovraEngine::kEngineImageName,
                                                                                     "MovraEngine.Tests",
                                                                                     "AddedByTypeScript");

class AddComponentBindingsTest : public EngineBindingsTest
{
};

bool AddConsoleHas(const std::string& text)
{
    for (const std::string& line : Console())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(AddComponentBindingsTest, OnlyComponentClassesAreAddedByName)
{
    GameObject* gameObject = CreateGameObject("Holder", "Transform", nullptr);
    ScriptingObjectPtr wrapper = GetScriptingWrapper(gameObject);
    struct Case
    {
        const char* name;
        bool added;
        const char* error;
    };
    const Case cases[] = {
        {"BoxCollider", true, nullptr},
        {"NoSuchComponent", false, "Can't add component because class 'NoSuchComponent' doesn't exist!"},
        {"TimeManager", false, "Can't add component because 'TimeManager' is not derived from Component."},
        {"TagManager", false, "Can't add component because 'TagManager' is not derived from Component."},
        {"GameObject", false, "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        ClearConsole();
        const int before = gameObject->GetComponentCount();
        ScriptingObjectPtr added =
            Call<ScriptingObjectPtr>("MovraEngine.GameObject::AddComponent", wrapper, ScriptApi::NewString(c.name));
        EXPECT_EQ(added != nullptr, c.added) << c.name;
        EXPECT_EQ(gameObject->GetComponentCount(), before + (c.added ? 1 : 0)) << c.name;
        if (c.error != nullptr)
        {
            EXPECT_TRUE(AddConsoleHas(c.error)) << c.name;
        }
    }
    DestroyObjectImmediately(gameObject);
}

// By type: only a class deriving from MovraBehaviour becomes a script behaviour; any other
// type is looked up as the native class of its name, so a managed type that is neither is
// refused as an unknown class.
TEST_F(AddComponentBindingsTest, ATypeIsAddedAsAScriptOnlyWhenItDerivesFromMovraBehaviour)
{
    GameObject* gameObject = CreateGameObject("Holder", "Transform", nullptr);
    ScriptingObjectPtr wrapper = GetScriptingWrapper(gameObject);
    const char* add = "MovraEngine.GameObject::Internal_AddComponentWithType";
    auto typeOf = [](const char* nameSpace, const char* name) {
        ScriptingClassPtr klass = ScriptApi::FindClassInEngineAssembly(name, nameSpace, true);
        return klass ? ScriptApi::TypeObjectForClass(klass) : nullptr;
    };

    ClearConsole();
    EXPECT_EQ(Call<ScriptingObjectPtr>(add, wrapper, ScriptingObjectPtr(nullptr)), nullptr);
    EXPECT_TRUE(Console().empty());
    // An object that names no managed class answers null without a message.
    EXPECT_EQ(Call<ScriptingObjectPtr>(add, wrapper, reinterpret_cast<ScriptingObjectPtr>(ScriptApi::NewString("Camera"))),
              nullptr);
    EXPECT_TRUE(Console().empty());
    EXPECT_EQ(gameObject->GetComponentCount(), 1);

    ScriptingObjectPtr camera = Call<ScriptingObjectPtr>(add, wrapper, typeOf("MovraEngine", "Camera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(ScriptApi::ObjectFromManaged<Component>(camera)->GetClassID(), 20);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);

    ClearConsole();
    ScriptingObjectPtr vector = typeOf("MovraEngine", "Vector3");
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(Call<ScriptingObjectPtr>(add, wrapper, vector), nullptr);
    EXPECT_TRUE(AddConsoleHas("Can't add component because class 'Vector3' doesn't exist!"));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);

    ScriptingObjectPtr scriptType = typeOf("MovraEngine.Tests", "AddedByTypeScript");
    ASSERT_NE(scriptType, nullptr);
    ScriptingObjectPtr script = Call<ScriptingObjectPtr>(add, wrapper, scriptType);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 3);
    EXPECT_STREQ(ScriptApi::ClassName(ScriptApi::ObjectClass(script)), "AddedByTypeScript");
    DestroyObjectImmediately(gameObject);
}
