#pragma once
// Helpers of the image tests: the reference script (PIL, numpy) run through Debian's python3.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace texturetest
{
inline std::string TemporaryPath(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/movra-images-" + std::to_string(getpid()) + "-" + name;
}

// Runs image_reference.py with the arguments; false with the command line when it fails.
// The process's peak resident size so far, in KiB.
inline long PeakResidentKiB()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 672-byte PNG (1 x 1 RGB) whose text chunk, before the image data, declares 1.9 GB.
inline std::vector<uint8_t> PngWithHugeTextChunk()
{
    auto crc = [](const uint8_t* bytes, size_t length) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < length; ++i)
        {
            c ^= bytes[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto put32 = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put32(png, 13);
    const size_t ihdr = png.size();
    const uint8_t header[] = {'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
    png.insert(png.end(), header, header + sizeof(header));
    put32(png, crc(png.data() + ihdr, sizeof(header)));
    put32(png, 1900000000u);
    const char text[] = "tEXtComment";
    png.insert(png.end(), text, text + sizeof(text)); // the keyword's terminator included
    png.resize(672, 'x');
    return png;
}

inline bool RunReference(const std::string& arguments, std::string& error)
{
    const std::string command = std::string(MOVRA_TEXTURES_PYTHON3) + " " + MOVRA_SOURCE_DIR +
                                "/tests/Runtime/Textures/image_reference.py " + arguments;
    if (std::system(command.c_str()) != 0)
    {
        error = "the reference decoder failed (python3 with PIL and numpy is needed): " + command;
        return false;
    }
    return true;
}

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes)
    {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Decodes images through the reference: one vector of values (four a pixel) per image.
inline bool DecodeWithReference(const std::vector<std::pair<int, std::vector<uint8_t>>>& images, int pixelCount,
                                std::vector<std::vector<double>>& values, std::string& error)
{
    const std::string in = TemporaryPath("pixels.txt"), out = TemporaryPath("pixels.out");
    {
        std::ofstream f(in);
        for (const auto& image : images)
            f << image.first << " " << pixelCount << " " << Hex(image.second) << "\n";
    }
    if (!RunReference("pixels " + in + " " + out, error))
        return false;
    std::ifstream f(out);
    std::string line;
    values.clear();
    while (std::getline(f, line))
    {
        std::istringstream s(line);
        std::vector<double> v;
        double d;
        while (s >> d)
            v.push_back(d);
        values.push_back(v);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    if (values.size() != images.size())
    {
        error = "the reference decoder answered " + std::to_string(values.size()) + " images";
        return false;
    }
    return true;
}
}
