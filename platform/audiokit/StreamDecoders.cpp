// Decoders that read their sound a block at a time from a byte source, for streamed sounds.
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/audiokit/AudioKit.h"

namespace AudioKit
{
namespace
{
class MemorySource final : public ByteSource
{
public:
    // The bytes are copied, so the caller's buffer need not outlive the source.
    MemorySource(const uint8_t* data, size_t size) : m_Bytes(data, data + size) {}
    uint64_t Size() const override { return m_Bytes.size(); }
    int64_t ReadAt(uint64_t offset, void* to, size_t count) override
    {
        // This also keeps the subtraction below from wrapping. A read that starts inside but runs
        // over the end is shortened, not refused.
        if (offset >= m_Bytes.size())
            return 0;
        const size_t n = std::min(count, m_Bytes.size() - static_cast<size_t>(offset));
        std::memcpy(to, m_Bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }

private:
    std::vector<uint8_t, KitAllocator<uint8_t, kMemoryStreamFile>> m_Bytes;
};

// A window of m_Length bytes that starts at m_Offset in the file. Offsets given to ReadAt count
// from the start of the window, so a sound packed inside a larger file looks like a file of its
// own.
class FileSource final : public ByteSource
{
public:
    FileSource(std::ifstream file, uint64_t offset, uint64_t length)
        : m_File(std::move(file)), m_Offset(offset), m_Length(length)
    {
    }
    uint64_t Size() const override { return m_Length; }
    int64_t ReadAt(uint64_t offset, void* to, size_t count) override
    {
        if (offset >= m_Length)
            return 0;
        const uint64_t n = std::min<uint64_t>(count, m_Length - offset);
        // A read that hit the end of the file leaves the stream's fail bits set, and reads would
        // go on failing until they are cleared.
        m_File.clear();
        m_File.seekg(static_cast<std::streamoff>(m_Offset + offset));
        m_File.read(static_cast<char*>(to), static_cast<std::streamsize>(n));
        const std::streamsize got = m_File.gcount();
        // The request was already cut to the window, so fewer bytes than n means the file failed
        // to deliver them. That is reported as -1, apart from the 0 for the window's end.
        return got == static_cast<std::streamsize>(n) ? got : -1;
    }

private:
    std::ifstream m_File;
    uint64_t m_Offset;
    uint64_t m_Length;
};

// A position over a source, as the decoders' I/O callbacks want it.
struct SourceCursor
{
    // Not owned: each decoder keeps the source in a member beside its cursor.
    ByteSource* source = nullptr;
    uint64_t at = 0;

