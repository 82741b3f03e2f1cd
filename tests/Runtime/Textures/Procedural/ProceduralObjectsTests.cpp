// The procedural texture on Mesa, the package archive and the procedural material as objects:
// uploads, records (Python struct fixtures and round trips), load rules and copies.
#include <GLES3/gl31.h>

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"

using proctex_test::ProceduralTest;

namespace
{
// Runs the object's own write path into memory, so a test can compare the exact record. Finish
// closes the writer before the bytes are returned. Writing may change the object as well, which
// several tests below check.
MemoryStreamBytes WriteObjectRecord(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Fills an existing object from a record through VirtualRead. It does not call OnAfterLoad, so a
// test that needs uploads or registration with the system must call that itself.
void ReadObjectRecord(Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    transfer.GetReader().End();
}

// Bytes printed as hex by a Python program using struct.
MemoryStreamBytes PythonBytes(const std::string& program)
{
    // The shell gets the program inside single quotes, so the program must not contain one itself.
    // Its double quotes and backslashes reach Python unchanged, which is why the fixtures can
    // spell padding as \0.
    const std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "python3 is needed for the record fixtures";
    MemoryStreamBytes out;
    // The failure is recorded with EXPECT because ASSERT cannot be used in a function that returns
    // a value. The caller gets an empty vector and has to cope with it.
    if (pipe == nullptr)
        return out;
    std::string hex;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
        hex.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << "python3 is needed for the record fixtures";
    // Two hex digits make one byte, so "0a1f" gives 10 and 31. The bound i + 1 < size drops a
    // single trailing character instead of parsing half a byte.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Level 0 of the texture's GL object: width and the RGBA of texel (0, 0).
struct Level0
{
    GLint width = 0;
    std::vector<uint8_t> texel;
};
// Reads back through raw GL calls, independent of what the texture object reports about itself.
// The texture is attached to a temporary framebuffer because ES has no call that reads texels
// straight from a texture.
Level0 ReadLevel0(TextureID id)
{
    Level0 out;
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(id));
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out.width);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    // If the texture cannot be rendered to, the framebuffer is incomplete and the texel stays at
    // four zeros. Since the expected colours here have alpha 255, that case fails the comparison.
    out.texel.assign(4, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.texel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // The calls above went past the device, so its record of bound objects may no longer match GL.
    // Rebinding its default framebuffer and invalidating its state keeps later draws and uploads
    // from relying on old bindings.
    gles3_test::Device()->BindDefaultFramebuffer();
    gles3_test::Device()->InvalidateState();
    return out;
}

// Fills the whole mip chain with one opaque colour, so a readback gives the same texel whichever
// level ended up as level 0. For example, 4 x 4 with 3 levels is 64 + 16 + 4 = 84 bytes.
std::vector<uint8_t> Solid(int width, int height, int levels, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(CalculateMipChainSize(width, height, kTexFormatRGBA32, levels));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// The image borrows the vector's storage: the vector must outlive the upload and must not be
// resized before it. Sizes are narrowed to 16 bits and the mip count to 8. Tests pass a mip count
// of 0 for a full chain.
KitTexture KitImage(std::vector<uint8_t>& pixels, int width, int height, int mipCount)
{
    KitTexture image{};
    image.pixels = pixels.data();
    image.width = static_cast<uint16_t>(width);
    image.height = static_cast<uint16_t>(height);
    image.mipCount = static_cast<uint8_t>(mipCount);
    return image;
}
}

TEST_F(ProceduralTest, ATextureWithoutBakedDataShowsTheBluePlaceholder)
{
    ProceduralTexture* texture = ProceduralTexture::CreateForCopy(4, 40);
    // CreateForCopy does not go through Make, so the instance ID is added by hand for TearDown to
    // destroy the texture.
    m_Made.push_back(texture->GetInstanceID());
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadPlaceholder);
    // The placeholder is not counted as data: the width stays 0 although a blue texture can be
    // read back from the device.
    EXPECT_EQ(texture->GetDataWidth(), 0);
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(ReadLevel0(texture->GetTextureID()).texel, (std::vector<uint8_t>{0, 0, 255, 255}));

    // Baked width without bytes (the copy was dropped): still the placeholder.
    ProceduralTexture* dropped = Make<ProceduralTexture>();
    dropped->m_BakedParameters = TextureParameters{4, 4, 1, kTexFormatRGBA32};
    dropped->OnAfterLoad(0);
    EXPECT_EQ(dropped->GetUploadState(), ProceduralTexture::kUploadPlaceholder);
}

TEST_F(ProceduralTest, LoadingABakedTextureUploadsItOnceAndDropsTheCopy)
{
    ProceduralTexture* texture = Make<ProceduralTexture>();
    texture->m_BakedData = Solid(2, 2, 1, 255, 0, 0);
    texture->m_BakedParameters = TextureParameters{2, 2, 1, kTexFormatRGBA32};
    texture->OnAfterLoad(0);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadBaked);
    // The pixels are released after the upload while the parameters stay. Width 2 with no bytes
    // therefore means "already uploaded" here, whereas the dropped texture in the test above had
    // no upload to fall back on.
    EXPECT_TRUE(texture->m_BakedData.empty());
    EXPECT_EQ(texture->m_BakedParameters.width, 2) << "the parameters say a copy existed";
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(ReadLevel0(texture->GetTextureID()).texel, (std::vector<uint8_t>{255, 0, 0, 255}));
    // The second load finds no bytes left. It must keep the baked upload rather than replace it
    // with the placeholder.
    texture->OnAfterLoad(0);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadBaked);
}

