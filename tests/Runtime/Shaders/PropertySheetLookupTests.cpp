/*
 * Checks where a property lookup finds its value and which source it reports: built-in names are
 * answered from the device's tables, other names from the sheet, then the global sheet, then
 * shared defaults. The fixture's base supplies the built-in vector and texture tables and the list
 * of logged errors, so tests can write device values directly and count complaints. Other tests
 * follow the pointers the global sheet holds into those tables when they are replaced or released.
 * The rest cover interpolation and hashing of sheets, texture placement matrices, GL extension
 * matching and the conditions for deferred lighting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/Logging.h"
#include "tests/Runtime/Shaders/SheetTestSupport.h"

namespace
{
// The index carries the kind of property in its tag bits and, for a built-in, the table position
// in its number bits. Tests mask it with kTagMask and kNumberMask to get at either part.
int NameID(const char* name)
{
    return FastPropertyName(name).index;
}

class SheetLookupTest : public SheetTestBase
{
};

TEST_F(SheetLookupTest, FloatsAndVectorsReportTheirSource)
{
    const int own = NameID("_LookupOwn"), global = NameID("_LookupGlobal"), missing = NameID("_LookupMissing");
    const int time = NameID("_Time");
    // The test writes to m_Vectors at this name's number, which makes sense only if the name is a
    // built-in vector, hence an ASSERT.
    ASSERT_EQ(static_cast<uint32_t>(time) & FastPropertyName::kTagMask, FastPropertyName::kBuiltinVectorTag);
    Prismel::PropertySheet sheet;
    sheet.SetFloat(own, 1.5f);
    sheet.SetVector(time, 9, 9, 9, 9); // a built-in name is answered by the device, not the sheet
    Prismel::GetGlobalProperties().SetFloat(global, 2.5f);
    // The same name is now in both sheets with different values, so the expected 1.5 shows that
    // the sheet goes before the global one.
    Prismel::GetGlobalProperties().SetFloat(own, 7.0f);
    // A float lookup of a built-in vector reads its first component, so setting that one is
    // enough.
    m_Vectors[static_cast<uint32_t>(time) & FastPropertyName::kNumberMask][0] = 3.5f;

    struct Case
    {
        int name;
        float value;
        Prismel::PropertySource source;
    };
    // One case for each possible source. An index of -1 means no name at all and is reported
    // separately from a name that nothing defines, although both give 0.
    const Case cases[] = {{own, 1.5f, Prismel::kPropertySourceSheet},
                          {global, 2.5f, Prismel::kPropertySourceGlobal},
                          {time, 3.5f, Prismel::kPropertySourceBuiltin},
                          {-1, 0.0f, Prismel::kPropertySourceUnnamed},
                          {missing, 0.0f, Prismel::kPropertySourceDefault}};
    for (const Case& c : cases)
    {
        Prismel::PropertySource source;
        EXPECT_EQ(*sheet.FindFloat(c.name, source), c.value) << c.name;
        EXPECT_EQ(source, c.source) << c.name;
        // The sheet and global names have only floats at this point. Their vectors are stored
        // separately and are set and checked after the loop.
        if (c.source != Prismel::kPropertySourceSheet && c.source != Prismel::kPropertySourceGlobal)
        {
            EXPECT_EQ(sheet.FindVector(c.name, source)[0], c.value) << c.name;
        }
    }
    sheet.SetVector(own, 1, 2, 3, 4);
    Prismel::GetGlobalProperties().SetVector(global, 5, 6, 7, 8);
    Prismel::PropertySource source;
    EXPECT_EQ(sheet.FindVector(own, source)[3], 4.0f);
    EXPECT_EQ(source, Prismel::kPropertySourceSheet);
    EXPECT_EQ(sheet.FindVector(global, source)[3], 8.0f);
    EXPECT_EQ(source, Prismel::kPropertySourceGlobal);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SheetLookupTest, BuiltinOfAnotherKindIsRefusedOnce)
{
    const int time = NameID("_Time");
    Prismel::PropertySheet sheet;
    Prismel::PropertySource source;
    int count = 0;
    const float* m = sheet.FindMatrix(time, 16, count, source);
    EXPECT_EQ(source, Prismel::kPropertySourceDefault);
    // The fallback for a matrix is the identity, so element 0 is 1 and element 1 is 0.
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(count, 16);
    const Prismel::TexEnv* env = sheet.FindTexEnvWithSource(time, kTexDim2D, source);
    EXPECT_EQ(source, Prismel::kPropertySourceDefault);
    // Compares addresses: the fallback is the shared default environment and not a copy of it.
    EXPECT_EQ(env, &Prismel::GetDefaultTexEnv(kTexDim2D));
    sheet.FindMatrix(time, 16, count, source);
    // The name has been refused three times by now, twice as a matrix and once as a texture, but
    // the error is logged only once.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("_Time"), std::string::npos);

    // A matrix name past the matrix table (a crafted ID) is refused the same way.
    const int pastTable = static_cast<int>(FastPropertyName::kBuiltinMatrixTag | 40u);
    EXPECT_EQ(sheet.FindMatrix(pastTable, 16, count, source)[0], 1.0f);
    EXPECT_EQ(source, Prismel::kPropertySourceDefault);
}

TEST_F(SheetLookupTest, MatricesAndArrays)
{
    const int block = NameID("_LookupBlock");
    Prismel::PropertySheet sheet;
    std::vector<float> values(32);
    for (int i = 0; i < 32; ++i)
        values[i] = static_cast<float>(i);
    // A block shorter than a matrix is passed over for a matrix, taken for an array.
    sheet.SetValueBlock(block, 8, values.data());
    Prismel::PropertySource source;
    int count = 0;
    EXPECT_EQ(sheet.FindMatrix(block, 16, count, source)[5], 1.0f);
    EXPECT_EQ(source, Prismel::kPropertySourceDefault);
    EXPECT_EQ(sheet.FindMatrix(block, 32, count, source)[5], 5.0f);
    EXPECT_EQ(source, Prismel::kPropertySourceSheet);
    EXPECT_EQ(count, 8);

    // 32 -> 16 -> 32 floats: each size reuses the block's room.
    sheet.SetValueBlock(block, 32, values.data());
    const size_t size = sheet.GetMemorySize();
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        // Passes the second half of the values, so element 0 reads 16 and shows that the smaller
        // write took effect.
        sheet.SetValueBlock(block, 16, values.data() + 16);
        EXPECT_EQ(sheet.FindMatrix(block, 16, count, source)[0], 16.0f);
        EXPECT_EQ(count, 16);
        sheet.SetValueBlock(block, 32, values.data());
    }
    EXPECT_EQ(sheet.GetMemorySize(), size);
    // A block longer than the request is cut to it: count is 16 although 32 floats are stored.
    EXPECT_EQ(sheet.FindMatrix(block, 16, count, source)[15], 15.0f);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(sheet.FindMatrix(-1, 64, count, source)[0], 1.0f);
    EXPECT_EQ(source, Prismel::kPropertySourceUnnamed);
    // The identity has 16 floats even when 64 were asked for, so a caller has to go by count and
    // not by the size it requested.
    EXPECT_EQ(count, 16);
}

TEST_F(SheetLookupTest, BuffersWithHandleZeroAreMissing)
{
    const int buffer = NameID("_LookupBuffer");
    Prismel::PropertySheet sheet;
    // Handle 0 counts as not set, so the search goes on to the global sheet instead of stopping at
    // this entry.
    sheet.SetBuffer(buffer, 0);
    Prismel::GetGlobalProperties().SetBuffer(buffer, 77);
    Prismel::PropertySource source;
    EXPECT_EQ(*sheet.FindBufferWithSource(buffer, source), 77u);
    EXPECT_EQ(source, Prismel::kPropertySourceGlobal);
    sheet.SetBuffer(buffer, 5);
    EXPECT_EQ(*sheet.FindBufferWithSource(buffer, source), 5u);
    EXPECT_EQ(source, Prismel::kPropertySourceSheet);
    EXPECT_EQ(*sheet.FindBufferWithSource(-1, source), 0u);
    EXPECT_EQ(source, Prismel::kPropertySourceUnnamed);
}

TEST_F(SheetLookupTest, CubemapOnA2DPropertyIsUsedWithTwoErrors)
{
    const int tex = NameID("_LookupTex");
    Prismel::PropertySheet sheet;
    // The declared dimension must be set first, since SetTexture compares the new texture with it.
    sheet.GetOrCreateTexEnv(tex)->declaredDimension = kTexDim2D;
    sheet.SetTexture(tex, 12, kTexDimCube);
    // The mismatch is logged twice, in general form and then with the property's name, yet the
    // cubemap is stored all the same and found below with its real dimension.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "Error assigning cubemap texture to 2D texture property: Dimensions must match");
    EXPECT_EQ(Errors()[1], "Error assigning cubemap texture to 2D texture property '_LookupTex': Dimensions must match");
    Prismel::PropertySource source;
    const Prismel::TexEnv* env = sheet.FindTexEnvWithSource(tex, Prismel::kTexDimAny, source);
    EXPECT_EQ(source, Prismel::kPropertySourceSheet);
    EXPECT_EQ(env->textureID, 12u);
    EXPECT_EQ(env->dimension, kTexDimCube);
    // A property declared "any" takes it without a word.
    Errors().clear();
    sheet.SetTexture(NameID("_LookupAny"), 13, kTexDimCube);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SheetLookupTest, DefaultTextureNameReadsTheGlobalSheet)
{
    const int tex = NameID("_LookupMain");
    const int white = NameID("_LookupWhite");
    Prismel::PropertySheet sheet;
    Prismel::TexEnv* env = sheet.GetOrCreateTexEnv(tex);
    env->declaredDimension = kTexDim2D;
    // When the property has no texture of its own, the lookup continues with the one this name
    // refers to.
    env->defaultTextureName = white;
    Prismel::PropertySource source;
    // No usable "white" anywhere: the default environment of the wanted dimension.
    const Prismel::TexEnv* found = sheet.FindTexEnvWithSource(tex, kTexDim2D, source);
    EXPECT_EQ(source, Prismel::kPropertySourceDefault);
    EXPECT_EQ(found->dimension, kTexDim2D);
    // This query does not follow the default texture name and knows no wanted dimension, so it
    // answers the default environment for any dimension.
    EXPECT_EQ(sheet.FindTexEnvOrGlobal(tex), &Prismel::GetDefaultTexEnv(Prismel::kTexDimAny));

    Prismel::GetGlobalProperties().SetTexture(white, 99, kTexDim2D);
    found = sheet.FindTexEnvWithSource(tex, kTexDim2D, source);
    EXPECT_EQ(source, Prismel::kPropertySourceGlobal);
    EXPECT_EQ(found->textureID, 99u);
    // The wrong dimension is not usable.
    sheet.FindTexEnvWithSource(tex, kTexDimCube, source);
    EXPECT_EQ(source, Prismel::kPropertySourceDefault);

    // "white" is the device's own: its built-in environment answers.
    const int builtinWhite = NameID("white");
    ASSERT_EQ(static_cast<uint32_t>(builtinWhite) & FastPropertyName::kTagMask, FastPropertyName::kBuiltinTextureTag);
    Prismel::TexEnv& device = m_TexEnvs[static_cast<uint32_t>(builtinWhite) & FastPropertyName::kNumberMask];
    device.SetTexture(5, kTexDim2D);
    // The property is redirected from a name in the global sheet to a built-in one, and the
    // reported source changes with it.
    env->defaultTextureName = builtinWhite;
    found = sheet.FindTexEnvWithSource(tex, kTexDim2D, source);
    EXPECT_EQ(source, Prismel::kPropertySourceBuiltin);
    EXPECT_EQ(found, &device);
    EXPECT_TRUE(Errors().empty());
}

// The sheet-only queries answer the shared defaults for what the sheet lacks; the any-sheet
// environment query reads dimension and tex-gen mode whether or not a texture is set.
TEST_F(SheetLookupTest, SheetQueriesWithDefaultsAndTheAnySheetEnvironment)
{
    const int own = NameID("_QueryOwn"), global = NameID("_QueryGlobal"), missing = NameID("_QueryMissing");
    Prismel::PropertySheet sheet;
    sheet.SetFloat(own, 2.0f);
    // The float and the vector of one name are kept apart: setting the vector does not disturb the
    // 2.0 read back below.
    sheet.SetVector(own, 1, 2, 3, 4);
    sheet.SetBuffer(own, 77);
    Prismel::GetGlobalProperties().SetFloat(global, 9.0f);
    EXPECT_EQ(*sheet.GetFloatOrDefault(own), 2.0f);
    EXPECT_EQ(sheet.GetVectorOrDefault(own)[3], 4.0f);
    EXPECT_EQ(*sheet.GetBufferOrDefault(own), 77u);
    // The global sheet is not searched, and the defaults are shared.
    EXPECT_EQ(*sheet.GetFloatOrDefault(global), 0.0f);
    // Compares pointers from two different sheets. Equal addresses mean the default is shared, so
    // it must not be written through.
    EXPECT_EQ(sheet.GetFloatOrDefault(missing), Prismel::PropertySheet().GetFloatOrDefault(missing));
    EXPECT_EQ(sheet.GetVectorOrDefault(missing)[0], 0.0f);
    EXPECT_EQ(*sheet.GetBufferOrDefault(missing), 0u);

    // Unlike the queries above, this adds an entry with the value 0 to the sheet, and writing
    // through the pointer changes what later lookups find.
    float* slot = sheet.GetOrCreateFloat(missing);
    EXPECT_EQ(*slot, 0.0f);
    *slot = 5.0f;
    EXPECT_EQ(*sheet.FindFloat(missing), 5.0f);
    // For a name that exists, the existing slot is returned and its value is kept.
    EXPECT_EQ(sheet.GetOrCreateFloat(own), sheet.FindFloat(own));

    // Starts at 0 so that the -1 after a failed query is known to have been written by it.
    int dimension = 0, texGen = 0;
    EXPECT_FALSE(sheet.FindTexEnvAnySheet(missing, dimension, texGen));
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
    Prismel::TexEnv* env = sheet.GetOrCreateTexEnv(own);
    // Only the dimension and the tex-gen mode are filled in, and the texture ID is left alone.
    env->dimension = kTexDimCube;
    env->texGen = 2;
    EXPECT_TRUE(sheet.FindTexEnvAnySheet(own, dimension, texGen)) << "no texture is needed";
    EXPECT_EQ(dimension, kTexDimCube);
    EXPECT_EQ(texGen, 2);
    Prismel::GetGlobalProperties().SetTexture(global, 3, kTexDim3D);
    EXPECT_TRUE(sheet.FindTexEnvAnySheet(global, dimension, texGen));
    EXPECT_EQ(dimension, kTexDim3D);
    const int builtinWhite = NameID("white");
    Prismel::TexEnv& device = m_TexEnvs[static_cast<uint32_t>(builtinWhite) & FastPropertyName::kNumberMask];
    device.dimension = kTexDim2D;
    device.texGen = 1;
    EXPECT_TRUE(sheet.FindTexEnvAnySheet(builtinWhite, dimension, texGen));
    EXPECT_EQ(texGen, 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SheetLookupTest, GlobalBuiltinCompanionsFollowTheDevicesTables)
{
    // The global sheet outlives every device: a texture's built-in NAME_TexelSize must move with
    // the tables instead of pointing into a device that is gone.
    const int clip = NameID("_GUIClipTexture");
    const int texel = NameID("_GUIClipTexture_TexelSize");
    ASSERT_EQ(static_cast<uint32_t>(texel) & FastPropertyName::kTagMask, FastPropertyName::kBuiltinVectorTag);
    const uint32_t slot = static_cast<uint32_t>(texel) & FastPropertyName::kNumberMask;
    Prismel::PropertySheet& global = Prismel::GetGlobalProperties();
    // Creating the environment also connects its texel size entry, since that name is a built-in
    // vector.
    global.GetOrCreateTexEnv(clip);
    const Prismel::TextureEntry* entry = global.FindTextureEntry(clip);
    ASSERT_NE(entry, nullptr);
    // The entry points straight into the device's table, so the values written next are visible
    // through it without another call.
    EXPECT_EQ(entry->texelSize, m_Vectors[slot]);
    for (int i = 0; i < 4; ++i)
        m_Vectors[slot][i] = 0.25f * static_cast<float>(i + 1);

    // Another device's tables: the values come along.
    float other[BuiltinShaderParams::kVectorCount][4] = {};
    Prismel::BuiltinValueTables tables;
    tables.vectors = other;
    // Installing new tables copies the current values over. The new array started out as zeros,
    // yet its last component becomes 1.0, the 0.25 * 4 written to the old one.
    Prismel::SetBuiltinValueTables(tables);
    EXPECT_EQ(entry->texelSize, other[slot]);
    EXPECT_EQ(other[slot][3], 1.0f);

    // That device goes: the sheet keeps the values in memory of its own.
    Prismel::ReleaseBuiltinValueTables(other, other + BuiltinShaderParams::kVectorCount);
    // The entry now points into neither array, which matters because the array named other is gone
    // when this function returns. Component 1 still reads 0.5, from 0.25 * 2.
    EXPECT_NE(entry->texelSize, other[slot]);
    EXPECT_NE(entry->texelSize, m_Vectors[slot]);
    EXPECT_EQ(entry->texelSize[1], 0.5f);
    // Releasing tables that are not installed changes nothing.
    const float* kept = entry->texelSize;
    Prismel::ReleaseBuiltinValueTables(m_Vectors, m_Vectors + BuiltinShaderParams::kVectorCount);
    EXPECT_EQ(entry->texelSize, kept);
}

TEST_F(SheetLookupTest, LerpHashColourNames)
{
    const int f = NameID("_LerpF"), v = NameID("_LerpV"), g = NameID("_LerpG");
    Prismel::PropertySheet a, b, dest;
    a.SetFloat(f, 4.0f);
    a.SetVector(v, 4, 8, 0, 1);
    b.SetVector(v, 0, 0, 4, 1);
    // Takes a quarter of the way from a to b. The float is missing in b and counts as 0 there, so
    // 4 becomes 3. Vector component 1 goes from 8 toward 0 and gives 6, component 2 from 0 toward
    // 4 and gives 1.
    Prismel::PropertySheet::LerpProperties(dest, a, b, 0.25f);
    EXPECT_FLOAT_EQ(*dest.FindFloat(f), 3.0f);
    EXPECT_FLOAT_EQ(dest.FindVector(v)[1], 6.0f);
    EXPECT_FLOAT_EQ(dest.FindVector(v)[2], 1.0f);
    EXPECT_FLOAT_EQ(dest.FindVector(v)[3], 1.0f);

    Prismel::PropertySheet c;
    c.SetFloat(f, 4.0f);
    // With no names to hash the result is 0. With names, the hash depends on the values: two
    // sheets with equal floats agree, even though one name is missing in both.
    EXPECT_EQ(Prismel::HashPropertyFloats({}, a), 0u);
    EXPECT_EQ(Prismel::HashPropertyFloats({f, g}, a), Prismel::HashPropertyFloats({f, g}, c));
    c.SetFloat(g, 1.0f);
    EXPECT_NE(Prismel::HashPropertyFloats({f, g}, a), Prismel::HashPropertyFloats({f, g}, c));

    a.MarkColorProperty(v);
    EXPECT_TRUE(a.IsColorProperty(v));
    EXPECT_FALSE(a.IsColorProperty(f));
    EXPECT_TRUE(a.HasProperty(f));
    EXPECT_FALSE(a.HasProperty(g));
    Prismel::PropertySheet onlyColour;
    // Marking a name as a colour records a flag only. No value is created, so the sheet still does
    // not have the property.
    onlyColour.MarkColorProperty(g);
    EXPECT_FALSE(onlyColour.HasProperty(g));
}

TEST(TexEnvPlacement, ScaleOffsetAndPrepareData)
{
    Prismel::TexEnv env;
    // A scale this close to 1 is stored as exactly 1, which keeps the identity flag set in spite
    // of rounding errors.
    env.SetScale(1.0000005f, 1.0f);
    EXPECT_EQ(env.scaleOffset[0], 1.0f);
    EXPECT_TRUE(env.identityMatrix);
    env.SetOffset(0.0000001f, 0.0f);
    EXPECT_TRUE(env.identityMatrix);
    env.SetScale(2.0f, 1.0f);
    EXPECT_FALSE(env.identityMatrix);
    EXPECT_EQ(env.matrix.GetPtr()[0], 2.0f);
    env.SetOffset(0.5f, 0.25f);
    // The offset goes into elements 12 and 13, the translation of a column-major matrix, and the
    // scale into the diagonal.
    EXPECT_EQ(env.matrix.GetPtr()[12], 0.5f);
    EXPECT_EQ(env.matrix.GetPtr()[13], 0.25f);

    Prismel::TexEnv uv;
    // Set directly and not through SetScale. PrepareData must still work it into the matrix and
    // clear the identity flag.
    uv.uvScale[0] = 0.5f;
    uv.dimension = kTexDimNone;
    TextureUnitBinding out;
    uv.PrepareData(3, -1, nullptr, out);
    EXPECT_EQ(out.matrix.GetPtr()[0], 0.5f);
    EXPECT_FALSE(out.IsIdentity());
    // An environment without a dimension is bound as 2D.
    EXPECT_EQ(out.GetDimension(), kTexDim2D);
    EXPECT_EQ(out.unused, 3);

    // A matrix override comes from the sheet and never reports the identity.
    const int mat = FastPropertyName("_LookupTexMatrix").index;
    Prismel::PropertySheet sheet;
    Matrix4x4f m;
    m.GetPtr()[12] = 7.0f;
    sheet.SetMatrix(mat, m);
    Prismel::TexEnv plain;
    plain.PrepareData(0, mat, &sheet, out);
    EXPECT_EQ(out.matrix.GetPtr()[12], 7.0f);
    EXPECT_FALSE(out.IsIdentity());
    // The output object is reused, so the identity answer shows that the matrix left by the
    // override was overwritten.
    plain.PrepareData(0, -1, &sheet, out);
    EXPECT_TRUE(out.IsIdentity());
    EXPECT_STREQ(Prismel::GetTextureDimensionName(4), "cubemap");
    EXPECT_STREQ(Prismel::GetTextureDimensionName(9), "?");
}

// Counts calls of the getters below, which is how the test sees whether the extension list was
// cached.
int gExtensionFetches = 0;
const char* TwoExtensions()
{
    ++gExtensionFetches;
    return "GL_OES_depth24 GL_OES_depth_texture";
}
const char* NoExtensions()
{
    ++gExtensionFetches;
    return nullptr;
}

TEST(GraphicsCapsChecks, ExtensionsMatchWholeWords)
{
    gExtensionFetches = 0;
    SetGLExtensionStringGetter(TwoExtensions);
    // This is a prefix of both listed names, so a plain substring search would wrongly find it.
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth"));
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth_texture"));
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_FALSE(QueryGLExtension("OES_depth24"));
    // Four queries led to one fetch, because the list is kept after the first.
    EXPECT_EQ(gExtensionFetches, 1);
    // Names with a space, empty names and null are refused, even when the text as a whole occurs
    // in the list.
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24 GL_OES_depth_texture"));
    EXPECT_FALSE(QueryGLExtension(""));
    EXPECT_FALSE(QueryGLExtension(nullptr));
    EXPECT_TRUE(FindGLExtension("a ab abc", "abc"));
    EXPECT_TRUE(FindGLExtension("ab abc a", "a"));
    // The text "ab" occurs twice, once at the end of a word and once at the start, but never as a
    // word by itself.
    EXPECT_FALSE(FindGLExtension("xab abx", "ab"));

    gExtensionFetches = 0;
    // Setting a getter also drops the cached list, otherwise the extensions of the previous one
    // would still be found.
    SetGLExtensionStringGetter(NoExtensions);
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    EXPECT_EQ(gExtensionFetches, 2); // no list: asked again next time
    EXPECT_FALSE(QueryGLExtension("has space"));
    // The name with a space was refused before the list was needed, so the count does not rise.
    EXPECT_EQ(gExtensionFetches, 2);
    SetGLExtensionStringGetter(nullptr);
}

TEST(GraphicsCapsChecks, DeferredLightingNeedsLevelFeaturesAndMemory)
{
    DeviceCapabilities caps;
    caps.shaderLevel = 30;
    caps.hasRenderToTexture = caps.hasNativeDepthTexture = caps.hasStencil = true;
    // Level 30, a depth-stencil flag and at least 450 of memory are needed together: 449 fails and
    // 450 passes. A memory of 0 also passes, so it is not taken as too little.
    const struct
    {
        int level, memory;
        bool depthStencil, expected;
    } cases[] = {{30, 449, true, false}, {30, 450, true, true}, {30, 0, true, true},
                 {20, 0, true, false},   {30, 450, false, false}};
    for (const auto& c : cases)
    {
        caps.shaderLevel = c.level;
        // The same capabilities object serves all cases, so the call has to write the flag both
        // ways and not just switch it on.
        InitDeferredSupport(caps, c.depthStencil, c.memory);
        EXPECT_EQ(caps.hasDeferredLighting, c.expected) << c.level << " " << c.memory;
    }
    EXPECT_EQ(CheckGPUSupported(), "");
}
}
