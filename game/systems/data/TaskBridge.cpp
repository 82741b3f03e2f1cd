/*
 * Carries task data both ways between server payloads and the native task interface. Inbound, a
 * reader's length-prefixed blocks are checked, copied out and handed over as pointer and length
 * pairs. Outbound, the native side calls NotifyServer, which wraps the bytes in a message and
 * sends it through the session. Init must run before the native side can ask for the time or send
 * anything, since it installs the callbacks.
 */
#include "game/systems/data/TaskBridge.h"

#include <vector>

#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "game/lua/LuaBinder.h"
#include "game/net/NetSession.h"
#include "game/systems/frame/FrameServices.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<TaskBridge> s_TaskBridgeClass("Game.dll", "", "TaskBridge", [](tressel::ClassBuilder<TaskBridge>&) {});

// Owns a copy of the bytes, so the native buffer need only stay valid while the constructor runs.
class TaskNotifyMessage : public QNET::GameMessage
{
public:
    TaskNotifyMessage(const unsigned char* bytes, uint32_t length)
        : GameMessage(TaskBridge::kNotifyMessageType), m_Bytes(bytes, bytes + length)
    {
    }
    void Write(std::vector<uint8_t>& out) const override
    {
        // The length goes out low byte first whatever the host's byte order: 300 becomes 2C 01 00
        // 00.
        const uint32_t length = static_cast<uint32_t>(m_Bytes.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(length >> (8 * i)));
        out.insert(out.end(), m_Bytes.begin(), m_Bytes.end());
    }

private:
    std::vector<uint8_t> m_Bytes;
};

// Does not return, so ReadBlock can rely on the length fitting once it is past the check.
[[noreturn]] void ShortBlock(uint64_t wanted, int32_t left)
{
    tressel::RaiseExceptionOfClass(tressel::ClassOf<EndOfStreamException>(),
                                   "a task block of %llu bytes runs past the %d bytes left", static_cast<unsigned long long>(wanted),
                            left);
}

// The block's bytes, checked against what is left before anything is allocated.
LuaByteArray* ReadBlock(BinaryReader* reader, uint64_t length)
{
    // A position past the end makes this negative. It then counts as 0, because a plain cast to
    // uint64_t would turn it into a huge limit that lets every length through.
    const int32_t left = reader->get_Length() - reader->get_Position();
    if (length > static_cast<uint64_t>(left < 0 ? 0 : left))
        ShortBlock(length, left);
    // The narrowing cast cannot overflow, as length is at most left, itself an int32_t.
    return length == 0 ? nullptr : reader->ReadBytes(static_cast<int32_t>(length));
}

const unsigned char* BlockData(LuaByteArray* block) { return block != nullptr ? block->Items() : nullptr; }
int BlockLength(LuaByteArray* block) { return block != nullptr ? static_cast<int>(block->length) : 0; }
} // namespace

void TaskBridge::Init() { RegisterCallbacks(); }

void TaskBridge::RegisterCallbacks()
{
    task_SetCurTimeCallback(&TaskBridge::GetCurTime);
    task_SetTimeZoneBiasCallback(&TaskBridge::GetTimeZoneBias);
    task_SetNotifyServerCallback(&TaskBridge::NotifyServer);
}

bool TaskBridge::InitFromServer(BinaryReader* reader)
{
    if (reader == nullptr)
        tressel::RaiseNullReference("TaskBridge.InitFromServer needs a reader");
    LuaByteArray* blocks[3] = {};
    // Each length is read before ReadBlock measures what is left, so the prefix is not counted as
    // block data. An exception in any block leaves the native side uncalled.
    for (LuaByteArray*& block : blocks)
        block = ReadBlock(reader, reader->ReadUInt32());
    const int32_t value = reader->ReadInt32();
    // The value keeps its bits in the cast, so -1 arrives as 4294967295.
    return task_InitFromServer(BlockData(blocks[0]), BlockLength(blocks[0]), BlockData(blocks[1]), BlockLength(blocks[1]),
                               BlockData(blocks[2]), BlockLength(blocks[2]), static_cast<uint32_t>(value)) != 0;
}

void TaskBridge::OnServerNotify(BinaryReader* reader)
{
    if (reader == nullptr)
        tressel::RaiseNullReference("TaskBridge.OnServerNotify needs a reader");
    LuaByteArray* block = ReadBlock(reader, reader->ReadUInt16());
    if (block == nullptr)
        tressel::RaiseNullReference("TaskBridge.OnServerNotify: an empty notification has no block");
    task_OnServerNotify(block->Items(), static_cast<int>(block->length));
}

uint32_t TaskBridge::GetCurTime() { return static_cast<uint32_t>(FrameServices::get_Instance().Clock().ServerNow()); }

int32_t TaskBridge::GetTimeZoneBias() { return FrameServices::get_Instance().Clock().GetTimeZoneBias(); }

int TaskBridge::NotifyServer(const unsigned char* bytes, uint32_t length)
{
    // Bytes claimed behind a null pointer cannot be copied: nothing is sent.
    if (bytes == nullptr && length != 0)
        return 0;
    // The send result is not the native side's concern.
    (void)NetSession::Instance().SendMessage(TaskNotifyMessage(bytes, length));
    return 0;
}

std::vector<uint8_t> TaskBridge::SerialiseNotification(const unsigned char* bytes, uint32_t length)
{
    std::vector<uint8_t> out;
    // With the payload AA BB the whole result is 16 00 02 00 00 00 AA BB.
    const uint16_t type = static_cast<uint16_t>(kNotifyMessageType);
    out.push_back(static_cast<uint8_t>(type));
    out.push_back(static_cast<uint8_t>(type >> 8));
    TaskNotifyMessage(bytes, length).Write(out);
    return out;
}

void RegisterTaskBridgeBindings()
{
    LuaClass<TaskBridge>("TaskBridge")
        .Static<&TaskBridge::Init>("Init")
        .Static<&TaskBridge::RegisterCallbacks>("RegisterCallbacks")
        .Static<&TaskBridge::InitFromServer>("InitFromServer")
        .Static<&TaskBridge::OnServerNotify>("OnServerNotify")
        .Commit();
}
} // namespace Game
