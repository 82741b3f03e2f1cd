#pragma once
// The system's full-screen movie player, stood in for: it plays one movie file (or an http or
// https address FFmpeg can open) on a clock the shell advances, keeps the picture due now as
// BGRA pixels for the view that shows it, and hands out the movie's sound to whoever mixes it.
// Main thread only, except ReadAudio (under a lock).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media
{
class MovieDecoder;

// Posted on the default notification centre when the audio output route changes (headphones
// pulled or plugged in); movie players keep playing through it.
inline constexpr const char* kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

class MoviePlayerController
{
public:
    // Why playback ended.
    enum FinishReason
    {
        kPlaybackEnded = 0,
        kPlaybackError = 1,
        kUserExited = 2,
    };

    // Null with the reason when the movie cannot be opened.
    static std::unique_ptr<MoviePlayerController> Create(const std::string& location, std::string& error);
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    void setBackgroundColor(const float rgba[4]);
    const float* backgroundColor() const { return m_Background; }
    void setControlStyle(int style) { m_ControlStyle = style; }
    int controlStyle() const { return m_ControlStyle; }
    void setScalingMode(int mode) { m_ScalingMode = mode; }
    int scalingMode() const { return m_ScalingMode; }

    // Decodes the first picture.
    void prepareToPlay();
    void play();
    void pause();
    // Stops for good: the clock no longer moves and no more sound is handed out.
    void stop();
    bool isPlaying() const { return m_Playing; }

    // Moves the clock of a playing movie on; the picture due is decoded (pictures passed
    // over are skipped). At the end, or on a decoding error, playback finishes.
    void Advance(double seconds);
    bool IsFinished() const { return m_Finished; }
    FinishReason Reason() const { return m_Reason; }
    const std::string& Error() const { return m_Error; }
    double CurrentTime() const { return m_Clock; }
    double Duration() const { return m_Duration; }
    // Pictures shown so far (tests).
    int PicturesShown() const { return m_PicturesShown; }

    // Moves the clock to a time; the picture at or after it shows with the next Advance.
    bool seek(double seconds);
    void setVolume(float volume) { m_Volume = volume; }
    float volume() const { return m_Volume; }

    // The picture due now: BGRA, rows top first; empty before the first.
    const std::vector<uint8_t>& Picture() const { return m_Picture; }
    int PictureWidth() const { return m_Width; }
    int PictureHeight() const { return m_Height; }
    // Counts up with every new picture, so a view redraws only when it changed.
    uint64_t PictureSerial() const { return m_Serial; }

    // The movie's sound at the mixer's rate and channel count while it plays; silence (0)
    // while paused, after the end, or without a sound track.
    size_t ReadAudio(float* out, size_t frames, int rate, int channels);

private:
    MoviePlayerController() = default;
    void Finish(FinishReason reason);
    bool DecodeNext();

    std::unique_ptr<MovieDecoder> m_Decoder;
    std::mutex m_AudioLock;  // guards the decoder's sound and m_SoundOn
    bool m_SoundOn = false;
    float m_Volume = 1.0f;
    float m_Background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int m_ControlStyle = 0;
    int m_ScalingMode = 1;
    bool m_Prepared = false;
    bool m_Playing = false;
    bool m_Finished = false;
    FinishReason m_Reason = kPlaybackEnded;
    std::string m_Error;
    double m_Clock = 0.0;
    double m_Duration = 0.0;
    // The next picture decoded but not yet due.
    std::vector<uint8_t> m_Next;
    double m_NextTime = -1.0;
    bool m_Ended = false;
    std::vector<uint8_t> m_Picture;
    int m_Width = 0;
    int m_Height = 0;
    uint64_t m_Serial = 0;
    int m_PicturesShown = 0;
};
} // namespace media
