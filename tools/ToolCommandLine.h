// The command-line conventions every tool shares, so that they answer alike: --help (or -h)
// prints the usage on standard output and exits 0; an option that the usage text does not name
// is refused with one line on standard error naming it, status 2. The usage text is the one
// list of a tool's options, so what a tool accepts is what its usage shows.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace movra::tools
{
// Every "--word" a usage text names.
inline std::set<std::string, std::less<>> OptionsNamedIn(std::string_view usage)
{
    std::set<std::string, std::less<>> options;
    for (std::size_t at = usage.find("--"); at != std::string_view::npos; at = usage.find("--", at + 2))
    {
        std::size_t end = at + 2;
        auto isNameChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '_';
        };
        while (end < usage.size() && isNameChar(usage[end]))
            ++end;
        if (end > at + 2 && usage[at + 2] != '-')
            options.emplace(usage.substr(at, end - at));
        at = end - 2;
    }
    return options;
}

// Writes the usage to `out`, with the final newline it may lack.
inline void PrintUsage(std::FILE* out, std::string_view usage)
{
    std::fwrite(usage.data(), 1, usage.size(), out);
    if (usage.empty() || usage.back() != '\n')
        std::fputc('\n', out);
}

// Checks argv against the usage before the tool reads it. Answers -1 when the tool goes on,
// otherwise the status main returns: 0 after --help, 2 after an option the usage does not name.
// Arguments after a lone "--" are not options.
inline int CheckCommandLine(int argc, char** argv, std::string_view program, std::string_view usage)
{
    const auto known = OptionsNamedIn(usage);
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
        {
            PrintUsage(stdout, usage);
            return 0;
        }
        if (arg.size() <= 2 || arg.substr(0, 2) != "--")
            continue;
        const std::string_view name = arg.substr(0, arg.find('='));
        if (known.find(name) == known.end())
        {
            std::fprintf(stderr, "%.*s: unknown option %.*s (%.*s --help lists the options)\n",
                         static_cast<int>(program.size()), program.data(), static_cast<int>(name.size()),
                         name.data(), static_cast<int>(program.size()), program.data());
            return 2;
        }
    }
    return -1;
}
// Refuses a command line the usage does not allow (a command word, a value, a count of
// arguments): one line on standard error naming what is wrong and where the usage is. Answers
// the status main returns, 2.
inline int RefuseCommandLine(std::string_view program, std::string_view what)
{
    std::fprintf(stderr, "%.*s: %.*s (%.*s --help shows the usage)\n", static_cast<int>(program.size()),
                 program.data(), static_cast<int>(what.size()), what.data(), static_cast<int>(program.size()),
                 program.data());
    return 2;
}

// The refusal of an option's value at argv[at + 1], or of its lack: "--size takes 1 to 512,
// not abc" or "--size needs 1 to 512".
inline int RefuseValue(std::string_view program, int argc, char** argv, int at, std::string_view expected)
{
    const std::string option = argv[at];
    if (at + 1 >= argc)
        return RefuseCommandLine(program, option + " needs " + std::string(expected));
    return RefuseCommandLine(program, option + " takes " + std::string(expected) + ", not " + argv[at + 1]);
}

// The refusal of the words after the program, a known command's, that are none of its forms:
// "\"muscle build a\" is none of muscle's forms".
inline int RefuseForms(std::string_view program, const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    const std::string command = words.empty() ? std::string() : words.front();
    return RefuseCommandLine(program, "\"" + line + "\" is none of " + command + "'s forms");
}

// The refusal of a command line of a tool whose first word is its command: the usage's own
// text when there are no arguments, else a line naming the unknown command, or the command
// line that is none of the command's forms.
inline int RefuseArguments(std::string_view program, std::string_view usage, int argc, char** argv,
                           std::initializer_list<std::string_view> commands)
{
    if (argc < 2)
    {
        PrintUsage(stderr, usage);
        return 2;
    }
    const std::string_view command = argv[1];
    bool known = false;
    for (const std::string_view c : commands)
        known = known || c == command;
    if (!known)
        return RefuseCommandLine(program, "unknown command " + std::string(command));
    return RefuseForms(program, std::vector<std::string>(argv + 1, argv + argc));
}

// The refusal of a command word: the usage's own text when there is none at all.
inline int RefuseCommand(std::string_view program, std::string_view usage, int argc, char** argv, int at = 1)
{
    if (at >= argc)
    {
        PrintUsage(stderr, usage);
        return 2;
    }
    return RefuseCommandLine(program, "unknown command " + std::string(argv[at]));
}
} // namespace movra::tools
