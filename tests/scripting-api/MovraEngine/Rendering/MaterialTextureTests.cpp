// The managed rendering classes over table-driven bodies: property identifiers and the
// integer, vector and matrix forms of materials, one lookup per call name, bone-weight
// hashing and equality, whole-mip pixel sizes, render-texture construction and defaults,
// settings overloads, compute-buffer and gradient release.
#include <cmath>
#include <limits>

#include "scripting-api/MovraEngine/Rendering/ComputeBuffer.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "tests/scripting-api/MovraEngine/Rendering/RenderingFakes.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace MaterialTextureTests
{
using EngineApiTests::Raised;
using EngineApiTests::Text;
using MovraEngine::BoneWeight;
using MovraEngine::Color;
using MovraEngine::Material;
using MovraEngine::Shader;
using MovraEngine::Texture2D;
using RenderingFakes::Fakes;
using RenderingFakes::MakeHandle;

// Base fixture for the rendering tests. The fakes record calls in one shared state, and tests
// check exact counts and whole lists, so that state is cleared before each test.
class RenderingClassesTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        // The engine fixture is set up first, and the rendering fakes are reset on top of it.
        EngineApiTest::SetUp();
        RenderingFakes::ResetFakes();
    }
};

TEST_F(RenderingClassesTest, IntegerFormsConvertThroughTheFloatCalls)
{
    Material* material = MakeHandle<Material>();
    // Stored through the integer form and read through the float form, which shows that both use
    // one stored value.
    material->SetInt(Text("_Count"), 3);
    EXPECT_EQ(material->GetFloat(Text("_Count")), 3.0f);

    struct Case
    {
        float stored;
        int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Conversion drops the fraction towards zero, limits values out of range to the nearest end
    // and turns NaN into 0. A plain C++ cast is undefined for those last cases. 2147483520 is the
    // largest float below 2^31, so it must pass through without being limited.
    const Case cases[] = {{-2.9f, -2}, {2.9f, 2}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
                          {infinity, INT32_MAX}, {-infinity, INT32_MIN}, {nan, 0}, {2147483520.0f, 2147483520}};
    for (const Case& c : cases)
    {
        material->SetFloat(Text("_Value"), c.stored);
        // The stored float is added to the failure message, since the rows have no names.
        EXPECT_EQ(material->GetInt(Text("_Value")), c.expected) << c.stored;
    }

    // The nearest float: 16,777,217 is not representable.
    Shader::SetGlobalInt(7, 16777217);
    // Asserted before indexing, so a call that was not recorded fails here and does not read past
    // the end of the list. 16,777,217 lies halfway between two floats and rounds to the even one,
    // 16,777,216.
    ASSERT_EQ(Fakes().globalFloats.size(), 1u);
    EXPECT_EQ(Fakes().globalFloats[0].first, 7);
    EXPECT_EQ(Fakes().globalFloats[0].second, 16777216.0f);
}

TEST_F(RenderingClassesTest, ByNameMembersConvertTheNameOnEveryCall)
{
    Material* material = MakeHandle<Material>();
    material->SetFloat(Text("_Glow"), 1.5f);
    material->SetFloat(Text("_Glow"), 2.5f);
    // Two sets with the same name cost two conversions, so the identifier is not cached between
    // calls. The count is read before the next line converts the name once more.
    EXPECT_EQ(Fakes().propertyToIDCalls, 2);
    // Reading by identifier finds what was stored by name, so both forms reach the same property.
    EXPECT_EQ(material->GetFloat(Shader::PropertyToID(Text("_Glow"))), 2.5f);

    // A null name is identifier -1, handed on unchanged.
    material->SetFloat(static_cast<tressel::String*>(nullptr), 9.0f);
    EXPECT_EQ(material->GetFloat(-1), 9.0f);
}

TEST_F(RenderingClassesTest, VectorsTravelThroughTheColourCalls)
{
    Material* material = MakeHandle<Material>();
    material->SetVector(Text("_Tint"), MovraEngine::Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    // Written as a vector and read as a colour: x arrives as r and w as a, with no change of
    // scale.
    const Color color = material->GetColor(Text("_Tint"));
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.a, 4.0f);
    material->set_color(Color(0.5f, 0.25f, 0.125f, 1.0f));
    // The colour property is an ordinary named property under the main colour name, so g can be
    // read back as y.
    const MovraEngine::Vector4 main = material->GetVector(Text(Material::kMainColorName));
    EXPECT_EQ(main.y, 0.25f);
    EXPECT_EQ(material->get_color().b, 0.125f);
}

TEST_F(RenderingClassesTest, MatricesAreCopiedBeforeTheCall)
{
    Material* material = MakeHandle<Material>();
    // The identity gives m00 a known value of 1, so a write into the caller's matrix would be
    // visible. m03 marks the matrix so that the recorded one can be recognised.
    MovraEngine::Matrix4x4 matrix = MovraEngine::Matrix4x4::get_identity();
    matrix.m03 = 5.0f;
    material->SetMatrix(Text("_World"), matrix);
    ASSERT_EQ(Fakes().matrices.size(), 1u);
    EXPECT_EQ(Fakes().matrices[0].m03, 5.0f);
    // The body wrote into what it got; the caller's matrix is untouched.
    EXPECT_EQ(matrix.m00, 1.0f);
}

TEST_F(RenderingClassesTest, GetTagDefaultsToTheEmptyText)
{
    Material* material = MakeHandle<Material>();
    // The form without a default still passes one on, and it is an empty string.
    EXPECT_EQ(EngineApiTests::Utf8(material->GetTag(Text("RenderType"), false)), "");
    material->GetTag(Text("RenderType"), true, Text("Opaque"));
    // The recorded list proves which default each overload handed to the call, which the returned
    // text alone would not show.
    EXPECT_EQ(Fakes().tagDefaults, (std::vector<std::string>{"", "Opaque"}));
}

TEST_F(RenderingClassesTest, DestroyedMaterialRaisesAfterTheNameConversion)
{
    // The false argument makes a handle whose use raises, as the next checks expect.
    Material* material = MakeHandle<Material>(false);
    EXPECT_EQ(Raised([&] { material->GetColor(Text("_Color")); }), "NullReferenceException: ");
    // The one recorded conversion fixes the order: the name is turned into an identifier first,
    // and the material is checked after that. Checking first would leave the count at 0.
    EXPECT_EQ(Fakes().propertyToIDCalls, 1);
    EXPECT_EQ(Raised([&] { material->GetInt(Text("_Value")); }), "NullReferenceException: ");
}

TEST_F(RenderingClassesTest, EachCallNameIsLookedUpOnceAndSharedBetweenMembers)
{
    Material* material = MakeHandle<Material>();
    // Whatever ran before, the float call of a material is resolved by the first of these.
    material->SetFloat(1, 1.0f);
    // The counter is compared as a difference because lookups made by earlier tests are still
    // included in it.
    const int64_t before = MovraEngine::RenderingCallLookupCount();
    material->SetFloat(1, 2.0f);
    material->SetInt(1, 3);   // the same call as SetFloat by identifier
    material->GetFloat(1);    // its own call: one lookup the first time
    material->GetInt(1);      // shares GetFloat's slot
    material->GetFloat(1);
    const int64_t after = MovraEngine::RenderingCallLookupCount();
    // At most one, not exactly one: GetFloat's slot may already have been filled by an earlier
    // test in the same process.
    EXPECT_LE(after - before, 1);
    // A different identifier makes no new lookup, because the slot belongs to the call and not to
    // the property.
    material->GetInt(2);
    material->SetInt(2, 5);
    EXPECT_EQ(MovraEngine::RenderingCallLookupCount(), after);
}

TEST_F(RenderingClassesTest, ObsoleteTextsOfTheMarkedMembers)
{
    using EngineApiTests::ObsoleteText;
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<MovraEngine::Material>(), "Create"), "Use the Material constructor instead.");
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<MovraEngine::RenderTexture>(), "set_enabled"),
              "Use SystemInfo.supportsRenderTextures instead.");
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<MovraEngine::Material>(), "SetFloat"), "<none>");
}

