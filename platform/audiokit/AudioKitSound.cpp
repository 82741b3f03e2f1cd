// Sounds: their samples, locks, blocks of streamed sounds, and the system's making of them from
// files, memory, PCM descriptions and user streams.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/UnicodeText.h"
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitInternal.h"
#include "platform/audiokit/Decoders.h"

namespace AudioKit
{
namespace
{
// UTF-16 with a terminating zero unit to UTF-8.
std::string Utf16ToUtf8(const char16_t* text)
{
    size_t units = 0;
    while (text[units] != 0)
        ++units;
    // Four bytes for each unit is more than enough: a single unit needs at most three, and a
    // surrogate pair needs four for its two units. The string is then cut to the bytes written.
    std::string out(units * 4, '\0');
    size_t bytes = 0;
    ConvertUtf16ToUtf8(text, units, out.data(), &bytes);
    out.resize(bytes);
    return out;
}
} // namespace

namespace
{
// A user sound opened as a stream: its reader fills each block as the sound plays, and its
// position callback hears where the next block starts whenever the stream moves.
class UserStream final : public StreamDecoder
{
public:
    // The sound owns this stream through m_Stream, so the bare pointer back to it lasts as long as
    // the stream does.
    UserStream(Sound* sound, PcmReadFn read, PcmSetPositionFn tell, int channels, int rate, uint64_t frames)
        : m_Sound(sound), m_ReadFn(read), m_Tell(tell)
    {
        m_Channels = channels;
        m_Rate = rate;
        m_Frames = frames;
    }
    size_t Read(float* out, size_t frames) override
    {
        // The inner min keeps the unsigned subtraction from wrapping. With 10000 frames in all and
        // m_At at 9000, a request for 4096 gives 1000; at the end it gives 0.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, m_Frames - std::min(m_At, m_Frames)));
        // CreateSound makes this stream only for kFormatPcmFloat, so the reader can write straight
        // into the float buffer.
        const size_t bytes = n * static_cast<size_t>(m_Channels) * sizeof(float);
        uint8_t* to = reinterpret_cast<uint8_t*>(out);
        for (size_t at = 0; at < bytes; at += kPcmReadBlockBytes)
            m_ReadFn(m_Sound, to + at, static_cast<uint32_t>(std::min<size_t>(kPcmReadBlockBytes, bytes - at)));
        m_At += n;
        return n;
    }
    bool Seek(uint64_t frame) override
    {
        // The end itself is a valid target; the next Read then returns 0.
        if (frame > m_Frames)
            return false;
        m_At = frame;
        // The reader is given no position of its own, so this call is how it learns where the next
        // block starts.
        if (m_Tell != nullptr)
            m_Tell(m_Sound, 0, static_cast<uint32_t>(frame), kTimeUnitPcm);
        return true;
    }

private:
    Sound* m_Sound;
    PcmReadFn m_ReadFn;
    PcmSetPositionFn m_Tell;
    uint64_t m_At = 0;
};
} // namespace

// info.length is in bytes. The samples start as zeros, which is silence in the signed and float
// formats; sounds that are decoded or streamed pass 0 here.
Sound::Sound(const CreateInfo& info, uint32_t mode)
    : m_Format(info.format), m_Channels(info.channels), m_Frequency(static_cast<float>(info.defaultFrequency)),
      m_Mode(mode), m_UserData(info.userData), m_Data(info.length, 0)
{
}

void Sound::SetMode(uint32_t mode)
{
    // Loop and positional bits change, each pair only when the mode names one of it; how
    // the sound was opened stays.
    m_Mode = ChangedMode(m_Mode, mode);
    // The two bits exclude each other. If the mode names both, k2D is the one cleared; if it names
    // neither, both stay as they were.
    if (mode & k3D)
        m_Mode &= ~k2D;
    else if (mode & k2D)
        m_Mode &= ~k3D;
}

uint32_t Sound::LengthFrames() const
{
    // A streamed sound has no bytes in m_Data, so its length was noted when it was made.
    if (m_Stream != nullptr)
        return m_StreamFrames;
    const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(m_Format) * m_Channels);
    // An incomplete last frame does not count: 4002 bytes of 16-bit stereo are 1000 frames. A
    // format without a sample size gives 0 instead of a division by zero.
    return frameBytes == 0 ? 0 : static_cast<uint32_t>(m_Data.size() / frameBytes);
}

