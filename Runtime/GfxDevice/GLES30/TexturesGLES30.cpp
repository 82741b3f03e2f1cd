// Texture uploads of the OpenGL ES 3.0 device: every engine format goes through its row of
// the format table (direct, converted or compressed); compressed formats the driver lacks
// are decoded on the CPU into RGBA first. Each level is checked against the data given.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"

namespace
{
// The route a format's texels take to GL, picked by ChoosePath and switched on by the uploads.
// Direct and compressed hand the caller's bytes to GL unchanged; convert and decompress build a
// CPU image first, so the bytes sent differ from the bytes read.
enum UploadPath
{
    kPathDirect,
    kPathCompressed,
    kPathConvert,
    kPathDecompress,
};

// Picks the route from the kind in the format's table row. The public uploads call it with warn
// set, so a fallback is logged once per call; UploadLevels passes false, or a cube map would log
// the same fallback again for its faces.
UploadPath ChoosePath(int format, bool warn)
{
    const TextureFormatRowGLES30& row = TextureFormatTableGLES30(format);
    if (row.kind == kTexFormatKindCompressed)
    {
        // The range test comes first because format indexes textureFormatUsable; a compressed
        // format outside the range counts as unsupported and is decoded.
        if (format >= 0 && format < 60 && GetGLES30Caps().textureFormatUsable[format])
            return kPathCompressed;
        if (warn)
            ConsolePrintf("WARNING: %s compressed texture format not supported, decompressing!\n",
                          GetCompressedFormatFamilyName(format));
        return kPathDecompress;
    }
    if (row.kind == kTexFormatKindConvert)
    {
        if (warn)
            ConsolePrintf("WARNING: no native support for texture format %d, converting to %d!\n", format,
                          row.convertTo);
        return kPathConvert;
    }
    return kPathDirect;
}

// Edge length of a mip level: halved per level, rounded down, never below 1. A size of 5 gives 5,
// 2, 1, 1 for levels 0 to 3.
int LevelSize(int size, int level)
{
    return std::max(1, size >> level);
}

// Rounds up to whole 4-texel blocks, with at least one block: 5 becomes 8, 4 stays 4 and 0 becomes
// 4.
int RoundUp4(int value)
{
    return (std::max(value, 1) + 3) / 4 * 4;
}

// Whether the level's bytes lie inside the data; reports the first short level.
bool LevelFits(size_t offset, size_t levelBytes, size_t available, int level)
{
    // The room left is found by subtraction once offset is known to be in range, so nothing wraps
    // as offset + levelBytes could. With 100 bytes available and offset 80, a 32-byte level fails
    // because 20 are left. A level of 0 bytes counts as missing too.
    if (levelBytes == 0 || offset > available || levelBytes > available - offset)
    {
        ErrorStringMsg("Texture data too short: level %d is missing", level);
        return false;
    }
    return true;
}
}

