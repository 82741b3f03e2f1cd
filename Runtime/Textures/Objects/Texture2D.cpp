/*
 * Keeps a texture's pixels in CPU memory and moves them to the graphics device, covering creation,
 * reading and writing of stored records, PNG/JPEG loading and upload. InitTexture, the record
 * reader and the image loader fill one buffer in which the images lie back to back, each with its
 * mip chain. UploadTexture then sends that buffer as it is, or converts it first into a scaled set
 * and a padded set when the device cannot take the size. A loading thread does not upload: it
 * queues the texture, and ProcessPendingUploads uploads the queue later under two mutexes, which
 * must be taken pixels first, list second. After a successful upload a texture not marked readable
 * loses its CPU copy, so a later upload has to read the object from disk again.
 */
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/Sprite.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture3D.h"
#include "Runtime/Textures/TextureCompression.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "base/FormatString.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
// Above this many bytes a batch of uploads keeps the queue locked, so the loading thread waits.
constexpr size_t kPendingUploadBatchBytes = 0x80000;

// Function-local statics are built on first use, under the language's own locking, so the queue
// and its mutexes work whichever thread arrives first.
std::mutex& PendingUploadMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Held by the main thread while it uploads a batch, and by a loading thread while it reads
// textures it queued before; taken before PendingUploadMutex.
std::mutex& PendingUploadPixelsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Texture2D*>& PendingUploads()
{
    static std::vector<Texture2D*> list;
    return list;
}

// Smallest e with 2^e >= x: 64 gives 6, 100 gives 7, and 1 or less gives 0. The cap at 30 keeps
// the shift inside a signed int.
int CeilLog2(int x)
{
    int e = 0;
    while ((1 << e) < x && e < 30)
        ++e;
    return e;
}

// Rounds up to a multiple: 6 with a multiple of 4 gives (6 + 3) / 4 * 4 = 8. A multiple of 1 or
// less returns x and so avoids a division by zero.
int RoundUp(int x, int multiple)
{
    return multiple > 1 ? (x + multiple - 1) / multiple * multiple : x;
}

size_t ImageBytes(int width, int height, int format, bool mipMaps)
{
    return mipMaps ? CalculateFullMipChainSize(width, height, format) : CalculateImageSize(width, height, format);
}

// One set of images handed to the device: the texture's own data or a converted copy.
struct UploadImageSet
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int format = 0;
    size_t imageBytes = 0;
};

// Cubemap registers as a child of Texture2D, every other type as a child of Texture.
// RegisterTextureClass has a matching branch that ensures Texture2D first, so the two must change
// together.
template <class T>
constexpr int GetBaseTextureClassId()
{
    return std::is_same_v<T, Cubemap> ? Texture2D::kClassId : Texture::kClassId;
}

// Erases every entry for the texture, since the queue does not filter duplicates. Both mutexes are
// non-recursive, so a thread that holds the lock from HoldPendingUploads must not get here, for
// example by destroying a texture.
void RemoveFromPendingUploads(Texture2D* texture)
{
    // Not while a batch that holds it is being uploaded.
    std::lock_guard<std::mutex> pixels(PendingUploadPixelsMutex());
    std::lock_guard<std::mutex> lock(PendingUploadMutex());
    std::vector<Texture2D*>& list = PendingUploads();
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

// Texture itself is registered with a null producer function, unlike the concrete classes below,
// which pass ProduceObjectOf.
void RegisterTextureBaseClass()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Texture::kClassId, NamedObject::kClassId, "Texture", sizeof(Texture), nullptr, true);
}

template <class T>
void RegisterTextureClass()
{
    EnsureClassRegistered(Texture::kClassId);
    if constexpr (std::is_same_v<T, Cubemap>)
        EnsureClassRegistered(Texture2D::kClassId);
    RegisterClass(T::kClassId, GetBaseTextureClassId<T>(), T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>,
                  false);
}
}