uint32_t Sound::LengthMs() const
{
    if (m_Frequency <= 0.0f)
        return 0;
    // The product is taken in double because in 32 bits it would wrap after about 97 seconds at
    // 44100 Hz. 66150 frames at that rate give 1500 ms.
    return static_cast<uint32_t>(static_cast<double>(LengthFrames()) * 1000.0 / m_Frequency);
}

// Offset and length are in bytes, and the pointers lead straight into m_Data, so what is written
// through them changes the sound at once. A streamed sound holds no bytes, so only an empty range
// at 0 is accepted for it.
int Sound::Lock(uint32_t offset, uint32_t length, uint8_t** p1, uint32_t* l1, uint8_t** p2, uint32_t* l2)
{
    if (!p1 || !l1 || !p2 || !l2)
        return kErrInvalidParam;
    *p1 = *p2 = nullptr;
    *l1 = *l2 = 0;
    const uint32_t size = static_cast<uint32_t>(m_Data.size());
    // A range must lie in the sound: it may wrap past the end once, never be longer.
    if ((offset >= size && !(offset == 0 && length == 0)) || length > size)
        return kErrInvalidParam;
    *p1 = m_Data.data() + offset;
    *l1 = std::min(length, size - offset);
    // In a sound of 1000 bytes, offset 900 and length 300 give 100 bytes at 900 and then 200 bytes
    // from the start.
    if (*l1 < length)
    {
        *p2 = m_Data.data();
        *l2 = length - *l1;
    }
    return kOk;
}

// Replaces the one block kept of a streamed sound with the block that begins at this frame. It is
// const because SpanAt and SampleAt are; what changes is the cached block and the decoder's place.
bool Sound::DecodeBlockAt(uint32_t frame) const
{
    // Emptied first, so that after a failure below no frame passes for one held in the block.
    m_BlockFrames = 0;
    if (frame >= m_StreamFrames)
        return false;
    // Played in order the decoder just goes on; a loop or a seek moves it first.
    if (m_DecoderAt != frame)
    {
        if (!m_Stream->Seek(frame))
            return false;
        m_DecoderAt = frame;
    }
    m_Block.resize(static_cast<size_t>(kStreamBlockFrames) * static_cast<size_t>(m_Channels));
    const size_t got = m_Stream->Read(m_Block.data(), kStreamBlockFrames);
    m_BlockStart = frame;
    m_BlockFrames = static_cast<uint32_t>(got);
    // Follows what was really read. A block from frame 0 that yields 1000 frames leaves 1000 here,
    // and asking for frame 1000 next needs no seek.
    m_DecoderAt += got;
    return got > 0;
}

// Gives the run of frames, from first up to but not including end, that holds the wanted one, so a
// caller can read on without asking for each frame. The data pointer belongs to frame first, not
// to the frame asked for. For a stream it holds only until another block is decoded.
bool Sound::SpanAt(uint32_t frame, FrameSpan* span) const
{
    if (m_Stream != nullptr)
    {
        // The first test keeps the subtraction from wrapping. With a block of 4096 frames at 8192,
        // frame 12287 is in it and 12288 makes a new one.
        if ((frame < m_BlockStart || frame - m_BlockStart >= m_BlockFrames) && !DecodeBlockAt(frame))
            return false;
        span->data = reinterpret_cast<const uint8_t*>(m_Block.data());
        span->format = kFormatPcmFloat;
        span->first = m_BlockStart;
        span->end = m_BlockStart + m_BlockFrames;
        return true;
    }
    const uint32_t length = LengthFrames();
    if (frame >= length)
        return false;
    span->data = m_Data.data();
    span->format = m_Format;
    span->first = 0;
    span->end = length;
    return true;
}

void Sound::RestartStream() const
{
    m_BlockFrames = 0;
    // No 32-bit frame can equal this value, so the next block starts with a seek, even at frame 0.
    // For a user stream that seek also calls the position callback.
    m_DecoderAt = UINT64_MAX;
}

