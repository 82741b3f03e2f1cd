// movra-gfxcheck: checks the OpenGL ES side of this machine the way the engine uses it.
// It opens Mesa's surfaceless EGL display (llvmpipe), prints the renderer, patches fog into
// a GLSL ES program (version 100 and 300 es) for fog modes 1 to 3, plain and premultiplied,
// links each, and draws quads receding in depth, one row per fog mode under a row without
// fog, into a PNG. Each quad is cut into four bands: version 100 plain, 100 premultiplied,
// 300 es plain, 300 es premultiplied; they agree when the patching is right.
#include <GLES3/gl3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramGL.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/gfxcheck/GfxCheckPng.h"
#include "tools/ToolCommandLine.h"

// Runs one graphics check per call and reports the result through the exit status. main parses the
// options, settles the picture's path and hands over to the matching Run...Check function, or
// carries out the fog check itself when no option selects another. For the fog check, the two
// source builders give a shader pair, PatchShaderForFog edits it in place, and Link compiles it
// into a table indexed by fog mode and variant. The drawing loop reads that table with the same
// two indices. The GL calls here need the context to be made current first.
constexpr char kUsage[] = "usage: movra-gfxcheck [--device gles2|gles3|metal] [--trace FILE] [--client direct|threaded] [--msaa samples] [--meshes] [--textures] [--materials] [--out picture.png]\n";

