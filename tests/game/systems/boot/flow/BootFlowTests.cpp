// The boot flow's stages against the stand-in host: texts, connection, server list, version
// check and the whole start-up sequence.
#include "tests/game/systems/boot/flow/BootTestSupport.h"

#include <fstream>

#include "game/app/GameMain.h"
#include "game/systems/boot/flow/BootPlayer.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"

namespace BootTest
{
namespace
{
using Game::BootFlow::LocalVersionInfo;
using Game::BootFlow::ServerEntry;

// Turns an entry whose notice is hidden into one whose notice is shown with the text "Closed". The
// entry is taken by value, so the caller's string keeps its hidden notice.
std::string Shown(std::string entry)
{
    // This has to match the entry's notice element character for character. If it is not found,
    // find gives npos and replace throws std::out_of_range, so a changed entry format stops the
    // test here instead of going on with a hidden notice.
    const std::string from = "<notice shown=\"false\" text=\"\"/>";
    entry.replace(entry.find(from), from.size(), "<notice shown=\"true\" text=\"Closed\"/>");
    return entry;
}

using BootTexts = BootFlowTest;

// A lookup that finds no text answers with the key itself: before any table is loaded, for "b",
// which has no text attribute, and after the unclosed table. That last load also drops the "A"
// read before it, so a broken table does not leave the earlier one in force.
TEST_F(BootTexts, MissingOrBrokenTableFallsBackToKeysAndKeepsTheFirstOfARepeatedKey)
{
    GameText& texts = GameText::Instance();
    EXPECT_EQ(texts.GetText(Keys::kConnecting), Keys::kConnecting);
    texts.LoadFrom(std::string("<texts><t key=\"a\" text=\"A\"/><t key=\"a\" text=\"B\"/><t key=\"b\"/></texts>"));
    EXPECT_EQ(texts.GetText("a"), "A");
    EXPECT_EQ(texts.GetText("b"), "b");
    texts.LoadFrom(std::string("<texts><t key=\"a\" text=\"A\"/>"));
    EXPECT_EQ(texts.GetText("a"), "a");
}

// Covers both ways to an answer. With nothing stored, NeedsUpdatePrompt returns true and
// AskUpdateOnce opens a box, where answer 2 becomes true. Once SetUpdateAnswer has stored false,
// the stored value is handed out and no second box opens.
TEST_F(BootTexts, StoredAnswerWinsOverThePromptFlagAndAskOnceUsesTheBoxOtherwise)
{
    GameText& texts = GameText::Instance();
    bool answer = false;
    EXPECT_TRUE(texts.NeedsUpdatePrompt(answer));
    EXPECT_TRUE(answer);
    auto result = std::make_shared<GenericHolder<bool>>();
    host.answers = {2};
    auto ask = texts.AskUpdateOnce(result);
    EXPECT_LT(Drive(host, *ask), 10);
    EXPECT_TRUE(result->value);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].style, 2);

    texts.SetUpdateAnswer(false);
    // Set to the opposite of the stored answer, as result->value is below, so that the checks for
    // false pass only if the calls really write their output.
    answer = true;
    EXPECT_FALSE(texts.NeedsUpdatePrompt(answer));
    EXPECT_FALSE(answer);
    result->value = true;
    auto again = texts.AskUpdateOnce(result);
    // Zero frames: with a stored answer the routine ends in its first step, without waiting for a
    // box.
    EXPECT_EQ(Drive(host, *again), 0);
    EXPECT_FALSE(result->value);
    EXPECT_EQ(host.boxes.size(), 1u);
}

// GameText keeps no earlier answer here: the host's value flips from true to false within one test
// and the next call follows it.
TEST_F(BootTexts, ThePromptTimingIsTheActivityMonitorsAsTheHostAnswersIt)
{
    for (const bool due : {true, false})
    {
        host.promptDue = due;
        EXPECT_EQ(GameText::IsPromptDue(), due);
    }
}

