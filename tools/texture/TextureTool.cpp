// movra-texture: writes Texture2D and Cubemap records from PNG or JPEG files, prints a record and
// writes its levels as PNG files.
//
// Usage:
//   movra-texture build <image> <record> [options]          one Texture2D
//   movra-texture cube <+x> <-x> <+y> <-y> <+z> <-z> <record> [options]   a Cubemap
//   movra-texture dump <record> [<folder>]                 prints the record; with a folder,
//                                                          writes NAME_IMAGE_LEVEL.png there;
//                                                          a serialized file (a data folder's
//                                                          .assets): each of its textures
//   movra-texture sprite <image> <record> [sprite options]  one Sprite of the image's pixels
//                                                          (its texture is set where it is placed)
// Sprite options: --name <text>, --rect x,y,w,h (pixels; default the whole image), --pivot x,y
// (0..1 of the rectangle; default 0.5,0.5), --border l,b,r,t, --ppu <pixels per unit; 100>,
// --mesh tight|rect (tight: the outline of the opaque pixels triangulated; default rect),
// --alpha <0-255 tolerance; 0>, --extrude <pixels; 1>, --detail <0..1; 0.5>, --trim 1 (store only
// the part of the rectangle holding pixels above the alpha tolerance: the texture rectangle
// and its offset inside the rectangle). Prints the sprite.
// Options: --name <text>, --format <number> (an uncompressed format; default: as decoded,
// RGB24 for JPEG and ARGB32 for PNG), --mips, --wrap <0|1>, --filter <0-2>, --readable <0|1>.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassSystemStart.h"
#include "tools/ObjectRecordFile.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "Runtime/Textures/Objects/SpriteOutline.h"
#include "tools/ToolCommandLine.h"

// Builds, reads back and prints texture and sprite records in one run per command. main registers
// the texture classes and the message hook, parses options into a plain struct and hands over to
// one worker. The build workers decode into a scratch Texture2D, fill a second object from it, and
// write that object only if RecordMessages counted nothing. Dumping tries the path as a serialized
// file first, then as a single record. Errors leave through Fail, and exit status 1 means the work
// failed while 2 means the command line was wrong.
constexpr char kUsage[] = "usage: movra-texture build <image> <record> [options]\n"
                          "       movra-texture cube <+x> <-x> <+y> <-y> <+z> <-z> <record> [options]\n"
                          "       movra-texture dump <record or serialized file> [<folder>]\n"
                          "       movra-texture sprite <image> <record> [--name <text>] [--rect x,y,w,h] [--pivot x,y]\n"
                          "            [--border l,b,r,t] [--ppu <n>] [--mesh tight|rect] [--alpha <n>] [--extrude <n>]\n"
                          "            [--detail <f>] [--trim 0|1]\n"
                          "options: --name <text> --format <n> --mips --wrap <0|1> --filter <0-2> --readable <0|1>\n";

namespace
{
// Returns false in every case, so a caller can report and fail in one return statement. Functions
// that return an exit status write "Fail(...) ? 0 : 1", which therefore gives 1.
bool Fail(const std::string& message)
{
    fprintf(stderr, "movra-texture: %s\n", message.c_str());
    return false;
}

// False means the file could not be opened. An empty file succeeds with no bytes, and it is left
// to the decoder or record reader to refuse it.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool WriteRecord(Object& object, const std::string& path)
{
    return WriteObjectRecordFile(object, path) ? true : Fail("cannot write " + path);
}

// What build and cube share; sprite has its own set. The initial values are what a run without
// options gets.
struct Options
{
    std::string name;
    // 0 stands for "take the format of the first decoded image"; Build resolves it once that image
    // is read.
    int format = 0;
    bool mips = false;
    int wrap = 0;
    int filter = 1;
    bool readable = true;
};

// Parses from argv[first] to the end and stops at the first bad option. Options before it have
// already been stored, so the struct is to be used only when this returns true.
bool ParseOptions(int argc, char** argv, int first, Options& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string key = argv[i];
        // The one option without a value. It must be handled before the check for a following
        // argument, or a trailing --mips would be refused and a --mips in the middle would swallow
        // the next option's name.
        if (key == "--mips")
        {
            options.mips = true;
            continue;
        }
        if (i + 1 >= argc)
            return Fail("option " + key + " needs a value");
        const std::string value = argv[++i];
        char* end = nullptr;
        const long number = strtol(value.c_str(), &end, 10);
        // Requires at least one digit and nothing after the number: "2" passes, while "" and "2x"
        // do not. The test runs for --name too, where its result is not used. A key whose value
        // fails its test falls through to the final else, so unknown options and bad values get
        // the same message.
        const bool isNumber = end != value.c_str() && *end == '\0';
        if (key == "--name")
            options.name = value;
        else if (key == "--format" && isNumber && IsImageFormat(static_cast<int>(number)))
            options.format = static_cast<int>(number);
        else if (key == "--wrap" && isNumber && (number == 0 || number == 1))
            options.wrap = static_cast<int>(number);
        else if (key == "--filter" && isNumber && number >= 0 && number <= 2)
            options.filter = static_cast<int>(number);
        else if (key == "--readable" && isNumber && (number == 0 || number == 1))
            options.readable = number == 1;
        else
            return Fail("bad option " + key + " " + value);
    }
    return true;
}

