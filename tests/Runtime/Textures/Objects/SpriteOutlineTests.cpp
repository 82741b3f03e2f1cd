// Sprite outlines: the polygon's paths, the integer rectangle a sprite cuts, and the outline
// generator's points brought into the sprite's space around its pivot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Outline/OutlineGenerator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/SpriteOutline.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Holds what an outline test needs for one scope: the objects it made, destroyed at the end, and a
// console hook whose text the tests search.
struct OutlineObjects
{
    OutlineObjects()
    {
        static bool started = false;
        if (!started)
        {
            started = true;
            StartTextureClassesForTests();
        }
        // The captured text is shared between tests, so it is emptied before capture begins; an
        // old message could otherwise satisfy a search.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    ~OutlineObjects()
    {
        for (Object* object : made)
            DestroyObjectNoChecks(object);
        // Removed last, so messages from destroying the objects still go to the capture.
        SetConsoleOutputHook(nullptr);
    }
    // Makes an object of the class id and keeps it for destruction. The cast is unchecked, so T
    // must be the type that belongs to the id.
    template <class T>
    T* Make(int classId)
    {
        T* object = static_cast<T*>(ProduceObject(classId, 0, 40, kCreateObjectDefault));
        made.push_back(object);
        return object;
    }
    // A texture of the size, transparent but for an opaque block [bx, bx + bw) x [by, by + bh).
    Texture2D* BlockTexture(int width, int height, int bx, int by, int bw, int bh)
    {
        Texture2D* texture = Make<Texture2D>(Texture2D::kClassId);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        std::vector<ColorRGBA32> pixels(size_t(width * height), ColorRGBA32(0, 0, 0, 0));
        // Pixels are stored row by row at y * width + x. The block is not clipped, so callers must
        // keep it inside the texture.
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x)
                pixels[size_t(y * width + x)] = ColorRGBA32(255, 255, 255, 255);
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        return texture;
    }
    std::vector<Object*> made;
};

// Reaches the texture's protected release of its pixels, as an unreadable texture has none.
struct PixelDropper : Texture2D
{
    // Naming the member through PixelDropper passes the protected access check, while the pointer
    // keeps the type of the class that declares it, so it can be called on a plain Texture2D.
    static void Drop(Texture2D& texture) { (texture.*(&PixelDropper::FreeImageData))(); }
};
} // namespace

TEST(Polygon2D, PathsOfANewPolygonAndTheirCountAndSetting)
{
    OutlineObjects objects;
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1);
    // A new polygon is not empty: it has one square path with sides of 2 around the origin.
    const std::vector<Vector2f> square = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    EXPECT_EQ(polygon.GetPath(0), square);

    // Growing keeps the existing path and adds empty ones behind it.
    polygon.SetPathCount(3);
    ASSERT_EQ(polygon.GetPathCount(), 3);
    EXPECT_EQ(polygon.GetPath(0), square);
    EXPECT_TRUE(polygon.GetPath(2).empty());

    polygon.SetPathCount(0);
    // On a polygon without paths, index 0 is accepted and makes the first path.
    polygon.SetPath(0, {{0, 0}, {1, 0}, {0, 1}});
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0).size(), 3u);

    // With one path, index 1 is already out of bounds, as is -1; both calls are reported and
    // change nothing.
    polygon.SetPath(1, {{5, 5}});
    polygon.SetPath(-1, {{5, 5}});
    EXPECT_EQ(polygon.GetPathCount(), 1);
    EXPECT_NE(TestConsoleText().find("Failed setting path. Index is out of bounds."), std::string::npos);
}