// Takes the structs through ToNative, FromNative and CleanUp. The native text is a raw pointer
// that CleanUp releases and sets to null, so FromNative has to read it before the clean-up.
TEST_F(BootTexts, NoticeAndLocalVersionCrossToNativeFormAndBack)
{
    struct Case
    {
        NoticeInfo notice;
        int32_t nativeShown;
    };
    for (const Case& c : {Case{{true, "maintenance tonight"}, 1}, Case{{false, ""}, 0}})
    {
        NoticeInfoNative native = ToNative(c.notice);
        EXPECT_EQ(native.shown, c.nativeShown);
        // Even the empty text of the second case becomes a real, empty C string; a null pointer is
        // not used to stand for "no text".
        ASSERT_NE(native.text, nullptr);
        EXPECT_STREQ(native.text, c.notice.text.c_str());
        const NoticeInfo back = FromNative(native);
        EXPECT_EQ(back.shown, c.notice.shown);
        EXPECT_EQ(back.text, c.notice.text);
        CleanUp(native);
        EXPECT_EQ(native.text, nullptr);
        CleanUp(native); // a second clean-up finds nothing to free
    }
    // Any non-zero flag reads back as shown; a missing text reads as empty.
    EXPECT_TRUE(FromNative(NoticeInfoNative{-7, nullptr}).shown);
    // The null has to be tested for before a string is made from it, since building a std::string
    // from a null pointer is undefined behaviour.
    EXPECT_EQ(FromNative(NoticeInfoNative{-7, nullptr}).text, "");

    // This struct owns two texts. The clean-up has to release both, and each pointer is checked on
    // its own so that a forgotten one shows up.
    LocalVersionInfoNative local = ToNative(LocalVersionInfo{42, "4.2", "build 7"});
    EXPECT_EQ(local.version, 42);
    const LocalVersionInfo back = FromNative(local);
    EXPECT_EQ(back.version, 42);
    EXPECT_EQ(back.versionText, "4.2");
    EXPECT_EQ(back.versionText2, "build 7");
    CleanUp(local);
    EXPECT_EQ(local.versionText, nullptr);
    EXPECT_EQ(local.versionText2, nullptr);
}

// A version is exactly three numeric parts. Two or four parts, a letter, empty parts or a number
// with too many digits give the default AppVersion as a whole; the parts that could be read are
// not kept.
TEST_F(BootTexts, AppVersionAndNetworkHint)
{
    EXPECT_EQ(AppVersion::Parse("1.0.1"), (AppVersion{1, 0, 1}));
    for (const char* bad : {"1.0", "1.0.1.2", "1.x.1", "", "..", "1.0.99999999999"})
        EXPECT_EQ(AppVersion::Parse(bad), AppVersion{}) << bad;

    GameText::Instance().LoadFrom(std::string("<t><a key=\"boot_network_hint\" text=\"old\"/>"
                                              "<a key=\"boot_network_hint_settings\" text=\"new\"/></t>"));
    // The hint depends on a version number at the end of the system's name: 9.3 and 6.1 take the
    // old text, 10.2 and 11.0 the new one. "Windows 11.0 x" takes the old text because a word
    // follows the number, and "v.1" and "12a.0" do not count as versions.
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone OS 9.3", "old"}, {"iPhone OS 10.2", "new"}, {"Linux 6.1", "old"},  {"Windows 11.0 x", "old"},
        {"Windows 11.0", "new"},  {"No version", "old"},     {"Name v.1", "old"},   {"A 12a.0", "old"},
    };
    for (const auto& [os, expected] : cases)
    {
        host.os = os;
        EXPECT_EQ(GetNetworkHintText(), expected) << os;
    }
}

// The first GetEnumerator call answers null, meaning "use this object", and leaves it at state 0.
// The second call finds the object taken and hands out a separate one, which starts at state -2.
// Reset is refused with a logic_error.
TEST_F(BootTexts, EnumeratorIsTheObjectFirstThenAFreshCopy)
{
    auto sequence = FetchEntryText();
    EXPECT_EQ(sequence->GetEnumerator(), nullptr); // the object itself
    EXPECT_EQ(sequence->state, 0);
    auto copy = sequence->GetEnumerator();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->state, -2);
    EXPECT_THROW(sequence->Reset(), std::logic_error);
    // Compares addresses, not texts: both calls have to return a reference to the same object.
    EXPECT_EQ(&UpdateFlowUtility::VersionFolder(), &UpdateFlowUtility::VersionFolder());
    EXPECT_EQ(UpdateFlowUtility::VersionFolder(), Game::GameMain::kStreamingFolder);
    EXPECT_EQ(UpdateFlowUtility::VersionFolder(), Names::kPackagedFolder);
    EXPECT_EQ(UpdateFlowUtility::EmptyResult(), nullptr);
}

// Steps the routine by hand through its whole life: two busy polls give two steps that return
// true, and the third returns false. Reset throws at each stage and changes nothing, so the state
// stays 1 while running and is -1 after the end.
TEST_F(BootTexts, ProgressRoutineRefusesResetBeforeWhileAndAfterItRuns)
{
    host.patcher.busyPolls = 2;
    host.patcher.size = 1024;
    // The patcher has to be busy with a step before the routine is first moved, as the routine
    // goes on for as long as the patcher's polls say busy.
    host.patcher.StartStep(1, nullptr);
    auto view = std::make_shared<LoadingView>();
    UpdateFlowUtility::PatchProgressRoutine routine(view);
    EXPECT_THROW(routine.Reset(), std::logic_error);
    EXPECT_TRUE(routine.MoveNext());
    EXPECT_THROW(routine.Reset(), std::logic_error);
    EXPECT_EQ(routine.state, 1);
    // With a size of 1024 and two polls to go, the first poll reports half of it: 512 bytes are
    // shown in B and the total, having reached 1024, in KB.
    EXPECT_EQ(view->sizeLabel.text, "512.00 B / 1.00 KB");
    EXPECT_TRUE(routine.MoveNext()); // as if Reset had not been called
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_THROW(routine.Reset(), std::logic_error);
    EXPECT_EQ(routine.state, -1);
}