// Returns a sample scaled to about -1 to 1, or silence for a frame past the end. On a streamed
// sound the call may decode a new block, so jumping back and forth between distant frames is
// costly.
float Sound::SampleAt(uint32_t frame, int channel) const
{
    if (m_Stream != nullptr)
    {
        if (channel < 0 || channel >= m_Channels)
            return 0.0f;
        if ((frame < m_BlockStart || frame - m_BlockStart >= m_BlockFrames) && !DecodeBlockAt(frame))
            return 0.0f;
        return m_Block[static_cast<size_t>(frame - m_BlockStart) * static_cast<size_t>(m_Channels) +
                       static_cast<size_t>(channel)];
    }
    const int bytes = BytesPerSample(m_Format);
    const size_t at = (static_cast<size_t>(frame) * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel)) *
                      static_cast<size_t>(bytes);
    if (bytes == 0 || at + static_cast<size_t>(bytes) > m_Data.size())
        return 0.0f;
    const uint8_t* p = m_Data.data() + at;
    switch (m_Format)
    {
    case kFormatPcm8:
        // 8-bit samples are signed here: -128 gives -1.0 and 127 gives about 0.992.
        return static_cast<float>(static_cast<int8_t>(p[0])) / 128.0f;
    case kFormatPcm16:
        return static_cast<float>(static_cast<int16_t>(ReadLe(p, 2))) / 32768.0f;
    case kFormatPcm24:
    {
        // Shifting up puts the 24-bit sign at the top of the word, and shifting back spreads it:
        // 0xFFFFFF becomes -1.
        int32_t v = static_cast<int32_t>(ReadLe(p, 3) << 8) >> 8;
        return static_cast<float>(v) / 8388608.0f;
    }
    case kFormatPcm32:
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLe(p, 4))) / 2147483648.0);
    case kFormatPcmFloat:
    {
        float v;
        // Copied rather than read through a float pointer, which the byte storage does not permit.
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0.0f;
    }
}

// Writes one sample in the sound's own format. Frames past the end are ignored, and so is every
// write to a streamed sound, because its m_Data is empty.
void Sound::StoreSample(uint32_t frame, int channel, float value)
{
    const int bytes = BytesPerSample(m_Format);
    const size_t at = (static_cast<size_t>(frame) * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel)) *
                      static_cast<size_t>(bytes);
    if (bytes == 0 || at + static_cast<size_t>(bytes) > m_Data.size())
        return;
    // clamp lets NaN through, and turning NaN into an integer is undefined, so it is made silence
    // first.
    if (std::isnan(value))
        value = 0.0f;
    // Double is needed for the 32-bit case: as a float, 2147483647 rounds up to 2147483648, and a
    // full-scale sample would not fit.
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    uint8_t* p = m_Data.data() + at;
    auto put = [p](uint32_t bits, int n)
    {
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    };
    // The scales are the largest positive values, so 1.0 does not overflow. Fractions are cut
    // toward zero: 0.5 in 16 bits is 16383.5 and is stored as 16383.
    switch (m_Format)
    {
    case kFormatPcm8:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 127.0)), 1);
        break;
    case kFormatPcm16:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 32767.0)), 2);
        break;
    case kFormatPcm24:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 8388607.0)), 3);
        break;
    case kFormatPcm32:
        put(static_cast<uint32_t>(static_cast<int32_t>(v * 2147483647.0)), 4);
        break;
    case kFormatPcmFloat:
    {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, 4);
        break;
    }
    default:
        break;
    }
}

// Chooses between three ways: a decoded sound, a streamed one, or a user sound described by info.
// m_Sounds owns the result, and the caller's pointer is good until ReleaseSound. After the first
// check, a failure leaves the caller with null.
int System::CreateSound(const char* nameOrData, uint32_t mode, const CreateInfo* info, Sound** sound)
{
    if (!sound)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Open)
        return kErrUninitialized;
    if (!(mode & kOpenUser))
        return (mode & kCreateStream) ? CreateStreamedSound(nameOrData, mode, info ? *info : CreateInfo(), sound)
                                      : CreateDecodedSound(nameOrData, mode, info ? *info : CreateInfo(), sound);
    // With no file to tell the format, a user sound cannot be made without a description.
    if (!info)
        return kErrInvalidParam;
    if (info->channels <= 0 || info->defaultFrequency <= 0 || BytesPerSample(info->format) == 0)
        return kErrInvalidParam;
    // Blocks of a stream are floats, so a user stream in another format goes on below and is
    // filled whole.
    if ((mode & kCreateStream) && info->pcmReadCallback != nullptr && info->format == kFormatPcmFloat)
    {
        // The reader is asked for each block as the sound plays; only that block is kept.
        CreateInfo empty = *info;
        // Keeps the constructor from allocating the full length, which is still taken from info
        // for the frame count.
        empty.length = 0;
        std::unique_ptr<Sound> streamed(new Sound(empty, mode));
        // The length is in bytes: 1411200 bytes of stereo float are 176400 frames.
        const uint64_t frames = info->length / (static_cast<uint64_t>(info->channels) * sizeof(float));
        streamed->m_StreamFrames = static_cast<uint32_t>(frames);
        // The stream keeps the sound's address. Moving the unique_ptr into m_Sounds does not move
        // the sound itself.
        streamed->m_Stream = std::make_unique<UserStream>(streamed.get(), info->pcmReadCallback,
                                                          info->pcmSetPositionCallback, info->channels,
                                                          info->defaultFrequency, frames);
        m_Sounds.push_back(std::move(streamed));
        *sound = m_Sounds.back().get();
        return kOk;
    }
    // Added before the reader runs, so a callback that asks about the sound already finds it.
    m_Sounds.push_back(std::unique_ptr<Sound>(new Sound(*info, mode)));
    Sound* made = m_Sounds.back().get();
    made->m_SetPosition = info->pcmSetPositionCallback;
    if (info->pcmReadCallback != nullptr)
    {
        // Not a stream: the reader fills the whole sound now, a block at a time.
        uint8_t* data = made->m_Data.data();
        const uint32_t length = made->LengthBytes();
        for (uint32_t at = 0; at < length; at += kPcmReadBlockBytes)
            info->pcmReadCallback(made, data + at, std::min(kPcmReadBlockBytes, length - at));
    }
    *sound = made;
    return kOk;
}

