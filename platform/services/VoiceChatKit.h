#pragma once
// VoiceChatKit: the platform's voice-chat kit as the game's voice room service sees it. The
// platform has no such kit: the stand-in records every call as one line of a transcript,
// answers each operation with a code (0 unless a test or MOVRA_VOICE_KIT sets another) and
// raises the join and quit completion events only inside Poll, on the calling thread.
//
// MOVRA_VOICE_KIT holds comma-separated OPERATION=CODE answers, read when the engine is first
// taken and on Reset; "join" and "quit" name the completion codes the kit reports for an
// accepted join (default 1) and quit (default 6), -1 meaning it never reports. Example:
// "JoinTeamRoom=8194,OpenMic=8196,quit=-1".
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Platform
{
class VoiceChatKit
{
public:
    using CompletionHandler = std::function<void(int32_t code, const std::string& roomName, int32_t memberId)>;

    // The kit's one engine object of the process.
    static VoiceChatKit& GetEngine();

    int32_t SetAppInfo(const std::string& appId, const std::string& appKey, const std::string& openId);
    int32_t Init();
    int32_t SetMode(int32_t mode);
    int32_t SetServerInfo(const std::string& address);
    int32_t Poll();
    int32_t JoinTeamRoom(const std::string& roomName, int32_t timeoutMs);
    int32_t JoinNationalRoom(const std::string& roomName, int32_t role, int32_t timeoutMs);
    int32_t QuitRoom(const std::string& roomName, int32_t timeoutMs);
    int32_t OpenMic();
    int32_t CloseMic();
    int32_t OpenSpeaker();
    int32_t CloseSpeaker();
    int32_t Invoke(int32_t command, int32_t parameter, int32_t extra, std::vector<uint8_t>* output);

    void AddJoinRoomCompleteHandler(CompletionHandler handler);
    void AddQuitRoomCompleteHandler(CompletionHandler handler);

    // ---- The stand-in's controls ----
    // Calls in order, e.g. "JoinTeamRoom team-7 15000". The app info call is recorded without
    // its values: they are credentials.
    const std::vector<std::string>& Transcript() const { return transcript; }
    void ClearTranscript() { transcript.clear(); }
    void SetAnswer(const std::string& operation, int32_t code) { answers[operation] = code; }
    // Completion codes reported for accepted joins and quits (-1: never reported).
    void SetJoinCompletion(int32_t code) { joinCompletion = code; }
    void SetQuitCompletion(int32_t code) { quitCompletion = code; }
    // Queues a completion event for the next Poll, as the kit would report it.
    void QueueJoinCompletion(int32_t code, const std::string& roomName, int32_t memberId);
    void QueueQuitCompletion(int32_t code, const std::string& roomName, int32_t memberId);
    const std::string& AppId() const { return appId; }
    // Forgets answers, queued events, the transcript and the handlers; reads MOVRA_VOICE_KIT.
    void Reset();

private:
    VoiceChatKit();
    int32_t Answer(const std::string& operation, const std::string& line);
    void ReadEnvironment();

    struct Event
    {
        bool join;
        int32_t code;
        std::string roomName;
        int32_t memberId;
    };
    std::vector<std::string> transcript;
    std::map<std::string, int32_t> answers;
    std::vector<Event> queued;
    std::vector<CompletionHandler> joinHandlers, quitHandlers;
    int32_t joinCompletion = 1;
    int32_t quitCompletion = 6;
    int32_t nextMemberId = 1;
    std::string appId;
};
} // namespace Platform
