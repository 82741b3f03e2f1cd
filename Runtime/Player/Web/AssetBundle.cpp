/*
 * Turns an asset bundle, given as bytes or as a file on disk, into a loaded AssetBundle object,
 * and serves assets from it until it is unloaded. Bytes go through a WebStream, whose decoded
 * files CreateAssetBundleFromWebStream registers with the persistent manager; a disk file has its
 * header and directory parsed here and its inner files registered by offset. Both routes meet in
 * LoadAssetBundleFromMainFile, which finds or makes the bundle object, attaches its source and may
 * check compatibility. The attached stream or file list later tells Unload which files to remove.
 */
#include "Runtime/Player/Web/AssetBundle.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/Web/DiskCache.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

namespace
{
// The base-object memory label.
constexpr int kBaseObjectLabel = 40;

// While this is null, the script hash comparison is passed over.
AssetBundleScriptLookup g_ScriptLookup = nullptr;

void RegisterAssetBundle()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(AssetBundle::kClassId, NamedObject::kClassId, "AssetBundle", sizeof(AssetBundle),
                  &ProduceObjectOf<AssetBundle>, false);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 tests the start of the text alone, without scanning the
    // rest.
    return text.rfind(prefix, 0) == 0;
}

AssetBundle* AsBundle(Object* object)
{
    // Accepts null, so the result of an instance lookup can be passed straight in. The class test
    // makes the static_cast below valid.
    if (object == nullptr || !IsDerivedFrom(object->GetClassID(), AssetBundle::kClassId))
        return nullptr;
    return static_cast<AssetBundle*>(object);
}

const char* const kNotValidBundle = "The movra3d file is not a valid asset bundle.";
const char* const kWrongVersion =
    "The asset bundle '%s' can't be loaded because it was not built with the right version or build target.";

// The caller must have made sure that four bytes are there. The bytes 00 00 01 2C give 300.
uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads a bundle's directory into a file list, offsets moved by the header size.
bool ParseFileDirectory(const uint8_t* bytes, size_t length, uint64_t shift, uint64_t bodySize,
                        std::vector<AssetBundleFileEntry>& out)
{
    // The layout is a four-byte count, then per file a zero-terminated name, a four-byte offset
    // and a four-byte size, all big-endian. On failure the output may already hold some entries,
    // so the caller has to discard it.
    const uint8_t* cursor = bytes;
    const uint8_t* end = bytes + length;
    if (end - cursor < 4)
        return false;
    const uint32_t count = ReadBigEndian32(cursor);
    cursor += 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        AssetBundleFileEntry entry;
        // Eight bytes must remain after the name, for the offset and the size read below.
        if (!WebStream::ReadCString(cursor, end, entry.name) || end - cursor < 8)
            return false;
        const uint32_t offset = ReadBigEndian32(cursor);
        const uint32_t size = ReadBigEndian32(cursor + 4);
        cursor += 8;
        // Added in 64 bits: in 32 bits an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to
        // 0x10 and pass the test.
        if (uint64_t(offset) + size > bodySize)
            return false;
        entry.name = SimplifyPath(entry.name, true);
        // The directory counts from the start of the body, while the stored offset counts from the
        // start of the container. With a header of 60 bytes, a directory offset of 100 becomes
        // 160.
        entry.offset = shift + offset;
        entry.size = size;
        out.push_back(entry);
    }
    return true;
}
} // namespace

AssetBundle::AssetBundle(MemoryLabel label, int mode) : NamedObject(label, mode)
{
    SetHideFlags(4);
}

AssetBundle::~AssetBundle()
{
    // Gives back the reference taken in LoadAssetBundleFromMainFile. The file list has no other
    // owner, and deleting it while null does nothing.
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    delete m_FileList;
}