// Decodes an image file into a scratch texture (no device: nothing is uploaded).
bool Decode(const std::string& path, Texture2D& texture)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes))
        return Fail("cannot read " + path);
    // JPEG is tried first, outside the capture below. Only when it fails is the data offered to
    // the PNG decoder, so a complaint collected later belongs to the PNG attempt.
    if (LoadJPGIntoTexture(texture, bytes.data(), bytes.size()))
        return true;
    // The decoders write their own complaint on standard error: it is kept for the one line
    // that names the file.
    std::string complaint;
    bool decoded = false;
    {
        // Pushes out whatever is already buffered while descriptor 2 still points at the real
        // standard error; otherwise that text would end up in the capture file and be taken for a
        // decoder complaint.
        std::fflush(stderr);
        FILE* capture = std::tmpfile();
        // Keeps a second descriptor for the real standard error so it can be put back. If the
        // temporary file or the duplicate cannot be had, saved is -1 and decoding goes ahead
        // uncaptured, with the decoder's text going straight to standard error.
        const int saved = capture != nullptr ? dup(STDERR_FILENO) : -1;
        if (saved >= 0)
            dup2(fileno(capture), STDERR_FILENO);
        decoded = LoadPNGIntoTexture(texture, bytes.data(), bytes.size());
        if (saved >= 0)
        {
            // The order matters: flush while descriptor 2 is still the capture file, then restore
            // it, then rewind and read. Restoring first would let buffered decoder text escape to
            // the real standard error. Without the rewind, reading would begin at the end of what
            // was written.
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
            std::rewind(capture);
            char line[512];
            while (std::fgets(line, sizeof line, capture))
                complaint += line;
        }
        if (capture != nullptr)
            std::fclose(capture);
    }
    // Trailing newlines and spaces go, then inner newlines become spaces, so "bad header\nbad
    // crc\n" is reported as "bad header bad crc" on one line. When decoding succeeded the text is
    // dropped.
    while (!complaint.empty() && (complaint.back() == '\n' || complaint.back() == ' '))
        complaint.pop_back();
    for (char& c : complaint)
        if (c == '\n')
            c = ' ';
    if (!decoded)
        return Fail(complaint.empty() ? path + " is neither a PNG nor a JPEG file this build can read"
                                      : path + " is not a readable PNG (" + complaint + ")");
    return true;
}

// Overwrites name, wrap, filter and readability on the finished texture with the option values,
// including the defaults: without --name the stored name is empty.
void ApplyOptions(Texture2D& texture, const Options& options)
{
    texture.SetName(options.name.c_str());
    texture.GetSettings().m_WrapMode = options.wrap;
    texture.GetSettings().m_FilterMode = options.filter;
    texture.SetIsReadable(options.readable);
}

// Copies image i of the decoded texture into image i of the target, converting the format.
bool CopyImage(Texture2D& decoded, Texture2D& target, int image)
{
    // The source is image 0, level 0 of the scratch texture whatever the target image is, because
    // each file is decoded into the same scratch object. Just level 0 of the target is written
    // here; Build makes the smaller levels afterwards.
    ImageReference source, destination;
    if (!decoded.GetWriteImageReference(source, 0, 0) || !target.GetWriteImageReference(destination, image, 0))
        return Fail("cannot reach the pixels");
    return destination.BlitImage(source, ImageBlitMode::Copy) ? true : Fail("cannot convert the pixels");
}