using BootConnect = BootFlowTest;

// Runs ConnectPrimary to its end for each configuration and checks the result, the stored host and
// the number of hint boxes. The limit of 400 frames leaves room for the time-out, which takes
// about 300.
TEST_F(BootConnect, Table)
{
    struct Case
    {
        const char* name;
        std::string server, active;
        int connectAfter;
        StepResult expected;
        const char* storedHost;
        size_t hintBoxes;
    };
    const Case cases[] = {
        {"connects", "host=\"h\" port=\"1\"", "", 3, StepResult::Ok, "h", 0},
        {"empty host", "host=\"\" port=\"1\"", "", 3, StepResult::Ok, "", 0},
        {"port 0", "host=\"h\" port=\"0\"", "", 3, StepResult::Ok, "", 0},
        {"alternate after a time-out", "host=\"h\" port=\"1\" alt_host=\"a\"", "", -1, StepResult::Failed, "", 0},
        {"stay offline", "host=\"h\" port=\"1\"", "offline=\"1\"", -1, StepResult::Ok, "h", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The configuration and the boot flow's statics outlive a test case. Without both resets a
        // case could read the sections or the stored host of the one before it.
        Game::ClientConfig::ResetForTests();
        Game::Boot::ResetForTests();
        WriteConfig(c.server, c.active);
        host.connected = false;
        host.boxes.clear();
        host.connectAfter = c.connectAfter;
        auto view = std::make_shared<LoadingView>();
        auto result = std::make_shared<GenericHolder<StepResult>>();
        auto stage = ConnectPrimary(view, result);
        const int frames = Drive(host, *stage);
        EXPECT_LT(frames, 400);
        EXPECT_EQ(result->value, c.expected);
        EXPECT_EQ(Statics().serverHost, c.storedHost);
        EXPECT_EQ(host.boxes.size(), c.hintBoxes);
    }
}

// The view is cleared and the result reset before the configuration is read, so a missing
// server section ends the stage with nothing of an earlier run left on screen.
TEST_F(BootConnect, MissingServerSectionRaisesAfterTheViewIsCleared)
{
    Files()["client_sections.xml"] = "<sections><demo><servers/></demo></sections>";
    Game::ClientConfig::ResetForTests();
    auto view = std::make_shared<LoadingView>();
    // The view and the result are given leftovers first: an active panel, a half-full bar, a text
    // and an Ok. On a fresh view the checks below would pass even if the stage cleared nothing.
    view->idlePanel.SetActive(true);
    view->progressBar.Set(0.5f);
    view->statusLabel.Set("old");
    auto result = std::make_shared<GenericHolder<StepResult>>();
    result->value = StepResult::Ok;
    auto stage = ConnectPrimary(view, result);
    EXPECT_THROW(stage->MoveNext(), Game::ConfigNullError);
    EXPECT_EQ(result->value, StepResult::None);
    EXPECT_FALSE(view->idlePanel.active);
    EXPECT_EQ(view->progressBar.value, 0.0f);
    EXPECT_EQ(view->statusLabel.text, "");
    EXPECT_TRUE(host.connects.empty());
}

// With neither an alternate host nor offline set, a time-out does not end the stage. It opens a
// box, waits for the answer, then connects again, and it ends once an attempt succeeds.
TEST_F(BootConnect, TimeOutWithoutASwitchShowsTheHintAndRetriesUntilConnected)
{
    host.connectAfter = -1;
    auto result = std::make_shared<GenericHolder<StepResult>>();
    auto stage = ConnectPrimary(std::make_shared<LoadingView>(), result);
    // 10 s of frames at 30 per second, then the hint.
    for (int i = 0; i < 301; ++i)
    {
        ASSERT_TRUE(stage->MoveNext());
        host.Frame();
    }
    ASSERT_TRUE(stage->MoveNext());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].style, 1);
    // The timed-out attempt is still open while the box is shown. It is aborted after the box is
    // answered, before the second attempt, which is why the count is 1 only after the Drive below.
    EXPECT_EQ(host.aborts, 0);
    // Has to be set before the box is answered: the retry then connects after two frames instead
    // of running into a second time-out.
    host.connectAfter = 2;
    host.answers = {1};
    EXPECT_LT(Drive(host, *stage), 20);
    EXPECT_EQ(host.aborts, 1);
    EXPECT_EQ(host.connects.size(), 2u);
    EXPECT_EQ(result->value, StepResult::Ok);
    EXPECT_EQ(Statics().serverPort, 7101);
    EXPECT_FALSE(host.warnings.empty());
}