void RegisterTextureClasses()
{
    // Texture2D's entry stands for the whole group, so a second call adds nothing.
    if (HasClassRegistration(Texture2D::kClassId))
        return;
    AddClassRegistration(Texture::kClassId, &RegisterTextureBaseClass);
    AddClassRegistration(Texture2D::kClassId, &RegisterTextureClass<Texture2D>);
    AddClassRegistration(Cubemap::kClassId, &RegisterTextureClass<Cubemap>);
    AddClassRegistration(Texture3D::kClassId, &RegisterTextureClass<Texture3D>);
    AddClassRegistration(SparseTexture::kClassId, &RegisterTextureClass<SparseTexture>);
    RegisterRenderTextureClasses();
    RegisterLightmapClasses();
    RegisterSpriteClass();
}

Texture2D::Texture2D(MemoryLabel label, int mode) : Texture(label, mode)
{
    EnsureTextureID(m_UnscaledTexID);
}

Texture2D::~Texture2D()
{
    Texture2D::CleanupBeforeDestroy();
}

// Leaving the queue comes first: it waits for a running batch to end, and afterwards no upload can
// reach this object while its buffer and device textures go away. The members are reset on the
// way, so the second run from the destructor finds nothing left to release here.
bool Texture2D::CleanupBeforeDestroy()
{
    RemoveFromPendingUploads(this);
    FreeImageData();
    UnloadDeviceTextures();
    if (m_UnscaledTexID != 0 && IsGfxDeviceCreated())
        GetGfxDevice().FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    return Texture::CleanupBeforeDestroy();
}

void Texture2D::SetDefaultValues()
{
    Texture::SetDefaultValues();
    m_TextureSettings.Reset();
}

// Uncompressed formats get one spare pixel behind the data: a 64x64 RGBA32 image of 16384 bytes
// allocates 16388. The spare is not part of m_CompleteImageSize and is not written to disk. With
// fill set, the whole block gets a fixed byte value, so new pixels do not depend on what the
// memory held before. Returns null when the allocation fails.
uint8_t* Texture2D::AllocateTextureData(size_t bytes, int format, bool fill) const
{
    const size_t extra = IsCompressedTextureFormat(format) ? 0 : static_cast<size_t>(GetBytesPerPixel(format));
    const MemoryLabel label = GetMemoryLabel() == 15 ? 15 : 13;
    uint8_t* data = static_cast<uint8_t*>(MOVRA_MALLOC_ALIGNED(label, bytes + extra, 32));
    if (data != nullptr && fill)
        memset(data, 205, bytes + extra);
    return data;
}

// The label must be chosen exactly as in AllocateTextureData, because the block is returned under
// the label it was taken with.
void Texture2D::FreeTextureData(uint8_t* data) const
{
    if (data != nullptr)
        MOVRA_FREE(GetMemoryLabel() == 15 ? 15 : 13, data);
}

void Texture2D::FreeImageData()
{
    FreeTextureData(m_ImageData);
    m_ImageData = nullptr;
}

// Side length the device will receive. The size is first rounded up to whole compression blocks,
// then raised to a power of two unless the device takes other sizes: support level 1 is enough
// without mip maps, level 2 is needed with them. For an uncompressed side of 100 with mip maps,
// level 2 keeps 100 and level 1 gives 128.
int Texture2D::GetGLTextureSize(int size, bool hasMipMap, int format)
{
    const TextureCapabilities& caps = GetTextureCapabilities();
    int b = RoundUp(size, GetTextureFormatBlockSize(format));
    if (IsCompressedTextureFormat(format) && caps.nonPowerOfTwoSupport < 2 && caps.compressedNeedsPowerOfTwo)
        b = NextPowerOfTwo(b);
    const bool taken = hasMipMap ? caps.nonPowerOfTwoSupport == 2 : caps.nonPowerOfTwoSupport >= 1;
    return taken ? b : NextPowerOfTwo(b);
}

