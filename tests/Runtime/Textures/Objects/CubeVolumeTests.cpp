// Cube maps and volume textures on Mesa's OpenGL ES 3 device, and the sparse texture record.
#include <gtest/gtest.h>

#include <GLES3/gl31.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Texture3D.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
// Owns one freshly produced object for the length of a scope, so a test that leaves early through
// an ASSERT still destroys it. Keep it as a local and do not copy it, as the destructor destroys
// the object it points to.
template <class T>
struct Made
{
    T* object;
    Made()
    {
        // In a template this flag exists once for each T, so the start function runs again for
        // each new texture class used in the same process and has to accept that.
        static bool started = false;
        if (!started)
        {
            started = true;
            StartTextureClassesForTests();
        }
        object = static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
    }
    ~Made() { DestroyObjectNoChecks(object); }
    T* operator->() const { return object; }
};

// Serialises the object into memory. The sink writes into the returned bytes, so Finish must come
// before the return for the record to be complete.
MemoryStreamBytes WriteRecord(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Loads a record into an existing object and reports nothing itself. Callers judge a damaged
// record by the state of the object and the log.
void ReadRecord(Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    transfer.GetReader().End();
}

// RGBA of pixel (0, 0) of an attached texture level or layer.
std::vector<uint8_t> FirstPixel(GfxDevice& device, const std::function<void()>& attach)
{
    // OpenGL ES has no call to read a texture's pixels directly, so the image is attached to a
    // temporary framebuffer and read from there.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The callback attaches to whichever framebuffer is bound, so it must run after the bind and
    // before the completeness check.
    attach();
    std::vector<uint8_t> pixel(4, 0);
    // Reading from an incomplete framebuffer is a GL error. In that case the test is marked as
    // failed but goes on, with four zero bytes as the pixel.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    else
        ADD_FAILURE() << "the texture cannot be read back";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // The calls above went to GL behind the device's back. Its framebuffer is bound again and its
    // remembered state dropped, so that later draws and uploads do not rely on stale bindings.
    static_cast<GfxDeviceGLES30&>(device).BindDefaultFramebuffer();
    device.InvalidateState();
    return pixel;
}
}

TEST(Cubemap, InitialisationRules)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        int width, height;
        const char* message;
    };
    // 48x32 breaks both rules but reports only the size, which shows that the power-of-two check
    // comes before the square check. 64x32 passes the first and fails the second.
    for (const Case& c : {Case{64, 32, "Cubemap faces must be square"}, Case{48, 48, "Texture has non-power of two size"},
                          Case{48, 32, "Texture has non-power of two size"}})
    {
        Made<Cubemap> cube;
        gles3_test::LogLines log;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 6));
        EXPECT_EQ(log.Count(c.message), 1) << c.width << "x" << c.height;
    }
    Made<Cubemap> cube;
    // The image count of 1 is not used: a cube map always gets six images.
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGBA32, kTextureInitMipMap, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    // The complete image size covers the mip chain of one face, not all six together.
    EXPECT_EQ(static_cast<size_t>(cube->GetCompleteImageSize()), CalculateFullMipChainSize(64, 64, kTexFormatRGBA32));
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
}