// Creates an engine object by class id. The cast is unchecked and relies on T::kClassId naming T
// itself. The callers own the result, test it for null where they build, and release it with
// DestroyObjectNoChecks.
template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
}

// Makes one record from one image, or from six for a cubemap, where images[i] becomes image i of
// the texture; the argument order +x, -x, +y, -y, +z, -z is thus the stored order. Any failure
// clears ok, which skips the remaining steps but still reaches the clean-up at the end.
int Build(const std::vector<std::string>& images, const std::string& record, const Options& options, bool cube)
{
    Texture2D* decoded = Make<Texture2D>();
    Texture2D* texture = cube ? Make<Cubemap>() : Make<Texture2D>();
    bool ok = decoded != nullptr && texture != nullptr;
    for (size_t i = 0; ok && i < images.size(); ++i)
    {
        ok = Decode(images[i], *decoded);
        if (!ok)
            break;
        // The first image fixes size and format for the whole texture. Later ones must match its
        // size, but their format is converted: with no --format, a JPEG first face gives RGB24,
        // and a PNG face after it is stored as RGB24 too.
        if (i == 0)
        {
            const int format = options.format != 0 ? options.format : decoded->GetTextureFormat();
            ok = texture->InitTexture(decoded->GetDataWidth(), decoded->GetDataHeight(), format,
                                      options.mips ? kTextureInitMipMap : 0, cube ? 6 : 1) ||
                 Fail("cannot make a texture of that size and format");
        }
        else if (decoded->GetDataWidth() != texture->GetDataWidth() ||
                 decoded->GetDataHeight() != texture->GetDataHeight())
        {
            ok = Fail(images[i] + " differs in size from " + images[0]);
        }
        ok = ok && CopyImage(*decoded, *texture, static_cast<int>(i));
    }
    if (ok)
    {
        // Must follow the copy loop, since the smaller levels are computed from the level 0 pixels
        // of the images.
        texture->RebuildMipMaps();
        ApplyOptions(*texture, options);
        // A message collected by the hook during the work counts as a failure even if each call
        // reported success, and then no record is written.
        ok = RecordMessages::Count() == 0 && WriteRecord(*texture, record);
    }
    if (decoded != nullptr)
        DestroyObjectNoChecks(decoded);
    if (texture != nullptr)
        DestroyObjectNoChecks(texture);
    return ok ? 0 : 1;
}

