#pragma once
// VoiceCodec: managed wrappers over the native voice codecs. Each sizes its output from
// the codec's own size query and answers a new array, or null when the codec reports a
// failure. Offsets are byte offsets into the sample memory.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace Game::VoiceCodec
{
using Bytes = tressel::ArrayOf<uint8_t>;
using Floats = tressel::ArrayOf<float>;

void Denoise(Floats* samples, int32_t sampleRate, int32_t frameSize);
Bytes* EncodeAmr(Floats* samples, int32_t byteOffset, int32_t mode);
Bytes* EncodeAmrPcm16(const int16_t* pcm, int32_t byteOffset, int32_t count, int32_t mode);
Floats* DecodeAmr(Bytes* frames);
Bytes* EncodeOpusPcm16(const int16_t* pcm, int32_t byteOffset, int32_t count, int32_t bitrate);
Bytes* EncodeOpusPcm16Bytes(Bytes* pcm, int32_t byteOffset, int32_t bitrate);
Bytes* EncodeOpus(Floats* samples, int32_t byteOffset, int32_t bitrate);
Floats* DecodeOpus(Bytes* packets);
Bytes* FloatToPcm16Bytes(Floats* samples, int32_t byteOffset);
Floats* Pcm16BytesToFloat(Bytes* pcm);
} // namespace Game::VoiceCodec
