// The atlas packer: placement and atlas sizes, duplicates and null inputs, reduction and
// shrink rounds, block-copied DXT atlases against the decoded inputs, pixel copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/Atlas/TexturePacking.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Textures here come from ProduceObject, so the smart pointer has to give them back through
// DestroyObjectNoChecks; a plain delete would go past the object system that made them.
struct TextureDeleter
{
    void operator()(Texture2D* t) const { DestroyObjectNoChecks(t); }
};
using TexturePtr = std::unique_ptr<Texture2D, TextureDeleter>;

TexturePtr MakeTexture(int width, int height, int format, bool mips)
{
    // The class system is started by the first texture made and by none after it. The flag is set
    // before the call, so later tests in the same process find it set and go straight to making
    // their texture.
    static bool started = false;
    if (!started)
    {
        started = true;
        StartClassSystemForTests([] { RegisterTextureClasses(); });
    }
    TexturePtr texture(static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault)));
    texture->SetName("input");
    EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? kTextureInitMipMap : 0, 1));
    return texture;
}

// Every pixel of every level gets a colour of its own: the input's tag in red, x and y.
TexturePtr MakeTagged(int width, int height, uint8_t tag, bool mips = false)
{
    TexturePtr texture = MakeTexture(width, height, kTexFormatARGB32, mips);
    for (int level = 0; level < texture->CountMipmaps(); ++level)
    {
        ImageReference view;
        EXPECT_TRUE(texture->GetWriteImageReference(view, 0, level));
        for (int y = 0; y < view.GetHeight(); ++y)
            for (int x = 0; x < view.GetWidth(); ++x)
            {
                uint8_t* p = view.GetRowPtr(y) + x * 4;
                // The bytes are in ARGB order, so the tag in the second byte is what GetPixel
                // later returns as red. The coordinates keep their low eight bits: in an input
                // 4096 pixels wide, x = 300 is stored as 44.
                p[0] = 255, p[1] = tag, p[2] = static_cast<uint8_t>(x), p[3] = static_cast<uint8_t>(y);
            }
    }
    return texture;
}

// Random DXT blocks; colour end points ordered so that DXT1 blocks are four-colour blocks.
TexturePtr MakeDXT(int width, int height, int format, bool mips, unsigned seed)
{
    TexturePtr texture = MakeTexture(width, height, format, mips);
    // The output of mt19937 is fixed by the standard, so a seed gives the same blocks on every run
    // and a failing case can be repeated.
    std::mt19937 random(seed);
    uint8_t* data = texture->GetRawImageData();
    const int block = format == kTexFormatDXT1 ? 8 : 16;
    for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
        data[i] = static_cast<uint8_t>(random());
    for (int i = 0; i + block <= texture->GetCompleteImageSize(); i += block)
    {
        // A DXT1 block is 8 bytes of colour; a DXT5 block is 16 bytes with 8 of alpha first.
        // Taking block - 8 gives offset 0 for the one and 8 for the other, which is where the two
        // 16-bit end points begin in both.
        uint8_t* colour = data + i + (block - 8);
        uint16_t c0, c1;
        std::memcpy(&c0, colour, 2);
        std::memcpy(&c1, colour + 2, 2);
        // In DXT1 a first end point that is not above the second selects three colours plus a
        // transparent one, while the colour half of DXT5 is read as four colours. A DXT1 block
        // copied into a DXT5 atlas would then decode differently, so the end points are put in
        // descending order here.
        if (c0 <= c1)
        {
            std::swap(c0, c1);
            // Swapping cannot separate equal end points, so the first is raised by one: 0x1234
            // twice becomes 0x1235 and 0x1234.
            if (c0 == c1)
                c0 = static_cast<uint16_t>(c1 + 1), c1 = c0 == 0 ? 0 : c1;
            std::memcpy(colour, &c0, 2);
            std::memcpy(colour + 2, &c1, 2);
        }
    }
    return texture;
}

std::vector<uint8_t> Decode(const Texture2D& texture)
{
    // Four bytes a pixel and no gap between rows, so pixel (x, y) starts at (y * width + x) * 4.
    // The block comparison further down indexes both its atlas and its inputs this way.
    std::vector<uint8_t> rgba(static_cast<size_t>(texture.GetDataWidth()) * texture.GetDataHeight() * 4);
    // The reference writes straight into the vector's memory, so the vector must keep its size
    // until ExtractImage is done.
    ImageReference out(texture.GetDataWidth(), texture.GetDataHeight(), texture.GetDataWidth() * 4, kTexFormatRGBA32,
                       rgba.data());
    EXPECT_TRUE(texture.ExtractImage(out, false, 0));
    return rgba;
}

