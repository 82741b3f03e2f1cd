#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "tools/prismel/PrismelDevice.h"

using namespace Prismel;

namespace
{
std::string gMesaConsole;

int CaptureMesaConsole(int, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, format, args);
    gMesaConsole += buffer;
    return 0;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RuntimeMesaTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(prismel_device::Start(GetParam(), error))
            << "OpenGL ES " << GetParam() << " device on Mesa could not start: " << error;
        gMesaConsole.clear();
        SetConsoleOutputHook(&CaptureMesaConsole);
    }
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        prismel_device::Stop();
    }
    int Platform() const { return GetParam() == 3 ? kPlatformGLES3 : kPlatformGLES; }
};
}

TEST_P(RuntimeMesaTest, EveryDemoShaderBuilds)
{
    const int expectedKind = GetParam() == 3 ? 11 : 8;
    ASSERT_EQ(GetDeviceCapabilities().rendererKind, expectedKind);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MOVRA_SOURCE_DIR "/data/demo/shaders"))
    {
        if (entry.path().extension() != ".shader")
            continue;
        ++count;
        const std::string text = ReadText(entry.path());
        ShaderErrors errors;
        std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
        ASSERT_TRUE(shader) << entry.path() << ": " << (errors.HasErrors() ? errors.GetErrors()[0].message : "");
        for (const SubShader* sub : shader->subShaders)
        {
            for (int p = 0; p < sub->passCount; ++p)
            {
                const Program* vp = sub->passes[p]->GetState().programs[kProgramVertex];
                if (!vp)
                    continue;
                ASSERT_GT(vp->GetSubProgramCount(), 0) << entry.path();
                const GpuProgram* gpu = vp->GetSubProgram(0)->GetGpuProgram();
                ASSERT_NE(gpu, nullptr) << entry.path();
                EXPECT_TRUE(gpu->IsSupported()) << entry.path();
                EXPECT_EQ(gpu->GetProgramType(), kGpuProgramGLSLES) << entry.path();
            }
        }
    }
    EXPECT_GE(count, 4);
    EXPECT_EQ(gMesaConsole.find("Unsupported"), std::string::npos) << gMesaConsole;
}

TEST_P(RuntimeMesaTest, ProgramThatFailsToLinkLeavesNoShader)
{
    const char* tag = GetParam() == 3 ? "gles3 " : "gles ";
    const char* kind = GetParam() == 3 ? "!!GLES3#version 300 es\n" : "!!GLES\n";
    const std::string text = std::string("Shader \"Test/Broken\" { SubShader { Pass { Program \"vp\" { SubProgram \"") +
                             tag + "\" { \"" + kind +
                             "#ifdef VERTEX\nvoid main () { gl_Position = undefinedThing; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main () { }\n#endif\n\" } } } } }";
    ShaderErrors errors;
    std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
    EXPECT_FALSE(shader);
    bool noSubShaders = false;
    for (const ShaderErrors::Error& e : errors.GetErrors())
        noSubShaders |= e.message == "No subshaders can run on this graphics card";
    EXPECT_TRUE(noSubShaders);
}

INSTANTIATE_TEST_SUITE_P(Devices, RuntimeMesaTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "GLES" + std::to_string(info.param); });

TEST_P(RuntimeMesaTest, StateEntriesCompareValuesAndStayBounded)
{
    PassStateBlock constant;
    constant.CreateStateObjects(0, nullptr);
    ASSERT_EQ(constant.GetStateEntries().size(), 1u);
    EXPECT_EQ(constant.FindStateObjects(12345, nullptr), &constant.GetStateEntries()[0]);

    FastPropertyName factor("_RuntimeMesaFactor");
    PropertySheet a, b;
    a.SetFloat(factor.index, 1);
    b.SetFloat(factor.index, 5);
    PassStateBlock state;
    state.srcBlend = ParserFloat(0, factor.index);
    state.stateProperties = {factor.index};
    // The same key for two sets of values (a hash collision) gives two entries.
    const PassStateBlock::StateEntry* first = state.CreateStateObjects(7, &a);
    const PassStateBlock::StateEntry* second = state.CreateStateObjects(7, &b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(state.GetStateEntries().size(), 2u);
    EXPECT_EQ(state.FindStateObjects(7, &a)->blend.srcBlend, 1);
    EXPECT_EQ(state.FindStateObjects(7, &b)->blend.srcBlend, 5);
    EXPECT_EQ(state.CreateStateObjects(7, &a)->blend.srcBlend, 1);
    EXPECT_EQ(state.GetStateEntries().size(), 2u);

    PropertySheet c;
    for (int i = 0; i < 200; ++i)
    {
        c.SetFloat(factor.index, static_cast<float>(i % 11));
        state.CreateStateObjects(100 + i, &c);
    }
    EXPECT_EQ(state.GetStateEntries().size(), static_cast<size_t>(PassStateBlock::kMaxStateEntries));
    EXPECT_EQ(state.GetStateEntries()[0].key, 7);
}

TEST_P(RuntimeMesaTest, MoreTexturesThanUnitsRefuseTheProgram)
{
    const bool gles3 = GetParam() == 3;
    const std::string program = gles3 ? "!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                                        "void main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                        "layout(location = 0) out mediump vec4 _glesFragData;\n"
                                        "void main () { _glesFragData = vec4(1.0); }\n#endif\n"
                                      : "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                        "void main () { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                        "void main () { gl_FragData[0] = vec4(1.0); }\n#endif\n";
    const int savedUnits = GetDeviceCapabilities().maxTextureUnits;
    GetDeviceCapabilities().maxTextureUnits = 16;
    for (int textures : {16, 17})
    {
        std::string params;
        for (int i = 0; i < textures; ++i)
            params += "SetTexture " + std::to_string(i) + " [_T" + std::to_string(i) + "] 2D\n";
        const std::string text = std::string("Shader \"Test/Textures\" { SubShader { Pass { Program \"vp\" { "
                                             "SubProgram \"") +
                                 (gles3 ? "gles3 " : "gles ") + "\" { Bind \"vertex\" Vertex\n" + params + "\"" +
                                 program + "\" } } } } }";
        ShaderErrors errors;
        std::unique_ptr<Shader> shader(ParseShader(text.data(), text.size(), Platform(), errors, nullptr, nullptr));
        EXPECT_EQ(shader != nullptr, textures == 16)
            << textures << ": " << (errors.GetErrors().empty() ? "" : errors.GetErrors()[0].message);
    }
    GetDeviceCapabilities().maxTextureUnits = savedUnits;
}
