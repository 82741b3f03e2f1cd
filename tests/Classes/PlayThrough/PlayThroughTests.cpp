// scripts/play-through.sh as a user runs it: the demo game from a cold start against local
// servers, each step's line, picture and sound checked; and the two runs that must stop at
// their step (the update server down, the game server refusing the token).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace play_through
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

struct ScriptRun
{
    int status = -1; // the script's exit status; -1 when it did not exit
    fs::path folder;
    std::string output; // what the script printed (its step lines and failures)
};

// Where a run's folder comes from: PLAY_THROUGH_OUT, --out, or the default under the build folder.
enum class OutFolder
{
    kVariable,
    kOption,
    kDefault,
};

// Runs the script on this build (the player, the tools and the demo data as built) into a
// folder of the test's own. For the default folder the build folder is one of the test's own
// whose entries link to this build's.
ScriptRun PlayThrough(const fs::path& folder, std::vector<std::string> options, OutFolder out = OutFolder::kVariable)
{
    fs::path build = fs::path(MOVRA_PLAYER_PATH).parent_path().parent_path();
    ScriptRun run;
    run.folder = folder / "run";
    unsetenv("PLAY_THROUGH_OUT");
    if (out == OutFolder::kVariable)
        setenv("PLAY_THROUGH_OUT", run.folder.c_str(), 1);
    else if (out == OutFolder::kOption)
        options.insert(options.begin(), {"--out", run.folder.string()});
    else
    {
        const fs::path own = folder / "build";
        fs::create_directories(own);
        for (const auto& entry : fs::directory_iterator(build))
            fs::create_symlink(entry.path(), own / entry.path().filename());
        build = own;
        run.folder = own / "play-through";
    }
    setenv("BUILD_DIR", build.c_str(), 1);
    setenv("PLAY_THROUGH_NO_BUILD", "1", 1);
    std::vector<std::string> arguments = {"/bin/bash", std::string(MOVRA_SOURCE_DIR) + "/scripts/play-through.sh"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string error;
    const fs::path output = folder / "output.txt";
    const int status = DemoPlayerRun::Run(arguments[0], arguments, folder / "home", output.string(), error);
    EXPECT_GE(status, 0) << error;
    if (status >= 0 && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.output = ReadFile(output);
    return run;
}

// The marked log lines (errors, assertions, warnings) that demo_log_expected.txt does not list.
std::vector<std::string> UnlistedMarkedLines(const std::string& log)
{
    std::vector<std::string> listed;
    for (const std::string& line : Lines(ReadFile(std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/demo_log_expected.txt")))
        if (!line.empty() && line[0] != '#' && line.find_first_not_of(" \t") != std::string::npos)
            listed.push_back(line);
    std::vector<std::string> unlisted;
    for (const std::string& line : Lines(log))
    {
        if (line.rfind("error: ", 0) != 0 && line.rfind("assert: ", 0) != 0 && line.rfind("warning: ", 0) != 0)
            continue;
        bool known = false;
        for (const std::string& entry : listed)
            known = known || line.rfind(entry, 0) == 0;
        if (!known)
            unlisted.push_back(line);
    }
    return unlisted;
}

// The player's WAV output: 16-bit PCM, its samples as -1..1.
struct Wav
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

bool ReadWav(const std::string& bytes, Wav& wav)
{
    auto u16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 || u16(34) != 16)
        return false;
    wav.channels = int(u16(22));
    wav.rate = int(u32(24));
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const size_t length = u32(at + 4);
        if (bytes.compare(at, 4, "data") == 0)
        {
            const size_t end = std::min(bytes.size(), at + 8 + length);
            for (size_t k = at + 8; k + 1 < end; k += 2)
                wav.samples.push_back(float(int16_t(u16(k))) / 32768.0f);
            break;
        }
        at += 8 + length + (length & 1);
    }
    return wav.channels > 0 && wav.rate > 0;
}

// The largest sample between two times (seconds of game time: the player writes the mixer's
// output one captured frame at a time).
double Peak(const Wav& wav, double from, double to)
{
    const size_t begin = size_t(from * wav.rate) * size_t(wav.channels);
    const size_t end = std::min(wav.samples.size(), size_t(to * wav.rate) * size_t(wav.channels));
    double peak = 0;
    for (size_t k = begin; k < end; ++k)
        peak = std::max(peak, double(std::fabs(wav.samples[k])));
    return peak;
}

TEST(PlayThrough, TheWholeGameFromAColdStartToTheHandedInTask)
{
    TestTempDir temp("movra-play-through");
    ASSERT_FALSE(temp.Path().empty());
    const ScriptRun run = PlayThrough(temp.Path(), {});
    ASSERT_EQ(run.status, 0) << run.output;

    // One line per step, in the run's order.
    const std::vector<std::string> steps = Lines(ReadFile(run.folder / "steps.txt"));
    const char* const expected[] = {"boot: patch done 1.0.1 (result 0)", "login: account demo", "net: logged in",
                                    "world: entered", "walk: arrived", "task: accepted 1001", "task: goal 1001 3/3",
                                    "task: handed in 1001", "play-through: done"};
    ASSERT_EQ(steps.size(), std::size(expected)) << run.output;
    for (size_t k = 0; k < steps.size(); ++k)
        EXPECT_EQ(steps[k].rfind(expected[k], 0), 0u) << steps[k];
    // The task steps are the lines themselves.
    for (size_t k = 5; k < 8; ++k)
        EXPECT_EQ(steps[k], expected[k]);
    // The last line says where the pictures and the log are.
    EXPECT_NE(run.output.find("play-through: pictures " + (run.folder / "01.png").string() + " to 08.png, log " +
                              (run.folder / "log.txt").string() + "\n"),
              std::string::npos)
        << run.output;

    // Each step's picture against its golden image: the boot, the login, the world, the giver's
    // dialogue, the accepted task, its goal, the hand-in dialogue and the reward.
    for (int shot = 1; shot <= 8; ++shot)
    {
        char name[8];
        std::snprintf(name, sizeof(name), "%02d.png", shot);
        golden::Image frame;
        std::string error, message;
        ASSERT_TRUE(golden::ReadPng((run.folder / name).string(), frame, error)) << error;
        EXPECT_TRUE(golden::MatchesFile(frame, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/play-through/" + name,
                                        golden::KeptFolder() + "/play-through", message))
            << message;
    }

    // The account the SDK logged in is the one the run registered on its server (the same
    // user), and the game server saw the session's login.
    const std::string registered = ReadFile(run.folder / "sdk-register.txt");
    const size_t openid = registered.find("openid ");
    ASSERT_NE(openid, std::string::npos) << registered;
    const std::string user = registered.substr(openid + 7, registered.find('\n', openid) - openid - 7);
    EXPECT_EQ(steps[1].rfind("login: account demo (user " + user + ") at ", 0), 0u) << steps[1];
    EXPECT_NE(ReadFile(run.folder / "sdkserver.log").find("api/loginwithtoken 0"), std::string::npos);
    // The login described the device with the advertising identifier the player keeps in its
    // user defaults (in its Documents folder under the run's data home).
    const std::string sdkLog = ReadFile(run.folder / "sdkserver.log");
    const std::string mark = "extend_info loginwithtoken idfa ";
    const size_t idfaAt = sdkLog.find(mark);
    ASSERT_NE(idfaAt, std::string::npos) << sdkLog;
    const std::string idfa = sdkLog.substr(idfaAt + mark.size(), sdkLog.find('\n', idfaAt) - idfaAt - mark.size());
    EXPECT_EQ(idfa.size(), 36u) << idfa;
    const std::string defaults = ReadFile(run.folder / "home/data/movra/Documents/movra/UserDefaults.plist");
    const std::string key = "<key>MovraAdvertisingIdentifier</key>";
    const size_t keyAt = defaults.find(key);
    ASSERT_NE(keyAt, std::string::npos) << defaults;
    EXPECT_NE(defaults.find("<string>" + idfa + "</string>", keyAt + key.size()), std::string::npos) << defaults;
    // The login went through the SDK's screen of stored accounts, not a login without one.
    const std::string playerLog = ReadFile(run.folder / "log.txt");
    const size_t screen = playerLog.find("sdk: MainView2 opened");
    EXPECT_NE(screen, std::string::npos);
    EXPECT_NE(playerLog.find("login: account demo", screen), std::string::npos);
    // The game server's task scenario saw the task accepted and handed in, in that order, and
    // nothing it could not parse.
    const std::string gameLog = ReadFile(run.folder / "gameserver.log");
    EXPECT_NE(gameLog.find("logged in"), std::string::npos);
    EXPECT_NE(gameLog.find("task data sent"), std::string::npos) << gameLog;
    const size_t accepted = gameLog.find("task 1001 accepted");
    ASSERT_NE(accepted, std::string::npos) << gameLog;
    EXPECT_NE(gameLog.find("task 1001 handed in", accepted), std::string::npos) << gameLog;
    EXPECT_EQ(gameLog.find("does not parse"), std::string::npos) << gameLog;

    // Silence until the Hero reaches the giver (15.6 s); then the giver's chime, silence while
    // the task is accepted, one chime per item taken on the way back (from 20.2 s), silence on
    // the walk back to the giver and the reward's chime once the server finished the task
    // (the tap on "Hand in" is at 25.8 s).
    Wav wav;
    ASSERT_TRUE(ReadWav(ReadFile(run.folder / "audio.wav"), wav));
    EXPECT_LT(Peak(wav, 0.0, 15.4), 0.001);
    EXPECT_GT(Peak(wav, 15.6, 16.1), 0.05);
    EXPECT_LT(Peak(wav, 17.4, 20.1), 0.001);
    const std::string log = ReadFile(run.folder / "log.txt");
    int chimes = 0;
    for (const std::string& line : Lines(log))
        if (line.find("items: took item") != std::string::npos && line.find("no chime") == std::string::npos)
            ++chimes;
    EXPECT_EQ(chimes, 3);
    EXPECT_GT(Peak(wav, 20.2, 21.7), 0.05);
    EXPECT_LT(Peak(wav, 23.2, 25.6), 0.001);
    EXPECT_GT(Peak(wav, 25.6, 27.0), 0.05);

    // A whole run, and nothing wrong in its log.
    EXPECT_NE(log.find("-> applicationWillTerminate()"), std::string::npos);
    std::string unlisted;
    for (const std::string& line : UnlistedMarkedLines(log))
        unlisted += "  " + line + "\n";
    EXPECT_TRUE(unlisted.empty()) << "errors or warnings that demo_log_expected.txt does not list:\n" << unlisted;
    EXPECT_EQ(log.find("play-through: failed"), std::string::npos);
}

TEST(PlayThrough, WithTheUpdateServerDownTheBootStepFailsAndTheRunStops)
{
    TestTempDir temp("movra-play-through");
    ASSERT_FALSE(temp.Path().empty());
    const ScriptRun run = PlayThrough(temp.Path(), {"--update-server-down"}, OutFolder::kOption);
    EXPECT_EQ(run.status, 1) << run.output;
    // The folder --out names holds the run and the failure says so.
    EXPECT_TRUE(fs::is_regular_file(run.folder / "01.png")) << run.output;
    EXPECT_NE(run.output.find("play-through: log " + (run.folder / "log.txt").string() + ", the pictures taken in " +
                              run.folder.string() + "\n"),
              std::string::npos)
        << run.output;
    // The boot flow's own prompt says why; no later step ran.
    EXPECT_NE(run.output.find("play-through: step boot failed: fail to connect to server, try again ?"), std::string::npos)
        << run.output;
    const std::string log = ReadFile(run.folder / "log.txt");
    EXPECT_EQ(log.find("boot: patch done"), std::string::npos);
    EXPECT_EQ(log.find("login: account"), std::string::npos);
    EXPECT_EQ(run.output.find("play-through: done"), std::string::npos);
    // The player itself ended as it should.
    EXPECT_NE(log.find("-> applicationWillTerminate()"), std::string::npos);
}

TEST(PlayThrough, AGameServerRefusingTheTokenFailsTheNetStep)
{
    TestTempDir temp("movra-play-through");
    ASSERT_FALSE(temp.Path().empty());
    const ScriptRun run = PlayThrough(temp.Path(), {"--wrong-token"}, OutFolder::kDefault);
    EXPECT_EQ(run.status, 1) << run.output;
    // Without --out the run goes to the build folder's play-through/.
    EXPECT_TRUE(fs::is_regular_file(run.folder / "02.png")) << run.output;
    EXPECT_NE(run.output.find("the pictures taken in " + run.folder.string() + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("login: account demo"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("play-through: step net failed: the server refused the login token"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("net: logged in"), std::string::npos);
    const std::string gameLog = ReadFile(run.folder / "gameserver.log");
    EXPECT_NE(gameLog.find("rejected: wrong token"), std::string::npos) << gameLog;
    EXPECT_EQ(gameLog.find("task data sent"), std::string::npos) << gameLog;
}
} // namespace play_through
