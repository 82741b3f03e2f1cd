/*
 * Translates the engine's texture, render-texture and depth format numbers into GL enums and works
 * out the byte size of image levels. Constant arrays, a row table built on first use and a few
 * switches hold the answers, so the lookups share no changing state and may run in any order. An
 * internal format from the render-texture, depth or back-buffer lookup can be passed on to
 * TransferFormatGLES30, the stencil and integer tests or the channel count. Texture uploads start
 * from TextureFormatTableGLES30, whose row tells whether the data goes up directly, compressed, or
 * after conversion to another engine format. BackBufferInternalFormatGLES30 queries GL and so
 * needs a current context.
 */
#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"

#include "Runtime/Textures/ImageReference.h"

namespace
{
struct TransferRow
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
};

// Searched from the top by internal format, which appears once per row, so the row order carries
// no meaning. Unsized formats such as GL_ALPHA and the stencil-only GL_STENCIL_INDEX8 have no row
// and come back as 0 from TransferFormatGLES30.
const TransferRow kTransferRows[] = {
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R32I, GL_RED_INTEGER, GL_INT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RG32I, GL_RG_INTEGER, GL_INT},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    {GL_R8_SNORM, GL_RED, GL_BYTE},
    {GL_RG8_SNORM, GL_RG, GL_BYTE},
    {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
};

// The index is the engine's render-texture format, so entries must keep their places. Formats 1
// and 3 hold 0, meaning that no colour internal format belongs to them.
const GLenum kRenderTextureFormats[20] = {
    GL_RGBA8, 0,        GL_RGBA16F, 0,       GL_RGB565, GL_RGBA4, GL_RGB5_A1, GL_RGBA8, GL_RGB10_A2, GL_R11F_G11F_B10F,
    GL_RGBA8, GL_RGBA32F, GL_RG32F, GL_RG16F, GL_R32F,  GL_R16F,  GL_R8,      GL_RGBA32I, GL_RG32I, GL_R32I};

// The braces fill TextureFormatRowGLES30 by position, so a change to its field order must be
// repeated here and in the convert rows below. An srgb of 0 means the format has no sRGB variant.
TextureFormatRowGLES30 Upload(GLenum internalFormat, GLenum srgb, GLenum format, GLenum type)
{
    return {kTexFormatKindUpload, internalFormat, srgb, format, type, 0};
}

// Format and type stay 0 because GL's compressed upload calls take the internal format and a byte
// count instead of that pair.
TextureFormatRowGLES30 Compressed(GLenum internalFormat, GLenum srgb = 0)
{
    return {kTexFormatKindCompressed, internalFormat, srgb, 0, 0, 0};
}

