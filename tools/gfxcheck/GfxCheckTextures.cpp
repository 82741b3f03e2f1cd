// movra-gfxcheck --textures: makes the demo's textures the way the engine does (the logo PNG
// without and with mip maps, both not a power of two; the banner JPEG; the floor's checker in
// RGB565 with mip maps, repeating; a hand-made DXT1 texture; the PVRTC blocks of the demo's
// textures, decoded in software where the device has no PVRTC; the sky's cube map of six
// generated faces; the built-in textures) and draws each on a quad through the OpenGL ES 2.0
// device (left half of the picture) and the OpenGL ES 3.0 device (right half), where it also
// reads back one slice of a volume texture. On OpenGL ES 2.0 the frame is drawn again after a
// simulated context loss, which uploads every texture anew, and must come out the same.
//
// Rows of the picture, top to bottom: logo, logo with mip maps (drawn small), banner, floor
// (repeated twice), DXT1, PVRTC; the cube map's faces +X -X +Y -Y +Z -Z; the built-in white,
// grey ramp, red, random rotation and bump textures and the volume slice.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Texture3D.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/gfxcheck/GfxCheckGLES3Device.h"
#include "tools/gfxcheck/GfxCheckPng.h"

int RunTexturesCheck(const std::string& output);

namespace
{
const int kTexCell = 64;
const int kTexColumns = 6;
const int kTexRows = 3;
const int kTexWidth = kTexCell * kTexColumns;
const int kTexHeight = kTexCell * kTexRows;
const float kTexBackground[4] = {0.25f, 0.25f, 0.30f, 1.0f};
const int kVolumeSide = 16;
const int kVolumeDepth = 4;
const int kVolumeSlice = 2;

struct CheckTextureSet
{
    Texture2D* logo = nullptr;
    Texture2D* logoMips = nullptr;
    Texture2D* banner = nullptr;
    Texture2D* floor = nullptr;
    Texture2D* dxt = nullptr;
    Texture2D* pvrtc = nullptr;
    Cubemap* sky = nullptr;
    Texture3D* volume = nullptr;
    std::vector<Object*> all;
};

template <class T>
T* MakeTexture(CheckTextureSet& set)
{
    T* texture = static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
    if (texture != nullptr)
        set.all.push_back(texture);
    return texture;
}

bool ReadSource(const std::string& name, std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(MOVRA_SOURCE_DIR) + "/data/demo/textures/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        fprintf(stderr, "movra-gfxcheck: cannot read %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// A texture through LoadImage: decoded and uploaded as a script's loaded picture is.
Texture2D* LoadPicture(CheckTextureSet& set, const std::string& name)
{
    std::vector<uint8_t> bytes;
    Texture2D* texture = MakeTexture<Texture2D>(set);
    if (texture == nullptr || !ReadSource(name, bytes) || !texture->LoadImage(bytes.data(), bytes.size(), 0, false))
        return nullptr;
    texture->SetName(name.c_str());
    return texture;
}

// A copy of level 0 of the source in another format, with or without mip maps, uploaded.
Texture2D* Converted(CheckTextureSet& set, Texture2D& source, int format, bool mipMaps, const char* name)
{
    Texture2D* texture = MakeTexture<Texture2D>(set);
    ImageReference from, to;
    if (texture == nullptr ||
        !texture->InitTexture(source.GetDataWidth(), source.GetDataHeight(), format,
                              mipMaps ? kTextureInitMipMap : 0, 1) ||
        !source.GetWriteImageReference(from, 0, 0) || !texture->GetWriteImageReference(to, 0, 0) ||
        !to.BlitImage(from, ImageBlitMode::Copy))
        return nullptr;
    texture->SetName(name);
    texture->RebuildMipMapsAndUpload();
    return texture;
}

// Hex bytes, "#" starting a comment to the end of its line.
bool ReadHexBlocks(const std::string& name, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> text;
    if (!ReadSource(name, text))
        return false;
    std::istringstream lines(std::string(text.begin(), text.end()));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;)
        {
            char* end = nullptr;
            const long value = strtol(word.c_str(), &end, 16);
            if (word.size() != 2 || *end != '\0' || value < 0)
            {
                fprintf(stderr, "movra-gfxcheck: %s: \"%s\" is not a hex byte\n", name.c_str(), word.c_str());
                return false;
            }
            out.push_back(static_cast<uint8_t>(value));
        }
    }
    return true;
}

