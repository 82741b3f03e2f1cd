/*
 * Plays a movie on a clock that moves only through Advance and seek, keeping one picture shown and
 * one decoded ahead. DecodeNext fills the one ahead, and Advance swaps it in once its time has
 * come. Video and sound share one decoder, so decoding, seeking and ReadAudio take m_AudioLock.
 */
#include "platform/media/MoviePlayerController.h"

#include <algorithm>

#include "platform/media/MovieDecoder.h"

namespace media
{
std::unique_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& location, std::string& error)
{
    std::unique_ptr<MovieDecoder> decoder = MovieDecoder::Open(location, error);
    if (!decoder)
        return nullptr;
    std::unique_ptr<MoviePlayerController> player(new MoviePlayerController());
    player->m_Width = decoder->Width();
    player->m_Height = decoder->Height();
    player->m_Duration = decoder->Duration();
    player->m_Decoder = std::move(decoder);
    return player;
}

MoviePlayerController::~MoviePlayerController()
{
    // Waits for a ReadAudio already running before the decoder goes away.
    std::lock_guard<std::mutex> lock(m_AudioLock);
    m_Decoder.reset();
}

void MoviePlayerController::setBackgroundColor(const float rgba[4])
{
    std::copy(rgba, rgba + 4, m_Background);
}

// Takes m_AudioLock itself, and the mutex is not recursive, so callers must not hold it.
bool MoviePlayerController::DecodeNext()
{
    double time = 0.0;
    std::lock_guard<std::mutex> lock(m_AudioLock);
    if (m_Decoder->ReadVideoFrame(m_Next, time))
    {
        m_NextTime = time;
        return true;
    }
    // Reached at a clean end and on an error alike; only an error leaves text in m_Error.
    m_Ended = true;
    m_NextTime = -1.0;
    m_Error = m_Decoder->LastError();
    return false;
}

void MoviePlayerController::prepareToPlay()
{
    if (m_Prepared || m_Finished)
        return;
    m_Prepared = true;
    if (DecodeNext())
    {
        m_Picture.swap(m_Next);
        m_Width = static_cast<int>(m_Decoder->Width());
        m_Height = static_cast<int>(m_Decoder->Height());
        ++m_Serial;
        ++m_PicturesShown;
        // A failure here is not handled at once: the first picture stays, and Advance acts on
        // m_Ended or m_Error.
        DecodeNext();
    }
    else if (!m_Error.empty())
        Finish(kPlaybackError);
}

void MoviePlayerController::play()
{
    if (m_Finished)
        return;
    prepareToPlay();
    if (m_Finished)
        return;
    m_Playing = true;
    std::lock_guard<std::mutex> lock(m_AudioLock);
    m_SoundOn = true;
}

void MoviePlayerController::pause()
{
    m_Playing = false;
    std::lock_guard<std::mutex> lock(m_AudioLock);
    m_SoundOn = false;
}

void MoviePlayerController::stop()
{
    pause();
    m_Finished = true;
}

void MoviePlayerController::Finish(FinishReason reason)
{
    if (m_Finished)
        return;
    m_Reason = reason;
    stop();
}

void MoviePlayerController::Advance(double seconds)
{
    if (!m_Playing || m_Finished || seconds <= 0.0)
        return;
    m_Clock += seconds;
    // With the clock at 0.10 and pictures at 0.04, 0.08 and 0.12, the one at 0.08 shows and the
    // serial rises by one.
    bool fresh = false;
    // Pictures whose time has come; only the last of them is shown.
    while (!m_Ended && m_NextTime >= 0.0 && m_NextTime <= m_Clock + 1e-6)
    {
        m_Picture.swap(m_Next);
        fresh = true;
        DecodeNext();
    }
    if (fresh)
    {
        ++m_Serial;
        ++m_PicturesShown;
    }
    if (!m_Error.empty())
    {
        Finish(kPlaybackError);
        return;
    }
    // The end: the last picture has been shown and its time (or the stated length) is over.
    const double end = std::max(m_Duration, 0.0);
    // A last picture at 9.96 s in a 10 s movie stays until the clock reaches 10.
    if (m_Ended && m_Clock + 1e-6 >= end)
        Finish(kPlaybackEnded);
}

bool MoviePlayerController::seek(double seconds)
{
    if (m_Finished)
        return false;
    bool ok = false;
    {
        // The lock is released before DecodeNext below takes it again.
        std::lock_guard<std::mutex> lock(m_AudioLock);
        ok = m_Decoder->Seek(seconds);
    }
    m_Clock = std::max(0.0, seconds);
    m_Ended = false;
    m_Error.clear();
    // Pictures before the time are passed over.
    while (DecodeNext() && m_NextTime + 1e-6 < m_Clock)
    {
    }
    return ok;
}

size_t MoviePlayerController::ReadAudio(float* out, size_t frames, int rate, int channels)
{
    std::lock_guard<std::mutex> lock(m_AudioLock);
    if (!m_SoundOn || !m_Decoder)
        return 0;
    const size_t given = m_Decoder->ReadAudio(out, frames, rate, channels);
    if (m_Volume != 1.0f)
        for (size_t i = 0; i < given * static_cast<size_t>(channels); ++i)
            out[i] *= m_Volume;
    return given;
}
} // namespace media
