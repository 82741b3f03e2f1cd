// Measuring and placing of automatic GUI layout over real styles: margin collapse, the
// padding and pass-through modes with their crossed option flags, free room shared by
// range then by stretch weight, whole pixels, and the replay cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

using InternalCallTests::Raised;
namespace M = MovraEngine;

namespace
{
using Options = tressel::ArrayOf<tressel::Object*>;

// A style with the given margin that neither stretches nor has a fixed size.
M::GUIStyle* MarginStyle(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // A new style stretches in width, and an item takes its stretch weight from its style. Without
    // clearing both flags, items made with this style would compete for the free room and the
    // placed sizes in the tests would change.
    M::GUIStyle* style = M::GUIStyle::New();
    style->set_stretchWidth(false);
    style->set_stretchHeight(false);
    // The returned offset is edited in place and never assigned back, so these setters rely on it
    // being the style's own margin object.
    M::RectOffset* margin = style->get_margin();
    margin->set_left(left);
    margin->set_right(right);
    margin->set_top(top);
    margin->set_bottom(bottom);
    return style;
}

// Builds the option array in the order given. The elements are plain objects because that is the
// array type that item and container options arrive in, so the concrete option class is not
// checked here.
Options* MakeOptions(std::initializer_list<M::GUILayoutOption*> list)
{
    Options* options =
        tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), static_cast<int32_t>(list.size()));
    int32_t k = 0;
    for (M::GUILayoutOption* option : list)
        options->Items()[k++] = option;
    return options;
}

M::GUILayoutItem* Item(float minW, float maxW, float minH, float maxH, M::GUIStyle* style)
{
    return M::GUILayoutItem::New(minW, maxW, minH, maxH, style);
}

// A new container is vertical, so the flag has to be cleared before anything is measured.
// Otherwise the items would be stacked down instead of placed side by side.
M::GUILayoutContainer* Row(std::initializer_list<M::GUILayoutItem*> items)
{
    M::GUILayoutContainer* row = M::GUILayoutContainer::New();
    row->isVertical = false;
    for (M::GUILayoutItem* item : items)
        row->AddItem(item);
    return row;
}

// Relies on a new container being vertical and so sets no direction.
M::GUILayoutContainer* Column(std::initializer_list<M::GUILayoutItem*> items)
{
    M::GUILayoutContainer* column = M::GUILayoutContainer::New();
    for (M::GUILayoutItem* item : items)
        column->AddItem(item);
    return column;
}

std::string Text(tressel::String* text) { return tressel::StringToUtf8(text); }

// The class of the managed exception a call raised, "" when none.
template <class F>
std::string RaisedClass(F call)
{
    // The text before the first colon is taken as the class name. With no colon, find returns npos
    // and substr keeps the whole string, so an empty result stays "" and a bare class name also
    // survives.
    const std::string raised = Raised(call);
    return raised.substr(0, raised.find(':'));
}
} // namespace

