/*
 * Turns a terrain's splat textures and their painted weights into one base map texture, a
 * flattened picture of the whole terrain. Each alphamap texture carries the weights of four splats
 * in its channels; missing ones are created, and all are unpacked into one interleaved weight
 * array. RecalculateBaseMap prepares a fixed-point sampler per splat, fetches that array and
 * blends both into the base map. A dirty flag defers this work to UpdateBaseMapIfDirty. When a
 * recalculation runs on the loading thread, RegisterBaseMap must follow to hand the texture over.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/UnpublishedTexture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/Logging.h"

namespace
{
constexpr int kTerrainHideFlags = 13;

// A new texture, or null (and nothing left behind) when this build cannot make one.
Texture2D* NewTerrainTexture(MemoryLabel label)
{
    Object* object = ProduceObject(Texture2D::kClassId, 0, label, kCreateObjectDefault);
    auto* texture = dynamic_cast<Texture2D*>(object);
    // An object of another type is destroyed here, because returning null alone would leave it
    // with no one to free it.
    if (texture == nullptr && object != nullptr)
        DestroyObjectImmediately(object);
    return texture;
}
constexpr MemoryLabel kSplatTextureLabel = 40;

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128.
uint8_t SplatByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

int TerrainDataID(TerrainData* data) { return data != nullptr ? data->GetInstanceID() : 0; }
} // namespace

// Positions and steps are 16.16 fixed point: the upper bits pick a texel, the lower 16 hold the
// fraction. The weights hold one byte per splat for each alphamap texel, and output needs size *
// size * 4 bytes. Texels are picked without filtering, so the caller has to supply a mip level
// close to one texel per pixel.
void BlendBaseMap(int size, const std::vector<BaseMapSampler>& samplers, const uint8_t* weights,
                  int alphamapResolution, uint8_t* output)
{
    const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
    const size_t splats = samplers.size();
    if (splats == 0)
    {
        // Without splats the result is opaque white, while blended pixels below get alpha 0.
        std::fill(output, output + pixels * 4, uint8_t(255));
        return;
    }
    // Alphamap texels per output pixel. With an alphamap of 512 and a size of 1024 this is 32768,
    // so pixel 3 reads column 98304 >> 16 = 1. Since the pixel index stays below size, the column
    // stays below alphamapResolution.
    const uint32_t a = static_cast<uint32_t>((static_cast<int64_t>(alphamapResolution) << 16) / std::max(1, size));
    std::vector<uint32_t> yPosition(splats);
    std::vector<uint32_t> xPosition(splats);
    std::vector<const uint8_t*> row(splats);
    // yStart already contains its half step and mask from RecalculateBaseMap; the half step in x
    // is added at the start of each row instead.
    for (size_t s = 0; s < splats; ++s)
        yPosition[s] = samplers[s].yStart;
    for (int y = 0; y < size; ++y)
    {
        const size_t alphaRow = static_cast<size_t>((static_cast<uint32_t>(y) * a) >> 16);
        for (size_t s = 0; s < splats; ++s)
        {
            const BaseMapSampler& sampler = samplers[s];
            // Half a step moves the sample to the middle of the output pixel. The mask tiles the
            // texture: at width 4 it is 0x3FFFF, so position 0x40000 returns to 0.
            xPosition[s] = (sampler.xStart + sampler.xStep / 2) & sampler.xMask;
            row[s] = sampler.texels + static_cast<size_t>(yPosition[s] >> 16) * static_cast<size_t>(sampler.width) * 4;
        }
        uint8_t* out = output + static_cast<size_t>(y) * static_cast<size_t>(size) * 4;
        for (int x = 0; x < size; ++x)
        {
            const size_t alphaColumn = static_cast<size_t>((static_cast<uint32_t>(x) * a) >> 16);
            const uint8_t* w = weights + (alphaRow * static_cast<size_t>(alphamapResolution) + alphaColumn) * splats;
            uint32_t r = 0;
            uint32_t g = 0;
            uint32_t b = 0;
            for (size_t s = 0; s < splats; ++s)
            {
                const uint8_t* texel = row[s] + static_cast<size_t>(xPosition[s] >> 16) * 4;
                const uint32_t weight = w[s];
                // The shift divides by 256, not 255, so a texel of 255 at full weight 255 gives
                // 65025 >> 8 = 254.
                r += (texel[0] * weight) >> 8;
                g += (texel[1] * weight) >> 8;
                b += (texel[2] * weight) >> 8;
                xPosition[s] = (xPosition[s] + samplers[s].xStep) & samplers[s].xMask;
            }
            // Each channel saturates on its own: a sum above 255 carried into the next channel would
            // tint it (and give alpha a value where a splat lies).
            out[0] = static_cast<uint8_t>(std::min(r, 255u));
            out[1] = static_cast<uint8_t>(std::min(g, 255u));
            out[2] = static_cast<uint8_t>(std::min(b, 255u));
            out[3] = 0;
            out += 4;
        }
        // The vertical position advances once per output row, after all its pixels, because the
        // row pointers are derived from it.
        for (size_t s = 0; s < splats; ++s)
            yPosition[s] = (yPosition[s] + samplers[s].yStep) & samplers[s].yMask;
    }
}

// Picks the level whose texel count comes closest from above to the pixels one tile covers. A 512
// x 512 texture tiled 8 x 8 on a base map of 1024 covers 128 x 128 pixels per tile; the area ratio
// is 16, half its log2 is 2, and level 2 is 128 x 128. Both tile counts must be above zero, as
// they divide.
int ChooseBaseMapMip(int width, int height, float tilesX, float tilesZ, int baseMapSize, int mipCount)
{
    const int coverX = std::max(1, static_cast<int>(static_cast<float>(baseMapSize) / tilesX));
    const int coverZ = std::max(1, static_cast<int>(static_cast<float>(baseMapSize) / tilesZ));
    const int64_t covered = static_cast<int64_t>(coverX) * coverZ;
    // At least 1 under the logarithm: a texture smaller than a tile's pixels samples level 0.
    const int64_t ratio = std::max<int64_t>(1, static_cast<int64_t>(width) * height / covered);
    const int mip = static_cast<int>(0.5 * std::log2(static_cast<double>(ratio)));
    // The inner maximum keeps the range valid for a mip count of 0, which gives level 0.
    return std::clamp(mip, 0, std::max(0, mipCount - 1));
}

SplatDatabase::~SplatDatabase()
{
    // The base map belongs to this object and goes with it; the alphamaps are only referenced and
    // are not destroyed here.
    if (m_BaseMap != nullptr)
        DestroyObjectImmediately(m_BaseMap);
    m_BaseMap = nullptr;
}

// Null stands both for an index out of range and for an entry whose texture does not resolve.
Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[static_cast<size_t>(index)].Get();
}

// Makes one alphamap filled with a single colour. If its pixels cannot be reached the error is
// logged and the texture is still returned, so null means only that no texture could be made.
Texture2D* SplatDatabase::CreateAlphamapTexture(const ColorRGBAf& color)
{
    Texture2D* texture = NewTerrainTexture(kSplatTextureLabel);
    if (texture == nullptr)
        return nullptr;
    texture->OnAfterLoad(0);
    const int r = std::max(1, m_AlphamapResolution);
    texture->Resize(r, r, kTexFormatARGB32, true);
    texture->SetWrapMode(1);
    texture->SetHideFlags(kTerrainHideFlags);
    ImageReference image;
    if (!texture->GetWriteImageReference(image, 0, 0))
        ErrorStringObject("Unable to retrieve image reference", TerrainDataID(m_TerrainData));
    else
    {
        // Format 5 keeps alpha first, then red, green and blue.
        const uint8_t bytes[4] = {SplatByte(color.a), SplatByte(color.r), SplatByte(color.g), SplatByte(color.b)};
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            for (int x = 0; x < image.GetWidth(); ++x)
                std::copy(bytes, bytes + 4, row + x * 4);
        }
        // Only level 0 was filled above; the smaller levels are derived from it, so this has to
        // come after the loop.
        texture->RebuildMipMapsAndUpload();
    }
    char name[64];
    std::snprintf(name, sizeof(name), "SplatAlpha %u", static_cast<unsigned>(m_AlphaTextures.size()));
    texture->SetName(name);
    return texture;
}

// With bit 1 of loadFlags set nothing happens, and the base map is not marked dirty either.
// Existing alphamaps are kept as they are.
void SplatDatabase::CreateMissingAlphamaps(int loadFlags)
{
    if ((loadFlags & 2) != 0)
        return;
    // Four splats share one alphamap, rounded up: 5 splats need 2 textures.
    const size_t groups = (m_Splats.size() + 3) / 4;
    // An array shorter than the splats need grows; the new entries are made below.
    if (m_AlphaTextures.size() < groups)
        m_AlphaTextures.resize(groups);
    for (size_t i = 0; i < groups; ++i)
    {
        if (m_AlphaTextures[i].Get() != nullptr)
            continue;
        // Red is the first splat's weight, so a new terrain shows that splat everywhere. Later
        // alphamaps start at zero and add nothing until painted.
        const ColorRGBAf color = i == 0 ? ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        // If creation fails the entry stays null, and GetAlphamapBytes reports it and leaves its
        // weights at zero.
        if (Texture2D* texture = CreateAlphamapTexture(color))
            m_AlphaTextures[i] = PPtr<Texture2D>(texture);
    }
    m_BaseMapDirty = true;
}

// Unpacks the alphamaps so that the weight of splat s at texel p lies at output[p * n + s], with n
// splats. The returned resolution is the one the array was built with; callers must use it,
// because this call can change m_AlphamapResolution.
int SplatDatabase::GetAlphamapBytes(std::vector<uint8_t>& output)
{
    const int owner = TerrainDataID(m_TerrainData);
    char message[256];
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = m_AlphaTextures[i].Get();
        if (texture == nullptr)
        {
            std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is null", static_cast<int>(i));
            ErrorStringObject(message, owner);
        }
        else if (texture->GetDataWidth() != m_AlphamapResolution)
        {
            // The first alphamap's real width overrides the stored setting, and the following ones
            // are measured against it. A later mismatch is only reported, and that texture is
            // skipped in the second loop.
            if (i == 0)
            {
                std::snprintf(message, sizeof(message),
                              "splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: "
                              "please resave the terrain asset.",
                              static_cast<int>(i));
                WarningStringObject(message, owner);
                m_AlphamapResolution = texture->GetDataWidth();
            }
            else
            {
                std::snprintf(message, sizeof(message),
                              "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                              static_cast<int>(i));
                ErrorStringObject(message, owner);
            }
        }
    }
    const int r = std::max(1, m_AlphamapResolution);
    const size_t n = m_Splats.size();
    const size_t pixels = static_cast<size_t>(r) * static_cast<size_t>(r);
    // Zero filling lets a skipped alphamap simply count as weight 0 for its splats.
    output.assign(n * pixels, 0);
    std::vector<ColorRGBA32> texels;
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = m_AlphaTextures[i].Get();
        const bool fits = texture != nullptr && texture->GetDataWidth() == r && texture->GetDataHeight() == r;
        if (!fits)
        {
            std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is invalid", static_cast<int>(i));
            ErrorStringObject(message, owner);
            continue;
        }
        // An alphamap past the splats is checked but has no weights to give.
        if (4 * i >= n)
            continue;
        texels.assign(pixels, ColorRGBA32());
        if (!texture->GetPixels32(0, texels.data()))
        {
            std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is invalid", static_cast<int>(i));
            ErrorStringObject(message, owner);
            continue;
        }
        // The last alphamap may be partly used: with 6 splats, alphamap 1 gives only red and
        // green, for splats 4 and 5.
        const size_t channels = std::min<size_t>(4, n - 4 * i);
        for (size_t p = 0; p < pixels; ++p)
        {
            const uint8_t channel[4] = {texels[p].r, texels[p].g, texels[p].b, texels[p].a};
            for (size_t k = 0; k < channels; ++k)
                output[p * n + 4 * i + k] = channel[k];
        }
    }
    return r;
}

// A reference to nothing counts as loaded, since there is nothing to wait for; only an ID that
// finds no object makes the answer false.
bool SplatDatabase::AreSourceTexturesLoaded() const
{
    const auto loaded = [](const PPtr<Texture2D>& texture) {
        return texture.IsNull() || FindObjectByInstanceIdLocked(texture.GetInstanceID()) != nullptr;
    };
    for (const SplatPrototype& splat : m_Splats)
        if (!loaded(splat.texture))
            return false;
    for (const PPtr<Texture2D>& alphamap : m_AlphaTextures)
        if (!loaded(alphamap))
            return false;
    return true;
}

namespace
{
// Only lowers a value that is too large. Zero and negative values pass unchanged; the code that
// sizes textures raises them to 1 itself.
void LimitResolution(int32_t& resolution, int largest, const char* what, TerrainData* owner)
{
    if (resolution <= largest)
        return;
    char message[256];
    std::snprintf(message, sizeof(message), "Terrain data \"%s\" has %s resolution of %d, more than %d; %d is used.",
                  owner != nullptr ? owner->GetName() : "", what, static_cast<int>(resolution), largest, largest);
    ErrorStringObject(message, TerrainDataID(owner));
    resolution = largest;
}
} // namespace

void SplatDatabase::LimitResolutions()
{
    LimitResolution(m_AlphamapResolution, kMaxAlphamapResolution, "an alphamap", m_TerrainData);
    LimitResolution(m_BaseMapResolution, kMaxBaseMapResolution, "a base map", m_TerrainData);
}

// Pass true on the main thread, which also registers the result, and false on the loading thread.
// If no texture can be made it returns early with the dirty flag still set, so a later update
// tries again.
void SplatDatabase::RecalculateBaseMap(bool registerBaseMap)
{
    const int B = std::max(1, m_BaseMapResolution);
    if (m_BaseMap == nullptr)
    {
        // Made on the loading thread, it stays out of the object map (where the main thread would
        // find it while its pixels are written) until RegisterBaseMap hands it over.
        m_BaseMap = registerBaseMap ? NewTerrainTexture(kSplatTextureLabel)
                                    : ProduceUnpublishedTexture(kSplatTextureLabel);
        if (m_BaseMap == nullptr)
            return;
        m_BaseMap->InitTexture(B, B, kTexFormatRGBA32, kTextureInitMipMap | kTextureInitKeepData, 1);
    }
    else if (m_BaseMap->GetDataWidth() != B || m_BaseMap->GetDataHeight() != B ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
        m_BaseMap->Resize(B, B, kTexFormatRGBA32, true);

    const Vector3f size = m_TerrainData != nullptr ? m_TerrainData->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    const int owner = TerrainDataID(m_TerrainData);
    const size_t n = m_Splats.size();
    std::vector<std::vector<uint8_t>> pixels(n);
    std::vector<BaseMapSampler> samplers(n);
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    bool linear = false;
    char message[128];
    // On the loading thread the splats' pixels are read while no queued upload runs (an upload
    // drops the pixels of a texture that is not readable).
    std::unique_lock<std::mutex> hold;
    // The lock is held across the whole loop below, so a splat's size, format and pixels are read
    // with no upload in between.
    if (!registerBaseMap)
        hold = Texture2D::HoldPendingUploads();
    for (size_t j = 0; j < n; ++j)
    {
        const SplatPrototype& splat = m_Splats[j];
        BaseMapSampler& sampler = samplers[j];
        // A splat skipped below keeps this single white texel, so its weight still brightens the
        // blend instead of leaving a dark area.
        sampler.texels = kWhite;
        Texture2D* texture = splat.texture.Get();
        if (texture == nullptr)
        {
            std::snprintf(message, sizeof(message), "Terrain splat %d is null.", static_cast<int>(j));
            ErrorStringObject(message, owner);
            continue;
        }
        if (texture->GetStoredColorSpace() != 0)
            linear = true;
        // A tile size of zero or less gives no tile count: the sampler's steps would not be numbers.
        if (!(splat.tileSize.x > 0.0f) || !(splat.tileSize.y > 0.0f))
        {
            std::snprintf(message, sizeof(message), "Terrain splat %d has a tile size that is not positive.",
                          static_cast<int>(j));
            ErrorStringObject(message, owner);
            continue;
        }
        const int w = texture->GetDataWidth();
        const int h = texture->GetDataHeight();
        const float tx = size.x / splat.tileSize.x;
        const float tz = size.z / splat.tileSize.y;
        const int mip = ChooseBaseMapMip(w, h, tx, tz, B, texture->CountMipmaps());
        // Level sides are not taken below the format's minimum: a width of 8 at level 2 would be
        // 2, but with a minimum of 4 the buffer is sized for 4.
        const int m = std::max(1, GetTextureFormatMinimumSize(texture->GetTextureFormat()));
        const int sw = std::max(w >> mip, m);
        const int sh = std::max(h >> mip, m);
        pixels[j].assign(static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4, 0);
        if (!texture->GetPixels32(mip, reinterpret_cast<ColorRGBA32*>(pixels[j].data())))
        {
            ErrorStringObject("Failed to get pixels of splat texture", owner);
            // A failed read gives black texels, clearing whatever may have been written before the
            // failure.
            std::fill(pixels[j].begin(), pixels[j].end(), uint8_t(0));
        }
        // The sampler only borrows this buffer. The outer vector was sized before the loop and
        // must not be resized until BlendBaseMap has run.
        sampler.texels = pixels[j].data();
        sampler.width = sw;
        sampler.height = sh;
        sampler.xMask = static_cast<uint32_t>(sw) * 65536u - 1u;
        sampler.yMask = static_cast<uint32_t>(sh) * 65536u - 1u;
        // Texels per base map pixel: 8 tiles of 128 texels on a base map of 1024 give 1.0, stored
        // as 65536.
        sampler.xStep = static_cast<uint32_t>(static_cast<int64_t>(tx * static_cast<float>(sw) / static_cast<float>(B) * 65536.0f));
        sampler.yStep = static_cast<uint32_t>(static_cast<int64_t>(tz * static_cast<float>(sh) / static_cast<float>(B) * 65536.0f));
        // The terrain size cancels out, leaving offset / tile size: an offset of 5 with tiles of
        // 10 starts half a tile in, at texel 64 of 128. Going through a signed 64-bit integer
        // gives a negative offset a defined unsigned value, which the mask then folds into the
        // texture.
        sampler.xStart = static_cast<uint32_t>(
            static_cast<int64_t>(tx * (splat.tileOffset.x / size.x) * static_cast<float>(sw) * 65536.0f));
        sampler.yStart = (static_cast<uint32_t>(static_cast<int64_t>(tz * (splat.tileOffset.y / size.z) *
                                                                      static_cast<float>(sh) * 65536.0f)) +
                          sampler.yStep / 2) &
                         sampler.yMask;
    }
    // The samplers now refer to copied pixels, so uploads may continue during the slower blending.
    if (hold.owns_lock())
        hold.unlock();
    m_BaseMap->SetColorSpaceNoApply(linear ? 1 : 0);
    std::vector<uint8_t> weights;
    // The blend must use r rather than a resolution read earlier, since this call may have
    // corrected it.
    const int r = GetAlphamapBytes(weights);
    ImageReference image;
    // If the image is unavailable or has another size, the blend is skipped and level 0 keeps its
    // former content.
    if (m_BaseMap->GetWriteImageReference(image, 0, 0) && image.GetWidth() == B && image.GetHeight() == B)
    {
        std::vector<uint8_t> blended(static_cast<size_t>(B) * static_cast<size_t>(B) * 4);
        BlendBaseMap(B, samplers, weights.data(), r, blended.data());
        for (int y = 0; y < B; ++y)
            std::copy(blended.begin() + static_cast<ptrdiff_t>(y) * B * 4,
                      blended.begin() + static_cast<ptrdiff_t>(y + 1) * B * 4, image.GetRowPtr(y));
    }
    // The smaller levels are built from level 0, so this follows the copy.
    m_BaseMap->RebuildMipMaps();
    if (registerBaseMap)
        RegisterBaseMap();
    m_BaseMapDirty = false;
}

// True means a recalculation was run, not that a base map exists: when the texture could not be
// made, the flag stays set and the next call runs it again.
bool SplatDatabase::UpdateBaseMapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RecalculateBaseMap(true);
    return true;
}

// Completes a base map built on the loading thread, and must not run until its pixels are
// finished, since publishing lets others find it. It also runs after each main-thread
// recalculation, so the texture may have been registered before.
void SplatDatabase::RegisterBaseMap()
{
    if (m_BaseMap == nullptr)
        return;
    PublishTexture(m_BaseMap);
    m_BaseMap->SetHideFlags(kTerrainHideFlags);
    m_BaseMap->SetWrapMode(1);
    m_BaseMap->OnAfterLoad(0);
}
