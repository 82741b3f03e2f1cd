// The audio demo in the World level, in the real player with a capture frame rate: DemoAudio
// logs its four clips, the mixed output written to MOVRA_AUDIO_OUTPUT holds the 440 Hz tone in
// its first second, the orbiting sphere's tone swings with its bearing, a clipless source plays
// its script filter, the Lua sound demo's chimes end (one evicted), a second run writes the
// same file byte for byte, the camera screen shows the test-pattern camera, and the step
// fetched through a web request from a file: address plays at 4 s.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadAudioRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The player's output: a 44-byte header, then 16-bit PCM.
struct PlayerWav
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

bool ParsePlayerWav(const std::string& bytes, PlayerWav& wav)
{
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0)
        return false;
    auto u16 = [&](size_t at)
    { return static_cast<int>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8); };
    wav.channels = u16(22);
    wav.rate = u16(24) | u16(26) << 16;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<float>(static_cast<int16_t>(u16(at))) / 32768.0f);
    return wav.channels > 0 && wav.rate > 0;
}

// Power of one frequency in one channel (the left by default) over [start, start + count) frames.
double ToneLevel(const PlayerWav& wav, size_t start, size_t count, double frequency, int channel = 0)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double v = wav.samples[(start + i) * static_cast<size_t>(wav.channels) + static_cast<size_t>(channel)];
        const double phase = 2.0 * M_PI * frequency * static_cast<double>(i) / wav.rate;
        re += v * std::cos(phase);
        im += v * std::sin(phase);
    }
    return std::sqrt(re * re + im * im) / static_cast<double>(count);
}

// Both runs see the test-pattern camera; `screenshot` (when given) takes the last frame.
std::string RunWorldWithAudio(const TestTempDir& home, const std::string& name, std::string& log,
                              const std::string& screenshot = std::string())
{
    const std::string output = home / (name + ".wav");
    log = home / (name + ".log");
    setenv("MOVRA_AUDIO_OUTPUT", output.c_str(), 1);
    setenv("MOVRA_CAMERA", "pattern", 1);
    std::string error;
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                          "--level", "World", "--capture-framerate", "30", "--frames", "150",
                                          "--log", log};
    if (!screenshot.empty())
    {
        arguments.push_back("--screenshot");
        arguments.push_back(screenshot);
    }
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / (name + ".out"), error);
    unsetenv("MOVRA_CAMERA");
    unsetenv("MOVRA_AUDIO_OUTPUT");
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
    return output;
}
} // namespace

