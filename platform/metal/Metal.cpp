/*
 * Implements a Metal-shaped API in plain CPU memory and writes its calls to a text log instead of
 * driving a GPU. A device hands out buffers, textures, libraries, pipeline states and queues; a
 * queue makes command buffers, and these make encoders, one open at a time. Uploads, attachment
 * clears, blits and mipmaps change stored texels during the call itself, while state setters and
 * draws are just recorded. Commit passes a command buffer to the queue's thread, which runs its
 * completion handlers and then marks it completed. EnableRecordingDevice must come first, since
 * device creation returns null until then.
 */
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cctype>

namespace mtl
{

// ---- Recorder ---------------------------------------------------------------------------
Recorder& Recorder::Get()
{
    static Recorder recorder;
    return recorder;
}

// Replaces whatever file an earlier Start left open. An empty path or a failed open leaves m_File
// null, and recording then goes on in memory alone. Lines already held are kept, so a caller who
// wants a fresh log also calls Clear.
void Recorder::Start(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_File)
        std::fclose(m_File);
    m_File = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    m_On.store(true);
}

// Lines stay readable through Lines and Matching after this; just the file is let go. m_File must
// become null here, because both Start and a second Stop close whatever it still points to.
void Recorder::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_File)
        std::fclose(m_File);
    m_File = nullptr;
    m_On.store(false);
}

void Recorder::Line(const std::string& text)
{
    if (!IsOn())
        return;
    // The on check comes before the lock, so a thread may pass it while Stop is running. Its line
    // then still lands in memory, and the null m_File keeps it away from the closed file.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.push_back(text);
    if (m_File)
    {
        std::fputs(text.c_str(), m_File);
        std::fputc('\n', m_File);
        // Flushing after each line keeps the file complete up to the last call even if the process
        // dies right after it.
        std::fflush(m_File);
    }
}

// Formats into a fixed stack buffer, so a line is cut at 511 characters plus the terminator; a
// very long label or function name loses its tail. The early return saves the formatting work
// while recording is off.
void Recorder::Linef(const char* format, ...)
{
    if (!IsOn())
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Line(text);
}

std::vector<std::string> Recorder::Lines() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Lines;
}

void Recorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.clear();
}

