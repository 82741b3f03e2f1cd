/*
 * Packs a rotation curve into three bit streams, unpacks it again, and moves the packed form
 * through the serializers. Compression sends the key times, values and slopes to separate packers.
 * Decompression first checks that the three streams agree on the key count, then rebuilds the keys
 * in a local curve and moves it to the caller at the end. No flag records the slope layout: the
 * stream's length, four or eight floats per key, tells the reader which one was written.
 */
#include "Runtime/Meshes/CompressedRotationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const int kSlopeBits = 6;

// The comparison is exact, so a single differing component in one key makes the whole curve store
// both slope sets. A NaN component is unequal to itself and has the same effect.
bool SlopesEqual(const QuaternionKeyframe& key)
{
    return key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y && key.inSlope.z == key.outSlope.z &&
           key.inSlope.w == key.outSlope.w;
}
} // namespace

void PackKeyTimes(PackedBitVector& times, const QuaternionAnimationCurve& curve)
{
    // Starting from 0 makes t0 either 0 or the most negative key time. Keys at -0.5, 0 and 1.25
    // give t0 = -0.5, hundredths 0, 50 and 175, and differences 0, 50 and 125.
    float t0 = 0.0f;
    for (const QuaternionKeyframe& key : curve.keys)
        t0 = std::min(t0, key.time);
    std::vector<uint32_t> differences(curve.keys.size());
    uint32_t previous = 0;
    for (size_t i = 0; i < curve.keys.size(); ++i)
    {
        // Saturates: a time past 2^32 hundredths (about 497 days) has no 32-bit form.
        const float hundredths = std::floor((curve.keys[i].time - t0) * 100.0f);
        // The negated test also sends NaN to 0, since NaN fails the comparison. The cast is
        // reached only by values that fit in 32 bits.
        const uint32_t h = !(hundredths > 0.0f)          ? 0u
                           : hundredths >= 4294967296.0f ? UINT32_MAX
                                                         : static_cast<uint32_t>(hundredths);
        // Keys out of time order make this wrap modulo 2^32; the running sum in UnpackKeyTimes
        // wraps the same way and lands on h again.
        differences[i] = h - previous;
        previous = h;
    }
    times.PackInts(differences.data(), static_cast<int>(differences.size()));
}

void UnpackKeyTimes(const PackedBitVector& times, QuaternionAnimationCurve& curve)
{
    std::vector<uint32_t> differences(times.m_NumItems);
    times.UnpackInts(differences.data());
    curve.keys.resize(differences.size());
    uint32_t sum = 0;
    for (size_t i = 0; i < differences.size(); ++i)
    {
        sum += differences[i];
        // The product is formed in double because a float holds whole numbers exactly only up to
        // 2^24.
        curve.keys[i].time = static_cast<float>(static_cast<double>(sum) * 0.01);
    }
}

void CompressRotationCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& curve)
{
    const std::vector<QuaternionKeyframe>& keys = curve.curve.keys;
    const int count = static_cast<int>(keys.size());
    PackKeyTimes(compressed.m_Times, curve.curve);

    std::vector<Quaternionf> values(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        values[i] = keys[i].value;
    compressed.m_Values.PackQuaternions(values.data(), count);

    const bool shared = std::all_of(keys.begin(), keys.end(), SlopesEqual);
    std::vector<float> slopes;
    slopes.reserve(keys.size() * (shared ? 4 : 8));
    // The in slopes of the whole curve come first and the out slopes follow as a second block,
    // which is the layout DecompressRotationCurve indexes.
    for (const QuaternionKeyframe& key : keys)
        slopes.insert(slopes.end(), {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w});
    if (!shared)
        for (const QuaternionKeyframe& key : keys)
            slopes.insert(slopes.end(), {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w});
    compressed.m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), static_cast<int>(slopes.size()), kSlopeBits,
                                   false);

    compressed.m_PreInfinity = curve.curve.preInfinity;
    compressed.m_PostInfinity = curve.curve.postInfinity;
    compressed.m_Path = curve.path;
}

bool DecompressRotationCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve)
{
    // The 4ull and 8ull factors below keep the size checks in 64 bits. In 32 bits a damaged count
    // of 2^30 would give 4 * 2^30 = 0 and match an empty stream.
    const uint32_t count = compressed.m_Times.m_NumItems;
    const uint32_t slopeItems = compressed.m_Slopes.m_NumItems;
    // Stored curves come from outside: counts that disagree would read past the streams.
    if (compressed.m_Values.m_NumItems != count || compressed.m_Values.m_Data.size() < 4ull * count ||
        (slopeItems != 4ull * count && slopeItems != 8ull * count) ||
        !compressed.m_Times.IsConsistent() || !compressed.m_Values.IsConsistent() ||
        !compressed.m_Slopes.IsConsistent())
        return false;
    QuaternionAnimationCurve restored;
    UnpackKeyTimes(compressed.m_Times, restored);
    std::vector<Quaternionf> values(count);
    compressed.m_Values.UnpackQuaternions(values.data());
    std::vector<float> slopes(slopeItems);
    compressed.m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float), 0, -1);
    // With 3 keys, 24 slopes put the out block at 12, so key 1 reads in slopes 4 to 7 and out
    // slopes 16 to 19. With 12 slopes the base is 0 and both sides read the same four floats.
    const size_t outBase = slopeItems == 8ull * count ? 4ull * count : 0;
    for (size_t i = 0; i < count; ++i)
    {
        QuaternionKeyframe& key = restored.keys[i];
        key.value = values[i];
        const float* in = &slopes[4 * i];
        const float* out = &slopes[outBase + 4 * i];
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    restored.preInfinity = compressed.m_PreInfinity;
    restored.ResetCache();
    restored.postInfinity = compressed.m_PostInfinity;
    restored.ResetCache();
    curve.curve = std::move(restored);
    curve.path = compressed.m_Path;
    return true;
}

void CompressedAnimationCurve::TransferWrite(BinaryWriteTransfer& transfer)
{
    // The record is positional, so this order has to stay the same in TransferRead and
    // TransferTypeTree.
    transfer.Transfer(m_Path, "m_Path");
    m_Times.TransferWriteInt(transfer);
    m_Values.TransferWriteQuaternion(transfer);
    m_Slopes.TransferWriteFloat(transfer);
    transfer.TransferBasicData(m_PreInfinity);
    transfer.TransferBasicData(m_PostInfinity);
}

void CompressedAnimationCurve::TransferRead(BinaryReadTransfer& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    m_Times.TransferReadInt(transfer);
    m_Values.TransferReadQuaternion(transfer);
    m_Slopes.TransferReadFloat(transfer);
    transfer.TransferBasicData(m_PreInfinity);
    transfer.TransferBasicData(m_PostInfinity);
}

void CompressedAnimationCurve::TransferTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    m_Times.TransferTypeTreeInt(transfer, "m_Times");
    m_Values.TransferTypeTreeQuaternion(transfer, "m_Values");
    m_Slopes.TransferTypeTreeFloat(transfer, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}
