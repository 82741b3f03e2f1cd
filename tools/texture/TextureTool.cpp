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
// Options: --name <text>, --format <number> (an uncompressed format; default: as decoded,
// RGB24 for JPEG and ARGB32 for PNG), --mips, --wrap <0|1>, --filter <0-2>, --readable <0|1>.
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
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Textures/Objects/Cubemap.h"

namespace
{
int g_Errors = 0;

bool Fail(const std::string& message)
{
    fprintf(stderr, "movra-texture: %s\n", message.c_str());
    return false;
}

int CountErrors(int, const char* format, va_list args)
{
    fputs(VFormatString(format, args).c_str(), stderr);
    ++g_Errors;
    return 0;
}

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

struct Options
{
    std::string name;
    int format = 0;
    bool mips = false;
    int wrap = 0;
    int filter = 1;
    bool readable = true;
};

bool ParseOptions(int argc, char** argv, int first, Options& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string key = argv[i];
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
    if (!LoadJPGIntoTexture(texture, bytes.data(), bytes.size()) &&
        !LoadPNGIntoTexture(texture, bytes.data(), bytes.size()))
        return Fail(path + " is neither a PNG nor a JPEG file this build can read");
    return true;
}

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
    ImageReference source, destination;
    if (!decoded.GetWriteImageReference(source, 0, 0) || !target.GetWriteImageReference(destination, image, 0))
        return Fail("cannot reach the pixels");
    return destination.BlitImage(source, ImageBlitMode::Copy) ? true : Fail("cannot convert the pixels");
}

template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
}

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
        texture->RebuildMipMaps();
        ApplyOptions(*texture, options);
        ok = g_Errors == 0 && WriteRecord(*texture, record);
    }
    if (decoded != nullptr)
        DestroyObjectNoChecks(decoded);
    if (texture != nullptr)
        DestroyObjectNoChecks(texture);
    return ok ? 0 : 1;
}

int DumpRecord(const std::vector<uint8_t>& bytes, const std::string& record, const std::string& folder)
{
    // A Texture2D record read to its end is one; a longer record is a Cubemap's.
    Texture2D* texture = nullptr;
    bool sound = false;
    for (int attempt = 0; attempt < 2 && !sound; ++attempt)
    {
        if (texture != nullptr)
            DestroyObjectNoChecks(texture);
        texture = attempt == 0 ? Make<Texture2D>() : Make<Cubemap>();
        g_Errors = 0;
        MemoryCacheReader source(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, bytes.size());
        texture->VirtualRead(transfer);
        sound = !transfer.GetReader().IsOutOfRange() && transfer.GetReader().GetPosition() == bytes.size() &&
                g_Errors == 0;
        transfer.GetReader().End();
    }
    int status = 0;
    if (!sound || texture->GetRawImageData() == nullptr)
    {
        Fail(record + " is not a sound texture record");
        status = 1;
    }
    else
    {
        printf("name: %s\nsize: %d x %d\nformat: %d\nimages: %d\nmip levels: %d\nwrap: %d\nfilter: %d\n"
               "readable: %d\nimage size: %d\n",
               texture->GetName(), texture->GetDataWidth(), texture->GetDataHeight(), texture->GetTextureFormat(),
               texture->GetImageCount(), texture->CountMipmaps(), texture->GetWrapMode(), texture->GetFilterMode(),
               texture->IsReadable() ? 1 : 0, texture->GetCompleteImageSize());
        for (int i = 0; !folder.empty() && i < texture->GetImageCount(); ++i)
            for (int level = 0; level < texture->CountMipmaps(); ++level)
            {
                ImageReference view;
                const int w = std::max(1, texture->GetDataWidth() >> level);
                const int h = std::max(1, texture->GetDataHeight() >> level);
                Image decoded(w, h, kTexFormatRGBA32);
                if (!texture->GetWriteImageReference(view, i, level))
                {
                    // Compressed: the software decoders where there are some.
                    if (i != 0 || !texture->GetPixels32(level, reinterpret_cast<ColorRGBA32*>(decoded.GetImageData())))
                        continue;
                    view = decoded;
                }
                const std::string name = texture->GetName()[0] != '\0' ? texture->GetName() : "texture";
                const std::string path = FormatString("%s/%s_%d_%d.png", folder.c_str(), name.c_str(), i, level);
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
    file.SetInspectOnly(true);
    if (!file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
        return -1;
    int status = 0, textures = 0;
    for (const SerializedObjectEntry& entry : file.GetObjects())
    {
        if (entry.destroyed || (entry.classID != Texture2D::kClassId && entry.classID != Cubemap::kClassId))
            continue;
        std::vector<uint8_t> bytes(entry.byteSize);
        ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
        printf("path %d:\n", entry.pathID);
        if (DumpRecord(bytes, FormatString("%s object %d", path.c_str(), entry.pathID), folder) != 0)
            status = 1;
        ++textures;
    }
    if (textures == 0)
        return Fail(path + " holds no textures") ? 0 : 1;
    return status;
}

int Dump(const std::string& path, const std::string& folder)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes))
        return Fail("cannot read " + path) ? 0 : 1;
    std::error_code error;
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        return Fail("cannot make the folder " + folder) ? 0 : 1;
    const int status = DumpSerializedFile(path, folder);
    return status >= 0 ? status : DumpRecord(bytes, path, folder);
}

int Usage()
{
    fprintf(stderr, "usage: movra-texture build <image> <record> [options]\n"
                    "       movra-texture cube <+x> <-x> <+y> <-y> <+z> <-z> <record> [options]\n"
                    "       movra-texture dump <record or serialized file> [<folder>]\n"
                    "options: --name <text> --format <n> --mips --wrap <0|1> --filter <0-2> --readable <0|1>\n");
    return 2;
}
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    StartClassSystem([] { RegisterTextureClasses(); });
    SetConsoleOutputHook(CountErrors);
    Options options;
    if (command == "build" && argc >= 4)
        return ParseOptions(argc, argv, 4, options) ? Build({argv[2]}, argv[3], options, false) : 2;
    if (command == "cube" && argc >= 9)
        return ParseOptions(argc, argv, 9, options)
                   ? Build({argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]}, argv[8], options, true)
                   : 2;
    if (command == "dump" && (argc == 3 || argc == 4))
        return Dump(argv[2], argc == 4 ? argv[3] : "");
    return Usage();
}
