// Grids, tables, wrap content and text lists with the documented placements as tables; the
// containers' reposition request; the springs' steps; the widget members the components use.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/interaction/UIWrapContent.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "tests/game/ui-widgets/interaction/InteractionTestSupport.h"

namespace
{
using InteractionTests::MakeWidget;
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UIWidget;

// One log shared by the probe and the overriding subclasses below, so a test can compare the order
// in which different callbacks ran. SetUp empties it, and tests clear it again between steps.
std::vector<std::string> g_Calls;

// Records spring and wrap callbacks.
struct LayoutProbe : tressel::Object
{
    void Finished() { g_Calls.push_back("finished"); }
    // The cast drops the fraction of y, so a spring at 63.4 is logged as 63. Expected strings have
    // to be written with the truncated number.
    void Progress(int32_t state, Vector3 at)
    {
        g_Calls.push_back("progress " + std::to_string(state) + " " + std::to_string(static_cast<int>(at.y)));
    }
    void Item(MovraEngine::GameObject* item, int32_t wrapIndex, int32_t realIndex)
    {
        g_Calls.push_back(tressel::StringToUtf8(item->get_name()) + " " + std::to_string(wrapIndex) + " " +
                          std::to_string(realIndex));
    }
};
// The strings given here are the names ProbeDelegate passes to the method lookup, so a rename has
// to be made in both places.
tressel::ClassDef<LayoutProbe> s_LayoutProbe("Game.dll", "InteractionTests", "LayoutProbe",
                                             [](tressel::ClassBuilder<LayoutProbe>& c)
                                             {
                                                 c.Method<&LayoutProbe::Finished>("Finished");
                                                 c.Method<&LayoutProbe::Progress>("Progress");
                                                 c.Method<&LayoutProbe::Item>("Item");
                                             });

// Binds a new probe's method to a delegate of type D. The probe itself is not handed back, since
// its calls end up in g_Calls. The argument count is part of the lookup and has to fit D: Finished
// takes 0, Progress 2 and Item 3.
template <class D> D* ProbeDelegate(const char* method, int arguments)
{
    auto* probe = static_cast<LayoutProbe*>(tressel::NewObject(tressel::ClassOf<LayoutProbe>()));
    return static_cast<D*>(tressel::CreateDelegate(
        tressel::ClassOf<D>(), probe, tressel::FindMethod(tressel::ClassOf<LayoutProbe>(), method, arguments).method));
}

// Managed subclasses whose overrides of the containers' virtual members record their calls.
struct OverridingTable : XUI::UITable
{
    void Ctor() { UITable::Ctor(); }
    // Logs the size of the list and leaves its order alone, without calling the base. Init and
    // Reposition log first and then run the base, so whatever the base calls in turn appears after
    // its caller in the log.
    void Sort(tressel::List<Transform*>* list) { g_Calls.push_back("sort " + std::to_string(list->size)); }
    void Init()
    {
        g_Calls.push_back("init");
        UITable::Init();
    }
    void Reposition()
    {
        g_Calls.push_back("reposition");
        UITable::Reposition();
    }
};
// The methods above carry no virtual or override keyword. Registering them as Virtual under the
// base members' names is what lets calls made by the base class arrive here.
tressel::ClassDef<OverridingTable, XUI::UITable> s_OverridingTable("Game.dll", "InteractionTests", "OverridingTable",
                                                                    [](tressel::ClassBuilder<OverridingTable>& c)
                                                                    {
                                                                        c.Constructor<&OverridingTable::Ctor>();
                                                                        c.Virtual<&OverridingTable::Sort>("Sort");
                                                                        c.Virtual<&OverridingTable::Init>("Init");
                                                                        c.Virtual<&OverridingTable::Reposition>(
                                                                            "Reposition");
                                                                    });
struct OverridingWrap : XUI::UIWrapContent
{
    void Ctor() { UIWrapContent::Ctor(); }
    void OnMove(XUI::UIPanel* panel)
    {
        g_Calls.push_back("move");
        UIWrapContent::OnMove(panel);
    }
    // Replaces the base behaviour instead of extending it, unlike OnMove above, which logs and
    // then runs the base so that the wrap pass still happens.
    void UpdateItem(Transform* item, int32_t index)
    {
        g_Calls.push_back("update " + tressel::StringToUtf8(item->get_name()) + " " + std::to_string(index));
    }
};
tressel::ClassDef<OverridingWrap, XUI::UIWrapContent> s_OverridingWrap("Game.dll", "InteractionTests", "OverridingWrap",
                                                                        [](tressel::ClassBuilder<OverridingWrap>& c)
                                                                        {
                                                                            c.Constructor<&OverridingWrap::Ctor>();
                                                                            c.Virtual<&OverridingWrap::OnMove>("OnMove");
                                                                            c.Virtual<&OverridingWrap::UpdateItem>(
                                                                                "UpdateItem");
                                                                        });

// A managed subclass of the spring panel whose override of the step records its calls.
struct SteppingSpring : XUI::SpringPanel
{
    void Ctor() { SpringPanel::Ctor(); }
    // The log entry comes before the base step, and the base step still moves the object, so a
    // test can check both that the override was reached and that the spring advanced.
    void AdvanceTowardsPosition()
    {
        g_Calls.push_back("advance");
        SpringPanel::AdvanceTowardsPosition();
    }
};
tressel::ClassDef<SteppingSpring, XUI::SpringPanel> s_SteppingSpring("Game.dll", "InteractionTests", "SteppingSpring",
                                                                      [](tressel::ClassBuilder<SteppingSpring>& c)
                                                                      {
                                                                          c.Constructor<&SteppingSpring::Ctor>();
                                                                          c.Virtual<&SteppingSpring::AdvanceTowardsPosition>(
                                                                              "AdvanceTowardsPosition");
                                                                      });

// Gives each layout test an empty call log and a root object carrying a panel, under which its
// holders and widgets are created.
class LayoutTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_Calls.clear();
        root = WidgetTests::MakeObject("LayoutRoot");
        root->AddComponent<XUI::UIPanel>();
    }
    void TearDown() override
    {
        // The clock is shared state outside the fixture. Setting its step back to 0 keeps the 0.1
        // seconds of a spring test from reaching the tests that run later.
        InteractionTests::SetClock(0.0f);
        WidgetTest::TearDown();
    }
    MovraEngine::GameObject* root = nullptr;
};