// Tells UploadTexture whether a size that is not a power of two can go to the device unchanged.
// Its conditions mirror GetGLTextureSize; if the two disagreed, the uploaded size would differ
// from m_GLWidth and m_GLHeight.
bool Texture2D::IsNonPowerOfTwoSizeUsable() const
{
    const TextureCapabilities& caps = GetTextureCapabilities();
    if (caps.nonPowerOfTwoSupport == 0)
        return false;
    if (caps.nonPowerOfTwoSupport == 1 && caps.compressedNeedsPowerOfTwo && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return m_MipMap ? caps.nonPowerOfTwoSupport == 2 : true;
}

int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Counts levels of the device size, which can be larger than the data size and so may have more
// levels than CountMipmaps reports.
int Texture2D::CountGLMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 100 & 99 is 96. With
// partial device support (level 1) and no mip maps, the wrap mode is overwritten as well, so this
// must run after the size and m_MipMap are set.
void Texture2D::UpdatePowerOfTwoFlag()
{
    // A side of 0 counts as a power of two.
    m_PowerOfTwo = (m_Width & (m_Width - 1)) == 0 && (m_Height & (m_Height - 1)) == 0;
    if (!m_PowerOfTwo && !m_MipMap && GetTextureCapabilities().nonPowerOfTwoSupport == 1)
        m_TextureSettings.m_WrapMode = 1;
}

void Texture2D::UpdateGLSize()
{
    m_GLWidth = GetGLTextureSize(m_Width, m_MipMap, m_TextureFormat);
    m_GLHeight = GetGLTextureSize(m_Height, m_MipMap, m_TextureFormat);
    // The max keeps the division valid for an empty texture, whose sides are 0.
    SetTexelSize(1.0f / static_cast<float>(std::max(1, m_GLWidth)), 1.0f / static_cast<float>(std::max(1, m_GLHeight)));
}

// Creates storage for imageCount images. Every check and the allocation come before
// SetTextureData, so a refused size or a failed allocation leaves the old pixels and fields in
// place. A native texture gets no CPU buffer, and m_ImageData becomes null.
bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t nativeTexture)
{
    // The unsigned cast turns a negative width into a huge value, so one comparison covers both
    // ends: -1 becomes 4294967295. Zero is accepted.
    if (static_cast<unsigned>(width) > kMaxTextureSide || height < 0 || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const size_t imageSize64 = ImageBytes(width, height, format, (flags & kTextureInitMipMap) != 0);
    const uint32_t imageSize = static_cast<uint32_t>(imageSize64);
    // The product may wrap at 32 bits, and dividing it back reveals that. Six images of 0x30000000
    // bytes wrap to 0x20000000, which divided by 0x30000000 gives 0 instead of 6, so the request
    // is refused.
    const uint32_t total = imageSize * static_cast<uint32_t>(imageCount);
    if (imageSize64 > 0xFFFFFFFFu || imageCount < 0 || (imageSize != 0 && total / imageSize != static_cast<uint32_t>(imageCount)))
        return false;
    const uint32_t extra = IsCompressedTextureFormat(format) ? 0 : static_cast<uint32_t>(GetBytesPerPixel(format));
    // Beyond 2^31 the byte count no longer fits the signed sizes it is stored and uploaded as.
    if (total + extra < total || total > 0x7FFFFFFFu)
        return false;

    uint8_t* data = nullptr;
    if (nativeTexture != 0)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().RegisterNativeTexture(m_TexID, GetGfxDevice().WrapNativeTexture(nativeTexture));
    }
    else
    {
        data = AllocateTextureData(total, format, true);
        if (data == nullptr)
            return false;
    }
    SetTextureData(width, height, format, static_cast<int>(imageSize), data, flags, imageCount);
    return true;
}

// Takes ownership of data and replaces the description of the texture in one go. The old buffer is
// released in both branches unless it is the same pointer; the keep flag spares the device
// textures. The two Update calls come last because they read the size, format and mip flag set
// just before.
void Texture2D::SetTextureData(int width, int height, int format, int imageSize, uint8_t* data, int flags,
                               int imageCount)
{
    if ((flags & kTextureInitKeepData) == 0)
    {
        FreeImageData();
        UnloadDeviceTextures();
    }
    else if (m_ImageData != data)
    {
        // The previous storage is no longer reachable from the texture; keeping it would leak it.
        FreeImageData();
    }
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_ImageData = data;
    m_MipMap = (flags & kTextureInitMipMap) != 0;
    m_InitFlags = static_cast<uint32_t>(flags);
    m_ImageCount = imageCount;
    UpdatePowerOfTwoFlag();
    UpdateGLSize();
}

