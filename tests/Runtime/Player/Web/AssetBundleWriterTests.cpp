// The bundle writer's preload table: every asset's run holds exactly the objects it needs.
#include <gtest/gtest.h>

#include <set>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "tests/Runtime/Player/Web/WebTestSupport.h"

using namespace WebTestSupport;

namespace
{
// The instance identifiers of an asset's preload run; fails when the run leaves the table.
std::set<int32_t> PreloadRun(const AssetBundle& bundle, const AssetInfo& info)
{
    std::set<int32_t> ids;
    const int32_t tableSize = static_cast<int32_t>(bundle.m_PreloadTable.size());
    EXPECT_GE(info.preloadIndex, 0);
    EXPECT_GT(info.preloadSize, 0);
    EXPECT_LE(info.preloadIndex + info.preloadSize, tableSize);
    for (int32_t i = info.preloadIndex; i < info.preloadIndex + info.preloadSize && i < tableSize; ++i)
        if (i >= 0)
            ids.insert(bundle.m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
    return ids;
}

const AssetInfo& Entry(const AssetBundle& bundle, const char* name)
{
    const std::vector<const AssetBundle::ContainerEntry*> entries = bundle.GetContainerRange(name);
    EXPECT_EQ(entries.size(), 1u) << name;
    return entries.at(0)->second;
}
} // namespace

TEST_F(WebTest, TheWritersPreloadRunsHoldEachAssetWithWhatItNeeds)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildAssetBundle(AssetBundleWriterOptions(), bytes, error)) << error;
    AssetBundle* bundle = AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), true);
    ASSERT_NE(bundle, nullptr) << Output();

    // The cube's run is the game object and its transform, the level's the level alone; the
    // main asset is the cube with its run.
    const AssetInfo& cubeInfo = Entry(*bundle, "cube");
    const AssetInfo& levelInfo = Entry(*bundle, "level");
    const std::set<int32_t> cubeRun = PreloadRun(*bundle, cubeInfo);
    const std::set<int32_t> levelRun = PreloadRun(*bundle, levelInfo);
    auto* cube = static_cast<GameObject*>(AssetBundleImpl::Load(*bundle, "cube", GameObject::kClassId));
    ASSERT_NE(cube, nullptr);
    ASSERT_GE(cube->GetComponentCount(), 1);
    const int32_t cubeId = cube->GetInstanceID();
    const int32_t transformId = cube->GetComponentAtIndex(0)->GetInstanceID();
    EXPECT_EQ(cubeInfo.asset.GetInstanceID(), cubeId);
    EXPECT_EQ(cubeRun, (std::set<int32_t>{cubeId, transformId}));
    EXPECT_EQ(levelRun, (std::set<int32_t>{levelInfo.asset.GetInstanceID()}));
    EXPECT_EQ(bundle->m_MainAsset.preloadIndex, cubeInfo.preloadIndex);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, cubeInfo.preloadSize);

    // Loading the level through its run brings the level in.
    Object* level = AssetBundleImpl::Load(*bundle, "level", PreloadData::kClassId);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetInstanceID(), levelInfo.asset.GetInstanceID());
    AssetBundleImpl::Unload(bundle, true);
}
