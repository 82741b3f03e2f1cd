#pragma once
// The test server's task scenario: the server side of the game's task protocol for a few
// tasks it offers. After the login it sends the player's task data; it answers the client's
// task notifications (game message 22 inside the client's type-34 carrier) with task notices.
//
// Wire layout (little-endian unless marked; the task blocks themselves are the task system's
// big-endian marshalling):
//   type 60, task data: u32 length + active-list block, u32 length + finished-list block,
//     u32 length + task-records block (a zero length: no block), i32 server time in seconds.
//     The active list is empty, with the week reset time far ahead.
//   type 61, task notice: u16 length + the notice bytes (kind u8, task u32, ...).
//   client type 34: octets (compact length + bytes) holding the game message: u16 type, then
//     for type 22 an i32 length and the notification (kind u8, task u32, ...).
// Answers: notification 5 (accept) of an offered task that is not active gives notice 21 (the
// task delivered, at the server's time); notification 1 (finish) of an active task gives
// notice 2 (finished with success, state 3, no award choice). Anything else is only logged.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace QNET::TestServer
{
using TaskBytes = std::vector<uint8_t>;

inline constexpr int32_t kTaskDataType = 60;
inline constexpr int32_t kTaskNoticeType = 61;
inline constexpr int32_t kClientDataType = 34;
inline constexpr uint16_t kTaskNotifyMessage = 22;

struct TaskScenarioState
{
    std::set<uint32_t> offered;
    std::set<uint32_t> active;
    std::set<uint32_t> finished;
};

// The payload of the type-60 protocol.
TaskBytes TaskDataPayload(uint32_t serverTime);
// The payload of a type-61 protocol carrying one notice.
TaskBytes TaskNoticePayload(const TaskBytes& notice);
TaskBytes DeliveryNotice(uint32_t task, uint32_t serverTime);
TaskBytes CompletionNotice(uint32_t task, uint32_t serverTime);

struct TaskAnswer
{
    bool malformed = false;
    std::string log;                 // one line for the server's log; empty: nothing to say
    std::vector<TaskBytes> payloads; // type-61 payloads to send, in order
};
// What the server does with the payload of one type-34 protocol from the client.
TaskAnswer AnswerClientData(TaskScenarioState& state, const TaskBytes& payload, uint32_t serverTime);

// "1001" or "1001,1002": task identifiers from 1 to 2^32 - 1; false with an error text otherwise.
bool ParseTaskList(const std::string& text, std::set<uint32_t>& tasks, std::string& error);
} // namespace QNET::TestServer