TEST_F(RenderingClassesTest, BoneWeightHashesFromItsFields)
{
    struct Case
    {
        BoneWeight weight;
        int32_t hash;
    };
    BoneWeight zero;
    BoneWeight index1;
    index1.m_BoneIndex1 = 1;
    BoneWeight index2;
    index2.m_BoneIndex2 = -1;
    BoneWeight weight0;
    weight0.m_Weight0 = 1.0f; // 0x3f800000 << 5 drops the high bits
    // Each row sets one field, so each contribution is seen alone. Index 1 with value 1 gives 4, a
    // left shift by two. Index 2 with -1 stays -1, which a right shift that cleared the sign bit
    // would not produce. Weight 0 becomes 0x7F0000000, of which the low 32 bits are 0xF0000000.
    const Case cases[] = {{zero, 0}, {index1, 4}, {index2, -1}, {weight0, static_cast<int32_t>(0xf0000000u)}};
    for (Case c : cases)
        EXPECT_EQ(c.weight.GetHashCode(), c.hash);
}

TEST_F(RenderingClassesTest, BoneWeightEqualityComesInTwoStrengths)
{
    BoneWeight a;
    a.m_Weight0 = 0.5f;
    a.m_BoneIndex0 = 3;
    BoneWeight b = a;
    // Far enough from 0.5 to be a different float, yet close enough for the approximate operator.
    b.m_Weight0 = 0.5f + 1e-6f;
    tressel::Object* boxedB = tressel::Box(tressel::ClassOf<BoneWeight>(), &b);
    tressel::Object* boxedA = tressel::Box(tressel::ClassOf<BoneWeight>(), &a);
    // The operator accepts the small weight difference, while Equals on the same pair rejects it
    // because it compares exactly.
    EXPECT_TRUE(BoneWeight::op_Equality(a, b));
    EXPECT_FALSE(a.Equals(boxedB));
    EXPECT_TRUE(a.Equals(boxedA));
    EXPECT_FALSE(a.Equals(nullptr));
    // An object of another class is simply unequal; it does not raise.
    EXPECT_FALSE(a.Equals(Text("not a bone weight")));

    BoneWeight otherIndex = a;
    // Bone indices get no tolerance: one differing index makes the values unequal even when all
    // weights match.
    otherIndex.m_BoneIndex3 = 1;
    EXPECT_TRUE(BoneWeight::op_Inequality(a, otherIndex));

    BoneWeight withNaN;
    withNaN.m_Weight0 = std::numeric_limits<float>::quiet_NaN();
    tressel::Object* boxedNaN = tressel::Box(tressel::ClassOf<BoneWeight>(), &withNaN);
    // A NaN weight is unequal even to a boxed copy of itself, in both comparisons. The vector
    // types' Equals decides this the other way.
    EXPECT_FALSE(withNaN.Equals(boxedNaN));
    EXPECT_FALSE(BoneWeight::op_Equality(withNaN, withNaN));
}

