// movra-font: font assets for the demo data and a look at what a dynamic font renders.
//   movra-font build --ttf <file> [--size <n>] [--static <characters>] [--name <text>]
//                    [--texture-out <record>] <record>
//       a dynamic font over the file (size 16 unless given), or with --static a static font
//       of those characters packed by the dynamic texture's packer, its texture read back
//       from Mesa into the record given by --texture-out
//   movra-font atlas (--data <Data folder> --font <name> | --ttf <file>) --text <text>
//                    [--sizes <n,n,...>] --out <png>
//       renders the text at each size into the font's texture, writes the texture above the
//       text laid out from it, and prints each character's rectangles
//   movra-font layout (--data <Data folder> --font <name> | --ttf <file>) --text <text>
//                     [--size <n>] [--extents <w,h>] [--rich 0|1] [--bestfit <min,max>]
//                     [--anchor <0..8>] [--pivot <x,y>]
//       lays the text out as the managed text generator does (without extents it overflows
//       both ways) and prints each best-fit trial size, the rectangle, the lines, the
//       characters and the quads
//   movra-font faces [--folder <folder>]
//       prints SystemFontMap over the shell's font folders (or the folder given) and the
//       fallback family order
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Classes/Fonts/ShellFonts.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "Runtime/Fonts/DynamicFontEngine.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/TextLayout/TextGeneration.h"
#include "Runtime/Textures/TextureFormat.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/ObjectRecordFile.h"
#include "tools/font/FontTextureReadback.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

// Shown by Usage and handed to the shared command-line helpers, so the different refusals print
// the same text. A new option or command has to be added here by hand.
constexpr char kUsage[] = "usage: movra-font build --ttf <file> [--size <n>] [--static <characters> --texture-out <record>] "
                          "[--name <text>] <record>\n"
                          "       movra-font atlas (--data <Data folder> --font <name> | --ttf <file>) --text <text> "
                          "[--sizes <n,n>] --out <png>\n"
                          "       movra-font layout (--data <Data folder> --font <name> | --ttf <file>) --text <text> "
                          "[--size <n>] [--extents <w,h>] [--rich 0|1] [--bestfit <min,max>] [--anchor <0..8>] [--pivot <x,y>]\n"
                          "       movra-font faces [--folder <folder>]\n";

namespace
{
// Set by StartDevice and destroyed by StopDevice. It is a global because SetUpFontToolContext,
// which the device services call, takes no arguments.
gles::Context* g_FontToolContext = nullptr;

// Returns 1 so that a command can print its error line and leave in one statement. Usage returns 2
// instead, which keeps a failed run apart from a missing command.
int Fail(const std::string& message)
{
    fprintf(stderr, "movra-font: %s\n", message.c_str());
    return 1;
}

// Installed as the shell's setUpContext callback: it makes the tool's existing context current
// again, and answers false while there is none.
bool SetUpFontToolContext()
{
    return g_FontToolContext && gles::MakeCurrent(g_FontToolContext);
}

// The device's start-up report (renderer, vendor, version, extensions) is the player's; the
// tool's output is its result or its one error line.
int DropStartupReport(int level, const char*, va_list)
{
    // Plain-level lines answer 0 and every other level answers 1, so only the level of the
    // start-up report is dropped.
    return level == kConsolePlainLevel ? 0 : 1;
}

// Opens the display, creates a context and makes it current, then creates the GLES30 device and
// installs it as both the main and the render-thread device. The context callback and the device
// registration are in place before CreateRealGfxDevice runs, so creation can rely on them. A null
// result means failure; after a success the caller must call StopDevice once.
GfxDevice* StartDevice(std::string& error)
{
    const ConsoleOutputHook before = GetConsoleOutputHook();
    SetConsoleOutputHook(&DropStartupReport);
    // A scope guard: its destructor puts the earlier console hook back on each return path, so
    // messages after the start-up are no longer filtered.
    struct Restore
    {
        ConsoleOutputHook hook;
        ~Restore() { SetConsoleOutputHook(hook); }
    } restore{before};
    if (!gles::OpenDisplay(error) || !(g_FontToolContext = gles::CreateContext(3, 0, 0, error)) ||
        !gles::MakeCurrent(g_FontToolContext))
        return nullptr;
    GetShellServicesGLES2().setUpContext = &SetUpFontToolContext;
    RegisterGfxDeviceGLES30();
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES30, false);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    if (device == nullptr)
        error = "the OpenGL ES 3 device could not be made";
    return device;
}

