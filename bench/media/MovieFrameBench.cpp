// A movie picture decoded and uploaded into a texture (the video player's and the movie view's
// per-frame work) against decoding alone, on the demo's 568 x 320 movie.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gles/GlesPlatform.h"
#include "platform/media/MovieDecoder.h"

namespace
{
std::unique_ptr<media::MovieDecoder> OpenMovie(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(MOVRA_BENCH_MOVIE, error);
    if (!decoder)
        state.SkipWithError(("cannot open the movie: " + error).c_str());
    return decoder;
}

// The next picture, from the start again after the last.
void NextPicture(media::MovieDecoder& decoder, std::vector<uint8_t>& picture)
{
    double time = 0.0;
    if (!decoder.ReadVideoFrame(picture, time))
    {
        decoder.Seek(0.0);
        decoder.ReadVideoFrame(picture, time);
    }
}

void BM_MovieFrameDecode(benchmark::State& state)
{
    std::unique_ptr<media::MovieDecoder> decoder = OpenMovie(state);
    if (!decoder)
        return;
    std::vector<uint8_t> picture;
    for (auto _ : state)
    {
        NextPicture(*decoder, picture);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_MovieFrameDecode)->Unit(benchmark::kMicrosecond);

void BM_MovieFrameDecodeAndUpload(benchmark::State& state)
{
    std::string error;
    if (!gles::OpenDisplay(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    gles::Context* context = gles::CreateContext(3, 64, 64, error);
    if (context == nullptr || !gles::MakeCurrent(context))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<media::MovieDecoder> decoder = OpenMovie(state);
    if (decoder)
    {
        const int width = decoder->Width();
        const int height = decoder->Height();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        std::vector<uint8_t> picture;
        for (auto _ : state)
        {
            NextPicture(*decoder, picture);
            // The device takes R, G, B, A: the bytes are swapped as the player does.
            for (size_t i = 0; i + 3 < picture.size(); i += 4)
                std::swap(picture[i], picture[i + 2]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
            glFinish();
        }
        glDeleteTextures(1, &texture);
    }
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}
BENCHMARK(BM_MovieFrameDecodeAndUpload)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
