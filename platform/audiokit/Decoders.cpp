/*
 * Turns encoded sound bytes held in memory into interleaved float samples. DetectSoundType judges
 * the leading bytes, and DecodeSound weighs that result against the caller's type hint before it
 * picks one decoder. The libsndfile and Vorbis decoders pull their input through callbacks that
 * share a MemoryCursor, while the MPEG and tracker decoders hand the whole buffer to their
 * library. Several decoders append to the output's sample vector, so DecodeSound empties it before
 * calling them. Failures go through DecodeFail, and kMaxDecodedSamples bounds what each decoder
 * may produce.
 */
#include "platform/audiokit/Decoders.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace AudioKit
{
namespace
{
// A read cursor over bytes in memory, shared by the decoders' I/O callbacks.
struct MemoryCursor
{
    // Borrowed bytes, which must outlive the decoder that reads them. The callbacks keep `at` no
    // greater than `size`; the reads rely on this, as `size - at` would otherwise wrap to a huge
    // count.
    const uint8_t* data;
    size_t size;
    size_t at;
};

// The constant false lets a caller report the reason and leave in one return statement.
bool DecodeFail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// ---- libsndfile (WAV, AIFF) ----

sf_count_t SfLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryCursor*>(user)->size); }

// Returns the new position, as libsndfile expects, where OvSeek returns 0. With 100 bytes,
// SEEK_END and -10 lands on 90; SEEK_END and +10 is refused and leaves the cursor where it was. A
// whence other than SEEK_CUR or SEEK_END counts from the start.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    MemoryCursor* c = static_cast<MemoryCursor*>(user);
    sf_count_t base = whence == SEEK_CUR ? static_cast<sf_count_t>(c->at)
                      : whence == SEEK_END ? static_cast<sf_count_t>(c->size)
                                           : 0;
    const sf_count_t to = base + offset;
    if (to < 0 || to > static_cast<sf_count_t>(c->size))
        return -1;
    c->at = static_cast<size_t>(to);
    return to;
}

sf_count_t SfRead(void* ptr, sf_count_t count, void* user)
{
    MemoryCursor* c = static_cast<MemoryCursor*>(user);
    if (count <= 0)
        return 0;
    // Clipped to what is left, so a read at the end copies nothing and returns 0.
    const size_t n = std::min(static_cast<size_t>(count), c->size - c->at);
    std::memcpy(ptr, c->data + c->at, n);
    c->at += n;
    return static_cast<sf_count_t>(n);
}

// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<sf_count_t>(static_cast<MemoryCursor*>(user)->at); }

bool DecodeSndfile(const uint8_t* data, size_t size, DecodedAudio& out, std::string* error)
{
    // The order is fixed by the library's struct: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{&SfLength, &SfSeek, &SfRead, &SfWrite, &SfTell};
    MemoryCursor cursor{data, size, 0};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &cursor);
    // There is no handle after a failed open, so the null argument asks for the library's last
    // open error.
    if (file == nullptr)
        return DecodeFail(error, std::string("cannot read the sound: ") + sf_strerror(nullptr));
    // Checked before the resize below, because these numbers come from the header. The sign tests
    // stand ahead of the casts, which would turn a negative count into a huge one.
    if (info.channels <= 0 || info.channels > 16 || info.samplerate <= 0 || info.frames < 0 ||
        static_cast<uint64_t>(info.frames) * static_cast<uint64_t>(info.channels) > kMaxDecodedSamples)
    {
        sf_close(file);
        return DecodeFail(error, "the sound's layout is out of range");
    }
    out.rate = info.samplerate;
    out.channels = info.channels;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    // Only AIFF is told apart; whatever else libsndfile accepts is reported as kTypeWav.
    out.type = major == SF_FORMAT_AIFF ? kTypeAiff : kTypeWav;
    out.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    // The header may promise more frames than can be decoded. If 900 of 1000 stereo frames arrive,
    // the buffer shrinks from 2000 to 1800 samples; an error count below zero leaves it empty.
    out.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * static_cast<size_t>(info.channels));
    return true;
}

// ---- Ogg Vorbis ----

size_t OvRead(void* ptr, size_t size, size_t count, void* user)
{
    MemoryCursor* c = static_cast<MemoryCursor*>(user);
    if (size == 0)
        return 0;
    // Follows fread: whole items only, and the result counts items, not bytes. With size 4, count
    // 10 and 30 bytes left, min(40, 30) / 4 = 7 items are copied and the cursor moves 28 bytes.
    const size_t n = std::min(size * count, c->size - c->at) / size;
    std::memcpy(ptr, c->data + c->at, n * size);
    c->at += n * size;
    return n;
}

