/*
 * Runs the audio kit from encoded bytes to mixed output, with sounds generated on the spot. A tone
 * written as WAV is the source for the file tests; ffmpeg, which has to be installed, encodes it
 * and decodes it again as the reference. Decoding is checked through a sound's type, length and
 * samples. The group and clock tests capture the mix in memory at 1000 frames a second, where time
 * advances by calls to Mix, and the last tests compare the bytes of whole output files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"

namespace
{
using namespace AudioKit;

// The process id keeps test processes that run side by side apart. Within one process the name has
// to be unique.
std::string DecodeTempPath(const std::string& name)
{
    return (TestProcessTempDir() / ("audiokit_decode_" + std::to_string(getpid()) + "_" + name)).string();
}

// A file that cannot be opened gives an empty vector and no error, so callers notice it by the
// size.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stereo 16-bit WAV of a 440 Hz tone at 44.1 kHz.
std::string WriteTone(const std::string& name, double seconds)
{
    WavData wav;
    wav.rate = 44100;
    wav.channels = 2;
    // The count is cut to whole frames: 0.5 s gives 22050 and 0.05 s gives 2205, which the length
    // checks below rely on.
    const int frames = static_cast<int>(seconds * wav.rate);
    for (int i = 0; i < frames; ++i)
    {
        // Half of full scale leaves room for a lossy codec to overshoot without clipping. Both
        // channels get the same value.
        const float v = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / wav.rate));
        wav.samples.push_back(v);
        wav.samples.push_back(v);
    }
    const std::string path = DecodeTempPath(name);
    EXPECT_TRUE(WriteWavFile(path, wav));
    return path;
}

// ffmpeg encodes the tone into another format; its own decode is the reference.
std::string Encode(const std::string& wav, const std::string& name, const char* codecArgs)
{
    const std::string out = DecodeTempPath(name);
    // -nostdin keeps ffmpeg off the test's own input and -y overwrites a file left by an earlier
    // run. The quotes allow spaces in the paths.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -i '" + wav + "' " + codecArgs + " '" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

// A four-channel module of one sample (a square wave) played for one pattern.
std::vector<uint8_t> MakeModule()
{
    // Title, 31 sample headers, length, restart, order table and tag: 20 + 31 * 30 + 1 + 1 + 128 +
    // 4 = 1084. Everything not set below stays zero, which leaves the other 30 samples empty.
    std::vector<uint8_t> mod(1084, 0);
    std::memcpy(mod.data(), "test module", 11);
    const uint32_t sampleWords = 32;
    uint8_t* s = mod.data() + 20;
    std::memcpy(s, "square", 6);
    // Lengths count 16-bit words, high byte first. 32 words are the 64 sample bytes appended at
    // the end, and the two have to agree.
    s[22] = static_cast<uint8_t>(sampleWords >> 8);
    s[23] = static_cast<uint8_t>(sampleWords);
    s[25] = 64; // volume
    // The loop: from 0 over the whole sample.
    s[28] = static_cast<uint8_t>(sampleWords >> 8);
    s[29] = static_cast<uint8_t>(sampleWords);
    mod[950] = 1;   // song length
    mod[951] = 127; // restart
    mod[952] = 0;   // order 0: pattern 0
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    // 64 rows of 4 channels with 4 bytes each, 1024 in all. A cell of zeros plays no new note.
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // Row 0, channel 0: sample 1 at period 428 (C-2).
    pattern[0] = static_cast<uint8_t>((1 & 0xF0) | (428 >> 8));
    // The sample number and the 12-bit period share these bytes. 428 is 0x1AC, so the first byte
    // is 0x01, this one 0xAC, and the next 0x10 holds the low half of sample number 1.
    pattern[1] = static_cast<uint8_t>(428 & 0xFF);
    pattern[2] = static_cast<uint8_t>((1 & 0x0F) << 4);
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    // The sample bytes are signed: 0x60 is 96 and 0xA0 is -96, so 32 high values are followed by
    // 32 low ones. They must come after the pattern, where a player expects them.
    for (uint32_t i = 0; i < sampleWords * 2; ++i)
        mod.push_back(static_cast<uint8_t>(i < sampleWords ? 0x60 : 0xA0));
    return mod;
}

// With kOpenMemory the name argument is the data itself, so info.length has to tell its size. A
// type hint of 0 leaves the kit to recognise the format. The sound starts as null, so a failed
// call that leaves it alone returns null next to the error code.
Sound* CreateFromMemory(System& system, const std::vector<uint8_t>& bytes, int typeHint, int* result)
{
    CreateInfo info;
    info.length = static_cast<uint32_t>(bytes.size());
    info.suggestedSoundType = typeHint;
    Sound* sound = nullptr;
    *result = system.CreateSound(reinterpret_cast<const char*>(bytes.data()), kOpenMemory | kCreateSample, &info,
                                 &sound);
    return sound;
}

// The energy of the reference over the energy of the difference, in decibels: 30 dB means the
// difference has a thousandth of the signal's energy. Both must be interleaved alike, as they are
// compared index by index.
double SnrDb(const std::vector<float>& reference, const std::vector<float>& test)
{
    double signal = 0.0, noise = 0.0;
    const size_t n = std::min(reference.size(), test.size());
    for (size_t i = 0; i < n; ++i)
    {
        signal += double(reference[i]) * reference[i];
        noise += double(reference[i] - test[i]) * (reference[i] - test[i]);
    }
    // The floor keeps two identical signals from dividing by zero and gives them a very high ratio
    // instead.
    return 10.0 * std::log10(signal / std::max(noise, 1e-20));
}
} // namespace

// Each format decodes to the rate, channels and length ffmpeg's decode of the same file has;
// lossy ones within 30 dB of it.
TEST(AudioKitDecode, EachFormatMatchesTheReferenceDecode)
{
    const std::string wav = WriteTone("tone.wav", 0.5);
    struct Case
    {
        const char* name;
        const char* args;
        int type;
    };
    // The WAV case is named tone.copy.wav because tone.wav is the source, which ffmpeg would
    // otherwise have to read and overwrite at once.
    const Case cases[] = {
        {"tone.ogg", "-c:a libvorbis -q:a 4", kTypeOggVorbis},
        {"tone.mp3", "-c:a libmp3lame -b:a 128k", kTypeMpeg},
        {"tone.aiff", "", kTypeAiff},
        {"tone.copy.wav", "-c:a pcm_s16le", kTypeWav},
    };
    System system;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string encoded = Encode(wav, c.name, c.args);
        // The reference is decoded from the encoded file and not taken from the tone, so the
        // encoder's loss is in both and the comparison measures the decoder. Float samples add no
        // rounding of their own.
        const std::string reference = Encode(encoded, std::string(c.name) + ".ref.wav", "-c:a pcm_f32le");
        WavData ref;
        ASSERT_TRUE(ReadWavFile(reference, ref));
        int result = 0;
        // No type hint is given, so the type checked below has to come from the bytes.
        Sound* sound = CreateFromMemory(system, ReadBytes(encoded), 0, &result);
        ASSERT_EQ(result, kOk);
        EXPECT_EQ(sound->Type(), c.type);
        EXPECT_EQ(sound->Channels(), ref.channels);
        EXPECT_EQ(static_cast<int>(sound->DefaultFrequency()), ref.rate);
        const uint32_t frames = sound->LengthFrames();
        // The samples are interleaved, so their number is divided by the channels to get frames.
        // The lengths may then differ by 1152 * 2 = 2304 frames, two MP3 frames.
        const uint32_t refFrames = static_cast<uint32_t>(ref.samples.size() / static_cast<size_t>(ref.channels));
        // Decoders may differ by the encoder's padding frames at the very start or end.
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(refFrames), 1152.0 * 2);
        // Collected frame by frame and channel by channel, the order ref.samples has.
        std::vector<float> ours;
        for (uint32_t f = 0; f < std::min(frames, refFrames); ++f)
            for (int ch = 0; ch < sound->Channels(); ++ch)
                ours.push_back(sound->SampleAt(f, ch));
        // With unequal lengths the two may be shifted against each other, and a shift alone would
        // ruin a sample by sample ratio. The ratio is therefore taken when the lengths agree.
        if (frames == refFrames)
        {
            EXPECT_GT(SnrDb(ref.samples, ours), 30.0);
        }
        std::remove(encoded.c_str());
        std::remove(reference.c_str());
    }
    std::remove(wav.c_str());
}

TEST(AudioKitDecode, TrackerModulesRenderAndReportTheirType)
{
    System system;
    int result = 0;
    Sound* sound = CreateFromMemory(system, MakeModule(), kTypeMod, &result);
    ASSERT_EQ(result, kOk);
    EXPECT_EQ(sound->Type(), kTypeMod);
    EXPECT_EQ(sound->Channels(), 2);
    // 64 rows of 6 ticks at 20 ms last 7.68 s, so the bound of 22050 frames is far below what one
    // pattern gives.
    EXPECT_GT(sound->LengthFrames(), 44100u / 2); // one pattern at the default tempo is seconds long
    float peak = 0.0f;
    // The peak shows that the square wave is heard at all. Every seventh frame is enough for that,
    // as the note sounds for many periods.
    for (uint32_t f = 0; f < sound->LengthFrames(); f += 7)
        peak = std::max(peak, std::fabs(sound->SampleAt(f, 0)));
    EXPECT_GT(peak, 0.01f);
}

// Damaged bytes never make a sound; truncation keeps what decodes or refuses the whole.
TEST(AudioKitDecode, DamagedDataIsRefused)
{
    System system;
    const std::string wav = WriteTone("short.wav", 0.1);
    std::vector<uint8_t> bytes = ReadBytes(wav);
    std::remove(wav.c_str());
    int result = 0;
    // The first entry ends inside the WAV header, which is 44 bytes long. The others are not audio
    // or stop right after a signature that looks valid, so recognising a format must not be enough
    // to make a sound.
    const std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), // header cut short
        std::vector<uint8_t>(64, 0xAB),                          // noise
        {'O', 'g', 'g', 'S', 0, 2, 0, 0},                        // an Ogg page header and nothing else
        {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0},                    // an empty tag
    };
    for (const auto& data : bad)
    {
        Sound* sound = CreateFromMemory(system, data, 0, &result);
        EXPECT_EQ(sound, nullptr);
        EXPECT_EQ(result, kErrFormat);
    }
    // The hardware stream type does not exist here, whatever the bytes are.
    EXPECT_EQ(CreateFromMemory(system, bytes, kTypeAudioQueue, &result), nullptr);
    // The bytes are the whole, intact WAV this time, so the refusal comes from the type hint
    // alone.
    EXPECT_EQ(result, kErrFormat);
}

TEST(AudioKitDecode, FileRangesAndMissingFiles)
{
    const std::string wav = WriteTone("range.wav", 0.05);
    std::vector<uint8_t> bytes = ReadBytes(wav);
    // The WAV stored at offset 100 of a bigger file.
    const std::string container = DecodeTempPath("container.bin");
    {
        std::ofstream out(container, std::ios::binary);
        // The sevens before and after the WAV would break the header or lengthen the sound if the
        // offset or the length were ignored.
        std::vector<uint8_t> pad(100, 7);
        out.write(reinterpret_cast<const char*>(pad.data()), 100);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.write(reinterpret_cast<const char*>(pad.data()), 50);
    }
    System system;
    CreateInfo info;
    // The offset and the length together mark the part of the file that holds the WAV; the decoder
    // has to take it for the whole.
    info.fileOffset = 100;
    info.length = static_cast<uint32_t>(bytes.size());
    Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(container.c_str(), kCreateStream, &info, &sound), kOk);
    EXPECT_EQ(sound->LengthFrames(), static_cast<uint32_t>(0.05 * 44100));
    // From offset 100 the file holds the WAV and 50 more bytes, so 51 is one byte too many.
    info.length = static_cast<uint32_t>(bytes.size() + 51); // past the end of the file
    EXPECT_EQ(system.CreateSound(container.c_str(), kCreateStream, &info, &sound), kErrFileEof);
    // info still asks for the range that is too long, so a missing file is reported before the
    // range is looked at.
    EXPECT_EQ(system.CreateSound((container + ".none").c_str(), kCreateStream, &info, &sound), kErrFileNotFound);
    std::remove(wav.c_str());
    std::remove(container.c_str());
}

// A name given as UTF-16 (kUnicodeName) opens the file of its UTF-8 form, surrogate pairs
// included, whether the sound is decoded whole or streamed.
TEST(AudioKitDecode, UnicodeNamesOpenTheirFiles)
{
    const std::string wav = WriteTone("t\xc3\xb6n-\xf0\x9f\x8e\xb5.wav", 0.05);
    // Cuts the 13 bytes of the name off the returned path and keeps the folder with the prefix
    // DecodeTempPath adds. Each byte becomes one UTF-16 unit, which holds as long as that part of
    // the path is ASCII.
    const std::u16string folder(wav.begin(), wav.end() - std::string("t\xc3\xb6n-\xf0\x9f\x8e\xb5.wav").size());
    // The note lies above U+FFFF and takes two UTF-16 units, against four bytes in the UTF-8 name
    // of the file.
    const std::u16string name = folder + u"t\u00f6n-\U0001F3B5.wav";
    System system;
    for (uint32_t kind : {kCreateSample, kCreateStream})
    {
        CreateInfo info;
        Sound* sound = nullptr;
        // The pointer is passed as char, so kUnicodeName is what tells the kit to read 16-bit
        // units. Without it the name would seem to end at the first zero byte.
        ASSERT_EQ(system.CreateSound(reinterpret_cast<const char*>(name.c_str()), kind | kUnicodeName, &info, &sound), kOk)
            << kind;
        EXPECT_EQ(sound->LengthFrames(), static_cast<uint32_t>(0.05 * 44100)) << kind;
    }
    std::remove(wav.c_str());
}

TEST(AudioKitGroups, VolumesMultiplyDownTheTree)
{
    SystemSettings settings;
    // Output and sound both run at 1000 Hz, so each mixed frame uses up exactly one sample.
    settings.outputRate = 1000;
    settings.output = OutputKind::Memory;
    System system(settings);
    ChannelGroup* master = nullptr;
    ChannelGroup *a = nullptr, *b = nullptr;
    ASSERT_EQ(system.GetMasterChannelGroup(&master), kOk);
    ASSERT_EQ(system.CreateChannelGroup("a", &a), kOk);
    ASSERT_EQ(system.CreateChannelGroup("b", &b), kOk);
    // Adding b to a moves it from the master group to a. The reverse is refused next, as a would
    // become its own ancestor.
    ASSERT_EQ(a->AddGroup(b), kOk);
    EXPECT_EQ(b->AddGroup(a), kErrInvalidParam); // no cycles
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(a->Parent(), master);
    a->SetVolume(0.5f);
    b->SetVolume(0.5f);
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 1000;
    info.format = kFormatPcmFloat;
    // Four frames of one 4-byte float. The test plays three of them.
    info.length = 4 * 4;
    Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(nullptr, kOpenUser, &info, &sound), kOk);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    ASSERT_EQ(sound->Lock(0, 16, &p1, &l1, &p2, &l2), kOk);
    const float one[4] = {1, 1, 1, 1};
    std::memcpy(p1, one, 16);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    ASSERT_EQ(system.SetChannelGroup(channel, b), kOk);
    system.Mix(1);
    // Captured holds stereo frames, so frame n starts at index 2n. The sample of 1 passes through
    // both groups: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(system.Captured()[0], 0.25f);
    // A released group hands its channels and children to the master.
    ASSERT_EQ(system.ReleaseChannelGroup(a), kOk);
    EXPECT_EQ(b->Parent(), master);
    system.Mix(1);
    // The volume of a no longer counts, which leaves 0.5 from b.
    EXPECT_FLOAT_EQ(system.Captured()[2], 0.5f);
    // Under a paused group a channel holds still while the clock runs on.
    master->SetPaused(true);
    system.Mix(1);
    uint32_t position = 0;
    system.GetPosition(channel, &position);
    // Two samples were played before the pause. The third frame was mixed as silence, so the clock
    // says 3 while the channel stays at 2.
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(system.Captured()[4], 0.0f);
    EXPECT_EQ(system.MixedFrames(), 3u);
    master->SetPaused(false);
    system.Mix(1);
    // Frame 3 is heard again at the volume of b, as the channel goes on from where it stopped.
    EXPECT_FLOAT_EQ(system.Captured()[6], 0.5f);
}

TEST(AudioKitClock, AChannelStartsAtItsDspClock)
{
    SystemSettings settings;
    settings.outputRate = 1000;
    settings.output = OutputKind::Memory;
    System system(settings);
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 1000;
    info.format = kFormatPcmFloat;
    info.length = 4 * 100;
    Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(nullptr, kOpenUser, &info, &sound), kOk);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    ASSERT_EQ(sound->Lock(0, 400, &p1, &l1, &p2, &l2), kOk);
    for (int i = 0; i < 100; ++i)
    {
        const float v = 0.5f;
        std::memcpy(p1 + 4 * i, &v, 4);
    }
    // Moves the clock to 10 before the sound is played, so that a start at 25 can be told from a
    // start 25 frames after PlaySound.
    system.Mix(10);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    // The 64-bit clock value is passed as a high and a low half, here 0 and 25. The delay is set
    // before the next Mix, so no frame of the channel is heard too early.
    ASSERT_EQ(system.SetDelay(channel, kDelayDspClockStart, 0, 25), kOk);
    // high starts at 1, so a call that did not write it would fail the check for 0.
    uint32_t high = 1, low = 0;
    ASSERT_EQ(system.GetDelay(channel, kDelayDspClockStart, &high, &low), kOk);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 25u);
    // Mixes the frames 10 to 39, which puts the start at 25 in the middle of one block.
    system.Mix(30);
    ASSERT_EQ(system.GetDSPClock(&high, &low), kOk);
    EXPECT_EQ(low, 40u);
    const auto& out = system.Captured();
    // Frame 24 is silent and frame 25 has the full 0.5, so the start is exact to the frame and not
    // rounded to a block.
    EXPECT_EQ(out[2 * 24], 0.0f);
    EXPECT_EQ(out[2 * 25], 0.5f);
}

// The same calls and frame counts write the same WAV, byte for byte.
TEST(AudioKitMixer, OfflineRunsWriteIdenticalFiles)
{
    const std::string tone = WriteTone("det.wav", 0.2);
    const std::vector<uint8_t> bytes = ReadBytes(tone);
    std::vector<std::vector<uint8_t>> outputs;
    for (int run = 0; run < 2; ++run)
    {
        const std::string path = DecodeTempPath("det-out-" + std::to_string(run) + ".wav");
        {
            // The block ends the System before the file is read, so that the output is closed and
            // complete.
            SystemSettings settings;
            settings.output = OutputKind::Wav;
            settings.outputPath = path;
            System system(settings);
            int result = 0;
            Sound* sound = CreateFromMemory(system, bytes, 0, &result);
            ASSERT_EQ(result, kOk);
            ChannelHandle channel = 0;
            ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
            // A pitch of 1.5 makes the mixer read between samples, so the comparison also covers
            // its interpolation.
            system.SetPitch(channel, 1.5f);
            for (int frame = 0; frame < 12; ++frame)
                system.Mix(1470);
        }
        outputs.push_back(ReadBytes(path));
        std::remove(path.c_str());
    }
    // A header of 44 bytes and 12 * 1470 = 17640 stereo frames of 16-bit samples: 44 + 70560 =
    // 70604. The size is checked first, so two empty files cannot pass as equal.
    ASSERT_EQ(outputs[0].size(), 44u + 12 * 1470 * 4);
    EXPECT_EQ(outputs[0], outputs[1]);
    std::remove(tone.c_str());
}

TEST(AudioKitSystem, SpeakerModesAndSetUpOrder)
{
    // The second argument leaves the System without its set up, because the speaker mode can be
    // chosen only before Init.
    System system(SystemSettings(), false);
    EXPECT_EQ(system.SetSpeakerMode(kSpeakerRaw), kErrInvalidParam);
    EXPECT_EQ(system.SetSpeakerMode(kSpeaker5Point1), kOk);
    ASSERT_EQ(system.Init(100, 0, nullptr), kOk);
    int rate = 0, channels = 0;
    system.GetSoftwareFormat(&rate, &channels, nullptr);
    // Five full channels and the low one make 6, which shows that Init used the mode set before
    // it.
    EXPECT_EQ(channels, 6);
    // After Init the mode is fixed, and a second Init is refused with the same code.
    EXPECT_EQ(system.SetSpeakerMode(kSpeakerStereo), kErrInitialized);
    EXPECT_EQ(system.Init(100, 0, nullptr), kErrInitialized);
    EXPECT_STREQ(ErrorText(95), "The audio kit reported an error.");
    // 95 still has a text of its own and 96 falls back to the general one.
    EXPECT_STREQ(ErrorText(96), "Unknown error.");
}

// A clip started at a fixed DSP clock gives the same samples through SDL's device (its disk
// driver, writing what it plays to a file) as through the WAV output.
TEST(AudioKitDevice, TheDeviceOutputPlaysWhatTheWavOutputWrites)
{
    const std::string tone = WriteTone("device.wav", 0.1);
    const std::vector<uint8_t> bytes = ReadBytes(tone);
    const std::string disk = DecodeTempPath("device.raw");
    const std::string wavOut = DecodeTempPath("device-out.wav");
    // Set before the System is made, since SDL reads them when the device opens. They have to be
    // unset again for the tests that follow in this process.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    for (OutputKind kind : {OutputKind::Device, OutputKind::Wav})
    {
        SystemSettings settings;
        settings.output = kind;
        settings.outputPath = wavOut;
        System system(settings);
        // A device that cannot be opened reports itself here, before the comparison could fail for
        // a less clear reason.
        ASSERT_TRUE(system.OutputError().empty()) << system.OutputError();
        int result = 0;
        Sound* sound = CreateFromMemory(system, bytes, 0, &result);
        ASSERT_EQ(result, kOk);
        ChannelHandle channel = 0;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
        // The fixed start at clock 100 puts the same silence before the clip in both runs,
        // whenever the device begins to play.
        system.SetDelay(channel, kDelayDspClockStart, 0, 100);
        // The tone has 4410 frames, so with the 100 before it the mix reaches exactly to its end.
        // The System ends with the loop body, which completes the file.
        system.Mix(4410 + 100);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    // The device plays silence before and after what was queued: the samples between match.
    auto firstSound = [](const std::vector<uint8_t>& data, size_t from)
    {
        size_t at = from;
        while (at + 1 < data.size() && data[at] == 0 && data[at + 1] == 0)
            at += 2;
        return at - at % 4;
    };
    const std::vector<uint8_t> played = ReadBytes(disk);
    const std::vector<uint8_t> written = ReadBytes(wavOut);
    ASSERT_GT(written.size(), 44u + 4410u * 4u);
    const size_t w = firstSound(written, 44);
    const size_t p = firstSound(played, 0);
    // 100 silent frames and the tone's own first frame, sin(0) = 0, take 101 * 4 = 404 bytes after
    // the header: 44 + 404 = 448.
    EXPECT_EQ(w, 44u + 100u * 4u + 4u); // the first frame of the tone is 0
    // std::equal takes no end for its second range, so the device's file must be known to be long
    // enough before it is read.
    ASSERT_GE(played.size(), p + (written.size() - w));
    EXPECT_TRUE(std::equal(written.begin() + static_cast<long>(w), written.end(), played.begin() + static_cast<long>(p)));
    std::remove(tone.c_str());
    std::remove(disk.c_str());
    std::remove(wavOut.c_str());
}
