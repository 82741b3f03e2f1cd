/*
 * Lays a software-drawn picture of the native views over the frame the game has just drawn with
 * GL. A composite call rasterises the view tree into pixels, copies the current frame into a
 * texture, then uploads the pixels and blends them over the target. That copy can later be drawn
 * back so that views are repainted over a clean frame. Texture, buffer, program and raster live in
 * one lazily created state, so drawing and release need the same GL context current. A separate
 * trace state prints the view tree when its description changes.
 */
#include "Classes/NativeViewCompositor.h"

#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Classes/NativeViewRaster.h"
#include "base/Logging.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/ViewTrace.h"

namespace
{
// Zero in a GL name field means not created yet; the setup and release code test for it.
struct CompositorState
{
    NativeViewRaster raster;
    GLuint program = 0;
    GLuint texture = 0;
    GLuint buffer = 0;
    // The frame as the game left it, before the views went over it: a paused player's
    // repaint shows it again under the views.
    GLuint savedFrame = 0;
    // Size of the copy in savedFrame, in pixels; a restore is refused unless the target has
    // exactly this size.
    int savedWidth = 0;
    int savedHeight = 0;
    GLint samplerLocation = -1;
    GLint flipLocation = -1;
    // Set once the program could not be built, so that later frames don't compile and log again;
    // only releasing the state clears it.
    bool failed = false;
};

std::unique_ptr<CompositorState>& State()
{
    static std::unique_ptr<CompositorState> s_state;
    return s_state;
}

// Kept apart from the compositor state so a folder set before the first composite, or before a
// release, still reaches the next raster.
std::string& ImageFolder()
{
    static std::string s_folder;
    return s_folder;
}

// Returns 0 on failure, after logging the driver's message and deleting the shader.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char text[512] = {};
        glGetShaderInfoLog(shader, sizeof(text) - 1, nullptr, text);
        ErrorString(std::string("native views: the compositor's shader did not compile: ") + text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool MakeProgram(CompositorState& state)
{
    // A picture drawn top row first over the whole target; premultiplied alpha.
    // u_flip 1 for the views' picture (top row first), 0 for a frame copied from GL.
    static const char* kVertex = "attribute vec2 a_pos;\n"
                                 "uniform float u_flip;\n"
                                 "varying vec2 v_uv;\n"
                                 "void main() {\n"
                                 "  v_uv = vec2((a_pos.x + 1.0) * 0.5, mix((1.0 + a_pos.y) * 0.5, (1.0 - a_pos.y) * 0.5, u_flip));\n"
                                 "  gl_Position = vec4(a_pos, 0.0, 1.0);\n"
                                 "}\n";
    static const char* kFragment = "precision mediump float;\n"
                                   "varying vec2 v_uv;\n"
                                   "uniform sampler2D u_tex;\n"
                                   "void main() { gl_FragColor = texture2D(u_tex, v_uv); }\n";
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (vs == 0 || fs == 0)
        return false;
    state.program = glCreateProgram();
    glAttachShader(state.program, vs);
    glAttachShader(state.program, fs);
    // The location must be bound before linking to take effect; Draw feeds the positions through
    // index 0.
    glBindAttribLocation(state.program, 0, "a_pos");
    glLinkProgram(state.program);
    // Deleting an attached shader only marks it; GL frees it when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(state.program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        ErrorString("native views: the compositor's program did not link");
        return false;
    }
    state.samplerLocation = glGetUniformLocation(state.program, "u_tex");
    state.flipLocation = glGetUniformLocation(state.program, "u_flip");
    glGenTextures(1, &state.texture);
    glGenBuffers(1, &state.buffer);
    // Four corners in triangle-strip order, which cover clip space from -1 to 1 with two
    // triangles.
    const GLfloat quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, state.buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return true;
}

// Guards the vertex array calls, since an ES 2 context rejects the GL_VERTEX_ARRAY_BINDING query.
// The version string is null when no context is current, which counts as not ES 3.
bool IsES3()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr && std::strstr(version, "OpenGL ES 3") != nullptr;
}

// Draws a texture over the whole target: the views' picture blended, or a saved frame as it is.
void Draw(CompositorState& state, int width, int height, GLuint source, bool upload)
{
    // What the engine may have bound, put back afterwards.
    GLint program = 0, texture = 0, activeTexture = 0, arrayBuffer = 0, vertexArray = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    const bool es3 = IsES3();
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The active unit has to be read before switching to unit 0, and the texture binding after it,
    // because the binding belongs to the unit. The restore runs the other way round: texture
    // first, then unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (es3)
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    scissor = glIsEnabled(GL_SCISSOR_TEST), cull = glIsEnabled(GL_CULL_FACE),
                    stencil = glIsEnabled(GL_STENCIL_TEST);
    GLint unpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);

    // With the default vertex array bound, the attribute changes below don't alter the engine's
    // own vertex array object.
    if (es3)
        glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, source);
    // The rows are tightly packed. With an alignment of 8 left by the engine, a 3-pixel row of 12
    // bytes would be read as 16 and the picture would skew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Reads width * height * 4 bytes, so the raster must have been rendered at this same size.
    // Skipped for a saved frame, whose texture already holds its pixels.
    if (upload)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     state.raster.Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (upload)
    {
        glEnable(GL_BLEND);
        // Colour is already multiplied by alpha, so it is added whole: a half-transparent white
        // texel (0.5) over a 0.4 background gives 0.5 + 0.4 * 0.5 = 0.7.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    else
        glDisable(GL_BLEND);
    glUseProgram(state.program);
    glUniform1i(state.samplerLocation, 0);
    // At the top edge a_pos.y is 1: flip 1 gives v = 0, the first uploaded row, while flip 0 gives
    // v = 1, the last row of a copy GL stores bottom row first.
    glUniform1f(state.flipLocation, upload ? 1.0f : 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, state.buffer);
    GLint attribEnabled = 0;
    // Asked after the vertex array switch, so it describes the array being changed here.
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (!attribEnabled)
        glDisableVertexAttribArray(0);

    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    if (es3)
        glBindVertexArray(static_cast<GLuint>(vertexArray));
    glUseProgram(static_cast<GLuint>(program));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The separate form is needed because the engine's colour and alpha factors may differ, while
    // glBlendFunc above overwrote both pairs.
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    restore(GL_BLEND, blend);
    restore(GL_DEPTH_TEST, depth);
    restore(GL_SCISSOR_TEST, scissor);
    restore(GL_CULL_FACE, cull);
    restore(GL_STENCIL_TEST, stencil);
}
}

