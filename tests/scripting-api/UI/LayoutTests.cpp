// The layout system: queries by priority, the rebuilder's roots and passes, the linear and grid
// groups' sizes and placement, both fitters and the canvas scaler, on real rect transforms of
// the canvas module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/Layout/CanvasScaler.h"
#include "scripting-api/UI/Layout/Fitters.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/Layout/LayoutGroups.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "tests/scripting-api/UI/LayoutTestSupport.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using EngineApiTests::Raised;
using UITests::SizedProvider;

// The padding's offsets end in the immediate-mode GUI's bodies: keep their unit in the program.
[[maybe_unused]] void (*const g_KeepGUIBindings)() = &RegisterIMGUIBindings;

class UILayoutQueryTest : public UITests::UILayoutTest
{
};

TEST_F(UILayoutQueryTest, TheHighestPrioritySpecifyingProviderWinsAndTheLargestAmongEquals)
{
    // -1 is itself a value under test (unspecified), so a component is left out with -2 and the
    // checks compare against -1.5, between the two.
    struct Case
    {
        const char* what;
        float providerPreferred;  // priority 0; < -1.5 leaves the provider out
        float elementPreferred;   // priority 1; < -1.5 leaves the element out
        float secondPreferred;    // another priority-0 provider; < -1.5 leaves it out
        float elementMinimum;
        bool elementEnabled;
        float expected;
    };
    // Priority is settled before size: the element's 80 beats the provider's 120 although it is
    // smaller. Only among equal priorities does the larger win, 70 over 50. In the last row the
    // preferred width can't fall below the minimum, so 100 becomes 200.
    const Case cases[] = {
        {"no providers", -2, -2, -2, -1, true, 0},
        {"element of 80 over a provider of 120", 120, 80, -2, -1, true, 80},
        {"element unspecified", 120, -1, -2, -1, true, 120},
        {"equal priorities take the larger", 50, -2, 70, -1, true, 70},
        {"a disabled element is ignored", 120, 80, -2, -1, false, 120},
        {"minimum over preferred", -2, 100, -2, 200, true, 200},
    };
    for (const Case& c : cases)
    {
        // A new object for each row keeps the components of earlier rows out of the query.
        GameObject* go = MakeUI(c.what, canvasObject, 10, 10);
        if (c.providerPreferred > -1.5f)
            Add<SizedProvider>(go)->preferredWidth = c.providerPreferred;
        if (c.secondPreferred > -1.5f)
            Add<SizedProvider>(go)->preferredWidth = c.secondPreferred;
        if (c.elementPreferred > -1.5f)
        {
            auto* element = Add<UI::LayoutElement>(go);
            element->set_preferredWidth(c.elementPreferred);
            element->set_minWidth(c.elementMinimum);
            element->set_enabled(c.elementEnabled);
        }
        EXPECT_EQ(UI::LayoutQuery::PreferredWidth(RectOf(go)), c.expected) << c.what;
        // No row sets a flexible height, so what the components answer is the unspecified -1, and
        // the query has to turn that into its default of 0 rather than pass it on.
        EXPECT_EQ(UI::LayoutQuery::FlexibleHeight(RectOf(go)), 0.0f) << c.what << ": nothing specifies it";
    }
    // A null rect is answered with the default and does not raise.
    EXPECT_EQ(UI::LayoutQuery::MinWidth(nullptr), 0.0f);
}

// Scripts ask the queries through LayoutQuery's managed class.
TEST_F(UILayoutQueryTest, ScriptsReachEveryQuery)
{
    // The preferred 10 is below the minimum 20 on purpose: the preferred queries then answer 20,
    // except for the height, where the element specifies 50. What the element leaves unspecified
    // falls through to the provider.
    GameObject* go = Sized("sized", canvasObject, 20, 10, 2);
    auto* element = Add<UI::LayoutElement>(go);
    element->set_preferredHeight(50);
    MovraEngine::RectTransform* rect = RectOf(go);
    tressel::Class* query = tressel::ClassOf<UI::LayoutQuery>();
    struct Case
    {
        const char* name;
        int32_t axis; // -1: the query takes none
        float expected;
    };
    const Case cases[] = {
        {"MinWidth", -1, 20},    {"PreferredWidth", -1, 20},  {"FlexibleWidth", -1, 2},
        {"MinHeight", -1, 20},   {"PreferredHeight", -1, 50}, {"FlexibleHeight", -1, 2},
        {"MinSize", 1, 20},      {"PreferredSize", 0, 20},    {"PreferredSize", 1, 50},
        {"FlexibleSize", 0, 2},
    };
    // Taken by value so that c.axis is not const and its address can go into the void* argument
    // list.
    for (Case c : cases)
    {
        // The invoke convention wants a reference object passed as its own pointer and a value
        // type passed by address, hence rect but &c.axis.
        std::vector<void*> arguments{rect};
        if (c.axis >= 0)
            arguments.push_back(&c.axis);
        EXPECT_EQ(UITests::Answer<float>(UITests::ScriptCall(query, nullptr, c.name, arguments)), c.expected)
            << c.name << " " << c.axis;
    }
    UI::LayoutProperty property = UI::LayoutProperty::PreferredHeight;
    float fallback = 7;
    EXPECT_EQ(UITests::Answer<float>(UITests::ScriptCall(query, nullptr, "ResolveProperty", {rect, &property, &fallback})),
              50.0f);
    // The out parameter is a reference held by the caller, so the address of the pointer is passed
    // and the call writes through it.
    MovraEngine::Component* source = nullptr;
    UITests::ScriptCall(query, nullptr, "ResolveProperty", {rect, &property, &fallback, &source});
    EXPECT_EQ(source, element) << "the out form names the supplying component";
    property = UI::LayoutProperty::MinHeight;
    element->set_enabled(false);
    Add<SizedProvider>(MakeUI("none", canvasObject, 1, 1));
    // source still holds the element from the call before, so a null afterwards shows that the out
    // parameter is written even when nothing supplies the value. The canvas has children with
    // providers, but the query looks at the object it is given and not below it.
    UITests::ScriptCall(query, nullptr, "ResolveProperty", {RectOf(canvasObject), &property, &fallback, &source});
    EXPECT_EQ(source, nullptr) << "the default was kept";
    EXPECT_NE(tressel::ClassOf<UI::LayoutProperty>(), nullptr);
}