TEST(Cubemap, FacesUploadAndReadBack)
{
    REQUIRE_GLES3_DEVICE();
    Made<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMap, 6));
    for (int face = 0; face < 6; ++face)
    {
        ImageReference view;
        ASSERT_TRUE(cube->GetWriteImageReference(view, face, 0));
        // Red is 40 times the face number, at most 200, so each face has its own colour and a
        // swapped face would be noticed. Only level 0 is filled; the rebuild below makes the
        // smaller levels.
        view.ClearImage(ColorRGBA32(static_cast<uint8_t>(face * 40), 0, 255, 255), 3);
    }
    // A limit of 2 asks for the two largest levels to be skipped, and cube maps must ignore it.
    // The limit is global, so it is set back to 0 after the upload to keep it from affecting other
    // tests.
    Texture::SetMasterTextureLimit(2, false);
    // This has to come before the upload, since it is the upload that then frees the CPU copy. The
    // null pointer and the size of 0 below are the result.
    cube->SetIsReadable(false);
    cube->RebuildMipMapsAndUpload();
    Texture::SetMasterTextureLimit(0, false);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_EQ(cube->GetRawImageData(), nullptr);
    EXPECT_EQ(cube->GetCompleteImageSize(), 0);
    // The texture ID belongs to the engine; raw GL calls need the native name behind it.
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(cube->GetTextureID()));
    for (int face = 0; face < 6; ++face)
    {
        // The top level is there: no level was skipped.
        const std::vector<uint8_t> pixel = FirstPixel(*device, [&] {
            // GL numbers the six face targets one after another from positive X, so adding the
            // face index selects the target.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, name, 0);
        });
        EXPECT_EQ(pixel, (std::vector<uint8_t>{static_cast<uint8_t>(face * 40), 0, 255, 255})) << "face " << face;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    GLint wrap = 0;
    // Asks the driver, because the wrap mode checked above is only the object's own setting.
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST(Cubemap, UploadWithoutSixFacesStopsAndSourceTexturesRoundTrip)
{
    REQUIRE_GLES3_DEVICE();
    Made<Cubemap> cube;
    // A plain 2D initialisation leaves one image: the cube upload must refuse it.
    ASSERT_TRUE(cube->Texture2D::InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    {
        gles3_test::LogLines log;
        // The upload needs six images, so it logs the failed condition and returns without marking
        // the texture as uploaded.
        cube->UploadTexture(false);
        EXPECT_EQ(log.Count("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"), 1);
        EXPECT_FALSE(cube->IsUploaded());
    }
    // The same object can be initialised again, this time as a proper cube map with six faces.
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6));
    // The three references are empty; only their number has to survive the round trip.
    cube->m_SourceTextures.resize(3);
    const MemoryStreamBytes bytes = WriteRecord(*cube.object);
    Made<Cubemap> copy;
    ReadRecord(*copy.object, bytes);
    EXPECT_EQ(copy->m_SourceTextures.size(), 3u);
    EXPECT_EQ(copy->GetImageCount(), 6);
    ASSERT_NE(copy->GetRawImageData(), nullptr);
}

TEST(Texture3D, InitialisationRulesAndSizes)
{
    REQUIRE_GLES3_DEVICE();
    struct Case
    {
        int width, height, depth, format;
        const char* message;
    };
    // Each case breaks one rule. 2048 is a power of two, so it fails on range alone, and 12 is in
    // range but not a power of two.
    const Case cases[] = {
        {16, 16, 16, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {16, 16, 16, kTexFormatBGRA32, "Invalid texture format for Texture3D"},
        {2048, 2, 2, kTexFormatRGBA32, "Texture3D has out of range width / height / depth"},
        {12, 4, 4, kTexFormatRGBA32, "Texture3D has non-power of two size"},
    };
    for (const Case& c : cases)
    {
        Made<Texture3D> volume;
        gles3_test::LogLines log;
        EXPECT_FALSE(volume->InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_EQ(log.Count(c.message), 1) << c.message;
    }
    Made<Texture3D> mips;
    ASSERT_TRUE(mips->InitTexture(16, 16, 16, kTexFormatARGB32, true));
    EXPECT_EQ(mips->CountGLMipmaps(), 5);
    // The sides 16, 8, 4, 2 and 1 give 4096 + 512 + 64 + 8 + 1 = 4681 pixels, and at 4 bytes each
    // that is 18724.
    EXPECT_EQ(mips->GetDataSize(), 18724u);
    Made<Texture3D> alpha;
    ASSERT_TRUE(alpha->InitTexture(4, 4, 16, kTexFormatAlpha8, false));
    ASSERT_EQ(alpha->GetDataSize(), 256u);
    // New Alpha8 data is filled with 205 rather than zero.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(alpha->GetImageData()[i], 205);
    // A side of 0 passes the power-of-two check and holds one pixel a level.
    Made<Texture3D> flat;
    ASSERT_TRUE(flat->InitTexture(0, 4, 4, kTexFormatARGB32, false));
    // The zero width counts as 1: 1 * 4 * 4 pixels of 4 bytes make 64.
    EXPECT_EQ(flat->GetDataSize(), 64u);
    // Mode 4 without data does nothing; data uploads with mode 0.
    Made<Texture3D> empty;
    empty->OnAfterLoad(4);
    EXPECT_FALSE(empty->IsUploaded());
}

TEST(Texture3D, LevelsUploadAndReadBack)
{
    REQUIRE_GLES3_DEVICE();
    Made<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    // Slice z of level 0 holds (z * 60, 0, 0, 255).
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i)
        {
            // A slice has 16 pixels, so pixel i of slice z lies (z * 16 + i) * 4 bytes into the
            // data, with the slices stored one after another.
            uint8_t* p = volume->GetImageData() + (z * 16 + i) * 4;
            p[0] = static_cast<uint8_t>(z * 60);
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    // Builds the smaller levels from level 0 and uploads them all, so the pixels have to be
    // written first.
    volume->Apply(true);
    ASSERT_TRUE(volume->IsUploaded());
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(volume->GetTextureID()));
    for (int z = 0; z < 4; ++z)
    {
        const std::vector<uint8_t> pixel = FirstPixel(
            *device, [&] { glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0, z); });
        EXPECT_EQ(pixel[0], z * 60) << "slice " << z;
    }
    // Level 1 (2 x 2 x 2): slice 0 averages slices 0 and 1 of level 0.
    const std::vector<uint8_t> level1 =
        FirstPixel(*device, [&] { glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 1, 0); });
    // Slices 0 and 1 hold red 0 and 60, whose average is 30. The tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(level1[0], 30, 1);
}