// Compares the local position, not the world one, and prints the object's name on a mismatch.
// Since z defaults to 0, a plain two-coordinate call also checks that the layout left the depth at
// 0.
void ExpectAt(Transform* t, float x, float y, float z = 0.0f)
{
    const Vector3 p = t->get_localPosition();
    EXPECT_NEAR(p.x, x, 1e-4f) << tressel::StringToUtf8(t->get_name());
    EXPECT_NEAR(p.y, y, 1e-4f) << tressel::StringToUtf8(t->get_name());
    EXPECT_NEAR(p.z, z, 1e-4f) << tressel::StringToUtf8(t->get_name());
}
} // namespace

TEST_F(LayoutTest, GridPlacesFiveChildrenInCellsAroundItsPivot)
{
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Grid", root);
    auto* grid = holder->AddComponent<XUI::UIGrid>();
    grid->maxPerLine = 2;
    grid->cellWidth = 100.0f;
    grid->cellHeight = 50.0f;
    grid->Init(); // before its start a playing grid only marks the request
    std::vector<Transform*> children;
    // Created in reverse name order, so child order and alphabetical order give opposite results
    // and a test can tell which of them the grid used.
    for (const char* name : {"e", "d", "c", "b", "a"})
        children.push_back(WidgetTests::MakeObject(name, holder)->get_transform());
    struct Case
    {
        int32_t pivot;
        int32_t sorting;
        int32_t arrangement;
        float first[2];
        float last[2];
    };
    // With two per line, five children span one cell across and two down, 100 by 100, so centring
    // shifts them by half of that, 50 each way. In the column case the limit counts downwards: the
    // last child, index 4, lands in column 4 / 2 = 2 and row 4 % 2 = 0, at (200, 0).
    const Case cases[] = {
        {0, 0, 0, {0, 0}, {0, -100}},          // rows: (0,0) (100,0) (0,-50) (100,-50) (0,-100)
        {4, 0, 0, {-50, 50}, {-50, -50}},      // centred: everything moves by (-50, +50)
        {0, 0, 1, {0, 0}, {200, 0}},           // columns: two per column
    };
    for (const Case& c : cases)
    {
        grid->pivot = c.pivot;
        grid->sorting = c.sorting;
        grid->arrangement = c.arrangement;
        grid->Reposition();
        ExpectAt(children.front(), c.first[0], c.first[1]);
        ExpectAt(children.back(), c.last[0], c.last[1]);
    }
    // Back to the first case to check the second column, which the table leaves out: index 1 is at
    // (100, 0), and index 3 is in row 3 / 2 = 1, at (100, -50).
    grid->pivot = 0;
    grid->arrangement = 0;
    grid->Reposition();
    ExpectAt(children[1], 100, 0);
    ExpectAt(children[3], 100, -50);

    // By name: "a" first. An inactive child takes no cell but still counts for nothing else.
    grid->sorting = XUI::UIGrid::Alphabetic;
    // Hides "c". The remaining names sort to a, b, d, e and fill the cells (0, 0), (100, 0), (0,
    // -50) and (100, -50) without a gap. Valid indices then end at 3, so GetChild(4) is null, and
    // the hidden child has index -1.
    children[2]->get_gameObject()->SetActive(false);
    grid->Reposition();
    EXPECT_EQ(grid->GetVisibleChildCount(), 4);
    ExpectAt(children[4], 0, 0);
    ExpectAt(children[3], 100, 0);
    ExpectAt(children[1], 0, -50);
    EXPECT_EQ(grid->GetChild(4), nullptr);
    EXPECT_EQ(grid->GetIndex(children[2]), -1);
    // Highest y first; "b" and "a" share a row and keep their child order.
    grid->sorting = XUI::UIGrid::ByVertical;
    // No Reposition follows the change of sorting, so GetChild itself has to order by the new
    // rule, using the positions left by the last layout. "a" and "b" tie at y 0; "b" was created
    // first and so comes first.
    EXPECT_EQ(grid->GetChild(0), children[3]);
    EXPECT_EQ(grid->GetChild(1), children[4]);
    // Adding null must be harmless. Removing reports whether the child was in the grid's list: the
    // hidden "c" is not, the visible "a" is.
    grid->AddChild(nullptr);
    EXPECT_FALSE(grid->RemoveChild(children[2]));
    EXPECT_TRUE(grid->RemoveChild(children[4]));
}

