/*
 * Keeps a stored state for each content pack and moves packs from absent to downloaded to
 * installed. The constructor reads the stored states and queues the listed packs that have none;
 * the queue reports back through OnTaskChanged, which moves a finished file into the packs folder,
 * records it, saves and posts an event for the main thread. Install hands a downloaded pack to a
 * starter, and the installation lasts until EndInstall clears the note of it. m_Mutex guards the
 * states and that note, and it is not recursive, so methods let go of it before they call others
 * that take it. SaveStates takes m_SaveMutex first and m_Mutex second.
 */
#include "game/systems/downloads/PackManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Runtime/Core/StartupCallbacks.h"
#include "game/lua/LuaLog.h"
#include "game/systems/data/XmlNodes.h"

namespace Game
{
namespace fs = std::filesystem;

namespace
{
struct PackDefaults
{
    std::string dataFolder;
    PackManager::Hooks hooks;
};
PackDefaults& Defaults()
{
    // Built on first use, so SetDefaults can be called from another file's static initialisation
    // without depending on the order of statics.
    static PackDefaults defaults;
    return defaults;
}
std::mutex g_StarterMutex;
PackManager::InstallStarter g_InstallStarter;
// The manager Instance made; cleared by its destructor.
std::atomic<PackManager*> g_MadePackManager{nullptr};

// A download left running to the exit handlers would go on fetching, on its own thread, while
// the statics it uses are destroyed. Run first among the shut-down functions.
void* g_PackShutdownRegistration =
    RegisterStartupCallbacks(&g_PackShutdownRegistration, nullptr, &PackManager::StopDownloads, 1000);
} // namespace

bool PackManager::HasInstallStarter()
{
    std::lock_guard<std::mutex> lock(g_StarterMutex);
    return static_cast<bool>(g_InstallStarter);
}

void PackManager::SetInstallStarter(InstallStarter starter)
{
    std::lock_guard<std::mutex> lock(g_StarterMutex);
    g_InstallStarter = std::move(starter);
}

void PackManager::SetDefaults(std::string dataFolder, Hooks hooks)
{
    // The manager copies these values when Instance first runs; a later call no longer changes
    // that manager.
    Defaults() = PackDefaults{std::move(dataFolder), std::move(hooks)};
}

PackManager& PackManager::Instance()
{
    static PackManager manager(Defaults().dataFolder, ClientConfig::ReadDownloadEntries(), Defaults().hooks);
    // StopDownloads reads this pointer instead of calling Instance, so that shutting down does not
    // create a manager just to stop it.
    g_MadePackManager.store(&manager);
    return manager;
}

void PackManager::StopDownloads()
{
    if (PackManager* manager = g_MadePackManager.load())
        manager->m_Queue->StopAll();
}

bool PackManager::IsPlainFileName(const std::string& name)
{
    // Dots are refused only as the whole name: "a..b" passes, while "..", "a/b" and an empty name
    // do not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Entries are filtered before anything uses them, and m_Entries does not change after
// construction, which is why other methods read it without a lock. The queue must exist before
// packs are added to it.
PackManager::PackManager(std::string dataFolder, std::vector<DownloadEntry> entries, Hooks hooks)
    : m_DataFolder(std::move(dataFolder)), m_Hooks(std::move(hooks))
{
    for (DownloadEntry& entry : entries)
    {
        // The name becomes a path in the packs folder: nothing may lead out of it.
        if (!IsPlainFileName(entry.key))
        {
            LuaLog::Error("PackManager: the pack name '" + entry.key + "' is not a plain file name; it is ignored");
            continue;
        }
        m_Entries.push_back(std::move(entry));
    }
    m_Queue = std::make_unique<DownloadQueue>(DownloadFolder());
    m_Queue->AddTaskChanged([this](DownloadQueue&, const DownloadTaskArgs& args) { OnTaskChanged(args); });
    // LoadStates takes m_Mutex itself, so the constructor locks only afterwards. If the file
    // cannot be read the states are empty, and every listed pack is queued as absent.
    LoadStates();
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const DownloadEntry& entry : m_Entries)
        if (m_States.find(entry.key) == m_States.end())
            m_Queue->Add(entry.text4, entry.text3);
}

PackManager::~PackManager()
{
    // The exchange clears the pointer only if it still names this object, so destroying a manager
    // built directly leaves the one from Instance registered. It works on a copy because a failed
    // exchange overwrites its first argument.
    PackManager* self = this;
    g_MadePackManager.compare_exchange_strong(self, nullptr);
    // The queue goes first, while the mutexes, states and handlers that its callback uses still
    // exist.
    m_Queue.reset();
}

std::string PackManager::PacksFolder() const
{
    // With the data folder "d" this gives d/content/packs, and PackPath("a") gives
    // d/content/packs/a.
    return (fs::path(m_DataFolder) / (fs::path(kSubfolder) / kPacksFolderName)).string();
}

std::string PackManager::DownloadFolder() const
{
    return (fs::path(m_DataFolder) / (fs::path(kSubfolder) / kDownloadFolderName)).string();
}

std::string PackManager::StateFilePath() const
{
    return (fs::path(m_DataFolder) / (fs::path(kSubfolder) / kStateFileName)).string();
}

std::string PackManager::PackPath(const std::string& name) const { return (fs::path(PacksFolder()) / name).string(); }

bool PackManager::FindEntry(const std::string& name, DownloadEntry& entry) const
{
    // The first entry with the name wins. On a miss the output is reset, so a caller does not go
    // on with values from an earlier lookup.
    for (const DownloadEntry& e : m_Entries)
        if (e.key == name)
        {
            entry = e;
            return true;
        }
    entry = DownloadEntry();
    return false;
}

// Stored numbers differ from the returned ones: stored 0 answers kPackDownloaded (1), stored 1
// answers kPackInstalled (2), and a listed pack with nothing stored answers kPackAbsent (0).
int32_t PackManager::GetState(const std::string& name) const
{
    DownloadEntry entry;
    if (!FindEntry(name, entry))
        return kPackNotListed;
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_States.find(name);
    if (it == m_States.end())
        return kPackAbsent;
    if (it->second == 0)
        return kPackDownloaded;
    if (it->second == 1)
        return kPackInstalled;
    throw std::logic_error("PackManager: a pack has a stored state that is neither downloaded nor installed");
}

bool PackManager::StartDownload(const std::string& name)
{
    DownloadEntry entry;
    // Just an absent pack can be started; one already downloaded or installed answers false
    // without reaching the queue.
    if (!FindEntry(name, entry) || GetState(name) != kPackAbsent)
        return false;
    return m_Queue->Start(entry.text4);
}

bool PackManager::StopDownload(const std::string& name)
{
    DownloadEntry entry;
    return FindEntry(name, entry) && m_Queue->Stop(entry.text4);
}

bool PackManager::GetDownloadInfo(const std::string& name, DownloadTaskInfo& info) const
{
    DownloadEntry entry;
    if (!FindEntry(name, entry))
    {
        info = DownloadTaskInfo();
        return false;
    }
    return m_Queue->TryGetInfo(entry.text4, info);
}

// Replaces the states in memory with those in the file. No file counts as success with no states;
// any exception on the way empties the map again, so a half-read file leaves no partial result.
bool PackManager::LoadStates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_States.clear();
    std::error_code ec;
    const std::string path = StateFilePath();
    if (!fs::exists(path, ec))
        return true;
    try
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot open " + path);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        std::optional<XmlNode> root = XmlNode::Parse(text.str(), error);
        if (!root)
            throw std::runtime_error(path + " is not well-formed XML: " + error);
        for (const XmlNode& child : root->children)
        {
            const std::string& name = RequiredAttribute(child, ConfigText::kEntryKeyAttribute);
            const std::string& value = RequiredAttribute(child, kStateAttribute);
            const int32_t state = BootFlow::ToInt32(value);
            // Only downloaded and installed are stored; anything else would make GetState fail later.
            if (state != 0 && state != 1)
            {
                LuaLog::Error("PackManager: the stored state " + value + " of pack '" + name + "' is dropped");
                // If an earlier element gave the same pack a good state, that one goes too: the
                // last element for a name decides.
                m_States.erase(name);
                continue;
            }
            m_States[name] = state;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        m_States.clear();
        LuaLog::Error(std::string("PackManager: the pack states cannot be read: ") + e.what());
        return false;
    }
}