// The alternate host is tried on alt_port, here 2, and not on the primary's port 1. The host and
// port are stored only after a connection: the failed attempt leaves serverHost empty even though
// the section has an offline attribute.
TEST_F(BootConnect, AlternateUsesItsOwnPortAndStoresOnlyWhenConnected)
{
    WriteConfig("host=\"h\" port=\"1\" alt_host=\"a\" alt_port=\"2\"", "offline=\"yes\"");
    Game::ClientConfig::ResetForTests();
    host.connectAfter = -1;
    auto stage = ConnectAlternate();
    Drive(host, *stage);
    ASSERT_EQ(host.connects.size(), 1u);
    EXPECT_EQ(host.connects[0], "a:2");
    EXPECT_EQ(Statics().serverHost, "");
    host.connectAfter = 1;
    auto again = ConnectAlternate();
    Drive(host, *again);
    EXPECT_EQ(Statics().serverHost, "a");
    EXPECT_EQ(Statics().serverPort, 2);
}

using BootServerList = BootFlowTest;

// Feeds CheckServerList one text per case. A usable list fills both entries, and a list without an
// alternate gives the primary for both (4 and 4). A malformed one is refused as a whole, with no
// entry taken from its readable parts.
TEST_F(BootServerList, ParsesTheListAndTakesTheUnusablePathForBrokenOnes)
{
    // The list number 9 is above the local 3: the primary entry applies.
    const std::string good = List("number=\"9\"", Entry(4, 2) + "<alternate " + Entry(5, 1) + "</alternate>");
    struct Case
    {
        const char* name;
        std::string text;
        std::string group;
        bool usable;
        int primary, alternate;
    };
    // The fifth case lacks only the notice element, which is enough to refuse the list. A list
    // number that is too large or not a number is refused too, rather than read as 0 or cut to the
    // largest value. A group that the list does not contain counts as a broken list.
    const Case cases[] = {
        {"good", good, "", true, 4, 5},
        {"no alternate", List("", Entry(4, 2)), "", true, 4, 4},
        {"group", "<root><g " + Entry(6, 1) + "</g></root>", "g", true, 6, 6},
        {"missing group", good, "nope", false, 0, 0},
        {"no notice", "<list version=\"4\" required=\"1\" app=\"1\"><build code=\"a\" date=\"b\"/>"
                      "<update kind=\"client\"/><servers/></list>",
         "", false, 0, 0},
        {"not xml", "<list", "", false, 0, 0},
        {"number too large", List("number=\"99999999999\"", Entry(4, 2)), "", false, 0, 0},
        {"number not a number", List("number=\"x\"", Entry(4, 2)), "", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::ClientConfig::ResetForTests();
        Game::Boot::ResetForTests();
        // The value attribute names the group to look for in the list, and an empty one means the
        // list's root. The file is written after the configuration's reset, so that the stage
        // reads this case's group.
        Files()["client.xml"] = "<client section=\"demo\" value=\"" + c.group + "\"/>";
        // While connected, the list is the host's listText; otherwise the stage downloads it.
        host.connected = true;
        host.listText = c.text;
        host.boxes.clear();
        auto notice = std::make_shared<GenericHolder<NoticeInfo>>();
        auto entry = std::make_shared<GenericHolder<std::optional<ServerEntry>>>();
        auto stage = CheckServerList(LocalVersionInfo{3, "3.0", "d"}, notice, entry);
        // The last argument is a limit. A routine still running at that point gives one more than
        // the limit, here 51, and one that ends in its first step gives 0.
        const int frames = Drive(host, *stage, 50);
        if (c.usable)
        {
            EXPECT_EQ(frames, 0);
            ASSERT_TRUE(Statics().primaryEntry && Statics().alternateEntry);
            EXPECT_EQ(Statics().primaryEntry->version, c.primary);
            EXPECT_EQ(Statics().alternateEntry->version, c.alternate);
            ASSERT_TRUE(entry->value);
            EXPECT_EQ(entry->value->version, c.primary);
            EXPECT_TRUE(host.boxes.empty());
        }
        else
        {
            // The list-error box without buttons, then the flow waits for good.
            EXPECT_EQ(frames, 51);
            EXPECT_FLOAT_EQ(stage->waitSeconds, kWaitForever);
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, Keys::kListError);
            EXPECT_EQ(host.boxes[0].style, 0);
        }
    }
}

