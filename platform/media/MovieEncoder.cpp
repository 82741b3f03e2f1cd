/*
 * Sets up an MP4 muxer with a video encoder and an optional sound encoder, then pushes converted
 * pictures and fixed-size blocks of sound through them. Create opens the encoders before it writes
 * the header, because the header needs their parameters. AddPicture and AddSound hand their frames
 * to Drain, which moves finished packets into the file. Finish empties the encoders, writes the
 * trailer and releases State, so nothing can be added after it. The first error text stays in
 * m_Error and turns later pictures and sound away.
 */
#include "platform/media/MovieEncoder.h"

#include <algorithm>
#include <cstring>

#include "platform/media/FFmpegLibrary.h"

namespace media
{
// Holds the FFmpeg objects of one movie. Pointers stay null until allocated and the destructor
// tests each, so a Create that gives up halfway releases just what it had made.
struct MovieEncoder::State
{
    const ffmpeg::Functions* f = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> source;
    // Finish writes a trailer only when this is set, as FFmpeg allows none without a written
    // header.
    bool headerWritten = false;
    bool opened = false;

    ~State()
    {
        if (f == nullptr)
            return;
        if (scaler)
            f->sws_freeContext(scaler);
        if (picture)
            f->av_frame_free(&picture);
        if (sound)
            f->av_frame_free(&sound);
        if (packet)
            f->av_packet_free(&packet);
        if (video)
            f->avcodec_free_context(&video);
        if (audio)
            f->avcodec_free_context(&audio);
        if (format)
        {
            // Freeing the format context does not close its file, so the file is closed first,
            // while format still exists.
            if (opened)
                f->avio_closep(&format->pb);
            f->avformat_free_context(format);
        }
    }
};

namespace
{
// Sends a frame (null: the end) and writes every packet that comes out.
int Drain(MovieEncoder::State& s, AVCodecContext* codec, AVStream* stream, AVFrame* frame, int64_t duration = 0)
{
    // One frame in may give no packet or several, since encoders can hold frames back. A null
    // frame starts the flush, after which the encoder takes no more input.
    int result = s.f->avcodec_send_frame(codec, frame);
    if (result < 0)
        return result;
    for (;;)
    {
        result = s.f->avcodec_receive_packet(codec, s.packet);
        // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are
        // normal ends.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        // A picture lasts until the next one; the last one's length would otherwise be lost.
        if (duration > 0 && s.packet->duration <= 0)
            s.packet->duration = duration;
        // Packets carry times in the codec's time base, while writing the header may have changed
        // the stream's. The duration filled in above is in codec units too, so it must be set
        // before this.
        s.f->av_packet_rescale_ts(s.packet, codec->time_base, stream->time_base);
        s.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the loop can
        // reuse it without an unref.
        result = s.f->av_interleaved_write_frame(s.format, s.packet);
        if (result < 0)
            return result;
    }
}
} // namespace

MovieEncoder::MovieEncoder() = default;

// Also runs when Create gives up: Finish then finds no header written and just frees State.
MovieEncoder::~MovieEncoder()
{
    if (!m_Finished)
        Finish();
}

bool MovieEncoder::Fail(const std::string& what, int code)
{
    // The first failure wins, as later ones are often its consequences. A non-empty m_Error is
    // also the failed flag that AddPicture and AddSound test.
    if (m_Error.empty())
        m_Error = what + (code != 0 && m_State && m_State->f ? ": " + ffmpeg::ErrorText(*m_State->f, code) : "");
    return false;
}

std::unique_ptr<MovieEncoder> MovieEncoder::Create(const std::string& path, int width, int height,
                                                   int framesPerSecond, int audioRate, int audioChannels,
                                                   std::string& error)
{
    const ffmpeg::Functions* f = ffmpeg::Load(&error);
    if (f == nullptr)
        return nullptr;
    // The frame rate limits also protect the division 1000 / framerate.num: never by zero, and at
    // 240 still 4 ms, so Drain gets a duration above zero.
    if (width < 16 || height < 16 || width > 4096 || height > 4096 || framesPerSecond < 1 || framesPerSecond > 240)
    {
        error = "a movie of " + std::to_string(width) + " x " + std::to_string(height) + " at " +
                std::to_string(framesPerSecond) + " frames a second cannot be written";
        return nullptr;
    }
    std::unique_ptr<MovieEncoder> encoder(new MovieEncoder());
    encoder->m_State = std::make_unique<State>();
    State& s = *encoder->m_State;
    s.f = f;
    // Returning its null result drops the local encoder, whose destructor releases what was
    // allocated so far.
    auto fail = [&](const std::string& what, int code) {
        error = what + (code != 0 ? ": " + ffmpeg::ErrorText(*f, code) : "");
        return nullptr;
    };
    int result = f->avformat_alloc_output_context2(&s.format, nullptr, "mp4", path.c_str());
    if (result < 0 || s.format == nullptr)
        return fail("no MP4 writer", result);
    const AVCodec* videoCodec = f->avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (videoCodec == nullptr)
        return fail("no MPEG-4 encoder", 0);
    s.videoStream = f->avformat_new_stream(s.format, nullptr);
    s.video = f->avcodec_alloc_context3(videoCodec);
    s.packet = f->av_packet_alloc();
    s.picture = f->av_frame_alloc();
    if (s.videoStream == nullptr || s.video == nullptr || s.packet == nullptr || s.picture == nullptr)
        return fail("out of memory", 0);
    // Even sizes for 4:2:0 pictures: a stray last row or column is left out.
    s.video->width = width & ~1;
    s.video->height = height & ~1;
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // Times count in milliseconds rather than frames, so pictures may come at uneven intervals.
    s.video->time_base = AVRational{1, 1000};
    s.video->framerate = AVRational{framesPerSecond, 1};
    s.video->gop_size = framesPerSecond;
    s.video->bit_rate = 2000000;
    // MP4 keeps codec headers in the file's own header instead of in the packets. The flag must be
    // set before the encoder opens.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = f->avcodec_open2(s.video, videoCodec, nullptr);
    if (result < 0)
        return fail("the video encoder did not open", result);
    // Copied only after opening, when the encoder has filled in its header data.
    f->avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    s.videoStream->time_base = s.video->time_base;
    s.picture->format = s.video->pix_fmt;
    s.picture->width = s.video->width;
    s.picture->height = s.video->height;
    if (f->av_frame_get_buffer(s.picture, 0) < 0)
        return fail("out of memory", 0);

    if (audioRate > 0 && audioChannels > 0)
    {
        const AVCodec* audioCodec = f->avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (audioCodec == nullptr)
            return fail("no AAC encoder", 0);
        s.audioStream = f->avformat_new_stream(s.format, nullptr);
        s.audio = f->avcodec_alloc_context3(audioCodec);
        s.sound = f->av_frame_alloc();
        if (s.audioStream == nullptr || s.audio == nullptr || s.sound == nullptr)
            return fail("out of memory", 0);
        s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.audio->sample_rate = audioRate;
        f->av_channel_layout_default(&s.audio->ch_layout, audioChannels);
        s.audio->bit_rate = 128000;
        s.audio->time_base = AVRational{1, audioRate};
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        result = f->avcodec_open2(s.audio, audioCodec, nullptr);
        if (result < 0)
            return fail("the sound encoder did not open", result);
        f->avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        s.audioStream->time_base = s.audio->time_base;
        s.sound->format = AV_SAMPLE_FMT_FLTP;
        s.sound->sample_rate = audioRate;
        f->av_channel_layout_copy(&s.sound->ch_layout, &s.audio->ch_layout);
        // AAC takes blocks of a fixed length, given by frame_size once the encoder is open; 0
        // means no fixed length, and 1024 is used.
        s.sound->nb_samples = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
        if (f->av_frame_get_buffer(s.sound, 0) < 0)
            return fail("out of memory", 0);
        // Set only once the sound encoder and its frame are ready, so a nonzero m_AudioRate means
        // both exist. AddSound and Finish rely on that.
        encoder->m_AudioRate = audioRate;
        encoder->m_AudioChannels = audioChannels;
    }
    result = f->avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0)
        return fail("cannot write " + path, result);
    s.opened = true;
    result = f->avformat_write_header(s.format, nullptr);
    if (result < 0)
        return fail("the movie's header was not written", result);
    s.headerWritten = true;
    return encoder;
}

