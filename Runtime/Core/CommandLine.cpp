/*
 * Answers option queries by scanning the stored argument vector on each call; just the batchmode
 * and automated answers are kept, as flags set in SetupArgv. Before that call the count is zero,
 * so options read as absent.
 */
#include "Runtime/Core/CommandLine.h"

#include "Runtime/Core/Word.h"

namespace
{
// Written once by SetupArgv before other threads exist, read-only afterwards.
int g_Argc = 0;
const char* const* g_Argv = nullptr;
bool g_IsBatchmode = false;
bool g_IsAutomated = false;

bool ArgumentMatches(const char* argument, const std::string& option)
{
    return argument != nullptr && CompareCaseInsensitive(argument, option) == 0;
}
}

void SetupArgv(int argc, const char* const* argv)
{
    // A missing vector counts as no arguments at all.
    g_Argc = (argc > 0 && argv != nullptr) ? argc : 0;
    g_Argv = g_Argc > 0 ? argv : nullptr;
    // Must follow the two assignments above, because HasArgument scans g_Argc and g_Argv.
    g_IsBatchmode = HasArgument(kBatchModeArgument);
    g_IsAutomated = HasArgument(kAutomatedArgument);
}

bool HasArgument(const char* name)
{
    if (name == nullptr)
        return false;
    const std::string option = std::string("-") + name;
    for (int i = 0; i < g_Argc; ++i)
    {
        if (ArgumentMatches(g_Argv[i], option))
            return true;
    }
    return false;
}

std::vector<std::string> GetValuesForArgument(const char* name)
{
    std::vector<std::string> values;
    if (name == nullptr)
        return values;
    values.reserve(g_Argc);
    const std::string option = std::string("-") + name;
    bool found = false;
    for (int i = 0; i < g_Argc; ++i)
    {
        const char* argument = g_Argv[i];
        if (!found)
        {
            found = ArgumentMatches(argument, option);
            continue;
        }
        // A null entry or a leading dash ends the list, so "-size 4 -5" yields just 4 for size; a
        // later repeat of the option is not looked at.
        if (argument == nullptr || argument[0] == '-')
            break;
        values.push_back(argument);
    }
    return values;
}

std::string GetFirstValueForArgument(const char* name)
{
    std::vector<std::string> values = GetValuesForArgument(name);
    // An absent option and one without values both give an empty string.
    return values.empty() ? std::string() : values[0];
}

bool IsInteractiveSession()
{
    return !g_IsBatchmode && !g_IsAutomated;
}
