#pragma once
// Voice-message codecs for the managed game code: Opus packets with one-byte lengths at
// 16 kHz, AMR-NB storage-format frames at 8 kHz, sample conversion and noise suppression.
// Offsets are byte offsets added to the base pointer.
#include <cstdint>

extern "C"
{
int32_t VoiceCodec_OpusEncodeFloat(const float* base, uint32_t offset, uint32_t count, int32_t* outLength,
                                   int32_t bitrate);
int32_t VoiceCodec_OpusEncodePcm16(const int16_t* base, uint32_t offset, uint32_t count, int32_t* outLength,
                                   int32_t bitrate);
int32_t VoiceCodec_CopyOutput(uint8_t* dest, int32_t length);
uint32_t VoiceCodec_OpusSampleCount(const uint8_t* stream, int32_t length);
int32_t VoiceCodec_OpusDecodeFloat(const uint8_t* stream, int32_t length, float* dest, uint32_t capacity);
int32_t VoiceCodec_FloatToPcm16(const float* base, uint32_t offset, uint32_t count, int16_t* dest,
                                uint32_t destCount);
int32_t VoiceCodec_Pcm16ToFloat(const int16_t* src, uint32_t srcCount, float* dest, uint32_t destCount);
uint32_t VoiceCodec_AmrEncodedSize(const void* unused, uint32_t count, int32_t mode);
int32_t VoiceCodec_AmrEncodeFloat(const float* base, uint32_t offset, uint32_t count, uint8_t* dest,
                                  int32_t* inOutLength, int32_t mode);
int32_t VoiceCodec_AmrEncodePcm16(const int16_t* base, uint32_t offset, uint32_t count, uint8_t* dest,
                                  int32_t* inOutLength, int32_t mode);
uint32_t VoiceCodec_AmrSampleCount(const uint8_t* stream, int32_t length);
int32_t VoiceCodec_AmrDecodeFloat(const uint8_t* stream, int32_t length, float* dest, int32_t* inOutCount);
void VoiceCodec_DenoiseFloat(float* samples, int32_t count, int32_t sampleRate, int32_t frameSize);
}

namespace VoiceCodec
{
const int kOpusSampleRate = 16000;
const int kOpusFrameSamples = 320;
const int kAmrFrameSamples = 160;
// Speech bytes of AMR frame types 0 to 8 (RFC 4867, 5.3), without the header byte.
int AmrSpeechBytes(int frameType);
// A float sample scaled by 32767 and saturated to [-32767, 32767].
int16_t FloatToSample(float v);
// The noise suppressor's input: clamped to [-1, 1], then scaled by 32767 in double and truncated.
int16_t ClampedToSample(float v);
// The shared Opus output buffer's capacity (0 before the first encode).
uint32_t OutputCapacity();
}