// Points image at the texture's own memory, so writes through it change the texture, and the view
// is invalid once the buffer is freed. Level sides stop at 1: level 3 of a 256x4 texture is 32x1.
bool Texture2D::GetWriteImageReference(ImageReference& image, int imageIndex, int mipLevel) const
{
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_TextureFormat))
        return false;
    const int width = std::max(1, m_Width >> mipLevel);
    const int height = std::max(1, m_Height >> mipLevel);
    uint8_t* data = m_ImageData + static_cast<size_t>(imageIndex) * static_cast<size_t>(m_CompleteImageSize) +
                    CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, mipLevel);
    image = ImageReference(width, height, static_cast<int>(GetRowBytes(width, m_TextureFormat)), m_TextureFormat, data);
    return image.GetImageData() != nullptr;
}

// Picks the level to read for a target size, using the larger reduction of the two sides.
// Rounded-up logarithms make odd sizes fit: from 100 to 64 gives 7 - 6 = 1, and level 1 is 50
// wide. A larger target gives 0, and the result never goes past the last level present.
int Texture2D::ChooseSourceLevel(int width, int height) const
{
    int k = std::max({0, CeilLog2(m_Width) - CeilLog2(width), CeilLog2(m_Height) - CeilLog2(height)});
    return std::min(k, CountMipmaps() - 1);
}

// Fills destination from the closest stored level. Bilinear mode stretches the level over the
// whole destination; otherwise the pixels are copied one to one and the border beyond the level is
// padded.
bool Texture2D::ExtractImage(ImageReference& destination, bool bilinear, int imageIndex) const
{
    if (m_ImageData == nullptr)
    {
        ErrorString("Texture is not accessible.");
        return false;
    }
    const int k = ChooseSourceLevel(destination.GetWidth(), destination.GetHeight());
    const int lw = std::max(1, m_Width >> k);
    const int lh = std::max(1, m_Height >> k);
    const uint8_t* level = m_ImageData + static_cast<size_t>(imageIndex) * static_cast<size_t>(m_CompleteImageSize) +
                           CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, k);
    Image decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // The decoder writes whole 4x4 blocks, so a 6x6 level decodes into 8x8. The clip
        // afterwards keeps the block filler out of scaling and copying.
        decoded = Image(RoundUp(lw, 4), RoundUp(lh, 4), kTexFormatRGBA32);
        if (decoded.GetImageData() == nullptr ||
            !DecompressNativeTextureFormatFromBuffer(m_TextureFormat, lw, lh,
                                                     TextureDataBuffer{level, CalculateImageSize(lw, lh, m_TextureFormat)},
                                                     decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()))
            return false;
        source = decoded.ClipImage(0, 0, lw, lh);
    }
    else
    {
        source = ImageReference(lw, lh, static_cast<int>(GetRowBytes(lw, m_TextureFormat)), m_TextureFormat,
                                const_cast<uint8_t*>(level));
    }
    if (bilinear)
        return destination.BlitImage(source, ImageBlitMode::BilinearScale);
    if (!destination.BlitImage(source, ImageBlitMode::Copy))
        return false;
    PadImageBorder(destination, lw, lh);
    return true;
}

// Derives the smaller levels of each image from its level 0, overwriting what they held. Without
// CPU data or mip maps it does nothing.
void Texture2D::RebuildMipMaps()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorString("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    for (int i = 0; i < m_ImageCount; ++i)
        GenerateMipChain(m_ImageData + static_cast<size_t>(i) * static_cast<size_t>(m_CompleteImageSize), m_Width,
                         m_Height, 1, m_TextureFormat);
}

void Texture2D::RebuildMipMapsAndUpload()
{
    RebuildMipMaps();
    UploadTexture(false);
}