TEST_F(UILayoutQueryTest, AnImageAnswersWithItsSpritesSize)
{
    GameObject* go = MakeUI("image", canvasObject, 10, 10);
    auto* image = Add<UI::ImageGraphic>(go);
    image->set_sprite(MakeSprite(40, 20, MovraEngine::Vector4(0, 0, 0, 0)));
    // Checked first because the comparisons below would also pass if both sides were 0.
    EXPECT_GT(image->get_preferredWidth(), 0.0f);
    EXPECT_EQ(UI::LayoutQuery::PreferredWidth(RectOf(go)), image->get_preferredWidth());
    EXPECT_EQ(UI::LayoutQuery::PreferredHeight(RectOf(go)), image->get_preferredHeight());
    EXPECT_EQ(UI::LayoutQuery::FlexibleWidth(RectOf(go)), 0.0f) << "-1: unspecified";
}

class UILayoutRebuilderTest : public UITests::UILayoutTest
{
protected:
    // Number of entries waiting in the registry's layout queue. The tests use it to tell a request
    // that found a root from one that was dropped.
    int32_t Queued() { return UI::CanvasUpdateRegistry::GetInstance()->LayoutQueueCount(); }
    // Runs whatever building or changing the hierarchy has queued, so that a later count comes
    // from the test's own requests. A failed ASSERT leaves this function only; the calling test
    // records the failure and goes on.
    void Settle()
    {
        RenderCanvases();
        ASSERT_EQ(Queued(), 0);
    }
};

// The tree is canvas > outer group > inner group > leaf, with a lone element beside it. A request
// climbs from its rect through the enabled groups directly above and queues the last one it
// reaches.
TEST_F(UILayoutRebuilderTest, ARequestQueuesTheOutermostGroupOnceAndNothingWithoutADriver)
{
    GameObject* outer = MakeUI("outer", canvasObject, 200, 200);
    Add<UI::VerticalLayoutGroup>(outer);
    GameObject* inner = MakeUI("inner", outer, 100, 100);
    Add<UI::VerticalLayoutGroup>(inner);
    GameObject* leaf = Sized("leaf", inner, 10, 20);
    GameObject* lone = MakeUI("lone", canvasObject, 50, 50);
    Add<UI::LayoutElement>(lone);
    Settle();

    // From the leaf the walk passes inner and ends at outer, from inner it also ends at outer, and
    // the root request names outer itself. Three requests therefore meet in one entry.
    UI::LayoutRebuilder::RequestLayoutRebuild(RectOf(leaf));
    UI::LayoutRebuilder::RequestLayoutRebuild(RectOf(inner));
    UI::LayoutRebuilder::RequestRootRebuild(RectOf(outer));
    ASSERT_EQ(Queued(), 1) << "one entry for the outer root, however often asked";
    // The count alone would not tell which root was queued, so the entry's transform is compared
    // too.
    EXPECT_EQ(UI::CanvasRebuildable::GetTransform(UI::CanvasUpdateRegistry::GetInstance()->layoutRebuildQueue->get_Item(0)),
              RectOf(outer));
    Settle();

    // A LayoutElement reports sizes but places nothing, so there is no root to queue for it.
    UI::LayoutRebuilder::RequestLayoutRebuild(RectOf(lone));
    EXPECT_EQ(Queued(), 0) << "an element alone has no driver";

    // A disabled group directly above stops the walk at the leaf, which drives nothing.
    inner->GetComponent<UI::VerticalLayoutGroup>()->set_enabled(false);
    // Empties the queue of anything the disabling asked for, so the count below belongs to the
    // leaf's request.
    Settle();
    UI::LayoutRebuilder::RequestLayoutRebuild(RectOf(leaf));
    // outer is still enabled, but the walk needs an unbroken chain of groups and does not jump
    // over inner to reach it.
    EXPECT_EQ(Queued(), 0);
}

TEST_F(UILayoutRebuilderTest, ComputePassesSkipSubtreesWithoutProvidersAndRunChildrenFirst)
{
    // root has two children: plain, which has no provider but holds one in hidden, and shown,
    // which is a provider itself. Only the second branch should be visited.
    GameObject* root = MakeUI("root", canvasObject, 200, 200);
    Add<UI::VerticalLayoutGroup>(root);
    GameObject* plain = MakeUI("plain", root, 50, 50);
    GameObject* hidden = Sized("hidden", plain, 5, 5);
    GameObject* shown = Sized("shown", root, 10, 30);
    Settle();
    auto* hiddenProvider = hidden->GetComponent<SizedProvider>();
    auto* shownProvider = shown->GetComponent<SizedProvider>();
    // The passes run by Settle have already counted, so the counters restart here and show just
    // the one rebuild requested below.
    hiddenProvider->horizontalComputes = hiddenProvider->verticalComputes = 0;
    shownProvider->horizontalComputes = shownProvider->verticalComputes = 0;

    UI::LayoutRebuilder::RequestRootRebuild(RectOf(root));
    RenderCanvases();
    // The compute pass gives up at plain and never descends to hidden, so a provider under an
    // object without one has no say in the sizes above it.
    EXPECT_EQ(hiddenProvider->horizontalComputes, 0) << "its parent provides nothing";
    // One rebuild asks a provider once for each axis.
    EXPECT_EQ(shownProvider->horizontalComputes, 1);
    EXPECT_EQ(shownProvider->verticalComputes, 1);
    auto* group = root->GetComponent<UI::VerticalLayoutGroup>();
    // The group computed after its children: its totals hold both (the plain child counts 0).
    EXPECT_EQ(group->get_preferredHeight(), 30.0f);
    // Across the stack the group takes its largest child rather than the sum, here shown's 30.
    // Along the stack it adds 30 for shown and 0 for plain with no spacing set, and hidden's 5
    // enters neither.
    EXPECT_EQ(group->get_preferredWidth(), 30.0f);
}

