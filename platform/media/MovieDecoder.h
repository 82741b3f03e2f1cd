#pragma once
// Decodes a movie file through FFmpeg: its first video track into BGRA pictures (rows top
// first, tightly packed) with their presentation times, and its first audio track into
// interleaved float samples at the rate and channel count the caller mixes at. Video and
// audio are read through two demuxers of the same file, so each goes at its own pace.
// Files that do not open, hold no video, are corrupt or larger than 4096 pixels a side fail
// with a reason; nothing here throws or ends the process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// FFmpeg's scaler and resampler.
struct SwsContext;
struct SwrContext;

namespace media
{
constexpr int kMaxMovieSide = 4096;

class MovieDecoder
{
public:
    // Null with the reason when the file cannot be played.
    static std::unique_ptr<MovieDecoder> Open(const std::string& path, std::string& error);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    int Width() const;
    int Height() const;
    // Seconds; 0 when the file does not say.
    double Duration() const;
    // Frames per second of the video track as the file gives it (0 when unknown).
    double FrameRate() const;
    bool HasAudio() const;

    // The next picture, Width() x Height() whatever size the frame decoded to, and its time in
    // seconds; false at the end or on a decoding error (LastError then says which; empty at a
    // clean end).
    bool ReadVideoFrame(std::vector<uint8_t>& bgra, double& time);
    // Both tracks continue from the key frame at or before the time.
    bool Seek(double seconds);
    // Up to `frames` frames of audio at `rate` with `channels` channels into out; the count
    // given (fewer only at the end of the track, or 0 without one).
    size_t ReadAudio(float* out, size_t frames, int rate, int channels);
    const std::string& LastError() const { return m_Error; }

    // One track's demuxer and decoder (defined with the decoder's code).
    struct Track;

private:
    MovieDecoder();
    bool NextFrame(Track& track);
    std::unique_ptr<Track> m_Video;
    std::unique_ptr<Track> m_Audio;
    ::SwsContext* m_Scaler = nullptr;
    int m_ScalerWidth = 0;
    int m_ScalerHeight = 0;
    int m_ScalerFormat = -1;
    static constexpr size_t kScalerSlack = 256;
    std::vector<uint8_t> m_Scratch;
    ::SwrContext* m_Resampler = nullptr;
    int m_ResampleRate = 0;
    int m_ResampleChannels = 0;
    std::vector<float> m_AudioPending;  // resampled, not yet handed out
    size_t m_AudioPendingAt = 0;
    std::string m_Error;
};
} // namespace media