// Deletes the device textures but keeps both texture IDs, so a later upload can use the same IDs.
// Without a device just the flags are cleared.
void Texture2D::UnloadDeviceTextures()
{
    if (!IsGfxDeviceCreated())
    {
        m_Uploaded = m_UnscaledUploaded = false;
        return;
    }
    if (m_Uploaded)
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
    if (m_UnscaledUploaded)
        GetGfxDevice().DeleteTexture(m_UnscaledTexID);
    m_UnscaledUploaded = false;
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetDeviceColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

// A texture marked as data released stays on the device unless forced, because UploadToGfxDevice
// refuses to bring such a texture back.
void Texture2D::UnloadFromGfxDevice(bool force)
{
    if (m_DataReleased && !force)
        return;
    UnloadDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_DataReleased)
        return;
    // A readable texture without data also goes this way and gets the error from UploadTexture
    // instead of a reload.
    if (m_ImageData != nullptr || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    // The CPU copy was dropped after the first upload: read the object from its file again.
    PersistentManager* manager = GetPersistentManagerIfExists();
    // Reading the object again overwrites m_TextureSettings with the stored values. The copy
    // brings back settings changed since loading, and ApplySettings then passes them to the
    // device.
    const GLTextureSettings settings = m_TextureSettings;
    if (manager == nullptr || !manager->ReloadFromDisk(this))
    {
        ErrorStringObject(FormatString("Texture '%s' has no pixels to upload again", GetName()), GetInstanceID());
        return;
    }
    m_TextureSettings = settings;
    ApplySettings();
}

// Missing pixels are accepted quietly for modes 0 and 4; in other modes UploadTexture reports
// them. When bit 2 of the mode is set, a texture already on the device is not uploaded again.
void Texture2D::OnAfterLoad(int mode)
{
    if (m_ImageData == nullptr && (mode == 0 || mode == 4))
        return;
    if ((mode & 2) != 0 && m_Uploaded)
        return;
    UploadTexture(false);
}

// Queues the raw pointer without taking ownership; CleanupBeforeDestroy removes it. The inner
// scope ends before the sleep, so the queue is not locked during the pause.
void Texture2D::OnAfterLoadThreaded()
{
    {
        std::lock_guard<std::mutex> lock(PendingUploadMutex());
        PendingUploads().push_back(this);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The returned lock belongs to the caller and is released when it is destroyed. Calling
// ProcessPendingUploads on the same thread before that would deadlock.
std::unique_lock<std::mutex> Texture2D::HoldPendingUploads()
{
    return std::unique_lock<std::mutex>(PendingUploadPixelsMutex());
}

void Texture2D::ProcessPendingUploads()
{
    // The list lock may go before the uploads; this one stays until the batch is uploaded.
    std::lock_guard<std::mutex> pixels(PendingUploadPixelsMutex());
    std::unique_lock<std::mutex> lock(PendingUploadMutex());
    std::vector<Texture2D*> batch;
    // Swapping empties the queue at once, so textures queued during the uploads wait for the next
    // call. The pointers in the batch stay valid because removal needs the pixels mutex held here.
    batch.swap(PendingUploads());
    size_t bytes = 0;
    for (Texture2D* texture : batch)
        bytes += static_cast<size_t>(std::max(0, texture->m_CompleteImageSize));
    // Up to 524288 bytes the list is released and loading threads can go on queueing. Two textures
    // of 300000 bytes exceed that, so the lock stays until the function returns and
    // OnAfterLoadThreaded blocks meanwhile.
    if (bytes <= kPendingUploadBatchBytes)
        lock.unlock();
    for (Texture2D* texture : batch)
    {
        // An entry may have lost its pixels since it was queued, for instance through an earlier
        // upload; it is skipped without an error.
        if (texture->m_ImageData != nullptr)
            texture->UploadTexture(false);
    }
}

// Textures already taken into a batch are not counted. During a large batch the call waits for the
// list lock.
size_t Texture2D::CountPendingUploads()
{
    std::lock_guard<std::mutex> lock(PendingUploadMutex());
    return PendingUploads().size();
}

// Sends all levels to m_TexID and, when device size and data size differ, a padded unscaled
// version to m_UnscaledTexID. The sets main and unscaled either borrow m_ImageData or own a
// temporary buffer, and the pointer comparisons at the end tell which. An empty texture or a
// missing device returns early and keeps the CPU copy.
void Texture2D::UploadTexture(bool forceNew)
{
    if (m_ImageData == nullptr)
    {
        ErrorString("No Texture memory available to upload");
        return;
    }
    if (m_Width == 0 || m_Height == 0 || !IsGfxDeviceCreated())
        return;
    EnsureTextureID(m_TexID);
    EnsureTextureID(m_UnscaledTexID);
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;

    // Prepare the image sets: the own data when the device takes the size, else a scaled main set
    // and a padded unscaled set (a lightmap of format 6 uploads only the padded one).
    UploadImageSet own;
    own.data = m_ImageData;
    own.width = m_Width;
    own.height = m_Height;
    own.format = m_TextureFormat;
    own.imageBytes = static_cast<size_t>(m_CompleteImageSize);
    UploadImageSet main = own, unscaled = own;
    const int block = GetTextureFormatBlockSize(m_TextureFormat);
    // A 100x60 uncompressed texture without mip maps goes up unchanged at support level 1. With
    // mip maps the same device needs the conversion, to 128x64.
    const bool asIs = m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || IsNonPowerOfTwoSizeUsable());
    const int levels = CountGLMipmaps();
    bool conversionFailed = false;
    if (asIs)
    {
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    }
    else
    {
        // The size is worked out for the set's own format, so the sets may differ: a 6x6 texture
        // in 4x4 blocks, on a device with full support, gets a 6x6 RGBA32 main set and an 8x8
        // unscaled set.
        auto makeSet = [&](int format) {
            UploadImageSet set;
            set.format = format;
            set.width = GetGLTextureSize(m_Width, m_MipMap, format);
            set.height = GetGLTextureSize(m_Height, m_MipMap, format);
            set.imageBytes = ImageBytes(set.width, set.height, format, m_MipMap);
            set.data = AllocateTextureData(set.imageBytes * static_cast<size_t>(m_ImageCount), format, false);
            // Compressed levels the software decoders cannot read leave their scaled copy as it
            // is: zeros, never whatever the allocation held.
            if (set.data != nullptr && format != m_TextureFormat)
                memset(set.data, 0, set.imageBytes * static_cast<size_t>(m_ImageCount));
            return set;
        };
        auto levelView = [](const UploadImageSet& set, int image, int level) {
            const int w = std::max(1, set.width >> level), h = std::max(1, set.height >> level);
            return ImageReference(w, h, static_cast<int>(GetRowBytes(w, set.format)), set.format,
                                  set.data + static_cast<size_t>(image) * set.imageBytes +
                                      CalculateMipChainSize(set.width, set.height, set.format, level));
        };
        const bool lightmap = m_LightmapFormat == 6;
        // Scaling works on pixels, not on blocks, so a compressed texture gets its scaled set in
        // RGBA32. The unscaled set keeps the original format.
        if (!lightmap)
            main = makeSet(IsCompressedTextureFormat(m_TextureFormat) ? kTexFormatRGBA32 : m_TextureFormat);
        unscaled = makeSet(m_TextureFormat);
        conversionFailed = unscaled.data == nullptr || (!lightmap && main.data == nullptr);
        for (int i = 0; i < m_ImageCount && !conversionFailed; ++i)
        {
            for (int j = 0; j < levels; ++j)
            {
                if (!lightmap)
                {
                    ImageReference view = levelView(main, i, j);
                    ExtractImage(view, true, i);
                }
                const int dw = std::max(1, unscaled.width >> j), dh = std::max(1, unscaled.height >> j);
                if (IsCompressedTextureFormat(m_TextureFormat))
                {
                    // Blocks are copied without decoding. For 6x6 padded to 8x8, target level 0
                    // takes source level 0 (6x6) and target level 1 (4x4) takes source level 1
                    // (3x3).
                    const int k = ChooseSourceLevel(dw, dh);
                    const int sw = std::max(1, m_Width >> k), sh = std::max(1, m_Height >> k);
                    CopyCompressedImageWithPadding(
                        m_TextureFormat,
                        m_ImageData + static_cast<size_t>(i) * own.imageBytes +
                            CalculateMipChainSize(m_Width, m_Height, m_TextureFormat, k),
                        sw, sh,
                        unscaled.data + static_cast<size_t>(i) * unscaled.imageBytes +
                            CalculateMipChainSize(unscaled.width, unscaled.height, m_TextureFormat, j),
                        dw, dh, true);
                }
                else
                {
                    ImageReference view = levelView(unscaled, i, j);
                    ExtractImage(view, false, i);
                }
            }
        }
        if (lightmap)
        {
            // The padded set becomes the main one, and unscaled goes back to borrowing the
            // texture's own data, so the temporary buffer has a single owner when it is freed.
            main = unscaled;
            unscaled = own;
        }
    }

    if (!conversionFailed)
    {
        if (m_LightmapFormat == 6)
        {
            m_GLWidth = main.width;
            m_GLHeight = main.height;
            SetTexelSize(1.0f / static_cast<float>(m_GLWidth), 1.0f / static_cast<float>(m_GLHeight));
        }
        // At least the smallest level remains: a limit of 3 on a texture with one level skips 0.
        const int skipped = std::min(GetMasterTextureLimit(), levels - 1);
        const int deviceFlag = (m_InitFlags & kTextureInitDeviceFlag) != 0 ? 2 : 0;
        const int colorSpace = GetDeviceColorSpace();
        GfxDevice& device = GetGfxDevice();
        const uint32_t flags = static_cast<uint32_t>(((forceNew || !m_Uploaded) ? 1 : 0) | deviceFlag);
        device.UploadTexture2D(m_TexID, GetDimension(), main.data, static_cast<int>(main.imageBytes), main.width,
                               main.height, main.format, levels, flags, skipped, m_LightmapFormat, colorSpace);
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
        m_Uploaded = true;
        if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_LightmapFormat != 6)
        {
            // Must be computed before the flag below is set, or a first upload would look like a
            // repeated one.
            const uint32_t unscaledFlags =
                static_cast<uint32_t>(((forceNew || !m_UnscaledUploaded) ? 1 : 0) | deviceFlag);
            // Has to precede the upload: GetUnscaledTextureID returns m_TexID while this flag is
            // false, and the padded pixels would replace the main texture.
            m_UnscaledUploaded = true;
            device.UploadTexture2D(GetUnscaledTextureID(), GetDimension(), unscaled.data,
                                   static_cast<int>(unscaled.imageBytes), unscaled.width, unscaled.height,
                                   unscaled.format, levels, unscaledFlags, skipped, m_LightmapFormat, colorSpace);
            m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap, colorSpace);
        }
    }
    else
    {
        ErrorStringObject("Out of memory converting a texture for upload", GetInstanceID());
    }

    // The texture's own buffer is not a temporary and is left alone here. After a failed
    // allocation a pointer may be null, which FreeTextureData accepts.
    if (main.data != m_ImageData)
        FreeTextureData(main.data);
    if (unscaled.data != m_ImageData && unscaled.data != main.data)
        FreeTextureData(unscaled.data);
    // A failed conversion uploaded nothing: the CPU copy stays for the next attempt.
    if (!m_IsReadable && !conversionFailed)
    {
        FreeImageData();
        // Size 0 together with no data is the form CheckReadRecord accepts as a texture saved
        // without its CPU copy.
        m_CompleteImageSize = 0;
    }
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size, int compressionRequest, bool markNonReadable)
{
    // A compression request counts only where the device takes DXT; bytes no decoder takes get
    // the uncompressed error image below.
    if (compressionRequest != 0 && GetTextureCapabilities().dxtFormats)
    {
        Image rgba;
        int format = 0;
        if (DecodeImageForCompression(data, size, rgba, format))
        {
            const int width = rgba.GetWidth(), height = rgba.GetHeight();
            // An existing buffer of the same size and format is reused, and InitTexture is called
            // just for a mismatch or missing data.
            if ((m_ImageData == nullptr || GetDataWidth() != width || GetDataHeight() != height ||
                 m_TextureFormat != format) &&
                !InitTexture(width, height, format, m_MipMap ? kTextureInitMipMap : 0, 1))
                return false;
            if (!CompressImageToDXT(rgba, format, m_MipMap, m_ImageData, static_cast<size_t>(m_CompleteImageSize)))
                return false;
            // Set before the upload, since UploadTexture drops the CPU copy according to this
            // flag. The uncompressed path below keeps the same order, and there the mip maps must
            // be rebuilt while the pixels still exist.
            if (markNonReadable)
                m_IsReadable = false;
            // The levels came compressed whole: there is nothing to rebuild.
            UploadTexture(false);
            return true;
        }
    }
    if (!LoadImageIntoTexture(*this, data, size, 0))
        return false;
    if (markNonReadable)
        m_IsReadable = false;
    RebuildMipMapsAndUpload();
    return true;
}

