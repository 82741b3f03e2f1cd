#pragma once
// Decoders of the audio kit: encoded bytes (WAV, AIFF, raw PCM, Ogg Vorbis, MP2/MP3 and
// tracker modules) to interleaved float samples. Each decoder refuses damaged or truncated
// data with a reason and never reads outside the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
// Sound type codes the decoders report and accept as hints.
enum SoundType : int
{
    kTypeUnknown = 0,
    kTypeAiff = 2,
    kTypeIt = 10,
    kTypeMod = 12,
    kTypeMpeg = 13,
    kTypeOggVorbis = 14,
    kTypeRaw = 16,
    kTypeS3m = 17,
    kTypeWav = 20,
    kTypeXm = 21,
    kTypeXma = 22,
    kTypeAudioQueue = 24,
};

struct DecodedAudio
{
    int type = kTypeUnknown;
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<float> samples; // interleaved
};

// The most samples one sound may decode to (refused above it, so damaged headers cannot ask
// for unbounded memory).
constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 25;

// The type the bytes look like (0: none recognised).
int DetectSoundType(const uint8_t* data, size_t size);
// Decodes bytes of the given type (0: detect). Raw PCM needs its layout: format code,
// channels and rate. False with a reason for data no decoder accepts.
bool DecodeSound(const uint8_t* data, size_t size, int type, DecodedAudio& out, std::string* error = nullptr,
                 int rawFormat = 0, int rawChannels = 0, int rawRate = 0);

// The encoded bytes a stream reads as it plays: bytes in memory or a range of a file.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Up to `count` bytes at `offset` (fewer at the end); -1 when the bytes cannot be read.
    virtual int64_t ReadAt(uint64_t offset, void* to, size_t count) = 0;
};
std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size);
// `length` bytes of the file from `offset` (0: to its end). Null when the file cannot be opened
// (`missing` set) or the range runs past its end (`missing` clear).
std::unique_ptr<ByteSource> MakeFileSource(const std::string& path, uint64_t offset, uint64_t length,
                                           bool* missing = nullptr);

// Decodes a sound a block at a time while it plays, so that only the block in hand is kept
// decoded. Trackers cannot be decoded in order with seeks: theirs is rendered whole.
class StreamDecoder
{
public:
    virtual ~StreamDecoder() = default;
    int Type() const { return m_Type; }
    int32_t Rate() const { return m_Rate; }
    int32_t Channels() const { return m_Channels; }
    // Length in frames, from the headers (or a scan of the frames for MPEG audio).
    uint64_t LengthFrames() const { return m_Frames; }
    // Decodes up to `frames` interleaved frames from the current position; 0 at the end or
    // on data that stops decoding.
    virtual size_t Read(float* out, size_t frames) = 0;
    // Moves the position to a frame inside the sound; false when the data cannot seek there.
    virtual bool Seek(uint64_t frame) = 0;

protected:
    int m_Type = kTypeUnknown;
    int32_t m_Rate = 0;
    int32_t m_Channels = 0;
    uint64_t m_Frames = 0;
};
// Null with a reason for data no decoder accepts, for encoded data that ends before the length
// its header gives (a truncated file), and for hardware-only types.
std::unique_ptr<StreamDecoder> OpenStreamDecoder(std::unique_ptr<ByteSource> source, int type,
                                                 std::string* error = nullptr, int rawFormat = 0,
                                                 int rawChannels = 0, int rawRate = 0);
} // namespace AudioKit
