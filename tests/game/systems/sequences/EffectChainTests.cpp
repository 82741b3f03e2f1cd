// Effect chains on the engine's game objects: node timing, waking, collection over
// inactive subtrees, the chain's start check and release order; camera paths' curves and
// the player's progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/systems/sequences/CameraPath.h"
#include "game/systems/sequences/EffectChain.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace EffectChainTests
{
using Game::EffectChain;
using Game::EffectNode;
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Shared by the recording callbacks and the tests. The tests compare the whole vector, so an entry
// left over from an earlier phase would fail the next comparison; a test with several phases
// clears it in between.
std::vector<std::string> g_Events;

// Entries are told apart by object name alone, so the nodes within one test need different names.
std::string NameOf(EffectNode* node) { return tressel::StringToUtf8(node->get_gameObject()->get_name()); }

// A node that records its steps and finishes after `ticks` ticks.
struct RecordingNode : EffectNode
{
    // Number of ticks before the node completes itself. Construct sets 1, so by default the first
    // tick is also the last.
    int32_t ticks;
    // Counted up by RecTick and not reset there, so a node that is run again after reaching
    // `ticks` completes at its next tick.
    int32_t ticked;
    void Construct();
};

void RecInit(EffectNode* n) { g_Events.push_back(NameOf(n) + " init"); }
void RecBegin(EffectNode* n) { g_Events.push_back(NameOf(n) + " begin"); }
// Counts calls and ignores the elapsed time, so the length of a step has no influence on when a
// recording node completes.
void RecTick(EffectNode* n, float)
{
    // The cast holds because kRecordingOps is installed by RecordingNode::Construct and nowhere
    // else here.
    auto* node = static_cast<RecordingNode*>(n);
    g_Events.push_back(NameOf(n) + " tick");
    // Incremented before the comparison: with ticks = 1, ticked goes from 0 to 1, 1 >= 1 holds,
    // and the node completes within its first tick.
    if (++node->ticked >= node->ticks)
        node->Complete();
}
// Finishes at once instead of waiting for a later frame, which is why a node is already finished
// when the step that ticked it returns. It logs nothing, so completion never shows up in g_Events.
void RecComplete(EffectNode* n) { n->Finish(); }
bool RecDone(EffectNode* n) { return n->IsFinished(); }
void RecRelease(EffectNode* n) { g_Events.push_back(NameOf(n) + " release"); }
// The entries are positional: init, begin, tick, complete, done, release. Four of them share one
// signature, so swapping two of those would still compile and only show as wrong events.
const Game::EffectNodeOps kRecordingOps{&RecInit, &RecBegin, &RecTick, &RecComplete, &RecDone, &RecRelease};

void RecordingNode::Construct()
{
    // The base comes first so that nothing it assigns can replace the operation table and tick
    // count set after it.
    EffectNode::Construct();
    ops = &kRecordingOps;
    ticks = 1;
}

// Registered during static initialisation, so the class is known before a test adds the component.
// Binding Construct as ".ctor" is what gives a new node its operation table and tick count.
tressel::ClassDef<RecordingNode, EffectNode> s_RecordingNode(
    "Game.dll", "Game", "EffectChainTestsRecordingNode", [](tressel::ClassBuilder<RecordingNode>& c) {
        c.Field("ticks", &RecordingNode::ticks);
        c.Field("ticked", &RecordingNode::ticked);
        c.Method<&RecordingNode::Construct>(".ctor");
    });

class EffectChainTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_Events.clear();
    }
    // Creates the node without starting it. The delay is set after the component's constructor and
    // before any Start, and the test decides when and in which order nodes start.
    RecordingNode* Node(const char* name, GameObject* parent, float delay = 0.0f)
    {
        GameObject* go = WidgetTests::MakeObject(name, parent);
        auto* node = go->AddComponent<RecordingNode>();
        node->delay = delay;
        return node;
    }
    // Starts the nodes parent first, as the engine's first frame does.
    static void StartAll(std::initializer_list<EffectNode*> nodes)
    {
        // Order matters: a parent's Start makes the nodes it collects dormant, and the first test
        // checks that a child started afterwards is still dormant.
        for (EffectNode* node : nodes)
            node->Start();
    }
};

