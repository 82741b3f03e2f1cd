// The cache of laid-out text meshes: keys, the any-anchor lookup, the six-frame collection, the
// flush, anchors and cursor positions, and the mesh it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "tests/Runtime/TextLayout/TextLayoutTestSupport.h"

namespace
{
using text_test::FixtureFont;

int g_TestFrame = 0;

struct CacheWorld
{
    FixtureFont font;
    CacheWorld()
    {
        g_TestFrame = 0;
        TextMeshGenerator::SetFrameCounter([] { return g_TestFrame; });
    }
    ~CacheWorld()
    {
        TextMeshGenerator::Flush();
        TextMeshGenerator::SetFrameCounter(nullptr);
    }
    TextMeshGenerator* Get(const char* text, int anchor = 0, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255),
                           float width = 0.0f)
    {
        return TextMeshGenerator::Get(UTF16String(text), font.font, anchor, kTextAlignmentFromAnchor, false, false,
                                      color, 0, width, 4.0f, 1.0f, 0);
    }
};

TEST(TextMeshCache, SameParametersShareAGeneratorAndColourIsPartOfTheKey)
{
    CacheWorld world;
    TextMeshGenerator* first = world.Get("abc");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(world.Get("abc"), first);
    EXPECT_NE(world.Get("abd"), first);
    EXPECT_NE(world.Get("abc", 0, ColorRGBA32(255, 0, 0, 255)), first);
    EXPECT_NE(world.Get("abc", 0, ColorRGBA32(255, 255, 255, 255), 8.0f), first);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 4u);
}

TEST(TextMeshCache, AnyAnchorFindsEveryAnchorAndIsStoredAsUpperLeft)
{
    CacheWorld world;
    TextMeshGenerator* lowerRight = world.Get("abc", 8);
    EXPECT_EQ(lowerRight->GetAlignment(), 2);
    EXPECT_EQ(world.Get("abc", kTextAnchorAny), lowerRight);

    TextMeshGenerator* any = world.Get("xyz", kTextAnchorAny);
    EXPECT_EQ(any->GetAnchor(), 0);
    EXPECT_EQ(any->GetAlignment(), 0);
    const Vector2f offset = any->GetTextOffset(Rectf(10.0f, 20.0f, 100.0f, 50.0f));
    EXPECT_EQ(offset.x, 10.0f);
    EXPECT_EQ(offset.y, 20.0f);
}

TEST(TextMeshCache, TextOffsetFollowsTheAnchor)
{
    CacheWorld world;
    // "abc" is 15 wide and one line (12) high; alignment from the anchor moves the block.
    const Rectf rect(10.0f, 20.0f, 100.0f, 50.0f);
    const struct
    {
        int anchor;
        float x, y;
    } cases[] = {{0, 10, 20}, {1, 60, 20}, {2, 110, 20}, {4, 60, 39}, {8, 110, 58}};
    for (const auto& c : cases)
    {
        TextMeshGenerator* g = world.Get("abc", c.anchor);
        const Vector2f offset = g->GetTextOffset(rect);
        EXPECT_EQ(offset.x, c.x) << c.anchor;
        EXPECT_EQ(offset.y, c.y) << c.anchor;
    }
    TextMeshGenerator* right = world.Get("abc", 2);
    EXPECT_EQ(right->GetRect(), Rectf(-15.0f, 0.0f, 15.0f, 12.0f));
}

TEST(TextMeshCache, UnusedGeneratorsGoAfterSixFrames)
{
    CacheWorld world;
    g_TestFrame = 100;
    TextMeshGenerator* used = world.Get("abc");
    EXPECT_EQ(used->GetLastUsedFrame(), 0);
    EXPECT_EQ(world.Get("abc"), used);
    EXPECT_EQ(used->GetLastUsedFrame(), 100);
    world.Get("new");  // made at frame 100, never used again: last used frame 0
    for (g_TestFrame = 101; g_TestFrame <= 105; ++g_TestFrame)
    {
        TextMeshGenerator::GarbageCollect();
        EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u) << g_TestFrame;
    }
    g_TestFrame = 106;
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
}

