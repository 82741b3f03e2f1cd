// The ETC2 decoders against Mesa's own decode: the same blocks uploaded with
// glCompressedTexImage2D on an OpenGL ES 3 context, fetched texel by texel into an RGBA8
// framebuffer and read back.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "platform/gles/GlesPlatform.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace
{
// Uses EXPECT because a googletest ASSERT cannot return a value. After a failed compile the shader
// is still returned, and the ASSERT on the link status in SetUp then stops the test.
GLuint CompileShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// Gives each test its own context and program. A test hands blocks to Compare, which decodes them
// with the project's decoder and, through DecodeOnMesa, with the driver, and then matches the two
// images.
class ETC2Mesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RequireGlesDisplay();
        std::string error;
        m_Context = gles::CreateContext(3, 0, 0, error);
        ASSERT_NE(m_Context, nullptr) << error;
        // The GL calls below, and those in DecodeOnMesa, act on whichever context is current, so
        // this has to come first.
        ASSERT_TRUE(gles::MakeCurrent(m_Context));
        // Builds one triangle from the vertex index alone, without a vertex buffer. Indices 0, 1
        // and 2 give (-1,-1), (3,-1) and (-1,3), which covers the whole viewport with no diagonal
        // seam.
        const char* vertex = "#version 300 es\n"
                             "void main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1),"
                             " float((gl_VertexID & 2) * 2 - 1)); gl_Position = vec4(p, 0.0, 1.0); }\n";
        // Fragment coordinates lie at pixel centres, so (5.5, 2.5) truncates to texel (5, 2). Each
        // pixel takes exactly one texel, with no filtering, and image row 0 lands in framebuffer
        // row 0.
        const char* fragment = "#version 300 es\n"
                               "precision highp float; uniform highp sampler2D tex; out vec4 color;\n"
                               "void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";
        m_Program = glCreateProgram();
        glAttachShader(m_Program, CompileShader(GL_VERTEX_SHADER, vertex));
        glAttachShader(m_Program, CompileShader(GL_FRAGMENT_SHADER, fragment));
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
    }

    void TearDown() override
    {
        // googletest calls TearDown even after a fatal failure in SetUp, so the context may be
        // null here. The program is deleted while its context is still current, and the context is
        // released before it is destroyed.
        if (m_Context)
        {
            glDeleteProgram(m_Program);
            gles::ReleaseCurrent();
            gles::DestroyContext(m_Context);
        }
    }

    // Mesa's decode of the image, rows first row first, 4 bytes a pixel.
    std::vector<uint8_t> DecodeOnMesa(int format, int width, int height, const std::vector<uint8_t>& data)
    {
        // Formats other than the first two fall through to the EAC one, so callers must pass one
        // of the three ETC2 formats.
        const GLenum internal = format == kTexFormatETC2_RGB     ? GL_COMPRESSED_RGB8_ETC2
                                : format == kTexFormatETC2_RGBA1 ? GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2
                                                                 : GL_COMPRESSED_RGBA8_ETC2_EAC;
        GLuint texture = 0, framebuffer = 0, renderbuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minification filter expects mipmaps. With level 0 alone, the texture would
        // be incomplete and its fetches would not return the decoded texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // GL requires the byte count to match the format and size exactly, counting partial blocks
        // as whole ones. A wrong length raises an error, which the next check reports.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, static_cast<GLsizei>(data.size()),
                               data.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // Eight bits a channel match the decoder's output, so a value such as 200 passes through
        // the shader as 200 / 255 and is stored as 200 again.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, width, height);
        glUseProgram(m_Program);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reading starts at the framebuffer's row 0, where the shader put the image's first row,
        // so no flip is needed before comparing.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        glDeleteTextures(1, &texture);
        return pixels;
    }

    void Compare(int format, int width, int height, const std::vector<uint8_t>& data, const std::string& what)
    {
        // The fill makes a pixel the decoder skipped read as 205 in every channel, where a zeroed
        // buffer could pass for black.
        std::vector<uint8_t> ours(static_cast<size_t>(width) * height * 4, 0xCD);
        // The size is passed twice, so the output has the image's own dimensions, tightly packed.
        // A failed ASSERT leaves just this function; the calling test goes on to its next case.
        ASSERT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), data.size(), width, height,
                                                  ours.data()));
        const std::vector<uint8_t> mesa = DecodeOnMesa(format, width, height, data);
        int shown = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* a = ours.data() + (y * width + x) * 4;
                const uint8_t* b = mesa.data() + (y * width + x) * 4;
                // The match is exact in all four channels, with no tolerance. At most eight
                // differing pixels are printed, and shown counts mismatches alone because && skips
                // it for equal pixels.
                if (std::memcmp(a, b, 4) != 0 && shown++ < 8)
                    ADD_FAILURE() << what << " format " << format << " pixel " << x << "," << y << ": ours " << int(a[0])
                                  << " " << int(a[1]) << " " << int(a[2]) << " " << int(a[3]) << ", Mesa " << int(b[0])
                                  << " " << int(b[1]) << " " << int(b[2]) << " " << int(b[3]);
            }
    }

    gles::Context* m_Context = nullptr;
    GLuint m_Program = 0;
};

