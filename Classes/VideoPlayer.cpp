/*
 * Loads a movie, runs its player and turns its pictures into one reused OpenGL ES texture.
 * loadVideo checks the file on a worker thread and queues prepareAsset on the main queue, which
 * makes the player and tells the delegate. After that playToView or playToTexture starts playback,
 * the latter also opening a reader. Advance moves the clock, and curFrameTexture reads pictures
 * until they pass it. The player and the reader are separate, so a seek has to move both.
 */
#include "Classes/VideoPlayer.h"

#include <GLES3/gl3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/media/MovieDecoder.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"

namespace
{
// Set by the first audio route change any video player saw; never cleared.
bool g_AudioRouteChanged = false;

bool IsFileURL(const std::string& url)
{
    return url.find("://") == std::string::npos || url.compare(0, 7, "file://") == 0;
}

std::string FilePath(const std::string& url)
{
    return url.compare(0, 7, "file://") == 0 ? url.substr(7) : url;
}
} // namespace

bool VideoPlayer::CanPlayToTexture(const std::string& url) { return IsFileURL(url); }

VideoPlayer::VideoPlayer() : m_Alive(std::make_shared<bool>(true)) {}

// Clearing the flag turns a load still waiting on the main queue into a no-op; its block checks
// the flag before touching any member.
VideoPlayer::~VideoPlayer()
{
    *m_Alive = false;
    unloadPlayer();
}

void VideoPlayer::reportErrorWithString(const std::string& error, const char* category)
{
    printf("[%s]Error: %s\n", category, error.c_str());
    fflush(stdout);
}

// True means only that the check has started. Success reaches the delegate later through
// prepareAsset, while a failure is printed.
bool VideoPlayer::loadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    m_URL = url;
    m_Loading = true;
    // The asset's keys load off the main thread; the work goes on on the main queue.
    std::weak_ptr<bool> alive = m_Alive;
    // The worker uses only its captured copies and touches no member, as the player may be
    // destroyed while it runs.
    std::thread([this, alive, url] {
        std::string error;
        bool playable = false;
        if (IsFileURL(url))
        {
            std::error_code code;
            // The error_code overload reports failure as false instead of throwing; an exception
            // leaving a detached thread would end the process.
            playable = std::filesystem::is_regular_file(FilePath(url), code);
            if (!playable)
                error = "no such file";
        }
        else
            playable = true;
        DispatchMainAsync([this, alive, url, playable, error] {
            std::shared_ptr<bool> live = alive.lock();
            if (!live || !*live)
                return;
            m_Loading = false;
            prepareAsset(url, playable, error);
        });
    }).detach();
    return true;
}

void VideoPlayer::prepareAsset(const std::string& url, bool playable, const std::string& error)
{
    if (!playable)
    {
        reportErrorWithString(error.empty() ? "Item cannot be played" : error, "prepareAsset");
        return;
    }
    // The old player and its observer go before the new one is made, so the observer registered
    // below is not added twice.
    cleanupPlayer();
    std::string reason;
    m_Player = media::MoviePlayerController::Create(FilePath(url), reason);
    if (!m_Player)
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        printf("%s\n", reason.c_str());
        fflush(stdout);
        return;
    }
    // Playback goes on after a route change (headphones pulled): the next picture restarts a
    // player the change stopped.
    NSNotificationCenter::defaultCenter().addObserver(this, media::kAudioSessionRouteChangeNotification,
                                                      [](const std::string&, void*) { audioRouteChanged(); });
    // The item's status is ready and the player has its item.
    m_VideoWidth = m_Player->PictureWidth();
    m_VideoHeight = m_Player->PictureHeight();
    m_Duration = m_Player->Duration();
    m_AssetReady = true;
    m_ItemReady = true;
    m_Finished = false;
    if (m_ItemReady && m_AssetReady)
    {
        m_PlayerReady = true;
        if (delegate != nullptr)
            delegate->onPlayerReady();
    }
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (!m_PlayerReady || view == nullptr)
        return false;
    view->setPlayer(this);
    // Zeroed so that curFrameTexture starts reading at once and accepts the first picture with a
    // stamp above 0.
    m_LastFrameTimestamp = m_CurFrameTimestamp = 0.0;
    m_Player->play();
    return true;
}

bool VideoPlayer::playToTexture()
{
    if (!m_PlayerReady)
        return false;
    prepareReader();
    m_LastFrameTimestamp = m_CurFrameTimestamp = 0.0;
    m_Player->play();
    return true;
}

bool VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return false;
    cleanupAssetReader();
    if (!IsFileURL(m_URL))
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = media::MovieDecoder::Open(FilePath(m_URL), error);
    if (!m_Reader)
    {
        reportErrorWithString(error, "prepareReader");
        return false;
    }
    // Drops the picture of the previous reader; the next upload then allocates a texture in the
    // new movie's size.
    cleanupCVTextureCache();
    return true;
}

bool VideoPlayer::isPlaying() const { return m_PlayerReady && m_Player && m_Player->isPlaying(); }

void VideoPlayer::pause()
{
    if (m_PlayerReady && m_Player->isPlaying())
        m_Player->pause();
}

