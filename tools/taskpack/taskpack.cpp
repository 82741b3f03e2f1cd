// taskpack: writes a task pack from a text description.
//   taskpack <description.txt> <output main path, e.g. data/tasks.data>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/taskpack/TaskPackWriter.h"
#include "tools/ToolCommandLine.h"

constexpr char kUsage[] = "usage: taskpack <description> <output pack path>\n";

// Returns 0 once the pack is written, 1 when the description cannot be read or parsed or the pack
// cannot be written, and 2 when no arguments are given.
int main(int argc, char** argv)
{
    // A negative status means there is nothing to answer here and the run goes on; any other value
    // becomes the exit status.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "taskpack", kUsage); status >= 0)
        return status;
    if (argc == 1)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // argc counts the program name too, so two arguments make 3.
    if (argc != 3)
        return movra::tools::RefuseCommandLine("taskpack", "takes <description> <output pack path>, not " +
                                                               std::to_string(argc - 1) + " argument" +
                                                               (argc == 2 ? "" : "s"));
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "taskpack: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    TaskPackDescription d;
    std::string error;
    // The whole text is parsed before WriteTaskPack is called, so a mistake in it leaves the
    // output path untouched.
    if (!ParseTaskPackText(text.str(), d, error))
    {
        std::fprintf(stderr, "taskpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteTaskPack(d, argv[2], error))
    {
        std::fprintf(stderr, "taskpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("taskpack: %zu templates in %u sub-packs written to %s\n", d.tasks.size(), d.subpacks, argv[2]);
    return 0;
}