// Checks how the list's attributes become the skip and force switches, that the notice reaches its
// holder, and which configuration section is active afterwards.
TEST_F(BootServerList, SwitchesNoticeAndActiveSection)
{
    struct Case
    {
        std::string attributes;
        bool skip, force;
    };
    // The local version is 3, so current="3" sets the skip switch just as skip="true" does, while
    // "4" and an empty value do not. Only the word "true" counts: "yes" leaves the switch off.
    // Force does not clear skip; both are stored, and CheckVersion weighs them.
    const Case cases[] = {
        {"skip=\"true\" ", true, false},   {"current=\"3\" ", true, false}, {"current=\"4\" ", false, false},
        {"current=\"\" ", false, false},   {"skip=\"yes\" ", false, false}, {"skip=\"true\" force=\"true\" ", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Game::Boot::ResetForTests();
        host.connected = true;
        host.listText = "<list " + c.attributes + Shown(Entry(4, 2)) + "</list>";
        auto notice = std::make_shared<GenericHolder<NoticeInfo>>();
        auto stage = CheckServerList(LocalVersionInfo{3, "3.0", "d"}, notice,
                                     std::make_shared<GenericHolder<std::optional<ServerEntry>>>());
        EXPECT_EQ(Drive(host, *stage), 0);
        EXPECT_EQ(Statics().skipUpdate, c.skip);
        EXPECT_EQ(Statics().forceUpdate, c.force);
        EXPECT_TRUE(notice->value.shown);
        EXPECT_EQ(notice->value.text, "Closed");
    }
    // The applied node's section is active now: the patcher reads its attributes.
    ASSERT_NE(Game::ClientConfig::GetActiveSection(), nullptr);
    EXPECT_NE(Game::ClientConfig::GetActiveSection()->Attribute("patch_name"), nullptr);
    EXPECT_NE(Game::ClientConfig::GetActiveSection(), Game::ClientConfig::GetSection("servers"));

    // An applied node without a section of its own is still usable: the group's own section is
    // active again.
    Game::Boot::ResetForTests();
    host.boxes.clear();
    std::string bare = Entry(4, 2);
    // Cuts the servers element out of the entry. The section string begins at that element, so the
    // position of "/>" in it, plus 2 for those two characters, is the element's full length and
    // fits as the count for erase.
    const std::string section = bare.substr(bare.find("<servers "));
    bare.erase(bare.find("<servers "), section.find("/>") + 2);
    host.listText = "<list " + bare + "</list>";
    auto stage = CheckServerList(LocalVersionInfo{3, "3.0", "d"}, std::make_shared<GenericHolder<NoticeInfo>>(),
                                 std::make_shared<GenericHolder<std::optional<ServerEntry>>>());
    EXPECT_EQ(Drive(host, *stage), 0);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(Game::ClientConfig::GetActiveSection(), Game::ClientConfig::GetSection("servers"));
}

TEST_F(BootServerList, DownloadsTheListWhenNotConnectedAndRetriesBehindTheHint)
{
    host.connected = false;
    auto notice = std::make_shared<GenericHolder<NoticeInfo>>();
    auto stage = CheckServerList(LocalVersionInfo{3, "3.0", "d"}, notice,
                                 std::make_shared<GenericHolder<std::optional<ServerEntry>>>());
    EXPECT_TRUE(stage->MoveNext());
    ASSERT_EQ(host.boxes.size(), 1u); // the download failed: the hint
    ASSERT_EQ(host.downloadUrls.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The address
    // goes on after the question mark, and that part is left unchecked.
    EXPECT_EQ(host.downloadUrls[0].rfind("http://list/servers.xml?", 0), 0u);
    host.downloads["http://list/servers.xml"] = List("number=\"2\"", Entry(3, 1));
    host.answers = {1};
    EXPECT_LT(Drive(host, *stage), 10);
    EXPECT_EQ(host.downloadUrls.size(), 2u);
    EXPECT_EQ(Statics().listNumber, 2);
    // Local 3 reaches the list number 2: the build is current and the flag file written.
    EXPECT_TRUE(IsBuildCurrent());
    EXPECT_FALSE(NeedsUpdateCheck());
    EXPECT_TRUE(Game::BootFlow::IsUpdateFlagSet(host.DataFolder()));
}

// Local version 3 reaches the list number 2, so the build is current and the alternate entry,
// version 5, applies instead of the primary's 4. That choice must not depend on whether the flag
// could be saved.
TEST_F(BootServerList, ACurrentBuildAppliesTheAlternateEntryEvenWhenTheFlagFileCannotBeWritten)
{
    // A plain file where the flag folder belongs: the flag file cannot be written.
    std::ofstream(host.data / Game::ConfigText::kFlagFolder) << "in the way";
    host.connected = true;
    host.listText = List("number=\"2\"", Entry(4, 2) + "<alternate " + Entry(5, 1) + "</alternate>");
    auto entry = std::make_shared<GenericHolder<std::optional<ServerEntry>>>();
    auto stage = CheckServerList(LocalVersionInfo{3, "3.0", "d"}, std::make_shared<GenericHolder<NoticeInfo>>(), entry);
    EXPECT_EQ(Drive(host, *stage), 0);
    // The two checks differ on purpose: this one looks in the data folder, where the write failed,
    // while UpdateFlagSet still answers true for the running flow.
    EXPECT_FALSE(Game::BootFlow::IsUpdateFlagSet(host.DataFolder()));
    EXPECT_TRUE(UpdateFlagSet());
    ASSERT_TRUE(entry->value);
    EXPECT_EQ(entry->value->version, 5);
}

TEST_F(BootServerList, UnsupportedListTypeIsAnError)
{
    Files()["client_sections.xml"] = "<sections><demo><login host=\"h\" port=\"1\"/><servers/>"
                                     "<serverlist kind=\"ftp\" url=\"x\"/></demo></sections>";
    auto stage = FetchServerListText(std::make_shared<GenericHolder<bool, std::string>>());
    EXPECT_THROW(stage->MoveNext(), std::runtime_error);
    // The exception ends the routine. Moving it again returns false; it neither throws a second
    // time nor tries the list again.
    EXPECT_FALSE(stage->MoveNext());
}

// The entry text is kept as downloaded, line break included. A failed download and an entry
// without an address both give an empty text and a warning, and neither one throws.
TEST_F(BootServerList, EntryTextDownloadsUnchangedAndFailsToEmpty)
{
    // FetchEntryText takes its address from the entry that applies, so CheckServerList has to run
    // first to read the list and store that entry.
    auto run = [this](const std::string& optional) {
        Game::Boot::ResetForTests();
        host.connected = true;
        host.listText = List("", Entry(3, 1, "client", "", optional));
        auto list = CheckServerList(LocalVersionInfo{3, "3.0", "d"}, std::make_shared<GenericHolder<NoticeInfo>>(),
                                    std::make_shared<GenericHolder<std::optional<ServerEntry>>>());
        Drive(host, *list);
        auto stage = FetchEntryText();
        Drive(host, *stage);
    };
    host.downloads["http://web/entry.txt"] = std::string("Welcome\nsecond line");
    run("<optional url=\"http://web/entry.txt\"/>");
    EXPECT_EQ(GetEntryText(), "Welcome\nsecond line");
    EXPECT_EQ(host.downloadUrls.back(), "http://web/entry.txt");
    EXPECT_TRUE(host.Logged("boot: entry text Welcome"));
    run("<optional url=\"http://web/missing.txt\"/>");
    EXPECT_EQ(GetEntryText(), "");
    EXPECT_FALSE(host.warnings.empty());
    // Cleared so that the count of 1 below belongs to the last run alone, where the entry has no
    // optional element.
    host.warnings.clear();
    run("");
    EXPECT_EQ(GetEntryText(), "");
    EXPECT_EQ(host.warnings.size(), 1u);
}

using BootVersion = BootFlowTest;

// What a version check leaves behind. The holders are shared with the stage, which writes into
// them, and the stage is kept so that a test can still read its waitSeconds after the run.
struct VersionRun
{
    std::shared_ptr<GenericHolder<StepResult>> result = std::make_shared<GenericHolder<StepResult>>();
    std::shared_ptr<GenericHolder<NoticeInfo>> notice = std::make_shared<GenericHolder<NoticeInfo>>();
    std::unique_ptr<BootRoutine> stage;
    int frames = 0;
};

// Runs CheckVersion over a connected host, so the given text is used as the list and nothing is
// downloaded. When the frame limit is reached the stage is left where it stands, which lets a test
// look at a flow that is still waiting.
VersionRun RunVersion(FakeHost& host, const std::string& list, int frames = 200)
{
    host.connected = true;
    host.listText = list;
    VersionRun run;
    auto view = std::make_shared<LoadingView>();
    run.stage = CheckVersion(view, run.result, run.notice);
    run.frames = Drive(host, *run.stage, frames);
    // Lets the tests read the labels after this function's own pointer is gone.
    host.view = view;
    return run;
}

// Local 3 equals the list's 3, so no update is offered and the leftovers of an earlier update are
// deleted. The result stays None: here that means nothing had to be decided, not that the stage
// failed.
TEST_F(BootVersion, EqualVersionsClearTheUpdateFolderAndLeaveTheResultNone)
{
    std::filesystem::create_directories(host.data / "update");
    std::ofstream(host.data / "update" / "old.bin") << "x";
    VersionRun run = RunVersion(host, List("", Entry(3, 1)));
    EXPECT_EQ(run.frames, 0);
    EXPECT_EQ(run.result->value, StepResult::None);
    EXPECT_FALSE(std::filesystem::exists(host.data / "update" / "old.bin"));
    EXPECT_EQ(GameText::Instance().appVersion, (AppVersion{1, 0, 1}));
    EXPECT_EQ(host.view->localVersionLabel.text, "3.0");
    EXPECT_EQ(host.view->serverVersionLabel.text, "3.0");
    EXPECT_TRUE(host.Logged("boot: server list 3, local 3"));
    EXPECT_TRUE(host.confirmTitles.empty());
}

// With skip alone, version 5 is not even offered to local 3. With force as well, the offer is made
// in spite of skip; declining it still ends Ok, because local 3 is not below the required 1.
TEST_F(BootVersion, SkipEndsSkippedUnlessForced)
{
    VersionRun skipped = RunVersion(host, "<list skip=\"true\" " + Entry(5, 1) + "</list>");
    EXPECT_EQ(skipped.result->value, StepResult::Skipped);
    EXPECT_TRUE(host.confirmTitles.empty());
    host.confirmations = {false};
    VersionRun forced = RunVersion(host, "<list skip=\"true\" force=\"true\" " + Entry(5, 1) + "</list>");
    EXPECT_EQ(host.confirmTitles.size(), 1u);
    EXPECT_EQ(forced.result->value, StepResult::Ok);
}

// An offer may be declined only from the required version up. Local 3 meets a required 3 and goes
// on with Ok; below a required 4 it gets the "update required" box, and answering that leads back
// to the offer. The {0} in the offer is replaced by the entry's version text, "5.0".
TEST_F(BootVersion, DeclinedAboveTheRequiredVersionGoesOnBelowItAsksAgain)
{
    GameText::Instance().LoadFrom(std::string("<t><a key=\"boot_update_offer\" text=\"Get {0}?\"/></t>"));
    host.confirmations = {false};
    VersionRun above = RunVersion(host, List("", Entry(5, 3)));
    EXPECT_EQ(above.result->value, StepResult::Ok);
    ASSERT_EQ(host.confirmTitles.size(), 1u);
    EXPECT_EQ(host.confirmTitles[0], "Get 5.0?");

    host.confirmTitles.clear();
    host.confirmations = {false, false};
    // One answer for two boxes: the first box is closed and the offer is declined again, then the
    // second box stays open. That gives two offers, two boxes and a stage still running at the
    // limit.
    host.answers = {1};
    VersionRun below = RunVersion(host, List("", Entry(5, 4)), 60);
    EXPECT_EQ(below.frames, 61); // still asking
    EXPECT_EQ(host.confirmTitles.size(), 2u);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, Keys::kUpdateRequired);
    EXPECT_EQ(host.boxes[0].style, 1);
}

// When the alternate entry requires more than the local version but the primary does not,
// declining the offer leads to a question about going back. Answer 2 accepts, the flag file is
// written as false and the stage ends Ok instead of asking again.
TEST_F(BootVersion, ReturnToTheMainLineWritesTheFlagFalse)
{
    Game::BootFlow::WriteUpdateFlag(host.DataFolder(), true);
    host.confirmations = {false};
    host.answers = {2};
    // The alternate entry applies (flag set); local 3 is below its required 4, not below the
    // primary's 2, and the list number 9 is not reached.
    VersionRun run = RunVersion(host, List("number=\"9\"", Entry(5, 2) + "<alternate " + Entry(6, 4) + "</alternate>"));
    EXPECT_EQ(run.result->value, StepResult::Ok);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, Keys::kReturnToMain);
    EXPECT_EQ(host.boxes[0].style, 2);
    EXPECT_FALSE(Game::BootFlow::IsUpdateFlagSet(host.DataFolder()));
}

