/*
 * Exercises Material on a running device. Two stores run through the tests: the saved properties,
 * which hold values as authored, and the sheet, which is built from the shader's declarations plus
 * the saved values and is what a pass reads. Setters write to the sheet and, for names already
 * saved, to the saved values too, while BuildProperties and SetShader rebuild the sheet. Further
 * tests cover the keys and hashes derived from the sheet, the fallback to the error shader, copies
 * and their owners, and the unloading and reparsing of shaders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "tests/Runtime/Shaders/Materials/MaterialTestSupport.h"

using material_test::Errors;
using material_test::ID;
using material_test::MaterialTest;
using material_test::PropertyShaderText;

TEST_F(MaterialTest, SheetIsBuiltFromShaderDefaultsAndSavedValues)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* material = MakeMaterial(shader);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Test/Properties");
    EXPECT_EQ(material->GetShader(), shader);
    // Every declared property is saved with its default; companions of the texture are not.
    const MovraPropertySheet& saved = material->GetSavedProperties();
    // The two floats are _Shininess and _Cull. Vectors share the colour map, so _Color and _Tint
    // make two there.
    EXPECT_EQ(saved.floats.size(), 2u);
    EXPECT_FLOAT_EQ(saved.floats.at(ID("_Shininess")), 0.25f);
    EXPECT_EQ(saved.colors.size(), 2u);
    EXPECT_EQ(saved.colors.count(ID("_MainTex_ST")), 0u);
    ASSERT_EQ(saved.texEnvs.size(), 1u);
    EXPECT_FLOAT_EQ(saved.texEnvs.at(ID("_MainTex")).scale[0], 1.0f);
    // The declared default "white" is not saved as a reference; the ID stays 0.
    EXPECT_EQ(saved.texEnvs.at(ID("_MainTex")).textureID, 0);
    ASSERT_NE(material->GetExistingProperties(), nullptr);
    EXPECT_FLOAT_EQ(material->GetFloat(ID("_Cull")), 2.0f);
    EXPECT_TRUE(material->HasProperty(ID("_Tint")));
    EXPECT_FALSE(material->HasProperty(ID("_Nothing")));
}

// The value is written to all four components; inSheet is what the first of them must become in
// the sheet.
struct ColorCase
{
    const char* property;
    float value;
    float inSheet;
};

TEST_F(MaterialTest, ColoursAreConvertedInLinearSpaceExceptAlphaAndPlainVectors)
{
    // Set before the material is made, so its first sheet is already built in linear space.
    UseLinearColorSpace();
    Material* material = MakeMaterial(MakeShader(PropertyShaderText()));
    // Above 1 the expected curve is a plain power: 2 gives about 5.28, where the usual sRGB
    // formula would give about 4.95. Within the range, 0.5 gives 0.2140.
    const float twoLinear = std::pow(2.0f, 2.4f);
    const ColorCase cases[] = {
        {"_Color", 0.5f, 0.2140f},
        {"_Color", 2.0f, twoLinear},
        {"_Color", 0.0f, 0.0f},
        {"_Tint", 0.5f, 0.5f},
        {"_Tint", 2.0f, 2.0f},
    };
    for (const ColorCase& c : cases)
    {
        const int id = ID(c.property);
        material->SetColor(id, MaterialColor{c.value, c.value, c.value, c.value});
        const float* inSheet = material->GetExistingProperties()->FindVector(id);
        ASSERT_NE(inSheet, nullptr);
        EXPECT_NEAR(inSheet[0], c.inSheet, 1e-3f) << c.property << " " << c.value;
        EXPECT_FLOAT_EQ(inSheet[3], c.value) << "alpha is never converted";
        const MaterialColor back = material->GetColor(id);
        // GetColor converts back from the sheet. The tolerance grows with the value: 0.0001 for
        // 0.5 and 0.0002 for 2.
        EXPECT_NEAR(back.r, c.value, 1e-4f * std::max(1.0f, c.value)) << c.property << " " << c.value;
        EXPECT_FLOAT_EQ(back.a, c.value);
        // The saved colour stays as authored.
        EXPECT_FLOAT_EQ(material->GetSavedProperties().colors.at(id).r, c.value);
    }
    // A component write converts whatever the index, alpha included; a plain vector never.
    material->SetColorComponent(ID("_Color"), 3, 0.5f);
    // The alpha write above and this red write both send 0.5 through the conversion, so both read
    // 0.2140 below. SetColor in the loop left alpha at 0.5.
    material->SetColorComponent(ID("_Color"), 0, 0.5f);
    material->SetColorComponent(ID("_Tint"), 3, 0.5f);
    const float* color = material->GetExistingProperties()->FindVector(ID("_Color"));
    EXPECT_NEAR(color[3], 0.2140f, 1e-4f);
    EXPECT_NEAR(color[0], 0.2140f, 1e-4f);
    // _Tint is declared as a Vector, and that declaration is what keeps its components
    // unconverted.
    EXPECT_FLOAT_EQ(material->GetExistingProperties()->FindVector(ID("_Tint"))[3], 0.5f);
    EXPECT_FLOAT_EQ(material->GetSavedProperties().colors.at(ID("_Color")).a, 0.5f);

    // A saved colour goes into a rebuilt sheet converted.
    material->GetWritableSavedProperties().colors[ID("_Color")] = MaterialColor{0.5f, 0.5f, 0.5f, 0.5f};
    // A direct write to the saved map does not reach the sheet by itself; the rebuild carries it
    // over.
    material->BuildProperties();
    EXPECT_NEAR(material->GetExistingProperties()->FindVector(ID("_Color"))[1], 0.2140f, 1e-4f);
}

TEST_F(MaterialTest, SettersKeepSavedEntriesOnlyForNamesTheyHold)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* material = MakeMaterial(shader);
    material->SetFloat(ID("_Shininess"), 0.5f);
    EXPECT_FLOAT_EQ(material->GetSavedProperties().floats.at(ID("_Shininess")), 0.5f);
    // The value goes into the sheet alone, so it can be read back but is not stored with the
    // material.
    material->SetFloat(ID("_Undeclared"), 3.0f);
    EXPECT_FLOAT_EQ(material->GetFloat(ID("_Undeclared")), 3.0f);
    EXPECT_EQ(material->GetSavedProperties().floats.count(ID("_Undeclared")), 0u);
    // Setting the same shader again still rebuilds the sheet. _Undeclared falls back to 0, while
    // _Shininess returns from its saved 0.5.
    material->SetShader(shader);
    EXPECT_FLOAT_EQ(material->GetFloat(ID("_Undeclared")), 0.0f) << "a rebuild drops sheet-only values";
    EXPECT_FLOAT_EQ(material->GetFloat(ID("_Shininess")), 0.5f);

    // Saved values for names the shader does not declare stay saved, out of the sheet.
    material->GetWritableSavedProperties().floats[ID("_Kept")] = 9.0f;
    material->BuildProperties();
    // FindFloat tells a missing name (null) from a stored zero, which GetFloat cannot do.
    EXPECT_EQ(material->GetExistingProperties()->FindFloat(ID("_Kept")), nullptr);
    EXPECT_FLOAT_EQ(material->GetSavedProperties().floats.at(ID("_Kept")), 9.0f);
}

TEST_F(MaterialTest, NeutralAnswersForWhatIsNotThere)
{
    Material* material = MakeMaterial(MakeShader(PropertyShaderText()));
    const Matrix4x4f identity;
    const Matrix4x4f missing = material->GetMatrix(ID("_NoMatrix"));
    // _Tint exists, but as a vector. Asking for it as a matrix must give identity instead of
    // reading past its four floats.
    const Matrix4x4f vector = material->GetMatrix(ID("_Tint"));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(missing.GetPtr()[i], identity.GetPtr()[i]);
        EXPECT_EQ(vector.GetPtr()[i], identity.GetPtr()[i]);
    }
    Matrix4x4f set;
    // Element 12 is off the diagonal and so 0 in an identity matrix; a 5 there shows that the
    // stored matrix came back and not the neutral answer.
    set.GetPtr()[12] = 5.0f;
    material->SetMatrix(ID("_M"), set);
    EXPECT_EQ(material->GetMatrix(ID("_M")).GetPtr()[12], 5.0f);
    // Scale 1 and offset 0 leave texture coordinates unchanged, so a missing texture name needs no
    // special handling by the caller.
    EXPECT_EQ(material->GetTextureScale(ID("_NoTex")), (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(material->GetTextureOffset(ID("_NoTex")), (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(material->GetColor(ID("_NoColor")), MaterialColor{});
    EXPECT_EQ(material->GetFloat(ID("_NoFloat")), 0.0f);
}

TEST_F(MaterialTest, TexturePlacementAndReferences)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* material = MakeMaterial(shader);
    const int tex = ID("_MainTex");
    material->SetTextureScale(tex, 2.0f, 3.0f);
    material->SetTextureOffset(tex, 0.5f, 0.25f);
    // Components count through scale x, scale y, offset x and offset y. Index 3 therefore turns
    // the offset's 0.25 into 0.75 and leaves the other three values alone.
    material->SetTextureScaleOffsetComponent(tex, 3, 0.75f);
    EXPECT_EQ(material->GetTextureScale(tex), (std::array<float, 2>{2.0f, 3.0f}));
    EXPECT_EQ(material->GetTextureOffset(tex), (std::array<float, 2>{0.5f, 0.75f}));
    EXPECT_FLOAT_EQ(material->GetSavedProperties().texEnvs.at(tex).offset[1], 0.75f);
    // The sheet's NAME_ST follows the placement.
    const float* st = material->GetExistingProperties()->FindVector(ID("_MainTex_ST"));
    ASSERT_NE(st, nullptr);
    // The vector holds the scale first and then the offset: here 2, 3, 0.5, 0.75.
    EXPECT_FLOAT_EQ(st[0], 2.0f);
    EXPECT_FLOAT_EQ(st[3], 0.75f);
    // A reference of another class counts as no texture.
    material->SetTexture(tex, shader);
    EXPECT_EQ(material->GetSavedProperties().texEnvs.at(tex).textureID, 0);
    // Goes round SetTexture's own class check, as a stored reference could. GetTexture therefore
    // has to check the class again when it resolves the ID.
    material->GetWritableSavedProperties().texEnvs[tex].textureID = shader->GetInstanceID();
    EXPECT_EQ(material->GetTexture(tex), nullptr);
    material->SetTexture(tex, nullptr);
    EXPECT_EQ(material->GetSavedProperties().texEnvs.at(tex).textureID, 0);
}

TEST_F(MaterialTest, RenderQueueKeywordsAndHashes)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* material = MakeMaterial(shader);
    EXPECT_EQ(material->GetActualRenderQueue(), 2000) << "the shader's Geometry queue";
    // Zero is a real queue, not a sign for "unset"; -1 is the value that hands the choice back to
    // the shader.
    material->SetCustomRenderQueue(0);
    EXPECT_EQ(material->GetActualRenderQueue(), 0);
    material->SetCustomRenderQueue(-1);
    EXPECT_EQ(material->GetActualRenderQueue(), 2000);

    material->EnableKeyword("_RIM_ON");
    // The second call must not add a second entry, or one DisableKeyword would leave the name
    // behind.
    material->EnableKeyword("_RIM_ON");
    EXPECT_EQ(material->GetShaderKeywords(), (std::vector<std::string>{"_RIM_ON"}));
    // The keyword already exists, so this yields its index, which is then looked up in the
    // material's keyword set.
    const int index = ShaderKeywordMap::Create("_RIM_ON");
    EXPECT_TRUE(IsKeywordEnabled(material->GetKeywordSet(), index));
    material->DisableKeyword("_RIM_ON");
    // Disabling a keyword that was not enabled is allowed and changes nothing.
    material->DisableKeyword("_ABSENT");
    EXPECT_TRUE(material->GetShaderKeywords().empty());
    EXPECT_EQ(material->GetKeywordSet(), 0u);

    // The state key follows the floats that feed render states, and only those.
    const int32_t culled = material->GetStateKey();
    material->SetFloat(ID("_Shininess"), 0.9f);
    EXPECT_EQ(material->GetStateKey(), culled);
    material->SetFloat(ID("_Cull"), 0.0f);
    EXPECT_NE(material->GetStateKey(), culled);
    // Returning to 2 gives the first key again: it depends on the current values, not on how many
    // writes came before.
    material->SetFloat(ID("_Cull"), 2.0f);
    EXPECT_EQ(material->GetStateKey(), culled);
}

TEST_F(MaterialTest, BrokenShaderReferencesFallBackToTheErrorShader)
{
    Shader* shader = MakeShader(PropertyShaderText("Test/Doomed"));
    Material* material = MakeMaterial(shader);
    material->SetShader(nullptr);
    EXPECT_NE(material->GetExistingProperties(), nullptr) << "the old sheet stays until the next rebuild";
    EXPECT_EQ(material->GetShader(), Shader::GetDefault());
    // The error shader is an answer given on request and is not stored as the material's
    // reference, so the ID stays 0.
    EXPECT_EQ(material->GetShaderID(), 0);
    EXPECT_EQ(material->GetTag("RenderType", false, "none"), "none");

    Material* other = MakeMaterial(MakeShader(PropertyShaderText("Test/Gone")));
    Shader* gone = other->GetShader();
    // The shader is also in the fixture's list. Teardown looks it up by ID, finds nothing and
    // skips it.
    DestroyObjectNoChecks(gone);
    EXPECT_EQ(other->GetShader(), Shader::GetDefault());
    // The count comes from the error shader's single pass, since the material's own shader is
    // gone.
    EXPECT_EQ(other->GetPassCount(), 1);
}

TEST_F(MaterialTest, TagsComeFromTheShader)
{
    Material* material = MakeMaterial(MakeShader(PropertyShaderText()));
    EXPECT_EQ(material->GetTag("RenderType", false, ""), "Opaque");
    EXPECT_EQ(material->GetTag("RenderType", true, ""), "Opaque");
    EXPECT_EQ(material->GetTag("NoSuchTag", false, "fallback"), "fallback");
}

TEST_F(MaterialTest, InstantiatedCopiesBelongToTheirOwner)
{
    Material* shared = MakeMaterial(MakeShader(PropertyShaderText()));
    shared->SetFloat(ID("_Shininess"), 0.6f);
    shared->EnableKeyword("_RIM_ON");
    shared->SetCustomRenderQueue(3000);
    // Without an owner no copy is made and the shared material itself comes back, with nothing
    // logged.
    EXPECT_EQ(Material::GetInstantiated(shared, nullptr, false), shared);
    EXPECT_TRUE(Errors().empty());

    Material* owner = MakeMaterial(MakeShader(PropertyShaderText("Test/Owner")));
    // Kept by the test, because GetInstantiated does not add the copy to the fixture's list.
    Material* copy = Keep(Material::GetInstantiated(shared, owner, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, shared);
    EXPECT_TRUE(Errors().empty()) << "the player is always playing: no edit-mode message";
    EXPECT_STREQ(copy->GetName(), "Test/Properties (Instance)");
    EXPECT_FLOAT_EQ(copy->GetFloat(ID("_Shininess")), 0.6f);
    EXPECT_EQ(copy->GetShaderKeywords(), shared->GetShaderKeywords());
    EXPECT_EQ(copy->GetActualRenderQueue(), 3000);
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner->GetInstanceID());
    // A sheet of its own is what lets the later write to the copy leave the shared material's 0.6
    // in place.
    EXPECT_NE(copy->GetExistingProperties(), shared->GetExistingProperties());

    Errors().clear();
    // The same owner gets its existing copy back, so repeated access does not pile up new
    // materials.
    EXPECT_EQ(Material::GetInstantiated(copy, owner, false), copy);
    EXPECT_TRUE(Errors().empty());
    // Changing the copy leaves the shared material.
    copy->SetFloat(ID("_Shininess"), 0.1f);
    EXPECT_FLOAT_EQ(shared->GetFloat(ID("_Shininess")), 0.6f);
}

TEST_F(MaterialTest, CopiesOfPropertiesKeepTheirOwnShader)
{
    Shader* own = MakeShader(PropertyShaderText("Test/Own"));
    Material* target = MakeMaterial(own);
    Material* source = MakeMaterial(MakeShader(PropertyShaderText("Test/Source")));
    source->SetFloat(ID("_Shininess"), 0.9f);
    // No shader declares this name, so it lives in the source's sheet alone. It shows that copying
    // takes the sheet's values as well as the saved ones.
    source->SetFloat(ID("_OnlyInSheet"), 4.0f);
    target->EnableKeyword("_KEEP");
    // Values move across, while the target's shader and keywords stay. CreateMaterialCopy below
    // takes the source's shader too.
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShader(), own);
    EXPECT_EQ(target->GetShaderKeywords(), (std::vector<std::string>{"_KEEP"}));
    EXPECT_FLOAT_EQ(target->GetFloat(ID("_Shininess")), 0.9f);
    EXPECT_FLOAT_EQ(target->GetFloat(ID("_OnlyInSheet")), 4.0f);

    Material* copy = Keep(Material::CreateMaterialCopy(*source, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetShader(), source->GetShader());
    EXPECT_FLOAT_EQ(copy->GetFloat(ID("_Shininess")), 0.9f);

    Material* parsed = Keep(Material::CreateMaterialFromShaderText(PropertyShaderText("Test/FromText"), 0));
    ASSERT_NE(parsed, nullptr);
    // The shader was made inside the call, not by MakeShader, so it has to be recorded here to be
    // destroyed after the test.
    Keep(parsed->GetShader());
    EXPECT_STREQ(parsed->GetName(), "Test/FromText");
    EXPECT_FLOAT_EQ(parsed->GetFloat(ID("_Cull")), 2.0f);
}

namespace
{
// The property shader's one pass made the shader-wide shadow caster, in a sub-shader that
// casts no shadows itself; its constant colour reads _Tint, its program _Color.
std::string CasterText()
{
    std::string text = PropertyShaderText("Test/Caster");
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    // The tag bars the sub-shader from offering a caster, so the test can tell the shader-wide
    // pass from the one looked up by sub-shader.
    replace("\"RenderType\" = \"Opaque\" }", "\"RenderType\" = \"Opaque\" \"ForceNoShadowCasting\" = \"True\" }");
    // The Name line is still matched although PropertyShaderText has already put a Cull line after
    // it; the new lines go in between.
    replace("    Name \"BASE\"\n", "    Name \"BASE\"\n    Tags { \"LightMode\" = \"ShadowCaster\" }\n    Color [_Tint]\n");
    return text;
}
} // namespace

TEST_F(MaterialTest, ShadowHashesFollowTheShaderWidePassesAndTheNamesTheyRead)
{
    Shader* shader = MakeShader(CasterText());
    Prismel::Pass* caster = shader->GetShaderWideShadowCasterPass();
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(shader->GetShadowCasterPass(shader->GetActiveSubShaderIndex()), nullptr) << "the sub-shader casts none";
    // UsesProperty answers for the values the pass itself reads, here Color [_Tint]. _Color is
    // read by the program, so it does not count.
    EXPECT_TRUE(caster->UsesProperty(ID("_Tint")));
    EXPECT_FALSE(caster->UsesProperty(ID("_Color")));
    Material* material = MakeMaterial(shader);
    // Computes the hash from the current sheet without touching the one the material has stored.
    // Comparing the two shows whether the stored hash is up to date.
    auto hashNow = [&] {
        return static_cast<int32_t>(
            Prismel::Pass::ComputeParameterHash(*caster, material->GetKeywordSet(), material->GetProperties()));
    };
    const int32_t first = material->GetShadowCasterHash();
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, hashNow());
    // The shader has no collector pass, and 0 stands for that.
    EXPECT_EQ(material->GetShadowCollectorHash(), 0);

    // The pass's own values do not read _Color: its hash is kept though the program's values moved.
    material->SetColor(ID("_Color"), MaterialColor{1, 0, 0, 1});
    EXPECT_NE(hashNow(), first);
    // The stored hash now differs from a fresh one. It is taken again only when a name read by the
    // pass's own values is written.
    EXPECT_EQ(material->GetShadowCasterHash(), first);
    // They read _Tint: the hash is taken again, now with the new _Color too.
    material->SetColor(ID("_Tint"), MaterialColor{0, 1, 0, 1});
    EXPECT_EQ(material->GetShadowCasterHash(), hashNow());
    EXPECT_NE(material->GetShadowCasterHash(), first);
}

TEST_F(MaterialTest, AMaterialFromShaderTextParsesItTwice)
{
    TestConsoleText().clear();
    SetConsoleOutputHook(CaptureTestConsole);
    Material* material = Keep(Material::CreateMaterialFromShaderText("Shader \"Test/NeverRuns\" { Fallback Off }", 0));
    // Taken off before the first assertion that could leave the test early, so later tests do not
    // write into the capture.
    SetConsoleOutputHook(nullptr);
    ASSERT_NE(material, nullptr);
    Shader* shader = Keep(material->GetShader());
    EXPECT_STREQ(shader->GetName(), "Test/NeverRuns");
    // With no sub-shader and the fallback turned off, the shader has nothing to run with.
    EXPECT_FALSE(shader->IsSupported());
    // The warning comes once for each parse, so the count of 2 stands for two parses.
    EXPECT_EQ(shader_asset_test::CountOf(TestConsoleText(),
                                         "WARNING: Shader Unsupported: 'Test/NeverRuns' - Setting to default shader.\n"),
              2)
        << TestConsoleText();
}

TEST_F(MaterialTest, DefaultAndEmptyMaterials)
{
    // Without a script mapper there is no "Diffuse": the default draws with the error shader.
    Material* fallback = Material::GetDefault();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetShader(), Shader::GetDefault());
    EXPECT_EQ(fallback->GetHideFlags(), 13);
    // Repeated calls share one material until it is destroyed.
    EXPECT_EQ(Material::GetDefault(), fallback);
    DestroyObjectNoChecks(fallback);
    // The default is made again after its destruction. A cached pointer returned unchecked here
    // would point to a dead object.
    Material* again = Keep(Material::GetDefault());
    ASSERT_NE(again, nullptr);
    // Not kept for teardown: the environment destroys the empty material at the end of the run.
    Material* empty = Material::GetEmptyMaterial();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetShaderID(), 0);
    EXPECT_EQ(Material::GetEmptyMaterial(), empty);
}

TEST_F(MaterialTest, SetPassAppliesTheMaterialsValuesWithItsKeywords)
{
    Material* material = MakeMaterial(MakeShader(PropertyShaderText()));
    material->EnableKeyword("_RIM_ON");
    // Cleared first, so that keywords left over from the material would show in the check after
    // SetPass.
    GlobalShaderKeywords = 0;
    EXPECT_NE(material->SetPass(0), nullptr);
    EXPECT_EQ(GlobalShaderKeywords, 0u) << "the material's keywords hold only while its pass is set";
    // Applying a pass clears the dirty mark.
    EXPECT_FALSE(material->ArePropertiesDirty());
    // The shader has one pass, so 0 is its only valid index. Out-of-range numbers on either side
    // give null, as does the 5 passed as second argument below.
    EXPECT_EQ(material->SetPass(1), nullptr);
    EXPECT_EQ(material->SetPass(-1), nullptr);
    EXPECT_EQ(material->SetPass(0, 5), nullptr);
    EXPECT_EQ(material->GetPassCount(), 1);
}

TEST_F(MaterialTest, MaterialsDrawAgainAfterTheShadersAreParsedAgain)
{
    Material* material = MakeMaterial(MakeShader(PropertyShaderText("Test/Reloaded")));
    // Differs from the declared default of 2, so the material's key is not the one the defaults
    // would give.
    material->SetFloat(ID("_Cull"), 1.0f);
    const int32_t key = material->GetStateKey();
    // Marked dirty on purpose; otherwise the check after unloading would hold without proving
    // anything.
    material->SetPropertiesDirty();
    std::vector<int32_t> shaders;
    Shader::UnloadAll(shaders);
    EXPECT_FALSE(material->ArePropertiesDirty()) << "unloading drops every material's recorded state";
    // Takes the list that UnloadAll filled, so the two calls belong together and in this order.
    Shader::ReparseShaders(shaders);
    // The new pass has state objects for the material's key, and the sheet kept its values.
    Prismel::Pass* pass = material->GetShader()->GetRuntimeShader()->subShaders[0]->passes[0];
    // The pass was fetched after the reparse, because the passes from before the unload are gone.
    // The lookup uses the key recorded at the start.
    EXPECT_NE(pass->GetState().FindStateObjects(key, material->GetExistingProperties()), nullptr);
    EXPECT_EQ(material->GetStateKey(), key);
    EXPECT_FLOAT_EQ(material->GetFloat(ID("_Cull")), 1.0f);
    EXPECT_NE(material->SetPass(0), nullptr);
}
