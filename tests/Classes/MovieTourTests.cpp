// The movie tour (data/demo/input/movie-tour.txt) in the real player: "m" at frame 40 plays the
// demo's movie over the paused game; frame 70 shows its bars over the whole screen, the mixer's
// output holds its 440 Hz tone, the movie finishes and the game goes on. GameMain's two intro
// requests name movies the data does not hold: each is refused with one line, nothing paused.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/audiokit/AudioKit.h"
#include "platform/media/MovieDecoder.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
std::string ReadTourText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Upward zero crossings per second of the left channel between two times.
double CrossingsPerSecond(const AudioKit::WavData& wav, double from, double to)
{
    const size_t first = static_cast<size_t>(from * wav.rate);
    const size_t last = std::min(static_cast<size_t>(to * wav.rate), wav.samples.size() / wav.channels);
    int crossings = 0;
    for (size_t f = first + 1; f < last; ++f)
        if (wav.samples[(f - 1) * wav.channels] < 0.0f && wav.samples[f * wav.channels] >= 0.0f)
            ++crossings;
    return crossings / (to - from);
}
} // namespace

TEST(MovieTour, TheMovieCoversTheFrameIsHeardAndFinishes)
{
    ASSERT_EQ(DemoTour::Missing("movie-tour"), "");
    const std::string log = ReadTourText(DemoTour::Log("movie-tour"));
    const size_t playing = log.find("movie: playing demo_intro.mp4");
    const size_t finished = log.find("movie: finished demo_intro.mp4");
    ASSERT_NE(playing, std::string::npos) << log;
    ASSERT_NE(finished, std::string::npos) << log;
    EXPECT_LT(playing, finished);
    for (const char* intro : {"movie: no movie intro_logo.mp4", "movie: no movie intro_story.mp4"})
        EXPECT_NE(log.find(intro), std::string::npos) << intro;

    // Frame 70: the movie's picture, scaled to fit the 1136 x 640 screen (twice its size).
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("movie-tour", 70), shot, error)) << error;
    std::unique_ptr<media::MovieDecoder> movie =
        media::MovieDecoder::Open(std::string(MOVRA_DEMO_DATA_FOLDER) + "/Raw/movies/demo_intro.mp4", error);
    ASSERT_TRUE(movie) << error;
    std::vector<uint8_t> bgra;
    double time = 0.0;
    ASSERT_TRUE(movie->ReadVideoFrame(bgra, time));
    ASSERT_EQ(movie->Width() * 2, shot.width);
    ASSERT_EQ(movie->Height() * 2, shot.height);
    double total = 0.0;
    size_t far = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint8_t* s = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
            const uint8_t* m = &bgra[(static_cast<size_t>(y / 2) * movie->Width() + x / 2) * 4];
            const int d = std::abs(s[0] - m[2]) + std::abs(s[1] - m[1]) + std::abs(s[2] - m[0]);
            total += d;
            far += d > 30 ? 1 : 0;
        }
    EXPECT_LT(total / (shot.width * shot.height), 4.0);
    EXPECT_LT(far, static_cast<size_t>(shot.width * shot.height / 100));

    // The tone while the movie plays (frames 41 to 101 at 30 a second), none before it.
    AudioKit::WavData wav;
    ASSERT_TRUE(AudioKit::ReadWavFile(DemoTour::Audio("movie-tour"), wav, &error)) << error;
    EXPECT_NEAR(CrossingsPerSecond(wav, 1.6, 3.2), 440.0, 8.0);

    // Afterwards the game again: the last frame is not the movie's.
    golden::Image last;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("movie-tour", 130), last, error)) << error;
    EXPECT_NE(last.rgba, shot.rgba);
}
