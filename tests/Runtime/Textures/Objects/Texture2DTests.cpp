// Texture base and Texture2D on Mesa's OpenGL ES 3 device: uploads read back, size rules,
// the pending-upload queue, reloads, anisotropy and damaged records.
#include <gtest/gtest.h>

#include <GLES3/gl31.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Registers the texture classes once for the holders in this program part; the flag is shared by
// the calls.
void StartTextureClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartTextureClassesForTests();
}

// A Texture2D from the class registry, destroyed with the holder.
struct TextureHolder
{
    Texture2D* texture;
    TextureHolder()
    {
        // The classes have to be registered before the registry is asked to produce one.
        StartTextureClasses();
        texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    }
    ~TextureHolder() { DestroyObjectNoChecks(texture); }
    Texture2D* operator->() const { return texture; }
};

// Restores the capability record the tests change.
struct CapabilitiesScope
{
    // Copies the whole record before the constructor's body changes it, so fields that a test sets
    // later, such as dxtFormats, are restored as well.
    TextureCapabilities saved = GetTextureCapabilities();
    explicit CapabilitiesScope(int npot) { GetTextureCapabilities().nonPowerOfTwoSupport = npot; }
    ~CapabilitiesScope() { GetTextureCapabilities() = saved; }
};

// The device's own texture name for an id, for use in the direct OpenGL calls below.
GLuint NativeName(TextureID id)
{
    return static_cast<GLuint>(QueryNativeTexture(id));
}

// Reads one parameter of one level, by default the width; the DXT test passes other names. The
// value stays 0 if OpenGL rejects the query. The texture is left bound to GL_TEXTURE_2D.
GLint LevelWidth(TextureID id, int level, GLenum name = GL_TEXTURE_WIDTH)
{
    glBindTexture(GL_TEXTURE_2D, NativeName(id));
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

// The RGBA pixels of one level, rows bottom-up as the texture stores them.
std::vector<uint8_t> ReadLevel(GfxDevice& device, TextureID id, int level, int width, int height)
{
    // OpenGL ES has no call that reads a texture's level directly, so the level is attached to a
    // temporary framebuffer and read from there. width and height must be those of the level.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, NativeName(id), level);
    // Zero-filled, so a level that cannot be attached yields black pixels along with the recorded
    // failure.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    else
    {
        ADD_FAILURE() << "level " << level << " of the texture cannot be read back";
    }
    // The temporary framebuffer is unbound and deleted first, then the device's own target is
    // bound again. These calls went past the device, so its remembered state is discarded last.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    static_cast<GfxDeviceGLES30&>(device).BindDefaultFramebuffer();
    device.InvalidateState();
    return pixels;
}

// ARGB32 pixels whose colour tells the position.
void FillPattern(Texture2D& texture)
{
    // Fills level 0 and no other, so a test that uses mip maps has to rebuild them afterwards. A
    // failing ASSERT returns from this helper, not from the test that called it.
    ImageReference image;
    ASSERT_TRUE(texture.GetWriteImageReference(image, 0, 0));
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // The order is alpha, red, green, blue. At (99, 59) that is 255, 198, 236 and 158,
            // which reads back as RGBA {198, 236, 158, 255}. Red stays below 256 up to x = 127 and
            // green up to y = 63.
            p[0] = 255;
            p[1] = static_cast<uint8_t>(x * 2);
            p[2] = static_cast<uint8_t>(y * 4);
            p[3] = static_cast<uint8_t>((x + y) & 0xFF);
        }
}