TEST(WorldAudio, TheDemoClipsPlayIntoTheSameWavEveryRun)
{
    TestTempDir home("movra-world-audio");
    std::string firstLog, secondLog;
    const std::string shot = home / "first.png";
    const std::string first = RunWorldWithAudio(home, "first", firstLog, shot);
    const std::string second = RunWorldWithAudio(home, "second", secondLog);

    const std::string text = ReadAudioRunFile(firstLog);
    EXPECT_NE(text.find("DemoAudio: tone 44100 Hz 1 ch 1.00 s"), std::string::npos) << text;
    EXPECT_NE(text.find("DemoAudio: chime 44100 Hz 2 ch 1.50 s"), std::string::npos) << text;
    EXPECT_NE(text.find("DemoAudio: step 44100 Hz 1 ch "), std::string::npos) << text;
    EXPECT_NE(text.find("DemoAudio: loop 44100 Hz 2 ch "), std::string::npos) << text;
    EXPECT_NE(text.find("DemoAudio: playing chime"), std::string::npos) << text;
    EXPECT_NE(text.find("DemoAudio: fetched audio/step.mp3 44100 Hz 1 ch "), std::string::npos) << text;

    // The camera screen behind the speaker shows the test pattern's bars in the far-left plot
    // (the upper left of the frame).
    EXPECT_NE(text.find("DemoCamera: Test Pattern 160 x 120 playing"), std::string::npos) << text;
    golden::Image frame;
    std::string pngError;
    ASSERT_TRUE(golden::ReadPng(shot, frame, pngError)) << pngError;
    const struct
    {
        const char* name;
        int r, g, b;
    } bars[] = {{"yellow", 255, 255, 0}, {"cyan", 0, 255, 255}, {"green", 0, 255, 0},
                {"magenta", 255, 0, 255}, {"blue", 0, 0, 255}};
    for (const auto& bar : bars)
    {
        int found = 0;
        for (int y = 0; y < frame.height / 2; ++y)
            for (int x = 0; x < frame.width / 3; ++x)
            {
                const uint8_t* p = frame.rgba.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
                if (std::abs(p[0] - bar.r) <= 24 && std::abs(p[1] - bar.g) <= 24 && std::abs(p[2] - bar.b) <= 24)
                    ++found;
            }
        EXPECT_GE(found, 40) << bar.name << " bar on the camera screen";
    }

    const std::string firstBytes = ReadAudioRunFile(first);
    ASSERT_FALSE(firstBytes.empty());
    EXPECT_TRUE(firstBytes == ReadAudioRunFile(second)) << "the two runs wrote different output";

    PlayerWav wav;
    ASSERT_TRUE(ParsePlayerWav(firstBytes, wav));
    EXPECT_EQ(wav.rate, 44100);
    // Every frame at 30 a second mixes exactly 1470 frames of output.
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    EXPECT_EQ(frames % 1470, 0u);
    EXPECT_GE(frames, 150u * 1470u);
    const double tone = ToneLevel(wav, 4410, 22050, 440.0);
    EXPECT_GT(tone, 0.1) << "the tone plays in the first second";
    EXPECT_GT(tone, 20.0 * ToneLevel(wav, 4410, 22050, 523.0));

    // The sphere circling the pillar at (14, 1, 9) every 8 s, heard from the camera at
    // (0, 4, -12): right of the listener throughout, its left level follows its bearing. The
    // speaker's 2D tone has ended by 1.5 s; from then on every half second is compared with
    // the orbit.
    ASSERT_EQ(wav.channels, 2);
    auto expectedLeft = [](double seconds)
    {
        const double angle = 2.0 * M_PI * seconds / 8.0;
        const double x = 14.0 + 1.6 * std::cos(angle), y = 1.0 - 4.0, z = 9.0 + 1.6 * std::sin(angle) + 12.0;
        return 1.0 - x / std::sqrt(x * x + y * y + z * z);
    };
    double lowest = 1.0, highest = 0.0;
    for (size_t start = 66150; start + 22050 <= frames; start += 22050)
    {
        const double right = ToneLevel(wav, start, 22050, 440.0, 1);
        ASSERT_GT(right, 0.01) << "the orbiting tone at " << start;
        const double balance = ToneLevel(wav, start, 22050, 440.0, 0) / right;
        const double expected = expectedLeft((static_cast<double>(start) + 11025.0) / 44100.0);
        EXPECT_NEAR(balance, expected, 0.01) << "window at " << start;
        lowest = std::min(lowest, balance);
        highest = std::max(highest, balance);
    }
    EXPECT_GT(highest - lowest, 0.02) << "the balance swings with the orbit";

    // DemoSound's clip, written by its reader callback, starts on the audio clock at 2.0 s:
    // silent at 660 Hz in the half second before, heard in the half second from it.
    EXPECT_NE(text.find("DemoSound: 44100 samples from the reader, scheduled at 2.00 s"), std::string::npos) << text;
    EXPECT_LT(ToneLevel(wav, 88200 - 22050, 22050, 660.0), 0.002) << "nothing before 2.0 s";
    EXPECT_GT(ToneLevel(wav, 88200, 22050, 660.0), 0.05) << "the generated tone from 2.0 s";
    EXPECT_LT(ToneLevel(wav, 88200 + 44100, 22050, 660.0), 0.002) << "one second long";

    // DemoHum's source has no clip: its script filter makes a 330 Hz sine until 1.0 s.
    EXPECT_NE(text.find("DemoHum: the source plays its filter"), std::string::npos) << text;
    EXPECT_NE(text.find("DemoHum: stopped after "), std::string::npos) << text;
    EXPECT_GT(ToneLevel(wav, 4410, 22050, 330.0), 0.02) << "the filter's sine in the first second";

    // The fetched step (a decaying 110 Hz sine, 0.4 s) on the speaker from 4.0 s, and not before.
    EXPECT_LT(ToneLevel(wav, 176400 - 13230, 4410, 110.0), 0.002) << "no step before its time";
    EXPECT_GT(ToneLevel(wav, 176400, 4410, 110.0), 0.05) << "the fetched step from 4.0 s";
    EXPECT_LT(ToneLevel(wav, 66150, 22050, 330.0), 0.002) << "stopped at 1.0 s";

    // The Lua sound demo: SoundManager chimes in the group "ui", loaded from a bundle; the
    // alert 1 s after the start evicts the first, which fades out and ends with false, then
    // the alert plays to its end.
    auto count = [&text](const std::string& line)
    {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("sound demo: started"), 1u) << text;
    EXPECT_EQ(count("sound demo: chime ended false"), 1u) << text;
    const size_t alert = text.find("sound demo: alert 2 at ");
    const size_t evicted = text.find("sound demo: chime ended false");
    ASSERT_NE(alert, std::string::npos) << text;
    EXPECT_LT(alert, evicted) << text;
    EXPECT_EQ(text.find("sound demo: chime ended true"), text.find("sound demo: chime ended true", evicted))
        << "the alert is the first to play out: " << text;
    EXPECT_NE(text.find("sound demo: chime 3 at "), std::string::npos) << "the chimes go on: " << text;
}