// An empty prefix matches each line, and a line shorter than the prefix matches none, because
// compare clamps its range to the line's length. The result is a copy, so the caller can walk it
// while other threads go on recording.
std::vector<std::string> Recorder::Matching(const std::string& prefix) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> found;
    for (const std::string& line : m_Lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

namespace
{
Recorder& Rec() { return Recorder::Get(); }
// Lets log calls pass a null reference without a check of their own. The pointer belongs to the
// object's name, so use it within the same expression and do not keep it.
const char* N(const Object* object) { return object ? object->Name().c_str() : "null"; }

// Gates CreateSystemDefaultDevice alone; a device that already exists keeps working after this
// goes false.
std::atomic<bool> g_DeviceEnabled{false};
// One counter serves all kinds of object, so a number is unique across the log: a device and then
// a queue could be device#1 and queue#2. It is atomic because objects may be built on several
// threads.
std::atomic<uint32_t> g_NextObject{1};

// Rebiases the exponent from 127 to 15 and drops the low 13 mantissa bits, which rounds toward
// zero. For 1.0f the exponent becomes 15 and the result is 15 << 10 = 0x3C00.
uint16_t ToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Magnitudes below 2^-14 become a zero that keeps its sign; half-float denormals are not
    // produced.
    if (exponent <= 0)
        return static_cast<uint16_t>(sign);
    // 65536 and above become infinity with the sign kept. NaN also has the top exponent, so it
    // comes out as infinity too.
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
}

// Clamps first, so out-of-range clear colours saturate instead of wrapping in the cast. Then it
// rounds to nearest: 0.5 gives 127.5, which is stored as 128.
uint8_t ToUnorm8(double value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Picks the formats in which each byte is one whole channel, so GenerateMipmaps can average byte
// by byte. A packed or float format must not be added here, since averaging its bytes separately
// would mix bits of different fields.
bool IsByteChannelFormat(uint32_t format)
{
    switch (format)
    {
        case PixelFormatA8Unorm:
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
        case PixelFormatStencil8:
            return true;
        default:
            return false;
    }
}
} // namespace

// Zero means the format has no storage here, as with compressed formats. Callers test for it
// before doing any pixel arithmetic, so a format added to this switch starts to allocate, upload,
// read back and blit at once.
int PixelFormatBytes(uint32_t format)
{
    switch (format)
    {
        case PixelFormatA8Unorm:
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
        case PixelFormatStencil8:
            return 1;
        case 20: // R16Unorm
        case PixelFormatR16Float:
        case PixelFormatB5G6R5Unorm:
        case PixelFormatA1BGR5Unorm:
        case PixelFormatABGR4Unorm:
            return 2;
        case PixelFormatR32Uint:
        case PixelFormatR32Float:
        case PixelFormatRG16Float:
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
        case PixelFormatRGB10A2Unorm:
        case PixelFormatRG11B10Float:
        case PixelFormatDepth32Float:
            return 4;
        case PixelFormatRG32Uint:
        case PixelFormatRG32Float:
        case PixelFormatRGBA16Float:
            return 8;
        case PixelFormatRGBA32Uint:
        case PixelFormatRGBA32Float:
            return 16;
        default:
            return 0;
    }
}

Object::Object(const char* kind) : m_Name(std::string(kind) + "#" + std::to_string(g_NextObject.fetch_add(1))) {}

// ---- Buffer -----------------------------------------------------------------------------
Buffer::Buffer(uint64_t length) : Object("buffer"), m_Bytes(length, 0) {}

void Buffer::setLabel(const std::string& text)
{
    label = text;
    Rec().Linef("%s.setLabel %s", N(this), text.c_str());
}

// ---- Texture ----------------------------------------------------------------------------
Texture::Texture(const TextureDescriptor& descriptor) : Object("texture"), m_Desc(descriptor)
{
    // m_Levels gets its full number of entries even when the pixel size is zero, so Level still
    // returns a valid, empty vector for such a format. Otherwise each level is zero-filled and
    // holds all its samples: level 2 of a 256x256 RGBA8 texture takes 64 * 64 * 4 = 16384 bytes.
    const int bytes = PixelFormatBytes(m_Desc.pixelFormat);
    const uint64_t slices = Slices();
    m_Levels.resize(slices * m_Desc.mipmapLevelCount);
    if (bytes == 0)
        return;
    for (uint64_t slice = 0; slice < slices; ++slice)
        for (uint64_t level = 0; level < m_Desc.mipmapLevelCount; ++level)
            Level(level, slice).assign(LevelWidth(level) * LevelHeight(level) * static_cast<uint64_t>(bytes) *
                                           std::max<uint64_t>(m_Desc.sampleCount, 1),
                                       0);
}

// Flattens cube faces, array layers and depth planes into one index. A cube array of length 2 has
// 12 slices, and a 3D texture of depth 8 has 8. A zero array length or depth counts as one.
uint64_t Texture::Slices() const
{
    const uint64_t faces = m_Desc.textureType == TextureTypeCube ? 6 : 1;
    const uint64_t depth = m_Desc.textureType == TextureType3D ? m_Desc.depth : 1;
    return faces * std::max<uint64_t>(m_Desc.arrayLength, 1) * std::max<uint64_t>(depth, 1);
}

// Halves per level and stops at one texel: a 256x4 texture is 16x1 at level 4, where 4 >> 4 would
// give 0. Check the level against the mip count first, since a shift by 64 or more is undefined.
uint64_t Texture::LevelWidth(uint64_t level) const { return std::max<uint64_t>(m_Desc.width >> level, 1); }
uint64_t Texture::LevelHeight(uint64_t level) const { return std::max<uint64_t>(m_Desc.height >> level, 1); }

// Levels of one slice lie next to each other: with 3 levels, slice 2 level 1 is entry 2 * 3 + 1 =
// 7. There is no bounds check here, so callers validate level and slice beforehand.
std::vector<uint8_t>& Texture::Level(uint64_t level, uint64_t slice)
{
    return m_Levels[slice * m_Desc.mipmapLevelCount + level];
}

const std::vector<uint8_t>& Texture::Level(uint64_t level, uint64_t slice) const
{
    return m_Levels[slice * m_Desc.mipmapLevelCount + level];
}

// Copies one rectangle into one level of one slice and returns false when the request does not
// fit. The call is recorded before any check, so refused uploads show up in the log as well.
// bytesPerImage is recorded but plays no part in the copy.
bool Texture::replaceRegion(const Region& region, uint64_t level, uint64_t slice, const void* bytes,
                            uint64_t bytesPerRow, uint64_t bytesPerImage)
{
    // The casts are needed because uint64_t may be unsigned long on a platform, while %llu in a
    // variadic call demands unsigned long long.
    Rec().Linef("%s.replaceRegion %llu %llu %llu %llu level %llu slice %llu rowBytes %llu imageBytes %llu", N(this),
                static_cast<unsigned long long>(region.origin.x), static_cast<unsigned long long>(region.origin.y),
                static_cast<unsigned long long>(region.size.width), static_cast<unsigned long long>(region.size.height),
                static_cast<unsigned long long>(level), static_cast<unsigned long long>(slice),
                static_cast<unsigned long long>(bytesPerRow), static_cast<unsigned long long>(bytesPerImage));
    // A 3D texture's depth planes are its slices.
    if (m_Desc.textureType == TextureType3D)
        slice = region.origin.z;
    // This must precede LevelWidth and Level, which trust their arguments. It also comes after the
    // 3D case, so a depth plane taken from origin.z is range-checked like any slice.
    if (level >= m_Desc.mipmapLevelCount || slice >= Slices() || bytes == nullptr)
        return false;
    const uint64_t w = LevelWidth(level), h = LevelHeight(level);
    // A region may touch the far edge but not pass it: in a 4-wide level, x 2 with width 2 is
    // accepted and width 3 is refused. Compressed formats go through this test as well, before
    // they are accepted.
    if (region.origin.x + region.size.width > w || region.origin.y + region.size.height > h)
        return false;
    const uint64_t pixel = static_cast<uint64_t>(PixelFormatBytes(m_Desc.pixelFormat));
    if (pixel == 0)
        return true; // a compressed format: accepted, not stored
    // Source rows may be padded but not shorter than the region. A smaller stride would make
    // consecutive rows overlap in the caller's memory.
    if (bytesPerRow < region.size.width * pixel)
        return false;
    std::vector<uint8_t>& storage = Level(level, slice);
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // The source advances by the caller's stride, the storage by the tightly packed level width.
    // In an 8-wide RGBA8 level, a region at (2, 1) starts writing at byte (1 * 8 + 2) * 4 = 40.
    for (uint64_t row = 0; row < region.size.height; ++row)
        std::memcpy(storage.data() + ((region.origin.y + row) * w + region.origin.x) * pixel, src + row * bytesPerRow,
                    region.size.width * pixel);
    return true;
}

// The counterpart of replaceRegion, with two differences: the slice argument is used as given, so
// a depth plane of a 3D texture is chosen by slice and not by origin.z, and a format without
// storage returns false because there are no bytes to give back.
bool Texture::getBytes(void* out, uint64_t bytesPerRow, const Region& region, uint64_t level, uint64_t slice) const
{
    Rec().Linef("%s.getBytes %llu %llu %llu %llu level %llu rowBytes %llu", N(this),
                static_cast<unsigned long long>(region.origin.x), static_cast<unsigned long long>(region.origin.y),
                static_cast<unsigned long long>(region.size.width), static_cast<unsigned long long>(region.size.height),
                static_cast<unsigned long long>(level), static_cast<unsigned long long>(bytesPerRow));
    if (level >= m_Desc.mipmapLevelCount || slice >= Slices() || out == nullptr)
        return false;
    const uint64_t w = LevelWidth(level), h = LevelHeight(level);
    const uint64_t pixel = static_cast<uint64_t>(PixelFormatBytes(m_Desc.pixelFormat));
    if (pixel == 0 || region.origin.x + region.size.width > w || region.origin.y + region.size.height > h ||
        bytesPerRow < region.size.width * pixel)
        return false;
    const std::vector<uint8_t>& storage = Level(level, slice);
    uint8_t* dst = static_cast<uint8_t*>(out);
    // Just the region's own bytes are written, so any padding between the caller's rows keeps its
    // earlier content.
    for (uint64_t row = 0; row < region.size.height; ++row)
        std::memcpy(dst + row * bytesPerRow, storage.data() + ((region.origin.y + row) * w + region.origin.x) * pixel,
                    region.size.width * pixel);
    return true;
}

// Builds one encoded pixel and repeats it over the whole level. Render passes use it for colour,
// depth and stencil alike; for the last two the value travels in the red component.
void Texture::FillLevel(uint64_t level, uint64_t slice, const ClearColor& color)
{
    if (level >= m_Desc.mipmapLevelCount || slice >= Slices())
        return;
    std::vector<uint8_t>& storage = Level(level, slice);
    const int pixel = PixelFormatBytes(m_Desc.pixelFormat);
    if (pixel == 0)
        return;
    // Sixteen bytes hold the largest pixel that PixelFormatBytes reports. It starts at zero, so
    // channels or formats not handled below are cleared to zero.
    uint8_t value[16] = {};
    switch (m_Desc.pixelFormat)
    {
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
            value[0] = ToUnorm8(color.red), value[1] = ToUnorm8(color.green), value[2] = ToUnorm8(color.blue),
            value[3] = ToUnorm8(color.alpha);
            break;
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
            // The BGRA formats keep blue in the lowest byte, so red and blue swap places compared
            // with the RGBA case.
            value[0] = ToUnorm8(color.blue), value[1] = ToUnorm8(color.green), value[2] = ToUnorm8(color.red),
            value[3] = ToUnorm8(color.alpha);
            break;
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
            value[0] = ToUnorm8(color.red);
            break;
        case PixelFormatA8Unorm:
            value[0] = ToUnorm8(color.alpha);
            break;
        case PixelFormatStencil8:
            // Stencil is an integer, so it is not scaled from 0..1 as the Unorm formats are: a
            // clear value of 3 is stored as 3.
            value[0] = static_cast<uint8_t>(color.red);
            break;
        case PixelFormatRGBA16Float:
        {
            const uint16_t halves[4] = {ToHalf(static_cast<float>(color.red)), ToHalf(static_cast<float>(color.green)),
                                        ToHalf(static_cast<float>(color.blue)), ToHalf(static_cast<float>(color.alpha))};
            std::memcpy(value, halves, 8);
            break;
        }
        case PixelFormatRGBA32Float:
        {
            const float floats[4] = {static_cast<float>(color.red), static_cast<float>(color.green),
                                     static_cast<float>(color.blue), static_cast<float>(color.alpha)};
            std::memcpy(value, floats, 16);
            break;
        }
        case PixelFormatR32Float:
        case PixelFormatDepth32Float:
        {
            const float depth = static_cast<float>(color.red);
            std::memcpy(value, &depth, 4);
            break;
        }
        default:
            break; // other formats clear to zero
    }
    // Runs over the storage size rather than width times height, so all samples of a multisampled
    // level are filled too.
    for (size_t at = 0; at + static_cast<size_t>(pixel) <= storage.size(); at += static_cast<size_t>(pixel))
        std::memcpy(storage.data() + at, value, static_cast<size_t>(pixel));
}

// Each level from the one above it: a 2x2 box filter for byte channels, the top-left
// texel of each 2x2 block otherwise.
void Texture::GenerateMipmaps()
{
    const uint64_t pixel = static_cast<uint64_t>(PixelFormatBytes(m_Desc.pixelFormat));
    if (pixel == 0)
        return;
    const bool average = IsByteChannelFormat(m_Desc.pixelFormat);
    // Levels must be built in ascending order, because each one reads the level just written.
    // Level 0 is the input and stays unchanged.
    for (uint64_t slice = 0; slice < Slices(); ++slice)
        for (uint64_t level = 1; level < m_Desc.mipmapLevelCount; ++level)
        {
            const std::vector<uint8_t>& src = Level(level - 1, slice);
            std::vector<uint8_t>& dst = Level(level, slice);
            const uint64_t sw = LevelWidth(level - 1), sh = LevelHeight(level - 1);
            const uint64_t dw = LevelWidth(level), dh = LevelHeight(level);
            for (uint64_t y = 0; y < dh; ++y)
                for (uint64_t x = 0; x < dw; ++x)
                {
                    // The clamp matters when a side has shrunk to one texel: for a 1-wide source
                    // x0 and x1 are both 0, and the same column is counted twice. With an odd side
                    // the last column is not sampled: a 5-wide source gives a 2-wide level that
                    // reads columns 0 to 3.
                    const uint64_t x0 = std::min(x * 2, sw - 1), x1 = std::min(x * 2 + 1, sw - 1);
                    const uint64_t y0 = std::min(y * 2, sh - 1), y1 = std::min(y * 2 + 1, sh - 1);
                    uint8_t* out = dst.data() + (y * dw + x) * pixel;
                    if (!average)
                    {
                        std::memcpy(out, src.data() + (y0 * sw + x0) * pixel, pixel);
                        continue;
                    }
                    for (uint64_t c = 0; c < pixel; ++c)
                    {
                        const unsigned sum = src[(y0 * sw + x0) * pixel + c] + src[(y0 * sw + x1) * pixel + c] +
                                             src[(y1 * sw + x0) * pixel + c] + src[(y1 * sw + x1) * pixel + c];
                        // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42, and 44 / 4
                        // gives 11. Four times 255 gives 1022 / 4 = 255, so the cast cannot
                        // overflow.
                        out[c] = static_cast<uint8_t>((sum + 2) / 4);
                    }
                }
        }
}

// ---- Functions and libraries ------------------------------------------------------------
Function::Function(std::string name, uint32_t type) : Object("function"), m_FunctionName(std::move(name)), m_Type(type)
{
}

namespace
{
// The cast to unsigned char is required: the ctype functions are undefined for negative values,
// which bytes of non-ASCII text become where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
} // namespace

// A stage qualifier, a return type (possibly qualified or templated), the name, "(".
Library::Library(const std::string& source) : Object("library")
{
    const size_t n = source.size();
    size_t i = 0;
    while (i < n)
    {
        if (!IsWordChar(source[i]))
        {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && IsWordChar(source[i]))
            ++i;
        // The whole word is taken before comparing, so an attribute such as vertex_id is not
        // mistaken for the vertex qualifier.
        const std::string word = source.substr(start, i - start);
        if (word != "vertex" && word != "fragment" && word != "kernel")
            continue;
        // The lookahead runs on its own index. When the pattern fails, or after a match, the outer
        // scan goes on right behind the qualifier, so no later declaration is skipped.
        size_t j = i;
        // Skips white space and tells whether there was any. The gaps after the qualifier and
        // after the type are mandatory, while the result is ignored before the parenthesis, where
        // a gap is optional.
        const auto spaces = [&] {
            const size_t from = j;
            while (j < n && IsSpace(source[j]))
                ++j;
            return j > from;
        };
        if (!spaces())
            continue;
        const size_t typeStart = j;
        // Colons and angle brackets let types such as metal::float4 or vec<float> pass as one
        // token. A space or any other character ends the type.
        while (j < n && (IsWordChar(source[j]) || source[j] == ':' || source[j] == '<' || source[j] == '>'))
            ++j;
        if (j == typeStart || !spaces())
            continue;
        const size_t nameStart = j;
        while (j < n && IsWordChar(source[j]))
            ++j;
        if (j == nameStart || std::isdigit(static_cast<unsigned char>(source[nameStart])))
            continue;
        const std::string name = source.substr(nameStart, j - nameStart);
        spaces();
        // The parenthesis separates a function from other text with the same word order. For
        // "vertex VOut mainVS (" the entry is mainVS with the vertex type.
        if (j < n && source[j] == '(')
            m_Entries.emplace_back(name, word == "vertex"     ? FunctionTypeVertex
                                         : word == "fragment" ? FunctionTypeFragment
                                                              : FunctionTypeKernel);
    }
}

// Each call builds a new Function, so asking twice for one name gives two objects with different
// log names. If a name occurs more than once in the source, the first entry wins. An unknown name
// gives null.
FunctionRef Library::newFunctionWithName(const std::string& name) const
{
    for (const auto& [entryName, type] : m_Entries)
        if (entryName == name)
        {
            FunctionRef function = std::make_shared<Function>(name, type);
            Rec().Linef("%s.newFunctionWithName %s -> %s", N(this), name.c_str(), N(function.get()));
            return function;
        }
    Rec().Linef("%s.newFunctionWithName %s -> null", N(this), name.c_str());
    return nullptr;
}

DepthStencilState::DepthStencilState(const DepthStencilDescriptor& descriptor)
    : Object("depthStencil"), m_Desc(descriptor)
{
}

SamplerState::SamplerState(const SamplerDescriptor& descriptor) : Object("sampler"), m_Desc(descriptor) {}

RenderPipelineState::RenderPipelineState(const RenderPipelineDescriptor& descriptor)
    : Object("pipeline"), m_Desc(descriptor)
{
}

// ---- Encoders ---------------------------------------------------------------------------
RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* owner) : Object("renderEncoder"), m_Owner(owner) {}