// Checks that the fields agree with each other and with the byte count. A 64x64 RGBA32 record
// without mip maps needs a complete image size of 16384, and with six images 98304 stored bytes. A
// negative size turns huge in the cast and fails the comparison. The format is tested first
// because the size calculation depends on it.
bool Texture2D::CheckReadRecord(size_t storedBytes) const
{
    const char* problem = nullptr;
    size_t expected = 0;
    if (!IsValidTextureFormat(m_TextureFormat))
        problem = "its texture format is invalid";
    else if (m_Width < 0 || m_Width > kMaxTextureSide || m_Height < 0 || m_Height > kMaxTextureSide)
        problem = "its width or height is outside 0..10000";
    else if (m_ImageCount != 1 && m_ImageCount != 6)
        problem = "its image count is neither 1 nor 6";
    else
    {
        expected = ImageBytes(m_Width, m_Height, m_TextureFormat, m_MipMap);
        // A texture saved without its CPU copy stores size 0 and no bytes.
        const bool noCopy = m_CompleteImageSize == 0 && storedBytes == 0;
        if (!noCopy && static_cast<size_t>(m_CompleteImageSize) != expected)
            problem = "its complete image size does not match its size, format and mip maps";
        else if (storedBytes != 0 && storedBytes != expected * static_cast<size_t>(m_ImageCount))
            problem = "its image data is not image count times the complete image size";
    }
    if (problem == nullptr)
        return true;
    ErrorStringObject(FormatString("Texture '%s' is loaded without pixels: %s", GetName(), problem), GetInstanceID());
    return false;
}