TEST(TextMeshCache, FlushEmptiesTheCache)
{
    CacheWorld world;
    world.Get("a");
    world.Get("b");
    TextMeshGenerator::Flush();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
}

TEST(TextMeshCache, CursorPositionsAndTheMesh)
{
    CacheWorld world;
    TextMeshGenerator* g = world.Get("ab cd\nef");
    const Rectf rect(10.0f, 20.0f, 100.0f, 50.0f);
    EXPECT_EQ(g->GetCursorPosition(rect, 3).x, 23.0f);
    // Beyond the text: the position after the last character.
    const Vector2f end = g->GetCursorPosition(rect, 500);
    EXPECT_EQ(end.x, 20.0f);
    EXPECT_EQ(end.y, 32.0f);
    EXPECT_EQ(g->GetCursorPosition(rect, -4).x, 10.0f);

    Mesh* mesh = g->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 36);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    // Six glyphs, two triangles each.
    EXPECT_EQ(mesh->GetTotalIndexCount(), 36u);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_EQ(g->GetRect(), Rectf(0.0f, 0.0f, 23.0f, 24.0f));
}

TEST(TextMeshCache, AnyAnchorTakesTheOldestMatchAndTheNextOneAfterItIsCollected)
{
    CacheWorld world;
    g_TestFrame = 10;
    TextMeshGenerator* centre = world.Get("abc", 4);
    TextMeshGenerator* right = world.Get("abc", 2);
    ASSERT_NE(centre, right);
    EXPECT_EQ(world.Get("abc", kTextAnchorAny), centre);
    EXPECT_EQ(world.Get("abc", 2), right);
    // Only the right-anchored one is used from here on; the centred one goes after six frames.
    for (g_TestFrame = 11; g_TestFrame <= 16; ++g_TestFrame)
    {
        world.Get("abc", 2);
        TextMeshGenerator::GarbageCollect();
    }
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
    EXPECT_EQ(world.Get("abc", kTextAnchorAny), right);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
}

TEST(TextMeshCache, CollectionKeepsTheSurvivorsFindableAndFlushForgetsEveryKey)
{
    CacheWorld world;
    std::vector<TextMeshGenerator*> made;
    const char* texts[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* text : texts)
        made.push_back(world.Get(text));
    g_TestFrame = 6;
    world.Get("b");
    world.Get("e");
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 2u);
    EXPECT_EQ(world.Get("b"), made[1]);
    EXPECT_EQ(world.Get("e"), made[4]);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 2u);
    world.Get("a");  // made again
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 3u);

    TextMeshGenerator::Flush();
    world.Get("b");
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
}

TEST(TextMeshCache, ManyGeneratorsCollectedInAPatternLeaveEveryOtherOneFindable)
{
    CacheWorld world;
    std::vector<std::string> texts;
    std::vector<TextMeshGenerator*> made;
    for (int i = 0; i < 300; ++i)
    {
        texts.push_back("t" + std::to_string(i * 7919 % 1000));
        made.push_back(world.Get(texts.back().c_str()));
    }
    ASSERT_EQ(TextMeshGenerator::GetCacheSize(), 300u);
    g_TestFrame = 6;
    for (int i = 0; i < 300; ++i)
    {
        if (i % 3 != 0)
            world.Get(texts[static_cast<size_t>(i)].c_str());
    }
    TextMeshGenerator::GarbageCollect();
    ASSERT_EQ(TextMeshGenerator::GetCacheSize(), 200u);
    for (int i = 0; i < 300; ++i)
    {
        if (i % 3 != 0)
        {
            EXPECT_EQ(world.Get(texts[static_cast<size_t>(i)].c_str()), made[static_cast<size_t>(i)]) << i;
        }
    }
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 200u);
    for (int i = 0; i < 300; i += 3)
        world.Get(texts[static_cast<size_t>(i)].c_str());
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 300u);
}