    int64_t Read(void* to, size_t count)
    {
        const int64_t got = source->ReadAt(at, to, count);
        // The end of the data (0) and a failure (-1) both leave the position where it was.
        if (got > 0)
            at += static_cast<uint64_t>(got);
        return got;
    }
    // SEEK_SET, SEEK_CUR or SEEK_END; false outside the source.
    bool Seek(int64_t offset, int whence)
    {
        // A whence that is neither SEEK_CUR nor SEEK_END counts from the start.
        const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(at)
                             : whence == SEEK_END ? static_cast<int64_t>(source->Size())
                                                  : 0;
        // Offsets come from the data's own headers: a sum past the range is refused, not wrapped.
        if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
            return false;
        const int64_t to = base + offset;
        // Landing exactly on the end is allowed. In a source of 100 bytes, -10 from SEEK_END gives
        // 90, while +1 is refused and the position stays.
        if (to < 0 || static_cast<uint64_t>(to) > source->Size())
            return false;
        at = static_cast<uint64_t>(to);
        return true;
    }
};

// Returns false so that a caller can set the message and fail in one statement. A null error drops
// the message.
bool StreamFail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

uint32_t ReadWord(const uint8_t* p, bool bigEndian)
{
    // The casts come before the shifts because a byte would otherwise be promoted to a signed int,
    // which a shift by 24 can overflow. The bytes 00 00 01 00 read as 256 in big-endian order and
    // as 65536 in little-endian order.
    return bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Whether a RIFF or AIFF file's sample chunk claims more bytes than the source holds. A size of
// 0 or 0xFFFFFFFF is what writers that did not know the length leave: no claim.
bool SampleChunkRunsPastEnd(ByteSource& source, bool aiff)
{
    const char* wanted = aiff ? "SSND" : "data";
    // The first chunk follows the 12 bytes of the container's own id, size and form type.
    uint64_t at = 12;
    uint8_t header[8];
    // Stops when no whole chunk header is left. Each round moves on by at least 8 bytes, so a
    // chunk size of 0 cannot stall the walk.
    while (source.ReadAt(at, header, 8) == 8)
    {
        const uint32_t size = ReadWord(header + 4, aiff);
        // The sum is done in 64 bits, so a huge size cannot wrap it. A sample chunk at 36 that
        // claims 1000 bytes needs a source of 1044; one of 900 bytes is reported as cut.
        if (std::memcmp(header, wanted, 4) == 0)
            return size != 0 && size != 0xFFFFFFFFu && at + 8 + size > source.Size();
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<uint64_t>(size) + (size & 1u);
    }
    return false;
}

// Whether an Ogg stream's last page is marked as the end of its stream.
bool OggEndsWithItsLastPage(ByteSource& source)
{
    const uint64_t size = source.Size();
    // An Ogg page is at most 27 + 255 + 255 * 255 = 65307 bytes, so this tail is long enough to
    // hold the header of a complete last page.
    const uint64_t tail = std::min<uint64_t>(size, 65536);
    std::vector<uint8_t> bytes(static_cast<size_t>(tail));
    if (source.ReadAt(size - tail, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
        return false;
    // Searching backwards makes the first match the last page. An empty source skips the loop and
    // gives false.
    for (size_t i = bytes.size(); i-- > 0;)
    {
        // A page header has 27 fixed bytes, and its version byte is 0. Checking both rejects some
        // chance matches of the four letters inside packet data.
        if (i + 27 <= bytes.size() && std::memcmp(bytes.data() + i, "OggS", 4) == 0 && bytes[i + 4] == 0)
            return (bytes[i + 5] & 0x04) != 0;
    }
    return false;
}

// ---- libsndfile (WAV, AIFF) ----

sf_count_t StreamSfLength(void* user) { return static_cast<sf_count_t>(static_cast<SourceCursor*>(user)->source->Size()); }
sf_count_t StreamSfSeek(sf_count_t offset, int whence, void* user)
{
    SourceCursor* c = static_cast<SourceCursor*>(user);
    return c->Seek(offset, whence) ? static_cast<sf_count_t>(c->at) : -1;
}
sf_count_t StreamSfRead(void* ptr, sf_count_t count, void* user)
{
    if (count <= 0)
        return 0;
    // A failed read (-1) is turned into 0, which libsndfile takes as no more data.
    return std::max<sf_count_t>(static_cast<SourceCursor*>(user)->Read(ptr, static_cast<size_t>(count)), 0);
}
sf_count_t StreamSfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t StreamSfTell(void* user) { return static_cast<sf_count_t>(static_cast<SourceCursor*>(user)->at); }

// libsndfile keeps the address of m_Cursor while the file is open, so the object must stay where
// it is from Open until its destruction.
class SndfileStream final : public StreamDecoder
{
public:
    explicit SndfileStream(std::unique_ptr<ByteSource> source) : m_Source(std::move(source))
    {
        m_Cursor.source = m_Source.get();
    }
    ~SndfileStream() override
    {
        // Closed in the destructor's body, while the cursor and the source that the callbacks use
        // still exist.
        if (m_File != nullptr)
            sf_close(m_File);
    }
    bool Open(std::string* error)
    {
        SF_VIRTUAL_IO io{&StreamSfLength, &StreamSfSeek, &StreamSfRead, &StreamSfWrite, &StreamSfTell};
        SF_INFO info{};
        m_File = sf_open_virtual(&io, SFM_READ, &info, &m_Cursor);
        // There is no handle to ask after a failed open, so the library's error is fetched with a
        // null one.
        if (m_File == nullptr)
            return StreamFail(error, std::string("cannot read the sound: ") + sf_strerror(nullptr));
        // A refusal from here on leaves m_File open; the destructor closes it.
        if (info.channels <= 0 || info.channels > 16 || info.samplerate <= 0 || info.frames < 0)
            return StreamFail(error, "the sound's layout is out of range");
        const bool aiff = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
        // This reads through ReadAt with its own offsets, so the position libsndfile left in
        // m_Cursor does not change.
        if (SampleChunkRunsPastEnd(*m_Source, aiff))
            return StreamFail(error, "the sound's data ends before the length its header gives (a truncated file)");
        m_Type = aiff ? kTypeAiff : kTypeWav;
        m_Rate = info.samplerate;
        m_Channels = info.channels;
        m_Frames = static_cast<uint64_t>(info.frames);
        return true;
    }
    size_t Read(float* out, size_t frames) override
    {
        // Counts are in frames, so out must have room for frames * m_Channels floats.
        const sf_count_t got = sf_readf_float(m_File, out, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    bool Seek(uint64_t frame) override { return sf_seek(m_File, static_cast<sf_count_t>(frame), SEEK_SET) >= 0; }

private:
    std::unique_ptr<ByteSource> m_Source;
    SourceCursor m_Cursor;
    SNDFILE* m_File = nullptr;
};

// ---- Ogg Vorbis ----

size_t StreamOvRead(void* ptr, size_t size, size_t count, void* user)
{
    if (size == 0 || count == 0)
        return 0;
    // Follows fread's convention: the result is the number of whole items, not bytes.
    const int64_t got = static_cast<SourceCursor*>(user)->Read(ptr, size * count);
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}
int StreamOvSeek(void* user, ogg_int64_t offset, int whence)
{
    return static_cast<SourceCursor*>(user)->Seek(offset, whence) ? 0 : -1;
}
long StreamOvTell(void* user) { return static_cast<long>(static_cast<SourceCursor*>(user)->at); }

const char* const kCutOgg = "the Ogg Vorbis stream stops before its last page (a truncated file)";

class VorbisStream final : public StreamDecoder
{
public:
    explicit VorbisStream(std::unique_ptr<ByteSource> source) : m_Source(std::move(source))
    {
        m_Cursor.source = m_Source.get();
    }
    ~VorbisStream() override
    {
        // An OggVorbis_File has no null state to test, so the flag records whether there is
        // anything to clear.
        if (m_Opened)
            ov_clear(&m_File);
    }
    bool Open(std::string* error)
    {
        // With no close callback, the library leaves the source to m_Source.
        ov_callbacks callbacks{&StreamOvRead, &StreamOvSeek, nullptr, &StreamOvTell};
        if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, callbacks) != 0)
        {
            // Headers that read in order but a stream that cannot be opened to its end: cut short.
            m_Cursor.at = 0;
            OggVorbis_File probe;
            // Without a seek callback the probe reads forward from the start and does not look for
            // the stream's end. It can therefore succeed on a file whose headers are intact but
            // whose end is lost.
            ov_callbacks inOrder{&StreamOvRead, nullptr, nullptr, nullptr};
            const bool headers = ov_test_callbacks(&m_Cursor, &probe, nullptr, 0, inOrder) == 0;
            if (headers)
                ov_clear(&probe);
            return StreamFail(error, headers ? kCutOgg : "not an Ogg Vorbis stream");
        }
        m_Opened = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (info == nullptr || info->channels <= 0 || info->channels > 16 || info->rate <= 0)
            return StreamFail(error, "the Ogg Vorbis stream's layout is out of range");
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        // A stream cut on a page boundary can still open and give a length, so the end mark is
        // checked as well.
        if (total < 0 || !OggEndsWithItsLastPage(*m_Source))
            return StreamFail(error, kCutOgg);
        m_Type = kTypeOggVorbis;
        m_Rate = static_cast<int32_t>(info->rate);
        m_Channels = info->channels;
        m_Frames = static_cast<uint64_t>(total);
        return true;
    }
    size_t Read(float* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            // One call may return fewer frames than asked for, hence the loop. The cap also keeps
            // the request within an int.
            const long got = ov_read_float(&m_File, &pcm, static_cast<int>(std::min<size_t>(frames - done, 4096)),
                                           &section);
            // A hole is a gap in the data, after which decoding can go on; the other negative
            // results end the read.
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            const vorbis_info* now = ov_info(&m_File, section);
            // Must come before the copy, which indexes pcm by m_Channels and would read past the
            // channels of a narrower section.
            if (now == nullptr || now->channels != m_Channels)
                break; // a chained stream of another layout ends the sound
            // Vorbis gives one array per channel, and out is interleaved: in stereo, frame 3 of
            // channel 1 goes to index 3 * 2 + 1 = 7 when done is 0.
            for (long f = 0; f < got; ++f)
                for (int ch = 0; ch < m_Channels; ++ch)
                    out[(done + static_cast<size_t>(f)) * static_cast<size_t>(m_Channels) + static_cast<size_t>(ch)] =
                        pcm[ch][f];
            done += static_cast<size_t>(got);
        }
        return done;
    }
    bool Seek(uint64_t frame) override { return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0; }

private:
    std::unique_ptr<ByteSource> m_Source;
    SourceCursor m_Cursor;
    OggVorbis_File m_File{};
    bool m_Opened = false;
};

// ---- MPEG audio ----

mpg123_ssize_t StreamMpegRead(void* user, void* to, size_t count)
{
    // Here a failed read stays -1, which mpg123 treats as a reader error.
    return static_cast<mpg123_ssize_t>(static_cast<SourceCursor*>(user)->Read(to, count));
}
off_t StreamMpegSeek(void* user, off_t offset, int whence)
{
    SourceCursor* c = static_cast<SourceCursor*>(user);
    return c->Seek(offset, whence) ? static_cast<off_t>(c->at) : -1;
}

class MpegStream final : public StreamDecoder
{
public:
    explicit MpegStream(std::unique_ptr<ByteSource> source) : m_Source(std::move(source))
    {
        m_Cursor.source = m_Source.get();
    }
    ~MpegStream() override
    {
        if (m_Handle != nullptr)
        {
            // The stream is closed before its handle is freed, and both happen while m_Cursor
            // still exists.
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    bool Open(std::string* error)
    {
        int err = MPG123_OK;
        m_Handle = mpg123_new(nullptr, &err);
        if (m_Handle == nullptr)
            return StreamFail(error, "the MPEG decoder could not start");
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Drops the accepted output formats and then allows just 32-bit float at each rate the
        // library supports. Read relies on this when it counts sizeof(float) bytes per sample.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        long rate = 0;
        int channels = 0, encoding = 0;
        // The order matters: the callbacks must be set before the handle is opened. Asking for the
        // format parses up to the first frame and clears the new-format notice that the first
        // mpg123_read would otherwise return, and at which Read would stop.
        if (mpg123_replace_reader_handle(m_Handle, &StreamMpegRead, &StreamMpegSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, &m_Cursor) != MPG123_OK ||
            mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
            return StreamFail(error, "no MPEG audio frames");
        // The frames are counted once, so that the length is exact and seeks land on their sample.
        if (mpg123_scan(m_Handle) != MPG123_OK)
            return StreamFail(error, "no MPEG audio frames");
        // Counted in samples per channel, which is what m_Frames holds.
        const off_t length = mpg123_length(m_Handle);
        if (length <= 0)
            return StreamFail(error, "no MPEG audio frames");
        m_Type = kTypeMpeg;
        m_Rate = static_cast<int32_t>(rate);
        m_Channels = channels;
        m_Frames = static_cast<uint64_t>(length);
        return true;
    }
    size_t Read(float* out, size_t frames) override
    {
        // mpg123 counts bytes: in stereo a frame takes 8, so 4096 bytes are 512 frames.
        const size_t frameBytes = sizeof(float) * static_cast<size_t>(m_Channels);
        size_t done = 0;
        while (done < frames)
        {
            size_t got = 0;
            const int r = mpg123_read(m_Handle, out + done * static_cast<size_t>(m_Channels),
                                      (frames - done) * frameBytes, &got);
            // Counted before the result is checked, because the call that reports the end can
            // still deliver data.
            done += got / frameBytes;
            // A format change mid-stream ends the sound, as in the whole decode.
            if (r != MPG123_OK || got == 0)
                break;
        }
        return done;
    }
    bool Seek(uint64_t frame) override
    {
        return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    std::unique_ptr<ByteSource> m_Source;
    SourceCursor m_Cursor;
    mpg123_handle* m_Handle = nullptr;
};

// ---- everything decoded at once (tracker modules, raw PCM) ----

class WholeStream final : public StreamDecoder
{
public:
    explicit WholeStream(DecodedAudio decoded) : m_Decoded(std::move(decoded))
    {
        m_Type = m_Decoded.type;
        m_Rate = m_Decoded.rate;
        m_Channels = m_Decoded.channels;
        // With no channels the length is 0, which avoids a division by zero.
        m_Frames = m_Channels > 0 ? m_Decoded.samples.size() / static_cast<size_t>(m_Channels) : 0;
    }
    size_t Read(float* out, size_t frames) override
    {
        // m_At cannot pass m_Frames, since Seek refuses that and Read adds no more than what is
        // left. The subtraction therefore cannot wrap, and at the end n is 0.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, m_Frames - m_At));
        std::memcpy(out, m_Decoded.samples.data() + m_At * static_cast<uint64_t>(m_Channels),
                    n * static_cast<size_t>(m_Channels) * sizeof(float));
        m_At += n;
        return n;
    }
    bool Seek(uint64_t frame) override
    {
        // A seek to exactly the end is accepted, and the next Read gives 0 frames.
        if (frame > m_Frames)
            return false;
        m_At = frame;
        return true;
    }

private:
    DecodedAudio m_Decoded;
    uint64_t m_At = 0;
};

bool IsTrackerType(int type) { return type == kTypeIt || type == kTypeMod || type == kTypeS3m || type == kTypeXm; }

template <class T>
std::unique_ptr<StreamDecoder> Opened(std::unique_ptr<T> decoder, std::string* error)
{
    // On failure the decoder is destroyed here, and with it the library handle and the source it
    // owns.
    if (!decoder->Open(error))
        return nullptr;
    return decoder;
}
} // namespace

std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size)
{
    return std::make_unique<MemorySource>(data, size);
}

// missing becomes true when the file cannot be opened. A range that does not fit the file also
// gives null but leaves it false, so the caller can tell the two apart.
std::unique_ptr<ByteSource> MakeFileSource(const std::string& path, uint64_t offset, uint64_t length, bool* missing)
{
    if (missing)
        *missing = false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        if (missing)
            *missing = true;
        return nullptr;
    }
    file.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(file.tellg());
    if (offset > size)
        return nullptr;
    // A length of 0 means the rest of the file: offset 200 in a file of 1000 bytes gives 800.
    if (length == 0)
        length = size - offset;
    // Compared with what is left and not as offset + length, which could wrap. The check of offset
    // above keeps size - offset from going below zero.
    if (length > size - offset)
        return nullptr;
    return std::make_unique<FileSource>(std::move(file), offset, length);
}

// Takes over the source, which is released on every failure. type is a hint that the data can
// override unless it is kTypeRaw; the three raw values go to DecodeSound alone.
std::unique_ptr<StreamDecoder> OpenStreamDecoder(std::unique_ptr<ByteSource> source, int type, std::string* error,
                                                 int rawFormat, int rawChannels, int rawRate)
{
    if (source == nullptr)
    {
        StreamFail(error, "no data");
        return nullptr;
    }
    // Refused on the hint alone, before a byte is read.
    if (type == kTypeAudioQueue || type == kTypeXma)
    {
        StreamFail(error, "unsupported format");
        return nullptr;
    }
    uint8_t head[4096];
    // A source shorter than the buffer is no error; detection gets just the bytes that came.
    const int64_t got = source->ReadAt(0, head, sizeof(head));
    if (got < 0)
    {
        StreamFail(error, "cannot read the sound's data");
        return nullptr;
    }
    const size_t headSize = static_cast<size_t>(got);
    // Raw PCM carries no signature, so samples that happen to look like one must not change the
    // type.
    if (type != kTypeRaw)
    {
        // The bytes decide when they carry a signature; the hint decides otherwise.
        const int detected = DetectSoundType(head, headSize);
        // Between two tracker types the caller's hint wins: kTypeMod stays even if kTypeXm is
        // detected. A kTypeWav hint on data detected as kTypeMpeg becomes kTypeMpeg.
        if (detected != kTypeUnknown && !(IsTrackerType(detected) && IsTrackerType(type)))
            type = detected;
    }
    switch (type)
    {
    case kTypeWav:
    case kTypeAiff:
        return Opened(std::make_unique<SndfileStream>(std::move(source)), error);
    case kTypeOggVorbis:
        return Opened(std::make_unique<VorbisStream>(std::move(source)), error);
    case kTypeMpeg:
        return Opened(std::make_unique<MpegStream>(std::move(source)), error);
    case kTypeRaw:
    case kTypeIt:
    case kTypeMod:
    case kTypeS3m:
    case kTypeXm:
    {
        // Checked before the buffer is allocated, so the source's size in bytes cannot ask for
        // unlimited memory.
        if (source->Size() > kMaxDecodedSamples)
        {
            StreamFail(error, "the sound is too long");
            return nullptr;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(source->Size()));
        if (source->ReadAt(0, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
        {
            StreamFail(error, "cannot read the sound's data");
            return nullptr;
        }
        DecodedAudio decoded;
        // The encoded bytes are needed just for this call. The stream keeps the decoded samples,
        // and both bytes and source are freed on return.
        if (!DecodeSound(bytes.data(), bytes.size(), type, decoded, error, rawFormat, rawChannels, rawRate))
            return nullptr;
        return std::make_unique<WholeStream>(std::move(decoded));
    }
    default:
        StreamFail(error, "unsupported format");
        return nullptr;
    }
}
} // namespace AudioKit