// Reads the bytes as a texture record, prints its fields and, given a folder, writes its levels.
// Returns 0 or 1. The record text is used as the source's name and in the error line, so it need
// not be a real path: DumpSerializedFile passes "FILE object ID".
int DumpRecord(const std::vector<uint8_t>& bytes, const std::string& record, const std::string& folder)
{
    // A Texture2D record read to its end is one; a longer record is a Cubemap's.
    Texture2D* texture = nullptr;
    bool sound = false;
    // The second attempt runs only if the first was not sound, and on a fresh object, so nothing
    // half read as a Texture2D is carried into the Cubemap. The object left after the loop is the
    // one printed and destroyed below.
    for (int attempt = 0; attempt < 2 && !sound; ++attempt)
    {
        if (texture != nullptr)
            DestroyObjectNoChecks(texture);
        texture = attempt == 0 ? Make<Texture2D>() : Make<Cubemap>();
        RecordMessages::BeginRecord();
        MemoryCacheReader source(bytes.data(), bytes.size(), record);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, bytes.size());
        texture->VirtualRead(transfer);
        // Three conditions together: nothing was read past the end, the reader stopped exactly at
        // the last byte, and no message was raised. The middle one tells the two classes apart, as
        // a Cubemap record read as a Texture2D leaves bytes over. The position has to be taken
        // before End().
        sound = !transfer.GetReader().IsOutOfRange() && transfer.GetReader().GetPosition() == bytes.size() &&
                RecordMessages::Count() == 0;
        transfer.GetReader().End();
    }
    RecordMessages::EndRecord();
    int status = 0;
    if (!sound || texture->GetRawImageData() == nullptr)
    {
        Fail(record + " is not a sound texture record" + RecordMessages::Reason());
        status = 1;
    }
    else
    {
        printf("name: %s\nsize: %d x %d\nformat: %d\nimages: %d\nmip levels: %d\nwrap: %d\nfilter: %d\n"
               "readable: %d\nimage size: %d\n",
               texture->GetName(), texture->GetDataWidth(), texture->GetDataHeight(), texture->GetTextureFormat(),
               texture->GetImageCount(), texture->CountMipmaps(), texture->GetWrapMode(), texture->GetFilterMode(),
               texture->IsReadable() ? 1 : 0, texture->GetCompleteImageSize());
        // An empty folder name stops the loop at once, so the fields are printed and no file is
        // written.
        for (int i = 0; !folder.empty() && i < texture->GetImageCount(); ++i)
            for (int level = 0; level < texture->CountMipmaps(); ++level)
            {
                ImageReference view;
                // Each level halves the size but no side goes below 1: for 256 x 64, level 7 is
                // 256 >> 7 = 2 wide, and 64 >> 7 = 0 is raised to 1 high.
                const int w = std::max(1, texture->GetDataWidth() >> level);
                const int h = std::max(1, texture->GetDataHeight() >> level);
                Image decoded(w, h, kTexFormatRGBA32);
                // When direct access works, view refers to the texture's own pixels. Otherwise the
                // level is decoded to RGBA32. GetPixels32 is given a level but no image index, so
                // this path serves image 0 only; other images, and levels it cannot decode, are
                // passed over without changing the status.
                if (!texture->GetWriteImageReference(view, i, level))
                {
                    // Compressed: the software decoders where there are some.
                    if (i != 0 || !texture->GetPixels32(level, reinterpret_cast<ColorRGBA32*>(decoded.GetImageData())))
                        continue;
                    view = decoded;
                }
                // An unnamed texture is written as "texture", so image 0, level 2 becomes
                // texture_0_2.png in the folder.
                const std::string name = texture->GetName()[0] != '\0' ? texture->GetName() : "texture";
                const std::string path = FormatString("%s/%s_%d_%d.png", folder.c_str(), name.c_str(), i, level);
                // A failed write is noted in the status and the loop goes on, so the other levels
                // are still written.
                if (!view.EncodeToPNGFile(path))
                {
                    Fail("cannot write " + path);
                    status = 1;
                }
            }
    }
    DestroyObjectNoChecks(texture);
    return status;
}

// The textures of a serialized file, each dumped as its own record; -1 when the file is not one.
int DumpSerializedFile(const std::string& path, const std::string& folder)
{
    SerializedFile file;
    // Has to be set before InitFromFile, which does the opening.
    file.SetInspectOnly(true);
    if (!file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
        return -1;
    int status = 0, textures = 0;
    for (const SerializedObjectEntry& entry : file.GetObjects())
    {
        if (entry.destroyed || (entry.classID != Texture2D::kClassId && entry.classID != Cubemap::kClassId))
            continue;
        // Copies just this object's byte range, which lets DumpRecord's rule that a record ends at
        // its last byte hold for an object inside a larger file.
        std::vector<uint8_t> bytes(entry.byteSize);
        ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
        printf("path %d:\n", entry.pathID);
        if (DumpRecord(bytes, FormatString("%s object %d", path.c_str(), entry.pathID), folder) != 0)
            status = 1;
        // Counts unsound textures too. The "holds no textures" message is thus kept for files
        // without a live Texture2D or Cubemap entry, and one bad texture does not stop the rest
        // from being dumped.
        ++textures;
    }
    if (textures == 0)
        return Fail(path + " holds no textures") ? 0 : 1;
    return status;
}

// Picks the reader for the path. The whole file is read first, so an unreadable path gets its own
// message instead of being taken for an unsound record.
int Dump(const std::string& path, const std::string& folder)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes))
        return Fail("cannot read " + path) ? 0 : 1;
    std::error_code error;
    // create_directories also returns false when the folder already exists, so the error code has
    // to be checked as well; only a real error ends the run.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        return Fail("cannot make the folder " + folder) ? 0 : 1;
    const int status = DumpSerializedFile(path, folder);
    // 0 and 1 are final results of a serialized file. Only -1, not a serialized file, sends the
    // bytes on to be read as a single record.
    return status >= 0 ? status : DumpRecord(bytes, path, folder);
}