Texture2D* RawTexture(CheckTextureSet& set, int side, int format, const std::vector<uint8_t>& data, const char* name)
{
    Texture2D* texture = MakeTexture<Texture2D>(set);
    if (texture == nullptr || !texture->InitTexture(side, side, format, 0, 1) ||
        static_cast<size_t>(texture->GetCompleteImageSize()) != data.size())
    {
        fprintf(stderr, "movra-gfxcheck: the %s texture takes %d bytes, not %zu\n", name,
                texture != nullptr ? texture->GetCompleteImageSize() : 0, data.size());
        return nullptr;
    }
    memcpy(texture->GetRawImageData(), data.data(), data.size());
    texture->SetName(name);
    texture->SetFilterMode(0);
    texture->UploadTexture(false);
    return texture;
}

// Four solid DXT1 blocks: red, green, blue, white (colour 0 above colour 1, every index 0).
std::vector<uint8_t> MakeDXT1Blocks()
{
    const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> blocks(32, 0);
    for (int i = 0; i < 4; ++i)
    {
        blocks[i * 8] = static_cast<uint8_t>(colors[i] & 0xFF);
        blocks[i * 8 + 1] = static_cast<uint8_t>(colors[i] >> 8);
    }
    return blocks;
}

Cubemap* MakeSky(CheckTextureSet& set)
{
    Cubemap* sky = MakeTexture<Cubemap>(set);
    Texture2D* scratch = MakeTexture<Texture2D>(set);
    if (sky == nullptr || scratch == nullptr)
        return nullptr;
    const char* const faces[6] = {"sky_px.png", "sky_nx.png", "sky_py.png", "sky_ny.png", "sky_pz.png", "sky_nz.png"};
    for (int face = 0; face < 6; ++face)
    {
        std::vector<uint8_t> bytes;
        if (!ReadSource(faces[face], bytes) || !LoadPNGIntoTexture(*scratch, bytes.data(), bytes.size()))
            return nullptr;
        if (face == 0 && !sky->InitTexture(scratch->GetDataWidth(), scratch->GetDataHeight(), kTexFormatRGB24, 0, 6))
            return nullptr;
        ImageReference from, to;
        if (!scratch->GetWriteImageReference(from, 0, 0) || !sky->GetWriteImageReference(to, face, 0) ||
            !to.BlitImage(from, ImageBlitMode::Copy))
            return nullptr;
    }
    sky->SetName("sky");
    sky->SetWrapMode(1);
    sky->UploadTexture(false);
    return sky;
}

uint8_t VolumeTexel(int x, int y, int z, int channel)
{
    const int values[4] = {x * 16, y * 16, z * 64, 255};
    return static_cast<uint8_t>(std::min(values[channel], 255));
}

Texture3D* MakeVolume(CheckTextureSet& set)
{
    Texture3D* volume = MakeTexture<Texture3D>(set);
    if (volume == nullptr || !volume->InitTexture(kVolumeSide, kVolumeSide, kVolumeDepth, kTexFormatRGBA32, false))
        return nullptr;
    uint8_t* texel = volume->GetImageData();
    for (int z = 0; z < kVolumeDepth; ++z)
        for (int y = 0; y < kVolumeSide; ++y)
            for (int x = 0; x < kVolumeSide; ++x)
                for (int c = 0; c < 4; ++c)
                    *texel++ = VolumeTexel(x, y, z, c);
    volume->GetSettings().m_FilterMode = 0;
    volume->Apply(false);
    return volume;
}