TEST_F(ProceduralTest, GeneratedUploadsReuseTheDeviceTextureUnlessTheShapeChanges)
{
    ProceduralTexture* texture = MakeOutput(21);
    std::vector<uint8_t> red = Solid(4, 4, 1, 255, 0, 0), green = Solid(4, 4, 1, 0, 255, 0);
    ProceduralTexture::UploadProctexTexture(*texture, KitImage(red, 4, 4, 1));
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadGenerated);
    // The GL name identifies the device texture: an equal name after an upload means that the
    // storage was reused, a different one that it was recreated.
    const intptr_t first = QueryNativeTexture(texture->GetTextureID());
    ProceduralTexture::UploadProctexTexture(*texture, KitImage(green, 4, 4, 1));
    EXPECT_EQ(QueryNativeTexture(texture->GetTextureID()), first) << "replaced in place";
    EXPECT_EQ(ReadLevel0(texture->GetTextureID()).texel, (std::vector<uint8_t>{0, 255, 0, 255}));

    std::vector<uint8_t> larger = Solid(8, 8, 1, 0, 0, 255);
    ProceduralTexture::UploadProctexTexture(*texture, KitImage(larger, 8, 8, 1));
    EXPECT_NE(QueryNativeTexture(texture->GetTextureID()), first) << "deleted and made again";
    EXPECT_EQ(ReadLevel0(texture->GetTextureID()).width, 8);

    // A zeroed record (a failed fetch) uploads nothing.
    ProceduralTexture::UploadProctexTexture(*texture, KitTexture{});
    EXPECT_EQ(texture->GetDataWidth(), 8);
}

