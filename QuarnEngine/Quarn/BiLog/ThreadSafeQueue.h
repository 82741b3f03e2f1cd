#pragma once
// PV::IOSThreadSafeQueue: the ring of 1024 upload texts kept slot by slot in the persistent
// key-value store, so that texts not yet sent survive the process.
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/BiLog/PVLog.h"

namespace PV
{
class ThreadSafeQueue
{
public:
    virtual ~ThreadSafeQueue() = default;
    virtual int32_t Capacity() = 0;
    virtual int32_t Count() = 0;
    virtual bool Load() = 0;
    virtual bool IsEmpty() = 0;
    virtual bool IsFull() = 0;
    virtual bool Push(const std::string& text, bool overwrite) = 0;
    virtual bool Pop(std::string& text) = 0;
};

class Serializable
{
public:
    virtual ~Serializable() = default;
    virtual bool Save() = 0;
    virtual bool Restore() = 0;
};

class IOSThreadSafeQueue : public ThreadSafeQueue, public Serializable
{
public:
    static const char* const kWriteIndexKey;
    static const char* const kReadIndexKey;
    static const char* const kCapacityKey;
    static const char* const kSlotKeyPrefix;
    static const int32_t kDefaultCapacity = 1024;

    explicit IOSThreadSafeQueue(KVFile* store = IOSKVFile::Instance());
    ~IOSThreadSafeQueue() override;
    IOSThreadSafeQueue(const IOSThreadSafeQueue&) = delete;
    IOSThreadSafeQueue& operator=(const IOSThreadSafeQueue&) = delete;

    int32_t Capacity() override;
    int32_t Count() override;
    // Restores the ring once; an absent or damaged ring starts empty with 1024 slots.
    bool Load() override;
    bool IsEmpty() override;
    bool IsFull() override;
    // A push before Load loads the ring first, so stored slots are never overwritten.
    bool Push(const std::string& text, bool overwrite) override;
    bool Pop(std::string& text) override;
    bool Save() override;
    bool Restore() override;

    int32_t WriteIndex() const { return writeIndex; }
    int32_t ReadIndex() const { return readIndex; }
    static std::string SlotKey(int32_t index);

private:
    bool LoadLocked();
    bool SaveLocked();
    bool RestoreLocked();
    int32_t CountLocked() const;
    bool IsFullLocked() const;
    int32_t Advance(int32_t index) const;

    Mutex* mutex;
    KVFile* store;
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    int32_t capacity = 0;
    // Once per queue, not per process: a queue made again (a new uploader) would otherwise
    // stay without slots and drop every text.
    bool loaded = false;
};
}