TEST_F(RenderingClassesTest, WholeMipAccessUsesTheShiftedSizes)
{
    Texture2D* wide = MakeHandle<Texture2D>();
    Fakes().textureSizes[wide] = {16, 4};
    // The width is 16 >> 3 = 2. The height would be 4 >> 3 = 0 and is raised to 1, since a mip
    // level has at least one pixel in each direction.
    wide->GetPixels(3);
    Texture2D* square = MakeHandle<Texture2D>();
    Fakes().textureSizes[square] = {16, 16};
    // The shift uses only the low five bits of the level, so 33 acts as 1 and the size is 16 >> 1
    // = 8, matching the 64 colours. Shifting a 32-bit value by 33 is undefined in C++, so the
    // masking has to be explicit. The level itself is passed on as 33.
    square->SetPixels(tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), 64), 33);
    // Without a level the whole texture is meant: level 0, 16 * 16 = 256 colours.
    square->SetPixels(tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), 256));

    ASSERT_EQ(Fakes().getPixels.size(), 1u);
    const RenderingFakes::BlockCall read = Fakes().getPixels[0];
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 1);
    EXPECT_EQ(read.miplevel, 3);
    ASSERT_EQ(Fakes().setPixels.size(), 2u);
    EXPECT_EQ(Fakes().setPixels[0].width, 8);
    EXPECT_EQ(Fakes().setPixels[0].height, 8);
    EXPECT_EQ(Fakes().setPixels[0].miplevel, 33);
    EXPECT_EQ(Fakes().setPixels[1].width, 16);
    EXPECT_EQ(Fakes().setPixels[1].miplevel, 0);
}

