/*
 * Converts mono voice between raw samples and two compressed streams, Opus and AMR-NB, and
 * suppresses noise in place. In both streams the first byte of a unit tells its size: a plain
 * length before each Opus packet, a header with a frame type for AMR. Opus encoding writes into
 * one shared buffer, so the caller must fetch the result with VoiceCodec_CopyOutput, using the
 * length the encode reported, before the next encode overwrites it. AMR encoding and both decoders
 * write straight into the caller's memory. Codec states live for one call, so nothing but that
 * buffer carries over between calls.
 */
#include "QuarnEngine/Quarn/Voice/VoiceCodec.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <opus/opus.h>
#include <speex/speex_preprocess.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// Indexed by frame type. Entries 0 to 7 are also the encoder modes; entry 8 is the comfort-noise
// frame, which the stream readers accept but AmrEncode cannot be asked for.
const int kAmrSpeechBytes[9] = {12, 13, 15, 17, 19, 20, 26, 31, 5};

// The last Opus stream; an encode and the copy of its output form one unit for the caller.
std::vector<uint8_t> g_output;
// Room for 200 packets of the largest size, 1 length byte plus 255 data bytes, which is 4 seconds
// of 20 ms frames.
const size_t kFirstOutputSize = 51200;
// Slack added at each growth, enough for 20 more of the largest packets, so that a long encode
// does not resize for every packet.
const size_t kOutputGrowth = 5120;

// The offset counts bytes, not elements: 4 skips one float or two 16-bit samples. It must leave
// the pointer aligned for T.
template <typename T>
const T* AtOffset(const T* base, uint32_t offset)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(base) + offset);
}

// Fills g_output from its start with length-prefixed packets. On failure outLength is left
// untouched, yet the previous stream may already be partly overwritten. A count of 0 succeeds with
// a length of 0.
template <typename Sample>
int32_t OpusEncode(const Sample* base, uint32_t offset, uint32_t count, int32_t* outLength, int32_t bitrate)
{
    if ((!base && count > 0) || !outLength)
        return 0;
    int error = 0;
    OpusEncoder* enc = opus_encoder_create(VoiceCodec::kOpusSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!enc || error != OPUS_OK)
        return 0;
    opus_encoder_ctl(enc, OPUS_SET_VBR(1));
    opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(4));
    opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(bitrate));
    // The buffer's size is its capacity, not the length of the stream in it. It is made non-empty
    // even for a count of 0, which lets a zero-length VoiceCodec_CopyOutput succeed afterwards.
    if (g_output.empty())
        g_output.resize(kFirstOutputSize);

    const Sample* samples = count > 0 ? AtOffset(base, offset) : nullptr;
    size_t used = 0;
    uint32_t done = 0;
    bool ok = true;
    // The size of this array is also the limit handed to the encoder, which keeps every packet
    // within what the one-byte length can express.
    unsigned char packet[255];
    while (done < count)
    {
        uint32_t n = count - done < static_cast<uint32_t>(VoiceCodec::kOpusFrameSamples)
                         ? count - done
                         : static_cast<uint32_t>(VoiceCodec::kOpusFrameSamples);
        Sample frame[VoiceCodec::kOpusFrameSamples];
        const Sample* in = samples + done;
        // Opus takes only whole frames, so a short tail is padded with silence. 500 samples become
        // two packets, the second with 180 real samples and 140 zeros, and decode back to 640.
        if (n < static_cast<uint32_t>(VoiceCodec::kOpusFrameSamples))
        {
            std::memset(frame, 0, sizeof(frame));
            std::memcpy(frame, in, n * sizeof(Sample));
            in = frame;
        }
        int bytes;
        // The choice must be made at compile time: the branch not taken would pass a pointer of
        // the wrong sample type and fail to compile.
        if constexpr (std::is_same_v<Sample, float>)
            bytes = opus_encode_float(enc, in, VoiceCodec::kOpusFrameSamples, packet, sizeof(packet));
        else
            bytes = opus_encode(enc, in, VoiceCodec::kOpusFrameSamples, packet, sizeof(packet));
        // A packet the one-byte length cannot carry (or a library error) fails the encode.
        if (bytes < 1 || bytes > 255)
        {
            ok = false;
            break;
        }
        // Resizing keeps the packets already written. With 51100 bytes used and a 200-byte packet,
        // 51301 exceeds 51200 and the buffer grows to 56421.
        if (used + 1 + static_cast<size_t>(bytes) > g_output.size())
            g_output.resize(used + 1 + static_cast<size_t>(bytes) + kOutputGrowth);
        g_output[used] = static_cast<uint8_t>(bytes);
        std::memcpy(&g_output[used + 1], packet, static_cast<size_t>(bytes));
        used += 1 + static_cast<size_t>(bytes);
        done += n;
    }
    opus_encoder_destroy(enc);
    if (!ok)
        return 0;
    *outLength = static_cast<int32_t>(used);
    return done == count ? 1 : 0;
}

