#pragma once
// The frame recording of the OpenGL ES devices: with MOVRA_FRAME_RECORD naming
// a file, every program handed to the driver (its shaders' final texts,
// attribute locations, feedback varyings, or the binary it was loaded from),
// every texture level and render buffer made (sizes, formats, bytes uploaded),
// every buffer store with the bytes written into it, each draw and clear with its program, target, vertex set-up
// and blend/depth state, and each present go to the file as they happen, so
// that a replay program can do the same driver work without the engine.
//
// The device layer reaches these calls through the wrappers below: once the GL
// headers are in, each recorded entry point's name is a macro for a wrapper
// that records when a recording is open (one branch otherwise) and then calls
// the driver. Entry points called through the entry-point table are recorded by
// hand with the Record* functions.
//
// The file is text, one record a line of space-separated fields (numbers in
// decimal); a record with a payload gives its byte count last and the bytes
// follow its line, then a line feed:
//   movra-frame-record 1
//   shader NAME TYPE BYTES            + source text
//   program NAME source LINKED ATTRIBUTES VARYINGS MODE SHADER...
//   program NAME binary LINKED ATTRIBUTES FORMAT BYTES VERTEXBYTES
//   FRAGMENTBYTES attribute LOCATION NAME           (ATTRIBUTES of them after a
//   program line) varying NAME                      (VARYINGS of them after the
//   attributes) (a binary program's three payloads after its attributes: the
//   binary, then the vertex and fragment texts it was built from, each followed
//   by a line feed) texture NAME TARGET LEVEL INTERNAL WIDTH HEIGHT DEPTH
//   FORMAT TYPE COMPRESSED BYTES texstorage NAME TARGET LEVELS INTERNAL WIDTH
//   HEIGHT DEPTH texsub NAME TARGET LEVEL WIDTH HEIGHT DEPTH FORMAT TYPE
//   COMPRESSED BYTES renderbuffer NAME INTERNAL WIDTH HEIGHT SAMPLES attach
//   FRAMEBUFFER ATTACHMENT KIND(0 none, 1 texture, 2 render buffer) TARGET NAME
//   LEVEL LAYER buffer NAME TARGET SIZE USAGE DATA (a new store; DATA 1: the SIZE
//   bytes uploaded with it follow as a payload) bufsub NAME TARGET OFFSET SIZE
//   (+ the SIZE bytes written by a sub-upload, or into a write mapping before it
//   was unmapped) draw PROGRAM FRAMEBUFFER MODE FIRST COUNT
//   INDEXTYPE INDEXBUFFER INDEXOFFSET INSTANCES
//        STATE(20 numbers) ARRAYS [LOCATION SIZE TYPE NORMALIZED STRIDE BUFFER
//        OFFSET DIVISOR]...
//   clear FRAMEBUFFER MASK
//   blit READFRAMEBUFFER DRAWFRAMEBUFFER READCOLOUR(0 none, 1 the colour
//        attachment) SRCX0 SRCY0 SRCX1 SRCY1 DSTX0 DSTY0 DSTX1 DSTY1 MASK FILTER
//   samplers PROGRAM COUNT [NAME UNIT TARGET TEXTURE MINFILTER MAGFILTER WRAPS
//        WRAPT WRAPR COMPAREMODE COMPAREFUNC BASELEVEL MAXLEVEL]...
//                                     (the textures the next draws sample: written
//                                     before a draw whose set differs from the
//                                     last one written)
//   uniforms PROGRAM COUNT [NAME TYPE VALUE...]...
//                                     (the values of the program's plain uniforms,
//                                     as many as the type has components; written
//                                     like the samplers record)
//   mipmap TEXTURE TARGET             (levels generated from the base level)
//   readpixels FRAMEBUFFER WIDTH HEIGHT
//   delete KIND NAME...               (KIND: shader, program, texture,
//   renderbuffer, framebuffer,
//                                     buffer)
//   clientarray LOCATION BYTES        (+ the bytes the next draw's client-side
//                                     array at the location reads from its start)
//   clientindices BYTES               (+ the next draw's client-side indices)
//   present WIDTH HEIGHT
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <cstddef>