void AssetBundle::SortContainer()
{
    // Stable, so entries sharing a name keep their order; Load returns the first one that fits and
    // LoadAsync takes the front one.
    std::stable_sort(m_Container.entries.begin(), m_Container.entries.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
}

// Lowers the ASCII capitals of the query and compares it with the stored names as they are. This
// is a linear scan, so it works on an unsorted container too. The pointers returned refer into
// m_Container and hold only until its entries change.
std::vector<const AssetBundle::ContainerEntry*> AssetBundle::GetContainerRange(const std::string& name) const
{
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::vector<const ContainerEntry*> range;
    for (const ContainerEntry& entry : m_Container.entries)
        if (entry.first == lower)
            range.push_back(&entry);
    return range;
}

void AssetBundle::PreloadRange(int32_t preloadIndex, int32_t preloadSize)
{
    for (int32_t i = 0; i < preloadSize; ++i)
    {
        // Computed in 64 bits so that a large index plus i cannot overflow. A run past the table
        // is cut: with 10 entries, index 8 and size 5, entries 8 and 9 are resolved.
        const int64_t at = int64_t(preloadIndex) + i;
        if (at < 0 || at >= int64_t(m_PreloadTable.size()))
            break;
        (void)InstanceIdToObject(m_PreloadTable[size_t(at)].GetInstanceID());
    }
}

void RegisterAssetBundleClass()
{
    if (HasClassRegistration(AssetBundle::kClassId))
        return;
    AddClassRegistration(AssetBundle::kClassId, &RegisterAssetBundle);
}

void RegisterAssetBundleModule()
{
    RegisterAssetBundleClass();
    RegisterWebStreamModule();
    InstallDiskCacheFileStreams();
}

void SetAssetBundleScriptLookup(AssetBundleScriptLookup lookup)
{
    g_ScriptLookup = lookup;
}

// Checks in three stages: script hashes, class hashes, then the runtime mark. Each of the first
// two logs all its mismatches before failing, so one attempt shows the full list, and the error
// text names the first stage that failed. The bundle is left as it is; unloading it is up to the
// caller.
bool CheckAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error)
{
    bool failed = false;
    for (const AssetBundleScriptInfo& info : bundle.m_ScriptCompatibility)
    {
        uint32_t hash = 0;
        std::string fullName;
        // A script that the lookup does not find is no mismatch; a found script with a different
        // hash is.
        if (g_ScriptLookup != nullptr && g_ScriptLookup(info.className, info.nameSpace, info.assemblyName, hash, fullName) &&
            hash != info.hash)
        {
            WarningStringMsg("AssetBundle loading failed because the %s script serialization hash does not match. "
                             "Supported: %08x, loading: %08x\n",
                             fullName.c_str(), hash, info.hash);
            failed = true;
        }
    }
    if (failed)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it references scripts that are not "
                             "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                             name.c_str());
        return false;
    }
    BuildSettings* settings = GetBuildSettings();
    for (const auto& pair : bundle.m_ClassCompatibility.entries)
    {
        // Zero stands for no known hash, either from the build settings or because there are none,
        // and such a class is passed over.
        const uint32_t supported = settings != nullptr ? settings->GetClassHash(pair.first) : 0;
        if (supported != 0 && supported != pair.second)
        {
            const char* className = ClassIdToName(pair.first);
            WarningStringMsg("AssetBundle loading failed because the %s class serialization hash does not match. "
                             "Supported: %08x, loading: %08x\n",
                             className != nullptr ? className : "", supported, pair.second);
            failed = true;
        }
    }
    if (failed)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it contains run-time classes of "
                             "incompatible version. Rebuild the AssetBundle to fix this error.",
                             name.c_str());
        return false;
    }
    // Zero is also what LoadAssetBundleFromMainFile gives a bundle object it had to make itself,
    // so files without a bundle object are refused here when checks are on.
    if (bundle.m_RuntimeCompatibility == 0)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it is not compatible with this newer "
                             "version of the Movra runtime. Rebuild the AssetBundle to fix this error.",
                             name.c_str());
        return false;
    }
    return true;
}