TEST_F(RenderingClassesTest, OnlyRenderTexturesTakeANewSize)
{
    Texture2D* texture = MakeHandle<Texture2D>();
    Fakes().textureSizes[texture] = {32, 8};
    EXPECT_EQ(Raised([&] { texture->set_width(64); }), "Exception: Setting the size of this texture is not supported.");
    EXPECT_EQ(Raised([&] { texture->set_height(64); }),
              "Exception: Setting the size of this texture is not supported.");
    // The refused setters leave the size as it was.
    EXPECT_EQ(texture->get_width(), 32);

    // A render texture answers with its own size, also to the whole-mip calls of the base.
    MovraEngine::RenderTexture* target = MakeHandle<MovraEngine::RenderTexture>();
    // Calls go through a base pointer on purpose, so the render texture's own versions must be
    // chosen at run time.
    MovraEngine::Texture* base = target;
    base->set_width(40);
    base->set_height(20);
    EXPECT_EQ(base->get_width(), 40);
    EXPECT_EQ(base->get_height(), 20);
}

TEST_F(RenderingClassesTest, RenderTextureConstructionFollowsTheColourSpace)
{
    // Runs the same construction under both colour space values, with the sRGB flag as the only
    // expected difference.
    for (int32_t space : {0, 1})
    {
        // The recorded lists grow with every call, so without clearing them the second pass would
        // also see the calls of the first.
        Fakes().textureCalls.clear();
        Fakes().sRGBFlags.clear();
        Fakes().activeColorSpace = space;
        MovraEngine::RenderTexture* texture = MovraEngine::RenderTexture::New(128, 64, 24);
        // Compares the complete list, so the order counts as well: the object is created before
        // its width, height, depth, format and sRGB flag are set.
        EXPECT_EQ(Fakes().textureCalls, (std::vector<std::string>{"create", "width 128", "height 64", "depth 24",
                                                                  "format 7", "sRGB"}));
        ASSERT_EQ(Fakes().sRGBFlags.size(), 1u);
        EXPECT_EQ(Fakes().sRGBFlags[0], space == 1);
        // The buffer identifies its texture by instance identifier, so the two must match.
        EXPECT_EQ(texture->get_colorBuffer().m_RenderTextureInstanceID, texture->m_InstanceID);
        // Once the texture is killed, asking for the buffer raises; no stale identifier is
        // returned.
        RenderingFakes::Kill(texture);
        EXPECT_EQ(Raised([&] { texture->get_colorBuffer(); }), "NullReferenceException: ");
    }
}

TEST_F(RenderingClassesTest, TemporaryRenderTexturesFillTheDefaults)
{
    using MovraEngine::RenderTexture;
    // Each call supplies one more argument than the one before. The omitted ones are filled from
    // the right, so the shortest form passes 0, 7, 0 and 1 after the width and height.
    RenderTexture::GetTemporary(64, 32);
    RenderTexture::GetTemporary(64, 32, 16);
    RenderTexture::GetTemporary(64, 32, 16, 2);
    RenderTexture::GetTemporary(64, 32, 16, 2, 1);
    RenderTexture::GetTemporary(64, 32, 16, 2, 1, 4);
    const std::vector<std::vector<int32_t>> expected = {{64, 32, 0, 7, 0, 1},
                                                        {64, 32, 16, 7, 0, 1},
                                                        {64, 32, 16, 2, 0, 1},
                                                        {64, 32, 16, 2, 1, 1},
                                                        {64, 32, 16, 2, 1, 4}};
    EXPECT_EQ(Fakes().temporaries, expected);
}

