// The tween services in the World level, in the real player: DemoTweens measures its loop
// once and logs its length with the points' fractions, each tween's completion is logged once,
// the custom value's quarters are logged, everything pauses at frame 200 and resumes at 230,
// the one-shot click is heard at frame 60, and the screen fade from black has darkened the
// picture to about half midway through its second. The same run traces the legacy animation
// of the World's beacon and checks its clip's events.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadTweenRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountTweenLines(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

int RunTweenPlayer(const TestTempDir& home, const std::vector<std::string>& options, std::string& error)
{
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data",  MOVRA_DEMO_DATA_FOLDER, "--headless",
                                          "--level",         "World",   "--capture-framerate",  "30"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / "player.out", error);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The largest absolute left-channel sample of a 16-bit PCM WAV with a 44-byte header between
// two times in seconds.
double PeakBetween(const std::string& wav, double from, double to)
{
    if (wav.size() < 44)
        return 0.0;
    auto u16 = [&](size_t at)
    { return static_cast<int>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8); };
    const size_t channels = static_cast<size_t>(std::max(1, u16(22)));
    const double rate = static_cast<double>(u16(24) | u16(26) << 16);
    const size_t frames = (wav.size() - 44) / (2 * channels);
    double peak = 0.0;
    for (size_t f = static_cast<size_t>(from * rate); f < frames && f < static_cast<size_t>(to * rate); ++f)
        peak = std::max(peak, std::fabs(static_cast<int16_t>(u16(44 + f * channels * 2)) / 32768.0));
    return peak;
}
} // namespace

TEST(WorldTweens, TheLoopIsMeasuredAndEachTweenFinishesOnceAndTheClickIsHeard)
{
    TestTempDir home("movra-world-tweens");
    const std::string wavPath = home / "tweens.wav";
    setenv("MOVRA_AUDIO_OUTPUT", wavPath.c_str(), 1);
    std::string error;
    // --anim-trace: the legacy animation checks below share this run.
    const int status = RunTweenPlayer(home, {"--frames", "300", "--log", home / "player.log", "--anim-trace"}, error);
    unsetenv("MOVRA_AUDIO_OUTPUT");
    ASSERT_EQ(status, 0) << error << ReadTweenRunFile(home / "player.out");
    const std::string log = ReadTweenRunFile(home / "player.log");
    for (const char* name : {"fade", "cart", "banner", "custom value", "click"})
        EXPECT_EQ(CountTweenLines(log, std::string("DemoTweens: onfinish ") + name + "\n"), 1u) << name << "\n" << log;
    for (const char* quarter : {"25", "50", "75", "100"})
        EXPECT_EQ(CountTweenLines(log, std::string("DemoTweens: custom value ") + quarter + "\n"), 1u) << quarter;
    EXPECT_EQ(CountTweenLines(log, "DemoTweens: paused all"), 1u);
    EXPECT_EQ(CountTweenLines(log, "DemoTweens: resumed all"), 1u);
    EXPECT_LT(log.find("DemoTweens: paused all"), log.find("DemoTweens: resumed all"));
    // The loop is measured once, with the fractions of its points along it.
    EXPECT_EQ(CountTweenLines(log, "DemoTweens: path length "), 1u);
    const size_t at = log.find("DemoTweens: path length ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" fractions 0 0.325 0.65 1"), std::string::npos) << line;
    EXPECT_EQ(log.find("ObjectTween."), std::string::npos) << "no tween service logged an error";

    // The beacon's Animation plays BeaconSpin by itself (a 2 s loop at 30 frames a second): it
    // is traced every frame, and its events reach DemoBeacon 30 frames apart, rise then fall.
    EXPECT_GE(CountTweenLines(log, "object=Beacon state=BeaconSpin "), 299u);
    size_t previous = 0;
    for (const char* line : {"beacon event rise frame=8\n", "beacon event fall frame=38\n", "beacon event rise frame=68\n",
                             "beacon event fall frame=98\n", "beacon event rise frame=128\n"})
    {
        const size_t found = log.find(line);
        EXPECT_NE(found, std::string::npos) << line;
        EXPECT_GT(found, previous) << line;
        previous = found == std::string::npos ? previous : found;
    }
    EXPECT_EQ(CountTweenLines(log, "beacon event "), 10u);

    // Frame 60 is 2 s in; the tone of the audio demo stays near a tenth of full scale.
    const std::string wav = ReadTweenRunFile(wavPath);
    ASSERT_GT(wav.size(), 44u) << "no audio was written to " << wavPath;
    EXPECT_GT(PeakBetween(wav, 1.85, 2.25), 0.3) << "the click is not heard around frame 60";
}

TEST(WorldTweens, TheScreenFadeDarkensTheFrameToAboutHalfMidway)
{
    TestTempDir home("movra-world-fade");
    std::string error;
    ASSERT_EQ(RunTweenPlayer(home, {"--frames", "15", "--screenshot", home / "fading.png"}, error), 0) << error;
    ASSERT_EQ(RunTweenPlayer(home, {"--frames", "45", "--screenshot", home / "clear.png"}, error), 0) << error;
    golden::Image fading, clear;
    ASSERT_TRUE(golden::ReadPng(home / "fading.png", fading, error)) << error;
    ASSERT_TRUE(golden::ReadPng(home / "clear.png", clear, error)) << error;
    ASSERT_EQ(fading.width, clear.width);
    ASSERT_EQ(fading.height, clear.height);
    // The sky above the level's objects (and above the 2D stage's swinging bob) does not move
    // between the two frames.
    const size_t at = (static_cast<size_t>(fading.height / 20) * static_cast<size_t>(fading.width) +
                       static_cast<size_t>(fading.width / 2)) * 4;
    for (size_t c = 0; c < 3; ++c)
    {
        const double ratio = fading.rgba[at + c] / std::max(1.0, static_cast<double>(clear.rgba[at + c]));
        EXPECT_NEAR(ratio, 0.5, 0.08) << "channel " << c << ": " << int(fading.rgba[at + c]) << " against "
                                      << int(clear.rgba[at + c]);
    }
}