TEST_F(LayoutTest, LegacySortedGridsSortByNameAndRepositionRequestsWaitAFrame)
{
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Grid", root);
    auto* grid = holder->AddComponent<XUI::UIGrid>();
    grid->cellWidth = 10.0f;
    grid->Init();
    Transform* b = WidgetTests::MakeObject("b", holder)->get_transform();
    Transform* a = WidgetTests::MakeObject("a", holder)->get_transform();
    // The old flag has to end up as alphabetical sorting. "b" was created first, so without the
    // sort it would take the cell at 0 and "a" the one at 10.
    grid->sorted = true;
    grid->Reposition();
    EXPECT_EQ(grid->sorting, XUI::UIGrid::Alphabetic);
    ExpectAt(a, 0, 0);
    ExpectAt(b, 10, 0);

    // The containers' request (what size tweens send): enable, lay out on the next update.
    grid->set_enabled(false);
    grid->cellWidth = 20.0f;
    // Goes through the base type, as a caller that knows nothing of grids would, so the request
    // has to find its way to the grid's own handling.
    XUI::UIWidgetContainer* container = grid;
    container->SetRepositionNow(true);
    EXPECT_TRUE(grid->get_enabled());
    // Still at the old cell width of 10, since the request by itself moves nothing. Update does
    // the layout with the new width of 20 and then disables the grid again.
    ExpectAt(b, 10, 0);
    grid->Update();
    ExpectAt(b, 20, 0);
    EXPECT_FALSE(grid->get_enabled());
}

TEST_F(LayoutTest, TablePlacesChildrenByTheirMeasuredBounds)
{
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Table", root);
    auto* table = holder->AddComponent<XUI::UITable>();
    table->columns = 2;
    table->Init();
    struct Child
    {
        int32_t w, h;
        float x, y;
    };
    // Centre-pivoted widgets: column widths 40 and 30, row heights 20, 10 and 16; each child
    // is centred in its column and row.
    const Child cells[] = {{40, 20, 20, -10}, {30, 10, 55, -10}, {20, 10, 20, -25}, {10, 6, 55, -25}, {16, 16, 20, -38}};
    std::vector<Transform*> placed;
    int index = 0;
    for (const Child& c : cells)
    {
        const std::string name = "cell" + std::to_string(index++);
        // The depth of 3 is there to check that the table changes x and y and keeps z.
        placed.push_back(MakeWidget(holder, name.c_str(), c.w, c.h, UIWidget::Pivot::Center,
                                    Vector3(0, 0, 3.0f))->get_transform());
    }
    table->Reposition();
    for (size_t i = 0; i < placed.size(); ++i)
        ExpectAt(placed[i], cells[i].x, cells[i].y, 3.0f);
    ASSERT_TRUE(table->get_hasContentBounds());
    EXPECT_NEAR(table->get_contentBounds().get_size().x, 70.0f, 1e-4f);
    EXPECT_NEAR(table->get_contentBounds().get_size().y, 46.0f, 1e-4f);

    // One row when there are no columns; padding on each side; rows going up.
    table->columns = 0;
    table->cellPadding = Vector2(1.0f, 2.0f);
    table->direction = XUI::UITable::Up;
    table->Reposition();
    ExpectAt(placed[0], 21, 12, 3.0f);
    ExpectAt(placed[1], 58, 12, 3.0f);
    ExpectAt(placed[2], 85, 12, 3.0f);

    // An empty table reports and leaves its bounds.
    MovraEngine::GameObject* emptyHolder = WidgetTests::MakeObject("Empty", root);
    auto* empty = emptyHolder->AddComponent<XUI::UITable>();
    // Set before the layout, because the callback has to run even when there is nothing to place;
    // a listener waiting for the table would otherwise hear nothing.
    empty->onReposition = ProbeDelegate<XUI::UITable::OnReposition>("Finished", 0);
    empty->Init();
    empty->Reposition();
    EXPECT_FALSE(empty->get_hasContentBounds());
    EXPECT_EQ(g_Calls, std::vector<std::string>{"finished"});
}

TEST_F(LayoutTest, ManagedSubclassesOverrideTheTablesVirtualMembers)
{
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Overriding", root);
    auto* table = holder->AddComponent<OverridingTable>();
    ASSERT_NE(table, nullptr);
    // The custom mode is needed for the Sort override to show up in the log at all. The two
    // widgets made next give the "sort 2" entry.
    table->sorting = 4; // custom: the table's own Sort
    MakeWidget(holder, "a", 10, 10, UIWidget::Pivot::Center, Vector3(0, 0, 0));
    MakeWidget(holder, "b", 10, 10, UIWidget::Pivot::Center, Vector3(0, 0, 0));
    // Start runs Init and Reposition through their slots; the layout sorts through Sort's.
    table->Start();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init", "reposition", "sort 2"}));
    // A request is served by the late update, again through the slot.
    g_Calls.clear();
    // Init belongs to the start, so it is missing from the second list; a request repeats just the
    // layout and its sort.
    table->set_repositionNow(true);
    table->LateUpdate();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"reposition", "sort 2"}));
}

TEST_F(LayoutTest, ManagedSubclassesOverrideTheWrapContentsVirtualMembers)
{
    XUI::UIPanel* panel = InteractionTests::MakeClipPanel("OverridingList", 100, 300);
    auto* view = panel->get_gameObject()->AddComponent<XUI::UIScrollView>();
    view->movement = XUI::UIScrollView::Vertical;
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("OverridingItems", panel->get_gameObject());
    auto* wrap = holder->AddComponent<OverridingWrap>();
    ASSERT_NE(wrap, nullptr);
    // Culling is off, so items outside the 300 high clip area are not dealt with by visibility and
    // the test sees the wrapping alone.
    wrap->cullContent = false;
    for (int i = 0; i < 3; ++i)
        MakeWidget(holder, ("item" + std::to_string(i)).c_str(), 80, 90, UIWidget::Pivot::Center,
                   Vector3(0, -100.0f * i, 0));
    wrap->Start();
    // The first pass hands each of the three items to UpdateItem once, in child order and with its
    // index, even if the item did not have to move.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"update item0 0", "update item1 1", "update item2 2"}));
    // The panel's clip-move callback is the override.
    g_Calls.clear();
    // Half a unit is enough to fire the panel's callback but brings no item far enough away to
    // wrap, so no "update" entry follows "move".
    panel->set_clipRegionOffset(Vector2(0, -0.5f));
    EXPECT_EQ(g_Calls, std::vector<std::string>{"move"});
}

