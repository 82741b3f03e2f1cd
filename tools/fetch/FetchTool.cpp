// movra-fetch: the client's download machinery from the command line.
//   get URL PATH [--md5 HEX]       one resumable download; percent lines, then
//                                  "complete BYTES MD5" ("resumed at BYTES" first over a partial file)
//   packs --data DIR start NAME    downloads a content pack and reports PackChanged
//   packs --data DIR state NAME    the pack's state
//   client --version N --url URL --md5 HEX --folder DIR
//                                  the client package updater: its status texts and "result N"
// The pack list comes from the configuration files in DIR/config/, else the shipped ones.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/systems/boot/GameSettings.h"
#include "game/systems/downloads/ClientUpdater.h"
#include "game/systems/downloads/DownloadQueue.h"
#include "game/systems/downloads/FileDownloader.h"
#include "game/systems/downloads/PackManager.h"
#include "tools/ToolCommandLine.h"

// Runs the game's download classes from a shell and prints their progress and outcome as plain
// lines. main picks a command and hands it the remaining arguments; each command checks its own
// arguments, drives one class and returns the exit status. The packs command also stands in for
// the game's main thread: it feeds the pack manager its configuration through ReadConfig and runs
// the actions the manager posts.
constexpr char kUsage[] = "usage: movra-fetch get URL PATH [--md5 HEX]\n"
                          "       movra-fetch packs --data DIR start|state NAME\n"
                          "       movra-fetch client --version N --url URL --md5 HEX --folder DIR\n";

namespace fs = std::filesystem;
using namespace Game;

namespace
{
// ReadConfig is installed as a plain function and cannot capture anything, so the folder reaches
// it through this global. Packs sets it before installing the reader.
std::string g_DataFolder;

// Tells a file that cannot be opened (nullopt) from an empty one (an empty string).
std::optional<std::string> ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks in the data folder first and falls back file by file, so a folder may override a single
// configuration file. The test is on the optional, not the text: an empty file there still
// overrides the shipped one.
std::optional<std::string> ReadConfig(const std::string& name)
{
    if (!g_DataFolder.empty())
        if (auto text = ReadWhole(fs::path(g_DataFolder) / "config" / name))
            return text;
    return ReadWhole(fs::path(MOVRA_FETCH_SHIPPED_CONFIG) / name);
}

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

int Get(const std::vector<std::string>& args)
{
    // Only two or exactly four arguments pass, so a size of 4 later means that --md5 was given.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--md5"))
        return movra::tools::RefuseCommandLine("movra-fetch", "get takes URL PATH [--md5 HEX]");
    const std::string& url = args[0];
    const std::string& path = args[1];
    // The error_code overloads keep the file checks from throwing, as they run outside the try
    // block.
    std::error_code ec;
    // Printed before the download starts, while the file still has its partial size. A resume
    // record without the file, or a file without a record, does not count as resuming.
    if (FileDownloader::HasResumeRecord(path) && fs::exists(path, ec))
        std::cout << "resumed at " << fs::file_size(path, ec) << std::endl;
    FileDownloader downloader;
    // Starts below any real percentage so that 0% is printed too; after that a line appears only
    // when the percentage changes.
    int last = -1;
    downloader.ProgressChanged = [&last](FileDownloader&, const DownloadProgressArgs& args) {
        if (args.Percent != last)
        {
            last = args.Percent;
            std::cout << args.Percent << "%" << std::endl;
        }
    };
    try
    {
        downloader.Download(url, path);
    }
    catch (const std::exception& e)
    {
        std::cerr << "movra-fetch: failed: " << e.what() << std::endl;
        return 1;
    }
    // ComputeMd5 fills in the length as it hashes the file.
    int64_t length = 0;
    const std::string md5 = DownloadQueue::ComputeMd5(path, length);
    std::cout << "complete " << length << " " << md5 << std::endl;
    // The complete line is already out at this point, so a mismatch shows both sums; the file
    // stays on disk.
    if (args.size() == 4 && args[3] != md5)
    {
        std::cerr << "movra-fetch: md5 mismatch: expected " << args[3] << ", got " << md5 << std::endl;
        return 1;
    }
    return 0;
}

int Packs(const std::vector<std::string>& args)
{
    if (args.size() != 4 || args[0] != "--data")
        return movra::tools::RefuseCommandLine("movra-fetch", "packs takes --data DIR start|state NAME");
    if (args[2] != "start" && args[2] != "state")
        return movra::tools::RefuseCommandLine("movra-fetch", "packs takes start or state, not " + args[2]);
    g_DataFolder = args[1];
    // Without this check a mistyped folder would quietly fall back to the shipped configuration.
    std::error_code folderError;
    if (!fs::is_directory(g_DataFolder, folderError))
    {
        std::cerr << "movra-fetch: the data folder " << g_DataFolder << " does not exist" << std::endl;
        return 1;
    }
    // Has to be installed before ReadDownloadEntries below, which takes the pack list from the
    // configuration files.
    GameTextFiles::SetReader(&ReadConfig);
    // The mutex, condition and queue are declared before the manager, so they are destroyed after
    // it; the hook refers to them for as long as the manager may post.
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> actions;
    PackManager::Hooks hooks;
    hooks.postToMain = [&](std::function<void()> action) {
        std::lock_guard<std::mutex> lock(mutex);
        actions.push_back(std::move(action));
        posted.notify_all();
    };
    const std::string& name = args[3];
    try
    {
        PackManager manager(g_DataFolder, ClientConfig::ReadDownloadEntries(), hooks);
        // Tested only between actions, so the event has to be raised from within a posted action
        // for the loop below to end. A failed download sets it as well.
        bool changed = false;
        manager.SetPackChanged([&changed](PackManager&, const PackEventArgs& e) {
            changed = true;
            std::cout << "PackChanged " << e.Name << " " << (e.Completed ? "completed" : "failed") << std::endl;
        });
        if (args[2] == "start")
        {
            if (!manager.StartDownload(name))
            {
                // A negative state means the name is not in the pack list, and a positive one that
                // the pack is already downloaded.
                const int state = manager.GetState(name);
                std::cout << "pack " << name << " state " << state << std::endl;
                if (state < 0)
                    std::cerr << "movra-fetch: no pack " << name << " in the download entries of " << g_DataFolder
                              << "/config" << std::endl;
                else
                    std::cerr << "movra-fetch: pack " << name << " not started (state " << state
                              << (state > 0 ? ": already downloaded" : "") << ")" << std::endl;
                return 1;
            }
            // This thread is the main thread: it runs what the download worker hands over.
            while (!changed)
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate covers actions posted before the wait began as well as spurious
                // wakeups.
                posted.wait(lock, [&] { return !actions.empty(); });
                std::function<void()> action = std::move(actions.front());
                actions.pop_front();
                // Released before the action runs: the action may post another one, and the hook
                // locks the same mutex, which is not recursive.
                lock.unlock();
                action();
            }
        }
        std::cout << "pack " << name << " state " << manager.GetState(name) << std::endl;
        return manager.GetState(name) >= 0 ? 0 : 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "movra-fetch: failed: " << e.what() << std::endl;
        return 1;
    }
}