// Takes over fileList, which ends up owned by the bundle or is deleted if no bundle can be made.
// The stream is shared instead: the bundle retains its own reference and the caller keeps its one.
AssetBundle* LoadAssetBundleFromMainFile(const std::string& name, const std::string& mainFile,
                                         std::vector<AssetBundleFileEntry>* fileList, WebStream* stream, bool checks)
{
    PersistentManager& pm = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    int32_t pathID = 1;
    // The bundle object is looked for under path identifier 1 first, then under 2. The class is
    // asked for before resolving, so an object of another class is not loaded by mistake.
    if (pm.ClassIdForPathAndPathId(mainFile, 1) != AssetBundle::kClassId)
        pathID = 2;
    if (pm.ClassIdForPathAndPathId(mainFile, pathID) == AssetBundle::kClassId)
        bundle = AsBundle(InstanceIdToObject(pm.GetInstanceIdForPath(mainFile, pathID)));
    if (bundle == nullptr)
    {
        // The main file holds no bundle object, so an empty one is made. With checks off it is
        // returned as the result; with checks on, the zero set below gets it refused.
        bundle = static_cast<AssetBundle*>(ProduceObject(AssetBundle::kClassId, 0, static_cast<MemoryLabel>(kBaseObjectLabel), kCreateObjectDefault));
        if (bundle == nullptr)
        {
            delete fileList;
            return nullptr;
        }
        bundle->SetDefaultValues();
        bundle->OnAfterLoad(4);
        bundle->m_RuntimeCompatibility = 0;
    }
    if (fileList != nullptr)
    {
        // A bundle that was already loaded may still own an earlier list.
        delete bundle->m_FileList;
        bundle->m_FileList = fileList;
    }
    // A stream that is already attached is not retained again, which would leave a reference that
    // the single release in the destructor never returns.
    if (stream != nullptr && bundle->m_WebStream != stream)
    {
        if (bundle->m_WebStream != nullptr)
            bundle->m_WebStream->Release();
        bundle->m_WebStream = stream;
        stream->Retain();
        // Lets a later CreateAssetBundleFromWebStream call on the same stream find this bundle.
        stream->SetAssetBundleInstanceId(bundle->GetInstanceID());
    }
    if (checks)
    {
        std::string error;
        if (!CheckAssetBundleCompatibility(*bundle, name, error))
        {
            ErrorString(error);
            // Also drops the files registered for this bundle, so their names do not block a later
            // load. The bundle is deleted by this call and must not be used afterwards.
            AssetBundleImpl::Unload(bundle, true);
            return nullptr;
        }
    }
    return bundle;
}

AssetBundle* CreateAssetBundleFromWebStream(WebStream* stream, const std::string& name, bool checks)
{
    if (stream == nullptr || stream->GetFileStream() == nullptr)
        return nullptr;
    FileStream* files = stream->GetFileStream();
    std::vector<StreamedFile> listed;
    {
        // Copies the list under its mutex, so the checks below can run without holding it.
        MutexLocker lock(files->GetFileMutex());
        listed = files->GetFiles();
    }
    if (!listed.empty())
    {
        // A second call for the same stream gets the bundle made by the first. Without this, the
        // check for loaded files below would find the stream's own files and refuse it.
        if (AssetBundle* existing = AsBundle(InstanceIdToObject(stream->GetAssetBundleInstanceId())))
            return existing;
    }
    if (listed.empty())
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    // Bundles are recognised by the names of their files. "BuildPlayer-" may also stand on the
    // second file, but the first file is the one passed on as the main file in each case.
    const bool named = StartsWith(listed[0].name, "BuildPlayer-") ||
                       (listed.size() >= 2 && StartsWith(listed[1].name, "BuildPlayer-")) ||
                       StartsWith(listed[0].name, "CustomAssetBundle") || StartsWith(listed[0].name, "CAB");
    if (!named)
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    PersistentManager& pm = GetPersistentManager();
    // Held from the check through the registration, so no other thread can register one of these
    // names in between.
    pm.Lock();
    // All names are checked before the first is registered, so a clash leaves nothing behind.
    for (const StreamedFile& file : listed)
    {
        if (pm.IsFileLoaded(file.name))
        {
            pm.Unlock();
            ErrorStringMsg("The asset bundle '%s' can't be loaded because another asset bundle with the same files "
                           "are already loaded",
                           name.c_str());
            return nullptr;
        }
    }
    for (const StreamedFile& file : listed)
    {
        if (file.blocks == nullptr ||
            !pm.AddSerializedFileFromMemory(file.name, file.blocks, static_cast<uint32_t>(file.start),
                                            static_cast<size_t>(file.end)))
        {
            pm.Unlock();
            ErrorStringMsg(kWrongVersion, name.c_str());
            return nullptr;
        }
    }
    pm.Unlock();
    return LoadAssetBundleFromMainFile(name, listed[0].name, nullptr, stream, checks);
}

// ---------------------------------------------------------------- create request

