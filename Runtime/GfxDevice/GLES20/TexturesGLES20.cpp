// Textures of the OpenGL ES 2.0 device: binding, sampler parameters, uploads with the
// per-format GL table, and the conversions and decompressions for formats the driver lacks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"

namespace
{
// One row of the GL table: how an engine format is described to glTexImage2D or
// glCompressedTexImage2D. A format of 0 or -1 means GL has no description for it, and callers test
// for greater than zero.
struct FormatRow
{
    GLint format;
    // Used for an sRGB upload when above zero. Rows that repeat the linear constant here, and rows
    // with -1, upload the same way in either colour space.
    GLint srgbFormat;
    // The pixel type for uncompressed uploads. Compressed rows hold 0, since
    // glCompressedTexImage2D takes no type.
    GLint type;
    // Engine format to convert to when the row itself cannot be uploaded; 0 names none, and
    // ChooseUploadFormat then takes kTexFormatRGBA32.
    int fallback;
};

// Looks up the row by engine format number without asking what the driver supports; that is
// FormatUsable's part, and ChooseUploadFormat needs both answers.
FormatRow GetFormatRow(int format)
{
    switch (format)
    {
    case 1: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case 2: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 3: return {GL_RGB, GL_SRGB_EXT, GL_UNSIGNED_BYTE, 0};
    case 4: return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE, 0};
    case 5: return {-1, -1, -1, 4};
    case 6: return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_HALF_FLOAT_OES, 4};
    case 7: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case 8: return {-1, -1, -1, 3};
    case 9: return {-1, -1, -1, 1};
    case 10: return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_NV, 0, 0};
    case 11: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_NV, 0, 0};
    case 12: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_NV, 0, 0};
    case 13: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 14: return {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0};
    case 30: return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, -1, 0, 0};
    case 31: return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, -1, 0, 0};
    case 32: return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, -1, 0, 0};
    case 33: return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, -1, 0, 0};
    case 34: return {GL_ETC1_RGB8_OES, -1, 0, 0};
    case 35: return {GL_ATC_RGB_AMD, -1, 0, 0};
    case 36: return {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, -1, 0, 0};
    default:
        // Numbers 15 to 29 and numbers outside the table both come back with no usable GL format,
        // so neither can be uploaded as it is.
        if (format >= 15 && format <= 29)
            return {-1, -1, -1, 0};
        return {0, 0, 0, 4};
    }
}

// Whether the device takes the format as it is.
bool FormatUsable(int format)
{
    const GLESCapabilities& gl = GetGLESCaps();
    switch (format)
    {
    // These four are converted whatever the driver offers. Format 2 does have a GL row, the same
    // one as 13, but it is turned down here and, with a fallback of 0, goes to kTexFormatRGBA32,
    // while 13 uploads unchanged.
    case 2:
    case 5:
    case 8:
    case 9: return false;
    case 10: return gl.dxt1Textures;
    case 11: return gl.dxt3Textures;
    case 12: return gl.dxt5Textures;
    case 14: return gl.bgraTextures;
    case 30:
    case 31:
    case 32:
    case 33: return gl.pvrtcTextures;
    case 34: return gl.etc1Textures;
    case 35:
    case 36: return gl.atcTextures;
    // Format 0 passes this range test, yet its row has a GL format of 0, so ChooseUploadFormat
    // still refuses to upload it as is.
    default: return format >= 0 && format <= 14;
    }
}

// Converts a tightly packed image into the upload format. The 16-bit single channel has no
// pixel description the blitter could read, so it is narrowed here: each value to its nearest
// byte in the 8-bit alpha it falls back to.
void ConvertForUpload(uint8_t* destination, int uploadFormat, const uint8_t* source, int format, int width,
                      int height)
{
    if (format == kTexFormatR16 && uploadFormat == kTexFormatAlpha8)
    {
        // The product is taken in size_t, so large dimensions do not overflow int.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < count; ++i)
        {
            uint16_t value;
            // The source is a byte pointer with no promise of 2-byte alignment, so the value is
            // copied out rather than read through a uint16_t pointer.
            std::memcpy(&value, source + i * 2, 2);
            // Adding half the divisor rounds to the nearest byte instead of truncating: 128 gives
            // 65407 / 65535 = 0, 129 gives 65662 / 65535 = 1, and 65535 gives 255. The largest
            // sum, 16744192, fits easily in 32 bits.
            destination[i] = static_cast<uint8_t>((static_cast<uint32_t>(value) * 255u + 32767u) / 65535u);
        }
        return;
    }
    // Both images are described with the row size GetRowBytes gives, with no padding added here,
    // which is what the GL_UNPACK_ALIGNMENT of 1 set by the upload methods expects.
    ImageReference to(width, height, static_cast<int>(GetRowBytes(width, uploadFormat)), uploadFormat, destination);
    ImageReference from(width, height, static_cast<int>(GetRowBytes(width, format)), format,
                        const_cast<uint8_t*>(source));
    to.BlitImage(from);
}