namespace gles_record
{
// True while a recording is open: set at start-up when MOVRA_FRAME_RECORD names
// a file that could be made, false again once a write fails.
extern bool g_Active;

// Opens a recording at the path (replacing the open one); an empty path or
// nullptr closes it. Answers whether a recording is open. Start-up opens
// MOVRA_FRAME_RECORD's file this way.
bool OpenRecording(const char* path);

void RecordDraw(GLenum mode, GLint first, GLsizei count, GLenum indexType, const void* indices, GLsizei instances);
void RecordClear(GLbitfield mask);
void RecordBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,
                           GLint dstY1, GLbitfield mask, GLenum filter);
void RecordGenerateMipmap(GLenum target);
void RecordReadPixels(GLsizei width, GLsizei height);
void RecordTexImage(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                    GLenum format, GLenum type, bool compressed, size_t bytes);
void RecordTexStorage(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height,
                      GLsizei depth);
void RecordTexSubImage(GLenum target, GLint level, GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                       GLenum type, bool compressed, size_t bytes);
void RecordRenderbufferStorage(GLenum internalFormat, GLsizei width, GLsizei height, GLsizei samples);
// A framebuffer's attachments changed: they are recorded again before its next
// draw or clear.
void RecordAttachmentsChanged(GLenum target);
void RecordBufferData(GLenum target, GLsizeiptr size, GLenum usage, const void* data);
void RecordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
// A write mapping is recorded when it is unmapped, with what was written into it.
void RecordMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access, void* mapped);
void RecordUnmapBuffer(GLenum target);
void RecordShaderCompiled(GLuint shader);
void RecordProgramLinked(GLuint program);
// A program loaded from a binary, with the texts it was built from (so that a
// replay on another driver, or without the cache, can build it).
void RecordProgramBinary(GLuint program, GLenum format, const void* binary, GLsizei length, const char* vertexText,
                         const char* fragmentText);
void RecordPresent(int width, int height);
// Objects deleted: kind is one of the names the delete record lists.
void RecordDelete(const char* kind, GLsizei count, const GLuint* names);

// The bytes an upload of that size, format and type reads with rows packed
// tightly.
size_t UploadBytes(GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type);

inline void DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (g_Active) [[unlikely]]
        RecordDraw(mode, first, count, 0, nullptr, 1);
    ::glDrawArrays(mode, first, count);
}
inline void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (g_Active) [[unlikely]]
        RecordDraw(mode, 0, count, type, indices, 1);
    ::glDrawElements(mode, count, type, indices);
}
inline void DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices)
{
    if (g_Active) [[unlikely]]
        RecordDraw(mode, 0, count, type, indices, 1);
    ::glDrawRangeElements(mode, start, end, count, type, indices);
}
inline void DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    if (g_Active) [[unlikely]]
        RecordDraw(mode, first, count, 0, nullptr, instances);
    ::glDrawArraysInstanced(mode, first, count, instances);
}
inline void DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances)
{
    if (g_Active) [[unlikely]]
        RecordDraw(mode, 0, count, type, indices, instances);
    ::glDrawElementsInstanced(mode, count, type, indices, instances);
}
inline void Clear(GLbitfield mask)
{
    if (g_Active) [[unlikely]]
        RecordClear(mask);
    ::glClear(mask);
}
inline void BlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,
                            GLint dstY1, GLbitfield mask, GLenum filter)
{
    if (g_Active) [[unlikely]]
        RecordBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
    ::glBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}
inline void GenerateMipmap(GLenum target)
{
    if (g_Active) [[unlikely]]
        RecordGenerateMipmap(target);
    ::glGenerateMipmap(target);
}
inline void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    if (g_Active) [[unlikely]]
        RecordReadPixels(width, height);
    ::glReadPixels(x, y, width, height, format, type, pixels);
}
inline void TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels)
{
    if (g_Active) [[unlikely]]
        RecordTexImage(target, level, static_cast<GLenum>(internalFormat), width, height, 1, format, type, false,
                       pixels ? UploadBytes(width, height, 1, format, type) : 0);
    ::glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}