// width is the row length of the buffer, not of the image inside it. In the padded 128-wide level,
// (99, 59) starts at byte (59 * 128 + 99) * 4 = 30604.
std::vector<uint8_t> RGBAAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Returns the object's record, taken after Finish has ended the write. Works for the base class
// through VirtualWrite.
MemoryStreamBytes Write(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Fills the object from a record and returns nothing: callers judge the outcome by the log and by
// the object's state. bytes must stay alive during the call, which reads from it.
void Read(Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    transfer.GetReader().End();
}

// Offsets of the record written for a texture without a name.
enum
{
    // A name would lengthen the start of the record and shift the offsets, so they hold just for
    // unnamed textures.
    kOffsetWidth = 4,
    kOffsetHeight = 8,
    kOffsetCompleteSize = 12,
    kOffsetFormat = 16,
    kOffsetImageCount = 24,
    // The number of pixel bytes, which the bytes themselves follow.
    kOffsetDataCount = 56,
};

// Overwrites four bytes in place, so the record keeps its length. The check covers the last byte
// written, offset + 3.
void Poke(MemoryStreamBytes& bytes, size_t offset, int32_t value)
{
    ASSERT_LE(offset + 4, bytes.size());
    memcpy(bytes.data() + offset, &value, 4);
}
}

TEST(Texture2D, InitTextureLimitsAndFill)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        int width, height, format, flags, images;
        const char* message; // null: fails silently
        bool succeeds;
    };
    // 10000 is the largest side allowed and 10001 the first refused. The 10000 x 10000 float case
    // has valid sides but too much data: 16 bytes a pixel make 1.6 billion bytes an image and 9.6
    // billion for six, beyond a 32-bit int. An empty 0 x 0 texture succeeds.
    const Case cases[] = {
        {10001, 4, kTexFormatARGB32, 0, 1, "Texture has out of range width / height", false},
        {-1, 4, kTexFormatARGB32, 0, 1, "Texture has out of range width / height", false},
        {4, -1, kTexFormatARGB32, 0, 1, "Texture has out of range width / height", false},
        {4, 4, 99, 0, 1, "TextureFormat is invalid!", false},
        {10000, 10000, kTexFormatARGBFloat, 1, 6, nullptr, false},
        {3, 3, kTexFormatRGB24, 0, 1, nullptr, true},
        {0, 0, kTexFormatARGB32, 0, 1, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        TextureHolder texture;
        gles3_test::LogLines log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, c.flags, c.images), c.succeeds);
        if (c.message)
        {
            EXPECT_EQ(log.Count(c.message), 1);
        }
        else
        {
            EXPECT_TRUE(log.lines.empty());
        }
        if (!c.succeeds)
        {
            // A refused texture takes on nothing of the requested size.
            EXPECT_EQ(texture->GetDataWidth(), 0);
        }
    }
    TextureHolder texture;
    // Three pixels of three bytes in three rows make 27 bytes, with no padding between rows.
    ASSERT_TRUE(texture->InitTexture(3, 3, kTexFormatRGB24, 0, 1));
    for (int i = 0; i < 27; ++i)
        ASSERT_EQ(texture->GetRawImageData()[i], 205);

    // A side of 0 counts as a power of two: only a real odd side forces clamp on a device
    // with restricted non-power-of-two support.
    CapabilitiesScope caps(1);
    const struct
    {
        int width, height, wrapMode;
    } sides[] = {{0, 0, 0}, {0, 4, 0}, {8, 0, 0}, {4, 4, 0}, {0, 3, 1}, {6, 4, 1}};
    // The expected mode is 1 just where a side other than 0 is not a power of two: the 3 in 0 x 3
    // and the 6 in 6 x 4.
    for (const auto& side : sides)
    {
        TextureHolder shaped;
        // Repeat is set first, so a mode of 1 afterwards can come from InitTexture alone.
        shaped->GetSettings().m_WrapMode = 0;
        ASSERT_TRUE(shaped->InitTexture(side.width, side.height, kTexFormatARGB32, 0, 1));
        EXPECT_EQ(shaped->GetWrapMode(), side.wrapMode) << side.width << " x " << side.height;
    }
}

