/*
 * Implements the fake engine and the fixture that the asset tests stand on. AddBundle stores a
 * bundle's content under its id along with the matching file bytes, Mount turns those files into
 * an opened package, and when a body comes back to the engine, Make reads the id from it and finds
 * the content again. Asynchronous requests have their result from the start and only count polls.
 * Log and console lines are collected under one lock, where Count and ConsoleCount search them.
 * SetUp installs the global host, engine and directories that TearDown takes away again.
 */
#include "tests/game/assets/AssetTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "base/Logging.h"
#include "game/app/SceneUtil.h"
#include "game/app/services/PackageStreams.h"
#include "game/app/services/ServiceFrame.h"
#include "game/lua/native/NativeFiles.h"
#include "tests/TestTempDir.h"

namespace AssetTest
{
namespace
{
std::mutex g_AssetLogLock;
std::vector<std::string> g_AssetLogs;
// The console of every thread, kept quiet but recorded (the log handlers see the main thread's
// lines only).
std::string g_AssetConsole;
// Formats outside the lock into a fixed buffer. A 5000-character message is recorded as its first
// 4095 characters, while the returned length stays 5000, as with printf.
int QuietAssetConsole(int, const char* format, va_list arguments)
{
    char line[4096];
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    std::lock_guard<std::mutex> lock(g_AssetLogLock);
    g_AssetConsole += line;
    return length;
}
int g_AssetDirCounter = 0;

// One instance of a bundle, with its own copy of the content. It keeps a plain pointer to the
// engine for the unload count, so the engine must outlive any call to Unload.
class FakeBundle : public Game::Assets::AssetBundle
{
public:
    FakeBundle(FakeEngine* engine, const BundleContent& content) : m_Engine(engine), m_Content(content) {}
    bool Alive() const override { return m_Alive; }
    bool Contains(const std::string& name) override { return m_Alive && name == Game::Assets::AssetLoader::MainAssetName; }
    ObjectRef Load(const std::string& name) override
    {
        if (!Contains(name) || !m_Content.makeMain)
            return nullptr;
        // Made on first use and kept, so repeated loads from one instance return the same object.
        // After an unload Contains fails first and Load gives null.
        if (!m_Main)
            m_Main = m_Content.makeMain();
        return m_Main;
    }
    std::unique_ptr<Game::Assets::AssetBundleRequest> LoadAsync(const std::string& name) override
    {
        struct Request : Game::Assets::AssetBundleRequest
        {
            int polls;
            ObjectRef result;
            // With polls at 1 the first call sees 1 and answers false, the second sees 0 and
            // answers true.
            bool isDone() override { return polls-- <= 0; }
            ObjectRef asset() override { return result; }
        };
        auto request = std::make_unique<Request>();
        request->polls = m_Content.asyncPolls;
        // Loaded at once, so an unload while the request is being polled does not change its
        // result.
        request->result = Load(name);
        return request;
    }
    void Unload(bool) override
    {
        // A second Unload of the same instance is not counted. The flag argument is ignored.
        if (m_Alive)
            ++m_Engine->unloads;
        m_Alive = false;
    }

private:
    FakeEngine* m_Engine;
    BundleContent m_Content;
    bool m_Alive = true;
    ObjectRef m_Main; // the loaded object stays with whoever holds it after an unload
};
} // namespace

std::shared_ptr<FakeObject> MakeObject(AssetKind kind, const std::string& name)
{
    return std::make_shared<FakeObject>(kind, name);
}

// Finds the content for text such as bundle:assets/a, here under the id assets/a. The prefix must
// stand at the very start, so bytes that still carry a header in front give null, as does an
// unknown id.
Game::Assets::BundleRef FakeEngine::Make(const std::string& text)
{
    const std::string prefix = "bundle:";
    if (text.rfind(prefix, 0) != 0)
        return nullptr;
    auto it = contents.find(text.substr(prefix.size()));
    if (it == contents.end())
        return nullptr;
    return std::make_shared<FakeBundle>(this, it->second);
}

Game::Assets::BundleRef FakeEngine::CreateFromMemoryImmediate(const std::vector<uint8_t>& bytes)
{
    ++immediate;
    return Make(std::string(bytes.begin(), bytes.end()));
}

std::unique_ptr<Game::Assets::AssetBundleCreateRequest> FakeEngine::CreateFromMemory(const std::vector<uint8_t>& bytes)
{
    ++polled;
    struct Request : Game::Assets::AssetBundleCreateRequest
    {
        int polls;
        Game::Assets::BundleRef bundle;
        bool isDone() override { return polls-- <= 0; }
        Game::Assets::BundleRef assetBundle() override { return bundle; }
    };
    auto request = std::make_unique<Request>();
    // At the default of 2, isDone answers false twice before it answers true.
    request->polls = createPolls;
    request->bundle = Make(std::string(bytes.begin(), bytes.end()));
    return request;
}

Game::Assets::BundleRef FakeEngine::CreateFromFile(const std::string& path)
{
    ++fromFile;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    return Make(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

Game::BundleHeader Header(int32_t flags, std::vector<Game::BundleHeader::Dependency> deps, int32_t kind)
{
    Game::BundleHeader h;
    h.version = 1;
    h.kind = kind;
    h.flags = flags;
    h.dependencies = std::move(deps);
    return h;
}

void Fixture::SetUp()
{
    SetConsoleOutputHook(&QuietAssetConsole);
    {
        std::lock_guard<std::mutex> lock(g_AssetLogLock);
        g_AssetLogs.clear();
        g_AssetConsole.clear();
    }
    m_Handle = Game::SceneUtil::AddLogHandler([](const std::string& m, const std::string&, int) {
        std::lock_guard<std::mutex> lock(g_AssetLogLock);
        g_AssetLogs.push_back(m);
    });
    m_Host = std::make_shared<AppTest::FakeHost>();
    m_Host->frame = 1;
    Game::GameHost::Set(m_Host);
    Game::ServiceFrame::ResetForTests();
    Game::ServiceFrame::MarkMainThread();
    m_Engine = std::make_shared<FakeEngine>();
    Game::Assets::AssetEngine::Set(m_Engine);
    m_Dir = (TestProcessTempDir() /
             ("game_assets_" + std::to_string(getpid()) + "_" + std::to_string(++g_AssetDirCounter)))
                .string();
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir + "/root");
    Game::Assets::AssetLoader::ResetForTests();
    Game::Assets::BundleSources::ResetForTests();
    Game::Assets::BundleSources::SetCacheRoot(m_Dir + "/root");
    Game::Assets::BundleSources::SetPackageStamp("test packages v1");
}

void Fixture::TearDown()
{
    // Loader and sources are reset while host and engine are still installed, and the package
    // reader goes before the packages it reads from are closed.
    Game::Assets::AssetLoader::ResetForTests();
    Game::Assets::BundleSources::ResetForTests();
    Game::PackageStreams::DestroyHost();
    Game::NativeFiles::CloseAllPackages();
    af_SelectPackageKey(0);
    Game::ServiceFrame::ResetForTests();
    Game::Assets::AssetEngine::Set(nullptr);
    Game::SceneUtil::RemoveLogHandler(m_Handle);
    Game::GameHost::Set(nullptr);
    SetConsoleOutputHook(nullptr);
    std::filesystem::remove_all(m_Dir);
}

void Fixture::Frame(double dt)
{
    // The clock moves before the tick, so code run by Tick sees the new time and frame number.
    m_Host->time += dt;
    m_Host->frame += 1;
    Game::ServiceFrame::Tick();
}

// Counts lines, so a line holding the text twice counts once.
int Fixture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_AssetLogLock);
    int n = 0;
    for (const std::string& line : g_AssetLogs)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

int Fixture::ConsoleCount(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_AssetLogLock);
    int n = 0;
    // Counts occurrences and moves on by one character, so overlapping matches count too: aa is
    // found twice in aaa.
    for (size_t at = g_AssetConsole.find(text); at != std::string::npos; at = g_AssetConsole.find(text, at + 1))
        ++n;
    return n;
}