// An accepted update of the kind "client" with a download address opens a "not supported" box.
// Once that is closed the result is Failed, and a second box without buttons holds the flow for
// good, so the game does not start after a failed update.
TEST_F(BootVersion, AcceptedUpdateThatFailsStopsWithTheMessage)
{
    host.confirmations = {true};
    host.answers = {1}; // closes the full client's "not supported" box
    VersionRun run = RunVersion(host, List("", Entry(5, 1, "client", "http://x/client.bin")), 40);
    EXPECT_EQ(run.frames, 41);
    EXPECT_EQ(run.result->value, StepResult::Failed);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, Keys::kNotSupported);
    EXPECT_EQ(host.boxes[1].text, Keys::kUpdateFailed);
    EXPECT_EQ(host.boxes[1].style, 0);
    EXPECT_FLOAT_EQ(run.stage->waitSeconds, kWaitForever);
    EXPECT_EQ(host.view->statusLabel.text, Keys::kNotSupportedStatus);
}

using BootSequence = BootFlowTest;

// Runs the whole sequence on the simplest path: the connection succeeds, local 3 equals the list's
// version, and the three patcher steps each return 0. The packaged client version 1.2.3 has to
// reach the patcher's settings before it starts.
TEST_F(BootSequence, RunsEveryStageAndHandsOver)
{
    host.connectAfter = 2;
    host.listText = List("number=\"3\"", Entry(3, 1, "client", "", "<optional url=\"http://web/entry.txt\"/>"));
    host.downloads["http://web/entry.txt"] = std::string("Welcome");
    host.patcher.results = {0, 0, 0};
    Files()["packages/client_version.xml"] = "<client version=\"1.2.3\"/>";
    auto sequence = StartupSequence();
    EXPECT_LT(Drive(host, *sequence), 100);
    EXPECT_TRUE(host.Logged("boot: connected 127.0.0.1:7101"));
    EXPECT_TRUE(host.Logged("boot: server list 3, local 3"));
    EXPECT_TRUE(host.Logged("boot: patch done 1.0.1 (result 0)"));
    EXPECT_EQ(GetEntryText(), "Welcome");
    EXPECT_EQ(host.patcher.started, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host.patcher.settings.clientVersion, (AppVersion{1, 2, 3}));
    EXPECT_EQ(host.patcher.settings.texts[6], "demo");
    EXPECT_EQ(host.despawned, 1);
    EXPECT_EQ(host.despawnedAll, 1);
    // Each element is the number of despawns counted at the time of an unload. A single 1
    // therefore shows both that there was one unload and that the despawn came before it.
    EXPECT_EQ(host.unloadedAfterDespawns, std::vector<int>{1}) << "unloaded once, after the despawn";
    ASSERT_GE(host.analytics.size(), 3u);
    EXPECT_EQ(host.analytics[0], "boot_connected 127.0.0.1:7101");
    EXPECT_EQ(host.analytics[1], "boot_started");
    EXPECT_FALSE(NeedsUpdateCheck());
}

