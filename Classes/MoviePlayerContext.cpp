/*
 * Plays one full-screen movie at a time over the paused player. PlayFullScreenMovie checks the
 * request and resolves its path, initAndPlay pauses the player and queues the real start on the
 * main run loop, and Tick then advances the movie and its sound until it ends. finish() is the
 * common way out: it takes down sound and views, resumes the player and lets the context die on a
 * later run loop pass. The shared state is LiveMovie(), which owns the context, g_CurrentMovie, a
 * bare pointer cleared first, and g_MoviePlaying, cleared once the player resumes.
 */
#include "Classes/MoviePlayerContext.h"

#include "Classes/MovraAppController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scene/TimeManager.h"
#include "base/Logging.h"
#include "platform/audiokit/AudioKit.h"
#include "platform/media/FullScreenMovie.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/PropertyList.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

namespace
{
bool g_MoviePlaying = false;
MoviePlayerContext* g_CurrentMovie = nullptr;

// The context that plays, or has just finished and waits for the run loop to free it. Kept
// on the heap for the process: freeing a showing movie at exit would resume a player that is
// already gone.
std::shared_ptr<MoviePlayerContext>& LiveMovie()
{
    static auto* s_live = new std::shared_ptr<MoviePlayerContext>();
    return *s_live;
}

std::string MovieFileName(const std::string& location)
{
    // "clips/intro.mp4" gives "intro.mp4"; a location without a slash is returned whole.
    const size_t slash = location.find_last_of('/');
    return slash == std::string::npos ? location : location.substr(slash + 1);
}

// The key window rather than the root view: the root view is the main view's drawing surface,
// and the native views drawn over it are the window's own subviews (the root view's bounds
// are the window's).
UIView* MovieRootView()
{
    return UIWindow::keyWindow();
}

// The kit's unit on the master group: adds the movie's sound to whatever the group mixed. A
// unit in the group's chain runs also while the player's pause holds the group's channels.
struct SoundUnit
{
    // Made in StartSound and deleted in StopSound; in between the mixer's callback reaches it
    // through the unit's user data, so it must not move or go away while the unit exists.
    AudioKit::System* system = nullptr;
    AudioKit::DSP* unit = nullptr;
    media::MoviePlayerController* player = nullptr;
    // Scratch samples for one callback, kept here so that later blocks can reuse the memory.
    std::vector<float> block;
};

// Works on interleaved samples: 512 frames of 2 channels are 1024 floats. The input is copied
// through first, so the group's own mix survives even when there is no movie to add.
int MixMovieSound(AudioKit::DSP* unit, const float* in, float* out, uint32_t length, int channels)
{
    SoundUnit* sound = static_cast<SoundUnit*>(unit->UserData());
    const size_t count = static_cast<size_t>(length) * static_cast<size_t>(channels);
    std::copy(in, in + count, out);
    if (sound == nullptr || sound->player == nullptr)
        return AudioKit::kOk;
    int rate = 0;
    sound->system->GetSoftwareFormat(&rate, nullptr, nullptr);
    sound->block.assign(count, 0.0f);
    // May yield fewer frames than asked for, for instance near the end of the sound; just the
    // frames returned are added to the output.
    const size_t frames = sound->player->ReadAudio(sound->block.data(), length, rate, channels);
    for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i)
        out[i] += sound->block[i];
    return AudioKit::kOk;
}

// Whether `inner` is `outer` or lies under it, both normalised.
bool IsInsideFolder(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    // Compares whole path components rather than characters, so "/app/Demo2" does not count as
    // lying under "/app/Demo".
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    {
        if (o->empty())
            continue;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}
} // namespace

// ---- views ----

MoviePlayerView::MoviePlayerView(const CGRect& frame, media::MoviePlayerController* player)
    : UIView(frame), m_Player(player)
{
    const float* c = player->backgroundColor();
    setBackgroundColor(UIColor{c[0], c[1], c[2], c[3]});
}