// Scripts ask for rebuilds and test for layout components through the rebuilder's managed class.
TEST_F(UILayoutRebuilderTest, ScriptsReachTheRequestsAndTheLayoutTests)
{
    GameObject* outer = MakeUI("outer", canvasObject, 200, 200);
    auto* group = Add<UI::VerticalLayoutGroup>(outer);
    GameObject* leaf = Sized("leaf", outer, 10, 20);
    GameObject* lone = MakeUI("lone", canvasObject, 50, 50);
    Add<UI::LayoutElement>(lone);
    Settle();
    tressel::Class* rebuilder = tressel::ClassOf<UI::LayoutRebuilder>();
    struct Test
    {
        const char* name;
        GameObject* object;
        bool expected;
    };
    // The leaf provides sizes and the lone object has a LayoutElement, yet neither counts: these
    // tests ask for components that place or size a rect, not for those that only report sizes.
    for (const Test& t : {Test{"HasLayoutGroup", outer, true}, Test{"HasLayoutGroup", leaf, false},
                          Test{"HasLayoutDriver", outer, true}, Test{"HasLayoutDriver", lone, false}})
        EXPECT_EQ(UITests::Answer<bool>(UITests::ScriptCall(rebuilder, nullptr, t.name, {RectOf(t.object)})), t.expected)
            << t.name << " " << tressel::StringToUtf8(t.object->get_name());

    // The leaf's request climbs to outer and the second names outer directly, so the managed calls
    // share one entry just as the native ones do.
    UITests::ScriptCall(rebuilder, nullptr, "RequestLayoutRebuild", {RectOf(leaf)});
    UITests::ScriptCall(rebuilder, nullptr, "RequestRootRebuild", {RectOf(outer)});
    EXPECT_EQ(Queued(), 1);
    Settle();
    // The handler works like a layout request: given the leaf, it queues the leaf's root.
    UITests::ScriptCall(rebuilder, nullptr, "OnDrivenPropertiesReapplied", {RectOf(leaf)});
    EXPECT_EQ(Queued(), 1);
    Settle();

    group->set_enabled(false);
    // The call edits the list it is given, so the full size is noted first. Components that can't
    // be disabled, such as the rect transform, have to stay in it.
    tressel::List<MovraEngine::Component*>* components = tressel::NewList<MovraEngine::Component*>();
    outer->GetComponents<MovraEngine::Component>(components);
    const int32_t all = components->size;
    UITests::ScriptCall(rebuilder, nullptr, "DropDisabledBehaviours", {components});
    EXPECT_EQ(components->size, all - 1) << "only the disabled group goes";
    // The size would also fit if a wrong component had been dropped, so the group itself is
    // searched for.
    for (int32_t i = 0; i < components->size; ++i)
        EXPECT_NE(components->items->Items()[i], static_cast<MovraEngine::Component*>(group));
}

TEST_F(UILayoutRebuilderTest, TheReapplyDrivenEventAsksForARebuild)
{
    GameObject* root = MakeUI("root", canvasObject, 200, 200);
    Add<UI::HorizontalLayoutGroup>(root);
    Settle();
    // A null request has to pass without raising or queueing, so the single entry counted below
    // comes from the event.
    UI::LayoutRebuilder::RequestLayoutRebuild(nullptr);
    MovraEngine::RectTransform::SendReapplyDrivenProperties(RectOf(root));
    EXPECT_EQ(Queued(), 1);
}

class UILayoutGroupTest : public UITests::UILayoutTest
{
protected:
    // Replaces groupObject, so children made afterwards belong to the newest group. Earlier groups
    // stay under the canvas, which means a test has to finish adding children to one group before
    // it makes the next.
    template <class Group>
    Group* MakeGroup(float width, float height)
    {
        groupObject = MakeUI("group", canvasObject, width, height);
        return Add<Group>(groupObject);
    }
    GameObject* groupObject = nullptr;
};

TEST_F(UILayoutGroupTest, HorizontalChildrenShareTheWidthByTheirSpansAndFlexibleWeights)
{
    struct Case
    {
        const char* what;
        float width;
        bool expand;
        float sizes[2];
        float lefts[2];
    };
    // Two children of minimum 50 and preferred 100 with a gap of 10 need 110 to 210. A width of
    // 160 lies halfway, so each child gets 50 + 0.5 * 50 = 75 and the second starts at 85. At 300
    // with expansion the surplus of 90 is split 45 and 45. At 80 the children keep 50 and the
    // second ends at 110, past the group's edge.
    const Case cases[] = {
        {"wide, no flexible space: aligned at preferred", 300, false, {100, 100}, {0, 110}},
        {"wide, expanded", 300, true, {145, 145}, {0, 155}},
        {"between minimum and preferred", 160, false, {75, 75}, {0, 85}},
        {"below the minimum the children overflow", 80, false, {50, 50}, {0, 60}},
    };
    for (const Case& c : cases)
    {
        auto* group = MakeGroup<UI::HorizontalLayoutGroup>(c.width, 40);
        group->set_spacing(10);
        // Expansion counts a child without a flexible size as weight 1, which is why the group's
        // flexible width below is 2 with it and 0 without.
        group->set_childForceExpandWidth(c.expand);
        group->set_childForceExpandHeight(false);
        GameObject* a = Sized("a", groupObject, 50, 100);
        GameObject* b = Sized("b", groupObject, 50, 100);
        // The rects hold their created size of 10 until a layout pass runs, so rendering has to
        // come before the reads.
        RenderCanvases();
        EXPECT_EQ(group->get_minWidth(), 110.0f) << c.what;
        EXPECT_EQ(group->get_preferredWidth(), 210.0f) << c.what;
        EXPECT_EQ(group->get_flexibleWidth(), c.expand ? 2.0f : 0.0f) << c.what;
        EXPECT_FLOAT_EQ(Width(a), c.sizes[0]) << c.what;
        EXPECT_FLOAT_EQ(Width(b), c.sizes[1]) << c.what;
        EXPECT_FLOAT_EQ(Left(a), c.lefts[0]) << c.what;
        EXPECT_FLOAT_EQ(Left(b), c.lefts[1]) << c.what;
    }
}

