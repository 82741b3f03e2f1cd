#pragma once
// Writes a movie file through FFmpeg: RGBA pictures (rows top first) as MPEG-4 video at their
// times, and interleaved float sound as AAC, into an MP4 file. Any failure ends the movie
// (Failed() then says why); what was written before stays a playable file when Finish runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media
{
class MovieEncoder
{
public:
    // Null with the reason. audioRate 0: no sound track.
    static std::unique_ptr<MovieEncoder> Create(const std::string& path, int width, int height, int framesPerSecond,
                                                int audioRate, int audioChannels, std::string& error);
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    // A picture at `seconds` from the start; pictures at or before the last one's time are
    // dropped. False once the encoder failed. Rows come top first, or bottom first as read back
    // from a target when asked.
    bool AddPicture(const uint8_t* rgba, int width, int height, double seconds, bool bottomFirst = false);
    bool AddSound(const float* samples, size_t frames);
    // Flushes and closes the file; false when anything failed.
    bool Finish();
    const std::string& Failed() const { return m_Error; }
    int Pictures() const { return m_Pictures; }
    double SoundSeconds() const { return m_AudioRate > 0 ? double(m_SoundFrames) / m_AudioRate : 0.0; }

    struct State;

private:
    MovieEncoder();
    bool Fail(const std::string& what, int code);
    bool WriteSoundFrames(bool flush);
    std::unique_ptr<State> m_State;
    std::string m_Error;
    int m_AudioRate = 0;
    int m_AudioChannels = 0;
    int m_Pictures = 0;
    int64_t m_SoundFrames = 0;
    int64_t m_LastPts = -1;
    std::vector<float> m_SoundPending;
    bool m_Finished = false;
};
} // namespace media
