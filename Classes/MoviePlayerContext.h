#pragma once
// Full-screen movies over the game: the engine-side entry (HandheldImpl::PlayFullScreenMovie
// turns the script's path into a location and the options into the player's), and the
// movie-player context that owns one playback: it pauses the player, shows the movie in a
// holder view over everything on the key window, and resumes the player when the movie ends,
// is left by a touch, or the application resigns active. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/NativeViewRaster.h"
#include "platform/uikit/UIView.h"

namespace media
{
class MoviePlayerController;
}

// The player's own view: the movie's picture placed by the scaling mode (0 none, 1 aspect
// fit, 2 aspect fill, 3 fill) over the player's background colour.
class MoviePlayerView : public UIView
{
public:
    MoviePlayerView(const CGRect& frame, media::MoviePlayerController* player);
    const char* className() const override { return "MoviePlayerView"; }
    // The current picture as premultiplied RGBA for the native views' raster (converted once
    // per new picture); null before the first.
    const NativeViewRaster::Image* Picture();
    // Where the picture goes in the view's coordinates.
    CGRect PictureRect() const;
    void Detach() { m_Player = nullptr; }

private:
    media::MoviePlayerController* m_Player;
    NativeViewRaster::Image m_Picture;
    uint64_t m_Serial = 0;
};

// Holds the player's view over the whole root view and takes every touch on it, so none
// reaches the game; with cancel-on-touch a finger lifted on it ends the movie.
class MovieHolderView : public UIView
{
public:
    MovieHolderView(UIView* movieView, bool cancelOnTouch);
    ~MovieHolderView() override;
    const char* className() const override { return "MovieHolderView"; }
    UIView* hitTest(const CGPoint& point) override { return pointInside(point) ? this : nullptr; }
    void touchUpInside() override { touchesEnded(); }
    void touchesEnded();
    UIView* movieView() const { return m_MovieView; }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

private:
    UIView* m_MovieView;
    bool m_CancelOnTouch;
};

class MoviePlayerContext
{
public:
    static bool isPlaying();
    static MoviePlayerContext* currentPlayingContext();

    // Starts a movie: the player pauses now, the movie starts on a later pass of the run loop.
    // The context lives until it has finished.
    static MoviePlayerContext* initAndPlay(const std::string& location, const float backgroundColor[4],
                                           int movieControlMode, int scalingMode, bool cancelOnTouch);
    ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    void actuallyStartTheMovie(const std::string& location);
    void moviePlayBackDidFinish();
    void audioRouteChanged();
    void stop() { finish(); }
    void finish();

    media::MoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
    MovieHolderView* movieHolderView() const { return m_MovieHolderView.get(); }
    const std::string& location() const { return m_Location; }

    // The shell's display-link tick, paused or not: advances a showing movie by the frame's
    // time (1 / the capture frame rate when one is set) and, while the player is paused, mixes
    // that time of sound, since the player's own audio update does not run. Ends a movie
    // whose playback finished.
    static void Tick(double realSeconds);

private:
    MoviePlayerContext() = default;
    void StartSound();
    void StopSound();

    std::unique_ptr<media::MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<MovieHolderView> m_MovieHolderView;
    std::unique_ptr<MoviePlayerView> m_MovieView;
    float m_BackgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int m_MovieControlMode = 0;
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    std::string m_Location;
    void* m_SoundUnit = nullptr;  // the kit's unit that hands the mixer the movie's sound
    uint64_t m_MixedFrames = 0;   // of a paused player, at the capture frame rate
    int m_MixRate = 0;
};

// Movie control value for the player from the script's control mode (0..3); -1 outside.
int MovieControlValueForMode(int controlMode);

// The location of a movie: its address for a URL ("http" and "https" only), else the file
// under the bundle ("Data/Raw/" + path, or the path itself from the bundle's root when it
// begins with "/"). Empty with the reason when the path is refused: another scheme, a ".."
// part, or a place outside the bundle.
std::string MovieURLForPath(const std::string& path, bool isURL, const std::string& bundle, std::string& reason);

namespace HandheldImpl
{
// Plays the movie unless one plays or the path is empty; refused paths and missing files
// are logged and nothing pauses. Always true.
bool PlayFullScreenMovie(const std::string& path, const uint8_t backgroundRGBA[4], int controlMode, int scalingMode);
}

// Stops the movie that plays, if any (the application resigns active).
void MovraStopCurrentMovie();
// Installs the entry above as the engine's full-screen movie player.
void InstallFullScreenMoviePlayer();