TEST(Texture2D, NonPowerOfTwoWithoutMipMapsUploadsAsIs)
{
    REQUIRE_GLES3_DEVICE();
    CapabilitiesScope caps(1);
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatARGB32, 0, 1));
    // Support 1 allows such sizes with clamping, so the wrap mode was changed and the upload size
    // kept at 100 x 60.
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_EQ(texture->GetGLWidth(), 100);
    EXPECT_EQ(texture->GetGLHeight(), 60);
    FillPattern(*texture.texture);
    texture->UploadTexture(false);
    EXPECT_TRUE(texture->IsUploaded());
    // The size needed no scaling, so one device texture serves both ids.
    EXPECT_FALSE(texture->IsUnscaledUploaded());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    // device is not declared in the test body; it comes from REQUIRE_GLES3_DEVICE.
    const std::vector<uint8_t> pixels = ReadLevel(*device, texture->GetTextureID(), 0, 100, 60);
    EXPECT_EQ(RGBAAt(pixels, 100, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(RGBAAt(pixels, 100, 99, 59), (std::vector<uint8_t>{198, 236, (99 + 59) & 0xFF, 255}));
    // The texel size follows the uploaded width, which here equals the data width.
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 100.0f);
}

TEST(Texture2D, NonPowerOfTwoWithMipMapsScalesAndPads)
{
    REQUIRE_GLES3_DEVICE();
    CapabilitiesScope caps(1);
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatARGB32, kTextureInitMipMap, 1));
    // The same size as in the test before, but with mip maps the sides are rounded up, 100 to 128
    // and 60 to 64. From 128 down to 1 there are eight levels.
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_EQ(texture->CountGLMipmaps(), 8);
    FillPattern(*texture.texture);
    // The pattern went into level 0 alone, so the smaller levels are rebuilt before they are
    // uploaded.
    texture->RebuildMipMapsAndUpload();
    ASSERT_TRUE(texture->IsUnscaledUploaded());
    EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_EQ(LevelWidth(texture->GetTextureID(), 0), 128);
    // 128 shifted right by 7 is 1, so the chain reaches its last level.
    EXPECT_EQ(LevelWidth(texture->GetTextureID(), 7), 1);
    EXPECT_EQ(LevelWidth(texture->GetUnscaledTextureID(), 0), 128);

    // The unscaled copy: the image at the bottom left, its last column and row repeated.
    const std::vector<uint8_t> padded = ReadLevel(*device, texture->GetUnscaledTextureID(), 0, 128, 64);
    EXPECT_EQ(RGBAAt(padded, 128, 99, 59), (std::vector<uint8_t>{198, 236, (99 + 59) & 0xFF, 255}));
    // The far corner repeats the image's last pixel. The next two checks take a point right of the
    // image and one above it, where just the column or the row is repeated.
    EXPECT_EQ(RGBAAt(padded, 128, 127, 63), RGBAAt(padded, 128, 99, 59));
    EXPECT_EQ(RGBAAt(padded, 128, 120, 10), RGBAAt(padded, 128, 99, 10));
    EXPECT_EQ(RGBAAt(padded, 128, 10, 63), RGBAAt(padded, 128, 10, 59));
    // The scaled copy spans the whole image: its corners are the image's corners.
    const std::vector<uint8_t> scaled = ReadLevel(*device, texture->GetTextureID(), 0, 128, 64);
    EXPECT_EQ(RGBAAt(scaled, 128, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    const std::vector<uint8_t> corner = RGBAAt(scaled, 128, 127, 63);
    // Scaling filters between neighbouring pixels, so the corner is compared with a small
    // tolerance.
    EXPECT_NEAR(corner[0], 198, 3);
    EXPECT_NEAR(corner[1], 236, 4);
}

TEST(Texture2D, MasterTextureLimitSkipsTopLevels)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        int flags;
        int expectedWidth;
    };
    // A limit of 3 is more than a 2 x 2 texture can give up. With mip maps the skip stops at the
    // last level, 1 wide; without them the one level is uploaded at its full width of 2.
    Texture::SetMasterTextureLimit(3, false);
    for (const Case& c : {Case{kTextureInitMipMap, 1}, Case{0, 2}})
    {
        TextureHolder texture;
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatARGB32, c.flags, 1));
        texture->UploadTexture(false);
        EXPECT_EQ(LevelWidth(texture->GetTextureID(), 0), c.expectedWidth) << "flags " << c.flags;
    }
    // The limit is shared by the textures, so it goes back to 0 for the tests that follow.
    Texture::SetMasterTextureLimit(0, false);
}

