/*
 * Checks how VertexData lays out channels in one or two streams and what happens to the stored
 * vertices when Resize changes the count, the mask or the formats. Layouts are compared with a
 * table of offsets and sizes; contents are written through channel iterators, resized and read
 * back. Widening from half or byte to float must convert the values, while narrowing is refused
 * with a console message and leaves zeros. The half conversion is also compared with NumPy for
 * every 16-bit pattern.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/VertexData.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
struct LayoutCase
{
    const char* name;
    uint32_t mask;
    bool skinned;
    int channelLayout;
    uint32_t count;
    // In channel order; -1 marks a channel that the mask leaves out, and its entry in streams is
    // then not looked at.
    int offsets[6];
    int streams[6];
    int strides[2];
    uint32_t streamOffsets[2];
    uint32_t dataSize;
};

// In the first row a vertex takes 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes, so three take 180. In the
// skinned row stream 0 needs 3 x 40 = 120 bytes, but stream 1 starts at 128 because its start is
// aligned; its 3 x 20 bytes end at 188. The last row has nothing in stream 1, so its 120 bytes get
// no padding.
const LayoutCase kLayoutCases[] = {
    {"all channels, float, single stream", 0x3F, false, kFloatChannelLayout, 3, {0, 12, 24, 28, 36, 44}, {0, 0, 0, 0, 0, 0}, {60, 0}, {0, 0}, 180},
    {"all channels, float, skinned", 0x3F, true, kFloatChannelLayout, 3, {0, 12, 0, 4, 12, 24}, {0, 0, 1, 1, 1, 0}, {40, 20}, {0, 128}, 188},
    {"vertex and uv, half", 0x09, false, kHalfChannelLayout, 2, {0, -1, -1, 12, -1, -1}, {0, 0, 0, 0, 0, 0}, {16, 0}, {0, 0}, 32},
    {"all channels, half", 0x3F, false, kHalfChannelLayout, 1, {0, 12, 20, 24, 28, 32}, {0, 0, 0, 0, 0, 0}, {40, 0}, {0, 0}, 40},
    {"all channels, compact", 0x3F, false, kCompactChannelLayout, 1, {0, 12, 16, 20, 24, 28}, {0, 0, 0, 0, 0, 0}, {32, 0}, {0, 0}, 32},
    {"skinned without stream 1 channels", 0x03, true, kFloatChannelLayout, 5, {0, 12, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0}, {24, 0}, {0, 0}, 120},
};

void FillPattern(VertexData& vd)
{
    // Since 7 is odd, the byte values repeat only after 256 steps, so bytes moved to a wrong place
    // nearly always show.
    for (uint32_t i = 0; i < vd.GetDataSize(); ++i)
        vd.GetDataPtr()[i] = static_cast<uint8_t>(i * 7 + 3);
}
} // namespace

TEST(VertexData, LayoutsGiveTheDocumentedOffsetsAndSizes)
{
    for (const LayoutCase& c : kLayoutCases)
    {
        SCOPED_TRACE(c.name);
        VertexData vd;
        vd.ComputeLayout(c.mask, c.count, c.skinned ? SkinnedStreamLayout : SingleStreamLayout,
                         GetVertexChannelLayout(c.channelLayout));
        EXPECT_EQ(vd.GetChannelMask(), c.mask);
        EXPECT_EQ(vd.GetDataSize(), c.dataSize);
        EXPECT_EQ(vd.GetVertexSize(), uint64_t(c.strides[0] + c.strides[1]));
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ(vd.GetStream(s).stride, c.strides[s]) << "stream " << s;
            EXPECT_EQ(vd.GetStream(s).offset, c.streamOffsets[s]) << "stream " << s;
        }
        for (int ch = 0; ch < kVertexChannelCount; ++ch)
        {
            // An absent channel must equal a default ChannelInfo, with no leftover offset or
            // format.
            if (c.offsets[ch] < 0)
            {
                EXPECT_FALSE(vd.HasChannel(ch));
                EXPECT_EQ(vd.GetChannel(ch), ChannelInfo());
                continue;
            }
            EXPECT_EQ(vd.GetChannel(ch).offset, c.offsets[ch]) << "channel " << ch;
            EXPECT_EQ(vd.GetChannel(ch).stream, c.streams[ch]) << "channel " << ch;
        }
    }
}

// The second Resize drops every channel while asking for four vertices. Size and streams fall back
// to zero, yet the data pointer must stay usable as a non-null address.
TEST(VertexData, ResizeToAnEmptyMaskKeepsATailBlock)
{
    VertexData vd;
    vd.Resize(4, 0x3F, SingleStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));
    vd.Resize(4, 0, SingleStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));
    EXPECT_EQ(vd.GetChannelMask(), 0u);
    EXPECT_EQ(vd.GetDataSize(), 0u);
    for (int s = 0; s < kVertexStreamCount; ++s)
        EXPECT_EQ(vd.GetStream(s), StreamInfo());
    EXPECT_NE(vd.GetDataPtr(), nullptr);
}

TEST(VertexData, GrowingKeepsVerticesBitExactAndZeroesTheNewOnes)
{
    for (bool skinned : {false, true})
    {
        SCOPED_TRACE(skinned ? "skinned" : "single");
        const VertexStreamLayout& streams = skinned ? SkinnedStreamLayout : SingleStreamLayout;
        VertexData vd;
        vd.Resize(4, 0x3F, streams, GetVertexChannelLayout(kFloatChannelLayout));
        FillPattern(vd);
        // A separate copy is needed because Resize may move the data. In the skinned layout stream
        // 1 lies behind stream 0, whose 40-byte vertices grow from 160 to 240 bytes, so the old
        // and new bytes cannot be compared as one block.
        VertexData before;
        before.Resize(4, 0x3F, streams, GetVertexChannelLayout(kFloatChannelLayout));
        memcpy(before.GetDataPtr(), vd.GetDataPtr(), vd.GetDataSize());

        vd.Resize(6, 0x3F, streams, GetVertexChannelLayout(kFloatChannelLayout));
        for (int ch = 0; ch < kVertexChannelCount; ++ch)
        {
            // Compares only the channel's own bytes, format size times dimension, so padding
            // between streams does not matter.
            const int size = GetVertexFormatSize(vd.GetChannel(ch).format) * vd.GetChannel(ch).dimension;
            StrideIterator<uint8_t> now = vd.GetChannelIterator<uint8_t>(ch);
            StrideIterator<uint8_t> old = before.GetChannelIterator<uint8_t>(ch);
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ(memcmp(&now[v], &old[v], size), 0) << "channel " << ch << " vertex " << v;
            for (int v = 4; v < 6; ++v)
                for (int b = 0; b < size; ++b)
                    EXPECT_EQ((&now[v])[b], 0) << "channel " << ch << " vertex " << v;
        }
    }
}

TEST(VertexData, HalfAndByteWidenToFloatAsTheDeviceReads)
{
    VertexData vd;
    vd.Resize(3, kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0, SingleStreamLayout,
              GetVertexChannelLayout(kHalfChannelLayout));
    StrideIterator<uint16_t> normal = vd.GetChannelIterator<uint16_t>(kVertexChannelNormal);
    // The second row holds the smallest positive and negative halves, 2^-24 in size, and infinity;
    // the third holds minus infinity, the largest finite half 65504 and -2. A half normal occupies
    // four components, and the fourth is dropped when it widens to three floats.
    const uint16_t halves[3][4] = {{0x0000, 0x3C00, 0x0000, 0x0000}, {0x0001, 0x8001, 0x7C00, 0x3555}, {0xFC00, 0x7BFF, 0xC000, 0}};
    for (int v = 0; v < 3; ++v)
        memcpy(&normal[v], halves[v], 8);
    // Count and mask stay the same; the new channel layout alone triggers the conversion.
    vd.Resize(3, vd.GetChannelMask(), SingleStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));
    StrideIterator<Vector3f> n = vd.GetChannelIterator<Vector3f>(kVertexChannelNormal);
    EXPECT_EQ(n[0], Vector3f(0, 1, 0));
    EXPECT_EQ(n[1].x, std::ldexp(1.0f, -24));
    EXPECT_EQ(n[1].y, -std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(n[1].z) && n[1].z > 0);
    EXPECT_TRUE(std::isinf(n[2].x) && n[2].x < 0);
    EXPECT_EQ(n[2].y, 65504.0f);
    EXPECT_EQ(n[2].z, -2.0f);

    VertexData compact;
    compact.Resize(1, kVertexMaskVertex | kVertexMaskTangent, SingleStreamLayout,
                   GetVertexChannelLayout(kCompactChannelLayout));
    // Signed bytes are divided by 127 and limited to -1, so -127 and -128 both give -1, and 64
    // gives about 0.504.
    const int8_t bytes[4] = {127, -127, -128, 64};
    memcpy(&compact.GetChannelIterator<uint8_t>(kVertexChannelTangent)[0], bytes, 4);
    compact.Resize(1, compact.GetChannelMask(), SingleStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));
    const Vector4f t = compact.GetChannelIterator<Vector4f>(kVertexChannelTangent)[0];
    EXPECT_EQ(t.x, 1.0f);
    EXPECT_EQ(t.y, -1.0f);
    EXPECT_EQ(t.z, -1.0f);
    EXPECT_FLOAT_EQ(t.w, 64.0f / 127.0f);
}

TEST(VertexData, NarrowingIsRefusedAndLeavesZeros)
{
    // The captured text is shared between tests, so it is cleared first; otherwise an older
    // message could satisfy the search below. The hook is removed again before the checks.
    TestConsoleText().clear();
    SetConsoleOutputHook(CaptureTestConsole);
    VertexData vd;
    vd.Resize(2, kVertexMaskVertex | kVertexMaskNormal, SingleStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));
    vd.GetChannelIterator<Vector3f>(kVertexChannelNormal)[1] = Vector3f(0, 1, 0);
    vd.GetChannelIterator<Vector3f>(kVertexChannelVertex)[1] = Vector3f(5, 6, 7);
    // Positions are floats in both layouts and survive, while the normals would have to shrink
    // from float to half.
    vd.Resize(2, vd.GetChannelMask(), SingleStreamLayout, GetVertexChannelLayout(kHalfChannelLayout));
    SetConsoleOutputHook(nullptr);
    EXPECT_NE(TestConsoleText().find("Unsupported conversion of vertex formats"), std::string::npos);
    StrideIterator<uint16_t> normal = vd.GetChannelIterator<uint16_t>(kVertexChannelNormal);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ((&normal[1])[c], 0);
    EXPECT_EQ(vd.GetChannelIterator<Vector3f>(kVertexChannelVertex)[1], Vector3f(5, 6, 7));
}

TEST(VertexData, IteratorsStopAtTheEndOfTheirChannel)
{
    VertexData vd;
    // Colours lie in stream 1 here, behind the positions, so the end of the channel must follow
    // from that stream's own offset and stride.
    vd.Resize(5, kVertexMaskVertex | kVertexMaskColor, SkinnedStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));
    int visited = 0;
    for (StrideIterator<ColorRGBA32> it = vd.GetChannelIterator<ColorRGBA32>(kVertexChannelColor),
                                     end = vd.GetChannelEnd<ColorRGBA32>(kVertexChannelColor);
         it != end; ++it)
    {
        // The whole colour must fit inside the data, not just its first byte.
        EXPECT_LE(static_cast<uint8_t*>(it.GetPointer()) + sizeof(ColorRGBA32), vd.GetDataPtr() + vd.GetDataSize());
        ++visited;
    }
    EXPECT_EQ(visited, 5);
    // A channel missing from the mask gives iterators that test false, at the end as well as the
    // start.
    EXPECT_FALSE(vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0));
    EXPECT_FALSE(vd.GetChannelEnd<Vector2f>(kVertexChannelTexCoord0));
}

// Every half against numpy's float16.
TEST(VertexData, AllHalvesMatchNumpy)
{
    // The script reinterprets the 16-bit patterns as halves, widens them to float and prints the
    // bits, so infinities, NaNs and signed zeros come across unchanged.
    std::string output;
    const bool ran = mesh_test::RunPython(
        "import numpy, sys\n"
        "h = numpy.arange(65536, dtype=numpy.uint32).astype(numpy.uint16).view(numpy.float16).astype(numpy.float32)\n"
        "sys.stdout.write(h.view(numpy.uint32).tobytes().hex())\n",
        output);
    ASSERT_TRUE(ran) << "python3 with numpy is needed (scripts/setup.sh installs python3-numpy): " << output;
    // Four bytes, or eight hex digits, for each of the 65536 values.
    ASSERT_EQ(output.size(), 65536u * 8);
    int mismatches = 0;
    for (uint32_t h = 0; h < 65536; ++h)
    {
        uint32_t expected = 0;
        // The bytes arrive lowest first: 0000803f is put together as 0x3F800000, which is 1.0.
        for (int b = 0; b < 4; ++b)
            expected |= uint32_t(std::stoul(output.substr(h * 8 + b * 2, 2), nullptr, 16)) << (8 * b);
        const float value = HalfToFloat(static_cast<uint16_t>(h));
        uint32_t got;
        // Bits are compared rather than values, because NaN never equals itself and 0 equals -0.
        memcpy(&got, &value, 4);
        // NaN payloads: both quiet NaNs of the same sign count as equal.
        const bool bothNaN = std::isnan(value) && (expected & 0x7F800000u) == 0x7F800000u && (expected & 0x7FFFFFu) != 0;
        if (got != expected && !(bothNaN && (got >> 31) == (expected >> 31)))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}
