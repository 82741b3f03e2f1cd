#pragma once
// Shared by the animation runtime suites: Debian's python3 as the independent reference
// (struct for byte streams, zlib for CRC-32, scipy for rotations) and a blob arena.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/ClipMuscle.h"

namespace KelvoTests
{
struct PythonResult
{
    int status = -1;
    std::string output;
};

// Runs `script` with /usr/bin/python3 and its arguments; standard error joins the output.
inline PythonResult RunPython(const std::string& script, const std::vector<std::string>& args = {})
{
    std::string command = "/usr/bin/python3 -c '" + script + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    PythonResult result;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            result.output.append(buffer, got);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// Python with the named modules, or one clear line saying what is missing.
inline ::testing::AssertionResult PythonHas(const std::string& modules)
{
    const PythonResult probe = RunPython("import " + modules);
    if (probe.status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the reference needs /usr/bin/python3 with " << modules
                                         << " (scripts/setup.sh installs them): " << probe.output;
}

inline std::vector<double> ParseNumbers(const std::string& line)
{
    std::vector<double> numbers;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        numbers.push_back(strtod(word.c_str(), nullptr));
    return numbers;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}
} // namespace KelvoTests
