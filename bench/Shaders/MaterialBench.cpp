// Material::SetPass for a material of 10 and of 100 vector properties, all read by the pass's
// program, against the same glUseProgram and glUniform4fv calls made directly on the context
// (OpenGL ES 3.0 on Mesa). The ratio is what the material and pass set-up add per pass.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// A shader whose one pass reads `count` vector properties, summed into the colour.
std::string ShaderWithVectors(int count)
{
    std::string properties;
    std::string bindings;
    std::string uniforms;
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "_P" + std::to_string(i);
        properties += "  " + name + " (\"P\", Vector) = (0.001, 0.002, 0.003, 1)\n";
        bindings += "        Vector " + std::to_string(4 + i) + " [" + name + "]\n";
        uniforms += "uniform highp vec4 " + name + ";\n";
        sum += " + " + name;
    }
    return "Shader \"Bench/Vectors" + std::to_string(count) + "\" {\nProperties {\n" + properties +
           "}\nSubShader {\n  Pass {\n    Program \"vp\" {\n      SubProgram \"gles3 \" {\n"
           "        Bind \"vertex\" Vertex\n        Matrix 0 [glstate_matrix_mvp]\n" +
           bindings +
           "\"!!GLES3#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main ()\n{\n  gl_Position = (glstate_matrix_mvp * _glesVertex);\n}\n#endif\n#ifdef FRAGMENT\n" +
           uniforms +
           "layout(location = 0) out mediump vec4 _glesFragData;\nvoid main ()\n{\n  _glesFragData = " + sum +
           ";\n}\n#endif\n\"\n      }\n    }\n  }\n}\nFallback Off\n}\n";
}

struct BenchMaterial
{
    Material* material = nullptr;
    GLuint program = 0;
    std::vector<GLint> locations;
    std::vector<float> values;
};

bool g_Started = false;
std::string g_Error;
std::map<int, BenchMaterial> g_Materials;

bool StartDevice()
{
    if (g_Started)
        return g_Error.empty();
    g_Started = true;
    StartClassSystem([] {
        RegisterTextAssetClass();
        RegisterShaderAssetClasses();
        RegisterMaterialClass();
    });
    if (!prismel_device::Start(3, g_Error))
        return false;
    // Run from the source tree (scripts/bench.sh does).
    std::ifstream in("data/demo/shaders/Internal-ErrorShader.shader", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Shader* errorShader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    if (errorShader == nullptr || text.empty())
    {
        g_Error = "no error shader (run from the source tree)";
        return false;
    }
    errorShader->SetScript(text, true);
    Shader::InstallErrorShader(errorShader);
    return true;
}

BenchMaterial* Prepare(benchmark::State& state, int count)
{
    if (!StartDevice())
    {
        state.SkipWithError(g_Error.c_str());
        return nullptr;
    }
    BenchMaterial& bench = g_Materials[count];
    if (bench.material != nullptr)
        return &bench;
    Shader* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    shader->SetScript(ShaderWithVectors(count), true);
    bench.material = Material::CreateMaterial(shader, 0);
    Prismel::Shader* runtime = shader->GetRuntimeShader();
    const Prismel::Program* program = nullptr;
    if (runtime && !runtime->subShaders.empty() && !runtime->subShaders[0]->passes.empty())
        for (const Prismel::Program* slot : runtime->subShaders[0]->passes[0]->GetState().programs)
            program = program ? program : slot;
    const GpuProgram* gpu = program && program->GetSubProgramCount() > 0 ? program->GetSubProgram(0)->GetGpuProgram()
                                                                          : nullptr;
    if (bench.material == nullptr || gpu == nullptr || gpu->GetProgramType() != kGpuProgramGLSLES)
    {
        state.SkipWithError("the benchmark shader did not build");
        return nullptr;
    }
    bench.program = static_cast<const GlslGpuProgramGLES*>(gpu)->GetProgramName();
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "_P" + std::to_string(i);
        const float value[4] = {0.001f * static_cast<float>(i), 0.5f, 0.25f, 1.0f};
        bench.material->SetColor(FastPropertyName(name.c_str()).index,
                                 MaterialColor{value[0], value[1], value[2], value[3]});
        bench.locations.push_back(glGetUniformLocation(bench.program, name.c_str()));
        bench.values.insert(bench.values.end(), value, value + 4);
    }
    return &bench;
}
} // namespace

static void BM_MaterialSetPass(benchmark::State& state)
{
    BenchMaterial* bench = Prepare(state, static_cast<int>(state.range(0)));
    if (bench == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench->material->SetPass(0));
}
BENCHMARK(BM_MaterialSetPass)->Arg(10)->Arg(100);

static void BM_DirectUseProgramUniforms(benchmark::State& state)
{
    BenchMaterial* bench = Prepare(state, static_cast<int>(state.range(0)));
    if (bench == nullptr)
        return;
    for (auto _ : state)
    {
        glUseProgram(bench->program);
        for (size_t i = 0; i < bench->locations.size(); ++i)
            glUniform4fv(bench->locations[i], 1, &bench->values[i * 4]);
    }
}
BENCHMARK(BM_DirectUseProgramUniforms)->Arg(10)->Arg(100);

BENCHMARK_MAIN();
