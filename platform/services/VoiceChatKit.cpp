#include "platform/services/VoiceChatKit.h"

#include <cstdlib>
#include <sstream>

namespace Platform
{
VoiceChatKit& VoiceChatKit::GetEngine()
{
    static VoiceChatKit engine;
    return engine;
}

VoiceChatKit::VoiceChatKit() { ReadEnvironment(); }

void VoiceChatKit::Reset()
{
    transcript.clear();
    answers.clear();
    queued.clear();
    joinHandlers.clear();
    quitHandlers.clear();
    joinCompletion = 1;
    quitCompletion = 6;
    nextMemberId = 1;
    appId.clear();
    ReadEnvironment();
}

void VoiceChatKit::ReadEnvironment()
{
    const char* text = std::getenv("MOVRA_VOICE_KIT");
    if (text == nullptr)
        return;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
    {
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        char* end = nullptr;
        const std::string value = item.substr(equals + 1);
        const long code = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0')
            continue;
        const std::string name = item.substr(0, equals);
        if (name == "join")
            joinCompletion = static_cast<int32_t>(code);
        else if (name == "quit")
            quitCompletion = static_cast<int32_t>(code);
        else
            answers[name] = static_cast<int32_t>(code);
    }
}

int32_t VoiceChatKit::Answer(const std::string& operation, const std::string& line)
{
    transcript.push_back(line);
    auto it = answers.find(operation);
    return it != answers.end() ? it->second : 0;
}

int32_t VoiceChatKit::SetAppInfo(const std::string& id, const std::string&, const std::string&)
{
    appId = id;
    return Answer("SetAppInfo", "SetAppInfo");
}

int32_t VoiceChatKit::Init() { return Answer("Init", "Init"); }

int32_t VoiceChatKit::SetMode(int32_t mode) { return Answer("SetMode", "SetMode " + std::to_string(mode)); }

int32_t VoiceChatKit::SetServerInfo(const std::string& address)
{
    return Answer("SetServerInfo", "SetServerInfo " + address);
}

int32_t VoiceChatKit::Poll()
{
    transcript.push_back("Poll");
    // Events queued by a handler run at the next poll.
    std::vector<Event> due;
    due.swap(queued);
    for (const Event& e : due)
    {
        const auto handlers = e.join ? joinHandlers : quitHandlers;
        for (const CompletionHandler& handler : handlers)
            handler(e.code, e.roomName, e.memberId);
    }
    return 0;
}

int32_t VoiceChatKit::JoinTeamRoom(const std::string& roomName, int32_t timeoutMs)
{
    const int32_t r = Answer("JoinTeamRoom", "JoinTeamRoom " + roomName + " " + std::to_string(timeoutMs));
    if (r == 0 && joinCompletion >= 0)
        QueueJoinCompletion(joinCompletion, roomName, nextMemberId++);
    return r;
}

int32_t VoiceChatKit::JoinNationalRoom(const std::string& roomName, int32_t role, int32_t timeoutMs)
{
    const int32_t r = Answer("JoinNationalRoom", "JoinNationalRoom " + roomName + " " + std::to_string(role) + " " +
                                                     std::to_string(timeoutMs));
    if (r == 0 && joinCompletion >= 0)
        QueueJoinCompletion(joinCompletion, roomName, nextMemberId++);
    return r;
}

int32_t VoiceChatKit::QuitRoom(const std::string& roomName, int32_t timeoutMs)
{
    const int32_t r = Answer("QuitRoom", "QuitRoom " + roomName + " " + std::to_string(timeoutMs));
    if (r == 0 && quitCompletion >= 0)
        QueueQuitCompletion(quitCompletion, roomName, 0);
    return r;
}

int32_t VoiceChatKit::OpenMic() { return Answer("OpenMic", "OpenMic"); }
int32_t VoiceChatKit::CloseMic() { return Answer("CloseMic", "CloseMic"); }
int32_t VoiceChatKit::OpenSpeaker() { return Answer("OpenSpeaker", "OpenSpeaker"); }
int32_t VoiceChatKit::CloseSpeaker() { return Answer("CloseSpeaker", "CloseSpeaker"); }

int32_t VoiceChatKit::Invoke(int32_t command, int32_t parameter, int32_t extra, std::vector<uint8_t>*)
{
    return Answer("invoke", "invoke " + std::to_string(command) + " " + std::to_string(parameter) + " " +
                                std::to_string(extra));
}

void VoiceChatKit::AddJoinRoomCompleteHandler(CompletionHandler handler) { joinHandlers.push_back(std::move(handler)); }
void VoiceChatKit::AddQuitRoomCompleteHandler(CompletionHandler handler) { quitHandlers.push_back(std::move(handler)); }

void VoiceChatKit::QueueJoinCompletion(int32_t code, const std::string& roomName, int32_t memberId)
{
    queued.push_back({true, code, roomName, memberId});
}

void VoiceChatKit::QueueQuitCompletion(int32_t code, const std::string& roomName, int32_t memberId)
{
    queued.push_back({false, code, roomName, memberId});
}
} // namespace Platform
