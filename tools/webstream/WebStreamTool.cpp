// movra-webstream: writes containers ("pack"), packs the demo asset bundle ("bundle") and
// prints a container's header and directory ("list").
#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Player/Web/WebStreamWriter.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

// Turns the command line into one of three jobs: building a container from named files, building a
// bundle, or printing what a container holds. The first argument picks the job. Both writing jobs
// share one option parser, build the whole container in memory and open the output only once that
// has succeeded. Listing runs the other way: it parses the header, unpacks a compressed body and
// prints the directory entries as a stream class reports them. The helpers answer with a bool,
// which the jobs turn into a message on the standard error and status 1.
constexpr char kUsage[] = "usage: movra-webstream pack [--raw] [--version N] [--ready N] [--level-ends a,b,...] "
                          "[--player S] [--engine S] <out> <name>=<file>...\n"
                          "       movra-webstream bundle [--raw] [--version N] <out>\n"
                          "       movra-webstream list <container>\n";

namespace
{
int Usage()
{
    // The text serves as the format string itself, so it must hold no percent sign.
    std::fprintf(stderr,
                 kUsage);
    return 2;
}

// Replaces the old contents of out. An empty file is a success with no bytes; false means the file
// could not be opened.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The folder comes first because an ofstream does not create missing directories.
    movra::tools::MakeOutputFolder(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Accepts a decimal number only if it takes up the whole text: "12" passes, while "" and "12a"
// fail. out is overwritten even when the answer is false.
bool ParseNumber(const char* text, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0;
}

// Common options; answers the index of the first positional argument or -1.
int ParseOptions(int argc, char** argv, int start, WebStreamWriterOptions& options)
{
    // Options must come before the positional arguments, since the scan stops at the first
    // argument without two leading dashes. A single "-" therefore counts as positional.
    int i = start;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
    {
        const std::string flag = argv[i];
        long value = 0;
        // --raw is tested before the check for a following argument because it alone takes no
        // value. A number out of range fails its own branch and falls through to the final -1:
        // "--version 4" parses as 4, misses the range 1 to 3 and matches no later flag.
        if (flag == "--raw")
            options.compressed = false;
        else if (i + 1 >= argc)
            return -1;
        else if (flag == "--version" && ParseNumber(argv[i + 1], value) && value >= 1 && value <= 3)
            options.streamVersion = static_cast<uint32_t>(value), ++i;
        else if (flag == "--ready" && ParseNumber(argv[i + 1], value) && value >= 0)
            options.readyLevelCount = static_cast<int>(value), ++i;
        else if (flag == "--player")
            options.playerVersion = argv[++i];
        else if (flag == "--engine")
            options.engineVersion = argv[++i];
        else if (flag == "--level-ends")
        {
            std::string list = argv[++i];
            size_t at = 0;
            // For "3,5" the pieces start at 0 and 2, and at then becomes 4, past the size of 3.
            // The <= lets a trailing comma yield one more, empty piece, which ParseNumber rejects.
            // Repeating the flag appends to the earlier list.
            while (at <= list.size())
            {
                const size_t comma = std::min(list.find(',', at), list.size());
                if (!ParseNumber(list.substr(at, comma - at).c_str(), value) || value < 0)
                    return -1;
                options.levelEnds.push_back(static_cast<size_t>(value));
                at = comma + 1;
            }
        }
        else
            return -1;
    }
    return i;
}

int Pack(int argc, char** argv)
{
    WebStreamWriterOptions options;
    int i = ParseOptions(argc, argv, 2, options);
    // At least two arguments must remain, the output and one name=file pair.
    if (i < 0 || i + 1 >= argc)
        return movra::tools::RefuseArguments("movra-webstream", kUsage, argc, argv, {"pack", "bundle", "list"});
    const std::string out = argv[i++];
    std::vector<WebStreamWriterFile> files;
    for (; i < argc; ++i)
    {
        const std::string pair = argv[i];
        // The first equals sign splits the pair, so a path may contain further ones but a name
        // cannot.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0)
            return movra::tools::RefuseArguments("movra-webstream", kUsage, argc, argv, {"pack", "bundle", "list"});
        WebStreamWriterFile file;
        file.name = pair.substr(0, equals);
        if (!ReadFile(pair.substr(equals + 1), file.bytes))
        {
            std::fprintf(stderr, "movra-webstream: cannot read %s\n", pair.substr(equals + 1).c_str());
            return 1;
        }
        files.push_back(file);
    }
    std::vector<uint8_t> container;
    std::string error;
    if (!BuildWebStreamContainer(files, options, container, error) || !WriteFile(out, container))
    {
        // An empty error means the build succeeded and the write failed. The temporary string
        // behind c_str() lives until fprintf returns.
        std::fprintf(stderr, "movra-webstream: %s\n", error.empty() ? ("cannot write " + out).c_str() : error.c_str());
        return 1;
    }
    return 0;
}

int Bundle(int argc, char** argv)
{
    AssetBundleWriterOptions options;
    int i = ParseOptions(argc, argv, 2, options.container);
    // Exactly one argument, the output path, may follow the options.
    if (i < 0 || i + 1 != argc)
        return movra::tools::RefuseArguments("movra-webstream", kUsage, argc, argv, {"pack", "bundle", "list"});
    RegisterAssetBundleModule();
    InitializeEngine();
    std::vector<uint8_t> container;
    std::string error;
    if (!BuildAssetBundle(options, container, error) || !WriteFile(argv[i], container))
    {
        std::fprintf(stderr, "movra-webstream: %s\n", error.empty() ? "cannot write the bundle" : error.c_str());
        return 1;
    }
    return 0;
}

// Unpacks an LZMA "alone" stream: 13 header bytes (one of properties, four of dictionary size,
// eight of unpacked size), then the data. Only the low four size bytes count here.
bool DecodeBody(const std::vector<uint8_t>& stored, std::vector<uint8_t>& body)
{
    if (stored.size() < 13)
        return false;
    uint64_t size = 0;
    // The size is little-endian: bytes 10 27 00 00 in hex give 0x2710, or 10000.
    for (int k = 0; k < 4; ++k)
        size |= uint64_t(stored[5 + size_t(k)]) << (8 * k);
    // Checked before the size is used to allocate the body.
    if (size > GetWebStreamMaxBodySize())
        return false;
    std::vector<uint8_t> header(stored.begin(), stored.begin() + 13);
    // The decoder reads all eight size bytes, so the upper four are cleared in a copy to make it
    // see the same 32-bit size as this function.
    for (int k = 9; k < 13; ++k)
        header[size_t(k)] = 0;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        return false;
    body.assign(static_cast<size_t>(size), 0);
    uint8_t none = 0;
    stream.next_in = header.data();
    stream.avail_in = header.size();
    // The patched header goes in by itself, ahead of the data. It cannot produce output yet,
    // because the decoder first needs bytes from the data that follows; the single spare byte just
    // gives it a valid output buffer.
    stream.next_out = &none;
    stream.avail_out = 1;
    lzma_ret ret = lzma_code(&stream, LZMA_RUN);
    stream.next_in = stored.data() + 13;
    stream.avail_in = stored.size() - 13;
    stream.next_out = body.data();
    stream.avail_out = body.size();
    while (ret == LZMA_OK && stream.avail_out > 0)
    {
        const size_t before = stream.avail_out + stream.avail_in;
        ret = lzma_code(&stream, LZMA_RUN);
        // A round that neither takes input nor gives output ends the loop, so truncated data
        // cannot keep it spinning.
        if (stream.avail_out + stream.avail_in == before)
            break;
    }
    // Success means the declared size was filled; input left over after that is ignored. A
    // declared size of 0 skips the loop and gives an empty body.
    const bool ok = stream.avail_out == 0;
    lzma_end(&stream);
    return ok;
}

int List(int argc, char** argv)
{
    if (argc != 3)
        return movra::tools::RefuseArguments("movra-webstream", kUsage, argc, argv, {"pack", "bundle", "list"});
    std::vector<uint8_t> bytes;
    if (!ReadFile(argv[2], bytes))
    {
        std::fprintf(stderr, "movra-webstream: cannot read %s\n", argv[2]);
        return 1;
    }
    WebStreamHeader header;
    const int parsed = WebStream::ParseHeader(header, bytes.data(), bytes.data() + bytes.size());
    if (parsed != 0)
    {
        std::fprintf(stderr, "movra-webstream: %s\n", parsed == 1 ? "incomplete header" : "not a container");
        return 1;
    }
    // Printed before the body is touched, so a container whose body fails to decode still shows
    // its header and levels.
    std::printf("signature %s\nversion %u\nplayer %s\nengine %s\nheaderSize %u\ncompleteFileSize %u\n"
                "directorySize %u\nreadyLevelCount %u\nlevelCount %zu\n",
                header.compressed ? "MovraWeb" : "MovraRaw", header.streamVersion, header.playerVersion.c_str(),
                header.engineVersion.c_str(), header.headerSize, header.completeFileSize, header.directorySize,
                header.readyLevelCount, header.levels.size());
    for (size_t i = 0; i < header.levels.size(); ++i)
        std::printf("level %zu %u %u\n", i, header.levels[i].first, header.levels[i].second);
    std::vector<uint8_t> stored(bytes.begin() + header.headerSize, bytes.end());
    std::vector<uint8_t> body;
    // For a raw container the comma expression copies the stored bytes and yields false, which
    // skips the error branch.
    if (header.compressed ? !DecodeBody(stored, body) : (body = stored, false))
    {
        std::fprintf(stderr, "movra-webstream: the body cannot be decoded\n");
        return 1;
    }
    // Prints each entry as its start and length, then passes it on so the base class still records
    // it. A start of 100 and an end of 350 print as "100 250".
    struct Lister : UncompressedFileStream
    {
        void AddFile(const std::string& name, uint64_t start, uint64_t end) override
        {
            std::printf("file %s %llu %llu\n", name.c_str(), static_cast<unsigned long long>(start),
                        static_cast<unsigned long long>(end - start));
            FileStream::AddFile(name, start, end);
        }
    } lister;
    lister.SetExpectedSize(body.size());
    if (!lister.ReadDirectory(body.data(), body.size()))
    {
        std::fprintf(stderr, "movra-webstream: %s\n", lister.GetError().c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // A status of 0 or more ends the program here; a negative one means the command line is still
    // to be handled.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-webstream", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "pack")
        return Pack(argc, argv);
    if (command == "bundle")
        return Bundle(argc, argv);
    if (command == "list")
        return List(argc, argv);
    return movra::tools::RefuseArguments("movra-webstream", kUsage, argc, argv, {"pack", "bundle", "list"});
}