// On entry inOutLength holds the capacity of dest in bytes, on return the bytes written. The
// result is 1 when every sample was fed to the encoder, and 0 when dest filled up first.
template <typename Sample>
int32_t AmrEncode(const Sample* base, uint32_t offset, uint32_t count, uint8_t* dest, int32_t* inOutLength,
                  int32_t mode)
{
    if (!inOutLength || mode < 0 || mode > 7 || (count > 0 && !base) || (*inOutLength > 0 && !dest))
        return 0;
    // The 0 turns discontinuous transmission off, so silence is coded as full speech frames too
    // and the sizes from VoiceCodec_AmrEncodedSize hold.
    void* state = Encoder_Interface_init(0);
    if (!state)
        return 0;
    int32_t capacity = *inOutLength;
    int32_t written = 0;
    uint32_t done = 0;
    if (capacity > 0 && count > 0)
    {
        const Sample* samples = AtOffset(base, offset);
        while (written < capacity && done < count)
        {
            uint32_t n = count - done < static_cast<uint32_t>(VoiceCodec::kAmrFrameSamples)
                             ? count - done
                             : static_cast<uint32_t>(VoiceCodec::kAmrFrameSamples);
            // Zeroed for each round, so a last frame with fewer than 160 samples ends in silence.
            short frame[VoiceCodec::kAmrFrameSamples] = {};
            for (uint32_t i = 0; i < n; ++i)
            {
                if constexpr (std::is_same_v<Sample, float>)
                    frame[i] = VoiceCodec::FloatToSample(samples[done + i]);
                else
                    frame[i] = samples[done + i];
            }
            unsigned char out[32] = {};
            int bytes = Encoder_Interface_Encode(state, static_cast<enum Mode>(mode), frame, out, 1);
            if (bytes < 0)
                bytes = 0;
            int take = bytes < capacity - written ? bytes : capacity - written;
            std::memcpy(dest + written, out, static_cast<size_t>(take));
            written += take;
            done += n;
        }
    }
    Encoder_Interface_exit(state);
    *inOutLength = written;
    return done == count ? 1 : 0;
}
}

namespace VoiceCodec
{
int AmrSpeechBytes(int frameType)
{
    return frameType >= 0 && frameType <= 8 ? kAmrSpeechBytes[frameType] : -1;
}

int16_t FloatToSample(float v)
{
    // Saturates where wrapping the low 16 bits would flip an overloud sample's sign (and a float
    // past the 32-bit range has no defined truncation).
    if (std::isnan(v))
        return 0;
    // 0.5 gives 16383.5 and truncates to 16383. 1.5 gives 49150.5, whose low 16 bits would read as
    // -16386, hence the saturation below.
    double scaled = static_cast<double>(v) * 32767.0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32767.0)
        return -32767;
    return static_cast<int16_t>(static_cast<int32_t>(scaled));
}

int16_t ClampedToSample(float v)
{
    // NaN has no defined truncation: it counts as silence.
    const float c = std::isnan(v) ? 0.0f : (v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v));
    return static_cast<int16_t>(static_cast<double>(c) * 32767.0);
}

uint32_t OutputCapacity()
{
    return static_cast<uint32_t>(g_output.size());
}
}

