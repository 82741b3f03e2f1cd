// Input values, computations, linking and the on-disk cache of procedural materials.
#include <cstdio>
#include <cstdlib>

#include "Runtime/Textures/ImageReference.h"
#include "base/PathUtilities.h"
#include "tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"

using proctex_test::ProceduralTest;

namespace
{
// Builds an input value from up to four components; those left out are 0.
ProctexValue Scalar(float a, float b = 0, float c = 0, float d = 0)
{
    ProctexValue value;
    value.scalar[0] = a;
    value.scalar[1] = b;
    value.scalar[2] = c;
    value.scalar[3] = d;
    return value;
}

// Runs a short program through the shell and returns true only if it exits with 0. The text is
// placed between single quotes, so it may hold double quotes but no single quote.
bool RunPython(const std::string& program)
{
    const std::string command = "python3 -c '" + program + "'";
    return std::system(command.c_str()) == 0;
}
}

TEST_F(ProceduralTest, IntegerAndFloatInputsRoundAndClampAsTheirFlagsSay)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1);
    material->m_Inputs.push_back(Input("count", 4, 16, {0}));
    material->m_Inputs.push_back(Input("amount", 0, 17, {0}));
    // Looked up only after both inputs are in the vector, since adding an element may move the
    // earlier ones and leave these pointers dangling.
    ProctexInput* count = material->FindInput("count");
    ProctexInput* amount = material->FindInput("amount");
    struct Case
    {
        ProctexInput* input;
        bool clamped;
        float value, stored;
    };
    // Type 4 rounds to whole numbers with halves going up: 2.5 becomes 3 and -2.5 becomes -2. Type
    // 0 keeps 2.5 as it is. With the clamp flag, 12.7 ends at 10 and -3 at 0; without it, -2 stays
    // although it lies below the minimum.
    const Case cases[] = {{count, true, 12.7f, 10}, {count, true, -3, 0},      {count, false, 2.5f, 3},
                          {count, false, -2.5f, -2}, {amount, true, 11.5f, 10}, {amount, true, -0.5f, 0},
                          {amount, false, 2.5f, 2.5f}};
    for (const Case& c : cases)
    {
        c.input->minimum = 0;
        c.input->maximum = 10;
        c.input->flags = c.clamped ? ProctexInput::kFlagClamped : 0;
        material->SetInputValue(c.input->name, Scalar(c.value));
        EXPECT_EQ(c.input->value.scalar[0], c.stored) << c.input->name << " " << c.value;
    }

    // Adding this input may move the others, so count and amount are not used from here on.
    ProctexInput& choice = material->m_Inputs.emplace_back(Input("choice", 4, 18, {2}));
    choice.type = 7;
    // 5.9 truncates to 5, which is in this list, and is accepted; 4 is not in it, so the first
    // item's value 2 is stored instead.
    choice.enumValues = {ProctexEnumItem{2, "two"}, ProctexEnumItem{5, "five"}};
    material->SetInputValue("choice", Scalar(5.9f));
    EXPECT_EQ(material->FindInput("choice")->value.scalar[0], 5.9f) << "truncates to a known value, stored as given";
    material->SetInputValue("choice", Scalar(4));
    EXPECT_EQ(material->FindInput("choice")->value.scalar[0], 2) << "an unknown value takes the first item's";
}

TEST_F(ProceduralTest, AnUnchangedValueLeavesTheCacheValidAndATypeWithoutComponentsIsIgnored)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 4);
    ProctexInput* mortar = material->FindInput("mortar");
    // Clears the flags so that a modified bit seen later can only come from SetInputValue.
    mortar->flags = 0;
    // The input already holds 6, so this call must change neither its flags nor the material's.
    // The 7 below is the first real change.
    material->SetInputValue("mortar", Scalar(6));
    EXPECT_EQ(mortar->flags & ProctexInput::kFlagModified, 0u);
    EXPECT_FALSE(material->HasFlag(ProceduralMaterial::kInputsChanged));
    material->SetInputValue("mortar", Scalar(7));
    EXPECT_NE(mortar->flags & ProctexInput::kFlagModified, 0u);
    EXPECT_TRUE(material->HasFlag(ProceduralMaterial::kInputsChanged));

    for (int type : {5, 6, 7, 11, 200})
    {
        ProctexInput& odd = material->m_Inputs.emplace_back(Input("odd", type, 30, {1, 2, 3, 4}));
        odd.flags = 0;
        // The input starts with 1, 2, 3, 4 and is offered 9s; a first component that is still 1
        // shows that the value was refused.
        material->SetInputValue("odd", Scalar(9, 9, 9, 9));
        EXPECT_EQ(material->FindInput("odd")->value.scalar[0], 1) << type;
        EXPECT_EQ(material->FindInput("odd")->flags, 0u) << type;
        // Removed again so that FindInput finds the next round's input of the same name. The
        // reference to it is dead after this.
        material->m_Inputs.pop_back();
    }
    // One message for each of the five types.
    EXPECT_EQ(Logged().Count("Ignored a value for proctex input 'odd'"), 5);
}

