#pragma once
// A movie decoded into textures frame by frame, or shown in a view: the player (the system
// movie player's stand-in, its clock moved on by Advance) and a reader of the same file whose
// pictures become an OpenGL ES texture when the player's time has passed them. Loading
// completes on the main queue; readiness, the end and errors go to the delegate. Main thread
// only; textures need a current OpenGL ES context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace media
{
class MovieDecoder;
class MoviePlayerController;
}

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
};

class VideoPlayer;

// The view a player shows in.
class VideoPlayerView : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "VideoPlayerView"; }
    VideoPlayer* player() const { return m_Player; }
    void setPlayer(VideoPlayer* player) { m_Player = player; }

private:
    VideoPlayer* m_Player = nullptr;
};

class VideoPlayer
{
public:
    // Only files play to a texture.
    static bool CanPlayToTexture(const std::string& url);

    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    bool loadVideo(const std::string& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind() { seekToTimestamp(0.0); }
    // Whole seconds (a time scale of 1).
    void seekTo(float seconds) { seekToTimestamp(static_cast<double>(static_cast<int64_t>(seconds))); }
    void seekToTimestamp(double seconds);
    // The texture of the picture due at the player's time (0 when none); called once per frame.
    unsigned curFrameTexture();
    bool setAudioVolume(float volume);
    bool readyToPlay() const { return m_PlayerReady; }
    int videoWidth() const { return m_VideoWidth; }
    int videoHeight() const { return m_VideoHeight; }
    double duration() const { return m_Duration; }
    float durationSeconds() const { return m_Duration > 0.0 ? static_cast<float>(m_Duration) : 0.0f; }
    void unloadPlayer();

    // The player's clock (the host's frame time); the end tells the delegate.
    void Advance(double seconds);
    // Pictures read and turned into textures (tests).
    int PicturesRead() const { return m_PicturesRead; }
    int TexturesMade() const { return m_TexturesMade; }
    double CurrentTime() const;
    // A load whose answer has not reached the main queue yet.
    bool IsLoading() const { return m_Loading; }

    // The observer of audio route changes: sets the process-wide flag, which curFrameTexture
    // reads (a stopped player with the flag set plays again).
    static void audioRouteChanged();
    static bool AudioRouteChanged();

    VideoPlayerDelegate* delegate = nullptr;

private:
    void prepareAsset(const std::string& url, bool playable, const std::string& error);
    bool prepareReader();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    static void reportErrorWithString(const std::string& error, const char* category);

    std::unique_ptr<media::MoviePlayerController> m_Player;
    std::unique_ptr<media::MovieDecoder> m_Reader;
    std::string m_URL;
    std::vector<uint8_t> m_Sample;  // the latest picture read (BGRA)
    bool m_HaveSample = false;
    unsigned m_Texture = 0;
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
    double m_Duration = 0.0;
    double m_CurTime = 0.0;
    double m_CurFrameTimestamp = 0.0;
    double m_LastFrameTimestamp = 0.0;
    int m_VideoWidth = 0;
    int m_VideoHeight = 0;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    bool m_Finished = false;
    bool m_Loading = false;
    int m_PicturesRead = 0;
    int m_TexturesMade = 0;
    std::shared_ptr<bool> m_Alive;  // cleared at destruction: a load completing later does nothing
};
