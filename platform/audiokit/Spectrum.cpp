// A channel's latest output and its magnitude spectrum (FFTW's real transform).
#include <fftw3.h>

#include <cmath>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace AudioKit
{
namespace
{
constexpr double kSpectrumPi = 3.14159265358979323846;

// The window's weight of sample n of N.
double SpectrumWindow(int window, int n, int size)
{
    // x runs from 0 to 1 with both ends included, so each window is symmetric. The division needs
    // a size of at least 2; GetSpectrum passes 128 or more.
    const double x = static_cast<double>(n) / static_cast<double>(size - 1);
    switch (window)
    {
    case 1:
        // A triangle: 0 at both ends and 1 in the middle.
        return 1.0 - std::fabs(2.0 * x - 1.0);
    case 2:
        // The Hamming window, which drops to 0.08 at the ends, not to zero.
        return 0.54 - 0.46 * std::cos(2.0 * kSpectrumPi * x);
    case 3:
        return 0.5 - 0.5 * std::cos(2.0 * kSpectrumPi * x);
    case 4:
        return 0.42 - 0.5 * std::cos(2.0 * kSpectrumPi * x) + 0.08 * std::cos(4.0 * kSpectrumPi * x);
    case 5:
        return 0.35875 - 0.48829 * std::cos(2.0 * kSpectrumPi * x) + 0.14128 * std::cos(4.0 * kSpectrumPi * x) -
               0.01168 * std::cos(6.0 * kSpectrumPi * x);
    default:
        return 1.0;
    }
}
} // namespace

int System::GetWaveData(ChannelHandle channel, float* out, int count, int outputChannel) const
{
    const Channel* c = Find(channel);
    if (c == nullptr)
        return kErrInvalidHandle;
    const int outChannels = m_Settings.outputChannels;
    if (out == nullptr || count < 0 || count > kWaveFrames || outputChannel < 0 || outputChannel >= outChannels ||
        c->wave.empty())
        return kErrInvalidParam;
    // The ring holds interleaved samples, so dividing by the channel count gives frames. Adding
    // frames before subtracting count keeps the unsigned sum below from wrapping while count is no
    // more than frames.
    const size_t frames = c->wave.size() / static_cast<size_t>(outChannels);
    // The oldest wanted frame sits count frames before the ring's write position.
    const size_t first = (c->waveAt / static_cast<size_t>(outChannels) + frames - static_cast<size_t>(count)) % frames;
    for (int i = 0; i < count; ++i)
    {
        // With 16 frames, the write position at frame 4 and a count of 8, first is 12 and the copy
        // takes frames 12 to 15, then 0 to 3.
        const size_t frame = (first + static_cast<size_t>(i)) % frames;
        out[i] = c->wave[frame * static_cast<size_t>(outChannels) + static_cast<size_t>(outputChannel)];
    }
    return kOk;
}

int System::GetSpectrum(ChannelHandle channel, float* out, int count, int outputChannel, int window) const
{
    // A power of two shares no bit with the number below it: 96 & 95 is 64, so 96 is refused.
    if (count < 64 || count > 8192 || (count & (count - 1)) != 0 || window < 0 || window > 5)
        return kErrInvalidParam;
    // A real transform of 2 * count samples yields count + 1 bins. For 64 that is 128 samples and
    // bins 0 to 64, of which the last is not handed out.
    const int size = count * 2;
    std::vector<float> wave(static_cast<size_t>(size));
    const int result = GetWaveData(channel, wave.data(), size, outputChannel);
    if (result != kOk)
        return result;
    double* input = fftw_alloc_real(static_cast<size_t>(size));
    fftw_complex* bins = fftw_alloc_complex(static_cast<size_t>(count + 1));
    // The plan is made before the input is filled because planning may, with other flags than this
    // one, overwrite the arrays.
    fftw_plan plan = fftw_plan_dft_r2c_1d(size, input, bins, FFTW_ESTIMATE);
    for (int n = 0; n < size; ++n)
        input[n] = static_cast<double>(wave[static_cast<size_t>(n)]) * SpectrumWindow(window, n, size);
    fftw_execute(plan);
    // Dividing by half the transform size brings a full-scale sine that sits exactly on a bin to
    // 1.0 when no window is applied.
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<float>(std::hypot(bins[k][0], bins[k][1]) / static_cast<double>(count));
    fftw_destroy_plan(plan);
    fftw_free(bins);
    fftw_free(input);
    return kOk;
}
} // namespace AudioKit