bool PackManager::SaveStates()
{
    // Held from the copying of the states to the rename. Otherwise two threads could copy in one
    // order and write in the other, leaving the older states on disk.
    std::lock_guard<std::mutex> save(m_SaveMutex);
    XmlNode root;
    root.tag = kStateRootTag;
    {
        // m_Mutex covers the copying alone, so GetState is not held up by the disk.
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const auto& [name, state] : m_States)
        {
            XmlNode child;
            child.tag = kStateChildTag;
            child.attributes = {{ConfigText::kEntryKeyAttribute, name}, {kStateAttribute, std::to_string(state)}};
            root.children.push_back(std::move(child));
        }
    }
    const fs::path path = StateFilePath();
    const fs::path temporary = path.string() + ".tmp";
    try
    {
        fs::create_directories(path.parent_path());
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << root.ToXml() << "\n";
            // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in
            // the stream's state before the old file is replaced.
            out.close();
            if (!out)
                throw std::runtime_error("cannot write " + temporary.string());
        }
        // A reader sees the old file or the new one, never half of one.
        fs::rename(temporary, path);
        return true;
    }
    catch (const std::exception& e)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        LuaLog::Error(std::string("PackManager: the pack states cannot be saved: ") + e.what());
        return false;
    }
}

// Takes a change reported by the queue. A change for an unknown key is ignored; any other posts an
// event, whose Completed is true only when the file has reached the packs folder. A failed move
// and a change that is not a completion both give false.
void PackManager::OnTaskChanged(const DownloadTaskArgs& args)
{
    std::string name;
    bool success = false;
    {
        // Stays locked during the file move, so that Synchronize waits for the move and for the
        // state that goes with it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        const DownloadEntry* found = nullptr;
        for (const DownloadEntry& e : m_Entries)
            if (e.text4 == args.Info.Key)
            {
                found = &e;
                break;
            }
        if (found == nullptr)
            return;
        name = found->key;
        if (args.Info.State == kDownloadCompleted)
        {
            try
            {
                fs::create_directories(PacksFolder());
                fs::remove(PackPath(name));
                try
                {
                    fs::rename(args.Info.Path, PackPath(name));
                }
                catch (const fs::filesystem_error&)
                {
                    // Another file system: copy, then drop the download.
                    fs::copy_file(args.Info.Path, PackPath(name), fs::copy_options::overwrite_existing);
                    fs::remove(args.Info.Path);
                }
                // Recorded after the move, so a failure above leaves the stored state as it was.
                m_States[name] = 0;
                success = true;
            }
            catch (const std::exception& e)
            {
                LuaLog::Error(std::string("PackManager: the pack '") + name + "' cannot be moved: " + e.what());
            }
        }
    }
    // The lock is released by now; SaveStates takes m_Mutex again and would deadlock inside it.
    if (success)
        SaveStates();
    // The action keeps a pointer to this manager, so it has to run while the manager exists. Name
    // and result are copied into it.
    PostToMain([this, name, success]() { RaisePackChanged(PackEventArgs{name, success}); });
}