// Covers the values where simple rounding goes wrong. Adding 0.5 and taking the floor would turn
// 10.5 into 11 instead of 10, and 0.49999997 into 1, because that sum itself rounds up to 1 in
// float. 8388607.5 lies next to the point where floats stop having fractions and goes to the even
// neighbour 8388608.
TEST(GUILayoutItems, WholePixelsAreTheNearestWithHalvesToEven)
{
    struct Case
    {
        float value;
        float expected;
    };
    const Case cases[] = {{10.5f, 10.0f}, {11.5f, 12.0f}, {0.49999997f, 0.0f}, {2.5f, 2.0f}, {3.5f, 4.0f},
                          {-0.5f, 0.0f},  {-1.5f, -2.0f}, {3.2f, 3.0f},        {3.7f, 4.0f}, {-2.7f, -3.0f},
                          {-2.5f, -2.0f}, {-3.5f, -4.0f}, {-0.49999997f, 0.0f}, {-3.2f, -3.0f},
                          {1.4999999f, 1.0f}, {8388607.5f, 8388608.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(M::RoundLayoutPixel(c.value), c.expected) << c.value;
}

// The position is rounded by the same half-to-even rule before the child receives it: 10.5 gives
// 10 and 11.5 gives 12. The width of 20 must not change with the fraction of the start.
TEST(GUILayoutItems, ARowPlacedAtAHalfPixelHandsTheRoundedPositionToItsChild)
{
    const float starts[] = {10.5f, 11.5f, 0.49999997f};
    const float expected[] = {10.0f, 12.0f, 0.0f};
    for (int k = 0; k < 3; ++k)
    {
        M::GUILayoutItem* child = Item(20, 20, 10, 10, MarginStyle(0, 0, 0, 0));
        M::GUILayoutContainer* row = Row({child});
        row->MeasureWidth();
        row->PlaceHorizontally(starts[k], 20.0f);
        EXPECT_EQ(child->rect.m_XMin, expected[k]) << starts[k];
        EXPECT_EQ(child->rect.m_Width, 20.0f);
    }
}

// The common fraction is (width - sum of minima) / (sum of maxima - sum of minima), held between 0
// and 1. For 50..150 next to 50..50 in 180 that is (180 - 100) / (200 - 100) = 0.8, so the first
// item gets 50 + 0.8 * 100 = 130. Room beyond the maxima is handed out only by stretch weight: in
// the fourth case both items reach 50 and 20, and the remaining 30 goes to the first, giving 80.
TEST(GUILayoutItems, FreeRoomGrowsItemsByACommonFractionOfTheirRangeBeforeStretching)
{
    struct Case
    {
        float firstMin, firstMax, secondMin, secondMax;
        int32_t firstStretch;
        float width;
        float firstWidth, secondX, secondWidth;
    };
    const Case cases[] = {
        {50, 150, 50, 50, 0, 300, 150, 150, 50}, // frac 1
        {50, 150, 50, 50, 0, 180, 130, 130, 50}, // frac 0.8
        {10, 50, 20, 20, 0, 50, 30, 30, 20},     // frac 0.5
        {10, 50, 20, 20, 1, 100, 80, 80, 20},    // frac 1, the rest by weight
        {10, 50, 20, 20, 0, 20, 10, 10, 20},     // below the minima: frac 0
    };
    for (const Case& c : cases)
    {
        M::GUILayoutItem* first = Item(c.firstMin, c.firstMax, 10, 10, MarginStyle(0, 0, 0, 0));
        first->stretchWidth = c.firstStretch;
        // In each case the second item has equal limits, so it never grows and its position
        // directly shows how wide the first one became.
        M::GUILayoutItem* second = Item(c.secondMin, c.secondMax, 10, 10, MarginStyle(0, 0, 0, 0));
        M::GUILayoutContainer* row = Row({first, second});
        row->MeasureWidth();
        // With zero margins and zero spacing, the inner extents are the plain sums of the item
        // limits. PlaceHorizontally reads them, so the width must be measured first.
        EXPECT_EQ(row->innerMinWidth, c.firstMin + c.secondMin);
        EXPECT_EQ(row->innerMaxWidth, c.firstMax + c.secondMax);
        // In the last case the room of 20 is below the minima's sum of 30. The items keep their
        // minima and run past the row's right edge rather than shrink. In the first case 100
        // pixels stay unused, since nothing stretches.
        row->PlaceHorizontally(0.0f, c.width);
        EXPECT_EQ(first->rect.m_XMin, 0.0f) << c.width;
        EXPECT_EQ(first->rect.m_Width, c.firstWidth) << c.width;
        EXPECT_EQ(second->rect.m_XMin, c.secondX) << c.width;
        EXPECT_EQ(second->rect.m_Width, c.secondWidth) << c.width;
    }
}

// The weights add up to 1 + 10000 = 10001. After the label's minimum of 10, a width of 10011
// leaves exactly 10001 pixels, one per unit of weight, so the label grows to 11 and the fill takes
// 10000. The fill wins by its large weight, not by a special case that would give the label
// nothing.
TEST(GUILayoutItems, AFillSpaceTakesNearlyAllTheRestNextToAStretchingItem)
{
    M::GUILayoutItem* label = Item(10, 10, 10, 10, MarginStyle(0, 0, 0, 0));
    label->stretchWidth = 1;
    M::GUILayoutItem* fill = M::GUILayoutItem::New(0, 0, 0, 0, M::GUILayoutUtility::get_spaceStyle(),
                                                   MakeOptions({M::GUILayoutOption::NewInt(6, 10000)}));
    M::GUILayoutContainer* row = Row({label, fill});
    row->MeasureWidth();
    EXPECT_EQ(row->stretchSumX, 10001);
    row->PlaceHorizontally(0.0f, 10011.0f);
    EXPECT_EQ(label->rect.m_Width, 11.0f);
    EXPECT_EQ(fill->rect.m_XMin, 11.0f);
    EXPECT_EQ(fill->rect.m_Width, 10000.0f);
}

// The items need 50 + 4 and 50 + 8, so the widest is 58, and taking off the shared margin of 4
// leaves 54. Placing undoes this: the column starts at 100 - 4 = 96 with 54 + 4 = 58 of room, so
// the items land at 96 + 4 and 96 + 8. Both sides must use the same margin, or the items would
// shift.
TEST(GUILayoutItems, AStylelessColumnPassesItsItemsSmallestMarginUpAndPlacesThemInsideIt)
{
    M::GUILayoutItem* a = Item(50, 50, 10, 10, MarginStyle(4, 0, 0, 0));
    M::GUILayoutItem* b = Item(50, 50, 10, 10, MarginStyle(8, 0, 0, 0));
    M::GUILayoutContainer* column = Column({a, b});
    column->MeasureWidth();
    EXPECT_EQ(column->get_margin()->get_left(), 4);
    EXPECT_EQ(column->minWidth, 54.0f); // the widest item with its margin, less the collapsed margin
    column->PlaceHorizontally(100.0f, 54.0f);
    EXPECT_EQ(a->rect.m_XMin, 100.0f);
    EXPECT_EQ(b->rect.m_XMin, 104.0f);
    EXPECT_EQ(a->rect.m_Width, 50.0f);
    EXPECT_EQ(b->rect.m_Width, 50.0f);
}

// The flags are crossed: a height option (kinds 1, 4, 5) sets padWidth, and a width option (kinds
// 0, 2, 3) sets padHeight. In the padded mode the shared margin stays inside the container: 58 - 4
// = 54 from the items plus 4 of padding gives 58, and the container's own margin stays 0.
TEST(GUILayoutItems, HeightOptionsSwitchTheWidthMeasureToPaddingAndWidthOptionsDoNot)
{
    struct Case
    {
        int32_t kind;
        bool padded;
    };
    // A height option pads the width measure; a width option (here a maximum) leaves it
    // passing the margins through.
    const Case cases[] = {{1, true}, {4, true}, {5, true}, {0, false}, {2, false}, {3, false}};
    for (const Case& c : cases)
    {
        M::GUILayoutContainer* column = Column({Item(50, 50, 10, 10, MarginStyle(4, 0, 0, 0)),
                                                Item(50, 50, 10, 10, MarginStyle(8, 0, 0, 0))});
        // Options have to be taken before the measure, because the measure picks between padding
        // and passing margins up from the flags they set.
        column->TakeOptions(MakeOptions({M::GUILayoutOption::NewFloat(c.kind, 200.0f)}));
        EXPECT_EQ(column->padWidth, c.padded) << c.kind;
        EXPECT_EQ(column->padHeight, !c.padded) << c.kind;
        column->MeasureWidth();
        if (c.padded)
        {
            EXPECT_EQ(column->get_margin()->get_left(), 0) << c.kind;
            EXPECT_EQ(column->minWidth, 58.0f) << c.kind;
        }
        else
        {
            EXPECT_EQ(column->get_margin()->get_left(), 4) << c.kind;
        }
    }
}

// Neighbouring margins overlap instead of adding up, so 6 facing 3 gives a gap of 6 and 2 facing 9
// gives 9. With a space and a spacing of 5, the second item lands at 20 + 5 + 10 + 5 + 6 = 46,
// while the measure counts 20 + 10 + 20 + 5 + 6 = 61. The item therefore ends at 66, past the
// measured width.
TEST(GUILayoutItems, TheGapInARowIsTheLargerFacingMarginAndSpacesAddOnlySpacing)
{
    struct Case
    {
        int32_t leftRight, rightLeft;
        float spacing;
        bool space;
        float secondX;
        float minWidth;
    };
    // The measure adds no spacing after a space while the placement does, so with spacing a
    // row holding a space is placed wider than it measured.
    const Case cases[] = {{6, 3, 0, false, 26, 46},
                          {2, 9, 0, false, 29, 49},
                          {6, 3, 5, false, 31, 51},
                          {6, 3, 5, true, 46, 61},
                          {6, 3, 0, true, 36, 56}};
    for (const Case& c : cases)
    {
        M::GUILayoutItem* first = Item(20, 20, 10, 10, MarginStyle(0, c.leftRight, 0, 0));
        M::GUILayoutItem* second = Item(20, 20, 10, 10, MarginStyle(c.rightLeft, 0, 0, 0));
        M::GUILayoutContainer* row = c.space ? Row({first, Item(10, 10, 0, 0, M::GUILayoutUtility::get_spaceStyle()),
                                                    second})
                                             : Row({first, second});
        row->spacing = c.spacing;
        row->MeasureWidth();
        // The row is placed at exactly its measured minimum, so no free room blurs the gaps and
        // the second position depends only on margins, spacing and the space.
        row->PlaceHorizontally(0.0f, row->minWidth);
        EXPECT_EQ(second->rect.m_XMin, c.secondX) << c.leftRight << "/" << c.rightLeft << " " << c.space;
        EXPECT_EQ(row->minWidth, c.minWidth);
    }
}

// The option applied last wins over the limit it conflicts with. A minimum of 200 lifts the
// maximum from 100 to 200, and a maximum of 50 pulls the minimum down from 80 to 50, so options
// never leave the limits of these items crossed.
TEST(GUILayoutItems, OptionsSetLimitsAndMoveTheOtherLimitWhenCrossed)
{
    M::GUIStyle* style = MarginStyle(0, 0, 0, 0);
    M::GUILayoutItem* raised = M::GUILayoutItem::New(0, 100, 0, 0, style,
                                                     MakeOptions({M::GUILayoutOption::NewFloat(2, 200.0f)}));
    EXPECT_EQ(raised->minWidth, 200.0f);
    EXPECT_EQ(raised->maxWidth, 200.0f);
    M::GUILayoutItem* lowered = M::GUILayoutItem::New(80, 100, 0, 0, style,
                                                      MakeOptions({M::GUILayoutOption::NewFloat(3, 50.0f)}));
    EXPECT_EQ(lowered->minWidth, 50.0f);
    EXPECT_EQ(lowered->maxWidth, 50.0f);
    // A fixed size sets both limits of its axis. The stretch weight that follows it in the list is
    // still applied, so the order matters when a fixed size and a stretch option are combined.
    M::GUILayoutItem* fixed = M::GUILayoutItem::New(
        0, 0, 0, 0, M::GUIStyle::New(),
        MakeOptions({M::GUILayoutOption::NewFloat(1, 30.0f), M::GUILayoutOption::NewInt(7, 2)}));
    EXPECT_EQ(fixed->minHeight, 30.0f);
    EXPECT_EQ(fixed->maxHeight, 30.0f);
    EXPECT_EQ(fixed->stretchHeight, 2);
    EXPECT_EQ(fixed->stretchWidth, 1); // from the new style, which stretches in width

    // A maximum below the minimum is raised to it; a maximum of 0 stays "no limit".
    M::GUILayoutItem* corrected = M::GUILayoutItem::New(
        0, 10, 0, 0, style, MakeOptions({M::GUILayoutOption::NewFloat(4, 5.0f), M::GUILayoutOption::NewInt(99, 0)}));
    // The minimum option lifts the height maximum from 0 to 5 along with the minimum. Kind 99 is
    // passed over without an exception and without touching any limit.
    EXPECT_EQ(corrected->minHeight, 5.0f);
    EXPECT_EQ(corrected->maxHeight, 5.0f);
    EXPECT_EQ(corrected->maxWidth, 10.0f);

    M::GUILayoutContainer* spaced = M::GUILayoutContainer::New();
    // Spacing arrives as a boxed integer and is kept as a float, unlike the size options, which
    // must hold a float already.
    spaced->TakeOptions(MakeOptions({M::GUILayoutOption::NewInt(13, 6)}));
    EXPECT_EQ(spaced->spacing, 6.0f);
}

// Values are unboxed by their exact type and not converted: a size option (kind 0) needs a float
// and a stretch option (kind 6) needs an integer. An integer 5 as a width therefore raises even
// though it would convert without loss.
TEST(GUILayoutItems, AnOptionValueOfTheWrongBoxedTypeRaisesACastError)
{
    Options* options = MakeOptions({M::GUILayoutOption::NewInt(0, 5)});
    EXPECT_EQ(RaisedClass([&] { M::GUILayoutItem::New(0, 0, 0, 0, MarginStyle(0, 0, 0, 0), options); }), "InvalidCastException");
    Options* stretch = MakeOptions({M::GUILayoutOption::NewFloat(6, 1.0f)});
    EXPECT_EQ(RaisedClass([&] { M::GUILayoutItem::New(0, 0, 0, 0, MarginStyle(0, 0, 0, 0), stretch); }), "InvalidCastException");
}

// With no items the outer limits come from the padding alone, 3 + 4 = 7 wide and 5 + 1 = 6 high.
// The inner extents and the stretch sum are not recomputed and keep their starting value of 100,
// so a reader of those fields must not take them for the size of an empty container.
TEST(GUILayoutItems, AnEmptyContainerMeasuresToItsPaddingAndKeepsItsInitialExtents)
{
    M::GUILayoutContainer* empty = M::GUILayoutContainer::New();
    M::GUIStyle* padded = MarginStyle(0, 0, 0, 0);
    padded->get_padding()->set_left(3);
    padded->get_padding()->set_right(4);
    padded->get_padding()->set_top(5);
    padded->get_padding()->set_bottom(1);
    empty->set_style(padded);
    empty->MeasureWidth();
    empty->MeasureHeight();
    EXPECT_EQ(empty->minWidth, 7.0f);
    EXPECT_EQ(empty->maxWidth, 7.0f);
    EXPECT_EQ(empty->minHeight, 6.0f);
    EXPECT_EQ(empty->maxHeight, 6.0f);
    EXPECT_EQ(empty->innerMinWidth, 100.0f);
    EXPECT_EQ(empty->innerMaxHeight, 100.0f);
    EXPECT_EQ(empty->stretchSumX, 100);
    // Placing must also work without items: there is nothing to walk, yet the container's own
    // rectangle still has to move.
    empty->PlaceVertically(12.0f, 6.0f);
    EXPECT_EQ(empty->rect.m_YMin, 12.0f);
}

// A style other than none puts the container in padded mode. Each side keeps whichever is larger,
// the padding or the item's margin, and not their sum.
TEST(GUILayoutItems, AStyledColumnKeepsTheLargerOfPaddingAndMarginsInsideAndStacksItemsDown)
{
    M::GUIStyle* box = MarginStyle(0, 0, 0, 0);
    box->get_padding()->set_left(6);
    box->get_padding()->set_right(6);
    box->get_padding()->set_top(6);
    box->get_padding()->set_bottom(6);
    M::GUILayoutItem* a = Item(40, 40, 20, 20, MarginStyle(4, 4, 4, 4));
    M::GUILayoutItem* b = Item(30, 60, 20, 20, MarginStyle(10, 2, 8, 9));
    M::GUILayoutContainer* column = Column({a, b});
    column->set_style(box);
    column->MeasureWidth();
    // Items 40+8 and 30+12 wide, less the collapsed margins 4+2, then padding max(6,4)+max(6,2).
    EXPECT_EQ(column->minWidth, 54.0f);
    // The first item starts at max(6, 4) = 6 and the second at max(6, 10) = 10. Of the 80
    // available, the second could have 80 - 10 - 6 = 64 but stops at its maximum of 60; the first
    // stops at 40.
    column->PlaceHorizontally(0.0f, 80.0f);
    EXPECT_EQ(a->rect.m_XMin, 6.0f);
    EXPECT_EQ(a->rect.m_Width, 40.0f);
    EXPECT_EQ(b->rect.m_XMin, 10.0f);
    EXPECT_EQ(b->rect.m_Width, 60.0f);
    column->MeasureHeight();
    // 20, gap max(8, 4), 20; padding max(6, 4) on top and max(6, 9) below.
    EXPECT_EQ(column->minHeight, 6.0f + 48.0f + 9.0f);
    // The first item lies at 100 + 6 = 106 and the second at 106 + 20 + 8 = 134, where 8 is the
    // larger of the two facing margins.
    column->PlaceVertically(100.0f, column->minHeight);
    EXPECT_EQ(a->rect.m_YMin, 106.0f);
    EXPECT_EQ(b->rect.m_YMin, 134.0f);
    // The margin is still the box style's own 0. Were the items' smallest margin of 4 passed up as
    // well, the parent would count it a second time on top of the padding.
    EXPECT_EQ(column->get_margin()->get_left(), 0);
}

TEST(GUILayoutItems, ARowsHeightIsItsTallestItemWithoutMarginsAndPassesTheSharedMarginsUp)
{
    M::GUILayoutItem* a = Item(10, 10, 20, 30, MarginStyle(0, 0, 3, 5));
    M::GUILayoutItem* b = Item(10, 10, 25, 25, MarginStyle(0, 0, 7, 2));
    M::GUILayoutContainer* row = Row({a, b});
    row->MeasureHeight();
    // max(20, 25) and max(30, 25): the heights alone; the smallest margins 3 and 2 go up.
    EXPECT_EQ(row->minHeight, 25.0f);
    EXPECT_EQ(row->maxHeight, 30.0f);
    EXPECT_EQ(row->get_margin()->get_top(), 3);
    EXPECT_EQ(row->get_margin()->get_bottom(), 2);
    // The span runs from 50 - 3 = 47 over 29 + 3 + 2 = 34. The first item gets 34 - 3 - 5 = 26,
    // which is within 20..30. The second starts at 47 + 7 = 54 and gets 34 - 7 - 2 = 25.
    row->PlaceVertically(50.0f, 29.0f);
    // Styleless: from y − 3 over the height + 5, each item inside its own margins.
    EXPECT_EQ(a->rect.m_YMin, 50.0f);
    EXPECT_EQ(a->rect.m_Height, 26.0f);
    EXPECT_EQ(b->rect.m_YMin, 54.0f);
    EXPECT_EQ(b->rect.m_Height, 25.0f);
}

// The minimum is tested first and the maximum only if that test fails, so the result for crossed
// limits depends on the room. With 50 and 20, a room of 10 is below the minimum and gives 50,
// while a room of 50 is not below it but above the maximum and gives 20. A clamp that applied both
// tests in turn would give one fixed answer.
TEST(GUILayoutItems, AStackedItemThatDoesNotStretchIsClampedToItsLimitsAndTheMaximumWinsFromTheMinimumUpWhenTheyCross)
{
    struct Case
    {
        float min, max, room, size;
    };
    const Case cases[] = {
        {10, 20, 5, 10}, {10, 20, 15, 15}, {10, 20, 40, 20},
        // Crossed limits: the minimum below it, the maximum once the room reaches the minimum.
        {50, 20, 10, 50}, {50, 20, 50, 20}, {50, 20, 60, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " in " + std::to_string(c.room));
        // Limits passed to the constructor without options are kept as they are, which is how a
        // crossed pair reaches the placement. The case is checked across both container kinds,
        // since a column's width and a row's height follow the same rule.
        M::GUILayoutItem* inColumn = Item(c.min, c.max, 1, 1, MarginStyle(0, 0, 0, 0));
        M::GUILayoutContainer* column = Column({inColumn});
        column->MeasureWidth();
        column->PlaceHorizontally(0.0f, c.room);
        EXPECT_EQ(inColumn->rect.m_Width, c.size);
        M::GUILayoutItem* inRow = Item(1, 1, c.min, c.max, MarginStyle(0, 0, 0, 0));
        M::GUILayoutContainer* row = Row({inRow});
        row->MeasureHeight();
        row->PlaceVertically(0.0f, c.room);
        EXPECT_EQ(inRow->rect.m_Height, c.size);
    }
}

// The cursor hands out items in the order they were added, which is what later events rely on to
// match their controls. Running past the end raises instead of returning null, and rewinding makes
// the container usable again after that.
TEST(GUILayoutItems, ReplayHandsItemsInOrderAndRaisesPastTheLast)
{
    M::GUILayoutItem* a = Item(1, 1, 1, 1, nullptr);
    M::GUILayoutItem* b = Item(1, 1, 1, 1, nullptr);
    // A null style is replaced by the shared none style, so later code can read an item's style
    // without a null test.
    EXPECT_EQ(a->get_style(), M::GUIStyle::get_none());
    M::GUILayoutContainer* column = Column({a, b});
    EXPECT_EQ(column->NextItem(), a);
    EXPECT_EQ(column->NextItem(), b);
    EXPECT_EQ(RaisedClass([&] { column->NextItem(); }), "ArgumentException");
    column->RewindCursor();
    EXPECT_EQ(column->NextItem(), a);
}

// All four layout steps run first so that the text shows final rectangles. The label is 5 high and
// the inner row 4, so the row starts at y 5 and the column is 9 high. The none style's items show
// (stretch) because that style stretches, and so does the row holding one.
TEST(GUILayoutItems, TheDebugTextShowsTheTreeIndented)
{
    M::GUIStyle* named = MarginStyle(0, 0, 0, 0);
    named->set_name(tressel::NewString("label"));
    M::GUILayoutItem* label = Item(10, 20, 5, 5, named);
    label->stretchWidth = 1;
    M::GUILayoutContainer* inner = Row({Item(4, 4, 4, 4, nullptr)});
    M::GUILayoutContainer* column = Column({label, inner});
    column->MeasureWidth();
    column->PlaceHorizontally(0.0f, 20.0f);
    column->MeasureHeight();
    column->PlaceVertically(0.0f, 9.0f);
    EXPECT_EQ(Text(column->ToString()),
              "'' GUILayoutContainer x 0..20 y 0..9 w 10..20 (stretch) h 9..9 inner height 9 {\n"
              "    'label' GUILayoutItem x 0..20 y 0..5 w 10..20 (stretch) h 5..5\n"
              "    '' GUILayoutContainer x 0..20 y 5..9 w 4..4 (stretch) h 4..4 inner height 4 {\n"
              "        '' GUILayoutItem x 0..20 y 5..9 w 4..4 (stretch) h 4..4\n"
              "    }\n"
              "}");
    // The indent is shared by all items, not stored per tree. It has to be back at 0 after the
    // walk, or the next text printed would start shifted to the right.
    EXPECT_EQ(M::GUILayoutItem::indent, 0);
}

namespace
{
// A GUI pass as the native layer opens it: the depth raised and an event of the given type current.
class LayoutPassScope
{
public:
    // The order matters: the state must exist before it is touched, and the event type must be set
    // before the event is handed to the clip state. The native state and the managed event are
    // both given the address of m_Event.
    explicit LayoutPassScope(int32_t type)
    {
        if (!HasGUIState())
            CreateGUIState();
        m_Event.type = type;
        GetGUIState().depth = 1;
        ++GetGUIState().guiCallDepth;
        GetGUIState().SetEvent(&m_Event);
        GetGUIState().clipState.BeginOnGUI(m_Event);
        M::Event* managed = static_cast<M::Event*>(tressel::NewObject(tressel::ClassOf<M::Event>()));
        managed->Construct(reinterpret_cast<intptr_t>(&m_Event));
        M::Event::s_Current = managed;
    }
    // Runs on an early return from a failed ASSERT too, so the next test does not start inside a
    // pass. The event pointers are cleared here because m_Event dies with the scope. The depth is
    // set to 0 rather than restored, so these scopes must not be nested.
    ~LayoutPassScope()
    {
        GetGUIState().clipState.EndOnGUI(m_Event);
        GetGUIState().depth = 0;
        --GetGUIState().guiCallDepth;
        GetGUIState().SetEvent(nullptr);
        M::Event::s_Current = nullptr;
    }

private:
    InputEvent m_Event;
};

// Exact comparison is enough here, since the expected positions and sizes are whole pixels that
// floats hold exactly.
bool SameRect(const M::Rect& rect, float x, float y, float width, float height)
{
    return rect.m_XMin == x && rect.m_YMin == y && rect.m_Width == width && rect.m_Height == height;
}

// A window's GUI: a fixed block, a row with a fill space between two blocks, and a space.
std::vector<M::Rect> WindowGUI(M::GUIStyle* block)
{
    // Must make the same calls in the same order in every event, because rectangles are matched to
    // controls by position. Only the three blocks are returned; the fill space and the final space
    // are recorded but have to be read from the container.
    std::vector<M::Rect> rects;
    M::GUILayoutUtility::BeginWindowLayout(
        5, M::GUIStyle::get_none(), MakeOptions({M::GUILayout::FixedWidth(200.0f), M::GUILayout::FixedHeight(100.0f)}));
    rects.push_back(M::GUILayoutUtility::ReserveRect(50.0f, 20.0f, block, nullptr));
    M::GUILayout::BeginHorizontal(nullptr);
    rects.push_back(M::GUILayoutUtility::ReserveRect(30.0f, 10.0f, block, nullptr));
    M::GUILayout::FillSpace();
    rects.push_back(M::GUILayoutUtility::ReserveRect(30.0f, 10.0f, block, nullptr));
    M::GUILayout::EndHorizontal();
    M::GUILayout::Space(10.0f);
    return rects;
}
} // namespace

TEST(GUILayoutReplay, TheLayoutEventHandsPlaceholdersAndLaterEventsTheLaidOutRectangles)
{
    M::GUILayoutUtility::ClearStates();
    M::GUIStyle* block = MarginStyle(0, 0, 0, 0);
    {
        LayoutPassScope pass(M::kEventLayout);
        for (const M::Rect& rect : WindowGUI(block))
            EXPECT_TRUE(SameRect(rect, 0, 0, 1, 1));
        // Sizes and positions exist only after this call. It has to follow the last control, since
        // the fill space's share depends on the whole row, and that is why the loop above sees
        // just the 1 by 1 placeholder.
        M::GUILayoutUtility::RunLayout();
    }
    {
        LayoutPassScope pass(M::kEventRepaint);
        const std::vector<M::Rect> rects = WindowGUI(block);
        ASSERT_EQ(rects.size(), 3u);
        EXPECT_TRUE(SameRect(rects[0], 0, 0, 50, 20));
        EXPECT_TRUE(SameRect(rects[1], 0, 20, 30, 10));
        // The fill space took the row's free room, pushing the last block to the right edge.
        EXPECT_TRUE(SameRect(rects[2], 170, 20, 30, 10));
        auto* top = static_cast<M::GUILayoutContainer*>(M::GUILayoutUtility::activeState->topContainer);
        EXPECT_TRUE(SameRect(top->rect, 0, 0, 200, 100));
        // The top container holds the first block, the row and the space, so index 2 is the space.
        // It lies below them at 20 + 10 = 30, and in a column its 10 pixels count as height with
        // no width.
        M::GUILayoutItem* space = top->ItemAt(2);
        EXPECT_TRUE(space->IsSpace());
        EXPECT_TRUE(SameRect(space->rect, 0, 30, 0, 10));
    }
    {
        // A second event after the same layout reads the same rectangles.
        LayoutPassScope pass(M::kEventMouseDown);
        // Beginning the same window again starts the replay from its first item, so the recorded
        // layout can be read by more than one event without running it again.
        const std::vector<M::Rect> rects = WindowGUI(block);
        EXPECT_TRUE(SameRect(rects[2], 170, 20, 30, 10));
    }
    M::GUILayoutUtility::ClearStates();
}

TEST(GUILayoutReplay, ASpaceInARowIsFixedInWidthAndDoesNotStretch)
{
    M::GUILayoutUtility::ClearStates();
    {
        LayoutPassScope pass(M::kEventLayout);
        M::GUILayoutUtility::BeginWindowLayout(6, M::GUIStyle::get_none(), nullptr);
        M::GUILayout::BeginHorizontal(nullptr);
        M::GUILayout::Space(10.0f);
        // TopContainer is the innermost open group, here the row. It has to be fetched before
        // EndHorizontal, after which the window's own container is on top again.
        M::GUILayoutContainer* row = M::GUILayoutUtility::TopContainer();
        ASSERT_EQ(row->ItemCount(), 1);
        M::GUILayoutItem* space = row->ItemAt(0);
        EXPECT_EQ(space->minWidth, 10.0f);
        EXPECT_EQ(space->maxWidth, 10.0f);
        EXPECT_EQ(space->minHeight, 0.0f);
        EXPECT_EQ(space->maxHeight, 0.0f);
        EXPECT_EQ(space->stretchWidth, 0);
        M::GUILayout::EndHorizontal();
        // Without size options a window's top container gets no room.
        M::GUILayoutUtility::RunLayout();
        // Read through activeState, which reaches the window's root container directly and does
        // not depend on which groups are open.
        auto* top = static_cast<M::GUILayoutContainer*>(M::GUILayoutUtility::activeState->topContainer);
        EXPECT_EQ(top->rect.m_Width, 0.0f);
        EXPECT_EQ(top->rect.m_Height, 0.0f);
    }
    M::GUILayoutUtility::ClearStates();
}

TEST(GUILayoutReplay, ALaterEventThatDiffersFromTheLayoutEventRaisesArgumentException)
{
    M::GUILayoutUtility::ClearStates();
    M::GUIStyle* block = MarginStyle(0, 0, 0, 0);
    {
        LayoutPassScope pass(M::kEventLayout);
        M::GUILayoutUtility::BeginWindowLayout(7, M::GUIStyle::get_none(), nullptr);
        M::GUILayoutUtility::ReserveRect(10.0f, 10.0f, block, nullptr);
        M::GUILayoutUtility::RunLayout();
    }
    {
        // A group where a control was recorded.
        LayoutPassScope pass(M::kEventRepaint);
        M::GUILayoutUtility::BeginWindowLayout(7, M::GUIStyle::get_none(), nullptr);
        // The replay finds an item at the cursor that is not a container. It raises rather than
        // treating a plain item as a group, which would let the following controls read the wrong
        // rectangles.
        EXPECT_EQ(RaisedClass([] { M::GUILayout::BeginVertical(nullptr); }), "ArgumentException");
    }
    {
        // More controls than were recorded.
        LayoutPassScope pass(M::kEventRepaint);
        M::GUILayoutUtility::BeginWindowLayout(7, M::GUIStyle::get_none(), nullptr);
        M::GUILayoutUtility::ReserveRect(10.0f, 10.0f, block, nullptr);
        // The one recorded item has been handed out by the call before, so this one runs past the
        // end of the list.
        EXPECT_EQ(RaisedClass([&] { M::GUILayoutUtility::ReserveRect(10.0f, 10.0f, block, nullptr); }),
                  "ArgumentException");
    }
    {
        // A used event hands placeholders and records nothing.
        LayoutPassScope pass(M::kEventUsed);
        M::GUILayoutUtility::BeginWindowLayout(7, M::GUIStyle::get_none(), nullptr);
        EXPECT_TRUE(SameRect(M::GUILayoutUtility::ReserveRect(10.0f, 10.0f, block, nullptr), 0, 0, 1, 1));
        // The count is still the one item from the layout event, so the used event neither added a
        // record nor dropped the existing one.
        EXPECT_EQ(M::GUILayoutUtility::TopContainer()->ItemCount(), 1);
    }
    M::GUILayoutUtility::ClearStates();
}

// The missing style must be noticed before an item is added. A half-made record would put every
// later control of the window one place off in the replay.
TEST(GUILayoutReplay, AControlWithoutAStyleRaisesNullReferenceAndRecordsNothing)
{
    M::GUILayoutUtility::ClearStates();
    {
        LayoutPassScope pass(M::kEventLayout);
        M::GUILayoutUtility::BeginWindowLayout(7, M::GUIStyle::get_none(), nullptr);
        EXPECT_EQ(RaisedClass([] {
            M::GUILayoutUtility::ReserveRect(M::GUIContent::TempText(tressel::NewString("x")), nullptr, nullptr);
        }), "NullReferenceException");
        EXPECT_EQ(M::GUILayoutUtility::TopContainer()->ItemCount(), 0);
    }
    M::GUILayoutUtility::ClearStates();
}

TEST(GUILayoutReplay, OnlyContainerClassesMakeGroupsAndAnEmptyStackRaises)
{
    M::GUILayoutUtility::ClearStates();
    // The class is checked before anything is created: a plain item class cannot hold children, so
    // it is refused with an exception.
    EXPECT_EQ(RaisedClass([] { M::GUILayoutUtility::CreateContainerOfType(tressel::ClassOf<M::GUILayoutItem>()); }),
              "ArgumentException");
    M::GUILayoutContainer* made =
        M::GUILayoutUtility::CreateContainerOfType(tressel::ClassOf<M::GUILayoutContainer>());
    EXPECT_TRUE(made->isVertical);
    {
        LayoutPassScope pass(M::kEventLayout);
        M::GUILayoutUtility::BeginWindowLayout(8, M::GUIStyle::get_none(), nullptr);
        // Right after the window begins, no group has been opened. The window's own container must
        // not be closed by an unmatched end call, so the call raises.
        EXPECT_EQ(RaisedClass([] { M::GUILayoutUtility::EndContainer(); }), "InvalidOperationException");
    }
    M::GUILayoutUtility::ClearStates();
}

namespace
{
// Word wrap makes the height depend on the width. The paddings differ on top and bottom, 3 and 4,
// so that the vertical sum of 7 cannot be mistaken for twice one side.
M::GUIStyle* WrappingStyle()
{
    M::GUIStyle* style = MarginStyle(0, 0, 0, 0);
    style->set_wordWrap(true);
    style->get_padding()->set_top(3);
    style->get_padding()->set_bottom(4);
    style->get_padding()->set_left(2);
    style->get_padding()->set_right(2);
    return style;
}

// Returns the shared temporary content, which the next TempText call refills. Use it at once or
// copy it; a kept pointer would show the later text.
M::GUIContent* Words() { return M::GUIContent::TempText(tressel::NewString("several words that wrap at a narrow width")); }
} // namespace

TEST(GUIWrappedItems, AFixedWidthKeepsItsWidthAndTakesTheHeightWrappedThere)
{
    M::GUIStyle* style = WrappingStyle();
    M::GUIWrappedItem* item =
        M::GUIWrappedItem::New(style, Words(), MakeOptions({M::GUILayoutOption::NewFloat(0, 120.0f)}));
    item->MeasureWidth();
    EXPECT_EQ(item->minWidth, 120.0f);
    EXPECT_EQ(item->maxWidth, 120.0f);
    item->PlaceHorizontally(0.0f, 120.0f);
    // The height can only be measured after the width is placed, as the text is wrapped at the
    // placed width of 120.
    item->MeasureHeight();
    const float expected = style->CalcHeight(Words(), 120.0f);
    // Guards the comparisons below against passing on an empty result: the height must at least
    // hold the padding of 3 + 4.
    EXPECT_GE(expected, 7.0f);
    EXPECT_EQ(item->minHeight, expected);
    EXPECT_EQ(item->maxHeight, expected);
}

TEST(GUIWrappedItems, AMinimumHeightOptionAloneFixesBothHeightLimits)
{
    M::GUIWrappedItem* item =
        M::GUIWrappedItem::New(WrappingStyle(), Words(), MakeOptions({M::GUILayoutOption::NewFloat(4, 30.0f)}));
    EXPECT_EQ(item->minHeight, 30.0f);
    EXPECT_EQ(item->maxHeight, 30.0f);
    // At a width of 10 the text would wrap into far more lines than at its natural width. Because
    // the option already fixed both limits at 30, the measure must leave them alone instead of
    // replacing them with the text height.
    item->PlaceHorizontally(0.0f, 10.0f);
    item->MeasureHeight();
    EXPECT_EQ(item->minHeight, 30.0f);
    EXPECT_EQ(item->maxHeight, 30.0f);
}

TEST(GUIWrappedItems, WithoutOptionsTheWidthRangeComesFromTheContentAndZeroWidthIsMeasuredAsIs)
{
    M::GUIStyle* style = WrappingStyle();
    M::GUIWrappedItem* item = M::GUIWrappedItem::New(style, Words(), nullptr);
    item->MeasureWidth();
    float least = 0.0f;
    float most = 0.0f;
    style->CalcMinMaxWidth(Words(), least, most);
    EXPECT_EQ(item->minWidth, least);
    EXPECT_EQ(item->maxWidth, most);
    // A placed width of 0 goes into the height calculation unchanged. It is not treated as "not
    // placed yet" and not replaced by the measured minimum width.
    item->PlaceHorizontally(5.0f, 0.0f);
    item->MeasureHeight();
    EXPECT_EQ(item->minHeight, style->CalcHeight(Words(), 0.0f));

    // The item keeps its own copy of the text while the shared temporary is refilled.
    M::GUIContent::TempText(tressel::NewString("x"));
    EXPECT_EQ(Text(item->wrappedContent->get_text()), "several words that wrap at a narrow width");
}

TEST(GUIWrappedItems, ReservingRoomForAWrappingStyleRecordsAWrappedItem)
{
    M::GUILayoutUtility::ClearStates();
    {
        LayoutPassScope pass(M::kEventLayout);
        M::GUILayoutUtility::BeginWindowLayout(9, M::GUIStyle::get_none(), nullptr);
        M::GUILayoutUtility::ReserveRect(Words(), WrappingStyle(), nullptr);
        M::GUILayoutContainer* top = M::GUILayoutUtility::TopContainer();
        ASSERT_EQ(top->ItemCount(), 1);
        // The choice of item class follows the style's word wrap. A plain item would get its
        // height before the width is known, so the text could not be wrapped to the room it really
        // receives.
        EXPECT_TRUE(tressel::IsInstanceOf(top->ItemAt(0), tressel::ClassOf<M::GUIWrappedItem>()));
    }
    M::GUILayoutUtility::ClearStates();
}

// Since the content can be scrolled, a container need not be as wide as its items: 500 is reported
// as a minimum of 32. The 32 is only an upper bound, so an item of 20 keeps its 20. The uncut
// minimum stays in fitMinWidth for the placement to compare with the room.
TEST(GUIScrollContainers, ItemsWiderThanTheRoomShrinkTheMinimumTo32AndPlaceAtTheirOwnWidth)
{
    struct Case
    {
        float itemWidth;
        float minWidth;
    };
    for (const Case& c : {Case{500.0f, 32.0f}, Case{20.0f, 20.0f}})
    {
        M::GUIScrollContainer* scroll = M::GUIScrollContainer::New();
        EXPECT_TRUE(scroll->scrollsX);
        EXPECT_TRUE(scroll->scrollsY);
        M::GUILayoutItem* wide = Item(c.itemWidth, c.itemWidth, 10, 10, MarginStyle(0, 0, 0, 0));
        scroll->AddItem(wide);
        scroll->MeasureWidth();
        EXPECT_EQ(scroll->minWidth, c.minWidth);
        EXPECT_EQ(scroll->maxWidth, c.itemWidth);
        EXPECT_EQ(scroll->fitMinWidth, c.itemWidth);
    }

    M::GUIScrollContainer* scroll = M::GUIScrollContainer::New();
    M::GUILayoutItem* wide = Item(500, 500, 10, 10, MarginStyle(0, 0, 0, 0));
    scroll->AddItem(wide);
    scroll->barStyleX = MarginStyle(0, 0, 0, 0);
    scroll->MeasureWidth();
    // The room of 200 is below the 500 the items need, so the horizontal bar shows and the items
    // are laid out at 500. Afterwards the container's own rectangle must be back at 200, as its
    // parent placed it, with the 500 kept in viewWidth.
    scroll->PlaceHorizontally(0.0f, 200.0f);
    EXPECT_TRUE(scroll->showsBarX);
    EXPECT_EQ(wide->rect.m_Width, 500.0f);
    EXPECT_EQ(scroll->rect.m_Width, 200.0f);
    EXPECT_EQ(scroll->viewWidth, 500.0f);
}

TEST(GUIScrollContainers, ATallClientInALowRoomPlacesItsItemsAtTheirHeightAndKeepsItsOwn)
{
    M::GUIScrollContainer* scroll = M::GUIScrollContainer::New();
    scroll->barStyleY = MarginStyle(2, 0, 0, 0);
    M::GUILayoutItem* tall = Item(50, 50, 300, 300, MarginStyle(0, 0, 0, 0));
    // Lets the item follow the width of the view. With its limits of 50..50 and no stretch it
    // would stay at 50, and the narrowing by the vertical bar would not show.
    tall->stretchWidth = 1;
    scroll->AddItem(tall);
    scroll->MeasureWidth();
    scroll->PlaceHorizontally(0.0f, 100.0f);
    EXPECT_FALSE(scroll->showsBarX);
    scroll->MeasureHeight();
    EXPECT_EQ(scroll->minHeight, 32.0f);
    // Only here does it turn out that 300 does not fit in 80 and a vertical bar is needed. The bar
    // takes width, so the items must be placed horizontally a second time, at 100 - 2 = 98,
    // although PlaceHorizontally already ran with 100. The container itself keeps its 100 by 80.
    scroll->PlaceVertically(10.0f, 80.0f);
    EXPECT_EQ(tall->rect.m_Height, 300.0f);
    EXPECT_EQ(tall->rect.m_YMin, 10.0f);
    EXPECT_EQ(scroll->rect.m_Height, 80.0f);
    EXPECT_EQ(scroll->viewHeight, 300.0f);
    // The client narrowed by the vertical bar's margin (its fixed width is 0 here).
    EXPECT_EQ(scroll->viewWidth, 98.0f);
    EXPECT_EQ(tall->rect.m_Width, 98.0f);
    EXPECT_EQ(scroll->rect.m_Width, 100.0f);
}

TEST(GUIScrollContainers, GroupsOfTheScrollClassAreMadeWithTheirOwnConstructor)
{
    // Creation goes by the class passed in, although the return type is the base container. The
    // scroll defaults and the base's starting values, such as the inner width of 100, must both be
    // set, which shows that both constructors ran.
    M::GUILayoutContainer* made =
        M::GUILayoutUtility::CreateContainerOfType(tressel::ClassOf<M::GUIScrollContainer>());
    auto* scroll = static_cast<M::GUIScrollContainer*>(made);
    EXPECT_TRUE(scroll->scrollsX);
    EXPECT_TRUE(scroll->scrollsY);
    EXPECT_EQ(scroll->windowID, -1);
    EXPECT_EQ(scroll->innerMinWidth, 100.0f);
}