TEST_F(ProceduralTest, SettingTheOutputSizeOfAConstantLinkRelinksTheMaterial)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    // Must be set before the material is queued, because it decides how the job links the size
    // input.
    material->SetFlag(ProceduralMaterial::kConstSizeSeed);
    System().QueueProctex(material);
    RunUntilProcessed();
    ASSERT_NE(material->GetKitHandle(), nullptr);
    // An input with this index has no counterpart in the linked data.
    EXPECT_EQ(material->FindInput("$outputsize")->internalIndex, 0xFFFFFFFFu) << "a constant of the link";
    EXPECT_EQ(material->GetOutputs()[0]->GetDataWidth(), 16);

    material->SetInputValue("$outputsize", Scalar(4, 4)); // unchanged value: relinked anyway
    EXPECT_FALSE(material->HasFlag(ProceduralMaterial::kConstSizeSeed));
    // No job has run since SetInputValue, so the new link was made inside that call.
    ASSERT_NE(material->GetKitHandle(), nullptr);
    EXPECT_NE(material->FindInput("$outputsize")->internalIndex, 0xFFFFFFFFu) << "now an ordinary input";

    // The size is given as powers of two: 5 and 3 make 32 by 8, as the 4 before made 16. The value
    // is queued ahead of the material so that the next job computes with it.
    System().QueueInput(material, "$outputsize", Scalar(5, 3));
    System().QueueProctex(material);
    RunUntilProcessed();
    EXPECT_EQ(material->GetOutputs()[0]->GetDataWidth(), 32);
    EXPECT_EQ(material->GetOutputs()[0]->GetDataHeight(), 8);
}

TEST_F(ProceduralTest, ReadableMaterialsComputeAtEveryJobAndOthersOnlyWhenSomethingChanged)
{
    ProceduralMaterial* plain = MakeMaterial(MakeArchive(), 1, false);
    System().QueueProctex(plain);
    RunUntilProcessed();
    // The counter is shared by all materials and only its growth matters, so each check compares
    // it with a value read shortly before.
    const uint64_t afterFirst = KitGetComputedOutputCount();
    System().QueueProctex(plain);
    RunUntilProcessed();
    EXPECT_EQ(KitGetComputedOutputCount(), afterFirst) << "nothing changed: nothing computed";

    ProceduralMaterial* readable = MakeMaterial(MakeArchive(), 1, false);
    readable->SetFlag(ProceduralMaterial::kReadable);
    System().QueueProctex(readable);
    RunUntilProcessed();
    // Read after the readable material's first job, so the one added output comes from the repeat
    // alone, with no input changed in between.
    const uint64_t before = KitGetComputedOutputCount();
    System().QueueProctex(readable);
    RunUntilProcessed();
    EXPECT_EQ(KitGetComputedOutputCount(), before + 1);
    EXPECT_FALSE(readable->GetOutputs()[0]->m_BakedData.empty());
}

TEST_F(ProceduralTest, ImageInputsReachTheKitClearedOrWidenedTo16Bits)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    ProctexInput& image = material->m_Inputs.emplace_back(Input("picture", 5, 40, {}));
    // The index by which the calls below ask for this input; ResolveReferences makes the slot for
    // it, so it is set first.
    image.internalIndex = 7;
    material->ResolveReferences(false);
    ASSERT_EQ(material->GetTextureInputSlots().size(), 1u);

    KitImageDescription request{};
    request.requestedWidth = 4;
    request.requestedHeight = 4;
    request.requestedFormat = 24;
    ProctexApplyTextureInput(material, 7, &request);
    const TextureInputSlot& slot = material->GetTextureInputSlots()[0];
    // 4 x 4 pixels with three 16-bit values each make 48 values, or 96 bytes.
    EXPECT_EQ(slot.buffer16.size() * 2, 96u);
    EXPECT_EQ(slot.buffer16.size(), 48u);
    // The request points straight into the slot's buffer, without a copy, so the pixels are good
    // only as long as the slot keeps them.
    EXPECT_EQ(request.texture.pixels, slot.buffer16.data());
    EXPECT_EQ(request.texture.width, 4);

    // The same request is used again with another format; this time the pixels come from the
    // slot's image and not from the 16-bit buffer.
    request.requestedFormat = 0;
    ProctexApplyTextureInput(material, 7, &request);
    ASSERT_NE(slot.image, nullptr);
    EXPECT_EQ(slot.image->GetWidth(), 4);
    const uint8_t* pixels = static_cast<const uint8_t*>(request.texture.pixels);
    EXPECT_EQ(pixels, slot.image->GetImageData());
    // 4 x 4 pixels of four bytes make the 64 bytes checked.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pixels[i], 0) << "no source: transparent black";

    request.requestedFormat = 3;
    ProctexApplyTextureInput(material, 7, &request);
    EXPECT_EQ(Logged().Count("Failed to push Proctex texture input : unsupported format"), 1);
    ProctexApplyTextureInput(material, 99, &request);
    // No slot has index 99, which logs a message of its own. The text counted here is the common
    // start of both messages, so the unsupported format above is included in the 2.
    EXPECT_EQ(Logged().Count("Failed to push Proctex texture input"), 2);
}