// This and the other setters below keep no state in the encoder: the log line is their whole
// effect. A new setter should put its arguments in a fixed order after the method name, since
// Matching finds lines by their beginning.
void RenderCommandEncoder::setViewport(const Viewport& v)
{
    Rec().Linef("%s.setViewport %g %g %g %g %g %g", N(this), v.originX, v.originY, v.width, v.height, v.znear, v.zfar);
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    Rec().Linef("%s.setScissorRect %llu %llu %llu %llu", N(this), static_cast<unsigned long long>(r.x),
                static_cast<unsigned long long>(r.y), static_cast<unsigned long long>(r.width),
                static_cast<unsigned long long>(r.height));
}

void RenderCommandEncoder::setRenderPipelineState(const RenderPipelineStateRef& state)
{
    Rec().Linef("%s.setRenderPipelineState %s", N(this), N(state.get()));
}

void RenderCommandEncoder::setVertexBuffer(const BufferRef& buffer, uint64_t offset, uint64_t index)
{
    Rec().Linef("%s.setVertexBuffer %s %llu %llu", N(this), N(buffer.get()), static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(index));
}

void RenderCommandEncoder::setFragmentBuffer(const BufferRef& buffer, uint64_t offset, uint64_t index)
{
    Rec().Linef("%s.setFragmentBuffer %s %llu %llu", N(this), N(buffer.get()), static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(index));
}

