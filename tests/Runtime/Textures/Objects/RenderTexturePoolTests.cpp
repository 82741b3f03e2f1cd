// The temporary render-texture pool on Mesa's OpenGL ES 3 device: numbering and reuse order,
// camera-relative sizes, refusals, release errors and collection, with frames counted by
// the collection calls themselves.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
class RenderTexturePoolTest : public ::testing::Test
{
protected:
    // Runs before each test, so a test can neither inherit pooled textures nor capability changes
    // from the one before it.
    void SetUp() override
    {
        ASSERT_NE(gles3_test::Device(), nullptr);
        static bool started = false;
        // The class system starts once per process, so a static flag guards the call and the later
        // tests skip it.
        if (!started)
        {
            started = true;
            StartTextureClassesForTests();
        }
        ApplyDeviceTextureCapabilities();
        // A new pool for each test lets the created, reuse, free and taken counts be checked as
        // absolute numbers.
        pool = new RenderTexturePool();
    }
    // ReleaseAll also destroys textures that are still taken, so tests may return without
    // releasing theirs. The camera is reset here for a test that an ASSERT ended early.
    void TearDown() override
    {
        pool->ReleaseAll();
        delete pool;
        GetRenderManager().SetCurrentCamera(nullptr);
    }
    // Samples come before depth in this helper because more tests vary them; the pool itself takes
    // depth third and samples last.
    RenderTexture* Get(int w, int h, uint32_t flags = 0, int aa = 1, int depth = 2)
    {
        return pool->GetTempBuffer(w, h, depth, 0, flags, kRTReadWriteDefault, aa);
    }
    // A null texture gives "none", so a failed request shows up as a failed comparison and not as
    // a crash.
    std::string NameOf(RenderTexture* texture) { return texture != nullptr ? texture->GetName() : "none"; }
    RenderTexturePool* pool = nullptr;
};
} // namespace

TEST_F(RenderTexturePoolTest, NumbersNewTexturesAndReusesTheOldestRelease)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(NameOf(first), "TempBuffer 1");
    EXPECT_EQ(NameOf(second), "TempBuffer 2");
    EXPECT_EQ(first->GetHideFlags(), 4);
    // The pool hands out a description only; the surfaces are made later by Create or by the first
    // binding.
    EXPECT_FALSE(first->IsCreated());
    // The order of these two releases decides the result: the first one released is the first one
    // reused.
    pool->ReleaseTempBuffer(first);
    pool->ReleaseTempBuffer(second);
    RenderTexture* again = Get(256, 256);
    EXPECT_EQ(again, first);
    EXPECT_EQ(pool->GetReuseCount(), 1);
    // A different request does not take the other free one.
    RenderTexture* other = Get(128, 256);
    // The second texture is still free, but it is 256 wide and the request is 128, so a third one
    // is made.
    EXPECT_NE(other, second);
    EXPECT_EQ(NameOf(other), "TempBuffer 3");
    EXPECT_EQ(pool->GetCreatedCount(), 3);
}

TEST_F(RenderTexturePoolTest, ReuseResetsSettingsAndMarksScriptRequests)
{
    RenderTexture* texture = Get(64, 64);
    // Created before the release, so that the check after reuse can show that the surfaces survive
    // it.
    ASSERT_TRUE(texture->Create());
    // Both values differ from the 1 expected after reuse; otherwise the reset could not be seen.
    texture->SetFilterMode(2);
    texture->SetWrapMode(0);
    pool->ReleaseTempBuffer(texture);
    RenderTexture* again = Get(64, 64, kRTPoolDiscardOnReuse);
    ASSERT_EQ(again, texture);
    EXPECT_TRUE(again->IsCreated());
    EXPECT_EQ(again->GetFilterMode(), 1);
    EXPECT_EQ(again->GetWrapMode(), 1);
    EXPECT_EQ(again->GetAnisoLevel(), 0);
    EXPECT_TRUE(again->GetCreatedFromScript());
    // A new texture keeps the mark false even when asked with the flag.
    RenderTexture* fresh = Get(32, 32, kRTPoolDiscardOnReuse);
    EXPECT_FALSE(fresh->GetCreatedFromScript());
}

