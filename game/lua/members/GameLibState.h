#pragma once
// The static state of the game library that its members share: the loader settings,
// the simulated load delay, the message statistics, the protocol record file's stream,
// writer and reader, and the cached MD5 object.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "game/lua/BinaryStreams.h"
#include "game/systems/downloads/Md5Hash.h"

namespace Game
{
// A managed reference held from native memory (a strong handle).
class HeldObject
{
public:
    HeldObject() = default;
    ~HeldObject() { Reset(nullptr); }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    tressel::Object* Get() const;
    void Reset(tressel::Object* object);

private:
    uintptr_t m_Handle = 0;
};

struct GameLibState
{
    static GameLibState& Get();
    void Reset();

    bool defaultReadSync = false;
    bool defaultCreateImmediate = false;
    float simulatedLoadDelay = 0.0f;
    bool forceLoadDelay = false;

    bool statisticsOn = false;
    // In first-seen order, as the dictionary enumerates them.
    std::vector<std::pair<uint16_t, int32_t>> messageCounts;
    std::map<uint16_t, double> messageTimes;

    // Each direction has its own stream, so opening one leaves the other open.
    HeldObject recordWriteStream; // FileStream under the writer
    HeldObject recordReadStream;  // FileStream the reader was read from
    HeldObject recordWriter;      // BinaryWriter
    HeldObject recordReader;      // BinaryReader

    std::unique_ptr<Md5Hash> md5;
};
} // namespace Game
