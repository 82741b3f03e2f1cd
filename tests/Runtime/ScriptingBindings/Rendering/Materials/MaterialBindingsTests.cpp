/*
 * Invokes the material and shader calls by name and checks their effect on the native objects, or
 * through a second call. Tests that need a shader build one from the edited demo text under a name
 * of their own, wrap the native object and pass the wrapper in. Failures come in two kinds:
 * exceptions, which Raised turns into text, and error lines, which the fixture collects in Errors.
 * Materials that a call creates are added to the fixture's list by hand, as only MakeShader and
 * MakeMaterial do it themselves.
 */
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "platform/tressel/Registration.h"
#include "tests/Runtime/ScriptingBindings/Rendering/Materials/MaterialBindingsTestSupport.h"

using material_bindings_test::Call;
using material_bindings_test::ColorShaderText;
using material_bindings_test::MaterialBindingsTest;
using material_bindings_test::Raised;

namespace
{
// Gives the number by which the calls address a property. It has to be the one PropertyToID
// answers for the same name, which the shader lookup test checks.
int ID(const char* name)
{
    return FastPropertyName(name).index;
}

ScriptingStringPtr Text(const char* text)
{
    return ScriptApi::NewString(text);
}

// Two floats in a row, read and written through a pointer by the texture scale and offset calls.
struct Vector2Value
{
    float x;
    float y;
};
} // namespace

TEST_F(MaterialBindingsTest, EveryMaterialAndShaderCallHasABody)
{
    const char* names[] = {
        "Material::get_shader", "Material::set_shader", "Material::INTERNAL_CALL_SetColor", "Material::GetColor",
        "Material::SetTexture", "Material::GetTexture", "Material::Internal_GetTextureOffset",
        "Material::Internal_GetTextureScale", "Material::INTERNAL_CALL_SetTextureOffset",
        "Material::INTERNAL_CALL_SetTextureScale", "Material::INTERNAL_CALL_SetMatrix", "Material::GetMatrix",
        "Material::SetFloat", "Material::GetFloat", "Material::SetBuffer", "Material::HasProperty", "Material::GetTag",
        "Material::Lerp", "Material::get_passCount", "Material::SetPass", "Material::get_renderQueue",
        "Material::set_renderQueue", "Material::Internal_CreateWithString", "Material::Internal_CreateWithShader",
        "Material::Internal_CreateWithMaterial", "Material::CopyPropertiesFromMaterial", "Material::EnableKeyword",
        "Material::DisableKeyword", "Material::get_shaderKeywords", "Material::set_shaderKeywords", "Shader::Find",
        "Shader::get_isSupported", "Shader::EnableKeyword", "Shader::DisableKeyword", "Shader::get_maximumLOD",
        "Shader::set_maximumLOD", "Shader::get_globalMaximumLOD", "Shader::set_globalMaximumLOD",
        "Shader::get_renderQueue", "Shader::INTERNAL_CALL_SetGlobalColor", "Shader::SetGlobalFloat",
        "Shader::SetGlobalTexture", "Shader::INTERNAL_CALL_SetGlobalMatrix", "Shader::SetGlobalTexGenMode",
        "Shader::SetGlobalTextureMatrixName", "Shader::SetGlobalBuffer", "Shader::PropertyToID",
        "Shader::WarmupAllShaders"};
    // Keeps the list itself in check: a name dropped or added by mistake fails here, even if all
    // the others resolve.
    EXPECT_EQ(sizeof(names) / sizeof(names[0]), 48u);
    // The lookup is given each name with empty parentheses and must still find the body. Nothing
    // is called, so no arguments are needed.
    for (const char* name : names)
        EXPECT_NE(ScriptApi::LookupInternalCall((std::string("MovraEngine.") + name + "()").c_str()), nullptr) << name;
}