TEST_F(LayoutTest, WrapContentMovesFarItemsToTheOtherEndAndReindexesThem)
{
    XUI::UIPanel* panel = InteractionTests::MakeClipPanel("List", 100, 300);
    auto* view = panel->get_gameObject()->AddComponent<XUI::UIScrollView>();
    view->movement = XUI::UIScrollView::Vertical;
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Items", panel->get_gameObject());
    auto* wrap = holder->AddComponent<XUI::UIWrapContent>();
    wrap->cullContent = false;
    // Ten items 100 apart make a loop 1000 long. An item may be up to half of that, 500, from the
    // centre before it is moved by the full 1000 to the other end.
    for (int i = 0; i < 10; ++i)
        MakeWidget(holder, ("item" + std::to_string(i)).c_str(), 80, 90, UIWidget::Pivot::Center,
                   Vector3(0, -100.0f * i, 0));
    wrap->onInitializeItem = ProbeDelegate<XUI::UIWrapContent::OnInitializeItem>("Item", 3);
    wrap->Start();
    // The first pass initialises every item; items 0..9 at 0..-900, the centre at 0: item 6 is
    // 600 below (beyond 500) and moves up by 1000.
    ASSERT_EQ(g_Calls.size(), 10u);
    // The first number is the item's place in the child list, the second follows from where it now
    // stands: -600 + 1000 = 400, and 400 / 100 = 4.
    EXPECT_EQ(g_Calls[6], "item6 6 4");
    ExpectAt(holder->get_transform()->GetChild(6), 0, 400);
    // The start also adjusts the scroll view. Content that goes round has no end to be held
    // against, so restricting it to the panel and springing back would work against the wrapping.
    EXPECT_EQ(view->dragEffect, XUI::UIScrollView::Momentum);
    EXPECT_FALSE(view->restrictWithinPanel);

    // An item 501 above the centre moves 1000 down, and its new index is reported.
    g_Calls.clear();
    // Item 3 started at -300 and was left there by the first pass; it is now put just past the
    // upper limit by hand.
    Transform* moved = holder->get_transform()->GetChild(3);
    moved->set_localPosition(Vector3(0, 501, 0));
    view->MoveRelative(Vector3(0, 0, 0));
    panel->set_clipRegionOffset(Vector2(0, -0.5f)); // the clip move runs the wrap
    ExpectAt(moved, 0, -499);
    // One entry, because after the first pass an item is reported again just when it wraps. With
    // the centre at -0.5, item 3 is 501.5 above it and moves to 501 - 1000 = -499; -499 / 100
    // rounds to index -5.
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0], "item3 3 -5");

    // Items of no size wrap nothing.
    g_Calls.clear();
    // A loop of zero-sized items has length 0, so any distance would count as too far and a
    // position could not be turned into an index. WrapContent must leave the item at 5000 and
    // report nothing.
    wrap->itemSize = 0;
    moved->set_localPosition(Vector3(0, 5000, 0));
    wrap->WrapContent();
    ExpectAt(moved, 0, 5000);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(LayoutTest, TextListShowsTheLinesThatFitAtTheScrollPosition)
{
    // A bitmap font of fixed glyphs; a label 100 high with size 18 and spacing 2: 5 lines.
    auto* font = WidgetTests::MakeObject("ListFont")->AddComponent<XUI::UIFont>();
    XUI::GlyphTable* glyphs = font->get_glyphTable();
    glyphs->lineSize = 18;
    glyphs->textureWidth = 64;
    glyphs->textureHeight = 64;
    // Gives the printable ASCII characters, 32 to 126, the same metrics. At an advance of 10 the
    // label's width of 1000 holds 100 characters, so the short test lines do not wrap and one
    // paragraph stays one line.
    for (int32_t c = 32; c < 127; ++c)
    {
        XUI::GlyphEntry* g = glyphs->GetGlyph(c, true);
        g->width = 8, g->height = 12, g->advance = 10;
    }
    MovraEngine::GameObject* holder = WidgetTests::MakeObject("Chat", root);
    auto* label = WidgetTests::MakeObject("Lines", holder)->AddComponent<XUI::UILabel>();
    label->set_bitmapFont(font);
    label->set_fontSize(18);
    label->set_spacingY(2);
    label->SetDimensions(1000, 100);
    auto* list = holder->AddComponent<XUI::UITextList>();
    // The list sits on the holder and the label on its child; no link between them is set here, so
    // the start has to find the label. It also switches the label to clamping, which keeps its
    // height, and with it the number of lines that fit, fixed.
    list->Start();
    EXPECT_EQ(label->get_overflowMethod(), XUI::UILabel::ClampContent);
    ASSERT_TRUE(list->get_isValid());
    list->Clear();
    EXPECT_EQ(tressel::StringToUtf8(label->get_text()), "");
    for (int i = 1; i <= 8; ++i)
        list->Add(tressel::NewString(("line " + std::to_string(i)).c_str()));
    // Eight lines less the five that fit, 100 / (18 + 2), leave three to scroll through.
    EXPECT_EQ(list->get_scrollHeight(), 3);
    struct Case
    {
        float scroll;
        const char* first;
    };
    // Skips round(scroll x 3): 0, 2 (1.5 to even) and 3.
    for (const Case& c : {Case{0.0f, "line 1"}, Case{0.5f, "line 3"}, Case{1.0f, "line 4"}})
    {
        list->set_scrollValue(c.scroll);
        const std::string shown = tressel::StringToUtf8(label->get_text());
        EXPECT_EQ(shown.substr(0, shown.find('\n')), c.first) << c.scroll;
        // Five visible lines are joined by four line breaks at each scroll position, so the end of
        // the text does not leave a partly filled label.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 4) << c.scroll;
    }
    // A drag of one line height moves a third of the way.
    list->set_scrollValue(0.0f);
    // A line takes 18 + 2 = 20 units, so the drag scrolls one of the three hidden lines, 1 / 3.
    // The wheel step of 1 then goes back by one line, to 0.
    list->OnDrag(Vector2(0.0f, 20.0f));
    EXPECT_NEAR(list->get_scrollValue(), 1.0f / 3.0f, 1e-5f);
    list->OnScroll(1.0f);
    EXPECT_NEAR(list->get_scrollValue(), 0.0f, 1e-5f);

    // The history keeps the newest paragraphs.
    list->paragraphHistory = 2;
    list->Clear();
    for (const char* text : {"one", "two", "three"})
        list->Add(tressel::NewString(text));
    list->set_scrollValue(0.0f);
    EXPECT_EQ(tressel::StringToUtf8(label->get_text()), "two\nthree");
}

