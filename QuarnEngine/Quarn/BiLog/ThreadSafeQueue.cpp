#include "QuarnEngine/Quarn/BiLog/ThreadSafeQueue.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace PV
{
const char* const IOSThreadSafeQueue::kWriteIndexKey = "D213AF94_FD3B_0A31_5D92_57EA2AF0AAF2";
const char* const IOSThreadSafeQueue::kReadIndexKey = "6C1B82D2_ED85_8CA5_24B5_EC319A875B2D";
const char* const IOSThreadSafeQueue::kCapacityKey = "2D2518D7_A0AA_51BE_DFBD_333D394C0166";
const char* const IOSThreadSafeQueue::kSlotKeyPrefix = "A2C0DEF7_797D_8C3E_5653_3DDAD7AB1D5A";

namespace
{
std::string Decimal(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

// -1 for a text that is not a whole decimal number in the 32-bit range.
int32_t ParseIndex(const std::string& text)
{
    if (text.empty())
        return -1;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return -1;
    return static_cast<int32_t>(value);
}
}

IOSThreadSafeQueue::IOSThreadSafeQueue(KVFile* kvStore) : mutex(new IOSMutex()), store(kvStore)
{
}

IOSThreadSafeQueue::~IOSThreadSafeQueue()
{
    Save();
    delete mutex;
}

std::string IOSThreadSafeQueue::SlotKey(int32_t index)
{
    return std::string(kSlotKeyPrefix) + Decimal(index);
}

int32_t IOSThreadSafeQueue::Advance(int32_t index) const
{
    return capacity >= 1 ? (index + 1) % capacity : index;
}

int32_t IOSThreadSafeQueue::CountLocked() const
{
    if (capacity == 0)
        return 0;
    return (writeIndex + capacity - readIndex) % capacity;
}

bool IOSThreadSafeQueue::IsFullLocked() const
{
    if (capacity == 0)
        return false;
    return (writeIndex + 1 - readIndex + capacity) % capacity == 0;
}

int32_t IOSThreadSafeQueue::Capacity()
{
    MutexGuard guard(mutex);
    return capacity;
}

int32_t IOSThreadSafeQueue::Count()
{
    MutexGuard guard(mutex);
    return CountLocked();
}

bool IOSThreadSafeQueue::IsEmpty()
{
    MutexGuard guard(mutex);
    return writeIndex == readIndex;
}

bool IOSThreadSafeQueue::IsFull()
{
    MutexGuard guard(mutex);
    return IsFullLocked();
}

bool IOSThreadSafeQueue::Load()
{
    MutexGuard guard(mutex);
    return LoadLocked();
}

bool IOSThreadSafeQueue::LoadLocked()
{
    if (loaded)
        return true;
    loaded = true;
    if (RestoreLocked())
        return true;
    writeIndex = 0;
    readIndex = 0;
    capacity = kDefaultCapacity;
    return SaveLocked();
}

bool IOSThreadSafeQueue::Push(const std::string& text, bool overwrite)
{
    MutexGuard guard(mutex);
    if (!loaded || capacity < 1)
        LoadLocked();
    if (capacity < 1)
        return false;
    if (IsFullLocked())
    {
        if (!overwrite)
            return false;
        store->Remove(SlotKey(readIndex));
        readIndex = Advance(readIndex);
        store->Set(kReadIndexKey, Decimal(readIndex));
    }
    std::string key = SlotKey(writeIndex);
    writeIndex = Advance(writeIndex);
    store->Set(key, text);
    store->Set(kWriteIndexKey, Decimal(writeIndex));
    return true;
}

bool IOSThreadSafeQueue::Pop(std::string& text)
{
    MutexGuard guard(mutex);
    text.clear();
    if (writeIndex == readIndex)
        return false;
    text = store->Remove(SlotKey(readIndex));
    readIndex = Advance(readIndex);
    store->Set(kReadIndexKey, Decimal(readIndex));
    return true;
}

bool IOSThreadSafeQueue::Save()
{
    MutexGuard guard(mutex);
    return SaveLocked();
}

bool IOSThreadSafeQueue::SaveLocked()
{
    if (writeIndex < 0 || readIndex < 0 || capacity <= 0)
        return false;
    store->Set(kWriteIndexKey, Decimal(writeIndex));
    store->Set(kReadIndexKey, Decimal(readIndex));
    store->Set(kCapacityKey, Decimal(capacity));
    return true;
}

bool IOSThreadSafeQueue::Restore()
{
    MutexGuard guard(mutex);
    return RestoreLocked();
}

bool IOSThreadSafeQueue::RestoreLocked()
{
    if (!store->HasKey(kWriteIndexKey) || !store->HasKey(kReadIndexKey) || !store->HasKey(kCapacityKey))
        return false;
    writeIndex = ParseIndex(store->Get(kWriteIndexKey));
    capacity = ParseIndex(store->Get(kCapacityKey));
    readIndex = ParseIndex(store->Get(kReadIndexKey));
    // Indices outside the ring would name slots that do not belong to it.
    return writeIndex >= 0 && readIndex >= 0 && capacity > 0 && writeIndex < capacity && readIndex < capacity;
}
}
