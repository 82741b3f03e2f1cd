#pragma once
// Format tables of the OpenGL ES 3.0 device: render-texture and depth formats to sized
// internal formats, internal formats to the (format, type) pair of storage and read-back
// calls, the default framebuffer's bit depths to an internal format, and the per-engine-
// format texture upload table with its fallbacks.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"

GLenum RenderTextureInternalFormatGLES30(int format);
GLenum DepthInternalFormatGLES30(int depthFormat);
GLenum StencilInternalFormatGLES30(int depthFormat);
// Type in the upper 32 bits, format in the lower; 0 for an unknown internal format.
uint64_t TransferFormatGLES30(GLenum internalFormat);
// The internal format of the bound framebuffer's colour bits.
GLenum BackBufferInternalFormatGLES30();
GLenum InternalFormatForColorBitsGLES30(int red, int green, int blue, int alpha);
// Whether the internal format holds stencil (packed depth-stencil formats).
bool InternalFormatHasStencilGLES30(GLenum internalFormat);
bool IsIntegerInternalFormatGLES30(GLenum internalFormat);
// Colour channels of a render-target internal format; 0 for the formats without a count.
int InternalFormatChannelCountGLES30(GLenum internalFormat);

enum TextureFormatKindGLES30
{
    kTexFormatKindNone = 0,
    kTexFormatKindUpload = 1,
    kTexFormatKindConvert = 2,
    kTexFormatKindCompressed = 3,
};

struct TextureFormatRowGLES30
{
    int kind;
    GLenum internalFormat;
    GLenum srgbInternalFormat;
    GLenum format;
    GLenum type;
    int convertTo;
};

enum { kTextureFormatCountGLES30 = 60 };

// The row of an engine texture format (formats outside 0..59 give an empty row).
const TextureFormatRowGLES30& TextureFormatTableGLES30(int format);
bool IsCompressedFormatGLES30(int format);
// "PVRTC", "DXT", "ETC1", "ATC", "ETC2", "EAC" or "UNKNOWN".
const char* GetCompressedFormatFamilyName(int format);
// Byte size of one level of an engine texture format, also for the ETC2, EAC and ASTC
// formats the image module does not list; 0 for formats without a size.
size_t ImageSizeGLES30(int width, int height, int format);
// The internal format of an upload of that format and colour space (the sRGB column only
// for formats 3, 4, 10, 11 and 12 in colour spaces 1 and 2).
GLenum UploadInternalFormatGLES30(int format, int colorSpace);