TEST_F(LayoutTest, SpringsStepByTheDocumentedShareAndReportArrival)
{
    // A step of 0.1 seconds makes the distance covered by one spring step predictable.
    InteractionTests::SetClock(0.1f);
    XUI::UIPanel* panel = InteractionTests::MakeClipPanel("Sprung", 100, 100);
    MovraEngine::GameObject* object = panel->get_gameObject();
    XUI::SpringPanel* spring = XUI::SpringPanel::StartOn(object, Vector3(0, 100, 0), 10.0f);
    spring->onProgress = ProbeDelegate<XUI::SpringPanel::OnProgress>("Progress", 2);
    spring->onFinished = ProbeDelegate<XUI::SpringPanel::OnFinished>("Finished", 0);
    // The second start on the same object reuses the component with its progress callback and
    // announces itself at once with state 0 and the target, which is the log's first entry. The
    // first start logged nothing, as no callback was set yet.
    spring = XUI::SpringPanel::StartOn(object, Vector3(0, 100, 0), 10.0f);
    EXPECT_EQ(spring->onFinished, nullptr); // cleared, the progress callback kept
    // Has to be set again after the second start, which cleared it; otherwise the arrival below
    // would not log "finished".
    spring->onFinished = ProbeDelegate<XUI::SpringPanel::OnFinished>("Finished", 0);
    spring->AdvanceTowardsPosition();
    // At strength 10 the spring covers a hundredth of the remaining way per millisecond, and 0.1
    // seconds are 100 of those: 0.99 to the power 100 is about 0.366, so about 0.634 of the way is
    // done and y is near 63.4.
    const float share = 1.0f - std::pow(0.99f, 100.0f);
    EXPECT_NEAR(object->get_transform()->get_localPosition().y, 100.0f * share, 0.05f);
    // The clip offset moves opposite to the transform, so the clip window stays where it was while
    // the content slides through it.
    EXPECT_NEAR(panel->get_clipRegionOffset().y, -100.0f * share, 0.05f);
    // The limit of 40 turns a spring that does not settle into a failed check below instead of an
    // endless loop. Each step leaves about 0.366 of the distance, so far fewer are needed.
    for (int i = 0; i < 40 && spring->get_enabled(); ++i)
        spring->AdvanceTowardsPosition();
    EXPECT_FALSE(spring->get_enabled());
    // Compared exactly: on arrival the position is set to the target itself and not left a small
    // remainder away.
    EXPECT_EQ(object->get_transform()->get_localPosition().y, 100.0f);
    EXPECT_NEAR(panel->get_clipRegionOffset().y, -100.0f, 1e-3f);
    ASSERT_GE(g_Calls.size(), 4u);
    EXPECT_EQ(g_Calls[0], "progress 0 100");
    EXPECT_EQ(g_Calls[1], "progress 1 63");
    // The order at the end matters to listeners: the finish callback runs first and the progress
    // callback with state 2 is the last to be called.
    EXPECT_EQ(g_Calls[g_Calls.size() - 2], "finished");
    EXPECT_EQ(g_Calls.back(), "progress 2 100");
    // A start from inside another spring's callback leaves no spring current afterwards.
    XUI::SpringPanel* outer = XUI::SpringPanel::StartOn(WidgetTests::MakeObject("Outer", root), Vector3(), 10.0f);
    // Set by hand to stand in for a callback of the outer spring that is still running. The nested
    // start reports through the kept progress callback and afterwards clears current instead of
    // restoring the outer spring.
    XUI::SpringPanel::current = outer;
    XUI::SpringPanel::StartOn(object, Vector3(0, 50, 0), 10.0f);
    EXPECT_EQ(g_Calls.back(), "progress 0 50");
    EXPECT_EQ(XUI::SpringPanel::current, nullptr);
    XUI::SpringPanel::current = nullptr;

    // The position spring: the same share, a frame of more than a second counts as one, a
    // spring at its target arrives at once.
    MovraEngine::GameObject* moved = WidgetTests::MakeObject("Moved", root);
    XUI::SpringPosition* position = XUI::SpringPosition::StartOn(moved, Vector3(10, 0, 0), 10.0f);
    position->Step(0.1f);
    EXPECT_NEAR(moved->get_transform()->get_localPosition().x, 10.0f * share, 1e-3f);
    const float threshold = position->mThreshold;
    // The threshold is measured from the squared distance at the first step: 10 * 10 = 100, times
    // 0.00001, gives 0.001.
    EXPECT_NEAR(threshold, 100.0f * 0.00001f, 1e-7f);
    // The target moves further away while the spring is enabled, so a fresh measurement would give
    // a different value; equality proves that none was made.
    XUI::SpringPosition::StartOn(moved, Vector3(20, 0, 0), 10.0f);
    EXPECT_EQ(position->mThreshold, threshold); // still running: kept
    MovraEngine::GameObject* other = WidgetTests::MakeObject("Other", root);
    XUI::SpringPosition* capped = XUI::SpringPosition::StartOn(other, Vector3(1000, 0, 0), 1.0f);
    capped->Step(5.0f);
    const float capped5 = other->get_transform()->get_localPosition().x;
    // Back to the start, so both steps cover the same distance from the same place and can be
    // compared exactly: 5 seconds must move the object as far as 1 second.
    other->get_transform()->set_localPosition(Vector3(0, 0, 0));
    capped->Step(1.0f);
    EXPECT_EQ(other->get_transform()->get_localPosition().x, capped5);
    MovraEngine::GameObject* still = WidgetTests::MakeObject("Still", root);
    // Target and position are equal, so the distance is 0 and the first step is already the
    // arrival: the spring disables itself and calls the finish callback once.
    XUI::SpringPosition* arrived = XUI::SpringPosition::StartOn(still, Vector3(0, 0, 0), 10.0f);
    arrived->onFinished = ProbeDelegate<XUI::SpringPosition::OnFinished>("Finished", 0);
    g_Calls.clear();
    arrived->Step(0.1f);
    EXPECT_FALSE(arrived->get_enabled());
    EXPECT_EQ(g_Calls, std::vector<std::string>{"finished"});
    // Stopped, then started again: a new threshold is measured.
    XUI::SpringPosition::StartOn(still, Vector3(0, 50, 0), 10.0f);
    EXPECT_EQ(arrived->mThreshold, 0.0f);
}

