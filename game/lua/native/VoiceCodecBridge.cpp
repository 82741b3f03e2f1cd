/*
 * Converts voice audio between sample arrays and AMR, Opus or 16-bit PCM data by calling the
 * VoiceCodec_ functions on the arrays' own memory. A wrapper checks its arguments, works out a
 * sample count, allocates the result array and lets the codec write straight into it. AMR encoding
 * and both decoders ask for the output size first, while Opus encoding runs first and has its
 * output copied out afterwards. Byte offsets are handed on together with the start of the memory,
 * so here they only reduce the count.
 */
#include "game/lua/native/VoiceCodecBridge.h"

#include "QuarnEngine/Quarn/Voice/VoiceCodec.h"
#include "platform/tressel/Registration.h"

namespace Game::VoiceCodec
{
namespace
{
// The collector does not move objects: an array passed here stays where it is for the call.
Bytes* NewBytes(int64_t length)
{
    return tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(length));
}

Floats* NewFloats(int64_t length)
{
    return tressel::NewArrayOf<float>(tressel::ClassOf<float>(), static_cast<int32_t>(length));
}

// Samples of an array from a byte offset on; -1 when the offset lies outside it.
int64_t SamplesFrom(const tressel::Array* array, int32_t byteOffset, int32_t sampleSize)
{
    int64_t length = array->length;
    // An offset exactly at the end is valid and leaves zero samples: with 10 floats, offset 40
    // gives 10 - 10 = 0, while offset 44 gives 11 > 10 and so -1.
    if (byteOffset < 0 || byteOffset / sampleSize > length)
        return -1;
    return length - byteOffset / sampleSize;
}

// Second half of Opus encoding: the encode call reports only a length, and the bytes are fetched
// here into an array of that length. It must follow its own encode call, as nothing but the length
// ties the two together. The copy is attempted even after a failed encode, and a non-null result
// needs both steps to succeed.
Bytes* CopyOpusOutput(bool encoded, int32_t length)
{
    Bytes* out = NewBytes(length);
    bool copied = VoiceCodec_CopyOutput(out->Items(), length) != 0;
    return encoded && copied ? out : nullptr;
}
} // namespace

void Denoise(Floats* samples, int32_t sampleRate, int32_t frameSize)
{
    // The array's own memory is handed over without a copy, and no result is reported to the
    // caller.
    if (samples)
        VoiceCodec_DenoiseFloat(samples->Items(), static_cast<int32_t>(samples->length), sampleRate, frameSize);
}

Bytes* EncodeAmr(Floats* samples, int32_t byteOffset, int32_t mode)
{
    if (!samples)
        return nullptr;
    // Only the samples from the offset on are read (never past the array's end).
    int64_t count = SamplesFrom(samples, byteOffset, 4);
    if (count < 0)
        return nullptr;
    uint32_t size = VoiceCodec_AmrEncodedSize(nullptr, static_cast<uint32_t>(count), mode);
    Bytes* out = NewBytes(size);
    // Goes in holding the array's size. What the codec leaves in it is not read, so the result
    // keeps the length given by the size query.
    int32_t written = static_cast<int32_t>(size);
    if (!VoiceCodec_AmrEncodeFloat(samples->Items(), static_cast<uint32_t>(byteOffset), static_cast<uint32_t>(count),
                                   out->Items(), &written, mode))
        return nullptr;
    return out;
}

Bytes* EncodeAmrPcm16(const int16_t* pcm, int32_t byteOffset, int32_t count, int32_t mode)
{
    // A null pointer is accepted only together with a count of zero.
    if (count < 0 || byteOffset < 0 || (!pcm && count > 0))
        return nullptr;
    uint32_t size = VoiceCodec_AmrEncodedSize(nullptr, static_cast<uint32_t>(count), mode);
    Bytes* out = NewBytes(size);
    int32_t written = static_cast<int32_t>(size);
    if (!VoiceCodec_AmrEncodePcm16(pcm, static_cast<uint32_t>(byteOffset), static_cast<uint32_t>(count), out->Items(),
                                   &written, mode))
        return nullptr;
    return out;
}