bool System::IsSound(const Sound* sound) const
{
    // Only addresses are compared, so a pointer to a sound already released can be asked about
    // without touching its memory.
    return std::any_of(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& s) { return s.get() == sound; });
}

// Channels and the recording hold the sound by bare pointer, so both let go of it before the erase
// frees it.
int System::ReleaseSound(Sound* sound)
{
    auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& s) { return s.get() == sound; });
    if (it == m_Sounds.end())
        return kErrInvalidHandle;
    for (auto c = m_Channels.begin(); c != m_Channels.end();)
        c = c->second.sound == sound ? m_Channels.erase(c) : std::next(c);
    if (m_Recording.sound == sound)
        m_Recording = Recording();
    m_Sounds.erase(it);
    return kOk;
}

// Collects the encoded bytes from the first source that applies: memory, the creator's file
// functions, then a path. For memory the name is the data itself, and info.length must give its
// size.
int System::ReadSoundBytes(const char* name, uint32_t mode, const CreateInfo& info, std::vector<uint8_t>& bytes)
{
    if (mode & (kOpenMemory | kOpenMemoryInPlace))
    {
        if (name == nullptr || info.length == 0)
            return kErrInvalidParam;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(name);
        // Both memory modes copy the data here.
        bytes.assign(data, data + info.length);
        return kOk;
    }
    if (info.fileOpen != nullptr && info.fileRead != nullptr)
    {
        // The creator's file functions (a download): everything that can be read now.
        uint32_t fileSize = 0;
        void* handle = nullptr;
        void* user = nullptr;
        // When opening fails, the close function is not called.
        int r = info.fileOpen(name, &fileSize, &handle, &user);
        if (r != kOk)
            return r;
        const uint32_t chunk = info.decodeBufferSize > 0 ? static_cast<uint32_t>(info.decodeBufferSize) : 16384u;
        std::vector<uint8_t> block(chunk);
        for (;;)
        {
            uint32_t got = 0;
            r = info.fileRead(handle, block.data(), chunk, &got, user);
            // The count comes from the creator's function, and the insert below must not run past
            // the block.
            got = std::min(got, chunk);
            if (bytes.size() + got > kMaxDecodedSamples)
            {
                r = kErrMemory;
                // Leaves the loop instead of returning, so that the handle is still closed.
                break;
            }
            // Stored before the result is looked at, because a read may deliver its last bytes
            // together with kErrFileEof.
            bytes.insert(bytes.end(), block.begin(), block.begin() + got);
            if (r != kOk || got == 0)
                break;
        }
        if (info.fileClose != nullptr)
            info.fileClose(handle, user);
        // The end of the file is the normal way out. Data not ready yet is accepted if something
        // has arrived; with nothing read the error goes back to the caller.
        if (r == kErrFileEof || (r == kErrNotReady && !bytes.empty()))
            r = kOk;
        return r;
    }
    if (name == nullptr)
        return kErrInvalidParam;
    const std::string path = (mode & kUnicodeName) ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(name)) : name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kErrFileNotFound;
    in.seekg(0, std::ios::end);
    const uint64_t size = static_cast<uint64_t>(in.tellg());
    if (info.fileOffset > size)
        return kErrFileBad;
    // The sound may be a part of a larger file. With 1000 bytes and offset 200, a length of 0
    // takes the remaining 800, and a length of 900 fails with kErrFileEof.
    uint64_t length = size - info.fileOffset;
    if (info.length != 0)
    {
        if (info.length > length)
            return kErrFileEof;
        length = info.length;
    }
    if (length > kMaxDecodedSamples)
        return kErrMemory;
    bytes.resize(static_cast<size_t>(length));
    in.seekg(static_cast<std::streamoff>(info.fileOffset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    return in ? kOk : kErrFileBad;
}

// Decodes everything now and keeps it as floats, whatever format the source had, so later reads
// need no decoder.
int System::CreateDecodedSound(const char* nameOrData, uint32_t mode, const CreateInfo& info, Sound** sound)
{
    std::vector<uint8_t> bytes;
    int r = ReadSoundBytes(nameOrData, mode, info, bytes);
    if (r != kOk)
        return r;
    int type = info.suggestedSoundType;
    // Raw data has no header to recognise, so the mode overrides the suggested type, and info's
    // format, channels and frequency are passed along to describe it.
    if (mode & kOpenRaw)
        type = kTypeRaw;
    DecodedAudio decoded;
    std::string why;
    if (!DecodeSound(bytes.data(), bytes.size(), type, decoded, &why, info.format, info.channels,
                     info.defaultFrequency))
    {
        m_LastFormatError = why;
        return kErrFormat;
    }
    if (decoded.channels <= 0 || decoded.rate <= 0)
        return kErrFormat;
    CreateInfo made;
    made.channels = decoded.channels;
    made.defaultFrequency = decoded.rate;
    made.format = kFormatPcmFloat;
    made.length = 0;
    made.userData = info.userData;
    std::unique_ptr<Sound> s(new Sound(made, mode));
    s->m_Type = decoded.type;
    s->m_Data.resize(decoded.samples.size() * sizeof(float));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!decoded.samples.empty())
        std::memcpy(s->m_Data.data(), decoded.samples.data(), s->m_Data.size());
    m_Sounds.push_back(std::move(s));
    *sound = m_Sounds.back().get();
    return kOk;
}