const NativeViewRaster::Image* MoviePlayerView::Picture()
{
    if (m_Player == nullptr || m_Player->Picture().empty())
        return nullptr;
    // The serial changes with the picture, so the conversion below runs once per new picture and
    // repeated draws reuse m_Picture.
    if (m_Player->PictureSerial() != m_Serial)
    {
        m_Serial = m_Player->PictureSerial();
        const std::vector<uint8_t>& bgra = m_Player->Picture();
        m_Picture.width = m_Player->PictureWidth();
        m_Picture.height = m_Player->PictureHeight();
        m_Picture.rgba.resize(bgra.size());
        // Opaque pictures: premultiplied equals straight.
        for (size_t i = 0; i + 3 < bgra.size(); i += 4)
        {
            // The player delivers blue first and the raster wants red first, so bytes 0 and 2 of
            // each pixel change places.
            m_Picture.rgba[i] = bgra[i + 2];
            m_Picture.rgba[i + 1] = bgra[i + 1];
            m_Picture.rgba[i + 2] = bgra[i];
            m_Picture.rgba[i + 3] = 255;
        }
    }
    return &m_Picture;
}

// Centres the scaled picture in the view. A 1920 x 1080 picture in a 1024 x 768 view has ratios
// 0.533 and 0.711: fitting takes the smaller and gives 1024 x 576 at y 96, while filling (mode 2)
// takes the larger and gives about 1365 x 768 at x -171, cut off at both sides. Until the
// picture's size is known, the whole area is the answer.
CGRect MoviePlayerView::PictureRect() const
{
    const CGRect area = bounds();
    if (m_Player == nullptr || m_Player->PictureWidth() <= 0 || m_Player->PictureHeight() <= 0)
        return area;
    const double w = m_Player->PictureWidth();
    const double h = m_Player->PictureHeight();
    const double aw = area.size.width;
    const double ah = area.size.height;
    double scale = 1.0;
    switch (m_Player->scalingMode())
    {
    case 0: // none: the picture's own size, in points of the main screen's scale
    {
        const double points = UIScreen::mainScreen().scale();
        scale = points > 0.0 ? 1.0 / points : 1.0;
        break;
    }
    case 2: scale = std::max(aw / w, ah / h); break;
    // Stretches to the whole area; width and height scale separately, so the picture's proportions
    // may change.
    case 3: return area;
    default: scale = std::min(aw / w, ah / h); break;
    }
    const double pw = w * scale;
    const double ph = h * scale;
    return CGRectMake((aw - pw) / 2.0, (ah - ph) / 2.0, pw, ph);
}

MovieHolderView::MovieHolderView(UIView* movieView, bool cancelOnTouch)
    : UIView(MovieRootView() != nullptr ? MovieRootView()->bounds() : CGRect()), m_MovieView(movieView),
      m_CancelOnTouch(cancelOnTouch)
{
    movieView->setFrame(bounds());
    addSubview(movieView);
    setBackgroundColor(UIColor{0.0f, 0.0f, 0.0f, 0.0f});
}

// The movie view belongs to the context, so it is only detached here. It must still exist at this
// point, which is why finish() destroys the holder before the movie view.
MovieHolderView::~MovieHolderView()
{
    if (m_MovieView != nullptr)
        m_MovieView->removeFromSuperview();
    removeFromSuperview();
}

void MovieHolderView::touchesEnded()
{
    // finish() destroys the context's holder, which is normally this very view, so no member may
    // be used after the call.
    if (MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext(); context != nullptr && m_CancelOnTouch)
        context->finish();
}

// ---- the context ----

bool MoviePlayerContext::isPlaying() { return g_MoviePlaying; }
MoviePlayerContext* MoviePlayerContext::currentPlayingContext() { return g_CurrentMovie; }

// Marks the movie as playing and pauses the player at once, although the movie itself starts on a
// later run loop pass; a second request in between is thus already turned away. The returned
// pointer owns nothing and is good only until the context has finished and the run loop has freed
// it.
MoviePlayerContext* MoviePlayerContext::initAndPlay(const std::string& location, const float backgroundColor[4],
                                                    int movieControlMode, int scalingMode, bool cancelOnTouch)
{
    std::shared_ptr<MoviePlayerContext> context(new MoviePlayerContext());
    LiveMovie() = context;
    g_MoviePlaying = true;
    g_CurrentMovie = context.get();
    SetPlayerPause(kPlayerPausedWithNotification);
    std::copy(backgroundColor, backgroundColor + 4, context->m_BackgroundColor);
    context->m_MovieControlMode = movieControlMode;
    context->m_ScalingMode = scalingMode;
    context->m_CancelOnTouch = cancelOnTouch;
    context->m_Location = location;
    // The queued start holds the context weakly, so it cannot keep alive a context that has been
    // dropped before the run loop gets to it.
    std::weak_ptr<MoviePlayerContext> weak = context;
    RunLoop::Main().Dispatch([weak, location] {
        if (std::shared_ptr<MoviePlayerContext> alive = weak.lock())
            alive->actuallyStartTheMovie(location);
    });
    return context.get();
}