TEST_F(UILayoutGroupTest, AlignmentPlacesContentThatCannotGrowAndPaddingLeadsTheVerticalStack)
{
    auto* row = MakeGroup<UI::HorizontalLayoutGroup>(300, 40);
    row->set_spacing(10);
    row->set_childForceExpandWidth(false);
    // With this alignment the whole surplus goes to the left of the content. One child has no gap,
    // so the spacing of 10 does not enter: 300 - 100 = 200.
    row->set_childAlignment(2);
    GameObject* a = Sized("a", groupObject, 50, 100);
    RenderCanvases();
    EXPECT_FLOAT_EQ(Left(a), 200.0f) << "upper right: 300 - 100";

    auto* column = MakeGroup<UI::VerticalLayoutGroup>(100, 300);
    // The order is left, right, top, bottom: 3 + 7 leaves an inner width of 90, and 12 + 4 adds 16
    // to the height.
    column->set_padding(MovraEngine::RectOffset::New(3, 7, 12, 4));
    column->set_spacing(5);
    GameObject* first = Sized("first", groupObject, 20, 40);
    GameObject* fixed = Sized("second", groupObject, 20, 40);
    column->set_childForceExpandHeight(false);
    column->set_childForceExpandWidth(false);
    // Makes this child the only one that can grow across the stack. With forced expansion off, the
    // first child stays at its preferred 40 while this one is stretched to the inner 90.
    fixed->GetComponent<SizedProvider>()->flexibleWidth = 1;
    RenderCanvases();
    EXPECT_FLOAT_EQ(Top(first), 12.0f) << "the first child's top inset is the top padding";
    EXPECT_FLOAT_EQ(Top(fixed), 12.0f + 40.0f + 5.0f);
    EXPECT_FLOAT_EQ(Width(first), 40.0f) << "no flexible size: preferred, under the inner 90";
    EXPECT_FLOAT_EQ(Left(first), 3.0f);
    EXPECT_FLOAT_EQ(Width(fixed), 90.0f) << "flexible across: fills the inner width";
    EXPECT_EQ(column->get_preferredHeight(), 16.0f + 40.0f + 5.0f + 40.0f);
    // Across the stack it is the widest preferred child that counts, 40 plus the padding of 10,
    // and the stretched 90 is not fed back into it.
    EXPECT_EQ(column->get_preferredWidth(), 10.0f + 40.0f);
}

TEST_F(UILayoutGroupTest, NoChildrenLeaveThePaddingAndExemptOrInactiveChildrenAreNotPlaced)
{
    auto* group = MakeGroup<UI::HorizontalLayoutGroup>(100, 100);
    group->set_padding(MovraEngine::RectOffset::New(4, 6, 1, 2));
    group->set_spacing(10);
    RenderCanvases();
    // Without children there is no gap to take off: counting children minus one would subtract a
    // spacing of 10 and leave 0 instead of the padding's 4 + 6.
    EXPECT_EQ(group->get_minWidth(), 10.0f);
    EXPECT_EQ(group->get_preferredHeight(), 3.0f);

    GameObject* off = Sized("off", groupObject, 10, 10);
    GameObject* exempt = Sized("exempt", groupObject, 10, 10);
    auto* element = Add<UI::LayoutElement>(exempt);
    element->set_excludeFromLayout(true);
    // The exclusion is read even from a disabled element. The child stays out of the group, as the
    // empty child list below shows.
    element->set_enabled(false);
    SetActive(off, false);
    // Read before the pass, so the comparison afterwards shows that layout left the exempt child's
    // rect alone.
    const float exemptWidth = Width(exempt);
    RenderCanvases();
    EXPECT_EQ(group->get_rectChildren()->size, 0);
    EXPECT_EQ(group->get_minWidth(), 10.0f);
    EXPECT_EQ(Width(exempt), exemptWidth);

    // An equal padding marks nothing.
    RenderCanvases();
    group->set_padding(group->get_padding());
    EXPECT_EQ(UI::CanvasUpdateRegistry::GetInstance()->LayoutQueueCount(), 0);
}

TEST_F(UILayoutGroupTest, StartOffsetsSplitOrOverflowTheSurplus)
{
    auto* group = MakeGroup<UI::HorizontalLayoutGroup>(100, 100);
    group->set_padding(MovraEngine::RectOffset::New(10, 20, 0, 0));
    group->set_childAlignment(4);
    // The required size of 50 excludes the padding, so 50 + 30 = 80 is needed of 100. The surplus
    // is 20, this alignment puts half of it in front, and the start is 10 + 10 = 20.
    EXPECT_FLOAT_EQ(group->StartOffset(0, 50), 20.0f);
    group->set_childAlignment(8);
    // Here 180 is needed of 100 and the surplus is -80. It is not clamped to 0: this alignment
    // puts all of it in front, so the content starts at -70 and sticks out on the leading side.
    EXPECT_FLOAT_EQ(group->StartOffset(0, 150), 10.0f + (100.0f - 180.0f));
    EXPECT_LT(group->StartOffset(0, 150), 10.0f);
}