TEST(Texture2D, OpenGLES2WithoutNonPowerOfTwoRoundsUp)
{
    REQUIRE_GLES3_DEVICE();
    // With support 0 the sides are rounded up even though no mip maps are asked for, unlike with
    // support 1.
    CapabilitiesScope caps(0);
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGB24, 0, 1));
    EXPECT_EQ(texture->GetGLWidth(), 128);
    ImageReference image;
    ASSERT_TRUE(texture->GetWriteImageReference(image, 0, 0));
    image.ClearImage(ColorRGBA32(10, 200, 30, 255), 3);
    // The upload and its checks run inside the callback, while the OpenGL ES 2 device is the
    // current one.
    bool ran = gles3_test::WithGLES2Device(64, [&](GfxDevice&) {
        texture->UploadTexture(true);
        EXPECT_TRUE(texture->IsUploaded());
        EXPECT_TRUE(texture->IsUnscaledUploaded());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The device textures belong to this device, so they are released before the callback
        // ends.
        texture->UnloadFromGfxDevice(true);
    });
    // Had the callback not run, its expectations would have passed unnoticed; this makes that a
    // failure.
    EXPECT_TRUE(ran);
}

TEST(Texture2D, NonReadableTextureDropsItsCopyAndWritesNoData)
{
    REQUIRE_GLES3_DEVICE();
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1));
    // Has to come before the upload, which is the step that drops the CPU copy of a non-readable
    // texture.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    // The record keeps the 4 x 4 size but holds no pixels. Reading it is valid and silent, unlike
    // the damaged records tested further down.
    const MemoryStreamBytes bytes = Write(*texture.texture);
    TextureHolder copy;
    gles3_test::LogLines log;
    Read(*copy.texture, bytes);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(copy->GetRawImageData(), nullptr);
    EXPECT_EQ(copy->GetDataWidth(), 4);
}

