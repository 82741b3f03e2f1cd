#pragma once
// The native side of the "utility" Lua module beyond its opener.
#include <string>
#include <vector>

// Folders (absolute) under which utility.MakeDirectory may create directories, besides the
// package layers' folders: the player registers Documents and the cache folder.
void utility_SetDirectoryRoots(const std::vector<std::string>& roots);
// 0 when the directory was created, -1 when any step failed, the directory already
// existed or the path lies outside the allowed folders (a warning says so).
int utility_MakeDirectory(const char* path, bool recursive);