// The data pointer is ignored, so the log shows the size and slot but not the content.
void RenderCommandEncoder::setVertexBytes(const void*, uint64_t length, uint64_t index)
{
    Rec().Linef("%s.setVertexBytes %llu %llu", N(this), static_cast<unsigned long long>(length),
                static_cast<unsigned long long>(index));
}

void RenderCommandEncoder::setFragmentTexture(const TextureRef& texture, uint64_t index)
{
    Rec().Linef("%s.setFragmentTexture %s %llu", N(this), N(texture.get()), static_cast<unsigned long long>(index));
}

void RenderCommandEncoder::setVertexTexture(const TextureRef& texture, uint64_t index)
{
    Rec().Linef("%s.setVertexTexture %s %llu", N(this), N(texture.get()), static_cast<unsigned long long>(index));
}

void RenderCommandEncoder::setFragmentSamplerState(const SamplerStateRef& sampler, uint64_t index)
{
    Rec().Linef("%s.setFragmentSamplerState %s %llu", N(this), N(sampler.get()), static_cast<unsigned long long>(index));
}

void RenderCommandEncoder::setVertexSamplerState(const SamplerStateRef& sampler, uint64_t index)
{
    Rec().Linef("%s.setVertexSamplerState %s %llu", N(this), N(sampler.get()), static_cast<unsigned long long>(index));
}

