/*
 * Gives stored objects their instance identifiers, opens the files they lie in on demand and reads
 * them, either at once or on a loading thread. The remapper ties an identifier to a file index and
 * a path ID, and the file index also selects the slot and the tables that translate a file's own
 * numbering of its externals. Objects read on a loading thread wait in a pending list until they
 * are integrated one by one within a time budget, singly on request, or all together through a
 * LoadAwakeQueue. m_Mutex covers files and identifiers, m_IntegrationMutex the pending list and
 * the loading set; code that needs both takes m_Mutex first.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"

namespace
{
enum
{
    kFileBlockSize = 7168,
    kLabelTempAlloc = 79,
    kGlobalGameManagerClassId = 6,
    kReservedInstanceIds = 10000,
};

const char* const kResourceImageExtensions[3] = {"resG", "res", "resS"};

PersistentManager* g_PersistentManager = nullptr;

// Changes A to Z and nothing else, so the result does not depend on the locale and the bytes of
// non-ASCII characters pass through. Path lookups use it to treat "Level0" and "level0" as one
// path.
std::string ToLowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool CaseInsensitiveLess(const std::string& a, const std::string& b)
{
    return ToLowerAscii(a) < ToLowerAscii(b);
}

// Takes the lock for the scope; Mutex is recursive.
class ScopedLock
{
public:
    explicit ScopedLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~ScopedLock() { m_Mutex.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex& m_Mutex;
};
}

// Progress.

void LoadProgress::Tick()
{
    // Extra ticks stop at total, so the reported share does not pass scale. With total 4 and scale
    // 1 the first tick writes 0.25; a total of 0 reports 1 instead of dividing by zero.
    done = std::min(done + 1.0f, total);
    if (destination != nullptr)
        *destination = total == 0.0f ? 1.0f : done * scale / total;
}

// The remapper.

bool InstanceIdRemapper::Lookup(int32_t instanceID, FileObjectKey& key) const
{
    // Identifiers of an open range are computed and have no map entries, so the range is tried
    // first. They lie two apart: with begin 1002, identifier 1008 gives path ID (1008 - 1002) / 2
    // = 3.
    if (range.fileIndex != -1 && instanceID >= range.begin && instanceID <= range.end)
    {
        key.serializedFileIndex = range.fileIndex;
        key.pathID = (instanceID - range.begin) / 2;
        return true;
    }
    auto it = m_IdToKey.find(instanceID);
    if (it == m_IdToKey.end())
        return false;
    key = it->second;
    return true;
}

bool InstanceIdRemapper::Find(const FileObjectKey& key, int32_t& instanceID) const
{
    // A file index of -1 means no file. It counts as found with identifier 0, so GetOrCreate makes
    // no mapping for it.
    if (key.serializedFileIndex == -1)
    {
        instanceID = 0;
        return true;
    }
    if (range.fileIndex != -1 && key.serializedFileIndex == range.fileIndex)
    {
        // A path ID read from a damaged file may lie anywhere: beyond the range it has no identifier.
        instanceID = IsOutsideRange(key) ? 0 : range.begin + 2 * key.pathID;
        // True even when the identifier is 0: GetOrCreate then returns that 0 instead of adding a
        // map entry for a path ID the range cannot hold.
        return true;
    }
    auto it = m_KeyToId.find(key);
    if (it == m_KeyToId.end())
        return false;
    instanceID = it->second;
    return true;
}

bool InstanceIdRemapper::IsOutsideRange(const FileObjectKey& key) const
{
    if (range.fileIndex == -1 || key.serializedFileIndex != range.fileIndex)
        return false;
    // Computed in 64 bits because the path ID comes from a file: 2000000000 doubled would overflow
    // 32 bits and could seem to lie inside the range.
    const int64_t id = int64_t(range.begin) + 2 * int64_t(key.pathID);
    return key.pathID < 0 || id > int64_t(range.end);
}

int32_t InstanceIdRemapper::GetOrCreate(const FileObjectKey& key)
{
    int32_t id = 0;
    if (Find(key, id))
        return id;
    // Steps of two keep the parity of highest, as ranges do: after 10000 come 10002 and 10004.
    // Both maps must get the entry, since Find reads one and Lookup the other.
    highest += 2;
    m_KeyToId[key] = highest;
    m_IdToKey[highest] = key;
    return highest;
}

std::vector<int32_t> InstanceIdRemapper::RemoveFile(int32_t fileIndex)
{
    std::vector<int32_t> ids;
    // Relies on the map ordering keys by file index first: the smallest path ID leads to the
    // file's first key, and the walk ends at the first key of another file.
    auto it = m_KeyToId.lower_bound(FileObjectKey{fileIndex, INT32_MIN});
    while (it != m_KeyToId.end() && it->first.serializedFileIndex == fileIndex)
    {
        ids.push_back(it->second);
        m_IdToKey.erase(it->second);
        it = m_KeyToId.erase(it);
    }
    return ids;
}

void InstanceIdRemapper::Remove(int32_t instanceID)
{
    auto it = m_IdToKey.find(instanceID);
    if (it == m_IdToKey.end())
        return;
    // The key is read through the iterator, so this erase has to come before the one that ends the
    // iterator. Identifiers of a range are not in the maps and have returned above.
    m_KeyToId.erase(it->second);
    m_IdToKey.erase(it);
}

void InstanceIdRemapper::CollectLoaded(int32_t fileIndex, std::set<int32_t>& out) const
{
    // The object map stays locked for the whole walk, so no object is added or removed between two
    // lookups and the collected set describes one moment.
    LockObjectMap();
    for (auto it = m_KeyToId.lower_bound(FileObjectKey{fileIndex, INT32_MIN});
         it != m_KeyToId.end() && it->first.serializedFileIndex == fileIndex; ++it)
    {
        if (FindObjectByInstanceId(it->second) != nullptr)
            out.insert(it->second);
    }
    UnlockObjectMap();
}

// Construction.

PersistentManager::PersistentManager(int options, size_t maxCachedBlocks)
    : m_PathRemap(CaseInsensitiveLess), m_MaxCachedBlocks(maxCachedBlocks), m_Options(options),
      m_Time(GetMonotonicTimeSeconds)
{
}

PersistentManager::~PersistentManager()
{
    ScopedLock lock(m_Mutex);
    for (size_t i = 0; i < m_Files.size(); ++i)
        DestroyFile(static_cast<int>(i));
    m_IntegrationMutex.Lock();
    m_Pending.clear();
    m_PendingMap.clear();
    m_Loading.clear();
    m_IntegrationMutex.Unlock();
}

// The three tables are indexed by file index and must grow together, once for each new path.
// Growing may move their elements, so references into them do not survive a call that can register
// a path.
void PersistentManager::GrowFileTables()
{
    m_Files.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Closes the file but keeps its slot. The index stays valid, the side images stay in memory, and
// GetStream can open the file again later.
void PersistentManager::DestroyFile(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return;
    delete m_Files[static_cast<size_t>(index)].file;
    m_Files[static_cast<size_t>(index)].file = nullptr;
}

bool PersistentManager::IsBuiltinResourcePath(const std::string& path)
{
    const std::string lower = ToLowerAscii(path);
    return lower == "library/movra default resources" || lower == "library/movra_web_old" ||
           lower == "library/movra editor resources";
}

// Files.

std::string PersistentManager::RemapPath(const std::string& path)
{
    // The map compares without regard to case, so a redirection applies however the path is
    // spelled.
    auto it = m_PathRemap.find(path);
    if (it != m_PathRemap.end())
        return it->second;
    return MakeAbsolutePath(path);
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    ScopedLock lock(m_Mutex);
    if (target.empty())
        m_PathRemap.erase(path);
    else
        m_PathRemap.emplace(path, target);
}

// Answers the open file of an index, opening it at first use. Null means a bad index, nothing at
// the path or an unreadable file; none of these is remembered as final, so the next call tries
// again. It takes no lock itself, and it may register new paths, which can move the slots.
SerializedFile* PersistentManager::GetStream(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return nullptr;
    if (m_Files[static_cast<size_t>(index)].file != nullptr)
        return m_Files[static_cast<size_t>(index)].file;
    const std::string path = FileIndexToPath(index);
    if (path.empty())
        return nullptr;
    const std::string toOpen = RemapPath(path);
    if (!IsFileAtPath(toOpen))
        return nullptr;
    // Tested on the registered path rather than the redirected one, so a built-in file keeps its
    // option when SetPathRemap points it elsewhere.
    const int options = IsBuiltinResourcePath(path) ? kTransferBuiltinResource : 0;

    FileSlot& slot = m_Files[static_cast<size_t>(index)];
    // The side images are made once per file index and kept: objects may hold addresses inside them.
    if (!slot.imagesMade)
    {
        // Set before the attempts, so an image that is absent or unreadable now is not looked for
        // again when the file is reopened.
        slot.imagesMade = true;
        for (int i = 0; i < 3; ++i)
        {
            const std::string imagePath = toOpen + "." + kResourceImageExtensions[i];
            if (!IsFileAtPath(imagePath))
                continue;
            std::unique_ptr<ResourceImage> image(new ResourceImage());
            // An image that could not be read whole holds no trustworthy bytes: it is left out.
            if (image->Construct(imagePath, i == 2))
                slot.images[i] = std::move(image);
        }
    }
    // The file gets plain pointers while the slot keeps ownership, so the images outlive the
    // closing of the file.
    ResourceImage* images[3] = {slot.images[0].get(), slot.images[1].get(), slot.images[2].get()};
    SerializedFile* file = new SerializedFile();
    if (!file->InitFromFile(toOpen, images, kFileBlockSize, m_MaxCachedBlocks, options, 0))
    {
        // Every object of a damaged file is missing: the file is named once (whichever paths lead
        // to it), with what is wrong, rather than leaving only the missing objects' symptoms. It is
        // tried again on later uses.
        slot.refused = true;
        if (m_RefusedFiles.insert(toOpen).second)
        {
            const std::string& reason = file->GetRefusalReason();
            ErrorString(FormatString("The file '%s' could not be read: %s; its objects are not loaded.",
                                     toOpen.c_str(), reason.empty() ? "it is damaged" : reason.c_str()));
        }
        delete file;
        return nullptr;
    }
    slot.file = file;
    slot.refused = false;
    m_RefusedFiles.erase(toOpen);
    // Must follow the assignment to slot.file, which it reads back through the index. It can also
    // grow m_Files, so slot must not be used after this call.
    RegisterFileExternals(index);
    return file;
}

bool PersistentManager::IsFileRefused(const std::string& path)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, false);
    if (index < 0)
        return false;
    // Opening is tried here so that a file nobody has used yet gets its verdict now. The slot is
    // taken afterwards because GetStream can move it.
    GetStream(index);
    const FileSlot& slot = m_Files[static_cast<size_t>(index)];
    return slot.file == nullptr && slot.refused;
}

void PersistentManager::RegisterFileExternals(int index)
{
    SerializedFile* file = m_Files[static_cast<size_t>(index)].file;
    // This reference is used before the loop and not inside it, since registering an external can
    // move the slots.
    int32_t& highest = m_Files[static_cast<size_t>(index)].highestPathID;
    highest = std::max(highest, file->HighestPathId());
    // Externals are numbered from 1 because 0 stands for the file itself: the second external is
    // GetExternal(1) and gets number 2. One that cannot be registered leaves its number unmapped,
    // and references through that number read as 0.
    for (size_t n = 1; n <= file->ExternalCount(); ++n)
    {
        // Registering a path grows the tables: index them afresh each time.
        const int global = FindOrAddExternalRef(file->GetExternal(n - 1), true);
        if (global < 0)
            continue;
        m_GlobalToLocal[static_cast<size_t>(index)][global] = static_cast<int32_t>(n);
        m_LocalToGlobal[static_cast<size_t>(index)][static_cast<int32_t>(n)] = global;
    }
    // Written after the externals, so a file that lists itself still writes references to its own
    // objects with file number 0.
    m_GlobalToLocal[static_cast<size_t>(index)][index] = 0;
    m_LocalToGlobal[static_cast<size_t>(index)][0] = index;
}

SerializedFile* PersistentManager::GetSerializedFileForPath(const std::string& path)
{
    return GetStream(FindOrAddPath(path, true));
}

bool PersistentManager::IsFileLoaded(const std::string& path)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, false);
    return index >= 0 && m_Files[static_cast<size_t>(index)].file != nullptr;
}

bool PersistentManager::AddSerializedFileFromMemory(const std::string& path, uint8_t** blocks, uint32_t baseOffset,
                                                    size_t streamLength)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, true);
    if (index < 0)
        return false;
    // New data replaces whatever is open under this path, unlike AddSerializedFileFromPath, which
    // refuses. The old file is closed even when the new data turns out unreadable.
    DestroyFile(index);
    SerializedFile* file = new SerializedFile();
    const int options = IsBuiltinResourcePath(path) ? (kTransferBuiltinResource | kTransferReadFromSerializedFile)
                                                    : kTransferReadFromSerializedFile;
    if (!file->InitFromMemory(blocks, streamLength, baseOffset, options))
    {
        delete file;
        return false;
    }
    m_Files[static_cast<size_t>(index)].file = file;
    RegisterFileExternals(index);
    ScopedLock streamed(m_StreamedMutex);
    m_StreamedPaths.insert(path);
    return true;
}

bool PersistentManager::AddSerializedFileFromPath(const std::string& path, const std::string& realPath, int options,
                                                  uint32_t baseOffset)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, true);
    // An open file is left alone and the call fails, so objects being read from it do not lose it.
    if (index < 0 || m_Files[static_cast<size_t>(index)].file != nullptr || !IsFileAtPath(realPath))
        return false;
    SerializedFile* file = new SerializedFile();
    if (!file->InitFromFile(realPath, nullptr, kFileBlockSize, m_MaxCachedBlocks, options, baseOffset))
    {
        delete file;
        return false;
    }
    // Keeps UnloadUnusedSerializedFiles from closing this file: GetStream knows the registered
    // path but neither realPath nor baseOffset, so it could not open the same data again.
    file->SetFromExplicitPath(true);
    m_Files[static_cast<size_t>(index)].file = file;
    RegisterFileExternals(index);
    ScopedLock streamed(m_StreamedMutex);
    m_StreamedPaths.insert(path);
    return true;
}

void PersistentManager::UnloadSerializedFile(const std::string& path)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, false);
    if (index < 0 || m_Files[static_cast<size_t>(index)].file == nullptr)
        return;
    DestroyFile(index);
    // Both translation tables go with the file and are rebuilt by RegisterFileExternals on the
    // next opening. The remapper is not touched, so the file's identifiers still resolve and can
    // bring it back through GetStream.
    m_GlobalToLocal[static_cast<size_t>(index)].clear();
    m_LocalToGlobal[static_cast<size_t>(index)].clear();
    ScopedLock streamed(m_StreamedMutex);
    m_StreamedPaths.erase(path);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    ScopedLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        SerializedFile* file = m_Files[i].file;
        if (file == nullptr)
            continue;
        // These cannot be brought back from their path alone, so they stay open. The others are
        // reopened by GetStream when an object of theirs is next asked for.
        if (file->IsFromMemory() || file->IsFromExplicitPath())
        {
            ++kept;
            continue;
        }
        DestroyFile(static_cast<int>(i));
        m_GlobalToLocal[i].clear();
        m_LocalToGlobal[i].clear();
        ++closed;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  closed, kept, 0);
}

bool PersistentManager::IsStreamedFile(const std::string& path)
{
    // A lock of its own lets this answer while a loading thread holds m_Mutex for a long batch.
    ScopedLock streamed(m_StreamedMutex);
    return m_StreamedPaths.count(path) != 0;
}

// Identifiers.

size_t PersistentManager::MaxReferenceKeysForFile(size_t objectCount)
{
    // Limits how many new identifiers the references in one file may create, so that damaged data
    // cannot fill the maps without end. A file of 1000 objects may add 65536 + 8000 = 73536.
    return 65536 + 8 * objectCount;
}

bool PersistentManager::LookupInstanceId(int32_t instanceID, FileObjectKey& key)
{
    return m_Remapper.Lookup(instanceID, key);
}

SerializedFile* PersistentManager::FileForKey(const FileObjectKey& key)
{
    if (key.serializedFileIndex < 0)
        return nullptr;
    return GetStream(key.serializedFileIndex);
}

// Hands out an identifier without opening the file or checking that the object exists. The path is
// registered if it is new, and repeated calls give the same identifier while the mapping stands.
int32_t PersistentManager::GetInstanceIdForPath(const std::string& path, int32_t pathID)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, true);
    return m_Remapper.GetOrCreate(FileObjectKey{index, pathID});
}

int PersistentManager::ClassIdForPathAndPathId(const std::string& path, int32_t pathID)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, true);
    if (index < 0)
        return -1;
    SerializedFile* file = GetStream(index);
    if (file == nullptr || !file->HasObject(pathID))
        return -1;
    return file->ClassIdOfObject(pathID);
}

std::string PersistentManager::PathOfInstanceId(int32_t instanceID)
{
    ScopedLock lock(m_Mutex);
    FileObjectKey key;
    if (instanceID == 0 || !LookupInstanceId(instanceID, key) || key.serializedFileIndex < 0)
        return std::string();
    return FileIndexToPath(key.serializedFileIndex);
}

// Turns a reference as written in the file being read into an instance identifier. The file number
// is translated through the table of the active file, the top of m_ActiveFiles: if file 3 is
// active and its number 2 maps to index 7, the key is file 7 with the given path ID. A path ID of
// 0, an unknown file number or no active file gives 0, meaning no object.
int32_t PersistentManager::LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID)
{
    if (pathID == 0)
        return 0;
    ScopedLock lock(m_Mutex);
    if (m_ActiveFiles.empty())
        return 0;
    const int active = m_ActiveFiles.back();
    int32_t global = active;
    if (fileID != 0)
    {
        const std::map<int32_t, int32_t>& localToGlobal = m_LocalToGlobal[static_cast<size_t>(active)];
        auto it = localToGlobal.find(fileID);
        if (it == localToGlobal.end())
            return 0;
        global = it->second;
    }
    const FileObjectKey key{global, pathID};
    // Asked before Find, which would answer such a key with 0 and no message; here the bad
    // reference can still be reported with the file that holds it.
    if (m_Remapper.IsOutsideRange(key))
    {
        ErrorString(FormatString("The file '%s' is corrupted! Remove it and launch movra again!\n"
                                 "[Path ID %d out of the instance ID range of its file]",
                                 FileIndexToPath(active).c_str(), pathID));
        return 0;
    }
    int32_t id = 0;
    if (m_Remapper.Find(key, id))
        return id;
    FileSlot& slot = m_Files[static_cast<size_t>(active)];
    const size_t objectCount = slot.file ? slot.file->GetObjects().size() : 0;
    // Just new keys count, since known ones have returned above. They are charged to the file
    // holding the reference, not to the one it points at, and the message appears once per slot
    // while later references quietly become 0.
    if (slot.referenceKeysAdded >= MaxReferenceKeysForFile(objectCount))
    {
        if (!slot.referenceCapReported)
        {
            slot.referenceCapReported = true;
            ErrorString(FormatString("The file '%s' refers to more objects than it can hold (%zu); further "
                                     "references in it are read as none.",
                                     FileIndexToPath(active).c_str(), MaxReferenceKeysForFile(objectCount)));
        }
        return 0;
    }
    ++slot.referenceKeysAdded;
    return m_Remapper.GetOrCreate(key);
}

// The reverse of LocalIdentifierToInstanceId, again relative to the active file. Identifier 0
// succeeds as file 0, path 0; false means that the identifier has no stored place or that there is
// no active file to number it in.
bool PersistentManager::InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return true;
    ScopedLock lock(m_Mutex);
    FileObjectKey key;
    if (!m_Remapper.Lookup(instanceID, key) || m_ActiveFiles.empty())
        return false;
    const int active = m_ActiveFiles.back();
    std::map<int32_t, int32_t>& globalToLocal = m_GlobalToLocal[static_cast<size_t>(active)];
    auto it = globalToLocal.find(key.serializedFileIndex);
    if (it != globalToLocal.end())
    {
        fileID = it->second;
    }
    else
    {
        SerializedFile* file = m_Files[static_cast<size_t>(active)].file;
        if (file == nullptr)
            return false;
        // The target file is not yet among the externals, so it is appended and its number is the
        // new count: after two externals it becomes 3. Both tables must learn the number, or the
        // next reference to that file would append it again.
        file->AddExternal(FileIndexToExternalRef(key.serializedFileIndex));
        fileID = static_cast<int32_t>(file->ExternalCount());
        globalToLocal[key.serializedFileIndex] = fileID;
        m_LocalToGlobal[static_cast<size_t>(active)][fileID] = key.serializedFileIndex;
    }
    pathID = key.pathID;
    return true;
}

bool PersistentManager::ForgetFileInstanceIds(const std::string& path)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, false);
    if (index < 0)
        return false;
    // Drops the mappings and leaves the objects as they are. If the same objects are asked for
    // later, GetOrCreate gives them new identifiers.
    m_Remapper.RemoveFile(index);
    return true;
}

void PersistentManager::CollectLoadedInstanceIdsOfFile(const std::string& path, std::set<int32_t>& out)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, false);
    if (index >= 0)
        m_Remapper.CollectLoaded(index, out);
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    // Needs just m_IntegrationMutex, so an object being loaded is answered for without waiting for
    // the batch that holds m_Mutex.
    if (IsPendingOrLoading(instanceID))
        return true;
    ScopedLock lock(m_Mutex);
    FileObjectKey key;
    if (!LookupInstanceId(instanceID, key))
        return false;
    SerializedFile* file = FileForKey(key);
    if (file == nullptr || !file->HasObject(key.pathID))
        return false;
    const ClassRecord* record = FindClassRecord(file->ClassIdOfObject(key.pathID));
    // An abstract class has no instances to create, so an object recorded with one cannot be
    // loaded.
    return record != nullptr && !record->isAbstract;
}

void PersistentManager::ReserveLowInstanceIds()
{
    ScopedLock lock(m_Mutex);
    // Raises the counter and never lowers it, since a lower one would hand out identifiers already
    // in use. From 10000 the first new identifier is 10002.
    if (m_Remapper.highest <= kReservedInstanceIds - 1)
        m_Remapper.highest = kReservedInstanceIds;
    ReserveRuntimeInstanceIds();
}

void PersistentManager::CollectGlobalManagers(const char* path, std::vector<std::pair<int32_t, int32_t>>& out)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path ? path : "", true);
    SerializedFile* file = GetStream(index);
    if (file == nullptr)
        return;
    std::vector<int32_t> ids;
    file->ListLoadableObjectIds(ids);
    for (int32_t pathID : ids)
    {
        const int classID = file->ClassIdOfObject(pathID);
        // The managers get identifiers here without being read; the pairs of class and identifier
        // are appended to what out already holds.
        if (IsDerivedFrom(classID, kGlobalGameManagerClassId))
            out.push_back(std::make_pair(classID, m_Remapper.GetOrCreate(FileObjectKey{index, pathID})));
    }
}

// Objects on the main thread.

Object* PersistentManager::ReadObject(int32_t instanceID)
{
    Object* object = nullptr;
    {
        ScopedLock lock(m_Mutex);
        // An object the loading thread has finished is taken over, since reading it again would
        // make a second object for one identifier. It has had its after-load step inside the call,
        // so it skips the steps below.
        if (Object* pending = IntegratePendingNow(instanceID))
            return pending;
        FileObjectKey key;
        if (!LookupInstanceId(instanceID, key))
            return nullptr;
        SerializedFile* file = FileForKey(key);
        if (file == nullptr)
            return nullptr;
        // While the object is read, its references are numbered relative to this file, which
        // LocalIdentifierToInstanceId finds on top of the stack. Push and pop must enclose the
        // read exactly, as reads can nest.
        PushActiveFile(key.serializedFileIndex);
        file->ReadObject(key.pathID, instanceID, 0, true, object);
        PopActiveFile();
    }
    // This runs after the scope above has given up its lock, so the object's own after-load code
    // does not add to the time other threads wait for m_Mutex.
    if (object != nullptr)
    {
        // Values and links read from the file are repaired before anything uses them.
        object->CheckConsistency();
        object->OnAfterLoad(1);
    }
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    {
        ScopedLock lock(m_Mutex);
        FileObjectKey key;
        if (!LookupInstanceId(object->GetInstanceID(), key))
        {
            ErrorString("Trying to reload asset from disk that is not stored on disk");
            return false;
        }
        SerializedFile* file = FileForKey(key);
        if (file == nullptr)
        {
            ErrorString("Trying to reload asset but can't find object on disk");
            return false;
        }
        PushActiveFile(key.serializedFileIndex);
        // The existing object goes in with its own identifier, where ReadObject above starts from
        // null to get a new one.
        file->ReadObject(key.pathID, object->GetInstanceID(), 0, true, object);
        PopActiveFile();
    }
    object->OnAfterLoad(1);
    return true;
}

// Cuts the tie between an identifier and its stored object without deleting the live object, which
// merely stops being persistent. A live object that is not persistent has no such tie and is left
// alone; one that is not loaded still loses its mapping.
void PersistentManager::UnloadObject(int32_t instanceID, bool markDestroyed)
{
    Object* live = FindObjectByInstanceIdLocked(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    {
        ScopedLock lock(m_Mutex);
        if (markDestroyed)
        {
            FileObjectKey key;
            // The key has to be looked up before Remove below erases it, since the file is found
            // through it.
            if (LookupInstanceId(instanceID, key))
            {
                if (SerializedFile* file = FileForKey(key))
                    file->MarkObjectDestroyed(key.pathID);
            }
        }
        m_Remapper.Remove(instanceID);
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}

// Threaded loading.

void PersistentManager::AddPendingRecord(int32_t instanceID)
{
    ScopedLock lock(m_IntegrationMutex);
    m_Pending.push_back(PendingRecord{instanceID, nullptr, false});
    // The map holds positions in the list, which stay valid while other records are added and
    // removed.
    m_PendingMap[instanceID] = std::prev(m_Pending.end());
}

void PersistentManager::SetPendingObject(int32_t instanceID, Object* object)
{
    // Runs on the loading thread before the record is marked complete. Once fullyLoaded is set,
    // another thread may integrate the object at once.
    if (object != nullptr)
        object->OnAfterLoadThreaded();
    ScopedLock lock(m_IntegrationMutex);
    // Found again by identifier: a record is never held by address while its object is read.
    auto it = m_PendingMap.find(instanceID);
    if (it == m_PendingMap.end())
        return;
    it->second->object = object;
    // Set for a failed read too, with a null object. Otherwise the record would block the ones
    // behind it; FinishIntegration just drops it.
    it->second->fullyLoaded = true;
}

Object* PersistentManager::ReadPendingObject(const FileObjectKey& key, int32_t instanceID, bool persistent)
{
    SerializedFile* file = FileForKey(key);
    if (file == nullptr)
        return nullptr;
    PushActiveFile(key.serializedFileIndex);
    // The record goes in before the read, so a request for the same identifier during the read
    // finds it in LoadObjectFromAnyThread and gets its null object back instead of starting a
    // second read.
    AddPendingRecord(instanceID);
    Object* object = nullptr;
    file->ReadObject(key.pathID, instanceID, 1, persistent, object);
    PopActiveFile();
    SetPendingObject(instanceID, object);
    return object;
}

// Writes 0 over the identifiers that need no reading. Entries are not removed, so the array still
// lines up with the caller's path IDs, and the loading loops skip a 0.
void PersistentManager::DropLoadedIds(int32_t* instanceIDs, int count)
{
    {
        ScopedLock lock(m_IntegrationMutex);
        for (int i = 0; i < count; ++i)
        {
            if (m_PendingMap.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    // Comes after the look at the pending list on purpose. FinishIntegration enters an object in
    // the map before it releases m_IntegrationMutex, so one that leaves the list in between is
    // found here; in the opposite order it could be missed in both places.
    LockObjectMap();
    ClearLoadedInstanceIds(instanceIDs, count);
    UnlockObjectMap();
}

Object* PersistentManager::LoadObjectFromAnyThread(int32_t instanceID)
{
    ScopedLock lock(m_Mutex);
    {
        ScopedLock integration(m_IntegrationMutex);
        auto it = m_PendingMap.find(instanceID);
        // Null while that object is still being read, so the caller cannot take null to mean that
        // nothing is stored.
        if (it != m_PendingMap.end())
            return it->second->object;
    }
    FileObjectKey key;
    if (!LookupInstanceId(instanceID, key) || FileForKey(key) == nullptr)
        return nullptr;
    {
        ScopedLock integration(m_IntegrationMutex);
        // Tells the batch loops that this object has been dealt with. It may be integrated, and so
        // gone from the pending list, before a batch reaches the same identifier; without this
        // note the batch would read it twice. The set is emptied when a batch ends.
        m_Loading.insert(instanceID);
    }
    const InstanceIdRemapper::Range& range = m_Remapper.range;
    // Identifiers in the open range belong to a preallocated load, whose objects are not
    // persistent, so one reached from here gets the same treatment as in
    // LoadFileCompletelyThreaded.
    const bool persistent = range.fileIndex == -1 || instanceID < range.begin || instanceID > range.end;
    return ReadPendingObject(key, instanceID, persistent);
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    ScopedLock lock(m_Mutex);
    std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
    DropLoadedIds(ids.data(), count);
    for (int32_t id : ids)
    {
        bool skip = id == 0;
        if (!skip)
        {
            ScopedLock integration(m_IntegrationMutex);
            // Checked for each object as its turn comes, because reading an earlier one may have
            // loaded this one through LoadObjectFromAnyThread.
            skip = m_Loading.count(id) != 0;
        }
        FileObjectKey key;
        if (!skip && (!LookupInstanceId(id, key) || FileForKey(key) == nullptr))
            skip = true;
        if (!skip)
            ReadPendingObject(key, id, true);
        // Skipped identifiers tick as well, so progress reaches its total even if nothing had to
        // be read.
        if (progress)
            progress->Tick();
    }
    ScopedLock integration(m_IntegrationMutex);
    m_Loading.clear();
}

void PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs,
                                                   int32_t* instanceIDsOut, int count, bool preallocate,
                                                   LoadProgress* progress)
{
    ScopedLock lock(m_Mutex);
    const int index = FindOrAddPath(path, true);
    if (index < 0)
        return;
    SerializedFile* file = GetStream(index);
    if (file == nullptr)
        return;
    std::vector<int32_t> ownPathIDs;
    // A count of -1 asks for all loadable objects of the file. The caller could not know their
    // number, so it is added to the progress total here.
    if (count == -1)
    {
        file->ListLoadableObjectIds(ownPathIDs);
        pathIDs = ownPathIDs.data();
        count = static_cast<int>(ownPathIDs.size());
        if (progress)
            progress->total += static_cast<float>(count);
    }
    if (count <= 0 || pathIDs == nullptr)
        return;

    std::vector<int32_t> ids(static_cast<size_t>(count), 0);
    bool madeRange = false;
    // Gives the file one block of fresh identifiers instead of map entries. With highest at 1000
    // and path IDs up to 50, begin is 1002 and end 1102, and path ID 3 becomes 1008. New
    // identifiers cannot be loaded yet, so DropLoadedIds is not needed in this branch.
    if (preallocate)
    {
        int32_t largest = 0;
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, pathIDs[i]);
        const int64_t begin = static_cast<int64_t>(m_Remapper.highest) + 2;
        const int64_t end = begin + 2 * static_cast<int64_t>(largest);
        // Identifiers past the 32-bit range would wrap into other objects' identifiers.
        if (end > INT32_MAX)
        {
            ErrorString(FormatString("Failed to read file '%s' because its path IDs are too large to give its "
                                     "objects instance IDs.",
                                     path.c_str()));
            return;
        }
        m_Remapper.range.begin = static_cast<int32_t>(begin);
        m_Remapper.range.end = static_cast<int32_t>(end);
        m_Remapper.range.fileIndex = index;
        // Moved past the whole block at once, so references to other files met during the load get
        // identifiers above 1102 in that example and not inside the range.
        m_Remapper.highest = static_cast<int32_t>(end);
        madeRange = true;
        // A path ID of 0 or below has no place in the range: it would collide with identifiers handed out before.
        for (int i = 0; i < count; ++i)
            ids[static_cast<size_t>(i)] = pathIDs[i] > 0 ? static_cast<int32_t>(begin + 2 * static_cast<int64_t>(pathIDs[i])) : 0;
    }
    else
    {
        for (int i = 0; i < count; ++i)
            ids[static_cast<size_t>(i)] = m_Remapper.GetOrCreate(FileObjectKey{index, pathIDs[i]});
        DropLoadedIds(ids.data(), count);
    }
    // Copied before the reading starts but after the dropping: a 0 tells the caller that this call
    // does not read that entry, because it was already there or its path ID has no place in the
    // range.
    if (instanceIDsOut != nullptr)
        std::copy(ids.begin(), ids.end(), instanceIDsOut);

    for (int i = 0; i < count; ++i)
    {
        const int32_t id = ids[static_cast<size_t>(i)];
        bool skip = id == 0;
        if (!skip)
        {
            ScopedLock integration(m_IntegrationMutex);
            skip = m_Loading.count(id) != 0;
        }
        if (!skip)
            ReadPendingObject(FileObjectKey{index, pathIDs[i]}, id, !preallocate);
        if (progress)
            progress->Tick();
    }
    {
        ScopedLock integration(m_IntegrationMutex);
        m_Loading.clear();
    }
    // From here on the block's identifiers no longer lead back to the file, and the remapper can
    // take another range. It has to wait until the reads are done, because references within the
    // file are resolved through it.
    if (madeRange)
        m_Remapper.range = InstanceIdRemapper::Range();
}

void PersistentManager::SetIntegrationAllowed(bool allowed)
{
    {
        ScopedLock lock(m_IntegrationMutex);
        m_IntegrationAllowed = allowed;
    }
    NotifyLoadingProgress();
}

uint64_t PersistentManager::GetLoadingProgressCount()
{
    std::lock_guard<std::mutex> lock(m_ProgressMutex);
    return m_ProgressCount;
}

void PersistentManager::NotifyLoadingProgress()
{
    {
        std::lock_guard<std::mutex> lock(m_ProgressMutex);
        // Counted under the lock, so a waiter either sees the new number before it sleeps or is
        // already asleep and gets the notification.
        ++m_ProgressCount;
    }
    m_ProgressChanged.notify_all();
}

// Sleeps until the count differs from seen or the time is up, and returns at once if it has moved
// since the caller read it.
void PersistentManager::WaitForLoadingProgress(uint64_t seen, double seconds)
{
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0))
        return;
    std::unique_lock<std::mutex> lock(m_ProgressMutex);
    m_ProgressChanged.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return m_ProgressCount != seen; });
}

// Lets integration run and holds the calling thread until the pending list is empty. Each sleep
// lasts at most m_WaitInterval before the list is looked at again, and integration is forbidden
// once more at the end. The list has to be emptied by another thread.
void PersistentManager::WaitForIntegration()
{
    SetIntegrationAllowed(true);
    for (;;)
    {
        // Read before the look, so that an integration finishing in between is not missed.
        const uint64_t seen = GetLoadingProgressCount();
        bool empty;
        {
            ScopedLock lock(m_IntegrationMutex);
            empty = m_Pending.empty();
        }
        if (empty)
            break;
        WaitForLoadingProgress(seen, m_WaitInterval);
    }
    SetIntegrationAllowed(false);
}

// Called with m_IntegrationMutex held and releases it on both paths. The record comes by value
// because its list entry is already erased. The object enters the instance-ID map before the
// unlock, so other threads find it in the list or in the map, and OnAfterLoad runs after it, so
// the loading thread can go on adding records.
void PersistentManager::FinishIntegration(PendingRecord record)
{
    if (record.object != nullptr)
    {
        Object::InsertInInstanceIdMapLocked(record.object);
        m_IntegrationMutex.Unlock();
        record.object->OnAfterLoad(3);
        return;
    }
    m_IntegrationMutex.Unlock();
}

// Integrates pending objects in the order their reads began until the budget is spent. The time is
// checked between objects, so at least one finished object is handled even with a budget of 0, and
// a slow one can overrun. TryLock makes it give up rather than wait for a busy loading thread.
void PersistentManager::IntegrateThreadedObjects(double budgetSeconds)
{
    if (!m_IntegrationMutex.TryLock())
        return;
    if (!m_IntegrationAllowed || m_Pending.empty())
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    const double start = m_Time();
    for (;;)
    {
        PendingRecord record = m_Pending.front();
        // The front record is still being read. Those behind it wait too, even finished ones, so
        // the order is kept.
        if (!record.fullyLoaded)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        m_PendingMap.erase(record.instanceID);
        m_Pending.pop_front();
        // Has to be read now: FinishIntegration gives up the lock, and the loading thread may add
        // a record right after.
        const bool emptied = m_Pending.empty();
        FinishIntegration(record);
        // A loading thread in WaitForIntegration waits for exactly this.
        if (emptied)
            NotifyLoadingProgress();
        if (!m_IntegrationAllowed || !m_IntegrationMutex.TryLock())
            return;
        if (!m_IntegrationAllowed || m_Pending.empty() || m_Time() - start > budgetSeconds)
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

// Takes one finished object out of its turn for a caller that needs it now. Null means that it is
// not pending, that its read is unfinished or that the read gave no object.
Object* PersistentManager::IntegratePendingNow(int32_t instanceID)
{
    m_IntegrationMutex.Lock();
    auto it = m_PendingMap.find(instanceID);
    if (it == m_PendingMap.end())
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    if (!it->second->fullyLoaded)
    {
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    // Copied first, since erasing the list entry destroys the record; the map entry goes last
    // because it holds the position to erase.
    const PendingRecord record = *it->second;
    m_Pending.erase(it->second);
    m_PendingMap.erase(it);
    const bool emptied = m_Pending.empty();
    FinishIntegration(record);
    if (emptied)
        NotifyLoadingProgress();
    return record.object;
}

// Null has two meanings here: the identifier is not pending, or its object is not there yet.
Object* PersistentManager::FindPendingObject(int32_t instanceID)
{
    ScopedLock lock(m_IntegrationMutex);
    auto it = m_PendingMap.find(instanceID);
    return it == m_PendingMap.end() ? nullptr : it->second->object;
}

bool PersistentManager::IsPendingOrLoading(int32_t instanceID)
{
    ScopedLock lock(m_IntegrationMutex);
    return m_PendingMap.count(instanceID) != 0 || m_Loading.count(instanceID) != 0;
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    ScopedLock lock(m_IntegrationMutex);
    return !m_Pending.empty();
}

// Moves the pending objects into the queue in list order and forgets their records. They are not
// in the instance-ID map yet, so the caller still has to register them before waking them.
// Emptying the list can end WaitForIntegration, hence the notification.
void PersistentManager::ExtractAwakeQueue(LoadAwakeQueue& queue)
{
    {
        ScopedLock lock(m_IntegrationMutex);
        queue.Reserve(m_Pending.size());
        for (const PendingRecord& record : m_Pending)
        {
            if (record.object != nullptr)
                queue.Add(record.object);
        }
        m_Pending.clear();
        m_PendingMap.clear();
    }
    NotifyLoadingProgress();
}

void PersistentManager::AwakeExtractedQueue(LoadAwakeQueue& queue)
{
    queue.AwakeByInstanceId(3);
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    LoadAwakeQueue queue(kLabelTempAlloc);
    ExtractAwakeQueue(queue);
    // The whole batch is registered before the first object wakes, so an object can find another
    // one of the batch by identifier whichever wakes first. Neither the time budget nor
    // m_IntegrationAllowed plays a part here.
    queue.RegisterInstanceIds();
    queue.AwakeByInstanceId(3);
    queue.Clear();
}

// Path names.

PathNamePersistentManager::~PathNamePersistentManager() = default;

// The position in m_Paths is the file index used throughout, so entries are not removed or
// reordered. Lookup ignores case but the first spelling is kept: after "Level0", asking for
// "LEVEL0" gives the same index and FileIndexToPath still answers "Level0". Without create an
// unknown path gives -1.
int PathNamePersistentManager::FindOrAddPath(const std::string& path, bool create)
{
    ScopedLock lock(m_Mutex);
    const std::string lower = ToLowerAscii(path);
    auto it = m_PathToIndex.find(lower);
    if (it != m_PathToIndex.end())
        return it->second;
    if (!create)
        return -1;
    const int index = static_cast<int>(m_Paths.size());
    m_Paths.push_back(path);
    m_PathToIndex[lower] = index;
    // A new index must have its slot and tables before it is returned, because callers use it on
    // them directly.
    GrowFileTables();
    return index;
}

int PathNamePersistentManager::FindOrAddExternalRef(const ExternalFileRef& ref, bool create)
{
    return FindOrAddPath(ref.path, create);
}

std::string PathNamePersistentManager::FileIndexToPath(int index) const
{
    // The empty string for an unknown index is what GetStream takes as having nothing to open.
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return std::string();
    return m_Paths[static_cast<size_t>(index)];
}

ExternalFileRef PathNamePersistentManager::FileIndexToExternalRef(int index) const
{
    ExternalFileRef ref;
    ref.path = FileIndexToPath(index);
    ref.type = 0;
    return ref;
}

// The global manager.

void CreatePersistentManager()
{
    if (g_PersistentManager != nullptr)
        return;
    g_PersistentManager = new PathNamePersistentManager(0, 2);
    SetPersistentManager(g_PersistentManager);
}

void DestroyPersistentManager()
{
    if (g_PersistentManager == nullptr)
        return;
    // The shared pointer is withdrawn before the delete, so it never names a destroyed manager,
    // and just when it still names this one: another manager set meanwhile stays in place.
    if (GetPersistentManagerPtr() == g_PersistentManager)
        SetPersistentManager(nullptr);
    delete g_PersistentManager;
    g_PersistentManager = nullptr;
}

// CreatePersistentManager must have run, since the pointer is followed without a test. Code that
// may run earlier or later uses GetPersistentManagerIfExists.
PersistentManager& GetPersistentManager()
{
    return *g_PersistentManager;
}

PersistentManager* GetPersistentManagerIfExists()
{
    return g_PersistentManager;
}

uint64_t TimeToNanoseconds(uint64_t units)
{
    // The monotonic clock of this platform already counts nanoseconds: a time base of 1/1.
    static const uint64_t numerator = 1;
    static const uint64_t denominator = 1;
    return denominator == 0 ? 0 : units * numerator / denominator;
}

// The monotonic clock does not jump when the wall clock is set, so differences such as the
// integration budget stay right. 2 seconds and 500000000 nanoseconds give 2.5.
double GetMonotonicTimeSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
