// Components found by name and by type name in a subtree, on the managed run time with a
// scripting manager: native engine classes, engine classes by their managed full names and
// the game's own script classes.
#include <gtest/gtest.h>

#include <gc/gc_allocator.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/ThreadId.h"
#include "game/lua/LuaSceneLookups.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace ComponentLookupTests
{
// A game script class, and one derived from it.
struct LookupProbe : MovraEngine::MovraBehaviour
{
};
// Inherits from LookupProbe so that a lookup by the base name has a derived instance to match as
// well.
struct LookupProbeChild : LookupProbe
{
};
// Two script classes of one name: the game's and another assembly's.
struct GameShadowed : MovraEngine::MovraBehaviour
{
};
struct EngineShadowed : MovraEngine::MovraBehaviour
{
};
tressel::ClassDef<LookupProbe, MovraEngine::MovraBehaviour> s_LookupProbe("Game.dll", "", "LookupProbe");
tressel::ClassDef<LookupProbeChild, LookupProbe> s_LookupProbeChild("Game.dll", "", "LookupProbeChild");
// The lookups see the registered strings, not the C++ names. GameShadowed and EngineShadowed are
// both registered as "Shadowed" and differ only in their assembly, so a test can tell which one a
// name resolved to.
tressel::ClassDef<GameShadowed, MovraEngine::MovraBehaviour> s_GameShadowed("Game.dll", "", "Shadowed");
tressel::ClassDef<EngineShadowed, MovraEngine::MovraBehaviour> s_EngineShadowed("MovraEngine.dll", "", "Shadowed");

class LookupEnvironment : public ::testing::Environment
{
public:
    // Runs once, before the first test, since the object is registered as a global test
    // environment. Classes and bindings are registered before the scripting runtime starts, and
    // the manager is created last because it is an engine object of a registered class.
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
        });
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The list must be filled before OnAfterLoad is called. The engine assembly comes first
        // here, yet the tests expect a bare name to resolve to the game's class, so that
        // preference does not follow the order of this list.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new LookupEnvironment);

using MovraEngine::GameObject;

::GameObject* Native(GameObject* object) { return ScriptApi::ObjectFromManaged<::GameObject>(object); }

// Turns a managed component into its native object, because the lookups return native pointers and
// the tests compare by identity.
template <class T>
Component* NativeOf(T* component)
{
    return ScriptApi::ObjectFromManaged<Component>(component);
}

// Each test gets a fresh fixture and so its own tree. A test may add components or deactivate
// objects without affecting the counts expected by the others.
class ComponentLookupTest : public ::testing::Test
{
protected:
    // root          LookupProbe
    //   a
    //     b         LookupProbeChild, EngineShadowed
    //   c
    void SetUp() override
    {
        // Parents are made before their children, since Make attaches the new object to a parent
        // that already exists.
        root = Make("root", nullptr);
        a = Make("a", root);
        b = Make("b", a);
        c = Make("c", root);
        rootProbe = NativeOf(root->AddComponent<LookupProbe>());
        childProbe = NativeOf(b->AddComponent<LookupProbeChild>());
        engineShadowed = NativeOf(b->AddComponent<EngineShadowed>());
        // A fatal failure here keeps the test body from running, so no test compares a lookup
        // result with a null probe by mistake.
        ASSERT_NE(rootProbe, nullptr);
        ASSERT_NE(childProbe, nullptr);
        ASSERT_NE(engineShadowed, nullptr);
    }
    void TearDown() override
    {
        // Goes backwards through creation order, c, b, a, root, so a child is destroyed before its
        // parent and no entry still waiting in the list has lost its parent.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            MovraEngine::Object::DestroyImmediate(*it);
    }
    // Records the object for TearDown before attaching it. A null parent leaves it at the top of
    // the hierarchy.
    GameObject* Make(const char* name, GameObject* parent)
    {
        GameObject* go = GameObject::New(name);
        made.push_back(go);
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform(), false);
        return go;
    }
    static std::vector<Component*> Own(GameObject* go, const char* typeName)
    {
        return Game::LuaMarshal::GetComponentsByTypeName(Native(go), typeName);
    }
    static std::vector<Component*> InChildren(GameObject* go, const char* typeName, bool includeInactive)
    {
        return Game::LuaMarshal::GetComponentsInChildrenByTypeName(Native(go), typeName, includeInactive);
    }

    // The four objects are managed, while the three components below are native pointers.
    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* c = nullptr;
    Component* rootProbe = nullptr;
    Component* childProbe = nullptr;
    Component* engineShadowed = nullptr;
    // The collector does not scan the buffer of a vector with the default allocator. This
    // allocator makes the stored pointers visible to it, so the objects stay reachable until
    // TearDown.
    std::vector<GameObject*, traceable_allocator<GameObject*>> made;
};