// The longer side sets the chain length: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes nine levels, with
// the height staying at 1 once it gets there.
TEST_F(ProceduralTest, AFullChainOf256By64HasNineLevelsAndTheMasterLimitSkipsTopLevels)
{
    struct Case
    {
        int limit;
        int width;
    };
    // A limit of 2 skips two levels, so 256 >> 2 = 64 becomes the width of the GL level 0. A limit
    // of 12 exceeds the chain and must stop at the last level, which is 1 wide.
    const Case cases[] = {{0, 256}, {2, 64}, {12, 1}};
    // The limit is shared by all textures, so it is saved here and put back at the end; otherwise
    // later tests would upload at reduced sizes.
    const int saved = Texture::GetMasterTextureLimit();
    for (const Case& c : cases)
    {
        ProceduralTexture* texture = MakeOutput(21);
        // The limit is set before the upload, and each case uses a new texture, so no case
        // inherits levels chosen under another limit.
        Texture::SetMasterTextureLimit(c.limit, false);
        std::vector<uint8_t> pixels = Solid(256, 64, 9, 10, 20, 30);
        ProceduralTexture::UploadProctexTexture(*texture, KitImage(pixels, 256, 64, 0));
        // The count describes the full chain of the image and stays at 9 under each limit, even
        // when the device texture starts at a lower level.
        EXPECT_EQ(texture->CountGLMipmaps(), 9);
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_EQ(ReadLevel0(texture->GetTextureID()).width, c.width) << "limit " << c.limit;
    }
    Texture::SetMasterTextureLimit(saved, false);
}

TEST_F(ProceduralTest, OutputsOfAReadableMaterialKeepACopyOfEveryGeneratedImage)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    // The flag sits on the material, not on the texture: an output finds out through its owner
    // whether to keep a copy.
    material->SetFlag(ProceduralMaterial::kReadable);
    ProceduralTexture* rgba = material->GetOutputs()[0];
    std::vector<uint8_t> pixels = Solid(4, 4, 3, 1, 2, 3);
    // A mip count of 0 stands for the full chain, so the stored parameters below report 3 levels
    // for 4 x 4.
    ProceduralTexture::UploadProctexTexture(*rgba, KitImage(pixels, 4, 4, 0));
    EXPECT_EQ(rgba->m_BakedData, pixels);
    EXPECT_EQ(rgba->m_BakedParameters.mipLevels, 3);

    ProceduralTexture* compressed = material->GetOutputs()[1];
    compressed->m_Format = 0;
    // Changing m_Format alone is not enough; the format used for the upload is derived from it by
    // this call. With this choice no copy is kept, even though the material is readable.
    compressed->UpdateTextureFormat();
    std::vector<uint8_t> blocks(CalculateMipChainSize(8, 8, 33, 1));
    ProceduralTexture::UploadProctexTexture(*compressed, KitImage(blocks, 8, 8, 1));
    EXPECT_TRUE(compressed->m_BakedData.empty());
}