std::vector<std::string> Fixture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_AssetLogLock);
    return g_AssetLogs;
}

void Fixture::AddBundle(const std::string& id, const Game::BundleHeader& header, std::function<ObjectRef()> makeMain)
{
    m_Engine->contents[id] = BundleContent{std::move(makeMain), 1};
    std::vector<uint8_t> bytes = header.Write();
    const std::string body = "bundle:" + id;
    bytes.insert(bytes.end(), body.begin(), body.end());
    m_Files[id] = bytes;
}

void Fixture::Mount()
{
    const std::string src = m_Dir + "/src";
    std::filesystem::remove_all(src);
    // A mount without bundles packs one placeholder file, so tests of missing names still get an
    // opened package.
    if (m_Files.empty())
        m_Files["assets/placeholder"] = {0};
    for (const auto& [name, bytes] : m_Files)
    {
        // Names are "assets/<file>": the package is mounted under the folder "assets".
        const std::string relative = name.rfind("assets/", 0) == 0 ? name.substr(7) : name;
        const std::filesystem::path file = std::filesystem::path(src) / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the package tool reads it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    const std::string cmd = std::string("'") + AFPACK_PATH + "' --key 31 create '" + m_Dir + "/bundles.pck' '" + src +
                            "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the package tool could not build the bundle package";
    // Must be the key the package was created with above; TearDown selects 0 again.
    af_SelectPackageKey(31);
    ASSERT_TRUE(Game::NativeFiles::SetPackageLayer(0, m_Dir, false));
    ASSERT_TRUE(Game::NativeFiles::OpenPackage(0, "bundles.pck", "assets"));
}
} // namespace AssetTest
