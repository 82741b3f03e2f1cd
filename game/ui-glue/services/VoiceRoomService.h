#pragma once
// VoiceRoomService: the game's voice chat over the platform's voice-chat kit. One room at a
// time: joins, leaves, microphone and speaker; the outcome of each join and each leave goes
// to one handler per kind, three updates after the kit reported it inside its poll. A join
// asked for while leaving is queued, a leave asked for while joining runs once the join has
// completed, and a leave that the kit never confirms ends by itself after 16 seconds.
// The app id, key and open id given to Init never reach a log line.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Platform
{
class VoiceChatKit;
}

namespace Game
{
enum class VoiceRoomState : int32_t
{
    Idle = 0,
    Joining = 1,
    InRoom = 2,
    Leaving = 3,
};

namespace VoiceRoomKind
{
constexpr int32_t NationalSpeaker = 1;
constexpr int32_t Team = 2;
constexpr int32_t NationalListener = 3;
} // namespace VoiceRoomKind

struct VoiceRoomRequest
{
    std::string roomName;
    int32_t kind = 0;

    void Reset()
    {
        roomName.clear();
        kind = 0;
    }
    bool IsSet() const { return !roomName.empty() && kind != 0; }
    bool Matches(const std::string& name, int32_t k) const { return roomName == name && kind == k; }
};

struct VoiceRoomResult
{
    int32_t code = 0;
    std::string roomName;
    int32_t memberId = 0;
    int32_t updatesLeft = 0;
    VoiceRoomState nextState = VoiceRoomState::Idle;

    VoiceRoomResult() = default;
    VoiceRoomResult(int32_t c, std::string name, int32_t member, VoiceRoomState next)
        : code(c), roomName(std::move(name)), memberId(member), updatesLeft(3), nextState(next)
    {
    }
    void Reset() { *this = VoiceRoomResult{-1, std::string(), 0, VoiceRoomState::Idle, -1}; }
    bool IsPending() const { return updatesLeft > 0; }

private:
    VoiceRoomResult(int32_t c, std::string name, int32_t member, VoiceRoomState next, int32_t left)
        : code(c), roomName(std::move(name)), memberId(member), updatesLeft(left), nextState(next)
    {
    }
};

using VoiceJoinResultHandler = std::function<void(int32_t code, const std::string& roomName, int32_t memberId)>;
using VoiceQuitResultHandler = std::function<void(int32_t code, const std::string& roomName, int32_t memberId)>;

namespace VoiceRoomService
{
// The service's own result codes (other values are the kit's, passed through).
constexpr int32_t kJoined = 1;
constexpr int32_t kEmptyName = 3;
constexpr int32_t kJoinRefused = 4;
constexpr int32_t kNoEngine = 10;
constexpr int32_t kMicRefused = 11;
constexpr int32_t kMicFailed = 12;
constexpr int32_t kSpeakerFailed = 13;
constexpr int32_t kBusy = 14;
constexpr int32_t kQueued = 15;
constexpr int32_t kNotInRoom = 16;
constexpr int32_t kLeaveAfterJoin = 17;
// The kit's codes the service maps.
constexpr int32_t kKitJoinRefused = 8194;
constexpr int32_t kKitMicRefused = 8196;
constexpr int32_t kKitJoined = 1;
constexpr int32_t kKitJoinFailed = 2;
constexpr int32_t kKitLeft = 6;
constexpr int32_t kKitTimeoutMs = 15000;
constexpr double kLeaveTimeoutSeconds = 16.0;

int32_t Init(const std::string& appId, const std::string& appKey, const std::string& openId);
// The region keys "cn-north", "cn-east", "cn-south", "asia", "europe", "america"; any other
// key (or none) selects the default address. The addresses are settings (SetServerAddresses).
int32_t SetServerByRegion(const std::string* regionKey);
int32_t SetServerAddress(const std::string& address);
int32_t JoinTeamRoom(const std::string& roomName);
int32_t JoinNationalSpeaker(const std::string& roomName);
int32_t JoinNationalListener(const std::string& roomName);
int32_t LeaveRoom();
int32_t OpenMic();
int32_t CloseMic();
int32_t OpenSpeaker();
int32_t CloseSpeaker();
int32_t EnableMicTuning();
void SetJoinResultHandler(VoiceJoinResultHandler handler);
void SetQuitResultHandler(VoiceQuitResultHandler handler);
// Once per frame.
void Update();

VoiceRoomState GetState();
const VoiceRoomRequest& CurrentRoom();
void SetLoggingEnabled(bool on);

// ---- Settings and hosting ----
// The default address and the six regional ones, in region key order.
void SetServerAddresses(const std::string& defaultAddress, const std::string (&regional)[6]);
// Game time in seconds (default: the game host's clock) and the log (default: the app log);
// test seams over those defaults.
void SetClock(std::function<double()> clock);
void SetLogSink(std::function<void(const std::string&)> sink);
const char* StateName(VoiceRoomState state);
// Back to the state of a fresh process (the kit's engine is taken again on the next Init).
void ResetForTests();
} // namespace VoiceRoomService
} // namespace Game
