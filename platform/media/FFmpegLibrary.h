/*
 * Turns one list of library and function pairs into the members of a table and, in the loader,
 * into the code that fills them, so the two cannot drift apart. A newly needed function is added
 * to the list once, under the library that exports it, and is then called through the table. Code
 * that starts movie work calls Load and must handle null; code that only releases what such work
 * made can use IfLoaded. No call replaces or withdraws a published table, so callers may keep the
 * pointer.
 */
#pragma once
// FFmpeg's five libraries, opened with dlopen the first time a movie is played or recorded and
// called through one table: a run that plays no movie never loads them (nor the codecs they
// pull in). FFmpeg's headers give the types only; nothing links the libraries.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

// Every function the media layer calls, with the library that holds it.
#define MOVRA_FFMPEG_FUNCTIONS(X)                                                                                \
    X(avutil, av_frame_alloc)                                                                                    \
    X(avutil, av_frame_free)                                                                                     \
    X(avutil, av_frame_unref)                                                                                    \
    X(avutil, av_frame_get_buffer)                                                                               \
    X(avutil, av_frame_make_writable)                                                                            \
    X(avutil, av_strerror)                                                                                       \
    X(avutil, av_log_set_level)                                                                                  \
    X(avutil, av_rescale_q)                                                                                      \
    X(avutil, av_channel_layout_default)                                                                         \
    X(avutil, av_channel_layout_copy)                                                                            \
    X(avutil, av_channel_layout_uninit)                                                                          \
    X(avutil, av_opt_set)                                                                                        \
    X(swresample, swr_alloc_set_opts2)                                                                           \
    X(swresample, swr_init)                                                                                      \
    X(swresample, swr_convert)                                                                                   \
    X(swresample, swr_free)                                                                                      \
    X(swscale, sws_getContext)                                                                                   \
    X(swscale, sws_scale)                                                                                        \
    X(swscale, sws_freeContext)                                                                                  \
    X(avcodec, avcodec_find_decoder)                                                                             \
    X(avcodec, avcodec_find_encoder)                                                                             \
    X(avcodec, avcodec_alloc_context3)                                                                           \
    X(avcodec, avcodec_free_context)                                                                             \
    X(avcodec, avcodec_parameters_to_context)                                                                    \
    X(avcodec, avcodec_parameters_from_context)                                                                  \
    X(avcodec, avcodec_open2)                                                                                    \
    X(avcodec, avcodec_send_packet)                                                                              \
    X(avcodec, avcodec_receive_frame)                                                                            \
    X(avcodec, avcodec_send_frame)                                                                               \
    X(avcodec, avcodec_receive_packet)                                                                           \
    X(avcodec, avcodec_flush_buffers)                                                                            \
    X(avcodec, av_packet_alloc)                                                                                  \
    X(avcodec, av_packet_free)                                                                                   \
    X(avcodec, av_packet_unref)                                                                                  \
    X(avcodec, av_packet_rescale_ts)                                                                             \
    X(avformat, avformat_open_input)                                                                             \
    X(avformat, avformat_find_stream_info)                                                                       \
    X(avformat, avformat_close_input)                                                                            \
    X(avformat, av_find_best_stream)                                                                             \
    X(avformat, av_read_frame)                                                                                   \
    X(avformat, av_seek_frame)                                                                                   \
    X(avformat, avformat_alloc_output_context2)                                                                  \
    X(avformat, avformat_free_context)                                                                           \
    X(avformat, avformat_new_stream)                                                                             \
    X(avformat, avformat_write_header)                                                                           \
    X(avformat, av_interleaved_write_frame)                                                                      \
    X(avformat, av_write_trailer)                                                                                \
    X(avformat, avio_open)                                                                                       \
    X(avformat, avio_closep)

namespace ffmpeg
{
// One function pointer for each entry of the list, named like the FFmpeg function it holds, so
// f.av_frame_alloc() reads like the plain call. A table from Load or IfLoaded has every member
// set, because it is published only after all lookups succeeded; callers need no null check per
// member. A function that is not in the list would still compile when called directly, since the
// headers declare it, but would leave an undefined symbol at link time. Inline helpers such as
// av_q2d need no entry, as they are compiled into the caller.
struct Functions
{
// The pointer type comes from FFmpeg's own declaration, so a changed signature in the headers
// reaches the table and its callers at compile time. X(avutil, av_frame_alloc), for example,
// becomes a member av_frame_alloc of type AVFrame* (*)(). The leading :: names the global function
// rather than the member being declared. Taking the address inside decltype is never evaluated, so
// it adds no reference to the library's symbol. The library argument is unused here; the loader
// needs it to choose the handle to search.
#define MOVRA_FFMPEG_MEMBER(library, name) decltype(&::name) name;
    // Members follow the order of the list, but nothing depends on that order: the loader expands
    // the same list and assigns by name. The members have no initialisers, so a table object has
    // to be created with {} to start out as null pointers, as the loader's is.
    MOVRA_FFMPEG_FUNCTIONS(MOVRA_FFMPEG_MEMBER)
#undef MOVRA_FFMPEG_MEMBER
};

// The table, opening the libraries on the first call (any thread; later calls are one atomic
// read). Null when a library or one of its functions is missing; the reason ("cannot load
// libavcodec.so.59: ...") goes to error. A failed load is not retried.
const Functions* Load(std::string* error = nullptr);
// The table when a movie has loaded the libraries already; never loads them.
const Functions* IfLoaded();
// FFmpeg's text for an error code.
std::string ErrorText(const Functions& f, int code);
} // namespace ffmpeg
