// Loading the demo's shader set on the OpenGL ES 3.0 device on Mesa (parse, build the
// runtime shaders, compile and link their GLSL programs) against compiling and linking the
// same GLSL texts with raw GL on the same context. The ratio is what the shader system adds
// to the driver's own work. Mesa's shader cache is switched off so that both sides compile.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// Holds copies of a program's two sources, so the raw GL benchmark can compile them long after the
// shader that produced them is gone.
struct StageTexts
{
    std::string vertex;
    std::string fragment;
};

// Ready fills both lists once. The timed loops only read them, so the two benchmarks work on the
// same set.
std::vector<std::string> g_ShaderTexts;
std::vector<StageTexts> g_LinkedTexts;

// The stage texts of every program the device linked from texts, by program name.
std::map<GLuint, StageTexts> g_TextsByProgram;

// GL may hand out the name of a deleted program again. Assigning by name then replaces the old
// texts, so the map describes the latest program linked under that name.
void KeepLinkedTexts(GLuint program, const std::string& vertexText, const std::string& fragmentText)
{
    g_TextsByProgram[program] = StageTexts{vertexText, fragmentText};
}

// Has to run while the shader is alive and before the next one is built, because a program name
// leads to the right texts only until GL reuses it. Texts are added once per subprogram, with no
// check for duplicates.
void CollectStageTexts(const Prismel::Shader& shader)
{
    for (const Prismel::SubShader* sub : shader.subShaders)
    {
        for (const Prismel::Pass* pass : sub->passes)
        {
            for (const Prismel::Program* program : pass->GetState().programs)
            {
                // The test of program in the loop condition skips null slots of the pass state.
                for (int i = 0; program && i < program->GetSubProgramCount(); ++i)
                {
                    const GpuProgram* gpu = program->GetSubProgram(i)->GetGpuProgram();
                    // The type test must come first: the cast below is unchecked and holds only
                    // for GLSL programs.
                    if (!gpu || gpu->GetProgramType() != kGpuProgramGLSLES)
                        continue;
                    const GLuint name = static_cast<const GlslGpuProgramGLES*>(gpu)->GetProgramName();
                    const auto found = g_TextsByProgram.find(name);
                    if (found == g_TextsByProgram.end())
                        continue;
                    const StageTexts& texts = found->second;
                    // The raw benchmark compiles one vertex and one fragment stage per entry, so a
                    // pair with an empty half is left out.
                    if (!texts.vertex.empty() && !texts.fragment.empty())
                        g_LinkedTexts.push_back(texts);
                }
            }
        }
    }
}

// Does the shared setup on the first call, whichever benchmark makes it. Later calls reuse the
// stored texts or report the stored error; a failed setup is not tried again.
bool Ready(benchmark::State& state)
{
    static bool started = false;
    static std::string error;
    if (!started)
    {
        started = true;
        // Set before the device starts, since Mesa looks at the variable when it sets up its
        // cache. The last argument replaces a value already in the environment.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        if (!prismel_device::Start(3, error))
            return false;
        // Run from the source tree (scripts/bench.sh does), or point MOVRA_SOURCE_DIR at it.
        const char* root = std::getenv("MOVRA_SOURCE_DIR");
        const std::filesystem::path folder = std::filesystem::path(root ? root : ".") / "data/demo/shaders";
        std::error_code missing;
        // The observer is installed for these setup builds and removed after the loop, so the
        // timed builds do not pay for copying texts.
        GlslGpuProgramGLES::SetLinkedTextsObserver(KeepLinkedTexts);
        // With the error code overload a missing folder yields an empty range instead of an
        // exception; the code is turned into a message after the loop.
        for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        {
            if (entry.path().extension() != ".shader")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            g_ShaderTexts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ShaderErrors errors;
            const std::string& text = g_ShaderTexts.back();
            std::unique_ptr<Prismel::Shader> shader(Prismel::ParseShader(text.data(), text.size(),
                                                                         Prismel::kPlatformGLES3, errors, nullptr,
                                                                         nullptr));
            if (!shader)
                error = "a demo shader did not build: " + entry.path().string();
            else
                CollectStageTexts(*shader);
        }
        GlslGpuProgramGLES::SetLinkedTextsObserver(nullptr);
        if (missing)
            error = "no shader folder at " + folder.string();
        // Checked last, so that it does not hide a more exact message set above.
        if (error.empty() && g_LinkedTexts.empty())
            error = "the demo shaders have no GLSL programs";
    }
    if (!error.empty())
        state.SkipWithError(error.c_str());
    return error.empty();
}

// Does not read the compile status: a stage that failed to compile makes the later link fail,
// which the caller checks. The caller owns the returned shader name.
GLuint CompileStage(GLenum type, const std::string& text)
{
    const GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}
}

static void BM_PrismelLoadShaderSet(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        for (const std::string& text : g_ShaderTexts)
        {
            ShaderErrors errors;
            // Each shader is destroyed before the next text is parsed, so the time includes
            // tearing it down, as the raw loop includes its deletes.
            std::unique_ptr<Prismel::Shader> shader(
                Prismel::ParseShader(text.data(), text.size(), Prismel::kPlatformGLES3, errors, nullptr, nullptr));
            if (!shader)
            {
                state.SkipWithError("a demo shader stopped building");
                return;
            }
        }
    }
    state.counters["programs"] = static_cast<double>(g_LinkedTexts.size());
}
BENCHMARK(BM_PrismelLoadShaderSet)->Unit(benchmark::kMillisecond);

static void BM_RawGLLinkShaderSet(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        for (const StageTexts& texts : g_LinkedTexts)
        {
            const GLuint program = glCreateProgram();
            const GLuint vertex = CompileStage(GL_VERTEX_SHADER, texts.vertex);
            const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, texts.fragment);
            glAttachShader(program, vertex);
            glAttachShader(program, fragment);
            glLinkProgram(program);
            GLint linked = 0;
            // Asking for the link status makes the driver finish the link, so its work falls
            // inside the timed loop.
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            // A shader still attached is only marked for deletion and goes away with its program.
            // Deleting before the status test means the early return leaves no GL objects behind.
            glDeleteShader(vertex);
            glDeleteShader(fragment);
            glDeleteProgram(program);
            if (!linked)
            {
                state.SkipWithError("a program the device linked does not link raw");
                return;
            }
        }
    }
    state.counters["programs"] = static_cast<double>(g_LinkedTexts.size());
}
BENCHMARK(BM_RawGLLinkShaderSet)->Unit(benchmark::kMillisecond);
