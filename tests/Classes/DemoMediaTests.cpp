// scripts/run.sh's run (the shared "demo" tour): media_demo.lua dictates from the demo's
// microphone recording (its results in the demo's language) and records two seconds of the
// screen, which the recording holds upright with the run's sound; ffprobe reads its length.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/media/MovieDecoder.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
// Checks the shared run's media results from the outside in: first the order of the speech
// callbacks in the log, then the movie file as ffprobe describes it, and last its decoded pictures
// against a screenshot of the same run. The decoder is read forward once, so the first picture is
// compared before the rest are counted.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The shell splits the arguments, so a path among them must hold no spaces. Standard error is
// merged in, so ffprobe's complaint comes back as the result and shows up in the failing check's
// message.
std::string Probe(const std::string& arguments)
{
    std::string output;
    FILE* pipe = popen(("ffprobe -v error " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "cannot start ffprobe";
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    pclose(pipe);
    return output;
}
} // namespace

TEST(DemoMedia, DictationEndsWithOnStopAndTwoSecondsAreRecorded)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const std::string log = ReadText(DemoTour::Log("demo"));
    const size_t init = log.find("speech: onInit true");
    const size_t first = log.find("speech: onText 你好，");
    const size_t second = log.find("speech: onText 欢迎来到演示。");
    const size_t stop = log.find("speech: onStop 0");
    // Each position is checked before the order is: npos is the largest size_t, so a missing
    // onStop would otherwise pass as coming last.
    ASSERT_NE(init, std::string::npos) << log;
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(stop, std::string::npos);
    EXPECT_LT(init, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, stop);
    EXPECT_EQ(log.find("speech: onError"), std::string::npos);

    const std::string movie = (DemoTour::Home("demo") / "data/movra/Documents/Recordings/1.mp4").string();
    EXPECT_NE(log.find("replay: recorded " + movie + " (2.0 s)"), std::string::npos) << log;
    const std::string duration = Probe("-show_entries format=duration -of csv=p=0 " + movie);
    // Text that is not a number turns into 0 here and fails the check, with ffprobe's words
    // printed.
    EXPECT_NEAR(std::atof(duration.c_str()), 2.0, 0.1) << duration;
    EXPECT_NE(Probe("-show_entries stream=codec_name -of csv=p=0 " + movie).find("aac"), std::string::npos);

    // The recording's first picture is the game's screen, upright: near frame 30's picture.
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(movie, error);
    ASSERT_TRUE(decoder) << error;
    std::vector<uint8_t> bgra;
    double time = 0.0;
    ASSERT_TRUE(decoder->ReadVideoFrame(bgra, time));
    golden::Image shot;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("demo", 30), shot, error)) << error;
    // The loop below uses the screenshot's width and height to index both buffers, so differing
    // sizes must end the test here.
    ASSERT_EQ(decoder->Width(), shot.width);
    ASSERT_EQ(decoder->Height(), shot.height);
    double upright = 0.0, flipped = 0.0;
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2)
        {
            // Every second pixel in both directions is sampled. The screenshot is RGBA and the
            // movie BGRA, hence s[0] against m[2]; f is the same column in the mirrored row, so y
            // = 0 reads the last row.
            const uint8_t* s = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
            const uint8_t* m = &bgra[(static_cast<size_t>(y) * shot.width + x) * 4];
            const uint8_t* f = &bgra[(static_cast<size_t>(shot.height - 1 - y) * shot.width + x) * 4];
            upright += std::abs(s[0] - m[2]) + std::abs(s[1] - m[1]) + std::abs(s[2] - m[0]);
            flipped += std::abs(s[0] - f[2]) + std::abs(s[1] - f[1]) + std::abs(s[2] - f[0]);
        }
    const double samples = (shot.width / 2.0) * (shot.height / 2.0) * 3.0;
    // The mean difference per channel must stay below 16 of 255, which leaves room for lossy
    // video. A fairly even picture could meet that upside down as well, so the upright sum must
    // also be less than half the flipped one.
    EXPECT_LT(upright / samples, 16.0);
    EXPECT_LT(upright, flipped / 2.0);
    // Starts at 1 because the first picture was already taken for the comparison; 60 to 62
    // pictures pass.
    int pictures = 1;
    while (decoder->ReadVideoFrame(bgra, time))
        ++pictures;
    EXPECT_NEAR(pictures, 61, 1);
}
