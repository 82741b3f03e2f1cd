// The native update bridge and its coroutines, the update step runner, the patch run and the
// client version file.
#include "tests/game/systems/boot/flow/BootTestSupport.h"

#include "base/Logging.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace BootTest
{
namespace
{
using Game::BootFlow::ServerEntry;

using BootBridge = BootFlowTest;

// The unit changes at exactly 1024 and GB is the largest one, so 2^50 bytes stay 2^50 / 2^30 =
// 1048576 GB. Negative counts are shown in plain bytes whatever their size, as -5000 shows.
TEST_F(BootBridge, FormatByteSize)
{
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0.00 B"},
        {1023, "1023.00 B"},
        {-5000, "-5000.00 B"},
        {1024, "1.00 KB"},
        {1048575, "1024.00 KB"}, // just under 1024: the two decimals round it up
        {1048576, "1.00 MB"},
        {int64_t{1} << 30, "1.00 GB"},
        {int64_t{1} << 50, "1048576.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(NativeUpdateBridge::FormatByteSize(bytes), text) << bytes;
    EXPECT_EQ(NativeUpdateBridge::FormatTransferText(512, 2048), "512.00 B / 2.00 KB");
}

// The service's messages reach the handlers through the engine's message delivery to the
// bridge's object, found by its name; a handler's error is reported by the delivery.
TEST_F(BootBridge, MessagesParseOrFailWithoutInvokingAnything)
{
    // Fetching the instance creates the bridge's object. This has to come before the first
    // message, because delivery looks the object up by name.
    NativeUpdateBridge& bridge = NativeUpdateBridge::GetInstance();
    std::vector<std::string> calls;
    // Both callbacks join their arguments with "|", so one string comparison covers the values,
    // their order and an empty text.
    bridge.onCheckResult = [&calls](int64_t v1, const std::string& v2, int64_t v3, int32_t v4, const std::string& v5,
                                    int32_t v6) {
        calls.push_back(std::to_string(v1) + "|" + v2 + "|" + std::to_string(v3) + "|" + std::to_string(v4) + "|" +
                        v5 + "|" + std::to_string(v6));
    };
    bridge.onItemState = [&calls](const std::string& item, int32_t kind, int32_t code, const std::string& text) {
        calls.push_back(item + "|" + std::to_string(kind) + "|" + std::to_string(code) + "|" + text);
    };
    // The "{}" inside value4 is a mark to cut at: the second case removes it to get an empty
    // value4. The value1 here does not fit in 32 bits.
    const std::string check = "<m><value1>9000000000</value1><value2>two</value2><value3>3</value3>"
                              "<value4>{}</value4><value5/><value6>1</value6></m>";
    struct Case
    {
        // The method name is what the delivery uses to choose the handler on the bridge.
        const char* method;
        std::string xml;
        const char* call;  // null: it fails
        const char* error; // the failure the delivery reports
    };
    // The first case shuffles the elements and adds an unknown <x/>: values are found by name and
    // extras are ignored. In the second, an empty value4 reads as 0 and an empty value5 as empty
    // text. The fourth puts a bad value1 in front of the good one, check.substr(3) having dropped
    // the leading "<m>", and the first of the two is the one reported. An empty message and one
    // that does not parse fail with different errors.
    const Case cases[] = {
        {NativeUpdateBridge::kCheckResultMethod, "<m><value4>4</value4><value6>1</value6><value1>1</value1>"
                                                 "<value3>3</value3><value5>five</value5><value2>t</value2><x/></m>",
         "1|t|3|4|five|1", nullptr},
        {NativeUpdateBridge::kCheckResultMethod, check.substr(0, check.find("{}")) + check.substr(check.find("{}") + 2),
         "9000000000|two|3|0||1", nullptr},
        {NativeUpdateBridge::kCheckResultMethod, "<m><value1>1</value1></m>", nullptr, "the message has no value2"},
        {NativeUpdateBridge::kCheckResultMethod, "<m><value1>x</value1>" + check.substr(3), nullptr,
         "value1 is not a number: x"},
        {NativeUpdateBridge::kItemStateMethod, "<m><item>a</item><kind>5</kind><code>7</code><message>m</message></m>",
         "a|5|7|m", nullptr},
        {NativeUpdateBridge::kItemStateMethod, "<m><item>a</item><kind>99999999999</kind><code>7</code>"
                                               "<message/></m>",
         nullptr, "kind is out of range"},
        {NativeUpdateBridge::kItemStateMethod, "", nullptr, "empty message"},
        {NativeUpdateBridge::kItemStateMethod, "<m>", nullptr, "the message does not parse"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // Calls, log and console text are shared by the cases, so each is emptied before the next
        // message is sent.
        calls.clear();
        host.log.clear();
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        SendToBridge(c.method, c.xml);
        // The hook comes off before the assertions, since a failing ASSERT leaves the test at once
        // and would keep the capture installed.
        SetConsoleOutputHook(nullptr);
        // The handler ran: its log line names the message it received.
        ASSERT_EQ(host.log.size(), 1u);
        // Holds for the failing cases too: the handler logs the raw text before it parses it, so a
        // bad message can still be found in the log.
        EXPECT_NE(host.log[0].find(c.xml), std::string::npos) << host.log[0];
        if (c.call == nullptr)
        {
            // A message that fails part way must not reach the callback with the values read so
            // far.
            EXPECT_TRUE(calls.empty());
            EXPECT_NE(TestConsoleText().find(c.error), std::string::npos) << TestConsoleText();
            continue;
        }
        EXPECT_EQ(TestConsoleText(), "");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.call);
    }
    // Without a callback the message is only logged (and parsed).
    host.log.clear();
    // Only the check and item callbacks were set above, so progress has no receiver here and must
    // still not fail.
    SendToBridge(NativeUpdateBridge::kProgressMethod, "<m><done>1</done><total>2</total></m>");
    EXPECT_EQ(host.log, std::vector<std::string>{"native update: progress <m><done>1</done><total>2</total></m>"});
    // A null text is an error of the handler itself.
    EXPECT_THROW(bridge.OnStateMessage(nullptr), std::runtime_error);

    // The delivery reports a method the bridge has no handler of and an object of another name.
    host.log.clear();
    TestConsoleText().clear();
    SetConsoleOutputHook(&CaptureTestConsole);
    SendToBridge("OnSomethingElse", "<m/>");
    // The check text still has its "{}" mark, which does no harm because the message never reaches
    // a handler.
    SendToBridge(NativeUpdateBridge::kCheckResultMethod, check, "SomeOtherObject");
    SetConsoleOutputHook(nullptr);
    EXPECT_TRUE(calls.empty());
    // An empty log shows that neither message got as far as a handler, as handlers log what they
    // receive.
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(TestConsoleText(), std::string("SendMessage: object NativeUpdateBridge does not have receiver for function "
                                             "OnSomethingElse!\n"
                                             "SendMessage: object SomeOtherObject not found!\n"));
}

// The bridge is the behaviour on a game object of its fixed name, made once.
TEST_F(BootBridge, RequestsCreateOneBridgeObject)
{
    // Called before anything asked for the instance: the request has to create the bridge itself,
    // and the later calls must find that same one.
    NativeUpdateBridge::RequestCheck();
    NativeUpdateBridge& first = NativeUpdateBridge::GetInstance();
    NativeUpdateBridge::RequestCheck();
    EXPECT_EQ(&first, &NativeUpdateBridge::GetInstance());
    EXPECT_TRUE(NativeUpdateBridge::Created());
    EXPECT_TRUE(host.Logged("native update: check requested"));
    // Counts by name across the engine's game objects, so a second holder would show up even if
    // GetInstance kept returning the first.
    EXPECT_EQ(CountGameObjectsNamed(NativeUpdateBridge::kObjectName), 1);
    MovraEngine::GameObject* holder = first.get_gameObject();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(holder->get_name()), NativeUpdateBridge::kObjectName);
    // The lookup from the object back to its component must end at the same instance.
    EXPECT_EQ(holder->GetComponent<NativeUpdateBridge>(), &first);
}

using BootNative = BootFlowTest;

// The result holder and the view are shared with the flow under test, so a test can read them
// while the flow runs and after it has ended. A new NativeRun for each case keeps labels and
// results from carrying over.
struct NativeRun
{
    std::shared_ptr<GenericHolder<StepResult>> result = std::make_shared<GenericHolder<StepResult>>();
    ViewRef view = std::make_shared<LoadingView>();
};

TEST_F(BootNative, DirectUpdateEndsOnKindFourAndFailsForGoodOnKindFiveOrSilence)
{
    NativeUpdateBridge& bridge = NativeUpdateBridge::GetInstance();
    // Only the failure format gets a text. The other keys have none, so the labels and boxes below
    // are expected to show the key itself.
    GameText::Instance().LoadFrom(std::string("<t><a key=\"boot_update_failure_format\" text=\"Failed: {0}\"/></t>"));
    {
        NativeRun run;
        auto flow = NativeUpdateBridge::RunDirectUpdate(ServerEntry{}, run.view, run.result);
        // The first step comes before any message, so that the flow is under way and listening
        // when the progress arrives.
        EXPECT_TRUE(flow->MoveNext());
        EXPECT_EQ(run.view->statusLabel.text, Keys::kPreparing);
        SendToBridge(NativeUpdateBridge::kProgressMethod, "<m><done>512</done><total>0</total></m>");
        EXPECT_FLOAT_EQ(run.view->progressBar.value, 1.0f); // 512 / max(0, 1), clamped
        SendToBridge(NativeUpdateBridge::kItemProgressMethod, "<m><item>i</item><done>256</done><total>1024</total></m>");
        // 256 of 1024 is 0.25. The bar goes back from 1.0, so the item progress replaces the
        // earlier value instead of only raising it.
        EXPECT_FLOAT_EQ(run.view->progressBar.value, 0.25f);
        EXPECT_EQ(run.view->sizeLabel.text, "256.00 B / 1.00 KB");
        EXPECT_EQ(run.view->statusLabel.text, Keys::kItemProgress);
        EXPECT_TRUE(flow->MoveNext());
        // Kind 4 is noticed on the next step: the message changes the state, and the MoveNext
        // after it ends the flow.
        SendToBridge(NativeUpdateBridge::kStateMethod, "<m><kind>4</kind><code>0</code><message/></m>");
        EXPECT_FALSE(flow->MoveNext());
        EXPECT_EQ(run.view->statusLabel.text, Keys::kFinished);
        EXPECT_FLOAT_EQ(run.view->progressBar.value, 1.0f);
        // Success leaves the result at None; it is not reported as a value of its own.
        EXPECT_EQ(run.result->value, StepResult::None);
        EXPECT_FALSE(bridge.onState); // cleared when the flow ended
        EXPECT_TRUE(host.boxes.empty());
    }
    // A failure with a text is put into the format, one with an empty text falls back to the
    // general failure, and the null entry sends nothing at all so that the time limit runs out.
    const std::pair<const char*, const char*> failures[] = {
        {"<m><kind>5</kind><code>7</code><message>disk</message></m>", "Failed: disk"},
        {"<m><kind>5</kind><code>7</code><message/></m>", Keys::kGeneralFailure},
        {nullptr, Keys::kGeneralFailure},
    };
    for (const auto& [message, shown] : failures)
    {
        SCOPED_TRACE(shown);
        // The flow of the round before left its box in this list, and the check below expects
        // exactly one.
        host.boxes.clear();
        NativeRun run;
        auto flow = NativeUpdateBridge::RunDirectUpdate(ServerEntry{}, run.view, run.result);
        EXPECT_TRUE(flow->MoveNext());
        if (message)
            SendToBridge(NativeUpdateBridge::kStateMethod, message);
        // Silence: 10 s (300 frames) of "preparing", then the failure.
        EXPECT_EQ(Drive(host, *flow, 320), 321);
        // One box in 320 frames: the failure is shown once and not again on later steps.
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, shown);
        // The flow parks itself with an endless wait. Drive pays no attention to waitSeconds and
        // keeps stepping, so the 321 above also shows that a parked flow stays parked when it is
        // stepped.
        EXPECT_FLOAT_EQ(flow->waitSeconds, kWaitForever);
        EXPECT_FALSE(bridge.onState);
    }
}

TEST_F(BootNative, CheckedUpdateTable)
{
    NativeUpdateBridge& bridge = NativeUpdateBridge::GetInstance();
    // The two answers differ in value6 alone: 1 goes on to the choice dialog, 0 ends in the
    // declined box.
    const std::string offered = "<m><value1>1</value1><value2/><value3>1</value3><value4/><value5/>"
                                "<value6>1</value6></m>";
    const std::string declined = "<m><value1>1</value1><value2/><value3>1</value3><value4/><value5/>"
                                 "<value6>0</value6></m>";
    struct Case
    {
        const char* name;
        std::string answer; // empty: none in time
        int choice;
        // Unset when the case does not get as far as the confirmation.
        std::optional<bool> confirm;
        StepResult result;
        const char* box;     // shown for good, or null
        const char* request; // the update request made, or null
    };
    // None stands for two outcomes here, a box that stays up for good and an update request that
    // was made, so the box and request columns tell them apart. Failed means that the player
    // turned the update down.
    const Case cases[] = {
        {"no answer", "", 0, std::nullopt, StepResult::None, Keys::kGeneralFailure, nullptr},
        {"declined by the service", declined, 0, std::nullopt, StepResult::None, Keys::kDeclined, nullptr},
        {"choice 1 confirmed", offered, 1, true, StepResult::None, nullptr, "native update: confirmed update requested"},
        {"choice 1 not confirmed", offered, 1, false, StepResult::Failed, nullptr, nullptr},
        {"choice 2", offered, 2, std::nullopt, StepResult::None, nullptr, "native update: update requested"},
        {"neither", offered, 3, std::nullopt, StepResult::Failed, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.boxes.clear();
        host.log.clear();
        // Assigning replaces the whole queue. A choice that was never read, as in the first two
        // cases, is gone before the next case starts.
        host.choices = {c.choice};
        host.answers.clear();
        // The confirmation is a message box, answered from the answers queue: 2 confirms and 3
        // does not.
        if (c.confirm)
            host.answers = {*c.confirm ? 2 : 3};
        // The remembered answer outlives a flow and could otherwise decide the next case without
        // asking.
        GameText::Instance().updateAnswer.reset();
        NativeRun run;
        auto flow = NativeUpdateBridge::RunCheckedUpdate(ServerEntry{}, run.view, run.result);
        EXPECT_TRUE(flow->MoveNext());
        EXPECT_TRUE(host.Logged("native update: check requested"));
        if (!c.answer.empty())
        {
            // The clock is moved before the message is sent, so the answer arrives right at the
            // limit. The other branch goes one millisecond past it and sends nothing.
            host.Frame(10.0); // exactly ten seconds still counts
            SendToBridge(NativeUpdateBridge::kCheckResultMethod, c.answer);
        }
        else
            host.Frame(10.001);
        // 41 means that the flow was still running after 40 frames, which is what a box shown for
        // good gives.
        const int frames = Drive(host, *flow, 40);
        EXPECT_EQ(run.result->value, c.result);
        if (c.box)
        {
            ASSERT_FALSE(host.boxes.empty());
            EXPECT_EQ(host.boxes.back().text, c.box);
            EXPECT_EQ(frames, 41);
        }
        // With no request named both sides are false, so this line tests only the cases that
        // expect one. The refused cases are covered by the search below.
        EXPECT_EQ(c.request != nullptr && host.Logged(c.request), c.request != nullptr);
        if (c.result == StepResult::Failed)
        {
            EXPECT_LT(frames, 40);
            // "update requested" is part of both request lines, the confirmed and the plain one,
            // so a single search rules out either.
            EXPECT_FALSE(host.Logged("update requested"));
        }
        // Some flows are dropped while still running and have not cleared their callbacks, which
        // would otherwise stay on the shared bridge for the next case.
        bridge.ClearCallbacks();
    }
}

using BootSteps = BootFlowTest;

TEST_F(BootSteps, StepKinds)
{
    struct Case
    {
        const char* kind;
        std::string text;
        const char* box;
        std::vector<std::string> opened;
        bool ends;
        StepResult result;
    };
    // "client" is the one kind here that ends, with Failed after its box. A page opens only for
    // the https address; the file: and javascript: addresses are shown as text and nothing is
    // opened. The page and text kinds keep the player at the box, so their result stays None.
    const Case cases[] = {
        {"client", "http://x/c.bin", Keys::kNotSupported, {}, true, StepResult::Failed},
        {"page", "https://example.test/get", Keys::kOpenPage, {"https://example.test/get"}, false, StepResult::None},
        {"page", "file:///etc/passwd", "file:///etc/passwd", {}, false, StepResult::None},
        {"page", "javascript:alert(1)", "javascript:alert(1)", {}, false, StepResult::None},
        {"text", "Go to the store", "Go to the store", {}, false, StepResult::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        host.boxes.clear();
        host.opened.clear();
        // One answer is ready for the box, so a runner that goes on does so by its own rule and
        // not for want of an answer.
        host.answers = {1};
        ServerEntry entry;
        entry.updateKind = c.kind;
        entry.updateText1 = c.text;
        NativeRun run;
        auto runner = UpdateStepRunner(entry, run.view, run.result);
        const int frames = Drive(host, *runner, 30);
        // A runner that never ends returns 31, so "below 30" separates the two outcomes.
        EXPECT_EQ(frames < 30, c.ends);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, c.box);
        EXPECT_EQ(host.opened, c.opened);
        EXPECT_EQ(run.result->value, c.result);
    }
    ServerEntry unknown;
    unknown.updateKind = "mystery";
    NativeRun run;
    auto runner = UpdateStepRunner(unknown, run.view, run.result);
    // The error comes from the first step; creating the runner for an unknown kind does not fail.
    EXPECT_THROW(runner->MoveNext(), std::runtime_error);
}

using BootPatch = BootFlowTest;

struct PatchCase
{
    const char* name;
    bool checkOnly;
    // Handed to the fake patcher, which gives out one result for each started step.
    std::deque<int32_t> results;
    // The step numbers in the order they must be started, repeats included.
    std::vector<int> started;
    bool done;
};

TEST_F(BootPatch, StepsRestartsAndCheckOnly)
{
    // The run passes the client version on to the patcher, and reading it throws when this file is
    // missing.
    Files()["packages/client_version.xml"] = "<client version=\"1.0.0\"/>";
    // Result 0 moves on to the next step, 2 ends the run as done, and 3 starts over from step 1.
    // In the last case step 1 gives 0 and step 2 gives 3, then steps 1, 2 and 3 each give 0, which
    // makes 1, 2, 1, 2, 3. Check only stops after step 1 has given 0.
    const PatchCase cases[] = {
        {"all three", false, {0, 0, 0}, {1, 2, 3}, true},
        {"check only", true, {0}, {1}, true},
        {"check only restarts", true, {3, 0}, {1, 1}, true},
        {"nothing further", false, {2}, {1}, true},
        {"restart after step 2", false, {0, 3, 0, 0, 0}, {1, 2, 1, 2, 3}, true},
    };
    std::vector<int> frames;
    for (const PatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new patcher also forgets the started steps and the last result of the case before.
        host.patcher = FakePatcher{};
        host.patcher.results = c.results;
        host.despawned = 0;
        NativeRun run;
        auto done = std::make_shared<GenericHolder<bool>>();
        auto patch = PatchRun(run.view, c.checkOnly, done);
        // Kept by case index, because the comparison after the loop relies on the order of the
        // table.
        frames.push_back(Drive(host, *patch, 100));
        EXPECT_LT(frames.back(), 100);
        EXPECT_EQ(host.patcher.started, c.started);
        EXPECT_EQ(done->value, c.done);
        // The view goes once per run, however often the steps were restarted.
        EXPECT_EQ(host.despawned, 1);
        EXPECT_TRUE(run.view->patchingPanel.active);
        EXPECT_FALSE(run.view->idlePanel.active);
    }
    // A restart runs step 1 again at once: it costs exactly the frames of the steps it repeats
    // (steps 2 and 3 of "all three" are the two steps "check only" does not run).
    const int twoSteps = frames[0] - frames[1];
    // With s frames per step and o around them, the runs cost 3s + o, s + o and 2s + o. The first
    // difference is 2s and this one is s, hence the doubling.
    EXPECT_EQ((frames[2] - frames[1]) * 2, twoSteps) << "step 1 repeated";
    // Five steps against three: (5s + o) - (3s + o) = 2s. A pause or a second setup on restart
    // would break the equality.
    EXPECT_EQ(frames[4] - frames[0], twoSteps) << "steps 1 and 2 repeated";
}

TEST_F(BootPatch, FailedStepShowsTheFailureForGood)
{
    Files()["packages/client_version.xml"] = "<client version=\"1.0.0\"/>";
    host.patcher.results = {1};
    NativeRun run;
    auto done = std::make_shared<GenericHolder<bool>>();
    // Starts as true so that the check below proves the run wrote false, instead of finding a
    // value nobody touched.
    done->value = true;
    auto patch = PatchRun(run.view, false, done);
    EXPECT_EQ(Drive(host, *patch, 40), 41);
    EXPECT_FALSE(done->value);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, Keys::kGeneralFailure);
    EXPECT_TRUE(host.Logged("boot: patch step failed with result 1"));
    // The view stays up behind the failure box; only a run that ends takes it away.
    EXPECT_EQ(host.despawned, 0);
}

TEST_F(BootPatch, SettingsIniAndViewRefresh)
{
    Files()["packages/client_version.xml"] = "<client version=\"2.3.4\"/>";
    const std::string bom = "\xEF\xBB\xBF";
    // The ini text must reach the patcher with exactly one byte order mark: added when absent, not
    // doubled when present, and sent alone when there is no ini or an empty one.
    const std::pair<std::optional<std::string>, std::string> inis[] = {
        {std::nullopt, bom}, {std::string(""), bom}, {std::string("a=1"), bom + "a=1"}, {bom + "b=2", bom + "b=2"}};
    for (const auto& [ini, passed] : inis)
    {
        host.ini = ini;
        host.patcher = FakePatcher{};
        // Result 2 finishes the run after one step, which is enough to see the settings.
        host.patcher.results = {2};
        host.patcher.size = 4096;
        host.patcher.nativeState = 3;
        // Keeps step one busy through the three steps below, so the view is refreshed while the
        // patcher is at work.
        host.patcher.busyPolls = 3;
        NativeRun run;
        auto patch = PatchRun(run.view, false, std::make_shared<GenericHolder<bool>>());
        // Step one: started, then polled while busy and twice after.
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(patch->MoveNext());
            host.Frame();
        }
        // The done part is worked out from the progress: 0.5 of 4096 is 2048, or 2.00 KB.
        EXPECT_EQ(run.view->sizeLabel.text, "2.00 KB / 4.00 KB");
        EXPECT_EQ(run.view->currentVersionLabel.text, "1.0.1");
        Drive(host, *patch);
        // The fake keeps a copy of the settings it was configured with, so they can be read after
        // the run has ended.
        const PatcherPort::Settings& s = host.patcher.settings;
        EXPECT_EQ(s.texts[4], passed);
        EXPECT_EQ(s.clientVersion, (AppVersion{2, 3, 4}));
        EXPECT_EQ(s.texts[0], "/streaming/packages");
        EXPECT_EQ(s.texts[1], host.DataFolder());
        EXPECT_EQ(s.texts[3], host.DataFolder() + "/loose");
        // Comes from patch_ext in the <servers> element that WriteConfig put in place.
        EXPECT_EQ(s.texts[5], ".7z");
        EXPECT_EQ(s.texts[9], "");
    }
    // A total of 0 or another native state leaves the size label empty.
    host.patcher = FakePatcher{};
    host.patcher.nativeState = 2;
    // The total is the same as above, so it is the native state that keeps the label empty.
    host.patcher.size = 4096;
    NativeRun run;
    auto patch = PatchRun(run.view, true, std::make_shared<GenericHolder<bool>>());
    ASSERT_TRUE(patch->MoveNext());
    // The second step polls the busy patcher, giving the refresh a chance to fill the label.
    ASSERT_TRUE(patch->MoveNext());
    EXPECT_EQ(run.view->sizeLabel.text, "");
}

