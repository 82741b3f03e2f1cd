#pragma once
// Where the application's folders are, as the application shell reports them:
// the application (bundle) folder and the user-domain search paths. The shell
// sets them at start-up; until then they follow the process and $HOME.
#include <string>

enum SearchPathDirectory
{
    kSearchPathDocuments = 9,
    kSearchPathCaches = 13,
};

// The application folder: the one set, else the folder of the executable,
// looked up once and kept.
std::string GetApplicationFolder();
void SetApplicationFolder(const std::string& path);

// The process's login home: an absolute $HOME, else the password entry's folder.
std::string GetLoginHomeFolder();
// The user's home folder that a leading "~" of a search path expands to:
// the one set, else the login home.
std::string GetUserHomeFolder();
void SetUserHomeFolder(const std::string& path);

// The user domain's folder of a kind ("~/Documents" for 9, "~/Library/Caches"
// for 13) with the tilde expanded; empty text for other kinds or when no home
// folder is known.
std::string GetSystemSearchPath(int kind);
