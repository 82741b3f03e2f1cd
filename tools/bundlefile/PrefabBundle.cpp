/*
 * Copies a prefab's serialized file object by object into a new one, adds an asset bundle object
 * that lists the copies, and packs the result into a web stream container. BuildPrefabBundle gets
 * the serialized bytes from BuildPrefabBundleSerializedFile and wraps them as the container's one
 * file. Copied objects keep their path ids and their bytes, while the bundle object takes path 1
 * and names the object at path 2 as the main asset. No copied object is loaded, so a temporary
 * persistent manager turns the bundle object's references into path ids while it is written.
 */
#include "tools/bundlefile/PrefabBundle.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

namespace
{
constexpr int kPrefabBundleObjectLabel = 40;
constexpr int32_t kBundleObjectPathID = 1;
constexpr int32_t kPrefabRootPathID = 2;
// The references of the bundle object name the copied objects by path: each stands for one
// path identifier while it is written (no engine object is made for them).
constexpr int32_t kPathReferenceBase = 0x40000000;

// Serves only to translate references while the bundle object is written; its other overrides
// report that nothing exists or do nothing.
class PrefabPathManager : public IPersistentManager
{
public:
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* LoadObjectFromAnyThread(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t) override { return false; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        fileID = 0;
        // Undoes PathReference: 0x40000002 gives file 0, path 2. An id at or below the base
        // belongs to no path and yields false.
        pathID = instanceID > kPathReferenceBase ? instanceID - kPathReferenceBase : 0;
        return pathID != 0;
    }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};

// The path must be from 1 to 0x3fffffff: 0 would read back as no object, and a larger one would
// overflow the sum.
PPtr<Object> PathReference(int32_t pathID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(kPathReferenceBase + pathID);
    return reference;
}

// Reads the stored form of a script asset: its name, execution order, layout hash, class name,
// namespace and assembly (each text a 32-bit length, its bytes, padding to four).
class ScriptRecordReader
{
public:
    // Keeps a reference to the bytes, so the vector must outlive the reader.
    ScriptRecordReader(const std::vector<uint8_t>& bytes, bool swapped) : m_Bytes(bytes), m_Swapped(swapped) {}

    bool Read(AssetBundleScriptInfo& info)
    {
        std::string name;
        uint32_t order = 0;
        // The && chain reads the fields in stored order and stops at the first that does not fit,
        // which can leave `info` partly filled. The name and order are read only to step past
        // them.
        return Text(name) && Word(order) && Word(info.hash) && Text(info.className) && Text(info.nameSpace) &&
               Text(info.assemblyName);
    }

private:
    bool Word(uint32_t& value)
    {
        // m_At never passes the end of the bytes, so this unsigned subtraction cannot wrap.
        if (m_Bytes.size() - m_At < 4)
            return false;
        std::memcpy(&value, m_Bytes.data() + m_At, 4);
        if (m_Swapped)
            SwapEndianBytes(value);
        m_At += 4;
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t length = 0;
        if (!Word(length) || length > m_Bytes.size() - m_At)
            return false;
        text.assign(reinterpret_cast<const char*>(m_Bytes.data() + m_At), length);
        // Steps over the padding too: a text of 5 bytes advances by 8. If the record ends without
        // its last padding, the clamp below brings m_At back to the end, which the subtractions in
        // Word and Text depend on.
        m_At += (length + 3u) & ~3u;
        m_At = std::min(m_At, m_Bytes.size());
        return true;
    }