std::vector<uint8_t> RandomBlocks(size_t bytes, uint32_t seed)
{
    // The same seed gives the same bytes, so a failing case can be rebuilt from its seed. Each
    // draw supplies one byte, its lowest eight bits.
    std::mt19937 random(seed);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}
}

TEST_F(ETC2Mesa, RandomBlocks)
{
    // 32 x 32: 64 blocks of random bits reach every mode (individual, differential, T, H, planar).
    for (int format : {kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8})
        for (uint32_t seed : {1u, 2u, 3u})
            Compare(format, 32, 32, RandomBlocks(CalculateImageSize(32, 32, format), seed * 100 + format),
                    "random seed " + std::to_string(seed));
}

TEST_F(ETC2Mesa, HandBuiltBlocks)
{
    // One block of each mode for the colour part, and EAC alpha blocks with multiplier 0 and a
    // large one, laid out as a 16 x 8 image.
    const uint8_t colour[8][8] = {
        {0x12, 0x34, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00},   // individual, table 0, indices 0
        {0x82, 0x84, 0x86, 0xE7, 0xF0, 0x0F, 0xA5, 0x5A},   // differential, flipped
        {0xF8, 0x84, 0x86, 0x02, 0x12, 0x34, 0x56, 0x78},   // red overflows: T
        {0x83, 0xFC, 0x86, 0x06, 0xFF, 0x00, 0xFF, 0x00},   // green overflows: H
        {0x83, 0x84, 0xFC, 0x03, 0x9A, 0xBC, 0xDE, 0xF1},   // blue overflows: planar
        {0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF},   // differential, all indices 3
        {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0xFF, 0xFF},   // clamping at the top
        {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},   // individual, clamping at 0
    };
    const uint8_t alpha[2][8] = {{0x7B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                 {0x80, 0xF3, 0x05, 0x39, 0x77, 0x01, 0xFA, 0xC8}};
    std::vector<uint8_t> rgb, rgba8;
    // The blocks fill the image in rows of four, so a reported pixel can be traced to its block:
    // pixel 9,5 is column 9 / 4 = 2, row 5 / 4 = 1, hence block 1 * 4 + 2 = 6.
    for (int b = 0; b < 8; ++b)
    {
        rgb.insert(rgb.end(), colour[b], colour[b] + 8);
        // An RGBA8 block is 16 bytes, the alpha half before the colour half. The two alpha blocks
        // alternate, so even colour blocks get the first and odd ones the second.
        rgba8.insert(rgba8.end(), alpha[b % 2], alpha[b % 2] + 8);
        rgba8.insert(rgba8.end(), colour[b], colour[b] + 8);
    }
    Compare(kTexFormatETC2_RGB, 16, 8, rgb, "hand-built");
    // The same bytes take another meaning here: the bit that selects differential mode in the RGB
    // format marks a block as opaque in this one. The blocks labelled individual have it clear, so
    // they exercise the punch-through path.
    Compare(kTexFormatETC2_RGBA1, 16, 8, rgb, "hand-built");
    Compare(kTexFormatETC2_RGBA8, 16, 8, rgba8, "hand-built");
}

TEST_F(ETC2Mesa, SizesOutsideWholeBlocks)
{
    for (int format : {kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8})
        for (int size : {6, 1, 2, 13})
        {
            // Partial blocks are stored whole, so the count rounds up in both directions: 13 gives
            // 4 x 4 = 16 blocks, 6 gives 4, and 1 and 2 give 1. Texels past the image edge must be
            // dropped without spilling into the next row of the output.
            const size_t blocks = static_cast<size_t>((size + 3) / 4) * ((size + 3) / 4);
            Compare(format, size, size, RandomBlocks(blocks * (format == kTexFormatETC2_RGBA8 ? 16 : 8), size + format),
                    std::to_string(size) + " x " + std::to_string(size));
        }
}