// The scripts' view of a spring panel: started with a target table, read back and stepped.
TEST_F(LayoutTest, ScriptsStartAndStepASpringPanel)
{
    InteractionTests::SetClock(0.1f);
    XUI::UIPanel* panel = InteractionTests::MakeClipPanel("Scripted", 100, 100);
    MovraEngine::GameObject* object = panel->get_gameObject();
    // The holder keeps one machine for the whole process. It is installed here and removed at the
    // end of the test so that the next test does not run against this state.
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    // Has to come before the chunk runs, since it is what makes SpringPanel known to the script.
    vm->RegisterWrapClasses();
    lua_State* L = vm->GetState();
    // Leaves the wrapped object on the Lua stack; lua_setglobal then pops it and gives it the name
    // that the chunk uses.
    Game::LuaMarshal::PushManaged(L, object, "GameObject");
    lua_setglobal(L, "object");
    // The chunk turns its findings into text, "none" included, because lua_tostring gives null for
    // a nil value and a std::string cannot be built from that. get_current is read before the step
    // and outside a callback, so it is expected to be nil.
    ASSERT_TRUE(vm->RunChunk("local spring = SpringPanel.StartOn(object, {x = 0, y = 100, z = 0}, 10) "
                             "local t = spring:get_target() "
                             "result = t.x .. ' ' .. t.y .. ' ' .. t.z .. ' ' .. spring.strength .. ' ' .. "
                             "getmetatable(spring).__typename .. ' ' .. tostring(SpringPanel.get_current()) "
                             "spring:AdvanceTowardsPosition() "
                             "none = tostring(SpringPanel.StartOn(nil, {x = 0, y = 0, z = 0}, 1))"));
    lua_getglobal(L, "result");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "0 100 0 10 SpringPanel nil");
    lua_getglobal(L, "none");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "nil") << "no object, no spring";
    // Removes the two values that the lua_getglobal calls above left on the stack.
    lua_pop(L, 2);
    XUI::SpringPanel* spring = object->GetComponent<XUI::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    // The one step the script took: the documented share of the way, the clip offset opposite.
    const float share = 1.0f - std::pow(0.99f, 100.0f);
    EXPECT_NEAR(object->get_transform()->get_localPosition().y, 100.0f * share, 0.05f);
    EXPECT_NEAR(panel->get_clipRegionOffset().y, -100.0f * share, 0.05f);
    EXPECT_TRUE(spring->get_enabled());
    Game::LuaVmHolder::Reset();
}