TEST_F(ComponentLookupTest, FindComponentByNameSearchesTheSubtreeForNativeAndScriptClasses)
{
    // The search goes down from the starting object, never up: c yields null for LookupProbe
    // although its parent has one. From root the expected result is root's own probe, not the
    // derived one on b. An unknown name gives null, not an exception.
    struct Case
    {
        GameObject* from;
        const char* name;
        Component* expected;
    } cases[] = {
        {root, "LookupProbe", rootProbe},
        {a, "LookupProbeChild", childProbe},
        {c, "LookupProbe", nullptr},
        {root, "NoSuchComponent", nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Game::LuaMarshal::FindComponentByName(Native(k.from), k.name), k.expected) << k.name;
    // Native class names go through the same lookup.
    EXPECT_EQ(Game::LuaMarshal::FindComponentByName(Native(a), "Transform"), GetTransformOf(Native(a)));
}

TEST_F(ComponentLookupTest, TypeNamesAreManagedTypeNamesTheGameAssemblyFirst)
{
    // The counts follow from the fixture. Four objects have one Transform each, and with the three
    // script components that makes 7 for Component; root alone has a Transform and a LookupProbe,
    // so 2. LookupProbe counts 2 in the subtree because the derived component on b matches too. A
    // type that exists but is on no object gives an empty result.
    struct Case
    {
        const char* typeName;
        size_t own;             // on root
        size_t inChildren;      // root and its subtree
    } cases[] = {
        {"MovraEngine.Transform", 1, 4},
        {"MovraEngine.Component", 2, 7},
        {"LookupProbe", 1, 2},
        {"LookupProbeChild", 0, 1},
        {"LookupProbe, Game", 1, 2},
        {"LookupProbe, Game.dll", 1, 2},
        // The bare name is the game's class, found on no object; named with its own
        // assembly, the other class.
        {"Shadowed", 0, 0},
        {"Shadowed, MovraEngine", 0, 1},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(Own(root, k.typeName).size(), k.own) << k.typeName;
        EXPECT_EQ(InChildren(root, k.typeName, false).size(), k.inChildren) << k.typeName;
    }
    const std::vector<Component*> probes = InChildren(root, "LookupProbe", false);
    // Fatal, because the next lines index both elements. The order matters too: root's component
    // comes before the one deeper in the tree.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0], rootProbe);
    EXPECT_EQ(probes[1], childProbe);
    EXPECT_EQ(InChildren(root, "Shadowed, MovraEngine", false).front(), engineShadowed);
}

TEST_F(ComponentLookupTest, EngineClassesMatchTheirDerivedClasses)
{
    std::string error;
    // Added through the native side by class id, then looked up by the managed name of its base
    // class.
    Component* renderer = AddComponentToGameObject(*Native(c), ClassNameToId("MeshRenderer"), nullptr, &error);
    ASSERT_NE(renderer, nullptr) << error;
    const std::vector<Component*> found = InChildren(root, "MovraEngine.Renderer", false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], renderer);
    EXPECT_EQ(Own(c, "MovraEngine.Renderer").size(), 1u);
    EXPECT_EQ(Own(root, "MovraEngine.Renderer").size(), 0u);
}

TEST_F(ComponentLookupTest, InactiveObjectsCountOnlyWhenAsked)
{
    // Deactivating a also takes b out of the search, leaving root and c: 2 of 4 transforms and 1
    // of 2 probes.
    a->SetActive(false);
    EXPECT_EQ(InChildren(root, "MovraEngine.Transform", false).size(), 2u);
    EXPECT_EQ(InChildren(root, "MovraEngine.Transform", true).size(), 4u);
    EXPECT_EQ(InChildren(root, "LookupProbe", false).size(), 1u);
    EXPECT_EQ(InChildren(root, "LookupProbe", true).size(), 2u);
    // The object's own components count whatever its state.
    EXPECT_EQ(Own(b, "LookupProbe").size(), 1u);
}

TEST_F(ComponentLookupTest, ANameOfNoTypeFailsAsAMissingTypeDoes)
{
    // "Transform" fails here although FindComponentByName accepts it, because type names need the
    // MovraEngine prefix.
    for (const char* typeName : {"NoSuchComponent", "Transform", "LookupProbe, NoSuchAssembly", ""})
    {
        // Form 0 asks the object alone, form 1 its subtree, and both must fail alike.
        for (int form = 0; form < 2; ++form)
        {
            try
            {
                if (form == 0)
                    Own(root, typeName);
                else
                    InChildren(root, typeName, true);
                // Reached only when the call returned normally. The failure is not fatal, so the
                // remaining names are still tried.
                ADD_FAILURE() << "no failure for '" << typeName << "'";
            }
            catch (const tressel::ManagedException& e)
            {
                // Class name and message are joined into one string, so a single comparison checks
                // both.
                tressel::Exception* object = e.GetObject();
                EXPECT_EQ(std::string(tressel::ClassName(object->klass)) + ": " + ScriptApi::StringToUtf8(object->message),
                          "ArgumentException: Type cannot be null.")
                    << typeName;
            }
        }
    }
}
} // namespace ComponentLookupTests
