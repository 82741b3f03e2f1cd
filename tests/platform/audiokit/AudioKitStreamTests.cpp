#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"

namespace
{
using namespace AudioKit;

std::string StreamTempPath(const std::string& name)
{
    return (TestProcessTempDir() / ("audiokit_stream_" + std::to_string(getpid()) + "_" + name)).string();
}

std::vector<uint8_t> StreamFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteStreamFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A stereo WAV whose two channels sweep apart, so that a frame out of place shows.
std::string WriteSweep(const std::string& name, double seconds)
{
    WavData wav;
    wav.rate = 44100;
    wav.channels = 2;
    const int frames = static_cast<int>(seconds * wav.rate);
    wav.samples.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / wav.rate;
        wav.samples.push_back(0.5f * static_cast<float>(std::sin(2.0 * M_PI * (220.0 + 40.0 * t) * t)));
        wav.samples.push_back(0.4f * static_cast<float>(std::sin(2.0 * M_PI * 330.0 * t + t * t)));
    }
    const std::string path = StreamTempPath(name);
    EXPECT_TRUE(WriteWavFile(path, wav));
    return path;
}

std::string EncodeWithFfmpeg(const std::string& wav, const std::string& name, const char* codecArgs)
{
    const std::string out = StreamTempPath(name);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -i '" + wav + "' " + codecArgs + " '" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

Sound* OpenSound(System& system, const std::string& path, uint32_t mode, int* result)
{
    CreateInfo info;
    Sound* sound = nullptr;
    *result = system.CreateSound(path.c_str(), mode, &info, &sound);
    return sound;
}

// A user stream's reader: each frame is its position times 1e-4, so that the output shows which
// frames were asked for.
struct UserStreamReader
{
    uint32_t position = 0;
    int reads = 0;
    std::vector<uint32_t> told;
};
UserStreamReader& Reader()
{
    static UserStreamReader reader;
    return reader;
}
int ReadRamp(Sound*, void* data, uint32_t bytes)
{
    UserStreamReader& r = Reader();
    ++r.reads;
    float* out = static_cast<float*>(data);
    for (uint32_t i = 0; i < bytes / 4; ++i)
        out[i] = static_cast<float>(r.position++) * 1e-4f;
    return kOk;
}
int TellRamp(Sound*, int, uint32_t position, int unit)
{
    EXPECT_EQ(unit, kTimeUnitPcm);
    Reader().position = position;
    Reader().told.push_back(position);
    return kOk;
}

// Live bytes of the kit's memory per memory type, and the most the sample and stream buffers
// held together.
struct KitMemoryCount
{
    std::mutex mutex;
    std::map<void*, std::pair<uint32_t, uint32_t>> blocks; // size, type
    uint64_t live = 0;
    uint64_t peak = 0;
};
KitMemoryCount& Counted()
{
    static KitMemoryCount count;
    return count;
}
void* CountedAlloc(uint32_t size, uint32_t type)
{
    void* p = std::malloc(size);
    KitMemoryCount& c = Counted();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.blocks[p] = {size, type};
    c.live += size;
    c.peak = std::max(c.peak, c.live);
    return p;
}
void* CountedRealloc(void* pointer, uint32_t size, uint32_t type)
{
    KitMemoryCount& c = Counted();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.blocks.find(pointer);
    if (it != c.blocks.end())
    {
        c.live -= it->second.first;
        c.blocks.erase(it);
    }
    void* p = std::realloc(pointer, size);
    c.blocks[p] = {size, type};
    c.live += size;
    c.peak = std::max(c.peak, c.live);
    return p;
}
void CountedFree(void* pointer, uint32_t)
{
    KitMemoryCount& c = Counted();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.blocks.find(pointer);
        if (it != c.blocks.end())
        {
            c.live -= it->second.first;
            c.blocks.erase(it);
        }
    }
    std::free(pointer);
}
} // namespace