void RenderCommandEncoder::setDepthStencilState(const DepthStencilStateRef& state)
{
    Rec().Linef("%s.setDepthStencilState %s", N(this), N(state.get()));
}

void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Rec().Linef("%s.setStencilReferenceValue %u", N(this), value);
}

void RenderCommandEncoder::setCullMode(uint32_t mode) { Rec().Linef("%s.setCullMode %u", N(this), mode); }

void RenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    Rec().Linef("%s.setFrontFacingWinding %u", N(this), winding);
}

void RenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    Rec().Linef("%s.setDepthBias %g %g %g", N(this), static_cast<double>(bias), static_cast<double>(slopeScale),
                static_cast<double>(clamp));
}

void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    Rec().Linef("%s.setTriangleFillMode %u", N(this), mode);
}

// Draws do not rasterize, so the attachments keep what clears, uploads and blits put there.
void RenderCommandEncoder::drawPrimitives(uint32_t primitive, uint64_t start, uint64_t count)
{
    Rec().Linef("%s.drawPrimitives %u %llu %llu", N(this), primitive, static_cast<unsigned long long>(start),
                static_cast<unsigned long long>(count));
}

void RenderCommandEncoder::drawIndexedPrimitives(uint32_t primitive, uint64_t indexCount, uint32_t indexType,
                                                 const BufferRef& indices, uint64_t offset)
{
    Rec().Linef("%s.drawIndexedPrimitives %u %llu %u %s %llu", N(this), primitive,
                static_cast<unsigned long long>(indexCount), indexType, N(indices.get()),
                static_cast<unsigned long long>(offset));
}

// Releases the command buffer so that it can open its next encoder. The owner is reached through
// the plain pointer given at construction, so the command buffer must still be alive at this call.
void RenderCommandEncoder::endEncoding()
{
    Rec().Linef("%s.endEncoding", N(this));
    // Only the first call may release the owner. Without the m_Ended test, a repeated call on an
    // old encoder would mark the command buffer free while a newer encoder is still open.
    if (!m_Ended && m_Owner)
        m_Owner->m_EncoderOpen = false;
    m_Ended = true;
}

BlitCommandEncoder::BlitCommandEncoder(CommandBuffer* owner) : Object("blitEncoder"), m_Owner(owner) {}

void BlitCommandEncoder::generateMipmapsForTexture(const TextureRef& texture)
{
    Rec().Linef("%s.generateMipmapsForTexture %s", N(this), N(texture.get()));
    // The levels are rebuilt right here and not at commit, so the texture must already hold its
    // final level 0.
    if (texture)
        texture->GenerateMipmaps();
}

// Copies a rectangle between two levels at once, without scaling or format conversion. A request
// that does not fit is recorded and then dropped with no return value to tell the caller, so a
// missing copy has to be traced through these conditions.
void BlitCommandEncoder::copyFromTexture(const TextureRef& source, uint64_t sourceSlice, uint64_t sourceLevel,
                                         Origin so, Size size, const TextureRef& destination, uint64_t destinationSlice,
                                         uint64_t destinationLevel, Origin d)
{
    Rec().Linef("%s.copyFromTexture %s %llu %llu %llu %llu to %s %llu %llu", N(this), N(source.get()),
                static_cast<unsigned long long>(so.x), static_cast<unsigned long long>(so.y),
                static_cast<unsigned long long>(size.width), static_cast<unsigned long long>(size.height),
                N(destination.get()), static_cast<unsigned long long>(d.x), static_cast<unsigned long long>(d.y));
    if (!source || !destination || source->pixelFormat() != destination->pixelFormat())
        return;
    const uint64_t pixel = static_cast<uint64_t>(PixelFormatBytes(source->pixelFormat()));
    // Levels and slices are checked before the sizes are computed, because LevelWidth and Level
    // rely on valid indices.
    if (pixel == 0 || sourceLevel >= source->mipmapLevelCount() || destinationLevel >= destination->mipmapLevelCount() ||
        sourceSlice >= source->Slices() || destinationSlice >= destination->Slices())
        return;
    const uint64_t sw = source->LevelWidth(sourceLevel), sh = source->LevelHeight(sourceLevel);
    const uint64_t dw = destination->LevelWidth(destinationLevel), dh = destination->LevelHeight(destinationLevel);
    if (so.x + size.width > sw || so.y + size.height > sh || d.x + size.width > dw || d.y + size.height > dh)
        return;
    const std::vector<uint8_t>& src = source->Level(sourceLevel, sourceSlice);
    std::vector<uint8_t>& dst = destination->Level(destinationLevel, destinationSlice);
    // Source and destination may be the same level, where a row can overlap itself; memmove
    // permits that and memcpy does not. Each side uses its own level width as the row stride.
    for (uint64_t row = 0; row < size.height; ++row)
        std::memmove(dst.data() + ((d.y + row) * dw + d.x) * pixel, src.data() + ((so.y + row) * sw + so.x) * pixel,
                     size.width * pixel);
}