TEST(SpriteOutline, TheIntegerRectangleWidensToWholePixelsAndStaysInTheTexture)
{
    struct Case
    {
        Rectf rect;
        bool cuts;
        // The upper corner is exclusive, so x1 - x0 is the width in pixels.
        int x0, y0, x1, y1;
    };
    // Lower edges round down and upper edges round up before clipping to 16 x 8. In the first row
    // x runs from 1.5 to 4.5 and gives 1 to 5, and y from 2.25 to 6.75 gives 2 to 7. Rectangles
    // outside the texture, or with a size of zero or less, cut nothing.
    const Case cases[] = {
        {Rectf(1.5f, 2.25f, 3.0f, 4.5f), true, 1, 2, 5, 7},
        {Rectf(0, 0, 16, 8), true, 0, 0, 16, 8},
        {Rectf(10, 4, 20, 20), true, 10, 4, 16, 8},
        {Rectf(-3.5f, -2, 5, 4), true, 0, 0, 2, 2},
        {Rectf(20, 0, 4, 4), false, 0, 0, 0, 0},
        {Rectf(-10, -10, 4, 4), false, 0, 0, 0, 0},
        {Rectf(2, 2, 0, 4), false, 0, 0, 0, 0},
        {Rectf(2, 2, 4, -1), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        const bool cuts = GetIntegerRect(16, 8, c.rect, x0, y0, x1, y1);
        EXPECT_EQ(cuts, c.cuts) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
        // The corners are compared only for a real cut; nothing is asked of them after a refusal.
        if (cuts && c.cuts)
        {
            EXPECT_EQ(x0, c.x0);
            EXPECT_EQ(y0, c.y0);
            EXPECT_EQ(x1, c.x1);
            EXPECT_EQ(y1, c.y1);
        }
    }
}

TEST(SpriteOutline, GeneratorPointsAreBroughtAroundThePivotInWorldUnits)
{
    OutlineObjects objects;
    // A 32 x 16 texture with an opaque 8 x 6 block; the sprite covers the whole texture.
    Texture2D* texture = objects.BlockTexture(32, 16, 4, 5, 8, 6);
    Sprite* sprite = objects.Make<Sprite>(Sprite::kClassId);
    // The rectangle covers the whole texture, so cut pixels and texture pixels are the same and
    // only pivot and scale remain to be checked.
    sprite->SetRect(Rectf(0, 0, 32, 16));
    sprite->SetPixelsToUnits(4);
    sprite->SetOffset(SpriteVector2{2, -1});
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());

    // The same trace made directly: pivot at (16 + 2, 8 - 1) in cut pixels.
    std::vector<ColorRGBA32> pixels(32 * 16);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data()));
    OutlineGenerator reference;
    // The alpha limit of 200 and the hole flag match the call on the sprite below; different
    // settings would trace other points.
    reference.Build(reinterpret_cast<const uint8_t*>(pixels.data()), 32, 16, 200, true, 1, 1, 0.75f, 1.0f);
    // Fatal, because GetPolygon(0) below needs at least one polygon.
    ASSERT_GT(reference.GetPolygonCount(), 0);

    Polygon2D polygon;
    polygon.GenerateFromSprite(*sprite, Vector2f(0, 0), 200, true, 0.25f);
    ASSERT_EQ(polygon.GetPathCount(), reference.GetPolygonCount());
    const OutlinePolygon expected = reference.GetPolygon(0);
    ASSERT_EQ(polygon.GetPath(0).size(), expected.points.size());
    for (size_t i = 0; i < expected.points.size(); ++i)
    {
        // Subtracts the pivot and divides by 4 pixels per unit: a point at (4, 5) would become
        // (-3.5, -0.5).
        EXPECT_FLOAT_EQ(polygon.GetPath(0)[i].x, (expected.points[i].x - 18.0f) / 4.0f);
        EXPECT_FLOAT_EQ(polygon.GetPath(0)[i].y, (expected.points[i].y - 7.0f) / 4.0f);
    }

    // An offset moves every point.
    Polygon2D moved;
    moved.GenerateFromSprite(*sprite, Vector2f(0.5f, 0), 200, true, 0.25f);
    ASSERT_EQ(moved.GetPath(0).size(), polygon.GetPath(0).size());
    // The offset is in world units and added after the scaling, so x moves by the full 0.5 and not
    // by 0.5 / 4.
    EXPECT_FLOAT_EQ(moved.GetPath(0)[0].x, polygon.GetPath(0)[0].x + 0.5f);
    EXPECT_FLOAT_EQ(moved.GetPath(0)[0].y, polygon.GetPath(0)[0].y);
}