MoviePlayerContext::~MoviePlayerContext()
{
    // After a normal finish() the holder is already gone and this is skipped; it serves a context
    // destroyed while its movie is still showing.
    if (m_MovieHolderView)
        finish();
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void MoviePlayerContext::actuallyStartTheMovie(const std::string& location)
{
    // Finished before it started (the application resigned active meanwhile).
    if (g_CurrentMovie != this)
        return;
    std::string error;
    m_MoviePlayer = media::MoviePlayerController::Create(location, error);
    if (!m_MoviePlayer)
    {
        // Nothing would ever end a movie that never started: the player resumes at once.
        LogString("movie: cannot play " + MovieFileName(location) + ": " + error);
        finish();
        return;
    }
    m_MoviePlayer->setBackgroundColor(m_BackgroundColor);
    m_MoviePlayer->prepareToPlay();
    m_MoviePlayer->setControlStyle(m_MovieControlMode);
    m_MoviePlayer->setScalingMode(m_ScalingMode);
    // Route changes are announced from system 6.0 on.
    if (IsSystemVersionAtLeast(kSystemVersion6_0))
        NSNotificationCenter::defaultCenter().addObserver(this, media::kAudioSessionRouteChangeNotification,
                                                          [this](const std::string&, void*) { audioRouteChanged(); });
    // Being finished straight after the preparation means that it failed. Leaving here, before a
    // view or a sound unit exists, lets finish() simply resume the player.
    if (m_MoviePlayer->IsFinished())
    {
        LogString("movie: cannot play " + MovieFileName(location) + ": " + m_MoviePlayer->Error());
        finish();
        return;
    }
    UIView* root = MovieRootView();
    const CGRect bounds = root != nullptr ? root->bounds() : CGRect();
    // The view keeps a bare pointer to the player, which the context owns and does not reset in
    // finish(), so the player outlasts the view.
    m_MovieView = std::make_unique<MoviePlayerView>(bounds, m_MoviePlayer.get());
    m_MovieHolderView = std::make_unique<MovieHolderView>(m_MovieView.get(), m_CancelOnTouch);
    if (root != nullptr)
        root->addSubview(m_MovieHolderView.get());
    StartSound();
    m_MoviePlayer->play();
    LogString(FormatString("movie: playing %s (%d x %d, %.1f s, control %d, scaling %d)", MovieFileName(location).c_str(),
                           m_MoviePlayer->PictureWidth(), m_MoviePlayer->PictureHeight(), m_MoviePlayer->Duration(),
                           m_MovieControlMode, m_ScalingMode));
}

// Hooks the movie's sound into the master group. A failure is not fatal: m_SoundUnit stays null,
// Tick skips the mixing and the picture plays on.
void MoviePlayerContext::StartSound()
{
    AudioKit::System* system = GetAudioManager().GetSystem();
    if (system == nullptr)
        return;
    auto sound = std::make_unique<SoundUnit>();
    sound->system = system;
    sound->player = m_MoviePlayer.get();
    AudioKit::DspDescription description;
    description.read = &MixMovieSound;
    description.userData = sound.get();
    AudioKit::ChannelGroup* master = nullptr;
    if (system->CreateDSP(description, &sound->unit) != AudioKit::kOk || sound->unit == nullptr ||
        system->GetMasterChannelGroup(&master) != AudioKit::kOk || master == nullptr ||
        master->AddDSP(sound->unit) != AudioKit::kOk)
    {
        // A unit may have been created even though a later step failed, so it is released before
        // its SoundUnit goes out of scope.
        if (sound->unit != nullptr)
            system->ReleaseDSP(sound->unit);
        WarningString("movie: the sound cannot reach the mixer; the movie plays silent");
        return;
    }
    int rate = 0;
    system->GetSoftwareFormat(&rate, nullptr, nullptr);
    m_MixRate = rate;
    m_MixedFrames = 0;
    // Ownership leaves the unique_ptr only now that each step has worked; from here StopSound has
    // to delete the object.
    m_SoundUnit = sound.release();
}

void MoviePlayerContext::StopSound()
{
    SoundUnit* sound = static_cast<SoundUnit*>(m_SoundUnit);
    // Cleared before the teardown, so a repeated call finds null and returns.
    m_SoundUnit = nullptr;
    if (sound == nullptr)
        return;
    // A kit made afresh meanwhile took the unit with the old one.
    if (AudioManager* manager = &GetAudioManager(); manager->GetSystem() == sound->system)
        sound->system->ReleaseDSP(sound->unit);
    // Deleted after the unit's release, since the unit's callback reads this object.
    delete sound;
}

void MoviePlayerContext::moviePlayBackDidFinish()
{
    // Copied into a local so that the closing log line needs nothing from the context once
    // finish() has let go of it.
    const std::string name = MovieFileName(m_Location);
    const bool failed = m_MoviePlayer && m_MoviePlayer->Reason() == media::MoviePlayerController::kPlaybackError;
    if (failed)
        LogString("movie: " + name + " stopped: " + m_MoviePlayer->Error());
    finish();
    LogString("movie: finished " + name);
    if (UIApplication* application = UIApplication::sharedApplication())
    {
        const PlistValue* hidden = NSBundle::mainBundle().objectForInfoDictionaryKey("UIStatusBarHidden");
        const bool* value = hidden != nullptr ? hidden->AsBoolean() : nullptr;
        // The status bar returns to the bundle's setting; a missing or non-boolean entry shows it.
        application->setStatusBarHidden(value != nullptr && *value);
    }
}

void MoviePlayerContext::audioRouteChanged()
{
    if (m_MoviePlayer)
        m_MoviePlayer->play();
}

// Can be reached by a touch, a failed start, the movie's end or the destructor, and copes with a
// context that got only part of the way: each part is taken down only if it exists.
void MoviePlayerContext::finish()
{
    // Cleared first, so that a start still waiting in the run loop sees that it is no longer
    // current and returns.
    if (g_CurrentMovie == this)
        g_CurrentMovie = nullptr;
    if (m_MoviePlayer)
    {
        m_MoviePlayer->pause();
        m_MoviePlayer->stop();
        StopSound();
        NSNotificationCenter::defaultCenter().removeObserver(this, media::kAudioSessionRouteChangeNotification);
    }
    if (m_MovieHolderView)
    {
        // Off the screen first, then the holder, then the movie view that the holder's destructor
        // still touches.
        m_MovieHolderView->removeFromSuperview();
        m_MovieHolderView.reset();
        m_MovieView.reset();
    }
    // Holds only for the first finish() of the owned context. A repeated call finds the owner
    // emptied and does not resume the player again.
    if (LiveMovie().get() == this)
    {
        SetPlayerPause(kPlayerRunning);
        g_MoviePlaying = false;
        // Freed on a later pass of the run loop, not inside its own call.
        std::shared_ptr<MoviePlayerContext> self = LiveMovie();
        LiveMovie().reset();
        RunLoop::Main().Dispatch([self] {});
    }
}

void MoviePlayerContext::Tick(double realSeconds)
{
    MoviePlayerContext* context = g_CurrentMovie;
    if (context == nullptr || !context->m_MoviePlayer || !context->m_MovieHolderView)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const int capture = time != nullptr ? time->GetCaptureFramerate() : 0;
    // While frames are captured, each tick counts as a fixed step, such as 1/30 s at 30 frames a
    // second, however long the frame really took.
    const double seconds = capture > 0 ? 1.0 / capture : realSeconds;
    context->m_MoviePlayer->Advance(seconds);
    // The player's audio update does not run while it is paused: the movie's time of sound is
    // mixed here, by the same rule (a whole number of output frames per captured frame).
    if (GetPlayerPauseState() != kPlayerRunning && context->m_SoundUnit != nullptr)
    {
        SoundUnit* sound = static_cast<SoundUnit*>(context->m_SoundUnit);
        // If the audio system was replaced meanwhile, the stored pointer is stale; it is compared
        // but not followed.
        if (GetAudioManager().GetSystem() == sound->system)
        {
            if (capture > 0 && context->m_MixRate > 0)
            {
                const uint64_t rate = static_cast<uint64_t>(context->m_MixRate);
                // The frames for this tick are the difference of two running totals, so rounding
                // never builds up. At 44100 Hz and 24 captured frames a second, the totals 0, 1837
                // and 3675 give mixes of 1837 and then 1838 frames.
                const uint64_t before = context->m_MixedFrames * rate / static_cast<uint64_t>(capture);
                ++context->m_MixedFrames;
                const uint64_t after = context->m_MixedFrames * rate / static_cast<uint64_t>(capture);
                sound->system->Mix(static_cast<uint32_t>(after - before));
            }
            else
                sound->system->Update();
        }
    }
    // Comes last because finishing takes down the sound unit and the views used above.
    if (context->m_MoviePlayer->IsFinished())
        context->moviePlayBackDidFinish();
}

// ---- the engine's entry ----

int MovieControlValueForMode(int controlMode)
{
    // Modes 0, 1, 2 and 3 become 2, 1, 0 and 0. The last two share a value and differ only in that
    // the caller lets a touch end mode 2; -1 marks a mode out of range.
    static const int kValues[] = {2, 1, 0, 0};
    return controlMode >= 0 && controlMode <= 3 ? kValues[controlMode] : -1;
}

// Returns the location to play, or an empty string with `reason` set. For a plain path,
// "intro.mp4" becomes "Data/Raw/intro.mp4" in the bundle, while "/clips/intro.mp4" is taken from
// the bundle's own top folder.
std::string MovieURLForPath(const std::string& path, bool isURL, const std::string& bundle, std::string& reason)
{
    namespace fs = std::filesystem;
    std::string file;
    if (isURL)
    {
        const size_t mark = path.find("://");
        std::string scheme = path.substr(0, mark);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
        if (scheme == "http" || scheme == "https")
            return path;
        if (scheme != "file")
        {
            reason = "only file, http and https addresses play";
            return "";
        }
        file = path.substr(mark + 3);
    }
    else
        file = bundle + "/" + (!path.empty() && path[0] == '/' ? path.substr(1) : "Data/Raw/" + path);
    // Has to run before the normalisation, which would fold "a/../b" into "b" and hide the step
    // upwards.
    for (const fs::path& part : fs::path(file))
        if (part == "..")
        {
            reason = "the path leaves its folder (\"..\")";
            return "";
        }
    const fs::path normal = fs::path(file).lexically_normal();
    if (!IsInsideFolder(normal, fs::path(bundle).lexically_normal()))
    {
        reason = "the path is outside the application bundle";
        return "";
    }
    return normal.string();
}

namespace HandheldImpl
{
// Returns true on each path, refusals included, so the result does not tell whether a movie
// started; the log does, except for an empty path or a movie already playing.
bool PlayFullScreenMovie(const std::string& path, const uint8_t backgroundRGBA[4], int controlMode, int scalingMode)
{
    const bool isURL = path.find("://") != std::string::npos;
    if (MoviePlayerContext::isPlaying() || path.empty())
        return true;
    std::string reason;
    const std::string location = MovieURLForPath(path, isURL, NSBundle::mainBundle().bundlePath(), reason);
    if (location.empty())
    {
        LogString("movie: refused " + path + ": " + reason);
        return true;
    }
    const int control = MovieControlValueForMode(controlMode);
    if (control < 0 || scalingMode < 0 || scalingMode > 3)
    {
        LogString(FormatString("movie: refused %s: control mode %d and scaling mode %d (each 0 to 3)", path.c_str(),
                               controlMode, scalingMode));
        return true;
    }
    // A bundle file that is not there is refused before anything pauses.
    std::error_code code;
    const bool remote = location.compare(0, 7, "http://") == 0 || location.compare(0, 8, "https://") == 0;
    // The overload with an error code reports a failed lookup as false instead of throwing.
    if (!remote && !std::filesystem::is_regular_file(location, code))
    {
        LogString("movie: no movie " + path + " in the bundle; nothing played");
        return true;
    }
    MovraKeyboard_Hide();
    const float colour[4] = {backgroundRGBA[0] / 255.0f, backgroundRGBA[1] / 255.0f, backgroundRGBA[2] / 255.0f,
                             backgroundRGBA[3] / 255.0f};
    MoviePlayerContext::initAndPlay(location, colour, control, scalingMode, controlMode == 2);
    return true;
}
} // namespace HandheldImpl

void MovraStopCurrentMovie()
{
    if (MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext())
        context->stop();
}

void InstallFullScreenMoviePlayer()
{
    FullScreenMovie::SetPlayer([](const FullScreenMovieRequest& request) {
        return HandheldImpl::PlayFullScreenMovie(request.path, request.background, request.controlMode,
                                                 request.scalingMode);
    });
}