TEST_F(BootPatch, MissingRequiredAttributeEndsTheRunBeforeAnything)
{
    Files()["packages/client_version.xml"] = "<client version=\"1.0.0\"/>";
    // Replaces the sections from SetUp. The <servers> element keeps patch_ext but lacks the other
    // patch attributes.
    Files()["client_sections.xml"] = "<sections><demo><login host=\"h\" port=\"1\"/><servers patch_ext=\"x\"/>"
                                     "</demo></sections>";
    NativeRun run;
    auto patch = PatchRun(run.view, false, std::make_shared<GenericHolder<bool>>());
    // The error appears on the first step and not when the run is created.
    EXPECT_THROW(patch->MoveNext(), Game::ConfigNullError);
    // Configuration is read before the patcher or the view is touched, so a bad one leaves both as
    // they were.
    EXPECT_EQ(host.patcher.configured, 0);
    EXPECT_FALSE(run.view->patchingPanel.active);
}

TEST_F(BootPatch, ClientVersionFile)
{
    // A fourth number is dropped. A part that is not a number, a missing attribute and a text that
    // does not parse all give the fallback 0.0.1.
    const std::pair<const char*, AppVersion> cases[] = {
        {"<client version=\"1.2.3\"/>", AppVersion{1, 2, 3}},
        {"<client version=\"1.2.3.4\"/>", AppVersion{1, 2, 3}},
        {"<client version=\"1.x.3\"/>", AppVersion{0, 0, 1}},
        {"<client other=\"1\"/>", AppVersion{0, 0, 1}},
        {"<client/>", AppVersion{0, 0, 1}},
        {"<client", AppVersion{0, 0, 1}},
    };
    for (const auto& [text, version] : cases)
    {
        Files()["packages/client_version.xml"] = text;
        EXPECT_EQ(ReadClientVersion(), version) << text;
    }
    // Two numbers are too few, and this throws instead of using the fallback.
    Files()["packages/client_version.xml"] = "<client version=\"1.2\"/>";
    EXPECT_THROW(ReadClientVersion(), std::runtime_error);
    // With the entry erased the reader returns nullopt. A missing file is an error, unlike the
    // broken "<client" text above, which gave 0.0.1.
    Files().erase("packages/client_version.xml");
    EXPECT_THROW(ReadClientVersion(), std::runtime_error);
}
} // namespace
} // namespace BootTest
