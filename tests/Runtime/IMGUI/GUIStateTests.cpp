// Control IDs stable across passes, focus bookkeeping, the two event filters and
// keyboard-focus cycling.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"

namespace
{
// Drives the IMGUI state with hand-made events and no window. The fixture rebuilds the global GUI
// state around each test, and Pass loads one event into it and starts the clip stack. ID tests
// then bracket GetControlID calls with BeginOnGUI and EndOnGUI on a GUIOwnerState, whose list of
// controls outlives the bracket and lets a later pass find the same IDs. The cycling test at the
// end needs no fixture, as it only passes owners filled in by hand.
struct GUIStateFixture : ::testing::Test
{
    void SetUp() override
    {
        DestroyGUIState();
        CreateGUIState();
        // The hot control sits in the shared state, not in GUIState, so it is cleared separately.
        GetGUISharedState().hotControl = 0;
    }
    void TearDown() override
    {
        GetGUISharedState().hotControl = 0;
        DestroyGUIState();
    }

    // A pass at a pointer position with the clip stack's root in place.
    GUIState& Pass(int64_t type, float x = 100.0f, float y = 50.0f)
    {
        GUIState& state = GetGUIState();
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        // SetupEvent comes first because the clip stack is started from state.currentEvent.
        state.SetupEvent(event);
        state.clipState.BeginOnGUI(*state.currentEvent);
        return state;
    }
};

enum { kHintA = 100, kHintB = 200 };
} // namespace

TEST_F(GUIStateFixture, IDsStayStableAcrossPassesAndSkippedRequests)
{
    GUIState& state = Pass(kInputLayout);
    GUIOwnerState owner;
    // The owner starts empty, so each request appends an entry. The second A request searches only
    // past the first A entry, which is why one hint yields two IDs.
    state.BeginOnGUI(owner);
    const int a1 = GUIUtility::GetControlID(kHintA, 0);
    const int b = GUIUtility::GetControlID(kHintB, 0);
    const int a2 = GUIUtility::GetControlID(kHintA, 0);
    state.EndOnGUI();
    EXPECT_NE(a1, a2);
    EXPECT_NE(a1, b);

    state.BeginOnGUI(owner);
    EXPECT_EQ(GUIUtility::GetControlID(kHintA, 0), a1);
    EXPECT_EQ(GUIUtility::GetControlID(kHintB, 0), b);
    EXPECT_EQ(GUIUtility::GetControlID(kHintA, 0), a2);
    state.EndOnGUI();

    // Skipping B passes over its entry without removing it.
    state.BeginOnGUI(owner);
    // The first A matches entry 0; the second searches from entry 1, passes B and matches entry 2,
    // so the list stays at three.
    EXPECT_EQ(GUIUtility::GetControlID(kHintA, 0), a1);
    EXPECT_EQ(GUIUtility::GetControlID(kHintA, 0), a2);
    state.EndOnGUI();
    EXPECT_EQ(owner.controls.size(), 3u);
    EXPECT_EQ(state.guiCallDepth, 0);
}

TEST_F(GUIStateFixture, AMissAppendsAndLaterRequestsScanFromTheEnd)
{
    GUIState& state = Pass(kInputLayout);
    GUIOwnerState owner;
    state.BeginOnGUI(owner);
    const int a = GUIUtility::GetControlID(kHintA, 0);
    state.EndOnGUI();

    state.BeginOnGUI(owner);
    // B finds no match in [A] and is appended, which moves the match position to the end of the
    // list. The A request after it is appended too, giving [A, B, A].
    const int b = GUIUtility::GetControlID(kHintB, 0);
    // The A entry lies before the match position now: a new entry is made.
    const int a2 = GUIUtility::GetControlID(kHintA, 0);
    state.EndOnGUI();
    EXPECT_NE(b, a);
    EXPECT_NE(a2, a);
    EXPECT_EQ(owner.controls.size(), 3u);
}

TEST_F(GUIStateFixture, WithoutAnOwnerIDsComeFromTheSharedCounter)
{
    // No BeginOnGUI here, so there is no list to match against: equal hints still get consecutive
    // IDs, n and n + 1, and the counter ends at n + 2.
    Pass(kInputLayout);
    const int first = GUIUtility::GetControlID(kHintA, 0);
    EXPECT_EQ(GUIUtility::GetControlID(kHintA, 0), first + 1);
    EXPECT_EQ(GetGUISharedState().nextControlID, first + 2);
}

TEST_F(GUIStateFixture, AUsedEventGivesMinusOneAndRecordsNothing)
{
    GUIState& state = Pass(kInputUsed);
    GUIOwnerState owner;
    state.BeginOnGUI(owner);
    EXPECT_EQ(GUIUtility::GetControlID(kHintA, 1), -1);
    state.EndOnGUI();
    EXPECT_TRUE(owner.controls.empty());
}

