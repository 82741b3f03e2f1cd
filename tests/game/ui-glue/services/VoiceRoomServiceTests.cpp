/*
 * Steps the voice room service one Update at a time against the voice kit, whose answers and
 * completions the tests set by hand. A join or leave that is neither queued nor refused goes to
 * the kit at once; a later poll reports its completion, and the result is held for three more
 * updates before its handler runs. The fixture writes each handled result as a text line and
 * compares the kit's transcript to see which calls were made. Service and kit outlive a single
 * test, so both are reset around each one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/ui-glue/services/VoiceRoomService.h"
#include "platform/services/VoiceChatKit.h"

namespace VoiceRoomServiceTests
{
namespace Voice = Game::VoiceRoomService;
using Game::VoiceRoomState;

// The service on the kit stand-in with a hand-driven clock; every delivered result is a line.
class VoiceRoomTest : public ::testing::Test
{
protected:
    // Some tests also call this by hand to start over halfway. The resets come first so that they
    // cannot undo the clock, sink and handlers installed after them.
    void SetUp() override
    {
        Kit().Reset();
        Voice::ResetForTests();
        log.clear();
        results.clear();
        Voice::SetClock([this] { return now; });
        Voice::SetLogSink([this](const std::string& line) { log.push_back(line); });
        Voice::SetJoinResultHandler([this](int32_t code, const std::string& room, int32_t member) {
            results.push_back("join " + std::to_string(code) + " " + room + " " + std::to_string(member));
        });
        Voice::SetQuitResultHandler([this](int32_t code, const std::string& room, int32_t member) {
            results.push_back("quit " + std::to_string(code) + " " + room + " " + std::to_string(member));
        });
    }
    void TearDown() override
    {
        // Reset while the fixture still exists, because the clock, sink and handlers capture
        // `this`.
        Voice::ResetForTests();
        Kit().Reset();
    }
    static Platform::VoiceChatKit& Kit() { return Platform::VoiceChatKit::GetEngine(); }
    void Init()
    {
        // A failed ASSERT ends only this helper, not the calling test. Clearing the transcript
        // afterwards lets tests list just the calls made after start-up.
        ASSERT_EQ(Voice::Init("app-id", "app-key-secret", "open-id-secret"), 0);
        Kit().ClearTranscript();
    }
    // Updates until something is delivered (at most `limit`); answers how many it took.
    int UpdatesUntilResult(int limit = 10)
    {
        // Watches `results`, which only the handlers fill, so a delivery with no handler set is
        // not counted. The count starts at 1, and -1 means the limit passed without a result.
        const size_t before = results.size();
        for (int i = 1; i <= limit; ++i)
        {
            Voice::Update();
            if (results.size() != before)
                return i;
        }
        return -1;
    }

    double now = 100.0;
    std::vector<std::string> log;
    std::vector<std::string> results;
};

// Before Init, the room, microphone, speaker and server calls are turned away without reaching the
// kit. EnableMicTuning differs: it answers 0 even then.
TEST_F(VoiceRoomTest, OperationsBeforeInitAnswerTenAndInitKeepsItsCredentialsOutOfTheLog)
{
    EXPECT_EQ(Voice::JoinTeamRoom("t"), Voice::kNoEngine);
    EXPECT_EQ(Voice::LeaveRoom(), Voice::kNoEngine);
    EXPECT_EQ(Voice::OpenMic(), Voice::kNoEngine);
    EXPECT_EQ(Voice::CloseSpeaker(), Voice::kNoEngine);
    EXPECT_EQ(Voice::SetServerAddress("x"), Voice::kNoEngine);
    EXPECT_EQ(Voice::EnableMicTuning(), 0);
    EXPECT_TRUE(Kit().Transcript().empty());

    EXPECT_EQ(Voice::Init("app-id", "app-key-secret", "open-id-secret"), 0);
    EXPECT_EQ(Kit().Transcript(), (std::vector<std::string>{"SetAppInfo", "Init", "SetMode 0"}));
    EXPECT_EQ(Kit().AppId(), "app-id");
    for (const std::string& line : log)
    {
        EXPECT_EQ(line.find("app-id"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    // A second Init renews the app info only.
    Kit().ClearTranscript();
    // The kit's 77 is handed back, yet the service stays initialised: the join below fails for its
    // empty name, not with kNoEngine.
    Kit().SetAnswer("SetAppInfo", 77);
    EXPECT_EQ(Voice::Init("a", "b", "c"), 77);
    EXPECT_EQ(Kit().Transcript(), std::vector<std::string>{"SetAppInfo"});
    EXPECT_EQ(Voice::JoinTeamRoom(""), Voice::kEmptyName);
}

// Init makes its three kit calls in order and returns the first non-zero answer without making the
// rest. If the kit's Init answers 6, SetMode is not called and 6 comes back.
TEST_F(VoiceRoomTest, InitStopsAtTheFirstKitFailure)
{
    struct Case
    {
        const char* operation;
        int32_t code;
        std::vector<std::string> transcript;
    };
    const Case cases[] = {
        {"SetAppInfo", 5, {"SetAppInfo"}},
        {"Init", 6, {"SetAppInfo", "Init"}},
        {"SetMode", 7, {"SetAppInfo", "Init", "SetMode 0"}},
    };
    for (const Case& c : cases)
    {
        Kit().Reset();
        Voice::ResetForTests();
        Kit().SetAnswer(c.operation, c.code);
        EXPECT_EQ(Voice::Init("a", "b", "c"), c.code) << c.operation;
        EXPECT_EQ(Kit().Transcript(), c.transcript) << c.operation;
        // Not initialised: the next Init goes through the kit again.
        Kit().SetAnswer(c.operation, 0);
        Kit().ClearTranscript();
        EXPECT_EQ(Voice::Init("a", "b", "c"), 0) << c.operation;
        EXPECT_EQ(Kit().Transcript().size(), 3u) << c.operation;
    }
}

// Update 1 polls, learns of the completion and opens the speaker; updates 2 and 3 only poll;
// update 4 delivers the result and polls again. Hence four polls in the transcript, and 3 from
// UpdatesUntilResult after the first update.
TEST_F(VoiceRoomTest, AJoinIsDeliveredOnTheThirdUpdateAfterThePollThatReportedIt)
{
    Init();
    EXPECT_EQ(Voice::JoinTeamRoom("team-7"), 0);
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Joining);
    Voice::Update(); // this poll reports the completion
    EXPECT_EQ(UpdatesUntilResult(), 3);
    EXPECT_EQ(results, std::vector<std::string>{"join 1 team-7 1"});
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::InRoom);
    EXPECT_EQ(Kit().Transcript(), (std::vector<std::string>{"JoinTeamRoom team-7 15000", "Poll", "OpenSpeaker",
                                                            "Poll", "Poll", "Poll"}));
    EXPECT_EQ(Voice::JoinTeamRoom("other"), Voice::kBusy);
}

// Once the kit completes a join with 1, the service is in the room even if the speaker or
// microphone then fails; only the result code tells (11, 12 or 13). Other completions end in Idle,
// with 2 turned into 4 and 5 passed on. A join call the kit refuses is answered directly and never
// reaches the handler: 8194 becomes 4, while 77 stays 77.
TEST_F(VoiceRoomTest, JoinOutcomesMapTheKitsCodes)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        const char* answers;     // operation=code pairs set on the kit
        int32_t completion;      // the kit's join completion
        int32_t requestResult;   // what the join call answers
        int32_t callbackCode;    // -1: no callback
        VoiceRoomState after;
    };
    const Case cases[] = {
        {"team joined", Game::VoiceRoomKind::Team, "", 1, 0, 1, VoiceRoomState::InRoom},
        {"speaker joined", Game::VoiceRoomKind::NationalSpeaker, "", 1, 0, 1, VoiceRoomState::InRoom},
        {"speaker, mic refused", Game::VoiceRoomKind::NationalSpeaker, "OpenMic=8196", 1, 0, 11, VoiceRoomState::InRoom},
        {"speaker, mic failed", Game::VoiceRoomKind::NationalSpeaker, "OpenMic=9", 1, 0, 12, VoiceRoomState::InRoom},
        {"speaker failed", Game::VoiceRoomKind::Team, "OpenSpeaker=9", 1, 0, 13, VoiceRoomState::InRoom},
        {"completion 2", Game::VoiceRoomKind::Team, "", 2, 0, 4, VoiceRoomState::Idle},
        {"completion 5", Game::VoiceRoomKind::NationalListener, "", 5, 0, 5, VoiceRoomState::Idle},
        {"kit refuses 8194", Game::VoiceRoomKind::Team, "JoinTeamRoom=8194", 1, 4, -1, VoiceRoomState::Idle},
        {"kit refuses 77", Game::VoiceRoomKind::NationalListener, "JoinNationalRoom=77", 1, 77, -1, VoiceRoomState::Idle},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own reset, so no kit answer or room state carries over to the next.
        SetUp();
        Init();
        const std::string answers = c.answers;
        if (!answers.empty())
        {
            const size_t equals = answers.find('=');
            Kit().SetAnswer(answers.substr(0, equals), std::stoi(answers.substr(equals + 1)));
        }
        Kit().SetJoinCompletion(c.completion);
        int32_t r = c.kind == Game::VoiceRoomKind::Team              ? Voice::JoinTeamRoom("r")
                    : c.kind == Game::VoiceRoomKind::NationalSpeaker ? Voice::JoinNationalSpeaker("r")
                                                                     : Voice::JoinNationalListener("r");
        EXPECT_EQ(r, c.requestResult) << c.name;
        const int took = UpdatesUntilResult();
        if (c.callbackCode < 0)
            EXPECT_EQ(took, -1) << c.name;
        else
        {
            EXPECT_EQ(took, 4) << c.name;
            ASSERT_EQ(results.size(), 1u) << c.name;
            // Position 5 is just past `join `, so the search finds the space after the code: `join
            // 11 r 1` is cut to `join 11`.
            EXPECT_EQ(results[0].substr(0, results[0].find(' ', 5)), "join " + std::to_string(c.callbackCode))
                << c.name << ": " << results[0];
        }
        EXPECT_EQ(Voice::GetState(), c.after) << c.name;
        TearDown();
    }
}

// The role reaches the kit as a number, 2 for a listener and 1 for a speaker. A listener's OpenMic
// is refused by the service itself, without a kit call.
TEST_F(VoiceRoomTest, NationalRoomsPassTheirRoleAndOnlySpeakerAndTeamRoomsOpenTheMicrophone)
{
    Init();
    Voice::JoinNationalListener("n");
    EXPECT_EQ(Kit().Transcript(), std::vector<std::string>{"JoinNationalRoom n 2 15000"});
    Kit().ClearTranscript();
    EXPECT_EQ(Voice::OpenMic(), Voice::kMicRefused);
    EXPECT_TRUE(Kit().Transcript().empty());

    SetUp();
    Init();
    // Asking for tuning sends nothing yet; the two invokes follow OpenMic once the speaker has
    // joined.
    Voice::EnableMicTuning();
    Voice::JoinNationalSpeaker("s");
    UpdatesUntilResult();
    EXPECT_EQ(Kit().Transcript(),
              (std::vector<std::string>{"JoinNationalRoom s 1 15000", "Poll", "OpenSpeaker", "OpenMic",
                                        "invoke 5016 1 0", "invoke 5004 32000 0", "Poll", "Poll", "Poll"}));
}

TEST_F(VoiceRoomTest, LeavingAndTheSixteenSecondTimeout)
{
    Init();
    EXPECT_EQ(Voice::LeaveRoom(), Voice::kEmptyName);
    Voice::JoinTeamRoom("t");
    UpdatesUntilResult();
    Kit().SetQuitCompletion(-1); // the kit never confirms
    EXPECT_EQ(Voice::LeaveRoom(), 0);
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Leaving);
    EXPECT_EQ(UpdatesUntilResult(5), -1);
    // Ends the wait by the service's own clock. The result then comes on the third update, one
    // sooner than when a poll must first report it, and has the code 6 of a confirmed leave.
    now += 16.5;
    EXPECT_EQ(UpdatesUntilResult(), 3);
    EXPECT_EQ(results.back(), "quit 6 t 1");
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Idle);
    EXPECT_EQ(Voice::LeaveRoom(), Voice::kEmptyName);

    // A quit the kit refuses goes back to idle at once; a quit completed with another code
    // returns to the room.
    Voice::JoinTeamRoom("u");
    UpdatesUntilResult();
    Kit().SetAnswer("QuitRoom", 3001);
    EXPECT_EQ(Voice::LeaveRoom(), 3001);
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Idle);
    Kit().SetAnswer("QuitRoom", 0);
    Voice::JoinTeamRoom("v");
    UpdatesUntilResult();
    Kit().SetQuitCompletion(9);
    Voice::LeaveRoom();
    UpdatesUntilResult();
    EXPECT_EQ(results.back(), "quit 9 v 0");
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::InRoom);
    EXPECT_EQ(Voice::LeaveRoom(), 0);
}

// A delivery with a handler goes on to poll in the same update, and that poll already reports the
// request the delivery has just started. So the quit of `a` takes four updates, but the join and
// the quit of `b` that follow take three each.
TEST_F(VoiceRoomTest, QueuedJoinsAndLeavesAskedForWhileJoining)
{
    Init();
    Voice::JoinTeamRoom("a");
    UpdatesUntilResult();
    Voice::LeaveRoom();
    EXPECT_EQ(Voice::JoinTeamRoom("b"), Voice::kQueued);
    EXPECT_EQ(UpdatesUntilResult(), 4);
    EXPECT_EQ(results.back(), "quit 6 a 0");
    // Delivering the quit started the queued join.
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Joining);
    EXPECT_EQ(Voice::CurrentRoom().roomName, "b");

    // The kit has already completed this join, but the state stays Joining until the result is
    // delivered, so the leave is remembered instead of sent.
    EXPECT_EQ(Voice::LeaveRoom(), Voice::kLeaveAfterJoin);
    EXPECT_EQ(Voice::JoinTeamRoom("c"), Voice::kQueued);
    EXPECT_EQ(UpdatesUntilResult(), 3);
    EXPECT_EQ(results.back(), "join 1 b 2");
    // The leave started when the join result was delivered (the same update's poll reported
    // it); the join queued behind it starts once the leave is delivered.
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Leaving);
    EXPECT_EQ(UpdatesUntilResult(), 3);
    EXPECT_EQ(results.back(), "quit 6 b 0");
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Joining);
    EXPECT_EQ(Voice::CurrentRoom().roomName, "c");
}

// A missing handler does not hold back the state change; it only makes Update return before its
// poll.
TEST_F(VoiceRoomTest, AResultWithoutAHandlerEndsTheUpdateThatDeliversIt)
{
    Init();
    Voice::SetJoinResultHandler(nullptr);
    Voice::SetQuitResultHandler(nullptr);
    Voice::JoinTeamRoom("a");
    for (int i = 0; i < 3; ++i)
        Voice::Update();
    Kit().ClearTranscript();
    Voice::Update(); // delivers the join: no handler, no poll
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::InRoom);
    EXPECT_TRUE(Kit().Transcript().empty());
    Voice::Update();
    EXPECT_EQ(Kit().Transcript(), std::vector<std::string>{"Poll"});

    Voice::LeaveRoom();
    for (int i = 0; i < 3; ++i)
        Voice::Update();
    Kit().ClearTranscript();
    Voice::Update(); // delivers the quit
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Idle);
    EXPECT_TRUE(Kit().Transcript().empty());
    EXPECT_TRUE(results.empty());
}

// The state has already changed when the exception leaves Update, and the result is used up
// although its handler failed. Later updates poll as usual, and the new handler is not called for
// it.
TEST_F(VoiceRoomTest, AThrowingHandlerStopsItsUpdateAndItsResultIsNotDeliveredAgain)
{
    Init();
    Voice::JoinTeamRoom("a");
    UpdatesUntilResult();
    Voice::SetQuitResultHandler([](int32_t, const std::string&, int32_t) { throw std::runtime_error("boom"); });
    Voice::LeaveRoom();
    for (int i = 0; i < 3; ++i)
        Voice::Update();
    Kit().ClearTranscript();
    EXPECT_THROW(Voice::Update(), std::runtime_error);
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Idle);
    EXPECT_TRUE(Kit().Transcript().empty());
    std::vector<std::string> seen;
    Voice::SetQuitResultHandler([&](int32_t code, const std::string&, int32_t) { seen.push_back(std::to_string(code)); });
    for (int i = 0; i < 5; ++i)
        Voice::Update();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Kit().Transcript().size(), 5u);
}

TEST_F(VoiceRoomTest, ALeaveAskedForWhileJoiningIsForgottenOnceDeliveredEvenWithoutAJoinHandler)
{
    Init();
    Voice::SetJoinResultHandler(nullptr);
    Voice::JoinTeamRoom("a");
    EXPECT_EQ(Voice::LeaveRoom(), Voice::kLeaveAfterJoin);
    // The join is delivered on update 4, which has no handler and so ends without a poll. The quit
    // is reported on update 5 and delivered on update 8.
    EXPECT_EQ(UpdatesUntilResult(), 8);
    EXPECT_EQ(results.back(), "quit 6 a 0");
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::Idle);
    // The next room is neither queued behind nor left after its join.
    EXPECT_EQ(Voice::JoinTeamRoom("b"), 0);
    EXPECT_EQ(Voice::JoinTeamRoom("c"), Voice::kBusy);
    // Enough updates for a leftover leave to show: it would start on update 4 and be delivered on
    // update 8, leaving the service Idle.
    for (int i = 0; i < 8; ++i)
        Voice::Update();
    EXPECT_EQ(Voice::GetState(), VoiceRoomState::InRoom);
    EXPECT_EQ(Voice::CurrentRoom().roomName, "b");
}

// "europe" picks index 4 of the regional addresses, while an unknown region and a null one both
// fall back to the default. SetServerAddress hands its argument straight to the kit.
TEST_F(VoiceRoomTest, ServerSelectionByRegion)
{
    Init();
    const std::string regional[6] = {"r0", "r1", "r2", "r3", "r4", "r5"};
    Voice::SetServerAddresses("default", regional);
    const std::string europe = "europe", unknown = "mars";
    Voice::SetServerByRegion(&europe);
    Voice::SetServerByRegion(&unknown);
    Voice::SetServerByRegion(nullptr);
    Voice::SetServerAddress("direct");
    EXPECT_EQ(Kit().Transcript(), (std::vector<std::string>{"SetServerInfo r4", "SetServerInfo default",
                                                            "SetServerInfo default", "SetServerInfo direct"}));
}
} // namespace VoiceRoomServiceTests