// Settings for one sprite. rect is in pixels and counts only when hasRect is set; pivot is a
// fraction of the rectangle; border is in the order left, bottom, right, top.
struct SpriteOptions
{
    std::string name;
    bool hasRect = false;
    float rect[4] = {0, 0, 0, 0};
    float pivot[2] = {0.5f, 0.5f};
    float border[4] = {0, 0, 0, 0};
    float pixelsPerUnit = 100.0f;
    bool tight = false;
    int alpha = 0;
    int extrude = 1;
    float detail = 0.5f;
    bool trim = false;
};

// n comma-separated finite numbers.
bool ParseNumbers(const std::string& text, float* out, int n)
{
    // Walks the text one number at a time and demands a comma between numbers and the end of the
    // text after the last. For n = 2, "0.5,1" passes, while "0.5", "0.5,1,2" and "0.5 ,1" fail.
    // Values already parsed stay in out on failure. An overflowing number such as 1e99 becomes
    // infinite and is refused.
    const char* at = text.c_str();
    for (int i = 0; i < n; ++i)
    {
        char* end = nullptr;
        const float value = strtof(at, &end);
        if (end == at || !std::isfinite(value))
            return false;
        out[i] = value;
        at = end;
        if (i + 1 < n)
        {
            if (*at != ',')
                return false;
            ++at;
        }
    }
    return *at == '\0';
}

bool ParseSpriteOptions(int argc, char** argv, int first, SpriteOptions& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string key = argv[i];
        if (i + 1 >= argc)
            return Fail("option " + key + " needs a value");
        const std::string value = argv[++i];
        float number = 0.0f;
        const bool isNumber = ParseNumbers(value, &number, 1);
        // Each branch leaves its verdict in ok. The form "((field = value), true)" stores only
        // after the range test passed and keeps a stored 0 or false from counting as failure.
        // Whole-number options drop the fraction: --alpha 12.7 becomes 12. --ppu must be above 0
        // because the mesh code divides by it. Whether --rect fits the image is checked in
        // BuildSprite, once the size is known.
        bool ok = true;
        if (key == "--name")
            options.name = value;
        else if (key == "--rect")
            ok = options.hasRect = ParseNumbers(value, options.rect, 4) && options.rect[2] > 0 && options.rect[3] > 0;
        else if (key == "--pivot")
            ok = ParseNumbers(value, options.pivot, 2);
        else if (key == "--border")
            ok = ParseNumbers(value, options.border, 4);
        else if (key == "--ppu")
            ok = isNumber && (options.pixelsPerUnit = number) > 0.0f;
        else if (key == "--mesh")
            ok = (value == "tight" || value == "rect") && ((options.tight = value == "tight"), true);
        else if (key == "--alpha")
            ok = isNumber && number >= 0 && number <= 255 && ((options.alpha = static_cast<int>(number)), true);
        else if (key == "--extrude")
            ok = isNumber && number >= 0 && number <= 32 && ((options.extrude = static_cast<int>(number)), true);
        else if (key == "--detail")
            ok = isNumber && number >= 0 && number <= 1 && ((options.detail = number), true);
        else if (key == "--trim")
            ok = (value == "0" || value == "1") && ((options.trim = value == "1"), true);
        else
            ok = false;
        if (!ok)
            return Fail("bad option " + key + " " + value);
    }
    return true;
}

// The rectangle's four corners around the pivot, two triangles.
void RectangleMesh(const Rectf& rect, float pivotX, float pivotY, float pixelsPerUnit, SpriteRenderData& data)
{
    // The pivot comes in pixels from the rectangle's lower left corner and becomes the origin. For
    // a 64 x 32 rectangle, pivot 32,16 and 100 pixels per unit, x runs from -0.32 to 0.32 and y
    // from -0.16 to 0.16.
    const float left = -pivotX / pixelsPerUnit, right = (rect.width - pivotX) / pixelsPerUnit;
    const float bottom = -pivotY / pixelsPerUnit, top = (rect.height - pivotY) / pixelsPerUnit;
    const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    data.vertices.resize(4);
    for (int i = 0; i < 4; ++i)
        data.vertices[static_cast<size_t>(i)].pos = Vector3f(corners[i][0], corners[i][1], 0.0f);
    // Both triangles run clockwise with y up and share the diagonal from corner 0 to corner 2. The
    // indices depend on the order of corners above.
    data.indices = {0, 1, 2, 2, 3, 0};
}

