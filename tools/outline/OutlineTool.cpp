// movra-outline: the outlines of a PNG's opaque pixels and their triangles.
//
// Usage:
//   movra-outline [--tolerance A] [--detail D] [--holes] --svg OUT.svg --mesh OUT.txt IN.png
// --tolerance: alpha at or below it is transparent (0..255, default 0). --detail: 0..1, the
// share of outline points to keep (default 0.25); a negative value picks it from the shape.
// --holes keeps holes. The SVG draws the polygons over the image's rectangle; the mesh is a
// movra-mesh text (sprite units of 100 pixels, centred on the image, UVs over the image).
// Prints "polygons P triangles T". A command line it cannot take (a bad value, a missing
// path) is refused with one line and status 2; unreadable or empty inputs and images over
// 16384 pixels a side with one line and status 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Outline/OutlineGenerator.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

constexpr char kUsage[] = "usage: movra-outline [--tolerance A] [--detail D] [--holes] --svg OUT.svg --mesh OUT.txt IN.png";

namespace
{
const int kOutlineLargestSide = 16384;
const float kPixelsPerUnit = 100;

int OutlineFail(const std::string& message)
{
    fprintf(stderr, "movra-outline: %s\n", message.c_str());
    return 1;
}

int OutlineRefuse(const std::string& what)
{
    return movra::tools::RefuseCommandLine("movra-outline", what);
}

bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-outline", kUsage); status >= 0)
        return status;
    double tolerance = 0, detail = 0.25;
    bool holes = false;
    std::string svgPath, meshPath, input;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--tolerance" || arg == "--detail" || arg == "--svg" || arg == "--mesh";
        if (takesValue && i + 1 >= argc)
            return movra::tools::RefuseValue("movra-outline", argc, argv, i,
                                             arg == "--tolerance" ? "a whole number from 0 to 255"
                                             : arg == "--detail"  ? "a number up to 1 (negative: automatic)"
                                             : arg == "--svg"     ? "OUT.svg"
                                                                  : "OUT.txt");
        if (arg == "--tolerance")
        {
            if (!ParseNumber(argv[++i], tolerance) || tolerance < 0 || tolerance > 255 || tolerance != int(tolerance))
                return movra::tools::RefuseValue("movra-outline", argc, argv, i - 1, "a whole number from 0 to 255");
        }
        else if (arg == "--detail")
        {
            if (!ParseNumber(argv[++i], detail) || detail > 1)
                return movra::tools::RefuseValue("movra-outline", argc, argv, i - 1,
                                                 "a number up to 1 (negative: automatic)");
        }
        else if (arg == "--holes")
            holes = true;
        else if (arg == "--svg")
            svgPath = argv[++i];
        else if (arg == "--mesh")
            meshPath = argv[++i];
        else if ((arg.size() > 1 && arg[0] == '-') || !input.empty())
            return OutlineRefuse("unexpected argument " + arg);
        else
            input = arg;
    }
    if (svgPath.empty())
        return OutlineRefuse("needs --svg OUT.svg");
    if (meshPath.empty())
        return OutlineRefuse("needs --mesh OUT.txt");
    if (input.empty())
        return OutlineRefuse("needs an image IN.png");

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!ReadPNGFile(input, rgba, width, height, error))
        return OutlineFail(error);
    if (width <= 0 || height <= 0)
        return OutlineFail(input + ": the image is empty");
    if (width > kOutlineLargestSide || height > kOutlineLargestSide)
        return OutlineFail(input + ": the image is larger than 16384 pixels a side");
    // Outlines run with y up: the PNG's top row is the last.
    std::vector<uint8_t> bottomUp(rgba.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&rgba[static_cast<size_t>(height - 1 - y) * row], row, &bottomUp[static_cast<size_t>(y) * row]);

    const float reduction = detail < 0 ? static_cast<float>(detail) : 1 - static_cast<float>(std::min(detail, 1.0));
    OutlineGenerator generator;
    generator.Build(bottomUp.data(), width, height, static_cast<int>(tolerance), holes, 1, 1, reduction, 1);
    std::vector<float> vertices;
    std::vector<int> indices;
    if (!generator.Triangulate(vertices, indices))
        return OutlineFail(input + ": the outlines could not be triangulated");

    movra::tools::MakeOutputFolder(svgPath);
    std::ofstream svg(svgPath);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"-1 -1 " << width + 2 << " " << height + 2 << "\">\n";
    svg << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height
        << "\" fill=\"none\" stroke=\"#888\" stroke-width=\"0.2\"/>\n";
    for (int p = 0; p < generator.GetPolygonCount(); ++p)
    {
        const OutlinePolygon polygon = generator.GetPolygon(p);
        svg << "<polygon class=\"" << (polygon.sign == '+' ? "outline" : "hole") << "\" points=\"";
        for (size_t i = 0; i < polygon.points.size(); ++i)
            svg << (i ? " " : "") << polygon.points[i].x << "," << height - polygon.points[i].y;
        svg << "\" fill=\"" << (polygon.sign == '+' ? "rgba(40,120,220,0.4)" : "white")
            << "\" stroke=\"#024\" stroke-width=\"0.3\"/>\n";
    }
    svg << "</svg>\n";
    if (!svg.good())
        return OutlineFail(svgPath + ": cannot be written");

    movra::tools::MakeOutputFolder(meshPath);
    std::ofstream mesh(meshPath);
    mesh << "# The outline mesh of " << std::filesystem::path(input).filename().string() << " (movra-outline).\n";
    mesh << "name " << std::filesystem::path(input).stem().string() << "\n";
    for (size_t v = 0; v + 1 < vertices.size(); v += 2)
    {
        const float x = vertices[v], y = vertices[v + 1];
        mesh << "v " << (x - width * 0.5f) / kPixelsPerUnit << " " << (y - height * 0.5f) / kPixelsPerUnit << " 0\n";
        mesh << "n 0 0 -1\n";
        mesh << "uv " << x / width << " " << y / height << "\n";
    }
    // The triangles turn counter-clockwise in x, y; front faces seen from -z turn the other way.
    mesh << "submesh triangles\ni";
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        mesh << " " << indices[t] << " " << indices[t + 2] << " " << indices[t + 1];
    mesh << "\n";
    if (!mesh.good())
        return OutlineFail(meshPath + ": cannot be written");
    printf("polygons %d triangles %zu\n", generator.GetPolygonCount(), indices.size() / 3);
    return 0;
}