struct Packed
{
    // The initialiser makes a new 4 x 4 texture for each Packed. That small size is also what the
    // failing case looks for to see that the atlas was left as it was.
    TexturePtr atlas = MakeTexture(4, 4, kTexFormatARGB32, false);
    std::vector<Rectf> rects;
    bool ok = false;
};

Packed Pack(std::vector<Texture2D*> inputs, int maximum, int padding = 0)
{
    Packed p;
    // The -1 rectangles mark slots the packer has not written. They differ from the (0, 0, 0, 0)
    // that a null input receives, so the two outcomes can be told apart.
    p.rects.assign(inputs.size(), Rectf(-1, -1, -1, -1));
    // Inputs and rectangles are parallel arrays: rectangle i belongs to input i, also for null and
    // repeated inputs. The vector holds plain pointers, so the caller's TexturePtr objects must
    // outlive the call.
    p.ok = PackTextures(p.atlas.get(), maximum, static_cast<int>(inputs.size()), inputs.data(), p.rects.data(),
                        padding, true, false);
    return p;
}
}

TEST(TexturePacking, AtlasSizesAndRectanglesOfTheBasicCases)
{
    TexturePtr a = MakeTagged(256, 256, 1), b = MakeTagged(256, 256, 2);
    Packed one = Pack({a.get()}, 2048);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.atlas->GetDataWidth(), 256);
    EXPECT_EQ(one.atlas->GetDataHeight(), 256);
    EXPECT_EQ(one.rects[0], Rectf(0, 0, 1, 1));

    // Two squares of 256 need the width doubled but not the height, so the atlas is expected to be
    // 512 x 256 and not a square.
    Packed two = Pack({a.get(), b.get()}, 2048);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.atlas->GetDataWidth(), 512);
    EXPECT_EQ(two.atlas->GetDataHeight(), 256);
    // Equal areas may be placed in either order; between them they fill the two halves.
    const Rectf left(0, 0, 0.5f, 1), right(0.5f, 0, 0.5f, 1);
    EXPECT_TRUE((two.rects[0] == left && two.rects[1] == right) || (two.rects[0] == right && two.rects[1] == left));
    // The pixels are where the rectangle says.
    for (int i = 0; i < 2; ++i)
    {
        // Rectangles are fractions of the atlas: x = 0.5 of 512 is pixel 256. The probe at 7
        // pixels right and 9 up lies well inside the input, and its red value must be the tag, i +
        // 1.
        const int x0 = static_cast<int>(two.rects[i].x * 512);
        EXPECT_EQ(two.atlas->GetPixel(0, x0 + 7, 9).r * 255.0f, static_cast<float>(i + 1)) << i;
    }
}

TEST(TexturePacking, DuplicatesArePlacedOnceAndNullsGetAnEmptyRectangle)
{
    TexturePtr a = MakeTagged(64, 64, 1), b = MakeTagged(32, 32, 2);
    Packed p = Pack({a.get(), nullptr, b.get(), a.get()}, 1024);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.rects[0], p.rects[3]);
    EXPECT_EQ(p.rects[1], Rectf(0, 0, 0, 0));
    // Packing just the two distinct textures gives the reference. Equal atlas sizes show that the
    // null and the repeated entry took up no room, and input 2 of the first call must land where
    // input 1 of this one does.
    Packed without = Pack({a.get(), b.get()}, 1024);
    EXPECT_EQ(p.atlas->GetDataWidth(), without.atlas->GetDataWidth());
    EXPECT_EQ(p.atlas->GetDataHeight(), without.atlas->GetDataHeight());
    EXPECT_EQ(p.rects[2], without.rects[1]);

    // A list with nothing to place counts as success, not as failure.
    Packed onlyNull = Pack({nullptr}, 1024);
    EXPECT_TRUE(onlyNull.ok);
    EXPECT_EQ(onlyNull.rects[0], Rectf(0, 0, 0, 0));
}