TEST_F(UILayoutGroupTest, GroupsOnAPlainTransformRaiseNullReferenceWhereTheyNeedTheirRect)
{
    // An object whose rect transform became a plain one: gathering children and asking for a
    // rebuild find nothing to do; sizing from the rect and placing raise as a managed member
    // does on a null reference, and the group is still there for the next call.
    GameObject* plain = Make("plain");
    auto* row = Add<UI::HorizontalLayoutGroup>(plain);
    auto* column = Add<UI::VerticalLayoutGroup>(Make("plain column"));
    auto* grid = Add<UI::GridLayoutGroup>(Make("plain grid"));
    ASSERT_EQ(row->get_rectTransform(), nullptr);
    const std::string null = "NullReferenceException: ";
    EXPECT_EQ(Raised([&] { row->ComputeHorizontalInput(); }), "");
    EXPECT_EQ(row->get_rectChildren()->size, 0);
    EXPECT_EQ(Raised([&] { row->SetDirty(); }), "");
    // The linear groups read their rect's size before they look at their children, so they raise
    // even with an empty child list, unlike the grid below.
    EXPECT_EQ(Raised([&] { UI::LayoutDriver::DriveHorizontal(row); }), null);
    EXPECT_EQ(Raised([&] { row->DriveVertical(); }), null);
    EXPECT_EQ(Raised([&] { column->DriveHorizontal(); }), null);
    EXPECT_EQ(Raised([&] { column->DriveVertical(); }), null);
    EXPECT_EQ(Raised([&] { row->StartOffset(0, 10.0f); }), null);
    // The column count for the width comes from the number of children alone and needs no rect.
    // The vertical step depends on the real width, which is why it raises.
    grid->ComputeHorizontalInput();
    EXPECT_EQ(Raised([&] { grid->ComputeVerticalInput(); }), null) << "the free grid counts the cells that fit";
    EXPECT_EQ(Raised([&] { UI::LayoutDriver::DriveHorizontal(grid); }), "") << "no children: nothing to place";
    EXPECT_EQ(Raised([&] { row->ComputeHorizontalInput(); }), "");
}

class UIGridTest : public UILayoutGroupTest
{
protected:
    UI::GridLayoutGroup* Grid(float width, float height, int children)
    {
        auto* grid = MakeGroup<UI::GridLayoutGroup>(width, height);
        // cells has 8 slots, so children must not exceed that. A smaller grid overwrites only the
        // first slots; the later ones still point into the grid made before.
        for (int i = 0; i < children; ++i)
            cells[i] = MakeUI(("cell" + std::to_string(i)).c_str(), groupObject, 5, 5);
        return grid;
    }
    // Column and row of a cell from its insets.
    int Column(int i, float pitch) { return static_cast<int>(std::lround(Left(cells[i]) / pitch)); }
    // The pitch is the cell size plus the spacing on that axis. Rounding removes float noise from
    // the inset, and the result is a true index only when the block starts at the group's edge
    // without padding.
    int Row(int i, float pitch) { return static_cast<int>(std::lround(Top(cells[i]) / pitch)); }
    GameObject* cells[8] = {};
};

TEST_F(UIGridTest, CountsFollowTheConstraint)
{
    auto* grid = Grid(1000, 1000, 5);
    RenderCanvases();
    EXPECT_EQ(grid->get_preferredWidth(), 300.0f) << "ceil(sqrt 5) = 3 columns";
    EXPECT_EQ(grid->get_minWidth(), 100.0f);
    // A grid never asks to grow: -1 leaves the flexible width unspecified.
    EXPECT_EQ(grid->get_flexibleWidth(), -1.0f);

    grid = Grid(320, 1000, 5);
    grid->set_spacing(Vector2(10, 10));
    RenderCanvases();
    EXPECT_EQ(Column(3, 110), 0);
    // The added 10 makes up for the last cell having no gap after it, and the 0.001 keeps an exact
    // fit such as 330 / 110 from rounding down to 2. Child 3 therefore opens the second row.
    EXPECT_EQ(Row(3, 110), 1) << "(320 + 10 + 0.001) / 110 fits 3 columns";
    // 2 rows of 100 and the one gap between them.
    EXPECT_EQ(grid->get_preferredHeight(), 210.0f);

    grid = Grid(1000, 1000, 7);
    grid->set_constraint(UI::GridConstraint::FixedColumns);
    grid->set_fixedCount(3);
    RenderCanvases();
    // 7 children in 3 columns round up to 3 rows, the last holding a single cell.
    EXPECT_EQ(grid->get_preferredHeight(), 300.0f) << "3 rows";

    grid = Grid(1000, 1000, 4);
    grid->set_constraint(UI::GridConstraint::FixedRows);
    // Scripts reach the count by its own name; 0 is raised to at least 1.
    tressel::Class* gridClass = tressel::ClassOf<UI::GridLayoutGroup>();
    const tressel::Method* setter = tressel::FindMethod(gridClass, "set_fixedCount", 1).method;
    const tressel::Method* getter = tressel::FindMethod(gridClass, "get_fixedCount", 0).method;
    ASSERT_NE(setter, nullptr);
    ASSERT_NE(getter, nullptr);
    // The older style of name must not be found, so a script can reach the count by one name only.
    EXPECT_EQ(tressel::FindMethod(gridClass, "set_constraintCount", 1).method, nullptr);
    int32_t zero = 0;
    void* arguments[] = {&zero};
    tressel::Object* exception = nullptr;
    // The setter takes its int by address and the getter hands back a boxed object, so the value
    // has to be unboxed before the comparison. Going through the runtime tests the binding as well
    // as the lower limit.
    tressel::InvokeMethod(setter, grid, arguments, &exception);
    tressel::Object* boxed = tressel::InvokeMethod(getter, grid, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(boxed)), 1) << "raised to at least 1";
    grid->set_fixedCount(2);
    RenderCanvases();
    // 4 children over 2 rows need 2 columns of 100, although the group is 1000 wide.
    EXPECT_EQ(grid->get_preferredWidth(), 200.0f) << "2 columns";
    EXPECT_EQ(Row(3, 100), 1);
}

