// The key-value store and the upload queue's records; the first byte picks which.
//   even: an earlier SQLite store as found on disk, moved into fresh defaults, asked for the queue's keys,
//         then written to (a damaged file must give errors, not a crash);
//   odd:  the queue's records (write index, read index, capacity, slots) as the store holds
//         them, one "KEY VALUE" pair a line with keys given by number; the queue restores
//         from them, then pops, pushes and saves.
#include <cstdio>
#include <map>
#include <string>

#include "QuarnEngine/Quarn/BiLog/PVLog.h"
#include "QuarnEngine/Quarn/BiLog/ThreadSafeQueue.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
class MemoryStore : public PV::KVFile
{
public:
    bool HasKey(const std::string& key) override { return values.count(key) != 0; }
    std::string Get(const std::string& key) override
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    std::string Set(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        return value;
    }
    std::string Remove(const std::string& key) override
    {
        std::string old = Get(key);
        values.erase(key);
        return old;
    }
    void Synchronize() override {}
    std::map<std::string, std::string> values;
};

std::string KeyOf(const std::string& number)
{
    using Q = PV::IOSThreadSafeQueue;
    if (number == "w")
        return Q::kWriteIndexKey;
    if (number == "r")
        return Q::kReadIndexKey;
    if (number == "c")
        return Q::kCapacityKey;
    return std::string(Q::kSlotKeyPrefix) + number;
}

void Exercise(PV::KVFile* store)
{
    PV::IOSThreadSafeQueue queue(store);
    queue.Load();
    std::string text;
    for (int i = 0; i < 4 && queue.Pop(text); ++i)
    {
    }
    queue.Push("gameId=g&msg=fuzz0", true);
    queue.Count();
    queue.Save();
    queue.Restore();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
    {
        const std::string path = fuzzsupport::WriteScratchFile("store.sqlite", data + 1, size - 1);
        std::remove((path + "-journal").c_str());
        // The bytes are an earlier SQLite store, moved into fresh defaults on first use.
        const std::string defaults = fuzzsupport::ScratchFolder() + "/store.plist";
        std::remove(defaults.c_str());
        PV::IOSKVFile::SetStorePath(defaults, path);
        PV::IOSKVFile* store = PV::IOSKVFile::Instance();
        store->HasKey(PV::IOSThreadSafeQueue::kCapacityKey);
        store->Get(PV::IOSThreadSafeQueue::kWriteIndexKey);
        Exercise(store);
        store->Remove(PV::IOSThreadSafeQueue::kReadIndexKey);
        store->Synchronize();
        PV::IOSKVFile::SetStorePath(fuzzsupport::ScratchFolder() + "/closed.plist");
        return 0;
    }
    MemoryStore store;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        store.values[KeyOf(line.substr(0, space))] = line.substr(space + 1);
    }
    Exercise(&store);
    return 0;
}