// Checks the layout against bytes built outside the C++ serialiser, so a mistake made equally in
// reading and writing would still show. The "<" formats are little-endian without padding, hence
// the explicit zero bytes after the name and the boolean.
TEST_F(ProceduralTest, TextureRecordsFollowTheFieldTableAndForgetUnknownFormats)
{
    // Name "t", no material, UIDs, Type 2, AlphaSource 1, grayscale false, mipmaps 1, Format 9,
    // settings, 4 baked bytes, parameters, lightmap format 0, colour space 1.
    const MemoryStreamBytes stored = PythonBytes(
        "import struct,sys;"
        "b=struct.pack(\"<i\",1)+b\"t\\0\\0\\0\"+struct.pack(\"<ii\",0,0)+struct.pack(\"<Q\",(21<<32)|99)"
        "+struct.pack(\"<ii\",2,1)+struct.pack(\"<Q\",22<<32)+b\"\\0\\0\\0\\0\"+struct.pack(\"<ii\",1,9)"
        "+struct.pack(\"<iifi\",2,1,0.5,1)+struct.pack(\"<i\",4)+bytes([1,2,3,4])"
        "+struct.pack(\"<iiii\",1,1,1,4)+struct.pack(\"<ii\",0,1);"
        "sys.stdout.write(b.hex())");
    ASSERT_FALSE(stored.empty());
    ProceduralTexture* texture = Make<ProceduralTexture>();
    ReadObjectRecord(*texture, stored);
    EXPECT_STREQ(texture->GetName(), "t");
    // The 64-bit UID holds the package UID in its upper half and the current UID in its lower
    // half: (21 << 32) | 99 reads as 21 and 99.
    EXPECT_EQ(texture->GetPackageUID(), 21u);
    EXPECT_EQ(texture->GetCurrentUID(), 99u);
    EXPECT_EQ(texture->m_Type, 2);
    EXPECT_EQ(texture->m_AlphaSource, 1);
    EXPECT_FALSE(texture->m_AlphaSourceIsGrayscale);
    EXPECT_EQ(texture->m_Format, 0) << "an unknown format choice reads as 0";
    EXPECT_EQ(texture->GetSettings().m_MipBias, 0.5f);
    EXPECT_EQ(texture->m_BakedData, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(texture->m_BakedParameters.textureFormat, 4);
    EXPECT_EQ(texture->GetStoredColorSpace(), 1);

    // Written back: the same bytes except the format, which stays 0; a 7 is written as 7.
    MemoryStreamBytes expected = stored;
    // Offset 48 is the format: name 8 bytes, two references 8, UID 8, type and alpha source 8,
    // second UID 8, boolean with padding 4, mipmaps 4. A field added before it moves this offset.
    std::memset(&expected[48], 0, 4);
    EXPECT_EQ(WriteObjectRecord(*texture), expected);
    texture->m_Format = 7;
    const MemoryStreamBytes written = WriteObjectRecord(*texture);
    EXPECT_EQ(written[48], 7);
    // Writing changes the object too: the record received the 7, but the field in memory is back
    // at 0 afterwards.
    EXPECT_EQ(texture->m_Format, 0);
}

TEST_F(ProceduralTest, ArchivesKeepTheFirstLinkedBytesOfAPrototypeAndWriteEmptyPackagesBare)
{
    ProctexArchive* archive = Make<ProctexArchive>();
    archive->SetName("p");
    // An archive without package bytes is 12 bytes long: name length 1, "p" with three bytes of
    // padding, and a size of 0.
    EXPECT_EQ(WriteObjectRecord(*archive), PythonBytes("import struct,sys;"
                                                       "sys.stdout.write((struct.pack(\"<i\",1)+b\"p\\0\\0\\0\""
                                                       "+struct.pack(\"<i\",0)).hex())"));
    EXPECT_TRUE(archive->SaveLinkedBinaryData("Bricks", "first", 5));
    // A second save for the same prototype is refused and logged, and the stored bytes stay as
    // they were. Callers have to look at the result to learn whether their data was taken.
    EXPECT_FALSE(archive->SaveLinkedBinaryData("Bricks", "second", 6));
    EXPECT_EQ(Logged().Count("Trying to save linked proctex data to a package that already has it"), 1);
    ASSERT_TRUE(archive->HasLinkedBinaryData("Bricks"));
    EXPECT_EQ(std::memcmp(archive->GetLinkedBinaryData("Bricks"), "first", 5), 0);
    EXPECT_EQ(archive->GetLinkedBinaryData("Other"), nullptr);

    // Five bytes are not a multiple of four, so the round trip also shows that the size comes back
    // as stored and is not rounded up to the alignment.
    archive->GetPackageData().assign({1, 2, 3, 4, 5});
    ProctexArchive* copy = Make<ProctexArchive>();
    ReadObjectRecord(*copy, WriteObjectRecord(*archive));
    EXPECT_EQ(copy->GetBufferSize(), 5);
    EXPECT_EQ(copy->GetBufferData()[4], 5);
}

TEST_F(ProceduralTest, MaterialsWithoutOutputsOrPackagesAreBrokenUnlessTheyShowBakedData)
{
    ProceduralMaterial* empty = Make<ProceduralMaterial>();
    empty->ResolveReferences(false);
    EXPECT_TRUE(empty->HasFlag(ProceduralMaterial::kBroken));

    struct Case
    {
        int behaviour;
        bool broken;
    };
    // Neither material has a package, and both have one output. Behaviour 3 can do without the
    // package and stays usable, while behaviour 2 needs it and is marked broken.
    for (const Case c : {Case{3, false}, Case{2, true}})
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->m_LoadingBehavior = c.behaviour;
        material->m_Textures.push_back(PPtr<ProceduralTexture>(MakeOutput(21)));
        material->ResolveReferences(false);
        EXPECT_EQ(material->HasFlag(ProceduralMaterial::kBroken), c.broken) << c.behaviour;
    }
    // A broken material is never linked.
    System().QueueProctex(empty);
    EXPECT_EQ(System().GetPackQueueSize(), 0u);
}