void BlitCommandEncoder::endEncoding()
{
    Rec().Linef("%s.endEncoding", N(this));
    // Same rule as for the render encoder: a second call must not free a command buffer that has
    // since opened another encoder.
    if (!m_Ended && m_Owner)
        m_Owner->m_EncoderOpen = false;
    m_Ended = true;
}

// ---- Command buffers and the queue ------------------------------------------------------
CommandBuffer::CommandBuffer(CommandQueue* queue) : Object("commandBuffer"), m_Queue(queue) {}

namespace
{
const char* LoadName(uint32_t action)
{
    // Any action other than clear or load is logged as dontcare; StoreName falls back the same
    // way.
    return action == LoadActionClear ? "clear" : action == LoadActionLoad ? "load" : "dontcare";
}
const char* StoreName(uint32_t action)
{
    return action == StoreActionMultisampleResolve ? "resolve" : action == StoreActionStore ? "store" : "dontcare";
}
} // namespace

// Opens a render pass and applies its clears immediately, so the cleared texels can be read back
// before the command buffer is committed. Load, store and resolve actions are recorded without
// moving any data. The result is null while another encoder is open or once the buffer has been
// committed, so callers must check it.
RenderCommandEncoderRef CommandBuffer::renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor)
{
    if (m_EncoderOpen || m_Status.load() != CommandBufferStatusNotEnqueued)
    {
        Rec().Linef("%s.renderCommandEncoderWithDescriptor refused", N(this));
        return nullptr;
    }
    RenderCommandEncoderRef encoder = std::make_shared<RenderCommandEncoder>(this);
    m_EncoderOpen = true;
    Rec().Linef("%s.renderCommandEncoderWithDescriptor -> %s", N(this), N(encoder.get()));
    for (int i = 0; i < 8; ++i)
    {
        const RenderPassColorAttachment& a = descriptor.colorAttachments[i];
        // Slots may be used with gaps, so an empty one is skipped and does not end the loop.
        if (!a.texture)
            continue;
        Rec().Linef("%s.color %d %s level %llu slice %llu load %s store %s clear %g %g %g %g%s%s", N(encoder.get()), i,
                    N(a.texture.get()), static_cast<unsigned long long>(a.level),
                    static_cast<unsigned long long>(a.slice), LoadName(a.loadAction), StoreName(a.storeAction),
                    a.clearColor.red, a.clearColor.green, a.clearColor.blue, a.clearColor.alpha,
                    a.resolveTexture ? " resolve " : "", a.resolveTexture ? N(a.resolveTexture.get()) : "");
        if (a.loadAction == LoadActionClear)
            a.texture->FillLevel(a.level, a.slice, a.clearColor);
    }
    const RenderPassDepthAttachment& d = descriptor.depthAttachment;
    if (d.texture)
    {
        Rec().Linef("%s.depth %s slice %llu load %s store %s clear %g", N(encoder.get()), N(d.texture.get()),
                    static_cast<unsigned long long>(d.slice), LoadName(d.loadAction), StoreName(d.storeAction),
                    d.clearDepth);
        // FillLevel reads the depth value from the red component and stores it as a 32-bit float
        // for Depth32Float.
        if (d.loadAction == LoadActionClear)
            d.texture->FillLevel(d.level, d.slice, ClearColor{d.clearDepth, 0, 0, 0});
    }
    const RenderPassStencilAttachment& s = descriptor.stencilAttachment;
    if (s.texture)
    {
        Rec().Linef("%s.stencil %s slice %llu load %s store %s clear %u", N(encoder.get()), N(s.texture.get()),
                    static_cast<unsigned long long>(s.slice), LoadName(s.loadAction), StoreName(s.storeAction),
                    s.clearStencil);
        // The stencil value also travels in red; a double holds any 32-bit integer exactly, so
        // nothing is lost on the way to FillLevel.
        if (s.loadAction == LoadActionClear)
            s.texture->FillLevel(s.level, s.slice, ClearColor{static_cast<double>(s.clearStencil), 0, 0, 0});
    }
    return encoder;
}

BlitCommandEncoderRef CommandBuffer::blitCommandEncoder()
{
    // Shares the open flag with render encoders, so the two kinds exclude each other. The caller
    // must end one before asking for the next.
    if (m_EncoderOpen || m_Status.load() != CommandBufferStatusNotEnqueued)
    {
        Rec().Linef("%s.blitCommandEncoder refused", N(this));
        return nullptr;
    }
    BlitCommandEncoderRef encoder = std::make_shared<BlitCommandEncoder>(this);
    m_EncoderOpen = true;
    Rec().Linef("%s.blitCommandEncoder -> %s", N(this), N(encoder.get()));
    return encoder;
}

void CommandBuffer::presentDrawable(const std::string& drawable)
{
    Rec().Linef("%s.presentDrawable %s", N(this), drawable.c_str());
}