// Begins the installation of a downloaded pack, one at a time: a call made while another is noted,
// or for a pack in a different state, does nothing.
void PackManager::Install(const std::string& name)
{
    if (m_Hooks.installForbidden && m_Hooks.installForbidden())
    {
        LuaLog::Error("PackManager: installing packs is switched off by the start-up settings");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Installing)
            return;
    }
    if (GetState(name) != kPackDownloaded)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Noted before the starter runs, so a starter that ends the installation at once finds the
        // note and clears it.
        m_Installing = name;
    }
    // The hook has priority over the registered starter. The starter is copied under its mutex and
    // called outside it, so it may use SetInstallStarter itself.
    InstallStarter start = m_Hooks.startInstall;
    if (!start)
    {
        std::lock_guard<std::mutex> lock(g_StarterMutex);
        start = g_InstallStarter;
    }
    // Without a bridge nothing would ever end the installation: it is not begun.
    if (!start || !start(*this, name))
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Installing.reset();
    }
}

std::optional<std::string> PackManager::Installing() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Installing;
}

// Clears the note whichever pack it names; a differing name is logged. On success the name passed
// in is the one marked as installed.
void PackManager::EndInstall(const std::string& name, bool success)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Installing && *m_Installing != name)
            LuaLog::Error("PackManager: an installation ended for another pack: " + name);
        m_Installing.reset();
    }
    if (success)
        MarkInstalled(name);
}

