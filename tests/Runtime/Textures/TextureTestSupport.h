#pragma once
// Helpers of the image tests: the reference script (PIL, numpy) run through Debian's python3.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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