// Follows fseek: 0 for success and -1 for a target outside the data, which leaves the cursor
// unmoved.
int OvSeek(void* user, ogg_int64_t offset, int whence)
{
    MemoryCursor* c = static_cast<MemoryCursor*>(user);
    const ogg_int64_t base = whence == SEEK_CUR ? static_cast<ogg_int64_t>(c->at)
                             : whence == SEEK_END ? static_cast<ogg_int64_t>(c->size)
                                                  : 0;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(c->size))
        return -1;
    c->at = static_cast<size_t>(to);
    return 0;
}

long OvTell(void* user) { return static_cast<long>(static_cast<MemoryCursor*>(user)->at); }

bool DecodeVorbis(const uint8_t* data, size_t size, DecodedAudio& out, std::string* error)
{
    MemoryCursor cursor{data, size, 0};
    OggVorbis_File file;
    // The null entry is the close callback: the cursor lives on this function's stack and has
    // nothing to close.
    ov_callbacks callbacks{&OvRead, &OvSeek, nullptr, &OvTell};
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) != 0)
        return DecodeFail(error, "not an Ogg Vorbis stream");
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels <= 0 || info->channels > 16 || info->rate <= 0)
    {
        // From a successful open onwards each way out has to pass through ov_clear. `info` points
        // into the decoder's state, so it must not be used afterwards.
        ov_clear(&file);
        return DecodeFail(error, "the Ogg Vorbis stream's layout is out of range");
    }
    out.type = kTypeOggVorbis;
    out.rate = static_cast<int32_t>(info->rate);
    out.channels = info->channels;
    // The stream's length, when its last page says it, sizes the buffer once.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // This is only a reservation. An unknown length is negative and an excessive one is skipped;
    // the loop below applies the limit to the frames really decoded.
    if (total > 0 && static_cast<uint64_t>(total) * static_cast<uint64_t>(out.channels) <= kMaxDecodedSamples)
        out.samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(out.channels));
    int section = 0;
    bool ok = true;
    for (;;)
    {
        float** pcm = nullptr;
        // `pcm` is pointed at the decoder's own buffers, one array per channel, which are good
        // only until the next read. That is why they are copied out within this pass.
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0)
            break;
        if (frames < 0)
        {
            // A hole in the data: the frames decoded so far stay, later ones are lost.
            if (frames == OV_HOLE)
                continue;
            // Any other error keeps what was decoded before it as a shorter sound, and counts as a
            // failure only if there is nothing yet.
            ok = !out.samples.empty();
            break;
        }
        const vorbis_info* now = ov_info(&file, section);
        if (now == nullptr || now->channels != out.channels)
            break; // a chained stream of another layout ends the sound
        // Passing the limit refuses the whole sound, whereas a tracker module is cut there.
        if (out.samples.size() + static_cast<size_t>(frames) * static_cast<size_t>(out.channels) > kMaxDecodedSamples)
        {
            ok = false;
            break;
        }
        const size_t old = out.samples.size();
        out.samples.resize(old + static_cast<size_t>(frames) * static_cast<size_t>(out.channels));
        float* to = out.samples.data() + old;
        // Weaves the separate channel arrays together: for stereo the output order is pcm[0][0],
        // pcm[1][0], pcm[0][1], pcm[1][1].
        for (long f = 0; f < frames; ++f)
            for (int ch = 0; ch < out.channels; ++ch)
                *to++ = pcm[ch][f];
    }
    ov_clear(&file);
    return ok ? true : DecodeFail(error, "damaged Ogg Vorbis data");
}

// ---- MPEG audio ----

