#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/occlusionkit/OcclusionKit.h"

namespace OcclusionKitTests
{
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

// Four static objects and one portal; one cell around the origin sees objects 0, 1 and 3,
// object 3 only through the portal.
std::vector<uint8_t> MakeBlob(uint32_t version = occlusionkit::kCurrentVersion)
{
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
    PutU32(out, 0xBu);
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
    std::vector<int32_t> visible;
    const float inside[3] = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(data->QueryVisible(inside, nullptr, visible), 0);
    EXPECT_EQ(visible, (std::vector<int32_t>{0, 1, 3}));
    const uint8_t closed[1] = {0};
    ASSERT_EQ(data->QueryVisible(inside, closed, visible), 0);
    EXPECT_EQ(visible, (std::vector<int32_t>{0, 1}));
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
    std::memcpy(huge.data() + 8, &big, 4);
    EXPECT_EQ(occlusionkit::Load(huge.data(), huge.size(), data), occlusionkit::kInvalid);
    const std::vector<uint8_t> old = OcclusionKitTests::MakeBlob(1);
    EXPECT_EQ(occlusionkit::Load(old.data(), old.size(), data), occlusionkit::kOutdated);
    EXPECT_EQ(data, nullptr);
}
