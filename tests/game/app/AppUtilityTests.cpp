// AppClock with an injected tick, the debug overlay's labels, memory samples, and the
// scene, colour and log-chain utilities.
#include <functional>

#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Transform.h"
#include "game/app/AppClock.h"
#include "game/app/SceneUtil.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"
#include "tests/game/app/AppTestSupport.h"

using namespace Game;
using AppTest::Fixture;

namespace
{
class AppClockTest : public Fixture
{
};

TEST_F(AppClockTest, GapOfFiveSecondsIsSeenOnceAndCountsAsResumedForFourSeconds)
{
    // The clock is moved by hand: 50000 at the start, 50100 after the short step and 55100 after
    // the long one. The gap is therefore dated 55.1 s.
    m_Host->tickMs = 50000;
    AppClock::Start();
    EXPECT_FALSE(AppClock::RecentlyResumed()) << "the last gap lies 10 s back";
    m_Host->tickMs += 100;
    AppClock::Tick();
    EXPECT_EQ(Count("Frame gap"), 0);
    m_Host->tickMs += 5000;
    AppClock::Tick();
    EXPECT_EQ(Count("Frame gap of 5 seconds"), 1);
    EXPECT_DOUBLE_EQ(AppClock::GetLastGap(), 55.1);
    // The time is now 59000 ms, 3.9 s after the gap, so the resumed state still holds. The next
    // 200 ms bring the distance to 4.1 s and end it. The step of 3.9 s is itself too short to be
    // reported as a gap, which is why the count below stays at 1.
    m_Host->tickMs += 3900;
    AppClock::Tick();
    EXPECT_TRUE(AppClock::RecentlyResumed());
    m_Host->tickMs += 200;
    AppClock::Tick();
    EXPECT_FALSE(AppClock::RecentlyResumed());
    EXPECT_EQ(Count("Frame gap"), 1);
    // The flag changes before a Tick and is read after it, so the test does not require an answer
    // between ticks.
    m_Host->carrier = true;
    AppClock::Tick();
    EXPECT_TRUE(AppClock::IsOnCellular());
}

TEST_F(AppClockTest, StalledMainThreadCountsAsResumedBeforeTheNextTick)
{
    m_Host->tickMs = 0;
    AppClock::Start();
    // No Tick follows the jump of 4.5 s, so the answer has to come from the host's present tick
    // count and not from a state stored by the last Tick.
    m_Host->tickMs = 4500;
    EXPECT_TRUE(AppClock::RecentlyResumed());
}

class OverlayTest : public Fixture
{
protected:
    // Gives the texts in drawing order. Fixture::Frame empties the host's labels, but these tests
    // call OnGUI directly, so they clear the list themselves between draws.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& label : m_Host->labels)
            out.push_back(label.text);
        return out;
    }
};

TEST_F(OverlayTest, LabelListsOfOnGui)
{
    // This GameMain is never started; the overlay has to draw from its own fields and the host
    // alone.
    GameMain main;
    main.SetShowDebugLabels(true);
    main.AddDebugLabel("hp", {1, 2, 3, 4});
    main.AddDebugLabel("mp", {5, 6, 7, 8});
    main.centerMessage = "hello";
    // The message is static and stays set for both draws. The first draw leaves it out and the
    // second shows it, so the difference comes from diagnosticsMode. The fixture's reset removes
    // it after the test.
    GameMain::statusMessage = "status";
    main.OnGUI();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"hp", "mp", "hello"})) << "status only in diagnostics mode";
    EXPECT_FLOAT_EQ(m_Host->labels[2].rect.x, 640.0f);
    EXPECT_FLOAT_EQ(m_Host->labels[2].rect.y, 360.0f);
    m_Host->labels.clear();
    main.diagnosticsMode = true;
    main.centerMessage.clear();
    main.SetShowDebugLabels(true); // clears the labels
    main.OnGUI();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"status"}));
    EXPECT_EQ(m_Host->labels[0].fontSize, 100);
}

TEST_F(OverlayTest, FpsLabelStartsOnTheSecondDrawAndChangesOncePerSecond)
{
    GameMain main;
    main.SetShowFps(true);
    // The first draw has nothing to measure against, so no label appears. At 10.5 s just half a
    // second has passed and the label is still empty. At 11.0 s 30 frames lie in one second (130 -
    // 100), which gives "30.0 fps".
    m_Host->time = 10.0;
    m_Host->frame = 100;
    main.OnGUI();
    EXPECT_TRUE(m_Host->labels.empty());
    m_Host->time = 10.5;
    m_Host->frame = 115;
    main.OnGUI();
    EXPECT_EQ(Texts(), (std::vector<std::string>{""}));
    m_Host->labels.clear();
    m_Host->time = 11.0;
    m_Host->frame = 130;
    main.OnGUI();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"30.0 fps"}));
}