// Sends a run of mip levels to target, reading them back to back from data and stopping at the
// first that does not fit. The texture must already be bound and the unpack alignment be 1.
// consumed receives the source bytes read, uploaded the bytes handed to GL; they differ when a
// format is converted or decoded, and either pointer may be null.
void GfxDeviceGLES30::UploadLevels(GLenum target, int format, int colorSpace, int width, int height, int levelCount,
                                   const uint8_t* data, size_t available, size_t* consumed, size_t* uploaded)
{
    const UploadPath path = ChoosePath(format, false);
    const TextureFormatRowGLES30& row = TextureFormatTableGLES30(format);
    size_t offset = 0;
    size_t sent = 0;
    std::vector<uint8_t> scratch;
    for (int level = 0; level < levelCount; ++level)
    {
        const int w = LevelSize(width, level), h = LevelSize(height, level);
        if (row.kind == kTexFormatKindNone)
        {
            // No GL form: the API refuses the zero formats and the texture gets no storage.
            GLES_CALL(glTexImage2D(target, level, 0, w, h, 0, 0, 0, nullptr));
            continue;
        }
        // Measured in the source format, since offset walks the caller's data whatever form is
        // sent.
        const size_t bytes = ImageSizeGLES30(w, h, format);
        if (!data || !LevelFits(offset, bytes, available, level))
            break;
        const uint8_t* source = data + offset;
        offset += bytes;
        switch (path)
        {
        case kPathDirect:
            GLES_CALL(glTexImage2D(target, level, static_cast<GLint>(UploadInternalFormatGLES30(format, colorSpace)), w,
                                   h, 0, row.format, row.type, source));
            sent += bytes;
            break;
        case kPathCompressed:
            GLES_CALL(glCompressedTexImage2D(target, level, UploadInternalFormatGLES30(format, colorSpace), w, h, 0,
                                             static_cast<GLsizei>(bytes), source));
            sent += bytes;
            break;
        case kPathConvert:
        {
            const int to = row.convertTo;
            const TextureFormatRowGLES30& toRow = TextureFormatTableGLES30(to);
            const size_t toBytes = CalculateImageSize(w, h, to);
            // Levels never grow, so the buffer sized for the first one serves the later ones
            // without another allocation.
            if (scratch.size() < toBytes)
                scratch.assign(toBytes, 0);
            ImageReference destination(w, h, static_cast<int>(GetRowBytes(w, to)), to, scratch.data());
            // ImageReference takes a writable pointer, hence the cast; this image is the source of
            // the blit.
            ImageReference image(w, h, static_cast<int>(GetRowBytes(w, format)), format, const_cast<uint8_t*>(source));
            destination.BlitImage(image);
            GLES_CALL(glTexImage2D(target, level, static_cast<GLint>(UploadInternalFormatGLES30(to, colorSpace)), w, h,
                                   0, toRow.format, toRow.type, scratch.data()));
            sent += toBytes;
            break;
        }
        case kPathDecompress:
        {
            // The decode target is padded to whole 4x4 blocks: a 5x3 level gets 8x4 texels, 128
            // bytes.
            const int pw = RoundUp4(w), ph = RoundUp4(h);
            std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4, 0);
            // A failed decode is logged but does not stop the loop: the level is still sent, from
            // a buffer that started as zeros, so it gets its storage and the chain has no gap.
            if (!DecompressNativeTextureFormat(format, w, h, source, bytes, pw, ph, padded.data()))
                ErrorStringMsg("Decompressing level %d failed!", level);
            // Sent compact: the decoded rows lie padded-width apart, which a w-wide upload
            // would misread.
            scratch.resize(static_cast<size_t>(w) * h * 4);
            // With w 5 and pw 8, 20 bytes are taken from the start of each 32-byte row.
            for (int y = 0; y < h; ++y)
                std::memcpy(scratch.data() + static_cast<size_t>(y) * w * 4,
                            padded.data() + static_cast<size_t>(y) * pw * 4, static_cast<size_t>(w) * 4);
            // The texels are plain RGBA8 by now, so the internal format follows from the colour
            // space alone and not from the source format's row.
            const GLint internal = (colorSpace == 1 || colorSpace == 2) ? GL_SRGB8_ALPHA8 : GL_RGBA8;
            GLES_CALL(glTexImage2D(target, level, internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data()));
            sent += scratch.size();
            break;
        }
        }
    }
    if (consumed)
        *consumed = offset;
    if (uploaded)
        *uploaded = sent;
}

// Creates or refills a 2D texture, leaving out the skipMipLevels largest levels. For a 256x256
// texture with 9 levels and a skip of 2, the first two levels are stepped over in the data, the
// 64x64 level becomes GL level 0 and 7 levels are sent.
void GfxDeviceGLES30::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t, int skipMipLevels, int,
                                      int colorSpace)
{
    GetTextureName(texture, true);
    // The GL upload calls act on the bound texture, so it goes to unit 0 before anything is sent.
    SetTexture(kShaderFragment, 0, 0, texture, dimension, 0.0f);
    // Source rows are tightly packed. Under GL's default alignment of 4, a 15-byte row would be
    // read as 16 bytes and the image would shear.
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    ChoosePath(format, true);
    mipCount = std::max(mipCount, 1);
    // The upper limit of mipCount - 1 leaves at least one level to upload, however many are to be
    // skipped.
    const int skip = std::clamp(skipMipLevels, 0, mipCount - 1);
    // Null data or a size of 0 or less becomes 0 available bytes, so the length checks below cover
    // those cases as well.
    const size_t available = data && dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
    size_t offset = 0;
    for (int level = 0; level < skip; ++level)
        offset += ImageSizeGLES30(LevelSize(width, level), LevelSize(height, level), format);
    const int levels = mipCount - skip;
    size_t uploaded = 0;
    if (offset <= available)
        UploadLevels(GL_TEXTURE_2D, format, colorSpace, LevelSize(width, skip), LevelSize(height, skip), levels,
                     data ? data + offset : nullptr, available - offset, nullptr, &uploaded);
    else
        ErrorStringMsg("Texture data too short: level %d is missing", 0);
    // GL's default maximum level is far above a real chain, and a mipmapped filter would then
    // treat a chain that stops before 1x1 as incomplete. Levels count from 0, so 7 levels give 6.
    GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1));
    // The amount recorded is what was sent to GL, so a decoded texture counts with its RGBA size.
    RecordDeviceMemory(TextureMemoryKey(texture), uploaded, __FILE__, __LINE__);
}