struct FormatTable
{
    // Zero-initialised, so the numbers the constructor leaves out (0, 14 to 29 and 38 to 40) stay
    // at kTexFormatKindNone with no GL enums.
    TextureFormatRowGLES30 rows[kTextureFormatCountGLES30] = {};
    FormatTable()
    {
        rows[1] = Upload(GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE);
        rows[2] = Upload(GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rows[3] = Upload(GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
        rows[4] = Upload(GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
        // A convert row has no GL enums of its own. Its last field names the engine format to
        // convert to first: 5 becomes 4, and 8 further down becomes 3.
        rows[5] = {kTexFormatKindConvert, 0, 0, 0, 0, 4};
        rows[6] = Upload(GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT);
        rows[7] = Upload(GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rows[8] = {kTexFormatKindConvert, 0, 0, 0, 0, 3};
        rows[9] = Upload(GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
        rows[10] = Compressed(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_NV);
        rows[11] = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_NV);
        rows[12] = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_NV);
        rows[13] = Upload(GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rows[30] = Compressed(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
        rows[31] = Compressed(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG);
        rows[32] = Compressed(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
        rows[33] = Compressed(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
        // Format 34 is reported as ETC1 by GetCompressedFormatFamilyName, yet it can be uploaded
        // as ETC2 RGB because ETC2 decoders also read ETC1 blocks.
        rows[34] = Compressed(GL_COMPRESSED_RGB8_ETC2);
        rows[35] = Compressed(GL_ATC_RGB_AMD);
        rows[36] = Compressed(GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD);
        rows[37] = Upload(GL_BGRA_EXT, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
        rows[41] = Compressed(GL_COMPRESSED_R11_EAC);
        rows[42] = Compressed(GL_COMPRESSED_SIGNED_R11_EAC);
        rows[43] = Compressed(GL_COMPRESSED_RG11_EAC);
        rows[44] = Compressed(GL_COMPRESSED_SIGNED_RG11_EAC);
        rows[45] = Compressed(GL_COMPRESSED_RGB8_ETC2);
        rows[46] = Compressed(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
        rows[47] = Compressed(GL_COMPRESSED_RGBA8_ETC2_EAC);
        const GLenum astc[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                                GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                                GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
        // Two runs of six formats share the same block sizes and GL enums. With i = 2, rows 50 and
        // 56 both become 6x6 ASTC.
        for (int i = 0; i < 6; ++i)
        {
            rows[48 + i] = Compressed(astc[i]);
            rows[54 + i] = Compressed(astc[i]);
        }
    }
};

// Rounds each side up to whole blocks, since a partly covered block is stored in full. A 10x6
// level in 4x4 blocks of 8 bytes needs 3 x 2 blocks, 48 bytes. Sides below 1 count as 1, so the
// smallest mip levels still take one block.
size_t BlockImageSize(int width, int height, int blockWidth, int blockHeight, size_t blockBytes)
{
    const size_t bx = (static_cast<size_t>(width < 1 ? 1 : width) + blockWidth - 1) / blockWidth;
    const size_t by = (static_cast<size_t>(height < 1 ? 1 : height) + blockHeight - 1) / blockHeight;
    return bx * by * blockBytes;
}
}

// An out-of-range format falls back to GL_RGBA8, but formats 1 and 3 are in range and return 0, so
// a caller has to expect both results.
GLenum RenderTextureInternalFormatGLES30(int format)
{
    if (format < 0 || format > 19)
        return GL_RGBA8;
    return kRenderTextureFormats[format];
}

GLenum DepthInternalFormatGLES30(int depthFormat)
{
    switch (depthFormat)
    {
    case 1: return GL_DEPTH_COMPONENT16;
    case 2: return GL_DEPTH_COMPONENT24;
    default: return 0;
    }
}

// With depth format 0 the stencil stands alone. Formats 1 and 2 share the packed 24-bit depth
// format, so a 16-bit depth request differs here from what DepthInternalFormatGLES30 gives it.
GLenum StencilInternalFormatGLES30(int depthFormat)
{
    switch (depthFormat)
    {
    case 0: return GL_STENCIL_INDEX8;
    case 1:
    case 2: return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

uint64_t TransferFormatGLES30(GLenum internalFormat)
{
    // The type is widened to 64 bits before the shift, because shifting a 32-bit GLenum by 32 is
    // undefined. GL_RGB565 gives 0x0000836300001907: GL_UNSIGNED_SHORT_5_6_5 above, GL_RGB below.
    for (const TransferRow& row : kTransferRows)
        if (row.internalFormat == internalFormat)
            return (static_cast<uint64_t>(row.type) << 32) | row.format;
    return 0;
}

// The bit depths must match exactly and there is no nearest choice: 5/5/5/0 or 10/10/10/2 gives 0.
GLenum InternalFormatForColorBitsGLES30(int red, int green, int blue, int alpha)
{
    if (red == 4 && green == 4 && blue == 4 && alpha == 4)
        return GL_RGBA4;
    if (red == 5 && green == 5 && blue == 5 && alpha == 1)
        return GL_RGB5_A1;
    if (red == 5 && green == 6 && blue == 5 && alpha == 0)
        return GL_RGB565;
    if (red == 8 && green == 8 && blue == 8 && alpha == 0)
        return GL_RGB8;
    if (red == 8 && green == 8 && blue == 8 && alpha == 8)
        return GL_RGBA8;
    return 0;
}

GLenum BackBufferInternalFormatGLES30()
{
    // Starts at zero, so a query that GL rejects leaves 0 in its place, and the lookup then ends
    // in a listed format or in 0, not in stray memory.
    GLint bits[4] = {};
    GLES_CALL(glGetIntegerv(GL_RED_BITS, &bits[0]));
    GLES_CALL(glGetIntegerv(GL_GREEN_BITS, &bits[1]));
    GLES_CALL(glGetIntegerv(GL_BLUE_BITS, &bits[2]));
    GLES_CALL(glGetIntegerv(GL_ALPHA_BITS, &bits[3]));
    return InternalFormatForColorBitsGLES30(bits[0], bits[1], bits[2], bits[3]);
}

bool InternalFormatHasStencilGLES30(GLenum internalFormat)
{
    return internalFormat == GL_DEPTH24_STENCIL8 || internalFormat == GL_DEPTH32F_STENCIL8;
}

// Covers the three integer formats that kRenderTextureFormats can yield. Other integer formats of
// the transfer table, such as GL_R8UI, give false.
bool IsIntegerInternalFormatGLES30(GLenum internalFormat)
{
    return internalFormat == GL_R32I || internalFormat == GL_RG32I || internalFormat == GL_RGBA32I;
}

// Has a case for each non-zero entry of kRenderTextureFormats, so a new render-texture format
// needs one here too.
int InternalFormatChannelCountGLES30(GLenum internalFormat)
{
    switch (internalFormat)
    {
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGBA32I:
    case GL_RGBA16F:
    case GL_RGBA32F: return 4;
    case GL_RGB565:
    case GL_R11F_G11F_B10F: return 3;
    case GL_RG16F:
    case GL_RG32F:
    case GL_RG32I: return 2;
    case GL_R8:
    case GL_R16F:
    case GL_R32F:
    case GL_R32I: return 1;
    default: return 0;
    }
}

const TextureFormatRowGLES30& TextureFormatTableGLES30(int format)
{
    // Built once, on the first call, and kept until the process ends, so callers may hold on to
    // the returned reference.
    static const FormatTable table;
    static const TextureFormatRowGLES30 empty = {};
    if (format < 0 || format >= kTextureFormatCountGLES30)
        return empty;
    return table.rows[format];
}

// Format 37 lies between the compressed ranges but is plain BGRA with 4 bytes a pixel, hence the
// gap after 36.
bool IsCompressedFormatGLES30(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
}

const char* GetCompressedFormatFamilyName(int format)
{
    if (format >= 30 && format <= 33)
        return "PVRTC";
    if (format >= 10 && format <= 12)
        return "DXT";
    if (format == 34)
        return "ETC1";
    if (format == 35 || format == 36)
        return "ATC";
    if (format >= 45 && format <= 47)
        return "ETC2";
    if (format >= 41 && format <= 44)
        return "EAC";
    return "UNKNOWN";
}

size_t ImageSizeGLES30(int width, int height, int format)
{
    // Must keep the order of the astc array in FormatTable, because both are indexed by the
    // format's distance from 48.
    static const int kAstcBlocks[6] = {4, 5, 6, 8, 10, 12};
    switch (format)
    {
    case 41:
    case 42:
    case 45:
    case 46: return BlockImageSize(width, height, 4, 4, 8);
    case 43:
    case 44:
    case 47: return BlockImageSize(width, height, 4, 4, 16);
    case 37: return static_cast<size_t>(width < 1 ? 1 : width) * static_cast<size_t>(height < 1 ? 1 : height) * 4;
    default: break;
    }
    if (format >= 48 && format <= 59)
    {
        // The remainder folds 54 to 59 onto 48 to 53. Format 57 gives index 3, an 8x8 block, so a
        // 20x20 level takes 3 x 3 blocks of 16 bytes, 144 in total.
        const int block = kAstcBlocks[(format - 48) % 6];
        return BlockImageSize(width, height, block, block, 16);
    }
    return CalculateImageSize(width, height, format);
}

// A convert row yields 0 here, so the caller has to go through convertTo first. Format 4 gives
// GL_SRGB8_ALPHA8 in colour space 1 and GL_RGBA8 in colour space 0.
GLenum UploadInternalFormatGLES30(int format, int colorSpace)
{
    const TextureFormatRowGLES30& row = TextureFormatTableGLES30(format);
    const bool srgbFormat = format == 3 || format == 4 || (format >= 10 && format <= 12);
    if (srgbFormat && (colorSpace == 1 || colorSpace == 2) && row.srgbInternalFormat != 0)
        return row.srgbInternalFormat;
    return row.internalFormat;
}