// The smallest rectangle inside rect (texture pixels, rows from the bottom) holding every
// pixel whose alpha exceeds the tolerance, as the sprite's texture rectangle and offset.
bool TrimRect(Texture2D& decoded, const Rectf& rect, int alpha, SpriteRenderData& data)
{
    const int width = decoded.GetDataWidth(), height = decoded.GetDataHeight();
    // Whatever format was decoded is converted into this buffer of tightly packed RGBA32 rows, so
    // the scan can read alpha as the fourth byte of each pixel. pixels only refers to rgba, which
    // must outlive it.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ImageReference pixels(width, height, width * 4, kTexFormatRGBA32, rgba.data()), source;
    if (!decoded.GetWriteImageReference(source, 0, 0) || !pixels.BlitImage(source, ImageBlitMode::Copy))
        return false;
    // Fractions are cut off to get whole pixels, with x1 and y1 exclusive. The scan has no bounds
    // check of its own: the caller must already have made sure that rect lies inside the image.
    const int x0 = static_cast<int>(rect.x), y0 = static_cast<int>(rect.y);
    const int x1 = static_cast<int>(rect.x + rect.width), y1 = static_cast<int>(rect.y + rect.height);
    // Starts inside out, so that the first hit sets all four bounds and no hit is recognisable.
    // For x0 = 10, x1 = 14 the start is minX = 14, maxX = 9, and maxX < minX still holds after an
    // empty scan.
    int minX = x1, minY = y1, maxX = x0 - 1, maxY = y0 - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] > alpha)
            {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < minX)
        return false;
    // The bounds are inclusive, hence the + 1: hits from x = 12 to 20 give a width of 9. With x0 =
    // 10 the offset is 2, the trimmed part's distance from the rectangle's own corner. data is
    // touched only on success.
    data.textureRect = Rectf(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
                             static_cast<float>(maxY - minY + 1));
    data.textureRectOffset = SpriteVector2{static_cast<float>(minX - x0), static_cast<float>(minY - y0)};
    return true;
}

