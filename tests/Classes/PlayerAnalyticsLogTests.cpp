// The player's analytics events in a run of the real player: the game's start codes reach the
// event log's saved upload queue in the user's preferences, and with no upload address
// configured nothing is sent and the run's output says nothing of uploads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/BiLog/ThreadSafeQueue.h"
#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"
#include "tests/TextFile.h"

namespace
{
namespace fs = std::filesystem;

// The code field of a queued text: the twelfth of its '|'-separated fields, after the
// address part and the host, module, game, server, event, log type, platform, channel,
// device identifier and address fields.
std::string CodeOf(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (char c : text)
        if (c == '|')
            fields.emplace_back();
        else
            fields.back() += c;
    return fields.size() > 11 ? fields[11] : std::string();
}
} // namespace

TEST(PlayerAnalyticsLog, StartCodesWaitInTheSavedQueue)
{
    TestTempDir dir("player-bilog");
    ASSERT_FALSE(dir.Path().empty());
    const fs::path home = dir.Path() / "home";
    fs::create_directories(home);
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    std::string error;
    const std::string out = (dir.Path() / "run.out").string();
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH, {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "5", "--capture-framerate", "30"},
        home, out, error);
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    const std::string output = ReadWhole(out);
    ASSERT_EQ(status, 0) << error << output;
    EXPECT_EQ(output.find("upload "), std::string::npos) << output;

    std::vector<fs::path> stores;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "UserDefaults.plist")
            stores.push_back(entry.path());
    ASSERT_EQ(stores.size(), 1u) << "the upload queue's store under " << home;
    PV::IOSKVFile::SetStorePath(stores[0].string());
    PV::IOSThreadSafeQueue queue;
    ASSERT_TRUE(queue.Load());
    std::vector<std::string> codes;
    std::string text;
    while (queue.Pop(text))
    {
        ASSERT_EQ(text.back(), '0') << "a text never tried goes to the first base: " << text;
        codes.push_back(CodeOf(text));
    }
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + 3),
              (std::vector<std::string>{"start_1", "start_2", "start_3"}));
    PV::IOSKVFile::SetStorePath(std::string());
}