int Client(const std::vector<std::string>& args)
{
    ClientUpdateRequest request;
    bool haveVersion = false;
    // Reads option and value in pairs. With three arguments it handles the first pair and stops at
    // i = 2, leaving the odd one for the check after the loop.
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--version")
        {
            try
            {
                // ToInt32 throws on text that is not a number. The separate flag lets every
                // number, 0 included, count as a given version.
                request.version = BootFlow::ToInt32(args[i + 1]);
                haveVersion = true;
            }
            catch (const std::exception&)
            {
                return movra::tools::RefuseCommandLine("movra-fetch", "--version takes a number, not " + args[i + 1]);
            }
        }
        else if (args[i] == "--url")
            request.url = args[i + 1];
        else if (args[i] == "--md5")
            request.md5 = args[i + 1];
        else if (args[i] == "--folder")
            request.folder = args[i + 1];
        else
            return movra::tools::RefuseCommandLine("movra-fetch", "unexpected argument " + args[i]);
    }
    if (args.size() % 2 != 0)
        return movra::tools::RefuseCommandLine("movra-fetch", args.back() + " needs a value");
    if (!haveVersion || request.url.empty() || request.folder.empty())
        return movra::tools::RefuseCommandLine("movra-fetch", "client needs --version, --url and --folder");
    ClientUpdater updater;
    updater.SetRequest(request);
    if (!updater.Start([](const std::exception& e) { std::cerr << "movra-fetch: " << e.what() << std::endl; }))
        return 1;
    // Polled as the game polls it each frame.
    std::string shown;
    // Prints a status only when it is not empty and differs from the last one shown, so polling
    // does not repeat lines.
    auto show = [&]() {
        const std::string text = updater.StatusText();
        if (!text.empty() && text != shown)
        {
            shown = text;
            std::cout << "status " << text << std::endl;
        }
    };
    while (updater.IsRunning())
    {
        show();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    updater.Join();
    // Catches a status set between the last poll and the end of the worker.
    show();
    std::cout << "result " << updater.GetResult() << std::endl;
    // The outcome is told by the result line; the exit status only says that the updater was
    // started and ran to its end.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // A negative status means there is nothing to stop for and the command should run.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-fetch", kUsage); status >= 0)
        return status;
    // Must come before argv[1] and argv + 2 are used: with argc of 1 the range below would start
    // past its end. With argc of 2 it is simply empty.
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "get")
        return Get(args);
    if (command == "packs")
        return Packs(args);
    if (command == "client")
        return Client(args);
    return movra::tools::RefuseArguments("movra-fetch", kUsage, argc, argv, {"get", "packs", "client"});
}