TEST_F(ProceduralTest, TwoMaterialsOfOnePrototypeLinkedTogetherGetTheirOwnUidsAndShareTheLink)
{
    ProctexArchive* archive = MakeArchive();
    ProceduralMaterial* first = MakeMaterial(archive);
    ProceduralMaterial* second = MakeMaterial(archive);
    // The second material lacks input identifiers: they are filled from the package first.
    for (ProctexInput& input : second->m_Inputs)
    {
        input.internalIdentifier = 0;
        input.internalIndex = static_cast<uint32_t>(&input - second->m_Inputs.data());
    }
    // Both materials come from one archive, so their inputs and outputs would carry equal
    // identifiers. Linking them in one call has to give each its own UIDs and indices while both
    // hold the same linked data.
    ProceduralMaterial::PackProctex({first, second});
    ASSERT_NE(first->GetLinkedData(), nullptr);
    EXPECT_EQ(first->GetLinkedData(), second->GetLinkedData());
    EXPECT_EQ(first->GetLinkedData()->referenceCount, 2);
    EXPECT_EQ(second->FindInput("mortar")->internalIdentifier, 12u);
    EXPECT_NE(first->GetOutputs()[0]->GetCurrentUID(), second->GetOutputs()[0]->GetCurrentUID());
    EXPECT_NE(first->FindInput("mortar")->linkUID, second->FindInput("mortar")->linkUID);
    EXPECT_NE(first->FindInput("mortar")->internalIndex, second->FindInput("mortar")->internalIndex);
    EXPECT_FALSE(archive->m_Pushed);

    // Drops one of the two references, so the first material keeps its linked data. The second
    // one's inputs become dirty in the same step.
    second->ReleaseLinkedData();
    EXPECT_EQ(first->GetLinkedData()->referenceCount, 1);
    EXPECT_NE(second->FindInput("mortar")->flags & ProctexInput::kFlagDirty, 0u);
}

TEST_F(ProceduralTest, AnAlphaSourceNamingNoOutputTakesTheOutputsOwnAlpha)
{
    ProceduralMaterial* material = MakeMaterial(MakeArchive(), 1, false);
    ProceduralTexture* output = material->GetOutputs()[0];
    // Stored data with a link UID but no package UID, and no output of that type to fix it.
    output->m_AlphaSource = 5;
    output->m_AlphaSourceUID = 7;
    ProceduralMaterial::PackProctex({material});
    // The unknown UID must not fail the whole pack: the material stays usable and no
    // ShuffleOutputs error is logged.
    EXPECT_FALSE(material->HasFlag(ProceduralMaterial::kBroken));
    EXPECT_NE(material->GetLinkedData(), nullptr);
    EXPECT_EQ(Logged().Count("Failed to pack proctex (ShuffleOutputs"), 0);
}

TEST_F(ProceduralTest, PackagesTheKitCannotReadLeaveTheMaterialBrokenWithItsPlaceholder)
{
    // The bytes start with the signature of a zip entry but go on as plain text, so the failure
    // comes from the kit when the package is pushed to it.
    ProceduralMaterial* material = MakeMaterial(MakeArchive("PK\x03\x04 a package of another kit"), 1, false);
    // Loads the output before the job, so that there is a texture to show. The failed link must
    // then leave it at the placeholder instead of marking it generated.
    material->GetOutputs()[0]->OnAfterLoad(0);
    System().QueueProctex(material);
    RunUntilProcessed();
    EXPECT_TRUE(material->HasFlag(ProceduralMaterial::kBroken));
    EXPECT_EQ(Logged().Count("Failed to pack proctex (proctexLinkerHandlePushAssemblyMemory)"), 1);
    EXPECT_EQ(material->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadPlaceholder);
}