// Lua functions as the spring's two delegates: called with the spring current and the step's
// state and position, read back as the same functions, cleared with nil; any other value is
// refused with an error and leaves the delegate as it was.
TEST_F(LayoutTest, LuaFunctionsBecomeTheSpringPanelsDelegates)
{
    InteractionTests::SetClock(0.1f);
    XUI::UIPanel* panel = InteractionTests::MakeClipPanel("Called back", 100, 100);
    MovraEngine::GameObject* object = panel->get_gameObject();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->RegisterWrapClasses();
    lua_State* L = vm->GetState();
    Game::LuaMarshal::PushManaged(L, object, "GameObject");
    lua_setglobal(L, "object");
    // The target is just 0.05 away, so the first step already arrives and no state 1 is reported.
    // The restart towards 0 keeps the progress function, which logs state 0, and drops the finish
    // function. Progress is then cleared before the last step, so that step adds nothing to the
    // calls. The number given to onFinished raises an error, which pcall turns into false.
    ASSERT_TRUE(vm->RunChunk("calls = {} "
                             "local function progress(state, p) "
                             "  calls[#calls + 1] = string.format('progress %d %.2f ', state, p.y) .. "
                             "    tostring(SpringPanel.get_current() ~= nil) end "
                             "local function finished() calls[#calls + 1] = 'finished' end "
                             "spring = SpringPanel.StartOn(object, {x = 0, y = 0.05, z = 0}, 10) "
                             "spring.onProgress = progress "
                             "spring.onFinished = finished "
                             "same = tostring(spring.onProgress == progress and spring.onFinished == finished) "
                             "spring:AdvanceTowardsPosition() "
                             "SpringPanel.StartOn(object, {x = 0, y = 0, z = 0}, 10) "
                             "restarted = tostring(spring.onFinished) "
                             "spring.onProgress = nil "
                             "spring:AdvanceTowardsPosition() "
                             "refused = tostring(pcall(function() spring.onFinished = 5 end)) "
                             "result = table.concat(calls, ', ')"));
    // Copies the text before popping, as the pointer from lua_tostring may not outlive the value
    // on the stack. A missing global comes back as "(nil)" and fails the comparison instead of
    // building a string from null.
    const auto global = [&](const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text != nullptr ? text : "(nil)";
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(global("same"), "true");
    // Arrival calls the finish function before the progress function, just as for native
    // delegates. The "true" parts show that current was set during the progress calls.
    EXPECT_EQ(global("result"), "finished, progress 2 0.05 true, progress 0 0.00 true");
    EXPECT_EQ(global("restarted"), "nil");
    EXPECT_EQ(global("refused"), "false");
    XUI::SpringPanel* spring = object->GetComponent<XUI::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    // Null on the native side too: progress through the assignment of nil, finish because the
    // restart cleared it and the refused number did not put anything in its place.
    EXPECT_EQ(spring->onProgress, nullptr);
    EXPECT_EQ(spring->onFinished, nullptr);
    EXPECT_EQ(XUI::SpringPanel::current, nullptr);
    Game::LuaVmHolder::Reset();
}

// The spring panel's step is its overridable member: the per-frame message and a script's call
// both reach a managed subclass's override.
TEST_F(LayoutTest, ASpringPanelStepsThroughItsOverridableSlot)
{
    // The search is limited to instance methods declared by the spring panel itself, so an
    // inherited method of the same name would not satisfy the check.
    const tressel::Method* step =
        tressel::FindMethod(tressel::ClassOf<XUI::SpringPanel>(), "AdvanceTowardsPosition", 0,
                            tressel::kFindInstanceOnly | tressel::kFindThisClassOnly)
            .method;
    ASSERT_NE(step, nullptr);
    EXPECT_NE(step->flags & tressel::kMethodVirtual, 0);
    InteractionTests::SetClock(0.1f);
    XUI::UIPanel* panel = InteractionTests::MakeClipPanel("Overridden", 100, 100);
    MovraEngine::GameObject* object = panel->get_gameObject();
    auto* spring = object->AddComponent<SteppingSpring>();
    ASSERT_NE(spring, nullptr);
    // The target is written to the field directly instead of through StartOn, because the test has
    // to step the subclass component it has just added.
    spring->target = Vector3(0, 100, 0);
    spring->Update();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"advance"});
    EXPECT_GT(object->get_transform()->get_localPosition().y, 0.0f) << "the override ran the base step";
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->RegisterWrapClasses();
    lua_State* L = vm->GetState();
    // Pushed under the base class's name although the object is a SteppingSpring. The script
    // therefore sees the base's wrapper, and its call can reach the override just by way of the
    // virtual slot.
    Game::LuaMarshal::PushManaged(L, spring, "SpringPanel");
    lua_setglobal(L, "spring");
    ASSERT_TRUE(vm->RunChunk("spring:AdvanceTowardsPosition()"));
    // The second entry comes from the script's call, the first from Update.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"advance", "advance"}));
    Game::LuaVmHolder::Reset();
}

// The scripts' view of a spring position: started with a target table, its settings read and
// written, its finish callback a Lua function called with the spring current and then cleared.
TEST_F(LayoutTest, ScriptsStartASpringPositionAndHearItFinish)
{
    MovraEngine::GameObject* object = WidgetTests::MakeObject("Sprung", root);
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->RegisterWrapClasses();
    lua_State* L = vm->GetState();
    Game::LuaMarshal::PushManaged(L, object, "GameObject");
    lua_setglobal(L, "object");
    // NotifyListeners is called directly, so the finish callback is heard without a step and the
    // clock does not matter. Inside it current is set, which gives "true"; read again afterwards
    // it is nil.
    ASSERT_TRUE(vm->RunChunk("local spring = SpringPosition.StartOn(object, {x = 10, y = 20, z = 0}, 5) "
                             "local t = spring.target "
                             "spring.worldSpace = true "
                             "spring.onFinished = function() "
                             "  heard = tostring(SpringPosition.get_current() ~= nil) end "
                             "spring:NotifyListeners() "
                             "result = t.x .. ' ' .. t.y .. ' ' .. spring.strength .. ' ' .. "
                             "  getmetatable(spring).__typename .. ' ' .. heard .. ' ' .. "
                             "  tostring(SpringPosition.get_current()) "
                             "spring.onFinished = nil "
                             "none = tostring(SpringPosition.StartOn(nil, {x = 0, y = 0, z = 0}, 1))"));
    lua_getglobal(L, "result");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "10 20 5 SpringPosition true nil");
    lua_getglobal(L, "none");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "nil") << "no object, no spring";
    lua_pop(L, 2);
    XUI::SpringPosition* spring = object->GetComponent<XUI::SpringPosition>();
    ASSERT_NE(spring, nullptr);
    // Written by the script and read here from the native component, so the setting reached the
    // object itself. The spring is still enabled, since notifying the listeners does not stop it.
    EXPECT_TRUE(spring->worldSpace);
    EXPECT_TRUE(spring->get_enabled());
    Game::LuaVmHolder::Reset();
}