TEST_F(OverlayTest, MemorySamplesOnlyInDebugBuilds)
{
    GameMain main;
    main.SetShowMemorySamples(true);
    // The sample taken while the flag is off must be dropped, not just hidden: "off" is also
    // missing from the list after the flag is turned on.
    DebugUtil::enabled = false;
    DebugUtil::RecordMemory("off");
    main.OnGUI();
    EXPECT_TRUE(m_Host->labels.empty());
    DebugUtil::enabled = true;
    // Five bytes above 12 MiB still print as 12, so the label shows whole units without the
    // remainder.
    m_Host->allocated = (12ull << 20) + 5;
    DebugUtil::RecordMemory("start");
    DebugUtil::RecordMemory("lua");
    main.OnGUI();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start: 12", "lua: 12"}));
    EXPECT_FLOAT_EQ(m_Host->labels[1].rect.y, 40.0f);
    // The flag is static and the fixture's reset does not touch it, so the test turns it off again
    // for the tests that follow.
    DebugUtil::enabled = false;
}

TEST(SceneUtilColours, PackedColourTable)
{
    const uint32_t packed = 0x80FF4020u; // a 0x80, b 0xFF, g 0x40, r 0x20
    EXPECT_EQ(SceneUtil::RedOf(packed), 0x20);
    EXPECT_EQ(SceneUtil::GreenOf(packed), 0x40);
    EXPECT_EQ(SceneUtil::BlueOf(packed), 0xFF);
    EXPECT_EQ(SceneUtil::AlphaOf(packed), 0x80);
    EXPECT_TRUE(SceneUtil::ColorEquals(packed, 0x20, 0x40, 0xFF, 0x80));
    // Differs from the line above by one step of alpha, which shows that alpha takes part in the
    // comparison.
    EXPECT_FALSE(SceneUtil::ColorEquals(packed, 0x20, 0x40, 0xFF, 0x81));
    struct Row
    {
        // The conversion swaps red and blue and leaves alpha and green in place: 0xFF102030 has
        // red 0x10 in the third byte, and the packed form 0xFF302010 has it in the lowest.
        uint32_t argb, packed;
    } rows[] = {{0xFF102030u, 0xFF302010u}, {0x00000000u, 0u}, {0x80FF0000u, 0x800000FFu}};
    for (const Row& r : rows)
        EXPECT_EQ(SceneUtil::ColorFromArgb(r.argb), r.packed);
    // The bytes are printed in decimal from red to blue, 0x10, 0x20 and 0x30, and alpha is left
    // out.
    EXPECT_EQ(SceneUtil::ColorToText(0xFF302010u), "(16, 32, 48)");
    // The height of 100 is ignored: the square root of 3 * 3 + 4 * 4 is 5.
    EXPECT_FLOAT_EQ(SceneUtil::FlatLength(Vector3f(3, 100, 4)), 5.0f);
}

TEST(SceneUtilLogs, AdjustLogTypeTable)
{
    // The marker turns type 0 into 2 and leaves 2, 3 and 4 as they are. It has to stand at the
    // very start of the message: with a space before it, type 0 stays 0.
    struct Row
    {
        const char* message;
        int in, out;
    } rows[] = {{"[warn] soft", 0, 2}, {"[warn] soft", 2, 2}, {"[warn] soft", 3, 3}, {"[warn] soft", 4, 4},
                {"hard", 0, 0},        {" [warn]", 0, 0}};
    for (const Row& r : rows)
    {
        int type = r.in;
        SceneUtil::AdjustLogType(r.message, type);
        EXPECT_EQ(type, r.out) << r.message << " " << r.in;
    }
}

TEST(SceneUtilGrouping, CombineGroupsByMaterialIdentityNotName)
{
    struct Material
    {
        std::string name;
    };
    // Two materials share one name, so grouping by name would put items 1, 2, 3 and 6 together.
    // Grouping by address gives {1, 3} and {2, 6}.
    Material stone{"shared"}, wood{"shared"}, metal{"metal"};
    std::vector<std::pair<int, const Material*>> items = {
        {1, &stone}, {2, &wood}, {3, &stone}, {4, nullptr}, {5, &metal}, {6, &wood}};
    auto groups = SceneUtil::GroupByMaterial(items);
    // Item 4 has no material and falls into no group. Groups come in the order in which their
    // material is first met, and items keep their order within a group.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (std::vector<int>{1, 3}));
    EXPECT_EQ(groups[1], (std::vector<int>{2, 6}));
    EXPECT_EQ(groups[2], (std::vector<int>{5}));
}

class SceneUtilHierarchy : public SceneTestSupport::SceneTest
{
};

