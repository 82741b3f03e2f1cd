/*
 * Checks how a name leads to a shader: by registered name, through a fixed table of old names, or,
 * for a baked shader, only within its own dependency list. SetUp puts a fresh mapper into the
 * manager table, because FindReferencedShader takes no mapper argument. Hide flags decide between
 * shaders of one name. The remaining tests compare the stored form of the mapper and of program
 * assets with independently written records.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Shaders/Assets/ShaderAssetTestSupport.h"

namespace script_mapper_tests
{
class ScriptMapperTest : public shader_asset_test::AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        mapper = Make<ScriptMapper>();
        SetManagerInTable(kScriptMapper, mapper);
    }
    void TearDown() override
    {
        // The table entry is cleared before the base teardown, so that it does not outlive the
        // mapper.
        SetManagerInTable(kScriptMapper, nullptr);
        AssetTest::TearDown();
    }
    // A shader in fallback is enough for lookups by registered name.
    Shader* Registered(const std::string& name, int hideFlags = 0)
    {
        Shader* shader = Make<Shader>();
        shader->SetHideFlags(hideFlags);
        mapper->AddShader(shader, name);
        return shader;
    }
    ScriptMapper* mapper = nullptr;
};

std::string SimpleShaderText(const char* name)
{
    return std::string("Shader \"") + name + "\" { SubShader { Pass { Color (1,1,1,1) } } }";
}
} // namespace script_mapper_tests

using script_mapper_tests::ScriptMapperTest;

TEST_F(ScriptMapperTest, HiddenShadersLoseToVisibleOnesOfTheSameName)
{
    // Shaders of one name are walked in instance-ID order, lower first.
    struct Case
    {
        // The value 13 is the bits 8, 4 and 1. Only all three together hide a shader, so 5, which
        // lacks the 8, still counts as visible.
        int lowerFlags, higherFlags;
        bool higherAnswers;
    };
    const Case cases[] = {
        {0, 13, false}, // the hidden later one is passed over
        {0, 0, true},   // both visible: the later one
        {13, 0, true},  // the visible one
        {13, 13, false}, // all hidden: the first found
        {0, 5, true},   // not all three bits: visible
    };
    for (const Case& c : cases)
    {
        // Each case gets a name of its own, such as Diffuse0_13, because the mapper keeps the
        // shaders of earlier cases.
        const std::string name = "Diffuse" + std::to_string(c.lowerFlags) + "_" + std::to_string(c.higherFlags);
        Shader* a = Make<Shader>();
        Shader* b = Make<Shader>();
        // Creation order does not promise the order of instance IDs, so the pair is sorted by
        // comparing them.
        Shader* lower = a->GetInstanceID() < b->GetInstanceID() ? a : b;
        Shader* higher = lower == a ? b : a;
        lower->SetHideFlags(c.lowerFlags);
        higher->SetHideFlags(c.higherFlags);
        // Registered higher first: the order of registration does not matter.
        mapper->AddShader(higher, name);
        mapper->AddShader(lower, name);
        EXPECT_EQ(mapper->FindShader(name), c.higherAnswers ? higher : lower) << name;
    }
}

TEST_F(ScriptMapperTest, OldBuiltinNamesGoThroughTheAliasTable)
{
    Shader* specular = Registered("Specular");
    Shader* terrain = Registered("Nature/Terrain/Diffuse");
    Shader* fast = Registered("Legacy Shaders/Diffuse Fast");
    struct Case
    {
        const char* name;
        Shader* answer;
    };
    // The leading space is part of the old name: with it Glossy leads to Specular, without it
    // nothing is found. The table gives only another name, which must itself be registered, as the
    // Alpha/Diffuse row shows.
    const Case cases[] = {
        {" Glossy", specular},
        {"Glossy", nullptr},
        {"Specular", specular},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", terrain},
        {" Diffuse (fast)", fast},
        {"Diffuse Fast", fast},
        {"Alpha/Diffuse", nullptr}, // "Transparent/Diffuse" is not registered either
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper->FindShader(c.name), c.answer) << '"' << c.name << '"';
    EXPECT_STREQ(ScriptMapper::FindShaderAlias(" Bumped"), "Bumped Diffuse");
    EXPECT_EQ(ScriptMapper::FindShaderAlias("Bumped"), nullptr);
    // Compared as C strings: bytes after a zero are not looked at.
    EXPECT_STREQ(ScriptMapper::FindShaderAlias(std::string(" Decal\0x", 8)), "Decal");
}

TEST_F(ScriptMapperTest, UnloadedShadersAreNotAnswered)
{
    Shader* gone = Registered("Specular");
    DestroyObjectNoChecks(gone);
    // The name was registered, so null shows that a destroyed shader is not handed out, by its own
    // name or by its old one.
    EXPECT_EQ(mapper->FindShader("Specular"), nullptr);
    EXPECT_EQ(mapper->FindShader(" Glossy"), nullptr);
    Shader* kept = Registered("Specular");
    EXPECT_EQ(mapper->FindShader(" Glossy"), kept);
}

TEST_F(ScriptMapperTest, BakedShadersResolveOnlyAmongTheirDependencies)
{
    Shader* specular = MakeShader(script_mapper_tests::SimpleShaderText("Specular"));
    Shader* other = MakeShader(script_mapper_tests::SimpleShaderText("Other"));
    mapper->AddShader(specular, "Specular");
    mapper->AddShader(other, "Other");

    std::vector<PPtr<Shader>> dependencies = {PPtr<Shader>(other), PPtr<Shader>(specular)};
    EXPECT_EQ(FindReferencedShader(" Glossy", dependencies, true), specular);
    EXPECT_EQ(FindReferencedShader("Specular", dependencies, true), specular);
    EXPECT_EQ(dependencies.size(), 2u);
    // With the last argument true only the list is searched, and it is left as given. Specular is
    // in the mapper here but not in the list, so the answer is null.
    std::vector<PPtr<Shader>> lacking = {PPtr<Shader>(other)};
    EXPECT_EQ(FindReferencedShader("Specular", lacking, true), nullptr);

    std::vector<PPtr<Shader>> unbaked;
    // With false the mapper answers and the found shader is added to the list once: the second
    // lookup reaches the same shader by its old name and the size stays 1. A failed lookup adds
    // nothing.
    EXPECT_EQ(FindReferencedShader("Specular", unbaked, false), specular);
    EXPECT_EQ(FindReferencedShader(" Glossy", unbaked, false), specular);
    ASSERT_EQ(unbaked.size(), 1u);
    EXPECT_EQ(unbaked[0].GetInstanceID(), specular->GetInstanceID());
    EXPECT_EQ(FindReferencedShader("Missing", unbaked, false), nullptr);
    EXPECT_EQ(unbaked.size(), 1u);
}

TEST_F(ScriptMapperTest, ADependencyIsParsedBeforeItIsCompared)
{
    Shader* specular = MakeShader(script_mapper_tests::SimpleShaderText("Specular"));
    // Read back from its stored form: the runtime shader is given up until needed.
    shader_asset_test::ReadObject(*specular, shader_asset_test::WriteObject(*specular));
    // The closing brace is missing, so this source cannot be parsed. It stands first in the list,
    // and the search has to go past it to reach Specular.
    Shader* broken = MakeShader("Shader \"Test/Broken\" {");
    shader_asset_test::ReadObject(*broken, shader_asset_test::WriteObject(*broken));
    ASSERT_TRUE(broken->NeedsParsing());
    std::vector<PPtr<Shader>> dependencies = {PPtr<Shader>(broken), PPtr<Shader>(specular)};
    // A dependency may be parsed in the middle of another shader's work, so the lookup has to
    // leave this global as it found it.
    Prismel::gCurrentShaderName = "Enclosing";
    EXPECT_EQ(FindReferencedShader("Specular", dependencies, true), specular);
    EXPECT_EQ(Prismel::gCurrentShaderName, "Enclosing");
    EXPECT_FALSE(specular->NeedsParsing());
    EXPECT_TRUE(specular->IsSupported());
}

TEST_F(ScriptMapperTest, StoredFormMatchesTheIndependentWriterByteForByte)
{
    const std::vector<uint8_t> fixture = shader_asset_test::PythonRecord("mapper");
    ASSERT_FALSE(fixture.empty());
    ScriptMapper* read = Make<ScriptMapper>();
    shader_asset_test::ReadObject(*read, fixture);
    const NameToObjectMap& map = read->GetShaders();
    ASSERT_EQ(map.m_ObjectToName.size(), 3u);
    EXPECT_EQ(map.m_ObjectToName.at(-4), "Diffuse");
    EXPECT_EQ(map.m_ObjectToName.at(2), "Specular");
    // Equal names in reference order.
    const auto range = map.m_NameToObject.equal_range("Diffuse");
    // References are ordered as signed numbers, so -4 comes before 9 among the two shaders named
    // Diffuse.
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second, -4);
    EXPECT_EQ(std::next(range.first)->second, 9);
    EXPECT_EQ(shader_asset_test::WriteObject(*read), fixture);
}

TEST_F(ScriptMapperTest, ReadingKeepsTheFirstNameOfAReference)
{
    ScriptMapper* read = Make<ScriptMapper>();
    shader_asset_test::ReadObject(*read, shader_asset_test::PythonRecord("mapper-duplicate"));
    const NameToObjectMap& map = read->GetShaders();
    ASSERT_EQ(map.m_ObjectToName.size(), 2u);
    // Reference 5 is stored under two names. The later pair is dropped from both maps, which would
    // otherwise disagree about the name.
    EXPECT_EQ(map.m_ObjectToName.at(5), "First");
    EXPECT_EQ(map.m_NameToObject.count("Second"), 0u);
    EXPECT_EQ(map.m_NameToObject.count("First"), 1u);
}

TEST_F(ScriptMapperTest, ShaderProgramAssetsAreStoredAsTextAssets)
{
    const std::vector<uint8_t> fixture = shader_asset_test::PythonRecord("program-asset");
    Object* produced = ProduceObject(ShaderProgramAsset::kClassId, 0, 40, kCreateObjectDefault);
    ASSERT_NE(produced, nullptr);
    // Produced directly and not through Make, so its ID is added by hand to the fixture's list of
    // made objects.
    m_Made.push_back(produced->GetInstanceID());
    ShaderProgramAsset* asset = dynamic_cast<ShaderProgramAsset*>(produced);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetClassIdOfInstance(), 109);
    EXPECT_STREQ(asset->GetClassNameOfInstance(), "ShaderProgramAsset");
    shader_asset_test::ReadObject(*asset, fixture);
    EXPECT_STREQ(asset->GetName(), "Program");
    EXPECT_EQ(asset->GetScript(), "void main() {}");
    EXPECT_EQ(asset->GetCustomName(), "");
    EXPECT_EQ(shader_asset_test::WriteObject(*asset), fixture);
    EXPECT_TRUE(IsDerivedFrom(ShaderProgramAsset::kClassId, TextAsset::kClassId));
    EXPECT_TRUE(IsDerivedFrom(ScriptMapper::kClassId, GlobalGameManager::kClassId));
}
