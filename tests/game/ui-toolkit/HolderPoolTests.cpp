// Value holders, the identity comparer, pooled lists and the upward component search.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ValueHolders.h"
#include "game/ui-toolkit/WrappedList.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using InternalCallTests::Raised;
using ToolkitTests::MakeObject;

namespace
{
// Covers small helpers for holding, reusing and finding objects: default-initialised value
// holders, a comparer that goes by identity, pooled lists and maps, and a component search up the
// parent chain. The pool tests follow one path: acquire, fill, release, acquire again, then check
// that the same wrapper comes back empty with its inner container kept. The text builder pool is
// shared through a static instance, so the test that drains it also has to refill it.
class HolderPoolTest : public ToolkitTest
{
};

// An item whose text the wrapped list asks for and puts in brackets.
struct Word
{
    std::string text;
    std::string ToString() const { return text; }
};

// An item that fails while its text is being made, which lets a test interrupt the list's ToString
// halfway.
struct Unprintable
{
    std::string ToString() const
    {
        tressel::RaiseException("System", "InvalidOperationException", "no text");
        return {};
    }
};
} // namespace

TEST_F(HolderPoolTest, HoldersStartAtTheirDefaults)
{
    // Declared without an initialiser, so the zeros and nulls have to come from the holder itself
    // and not from the caller.
    XUI::GenericHolder<bool, int64_t, tressel::String*, int64_t, int32_t, tressel::String*, int32_t> seven;
    EXPECT_FALSE(seven.value1);
    EXPECT_EQ(seven.value2, 0);
    EXPECT_EQ(seven.value3, nullptr);
    EXPECT_EQ(seven.value4, 0);
    EXPECT_EQ(seven.value5, 0);
    EXPECT_EQ(seven.value6, nullptr);
    EXPECT_EQ(seven.value7, 0);
    XUI::GenericHolder<bool, tressel::String*> two;
    EXPECT_FALSE(two.value1);
    EXPECT_EQ(two.value2, nullptr);
    XUI::GenericHolder<MovraEngine::Vector4> one;
    EXPECT_EQ(one.value.w, 0.0f);
}