void VideoPlayer::resume()
{
    if (m_PlayerReady && !m_Player->isPlaying())
        m_Player->play();
}

void VideoPlayer::seekToTimestamp(double seconds)
{
    if (m_Player)
        m_Player->seek(seconds);
    // The reader follows the player: left where it was, a seek back would freeze the picture
    // until the player's time caught up with it again.
    if (m_Reader)
    {
        m_Reader->Seek(seconds);
        m_HaveSample = false;
    }
    // Lets Advance move the clock again after the end was reached.
    m_Finished = false;
    // Both stamps take the target, so reading resumes from there. After a seek from 30 back to 10,
    // a stamp left at 30 would stop the reading loop until the clock passed 30.
    m_LastFrameTimestamp = m_CurFrameTimestamp = seconds;
}

double VideoPlayer::CurrentTime() const { return m_Player ? m_Player->CurrentTime() : 0.0; }

void VideoPlayer::Advance(double seconds)
{
    if (!m_Player || m_Finished)
        return;
    m_Player->Advance(seconds);
    if (m_Player->IsFinished())
    {
        // Set before the callback, so the end is told once, and a delegate that rewinds inside the
        // callback keeps the cleared flag.
        m_Finished = true;
        if (delegate != nullptr)
            delegate->onPlayerDidFinishPlayingVideo();
    }
}

// Returns the same texture name until a newer picture is due. With stamps 0, 0.04 and 0.08 and a
// clock at 0.05, the loop reads all three and uploads the last; calls up to just before 0.08 then
// read nothing.
unsigned VideoPlayer::curFrameTexture()
{
    if (!m_Reader)
        return 0;
    const unsigned latest = m_Texture;
    const double t = CurrentTime();
    if (g_AudioRouteChanged && m_Player && !m_Finished && !m_Player->isPlaying())
        m_Player->play();
    if (t == m_CurTime)
        return latest;
    m_CurTime = t;
    // Pictures until one is later than the player's time.
    while (m_CurFrameTimestamp <= m_CurTime)
    {
        double stamp = 0.0;
        if (!m_Reader->ReadVideoFrame(m_Sample, stamp))
        {
            // No further picture could be read: the texture is deleted and the caller gets 0, not
            // the last picture.
            m_HaveSample = false;
            cleanupCVTextureCache();
            return 0;
        }
        m_HaveSample = true;
        ++m_PicturesRead;
        m_CurFrameTimestamp = stamp;
    }
    // The picture held is not newer than the one already uploaded, so the texture stays as it is.
    if (m_LastFrameTimestamp >= m_CurFrameTimestamp)
        return latest;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    // The picture into the texture: the device takes R, G, B, A, so the bytes are swapped.
    const int width = m_Reader->Width();
    const int height = m_Reader->Height();
    // The upload reads width x height pixels from the picture: one that holds fewer is refused.
    if (m_Sample.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    {
        reportErrorWithString("a picture of " + std::to_string(m_Sample.size()) + " bytes for a movie of " +
                                  std::to_string(width) + " x " + std::to_string(height) + " pixels; not shown",
                              "curFrameTexture");
        return latest;
    }
    // Swapped in place: bytes 10, 20, 30, 255 become 30, 20, 10, 255. The sample stays in that
    // order until the next read.
    for (size_t i = 0; i + 3 < m_Sample.size(); i += 4)
        std::swap(m_Sample[i], m_Sample[i + 2]);
    if (m_Texture == 0)
        glGenTextures(1, &m_Texture);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is allocated for a new texture or a changed size; otherwise the pixels are replaced
    // within it. cleanupCVTextureCache zeroes the stored size, so a fresh texture name takes the
    // allocating branch.
    if (width != m_TextureWidth || height != m_TextureHeight)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_Sample.data());
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_Sample.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_VideoWidth = width;
    m_VideoHeight = height;
    ++m_TexturesMade;
    return m_Texture;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    m_Player->setVolume(volume);
    return true;
}

// The name is zeroed with the size, so a second call deletes nothing and curFrameTexture generates
// a new texture.
void VideoPlayer::cleanupCVTextureCache()
{
    m_HaveSample = false;
    if (m_Texture != 0)
        glDeleteTextures(1, &m_Texture);
    m_Texture = 0;
    m_TextureWidth = m_TextureHeight = 0;
}

void VideoPlayer::cleanupAssetReader() { m_Reader.reset(); }

void VideoPlayer::cleanupPlayer()
{
    // The observer is registered only once a player exists, so it is removed under the same
    // condition.
    if (m_Player)
    {
        NSNotificationCenter::defaultCenter().removeObserver(this, media::kAudioSessionRouteChangeNotification);
        m_Player->pause();
    }
    m_Player.reset();
}

void VideoPlayer::audioRouteChanged()
{
    g_AudioRouteChanged = true;
}

bool VideoPlayer::AudioRouteChanged()
{
    return g_AudioRouteChanged;
}

// Returns to the state before a load, keeping the URL and the picture counters. Playback calls are
// refused until prepareAsset sets the ready flags again.
void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = 0.0;
    m_CurTime = 0.0;
    m_CurFrameTimestamp = m_LastFrameTimestamp = 0.0;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}
