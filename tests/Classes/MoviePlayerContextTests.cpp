// Full-screen movies: the path rules and control modes of the engine's entry, and the movie
// context's life (ignored requests, the holder view over the key window, the end, a cancelling
// touch, a movie that cannot be opened, route changes by system version) on the demo's movie in
// a bundle of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/MoviePlayerContext.h"
#include "Classes/MovraAppController.h"
#include "base/SystemFolders.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace fs = std::filesystem;

TEST(MovieURLForPath, ResolvesBundlePathsAndRefusesOthers)
{
    const struct
    {
        const char* path;
        const char* location;  // "" when refused
    } cases[] = {
        {"intro.mp4", "/app/Data/Raw/intro.mp4"},
        {"movies/a.mp4", "/app/Data/Raw/movies/a.mp4"},
        {"/intro.mp4", "/app/intro.mp4"},
        {"./movies//a.mp4", "/app/Data/Raw/movies/a.mp4"},
        {"http://127.0.0.1/a.mp4", "http://127.0.0.1/a.mp4"},
        {"HTTPS://example.org/a.mp4", "HTTPS://example.org/a.mp4"},
        {"file:///app/Data/Raw/a.mp4", "/app/Data/Raw/a.mp4"},
        {"file:///etc/passwd", ""},
        {"ftp://example.org/a.mp4", ""},
        {"javascript://x", ""},
        {"../secret.mp4", ""},
        {"/Data/../../etc/passwd", ""},
        {"movies/../../../x.mp4", ""},
    };
    for (const auto& c : cases)
    {
        std::string reason;
        const std::string path = c.path;
        EXPECT_EQ(MovieURLForPath(path, path.find("://") != std::string::npos, "/app", reason), c.location) << c.path;
        EXPECT_EQ(reason.empty(), *c.location != '\0') << c.path << ": " << reason;
    }
}

TEST(MovieControlValueForMode, MapsTheFourModes)
{
    const int expected[][2] = {{0, 2}, {1, 1}, {2, 0}, {3, 0}, {4, -1}, {-1, -1}};
    for (const auto& pair : expected)
        EXPECT_EQ(MovieControlValueForMode(pair[0]), pair[1]) << pair[0];
}

class MoviePlayerContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetApplicationFolder();
        // A folder of this process: CTest runs the cases side by side.
        m_Bundle = fs::path(testing::TempDir()) / ("movie-bundle-" + std::to_string(getpid()));
        fs::remove_all(m_Bundle);
        fs::create_directories(m_Bundle / "Data/Raw/movies");
        fs::copy_file(fs::path(MOVRA_DEMO_DATA_FOLDER) / "Raw/movies/demo_intro.mp4",
                      m_Bundle / "Data/Raw/movies/demo_intro.mp4");
        std::ofstream(m_Bundle / "Data/Raw/movies/broken.mp4") << "not a movie";
        SetApplicationFolder(m_Bundle.string());
        m_Window.makeKeyAndVisible();
    }
    void TearDown() override
    {
        MovraStopCurrentMovie();
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
        SetApplicationFolder(m_Previous);
        fs::remove_all(m_Bundle);
    }
    static bool Play(const std::string& path, int controlMode)
    {
        const uint8_t black[4] = {0, 0, 0, 255};
        return HandheldImpl::PlayFullScreenMovie(path, black, controlMode, 1);
    }
    static void RunPending()
    {
        while (RunLoop::Main().HasPendingBlocks())
            RunLoop::Main().RunOnce();
    }
    bool HolderShown() const
    {
        for (const UIView* view : m_Window.subviews())
            if (std::string(view->className()) == "MovieHolderView")
                return true;
        return false;
    }

    std::string m_Previous;
    fs::path m_Bundle;
    UIWindow m_Window{CGRectMake(0, 0, 1136, 640)};
};