// Undoes StartDevice in reverse. The global pointers are cleared first so that nothing can reach a
// device being deleted, and the device is deleted while its context is still current, because GL
// objects can only be released with one. Fonts and textures must already be destroyed when this is
// called.
void StopDevice(GfxDevice* device)
{
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    // Default services replace the changed ones, which drops the callback that refers to the
    // context destroyed below.
    GetShellServicesGLES2() = ShellServicesGLES2();
    gles::ReleaseCurrent();
    gles::DestroyContext(g_FontToolContext);
    g_FontToolContext = nullptr;
}

// False means that the file could not be opened. An empty file gives true and an empty vector, and
// is refused later, when FreeType is asked to read it.
bool ReadBytes(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// UTF-8 to UTF-16 code units; false for a malformed sequence.
bool DecodeUtf8(const std::string& text, std::u16string& out)
{
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        int extra = 0;
        // The high bits of the lead byte tell how many continuation bytes follow, and its low bits
        // start the code. For E2 82 AC the lead leaves 2 with extra = 2; the loop below then makes
        // 0x82 and finally 0x20AC.
        if (c < 0x80)
            code = c;
        else if ((c & 0xE0) == 0xC0)
            code = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            code = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            code = c & 0x07, extra = 3;
        else
            return false;
        // The last continuation byte stands at i + extra, so that index has to be inside the text
        // before the loop reads it. A text cut off in the middle of a sequence ends here.
        if (extra > 0 && i + static_cast<size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000)
        {
            // Codes beyond 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600: its upper ten
            // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return true;
}

// Empty parts are kept: "8,,12" gives three parts and an empty text gives one empty part. Callers
// therefore have to check each part and the number of parts themselves.
std::vector<std::string> SplitText(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        // For the last part comma is npos, and npos - start is still at least the length that is
        // left, so substr takes everything to the end.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// Family name, ascent and line height at a pixel size, from FreeType.
bool DescribeFace(const std::vector<char>& data, int size, std::string& family, float& ascent, float& lineHeight)
{
    FT_Face face = nullptr;
    // FreeType reads a memory face in place and does not copy the buffer, so data must stay alive
    // until FT_Done_Face. That is why the face is closed before returning and only plain values
    // leave the function.
    if (GetDynamicFontLibrary() == nullptr ||
        FT_New_Memory_Face(GetDynamicFontLibrary(), reinterpret_cast<const FT_Byte*>(data.data()),
                           static_cast<FT_Long>(data.size()), 0, &face) != 0)
        return false;
    family = face->family_name != nullptr ? face->family_name : "";
    // At 72 dpi a point is a pixel, and both the size and the metrics are in 1/64 units: size 16
    // goes in as 1024, and an ascender of 950 comes out as 14.84 pixels. A width of 0 means the
    // same as the height.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    FT_Done_Face(face);
    return true;
}

// Produces an engine object by T's class id and gives it default values before anyone sees it. The
// class must have been registered, which main does before running a command. The caller owns the
// object and releases it with DestroyObjectNoChecks.
template <class T>
T* Make()
{
    T* object = static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
    object->SetDefaultValues();
    return object;
}

// A dynamic font over the file's bytes, with a texture of its own, set up as when loaded.
Font* MakeDynamicFont(const std::vector<char>& data, int size, const std::string& name, Texture2D*& texture,
                      std::string& error)
{
    std::string family;
    float ascent = 0.0f, lineHeight = 0.0f;
    // The face is measured before any object is made, so a file FreeType cannot read returns null
    // with texture untouched and nothing to destroy.
    if (!DescribeFace(data, size, family, ascent, lineHeight))
    {
        error = "FreeType cannot read the font file";
        return nullptr;
    }
    Font* font = Make<Font>();
    font->SetName(name.c_str());
    font->SetConvertCase(-2);
    font->SetFontSize(size);
    font->SetAscent(ascent);
    font->SetLineSpacingField(lineHeight);
    // assign copies the bytes into the font, so the caller's buffer may go away afterwards. Atlas
    // and Layout depend on this, as their buffer lives only in the branch that reads the file.
    font->GetFontData().assign(data.begin(), data.end());
    font->GetFontNames() = {family};
    // The caller gets both objects and must destroy both: the font only refers to the texture
    // through its PPtr.
    texture = Make<Texture2D>();
    texture->SetName(name.c_str());
    font->GetTexturePPtr() = PPtr<Texture>(texture);
    return font;
}

// Texels come back packed by the texture's data width, so callers must use GetDataWidth as the row
// stride when they index them.
bool ReadTexture(GfxDevice& device, Texture2D& texture, std::vector<uint8_t>& texels, std::string& error)
{
    return ReadAlpha8Texture(device, texture.GetTextureID(), texture.GetDataWidth(), texture.GetDataHeight(), texels,
                             error);
}

// Without --static this writes one record and needs no GL device. With it, a dynamic font packs
// the characters on a device, the texture is read back, and the resulting table and texels are
// copied into new objects that are written as two records. Once the device runs, failures are kept
// in status instead of returned, so that the cleanup at the end is reached.
int Build(const std::map<std::string, std::string>& options, const std::string& out)
{
    auto option = [&](const char* key) {
        auto found = options.find(key);
        return found == options.end() ? std::string() : found->second;
    };
    const std::string ttf = option("--ttf");
    if (ttf.empty())
        return Fail("build needs --ttf <file>");
    std::vector<char> data;
    if (!ReadBytes(ttf, data))
        return Fail("cannot read " + ttf);
    // atoi gives 0 for text that does not start with a number, so the range check below also
    // refuses words.
    const int size = option("--size").empty() ? 16 : atoi(option("--size").c_str());
    if (size <= 0 || size > 500)
        return Fail("--size must be 1 to 500");
    std::string name = option("--name");
    if (name.empty())
        name = GetLastPathNameComponent(ttf);
    std::string error;
    Texture2D* texture = nullptr;
    Font* font = MakeDynamicFont(data, size, name, texture, error);
    if (font == nullptr)
        return Fail(ttf + ": " + error);
    // The presence of the option decides, not its value: an empty --static still takes the static
    // path and is refused there for having no characters.
    if (options.count("--static") == 0)
    {
        // The stored dynamic font: its texture is made when it is loaded.
        font->GetTexturePPtr() = PPtr<Texture>();
        if (!WriteObjectRecordFile(*font, out))
            return Fail("cannot write " + out);
        printf("dynamic font \"%s\" of family \"%s\", size %d, %zu bytes of font data\n", name.c_str(),
               font->GetFontNames()[0].c_str(), size, data.size());
        return 0;
    }
    const std::string textureOut = option("--texture-out");
    if (textureOut.empty())
        return Fail("--static needs --texture-out <record>");
    std::u16string characters;
    if (!DecodeUtf8(option("--static"), characters) || characters.empty())
        return Fail("--static needs the characters as UTF-8 text");
    GfxDevice* device = StartDevice(error);
    if (device == nullptr)
        return Fail("the static font is packed on Mesa's OpenGL ES 3: " + error);
    // This font was built by hand and not loaded, so its after-load step has to be run here,
    // before characters are requested. The texture is read, and its size taken, only after the
    // request, when the glyphs are in it.
    font->OnAfterLoad(1);
    int status = 0;
    std::vector<uint8_t> texels;
    if (!font->RequestCharactersInTexture(characters))
        status = Fail("the characters do not fit a font texture");
    else if (!ReadTexture(*device, *texture, texels, error))
        status = Fail(error);
    if (status == 0)
    {
        // The static font: the packed table and an Alpha8 texture of the read-back texels.
        Texture2D* image = Make<Texture2D>();
        image->SetName(name.c_str());
        const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
        if (!image->InitTexture(w, h, kTexFormatAlpha8, 0, 1, 0))
            status = Fail("cannot make the static font's texture");
        else
        {
            // texels holds w * h bytes, one for each texel, which is also what one Alpha8 level of
            // that size takes, so the rows go over without any conversion.
            std::copy(texels.begin(), texels.end(), image->GetRawImageData());
            // Only the name, size, metrics, family names and character table are carried over. The
            // font bytes stay behind, and no texture is assigned: the image goes into its own
            // record at --texture-out.
            Font* stored = Make<Font>();
            stored->SetName(name.c_str());
            stored->SetFontSize(size);
            stored->SetAscent(font->GetAscent());
            stored->SetLineSpacingField(font->GetLineSpacingField());
            stored->GetFontNames() = font->GetFontNames();
            stored->GetCharacterRects() = font->GetCharacterRects();
            if (!WriteObjectRecordFile(*stored, out) || !WriteObjectRecordFile(*image, textureOut))
                status = Fail("cannot write " + out + " or " + textureOut);
            else
                printf("static font \"%s\": %zu characters on a %d x %d texture\n", name.c_str(),
                       stored->GetCharacterRects().size(), w, h);
            DestroyObjectNoChecks(stored);
        }
        DestroyObjectNoChecks(image);
    }
    // Engine objects go before the device, because the texture has storage on it. The same order
    // closes Atlas and Layout.
    DestroyObjectNoChecks(font);
    DestroyObjectNoChecks(texture);
    StopDevice(device);
    return status;
}

// The first font of that name in the data folder's serialized files, read on its own.
Font* LoadFontFromData(const std::string& folder, const std::string& name, std::string& error)
{
    // The set keeps the paths sorted, so when two files hold a font of the same name, the one
    // found first does not depend on the order in which the directory is listed.
    std::set<std::string> files;
    if (!ListDirectory(folder, files))
    {
        error = "cannot list " + folder;
        return nullptr;
    }
    for (const std::string& path : files)
    {
        SerializedFile file;
        file.SetInspectOnly(true);
        // Directories and files that InitFromFile refuses are passed over without a message, since
        // a folder can hold other kinds of files too. Only finding no match at all is an error.
        if (IsDirectoryAtPath(path) || !file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
            continue;
        for (const SerializedObjectEntry& entry : file.GetObjects())
        {
            if (entry.destroyed || entry.classID != Font::kClassId)
                continue;
            std::vector<uint8_t> bytes(entry.byteSize);
            // The object's bytes are copied out and parsed alone, with the reader limited to 0 up
            // to byteSize. Data that asks for more than the object holds is then seen as out of
            // range and does not run on into the next object.
            ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
            Font* font = Make<Font>();
            MemoryCacheReader source(bytes.data(), bytes.size());
            BinaryReadTransfer transfer(0);
            transfer.GetReader().InitRead(source, 0, bytes.size());
            font->VirtualRead(transfer);
            // The range state is taken before End finishes the reader. A font that ran out of
            // range is treated like one with another name and destroyed below.
            const bool sound = !transfer.GetReader().IsOutOfRange();
            transfer.GetReader().End();
            if (sound && name == font->GetName())
            {
                // References into other files are not followed here.
                font->GetTexturePPtr() = PPtr<Texture>();
                font->GetFallbackFonts().clear();
                return font;
            }
            DestroyObjectNoChecks(font);
        }
    }
    error = "no font \"" + name + "\" in " + folder;
    return nullptr;
}

// The texture (top) and, per size, the text laid out from the texture's glyph boxes.
bool WriteAtlas(Font& font, const std::vector<uint8_t>& texels, int width, int height, const std::u16string& text,
                const std::vector<int>& sizes, const std::string& path, std::string& error)
{
    // Works in two passes. The first adds up line heights and advances to find the image size, and
    // the second draws with the same pen steps, so the two must change together or text will be
    // cut off at the right or bottom edge.
    const int margin = 8;
    std::vector<int> lineHeights;
    int imageWidth = width, imageHeight = height + margin;
    for (int size : sizes)
    {
        // The spacing is cut to whole pixels and a margin added above and below: a spacing of 18.4
        // gives a row of 18 + 16 = 34 pixels.
        const int line = static_cast<int>(font.GetLineSpacing(size)) + 2 * margin;
        lineHeights.push_back(line);
        imageHeight += line;
        float pen = static_cast<float>(margin);
        for (char16_t c : text)
            pen += font.GetCharacterWidth(c, size, 0);
        imageWidth = std::max(imageWidth, static_cast<int>(pen) + margin);
    }
    // Rows top-down here; the PNG writer takes engine images bottom-up.
    std::vector<uint8_t> gray(static_cast<size_t>(imageWidth) * imageHeight, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            gray[static_cast<size_t>(y) * imageWidth + x] = texels[static_cast<size_t>(y) * width + x];
    // The dividing line lies in the gap between texture and text, margin / 2 = 4 rows below the
    // texture's end.
    for (int x = 0; x < imageWidth; ++x)
        gray[static_cast<size_t>(height + margin / 2) * imageWidth + x] = 96;
    int top = height + margin;
    for (size_t s = 0; s < sizes.size(); ++s)
    {
        const int size = sizes[s];
        const float baseline = static_cast<float>(top + margin) + font.GetAscent() * size / font.GetFontSize();
        float pen = static_cast<float>(margin);
        for (char16_t c : text)
        {
            Rectf vert, uv;
            bool flipped = false;
            font.GetCharacterRenderInfo(c, size, 0, vert, uv, flipped);
            // Texel box of the glyph in the texture (uv runs upward from its far edge).
            const int bx = static_cast<int>(uv.x * width + 0.5f);
            // uv.height is negative for these boxes, so uv.y + uv.height is the first row and
            // -uv.height the extent. In a texture 256 high, uv.y = 0.5 and uv.height = -0.0625
            // give by = 112 and bh = 16. Adding 0.5 before the cast rounds to the nearest texel,
            // where a plain cast could land one too low.
            const int by = static_cast<int>((uv.y + uv.height) * height + 0.5f);
            const int bw = static_cast<int>(uv.width * width + 0.5f);
            const int bh = static_cast<int>(-uv.height * height + 0.5f);
            const int gw = static_cast<int>(vert.width + 0.5f), gh = static_cast<int>(-vert.height + 0.5f);
            const int left = static_cast<int>(pen + vert.x);
            // The quad sits on the font's ascent at its own size, whatever size it was drawn at.
            const int glyphTop = static_cast<int>(baseline - (vert.y + font.GetAscent()));
            for (int j = 0; j < gh; ++j)
                for (int i = 0; i < gw; ++i)
                {
                    // A rotated glyph stores column i of row j at row gw-1-i, column gh-1-j.
                    const int tx = flipped ? bx + (gh - 1 - j) : bx + i;
                    // For a flipped quad 3 wide and 5 high the stored box is 5 wide and 3 high,
                    // and pixel i = 0, j = 0 reads texel (bx + 4, by + 2).
                    const int ty = flipped ? by + (gw - 1 - i) : by + j;
                    const int ox = left + i, oy = glyphTop + j;
                    // Quad and box are rounded separately and may differ by a pixel. Texels
                    // outside the box can belong to a neighbouring glyph, so they are skipped, and
                    // the remaining tests keep both array indices in range.
                    if (tx < bx || ty < by || tx >= bx + bw || ty >= by + bh || tx >= width || ty >= height ||
                        ox < 0 || oy < 0 || ox >= imageWidth || oy >= imageHeight)
                        continue;
                    uint8_t& out = gray[static_cast<size_t>(oy) * imageWidth + ox];
                    // Taking the larger value lets overlapping quads keep their brighter pixels,
                    // and empty texels leave the background of 24 as it is.
                    out = std::max(out, texels[static_cast<size_t>(ty) * width + tx]);
                }
            // The pen stays a float and only the drawn position is cut to a pixel, so rounding
            // does not add up along the line.
            pen += font.GetCharacterWidth(c, size, 0);
        }
        top += lineHeights[s];
    }
    std::vector<uint8_t> rgb(gray.size() * 3);
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
        {
            // Output row 0 takes the last row of gray: with an imageHeight of 100, y = 0 reads row
            // 99 and y = 99 reads row 0.
            const uint8_t v = gray[static_cast<size_t>(imageHeight - 1 - y) * imageWidth + x];
            uint8_t* p = &rgb[(static_cast<size_t>(y) * imageWidth + x) * 3];
            p[0] = p[1] = p[2] = v;
        }
    ImageReference image(imageWidth, imageHeight, imageWidth * 3, kTexFormatRGB24, rgb.data());
    movra::tools::MakeOutputFolder(path);
    return WritePNGFile(image, path, error);
}

// Text, output path and sizes are checked before the device is started, so those errors can return
// at once. After that each failure goes into status and runs on to the cleanup. If --ttf is given,
// --data and --font are not looked at.
int Atlas(const std::map<std::string, std::string>& options)
{
    auto option = [&](const char* key) {
        auto found = options.find(key);
        return found == options.end() ? std::string() : found->second;
    };
    const std::string out = option("--out");
    std::u16string text;
    if (out.empty() || option("--text").empty())
        return Fail("atlas needs --text <text> and --out <png>");
    if (!DecodeUtf8(option("--text"), text))
        return Fail("--text is not UTF-8");
    std::vector<int> sizes;
    // Without --sizes the list is a single 0, which is reported below as the font's own size. A
    // literal "0" is accepted, but other text that atoi turns into 0, such as "abc" or an empty
    // part, is refused.
    for (const std::string& part : SplitText(option("--sizes").empty() ? "0" : option("--sizes")))
    {
        const int size = atoi(part.c_str());
        if (size < 0 || size > 500 || (size == 0 && part != "0"))
            return Fail("--sizes takes whole numbers 0 to 500, not " + part);
        sizes.push_back(size);
    }
    std::string error;
    GfxDevice* device = StartDevice(error);
    if (device == nullptr)
        return Fail("the atlas is drawn on Mesa's OpenGL ES 3: " + error);
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    if (!option("--ttf").empty())
    {
        std::vector<char> data;
        if (!ReadBytes(option("--ttf"), data))
            error = "cannot read " + option("--ttf");
        else
            font = MakeDynamicFont(data, 16, GetLastPathNameComponent(option("--ttf")), texture, error);
    }
    else if (!option("--data").empty() && !option("--font").empty())
    {
        font = LoadFontFromData(option("--data"), option("--font"), error);
        if (font != nullptr)
        {
            // LoadFontFromData returns the font without a texture, so it gets a new one to render
            // into, owned and destroyed by this function.
            texture = Make<Texture2D>();
            font->GetTexturePPtr() = PPtr<Texture>(texture);
        }
    }
    else
    {
        error = "atlas needs --data <folder> --font <name>, or --ttf <file>";
    }
    int status = 0;
    if (font == nullptr)
        status = Fail(error);
    else if (!font->IsDynamic())
        status = Fail(std::string("\"") + font->GetName() + "\" is not a dynamic font");
    if (status == 0)
    {
        font->OnAfterLoad(1);
        // All sizes are requested before the texture is read, so the texels and the character
        // rectangles used below come from the same final packing.
        for (int size : sizes)
            if (!font->RequestCharactersInTexture(text, size, 0))
                status = Fail("the text does not fit the font's texture");
        std::vector<uint8_t> texels;
        if (status == 0 && !ReadTexture(*device, *texture, texels, error))
            status = Fail(error);
        if (status == 0)
        {
            printf("font \"%s\" (%s), size %d, texture %d x %d\n", font->GetName(), font->GetFontNames()[0].c_str(),
                   font->GetFontSize(), texture->GetDataWidth(), texture->GetDataHeight());
            for (int size : sizes)
                for (char16_t c : text)
                {
                    Rectf vert, uv;
                    bool flipped = false;
                    font->GetCharacterRenderInfo(c, size, 0, vert, uv, flipped);
                    // The printed box uses the same conversion as WriteAtlas but without rounding,
                    // so a fraction here shows where the drawn box was rounded.
                    printf("U+%04X size %d: texels (%g, %g) %g x %g%s, quad (%g, %g) %g x %g, advance %g\n",
                           unsigned(c), size == 0 ? font->GetFontSize() : size, uv.x * texture->GetDataWidth(),
                           (uv.y + uv.height) * texture->GetDataHeight(), uv.width * texture->GetDataWidth(),
                           -uv.height * texture->GetDataHeight(), flipped ? " rotated" : "", vert.x, vert.y,
                           vert.width, vert.height, font->GetCharacterWidth(c, size, 0));
                }
            if (!WriteAtlas(*font, texels, texture->GetDataWidth(), texture->GetDataHeight(), text, sizes, out, error))
                status = Fail(error);
        }
    }
    // Either pointer can be null here after a failed load. The font goes first because it refers
    // to the texture.
    if (font != nullptr)
        DestroyObjectNoChecks(font);
    if (texture != nullptr)
        DestroyObjectNoChecks(texture);
    StopDevice(device);
    return status;
}

// Two numbers "a,b"; false for anything else.
bool ParsePair(const std::string& text, float& a, float& b)
{
    const std::vector<std::string> parts = SplitText(text);
    if (parts.size() != 2)
        return false;
    char* end = nullptr;
    a = strtof(parts[0].c_str(), &end);
    // strtof stops at the first character it cannot use, so *end is not 0 for "12px". An empty
    // part needs its own test, because there end already stands on the terminator. a and b may
    // have been changed even when the result is false.
    if (parts[0].empty() || *end != 0)
        return false;
    b = strtof(parts[1].c_str(), &end);
    // strtof also accepts "inf" and "nan", so both numbers are tested for being finite before the
    // pair is taken.
    return !parts[1].empty() && *end == 0 && std::isfinite(a) && std::isfinite(b);
}

// Accepts a text only if all of it is a decimal number from low to high. out is written only on
// success, so a default in it survives a refusal. A number too large for long is clamped by strtol
// to its limit, which lies outside the ranges used here.
bool ParseWhole(const std::string& text, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Turns the options into TextGenerationSettings, runs the layout once and prints what it produced.
// Options that are absent leave the settings' defaults alone. Wrong values return before the
// device is started; later failures go through status, so that font, texture and device are
// released.
int Layout(const std::map<std::string, std::string>& options)
{
    auto option = [&](const char* key) {
        auto found = options.find(key);
        return found == options.end() ? std::string() : found->second;
    };
    if (!options.count("--text"))
        return Fail("layout needs --text <text>");
    const std::string text = option("--text");
    // The decoded units only prove that the text is valid UTF-8 and give the count for the report;
    // the layout itself receives the UTF-8 text.
    std::u16string units;
    if (!DecodeUtf8(text, units))
        return Fail("--text is not UTF-8");
    TextGenerationSettings settings;
    // Both directions overflow until --extents supplies a rectangle, which sets both flags back to
    // 0 below.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    if (options.count("--size") && !ParseWhole(option("--size"), 0, 1000, settings.fontSize))
        return Fail("--size takes a whole number 0 to 1000");
    if (options.count("--extents"))
    {
        if (!ParsePair(option("--extents"), settings.extents.x, settings.extents.y) || settings.extents.x < 0.0f ||
            settings.extents.y < 0.0f)
            return Fail("--extents takes a width and a height, not negative");
        settings.horizontalOverflow = 0;
        settings.verticalOverflow = 0;
    }
    if (options.count("--rich"))
    {
        int rich = 0;
        if (!ParseWhole(option("--rich"), 0, 1, rich))
            return Fail("--rich takes 0 or 1");
        settings.richText = rich == 1;
    }
    if (options.count("--bestfit"))
    {
        float low = 0.0f, high = 0.0f;
        if (!ParsePair(option("--bestfit"), low, high) || low < 1.0f || high > 1000.0f || low > high)
            return Fail("--bestfit takes the smallest and largest size, 1 to 1000");
        settings.bestFit = true;
        // The pair is parsed as floats and cut to whole sizes: "10.9,20.9" searches from 10 to 20.
        // As low is at least 1, the smallest size cannot become 0.
        settings.minSize = static_cast<int>(low);
        settings.maxSize = static_cast<int>(high);
    }
    if (options.count("--anchor") && !ParseWhole(option("--anchor"), 0, 8, settings.anchor))
        return Fail("--anchor takes 0 to 8");
    if (options.count("--pivot") && !ParsePair(option("--pivot"), settings.pivot.x, settings.pivot.y))
        return Fail("--pivot takes x,y");

    std::string error;
    // A dynamic font renders its glyphs into a texture: the layout needs the device.
    GfxDevice* device = StartDevice(error);
    if (device == nullptr)
        return Fail("the layout renders glyphs on Mesa's OpenGL ES 3: " + error);
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    if (!option("--ttf").empty())
    {
        std::vector<char> data;
        if (!ReadBytes(option("--ttf"), data))
            error = "cannot read " + option("--ttf");
        else
            font = MakeDynamicFont(data, 16, GetLastPathNameComponent(option("--ttf")), texture, error);
    }
    else if (!option("--data").empty() && !option("--font").empty())
    {
        font = LoadFontFromData(option("--data"), option("--font"), error);
        if (font != nullptr)
        {
            texture = Make<Texture2D>();
            font->GetTexturePPtr() = PPtr<Texture>(texture);
        }
    }
    else
    {
        error = "layout needs --data <folder> --font <name>, or --ttf <file>";
    }
    int status = 0;
    if (font == nullptr)
        status = Fail(error);
    else
    {
        // As in Build and Atlas, the after-load step comes before the font is used for the first
        // time.
        font->OnAfterLoad(1);
        TextGenerationResult result;
        std::vector<int> trials;
        PopulateTextGeneration(result, text, font, settings, &trials);
        // The last trial is left out. Writing the test as i + 1 < size() matters for an empty
        // list, where size() - 1 would wrap to a huge number.
        for (size_t i = 0; i + 1 < trials.size(); ++i)
            printf("best-fit trial size %d\n", trials[i]);
        printf("layout of %zu code units in \"%s\": %s, %d vertices, %zu characters, %zu lines, size %d\n",
               units.size(), font->GetName(), result.hasResult ? "laid out" : "nothing laid out", result.vertexCount,
               result.characters.size(), result.lines.size(), result.fontSizeUsed);
        printf("rectangle 0 0 %g %g\n", result.extents.x, result.extents.y);
        for (size_t i = 0; i < result.lines.size(); ++i)
            printf("line %zu: first character %d, height %d\n", i, result.lines[i].startCharIdx,
                   result.lines[i].height);
        for (size_t i = 0; i < result.characters.size(); ++i)
            printf("character %zu: cursor (%g, %g), width %g\n", i, result.characters[i].cursorPos.x,
                   result.characters[i].cursorPos.y, result.characters[i].charWidth);
        // Four vertices make a quad, and the first and third are printed as its opposite corners.
        // Both the vector's size and vertexCount limit the loop, and i + 3 keeps a partial quad
        // out: of 10 vertices, only the quads at 0 and 4 are printed.
        for (size_t i = 0; i + 3 < result.vertices.size() && static_cast<int>(i) < result.vertexCount; i += 4)
        {
            const UIVertex& first = result.vertices[i];
            const UIVertex& third = result.vertices[i + 2];
            printf("quad %zu: (%g, %g) to (%g, %g), uv (%g, %g) to (%g, %g)\n", i / 4, first.position.x,
                   first.position.y, third.position.x, third.position.y, first.uv0.x, first.uv0.y, third.uv0.x,
                   third.uv0.y);
        }
    }
    if (font != nullptr)
        DestroyObjectNoChecks(font);
    if (texture != nullptr)
        DestroyObjectNoChecks(texture);
    StopDevice(device);
    return status;
}

// Bit 0 stands for bold and bit 1 for italic, so 3 is "Bold Italic". The mask keeps a style with
// higher bits set inside the table.
const char* StyleName(int style)
{
    static const char* const kNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return kNames[style & 3];
}

int Faces(const std::map<std::string, std::string>& options)
{
    // The lambda below has no captures, so the folder must have static storage for it to be
    // reached. It also keeps the pointer that the lambda hands out valid after the call.
    static std::string s_Folder;
    auto folder = options.find("--folder");
    if (folder != options.end())
    {
        s_Folder = folder->second;
        GetFontShellServices().getSystemFontFolders = [] {
            // The second entry stays null and ends the list. The array is static because its
            // address is returned.
            static const char* list[2] = {nullptr, nullptr};
            list[0] = s_Folder.c_str();
            return static_cast<const char* const*>(list);
        };
    }
    // The folder callback has to be replaced before this call, since the map is built from the
    // folders known at that moment. No GL device is needed for this command.
    BuildSystemFontMap();
    printf("folders:\n");
    for (const std::string& path : GetSystemFontFolderList())
        printf("  %s\n", path.c_str());
    printf("faces:\n");
    for (const auto& entry : *GetSystemFontMap())
        printf("  %s | %s -> %s #%d\n", entry.first.first.c_str(), StyleName(entry.first.second),
               entry.second.first.c_str(), entry.second.second);
    printf("fallback order:\n");
    int position = 1;
    for (const std::string& name : GetFallbackFontNames())
        printf("  %d %s\n", position++, name.c_str());
    return 0;
}

int Usage()
{
    fprintf(stderr,
            kUsage);
    return 2;
}
}

int main(int argc, char** argv)
{
    // A status of 0 or more means that the shared check has already dealt with the command line,
    // and it becomes the exit status. A negative one means carry on.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-font", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0)
        {
            // Every argument starting with "--" takes the next one as its value, whatever it looks
            // like: "--text --size" makes "--size" the text. An option given twice keeps its last
            // value.
            if (i + 1 >= argc)
                return movra::tools::RefuseCommandLine("movra-font", arg + " needs a value");
            options[arg] = argv[++i];
        }
        else
        {
            positional.push_back(arg);
        }
    }
    // The shell's font services come first, so that Faces can later replace one of them, and the
    // texture and font classes must be registered before any command calls Make.
    ShellFonts::Install();
    StartClassSystem([] {
        RegisterTextureClasses();
        RegisterFontClass();
    });
    // The number of positional arguments is part of each match, so a known command with too many
    // or too few of them falls through to the refusal at the end.
    if (command == "build" && positional.size() == 1)
        return Build(options, positional[0]);
    if (command == "atlas" && positional.empty())
        return Atlas(options);
    if (command == "layout" && positional.empty())
        return Layout(options);
    if (command == "faces" && positional.empty())
        return Faces(options);
    return movra::tools::RefuseArguments("movra-font", kUsage, argc, argv, {"build", "atlas", "layout", "faces"});
}