    const std::vector<uint8_t>& m_Bytes;
    bool m_Swapped;
    size_t m_At = 0;
};

// Changes only A to Z, whatever the locale; bytes of other characters, UTF-8 included, pass
// through as they are.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

// Needs the engine's classes registered beforehand, because the bundle object is a real engine
// object. `out` is handed only to the writer at the very end, so the earlier failures leave it
// alone.
bool BuildPrefabBundleSerializedFile(const std::string& prefabFile, const PrefabBundleOptions& options,
                                     std::vector<uint8_t>& out, std::string& error)
{
    if (options.assetName.empty())
    {
        error = "the prefab needs an asset name";
        return false;
    }
    SerializedFile file;
    if (!file.InitFromFile(prefabFile, nullptr, 7168, 2, 0, 0))
    {
        error = prefabFile + " is not a readable serialized file" +
                (file.GetRefusalReason().empty() ? std::string() : ": " + file.GetRefusalReason());
        return false;
    }
    if (file.HasObject(kBundleObjectPathID))
    {
        error = prefabFile + " is no prefab file: its path 1 is taken (the bundle object goes there)";
        return false;
    }
    // Existence is tested before the class is asked for. anyMainObject lifts only the game object
    // requirement; something must still be at path 2.
    if (!file.HasObject(kPrefabRootPathID) ||
        (!options.anyMainObject && file.ClassIdOfObject(kPrefabRootPathID) != GameObject::kClassId))
    {
        error = prefabFile + (options.anyMainObject ? " holds nothing at path 2" : " is no prefab file: path 2 holds no game object");
        return false;
    }

    SerializedFileWriter writer;
    std::vector<int32_t> paths;
    // The scripts the copied objects use, so that a loader can refuse the bundle once their
    // stored layout changes; scripts of other files are not read here.
    std::vector<AssetBundleScriptInfo> scripts;
    for (const SerializedObjectEntry& entry : file.GetObjects())
    {
        // Destroyed entries are neither copied nor listed for preloading.
        if (entry.destroyed)
            continue;
        std::vector<uint8_t> bytes(entry.byteSize);
        if (!bytes.empty())
            ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
        if (entry.classID == MovraScript::kClassId)
        {
            AssetBundleScriptInfo info;
            if (!ScriptRecordReader(bytes, file.IsByteSwapped()).Read(info))
            {
                error = prefabFile + ": the script asset at path " + std::to_string(entry.pathID) + " is cut short";
                return false;
            }
            // A script counts as known by class name, namespace and assembly together. The hash is
            // not compared, so the first one found is kept.
            const bool known = std::any_of(scripts.begin(), scripts.end(), [&info](const AssetBundleScriptInfo& s) {
                return s.className == info.className && s.nameSpace == info.nameSpace &&
                       s.assemblyName == info.assemblyName;
            });
            if (!known)
                scripts.push_back(info);
        }
        // The bytes are moved away here, so the script record has to be read before this point.
        SerializedFileWriterObject& copy = writer.AddObject(entry.pathID, entry.classID, std::move(bytes));
        copy.typeID = entry.typeID;
        paths.push_back(entry.pathID);
    }
    // The externals keep their order, since the copied objects' bytes are not rewritten to suit a
    // new one.
    for (size_t i = 0; i < file.ExternalCount(); ++i)
        writer.externals.push_back(file.GetExternal(i));

    // This function owns the bundle object and destroys it after writing; a return added before
    // that point must destroy it as well.
    AssetBundle* bundle = static_cast<AssetBundle*>(ProduceObject(
        AssetBundle::kClassId, 0, static_cast<MemoryLabel>(kPrefabBundleObjectLabel), kCreateObjectDefault));
    if (bundle == nullptr)
    {
        error = "the engine's classes are not set up";
        return false;
    }
    bundle->SetName(options.assetName.c_str());
    // The whole file is the prefab's preload run: loading the root brings every object with it.
    std::sort(paths.begin(), paths.end());
    // With objects at paths 2, 3 and 5 the table gets three references in that order, and the
    // root's run below starts at 0 with size 3.
    for (int32_t path : paths)
        bundle->m_PreloadTable.push_back(PathReference(path));
    AssetInfo root;
    root.preloadIndex = 0;
    root.preloadSize = static_cast<int32_t>(paths.size());
    root.asset = PathReference(kPrefabRootPathID);
    // The container key is lower-cased, so "Hero.prefab" is listed as "hero.prefab", while the
    // name set above keeps its capitals.
    bundle->m_Container.entries = {{LowerAscii(options.assetName), root}};
    bundle->SortContainer();
    bundle->m_MainAsset = root;
    bundle->m_ScriptCompatibility = scripts;
    bundle->m_RuntimeCompatibility = 1;

    PrefabPathManager manager;
    IPersistentManager* previous = GetPersistentManagerPtr();
    // The manager is global, so anything else that asks for objects before it is put back gets the
    // empty answers above. It must be restored before `manager` goes out of scope, or the global
    // pointer would dangle.
    SetPersistentManager(&manager);
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    // The flag has references written as file and path ids, obtained from the current manager,
    // instead of as raw instance ids.
    BinaryWriteTransfer transfer(kTransferNeedsInstanceIdRemapping);
    transfer.GetWriter().InitWrite(sink);
    bundle->VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    SetPersistentManager(previous);
    DestroyObjectNoChecks(bundle);
    // Added last, although its path is the lowest; the check at the start made sure that path 1 is
    // free.
    writer.AddObject(kBundleObjectPathID, AssetBundle::kClassId, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!writer.Write(out))
    {
        error = "the bundle's serialized file cannot be written";
        return false;
    }
    return true;
}

bool BuildPrefabBundle(const std::string& prefabFile, const PrefabBundleOptions& options, std::vector<uint8_t>& out,
                       std::string& error)
{
    WebStreamWriterFile main;
    main.name = options.mainFileName;
    // A failure in either stage returns false with that stage's own message in `error`.
    if (!BuildPrefabBundleSerializedFile(prefabFile, options, main.bytes, error))
        return false;
    return BuildWebStreamContainer({main}, options.container, out, error);
}
