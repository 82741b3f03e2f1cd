/*
 * Takes shader assets through parsing, fallback, storage, reloading and drawing, and judges the
 * result by runtime shader pointers, console text, record bytes or a pixel. A text that cannot run
 * switches its asset to the shared error shader during SetScript, while a failure found at draw
 * time is queued and takes effect in ReleaseQueuedParsedShaders. The tests share one device, one
 * installed error shader and several global settings, among them pass support, the LOD limit, log
 * hooks and the manager table. A test that changes such a setting puts it back, because later
 * tests and the environment's teardown depend on it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderAssetClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Shaders/Assets/ShaderAssetTestSupport.h"

namespace shader_asset_tests
{
using shader_asset_test::AssetTest;
using shader_asset_test::DemoShaderText;

// Replaces the first match. A missing piece is reported as a failure and the text comes back
// unchanged, so an edit to a demo shader shows up here instead of quietly testing the wrong text.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The error shader's text under another name, its one pass drawn second and marked as a
// shadow caster, behind a fixed-function pass.
std::string CasterBehindFixedFunctionText()
{
    std::string text = Replace(DemoShaderText("Internal-ErrorShader.shader"), "\"Hidden/Internal-ErrorShader\"",
                               "\"Test/CasterBehindFixed\"");
    // The match spans a line break and exact indentation, so it depends on the demo file's layout.
    // The replacement repeats the matched opening, with the plain pass before it and the tag
    // inside it.
    return Replace(text, "  Pass {\n    Fog { Mode Off }",
                   "  Pass { Name \"PLAIN\" Color (1,0,0,1) }\n  Pass {\n    Tags { \"LightMode\" = \"ShadowCaster\" }\n"
                   "    Fog { Mode Off }");
}

class ShaderAssetTest : public AssetTest
{
};
} // namespace shader_asset_tests

using shader_asset_test::CountOf;
using shader_asset_test::DemoShaderText;
using shader_asset_tests::ShaderAssetTest;

TEST_F(ShaderAssetTest, EveryDemoShaderLoadsAsAnAssetWithoutWarnings)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MOVRA_SOURCE_DIR "/data/demo/shaders"))
    {
        if (entry.path().extension() != ".shader")
            continue;
        ++count;
        const std::string text = shader_asset_test::ReadText(entry.path());
        Shader* shader = Make<Shader>();
        EXPECT_TRUE(shader->SetScript(text, true)) << entry.path();
        EXPECT_TRUE(shader->IsSupported()) << entry.path();
        ASSERT_NE(shader->GetRuntimeShader(), nullptr);
        // A non-null pointer alone proves little, since a shader in fallback has one too; it must
        // differ from the shared one.
        EXPECT_NE(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
        // The declared name, not the object's name.
        EXPECT_EQ(text.find("Shader \"" + shader->GetParsedName() + "\""), text.find("Shader \"")) << entry.path();
        // The test gives the object no name, so this one can only have come from parsing.
        EXPECT_STREQ(shader->GetName(), shader->GetParsedName().c_str());
    }
    // Guards the loop, which would pass without checking anything if the folder held no shader
    // files.
    EXPECT_GE(count, 4);
    EXPECT_EQ(TestConsoleText().find("Unsupported"), std::string::npos) << TestConsoleText();
}

TEST_F(ShaderAssetTest, TextsThatCannotRunShareTheErrorShader)
{
    struct Case
    {
        const char* text;
        const char* name;
    };
    // The first text lacks the closing parenthesis of its colour, so parsing fails after the name
    // was read. The second has no sub-shader and no fallback to borrow one from.
    const Case cases[] = {
        {"Shader \"Test/Broken\" { SubShader { Pass { Color (1,0,0 } } }", "Test/Broken"},
        {"Shader \"Test/NoSubShader\" { Fallback Off }", "Test/NoSubShader"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the single warning counted below belongs to this shader.
        TestConsoleText().clear();
        Shader* shader = Make<Shader>();
        // Differs from the declared name, so the checks below can tell which of the two is used.
        shader->SetName("Asset name");
        EXPECT_FALSE(shader->SetScript(c.text, true)) << c.text;
        EXPECT_FALSE(shader->IsSupported());
        EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
        EXPECT_EQ(shader->GetParsedName(), c.name);
        EXPECT_EQ(shader->GetScriptClassName(), c.name) << "the custom name is the parsed one";
        const std::string line = std::string("WARNING: Shader Unsupported: '") + c.name + "' - Setting to default shader.\n";
        EXPECT_EQ(CountOf(TestConsoleText(), line), 1) << TestConsoleText();
    }
}

TEST_F(ShaderAssetTest, ShadowPassesOnlyGetTheErrorShadersFirstPassInFront)
{
    Prismel::PassSupportCaps& caps = Prismel::GetPassSupportCaps();
    const bool saved = caps.fixedFunctionPasses;
    // With fixed-function passes off, the plain first pass cannot run and the shadow caster is the
    // one usable pass left. Support is decided while MakeShader parses, so the flag can go back
    // before the first assertion, which might leave the test early.
    caps.fixedFunctionPasses = false;
    Shader* shader = MakeShader(shader_asset_tests::CasterBehindFixedFunctionText());
    caps.fixedFunctionPasses = saved;

    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(CountOf(TestConsoleText(), "WARNING: Shader Unsupported: 'Test/CasterBehindFixed' - Inserting default pass.\n"), 1)
        << TestConsoleText();
    EXPECT_EQ(CountOf(TestConsoleText(), "Setting to default shader"), 0);
    const Prismel::Shader* runtime = shader->GetRuntimeShader();
    ASSERT_NE(runtime, nullptr);
    const Prismel::SubShader& active = *runtime->subShaders[size_t(runtime->activeSubShader)];
    const Prismel::Shader* fallback = Shader::GetSharedDefaultRuntimeShader();
    ASSERT_GE(active.passes.size(), 2u);
    // Compared by address: the inserted pass is the error shader's own pass object, shared and not
    // copied.
    EXPECT_EQ(active.passes[0], fallback->subShaders[size_t(fallback->activeSubShader)]->passes[0]);
    // The caster is still found, shader-wide and for the sub-shader.
    EXPECT_NE(shader->GetShadowCasterPass(runtime->activeSubShader), nullptr);
    EXPECT_EQ(Prismel::GetPassLightModeTag(*shader->GetShadowCasterPass(runtime->activeSubShader)), "ShadowCaster");
    // No pass in the text carries a collector tag, and the inserted one must not be taken for it.
    EXPECT_EQ(shader->GetShadowCollectorPass(runtime->activeSubShader), nullptr);
}

TEST_F(ShaderAssetTest, FixedFunctionDevicesKeepBothPassesWithoutWarnings)
{
    // Same text as in the previous test, but with the device's own support flags. Both passes can
    // run, so nothing is inserted and the count stays at 2.
    Shader* shader = MakeShader(shader_asset_tests::CasterBehindFixedFunctionText());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(TestConsoleText().find("Unsupported"), std::string::npos) << TestConsoleText();
    const Prismel::Shader* runtime = shader->GetRuntimeShader();
    EXPECT_EQ(runtime->subShaders[size_t(runtime->activeSubShader)]->passCount, 2);
    ASSERT_NE(shader->GetShadowCasterPass(0), nullptr);
    EXPECT_EQ(Prismel::GetPassLightModeTag(*shader->GetShadowCasterPass(0)), "ShadowCaster");
}

TEST_F(ShaderAssetTest, QueuedErrorFallbacksApplyOnceAtTheEndOfTheFrame)
{
    Shader* shader = MakeShader(DemoShaderText("Unlit-Color.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Shader::QueueErrorFallback(shader);
    Shader::QueueErrorFallback(shader);
    Shader::QueueErrorFallback(nullptr);
    // Queuing neither merges duplicates nor drops null: two entries for the shader and one null
    // make 3. Sorting them out is left to the release.
    EXPECT_EQ(Shader::GetQueuedErrorFallbackCount(), 3u);
    // Queuing alone changes nothing, so the shader stays usable for the rest of the frame.
    EXPECT_TRUE(shader->IsSupported());

    Shader::ReleaseQueuedParsedShaders();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    // Being in fallback is a settled state and not a pending parse.
    EXPECT_FALSE(shader->NeedsParsing());
    EXPECT_EQ(Shader::GetQueuedErrorFallbackCount(), 0u);
    // With the queue empty, a second release must leave the shader as it is.
    Shader::ReleaseQueuedParsedShaders();
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    // The shared runtime shader survives the shader that held it.
    DestroyObjectNoChecks(shader);
    ASSERT_NE(Shader::GetSharedDefaultRuntimeShader(), nullptr);
    // Looks inside the shared shader as well, since a pointer that is merely non-null could still
    // refer to a destroyed one.
    EXPECT_FALSE(Shader::GetSharedDefaultRuntimeShader()->subShaders.empty());
}

TEST_F(ShaderAssetTest, StoredFormMatchesTheIndependentWriterByteForByte)
{
    const std::vector<uint8_t> fixture = shader_asset_test::PythonRecord("shader");
    // A failed Python run is recorded without stopping the test, so this keeps an empty record
    // from reaching ReadObject.
    ASSERT_FALSE(fixture.empty());
    Shader* shader = Make<Shader>();
    shader_asset_test::ReadObject(*shader, fixture);
    EXPECT_EQ(shader->GetScript(), "Shader \"A\" { SubShader { Pass { } } }");
    EXPECT_EQ(shader->GetPathName(), "Assets/a.shader");
    ASSERT_EQ(shader->GetDependencies().size(), 2u);
    // The test makes no objects for these ids, so they are compared as plain numbers; the -3 shows
    // that the sign survives storage.
    EXPECT_EQ(shader->GetDependencies()[0].GetInstanceID(), 7);
    EXPECT_EQ(shader->GetDependencies()[1].GetInstanceID(), -3);
    EXPECT_TRUE(shader->IsBaked());
    // The fields were checked first, so a difference here points to the writing side.
    EXPECT_EQ(shader_asset_test::WriteObject(*shader), fixture);
}

TEST_F(ShaderAssetTest, WritingAlwaysStoresBaked)
{
    const std::vector<uint8_t> unbaked = shader_asset_test::PythonRecord("shader-unbaked");
    const std::vector<uint8_t> baked = shader_asset_test::PythonRecord("shader");
    Shader* shader = Make<Shader>();
    shader_asset_test::ReadObject(*shader, unbaked);
    EXPECT_FALSE(shader->IsBaked());
    // The two records come from the same writer script. Reading the unbaked one and writing it
    // again must give the bytes of the baked one.
    EXPECT_EQ(shader_asset_test::WriteObject(*shader), baked);
    // Writing puts the baked value into the output without changing the object, which therefore
    // goes on as an unbaked shader.
    EXPECT_FALSE(shader->IsBaked());
}

TEST_F(ShaderAssetTest, ReadingGivesUpTheFallbackUntilParsedAgain)
{
    Shader* shader = MakeShader("Shader \"Test/Broken\" { SubShader { Pass { Color (1,0,0 } } }");
    ASSERT_FALSE(shader->IsSupported());
    const std::vector<uint8_t> stored = shader_asset_test::WriteObject(*shader);
    shader_asset_test::ReadObject(*shader, stored);
    // Reading brings in a new script, so the old result no longer counts, not even the shared
    // fallback. Until the next parse the runtime shader is null, and code that needs it has to
    // call EnsureParsed first.
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr);
    EXPECT_TRUE(shader->NeedsParsing());

    shader->SetScript(DemoShaderText("Unlit-Color.shader"));
    // Ends the pending state left by the read. The broken text was replaced just before, so the
    // parse now succeeds and the earlier failure leaves no trace.
    Shader::EnsureParsed(shader);
    EXPECT_FALSE(shader->NeedsParsing());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetParsedName(), "Unlit/Color");
}

TEST_F(ShaderAssetTest, SheetsAndPassesAreReachedThroughTheAsset)
{
    Shader* shader = MakeShader(DemoShaderText("Unlit-Color.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Prismel::Shader* runtime = shader->GetRuntimeShader();
    const int color = FastPropertyName("_Color").index;
    Prismel::PropertySheet* sheet = shader->CreatePropertySheet();
    ASSERT_NE(sheet, nullptr);
    // A separate sheet, so a caller can change values without touching the defaults that belong to
    // the runtime shader.
    EXPECT_NE(sheet, runtime->defaultSheet);
    const float* value = sheet->FindVector(color);
    ASSERT_NE(value, nullptr) << "a copy of the defaults";
    // Element 1 is green. The default has 1 there and the red set below has 0, so a sheet sharing
    // storage with the defaults would show up in the later check.
    EXPECT_EQ(value[1], 1.0f);
    sheet->SetVector(color, 1, 0, 0, 1);
    EXPECT_EQ(runtime->defaultSheet->FindVector(color)[1], 1.0f) << "the defaults stay";

    EXPECT_NE(shader->ApplyPass(0, 0, 0, sheet), nullptr);
    struct Missing
    {
        int subShader;
        int pass;
    };
    // Each case puts one index just past the end or just below zero and keeps the other valid. The
    // answer must be null, not an access outside the lists.
    for (const Missing m : {Missing{1, 0}, Missing{-1, 0}, Missing{0, 1}, Missing{0, -1}})
        EXPECT_EQ(shader->ApplyPass(m.subShader, m.pass, 0, sheet), nullptr) << m.subShader << ", " << m.pass;
    // CreatePropertySheet hands its reference to the caller, who has to release it.
    sheet->Release();
}

namespace shader_asset_tests
{
// The log hook is a plain function with no user argument, so the collected messages live in a
// static that the test can reach. It outlasts a test and must be cleared before use.
std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}
void CollectLoggedErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    // The mode is a set of flags, so the error bit is tested by itself and messages that carry
    // further bits are still collected.
    if (mode & kLogModeError)
        LoggedErrors().push_back(message);
}
} // namespace shader_asset_tests

// Both built-in shaders are named in the table but cannot be loaded: each is reported once.
TEST_F(ShaderAssetTest, BuiltinShadersAreLookedUpOnce)
{
    using shader_asset_tests::LoggedErrors;
    // Held here because the installed pointer is about to be cleared and the same object has to go
    // back in afterwards.
    Shader* errorShader = Shader::GetDefault();
    ASSERT_NE(errorShader, nullptr);
    GetBuiltinResourceTable().Populate();
    LoggedErrors().clear();
    SetLogPreprocessHook(shader_asset_tests::CollectLoggedErrors);
    // Installing null forgets the current shaders, so the next getter call has to look them up in
    // the table.
    Shader::InstallErrorShader(nullptr);
    Shader::InstallClearShader(nullptr);
    // The first round looks up and reports the failure; the other two must remember it. A lookup
    // on each call would log three lines per shader instead of one.
    for (int call = 0; call < 3; ++call)
    {
        EXPECT_EQ(Shader::GetDefault(), nullptr);
        EXPECT_EQ(Shader::GetClearShader(), nullptr);
    }
    // Removed before the state is restored, so the messages counted below come from the lookups.
    SetLogPreprocessHook(nullptr);
    GetBuiltinResourceTable().Clear();
    // Later tests need this shader for their fallbacks, and the environment destroys it through
    // GetDefault.
    Shader::InstallErrorShader(errorShader);
    Shader::InstallClearShader(nullptr);
    int errorShaderLines = 0, clearShaderLines = 0;
    for (const std::string& line : LoggedErrors())
    {
        // The comparison adds 0 or 1, so a message counts once even if it names the file twice.
        errorShaderLines += line.find("Internal-ErrorShader.shader") != std::string::npos;
        clearShaderLines += line.find("Internal-Clear.shader") != std::string::npos;
    }
    EXPECT_EQ(errorShaderLines, 1);
    EXPECT_EQ(clearShaderLines, 1);
    EXPECT_EQ(Shader::GetDefault(), errorShader);
}

TEST_F(ShaderAssetTest, ReloadAllParsesEveryShaderAgain)
{
    Shader* shader = MakeShader(DemoShaderText("Unlit-Color.shader"));
    Shader* broken = MakeShader("Shader \"Test/Broken\" {");
    std::vector<int32_t> listed;
    // The same vector goes to ReparseShaders below, so the two calls belong together in this
    // order. In between, a shader that had parsed well has no runtime shader.
    Shader::UnloadAll(listed);
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr);
    EXPECT_TRUE(shader->NeedsParsing());
    // A shader in fallback keeps it.
    EXPECT_EQ(broken->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    // The installed error shader keeps a runtime shader through the unload, as shaders in fallback
    // still point to the shared one.
    EXPECT_NE(Shader::GetDefault()->GetRuntimeShader(), nullptr);
    Shader::ReparseShaders(listed);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_NE(shader->GetRuntimeShader(), nullptr);
    // The error shader and the shared pointer must agree again after the reload, or fallbacks
    // would use a different runtime shader than the installed asset.
    EXPECT_EQ(Shader::GetDefault()->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
}

TEST_F(ShaderAssetTest, GlobalMaximumLODSelectsSubShadersOnlyWhenItChanges)
{
    const std::string text = "Shader \"Test/Lods\" {\n"
                             "SubShader { LOD 300 Pass { Color (1,0,0,1) } }\n"
                             "SubShader { LOD 100 Pass { Color (0,1,0,1) } }\n}";
    Shader* shader = MakeShader(text);
    Prismel::Shader* runtime = shader->GetRuntimeShader();
    ASSERT_EQ(runtime->subShaders.size(), 2u);
    // The limit in force admits LOD 300, so the first sub-shader wins although the second would
    // fit too.
    EXPECT_EQ(runtime->activeSubShader, 0);
    const int saved = Shader::GetGlobalMaximumLOD();

    // Set by hand to an index the current limit would not choose. If setting an equal limit ran
    // the selection, this would jump back to 0.
    runtime->activeSubShader = 1;
    Shader::SetGlobalMaximumLOD(saved);
    EXPECT_EQ(runtime->activeSubShader, 1);
    Shader::SetGlobalMaximumLOD(500);
    EXPECT_EQ(runtime->activeSubShader, 0);
    // A limit of 200 rules out LOD 300 and admits LOD 100, which gives index 1; the 500 before it
    // admitted both and gave index 0.
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(runtime->activeSubShader, 1);
    Shader::SetGlobalMaximumLOD(saved);
    EXPECT_EQ(runtime->activeSubShader, 0);

    // The shader's own limit works alongside the global one: 150 rules out LOD 300 for this
    // shader, though the restored global limit allows it.
    shader->SetMaximumLOD(150);
    EXPECT_EQ(shader->GetMaximumLOD(), 150);
    EXPECT_EQ(runtime->activeSubShader, 1);
}

TEST_F(ShaderAssetTest, UnbakedShaderRecordsTheShadersItNamesOnce)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    // Named shaders are found through the mapper in this slot, so it must be in place before a
    // text with UsePass or Fallback is parsed.
    SetManagerInTable(kScriptMapper, mapper);
    Shader* color = MakeShader(DemoShaderText("Unlit-Color.shader"));
    mapper->AddShader(color, "Unlit/Color");
    const std::string text = "Shader \"Test/Uses\" {\n"
                             "SubShader { Pass { Color (1,0,0,1) } }\n"
                             "SubShader { UsePass \"Unlit/Color/BASE\" }\n"
                             "Fallback \"Unlit/Color\"\n}";
    Shader* user = MakeShader(text);
    EXPECT_TRUE(user->IsSupported());
    // The text names Unlit/Color twice, in UsePass and in Fallback, but it is listed once.
    ASSERT_EQ(user->GetDependencies().size(), 1u);
    EXPECT_EQ(user->GetDependencies()[0].GetInstanceID(), color->GetInstanceID());
    // Two sub-shaders of its own, plus one taken over from the fallback.
    EXPECT_EQ(user->GetRuntimeShader()->subShaders.size(), 3u);

    // A new text that names no other shader leaves an unbaked shader without dependencies;
    // one whose parse fails never reaches the build and keeps them.
    user->SetScript(text, true);
    // Parsing the same text again rebuilds the list and does not add a second entry.
    EXPECT_EQ(user->GetDependencies().size(), 1u);
    user->SetScript("Shader \"Test/Uses\" { SubShader { Pass { Color (1,0,0,1) } } }", true);
    EXPECT_TRUE(user->GetDependencies().empty());
    user->SetScript(text, true);
    ASSERT_EQ(user->GetDependencies().size(), 1u);
    // The last closing brace is missing, so this parse fails and the entry from the previous text
    // stays.
    user->SetScript("Shader \"Test/Uses\" { SubShader { Pass { Color (1,0,0,1) } }", true);
    EXPECT_EQ(user->GetDependencies().size(), 1u);

    // Read back baked with no dependencies: nothing is found by name any more.
    Shader* baked = Make<Shader>();
    baked->SetBaked(true);
    TestConsoleText().clear();
    baked->SetScript(text, true);
    // A baked shader looks up names in its stored dependencies, which are empty here, and not in
    // the mapper that still knows Unlit/Color. The UsePass sub-shader and the fallback both drop
    // out, leaving the first one.
    EXPECT_EQ(baked->GetRuntimeShader()->subShaders.size(), 1u);
    EXPECT_NE(TestConsoleText().find("fallback shader 'Unlit/Color' not found"), std::string::npos) << TestConsoleText();
    // The fixture destroys the mapper in TearDown, so the table must let go of it first.
    SetManagerInTable(kScriptMapper, nullptr);
}

namespace shader_asset_tests
{
// Applies the first pass of the shader's active sub-shader and covers the 64 x 64 back
// buffer with it; answers the centre pixel.
std::vector<uint8_t> DrawFirstPass(Prismel::Shader& runtime, Prismel::Pass* pass, const Prismel::PropertySheet* sheet,
                                   Shader* asset)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, 64, 64);
    const float black[4] = {0, 0, 0, 1};
    // Black differs from both the green and the magenta the test expects, so a draw that covers
    // nothing cannot pass for either.
    device.Clear(7, black, 1.0f, 0);
    const Matrix4x4f identity;
    // With all three matrices at identity the vertices are already clip coordinates, and corners
    // at -1 and 1 fill the viewport.
    device.SetWorldMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    // Null picks the active sub-shader's first pass; a caller can hand in a pass that is not part
    // of the runtime shader.
    if (!pass)
        pass = runtime.subShaders[runtime.activeSubShader]->passes[0];
    Prismel::Pass::ApplyPass(*pass, 0, sheet, asset);
    // Front faces wind clockwise; passes cull back faces.
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
    std::vector<uint8_t> rgba(4, 0);
    // One pixel at the centre takes four bytes, the size of the vector.
    EXPECT_TRUE(device.CaptureScreenshot(32, 32, 1, 1, rgba.data()));
    return rgba;
}
} // namespace shader_asset_tests

TEST_F(ShaderAssetTest, AProgramThatCannotBeUsedDrawsTheErrorShadersColourAfterTheFallbacks)
{
    ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(64, 64, 1)) << "the off-screen back buffer is incomplete";
    // Binds the new off-screen buffer as the target before anything is drawn.
    static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    Shader* shader = MakeShader(DemoShaderText("Unlit-Color.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Prismel::PropertySheet sheet;
    // Green is the opposite of the error shader's magenta in each colour channel, so the checks
    // can tell which program drew.
    sheet.SetVector(FastPropertyName("_Color").index, 0.0f, 1.0f, 0.0f, 1.0f);
    std::vector<uint8_t> pixel = shader_asset_tests::DrawFirstPass(*shader->GetRuntimeShader(), nullptr, &sheet, shader);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    // The shader's GLSL program put where no vertex variant can be found: the draw uses the
    // error shader's programs at once and queues the shader.
    Prismel::Shader& runtime = *shader->GetRuntimeShader();
    Prismel::Pass* broken = new Prismel::Pass(Prismel::Pass::kNormal);
    // The working vertex program goes into the fragment slot and the vertex slot stays empty. The
    // shader itself is untouched and still counts as supported, so the failure can only appear at
    // the draw.
    broken->GetState().SetProgram(Prismel::kProgramFragment,
                                  runtime.subShaders[runtime.activeSubShader]->passes[0]->GetState().programs
                                      [Prismel::kProgramVertex]);
    broken->GetState().CreateStateObjects(0, nullptr);
    pixel = shader_asset_tests::DrawFirstPass(runtime, broken, &sheet, shader);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    // The test made this pass and it belongs to no sub-shader, so its reference is dropped here.
    broken->Release();
    // One failed draw queues the shader once.
    EXPECT_EQ(Shader::GetQueuedErrorFallbackCount(), 1u);

    // From the end of the frame on the shader itself is the error shader.
    Shader::ReleaseQueuedParsedShaders();
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    pixel = shader_asset_tests::DrawFirstPass(*shader->GetRuntimeShader(), nullptr, &sheet, shader);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    // Destroyed while the back buffer still exists. TearDown no longer finds the id and skips it.
    DestroyObjectNoChecks(shader);
    offscreen_gles3::RemoveBackBuffer();
}

// After a lost context the device asks the engine to reload its shaders: with the module's hooks
// as the player installs them every loaded shader is parsed again, so one that had fallen back
// to the error shader runs its own passes again.
TEST_F(ShaderAssetTest, ADeviceReloadParsesTheLoadedShadersAgain)
{
    // Copies, not references: installing the hooks changes the globals, and these values are
    // assigned back at the end.
    const EngineResourceReloaders savedReloaders = GetEngineResourceReloaders();
    const EngineModuleHooks savedHooks = GetEngineModuleHooks();
    InstallShaderAssetHooks();
    Shader* shader = MakeShader(DemoShaderText("Unlit-Color.shader"));
    ASSERT_TRUE(shader->IsSupported());
    // The fallback is forced through the queue because the script itself is good. A shader with a
    // broken text would fail again on reload and prove nothing.
    Shader::QueueErrorFallback(shader);
    Shader::ReleaseQueuedParsedShaders();
    ASSERT_FALSE(shader->IsSupported());
    // Goes through the device's reload entry and not through Shader directly, so it also proves
    // that the installed hooks connect the two.
    ReloadEngineResources(kReloadShaders);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_NE(shader->GetRuntimeShader(), Shader::GetSharedDefaultRuntimeShader());
    GetEngineResourceReloaders() = savedReloaders;
    GetEngineModuleHooks() = savedHooks;
}