// When the primary times out, the sequence goes on to the alternate host by itself. No alt_port is
// given, so the primary's port 1 is used: "a:1". A light start leaves out the version check, but
// the three patcher steps still run.
TEST_F(BootSequence, AlternateConnectionAndLightStart)
{
    WriteConfig("host=\"h\" port=\"1\" alt_host=\"a\"");
    host.connectAfter = -1;
    host.lightStart = true;
    host.checkOnly = false;
    host.listText = List("", "skip=\"true\" " + Entry(3, 1));
    Files()["packages/client_version.xml"] = "<client version=\"1.0.0\"/>";
    auto sequence = StartupSequence();
    // The primary times out (10 s), the alternate connects.
    for (int i = 0; i < 305 && host.connects.size() < 2; ++i)
    {
        ASSERT_TRUE(sequence->MoveNext());
        host.Frame();
    }
    ASSERT_EQ(host.connects.size(), 2u);
    EXPECT_EQ(host.connects[1], "a:1");
    host.connectAfter = 1;
    // The attempt under way was started with connectAfter at -1, so it is started again here with
    // the new value. This call is recorded as a connect too, and the entry is taken off again so
    // that the list holds only the sequence's own attempts.
    host.StartConnect("a", 1); // the alternate's attempt completes next frame
    host.connects.pop_back();
    EXPECT_LT(Drive(host, *sequence), 50);
    EXPECT_EQ(Statics().serverHost, "a");
    // Light start: no version check (nothing asked), checkOnly from the game only.
    EXPECT_TRUE(host.confirmTitles.empty());
    EXPECT_EQ(host.patcher.started, (std::vector<int>{1, 2, 3}));
}