TEST_F(RenderTexturePoolTest, CameraRelativeSizes)
{
    // Camera-relative sizes are fractions of this window rectangle, so it is fixed before any
    // request.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    EXPECT_EQ(Get(-2, -2), nullptr) << "no current camera";
    Object* made = ProduceObject(Camera::kClassId, 0, 40, kCreateObjectDefault);
    Camera* camera = dynamic_cast<Camera*>(made);
    if (camera == nullptr)
        DestroyObjectNoChecks(made);
    // The class system of a test process starts once; a suite that started it without the
    // camera class leaves cameras as placeholders (ctest runs each test in its own process).
    ASSERT_NE(camera, nullptr) << "the camera class is not registered in this test process";
    GetRenderManager().SetCurrentCamera(camera);
    struct Case
    {
        int w, h, wantW, wantH;
    };
    // One size of zero or less makes both camera-relative: a negative one divides, so -2 gives
    // 1024 / 2 = 512 and -4 gives 256, while zero or a positive one takes the full side. In {300,
    // 0} the 300 is therefore ignored and the width is 1024.
    const Case cases[] = {{-2, -2, 512, 384}, {0, 0, 1024, 768}, {300, 0, 1024, 768}, {-4, 100, 256, 768}};
    for (const Case& c : cases)
    {
        RenderTexture* texture = Get(c.w, c.h);
        ASSERT_NE(texture, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(texture->GetWidth(), c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(texture->GetHeight(), c.wantH) << c.w << "x" << c.h;
    }
    // The zero width makes this request camera-relative, and a cube is then refused even though a
    // camera is set.
    EXPECT_EQ(Get(0, 128, kRTPoolCubemap), nullptr) << "camera-relative cube";
    // The manager must let go of the camera before it is destroyed, or it would keep a dangling
    // pointer.
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyObjectNoChecks(camera);
}

TEST_F(RenderTexturePoolTest, InvalidRequestsReturnNone)
{
    gles3_test::LogLines log;
    // The refusals in turn: sides that differ, equal sides that are no power of two, and sample
    // counts of 3 and 16. None of them may log.
    EXPECT_EQ(Get(128, 64, kRTPoolCubemap), nullptr);
    EXPECT_EQ(Get(100, 100, kRTPoolCubemap), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 3), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 16), nullptr);
    EXPECT_TRUE(log.lines.empty());
    RenderTexture* cube = Get(128, 128, kRTPoolCubemap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    RenderTexture* msaa = Get(64, 64, 0, 4);
    ASSERT_NE(msaa, nullptr);
    EXPECT_EQ(msaa->GetAntiAliasing(), 4);
    // The four refused requests do not count as created; only the cube and the multisampled
    // texture do.
    EXPECT_EQ(pool->GetCreatedCount(), 2);
}

TEST_F(RenderTexturePoolTest, ReleaseErrors)
{
    RenderTexture* texture = Get(64, 64);
    // Made outside the pool, so the pool has no record of it and the test has to destroy it.
    RenderTexture* stranger =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault));
    gles3_test::LogLines log;
    // Null is ignored without a message, which is why the count after both calls is one.
    pool->ReleaseTempBuffer(nullptr);
    pool->ReleaseTempBuffer(stranger);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
    pool->ReleaseTempBuffer(texture);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
    // After its first release the texture is no longer taken, so a second release is reported like
    // a stranger's.
    pool->ReleaseTempBuffer(texture);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 2);
    // The repeated release adds no second entry; otherwise two later requests could get the same
    // texture.
    EXPECT_EQ(pool->GetFreeCount(), 1u);
    DestroyObjectNoChecks(stranger);
}

TEST_F(RenderTexturePoolTest, CollectionInFrameSixteenAfterRelease)
{
    RenderTexture* texture = Get(64, 64);
    // The pointer dangles once the texture is collected, so the object is looked up by its id.
    const int32_t id = texture->GetInstanceID();
    pool->ReleaseTempBuffer(texture);
    // Each GarbageCollect call counts as one frame. With a limit of 15 the texture survives calls
    // 1 to 15 and goes in call 16.
    for (int frame = 1; frame <= 15; ++frame)
    {
        pool->GarbageCollect(15);
        ASSERT_NE(FindObjectByInstanceId(id), nullptr) << "collected in frame n+" << frame;
    }
    pool->GarbageCollect(15);
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
    EXPECT_EQ(pool->GetFreeCount(), 0u);
}

TEST_F(RenderTexturePoolTest, SceneLoadCollectionKeepsTakenTextures)
{
    RenderTexture* taken = Get(64, 64);
    RenderTexture* free = Get(64, 64);
    const int32_t takenID = taken->GetInstanceID();
    const int32_t freeID = free->GetInstanceID();
    pool->ReleaseTempBuffer(free);
    // A limit of zero drops free textures in the very next call, while taken ones stay whatever
    // the limit.
    pool->GarbageCollect(0);
    EXPECT_EQ(FindObjectByInstanceId(freeID), nullptr);
    EXPECT_NE(FindObjectByInstanceId(takenID), nullptr);
    // A free texture destroyed elsewhere is skipped and then dropped.
    RenderTexture* other = Get(32, 32);
    pool->ReleaseTempBuffer(other);
    DestroyObjectNoChecks(other);
    EXPECT_NE(Get(32, 32), nullptr);
    // Taken, free, other and the replacement for the destroyed one make four; the dead entry was
    // not reused.
    EXPECT_EQ(pool->GetCreatedCount(), 4);
    pool->ReleaseAll();
    EXPECT_EQ(FindObjectByInstanceId(takenID), nullptr);
    EXPECT_EQ(pool->GetTakenCount(), 0u);
}

TEST(RenderTexturePoolDepthBits, ScriptDepthConversions)
{
    // Zero or less means no depth, 1 to 16 bits give format 1, and more give format 2. A request
    // for 32 bits therefore converts back to 24.
    const int bits[][2] = {{-1, 0}, {0, 0}, {1, 1}, {8, 1}, {16, 1}, {17, 2}, {24, 2}, {32, 2}};
    for (const auto& row : bits)
        EXPECT_EQ(DepthBitsToDepthFormat(row[0]), row[1]) << row[0];
    EXPECT_EQ(DepthFormatToDepthBits(0), 0);
    EXPECT_EQ(DepthFormatToDepthBits(1), 16);
    EXPECT_EQ(DepthFormatToDepthBits(2), 24);
}