// Replaces a rectangle of one existing level. The texture must have been given storage in the form
// the same route produces, because the glTexSubImage2D calls fill storage and never create it.
// Null data, an empty rectangle or too few bytes leave the texture as it was.
void GfxDeviceGLES30::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, int format, int)
{
    GetTextureName(texture, true);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0f);
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    const UploadPath path = ChoosePath(format, true);
    const TextureFormatRowGLES30& row = TextureFormatTableGLES30(format);
    const size_t bytes = ImageSizeGLES30(width, height, format);
    const size_t available = data && dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
    if (!data || width <= 0 || height <= 0 || !LevelFits(0, bytes, available, mipLevel))
        return;
    switch (path)
    {
    case kPathDirect:
        GLES_CALL(glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, data));
        break;
    case kPathCompressed:
        GLES_CALL(glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.internalFormat,
                                            static_cast<GLsizei>(bytes), data));
        break;
    case kPathConvert:
    {
        const int to = row.convertTo;
        const TextureFormatRowGLES30& toRow = TextureFormatTableGLES30(to);
        std::vector<uint8_t> converted(CalculateImageSize(width, height, to), 0);
        ImageReference destination(width, height, static_cast<int>(GetRowBytes(width, to)), to, converted.data());
        ImageReference image(width, height, static_cast<int>(GetRowBytes(width, format)), format,
                             const_cast<uint8_t*>(data));
        destination.BlitImage(image);
        GLES_CALL(glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, toRow.format, toRow.type,
                                  converted.data()));
        break;
    }
    case kPathDecompress:
    {
        const int pw = RoundUp4(width), ph = RoundUp4(height);
        std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4, 0);
        if (!DecompressNativeTextureFormat(format, width, height, data, bytes, pw, ph, padded.data()))
            ErrorString("Decompressing texture data failed!");
        // The decoded rows lie padded-width apart; the row length makes the upload read them so.
        GLES_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, pw));
        GLES_CALL(glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                  padded.data()));
        // The row length is context-wide state. Left at pw, it would make later uploads, which
        // hand over tightly packed rows, step too far per row.
        GLES_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
        break;
    }
    }
}

// Uploads six square faces, each with its own mip chain, that start faceDataSize bytes apart. Face
// order follows GL's consecutive enums, beginning at positive X.
void GfxDeviceGLES30::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                       int size, int format, int mipCount, uint32_t, int colorSpace)
{
    GetTextureName(texture, true);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDimCube, 0.0f);
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    ChoosePath(format, true);
    mipCount = std::max(mipCount, 1);
    const size_t available = data && dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
    size_t faceUploaded = 0;
    for (int face = 0; face < 6; ++face)
    {
        // With faceDataSize 1000 and 2500 bytes of data, face 2 starts at 2000 and has 500 bytes
        // to read; face 3 would start at 3000, so the loop reports it and stops. Null data ends
        // here at face 0, since 0 bytes are available.
        const size_t start = static_cast<size_t>(std::max(faceDataSize, 0)) * face;
        if (start >= available)
        {
            ErrorStringMsg("Texture data too short: cube face %d is missing", face);
            break;
        }
        // The length is capped at one face, so a mip chain longer than its face fails the length
        // check and does not run on into the next face's texels.
        UploadLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), format, colorSpace, size, size,
                     mipCount, data + start, std::min(available - start, static_cast<size_t>(faceDataSize)), nullptr,
                     &faceUploaded);
    }
    GLES_CALL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1));
    RecordDeviceMemory(TextureMemoryKey(texture), faceUploaded, __FILE__, __LINE__);
}