// A missing view is not worked around: the sequence throws in its first step.
TEST_F(BootSequence, NoLoadingViewEndsTheSequenceWithANullReference)
{
    host.noPrefab = true;
    host.connected = true;
    auto sequence = StartupSequence();
    EXPECT_THROW(sequence->MoveNext(), tressel::ManagedException);
    EXPECT_TRUE(host.connects.empty()) << "nothing after the spawn runs";
}

// The entry's version equals the local one, so nothing but the notice can hold the flow. Its text
// goes to the host, the loading view is hidden, and the patcher is not started in the 30 frames
// given.
TEST_F(BootSequence, ShownNoticeBlocksForGood)
{
    host.connected = true;
    host.listText = List("", Shown(Entry(3, 1)));
    auto sequence = StartupSequence();
    EXPECT_EQ(Drive(host, *sequence, 30), 31);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], "Closed");
    EXPECT_FALSE(host.view->self.active);
    EXPECT_TRUE(host.patcher.started.empty());
}
// Checks that LightStart reads optionA of the current GameMain on each call and ignores optionB.
TEST(BootPlayerHost, LightStartIsTheGamesFirstLaunchOption)
{
    tressel::Initialize("Boot Tests");
    Game::GameMain game;
    Game::GameMain::instance = &game;
    game.optionA = true;
    EXPECT_TRUE(PlayerBootHost().LightStart());
    game.optionA = false;
    game.optionB = true; // another option is not the light start
    EXPECT_FALSE(PlayerBootHost().LightStart());
    // The game object is local to this test, so the global pointer has to be cleared before it
    // goes out of scope. Clearing it here also sets up the null case that follows.
    Game::GameMain::instance = nullptr;
    // No game main behaviour: a null-reference error, which ends the sequence.
    EXPECT_THROW(PlayerBootHost().LightStart(), tressel::ManagedException);
    EXPECT_THROW(PlayerBootHost().CheckOnly(), tressel::ManagedException);
}

// The spawn hook's result decides what SpawnLoadingView returns: false gives a null pointer, true
// gives a view.
TEST(BootPlayerHost, AMissingLoadingViewPrefabGivesNoView)
{
    // The hook is shared by the whole process, so the old one is put back at the end; otherwise
    // later tests would spawn their views through the replacement.
    auto saved = LoadingViewHooks::spawn;
    LoadingViewHooks::spawn = [](LoadingView&) { return false; };
    EXPECT_EQ(PlayerBootHost().SpawnLoadingView(), nullptr);
    LoadingViewHooks::spawn = [](LoadingView&) { return true; };
    EXPECT_NE(PlayerBootHost().SpawnLoadingView(), nullptr);
    LoadingViewHooks::spawn = saved;
}
} // namespace
} // namespace BootTest