// A long streamed sound keeps one block decoded, whatever its length, and every frame read in
// order is the frame the whole decode has.
TEST(AudioKitStream, ALongStreamHoldsOneBlockAndMatchesTheWholeDecode)
{
    const std::string wav = WriteSweep("long.wav", 20.0);
    System system;
    int result = 0;
    Sound* whole = OpenSound(system, wav, kCreateSample, &result);
    ASSERT_EQ(result, kOk);
    {
        KitMemoryCount& c = Counted();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.live = c.peak = 0;
        c.blocks.clear();
    }
    ASSERT_EQ(MemoryInitialize(&CountedAlloc, &CountedRealloc, &CountedFree, kMemoryStreamDecode | kMemoryStreamFile |
                                                                                   kMemorySampleData),
              kOk);
    Sound* streamed = OpenSound(system, wav, kCreateStream, &result);
    ASSERT_EQ(result, kOk);
    ASSERT_TRUE(streamed->IsStreamed());
    EXPECT_FALSE(whole->IsStreamed());
    EXPECT_EQ(streamed->Type(), kTypeWav);
    EXPECT_EQ(streamed->Channels(), 2);
    EXPECT_EQ(streamed->DefaultFrequency(), 44100.0f);
    ASSERT_EQ(streamed->LengthFrames(), whole->LengthFrames());
    size_t mismatches = 0;
    for (uint32_t f = 0; f < whole->LengthFrames(); ++f)
        for (int ch = 0; ch < 2; ++ch)
            mismatches += streamed->SampleAt(f, ch) != whole->SampleAt(f, ch);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(streamed->SampleAt(whole->LengthFrames(), 0), 0.0f);
    uint64_t peak = 0;
    {
        KitMemoryCount& c = Counted();
        std::lock_guard<std::mutex> lock(c.mutex);
        peak = c.peak;
    }
    MemoryInitialize(nullptr, nullptr, nullptr);
    const uint64_t decodedBytes = uint64_t(whole->LengthFrames()) * 2 * sizeof(float);
    EXPECT_GT(peak, 0u);
    EXPECT_LE(peak, uint64_t(Sound::kStreamBlockFrames) * 2 * sizeof(float) + 4096) << "of " << decodedBytes;
    // Locking a stream's samples is refused: it has no whole buffer.
    uint8_t *p1 = nullptr, *p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    EXPECT_NE(streamed->Lock(0, 16, &p1, &l1, &p2, &l2), kOk);
    std::remove(wav.c_str());
}

// Each format a stream decodes gives the whole decode's samples, read in order or at random
// frames, from a file and from bytes in memory.
TEST(AudioKitStream, EachFormatStreamsTheWholeDecodesSamples)
{
    const std::string wav = WriteSweep("formats.wav", 1.5);
    struct Case
    {
        const char* name;
        const char* args;
        int type;
    };
    const Case cases[] = {
        {"formats.ogg", "-c:a libvorbis -q:a 4", kTypeOggVorbis},
        {"formats.mp3", "-c:a libmp3lame -b:a 128k", kTypeMpeg},
        {"formats.aiff", "", kTypeAiff},
        {"formats.copy.wav", "-c:a pcm_s16le", kTypeWav},
    };
    System system;
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string encoded = EncodeWithFfmpeg(wav, c.name, c.args);
        const std::vector<uint8_t> bytes = StreamFileBytes(encoded);
        int result = 0;
        Sound* whole = OpenSound(system, encoded, kCreateSample, &result);
        ASSERT_EQ(result, kOk);
        Sound* fromFile = OpenSound(system, encoded, kCreateStream, &result);
        ASSERT_EQ(result, kOk);
        CreateInfo info;
        info.length = static_cast<uint32_t>(bytes.size());
        Sound* fromMemory = nullptr;
        ASSERT_EQ(system.CreateSound(reinterpret_cast<const char*>(bytes.data()), kOpenMemory | kCreateStream, &info,
                                     &fromMemory),
                  kOk);
        for (Sound* streamed : {fromFile, fromMemory})
        {
            ASSERT_TRUE(streamed->IsStreamed());
            EXPECT_EQ(streamed->Type(), c.type);
            EXPECT_EQ(streamed->Channels(), whole->Channels());
            EXPECT_EQ(streamed->DefaultFrequency(), whole->DefaultFrequency());
            const uint32_t frames = whole->LengthFrames();
            ASSERT_EQ(streamed->LengthFrames(), frames);
            double worst = 0.0;
            for (uint32_t f = 0; f < frames; ++f)
                for (int ch = 0; ch < whole->Channels(); ++ch)
                    worst = std::max(worst, double(std::fabs(streamed->SampleAt(f, ch) - whole->SampleAt(f, ch))));
            EXPECT_LT(worst, 1e-6);
            // Seeks: frames anywhere, backwards and forwards, as a looping or moved channel asks.
            worst = 0.0;
            for (int i = 0; i < 40; ++i)
            {
                const uint32_t f = static_cast<uint32_t>(random() % frames);
                for (uint32_t k = f; k < std::min(frames, f + 64); ++k)
                    worst = std::max(worst, double(std::fabs(streamed->SampleAt(k, 0) - whole->SampleAt(k, 0))));
            }
            // Lossy decoders restart their overlap after a seek: the frames just after it may
            // differ in the last bits.
            EXPECT_LT(worst, c.type == kTypeOggVorbis || c.type == kTypeMpeg ? 1e-3 : 1e-6);
        }
        std::remove(encoded.c_str());
    }
    std::remove(wav.c_str());
}