TEST_F(RenderingClassesTest, ShortOverloadsPassTheirFixedArguments)
{
    Texture2D* texture = Texture2D::New(8, 4);
    texture->Apply();
    texture->EncodeToJPG();
    texture->ReadPixels(MovraEngine::Rect(0.0f, 0.0f, 16.0f, 8.0f), 1, 2);
    MovraEngine::Mesh* mesh = MakeHandle<MovraEngine::Mesh>();
    mesh->Clear();
    // An empty array is enough, because this test looks only at the flags passed along with it.
    auto* combine =
        tressel::NewArrayOf<MovraEngine::CombineInstance>(tressel::ClassOf<MovraEngine::CombineInstance>(), 0);
    mesh->CombineMeshes(combine);
    // The explicit argument replaces the first flag only; the second keeps its fixed value of
    // true.
    mesh->CombineMeshes(combine, false);
    // One line for each call above, in call order. The values that do not appear in those calls,
    // such as 75 or the trailing true of ReadPixels, are the fixed arguments under test.
    const std::vector<std::string> expected = {"Internal_Create 8 4 5 true false null",
                                               "Apply true false",
                                               "EncodeToJPG 75",
                                               "ReadPixels 16 1 2 true",
                                               "Clear true",
                                               "CombineMeshes true true",
                                               "CombineMeshes false true"};
    EXPECT_EQ(Fakes().defaults, expected);
}

TEST_F(RenderingClassesTest, SettingsOverloadsPassTheirFixedValues)
{
    using MovraEngine::QualitySettings;
    QualitySettings::SetQualityLevel(2);
    QualitySettings::SetQualityLevel(2, false);
    QualitySettings::IncreaseLevel();
    QualitySettings::DecreaseLevel();
    // The short form of SetQualityLevel passes true, whereas the increase and decrease steps below
    // pass false, so the two defaults must not be merged.
    EXPECT_EQ(Fakes().qualityLevels, (std::vector<std::pair<int32_t, bool>>{{2, true}, {2, false}}));
    EXPECT_EQ(Fakes().levelSteps,
              (std::vector<std::pair<std::string, bool>>{{"increase", false}, {"decrease", false}}));

    MovraEngine::Graphics::Blit(nullptr, nullptr, MakeHandle<Material>(), 0);
    // The braces make a list with one element, true, so exactly one blit must have been recorded.
    EXPECT_EQ(Fakes().blitTargets, std::vector<bool>{true});
}

TEST_F(RenderingClassesTest, ComputeBufferReleasesItsNativeBufferOnce)
{
    // Only the address matters: it gives the buffer a non-null pointer to release.
    int native = 0;
    auto* buffer = static_cast<MovraEngine::ComputeBuffer*>(
        tressel::NewObject(tressel::ClassOf<MovraEngine::ComputeBuffer>()));
    buffer->m_Ptr = &native;
    // Three release attempts by two different routes. The first clears m_Ptr, and a null pointer
    // tells the later ones that nothing is left to free, so the count stays at 1.
    buffer->Dispose();
    buffer->Dispose();
    buffer->Finalize();
    EXPECT_EQ(Fakes().destroyedBuffers, 1);
    EXPECT_EQ(buffer->m_Ptr, nullptr);
}

TEST_F(RenderingClassesTest, GradientFreesItsNativeGradientOnce)
{
    MovraEngine::Gradient* gradient = MovraEngine::Gradient::New();
    // There must be a native gradient to begin with, otherwise the cleanup count below would say
    // nothing about freeing it.
    ASSERT_NE(gradient->m_Ptr, nullptr);
    gradient->Finalize();
    // Finalising again must not free the same gradient twice; the pointer cleared by the first
    // call prevents that.
    gradient->Finalize();
    EXPECT_EQ(Fakes().gradientCleanups, 1);
    EXPECT_EQ(gradient->m_Ptr, nullptr);
}
} // namespace MaterialTextureTests