bool MovieEncoder::AddPicture(const uint8_t* rgba, int width, int height, double seconds, bool bottomFirst)
{
    if (!m_Error.empty() || m_Finished)
        return false;
    State& s = *m_State;
    // The movie's width was rounded down to even, so a 641 wide source is taken for a 640 wide
    // movie (640 | 1 = 641).
    if (width != s.video->width && width != (s.video->width | 1))
        return Fail("a picture of another width than the movie's", 0);
    if (height < s.video->height)
        return Fail("a picture of another height than the movie's", 0);
    // Rounds to the nearest millisecond. Pictures at 0.0100 and 0.0104 s both give 10, so the
    // second is dropped, which counts as success. m_LastPts starts at -1 to let time 0 through.
    const int64_t pts = static_cast<int64_t>(seconds * 1000.0 + 0.5);
    if (pts <= m_LastPts)
        return true;
    if (s.scaler == nullptr)
        s.scaler = s.f->sws_getContext(width, height, AV_PIX_FMT_RGBA, s.video->width, s.video->height,
                                       AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr)
        return Fail("no conversion of the pictures", 0);
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // new one in that case, so the conversion does not overwrite it.
    int result = s.f->av_frame_make_writable(s.picture);
    if (result < 0)
        return Fail("the picture buffer", result);
    // The scaler's vector code reads past the end of the last row: it reads a padded copy,
    // made top first. A stray last row (the bottom one) is left out.
    const size_t row = static_cast<size_t>(width) * 4;
    // With 481 rows for a 480 row movie, bottom first, y = 0 reads source row 480 and y = 479
    // reads row 1; row 0, the bottom one, is skipped.
    const size_t bytes = row * static_cast<size_t>(s.video->height);
    s.source.resize(bytes + 256);
    if (!bottomFirst)
        std::memcpy(s.source.data(), rgba, bytes);
    else
        for (int y = 0; y < s.video->height; ++y)
            std::memcpy(s.source.data() + static_cast<size_t>(y) * row,
                        rgba + static_cast<size_t>(height - 1 - y) * row, row);
    const uint8_t* planes[1] = {s.source.data()};
    const int strides[1] = {width * 4};
    s.f->sws_scale(s.scaler, planes, strides, 0, s.video->height, s.picture->data, s.picture->linesize);
    s.picture->pts = pts;
    m_LastPts = pts;
    result = Drain(s, s.video, s.videoStream, s.picture, 1000 / s.video->framerate.num);
    if (result < 0)
        return Fail("encoding a picture failed", result);
    ++m_Pictures;
    return true;
}