inline void TexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                       GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (g_Active) [[unlikely]]
        RecordTexImage(target, level, static_cast<GLenum>(internalFormat), width, height, depth, format, type, false,
                       pixels ? UploadBytes(width, height, depth, format, type) : 0);
    ::glTexImage3D(target, level, internalFormat, width, height, depth, border, format, type, pixels);
}
inline void CompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLsizei bytes, const void* data)
{
    if (g_Active) [[unlikely]]
        RecordTexImage(target, level, internalFormat, width, height, 1, 0, 0, true, static_cast<size_t>(bytes));
    ::glCompressedTexImage2D(target, level, internalFormat, width, height, border, bytes, data);
}
inline void TexStorage2D(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height)
{
    if (g_Active) [[unlikely]]
        RecordTexStorage(target, levels, internalFormat, width, height, 1);
    ::glTexStorage2D(target, levels, internalFormat, width, height);
}
inline void TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                          GLenum type, const void* pixels)
{
    if (g_Active) [[unlikely]]
        RecordTexSubImage(target, level, width, height, 1, format, type, false,
                          UploadBytes(width, height, 1, format, type));
    ::glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}
inline void CompressedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                    GLenum format, GLsizei bytes, const void* data)
{
    if (g_Active) [[unlikely]]
        RecordTexSubImage(target, level, width, height, 1, format, 0, true, static_cast<size_t>(bytes));
    ::glCompressedTexSubImage2D(target, level, x, y, width, height, format, bytes, data);
}
inline void RenderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height)
{
    ::glRenderbufferStorage(target, internalFormat, width, height);
    if (g_Active) [[unlikely]]
        RecordRenderbufferStorage(internalFormat, width, height, 0);
}
inline void RenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width,
                                           GLsizei height)
{
    ::glRenderbufferStorageMultisample(target, samples, internalFormat, width, height);
    if (g_Active) [[unlikely]]
        RecordRenderbufferStorage(internalFormat, width, height, samples);
}
inline void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level)
{
    ::glFramebufferTexture2D(target, attachment, textureTarget, texture, level);
    if (g_Active) [[unlikely]]
        RecordAttachmentsChanged(target);
}
inline void FramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer)
{
    ::glFramebufferTextureLayer(target, attachment, texture, level, layer);
    if (g_Active) [[unlikely]]
        RecordAttachmentsChanged(target);
}
inline void FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer)
{
    ::glFramebufferRenderbuffer(target, attachment, renderbufferTarget, renderbuffer);
    if (g_Active) [[unlikely]]
        RecordAttachmentsChanged(target);
}
inline void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    if (g_Active) [[unlikely]]
        RecordBufferData(target, size, usage, data);
    ::glBufferData(target, size, data, usage);
}
inline void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    if (g_Active) [[unlikely]]
        RecordBufferSubData(target, offset, size, data);
    ::glBufferSubData(target, offset, size, data);
}
inline void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    void* mapped = ::glMapBufferRange(target, offset, length, access);
    if (g_Active) [[unlikely]]
        RecordMapBufferRange(target, offset, length, access, mapped);
    return mapped;
}
inline GLboolean UnmapBuffer(GLenum target)
{
    if (g_Active) [[unlikely]]
        RecordUnmapBuffer(target);
    return ::glUnmapBuffer(target);
}
inline void DeleteTextures(GLsizei count, const GLuint* names)
{
    if (g_Active) [[unlikely]]
        RecordDelete("texture", count, names);
    ::glDeleteTextures(count, names);
}
inline void DeleteBuffers(GLsizei count, const GLuint* names)
{
    if (g_Active) [[unlikely]]
        RecordDelete("buffer", count, names);
    ::glDeleteBuffers(count, names);
}
inline void DeleteRenderbuffers(GLsizei count, const GLuint* names)
{
    if (g_Active) [[unlikely]]
        RecordDelete("renderbuffer", count, names);
    ::glDeleteRenderbuffers(count, names);
}
inline void DeleteFramebuffers(GLsizei count, const GLuint* names)
{
    if (g_Active) [[unlikely]]
        RecordDelete("framebuffer", count, names);
    ::glDeleteFramebuffers(count, names);
}
inline void DeleteProgram(GLuint program)
{
    if (g_Active) [[unlikely]]
        RecordDelete("program", 1, &program);
    ::glDeleteProgram(program);
}
inline void DeleteShader(GLuint shader)
{
    if (g_Active) [[unlikely]]
        RecordDelete("shader", 1, &shader);
    ::glDeleteShader(shader);
}
inline void CompileShader(GLuint shader)
{
    ::glCompileShader(shader);
    if (g_Active) [[unlikely]]
        RecordShaderCompiled(shader);
}
inline void LinkProgram(GLuint program)
{
    ::glLinkProgram(program);
    if (g_Active) [[unlikely]]
        RecordProgramLinked(program);
}
} // namespace gles_record

