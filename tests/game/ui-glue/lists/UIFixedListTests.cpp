// The fixed grid: clones placed by index, kept and hidden when the count shrinks, lookups by
// child index, and the collider objects that forward their events to the list.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ui-glue/lists/UIFixedList.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using MovraEngine::GameObject;
using XUI::UIFixedList;

// The fixture builds a grid whose single child, Icon, is the template and also becomes item 0.
// SetCount adds clones beside it when there are too few and otherwise switches existing children
// on or off, so the tests read the result from the grid's direct children: how many exist, how
// many are active and where they stand.
class FixedListTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        XUI::RegisterUIGlueLuaBindings();
        root = WidgetTests::MakeObject("Grid");
        item = WidgetTests::MakeObject("Icon", root);
        // The template is off the origin so that the tests can tell a place relative to the
        // template from an absolute one.
        item->get_transform()->set_localPosition(MovraEngine::Vector3(5.0f, 7.0f, 0.0f));
        // Both the template and its button get a collider, which lets the last test tell the two
        // cases apart.
        item->AddComponent<MovraEngine::BoxCollider>();
        button = WidgetTests::MakeObject("Button", item);
        button->AddComponent<MovraEngine::BoxCollider>();
        list = root->AddComponent<UIFixedList>();
    }
    int Active()
    {
        int active = 0;
        for (int32_t i = 0; i < root->get_transform()->get_childCount(); ++i)
            active += root->get_transform()->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return active;
    }
    GameObject* root = nullptr;
    GameObject* item = nullptr;
    GameObject* button = nullptr;
    UIFixedList* list = nullptr;
};

TEST_F(FixedListTest, ClonesArePlacedByIndexAndHiddenNotDestroyed)
{
    list->SetCount(5);
    // Five children and not six, since the template itself counts as the first item.
    ASSERT_EQ(root->get_transform()->get_childCount(), 5);
    // Offsets from the template: three columns 30 apart, rows 20 apart going down. Index 4 is row
    // 1, column 1, so (30, -20).
    const float expected[][2] = {{0, 0}, {30, 0}, {60, 0}, {0, -20}, {30, -20}};
    for (int i = 0; i < 5; ++i)
    {
        MovraEngine::Transform* at = list->GetItem(i);
        EXPECT_FLOAT_EQ(at->get_localPosition().x - 5.0f, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(at->get_localPosition().y - 7.0f, expected[i][1]) << i;
        EXPECT_EQ(at->get_gameObject()->GetComponent<XUI::UIFixedListItem>()->dataIndex, i);
        EXPECT_EQ(tressel::StringToUtf8(at->get_gameObject()->get_name()), "Icon");
    }
    EXPECT_EQ(Active(), 5);
    list->SetCount(2);
    EXPECT_EQ(Active(), 2);
    EXPECT_EQ(list->GetCount(), 2);
    list->SetCount(6);
    // The three items hidden by the count of 2 are used again and one clone is added, giving six
    // children.
    EXPECT_EQ(root->get_transform()->get_childCount(), 6);
    EXPECT_EQ(Active(), 6);
    EXPECT_FLOAT_EQ(list->GetItem(5)->get_localPosition().x - 5.0f, 60.0f);
    list->SetCount(0);
    EXPECT_EQ(Active(), 0);
    // The lookup goes by child index and not by the count: with a count of 0 and six hidden
    // children, 5 still finds an item while -1 and 6 give null.
    EXPECT_EQ(list->GetItem(-1), nullptr);
    EXPECT_EQ(list->GetItem(6), nullptr);
    EXPECT_NE(list->GetItem(5), nullptr);
    list->ShowFullGrid();
    // Twelve cells are four rows of three columns; the call raises the count itself.
    EXPECT_EQ(list->GetCount(), 12);
    EXPECT_EQ(Active(), 12);
}

TEST_F(FixedListTest, OnlyCollidersBelowTheTemplateForwardTheirEvents)
{
    // Even a count of 1, which needs no clone, has to wire up the template's own button.
    list->SetCount(1);
    EXPECT_FALSE(MovraEngine::Object::op_Implicit(item->GetComponent<XUI::UIFixedListItemEvents>()));
    auto* events = button->GetComponent<XUI::UIFixedListItemEvents>();
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(events));
    // The forwarding component keeps a pointer back to the list, which is where its events go.
    EXPECT_EQ(events->owner, list);
}
} // namespace
