#include "tools/testserver/TaskScenario.h"

#include <cerrno>
#include <cstdlib>

#include "QuarnEngine/Quarn/Codec/CompactInt.h"

namespace QNET::TestServer
{
namespace
{
// Far ahead: the client never finds its weekly counters due.
constexpr uint32_t kTaskResetFarAhead = 0xFFFFFFF0u;
constexpr uint8_t kNotifyFinish = 1;
constexpr uint8_t kNotifyAccept = 5;
constexpr uint8_t kNoticeCompleted = 2;
constexpr uint8_t kNoticeDelivered = 21;
constexpr uint32_t kStateFinishedWithSuccess = 3;

void TaskPutLE16(TaskBytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void TaskPutLE32(TaskBytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void TaskPutBE32(TaskBytes& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t TaskLoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The compact length in front of the type-34 message.
bool TaskReadCompactLength(const TaskBytes& in, size_t& at, uint32_t& value)
{
    if (at >= in.size())
        return false;
    const Codec::CompactRead r = Codec::DecodeCompactUInt(in.data() + at, in.size() - at);
    if (!r.complete)
        return false;
    value = r.value;
    at += r.consumed;
    return true;
}

TaskAnswer TaskMalformed(const std::string& why)
{
    TaskAnswer answer;
    answer.malformed = true;
    answer.log = "a task notification that does not parse: " + why;
    return answer;
}
} // namespace

TaskBytes TaskDataPayload(uint32_t serverTime)
{
    // The active list: magic, version 6, no entries, quota 0, no storages, the two reset
    // times and the entry serial.
    // Both buffers are sized first: GCC 12 at -O3 takes the growth of a four-byte vector
    // for an overread otherwise.
    TaskBytes active;
    active.reserve(32);
    active.insert(active.end(), {0x54, 0x53, 0x4B, 0x0A});
    TaskPutBE32(active, 6);
    active.push_back(0);
    active.push_back(0);
    active.push_back(0);
    TaskPutBE32(active, kTaskResetFarAhead);
    TaskPutBE32(active, kTaskResetFarAhead);
    TaskPutBE32(active, 0);
    TaskBytes out;
    out.reserve(active.size() + 16);
    TaskPutLE32(out, uint32_t(active.size()));
    out.insert(out.end(), active.begin(), active.end());
    TaskPutLE32(out, 0);
    TaskPutLE32(out, 0);
    TaskPutLE32(out, serverTime);
    return out;
}

TaskBytes TaskNoticePayload(const TaskBytes& notice)
{
    TaskBytes out;
    TaskPutLE16(out, uint16_t(notice.size()));
    out.insert(out.end(), notice.begin(), notice.end());
    return out;
}

TaskBytes DeliveryNotice(uint32_t task, uint32_t serverTime)
{
    TaskBytes n = {kNoticeDelivered};
    TaskPutLE32(n, task);
    TaskPutLE32(n, serverTime);
    TaskPutLE32(n, 0); // related task
    TaskPutLE32(n, 0); // counting parent
    n.insert(n.end(), 38, 0); // no delivery choices
    TaskPutBE32(n, 0);        // extension record: no fields,
    n.push_back(0);           // in empty octets
    return n;
}

TaskBytes CompletionNotice(uint32_t task, uint32_t serverTime)
{
    TaskBytes n = {kNoticeCompleted};
    TaskPutLE32(n, task);
    TaskPutLE32(n, serverTime);
    TaskPutLE32(n, kStateFinishedWithSuccess);
    n.push_back(0); // no award choice bytes but the one
    n.push_back(0);
    return n;
}

TaskAnswer AnswerClientData(TaskScenarioState& state, const TaskBytes& payload, uint32_t serverTime)
{
    size_t at = 0;
    uint32_t length = 0;
    if (!TaskReadCompactLength(payload, at, length) || length > payload.size() - at)
        return TaskMalformed("the carrier's message octets do not unmarshal");
    const TaskBytes message(payload.begin() + long(at), payload.begin() + long(at + length));
    if (message.size() < 2)
        return TaskMalformed("a game message of " + std::to_string(message.size()) + " bytes has no type");
    const uint16_t type = uint16_t(message[0] | message[1] << 8);
    if (type != kTaskNotifyMessage)
        return {}; // the game's other messages (movement reports) are not the scenario's
    if (message.size() < 6)
        return TaskMalformed("the notification's length is missing");
    const uint32_t declared = TaskLoadLE32(message.data() + 2);
    if (declared != message.size() - 6)
        return TaskMalformed("the notification declares " + std::to_string(declared) + " bytes and holds " +
                             std::to_string(message.size() - 6));
    if (declared < 5)
        return TaskMalformed("a notification of " + std::to_string(declared) + " bytes names no task");
    const uint8_t kind = message[6];
    const uint32_t task = TaskLoadLE32(message.data() + 7);
    const std::string name = "task " + std::to_string(task);
    TaskAnswer answer;
    if (kind == kNotifyAccept)
    {
        if (state.offered.count(task) == 0)
            answer.log = name + " is not offered: not accepted";
        else if (state.active.count(task) != 0 || state.finished.count(task) != 0)
            answer.log = name + " was accepted before: not accepted again";
        else
        {
            state.active.insert(task);
            answer.log = name + " accepted";
            answer.payloads.push_back(TaskNoticePayload(DeliveryNotice(task, serverTime)));
        }
    }
    else if (kind == kNotifyFinish)
    {
        if (state.active.count(task) == 0)
            answer.log = name + " is not active: not handed in";
        else
        {
            state.active.erase(task);
            state.finished.insert(task);
            answer.log = name + " handed in";
            answer.payloads.push_back(TaskNoticePayload(CompletionNotice(task, serverTime)));
        }
    }
    else
        answer.log = "task notification " + std::to_string(kind) + " for " + name + " left unanswered";
    return answer;
}

bool ParseTaskList(const std::string& text, std::set<uint32_t>& tasks, std::string& error)
{
    tasks.clear();
    size_t at = 0;
    while (at <= text.size())
    {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        char* stop = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(word.c_str(), &stop, 10);
        if (word.empty() || word[0] < '0' || word[0] > '9' || *stop != '\0' || errno != 0 || value == 0 ||
            value > 0xFFFFFFFFull)
        {
            error = "task identifiers are numbers from 1 to 4294967295, not \"" + word + "\"";
            return false;
        }
        tasks.insert(uint32_t(value));
        at = end + 1;
    }
    return true;
}
} // namespace QNET::TestServer