TEST_F(MaterialBindingsTest, PropertiesThroughTheCalls)
{
    ::Material* material = MakeMaterial(MakeShader(ColorShaderText("Test/BindProps")));
    ScriptingObjectPtr managed = GetScriptingWrapper(material);
    ASSERT_NE(managed, nullptr);
    // Differs from the shader's default of (1, 1, 1, 1) in three channels, so reading the default
    // back can't pass for the stored value.
    const MaterialColor red{1.0f, 0.0f, 0.0f, 0.5f};
    Call<void>("MovraEngine.Material::INTERNAL_CALL_SetColor", managed, ID("_Color"), &red);
    EXPECT_EQ(Call<MaterialColor>("MovraEngine.Material::GetColor", managed, ID("_Color")), red);
    Call<void>("MovraEngine.Material::SetFloat", managed, ID("_Gloss"), 0.25f);
    EXPECT_EQ(Call<float>("MovraEngine.Material::GetFloat", managed, ID("_Gloss")), 0.25f);
    // A property that neither the shader nor the material has reads as 0 and raises nothing.
    EXPECT_EQ(Call<float>("MovraEngine.Material::GetFloat", managed, ID("_Never")), 0.0f);
    EXPECT_TRUE(Call<bool>("MovraEngine.Material::HasProperty", managed, ID("_Gloss")));

    // A matrix that was never set reads as a default constructed Matrix4x4f, compared element by
    // element.
    const Matrix4x4f never = Call<Matrix4x4f>("MovraEngine.Material::GetMatrix", managed, ID("_NeverSet"));
    const Matrix4x4f identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(never[i], identity[i]);

    // The texture calls take the property's name as a managed string, where the float and colour
    // calls take its id. The two values differ, so swapped axes would show.
    const Vector2Value scale{2.0f, 4.0f};
    Call<void>("MovraEngine.Material::INTERNAL_CALL_SetTextureScale", managed, Text("_MainTex"), &scale);
    Vector2Value back{0, 0};
    Call<void>("MovraEngine.Material::Internal_GetTextureScale", managed, Text("_MainTex"), &back);
    EXPECT_EQ(back.x, 2.0f);
    EXPECT_EQ(back.y, 4.0f);
    // The variable still holds 2 and 4 from the call before, so the 0 shows that an unknown
    // texture gets a written answer and not an untouched one.
    Call<void>("MovraEngine.Material::Internal_GetTextureOffset", managed, Text("_Unknown"), &back);
    EXPECT_EQ(back.x, 0.0f);

    // The shader has this tag, so its own value is returned and the fallback passed last isn't
    // used.
    ScriptingStringPtr tag = Call<ScriptingStringPtr>("MovraEngine.Material::GetTag", managed, Text("RenderType"),
                                                      false, Text("fallback"));
    EXPECT_EQ(ScriptApi::StringToUtf8(tag), "Opaque");
    // The missing object is what raises, so the property id 1 has no bearing on the result.
    EXPECT_EQ(Raised([] { Call<float>("MovraEngine.Material::GetFloat", ScriptingObjectPtr(nullptr), 1); }),
              "NullReferenceException: ");
}

TEST_F(MaterialBindingsTest, SetPassPastTheCountLogsAndAnswersFalse)
{
    ::Material* material = MakeMaterial(MakeShader(ColorShaderText("Test/BindPass")));
    // The name appears in the expected error text, so it must be set before the failing call.
    material->SetName("Lonely");
    ScriptingObjectPtr managed = GetScriptingWrapper(material);
    // With a count of 1 the only valid index is 0; index 1, equal to the count, is already past
    // the end.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Material::get_passCount", managed), 1);
    EXPECT_TRUE(Call<bool>("MovraEngine.Material::SetPass", managed, 0));
    // Checked between the two calls, so the single error found later can only come from the second
    // one.
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Call<bool>("MovraEngine.Material::SetPass", managed, 1));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Trying to access pass 1, but material 'Lonely' subshader (0) has only 1 valid passes.");
}

TEST_F(MaterialBindingsTest, LerpClampsItsParameter)
{
    ::Shader* shader = MakeShader(ColorShaderText("Test/BindLerp"));
    ::Material* start = MakeMaterial(shader);
    ::Material* end = MakeMaterial(shader);
    ::Material* blend = MakeMaterial(shader);
    // Both properties run from 0 to 1, so the blended value equals the clamped parameter and can
    // be compared with it directly.
    start->SetFloat(ID("_Gloss"), 0.0f);
    end->SetFloat(ID("_Gloss"), 1.0f);
    start->SetColor(ID("_Color"), MaterialColor{0, 0, 0, 0});
    end->SetColor(ID("_Color"), MaterialColor{1, 1, 1, 1});
    struct LerpCase
    {
        float t;
        float expected;
    };
    // A parameter of 2 is cut to 1 and one of -1 to 0, while 0.25 passes through. The same
    // material takes all three results, so each call has to overwrite the one before.
    for (const LerpCase c : {LerpCase{2.0f, 1.0f}, LerpCase{-1.0f, 0.0f}, LerpCase{0.25f, 0.25f}})
    {
        Call<void>("MovraEngine.Material::Lerp", GetScriptingWrapper(blend), GetScriptingWrapper(start),
                   GetScriptingWrapper(end), c.t);
        EXPECT_FLOAT_EQ(blend->GetFloat(ID("_Gloss")), c.expected) << c.t;
        EXPECT_FLOAT_EQ(blend->GetColor(ID("_Color")).g, c.expected) << c.t;
    }
    // The blend has to mark the material's properties as changed, not just store the values.
    EXPECT_TRUE(blend->ArePropertiesDirty());
    // Here the first source is null while the target and the second source are valid, so the check
    // on the target alone isn't enough.
    EXPECT_EQ(Raised([&] {
                  Call<void>("MovraEngine.Material::Lerp", GetScriptingWrapper(blend), ScriptingObjectPtr(nullptr),
                             GetScriptingWrapper(end), 0.5f);
              }),
              "NullReferenceException: ");
}