// The demo's textures, made on the first device.
bool MakeCheckTextures(CheckTextureSet& set)
{
    set.logo = LoadPicture(set, "logo.png");
    set.banner = LoadPicture(set, "banner.jpg");
    if (set.logo == nullptr || set.banner == nullptr)
        return false;
    set.logo->SetWrapMode(1);
    set.banner->SetWrapMode(1);
    set.logoMips = Converted(set, *set.logo, kTexFormatARGB32, true, "logo with mip maps");
    Texture2D* checker = MakeTexture<Texture2D>(set);
    std::vector<uint8_t> bytes;
    if (checker == nullptr || !ReadSource("checker.png", bytes) ||
        !LoadPNGIntoTexture(*checker, bytes.data(), bytes.size()))
        return false;
    set.floor = Converted(set, *checker, kTexFormatRGB565, true, "arenaFloor");
    std::vector<uint8_t> pvrtc;
    set.dxt = RawTexture(set, 8, kTexFormatDXT1, MakeDXT1Blocks(), "DXT1");
    if (ReadHexBlocks("pvrtc_rgba4.hex", pvrtc))
        set.pvrtc = RawTexture(set, 16, kTexFormatPVRTC_RGBA4, pvrtc, "PVRTC");
    set.sky = MakeSky(set);
    if (set.logoMips == nullptr || set.floor == nullptr || set.dxt == nullptr || set.pvrtc == nullptr ||
        set.sky == nullptr)
        return false;
    set.logoMips->SetFilterMode(2);
    set.floor->SetWrapMode(0);
    set.floor->SetFilterMode(2);
    return true;
}

TextureCombinersHandle UseCheckTexture(GfxDevice& device, TextureID texture, int dimension)
{
    Prismel::TexEnv env;
    env.SetTexture(texture, dimension);
    const Prismel::TexEnv* envs[1] = {&env};
    TextureCombinersHandle handle = device.CreateTextureCombiners(1, envs, nullptr, true, false);
    device.SetTextureCombiners(handle, nullptr);
    return handle;
}

// Cell (column, row) from the top left, its quad inset by 4 pixels; width and height in 0..1
// of the inset square, centred; texture coordinates 0..repeat.
void DrawCell(GfxDevice& device, Texture* texture, int column, int row, float width, float height, float repeat)
{
    if (texture == nullptr)
        return;
    TextureCombinersHandle handle = UseCheckTexture(device, texture->GetTextureID(), texture->GetDimension());
    const float inner = kTexCell - 8.0f;
    const float cx = column * kTexCell + kTexCell * 0.5f;
    const float cy = kTexHeight - row * kTexCell - kTexCell * 0.5f;
    const float hw = inner * width * 0.5f, hh = inner * height * 0.5f;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(cx - hw, cy - hh, 0.0f);
    device.ImmediateTexCoordAll(repeat, 0.0f, 0.0f);
    device.ImmediateVertex(cx + hw, cy - hh, 0.0f);
    device.ImmediateTexCoordAll(repeat, repeat, 0.0f);
    device.ImmediateVertex(cx + hw, cy + hh, 0.0f);
    device.ImmediateTexCoordAll(0.0f, repeat, 0.0f);
    device.ImmediateVertex(cx - hw, cy + hh, 0.0f);
    device.ImmediateEnd();
    device.DeleteTextureCombiners(handle);
}