TEST_F(ProceduralTest, MaterialRecordsKeepTheStoredBehaviourAndDropTransientFlags)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 4);
    material->SetName("Named");
    material->m_PrototypeName.clear();
    // These flags are set so that their loss can be seen: after the round trip the flags must
    // equal kAnimated exactly, so bit 0 and kInputsChanged have to be gone.
    material->SetFlag(0x1 | ProceduralMaterial::kInputsChanged | ProceduralMaterial::kAnimated);
    // This assignment also removes the dirty flag that MakeMaterial set. The dirty flag found on
    // the input after reading therefore comes from the record code and not from the fixture.
    material->m_Inputs[0].flags = ProctexInput::kFlagHintRequested | ProctexInput::kFlagClamped;
    material->m_Inputs[0].enumValues.push_back(ProctexEnumItem{3, "three"});
    // Writing has side effects on the source material: it fills in the empty prototype name and
    // clears kInputsChanged, as the next two checks show.
    const MemoryStreamBytes bytes = WriteObjectRecord(*material);
    EXPECT_EQ(material->m_PrototypeName, "Named") << "an empty name becomes the object's name in memory";
    EXPECT_FALSE(material->HasFlag(ProceduralMaterial::kInputsChanged));

    ProceduralMaterial* read = Make<ProceduralMaterial>();
    ReadObjectRecord(*read, bytes);
    EXPECT_EQ(read->GetFlags(), static_cast<uint32_t>(ProceduralMaterial::kAnimated));
    EXPECT_EQ(read->m_LoadingBehavior, 4) << "the stored behaviour is read over bit 0 of the flags";
    EXPECT_EQ(read->m_PrototypeName, "Named") << "written empty, read as the object's name";
    // The length 9 is given because the text contains zero bytes, at which a plain C string would
    // end: four bytes of length, then the five letters.
    const std::string named("\x05\x00\x00\x00Named", 9);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find(named), text.rfind(named)) << "the name is written once: the prototype name is empty";
    ASSERT_EQ(read->m_Inputs.size(), material->m_Inputs.size());
    // Inputs come back dirty, so a loaded material has its values to apply again, and a pending
    // hint request does not survive the round trip.
    for (const ProctexInput& input : read->m_Inputs)
        EXPECT_EQ(input.flags & (ProctexInput::kFlagDirty | ProctexInput::kFlagHintRequested),
                  static_cast<uint32_t>(ProctexInput::kFlagDirty));
    EXPECT_EQ(read->m_Inputs[0].flags & ProctexInput::kFlagClamped, static_cast<uint32_t>(ProctexInput::kFlagClamped));
    EXPECT_EQ(read->m_Inputs[0].alteredTexturesUID.uids, (std::set<uint32_t>{21, 22}));
    ASSERT_EQ(read->m_Inputs[0].enumValues.size(), 1u);
    EXPECT_EQ(read->m_Inputs[0].enumValues[0].text, "three");
    EXPECT_EQ(read->m_Hash.bytes[15], material->m_Hash.bytes[15]);
    EXPECT_EQ(read->m_Textures.size(), 2u);
}

