/*
 * Sets up, repairs and evaluates a gradient whose colour and alpha keys have separate times but
 * share one array of slots. FixUpAfterRead brings loaded counts into the range 2 to 8.
 * BuildEvaluationCache then merges both sets of times into one sorted table and evaluates colour
 * and alpha at each merged time, using FindSegment for the position and Lerp8 for the blend.
 */
#include "Runtime/Core/Gradient.h"

#include <algorithm>
#include <cstring>

#include "base/Logging.h"

void Gradient::Construct()
{
    // Clears the unused slots too, because TransferWrite stores all eight whatever the counts are.
    std::memset(m_Keys, 0, sizeof(m_Keys));
    std::memset(m_ColorTimes, 0, sizeof(m_ColorTimes));
    std::memset(m_AlphaTimes, 0, sizeof(m_AlphaTimes));
    m_Keys[0] = ColorRGBA32{255, 255, 255, 255};
    m_Keys[1] = ColorRGBA32{255, 255, 255, 255};
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::FixUpAfterRead()
{
    // Counts past the key arrays would index outside them.
    if (m_NumColorKeys > kMaxKeys || m_NumAlphaKeys > kMaxKeys)
    {
        WarningStringMsg("Gradient has %d colour keys and %d alpha keys; at most %d of each are used",
                         m_NumColorKeys, m_NumAlphaKeys, (int)kMaxKeys);
        m_NumColorKeys = std::min<uint8_t>(m_NumColorKeys, kMaxKeys);
        m_NumAlphaKeys = std::min<uint8_t>(m_NumAlphaKeys, kMaxKeys);
    }
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        // Only R, G and B are copied, since the A of slot 1 belongs to the alpha keys. The single
        // colour then spans the whole time range.
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

namespace
{
int ClampTime(int t, int low, int high)
{
    if (t < low)
        return low;
    if (t > high)
        return high;
    return t;
}

// First segment k whose end time reaches t, with its 8-bit fraction (256 at the end); -1 when none.
int FindSegment(const uint16_t* times, int count, int t, int& fraction)
{
    for (int k = 0; k + 1 < count; ++k)
    {
        if (times[k + 1] >= t)
        {
            int length = times[k + 1] - times[k];
            if (length == 0)
                length = 1;
            // The product can reach 65535 * 65536, which overflows 32 bits, hence the 64-bit step.
            // In a segment from 0 to 65535, t = 32768 gives 32768 / 256 = 128, and t = 65535 gives
            // 256, which yields the end key exactly.
            fraction = static_cast<int>((static_cast<int64_t>(t - times[k]) * 65536 / length) / 256);
            return k;
        }
    }
    return -1;
}

// a + (b - a) * f / 256 rounded down, as the packed two-channel word arithmetic gives it.
uint8_t Lerp8(uint8_t a, uint8_t b, int fraction)
{
    // The shift rounds towards minus infinity, so falling values round down as well: from 10 to 5
    // at 128, -640 >> 8 is -3 and the result is 7.
    return static_cast<uint8_t>((a + (((b - a) * fraction) >> 8)) & 0xFF);
}
}

void Gradient::BuildEvaluationCache(GradientEvaluationCache& cache) const
{
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);

    uint32_t times[GradientEvaluationCache::kMaxKeys];
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = m_AlphaTimes[i];
    std::sort(times, times + count);
    // Times shared by colour and alpha collapse into one entry: colour times 0 and 65535 with
    // alpha times 0, 20000 and 65535 leave three.
    count = static_cast<int>(std::unique(times, times + count) - times);

    std::memset(&cache, 0, sizeof(cache));
    for (int i = 0; i < count; ++i)
    {
        uint8_t* out = cache.colors[i];
        const int t = static_cast<int>(times[i]);

        int fraction = 0;
        const int colorT = colorCount > 0 ? ClampTime(t, m_ColorTimes[0], m_ColorTimes[colorCount - 1]) : t;
        const int k = FindSegment(m_ColorTimes, colorCount, colorT, fraction);
        // Fewer than two colour keys form no segment, so the entry falls back to opaque white.
        if (k < 0)
        {
            out[0] = out[1] = out[2] = out[3] = 255;
        }
        else
        {
            const ColorRGBA32& a = m_Keys[k];
            const ColorRGBA32& b = m_Keys[k + 1];
            out[0] = Lerp8(a.r, b.r, fraction);
            out[1] = Lerp8(a.g, b.g, fraction);
            out[2] = Lerp8(a.b, b.b, fraction);
            out[3] = Lerp8(a.a, b.a, fraction);
        }

        // Replaces the alpha interpolated along the colour times with one taken along the alpha
        // times; with fewer than two alpha keys the earlier value stays.
        if (alphaCount >= 2)
        {
            const int alphaT = ClampTime(t, m_AlphaTimes[0], m_AlphaTimes[alphaCount - 1]);
            const int j = FindSegment(m_AlphaTimes, alphaCount, alphaT, fraction);
            if (j >= 0)
                out[3] = Lerp8(m_Keys[j].a, m_Keys[j + 1].a, fraction);
        }

        cache.times[i] = times[i];
        if (i > 0)
        {
            uint32_t length = times[i] - times[i - 1];
            if (length == 0)
                length = 1;
            // The + 1 makes a full segment length times its reciprocal exceed 2^24 despite the
            // truncating division. For length 65535 the entry is 256 + 1 = 257.
            cache.reciprocals[i - 1] = 16777216u / length + 1;
        }
    }
    cache.count = count;
}