// Applies at once to a live raster; otherwise the folder waits until the first composite creates
// one.
void SetNativeViewImageFolder(const std::string& folder)
{
    ImageFolder() = folder;
    if (State())
        State()->raster.SetImageFolder(folder);
}

bool NativeViewsVisible()
{
    const UIWindow* window = UIWindow::keyWindow();
    return window != nullptr && NativeViewRaster::HasVisibleOverlay(*window);
}

// The scale is target pixels per screen point: a 1170-pixel target on a 390-point screen gives 3.
// A screen without width falls back to 1.
bool CompositeNativeViews(int width, int height)
{
    const UIWindow* window = UIWindow::keyWindow();
    if (window == nullptr || !NativeViewRaster::HasVisibleOverlay(*window))
        return false;
    const double points = UIScreen::mainScreen().bounds().size.width;
    return CompositeNativeViewsOf(*window, width, height, points > 0.0 ? width / points : 1.0);
}

namespace
{
// Copies from the framebuffer bound for reading, so it must run while the game's frame is there
// and before the views are drawn. The copy reallocates the texture, so a changed size needs no
// extra handling.
void SaveFrame(CompositorState& state, int width, int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (state.savedFrame == 0)
        glGenTextures(1, &state.savedFrame);
    glBindTexture(GL_TEXTURE_2D, state.savedFrame);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
    // Without a non-mipmap filter the texture would be incomplete, as it has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    state.savedWidth = width;
    state.savedHeight = height;
}
}

// Takes any root view and, unlike the window variant, doesn't check for a visible overlay first.
// False means nothing was drawn.
bool CompositeNativeViewsOf(const UIView& root, int width, int height, double scale)
{
    if (width <= 0 || height <= 0)
        return false;
    std::unique_ptr<CompositorState>& state = State();
    if (!state)
    {
        state = std::make_unique<CompositorState>();
        state->raster.SetImageFolder(ImageFolder());
    }
    if (state->failed)
        return false;
    if (state->program == 0 && !MakeProgram(*state))
    {
        state->failed = true;
        return false;
    }
    // Rendering comes before any GL work on the frame, so a false result leaves both the target
    // and the earlier saved copy as they were.
    if (!state->raster.Render(root, width, height, scale))
        return false;
    SaveFrame(*state, width, height);
    Draw(*state, width, height, state->texture, true);
    return true;
}

// Draws the saved copy without the views; the caller composites again to put them on top. False
// when nothing was saved or the size has changed.
bool RestoreFrameUnderNativeViews(int width, int height)
{
    std::unique_ptr<CompositorState>& state = State();
    if (!state || state->savedFrame == 0 || state->savedWidth != width || state->savedHeight != height)
        return false;
    Draw(*state, width, height, state->savedFrame, false);
    return true;
}

void ReleaseNativeViewCompositor()
{
    std::unique_ptr<CompositorState>& state = State();
    if (!state)
        return;
    if (state->program)
        glDeleteProgram(state->program);
    if (state->texture)
        glDeleteTextures(1, &state->texture);
    if (state->buffer)
        glDeleteBuffers(1, &state->buffer);
    if (state->savedFrame)
        glDeleteTextures(1, &state->savedFrame);
    // Dropping the state also forgets a failed build and the saved size, so the next composite
    // starts afresh.
    state.reset();
}

namespace
{
struct TraceState
{
    bool enabled = false;
    unsigned (*frame)() = nullptr;
    ViewTracer tracer;
};

TraceState& Trace()
{
    static TraceState s_trace;
    return s_trace;
}
}

void AdvanceNativeViews()
{
    AdvanceViewTimers();
}

// The frame function may be null, in which case traces print frame 0. It is kept and called at
// each print, so it must stay callable.
void SetNativeViewTrace(bool enabled, unsigned (*frame)())
{
    Trace().enabled = enabled;
    Trace().frame = frame;
}

bool HasNativeViewTraceFrameSource()
{
    return Trace().frame != nullptr;
}

void TraceNativeViews()
{
    TraceState& trace = Trace();
    std::string description;
    // While tracing is off the tracer isn't consulted, so its notion of the last description
    // doesn't move.
    if (!trace.enabled || !trace.tracer.Changed(description))
        return;
    std::printf("views %u:\n%s", trace.frame != nullptr ? trace.frame() : 0u,
                description.empty() ? "  none\n" : description.c_str());
    // Pushes the text out at once, so it is not left in the buffer if the process ends abruptly.
    std::fflush(stdout);
}