Floats* DecodeAmr(Bytes* frames)
{
    if (!frames)
        return nullptr;
    int32_t length = static_cast<int32_t>(frames->length);
    uint32_t n = VoiceCodec_AmrSampleCount(frames->Items(), length);
    Floats* out = NewFloats(n);
    int32_t count = static_cast<int32_t>(n);
    if (!VoiceCodec_AmrDecodeFloat(frames->Items(), length, out->Items(), &count))
        return nullptr;
    return out;
}

Bytes* EncodeOpusPcm16(const int16_t* pcm, int32_t byteOffset, int32_t count, int32_t bitrate)
{
    if (count < 0 || byteOffset < 0 || (!pcm && count > 0))
        return nullptr;
    int32_t length = 0;
    bool encoded = VoiceCodec_OpusEncodePcm16(pcm, static_cast<uint32_t>(byteOffset), static_cast<uint32_t>(count),
                                              &length, bitrate) != 0;
    return CopyOpusOutput(encoded, length);
}

Bytes* EncodeOpusPcm16Bytes(Bytes* pcm, int32_t byteOffset, int32_t bitrate)
{
    if (!pcm || byteOffset < 0 || byteOffset > static_cast<int64_t>(pcm->length))
        return nullptr;
    // An odd last byte is dropped: 11 bytes from offset 2 leave 9, hence 4 samples. The offset is
    // not added to the pointer, because EncodeOpusPcm16 passes it on itself.
    int32_t count = static_cast<int32_t>((static_cast<int64_t>(pcm->length) - byteOffset) / 2);
    return EncodeOpusPcm16(reinterpret_cast<const int16_t*>(pcm->Items()), byteOffset, count, bitrate);
}

Bytes* EncodeOpus(Floats* samples, int32_t byteOffset, int32_t bitrate)
{
    if (!samples)
        return nullptr;
    int64_t count = SamplesFrom(samples, byteOffset, 4);
    if (count < 0)
        return nullptr;
    int32_t length = 0;
    bool encoded = VoiceCodec_OpusEncodeFloat(samples->Items(), static_cast<uint32_t>(byteOffset),
                                              static_cast<uint32_t>(count), &length, bitrate) != 0;
    return CopyOpusOutput(encoded, length);
}

Floats* DecodeOpus(Bytes* packets)
{
    if (!packets)
        return nullptr;
    int32_t length = static_cast<int32_t>(packets->length);
    uint32_t n = VoiceCodec_OpusSampleCount(packets->Items(), length);
    Floats* out = NewFloats(n);
    if (!VoiceCodec_OpusDecodeFloat(packets->Items(), length, out->Items(), n))
        return nullptr;
    return out;
}

Bytes* FloatToPcm16Bytes(Floats* samples, int32_t byteOffset)
{
    if (!samples)
        return nullptr;
    int64_t count = SamplesFrom(samples, byteOffset, 4);
    if (count < 0)
        return nullptr;
    // Two bytes for each sample: 10 floats from offset 8 leave 8 samples and make 16 bytes.
    Bytes* out = NewBytes(count * 2);
    if (!VoiceCodec_FloatToPcm16(samples->Items(), static_cast<uint32_t>(byteOffset), static_cast<uint32_t>(count),
                                 reinterpret_cast<int16_t*>(out->Items()), static_cast<uint32_t>(count)))
        return nullptr;
    return out;
}

Floats* Pcm16BytesToFloat(Bytes* pcm)
{
    if (!pcm)
        return nullptr;
    // Only whole samples count, so 7 bytes give 3.
    uint32_t n = pcm->length / 2;
    Floats* out = NewFloats(n);
    if (!VoiceCodec_Pcm16ToFloat(reinterpret_cast<const int16_t*>(pcm->Items()), n, out->Items(), n))
        return nullptr;
    return out;
}
} // namespace Game::VoiceCodec
