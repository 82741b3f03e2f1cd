#pragma once
// What the one shared run of a demo tour left behind (see movra_demo_tour in cmake/Movra.cmake):
// suites that check a tour read its log and pictures instead of running the player again.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifndef MOVRA_DEMO_TOURS_FOLDER
#error "the suite's CMake target defines MOVRA_DEMO_TOURS_FOLDER (movra_add_tests)"
#endif

namespace DemoTour
{
inline std::filesystem::path Folder(const std::string& tour)
{
    return std::filesystem::path(MOVRA_DEMO_TOURS_FOLDER) / tour;
}

// Empty when the run finished; else one line saying what is missing.
inline std::string Missing(const std::string& tour)
{
    const std::filesystem::path folder = Folder(tour);
    if (!std::filesystem::is_regular_file(folder / "done"))
        return "the run of the tour " + tour + " left nothing in " + folder.string() +
               " (CTest runs it first as the fixture demo_tour_" + tour + ")";
    return std::string();
}

inline std::string Log(const std::string& tour)
{
    return (Folder(tour) / "log.txt").string();
}

// The picture of display-link frame `frame`, as --frames N --screenshot takes it.
inline std::string Frame(const std::string& tour, int frame)
{
    return (Folder(tour) / ("frame-" + std::to_string(frame) + ".png")).string();
}

// Everything the run wrote as text: the console's log, then its standard streams (where the
// traces go); empty when the run left neither.
inline std::string Output(const std::string& tour)
{
    std::string text;
    for (const std::filesystem::path& file : {Folder(tour) / "log.txt", Folder(tour) / "player.out"})
    {
        std::ifstream in(file, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

inline std::string Audio(const std::string& tour)
{
    return (Folder(tour) / "audio.wav").string();
}

// The player's user folders at the end of the run (saved options, caches).
inline std::filesystem::path Home(const std::string& tour)
{
    return Folder(tour) / "home";
}
} // namespace DemoTour