TEST_F(EffectChainTest, NodesWaitTheirDelayThenWakeTheirChildrenOnce)
{
    GameObject* root = WidgetTests::MakeObject("Chain");
    auto* chain = root->AddComponent<EffectChain>();
    chain->Awake();
    RecordingNode* first = Node("First", root);
    // Second hangs below First rather than below the chain's object, so the chain collects First
    // alone and Second has to wait for First to finish.
    RecordingNode* second = Node("Second", first->get_gameObject(), 0.5f);
    chain->Start();
    StartAll({first, second});
    ASSERT_EQ(tressel::ListCount(chain->topNodes), 1);
    EXPECT_EQ(tressel::ListAt(chain->topNodes, 0), first);
    EXPECT_EQ(first->chain, chain) << "found among the parents";
    EXPECT_EQ(second->state, EffectNode::kDormant) << "its parent made it dormant";

    // Delay 0: begins and ticks in its first frame, and finishing wakes the child.
    first->Step(0.1f);
    // Second's init is logged although it has not been stepped, and ahead of First's begin: init
    // belongs to starting a node, begin and tick to stepping it.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"First init", "Second init", "First begin", "First tick"}));
    EXPECT_TRUE(first->IsFinished());
    EXPECT_EQ(second->state, EffectNode::kWaiting);
    EXPECT_TRUE(second->get_gameObject()->get_activeSelf());
    // One finished node is not enough. Second has only been woken, and the chain reports ready
    // further down, once Second has finished too.
    EXPECT_FALSE(chain->AllReady());

    // The woken child times its own delay from now: 0.4 s is not enough, 0.5 s is.
    g_Events.clear();
    second->Step(0.4f);
    EXPECT_TRUE(g_Events.empty());
    // 0.4 + 0.1 reaches the delay of 0.5, and the step that reaches it also begins and ticks the
    // node; no extra frame lies between.
    second->Step(0.1f);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Second begin", "Second tick"}));
    EXPECT_FLOAT_EQ(second->delay, 0.0f) << "spent once passed";
    EXPECT_TRUE(chain->AllReady());

    // A second Finish leaves everything as it was.
    second->state = EffectNode::kDormant;
    first->Finish();
    EXPECT_EQ(second->state, EffectNode::kDormant);
}

TEST_F(EffectChainTest, DormantNodesHideAndInactiveSubtreesAreSkipped)
{
    GameObject* root = WidgetTests::MakeObject("Chain");
    auto* chain = root->AddComponent<EffectChain>();
    RecordingNode* top = Node("Top", root);
    // A plain object between the node and its children is looked through.
    GameObject* holder = WidgetTests::MakeObject("Holder", top->get_gameObject());
    RecordingNode* shown = Node("Shown", holder);
    GameObject* hidden = WidgetTests::MakeObject("Hidden", top->get_gameObject());
    RecordingNode* skipped = Node("Skipped", hidden);
    hidden->SetActive(false);
    // A node below a collected node belongs to that node, not to the top.
    RecordingNode* grandchild = Node("Grandchild", shown->get_gameObject());
    // Sits directly below the chain's object, where an enabled node would be collected as a second
    // top node.
    RecordingNode* disabled = Node("Disabled", root);
    disabled->set_enabled(false);
    chain->Start();
    top->Start();
    ASSERT_EQ(tressel::ListCount(chain->topNodes), 1) << "the disabled node is left out";
    ASSERT_NE(top->children, nullptr);
    // Three nodes lie below Top, but only Shown is collected: Skipped is under an inactive object
    // and Grandchild is under Shown.
    ASSERT_EQ(tressel::ListCount(top->children), 1);
    EXPECT_EQ(tressel::ListAt(top->children, 0), shown);
    EXPECT_EQ(skipped->state, EffectNode::kWaiting) << "below an inactive object: untouched";
    // Shown has not been started, so nothing has collected Grandchild or made it dormant yet.
    EXPECT_EQ(grandchild->state, EffectNode::kWaiting);
    shown->Step(0.1f);
    EXPECT_FALSE(shown->get_gameObject()->get_activeSelf()) << "dormant nodes hide";
    // A leaf collects nothing: an empty list is kept as none.
    grandchild->Start();
    EXPECT_EQ(grandchild->children, nullptr);
}

TEST_F(EffectChainTest, AChainObjectCarryingANodeFailsToStartNamingIt)
{
    GameObject* root = WidgetTests::MakeObject("BadChain");
    auto* chain = root->AddComponent<EffectChain>();
    // The node shares the chain's own object instead of sitting on a child, which is the layout
    // the start check refuses.
    root->AddComponent<RecordingNode>();
    // Caught by hand rather than with EXPECT_THROW because the message has to be read: it must
    // contain the object's name.
    try
    {
        chain->Start();
        FAIL() << "no error";
    }
    catch (const tressel::ManagedException& e)
    {
        const std::string message = tressel::StringToUtf8(e.GetObject()->message);
        EXPECT_NE(message.find("BadChain"), std::string::npos) << message;
    }
}

