/*
 * Runs voice rooms as a small state machine over the platform's voice kit. Join and leave requests
 * are checked against the current state, then sent to the kit, queued or refused with a code. The
 * kit's completion callbacks record a result and leave the state alone; Update later counts the
 * result down, changes the state, starts whatever was waiting and calls the handler. Init has to
 * come before joins, and Update must keep running, because it also polls the kit and ends a leave
 * that gets no answer. All of it shares the single ServiceState behind S().
 */
#include "game/ui-glue/services/VoiceRoomService.h"

#include "game/app/AppLog.h"
#include "game/app/GameHost.h"
#include "platform/services/VoiceChatKit.h"

namespace Game::VoiceRoomService
{
namespace
{
// The position of a key is its index into ServiceState::regional, so both lists must keep the same
// order: "europe" is 4 and selects regional[4].
constexpr const char* kRegionKeys[6] = {"cn-north", "cn-east", "cn-south", "asia", "europe", "america"};
constexpr int32_t kTuningCommandA = 5016;
constexpr int32_t kTuningParameterA = 1;
constexpr int32_t kTuningCommandB = 5004;
constexpr int32_t kTuningParameterB = 32000;

struct ServiceState
{
    Platform::VoiceChatKit* engine = nullptr;
    // Set when a join is requested, not when it succeeds, so it can name a room while the state is
    // Idle.
    VoiceRoomRequest currentRoom;
    bool initialised = false;
    VoiceRoomState state = VoiceRoomState::Idle;
    // A single slot: a later queued join replaces the earlier one.
    VoiceRoomRequest pendingJoin;
    // Set by a leave that arrives while joining; acted on and cleared when the join result is
    // delivered.
    bool leaveAfterJoin = false;
    bool loggingEnabled = true;
    // Armed only while above zero; SetState stores -1 on entering any state other than Leaving.
    double leaveDeadline = 0.0;
    // Kept from the last successful join, so that a leave that timed out can still report an id.
    int32_t memberId = 0;
    bool micTuningEnabled = false;
    VoiceJoinResultHandler joinResultHandler;
    VoiceQuitResultHandler quitResultHandler;
    VoiceRoomResult joinResult;
    VoiceRoomResult quitResult;
    std::map<std::string, int32_t> regionTable;
    std::string defaultAddress = "voice.service.local:10001";
    std::string regional[6] = {"cn-north.voice.service.local:10001", "cn-east.voice.service.local:10001",
                               "cn-south.voice.service.local:10001", "asia.voice.service.local:10001",
                               "europe.voice.service.local:10001",   "america.voice.service.local:10001"};
    std::function<double()> clock;
    std::function<void(const std::string&)> sink;
};

ServiceState& S()
{
    static ServiceState state;
    return state;
}

// An injected clock replaces the game's time, and deadlines are both set and tested through this
// function, so they stay on one time base.
double Now() { return S().clock ? S().clock() : GameHost::Get().Time(); }

void Log(const std::string& text)
{
    if (!S().loggingEnabled)
        return;
    if (S().sink)
        S().sink(text);
    else
        AppLog::Info(text);
}

const char* KindName(int32_t kind)
{
    switch (kind)
    {
    case VoiceRoomKind::NationalSpeaker: return "NationalSpeaker";
    case VoiceRoomKind::Team: return "Team";
    case VoiceRoomKind::NationalListener: return "NationalListener";
    default: return "None";
    }
}

std::string CompletionName(int32_t code)
{
    switch (code)
    {
    case kKitJoined: return "joined";
    case kKitJoinFailed: return "join failed";
    case kKitLeft: return "left";
    default: return "code " + std::to_string(code);
    }
}

void SetState(VoiceRoomState next)
{
    ServiceState& s = S();
    // The deadline is touched on a real change only, so setting Leaving again does not extend a
    // leave already under way.
    if (next != s.state)
        s.leaveDeadline = next == VoiceRoomState::Leaving ? Now() + kLeaveTimeoutSeconds : -1.0;
    s.state = next;
    Log(std::string("VoiceRoom: state ") + StateName(next) + ", room '" + s.currentRoom.roomName + "', kind " +
        KindName(s.currentRoom.kind));
}

// The order of the checks decides the answer. While Leaving, or Joining with a leave already
// requested, the room is about to be free and the join is queued; a plain Joining or InRoom gives
// kBusy.
int32_t RequestJoin(const std::string& name, int32_t kind)
{
    ServiceState& s = S();
    if (s.engine == nullptr)
    {
        Log("VoiceRoom: join before Init");
        return kNoEngine;
    }
    if (name.empty())
    {
        Log("VoiceRoom: join without a room name");
        return kEmptyName;
    }
    if (s.state == VoiceRoomState::Leaving || (s.state == VoiceRoomState::Joining && s.leaveAfterJoin))
    {
        Log(std::string("VoiceRoom: join queued while ") + StateName(s.state));
        s.pendingJoin = {name, kind};
        return kQueued;
    }
    if (s.state != VoiceRoomState::Idle)
    {
        Log(std::string("VoiceRoom: join refused while ") + StateName(s.state));
        return kBusy;
    }
    // Stored before the kit is called, because OnJoinRoomComplete takes the kind and name from
    // here.
    s.currentRoom = {name, kind};
    int32_t r = 0;
    // National speakers and listeners use the same kit call and differ only in its second
    // argument, 1 or 2.
    if (kind == VoiceRoomKind::NationalSpeaker)
        r = s.engine->JoinNationalRoom(name, 1, kKitTimeoutMs);
    else if (kind == VoiceRoomKind::Team)
        r = s.engine->JoinTeamRoom(name, kKitTimeoutMs);
    else
        r = s.engine->JoinNationalRoom(name, 2, kKitTimeoutMs);
    // The state is still Idle here, so a join the kit turns down can be retried at once. Only the
    // kit's refusal code is translated; others pass through.
    if (r != 0)
        return r == kKitJoinRefused ? kJoinRefused : r;
    SetState(VoiceRoomState::Joining);
    return 0;
}

void JoinRoom(const std::string& name, int32_t kind)
{
    if (kind == VoiceRoomKind::NationalListener)
        JoinNationalListener(name);
    else if (kind == VoiceRoomKind::Team)
        JoinTeamRoom(name);
    else if (kind == VoiceRoomKind::NationalSpeaker)
        JoinNationalSpeaker(name);
}

void ProcessPendingRequests()
{
    ServiceState& s = S();
    // The leave goes before the queued join. Join A, leave, join B: when A is joined this leaves
    // it, and B stays queued until the quit result brings the state to Idle. If A fails, the state
    // is Idle already and B starts straight away.
    if (s.leaveAfterJoin && s.state == VoiceRoomState::InRoom)
    {
        Log("VoiceRoom: leaving the room joined meanwhile");
        LeaveRoom();
        return;
    }
    if (!s.pendingJoin.IsSet() || s.state != VoiceRoomState::Idle)
        return;
    Log("VoiceRoom: starting the queued join of '" + s.pendingJoin.roomName + "', kind " +
        KindName(s.pendingJoin.kind));
    // Copied first, because Reset would empty the name before JoinRoom could read it, and the slot
    // must be free in case the join is queued again.
    const VoiceRoomRequest request = s.pendingJoin;
    s.pendingJoin.Reset();
    JoinRoom(request.roomName, request.kind);
}

// Opens the speaker, and for a national speaker the microphone too, as soon as the kit reports
// success. A device failure changes the reported code but not the outcome: the room is still
// joined. The state stays Joining until Deliver applies the recorded one.
void OnJoinRoomComplete(int32_t code, const std::string& roomName, int32_t id)
{
    ServiceState& s = S();
    Log("VoiceRoom: join completed: " + CompletionName(code));
    int32_t result;
    VoiceRoomState next;
    if (code == kKitJoined)
    {
        s.memberId = id;
        const int32_t speaker = s.engine->OpenSpeaker();
        result = speaker == 0 ? kJoined : kSpeakerFailed;
        // A microphone failure overwrites a speaker failure, so a handler sees one code even when
        // both went wrong.
        if (s.currentRoom.kind == VoiceRoomKind::NationalSpeaker)
        {
            const int32_t mic = OpenMic();
            // The service's OpenMic already answers the kit's refusal as its own code.
            if (mic != 0)
                result = mic == kKitMicRefused || mic == kMicRefused ? kMicRefused : kMicFailed;
        }
        next = VoiceRoomState::InRoom;
    }
    else
    {
        result = code == kKitJoinFailed ? kJoinRefused : code;
        next = VoiceRoomState::Idle;
    }
    s.joinResult = VoiceRoomResult(result, s.currentRoom.roomName.empty() ? roomName : s.currentRoom.roomName, id, next);
}

void OnQuitRoomComplete(int32_t code, const std::string& reportedName, int32_t id)
{
    ServiceState& s = S();
    const std::string roomName = reportedName; // may be the current room's own name, reset below
    // Any code other than kKitLeft counts as still being in the room.
    VoiceRoomState next = VoiceRoomState::InRoom;
    if (code == kKitLeft)
    {
        s.currentRoom.Reset();
        next = VoiceRoomState::Idle;
    }
    s.quitResult = VoiceRoomResult(code, roomName, id, next);
}

// Hands a result over on the update its count runs out. Answers false when that update
// ends here: a result without a handler holds the rest of the update (the other result and
// the kit poll) back to the next one. A handler's exception goes to the caller of Update;
// its result is not delivered again (the next update only lowers its count below zero).
template <class Handler>
bool Deliver(VoiceRoomResult& result, const Handler& handler, bool join)
{
    // A negative count means nothing is waiting. With a count of 2, the first update lowers it to
    // 1 and goes on; the second reaches 0 and delivers.
    if (result.updatesLeft < 0)
        return true;
    --result.updatesLeft;
    if (result.updatesLeft != 0)
        return true;
    // The state changes and waiting requests start before the handler runs, so a handler that asks
    // for the state may already see Joining for the queued room.
    SetState(result.nextState);
    ProcessPendingRequests();
    // Cleared with or without a handler: a flag left standing would queue the next join and
    // leave the next room as soon as it is joined.
    if (join)
        S().leaveAfterJoin = false;
    if (!handler)
    {
        result.Reset();
        return false;
    }
    // The handler may call back into the service, and Init resets the stored result, so the
    // arguments must not refer to it.
    const VoiceRoomResult delivered = result;
    handler(delivered.code, delivered.roomName, delivered.memberId);
    result.Reset();
    return true;
}
} // namespace

const char* StateName(VoiceRoomState state)
{
    switch (state)
    {
    case VoiceRoomState::Idle: return "Idle";
    case VoiceRoomState::Joining: return "Joining";
    case VoiceRoomState::InRoom: return "InRoom";
    case VoiceRoomState::Leaving: return "Leaving";
    }
    return "Unknown";
}

int32_t Init(const std::string& appId, const std::string& appKey, const std::string& openId)
{
    ServiceState& s = S();
    s.currentRoom.Reset();
    s.pendingJoin.Reset();
    if (s.engine == nullptr)
    {
        s.engine = &Platform::VoiceChatKit::GetEngine();
        // Tied to the first fetch of the engine, so calling Init again, even after a failure, does
        // not add the callbacks twice.
        s.engine->AddJoinRoomCompleteHandler(&OnJoinRoomComplete);
        s.engine->AddQuitRoomCompleteHandler(&OnQuitRoomComplete);
    }
    int32_t r = s.engine->SetAppInfo(appId, appKey, openId);
    // After a successful start, a repeated Init passes on the new app info and returns the kit's
    // answer without starting the kit again.
    if (s.initialised)
        return r;
    s.joinResult.Reset();
    s.quitResult.Reset();
    Log("VoiceRoom: initialising the voice kit");
    if (r != 0)
        return r;
    if ((r = s.engine->Init()) != 0)
        return r;
    // If the mode cannot be set the service stays uninitialised, and the next Init goes through
    // the kit's start again.
    if ((r = s.engine->SetMode(0)) != 0)
    {
        s.initialised = false;
        return r;
    }
    s.initialised = true;
    return 0;
}

int32_t SetServerByRegion(const std::string* regionKey)
{
    ServiceState& s = S();
    if (s.engine == nullptr)
        return kNoEngine;
    // The default stands for both a null key and one missing from the table.
    std::string address = s.defaultAddress;
    if (regionKey != nullptr)
    {
        if (s.regionTable.empty())
            for (int32_t i = 0; i < 6; ++i)
                s.regionTable[kRegionKeys[i]] = i;
        auto it = s.regionTable.find(*regionKey);
        if (it != s.regionTable.end())
            address = s.regional[it->second];
    }
    return s.engine->SetServerInfo(address);
}

int32_t SetServerAddress(const std::string& address)
{
    return S().engine == nullptr ? kNoEngine : S().engine->SetServerInfo(address);
}

int32_t JoinTeamRoom(const std::string& roomName) { return RequestJoin(roomName, VoiceRoomKind::Team); }
int32_t JoinNationalSpeaker(const std::string& roomName) { return RequestJoin(roomName, VoiceRoomKind::NationalSpeaker); }
int32_t JoinNationalListener(const std::string& roomName)
{
    return RequestJoin(roomName, VoiceRoomKind::NationalListener);
}

// A room still being joined cannot be quit yet, so the leave is remembered and any queued join
// dropped. A join requested after that is queued and follows the leave.
int32_t LeaveRoom()
{
    ServiceState& s = S();
    if (s.engine == nullptr)
        return kNoEngine;
    if (s.currentRoom.roomName.empty())
        return kEmptyName;
    if (s.state == VoiceRoomState::Joining)
    {
        s.leaveAfterJoin = true;
        s.pendingJoin.Reset();
        return kLeaveAfterJoin;
    }
    if (s.state != VoiceRoomState::InRoom)
        return kNotInRoom;
    const int32_t r = s.engine->QuitRoom(s.currentRoom.roomName, kKitTimeoutMs);
    // Cleared whatever the kit answers, so tuning has to be enabled again for the next room.
    s.micTuningEnabled = false;
    if (r != 0)
    {
        // When the kit rejects the quit, the state goes to Idle directly and no quit result is
        // recorded; the caller learns of it from the return value.
        SetState(VoiceRoomState::Idle);
        return r;
    }
    SetState(VoiceRoomState::Leaving);
    return 0;
}

int32_t OpenMic()
{
    ServiceState& s = S();
    if (s.engine == nullptr)
        return kNoEngine;
    // A listener, or a caller without a room, is refused here without asking the kit.
    if (s.currentRoom.kind != VoiceRoomKind::NationalSpeaker && s.currentRoom.kind != VoiceRoomKind::Team)
        return kMicRefused;
    const int32_t r = s.engine->OpenMic();
    if (r == kKitMicRefused)
        return kMicRefused;
    // The tuning commands are sent on each opening the kit does not refuse, and their answers are
    // ignored.
    if (s.micTuningEnabled)
    {
        s.engine->Invoke(kTuningCommandA, kTuningParameterA, 0, nullptr);
        s.engine->Invoke(kTuningCommandB, kTuningParameterB, 0, nullptr);
    }
    return r;
}

int32_t CloseMic() { return S().engine == nullptr ? kNoEngine : S().engine->CloseMic(); }
int32_t OpenSpeaker() { return S().engine == nullptr ? kNoEngine : S().engine->OpenSpeaker(); }
int32_t CloseSpeaker() { return S().engine == nullptr ? kNoEngine : S().engine->CloseSpeaker(); }

// Sets a flag and sends nothing, so a microphone that is already open is tuned at the next
// OpenMic.
int32_t EnableMicTuning()
{
    S().micTuningEnabled = true;
    return 0;
}

void SetJoinResultHandler(VoiceJoinResultHandler handler) { S().joinResultHandler = std::move(handler); }
void SetQuitResultHandler(VoiceQuitResultHandler handler) { S().quitResultHandler = std::move(handler); }

// The kit is polled last, so a completion it reports is delivered by a later Update at the
// earliest.
void Update()
{
    ServiceState& s = S();
    if (s.state == VoiceRoomState::Leaving && s.leaveDeadline > 0 && s.leaveDeadline < Now())
    {
        Log(std::string("VoiceRoom: no answer to the leave while ") + StateName(s.state));
        // Disarmed at once, because the state remains Leaving until the result is delivered, and
        // the timeout would otherwise fire again on the updates between.
        s.leaveDeadline = -1.0;
        OnQuitRoomComplete(kKitLeft, s.currentRoom.roomName, s.memberId);
    }
    // Copies: a handler may replace itself.
    const VoiceJoinResultHandler join = s.joinResultHandler;
    if (!Deliver(s.joinResult, join, true))
        return;
    const VoiceQuitResultHandler quit = s.quitResultHandler;
    if (!Deliver(s.quitResult, quit, false))
        return;
    if (s.engine != nullptr)
        s.engine->Poll();
}

VoiceRoomState GetState() { return S().state; }
const VoiceRoomRequest& CurrentRoom() { return S().currentRoom; }
void SetLoggingEnabled(bool on) { S().loggingEnabled = on; }

// The regional addresses must follow the order of kRegionKeys. The kit is not told here; the new
// values count from the next SetServerByRegion.
void SetServerAddresses(const std::string& defaultAddress, const std::string (&regional)[6])
{
    S().defaultAddress = defaultAddress;
    for (int i = 0; i < 6; ++i)
        S().regional[i] = regional[i];
}

// An empty function brings back the game's own time.
void SetClock(std::function<double()> clock) { S().clock = std::move(clock); }
void SetLogSink(std::function<void(const std::string&)> sink) { S().sink = std::move(sink); }

// Replaces the whole state, so handlers, addresses, clock and log sink return to their defaults
// too.
void ResetForTests() { S() = ServiceState(); }
} // namespace Game::VoiceRoomService