// A streamed channel plays, loops and moves as the same sound decoded whole does.
TEST(AudioKitStream, AStreamedChannelLoopsAndSeeksAsTheWholeSoundDoes)
{
    const std::string wav = WriteSweep("loop.wav", 0.25);
    std::vector<std::vector<float>> outputs;
    for (uint32_t mode : {uint32_t(kCreateSample), uint32_t(kCreateStream)})
    {
        SystemSettings settings;
        settings.output = OutputKind::Memory;
        System system(settings);
        int result = 0;
        Sound* sound = OpenSound(system, wav, mode, &result);
        ASSERT_EQ(result, kOk);
        ChannelHandle channel = 0;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
        ASSERT_EQ(system.SetMode(channel, kLoopNormal), kOk);
        // Over two and a half lengths: the loop crosses the end twice.
        system.Mix(static_cast<uint32_t>(sound->LengthFrames() * 2.5));
        ASSERT_EQ(system.SetPosition(channel, 3000), kOk);
        system.Mix(5000);
        ASSERT_EQ(system.SetPitch(channel, 1.5f), kOk);
        system.Mix(9000);
        uint32_t position = 0;
        ASSERT_EQ(system.GetPosition(channel, &position), kOk);
        EXPECT_EQ(position, (3000u + 5000u + 13500u) % sound->LengthFrames());
        outputs.push_back(system.Captured());
    }
    ASSERT_EQ(outputs.size(), 2u);
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    EXPECT_EQ(outputs[0], outputs[1]);
    std::remove(wav.c_str());
}

// A file cut short is refused with a reason that says so, in each format that states its length,
// and a file range that runs past the file's end is refused as such.
TEST(AudioKitStream, ATruncatedFileIsRefusedWithItsReason)
{
    const std::string wav = WriteSweep("cut.wav", 5.0);
    const std::string ogg = EncodeWithFfmpeg(wav, "cut.ogg", "-c:a libvorbis -q:a 4");
    const std::string aiff = EncodeWithFfmpeg(wav, "cut.aiff", "");
    System system;
    for (const std::string& path : {wav, ogg, aiff})
    {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = StreamFileBytes(path);
        bytes.resize(bytes.size() / 2);
        const std::string cut = path + ".cut";
        WriteStreamFileBytes(cut, bytes);
        int result = 0;
        EXPECT_EQ(OpenSound(system, cut, kCreateStream, &result), nullptr);
        EXPECT_EQ(result, kErrFormat);
        EXPECT_NE(system.LastFormatError().find("truncated"), std::string::npos) << system.LastFormatError();
        // Cut inside its header: nothing to decode at all.
        bytes.resize(20);
        WriteStreamFileBytes(cut, bytes);
        EXPECT_EQ(OpenSound(system, cut, kCreateStream, &result), nullptr);
        EXPECT_EQ(result, kErrFormat);
        std::remove(cut.c_str());
    }
    const std::vector<uint8_t> bytes = StreamFileBytes(wav);
    CreateInfo info;
    info.fileOffset = 10;
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = nullptr;
    EXPECT_EQ(system.CreateSound(wav.c_str(), kCreateStream, &info, &sound), kErrFileEof);
    EXPECT_EQ(sound, nullptr);
    for (const std::string& path : {wav, ogg, aiff})
        std::remove(path.c_str());
}

// A user sound opened as a stream asks its reader for each block as it plays, and tells its
// position callback where a start, a move or a loop reads from.
TEST(AudioKitStream, AUserStreamIsReadAsItPlays)
{
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 1;
    settings.output = OutputKind::Memory;
    System system(settings);
    Reader() = UserStreamReader();
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 8000;
    info.format = kFormatPcmFloat;
    info.length = 10000 * 4;
    info.pcmReadCallback = &ReadRamp;
    info.pcmSetPositionCallback = &TellRamp;
    Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(nullptr, kOpenUser | kCreateStream | k2D, &info, &sound), kOk);
    ASSERT_TRUE(sound->IsStreamed());
    EXPECT_EQ(Reader().reads, 0);
    EXPECT_EQ(sound->LengthFrames(), 10000u);
    EXPECT_EQ(sound->LengthBytes(), 0u) << "no whole buffer";
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    ASSERT_EQ(system.SetMode(channel, kLoopNormal), kOk);
    system.Mix(5000);
    EXPECT_EQ(Reader().reads, 2) << "two blocks of 4,096 frames";
    ASSERT_EQ(system.SetPosition(channel, 9000), kOk);
    system.Mix(2000);
    EXPECT_EQ(Reader().told, (std::vector<uint32_t>{0, 9000, 0}));
    std::vector<float> expected;
    for (uint32_t f = 0; f < 5000; ++f)
        expected.push_back(static_cast<float>(f) * 1e-4f);
    for (uint32_t f = 9000; f < 11000; ++f)
        expected.push_back(static_cast<float>(f % 10000) * 1e-4f);
    EXPECT_EQ(system.Captured(), expected);
    // Not a stream: the reader fills the sound when it is made.
    Reader() = UserStreamReader();
    ASSERT_EQ(system.CreateSound(nullptr, kOpenUser | k2D, &info, &sound), kOk);
    EXPECT_FALSE(sound->IsStreamed());
    EXPECT_EQ(Reader().reads, 3) << "4,096 floats a call";
}
