// The movie decoder and the stand-in movie player over FFmpeg, on fixtures ffmpeg made at
// build time (platform/media/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/MovieDecoder.h"
#include "platform/media/MoviePlayerController.h"

namespace
{
// The folder comes from a macro set by the build. It must stay above kCard, whose initialiser
// reads it.
const std::string kFolder = MOVRA_MEDIA_FIXTURES;
const std::string kCard = kFolder + "/card.mp4";

// A file that cannot be opened gives an empty vector, not an error, so callers must check the size
// before they index into the result.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. The pointer may therefore be null, and each caller asserts on it before use.
std::unique_ptr<media::MovieDecoder> OpenCard()
{
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(kCard, error);
    EXPECT_TRUE(decoder) << error;
    return decoder;
}
} // namespace

TEST(MovieDecoder, ReadsTheCardsSizeLengthAndFrameTwelveAsFFmpegSelectsIt)
{
    std::unique_ptr<media::MovieDecoder> decoder = OpenCard();
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Width(), 96);
    EXPECT_EQ(decoder->Height(), 64);
    EXPECT_NEAR(decoder->Duration(), 1.0, 0.05);
    EXPECT_DOUBLE_EQ(decoder->FrameRate(), 30.0);
    EXPECT_TRUE(decoder->HasAudio());

    std::vector<uint8_t> picture;
    double time = -1.0;
    std::vector<double> times;
    // Thirteen reads, indices 0 to 12, overwrite the same buffer, so picture holds frame 12 after
    // the loop. At 30 frames a second its time is 12 / 30 = 0.4 s.
    for (int i = 0; i <= 12; ++i)
    {
        ASSERT_TRUE(decoder->ReadVideoFrame(picture, time)) << decoder->LastError();
        times.push_back(time);
    }
    EXPECT_NEAR(times[0], 0.0, 1e-6);
    EXPECT_NEAR(times[12], 0.4, 1e-3);

    // ffmpeg's own BGRA of frame 12: the same picture, up to the rounding of the conversions.
    const std::vector<uint8_t> expected = ReadFile(kFolder + "/card-frame12.bgra");
    // The comparison below indexes expected by the size of picture, so both sizes must be settled
    // first: 96 x 64 pixels of 4 bytes are 24576.
    ASSERT_EQ(expected.size(), 96u * 64u * 4u);
    ASSERT_EQ(picture.size(), expected.size());
    double total = 0.0;
    int worst = 0;
    for (size_t i = 0; i < picture.size(); ++i)
    {
        const int difference = std::abs(int(picture[i]) - int(expected[i]));
        total += difference;
        worst = std::max(worst, difference);
    }
    // The two limits catch different damage: the mean fails when the whole picture is shifted or
    // tinted, the worst byte when a small area is badly wrong while the mean stays low.
    EXPECT_LT(total / picture.size(), 1.5);
    EXPECT_LE(worst, 40);
    // Opaque pixels.
    for (size_t i = 3; i < picture.size(); i += 4)
        ASSERT_EQ(picture[i], 255);

    // To the end: 30 pictures in all, then a clean end.
    int count = 13;
    // The count starts at 13 for frames 0 to 12 read above. ReadVideoFrame returns false when no
    // picture follows, and the empty LastError tells a normal end from a failure.
    while (decoder->ReadVideoFrame(picture, time))
        ++count;
    EXPECT_EQ(count, 30);
    EXPECT_EQ(decoder->LastError(), "");
}

TEST(MovieDecoder, SeeksToTheKeyFrameBeforeTheTime)
{
    std::unique_ptr<media::MovieDecoder> decoder = OpenCard();
    ASSERT_TRUE(decoder);
    std::vector<uint8_t> picture;
    double time = 0.0;
    // Seeking does not land on the time asked for. 0.5 s is picture 15, but reading resumes at
    // picture 10, so a caller that wants the exact picture has to read on past the earlier ones.
    ASSERT_TRUE(decoder->Seek(0.5));
    ASSERT_TRUE(decoder->ReadVideoFrame(picture, time));
    // Key frames every 10 pictures: 0.333 s is the one at or before 0.5 s.
    EXPECT_NEAR(time, 10.0 / 30.0, 1e-3);
    // The decoder can go backwards after pictures have been read, and starts again from the first
    // one.
    ASSERT_TRUE(decoder->Seek(0.0));
    ASSERT_TRUE(decoder->ReadVideoFrame(picture, time));
    EXPECT_NEAR(time, 0.0, 1e-6);
}

TEST(MovieDecoder, GivesTheToneAtTheMixersRate)
{
    std::unique_ptr<media::MovieDecoder> decoder = OpenCard();
    ASSERT_TRUE(decoder);
    std::vector<float> sound;
    std::vector<float> block(1000 * 2);
    for (;;)
    {
        // The count is in frames, not floats: 1000 frames of 2 channels fill the 2000 floats of
        // block. A short count marks the end, and its partial block is appended before the loop
        // stops.
        const size_t frames = decoder->ReadAudio(block.data(), 1000, 48000, 2);
        sound.insert(sound.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * 2));
        if (frames < 1000)
            break;
    }
    // About one second at 48 kHz (the encoder's priming and padding aside).
    const size_t frames = sound.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), 48000.0, 2500.0);
    // 440 Hz: upward zero crossings of the left channel in the middle half second.
    int crossings = 0;
    // Frames 12000 to 35999 are half a second at 48000 a second, so 440 Hz gives 440 x 0.5 = 220
    // crossings. Counting only rising ones gives one per cycle, and f * 2 picks the left sample of
    // each interleaved pair.
    for (size_t f = 12000; f < 36000; ++f)
        if (sound[(f - 1) * 2] < 0.0f && sound[f * 2] >= 0.0f)
            ++crossings;
    EXPECT_NEAR(crossings, 220, 3);
    float peak = 0.0f;
    for (float v : sound)
        peak = std::max(peak, std::fabs(v));
    // The lower bound rules out silence; the upper one allows a slight overshoot past full scale.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.01f);
}

