/*
 * Decodes a movie file into BGRA pictures and interleaved float sound, one picture or a requested
 * number of sample frames per call. Picture and sound each have a Track with its own demuxer and
 * decoder on the same file, so reading far ahead in one consumes nothing of the other. NextFrame
 * is the pull loop they share; ReadVideoFrame and ReadAudio convert what it yields, and Seek moves
 * both tracks. Instances come from Open, since the size, timing and picture methods use the video
 * track without checking it.
 */
#include "platform/media/MovieDecoder.h"

#include <algorithm>
#include <cstring>

#include "platform/media/FFmpegLibrary.h"

namespace media
{
// Owns one demuxer with its decoder and the packet and frame they reuse. The destructor checks
// each pointer because MakeTrack may give up with only some of them made.
struct MovieDecoder::Track
{
    const ffmpeg::Functions* f = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Stays -1 when the file has no stream of the wanted kind; codec, packet and frame are then
    // null as well.
    int stream = -1;
    bool flushed = false;  // the end of the file was handed to the decoder

    ~Track()
    {
        if (f == nullptr)
            return;
        if (frame)
            f->av_frame_free(&frame);
        if (packet)
            f->av_packet_free(&packet);
        if (codec)
            f->avcodec_free_context(&codec);
        if (format)
            f->avformat_close_input(&format);
    }
};

MovieDecoder::MovieDecoder() = default;

MovieDecoder::~MovieDecoder()
{
    // A scaler or resampler can exist only once the table was loaded, so asking with IfLoaded is
    // enough and destruction never opens the libraries.
    if (const ffmpeg::Functions* f = ffmpeg::IfLoaded())
    {
        if (m_Scaler)
            f->sws_freeContext(m_Scaler);
        if (m_Resampler)
            f->swr_free(&m_Resampler);
    }
}

namespace
{
// The file's best track of the kind through a demuxer of its own; null with the reason when
// the file or its decoder fails, a track without a stream (-1) when the file has none.
std::unique_ptr<MovieDecoder::Track> MakeTrack(const ffmpeg::Functions& f, const std::string& path, AVMediaType kind,
                                               std::string& error);
}

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const std::string& path, std::string& error)
{
    const ffmpeg::Functions* f = ffmpeg::Load(&error);
    if (f == nullptr)
        return nullptr;
    std::unique_ptr<MovieDecoder> decoder(new MovieDecoder());
    decoder->m_Video = MakeTrack(*f, path, AVMEDIA_TYPE_VIDEO, error);
    if (!decoder->m_Video)
        return nullptr;
    if (decoder->m_Video->stream < 0)
    {
        error = "no video track";
        return nullptr;
    }
    // The size the file declares is checked before any buffer is sized from it.
    const AVCodecParameters* video = decoder->m_Video->format->streams[decoder->m_Video->stream]->codecpar;
    if (video->width <= 0 || video->height <= 0 || video->width > kMaxMovieSide || video->height > kMaxMovieSide)
    {
        error = "the picture is " + std::to_string(video->width) + " x " + std::to_string(video->height) +
                " pixels (at most " + std::to_string(kMaxMovieSide) + " a side)";
        return nullptr;
    }
    // Failing sound does not stop the movie: the reason is dropped and the movie opens silent.
    std::string audioError;
    decoder->m_Audio = MakeTrack(*f, path, AVMEDIA_TYPE_AUDIO, audioError);
    // A track without a stream is discarded, which leaves a null m_Audio as the one sign of no
    // sound.
    if (decoder->m_Audio && decoder->m_Audio->stream < 0)
        decoder->m_Audio.reset();
    return decoder;
}

