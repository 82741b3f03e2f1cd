#pragma once
// Paths written with "/": joining and taking apart, folding "." and "..",
// stripping device and share prefixes, recursive directory creation and the
// player's folders (data folder, its "Raw" folder, documents and caches).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// a and b joined with exactly one "/" (b when a is empty, a when b is empty).
std::string AppendPathName(std::string_view a, std::string_view b);
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last "." of the last component, or empty text.
std::string GetPathNameExtension(std::string_view path);
std::string DeletePathNameExtension(std::string_view path);
std::string GetLastPathNameComponent(std::string_view path);
std::string DeleteLastPathNameComponent(std::string_view path);
// The pieces between separators, in order; empty pieces dropped.
std::vector<std::string> SplitString(const char* characters, size_t length, char separator);

// Removes "//?/", "//./", "//server/share" and drive prefixes ("\" read as "/").
std::string StripPathRootPrefix(std::string_view path);
// Folds "//", "." and ".."; with relative set a leading ".." and the leading
// "/" are dropped.
std::string SimplifyPath(std::string_view path, bool relative);

// True when the path is a directory at the end, creating missing parents first.
bool CreateDirectoryRecursive(const std::string& path);

std::string GetDataFolder();
std::string GetRawDataFolder();
// The user's documents and caches folders, made to exist; empty text when the
// system names none or it cannot be created.
std::string GetDocumentsFolderPath();
std::string GetCacheFolderPath();