TEST(Texture2D, LoadingThreadQueueReachesTheDeviceAndReloadAllUploadsAgain)
{
    REQUIRE_GLES3_DEVICE();
    TextureHolder a, b, c;
    for (Texture2D* t : {a.texture, b.texture, c.texture})
        ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // c loses its CPU copy once it is uploaded, which decides its fate in the reload at the end.
    c->SetIsReadable(false);
    // The device's context is not current on this thread, so OnAfterLoadThreaded queues the
    // textures instead of uploading them.
    std::thread loader([&] {
        for (Texture2D* t : {a.texture, b.texture, c.texture})
            t->OnAfterLoadThreaded();
    });
    // Joined before counting, so the three entries are in the queue and no other thread touches
    // the textures.
    loader.join();
    EXPECT_EQ(Texture2D::CountPendingUploads(), 3u);
    EXPECT_FALSE(a->IsUploaded());
    // Runs on the thread that has the device and empties the queue.
    Texture2D::ProcessPendingUploads();
    EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    for (Texture2D* t : {a.texture, b.texture, c.texture})
        EXPECT_TRUE(t->IsUploaded());
    EXPECT_EQ(c->GetRawImageData(), nullptr);

    // Mode with bit value 2 on an uploaded texture does not upload again.
    const GLuint name = NativeName(a->GetTextureID());
    a->OnAfterLoad(2);
    EXPECT_EQ(NativeName(a->GetTextureID()), name);

    // A lost context: everything is unloaded and uploaded again from the CPU copies.
    gles3_test::LogLines log;
    // Unload and load are both asked for. a and b still have their CPU copies to upload from, c
    // does not.
    Texture::ReloadAll(true, true, false);
    EXPECT_TRUE(a->IsUploaded());
    EXPECT_TRUE(b->IsUploaded());
    EXPECT_NE(QueryNativeTexture(a->GetTextureID()), 0);
    // Without a file to read it from again, the non-readable texture reports it.
    EXPECT_FALSE(c->IsUploaded());
    // Nothing but the report for c is expected, so a and b have to come back without a message.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Texture2D, AnisotropyFollowsModeAndLimits)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        int mode, filter, aniso, expected;
    };
    // With -1 for both, the limits the cases show for mode 2 are 9 and 16.
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    // Mode 2 raises 1 to 9, keeps 12 and lowers 30 to 16. Mode 0 gives 1, and mode 1 takes the
    // texture's own value but at least 1. Filter mode 0 gives 1 even in mode 2.
    const Case cases[] = {
        {2, 1, 1, 9}, {2, 1, 12, 12}, {2, 1, 30, 16}, {0, 1, 4, 1}, {1, 1, 4, 4}, {2, 0, 12, 1}, {1, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(settings.GetEffectiveAniso(), c.expected) << "mode " << c.mode << " aniso " << c.aniso;
    }
    gles3_test::LogLines log;
    // One value is below the lower bound and one above the upper bound, so the two messages are
    // expected once each.
    Texture::SetAnisoLimits(0, 40);
    EXPECT_EQ(log.Count("gUserMinAniso < 1"), 1);
    EXPECT_EQ(log.Count("gUserMaxAniso > 16"), 1);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    // Reported, and kept as given.
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 40);
    Texture::SetAnisotropicFilteringMode(1, true);

    GLTextureSettings odd;
    odd.m_FilterMode = 7;
    odd.m_WrapMode = 5;
    // Values out of range move to the nearest valid one: filter 7 to 2, wrap 5 to 1, and further
    // down filter -3 to 0.
    odd.CheckConsistency();
    EXPECT_EQ(odd.m_FilterMode, 2);
    EXPECT_EQ(odd.m_WrapMode, 1);
    odd.m_FilterMode = -3;
    odd.CheckConsistency();
    EXPECT_EQ(odd.m_FilterMode, 0);
}