TEST(SpriteOutline, AFractionalRectangleIsCutFromWholePixelsAndTheOtherOutputsFollow)
{
    OutlineObjects objects;
    Texture2D* texture = objects.BlockTexture(16, 16, 6, 6, 4, 4);
    // Rectangle (4.5, 4.5, 7, 7) cuts pixels 4..11 (8 x 8); pivot (4 + 0 - 0.5) per axis.
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf tight;
    SpriteVector4 uvTransform;
    SpriteOutlineOutputs outputs;
    // The generator writes its results through these pointers, so the locals must live until the
    // last call.
    outputs.vertices = &vertices;
    outputs.indices = &indices;
    outputs.tightRect = &tight;
    outputs.uvTransform = &uvTransform;
    ASSERT_TRUE(GenerateSpriteOutline(texture, Rectf(4.5f, 4.5f, 7, 7), Vector2f(0, 0), 0, false, 0, 1, 2.0f, 0.0f,
                                      outputs));
    // Each axis holds the scale of 2 pixels per unit and the pivot in texture pixels, 3.5 + 4.5 =
    // 8.
    EXPECT_EQ(uvTransform, (SpriteVector4{2.0f, 3.5f + 4.5f, 2.0f, 3.5f + 4.5f}));
    // The block sits at cut pixels 2..5: the tight rectangle holds it (grown by the extrude).
    EXPECT_LE(tight.x, 2.0f);
    // The block starts at texture pixel 6, which is cut pixel 2, and ends before cut pixel 6. The
    // width may not exceed the 8 pixels cut.
    EXPECT_GE(tight.x + tight.width, 6.0f);
    EXPECT_LE(tight.width, 8.0f);
    ASSERT_FALSE(indices.empty());
    // The indices form a triangle list, so they come in threes, and each must name an existing
    // vertex.
    EXPECT_EQ(indices.size() % 3, 0u);
    for (uint16_t index : indices)
        EXPECT_LT(index, vertices.size());
    for (const SpriteVertex& v : vertices)
    {
        // Cut pixels 0..8 around the pivot 3.5, at 2 pixels per unit.
        EXPECT_GE(v.pos.x, -3.5f / 2 - 1e-4f);
        // The far edge is (8 - 3.5) / 2 = 2.25 units; the small margin allows for float rounding.
        EXPECT_LE(v.pos.x, 4.5f / 2 + 1e-4f);
        EXPECT_EQ(v.pos.z, 0.0f);
        EXPECT_EQ(v.uv, Vector2f(0, 0));
    }

    // A rectangle wholly outside the texture cuts nothing and leaves the outputs alone.
    tight = Rectf(-1, -1, -1, -1);
    EXPECT_FALSE(GenerateSpriteOutline(texture, Rectf(40, 40, 8, 8), Vector2f(0, 0), 0, false, 0, 1, 2.0f, 0.0f,
                                       outputs));
    EXPECT_EQ(tight, Rectf(-1, -1, -1, -1));
}

TEST(SpriteOutline, AnUnreadableTextureIsReportedAndLeavesNoPaths)
{
    OutlineObjects objects;
    Texture2D* texture = objects.BlockTexture(8, 8, 2, 2, 4, 4);
    // Dropped only after the block was written, since setting pixels needs the storage.
    PixelDropper::Drop(*texture);
    Sprite* sprite = objects.Make<Sprite>(Sprite::kClassId);
    sprite->SetRect(Rectf(0, 0, 8, 8));
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
    Polygon2D polygon;
    polygon.GenerateFromSprite(*sprite, Vector2f(0, 0), 200, true, 0.25f);
    // A new polygon starts with one square path, so zero shows that the failed generation removed
    // it as well.
    EXPECT_EQ(polygon.GetPathCount(), 0);
    EXPECT_NE(TestConsoleText().find("Sprite outline generation failed - could not read texture pixel data. Did you "
                                     "forget to make the texture readable?"),
              std::string::npos);

    // A sprite without a texture produces nothing and says nothing.
    TestConsoleText().clear();
    Sprite* bare = objects.Make<Sprite>(Sprite::kClassId);
    bare->SetRect(Rectf(0, 0, 8, 8));
    // Resets the polygon left by the failed run before the second case uses it.
    polygon.Reset();
    polygon.GenerateFromSprite(*bare, Vector2f(0, 0), 200, true, 0.25f);
    EXPECT_EQ(polygon.GetPathCount(), 0);
    // A missing texture is an ordinary state here and not an error, unlike one whose pixels cannot
    // be read.
    EXPECT_EQ(TestConsoleText(), "");
}