// Keeps a decoder in the sound instead of its samples; DecodeBlockAt then draws blocks from it.
// Rate and channels come from the decoder, not from info.
int System::CreateStreamedSound(const char* nameOrData, uint32_t mode, const CreateInfo& info, Sound** sound)
{
    std::unique_ptr<ByteSource> source;
    if ((mode & (kOpenMemory | kOpenMemoryInPlace)) || (info.fileOpen != nullptr && info.fileRead != nullptr))
    {
        // Bytes in memory and downloads keep their encoded bytes; only the samples stream.
        std::vector<uint8_t> bytes;
        const int r = ReadSoundBytes(nameOrData, mode, info, bytes);
        if (r != kOk)
            return r;
        source = MakeMemorySource(bytes.data(), bytes.size());
    }
    else
    {
        if (nameOrData == nullptr)
            return kErrInvalidParam;
        const std::string path = (mode & kUnicodeName) ? Utf16ToUtf8(reinterpret_cast<const char16_t*>(nameOrData))
                                                       : std::string(nameOrData);
        bool missing = false;
        source = MakeFileSource(path, info.fileOffset, info.length, &missing);
        if (source == nullptr)
            return missing ? kErrFileNotFound : kErrFileEof;
    }
    int type = info.suggestedSoundType;
    if (mode & kOpenRaw)
        type = kTypeRaw;
    std::string why;
    std::unique_ptr<StreamDecoder> decoder =
        OpenStreamDecoder(std::move(source), type, &why, info.format, info.channels, info.defaultFrequency);
    if (decoder == nullptr || decoder->Channels() <= 0 || decoder->Rate() <= 0)
    {
        m_LastFormatError = why;
        return kErrFormat;
    }
    CreateInfo made;
    made.channels = decoder->Channels();
    made.defaultFrequency = decoder->Rate();
    made.format = kFormatPcmFloat;
    made.length = 0;
    made.userData = info.userData;
    std::unique_ptr<Sound> s(new Sound(made, mode));
    s->m_Type = decoder->Type();
    // Frame positions are 32-bit, so a longer stream is capped, at 48000 Hz after almost 25 hours.
    s->m_StreamFrames = static_cast<uint32_t>(std::min<uint64_t>(decoder->LengthFrames(), UINT32_MAX));
    // The decoder is given away here, so its type and length had to be read before.
    s->m_Stream = std::move(decoder);
    m_Sounds.push_back(std::move(s));
    *sound = m_Sounds.back().get();
    return kOk;
}
} // namespace AudioKit