TEST(Texture2D, RecordRoundTripAndDamagedRecords)
{
    REQUIRE_GLES3_DEVICE();
    TextureHolder source;
    ASSERT_TRUE(source->InitTexture(4, 2, kTexFormatRGB24, kTextureInitMipMap, 1));
    // Bytes that differ from their neighbours make a shifted or repeated block visible in the
    // comparison below.
    for (int i = 0; i < source->GetCompleteImageSize(); ++i)
        source->GetRawImageData()[i] = static_cast<uint8_t>(i * 7);
    source->SetWrapMode(1);
    const MemoryStreamBytes good = Write(*source.texture);
    int32_t storedCount = 0;
    ASSERT_GT(good.size(), static_cast<size_t>(kOffsetDataCount) + 4);
    memcpy(&storedCount, good.data() + kOffsetDataCount, 4);
    // Checks that the offsets still match the layout before they are used to damage records. If
    // the record changes its form, the test stops here instead of overwriting the wrong field.
    ASSERT_EQ(storedCount, source->GetCompleteImageSize());
    {
        TextureHolder copy;
        gles3_test::LogLines log;
        Read(*copy.texture, good);
        EXPECT_TRUE(log.lines.empty());
        // ASSERT, as the memcmp below would read through a null pointer.
        ASSERT_NE(copy->GetRawImageData(), nullptr);
        EXPECT_EQ(copy->GetDataWidth(), 4);
        EXPECT_TRUE(copy->HasMipMap());
        EXPECT_EQ(copy->GetWrapMode(), 1);
        EXPECT_EQ(0, memcmp(copy->GetRawImageData(), source->GetRawImageData(), source->GetCompleteImageSize()));
    }
    {
        // ETC1 at 6 x 6 takes 18 bytes (sides clamped, not rounded to blocks); such a record
        // reads back with its pixels.
        TextureHolder etc;
        ASSERT_TRUE(etc->InitTexture(6, 6, kTexFormatETC1_RGB4, 0, 1));
        // 36 pixels at 4 bits are 18 bytes. Rounded up to 4 x 4 blocks it would be 8 x 8 pixels
        // and 32 bytes.
        EXPECT_EQ(etc->GetCompleteImageSize(), 18);
        TextureHolder copy;
        gles3_test::LogLines log;
        Read(*copy.texture, Write(*etc.texture));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_NE(copy->GetRawImageData(), nullptr);
        EXPECT_EQ(copy->GetCompleteImageSize(), 18);
    }
    // One damaged field: the value is written at the offset into a good record, and the message is
    // a part of the line expected in the log.
    struct Case
    {
        const char* name;
        size_t offset;
        int32_t value;
        const char* message;
    };
    const int complete = source->GetCompleteImageSize();
    // The sizes are derived from the good record, so they stay wrong by a known amount. Lowering
    // the data count by 4 leaves the declared size as it was and makes the two disagree; 1 << 30
    // claims far more bytes than the stream has.
    const Case cases[] = {
        {"invalid format", kOffsetFormat, 99, "texture format is invalid"},
        {"too wide", kOffsetWidth, 10001, "outside 0..10000"},
        {"negative height", kOffsetHeight, -2, "outside 0..10000"},
        {"two images", kOffsetImageCount, 2, "image count"},
        {"complete size too small", kOffsetCompleteSize, complete - 3, "complete image size"},
        {"data shorter than declared", kOffsetDataCount, complete - 4, "image data is not"},
        {"data count past the stream", kOffsetDataCount, 1 << 30, "damaged"},
        {"negative data count", kOffsetDataCount, -5, "damaged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the damage does not add up.
        MemoryStreamBytes bytes = good;
        Poke(bytes, c.offset, c.value);
        TextureHolder copy;
        gles3_test::LogLines log;
        Read(*copy.texture, bytes);
        // A rejected record leaves the texture empty, with neither pixels nor a width taken from
        // the damaged data.
        EXPECT_EQ(copy->GetRawImageData(), nullptr);
        EXPECT_EQ(copy->GetDataWidth(), 0);
        // The stream's own check may report a count past the end first; ours names the texture last.
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines.back().find(c.message), std::string::npos) << log.lines.back();
        // A texture loaded without pixels neither uploads nor crashes.
        copy->OnAfterLoad(0);
        EXPECT_FALSE(copy->IsUploaded());
    }
}

TEST(Texture2D, LoadImageUploadsThePixels)
{
    REQUIRE_GLES3_DEVICE();
    Image source(5, 3, kTexFormatRGBA32);
    source.ClearImage(ColorRGBA32(200, 100, 50, 255), 3);
    // One differing corner shows that rows and columns keep their places on the way through the
    // PNG and the upload.
    source.GetRowPtr(0)[0] = 7; // bottom-left red
    DynamicByteArray png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(source, png));
    TextureHolder texture;
    // Compression request 0 keeps the pixels uncompressed. The last argument makes the texture
    // non-readable, so its CPU copy is gone after the upload.
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), 0, true));
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    const std::vector<uint8_t> pixels = ReadLevel(*device, texture->GetTextureID(), 0, 5, 3);
    EXPECT_EQ(RGBAAt(pixels, 5, 0, 0), (std::vector<uint8_t>{7, 100, 50, 255}));
    EXPECT_EQ(RGBAAt(pixels, 5, 4, 2), (std::vector<uint8_t>{200, 100, 50, 255}));
}