TEST(TexturePacking, AnOversizedInputIsReducedAndResampled)
{
    TexturePtr wide = MakeTagged(4096, 512, 3);
    // The sides are limited one by one: 4096 comes down to 1024 while 512, already below the
    // maximum, is kept. The reduced input then fills the whole atlas.
    Packed p = Pack({wide.get()}, 1024);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.atlas->GetDataWidth(), 1024);
    EXPECT_EQ(p.atlas->GetDataHeight(), 512);
    EXPECT_EQ(p.atlas->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(p.rects[0], Rectf(0, 0, 1, 1));
    // Red is 3 in all source pixels, so resampling may blend the x and y colours but must leave
    // red at 3; the half step of tolerance is for rounding.
    EXPECT_NEAR(p.atlas->GetPixel(0, 500, 100).r * 255.0f, 3.0f, 0.5f);
}

TEST(TexturePacking, PaddingAndAMaximumThatIsNoPowerOfTwoStillEnd)
{
    // Growth stops at the maximum; the inputs then shrink until they fit.
    std::vector<TexturePtr> owned;
    // The second vector holds bare pointers into the first, which keeps the textures alive until
    // the test ends.
    std::vector<Texture2D*> inputs;
    for (int i = 0; i < 5; ++i)
    {
        owned.push_back(MakeTagged(300, 300, static_cast<uint8_t>(i)));
        inputs.push_back(owned.back().get());
    }
    // Five squares of 300 cover 450000 pixels and a 600 x 600 atlas has 360000, so they cannot fit
    // at full size even without the padding. Shrinking is therefore certain to be needed.
    Packed p = Pack(inputs, 600, 2);
    ASSERT_TRUE(p.ok);
    EXPECT_LE(p.atlas->GetDataWidth(), 600);
    EXPECT_LE(p.atlas->GetDataHeight(), 600);
    for (size_t i = 0; i < p.rects.size(); ++i)
        for (size_t j = i + 1; j < p.rects.size(); ++j)
        {
            const Rectf& r = p.rects[i];
            const Rectf& s = p.rects[j];
            // Rectangles that share an edge count as apart, because the comparisons allow
            // equality. The gap asked for by the padding is not measured.
            const bool apart = r.x + r.width <= s.x || s.x + s.width <= r.x || r.y + r.height <= s.y ||
                               s.y + s.height <= r.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
}

TEST(TexturePacking, FailsAfterTheShrinkRoundsAndLeavesTheAtlas)
{
    // Inputs 4 pixels wide never shrink (only sides above 4 do): 100 rounds later the call
    // gives up.
    std::vector<TexturePtr> owned;
    std::vector<Texture2D*> inputs;
    for (int i = 0; i < 5; ++i)
    {
        // Even if the 8 pixel sides came down to 4, five inputs of 4 x 4 would need 80 pixels and
        // the 8 x 8 atlas has 64, so no amount of shrinking helps.
        owned.push_back(MakeTagged(4, 8, static_cast<uint8_t>(i)));
        inputs.push_back(owned.back().get());
    }
    Packed p;
    p.rects.assign(inputs.size(), Rectf(-1, -1, -1, -1));
    // Maximum 8: five 4 x 8 strips never fit into 8 x 8.
    p.ok = PackTextures(p.atlas.get(), 8, 5, inputs.data(), p.rects.data(), 0, true, false);
    // A failed call must leave its outputs alone: the atlas keeps its first width and the
    // rectangle still holds the -1 marks.
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.atlas->GetDataWidth(), 4);
    EXPECT_EQ(p.rects[0], Rectf(-1, -1, -1, -1));
}