// The route a level takes to GL: the source pointer handed over untouched, blocks decoded to
// RGBA32, or pixels rewritten by ConvertForUpload. The last two go through a scratch buffer.
enum UploadKind
{
    kUploadAsIs,
    kUploadDecompress,
    kUploadConvert,
};

// Picks the route and sets uploadFormat on each path, so the caller can look up the GL row of what
// is really sent. Support is tested first, then compression, so a compressed format reaches the
// decoder only when the driver cannot take it.
UploadKind ChooseUploadFormat(int format, int& uploadFormat, bool warn = true)
{
    const FormatRow row = GetFormatRow(format);
    if (row.format > 0 && FormatUsable(format))
    {
        uploadFormat = format;
        return kUploadAsIs;
    }
    if (IsCompressedTextureFormat(format))
    {
        // One warning per upload: a cube map chooses for each of its faces.
        if (warn && format >= 30 && format <= 33)
            ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (warn && format >= 10 && format <= 12)
            ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (warn && format == 34)
            ConsolePrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (warn && (format == 35 || format == 36))
            ConsolePrintf("WARNING: ATC texture format is not supported, decompressing texture\n");
        uploadFormat = kTexFormatRGBA32;
        return kUploadDecompress;
    }
    // For example, format 5 becomes 4, 8 becomes 3 and 9 becomes 1, while a format without a
    // fallback becomes kTexFormatRGBA32.
    uploadFormat = row.fallback ? row.fallback : kTexFormatRGBA32;
    return kUploadConvert;
}
}

// Maps an engine texture ID to its GL name. ID 0 gives name 0, which unbinds. With create set, a
// missing name is generated and registered, so later lookups of the same ID find it; without it,
// an unknown texture also gives 0.
GLuint GfxDeviceGLES20::GetTextureName(TextureID texture, bool create)
{
    if (texture == 0)
        return 0;
    GLuint name = static_cast<GLuint>(QueryNativeTexture(texture));
    if (name == 0 && create)
    {
        GLES_CALL(glGenTextures(1, &name));
        RegisterNativeTexture(texture, static_cast<intptr_t>(name));
    }
    return name;
}

// Binds a texture to a unit through the cached unit state, skipping the GL bind when the unit
// already holds that name. It looks the name up without creating one, so a new texture must have
// been through GetTextureName with create set, or 0 is bound.
void GfxDeviceGLES20::SetTexture(int, int unit, int, TextureID texture, int dimension, float)
{
    if (unit < 0 || unit >= kMaxGLESTextureUnits)
        return;
    const GLuint name = GetTextureName(texture, false);
    // The unit is made active even if the binding below turns out to be cached: the upload and
    // parameter methods follow this call with GL calls that act on the active unit.
    if (unit != m_State.activeTextureUnit)
    {
        GLES_CALL(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)));
        m_State.activeTextureUnit = unit;
    }
    TextureUnitStateGLES& state = m_State.units[unit];
    // A unit at or beyond m_UnitsBound has not been bound through here yet, so its record is not
    // relied on and the bind goes ahead even when the names agree.
    if (unit >= m_UnitsBound || static_cast<int>(name) != state.texture)
    {
        if (dimension == kTexDimCube)
            GLES_CALL(glBindTexture(GL_TEXTURE_CUBE_MAP, name));
        else if (dimension == kTexDim2D)
            GLES_CALL(glBindTexture(GL_TEXTURE_2D, name));
        m_UnitsBound = std::max(m_UnitsBound, unit + 1);
        state.texture = static_cast<int>(name);
        state.dimension = dimension;
        if (state.texGen == -1)
            state.texGen = 0;
        // Each unit owns one bit in the two masks, unit 2 for instance the value 4.
        // SetupVertexAttributesGLES2 reads them to feed positions or normals into that unit's
        // coordinate array.
        const uint32_t bit = 1u << unit;
        m_State.texGenPositionMask =
            state.texGenNeedsPosition ? (m_State.texGenPositionMask | bit) : (m_State.texGenPositionMask & ~bit);
        m_State.texGenNormalMask =
            state.texGenNeedsNormal ? (m_State.texGenNormalMask | bit) : (m_State.texGenNormalMask & ~bit);
    }
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMaps, int)
{
    // The name has to exist before SetTexture, which does not create one; otherwise the parameters
    // would be aimed at texture 0.
    GetTextureName(texture, true);
    const GLenum target = dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    SetTexture(kShaderFragment, 0, 0, texture, dimension, 0.0f);
    const GLESCapabilities& gl = GetGLESCaps();
    // A level below 1 is invalid for the API; it means no anisotropy.
    if (gl.anisotropicFiltering)
        GLES_CALL(glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                  static_cast<float>(std::min(gl.anisotropyLimit, std::max(anisoLevel, 1)))));
    // Wrap mode 0 repeats; each other value clamps to the edge, on both axes.
    const GLint wrapMode = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode));
    if (filter == 2 && !hasMipMaps)
        filter = 1;
    const GLint mag = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // Without mipmaps the minifying filter must not be a mipmap one: GL would treat the texture as
    // incomplete and sample it as black.
    GLint min = mag;
    if (hasMipMaps)
        min = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min));
    // Unit 0 is left with nothing bound and its record says so. Whatever texture was there before
    // must be set again before a draw that needs it.
    SetTexture(kShaderFragment, 0, 0, 0, dimension, 0.0f);
}