// With a compression request on a device that takes DXT, a PNG is stored as DXT5 and a JPEG as
// DXT1, every level compressed and uploaded as it is; without DXT support, or for bytes no
// decoder takes, the request is ignored.
TEST(Texture2D, LoadImageWithACompressionRequestStoresDXTLevels)
{
    REQUIRE_GLES3_DEVICE();
    ASSERT_TRUE(GetDeviceCapabilities().dxtTextures) << "Mesa's OpenGL ES 3 device offers no DXT formats";
    // Support 2 lets 20 x 12 be uploaded with mip maps at its own size. The scope also restores
    // dxtFormats, which the loop changes.
    CapabilitiesScope scope(2);
    Image source(20, 12, kTexFormatRGBA32);
    // The alpha of 128 tells the results apart: DXT5 keeps it, while the JPEG has none and reads
    // as 1.
    source.ClearImage(ColorRGBA32(200, 100, 50, 128), 3);
    DynamicByteArray png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(source, png));
    DynamicByteArray jpg;
    ASSERT_TRUE(ConvertImageToJPGBuffer(source, jpg, 95));
    struct Case
    {
        const char* name;
        const DynamicByteArray* bytes;
        bool dxt;
        int format;
        // 0 means that the format on the device is not checked.
        GLint internalFormat;
    } cases[] = {
        {"png", &png, true, kTexFormatDXT5, 0x83F3},
        {"jpg", &jpg, true, kTexFormatDXT1, 0x83F0},
        {"png without DXT", &png, false, kTexFormatARGB32, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetTextureCapabilities().dxtFormats = c.dxt;
        TextureHolder texture;
        // Starts as a 4 x 4 DXT5 texture, so that size and format have to be replaced by the load
        // while the mip maps are kept.
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT5, kTextureInitMipMap, 1));
        ASSERT_TRUE(texture->LoadImage(c.bytes->data(), c.bytes->size(), 2, false));
        EXPECT_EQ(texture->GetTextureFormat(), c.format);
        EXPECT_EQ(texture->GetDataWidth(), 20);
        EXPECT_EQ(texture->GetDataHeight(), 12);
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_TRUE(texture->IsUploaded());
        // The CPU copy decodes back to the file's colour (JPEG without alpha).
        const ColorRGBAf centre = texture->GetPixel(0, 10, 6);
        // JPEG and DXT both lose detail, hence a tolerance of 0.04, about 10 steps of 255.
        EXPECT_NEAR(centre.r, 200.0f / 255.0f, 0.04f);
        EXPECT_NEAR(centre.g, 100.0f / 255.0f, 0.04f);
        EXPECT_NEAR(centre.a, c.format == kTexFormatDXT1 ? 1.0f : 128.0f / 255.0f, 0.04f);
        if (c.internalFormat != 0)
        {
            EXPECT_EQ(LevelWidth(texture->GetTextureID(), 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
            // 20 shifted right by 4 is 1, the end of the chain. Padded to 32 the texture would
            // still be 2 wide at this level.
            EXPECT_EQ(LevelWidth(texture->GetTextureID(), 4, GL_TEXTURE_WIDTH), 1);
        }
    }
    // Bytes no decoder takes still give the uncompressed question mark.
    GetTextureCapabilities().dxtFormats = true;
    TextureHolder texture;
    const std::vector<uint8_t> random = {0x13, 0x77, 0xA0, 0x01, 0xFE, 0x42, 0x99};
    // LoadImage returns true even here, as it puts an 8-wide RGB24 image in place of the one it
    // could not decode. The last argument still applies, so the texture ends up non-readable.
    EXPECT_TRUE(texture->LoadImage(random.data(), random.size(), 2, true));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_FALSE(texture->IsReadable());
}
