// The image layer's hot paths against plain copies of the same bytes, and the ETC2 decoder
// against Mesa's own decode of the same blocks (upload, draw, read back).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/ImageReference.h"
#include "platform/gles/GlesPlatform.h"

namespace
{
// Times pixel conversion, mip chain generation and ETC2 decoding, each beside a reference. The
// conversion and the mip chain are set against memcpy of as many bytes as they write, which shows
// how far they are from plain memory speed. The ETC2 decoder is set against the GL driver, which
// gets the same blocks and has to return the decoded pixels to memory. All input comes from one
// fixed-seed generator, so paired benchmarks work on equal data and runs can be compared.
const int kSide = 1024;

std::vector<uint8_t> RandomBytes(size_t count)
{
    // The fixed seed makes every call with the same count return the same bytes. Each byte is the
    // low 8 bits of one 32-bit draw.
    std::mt19937 random(1);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

void BM_ConvertARGB32ToRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> source = RandomBytes(kSide * kSide * 4), destination(kSide * kSide * 4);
    // Both views use a row stride of 1,024 * 4 = 4,096 bytes, so rows are tightly packed and the
    // whole image is 4,194,304 bytes.
    const ImageReference from(kSide, kSide, kSide * 4, kTexFormatARGB32, source.data());
    const ImageReference to(kSide, kSide, kSide * 4, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        to.BlitImage(from);
        benchmark::DoNotOptimize(destination.data());
    }
    // The cast keeps the product in 64 bits: 512 iterations already make 2,147,483,648 bytes, one
    // more than a 32-bit int holds.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_ConvertARGB32ToRGBA32);

void BM_MemcpyImage(benchmark::State& state)
{
    std::vector<uint8_t> source = RandomBytes(kSide * kSide * 4), destination(kSide * kSide * 4);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_MemcpyImage);

void BM_BilinearMipChain(benchmark::State& state)
{
    // One buffer holds every level, largest first. Level 0 is filled here and the smaller levels
    // are generated behind it, so no reset is needed between iterations.
    std::vector<uint8_t> chain(CalculateFullMipChainSize(kSide, kSide, kTexFormatARGB32));
    const std::vector<uint8_t> top = RandomBytes(kSide * kSide * 4);
    std::memcpy(chain.data(), top.data(), top.size());
    for (auto _ : state)
    {
        GenerateMipChain(chain.data(), kSide, kSide, 1, kTexFormatARGB32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_BilinearMipChain);

// The bytes the chain writes below level 0, copied.
void BM_MemcpyMipChain(benchmark::State& state)
{
    // Level 0 is subtracted because the chain only reads it. With tightly packed levels from 512 x
    // 512 down to 1 x 1 this leaves 349,525 pixels, or 1,398,100 bytes.
    const size_t levels = CalculateFullMipChainSize(kSide, kSide, kTexFormatARGB32) - size_t(kSide) * kSide * 4;
    std::vector<uint8_t> source = RandomBytes(levels), destination(levels);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), levels);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_MemcpyMipChain);

// A multiple of 4, so the image divides into whole 4 x 4 blocks: 64 x 64 of them, at 16 bytes
// each, make 65,536 bytes.
const int kEtcSide = 256;

void BM_ETC2DecodeOurs(benchmark::State& state)
{
    // Random bytes serve as blocks because every bit pattern decodes to something, and they mix
    // the block modes within one image.
    const std::vector<uint8_t> blocks = RandomBytes(CalculateImageSize(kEtcSide, kEtcSide, kTexFormatETC2_RGBA8));
    std::vector<uint8_t> rgba(kEtcSide * kEtcSide * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, kEtcSide, kEtcSide, blocks.data(), blocks.size(), kEtcSide,
                                      kEtcSide, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ETC2DecodeOurs)->Unit(benchmark::kMicrosecond);

// Mesa on llvmpipe: upload the blocks, fetch every texel into an RGBA8 framebuffer, read back.
void BM_ETC2DecodeMesa(benchmark::State& state)
{
    std::string error;
    gles::Context* context = nullptr;
    // Each step runs only if the one before it succeeded, so the context is never made current
    // when its creation failed.
    if (!gles::OpenDisplay(error) || !(context = gles::CreateContext(3, 0, 0, error)) || !gles::MakeCurrent(context))
    {
        state.SkipWithError(("no OpenGL ES 3 context: " + error).c_str());
        return;
    }
    // Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3). That single triangle covers the
    // whole viewport and needs no vertex buffer.
    const char* vertex = "#version 300 es\nvoid main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1),"
                         " float((gl_VertexID & 2) * 2 - 1)); gl_Position = vec4(p, 0.0, 1.0); }\n";
    // texelFetch reads the texel at the pixel's own coordinates without filtering, so each pixel
    // receives exactly one decoded texel.
    const char* fragment = "#version 300 es\nprecision highp float; uniform highp sampler2D tex; out vec4 color;\n"
                           "void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";
    const GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
    GLuint renderbuffer = 0, framebuffer = 0, texture = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kEtcSide, kEtcSide);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glViewport(0, 0, kEtcSide, kEtcSide);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would
    // be incomplete and would not return its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const std::vector<uint8_t> blocks = RandomBytes(CalculateImageSize(kEtcSide, kEtcSide, kTexFormatETC2_RGBA8));
    std::vector<uint8_t> rgba(kEtcSide * kEtcSide * 4);
    for (auto _ : state)
    {
        // Uploaded again on every pass, so that the driver cannot reuse texels decoded earlier.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, kEtcSide, kEtcSide, 0,
                               static_cast<GLsizei>(blocks.size()), blocks.data());
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Reading into client memory waits for the draw to finish, so the iteration includes the
        // decoding and not merely the queued commands.
        glReadPixels(0, 0, kEtcSide, kEtcSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteProgram(program);
    // GL objects are deleted while the context is still current; then it is released, and only
    // after that destroyed.
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}
BENCHMARK(BM_ETC2DecodeMesa)->Unit(benchmark::kMicrosecond);
}