#define glDrawArrays(...) gles_record::DrawArrays(__VA_ARGS__)
#define glDrawElements(...) gles_record::DrawElements(__VA_ARGS__)
#define glDrawRangeElements(...) gles_record::DrawRangeElements(__VA_ARGS__)
#define glDrawArraysInstanced(...) gles_record::DrawArraysInstanced(__VA_ARGS__)
#define glDrawElementsInstanced(...) gles_record::DrawElementsInstanced(__VA_ARGS__)
#define glClear(...) gles_record::Clear(__VA_ARGS__)
#define glBlitFramebuffer(...) gles_record::BlitFramebuffer(__VA_ARGS__)
#define glGenerateMipmap(...) gles_record::GenerateMipmap(__VA_ARGS__)
#define glReadPixels(...) gles_record::ReadPixels(__VA_ARGS__)
#define glTexImage2D(...) gles_record::TexImage2D(__VA_ARGS__)
#define glTexImage3D(...) gles_record::TexImage3D(__VA_ARGS__)
#define glCompressedTexImage2D(...) gles_record::CompressedTexImage2D(__VA_ARGS__)
#define glTexStorage2D(...) gles_record::TexStorage2D(__VA_ARGS__)
#define glTexSubImage2D(...) gles_record::TexSubImage2D(__VA_ARGS__)
#define glCompressedTexSubImage2D(...) gles_record::CompressedTexSubImage2D(__VA_ARGS__)
#define glRenderbufferStorage(...) gles_record::RenderbufferStorage(__VA_ARGS__)
#define glRenderbufferStorageMultisample(...) gles_record::RenderbufferStorageMultisample(__VA_ARGS__)
#define glFramebufferTexture2D(...) gles_record::FramebufferTexture2D(__VA_ARGS__)
#define glFramebufferTextureLayer(...) gles_record::FramebufferTextureLayer(__VA_ARGS__)
#define glFramebufferRenderbuffer(...) gles_record::FramebufferRenderbuffer(__VA_ARGS__)
#define glBufferData(...) gles_record::BufferData(__VA_ARGS__)
#define glBufferSubData(...) gles_record::BufferSubData(__VA_ARGS__)
#define glMapBufferRange(...) gles_record::MapBufferRange(__VA_ARGS__)
#define glUnmapBuffer(...) gles_record::UnmapBuffer(__VA_ARGS__)
#define glDeleteTextures(...) gles_record::DeleteTextures(__VA_ARGS__)
#define glDeleteBuffers(...) gles_record::DeleteBuffers(__VA_ARGS__)
#define glDeleteRenderbuffers(...) gles_record::DeleteRenderbuffers(__VA_ARGS__)
#define glDeleteFramebuffers(...) gles_record::DeleteFramebuffers(__VA_ARGS__)
#define glDeleteProgram(...) gles_record::DeleteProgram(__VA_ARGS__)
#define glDeleteShader(...) gles_record::DeleteShader(__VA_ARGS__)
#define glCompileShader(...) gles_record::CompileShader(__VA_ARGS__)
#define glLinkProgram(...) gles_record::LinkProgram(__VA_ARGS__)