TEST_F(ProceduralTest, AStoredRemovedFlagIsIgnoredSoTheDestroyedMaterialLeavesTheSystem)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 0);
    material->SetFlag(ProceduralMaterial::kAnimated | ProceduralMaterial::kRemoved);
    const MemoryStreamBytes bytes = WriteObjectRecord(*material);

    ProceduralMaterial* read = Make<ProceduralMaterial>();
    ReadObjectRecord(*read, bytes);
    EXPECT_FALSE(read->HasFlag(ProceduralMaterial::kRemoved));
    EXPECT_TRUE(read->HasFlag(ProceduralMaterial::kAnimated));
    // Reading alone does not register the material. The load hook puts it on the system's animated
    // list, which the destruction below must undo.
    read->OnAfterLoad(1);
    ASSERT_TRUE(System().IsAnimated(read));
    // The ID remains in m_Made. TearDown looks objects up by ID and skips those that are gone, so
    // destroying one early does not destroy it twice.
    DestroyObjectNoChecks(read);
    // Only the address is compared: the destroyed material must not be listed any more.
    EXPECT_FALSE(System().IsAnimated(read));
    // Runs one more frame after the destruction, as a material still listed would be used again
    // here.
    System().Update(true);
}

TEST_F(ProceduralTest, ARenderersOwnCopyOfAProceduralMaterialIsAProceduralInstanceCopy)
{
    ProceduralMaterial* source = MakeMaterial(MakeArchive());
    source->SetName("Rust");
    // The owner can be any object; an archive is used because it is easy to make.
    Object* owner = MakeArchive();
    Material* copy = Material::GetInstantiated(source, owner, true);
    ASSERT_NE(copy, nullptr);
    m_Made.push_back(copy->GetInstanceID());
    ASSERT_NE(copy, source);
    ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(copy);
    ASSERT_NE(procedural, nullptr);
    EXPECT_TRUE(procedural->HasFlag(ProceduralMaterial::kInstanceCopy));
    // The outputs are compared as pointers: the copy shares the source's textures and has none of
    // its own yet.
    EXPECT_EQ(procedural->GetOutputs(), source->GetOutputs());
    EXPECT_EQ(std::string(copy->GetName()), "Rust (Instance)");
    EXPECT_EQ(Material::GetInstantiated(copy, owner, true), copy) << "already the owner's copy";
}