bool DecodeMpeg(const uint8_t* data, size_t size, DecodedAudio& out, std::string* error)
{
    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (handle == nullptr)
        return DecodeFail(error, "the MPEG decoder could not start");
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted output formats, then allows each supported rate again with 32-bit float
    // as the sole encoding. The copy in the loop below depends on this, since it takes the output
    // bytes for floats.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // All the input is fed at once, so a later MPG123_NEED_MORE means the end of the sound and not
    // a request for another feed.
    bool ok = mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, data, size) == MPG123_OK;
    std::vector<uint8_t> buffer(16384);
    bool haveFormat = false;
    while (ok)
    {
        size_t done = 0;
        const int r = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        // A new format is announced before samples in that format are delivered, so rate and
        // channels are known by the time data is stored.
        if (r == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            // A change of channel count ends the sound, since one interleaved buffer cannot hold
            // two layouts. What came before is kept.
            if (haveFormat && channels != out.channels)
                break;
            out.rate = static_cast<int32_t>(rate);
            out.channels = channels;
            haveFormat = rate > 0 && channels > 0;
        }
        if (done > 0 && haveFormat)
        {
            const size_t count = done / sizeof(float);
            if (out.samples.size() + count > kMaxDecodedSamples)
            {
                ok = false;
                break;
            }
            const size_t old = out.samples.size();
            out.samples.resize(old + count);
            std::memcpy(out.samples.data() + old, buffer.data(), count * sizeof(float));
        }
        // Tested after the copy above, because the last read can deliver samples along with its
        // end code.
        if (r == MPG123_NEED_MORE || r == MPG123_DONE)
            break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
        {
            ok = !out.samples.empty();
            break;
        }
    }
    mpg123_delete(handle);
    // Input without a single decodable frame ends in a plain MPG123_NEED_MORE, which leaves `ok`
    // true, so the empty result has to be caught here.
    if (!ok || !haveFormat || out.samples.empty())
        return DecodeFail(error, "no MPEG audio frames");
    out.type = kTypeMpeg;
    // Keeps whole frames only, for the case where decoding stopped inside one.
    out.samples.resize(out.samples.size() - out.samples.size() % static_cast<size_t>(out.channels));
    return true;
}

// ---- tracker modules ----

void OpenmptQuiet(const char*, void*) {}

// Maps the library's short type name to a type code. Any other name, and a null one, counts as
// kTypeMod.
int TrackerType(const char* name)
{
    const std::string type = name ? name : "";
    if (type == "it")
        return kTypeIt;
    if (type == "xm")
        return kTypeXm;
    if (type == "s3m")
        return kTypeS3m;
    return kTypeMod;
}

bool IsTracker(int type) { return type == kTypeIt || type == kTypeMod || type == kTypeS3m || type == kTypeXm; }

bool DecodeTracker(const uint8_t* data, size_t size, DecodedAudio& out, std::string* error)
{
    int err = 0;
    const char* message = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, &OpenmptQuiet, nullptr, nullptr,
                                                                nullptr, &err, &message, nullptr);
    if (module == nullptr)
    {
        // The message is copied into `why` before the library's string is freed.
        const std::string why = std::string("not a tracker module") + (message ? std::string(": ") + message : "");
        openmpt_free_string(message);
        return DecodeFail(error, why);
    }
    openmpt_free_string(message);
    const char* typeName = openmpt_module_get_metadata(module, "type");
    out.type = TrackerType(typeName);
    openmpt_free_string(typeName);
    // A module is rendered from notes and samples and has no output rate of its own, so one is
    // chosen here. The two channels match the stereo read call below.
    out.rate = 44100;
    out.channels = 2;
    std::vector<float> block(2 * 4096);
    for (;;)
    {
        const size_t frames = openmpt_module_read_interleaved_float_stereo(module, out.rate, 4096, block.data());
        if (frames == 0)
            break;
        // The limit of 2^25 samples is 16,777,216 stereo frames, about 380 seconds at 44100 Hz.
        // The block that would cross it is dropped whole, and the result still counts as a
        // success.
        if (out.samples.size() + 2 * frames > kMaxDecodedSamples)
            break; // a module that never ends is cut at the limit
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + static_cast<long>(2 * frames));
    }
    openmpt_module_destroy(module);
    return true;
}

// ---- raw PCM ----

