#pragma once
// Where voice message files may be read, written and deleted: only below the game's data,
// persistent and cache folders. Scripts pass these paths, so a path with a ".." part, a
// relative path or one that leaves every allowed folder (also through a symbolic link) is
// refused before any file is touched.
#include <string>
#include <vector>

namespace Game::VoicePaths
{
// The allowed folders: those set here, or (when none are set) the application's data
// folder, the game's data root, the documents folder and the temporary cache folder.
void SetAllowedRoots(std::vector<std::string> roots);
std::vector<std::string> AllowedRoots();
// True when the path may be used; otherwise reason says why.
bool IsAllowed(const std::string& path, std::string* reason = nullptr);
} // namespace Game::VoicePaths
