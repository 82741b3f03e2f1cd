/*
 * Loads visibility data from a byte blob and queries it: a position picks a cell, the cell lists
 * the objects seen from it, and closed portals take some of them away. One blob is built by hand,
 * value by value, and another by Encode from a description with the same cell, so the loader and
 * the encoder are checked against each other and against fixed bytes. Damaged copies must be
 * refused without leaving a data set behind. The last test needs no blob and selects shadow
 * casters from plain boxes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/occlusionkit/OcclusionKit.h"

namespace OcclusionKitTests
{
// Appends the four bytes in the machine's own order, with no conversion.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    // Copies the bit pattern. Reading the float through a uint32_t pointer would break the
    // language's aliasing rules.
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

// Four static objects and one portal; one cell around the origin sees objects 0, 1 and 3,
// object 3 only through the portal.
std::vector<uint8_t> MakeBlob(uint32_t version = occlusionkit::kVersionWithoutOccluders)
{
    // Byte offsets that the damage tests rely on: tag 0, version 4, object count 8, object indices
    // 12, portal count 28, portal index 32, cell count 36, bounds 40, masks 64 and 68. The whole
    // blob is 72 bytes.
    std::vector<uint8_t> out = {'O', 'C', 'K', 'T'};
    PutU32(out, version);
    PutU32(out, 4);
    for (uint32_t index : {0u, 1u, 2u, 3u})
        PutU32(out, index);
    PutU32(out, 1);
    PutU32(out, 4);
    PutU32(out, 1);
    for (float v : {-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f})
        PutFloat(out, v);
    // One bit per static object: 0xB is binary 1011, so bits 0, 1 and 3 are set.
    PutU32(out, 0xBu);
    // One such mask per portal, naming the objects that disappear when it closes. 0x8 is bit 3.
    PutU32(out, 0x8u);
    return out;
}
} // namespace OcclusionKitTests

TEST(OcclusionKit, QueriesCellsAndGates)
{
    const std::vector<uint8_t> blob = OcclusionKitTests::MakeBlob();
    std::unique_ptr<occlusionkit::DataSet> data;
    ASSERT_EQ(occlusionkit::Load(blob.data(), blob.size(), data), occlusionkit::kLoaded);
    EXPECT_EQ(data->GetStaticObjectCount(), 4);
    EXPECT_EQ(data->GetPortalCount(), 1);
    EXPECT_EQ(data->GetBytes(), blob);
    EXPECT_TRUE(data->GetOccluders().empty()) << "the version without occluders still loads";
    std::vector<int32_t> visible;
    const float inside[3] = {0.0f, 0.0f, 0.0f};
    // A null gate array counts every portal as open.
    ASSERT_EQ(data->QueryVisible(inside, nullptr, visible), 0);
    EXPECT_EQ(visible, (std::vector<int32_t>{0, 1, 3}));
    // One byte per portal, zero meaning closed. That takes 0x8 out of 0xB and leaves 0x3, objects
    // 0 and 1. The result replaces the earlier list and is not appended to it.
    const uint8_t closed[1] = {0};
    ASSERT_EQ(data->QueryVisible(inside, closed, visible), 0);
    EXPECT_EQ(visible, (std::vector<int32_t>{0, 1}));
    // x = 50 lies beyond the only cell, which ends at 10.
    const float outside[3] = {50.0f, 0.0f, 0.0f};
    EXPECT_EQ(data->QueryVisible(outside, nullptr, visible), occlusionkit::kErrorOutsideData);
}

TEST(OcclusionKit, DamagedAndOutdatedDataLoadNothing)
{
    const std::vector<uint8_t> blob = OcclusionKitTests::MakeBlob();
    std::unique_ptr<occlusionkit::DataSet> data;
    // Every truncation, and a trailing byte, is refused without reading past the blob.
    for (size_t length = 0; length < blob.size(); ++length)
    {
        // The copy is exactly as long as the cut, so a read past it would leave the vector's
        // contents instead of finding the rest of the blob.
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + static_cast<long>(length));
        EXPECT_EQ(occlusionkit::Load(cut.data(), cut.size(), data), occlusionkit::kInvalid) << length;
        EXPECT_EQ(data, nullptr);
    }
    std::vector<uint8_t> longer = blob;
    longer.push_back(0);
    EXPECT_EQ(occlusionkit::Load(longer.data(), longer.size(), data), occlusionkit::kInvalid);
    // A count far beyond the blob is refused before anything is allocated for it.
    std::vector<uint8_t> huge = blob;
    const uint32_t big = 0x7fffffffu;
    // Offset 8 is the static object count. At four bytes an index, 0x7fffffff of them would need
    // almost 8 GiB, a size that no longer fits in 32 bits.
    std::memcpy(huge.data() + 8, &big, 4);
    EXPECT_EQ(occlusionkit::Load(huge.data(), huge.size(), data), occlusionkit::kInvalid);
    // The blob is well formed apart from its version, so a caller can tell old data from broken
    // data.
    const std::vector<uint8_t> old = OcclusionKitTests::MakeBlob(1);
    EXPECT_EQ(occlusionkit::Load(old.data(), old.size(), data), occlusionkit::kOutdated);
    EXPECT_EQ(data, nullptr);
}

namespace OcclusionKitTests
{
// What MakeBlob holds, with two occluders.
occlusionkit::DataDescription MakeDescription()
{
    occlusionkit::DataDescription description;
    description.staticObjectIndices = {0, 1, 2, 3};
    description.portalObjectIndices = {4};
    occlusionkit::CellDescription cell;
    cell.bounds = {{-10, -10, -10}, {10, 10, 10}};
    cell.visible = {0, 1, 3};
    // The outer list has one entry per portal, the inner one holds object indices. This entry
    // becomes the 0x8 mask of the handmade blob.
    cell.behindPortal = {{3}};
    description.cells.push_back(cell);
    // All these numbers are exact in a float, and the blob stores bit patterns, so the test can
    // compare them with plain equality.
    description.occluders = {{{-5, 0, -1}, {5, 3, 1}}, {{2, 2, 2}, {2.5f, 8, 9}}};
    return description;
}
} // namespace OcclusionKitTests

TEST(OcclusionKit, WritesAndReadsOccluders)
{
    occlusionkit::DataDescription description = OcclusionKitTests::MakeDescription();
    const std::vector<uint8_t> blob = occlusionkit::Encode(description);
    std::unique_ptr<occlusionkit::DataSet> data;
    ASSERT_EQ(occlusionkit::Load(blob.data(), blob.size(), data), occlusionkit::kLoaded);
    EXPECT_EQ(data->GetBytes(), blob);
    ASSERT_EQ(data->GetOccluders().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(data->GetOccluders()[i].minimum[axis], description.occluders[i].minimum[axis]);
            EXPECT_EQ(data->GetOccluders()[i].maximum[axis], description.occluders[i].maximum[axis]);
        }
    std::vector<int32_t> visible;
    const float inside[3] = {0.0f, 0.0f, 0.0f};
    const uint8_t closed[1] = {0};
    // Occluders come after the cells in the blob, and the cell and portal data must still read as
    // before.
    ASSERT_EQ(data->QueryVisible(inside, closed, visible), 0);
    EXPECT_EQ(visible, (std::vector<int32_t>{0, 1}));

    // Without occluders the blob is the older layout under the new version, plus a zero count.
    description.occluders.clear();
    std::vector<uint8_t> expected = OcclusionKitTests::MakeBlob(occlusionkit::kCurrentVersion);
    OcclusionKitTests::PutU32(expected, 0);
    // A round trip would not notice a mistake that Encode and Load share. Comparing with handmade
    // bytes does.
    EXPECT_EQ(occlusionkit::Encode(description), expected);
}

TEST(OcclusionKit, DamagedOccludersLoadNothing)
{
    const std::vector<uint8_t> blob = occlusionkit::Encode(OcclusionKitTests::MakeDescription());
    std::unique_ptr<occlusionkit::DataSet> data;
    // Counted from the end: two boxes of six floats, 24 bytes each, and the 4-byte count before
    // them.
    const size_t occluders = blob.size() - 2 * 24 - 4;
    // The first cut removes the count too and leaves just the cell data. That is complete in the
    // older layout, but the current version requires the count.
    for (size_t length = occluders; length < blob.size(); ++length)
    {
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + static_cast<long>(length));
        EXPECT_EQ(occlusionkit::Load(cut.data(), cut.size(), data), occlusionkit::kInvalid) << length;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Offsets skip the 4-byte count. Plus 0 is the first box's minimum x, where 6 exceeds the
        // maximum of 5; plus 12 is its maximum x; plus 4 its minimum y. NaN needs a check of its
        // own, because a comparison such as minimum > maximum is false for it.
        size_t offset;
        float value;
    };
    // The first occluder's minimum x is -5 and its maximum x 5.
    const Case cases[] = {
        {"inverted", occluders + 4, 6.0f},
        {"not a number", occluders + 4 + 12, nan},
        {"infinite", occluders + 4 + 4, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = blob;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        EXPECT_EQ(occlusionkit::Load(bad.data(), bad.size(), data), occlusionkit::kInvalid) << c.name;
        EXPECT_EQ(data, nullptr);
    }
    std::vector<uint8_t> huge = blob;
    const uint32_t big = 0x7fffffffu;
    std::memcpy(huge.data() + occluders, &big, 4);
    EXPECT_EQ(occlusionkit::Load(huge.data(), huge.size(), data), occlusionkit::kInvalid);
}

// A caster is kept when its box, swept along the light, meets a receiver's box.
TEST(OcclusionKitShadows, CastersWhoseSweptBoxesMeetAReceiver)
{
    using occlusionkit::Box;
    const Box receivers[1] = {{{-1, 0, -1}, {1, 0.5f, 1}}};
    const Box casters[5] = {
        {{-0.5f, 5, -0.5f}, {0.5f, 6, 0.5f}},  // straight above the receiver
        {{4, 5, -0.5f}, {5, 6, 0.5f}},         // above, beside it
        {{-0.5f, -6, -0.5f}, {0.5f, -5, 0.5f}}, // below: the light points away from it
        {{0.5f, 0.2f, 0.5f}, {2, 0.4f, 2}},     // overlapping it
        {{3, 3, -0.5f}, {4, 4, 0.5f}},          // up and to the side, on a slanted light's line
    };
    struct Case
    {
        float direction[3];
        std::vector<int32_t> kept;
    };
    // With direction (-1, -1, 0), caster 1 needs a shift of 4.5 to bring its bottom from y = 5
    // down to the receiver's top at 0.5. Its x range is then -0.5 to 0.5, so it meets the
    // receiver. Caster 0 has left sideways after a shift of 1.5. A zero direction sweeps nothing,
    // which leaves the box that already overlaps.
    const Case cases[] = {
        {{0, -1, 0}, {0, 3}},
        {{-1, -1, 0}, {1, 3, 4}},
        {{0, 0, 0}, {3}},
        {{0, 1, 0}, {2, 3}},
    };
    for (const Case& c : cases)
    {
        // The 99 is in none of the expected lists, so old contents must be cleared.
        std::vector<int32_t> kept = {99};
        occlusionkit::QueryShadowCasters(casters, 5, receivers, 1, c.direction, kept);
        EXPECT_EQ(kept, c.kept) << c.direction[0] << "," << c.direction[1] << "," << c.direction[2];
    }
    std::vector<int32_t> none = {1};
    // With a count of zero the receiver pointer may be null.
    occlusionkit::QueryShadowCasters(casters, 5, nullptr, 0, cases[0].direction, none);
    EXPECT_TRUE(none.empty()) << "nothing visible: no caster matters";
}