bool DecodeRaw(const uint8_t* data, size_t size, int format, int channels, int rate, DecodedAudio& out,
               std::string* error)
{
    int bytes = 0;
    // Codes 1 to 4 are signed integers of that many bytes; code 5 is a 32-bit float.
    switch (format)
    {
    case 1:
        bytes = 1;
        break;
    case 2:
        bytes = 2;
        break;
    case 3:
        bytes = 3;
        break;
    case 4:
    case 5:
        bytes = 4;
        break;
    default:
        return DecodeFail(error, "raw data needs a sample format");
    }
    if (channels <= 0 || channels > 16 || rate <= 0)
        return DecodeFail(error, "raw data needs channels and a rate");
    // Bytes that do not fill a frame are ignored: 10 bytes of 16-bit stereo give 10 / 4 = 2
    // frames.
    const size_t frames = size / static_cast<size_t>(bytes * channels);
    if (static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) > kMaxDecodedSamples)
        return DecodeFail(error, "the sound is too long");
    out.type = kTypeRaw;
    out.rate = rate;
    out.channels = channels;
    out.samples.resize(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < out.samples.size(); ++i)
    {
        const uint8_t* p = data + i * static_cast<size_t>(bytes);
        uint32_t v = 0;
        // Starts at the highest byte because the data is little-endian: the bytes 34 12 build
        // 0x1234.
        for (int b = bytes - 1; b >= 0; --b)
            v = (v << 8) | p[b];
        float value;
        // Format 5 has to be tested before the width, as it shares its 4 bytes with format 4.
        if (format == 5)
            std::memcpy(&value, p, 4);
        else if (bytes == 1)
            value = static_cast<float>(static_cast<int8_t>(p[0])) / 128.0f;
        else
        {
            // Moves the sample's sign bit to bit 31 and back, which extends the sign. For 2 bytes
            // the shift is 16: 0xFFFF becomes 0xFFFF0000, then -1, and is divided by 32768. For 4
            // bytes the shift is 0.
            const int shift = 32 - 8 * bytes;
            const int32_t s = static_cast<int32_t>(v << shift) >> shift;
            value = static_cast<float>(static_cast<double>(s) / static_cast<double>(uint64_t(1) << (8 * bytes - 1)));
        }
        out.samples[i] = value;
    }
    return true;
}

// Accepts an ID3 tag or a frame header, which begins with eleven set bits. The layer bits must not
// be zero, a reserved value: FF FB passes (0xFB & 0x06 is 2), FF E0 does not.
bool LooksLikeMpeg(const uint8_t* data, size_t size)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return true;
    return size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0 && (data[1] & 0x06) != 0;
}
} // namespace

// Goes from the distinct signatures to the looser tests, so the short MPEG sync pattern and the
// module probe see only what the fixed names did not claim. The minimum of 4 bytes covers the
// "OggS" compare.
int DetectSoundType(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 4)
        return kTypeUnknown;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return kTypeWav;
    if (size >= 12 && std::memcmp(data, "FORM", 4) == 0 &&
        (std::memcmp(data + 8, "AIFF", 4) == 0 || std::memcmp(data + 8, "AIFC", 4) == 0))
        return kTypeAiff;
    if (std::memcmp(data, "OggS", 4) == 0)
        return kTypeOggVorbis;
    if (LooksLikeMpeg(data, size))
        return kTypeMpeg;
    int err = 0;
    const char* message = nullptr;
    // Only a clear success counts; an answer that more data is needed ends as kTypeUnknown.
    const int probe = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, data, size, size,
                                                &OpenmptQuiet, nullptr, nullptr, nullptr, &err, &message);
    openmpt_free_string(message);
    if (probe == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return kTypeMod; // the decoder reports which tracker format it is
    return kTypeUnknown;
}

// On false, `out` may still hold part of a result, such as the samples decoded before the limit
// was passed, so callers should go by the return value.
bool DecodeSound(const uint8_t* data, size_t size, int type, DecodedAudio& out, std::string* error, int rawFormat,
                 int rawChannels, int rawRate)
{
    out = DecodedAudio();
    if (data == nullptr && size > 0)
        return DecodeFail(error, "no data");
    // Hardware decoders do not exist here: the caller may retry with the software type.
    if (type == kTypeAudioQueue || type == kTypeXma)
        return DecodeFail(error, "unsupported format");
    // Raw data is taken at its word before any detection, since it has no header and its samples
    // could happen to look like a signature.
    if (type == kTypeRaw)
        return DecodeRaw(data, size, rawFormat, rawChannels, rawRate, out, error);
    // The bytes decide when they carry a signature; the hint decides otherwise.
    const int detected = DetectSoundType(data, size);
    // Ogg bytes hinted as kTypeWav go to the Vorbis decoder. Detection reports every module as
    // kTypeMod, so a tracker hint such as kTypeXm is left alone; both reach DecodeTracker, which
    // sets the exact type.
    if (detected != kTypeUnknown && !(IsTracker(detected) && IsTracker(type)))
        type = detected;
    switch (type)
    {
    case kTypeWav:
    case kTypeAiff:
        return DecodeSndfile(data, size, out, error);
    case kTypeOggVorbis:
        return DecodeVorbis(data, size, out, error);
    case kTypeMpeg:
        return DecodeMpeg(data, size, out, error);
    case kTypeIt:
    case kTypeMod:
    case kTypeS3m:
    case kTypeXm:
        return DecodeTracker(data, size, out, error);
    default:
        return DecodeFail(error, "unsupported format");
    }
}
} // namespace AudioKit