// Uploads a volume whose levels lie one after another, each with all its slices together. Depth
// halves along with width and height: 8x8x4 is followed by 4x4x2 and 2x2x1. Compressed formats are
// refused with an error and a recorded size of 0.
void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t)
{
    GetTextureName(texture, true);
    SetTexture(kShaderFragment, 0, 0, texture, 3, 0.0f);
    GLES_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    mipCount = std::max(mipCount, 1);
    if (IsCompressedFormatGLES30(format))
    {
        ErrorString("Compressed 3D textures are not supported!");
        GLES_CALL(glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1));
        RecordDeviceMemory(TextureMemoryKey(texture), 0, __FILE__, __LINE__);
        return;
    }
    const UploadPath path = ChoosePath(format, true);
    const TextureFormatRowGLES30& row = TextureFormatTableGLES30(format);
    const size_t available = data && dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
    size_t offset = 0;
    size_t uploaded = 0;
    std::vector<uint8_t> converted;
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = LevelSize(width, level), h = LevelSize(height, level), d = LevelSize(depth, level);
        const size_t slice = ImageSizeGLES30(w, h, format);
        const size_t bytes = slice * static_cast<size_t>(d);
        if (!data || !LevelFits(offset, bytes, available, level))
            break;
        const uint8_t* source = data + offset;
        offset += bytes;
        if (path == kPathConvert)
        {
            const int to = row.convertTo;
            const TextureFormatRowGLES30& toRow = TextureFormatTableGLES30(to);
            const size_t toSlice = CalculateImageSize(w, h, to);
            // The buffer holds the whole converted level, because glTexImage3D takes all slices in
            // one call.
            converted.assign(toSlice * static_cast<size_t>(d), 0);
            // An ImageReference describes one 2D image, so the level is converted slice by slice;
            // source and destination advance by their own slice sizes, which differ with the
            // formats.
            for (int z = 0; z < d; ++z)
            {
                ImageReference destination(w, h, static_cast<int>(GetRowBytes(w, to)), to,
                                           converted.data() + toSlice * static_cast<size_t>(z));
                ImageReference image(w, h, static_cast<int>(GetRowBytes(w, format)), format,
                                     const_cast<uint8_t*>(source + slice * static_cast<size_t>(z)));
                destination.BlitImage(image);
            }
            GLES_CALL(glTexImage3D(GL_TEXTURE_3D, level, static_cast<GLint>(toRow.internalFormat), w, h, d, 0,
                                   toRow.format, toRow.type, converted.data()));
            uploaded += converted.size();
        }
        else
        {
            GLES_CALL(glTexImage3D(GL_TEXTURE_3D, level, static_cast<GLint>(row.internalFormat), w, h, d, 0,
                                   row.format, row.type, source));
            uploaded += bytes;
        }
    }
    GLES_CALL(glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1));
    RecordDeviceMemory(TextureMemoryKey(texture), uploaded, __FILE__, __LINE__);
}

// Deletes the GL texture and then every trace of its name. The name is fetched first, as both the
// GL delete and the unit search need it; the engine's mapping goes last. A texture without a GL
// name is left alone.
void GfxDeviceGLES30::DeleteTexture(TextureID texture)
{
    const GLuint name = GetTextureName(texture, false);
    if (name == 0)
        return;
    ForgetDeviceMemory(TextureMemoryKey(texture));
    GLES_CALL(glDeleteTextures(1, &name));
    if (GetGLES30Caps().onMaliEmulator)
    {
        GLuint unused = 0;
        GLES_CALL(glGenTextures(1, &unused));
    }
    // GL drops a deleted texture from the current context's units and may hand its number out
    // again. A cached unit that still held the number would pass for having the new texture bound.
    const int units = std::min(GetGLESCaps().boundTextureUnits, static_cast<int>(kMaxGLESTextureUnits));
    for (int i = 0; i < units; ++i)
        if (m_State.units[i].texture == static_cast<int>(name))
            m_State.units[i].Reset();
    RemoveNativeTexture(texture);
}