// The grid's comparisons and the sprite's fill inversion under their member names, in the
// managed member lists and from Lua.
TEST_F(LayoutTest, ScriptsReachTheGridComparisonsAndTheFillInversionByTheirNames)
{
    // The argument count belongs to the lookup: the comparisons take the two transforms, the
    // getter nothing and the setter the new value.
    const struct
    {
        tressel::Class* klass;
        const char* name;
        int arguments;
    } members[] = {{tressel::ClassOf<XUI::UIGrid>(), "CompareByName", 2},
                   {tressel::ClassOf<XUI::UIGrid>(), "CompareByX", 2},
                   {tressel::ClassOf<XUI::UIGrid>(), "CompareByY", 2},
                   {tressel::ClassOf<XUI::UISprite>(), "get_invertFill", 0},
                   {tressel::ClassOf<XUI::UISprite>(), "set_invertFill", 1}};
    for (const auto& m : members)
        EXPECT_TRUE(tressel::FindMethod(m.klass, m.name, m.arguments)) << m.name;

    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    vm->RegisterWrapClasses();
    lua_State* L = vm->GetState();
    // The two are chosen so that the orders disagree: "b" is left of and above "a". A comparison
    // that looked at the wrong property or turned its sign round would change the result string.
    Transform* high = WidgetTests::MakeObject("b", root)->get_transform();
    Transform* low = WidgetTests::MakeObject("a", root)->get_transform();
    high->set_localPosition(Vector3(-5, 10, 0));
    low->set_localPosition(Vector3(5, -10, 0));
    auto* sprite = WidgetTests::MakeObject("Filled", root)->AddComponent<XUI::UISprite>();
    Game::LuaMarshal::PushManaged(L, high, "Transform");
    lua_setglobal(L, "high");
    Game::LuaMarshal::PushManaged(L, low, "Transform");
    lua_setglobal(L, "low");
    Game::LuaMarshal::PushManaged(L, sprite, "UISprite");
    lua_setglobal(L, "sprite");
    // Names: a before b; x: the lower x first; y: the higher row first.
    ASSERT_TRUE(vm->RunChunk("result = UIGrid.CompareByName(low, high) .. ' ' .. UIGrid.CompareByX(low, high) .. "
                             "' ' .. UIGrid.CompareByY(low, high) "
                             "sprite:set_invertFill(true) "
                             "inverted = tostring(sprite:get_invertFill()) "
                             "old = tostring(sprite.set_invert == nil and UIGrid.SortByName == nil) "
                             "nilcase = tostring(pcall(UIGrid.CompareByName, nil, low))"));
    const auto global = [&](const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text != nullptr ? text : "(nil)";
        lua_pop(L, 1);
        return value;
    };
    // For (low, high): "a" comes before "b", so -1; x 5 is greater than -5, so 1; y -10 is below
    // 10 and higher rows come first, so 1.
    EXPECT_EQ(global("result"), "-1 1 1");
    EXPECT_EQ(global("inverted"), "true");
    // The chunk found nothing under sprite.set_invert or UIGrid.SortByName, so scripts have to use
    // the names looked up above.
    EXPECT_EQ(global("old"), "true");
    EXPECT_EQ(global("nilcase"), "false") << "no transform: a Lua error, not a crash";
    EXPECT_TRUE(sprite->get_invertFill());
    Game::LuaVmHolder::Reset();
}

TEST_F(LayoutTest, WidgetMembersTheComponentsLeanOn)
{
    XUI::UITexture* widget = MakeWidget(root, "Sized", 40, 40);
    // A width below the minimum is raised to the minimum. That also leaves the widget at a known
    // width for the next check.
    widget->set_width(1);
    EXPECT_EQ(widget->get_width(), widget->get_minWidth());
    // In this mode the width follows from the height, so the request for 80 is ignored and the
    // width stays at the minimum.
    widget->aspectMode = UIWidget::AspectMode::BasedOnHeight;
    widget->set_width(80);
    EXPECT_EQ(widget->get_width(), widget->get_minWidth());
    widget->aspectMode = UIWidget::AspectMode::Free;

    // A pivot change keeps the corners where they were.
    widget->set_width(40);
    const Vector3 before = widget->get_worldCorners()->Items()[0];
    widget->set_pivot(UIWidget::Pivot::TopRight);
    const Vector3 after = widget->get_worldCorners()->Items()[0];
    EXPECT_NEAR(after.x, before.x, 1.0f);
    EXPECT_NEAR(after.y, before.y, 1.0f);

    auto* sprite = WidgetTests::MakeObject("Fill", root)->AddComponent<XUI::UISprite>();
    // The fill is a share of the whole, so 1.5 is cut to 1.
    sprite->set_fillAmount(1.5f);
    EXPECT_EQ(sprite->get_fillAmount(), 1.0f);
    // Cleared by hand so that the flag seen afterwards comes from the setter. A new direction has
    // to mark the sprite as changed; setting the same one again must not, or it would be rebuilt
    // for nothing.
    sprite->changed = false;
    sprite->set_fillDirection(2);
    EXPECT_TRUE(sprite->changed);
    sprite->changed = false;
    sprite->set_fillDirection(2);
    EXPECT_FALSE(sprite->changed);

    // Asking twice must give the same listener, since callbacks set through one call would
    // otherwise be missing from the other.
    EXPECT_EQ(XUI::UIEventListener::Get(root), XUI::UIEventListener::Get(root));
}
