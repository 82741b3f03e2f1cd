#pragma once
// TaskBridge: the native task (quest) system's link to the game. It hands the task interface
// three plain callbacks (server time, time-zone bias, notifications to the server) and passes
// it the server's task data from readers over protocol payloads that scripts supply.
#include <cstdint>

#include "game/lua/BinaryStreams.h"
#include "platform/tressel/Object.h"

namespace Game
{
struct TaskBridge : tressel::Object
{
    // The inner-message type of a notification to the server.
    static constexpr int32_t kNotifyMessageType = 22;

    static void Init();
    static void RegisterCallbacks();
    // Three (u32 length, bytes) blocks and a signed 32-bit value; a zero length passes null.
    // A null reader raises NullReferenceException; a length past the bytes left raises
    // EndOfStreamException before anything is allocated or reaches native code.
    static bool InitFromServer(BinaryReader* reader);
    // A u16 length and its bytes; a zero-length block raises NullReferenceException.
    static void OnServerNotify(BinaryReader* reader);

    // The callbacks the native side receives.
    static uint32_t GetCurTime();
    static int32_t GetTimeZoneBias();
    static int NotifyServer(const unsigned char* bytes, uint32_t length);

    // The serialised inner message: u16 type 22, i32 length, the bytes (little-endian).
    static std::vector<uint8_t> SerialiseNotification(const unsigned char* bytes, uint32_t length);
};

void RegisterTaskBridgeBindings();
} // namespace Game