TEST_F(ProceduralTest, CachingMaterialsWriteTheirOutputsOnceAndReadThemBackWithoutComputing)
{
    ProceduralMaterial* first = MakeMaterial(MakeArchive(), 4);
    System().QueueProctex(first);
    RunUntilProcessed();
    EXPECT_TRUE(first->HasFlag(ProceduralMaterial::kCacheWritten));
    const std::string folder = first->GetCacheFolder();
    // The hash bytes are written in decimal without padding: 1, 18, 35, 52 join to 1183552, of
    // which the first six characters are compared.
    EXPECT_EQ(GetLastPathNameComponent(folder).substr(0, 6), "118355") << "bytes 1, 18, 35, 52 ... in decimal";
    std::vector<std::string> listed;
    ASSERT_TRUE(ReadCacheInfoFile(folder, nullptr, &listed));
    EXPECT_EQ(listed.size(), 2u);
    ASSERT_TRUE(IsFileAtPath(AppendPathName(folder, "21.cache")));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(bytes, AppendPathName(folder, "21.cache")));
    // A header of 20 bytes, then 16 x 16 pixels of four bytes: 1044 bytes in all.
    EXPECT_EQ(bytes.size(), 20u + 16 * 16 * 4);

    // The same material in a new run: every output from the cache, nothing computed.
    ProceduralMaterial* second = MakeMaterial(MakeArchive(), 4);
    const uint64_t before = KitGetComputedOutputCount();
    System().QueueProctex(second);
    RunUntilProcessed();
    EXPECT_EQ(KitGetComputedOutputCount(), before);
    EXPECT_EQ(second->GetOutputs()[0]->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(second->GetOutputs()[0]->GetDataWidth(), 16);

    // Changed inputs neither read nor write the cache.
    second->SetInputValue("mortar", Scalar(30));
    std::set<uint32_t> cached;
    // The stored files belong to the unchanged inputs, so reading them now would show a picture
    // that does not match the new value.
    EXPECT_FALSE(second->ReadCachedTextures(cached));
}

TEST_F(ProceduralTest, CacheFilesThatDisagreeWithTheirRecordAreDeletedAndGeneratedAgain)
{
    struct Case
    {
        const char* name;
        int extra; // bytes written beyond (or short of) the record's size
        bool present;
        bool readable;
    };
    const Case cases[] = {{"exact", 0, true, true},
                          {"short", -10, true, false},
                          {"long", 7, true, false},
                          {"count too small", -1024, true, false},
                          {"missing", 0, false, false}};
    for (const Case& c : cases)
    {
        ProceduralMaterial* material = MakeMaterial(MakeArchive(), 4, false);
        // Gives each case its own first hash byte, 200 to 204, and with it its own folder, so no
        // case finds files of an earlier one. The folder must be asked for after this line.
        material->m_Hash.bytes[0] = static_cast<unsigned char>(200 + (&c - cases));
        const std::string folder = material->GetCacheFolder();
        const std::string path = AppendPathName(folder, "21.cache");
        if (c.present)
        {
            // 16 x 16 RGBA, one level: n = 1024 stated; the pixel bytes follow.
            const int stated = c.extra == -1024 ? 16 : 1024;
            const int written = c.extra == -1024 ? 16 : 1024 + c.extra;
            // The header is packed little-endian without gaps: 8 + 2 + 2 + 4 x 1 + 4 = 20 bytes,
            // with the stated size last. The pixel bytes are all 200, a mark to look for
            // afterwards.
            ASSERT_TRUE(RunPython("import struct;f=open(\"" + path +
                                  "\",\"wb\");f.write(struct.pack(\"<QHHBBBBi\",0,16,16,0,0,1,0," +
                                  std::to_string(stated) + "));f.write(bytes([200])*" + std::to_string(written) +
                                  ");f.close()"))
                << c.name;
        }
        // Lists the file in every case, even when it was never written, so the missing case is an
        // entry that leads to no file.
        WriteCacheInfoFile(folder, {path});
        const uint64_t before = KitGetComputedOutputCount();
        System().QueueProctex(material);
        RunUntilProcessed();
        ProceduralTexture* output = material->GetOutputs()[0];
        // A good file adds no computation; each of the others costs exactly one, for the output
        // whose file was refused.
        EXPECT_EQ(KitGetComputedOutputCount(), before + (c.readable ? 0 : 1)) << c.name;
        EXPECT_EQ(output->GetUploadState(), ProceduralTexture::kUploadGenerated) << c.name;
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(bytes, path)) << c.name << ": written again after generation";
        EXPECT_EQ(bytes.size(), 20u + 1024) << c.name;
        // In the exact case the first byte after the header is still the 200 written above, so the
        // pixels of a good file are left as they were.
        EXPECT_EQ(static_cast<uint8_t>(bytes[20]), c.readable ? 200 : static_cast<uint8_t>(bytes[20])) << c.name;
    }
}
