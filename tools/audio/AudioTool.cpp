// movra-audio: sound files as the audio kit sees them.
//   movra-audio info FILE          type, format, channels, rate and length of the decoded sound
//   movra-audio probe WAV [SECONDS] per window (1 s by default) each channel's RMS and the
//                                  strongest frequency of its spectrum
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"
#include "tools/ToolCommandLine.h"

// Prints facts about a sound file: either the properties of the decoded sound, or the level and
// strongest frequency of a WAV, window by window. main checks the arguments and hands over to
// Info, which loads the file into memory and decodes it, or to Probe, which runs one Fourier
// transform for each channel of each window. Results go to standard output and errors to standard
// error, and the value either one returns becomes the exit status.
constexpr char kUsage[] = "usage: movra-audio info FILE\n       movra-audio probe WAV [WINDOW_SECONDS]\n";

namespace
{
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

const char* TypeName(int type)
{
    switch (type)
    {
    case AudioKit::kTypeAiff:
        return "aiff";
    case AudioKit::kTypeIt:
        return "it";
    case AudioKit::kTypeMod:
        return "mod";
    case AudioKit::kTypeMpeg:
        return "mpeg";
    case AudioKit::kTypeOggVorbis:
        return "oggvorbis";
    case AudioKit::kTypeRaw:
        return "raw";
    case AudioKit::kTypeS3m:
        return "s3m";
    case AudioKit::kTypeWav:
        return "wav";
    case AudioKit::kTypeXm:
        return "xm";
    default:
        return "unknown";
    }
}

// Fails only when the file cannot be opened. An empty file gives true and no bytes, leaving the
// decoder to judge it.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Info(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes))
    {
        std::fprintf(stderr, "movra-audio: cannot open %s\n", path.c_str());
        return 1;
    }
    AudioKit::DecodedAudio decoded;
    std::string error;
    if (!AudioKit::DecodeSound(bytes.data(), bytes.size(), 0, decoded, &error))
    {
        std::fprintf(stderr, "movra-audio: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // The sample count covers all channels together: 88200 samples in 2 channels are 44100 frames,
    // which last 1.000 s at a rate of 44100.
    const size_t frames = decoded.samples.size() / static_cast<size_t>(decoded.channels);
    std::printf("type %s\nformat pcmfloat\nchannels %d\nrate %d\nframes %zu\nlength %.3f s\n",
                TypeName(decoded.type), decoded.channels, decoded.rate, frames,
                static_cast<double>(frames) / decoded.rate);
    return 0;
}

int Probe(const std::string& path, double windowSeconds)
{
    AudioKit::WavData wav;
    std::string error;
    if (!AudioKit::ReadWavFile(path, wav, &error))
    {
        std::fprintf(stderr, "movra-audio: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // The fraction of a frame is cut off. Below two frames the spectrum would have no bin besides
    // the constant one, which the peak search skips.
    const size_t window = static_cast<size_t>(windowSeconds * wav.rate);
    if (window < 2)
    {
        std::fprintf(stderr, "movra-audio: the window is shorter than two samples\n");
        return 1;
    }
    const size_t channels = static_cast<size_t>(wav.channels);
    const size_t frames = wav.samples.size() / channels;
    std::vector<double> in(window);
    // A transform of n real samples yields n/2 + 1 bins, so a window of 8 needs 5. Memory from
    // fftw_malloc must go back through fftw_free.
    fftw_complex* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (window / 2 + 1)));
    // The plan is tied to these two buffers and is run again for each channel and window, so `in`
    // must not be resized while it exists.
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(window), in.data(), out, FFTW_ESTIMATE);
    std::printf("rate %d channels %zu frames %zu window %zu\n", wav.rate, channels, frames, window);
    for (size_t start = 0; start < frames; start += window)
    {
        // The last window may be short: 2500 frames with a window of 1000 give counts of 1000,
        // 1000 and 500.
        const size_t count = std::min(window, frames - start);
        std::printf("%.3f s", static_cast<double>(start) / wav.rate);
        for (size_t ch = 0; ch < channels; ++ch)
        {
            double sum = 0.0;
            for (size_t i = 0; i < window; ++i)
            {
                // A Hann window keeps the peak of a tone in its own bin; a short last window
                // is padded with silence.
                const double v = i < count ? wav.samples[(start + i) * channels + ch] : 0.0;
                // The RMS is taken from the plain sample, before the Hann factor lowers it.
                sum += v * v;
                in[i] = v * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(window)));
            }
            fftw_execute(plan);
            size_t best = 0;
            double bestPower = 0.0;
            // Bin 0 is left out so that a constant offset in the signal is not reported as its
            // peak. Of equally strong bins the lowest wins, and silence leaves the power at 0.
            for (size_t k = 1; k <= window / 2; ++k)
            {
                const double power = out[k][0] * out[k][0] + out[k][1] * out[k][1];
                if (power > bestPower)
                {
                    bestPower = power;
                    best = k;
                }
            }
            // Divided by the real frames, not the window, so the padding of a short last window
            // does not lower the level.
            const double rms = std::sqrt(sum / static_cast<double>(count));
            // Bins lie rate / window apart: at 48000 Hz with a window of 24000 that is 2 Hz, so
            // bin 220 means 440.0 Hz. Longer windows give finer steps. A silent channel prints
            // 0.0.
            const double frequency = bestPower > 0.0 ? static_cast<double>(best) * wav.rate / window : 0.0;
            std::printf("  ch%zu rms %.4f peak %.1f Hz", ch, rms, frequency);
        }
        std::printf("\n");
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // A status of 0 or more ends the program here; a negative one means the arguments are still to
    // be handled.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-audio", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "info" && argc == 3)
        return Info(argv[2]);
    if (command == "probe" && (argc == 3 || argc == 4))
    {
        const double seconds = argc == 4 ? std::atof(argv[3]) : 1.0;
        // atof gives 0 for text that is no number, which this refuses. Writing the test in the
        // negative also catches NaN, for which both comparisons are false.
        if (!(seconds > 0.0 && seconds <= 60.0))
        {
            std::fprintf(stderr, "movra-audio: the window must be from 0 to 60 seconds\n");
            return 2;
        }
        return Probe(argv[2], seconds);
    }
    return movra::tools::RefuseArguments("movra-audio", kUsage, argc, argv, {"info", "probe"});
}