TEST(TexturePacking, BlockCopiedAtlasesDecodeToTheInputs)
{
    struct Case
    {
        const char* name;
        int formats[3];
        bool mips[3];
        int atlasFormat;
        bool atlasMips;
    };
    // The rows show how the inputs settle the atlas format. One DXT5 among DXT1 inputs turns the
    // atlas into DXT5, and inputs that disagree about mips give up block copying for ARGB32 with
    // mips.
    const Case cases[] = {
        {"DXT1 with mips", {kTexFormatDXT1, kTexFormatDXT1, kTexFormatDXT1}, {true, true, true}, kTexFormatDXT1, true},
        {"DXT1 without mips", {kTexFormatDXT1, kTexFormatDXT1, kTexFormatDXT1}, {false, false, false}, kTexFormatDXT1, false},
        {"DXT1 and DXT5", {kTexFormatDXT1, kTexFormatDXT5, kTexFormatDXT1}, {false, false, false}, kTexFormatDXT5, false},
        {"mixed mips", {kTexFormatDXT1, kTexFormatDXT1, kTexFormatDXT1}, {true, false, true}, kTexFormatARGB32, true},
    };
    // The sides are multiples of 4, so each input consists of whole 4 x 4 blocks and can be copied
    // without decoding.
    const int sizes[3][2] = {{64, 32}, {32, 32}, {16, 8}};
    for (const Case& c : cases)
    {
        std::vector<TexturePtr> owned;
        std::vector<Texture2D*> inputs;
        for (int i = 0; i < 3; ++i)
        {
            // Seeds 7, 8 and 9 give the three inputs different contents, so an input copied to
            // another's place would show up as differing pixels.
            owned.push_back(MakeDXT(sizes[i][0], sizes[i][1], c.formats[i], c.mips[i], 7u + i));
            inputs.push_back(owned.back().get());
        }
        Packed p = Pack(inputs, 2048);
        ASSERT_TRUE(p.ok) << c.name;
        EXPECT_EQ(p.atlas->GetTextureFormat(), c.atlasFormat) << c.name;
        EXPECT_EQ(p.atlas->HasMipMap(), c.atlasMips) << c.name;
        const std::vector<uint8_t> atlas = Decode(*p.atlas);
        const int aw = p.atlas->GetDataWidth(), ah = p.atlas->GetDataHeight();
        for (int i = 0; i < 3; ++i)
        {
            const std::vector<uint8_t> input = Decode(*inputs[static_cast<size_t>(i)]);
            // Adding 0.5 before the cast rounds to the nearest pixel; a fraction that comes out as
            // 63.9999 must give 64 and not 63.
            const int x0 = static_cast<int>(p.rects[i].x * aw + 0.5f), y0 = static_cast<int>(p.rects[i].y * ah + 0.5f);
            // Counting the differing pixels gives one message per input with the extent of the
            // damage, where a check per pixel could give thousands.
            int differing = 0;
            for (int y = 0; y < sizes[i][1]; ++y)
                for (int x = 0; x < sizes[i][0]; ++x)
                    differing += std::memcmp(&atlas[(static_cast<size_t>(y0 + y) * aw + x0 + x) * 4],
                                             &input[(static_cast<size_t>(y) * sizes[i][0] + x) * 4], 4) != 0;
            EXPECT_EQ(differing, 0) << c.name << " input " << i;
        }
    }
}

TEST(TexturePacking, SixteenBitInputsGetASixteenBitFormatTheDeviceSamples)
{
    DeviceCapabilities& caps = GetDeviceCapabilities();
    // The capabilities are one object shared by the process, so the two flags changed below are
    // remembered and put back at the end.
    const bool saved2 = caps.textureFormats[kTexFormatARGB4444], saved13 = caps.textureFormats[kTexFormatRGBA4444];
    // With both formats supported ARGB4444 wins, with one supported that one is taken, and with
    // neither the atlas falls back to ARGB32.
    const struct
    {
        bool argb4444;
        bool rgba4444;
        int atlasFormat;
    } cases[] = {
        {true, true, kTexFormatARGB4444},
        {true, false, kTexFormatARGB4444},
        {false, true, kTexFormatRGBA4444},
        {false, false, kTexFormatARGB32},
    };
    // The pixels are left unwritten because the test looks at the chosen format alone. One input
    // of each 16-bit layout keeps either from being the obvious choice.
    TexturePtr a = MakeTexture(8, 8, kTexFormatARGB4444, false), b = MakeTexture(8, 8, kTexFormatRGBA4444, false);
    for (const auto& c : cases)
    {
        caps.textureFormats[kTexFormatARGB4444] = c.argb4444;
        caps.textureFormats[kTexFormatRGBA4444] = c.rgba4444;
        Packed p = Pack({a.get(), b.get()}, 64);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.atlas->GetTextureFormat(), c.atlasFormat) << c.argb4444 << c.rgba4444;
    }
    caps.textureFormats[kTexFormatARGB4444] = saved2;
    caps.textureFormats[kTexFormatRGBA4444] = saved13;
}