TEST_F(MoviePlayerContextTest, PlaysOneMovieToItsEndIgnoringOtherRequests)
{
    EXPECT_TRUE(Play("movies/demo_intro.mp4", 1));
    ASSERT_TRUE(MoviePlayerContext::isPlaying());
    MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext();
    ASSERT_NE(context, nullptr);
    // Started on a later pass of the run loop.
    EXPECT_FALSE(HolderShown());
    // A second request while one plays, and an empty one, change nothing.
    EXPECT_TRUE(Play("movies/demo_intro.mp4", 2));
    EXPECT_TRUE(Play("", 2));
    EXPECT_EQ(MoviePlayerContext::currentPlayingContext(), context);

    RunPending();
    ASSERT_TRUE(HolderShown());
    ASSERT_NE(context->moviePlayer(), nullptr);
    EXPECT_EQ(context->moviePlayer()->controlStyle(), 1);
    EXPECT_EQ(context->moviePlayer()->scalingMode(), 1);
    EXPECT_FALSE(context->movieHolderView()->cancelOnTouch());
    // Control mode 1 does not cancel on a touch.
    context->movieHolderView()->touchesEnded();
    EXPECT_TRUE(MoviePlayerContext::isPlaying());
    // The picture covers the whole view: the movie has the screen's shape.
    auto* view = static_cast<MoviePlayerView*>(context->movieHolderView()->movieView());
    ASSERT_NE(view->Picture(), nullptr);
    EXPECT_EQ(view->Picture()->width, 568);
    const CGRect rect = view->PictureRect();
    EXPECT_DOUBLE_EQ(rect.size.width, 1136.0);
    EXPECT_DOUBLE_EQ(rect.size.height, 640.0);

    for (int frame = 0; frame < 70 && MoviePlayerContext::isPlaying(); ++frame)
        MoviePlayerContext::Tick(1.0 / 30.0);
    EXPECT_FALSE(MoviePlayerContext::isPlaying());
    EXPECT_EQ(MoviePlayerContext::currentPlayingContext(), nullptr);
    EXPECT_FALSE(HolderShown());
    RunPending();
    // Another movie may follow.
    EXPECT_TRUE(Play("movies/demo_intro.mp4", 1));
    EXPECT_TRUE(MoviePlayerContext::isPlaying());
}

TEST_F(MoviePlayerContextTest, ATouchEndsAMovieOfControlModeTwoAndResigningEndsAny)
{
    Play("movies/demo_intro.mp4", 2);
    RunPending();
    MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->moviePlayer()->controlStyle(), 0);
    ASSERT_TRUE(context->movieHolderView()->cancelOnTouch());
    // The holder takes every touch on it: none reaches the game.
    EXPECT_EQ(context->movieHolderView()->hitTest(CGPoint{10, 10}), context->movieHolderView());
    context->movieHolderView()->touchesEnded();
    EXPECT_FALSE(MoviePlayerContext::isPlaying());
    EXPECT_FALSE(HolderShown());
    RunPending();

    Play("movies/demo_intro.mp4", 3);
    RunPending();
    ASSERT_TRUE(MoviePlayerContext::isPlaying());
    MovraStopCurrentMovie();
    EXPECT_FALSE(MoviePlayerContext::isPlaying());
    // Stopped before it started: the start does nothing.
    Play("movies/demo_intro.mp4", 3);
    MovraStopCurrentMovie();
    RunPending();
    EXPECT_FALSE(HolderShown());
    EXPECT_FALSE(MoviePlayerContext::isPlaying());
}

TEST_F(MoviePlayerContextTest, RefusedMissingAndBrokenMoviesLeaveNothingPlaying)
{
    for (const char* path : {"../outside.mp4", "movies/missing.mp4", "ftp://example.org/a.mp4"})
    {
        EXPECT_TRUE(Play(path, 2));
        EXPECT_FALSE(MoviePlayerContext::isPlaying()) << path;
    }
    // A file that does not open: the context finishes at once when it tries to start.
    EXPECT_TRUE(Play("movies/broken.mp4", 2));
    EXPECT_TRUE(MoviePlayerContext::isPlaying());
    RunPending();
    EXPECT_FALSE(MoviePlayerContext::isPlaying());
    EXPECT_FALSE(HolderShown());
}

TEST_F(MoviePlayerContextTest, ARouteChangeKeepsTheMoviePlayingFromSystemSixOn)
{
    const DeviceRecord saved = UIDevice::currentDevice().record();
    for (const char* version : {"12.0", "5.1"})
    {
        DeviceRecord record = saved;
        record.systemVersion = version;
        UIDevice::currentDevice().SetRecord(record);
        SetupSystemVersionFlags();
        const bool announced = std::string(version) != "5.1";
        ASSERT_TRUE(Play("movies/demo_intro.mp4", 1)) << version;
        MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext();
        ASSERT_NE(context, nullptr);
        RunPending();
        ASSERT_NE(context->moviePlayer(), nullptr);
        EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(media::kAudioSessionRouteChangeNotification),
                  announced ? 1 : 0)
            << version;
        // Headphones pulled: the system pauses the output, the route change follows.
        context->moviePlayer()->pause();
        ASSERT_FALSE(context->moviePlayer()->isPlaying());
        NSNotificationCenter::defaultCenter().postNotification(media::kAudioSessionRouteChangeNotification, nullptr);
        EXPECT_EQ(context->moviePlayer()->isPlaying(), announced) << version;
        // Once the movie is over nothing listens any more.
        MovraStopCurrentMovie();
        RunPending();
        EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(media::kAudioSessionRouteChangeNotification), 0);
    }
    UIDevice::currentDevice().SetRecord(saved);
    SetupSystemVersionFlags();
}