// Decodes the image, makes a mesh around the pivot, fills in the sprite and writes it. The decoded
// texture serves only as the pixel source for the outline and the trim, and is destroyed at the
// end.
int BuildSprite(const std::string& image, const std::string& record, const SpriteOptions& options)
{
    Texture2D* decoded = Make<Texture2D>();
    Sprite* sprite = Make<Sprite>();
    bool ok = decoded != nullptr && sprite != nullptr && Decode(image, *decoded);
    if (ok)
    {
        const float width = static_cast<float>(decoded->GetDataWidth());
        const float height = static_cast<float>(decoded->GetDataHeight());
        const Rectf rect = options.hasRect ? Rectf(options.rect[0], options.rect[1], options.rect[2], options.rect[3])
                                           : Rectf(0, 0, width, height);
        // Both the outline and the trim work on this rectangle, so it is checked before either
        // runs. The default rectangle, the whole image, passes.
        if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > width || rect.y + rect.height > height)
            ok = Fail("the rectangle lies outside the image");
        const float pivotX = options.pivot[0] * rect.width, pivotY = options.pivot[1] * rect.height;
        // The stored offset is the pivot's distance from the rectangle's centre.
        const SpriteVector2 offset{pivotX - rect.width * 0.5f, pivotY - rect.height * 0.5f};
        SpriteRenderData& data = sprite->GetRenderData();
        if (ok && options.tight)
        {
            SpriteOutlineOutputs outputs;
            // The outline is written straight into the sprite's own vertex and index arrays, so
            // there is nothing to copy back.
            outputs.vertices = &data.vertices;
            outputs.indices = &data.indices;
            GenerateSpriteOutline(decoded, rect, Vector2f(offset.x, offset.y), options.alpha, true, options.extrude, 1,
                                  options.pixelsPerUnit, options.detail, outputs);
        }
        // Covers two cases: --mesh rect, where nothing has been generated yet, and a tight outline
        // that produced no triangles. Either way the sprite does not go out without a mesh.
        if (ok && data.indices.empty())
            RectangleMesh(rect, pivotX, pivotY, options.pixelsPerUnit, data);
        if (ok)
        {
            sprite->SetName(options.name.c_str());
            sprite->SetRect(rect);
            sprite->SetOffset(offset);
            sprite->SetBorder(SpriteVector4{options.border[0], options.border[1], options.border[2], options.border[3]});
            sprite->SetPixelsToUnits(options.pixelsPerUnit);
            sprite->SetExtrude(static_cast<uint32_t>(options.extrude));
            // The untrimmed values go in first, because TrimRect replaces them only when --trim is
            // given and a pixel is found. Trimming does not alter the mesh or the sprite's
            // rectangle.
            data.textureRect = rect;
            data.textureRectOffset = SpriteVector2{0.0f, 0.0f};
            if (options.trim && !TrimRect(*decoded, rect, options.alpha, data))
                ok = Fail("the rectangle holds no pixel above the alpha tolerance");
            // Full rectangle, UVs derived from the positions once the texture is known.
            data.settingsRaw = kSpriteSettingUVsFromTransform;
            // Scale and offset per axis that lead from a vertex position back to texture pixels.
            // With rect.x = 10, pivotX = 32 and 100 pixels per unit, the left edge at -0.32 gives
            // -0.32 * 100 + 32 + 10 = 10, which is rect.x again. It uses the full rectangle, as
            // the vertices do, not the trimmed one.
            data.uvTransform = SpriteVector4{options.pixelsPerUnit, pivotX + rect.x, options.pixelsPerUnit, pivotY + rect.y};
            ok = ok && RecordMessages::Count() == 0 && WriteRecord(*sprite, record);
        }
        if (ok)
            printf("name: %s\nrect: %g %g %g %g\noffset: %g %g\nborder: %g %g %g %g\npixels per unit: %g\n"
                   "vertices: %zu\nindices: %zu\ntexture rect: %g %g %g %g at %g %g\n",
                   sprite->GetName(), rect.x, rect.y, rect.width, rect.height, offset.x, offset.y, options.border[0],
                   options.border[1], options.border[2], options.border[3], options.pixelsPerUnit, data.vertices.size(),
                   data.indices.size(), data.textureRect.x, data.textureRect.y, data.textureRect.width,
                   data.textureRect.height, data.textureRectOffset.x, data.textureRectOffset.y);
    }
    if (decoded != nullptr)
        DestroyObjectNoChecks(decoded);
    if (sprite != nullptr)
        DestroyObjectNoChecks(sprite);
    return ok ? 0 : 1;
}

int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}
}

int main(int argc, char** argv)
{
    // A status of 0 or more means the run ends here with that status; a negative one means carry
    // on.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-texture", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    // Has to come before any worker runs, as Make creates objects by their class id.
    StartClassSystem([] { RegisterTextureClasses(); });
    // Installed before the commands so that messages raised while decoding, building or reading
    // are collected; the workers test the count before they call a record good.
    SetConsoleOutputHook(&RecordMessages::Hook);
    Options options;
    if (command == "build" && argc >= 4)
        return ParseOptions(argc, argv, 4, options) ? Build({argv[2]}, argv[3], options, false) : 2;
    // Six images in argv[2] to argv[7] and the record in argv[8], so options begin at 9. build and
    // sprite have one image and one record, so theirs begin at 4.
    if (command == "cube" && argc >= 9)
        return ParseOptions(argc, argv, 9, options)
                   ? Build({argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]}, argv[8], options, true)
                   : 2;
    if (command == "sprite" && argc >= 4)
    {
        SpriteOptions spriteOptions;
        return ParseSpriteOptions(argc, argv, 4, spriteOptions) ? BuildSprite(argv[2], argv[3], spriteOptions) : 2;
    }
    if (command == "dump" && (argc == 3 || argc == 4))
        return Dump(argv[2], argc == 4 ? argv[3] : "");
    // Reached by an unknown command, and by a known one with too few arguments or, for dump, too
    // many.
    return movra::tools::RefuseArguments("movra-texture", kUsage, argc, argv, {"build", "cube", "sprite", "dump"});
}