TEST(Texture3D, RecordRoundTripAndDamagedDataSize)
{
    REQUIRE_GLES3_DEVICE();
    Made<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGB24, false));
    // The 2 * 2 * 2 pixels of 3 bytes take 24 bytes, each with its own value, so lost or shifted
    // bytes show up in the comparison.
    for (uint32_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetImageData()[i] = static_cast<uint8_t>(i);
    const MemoryStreamBytes good = WriteRecord(*volume.object);
    {
        Made<Texture3D> copy;
        ReadRecord(*copy.object, good);
        ASSERT_EQ(copy->GetDataSize(), 24u);
        EXPECT_EQ(0, memcmp(copy->GetImageData(), volume->GetImageData(), 24));
    }
    {
        // The stored byte count replaces the data size field.
        MemoryStreamBytes bytes = good;
        // The data size field now says 7 instead of 24, yet the load must still give all 24 bytes.
        const int32_t other = 7;
        memcpy(bytes.data() + 24, &other, 4);
        Made<Texture3D> copy;
        ReadRecord(*copy.object, bytes);
        ASSERT_EQ(copy->GetDataSize(), 24u);
        EXPECT_EQ(0, memcmp(copy->GetImageData(), volume->GetImageData(), 24));
    }
    // Record after the empty name: width 4, height 8, depth 12, format 16, mip 20, data size 24,
    // settings 28..43, stored byte count 44.
    struct Case
    {
        const char* name;
        size_t offset;
        int32_t value;
    };
    // Depth 4 would need 2 * 2 * 4 * 3 = 48 bytes while 24 are stored, and a stored count of 20 is
    // less than the 24 the size requires. The other two cases damage the format and the width.
    for (const Case& c : {Case{"depth larger than the data", 12, 4}, Case{"format 14", 16, 14},
                          Case{"stored count short", 44, 20}, Case{"width out of range", 4, 4096}})
    {
        // Each case starts from a new copy of the good record, so only one field is wrong at a
        // time.
        MemoryStreamBytes bytes = good;
        memcpy(bytes.data() + c.offset, &c.value, 4);
        Made<Texture3D> copy;
        gles3_test::LogLines log;
        ReadRecord(*copy.object, bytes);
        // A refused record leaves neither a pointer nor a size, so later code cannot take one for
        // valid without the other.
        EXPECT_EQ(copy->GetImageData(), nullptr) << c.name;
        EXPECT_EQ(copy->GetDataSize(), 0u) << c.name;
        ASSERT_FALSE(log.lines.empty()) << c.name;
        // Other messages may come first; the last line has to be this summary. The quotes are
        // empty because the object has no name.
        EXPECT_NE(log.lines.back().find("Texture3D '' is loaded without pixels"), std::string::npos) << c.name;
        // Finishing the load without pixels must not upload anything.
        copy->OnAfterLoad(0);
        EXPECT_FALSE(copy->IsUploaded());
    }
}

TEST(SparseTexture, RecordCarriesTheDescriptionOnly)
{
    REQUIRE_GLES3_DEVICE();
    Made<SparseTexture> sparse;
    sparse->m_Width = 256;
    sparse->m_Height = 128;
    sparse->m_MipCount = 3;
    sparse->SetColorSpaceNoApply(1);
    const MemoryStreamBytes bytes = WriteRecord(*sparse.object);
    // The record has 4 bytes for the length of the empty name, five 4-byte fields and 16 bytes of
    // texture settings, 40 in all. There is no pixel data.
    EXPECT_EQ(bytes.size(), 4u + 5 * 4 + 16);
    Made<SparseTexture> copy;
    ReadRecord(*copy.object, bytes);
    EXPECT_EQ(copy->m_Width, 256);
    // Having mipmaps follows from the loaded mip count of 3.
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_EQ(copy->CountGLMipmaps(), 3);
    EXPECT_EQ(copy->GetStoredColorSpace(), 1);
    copy->UploadToGfxDevice();
    // Uploading makes no native texture, so the lookup gives 0.
    EXPECT_EQ(QueryNativeTexture(copy->GetTextureID()), 0);
}