TEST_F(UIGridTest, CornersAxesAndAlignmentPlaceTheCells)
{
    auto* grid = Grid(300, 200, 5);
    grid->set_startCorner(UI::GridCorner::LowerRight);
    RenderCanvases();
    // 300 by 200 holds 3 columns and 2 rows. Starting at the lower right mirrors both indices:
    // column 2 - i % 3 and row 1 - i / 3. Child 4 would be at column 1, row 1 and lands at column
    // 1, row 0.
    const int expected[5][2] = {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Column(i, 100), expected[i][0]) << "child " << i;
        EXPECT_EQ(Row(i, 100), expected[i][1]) << "child " << i;
        EXPECT_EQ(Width(cells[i]), 100.0f);
    }

    grid = Grid(1000, 200, 5);
    grid->set_startAxis(UI::GridAxis::Vertical);
    RenderCanvases();
    // Filling downwards takes its count from the height: 200 fits 2 cells, so column is i / 2 and
    // row is i % 2. Child 4 opens the third column.
    const int byColumn[5][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Column(i, 100), byColumn[i][0]) << "child " << i;
        EXPECT_EQ(Row(i, 100), byColumn[i][1]) << "child " << i;
    }

    grid = Grid(400, 100, 1);
    grid->set_childAlignment(1);
    RenderCanvases();
    // 4 columns would fit, but only the one in use is aligned: (400 - 100) / 2 = 150. Centring the
    // four possible columns would give 0.
    EXPECT_FLOAT_EQ(Left(cells[0]), 150.0f) << "a block of one cell, centred";
}

TEST_F(UIGridTest, AFreeGridWithoutCellPitchTakesOneRow)
{
    auto* grid = Grid(300, 300, 3);
    // Cell and spacing are both 0 wide, so the width can't be divided by the pitch to get a column
    // count. The grid then puts all children in one row.
    grid->set_cellSize(Vector2(0, 0));
    RenderCanvases();
    EXPECT_EQ(grid->get_preferredHeight(), 0.0f) << "one row of height 0";
    grid->set_spacing(Vector2(0, 10));
    // A pitch of -5 + 0 is negative and takes the same path. One row has no gap, so the height is
    // 20 and the vertical spacing of 10 stays out.
    grid->set_cellSize(Vector2(-5, 20));
    RenderCanvases();
    EXPECT_EQ(grid->get_preferredHeight(), 20.0f);
    EXPECT_EQ(Row(2, 30), 0);
}

class UIFitterTest : public UITests::UILayoutTest
{
};

TEST_F(UIFitterTest, TheContentFitterTakesThePreferredOrMinimumSize)
{
    GameObject* go = MakeUI("fitted", canvasObject, 10, 10);
    auto* provider = Add<SizedProvider>(go);
    // 0 is a specified minimum, unlike the initial -1, so the Minimum mode below really shrinks
    // the width to 0.
    provider->minWidth = 0;
    provider->preferredWidth = 123;
    provider->preferredHeight = 45;
    auto* fitter = Add<UI::ContentSizeFitter>(go);
    fitter->set_horizontalFit(UI::FitMode::Preferred);
    RenderCanvases();
    EXPECT_EQ(Width(go), 123.0f);
    EXPECT_EQ(Height(go), 10.0f) << "unconstrained";
    // The two axes are fitted independently. Earlier the preferred height of 45 was ignored
    // because the vertical axis was unconstrained; now it applies.
    fitter->set_horizontalFit(UI::FitMode::Minimum);
    fitter->set_verticalFit(UI::FitMode::Preferred);
    RenderCanvases();
    EXPECT_EQ(Width(go), 0.0f);
    EXPECT_EQ(Height(go), 45.0f);
}

TEST_F(UIFitterTest, TheAspectFitterDrivesOneSideOrFitsTheParent)
{
    GameObject* parent = MakeUI("parent", canvasObject, 400, 300);
    GameObject* go = MakeUI("kept", parent, 300, 10);
    auto* fitter = Add<UI::AspectRatioFitter>(go);
    fitter->set_aspectMode(UI::AspectMode::WidthDrivesHeight);
    fitter->set_aspectRatio(2);
    // The ratio is width over height, so 300 / 2 = 150. No render comes before this check: the
    // setter resizes the rect itself.
    EXPECT_EQ(Height(go), 150.0f) << "set at once";

    struct Case
    {
        UI::AspectMode mode;
        float width, height;
    };
    // In a parent of 400 by 300 with ratio 1, the largest square that fits inside has side 300,
    // and the smallest that covers it has side 400.
    for (const Case& c : {Case{UI::AspectMode::FitInside, 300, 300}, Case{UI::AspectMode::Cover, 400, 400}})
    {
        // Turned off while the ratio changes, so the resize checked below comes from setting the
        // mode.
        fitter->set_aspectMode(UI::AspectMode::Off);
        fitter->set_aspectRatio(1);
        fitter->set_aspectMode(c.mode);
        EXPECT_EQ(Width(go), c.width);
        EXPECT_EQ(Height(go), c.height);
        EXPECT_EQ(RectOf(go)->get_anchoredPosition().x, 0.0f);
    }

    // Ratios that give no size leave the rect alone.
    for (float ratio : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // The rect is still 400 wide from the Cover case and the ratio is 1, so this first makes
        // the height 400. Dividing 400 by the ratios tried next would give infinity, NaN or 0, and
        // none of them may reach the rect.
        fitter->set_aspectMode(UI::AspectMode::WidthDrivesHeight);
        fitter->set_aspectRatio(ratio);
        EXPECT_EQ(Height(go), 400.0f) << ratio;
    }

    fitter->set_aspectRatio(4);
    fitter->set_enabled(false);
    // The new ratio is stored although nothing is resized: enabling the fitter again applies it
    // without another set, and 400 / 8 gives 50.
    fitter->set_aspectRatio(8);
    EXPECT_EQ(Height(go), 100.0f) << "a disabled fitter changes nothing";
    fitter->set_enabled(true);
    EXPECT_EQ(Height(go), 50.0f);
}

TEST_F(UIFitterTest, FittingInsideWithoutARectParentGivesNoSizeDelta)
{
    // Made without a parent, so there is no rect to fit into. Its starting size of 30 by 20 means
    // a delta of 0 can't just be left over.
    GameObject* go = MakeUI("loose", nullptr, 30, 20);
    auto* fitter = Add<UI::AspectRatioFitter>(go);
    fitter->set_aspectMode(UI::AspectMode::FitInside);
    EXPECT_EQ(RectOf(go)->get_sizeDelta().x, 0.0f);
    EXPECT_EQ(RectOf(go)->get_sizeDelta().y, 0.0f);
}