// Cuts the pending samples into blocks of the encoder's size. With stereo and blocks of 1024, 2500
// pending frames give two blocks and leave 452; a flush sends those with 572 frames of silence
// behind them.
bool MovieEncoder::WriteSoundFrames(bool flush)
{
    State& s = *m_State;
    const size_t channels = static_cast<size_t>(m_AudioChannels);
    const size_t block = static_cast<size_t>(s.sound->nb_samples);
    while (m_SoundPending.size() >= block * channels || (flush && !m_SoundPending.empty()))
    {
        const size_t frames = std::min(block, m_SoundPending.size() / channels);
        int result = s.f->av_frame_make_writable(s.sound);
        if (result < 0)
            return Fail("the sound buffer", result);
        for (size_t c = 0; c < channels; ++c)
        {
            // The encoder takes planar floats, one plane per channel, so the interleaved samples
            // are split here.
            float* plane = reinterpret_cast<float*>(s.sound->data[c]);
            for (size_t i = 0; i < block; ++i)
                plane[i] = i < frames ? m_SoundPending[i * channels + c] : 0.0f;
        }
        // The sound's time base is 1 / rate, so the running frame count is the timestamp. It
        // counts whole blocks, padding included.
        s.sound->pts = m_SoundFrames;
        m_SoundFrames += static_cast<int64_t>(block);
        m_SoundPending.erase(m_SoundPending.begin(), m_SoundPending.begin() + static_cast<std::ptrdiff_t>(frames * channels));
        result = Drain(s, s.audio, s.audioStream, s.sound);
        if (result < 0)
            return Fail("encoding sound failed", result);
    }
    return true;
}

bool MovieEncoder::AddSound(const float* samples, size_t frames)
{
    if (!m_Error.empty() || m_Finished || m_AudioRate == 0)
        return false;
    // Whole frames are appended and removed, so the pending size stays a multiple of the channel
    // count.
    m_SoundPending.insert(m_SoundPending.end(), samples, samples + frames * static_cast<size_t>(m_AudioChannels));
    return WriteSoundFrames(false);
}

bool MovieEncoder::Finish()
{
    if (m_Finished)
        return m_Error.empty();
    // Set first, so a second call, such as the destructor's, only reports the result and does not
    // touch the released State.
    m_Finished = true;
    State& s = *m_State;
    if (s.headerWritten)
    {
        if (m_AudioRate > 0 && m_Error.empty())
        {
            WriteSoundFrames(true);
            Drain(s, s.audio, s.audioStream, nullptr);
        }
        // Runs after an earlier error too, so the pictures the encoder still holds can reach the
        // file before the trailer.
        Drain(s, s.video, s.videoStream, nullptr, 1000 / s.video->framerate.num);
        const int result = s.f->av_write_trailer(s.format);
        if (result < 0)
            Fail("the movie's end was not written", result);
    }
    // Closes the file and frees the encoders; this must follow the trailer.
    m_State.reset();
    return m_Error.empty();
}
} // namespace media