// Uploads the mip chain of one 2D texture or one cube face to target. The texture must already be
// bound on the active unit and the unpack alignment set to 1. Source levels and GL levels are
// counted apart: offset moves through the data for each level, while glLevel grows when a level is
// really sent.
void GfxDeviceGLES20::UploadTextureLevels(GLenum target, const uint8_t* data, int dataSize, int width, int height,
                                          int format, int mipCount, int skipLevels, int colorSpace, bool limitSize,
                                          int* lastLevel, size_t* walked, bool warn)
{
    int uploadFormat = format;
    const UploadKind kind = ChooseUploadFormat(format, uploadFormat, warn);
    // The row belongs to the format being sent, not to the source format, so the GL format and
    // type match the converted pixels.
    const FormatRow row = GetFormatRow(uploadFormat);
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const GLint glFormat = srgb && row.srgbFormat > 0 ? row.srgbFormat : row.format;
    const int sizeLimit = GetDeviceCapabilities().maxTextureSize;
    // Null data or a size of zero or less counts as no bytes, so the first level already fails the
    // length test and nothing is uploaded.
    const size_t available = data && dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
    std::vector<uint8_t> scratch;
    size_t offset = 0;
    int glLevel = 0;
    int w = std::max(width, 1), h = std::max(height, 1);
    mipCount = std::max(mipCount, 1);
    // At least the last level survives skipping: with 3 levels, a request to skip 5 is cut to 2.
    skipLevels = std::clamp(skipLevels, 0, mipCount - 1);
    // Each side halves separately and stops at 1, so 8x2 is followed by 4x1, 2x1 and 1x1.
    for (int level = 0; level < mipCount; ++level, w = std::max(w / 2, 1), h = std::max(h / 2, 1))
    {
        const size_t levelSize = CalculateImageSize(w, h, format);
        // Each level must lie inside the data: short data uploads the complete levels.
        if (levelSize == 0 || offset > available || levelSize > available - offset)
        {
            ErrorStringMsg("Texture data too short: %d of %d levels uploaded", glLevel, mipCount - skipLevels);
            break;
        }
        const uint8_t* source = data + offset;
        // The offset moves on before the skip test, because a skipped level still occupies its
        // bytes in the data; otherwise the next level would read from the wrong place.
        offset += levelSize;
        // Levels that are skipped or too large do not use up a GL level. With a limit of 2048, a
        // 4096x4096 chain starts at its second level, which becomes GL level 0.
        if (level < skipLevels || (limitSize && sizeLimit > 0 && (w > sizeLimit || h > sizeLimit)))
            continue;
        if (row.format <= 0)
        {
            ErrorStringMsg("Format not supported: %u!", static_cast<unsigned>(uploadFormat));
            break;
        }
        const uint8_t* pixels = source;
        if (kind == kUploadDecompress)
        {
            // Block formats decode in 4x4 blocks, so the sides are rounded up to a multiple of 4
            // and to at least 4: a width of 6 gives 8, a width of 1 gives 4.
            const int pw = (std::max(w, 4) + 3) / 4 * 4, ph = (std::max(h, 4) + 3) / 4 * 4;
            if (scratch.size() < static_cast<size_t>(pw) * ph * 4)
                scratch.resize(static_cast<size_t>(pw) * ph * 4);
            // The decoder fills rows of pw pixels while the upload wants rows of w, and ES 2.0 has
            // no unpack row length to bridge the two. The rows are therefore decoded here and
            // copied tightly into scratch.
            std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
            // The decoder writes RGBA in byte order, DXT3 and DXT5 included: no channel swap follows.
            DecompressNativeTextureFormat(format, w, h, source, levelSize, pw, ph, padded.data());
            // The level is the top-left w x h of the decoded blocks.
            for (int y = 0; y < h; ++y)
                std::memcpy(scratch.data() + static_cast<size_t>(y) * w * 4, padded.data() + static_cast<size_t>(y) * pw * 4,
                            static_cast<size_t>(w) * 4);
            pixels = scratch.data();
        }
        else if (kind == kUploadConvert)
        {
            const size_t bytes = CalculateImageSize(w, h, uploadFormat);
            // Scratch only grows. Levels shrink as the loop goes on, so the first level sent
            // usually makes the one allocation.
            if (scratch.size() < bytes)
                scratch.resize(bytes);
            ConvertForUpload(scratch.data(), uploadFormat, source, format, w, h);
            pixels = scratch.data();
        }
        // Blocks the driver understands go up with their byte size. Decoded and converted pixels
        // take the other call, where ES 2.0 wants the internal and external formats to agree;
        // BGRA32 is the exception, with GL_RGBA inside and its own format for the pixels.
        if (kind == kUploadAsIs && IsCompressedTextureFormat(uploadFormat))
            GLES_CALL(glCompressedTexImage2D(target, glLevel, static_cast<GLenum>(glFormat), w, h, 0,
                                             static_cast<GLsizei>(levelSize), pixels));
        else
            GLES_CALL(glTexImage2D(target, glLevel, uploadFormat == kTexFormatBGRA32 ? GL_RGBA : glFormat, w, h, 0,
                                   static_cast<GLenum>(glFormat), static_cast<GLenum>(row.type), pixels));
        // Written after a level is sent, so the caller's starting value survives when none was.
        if (lastLevel)
            *lastLevel = glLevel;
        ++glLevel;
    }
    if (walked)
        *walked = offset;
}