TEST_F(ProceduralTest, CopiesForInstancesShareOutputsUntilGenerationIsRequested)
{
    ProceduralMaterial* source = MakeMaterial(MakeArchive());
    source->SetFlag(ProceduralMaterial::kConstSizeSeed | ProceduralMaterial::kAnimated);
    System().QueueProctex(source);
    RunUntilProcessed();

    ProceduralMaterial* copy = source->CloneForInstance();
    ASSERT_NE(copy, nullptr);
    m_Made.push_back(copy->GetInstanceID());
    // The mask includes kConstSizeSeed although it is not expected in the result, so the check
    // also proves that this flag was not carried over from the source.
    EXPECT_EQ(copy->GetFlags() & (ProceduralMaterial::kOutputsNotOwn | ProceduralMaterial::kInstanceCopy |
                                  ProceduralMaterial::kConstSizeSeed),
              static_cast<uint32_t>(ProceduralMaterial::kOutputsNotOwn | ProceduralMaterial::kInstanceCopy));
    // MakeMaterial gives the source 0 * 17 + 1 = 1 in this byte, so a 0 shows that the hash was
    // reset and not copied.
    EXPECT_EQ(copy->m_Hash.bytes[0], 0);
    EXPECT_EQ(copy->GetLinkedData(), nullptr);
    EXPECT_EQ(copy->GetOutputs(), source->GetOutputs());
    EXPECT_FALSE(System().IsAnimated(copy)) << "its load hook ran before the flags were copied";

    // Generating into shared outputs would overwrite the source's images, so the request first
    // replaces them with clones owned by the copy.
    copy->RequestGeneration();
    EXPECT_FALSE(copy->HasFlag(ProceduralMaterial::kOutputsNotOwn));
    ASSERT_EQ(copy->GetOutputs().size(), 2u);
    EXPECT_NE(copy->GetOutputs()[0], source->GetOutputs()[0]);
    // The material made the clones itself, so they have to be registered here for TearDown.
    for (ProceduralTexture* clone : copy->GetOutputs())
        m_Made.push_back(clone->GetInstanceID());
    // Until the system has processed the request, the clones show the placeholder and not the
    // source's image.
    EXPECT_EQ(copy->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadPlaceholder);
    EXPECT_EQ(copy->GetOutputs()[0]->GetOwner(), copy);
    RunUntilProcessed();
    EXPECT_EQ(copy->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(copy->GetOutputs()[0]->GetTextureFlags() & ProceduralTexture::kFlagClone, 0);
    // A single copy's linked bytes are kept by the package for the next copy of the prototype.
    EXPECT_TRUE(source->GetPackage()->HasLinkedBinaryData("Bricks"));
}

TEST_F(ProceduralTest, ReloadingUnloadsOrRegeneratesOnlyWhatWasUploaded)
{
    // Each material has its own archive, so work done for the uploaded one does not touch the idle
    // one.
    ProceduralMaterial* uploaded = MakeMaterial(MakeArchive());
    ProceduralMaterial* idle = MakeMaterial(MakeArchive());
    System().QueueProctex(uploaded);
    RunUntilProcessed();

    ProceduralMaterial::ReloadAll(true, false);
    for (ProceduralTexture* output : uploaded->GetOutputs())
    {
        EXPECT_EQ(output->GetUploadState(), ProceduralTexture::kUploadNone);
        EXPECT_EQ(output->GetDataWidth(), 0);
    }
    // Unloading without regeneration must not queue any work.
    EXPECT_TRUE(System().IsIdle());

    // An empty image does not count as an upload, so the output is still in its unloaded state
    // when the real one follows.
    ProceduralTexture::UploadProctexTexture(*uploaded->GetOutputs()[0], KitTexture{});
    const uint64_t before = KitGetComputedOutputCount();
    // Regenerates the outputs whose upload record was reset; a material never uploaded stays.
    std::vector<uint8_t> pixels = Solid(4, 4, 1, 1, 1, 1);
    ProceduralTexture::UploadProctexTexture(*uploaded->GetOutputs()[0], KitImage(pixels, 4, 4, 1));
    // No frames are run between this call and the checks, so the regeneration has to be finished
    // by the time ReloadAll returns.
    ProceduralMaterial::ReloadAll(true, true);
    EXPECT_GT(KitGetComputedOutputCount(), before);
    EXPECT_EQ(uploaded->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(idle->GetKitHandle(), nullptr);
}

// A lost device reloads every texture: the generated ones are made again by their materials.
TEST_F(ProceduralTest, ReloadingEveryTextureRegeneratesTheGeneratedOutputs)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    System().QueueProctex(material);
    RunUntilProcessed();
    ASSERT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
    const uint64_t before = KitGetComputedOutputCount();
    // The upload state was already kUploadGenerated before the reload, so the state alone would
    // prove nothing. The higher count of computed outputs shows that the images were really made
    // again.
    Texture::ReloadAll(true, true, false);
    RunUntilProcessed();
    EXPECT_GT(KitGetComputedOutputCount(), before);
    EXPECT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
}

TEST_F(ProceduralTest, OutputsOutliveTheirDestroyedMaterialSafely)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive());
    System().QueueProctex(material);
    RunUntilProcessed();
    // The list is copied before the material goes, because it cannot be asked for its outputs
    // afterwards. Destroying the material leaves the textures and their uploads alive.
    std::vector<ProceduralTexture*> outputs = material->GetOutputs();
    DestroyObjectNoChecks(material);
    for (ProceduralTexture* output : outputs)
    {
        EXPECT_EQ(output->GetUploadState(), ProceduralTexture::kUploadGenerated);
        // Each output is destroyed after its owner, so its cleanup must not reach back to the
        // material.
        DestroyObjectNoChecks(output);
    }
    EXPECT_TRUE(System().IsIdle());
}