TEST_F(GUIStateFixture, KeyDownRecordsTheFocusNeighbours)
{
    GUIState& state = Pass(kInputKeyDown);
    GUIOwnerState owner;
    state.BeginOnGUI(owner);
    const int c1 = GUIUtility::GetControlID(1, 1);
    const int passive = GUIUtility::GetControlID(2, 2);
    const int c2 = GUIUtility::GetControlID(3, 3);
    const int c3 = GUIUtility::GetControlID(4, 1);
    state.EndOnGUI();
    EXPECT_NE(passive, 0);

    // The first pass was needed to learn c2's ID. With c2 focused, the repeat pass records its
    // neighbours; the control requested with focus type 2 lies between c1 and c2 but is skipped,
    // so the previous one is c1.
    state.keyboardControl = c2;
    state.BeginOnGUI(owner);
    GUIUtility::GetControlID(1, 1);
    GUIUtility::GetControlID(2, 2);
    GUIUtility::GetControlID(3, 3);
    GUIUtility::GetControlID(4, 1);
    state.EndOnGUI();
    EXPECT_EQ(owner.firstFocusable, c1);
    EXPECT_EQ(owner.previousFocusable, c1);
    EXPECT_EQ(owner.nextFocusable, c3);
    EXPECT_EQ(owner.lastFocusable, c3);
    EXPECT_EQ(owner.hasKeyboardControl, 1);
    EXPECT_EQ(owner.focusSearch, kFocusNextRecorded);
}

TEST_F(GUIStateFixture, FiltersFollowEnabledClipAndHotControl)
{
    struct Case
    {
        int64_t type;
        int enabled;
        float x; // the root clip covers everything; -20000 is outside it
        int hot;
        int control;
        int expected;
    };
    // Disabling blocks mouse events even for the hot control, but lets repaint, layout and used
    // through. A mouse down must be inside the clip; a drag need not be, but while control 7 is
    // hot only 7 receives it. Key events follow the keyboard control, 9, and disregard the hot
    // one.
    const Case cases[] = {
        {kInputRepaint, 0, 10.0f, 0, 5, kInputRepaint},
        {kInputMouseDown, 0, 10.0f, 0, 5, kInputIgnore},
        {kInputLayout, 0, 10.0f, 0, 5, kInputLayout},
        {kInputUsed, 0, 10.0f, 0, 5, kInputUsed},
        {kInputMouseDown, 1, 10.0f, 0, 5, kInputMouseDown},
        {kInputMouseDown, 1, -20000.0f, 0, 5, kInputIgnore},
        {kInputMouseDrag, 1, -20000.0f, 0, 5, kInputMouseDrag},
        {kInputMouseDrag, 1, -20000.0f, 7, 5, kInputIgnore},
        {kInputMouseDrag, 1, -20000.0f, 7, 7, kInputMouseDrag},
        {kInputMouseDrag, 0, 10.0f, 7, 7, kInputIgnore},
        {kInputKeyDown, 1, -20000.0f, 7, 9, kInputKeyDown}, // keyboard control 9
        {kInputKeyDown, 1, -20000.0f, 7, 5, kInputIgnore},
        {kInputRepaint, 0, -20000.0f, 7, 5, kInputRepaint},
    };
    for (const Case& c : cases)
    {
        GUIState& state = Pass(c.type, c.x, 10.0f);
        // Set after Pass, so that its event setup cannot overwrite the case's values.
        state.enabled = c.enabled;
        state.keyboardControl = 9;
        GetGUISharedState().hotControl = c.hot;
        EXPECT_EQ(state.GetEventTypeForControl(c.control), c.expected)
            << "type " << c.type << " enabled " << c.enabled << " x " << c.x << " hot " << c.hot;
        // GetEventType takes no control ID, so it is compared only where no control is hot; with 7
        // hot, the answer for a drag differs between controls 5 and 7.
        if (c.hot == 0)
        {
            EXPECT_EQ(state.GetEventType(), c.expected);
        }
    }
}

TEST(GUIFocusCycling, WrapsAcrossOwnersAndEndsAtZero)
{
    GUIOwnerState first;
    first.firstFocusable = 10;
    first.lastFocusable = 12;
    GUIOwnerState empty;
    GUIOwnerState last;
    last.firstFocusable = 20;
    last.lastFocusable = 22;
    last.hasKeyboardControl = 1; // keyboard control is 22, its last control
    last.previousFocusable = 21;
    const std::vector<GUIOwnerState*> owners = {&first, &empty, &last};
    // Forward from the last owner's final control wraps round to the first owner, giving 10;
    // backward stays within the owner and takes its recorded previous control, 21.
    EXPECT_EQ(FindNextKeyboardControl(owners, true), 10);
    EXPECT_EQ(FindNextKeyboardControl(owners, false), 21);

    // With -1 there is no earlier control in this owner, so the search steps back over the empty
    // owner to the first one's last control, 12.
    last.previousFocusable = -1;
    EXPECT_EQ(FindNextKeyboardControl(owners, false), 12);

    // Nobody holds the keyboard control: forward starts at the first owner, backward
    // at the last.
    last.hasKeyboardControl = 0;
    EXPECT_EQ(FindNextKeyboardControl(owners, true), 10);
    EXPECT_EQ(FindNextKeyboardControl(owners, false), 22);

    // Zero is the result when no owner has a focusable control, and also for an empty list.
    GUIOwnerState none;
    const std::vector<GUIOwnerState*> nothing = {&none, &empty};
    EXPECT_EQ(FindNextKeyboardControl(nothing, true), 0);
    EXPECT_EQ(FindNextKeyboardControl(nothing, false), 0);
    EXPECT_EQ(FindNextKeyboardControl({}, true), 0);
}