// Register handlers before commit. Complete takes the list once, so a handler added after that
// moment stays in the list and is not run. The lock is needed because Complete works on the
// queue's thread.
void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler)
{
    Rec().Linef("%s.addCompletedHandler", N(this));
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handlers.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    Rec().Linef("%s.commit", N(this));
    uint32_t expected = CommandBufferStatusNotEnqueued;
    // The exchange lets exactly one caller move the buffer from not enqueued to committed, even if
    // two threads commit together. The status has to change before Enqueue: the queue's thread may
    // finish the buffer at once, and a later store would overwrite the completed status.
    if (!m_Status.compare_exchange_strong(expected, CommandBufferStatusCommitted))
        return; // committed twice: the second is ignored
    // The queue receives a shared reference, so the caller may drop its own right after commit.
    // This requires the buffer to be owned by a shared_ptr, as CommandQueue::commandBuffer
    // arranges.
    m_Queue->Enqueue(shared_from_this());
}

void CommandBuffer::waitUntilCompleted()
{
    Rec().Linef("%s.waitUntilCompleted", N(this));
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [this] {
        const uint32_t status = m_Status.load();
        // A buffer that was not committed returns immediately, since nothing would ever wake the
        // waiter.
        return status == CommandBufferStatusCompleted || status == CommandBufferStatusNotEnqueued;
    });
}

// Runs on the queue's thread. The status changes after the last handler returns, so whoever comes
// back from waitUntilCompleted on a committed buffer can rely on the handlers' effects. For the
// same reason a handler must not wait for its own buffer.
void CommandBuffer::Complete()
{
    std::vector<std::function<void(CommandBuffer&)>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Moving the list out lets the handlers run without the lock, so one of them may call
        // addCompletedHandler on this buffer without deadlocking.
        handlers.swap(m_Handlers);
    }
    Rec().Linef("%s.completed", N(this));
    for (auto& handler : handlers)
        handler(*this);
    {
        // The store is atomic already, but it needs the lock. Otherwise it could fall between a
        // waiter's test and its sleep, and the notification would be lost.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status.store(CommandBufferStatusCompleted);
    }
    m_Done.notify_all();
}

CommandQueue::CommandQueue() : Object("queue"), m_Thread([this] { Run(); }) {}

// Blocks until the buffers already committed have completed and their handlers have returned,
// because Run leaves its loop only when nothing is pending.
CommandQueue::~CommandQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

CommandBufferRef CommandQueue::commandBuffer()
{
    // The command buffer holds the queue by plain pointer, so the queue must still exist when the
    // buffer is committed.
    CommandBufferRef buffer = std::make_shared<CommandBuffer>(this);
    Rec().Linef("%s.commandBuffer -> %s", N(this), N(buffer.get()));
    return buffer;
}

void CommandQueue::Enqueue(CommandBufferRef buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending.push_back(std::move(buffer));
    }
    m_Wake.notify_all();
}

// Returns when no buffer is waiting or being completed. Must not be called from a completion
// handler: the queue is busy until that handler returns, so the wait would not end.
void CommandQueue::Drain()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Pending.empty() && !m_Busy; });
}

// Completes buffers one at a time in the order they were committed. The lock is held except while
// a buffer is being completed.
void CommandQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Pending.empty(); });
        if (m_Pending.empty())
            break; // stopping with nothing left
        CommandBufferRef buffer = std::move(m_Pending.front());
        m_Pending.pop_front();
        // Set before unlocking, since the list may now be empty while this buffer is still in
        // work; without the flag Drain would return too early.
        m_Busy = true;
        // Handlers run unlocked so that they can commit further buffers, which needs this same
        // mutex in Enqueue.
        lock.unlock();
        buffer->Complete();
        // Drops the queue's reference before the lock is taken again and before idle is announced.
        // If it was the last one, the buffer is destroyed outside the lock and before Drain
        // returns.
        buffer.reset();
        lock.lock();
        m_Busy = false;
        m_Idle.notify_all();
    }
    m_Idle.notify_all();
}

// ---- Device -----------------------------------------------------------------------------
Device::Device() : Object("device") {}

// The contents start as zeros. The options are recorded and have no other effect.
BufferRef Device::newBufferWithLength(uint64_t length, uint32_t options)
{
    BufferRef buffer = std::make_shared<Buffer>(length);
    Rec().Linef("device.newBufferWithLength %llu %u -> %s", static_cast<unsigned long long>(length), options,
                N(buffer.get()));
    return buffer;
}

BufferRef Device::newBufferWithBytes(const void* bytes, uint64_t length, uint32_t options)
{
    BufferRef buffer = std::make_shared<Buffer>(length);
    // With null bytes the buffer still gets its full length and stays zeroed; with length zero
    // nothing is copied.
    if (bytes && length)
        std::memcpy(buffer->contents(), bytes, length);
    Rec().Linef("device.newBufferWithBytes %llu %u -> %s", static_cast<unsigned long long>(length), options,
                N(buffer.get()));
    return buffer;
}

