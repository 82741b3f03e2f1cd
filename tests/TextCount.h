// How often a part occurs in a text (a log, a report), counted without overlaps.
#pragma once
#include <cstddef>
#include <string>

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