TEST_F(EffectChainTest, ReleaseAllRunsFromTheLastRegisteredAndClearsTheTable)
{
    GameObject* root = WidgetTests::MakeObject("Chain");
    auto* chain = root->AddComponent<EffectChain>();
    RecordingNode* a = Node("A", root);
    RecordingNode* b = Node("B", root);
    RecordingNode* c = Node("C", root);
    for (EffectNode* node : {a, b, c})
    {
        // The chain has to be set before registering, since RegisterWithChain takes no chain and
        // uses the node's own.
        node->SetChain(chain);
        node->RegisterWithChain();
    }
    // Taken from the middle of A, B, C, so the release below must both skip B and keep the reverse
    // order: C, then A.
    chain->Unregister(b);
    tressel::String* key = tressel::NewString("k");
    chain->TableAdd(key, a);
    EXPECT_EQ(chain->TableGet(key), a);
    chain->ReleaseAll();
    // No init entries appear either, because these nodes were never started; releasing does not
    // depend on having run.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"C release", "A release"}));
    EXPECT_EQ(tressel::ListCount(chain->registered), 0);
    // Looking up a key after the table was cleared gives null instead of an error.
    EXPECT_EQ(chain->TableGet(key), nullptr);
}

TEST_F(EffectChainTest, AGroupCompletesWhenEverySubNodeIsDone)
{
    GameObject* root = WidgetTests::MakeObject("Chain");
    auto* chain = root->AddComponent<EffectChain>();
    GameObject* groupObject = WidgetTests::MakeObject("Group", root);
    auto* group = groupObject->AddComponent<Game::EffectGroup>();
    // Made without a parent, so it lies outside the chain's tree. The sub-nodes can be reached
    // only through the group's subRoot, and they get their chain from the group.
    GameObject* subRoot = WidgetTests::MakeObject("Subs");
    RecordingNode* one = Node("One", subRoot);
    RecordingNode* two = Node("Two", subRoot);
    two->get_gameObject()->SetActive(false);
    // Must be set before the group starts, because the sub-node array is expected right after
    // Start.
    group->subRoot = subRoot;
    chain->Start();
    group->Start();
    ASSERT_NE(group->subNodes, nullptr);
    EXPECT_EQ(tressel::ArrayLength(group->subNodes), 2u) << "inactive sub-nodes included";
    EXPECT_EQ(one->chain, chain);
    group->Step(0.1f);
    EXPECT_FALSE(group->IsFinished());
    // The sub-nodes are finished directly, without being stepped. The group notices at its own
    // next step, so a further Step is needed before it is finished.
    one->Finish();
    two->Finish();
    group->Step(0.1f);
    EXPECT_TRUE(group->IsFinished());
}

// A 1 x 1 x 1 path of control points along +x; fields of view as given (-1 the default).
class CameraPathTest : public WidgetTest
{
protected:
    // `fovs` may be shorter than `xs`: points past its end get no CameraPathPoint component. The
    // path is not started, so a test can still change it first.
    Game::CameraPath* MakePath(std::initializer_list<float> xs, std::initializer_list<float> fovs = {})
    {
        GameObject* go = WidgetTests::MakeObject("Path");
        auto* path = go->AddComponent<Game::CameraPath>();
        auto fov = fovs.begin();
        for (float x : xs)
        {
            GameObject* point = WidgetTests::MakeObject("Point", go);
            point->get_transform()->set_position(Vector3(x, 0.0f, 0.0f));
            if (fov != fovs.end())
                point->AddComponent<Game::CameraPathPoint>()->fieldOfView = *fov++;
        }
        return path;
    }
    // Copies the values out, so a result can be compared with the arrays that a later rebuild
    // produces.
    static std::vector<float> Xs(tressel::ArrayOf<Vector3>* points, bool y = false)
    {
        std::vector<float> out;
        for (uint32_t i = 0; i < tressel::ArrayLength(points); ++i)
            out.push_back(y ? points->Items()[i].y : points->Items()[i].x);
        return out;
    }
};