// Waits for the GPU on drivers that need it, at most once while m_FinishedThisFrame stays set. A
// texture without a GL name cannot be used by queued draws, so it needs no wait.
void GfxDeviceGLES20::FinishBeforeUpload(TextureID texture)
{
    if (GetTextureName(texture, false) != 0 && GetGLESCaps().finishBeforeTextureUpload && !m_FinishedThisFrame)
    {
        GLES_CALL(glFinish());
        m_FinishedThisFrame = true;
    }
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t, int skipMipLevels, int,
                                      int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorStringMsg("Incorrect texture dimension! (dimension = %d)", dimension);
        return;
    }
    // This comes before the name is created: afterwards a brand-new texture would look like an
    // existing one and cause a needless glFinish.
    FinishBeforeUpload(texture);
    ForgetDeviceMemory(TextureMemoryKey(texture));
    GetTextureName(texture, true);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0f);
    // Rows are tightly packed. With GL's default alignment of 4, a row of three RGB pixels would
    // be read as 12 bytes instead of 9 and the image would shear.
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    int lastLevel = -1;
    size_t walked = 0;
    UploadTextureLevels(GL_TEXTURE_2D, data, dataSize, width, height, format, mipCount, skipMipLevels, colorSpace, true,
                        &lastLevel, &walked);
    // Tells GL where the chain ends, so a chain that stops before 1x1 is still complete for
    // mipmapped filters. When no level was sent, lastLevel is still -1 and the setting is left
    // alone.
    if (GetGLESCaps().mipMaxLevel && lastLevel >= 0)
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, 0x813D /* GL_TEXTURE_MAX_LEVEL_APPLE */, lastLevel));
    // The size recorded is the source bytes walked, skipped levels included, rather than the size
    // of the converted pixels.
    RecordDeviceMemory(TextureMemoryKey(texture), walked, __FILE__, __LINE__);
}

