// Scene-tree lookups on the engine's own hierarchy: names, prefixes, paths with "." and
// "..", layers and renderers of a subtree. Components by name and type name need the
// managed run time and are tested with it (scene/ComponentLookupTests.cpp).
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "game/lua/LuaSceneLookups.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace Game;
using SceneTestSupport::SceneTest;

namespace
{
// The engine's mesh renderer in place of its name-only entry, registered before the scene
// environment registers every class.
const bool kMeshRendererRegistered = (RegisterMeshRendererClass(), true);

// Every test gets a fresh tree whose two objects named x lie at different depths, so the object a
// lookup returns shows how it searched.
class LuaSceneTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        tressel::Initialize("Lua Tests");
        // root
        //   a
        //     b
        //       x      (found first in pre-order)
        //       ""     (empty name)
        //   x
        //   prefix-one
        root = NewGameObject("root");
        a = NewGameObject("a", GetTransformOf(root));
        b = NewGameObject("b", GetTransformOf(a));
        // This x is reached only through a and b, while the next one hangs directly from root.
        // Because a is created before directX, it is the earlier sibling and its whole subtree is
        // visited first.
        deepX = NewGameObject("x", GetTransformOf(b));
        directX = NewGameObject("x", GetTransformOf(root));
        prefixed = NewGameObject("prefix-one", GetTransformOf(root));
        // The empty name is what a path with an empty segment, such as "a/", ends up looking for.
        unnamed = NewGameObject("", GetTransformOf(b));
    }

    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* deepX = nullptr;
    GameObject* directX = nullptr;
    GameObject* prefixed = nullptr;
    GameObject* unnamed = nullptr;
};

TEST_F(LuaSceneTest, FindChildSearchesDepthFirstPreOrder)
{
    // With the last argument true the walk goes root, a, b, x and stops at the deep one. With
    // false only direct children count, so the same name gives directX and the grandchild b is not
    // found.
    EXPECT_EQ(LuaMarshal::FindChild(root, "x", true), deepX);
    EXPECT_EQ(LuaMarshal::FindChild(root, "x", false), directX);
    EXPECT_EQ(LuaMarshal::FindChild(root, "b", false), nullptr);
    EXPECT_EQ(LuaMarshal::FindChild(a, ".", false), a);
    EXPECT_EQ(LuaMarshal::FindChild(a, "..", false), root);
    // root has no parent, so ".." gives null here rather than an error.
    EXPECT_EQ(LuaMarshal::FindChild(root, "..", false), nullptr);
    EXPECT_EQ(LuaMarshal::FindChildByPrefix(root, "prefix", false), prefixed);
    EXPECT_EQ(LuaMarshal::FindChildByPrefix(root, "nothing", true), nullptr);
}

TEST_F(LuaSceneTest, FindChildByPath)
{
    // A null expected means that nothing is found, while "" means the unnamed object, so the two
    // must stay distinct.
    struct Case
    {
        const char* from;
        const char* path;
        const char* expected;
    } cases[] = {
        {"root", "a/b", "b"},
        {"root", "b", "b"},
        {"root", "/a", nullptr},
        {"a", "../x", "x(deep)"},
        {"root", "a/", ""},
        {"root", "./a/b/x", "x(deep)"},
        {"root", "missing/b", nullptr},
    };
    // Turns a table label into an object. "x(deep)" is a label only, since the object itself is
    // named x, and an unknown label gives null.
    auto named = [&](const char* name) -> GameObject*
    {
        std::string n = name;
        if (n == "root")
            return root;
        if (n == "a")
            return a;
        if (n == "b")
            return b;
        if (n == "x(deep)")
            return deepX;
        if (n == "")
            return unnamed;
        return nullptr;
    };
    // Each segment is searched below the previous result at any depth. "a/" goes to a, then finds
    // the empty name two levels down under b, and "../x" from a climbs to root and meets deepX
    // before directX.
    for (const Case& c : cases)
    {
        // The null check comes first because building a std::string from a null pointer is
        // undefined.
        GameObject* expected = c.expected ? named(c.expected) : nullptr;
        EXPECT_EQ(LuaMarshal::FindChildByPath(named(c.from), c.path), expected) << c.from << " " << c.path;
    }
}

TEST_F(LuaSceneTest, NullGameObjectIsACallerError)
{
    // A missing starting object raises a managed exception, unlike a name that is not found, which
    // returns null.
    EXPECT_THROW(LuaMarshal::FindChild(nullptr, "x", true), tressel::ManagedException);
    EXPECT_THROW(LuaMarshal::SetLayer(nullptr, 1, true), tressel::ManagedException);
}

TEST_F(LuaSceneTest, SetLayerOneOrAll)
{
    LuaMarshal::SetLayer(a, 5, false);
    EXPECT_EQ(a->GetLayer(), 5u);
    EXPECT_EQ(b->GetLayer(), 0u);
    // The recursive call includes root itself and overwrites the 5 that a got above.
    LuaMarshal::SetLayer(root, 7, true);
    for (GameObject* go : {root, a, b, deepX, directX})
        EXPECT_EQ(go->GetLayer(), 7u);
}

TEST_F(LuaSceneTest, RenderersOfTheSubtreeAreHiddenAndShown)
{
    std::string error;
    // Uses EXPECT because the ASSERT macros return without a value, which a lambda returning a
    // pointer cannot do. The callers assert on the result instead.
    auto addRenderer = [&](GameObject* go, const char* className) -> Component*
    {
        Component* component = AddComponentToGameObject(*go, ClassNameToId(className), nullptr, &error);
        EXPECT_NE(component, nullptr) << className << ": " << error;
        return component;
    };
    auto* own = dynamic_cast<::Renderer*>(addRenderer(root, "MeshRenderer"));
    auto* deep = dynamic_cast<::Renderer*>(addRenderer(deepX, "MeshRenderer"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(deep, nullptr);
    // A class registered only by name under Renderer is no engine renderer: it is skipped.
    Component* nameOnly = addRenderer(directX, "TrailRenderer");
    ASSERT_NE(nameOnly, nullptr);
    EXPECT_EQ(dynamic_cast<::Renderer*>(nameOnly), nullptr);

    EXPECT_TRUE(own->GetEnabled());
    LuaMarshal::SetRenderersHidden(root, true);
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(deep->GetEnabled());
    // Only the subtree of a is shown again: deepX lies in it, while the renderer on root is
    // outside and stays disabled.
    LuaMarshal::SetRenderersHidden(a, false);
    EXPECT_TRUE(deep->GetEnabled());
    EXPECT_FALSE(own->GetEnabled());
}
} // namespace