TEST_F(HolderPoolTest, IdentityKeepsDestroyedObjectsApart)
{
    MovraEngine::GameObject* a = MakeObject("A");
    MovraEngine::GameObject* b = MakeObject("B");
    MovraEngine::Object::DestroyImmediate(a);
    MovraEngine::Object::DestroyImmediate(b);
    // Under the engine's equality both destroyed objects are null and so equal.
    ASSERT_TRUE(MovraEngine::Object::op_Equality(a, b));
    // The default comparer is a single shared object, as the repeated call confirms.
    auto* comparer = XUI::IdentityComparer<MovraEngine::Object>::get_Default();
    EXPECT_EQ(comparer, XUI::IdentityComparer<MovraEngine::Object>::get_Default());
    EXPECT_TRUE(comparer->Equals(a, a));
    EXPECT_FALSE(comparer->Equals(a, b));
    EXPECT_TRUE(comparer->Equals(nullptr, nullptr));
    EXPECT_EQ(comparer->GetHashCode(a), comparer->GetHashCode(a));
    // The comparer serves as both hasher and key equality. Both keys are destroyed objects, yet
    // they stay two entries because only the pointer counts.
    std::unordered_map<MovraEngine::Object*, int, XUI::IdentityComparer<MovraEngine::Object>,
                       XUI::IdentityComparer<MovraEngine::Object>>
        table;
    table[a] = 1;
    table[b] = 2;
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(HolderPoolTest, AWrappedListIsEmptiedOnReturnAndKeepsItsList)
{
    XUI::ObjectPool<XUI::WrappedList<Word*>> pool;
    XUI::WrappedList<Word*>* list = pool.Acquire();
    // The list stores plain pointers, so these locals have to outlive its use here and in the
    // second round.
    Word x{"x"}, y{"y"};
    list->Add(&x);
    list->Add(nullptr);
    list->Add(&y);
    EXPECT_EQ(list->ToString(), "[x],[null],[y]");
    // The address of the inner list is kept to show later that returning the wrapper empties this
    // list and does not replace it.
    auto* inner = &list->get_List();
    pool.Release(list);
    // The second release of the same list has no effect. Counted twice, it could be handed to two
    // users at once.
    pool.Release(list);
    EXPECT_EQ(pool.FreeCount(), 1u);
    XUI::WrappedList<Word*>* again = pool.Acquire();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(&again->get_List(), inner);
    EXPECT_EQ(again->ToString(), "");
    again->Add(&x);
    EXPECT_EQ(again->ToString(), "[x]");
    // The index is checked against the count: with one item in the list, index 1 already raises.
    EXPECT_EQ(Raised([&] { again->get_Item(1); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    again->set_Item(0, &y);
    EXPECT_EQ(again->get_Item(0), &y);

    XUI::WrappedList<tressel::String*> texts;
    texts.Add(tressel::NewString("a"));
    texts.Add(nullptr);
    EXPECT_EQ(texts.ToString(), "[a],[null]");
}

// The text is built in a builder from the pool of text builders: with that pool empty it
// grows, and the builder goes back to it, also when an item's text raises.
TEST_F(HolderPoolTest, AWrappedListsTextIsBuiltInAPooledBuilderThatAlwaysGoesBack)
{
    using Builders = MarkupEngine::PooledStringBuilderPool;
    std::vector<MarkupEngine::PooledStringBuilder*> taken;
    // Takes every free builder, so the next request is forced to make new ones.
    while (Builders::Instance().FreeCount() > 0)
        taken.push_back(Builders::Take());
    const int32_t step = Builders::Instance().GrowthStep();
    XUI::WrappedList<Word*> words;
    Word x{"x"};
    words.Add(&x);
    EXPECT_EQ(words.ToString(), "[x]");
    // Growing adds as many builders as the old step and then doubles the step. With a step of 4,
    // four are made, one is used and returned, so 4 are free and the next step is 8.
    EXPECT_EQ(Builders::Instance().GrowthStep(), step * 2);
    EXPECT_EQ(Builders::Instance().FreeCount(), step);

    XUI::WrappedList<Unprintable*> failing;
    Unprintable item;
    failing.Add(&item);
    EXPECT_NE(Raised([&] { failing.ToString(); }).find("no text"), std::string::npos);
    // The count is unchanged after the error, so the builder in use when the text raised went back
    // as well.
    EXPECT_EQ(Builders::Instance().FreeCount(), step);
    // Gives the drained builders back to the shared pool for later users.
    for (MarkupEngine::PooledStringBuilder* builder : taken)
        builder->Dispose();
}

// The keyed maps follow the list: emptied on return, the same map kept; a key added twice or
// read while missing raises the dictionary's errors, and a set adds or replaces.
TEST_F(HolderPoolTest, AWrappedMapIsEmptiedOnReturnAndKeepsItsMap)
{
    XUI::ObjectPool<XUI::WrappedStringMap<tressel::String*>> pool;
    XUI::WrappedStringMap<tressel::String*>* map = pool.Acquire();
    map->Add("a", tressel::NewString("first"));
    // Setting a missing key adds it, and a null value still counts as an entry: the count is 2 and
    // the key is found.
    map->set_Item("b", nullptr);
    EXPECT_EQ(map->get_Count(), 2);
    EXPECT_TRUE(map->ContainsKey("b"));
    EXPECT_EQ(tressel::StringToUtf8(map->get_Item("a")), "first");
    EXPECT_NE(Raised([&] { map->Add("a", nullptr); }).find(": An item with the same key has already been added."),
              std::string::npos);
    EXPECT_NE(Raised([&] { map->get_Item("c"); }).find(": The given key was not present in the dictionary."),
              std::string::npos);
    map->set_Item("a", tressel::NewString("second"));
    EXPECT_EQ(tressel::StringToUtf8(map->get_Item("a")), "second");
    // As with the list, the address tells an emptied map from a new one.
    auto* inner = &map->get_Map();
    pool.Release(map);
    XUI::WrappedStringMap<tressel::String*>* again = pool.Acquire();
    EXPECT_EQ(again, map);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(&again->get_Map(), inner);
    EXPECT_FALSE(again->ContainsKey("a"));

    XUI::WrappedMap<int32_t, Word*> words;
    Word x{"x"};
    words.Add(3, &x);
    words.Add(1, nullptr);
    int32_t keys = 0;
    for (auto& [key, value] : words)
        keys = keys * 10 + key;
    EXPECT_EQ(keys, 13) << "in key order";
    EXPECT_EQ(words.get_Item(3), &x);
}

TEST_F(HolderPoolTest, UpwardSearchFindsTheNearestIgnoringActivity)
{
    MovraEngine::GameObject* grand = MakeObject("Grand");
    MovraEngine::GameObject* parent = MakeObject("Parent", grand);
    MovraEngine::GameObject* child = MakeObject("Child", parent);
    MovraEngine::GameObject* root = MakeObject("Root");
    auto* grandLight = grand->AddComponent<MovraEngine::Light>();
    ASSERT_NE(grandLight, nullptr);
    // Only the topmost object has a light and it is now inactive, so finding it from the child
    // shows that activity is not considered.
    grand->SetActive(false);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child), grandLight);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(root), nullptr);
    // The cast picks the overload, as a bare null would not say which kind of start is meant.
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(static_cast<MovraEngine::GameObject*>(nullptr)), nullptr);
    auto* own = child->AddComponent<MovraEngine::Light>();
    // The search begins at the object itself, so its own light wins over the one two levels up.
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child), own);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(static_cast<MovraEngine::Component*>(own)), own);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child->get_transform()), own);
    MovraEngine::Object::DestroyImmediate(own);
    // Once its own light is destroyed, the search passes the child and reaches the grandparent
    // again.
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child), grandLight);
    // A destroyed component as the starting point counts as none: the result is null, although the
    // object it was on still has a light above it.
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(static_cast<MovraEngine::Component*>(own)), nullptr);
}