// Face f of the cube map on cell (f, 1), each corner sampling the face's corner direction.
void DrawCubeFace(GfxDevice& device, Cubemap& sky, int face)
{
    TextureCombinersHandle handle = UseCheckTexture(device, sky.GetTextureID(), kTexDimCube);
    const int size = sky.GetDataWidth();
    const float x0 = face * kTexCell + 4.0f, x1 = x0 + kTexCell - 8.0f;
    const float y1 = kTexHeight - kTexCell - 4.0f, y0 = y1 - (kTexCell - 8.0f);
    // Pixel (k, j) of the face: k to the right, j down the picture.
    const int corners[4][2] = {{0, size - 1}, {size - 1, size - 1}, {size - 1, 0}, {0, 0}};
    const float positions[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (int c = 0; c < 4; ++c)
    {
        float direction[3];
        GetCubemapFaceDirection(face, corners[c][0], corners[c][1], size, direction);
        device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
        device.ImmediateVertex(positions[c][0], positions[c][1], 0.0f);
    }
    device.ImmediateEnd();
    device.DeleteTextureCombiners(handle);
}

bool DrawTextures(GfxDevice& device, const CheckTextureSet& set, std::vector<unsigned char>& pixels)
{
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullOff;
    device.BeginFrame();
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &backColor, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kTexWidth, kTexHeight);
    device.Clear(kClearColor | kClearDepth | kClearStencil, kTexBackground, 1.0f, 0);
    device.SetRasterState(device.CreateRasterState(rasterDesc));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    device.SetDepthState(device.CreateDepthState(GfxDepthState{0, {}, kFuncDisabled}));
    Matrix4x4f ortho;
    ortho.SetOrthoLike(0.0f, static_cast<float>(kTexWidth), 0.0f, static_cast<float>(kTexHeight), -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    device.SetFixedFunctionLighting(false, false, 0);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.SetColor(white);

    DrawCell(device, set.logo, 0, 0, 1.0f, 0.5f, 1.0f);
    DrawCell(device, set.logoMips, 1, 0, 0.5f, 0.25f, 1.0f);
    DrawCell(device, set.banner, 2, 0, 1.0f, 0.25f, 1.0f);
    DrawCell(device, set.floor, 3, 0, 1.0f, 1.0f, 2.0f);
    DrawCell(device, set.dxt, 4, 0, 1.0f, 1.0f, 1.0f);
    DrawCell(device, set.pvrtc, 5, 0, 1.0f, 1.0f, 1.0f);
    for (int face = 0; face < 6; ++face)
        DrawCubeFace(device, *set.sky, face);
    Texture2D* const builtins[5] = {GetWhiteTexture(), GetGreyscaleRampTexture(), GetRedTexture(),
                                    GetRandomRotationTexture(), GetBumpTexture()};
    for (int i = 0; i < 5; ++i)
        DrawCell(device, builtins[i], i, 2, 1.0f, 1.0f, 1.0f);

    device.EndFrame();
    pixels.assign(static_cast<size_t>(kTexWidth) * kTexHeight * 4, 0);
    const bool captured = device.CaptureScreenshot(0, 0, kTexWidth, kTexHeight, pixels.data());
    device.PresentFrame();
    return captured;
}

// The pixel at (x, y) of cell (column, row), both counted from the cell's bottom left.
const unsigned char* CellPixel(const std::vector<unsigned char>& pixels, int column, int row, int x, int y)
{
    const int px = column * kTexCell + x;
    const int py = kTexHeight - (row + 1) * kTexCell + y;
    return &pixels[(static_cast<size_t>(py) * kTexWidth + px) * 4];
}

bool Near(const unsigned char* p, int r, int g, int b, int tolerance)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

bool CellHas(const std::vector<unsigned char>& pixels, int column, int row, int r, int g, int b, int tolerance)
{
    for (int y = 4; y < kTexCell - 4; ++y)
        for (int x = 4; x < kTexCell - 4; ++x)
            if (Near(CellPixel(pixels, column, row, x, y), r, g, b, tolerance))
                return true;
    return false;
}

bool Report(const char* device, const char* what, bool ok)
{
    if (!ok)
        fprintf(stderr, "movra-gfxcheck: %s: %s\n", device, what);
    return ok;
}

bool CheckPicture(const char* name, const std::vector<unsigned char>& pixels)
{
    bool ok = true;
    // The logo's red circle: its centre lies a quarter of the quad's width in.
    ok &= Report(name, "the logo's circle is not red", Near(CellPixel(pixels, 0, 0, 4 + 14, 32), 224, 48, 32, 10));
    ok &= Report(name, "the small logo with mip maps shows no red",
                 CellHas(pixels, 1, 0, 224, 48, 32, 40));
    ok &= Report(name, "the banner's dark bar is missing", CellHas(pixels, 2, 0, 32, 32, 32, 24));
    ok &= Report(name, "the floor's checker colours are missing",
                 CellHas(pixels, 3, 0, 40, 90, 220, 16) && CellHas(pixels, 3, 0, 200, 120, 60, 16));
    // The DXT1 quadrants: red, green, blue and white, one each.
    int seen = 0;
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx)
        {
            const unsigned char* p = CellPixel(pixels, 4, 0, 18 + qx * 28, 18 + qy * 28);
            const int colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            for (int c = 0; c < 4; ++c)
                if (Near(p, colors[c][0], colors[c][1], colors[c][2], 8))
                    seen |= 1 << c;
        }
    ok &= Report(name, "the DXT1 quadrants are not red, green, blue and white", seen == 15);
    ok &= Report(name, "the PVRTC texture drew nothing",
                 !Near(CellPixel(pixels, 5, 0, 32, 32), 64, 64, 77, 2));
    // Each cube face keeps the order of its colour's channels (0xd0 against 0x40).
    const int faceColors[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    for (int face = 0; face < 6; ++face)
    {
        const unsigned char* p = CellPixel(pixels, face, 1, 32, 32);
        bool ordered = true;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                if (faceColors[face][a] > faceColors[face][b])
                    ordered &= p[a] > p[b] + 16;
        if (!ordered)
            fprintf(stderr, "movra-gfxcheck: %s: cube face %d is (%d, %d, %d)\n", name, face, p[0], p[1], p[2]);
        ok &= ordered;
    }
    ok &= Report(name, "the built-in white texture is not white", Near(CellPixel(pixels, 0, 2, 32, 32), 255, 255, 255, 2));
    ok &= Report(name, "the built-in red texture is not red", Near(CellPixel(pixels, 2, 2, 32, 32), 255, 0, 0, 2));
    return ok;
}

// Slice kVolumeSlice of the volume texture read back through a framebuffer; compared with what
// was uploaded and pasted, enlarged, into the last cell of the picture.
bool ReadVolumeSlice(Texture3D& volume, std::vector<unsigned char>& pixels)
{
    const GLuint name = static_cast<GLuint>(QueryNativeTexture(volume.GetTextureID()));
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0, kVolumeSlice);
    std::vector<unsigned char> slice(kVolumeSide * kVolumeSide * 4, 0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        glReadPixels(0, 0, kVolumeSide, kVolumeSide, GL_RGBA, GL_UNSIGNED_BYTE, slice.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    if (!Report("OpenGL ES 3.0", "the volume texture's slice cannot be read", name != 0 && complete))
        return false;
    int wrong = 0;
    for (int y = 0; y < kVolumeSide; ++y)
        for (int x = 0; x < kVolumeSide; ++x)
            for (int c = 0; c < 4; ++c)
                wrong += slice[(y * kVolumeSide + x) * 4 + c] != VolumeTexel(x, y, kVolumeSlice, c) ? 1 : 0;
    const int scale = (kTexCell - 8) / kVolumeSide;
    for (int y = 0; y < kVolumeSide * scale; ++y)
        for (int x = 0; x < kVolumeSide * scale; ++x)
        {
            const size_t from = (static_cast<size_t>(y / scale) * kVolumeSide + x / scale) * 4;
            const size_t to = static_cast<size_t>(CellPixel(pixels, 5, 2, 4 + x, 4 + y) - pixels.data());
            for (int c = 0; c < 4; ++c)
                pixels[to + c] = slice[from + c];
        }
    printf("OpenGL ES 3.0: volume slice %d read back, %d of %d values differ\n", kVolumeSlice, wrong,
           kVolumeSide * kVolumeSide * 4);
    return Report("OpenGL ES 3.0", "the volume slice differs from what was uploaded", wrong == 0);
}

void StartTextureCheckClasses()
{
    StartClassSystem([] { RegisterTextureClasses(); });
}

void PrintCapabilities(const char* name)
{
    const TextureCapabilities& caps = GetTextureCapabilities();
    printf("%s: non-power-of-two textures %d, DXT %s, volume textures %s\n", name, caps.nonPowerOfTwoSupport,
           caps.dxtFormats ? "yes" : "no", caps.volumeTextures ? "yes" : "no");
}

bool TexturesOnGLES2(CheckTextureSet& set, std::vector<unsigned char>& pixels)
{
    std::string error;
    if (!offscreen_shell::Start(kTexWidth, kTexHeight, error))
    {
        fprintf(stderr, "movra-gfxcheck: cannot start the off-screen shell: %s\n", error.c_str());
        return false;
    }
    RegisterGfxDeviceGLES20();
    SetShellRenderingInterface(kShellInterfaceOpenGLES20);
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    bool ok = device != nullptr && offscreen_shell::InstallBackBuffer();
    if (ok)
    {
        // Graphics start-up as the player runs it: capabilities, then the built-in textures.
        StartTexturesAfterGraphics();
        PrintCapabilities("OpenGL ES 2.0");
        ok = MakeCheckTextures(set) && DrawTextures(*device, set, pixels) && CheckPicture("OpenGL ES 2.0", pixels);
    }
    if (ok)
    {
        // A lost context: the device's recovery uploads every texture again from its CPU copy.
        std::vector<unsigned char> again;
        offscreen_shell::SimulateContextRecreation();
        device->HandleInvalidState();
        ok = DrawTextures(*device, set, again) &&
             Report("OpenGL ES 2.0", "the picture after the simulated context loss differs", again == pixels);
        if (ok)
            printf("OpenGL ES 2.0: after a simulated context loss every texture was uploaded again, "
                   "the picture is the same\n");
    }
    // The textures' device objects belong to this context.
    Texture::ReloadAll(true, false, true);
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    offscreen_shell::Stop();
    return ok;
}

bool TexturesOnGLES3(CheckTextureSet& set, std::vector<unsigned char>& pixels)
{
    GfxDevice* device = gfxcheck::StartGLES3Device();
    if (device == nullptr)
        return false;
    bool ok = offscreen_gles3::InstallBackBuffer(kTexWidth, kTexHeight, 1);
    if (ok)
    {
        // The same textures, uploaded to this device from their CPU copies.
        ApplyDeviceTextureCapabilities();
        PrintCapabilities("OpenGL ES 3.0");
        Texture::ReloadAll(false, true, false);
        set.volume = MakeVolume(set);
        ok = Report("OpenGL ES 3.0", "the volume texture was not made", set.volume != nullptr) &&
             DrawTextures(*device, set, pixels) && CheckPicture("OpenGL ES 3.0", pixels) &&
             ReadVolumeSlice(*set.volume, pixels);
    }
    Texture::ReloadAll(true, false, true);
    gfxcheck::StopGLES3Device(device);
    return ok;
}
} // namespace

int RunTexturesCheck(const std::string& output)
{
    StartTextureCheckClasses();
    CheckTextureSet set;
    std::vector<unsigned char> gles2, gles3;
    const bool gles2Ok = TexturesOnGLES2(set, gles2);
    const bool gles3Ok = TexturesOnGLES3(set, gles3);
    for (Object* texture : set.all)
        DestroyObjectNoChecks(texture);
    gles2.resize(static_cast<size_t>(kTexWidth) * kTexHeight * 4);
    gles3.resize(gles2.size());
    // Side by side: OpenGL ES 2.0 on the left, 3.0 on the right (rows bottom-up).
    std::vector<unsigned char> both(gles2.size() * 2);
    const size_t row = static_cast<size_t>(kTexWidth) * 4;
    for (int y = 0; y < kTexHeight; ++y)
    {
        std::copy(gles2.begin() + y * row, gles2.begin() + (y + 1) * row, both.begin() + y * 2 * row);
        std::copy(gles3.begin() + y * row, gles3.begin() + (y + 1) * row, both.begin() + y * 2 * row + row);
    }
    // Opaque: the textures' alpha (zero in the red and black built-ins) is not what is shown.
    for (size_t i = 3; i < both.size(); i += 4)
        both[i] = 255;
    if (!gfxcheck::WriteRgbaPng(output, kTexWidth * 2, kTexHeight, both))
    {
        fprintf(stderr, "movra-gfxcheck: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("wrote %s\n", output.c_str());
    if (gles2Ok && gles3Ok)
        printf("the demo textures, the cube map, the built-in textures and the volume slice drew on both devices\n");
    return gles2Ok && gles3Ok ? 0 : 1;
}