TEST(MovieDecoder, FramesOfAnotherSizeThanTheStreamsAreScaledToIt)
{
    // The header gives 568 x 320; three frames of a test card decode at that size, then five
    // red ones at 32 x 24.
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(kFolder + "/shrinking.mkv", error);
    ASSERT_TRUE(decoder) << error;
    ASSERT_EQ(decoder->Width(), 568);
    ASSERT_EQ(decoder->Height(), 320);
    std::vector<uint8_t> bgra;
    double time = 0.0;
    int frames = 0;
    while (decoder->ReadVideoFrame(bgra, time))
    {
        SCOPED_TRACE(frames);
        // The buffer keeps the stream's size, 568 x 320 x 4 = 726 KB and more, even for the frames
        // decoded at 32 x 24.
        ASSERT_EQ(bgra.size(), size_t(568) * 320 * 4);
        if (frames >= 3)
            for (const auto& [x, y] : {std::pair{0, 0}, {567, 0}, {284, 160}, {0, 319}, {567, 319}})
            {
                // The four corners and the centre must all be red, so a small frame copied into
                // one corner without scaling would fail. Bytes run blue, green, red, alpha, which
                // makes p[2] the red one.
                const uint8_t* p = &bgra[(size_t(y) * 568 + size_t(x)) * 4];
                EXPECT_LE(p[0], 16) << x << "," << y;
                EXPECT_LE(p[1], 16) << x << "," << y;
                EXPECT_GE(p[2], 230) << x << "," << y;
                EXPECT_EQ(p[3], 255) << x << "," << y;
            }
        ++frames;
    }
    EXPECT_EQ(decoder->LastError(), "");
    // Three test card frames and five red ones; the change of size must neither drop a frame nor
    // end the reading.
    EXPECT_EQ(frames, 8);
}

TEST(MovieDecoder, RefusesFilesItCannotPlayWithAReason)
{
    const std::string notMovie = testing::TempDir() + "/not-a-movie.mp4";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the decoder opens it.
    std::ofstream(notMovie) << "plain text, not a movie\n";
    const struct
    {
        std::string path;
        const char* what;
    } cases[] = {
        {kFolder + "/missing.mp4", "missing"},
        {notMovie, "text"},
        {kFolder + "/cut.mp4", "cut short"},
        {kFolder + "/wide.mkv", "wider than 4096"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(media::MovieDecoder::Open(c.path, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    // Opened once more to check the text: the reason must name the actual size, not just report a
    // refusal.
    EXPECT_FALSE(media::MovieDecoder::Open(kFolder + "/wide.mkv", error));
    EXPECT_NE(error.find("4112 x 16"), std::string::npos) << error;
}

TEST(MoviePlayerController, ShowsEachPictureOnItsFrameAndFinishesAtTheEnd)
{
    std::string error;
    std::unique_ptr<media::MoviePlayerController> player = media::MoviePlayerController::Create(kCard, error);
    ASSERT_TRUE(player) << error;
    player->prepareToPlay();
    // Preparing already shows the first picture, before play is called.
    EXPECT_EQ(player->PicturesShown(), 1);
    const uint64_t first = player->PictureSerial();
    // Paused: the clock does not move and no sound is handed out.
    player->Advance(0.5);
    EXPECT_EQ(player->CurrentTime(), 0.0);
    float sound[64] = {};
    EXPECT_EQ(player->ReadAudio(sound, 32, 48000, 2), 0u);

    player->play();
    // 32 frames of 2 channels fill the 64 floats of sound exactly.
    EXPECT_EQ(player->ReadAudio(sound, 32, 48000, 2), 32u);
    player->Advance(1.0 / 30.0);
    EXPECT_EQ(player->PicturesShown(), 2);
    EXPECT_NE(player->PictureSerial(), first);
    // Half a picture's time: no new picture.
    player->Advance(1.0 / 60.0);
    EXPECT_EQ(player->PicturesShown(), 2);
    // A long step skips pictures: only the one due is shown.
    player->Advance(0.3);
    // The clock is now at 1/30 + 1/60 + 0.3 = 0.35 s, where picture 10 (0.333 s) is due. Pictures
    // 2 to 9 are passed over, and the count of shown pictures rises by one only.
    EXPECT_EQ(player->PicturesShown(), 3);
    // About 20 steps remain from 0.35 s to the end; the cap of 100 keeps a player that never
    // finishes from hanging the test.
    int steps = 0;
    while (!player->IsFinished() && steps < 100)
    {
        player->Advance(1.0 / 30.0);
        ++steps;
    }
    EXPECT_TRUE(player->IsFinished());
    EXPECT_EQ(player->Reason(), media::MoviePlayerController::kPlaybackEnded);
    EXPECT_NEAR(player->CurrentTime(), 1.0, 0.05);
    EXPECT_EQ(player->ReadAudio(sound, 32, 48000, 2), 0u);
    EXPECT_EQ(player->PictureWidth(), 96);
    // The last picture stays available after playback has ended, although sound is no longer
    // handed out.
    ASSERT_EQ(player->Picture().size(), 96u * 64u * 4u);
}
