/*
 * Copies the alpha channel of a GL texture into a byte array by drawing it one to one into a
 * temporary RGBA8 target and reading back that target's red channel. ReadAlpha8Texture finds the
 * native texture, builds a program from the two shader texts through CompileReadbackShader, draws,
 * reads and unpacks, then deletes the GL objects it made. It calls GL directly, so a context must
 * be current and the device has to be told afterwards.
 */
#include "tools/font/FontTextureReadback.h"

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// One triangle covers the whole target without a vertex buffer: gl_VertexID 0, 1, 2 give p =
// (0,0), (2,0), (0,2) and so the clip positions (-1,-1), (3,-1), (-1,3).
const char* const kReadbackVertex = "#version 300 es\n"
                                    "void main() {\n"
                                    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                                    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                                    "}\n";
// texelFetch at the fragment's own pixel reads level 0 without filtering or wrapping, so target
// pixel (x, y) gets exactly texel (x, y).
const char* const kReadbackFragment = "#version 300 es\n"
                                      "precision highp float;\n"
                                      "uniform highp sampler2D glyphs;\n"
                                      "out vec4 color;\n"
                                      "void main() {\n"
                                      "  color = vec4(texelFetch(glyphs, ivec2(gl_FragCoord.xy), 0).a, 0.0, 0.0, 1.0);\n"
                                      "}\n";

GLuint CompileReadbackShader(GLenum kind, const char* text, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = std::string("the read-back shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}

bool ReadAlpha8Texture(GfxDevice& device, TextureID texture, int width, int height, std::vector<uint8_t>& texels,
                       std::string& error)
{
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(texture));
    if (name == 0 || width <= 0 || height <= 0)
    {
        error = "the texture is not on the device";
        return false;
    }
    GLuint vertex = CompileReadbackShader(GL_VERTEX_SHADER, kReadbackVertex, error);
    // A failed vertex shader skips this compile, so error keeps the first log. glDeleteShader
    // ignores 0, which lets one branch serve both failures.
    GLuint fragment = vertex ? CompileReadbackShader(GL_FRAGMENT_SHADER, kReadbackFragment, error) : 0;
    if (!fragment)
    {
        glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);

    GLuint target = 0, framebuffer = 0, vertexArray = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    bool ok = linked && complete;
    if (ok)
    {
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, name);
        glUniform1i(glGetUniformLocation(program, "glyphs"), 0);
        // Blending, depth, scissor, culling or a colour mask left over from the device's own
        // drawing could drop or alter pixels of the copy.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, width, height);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        texels.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = rgba[i * 4];
        // By now texels is already resized and filled, so a caller must go by the return value and
        // not by whether the array has content.
        ok = glGetError() == GL_NO_ERROR;
        if (!ok)
            error = "OpenGL ES reported an error while reading the texture back";
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vertexArray);
    }
    else
    {
        error = linked ? "the read-back target is incomplete" : "the read-back program does not link";
    }
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
    // The calls above went past the device. It binds its own default framebuffer again and drops
    // its cached state, or it could skip binds that it believes are still in place.
    if (GfxDeviceGLES30* gles3 = dynamic_cast<GfxDeviceGLES30*>(&device))
        gles3->BindDefaultFramebuffer();
    device.InvalidateState();
    return ok;
}