TEST_F(MaterialBindingsTest, RenderQueueAndKeywords)
{
    ::Material* material = MakeMaterial(MakeShader(ColorShaderText("Test/BindQueue")));
    ScriptingObjectPtr managed = GetScriptingWrapper(material);
    // A queue set on the material wins over the shader's. Setting -1 drops it again, and the
    // getter falls back to the shader's own 2000.
    Call<void>("MovraEngine.Material::set_renderQueue", managed, 3100);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Material::get_renderQueue", managed), 3100);
    Call<void>("MovraEngine.Material::set_renderQueue", managed, -1);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Material::get_renderQueue", managed), 2000);

    // Enabled first so that the later list, which lacks it, shows that set_shaderKeywords replaces
    // the keywords and doesn't add to them.
    Call<void>("MovraEngine.Material::EnableKeyword", managed, Text("_GLOW"));
    // Only slot 0 is filled. The unset slot keeps its place in the material's list, so two entries
    // are expected and not one.
    ScriptingArrayPtr list = ScriptApi::NewArray(tressel::ClassOf<tressel::String>(), 2);
    ScriptApi::SetArrayElementRef(list, 0, reinterpret_cast<ScriptingObjectPtr>(Text("_A")));
    Call<void>("MovraEngine.Material::set_shaderKeywords", managed, list);
    EXPECT_EQ(material->GetShaderKeywords(), (std::vector<std::string>{"_A", ""}));
    // A null array clears the keywords. Reading them then gives an array of length 0, not null.
    Call<void>("MovraEngine.Material::set_shaderKeywords", managed, ScriptingArrayPtr(nullptr));
    ScriptingArrayPtr read = Call<ScriptingArrayPtr>("MovraEngine.Material::get_shaderKeywords", managed);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ScriptApi::ArrayLength(read), 0u);
}

TEST_F(MaterialBindingsTest, CreationAndCopies)
{
    ::Shader* shader = MakeShader(ColorShaderText("Test/BindCreate"));
    // A bare wrapper with no native material behind it, as a managed constructor would pass it;
    // the create call connects the two.
    ScriptingObjectPtr made = ScriptApi::NewWrapperForClassID(::Material::kClassId);
    ASSERT_NE(made, nullptr);
    Call<void>("MovraEngine.Material::Internal_CreateWithShader", made, GetScriptingWrapper(shader));
    ::Material* native = ScriptApi::ObjectFromManaged<::Material>(made);
    ASSERT_NE(native, nullptr);
    // MakeMaterial wasn't used, so the id is recorded here, or TearDown would miss this material.
    m_Made.push_back(native->GetInstanceID());
    EXPECT_EQ(ScriptApi::ObjectFromManaged<::Shader>(Call<ScriptingObjectPtr>("MovraEngine.Material::get_shader", made)),
              shader);

    // A wrapper of its own, so the failing call can't disturb the material made above.
    ScriptingObjectPtr orphan = ScriptApi::NewWrapperForClassID(::Material::kClassId);
    EXPECT_EQ(Raised([&] {
                  Call<void>("MovraEngine.Material::Internal_CreateWithShader", orphan, ScriptingObjectPtr(nullptr));
              }),
              "NullReferenceException: ");

    // 0.75 differs from the shader's default of 0.5, so finding it in the copy shows that the
    // values were taken from the source and not from the shader.
    native->SetFloat(ID("_Gloss"), 0.75f);
    ScriptingObjectPtr copy = ScriptApi::NewWrapperForClassID(::Material::kClassId);
    Call<void>("MovraEngine.Material::Internal_CreateWithMaterial", copy, made);
    ::Material* copied = ScriptApi::ObjectFromManaged<::Material>(copy);
    ASSERT_NE(copied, nullptr);
    m_Made.push_back(copied->GetInstanceID());
    EXPECT_FLOAT_EQ(copied->GetFloat(ID("_Gloss")), 0.75f);

    // Unlike creating from a null shader, copying from a null material raises nothing and only
    // logs. Exactly one error also means the calls before it logged none.
    Call<void>("MovraEngine.Material::CopyPropertiesFromMaterial", copy, ScriptingObjectPtr(nullptr));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Trying to copy properties from null material.");
}