void PackManager::MarkInstalled(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_States[name] = 1;
    }
    // Pack files go only once the new state is on disk. After a failed save the file still says
    // downloaded, and a restart must find the pack to install it again.
    if (SaveStates())
        DeleteStaleFiles();
}

void PackManager::DeleteStaleFiles()
{
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const fs::directory_entry& file : fs::directory_iterator(PacksFolder(), ec))
    {
        const std::string name = file.path().filename().string();
        int32_t state = kPackNotListed;
        try
        {
            state = GetState(name);
        }
        catch (const std::exception&)
        {
            continue;
        }
        // Keeps files of downloaded packs, which still wait to be installed, and of listed packs
        // without a state. A file whose state cannot be told is kept as well.
        if (state == kPackInstalled || state == kPackNotListed)
        {
            std::error_code ignored;
            fs::remove(file.path(), ignored);
        }
    }
}

bool PackManager::ForgetInstalled()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto it = m_States.begin(); it != m_States.end();)
            it = it->second == 1 ? m_States.erase(it) : std::next(it);
    }
    return SaveStates();
}

// Taking the lock and dropping it is the whole work: it waits for the thread that holds it, such
// as one moving a finished file. Writing the state file happens outside this lock and is not
// waited for.
void PackManager::Synchronize() const { std::lock_guard<std::mutex> lock(m_Mutex); }

int32_t PackManager::AddPackChanged(PackHandler handler)
{
    std::lock_guard<std::mutex> lock(m_HandlerMutex);
    const int32_t subscription = m_NextSubscription++;
    // An empty handler still uses up a number but is not stored, so RaisePackChanged can call each
    // entry without a test.
    if (handler)
        m_PackChanged.emplace_back(subscription, std::move(handler));
    return subscription;
}

void PackManager::RemovePackChanged(int32_t subscription)
{
    std::lock_guard<std::mutex> lock(m_HandlerMutex);
    m_PackChanged.erase(std::remove_if(m_PackChanged.begin(), m_PackChanged.end(),
                                       [subscription](const auto& entry) { return entry.first == subscription; }),
                        m_PackChanged.end());
}

void PackManager::SetPackChanged(PackHandler handler)
{
    {
        std::lock_guard<std::mutex> lock(m_HandlerMutex);
        m_PackChanged.clear();
    }
    // Called after the block ends, because AddPackChanged locks the same mutex.
    AddPackChanged(std::move(handler));
}

void PackManager::RaisePackChanged(const PackEventArgs& args)
{
    // A snapshot: a handler may add or remove subscribers while the event runs.
    std::vector<std::pair<int32_t, PackHandler>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_HandlerMutex);
        handlers = m_PackChanged;
    }
    // Called without the lock. A handler removed by an earlier one during this event is still
    // called this once, and one added now waits for the next event.
    for (const auto& entry : handlers)
        entry.second(*this, args);
}

void PackManager::PostToMain(std::function<void()> action)
{
    if (m_Hooks.postToMain)
    {
        m_Hooks.postToMain(std::move(action));
        return;
    }
    std::lock_guard<std::mutex> lock(m_PostedMutex);
    m_Posted.push_back(std::move(action));
}

size_t PackManager::RunPosted()
{
    std::deque<std::function<void()>> actions;
    {
        std::lock_guard<std::mutex> lock(m_PostedMutex);
        // Swapping lets the actions run unlocked, so they may post again; what they post waits for
        // the next call and is not in the count returned.
        actions.swap(m_Posted);
    }
    for (auto& action : actions)
        action();
    return actions.size();
}
} // namespace Game
