// Value holders, the identity comparer, pooled lists and the upward component search.
#include <string>
#include <unordered_map>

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
class HolderPoolTest : public ToolkitTest
{
};

struct Word
{
    std::string text;
    std::string ToString() const { return text; }
};
} // namespace

TEST_F(HolderPoolTest, HoldersStartAtTheirDefaults)
{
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
    auto* comparer = XUI::IdentityComparer<MovraEngine::Object>::get_Default();
    EXPECT_EQ(comparer, XUI::IdentityComparer<MovraEngine::Object>::get_Default());
    EXPECT_TRUE(comparer->Equals(a, a));
    EXPECT_FALSE(comparer->Equals(a, b));
    EXPECT_TRUE(comparer->Equals(nullptr, nullptr));
    EXPECT_EQ(comparer->GetHashCode(a), comparer->GetHashCode(a));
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
    Word x{"x"}, y{"y"};
    list->Add(&x);
    list->Add(nullptr);
    list->Add(&y);
    EXPECT_EQ(list->ToString(), "[x],[null],[y]");
    auto* inner = &list->get_List();
    pool.Release(list);
    pool.Release(list);
    EXPECT_EQ(pool.FreeCount(), 1u);
    XUI::WrappedList<Word*>* again = pool.Acquire();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(&again->get_List(), inner);
    EXPECT_EQ(again->ToString(), "");
    again->Add(&x);
    EXPECT_EQ(again->ToString(), "[x]");
    EXPECT_EQ(Raised([&] { again->get_Item(1); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    again->set_Item(0, &y);
    EXPECT_EQ(again->get_Item(0), &y);

    XUI::WrappedList<tressel::String*> texts;
    texts.Add(tressel::NewString("a"));
    texts.Add(nullptr);
    EXPECT_EQ(texts.ToString(), "[a],[null]");
}

TEST_F(HolderPoolTest, UpwardSearchFindsTheNearestIgnoringActivity)
{
    MovraEngine::GameObject* grand = MakeObject("Grand");
    MovraEngine::GameObject* parent = MakeObject("Parent", grand);
    MovraEngine::GameObject* child = MakeObject("Child", parent);
    MovraEngine::GameObject* root = MakeObject("Root");
    auto* grandLight = grand->AddComponent<MovraEngine::Light>();
    ASSERT_NE(grandLight, nullptr);
    grand->SetActive(false);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child), grandLight);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(root), nullptr);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(static_cast<MovraEngine::GameObject*>(nullptr)), nullptr);
    auto* own = child->AddComponent<MovraEngine::Light>();
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child), own);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(static_cast<MovraEngine::Component*>(own)), own);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child->get_transform()), own);
    MovraEngine::Object::DestroyImmediate(own);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(child), grandLight);
    EXPECT_EQ(XUI::FindComponentUpward<MovraEngine::Light>(static_cast<MovraEngine::Component*>(own)), nullptr);
}