TEST_F(CameraPathTest, CurvesFromThePointsAndTheirTimings)
{
    // Covers three cases at once: the first point has the default -1, the second has 30, and the
    // third has no component at all.
    Game::CameraPath* path = MakePath({0.0f, 1.0f, 3.0f}, {-1.0f, 30.0f});
    path->Start();
    ASSERT_NE(path->fractions, nullptr);
    EXPECT_FLOAT_EQ(path->fractions->Items()[0], 0.0f);
    EXPECT_FLOAT_EQ(path->fractions->Items()[2], 1.0f);
    // Only bounds are checked, as the exact share comes from how the tween engine measures the
    // curve; the speeds below are compared with this measured value.
    const float f1 = path->fractions->Items()[1];
    EXPECT_GT(f1, 0.0f) << "the tween engine's share of the middle point";
    EXPECT_LT(f1, 1.0f);
    EXPECT_EQ(Xs(path->FovCurveArray()), (std::vector<float>{60.0f, 30.0f, 60.0f})) << "-1 and no point: 60";
    // Durations of 1 s: each segment's speed is its share of the length; the start takes
    // the first segment's speed.
    const std::vector<float> speeds = Xs(path->SpeedCurveArray(), true);
    ASSERT_EQ(speeds.size(), 3u);
    // Speed is share divided by duration: f1 / 1 s here and (1 - f1) / 1 s for the next segment.
    EXPECT_FLOAT_EQ(speeds[1], f1);
    EXPECT_FLOAT_EQ(speeds[2], 1.0f - f1);
    EXPECT_FLOAT_EQ(speeds[0], speeds[1]);

    // Rebuilding again gives the same curves.
    const std::vector<float> before = Xs(path->SpeedCurveArray());
    // Rebuilt twice so that points appended to old results, or values scaled a second time, would
    // show as a difference.
    path->Rebuild();
    path->Rebuild();
    EXPECT_EQ(Xs(path->SpeedCurveArray()), before);
    EXPECT_EQ(Xs(path->SpeedCurveArray(), true), speeds);

    // A start speed of 0 still moves: 0.01.
    path->startSpeed = 0.0f;
    path->RebuildCurves();
    EXPECT_FLOAT_EQ(path->SpeedCurveArray()->Items()[0].y, 0.01f);
    EXPECT_FLOAT_EQ(path->SegmentSpeedArray()->Items()[0].y, 0.01f);

    // A hold adds a speed point inside the segment after its point.
    Game::CameraPath* held = MakePath({0.0f, 1.0f, 3.0f});
    // Start has to run before the next line: MakePath gave these points no CameraPathPoint, and
    // the hold is written through that component.
    held->Start();
    held->get_transform()->GetChild(0)->get_gameObject()->GetComponent<Game::CameraPathPoint>()->hold = 0.5f;
    held->Rebuild();
    EXPECT_EQ(tressel::ArrayLength(held->SpeedCurveArray()), 4u);
    // The hold is a share of the segment. On the first point, at fraction 0, 0.5 puts the extra
    // key half way to the second point, at 0.5 * f1, making four keys from three points.
    EXPECT_FLOAT_EQ(held->SpeedCurveArray()->Items()[1].x, 0.5f * held->fractions->Items()[1]);
}

TEST_F(CameraPathTest, APrependedPointRunsAtTheSpeedOfTheSegmentAfterIt)
{
    Game::CameraPath* path = MakePath({0.0f, 1.0f, 3.0f});
    path->Start();
    // Each entry is the time of the segment ending at that point, so index 2 is the stretch from x
    // = 1 to x = 3. Slowing only this one makes the segment speeds differ, so matching the wrong
    // segment would be noticed.
    path->durations->items->Items()[2] = 4.0f; // the second segment takes 4 s
    path->RebuildCurves();
    path->PrependPoint(Vector3(-2.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 45.0f);
    ASSERT_EQ(tressel::ArrayLength(path->PositionArray()), 4u);
    EXPECT_FLOAT_EQ(path->PositionArray()->Items()[0].x, -2.0f);
    EXPECT_EQ(Xs(path->FovCurveArray()), (std::vector<float>{45.0f, 60.0f, 60.0f, 60.0f}));
    const std::vector<float> speeds = Xs(path->SegmentSpeedArray(), true);
    ASSERT_EQ(speeds.size(), 4u);
    // Point 1's duration times the new first segment: its speed matches the segment after it.
    EXPECT_NEAR(speeds[1], speeds[2], 1e-5f);
    EXPECT_FLOAT_EQ(speeds[0], speeds[1]) << "the start takes the first segment's speed";
    EXPECT_FLOAT_EQ(path->durations->items->Items()[0], 0.0f);

    // Onto a single point there is no segment after the new one: the curves stay as built.
    Game::CameraPath* single = MakePath({2.0f});
    single->Start();
    single->PrependPoint(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), -1.0f);
    EXPECT_EQ(tressel::ArrayLength(single->SegmentSpeedArray()), 2u);
    // The old point keeps its duration of 1 s, as there is no following segment whose speed could
    // be matched.
    EXPECT_FLOAT_EQ(single->durations->items->Items()[1], 1.0f);
}