// Returns null for a descriptor that breaks a rule or exceeds the budget, and records the attempt
// in both cases.
TextureRef Device::newTextureWithDescriptor(const TextureDescriptor& d)
{
    // Counts the levels of a full mip chain, down to one texel on the longer side: 256x64 allows
    // 9, and a side of 5 allows 3 (5, 2, 1).
    uint64_t chain = 1;
    for (uint64_t size = std::max(d.width, d.height); size > 1; size >>= 1)
        ++chain;
    const bool multisample = d.textureType == TextureType2DMultisample;
    // A multisample texture needs more than one sample and exactly one level, while other types
    // need exactly one sample. Cube faces must be square, and neither side may exceed 16384.
    const bool valid = d.pixelFormat != PixelFormatInvalid && d.width > 0 && d.height > 0 && d.depth > 0 &&
                       d.mipmapLevelCount >= 1 && d.mipmapLevelCount <= chain && d.sampleCount >= 1 &&
                       (multisample ? d.sampleCount > 1 && d.mipmapLevelCount == 1 : d.sampleCount == 1) &&
                       (d.textureType != TextureTypeCube || d.width == d.height) && d.width <= 16384 &&
                       d.height <= 16384;
    // The layer keeps every texel in memory: a texture past the storage budget is refused
    // rather than exhausting the process.
    const uint64_t storage = d.width * d.height * std::max<uint64_t>(d.depth, 1) *
                             static_cast<uint64_t>(PixelFormatBytes(d.pixelFormat)) * std::max<uint64_t>(d.sampleCount, 1) *
                             (d.textureType == TextureTypeCube ? 6 : 1) * std::max<uint64_t>(d.arrayLength, 1);
    const bool fits = storage <= kTextureStorageBudget;
    TextureRef texture = valid && fits ? std::make_shared<Texture>(d) : nullptr;
    Rec().Linef("device.newTextureWithDescriptor type %u format %u %llux%llu levels %llu samples %llu -> %s",
                d.textureType, d.pixelFormat, static_cast<unsigned long long>(d.width),
                static_cast<unsigned long long>(d.height), static_cast<unsigned long long>(d.mipmapLevelCount),
                static_cast<unsigned long long>(d.sampleCount), N(texture.get()));
    return texture;
}

// Returns a library even when it reports an error, so callers detect failure through the error and
// not through a null result.
LibraryRef Device::newLibraryWithSource(const std::string& source, Error* error)
{
    LibraryRef library = std::make_shared<Library>(source);
    Rec().Linef("device.newLibraryWithSource %zu bytes %zu entries -> %s", source.size(), library->EntryPoints().size(),
                N(library.get()));
    // The error is written on success too, as an empty one, so a value left from an earlier call
    // does not survive.
    if (error)
        *error = library->EntryPoints().empty()
                     ? Error{"Compilation failed", "the source declares no vertex, fragment or kernel function"}
                     : Error{};
    return library;
}

// A vertex function is mandatory, while the fragment function may be absent, as for a depth-only
// pass. A function of the wrong stage is refused: a kernel given as the vertex function yields
// null and the error "no vertex function".
RenderPipelineStateRef Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& d, Error* error)
{
    std::string problem;
    if (!d.vertexFunction || d.vertexFunction->functionType() != FunctionTypeVertex)
        problem = "no vertex function";
    else if (d.fragmentFunction && d.fragmentFunction->functionType() != FunctionTypeFragment)
        problem = "the fragment function is not a fragment function";
    RenderPipelineStateRef state = problem.empty() ? std::make_shared<RenderPipelineState>(d) : nullptr;
    Rec().Linef("device.newRenderPipelineState %s %s color0 %u blend %d mask %u depth %u -> %s",
                d.vertexFunction ? d.vertexFunction->name().c_str() : "null",
                d.fragmentFunction ? d.fragmentFunction->name().c_str() : "null", d.colorAttachments[0].pixelFormat,
                d.colorAttachments[0].blendingEnabled ? 1 : 0, d.colorAttachments[0].writeMask,
                d.depthAttachmentPixelFormat, N(state.get()));
    if (error)
        *error = problem.empty() ? Error{} : Error{"Pipeline state creation failed", problem};
    return state;
}

DepthStencilStateRef Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& d)
{
    DepthStencilStateRef state = std::make_shared<DepthStencilState>(d);
    Rec().Linef("device.newDepthStencilState %s compare %u write %d front %d back %d -> %s", d.label.c_str(),
                d.depthCompareFunction, d.depthWriteEnabled ? 1 : 0, d.hasFrontStencil ? 1 : 0,
                d.hasBackStencil ? 1 : 0, N(state.get()));
    return state;
}

// Anisotropy has to lie in 1..16, so a descriptor with 0 gives null and not a sampler without
// anisotropy.
SamplerStateRef Device::newSamplerStateWithDescriptor(const SamplerDescriptor& d)
{
    const bool valid = d.maxAnisotropy >= 1 && d.maxAnisotropy <= 16;
    SamplerStateRef sampler = valid ? std::make_shared<SamplerState>(d) : nullptr;
    Rec().Linef("device.newSamplerState %s min %u mag %u mip %u aniso %llu address %u %u %u -> %s", d.label.c_str(),
                d.minFilter, d.magFilter, d.mipFilter, static_cast<unsigned long long>(d.maxAnisotropy), d.sAddressMode,
                d.tAddressMode, d.rAddressMode, N(sampler.get()));
    return sampler;
}

// Each queue owns a thread that starts here and is joined when the last reference goes away.
CommandQueueRef Device::newCommandQueue()
{
    CommandQueueRef queue = std::make_shared<CommandQueue>();
    Rec().Linef("device.newCommandQueue -> %s", N(queue.get()));
    return queue;
}

// Null means that the recording device is not enabled, and callers have to handle it. Each
// successful call makes a separate device.
DeviceRef CreateSystemDefaultDevice()
{
    if (!g_DeviceEnabled.load())
        return nullptr;
    Rec().Line("CreateSystemDefaultDevice");
    return std::make_shared<Device>();
}

void EnableRecordingDevice(const std::string& recordPath)
{
    // The recorder starts before the flag is raised, so that the creation of the first device is
    // already in the log.
    Recorder::Get().Start(recordPath);
    g_DeviceEnabled.store(true);
}

void DisableRecordingDevice()
{
    // The reverse order of enabling: device creation is closed off first, then the log. Objects
    // that already exist go on working, but their calls are no longer recorded.
    g_DeviceEnabled.store(false);
    Recorder::Get().Stop();
}

bool IsRecordingDeviceEnabled() { return g_DeviceEnabled.load(); }

} // namespace mtl
