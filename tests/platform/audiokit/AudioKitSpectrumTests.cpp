// A channel's latest output and its spectrum against numpy's FFT with the same window, and
// user sounds filled through a reader with their position callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace
{
using namespace AudioKit;

// The output runs at the rate of the test sounds, so stored samples reach the mix without
// interpolation.
SystemSettings SpectrumSettings()
{
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 2;
    settings.output = OutputKind::Memory;
    return settings;
}

// A mono float sound of a 1 kHz sine plus a 2.5 kHz one at a third of its level.
Sound* TwoTones(System& system)
{
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 8000;
    info.format = kFormatPcmFloat;
    // One second of sound. The tests mix at most 4096 frames of it, so the end is never reached.
    info.length = 8000 * 4;
    Sound* sound = nullptr;
    EXPECT_EQ(system.CreateSound(nullptr, kOpenUser | k2D, &info, &sound), kOk);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    EXPECT_EQ(sound->Lock(0, info.length, &p1, &l1, &p2, &l2), kOk);
    for (uint32_t i = 0; i < l1 / 4; ++i)
    {
        const double t = i / 8000.0;
        // The peaks add up to at most 0.666. Over 512 points both tones fall on whole bins, 1000 /
        // 15.625 = 64 and 2500 / 15.625 = 160.
        const float v = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * t) + 0.166 * std::sin(2 * M_PI * 2500 * t));
        std::memcpy(p1 + 4 * i, &v, 4);
    }
    return sound;
}

// numpy's magnitudes |rfft(x * w)| / count of the samples under the window, as text lines.
std::vector<double> NumpySpectrum(const std::vector<float>& samples, const char* window, int count)
{
    // The program is handed to the shell in single quotes, so neither it nor a window expression
    // may contain one. Samples are written with the stream's six significant digits; below 1 that
    // shifts a bin by no more than about 1e-6, well under the 1e-5 the test allows.
    std::ostringstream program;
    program << "import numpy as np,sys;x=np.array([" ;
    for (size_t i = 0; i < samples.size(); ++i)
        program << (i ? "," : "") << samples[i];
    // For 512 real samples rfft gives 257 bins, and the cut to count drops the last. Dividing by
    // count, half the samples, makes a sine on a whole bin show its own amplitude under the flat
    // window: 0.5 in bin 64.
    program << "]);n=len(x);w=" << window << ";s=np.abs(np.fft.rfft(x*w))[:" << count << "]/" << count
            << ";sys.stdout.write(\" \".join(repr(float(v)) for v in s))";
    // Debian's interpreter: it has the numpy that scripts/setup.sh installs.
    const std::string command = "/usr/bin/python3 -c '" + program.str() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "python3 with numpy is needed for the spectrum reference";
    std::string text;
    if (pipe != nullptr)
    {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
            text.append(buffer, n);
        // The exit status is non-zero when Python fails to start or the program stops with an
        // error, such as a missing numpy.
        EXPECT_EQ(pclose(pipe), 0) << "python3 with numpy is needed for the spectrum reference";
    }
    std::istringstream in(text);
    // A failed run leaves this empty or short, which the caller catches by checking the size
    // before it compares bins.
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// The callbacks are plain functions that get no pointer to the test, so what they record lives
// here and has to be reset by the test that uses it.
int SpectrumReaderCalls = 0;
std::vector<uint32_t> SpectrumPositions;
// The size is in bytes, so each call writes bytes / 4 floats.
int FillQuarter(Sound*, void* data, uint32_t bytes)
{
    ++SpectrumReaderCalls;
    const float quarter = 0.25f;
    for (uint32_t i = 0; i < bytes / 4; ++i)
        std::memcpy(static_cast<uint8_t*>(data) + 4 * i, &quarter, 4);
    return kOk;
}
int HearPosition(Sound*, int, uint32_t position, int unit)
{
    EXPECT_EQ(unit, kTimeUnitPcm);
    SpectrumPositions.push_back(position);
    return kOk;
}
} // namespace