TEST_F(CameraPathTest, OnePointBuildsNoCurvesAndThePlayerCannotApply)
{
    Game::CameraPath* path = MakePath({2.0f});
    path->Start();
    EXPECT_EQ(path->fractions, nullptr);
    EXPECT_EQ(tressel::ArrayLength(path->SpeedCurveArray()), 0u);
    GameObject* go = WidgetTests::MakeObject("Player");
    auto* player = go->AddComponent<Game::CameraPathPlayer>();
    player->pathObject = path->get_gameObject();
    // A valid target is supplied so that the missing curves are the only reason left for Apply to
    // fail.
    player->useTarget = true;
    player->target = WidgetTests::MakeObject("Drone")->get_transform();
    EXPECT_FALSE(player->Apply(0.5f));
}

TEST_F(CameraPathTest, ThePlayerMovesItsTargetForwardsAndBackwardsToTheEnd)
{
    GameObject* root = WidgetTests::MakeObject("Chain");
    auto* chain = root->AddComponent<EffectChain>();
    Game::CameraPath* path = MakePath({0.0f, 2.0f, 4.0f});
    auto* player = WidgetTests::MakeObject("Player", root)->AddComponent<Game::CameraPathPlayer>();
    GameObject* drone = WidgetTests::MakeObject("Drone");
    player->pathObject = path->get_gameObject();
    player->useTarget = true;
    player->target = drone->get_transform();
    chain->Start();
    player->Start();
    EXPECT_EQ(tressel::ListCount(chain->registered), 1) << "registered with its chain";

    // The first step applies progress 0 without advancing; then 2 s of 1 s segments.
    player->Step(0.25f);
    // Had the 0.25 s counted, the target would already have left x = 0.
    EXPECT_NEAR(drone->get_transform()->get_position().x, 0.0f, 1e-4f);
    int frames = 0;
    // The frame limit ends the loop if the player never finishes, so a fault shows as a failed
    // check and not as a hang.
    while (!player->IsFinished() && frames < 200)
    {
        player->Step(0.05f);
        ++frames;
    }
    EXPECT_TRUE(player->IsFinished());
    // 2 s / 0.05 s = 40 frames; the margin of 3 absorbs rounding and the measured curve.
    EXPECT_NEAR(frames, 40, 3) << "two segments of one second";
    EXPECT_NEAR(drone->get_transform()->get_position().x, 4.0f, 1e-3f);

    // Backwards from 100: completes at 0.
    player->Restart();
    player->Play(false);
    frames = 0;
    while (!player->IsFinished() && frames < 200)
    {
        player->Step(0.05f);
        ++frames;
    }
    EXPECT_TRUE(player->IsFinished());
    // The last step may carry progress below 0, so the check is not for equality; the target must
    // still rest on the first point.
    EXPECT_LE(player->progress, 0.0f);
    EXPECT_NEAR(drone->get_transform()->get_position().x, 0.0f, 1e-3f);

    // A halted chain holds its players.
    player->Restart();
    player->Play(true);
    chain->halted = true;
    player->Step(0.05f);
    // Two steps are needed: the first after a restart would not advance anyway, so only the second
    // shows that the halt holds progress at 0.
    player->Step(0.5f);
    EXPECT_FLOAT_EQ(player->progress, 0.0f);
}

TEST_F(CameraPathTest, WithoutAPathObjectTheSpeedUpdateLogsAndFails)
{
    auto* player = WidgetTests::MakeObject("Lonely")->AddComponent<Game::CameraPathPlayer>();
    EXPECT_FALSE(player->UpdateSpeed());
    // The log entry is found by the object's name, and it must appear exactly once.
    EXPECT_EQ(WidgetTests::ConsoleCount("Lonely"), 1);
}
} // namespace EffectChainTests
