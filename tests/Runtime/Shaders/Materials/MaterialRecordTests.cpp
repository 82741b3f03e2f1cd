/*
 * Checks the stored form of a material against records from an independent Python writer, by
 * writing, reading and writing again. Loading happens in two steps that the tests keep apart:
 * ReadObject fills the saved properties, and OnAfterLoad builds the sheet used for drawing. The
 * records carry the instance ID of a shader made in the same test, so the reference resolves to a
 * live object. Repeated names, damaged counts and references to the wrong class are covered as
 * well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Runtime/Shaders/Materials/MaterialTestSupport.h"

using material_test::Errors;
using material_test::ID;
using material_test::MaterialTest;
using material_test::PropertyShaderText;
using material_test::PythonMaterialRecord;
using shader_asset_test::ReadObject;
using shader_asset_test::WriteObject;

namespace material_record_tests
{
class MaterialRecordTest : public MaterialTest
{
protected:
    // A material without building anything: what the loader makes before reading.
    Material* MakeBare()
    {
        // MakeMaterial would not do here: it fills the saved properties with the shader's
        // defaults, which would hide what the record itself supplied.
        return Keep(dynamic_cast<Material*>(ProduceObject(Material::kClassId, 0, 40, kCreateObjectDefault)));
    }
};
} // namespace material_record_tests

using material_record_tests::MaterialRecordTest;

TEST_F(MaterialRecordTest, WrittenRecordMatchesTheIndependentWriterInTextOrder)
{
    Shader* shader = MakeShader(PropertyShaderText());
    // Interned in the opposite order to their text order.
    const int zz = ID("_Zz");
    const int zy = ID("_Zy");
    // Holds only while no earlier code in the process has interned _Zy. With _Zz at the lower
    // index, a writer sorting by index would put 5.0 before 4.0, while text order needs _Zy's 4.0
    // first.
    ASSERT_LT(zz, zy);
    Material* material = MakeMaterial(shader);
    material->SetName("Painted");
    material->EnableKeyword("_RIM_ON");
    material->EnableKeyword("B");
    material->SetCustomRenderQueue(2450);
    material->SetTextureScale(ID("_MainTex"), 2.0f, 3.0f);
    material->SetTextureOffset(ID("_MainTex"), 0.5f, 0.25f);
    material->SetFloat(ID("_Cull"), 0.0f);
    material->SetFloat(ID("_Shininess"), 0.75f);
    // Written straight into the saved map, because SetFloat keeps no saved entry for a name the
    // shader does not declare.
    material->GetWritableSavedProperties().floats[zz] = 5.0f;
    material->GetWritableSavedProperties().floats[zy] = 4.0f;
    material->SetColor(ID("_Color"), MaterialColor{1.0f, 0.5f, 0.25f, 1.0f});
    material->SetColor(ID("_Tint"), MaterialColor{0.5f, 0.5f, 0.5f, 0.5f});

    // The script's "full" record has to hold the same values as those set above, so a change on
    // one side needs the same change on the other.
    const std::vector<uint8_t> expected = PythonMaterialRecord("full", shader->GetInstanceID());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(WriteObject(*material), expected);

    // Read into a fresh material and written back: the same bytes.
    Material* read = MakeBare();
    ASSERT_NE(read, nullptr);
    ReadObject(*read, expected);
    EXPECT_EQ(WriteObject(*read), expected);
    EXPECT_EQ(read->GetShaderID(), shader->GetInstanceID());
    EXPECT_EQ(read->GetCustomRenderQueue(), 2450);
    // Keywords keep the order in which they were enabled. Unlike the property names they are not
    // sorted, or "B" would come first.
    EXPECT_EQ(read->GetShaderKeywords(), (std::vector<std::string>{"_RIM_ON", "B"}));
    EXPECT_FLOAT_EQ(read->GetSavedProperties().floats.at(zz), 5.0f);

    // After the load hook the sheet shows the saved values; undeclared names stay saved only.
    read->OnAfterLoad(0);
    EXPECT_FLOAT_EQ(read->GetFloat(ID("_Shininess")), 0.75f);
    EXPECT_EQ(read->GetExistingProperties()->FindFloat(zz), nullptr);
    EXPECT_EQ(read->GetTextureScale(ID("_MainTex")), (std::array<float, 2>{2.0f, 3.0f}));
    // Building the sheet must leave the saved values alone, the undeclared _Zz and _Zy included,
    // or a load followed by a save would lose data.
    EXPECT_EQ(WriteObject(*read), expected);
}

TEST_F(MaterialRecordTest, ANameStoredTwiceKeepsItsFirstValue)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* read = MakeBare();
    ReadObject(*read, PythonMaterialRecord("twice", shader->GetInstanceID()));
    EXPECT_STREQ(read->GetName(), "Twice");
    // The size is 1, not 2, because no sheet has been built yet and so the shader's default for
    // _Cull has not been added.
    ASSERT_EQ(read->GetSavedProperties().floats.size(), 1u);
    EXPECT_FLOAT_EQ(read->GetSavedProperties().floats.at(ID("_Shininess")), 0.125f);
}

TEST_F(MaterialRecordTest, CountsBeyondTheBytesAreRefusedBeforeAllocating)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* read = MakeBare();
    ReadObject(*read, PythonMaterialRecord("damaged", shader->GetInstanceID()));
    EXPECT_TRUE(read->GetSavedProperties().texEnvs.empty());
    // Must stop the test here when the list is empty, since the next line reads its first entry.
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors()[0].find("Stored length out of bounds"), std::string::npos) << Errors()[0];
    // The damaged material still loads and draws with its shader's defaults.
    read->OnAfterLoad(0);
    // 0.25 is the default declared in the property shader's text.
    EXPECT_FLOAT_EQ(read->GetFloat(ID("_Shininess")), 0.25f);
}

TEST_F(MaterialRecordTest, WritingWithoutASheetListsEveryDeclaredProperty)
{
    Shader* shader = MakeShader(PropertyShaderText());
    Material* bare = MakeBare();
    ReadObject(*bare, PythonMaterialRecord("twice", shader->GetInstanceID()));
    ASSERT_EQ(bare->GetExistingProperties(), nullptr);
    // Writing also changes the material: declared properties missing from the saved maps are added
    // first. The record brought one float, _Shininess; _Cull makes two, _Color and _Tint fill the
    // colours, and _MainTex is the one texture.
    const std::vector<uint8_t> written = WriteObject(*bare);
    EXPECT_EQ(bare->GetSavedProperties().floats.size(), 2u);
    EXPECT_EQ(bare->GetSavedProperties().texEnvs.size(), 1u);
    EXPECT_EQ(bare->GetSavedProperties().colors.size(), 2u);
    EXPECT_GT(written.size(), PythonMaterialRecord("twice", shader->GetInstanceID()).size());
}

TEST_F(MaterialRecordTest, AShaderReferenceOfAnotherClassCountsAsMissing)
{
    // The ID belongs to a live object of the wrong class, so finding the object is not enough; its
    // type has to be checked too.
    Material* notAShader = MakeMaterial(MakeShader(PropertyShaderText()));
    Material* read = MakeBare();
    ReadObject(*read, PythonMaterialRecord("twice", notAShader->GetInstanceID()));
    read->OnAfterLoad(0);
    EXPECT_EQ(read->GetShader(), Shader::GetDefault());
    // The one pass is the error shader's. Tags are handled differently: the error shader is not
    // asked, so the caller's fallback comes back.
    EXPECT_EQ(read->GetPassCount(), 1);
    EXPECT_EQ(read->GetTag("RenderType", false, "none"), "none") << "no shader of its own to ask";
}
