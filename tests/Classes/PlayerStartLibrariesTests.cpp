// The player starts without SDL and libcurl: the window and controller layers and the web
// layer open their library on first use, so the program's dynamic section (readelf -d) needs
// neither and a headless run that opens no window and makes no request never maps them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace player_start_libraries_tests
{
// What readelf -d prints for the program, or "" with the reason in error.
std::string DynamicSection(const std::string& program, std::string& error)
{
    const char* const readelf = "/usr/bin/readelf";
    if (access(readelf, X_OK) != 0 || access(program.c_str(), R_OK) != 0)
    {
        error = access(readelf, X_OK) != 0 ? "no /usr/bin/readelf (Debian binutils)" : "no player at " + program;
        return "";
    }
    std::string output;
    FILE* pipe = popen((std::string(readelf) + " -d '" + program + "' 2>&1").c_str(), "r");
    if (pipe == nullptr)
    {
        error = "cannot run readelf";
        return "";
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, n);
    if (pclose(pipe) != 0)
        error = "readelf failed: " + output;
    return output;
}
}

TEST(PlayerStartLibraries, NeitherSDLNorLibcurlIsAmongTheLibrariesThePlayerNeeds)
{
    std::string error;
    std::istringstream section(player_start_libraries_tests::DynamicSection(MOVRA_PLAYER_PATH, error));
    ASSERT_EQ(error, "");
    std::string needed;
    for (std::string line; std::getline(section, line);)
        if (line.find("(NEEDED)") != std::string::npos)
            needed += line + "\n";
    // The section was read: the C library is always needed.
    ASSERT_NE(needed.find("[libc.so.6]"), std::string::npos) << needed;
    for (const char* library : {"[libSDL2", "[libcurl"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << "\n" << needed;
}