// Replaces a rectangle of one level in a texture that already has a GL name. The arguments and the
// data length are checked before the binding changes, so a refused call leaves the GL state as it
// was.
void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    if (GetTextureName(texture, false) == 0 || !data || width <= 0 || height <= 0)
        return;
    int uploadFormat = format;
    const UploadKind kind = ChooseUploadFormat(format, uploadFormat);
    if (kind == kUploadDecompress)
        return; // compressed sub-images are not drawn into
    const size_t needed = CalculateImageSize(width, height, format);
    // The negative test comes first because a negative size cast to size_t would become huge and
    // pass the comparison.
    if (dataSize < 0 || static_cast<size_t>(dataSize) < needed)
    {
        ErrorString("Texture sub-image data too short");
        return;
    }
    FinishBeforeUpload(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0f);
    GLES_CALL(glActiveTexture(GL_TEXTURE0));
    m_State.activeTextureUnit = 0;
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    std::vector<uint8_t> scratch;
    const uint8_t* pixels = data;
    if (uploadFormat != format)
    {
        scratch.resize(CalculateImageSize(width, height, uploadFormat));
        ConvertForUpload(scratch.data(), uploadFormat, data, format, width, height);
        pixels = scratch.data();
    }
    const FormatRow row = GetFormatRow(uploadFormat);
    // The same choice as in UploadTextureLevels, so a texture first uploaded as sRGB has to be
    // updated with the same colour space for the formats to agree.
    const GLint glFormat = (colorSpace == 1 || colorSpace == 2) && row.srgbFormat > 0 ? row.srgbFormat : row.format;
    GLES_CALL(glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, static_cast<GLenum>(glFormat),
                              static_cast<GLenum>(row.type), pixels));
}

// Uploads six faces that lie faceDataSize bytes apart, in the order of GL's face targets, which
// are consecutive from positive X. The bytes walked are summed so that the cube has one memory
// record.
void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                        int size, int format, int mipCount, uint32_t, int colorSpace)
{
    FinishBeforeUpload(texture);
    ForgetDeviceMemory(TextureMemoryKey(texture));
    GetTextureName(texture, true);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDimCube, 0.0f);
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    size_t walked = 0;
    for (int face = 0; face < 6; ++face)
    {
        const size_t start = static_cast<size_t>(face) * static_cast<size_t>(std::max(faceDataSize, 0));
        if (!data || dataSize <= 0 || start >= static_cast<size_t>(dataSize))
        {
            ErrorString("Cube map data too short");
            break;
        }
        // The last face may be cut short: with faces of 1000 bytes and 5500 in total, face 5
        // starts at 5000 and gets 500. UploadTextureLevels then sends the levels that fit.
        const int faceBytes = std::min(faceDataSize, dataSize - static_cast<int>(start));
        size_t faceWalked = 0;
        // No levels are skipped and no size limit applies, so a level keeps its number in GL and
        // the faces stay consistent with one another.
        UploadTextureLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), data + start, faceBytes, size,
                            size, format, mipCount, 0, colorSpace, false, nullptr, &faceWalked, face == 0);
        walked += faceWalked;
    }
    RecordDeviceMemory(TextureMemoryKey(texture), walked, __FILE__, __LINE__);
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    GLuint name = GetTextureName(texture, false);
    if (name == 0)
        return;
    ForgetDeviceMemory(TextureMemoryKey(texture));
    GLES_CALL(glDeleteTextures(1, &name));
    // GL unbinds a deleted texture from the context's units, so the records must follow. If one
    // kept the old number and glGenTextures handed that number out again, SetTexture would take
    // the new texture as already bound.
    for (int i = 0; i < GetGLESCaps().boundTextureUnits && i < kMaxGLESTextureUnits; ++i)
        if (m_State.units[i].texture == static_cast<int>(name))
            m_State.units[i].Reset();
    RemoveNativeTexture(texture);
}

namespace
{
// Returns the format if the device can render to it, and 0 otherwise. The range test runs before
// the table is indexed, so a number such as 25 or -1 gives 0 without a read.
int UsableRenderTextureFormat(int format)
{
    return format >= 0 && format < 20 && GetGLESCaps().renderTextureFormats[format] ? format : 0;
}
}

int GfxDeviceGLES20::GetDefaultRenderTextureFormat() const
{
    // The back buffer's record holds the format its channel bits give.
    const RenderSurfaceGLES2* color = m_Pending.colors[0] ? m_Pending.colors[0] : &m_BackColor;
    return UsableRenderTextureFormat(color->format);
}

// A negative colorFormat stands for the back buffer. Its format is read from an atomic, so this
// path touches neither m_Pending nor m_BackColor.
int GfxDeviceGLES20::DefaultRenderTextureFormatFor(int colorFormat) const
{
    return UsableRenderTextureFormat(colorFormat >= 0 ? colorFormat : m_BackColorFormat.load(std::memory_order_acquire));
}

// Prefers render texture format 2 and falls back to the ordinary default when the device lacks it.
int GfxDeviceGLES20::GetDefaultHDRRenderTextureFormat() const
{
    return GetGLESCaps().renderTextureFormats[2] ? 2 : GetDefaultRenderTextureFormat();
}

// The pointer carries the GL texture name as a number. It is not an address and must not be
// dereferenced; a name of 0 comes back as null.
void* GfxDeviceGLES20::GetNativeTexturePointer(TextureID texture)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(QueryNativeTexture(texture)));
}