extern "C"
{
int32_t VoiceCodec_OpusEncodeFloat(const float* base, uint32_t offset, uint32_t count, int32_t* outLength,
                                   int32_t bitrate)
{
    return OpusEncode(base, offset, count, outLength, bitrate);
}

int32_t VoiceCodec_OpusEncodePcm16(const int16_t* base, uint32_t offset, uint32_t count, int32_t* outLength,
                                   int32_t bitrate)
{
    return OpusEncode(base, offset, count, outLength, bitrate);
}

// The length is checked against the buffer's capacity only, so it has to be the one the last
// encode reported. Before the first encode this fails even for length 0.
int32_t VoiceCodec_CopyOutput(uint8_t* dest, int32_t length)
{
    if (g_output.empty() || length < 0 || g_output.size() < static_cast<size_t>(length) || (!dest && length > 0))
        return 0;
    if (length > 0)
        std::memcpy(dest, g_output.data(), static_cast<size_t>(length));
    return 1;
}

// Walks the length bytes without decoding. Packets of 40 and 60 bytes make a 102-byte stream: the
// position goes to 41, then 102, and the result is 640. This is the capacity
// VoiceCodec_OpusDecodeFloat needs for such a stream.
uint32_t VoiceCodec_OpusSampleCount(const uint8_t* stream, int32_t length)
{
    if (!stream || length <= 0)
        return 0;
    uint32_t samples = 0;
    int64_t pos = 0;
    while (pos < length)
    {
        pos += static_cast<int64_t>(stream[pos]) + 1;
        // A packet that ends exactly at the stream's end still counts.
        if (pos <= length)
            samples += VoiceCodec::kOpusFrameSamples;
    }
    return samples;
}

// Returns 1 only when the whole stream was consumed. Frames decoded before an early stop stay in
// dest, and their number is not reported.
int32_t VoiceCodec_OpusDecodeFloat(const uint8_t* stream, int32_t length, float* dest, uint32_t capacity)
{
    if ((!stream && length > 0) || (!dest && capacity > 0))
        return 0;
    int error = 0;
    OpusDecoder* dec = opus_decoder_create(VoiceCodec::kOpusSampleRate, 1, &error);
    if (!dec || error != OPUS_OK)
        return 0;
    int64_t pos = 0;
    // Kept in 64 bits so that adding a frame cannot wrap around when capacity is near the 32-bit
    // limit.
    uint64_t written = 0;
    while (pos < length)
    {
        if (written + VoiceCodec::kOpusFrameSamples > capacity)
            break;
        int n = stream[pos];
        // Stops with the length byte unread, so the position falls short of the end and the call
        // returns 0.
        if (n == 0)
            break;
        if (pos + 1 + n > length)
        {
            // A packet cut short still consumes its length byte: a lone length byte at the end
            // leaves nothing unread.
            pos += 1;
            break;
        }
        int got = opus_decode_float(dec, stream + pos + 1, n, dest + written, VoiceCodec::kOpusFrameSamples, 0);
        // Catches library errors, which are negative, as well as packets holding another frame
        // duration; either would break the fixed step of 320 samples.
        if (got != VoiceCodec::kOpusFrameSamples)
        {
            opus_decoder_destroy(dec);
            return 0;
        }
        written += VoiceCodec::kOpusFrameSamples;
        pos += 1 + n;
    }
    opus_decoder_destroy(dec);
    return pos == length ? 1 : 0;
}

int32_t VoiceCodec_FloatToPcm16(const float* base, uint32_t offset, uint32_t count, int16_t* dest,
                                uint32_t destCount)
{
    // Converts as many samples as both sides have, but succeeds only if dest was filled: 100
    // samples into 160 places writes 100 and returns 0, while surplus input is ignored.
    uint32_t k = count < destCount ? count : destCount;
    if (k > 0 && (!base || !dest))
        return 0;
    const float* samples = k > 0 ? AtOffset(base, offset) : nullptr;
    for (uint32_t i = 0; i < k; ++i)
        dest[i] = VoiceCodec::FloatToSample(samples[i]);
    return k == destCount ? 1 : 0;
}

int32_t VoiceCodec_Pcm16ToFloat(const int16_t* src, uint32_t srcCount, float* dest, uint32_t destCount)
{
    uint32_t k = srcCount < destCount ? srcCount : destCount;
    if (k > 0 && (!src || !dest))
        return 0;
    // Inverse of the scaling by 32767, so 32767 returns to exactly 1.0, while -32768 lands
    // slightly below -1.
    for (uint32_t i = 0; i < k; ++i)
        dest[i] = static_cast<float>(src[i] / 32767.0);
    return k == destCount ? 1 : 0;
}

uint32_t VoiceCodec_AmrEncodedSize(const void* /*unused*/, uint32_t count, int32_t mode)
{
    if (mode < 0 || mode > 7)
        return 0;
    // Rounds up to whole frames and adds the header byte to each: 400 samples in mode 7 are 3
    // frames of 32 bytes, 96 in all.
    return ((count + 159u) / 160u) * static_cast<uint32_t>(kAmrSpeechBytes[mode] + 1);
}

int32_t VoiceCodec_AmrEncodeFloat(const float* base, uint32_t offset, uint32_t count, uint8_t* dest,
                                  int32_t* inOutLength, int32_t mode)
{
    return AmrEncode(base, offset, count, dest, inOutLength, mode);
}

int32_t VoiceCodec_AmrEncodePcm16(const int16_t* base, uint32_t offset, uint32_t count, uint8_t* dest,
                                  int32_t* inOutLength, int32_t mode)
{
    return AmrEncode(base, offset, count, dest, inOutLength, mode);
}

uint32_t VoiceCodec_AmrSampleCount(const uint8_t* stream, int32_t length)
{
    if (!stream || length <= 0)
        return 0;
    uint32_t samples = 0;
    int64_t pos = 0;
    while (pos < length)
    {
        // The frame type sits in bits 3 to 6 of the header. 0x3C gives type 7, so 31 speech bytes
        // follow and the next header is 32 bytes on.
        int type = (stream[pos] >> 3) & 0x0F;
        if (type >= 9)
            break;
        int64_t end = pos + 1 + kAmrSpeechBytes[type];
        if (end > length)
            break;
        samples += VoiceCodec::kAmrFrameSamples;
        pos = end;
    }
    return samples;
}

// On entry inOutCount holds the capacity of dest in samples, on return the samples written.
// Stopping early, for lack of room, at an unknown type or at a cut frame, returns 0 but keeps and
// reports what was decoded.
int32_t VoiceCodec_AmrDecodeFloat(const uint8_t* stream, int32_t length, float* dest, int32_t* inOutCount)
{
    if (!inOutCount || (!stream && length > 0))
        return 0;
    void* state = Decoder_Interface_init();
    if (!state)
        return 0;
    if (length <= 0)
    {
        Decoder_Interface_exit(state);
        *inOutCount = 0;
        return 1;
    }
    int64_t capacity = *inOutCount;
    if (!dest)
        capacity = 0;
    int64_t written = 0;
    int64_t pos = 0;
    while (written + VoiceCodec::kAmrFrameSamples <= capacity)
    {
        int type = (stream[pos] >> 3) & 0x0F;
        if (type >= 9)
            break;
        int64_t end = pos + 1 + kAmrSpeechBytes[type];
        if (end > length)
            break;
        short pcm[VoiceCodec::kAmrFrameSamples];
        // The decoder reads the frame type itself, so it gets the header byte along with the
        // speech bytes.
        Decoder_Interface_Decode(state, stream + pos, pcm, 0);
        for (int i = 0; i < VoiceCodec::kAmrFrameSamples; ++i)
            dest[written + i] = static_cast<float>(pcm[i] / 32767.0);
        written += VoiceCodec::kAmrFrameSamples;
        pos = end;
        // The loop condition watches only the room in dest; without this check the next round
        // would read a header past the end of the stream.
        if (pos >= length)
            break;
    }
    Decoder_Interface_exit(state);
    *inOutCount = static_cast<int32_t>(written);
    return pos == length ? 1 : 0;
}

// The suppressor's noise estimate carries from frame to frame within a call and starts afresh with
// the next call.
void VoiceCodec_DenoiseFloat(float* samples, int32_t count, int32_t sampleRate, int32_t frameSize)
{
    if (!samples || count <= 0 || frameSize <= 0 || sampleRate <= 0)
        return;
    std::vector<spx_int16_t> frame(static_cast<size_t>(frameSize));
    SpeexPreprocessState* st = speex_preprocess_state_init(frameSize, sampleRate);
    if (!st)
        return;
    // The library's control calls take their values by address, hence these variables. The
    // suppression is the maximum attenuation of noise in decibels.
    int on = 1, off = 0, suppress = -100;
    float level = static_cast<float>(sampleRate), zero = 0.0f;
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DEREVERB_DECAY, &zero);
    speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DEREVERB_LEVEL, &zero);
    int32_t done = 0;
    while (done < count)
    {
        int32_t n = count - done < frameSize ? count - done : frameSize;
        for (int32_t i = 0; i < n; ++i)
            frame[static_cast<size_t>(i)] = VoiceCodec::ClampedToSample(samples[done + i]);
        // The library processes whole frames, so the tail is padded with silence and only its n
        // real samples are copied back. 400 samples in frames of 160 run as 160, 160 and 80.
        for (int32_t i = n; i < frameSize; ++i)
            frame[static_cast<size_t>(i)] = 0;
        speex_preprocess_run(st, frame.data());
        for (int32_t i = 0; i < n; ++i)
            samples[done + i] = static_cast<float>(frame[static_cast<size_t>(i)] / 32767.0);
        done += n;
    }
    speex_preprocess_state_destroy(st);
}
}
