/*
 * Turns on two per-class object counters, one for engine objects and one for the managed side, and
 * later writes both tallies into a single text file.
 */
#include "Classes/ClassCounts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/Objects/ClassRegistry.h"
#include "platform/tressel/Object.h"

void StartClassCounts()
{
    SetCountingProducedObjects(true);
    tressel::SetCountingObjects(true);
}

bool WriteClassCounts(const std::string& path, std::string& error)
{
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        error = "cannot write the class counts to " + path + ": " + strerror(errno);
        return false;
    }
    for (const auto& [name, count] : CountedProducedObjects())
        fprintf(file, "native %s %llu\n", name.c_str(), static_cast<unsigned long long>(count));
    for (const auto& [name, count] : tressel::CountedObjects())
        fprintf(file, "managed %s %llu\n", name.c_str(), static_cast<unsigned long long>(count));
    // The error flag has to be read while the stream is open; fclose can still fail when it
    // flushes buffered lines, so both results count.
    const bool written = ferror(file) == 0;
    if (fclose(file) != 0 || !written)
    {
        error = "cannot write the class counts to " + path;
        return false;
    }
    return true;
}