AssetBundleCreateRequest::AssetBundleCreateRequest(const uint8_t* bytes, size_t length)
{
    WebStreamHeader header;
    // ParseHeader returns 0 for a usable header, 2 for a malformed one and 1 when more bytes are
    // needed. The whole bundle is expected here, so 1 is an error as well.
    const int parsed = WebStream::ParseHeader(header, bytes, bytes + length);
    if (parsed != 0)
    {
        ErrorString(parsed == 2 ? "Error parsing asset bundle" : "Asset bundle is incomplete");
        // The request is finished at once and never queued, so a script waiting on it does not
        // hang.
        m_Progress = 1.0f;
        SetDone();
        return;
    }
    m_WebStream = new WebStream(std::string(), 0, 0);
    m_WebStream->SetThreadPriority(GetPreloadManager().GetThreadPriority());
    // This is the request's own reference, given back in its destructor; a finished bundle holds
    // another one.
    m_WebStream->Retain();
    m_WebStream->Feed(bytes, length, true);
    // Queued last, since the preload manager may start on the request as soon as it has it, and
    // Perform needs the stream in place and fed.
    GetPreloadManager().AddToQueue(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

float AssetBundleCreateRequest::GetProgress() const
{
    // No stream means that the header was refused and the request is already complete.
    if (m_WebStream == nullptr)
        return 1.0f;
    // Polling also moves the stream on, so the value returned is current. The cast is needed
    // because this const getter stores the progress in the request.
    m_WebStream->Advance();
    const float progress = m_WebStream->GetProgress();
    const_cast<AssetBundleCreateRequest*>(this)->m_Progress = progress;
    return progress;
}

void AssetBundleCreateRequest::Perform()
{
    // Blocks until the stream has been processed; the bundle object is made afterwards, in
    // IntegrateMainThread.
    if (m_WebStream != nullptr)
        m_WebStream->WaitAndAdvance();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = CreateAssetBundleFromWebStream(m_WebStream, "<unknown>", m_Checks);
    // Keeps the identifier, not the pointer, so GetAssetBundle looks the bundle up anew each time
    // and does not hold on to one that has been unloaded. Zero stands for a failed load.
    m_BundleInstanceId = bundle != nullptr ? bundle->GetInstanceID() : 0;
    // Keeps the write of the identifier ahead of the done mark, so a thread that sees the request
    // as done also finds its result.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    SetDone();
}

AssetBundle* AssetBundleCreateRequest::GetAssetBundle() const
{
    return AsBundle(InstanceIdToObject(m_BundleInstanceId));
}

// ---------------------------------------------------------------- script-facing bodies

namespace AssetBundleImpl
{
// Takes the same steps as AssetBundleCreateRequest, but waits for the stream on the calling thread
// and returns the finished bundle.
AssetBundle* CreateFromMemoryImmediate(const uint8_t* bytes, size_t length, bool checks)
{
    if (bytes == nullptr || length == 0)
        return nullptr;
    WebStreamHeader header;
    const int parsed = WebStream::ParseHeader(header, bytes, bytes + length);
    if (parsed == 2)
    {
        ErrorString("Error parsing asset bundle");
        return nullptr;
    }
    if (parsed == 1)
    {
        ErrorString("Asset bundle is incomplete");
        return nullptr;
    }
    WebStream* stream = new WebStream(std::string(), 0, 0);
    // Takes the preload manager's priority if that manager exists, and 2 otherwise.
    stream->SetThreadPriority(IsPreloadManagerCreated() ? GetPreloadManager().GetThreadPriority() : 2);
    stream->Retain();
    stream->Feed(bytes, length, true);
    stream->WaitAndAdvance();
    // A stream's own error is not logged: the bundle's refusal below names the failure.
    AssetBundle* bundle = CreateAssetBundleFromWebStream(stream, "<unknown>", checks);
    // The bundle holds its own reference to the stream.
    stream->Release();
    return bundle;
}

AssetBundleCreateRequest* CreateFromMemory(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr)
        return nullptr;
    return new AssetBundleCreateRequest(bytes, length);
}

// Loads a container from disk without reading the asset data: the header and the directory are
// read here, and the inner files are registered as ranges of the same path. The offset allows a
// bundle to sit inside a larger file.
AssetBundle* CreateFromFile(const std::string& path, int64_t offset)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    // Closes the file on each return that follows, including the many early ones.
    struct Closer
    {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{file};
    // The sign is tested separately because -4 % 4 is 0 and would pass the second test.
    if (offset < 0 || offset % 4 != 0)
    {
        ErrorStringMsg("Error while reading asset bundle '%s'. The offset must be a multiple of '%ud'", path.c_str(), 4u);
        return nullptr;
    }
    if (std::fseek(file, 0, SEEK_END) != 0)
        return nullptr;
    const int64_t fileSize = std::ftell(file);
    // The header is read in sequence by the container reader; 43 bytes is the least a
    // header can hold, so a smaller file cannot be a bundle.
    if (fileSize <= offset + 43)
    {
        ErrorStringMsg("Error while reading asset bundle header. File '%s' is too small!", path.c_str());
        return nullptr;
    }
    const int64_t available = fileSize - offset;
    // Limited to what the file holds, since readHead treats a short read as an error. A 1000-byte
    // file with offset 200 gives a buffer of 800 bytes.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(available, 65536)));
    // Seeks to the bundle's start each time and fills the whole buffer at its current size, so it
    // can simply be called again once the buffer has grown.
    auto readHead = [&]() {
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
            std::fread(head.data(), 1, head.size(), file) == head.size())
            return true;
        ErrorStringMsg("Error while reading asset bundle header in file '%s'!", path.c_str());
        return false;
    };
    if (!readHead())
        return nullptr;
    {
        const uint8_t* cursor = head.data();
        std::string signature;
        if (!WebStream::ReadCString(cursor, head.data() + head.size(), signature))
            return nullptr;
        // Tested before the header is parsed, so a container of another kind gets a message naming
        // its signature and not the general header error.
        if (signature != "MovraRaw")
        {
            ErrorStringMsg("This asset bundle '%s' was not created with UncompressedAssetBundle flag, expected id "
                           "'MovraRaw', got '%s'",
                           path.c_str(), signature.c_str());
            return nullptr;
        }
    }
    WebStreamHeader header;
    int parsed = WebStream::ParseHeader(header, head.data(), head.data() + head.size());
    // The first read takes 64 KiB; a header declaring more (a long level table) is read whole,
    // as long as the file holds it.
    if (parsed == 1 && header.headerSize > head.size() && header.headerSize <= available)
    {
        // A header of 70000 bytes, for example, does not fit the first 65536. The buffer grows to
        // the declared size and is read again from the start.
        head.resize(header.headerSize);
        if (!readHead())
            return nullptr;
        parsed = WebStream::ParseHeader(header, head.data(), head.data() + head.size());
    }
    // The container must state its whole size (version 2 and later), and that size must hold the header.
    // A header that cannot be read is named in the log rather than answered with a silent null.
    if (parsed != 0 || header.streamVersion < 2 || header.completeFileSize < header.headerSize)
    {
        ErrorStringMsg("Failed to parsed asset bundle header in file '%s'", path.c_str());
        return nullptr;
    }
    // Data after the bundle is allowed, missing data is not: an offset of 4096 and a stated size
    // of 10000 need a file of at least 14096 bytes.
    if (fileSize < offset + int64_t(header.completeFileSize))
    {
        ErrorStringMsg("Error while reading asset bundle file '%s'. File is too small!", path.c_str());
        return nullptr;
    }
    // Cannot wrap below zero, because a complete size smaller than the header was refused above.
    const uint64_t bodySize = uint64_t(header.completeFileSize) - header.headerSize;
    // Version 2 does not store the directory's length: it is read from the start of the body, within
    // the window a stream kept in memory reads it from.
    const uint64_t directorySize = header.streamVersion >= 3 ? header.directorySize
                                                             : std::min<uint64_t>(bodySize, kWebStreamDecodedBlockSize);
    std::vector<AssetBundleFileEntry>* list = new std::vector<AssetBundleFileEntry>();
    std::vector<uint8_t> directory;
    // A directory larger than the body is refused before a buffer of that size is allocated.
    bool ok = directorySize <= bodySize;
    if (ok)
    {
        directory.resize(static_cast<size_t>(directorySize));
        // The header size is passed as the shift, which makes the entry offsets count from the
        // container's start. Bytes after the last listed entry are ignored, so a version 2 window
        // longer than the directory does no harm.
        ok = std::fseek(file, static_cast<long>(offset + header.headerSize), SEEK_SET) == 0 &&
             std::fread(directory.data(), 1, directory.size(), file) == directory.size() &&
             ParseFileDirectory(directory.data(), directory.size(), header.headerSize, bodySize, *list);
    }
    if (!ok)
    {
        ErrorStringMsg("Failed to parsed asset bundle header in file '%s'", path.c_str());
        delete list;
        return nullptr;
    }
    // The empty test must come first, because the others read element 0. Unlike the stream route,
    // this one looks at the first name alone.
    if (list->empty() || !(StartsWith((*list)[0].name, "BuildPlayer-") ||
                           StartsWith((*list)[0].name, "CustomAssetBundle") || StartsWith((*list)[0].name, "CAB")))
    {
        ErrorStringMsg("The file at path '%s' is not a valid asset bundle.", path.c_str());
        delete list;
        return nullptr;
    }
    PersistentManager& pm = GetPersistentManager();
    // As on the stream route, one lock covers both loops, and all names are checked before any is
    // registered.
    pm.Lock();
    for (const AssetBundleFileEntry& entry : *list)
    {
        if (pm.IsFileLoaded(entry.name))
        {
            pm.Unlock();
            ErrorStringMsg("The asset bundle '%s' can't be loaded because another asset bundle with the same files are "
                           "already loaded.",
                           path.c_str());
            delete list;
            return nullptr;
        }
    }
    for (const AssetBundleFileEntry& entry : *list)
    {
        // Each inner file is registered under its own name but read from the bundle's path. With
        // the bundle at 4096 and an entry at 160 within it, its data starts at 4256.
        if (!pm.AddSerializedFileFromPath(entry.name, path, 256, static_cast<uint32_t>(offset + entry.offset)))
        {
            pm.Unlock();
            ErrorStringMsg(kWrongVersion, path.c_str());
            delete list;
            return nullptr;
        }
    }
    pm.Unlock();
    // Copied because the list changes owner in the call below and is deleted with the bundle if
    // the checks fail; a reference into it could dangle.
    const std::string mainFile = (*list)[0].name;
    return LoadAssetBundleFromMainFile(path, mainFile, list, nullptr, true);
}

bool Contains(const AssetBundle& bundle, const std::string& name)
{
    return !bundle.GetContainerRange(name).empty();
}

// Tries the entries under the name in order and returns the first object of the wanted class that
// also passes accept; an empty accept lets all through. For a game object that does not fit
// itself, its components are searched, so asking for a component class under a game object's name
// returns the component.
Object* Load(AssetBundle& bundle, const std::string& name, int classId, const std::function<bool(Object&)>& accept)
{
    auto wanted = [&](Object* candidate) {
        return candidate != nullptr && IsDerivedFrom(candidate->GetClassID(), classId) && (!accept || accept(*candidate));
    };
    for (const AssetBundle::ContainerEntry* entry : bundle.GetContainerRange(name))
    {
        Object* object = InstanceIdToObject(entry->second.asset.GetInstanceID());
        if (object == nullptr)
            continue;
        Object* result = nullptr;
        if (wanted(object))
        {
            result = object;
        }
        else if (IsDerivedFrom(object->GetClassID(), GameObject::kClassId))
        {
            for (auto& pair : static_cast<GameObject*>(object)->GetComponentList())
            {
                // Only components of the class are resolved.
                if (IsDerivedFrom(pair.first, classId) && wanted(pair.second.Get()))
                {
                    result = pair.second.Get();
                    break;
                }
            }
        }
        if (result != nullptr)
        {
            // The preload run is resolved once a match is certain, so entries that did not fit
            // cost no more than resolving their own asset.
            bundle.PreloadRange(entry->second.preloadIndex, entry->second.preloadSize);
            return result;
        }
    }
    return nullptr;
}

PreloadLevelOperation* LoadAsync(AssetBundle& bundle, const std::string& name)
{
    // An empty name selects the main asset. A name shared by several entries uses the first, with
    // no class to choose by as in Load.
    const AssetInfo* info = &bundle.m_MainAsset;
    if (!name.empty())
    {
        const std::vector<const AssetBundle::ContainerEntry*> range = bundle.GetContainerRange(name);
        info = range.empty() ? nullptr : &range.front()->second;
    }
    // An unknown name, an empty preload run and an asset already in memory all give a completed
    // operation, so the caller always gets something to wait on. The result does not tell these
    // cases apart.
    if (info == nullptr || info->preloadSize <= 0 || FindObjectByInstanceId(info->asset.GetInstanceID()) != nullptr)
        return PreloadLevelOperation::CreateCompleted();
    PreloadLevelOperation* operation = PreloadLevelOperation::Create("", "", -1, kLoadPreloadOnly, false);
    std::vector<int32_t>& list = operation->GetPreloadList();
    for (int32_t i = 0; i < info->preloadSize; ++i)
    {
        // A run reaching past the table is cut at its end.
        const int64_t at = int64_t(info->preloadIndex) + i;
        if (at < 0 || at >= int64_t(bundle.m_PreloadTable.size()))
            break;
        list.push_back(bundle.m_PreloadTable[size_t(at)].GetInstanceID());
    }
    // Queued after the list is filled, because the preload manager may take up the operation at
    // once.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Collects the names of the bundle's files, detaches or deletes the objects loaded from them,
// deletes the bundle and then unloads the files. With unloadAllLoadedObjects the loaded objects go
// too; without it they live on. The bundle pointer is invalid afterwards, except when no source
// was found.
void Unload(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    // Asked once and remembered, so that each exit unlocks exactly when this call has locked.
    const bool preload = IsPreloadManagerCreated();
    if (preload)
        GetPreloadManager().LockPreloading();
    std::vector<std::string> names;
    bool haveSource = false;
    WebStream* stream = bundle->m_WebStream;
    if (stream != nullptr && stream->GetFileStream() != nullptr &&
        (stream->GetFileStream()->GetKind() == kCompressedFileStreamMemory ||
         stream->GetFileStream()->GetKind() == kUncompressedFileStream))
    {
        FileStream* files = stream->GetFileStream();
        // The names are copied under the mutex and used after the bundle has been deleted.
        MutexLocker lock(files->GetFileMutex());
        for (const StreamedFile& file : files->GetFiles())
            names.push_back(file.name);
        haveSource = true;
    }
    else if (bundle->m_FileList != nullptr)
    {
        for (const AssetBundleFileEntry& entry : *bundle->m_FileList)
            names.push_back(entry.name);
        haveSource = true;
    }
    // Without a stream of these two kinds or a file list, there are no names to work from; the
    // call reports this and leaves the bundle undeleted.
    if (!haveSource)
    {
        ErrorString("Resource file has already been unloaded.");
        if (preload)
            GetPreloadManager().UnlockPreloading();
        return;
    }
    PersistentManager& pm = GetPersistentManager();
    const int32_t bundleId = bundle->GetInstanceID();
    for (const std::string& name : names)
    {
        std::set<int32_t> loaded;
        pm.CollectLoadedInstanceIdsOfFile(name, loaded);
        if (unloadAllLoadedObjects)
        {
            // The map stays locked for the whole loop, which is why the lookup variant for a held
            // lock is used. An object that has gone by the time its turn comes is not found and is
            // skipped.
            LockObjectMap();
            for (int32_t id : loaded)
            {
                // The bundle can be among its own file's objects. It is deleted once, after the
                // loop over the files.
                if (id == bundleId)
                    continue;
                if (Object* object = FindObjectByInstanceIdLocked(id))
                    Object::DeleteRaw(object);
            }
            UnlockObjectMap();
        }
        // Must follow the collection above, which needs the identifiers that are dropped here.
        pm.ForgetFileInstanceIds(name);
        if (!unloadAllLoadedObjects)
        {
            // The objects stay as ordinary ones that belong to no file.
            for (int32_t id : loaded)
            {
                Object* object = FindObjectByInstanceId(id);
                if (object != nullptr && id != bundleId)
                    object->SetIsPersistent(false);
            }
        }
    }
    // The persistent manager lets go of the bundle before the object itself is deleted. Its
    // destructor then releases the stream and frees the file list.
    pm.UnloadObject(bundleId, false);
    LockObjectMap();
    Object::DeleteRaw(bundle);
    UnlockObjectMap();
    // Works on the copied names, since the bundle's file list no longer exists at this point.
    for (const std::string& name : names)
        pm.UnloadSerializedFile(name);
    if (preload)
        GetPreloadManager().UnlockPreloading();
}
} // namespace AssetBundleImpl
