// The demo's clips decoded by the kit against ffmpeg's decode of the same files: the same
// length, rate and channel count, and for the lossy ones samples within 30 dB SNR. The files
// are encoded as the demo build encodes them (the tone as a 16-bit WAV, the chime as stereo
// Ogg Vorbis, the step as mono MP3); the tracker loop is the builder's own module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"
#include "tools/demodata/SquareModule.h"

namespace
{
std::string DecodeTemp(const std::string& name)
{
    return (TestProcessTempDir() / ("kit_ffmpeg_" + std::to_string(getpid()) + "_" + name)).string();
}

bool RunFfmpeg(const std::string& arguments)
{
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

struct Decoded
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
};

// ffmpeg's decode as interleaved floats; its rate and channels from ffprobe-free probing by
// decoding to a WAV first.
Decoded FfmpegDecode(const std::string& path)
{
    Decoded out;
    const std::string wav = path + ".ref.wav";
    if (!RunFfmpeg("-i '" + path + "' -c:a pcm_f32le '" + wav + "'"))
        return out;
    AudioKit::WavData data;
    if (!AudioKit::ReadWavFile(wav, data))
        return out;
    out.rate = data.rate;
    out.channels = data.channels;
    out.samples = std::move(data.samples);
    return out;
}

Decoded KitDecode(const std::string& path)
{
    Decoded out;
    AudioKit::System system;
    AudioKit::Sound* sound = nullptr;
    if (system.CreateSound(path.c_str(), AudioKit::kCreateSample, nullptr, &sound) != AudioKit::kOk || sound == nullptr)
        return out;
    out.rate = static_cast<int>(sound->DefaultFrequency());
    out.channels = sound->Channels();
    for (uint32_t f = 0; f < sound->LengthFrames(); ++f)
        for (int c = 0; c < out.channels; ++c)
            out.samples.push_back(sound->SampleAt(f, c));
    return out;
}

double SnrDecibels(const std::vector<float>& reference, const std::vector<float>& test)
{
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < reference.size() && i < test.size(); ++i)
    {
        signal += static_cast<double>(reference[i]) * reference[i];
        const double d = static_cast<double>(reference[i]) - test[i];
        noise += d * d;
    }
    return noise > 0.0 ? 10.0 * std::log10(signal / noise) : 200.0;
}
} // namespace

TEST(KitDecodeAgainstFfmpeg, EachDemoClipDecodesLikeFfmpeg)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* encode; // ffmpeg arguments after the input
        const char* source;
        bool lossy;
    };
    const Case cases[] = {
        {"tone", "tone.wav", "-c:a pcm_s16le", "aevalsrc=exprs=0.5*sin(2*PI*440*t):s=44100:d=1.0", false},
        {"chime", "chime.ogg", "-c:a libvorbis -q:a 4 -bitexact -map_metadata -1",
         "aevalsrc=exprs=0.4*sin(2*PI*880*t)*exp(-2.5*t)|0.4*sin(2*PI*1320*t)*exp(-2.5*t):s=44100:d=1.5", true},
        {"step", "step.mp3", "-c:a libmp3lame -b:a 96k -bitexact -map_metadata -1 -id3v2_version 0 -write_xing 0",
         "aevalsrc=exprs=0.5*sin(2*PI*110*t)*exp(-12*t):s=44100:d=0.4", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = DecodeTemp(c.file);
        ASSERT_TRUE(RunFfmpeg(std::string("-f lavfi -i \"") + c.source + "\" " + c.encode + " '" + path + "'"))
            << "ffmpeg is needed to encode the demo clips";
        const Decoded reference = FfmpegDecode(path);
        ASSERT_GT(reference.rate, 0) << "ffmpeg could not decode " << path;
        const Decoded kit = KitDecode(path);
        ASSERT_GT(kit.rate, 0) << "the kit could not decode " << path;
        EXPECT_EQ(kit.rate, reference.rate);
        EXPECT_EQ(kit.channels, reference.channels);
        EXPECT_EQ(kit.samples.size(), reference.samples.size()) << "the same length";
        const double snr = SnrDecibels(reference.samples, kit.samples);
        std::printf("%s: %zu frames, SNR %.1f dB\n", c.name, kit.samples.size() / static_cast<size_t>(kit.channels), snr);
        EXPECT_GE(snr, c.lossy ? 30.0 : 90.0);
    }
}

TEST(KitDecodeAgainstFfmpeg, TheTrackerLoopRendersLikeFfmpeg)
{
    const std::string path = DecodeTemp("loop.mod");
    {
        const std::vector<uint8_t> module = demodata::SquareModule();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    }
    const Decoded kit = KitDecode(path);
    ASSERT_GT(kit.rate, 0) << "the kit could not decode " << path;
    // ffmpeg renders modules at 48 kHz unless told the kit's rate.
    const std::string wav = path + ".ref.wav";
    ASSERT_TRUE(RunFfmpeg("-sample_rate " + std::to_string(kit.rate) + " -i '" + path + "' -c:a pcm_f32le '" + wav + "'"))
        << "ffmpeg could not render " << path;
    AudioKit::WavData reference;
    ASSERT_TRUE(AudioKit::ReadWavFile(wav, reference));
    EXPECT_EQ(kit.rate, reference.rate);
    EXPECT_EQ(kit.channels, reference.channels);
    EXPECT_EQ(kit.samples.size(), reference.samples.size()) << "one pass of the song, the same length";
    const double snr = SnrDecibels(reference.samples, kit.samples);
    std::printf("loop: %zu frames, SNR %.1f dB\n", kit.samples.size() / static_cast<size_t>(kit.channels), snr);
    EXPECT_GE(snr, 30.0);
}
