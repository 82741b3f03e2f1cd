// Every tool treats a missing output folder alike: it makes it (and the folders above it), so
// that a build step can name a fresh folder without a mkdir of its own.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace movra::tools
{
// Makes the folder that will hold `path`. False (the write that follows reports it) when it
// cannot be made.
inline bool MakeOutputFolder(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    return !error;
}
} // namespace movra::tools