// The fitters record what they drive of their rect, and forget it when they stop.
TEST_F(UIFitterTest, TheFittersTrackTheRectPropertiesTheyDrive)
{
    using P = UI::DrivenProperties;
    GameObject* go = MakeUI("tracked", canvasObject, 10, 10);
    Add<SizedProvider>(go)->preferredWidth = 50;
    auto* content = Add<UI::ContentSizeFitter>(go);
    RenderCanvases();
    EXPECT_EQ(content->tracker.properties, P::None) << "unconstrained drives nothing";
    content->set_horizontalFit(UI::FitMode::Preferred);
    RenderCanvases();
    // Only the axis with a fit mode is recorded, so the other size stays free for someone else to
    // set.
    EXPECT_TRUE(content->tracker.Drives(RectOf(go), P::SizeDeltaX));
    EXPECT_FALSE(content->tracker.Drives(RectOf(go), P::SizeDeltaY));
    EXPECT_EQ(content->tracker.driver, content);
    content->set_horizontalFit(UI::FitMode::Unconstrained);
    content->set_verticalFit(UI::FitMode::Minimum);
    RenderCanvases();
    // An exact comparison, so a SizeDeltaX left over from the pass before would fail it. The
    // horizontal pass clears the record and the vertical one adds to it.
    EXPECT_EQ(content->tracker.properties, P::SizeDeltaY) << "cleared before each horizontal pass";
    content->set_enabled(false);
    EXPECT_EQ(content->tracker.rect, nullptr);
    EXPECT_EQ(content->tracker.properties, P::None);

    GameObject* parent = MakeUI("tracked parent", canvasObject, 400, 300);
    GameObject* child = MakeUI("tracked child", parent, 300, 10);
    auto* aspect = Add<UI::AspectRatioFitter>(child);
    struct Case
    {
        UI::AspectMode mode;
        P driven;
    };
    // Where one side drives the other, only the dependent side is recorded; the modes that follow
    // the parent take over anchors, position and both sizes. The cases run on one fitter, so each
    // exact match also shows that the previous mode's flags are gone.
    for (const Case& c : {Case{UI::AspectMode::WidthDrivesHeight, P::SizeDeltaY},
                          Case{UI::AspectMode::HeightDrivesWidth, P::SizeDeltaX},
                          Case{UI::AspectMode::FitInside, P::Anchors | P::AnchoredPosition | P::SizeDelta},
                          Case{UI::AspectMode::Cover, P::Anchors | P::AnchoredPosition | P::SizeDelta},
                          Case{UI::AspectMode::Off, P::None}})
    {
        aspect->set_aspectMode(c.mode);
        EXPECT_EQ(aspect->tracker.properties, c.driven) << static_cast<int>(c.mode);
    }
    // Off has just emptied the tracker, so a driving mode is set again to give the disabling
    // something to clear.
    aspect->set_aspectMode(UI::AspectMode::Cover);
    aspect->set_enabled(false);
    EXPECT_EQ(aspect->tracker.properties, P::None);
}

// The DPI query is a plain function pointer and can't carry state, so the tests pass the value
// through this global.
float g_Dpi = 0.0f;
float TestDpi() { return g_Dpi; }

class UICanvasScalerTest : public UITests::UILayoutTest
{
protected:
    void SetUp() override
    {
        UILayoutTest::SetUp();
        SetScreenDPIQuery(&TestDpi);
        UpdateScreenState(1600, 900, 3);
    }
    // The query, the screen size and g_Dpi are not held by the fixture and would outlast it, so
    // they are set back for tests that run later.
    void TearDown() override
    {
        g_Dpi = 0.0f;
        SetScreenDPIQuery(nullptr);
        UILayoutTest::TearDown();
        UpdateScreenState(1136, 640, 3);
    }
    UI::CanvasScaler* Scaler(GameObject* go)
    {
        auto* scaler = Add<UI::CanvasScaler>(go);
        // Against the 1600 by 900 screen of SetUp this gives a width ratio of 2 and a height ratio
        // of 1.5, the two factors the cases are built from.
        scaler->set_referenceResolution(Vector2(800, 600));
        return scaler;
    }
};

TEST_F(UICanvasScalerTest, ScreenSizeAndPhysicalModesGiveTheirFactors)
{
    struct Case
    {
        const char* what;
        UI::ScreenMatchMode match;
        float blend;
        float factor;
    };
    // The blend averages the logarithms of the ratios, so halfway is sqrt(2 * 1.5) = 1.732 and not
    // the plain mean of 1.75. A blend of 7 is clamped to 1 and gives the height's ratio. Expand
    // takes the smaller ratio and Shrink the larger.
    const Case cases[] = {
        {"width", UI::ScreenMatchMode::BlendWidthHeight, 0, 2.0f},
        {"height", UI::ScreenMatchMode::BlendWidthHeight, 1, 1.5f},
        {"between", UI::ScreenMatchMode::BlendWidthHeight, 0.5f, std::sqrt(3.0f)},
        {"clamped blend", UI::ScreenMatchMode::BlendWidthHeight, 7, 1.5f},
        {"expand", UI::ScreenMatchMode::Expand, 0, 1.5f},
        {"shrink", UI::ScreenMatchMode::Shrink, 0, 2.0f},
    };
    UI::CanvasScaler* scaler = Scaler(canvasObject);
    scaler->set_scaleMode(UI::ScaleMode::ScreenSizeScaled);
    for (const Case& c : cases)
    {
        scaler->set_screenMatchMode(c.match);
        scaler->set_matchWidthOrHeight(c.blend);
        // Called directly so the settings reach the canvas without waiting for a frame.
        scaler->Update();
        EXPECT_NEAR(CanvasOf(canvasObject)->get_scaleFactor(), c.factor, 1e-4) << c.what;
    }

    scaler->set_scaleMode(UI::ScaleMode::FixedPhysicalSize);
    g_Dpi = 326.0f;
    scaler->Update();
    // The default unit counts 72 to the inch, so the factor is the screen's DPI divided by 72.
    EXPECT_NEAR(CanvasOf(canvasObject)->get_scaleFactor(), 326.0f / 72.0f, 1e-4);
    EXPECT_NEAR(CanvasOf(canvasObject)->get_referencePixelsPerUnit(), 75.0f, 1e-4);
    // A DPI of 0 means the screen doesn't know it. The fallback then takes its place: 144 / 72 =
    // 2.
    g_Dpi = 0.0f;
    scaler->set_fallbackScreenDPI(144);
    scaler->Update();
    EXPECT_NEAR(CanvasOf(canvasObject)->get_scaleFactor(), 2.0f, 1e-4) << "DPI 0 takes the fallback";

    // Disabling hands the canvas back with neutral values; otherwise the last factor of 2 would
    // stay on it.
    scaler->set_enabled(false);
    EXPECT_EQ(CanvasOf(canvasObject)->get_scaleFactor(), 1.0f);
    EXPECT_EQ(CanvasOf(canvasObject)->get_referencePixelsPerUnit(), 100.0f);
}

