// Components added by class name from scripts: a component class is added, an unknown name
// and a manager's name are refused with the add's error and leave the game object as it was.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

using namespace BindingTests;

namespace
{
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
