/*
 * Checks a voice kit whose answers and completion codes come from an environment variable. Calls
 * answer at once and are noted in a transcript; their completions wait until a poll hands them to
 * the handlers in call order, and a join refused with an error code gets none.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/services/VoiceChatKit.h"

namespace VoiceChatKitTests
{
// The stand-in's answers come from MOVRA_VOICE_KIT; completion events only arrive in Poll.
TEST(VoiceChatKitTest, AnswersFromTheEnvironmentAndEventsOnlyInsidePoll)
{
    // The parts bad, =3 and quit=x are malformed and have no effect, so the quit event carries its
    // default code 6, while join=2 sets the join code.
    setenv("MOVRA_VOICE_KIT", "JoinTeamRoom=8194,OpenMic=8196,join=2,bad,=3,quit=x", 1);
    Platform::VoiceChatKit& kit = Platform::VoiceChatKit::GetEngine();
    kit.Reset();
    unsetenv("MOVRA_VOICE_KIT");
    std::vector<std::string> events;
    kit.AddJoinRoomCompleteHandler([&](int32_t code, const std::string& room, int32_t member) {
        events.push_back("join " + std::to_string(code) + " " + room + " " + std::to_string(member));
    });
    kit.AddQuitRoomCompleteHandler([&](int32_t code, const std::string& room, int32_t) {
        events.push_back("quit " + std::to_string(code) + " " + room);
    });
    EXPECT_EQ(kit.JoinTeamRoom("t", 15000), 8194);
    EXPECT_EQ(kit.OpenMic(), 8196);
    EXPECT_EQ(kit.JoinNationalRoom("n", 1, 15000), 0);
    EXPECT_EQ(kit.QuitRoom("n", 15000), 0);
    EXPECT_TRUE(events.empty());
    kit.Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"join 2 n 1", "quit 6 n"}));
    EXPECT_EQ(kit.Transcript(), (std::vector<std::string>{"JoinTeamRoom t 15000", "OpenMic",
                                                          "JoinNationalRoom n 1 15000", "QuitRoom n 15000", "Poll"}));
    // With the variable gone, this reset brings the answers back to 0 and empties the transcript.
    kit.Reset();
    EXPECT_EQ(kit.JoinTeamRoom("t", 15000), 0);
    EXPECT_TRUE(kit.Transcript().size() == 1);
    kit.Reset();
}
} // namespace VoiceChatKitTests