TEST_F(SceneUtilHierarchy, SearchPathsAndDumps)
{
    GameObject* root = NewGameObject("root");
    GameObject* a = NewGameObject("a", GetTransformOf(root));
    GameObject* b = NewGameObject("b", GetTransformOf(a));
    GameObject* x = NewGameObject("x", GetTransformOf(b));
    // A second "x" directly under the root. A search level by level would find this one first,
    // while the search checked below has to go down through a and b before it.
    NewGameObject("x", GetTransformOf(root));
    EXPECT_EQ(SceneUtil::FindChild(root, "a/b"), b);
    EXPECT_EQ(SceneUtil::FindChild(root, "nope"), nullptr);
    EXPECT_EQ(SceneUtil::FindPath(root, {}), root);
    // A step may itself be a path with several levels, as "b/x" is here. With no steps the result
    // is the starting object.
    EXPECT_EQ(SceneUtil::FindPath(root, {"a", "b/x"}), x);
    EXPECT_EQ(SceneUtil::FindPath(root, {"missing", "b"}), nullptr);
    EXPECT_EQ(SceneUtil::FindDescendant(root, "root"), root);
    EXPECT_EQ(SceneUtil::FindDescendant(root, "x"), x) << "pre-order: the deep x comes first";
    GameObject* child = nullptr;
    // The Require form throws where FindChild returns null for a missing child. A null root is a
    // caller's error and throws even from FindChild, with a different exception type.
    EXPECT_THROW(SceneUtil::RequireChild(root, child, "zzz"), std::runtime_error);
    EXPECT_THROW(SceneUtil::FindChild(nullptr, "a"), std::invalid_argument);
    EXPECT_EQ(DebugUtil::GetPath(x), "root/a/b/x");
    // Depth 0 prints the object alone. Without a depth the whole subtree follows, indented by two
    // spaces for each level.
    EXPECT_EQ(DebugUtil::DumpHierarchy(root, 0), "root (0.00, 0.00, 0.00)\n");
    EXPECT_EQ(DebugUtil::DumpHierarchy(a),
              "a (0.00, 0.00, 0.00)\n  b (0.00, 0.00, 0.00)\n    x (0.00, 0.00, 0.00)\n");
}

TEST_F(SceneUtilHierarchy, ComponentLookupsAndRequiredComponents)
{
    using SceneTestSupport::TestRecorder;
    GameObject* root = NewGameObject("root");
    GameObject* a = NewGameObject("a", GetTransformOf(root));
    GameObject* b = NewGameObject("b", GetTransformOf(a));
    GameObject* bare = NewGameObject("bare", GetTransformOf(a));
    std::string error;
    // The cast relies on the class id passed in the same call. If adding fails, the error text is
    // shown by the assertion below.
    auto* recorder = static_cast<TestRecorder*>(AddComponentToGameObject(*b, TestRecorder::kClassId, nullptr, &error));
    ASSERT_NE(recorder, nullptr) << error;

    EXPECT_EQ(SceneUtil::FindComponent<TestRecorder>(root, "a/b"), recorder);
    EXPECT_EQ(SceneUtil::FindComponent<TestRecorder>(root, "a/bare"), nullptr) << "child without one";
    EXPECT_EQ(SceneUtil::FindComponent<TestRecorder>(root, "nope"), nullptr) << "missing child";
    EXPECT_EQ(SceneUtil::FindComponent<Transform>(root, "a"), GetTransformOf(a)) << "derived classes count";
    EXPECT_EQ(SceneUtil::FindComponentAtPath<TestRecorder>(root, {"a", "b"}), recorder);
    EXPECT_EQ(SceneUtil::FindComponentAtPath<TestRecorder>(root, {"a", "gone", "b"}), nullptr);
    EXPECT_EQ(SceneUtil::FindComponentAtPath<Transform>(bare, {}), GetTransformOf(bare)) << "no step: the object";
    EXPECT_EQ(SceneUtil::FindComponentInDescendants<TestRecorder>(root, "b"), recorder);
    EXPECT_EQ(SceneUtil::FindComponentInDescendants<Transform>(root, "root"), GetTransformOf(root));
    EXPECT_EQ(SceneUtil::FindComponentInDescendants<TestRecorder>(root, "bare"), nullptr);

    TestRecorder* found = nullptr;
    SceneUtil::RequireComponent(a, found, "b");
    EXPECT_EQ(found, recorder);
    SceneUtil::RequireComponentAtPath(root, found, {"a", "b"});
    EXPECT_EQ(found, recorder);

    struct Case
    {
        std::function<void(TestRecorder*&)> call;
        std::string message;
    };
    // The single-path form names the whole path in its error, but the form with steps names just
    // the last one, so {"a", "missing"} reports 'missing' and an empty list reports ''.
    const Case cases[] = {
        {[&](TestRecorder*& r) { SceneUtil::RequireComponent(root, r, "a/bare"); },
         "Child 'a/bare' with a TestRecorder not found under 'root'"},
        {[&](TestRecorder*& r) { SceneUtil::RequireComponentAtPath(root, r, {"a", "missing"}); },
         "No TestRecorder at 'missing' under 'root'"},
        {[&](TestRecorder*& r) { SceneUtil::RequireComponentAtPath(a, r, {}); }, "No TestRecorder at '' under 'a'"},
    };
    for (const Case& c : cases)
    {
        // Set to a valid pointer before each call, so the null check after it shows that the
        // failed call itself cleared the result.
        found = recorder;
        try
        {
            c.call(found);
            ADD_FAILURE() << "no error for " << c.message;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(found, nullptr) << c.message;
    }
    EXPECT_THROW(SceneUtil::FindComponent<TestRecorder>(nullptr, "a"), std::invalid_argument);
}
} // namespace