namespace
{
std::unique_ptr<MovieDecoder::Track> MakeTrack(const ffmpeg::Functions& f, const std::string& path, AVMediaType kind,
                                               std::string& error)
{
    auto track = std::make_unique<MovieDecoder::Track>();
    track->f = &f;
    int result = f.avformat_open_input(&track->format, path.c_str(), nullptr, nullptr);
    if (result < 0)
    {
        // A failed avformat_open_input has already freed the context, so there is nothing left for
        // the destructor to close.
        track->format = nullptr;
        error = ffmpeg::ErrorText(f, result);
        return nullptr;
    }
    result = f.avformat_find_stream_info(track->format, nullptr);
    if (result < 0)
    {
        error = ffmpeg::ErrorText(f, result);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    const int stream = f.av_find_best_stream(track->format, kind, -1, -1, &codec, 0);
    // A missing stream is not an error here: the track goes back with stream -1 and the caller
    // decides.
    if (stream == AVERROR_STREAM_NOT_FOUND)
        return track;
    if (stream < 0 || codec == nullptr)
    {
        error = stream < 0 ? ffmpeg::ErrorText(f, stream) : "no decoder for the track";
        return nullptr;
    }
    track->codec = f.avcodec_alloc_context3(codec);
    track->packet = f.av_packet_alloc();
    track->frame = f.av_frame_alloc();
    if (track->codec == nullptr || track->packet == nullptr || track->frame == nullptr)
    {
        error = "out of memory";
        return nullptr;
    }
    // The decoder needs the stream's parameters, such as its setup data, before it is opened.
    result = f.avcodec_parameters_to_context(track->codec, track->format->streams[stream]->codecpar);
    if (result >= 0)
        result = f.avcodec_open2(track->codec, codec, nullptr);
    if (result < 0)
    {
        error = ffmpeg::ErrorText(f, result);
        return nullptr;
    }
    track->stream = stream;
    return track;
}
} // namespace

int MovieDecoder::Width() const { return m_Video->format->streams[m_Video->stream]->codecpar->width; }
int MovieDecoder::Height() const { return m_Video->format->streams[m_Video->stream]->codecpar->height; }

double MovieDecoder::Duration() const
{
    // Counted in units of AV_TIME_BASE, a millionth of a second: 2500000 gives 2.5. An unknown
    // length reads as 0.
    const int64_t duration = m_Video->format->duration;
    return duration == AV_NOPTS_VALUE || duration <= 0 ? 0.0 : static_cast<double>(duration) / AV_TIME_BASE;
}

double MovieDecoder::FrameRate() const
{
    // A fraction, so 30000/1001 gives about 29.97; an unknown rate reads as 0.
    const AVRational rate = m_Video->format->streams[m_Video->stream]->avg_frame_rate;
    return rate.den > 0 && rate.num > 0 ? av_q2d(rate) : 0.0;
}

bool MovieDecoder::HasAudio() const { return m_Audio != nullptr; }

bool MovieDecoder::NextFrame(Track& track)
{
    const ffmpeg::Functions& f = *track.f;
    // The decoder is drained before it is fed, because one packet may yield several frames or
    // none. At the end of the stream the result is false and m_Error is left alone, while a
    // failure sets it.
    for (;;)
    {
        int result = f.avcodec_receive_frame(track.codec, track.frame);
        if (result == 0)
            return true;
        if (result == AVERROR_EOF)
            return false;
        // EAGAIN only means that the decoder wants more input before it can give a frame.
        if (result != AVERROR(EAGAIN))
        {
            m_Error = "decoding failed: " + ffmpeg::ErrorText(f, result);
            return false;
        }
        if (track.flushed)
            return false;
        result = f.av_read_frame(track.format, track.packet);
        if (result < 0)
        {
            if (result != AVERROR_EOF)
            {
                m_Error = "reading failed: " + ffmpeg::ErrorText(f, result);
                return false;
            }
            // A null packet puts the decoder into draining: frames it held back, for reordering
            // for instance, come out of the following receive calls until it reports the end.
            track.flushed = true;
            f.avcodec_send_packet(track.codec, nullptr);
            continue;
        }
        // The demuxer returns packets of every stream in the file, and those of the others are
        // dropped.
        if (track.packet->stream_index != track.stream)
        {
            f.av_packet_unref(track.packet);
            continue;
        }
        result = f.avcodec_send_packet(track.codec, track.packet);
        // The decoder keeps its own reference to the data, so the packet is released before the
        // result is looked at and no error path leaks it.
        f.av_packet_unref(track.packet);
        if (result < 0 && result != AVERROR(EAGAIN))
        {
            m_Error = "decoding failed: " + ffmpeg::ErrorText(f, result);
            return false;
        }
    }
}

bool MovieDecoder::ReadVideoFrame(std::vector<uint8_t>& bgra, double& time)
{
    m_Error.clear();
    Track& track = *m_Video;
    if (!NextFrame(track))
        return false;
    const ffmpeg::Functions& f = *track.f;
    AVFrame* frame = track.frame;
    // Checked again for each picture, since a decoded frame need not have the size the header
    // gave.
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxMovieSide || frame->height > kMaxMovieSide)
    {
        m_Error = "a picture of " + std::to_string(frame->width) + " x " + std::to_string(frame->height) + " pixels";
        f.av_frame_unref(frame);
        return false;
    }
    // Every picture comes out at the stream's size, which is what callers size their textures
    // by: a damaged stream may decode frames of another size than its header gives, and those
    // are scaled. The scaler is made again when a picture changes size or layout mid-stream.
    const int width = Width(), height = Height();
    if (m_Scaler == nullptr || frame->width != m_ScalerWidth || frame->height != m_ScalerHeight ||
        frame->format != m_ScalerFormat)
    {
        if (m_Scaler)
            f.sws_freeContext(m_Scaler);
        // At equal size only the pixel format changes, so point sampling loses nothing; a real
        // resize uses bilinear filtering.
        const bool same = frame->width == width && frame->height == height;
        m_Scaler = f.sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                    height, AV_PIX_FMT_BGRA, same ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
        m_ScalerWidth = frame->width;
        m_ScalerHeight = frame->height;
        m_ScalerFormat = frame->format;
    }
    if (m_Scaler == nullptr)
    {
        m_Error = "no conversion of the picture's pixel format";
        f.av_frame_unref(frame);
        return false;
    }
    // The scaler's vector code writes past the end of the last row: it fills a padded buffer.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // At 640 x 480 the picture is 1228800 bytes; the slack behind it takes the overrun and is not
    // copied to the caller.
    m_Scratch.resize(bytes + kScalerSlack);
    uint8_t* planes[4] = {m_Scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    f.sws_scale(m_Scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    bgra.assign(m_Scratch.begin(), m_Scratch.begin() + static_cast<std::ptrdiff_t>(bytes));
    const AVRational base = track.format->streams[track.stream]->time_base;
    // FFmpeg's best-effort stamp can fill in where a frame's own stamp is missing, so it is
    // preferred.
    const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // Stamps count in the stream's time base: with 1/90000, a stamp of 180000 is 2.0 seconds. A
    // frame without a stamp reads as 0.
    time = stamp == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stamp) * av_q2d(base);
    f.av_frame_unref(frame);
    return true;
}

bool MovieDecoder::Seek(double seconds)
{
    m_Error.clear();
    // Negative times go to the start; 1.5 seconds becomes 1500000.
    const int64_t target = static_cast<int64_t>(std::max(0.0, seconds) * AV_TIME_BASE);
    bool ok = true;
    // The second track is moved even if the first fails; m_Error then keeps the last failure.
    for (Track* track : {m_Video.get(), m_Audio.get()})
    {
        if (track == nullptr)
            continue;
        // Stream -1 means that the target is in AV_TIME_BASE units. The backward flag lands on a
        // keyframe at or before the target, so the first frames read afterwards can be earlier
        // than the time asked for.
        const int result = track->f->av_seek_frame(track->format, -1, target, AVSEEK_FLAG_BACKWARD);
        if (result < 0)
        {
            m_Error = "seeking failed: " + ffmpeg::ErrorText(*track->f, result);
            ok = false;
        }
        // Flushing discards frames from the old position and ends draining, which together with
        // the cleared flag lets reading resume after the end of the file was reached.
        track->f->avcodec_flush_buffers(track->codec);
        track->flushed = false;
    }
    m_AudioPending.clear();
    m_AudioPendingAt = 0;
    return ok;
}

size_t MovieDecoder::ReadAudio(float* out, size_t frames, int rate, int channels)
{
    if (!m_Audio || rate <= 0 || channels <= 0 || frames == 0)
        return 0;
    Track& track = *m_Audio;
    const ffmpeg::Functions& f = *track.f;
    // The resampler is bound to one output format, so another rate or channel count needs a new
    // one.
    if (m_Resampler == nullptr || rate != m_ResampleRate || channels != m_ResampleChannels)
    {
        if (m_Resampler)
            f.swr_free(&m_Resampler);
        AVChannelLayout layout;
        f.av_channel_layout_default(&layout, channels);
        const int result = f.swr_alloc_set_opts2(&m_Resampler, &layout, AV_SAMPLE_FMT_FLT, rate,
                                                 &track.codec->ch_layout, track.codec->sample_fmt,
                                                 track.codec->sample_rate, 0, nullptr);
        f.av_channel_layout_uninit(&layout);
        if (result < 0 || m_Resampler == nullptr || f.swr_init(m_Resampler) < 0)
        {
            if (m_Resampler)
                f.swr_free(&m_Resampler);
            m_Error = "no conversion of the sound's format";
            // Sound is given up for good: HasAudio turns false and later calls return 0.
            m_Audio.reset();
            return 0;
        }
        m_ResampleRate = rate;
        m_ResampleChannels = channels;
        // Samples still waiting are in the old rate and channel layout and cannot be mixed with
        // new ones.
        m_AudioPending.clear();
        m_AudioPendingAt = 0;
    }
    size_t given = 0;
    const size_t width = static_cast<size_t>(channels);
    while (given < frames)
    {
        // The position counts floats, not frames: 2048 floats with 48 already taken leave 1000
        // stereo frames.
        const size_t pendingFrames = (m_AudioPending.size() - m_AudioPendingAt) / width;
        if (pendingFrames > 0)
        {
            const size_t take = std::min(pendingFrames, frames - given);
            std::memcpy(out + given * width, m_AudioPending.data() + m_AudioPendingAt, take * width * sizeof(float));
            m_AudioPendingAt += take * width;
            given += take;
            continue;
        }
        m_AudioPending.clear();
        m_AudioPendingAt = 0;
        const bool more = NextFrame(track);
        const int inputFrames = more ? track.frame->nb_samples : 0;
        // Room for the converted frame plus a margin for samples the resampler still holds: 1024
        // frames from 44100 to 48000 give 1114 + 256 = 1370. The product is taken in 64 bits so
        // that it cannot overflow an int.
        const int room = static_cast<int>(static_cast<int64_t>(inputFrames) * rate / std::max(1, track.codec->sample_rate)) + 256;
        m_AudioPending.resize(static_cast<size_t>(room) * width);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(m_AudioPending.data())};
        // Once the decoder has ended, a null input makes the resampler release its tail, at most
        // 256 frames per turn of the loop.
        const int made = more ? f.swr_convert(m_Resampler, planes, room, const_cast<const uint8_t**>(track.frame->extended_data),
                                              inputFrames)
                              : f.swr_convert(m_Resampler, planes, room, nullptr, 0);
        if (more)
            f.av_frame_unref(track.frame);
        m_AudioPending.resize(made > 0 ? static_cast<size_t>(made) * width : 0);
        // Producing nothing ends the loop only after the decoder has ended; before that, the
        // resampler may just be waiting for more input.
        if (!more && made <= 0)
            break;
    }
    // Fewer frames than asked for means the sound ended or failed; the rest of out is left
    // untouched.
    return given;
}
} // namespace media