namespace
{
const int kWidth = 640;
const int kRowHeight = 96;
// A row number is also a fog mode, 0 to 3, so this must agree with kModeNames and with the first
// dimension of programs. The picture is 4 * 96 = 384 pixels high.
const int kRows = 4;
const int kQuads = 8;
const float kFogColor[4] = {0.62f, 0.72f, 0.86f, 1.0f};
// Alpha must stay 1: a premultiplied colour then equals the plain one, so all four bands of a quad
// can be expected to match.
const float kQuadColor[4] = {0.95f, 0.45f, 0.10f, 1.0f};
const char* const kModeNames[] = {"none", "linear", "exponential", "exponential squared"};

struct Variant
{
    int version;
    bool premultiplied;
};
// The index is the band's place in the quad, counted from the top, and the legend printed at the
// end of main lists the same order.
const Variant kVariants[4] = {{100, false}, {100, true}, {300, false}, {300, true}};

// Both versions use the same attribute and uniform names, so Link and the drawing loop need not
// tell them apart. Any version other than 300 gets the version 100 text.
std::string VertexSource(int version)
{
    if (version == 300)
        return "#version 300 es\n"
               "in vec4 _glesVertex;\nin vec4 _glesColor;\nuniform highp mat4 movra_MVP;\nout lowp vec4 xlv_COLOR;\n"
               "void main() {\n  gl_Position = movra_MVP * _glesVertex;\n  xlv_COLOR = _glesColor;\n}\n";
    return "#version 100\n"
           "attribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nuniform highp mat4 movra_MVP;\n"
           "varying lowp vec4 xlv_COLOR;\n"
           "void main() {\n  gl_Position = movra_MVP * _glesVertex;\n  xlv_COLOR = _glesColor;\n}\n";
}

// GLSL ES 3.00 has no gl_FragColor, so that text declares its own output. The input's name and
// precision repeat those of the vertex shader's output.
std::string FragmentSource(int version)
{
    if (version == 300)
        return "#version 300 es\nprecision mediump float;\nin lowp vec4 xlv_COLOR;\nout lowp vec4 _glesFragColor;\n"
               "void main() {\n  _glesFragColor = xlv_COLOR;\n}\n";
    return "#version 100\nprecision mediump float;\nvarying lowp vec4 xlv_COLOR;\n"
           "void main() {\n  gl_FragColor = xlv_COLOR;\n}\n";
}

// Returns 0 on failure, which GL never uses as the name of a real shader, and fills log only then.
// On success the caller owns the shader.
GLuint Compile(GLenum stage, const std::string& source, std::string& log)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        // Zero-filled, so log stays a terminated string even if the driver writes nothing; longer
        // messages are cut at 4095 characters.
        char buffer[4096] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Follows the same contract as Compile: 0 and a filled log on failure, otherwise a program the
// caller must delete. No shader is left behind on any path.
GLuint Link(const std::string& vertex, const std::string& fragment, std::string& log)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
    if (vs == 0)
        return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
    if (fs == 0)
    {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at the next link, so both calls must come before glLinkProgram. main
    // feeds positions to 0 and the constant colour to 1 in each program.
    glBindAttribLocation(program, 0, "_glesVertex");
    glBindAttribLocation(program, 1, "_glesColor");
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char buffer[4096] = {};
        glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
        log = buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The device's fog parameter vector for a mode.
void FogParams(int mode, float out[4])
{
    // The quads stand between 2.5 and 13.7 units away, so they cover nearly the whole linear range
    // without reaching either end.
    const float start = 2.0f, end = 14.0f;
    const float density = mode == 3 ? 0.11f : 0.16f;
    // The divisors turn base e into base 2: exp2(-(out[0] * d)^2) equals exp(-(density * d)^2),
    // and exp2(-out[1] * d) equals exp(-density * d).
    out[0] = density / std::sqrt(std::log(2.0f));
    out[1] = density / std::log(2.0f);
    // With out[3] this makes a line through the range: d * out[2] + out[3] is 1 at d = 2 (-2/12 +
    // 14/12) and 0 at d = 14.
    out[2] = -1.0f / (end - start);
    out[3] = end / (end - start);
}

// For /work/build/bin/movra-gfxcheck this gives /work/build/gfx/fog-modes.png. If the link cannot
// be read, the path is relative to the working directory.
std::string DefaultOutput()
{
    // The tool lives in <build>/bin; the picture goes to <build>/gfx.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "gfx/fog-modes.png";
    return (self.parent_path().parent_path() / "gfx" / "fog-modes.png").string();
}

// Returns the exit status 1, so main can report and leave in one statement.
int Fail(const std::string& message)
{
    fprintf(stderr, "movra-gfxcheck: %s\n", message.c_str());
    return 1;
}
}

int RunGLES2Check(const std::string& output);
int RunGLES3Check(const std::string& output, int samples);
int RunClientCheck(const std::string& device, const std::string& client, const std::string& output);
int RunMeshesCheck(const std::string& output);
int RunTexturesCheck(const std::string& output);
int RunMaterialsCheck(const std::string& device, const std::string& output);
int RunMetalCheck(const std::string& tracePath);

int main(int argc, char** argv)
{
    // A negative status means carry on; zero or more is the exit status to return at once.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-gfxcheck", kUsage); status >= 0)
        return status;
    std::string output = DefaultOutput();
    // Lets the checks below swap in their own file name only when the user chose none.
    bool outputGiven = false;
    std::string device;
    int samples = 1;
    std::string client;
    bool meshes = false;
    bool textures = false;
    bool materials = false;
    std::string trace;
    // The branches that accept a value also test it, so a missing or bad value falls through to
    // the refusals further down. For example, "--msaa 32" fails the range test and ends at
    // "samples from 1 to 16". New options with values need both branches, in this order.
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc)
        {
            output = argv[++i];
            outputGiven = true;
        }
        else if (argument == "--device" && i + 1 < argc &&
                 (std::string(argv[i + 1]) == "gles2" || std::string(argv[i + 1]) == "gles3" ||
                  std::string(argv[i + 1]) == "metal"))
            device = argv[++i];
        else if (argument == "--client" && i + 1 < argc &&
                 (std::string(argv[i + 1]) == "direct" || std::string(argv[i + 1]) == "threaded"))
            client = argv[++i];
        else if (argument == "--trace" && i + 1 < argc)
            trace = argv[++i];
        else if (argument == "--meshes")
            meshes = true;
        else if (argument == "--textures")
            textures = true;
        else if (argument == "--materials")
            materials = true;
        else if (argument == "--msaa" && i + 1 < argc && std::atoi(argv[i + 1]) >= 1 && std::atoi(argv[i + 1]) <= 16)
            samples = std::atoi(argv[++i]);
        else if (argument == "--device")
            return movra::tools::RefuseValue("movra-gfxcheck", argc, argv, i, "gles2, gles3 or metal");
        else if (argument == "--client")
            return movra::tools::RefuseValue("movra-gfxcheck", argc, argv, i, "direct or threaded");
        else if (argument == "--msaa")
            return movra::tools::RefuseValue("movra-gfxcheck", argc, argv, i, "samples from 1 to 16");
        else if (argument == "--out" || argument == "--trace")
            return movra::tools::RefuseValue("movra-gfxcheck", argc, argv, i, "a file");
        else
            return movra::tools::RefuseCommandLine("movra-gfxcheck", "unexpected argument " + argument);
    }
    // The order of these tests is the precedence when several options are given: metal first, then
    // materials, textures, meshes, client, and last the plain device checks.
    if (device == "metal")
        return RunMetalCheck(trace);
    if (materials)
    {
        if (device.empty())
            device = "gles3";
        // Keeps the default's directory and replaces the file name, as in
        // <build>/gfx/materials-gles3.png. The device must be settled before this, since its name
        // is part of the file name.
        if (!outputGiven)
            output = (std::filesystem::path(output).parent_path() / ("materials-" + device + ".png")).string();
        return RunMaterialsCheck(device, output);
    }
    if (textures)
    {
        if (!outputGiven)
            output = (std::filesystem::path(output).parent_path() / "textures.png").string();
        return RunTexturesCheck(output);
    }
    if (meshes)
    {
        if (!outputGiven)
            output = (std::filesystem::path(output).parent_path() / "meshes.png").string();
        return RunMeshesCheck(output);
    }
    if (!client.empty())
    {
        if (device.empty())
            device = "gles2";
        if (!outputGiven)
            output = (std::filesystem::path(output).parent_path() / ("shapes-" + device + "-" + client + ".png")).string();
        return RunClientCheck(device, client, output);
    }
    if (device == "gles3")
    {
        if (!outputGiven)
            output = (std::filesystem::path(output).parent_path() / (samples > 1 ? "msaa-gles3.png" : "shapes-gles3.png"))
                         .string();
        return RunGLES3Check(output, samples);
    }
    if (device == "gles2")
    {
        if (!outputGiven)
            output = (std::filesystem::path(output).parent_path() / "shapes-gles2.png").string();
        return RunGLES2Check(output);
    }

    std::string error;
    if (!gles::OpenDisplay(error))
        return Fail("cannot open the EGL display: " + error);
    const int height = kRows * kRowHeight;
    // An OpenGL ES 3 context also accepts version 100 shaders, so one context serves all four
    // variants.
    gles::Context* context = gles::CreateContext(3, kWidth, height, error);
    if (context == nullptr || !gles::MakeCurrent(context))
        return Fail("cannot make an OpenGL ES 3 context: " + error);

    // glGetString needs a current context, so these lines cannot move up.
    printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    printf("Vendor: %s\n", reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    printf("Version: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    printf("Display: %s\n", gles::GetDisplayDescription().c_str());

    // programs[mode][variant]; mode 0 is the unpatched program.
    GLuint programs[4][4] = {};
    int linked = 0;
    for (int mode = 0; mode <= 3; ++mode)
    {
        for (int v = 0; v < 4; ++v)
        {
            std::string vertex = VertexSource(kVariants[v].version);
            std::string fragment = FragmentSource(kVariants[v].version);
            const std::string name = std::string(kModeNames[mode]) + ", version " +
                                     (kVariants[v].version == 300 ? "300 es" : "100") +
                                     (kVariants[v].premultiplied ? ", premultiplied" : ", plain");
            // Both strings are changed before linking; mode 0 skips this and links them as
            // written, which gives the row to compare against.
            if (mode > 0 && !PatchShaderForFog(vertex, fragment, mode, kVariants[v].premultiplied))
                return Fail("fog could not be patched into the program (" + name + ")");
            std::string log;
            programs[mode][v] = Link(vertex, fragment, log);
            if (programs[mode][v] == 0)
                return Fail("the program did not link (" + name + "):\n" + log + "\n" + vertex + "\n" + fragment);
            // Only patched programs count, so a full run ends at 3 modes * 4 variants = 12.
            if (mode > 0)
            {
                ++linked;
                printf("fog %-20s linked\n", (name + ":").c_str());
            }
        }
    }
    printf("linked %d fog programs\n", linked);

    glClearColor(0.08f, 0.08f, 0.10f, 1.0f);
    glViewport(0, 0, kWidth, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Array 1 is never enabled, so each vertex takes this constant colour. It belongs to the
    // context, not to a program, and survives the glUseProgram calls.
    glVertexAttrib4fv(1, kQuadColor);
    Matrix4x4f projection;
    projection.SetPerspective(40.0f, static_cast<float>(kWidth) / kRowHeight, 0.5f, 40.0f);
    // Half of the 40 degree field of view given to SetPerspective; the two must change together or
    // the quads drift out of their columns.
    const float halfHeightAtOne = std::tan(20.0f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kWidth) / kRowHeight;

    for (int row = 0; row < kRows; ++row)
    {
        const int mode = row;
        // Row 0 (no fog) at the top of the picture.
        glViewport(0, (kRows - 1 - row) * kRowHeight, kWidth, kRowHeight);
        for (int q = 0; q < kQuads; ++q)
        {
            // Runs from 2.5 for the first quad to 13.7 for the last, inside the clip planes at 0.5
            // and 40.
            const float distance = 2.5f + 1.6f * q;
            // Column centres are spaced evenly on screen, then scaled by the visible half width at
            // this distance to undo the perspective. For q = 0 that is -0.875 * 2.5 * 0.364 *
            // 6.667, about -5.31.
            const float centreX = (-1.0f + (2.0f * q + 1.0f) / kQuads) * distance * halfHeightAtOne * aspect;
            const float half = 0.55f;
            for (int v = 0; v < 4; ++v)
            {
                GLuint program = programs[mode][v];
                glUseProgram(program);
                Matrix4x4f model;
                model.SetTranslate(Vector3f(centreX, 0.0f, -distance));
                // Gives projection * model, the order the vertex shader needs for movra_MVP *
                // _glesVertex.
                Matrix4x4f mvp = projection;
                mvp.Multiply(model);
                glUniformMatrix4fv(glGetUniformLocation(program, "movra_MVP"), 1, GL_FALSE, mvp.GetPtr());
                if (mode > 0)
                {
                    float params[4];
                    FogParams(mode, params);
                    // Uniforms go to the program in use, so glUseProgram must come first. For an
                    // unknown name the location is -1 and GL ignores the call without an error, so
                    // a wrong name shows only in the picture.
                    glUniform4fv(glGetUniformLocation(program, "_movra_FogParams"), 1, params);
                    glUniform4fv(glGetUniformLocation(program, "_movra_FogColor"), 1, kFogColor);
                }
                // Band v of four, from the top of the quad down.
                const float top = half - (2.0f * half) * v / 4.0f;
                const float bottom = half - (2.0f * half) * (v + 1) / 4.0f;
                // Strip order: bottom left, bottom right, top left, top right, each as x, y, z, w.
                // Band 0 spans y from 0.275 to 0.55.
                const float band[] = {-half, bottom, 0, 1, half, bottom, 0, 1, -half, top, 0, 1, half, top, 0, 1};
                // No buffer is bound, so GL reads this array straight from memory during
                // glDrawArrays; band must stay alive until then.
                glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, band);
                glEnableVertexAttribArray(0);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
    }
    // The last band has gone out of scope, so the array must not stay enabled for a later draw.
    glDisableVertexAttribArray(0);

    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL keeps an error until it is asked for, so this also catches one raised by the drawing
    // above.
    if (glGetError() != GL_NO_ERROR)
        return Fail("reading the picture back failed");

    if (!gfxcheck::WriteRgbaPng(output, kWidth, height, pixels))
        return Fail("cannot write " + output);
    printf("rows from the top: no fog, linear, exponential, exponential squared; "
           "bands per quad: 100 plain, 100 premultiplied, 300 es plain, 300 es premultiplied\n");
    printf("wrote %s\n", output.c_str());

    // Deleting programs needs the context, so it comes before DestroyContext.
    for (auto& modePrograms : programs)
        for (GLuint program : modePrograms)
            glDeleteProgram(program);
    gles::DestroyContext(context);
    // The display stays open until the process ends: terminating it unloads the driver,
    // whose own allocations leak-checking builds would then report.
    return 0;
}
