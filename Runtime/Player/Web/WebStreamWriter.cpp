#include "Runtime/Player/Web/WebStreamWriter.h"

#include <lzma.h>

#include <algorithm>

namespace
{
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

std::vector<uint8_t> BuildWebStreamBody(const std::vector<WebStreamWriterFile>& files, uint32_t& directorySize,
                                        std::vector<uint64_t>& fileEnds)
{
    std::vector<uint8_t> directory;
    PutU32(directory, static_cast<uint32_t>(files.size()));
    std::vector<size_t> offsetSlots;
    for (const WebStreamWriterFile& file : files)
    {
        PutString(directory, file.name);
        offsetSlots.push_back(directory.size());
        PutU32(directory, 0);
        PutU32(directory, static_cast<uint32_t>(file.bytes.size()));
    }
    std::vector<uint8_t> body = directory;
    directorySize = static_cast<uint32_t>(directory.size());
    fileEnds.clear();
    for (size_t i = 0; i < files.size(); ++i)
    {
        while (body.size() % 4 != 0)
            body.push_back(0);
        PutU32At(body, offsetSlots[i], static_cast<uint32_t>(body.size()));
        body.insert(body.end(), files[i].bytes.begin(), files[i].bytes.end());
        fileEnds.push_back(body.size());
    }
    return body;
}

bool CompressLzmaAlone(const std::vector<uint8_t>& input, uint32_t preset, std::vector<uint8_t>& out)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, preset))
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return false;
    out.assign(input.size() + input.size() / 2 + 1024, 0);
    stream.next_in = input.data();
    stream.avail_in = input.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK)
    {
        ret = lzma_code(&stream, LZMA_FINISH);
        if (ret == LZMA_OK && stream.avail_out == 0)
        {
            const size_t used = out.size();
            out.resize(used * 2);
            stream.next_out = out.data() + used;
            stream.avail_out = out.size() - used;
        }
    }
    const size_t total = stream.total_out;
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END || total < 13)
        return false;
    out.resize(total);
    // The encoder leaves the size unknown; readers take the real one from here.
    const uint64_t size = input.size();
    for (int i = 0; i < 8; ++i)
        out[5 + size_t(i)] = uint8_t(size >> (8 * i));
    return true;
}

bool BuildWebStreamContainer(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options,
                             std::vector<uint8_t>& out, std::string& error)
{
    uint32_t directorySize = 0;
    std::vector<uint64_t> fileEnds;
    const std::vector<uint8_t> body = BuildWebStreamBody(files, directorySize, fileEnds);
    std::vector<uint8_t> stored;
    if (options.compressed)
    {
        if (!CompressLzmaAlone(body, options.lzmaPreset, stored))
        {
            error = "LZMA compression failed";
            return false;
        }
    }
    else
        stored = body;

    std::vector<size_t> ends = options.levelEnds;
    if (ends.empty())
        ends.push_back(files.size());
    for (size_t i = 0; i < ends.size(); ++i)
    {
        if (ends[i] > files.size() || (i > 0 && ends[i] < ends[i - 1]))
        {
            error = "level ends must be ascending file counts";
            return false;
        }
    }
    const uint32_t levelCount = static_cast<uint32_t>(ends.size());
    const uint32_t ready = options.readyLevelCount < 0 ? levelCount : static_cast<uint32_t>(options.readyLevelCount);

    std::vector<uint8_t> header;
    PutString(header, options.compressed ? "MovraWeb" : "MovraRaw");
    PutU32(header, options.streamVersion);
    PutString(header, options.playerVersion);
    PutString(header, options.engineVersion);
    PutU32(header, 0); // reserved
    const size_t headerSizeSlot = header.size();
    PutU32(header, 0);
    PutU32(header, ready);
    PutU32(header, levelCount);
    for (size_t end : ends)
    {
        const uint64_t decoded = end == 0 ? directorySize : fileEnds[end - 1];
        // Stored bytes needed for the level: exact for a stored body, proportional for LZMA.
        const uint64_t received =
            options.compressed ? (body.empty() ? stored.size() : stored.size() * decoded / body.size()) : decoded;
        PutU32(header, static_cast<uint32_t>(std::min<uint64_t>(received, stored.size())));
        PutU32(header, static_cast<uint32_t>(decoded));
    }
    const size_t completeSlot = header.size();
    if (options.streamVersion >= 2)
        PutU32(header, 0);
    if (options.streamVersion >= 3)
        PutU32(header, directorySize);
    // The body starts 4-aligned: a file loader reads the contained files in place.
    while (header.size() % 4 != 0)
        header.push_back(0);
    const uint32_t headerSize = static_cast<uint32_t>(header.size());
    PutU32At(header, headerSizeSlot, headerSize);
    if (options.streamVersion >= 2)
        PutU32At(header, completeSlot, static_cast<uint32_t>(headerSize + stored.size()));
    out = header;
    out.insert(out.end(), stored.begin(), stored.end());
    return true;
}