TEST_F(UICanvasScalerTest, ModeHandlersAreVirtualsInSlotOrderAndTheModeHasPlainAccessors)
{
    // Starting at -1 also requires the first handler to have a real slot. After that the slots
    // must rise strictly in the order of the list, so reordering the virtuals in the class breaks
    // this test.
    int32_t previous = -1;
    for (const char* name :
         {"Handle", "HandleWorldCanvas", "HandleFixedPixelSize", "HandleScreenSize", "HandleFixedPhysicalSize"})
    {
        tressel::Method* method = tressel::FindMethod(tressel::ClassOf<UI::CanvasScaler>(), name, 0).method;
        ASSERT_NE(method, nullptr) << name;
        EXPECT_GT(method->slot, previous) << name;
        previous = method->slot;
    }
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::CanvasScaler>(), "get_scaleMode", 0).method, nullptr);
    EXPECT_NE(tressel::FindMethod(tressel::ClassOf<UI::CanvasScaler>(), "set_scaleMode", 1).method, nullptr);
}

TEST_F(UICanvasScalerTest, EverySettingCarriesTheTooltipTheEditorShows)
{
    struct Case
    {
        const char* field;
        const char* tooltip;
    };
    // The texts are compared exactly, so a change of wording in the class has to be made here too.
    // Adjacent literals are joined into one string.
    const Case cases[] = {
        {"m_UiScaleMode", "Determines how UI elements in the Canvas are scaled."},
        {"m_ReferencePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI."},
        {"m_ScaleFactor", "Scales all UI elements in the Canvas by this factor."},
        {"m_ReferenceResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, "
         "and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode."},
        {"m_ScreenMatchMode", "A mode used to scale the canvas area if the aspect ratio of the current resolution "
                              "doesn't fit the reference resolution."},
        {"m_MatchWidthOrHeight",
         "Determines if the scaling is using the width or height as reference, or a mix in between."},
        {"m_PhysicalUnit", "The physical unit to specify positions and sizes in."},
        {"m_FallbackScreenDPI", "The DPI to assume if the screen DPI is not known."},
        {"m_DefaultSpriteDPI", "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that "
                               "matches the 'Reference Pixels Per Unit' setting."},
        {"m_DynamicPixelsPerUnit",
         "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."},
    };
    tressel::Class* scaler = tressel::ClassOf<UI::CanvasScaler>();
    tressel::Class* tooltipClass = tressel::ClassOf<MovraEngine::FieldTooltipAttribute>();
    for (const Case& c : cases)
    {
        const tressel::Field* field = tressel::FieldByName(scaler, c.field);
        // Fatal, because the lookups below are handed this field.
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_TRUE(tressel::FieldHasAttribute(scaler, field, tooltipClass)) << c.field;
        MovraEngine::FieldTooltipAttribute* tooltip = MovraEngine::GetFieldTooltipAttribute(field);
        ASSERT_NE(tooltip, nullptr) << c.field;
        EXPECT_EQ(tressel::StringToUtf8(tooltip->tooltip), c.tooltip) << c.field;
    }
    // A field without the attribute has to give null, which also shows that the lookups above did
    // not succeed for just any field.
    EXPECT_EQ(MovraEngine::GetFieldTooltipAttribute(tressel::FieldByName(scaler, "m_Canvas")), nullptr)
        << "the cached state has no tooltip";
}

TEST_F(UICanvasScalerTest, NestedCanvasesAreLeftAloneAndWorldCanvasesTakeTheDynamicUnits)
{
    GameObject* nested = MakeUI("nested", canvasObject, 100, 100);
    nested->AddComponent<MovraEngine::Canvas>();
    UI::CanvasScaler* inner = Scaler(nested);
    inner->set_scaleMode(UI::ScaleMode::FixedPixelSize);
    inner->set_scaleFactor(3);
    inner->Update();
    // The factor of 3 is not written: the canvas lies inside another one, and the scaler acts on
    // root canvases only.
    EXPECT_EQ(CanvasOf(nested)->get_scaleFactor(), 1.0f) << "not a root canvas";

    GameObject* eye = nullptr;
    GameObject* world = MakeWorldCanvas("world", &eye);
    UI::CanvasScaler* scaler = Scaler(world);
    scaler->set_scaleMode(UI::ScaleMode::ScreenSizeScaled);
    scaler->set_dynamicPixelsPerUnit(4);
    scaler->Update();
    // For a world canvas the scale mode is passed over. Screen scaling would give a factor between
    // 1.5 and 2 here, so 4 can only come from the dynamic pixels per unit.
    EXPECT_EQ(CanvasOf(world)->get_scaleFactor(), 4.0f);
}
} // namespace