TEST_F(MaterialBindingsTest, ShaderLookupAndGlobalValues)
{
    ::Shader* shader = MakeShader(ColorShaderText("Test/BindFind"));
    // Works because MakeShader added the shader to the script mapper under the name in its text. A
    // name unknown to the mapper gives null.
    EXPECT_EQ(ScriptApi::ObjectFromManaged<::Shader>(Call<ScriptingObjectPtr>("MovraEngine.Shader::Find",
                                                                              Text("Test/BindFind"))),
              shader);
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.Shader::Find", Text("No/Such Shader")), nullptr);
    EXPECT_TRUE(Call<bool>("MovraEngine.Shader::get_isSupported", GetScriptingWrapper(shader)));
    EXPECT_EQ(Call<int32_t>("MovraEngine.Shader::get_renderQueue", GetScriptingWrapper(shader)), 2000);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Shader::PropertyToID", Text("_Gloss")), ID("_Gloss"));
    // A null name gives -1 and raises nothing.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Shader::PropertyToID", ScriptingStringPtr(nullptr)), -1);

    Call<void>("MovraEngine.Shader::SetGlobalFloat", ID("_GlobalGloss"), 3.0f);
    // Read from the native property sheet, since this test has no call that returns a global
    // float.
    EXPECT_EQ(*Prismel::GetGlobalProperties().FindFloat(ID("_GlobalGloss")), 3.0f);

    // Settings on a texture property that has no texture yet hold once one is set.
    Call<void>("MovraEngine.Shader::SetGlobalTexGenMode", Text("_GlobalTex"), 3);
    Call<void>("MovraEngine.Shader::SetGlobalTextureMatrixName", Text("_GlobalTex"), Text("_GlobalTexMatrix"));
    // The pointer is used again at the end, after the refused calls, to see that the entry kept
    // its values.
    const Prismel::TexEnv* env = Prismel::GetGlobalProperties().FindTexEnv(ID("_GlobalTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->texGen, 3);
    EXPECT_EQ(env->matrixName, ID("_GlobalTexMatrix"));
    // Naming a matrix also switches the entry away from the identity matrix.
    EXPECT_FALSE(env->identityMatrix);

    // Both calls are refused, each with its own error line in the order of the calls, and the
    // matrix name set before must survive them.
    Call<void>("MovraEngine.Shader::SetGlobalTextureMatrixName", Text("_GlobalTex"), Text(""));
    Call<void>("MovraEngine.Shader::SetGlobalTextureMatrixName", ScriptingStringPtr(nullptr), Text("_M"));
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "SetGlobalTextureMatrixName: Invalid empty matrixName");
    EXPECT_EQ(Errors()[1], "SetGlobalTextureMatrixName: Invalid empty propertyName");
    EXPECT_EQ(env->matrixName, ID("_GlobalTexMatrix"));
}

// Runs last: it fills the process's keyword map.
TEST_F(MaterialBindingsTest, ZZ_AKeywordPastTheSixtyFourthChangesNothingAndIsReportedOnce)
{
    // The loop runs on the map's own count, as earlier code may already have added keywords, and i
    // only makes the names differ. With 4 present, for example, it adds 60 to reach 64.
    for (int i = 0; ShaderKeywordMap::GetCount() < kMaxShaderKeywords; ++i)
        ShaderKeywordMap::Create("_FILL" + std::to_string(i));
    // Taken after filling the map, so the comparison sees only what the three calls below do.
    const ShaderKeywordSet before = GlobalShaderKeywords;
    Call<void>("MovraEngine.Shader::EnableKeyword", Text("_ONE_TOO_MANY"));
    // The second enable and the disable meet the same full map but must stay silent, so three
    // calls leave a single error line.
    Call<void>("MovraEngine.Shader::EnableKeyword", Text("_ONE_TOO_MANY"));
    Call<void>("MovraEngine.Shader::DisableKeyword", Text("_ONE_TOO_MANY"));
    EXPECT_EQ(GlobalShaderKeywords, before);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Maximum number (64) of shader keywords exceeded, keyword _ONE_TOO_MANY will be ignored.");
}