TEST(TextMeshCache, KeysCompareAsValues)
{
    CacheWorld world;
    // Negative and positive zero are the same width; a NaN width equals nothing, so each
    // request makes a generator of its own.
    TextMeshGenerator* zero = world.Get("abc", 0, ColorRGBA32(255, 255, 255, 255), 0.0f);
    EXPECT_EQ(world.Get("abc", 0, ColorRGBA32(255, 255, 255, 255), -0.0f), zero);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TextMeshGenerator* first = world.Get("abc", 0, ColorRGBA32(255, 255, 255, 255), nan);
    EXPECT_NE(first, zero);
    EXPECT_NE(world.Get("abc", 0, ColorRGBA32(255, 255, 255, 255), nan), first);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 3u);
    // The same characters borrowed from another buffer find the same generator.
    const char16_t units[] = {u'a', u'b', u'c'};
    EXPECT_EQ(TextMeshGenerator::Get(UTF16String(units, 3), world.font.font, 0, kTextAlignmentFromAnchor, false,
                                     false, ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 0),
              zero);
    // Rich text and pixel correction are part of the key.
    EXPECT_NE(TextMeshGenerator::Get(UTF16String("abc"), world.font.font, 0, kTextAlignmentFromAnchor, true, false,
                                     ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 0),
              zero);
    EXPECT_NE(TextMeshGenerator::Get(UTF16String("abc"), world.font.font, 0, kTextAlignmentFromAnchor, false, true,
                                     ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 0),
              zero);
}
}

namespace
{
int g_DropHookCalls = 0;
size_t g_CacheSizeAtDrop = 0;
void CountDrop()
{
    ++g_DropHookCalls;
    g_CacheSizeAtDrop = TextMeshGenerator::GetCacheSize();
}
} // namespace

// What a batch that draws straight from the layouts relies on: the corners of the drawn vertices,
// and a call before any layout goes (while every layout is still there), counted.
TEST(TextMeshCache, DrawBoundsHoldTheVerticesAndTheDropHookRunsBeforeAnyLayoutGoes)
{
    CacheWorld world;
    TextMeshGenerator* g = world.Get("ab cd\nef");
    uint32_t vertexCount = 0, indexCount = 0;
    const uint16_t* indices = nullptr;
    const float* vertices = static_cast<const float*>(g->UseDrawVertices(vertexCount, indices, indexCount));
    const float* bounds = g->GetDrawBounds();
    ASSERT_NE(bounds, nullptr);
    ASSERT_GT(vertexCount, 0u);
    float x0 = vertices[0], y0 = vertices[1], x1 = x0, y1 = y0;
    for (uint32_t k = 0; k < vertexCount; ++k)
    {
        const float* v = vertices + k * 6; // 24 bytes a vertex, position first
        x0 = std::min(x0, v[0]);
        y0 = std::min(y0, v[1]);
        x1 = std::max(x1, v[0]);
        y1 = std::max(y1, v[1]);
    }
    EXPECT_EQ(bounds[0], x0);
    EXPECT_EQ(bounds[1], y0);
    EXPECT_EQ(bounds[2], x1);
    EXPECT_EQ(bounds[3], y1);
    for (uint32_t k = 0; k < indexCount; ++k)
        EXPECT_LT(indices[k], vertexCount);

    g_DropHookCalls = 0;
    TextMeshGenerator::SetDropHook(&CountDrop);
    const uint32_t drops = TextMeshGenerator::GetDropCount();
    // A collection that keeps everything drops nothing: no call.
    g_TestFrame = 3;
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(g_DropHookCalls, 0);
    EXPECT_EQ(TextMeshGenerator::GetDropCount(), drops);
    // One that drops a layout calls first, with the layouts still there.
    g_TestFrame = 100;
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(g_DropHookCalls, 1);
    EXPECT_EQ(g_CacheSizeAtDrop, 1u);
    EXPECT_NE(TextMeshGenerator::GetDropCount(), drops);
    // A flush of an empty cache drops nothing; of a full one, it calls first.
    TextMeshGenerator::Flush();
    EXPECT_EQ(g_DropHookCalls, 1);
    world.Get("a");
    TextMeshGenerator::Flush();
    EXPECT_EQ(g_DropHookCalls, 2);
    EXPECT_EQ(g_CacheSizeAtDrop, 1u);
    TextMeshGenerator::SetDropHook(nullptr);
}