TEST(AudioKitSpectrum, WaveDataIsTheChannelsShareOfTheMix)
{
    System system(SpectrumSettings());
    Sound* sound = TwoTones(system);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    system.SetPan(channel, -1.0f);
    system.Mix(3000);
    std::vector<float> left(1024), right(1024);
    ASSERT_EQ(system.GetWaveData(channel, left.data(), 1024, 0), kOk);
    ASSERT_EQ(system.GetWaveData(channel, right.data(), 1024, 1), kOk);
    const std::vector<float>& out = system.Captured();
    // The latest 1024 of 3000 frames are frames 1976 to 2999; the left output sits at the even
    // places of the interleaved capture.
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ(left[static_cast<size_t>(i)], out[static_cast<size_t>((3000 - 1024 + i) * 2)]) << i;
    double rightEnergy = 0.0;
    for (float v : right)
        rightEnergy += std::fabs(v);
    EXPECT_LT(rightEnergy, 1e-3) << "panned hard left";
    EXPECT_EQ(system.GetWaveData(channel, left.data(), 1024, 2), kErrInvalidParam) << "no third output channel";
    // kWaveFrames is the most that can be asked for; one more is refused, not shortened.
    EXPECT_EQ(system.GetWaveData(channel, left.data(), System::kWaveFrames + 1, 0), kErrInvalidParam);
    EXPECT_EQ(system.GetWaveData(channel + 100, left.data(), 16, 0), kErrInvalidHandle);
}

TEST(AudioKitSpectrum, SpectraMatchNumpyUnderEachWindow)
{
    System system(SpectrumSettings());
    Sound* sound = TwoTones(system);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    system.Mix(4096);
    constexpr int kCount = 256;
    // A spectrum of 256 bins is taken over the latest 512 samples. Nothing may be mixed between
    // this read and the GetSpectrum calls, or numpy would be given other samples than the kit
    // used.
    std::vector<float> wave(2 * kCount);
    ASSERT_EQ(system.GetWaveData(channel, wave.data(), 2 * kCount, 0), kOk);
    struct Case
    {
        // The window's number as GetSpectrum takes it, paired with the numpy expression for the
        // same curve, in which n is the number of samples.
        int window;
        const char* numpy;
    };
    // The symmetric windows over n samples (numpy's own for Hamming, Hann and Blackman).
    const Case cases[] = {
        {0, "np.ones(n)"},
        {1, "1-np.abs(2*np.arange(n)/(n-1)-1)"},
        {2, "np.hamming(n)"},
        {3, "np.hanning(n)"},
        {4, "np.blackman(n)"},
        {5, "0.35875-0.48829*np.cos(2*np.pi*np.arange(n)/(n-1))+0.14128*np.cos(4*np.pi*np.arange(n)/(n-1))"
            "-0.01168*np.cos(6*np.pi*np.arange(n)/(n-1))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.window);
        std::vector<float> spectrum(kCount);
        ASSERT_EQ(system.GetSpectrum(channel, spectrum.data(), kCount, 0, c.window), kOk);
        const std::vector<double> reference = NumpySpectrum(wave, c.numpy, kCount);
        ASSERT_EQ(reference.size(), static_cast<size_t>(kCount));
        for (int k = 0; k < kCount; ++k)
            ASSERT_NEAR(spectrum[static_cast<size_t>(k)], reference[static_cast<size_t>(k)], 1e-5) << "bin " << k;
        // 512 points at 8 kHz: 15.625 Hz a bin; 1 kHz is bin 64.
        EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 64);
    }
    // Filled with a marker value so that the last check can show a refused call leaves the buffer
    // alone.
    std::vector<float> refused(100, 9.0f);
    EXPECT_EQ(system.GetSpectrum(channel, refused.data(), 100, 0, 3), kErrInvalidParam) << "not a power of two";
    // A count of 64 is valid in itself, so the window number alone causes the refusal.
    EXPECT_EQ(system.GetSpectrum(channel, refused.data(), 64, 0, 6), kErrInvalidParam) << "no window 6";
    EXPECT_EQ(refused[0], 9.0f);
}

TEST(AudioKitSpectrum, AReaderFillsAUserSoundBlockByBlock)
{
    System system(SpectrumSettings());
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 8000;
    info.format = kFormatPcmFloat;
    info.length = 5000 * 4;
    info.pcmReadCallback = &FillQuarter;
    info.pcmSetPositionCallback = &HearPosition;
    // The reset has to come before CreateSound, since a user sound that isn't a stream is filled
    // while it is being created.
    SpectrumReaderCalls = 0;
    SpectrumPositions.clear();
    Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(nullptr, kOpenUser | k2D, &info, &sound), kOk);
    // The 20000 bytes go out as 16384 and then 3616.
    EXPECT_EQ(SpectrumReaderCalls, 2) << "4,096 floats, then the 904 left";
    EXPECT_EQ(sound->SampleAt(0, 0), 0.25f);
    EXPECT_EQ(sound->SampleAt(4999, 0), 0.25f);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    ASSERT_EQ(system.SetPosition(channel, 1200), kOk);
    // Starting to play reports position 0 and the move reports 1200. Filling the sound at creation
    // reported nothing.
    EXPECT_EQ(SpectrumPositions, (std::vector<uint32_t>{0, 1200}));
}