// Writes a 32-bit byte count and then the pixels of all images. Without a CPU copy the count is 0
// and no bytes follow.
void Texture2D::TransferImageData(BinaryWriteTransfer& transfer)
{
    const size_t bytes = m_ImageData != nullptr
                             ? static_cast<size_t>(m_ImageCount) * static_cast<size_t>(std::max(0, m_CompleteImageSize))
                             : 0;
    transfer.WriteInt32(static_cast<int32_t>(bytes));
    if (bytes > 0)
        transfer.WriteRawAligned(bytes, m_ImageData);
}

// Relies on Transfer having read the size, format and image count already, so this must remain its
// last step. The old buffer and device textures are dropped even if the new record turns out to be
// damaged.
void Texture2D::TransferImageData(BinaryReadTransfer& transfer)
{
    int32_t stored = 0;
    transfer.ReadInt32(&stored);
    FreeImageData();
    UnloadDeviceTextures();
    bool usable = transfer.CheckStoredCount(stored, 1);
    uint8_t* data = nullptr;
    if (usable && stored > 0)
    {
        // The format matters here just for the spare pixel; an invalid one is replaced by 0 so
        // that no pixel size is asked for it. CheckReadRecord rejects the record afterwards.
        data = AllocateTextureData(static_cast<size_t>(stored), IsValidTextureFormat(m_TextureFormat) ? m_TextureFormat : 0,
                                   false);
        if (data == nullptr)
            usable = false;
        else
            transfer.ReadRawAligned(static_cast<size_t>(stored), data);
    }
    if (!usable)
        ErrorStringObject(FormatString("Texture '%s' is loaded without pixels: its image data is damaged", GetName()),
                          GetInstanceID());
    else
        usable = CheckReadRecord(static_cast<size_t>(stored));
    if (!usable)
    {
        // Loaded without data: a valid empty texture rather than sizes that disagree with the bytes.
        FreeTextureData(data);
        data = nullptr;
        if (!IsValidTextureFormat(m_TextureFormat))
            m_TextureFormat = kTexFormatARGB32;
        m_Width = m_Height = 0;
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        m_MipMap = false;
    }
    // The buffer is attached after the checks, when the fields describe it or have been reset to
    // an empty texture. The derived sizes and flags are then computed from those final values.
    m_ImageData = data;
    UpdateGLSize();
    UpdatePowerOfTwoFlag();
}

// Describes the image data as an untyped block for the type tree; no pixels are involved.
void Texture2D::TransferImageData(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferTypelessData("image data", 0);
}
