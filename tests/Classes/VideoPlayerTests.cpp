// The video player on the demo's movie: readiness after loading, a texture for each new picture
// of the player's time (the same time gives the same texture without reading), whole-second
// seeks and the end told to the delegate; a damaged movie whose frames decode smaller than its
// header says still fills textures of the header's size.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <thread>

#include "Classes/VideoPlayer.h"
#include "platform/gles/GlesPlatform.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace
{
const std::string kMovie = std::string(MOVRA_DEMO_DATA_FOLDER) + "/Raw/movies/demo_intro.mp4";

struct Delegate : VideoPlayerDelegate
{
    int ready = 0;
    int finished = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
};

// Until the load's answer has run on the main queue.
void WaitForLoad(const VideoPlayer& player)
{
    while (player.IsLoading())
    {
        if (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
        else
            std::this_thread::yield();
    }
}

// The texture's pixels through a framebuffer.
std::vector<uint8_t> ReadTexture(unsigned texture, int width, int height)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// The decoder's first picture later than a time (B, G, R, A).
std::vector<uint8_t> VideoPictureAfter(double time)
{
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(kMovie, error);
    EXPECT_TRUE(decoder) << error;
    std::vector<uint8_t> bgra;
    double stamp = 0.0;
    while (decoder && decoder->ReadVideoFrame(bgra, stamp))
        if (stamp > time)
            return bgra;
    return {};
}

// The texture holds the picture, its bytes as R, G, B, A.
void ExpectVideoTextureIs(unsigned texture, const std::vector<uint8_t>& bgra)
{
    const std::vector<uint8_t> pixels = ReadTexture(texture, 568, 320);
    ASSERT_EQ(pixels.size(), bgra.size());
    for (size_t i = 0; i < pixels.size(); i += 4 * 997)
    {
        ASSERT_EQ(pixels[i], bgra[i + 2]) << i;
        ASSERT_EQ(pixels[i + 1], bgra[i + 1]) << i;
        ASSERT_EQ(pixels[i + 2], bgra[i]) << i;
    }
}
} // namespace

TEST(VideoPlayer, PlaysToATexturePerNewPictureSeeksAndFinishes)
{
    RequireGlesDisplay();
    std::string error;
    gles::Context* context = gles::CreateContext(3, 64, 64, error);
    ASSERT_NE(context, nullptr) << "no OpenGL ES context on Mesa: " << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    {
        EXPECT_TRUE(VideoPlayer::CanPlayToTexture(kMovie));
        EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file://" + kMovie));
        EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.org/a.mp4"));

        VideoPlayer player;
        Delegate delegate;
        player.delegate = &delegate;
        EXPECT_FALSE(player.playToTexture());
        ASSERT_TRUE(player.loadVideo(kMovie));
        WaitForLoad(player);
        ASSERT_EQ(delegate.ready, 1);
        ASSERT_TRUE(player.readyToPlay());
        EXPECT_EQ(player.videoWidth(), 568);
        EXPECT_NEAR(player.durationSeconds(), 2.0f, 0.05f);
        EXPECT_EQ(player.curFrameTexture(), 0u);

        ASSERT_TRUE(player.playToTexture());
        EXPECT_TRUE(player.isPlaying());
        // The player's time is that of the last request (zero): nothing is read yet.
        EXPECT_EQ(player.curFrameTexture(), 0u);
        EXPECT_EQ(player.PicturesRead(), 0);
        player.Advance(1.0 / 30.0);
        const double firstTime = player.CurrentTime();
        const unsigned first = player.curFrameTexture();
        ASSERT_NE(first, 0u);
        // Pictures are read until one is later than the player's time; that one is shown.
        ExpectVideoTextureIs(first, VideoPictureAfter(firstTime));
        // The same player time: the same texture, nothing read.
        const int read = player.PicturesRead();
        const int made = player.TexturesMade();
        EXPECT_EQ(player.curFrameTexture(), first);
        EXPECT_EQ(player.PicturesRead(), read);
        player.Advance(1.0 / 30.0);
        EXPECT_NE(player.curFrameTexture(), 0u);
        EXPECT_EQ(player.TexturesMade(), made + 1);
        EXPECT_GT(player.PicturesRead(), read);

        // A seek back takes the pictures back with the player.
        for (int i = 0; i < 15; ++i)
            player.Advance(1.0 / 30.0);
        EXPECT_NE(player.curFrameTexture(), 0u);
        player.rewind();
        player.Advance(1.0 / 30.0);
        ASSERT_DOUBLE_EQ(player.CurrentTime(), firstTime);
        const unsigned rewound = player.curFrameTexture();
        ASSERT_NE(rewound, 0u);
        ExpectVideoTextureIs(rewound, VideoPictureAfter(firstTime));

        // Whole seconds: 1.7 seeks to 1.
        player.seekTo(1.7f);
        EXPECT_DOUBLE_EQ(player.CurrentTime(), 1.0);
        player.pause();
        EXPECT_FALSE(player.isPlaying());
        player.resume();
        for (int i = 0; i < 40 && delegate.finished == 0; ++i)
            player.Advance(1.0 / 30.0);
        EXPECT_EQ(delegate.finished, 1);
        player.unloadPlayer();
        EXPECT_FALSE(player.readyToPlay());
        EXPECT_EQ(player.curFrameTexture(), 0u);

        // A missing file never becomes ready.
        VideoPlayer missing;
        Delegate none;
        missing.delegate = &none;
        ASSERT_TRUE(missing.loadVideo(kMovie + ".missing"));
        WaitForLoad(missing);
        EXPECT_EQ(none.ready, 0);
        EXPECT_FALSE(missing.playToTexture());
    }
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}

TEST(VideoPlayer, AMovieWhoseFramesShrinkStillFillsItsTextures)
{
    // Its header gives 568 x 320; from 0.12 s its frames decode red at 32 x 24.
    const std::string movie = std::string(MOVRA_MEDIA_FIXTURES) + "/shrinking.mkv";
    RequireGlesDisplay();
    std::string error;
    gles::Context* context = gles::CreateContext(3, 64, 64, error);
    ASSERT_NE(context, nullptr) << "no OpenGL ES context on Mesa: " << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    {
        VideoPlayer player;
        Delegate delegate;
        player.delegate = &delegate;
        ASSERT_TRUE(player.loadVideo(movie));
        WaitForLoad(player);
        ASSERT_TRUE(player.readyToPlay());
        ASSERT_TRUE(player.playToTexture());
        player.Advance(0.2);
        const unsigned texture = player.curFrameTexture();
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(player.videoWidth(), 568);
        EXPECT_EQ(player.videoHeight(), 320);
        const std::vector<uint8_t> pixels = ReadTexture(texture, 568, 320);
        for (size_t i = 0; i < pixels.size(); i += 4 * 331)
        {
            ASSERT_GE(pixels[i], 230) << i;
            ASSERT_LE(pixels[i + 1], 16) << i;
            ASSERT_LE(pixels[i + 2], 16) << i;
        }
        player.unloadPlayer();
    }
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}

TEST(VideoPlayer, AfterARouteChangeAStoppedPlayerPlaysAgainAtTheNextPicture)
{
    // The route flag is the process's and never cleared: the case runs in a process of its own.
    RequireGlesDisplay();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string error;
            gles::Context* context = gles::CreateContext(3, 64, 64, error);
            if (context == nullptr || !gles::MakeCurrent(context))
            {
                fprintf(stderr, "no OpenGL ES context on Mesa: %s\n", error.c_str());
                std::exit(2);
            }
            VideoPlayer player;
            if (!player.loadVideo(kMovie))
                std::exit(3);
            WaitForLoad(player);
            if (!player.playToTexture())
                std::exit(4);
            player.pause();
            player.Advance(1.0 / 30.0);
            player.curFrameTexture();
            const bool playingBefore = player.isPlaying();
            NSNotificationCenter::defaultCenter().postNotification(media::kAudioSessionRouteChangeNotification,
                                                                   nullptr);
            const bool playingAtChange = player.isPlaying();
            player.curFrameTexture();
            fprintf(stderr, "before %d, at the change %d, at the next picture %d, flag %d\n", playingBefore,
                    playingAtChange, player.isPlaying(), VideoPlayer::AudioRouteChanged());
            player.unloadPlayer();
            gles::DestroyContext(context);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "before 0, at the change 0, at the next picture 1, flag 1");
}
